/*
 * Checks the follow camera of the adventure game: its attribute record, its springs, orbit and
 * slide, the elevation limits, scripted shots, collision probes, the whole frame and the debug
 * view. Most tests write targets and spring values straight into the controller, call one step
 * such as Orbit, SpringPass or Probe, and read the result back from the springs; the frame tests
 * call Update and read the camera's local matrix. The fixture swaps the global clock and camera
 * manager for the length of a test and owns a private collision world. Update has to run once
 * before Probe or CollisionProbes is called directly, because it makes the ray they use. Frame
 * copies of the followed node are set by hand, so a test decides what counts as motion.
 */
#include "game/OvSgAdventureGame_CameraController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvSgTransformNode.h"
#include "core/OvTestApplication.h"
#include "game/OvAdventureGameManager.h"
#include "physics/OvCollShapeBox.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvCollisionObject.h"
#include "physics/OvCollisionRay.h"
#include "physics/OvPhysicsManager.h"
#include "platform/OvPlayerInputOptions.h"
#include "render/OvEntityStandIns.h"
#include "render/debug/OvRecordingDebugManager.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManager.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
// Absolute tolerance in world units or radians. Checks that go through a ray hit or an inverse
// trigonometric function pass a wider one, as rounding grows there.
constexpr float kTolerance = 1e-5f;
// Switches off the probes and the distance clamp, two steps of NormalUpdate that would otherwise
// also move the position, so what is left comes from the springs, the orbit, the slide and the
// elevation limit.
constexpr uint32_t kStill = OV_CAMCTRL_NO_COLLISION | OV_CAMCTRL_NO_APPLY_DISTANCE;

// Compares component by component with non-fatal checks, so one failure still reports the other
// axes.
void ExpectNear(const OvVector3& actual, const OvVector3& expected, float fTolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, fTolerance);
    EXPECT_NEAR(actual.y, expected.y, fTolerance);
    EXPECT_NEAR(actual.z, expected.z, fTolerance);
}

// For matrix rows: w is dropped, so a test that cares about it has to check it on its own.
void ExpectNear(const OvVector4& actual, const OvVector3& expected)
{
    ExpectNear(OvVector3(actual.x, actual.y, actual.z), expected);
}

// The clamp is needed because rounding can push the cosine of nearly parallel vectors just past 1,
// where acos gives NaN. Neither vector may have zero length, as the lengths are divided by.
float AngleBetween(const OvVector3& a, const OvVector3& b)
{
    return std::acos(std::clamp(a.Dot(b) / (a.Length() * b.Length()), -1.0f, 1.0f));
}

// Builds a controller with its camera, game manager, clock and empty collision world for each
// test, and holds one reference on each node it makes. The followed node exists from the start but
// is handed to the controller only by tests that call SetTarget, so the others run without a
// target.
class CameraControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The frame-buffer index is global and selects the matrix copy that is read and written
        // here, so it is reset to keep one test's flips out of the next.
        OvResetFrameBufferIndex();
        OvCollisionCache::Install();
        m_pPhysics = std::make_unique<OvPhysicsManager>();
        // The physics manager belongs to a unique_ptr, and the clock and game are plain members.
        // None of them lives by its reference count, and each is marked static before it is used.
        m_pPhysics->m_uiExtFlags |= Bnf_Static;
        m_Clock.m_uiExtFlags |= Bnf_Static;
        // The global clock pointer is kept and put back in TearDown; left alone it would point at
        // a member of a destroyed fixture once the test ends.
        m_pSavedClock = OvClockManager::s_pInstance;
        OvClockManager::s_pInstance = &m_Clock;
        m_pSavedCameras = OvCameraManager::s_pInstance;
        // With no camera manager there is no debug camera either, which the list of calls expected
        // from DebugRender depends on.
        OvCameraManager::s_pInstance = nullptr;
        m_Game.m_uiExtFlags |= Bnf_Static;
        m_pCamera = Counted(new OvSgCameraNode);
        m_pTarget = Counted(new OvSgTransformNode);
        m_pController = Counted(new OvSgAdventureGame_CameraController);
        m_pController->SetGameManager(&m_Game);
        m_pController->SetCamera(m_pCamera);
    }
    void TearDown() override
    {
        // Order matters here: the bodies leave the world before they are deleted, and the nodes,
        // the controller with its ray among them, are released while the physics manager still
        // exists. Resetting the manager first would leave m_pPhysics null for RemoveObject.
        for (OvCollisionObject* pObject : m_Objects)
        {
            m_pPhysics->m_World.RemoveObject(pObject);
            delete pObject;
        }
        for (OvNodeBase* pNode : m_Nodes)
            OvNodeBase::Release(pNode);
        m_pPhysics.reset();
        OvClockManager::s_pInstance = m_pSavedClock;
        OvCameraManager::s_pInstance = m_pSavedCameras;
    }
    // Takes the fixture's single reference and records the node for release in TearDown. A count
    // of 1 therefore means that nobody else holds the node, which the test of the shot's nodes
    // uses to see the controller let go.
    template <typename T>
    T* Counted(T* pNode)
    {
        pNode->AddRef();
        m_Nodes.push_back(pNode);
        return pNode;
    }
    // A static box in the collision world (shape group 1, which the probes look for).
    void AddBox(const OvVector3& centre, const OvVector3& halfExtents)
    {
        // The extents are half sizes: a box centred at z -2 with 0.05 has its faces at -1.95 and
        // -2.05.
        auto* pShape = new OvCollShapeBox(halfExtents);
        pShape->SetCollisionGroup(1);
        auto* pObject = new OvCollisionObject;
        pObject->SetShape(pShape);
        // A default matrix is the identity, so writing the translation row alone gives an
        // axis-aligned box.
        OvMatrix44 m;
        m.SetRow(3, centre);
        pObject->SetTransform(m, true);
        m_pPhysics->m_World.AddObject(pObject);
        m_Objects.push_back(pObject);
    }
    // The followed node at a position this frame and another the frame before.
    void PlaceTarget(const OvVector3& now, const OvVector3& before = OvVector3())
    {
        // Row 3 is the translation. Both frame copies are written on each call, so no position
        // from an earlier case stays in the other copy.
        m_pTarget->GetWorldMatrix(FrameBufferIndex.load()).SetRow(3, now);
        m_pTarget->GetWorldMatrix(OtherFrameBufferIndex.load()).SetRow(3, before);
    }
    // Following the target, every spring frozen (strength 0), so a step changes
    // only what the step under test changes.
    void FollowFrozen()
    {
        // Strength 0 with critical damping leaves value and velocity as they are, which the spring
        // table shows in its frozen case. The position spring is frozen as well, so a test that
        // wants the camera elsewhere has to write Position() itself.
        m_pController->SetTarget(m_pTarget);
        m_pController->m_bFollowTarget = 1;
        for (OvSpring* pSpring : {&c().m_DistanceSpring, &c().m_ActualDistanceSpring, &c().m_ElevationSpring,
                                  &c().m_BearingSpring, &c().m_MinElevationSpring, &c().m_MaxElevationSpring})
            pSpring->m_fStrength = 0.0f;
        for (OvVectorSpring* pSpring : {&c().m_PositionSpring, &c().m_LookAtSpring, &c().m_LookAtOffsetSpring})
            pSpring->m_fStrength = 0.0f;
    }
    OvSgAdventureGame_CameraController& c() { return *m_pController; }
    // A reference to the position spring's value, which is the camera's current position.
    // Assigning to it moves the camera at once, without touching the spring's velocity or the
    // position target.
    OvVector3& Position() { return m_pController->m_PositionSpring.m_vValue; }

    // Members are destroyed in reverse order, so the application outlives the clock and the game
    // declared after it.
    OvApp m_App;
    std::unique_ptr<OvPhysicsManager> m_pPhysics;
    OvClockManager m_Clock;
    OvAdventureGameManager m_Game;
    OvNodeBase* m_pSavedClock = nullptr;
    OvNodeBase* m_pSavedCameras = nullptr;
    OvSgCameraNode* m_pCamera = nullptr;
    OvSgTransformNode* m_pTarget = nullptr;
    OvSgAdventureGame_CameraController* m_pController = nullptr;
    std::vector<OvNodeBase*> m_Nodes;
    std::vector<OvCollisionObject*> m_Objects;
};
}  // namespace

