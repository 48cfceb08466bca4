/*
 * Drives one vis-eye by hand through Update, Render and DebugRender and checks its detection,
 * sweep, beam and reset. Two seams make the results visible: a subclass overrides CastRay to
 * answer from fields the test sets while recording each ray, and the beam sink is swapped for one
 * that keeps copies of the submitted fans. The fixture builds a fresh eye with an entity and a
 * stopped alarm node, and puts the previous sink back at the end. Detection tests place the actors
 * and set the hit result first, then start the sweep, because the next update already looks for a
 * target.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/OvDefAnimStreamNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "game/OvSgPropVisEyeNode.h"
#include "render/OvSgEntityNode.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"
#include "render/debug/OvRecordingDebugManager.h"

#include "OvPropTestFixture.h"

namespace
{
// A vis-eye whose rays hit what the test says: nothing, or at a distance an
// object with the given body (null: a wall).
class TestVisEye : public OvSgPropVisEyeNode
{
public:
    bool CastRay(const OvVector3& start, const OvVector3& delta, uint32_t uiShapeMask, OvVector3& rHitPoint,
                 OvSgBodyNode*& rpBody) override
    {
        // Recorded before the hit is decided, so misses count too. The tests use the number of
        // rays to tell a cached beam length from a measured one.
        m_Rays.push_back({start, delta, uiShapeMask});
        // The body is written even on a miss, so the caller has to go by the return value. The row
        // "a ray that hits nothing" relies on this: it reports the friend's body and still expects
        // no spotting.
        rpBody = m_pHitBody;
        if (!m_bHit)
            return false;
        const float fLength = delta.Length();
        // The hit lies at the set distance along the ray but not past its end. With a distance of
        // 12 and a ray of 30 the factor is 0.4; the default of 1000 gives 1, the end point itself.
        // The ray must have a length above zero.
        rHitPoint = start + delta * (std::min(m_fHitDistance, fLength) / fLength);
        return true;
    }
    struct Ray
    {
        OvVector3 start, delta;
        uint32_t uiMask;
    };
    std::vector<Ray> m_Rays;
    bool m_bHit = false;
    float m_fHitDistance = 1000.0f;
    OvSgBodyNode* m_pHitBody = nullptr;
};

class RecordingBeamSink : public OvVisEyeBeamSink
{
public:
    struct Fan
    {
        uint32_t uiState;
        std::vector<OvPrimVertex> vertices;
        std::vector<uint16_t> indices;
    };
    // The arrays come without counts, so the two constants fix how much is read. Copies are kept
    // because the tests look at the fans after Render has returned.
    void SubmitFan(uint32_t uiStateWord, const OvPrimVertex* pVertices, const uint16_t* puiIndices) override
    {
        m_Fans.push_back({uiStateWord, std::vector<OvPrimVertex>(pVertices, pVertices + OV_VISEYE_FAN_VERTICES),
                          std::vector<uint16_t>(puiIndices, puiIndices + OV_VISEYE_FAN_INDICES)});
    }
    std::vector<Fan> m_Fans;
};

// Gives up to eight distinct addresses that serve purely as identities: the scene maps them to
// actors and the ray returns them. No body object lives there, so the pointers may be compared or
// used as keys but not dereferenced.
OvSgBodyNode* Body(int i)
{
    static char s_acBodies[8];
    return reinterpret_cast<OvSgBodyNode*>(&s_acBodies[i]);
}

OvVector3 VertexPosition(const OvPrimVertex& v)
{
    return OvVector3(v.m_afPosition[0], v.m_afPosition[1], v.m_afPosition[2]);
}

class OvSgPropVisEyeTest : public PropSceneFixture
{
protected:
    void SetUp() override
    {
        PropSceneFixture::SetUp();
        m_pSavedSink = OvSetVisEyeBeamSink(&m_Sink);
        m_pEntity = MakeEntity("eye_mesh");
        m_pEye = MakeNode<TestVisEye>("Eye", m_pEntity);
        m_pTrigger = MakeNode<OvSgNode>("alarm", nullptr);
        // Stopped here so that an enabled flag seen later shows that the eye has set the alarm
        // off.
        m_pTrigger->StopTrigger(nullptr);
        OvSetCountedLink(m_pEye->Attack_Trigger_Node, static_cast<OvNodeBase*>(m_pTrigger));
        // The reset comes last, when the entity and the trigger link are already in place.
        ResetProp(m_pEye);
    }
    void TearDown() override
    {
        // The sink has to be put back before m_Sink is destroyed with the fixture, or the global
        // hook would point at a dead object.
        OvSetVisEyeBeamSink(m_pSavedSink);
        PropSceneFixture::TearDown();
    }
    // The player (a friend, far outside the ring) under the behaviour, and one more friend at the position.
    OvSgActorNode* Scene(int32_t iPlayerBehaviour, const OvVector3& friendAt, uint32_t uiRelationship = 0)
    {
        OvSgActorNode* pPlayer = MakeActor("player", 0, OvVector3(0, 0, -100));
        MakePlayer(pPlayer, iPlayerBehaviour);
        OvSgActorNode* pOther = MakeActor("npc", uiRelationship, friendAt);
        // Body 0 leads to the other actor and body 1 to the player, so a test chooses whom the ray
        // meets through m_pHitBody alone.
        m_Game.m_Bodies[Body(0)] = pOther;
        m_Game.m_Bodies[Body(1)] = pPlayer;
        return pOther;
    }
    // Starts the sweep: the eye is scanning with its tween running.
    void StartScanning()
    {
        // A single update takes the eye out of its start state. A failing ASSERT leaves only this
        // helper, not the test that called it.
        m_pEye->Update();
        ASSERT_EQ(m_pEye->m_uiState, VISEYE_SCAN_TO_MIN);
        ASSERT_TRUE(m_pEye->IsMoving());
    }

    RecordingBeamSink m_Sink;
    OvVisEyeBeamSink* m_pSavedSink = nullptr;
    OvSgEntityNode* m_pEntity = nullptr;
    TestVisEye* m_pEye = nullptr;
    OvSgNode* m_pTrigger = nullptr;
};

// Measures the angle from +Z towards +X in the ground plane, so 90 degrees at distance 10 is (10,
// 0, 0).
OvVector3 AtAngle(float fDegrees, float fDistance)
{
    const float f = fDegrees * 0.017453292f;
    return OvVector3(fDistance * std::sin(f), 0.0f, fDistance * std::cos(f));
}
}  // namespace

TEST_F(OvSgPropVisEyeTest, TheSensorRingAndFieldOfViewBoundsAreInclusive)
{
    struct Case
    {
        OvVector3 actor;
        bool bInRing;
    };
    // The ring covers distances from 5 to 30 and heights from -4 to 4, with the limits themselves
    // inside. (3, 0, 3) falls out because its distance is about 4.24.
    const Case ring[] = {{{0, 0, 5}, true},    {{0, 0, 30}, true},     {{0, 0, 4.99f}, false},
                         {{3, 0, 3}, false},   {{0, 0, 30.01f}, false}, {{0, 4, 10}, true},
                         {{0, -4, 10}, true},  {{0, 4.01f, 10}, false}, {{0, -4.01f, 10}, false}};
    for (const Case& c : ring)
        EXPECT_EQ(m_pEye->IsActorInSensorRing(c.actor), c.bInRing) << c.actor.x << ", " << c.actor.y << ", " << c.actor.z;

    for (uint32_t uiLevel : {0u, 1u, 2u})
    {
        m_pEye->SetLevel(uiLevel);
        // The angle is probed 0.01 degrees to either side of half the Fov, not on it, where
        // rounding in the sine and cosine would decide. For level 1 with Fov 60 that means 29.99
        // is seen and 30.01 is not.
        const float fHalf = m_pEye->GetLevel().Fov * 0.5f;
        EXPECT_TRUE(m_pEye->IsActorInFov(AtAngle(fHalf - 0.01f, 10.0f))) << uiLevel;
        EXPECT_TRUE(m_pEye->IsActorInFov(AtAngle(-fHalf + 0.01f, 10.0f))) << uiLevel;
        EXPECT_FALSE(m_pEye->IsActorInFov(AtAngle(fHalf + 0.01f, 10.0f))) << uiLevel;
    }
}

TEST_F(OvSgPropVisEyeTest, OnlyFriendsInSightAreSpottedAndOnlyWhileThePlayerIsInControl)
{
    struct Case
    {
        const char* pcWhat;
        uint32_t uiRelationship;
        int32_t iPlayerBehaviour;
        bool bHit;
        int iBody;   // -1: a wall
        bool bSpotted;
    };
    // The first row is the one that is spotted; each row after it changes a single condition, so a
    // failure points at that condition.
    const Case cases[] = {
        {"a friend in sight", 0, 0, true, 0, true},
        {"a foe", 1, 0, true, 0, false},
        {"a neutral", 2, 0, true, 0, false},
        {"the player waiting", 0, 10, true, 0, false},
        {"the player without a behaviour", 0, -1, true, 0, false},
        {"behind a wall", 0, 0, true, -1, false},
        {"behind another actor", 0, 0, true, 1, false},
        {"a ray that hits nothing", 0, 0, false, 0, false},
    };
    for (const Case& c : cases)
    {
        // Running the fixture's own TearDown and SetUp gives each row a new eye and new actors.
        // The order keeps the calls paired with the SetUp before the test and the TearDown after
        // it.
        TearDown();
        SetUp();
        OvSgActorNode* pFriend = Scene(c.iPlayerBehaviour, OvVector3(0, 0, 10), c.uiRelationship);
        m_pEye->m_bHit = c.bHit;
        m_pEye->m_pHitBody = c.iBody < 0 ? nullptr : Body(c.iBody);
        StartScanning();
        m_pEye->Update();
        EXPECT_EQ(m_pEye->m_uiState == VISEYE_FACE_TARGET, c.bSpotted) << c.pcWhat;
        EXPECT_EQ(m_pEye->GetTargetActor() == pFriend, c.bSpotted) << c.pcWhat;
        // With a friend in range and the player in control, exactly one sight ray is expected,
        // whether it reaches the friend, is blocked or misses. The other rows make no claim about
        // rays.
        if (c.uiRelationship == 0 && c.iPlayerBehaviour == 0)
        {
            ASSERT_EQ(m_pEye->m_Rays.size(), 1u) << c.pcWhat;
            // The sight ray uses shape mask 3, while the beam's own rays use mask 1.
            EXPECT_EQ(m_pEye->m_Rays[0].uiMask, 3u);
            const OvVector3 aim = m_pEye->m_Rays[0].start + m_pEye->m_Rays[0].delta;
            EXPECT_NEAR((aim - OvVector3(0, 0.5f, 10)).Length(), 0.0f, 1e-3f) << "0.5 above the actor";
        }
    }
}

TEST_F(OvSgPropVisEyeTest, SpottingRaisesTheLevelFacesStopsTheActorAndLocks)
{
    // The friend stands 10 units away at about 36.9 degrees, inside the ring and inside level 0's
    // half angle of 45.
    OvSgActorNode* pFriend = Scene(0, OvVector3(6, 0, 8));
    m_pEye->m_bHit = true;
    m_pEye->m_pHitBody = Body(0);
    StartScanning();
    m_pEye->Update();
    ASSERT_EQ(m_pEye->m_uiState, VISEYE_FACE_TARGET);
    EXPECT_EQ(m_pEye->Current_Level, 2u);
    EXPECT_EQ(m_pEye->m_MoveInterp.m_fDuration, 0.25f);
    EXPECT_EQ(m_pEye->m_MoveInterp.m_iKind, PROP_INTERP_SINE);
    // The y part of a quaternion for a pure yaw is the sine of half the angle: half of 36.87
    // degrees gives about 0.316.
    EXPECT_NEAR(m_pEye->m_qMoveTo.y, std::sin(std::atan2(6.0f, 8.0f) / 2), 1e-4f) << "turned towards the actor";

    // The turn lasts 0.25 s, and after one more update it is still running, so the actor must not
    // have been touched yet. The wait behaviour and the alarm come with the lock at the end of the
    // turn.
    m_pEye->Update();
    EXPECT_EQ(m_pEye->m_uiState, VISEYE_FACE_TARGET);
    EXPECT_TRUE(m_Game.m_Calls.empty());
    for (int i = 0; i < 3; ++i)
        m_pEye->Update();
    EXPECT_EQ(m_pEye->m_uiState, VISEYE_LOCKED);
    EXPECT_EQ(m_Game.m_Calls, std::vector<std::string>{"SetBehaviour npc wait"});
    EXPECT_TRUE(m_pTrigger->m_uiBaseFlags & Bnf_Enabled);
    // Locking acts once: further updates neither leave the state nor send the behaviour again.
    for (int i = 0; i < 20; ++i)
        m_pEye->Update();
    EXPECT_EQ(m_pEye->m_uiState, VISEYE_LOCKED);
    EXPECT_EQ(m_Game.m_Calls.size(), 1u);

    // SetLevel refuses an index past 2 and keeps the current level; it does not clamp. The second
    // call passes 4294967295.
    m_pEye->SetLevel(3);
    m_pEye->SetLevel(uint32_t(-1));
    EXPECT_EQ(m_pEye->Current_Level, 2u);
    // The phase is made nonzero first, so that reading zero afterwards proves that an accepted
    // level restarts the scan.
    m_pEye->m_fScanPhase = 0.5f;
    m_pEye->SetLevel(1);
    EXPECT_EQ(m_pEye->Current_Level, 1u);
    EXPECT_EQ(m_pEye->m_fScanPhase, 0.0f);

    // Counted right before the reset, so references held elsewhere do not matter. The eye must
    // give back exactly the one it took.
    const int32_t iHeld = pFriend->GetRefCount();
    m_pEye->CutsceneReset();
    EXPECT_EQ(m_pEye->m_uiState, VISEYE_START);
    EXPECT_EQ(m_pEye->GetTargetActor(), nullptr);
    EXPECT_EQ(pFriend->GetRefCount(), iHeld - 1) << "the spotted actor is let go";
}

TEST_F(OvSgPropVisEyeTest, TheSweepAlternatesAboutTheHomeOrientation)
{
    // Half a second splits the 7.5 s leg into exactly 15 updates. The update inside StartScanning
    // only starts the leg, so 14 more leave the eye in it and the 15th ends it.
    SetFrameTime(0.5f);
    StartScanning();
    EXPECT_EQ(m_pEye->m_MoveInterp.m_fDuration, 7.5f);
    EXPECT_EQ(m_pEye->m_MoveInterp.m_iKind, PROP_INTERP_SINE);
    // The update that ends one half starts the next.
    for (int i = 0; i < 14; ++i)
        m_pEye->Update();
    EXPECT_EQ(m_pEye->m_uiState, VISEYE_SCAN_TO_MIN);
    m_pEye->Update();
    EXPECT_EQ(m_pEye->m_uiState, VISEYE_SCAN_TO_MAX);
    // The first leg runs from home to -5 degrees. The second crosses the full 10 degrees to 5 in
    // the same 15 updates.
    ExpectMatrixNear(*m_pEye->GetBaseMatrix(), RotationY(-5.0f));
    for (int i = 0; i < 15; ++i)
        m_pEye->Update();
    EXPECT_EQ(m_pEye->m_uiState, VISEYE_SCAN_TO_MIN);
    ExpectMatrixNear(*m_pEye->GetBaseMatrix(), RotationY(5.0f));
}

TEST_F(OvSgPropVisEyeTest, AScanningFlapBeamDrawsTwiceAndMeasuresEachCellOnce)
{
    StartScanning();
    // With no time passing, the beam angles stand still, so a later fan asks for the same cache
    // cells.
    SetFrameTime(0.0f);
    m_pEye->m_bHit = true;
    m_pEye->m_fHitDistance = 12.0f;
    m_pEye->Render();
    // A scanning eye submits two fans per Render, against one when it is not scanning. Each fan
    // needs 10 lengths, so without the cache 20 rays would be recorded.
    ASSERT_EQ(m_Sink.m_Fans.size(), 2u);
    EXPECT_EQ(m_pEye->m_Rays.size(), 10u) << "the second fan reads the cache";
    // Same angles; the second fan's lengths come back from the cache's 0.0005 steps.
    for (size_t i = 0; i < OV_VISEYE_FAN_VERTICES; ++i)
    {
        const OvVector3 d = VertexPosition(m_Sink.m_Fans[0].vertices[i]) - VertexPosition(m_Sink.m_Fans[1].vertices[i]);
        EXPECT_NEAR(d.Length(), 0.0f, 5e-4f) << i;
    }
    // The rays reach the full outer distance although the hit is at 12: the hit shortens the drawn
    // beam, not the ray.
    for (const TestVisEye::Ray& ray : m_pEye->m_Rays)
    {
        EXPECT_EQ(ray.uiMask, 1u);
        EXPECT_NEAR(ray.delta.Length(), 30.0f, 1e-3f) << "Sensor_Outer_Distance";
    }
    m_pEye->Render();
    EXPECT_EQ(m_Sink.m_Fans.size(), 4u);
    EXPECT_EQ(m_pEye->m_Rays.size(), 10u) << "the same angles cast no ray";

    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    auto* pShadowWindow = MakeNode<OvSgWindowNodeBase>("cascade", nullptr);
    pShadowWindow->SetFlags(OV_WINDOW_SHADOW_MAP, OV_WINDOW_SHADOW_MAP);
    // The pass is recognised by the current window's shadow map flag, so linking a flagged window
    // is enough to make the next Render skip the beam.
    OvSetCountedLink(pWindows->m_pCurrentWindow, pShadowWindow);
    m_pEye->Render();
    EXPECT_EQ(m_Sink.m_Fans.size(), 4u) << "the shadow pass draws nothing";
}

TEST_F(OvSgPropVisEyeTest, TheFanHasThirteenVerticesFadingFromTheEye)
{
    m_pEye->m_bHit = true;
    m_pEye->m_fHitDistance = 12.0f;
    m_pEye->Render();   // not scanning: one flat FLAP fan
    ASSERT_EQ(m_Sink.m_Fans.size(), 1u);
    const RecordingBeamSink::Fan& fan = m_Sink.m_Fans[0];
    // The mask clears bits and the second word sets others: 0x849C65 becomes 0x00009C44 and then
    // 0x00869C4C. The next line compares the function as well, so a change to either side shows
    // up.
    EXPECT_EQ(fan.uiState, (0x849C65u & 0xFF01FFD4u) | 0x00860008u);
    EXPECT_EQ(fan.uiState, OvVisEyeBeamStateWord());
    // Thirteen vertices are the eye, ten ray ends and one side vertex at each edge. Joining
    // neighbours to the eye gives 11 triangles, hence 33 indices.
    ASSERT_EQ(fan.vertices.size(), 13u);
    ASSERT_EQ(fan.indices.size(), 33u);
    // Triangle k joins the eye with vertices k and k + 1. The first is 0, 1, 2 and the last 0, 11,
    // 12, so the outermost triangles reach the side vertices.
    for (uint16_t k = 1; k <= 11; ++k)
    {
        EXPECT_EQ(fan.indices[3 * (k - 1)], 0);
        EXPECT_EQ(fan.indices[3 * (k - 1) + 1], k);
        EXPECT_EQ(fan.indices[3 * (k - 1) + 2], k + 1);
    }
    EXPECT_EQ(fan.vertices[0].m_Colour.GetWord(), 0xFFFF7F00u) << "level 0's colour at the eye";
    // The eye stands at the origin and its beam starts one unit in front of it, so lengths are
    // measured from there.
    const OvVector3 origin(0, 0, 1);
    EXPECT_NEAR((VertexPosition(fan.vertices[0]) - origin).Length(), 0.0f, 1e-5f);
    for (size_t i = 1; i < 13; ++i)
    {
        // The colour is the same as at the eye but with zero in the top byte, the alpha, so
        // interpolation across each triangle fades the beam out.
        EXPECT_EQ(fan.vertices[i].m_Colour.GetWord(), 0x00FF7F00u) << i;
        EXPECT_EQ(fan.vertices[i].m_afUv[0], 0.96875f);
        EXPECT_EQ(fan.vertices[i].m_afUv[1], 0.53125f);
        EXPECT_EQ(fan.vertices[i].m_afPosition[3], 0.0f);
        const float fDistance = (VertexPosition(fan.vertices[i]) - origin).Length();
        // Vertices 1 and 12 are the side vertices, a fixed 0.25 from the beam's start; the ten
        // between them lie at the hit distance of 12.
        EXPECT_NEAR(fDistance, i == 1 || i == 12 ? 0.25f : 12.0f, 1e-3f) << i;
    }
    // The side vertices stand outside the fan, square to its edge rays.
    const OvVector3 edge = VertexPosition(fan.vertices[2]) - origin;
    EXPECT_NEAR((VertexPosition(fan.vertices[1]) - origin).Dot(edge), 0.0f, 1e-3f);
    EXPECT_LT(VertexPosition(fan.vertices[1]).x, VertexPosition(fan.vertices[2]).x + 1e-3f);
}

TEST_F(OvSgPropVisEyeTest, SpinAndVerticalPatternsAimTheirRaysByTheirTables)
{
    struct Case
    {
        uint32_t uiLevel;
        float fPhase;
        // Expected pitch and yaw of ray k in degrees, for k from 0 to 9. A step of 6 runs from -30
        // to 24 and a step of 3 from -15 to 12, so the range is not symmetric. For SPIN the two
        // phases, 0.75 and -0.75, swap which axis gets the wider spread.
        float (*pfnPitch)(int k);
        float (*pfnYaw)(int k);
    };
    // Level 1 is SPIN with Fov 60, level 2 VERTICAL.
    const Case cases[] = {
        {1, 0.75f, [](int k) { return -30.0f + 6.0f * k; }, [](int k) { return -15.0f + 3.0f * k; }},
        {1, -0.75f, [](int k) { return -15.0f + 3.0f * k; }, [](int k) { return -30.0f + 6.0f * k; }},
        {2, 0.0f, [](int k) { return -30.0f + 6.0f * k; }, [](int) { return 0.0f; }},
    };
    // Zero frame time keeps Render from moving on the phase that each case sets by hand.
    SetFrameTime(0.0f);
    for (const Case& c : cases)
    {
        // The level has to be set before the phase, because an accepted level zeroes the phase.
        m_pEye->SetLevel(c.uiLevel);
        m_pEye->m_fScanPhase = c.fPhase;
        // Lengths cached by an earlier case would replace rays, and the count of 10 would then
        // fail.
        std::memset(m_pEye->m_BeamLengthCache, 0, sizeof(m_pEye->m_BeamLengthCache));
        m_pEye->m_Rays.clear();
        m_pEye->Render();
        ASSERT_EQ(m_pEye->m_Rays.size(), 10u) << c.uiLevel << " " << c.fPhase;
        for (int k = 0; k < 10; ++k)
        {
            OvMatrix44 turn;
            turn.SetRotationEulerDegrees(OvVector3(c.pfnPitch(k), c.pfnYaw(k), 0.0f));
            // Row 2 is the turned Z axis, so with no pitch or yaw the ray is (0, 0, 30), the full
            // outer distance.
            const OvVector3 expected = turn.GetRow(2) * 30.0f;
            EXPECT_NEAR((m_pEye->m_Rays[size_t(k)].delta - expected).Length(), 0.0f, 1e-3f)
                << "level " << c.uiLevel << " phase " << c.fPhase << " ray " << k;
        }
    }
}

TEST_F(OvSgPropVisEyeTest, ThePupilPicksAStreamEveryTwoToThreeSeconds)
{
    auto* pAnimator = MakeNode<OvSgAnimatorNode>("animator", m_pEntity);
    for (const char* pcName : {"OV_ANIMATOR_VisEye_Anim_VisEye_PupilAddContract",
                               "OV_ANIMATOR_VisEye_Anim_VisEye_PupilAddExpand",
                               "OV_ANIMATOR_VisEye_Anim_VisEye_PupilAddNeutral"})
        m_App.AddNamedNode(MakeDef<OvDefAnimStreamNode>(pcName));
    // The reset in SetUp ran before the animator and the three streams existed, so the eye is
    // reset again now that they do.
    ResetProp(m_pEye);
    // The first tick already queues a stream and draws the next waiting time. The second tick, of
    // one second, is shorter than the smallest wait of 2, so it queues nothing whatever value was
    // drawn.
    m_pEye->TickPupil(0.1f);
    EXPECT_GE(m_pEye->m_fPupilTime, 2.0f);
    EXPECT_LE(m_pEye->m_fPupilTime, 3.0f);
    EXPECT_EQ(pAnimator->GetQueue(1)->GetCount(), 1u);
    m_pEye->TickPupil(1.0f);
    EXPECT_EQ(pAnimator->GetQueue(1)->GetCount(), 1u);
}

TEST_F(OvSgPropVisEyeTest, AnEyeWithoutAnEntityStaysInItsStartState)
{
    // The parent is a plain marker transform, not an entity. Without one the eye must neither
    // leave its start state nor cast rays or submit fans, however often it is updated.
    OvSgTransformNode* pFrame = MakeMarker("frame", OvMatrix44::Identity);
    auto* pLost = MakeNode<TestVisEye>("Lost", pFrame);
    ResetProp(pLost);
    for (int i = 0; i < 5; ++i)
        pLost->Update();
    pLost->Render();
    EXPECT_EQ(pLost->m_uiState, VISEYE_START);
    EXPECT_TRUE(m_Sink.m_Fans.empty());
    EXPECT_TRUE(pLost->m_Rays.empty());
}

TEST_F(OvSgPropVisEyeTest, DebugDrawingShowsTheSensorSectorsAndRingOnlyWhileScanning)
{
    // The recorder is not handed to the eye; it has to exist while DebugRender runs.
    OvRecordingDebugManager debug;
    m_pEye->DebugRender();
    EXPECT_TRUE(debug.m_Calls.empty()) << "not scanning yet";
    StartScanning();
    m_pEye->DebugRender();
    // These pointers refer into debug.m_Calls, so nothing more is drawn once they are collected.
    std::vector<const OvRecordingDebugManager::Call*> arcs;
    const OvRecordingDebugManager::Call* pRing = nullptr;
    for (const auto& call : debug.m_Calls)
    {
        if (call.m_Name == "DrawSolidArc")
            arcs.push_back(&call);
        else if (call.m_Name == "DrawLineStrip")
            pRing = &call;
    }
    ASSERT_EQ(arcs.size(), 4u);
    // Level 0 has Fov 90, hence edges at 45 degrees and 90 / 10 + 1 = 10 segments. The sector at
    // height 0 is drawn twice, once in each direction, and those at -4 and 4, the height limits of
    // the ring, once each.
    const float afFrom[4] = {-45.0f, 45.0f, -45.0f, 45.0f};
    const float afY[4] = {0.0f, 0.0f, -4.0f, 4.0f};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(arcs[i]->m_Colours[0], OV_DEBUG_BLUE);
        EXPECT_EQ(arcs[i]->m_Values[1], 30.0f) << "Sensor_Outer_Distance";
        EXPECT_EQ(arcs[i]->m_Values[5], 10.0f) << "segments: Fov / 10 + 1";
        EXPECT_EQ(arcs[i]->m_Values[8], afFrom[i]);
        EXPECT_EQ(arcs[i]->m_Values[9], -afFrom[i]);
        EXPECT_NEAR(arcs[i]->m_Matrix.m[3][1], afY[i], 1e-5f);
    }
    ASSERT_NE(pRing, nullptr);
    EXPECT_EQ(pRing->m_Colours[0], OV_DEBUG_WHITE);
    EXPECT_NEAR(OvVector3(pRing->m_Points[0].x, pRing->m_Points[0].y, pRing->m_Points[0].z).Length(), 5.0f, 1e-4f)
        << "Sensor_Inner_Distance";
}

TEST_F(OvSgPropVisEyeTest, ALevelFromDataIsClampedAndAResetReturnsToLevelZero)
{
    // Written straight into the field, past SetLevel, as data would be. Here 7 is clamped to 2 and
    // the phase restarts, whereas SetLevel would refuse the value.
    m_pEye->Current_Level = 7;
    m_pEye->m_fScanPhase = 0.3f;
    m_pEye->OnAttributesChanged(0);
    EXPECT_EQ(m_pEye->Current_Level, 2u);
    EXPECT_EQ(m_pEye->m_fScanPhase, 0.0f);
    ResetProp(m_pEye);
    EXPECT_EQ(m_pEye->Current_Level, 0u);
    EXPECT_EQ(m_pEye->m_uiState, VISEYE_START);
}
