// Placement: teleports under transformed and singular parents, what a teleport
// clears and ends, SetPosition, the authored origin, the animator's queues and
// the bone-name leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvActorFrameTestFixture.h"
#include "OvActorTestGame.h"

namespace
{
// Stands in for the adventure game and records the mode of each camera reset in call order, so a
// test can check both how many resets came and with which mode.
class CameraGame : public FakeAdventureGame
{
public:
    void ResetPlayerCamera(int32_t iMode) override { m_Calls.push_back(iMode); }
    std::vector<int32_t> m_Calls;
};

// Puts one more transform node above the actor's model, so the chain is parent, model, actor.
// Tests set the parent's matrix to make the model's local and world placements differ; a teleport
// that wrote a world matrix straight into the local one would then show.
class OvActorPlacementTest : public OvActorFrameTest
{
protected:
    OvActorPlacementTest()
    {
        m_pParent = Keep(new OvSgTransformNode);
        Link(m_pParent, m_pModel);
        Link(m_pModel, m_pActor);
    }
    // Writes the parent's local matrix and then refreshes the tree below it, because the model's
    // world matrix depends on the parent's and would otherwise be stale when a test reads it.
    void PlaceParent(const OvMatrix44& m)
    {
        *m_pParent->GetLocalMatrixForWrite() = m;
        m_pParent->UpdateWorldMatricesTree(0);
    }
    // Compares the three axes and the translation in row 3; the fourth column is left out.
    static void ExpectMatrixNear(const OvMatrix44& a, const OvMatrix44& b)
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << r << "," << c;
    }
    int FiredCallbacks() const { return int(Called("Done")); }
    // A stream the script waits on, with its callback pending.
    void WaitOnStream()
    {
        // The stream is not handed to Keep. The reference added here stands for the actor's
        // m_pWaitStream pointer.
        auto* pStream = new OvSgAnimStreamNode;
        pStream->AddRef();
        m_pActor->m_pWaitStream = pStream;
        Callback("Done");
    }

    OvSgTransformNode* m_pParent = nullptr;
};

// Rows are the X, Y and Z axes, then the translation. The axes are perpendicular and of unit
// length (0.8² + 0.6² = 1), so the facing expected after a teleport is the Z row as it stands:
// 0.6, 0, 0.8.
const OvMatrix44 kDestination(OvVector3(0.8f, 0.0f, -0.6f), OvVector3(0, 1, 0), OvVector3(0.6f, 0.0f, 0.8f),
                              OvVector3(3, 1, 4));
}  // namespace

TEST_F(OvActorPlacementTest, ATeleportUnderARotatedScaledParentLandsOnTheDestination)
{
    // A quarter turn about Y, scaled by 2 and moved. To reach world (3, 1, 4) the model's local
    // position has to become (-1, 1, -1): the offset from the parent is (-2, 2, 2), and this
    // parent maps local (x, y, z) to (2z, 2y, -2x).
    PlaceParent(OvMatrix44(OvVector3(0, 0, -2), OvVector3(0, 2, 0), OvVector3(2, 0, 0), OvVector3(5, -1, 2)));
    // Motion state gets non-zero values first, so the zeros checked below can come from nothing
    // but the teleport.
    m_pActor->CurrentSpeedMps = m_pActor->TargetSpeedMps = m_pActor->m_fSpeedRate = 3.0f;
    m_pActor->m_vMoveDirection = OvVector3(1, 0, 0);
    m_pActor->m_vFrameDisplacement = m_pActor->m_vLastDelta = OvVector3(1, 1, 1);
    m_pActor->m_ControlInput.move[0] = m_pActor->m_PrevControlInput.move[2] = 1.0f;
    const uint32_t uiSyncs = m_pActor->m_Physics.m_uiSyncCount;

    m_pActor->TeleportToMatrix(kDestination, 0);
    ExpectMatrixNear(m_pModel->WorldMatrix(), kDestination);
    // The other frame buffer's matrix must hold the destination as well, or whoever reads that
    // buffer would still see the old place.
    ExpectMatrixNear(m_pModel->GetWorldMatrix(OtherFrameBufferIndex.load()), kDestination);
    // The previous position moves along with the model, so the jump does not count as distance
    // travelled.
    EXPECT_EQ(m_pActor->m_vPrevPosition.x, m_pModel->WorldMatrix().m[3][0]);
    for (float f : {m_pActor->CurrentSpeedMps, m_pActor->TargetSpeedMps, m_pActor->m_fSpeedRate,
                    m_pActor->m_vMoveDirection.x, m_pActor->m_vFrameDisplacement.y, m_pActor->m_vLastDelta.z,
                    m_pActor->m_ControlInput.move[0], m_pActor->m_PrevControlInput.move[2]})
        EXPECT_EQ(f, 0.0f);
    EXPECT_FLOAT_EQ(m_pActor->m_vDesiredFacing.x, 0.6f);
    EXPECT_FLOAT_EQ(m_pActor->m_vDesiredFacing.z, 0.8f);
    EXPECT_EQ(m_pActor->m_Physics.m_uiSyncCount, uiSyncs + 1);
}