// --- Class records -------------------------------------------------------------------------------

TEST(CameraControllerRecordsTest, IdsIconAndTheNotSavedAttributesUnderTheirHeaders)
{
    OvTestBuildAndNumberClasses();
    OvTestApplication app;
    for (OV_RTTI* pRecord : {&OvDefAdventureGame_CameraController::s_Rtti, &OvSgAdventureGame_CameraController::s_Rtti})
    {
        SCOPED_TRACE(pRecord->GetName());
        EXPECT_STREQ(pRecord->m_pcIcon, "Icons/OvCameraNode.bmp");
        EXPECT_EQ(pRecord->GetManagerSlot(), &g_pAdventureGameManagerSlot);
    }
    // The two ids differ only in the case of the last letter, so a comparison that ignored case
    // would confuse the definition with the node class.
    EXPECT_EQ(OvDefAdventureGame_CameraController::s_Rtti.GetClassId(), OvMakeClassId("OACC"));
    EXPECT_EQ(OvSgAdventureGame_CameraController::s_Rtti.GetClassId(), OvMakeClassId("OACc"));
    EXPECT_STREQ(OvDefAdventureGame_CameraController::s_Rtti.GetParent()->GetName(), "OvDefNode");
    EXPECT_STREQ(OvSgAdventureGame_CameraController::s_Rtti.GetParent()->GetName(), "OvSgNode");
    // The definition class adds no attributes; the list checked below sits on the node class
    // alone.
    EXPECT_EQ(OvDefAdventureGame_CameraController::s_Rtti.m_RootAttribute.GetChildCount(), 0);

    // The order carries meaning: an entry's index is the bit its attribute must edit. Putting a
    // name in the middle shifts the expected bit of each one after it.
    const std::vector<std::string> flags = {"DisableSlideAroundTarget", "DisableApplySetDistance",
                                            "DisablePhysicsCollision", "SpringLerp",
                                            "ForceCurrentLookAtToTarget", "ForceCurrentPositionToTarget",
                                            "DisableFollowRotate", "DisableTargetPhysics", "DisableCurrentPhysics"};
    std::vector<std::string> expected = {
        "SpringStrengths", "PositionStrength", "LookAtStrength", "LookAtOffsetStrength", "DistanceStrength",
        "ElevationStrength", "BearingStrength", "CurrentActualDistanceStrength", "CurrentMinElevationStrength",
        "CurrentMaxElevationStrength", "Bounds", "BearingMin", "BearingMax", "ElevationMin", "ElevationMax",
        "DistanceMin", "DistanceMax", "SwingRadiusOutter", "CurrentTargets", "TargetDistance", "UserInput",
        "UserInputMulX", "UserInputMulY", "ElevationSpeedLimit", "BearingSpeedLimit", "Flags"};
    expected.insert(expected.end(), flags.begin(), flags.end());
    expected.insert(expected.end(), {"Physics", "WallOffsetRadius"});
    // Walks the root's direct children, where the headers such as "Bounds" and "Physics" stand
    // beside the values they introduce. The whole sequence is compared, so an added, removed or
    // moved attribute fails the test.
    const OvAttribute& rRoot = OvSgAdventureGame_CameraController::s_Rtti.m_RootAttribute;
    std::vector<std::string> names;
    for (int32_t i = 0; i < rRoot.GetChildCount(); ++i)
    {
        const OvAttribute* pAttribute = rRoot.GetChild(i);
        names.push_back(pAttribute->m_Name.GetCString());
        EXPECT_TRUE(pAttribute->HasFlag(ATTR_NOT_SAVED)) << names.back();
    }
    EXPECT_EQ(names, expected);
    // Each flag attribute edits its own bit, in bit order.
    for (int32_t i = 0; i < int32_t(flags.size()); ++i)
        EXPECT_EQ(rRoot.FindChild(flags[size_t(i)].c_str())->m_iBitIndex, i) << flags[size_t(i)];
}

// --- Springs ------------------------------------------------------------------------------------

