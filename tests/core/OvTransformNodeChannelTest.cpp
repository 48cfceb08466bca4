// Transform nodes bound to animator channels: finding the animator, the world
// matrix through a channel, chains of bound nodes, channel visibility, the parent
// space matrix, and the affine inverse with blocks that cannot be inverted.
#include "core/OvSgTransformNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "OvTransformTestDoubles.h"

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Fixture for the tests below: each builds a small tree with Make and MakeAnimator, binds nodes to
// channels by index and compares the resulting matrices with products written out by hand.
// Products read left to right from the node outwards: local, then channel, then the animator's
// world matrix.
class OvTransformChannelTest : public OvTransformTestBase
{
protected:
    // An animator with a definition, placed at (100, 0, 0) in both world copies.
    OvTestAnimator* MakeAnimator(const char* pcName, OvSgNode* pParent = nullptr)
    {
        OvTestAnimator* pAnimator = Make<OvTestAnimator>(pcName, pParent);
        // ComputeWorldMatrix answers 0 for an animator without a definition, so every animator
        // starts with one and a test that wants the other case takes it away.
        pAnimator->SetDefinition(MakeDef<OvDefNode>("AnimatorDef"));
        // Both frame copies get the same placement, so no result depends on which frame index is
        // current.
        pAnimator->m_WorldMatrix[0] = pAnimator->m_WorldMatrix[1] = Translation(100, 0, 0);
        // The animator enters the test as one whose world matrix changed neither in this frame nor
        // in the last.
        pAnimator->m_uiExtFlags &= ~(Bnf_WorldChanged | Bnf_WorldChangedLastFrame);
        return pAnimator;
    }
    // Looks at every element, the fourth column included; one NaN or infinity is enough for false.
    static bool AllFinite(const OvMatrix44& m)
    {
        for (const auto& row : m.m)
            for (float f : row)
                if (!std::isfinite(f))
                    return false;
        return true;
    }

    // Equal to no matrix a test expects to be computed, so finding it in an output proves that
    // nothing was written there.
    const OvMatrix44 m_Sentinel = Translation(7, 7, 7);
    // Channel 0 turns as well as moves, so a product taken in the wrong order gives a different
    // matrix. Channel 1 only moves along z, away from the animator's x offset, which keeps each
    // factor visible in a result.
    const OvMatrix44 m_C0 = Euler(0, 0, 90, OvVector3(0, 10, 0));
    const OvMatrix44 m_C1 = Translation(0, 0, 20);
};

TEST_F(OvTransformChannelTest, FindAnimatorLooksAtChildrenBeforeAncestors)
{
    // The tree is Above > Plain > Node, with NotAnAnimator, Below and SecondBelow under Node. Both
    // directions offer an animator, so the answer shows which one is searched first.
    OvTestAnimator* pAbove = MakeAnimator("Above");
    OvSgNode* pPlain = Make<OvSgNode>("Plain", pAbove);
    OvSgTransformNode* pNode = Make("Node", pPlain);
    Make("NotAnAnimator", pNode);
    OvTestAnimator* pBelow = MakeAnimator("Below", pNode);
    MakeAnimator("SecondBelow", pNode);

    pNode->FindAnimatorNode();
    // Below wins over the ancestor Above and over SecondBelow, and the ordinary transform child
    // made before it does not end the search.
    EXPECT_EQ(pNode->GetAnimator(), pBelow);

    // Kept: a later search changes nothing while the animator is still there.
    pBelow->RemoveFromTree(0, 0);
    // Below stays in the same tree but is now neither a child nor an ancestor of the node, so the
    // remembered animator has to be dropped for its place, not because it is gone.
    pAbove->AddChild(pBelow);
    pNode->FindAnimatorNode();
    EXPECT_NE(pNode->GetAnimator(), pBelow);

    // Lone has no children, so the search climbs past Plain, which is no animator, to Above.
    OvSgTransformNode* pLone = Make("Lone", pPlain);
    pLone->FindAnimatorNode();
    EXPECT_EQ(pLone->GetAnimator(), pAbove);

    OvSgTransformNode* pOrphan = Make("Orphan");
    pOrphan->FindAnimatorNode();
    EXPECT_EQ(pOrphan->GetAnimator(), nullptr);
}

