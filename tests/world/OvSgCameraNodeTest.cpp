#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <typeinfo>
#include <vector>

#include "OvCameraTestFixture.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeAnimPlayer.h"
#include "core/OvAttributeChunk.h"
#include "core/OvTestFloatPlayer.h"
#include "world/OvCameraConstraint.h"

namespace
{
// The constraint behind the creation slot in these tests: it records what the
// camera asks and counts applications (the real classes live in logic/).
class TestConstraint : public OvCameraConstraint
{
public:
    TestConstraint(int32_t iKind, uint32_t uiFlags) : m_iKind(iKind), m_uiFlags(uiFlags) {}
    // Gives back the references taken by Attach and SetConstrained. Passing null to SetConstrained
    // reuses its holder test, so a reference is released only if one was taken.
    ~TestConstraint() override
    {
        OvNodeBase::Release(m_pTarget);
        SetConstrained(nullptr);
    }
    int Attach(OvNodeBase* pTarget, OvNodeBase* pConstrained) override
    {
        // A missing node on either side only turns the state off. The earlier target and
        // constrained node stay in place together with their references.
        if (!pTarget || !pConstrained)
            return m_uiState = 0;
        // The new target gains its reference before the old one loses its own. Attaching the same
        // target again would otherwise risk dropping its last reference before it is stored again.
        pTarget->AddRef();
        OvNodeBase::Release(m_pTarget);
        m_pTarget = pTarget;
        SetConstrained(pConstrained);
        return m_uiState = 1;
    }
    void Disable() override { m_uiState = 0; }
    void Apply() override { ++m_iApplyCount; }
    // Holds a counted reference to the constrained node unless that node is the holder itself. A
    // constraint that counted its own holder would form a cycle and keep both alive. Both tests
    // read m_pHolder at the time of the call, so the holder must not change between taking and
    // dropping a node, or the counts no longer match.
    void SetConstrained(OvNodeBase* pNode) override
    {
        // Adding before releasing matters here for the same reason as in Attach: the old and the
        // new node may be the same.
        if (pNode && pNode != m_pHolder)
            pNode->AddRef();
        if (m_pConstrained && m_pConstrained != m_pHolder)
            OvNodeBase::Release(m_pConstrained);
        m_pConstrained = pNode;
    }
    OvNodeBase* GetConstrained() const override { return m_pConstrained; }
    // Clears the pointer without a Release, unlike SetConstrained(nullptr). A reference counted
    // earlier is not given back on this path.
    void ForgetConstrained() override { m_pConstrained = nullptr; }
    void SetFollow(float fBlend, float fLeash) override
    {
        // Only stores the two values, so that a test can read back what the camera passed for a
        // transform constraint.
        m_fBlend = fBlend;
        m_fLeash = fLeash;
    }
    int32_t m_iKind;
    uint32_t m_uiFlags;
    OvNodeBase* m_pTarget = nullptr;
    OvNodeBase* m_pConstrained = nullptr;
    float m_fBlend = 0.0f;
    float m_fLeash = 0.0f;
    int m_iApplyCount = 0;
};
// Matches the factory signature of the creation slot. The caller receives a plain new object, and
// because every constraint made through it is a TestConstraint, the tests may static_cast the
// camera's slots.
OvCameraConstraint* MakeTestConstraint(int32_t iKind, uint32_t uiFlags)
{
    return new TestConstraint(iKind, uiFlags);
}
// The variable exists so that the call runs as its initialiser, before the tests use a constraint.
// Its value is whatever the slot held earlier.
const OvCameraConstraintFactory g_pfnInstalled = OvSetCameraConstraintFactory(&MakeTestConstraint);

// Tangent of half the 60 degree field of view that a camera from MakeCamera starts with. At depth
// d the picture reaches d * kTan30 from the axis when the aspect is 1.
constexpr float kTan30 = 0.57735026f;

// Compares all sixteen elements and names the row and column on a mismatch. It uses EXPECT, so one
// bad element does not hide the others.
void ExpectMatrixEq(const OvMatrix44& a, const OvMatrix44& b, float fTol = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], fTol) << r << "," << c;
}
}  // namespace

using CameraMathsTest = CameraTest;

// Near is raised to at least 0.1 and far lowered to at most 1000. One camera serves all the cases,
// so each case writes both fields before Update and nothing carries over from the case before.
TEST_F(CameraMathsTest, UpdateClampsNearAndFar)
{
    OvSgCameraNode* pCamera = MakeCamera();
    struct Case
    {
        float fNear, fFar, fNearOut, fFarOut;
    };
    const Case aCases[] = {{0.01f, 5000.0f, 0.1f, 1000.0f},
                           {std::numeric_limits<float>::quiet_NaN(), 200.0f, 0.1f, 200.0f},
                           {0.1f, 1000.0f, 0.1f, 1000.0f},
                           {2.0f, 999.0f, 2.0f, 999.0f}};
    for (const Case& c : aCases)
    {
        pCamera->NearZ = c.fNear;
        pCamera->FarZ = c.fFar;
        pCamera->Update();
        EXPECT_FLOAT_EQ(pCamera->NearZ, c.fNearOut);
        EXPECT_FLOAT_EQ(pCamera->FarZ, c.fFarOut);
    }
}

TEST_F(CameraMathsTest, PerspectiveProjectionAndScreenMapping)
{
    OvSgCameraNode* pCamera = MakeCamera();
    // The aspect is height over width: 0.5625 is 720 / 1280. It scales only the x term, giving
    // 0.5625 / 0.57735 = 0.974, while the y term stays at -1.732.
    pCamera->SetAspectRatio(0.5625f);
    pCamera->Update();
    const OvMatrix44& p = pCamera->m_Projection;
    EXPECT_NEAR(p.m[0][0], 0.5625f / kTan30, 1e-5f);
    EXPECT_NEAR(p.m[1][1], -1.0f / kTan30, 1e-5f);
    // Points are row vectors, so a 1 in [2][3] and a 0 in [3][3] make the clip w equal to the view
    // depth. That is what gives the perspective divide.
    EXPECT_FLOAT_EQ(p.m[2][3], 1.0f);
    EXPECT_FLOAT_EQ(p.m[3][3], 0.0f);

    // Screen coordinates run from 0 to 1000 on both axes whatever the aspect, so a point on the
    // view axis lands on 500, 500.
    const OvVector3 ahead = pCamera->WorldToScreen(OvVector3(0, 0, 10));
    EXPECT_NEAR(ahead.x, 500.0f, 1e-3f);
    EXPECT_NEAR(ahead.y, 500.0f, 1e-3f);
    EXPECT_LT(pCamera->WorldToScreen(OvVector3(1, 0, 10)).x, 500.0f);   // +X is the picture's left
    EXPECT_LT(pCamera->WorldToScreen(OvVector3(0, 1, 10)).y, 500.0f);   // +Y is up, screen y grows down
}

