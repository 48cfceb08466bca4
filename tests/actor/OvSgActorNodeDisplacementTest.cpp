// The actor's displacement from speed and root motion, ground following,
// falling with the put-back, MoveBy and riding moving bodies.
#include <cmath>
#include <cstring>

#include "OvActorPhysicsTestFixture.h"
#include "anim/OvCutSceneSupport.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvQuaternion.h"
#include "physics/OvCollShapeBox.h"

namespace
{
// Thirty frames a second, so a speed of 3 m/s comes to 0.1 m a frame, the step several tests below
// expect.
constexpr float kDt = 1.0f / 30.0f;

// Reports that the act is ending. The carrying test installs it for a single table row and passes
// null for the others, so only that row sees it.
class EndingGameState : public OvCutSceneGameState
{
public:
    bool IsActEnding() override { return true; }
    int GetEpisode() override { return 1; }
};

// A pure translation, used to fill the grounded history. Element [3][3] is written by hand, so the
// matrix does not depend on what the constructor or SetTranslation leaves there.
OvMatrix44 At(float x, float y, float z)
{
    OvMatrix44 m;
    m.SetTranslation(OvVector3(x, y, z));
    m.m[3][3] = 1.0f;
    return m;
}
}  // namespace

// Stands the actor over a flat floor with root motion and the collision body switched off, so that
// speed, ground following, carrying and MoveBy can each be driven alone. Tests that need the body
// or root motion switch them on themselves.
class OvActorDisplacementTest : public OvActorPhysicsTest
{
protected:
    OvActorDisplacementTest()
    {
        m_App.m_fFrameTime = kDt;
        // The actor moves itself: no collision body takes part.
        m_pActor->m_Physics.PhysicsCollision = 0;
        m_pActor->AnimMotion = 0;
        OvPackCollMeshInput input;
        input.m_Name = "Floor";
        input.m_Materials = {{"Ground", 0x80, 1}};
        // The floor reaches 30 m from the origin to each side at height 0, so Y() reads directly
        // as the height above the ground.
        OvAddFloor(input, -30, -30, 30, 30, 0.0f, 0);
        m_pFloor = AddNavMesh(input);
    }
    float Y() { return Position().y; }

    // Kept so that the far-fall test can take the floor out of the world.
    OvNavMeshBodyNode* m_pFloor = nullptr;
};

TEST_F(OvActorDisplacementTest, SpeedMovesAlongTheFacingAndReplacesTheFramesValue)
{
    Place(OvVector3(), OvVector3(1, 0, 0));
    m_pActor->CurrentSpeedMps = 3.0f;
    // A stale value on all three axes: if the speed step were added instead of replacing it, x
    // would read 5.1 and y and z would stay at 5.
    m_pActor->m_vFrameDisplacement = OvVector3(5, 5, 5);
    m_pActor->ComputeDisplacement();
    EXPECT_NEAR(m_pActor->m_vFrameDisplacement.x, 0.1f, 1e-6f);
    EXPECT_NEAR(m_pActor->m_vFrameDisplacement.y, 0.0f, 1e-6f);
    EXPECT_NEAR(m_pActor->m_vFrameDisplacement.z, 0.0f, 1e-6f);
}

// Root motion needs an animator: a model without one moves by its speed.
TEST_F(OvActorDisplacementTest, WithRootMotionOnButNoAnimatorTheSpeedMovesTheActor)
{
    Place(OvVector3(), OvVector3(0, 0, 1));
    m_pActor->AnimMotion = 1;
    m_pActor->CurrentSpeedMps = 3.0f;
    m_pActor->ComputeDisplacement();
    EXPECT_NEAR(m_pActor->m_vFrameDisplacement.z, 0.1f, 1e-6f);
    // With an animator the root motion alone moves it, and it has none this frame.
    AddAnimator({"Root"});
    // Root motion is added to the frame's value, so the 0.1 m of the speed step above has to be
    // cleared first. CurrentSpeedMps is still 3, which would show as 0.1 again if the speed were
    // mixed in.
    m_pActor->m_vFrameDisplacement = OvVector3();
    m_pActor->ComputeDisplacement();
    EXPECT_EQ(m_pActor->m_vFrameDisplacement.z, 0.0f) << "the speed was added to the root motion";
}

