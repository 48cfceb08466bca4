#pragma once
// The Skarnmite: the small crawling guard. It never fires: it either waits
// while other logic moves it (WAIT: on the rail action, its move animation
// matched to its speed), or guards its spot, rears up when it notices
// somebody and, once a danger sensor fills or the difficulty's guard delay has
// run out, attacks by triggering the node in "AttackTriggerNode" with the
// detected actor's transform as the current trigger node. With no trigger node
// its attack shows nothing else, so it stays reared through it, for as long as
// it senses somebody, and settles once nobody is sensed.
//   Starwake_DefSkarnmiteActorNode ('SKMD'): the definition; no values of its own.
//   Starwake_SgSkarnmiteActorNode ('SKMS'): the actor with its foe part, the
//     move sound, three chatter sounds and the attack trigger.
//   SkarnmiteActorAction_CUSTOM_MOVE (28), _CUSTOM_ON_RAIL (29): play "_Move".
//   SkarnmiteActorBehaviour_WAIT (10), _GUARD (3), _ATTACK (6); DEFAULT is the
//     foes' shared one.
//
// Ownership: a counted scene node; the sounds and the attack trigger are
// counted references, the foe part is embedded. Thread: main thread.
// Errors: none; missing sounds or trigger node leave their feature out.
#include <cstdint>

#include "actor/OvActorStateBase.h"
#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include "game/foes/FoeKindNode.h"

inline constexpr int32_t SKARNMITE_ACTION_CUSTOM_MOVE = 28;
inline constexpr int32_t SKARNMITE_ACTION_CUSTOM_ON_RAIL = 29;
// The move animation runs at its authored rate at about 4.43 m/s.
inline constexpr float SKARNMITE_RATE_PER_MPS = 0.2254902f;

class Starwake_DefSkarnmiteActorNode : public OvDefActorNode
{
    OV_DECLARE_NODE_CLASS(Starwake_DefSkarnmiteActorNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class Starwake_SgSkarnmiteActorNode : public FoeKindNode
{
    OV_DECLARE_NODE_CLASS(Starwake_SgSkarnmiteActorNode)

public:
    ~Starwake_SgSkarnmiteActorNode() override;

    // "AttackTriggerNode", a node reference.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // CUSTOM_MOVE, CUSTOM_ON_RAIL; DEFAULT, WAIT, GUARD, ATTACK.
    void RegisterKindStates() override;
    // Sounds stopped, the actor's reset, the foe part's reset.
    int Reset(OvMessage* pMessage) override;
    // The actor's link, the foe part, no turning on the spot, the sounds and
    // the first chatter delay.
    void PostReset() override;
    // Late-update entry, foe part, actor, move sound, chatter.
    void Update() override;
    void LateUpdate() override { m_Part.UpdateLook(); }
    // Counted; null clears.
    void SetAttackTrigger(OvNodeBase* pNode) { OvActorAIManager::SetNode(m_pAttackTrigger, pNode); }

    OvSgNode* m_pMoveSound = nullptr;             // counted: "Skarnmite_Audio_Move"
    OvSgNode* m_apChatter[3] = {};                // counted: "Skarnmite_Audio_Random1".."3"
    float m_fChatterTimer = 0.0f;                 // s to the next chatter
    OvNodeBase* m_pAttackTrigger = nullptr;       // counted: "AttackTriggerNode"

    // The update's sound steps: the move sound by action and "AnimDepth", and
    // a random chatter sound every 20-50 s outside WAIT.
    void UpdateMoveSound();
    void UpdateChatter();
};

class SkarnmiteActorAction_CUSTOM_MOVE : public FoeActorAction_PlayMove
{
    OV_ACTOR_STATE_CLASS(SkarnmiteActorAction_CUSTOM_MOVE, "OvActorAction::CUSTOM_0")

public:
    SkarnmiteActorAction_CUSTOM_MOVE() { m_iId = SKARNMITE_ACTION_CUSTOM_MOVE; }
};

class SkarnmiteActorAction_CUSTOM_ON_RAIL : public FoeActorAction_PlayMove
{
    OV_ACTOR_STATE_CLASS(SkarnmiteActorAction_CUSTOM_ON_RAIL, "OvActorAction::CUSTOM_2")

public:
    SkarnmiteActorAction_CUSTOM_ON_RAIL() { m_iId = SKARNMITE_ACTION_CUSTOM_ON_RAIL; }
};

class SkarnmiteActorBehaviour_WAIT : public OvActorStateBase
{
    OV_ACTOR_STATE_CLASS(SkarnmiteActorBehaviour_WAIT, "OvActorBehaviour::WAIT")

public:
    SkarnmiteActorBehaviour_WAIT();
    void Enter(OvActorStateBase* pPrevious) override;
    void Exit(OvActorStateBase* pNext) override;
    void Update() override;
};

class SkarnmiteActorBehaviour_GUARD : public OvActorStateBase
{
    OV_ACTOR_STATE_CLASS(SkarnmiteActorBehaviour_GUARD, "OvActorBehaviour::GUARD")

public:
    SkarnmiteActorBehaviour_GUARD();
    void Enter(OvActorStateBase* pPrevious) override;
    void Exit(OvActorStateBase* pNext) override;
    void Update() override;

    float m_fReadyCountdown = 0.0f;   // s
    uint32_t m_bSettled = 0;

private:
    void Attack();
};

class SkarnmiteActorBehaviour_ATTACK : public OvActorStateBase
{
    OV_ACTOR_STATE_CLASS(SkarnmiteActorBehaviour_ATTACK, "OvActorBehaviour::ATTACK")

public:
    SkarnmiteActorBehaviour_ATTACK();
    void Enter(OvActorStateBase* pPrevious) override;
    void Exit(OvActorStateBase* pNext) override;
    // Without an attack trigger nothing else ever ends the attack: once nobody
    // is sensed any more it goes back to guarding (and its alert calms).
    void Update() override;
};