TEST_F(OvActorPlacementTest, ABehaviourChangeUnderAPlacedParentKeepsTheActorWhereItStands)
{
    PlaceParent(OvMatrix44(OvVector3(0, 0, -2), OvVector3(0, 2, 0), OvVector3(2, 0, 0), OvVector3(5, -1, 2)));
    // Local (1, 0, 2) is world (9, -1, 0) under this parent, so a behaviour change that confused
    // the two spaces would visibly move the model.
    Place(OvVector3(1, 0, 2), OvVector3(1, 0, 0));
    const OvMatrix44 before = m_pModel->WorldMatrix();
    m_pActor->CurrentSpeedMps = m_pActor->TargetSpeedMps = 3.0f;
    m_pActor->SetBehaviour("wait");
    ExpectMatrixNear(m_pModel->WorldMatrix(), before);
    EXPECT_EQ(LocalPosition().x, 1.0f);
    EXPECT_EQ(m_pActor->CurrentSpeedMps + m_pActor->TargetSpeedMps, 0.0f);
}

TEST_F(OvActorPlacementTest, ASingularParentLeavesTheLocalMatrixButTheRestRuns)
{
    // The zero X axis makes the determinant zero, so no local matrix can be derived from a world
    // destination. The local position stays at (1, 2, 3), while speeds and facing are still
    // updated.
    PlaceParent(OvMatrix44(OvVector3(0, 0, 0), OvVector3(0, 1, 0), OvVector3(0, 0, 1), OvVector3()));
    Place(OvVector3(1, 2, 3));
    m_pActor->TargetSpeedMps = 4.0f;
    m_pActor->TeleportToMatrix(kDestination, 0);
    EXPECT_EQ(LocalPosition().x, 1.0f);
    EXPECT_EQ(LocalPosition().z, 3.0f);
    EXPECT_TRUE(std::isfinite(m_pModel->WorldMatrix().m[0][0]));
    EXPECT_EQ(m_pActor->TargetSpeedMps, 0.0f);
    EXPECT_FLOAT_EQ(m_pActor->m_vDesiredFacing.x, 0.6f);

    // A destination without a Z axis leaves a zero facing, not a normalised one.
    OvMatrix44 flat = kDestination;
    flat.SetRow(2, OvVector3());
    m_pActor->TeleportToMatrix(flat, 0);
    EXPECT_EQ(m_pActor->m_vDesiredFacing.LengthSquared(), 0.0f);
}