// The way back works only if WorldToScreen keeps a depth in z, because x and y alone fix no more
// than a ray. The points lie at different depths and off the axis, and the camera is turned and
// moved, so a wrong sign or a missing inverse shows up.
TEST_F(CameraMathsTest, ScreenToWorldUndoesWorldToScreen)
{
    OvMatrix44 local;
    local.SetRotationEulerDegrees(OvVector3(10.0f, 40.0f, -5.0f));
    local.SetTranslation(OvVector3(4.0f, 1.0f, -3.0f));
    OvSgCameraNode* pCamera = MakeCamera(local);
    for (const OvVector3& p : {OvVector3(1, 2, 30), OvVector3(-5, 0.5f, 12), OvVector3(20, -3, 80)})
    {
        const OvVector3 back = pCamera->ScreenToWorld(pCamera->WorldToScreen(p));
        EXPECT_NEAR(back.x, p.x, 1e-3f);
        EXPECT_NEAR(back.y, p.y, 1e-3f);
        EXPECT_NEAR(back.z, p.z, 1e-3f);
    }
}

// Normalised device x of a point: the full homogeneous divide, independent of
// the camera's screen mapping.
static float DeviceX(const OvSgCameraNode* pCamera, const OvVector3& p)
{
    // For a perspective camera w is the view depth, so the point must not lie in the plane of the
    // eye.
    const OvVector4 clip = TransformVector4(OvVector4(p.x, p.y, p.z, 1.0f), pCamera->m_ViewProjection);
    return clip.x / clip.w;
}

TEST_F(CameraMathsTest, ViewPortShowsTheRightHalf)
{
    OvSgCameraNode* pCamera = MakeCamera();
    pCamera->Update();
    const float fEdgeX = -10.0f * kTan30;   // right edge of the full picture at depth 10
    EXPECT_NEAR(DeviceX(pCamera, OvVector3(fEdgeX, 0, 10)), 1.0f, 1e-5f);

    pCamera->bEnableViewPort = 1;
    // The values are left, top, width and height as fractions of the full picture. Choosing the
    // right half remaps device x to 2x - 1: the old centre 0 becomes -1, the old 0.5 becomes 0 and
    // the old edge 1 stays at 1.
    pCamera->ViewPort = OvVector4(0.5f, 0.0f, 0.5f, 1.0f);
    pCamera->Update();
    // The centre of the full view is now the output's left edge, the right edge stays right.
    EXPECT_NEAR(DeviceX(pCamera, OvVector3(0, 0, 10)), -1.0f, 1e-5f);
    EXPECT_NEAR(DeviceX(pCamera, OvVector3(fEdgeX, 0, 10)), 1.0f, 1e-5f);
    EXPECT_NEAR(DeviceX(pCamera, OvVector3(fEdgeX * 0.5f, 0, 10)), 0.0f, 1e-5f);
    // WorldToScreen follows the viewport as well: the old centre, 500 on the full picture, is now
    // close to the left end of the 0 to 1000 range.
    EXPECT_LT(pCamera->WorldToScreen(OvVector3(0, 0, 10)).x, 10.0f);

    // The frustum has to shrink with the picture. The first four points are the far corners, and
    // at depth 1000 the full half width is 577.35, so the right half spans x from -577.35 to 0. No
    // corner may remain on the positive side.
    const OvFrustum& f = pCamera->m_Frustum;
    const float fFarX = 1000.0f * kTan30;
    for (int k = 0; k < 4; ++k)
    {
        const float x = f.m_aPoints[k].x;
        EXPECT_TRUE(std::fabs(x) < 1e-2f || std::fabs(x + fFarX) < 1e-2f) << k << ": " << x;
    }
    EXPECT_NEAR(f.m_BoxMin.x, -fFarX, 1e-2f);
    EXPECT_NEAR(f.m_BoxMax.x, 0.0f, 1e-2f);
}

TEST_F(CameraMathsTest, OrthographicProjection)
{
    OvSgCameraNode* pCamera = MakeCamera();
    pCamera->Perspective = 0;
    pCamera->SetAspectRatio(0.5f);
    // The scales act as factors on the two axes: x gives 2 * 0.5 * 0.25 = 0.25 and y gives -2 *
    // 0.5 = -1. Only x takes the aspect.
    pCamera->m_fInvOrthoScaleX = 0.25f;
    pCamera->m_fInvOrthoScaleY = 0.5f;
    pCamera->NearZ = 1.0f;
    pCamera->FarZ = 101.0f;
    pCamera->Update();
    const OvMatrix44& p = pCamera->m_Projection;
    EXPECT_FLOAT_EQ(p.m[0][0], 2.0f * 0.5f * 0.25f);
    EXPECT_FLOAT_EQ(p.m[1][1], -2.0f * 0.5f);
    // Depth maps linearly onto -1 to 1. With near 1 and far 101, depth 1 gives 0.02 - 1.02 = -1
    // and depth 101 gives 2.02 - 1.02 = 1. The last column leaves w at 1, so there is no
    // perspective divide.
    EXPECT_FLOAT_EQ(p.m[2][2], 2.0f / 100.0f);
    EXPECT_FLOAT_EQ(p.m[3][2], 102.0f / -100.0f);
    EXPECT_FLOAT_EQ(p.m[2][3], 0.0f);
    EXPECT_FLOAT_EQ(p.m[3][3], 1.0f);
}

