// The operations through which scripts, cut-scenes, behaviours and the HUD steer
// an actor: animation requests, behaviours and callbacks, events and music.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actor/OvActorIds.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvDefAnimStreamNode.h"
#include "anim/OvSgAnimStreamNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "anim/Ov_TEventQueue.h"
#include "core/OvMessage.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaScriptMessageHandler.h"
#include "script/OvScriptGameServices.h"

#include "OvActorScriptDoubles.h"
#include "OvActorTestFixture.h"
#include "OvActorTestGame.h"

namespace
{
using Item = Ov_TEventQueueItem<OvSgAnimStreamNode>;

// A behaviour that only carries its id.
OvActorStateBase* Placeholder(int32_t iId)
{
    auto* pState = new OvActorState_Action_RESTING;
    pState->m_iId = iId;
    return pState;
}

class OvActorScriptTest : public OvActorTest
{
protected:
    OvActorScriptTest()
    {
        for (int32_t iId = 0; iId < OV_ACTOR_BEHAVIOUR_COUNT; ++iId)
            Behaviours().RegisterState(Placeholder(iId));
        Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_DEFAULT, 0);
        m_pActor->SetName("Kesra");
        m_pModel->AddChild(m_pActor);
        m_pAnimator = Keep(new OvSgAnimatorNode);
        m_pModel->AddChild(m_pAnimator);
        OvSetActorGameServices(&m_Services);
        OvGetScriptGameServices().m_pAdventureGame = &m_Game;
        m_Game.m_pFirst = m_pActor;
    }
    ~OvActorScriptTest() override
    {
        OvSetActorGameServices(nullptr);
        OvGetScriptGameServices().m_pAdventureGame = nullptr;
        m_pActor->ClearWaitStream();
        m_pAnimator->PurgeQueues();
        m_pAnimator->RemoveFromTree(1, 0);
        m_pActor->RemoveFromTree(1, 0);
    }
    ActorStateMachine& Behaviours() { return m_pActor->m_BehaviourMachine; }
    OvDefAnimStreamNode* Anim(float fDuration, bool bLooped = false)
    {
        auto* pAnim = Keep(new OvDefAnimStreamNode);
        pAnim->m_fDuration = fDuration;
        pAnim->m_uiFlags = bLooped ? 1u : 0u;
        return pAnim;
    }
    void Play(int iPlay, OvNodeBase* pAnim, float fBlendIn)
    {
        if (iPlay == 0)
            m_pActor->PlayAnim(pAnim, 1.0f, fBlendIn, -1.0f);
        else if (iPlay == 1)
            m_pActor->PlayAnimBase(pAnim, 1.0f, fBlendIn, -1.0f);
        else
            m_pActor->PlayAnimFacial(pAnim, 1.0f, fBlendIn, -1.0f);
    }
    Item* Queued(uint32_t uiQueue) { return m_pAnimator->GetQueue(uiQueue)->GetFirst(); }
    uint32_t QueuedCount(uint32_t uiQueue) { return m_pAnimator->GetQueue(uiQueue)->GetCount(); }

    // Fills the three message lines so that the next report lands on line 0.
    void ClearMessages()
    {
        for (int i = 0; i < OV_SCRIPT_MESSAGE_LINES; ++i)
            OvLuaScriptManager::Get()->PrintMessage("-");
    }
    std::string Message() const { return OvLuaScriptManager::Get()->GetMessageLine(0).GetCString(); }

    OvSgAnimatorNode* m_pAnimator = nullptr;
    RecordingGameServices m_Services;
    FakeAdventureGame m_Game;
};
}  // namespace

TEST_F(OvActorScriptTest, PlayRequestsCheckInOrderAndReportTheFirstFailure)
{
    ASSERT_NE(OvLuaScriptManager::Get(), nullptr);
    OvDefAnimStreamNode* pAnim = Anim(2.0f);
    struct Case
    {
        int iPlay;   // 0 PlayAnim, 1 PlayAnimBase, 2 PlayAnimFacial
        OvNodeBase* pAnim;
        float fBlendIn;
        bool bAnimator;
        const char* pcMessage;
    };
    const Case cases[] = {
        {0, nullptr, -0.5f, false, "OvSgActorNode PlayAnim animation definition is nil (Kesra)\n"},
        {0, pAnim, -0.5f, false, "OvSgActorNode PlayAnim animation blend time is negative (Kesra)\n"},
        {0, pAnim, 0.0f, false, "OvSgActorNode PlayAnim cannot find animator (Kesra)\n"},
        {1, nullptr, 0.0f, true, "OvSgActorNode PlayAnimBase animation definition is nil (Kesra)\n"},
        {1, pAnim, -1.0f, true,
         "OvSgActorNode PlayAnimBase animation blend time is negative (Kesra)\n"},
        {2, pAnim, 0.0f, false, "OvSgActorNode PlayAnimFacial cannot find animator (Kesra)\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcMessage);
        if (!c.bAnimator)
            m_pAnimator->RemoveFromTree(1, 0);
        ClearMessages();
        Play(c.iPlay, c.pAnim, c.fBlendIn);
        EXPECT_EQ(Message(), c.pcMessage);
        EXPECT_FALSE(m_pActor->IsPlayingAnimStream());
        EXPECT_EQ(Behaviours().GetTopId(), OV_ACTOR_BEHAVIOUR_DEFAULT);
        if (!c.bAnimator)
            m_pModel->AddChild(m_pAnimator);
        for (uint32_t q = 0; q < OV_QUEUE_COUNT; ++q)
            EXPECT_EQ(QueuedCount(q), 0u);
    }

    // A dead actor ignores every play request without a word.
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_DEAD, 0);
    ClearMessages();
    for (int iPlay : {0, 1, 2})
        Play(iPlay, nullptr, -1.0f);
    EXPECT_EQ(Message(), "-");
}

