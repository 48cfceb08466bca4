// The operations through which scripts, cut-scenes, behaviours and the HUD steer
// an actor: animation requests, behaviours and callbacks, events and music.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "actor/OvActorAudio.h"
#include "actor/OvActorDebugDrawSink.h"
#include "actor/OvActorIds.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvDefAnimStreamNode.h"
#include "anim/OvSgAnimStreamNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "anim/Ov_TEventQueue.h"
#include "actor/OvDefActorNode.h"
#include "core/OvAttributeChunk.h"
#include "core/OvDebugLineSink.h"
#include "core/OvMessage.h"
#include "render/OvSgEntityNode.h"
#include "render/OvSgRenderNode.h"
#include "render/OvEntityStandIns.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaScriptMessageHandler.h"
#include "script/OvScriptGameServices.h"

#include "OvActorScriptDoubles.h"
#include "OvActorTestFixture.h"
#include "OvActorTestGame.h"

namespace
{
using Item = Ov_TEventQueueItem<OvSgAnimStreamNode>;

// Hangs the actor and an animator side by side under the model and replaces the game around them
// with recording doubles. A test calls one actor operation, then reads its effects from the
// behaviour stack, the animator's queues, the script double's calls or the on-screen message line.
class OvActorScriptTest : public OvActorTest
{
protected:
    OvActorScriptTest()
    {
        // Every id gets a placeholder state, so a switch to any behaviour succeeds and can be read
        // back without running that behaviour's own logic.
        for (int32_t iId = 0; iId < OV_ACTOR_BEHAVIOUR_COUNT; ++iId)
            Behaviours().RegisterState(OvTestPlaceholderState(iId));
        Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_DEFAULT, 0);
        // The script error messages end with this name in brackets, so the expected texts below
        // depend on it.
        m_pActor->SetName("Kesra");
        m_pModel->AddChild(m_pActor);
        m_pAnimator = Keep(new OvSgAnimatorNode);
        m_pModel->AddChild(m_pAnimator);
        OvSetActorGameServices(&m_Services);
        OvGetScriptGameServices().m_pAdventureGame = &m_Game;
        // The actor heads the game's actor list; tests add others behind it through
        // m_pNextInstance.
        m_Game.m_pFirst = m_pActor;
    }
    // The global pointers are cleared first because they point at members of this fixture. Streams
    // are dropped before the nodes leave the tree, so no queue or wait stream outlives the
    // animator that plays it.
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
    // A camera that sees what lies ahead (z above 0), made the active one; the
    // test clears it at its end.
    void ActivateCamera()
    {
        auto* pCamera = Keep(new OvSgCameraNode);
        pCamera->m_ViewProjection = OvMatrix44::Identity;
        OvCameraManager::Get()->SetActiveCamera(pCamera);
    }
    OvDefAnimStreamNode* Anim(float fDuration, bool bLooped = false)
    {
        auto* pAnim = Keep(new OvDefAnimStreamNode);
        // Bit 0 of the flags marks the definition as looped.
        pAnim->m_fDuration = fDuration;
        pAnim->m_uiFlags = bLooped ? 1u : 0u;
        return pAnim;
    }
    // Runs one of the three play requests by index, so a table can cover them all. The blend-out
    // is fixed at -1, which leaves the play length undetermined.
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

    // Some tests swap in a rigged animator. They must store it here, because the destructor purges
    // and unlinks whatever this points to.
    OvSgAnimatorNode* m_pAnimator = nullptr;
    RecordingGameServices m_Services;
    FakeAdventureGame m_Game;
};
}  // namespace

// The checks run in the order definition, blend time, animator, and stop at the first failure. The
// first row breaks all three rules and the second breaks two, yet each gives a single message.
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
        // The animator is taken out of the model for this row and put back afterwards, so the
        // queue check below and the next row find it in place.
        if (!c.bAnimator)
            m_pAnimator->RemoveFromTree(1, 0);
        ClearMessages();
        Play(c.iPlay, c.pAnim, c.fBlendIn);
        EXPECT_EQ(Message(), c.pcMessage);
        EXPECT_FALSE(m_pActor->IsPlayingAnimStream());
        EXPECT_EQ(Behaviours().GetTopId(), OV_ACTOR_BEHAVIOUR_DEFAULT);
        if (!c.bAnimator)
            m_pModel->AddChild(m_pAnimator);
        // A refused request must leave all the queues untouched, not only the one it was meant
        // for.
        for (uint32_t q = 0; q < OV_QUEUE_COUNT; ++q)
            EXPECT_EQ(QueuedCount(q), 0u);
    }

    // A dead actor ignores every play request without a word.
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_DEAD, 0);
    ClearMessages();
    // The arguments are invalid in two ways, so a request that got as far as the checks would have
    // replaced the dash on the message line.
    for (int iPlay : {0, 1, 2})
        Play(iPlay, nullptr, -1.0f);
    EXPECT_EQ(Message(), "-");
}

// The play length is the definition's duration only when the animation does not loop and the
// blend-out is not negative; otherwise it is -1. A blend-out of 0 still counts as given. The
// duration is not divided by the time scale: at 1.5 a 2 s animation is still queued with 2.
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
        // Emptied each round, so that exactly one item per queue is expected and GetFirst returns
        // this round's item.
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
        // PlayAnim goes to the cut-scene queue and plays over what is there; the base and facial
        // requests use the OUT behaviour on their own queues.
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

// Facing is the one behaviour in the table that survives PlayAnim; patrolling turns into waiting.
// The behaviour recorded for the save game follows the same rule, so it stays in step with the
// stack.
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
    // The callback is already registered, but there is no wait for this request to end, so nothing
    // fires yet.
    m_pActor->PlayAnim(Anim(1.0f), 1.0f, 0.0f, -1.0f);
    EXPECT_TRUE(m_Script.m_Calls.empty()) << "no wait stream yet";
    OvSgAnimStreamNode* pFirst = m_pActor->m_pWaitStream;
    m_pActor->PlayAnim(Anim(1.0f), 1.0f, 0.0f, -1.0f);
    EXPECT_EQ(m_Script.m_Calls, (std::vector<std::string>{"FirstDone"}));
    EXPECT_NE(m_pActor->m_pWaitStream, pFirst);
    // The first stream stays at the front of the queue. Only the actor's interest moves on to the
    // second, which is why the callback fires although the first animation was never stopped.
    EXPECT_EQ(m_pActor->m_pWaitStream, Queued(OV_QUEUE_CUTSCENE)->m_pNext->m_pStream);
}

TEST_F(OvActorScriptTest, StopsDropTheWaitStreamAndFadeTheirQueue)
{
    // Without a wait stream StopAnim still stops CUTSCENE and fires nothing.
    Callback();
    // Queued straight on the animator instead of through PlayAnim, so the actor has no wait stream
    // for it.
    m_pAnimator->QueueStream(OV_QUEUE_CUTSCENE, Anim(3.0f), OV_QUEUE_OVER, 1, 0, 0, -1);
    // One reference is given back, since nothing in this part keeps the stream the way a wait
    // stream would.
    OvNodeBase::Release(Queued(OV_QUEUE_CUTSCENE)->m_pStream);
    // Marked as playing by hand because no frame runs in this test; StopAnim then has an item to
    // fade.
    Queued(OV_QUEUE_CUTSCENE)->m_uiState = OV_ITEM_PLAYING;
    m_pActor->StopAnim(0.0f);
    EXPECT_EQ(Queued(OV_QUEUE_CUTSCENE)->m_uiState, OV_ITEM_BLENDING_OUT);
    // The callback belongs to the end of a wait. No wait ended here, so it stays registered for
    // the part below.
    EXPECT_TRUE(m_pActor->HasCallback());
    EXPECT_TRUE(m_Script.m_Calls.empty());

    // With one: the wait stream goes, the callback fires once.
    m_pActor->PlayAnim(Anim(1.0f), 1.0f, 0.0f, -1.0f);
    ASSERT_TRUE(m_pActor->IsPlayingAnimStream());
    m_pActor->StopAnim(0.5f);
    EXPECT_FALSE(m_pActor->IsPlayingAnimStream());
    // The first stop used up both the wait stream and the callback, so a second one must not call
    // the script again.
    m_pActor->StopAnim(0.5f);
    EXPECT_EQ(m_Script.m_Calls, (std::vector<std::string>{"Done"}));
    EXPECT_EQ(m_Script.m_Reports, (std::vector<int>{1})) << "a missing function is reported";

    // Negative blend times are reported; nothing stops.
    ClearMessages();
    // A fresh wait stream, so the rejected stop has something it could wrongly have dropped.
    m_pActor->PlayAnim(Anim(1.0f), 1.0f, 0.0f, -1.0f);
    m_pActor->StopAnim(-0.1f);
    EXPECT_EQ(Message(), "OvSgActorNode StopAnim blend time is negative (Kesra)\n");
    EXPECT_TRUE(m_pActor->IsPlayingAnimStream());
    m_pActor->StopAnimBase(-0.1f);
    EXPECT_EQ(Message(), "OvSgActorNode StopAnimBase blend time is negative (Kesra)\n");
    m_pActor->StopAnimFacial(-0.1f);
    EXPECT_EQ(Message(), "OvSgActorNode StopAnimFacial blend time is negative (Kesra)\n");
}

// Text messages switch the cut-scene flag and run the start and end hooks. Numbered messages fire
// the actor's callback, but only commands 4 and 5, and only when they come from the script
// manager's own handler.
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
    // The flag is already 0 when the second end message arrives. The hook runs all the same, so
    // ending a cut-scene twice turns the ambient dialogue on again and does no more.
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
        // A callback is used up when it fires, so each row registers a new one.
        Callback();
        OvMessage message;
        message.m_uiCommand = c.uiCommand;
        message.m_pHandler = c.bScriptHandler ? OvLuaScriptManager::Get()->GetMessageHandler() : nullptr;
        m_pActor->HandleMessage(&message);
        EXPECT_EQ(Called("Done"), c.bFires ? 1 : 0) << c.uiCommand;
    }
}

