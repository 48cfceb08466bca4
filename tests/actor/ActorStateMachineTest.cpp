// The actor state machines: registration and pools, ChangeState by mode with a
// busy or idle top, the per-frame step with its single pending request, Finish,
// the debug list and the id tables, through a state that logs every call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actor/ActorStateMachine.h"
#include "actor/OvActorIds.h"
#include "actor/OvActorStateBase.h"

#include "OvActorTestFixture.h"

namespace
{
// Drives the actor state machines with states that append their calls to a shared log, then
// compares the joined log, the stack order and the stored request with expected values. A request
// made through ChangeState or Finish is either carried out at once or kept as the machine's single
// pending request, which Step releases once a busy top stops being busy. The log and the
// destruction counter are globals that outlive a test, so the fixture clears them before
// registering its three prototypes. Tests that first build a stack clear the log again, so the
// expected text covers just the calls under test.
std::vector<std::string> g_Log;
int g_iDestroyed = 0;

// Declared ahead because RecState's Enter and Exit call it, while its body needs the complete
// RecState for the cast.
std::string Tag(const OvActorStateBase* pState);

// Logs "<tag>.<call>(<argument>)"; its behaviour on Stop, Enter and Update is set
// by the test. Clones carry the prototype's tag with a "'" and its settings.
class RecState : public OvActorStateBase
{
public:
    // The name pointer is stored without a copy, so it must outlive the state; the tests pass
    // literals or entries of the global name tables. The id is assigned in the body because it is
    // a base class member, which an initializer list here cannot name.
    RecState(int32_t iId, std::string tag, const char* pcName = "Rec") : m_Tag(std::move(tag)), m_pcName(pcName)
    {
        m_iId = iId;
    }
    ~RecState() override { ++g_iDestroyed; }
    // A clone of "A" is tagged "A'", which lets a test tell the instances apart.
    // m_iModeAfterUpdate is not carried over, so a clone starts with 0 and its Update leaves the
    // mode alone.
    OvActorStateBase* Clone() const override
    {
        auto* pClone = new RecState(m_iId, m_Tag + "'", m_pcName);
        pClone->m_bBusyOnStop = m_bBusyOnStop;
        pClone->m_bFinishOnEnter = m_bFinishOnEnter;
        return pClone;
    }
    void Reset() override { Log("Reset", ""); }
    void Enter(OvActorStateBase* pPrevious) override
    {
        Log("Enter", Tag(pPrevious));
        OvActorStateBase::Enter(pPrevious);
        // Finishes the state while the machine is still inside ChangeState, which gives the nested
        // order Enter, Stop, Exit in the log.
        if (m_bFinishOnEnter)
            Finish();
    }
    void Stop() override
    {
        Log("Stop", "");
        // Decides how the machine proceeds after asking the state to stop: finished lets the pop
        // or replace go on at once, busy makes it a pending request.
        m_iMode = m_bBusyOnStop ? OV_ACTOR_STATE_BUSY : OV_ACTOR_STATE_FINISHED;
    }
    void Exit(OvActorStateBase* pNext) override
    {
        // The argument is the state that takes over: the one below when the state finishes, the
        // new one when it is replaced, or "-" when the stack runs empty.
        Log("Exit", Tag(pNext));
        OvActorStateBase::Exit(pNext);
    }
    // The id is that of the state that just ended above this one, so B logs "B.Resume(2)" after A,
    // whose id is 2, is popped.
    void Resume(int32_t iId) override { Log("Resume", std::to_string(iId)); }
    void OnChangeRequest(int32_t iId) override { Log("OnChangeRequest", std::to_string(iId)); }
    void Update() override
    {
        Log("Update", "");
        // Zero means the mode stays as it is, so a busy state remains busy through any number of
        // steps until a test sets this field.
        if (m_iModeAfterUpdate)
            m_iMode = m_iModeAfterUpdate;
    }
    void DrawDebug() override { Log("DrawDebug", ""); }
    const char* GetName() const override { return m_pcName; }

    void Log(const char* pcCall, const std::string& argument)
    {
        g_Log.push_back(m_Tag + "." + pcCall + "(" + argument + ")");
    }