TEST(OvSpringTest, StepsFollowLerpCriticalAndStoredDamping)
{
    // In the cases the spring starts at value 0 and steps toward 1. In lerp mode the value goes
    // the fraction k dt of the way, 10 x 0.05 = 0.5 in the second case. Critical damping uses c =
    // 2 sqrt(k), so k = 400 gives 2 x 20 = 40 and the step is capped at 1 / 40 = 0.025 s.
    const struct Case
    {
        const char* pcName;
        float fStrength, fDamping;
        uint32_t bCritical;
        bool bLerp;
        float fDt, fVelocity;
        float fExpectedValue, fExpectedVelocity, fExpectedDamping;
    } cases[] = {
        // k dt >= 1: the whole way at once, the velocity left alone.
        {"lerp", 10.0f, 1.0f, 1, true, 0.1f, 7.0f, 1.0f, 7.0f, 1.0f},
        {"lerp part way", 10.0f, 1.0f, 1, true, 0.05f, 0.0f, 0.5f, 0.0f, 1.0f},
        // c = 40: a 0.1 s frame moves only 0.025 s: v = 400 x 0.025, x = v x 0.025.
        {"critical k 400", 400.0f, 0.0f, 1, false, 0.1f, 0.0f, 0.25f, 10.0f, 40.0f},
        {"strength 0 frozen", 0.0f, 3.0f, 1, false, 0.1f, 2.0f, 0.0f, 2.0f, 0.0f},
        // The stored damping: v = 2 + (10 - 1 x 2) x 0.1, x = v x 0.1.
        {"stored damping", 10.0f, 1.0f, 0, false, 0.1f, 2.0f, 0.28f, 2.8f, 1.0f},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.pcName);
        OvSpring spring;
        spring.m_fStrength = t.fStrength;
        spring.m_fDamping = t.fDamping;
        spring.m_bCriticalDamping = t.bCritical;
        spring.m_fVelocity = t.fVelocity;
        spring.Step(1.0f, t.fDt, t.bLerp);
        EXPECT_NEAR(spring.m_fValue, t.fExpectedValue, kTolerance);
        EXPECT_NEAR(spring.m_fVelocity, t.fExpectedVelocity, kTolerance);
        // Damping is an output as well: a critically damped step writes the computed c back, so
        // the frozen case turns 3 into 0. A lerp step leaves the stored 1 alone even with the
        // critical flag set.
        EXPECT_NEAR(spring.m_fDamping, t.fExpectedDamping, kTolerance);

        // The vector spring must follow the same numbers. Only y is driven, so the comparison also
        // shows that x and z stay at 0.
        OvVectorSpring vector;
        vector.m_fStrength = t.fStrength;
        vector.m_fDamping = t.fDamping;
        vector.m_bCriticalDamping = t.bCritical;
        vector.m_vVelocity = OvVector3(0.0f, t.fVelocity, 0.0f);
        vector.Step(OvVector3(0.0f, 1.0f, 0.0f), t.fDt, t.bLerp);
        ExpectNear(vector.m_vValue, OvVector3(0.0f, t.fExpectedValue, 0.0f));
    }
}

TEST_F(CameraControllerTest, WithSpringLerpEveryListedSpringReachesItsTargetInOneFrame)
{
    c().m_uiFlags = OV_CAMCTRL_SPRING_LERP;
    c().m_fBearingTarget = 0.1f;
    c().m_fElevationTarget = -0.2f;
    c().TargetDistance = 5.0f;
    c().m_vPositionTarget = OvVector3(1, 2, 3);
    c().m_vLookAtTarget = OvVector3(4, 5, 6);
    c().m_vLookAtOffsetTarget = OvVector3(0, 1, 0);
    // Left over on purpose: a lerp step moves the value and must not use or clear the velocity, so
    // 3 is expected again after the pass.
    c().m_BearingSpring.m_fVelocity = 3.0f;
    // The look-at offset's strength is 1: a frame of 1 s is the one that reaches it.
    c().SpringPass(1.0f);
    EXPECT_FLOAT_EQ(c().m_BearingSpring.m_fValue, 0.1f);
    EXPECT_FLOAT_EQ(c().m_BearingSpring.m_fVelocity, 3.0f);
    EXPECT_FLOAT_EQ(c().m_ElevationSpring.m_fValue, -0.2f);
    EXPECT_FLOAT_EQ(c().m_DistanceSpring.m_fValue, 5.0f);
    ExpectNear(Position(), OvVector3(1, 2, 3));
    ExpectNear(c().m_LookAtSpring.m_vValue, OvVector3(4, 5, 6));
    ExpectNear(c().m_LookAtOffsetSpring.m_vValue, OvVector3(0, 1, 0));
}

TEST_F(CameraControllerTest, TheDistanceIsClampedAndTheCurrentPositionPutAtIt)
{
    // The distance spring's value stays within its limits.
    c().m_uiFlags = OV_CAMCTRL_SPRING_LERP;
    // The lerp would carry the distance spring all the way to 20; the limit of 5 cuts it there.
    // DistanceMax stays at 5 for the loop that follows, which is where its expected position comes
    // from.
    c().TargetDistance = 20.0f;
    c().DistanceMax = 5.0f;
    c().SpringPass(1.0f);
    EXPECT_FLOAT_EQ(c().m_DistanceSpring.m_fValue, 5.0f);

    // No target: the position stays where it is except for the distance clamp,
    // and the actual-distance spring steps from the clamped distance.
    for (const bool bDisabled : {false, true})
    {
        SCOPED_TRACE(bDisabled);
        c().m_uiFlags = OV_CAMCTRL_NO_COLLISION | (bDisabled ? OV_CAMCTRL_NO_APPLY_DISTANCE : 0u);
        // Frozen, so that only the distance clamp can move the camera.
        c().m_PositionSpring.m_fStrength = 0.0f;
        // The look point is still the origin, so the camera starts 10 units away, twice the
        // allowed distance, and has to come in to z -5.
        c().m_vPositionTarget = Position() = OvVector3(0, 0, -10);
        c().TargetDistance = 3.0f;
        c().m_DistanceSpring.Snap(3.0f);
        // A value of 1 that the clamp has to replace: the step must begin from the clamped
        // distance 5. When applying the distance is switched off, the spring is not stepped and
        // the 1 survives.
        c().m_ActualDistanceSpring.Snap(1.0f);
        c().NormalUpdate(0.01f);
        if (bDisabled)
        {
            ExpectNear(Position(), OvVector3(0, 0, -10));
            EXPECT_FLOAT_EQ(c().m_ActualDistanceSpring.m_fValue, 1.0f);
            continue;
        }
        ExpectNear(Position(), OvVector3(0, 0, -5));
        // From 5 toward 3 with k 10 and a 0.01 s frame: v = -0.2, x = 5 - 0.002.
        EXPECT_NEAR(c().m_ActualDistanceSpring.m_fValue, 4.998f, kTolerance);
    }
}

// --- Orbit, slide and limits --------------------------------------------------------------------

