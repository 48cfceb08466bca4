/*
 * Takes a camera from its placement and lens values to matrices and a world-space frustum.
 * UpdateWorldMatrix drives the chain: it steps a running blend into the local matrix, lets the
 * base class form the world matrix, squares up its axes and calls Update. Update takes in animated
 * values, clamps them, then rebuilds projection, view, their product and the frustum. The screen
 * mappings read the matrices left by the last such pass, so a lens or placement change shows there
 * only after the next one. StartBlend merely records both ends of a move; StepBlend does the
 * moving.
 */
#include "world/OvSgCameraNode.h"

#include <cmath>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeDeclarer.h"
#include "world/OvCameraConstraint.h"
#include "world/OvCameraManager.h"
#include "world/OvWorldRecords.h"
#include "world/OvSgAnimatorNodeInterface.h"
#include "runtime/OvClockManager.h"

// Stored size of a camera instance in the engine's images.
static constexpr uint32_t OV_SG_CAMERA_NODE_STORED_SIZE = 1184;

// The size given here is the constant above, not sizeof, so adding a field to the class does not
// change it. Only the address of the base class's s_Rtti is taken, so it does not matter which of
// the two is constructed first.
OV_RTTI OvSgCameraNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgCameraNode", &OvSgTransformNode::s_Rtti, OvMakeClassId("OCIN"),
                               0, OV_SG_CAMERA_NODE_STORED_SIZE, &OvCameraManager::s_pInstance,
                               &OvNewObject<OvSgCameraNode>);

namespace
{
constexpr float kEpsilon = 1.1920929e-7f;
// The square of kEpsilon, for tests on LengthSquared that save a square root.
constexpr float kTinySquared = 1.4210855e-14f;
constexpr float kDegToRad = 0.017453292f;
constexpr float kHalfDegToRad = 0.008726646f;

// Works in place and leaves a vector of length kEpsilon or less as it was, neither zeroed nor
// scaled up. Callers therefore have to cope with a result that is not of unit length.
void NormaliseIfLong(OvVector3& v)
{
    const float fLen = v.Length();
    if (fLen > kEpsilon)
        v = v * (1.0f / fLen);
}

// The 1e-6 length test is the wider one: kTinySquared stands for a length of only about 1.2e-7.
// Callers divide by the length straight after this check.
bool IsDegenerate(const OvVector3& v)
{
    return v.LengthSquared() < kTinySquared || v.Length() < 1e-6f;
}

OvVector3 ToVector3(const OvVector4& v) { return OvVector3(v.x, v.y, v.z); }
OvVector4 ToVector4(const OvVector3& v) { return OvVector4(v.x, v.y, v.z, 0.0f); }
}  // namespace

// Uses row vectors, so the camera axes go into the columns and the translation into row 3. The
// axes come from Gram-Schmidt: the forward direction is kept exactly and the up vector is bent to
// fit it.
int BuildLookAtMatrix(OvMatrix44& rOut, const OvVector3& eye, const OvVector3& target, const OvVector3& up)
{
    OvVector3 d = target - eye;
    if (IsDegenerate(d))
        return 0;
    const OvVector3 f = d * (1.0f / d.Length());
    OvVector3 u = up - f * f.Dot(up);
    // An up vector parallel to the view direction leaves nothing after the projection, so world Y
    // is tried, then world Z. Looking along (0, 1, 0) with up (0, 1, 0), both up and Y cancel to
    // zero and Z is taken. The terms f.y and f.z are the dot products of f with those axes.
    if (IsDegenerate(u))
    {
        u = OvVector3(0.0f, 1.0f, 0.0f) - f * f.y;
        if (IsDegenerate(u))
        {
            u = OvVector3(0.0f, 0.0f, 1.0f) - f * f.z;
            if (IsDegenerate(u))
                return 0;
        }
    }
    u = u * (1.0f / u.Length());
    const OvVector3 r = u.Cross(f);
    const OvVector3 v = f.Cross(r);
    OvMatrix44 out;
    for (int i = 0; i < 3; ++i)
    {
        const float afR[3] = {r.x, r.y, r.z};
        const float afV[3] = {v.x, v.y, v.z};
        const float afF[3] = {f.x, f.y, f.z};
        // The side axis is negated because the camera's +X is the picture's left. Row 3 carries
        // the opposite sign for the same reason: with eye (2, 0, 0) looking along +Z, r is (1, 0,
        // 0) and m[3][0] is 2, so the eye itself maps to -2 + 2 = 0.
        out.m[i][0] = -afR[i];
        out.m[i][1] = afV[i];
        out.m[i][2] = afF[i];
    }
    out.m[3][0] = eye.Dot(r);
    out.m[3][1] = -eye.Dot(v);
    out.m[3][2] = -eye.Dot(f);
    out.m[3][3] = 1.0f;
    // Written only once everything has succeeded, so a caller's matrix survives a return of 0.
    rOut = out;
    return 1;
}