    std::string m_Tag;
    const char* m_pcName;
    bool m_bBusyOnStop = false;
    bool m_bFinishOnEnter = false;
    int32_t m_iModeAfterUpdate = 0;
};

std::string Tag(const OvActorStateBase* pState)
{
    // dynamic_cast gives null both for a null pointer and for a state of another class, so either
    // one is shown as "-".
    const auto* pRec = dynamic_cast<const RecState*>(pState);
    return pRec ? pRec->m_Tag : "-";
}

std::string Joined()
{
    // An empty log gives an empty string, which tests compare against to show that no state was
    // called.
    std::string text;
    for (const std::string& entry : g_Log)
        text += (text.empty() ? "" : " ") + entry;
    return text;
}

// The stack from the bottom, as tags.
std::string StackOf(const ActorStateMachine& rMachine)
{
    std::string text;
    // m_pPrevItem leads from a state to the one above it, so the walk starts at the bottom and
    // ends after the top.
    for (OvActorStateBase* p = rMachine.GetBottom(); p; p = p->m_pPrevItem)
        text += (text.empty() ? "" : " ") + Tag(p);
    return text;
}

class ActorStateMachineTest : public OvActorTest
{
protected:
    ActorStateMachineTest()
    {
        // Cleared in the constructor because states of an earlier test may still have logged or
        // been counted while that test was torn down.
        g_Log.clear();
        g_iDestroyed = 0;
        m_pA = Register(2, "A");
        m_pB = Register(3, "B");
        m_pC = Register(5, "C");
    }
    RecState* Register(int32_t iId, const char* pcTag)
    {
        // The machine owns the state from here on and the returned pointer is just for steering
        // it. Use an id that is in range and not yet taken: a refused state is destroyed, which
        // would leave the pointer dangling.
        auto* pState = new RecState(iId, pcTag);
        Machine().RegisterState(pState);
        return pState;
    }
    ActorStateMachine& Machine() { return m_pActor->m_ActionMachine; }
    // B at the bottom, A on top; the log starts empty.
    void StackBA()
    {
        // An ASSERT that fails here leaves just this helper, and the calling test carries on. Both
        // requests are pushes onto an empty or idle stack, so each must be carried out at once and
        // return 1.
        ASSERT_EQ(Machine().ChangeState(3, 2), 1);
        ASSERT_EQ(Machine().ChangeState(2, 2), 1);
        g_Log.clear();
    }

    RecState* m_pA = nullptr;
    RecState* m_pB = nullptr;
    RecState* m_pC = nullptr;
};
}  // namespace

TEST_F(ActorStateMachineTest, PrototypesRunFirstThenClonesAndThePoolsKeepEveryInstance)
{
    ActorStateMachine& rMachine = Machine();
    ASSERT_EQ(rMachine.ChangeState(2, 2), 1);
    EXPECT_EQ(rMachine.GetTop(), m_pA) << "the first use runs the prototype itself";
    ASSERT_EQ(rMachine.ChangeState(2, 2), 1);
    OvActorStateBase* pClone = rMachine.GetTop();
    EXPECT_NE(pClone, m_pA);
    EXPECT_EQ(Tag(pClone), "A'");
    EXPECT_EQ(pClone->m_pOwner, &rMachine);
    EXPECT_EQ(pClone->GetActor(), m_pActor);

    // The clone is on top, so it has to finish first; that makes the prototype the top for the
    // next call. The pool is last in, first out: the clone goes in, then the prototype, which is
    // therefore the head.
    pClone->Finish();
    m_pA->Finish();
    EXPECT_EQ(rMachine.GetDepth(), 0u);
    EXPECT_EQ(rMachine.GetPool(2).m_uiCount, 2u);
    EXPECT_EQ(rMachine.GetPool(2).m_pHead, m_pA) << "the most recently pooled instance is taken next";
    ASSERT_EQ(rMachine.ChangeState(2, 2), 1);
    EXPECT_EQ(rMachine.GetTop(), m_pA);
    EXPECT_EQ(rMachine.GetPool(2).m_uiCount, 1u);

    // A second registration for an id is destroyed; the first stays.
    rMachine.RegisterState(new RecState(2, "A2"));
    // Exactly 1 also shows that finishing and pooling the instances above destroyed none of them.
    EXPECT_EQ(g_iDestroyed, 1);
    EXPECT_EQ(rMachine.GetPrototype(2), m_pA);
    // So is one whose id is out of range.
    rMachine.RegisterState(new RecState(41, "X"));
    // The action machine has 41 ids, so 0 to 40 are valid; 41 and -1 lie just outside at either
    // end and bring the count from 1 to 3.
    rMachine.RegisterState(new RecState(-1, "Y"));
    EXPECT_EQ(g_iDestroyed, 3);
    // Registering null must simply return; there is no state to count, so no expectation follows.
    rMachine.RegisterState(nullptr);
}