TEST_F(OvActorScriptTest, PlayRequestsQueueOnTheirQueueWithTheirPlayTime)
{
    struct Case
    {
        bool bLooped;
        float fBlendOut;
        float fPlayLength;
    };
    for (const Case& c : {Case{false, 0.25f, 2.0f}, Case{false, 0.0f, 2.0f}, Case{false, -1.0f, -1.0f},
                          Case{true, 0.25f, -1.0f}})
    {
        SCOPED_TRACE(std::to_string(c.bLooped) + " " + std::to_string(c.fBlendOut));
        m_pAnimator->PurgeQueues();
        OvDefAnimStreamNode* pAnim = Anim(2.0f, c.bLooped);
        m_pActor->PlayAnim(pAnim, 1.5f, 0.0f, c.fBlendOut);
        m_pActor->PlayAnimBase(pAnim, 1.0f, 0.1f, c.fBlendOut);
        m_pActor->PlayAnimFacial(pAnim, 1.0f, 0.2f, c.fBlendOut);
        struct Expect
        {
            uint32_t uiQueue, uiBehaviour;
            float fBlendIn;
        };
        for (const Expect& e : {Expect{OV_QUEUE_CUTSCENE, OV_QUEUE_OVER, 0.0f}, Expect{OV_QUEUE_BASE, OV_QUEUE_OUT, 0.1f},
                                Expect{OV_QUEUE_FACIAL_EXPRESSION, OV_QUEUE_OUT, 0.2f}})
        {
            ASSERT_EQ(QueuedCount(e.uiQueue), 1u) << e.uiQueue;
            const Item* pItem = Queued(e.uiQueue);
            EXPECT_EQ(pItem->m_uiBehaviour, e.uiBehaviour);
            EXPECT_EQ(pItem->m_fBlendIn, e.fBlendIn);
            EXPECT_EQ(pItem->m_fPlayLength, c.fPlayLength);
        }
        EXPECT_EQ(Queued(OV_QUEUE_CUTSCENE)->m_pStream->LocalTimeScale, 1.5f);
        EXPECT_EQ(m_pActor->m_pWaitStream, Queued(OV_QUEUE_CUTSCENE)->m_pStream) << "only PlayAnim keeps its stream";
        // The queue's reference and the actor's.
        EXPECT_EQ(Queued(OV_QUEUE_BASE)->m_pStream->GetRefCount(), 1);
        EXPECT_EQ(m_pActor->m_pWaitStream->GetRefCount(), 2);
    }

    // DisableAnimLoop lets the wait stream end at its end.
    m_pActor->m_pWaitStream->m_uiFlags |= OV_STREAM_LOOP | OV_STREAM_LOOP_FROM_DEF;
    m_pActor->DisableAnimLoop();
    EXPECT_EQ(m_pActor->m_pWaitStream->m_uiFlags & (OV_STREAM_LOOP | OV_STREAM_LOOP_FROM_DEF), 0u);
}

TEST_F(OvActorScriptTest, PlayAnimMakesTheActorWaitUnlessItFacesAndFiresTheLastWait)
{
    struct Case
    {
        int32_t iBefore;
        int32_t iAfter;
    };
    for (const Case& c : {Case{OV_ACTOR_BEHAVIOUR_PATROL, OV_ACTOR_BEHAVIOUR_WAIT},
                          Case{OV_ACTOR_BEHAVIOUR_FACE, OV_ACTOR_BEHAVIOUR_FACE},
                          Case{OV_ACTOR_BEHAVIOUR_WAIT, OV_ACTOR_BEHAVIOUR_WAIT}})
    {
        Behaviours().ChangeState(c.iBefore, 0);
        m_pActor->SaveGame_Behaviour = c.iBefore;
        m_pActor->PlayAnim(Anim(1.0f), 1.0f, 0.0f, -1.0f);
        EXPECT_EQ(Behaviours().GetTopId(), c.iAfter);
        EXPECT_EQ(m_pActor->SaveGame_Behaviour, c.iBefore == OV_ACTOR_BEHAVIOUR_PATROL ? OV_ACTOR_BEHAVIOUR_WAIT : c.iBefore);
    }

    // The second request ends the first wait before it queues.
    m_pActor->ClearWaitStream();
    m_pAnimator->PurgeQueues();
    m_Script.m_Calls.clear();
    Callback("FirstDone");
    m_pActor->PlayAnim(Anim(1.0f), 1.0f, 0.0f, -1.0f);
    EXPECT_TRUE(m_Script.m_Calls.empty()) << "no wait stream yet";
    OvSgAnimStreamNode* pFirst = m_pActor->m_pWaitStream;
    m_pActor->PlayAnim(Anim(1.0f), 1.0f, 0.0f, -1.0f);
    EXPECT_EQ(m_Script.m_Calls, (std::vector<std::string>{"FirstDone"}));
    EXPECT_NE(m_pActor->m_pWaitStream, pFirst);
    EXPECT_EQ(m_pActor->m_pWaitStream, Queued(OV_QUEUE_CUTSCENE)->m_pNext->m_pStream);
}