// Names are matched ignoring case. A missing target for follow or move is reported, but the
// behaviour still changes; only an unknown or empty name is refused, and then nothing about the
// actor changes. Reading the name back always gives the lower-case form.
TEST_F(OvActorScriptTest, BehaviourNamesSwitchRecordAndReadBack)
{
    OvNodeBase* pTarget = Keep(new OvSgTransformNode);
    struct Case
    {
        const char* pcName;
        bool bTarget;
        float fNearby;
        int32_t iBehaviour;   // -1: refused
        const char* pcAnswer;
        const char* pcMessage;   // null: none
    };
    const Case cases[] = {
        {"patrol", false, 0.0f, OV_ACTOR_BEHAVIOUR_PATROL, "patrol", nullptr},
        {"Patrol", false, 0.0f, OV_ACTOR_BEHAVIOUR_PATROL, "patrol", nullptr},
        {"GUARD", false, 0.0f, OV_ACTOR_BEHAVIOUR_GUARD, "guard", nullptr},
        {"follow", true, 0.0f, OV_ACTOR_BEHAVIOUR_FOLLOW, "follow", nullptr},
        {"follow", false, 0.0f, OV_ACTOR_BEHAVIOUR_FOLLOW, "follow",
         "SetBehaviour error, there's no target to follow (Kesra)\n"},
        {"move", true, 0.0f, OV_ACTOR_BEHAVIOUR_MOVE, "move", nullptr},
        {"move", true, 2.0f, OV_ACTOR_BEHAVIOUR_MOVE_NEARBY, "move", nullptr},
        {"move", false, 0.0f, OV_ACTOR_BEHAVIOUR_MOVE, "move", "SetBehaviour error, there's no target to move to (Kesra)\n"},
        {"wait", false, 0.0f, OV_ACTOR_BEHAVIOUR_WAIT, "wait", nullptr},
        {"PC", false, 0.0f, OV_ACTOR_BEHAVIOUR_HUMANCONTROL, "pc", nullptr},
        {"pursue", false, 0.0f, -1, "unknown", "Unknown Behaviour: \"pursue\" (Kesra)\n"},
        {"", false, 0.0f, -1, "unknown", "Unknown Behaviour: \"\" (Kesra)\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pcName) + " " + std::to_string(c.bTarget) + " " + std::to_string(c.fNearby));
        OvActorAIManager::SetNode(m_pActor->m_AIManager.TargetNode, c.bTarget ? pTarget : nullptr);
        m_pActor->m_AIManager.MoveNearbyDistance = c.fNearby;
        m_pAnimator->PurgeQueues();
        // Every side effect of an accepted name needs something to act on: a playing animation
        // with its wait stream, a registered callback, a speed and a move input. A refused name
        // must leave all of them as they are.
        m_pActor->PlayAnim(Anim(3.0f), 1.0f, 0.0f, -1.0f);
        Queued(OV_QUEUE_CUTSCENE)->m_uiState = OV_ITEM_PLAYING;
        // PlayAnim has just switched the actor to waiting and recorded that, so both values go
        // back to the default before the call under test.
        Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_DEFAULT, 0);
        m_pActor->SaveGame_Behaviour = OV_ACTOR_BEHAVIOUR_DEFAULT;
        m_Script.m_Calls.clear();
        m_Services.m_Calls.clear();
        // Registered after PlayAnim, so the only thing that can fire it is SetBehaviour ending the
        // wait.
        Callback();
        m_pActor->CurrentSpeedMps = m_pActor->TargetSpeedMps = 2.0f;
        m_pActor->m_ControlInput.move[0] = 1.0f;
        ClearMessages();

        m_pActor->SetBehaviour(c.pcName);
        EXPECT_EQ(Message(), c.pcMessage ? c.pcMessage : "-");
        const bool bAccepted = c.iBehaviour >= 0;
        EXPECT_EQ(Behaviours().GetTopId(), bAccepted ? c.iBehaviour : OV_ACTOR_BEHAVIOUR_DEFAULT);
        EXPECT_EQ(m_pActor->SaveGame_Behaviour, bAccepted ? c.iBehaviour : OV_ACTOR_BEHAVIOUR_DEFAULT);
        EXPECT_STREQ(m_pActor->GetBehaviourName(), bAccepted ? c.pcAnswer : "unknown");
        // Every accepted name ends the wait, fades CUTSCENE and stills the actor.
        EXPECT_EQ(m_pActor->IsPlayingAnimStream(), !bAccepted);
        EXPECT_EQ(Called("Done"), bAccepted ? 1 : 0);
        EXPECT_EQ(Queued(OV_QUEUE_CUTSCENE)->m_uiState, bAccepted ? OV_ITEM_BLENDING_OUT : OV_ITEM_PLAYING);
        if (bAccepted)
        {
            EXPECT_EQ(Queued(OV_QUEUE_CUTSCENE)->m_fBlendOut, 0.5f);
        }
        // Both speeds were set to 2, so a refused name leaves a sum of 4.
        EXPECT_EQ(m_pActor->CurrentSpeedMps + m_pActor->TargetSpeedMps, bAccepted ? 0.0f : 4.0f);
        EXPECT_EQ(m_pActor->m_ControlInput.move[0], bAccepted ? 0.0f : 1.0f);
        // Only taking over as the human-controlled actor is announced to the game: first as the
        // player, then as the camera's target.
        EXPECT_EQ(m_Services.m_Calls, c.iBehaviour == OV_ACTOR_BEHAVIOUR_HUMANCONTROL
                                          ? (std::vector<std::string>{"SetPlayerActor", "SetCameraTargetActor"})
                                          : std::vector<std::string>{});
        // A refused name leaves its wait stream in place; it is dropped here so that each row
        // starts without one.
        m_pActor->ClearWaitStream();
    }

    // The names of the states the scripts cannot ask for.
    struct Name
    {
        int32_t iBehaviour;
        const char* pcName;
    };
    // Several states share a name or have none: moving away reads as follow, while the default and
    // facing states read as unknown. The name therefore cannot be turned back into the exact
    // state.
    for (const Name& n : {Name{OV_ACTOR_BEHAVIOUR_MOVE_AWAY, "follow"}, Name{OV_ACTOR_BEHAVIOUR_PURSUE, "pursue"},
                          Name{OV_ACTOR_BEHAVIOUR_ATTACK, "attack"}, Name{OV_ACTOR_BEHAVIOUR_DEAD, "dead"},
                          Name{OV_ACTOR_BEHAVIOUR_DEFAULT, "unknown"}, Name{OV_ACTOR_BEHAVIOUR_FACE, "unknown"}})
    {
        Behaviours().ChangeState(n.iBehaviour, 0);
        EXPECT_STREQ(m_pActor->GetBehaviourName(), n.pcName) << n.iBehaviour;
    }
    // With no state on the stack the name must still be a valid string.
    Behaviours().Clear();
    EXPECT_STREQ(m_pActor->GetBehaviourName(), "unknown");
}

// The kind of death is matched ignoring case and turned into a cause number. DEAD is stacked on
// top of the current behaviour instead of replacing it, so what the actor was doing can still be
// read from the bottom of the stack.
TEST_F(OvActorScriptTest, KillGivesTheCauseAndTheDeadIgnoreBehavioursAndDeath)
{
    struct Case
    {
        const char* pcKind;
        uint32_t uiRelationship;
        uint32_t uiCause;
    };
    for (const Case& c : {Case{"EXPLOSION", 1, 5}, Case{"fall", 1, 0}, Case{"umbrel", 2, 6}, Case{"Blaster", 0, 1}})
    {
        SCOPED_TRACE(c.pcKind);
        // Mode 0 leaves a single state on the stack, which clears the DEAD left by the row before.
        // The depth of 2 checked below therefore comes from Kill alone.
        Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_PATROL, 0);
        m_Services.m_Calls.clear();
        m_pActor->m_uiRelationshipToHumanPlayer = c.uiRelationship;
        m_pActor->Kill(c.pcKind);
        EXPECT_EQ(m_pActor->m_uiDeathCause, c.uiCause);
        EXPECT_EQ(Behaviours().GetTopId(), OV_ACTOR_BEHAVIOUR_DEAD);
        // A friend becomes the player (and its camera's target) before it dies.
        EXPECT_EQ(Behaviours().GetDepth(), 2u);
        EXPECT_EQ(Behaviours().GetBottom()->m_iId,
                  c.uiRelationship == 0 ? OV_ACTOR_BEHAVIOUR_HUMANCONTROL : OV_ACTOR_BEHAVIOUR_PATROL);
        EXPECT_EQ(m_Services.m_Calls, c.uiRelationship == 0
                                          ? (std::vector<std::string>{"SetPlayerActor", "SetCameraTargetActor"})
                                          : std::vector<std::string>{});
    }
    // The cause stays at 1, from the last row's blaster, and the depth stays at 2: a second death
    // neither overwrites the first nor stacks another state.
    m_pActor->Kill("beam");
    m_pActor->SetBehaviour("patrol");
    EXPECT_EQ(m_pActor->m_uiDeathCause, 1u);
    EXPECT_EQ(Behaviours().GetTopId(), OV_ACTOR_BEHAVIOUR_DEAD);
    EXPECT_EQ(Behaviours().GetDepth(), 2u);

    m_pActor->SaveGame_Behaviour = OV_ACTOR_BEHAVIOUR_GUARD;
    // The restore from a save is not bound by the rule that the dead ignore behaviours; it takes
    // the actor out of DEAD.
    m_pActor->ReturnToSaveGameBehaviour();
    EXPECT_EQ(Behaviours().GetTopId(), OV_ACTOR_BEHAVIOUR_GUARD);
}

