#pragma once
// OvSgCameraNode: the scene-graph camera. A transform node that turns its world
// placement and lens settings into a view matrix, a projection matrix, their
// product and a world-space frustum once per update, maps points on the
// 1000 x 1000 virtual screen, blends towards other cameras and carries up to two
// constraints. The camera looks along its local +Z with +Y up; its +X is the
// picture's left.
//
// Ownership: reference counted like every instance. It holds a counted
// reference to its current area and owns the constraints whose owner it is.
// Thread: main thread only. Errors: nothing is reported; degenerate look-ats and
// fields of view keep the previous matrices, missing samples skip their steps.
#include <cstdint>

#include "core/OvMatrix44.h"
#include "core/OvPlaneSet.h"
#include "core/OvSgTransformNode.h"
#include "core/OvVector3.h"
#include "core/OvVector4.h"
#include "world/OvFrustum.h"

class OvCameraConstraint;
class OvSgAnimatorNodeInterface;
struct OvCameraChannelSample;

// The editor command that places a camera at the debug camera.
inline constexpr int OV_CAMERA_CMD_MOVE_TO_DEBUG_CAMERA = 40;

// Blend kinds.
inline constexpr uint32_t OV_CAMERA_BLEND_NONE = 0;
inline constexpr uint32_t OV_CAMERA_BLEND_LINEAR = 1;
inline constexpr uint32_t OV_CAMERA_BLEND_QUADRATIC = 2;
inline constexpr uint32_t OV_CAMERA_BLEND_CUBIC = 3;

struct OvCameraBlend
{
    uint32_t m_uiKind = OV_CAMERA_BLEND_NONE;
    uint32_t m_uiLookAtMode = 0;
    OvVector4 m_aControl[4];
    OvMatrix44 m_StartMatrix;
    OvVector4 m_StartLookAt;
    float m_afStartLens[4] = {0, 0, 0, 0};   // VertFov, HorizFov, NearZ, FarZ
    OvMatrix44 m_EndMatrix;
    OvVector4 m_EndLookAt;
    float m_afEndLens[4] = {0, 0, 0, 0};
    float m_fDuration = 0.0f;                // seconds
    float m_fElapsed = 0.0f;                 // seconds
};

class OvSgCameraNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgCameraNode)