TEST_F(OvTransformChannelTest, AnimatorThatLeftIsLookedForAgain)
{
    OvTestAnimator* pAbove = MakeAnimator("Above");
    OvSgTransformNode* pNode = Make("Node", pAbove);
    OvTestAnimator* pBelow = MakeAnimator("Below", pNode);
    pNode->FindAnimatorNode();
    // Asserted, because the second search proves nothing unless the node was bound to Below first.
    ASSERT_EQ(pNode->GetAnimator(), pBelow);
    pBelow->RemoveFromTree(0, 0);
    // The node has no child left, so this search ends at its parent, Above.
    pNode->FindAnimatorNode();
    EXPECT_EQ(pNode->GetAnimator(), pAbove);
}

// ComputeWorldMatrix of a node at local (1, 0, 0) directly under an animator at (100, 0, 0).
TEST_F(OvTransformChannelTest, ComputeWorldMatrixThroughAChannel)
{
    const OvMatrix44 local = Translation(1, 0, 0);
    const OvMatrix44 animatorWorld = Translation(100, 0, 0);
    struct Case
    {
        const char* pcName;
        bool bDefinition;
        // Flags added to the animator's m_uiExtFlags; 0 leaves them as MakeAnimator set them.
        uint32_t uiExt;
        // Goes straight into m_uiChannelCount, so a case can claim two channels while no matrices
        // are set.
        uint32_t uiCount;
        uint16_t uiExtra;
        bool bMatrices;
        int32_t iChannel;
        // An answer of 0 does not by itself mean an untouched output: with neither channels nor
        // extra ones the identity is written and the answer is still 0.
        int iAnswer;
        OvMatrix44 expected;  // the sentinel when the output must stay as it was
    };
    // Channel 1 gives translation (101, 0, 20); a negative channel or absent matrices drop the
    // channel factor and give (101, 0, 0), still with answer 1. Channel 2 with a count of 2 is out
    // of range even with 3 extra channels, so extra ones do not widen the range. They do matter at
    // count 0: with 2 of them the output stays untouched instead of becoming the identity.
    const Case cases[] = {
        {"channel 1 of 2", true, 0, 2, 0, true, 1, 1, local * m_C1 * animatorWorld},
        {"channel 0 of 2", true, 0, 2, 0, true, 0, 1, local * m_C0 * animatorWorld},
        {"no channel matrices", true, 0, 2, 0, false, 1, 1, local * animatorWorld},
        {"negative channel", true, 0, 2, 0, true, -2, 1, local * animatorWorld},
        {"channel at the count", true, 0, 2, 3, true, 2, 0, m_Sentinel},
        {"no channels at all", true, 0, 0, 0, false, 0, 0, OvMatrix44::Identity},
        {"only extra channels", true, 0, 0, 2, false, 0, 0, m_Sentinel},
        {"animator channels off", true, Bnf_AnimatorChannelsOff, 2, 0, true, 1, 0, m_Sentinel},
        {"animator without definition", false, 0, 2, 0, true, 1, 0, m_Sentinel},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        OvTestAnimator* pAnimator = MakeAnimator("Animator");
        if (!c.bDefinition)
            pAnimator->SetDefinition(nullptr);
        pAnimator->m_uiExtFlags |= c.uiExt;
        if (c.bMatrices)
            pAnimator->SetChannels({m_C0, m_C1});
        // Set after SetChannels, so the case's own counts stand whatever that call left behind.
        pAnimator->m_uiChannelCount = c.uiCount;
        pAnimator->m_uiExtraCount = c.uiExtra;
        OvSgTransformNode* pNode = Make("Node", pAnimator);
        pNode->m_LocalToWorld = local;
        pNode->m_iAnimatorControlChannelIndex = c.iChannel;

        OvMatrix44 out = m_Sentinel;
        OvSgTransformNode* pUsed = pNode;  // overwritten by every answer
        EXPECT_EQ(pNode->ComputeWorldMatrix(out, &pUsed), c.iAnswer);
        ExpectNear(out, c.expected);
        // The animator is reported even when the channel is out of range and the answer is 0; only
        // a missing definition or switched-off channels give null.
        const bool bAnimatorUsed = c.bDefinition && !c.uiExt;
        EXPECT_EQ(pUsed, bAnimatorUsed ? pAnimator : nullptr);
    }
}