TEST_F(CameraMathsTest, ChannelSampleWithOnlyFovBit)
{
    OvSgCameraNode* pCamera = MakeCamera();
    OvSgAnimatorNodeStandIn* pAnimator = AttachAnimator(pCamera, 1);
    pCamera->m_iAnimatorControlChannelIndex = 0;
    pCamera->NearZ = 0.5f;
    pCamera->FarZ = 200.0f;
    OvCameraChannelSample sample;
    sample.m_uiFlags = OV_SAMPLE_CAMERA_FOV;
    // Near and far carry values that must not arrive, since their flag bits are not set. The
    // camera has to keep its own 0.5 and 200.
    sample.m_fNear = 9.0f;
    sample.m_fFar = 9.0f;
    sample.m_fFov = 0.5f;
    // Both frame buffers get the same sample, so the test does not depend on which one is current.
    pAnimator->m_Samples[0] = pAnimator->m_Samples[1] = {sample};
    pCamera->Update();
    // The sample holds radians and the camera's fields hold degrees, so 0.5 becomes about 28.65.
    // One sampled angle fills both the vertical and the horizontal field.
    EXPECT_FLOAT_EQ(pCamera->VertFov, 0.5f * 57.29578f);
    EXPECT_FLOAT_EQ(pCamera->HorizFov, 0.5f * 57.29578f);
    EXPECT_FLOAT_EQ(pCamera->NearZ, 0.5f);
    EXPECT_FLOAT_EQ(pCamera->FarZ, 200.0f);
    EXPECT_FLOAT_EQ(pCamera->m_fAspect, 0.5625f);   // the display's 1280 x 720
    // A bound camera takes its width from the vertical field of view.
    EXPECT_NEAR(pCamera->m_Projection.m[0][0], 0.5625f / std::tan(0.25f), 1e-4f);
}

// The sample step needs a bound camera, an animator channel in range, data for
// the current frame buffer and at least one camera bit in the sample.
TEST_F(CameraMathsTest, ChannelSampleStepNeedsBindingRangeDataAndCameraBits)
{
    struct Case
    {
        const char* pcWhat;
        int32_t iChannel;
        bool bCurrentBuffer;
        uint32_t uiFlags;
        bool bApplied;
    };
    // Every row but the last breaks exactly one condition and leaves the others met, so a failure
    // points at the check that is missing.
    const Case aCases[] = {{"not bound", -1, true, OV_SAMPLE_CAMERA_BITS, false},
                           {"channel out of range", 2, true, OV_SAMPLE_CAMERA_BITS, false},
                           {"data only for the other buffer", 1, false, OV_SAMPLE_CAMERA_BITS, false},
                           {"no camera bit", 1, true, 0x0FFFu, false},
                           {"near and far", 1, true, OV_SAMPLE_CAMERA_NEAR | OV_SAMPLE_CAMERA_FAR, true}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcWhat);
        OvSgCameraNode* pCamera = MakeCamera();
        OvSgAnimatorNodeStandIn* pAnimator = AttachAnimator(pCamera, 2);
        pCamera->m_iAnimatorControlChannelIndex = c.iChannel;
        OvCameraChannelSample sample;
        sample.m_uiFlags = c.uiFlags;
        sample.m_fNear = 2.0f;
        sample.m_fFar = 300.0f;
        sample.m_fFov = 1.0f;
        // The lowest bit of the frame counter picks the buffer that is read, and flipping that bit
        // names the other one.
        const uint32_t uiBuffer = FrameBufferIndex.load() & 1u;
        // Three samples are stored although the animator has two channels. Channel 2 therefore has
        // data, and only the check against the channel count can turn it away.
        pAnimator->m_Samples[c.bCurrentBuffer ? uiBuffer : uiBuffer ^ 1u].assign(3, sample);
        pCamera->Update();
        EXPECT_FLOAT_EQ(pCamera->NearZ, c.bApplied ? 2.0f : 0.1f);
        EXPECT_FLOAT_EQ(pCamera->FarZ, c.bApplied ? 300.0f : 1000.0f);
        // The field of view stays at 60 in every row: either the step does not run or, in the last
        // row, its bit is not set.
        EXPECT_FLOAT_EQ(pCamera->VertFov, 60.0f);
        // The aspect is taken from the display only when the sample step runs. Otherwise the
        // camera keeps its starting 1.0.
        EXPECT_FLOAT_EQ(pCamera->m_fAspect, c.bApplied ? 0.5625f : 1.0f);
    }
}

// Step 1 applies the players listed for the camera's attribute-animation
// channel, in list order, before the lens is built; another channel's players,
// a channel out of range and an animator without player lists apply nothing.
TEST_F(CameraMathsTest, AttributePlayersOfTheCamerasChannelApplyInListOrder)
{
    struct Case
    {
        const char* pcWhat;
        int32_t iChannel;
        bool bLists;
        uint32_t uiListChannel;
        float fVertFov;
    };
    // The first player writes 40 and the second 50 to the same field, so 50 proves both that the
    // players ran and that the later one won. 60 means that none ran.
    const Case aCases[] = {{"own channel, channel 0 empty", 1, true, 1, 50.0f},
                           {"own channel 0", 0, true, 0, 50.0f},
                           {"another channel's players", 1, true, 0, 60.0f},
                           {"no attribute channel", -1, true, 0, 60.0f},
                           {"channel out of range", 2, true, 2, 60.0f},
                           {"no player lists", 1, false, 1, 60.0f}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcWhat);
        OvSgCameraNode* pCamera = MakeCamera();
        pCamera->m_iAttributeChannel = c.iChannel;
        OvSgAnimatorNodeStandIn* pAnimator = AttachAnimator(pCamera, 2);
        // The list below takes the pointers from get(), so these locals keep the ownership and
        // must outlive the Update call.
        OvTestFloatPlayer first("VertFov", 40.0f), second("VertFov", 50.0f), far("FarZ", 5000.0f);
        if (c.bLists)
        {
            // One list more than the animator has channels, so that the out-of-range row really
            // finds players at index 2 and is refused by the range check alone.
            pAnimator->m_PlayerLists.resize(3);
            pAnimator->m_PlayerLists[c.uiListChannel] = {first.m_pPlayer.get(), second.m_pPlayer.get(),
                                                         far.m_pPlayer.get()};
        }
        pCamera->Update();
        EXPECT_FLOAT_EQ(pCamera->VertFov, c.fVertFov);
        EXPECT_FLOAT_EQ(pCamera->FarZ, 1000.0f);   // clamped after the players wrote it
        // The projection of this update already has the players' lens.
        EXPECT_NEAR(pCamera->m_Projection.m[1][1], -1.0f / std::tan(c.fVertFov * 0.008726646f), 1e-4f);
    }

    // The channel sample comes after the players and wins.
    OvSgCameraNode* pCamera = MakeCamera();
    pCamera->m_iAttributeChannel = 0;
    pCamera->m_iAnimatorControlChannelIndex = 0;
    OvSgAnimatorNodeStandIn* pAnimator = AttachAnimator(pCamera, 1);
    OvTestFloatPlayer player("VertFov", 40.0f);
    pAnimator->m_PlayerLists = {{player.m_pPlayer.get()}};
    OvCameraChannelSample sample;
    sample.m_uiFlags = OV_SAMPLE_CAMERA_FOV;
    sample.m_fFov = 0.5f;
    pAnimator->m_Samples[0] = pAnimator->m_Samples[1] = {sample};
    pCamera->Update();
    EXPECT_FLOAT_EQ(pCamera->VertFov, 0.5f * 57.29578f);
}

