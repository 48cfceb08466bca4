// The music queue: start modes, fades, durations, StopAll, the paused clock, item
// reuse and free-standing nodes, with recording nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/Ov_TEventQueue.h"

#include "OvAudioTestSupport.h"

namespace
{
// Shared by all QueueNode objects, so it shows the order of calls across nodes. The fixture
// constructor and StartA both clear it, which is why tests that begin with StartA do not see "A
// Trigger".
std::vector<std::string> g_Log;

// Records Trigger, StopAndClearDelay and Update; plays nothing.
class QueueNode : public OvSgAudioNode
{
public:
    explicit QueueNode(const char* pcName)
    {
        SetName(pcName);
        m_uiExtFlags |= Bnf_Static;
    }
    int Trigger(OvMessage*) override
    {
        g_Log.push_back(std::string(GetName()) + " Trigger");
        return 1;
    }
    int StopAndClearDelay() override
    {
        g_Log.push_back(std::string(GetName()) + " Stop");
        return 1;
    }
    void Update() override { ++m_iUpdates; }
    int m_iUpdates = 0;
};

class Ov_TEventQueueTest : public ::testing::Test
{
protected:
    Ov_TEventQueueTest() { g_Log.clear(); }
    // Members are destroyed in reverse order, the nodes before m_Queue, so the queue is emptied
    // here while the nodes it points at still exist.
    ~Ov_TEventQueueTest() override { m_Queue.Flush(); }
    // 0.25 is exact in binary, so the steps add up without rounding and 1 s is reached after
    // exactly four updates.
    void Step(int n, float dt = 0.25f)
    {
        for (int i = 0; i < n; ++i)
            m_Queue.Update(dt);
    }
    uint32_t StateOf(const QueueNode& rNode) const
    {
        for (auto* p = m_Queue.GetActive().m_pHead; p; p = p->m_pNextItem)
            if (p->m_pNode == &rNode)
                return p->m_uiState;
        return 99;   // removed
    }
    // A playing at full level (mode 0, the given fades and duration).
    void StartA(float fFadeOut = 0.5f, float fDuration = 0.0f)
    {
        m_Queue.Add(&m_A, 0, 0.0f, fFadeOut, fDuration);
        // One update makes the item starting, the next triggers it, and the third brings it to
        // full level because the fade-in is 0.
        Step(3);
        ASSERT_EQ(StateOf(m_A), uint32_t(OV_QUEUE_PLAYING));
        g_Log.clear();
    }

    Ov_TEventQueue<OvSgAudioNode> m_Queue;
    QueueNode m_A{"A"}, m_B{"B"}, m_C{"C"};
};
}  // namespace

TEST_F(Ov_TEventQueueTest, ModeZeroWaitsForThePreviousItemToBeStoppedAndRemoved)
{
    // A needs three updates to reach full level and four more of 0.25 s to use up its duration of
    // 1 s. It is gone after seven, and B moves to starting in that same update.
    m_Queue.Add(&m_A, 0, 0.0f, 0.0f, 1.0f);
    m_Queue.Add(&m_B, 0, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(m_A.VolumeMul, 0.0f);
    Step(1);
    EXPECT_EQ(StateOf(m_A), uint32_t(OV_QUEUE_STARTING));
    Step(1);
    EXPECT_EQ(g_Log, std::vector<std::string>{"A Trigger"});
    EXPECT_EQ(m_A.VolumeMul, 0.0f);   // fade-in 0: full level from the next update
    Step(1);
    EXPECT_EQ(m_A.VolumeMul, 1.0f);
    Step(4);   // the duration runs out: fade-out 0 stops at once
    EXPECT_EQ(g_Log, (std::vector<std::string>{"A Trigger", "A Stop"}));
    EXPECT_EQ(StateOf(m_A), 99u);
    EXPECT_EQ(StateOf(m_B), uint32_t(OV_QUEUE_STARTING));
    Step(1);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"A Trigger", "A Stop", "B Trigger"}));
    Step(40);   // duration 0: plays until stopped
    EXPECT_EQ(StateOf(m_B), uint32_t(OV_QUEUE_PLAYING));
}

