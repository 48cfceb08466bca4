// The animation and cut-scene timeline events: the stream queued on the resolved
// animator with the event's settings, the teleport before it, the loop-count and
// Duration rules; the cut-scene started, its length taken, stopped with the
// freeze setting; the class records that live in anim/.
#include "anim/OvTimeLineEvent_Animation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "anim/OvTimeLineEvent_AnimationCutScene.h"
#include "core/OV_RTTI.h"
#include "logic/OvAttributeTarget.h"
#include "logic/OvTimelineManager.h"
#include "world/OvCameraManager.h"

#include "OvCutSceneTestKit.h"

using ::testing::ElementsAre;

namespace
{
// Looks the attribute up by its name in the node's class and hands it to OnAttributeEdited, so a
// test can set a field directly and then run the same recalculation as an edit. The ASSERT leaves
// only this helper: after a wrong name the failure is recorded, but the calling test runs on
// without the edit.
void Edit(OvNodeBase* pNode, const char* pcName)
{
    OvAttribute* pAttribute = FindClassAttribute(pNode, OvString(pcName));
    ASSERT_NE(pAttribute, nullptr) << pcName;
    pNode->OnAttributeEdited(pAttribute);
}

OvMatrix44 Translation(float x, float y, float z)
{
    OvMatrix44 m = OvMatrix44::Identity;
    m.SetTranslation(OvVector3(x, y, z));
    return m;
}
}  // namespace

class OvAnimationEventTest : public OvCutSceneTest
{
protected:
    // Only links the object and the stream; no edit is announced here. A test that needs the
    // animator or the stream length worked out calls Edit afterwards, while the teleport test goes
    // straight to OnStart and so relies on the start itself to find the animator. A null stream is
    // enough where just the lookup is tested.
    OvSgTimeLineEvent_Animation* Event(OvNodeBase* pObject, OvNodeBase* pStream)
    {
        auto* pEvent = Keep(new OvSgTimeLineEvent_Animation);
        OvNodeBase::Release(pEvent);   // Keep's reference is the only one
        OvSetCountedLink(pEvent->m_pObjectToPlayOn, pObject);
        OvSetCountedLink(pEvent->m_pAnimationToPlay, pStream);
        return pEvent;
    }
    OvDefAnimStreamNode* TwoSecondStream()
    {
        OvPackAnimStreamInput input;
        input.m_fDuration = 2.0f;
        input.m_fEndTime = 2.0f;
        return LoadStream(input);
    }
};

TEST_F(OvAnimationEventTest, TheStreamIsQueuedWithTheEventsSettings)
{
    OvSgAnimatorNode* pAnimator = Animator(Rig({"Root"}, {-1}));
    OvDefAnimStreamNode* pStream = TwoSecondStream();
    OvSgTimeLineEvent_Animation* pEvent = Event(pAnimator, pStream);
    // The stream lasts 2 s, so editing AnimationToPlay has to give a Duration of 2.5 * 2 = 5 s.
    pEvent->m_fLoopCount = 2.5f;
    Edit(pEvent, "AnimationToPlay");
    EXPECT_FLOAT_EQ(pEvent->m_fAnimDuration, 2.0f);
    EXPECT_FLOAT_EQ(pEvent->GetDuration(), 5.0f);
    // The rule also runs the other way: editing Duration keeps the stream's length and
    // recalculates the loop count, 3 / 2 = 1.5.
    pEvent->SetDuration(3.0f);
    Edit(pEvent, "Duration");
    EXPECT_FLOAT_EQ(pEvent->m_fLoopCount, 1.5f);

    // The settings differ from one another, apart from the speed, which equals the loop count, so
    // a value that lands in the wrong field of the queue item shows up below.
    pEvent->m_uiQueue = 2;
    pEvent->m_uiQueueBehaviour = 3;
    pEvent->m_fPlayBackSpeed = 1.5f;
    pEvent->m_fLeadInTime = 0.25f;
    pEvent->m_fLeadOutTime = 0.5f;
    pEvent->OnStart();
    auto* pItem = pAnimator->GetQueue(2)->GetFirst();
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(pItem->m_pStream->GetDefinition(), pStream);
    EXPECT_EQ(pItem->m_uiBehaviour, 3u);
    EXPECT_FLOAT_EQ(pItem->m_fBlendIn, 0.25f);
    EXPECT_FLOAT_EQ(pItem->m_fBlendOut, 0.5f);
    // 1.5 loops of 2 s. The playback speed of 1.5 does not shorten this to 2 s; it reaches the
    // stream separately, as LocalTimeScale.
    EXPECT_FLOAT_EQ(pItem->m_fPlayLength, 3.0f);
    EXPECT_FLOAT_EQ(pItem->m_pStream->LocalTimeScale, 1.5f);
    EXPECT_EQ(pItem->m_pStream->GetRefCount(), 1);   // the queue's: the event let its own go

    // Without a stream length the play length is 0.
    pEvent->m_fAnimDuration = 0.0f;
    // Queue 0 is still empty, so its first item must come from this second start and cannot be
    // mistaken for the one waiting in queue 2.
    pEvent->m_uiQueue = 0;
    pEvent->OnStart();
    ASSERT_NE(pAnimator->GetQueue(0)->GetFirst(), nullptr);
    EXPECT_EQ(pAnimator->GetQueue(0)->GetFirst()->m_fPlayLength, 0.0f);
    pAnimator->PurgeQueues();

    EXPECT_EQ(OvDefTimeLineEvent_Animation().m_fDuration, 2.0f);
    EXPECT_EQ(OvDefTimeLineEvent_AnimationCutScene().m_fDuration, 2.0f);
}

