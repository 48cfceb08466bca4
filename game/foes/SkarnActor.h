#pragma once
// The Skarn: the foe that walks with stamping steps and shoots from a shooting
// pose. Its body animation runs through the actor's animation controller: the
// states play controller states by partial name ("_Walk", "_Move",
// "_IdleToShoot", "_ShootRecoil", "_ShootToIdle") and wait for them to finish.
//   Starwake_DefSkarnActorNode ('SKND'): the definition; no values of its own.
//   Starwake_SgSkarnActorNode ('SKNS'): the actor with its foe part (focus yaw
//     120, aim yaw 100), the arms and stomp sounds beside it, and the head: rig
//     joint 18 turned by the focus yaw in the late update.
//   SkarnActorAction_CUSTOM (28): the resting action while the behaviours
//     drive the controller.
//   SkarnActorBehaviour_GUARD (3), _PATROL (2), _PURSUE (5), _ATTACK (6).
// A behaviour that exits towards its usual successor (GUARD to ATTACK, PATROL
// to PURSUE, PURSUE to PATROL or ATTACK) keeps the animations going; any other
// exit stops the queued states and returns the action machine to MOVING.
//
// Ownership: a counted scene node; the three sounds are counted references,
// the foe part is embedded. ATTACK holds a counted reference on its target
// while it runs. Thread: main thread. Errors: none; missing sounds, controller
// or animator leave their feature out.
#include <cstdint>

#include "actor/OvActorStateBase.h"
#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include "game/foes/FoeActorBehaviours.h"
#include "game/foes/FoeKindNode.h"

struct OvAnimControllerState;

inline constexpr int32_t SKARN_ACTION_CUSTOM = 28;
// The rig joint the focus yaw turns.
inline constexpr int32_t SKARN_HEAD_JOINT = 18;