// Each of the camera's first three local rows is rebuilt as a sum of the node's world rows, each
// weighted by its dot product with that camera row, and then normalised. A node row of length 2
// counts four times as much as one of length 1, since the length enters both the dot product and
// the row. With a null argument aOut is left untouched.
void ComputeCameraRelativeAxes(OvSgCameraNode* pCamera, OvSgTransformNode* pNode, OvVector4 (&aOut)[3])
{
    if (!pCamera || !pNode)
        return;
    const OvMatrix44& local = *pCamera->GetLocalMatrix();
    const OvMatrix44& world = pNode->WorldMatrix();
    for (int i = 0; i < 3; ++i)
    {
        const OvVector4 l(local.m[i][0], local.m[i][1], local.m[i][2], local.m[i][3]);
        OvVector4 sum;
        for (int k = 0; k < 3; ++k)
        {
            const OvVector4 w(world.m[k][0], world.m[k][1], world.m[k][2], world.m[k][3]);
            const float fDot = l.Dot(w);
            sum = OvVector4(sum.x + w.x * fDot, sum.y + w.y * fDot, sum.z + w.z * fDot, sum.w + w.w * fDot);
        }
        const float fLen = std::sqrt(sum.Dot(sum));
        aOut[i] = fLen > kEpsilon ? sum * (1.0f / fLen) : sum;
    }
}

OvSgCameraNode::OvSgCameraNode() = default;

OvSgCameraNode::~OvSgCameraNode()
{
    // Iterates by reference so that the slot itself is cleared. Only a constraint whose m_pHolder
    // is this camera is deleted; AddConstraint sets that field, AddConstraintObject does not.
    for (OvCameraConstraint*& rpConstraint : m_apConstraints)
    {
        if (!rpConstraint)
            continue;
        if (rpConstraint->m_pHolder == this)
            delete rpConstraint;
        else if (rpConstraint->GetConstrained() == this)
            rpConstraint->ForgetConstrained();  // its count on us is what let us reach 0
        rpConstraint = nullptr;
        if (m_uiConstraintCount)
            --m_uiConstraintCount;
    }
    SetCurrentArea(nullptr);
}

void OvSgCameraNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The run-time class must match exactly: an instance of a derived class gets no attributes
    // from here.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    const OvAttributeDeclarer decl{pRoot};
    // Adds a field-of-view attribute limited to 1 to 179 degrees. Half of 179 is 89.5, which keeps
    // the tangent in the projection short of its pole at 90. memcpy puts the float's bits into the
    // range fields unchanged, without a numeric conversion.
    auto ranged = [&](const char* pcName, float* pfField) {
        if (OvAttribute* pAttr = decl.Add(pcName, ATTR_TYPE_F32, pfField))
        {
            const float fMin = 1.0f;
            const float fMax = 179.0f;
            std::memcpy(&pAttr->m_Type.m_Min, &fMin, sizeof(float));
            std::memcpy(&pAttr->m_Type.m_Max, &fMax, sizeof(float));
        }
    };
    decl.Add("NearZ", ATTR_TYPE_F32, &NearZ);
    decl.Add("FarZ", ATTR_TYPE_F32, &FarZ);
    ranged("HorizFov", &HorizFov);
    ranged("VertFov", &VertFov);
    decl.Add("bEnableViewPort", ATTR_KIND_FLAG_BIT, &bEnableViewPort, 0);
    decl.Add("ViewPort", 0x10000u | ATTR_TYPE_VECTOR4, &ViewPort);
    decl.Add("DofNearplane", ATTR_TYPE_F32, &DofNearplane);
    decl.Add("DofFocalDistance", ATTR_TYPE_F32, &DofFocalDistance);
    decl.Add("DofFarPlane", ATTR_TYPE_F32, &DofFarPlane);
    decl.Add("DofBlurPasses", ATTR_TYPE_U32, &DofBlurPasses);
    decl.Add("Perspective", 0x405u, &Perspective, 0);
    decl.Add("OrthoScaleX", ATTR_TYPE_F32, &OrthoScaleX);
    decl.Add("OrthoScaleY", ATTR_TYPE_F32, &OrthoScaleY);
}

int OvSgCameraNode::Reset(OvMessage* pMessage)
{
    OvCameraManager* pManager = OvCameraManager::Get();
    if (pManager && pManager->GetDebugCamera() == this)
        return 1;
    SetCurrentArea(nullptr);
    return OvSgTransformNode::Reset(pMessage);
}

void OvSgCameraNode::SetCurrentArea(OvSgNode* pArea)
{
    // The new area is counted before the old one is released. If both are the same object with a
    // count of 1, it goes to 2 and back to 1 instead of reaching 0 in between.
    if (pArea)
        pArea->AddRef();
    OvSgNode* pOld = m_pCurrentArea;
    m_pCurrentArea = pArea;
    OvNodeBase::Release(pOld);
}

void OvSgCameraNode::SetAspectRatio(float fAspect)
{
    // An exact comparison is enough here: it only spares a needless dirty mark when the same
    // display size yields the same ratio again.
    if (fAspect == m_fAspect)
        return;
    m_fAspect = fAspect;
    m_fInvAspect = 1.0f / fAspect;
    m_bProjectionDirty = 1;
}