TEST_F(OvAnimationEventTest, TheAnimatorIsResolvedFromTheObject)
{
    OvDefAnimatorNode* pRig = Rig({"Root"}, {-1});
    OvSgAnimatorNode* pAnimator = Animator(pRig);
    OvSgNode* pParent = pAnimator->GetParent();

    // The cached pointer is set by hand and the node has no animator child, so this case can
    // succeed only through m_pAnimator.
    auto* pCached = Keep(new OvSgTransformNode);
    pCached->m_pAnimator = pAnimator;
    auto* pAbove = Keep(new OvSgTransformNode);   // the animator is its child
    pAbove->AddChild(Animator(pRig, pAbove));
    auto* pPlain = Keep(new OvSgNode);            // beside the animator: the parent's search
    pParent->AddChild(pPlain);
    auto* pLone = Keep(new OvSgNode);             // nowhere to look
    auto* pDefinition = new OvDefNode;            // not a scene node
    pDefinition->AddRef();
    m_Defs.push_back(pDefinition);

    struct Case
    {
        const char* pcName;
        OvNodeBase* pObject;
        OvSgNode* pExpected;
    };
    const Case cases[] = {{"the animator itself", pAnimator, pAnimator},
                          {"a cached animator", pCached, pAnimator},
                          {"a child animator", pAbove, pAbove->GetFirstChild()},
                          {"beside an animator", pPlain, pAnimator},
                          {"no animator", pLone, nullptr},
                          {"not a scene node", pDefinition, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        // Each case gets a fresh event, so an animator found for one case cannot make the next one
        // pass.
        OvSgTimeLineEvent_Animation* pEvent = Event(c.pObject, nullptr);
        Edit(pEvent, "ObjectToPlayOn");
        EXPECT_EQ(pEvent->m_pAnimator, c.pExpected);
        // When no animator is found, the edit also clears the object link, so the event does not
        // keep an object it cannot play on.
        EXPECT_EQ(pEvent->m_pObjectToPlayOn, c.pExpected ? c.pObject : nullptr);
    }
    // The pointer was set by hand above, so it is also taken back by hand before the test ends.
    pCached->m_pAnimator = nullptr;
}

TEST_F(OvAnimationEventTest, TheObjectIsTeleportedBeforeTheStreamIsQueued)
{
    OvDefAnimatorNode* pRig = Rig({"Root"}, {-1});
    OvDefAnimStreamNode* pStream = TwoSecondStream();
    auto* pPlace = Keep(new OvSgTransformNode);
    pPlace->SetName("Spot");
    // The local and world matrices differ on purpose: y is 2 in one and 5 in the other, so the
    // checks at the end can tell which of them was copied where.
    pPlace->m_LocalToWorld = Translation(1, 2, 3);
    pPlace->WorldMatrix() = Translation(4, 5, 6);

    // An actor is teleported by its own operation, before anything is queued.
    auto* pActor = Keep(new TestActor);
    OvSgAnimatorNode* pActorAnimator = Animator(pRig, pActor);
    static OvSgAnimatorNode* s_pWatched = nullptr;
    // Starts as true so that the EXPECT_FALSE below also fails if the callback never runs. Both
    // variables are static because the callback captures nothing and can reach them only that way.
    static bool s_bQueuedAtTeleport = true;
    s_pWatched = pActorAnimator;
    // The event's queue is left at its default, which the check after OnStart shows to be queue 1;
    // the callback has to look at that same queue for the order to mean anything.
    pActor->m_pOnTeleport = [](TestActor*) { s_bQueuedAtTeleport = s_pWatched->GetQueue(1)->GetFirst() != nullptr; };
    OvSgTimeLineEvent_Animation* pActorEvent = Event(pActor, pStream);
    OvSetCountedLink(pActorEvent->m_pTeleportTo, static_cast<OvNodeBase*>(pPlace));
    pActorEvent->OnStart();
    EXPECT_THAT(pActor->m_Messages, ElementsAre("teleport Spot"));
    EXPECT_FALSE(s_bQueuedAtTeleport);
    EXPECT_NE(pActorAnimator->GetQueue(1)->GetFirst(), nullptr);
    pActorAnimator->PurgeQueues();

    // A plain transform takes the place's matrices in both frame buffers at once.
    auto* pObject = Keep(new OvSgTransformNode);
    OvSgAnimatorNode* pAnimator = Animator(pRig, pObject);
    OvSgTimeLineEvent_Animation* pEvent = Event(pObject, pStream);
    OvSetCountedLink(pEvent->m_pTeleportTo, static_cast<OvNodeBase*>(pPlace));
    pEvent->OnStart();
    EXPECT_EQ(pObject->m_LocalToWorld.GetTranslation().x, 1.0f);
    EXPECT_EQ(pObject->GetWorldMatrix(0).GetTranslation().y, 5.0f);
    EXPECT_EQ(pObject->GetWorldMatrix(1).GetTranslation().y, 5.0f);
    pAnimator->PurgeQueues();
}

// The cut-scene event over the level of the cut-scene tests.
TEST_F(OvCutSceneSceneTest, TheCutSceneEventPlaysForTheCutScenesLength)
{
    const std::string name = Write({Stream("Hero_Anim_Walk", 7.5f)});
    auto* pEvent = Keep(new OvSgTimeLineEvent_AnimationCutScene);
    OvNodeBase::Release(pEvent);
    pEvent->CutSceneFilename = name.c_str();
    // Deliberately not the cut-scene's length: OnStart has to replace these 2 s with the 7.5 s of
    // the stream in the file.
    pEvent->SetDuration(2.0f);
    OvCameraManager* pCameras = OvCameraManager::Get();
    ASSERT_NE(pCameras, nullptr);
    // The shake state is filled with non-zero values first, otherwise the checks after OnStart
    // would pass even if the start cleared nothing.
    pCameras->m_ShakeMatrix = Translation(1, 1, 1);
    pCameras->m_iLastShakeFrame = 7;
    pCameras->m_ShakeAngles = OvVector3(1, 2, 3);
    pCameras->m_ShakeOffsets = OvVector3(4, 5, 6);

    pEvent->OnStart();
    EXPECT_EQ(OvAnimationManager::Get()->m_bCutScene, 1);
    EXPECT_FLOAT_EQ(pEvent->GetDuration(), 7.5f);
    EXPECT_FLOAT_EQ(pEvent->m_fAnimDuration, 7.5f);
    EXPECT_EQ(pCameras->m_iLastShakeFrame, -1);
    EXPECT_EQ(pCameras->m_ShakeMatrix.GetTranslation().x, 0.0f);
    EXPECT_EQ(pCameras->m_ShakeAngles.x, 0.0f);
    EXPECT_EQ(pCameras->m_ShakeOffsets.z, 0.0f);
    EXPECT_THAT(m_pActor->m_Messages, ElementsAre("StartActiveCutScene"));

    // FreezePropsOnEnd 1: the props keep the last pose (the bone leaves its channel).
    m_pBone->m_uiTransformFlags |= OV_TF_INHERIT_TRANSFORM;
    pEvent->OnEnd();
    EXPECT_EQ(OvAnimationManager::Get()->m_bCutScene, 0);
    // The freeze setting has not been touched yet, so this also shows that it is on by default.
    EXPECT_EQ(m_pBone->m_iAnimatorControlChannelIndex, -1);
    // FreezePropsOnEnd 0, and a reset: the props are reset.
    m_pBone->m_iAnimatorControlChannelIndex = 1;
    pEvent->m_uiFreezePropsOnEnd = 0;
    pEvent->OnStart();
    // Set again after the start, so that the check below measures what OnEnd does to the channel
    // and nothing that OnStart may have done.
    m_pBone->m_iAnimatorControlChannelIndex = 1;
    pEvent->OnEnd();
    EXPECT_EQ(m_pBone->m_iAnimatorControlChannelIndex, 1);
    // Freezing is switched on again to separate Reset from OnEnd: with this setting OnEnd took the
    // bone to -1, while Reset must leave its channel at 1.
    pEvent->m_uiFreezePropsOnEnd = 1;
    pEvent->OnStart();
    pEvent->Reset(nullptr);
    EXPECT_EQ(m_pBone->m_iAnimatorControlChannelIndex, 1);
    EXPECT_EQ(pEvent->m_uiIsActive, 0u);
}

TEST_F(OvCutSceneSceneTest, EditingTheFileNameTakesTheCutScenesLength)
{
    // Two streams of different length: the cut-scene's length is the longer one, 6.5 s, and not
    // the first one or the sum of 10.5 s.
    const std::string name = Write({Stream("Hero_Anim_Walk", 4.0f), Stream("Hero_Anim_Run", 6.5f)});
    auto* pEvent = Keep(new OvSgTimeLineEvent_AnimationCutScene);
    OvNodeBase::Release(pEvent);
    pEvent->CutSceneFilename = name.c_str();
    pEvent->m_fLoopCount = 2.0f;
    OvAttribute* pAttribute = FindClassAttribute(pEvent, OvString("CutSceneFilename"));
    ASSERT_NE(pAttribute, nullptr);
    pEvent->OnAttributeEdited(pAttribute);
    EXPECT_FLOAT_EQ(pEvent->m_fAnimDuration, 6.5f);
    // The loop count applies here as well: 6.5 * 2 = 13 s.
    EXPECT_FLOAT_EQ(pEvent->GetDuration(), 13.0f);
    // The edit loads the cut-scene just to measure it, so the event must not be left holding it.
    EXPECT_EQ(pEvent->m_pHeld, nullptr);
    EXPECT_EQ(OvAnimationManager::Get()->m_bCutScene, 0);   // stopped again with 0
    EXPECT_NE(Find(name), nullptr);                          // and kept loaded
    // Another file that does not load changes nothing.
    pEvent->CutSceneFilename = (m_Folder / "none.Epc").string().c_str();
    pEvent->OnAttributeEdited(pAttribute);
    EXPECT_FLOAT_EQ(pEvent->m_fAnimDuration, 6.5f);
}

TEST(OvAnimTimelineEventRecords, TheEventRecordsLiveInAnimWithTheirIdsAndSizes)
{
    OvTestBuildAndNumberClasses();
    // One class record with the values expected of it. They are written out as literals, so a
    // changed parent, id or recorded object size makes the test fail until the row is changed too.
    struct Row
    {
        OV_RTTI* pRecord;
        const char* pcName;
        const char* pcParent;
        OvClassId cId;
        uint32_t uiSize;
    };
    const Row rows[] = {
        {&OvDefTimeLineEvent_Animation::s_Rtti, "OvDefTimeLineEvent_Animation", "OvDefTimeLineEventNodeBase", OvMakeClassId("OE11"), 224},
        {&OvSgTimeLineEvent_Animation::s_Rtti, "OvSgTimeLineEvent_Animation", "OvSgTimeLineEventNodeBase", OvMakeClassId("OE12"), 304},
        {&OvDefTimeLineEvent_AnimationCutScene::s_Rtti, "OvDefTimeLineEvent_AnimationCutScene", "OvDefTimeLineEventNode",
         OvMakeClassId("OE21"), 288},
        {&OvSgTimeLineEvent_AnimationCutScene::s_Rtti, "OvSgTimeLineEvent_AnimationCutScene", "OvSgTimeLineEventNode",
         OvMakeClassId("OE22"), 320},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pcName);
        EXPECT_STREQ(row.pRecord->GetName(), row.pcName);
        // An ASSERT, because the next line reads the name through this pointer.
        ASSERT_NE(row.pRecord->GetParent(), nullptr);
        EXPECT_STREQ(row.pRecord->GetParent()->GetName(), row.pcParent);
        EXPECT_EQ(row.pRecord->GetClassId(), row.cId);
        EXPECT_EQ(row.pRecord->GetHeader()->m_uiObjectSize, row.uiSize);
        EXPECT_EQ(row.pRecord->GetManagerSlot(), &OvTimelineManager::s_pInstance);
        // Looking the id up must lead back to this very record, which would fail if another class
        // were found under the same id.
        EXPECT_EQ(static_cast<OvManagerBase*>(OvTimelineManager::s_pInstance)->FindClassOfId(row.pRecord->GetClassId()), row.pRecord);
        // Compares every pair, each record with itself included, 16 in all. The test by record and
        // the test by name must agree; which answer is right is not stated here. The != 0 reduces
        // both results to yes or no before they are compared.
        for (const Row& other : rows)
            EXPECT_EQ(OV_RTTI::IsKindOf(row.pRecord, other.pRecord) != 0,
                      OV_RTTI::IsKindOfByName(row.pRecord, other.pcName) != 0);
    }
}