TEST_F(OvActorScriptTest, TargetsPatrolPausesAndCallbacks)
{
    // A plain actor stands for its transform node; a derived kind is refused.
    class DerivedActor : public OvSgActorNode
    {
    };
    auto* pFoe = Keep(new DerivedActor);
    auto* pFriend = Keep(new OvSgActorNode);
    auto* pFriendModel = Keep(new OvSgTransformNode);
    pFriend->SetTransformNode(pFriendModel);
    m_pActor->SetTarget(pFoe);
    EXPECT_EQ(m_pActor->m_AIManager.SaveTargetNode, nullptr);
    // What gets stored is the friend's transform node, not the actor passed in.
    m_pActor->SetTarget(pFriend);
    EXPECT_EQ(m_pActor->m_AIManager.SaveTargetNode, pFriendModel);
    m_pActor->SetTarget(Keep(new OvSgNode));
    m_pActor->SetTarget(nullptr);
    EXPECT_EQ(m_pActor->m_AIManager.SaveTargetNode, pFriendModel) << "plain nodes and null change nothing";

    ClearMessages();
    m_pActor->SetPatrolPauseTime(2.0f);
    EXPECT_EQ(Message(), "SetPatrolPauseTime error, actor isn't a foe (Kesra)\n");
    // Only whether the weapon pointer is null matters here: having one makes the actor a foe. The
    // buffer holds no real weapon, so nothing on this path may read through it, and the pointer is
    // cleared again before the buffer goes.
    alignas(16) unsigned char aucPart[16] = {};
    m_pActor->m_pWeapon = reinterpret_cast<FoeWeapon*>(aucPart);
    m_pActor->SetPatrolPauseTime(-1.0f);
    EXPECT_EQ(Message(), "SetPatrolPauseTime error, negative patrol pause time -1.000000 (Kesra)\n");
    m_pActor->m_pWeapon = nullptr;

    // Once per registration; the actor lets go of the node before the call; an
    // empty name is passed as "".
    OvNodeBase* pScript = Callback("");
    // Counted after registering, so it includes the actor's own reference. Firing must bring the
    // count down by exactly one.
    const int iRefs = pScript->GetRefCount();
    m_pActor->FireCallback();
    m_pActor->FireCallback();
    EXPECT_EQ(m_Script.m_Calls, (std::vector<std::string>{""}));
    EXPECT_EQ(m_Script.m_Nodes, (std::vector<OvNodeBase*>{pScript}));
    EXPECT_EQ(pScript->GetRefCount(), iRefs - 1);
    Callback("Again");
    m_pActor->SetCallback(pScript, "Renamed");
    // Clearing drops the renamed registration too. The one call on record is still the empty name
    // from above.
    m_pActor->ClearCallback();
    m_pActor->FireCallback();
    EXPECT_EQ(m_Script.m_Calls.size(), 1u) << "a cleared callback does not fire";
}

// An event needs a dialogue node with the right tag and a living player. Unless forced it also
// needs ambient dialogue switched on and a winning coin. The cooldown starts only if the script
// function was found; a missing one is tried without a report and costs no cooldown.
TEST_F(OvActorScriptTest, ScriptEventsReachTheDialogueNodeOnCueAndCoolDown)
{
    OvMusicTestApplication app;
    m_Script.m_fFraction = 0.5f;
    struct Case
    {
        bool bDialogue, bAlive, bAmbient;
        int32_t iCoin;
        int32_t bForced;
        bool bFound;
        bool bCalled, bCooldown;
    };
    const Case cases[] = {
        {true, true, true, 1, 0, true, true, true},      {true, true, true, 0, 0, true, false, false},
        {true, true, false, 1, 0, true, false, false},   {true, true, false, 0, 1, true, true, true},
        {true, false, true, 1, 1, true, false, false},   {false, true, true, 1, 1, true, false, false},
        {true, true, true, 1, 0, false, true, false},
    };
    // Adds the cooldown lengths to what the services record, so a row can tell one cooldown of 4 s
    // from none.
    struct CooldownServices : RecordingGameServices
    {
        void SetDialogueCooldown(float fSeconds) override { m_Cooldowns.push_back(fSeconds); }
        std::vector<float> m_Cooldowns;
    } services;
    OvSetActorGameServices(&services);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(&c - cases);
        Dialogue()->SetTag(c.bDialogue ? "lua_dialogue" : "not_dialogue");
        services.m_bPlayerAlive = c.bAlive;
        services.m_bAmbient = c.bAmbient;
        services.m_Cooldowns.clear();
        m_Script.m_iCoin = c.iCoin;
        m_Script.m_bFound = c.bFound;
        m_Script.m_Calls.clear();
        // The number of draws shows the order of the checks: the coin is tossed only after the
        // cheaper conditions have passed, and not at all for a forced event.
        m_Script.m_uiCoinDraws = 0;
        app.m_Narrative.m_Calls.clear();
        m_pActor->SendActorScriptEvent("SeenByEnemy", c.bForced);
        EXPECT_EQ(m_Script.m_Calls, c.bCalled ? std::vector<std::string>{"SeenByEnemy"} : std::vector<std::string>{});
        if (!m_Script.m_Reports.empty())
        {
            EXPECT_EQ(m_Script.m_Reports.back(), 0) << "missing event functions are not reported";
        }
        EXPECT_EQ(services.m_Cooldowns, c.bCooldown ? std::vector<float>{4.0f} : std::vector<float>{});
        // The narrative manager is called once for each script call, and not when the event is
        // held back.
        EXPECT_EQ(app.m_Narrative.m_Calls.size(), m_Script.m_Calls.size()) << "lines finish first";
        EXPECT_EQ(m_Script.m_uiCoinDraws, !c.bForced && c.bAlive && c.bAmbient ? 1u : 0u);
    }
    // The recorder is local to this test, so the fixture's services are put back for the part
    // below.
    OvSetActorGameServices(&m_Services);

    // Player events only under HUMANCONTROL; the tag is compared ignoring case.
    m_pDialogue->SetTag("LUA_Dialogue");
    m_Script.m_bFound = true;
    m_Script.m_iCoin = 1;
    // The same event is sent under both behaviours with everything else favourable, so the
    // behaviour alone decides.
    for (int32_t iBehaviour : {OV_ACTOR_BEHAVIOUR_WAIT, OV_ACTOR_BEHAVIOUR_HUMANCONTROL})
    {
        Behaviours().ChangeState(iBehaviour, 0);
        m_Script.m_Calls.clear();
        m_pActor->SendPlayerScriptEvent("LostSightOfEnemy");
        EXPECT_EQ(m_Script.m_Calls.size(), iBehaviour == OV_ACTOR_BEHAVIOUR_HUMANCONTROL ? 1u : 0u);
    }
}

// A cue is found by its tag, ignoring case, and must be an audio definition. It is queued with the
// sound's own duration, or -1 if it loops. An unknown tag or a node of another kind is passed over
// silently.
TEST_F(OvActorScriptTest, MusicCuesPlayForThePlayerOnlyAndDetectionAsksEveryActor)
{
    OvMusicTestApplication app;
    app.AddTagged("Music_Chase")->m_fDuration = 12.5f;
    app.AddTagged("music_loop")->m_uiFlags = OV_AUDIO_FLAG_PLAY_LOOPED;
    // Carries a tag but is no audio definition, so finding it by name must not be enough to play
    // it.
    app.AddTagged<OvDefNode>("Not_Audio");
    m_pActor->Current_ActorType = 1;
    m_pActor->PlayMusicCue("Music_Chase");
    EXPECT_TRUE(app.m_Audio.m_Calls.empty()) << "an NPC plays no music";
    m_pActor->Current_ActorType = 0;
    for (const char* pcTag : {"MUSIC_CHASE", "Music_Loop", "Not_Audio", "Missing"})
        m_pActor->PlayMusicCue(pcTag);
    EXPECT_EQ(app.m_Audio.m_Calls, (std::vector<std::string>{"Queue Music_Chase q0 m1 0.5 0.5 12.5 at 0,0,0",
                                                             "Queue music_loop q0 m1 0.5 0.5 -1 at 0,0,0"}));

    // IsDetected: any actor of the game with an enabled transform node and an alert.
    auto* pOther = Keep(new OvSgActorNode);
    auto* pOtherModel = Keep(new OvSgTransformNode);
    pOther->SetTransformNode(pOtherModel);
    // Links the second actor behind the first in the game's list. IsDetected walks that list, so
    // both actors must give the same answer.
    m_pActor->m_pNextInstance = pOther;
    struct Case
    {
        uint32_t bEnabled;
        uint32_t uiAlert;
        bool bDetected;
    };
    // An alert level of 2 does not count while the actor's transform node is disabled; an enabled
    // node with level 1 is enough.
    for (const Case& c : {Case{1, 0, false}, Case{0, 2, false}, Case{1, 1, true}})
    {
        pOtherModel->m_uiBaseFlags = c.bEnabled ? Bnf_Enabled : 0u;
        pOther->m_AIManager.m_uiAlertLevel = c.uiAlert;
        EXPECT_EQ(m_pActor->IsDetected(), c.bDetected);
        EXPECT_EQ(pOther->IsDetected(), c.bDetected) << "whichever actor is asked";
    }
    // The link is cut before the second actor goes, so the list does not end in a dead pointer.
    m_pActor->m_pNextInstance = nullptr;
}

