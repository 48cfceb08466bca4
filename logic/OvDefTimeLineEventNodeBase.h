#pragma once
// OvDefTimeLineEventNodeBase: the definition base of every timeline event: the
// interval's Start and Duration (seconds of timeline time). It makes no instance
// itself; each kind's definition does.
//
// Ownership: reference counted; listed by the timeline manager.
// Thread: main thread. Errors: none.
#include "core/OvDefNode.h"

class OvDefTimeLineEventNodeBase : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefTimeLineEventNodeBase)

public:
    OvDefTimeLineEventNodeBase();
    ~OvDefTimeLineEventNodeBase() override;

    // The heading "Event Time", "Start" and "Duration"; the icon.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Kinds use it to give their definitions another default duration.
    void SetDuration(float fSeconds) { m_fDuration = fSeconds; }

    float m_fStart = 0.0f;      // seconds
    float m_fDuration = 1.0f;   // seconds
};