#define OV_CAMERA_LENS_SETTER(Name, Field) \
    void OvSgCameraNode::Name(float f)     \
    {                                      \
        if (Field != f)                    \
        {                                  \
            Field = f;                     \
            m_bProjectionDirty = 1;        \
        }                                  \
    }
OV_CAMERA_LENS_SETTER(SetNearZ, NearZ)
OV_CAMERA_LENS_SETTER(SetFarZ, FarZ)
OV_CAMERA_LENS_SETTER(SetVertFov, VertFov)
OV_CAMERA_LENS_SETTER(SetHorizFov, HorizFov)
#undef OV_CAMERA_LENS_SETTER

void OvSgCameraNode::SetZoom(float f)
{
    if (m_fZoom == f)
        return;
    m_fZoom = f;
    // A zoom of 0 gets a reciprocal of 0, which keeps infinity out of the field.
    m_fInvZoom = f != 0.0f ? 1.0f / f : 0.0f;
    m_bProjectionDirty = 1;
}

void OvSgCameraNode::UpdateAspectFromDisplay()
{
    const OvWorldWindow& window = OvGetWorldWindow();
    // A target of no width has no aspect; keep the one we have.
    if (window.DefaultTargetWidth == 0)
        return;
    // Height over width, so 1280 x 720 gives 0.5625; in aspect mode 2 this becomes 0.75.
    float fAspect = float(window.DefaultTargetHeight) / float(window.DefaultTargetWidth);
    if (window.m_uiAspectMode == 2)
        fAspect *= 1.3333334f;
    SetAspectRatio(fAspect);
}

OvSgAnimatorNodeInterface* OvSgCameraNode::FindCameraAnimator()
{
    // The search has to come first, because GetAnimator returns what it found and kept.
    // dynamic_cast turns both a missing animator and one without the interface into null, so
    // callers need a single test.
    FindAnimatorNode();
    return dynamic_cast<OvSgAnimatorNodeInterface*>(GetAnimator());
}

const OvCameraChannelSample* OvSgCameraNode::GetControlChannelSample()
{
    if (!IsBoundToChannel())
        return nullptr;
    OvSgAnimatorNodeInterface* pAnimator = FindCameraAnimator();
    // The cast cannot wrap, since IsBoundToChannel has already ruled out negative indices.
    const uint32_t uiChannel = uint32_t(m_iAnimatorControlChannelIndex);
    if (!pAnimator || uiChannel >= pAnimator->GetChannelCount())
        return nullptr;
    // Only the low bit of the frame buffer index picks the buffer: 6 reads buffer 0 and 7 reads
    // buffer 1.
    return pAnimator->GetChannelSample(FrameBufferIndex.load() & 1u, uiChannel);
}

void OvSgCameraNode::ApplyAttributePlayers()
{
    if (m_iAttributeChannel < 0)
        return;
    // The camera's own channel decides, not channel 0: a camera on another
    // channel is animated whatever channel 0 holds.
    if (OvSgAnimatorNodeInterface* pAnimator = FindCameraAnimator())
        pAnimator->ApplyAttributePlayers(uint32_t(m_iAttributeChannel), this);
}

void OvSgCameraNode::Update()
{
    if (!(m_uiBaseFlags & Bnf_ActiveUpdate))
        return;
    // Runs before the channel sample and the clamps, so a sampled value wins over a player's value
    // for the same field, and the limits hold for both.
    ApplyAttributePlayers();
    m_uiExtFlags |= Bnf_WorldChanged;
    const OvCameraChannelSample* pSample = GetControlChannelSample();
    if (pSample && (pSample->m_uiFlags & OV_SAMPLE_CAMERA_BITS))
    {
        if (pSample->m_uiFlags & OV_SAMPLE_CAMERA_NEAR)
            NearZ = pSample->m_fNear;
        if (pSample->m_uiFlags & OV_SAMPLE_CAMERA_FAR)
            FarZ = pSample->m_fFar;
        // The sample holds one angle in radians for both fields: 1.0472 becomes 60 degrees.
        if (pSample->m_uiFlags & OV_SAMPLE_CAMERA_FOV)
            VertFov = HorizFov = pSample->m_fFov * 57.29578f;
        if ((pSample->m_uiFlags & OV_SAMPLE_CAMERA_ACTIVE) && pSample->m_uiActive)
            HorizFov = VertFov;
        // Only a camera that received a sample with camera bits takes its aspect from the display
        // here. Others keep whatever SetAspectRatio last gave them.
        UpdateAspectFromDisplay();
    }
    // Together with Bnf_WorldChanged this opens the gate in UpdateWorldMatrix, so a blend can go
    // on stepping while nothing else has moved.
    m_bProjectionDirty = 1;
    // Written as a negated comparison so that a NaN is replaced too. The field's default of 0.01
    // also becomes 0.1 at the first active update.
    if (!(NearZ >= 0.1f))
        NearZ = 0.1f;
    if (FarZ > 1000.0f)
        FarZ = 1000.0f;
    // The clamps must come before this, as the projection and the frustum both read NearZ and FarZ
    // directly. With row vectors the view stands on the left of the product, so a point passes
    // through it first.
    BuildProjectionMatrix();
    BuildViewMatrix();
    m_ViewProjection = m_View * m_Projection;
    UpdateFrustum();
}