// Music and script events follow different rules. Music depends on the actor type being the
// player's and on the cues being enabled; the events depend on the behaviour being human control.
// The last row separates them: type 1 under human control sends both events and plays nothing.
TEST_F(OvActorScriptTest, StealthAreasSetTheFlagsWithMusicAndEventsForThePlayer)
{
    OvMusicTestApplication app;
    app.AddTagged("Music_Enter_Stealth")->m_fDuration = 8.0f;
    Dialogue();
    OvActorAIManager& rAI = m_pActor->m_AIManager;
    struct Case
    {
        uint32_t uiActorType;
        int32_t iBehaviour;
        uint32_t bMusic;
        std::vector<std::string> audio;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {0, OV_ACTOR_BEHAVIOUR_HUMANCONTROL, 1, {"Queue Music_Enter_Stealth q0 m1 0.5 0.5 8 at 0,0,0", "FadeOut q0 1 0.5"},
         {"EnteringStealth", "ExitingStealth"}},
        {0, OV_ACTOR_BEHAVIOUR_HUMANCONTROL, 0, {}, {"EnteringStealth", "ExitingStealth"}},
        {1, OV_ACTOR_BEHAVIOUR_PATROL, 1, {}, {}},
        {1, OV_ACTOR_BEHAVIOUR_HUMANCONTROL, 1, {}, {"EnteringStealth", "ExitingStealth"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.uiActorType) + " " + std::to_string(c.iBehaviour) + " " + std::to_string(c.bMusic));
        m_pActor->Current_ActorType = c.uiActorType;
        Behaviours().ChangeState(c.iBehaviour, 0);
        rAI.MusicCuesEnabled = c.bMusic;
        // Values that neither entering nor leaving would produce, so the writes to them can be
        // seen.
        rAI.TimeOutsideStealthArea = 5.0f;
        rAI.FollowerStealth = 0.25f;
        app.m_Audio.m_Calls.clear();
        m_Script.m_Calls.clear();

        // The flags are still clear here, so leaving an area that was never entered must not fade
        // any music.
        m_pActor->DisableStealth();
        EXPECT_TRUE(app.m_Audio.m_Calls.empty()) << "outside a stealth area nothing happens";
        m_pActor->EnableStealth();
        // Entering twice, like leaving twice below, must act once: the expected lists hold one
        // entry for each direction.
        m_pActor->EnableStealth();
        EXPECT_EQ(rAI.Stealth + rAI.StealthArea, 2u);
        EXPECT_EQ(rAI.TimeOutsideStealthArea, 0.0f);
        EXPECT_EQ(rAI.FollowerStealth, 1.0f);
        // Entering has already set this to 1, so it is moved away again to show that leaving
        // writes it too.
        rAI.FollowerStealth = 0.25f;
        m_pActor->DisableStealth();
        m_pActor->DisableStealth();
        EXPECT_EQ(rAI.Stealth + rAI.StealthArea, 0u);
        EXPECT_EQ(rAI.FollowerStealth, 1.0f);
        EXPECT_EQ(app.m_Audio.m_Calls, c.audio);
        EXPECT_EQ(m_Script.m_Calls, c.events);
    }
}

namespace
{
// The interactables and the HUD as the focus choice sees them.
class FocusServices : public RecordingGameServices
{
public:
    // An object without an entry gives false and leaves the output untouched. The test moves
    // candidates around simply by changing this map.
    bool GetFocusPoint(OvNodeBase* pObject, OvVector3* pPoint) override
    {
        auto it = m_Points.find(pObject);
        if (it == m_Points.end())
            return false;
        *pPoint = it->second;
        return true;
    }
    OvSgNode* GetHighlightNode(OvNodeBase* pObject) override
    {
        auto it = m_Highlights.find(pObject);
        return it == m_Highlights.end() ? nullptr : it->second;
    }
    bool GetInteractType(OvNodeBase* pObject, uint32_t* puiType) override
    {
        auto it = m_Types.find(pObject);
        if (it == m_Types.end())
            return false;
        *puiType = it->second;
        return true;
    }
    // One fixed colour for every object. Its last component, 0.8, is what the test looks for in
    // the renderable's glow.
    bool GetHighlightColour(OvNodeBase*, float* pfRGBA) override
    {
        const float afColour[4] = {0.2f, 0.4f, 0.6f, 0.8f};
        std::copy(afColour, afColour + 4, pfRGBA);
        return true;
    }
    bool IsInteractIconShown() override { return m_bIconShown; }
    void SetInteractType(uint32_t uiType) override { m_Calls.push_back("SetInteractType " + std::to_string(uiType)); }

    std::map<OvNodeBase*, OvVector3> m_Points;
    std::map<OvNodeBase*, OvSgNode*> m_Highlights;
    std::map<OvNodeBase*, uint32_t> m_Types;
    bool m_bIconShown = false;
};
}  // namespace

// Candidates are scored by the cosine between the camera's forward and the direction to their
// focus point; distance plays no part. The test moves the points from step to step and checks that
// the glow, the prompt and the highlight node follow the winner and leave the loser.
TEST_F(OvActorScriptTest, TheFocusIsTheCandidateTheCameraLooksAtMostDirectly)
{
    FocusServices focus;
    OvSetActorGameServices(&focus);
    // The camera at (0, 1, 0) looking down +Z, in the copy rendering reads.
    auto* pCamera = Keep(new OvSgTransformNode);
    OvMatrix44 view = OvMatrix44::Identity;
    view.SetRow(3, OvVector3(0, 1, 0));
    // Both frame copies get the same matrix, so it does not matter which one the focus choice
    // reads.
    pCamera->GetWorldMatrix(0) = pCamera->GetWorldMatrix(1) = view;
    OvCameraManager* pCameras = OvCameraManager::Get();
    ASSERT_NE(pCameras, nullptr);
    pCameras->SetActiveCamera(pCamera);

    // Adds the object and its renderable to two lists that belong together by index, so both must
    // always grow in step. The entity under the renderable shows that the glow reaches the
    // children.
    auto candidate = [&](const OvVector3& point, uint32_t uiType) {
        auto* pObject = Keep(new OvSgTransformNode);
        auto* pRenderable = Keep(new OvSgRenderNode);
        auto* pEntity = Keep(new OvSgEntityNode);
        pRenderable->AddChild(pEntity);
        m_pActor->m_FocusCandidates.Append(pObject);
        m_pActor->m_FocusCandidateRenderables.Append(pRenderable);
        focus.m_Points[pObject] = point;
        focus.m_Types[pObject] = uiType;
        return std::make_pair(pObject, pRenderable);
    };
    // Two at the same angle: the first listed wins; one off to the side loses.
    auto [pSide, pSideRender] = candidate(OvVector3(5, 1, 5), 3);
    auto [pFirst, pFirstRender] = candidate(OvVector3(0, 1, 4), 2);
    auto [pSecond, pSecondRender] = candidate(OvVector3(0, 1, 8), 5);
    m_pActor->UpdateFocusObject();
    EXPECT_EQ(m_pActor->m_pFocusObject, pFirst);
    EXPECT_EQ(m_pActor->m_pFocusRenderable, pFirstRender);
    EXPECT_EQ(pFirstRender->RenderListOverride, 34);
    // The entity is the only child, which also makes the cast on the next line valid.
    EXPECT_EQ(pFirstRender->GetFirstChild()->GetNextSibling(), nullptr);
    EXPECT_EQ(static_cast<OvSgEntityNode*>(pFirstRender->GetFirstChild())->RenderListOverride, 34);
    EXPECT_EQ(pFirstRender->m_State.m_Colours.GlowColourMul.w, 0.8f);
    EXPECT_EQ(focus.m_Calls, (std::vector<std::string>{"SetInteractType 2", "ShowInteractIcon 1"}));

    // The prompt is asked again every frame, but not while the climb icon shows.
    focus.m_Calls.clear();
    focus.m_bClimbIcon = true;
    m_pActor->UpdateFocusObject();
    EXPECT_TRUE(focus.m_Calls.empty());
    focus.m_bClimbIcon = false;

    // A candidate at the camera scores 0, below one straight ahead, above one behind.
    focus.m_Points[pFirst] = OvVector3(0, 1, 0);
    focus.m_Points[pSecond] = OvVector3(0, 1, -3);
    // Diagonally behind the camera, so it scores -0.71 and the point straight behind scores -1.
    // The candidate at the camera has no direction to compare and wins with 0.
    focus.m_Points[pSide] = OvVector3(-1, 1, -1);
    m_pActor->UpdateFocusObject();
    EXPECT_EQ(m_pActor->m_pFocusObject, pFirst);
    // Now almost straight ahead: 1 / sqrt(1.01) = 0.995, which beats the 0 of the current focus.
    focus.m_Points[pSide] = OvVector3(0.1f, 1, 1);
    focus.m_Calls.clear();
    m_pActor->UpdateFocusObject();
    EXPECT_EQ(m_pActor->m_pFocusObject, pSide);
    EXPECT_EQ(pFirstRender->RenderListOverride, 0) << "the old focus loses its glow";
    EXPECT_EQ(pFirstRender->m_State.m_Colours.GlowColourMul.w, 0.0f);

    // A highlight node stands in for the renderable; type 0 shows no prompt.
    auto* pHighlight = Keep(new OvSgRenderNode);
    // Disabled at the start, so the test can see the focus switch it on and the clearing switch it
    // off again.
    pHighlight->m_uiBaseFlags &= ~Bnf_Enabled;
    focus.m_Highlights[pSecond] = pHighlight;
    focus.m_Types[pSecond] = 0;
    // Exactly ahead, so its score of 1 beats the 0.995 of the present focus even though it is nine
    // times as far away.
    focus.m_Points[pSecond] = OvVector3(0, 1, 9);
    focus.m_Calls.clear();
    m_pActor->UpdateFocusObject();
    EXPECT_EQ(m_pActor->m_pFocusObject, pSecond);
    EXPECT_EQ(m_pActor->m_pFocusRenderable, pHighlight);
    EXPECT_NE(pHighlight->m_uiBaseFlags & Bnf_Enabled, 0u);
    EXPECT_EQ(pHighlight->RenderListOverride, 34);
    EXPECT_EQ(pSecondRender->RenderListOverride, 0);
    EXPECT_EQ(focus.m_Calls, std::vector<std::string>{});
    // The answer is true because there is a focus object, although its type is 0. A null output
    // pointer is allowed.
    EXPECT_TRUE(m_pActor->GetTargetInteractType(nullptr));

    // Clearing drops the glow, the highlight node and a shown prompt.
    focus.m_bIconShown = true;
    m_pActor->ClearFocusObject();
    EXPECT_EQ(m_pActor->m_pFocusObject, nullptr);
    EXPECT_EQ(m_pActor->m_pFocusRenderable, nullptr);
    EXPECT_EQ(pHighlight->m_uiBaseFlags & Bnf_Enabled, 0u);
    EXPECT_EQ(pHighlight->RenderListOverride, 0);
    EXPECT_EQ(focus.m_Calls, (std::vector<std::string>{"ShowInteractIcon 0"}));
    uint32_t uiType = 99;
    EXPECT_FALSE(m_pActor->GetTargetInteractType(&uiType));
    focus.m_Calls.clear();
    // With nothing in focus the call must still hide a prompt that the HUD reports as shown.
    m_pActor->ClearFocusObject();
    EXPECT_EQ(focus.m_Calls, (std::vector<std::string>{"ShowInteractIcon 0"})) << "also without a focus object";

    // Highlight mode lights every candidate and keeps the last.
    focus.m_bHighlight = true;
    // The angle plays no part in this mode. The last listed candidate becomes the focus, and its
    // own renderable is used even though a highlight node is registered for it.
    m_pActor->UpdateFocusObject();
    EXPECT_EQ(m_pActor->m_pFocusObject, pSecond);
    EXPECT_EQ(m_pActor->m_pFocusRenderable, pSecondRender);
    for (OvSgRenderNode* pRender : {pSideRender, pFirstRender, pSecondRender})
        EXPECT_EQ(pRender->RenderListOverride, 34);

    // No candidates: the focus goes.
    focus.m_bHighlight = false;
    // Both lists are emptied together to keep their indices matched.
    GrowArrayFree(&m_pActor->m_FocusCandidates);
    GrowArrayFree(&m_pActor->m_FocusCandidateRenderables);
    m_pActor->UpdateFocusObject();
    EXPECT_EQ(m_pActor->m_pFocusObject, nullptr);
    pCameras->SetActiveCamera(nullptr);
    // The local services go out of scope with the test, so the fixture's are put back; the camera
    // was cleared for the same reason.
    OvSetActorGameServices(&m_Services);
    for (OvSgRenderNode* pRender : {pSideRender, pFirstRender, pSecondRender})
        pRender->GetFirstChild()->RemoveFromTree(1, 0);
}