// Checks both halves of root motion: the translation is turned from the model's space into the
// world, and the rotation changes the model's matrix only when it differs from the identity.
TEST_F(OvActorDisplacementTest, RootMotionIsTurnedIntoTheWorldAndOnlyARealRotationTurnsTheActor)
{
    Place(OvVector3(), OvVector3(1, 0, 0));
    OvSgAnimatorNode* pAnimator = AddAnimator({"Root"});
    m_pActor->AnimMotion = 1;
    pAnimator->m_RootDelta[1] = OvVector3(0, 0, 0.2f);
    pAnimator->m_RootRotation = OvQuaternion(0, 0, 0, 1);
    // Deliberately not the actor's real facing (+x). A run with the identity rotation that rewrote
    // the desired facing would change this z of -1.
    m_pActor->m_vDesiredFacing = OvVector3(0, 0, -1);
    const OvMatrix44 before = *m_pModel->GetLocalMatrix();
    m_pActor->m_vFrameDisplacement = OvVector3(0, 0.5f, 0);
    m_pActor->ComputeDisplacement();
    EXPECT_NEAR(m_pActor->m_vFrameDisplacement.x, 0.2f, 1e-6f) << "local forward is world +x";
    EXPECT_NEAR(m_pActor->m_vFrameDisplacement.y, 0.5f, 1e-6f) << "added to the frame's value";
    // Compared byte for byte: with an identity rotation the matrix must not even be rebuilt with
    // rounding differences.
    EXPECT_EQ(std::memcmp(&before, m_pModel->GetLocalMatrix(), sizeof(before)), 0);
    EXPECT_EQ(m_pActor->m_vDesiredFacing.z, -1.0f);

    // A quarter turn about Y, given unnormalised.
    const float s = std::sqrt(0.5f);
    // Both parts are 2 * sqrt(0.5), so the quaternion has length 2. Used without normalising, it
    // would scale the facing row and fail the length of 1 expected below.
    pAnimator->m_RootRotation = OvQuaternion(0, 2.0f * s, 0, 2.0f * s);
    m_pActor->ComputeDisplacement();
    const OvVector3 facing = m_pModel->GetLocalMatrix()->GetRow(2);
    // Only the size of z is checked, so the test does not fix which way a positive turn about Y
    // goes. The desired facing must then agree with the matrix, sign included.
    EXPECT_NEAR(std::fabs(facing.z), 1.0f, 1e-5f) << "turned a quarter from +x";
    EXPECT_NEAR(facing.x, 0.0f, 1e-5f);
    EXPECT_NEAR(m_pActor->m_vDesiredFacing.z, facing.z, 1e-6f);
    // ComputeDisplacement may turn the model but leaves its position alone; the translation waits
    // in m_vFrameDisplacement.
    EXPECT_EQ(m_pModel->GetLocalMatrix()->GetTranslation().x, before.GetTranslation().x);
}

TEST_F(OvActorDisplacementTest, SlidingTopsTheShortfallUpAlongTheRootMotion)
{
    OvSgAnimatorNode* pAnimator = AddAnimator({"Root"});
    m_pActor->AnimMotion = 1;
    m_pActor->CurrentSpeedMps = 3.0f;
    pAnimator->m_RootDelta[1] = OvVector3(0, 0, 0.01f);
    for (uint32_t bSliding : {0u, 1u})
    {
        m_pDef->AnimMotionAllowSliding = bSliding;
        m_pActor->m_vFrameDisplacement = OvVector3();
        m_pActor->ComputeDisplacement();
        // The speed asks for 0.1 m and the animation gives 0.01 m, a shortfall of 0.09. That
        // shortfall scales the root motion vector itself, which is 0.01 long, so the result is
        // 0.01 + 0.0009 = 0.0109 m.
        const float fExpected = bSliding ? 0.01f + 0.01f * (0.1f - 0.01f) : 0.01f;
        EXPECT_NEAR(m_pActor->m_vFrameDisplacement.z, fExpected, 1e-6f) << bSliding;
    }
}