TEST_F(CameraControllerTest, TheOrbitTurnsAtMostAtItsSpeedLimits)
{
    FollowFrozen();
    PlaceTarget(OvVector3(), OvVector3());
    // At this frame time the limits are about 0.105 rad for bearing and 0.026 rad for elevation. A
    // spring value of 1 rad is cut to them, while 0.05 rad of bearing passes whole.
    constexpr float kDt = 0.0167f;
    const struct Case
    {
        float fBearing, fElevation, fExpectedTurn;
    } cases[] = {
        {1.0f, 0.0f, 2.0f * 3.14159265f * kDt},   // 360 degrees per second
        {-1.0f, 0.0f, 2.0f * 3.14159265f * kDt},
        {0.0f, 1.0f, 0.5f * 3.14159265f * kDt},   // 90 degrees per second
        {0.05f, 0.0f, 0.05f},                      // within the limit
    };
    for (const Case& t : cases)
    {
        // Folds both inputs into one number that differs from case to case: 1, -1, 10 and 0.05.
        SCOPED_TRACE(t.fBearing + 10.0f * t.fElevation);
        const OvVector3 before(0, 0, -3);
        c().m_vPositionTarget = before;
        c().m_DistanceSpring.Snap(3.0f);
        c().m_BearingSpring.Snap(t.fBearing);
        c().m_ElevationSpring.Snap(t.fElevation);
        c().Orbit(kDt);
        // Measures the size of the turn, not its direction, so the cases for 1 and -1 expect the
        // same angle. The length check after it shows that the point was rotated about the target
        // and not shifted.
        EXPECT_NEAR(AngleBetween(before, c().m_vPositionTarget), t.fExpectedTurn, 1e-4f);
        EXPECT_NEAR(c().m_vPositionTarget.Length(), 3.0f, kTolerance);
    }
}

// The swing round cover is counted apart from the player's own turning, as
// far as it has reached the camera through the springs: the camera's bearing
// less that count (the bearing a walk goes by) stays where it stood before the
// swing, frame by frame, while a turn by the player moves it, at 60 frames a
// second and at 120 ms a frame. A new start of the walk's axes keeps out only
// the swing not yet at the camera, and a snap forgets the swing.
TEST_F(CameraControllerTest, TheSwingRoundCoverTurnsNoWalkAndThePlayersTurnDoes)
{
    m_pController->SetTarget(m_pTarget);
    m_pController->m_bFollowTarget = 1;
    c().m_uiFlags = kStill;
    PlaceTarget(OvVector3(), OvVector3());
    const OvVector3 L(0, 1.75f, 0);
    // The bearing is taken in the horizontal plane about the look point, so changes of height do
    // not count.
    auto bearing = [&L](const OvVector3& point) { return std::atan2(point.z - L.z, point.x - L.x); };
    // Brings a difference into the range from -pi to pi. The camera starts at about -pi / 2 and
    // may cross the seam of atan2, where a plain difference would be off by a whole turn.
    auto wrapped = [](float a) { return std::remainder(a, 2.0f * 3.14159265f); };
    constexpr float kSwingRate = 3.14159265f;   // 180 degrees a second
    // The counts are rounded to whole frames. At 1/60 s that is 30 turning frames of 150, a
    // quarter turn in total; at 0.12 s it is 4 of 21, and 4 x 0.377 = 1.51 rad. The lower bound of
    // 1.3 rad further down leaves room for both.
    for (const float fDt : {1.0f / 60.0f, 0.12f})
        for (const bool bSwing : {true, false})
        {
            SCOPED_TRACE(std::to_string(fDt) + (bSwing ? " s a frame, the swing" : " s a frame, the player's turn"));
            c().m_vLookAtTarget = L;
            c().m_vPositionTarget = L + OvVector3(0, 0.5f, -3.0f);
            c().TargetDistance = 3.0f;
            c().m_fBearingTarget = c().m_fSwingBearingTarget = 0.0f;
            // Starts from rest at the targets and clears the swing counted in the previous round,
            // so the walk's bearing taken next is a clean reference.
            c().SnapSprings();
            const float fWalkBearing = bearing(Position());
            EXPECT_EQ(c().GetWalkAxesTurn(), 0.0f);
            // Half a second of turning, then two seconds for the springs to settle.
            const int iTurning = int(0.5f / fDt + 0.5f), iFrames = int(2.5f / fDt + 0.5f);
            float fWorst = 0.0f;
            for (int i = 0; i < iFrames; ++i)
            {
                // The bearing target is the turn wanted for this frame, not a running angle, so it
                // is set again on each frame and goes to 0 when the turning ends. Half a turn a
                // second stays below the orbit's limit of a full one.
                c().m_fBearingTarget = i < iTurning ? kSwingRate * fDt : 0.0f;
                // The share of this frame's turn that belongs to the swing: either the whole of it
                // or nothing.
                c().m_fSwingBearingTarget = bSwing ? c().m_fBearingTarget : 0.0f;
                c().NormalUpdate(fDt);
                const float fWalk = bearing(Position()) - c().GetWalkAxesTurn();
                // Keeps the worst error over the frames instead of the last one. The swing count
                // has to lag exactly as the camera does; if it ran ahead or behind, the error
                // would show in mid-turn and be gone once both had settled.
                fWorst = std::max(fWorst, std::fabs(wrapped(fWalk - fWalkBearing)));
            }
            const float fCameraTurn = wrapped(bearing(Position()) - fWalkBearing);
            EXPECT_GT(std::fabs(fCameraTurn), 1.3f) << "the camera turned about 90 degrees";
            if (bSwing)
            {
                EXPECT_LT(fWorst, 0.03f) << "the walk's bearing moved with the swing (rad)";
                EXPECT_NEAR(c().GetWalkAxesTurn(), fCameraTurn, 0.01f);
            }
            else
                EXPECT_EQ(c().GetWalkAxesTurn(), 0.0f);
        }

    // The walk's axes set again in mid-swing: what has reached the camera
    // is taken into them, what is still on its way stays out.
    c().m_fSwingTurnTarget = 0.5f;
    // Of a swing of 0.5 rad, 0.2 has arrived. Setting the axes takes those 0.2 in, so the turn
    // reads 0 and 0.5 - 0.2 = 0.3 remains as the target.
    c().m_SwingTurnSpring.m_fValue = 0.2f;
    c().SetWalkAxes(false);
    EXPECT_EQ(c().GetWalkAxesTurn(), 0.0f);
    EXPECT_NEAR(c().m_fSwingTurnTarget, 0.3f, kTolerance);
    c().SnapSprings();
    EXPECT_EQ(c().m_fSwingTurnTarget, 0.0f);
    EXPECT_EQ(c().GetWalkAxesTurn(), 0.0f);
}