TEST_F(CameraMathsTest, DegenerateInputsKeepThePreviousMatrices)
{
    OvSgCameraNode* pCamera = MakeCamera();
    // Copies, not references: Update writes the members, and a reference would only compare the
    // new matrix with itself.
    const OvMatrix44 view = pCamera->m_View;
    const OvMatrix44 projection = pCamera->m_Projection;
    OvMatrix44 collapsed;
    collapsed.SetRow(2, OvVector3());   // no view direction: the eye is the target
    pCamera->WorldMatrix() = collapsed;
    pCamera->Update();
    ExpectMatrixEq(pCamera->m_View, view);

    // Restores a usable world matrix first, so that the zero field of view is the only degenerate
    // input left.
    pCamera->WorldMatrix() = OvMatrix44();
    pCamera->VertFov = 0.0f;
    pCamera->Update();
    ExpectMatrixEq(pCamera->m_Projection, projection);

    // A camera bound to an animator channel skips the horizontal test, but a zero
    // vertical field of view (its width's source too) keeps the projection as well.
    pCamera->m_iAnimatorControlChannelIndex = 0;
    // VertFov is still 0 from the step above, so both angles are zero here. Setting the vertical
    // one to 90 afterwards is enough to build a projection again.
    pCamera->HorizFov = 0.0f;
    pCamera->Update();
    ExpectMatrixEq(pCamera->m_Projection, projection);
    pCamera->VertFov = 90.0f;
    pCamera->Update();
    EXPECT_NEAR(pCamera->m_Projection.m[0][0], 1.0f, 1e-5f);   // aspect / tan 45, HorizFov 0 is not read
}

TEST_F(CameraMathsTest, LookAtMatrixMatchesTheCameraAxes)
{
    OvMatrix44 view;
    // The eye is at (1, 2, 3) and looks along +Z. The point (3, 5, 8) lies (2, 3, 5) from the eye,
    // and its x comes out negated, because view x grows towards the camera's -X.
    ASSERT_EQ(BuildLookAtMatrix(view, OvVector3(1, 2, 3), OvVector3(1, 2, 13), OvVector3(0, 1, 0)), 1);
    const OvVector3 p = TransformPoint(OvVector3(3, 5, 8), view);
    EXPECT_NEAR(p.x, -2.0f, 1e-5f);
    EXPECT_NEAR(p.y, 3.0f, 1e-5f);
    EXPECT_NEAR(p.z, 5.0f, 1e-5f);
    // An eye equal to its target gives no direction. The function reports 0 and must not write to
    // the output, which the 7 would reveal.
    OvMatrix44 untouched;
    untouched.m[0][0] = 7.0f;
    EXPECT_EQ(BuildLookAtMatrix(untouched, OvVector3(1, 2, 3), OvVector3(1, 2, 3), OvVector3(0, 1, 0)), 0);
    EXPECT_EQ(untouched.m[0][0], 7.0f);
}

TEST_F(CameraMathsTest, EditorCommand40MovesToTheDebugCamera)
{
    // The debug camera the command copies from is available once the runtime data exists, so this
    // comes before the command, and the data is deleted at the end.
    ASSERT_EQ(m_pManager->CreateRuntimeData(), 1);
    OvSgCameraNode* pCamera = MakeCamera();
    // The neighbours of 40 and 0 must change neither the matrix nor the Translate attribute.
    for (int iCommand : {0, 39, 41})
    {
        pCamera->HandleEditorCommand(iCommand);
        EXPECT_FLOAT_EQ(pCamera->WorldMatrix().m[3][1], 0.0f);
        EXPECT_FLOAT_EQ(pCamera->Translate.y, 0.0f);
    }
    pCamera->OnEditorCommand(OV_CAMERA_CMD_MOVE_TO_DEBUG_CAMERA);
    // The command writes the attribute and the world matrix alike. If only one moved, the two
    // would disagree about where the camera stands.
    EXPECT_FLOAT_EQ(pCamera->Translate.y, 2.0f);
    EXPECT_FLOAT_EQ(pCamera->Translate.z, -5.0f);
    EXPECT_NEAR(pCamera->WorldMatrix().m[3][1], 2.0f, 1e-5f);
    EXPECT_NEAR(pCamera->WorldMatrix().m[3][2], -5.0f, 1e-5f);
    m_pManager->DeleteRuntimeData();
}

using CameraBlendTest = CameraTest;

namespace
{
OvMatrix44 At(float x, float y, float z)
{
    OvMatrix44 m;
    m.SetTranslation(OvVector3(x, y, z));
    return m;
}

OvVector3 Lerp(const OvVector3& a, const OvVector3& b, float t) { return a + (b - a) * t; }

// de Casteljau, independent of the Bernstein form the camera evaluates.
OvVector3 DeCasteljau(std::vector<OvVector3> points, float t)
{
    while (points.size() > 1)
    {
        // Goes upwards so that points[i + 1] still holds the value of the previous round when it
        // is read.
        for (size_t i = 0; i + 1 < points.size(); ++i)
            points[i] = Lerp(points[i], points[i + 1], t);
        points.pop_back();
    }
    return points[0];
}
}  // namespace

