#pragma once
// OvSgLuaScriptNode: the script instance that runs its definition's chunk as a
// coroutine. Stand-in: only the class record, the accessors and a factory exist
// here; the coroutine, its run states and its attributes come with the instance
// node's own work. Until then an instance behaves as a plain script instance.
//
// Ownership: reference counted; listed by OvLuaScriptManager. Thread: main
// thread. Errors: none yet.
#include "script/OvSgScriptNode.h"

class OvSgLuaScriptNode : public OvSgScriptNode
{
    OV_DECLARE_NODE_CLASS(OvSgLuaScriptNode)

public:
    OvSgLuaScriptNode();
    ~OvSgLuaScriptNode() override;

    // Icon "Icons/OvLuaNode.bmp".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
};