void OvSgCameraNode::ApplyAnimatorChannel()
{
    const OvCameraChannelSample* pSample = GetControlChannelSample();
    // The flag says that the sample carries an on/off value at all; m_uiActive is that value.
    // Without the flag neither queue is touched, so a sample that holds only lens data never
    // switches cameras.
    if (!pSample || !(pSample->m_uiFlags & OV_SAMPLE_CAMERA_ACTIVE))
        return;
    OvWorldWindow& window = OvGetWorldWindow();
    if (pSample->m_uiActive)
    {
        HorizFov = VertFov;
        window.QueueCameraFromDefault(this);
    }
    else
    {
        window.QueueCameraRelease(this);
    }
}

void OvSgCameraNode::UpdateWorldMatrix()
{
    if (((m_uiExtFlags & Bnf_WorldChanged) || m_bProjectionDirty) && (m_uiBaseFlags & Bnf_ActiveUpdate))
    {
        // Must precede the base class call, which forms the world matrix from the local matrix
        // that the blend writes. On its last step StepBlend clears the blend kind, so IsBlending
        // is already false below and the constraints are not applied for that step.
        StepBlend();
        OvCameraManager* pManager = OvCameraManager::Get();
        if (IsBlending() && pManager && pManager->GetDefaultCamera() == this)
        {
            for (OvCameraConstraint* pConstraint : m_apConstraints)
                if (pConstraint && pConstraint->m_uiState)
                    pConstraint->Apply();
        }
    }
    OvSgTransformNode::UpdateWorldMatrix();
    m_uiExtFlags |= Bnf_WorldChanged;
    OvMatrix44& world = WorldMatrix();
    // A collapsed axis cannot be normalised, so a matrix with a zero row is left alone.
    if (world.GetRow(0).LengthSquared() != 0.0f && world.GetRow(1).LengthSquared() != 0.0f &&
        world.GetRow(2).LengthSquared() != 0.0f)
    {
        OvVector3 c0(world.m[0][0], world.m[1][0], world.m[2][0]);
        OvVector3 c1(world.m[0][1], world.m[1][1], world.m[2][1]);
        OvVector3 c2(world.m[0][2], world.m[1][2], world.m[2][2]);
        // Gram-Schmidt on the columns of the 3 x 3 part: c0 keeps its direction, c1 loses its
        // share along c0, and c2 its share along both. Each subtraction relies on the earlier
        // columns having unit length. For instance c0 (2, 0, 0) becomes (1, 0, 0), and c1 (1, 2,
        // 0) becomes (0, 2, 0), then (0, 1, 0). This strips scale and shear from the axes; the
        // position in row 3 stays.
        NormaliseIfLong(c0);
        c1 = c1 - c0 * c0.Dot(c1);
        NormaliseIfLong(c1);
        c2 = c2 - c0 * c0.Dot(c2) - c1 * c1.Dot(c2);
        NormaliseIfLong(c2);
        const OvVector3 aCols[3] = {c0, c1, c2};
        for (int c = 0; c < 3; ++c)
        {
            world.m[0][c] = aCols[c].x;
            world.m[1][c] = aCols[c].y;
            world.m[2][c] = aCols[c].z;
        }
    }
    // Update reads the world matrix for the view and the frustum, so it has to follow the
    // orthonormalisation.
    Update();
}

void OvSgCameraNode::BuildProjectionMatrix()
{
    const float n = NearZ;
    const float f = FarZ;
    const float a = m_fAspect;
    const float v = VertFov * kDegToRad;
    const float h = HorizFov * kDegToRad;
    OvMatrix44& p = m_Projection;
    if (Perspective)
    {
        // A bound camera's width comes from the vertical field of view alone, so
        // only that one is tested; a zero one would divide by tan 0 = 0.
        const bool bBound = IsBoundToChannel();
        if (v > 0.0f && (bBound || h > 0.0f))
        {
            std::memset(p.m, 0, sizeof(p.m));
            // The aspect is height over width, so dividing the tangent by it widens the picture.
            // At 60 degrees and 0.5625 the half width per unit of depth is 0.577 / 0.5625 = 1.026,
            // which NearFarPoints computes in the same way.
            p.m[0][0] = a / std::tan((bBound ? v : h) * 0.5f);
            p.m[1][1] = -1.0f / std::tan(v * 0.5f);
            // Maps NearZ to -1 and FarZ to +1 after the divide by w, which m[2][3] sets to the
            // view depth. With n = 1 and f = 3 the terms are 2 and -3: depth 1 gives -1 / 1 = -1
            // and depth 3 gives 3 / 3 = 1.
            p.m[2][2] = (n + f) / (f - n);
            p.m[2][3] = 1.0f;
            p.m[3][2] = -2.0f * f * n / (f - n);
            p.m[3][3] = 0.0f;
        }
    }
    else
    {
        p = OvMatrix44();
        p.m[0][0] = 2.0f * a * m_fInvOrthoScaleX;
        p.m[1][1] = -2.0f * m_fInvOrthoScaleY;
        // Gives the same depth range of -1 to +1 as the perspective case, but linear and without a
        // divide.
        p.m[2][2] = 2.0f / (f - n);
        p.m[3][2] = (n + f) / (n - f);
    }
    const OvVector4& vp = ViewPort;
    if (bEnableViewPort && !(vp.x == 0.0f && vp.y == 0.0f && vp.z == 1.0f && vp.w == 1.0f))
    {
        // Stretches the ViewPort part of the picture over the whole clip range. For (0.5, 0, 0.5,
        // 1) ox is -0.5 and kx is 2, so clip x 0 goes to -1, 0.5 to 0 and 1 stays 1. A size of 0
        // uses a factor of 1 to avoid the division.
        const float ox = 1.0f - 2.0f * vp.x - vp.z;
        const float oy = 2.0f * vp.y + vp.w - 1.0f;
        const float kx = vp.z != 0.0f ? 1.0f / vp.z : 1.0f;
        const float ky = vp.w != 0.0f ? 1.0f / vp.w : 1.0f;
        for (int i = 0; i < 4; ++i)
        {
            // The offset is scaled by column 3, the w column, so that it is still a constant shift
            // after the perspective divide.
            p.m[i][0] = (p.m[i][0] + p.m[i][3] * ox) * kx;
            p.m[i][1] = (p.m[i][1] + p.m[i][3] * oy) * ky;
        }
    }
}