// With the body taking part the move is split over the frame: Motion only prepares it and leaves
// the model where it is, and the position changes once the physics step has run.
TEST_F(OvActorDisplacementTest, WithCollisionActiveTheBodyIsSwitchedOnAndTheActorWaits)
{
    m_pActor->m_Physics.PhysicsCollision = 1;
    m_pActor->m_Physics.EnsureBody();
    // Switched off first, so that finding it on afterwards proves Motion did it.
    m_pActor->m_Physics.m_pBody->SetBroadPhaseEnabled(false);
    m_pActor->CurrentSpeedMps = 3.0f;
    Motion(m_pActor);
    EXPECT_TRUE(m_pActor->m_Physics.m_pBody->IsBroadPhaseEnabled());
    EXPECT_EQ(m_pModel->GetLocalMatrix()->GetTranslation().z, 0.0f);
    PhysicsFrame();
    EXPECT_NEAR(Position().z, 0.1f, 1e-5f) << "moved after the step by MoveBy";
}

// A gap within reach closes by the share dt / 0.25 = 0.133 a frame, from above or below: 0.05 m
// becomes 0.0433 m. At 0.5 m the floor is out of reach, so the actor starts to fall, and its
// height is still 0.5 because the first falling frame drops nothing.
TEST_F(OvActorDisplacementTest, TheFloorPullsWithinReachAndBeyondItTheActorFalls)
{
    const struct
    {
        float fStart;
        float fAfterSecondFrame;
        uint32_t bFalling;
    } cases[] = {{0.05f, 0.05f - 0.05f * kDt / 0.25f, 0}, {0.5f, 0.5f, 1}, {-0.05f, -0.05f + 0.05f * kDt / 0.25f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fStart);
        // The rows share one actor. Probe hits and fall time left from the row before would
        // otherwise count as this row's ground.
        m_pActor->m_Physics.ClearProbes();
        if (OvActorProbeRay* pGround = m_pActor->m_Physics.GetRay(OV_PROBE_GROUND))
            pGround->Clear();
        m_pActor->m_fFallTime = 0.0f;
        Place(OvVector3(0, c.fStart, 0));
        EndFrame();
        // Two frames are needed: the first only derives the ground height, the second acts on it.
        Frame();
        Frame();
        EXPECT_NEAR(Y(), c.fAfterSecondFrame, 1e-5f);
        EXPECT_EQ(m_pActor->m_bFalling, c.bFalling);
    }
}

// The ground ray from inside a crate (walked into at a long frame, or fallen
// against the actor) finds its top: a plank within the step is stepped onto,
// a crate's top is no floor to be lifted onto.
TEST_F(OvActorDisplacementTest, ALooseBodysTopIsSteppedOntoOnlyWithinTheStep)
{
    const struct
    {
        float fHeight;
        bool bStepped;
    } cases[] = {{0.9f, false}, {0.06f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fHeight);
        auto* pBox = new OvSgRigidBodyNode;
        pBox->SetShape(new OvCollShapeBox(OvVector3(0.5f, 0.5f * c.fHeight, 0.5f)));
        pBox->SetMass(5.0f);
        pBox->m_fGravityFactor = 0.0f;
        OvMatrix44 at;
        // The box is 1 m square and its centre lies at half its height, so it rests on the floor.
        // Shifted only 0.2 m along z, it still contains the actor's origin, so the ground ray
        // starts from inside its footprint.
        at.SetTranslation(OvVector3(0, 0.5f * c.fHeight, 0.2f));
        at.m[3][3] = 1.0f;
        pBox->SetWorldTransform(at);
        m_pPhysics->AddRigidBody(pBox);
        m_Bodies.push_back(pBox);
        Place(OvVector3());
        EndFrame();
        // One second of frames. A pull that closes 0.133 of the gap each time leaves about 1 mm of
        // the plank's 0.06 m by then, which is why the stepped case has the wider tolerance of
        // 0.01.
        for (int i = 0; i < 30; ++i)
            Frame();
        EXPECT_EQ(m_pActor->m_bFalling, 0u);
        if (c.bStepped)
            EXPECT_NEAR(Y(), c.fHeight, 0.01f);
        else
            EXPECT_NEAR(Y(), 0.0f, 1e-5f) << "lifted onto the crate";
        // Taken out before the next row, or the crate would still surround the actor while the
        // plank is tested.
        m_pPhysics->RemoveObject(pBox);
    }
}

