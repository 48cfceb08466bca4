#pragma once
// OvDefTimeLineEvent_Animation ('OE11') and OvSgTimeLineEvent_Animation ('OE12'):
// a timeline event that queues one animation stream on the animator of an object
// when the timeline reaches it, optionally moving the object to a place first.
// The stream plays for LoopCount x AnimDuration seconds; Duration follows the
// stream's length and the loop count, and the loop count an edited Duration.
// It lives beside the animator it drives (the event bases are logic/'s).
//
// Ownership: reference counted; listed by the timeline manager. TeleportTo,
// AnimationToPlay, ObjectToPlayOn and the resolved animator are counted
// references. Thread: main thread. Errors: nothing is reported; a missing object
// or animator makes the start do nothing, an object that is not a scene node is
// cleared.
#include <cstdint>

#include "logic/OvDefTimeLineEventNodeBase.h"
#include "logic/OvSgTimeLineEventNodeBase.h"

class OvSgAnimatorNode;

class OvDefTimeLineEvent_Animation : public OvDefTimeLineEventNodeBase
{
    OV_DECLARE_NODE_CLASS(OvDefTimeLineEvent_Animation)
public:
    OvDefTimeLineEvent_Animation() { SetDuration(2.0f); }
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgTimeLineEvent_Animation : public OvSgTimeLineEventNodeBase
{
    OV_DECLARE_NODE_CLASS(OvSgTimeLineEvent_Animation)
public:
    ~OvSgTimeLineEvent_Animation() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Inactive, then the event base's reset; the animator stays resolved.
    int Reset(OvMessage* pMessage) override;
    // "Duration", "AnimationToPlay" or "LoopCount", "ObjectToPlayOn".
    void OnAttributeEdited(OvAttribute* pAttribute) override;
    // Teleport, then the stream queued on the animator.
    void OnStart() override;
    // The animator of ObjectToPlayOn: the object itself, its cached or found
    // animator, else the first animator from its parent's first child.
    void ResolveAnimator();

    OvNodeBase* m_pTeleportTo = nullptr;       // counted
    OvNodeBase* m_pAnimationToPlay = nullptr;  // counted
    float m_fAnimDuration = 0.0f;              // seconds: one pass of the stream
    OvNodeBase* m_pObjectToPlayOn = nullptr;   // counted
    float m_fPlayBackSpeed = 1.0f;
    float m_fLeadInTime = 0.0f;                // seconds
    float m_fLeadOutTime = 0.0f;               // seconds
    float m_fLoopCount = 1.0f;
    uint32_t m_uiQueue = 1;                    // BASE, CUTSCENE, EXPRESSSION, FACIAL_EXPRESSION, LIPSYNC
    uint32_t m_uiQueueBehaviour = 2;           // WAIT, OUT, OVER, CROSS, FLUSH
    OvSgAnimatorNode* m_pAnimator = nullptr;   // counted: resolved
};