void OvSgCameraNode::BuildViewMatrix()
{
    const OvMatrix44& world = WorldMatrix();
    const OvVector3 eye = world.GetRow(3);
    // Built into a copy so that a degenerate look-at keeps the previous view
    // as it was, not the previous view multiplied by the shake once more.
    OvMatrix44 view;
    if (!BuildLookAtMatrix(view, eye, eye + world.GetRow(2), world.GetRow(1)))
        return;
    // The shake is multiplied on the right, so it acts in view space, after the camera's own
    // placement.
    if (OvCameraManager* pManager = OvCameraManager::Get())
        view = view * pManager->GetShakeMatrix();
    m_View = view;
}

// Returns half extents in x and y with the plane's distance in z. kHalfDegToRad halves and
// converts in one step: 60 degrees gives 0.5236 radians, which is 30 degrees.
void OvSgCameraNode::NearFarPoints(OvVector3& rNear, OvVector3& rFar) const
{
    if (Perspective)
    {
        const float tx = std::tan(HorizFov * kHalfDegToRad) * (1.0f / m_fAspect);
        const float ty = std::tan(VertFov * kHalfDegToRad);
        rFar = OvVector3(tx * FarZ, ty * FarZ, FarZ);
        rNear = OvVector3(tx * NearZ, ty * NearZ, NearZ);
    }
    else
    {
        rFar = OvVector3(OrthoScaleX * 0.5f, OrthoScaleY * 0.5f, FarZ);
        rNear = OvVector3(OrthoScaleX * 0.5f, OrthoScaleY * 0.5f, NearZ);
    }
}

// Builds the corners in camera space and moves them to world space by the world matrix rather than
// by inverting the view, so the camera shake does not affect the frustum. The plane set is copied
// last because it is taken from the planes just built.
void OvSgCameraNode::UpdateFrustum()
{
    OvVector3 nearP, farP;
    NearFarPoints(nearP, farP);
    OvVector3 aCorners[8];
    BuildFrustumCorners(aCorners, nearP, farP, bEnableViewPort, ViewPort);
    const OvMatrix44& world = WorldMatrix();
    for (int k = 0; k < 8; ++k)
        m_Frustum.m_aPoints[k] = TransformPoint(aCorners[k], world);
    BuildFrustumPlanes(m_Frustum, world.GetRow(3));
    PlaneSetFromFrustum();
}

// Answers a separate frustum and leaves m_Frustum and the view planes alone. The far corners go
// into points 0 to 3 and the near ones into 4 to 7. Both extents come from VertFov and the aspect:
// at 60 degrees, 0.5625 and distance 10, h is 5.77 and w is 10.26.
OvFrustum OvSgCameraNode::GetFrustumSlice(float fNear, float fFar)
{
    OvFrustum slice;
    const OvMatrix44& world = WorldMatrix();
    const OvVector3 x = world.GetRow(0);
    const OvVector3 y = world.GetRow(1);
    const OvVector3 z = world.GetRow(2);
    const OvVector3 t = world.GetRow(3);
    const float fTan = std::tan(VertFov * kHalfDegToRad);
    const float afDist[2] = {fFar, fNear};
    for (int i = 0; i < 2; ++i)
    {
        const float s = afDist[i];
        const OvVector3 c = t + z * s;
        const float h = s * fTan;
        const float w = h / m_fAspect;
        OvVector3* pOut = &slice.m_aPoints[i * 4];
        pOut[0] = c - x * w - y * h;
        pOut[1] = c - x * w + y * h;
        pOut[2] = c + x * w + y * h;
        pOut[3] = c + x * w - y * h;
    }
    BuildFrustumPlanes(slice, t);
    return slice;
}