TEST_F(ActorStateMachineTest, SizingKeepsStatesRegisteredBeforeIt)
{
    OvSgActorNode* pActor = NewActor();
    auto* pEnemyState = new RecState(OV_ACTOR_ACTION_CUSTOM_0, "E");
    // Registered before BuildStateMachines sizes the tables, so the sizing must carry the entry
    // over instead of starting from empty tables.
    pActor->m_ActionMachine.RegisterState(pEnemyState);
    pActor->BuildStateMachines();
    EXPECT_EQ(pActor->m_ActionMachine.GetIdCount(), 41u);
    EXPECT_EQ(pActor->m_BehaviourMachine.GetIdCount(), 27u);
    EXPECT_EQ(pActor->m_ActionMachine.GetPrototype(OV_ACTOR_ACTION_CUSTOM_0), pEnemyState);
    EXPECT_EQ(pActor->m_ActionMachine.ChangeState(OV_ACTOR_ACTION_CUSTOM_0, 2), 1);
    EXPECT_EQ(pActor->m_ActionMachine.GetTop(), pEnemyState);
}

TEST_F(ActorStateMachineTest, IdsWithoutAClassOrOutOfRangeChangeNothing)
{
    StackBA();
    // 4, 12, 30 and 40 are in range but have no registered state, 41 is the first id past the end,
    // and -1 and 1000 are clearly outside.
    for (int32_t iId : {4, 12, 30, 40, 41, -1, 1000})
    {
        // Mode 0 is included because it would otherwise clear the stack: the id has to be checked
        // before anything is torn down.
        for (int32_t iMode : {0, 1, 2})
        {
            EXPECT_EQ(Machine().ChangeState(iId, iMode), 0) << iId << " " << iMode;
        }
    }
    EXPECT_EQ(Joined(), "") << "not even OnChangeRequest";
    EXPECT_EQ(StackOf(Machine()), "B A");
}