TEST_F(OvActorDisplacementTest, AFallStartsFromRestAndNeverEndsBelowTheGround)
{
    // Through the body and MoveBy, as in play.
    m_pActor->m_Physics.PhysicsCollision = 1;
    Place(OvVector3(0, 0.6f, 0));
    EndFrame();
    Frame();
    EXPECT_EQ(m_pActor->m_bFalling, 0u) << "no ground height derived yet";
    Frame();
    EXPECT_EQ(m_pActor->m_bFalling, 1u);
    EXPECT_NEAR(Y(), 0.6f, 1e-6f) << "the first falling frame drops nothing";
    Frame();
    // The drop is gravity times the fall time so far times dt. The fall time was 0 in the first
    // falling frame and is 1/30 s here, giving 9.98 / 900 = 0.0111 m; only then does it grow to
    // two frames.
    EXPECT_NEAR(Y(), 0.6f - 9.98f / 900.0f, 1e-6f);
    EXPECT_NEAR(m_pActor->m_fFallTime, 2.0f * kDt, 1e-6f);
    float fLowest = Y();
    // The drops grow by 0.0111 m a frame and add up to 0.6 m in the eleventh falling frame, so 40
    // frames leave ample time to land. The lowest height is tracked because a dip below the floor
    // that was later corrected would not show in the final position.
    for (int i = 0; i < 40; ++i)
    {
        Frame();
        fLowest = std::min(fLowest, Y());
    }
    EXPECT_GE(fLowest, -1e-5f) << "the last drop stops on the ground found under it";
    EXPECT_NEAR(Y(), 0.0f, 1e-5f) << "landed";
    EXPECT_EQ(m_pActor->m_bFalling, 0u);
}

// At four frames a second a fall drops a metre a frame. The physics reads the
// world copy of the frame just begun, before the world pass has made it from the
// local matrix: the ground ray must still start where the actor stands.
TEST_F(OvActorDisplacementTest, AFallAtLongFramesLandsOnTheFloorWhenTheWorldCopyLags)
{
    // With this step the falling drops are 0, 0.62 and then 1.25 m. After the second, 0.98 m is
    // left of the 1.6, so the third would end about 0.27 m under the floor if the ground did not
    // stop it.
    m_App.m_fFrameTime = 0.25f;
    m_pActor->m_Physics.PhysicsCollision = 1;
    Place(OvVector3(0, 1.6f, 0));
    EndFrame();
    float fLowest = 1.6f;
    for (int i = 0; i < 12; ++i)
    {
        // The frame is spelled out by hand because the order matters: the index flips first and no
        // world pass follows, so the physics meets a world copy that has not been written for this
        // frame.
        OvFlipFrameBufferIndex();
        PhysicsUpdate(m_pActor);
        Motion(m_pActor);
        PhysicsFrame();
        // Read from the local matrix, since the world copy is the one that lags here.
        fLowest = std::min(fLowest, m_pModel->GetLocalMatrix()->GetTranslation().y);
    }
    const float fEnd = m_pModel->GetLocalMatrix()->GetTranslation().y;
    // The buffer index is global, so it is put back before the test ends.
    OvResetFrameBufferIndex();
    EXPECT_GE(fLowest, -1e-4f) << "fell through the floor";
    EXPECT_NEAR(fEnd, 0.0f, 1e-4f) << "landed";
}