TEST_F(Ov_TEventQueueTest, ModeOneFadesThePlayingItemOutOverItsOwnTimeThenStarts)
{
    StartA(0.5f);
    m_Queue.Add(&m_B, 1, 1.0f, 0.5f, 0.0f);
    // The first update only changes A's state, the second takes 0.25 / 0.5 off its level and the
    // third brings it to 0, so the stop falls in the fourth.
    Step(1);
    EXPECT_EQ(StateOf(m_A), uint32_t(OV_QUEUE_FADING_OUT));
    Step(1);
    EXPECT_FLOAT_EQ(m_A.VolumeMul, 0.5f);
    Step(2);   // faded out, then stopped; B starts in the same pass
    EXPECT_EQ(g_Log, std::vector<std::string>{"A Stop"});
    EXPECT_EQ(StateOf(m_B), uint32_t(OV_QUEUE_STARTING));
    Step(1);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"A Stop", "B Trigger"}));
    Step(2);
    EXPECT_FLOAT_EQ(m_B.VolumeMul, 0.5f);
}

TEST_F(Ov_TEventQueueTest, ModeThreeCrossFadesOverItsFadeIn)
{
    StartA(0.5f);
    m_Queue.Add(&m_B, 3, 2.0f, 0.5f, 0.0f);
    Step(1);
    EXPECT_EQ(StateOf(m_A), uint32_t(OV_QUEUE_FADING_OUT));
    EXPECT_EQ(StateOf(m_B), uint32_t(OV_QUEUE_STARTING));
    Step(1);
    EXPECT_EQ(g_Log, std::vector<std::string>{"B Trigger"});
    Step(4);   // one second later: both half way
    // A has had five fading updates of 0.25 / 2 and stands at 1 - 0.625. B spent one of them being
    // triggered, so it has had four. B's fade-in of 2 s replaces A's own fade-out of 0.5 s.
    EXPECT_FLOAT_EQ(m_A.VolumeMul, 0.375f);
    EXPECT_FLOAT_EQ(m_B.VolumeMul, 0.5f);
    Step(4);
    EXPECT_EQ(m_A.VolumeMul, 0.0f);
    EXPECT_EQ(m_B.VolumeMul, 1.0f);
    Step(1);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"B Trigger", "A Stop"}));
}

TEST_F(Ov_TEventQueueTest, ModeTwoStartsAtOnceAndStopsOlderItemsAtFullLevel)
{
    // With a fade-out of 5 s, A would still be fading at the end of this test if mode 2 faded it
    // instead of stopping it.
    StartA(5.0f);
    m_Queue.Add(&m_C, 0, 0.0f, 0.0f, 0.0f);   // waits behind A
    m_Queue.Add(&m_B, 2, 0.5f, 0.0f, 0.0f);
    Step(1);
    EXPECT_EQ(StateOf(m_B), uint32_t(OV_QUEUE_STARTING));
    Step(3);   // triggered, faded in: full level
    EXPECT_EQ(StateOf(m_B), uint32_t(OV_QUEUE_PLAYING));
    Step(1);   // at full level the older items go
    EXPECT_EQ(StateOf(m_A), uint32_t(OV_QUEUE_STOPPING));
    Step(1);
    // C was still waiting and had not been triggered, yet it is stopped too, because it was queued
    // before B.
    EXPECT_EQ(g_Log, (std::vector<std::string>{"B Trigger", "A Stop", "C Stop"}));
    EXPECT_EQ(m_Queue.GetCount(), 1u);
}