TEST_F(OvTransformChannelTest, UpdateKeepsTheWorldCopyWhenNoMatrixResults)
{
    OvTestAnimator* pAnimator = MakeAnimator("Animator");
    pAnimator->SetChannels({m_C0, m_C1});
    pAnimator->m_uiExtFlags |= Bnf_AnimatorChannelsOff;
    OvSgTransformNode* pNode = Make("Node", pAnimator);
    // A valid channel, so the switched-off flag alone is why no matrix results.
    pNode->m_iAnimatorControlChannelIndex = 1;
    pNode->WorldMatrix() = m_Sentinel;
    pNode->UpdateWorldMatrix();
    ExpectNear(pNode->WorldMatrix(), m_Sentinel, 0.0f);
    // No state bit is set, since the update produced no new matrix.
    EXPECT_EQ(pNode->m_uiWorldMatrixState, 0u);

    // Without any channel the world copy becomes the identity, and nothing else happens.
    pAnimator->m_uiExtFlags &= ~Bnf_AnimatorChannelsOff;
    pAnimator->SetChannels({});
    // With channels present a negative index would give local times the animator's world, here
    // (100, 0, 0). With none at all the result is the identity, and the state stays 0 although the
    // copy was written.
    pNode->m_iAnimatorControlChannelIndex = -5;
    pNode->UpdateWorldMatrix();
    ExpectNear(pNode->WorldMatrix(), OvMatrix44::Identity, 0.0f);
    EXPECT_EQ(pNode->m_uiWorldMatrixState, 0u);
}

TEST_F(OvTransformChannelTest, ChannelBeyondTheCountFallsBackToTheDefinition)
{
    OvTestAnimator* pAnimator = MakeAnimator("Animator");
    pAnimator->SetChannels({m_C0, m_C1});
    OvTestTransformDef* pDef = MakeDef("Bound");
    pDef->m_iAnimatorControlChannelIndex = 1;
    pDef->m_LocalToWorld = Translation(1, 0, 0);
    OvSgTransformNode* pNode = Hold(pDef->CreateInstance(0, nullptr, pAnimator, 0));
    // Index 3 is beyond the count of 2, so the update takes the definition's 1 and writes it back
    // into the node. The world matrix is then (1, 0, 0) + (0, 0, 20) + (100, 0, 0) = (101, 0, 20).
    pNode->m_iAnimatorControlChannelIndex = 3;
    pNode->UpdateWorldMatrix();
    EXPECT_EQ(pNode->m_iAnimatorControlChannelIndex, 1);
    ExpectNear(pNode->WorldMatrix(), Translation(1, 0, 0) * m_C1 * Translation(100, 0, 0));

    OvSgTransformNode* pPlain = Make("Plain", pAnimator);
    // The first index out of range. No valid channel is there to fall back to, so the index
    // becomes -1 and the node lands on the animator itself, at (100, 0, 0).
    pPlain->m_iAnimatorControlChannelIndex = 2;
    pPlain->UpdateWorldMatrix();
    EXPECT_EQ(pPlain->m_iAnimatorControlChannelIndex, -1);
    ExpectNear(pPlain->WorldMatrix(), Translation(100, 0, 0));
}