public:
    OvSgCameraNode();
    // Deletes the constraints it owns and releases its area.
    ~OvSgCameraNode() override;

    // --- Replaced operations ----------------------------------------------------
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // 1 for the camera manager's debug camera, untouched; otherwise drops the
    // current area, then the transform node's reset.
    int Reset(OvMessage* pMessage) override;
    // The per-frame chain: attribute players, the animator channel's sample,
    // clamps, projection, view, view-projection, frustum.
    void Update() override;
    // One blend step, the transform node's world matrix, re-orthonormalisation, Update.
    void UpdateWorldMatrix() override;
    void HandleEditorCommand(int iCommand) override { OnEditorCommand(iCommand); }
    const OvPlaneSet* GetViewPlanes() const override { return &m_ViewPlanes; }

    // --- Camera operations --------------------------------------------------------
    virtual void UpdateFrustum();
    virtual OvFrustum GetFrustumSlice(float fNear, float fFar);
    virtual void UpdateFrustumFromMatrix(const OvMatrix44& m);
    virtual void UpdateFrustumCustom(const OvVector3& nearPoint, float fFar);
    virtual void StartBlend(OvSgCameraNode* pTarget, float fDuration, uint32_t uiKind, const OvVector3* pControl,
                            int bResetConstraints);
    virtual void SetBlendLookAtPoints(uint32_t uiMode, const OvVector3* pStart, const OvVector3* pEnd);
    virtual int IsBlending() const { return m_Blend.m_uiKind != OV_CAMERA_BLEND_NONE ? 1 : 0; }
    virtual int AddConstraintObject(OvCameraConstraint* pConstraint);
    virtual int AddConstraint(OvNodeBase* pTarget, uint32_t uiFlags);
    virtual void SetAspectRatio(float fAspect);
    virtual void SetViewAspectRatio(float fAspect) { SetAspectRatio(fAspect); }
    virtual void BuildViewMatrix();
    virtual void BuildProjectionMatrix();
    virtual void GetScreenRay(float fX, float fY, OvVector3& rOrigin, OvVector3& rDirection);
    virtual void UpdateAspectFromDisplay();

    void OnEditorCommand(int iCommand);
    void ApplyAnimatorChannel();
    void StepBlend();
    OvVector3 WorldToScreen(const OvVector3& p) const;
    OvVector3 ScreenToWorld(const OvVector3& s) const;

    // Lens setters that mark the projection dirty only on a change.
    void SetNearZ(float f);
    void SetFarZ(float f);
    void SetVertFov(float f);
    void SetHorizFov(float f);
    // Stores the zoom and its reciprocal and marks the projection, on a change.
    void SetZoom(float f);

    // The current area (counted); null releases it.
    void SetCurrentArea(OvSgNode* pArea);
    OvSgNode* GetCurrentArea() const { return m_pCurrentArea; }
    bool IsBoundToChannel() const { return m_iAnimatorControlChannelIndex >= 0; }

    // The animator that drives the camera (found and kept by FindAnimatorNode)
    // when it offers the animator interface, else null.
    OvSgAnimatorNodeInterface* FindCameraAnimator();
    // The sample of the bound control channel for the current frame buffer; null
    // when the camera is not bound, has no animator, the channel is out of range
    // or the animator has no data for this buffer.
    const OvCameraChannelSample* GetControlChannelSample();

    // --- Fields, in the engine's order ------------------------------------------
    float VertFov = 60.0f;               // degrees
    float HorizFov = 60.0f;              // degrees
    float NearZ = 0.01f;
    float FarZ = 1000.0f;
    uint32_t Perspective = 1;
    uint32_t m_bProjectionDirty = 1;
    float m_fAspect = 1.0f;              // height / width
    float m_fInvAspect = 1.0f;
    OvCameraBlend m_Blend;
    OvCameraConstraint* m_apConstraints[2] = {nullptr, nullptr};
    uint32_t m_uiConstraintCount = 0;
    float OrthoScaleX = 1.0f;
    float OrthoScaleY = 1.0f;
    float m_fInvOrthoScaleX = 1.0f;
    float m_fInvOrthoScaleY = 1.0f;
    OvMatrix44 m_View;
    OvMatrix44 m_Projection;
    OvMatrix44 m_ViewProjection;
    uint32_t bEnableViewPort = 0;
    OvVector4 ViewPort{0.0f, 0.0f, 1.0f, 1.0f};
    float DofNearplane = 0.0f;
    float DofFocalDistance = 0.0f;
    float DofFarPlane = 0.0f;
    uint32_t DofBlurPasses = 0;
    OvFrustum m_Frustum;
    OvSgNode* m_pCurrentArea = nullptr;  // counted
    // 1: the node that made the camera sets its matrices; a window showing it
    // never updates it as a free-standing camera.
    uint32_t m_bOwnerUpdated = 0;
    int32_t m_iAttributeChannel = -1;
    float m_fZoom = 1.0f;
    float m_fInvZoom = 1.0f;    // attribute-animation channel from the definition, -1 none

private:
    // Step 1 of the update: the animator's attribute players of the camera's channel.
    void ApplyAttributePlayers();
    void PlaneSetFromFrustum() { m_Frustum.ToPlaneSet(m_ViewPlanes); }
    void NearFarPoints(OvVector3& rNear, OvVector3& rFar) const;
    OvPlaneSet m_ViewPlanes;             // the frustum's planes as the transform node's view test reads them
};

// Builds a look-at view matrix into rOut and answers 1; a degenerate input
// (eye on the target, up parallel with every fallback) leaves rOut untouched and answers 0.
int BuildLookAtMatrix(OvMatrix44& rOut, const OvVector3& eye, const OvVector3& target, const OvVector3& up);

// The camera-relative axes of a node for the editor gadget.
void ComputeCameraRelativeAxes(OvSgCameraNode* pCamera, OvSgTransformNode* pNode, OvVector4 (&aOut)[3]);
