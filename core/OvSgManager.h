#pragma once
// OvSgManager: the manager of the engine's plain node classes (OvDefNode,
// OvSgNode, OvChunkHeaderBase and itself). It lists definitions and instances
// whose class is exactly one of these, and receives their last release.
//
// It behaves as the manager base except that every insertion, including the
// append operations, puts the node in front of its list (so both lists run from
// the newest node to the oldest), it joins no frame phase, and Close keeps its
// name.
//
// Ownership: made by its class record at start-up (static singleton); the record
// stores it in s_pInstance, the manager slot that the plain classes' records
// share. Thread: as the manager base. Errors: as the manager base.
#include "core/OvManagerBase.h"

class OvSgManager : public OvManagerBase
{
public:
    // "OvSgManager", 'OSGM', 192 bytes, parent OvManagerBase, manager singleton.
    static OV_RTTI s_Rtti;
    // The manager slot of the plain node classes: the singleton once built.
    static OvNodeBase* s_pInstance;
    // The singleton, or null before the class records are built.
    static OvSgManager* Get();

    OvSgManager();
    ~OvSgManager() override;

    // No attributes; icon "Icons/OvSgNode.bmp", category "Core".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvNodeBase* CreateNew() override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }

    int Open() override { return 1; }
    // Keeps the name.
    void Close() override {}
    // The same as AddNode: in front.
    OvNodeBase* AppendNode(OvNodeBase* pNode) override;
    // In front; the answer is the node just added.
    OvSgNode* AppendSgNode(OvSgNode* pNode) override;
    OvDefNode* AppendDefNode(OvDefNode* pNode) override;

protected:
    bool AppendsInFront() const override { return true; }
};
