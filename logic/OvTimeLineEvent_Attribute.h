#pragma once
// OvDefTimeLineEvent_Attribute and OvSgTimeLineEvent_Attribute: a timeline event
// kind with no effect of its own. The firing rule tracks its interval and active
// flag like any other event, so timelines that hold it load, save and run.
//
// Ownership: reference counted; listed by the timeline manager. The instance's
// target is a counted reference that nothing sets. Thread: main thread.
// Errors: none.
#include "logic/OvDefTimeLineEventNodeBase.h"
#include "logic/OvSgTimeLineEventNodeBase.h"

class OvDefTimeLineEvent_Attribute : public OvDefTimeLineEventNodeBase
{
    OV_DECLARE_NODE_CLASS(OvDefTimeLineEvent_Attribute)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // A new OvSgTimeLineEvent_Attribute with one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgTimeLineEvent_Attribute : public OvSgTimeLineEventNodeBase
{
    OV_DECLARE_NODE_CLASS(OvSgTimeLineEvent_Attribute)

public:
    // Releases the target.
    ~OvSgTimeLineEvent_Attribute() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // Its own (empty) end, then the event base's reset.
    int Reset(OvMessage* pMessage) override;

    OvNodeBase* m_pTarget = nullptr;   // counted
};