class Starwake_DefSkarnActorNode : public OvDefActorNode
{
    OV_DECLARE_NODE_CLASS(Starwake_DefSkarnActorNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class Starwake_SgSkarnActorNode : public FoeKindNode
{
    OV_DECLARE_NODE_CLASS(Starwake_SgSkarnActorNode)

public:
    ~Starwake_SgSkarnActorNode() override;

    // The six foe-part settings: "Guard_Angle", "Guard_Time", "Guard_Pause",
    // "Patrol_Pause_Time", "Patrol_Pause_Angle" (0 to 179.9), "Swoosh_Fixed_XZ".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // CUSTOM; DEFAULT, GUARD, PATROL, PURSUE, ATTACK.
    void RegisterKindStates() override;
    // Arms sounds stopped, the actor's reset, the foe part's reset.
    int Reset(OvMessage* pMessage) override;
    // The actor's link, the foe part (bolts leave the muzzle at launch), no
    // turning on the spot, the three sounds; the stomp director retriggers at once.
    void PostReset() override;
    // Late-update entry, foe part, actor, then the stomps.
    void Update() override;
    // The foe part's look, then the head joint's world-space channel matrix.
    void LateUpdate() override;
    // The up-aligned world frame of the actor turned by the focus angle.
    OvMatrix44 ComputeHeadMatrix();

    OvSgNode* m_pArmsUpSound = nullptr;     // counted: "Skarn_Audio_Arms_Up"
    OvSgNode* m_pArmsDownSound = nullptr;   // counted: "Skarn_Audio_Arms_Down"
    OvSgNode* m_pStompSound = nullptr;      // counted: "Skarn_Audio_Stomps"
    OvSgAnimatorNode* m_pHeadAnimator = nullptr;   // not counted: the transform node's animator

    // The stomp for each foot probe that touches now and did not at the
    // previous probe step; nothing unless all eight probes exist.
    void StompOnTouchDown();
};

// The states' view of their Skarn.
class SkarnStateSupport
{
public:
    static FoeWeapon* Weapon(const OvActorStateBase& rState);
    // The head (focus yaw) to the angle over the time.
    static void Head(const OvActorStateBase& rState, float fAngle, float fDuration);
    static bool HeadMoving(const OvActorStateBase& rState);
    // SetDesiredFacing(d), and the current facing d (w 0).
    static void Face(const OvActorStateBase& rState, const OvVector3& direction);
    // The yaw from the actor's facing to the target marker.
    static float YawToMarker(const OvActorStateBase& rState);
    // StopAllStates(0) and the action machine to MOVING at once.
    static void BackToMoving(const OvActorStateBase& rState);
    static void SetAlert(const OvActorStateBase& rState, uint32_t uiLevel);
    static int32_t CurrentAction(const OvActorStateBase& rState);
};

class SkarnActorAction_CUSTOM : public FoeActorAction_PlayMove
{
    OV_ACTOR_STATE_CLASS(SkarnActorAction_CUSTOM, "OvActorAction::CUSTOM_0")

public:
    SkarnActorAction_CUSTOM() { m_iId = SKARN_ACTION_CUSTOM; }
};

class SkarnActorBehaviour_GUARD : public OvActorStateBase
{
    OV_ACTOR_STATE_CLASS(SkarnActorBehaviour_GUARD, "OvActorBehaviour::GUARD")

public:
    SkarnActorBehaviour_GUARD();
    void Enter(OvActorStateBase* pPrevious) override;
    void Exit(OvActorStateBase* pNext) override;
    void Update() override;
    // One leg of the head sweep once the head has stopped.
    void SweepDome();

    uint32_t m_uiDirection = 0;   // bit 0: heading towards negative angles
    uint32_t m_uiSubState = 0;    // 0 sweeping, 1 alerted
    OvAnimControllerState* m_pShoot = nullptr;
    float m_fShotTimer = 0.0f;    // s before the first shot

private:
    void UpdateSweep();
    void UpdateAlert();
};

class SkarnActorBehaviour_PATROL : public FoeActorBehaviour_PATROL
{
public:
    OvActorStateBase* Clone() const override { return new SkarnActorBehaviour_PATROL; }
    void Enter(OvActorStateBase* pPrevious) override;
    void Exit(OvActorStateBase* pNext) override;
    void MoveTowards(const OvVector3& offset) override;
    void UpdatePause() override;
    void UpdateSuspicion(float fRemaining, uint32_t bStarting) override;

    OvAnimControllerState* m_pWalk = nullptr;   // "_Walk" while walking
    uint32_t m_uiPauseStep = 0;                 // 0..3
};

class SkarnActorBehaviour_PURSUE : public FoeActorBehaviour_PURSUE
{
public:
    OvActorStateBase* Clone() const override { return new SkarnActorBehaviour_PURSUE; }
    void Enter(OvActorStateBase* pPrevious) override;
    void Exit(OvActorStateBase* pNext) override;
    void MoveTowards(const OvVector3& offset) override;
    void UpdateNoPath() override;

    float m_fCoolDown = 0.0f;                    // s before the next shot may start
    OvAnimControllerState* m_pWalk = nullptr;
    OvAnimControllerState* m_pShoot = nullptr;   // "_IdleToShoot" while raising
    uint32_t m_uiLookStep = 0;                   // 0..3
};

class SkarnActorBehaviour_ATTACK : public OvActorStateBase
{
    OV_ACTOR_STATE_CLASS(SkarnActorBehaviour_ATTACK, "OvActorBehaviour::ATTACK")

public:
    SkarnActorBehaviour_ATTACK();
    ~SkarnActorBehaviour_ATTACK() override;
    void Enter(OvActorStateBase* pPrevious) override;
    void Exit(OvActorStateBase* pNext) override;
    void Update() override;

    OvAnimControllerState* m_pShoot = nullptr;
    OvSgActorNode* m_pTarget = nullptr;   // counted while the state runs
    uint32_t m_bTargetPlaced = 0;         // the target was in a scene at the entry
};
