#pragma once
// OvSgActorNode ('OARS'): a live character: its two state machines, its
// animation controller, transform node, render entities, actor camera and head,
// neck and torso channels, its inventory screen and objectives, the movement
// values and all its attributes; what scripts ask of it (animation requests,
// behaviours and callbacks, stealth and focus, speech, the debug view); and its
// frame: the update, the speed-driven motion, turning, head look and teleports.
// The displacement and its physics, the update, the movement and the script
// services are added by their own source files.
//
// Ownership: a counted scene-graph node. Every member that points at a node
// holds a counted reference (m_pMoveStateDef and m_pWeapon excepted: the
// controller's definition and the enemy kind's own member keep those), and so
// does m_Entities for each of its items; the focus candidate arrays hold plain
// pointers refilled every frame. It owns its two machines, which destroy their
// states when the actor goes (behaviours first), and its inventory screen and
// objective list. The destructor releases them in one fixed order (see the
// .cpp). While an animator drives it, the animator holds a counted reference on
// it as its post-update listener. Thread: main thread. Errors: none.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actor/ActorStateMachine.h"
#include "actor/OvActorAIManager.h"
#include "actor/OvActorGameServices.h"
#include "actor/OvActorPhysics.h"
#include "actor/OvActorScreens.h"
#include "core/OvMatrix44.h"
#include "core/OvPtrArray.h"
#include "core/OvSgNode.h"
#include "core/OvString.h"
#include "core/OvVector3.h"
#include "logic/OvTriggerPush.h"
#include "platform/OvSgThirdPersonInputControlNode.h"
#include "script/OvScriptGameServices.h"

class FoeWeapon;
class OvDefActorNode;
class OvSgAnimControllerNode;
class OvSgAnimStreamNode;
class OvSgAnimatorNode;
class OvSgCameraNode;
class OvSgEntityNode;
class OvSgTransformNode;
struct OvAnimControllerState;

// The actor's own names for the array set-up and release of its arrays; the
// same operations as the plain ones.
// Marks every material of the entity's sections for refresh (render-state bit
// 0x40, base flag 0x20, parameters changed): what a tint through the glow queue
// (display-list override 34) needs, on and off. Nothing for a null entity.
void OvMarkEntityMaterialsForRefresh(OvSgEntityNode* pEntity);

inline void ActorArrayInit(OvPtrArray* pArray) { GrowArrayInit(pArray); }
inline void ActorArrayFree(OvPtrArray* pArray) { GrowArrayFree(pArray); }

// The length of the ring of grounded world matrices.
inline constexpr uint32_t OV_ACTOR_GROUNDED_HISTORY = 100;

