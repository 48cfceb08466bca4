/*
 * Drives Ov_TEventQueue with items of different behaviours, steps it by a fixed time and compares
 * the states and weights of its active items. Take turns the linked list into a Snapshot and Steps
 * collects one after each update, so an expected trace reads as a timeline. The fixture holds its
 * own reference to each stream it makes, beside the one a queue item holds. Table-driven tests
 * purge the queue before each case, since a leftover item would change what the next behaviour
 * does.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "anim/Ov_TEventQueue.h"
#include "anim/OvSgAnimStreamNode.h"
#include "core/OvSgNode.h"

#include "core/OvTestApplication.h"

namespace
{
using Queue = Ov_TEventQueue<OvSgAnimStreamNode>;
using Snapshot = std::vector<std::pair<uint32_t, float>>;
constexpr float kStep = 0.125f;

// The active items' states and weights, head to tail.
Snapshot Take(const Queue& queue)
{
    Snapshot out;
    for (auto* p = queue.GetFirst(); p; p = p->m_pNext)
        out.emplace_back(p->m_uiState, p->m_fWeight);
    return out;
}

class OvAnimQueueTest : public ::testing::Test
{
public:
    ~OvAnimQueueTest() override
    {
        // The queue lets go of its items first, then the test drops its own references, and
        // deferred work is flushed last, while m_App still exists.
        m_Queue.Purge();
        for (OvSgAnimStreamNode* p : m_Streams)
            OvNodeBase::Release(p);
        m_App.FlushDeferred();
    }
    OvSgAnimStreamNode* NewStream()
    {
        auto* p = new OvSgAnimStreamNode;
        p->AddRef();
        m_Streams.push_back(p);
        return p;
    }
    void Add(uint32_t uiBehaviour, float fIn, float fOut, float fLength = 0.0f)
    {
        m_Queue.Add(NewStream(), uiBehaviour, fIn, fOut, fLength);
    }
    // An item that plays (waiting, starting, then playing at weight 1).
    void AddPlaying(float fOut = 0.25f)
    {
        // The queue must be empty here, as a WAIT item behind a playing one stays in state 1. The
        // three updates give (2, 0), (5, 0) and (5, 1).
        Add(OV_QUEUE_WAIT, 0.0f, fOut);
        for (int i = 0; i < 3; ++i)
            m_Queue.Update(kStep);
    }
    // Steps n times and answers each snapshot.
    std::vector<Snapshot> Steps(int n)
    {
        std::vector<Snapshot> trace;
        for (int i = 0; i < n; ++i)
        {
            m_Queue.Update(kStep);
            trace.push_back(Take(m_Queue));
        }
        return trace;
    }

    OvTestApplication m_App;
    Queue m_Queue;
    std::vector<OvSgAnimStreamNode*> m_Streams;
};
}  // namespace

TEST_F(OvAnimQueueTest, BehavioursFollowTheirTraces)
{
    struct Case
    {
        const char* pcName;
        std::function<void(OvAnimQueueTest&)> setUp;
        std::vector<Snapshot> trace;
    };
    const std::vector<Case> cases = {
        {"WAIT on an empty queue starts; blend-in 0 plays at weight 1",
         [](OvAnimQueueTest& t) { t.Add(OV_QUEUE_WAIT, 0.0f, 0.0f); },
         {{{2, 0.0f}}, {{5, 0.0f}}, {{5, 1.0f}}}},
        {"FLUSH: the waiting item stops, the playing one blends out",
         [](OvAnimQueueTest& t) {
             t.AddPlaying();
             t.Add(OV_QUEUE_WAIT, 0.0f, 0.0f);
             // The flush passes no stream and adds no item: the trace has a single entry from the
             // first step on. Its blend-out of 0.5 replaces the playing item's 0.25, so the weight
             // falls by 0.125 / 0.5 = 0.25 a step.
             t.m_Queue.Add(nullptr, OV_QUEUE_FLUSH, 0.0f, 0.5f, 0.0f);
         },
         {{{4, 0.75f}}, {{4, 0.5f}}, {{4, 0.25f}}, {{6, 0.0f}}, {}}},
        {"OVER reaches weight 1, then stops the one before",
         [](OvAnimQueueTest& t) {
             t.AddPlaying();
             // Both items show weight 1 in two snapshots: the earlier one goes to state 6 only on
             // the step after the new one is full, and leaves the list one step later.
             t.Add(OV_QUEUE_OVER, 0.25f, 0.0f);
         },
         {{{5, 1.0f}, {2, 0.0f}},
          {{5, 1.0f}, {3, 0.0f}},
          {{5, 1.0f}, {3, 0.5f}},
          {{5, 1.0f}, {5, 1.0f}},
          {{6, 1.0f}, {5, 1.0f}},
          {{5, 1.0f}}}},
        {"CROSS waits for the blend-in, then cross-fades",
         [](OvAnimQueueTest& t) {
             t.Add(OV_QUEUE_WAIT, 0.25f, 0.0f);
             // The first item's own blend-out is 0, yet it fades 1, 0.5, 0 over the second item's
             // blend-in time of 0.25. The second leaves state 1 on the step in which the first
             // reaches weight 1.
             t.Add(OV_QUEUE_CROSS, 0.25f, 0.0f);
         },
         {{{2, 0.0f}, {1, 0.0f}},
          {{3, 0.0f}, {1, 0.0f}},
          {{3, 0.5f}, {1, 0.0f}},
          {{4, 1.0f}, {2, 0.0f}},
          {{4, 0.5f}, {3, 0.0f}},
          {{6, 0.0f}, {3, 0.5f}},
          {{5, 1.0f}}}},
        {"OUT blends the one before out, then waits for it",
         [](OvAnimQueueTest& t) {
             t.AddPlaying(0.25f);
             t.Add(OV_QUEUE_OUT, 0.0f, 0.0f);
         },
         {{{4, 1.0f}, {1, 0.0f}}, {{4, 0.5f}, {1, 0.0f}}, {{6, 0.0f}, {1, 0.0f}}, {{2, 0.0f}}, {{5, 0.0f}}}},
        {"WAIT behind a playing item keeps waiting",
         [](OvAnimQueueTest& t) {
             t.AddPlaying();
             t.Add(OV_QUEUE_WAIT, 0.0f, 0.0f);
         },
         {{{5, 1.0f}, {1, 0.0f}}, {{5, 1.0f}, {1, 0.0f}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        m_Queue.Purge();
        c.setUp(*this);
        const std::vector<Snapshot> trace = Steps(int(c.trace.size()));
        for (size_t i = 0; i < trace.size(); ++i)
            EXPECT_EQ(trace[i], c.trace[i]) << "step " << i + 1;
    }
}

TEST_F(OvAnimQueueTest, APlayLengthStartsTheBlendOutInTime)
{
    // The fade has to end with the play length, so it starts at 2.0 - 0.5 = 1.5 seconds elapsed.
    Add(OV_QUEUE_WAIT, 0.0f, 0.5f, 2.0f);
    m_Queue.Update(kStep);
    m_Queue.Update(kStep);
    int iSteps = 0;
    while (m_Queue.GetFirst() && m_Queue.GetFirst()->m_uiState == OV_ITEM_PLAYING && iSteps < 100)
    {
        m_Queue.Update(kStep);
        ++iSteps;
    }
    ASSERT_NE(m_Queue.GetFirst(), nullptr);
    EXPECT_EQ(m_Queue.GetFirst()->m_uiState, OV_ITEM_BLENDING_OUT);
    EXPECT_EQ(m_Queue.GetFirst()->m_fElapsed, 1.5f);
}

TEST_F(OvAnimQueueTest, StopAllByFlagAndTime)
{
    struct Case
    {
        bool bFlag;
        float fTime;
        uint32_t uiPlaying, uiWaiting;
        float fBlendOut, fTimer;
    };
    const std::vector<Case> cases = {{true, 0.5f, 4, 6, 0.5f, 0.0f},
                                     {false, 0.5f, 6, 6, 0.5f, 0.0f},
                                     {true, 0.0f, 4, 6, 0.25f, 0.125f},
                                     {false, 0.0f, 6, 6, 0.25f, 0.125f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.bFlag) + " " + std::to_string(c.fTime));
        m_Queue.Purge();
        AddPlaying(0.25f);
        Add(OV_QUEUE_WAIT, 0.0f, 0.0f);
        // A timer other than 0 shows whether StopAll resets it: a time of 0.5 replaces the
        // blend-out and clears the timer, while a time of 0 leaves them at 0.25 and 0.125.
        m_Queue.GetFirst()->m_fTimer = 0.125f;
        m_Queue.StopAll(c.bFlag, c.fTime);
        const auto* pPlaying = m_Queue.GetFirst();
        EXPECT_EQ(pPlaying->m_uiState, c.uiPlaying);
        EXPECT_EQ(pPlaying->m_pNext->m_uiState, c.uiWaiting);
        EXPECT_EQ(pPlaying->m_fBlendOut, c.fBlendOut);
        EXPECT_EQ(pPlaying->m_fTimer, c.fTimer);
    }

    // Flag set, time 0, blend-out 0: stopping at weight 1, then idle at weight 0.
    m_Queue.Purge();
    // With no time to fade over, the weight is still 1 in states 4 and 6, and the second step
    // empties the queue.
    AddPlaying(0.0f);
    m_Queue.StopAll(true, 0.0f);
    EXPECT_EQ(Take(m_Queue), (Snapshot{{4, 1.0f}}));
    EXPECT_EQ(Steps(2), (std::vector<Snapshot>{{{6, 1.0f}}, {}}));
}

TEST_F(OvAnimQueueTest, IdleItemsAreReusedLastInFirstOutAndReleaseTheirStreams)
{
    Add(OV_QUEUE_WAIT, 0.0f, 0.0f);
    Add(OV_QUEUE_OVER, 0.0f, 0.0f);
    OvSgAnimStreamNode* pFirst = m_Queue.GetFirst()->m_pStream;
    EXPECT_EQ(pFirst->GetRefCount(), 2) << "the test's and the item's";
    EXPECT_EQ(pFirst->m_fStreamWeight, 0.0f);
    m_Queue.StopAll(false, 0.0f);
    // StopAll only changes the states; this update moves the items to the free list and drops
    // their stream references.
    Steps(1);
    EXPECT_EQ(m_Queue.GetCount(), 0u);
    EXPECT_EQ(m_Queue.GetFreeCount(), 2u);
    EXPECT_EQ(pFirst->GetRefCount(), 1) << "released by its item";
    auto* pHead = m_Queue.GetFirstFree();
    Add(OV_QUEUE_WAIT, 0.0f, 0.0f);
    EXPECT_EQ(m_Queue.GetFirst(), pHead) << "the free list's first item is reused";
    EXPECT_EQ(m_Queue.GetFirst()->m_uiState, OV_ITEM_WAITING);
}
