/*
 * Runs whole frames on an animator and checks what its queued streams leave behind: channel
 * states, local and model matrices, the bound, and the movement of a parent entity. States and
 * matrices are kept in two banks that take turns, so each check has to use the bank the last frame
 * wrote, which Frames returns. A newly queued stream shows its first effect in the third frame,
 * which is why the tests run two frames before they expect a change.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "anim/OvDefAnimStreamNode.h"
#include "render/OvSgEntityNode.h"

#include "OvAnimStreamTestRig.h"

namespace
{
// The translation sits in row 3 of the matrix, so m[3][0] is x in the checks below.
OvMatrix44 Translation(float x, float y, float z)
{
    OvMatrix44 m = OvMatrix44::Identity;
    m.SetTranslation(OvVector3(x, y, z));
    return m;
}

void ExpectNear(const OvMatrix44& a, const OvMatrix44& b, float fTolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], fTolerance) << "row " << r << " column " << c;
}

OvQuaternion AboutY(float fRadians)
{
    OvQuaternion q;
    q.SetFromAxisAngle(OvVector3(0, 1, 0), fRadians);
    return q;
}

class OvAnimatorFrameTest : public OvStreamTest
{
protected:
    // A stream whose named channels hold fixed poses.
    OvDefAnimStreamNode* Poses(const std::vector<std::string>& names, const std::vector<OvQuaternion>& rotations,
                               const std::vector<OvVector3>& positions, float fEnd = 10.0f)
    {
        // Both keys of a channel get the same pose, so the result does not depend on how far the
        // stream has played. The three lists are read by the same index and must be equally long.
        OvPackAnimStreamInput input;
        input.m_fEndTime = fEnd;
        for (size_t i = 0; i < names.size(); ++i)
            input.m_Channels.push_back(Full(rotations[i], rotations[i], positions[i], positions[i], fEnd));
        input.m_ChannelNames = names;
        return LoadStream(input);
    }
    // Runs frames; answers the bank the last one wrote.
    uint32_t Frames(int n)
    {
        uint32_t b = Bank();
        for (int i = 0; i < n; ++i)
        {
            // Read before the frame runs, because the frame switches banks; afterwards the call
            // would name the other one.
            b = Bank();
            m_App.RunFrame();
        }
        return b;
    }
};
}  // namespace

// Follows the reference count of one stream through two queues until the last holder lets go.
TEST_F(OvAnimatorFrameTest, QueueStreamMakesOrTakesAStreamAndHandsItOver)
{
    OvSgAnimatorNode* pAnimator = Animator(Rig({"Root"}, {-1}));
    OvDefAnimStreamNode* pDef = Poses({"Root"}, {OvQuaternion()}, {OvVector3(1, 0, 0)});
    ASSERT_NE(pDef, nullptr) << m_Message;

    OvSgAnimStreamNode* pStream = pAnimator->QueueStream(OV_QUEUE_FACIAL_EXPRESSION, pDef, OV_QUEUE_OVER, 2.0f, 0, 0, 0);
    ASSERT_NE(pStream, nullptr);
    EXPECT_EQ(pStream->GetDefinition(), pDef);
    EXPECT_EQ(pStream->GetRefCount(), 2) << "the caller's and the queue item's";
    // The parent pointer is set so that the stream can find its animator, while the animator's
    // child list does not know the stream.
    EXPECT_EQ(pStream->GetParent(), pAnimator);
    EXPECT_FALSE(pStream->IsLinked());
    EXPECT_EQ(pAnimator->GetFirstChild(), nullptr) << "not linked into the tree";
    EXPECT_EQ(pStream->GetAnimator(), pAnimator);
    EXPECT_EQ(pStream->LocalTimeScale, 2.0f);
    // The mode comes from the facial expression queue; the call itself does not ask for it.
    EXPECT_EQ(pStream->m_uiRotaionBlendMode, OV_STREAM_BLEND_ADD);
    EXPECT_EQ(pAnimator->GetQueue(OV_QUEUE_FACIAL_EXPRESSION)->GetCount(), 1u);

    // Queued a second time, the same stream gains one reference for the new item and one for the
    // caller: 2 + 2 = 4.
    OvSgAnimStreamNode* pBase = pAnimator->QueueStream(OV_QUEUE_BASE, pStream, OV_QUEUE_WAIT, 1.0f, 0, 0, 0);
    ASSERT_EQ(pBase, pStream) << "an instance is taken as it is";
    EXPECT_EQ(pStream->GetRefCount(), 4);
    OvNodeBase::Release(pBase);

    // The refused calls return null and leave the queue alone: the count of 1 checked after them
    // is the item queued above.
    auto* pLoose = Keep(new OvSgAnimStreamNode);
    EXPECT_EQ(pAnimator->QueueStream(OV_QUEUE_BASE, pLoose, OV_QUEUE_OVER, 1, 0, 0, 0), nullptr)
        << "an instance without a definition";
    EXPECT_EQ(pAnimator->QueueStream(OV_QUEUE_BASE, pAnimator, OV_QUEUE_OVER, 1, 0, 0, 0), nullptr);
    EXPECT_EQ(pAnimator->QueueStream(OV_QUEUE_BASE, nullptr, OV_QUEUE_OVER, 1, 0, 0, 0), nullptr);
    EXPECT_EQ(pAnimator->QueueStream(OV_QUEUE_BASE, pDef, OV_QUEUE_FLUSH, 1, 0, 0.5f, 0), nullptr);
    EXPECT_EQ(pAnimator->GetQueue(OV_QUEUE_BASE)->GetCount(), 1u) << "FLUSH queues nothing";

    // Once idle, the items release the stream, which goes when nothing else holds it.
    OvNodeBase::Release(pStream);
    pAnimator->StopQueue(OV_QUEUE_BASE, 0, 0.0f);
    pAnimator->StopQueue(OV_QUEUE_FACIAL_EXPRESSION, 0, 0.0f);
    // A stopped item lets go of its stream in a later frame, and the node itself goes with the
    // deferred work. Both must have happened before instances are counted.
    Frames(2);
    m_App.FlushDeferred();
    EXPECT_EQ(pDef->GetInstanceCount(), 0u);
    // The finished item is kept on the queue's free list.
    EXPECT_EQ(pAnimator->GetQueue(OV_QUEUE_BASE)->GetFreeCount(), 1u);
}

TEST_F(OvAnimatorFrameTest, TheFrameBuildsModelMatricesFromTheQueuedStreams)
{
    // Root and Spine are bones; Tip is never animated.
    OvDefAnimatorNode* pRig = Rig({"Root", "Spine", "Tip"}, {-1, 0, 1}, {OV_LINK_BONE, OV_LINK_BONE, 0},
                                  {Translation(0, 1, 0), Translation(0, 2, 0), Translation(0, 3, 0)});
    OvSgAnimatorNode* pAnimator = Animator(pRig);
    OvDefAnimStreamNode* pBase = Poses({"Root", "Spine"}, {AboutY(0.5f), AboutY(-0.25f)},
                                       {OvVector3(1, 0, 0), OvVector3(0, 1, 0)});
    OvDefAnimStreamNode* pLipSync = Poses({"Root"}, {OvQuaternion()}, {OvVector3(5, 0, 0)});
    ASSERT_TRUE(pBase && pLipSync) << m_Message;
    OvQuaternion offset = AboutY(0.3f);
    // Only Spine gets an offset, so Root shows the plain result and Spine the one with an offset
    // between local and parent matrix.
    pAnimator->m_OffsetMatrices[1] = offset.ToMatrix44();
    m_App.m_fFrameTime = 0.125f;

    // LIPSYNC is queued first on purpose: the order of the queues must decide, not the order of
    // the calls. The returned reference is given back at once, since the queue item holds its own.
    OvNodeBase::Release(pAnimator->QueueStream(OV_QUEUE_LIPSYNC, pLipSync, OV_QUEUE_OVER, 1, 0, 0, 0));
    OvNodeBase::Release(pAnimator->QueueStream(OV_QUEUE_BASE, pBase, OV_QUEUE_OVER, 1, 0, 0, 0));
    uint32_t b = Frames(2);
    {
        SCOPED_TRACE("not animated yet");
        ExpectNear(pAnimator->m_aModelMatrices[b][0], pRig->GetBindMatrices()[0]);
    }
    b = Frames(1);
    EXPECT_EQ(pAnimator->m_aStates[b ^ 1u][0].GetFlags(), 0u) << "the stream wrote only the current bank";

    // LIPSYNC is stepped last: at weight 1 it decides Root's position.
    const OvAnimChannelState& root = pAnimator->m_aStates[b][0];
    // Root's x is 5 from LIPSYNC and not 1 from BASE.
    EXPECT_FLOAT_EQ(root.GetFloat(8), 5.0f);
    const OvMatrix44 m0 = root.ToMatrix();
    ExpectNear(pAnimator->m_aModelMatrices[b][0], m0);
    const OvMatrix44 l1 = pAnimator->m_aStates[b][1].ToMatrix();
    ExpectNear(pAnimator->m_aLocalMatrices[b][1], l1);
    {
        SCOPED_TRACE("M = L x O x P");
        // With the translation in the last row, the leftmost factor acts first: local pose, then
        // offset, then parent. Spine's (0, 1, 0) is unchanged by turns about Y and moves with Root
        // to (5, 1, 0).
        ExpectNear(pAnimator->m_aModelMatrices[b][1], l1 * offset.ToMatrix44() * m0);
    }
    {
        SCOPED_TRACE("Tip is never written");
        // An unwritten channel takes its bind matrix as it stands and does not follow its moved
        // parent.
        ExpectNear(pAnimator->m_aModelMatrices[b][2], pRig->GetBindMatrices()[2]);
    }
    // Root lies at (5, 0, 0) and Spine at (5, 1, 0), so the smallest x is 5 and the largest y is
    // 1.
    const OvVector3 p0 = m0.GetTranslation(), p1 = pAnimator->m_aModelMatrices[b][1].GetTranslation();
    EXPECT_FLOAT_EQ(pAnimator->m_BoundMin.x, std::min(p0.x, p1.x));
    EXPECT_FLOAT_EQ(pAnimator->m_BoundMax.y, std::max(p0.y, p1.y)) << "bones only: Tip's 3 is left out";
    EXPECT_NE(pAnimator->m_uiExtFlags & (Bnf_WorldChanged | Bnf_WorldChangedLastFrame), 0u) << "marked dirty";

    // A rotation override of weight 1 keeps the animated position; the bound
    // takes the position before the override.
    OvMatrix44 turned = AboutY(1.0f).ToMatrix44();
    // A far-off position that must not show up anywhere, as only the rotation is overridden.
    turned.SetTranslation(OvVector3(100, 100, 100));
    pAnimator->SetChannelMatrix(1, 1.0f, 0.0f, 0.0f, turned, false);
    b = Frames(1);
    // The pose without the override, worked out again from this frame's own matrices.
    const OvMatrix44 animated = pAnimator->m_aLocalMatrices[b][1] * offset.ToMatrix44() * pAnimator->m_aModelMatrices[b][0];
    const OvMatrix44& overridden = pAnimator->m_aModelMatrices[b][1];
    EXPECT_NEAR(overridden.m[3][0], animated.m[3][0], 1e-5f);
    EXPECT_NEAR(overridden.m[3][2], animated.m[3][2], 1e-5f);
    OvQuaternion q;
    q.SetFromMatrix(overridden);
    // q and -q are the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::fabs(q.Dot(AboutY(1.0f))), 1.0f, 1e-5f);
    EXPECT_LT(pAnimator->m_BoundMax.x, 100.0f);
    pAnimator->ClearAllChannelMatrices();

    // Stopped, the written states carry over; cleared, the pose is held one frame.
    pAnimator->StopQueue(OV_QUEUE_BASE, 0, 0.0f);
    pAnimator->StopQueue(OV_QUEUE_LIPSYNC, 0, 0.0f);
    b = Frames(2);
    // A copy, not a reference: the frames that follow write into the banks again.
    const OvMatrix44 held = pAnimator->m_aModelMatrices[b][0];
    ExpectNear(held, m0);
    pAnimator->ClearChannelStates();
    b = Frames(1);
    {
        SCOPED_TRACE("the one-frame hold");
        ExpectNear(pAnimator->m_aModelMatrices[b][0], held);
    }
    // The held pose equals the one before, so the frame does not mark the node as changed.
    EXPECT_EQ(pAnimator->m_uiExtFlags & Bnf_WorldChanged, 0u);
    b = Frames(1);
    ExpectNear(pAnimator->m_aModelMatrices[b][0], pRig->GetBindMatrices()[0]);

    // The gather traversal zeroes instead of carrying over.
    pAnimator->m_aStates[Bank()][0].Flags() = OV_STATE_WRITTEN;
    pAnimator->GatherUpdateTree(0x101u, nullptr, 0);
    EXPECT_EQ(pAnimator->m_aStates[Bank()][0].GetFlags(), 0u);
}

TEST_F(OvAnimatorFrameTest, ALocatorStreamMovesTheParentEntity)
{
    auto* pEntity = Keep(new OvSgEntityNode);
    pEntity->m_uiBaseFlags |= 0x181u;
    m_App.m_SceneRoots.push_back(pEntity);
    OvDefAnimatorNode* pRig = Rig({"Hips", "Distance"}, {-1, 0});
    OvSgAnimatorNode* pAnimator = Animator(pRig, pEntity);
    // Lets the locator's movement act on the entity above the animator.
    pAnimator->MoveParentEntity = 1;
    // 8 units in 4 seconds make 2 units a second.
    OvDefAnimStreamNode* pDef = LoadStream(OneChannel("OV_LOCATOR_Distance", OvVector3(), OvVector3(8, 0, 0), 4.0f));
    ASSERT_NE(pDef, nullptr) << m_Message;
    m_App.m_fFrameTime = 0.25f;
    OvNodeBase::Release(pAnimator->QueueStream(OV_QUEUE_BASE, pDef, OV_QUEUE_OVER, 1, 0, 0, 0));
    Frames(2);
    EXPECT_EQ(pEntity->m_LocalToWorld.m[3][0], 0.0f);
    Frames(1);
    EXPECT_NEAR(pEntity->m_LocalToWorld.m[3][0], 0.5f, 1e-5f) << "2 units a second for 0.25 s";
    // Each frame adds its own step to the entity's position: 0.5 + 0.5 = 1.
    Frames(1);
    EXPECT_NEAR(pEntity->m_LocalToWorld.m[3][0], 1.0f, 1e-5f);
}