TEST_F(OvTransformChannelTest, ChainOfBoundNodesDividesTheAncestorsChannelOut)
{
    OvTestAnimator* pAnimator = MakeAnimator("Animator");
    pAnimator->SetChannels({m_C0, m_C1});
    OvSgTransformNode* pUpper = Make("Upper", pAnimator);
    pUpper->m_iAnimatorControlChannelIndex = 0;
    OvSgTransformNode* pLower = Make("Lower", pUpper);
    pLower->m_iAnimatorControlChannelIndex = 1;
    pLower->m_LocalToWorld = Euler(30, 0, 0, OvVector3(0, 0, 1));
    // Upper goes first: Lower's result is built on Upper's world matrix, which must already be
    // current.
    pUpper->UpdateWorldMatrix();
    pLower->UpdateWorldMatrix();

    OvMatrix44 inverseC0;
    ASSERT_EQ(OvSgTransformNode::AffineInverse(m_C0, inverseC0), 1);
    // Upper's own local matrix is the identity, so its world is C0 times the animator's. In
    // Lower's product the inverse of C0 meets this C0 and cancels, which is why both checks below
    // expect the same matrix.
    const OvMatrix44 upperWorld = m_C0 * Translation(100, 0, 0);
    ExpectNear(pUpper->WorldMatrix(), upperWorld);
    ExpectNear(pLower->WorldMatrix(), pLower->m_LocalToWorld * m_C1 * inverseC0 * upperWorld);
    // The chain is not applied twice: the lower node sits where its channel puts it.
    ExpectNear(pLower->WorldMatrix(), pLower->m_LocalToWorld * m_C1 * Translation(100, 0, 0));
}

