#pragma once
// OvDefPropNode ('OPRD') and OvSgPropNode ('OPRS'): the scripted prop. A prop is
// placed under an entity (directly or under one folder below it) and drives
// that entity: every frame it writes its rest matrix (m_BaseMatrix) into the
// entity's local matrix and adds the motions scripts started on it - a move
// tween (optionally about a pivot), two spins, a bounce, a vertical and a
// sideways water bob, an alpha fade and an animation stream on the entity's
// animator. It can ride on the default window's camera (late update) and calls
// a script function back when a tween, a spin or an animation ends. The shark,
// vine and vis-eye props derive from it.
//
// Ownership: a counted scene-graph node of the adventure-game manager. It holds
// counted references on its entity (dropped by Reset and when it leaves the
// tree), on the stream instance of its last PlayAnim and on its callback
// script node (OvScriptNodeRef), so a node deleted meanwhile is never used.
// Thread: main thread only (scripts, the update walk, the late update).
// Errors: script-facing failures print through the script manager, ending with
// the prop's name in brackets ("NoName" without one), and change nothing.
#include <cstdint>

#include "core/OvDefNode.h"
#include "core/OvMatrix44.h"
#include "core/OvQuaternion.h"
#include "core/OvSgNode.h"
#include "core/OvString.h"
#include "game/PropInterpolator.h"
#include "script/OvScriptGameServices.h"
#include "script/OvScriptPropServices.h"

class OV_RTTI;
class OvSgAnimStreamNode;
class OvSgAnimatorNode;
class OvSgTransformNode;

enum : int32_t
{
    PROP_STATE_IDLE = 0,
    PROP_STATE_MOVING = 1,
    PROP_STATE_ON_CAMERA = 2,
};

// Bit 0 of "Flags" and "Flags_Save": attached to the camera.
inline constexpr uint32_t OV_PROP_ATTACH_TO_CAMERA = 0x1u;

// Creates a node of the record's prop class (through the application's factory
// when it has one, else from the class record), attaches it to the definition
// with Instantiate (listed by its manager with bAddToManager) and answers it
// with one reference for the caller, or null.
OvSgNode* OvCreatePropInstance(OvDefNode* pDef, const OV_RTTI& record, uint32_t uiId, const char* pcName,
                               OvSgNode* pParent, int bWithChildren,
                               int bAddToManager = 0);

// Prints a script message (printf style) through the script manager.
void OvPropReport(const char* pcFormat, ...) __attribute__((format(printf, 1, 2)));

// The clock treats the game as paused (and not single-stepping this frame).
bool OvPropClockFrozen();
// The clock's scaled frame delta in seconds.
float OvPropFrameDelta();

class OvDefPropNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefPropNode)