TEST_F(OvActorPlacementTest, TeleportEndsAPendingWaitOnceAndSnapsTheCameraOfTheCameraTarget)
{
    CameraGame game;
    OvGetScriptGameServices().m_pAdventureGame = &game;
    auto* pDestination = Keep(new OvSgTransformNode);
    // Just the world matrix is filled in, so the teleport has to take its destination from there.
    pDestination->WorldMatrix() = kDestination;

    WaitOnStream();
    // Teleporting to a matrix leaves the script's wait pending; teleporting to a node ends it and
    // fires the callback.
    m_pActor->TeleportToMatrix(kDestination, 0);
    EXPECT_NE(m_pActor->m_pWaitStream, nullptr);
    EXPECT_EQ(FiredCallbacks(), 0);

    m_pActor->Teleport(pDestination);
    EXPECT_EQ(m_pActor->m_pWaitStream, nullptr);
    EXPECT_EQ(FiredCallbacks(), 1);
    EXPECT_TRUE(game.m_Calls.empty()) << "not the camera target";
    ExpectMatrixNear(m_pModel->WorldMatrix(), kDestination);

    m_Services.m_pCameraTarget = m_pActor;
    // With no wait pending any more, the callback count stays at 1, while the camera is now reset
    // once with mode 1.
    m_pActor->Teleport(pDestination);
    EXPECT_EQ(FiredCallbacks(), 1);
    EXPECT_EQ(game.m_Calls, std::vector<int32_t>{1});
    // The game lives on this test's stack, so the global service pointer must be cleared before it
    // goes out of scope.
    OvGetScriptGameServices().m_pAdventureGame = nullptr;
}

TEST_F(OvActorPlacementTest, SetPositionMovesTheModelOnlyAndTeleportToOriginUsesTheManipulators)
{
    m_pActor->CurrentSpeedMps = 2.0f;
    m_pActor->m_vMoveDirection = OvVector3(0, 0, 1);
    const uint32_t uiSyncs = m_pActor->m_Physics.m_uiSyncCount;
    // Cleared beforehand so that finding the flag set later proves SetPosition raised it.
    m_pModel->m_uiExtFlags &= ~Bnf_WorldChanged;
    m_pActor->SetPosition(OvVector3(7, 8, 9));
    EXPECT_EQ(LocalPosition().x, 7.0f);
    EXPECT_EQ(LocalPosition().z, 9.0f);
    EXPECT_NE(m_pModel->m_uiExtFlags & Bnf_WorldChanged, 0u);
    EXPECT_EQ(m_pActor->m_Physics.m_uiSyncCount, uiSyncs + 1) << "the body synchronised to the old place";
    EXPECT_EQ(m_pActor->CurrentSpeedMps, 2.0f);
    EXPECT_EQ(m_pActor->m_vMoveDirection.z, 1.0f);

    m_pModel->Translate = OvVector3(1, 2, 3);
    m_pModel->Rotation = OvVector3(0, 90, 0);
    OvMatrix44 authored;
    // Builds the expected matrix from the manipulators. The parent is left unplaced in this test,
    // so the result can be compared with the model's world matrix.
    m_pModel->ComposeLocalMatrix(authored);
    m_pActor->TeleportToOrigin();
    ExpectMatrixNear(m_pModel->WorldMatrix(), authored);
    EXPECT_EQ(m_pActor->CurrentSpeedMps, 0.0f);
}

