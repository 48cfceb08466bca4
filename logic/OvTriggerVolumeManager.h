#pragma once
// OvTriggerVolumeManager: the manager singleton of the trigger volumes and watch
// groups. It remembers the current trigger node, the node whose crossing fired a
// volume last (or that an enemy set before triggering its attack node), which
// scripts read through "GetTriggerNode": while open it is the registry's
// trigger-volume service.
//
// Ownership: made by its class record before main and kept in s_pInstance. It
// holds a counted reference on the trigger node, dropped on replacement, at its
// reset and at close, so scripts never see a destroyed node.
// Thread: main thread. Errors: none.
#include "core/OvManagerBase.h"
#include "script/OvScriptGameServices.h"

class OvSgNode;

class OvTriggerVolumeManager : public OvManagerBase, public OvScriptTriggerVolumes
{
    OV_DECLARE_NODE_CLASS(OvTriggerVolumeManager)

public:
    static OvNodeBase* s_pInstance;
    // The singleton, or null before the class records are built.
    static OvTriggerVolumeManager* Get();

    OvTriggerVolumeManager();
    ~OvTriggerVolumeManager() override;

    // Icon and category "AI".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void Update() override {}
    // Stores 30 into the class record's object-count word and installs the manager
    // as the scripts' trigger-volume service; returns 1.
    int Open() override;
    // Drops the trigger node and leaves the scripts' registry, then the base close.
    void Close() override;
    // Drops the trigger node, then the base reset.
    int Reset(OvMessage* pMessage) override;

    // Replaces the trigger node (counted); null clears it.
    void SetTriggerNode(OvSgNode* pNode);
    // The trigger node without passing a reference, or null.
    OvSgNode* GetTriggerNode() override { return m_pTriggerNode; }

private:
    OvSgNode* m_pTriggerNode = nullptr;   // counted
};