// Places the frustum by the given matrix instead of the camera's own and passes 0 to switch the
// viewport off. The result lasts until the next active Update, which rebuilds m_Frustum.
void OvSgCameraNode::UpdateFrustumFromMatrix(const OvMatrix44& m)
{
    OvVector3 nearP, farP;
    NearFarPoints(nearP, farP);
    OvVector3 aCorners[8];
    BuildFrustumCorners(aCorners, nearP, farP, 0, ViewPort);
    for (int k = 0; k < 8; ++k)
        m_Frustum.m_aPoints[k] = TransformPoint(aCorners[k], m);
    BuildFrustumPlanes(m_Frustum, m.GetRow(3));
    PlaneSetFromFrustum();
}

void OvSgCameraNode::UpdateFrustumCustom(const OvVector3& nearPoint, float fFar)
{
    const OvVector3 farP(std::tan(HorizFov * kHalfDegToRad) / m_fAspect * fFar,
                         std::tan(VertFov * kHalfDegToRad) * fFar, fFar);
    // Only x and y of the caller's point are used; its depth is replaced by NearZ.
    const OvVector3 nearP(nearPoint.x, nearPoint.y, NearZ);
    OvVector3 aCorners[8];
    BuildFrustumCorners(aCorners, nearP, farP, bEnableViewPort, ViewPort);
    const OvMatrix44& world = WorldMatrix();
    for (int k = 0; k < 8; ++k)
        m_Frustum.m_aPoints[k] = TransformPoint(aCorners[k], world);
    BuildFrustumPlanes(m_Frustum, world.GetRow(3));
    PlaneSetFromFrustum();
}

OvVector3 OvSgCameraNode::WorldToScreen(const OvVector3& p) const
{
    const OvWorldWindow& window = OvGetWorldWindow();
    const OvVector3 q = TransformPoint(p, m_ViewProjection);
    // This sum is the divisor for x and y, and the third result is the same value over the depth
    // range. ScreenToWorld needs it to undo the divide.
    const float z = q.z + NearZ;
    const float x = q.x / z;
    const float y = q.y / z;
    return OvVector3(0.5f * window.m_fVirtualWidth * (x + 1.0f), 0.5f * window.m_fVirtualHeight * (y + 1.0f),
                     z / (FarZ - NearZ));
}

OvVector3 OvSgCameraNode::ScreenToWorld(const OvVector3& s) const
{
    const OvWorldWindow& window = OvGetWorldWindow();
    const float fHalfW = window.m_fVirtualWidth * 0.5f;
    const float fHalfH = window.m_fVirtualHeight * 0.5f;
    // Recovers the divisor of WorldToScreen, so s.z must be a depth as that method returns it. The
    // other steps then run backwards: on a width of 1000, x = 750 gives (750 - 500) / 500 = 0.5,
    // times k.
    const float k = (FarZ - NearZ) * s.z;
    const OvVector3 q((s.x - fHalfW) / fHalfW * k, (s.y - fHalfH) / fHalfH * k, k - NearZ);
    OvMatrix44 inverse;
    AffineInverse(m_ViewProjection, inverse);
    return TransformPoint(q, inverse);
}

// fX and fY are clip coordinates from -1 to 1, not positions on the virtual screen.
void OvSgCameraNode::GetScreenRay(float fX, float fY, OvVector3& rOrigin, OvVector3& rDirection)
{
    OvMatrix44 viewInverse;
    AffineInverse(m_View, viewInverse);
    // Taken from the inverted view rather than the world matrix, so the ray starts from the shaken
    // camera that the picture was made with.
    const OvVector3 eye = viewInverse.GetRow(3);
    const OvMatrix44& p = m_Projection;
    if (Perspective && p.m[0][0] != 0.0f && p.m[1][1] != 0.0f)
    {
        // The perspective projection is not affine, so the point under (x, y) is
        // found in view space: on the near plane w = z = NearZ, and the clip
        // coordinates there are (x w, y w), y running down the screen as
        // WorldToScreen's does.
        const float z = NearZ;
        // Solves x * m[0][0] + z * m[2][0] = fX * z for x, and likewise for y. The row 2 terms are
        // nonzero when a viewport has shifted the picture.
        const OvVector3 nearPoint((fX - p.m[2][0]) * z / p.m[0][0], (fY - p.m[2][1]) * z / p.m[1][1], z);
        rOrigin = TransformPoint(nearPoint, viewInverse);
        rDirection = rOrigin - eye;
        NormaliseIfLong(rDirection);
        return;
    }
    OvMatrix44 inverse;
    AffineInverse(m_ViewProjection, inverse);
    const OvVector3 q = TransformPoint(OvVector3(fX * NearZ, fY * NearZ, 0.0f), inverse);
    rOrigin = q;
    rDirection = q - eye;
    NormaliseIfLong(rDirection);
}

