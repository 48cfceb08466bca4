#pragma once
// The Skarnthrall and the Diver: the walking foes that kill by touch. Their
// bodies are driven through the actor's animation controller with eight states
// found by partial name ("_IntoWalk", "_Walk", "_WalkToIdle",
// "_WalkToWalkAttack", "_WalkAttack", "_WalkAttackToIdle", "_Search", "_Move";
// also "_WalkAttackToIdleQuick" and "_Death"); the behaviours are in
// SkarnthrallActorBehaviours.h.
//   Starwake_DefSkarnthrallActorNode ('SKTD') / Starwake_SgSkarnthrallActorNode
//     ('SKTS'): the actor with its foe part, eight sounds beside it (stun, arms,
//     search and four plods) and two lightning arcs (the effects named with
//     "left" and "right") that run into its victim, or over its own body as it
//     dies.
//   Starwake_DefDiverActorNode ('DIVD') / Starwake_SgDiverActorNode ('DIVS'):
//     the same foe without sounds, arcs or footsteps.
// Both turn the head joint by the focus yaw and the neck joint by the aim yaw
// in the late update.
//
// Ownership: counted scene nodes of the adventure-game manager. The sounds and
// the arcs are counted references (an arc taken out of play is skipped); the
// foe part is embedded. Thread: main thread. Errors: none; missing sounds,
// arcs, controller or animator leave their feature out.
#include <cstdint>

#include "actor/OvDefActorNode.h"
#include "game/foes/FoeKindNode.h"

class OvSgNode;
class OvSgTransformNode;

inline constexpr uint32_t SKARNTHRALL_SOUND_COUNT = 8;
inline constexpr uint32_t SKARNTHRALL_SOUND_STUN = 0;
inline constexpr uint32_t SKARNTHRALL_SOUND_FIRST_PLOD = 4;
// The names the sounds are found by, index 0..7.
extern const char* const g_apcSkarnthrallSoundNames[SKARNTHRALL_SOUND_COUNT];

// What the Skarnthrall and the Diver share: the four foe-part attributes, the
// link of the foe part, the frame and the late update.
class SkarnthrallKindNode : public FoeKindNode
{
public:
    // The actor's link, the foe part (bolts follow the muzzle), no turning on
    // the spot; then the kind's own nodes.
    void PostReset() override;
    // Late-update entry, foe part, actor.
    void Update() override;
    // The foe part's look, then the head and neck joints.
    void LateUpdate() override;

protected:
    // "Guard_Time", "Guard_Pause", "Patrol_Pause_Time" (not below 0),
    // "Swoosh_Fixed_XZ".
    void DeclareKindAttributes(OvAttribute* pRoot);
    virtual void LinkKindNodes() {}
};

class Starwake_DefSkarnthrallActorNode : public OvDefActorNode
{
    OV_DECLARE_NODE_CLASS(Starwake_DefSkarnthrallActorNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class Starwake_SgSkarnthrallActorNode : public SkarnthrallKindNode
{
    OV_DECLARE_NODE_CLASS(Starwake_SgSkarnthrallActorNode)

public:
    ~Starwake_SgSkarnthrallActorNode() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // CUSTOM (28); DEFAULT, PATROL, GUARD, PURSUE, ATTACK, FOLLOW, DEAD.
    void RegisterKindStates() override;
    // Sounds stopped, the actor's and foe part's reset, arcs off; returns 1.
    int Reset(OvMessage* pMessage) override;
    // Late-update entry, foe part, actor, then the footsteps.
    void Update() override;

    // For the left foot, then the right, that came down this update: one of
    // the plods that is not sounding, drawn at random; nothing unless all eight
    // probes exist.
    void PlayFootsteps();

    // The arcs (null when missing or out of play).
    OvSgNode* GetArc(uint32_t bRight) const;
    // Both arcs' Enabled flags cleared.
    void ArcsOff();
    // Each present arc that is not enabled ends on the node, restarts and is
    // enabled; an enabled arc goes on unchanged.
    void ArcsOnto(OvSgTransformNode* pBody);
    // Each arc's definition ends on a random joint 2..n-6 of a rig of n joints;
    // rigs of 7 joints or fewer have no such range and keep the bone.
    void ReAimArcs(uint32_t uiJointCount);

    OvSgNode* m_apSounds[SKARNTHRALL_SOUND_COUNT] = {};   // counted
    OvSgNode* m_pLeftArc = nullptr;                        // counted
    OvSgNode* m_pRightArc = nullptr;                       // counted

protected:
    // The eight sounds by partial name; the arcs when one is missing; both
    // arcs off and starting at the transform node.
    void LinkKindNodes() override;
};

class Starwake_DefDiverActorNode : public OvDefActorNode
{
    OV_DECLARE_NODE_CLASS(Starwake_DefDiverActorNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class Starwake_SgDiverActorNode : public SkarnthrallKindNode
{
    OV_DECLARE_NODE_CLASS(Starwake_SgDiverActorNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The Diver's states in the Skarnthrall's order.
    void RegisterKindStates() override;
};
