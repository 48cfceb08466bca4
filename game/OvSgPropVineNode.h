#pragma once
// OvDefPropVineNode ('OP1D') and OvSgPropVineNode ('OP1S'): the venom vine, a
// prop that guards a strip of ground in front of it. It watches the actors of
// the adventure-game manager, grows agitated in steps when friends (and foes)
// come near, strikes along the danger box in front of it and kills the first
// friendly actor caught there with "venom". Its moods are animation streams
// queued on the entity's animator; it starts and stops the entity's child
// nodes named "Vine_Audio_Disturbed" and "Vine_Audio_Attack" and the one
// tagged "attack_effects". The warning spheres follow the entity; the danger
// box is frozen at the last PostReset.
//
// Ownership: a counted prop node; every node it keeps (streams, the current
// stream instance, sound and effect nodes) is a counted reference.
// Thread: main thread. Errors: nothing is reported; missing streams, sounds or
// effects are skipped.
#include <cstdint>

#include "game/OvSgPropNode.h"

enum : uint32_t
{
    VINE_START = 0,
    VINE_AGITATED_LOW = 1,
    VINE_IDLE = 2,
    VINE_AGITATED_MID = 3,
    VINE_AGITATED_HIGH = 4,
    VINE_ATTACK = 5,
    VINE_ATTACK_END = 6,
    VINE_STRUCK = 7,
};

class OvSgActorNode;

class OvDefPropVineNode : public OvDefPropNode
{
    OV_DECLARE_NODE_CLASS(OvDefPropVineNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgPropVineNode : public OvSgPropNode
{
    OV_DECLARE_NODE_CLASS(OvSgPropVineNode)

public:
    // The six distances and times (minimum 0.1 each); the icon.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Start state, no effects countdown; then the prop's reset.
    int Reset(OvMessage* pMessage) override;
    // The prop's post-reset, the frozen danger box, the five streams and the
    // sound and effect nodes.
    void PostReset() override;
    // The danger box and the two warning circles.
    void DebugRender() override;
    void Render() override {}
    // The prop's update, then (while time runs) the state step and the effects countdown.
    void Update() override;
    void OnAttributesChanged(int iReason) override { OvSgNode::OnAttributesChanged(0); }

    // A Friend (0) or Foe (1) is near: inside its warning sphere, within 0.5
    // vertically and not invisible.
    bool SenseRelationship(uint32_t uiRelationship);
    // The point in the danger box frozen at the last PostReset (bounds inclusive).
    bool IsInDangerBox(const OvVector3& point) const;
    // Vine position and forward (the entity's current world matrix); false without an entity.
    bool GetFrame(OvVector3& rPosition, OvVector3& rForward);

    void EnterAgitatedLow();
    void EnterIdle(bool bAfterAttack);
    void EnterAgitatedMid();
    void EnterAgitatedHigh();
    void EnterAttack();

    // --- Fields, in the engine's order ---------------------------------------------------
    float Foe_Warning_Distance = 5.0f;
    float Friend_Warning_Distance = 10.0f;
    float Danger_Length = 3.0f;
    float Danger_Width = 1.0f;
    float Idle_Time = 5.0f;        // seconds
    float Prepare_Time = 1.0f;     // seconds
    uint32_t m_uiState = VINE_START;
    float m_fStateTime = 0.0f;     // seconds in the state
    OvMatrix44 m_InverseWorldMatrix;
    OvScriptNodeRef m_IdleAnim;
    OvScriptNodeRef m_AgitatedLowAnim;
    OvScriptNodeRef m_AgitatedMidAnim;
    OvScriptNodeRef m_AgitatedHighAnim;
    OvScriptNodeRef m_AttackAnim;
    OvScriptNodeRef m_CurrentAnim;          // the stream instance queued last
    OvScriptNodeRef m_DisturbedAudioNode;
    OvScriptNodeRef m_AttackAudioNode;
    OvScriptNodeRef m_AttackEffectsNode;
    float m_fEffectsTime = 0.0f;            // seconds until the effects stop; 0: none

private:
    void Enter(uint32_t uiState, OvScriptNodeRef& rStream, float fBlend);
    void StepState();
    void StepAttack();
    void StopDisturbedSound();
};