TEST_F(CameraBlendTest, StraightBlendIsHalfwayAtHalfTimeAndEndsOnTheTarget)
{
    OvSgCameraNode* pCamera = MakeCamera();
    OvSgCameraNode* pTarget = MakeCamera(At(10, 0, 0));
    pTarget->VertFov = 90.0f;
    pTarget->HorizFov = 80.0f;
    pTarget->NearZ = 1.0f;
    pTarget->FarZ = 500.0f;
    pCamera->StartBlend(pTarget, 2.0f, OV_CAMERA_BLEND_LINEAR, nullptr, 0);
    const OvVector3 start(0, 0, 100), end(20, 0, 0);
    pCamera->SetBlendLookAtPoints(1, &start, &end);
    // One second of a two second blend per update, so the first call lands on t = 0.5 and the
    // second on t = 1.
    m_pClock->m_fFrameTime = 1.0f;

    pCamera->UpdateWorldMatrix();
    EXPECT_EQ(pCamera->IsBlending(), 1);
    // Position and lens share the same t: x goes from 0 to 10, vertical field 60 to 90, horizontal
    // 60 to 80, near 0.1 to 1 and far 1000 to 500, each read at the middle.
    EXPECT_NEAR(pCamera->WorldMatrix().m[3][0], 5.0f, 1e-5f);
    EXPECT_NEAR(pCamera->VertFov, 75.0f, 1e-4f);
    EXPECT_NEAR(pCamera->HorizFov, 70.0f, 1e-4f);
    EXPECT_NEAR(pCamera->NearZ, 0.55f, 1e-5f);
    EXPECT_NEAR(pCamera->FarZ, 750.0f, 1e-3f);

    pCamera->UpdateWorldMatrix();
    EXPECT_EQ(pCamera->IsBlending(), 0);
    const OvMatrix44& w = pCamera->WorldMatrix();
    EXPECT_NEAR(w.m[3][0], 10.0f, 1e-5f);
    // Row 2 is the view direction. From (10, 0, 0) towards the final look-at point it is (1, 0,
    // 0), so the look-at points decide the rotation even on the last step, not the target's own
    // rotation.
    EXPECT_NEAR(w.m[2][0], 1.0f, 1e-5f);   // looks at (20, 0, 0)
    EXPECT_NEAR(w.m[2][1], 0.0f, 1e-5f);
    EXPECT_NEAR(w.m[2][2], 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(pCamera->VertFov, 90.0f);
    EXPECT_FLOAT_EQ(pCamera->NearZ, 1.0f);
    EXPECT_FLOAT_EQ(pCamera->FarZ, 500.0f);
}

TEST_F(CameraBlendTest, CurvesFollowTheirBezierPoints)
{
    const OvVector3 aControl[4] = {OvVector3(0, 0, 0), OvVector3(4, 8, 0), OvVector3(12, 8, 2), OvVector3(16, 0, 4)};
    for (uint32_t uiKind : {OV_CAMERA_BLEND_QUADRATIC, OV_CAMERA_BLEND_CUBIC})
    {
        OvSgCameraNode* pCamera = MakeCamera();
        OvSgCameraNode* pTarget = MakeCamera(At(16, 0, 4));
        pCamera->StartBlend(pTarget, 1.0f, uiKind, aControl, 0);
        ASSERT_EQ(pCamera->m_Blend.m_uiKind, uiKind);
        m_pClock->m_fFrameTime = 0.25f;
        // The quadratic uses the first three control points and the cubic all four. At t = 0.5
        // they pass through (5, 6, 0.5) and (8, 6, 1.25), so evaluating the wrong degree cannot go
        // unnoticed.
        std::vector<OvVector3> points(aControl, aControl + (uiKind == OV_CAMERA_BLEND_QUADRATIC ? 3 : 4));
        // Two updates of 0.25 in a blend of length 1 give exactly these two values of t.
        for (float t : {0.25f, 0.5f})
        {
            pCamera->UpdateWorldMatrix();
            const OvVector3 expected = DeCasteljau(points, t);
            const OvVector3 actual = pCamera->WorldMatrix().GetTranslation();
            EXPECT_NEAR(actual.x, expected.x, 1e-4f) << uiKind << " t=" << t;
            EXPECT_NEAR(actual.y, expected.y, 1e-4f) << uiKind << " t=" << t;
            EXPECT_NEAR(actual.z, expected.z, 1e-4f) << uiKind << " t=" << t;
        }
    }
}

TEST_F(CameraBlendTest, CurveWithoutControlPointsRunsStraight)
{
    OvSgCameraNode* pCamera = MakeCamera();
    OvSgCameraNode* pTarget = MakeCamera(At(0, 0, 8));
    pCamera->StartBlend(pTarget, 2.0f, OV_CAMERA_BLEND_CUBIC, nullptr, 0);
    // The kind is changed when the blend starts, so later updates never look for the absent
    // points. A quarter of the way to z = 8 is then 2.
    EXPECT_EQ(pCamera->m_Blend.m_uiKind, OV_CAMERA_BLEND_LINEAR);
    m_pClock->m_fFrameTime = 0.5f;
    pCamera->UpdateWorldMatrix();
    EXPECT_NEAR(pCamera->WorldMatrix().m[3][2], 2.0f, 1e-5f);
}

TEST_F(CameraBlendTest, NullTargetStartsNothing)
{
    OvSgCameraNode* pCamera = MakeCamera();
    pCamera->StartBlend(nullptr, 1.0f, OV_CAMERA_BLEND_LINEAR, nullptr, 0);
    EXPECT_EQ(pCamera->IsBlending(), 0);
}

// A blend of no length ends at once on the target instead of dividing 0 by 0.
TEST_F(CameraBlendTest, ZeroDurationFinishesAtOnce)
{
    OvMatrix44 target;
    target.SetRotationEulerDegrees(OvVector3(0, 90, 0));
    target.SetTranslation(OvVector3(3, 4, 5));
    OvSgCameraNode* pCamera = MakeCamera();
    OvSgCameraNode* pTarget = MakeCamera(target);
    pTarget->VertFov = 45.0f;
    pTarget->HorizFov = 50.0f;
    pCamera->StartBlend(pTarget, 0.0f, OV_CAMERA_BLEND_LINEAR, nullptr, 0);
    m_pClock->m_fFrameTime = 0.0f;
    pCamera->UpdateWorldMatrix();
    EXPECT_EQ(pCamera->IsBlending(), 0);
    ExpectMatrixEq(pCamera->WorldMatrix(), pTarget->WorldMatrix());
    EXPECT_FLOAT_EQ(pCamera->VertFov, 45.0f);
    EXPECT_FLOAT_EQ(pCamera->HorizFov, 50.0f);
    // The lens is blended with the same fraction as the position, so a 0 / 0 would reach the near
    // plane as well.
    EXPECT_FALSE(std::isnan(pCamera->NearZ));
}

TEST_F(CameraBlendTest, LookAtStraightAboveGivesIdentityRotation)
{
    OvMatrix44 turned;
    turned.SetRotationEulerDegrees(OvVector3(0, 45, 0));
    OvSgCameraNode* pCamera = MakeCamera(turned);
    OvSgCameraNode* pTarget = MakeCamera();
    pCamera->StartBlend(pTarget, 4.0f, OV_CAMERA_BLEND_LINEAR, nullptr, 0);
    // Straight up is parallel to the up axis, so no sideways axis can be derived from the two. The
    // result has to be an identity rotation, not the 45 degree turn the camera started with.
    const OvVector3 above(0, 100, 0);
    pCamera->SetBlendLookAtPoints(1, &above, &above);
    m_pClock->m_fFrameTime = 1.0f;
    pCamera->UpdateWorldMatrix();
    OvMatrix44 expected;
    // The translation is taken from the result itself, so only the rotation is under test.
    expected.SetTranslation(pCamera->WorldMatrix().GetTranslation());
    ExpectMatrixEq(pCamera->WorldMatrix(), expected);
}

TEST_F(CameraBlendTest, AddConstraintMakesTheKindItsFlagsAsk)
{
    OvSgCameraNode* pCamera = MakeCamera();
    OvSgCameraNode* pTarget = MakeCamera(At(1, 0, 0));
    // Bit 8 selects the transform kind, 4 the distance kind, and 2 the plain kind further down.
    // The flags are handed on whole, hence the 9 checked below.
    ASSERT_EQ(pCamera->AddConstraint(pTarget, 8 | 1), 1);
    ASSERT_EQ(pCamera->AddConstraint(pTarget, 4), 1);
    // A camera has two slots. Once both are used, a further request returns 0 and changes nothing.
    EXPECT_EQ(pCamera->AddConstraint(pTarget, 1), 0);
    auto* pTrans = static_cast<TestConstraint*>(pCamera->m_apConstraints[0]);
    ASSERT_NE(pTrans, nullptr);
    EXPECT_EQ(pTrans->m_iKind, OV_CONSTRAINT_TRANSFORM);
    // The transform constraint receives its follow values from AddConstraint, as the test itself
    // never calls SetFollow.
    EXPECT_FLOAT_EQ(pTrans->m_fBlend, 0.01f);
    EXPECT_FLOAT_EQ(pTrans->m_fLeash, 3.0f);
    EXPECT_EQ(pTrans->m_uiFlags, 9u);
    EXPECT_EQ(pTrans->m_pTarget, pTarget);
    EXPECT_EQ(pTrans->GetConstrained(), pCamera);
    // The holder and the constrained node are the same camera, which is the case in which
    // SetConstrained takes no reference.
    EXPECT_EQ(pTrans->m_pHolder, pCamera);
    EXPECT_EQ(static_cast<TestConstraint*>(pCamera->m_apConstraints[1])->m_iKind, OV_CONSTRAINT_DISTANCE);
    EXPECT_EQ(pCamera->m_uiConstraintCount, 2u);

    OvSgCameraNode* pOther = MakeCamera();
    ASSERT_EQ(pOther->AddConstraint(pTarget, 2), 1);
    EXPECT_EQ(static_cast<TestConstraint*>(pOther->m_apConstraints[0])->m_iKind, OV_CONSTRAINT_PLAIN);
    // A null target still counts as success and uses up a slot, leaving a null entry. Code that
    // walks the slots up to m_uiConstraintCount must therefore check each pointer.
    EXPECT_EQ(pOther->AddConstraint(nullptr, 2), 1);
    EXPECT_EQ(pOther->m_apConstraints[1], nullptr);
    EXPECT_EQ(pOther->m_uiConstraintCount, 2u);
    TestConstraint foreign(OV_CONSTRAINT_PLAIN, 1);
    // Both slots of pOther are used, one of them by the null entry, so even a ready-made
    // constraint is refused.
    EXPECT_EQ(pOther->AddConstraintObject(&foreign), 0);
    EXPECT_EQ(pOther->AddConstraintObject(nullptr), 0);

    // Without a filled slot a camera gets no constraint, but the slot is used up.
    const OvCameraConstraintFactory pfnSaved = OvSetCameraConstraintFactory(nullptr);
    OvSgCameraNode* pBare = MakeCamera();
    EXPECT_EQ(pBare->AddConstraint(pTarget, 1), 1);
    EXPECT_EQ(pBare->m_apConstraints[0], nullptr);
    // The slot is global and later tests create constraints through it. The checks since it was
    // emptied are all EXPECTs, which do not leave the function, so this line is reached even when
    // one fails.
    OvSetCameraConstraintFactory(pfnSaved);
}

TEST_F(CameraBlendTest, HeldConstraintsApplyDuringABlendOnlyForTheDefaultCamera)
{
    ASSERT_EQ(m_pManager->CreateRuntimeData(), 1);
    OvSgCameraNode* pDefault = m_pManager->GetDefaultCamera();
    OvSgCameraNode* pOther = MakeCamera();
    OvSgCameraNode* pTarget = MakeCamera(At(5, 0, 0));
    // A null target uses the first slot; the apply loop skips it.
    ASSERT_EQ(pDefault->AddConstraint(nullptr, 1), 1);
    ASSERT_EQ(pDefault->AddConstraint(pTarget, 1), 1);
    ASSERT_EQ(pOther->AddConstraint(pTarget, 1), 1);
    // A quarter of the two second blend, so both cameras are still blending when the counts are
    // read.
    m_pClock->m_fFrameTime = 0.5f;
    for (OvSgCameraNode* pCamera : {pDefault, pOther})
    {
        pCamera->StartBlend(pTarget, 2.0f, OV_CAMERA_BLEND_LINEAR, nullptr, 0);
        pCamera->UpdateWorldMatrix();
    }
    EXPECT_EQ(static_cast<TestConstraint*>(pDefault->m_apConstraints[1])->m_iApplyCount, 1);
    EXPECT_EQ(static_cast<TestConstraint*>(pOther->m_apConstraints[0])->m_iApplyCount, 0);
    // The reset flag switches held constraints off; their flags stay.
    pDefault->StartBlend(pTarget, 2.0f, OV_CAMERA_BLEND_LINEAR, nullptr, 1);
    // State 0 is what TestConstraint::Disable sets. The object stays in its slot and is neither
    // detached nor deleted.
    EXPECT_EQ(pDefault->m_apConstraints[1]->m_uiState, 0u);
    EXPECT_EQ(static_cast<TestConstraint*>(pDefault->m_apConstraints[1])->m_uiFlags, 1u);
    m_pManager->DeleteRuntimeData();
}

TEST_F(CameraMathsTest, AspectFromDisplayAndChannelSwitchRequests)
{
    OvSgCameraNode* pCamera = MakeCamera();
    OvWorldWindow& window = OvGetWorldWindow();
    struct Case
    {
        uint32_t uiWidth, uiHeight, uiMode;
        float fAspect;
    };
    // 720 / 1280 is 0.5625, and mode 2 multiplies it by 4 / 3 to give 0.75. A width of 0 cannot be
    // divided by, and it yields the same 0.75 even in mode 0.
    for (const Case& c : {Case{1280, 720, 0, 0.5625f}, Case{1280, 720, 2, 0.5625f * 1.3333334f},
                          Case{0, 720, 0, 0.5625f * 1.3333334f}})
    {
        window.DefaultTargetWidth = c.uiWidth;
        window.DefaultTargetHeight = c.uiHeight;
        window.m_uiAspectMode = c.uiMode;
        pCamera->UpdateAspectFromDisplay();
        EXPECT_FLOAT_EQ(pCamera->m_fAspect, c.fAspect);
        EXPECT_FLOAT_EQ(pCamera->m_fInvAspect, 1.0f / c.fAspect);
    }

    OvSgAnimatorNodeStandIn* pAnimator = AttachAnimator(pCamera, 2);
    OvCameraChannelSample sample;
    sample.m_uiFlags = OV_SAMPLE_CAMERA_ACTIVE;
    sample.m_uiActive = 1;
    // Each buffer holds two samples because the bound channel used later is index 1.
    pAnimator->m_Samples[0] = pAnimator->m_Samples[1] = {sample, sample};
    pCamera->VertFov = 30.0f;
    pCamera->ApplyAnimatorChannel();   // not bound to a channel: nothing
    EXPECT_EQ(window.m_iQueuedFromDefault, 0);
    pCamera->m_iAnimatorControlChannelIndex = 2;   // out of range: nothing
    pCamera->ApplyAnimatorChannel();
    EXPECT_EQ(window.m_iQueuedFromDefault, 0);
    pCamera->m_iAnimatorControlChannelIndex = 1;
    pCamera->ApplyAnimatorChannel();
    EXPECT_EQ(window.m_iQueuedFromDefault, 1);
    // Applying the channel also copies the vertical field of view into the horizontal one, even
    // though this sample has no field of view bit.
    EXPECT_FLOAT_EQ(pCamera->HorizFov, 30.0f);
    // With the switch bit still set, an active value of 0 asks for a release instead of a switch.
    pAnimator->m_Samples[0][1].m_uiActive = pAnimator->m_Samples[1][1].m_uiActive = 0;
    pCamera->ApplyAnimatorChannel();
    EXPECT_EQ(window.m_iQueuedRelease, 1);
    pAnimator->m_Samples[0][1].m_uiFlags = pAnimator->m_Samples[1][1].m_uiFlags = OV_SAMPLE_CAMERA_FOV;
    pCamera->ApplyAnimatorChannel();   // without the switch bit: no request
    // One switch and one release so far. The sum still being 2 shows that neither counter moved.
    EXPECT_EQ(window.m_iQueuedFromDefault + window.m_iQueuedRelease, 2);
}

TEST_F(CameraMathsTest, ScreenRayGoesFromTheNearPlaneAwayFromTheEye)
{
    OvMatrix44 local;
    local.SetTranslation(OvVector3(1.0f, 2.0f, 3.0f));
    OvSgCameraNode* pCamera = MakeCamera(local);
    OvVector3 origin, direction;
    // Ray coordinates run from -1 to 1 with 0, 0 in the centre, unlike the 0 to 1000 of
    // WorldToScreen. The centre ray of an unrotated camera is its +Z axis and keeps the camera's x
    // of 1.
    pCamera->GetScreenRay(0.0f, 0.0f, origin, direction);
    EXPECT_NEAR(direction.x, 0.0f, 1e-4f);
    EXPECT_NEAR(direction.y, 0.0f, 1e-4f);
    EXPECT_NEAR(direction.z, 1.0f, 1e-4f);
    EXPECT_NEAR(origin.x, 1.0f, 1e-4f);
    pCamera->GetScreenRay(0.5f, 0.5f, origin, direction);
    EXPECT_NEAR(direction.Length(), 1.0f, 1e-5f);
    EXPECT_LT(direction.x, 0.0f);   // screen right is the camera's -X
    EXPECT_LT(direction.y, 0.0f);   // screen y runs down, as WorldToScreen's does
}

TEST_F(CameraMathsTest, ScreenRayProjectsBackOntoItsScreenPoint)
{
    // Off-centre rays through a turned, moved camera: every point along the ray
    // lands on the screen point it was asked for, and WorldToScreen agrees.
    OvMatrix44 local;
    local.SetRotationEulerDegrees(OvVector3(10.0f, 25.0f, 0.0f));
    local.SetTranslation(OvVector3(1.0f, 2.0f, 3.0f));
    OvSgCameraNode* pCamera = MakeCamera(local);
    for (const auto& xy : {std::pair{0.6f, -0.3f}, std::pair{-0.9f, 0.8f}})
    {
        OvVector3 origin, direction;
        pCamera->GetScreenRay(xy.first, xy.second, origin, direction);
        const OvVector3 far = pCamera->WorldToScreen(origin + direction * 50.0f);
        // Converts -1 to 1 into 0 to 1000: -0.3 becomes 350 and 0.8 becomes 900. The wide
        // tolerance makes this a rough agreement check; the exact one follows in view space.
        EXPECT_NEAR(far.y, 500.0f * (xy.second + 1.0f), 30.0f);
        // The ray's line passes through the eye, so view x / z is the same at every distance.
        // Distance 0 works too, because the origin sits on the near plane and its depth is not
        // zero.
        for (float fAlong : {0.0f, 5.0f, 50.0f})
        {
            const OvVector3 view = TransformPoint(origin + direction * fAlong, pCamera->m_View);
            const OvMatrix44& p = pCamera->m_Projection;
            EXPECT_NEAR(view.x * p.m[0][0] / view.z, xy.first, 1e-4f) << fAlong;
            EXPECT_NEAR(view.y * p.m[1][1] / view.z, xy.second, 1e-4f) << fAlong;
        }
    }
}

TEST_F(CameraMathsTest, FrustumFromAnotherMatrixIgnoresTheViewPort)
{
    OvSgCameraNode* pCamera = MakeCamera();
    pCamera->bEnableViewPort = 1;
    pCamera->ViewPort = OvVector4(0.5f, 0.0f, 0.5f, 1.0f);
    OvMatrix44 moved;
    moved.SetTranslation(OvVector3(0.0f, 0.0f, 50.0f));
    pCamera->UpdateFrustumFromMatrix(moved);
    const OvFrustum& f = pCamera->m_Frustum;
    // Plane 4 is the near plane, with its normal along +Z. It is zero at z = 50 + 0.1, so its w is
    // -50.1.
    EXPECT_NEAR(f.m_aPlanes[4].w, -50.1f, 1e-3f);
    // With the viewport applied the box would end at x = 0, as in ViewPortShowsTheRightHalf. Equal
    // extents on both sides show the full picture.
    EXPECT_NEAR(f.m_BoxMax.x, -f.m_BoxMin.x, 1e-2f);   // both halves: no viewport
    EXPECT_FLOAT_EQ(f.m_Eye.z, 50.0f);
    ASSERT_NE(pCamera->GetViewPlanes(), nullptr);
    EXPECT_EQ(pCamera->GetViewPlanes()->m_uiCount, 6u);
}

namespace
{
OvMatrix44 Rows(const OvVector3& r0, const OvVector3& r1, const OvVector3& r2, const OvVector3& t = OvVector3())
{
    OvMatrix44 m;
    m.SetRow(0, r0);
    m.SetRow(1, r1);
    m.SetRow(2, r2);
    m.SetRow(3, t);
    // Written last, so that the corner is 1 whatever SetRow leaves in the fourth column.
    m.m[3][3] = 1.0f;
    return m;
}
}  // namespace

// Known answers: each row of the camera's local matrix projected onto the rows
// of the node's world matrix (sum of (L . Wk) Wk), then normalised unless it is
// no longer than 1.1920929e-7. Translations take no part.
TEST_F(CameraMathsTest, CameraRelativeAxesKnownAnswers)
{
    const float c = 0.70710678f;
    // Scales (5, 1, 0) to unit length. In the sheared case the row (1, 0, 0) has products 2 and 1
    // with the first two node rows, which adds (4, 0, 0) and (1, 1, 0).
    const float k = 1.0f / std::sqrt(26.0f);
    struct Case
    {
        const char* pcWhat;
        OvMatrix44 cameraLocal;
        OvMatrix44 nodeWorld;
        OvVector3 aExpected[3];
    };
    const Case aCases[] = {
        {"orthonormal node rows keep the camera rows",
         Rows(OvVector3(1, 0, 0), OvVector3(0, c, c), OvVector3(0, -c, c), OvVector3(5, 6, 7)), OvMatrix44(),
         {OvVector3(1, 0, 0), OvVector3(0, c, c), OvVector3(0, -c, c)}},
        {"a node flattened along z",
         Rows(OvVector3(1, 0, 0), OvVector3(0, c, c), OvVector3(0, -c, c)),
         Rows(OvVector3(1, 0, 0), OvVector3(0, 1, 0), OvVector3(0, 0, 0)),
         {OvVector3(1, 0, 0), OvVector3(0, 1, 0), OvVector3(0, -1, 0)}},
        {"sheared node rows",
         OvMatrix44(),
         Rows(OvVector3(2, 0, 0), OvVector3(1, 1, 0), OvVector3(0, 0, 1), OvVector3(9, 9, 9)),
         {OvVector3(5 * k, k, 0), OvVector3(c, c, 0), OvVector3(0, 0, 1)}},
        {"a vanishing result stays unnormalised",
         OvMatrix44(),
         Rows(OvVector3(1e-4f, 0, 0), OvVector3(0, 0, 0), OvVector3(0, 0, 2)),
         {OvVector3(1e-8f, 0, 0), OvVector3(0, 0, 0), OvVector3(0, 0, 1)}},
    };
    for (const Case& tc : aCases)
    {
        SCOPED_TRACE(tc.pcWhat);
        OvSgCameraNode* pCamera = MakeCamera(tc.cameraLocal);
        OvSgCameraNode* pNode = MakeCamera();
        // Written directly into the world matrix, since flattened and sheared rows are not
        // something a rotation could produce.
        pNode->WorldMatrix() = tc.nodeWorld;
        OvVector4 aOut[3];
        ComputeCameraRelativeAxes(pCamera, pNode, aOut);
        for (int i = 0; i < 3; ++i)
        {
            // The usual 1e-5 would accept 0 in place of 1e-8, so tiny expected values get a much
            // tighter tolerance.
            const float fTol = tc.aExpected[i].Length() < 1e-6f ? 1e-12f : 1e-5f;
            EXPECT_NEAR(aOut[i].x, tc.aExpected[i].x, fTol) << i;
            EXPECT_NEAR(aOut[i].y, tc.aExpected[i].y, fTol) << i;
            EXPECT_NEAR(aOut[i].z, tc.aExpected[i].z, fTol) << i;
            EXPECT_EQ(aOut[i].w, 0.0f) << i;
        }
    }

    // Without a camera or a node the results are left as they were.
    OvVector4 aUntouched[3] = {OvVector4(7, 7, 7, 7), OvVector4(7, 7, 7, 7), OvVector4(7, 7, 7, 7)};
    ComputeCameraRelativeAxes(nullptr, MakeCamera(), aUntouched);
    ComputeCameraRelativeAxes(MakeCamera(), nullptr, aUntouched);
    EXPECT_EQ(aUntouched[0].x, 7.0f);
    EXPECT_EQ(aUntouched[2].w, 7.0f);
}