class OvSgActorNode : public OvSgNode,
                      public OvScriptActorOps,
                      public OvThirdPersonControlTarget,
                      public OvTriggerWalker
{
    OV_DECLARE_NODE_CLASS(OvSgActorNode)

public:
    OvSgActorNode();
    ~OvSgActorNode() override;

    // Sizes the action machine to 41 ids and the behaviour machine to 27,
    // keeping states registered before (Init does the same before registering).
    void BuildStateMachines();
    // Sizes both machines keeping states registered before (a derived kind
    // registers its own first), registers the plain actor's states, requests
    // RESTING and DEFAULT, binds the sensors, clears the motion and binds the
    // parts. 0 without a definition (nothing is done then), else 1.
    // Also makes the actor's "Actor_Dialog" speech sound definition through the
    // installed actor audio (none while no audio manager is open).
    int Init();
    // Keeps this frame's record as the previous one, then stores the new record
    // with every vector's fourth component 0.
    virtual void SetControlInput(const ActorInputSnapshot& rInput);
    // Instantiation runs Init.
    int CreateRuntimeData() override { return Init(); }
    // Makes (again) the "Actor_Dialog" speech definition; none without actor audio.
    void CreateDialogAudio();
    // Binds what is still missing: the parent as the transform node (with the
    // desired facing from it and the entity list), the actor camera, the head,
    // neck and torso channels of the transform node's animator, the first
    // animation controller below the parent with its move state, then switches
    // the action machine to MOVING. Nothing without a parent; stops quietly at
    // the first missing part.
    void BindParts();
    // The steps of BindParts for the actor camera (a camera definition made a
    // child of the actor's definition and instantiated under the actor) and for
    // the channels still -1 (their leaf names among the animator's rig channels).
    void CreateActorCamera();
    // Takes the actor's camera and its definition out of their trees and drops the camera.
    void RemoveActorCamera();
    void BindChannels();
    // The focus renderable (and, unless the focus object glows only its top
    // entity, every entity below it) glows in the focus object's highlight
    // colour; nothing while the renderable is hidden or the colour's alpha is 0.
    void HighlightFocusObject();
    // The behaviour machine's step, then the action machine's.
    void UpdateStateMachines();

    OvDefActorNode* GetActorDefinition() const;
    // Counted: the previous one is released.
    void SetAnimController(OvSgAnimControllerNode* pController);
    OvSgAnimControllerNode* GetAnimController() const { return m_pAnimController; }
    void SetTransformNode(OvSgTransformNode* pNode);
    // The model node, else the nearest transform ancestor, or null.
    OvSgTransformNode* GetTransformNode() override;
    // The transform node's current world matrix, or the identity.
    OvMatrix44 GetModelWorldMatrix();

    void SetAnimMotion(uint32_t bOn) { AnimMotion = bOn; }
    // Speeds, their rate and the target speed to 0; the move direction and the
    // second motion vector to zero.
    void StopMotion()
    {
        CurrentSpeedMps = m_fSpeedRate = TargetSpeedMps = 0.0f;
        m_vMoveDirection = m_vTurnTarget = OvVector3();
    }
    // SyncBodyToActor, then the point into the local matrix's translation row;
    // nothing without a transform node.
    void SetPosition(const OvVector3& point);

    // Points the AI object's six sensors at the definition's parameter blocks.
    void BindSensorParams();
    // The first detected actor in the order attack, sight danger, hearing danger,
    // sight warning, motion, hearing warning; null when none.
    OvSgActorNode* GetMostAlarmingDetectedActor() const;

    // --- What scripts, cut-scenes, behaviours and the HUD ask of an actor ---------
    // Every check reports one script message line ending with the actor's name in
    // brackets and stops; a DEAD actor ignores the play requests silently.
    //
    // Animation requests (blend times in seconds). PlayAnim plays on CUTSCENE over
    // what runs and keeps the stream as the wait stream; PlayAnimBase and
    // PlayAnimFacial play on BASE and FACIAL_EXPRESSION and keep nothing. The play
    // time is the animation's Duration, or -1 (until stopped) for a blend-out
    // below 0 or a looped animation.
    void PlayAnim(OvNodeBase* pAnim, float fSpeed, float fBlendIn, float fBlendOut);
    void PlayAnimBase(OvNodeBase* pAnim, float fSpeed, float fBlendIn, float fBlendOut);
    void PlayAnimFacial(OvNodeBase* pAnim, float fSpeed, float fBlendIn, float fBlendOut);
    void StopAnim(float fBlend);
    void StopAnimBase(float fBlend);
    void StopAnimFacial(float fBlend);
    bool IsPlayingAnimStream() const { return m_pWaitStream != nullptr; }
    // The wait stream ends at its end instead of starting again.
    void DisableAnimLoop();
    // Drops the wait stream, then fires the callback; nothing without one.
    void ClearWaitStream();
    // "StartActiveCutScene" / "EndActiveCutScene", and "LUA" codes 4 and 5 fire
    // the callback; then the scene node's handling.
    void HandleMessage(OvMessage* pMessage) override;

    // Behaviours by their script names ("patrol", "guard", "follow", "move",
    // "wait", "pc"; case ignored). Every accepted name drops the wait stream, fades
    // CUTSCENE out over 0.5 s and keeps the actor where it stands.
    virtual void SetBehaviour(const char* pcName);
    // The script name of the current behaviour ("unknown" when it has none).
    const char* GetBehaviourName() const;
    // Death by a damage kind ("blaster" 1 ... "Umbrel" 6, other names 0).
    void Kill(const char* pcKind);
    // Replaces the top behaviour by SaveGame_Behaviour at once.
    void ReturnToSaveGameBehaviour() { m_BehaviourMachine.ChangeState(SaveGame_Behaviour, 1); }
    // A plain actor stands for its transform node; other nodes count only when
    // they are transform nodes; a derived actor kind is refused.
    virtual void SetTarget(OvNodeBase* pNode);
    virtual void SetMoveTime(float fTime) { m_AIManager.SetMoveTime(fTime); }
    // Only a foe with a foe part has a patrol pause time (seconds, not
    // negative); the pause in use takes it at the foe's next reset.
    void SetPatrolPauseTime(float fTime);
    // The script function called once when the awaited animation or wait ends.
    void SetCallback(OvNodeBase* pNode, const char* pcFunction);
    void ClearCallback() override;
    bool HasCallback() const { return m_pCallbackNode != nullptr; }
    void FireCallback();
    // An event for the "lua_dialogue" script below the actor: nothing once the
    // player is dying; unforced only while ambient dialogue may speak, on one
    // chance in two; a sent event starts the 3-5 s dialogue cool-down.
    void SendActorScriptEvent(const char* pcEvent, int32_t bForced);
    // SendActorScriptEvent (not forced) only under HUMANCONTROL.
    void SendPlayerScriptEvent(const char* pcEvent);
    // The player's actor queues the audio definition of that tag on music queue 0.
    void PlayMusicCue(const char* pcTag);
    // Any actor of the adventure game with an enabled transform node is alerted.
    bool IsDetected() const;

    // Stealth areas: the flags, the stealth music and the "EnteringStealth" /
    // "ExitingStealth" events of a human-controlled actor.
    void EnableStealth();
    void DisableStealth();
    // Chooses among m_FocusCandidates the one the active camera looks at most
    // directly, highlights it and asks the HUD for its prompt.
    void UpdateFocusObject();
    // Removes the glow and the highlight node, drops the focus object and hides a
    // shown interaction icon.
    void ClearFocusObject();
    // Counted; null releases.
    void SetFocusObject(OvNodeBase* pObject) { OvActorAIManager::SetNode(m_pFocusObject, pObject); }
    // The focus object's "Interact_Type"; false without a focus object.
    bool GetTargetInteractType(uint32_t* puiType) override;
    OvSgActorNode* GetWarningDetectedActor() const;
    OvSgActorNode* GetDangerDetectedActor() const;
    bool IsWarningSensorRaised() const;
    bool IsWarningSensorFull() const;
    bool IsDangerSensorRaised() const;
    bool IsDangerSensorFull() const;

    // Speaks a line: its leading speech id names an expression animation queued
    // on LIPSYNC and a speech sound played from the head (the running episode's
    // folder, else "Common"); the rest goes to the narrative manager as a subtitle
    // for the duration (0: the sound's, else from the text). Returns the subtitle
    // line, or -1 when the id is on the skip list. The text loses its id.
    virtual int32_t Say(OvString& rText, float fDuration, float fLeadIn, float fLeadOut);
    // Two hooks that do nothing: the cut-scene mode word and the per-frame one.
    void SetDialogueMode(uint32_t uiMode) {}
    void UpdateDialogue() {}

    // The debug view (DebugRender while ActiveDebugRender is set).
    void DebugRender() override { DrawDebugOverlay(); }
    void DrawDebugOverlay();
    // One machine's stack from the bottom up as "%s [%d]:%s", 22 pixels a line
    // (fY is moved down), red for a busy state.
    void DrawStateStack(ActorStateMachine& rMachine, float fX, float& rfY, const char* pcTitle);
    // This frame's displacement, the last acceleration, the last step and the
    // last ground correction to zero.
    void ResetMotionVectors()
    {
        m_vFrameDisplacement = m_vLastDelta = m_vMoveInput = OvVector3();
        m_fLastAccel = 0.0f;
    }
    // Counted; an actor stands for its transform node; null clears.
    void SetSaveTargetNode(OvNodeBase* pNode);

    // Displacement, ground following and falling.
    // This frame's displacement from the speed along the facing, or from the
    // animator's root motion (which may also turn the actor).
    void ComputeDisplacement();
    // Hands the displacement to the collision body while collision is active;
    // otherwise follows the ground, rides a moving floor and moves the actor.
    void ApplyDisplacement();
    // After the physics step: the correction added to the displacement, the
    // ground followed at the new place and the actor moved with its subtree's
    // world matrices recomputed. Nothing while the actor or its transform node
    // is disabled.
    void MoveBy(const OvVector3& correction);
    // Stick-to-floor pull, falling and the grounded history at the position.
    void FollowGround(const OvVector3& position);
    // Adds the motion of the body the actor stands on.
    void CarryWithGround();

    // Script operations on the glow, the invisibility fade cycle and the stealth
    // music (the cycle and the glow run in the per-frame update).
    void DisableStealthMusic() { m_AIManager.MusicCuesEnabled = 0; }
    void StartInvisibilityFading(float fVisibleTime, float fInvisibleTime, float fFadeOutTime, float fFadeInTime);
    void StopInvisibilityFading()
    {
        if (m_bVisibilityFadeActive)
            m_bVisibilityFadeStopping = 1;
    }
    void SetGlowColour(float r, float g, float b) { m_GlowColour = OvVector3(r, g, b); }
    // Times of magnitude 0.001 or less switch at once.
    void FadeGlowUp(float fTime);
    void FadeGlowDown(float fTime);
    // At the start of play and after every tree reset: the player detection of a
    // stealthy actor, the player and camera target for a human-controlled one,
    // the binding, DEFAULT at once, the visibility from the invisibility, the
    // authored placement when asked for, and the desired facing.
    // The inventory screen is initialised once here.
    void Link();
    // The start-of-play link step the application runs over the scene after a load.
    void PostReset() override { Link(); }
    // The opacity into the alpha of "m_ColourMul" of the transform node, when it
    // renders, and of every render node below it; nothing without a transform node.
    virtual void SetVisibility(float fOpacity);
    // Called on every actor when a cut-scene starts and ends. An active
    // cut-scene empties both machines and restarts MOVING and WAIT with the
    // controller reset; every start drops the focus object, makes the actor
    // fully visible and silences ambient dialogue; the end snaps the follow
    // camera and lets ambient dialogue speak again.
    virtual void OnCutSceneStart();
    // Everything back to the start state (Link follows): no input, speed or
    // motion, the AI values reset, both machines emptied, the probes cleared,
    // the visibility and glow back to their authored values, the head look
    // released, and the actor made its parent's first child so it updates
    // before its sibling animator. Returns 1.
    // The actor camera and its definition leave the tree (Link makes them again);
    // the inventory screen is cleared; the expression, speech and callback
    // references are released, the "Actor_Dialog" definition kept.
    int Reset(OvMessage* pMessage) override;
    // Teardown: the AI values, the machines and the controller released, and
    // the game's managers no longer pointing at this actor.
    void DeleteRuntimeData() override;
    // Head-look weights to 0, its target and the target's velocity to zero.
    void ReleaseHeadLook();
    // Releases the expression files and the speech instance.
    void ReleaseSpeech();
    // What Reset and DeleteRuntimeData share: the collision body released, the
    // AI values, the animator's queues with a waiting callback fired, then both
    // machines emptied.
    void ReleaseRuntimeState();
    // A human-controlled actor leaving the tree stops being the camera target,
    // then the player; an animator that calls this actor after its update
    // (its post-update hook) stops doing so.
    void OnRemovingFromTree() override;
    virtual void OnCutSceneEnd();
    // The script globals' cut-scene mode reaches actors through these.
    void BeginCutScene() override { OnCutSceneStart(); }
    void EndCutScene() override { OnCutSceneEnd(); }
    // The input node under the actor hands it the control record once the actor
    // has an animation controller.
    uint32_t GetAnimationControllerLink() const override { return m_pAnimController ? 1u : 0u; }
    void TakeInputState(const ThirdPersonInputState* pState) override
    {
        if (pState)
            SetControlInput(*pState);
    }
    // The way the actor means to walk: the move direction its behaviour set
    // this frame (a player's keys or pad, turned by the camera), also while a
    // wall or a box holds the body still. A push-into trigger volume asks it.
    bool GetIntendedWalk(OvVector3& rDirection) const override
    {
        if (m_vMoveDirection.LengthSquared() <= 0.0f)
            return false;
        rDirection = m_vMoveDirection;
        return true;
    }
    // Adds the item to the actor's inventory; a failure (or an actor without an
    // inventory screen) is reported to the script messages. Returns the add result.
    int AddInventoryItem(OvNodeBase* pItem);
    bool RemoveInventoryItem(OvNodeBase* pItem);
    // A slot holds the item / the item is the selected one; false without an
    // inventory screen.
    bool IsInventoryItem(OvNodeBase* pItem);
    bool IsUsingInventoryItem(OvNodeBase* pItem);
    // Fires the foe part at no target: 1 when a bolt was launched, else 0 (also
    // without a foe part).
    virtual int Fire();
    // Does nothing; the HUD calls it.
    void HudNoOp() {}

    void SetSaveGameBehaviour(int32_t iBehaviour) { SaveGame_Behaviour = iBehaviour; }
    float GetFaceDuration() const { return m_fFaceDuration; }

    // --- The frame: update, motion, facing, head look and placement -------------
    // One frame of the actor, in a fixed order: body, collision switches,
    // inventory loading, probes and feet, the player's render focus, the two
    // machines, the wait stream, then (unless paused, or without an actor camera)
    // the targets, head look, wall slow-down, invisibility and glow fades,
    // player detection, the HUD and the motion, which runs here only when no
    // animator drives the transform node (else the animator's post-update call
    // runs it). InCutscene ACTIVE stops after the feet.
    void Update() override;
    // The animator's post-update listener call.
    void PostUpdateHook(OvNodeBase* pNode) override { OnAnimatorUpdated(pNode); }
    // UpdateMotion while the actor is enabled and active, the clock runs (or
    // single-steps) and no cut-scene holds it; the argument is not used.
    void OnAnimatorUpdated(OvNodeBase* pAnimator);
    // The player slows down in front of walls and ledges (HUMANCONTROL while
    // MOVING or WOBBLE_FRONT): TargetSpeedMps falls with the wall distance.
    virtual void ApplyWallSlowdown();
    // The invisible/visible cycle with its flicker; m_fVisibility follows it.
    // A phase time of 0 or less ends the phase in the frame it starts.
    void UpdateInvisibilityFade();
    // Triggers the node named "Kesra_Fade"; nothing without one.
    void TriggerFadeNode();
    // The glow level moved at its rate, then written into the transform node.
    void UpdateGlowFade();

    // The first animator among the parent's children (searched depth first,
    // siblings before children), or null. No reference.
    OvSgAnimatorNode* FindAnimator() const;
    // The animator that drives the transform node (looked for when not yet
    // known), or null. No reference. Head look, speech and cut-scenes use it.
    OvSgAnimatorNode* GetTransformAnimator();
    // TeleportToMatrix with the node's current world matrix and 1; the follow
    // camera snaps behind the camera-target actor.
    virtual void Teleport(OvNodeBase* pNode);
    // Back to the transform node's authored placement (its manipulators).
    void TeleportToOrigin();
    // Puts the actor at a world matrix with its motion cleared; bStopAnimation 1
    // also stops the animator's queues and ends a pending wait. A parent space
    // that cannot be inverted leaves the local matrix as it was.
    void TeleportToMatrix(const OvMatrix44& world, int bStopAnimation);
    // With 1: BASE, CUTSCENE and FACIAL_EXPRESSION stopped at once, then a
    // waiting stream released with the script callback.
    void StopAnimatorQueues(int bStop);
    // Queues the definition (behaviour OUT) on the actor's animator; the stream,
    // not held, or null without an animator or when nothing was queued. The play
    // time is the one PlayAnim uses.
    OvSgAnimStreamNode* QueueAnimOnAnimator(uint32_t uiQueue, OvNodeBase* pDefinition, float fSpeed, float fBlendIn,
                                            float fBlendOut);
    // The index of the first name whose leaf equals the name's leaf, or -1.
    static int32_t FindNameIndexByLeaf(uint32_t uiCount, const char* const* ppNames, const char* pcName);

    // The motion step: turn, speed, displacement, apply.
    void UpdateMotion();
    // CurrentSpeedMps follows TargetSpeedMps through the speed spring, limited
    // by MaxSpeedMps and CurrentMaxSpeed; AnimDepth and the controller follow.
    void UpdateSpeed();
    // Animation depth 0..1 for a speed under the definition's AnimDepthMode.
    float ComputeAnimDepth(float fSpeedMps);
    // The state's depth/speed table, built when empty (empty when it cannot be).
    static std::vector<std::pair<float, float>>& GetControllerStateSpeedTable(OvAnimControllerState* pState);
    // The speed display (DebugSpeed only): texts, graph and the animations.
    void DrawSpeedDebug();

    // Turns the transform's local rotation towards m_vDesiredFacing by
    // TurnSpeed x dt of the remaining quaternion difference.
    void TurnTowardsDesiredFacing();
    // AnimMotion off, TargetSpeedMps := speed, facing and move direction := the
    // direction flattened to XZ (unit when long enough).
    void RequestFacing(float fSpeedMps, const OvVector3& direction);
    // The facing flattened to XZ; a direction too short in XZ is ignored.
    void SetDesiredFacing(const OvVector3& direction);
    // Degrees from the forward axis to the point (positive towards local +X),
    // from last frame's world matrix.
    float GetYawTo(const OvVector3& point);
    float GetYawToNode(OvSgTransformNode* pNode);
    // Script "Face": the FACE behaviour towards SaveTargetNode, else TargetNode.
    void Face(float fDuration);

    // The look direction towards m_vLookAtTarget from the bone, limited to the
    // angle about the reference's forward axis (less when looking down).
    OvVector3 ClampLookDirection(const OvMatrix44& bone, const OvMatrix44& reference, float fMaxAngle) const;
    // A point one unit ahead of the head, at head height.
    OvVector3 GetHeadForwardPoint();
    // One frame of head look: the weight, the sprung look point and the head
    // channel's override.
    void UpdateHeadLook();
    // The eye for the sensors: the head channel's world matrix, or the actor's
    // world matrix without a head channel.
    OvMatrix44 GetLookBoneMatrix();
    // Channel matrix x the animator's parent's last world matrix (when channels
    // are relative to it); the identity without channel matrices or for an
    // index outside the channels.
    OvMatrix44 GetChannelWorldMatrix(int32_t iChannel);

    // The instance's attributes in their editor groups, the physics object's in
    // the middle; run-time values carry the flags that keep them out of files
    // and away from scripts.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

    // Members in their stored order; the attribute declaration binds many of them.
    OvActorPhysics m_Physics{this};
    OvActorAIManager m_AIManager{this};
    OvVector3 m_vPrevPosition;         // world position before the last motion step
    uint32_t m_uiControlMethod = 0;    // authored; nothing reads it
    float m_fNoMoveInputTime = 0.0f;   // s, written by the player-control behaviour
    float m_fMoveInputTime = 0.0f;     // s
    float m_fDebugTextHeight = 400.0f; // the debug panel's height, redone by each draw
    // The controller's first state definition with "_Move" in its name (not counted).
    OvDefNode* m_pMoveStateDef = nullptr;
    OvSgAnimControllerNode* m_pAnimController = nullptr;   // counted
    OvSgTransformNode* m_pTransformNode = nullptr;         // counted
    // The transform node, then every entity below it in subtree order (counted).
    OvPtrArray m_Entities;
    float m_fTurnSpeedOverride = -1.0f;   // below 0: the definition's TurnSpeed
    OvNodeBase* m_pDialogAudioDef = nullptr;   // counted: "Actor_Dialog", the speech sound
    OvNodeBase* m_pSpeechAudio = nullptr;      // counted: the speech instance
    OvNodeBase* m_pPrevExpression = nullptr;   // counted: the last line's expression file
    OvNodeBase* m_pExpression = nullptr;       // counted: this line's expression file
    OvSgCameraNode* m_pActorCamera = nullptr;            // counted: "<actor>_ActorCameraNode"
    uint32_t m_uiDebugFlags = 0;          // the "Debug..." bits
    uint32_t m_uiDeathCause = 0;
    uint32_t m_ActorType = 0;          // 0 HumanControlled, 1 NPC
    uint32_t Current_ActorType = 0;
    float AnimDepth = 0.0f;
    float AnimDepthMinSpeedMpsThreshold = 0.005f;
    float Invisibility = 0.0f;           // what a reset returns m_fInvisibility to
    float m_fInvisibility = 0.0f;
    float m_fInvisibilityTimer = 0.0f;   // s left in the fade phase
    uint32_t m_bVisibilityFadeActive = 0;
    uint32_t m_bVisibilityFadeStopping = 0;
    float m_fVisibilityFadeVisibleTime = 0.0f;     // s
    float m_fVisibilityFadeOutTime = 0.0f;         // s
    float m_fVisibilityFadeInvisibleTime = 0.0f;   // s
    float m_fVisibilityFadeInTime = 0.0f;          // s
    uint32_t m_bVisibilityFadeFadingOut = 0;
    OvVector3 m_GlowColour = OvVector3(1.0f, 0.6f, 0.0f);
    float m_fGlowLevel = 0.0f;   // 0 to 1
    float m_fGlowRate = 0.0f;    // per second
    uint32_t ReturnToOriginOnLoad = 0;
    float m_fVisibility = 1.0f;  // opacity from the invisibility, 0.1 to 1
    float TargetSpeedMps = 0.0f;
    float m_fSpeedStiffness = 10.0f;
    float m_fSpeedDamping = 6.32456f;   // 2 sqrt(stiffness): critically damped
    uint32_t m_bSpeedCriticallyDamped = 1;
    float m_fSpeedRate = 0.0f;         // the speed spring's rate of change
    float CurrentSpeedMps = 0.0f;
    float m_fAccelerationOverride = -1.0f;   // below 0: the definition's value
    float m_fDecelerationOverride = -1.0f;
    float MaxSpeedMps = 6.0f;
    OvVector3 m_vMoveDirection;
    OvVector3 m_vDesiredFacing = OvVector3(0.0f, 0.0f, 1.0f);
    OvVector3 m_vTurnTarget = OvVector3(0.0f, 0.0f, 1.0f);
    ActorInputSnapshot m_PrevControlInput{};
    ActorInputSnapshot m_ControlInput{};
    uint32_t HeadIK = 1;
    int32_t m_iHeadChannel = -1;    // animator channels, -1 none
    int32_t m_iTorsoChannel = -1;
    int32_t m_iNeckChannel = -1;
    // Interactables near the actor and their renderables, in the same order;
    // refilled every frame by the interactables manager (plain pointers).
    OvPtrArray m_FocusCandidates;
    OvPtrArray m_FocusCandidateRenderables;
    OvNodeBase* m_pFocusObject = nullptr;       // counted
    OvNodeBase* m_pFocusRenderable = nullptr;   // counted: the focus object's renderable
    int32_t m_iNarrativeLine = -1;
    std::unique_ptr<OvActorInventory> m_Inventory;        // null while game/ makes none
    std::unique_ptr<OvActorObjectiveList> m_Objectives;   // null while game/ makes none
    uint32_t m_uiRelationshipToHumanPlayer = 0;
    ActorStateMachine m_ActionMachine;
    ActorStateMachine m_BehaviourMachine;
    int32_t Start_Behaviour = 1;
    int32_t SaveGame_Behaviour = 1;
    int32_t Current_Behaviour = 1;
    OvNodeBase* m_pCallbackNode = nullptr;   // counted: the script node to call back
    OvString m_CallbackFunction;             // the script function's name
    OvMatrix44 m_LastGroundedMatrix = OvMatrix44::Identity;
    OvVector3 m_vFallOffset;
    OvMatrix44 m_GroundedHistory[OV_ACTOR_GROUNDED_HISTORY];   // a ring of grounded world matrices, zero at first
    uint32_t m_uiGroundedHistoryHead = 0;    // the next ring slot
    uint32_t m_uiGroundedHistoryCount = 0;   // stored matrices, at most the ring's length
    OvSgAnimStreamNode* m_pWaitStream = nullptr;   // counted: the stream scripts wait on
    float m_fFaceDuration = 0.0f;
    float m_fFallTime = 0.0f;         // s
    OvVector3 m_vFrameDisplacement;   // this frame's world displacement
    float m_fLastAccel = 0.0f;
    OvVector3 m_vLastDelta;           // the last motion step's displacement
    OvVector3 m_vMoveInput;           // the last ground correction
    uint32_t m_bFalling = 0;
    OvVector3 CamLookat = OvVector3(0.0f, 1.75f, 0.0f);   // the camera's look-at offset
    uint32_t AnimMotion = 1;
    uint32_t Gravity = 1;
    uint32_t StickToFloor = 1;
    uint32_t AutoTraverseActionsEnabled = 1;
    uint32_t StopAtLedge = 1;
    uint32_t SlowForWalls = 1;
    uint32_t m_bTurnOnSpotAllowed = 1;
    uint32_t m_bTeeterEnabled = 1;   // script switch; nothing reads it yet
    float SlideTurnSpeed = 5.0f;           // authored; nothing reads it
    float m_fTurnOnSpotMaxSpeed = 0.05f;   // m/s: no turn on the spot above it
    float m_fMoveStartSpeedCap = 1.0f;     // m/s: speed cap while a turn plays
    // The enemy kind's foe part, embedded in the kind's node; null on every
    // other actor (not counted: it lives and dies with this node).
    FoeWeapon* m_pWeapon = nullptr;
    // The actor's up axis (w 0): the world Y axis after every reset. The foe
    // look sweep reads it when it does not use the fixed world axis.
    OvVector3 m_vUp = OvVector3(0.0f, 1.0f, 0.0f);
    float HeadIKReactTime = 1.0f;          // s for the head weight from 0 to 1
    float m_fHeadIKNeckReactTime = 0.2f;   // s
    float m_fHeadIKMaxAngle = 0.610865f;   // 35 degrees
    float m_fHeadIKReleaseAngle = 1.48353f;   // 85 degrees: beyond it the weights fall
    float m_fHeadIKWeight = 0.0f;
    float m_fHeadIKNeckWeight = 0.0f;
    float HeadIKLookAtStrength = 66.0f;    // the look-target spring's stiffness
    float m_fLookAtDamping = 6.32456f;
    uint32_t m_bLookAtCriticallyDamped = 1;
    OvVector3 m_vLookAtVelocity;
    OvVector3 m_vLookAtTarget;
    float HeadIKBlendMultiplier = 1.0f;
    uint32_t InCutscene = 0;           // 0 NONE, 1 ACTIVE, 2 PASSIVE
    std::string m_ParentTag = "NoTag";   // the parent's tag as Link found it
    // The input while the inventory screen is up (the screen reads the devices itself).
    ActorInputSnapshot m_InventoryInput{};
};