TEST_F(CameraControllerTest, TheFollowedNodesMotionCarriesThePositionTargetUnlessItCrossesTheView)
{
    FollowFrozen();
    // The camera looks along z: its x axis is the world's.
    m_pCamera->GetWorldMatrix(FrameBufferIndex.load()) = OvMatrix44();
    const struct Case
    {
        const char* pcName;
        OvVector3 motion;
        uint32_t uiFlags;
        OvVector3 expectedShift;
    } cases[] = {
        {"across the view", OvVector3(0.1f, 0, 0), 0, OvVector3()},
        {"toward the camera", OvVector3(0, 0, -0.1f), 0, OvVector3(0, 0, -0.1f)},
        {"across, follow-rotate off", OvVector3(0.1f, 0, 0), OV_CAMCTRL_NO_FOLLOW_ROTATE, OvVector3(0.1f, 0, 0)},
        // A teleport without a snap: no walk goes 8 m in a frame.
        {"a jump toward the camera", OvVector3(0, 0, -8.0f), 0, OvVector3()},
        {"a jump, follow-rotate off", OvVector3(8.0f, 0, 0), OV_CAMCTRL_NO_FOLLOW_ROTATE, OvVector3()},
    };
    // The motion is the node's move since the controller's last frame, whichever
    // of its two frame copies the frame index names as the newer: a scene that
    // updates the node after the controller leaves the older one there.
    for (const bool bOlderCopyCurrent : {false, true})
        for (const Case& t : cases)
        {
            SCOPED_TRACE(std::string(t.pcName) + (bOlderCopyCurrent ? ", older copy current" : ""));
            c().m_uiFlags = t.uiFlags;
            // Makes the controller forget where it last saw the node, so the first Orbit of a case
            // only records the position and the case before it cannot leak in as motion.
            c().SnapSprings();
            c().m_DistanceSpring.Snap(3.0f);
            c().m_BearingSpring.Snap(0.0f);
            c().m_ElevationSpring.Snap(0.0f);
            const OvVector3 start(0, 0, 5);
            PlaceTarget(start, bOlderCopyCurrent ? start - t.motion : start);
            c().m_vPositionTarget = OvVector3(0, 0, -3);
            c().Orbit(0.02f);
            ExpectNear(c().m_vPositionTarget, OvVector3(0, 0, -3));   // the first sight: no motion yet
            // For the move toward the camera with the older copy current, the node goes from z 5
            // to 4.9 in the current copy while the other copy holds 4.8. Taking the difference of
            // the two copies would give +0.1, the wrong sign; the controller's own last position
            // gives -0.1.
            PlaceTarget(start + t.motion, bOlderCopyCurrent ? start + t.motion * 2.0f : start);
            // Set again so that the shift is measured from a known point, whatever the first Orbit
            // did.
            c().m_vPositionTarget = OvVector3(0, 0, -3);
            c().Orbit(0.02f);
            ExpectNear(c().m_vPositionTarget, OvVector3(0, 0, -3) + t.expectedShift);
        }
    // A snap (after a placement or a restore) carries nothing of the jump.
    c().m_uiFlags = OV_CAMCTRL_NO_FOLLOW_ROTATE;
    // The last case left the node at (8, 0, 5), and it is placed next at (4, 0, 4). Follow-rotate
    // is off, so sideways motion would be carried too if the snap had not dropped the old
    // position.
    c().SnapSprings();
    PlaceTarget(OvVector3(4, 0, 4));
    c().m_vPositionTarget = OvVector3(0, 0, -3);
    c().Orbit(0.02f);
    ExpectNear(c().m_vPositionTarget, OvVector3(0, 0, -3));
}

TEST_F(CameraControllerTest, TheCameraSlidesUpOnlyWhenCloseAndThePositionTargetLiesBeyond)
{
    FollowFrozen();
    PlaceTarget(OvVector3(), OvVector3());
    // With no lower limit the distance clamp cannot interfere with the camera standing at 1.
    c().DistanceMin = 0.0f;
    c().SwingRadiusOutter = 2.0f;
    constexpr float kDt = 0.1f;
    const struct Case
    {
        const char* pcName;
        float fDistance;
        OvVector3 positionTarget;
        uint32_t uiFlags;
        float fExpectedRise;   // units per second
    } cases[] = {
        {"at 1", 1.0f, OvVector3(0, 0, 3), kStill, 0.5f},
        {"at 2", 2.0f, OvVector3(0, 0, 3), kStill, 0.0f},
        {"at 3", 3.0f, OvVector3(0, 0, 3), kStill, 0.0f},
        {"target not beyond", 1.0f, OvVector3(0, 0, -3), kStill, 0.0f},
        {"slide off", 1.0f, OvVector3(0, 0, 3), kStill | OV_CAMCTRL_NO_SLIDE, 0.0f},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.pcName);
        c().m_uiFlags = t.uiFlags;
        c().m_vPositionTarget = t.positionTarget;
        c().m_DistanceSpring.Snap(3.0f);
        // The camera stands on the negative z side of the followed node, so a position target at z
        // +3 lies beyond the node and one at -3 on the camera's own side. At distance 2 the camera
        // is exactly on the swing radius and already gets no rise.
        Position() = OvVector3(0, 0, -t.fDistance);
        c().NormalUpdate(kDt);
        // At distance 1 the rise is 0.5 x 0.1 = 0.05 for the frame; x and z must not change.
        ExpectNear(Position(), OvVector3(0, t.fExpectedRise * kDt, -t.fDistance));
    }
}