TEST_F(ActorStateMachineTest, ChangeStateByModeWithAnIdleOrBusyTop)
{
    struct Case
    {
        const char* pcName;
        bool bTopBusy;                          // A is busy (mode 2) on top of B
        bool bBusyOnStop;                       // A's Stop keeps it busy
        // Pairs of id and mode, issued in order before the request under test.
        std::vector<std::pair<int, int>> preset;   // requests made before, with A busy
        int32_t iMode;
        int iResult;
        // Kinds seen here are 2 for a push and 4 for a replace, with -1 for nothing pending; a
        // deferred finish has kind 3.
        int32_t iPendingKind;
        int32_t iPendingId;
        const char* pcLog;
        const char* pcStack;
    };
    const Case cases[] = {
        {"mode 0 clears a busy stack at once", true, true, {{5, 2}}, 0, 1, -1, -1,
         "A.Reset() A.Stop() A.Exit(B) B.Resume(2) B.Reset() B.Stop() B.Exit(-) A.Reset() B.Reset() C.Reset() "
         "C.Enter(-)",
         "C"},
        {"mode 1 on an idle top replaces it", false, false, {}, 1, 1, -1, -1,
         "A.OnChangeRequest(5) A.Stop() A.Exit(C) C.Enter(A)", "B C"},
        {"mode 1 on a top that stays busy overwrites the pending request", false, true, {{3, 2}}, 1, 0, 4, 5,
         "A.OnChangeRequest(5) A.Stop()", "B A"},
        {"mode 2 on a busy top is stored when nothing is pending", true, false, {}, 2, 0, 2, 5,
         "A.OnChangeRequest(5)", "B A"},
        {"mode 2 on a busy top is dropped behind a pending request", true, true, {{3, 1}}, 2, 0, 4, 3,
         "A.OnChangeRequest(5)", "B A"},
        {"mode 2 on an idle top pushes", false, false, {}, 2, 1, -1, -1, "A.OnChangeRequest(5) C.Enter(A)", "B A C"},
        {"mode 3 only tells the top", false, false, {}, 3, 0, -1, -1, "A.OnChangeRequest(5)", "B A"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        // Puts the instances back into their pools, so StackBA takes the same A and B again and
        // m_pA still points at the top.
        Machine().Clear();
        m_pA->m_bBusyOnStop = false;
        StackBA();
        m_pA->m_bBusyOnStop = c.bBusyOnStop;
        // A must be busy while the presets run even if the case wants an idle top, because an idle
        // top would carry them out instead of storing them. For example, preset {3, 2} leaves the
        // request (2, 3) pending.
        if (!c.preset.empty() || c.bTopBusy)
            m_pA->m_iMode = OV_ACTOR_STATE_BUSY;
        for (auto [iId, iMode] : c.preset)
            Machine().ChangeState(iId, iMode);
        // Changing the mode by hand leaves the pending request in place, which sets up an idle top
        // with a request already waiting.
        if (!c.bTopBusy)
            m_pA->m_iMode = OV_ACTOR_STATE_ACTIVE;
        g_Log.clear();
        EXPECT_EQ(Machine().ChangeState(5, c.iMode), c.iResult);
        EXPECT_EQ(Machine().GetPendingKind(), c.iPendingKind);
        EXPECT_EQ(Machine().GetPendingId(), c.iPendingId);
        EXPECT_EQ(Joined(), c.pcLog);
        EXPECT_EQ(StackOf(Machine()), c.pcStack);
        m_pA->m_iMode = OV_ACTOR_STATE_ACTIVE;
    }
}

TEST_F(ActorStateMachineTest, AnEmptyStackTakesAReplaceAsAPush)
{
    // With no top there is no state to tell or stop, so the log lacks OnChangeRequest and C enters
    // with a null predecessor.
    EXPECT_EQ(Machine().ChangeState(5, 1), 1);
    EXPECT_EQ(Joined(), "C.Enter(-)");
}

TEST_F(ActorStateMachineTest, AnIdleTopIsUpdatedAndItsPendingRequestWaits)
{
    StackBA();
    m_pA->m_iMode = OV_ACTOR_STATE_BUSY;
    Machine().ChangeState(5, 2);
    // The push was stored while A was busy; A then turns idle outside a step. Step releases a
    // request just for a top that was busy when the step began, so here it does no more than
    // update A.
    m_pA->m_iMode = OV_ACTOR_STATE_ACTIVE;
    g_Log.clear();
    Machine().Step();
    EXPECT_EQ(Joined(), "A.Update()");
    EXPECT_EQ(Machine().GetPendingKind(), 2);
    EXPECT_EQ(Machine().GetPendingId(), 5);
}

TEST_F(ActorStateMachineTest, ABusyTopLetsItsPendingRequestThroughInTheFrameItStopsBeingBusy)
{
    struct Case
    {
        const char* pcName;
        int32_t iRequestId;   // -1: A finishes itself
        int32_t iRequestMode;
        int32_t iModeAfterUpdate;
        const char* pcLog;
        const char* pcStack;
    };
    // The finish and replace cases show no Stop, because A was already stopped when the request
    // was made and the log is cleared after that.
    const Case cases[] = {
        {"push", 5, 2, OV_ACTOR_STATE_ACTIVE, "A.Update() C.Enter(A)", "B A C"},
        {"finish", -1, 0, OV_ACTOR_STATE_FINISHED, "A.Update() A.Exit(B) B.Resume(2)", "B"},
        {"replace", 5, 1, OV_ACTOR_STATE_FINISHED, "A.Update() A.Exit(C) C.Enter(A)", "B C"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        Machine().Clear();
        StackBA();
        m_pA->m_iMode = OV_ACTOR_STATE_BUSY;
        m_pA->m_bBusyOnStop = true;
        if (c.iRequestId < 0)
            m_pA->Finish();
        else
            Machine().ChangeState(c.iRequestId, c.iRequestMode);
        ASSERT_NE(Machine().GetPendingKind(), -1);
        // A frame in which the top stays busy carries nothing out.
        Machine().Step();
        EXPECT_EQ(StackOf(Machine()), "B A");
        g_Log.clear();
        m_pA->m_iModeAfterUpdate = c.iModeAfterUpdate;
        Machine().Step();
        EXPECT_EQ(Joined(), c.pcLog);
        EXPECT_EQ(StackOf(Machine()), c.pcStack);
        EXPECT_EQ(Machine().GetPendingKind(), -1);
        EXPECT_EQ(Machine().GetPendingId(), -1);
        // Both settings belong to the reused instance and RecState::Reset merely logs, so they
        // have to be put back by hand for the next case.
        m_pA->m_iModeAfterUpdate = 0;
        m_pA->m_bBusyOnStop = false;
    }
}

TEST_F(ActorStateMachineTest, TheBehaviourMachineStepsBeforeTheActionMachine)
{
    m_pActor->m_BehaviourMachine.RegisterState(new RecState(OV_ACTOR_BEHAVIOUR_WAIT, "W"));
    m_pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_WAIT, 2);
    Machine().ChangeState(2, 2);
    g_Log.clear();
    // With behaviours first, a request that a behaviour makes in its Update reaches the action
    // machine before that machine steps in the same frame.
    m_pActor->UpdateStateMachines();
    EXPECT_EQ(Joined(), "W.Update() A.Update()");
}

TEST_F(ActorStateMachineTest, FinishPopsAnIdleTopAndDefersOnABusyOne)
{
    StackBA();
    m_pA->Finish();
    EXPECT_EQ(Joined(), "A.Stop() A.Exit(B) B.Resume(2)");
    EXPECT_EQ(StackOf(Machine()), "B");
    EXPECT_EQ(Machine().GetPool(2).m_pHead, m_pA);

    // A busy top records (3, id), unless a request is pending.
    Machine().ChangeState(2, 2);
    m_pA->m_bBusyOnStop = true;
    m_pA->Finish();
    EXPECT_EQ(Machine().GetPendingKind(), 3);
    EXPECT_EQ(Machine().GetPendingId(), 2);
    EXPECT_EQ(StackOf(Machine()), "B A");
    Machine().ChangeState(5, 1);   // overwrites with (4, 5)
    // The replace (4, 5) is already pending, so this second finish must not turn it back into (3,
    // 2).
    m_pA->Finish();
    EXPECT_EQ(Machine().GetPendingKind(), 4);
    EXPECT_EQ(Machine().GetPendingId(), 5);
}

TEST_F(ActorStateMachineTest, AStateThatFinishesInItsEnterLeavesTheStackAsBefore)
{
    RecState* pD = Register(6, "D");
    pD->m_bFinishOnEnter = true;
    StackBA();
    // The result is 1 although D is gone again on return: it reports that the request was carried
    // out, not that the state is still there.
    EXPECT_EQ(Machine().ChangeState(6, 2), 1);
    EXPECT_EQ(Joined(), "A.OnChangeRequest(6) D.Enter(A) D.Stop() D.Exit(A) A.Resume(6)");
    EXPECT_EQ(StackOf(Machine()), "B A");
    EXPECT_EQ(Machine().GetPool(6).m_pHead, pD);
    EXPECT_EQ(Machine().GetPendingKind(), -1);
    // As a replace, the old top is pooled and the one below resumes.
    g_Log.clear();
    // A is stopped and pooled to make room for D, then D finishes inside Enter, which leaves B
    // alone on the stack.
    EXPECT_EQ(Machine().ChangeState(6, 1), 1);
    EXPECT_EQ(StackOf(Machine()), "B");
    EXPECT_EQ(Machine().GetPool(2).m_uiCount, 1u);
    EXPECT_EQ(Machine().GetPool(6).m_uiCount, 1u);
}

TEST_F(ActorStateMachineTest, TheDebugListNamesTheStatesFromTheBottomUp)
{
    ActorStateMachine& rBehaviours = m_pActor->m_BehaviourMachine;
    rBehaviours.RegisterState(new RecState(OV_ACTOR_BEHAVIOUR_WAIT, "W",
                                           g_apcActorBehaviourStateNames[OV_ACTOR_BEHAVIOUR_WAIT]));
    rBehaviours.RegisterState(new RecState(OV_ACTOR_BEHAVIOUR_MOVE_AWAY, "M",
                                           g_apcActorBehaviourStateNames[OV_ACTOR_BEHAVIOUR_MOVE_AWAY]));
    rBehaviours.ChangeState(OV_ACTOR_BEHAVIOUR_WAIT, 2);
    rBehaviours.ChangeState(OV_ACTOR_BEHAVIOUR_MOVE_AWAY, 2);
    rBehaviours.GetTop()->m_iMode = OV_ACTOR_STATE_BUSY;
    g_Log.clear();
    float fY = 500.0f;
    rBehaviours.DrawDebugList("Behaviour", 40.0f, fY);
    // The position is passed by reference and moves 22 per line: 500 for the first, 478 for the
    // second, and 500 - 2 x 22 = 456 on return.
    EXPECT_EQ(fY, 456.0f);
    const auto& rEntries = OvGetDebugTextStandIn().m_Entries;
    ASSERT_EQ(rEntries.size(), 2u);
    EXPECT_EQ(rEntries[0].m_Text, "Behaviour [0]:OvActorBehaviour::WAIT");
    EXPECT_EQ(rEntries[0].m_uiColour, 0xFFFFFFD0u);
    EXPECT_EQ(rEntries[0].m_fY, 500.0f);
    EXPECT_EQ(rEntries[1].m_Text, "Behaviour [1]:OV_ACTOR_BEHAVIOUR_MOVE_AWAY");
    EXPECT_EQ(rEntries[1].m_uiColour, 0xFFFF0000u) << "busy";
    EXPECT_EQ(rEntries[1].m_fY, 478.0f);
    EXPECT_EQ(Joined(), "W.DrawDebug() M.DrawDebug()");
}

TEST(OvActorIds, TheBehaviourValueNamesAreInIdOrder)
{
    EXPECT_STREQ(g_apcActorBehaviourNames[0], "HUMANCONTROL");
    // Spot checks along the table: an entry missing or added before one of these indices shifts
    // the name found there.
    EXPECT_STREQ(g_apcActorBehaviourNames[12], "PATHFINDTO");
    EXPECT_STREQ(g_apcActorBehaviourNames[15], "CUSTOM_0");
    EXPECT_STREQ(g_apcActorBehaviourNames[24], "CUSTOM_9");
    EXPECT_STREQ(g_apcActorBehaviourNames[26], "MOVE_NEARBY");
}

namespace
{
// A state that logs its destruction.
class DyingState : public RecState
{
public:
    using RecState::RecState;
    // m_Tag can still be read here because the base class part is destroyed after this body has
    // run.
    ~DyingState() override { g_Log.push_back(m_Tag + ".~"); }
};
}  // namespace

// The actor's teardown ends every state from the top down, each new top resumed,
// before a single state is destroyed.
TEST_F(ActorStateMachineTest, DestroyingAnActorEndsItsStatesTopDownBeforeFreeingThem)
{
    auto* pActor = new OvSgActorNode;
    // The test holds its own reference and drops it below, so the teardown happens inside the
    // test, where the log can still be read.
    pActor->AddRef();
    pActor->BuildStateMachines();
    pActor->m_ActionMachine.RegisterState(new DyingState(2, "A"));
    pActor->m_ActionMachine.RegisterState(new DyingState(3, "B"));
    ASSERT_EQ(pActor->m_ActionMachine.ChangeState(3, 2), 1);
    ASSERT_EQ(pActor->m_ActionMachine.ChangeState(2, 2), 1);
    g_Log.clear();
    OvNodeBase::Release(pActor);
    m_App.FlushDeferred();
    // The last release empties the machines (DeleteRuntimeData), then the
    // destructor's teardown resets the pooled states once more and frees them.
    EXPECT_EQ(Joined(), "A.Reset() A.Stop() A.Exit(B) B.Resume(2) B.Reset() B.Stop() B.Exit(-) A.Reset() B.Reset() "
                        "A.Reset() B.Reset() A.~ B.~");
}
