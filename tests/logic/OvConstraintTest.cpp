// Constraints: the distance, aim, copy and leash steps worked out by hand, attach
// failures and references, the transform offset, copies; and cameras creating
// them through the world's creation slot.
#include "logic/OvConstraint.h"

#include <gtest/gtest.h>

#include "OvLogicTestFixture.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvSgTransformNode.h"
#include "world/OvSgCameraNode.h"

namespace
{
// Checks constraints by attaching one to a pair of nodes, applying it and reading the result from
// the constrained node's local matrix. Attach measures the pair as it stands, so the nodes must be
// placed before it, and moving either one afterwards gives Apply something to correct. Targets are
// placed by writing the world matrix of the current frame buffer directly, with no scene update in
// between. The flags given to a constructor select the steps that Apply performs.
class ConstraintTest : public LogicSceneFixture
{
protected:
    OvSgTransformNode* Node(const OvVector3& at)
    {
        OvSgTransformNode* pNode = MakeNode<OvSgTransformNode>("node", nullptr);
        PlaceWorld(pNode, at);
        return pNode;
    }
    static void PlaceWorld(OvSgTransformNode* pNode, const OvVector3& at)
    {
        // Writes just the buffer that FrameBufferIndex selects now; the matrix of the other buffer
        // keeps its old position.
        pNode->GetWorldMatrix(FrameBufferIndex.load()).SetTranslation(at);
    }
    static void ExpectNear(const OvVector3& a, const OvVector3& b)
    {
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }
    static OvVector3 LocalPosition(OvSgTransformNode* pNode) { return pNode->GetLocalMatrix()->GetTranslation(); }
};

TEST_F(ConstraintTest, DistanceKeepsTheRestLengthAndFallsOntoTheTarget)
{
    OvSgTransformNode* pTarget = Node({0, 0, 0});
    OvSgTransformNode* pNode = Node({3, 0, 4});
    OvDistConstraint distance(4);
    // The rest length is measured here: (3, 0, 4) lies sqrt(9 + 16) = 5 from the target.
    ASSERT_EQ(distance.Attach(pTarget, pNode), 1);
    EXPECT_FLOAT_EQ(distance.m_fRestDistance, 5.0f);
    // Apply keeps the node's present direction from the target and corrects the length, so (0, 10,
    // 0) is pulled in to (0, 5, 0) and not back to (3, 0, 4).
    pNode->GetLocalMatrixForWrite()->SetTranslation(OvVector3(0, 10, 0));
    distance.Apply();
    ExpectNear(LocalPosition(pNode), OvVector3(0, 5, 0));

    // Sitting on the target: no direction to keep.
    pNode->GetLocalMatrixForWrite()->SetTranslation(OvVector3(0, 0, 0));
    distance.Apply();
    ExpectNear(LocalPosition(pNode), OvVector3(0, 0, 0));
}

TEST_F(ConstraintTest, AimingAndCopying)
{
    OvSgTransformNode* pTarget = Node({0, 0, 10});
    OvSgTransformNode* pNode = Node({0, 0, 0});
    OvConstraint aim(2);
    aim.Attach(pTarget, pNode);
    aim.Apply();
    const OvMatrix44& local = *pNode->GetLocalMatrix();
    ExpectNear(local.GetRow(2), OvVector3(0, 0, 1));
    ExpectNear(local.GetRow(1), OvVector3(0, 1, 0));
    ExpectNear(local.GetRow(0), OvVector3(1, 0, 0));
    EXPECT_NE(pTarget->m_uiExtFlags & Bnf_WorldChanged, 0u);   // reading marks the world matrix

    // Straight above: identity axes.
    pNode->GetLocalMatrixForWrite()->SetRow(0, OvVector3(0, 0, 1));
    PlaceWorld(pTarget, OvVector3(0, 7, 0));
    aim.Apply();
    ExpectNear(pNode->GetLocalMatrix()->GetRow(0), OvVector3(1, 0, 0));
    ExpectNear(pNode->GetLocalMatrix()->GetRow(2), OvVector3(0, 0, 1));

    // Copy and aim: the aim is taken from the position before the move.
    OvConstraint both(1 | 2);
    PlaceWorld(pTarget, OvVector3(10, 0, 0));
    both.Attach(pTarget, pNode);
    both.Apply();
    ExpectNear(LocalPosition(pNode), OvVector3(10, 0, 0));
    // The node starts at the origin and looks towards (10, 0, 0), so forward is (1, 0, 0).
    // Measured after the move, the direction would be zero and no aim could be derived from it.
    ExpectNear(pNode->GetLocalMatrix()->GetRow(2), OvVector3(1, 0, 0));
}

TEST_F(ConstraintTest, AttachFailuresKeepTheReferencesAndCopiesKeepTheFollow)
{
    OvSgTransformNode* pTarget = Node({0, 0, 0});
    OvSgTransformNode* pNode = Node({1, 0, 0});
    OvConstraint constraint(1);
    ASSERT_EQ(constraint.Attach(pTarget, pNode), 1);
    const int32_t iTarget = pTarget->GetRefCount();
    // A failed attach switches the constraint off but keeps the earlier target and its reference;
    // the count taken above must not change.
    EXPECT_EQ(constraint.Attach(nullptr, pNode), 0);
    EXPECT_EQ(constraint.m_uiState, 0u);
    EXPECT_EQ(constraint.GetTarget(), pTarget);
    EXPECT_EQ(pTarget->GetRefCount(), iTarget);
    // Enable and Disable work on the state alone and leave the flags that choose the steps.
    constraint.Enable();
    constraint.Disable();
    EXPECT_EQ(constraint.m_uiState, 0u);
    EXPECT_EQ(constraint.m_uiFlags, 1u);

    // The offset through the inverse of a rotated, scaled, moved target.
    OvSgTransformNode* pTurned = Node({5, 0, 0});
    OvMatrix44& world = pTurned->GetWorldMatrix(FrameBufferIndex.load());
    // A quarter turn about y with a scale of 2. The follower is (7, 4, 0) - (5, 0, 0) = (2, 4, 0)
    // away, which is 0 x row 0 + 2 x row 1 + 1 x row 2, so the offset in the target's space is (0,
    // 2, 1).
    world.SetRow(0, OvVector3(0, 0, -2));
    world.SetRow(1, OvVector3(0, 2, 0));
    world.SetRow(2, OvVector3(2, 0, 0));
    OvSgTransformNode* pFollower = Node({7, 4, 0});
    OvTransConstraint follow(8);
    ASSERT_EQ(follow.Attach(pTurned, pFollower), 1);
    ExpectNear(follow.m_Offset, OvVector3(0, 2, 1));   // (2, 4, 0) x the inverse block
    EXPECT_FLOAT_EQ(follow.m_fRestDistance, std::sqrt(5.0f));
    follow.SetFollow(0.25f, 9.0f);
    OvTransConstraint copy(0);
    copy.SetFollow(0.5f, 2.0f);
    // Copy takes over the offset and the flags, while blend and leash length stay those of the
    // receiving constraint.
    copy.Copy(follow);
    ExpectNear(copy.m_Offset, follow.m_Offset);
    EXPECT_EQ(copy.m_uiFlags, 8u);
    EXPECT_FLOAT_EQ(copy.m_fBlend, 0.5f);
    EXPECT_FLOAT_EQ(copy.m_fLeashLength, 2.0f);

    // A singular target is refused.
    OvSgTransformNode* pFlat = Node({0, 0, 0});
    // A zero row makes the determinant zero. Without an inverse the offset cannot be expressed in
    // the target's space, so Attach has to fail.
    pFlat->GetWorldMatrix(FrameBufferIndex.load()).SetRow(2, OvVector3(0, 0, 0));
    OvTransConstraint refused(8);
    EXPECT_EQ(refused.Attach(pFlat, pFollower), 0);
    EXPECT_EQ(refused.m_uiState, 0u);
}

TEST_F(ConstraintTest, TheLeashDragsAtExactlyItsLength)
{
    OvSgTransformNode* pTarget = Node({0, 0, 0});
    OvSgTransformNode* pNode = Node({0, 0, -2});
    OvTransConstraint follow(8);
    ASSERT_EQ(follow.Attach(pTarget, pNode), 1);
    // With a blend of 0 the node does not drift towards its goal, which leaves the leash of 3 as
    // the one thing that moves it.
    follow.SetFollow(0.0f, 3.0f);
    PlaceWorld(pTarget, OvVector3(2, 0, 0));   // the goal moves 2: within the leash
    follow.Apply();
    ExpectNear(LocalPosition(pNode), OvVector3(0, 0, -2));
    // The goal is the target plus the attached offset, (5, 0, -2). The node at (0, 0, -2) is 5
    // away and is pulled along that line until 3 remain: x = 5 - 3 = 2.
    PlaceWorld(pTarget, OvVector3(5, 0, 0));   // 5 away: dragged to 3 from the goal
    follow.Apply();
    ExpectNear(LocalPosition(pNode), OvVector3(2, 0, -2));
}

TEST_F(ConstraintTest, CamerasCreateTheRealKindsThroughTheSlot)
{
    auto* pCamera = MakeNode<OvSgCameraNode>("camera", nullptr);
    auto* pTarget = MakeNode<OvSgCameraNode>("target", nullptr);
    pTarget->GetWorldMatrix(FrameBufferIndex.load()).SetTranslation(OvVector3(1, 0, 0));
    const int32_t iCamera = pCamera->GetRefCount();
    // Flag 8 decides the kind even when combined with 1, and flag 4 gives a distance constraint.
    // The casts below check the real class, and the array keeps the order of creation.
    ASSERT_EQ(pCamera->AddConstraint(pTarget, 8 | 1), 1);
    ASSERT_EQ(pCamera->AddConstraint(pTarget, 4), 1);
    auto* pTrans = dynamic_cast<OvTransConstraint*>(pCamera->m_apConstraints[0]);
    ASSERT_NE(pTrans, nullptr);
    EXPECT_FLOAT_EQ(pTrans->m_fBlend, 0.01f);
    EXPECT_FLOAT_EQ(pTrans->m_fLeashLength, 3.0f);
    EXPECT_EQ(pTrans->GetConstrained(), pCamera);
    // The camera holds the constraint, so a counted reference back to the camera would keep both
    // alive.
    EXPECT_EQ(pCamera->GetRefCount(), iCamera);   // the holder is not counted
    EXPECT_NE(dynamic_cast<OvDistConstraint*>(pCamera->m_apConstraints[1]), nullptr);
}
}  // namespace