TEST_F(CameraControllerTest, ElevationsBeyondTheLimitsArePulledBackAtTheSameDistance)
{
    const OvVector3 centre(1, 2, 3);
    const float fUp = std::sin(70.0f * 3.14159265f / 180.0f);
    const float fOut = std::cos(70.0f * 3.14159265f / 180.0f);
    // The direction has unit length, as 0.6 and 0.8 are the legs of a right triangle with
    // hypotenuse 1. The point is therefore exactly 4 from the centre, at 70 degrees.
    OvVector3 point = centre + OvVector3(0.6f * fOut, fUp, 0.8f * fOut) * 4.0f;
    ASSERT_TRUE(c().LimitElevation(point, centre));
    const OvVector3 v = point - centre;
    EXPECT_NEAR(v.Length(), 4.0f, kTolerance);
    EXPECT_NEAR(std::asin(v.y / 4.0f) * 180.0f / 3.14159265f, 60.0f, 1e-3f);
    // The ratio 0.6 / 0.8 survives, so the pull back changes the elevation and not the bearing.
    EXPECT_NEAR(v.x / v.z, 0.75f, kTolerance);
    OvVector3 below = centre + OvVector3(0, -1, 1);   // -45 degrees, lower limit -25
    ASSERT_TRUE(c().LimitElevation(below, centre));
    EXPECT_NEAR(std::asin((below - centre).y / std::sqrt(2.0f)) * 180.0f / 3.14159265f, -25.0f, 1e-3f);
    // About 26.6 degrees up, between the limits of -25 and 60, so the call reports that nothing
    // was changed.
    OvVector3 inside = centre + OvVector3(0, 1, 2);
    EXPECT_FALSE(c().LimitElevation(inside, centre));

    // For the current position the motion that took it there stops.
    FollowFrozen();
    PlaceTarget(OvVector3(), OvVector3());
    c().m_uiFlags = kStill;
    c().m_vPositionTarget = OvVector3(0, 0, -3);
    c().m_DistanceSpring.Snap(3.0f);
    // The same 70 degrees, now for the camera itself at distance 3. The frozen position spring
    // would keep its velocity of (1, 1, 1), so the zero found later can only come from the limit.
    Position() = OvVector3(0, fUp, -fOut) * 3.0f;
    c().m_PositionSpring.m_vVelocity = OvVector3(1, 1, 1);
    // Small enough to turn the camera by next to nothing, yet not zero, so the check that the
    // limit cleared it means something.
    c().m_ElevationSpring.m_fValue = 1e-4f;
    c().m_ElevationSpring.m_fVelocity = 2.0f;
    c().NormalUpdate(0.01f);
    EXPECT_NEAR(std::asin(Position().y / 3.0f) * 180.0f / 3.14159265f, 60.0f, 1e-3f);
    ExpectNear(c().m_PositionSpring.m_vVelocity, OvVector3());
    EXPECT_EQ(c().m_ElevationSpring.m_fValue, 0.0f);
    EXPECT_EQ(c().m_ElevationSpring.m_fVelocity, 0.0f);
}

// --- Point of interest ------------------------------------------------------------------------

TEST(OvPoiBlendWeightTest, RisesFromZeroThroughHalfToOne)
{
    EXPECT_NEAR(OvPoiBlendWeight(0.0f), 0.0f, kTolerance);
    EXPECT_NEAR(OvPoiBlendWeight(0.5f), 0.5f, kTolerance);
    EXPECT_NEAR(OvPoiBlendWeight(1.0f), 1.0f, kTolerance);
    // Tells an eased curve from a straight line, which would pass the three checks above.
    EXPECT_LT(OvPoiBlendWeight(0.25f), 0.25f);
}

TEST_F(CameraControllerTest, AShotBlendsInHoldsAndBlendsOutByItsTimer)
{
    c().m_uiFlags = OV_CAMCTRL_NO_COLLISION;
    c().m_vPositionTarget = OvVector3(0, 0, -3);
    c().m_vLookAtTarget = OvVector3(0, 1, 0);
    c().SetPOIPosition(OvVector3(10, 0, 0));
    c().SetPOILookAt(OvVector3(10, 0, 5));
    // Blend in, hold and blend out last one second each, and the updates below advance by half a
    // second. A phase ends only when its timer has passed its length, so the blend in still stands
    // at full weight on its second update.
    c().SetPOITimes(1.0f, 1.0f, 1.0f);
    c().SetPOIShot(0.0f, OV_POI_BLEND_IN);
    const struct Step
    {
        int32_t iState;
        OvVector3 position;
    } steps[] = {
        {OV_POI_BLEND_IN, OvVector3(5, 0, -1.5f)},   // half way in: weight 0.5
        {OV_POI_BLEND_IN, OvVector3(10, 0, 0)},      // timer 1.0 has not passed 1.0
        {OV_POI_HOLD, OvVector3(10, 0, 0)},
        {OV_POI_HOLD, OvVector3(10, 0, 0)},
        {OV_POI_BLEND_OUT, OvVector3(10, 0, 0)},     // hold reached: out from here
        {OV_POI_BLEND_OUT, OvVector3(5, 0, -1.5f)},
        {OV_POI_BLEND_OUT, OvVector3(0, 0, -3)},
        {OV_POI_OFF, OvVector3(0, 0, -3)},
    };
    int i = 0;
    for (const Step& s : steps)
    {
        SCOPED_TRACE(i++);
        // Gives both springs a velocity before each update, so the zeros checked afterwards prove
        // that the shot stops them in each state, the closing one included. Otherwise the camera
        // would drift off when normal following resumes.
        c().m_PositionSpring.m_vVelocity = c().m_LookAtSpring.m_vVelocity = OvVector3(1, 1, 1);
        c().PoiUpdate(0.5f);
        EXPECT_EQ(c().m_iPoiState, s.iState);
        ExpectNear(Position(), s.position);
        ExpectNear(c().m_PositionSpring.m_vVelocity, OvVector3());
        ExpectNear(c().m_LookAtSpring.m_vVelocity, OvVector3());
    }
    // The lengths do not outlast the shot; they are back at 0 when it ends, so the next shot has
    // to set its own.
    EXPECT_EQ(c().m_fPoiBlendInTime, 0.0f);
    EXPECT_EQ(c().m_fPoiHoldTime, 0.0f);
    EXPECT_EQ(c().m_fPoiBlendOutTime, 0.0f);
}