// Each query looks at its sensors in a fixed order and returns the first match. The table fixes
// that order by giving the sensors different detected actors, and separates raised from full by
// comparing a sensor's value with its warm-up time.
TEST_F(OvActorScriptTest, SensorQueriesTakeTheirSensorsInOrder)
{
    OvDefActorNode* pDef = m_pDef;
    m_pActor->BindSensorParams();
    OvActorAIManager& rAI = m_pActor->m_AIManager;
    auto* pA = Keep(new OvSgActorNode);
    auto* pB = Keep(new OvSgActorNode);
    // Writes one sensor in both places it lives: the warm-up in the shared definition and the
    // value and detected actor in the AI. The definition changes after BindSensorParams, and the
    // queries must see the new value.
    auto set = [&](uint32_t uiSensor, float fWarmUp, float fValue, OvSgActorNode* pDetected) {
        pDef->m_aSensors[uiSensor].WarmUp = fWarmUp;
        rAI.m_aSensors[uiSensor].m_fValue = fValue;
        rAI.m_aSensors[uiSensor].m_pDetected = pDetected;
    };
    struct Case
    {
        float afWarmUp[6];
        float afValue[6];
        OvSgActorNode* apDetected[6];
        bool bWarningRaised, bWarningFull, bDangerRaised, bDangerFull;
        OvSgActorNode *pWarning, *pDanger, *pAlarming;
    };
    // Sensors: sight warning, sight danger, hearing warning, hearing danger, motion, attack.
    const Case cases[] = {
        {{0, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}, {}, true, true, false, false, nullptr, nullptr, nullptr},
        {{1, 1, 1, 1, 2, 1}, {0, 0, 0, 0, 1.9998f, 0}, {}, true, false, false, false, nullptr, nullptr, nullptr},
        {{1, 1, 1, 1, 1, 1}, {0, 0, 1, 0, 0, 0}, {}, true, true, false, false, nullptr, nullptr, nullptr},
        {{1, 1, 1, 0, 1, 1}, {0, 0, 0, 0, 0, 0}, {}, false, false, true, true, nullptr, nullptr, nullptr},
        {{1, 2, 1, 1, 1, 1}, {0, 2, 0, 0, 0, 0}, {nullptr, nullptr, pA, pB, pB, nullptr}, false, false, true, true,
         pB, pB, pB},
        {{1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}, {pA, pB, nullptr, nullptr, pB, pA}, false, false, false, false, pA,
         pB, pA},
        {{1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}, {nullptr, nullptr, pA, nullptr, nullptr, nullptr}, false, false,
         false, false, pA, nullptr, pA},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(&c - cases);
        // All sensors are rewritten for every row, so nothing carries over from the one before.
        for (uint32_t i = 0; i < OV_SENSOR_COUNT; ++i)
            set(i, c.afWarmUp[i], c.afValue[i], c.apDetected[i]);
        EXPECT_EQ(m_pActor->IsWarningSensorRaised(), c.bWarningRaised);
        EXPECT_EQ(m_pActor->IsWarningSensorFull(), c.bWarningFull);
        EXPECT_EQ(m_pActor->IsDangerSensorRaised(), c.bDangerRaised);
        EXPECT_EQ(m_pActor->IsDangerSensorFull(), c.bDangerFull);
        EXPECT_EQ(m_pActor->GetWarningDetectedActor(), c.pWarning);
        EXPECT_EQ(m_pActor->GetDangerDetectedActor(), c.pDanger);
        EXPECT_EQ(m_pActor->GetMostAlarmingDetectedActor(), c.pAlarming);
    }
}

namespace
{
// The speech side: the narrative manager's skip list and subtitle lines, and the
// actor audio's definition and instances.
class SpeechServices : public RecordingGameServices
{
public:
    // Notes which number was asked, then compares it with the single ignored one. The initial -100
    // matches no line in these tests, so nothing is skipped until a test sets it.
    bool IsSpeechIdIgnored(int32_t iNumber) override
    {
        m_Asked.push_back(iNumber);
        return iNumber == m_iIgnored;
    }
    // Packs the whole call into one string: text, duration, speaker and whether there is a sound.
    // The duration is cut to four characters, so 2.5 appears as 2.50 and 1.1875 as 1.18. The
    // returned 7 is an arbitrary line number that Say must pass on.
    int32_t SayLine(const char* pcText, float fDuration, OvSgActorNode* pActor, bool bHasSound) override
    {
        m_Lines.push_back(std::string(pcText) + "|" + std::to_string(fDuration).substr(0, 4) + "|" +
                          (pActor ? pActor->GetNameOrDefault() : "none") + "|" + (bHasSound ? "1" : "0"));
        return 7;
    }
    std::vector<int32_t> m_Asked;
    std::vector<std::string> m_Lines;
    int32_t m_iIgnored = -100;
};

// Plays nothing; it records the order of file, stop, create and trigger calls, and hands out plain
// transform nodes so a test can read where the sound was placed.
class SpeechAudio : public OvActorAudio
{
public:
    ~SpeechAudio() override
    {
        for (OvNodeBase* pNode : m_Instances)
            OvNodeBase::Release(pNode);
    }
    OvNodeBase* CreateAudioDefinition() override { return nullptr; }
    void SetDefinitionValue(OvNodeBase*, const char*, float) override {}
    void SetAudioFilename(OvNodeBase*, const char* pcName) override { m_Calls.push_back(std::string("File ") + pcName); }
    OvNodeBase* CreateInstance(OvNodeBase*) override
    {
        // Two references are taken: one goes to the caller, the other belongs to m_Instances and
        // is given back in the destructor. The node thus stays readable after the actor has let go
        // of it.
        auto* pInstance = new OvSgTransformNode;
        pInstance->AddRef();
        pInstance->AddRef();
        m_Instances.push_back(pInstance);
        m_Calls.push_back("Create");
        return pInstance;
    }
    void Trigger(OvNodeBase*) override { m_Calls.push_back("Trigger"); }
    void Stop(OvNodeBase*) override { m_Calls.push_back("Stop"); }
    // Set by a test to pretend the previous line is still being heard, which is what makes the
    // next one stop it.
    bool IsActive(const OvNodeBase*) override { return m_bActive; }

    std::vector<std::string> m_Calls;
    std::vector<OvNodeBase*> m_Instances;
    bool m_bActive = false;
};

class EpisodeGame : public FakeAdventureGame
{
public:
    int32_t GetEpisode() const override { return m_iEpisode; }
    int32_t m_iEpisode = 2;
};

// Builds on the script fixture and replaces its services and game with doubles for speech, so it
// must run after that constructor has installed its own.
class OvActorSpeechTest : public OvActorScriptTest
{
protected:
    OvActorSpeechTest()
    {
        OvSetActorGameServices(&m_Speech);
        OvSetActorAudio(&m_Audio);
        OvGetScriptGameServices().m_pAdventureGame = &m_Episode;
        m_pDialogDef = Keep(new OvTestAudioDef);
        OvActorAIManager::SetNode(m_pActor->m_pDialogAudioDef, m_pDialogDef);
    }
    // The actor lets go of its speech sound and expressions here, while the audio double and the
    // nodes it recorded still exist.
    ~OvActorSpeechTest() override
    {
        OvSetActorAudio(nullptr);
        for (OvNodeBase** ppNode : {&m_pActor->m_pSpeechAudio, &m_pActor->m_pExpression, &m_pActor->m_pPrevExpression})
            OvActorAIManager::SetNode(*ppNode, nullptr);
    }
    // The file lookups of the last line (the sound paths asked and "load" paths).
    std::vector<std::string> Lookups()
    {
        std::vector<std::string> lookups;
        // Swapping empties the recorder, so each call returns only the lookups made since the last
        // one.
        lookups.swap(m_Script.m_Lookups);
        return lookups;
    }