void OvSgCameraNode::OnEditorCommand(int iCommand)
{
    if (iCommand != OV_CAMERA_CMD_MOVE_TO_DEBUG_CAMERA)
        return;
    OvCameraManager* pManager = OvCameraManager::Get();
    OvSgCameraNode* pDebug = pManager ? pManager->GetDebugCamera() : nullptr;
    if (!pDebug)
        return;
    // A copy, because WorldToLocalMatrix converts its argument in place and the debug camera must
    // not move. Afterwards row 3 holds the position relative to this camera's parent, as Translate
    // expects.
    OvMatrix44 m = pDebug->WorldMatrix();
    WorldToLocalMatrix(m);
    Translate = m.GetRow(3);
    Rotation = m.GetEulerDegrees();
    OvSgTransformNode::OnAttributesChanged(0);
}

// Takes a snapshot of both cameras and keeps no pointer to the target, so later changes to the
// target do not alter the blend. The look-at points are not set here; they come from
// SetBlendLookAtPoints.
void OvSgCameraNode::StartBlend(OvSgCameraNode* pTarget, float fDuration, uint32_t uiKind, const OvVector3* pControl,
                                int bResetConstraints)
{
    if (!pTarget)
        return;
    OvCameraBlend& b = m_Blend;
    b.m_StartMatrix = WorldMatrix();
    b.m_afStartLens[0] = VertFov;
    b.m_afStartLens[1] = HorizFov;
    b.m_afStartLens[2] = NearZ;
    b.m_afStartLens[3] = FarZ;
    b.m_EndMatrix = pTarget->WorldMatrix();
    b.m_afEndLens[0] = pTarget->VertFov;
    b.m_afEndLens[1] = pTarget->HorizFov;
    b.m_afEndLens[2] = pTarget->NearZ;
    b.m_afEndLens[3] = pTarget->FarZ;
    b.m_fDuration = fDuration;
    b.m_fElapsed = 0.0f;
    if (bResetConstraints)
    {
        for (OvCameraConstraint* pConstraint : m_apConstraints)
            if (pConstraint)
                pConstraint->Disable();
    }
    b.m_uiKind = uiKind;
    if ((uiKind == OV_CAMERA_BLEND_QUADRATIC || uiKind == OV_CAMERA_BLEND_CUBIC) && !pControl)
        b.m_uiKind = OV_CAMERA_BLEND_LINEAR;
    else if (uiKind == OV_CAMERA_BLEND_QUADRATIC || uiKind == OV_CAMERA_BLEND_CUBIC)
    {
        // pControl must hold 3 points for a quadratic and 4 for a cubic curve. StepBlend then runs
        // from the first of these points to the last, not from the start matrix's position.
        const int iCount = uiKind == OV_CAMERA_BLEND_QUADRATIC ? 3 : 4;
        for (int i = 0; i < iCount; ++i)
            b.m_aControl[i] = ToVector4(pControl[i]);
    }
}

void OvSgCameraNode::SetBlendLookAtPoints(uint32_t uiMode, const OvVector3* pStart, const OvVector3* pEnd)
{
    m_Blend.m_uiLookAtMode = uiMode;
    // With mode 0 or a missing point, the look-at points from an earlier call stay in place.
    if (uiMode && pStart && pEnd)
    {
        m_Blend.m_StartLookAt = ToVector4(*pStart);
        m_Blend.m_EndLookAt = ToVector4(*pEnd);
    }
}