public:
    // The class icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgPropNode : public OvSgNode, public OvScriptPropNodeOps, public OvScriptPropCallbackOps
{
    OV_DECLARE_NODE_CLASS(OvSgPropNode)

public:
    OvSgPropNode();
    ~OvSgPropNode() override;

    // "Flags", "Attach_To_Camera" (bit 0 of Flags), "Flags_Save"; the icon.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override { return 1; }
    // Flags_Save from Flags; no entity, idle, no stream; every timed motion and
    // the callback node dropped; then the node's own reset. Returns 1.
    int Reset(OvMessage* pMessage) override;
    // Finds the entity and takes its local matrix as the rest matrix (identity
    // without one); a prop whose saved flags say so goes on the camera.
    void PostReset() override;
    // The per-frame step (see the .cpp).
    void Update() override;
    // FollowCamera.
    void LateUpdate() override { FollowCamera(); }
    // Drops the entity reference, which would otherwise keep a cycle with it.
    void OnRemovingFromTree() override;

    // --- Entity ----------------------------------------------------------------------
    // The parent when it is an entity, else the folder's parent when the parent
    // is a folder and that is an entity; null otherwise. No reference.
    OvSgNode* GetRenderEntity() override;
    OvSgTransformNode* GetEntity() const;
    // The first child of the entity that is an animator, or null.
    OvSgAnimatorNode* FindAnimator();
    OvSgNode* GetTransform() { return GetRenderEntity(); }
    bool IsMoving() const { return m_iState == PROP_STATE_MOVING; }
    float GetMoveProgress() const { return m_MoveInterp.m_fElapsed / m_MoveInterp.m_fDuration; }
    OvMatrix44* GetBaseMatrix() { return &m_BaseMatrix; }
    // The rest matrix, and the entity's local matrix when there is an entity.
    void SetBaseMatrix(const OvMatrix44& matrix);
    // Queues the stream on the animator as PlayAnim does, without checks and
    // without touching the held stream or the callback; the new stream instance
    // with one reference for the caller, or null.
    OvSgAnimStreamNode* QueueAnimation(OvNodeBase* pStream, float fSpeed, float fBlend);
    // The camera attachment (late update): the entity at the default window's
    // camera position, keeping the rest rotation.
    void FollowCamera();

    // --- Callbacks -----------------------------------------------------------------------
    void SetCallback(OvSgLuaScriptNode* pScript, const char* pcFunction) override;
    // Calls the stored script function once and forgets the script node.
    void FireCallback();
    void ClearCallbacks() override { m_CallbackScript.Clear(); }
    void AttachToCamera() override;
    void DetachFromCamera() override;

    // --- Motions -----------------------------------------------------------------------
    // Starts the move tween towards the target matrix (the rest matrix's space)
    // over fTime seconds, about the pivot frame when one is given.
    void MoveTo(const OvMatrix44& target, float fTime, const char* pcInterpolation, const OvMatrix44* pPivot);
    void Move(OvSgTransformNode* pTarget, float fTime, const char* pcInterpolation) override;
    void MoveOnPivot(OvSgTransformNode* pTarget, float fTime, const char* pcInterpolation,
                     OvSgTransformNode* pPivot) override;
    void MoveToOrigin(float fTime, const char* pcInterpolation) override;
    void MoveToOriginOnPivot(float fTime, const char* pcInterpolation, OvSgTransformNode* pPivot) override;
    void Face(OvSgTransformNode* pTarget, float fTime, const char* pcInterpolation) override;
    void Teleport(OvSgTransformNode* pTarget) override;
    void TeleportToOrigin() override;
    void Spin1(OvSgTransformNode* pAxis, int32_t iRevolutions, float fTime, const char* pcInterpolation) override;
    void Spin2(OvSgTransformNode* pAxis, int32_t iRevolutions, float fTime, const char* pcInterpolation) override;
    void Bounce(OvSgTransformNode* pTransform, float fSpeed, float fDamping, float fAcceleration) override;
    void WaterBob(float fAmplitude) override;
    void WaterBobSide(float fAmplitude) override;
    void Fade(float fAlpha, float fTime, const char* pcInterpolation) override;
    void PlayAnim(OvNodeBase* pStream, float fSpeed, float fBlend) override;

    // The per-frame steps, each on the entity's local matrix L of this frame.
    void StepMove(float fDelta);
    void StepWaterBob(float fDelta, OvMatrix44& rLocal);
    void StepWaterBobSide(float fDelta, OvMatrix44& rLocal);
    void StepBounce(float fDelta, OvMatrix44& rLocal);
    void StepSpin(PropSpin& rSpin, float fDelta, OvMatrix44& rLocal);
    void StepFade(float fDelta);

    const char* GetPropName() const { return GetNameOrDefault(); }

    // --- Fields, in the engine's order ---------------------------------------------------
    uint32_t m_uiFlags = 0;                  // "Flags"; bit 0 "Attach_To_Camera"
    uint32_t m_uiFlagsSave = 0;              // "Flags_Save"; bit 0 while on the camera
    int32_t m_iState = PROP_STATE_IDLE;
    OvSgTransformNode* m_pEntity = nullptr;  // counted; found by PostReset
    PropInterpolator m_MoveInterp;
    OvQuaternion m_qMoveFrom;
    OvVector3 m_vMoveScaleFrom;
    OvVector3 m_vMoveTransFrom;
    OvQuaternion m_qMoveTo;
    OvVector3 m_vMoveScaleDelta;
    OvVector3 m_vMoveTransDelta;
    OvMatrix44 m_PivotFrame;                 // C of the tween (identity without a pivot)
    OvMatrix44 m_PivotFrameInverse;
    OvSgAnimStreamNode* m_pAnimHandle = nullptr;   // counted: the stream of the last PlayAnim
    OvMatrix44 m_BaseMatrix;                 // rest local matrix of the entity
    float m_fBobAmplitude = 0.0f;            // 0: off
    float m_fBobPhase1 = 0.0f;               // radians
    float m_fBobPhase2 = 0.0f;
    float m_fSideAmplitude = 0.0f;           // 0: off
    float m_fSidePhaseX = 0.0f;
    float m_fSidePhaseZ = 0.0f;
    float m_fBounceSpeed = 0.0f;             // 0: no bounce
    float m_fBounceTime = 0.0f;              // seconds since the last launch
    float m_fBounceDamping = 0.0f;
    float m_fBounceAcceleration = 0.0f;      // negative
    OvVector3 m_vBounceDirection;            // unit
    PropSpin m_Spin1;
    PropSpin m_Spin2;
    float m_fFadeStart = 0.0f;
    float m_fFadeDelta = 0.0f;
    PropInterpolator m_FadeInterp;
    OvScriptNodeRef m_CallbackScript;        // the script node to call back
    OvString m_CallbackFunction;

protected:
    void SetEntity(OvSgTransformNode* pEntity);
    void SetupSpin(PropSpin& rSpin, OvSgTransformNode* pAxis, int32_t iRevolutions, float fTime,
                   const char* pcInterpolation);
    // Releases the held stream instance.
    void ReleaseAnimHandle();
    // The stream instance has run past its definition's duration (never for a looping one).
    static bool HasStreamEnded(const OvSgAnimStreamNode* pStream);
};

// Calls the named function of the held script node once (with a reference held
// for the call) and empties the slot; nothing when it is empty.
void OvFirePropCallback(OvScriptNodeRef& rScript, const OvString& function);