    OvMusicTestApplication m_MusicApp;
    SpeechServices m_Speech;
    SpeechAudio m_Audio;
    EpisodeGame m_Episode;
    OvTestAudioDef* m_pDialogDef = nullptr;
};
}  // namespace

// Say cuts the id off the front of the text, looks for a sound under it as wav and then ogg, in
// the episode's folder and then the common one, and finally loads the expression. With no sound
// found the search ends in the common folder, and the expression is asked for there.
TEST_F(OvActorSpeechTest, TheSpeechIdNamesTheFilesAndTheRestIsTheSubtitle)
{
    const std::string e2 = "Data\\Episode_2\\Scripts\\";
    const std::string common = "Data\\Common\\Scripts\\";
    struct Case
    {
        const char* pcText;
        int32_t iEpisode;
        const char* pcSubtitle;
        int32_t iNumber;
        std::vector<std::string> lookups;
    };
    // The rows fit an id of eight characters after leading blanks, then one separator of any kind.
    // In the fifth row that takes "Hi SID_0" as the id and the next 0 as the separator, leaving
    // "01 x" as the subtitle. A text that is nothing but an id is kept as its own subtitle.
    const Case cases[] = {
        {"SID_0042 Hello there.", 2, "Hello there.", 42,
         {e2 + "Audio\\SID_0042.wav", e2 + "Audio\\SID_0042.ogg", common + "Audio\\SID_0042.wav",
          common + "Audio\\SID_0042.ogg", "load " + common + "Expression\\SID_0042"}},
        {"   SiD_0007:Yes", 1, "Yes", 7,
         {"Data\\Episode_1\\Scripts\\Audio\\SiD_0007.wav", "Data\\Episode_1\\Scripts\\Audio\\SiD_0007.ogg",
          common + "Audio\\SiD_0007.wav", common + "Audio\\SiD_0007.ogg", "load " + common + "Expression\\SiD_0007"}},
        {"sid_0007 Yes", 0, "Yes", 0,
         {"Data\\Prototype\\Scripts\\Audio\\sid_0007.wav", "Data\\Prototype\\Scripts\\Audio\\sid_0007.ogg",
          common + "Audio\\sid_0007.wav", common + "Audio\\sid_0007.ogg", "load " + common + "Expression\\sid_0007"}},
        {"SID_12", -1, "SID_12", 12,
         {"Data\\Prototype\\Scripts\\Audio\\SID_12.wav", "Data\\Prototype\\Scripts\\Audio\\SID_12.ogg",
          common + "Audio\\SID_12.wav", common + "Audio\\SID_12.ogg", "load " + common + "Expression\\SID_12"}},
        {"Hi SID_0001 x", 2, "01 x", 0,
         {e2 + "Audio\\Hi SID_0.wav", e2 + "Audio\\Hi SID_0.ogg", common + "Audio\\Hi SID_0.wav",
          common + "Audio\\Hi SID_0.ogg", "load " + common + "Expression\\Hi SID_0"}},
        {"No id here, sixteen", 2, "No id here, sixteen", 0, {}},
        // Ids that would leave the speech folders are never looked up.
        {"SID_/../x rest", 2, "rest", 0, {}},
        {"SID_..\\1 rest", 2, "rest", 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcText);
        m_Episode.m_iEpisode = c.iEpisode;
        m_Speech.m_Asked.clear();
        m_Speech.m_Lines.clear();
        // Say changes the string it is given: afterwards it holds only the subtitle.
        OvString text(c.pcText);
        EXPECT_EQ(m_pActor->Say(text, 0.0f, 0.1f, 0.1f), 7);
        EXPECT_STREQ(text.GetCString(), c.pcSubtitle);
        // The skip list is consulted for every line, with 0 when no number could be read.
        EXPECT_EQ(m_Speech.m_Asked, std::vector<int32_t>{c.iNumber});
        EXPECT_EQ(Lookups(), c.lookups);
        // Without a sound or a given duration a line is shown for 1 s plus a sixteenth of a second
        // per character: "Hello there." has 12, giving 1.75 s.
        const float fDuration = 1.0f + 0.0625f * float(std::strlen(c.pcSubtitle));
        ASSERT_EQ(m_Speech.m_Lines.size(), 1u);
        EXPECT_EQ(m_Speech.m_Lines[0],
                  std::string(c.pcSubtitle) + "|" + std::to_string(fDuration).substr(0, 4) + "|Kesra|0");
    }
    EXPECT_TRUE(m_Audio.m_Calls.empty()) << "no sound found, none played";

    // An id on the skip list: -1 and nothing else.
    m_Speech.m_iIgnored = 42;
    m_Speech.m_Lines.clear();
    OvString skipped("SID_0042 Hello there.");
    // The skip list is checked before any file is looked for, so a skipped line has no lookups and
    // no subtitle.
    EXPECT_EQ(m_pActor->Say(skipped, 0.0f, 0.1f, 0.1f), -1);
    EXPECT_TRUE(Lookups().empty());
    EXPECT_TRUE(m_Speech.m_Lines.empty());
}

// Follows one spoken line through all its parts: the sound file, the subtitle's length, the
// sound's place at the head and the facial animation. A second line then covers stopping the
// first, and a reset covers letting go.
TEST_F(OvActorSpeechTest, AFoundLinePlaysItsSoundAtTheHeadAndItsFaceOnLipSync)
{
    const std::string episode = "Data\\Episode_2\\Scripts\\";
    // Only the ogg in the episode folder exists. The wav must be asked for first, and once the ogg
    // is found the common folder is not searched at all.
    m_Script.m_Existing = {episode + "Audio\\SID_0042.ogg"};
    // The expression: a Kesra stream whose hair channels the line must leave alone.
    auto* pFace = Keep(new OvDefAnimStreamNode);
    pFace->SetName("OV_ENTITY_Kesra_SID_0042");
    pFace->m_fDuration = 3.0f;
    // Looped on purpose, so that clearing the loop can be seen; a looping face would go on moving
    // after the line.
    pFace->m_uiFlags = 1u;   // PlayLooped
    const char acNames[] = "\4\0\0\0Root\0HairLeft\0Jaw\0back_hair\0";
    pFace->m_pAttributeChunks = OvCreateAttributeChunk("RigChannelNames", 0, acNames, sizeof(acNames));
    m_Script.m_Expressions[episode + "Expression\\SID_0042"] = pFace;
    // Say gets a duration of 0 below, so the subtitle has to take this length.
    m_pDialogDef->m_fDuration = 2.5f;
    m_pActor->m_iHeadChannel = 3;
    Place(OvVector3(4, 0, 2));
    // A rigged animator in place of the plain one, its head channel 1.5 m above
    // the model, seen through last frame's model matrix.
    m_pAnimator->RemoveFromTree(1, 0);
    // Stored in the fixture's pointer, so that the helpers and the destructor work on the new
    // animator. Channel 3 is its head, matching the index set above.
    m_pAnimator = NewRiggedAnimator({"Root", "HairLeft", "Jaw", "Head"});
    m_pModel->AddChild(m_pAnimator);
    m_pModel->FindAnimatorNode();
    // Every bank is written, so the head height does not depend on which one is current.
    for (std::vector<OvMatrix44>& bank : m_pAnimator->m_aModelMatrices)
        bank[3].m[3][1] = 1.5f;
    m_pModel->GetWorldMatrix(FrameBufferIndex.load() ^ 1u) = m_pModel->WorldMatrix();

    OvString text("SID_0042 Hello there.");
    EXPECT_EQ(m_pActor->Say(text, 0.0f, 0.2f, 0.3f), 7);
    // The sound was found in the episode folder, so the expression is loaded from that folder too
    // and not from the common one.
    EXPECT_EQ(Lookups(), (std::vector<std::string>{episode + "Audio\\SID_0042.wav", episode + "Audio\\SID_0042.ogg",
                                                   "load " + episode + "Expression\\SID_0042"}));
    EXPECT_EQ(m_Speech.m_Lines, (std::vector<std::string>{"Hello there.|2.50|Kesra|1"})) << "the sound's length";
    EXPECT_EQ(m_Audio.m_Calls,
              (std::vector<std::string>{"File " + episode + "Audio\\SID_0042.ogg", "Create", "Trigger"}));
    auto* pSpeech = dynamic_cast<OvSgTransformNode*>(m_pActor->m_pSpeechAudio);
    ASSERT_NE(pSpeech, nullptr);
    // The model stands at (4, 0, 2) and the head 1.5 m above it, so the sound belongs at (4, 1.5,
    // 2).
    EXPECT_EQ(pSpeech->GetLocalMatrix()->GetRow(3).x, 4.0f) << "placed at the head";
    EXPECT_EQ(pSpeech->GetLocalMatrix()->GetRow(3).y, 1.5f);
    // The other frame's world copy is filled in as well, so a reader of that copy does not find
    // the new sound at the origin.
    EXPECT_EQ(pSpeech->GetWorldMatrix(FrameBufferIndex.load() ^ 1u).GetRow(3).z, 2.0f);
    EXPECT_EQ(m_pActor->m_pExpression, pFace);

    // The face: hair blanked, loop cleared, queued on LIPSYNC over what plays.
    std::vector<std::string> names;
    ASSERT_TRUE(pFace->ReadRigChannelNames(names));
    // Any name containing hair, in either case, is overwritten with as many blanks as it had
    // letters: eight and nine here. Blank names match no channel, and the names after them keep
    // their place in the block.
    EXPECT_EQ(names, (std::vector<std::string>{"Root", "        ", "Jaw", "         "}));
    EXPECT_FALSE(pFace->IsPlayLooped());
    ASSERT_EQ(QueuedCount(OV_QUEUE_LIPSYNC), 1u);
    const Item* pItem = Queued(OV_QUEUE_LIPSYNC);
    EXPECT_EQ(pItem->m_uiBehaviour, OV_QUEUE_OVER);
    EXPECT_EQ(pItem->m_fBlendIn, 0.2f);
    EXPECT_EQ(pItem->m_fBlendOut, 0.3f);
    // The loop flag was cleared before queueing, so the item gets the expression's 3 s as its play
    // length.
    EXPECT_EQ(pItem->m_fPlayLength, 3.0f);
    EXPECT_EQ(pItem->m_pStream->LocalTimeScale, 1.0f);

    // The next line stops a sound still playing; a caller's duration stays.
    m_Audio.m_Calls.clear();
    m_Speech.m_Lines.clear();
    m_Audio.m_bActive = true;
    OvString again("SID_0042 Again");
    m_pActor->Say(again, 6.0f, 0.1f, 0.1f);
    // The old sound is stopped before the new instance is created, so two lines of one actor never
    // overlap.
    EXPECT_EQ(m_Audio.m_Calls, (std::vector<std::string>{"File " + episode + "Audio\\SID_0042.ogg", "Stop", "Create",
                                                         "Trigger"}));
    EXPECT_EQ(m_Speech.m_Lines, (std::vector<std::string>{"Again|6.00|Kesra|1"}));
    // The same expression was loaded twice, so the previous one and the current one are the same
    // node.
    EXPECT_EQ(m_pActor->m_pPrevExpression, pFace);

    // A reset lets go of the line's sound and files.
    m_pActor->Reset(nullptr);
    EXPECT_EQ(m_pActor->m_pSpeechAudio, nullptr);
    EXPECT_EQ(m_pActor->m_pExpression, nullptr);
    EXPECT_EQ(m_pActor->m_pPrevExpression, nullptr);
}