TEST_F(Ov_TEventQueueTest, StopAllFadesOrStopsByFlagAndTime)
{
    struct Case
    {
        uint32_t m_uiFlag;
        float m_fTime;
        uint32_t m_uiPlaying;    // what the playing item becomes
        float m_fFadeOut;        // and its fade-out
    };
    // The flag chooses between fading and stopping. A time above 0 replaces the item's own
    // fade-out, and 0 keeps the 2 s given to StartA below.
    const Case cases[] = {
        {1, 0.5f, OV_QUEUE_FADING_OUT, 0.5f},
        {0, 0.5f, OV_QUEUE_STOPPING, 0.5f},
        {1, 0.0f, OV_QUEUE_FADING_OUT, 2.0f},
        {0, 0.0f, OV_QUEUE_STOPPING, 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.m_uiFlag) + " " + std::to_string(c.m_fTime));
        m_Queue.Flush();
        StartA(2.0f);
        m_Queue.Add(&m_B, 0, 0.0f, 0.0f, 0.0f);
        m_Queue.StopAll(c.m_uiFlag, c.m_fTime);
        EXPECT_EQ(StateOf(m_A), c.m_uiPlaying);
        // B is still waiting, so it goes straight to stopping whatever the flag says.
        EXPECT_EQ(StateOf(m_B), uint32_t(OV_QUEUE_STOPPING));
        EXPECT_EQ(m_Queue.GetActive().m_pHead->m_fFadeOut, c.m_fFadeOut);
    }
    // Mode 4 is StopAll (fade-out > 0) and queues nothing.
    m_Queue.Flush();
    StartA(2.0f);
    m_Queue.Add(&m_B, 4, 0.0f, 0.5f, 0.0f);
    EXPECT_EQ(m_Queue.GetCount(), 1u);
    EXPECT_EQ(StateOf(m_A), uint32_t(OV_QUEUE_FADING_OUT));
}

TEST_F(Ov_TEventQueueTest, APausedClockFreezesFadesButWaitingItemsStart)
{
    m_Queue.Add(&m_A, 0, 1.0f, 0.0f, 0.0f);
    Step(2);
    Step(2, 0.0f);
    EXPECT_EQ(m_A.VolumeMul, 0.0f);
    EXPECT_EQ(StateOf(m_A), uint32_t(OV_QUEUE_FADING_IN));
    Step(1, 0.5f);
    EXPECT_FLOAT_EQ(m_A.VolumeMul, 0.5f);
    m_Queue.Add(&m_B, 2, 1.0f, 0.0f, 0.0f);
    // Starting and triggering take one update each whatever the time step, so two updates of 0 s
    // are enough to trigger B.
    Step(2, 0.0f);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"A Trigger", "B Trigger"}));
}

TEST_F(Ov_TEventQueueTest, FinishedItemsAreReusedAndFreeStandingNodesUpdatedAndDetached)
{
    auto* pParent = new OvSgTransformNode;
    // This reference keeps the parent alive after the queue detaches m_C; it is given back at the
    // end of the test.
    pParent->AddRef();
    m_C.SetParent(pParent);   // a parent, but no scene tree
    m_Queue.Add(&m_A, 0, 0.0f, 0.0f, 0.0f);
    m_Queue.Add(&m_C, 2, 0.0f, 0.0f, 0.0f);
    auto* pFirst = m_Queue.GetActive().m_pHead;
    Step(3);
    EXPECT_GT(m_C.m_iUpdates, 0);   // Apply updates it: no traversal reaches it
    m_Queue.StopAll(0, 0.0f);
    Step(2);
    EXPECT_EQ(m_Queue.GetCount(), 0u);
    EXPECT_EQ(m_Queue.GetFree().m_uiCount, 2u);
    EXPECT_EQ(m_C.GetParent(), nullptr);
    m_Queue.Add(&m_B, 0, 0.0f, 0.0f, 0.0f);
    m_Queue.Add(&m_A, 0, 0.0f, 0.0f, 0.0f);
    // Both free items have been taken, so pFirst must be in use again whichever order the free
    // list hands them out.
    EXPECT_EQ(m_Queue.GetFree().m_uiCount, 0u);
    bool bReused = false;
    for (auto* p = m_Queue.GetActive().m_pHead; p; p = p->m_pNextItem)
        bReused |= p == pFirst;
    EXPECT_TRUE(bReused);
    OvNodeBase::Release(pParent);
}