TEST_F(OvActorScriptTest, StopsDropTheWaitStreamAndFadeTheirQueue)
{
    // Without a wait stream StopAnim still stops CUTSCENE and fires nothing.
    Callback();
    m_pAnimator->QueueStream(OV_QUEUE_CUTSCENE, Anim(3.0f), OV_QUEUE_OVER, 1, 0, 0, -1);
    OvNodeBase::Release(Queued(OV_QUEUE_CUTSCENE)->m_pStream);
    Queued(OV_QUEUE_CUTSCENE)->m_uiState = OV_ITEM_PLAYING;
    m_pActor->StopAnim(0.0f);
    EXPECT_EQ(Queued(OV_QUEUE_CUTSCENE)->m_uiState, OV_ITEM_BLENDING_OUT);
    EXPECT_TRUE(m_pActor->HasCallback());
    EXPECT_TRUE(m_Script.m_Calls.empty());

    // With one: the wait stream goes, the callback fires once.
    m_pActor->PlayAnim(Anim(1.0f), 1.0f, 0.0f, -1.0f);
    ASSERT_TRUE(m_pActor->IsPlayingAnimStream());
    m_pActor->StopAnim(0.5f);
    EXPECT_FALSE(m_pActor->IsPlayingAnimStream());
    m_pActor->StopAnim(0.5f);
    EXPECT_EQ(m_Script.m_Calls, (std::vector<std::string>{"Done"}));
    EXPECT_EQ(m_Script.m_Reports, (std::vector<int>{1})) << "a missing function is reported";

    // Negative blend times are reported; nothing stops.
    ClearMessages();
    m_pActor->PlayAnim(Anim(1.0f), 1.0f, 0.0f, -1.0f);
    m_pActor->StopAnim(-0.1f);
    EXPECT_EQ(Message(), "OvSgActorNode StopAnim blend time is negative (Kesra)\n");
    EXPECT_TRUE(m_pActor->IsPlayingAnimStream());
    m_pActor->StopAnimBase(-0.1f);
    EXPECT_EQ(Message(), "OvSgActorNode StopAnimBase blend time is negative (Kesra)\n");
    m_pActor->StopAnimFacial(-0.1f);
    EXPECT_EQ(Message(), "OvSgActorNode StopAnimFacial blend time is negative (Kesra)\n");
}

TEST_F(OvActorScriptTest, CutSceneMessagesRunTheHooksAndScriptCallbacksFire)
{
    OvMessage start;
    start.m_Text = "StartActiveCutScene";
    m_pActor->HandleMessage(&start);
    EXPECT_EQ(m_pActor->InCutscene, 1u);
    EXPECT_EQ(Behaviours().GetTopId(), OV_ACTOR_BEHAVIOUR_WAIT) << "the start hook ran";

    OvMessage end;
    end.m_Text = "EndActiveCutScene";
    m_pActor->HandleMessage(&end);
    EXPECT_EQ(m_pActor->InCutscene, 0u);
    m_Services.m_Calls.clear();
    m_pActor->HandleMessage(&end);
    EXPECT_EQ(m_pActor->InCutscene, 0u);
    EXPECT_EQ(m_Services.m_Calls, (std::vector<std::string>{"SetAmbientDialogueEnabled 1"})) << "the end hook ran";

    struct Case
    {
        uint16_t uiCommand;
        bool bScriptHandler;
        bool bFires;
    };
    for (const Case& c : {Case{4, true, true}, Case{5, true, true}, Case{2, true, false}, Case{6, true, false},
                          Case{4, false, false}})
    {
        m_Script.m_Calls.clear();
        Callback();
        OvMessage message;
        message.m_uiCommand = c.uiCommand;
        message.m_pHandler = c.bScriptHandler ? OvLuaScriptManager::Get()->GetMessageHandler() : nullptr;
        m_pActor->HandleMessage(&message);
        EXPECT_EQ(Called("Done"), c.bFires ? 1 : 0) << c.uiCommand;
    }
}