namespace
{
// Lines, rectangles and sensor fans as the debug view draws them.
class DebugRecorder : public OvDebugLineSink, public OvActorDebugDrawSink, public OvActorSectorDrawSink
{
public:
    DebugRecorder()
    {
        m_pPreviousSink = SetDebugLineSink(this);
        m_pPreviousDraw = OvSetActorDebugDraw(this);
        OvSetActorSectorDraw(this);
    }
    ~DebugRecorder() override
    {
        // The line and draw outputs get back what was there before; the sector output returns to
        // none, as its previous value was not kept.
        SetDebugLineSink(m_pPreviousSink);
        OvSetActorDebugDraw(m_pPreviousDraw);
        OvSetActorSectorDraw(nullptr);
    }
    void DrawLineList(uint32_t uiColour, const OvVector3* pPoints, uint32_t uiCount) override
    {
        // The points come in pairs, one pair to a line; a single point left at the end is ignored.
        for (uint32_t i = 0; i + 1 < uiCount; i += 2)
            m_Lines.push_back({uiColour, pPoints[i], pPoints[i + 1]});
    }
    void DrawLineTwoColour(uint32_t, uint32_t, const OvVector3&, const OvVector3&) override {}
    void DrawCross(uint32_t, const OvVector3&, float) override {}
    void DrawRect(float fX, float fY, float fWidth, float fHeight, uint32_t uiFill, uint32_t uiOutline) override
    {
        m_Rects.push_back({fX, fY, fWidth, fHeight, float(uiFill), float(uiOutline)});
    }
    // Keeps only what the tests compare: the frame, the segment count, the height and the first
    // colour. Radius and angle are dropped.
    void DrawSector(const OvMatrix44& frame, const uint32_t* puiColours, float fHeight, float fRadius,
                    float fAngleDegrees, uint32_t uiSegments) override
    {
        m_Sectors.push_back({frame, uiSegments, fHeight, puiColours[0]});
    }

    struct Line
    {
        uint32_t uiColour;
        OvVector3 from, to;
    };
    struct Sector
    {
        OvMatrix44 frame;
        uint32_t uiSegments;
        float fHeight;
        uint32_t uiFirstColour;
    };
    std::vector<Line> m_Lines;
    // Each rectangle is stored as x, y, width, height, fill and outline, so index 3 is the panel
    // height the tests read.
    std::vector<std::vector<float>> m_Rects;
    std::vector<Sector> m_Sectors;
    OvDebugLineSink* m_pPreviousSink = nullptr;
    OvActorDebugDrawSink* m_pPreviousDraw = nullptr;
};

std::vector<std::string> Texts()
{
    std::vector<std::string> texts;
    for (const OvDebugTextEntry& rEntry : OvGetDebugTextStandIn().m_Entries)
        texts.push_back(rEntry.m_Text);
    return texts;
}
}  // namespace

// With no debug flag set the view still lists the focus candidates and draws the facing line, but
// no panels or sensor fans.
TEST_F(OvActorScriptTest, TheDebugViewShowsCandidatesAndFacingWithEveryFlagClear)
{
    DebugRecorder debug;
    Place(OvVector3(1, 0, 2));
    m_pActor->m_vDesiredFacing = OvVector3(0, 0, 1);
    m_pActor->TargetSpeedMps = 6.0f;
    auto* pParent = Keep(new OvSgTransformNode);
    // The names use all three separators the view knows. It shows only the part after the last
    // one, so this becomes Crate_Parent and the candidate's name becomes Crate.
    pParent->SetName("Level|Props\\Crate_Parent");
    auto* pCandidate = Keep(new OvSgTransformNode);
    pCandidate->SetName("Level/Crate");
    pParent->AddChild(pCandidate);
    m_pActor->m_FocusCandidates.Append(pCandidate);
    // Has neither a name nor a parent, so both places in its text fall back to NoName.
    m_pActor->m_FocusCandidates.Append(Keep(new OvSgNode));
    OvGetDebugTextStandIn().m_Entries.clear();

    m_pActor->DebugRender();
    // The second name is that of the candidate's parent. The list of renderables is empty here, so
    // it cannot come from there.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Object InFocus:\"Crate\"->Renderable:\"Crate_Parent\"",
                                                 "Object InFocus:\"NoName\"->Renderable:\"NoName\""}));
    const auto& entries = OvGetDebugTextStandIn().m_Entries;
    EXPECT_EQ(entries[0].m_fX, 100.0f);
    EXPECT_EQ(entries[0].m_fY, 50.0f);
    // The second text is one line of 22 units below the first.
    EXPECT_EQ(entries[1].m_fY, 72.0f);
    EXPECT_EQ(entries[0].m_uiColour, 0xFFFFD0D0u);
    ASSERT_EQ(debug.m_Lines.size(), 1u) << "only the facing";
    EXPECT_EQ(debug.m_Lines[0].uiColour, 0xFFFFFFFFu);
    EXPECT_NEAR(debug.m_Lines[0].to.z - debug.m_Lines[0].from.z, 0.1f, 1e-5f) << "a 60th of a second at 6 m/s";
    EXPECT_EQ(debug.m_Lines[0].from.x, 1.0f);
    EXPECT_TRUE(debug.m_Rects.empty());
    EXPECT_TRUE(debug.m_Sectors.empty());
    pCandidate->RemoveFromTree(1, 0);

    // In an active cut-scene a red mark floats above the head.
    GrowArrayFree(&m_pActor->m_FocusCandidates);
    OvGetDebugTextStandIn().m_Entries.clear();
    m_pActor->InCutscene = 1;
    m_pActor->DrawDebugOverlay();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].m_bWorld);
    EXPECT_EQ(entries[0].m_Text, std::string(1, char(231)));
    EXPECT_EQ(entries[0].m_iMode, 4);
    // No head channel is bound, so the mark is placed from the actor's own position at height 0,
    // raised by 0.25.
    EXPECT_FLOAT_EQ(entries[0].m_Point.y, 0.25f);
}

// The panel has to be drawn before its lines are counted, so it uses the height measured last time
// and corrects itself on the next drawing.
TEST_F(OvActorScriptTest, TheDebugPanelsFitTheLastFrameAndTheFansStartAtTheActor)
{
    DebugRecorder debug;
    ActivateCamera();
    Place(OvVector3(0, 0, 5));
    m_pActor->BindSensorParams();
    // A value of 0.5 with a warm-up of 2 reads as 25 per cent. The danger sensor's warm-up of 0
    // reads as 100 per cent, in line with such a sensor counting as full.
    m_pDef->m_aSensors[OV_SENSOR_SIGHT_WARNING].WarmUp = 2.0f;
    m_pActor->m_AIManager.m_aSensors[OV_SENSOR_SIGHT_WARNING].m_fValue = 0.5f;
    m_pDef->m_aSensors[OV_SENSOR_SIGHT_DANGER].WarmUp = 0.0f;
    m_pActor->m_AIManager.m_uiAlertLevel = 1;
    m_pActor->m_AIManager.StealthMeter = 0.5f;
    m_pActor->m_uiDebugFlags = (1u << 7) | 0x1u | 0x4u;
    // Mode 2 stacks the patrol on top of the default state, which gives the panel two behaviours
    // to list.
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_PATROL, 2);

    m_pActor->DrawDebugOverlay();
    ASSERT_EQ(debug.m_Rects.size(), 2u);
    EXPECT_EQ(debug.m_Rects[0][3], 400.0f) << "the first frame's panel";
    // Alert line, 44 down, then two behaviours 22 apart: the next height is 10 + 10 + 44 + 44.
    EXPECT_NEAR(m_pActor->m_fDebugTextHeight, 108.0f, 1e-3f);
    EXPECT_NEAR(debug.m_Rects[1][3], 108.0f, 1e-3f);
    const std::vector<std::string> texts = Texts();
    for (const char* pcLine : {"Alert State:Level_2_Investigate_Or_BeCarful_Evade", "Behaviour [0]:OV_ACTOR_ACTION_RESTING",
                               "Sensor_Sight_L2: 25.00%", "Sensor_Sight_L3: 100.00%", "Stealth: 50.00%"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), pcLine), texts.end()) << pcLine;
    debug.m_Rects.clear();
    m_pActor->DrawDebugOverlay();
    EXPECT_NEAR(debug.m_Rects[0][3], 108.0f, 1e-3f) << "fits the lines of the frame before";

    // The fans start at the actor's own matrix while no head channel is bound.
    ASSERT_EQ(debug.m_Sectors.size(), 4u);
    EXPECT_EQ(debug.m_Sectors[0].frame.GetRow(3).z, 5.0f);
    EXPECT_EQ(debug.m_Sectors[0].uiSegments, 12u);
    EXPECT_EQ(debug.m_Sectors[1].uiSegments, 60u);
    EXPECT_EQ(debug.m_Sectors[1].fHeight, 0.5f);
    EXPECT_EQ(debug.m_Sectors[1].uiFirstColour, 0xFF050500u);

    // Behind the camera: no panels.
    Place(OvVector3(0, 0, -5));
    debug.m_Rects.clear();
    OvGetDebugTextStandIn().m_Entries.clear();
    m_pActor->DrawDebugOverlay();
    EXPECT_TRUE(debug.m_Rects.empty());
    EXPECT_TRUE(Texts().empty());
    OvCameraManager::Get()->SetActiveCamera(nullptr);
}

