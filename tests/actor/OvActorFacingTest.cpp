// Facing and turning: the smooth turn against answers worked out here from the
// quaternion blend, the actions that hold the turn, the turn-on-the-spot
// take-over, the parent's space, the yaw queries, the facing requests and Face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actor/OvActorState_Behaviour_Simple.h"
#include "core/OvFrameBufferIndex.h"

#include "OvActorFrameTestFixture.h"

namespace
{
// Checks how an actor turns its model towards m_vDesiredFacing, what stops that turn, and how
// facing requests, yaw queries and Face work out their directions. The fixture starts the actor
// facing +Z with +X wanted, a quarter turn away; Turn runs one step and LocalYaw reads the outcome
// from the model's local matrix. The expected angles come from a separate calculation in
// ExpectedYaw, not from the actor's own code.
constexpr double kDegrees = 57.29577951308232;

class OvActorFacingTest : public OvActorFrameTest
{
protected:
    OvActorFacingTest()
    {
        // The blend fraction of one step is turn speed times this time. Speeds of 10, 30 and 45
        // thus give fractions of 1/3, 1 and 1.5.
        m_App.m_fFrameTime = 1.0f / 30.0f;
        Place(OvVector3(1.0f, 0.0f, 2.0f));
        m_pActor->m_vDesiredFacing = OvVector3(1.0f, 0.0f, 0.0f);
    }
    // One turn step, then the world matrices as the frame would leave them.
    void Turn()
    {
        m_pActor->TurnTowardsDesiredFacing();
        m_pModel->RefreshWorldMatricesTree(1, 0);
    }
    float LocalYaw() const
    {
        // Row 2 is the forward axis, and atan2(x, z) measures from +Z towards +X: (0, 0, 1) gives
        // 0 and (1, 0, 0) gives 90 degrees.
        const OvVector3 z = m_pModel->GetLocalMatrix()->GetRow(2);
        return float(std::atan2(z.x, z.z) * kDegrees);
    }
    // The yaw after n blends of fraction t from 0 towards a quarter turn: the
    // quaternions stay on the arc between the identity and the target, whose
    // half angles are 0 and 45 degrees.
    static double ExpectedYaw(int n, double t)
    {
        double a = 1.0, b = 0.0;   // the identity on the arc
        const double ta = std::cos(M_PI / 4.0), tb = std::sin(M_PI / 4.0);
        for (int i = 0; i < n; ++i)
        {
            // A straight blend of the two components, normalised afterwards, so the angle does not
            // move by exactly t. With t = 1/3 the first step gives (0.902, 0.236), a yaw of about
            // 29.3 degrees and not 30.
            a += (ta - a) * t;
            b += (tb - b) * t;
            // Scaling back to unit length does not alter this step's angle, but the next blend
            // starts from the result and would come out different without it.
            const double l = std::sqrt(a * a + b * b);
            a /= l;
            b /= l;
        }
        // The pair holds the cosine and sine of half the yaw, hence the doubling.
        return 2.0 * std::atan2(b, a) * kDegrees;
    }
};
}  // namespace

TEST_F(OvActorFacingTest, TheTurnBlendsTheQuaternionByTurnSpeedTimesTheFrameTime)
{
    m_pDef->TurnSpeed = 10.0f;
    for (int i = 0; i < 10; ++i)
        Turn();
    const double expected = ExpectedYaw(10, 1.0 / 3.0);
    EXPECT_NEAR(LocalYaw(), expected, 0.01);
    // Checks the worked-out answer itself: ten steps of 1/3 cover about 98% of the quarter turn.
    EXPECT_NEAR(expected / 90.0, 0.98, 0.01);
    EXPECT_EQ(LocalPosition().x, 1.0f) << "the translation row stays";
    EXPECT_EQ(m_pActor->m_vTurnTarget.x, 1.0f);

    // TurnSpeed x dt above 1 overshoots, then swings back.
    Place(OvVector3(1.0f, 0.0f, 2.0f));
    // The override takes the place of the definition's 10. With t = 1.5 the first step lands at
    // about 124 degrees, past the wanted 90, and the second comes back to about 74.
    m_pActor->m_fTurnSpeedOverride = 45.0f;
    Turn();
    EXPECT_NEAR(LocalYaw(), ExpectedYaw(1, 1.5), 0.01);
    EXPECT_GT(LocalYaw(), 90.0f);
    Turn();
    EXPECT_LT(LocalYaw(), ExpectedYaw(1, 1.5));
}