TEST_F(CameraControllerTest, ANegativeHoldHoldsAndTheShotsNodesAreFollowedThenReleased)
{
    c().m_uiFlags = OV_CAMCTRL_NO_COLLISION;
    auto* pLook = Counted(new OvSgTransformNode);
    auto* pPlace = Counted(new OvSgTransformNode);
    c().SetPOILookAtNode(pLook);
    c().SetPOIPositionNode(pPlace);
    // One reference is the fixture's and one the controller's, which keeps the node alive for as
    // long as the shot needs it.
    EXPECT_EQ(pLook->GetRefCount(), 2);
    // A negative hold has no end: five updates of 10 s each leave the state at hold. Blend in and
    // out have no length here.
    c().SetPOITimes(0.0f, -1.0f, 0.0f);
    c().SetPOIShot(0.0f, OV_POI_HOLD);
    for (int i = 0; i < 5; ++i)
    {
        // The nodes move on each pass, and the camera has to be at the new place within the same
        // update, with no spring lag.
        const OvVector3 place(float(i), 0, 0);
        pPlace->GetWorldMatrix(FrameBufferIndex.load()).SetRow(3, place);
        pLook->GetWorldMatrix(FrameBufferIndex.load()).SetRow(3, place + OvVector3(0, 0, 1));
        c().PoiUpdate(10.0f);
        EXPECT_EQ(c().m_iPoiState, OV_POI_HOLD);
        ExpectNear(Position(), place);
        ExpectNear(c().m_LookAtSpring.m_vValue, place + OvVector3(0, 0, 1));
    }
    // Changing the negative hold to 0 lets the shot run out: the next update goes to blend out
    // and, as that has no length either, the one after it to off.
    c().m_fPoiHoldTime = 0.0f;
    c().PoiUpdate(0.1f);
    EXPECT_EQ(c().m_iPoiState, OV_POI_BLEND_OUT);
    c().PoiUpdate(0.1f);
    EXPECT_EQ(c().m_iPoiState, OV_POI_OFF);
    // Only the end of the shot drops the nodes. A pointer kept past this point would hold them
    // alive, and the counts would stay at 2.
    EXPECT_EQ(c().m_pPoiLookAtNode.Get(), nullptr);
    EXPECT_EQ(c().m_pPoiPositionNode.Get(), nullptr);
    EXPECT_EQ(pLook->GetRefCount(), 1);
    EXPECT_EQ(pPlace->GetRefCount(), 1);
}

// --- Collision -------------------------------------------------------------------------------

TEST_F(CameraControllerTest, AWallBetweenLookPointAndCameraKeepsTheCameraInFront)
{
    c().Update();   // makes the ray
    ASSERT_NE(c().GetCollisionRay(), nullptr);
    AddBox(OvVector3(0, 0, -2), OvVector3(5, 5, 0.05f));
    OvVector3 point(0, 0, -4);
    c().Probe(point, OvVector3(), false);
    // The hit at z -1.95 less the 0.2 wall offset along the ray.
    ExpectNear(point, OvVector3(0, 0, -1.75f), 1e-4f);
    // The other side of the look point, with no wall on the way: a probe without a hit must leave
    // the point alone.
    OvVector3 clear(0, 0, 1);
    c().Probe(clear, OvVector3(), false);
    ExpectNear(clear, OvVector3(0, 0, 1));
}

TEST_F(CameraControllerTest, NearPlaneCornersThatCrossAWallPushTheCameraBack)
{
    c().Update();
    // A wall at x 0.3 beside the line of sight: the main ray misses it, the two
    // right-hand corners of a 0.5 m near plane (90 degree fields) cross it.
    AddBox(OvVector3(0.35f, 0, 0), OvVector3(0.05f, 5, 5));
    // At 90 degrees the near plane is 0.5 x tan(45) = 0.5 wide to each side, and the inverse
    // aspect of 1 makes it square. The right-hand corners reach 0.2 past the wall's face at 0.3.
    m_pCamera->NearZ = 0.5f;
    m_pCamera->VertFov = m_pCamera->HorizFov = 90.0f;
    m_pCamera->m_fInvAspect = 1.0f;
    for (const uint32_t bPerspective : {1u, 0u})
    {
        SCOPED_TRACE(bPerspective);
        // The corner probes count only for a perspective camera; without the flag the same point
        // stays where it is.
        m_pCamera->Perspective = bPerspective;
        OvVector3 point(0, 0, -1);
        c().Probe(point, OvVector3(), true);
        // Each crossing corner corrects by (-0.2, -+0.2, 0).
        ExpectNear(point, bPerspective ? OvVector3(-0.4f, 0, -1) : OvVector3(0, 0, -1), 1e-4f);
    }
    // Probe 2 belongs to a crossing corner, and its hit lies on the wall's near face at 0.35 -
    // 0.05. Probe 0 crosses nothing and keeps a zero hit.
    EXPECT_NEAR(c().m_NearPlaneProbes[2].m_vHit.x, 0.3f, 1e-4f);
    ExpectNear(c().m_NearPlaneProbes[0].m_vHit, OvVector3());
}

TEST_F(CameraControllerTest, FlagBitsSkipTheirProbes)
{
    c().Update();
    AddBox(OvVector3(0, 0, -2), OvVector3(5, 5, 0.05f));
    const struct Case
    {
        uint32_t uiFlags;
        bool bTargetMoved, bCurrentMoved;
    } cases[] = {
        {0, true, true},
        {OV_CAMCTRL_NO_TARGET_PHYSICS, false, true},
        {OV_CAMCTRL_NO_CURRENT_PHYSICS, true, false},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.uiFlags);
        c().m_uiFlags = t.uiFlags;
        // Target and current position both start behind the wall. One that is probed ends in front
        // of it, at about -1.75, and one that is skipped stays at -4, so a threshold of -3
        // separates the two.
        c().m_vPositionTarget = Position() = OvVector3(0, 0, -4);
        c().CollisionProbes();
        EXPECT_EQ(c().m_vPositionTarget.z > -3.0f, t.bTargetMoved);
        EXPECT_EQ(Position().z > -3.0f, t.bCurrentMoved);
    }
    // Collision off: the ray is made but nothing is probed.
    c().DeleteRuntimeData();
    EXPECT_EQ(c().GetCollisionRay(), nullptr);
    // Target and position are equal, so the lerp has nothing to move, and a change of z could only
    // come from a probe.
    c().m_uiFlags = OV_CAMCTRL_NO_COLLISION | OV_CAMCTRL_SPRING_LERP;
    c().m_vPositionTarget = Position() = OvVector3(0, 0, -4);
    c().Update();
    EXPECT_NE(c().GetCollisionRay(), nullptr);
    EXPECT_FLOAT_EQ(Position().z, -4.0f);
}

// --- The frame ----------------------------------------------------------------------------------

