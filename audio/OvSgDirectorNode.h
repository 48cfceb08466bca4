#pragma once
// OvSgDirectorNode ('ODII'): a placed director. It waits until its trigger
// conditions hold (the listener within its range sphere, inside its parent's
// volume), waits a random delay, and triggers its direct children by the
// definition's schedule method; it can retrigger itself, wait for the child it
// triggered last, stop after a number of triggers and stop while the listener is
// out of range. PickNextChild names the next child's definition without
// triggering anything (the footstep sounds use it).
//
// A random director with exactly one child takes that child (the random index
// helper has no other index to give for a count of one).
//
// Ownership: a counted node; holds one counted reference, the node it triggered
// last. Thread: main thread; it reads the base flags the audio thread writes on
// audio children as plain words. Errors: none reported.
#include <cstdint>

#include "core/OvSgTransformNode.h"

class OvDefDirectorNode;
class OvDefNode;

// m_uiFlags of the instance.
inline constexpr uint32_t OV_DIRECTOR_AUTO_RETRIGGER = 0x1u;
inline constexpr uint32_t OV_DIRECTOR_FIRST_TRIGGER_PENDING = 0x4u;
inline constexpr uint32_t OV_DIRECTOR_INIT_DELAY_FROM_DEF = 0x8u;
inline constexpr uint32_t OV_DIRECTOR_DELAY_FROM_DEF = 0x10u;
inline constexpr uint32_t OV_DIRECTOR_WAIT_FOR_CHILD = 0x20u;
inline constexpr uint32_t OV_DIRECTOR_RESET_LIMIT_WHEN_INACTIVE = 0x40u;
inline constexpr uint32_t OV_DIRECTOR_DEFAULT_FLAGS = 0x64u;

// Director states (CurrentState).
enum OvDirectorState : uint32_t
{
    Ov_SgDir_Suspended = 0,
    Ov_SgDir_WaitingToActivate = 1,
    Ov_SgDir_TriggerConditionsNotMet = 2,
    Ov_SgDir_WaitingForDelay = 3,
    Ov_SgDir_Active = 4,
    Ov_SgDir_InActive = 5,
};

class OvSgDirectorNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgDirectorNode)

public:
    OvSgDirectorNode();
    ~OvSgDirectorNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The transform reset, then the director's start condition (the delay kept).
    int Reset(OvMessage* pMessage) override;
    // The range text, sphere and marker while in view; keeps ActiveDebugRender.
    void DebugRender() override;
    // The state machine, once per frame.
    void Update() override;
    // Enabled again, "Ov_SgDir_WaitingToActivate", then two updates at once; 1.
    int Trigger(OvMessage* pMessage) override;
    // Forgets the node triggered last, then the transform instance's removal: a
    // child keeps its former parent counted, so holding it would keep both alive.
    int RemoveFromTree(int bRecursive, int bNotify) override;
    // ±MaxDistMul x ActiveRadius around the world matrix.
    int GetBoundingBox(OvBoundingBox& box) override;

    // Triggers the next child by the schedule method; 1 when something was triggered.
    int TriggerNextChild();
    // The next child's definition by the schedule method, triggering nothing; null
    // when nothing is picked. No reference is taken.
    OvDefNode* PickNextChild();
    // CurrentTriggerDelay for the coming wait.
    void ComputeTriggerDelay();
    // The range test; sets CurrentActiveRadius.
    bool IsListenerInRange();

    OvDefDirectorNode* GetDirectorDefinition() const;
    OvNodeBase* GetLastTriggered() const { return m_pLastTriggered; }
    bool HasFlag(uint32_t uiFlag) const { return (m_uiFlags & uiFlag) != 0; }

    // --- Fields, in the engine's order ---------------------------------------------
    OvNodeBase* m_pLastTriggered = nullptr;   // counted
    uint32_t m_uiFlags = OV_DIRECTOR_DEFAULT_FLAGS;
    uint32_t CurrentState = Ov_SgDir_WaitingToActivate;
    uint32_t CurrentTriggerCount = 0;
    float CurrentTriggerDelay = 0.0f;         // seconds
    float CurrentActiveRadius = 0.0f;         // world units
    uint32_t m_uiLastRandomIndex = 0;
    uint32_t m_bPingPongReverse = 0;
    float MaxDistMul = 1.0f;
    uint32_t TriggerLimit = 0;                // 0: no limit

private:
    bool IsListenerInParent();
    void SetLastTriggered(OvNodeBase* pNode);
    // The child to start from by the method (the ping-pong flip included); null for none.
    OvSgNode* CyclicStart() const;
    OvSgNode* PingPongStart();
    // The random pick's child: the index drawn and stored, then the child there.
    OvSgNode* RandomPick();
    OvSgNode* LastChild() const;
};
