#pragma once
// OvDefLuaLibraryScriptNode: a script definition without instances whose chunk
// scripts load with `require`; it is found by the name "library_" followed by the
// module name (OvLuaScriptManager::ScriptLibraryLoader) and compiled when first
// required.
//
// Ownership, thread and errors: as OvDefLuaScriptNode.
#include "script/OvDefLuaScriptNode.h"

class OvDefLuaLibraryScriptNode : public OvDefLuaScriptNode
{
    OV_DECLARE_NODE_CLASS(OvDefLuaLibraryScriptNode)

public:
    OvDefLuaLibraryScriptNode();
    ~OvDefLuaLibraryScriptNode() override;

    // No icon and no attribute.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // A library has no instances: null.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        return nullptr;
    }
};