TEST_F(CameraControllerTest, TheFrameStopsForAnEndingActAPausedClockAndNoCamera)
{
    const OvVector3 moved(0, 0, -4);
    auto frame = [this, &moved]() {
        // Puts a marker into the camera's matrix, so the lambda returns true only if this frame
        // wrote the matrix and never because an earlier one did.
        m_pCamera->GetLocalMatrixForWrite()->SetRow(3, OvVector3(9, 9, 9));
        // Forces the position onto its target in a single frame; with a spring in between, z would
        // not reach -4 exactly and the comparison would fail.
        c().m_uiFlags = OV_CAMCTRL_FORCE_POSITION | OV_CAMCTRL_NO_COLLISION;
        c().m_vPositionTarget = moved;
        Position() = OvVector3();
        c().Update();
        return m_pCamera->GetLocalMatrix()->GetTranslation().z == moved.z;
    };
    EXPECT_TRUE(frame());
    ASSERT_NE(c().GetCollisionRay(), nullptr);

    m_Game.m_bActEnding = 1;
    EXPECT_FALSE(frame());
    EXPECT_EQ(c().GetCollisionRay(), nullptr);
    // A second frame shows that the ray stays gone while the act is ending: it is neither made
    // again nor needed.
    EXPECT_FALSE(frame());
    EXPECT_EQ(c().GetCollisionRay(), nullptr);
    m_Game.m_bActEnding = 0;

    m_Clock.m_bPaused = 1;
    EXPECT_FALSE(frame());
    m_Clock.m_iStepFrames = 1;   // the single-stepped frame runs
    EXPECT_TRUE(frame());
    m_Clock.m_bPaused = 0;

    // The force flag is still set from the last call of frame(), so the position would jump to its
    // target if Update went on without a camera.
    c().SetCamera(nullptr);
    c().m_vPositionTarget = moved;
    Position() = OvVector3();
    c().Update();
    ExpectNear(Position(), OvVector3());
}

TEST_F(CameraControllerTest, TheLookAtMatrixHasMinusRightUpForwardAndThePosition)
{
    c().m_uiFlags = OV_CAMCTRL_NO_COLLISION | OV_CAMCTRL_FORCE_POSITION | OV_CAMCTRL_FORCE_LOOKAT;
    c().m_vPositionTarget = OvVector3(1, 2, -3);
    c().m_vLookAtTarget = OvVector3(4, 0, 1);
    c().Update();
    const OvMatrix44& m = *m_pCamera->GetLocalMatrix();
    // Look point minus position: (4 - 1, 0 - 2, 1 + 3). Forward is normalised before the cross
    // products, and the up vector comes from right and forward, so the three rows are at right
    // angles to each other.
    OvVector3 F = OvVector3(3, -2, 4);
    F.Normalise();
    OvVector3 right = F.Cross(OvVector3(0, 1, 0));
    right.Normalise();
    OvVector3 up = right.Cross(F);
    up.Normalise();
    ExpectNear(m.GetRow(0), -right);
    ExpectNear(m.GetRow(1), up);
    ExpectNear(m.GetRow(2), F);
    ExpectNear(m.GetRow(3), OvVector3(1, 2, -3));
    EXPECT_EQ(m.m[3][3], 1.0f);
    EXPECT_GT(up.y, 0.0f);

    // Looking straight down: the cross products degenerate to the identity rows.
    c().m_vLookAtTarget = OvVector3(1, -5, -3);
    // Forward is now (0, -7, 0), parallel to the world's up, and their cross product is zero. The
    // rotation falls back to the identity, but the position row is still written.
    c().Update();
    const OvMatrix44& d = *m_pCamera->GetLocalMatrix();
    ExpectNear(d.GetRow(0), OvVector3(1, 0, 0));
    ExpectNear(d.GetRow(1), OvVector3(0, 1, 0));
    ExpectNear(d.GetRow(2), OvVector3(0, 0, 1));
    ExpectNear(d.GetRow(3), OvVector3(1, 2, -3));
}

TEST_F(CameraControllerTest, TheDebugViewDrawsItsLinesCirclesAndThreeTextLines)
{
    OvRecordingDebugManager debug;
    OvDebugTextStandIn& rText = OvGetDebugTextStandIn();
    // The text record is global, so entries from other tests are dropped first, and recording is
    // on only around the one call.
    rText = OvDebugTextStandIn();
    rText.m_bRecording = true;
    c().SetTarget(m_pTarget);
    Position() = OvVector3(1, 2, 3);
    c().m_PositionSpring.m_vVelocity = OvVector3(0.5f, 0, 0);
    c().m_vPositionTarget = OvVector3(4, 5, 6);
    // The bearing gets a value and no target, the elevation a target and no value, so a swap of
    // the two columns or of the two lines would show in the texts.
    c().m_BearingSpring.m_fValue = 0.25f;
    c().m_fElevationTarget = -1.0f;
    c().DebugRender();
    rText.m_bRecording = false;

    // A fatal check, as the entries are indexed right after it. The lines start at y 100 and
    // follow 16 apart.
    ASSERT_EQ(rText.m_Entries.size(), 3u);
    EXPECT_EQ(rText.m_Entries[0].m_Text,
              "Pos p (1.000000,2.000000,3.000000) v (0.500000,0.000000,0.000000) T(4.000000,5.000000,6.000000)");
    EXPECT_EQ(rText.m_Entries[1].m_Text, "Bearing p (0.250000) v (0.000000) T (0.000000)");
    EXPECT_EQ(rText.m_Entries[2].m_Text, "Elev p (0.000000) v (0.000000) T (-1.000000)");
    EXPECT_EQ(rText.m_Entries[0].m_fX, 100.0f);
    EXPECT_EQ(rText.m_Entries[0].m_fY, 100.0f);
    EXPECT_EQ(rText.m_Entries[1].m_fY, 116.0f);
    EXPECT_EQ(rText.m_Entries[2].m_fY, 132.0f);

    std::vector<std::string> names;
    for (const auto& call : debug.m_Calls)
        names.push_back(call.m_Name);
    // Three lines (current, target, followed node), crosses at the two look
    // points, three circles, four frustum lines; no debug camera, no probe rays.
    const std::vector<std::string> expected = {"DrawLine",      "DrawLine",      "DrawLine",      "DrawCross",
                                               "DrawCross",     "DrawLineStrip", "DrawLineStrip", "DrawLineStrip",
                                               "DrawLine",      "DrawLine",      "DrawLine",      "DrawLine"};
    EXPECT_EQ(names, expected);
    ExpectNear(debug.m_Calls[0].m_Points[0], OvVector3(1, 2, 3));
    EXPECT_EQ(debug.m_Calls[1].m_Colours[0], 0xFFFFFF00u);
    EXPECT_EQ(debug.m_Calls[2].m_Colours[0], OV_DEBUG_GREEN);
}