// A put-back needs more than 50 stored matrices: 51 are enough and 50 are not, in which case the
// actor just keeps falling. The rows with head 7 and head 0 show that the chosen slot moves with
// the ring's head.
TEST_F(OvActorDisplacementTest, AFarFallPutsTheActorBackOnAnOldGroundedMatrix)
{
    m_pPhysics->RemoveObject(m_pFloor);
    const struct
    {
        uint32_t uiCount, uiHead;
        int32_t iPutBackAt;   // ring slot, -1: keeps falling
    } cases[] = {{100, 7, 8}, {100, 0, 1}, {51, 51, 1}, {50, 50, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.uiCount << " stored, head " << c.uiHead);
        // Each slot's x is its own index, so the actor's x after the put-back names the slot that
        // was used.
        for (uint32_t i = 0; i < 100; ++i)
            m_pActor->m_GroundedHistory[i] = At(float(i), 0.0f, 0.0f);
        m_pActor->m_uiGroundedHistoryCount = c.uiCount;
        m_pActor->m_uiGroundedHistoryHead = c.uiHead;
        // The last ground lies 20 m above the actor, which makes this a far fall without
        // simulating one.
        m_pActor->m_LastGroundedMatrix = At(0.0f, 20.0f, 0.0f);
        // No slot has an x of 0.5, so an actor that was not put back cannot be mistaken for one
        // that was.
        Place(OvVector3(0.5f, 0, 0));
        EndFrame();
        // The probes are cast and read by hand, so FollowGround has results for this position
        // without a whole frame running first.
        m_pActor->m_Physics.CastProbeRays();
        m_pActor->m_Physics.CastGroundRay(Position());
        m_pActor->m_Physics.UpdateProbeResults();
        // A fall in progress. The put-back must clear it, or the actor would be moved off the
        // restored matrix in the same frame.
        m_pActor->m_vFrameDisplacement = OvVector3(0, -1, 0);
        m_pActor->FollowGround(Position());
        if (c.iPutBackAt >= 0)
        {
            EXPECT_NEAR(Position().x, float(c.iPutBackAt), 1e-5f);
            EXPECT_EQ(m_pActor->m_vFrameDisplacement.LengthSquared(), 0.0f);
        }
        else
        {
            EXPECT_NEAR(Position().x, 0.5f, 1e-6f);
            EXPECT_EQ(m_pActor->m_bFalling, 1u);
        }
    }
}

TEST_F(OvActorDisplacementTest, WithoutGravityNothingFallsAndNoHistoryIsKept)
{
    m_pActor->Gravity = 0;
    Place(OvVector3(0, 0.6f, 0));
    EndFrame();
    // A fall would begin in the second frame, as the test above shows, so three frames are enough
    // to see that none does.
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(m_pActor->m_bFalling, 0u);
    EXPECT_EQ(m_pActor->m_fFallTime, 0.0f);
    EXPECT_EQ(m_pActor->m_uiGroundedHistoryCount, 0u);
    EXPECT_NEAR(Y(), 0.6f, 1e-6f);

    m_pActor->Gravity = 1;
    Place(OvVector3());
    EndFrame();
    Frame();
    Frame();
    // Each grounded frame stores one matrix and advances the head, starting from an empty history.
    EXPECT_EQ(m_pActor->m_uiGroundedHistoryCount, 2u);
    EXPECT_EQ(m_pActor->m_uiGroundedHistoryHead, 2u);
}

TEST_F(OvActorDisplacementTest, MoveByNeedsALiveActorAndMovesTheSubtreeAtOnce)
{
    auto* pChild = Keep(new OvSgTransformNode);
    m_pModel->AddChild(pChild);
    // With floor following and gravity off, the move is exactly the MoveBy argument plus the
    // frame's displacement: (0.5, 0, 1).
    m_pActor->StickToFloor = 0;
    m_pActor->Gravity = 0;
    EndFrame();
    // Case 0 disables the actor, case 1 its model, and case 2 neither. Both flags are set again at
    // the start of each round, so only one is ever missing.
    for (int iCase = 0; iCase < 3; ++iCase)
    {
        m_pActor->m_uiBaseFlags |= Bnf_Enabled;
        m_pModel->m_uiBaseFlags |= Bnf_Enabled;
        if (iCase == 0)
            m_pActor->m_uiBaseFlags &= ~Bnf_Enabled;
        if (iCase == 1)
            m_pModel->m_uiBaseFlags &= ~Bnf_Enabled;
        m_pActor->m_vFrameDisplacement = OvVector3(0, 0, 1);
        m_pActor->MoveBy(OvVector3(0.5f, 0, 0));
        // Read straight after the call with no frame in between, so the child's world matrix must
        // have been updated by MoveBy itself.
        const OvVector3 child = pChild->WorldMatrix().GetTranslation();
        EXPECT_EQ(child.x, iCase == 2 ? 0.5f : 0.0f) << iCase;
        EXPECT_EQ(child.z, iCase == 2 ? 1.0f : 0.0f) << iCase;
    }
    EXPECT_EQ(m_pActor->m_vMoveInput.x, 0.5f);
    EXPECT_EQ(m_pActor->m_vLastDelta.z, 1.0f);
}

