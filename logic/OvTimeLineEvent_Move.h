#pragma once
// OvDefTimeLineEvent_Move ('OE19') and OvSgTimeLineEvent_Move ('OE20'): a
// timeline event that sends an actor to a target node, with the event's Duration
// as its move time and the behaviour "move".
//
// Ownership: reference counted; listed by the timeline manager. Actor and Target
// are counted references. Thread: main thread. Errors: an actor or target of the
// wrong class does nothing.
#include <cstdint>

#include "logic/OvDefTimeLineEventNodeBase.h"
#include "logic/OvSgTimeLineEventNodeBase.h"

class OvDefTimeLineEvent_Move : public OvDefTimeLineEventNodeBase
{
    OV_DECLARE_NODE_CLASS(OvDefTimeLineEvent_Move)
public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgTimeLineEvent_Move : public OvSgTimeLineEventNodeBase
{
    OV_DECLARE_NODE_CLASS(OvSgTimeLineEvent_Move)
public:
    ~OvSgTimeLineEvent_Move() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void OnStart() override;

    OvNodeBase* m_pActor = nullptr;    // counted
    OvNodeBase* m_pTarget = nullptr;   // counted
};
