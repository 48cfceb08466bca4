#pragma once
// OvSgScriptNode: the base of every script instance. It runs nothing; its
// update is empty on purpose, so the update traversal keeps calling it every
// frame (the node base's default update would switch itself off). The Lua
// instance class derives from it.
//
// Ownership: reference counted like every instance; listed by the manager its
// class record names. Thread: main thread. Errors: none.
#include "core/OvSgNode.h"

class OvSgScriptNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvSgScriptNode)

public:
    OvSgScriptNode();
    ~OvSgScriptNode() override;

    // Icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void DebugRender() override {}
    void Render() override {}
    void Update() override {}

    // Answers 1 for every script instance.
    virtual int IsScriptInstance() const { return 1; }
};