// Sets the head and torso at right angles, so the look direction has to be clamped, then checks
// that the view draws the look line, the torso's axis and the clamped direction from the right
// places.
TEST_F(OvActorScriptTest, TheDebugViewShowsTheHeadLookFrameAndTheSpeedDisplay)
{
    DebugRecorder debug;
    Place(OvVector3(1, 0, 2));
    m_pAnimator->RemoveFromTree(1, 0);
    m_pAnimator = NewRiggedAnimator({"Root", "Torso", "Head"});
    m_pModel->AddChild(m_pAnimator);
    m_pModel->FindAnimatorNode();
    // Head 1.5 m up; the torso turned a quarter about Y (its forward is +X).
    const OvMatrix44 torso(OvVector3(0, 0, -1), OvVector3(0, 1, 0), OvVector3(1, 0, 0), OvVector3(0, 1, 0));
    for (std::vector<OvMatrix44>& bank : m_pAnimator->m_aModelMatrices)
    {
        bank[1] = torso;
        bank[2].m[3][1] = 1.5f;
    }
    // The look matrices are seen through the other frame's model matrix, which no frame pass fills
    // in here.
    m_pModel->GetWorldMatrix(FrameBufferIndex.load() ^ 1u) = m_pModel->WorldMatrix();
    m_pActor->m_iTorsoChannel = 1;
    m_pActor->m_iHeadChannel = 2;
    m_pActor->m_vLookAtTarget = OvVector3(1, 1.5f, 12);   // straight ahead of the actor, 90 degrees off the torso
    m_pActor->m_uiDebugFlags = 1u << 11;   // DebugIK

    m_pActor->DrawDebugOverlay();
    const OvVector3 h(1, 1.5f, 2);
    // Finds the first line of a colour. Each part of the view has its own colour, so the colour is
    // enough to tell the lines apart.
    auto lineOf = [&](uint32_t uiColour) -> const DebugRecorder::Line* {
        for (const DebugRecorder::Line& rLine : debug.m_Lines)
            if (rLine.uiColour == uiColour)
                return &rLine;
        return nullptr;
    };
    const DebugRecorder::Line* pLook = lineOf(0xFF00FFFFu);
    ASSERT_NE(pLook, nullptr);
    EXPECT_EQ(pLook->from.y, h.y) << "from the head";
    EXPECT_EQ(pLook->to.z, 12.0f);
    const DebugRecorder::Line* pTorsoZ = lineOf(0xFF0000FFu);
    ASSERT_NE(pTorsoZ, nullptr);
    EXPECT_NEAR(pTorsoZ->to.x - pTorsoZ->from.x, 1.0f, 1e-5f) << "the torso channel's forward";
    const DebugRecorder::Line* pClamped = lineOf(0xFFFF00FFu);
    ASSERT_NE(pClamped, nullptr);
    // The expected direction comes from the actor's own clamp, so this proves only that the view
    // draws that result. The check on x further down shows that the clamp really pulled the
    // direction towards the torso.
    const OvVector3 expected =
        m_pActor->ClampLookDirection(m_pActor->GetLookBoneMatrix(), m_pActor->GetChannelWorldMatrix(1),
                                     m_pActor->m_fHeadIKMaxAngle);
    EXPECT_NEAR(pClamped->to.x - pClamped->from.x, expected.x, 1e-5f);
    EXPECT_NEAR(pClamped->to.z - pClamped->from.z, expected.z, 1e-5f);
    EXPECT_GT(expected.x, 0.5f) << "held within the cone about the torso's forward";
    EXPECT_EQ(lineOf(0xFFFFFF00u), nullptr) << "no speed display without DebugSpeed";

    // DebugSpeed: the speed display joins the view.
    m_pActor->m_uiDebugFlags = 1u << 9;
    OvGetDebugTextStandIn().m_Entries.clear();
    m_pActor->DrawDebugOverlay();
    EXPECT_NE(lineOf(0xFFFFFF00u), nullptr) << "the facing line";
    const std::vector<std::string> texts = Texts();
    // Only the start of the text is compared, because the rest holds numbers that change with the
    // speed.
    EXPECT_NE(std::find_if(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("TMps:", 0) == 0; }),
              texts.end());
}

// Draws the panel once without and once with the physics flag, so the foot lines can be measured
// as a difference in height.
TEST_F(OvActorScriptTest, TheDebugViewShowsTheFeetAndTheMoveInput)
{
    DebugRecorder debug;
    ActivateCamera();
    Place(OvVector3(0, 0, 5));
    m_pActor->m_uiDebugFlags = 1u << 7;   // DebugState
    m_pActor->DrawDebugOverlay();
    const float fPanelWithoutFeet = m_pActor->m_fDebugTextHeight;
    m_pActor->m_Physics.CastProbeRays();   // makes the ray records
    OvActorProbeRay* pRight = m_pActor->m_Physics.GetRay(OV_PROBE_FOOT_RIGHT);
    ASSERT_NE(pRight, nullptr);
    // Hit now but not in the update before means the foot has just come down. The left foot has
    // both flags set, so it is on the ground but gets neither the word nor the cross.
    pRight->m_bHit = 1;   // down in this update only
    pRight->m_bPrevHit = 0;
    pRight->m_vStart = OvVector3(0.5f, 0.1f, 5.0f);
    m_pActor->m_Physics.GetRay(OV_PROBE_FOOT_LEFT)->m_bHit = 1;
    m_pActor->m_Physics.GetRay(OV_PROBE_FOOT_LEFT)->m_bPrevHit = 1;   // already down
    m_pActor->m_vMoveInput = OvVector3(0, 0, 1);
    m_pActor->m_uiDebugFlags = (1u << 7) | (1u << 6);   // DebugState, DebugPhysics

    m_pActor->DrawDebugOverlay();
    const std::vector<std::string> texts = Texts();
    for (const char* pcLine : {"Right Foot:Down", "Left Foot:"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), pcLine), texts.end()) << pcLine;
    EXPECT_NEAR(m_pActor->m_fDebugTextHeight - fPanelWithoutFeet, 66.0f, 1e-3f) << "the two foot lines";
    int iCross = 0;
    bool bMoveInput = false;
    const OvVector3 body = OvVector3(0, 0, 5) + m_pActor->m_Physics.m_vBodyOffset;
    // Points count as equal when they are less than 1e-5 apart; the length is squared, hence the
    // 1e-10.
    const auto same = [](const OvVector3& a, const OvVector3& b) { return (a - b).LengthSquared() < 1e-10f; };
    for (const DebugRecorder::Line& rLine : debug.m_Lines)
    {
        // The colour alone could match other lines, so a cross arm must also be centred on the
        // foot ray's start and be 2 units long.
        if (rLine.uiColour == 0xFF00FF00u && same((rLine.from + rLine.to) * 0.5f, pRight->m_vStart) &&
            (rLine.to - rLine.from).Length() > 1.99f)
            ++iCross;
        // The line runs towards the body: it starts one move input away and ends at the body's
        // centre. Comparing the two ends separately fixes that direction.
        if (rLine.uiColour == 0xFFFF00FFu && same(rLine.to, body) && same(rLine.from, body + OvVector3(0, 0, 1)))
            bMoveInput = true;
    }
    EXPECT_EQ(iCross, 3) << "a cross at the right foot only";
    EXPECT_TRUE(bMoveInput);
    OvCameraManager::Get()->SetActiveCamera(nullptr);
}

// The stack is written upwards from the given height, 22 units a line, with the bottom state
// first. Two states therefore move the height from 300 to 256, and the caller can go on writing
// from there.
TEST_F(OvActorScriptTest, TheStateStackListsFromTheBottomAndShowsBusyStatesInRed)
{
    Behaviours().ChangeState(OV_ACTOR_BEHAVIOUR_PATROL, 2);
    // Mode 2 above put the patrol on top of the default state, so only the second line should turn
    // red.
    Behaviours().GetTop()->m_iMode = OV_ACTOR_STATE_BUSY;
    OvGetDebugTextStandIn().m_Entries.clear();
    float fY = 300.0f;
    m_pActor->DrawStateStack(Behaviours(), 20.0f, fY, "Behaviour");
    EXPECT_EQ(fY, 256.0f);
    const auto& entries = OvGetDebugTextStandIn().m_Entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].m_Text, "Behaviour [0]:OV_ACTOR_ACTION_RESTING");
    EXPECT_EQ(entries[0].m_uiColour, 0xFFFFFFD0u);
    EXPECT_EQ(entries[1].m_fY, 278.0f);
    // Red marks the busy state; the state under it keeps the normal colour.
    EXPECT_EQ(entries[1].m_uiColour, 0xFFFF0000u);
    Behaviours().GetTop()->m_iMode = OV_ACTOR_STATE_ACTIVE;
}