void OvSgCameraNode::StepBlend()
{
    OvCameraBlend& b = m_Blend;
    if (b.m_uiKind == OV_CAMERA_BLEND_NONE)
        return;
    // A blend of no length (or a broken one) ends at once where the target stands.
    if (!(b.m_fDuration > 0.0f))
    {
        b.m_uiKind = OV_CAMERA_BLEND_NONE;
        b.m_fElapsed = b.m_fDuration;
        SetVertFov(b.m_afEndLens[0]);
        SetHorizFov(b.m_afEndLens[1]);
        SetNearZ(b.m_afEndLens[2]);
        SetFarZ(b.m_afEndLens[3]);
        OvMatrix44 local = b.m_EndMatrix;
        WorldToLocalMatrix(local);
        if (OvMatrix44* pLocal = GetLocalMatrixForWrite())
            *pLocal = local;
        return;
    }
    // Kept as a local copy because the stored kind is cleared on the last step while this step
    // still has to be worked out.
    uint32_t uiKind = b.m_uiKind;
    OvClockManager* pClock = OvClockManager::Get();
    b.m_fElapsed += pClock ? pClock->m_fFrameTime : GetClockDeltaTime();
    float t;
    if (b.m_fElapsed >= b.m_fDuration)
    {
        b.m_uiKind = OV_CAMERA_BLEND_NONE;
        b.m_fElapsed = b.m_fDuration;
        t = b.m_fDuration / b.m_fDuration;
        // The last step is forced to linear with t = 1, so the camera lands exactly on the end
        // matrix's position even when the curve's last control point lies elsewhere.
        uiKind = OV_CAMERA_BLEND_LINEAR;
    }
    else
    {
        t = b.m_fElapsed / b.m_fDuration;
    }
    const float u = 1.0f - t;
    OvVector3 pos;
    const OvVector3 p0 = ToVector3(b.m_aControl[0]);
    const OvVector3 p1 = ToVector3(b.m_aControl[1]);
    const OvVector3 p2 = ToVector3(b.m_aControl[2]);
    const OvVector3 p3 = ToVector3(b.m_aControl[3]);
    // Bernstein weights, which add up to 1 for each t. At t = 0.5 they are 0.25, 0.5, 0.25 here
    // and 0.125, 0.375, 0.375, 0.125 for the cubic.
    if (uiKind == OV_CAMERA_BLEND_QUADRATIC)
        pos = p0 * (u * u) + p1 * (2.0f * t * u) + p2 * (t * t);
    else if (uiKind == OV_CAMERA_BLEND_CUBIC)
        pos = p0 * (u * u * u) + p1 * (3.0f * t * u * u) + p2 * (3.0f * t * t * u) + p3 * (t * t * t);
    else
    {
        const OvVector3 t0 = b.m_StartMatrix.GetRow(3);
        const OvVector3 t1 = b.m_EndMatrix.GetRow(3);
        pos = t0 + (t1 - t0) * t;
    }
    // Both aims are made unit directions from the current position before mixing, so a distant
    // look-at point does not outweigh a near one.
    OvVector3 a = ToVector3(b.m_StartLookAt) - pos;
    OvVector3 e = ToVector3(b.m_EndLookAt) - pos;
    a.Normalise();
    e.Normalise();
    OvVector3 d = a + (e - a) * t;
    NormaliseIfLong(d);

    // Goes through the setters so that a changed value marks the projection dirty. From 60 to 30
    // degrees at t = 0.25 the result is 7.5 + 45 = 52.5.
    SetVertFov(t * b.m_afEndLens[0] + u * b.m_afStartLens[0]);
    SetHorizFov(t * b.m_afEndLens[1] + u * b.m_afStartLens[1]);
    SetNearZ(t * b.m_afEndLens[2] + u * b.m_afStartLens[2]);
    SetFarZ(t * b.m_afEndLens[3] + u * b.m_afStartLens[3]);

    OvMatrix44* pLocal = GetLocalMatrixForWrite();
    if (!pLocal)
        return;
    pLocal->SetRow(3, pos);
    pLocal->m[3][3] = 1.0f;
    // The cross product vanishes when d points straight up or down, or when opposite aims cancel
    // out halfway; the axes then fall back to identity. For d = (0, 0, 1), r is (-1, 0, 0) and v
    // is (0, 1, 0), so rows -r, v, d are the identity as well.
    OvVector3 r = d.Cross(OvVector3(0.0f, 1.0f, 0.0f));
    bool bIdentity = r.LengthSquared() < kTinySquared;
    OvVector3 v;
    if (!bIdentity)
    {
        NormaliseIfLong(r);
        v = r.Cross(d);
        bIdentity = v.LengthSquared() < kTinySquared;
        if (!bIdentity)
            NormaliseIfLong(v);
    }
    if (bIdentity)
    {
        pLocal->SetRow(0, OvVector3(1.0f, 0.0f, 0.0f));
        pLocal->SetRow(1, OvVector3(0.0f, 1.0f, 0.0f));
        pLocal->SetRow(2, OvVector3(0.0f, 0.0f, 1.0f));
    }
    else
    {
        pLocal->SetRow(0, -r);
        pLocal->SetRow(1, v);
        pLocal->SetRow(2, d);
    }
}

int OvSgCameraNode::AddConstraint(OvNodeBase* pTarget, uint32_t uiFlags)
{
    if (m_uiConstraintCount >= 2)
        return 0;
    if (pTarget)
    {
        // Bit 8 is tested first and wins: flags of 12 give a transform constraint, 4 a distance
        // one and 1 a plain one.
        const int32_t iKind = (uiFlags & 8u)   ? OV_CONSTRAINT_TRANSFORM
                              : (uiFlags & 4u) ? OV_CONSTRAINT_DISTANCE
                                               : OV_CONSTRAINT_PLAIN;
        if (OvCameraConstraint* pConstraint = OvCreateCameraConstraint(iKind, uiFlags))
        {
            // Makes this camera the owner, which is what the destructor checks before it deletes a
            // constraint.
            pConstraint->m_pHolder = this;
            pConstraint->Attach(pTarget, this);
            if (iKind == OV_CONSTRAINT_TRANSFORM)
                pConstraint->SetFollow(0.01f, 3.0f);
            m_apConstraints[m_uiConstraintCount] = pConstraint;
        }
    }
    ++m_uiConstraintCount;
    return 1;
}

// Refuses a third constraint or a null one and then leaves the object untouched. m_pHolder is not
// set here, so the caller's ownership stays as it was.
int OvSgCameraNode::AddConstraintObject(OvCameraConstraint* pConstraint)
{
    if (m_uiConstraintCount >= 2 || !pConstraint)
        return 0;
    m_apConstraints[m_uiConstraintCount] = pConstraint;
    pConstraint->SetConstrained(this);
    ++m_uiConstraintCount;
    return 1;
}