TEST_F(OvActorDisplacementTest, AMovingBodyUnderfootCarriesTheActorUnlessItMovesWithIt)
{
    auto* pElsewhere = Keep(new OvSgTransformNode);
    auto* pPlatformNode = Keep(new OvSgTransformNode);
    // The platform's node gets a parent outside m_pLevel. A shared parent is what marks a body as
    // already moving with the actor.
    pElsewhere->AddChild(pPlatformNode);
    auto* pSibling = Keep(new OvSgTransformNode);
    m_pLevel->AddChild(pSibling);
    OvSgRigidBodyNode platform;
    platform.m_Placement.m_vPosition = OvVector3(1, 0, 0);
    Place(OvVector3(0, 0, 0));
    EndFrame();

    const OvVector3 v(0, 0, 3), w(0, 2, 0);
    // r = (-1, 0, 0): w x r = (0, 0, 2); (v + w x r) dt = (0, 0, 5 / 30).
    const struct
    {
        const char* pcCase;
        OvSgTransformNode* pOwner;
        OvVector3 v, w;
        bool bStick, bEnding, bCarried;
    } cases[] = {
        {"under another parent", pPlatformNode, v, w, true, false, true},
        {"no owner node", nullptr, v, w, true, false, true},
        {"owned by the actor's parent", m_pLevel, v, w, true, false, false},
        {"owned by a sibling", pSibling, v, w, true, false, false},
        {"at rest", pPlatformNode, OvVector3(), OvVector3(), true, false, false},
        {"StickToFloor off", pPlatformNode, v, w, false, false, false},
        {"the act ends", pPlatformNode, v, w, true, true, false},
    };
    EndingGameState ending;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pcCase);
        platform.SetLinkedNode(c.pOwner);
        platform.m_Velocity.m_vLinear = c.v;
        platform.m_Velocity.m_vAngular = c.w;
        m_pActor->StickToFloor = c.bStick ? 1u : 0u;
        OvCutSceneGameState::Install(c.bEnding ? &ending : nullptr);
        // The floor object is set by hand, because no probe runs before CarryWithGround is called
        // directly.
        m_pActor->m_Physics.m_Results.m_pFloorObject = &platform;
        m_pActor->m_vFrameDisplacement = OvVector3();
        m_pActor->CarryWithGround();
        EXPECT_NEAR(m_pActor->m_vFrameDisplacement.z, c.bCarried ? 5.0f / 30.0f : 0.0f, 1e-6f);
        EXPECT_EQ(m_pActor->m_vFrameDisplacement.x, 0.0f);
    }
    OvCutSceneGameState::Install(nullptr);
    // The platform lives on the stack, so its link to a node is cut before either goes.
    platform.SetLinkedNode(nullptr);

    // Both without a parent: the same parent.
    auto* pLoose = Keep(new OvSgTransformNode);
    auto* pLooseOwner = Keep(new OvSgTransformNode);
    m_pActor->SetTransformNode(pLoose);
    platform.SetLinkedNode(pLooseOwner);
    // The platform still has the velocities of the last row and the ending state is no longer
    // installed, so the matching null parents are the only thing left that can keep the actor from
    // being carried.
    m_pActor->StickToFloor = 1;
    m_pActor->m_vFrameDisplacement = OvVector3();
    m_pActor->CarryWithGround();
    EXPECT_EQ(m_pActor->m_vFrameDisplacement.LengthSquared(), 0.0f);
    platform.SetLinkedNode(nullptr);
    m_pActor->SetTransformNode(m_pModel);
    pElsewhere->RemoveFromTree(1, 0);
}