TEST_F(OvActorFacingTest, OnlyMovingStealthCustomOrNoActionLetTheActorTurn)
{
    for (int32_t iId : {OV_ACTOR_ACTION_RESTING, OV_ACTOR_ACTION_MOVING, OV_ACTOR_ACTION_STEP_LEFT,
                        OV_ACTOR_ACTION_STEALTH, OV_ACTOR_ACTION_CUSTOM_0})
        m_pActor->m_ActionMachine.RegisterState(new FrameRecordingState(iId, "Action", &m_Calls));
    struct Case
    {
        // -1 stands for an empty action machine, in which case no ChangeState is made.
        int32_t iAction;
        bool bTurns;
    } cases[] = {{-1, true}, {OV_ACTOR_ACTION_MOVING, true}, {OV_ACTOR_ACTION_STEALTH, true}, {28, true},
                 {OV_ACTOR_ACTION_STEP_LEFT, false}, {OV_ACTOR_ACTION_RESTING, false}};
    for (const Case& c : cases)
    {
        // Emptied for each case, so that no earlier action lies underneath and the -1 case really
        // has none.
        m_pActor->m_ActionMachine.Clear();
        if (c.iAction != -1)
        {
            ASSERT_EQ(m_pActor->m_ActionMachine.ChangeState(c.iAction, 0), 1) << c.iAction;
        }
        // Back to yaw 0, so any other yaw after the single step means that this action let the
        // actor turn.
        Place(OvVector3(1.0f, 0.0f, 2.0f));
        Turn();
        EXPECT_EQ(LocalYaw() != 0.0f, c.bTurns) << c.iAction;
    }
}

TEST_F(OvActorFacingTest, TurnOnTheSpotAnimationsTakeOverUpToTheirSpeedWithRootMotion)
{
    AnimStates({"Walk_Move"});
    m_pActor->m_pMoveStateDef = m_pControllerDef->GetFirstChildDef();
    struct Case
    {
        float fSpeed;
        uint32_t bAnimMotion;
        // The limit is inclusive: at 0.05 with AnimMotion on, the smooth turn stays out of the
        // way, and at 0.06 it runs. Without AnimMotion it runs even at a standstill.
        bool bTurns;
    } cases[] = {{0.05f, 1, false}, {0.06f, 1, true}, {0.0f, 0, true}};
    for (const Case& c : cases)
    {
        Place(OvVector3(1.0f, 0.0f, 2.0f));
        m_pActor->CurrentSpeedMps = c.fSpeed;
        m_pActor->AnimMotion = c.bAnimMotion;
        Turn();
        EXPECT_EQ(LocalYaw() != 0.0f, c.bTurns) << c.fSpeed << " " << c.bAnimMotion;
    }
    // Alert or not allowed: the smooth turn runs.
    Place(OvVector3(1.0f, 0.0f, 2.0f));
    m_pActor->AnimMotion = 1;
    m_pActor->CurrentSpeedMps = 0.0f;
    // Speed 0 with AnimMotion on would hold the smooth turn back, so only this switch lets it
    // through.
    m_pActor->m_bTurnOnSpotAllowed = 0;
    Turn();
    EXPECT_NE(LocalYaw(), 0.0f);
}