TEST_F(OvActorPlacementTest, StoppingTheQueuesStopsBaseCutsceneAndFacialAndEndsTheWait)
{
    OvSgAnimatorNode* pAnimator = AddAnimator({"Root"});
    ASSERT_EQ(m_pActor->FindAnimator(), pAnimator);
    auto* pLooped = Keep(new OvDefAnimStreamNode);
    pLooped->m_uiFlags |= 0x1u;
    auto* pOnce = Keep(new OvDefAnimStreamNode);
    pOnce->m_fDuration = 2.5f;
    // The play length equals the definition's duration, 2.5, when the definition lacks flag 0x1
    // and the blend-out is 0.2. With the flag set, or with a blend-out of -1, it is -1.
    struct Case
    {
        uint32_t uiQueue;
        OvDefAnimStreamNode* pDef;
        float fBlendOut, fPlayLength;
    } cases[] = {{OV_QUEUE_BASE, pOnce, 0.2f, 2.5f},
                 {OV_QUEUE_CUTSCENE, pLooped, 0.2f, -1.0f},
                 {OV_QUEUE_EXPRESSION, pOnce, -1.0f, -1.0f},
                 {OV_QUEUE_FACIAL_EXPRESSION, pOnce, 0.2f, 2.5f}};
    for (const Case& c : cases)
    {
        OvSgAnimStreamNode* pStream = m_pActor->QueueAnimOnAnimator(c.uiQueue, c.pDef, 1.0f, 0.1f, c.fBlendOut);
        ASSERT_NE(pStream, nullptr);
        ASSERT_EQ(pAnimator->GetQueue(c.uiQueue)->GetCount(), 1u);
        EXPECT_EQ(pAnimator->GetQueue(c.uiQueue)->GetFirst()->m_fPlayLength, c.fPlayLength) << c.uiQueue;
        EXPECT_EQ(pAnimator->GetQueue(c.uiQueue)->GetFirst()->m_uiBehaviour, uint32_t(OV_QUEUE_OUT));
    }

    WaitOnStream();
    m_pActor->StopAnimatorQueues(0);
    EXPECT_EQ(pAnimator->GetQueue(OV_QUEUE_BASE)->GetCount(), 1u);
    EXPECT_EQ(FiredCallbacks(), 0);
    m_pActor->StopAnimatorQueues(1);
    // Stopped at once: the queues drop them at their next step.
    for (uint32_t uiQueue : {OV_QUEUE_BASE, OV_QUEUE_CUTSCENE, OV_QUEUE_FACIAL_EXPRESSION})
        EXPECT_EQ(pAnimator->GetQueue(uiQueue)->GetFirst()->m_uiState, uint32_t(OV_ITEM_STOPPING)) << uiQueue;
    // The expression queue is the one of the four that the stop passes over.
    EXPECT_NE(pAnimator->GetQueue(OV_QUEUE_EXPRESSION)->GetFirst()->m_uiState, uint32_t(OV_ITEM_STOPPING));
    EXPECT_EQ(m_pActor->m_pWaitStream, nullptr);
    EXPECT_EQ(FiredCallbacks(), 1);
    pAnimator->PurgeQueues();

    // Without a parent there is no animator to queue on.
    m_pActor->RemoveFromTree(0, 0);
    // The actor has just been unlinked by hand, so its entry is dropped from the fixture's list
    // too. This relies on the constructor linking the actor last.
    m_Linked.pop_back();
    EXPECT_EQ(m_pActor->FindAnimator(), nullptr);
    EXPECT_EQ(m_pActor->QueueAnimOnAnimator(OV_QUEUE_BASE, pOnce, 1.0f, 0.1f, 0.2f), nullptr);
}

// A leaf starts at the last dot and includes it, or else follows the last separator. "X.Torso"
// gives ".Torso" and finds entry 0, while plain "Torso" skips that entry and finds 2. "Hip."
// shrinks to "." and matches "Rig/Arm.", and "Shoulder|" gives an empty leaf that matches
// "Rig\Hand/". The null rig entry is stepped over.
TEST(ActorBoneNames, ALeafMatchesFromTheLastDotOrAfterTheLastSeparator)
{
    const char* apcRig[] = {"Body.Torso", nullptr, "Root|Spine|Torso", "Rig/Arm.", "Rig\\Hand/", "Neck"};
    struct Case
    {
        const char* pcName;
        int32_t iIndex;
    } cases[] = {{"Torso", 2},        {"Other|Torso", 2}, {"X.Torso", 0},  {"Hip.", 3},
                 {"Shoulder|", 4},    {"Neck", 5},        {"Torso.", 3},   {"Head", -1},
                 {nullptr, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(OvSgActorNode::FindNameIndexByLeaf(6, apcRig, c.pcName), c.iIndex) << (c.pcName ? c.pcName : "null");
    // An empty rig or a missing name table gives -1, the same as a name that is not found.
    EXPECT_EQ(OvSgActorNode::FindNameIndexByLeaf(0, apcRig, "Torso"), -1);
    EXPECT_EQ(OvSgActorNode::FindNameIndexByLeaf(6, nullptr, "Torso"), -1);
}
