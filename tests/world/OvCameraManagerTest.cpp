/*
 * Drives the camera manager through its built-in cameras, the active-camera slot, the debug
 * override, the shake matrix and the detaching of areas. The fixture installs a fresh manager and
 * clock as singletons for each test, so a test moves time along by writing the clock's frame
 * count, pause and step fields. The shake tests seed rand twice with one value, before UpdateShake
 * and again before ExpectedShake, so that both consume the same six draws. Tests that call
 * CreateRuntimeData pair it with DeleteRuntimeData before the fixture takes the manager down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "OvCameraTestFixture.h"
#include "core/OvSgNode.h"

namespace
{
// Follows the m_pNextInstance links from the manager's first node, so the names come out in list
// order and comparing the vectors checks order as well as content. An empty list gives an empty
// vector.
std::vector<std::string> InstanceNames(const OvCameraManager& manager)
{
    std::vector<std::string> names;
    for (OvSgNode* pNode = manager.GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
        names.push_back(pNode->GetNameOrDefault());
    return names;
}

// The shake matrix for the next six draws, derived as the camera manager documents it.
OvMatrix44 ExpectedShake(const OvVector3& angles, const OvVector3& offsets)
{
    // The statement order is the draw order, so swapping two lines would pair a draw with another
    // axis. A draw of 0 to 999 is scaled by a thousandth of a degree in radians: 500 with an
    // amplitude of 10 gives 5 degrees.
    const float fZ = float(std::rand() % 1000) * 1.7453292e-5f * angles.z;
    const float fY = float(std::rand() % 1000) * 1.7453292e-5f * angles.y;
    const float fX = float(std::rand() % 1000) * 1.7453292e-5f * angles.x;
    // Offsets are thousandths of the amplitude, from 0 to 0.999 of it: a draw of 500 with an
    // amplitude of 2.5 gives 1.25.
    const float oz = float(std::rand() % 1000) * 0.001f * offsets.z;
    const float oy = float(std::rand() % 1000) * 0.001f * offsets.y;
    const float ox = float(std::rand() % 1000) * 0.001f * offsets.x;
    // The product Rx Ry Rz of the column-vector rotations, composed independently
    // of the manager's closed form.
    OvMatrix44 rx, ry, rz;
    // Only the four elements that differ from identity are written; the default-constructed
    // matrices have to supply the rest.
    rx.m[1][1] = std::cos(fX); rx.m[1][2] = -std::sin(fX); rx.m[2][1] = std::sin(fX); rx.m[2][2] = std::cos(fX);
    ry.m[0][0] = std::cos(fY); ry.m[0][2] = std::sin(fY); ry.m[2][0] = -std::sin(fY); ry.m[2][2] = std::cos(fY);
    rz.m[0][0] = std::cos(fZ); rz.m[0][1] = -std::sin(fZ); rz.m[1][0] = std::sin(fZ); rz.m[1][1] = std::cos(fZ);
    OvMatrix44 m = rx * ry * rz;
    // Set after the product, so the offsets go in as drawn and are not turned by the rotations.
    m.SetTranslation(OvVector3(ox, oy, oz));
    return m;
}
}  // namespace

using CameraManagerTest = CameraTest;

TEST_F(CameraManagerTest, BuiltInCamerasInTheirOrderAndSetUp)
{
    EXPECT_EQ(m_pManager->m_iPriority, -971);
    EXPECT_STREQ(m_pManager->GetName(), "OvCameraManager");
    // Creates the built-in cameras, so it has to come before the list walk and the getters below.
    ASSERT_EQ(m_pManager->CreateRuntimeData(), 1);
    const std::vector<std::string> expected = {"OvDebugCamera",    "OvDefaultCamera",  "OvUserTestCamera",
                                               "CutSceneCamera_0", "CutSceneCamera_1", "CutSceneCamera_2",
                                               "CutSceneCamera_3", "CutSceneCamera_4"};
    EXPECT_EQ(InstanceNames(*m_pManager), expected);
    OvSgCameraNode* pDebug = m_pManager->GetDebugCamera();
    ASSERT_NE(pDebug, nullptr);
    EXPECT_FLOAT_EQ(pDebug->m_fAspect, 0.75f);
    EXPECT_FLOAT_EQ(pDebug->NearZ, 0.1f);
    // Row 3 holds the translation: the debug camera starts at y = 2, z = -5, while the default
    // camera starts at z = 0.
    EXPECT_FLOAT_EQ(pDebug->WorldMatrix().m[3][1], 2.0f);
    EXPECT_FLOAT_EQ(pDebug->WorldMatrix().m[3][2], -5.0f);
    OvSgCameraNode* pDefault = m_pManager->GetDefaultCamera();
    EXPECT_FLOAT_EQ(pDefault->m_fAspect, 1.0f);
    EXPECT_FLOAT_EQ(pDefault->NearZ, 0.1f);
    EXPECT_FLOAT_EQ(pDefault->WorldMatrix().m[3][2], 0.0f);
    // The debug camera ignores resets; the others go back to where they were captured.
    pDebug->GetLocalMatrixForWrite()->SetTranslation(OvVector3(9, 9, 9));
    // The result is 1 although the camera stays at 9, so the return value does not tell whether a
    // reset moved anything.
    EXPECT_EQ(pDebug->Reset(nullptr), 1);
    EXPECT_FLOAT_EQ(pDebug->GetLocalMatrix()->m[3][0], 9.0f);
    m_pManager->DeleteRuntimeData();
    EXPECT_EQ(m_pManager->GetDebugCamera(), nullptr);
}

// The debug camera is put in only when the override is on, the current window allows it and the
// camera passed in lacks the keep flag. Each step below changes one of these conditions.
TEST_F(CameraManagerTest, DebugOverrideReplacesCamerasWithoutBit17)
{
    ASSERT_EQ(m_pManager->CreateRuntimeData(), 1);
    OvSgCameraNode* pCamera = MakeCamera();
    OvSgCameraNode* pKept = MakeCamera();
    pKept->m_uiBaseFlags |= OV_CAMERA_KEEP_WITH_DEBUG_OVERRIDE;
    // The argument 3 reads back as 1 and leaves the flags at exactly 1, so the setting is reduced
    // to on or off and not stored as given.
    m_pManager->SetDebugCameraOverride(3);
    EXPECT_EQ(m_pManager->IsDebugCameraOverride(), 1);
    EXPECT_EQ(m_pManager->m_uiFlags, 1u);

    // With no window flags set the camera itself goes into the slot, even though the override is
    // on.
    OvGetWorldWindow().m_uiCurrentWindowFlags = 0;
    m_pManager->SetActiveCamera(pCamera);
    EXPECT_EQ(*m_pManager->GetActiveCameraSlot(), pCamera);

    OvGetWorldWindow().m_uiCurrentWindowFlags = OV_WINDOW_ALLOW_DEBUG_CAMERA;
    // The choice is made inside SetActiveCamera, so the window flag has to be in place before the
    // call.
    m_pManager->SetActiveCamera(pCamera);
    EXPECT_EQ(*m_pManager->GetActiveCameraSlot(), m_pManager->GetDebugCamera());
    m_pManager->SetActiveCamera(pKept);
    EXPECT_EQ(*m_pManager->GetActiveCameraSlot(), pKept);

    // Null passes through as null even with the override on and the window flag set; the debug
    // camera does not fill an empty slot.
    m_pManager->SetActiveCamera(nullptr);
    EXPECT_EQ(*m_pManager->GetActiveCameraSlot(), nullptr);
    m_pManager->DeleteRuntimeData();
}

TEST_F(CameraManagerTest, ActiveCameraReferencesAndOnePublicationPerFrame)
{
    OvMatrix44 placed;
    placed.SetTranslation(OvVector3(4, 5, 6));
    OvSgCameraNode* pFirst = MakeCamera(placed);
    OvSgCameraNode* pSecond = MakeCamera();
    m_pClock->m_uiFrameCount = 7;

    m_pManager->SetActiveCamera(pFirst);
    // One reference comes from MakeCamera and the second from the slot.
    EXPECT_EQ(pFirst->GetRefCount(), 2);
    // Setting the camera that is already active must leave the count at 2, or repeated calls would
    // keep it alive for good.
    m_pManager->SetActiveCamera(pFirst);
    EXPECT_EQ(pFirst->GetRefCount(), 2);
    m_pManager->SetActiveCamera(pSecond);
    EXPECT_EQ(pFirst->GetRefCount(), 1);
    EXPECT_EQ(pSecond->GetRefCount(), 2);
    EXPECT_EQ(m_pManager->GetActiveTransformCamera(), pSecond);

    const OvRenderContext& context = OvGetRenderContext();
    // The second camera is active by now, yet the context still shows the first: one frame
    // publishes only its first camera, here at frame 7 with the position (4, 5, 6).
    EXPECT_EQ(context.m_pCamera, pFirst);
    EXPECT_EQ(context.m_uiCameraFrame, 7u);
    EXPECT_FLOAT_EQ(context.m_CameraPosition.x, 4.0f);
    EXPECT_FLOAT_EQ(context.m_CameraPosition.y, 5.0f);
    EXPECT_FLOAT_EQ(context.m_CameraPosition.z, 6.0f);

    // A new frame number opens publication again, so the same active camera now reaches the
    // context.
    m_pClock->m_uiFrameCount = 8;
    m_pManager->SetActiveCamera(pSecond);
    EXPECT_EQ(context.m_pCamera, pSecond);
    m_pManager->SetActiveCamera(nullptr);
    // Clearing the slot gives back its reference and leaves the one that the fixture releases in
    // TearDown.
    EXPECT_EQ(pSecond->GetRefCount(), 1);
}

TEST_F(CameraManagerTest, ShakeRotatesAboutXOnlyWithinItsAmplitude)
{
    m_pManager->m_ShakeAngles = OvVector3(10.0f, 0.0f, 0.0f);
    for (unsigned uiSeed : {1u, 42u, 977u})
    {
        // UpdateShake returns 0 for a frame it has already handled, so each seed needs a new frame
        // number.
        m_pClock->m_uiFrameCount += 1;
        std::srand(uiSeed);
        ASSERT_EQ(m_pManager->UpdateShake(), 1);
        std::srand(uiSeed);
        const OvMatrix44 expected = ExpectedShake(m_pManager->m_ShakeAngles, m_pManager->m_ShakeOffsets);
        const OvMatrix44& m = m_pManager->GetShakeMatrix();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(m.m[r][c], expected.m[r][c], 1e-6f);
        EXPECT_FLOAT_EQ(m.m[0][0], 1.0f);   // x axis untouched: a rotation about x only
        // For a rotation about x, m[2][1] is the sine and m[1][1] the cosine, so atan2 recovers
        // the angle, converted here to degrees.
        const float fDegrees = std::atan2(m.m[2][1], m.m[1][1]) * 57.29578f;
        EXPECT_GE(fDegrees, 0.0f);
        // The largest draw gives 0.999 * 10 = 9.99 degrees; the extra 0.001 allows for float
        // rounding.
        EXPECT_LE(fDegrees, 9.991f);
    }
}

// All three angles and offsets at once: the closed form is the rotation product
// for the draws taken z, y, x (angles), then z, y, x (offsets).
TEST_F(CameraManagerTest, ShakeMatchesTheRotationProductOnEveryAxis)
{
    // Every amplitude differs from the others, so a swapped axis or a changed draw order shows up
    // in the matrix.
    m_pManager->m_ShakeAngles = OvVector3(4.0f, 7.0f, 11.0f);
    m_pManager->m_ShakeOffsets = OvVector3(0.5f, 1.5f, 2.5f);
    m_pClock->m_uiFrameCount = 9;
    std::srand(123);
    ASSERT_EQ(m_pManager->UpdateShake(), 1);
    // Rewinds the sequence to the first draw; no other rand call may come between this line and
    // ExpectedShake.
    std::srand(123);
    const OvMatrix44 expected = ExpectedShake(m_pManager->m_ShakeAngles, m_pManager->m_ShakeOffsets);
    const OvMatrix44& m = m_pManager->GetShakeMatrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.m[r][c], expected.m[r][c], 1e-6f) << r << "," << c;
}

TEST_F(CameraManagerTest, ShakeSkipsPausedAndRepeatedFramesAndIsIdentityWithoutAmplitude)
{
    m_pManager->m_ShakeAngles = OvVector3(5.0f, 5.0f, 5.0f);
    m_pManager->m_ShakeOffsets = OvVector3(1.0f, 1.0f, 1.0f);
    m_pClock->m_uiFrameCount = 3;
    ASSERT_EQ(m_pManager->UpdateShake(), 1);
    // Taken by value, so later updates cannot change what the paused matrix is compared with.
    const OvMatrix44 kept = m_pManager->GetShakeMatrix();
    EXPECT_EQ(m_pManager->UpdateShake(), 0);   // same frame

    // The frame moves on first, so the refusal below can only come from the pause and not from a
    // repeated frame.
    m_pClock->m_uiFrameCount = 4;
    m_pClock->m_bPaused = 1;
    EXPECT_EQ(m_pManager->UpdateShake(), 0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m_pManager->GetShakeMatrix().m[r][c], kept.m[r][c]);
    // Frame 4 is still accepted here, which shows that the refused call did not mark it as
    // handled.
    m_pClock->m_iStepFrames = 1;   // a single step runs
    EXPECT_EQ(m_pManager->UpdateShake(), 1);

    m_pClock->m_bPaused = 0;
    m_pClock->m_uiFrameCount = 5;
    m_pManager->m_ShakeAngles = OvVector3();
    m_pManager->m_ShakeOffsets = OvVector3();
    // Zero amplitudes still count as an update: the matrix is rewritten to identity and does not
    // keep the earlier shake.
    ASSERT_EQ(m_pManager->UpdateShake(), 1);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m_pManager->GetShakeMatrix().m[r][c], OvMatrix44::Identity.m[r][c]);
}

TEST_F(CameraManagerTest, ShakeMultipliesEveryView)
{
    OvSgCameraNode* pCamera = MakeCamera();
    // Only the z offset is set, so the shake is a pure translation, and with the camera at the
    // origin it arrives unchanged in the view's row 3.
    m_pManager->m_ShakeOffsets = OvVector3(0.0f, 0.0f, 1.0f);
    m_pClock->m_uiFrameCount = 1;
    std::srand(5);
    // Has to run before the camera's Update, which builds the view with the shake matrix current
    // at that moment.
    m_pManager->UpdateShake();
    pCamera->Update();
    EXPECT_FLOAT_EQ(pCamera->m_View.m[3][2], m_pManager->GetShakeMatrix().m[3][2]);
}

TEST_F(CameraManagerTest, DetachAreaNullDetachesParentedCamerasAndReleasesAreas)
{
    OvSgCameraNode* pParented = m_pManager->CreateCamera();
    OvSgCameraNode* pFree = m_pManager->CreateCamera();
    OvSgNode* pArea = new OvSgNode;
    pArea->AddRef();
    OvSgNode* pOtherArea = new OvSgNode;
    pOtherArea->AddRef();
    pArea->AddChild(pParented);
    pParented->SetCurrentArea(pOtherArea);
    pFree->SetCurrentArea(pOtherArea);
    // One reference from the test and one from each camera whose current area this is.
    EXPECT_EQ(pOtherArea->GetRefCount(), 3);

    m_pManager->DetachArea(pOtherArea);   // not the parent: stays linked, areas dropped
    EXPECT_EQ(pParented->GetParent(), pArea);
    // Both cameras let the area go, including the one that stays linked under a different parent.
    EXPECT_EQ(pOtherArea->GetRefCount(), 1);

    // Makes the parent the current area too, so the null call has both a tree link and an area
    // reference to undo.
    pParented->SetCurrentArea(pArea);
    m_pManager->DetachArea(nullptr);
    EXPECT_EQ(pParented->GetParent(), nullptr);
    EXPECT_EQ(pParented->GetCurrentArea(), nullptr);
    EXPECT_EQ(pArea->GetFirstChild(), nullptr);

    // Cameras from CreateCamera are not in the fixture's list, so the test releases them itself,
    // along with its own references to the areas.
    OvNodeBase::Release(pParented);
    OvNodeBase::Release(pFree);
    OvNodeBase::Release(pArea);
    OvNodeBase::Release(pOtherArea);
}