TEST_F(OvActorFacingTest, UnderARotatedParentTheActorReachesTheDesiredWorldFacing)
{
    auto* pParent = Keep(new OvSgTransformNode);
    OvMatrix44& rParent = *pParent->GetLocalMatrixForWrite();
    // The parent is yawed by 90 degrees: its forward row is +X. The world facing (0.6, 0, -0.8)
    // wanted below is therefore (0.8, 0, 0.6) in the parent's space, and writing the world
    // direction straight into the local matrix would fail the test.
    rParent = OvMatrix44(OvVector3(0, 0, -1), OvVector3(0, 1, 0), OvVector3(1, 0, 0), OvVector3(5, 0, 0));
    Link(pParent, m_pModel);
    pParent->RefreshWorldMatricesTree(1, 0);
    pParent->UpdateWorldMatricesTree(0);
    m_pActor->m_vDesiredFacing = OvVector3(0.6f, 0.0f, -0.8f);
    m_pActor->m_fTurnSpeedOverride = 30.0f;   // t = 1: straight to the target
    m_pActor->TurnTowardsDesiredFacing();
    // The turn writes the local matrix. The world matrix read next only follows once the tree is
    // updated from the parent down.
    pParent->UpdateWorldMatricesTree(0);
    const OvVector3 z = m_pModel->WorldMatrix().GetRow(2);
    EXPECT_NEAR(z.x, 0.6f, 1e-5f);
    EXPECT_NEAR(z.y, 0.0f, 1e-5f);
    EXPECT_NEAR(z.z, -0.8f, 1e-5f);
}