TEST_F(OvTransformChannelTest, SingularParentChannelLeavesTheWorldFinite)
{
    // A channel whose 3x3 block is all zeros but whose translation (0, 5, 0) remains. Upper's
    // world matrix then has a zero block and translation (100, 5, 0), and Lower's update has to
    // divide this channel out.
    OvMatrix44 flat = Translation(0, 5, 0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            flat.m[r][c] = 0.0f;
    OvTestAnimator* pAnimator = MakeAnimator("Animator");
    pAnimator->SetChannels({flat, m_C1});
    OvSgTransformNode* pUpper = Make("Upper", pAnimator);
    pUpper->m_iAnimatorControlChannelIndex = 0;
    OvSgTransformNode* pLower = Make("Lower", pUpper);
    pLower->m_iAnimatorControlChannelIndex = 1;
    pUpper->UpdateWorldMatrix();
    pLower->UpdateWorldMatrix();
    EXPECT_TRUE(AllFinite(pLower->WorldMatrix()));
    // The identity block stands in for the singular one; its translation is still undone.
    ExpectNear(pLower->WorldMatrix(), m_C1 * Translation(0, -5, 0) * pUpper->WorldMatrix());
}

TEST_F(OvTransformChannelTest, ChannelStateVisibilityDrivesActiveRender)
{
    struct Case
    {
        const char* pcName;
        // The visibility value counts only when the flag says the state carries one: "carries
        // nothing" holds a 0 and the node still stays visible.
        uint8_t uiFlags, uiVisibility;
        int32_t iChannel;
        // In the first two cases the start is the opposite of the expected end, so they pass only
        // if the update really changes the flag.
        bool bStartVisible, bVisible;
    };
    const Case cases[] = {
        {"carries visible", OV_CHANNEL_STATE_HAS_VISIBILITY, 1, 1, false, true},
        {"carries hidden", OV_CHANNEL_STATE_HAS_VISIBILITY, 0, 1, true, false},
        {"carries nothing", 0, 0, 1, true, true},
        {"no channel", OV_CHANNEL_STATE_HAS_VISIBILITY, 0, -1, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        OvTestAnimator* pAnimator = MakeAnimator("Animator");
        pAnimator->SetChannels({m_C0, m_C1});
        OvAnimatorChannelState state{};
        state.m_uiFlags = c.uiFlags;
        state.m_uiVisibility = c.uiVisibility;
        // Stored for the current frame index, with the same state in both channels, so only
        // whether the node has a channel can make a difference.
        pAnimator->m_States[FrameBufferIndex.load()] = {state, state};
        OvSgTransformNode* pNode = Make("Node", pAnimator);
        pNode->m_iAnimatorControlChannelIndex = c.iChannel;
        if (c.bStartVisible)
            pNode->m_uiBaseFlags |= Bnf_ActiveRender;
        else
            pNode->m_uiBaseFlags &= ~Bnf_ActiveRender;
        pNode->UpdateWorldMatrix();
        EXPECT_EQ((pNode->m_uiBaseFlags & Bnf_ActiveRender) != 0, c.bVisible);
    }
}

TEST_F(OvTransformChannelTest, ParentSpaceMatrixIsThePartAboveTheLocalMatrix)
{
    OvTestAnimator* pAnimator = MakeAnimator("Animator");
    pAnimator->SetChannels({m_C0, m_C1});
    OvSgTransformNode* pBound = Make("Bound", pAnimator);
    pBound->m_iAnimatorControlChannelIndex = 0;
    pBound->m_LocalToWorld = Euler(0, 45, 0, OvVector3(2, 0, 0));
    // The world matrix must be current before it is compared with local times parent space below.
    pBound->UpdateWorldMatrix();
    const OvMatrix44 above = pBound->GetParentSpaceMatrix();
    ExpectNear(above, m_C0 * Translation(100, 0, 0));
    ExpectNear(pBound->m_LocalToWorld * above, pBound->WorldMatrix());

    // Out of range, or without an animator: the identity.
    pBound->m_iAnimatorControlChannelIndex = 2;
    // Index 2 equals the count. No update runs in between, as that would replace the index before
    // it is read here.
    ExpectNear(pBound->GetParentSpaceMatrix(), OvMatrix44::Identity, 0.0f);

    // Without a channel: the nearest transform ancestor's world matrix.
    OvSgNode* pPlain = Make<OvSgNode>("Plain", pAnimator);
    OvSgTransformNode* pFree = Make("Free", pPlain);
    // This flag alone decides between the animator's world matrix and the identity; the tree stays
    // the same for both checks.
    pFree->m_uiTransformFlags |= OV_TF_INHERIT_TRANSFORM;
    ExpectNear(pFree->GetParentSpaceMatrix(), Translation(100, 0, 0), 0.0f);
    pFree->m_uiTransformFlags &= ~OV_TF_INHERIT_TRANSFORM;
    ExpectNear(pFree->GetParentSpaceMatrix(), OvMatrix44::Identity, 0.0f);
}

// A body bound to a channel of the rig hanging below it (an actor's body and
// its own rig): its parent space is its parent's, through the channel, and
// stays so however the body turns; the animator's world matrix, which turns
// with the body, is no part of it. A turn written as local = target x X⁻¹
// so puts the body where it was asked to face.
TEST_F(OvTransformChannelTest, ParentSpaceOfABodyBoundToItsOwnRigLeavesTheBodysTurnOut)
{
    OvSgTransformNode* pParent = Make("Parent");
    pParent->m_WorldMatrix[0] = pParent->m_WorldMatrix[1] = Translation(0, 0, 50);
    OvSgTransformNode* pBody = Make("Body", pParent);
    OvTestAnimator* pRig = MakeAnimator("Rig", pBody);
    pRig->SetChannels({m_C1});
    pBody->m_iAnimatorControlChannelIndex = 0;
    // From the second round on the rig still holds the previous round's turn when the body
    // updates, and the current one when the parent space is read. If the rig's matrix entered
    // either result, the rounds would differ.
    for (const float fYaw : {0.0f, 90.0f, 180.0f})
    {
        SCOPED_TRACE(fYaw);
        pBody->m_LocalToWorld = Euler(0, fYaw, 0, OvVector3(2, 0, 0));
        pBody->UpdateWorldMatrix();
        // The rig, below the body, turns with it.
        pRig->m_WorldMatrix[FrameBufferIndex.load()] = pBody->WorldMatrix();
        const OvMatrix44 above = pBody->GetParentSpaceMatrix();
        // The same for each yaw: (0, 0, 20) from the channel plus (0, 0, 50) from the parent, so
        // translation (0, 0, 70).
        ExpectNear(above, m_C1 * Translation(0, 0, 50));
        ExpectNear(pBody->m_LocalToWorld * above, pBody->WorldMatrix());
    }
}

TEST_F(OvTransformChannelTest, AffineInverseTreatsUninvertibleBlocksAsIdentity)
{
    OvMatrix44 zero = Translation(1, 2, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            zero.m[r][c] = 0.0f;
    // Rows 0 and 1 differ by only 1e-8. This block's determinant, about 1e-8, is still far larger
    // than the tiny block's, about 1e-21, yet this one must be refused and the tiny one inverted:
    // the size of the determinant alone cannot decide, the row lengths have to count too.
    OvMatrix44 parallel = Translation(1, 2, 3);
    parallel.SetRow(1, OvVector3(1, 1e-8f, 0));
    parallel.SetRow(0, OvVector3(1, 0, 0));
    OvMatrix44 notANumber = Translation(1, 2, 3);
    // Comparisons with NaN are false, so a check that only refuses values below a limit would let
    // this block through.
    notANumber.m[1][1] = kNaN;
    // No translation here: undoing one would lose the tiny part to rounding.
    OvMatrix44 tiny = Euler(10, 20, 30);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            tiny.m[r][c] *= 1e-7f;
    const OvMatrix44 regular = Euler(10, 20, 30, OvVector3(1, 2, 3));

    struct Case
    {
        const char* pcName;
        OvMatrix44 m;
        int iAnswer;
    };
    const Case cases[] = {{"zero block", zero, 0},
                          {"parallel rows", parallel, 0},
                          {"not a number", notANumber, 0},
                          {"regular", regular, 1},
                          {"tiny scale", tiny, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        OvMatrix44 inverse;
        EXPECT_EQ(OvSgTransformNode::AffineInverse(c.m, inverse), c.iAnswer);
        // Holds for a refused block as well: the caller gets a usable matrix along with the 0.
        EXPECT_TRUE(AllFinite(inverse));
        if (c.iAnswer)
        {
            // Sends a point through the matrix and back; with the tiny scale the inverse has to
            // enlarge by about 1e7.
            ExpectNear(TransformPoint(TransformPoint(OvVector3(4, 5, 6), c.m), inverse), OvVector3(4, 5, 6), 1e-3f);
        }
        else
        {
            // The three refused matrices all have translation (1, 2, 3); with the identity as
            // their block, the inverse is exactly the negated translation.
            ExpectNear(inverse, Translation(-1, -2, -3), 0.0f);
        }
    }
}

TEST_F(OvTransformChannelTest, WorldToLocalWithASingularLocalMatrixStaysFinite)
{
    OvSgTransformNode* pParent = Make("Parent");
    pParent->WorldMatrix() = Translation(10, 0, 0);
    OvSgTransformNode* pNode = Make("Node", pParent);
    OvMatrix44 flat;
    // A zero row makes the local matrix's block singular, while its translation stays zero.
    flat.SetRow(2, OvVector3(0, 0, 0));
    pNode->m_LocalToWorld = flat;
    // The parent's 10 comes off the 11 and the singular local matrix adds no shift, which leaves
    // (1, 0, 0).
    OvMatrix44 m = Translation(11, 0, 0);
    // A value no ordinary affine matrix has in this place, so the exact comparison at the end
    // shows whether the conversion touched the fourth column.
    m.m[0][3] = 0.25f;
    pNode->WorldToLocalMatrix(m);
    EXPECT_TRUE(AllFinite(m));
    ExpectNear(m.GetTranslation(), OvVector3(1, 0, 0));
    EXPECT_EQ(m.m[0][3], 0.25f);  // the fourth column stays
}
}  // namespace