TEST_F(OvActorFacingTest, YawQueriesReadLastFramesMatrix)
{
    // Last frame: at (1, 0, 2) facing +Z. This frame it has turned round.
    OvMatrix44& rLast = m_pModel->GetWorldMatrix(OtherFrameBufferIndex.load());
    rLast = OvMatrix44::Identity;
    rLast.SetTranslation(OvVector3(1.0f, 0.0f, 2.0f));
    // The current matrix faces -Z, opposite to last frame's. A query that read it would give 180
    // degrees for the first point, where 0 is expected.
    m_pModel->WorldMatrix() = OvMatrix44(OvVector3(-1, 0, 0), OvVector3(0, 1, 0), OvVector3(0, 0, -1),
                                         OvVector3(1, 0, 2));
    struct Case
    {
        OvVector3 point;
        // Height plays no part: (4, 7, 2) is 3 units to the +X side and gives 90. A point straight
        // above the actor has no direction in XZ and gives 0.
        float fYaw;
    } cases[] = {{{1, 0, 5}, 0.0f}, {{4, 7, 2}, 90.0f}, {{-2, 0, 2}, -90.0f}, {{1, 3, 2}, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(m_pActor->GetYawTo(c.point), c.fYaw, 1e-4f) << c.point.x << " " << c.point.z;
    // Directly behind, +180 and -180 are the same direction, so the sign is left open.
    EXPECT_NEAR(std::fabs(m_pActor->GetYawTo(OvVector3(1, 0, -1))), 180.0f, 1e-4f);

    auto* pOther = Keep(new OvSgTransformNode);
    // Last frame the node was on the +X side and now it is on the -X side, so only a read of last
    // frame's matrix gives +90.
    pOther->GetWorldMatrix(OtherFrameBufferIndex.load()).SetTranslation(OvVector3(4, 0, 2));
    pOther->WorldMatrix().SetTranslation(OvVector3(-5, 0, 2));
    EXPECT_NEAR(m_pActor->GetYawToNode(pOther), 90.0f, 1e-4f);
}

TEST_F(OvActorFacingTest, FacingRequestsFlattenTheDirectionAndAZeroOneTurnsNothing)
{
    // Dropping y leaves (3, 0, 4) with length 5, hence 0.6 and 0.8. The same unit vector goes to
    // both the facing and the move direction.
    m_pActor->RequestFacing(2.5f, OvVector3(3.0f, 7.0f, 4.0f));
    EXPECT_EQ(m_pActor->AnimMotion, 0u);
    EXPECT_EQ(m_pActor->TargetSpeedMps, 2.5f);
    for (const OvVector3& v : {m_pActor->m_vDesiredFacing, m_pActor->m_vMoveDirection})
    {
        EXPECT_FLOAT_EQ(v.x, 0.6f);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_FLOAT_EQ(v.z, 0.8f);
    }

    // A vertical direction flattens to nothing. RequestFacing stores that zero, and the turn then
    // leaves the model as it is, whereas SetDesiredFacing below keeps the facing it had.
    m_pActor->RequestFacing(0.0f, OvVector3(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(m_pActor->m_vDesiredFacing.LengthSquared(), 0.0f);
    Turn();
    EXPECT_EQ(LocalYaw(), 0.0f);

    // SetDesiredFacing ignores a direction with no length in XZ.
    m_pActor->SetDesiredFacing(OvVector3(0.0f, -2.0f, -3.0f));
    EXPECT_EQ(m_pActor->m_vDesiredFacing.z, -1.0f);
    m_pActor->SetDesiredFacing(OvVector3(0.0f, 4.0f, 0.0f));
    EXPECT_EQ(m_pActor->m_vDesiredFacing.z, -1.0f);
}

TEST_F(OvActorFacingTest, FacePrefersTheSaveTargetAndReportsWhatItCannotFace)
{
    ASSERT_NE(OvLuaScriptManager::Get(), nullptr);
    m_pActor->m_BehaviourMachine.RegisterState(new OvActorState_Behaviour_WAIT);
    m_pActor->m_BehaviourMachine.RegisterState(new OvActorState_Behaviour_FACE);
    // WAIT is the behaviour that must still be on top after each refused Face.
    ASSERT_EQ(m_pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_WAIT, 0), 1);
    m_pActor->SetName("Guard");
    m_pModel->RefreshWorldMatricesTree(1, 0);

    m_pActor->Face(2.0f);
    std::vector<std::string> lines = FrameScriptMessages();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Actor Error, there's no target to face (Guard)\n"), 1);
    EXPECT_EQ(m_pActor->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_WAIT);

    auto* pSame = Keep(new OvSgTransformNode);
    pSame->SetName("Post");
    // The same x and z as the actor but 9 units up: the height difference does not make the node
    // one that can be faced.
    pSame->WorldMatrix().SetTranslation(OvVector3(1.0f, 9.0f, 2.0f));
    auto* pAway = Keep(new OvSgTransformNode);
    pAway->WorldMatrix().SetTranslation(OvVector3(4.0f, 0.0f, 2.0f));
    // This target could be faced, so the error that follows proves that the saved target is used,
    // with no falling back to this one.
    OvActorAIManager::SetNode(m_pActor->m_AIManager.TargetNode, pAway);
    OvActorAIManager::SetNode(m_pActor->m_AIManager.SaveTargetNode, pSame);
    m_pActor->Face(2.0f);
    lines = FrameScriptMessages();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Actor Error, cannot face a node at same XZ coords Post (Guard)\n"),
              1);
    EXPECT_EQ(m_pActor->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_WAIT);

    // With no saved target left, pAway is used. It lies 3 units to the side, so FACE starts, is
    // stored as the saved behaviour and keeps the duration passed in.
    OvActorAIManager::SetNode(m_pActor->m_AIManager.SaveTargetNode, nullptr);
    m_pActor->Face(2.0f);
    EXPECT_EQ(m_pActor->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_FACE);
    EXPECT_EQ(m_pActor->SaveGame_Behaviour, OV_ACTOR_BEHAVIOUR_FACE);
    EXPECT_EQ(m_pActor->GetFaceDuration(), 2.0f);
    OvActorAIManager::SetNode(m_pActor->m_AIManager.TargetNode, nullptr);
    m_pActor->m_BehaviourMachine.Clear();
}
