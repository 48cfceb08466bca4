// Deferred deletion: queuing, the two banks and the frame they are flushed in,
// nodes released during a flush, the shutdown flushes, growth and queuing from
// several threads.
#include "core/OvDeferredDeleteList.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "OvTestApplication.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvNodeBase.h"

namespace
{
// Records its destruction (and whether the flush marked it first); may hold a
// counted reference to another node, released when it is destroyed.
class DyingNode : public OvNodeBase
{
public:
    explicit DyingNode(std::vector<const DyingNode*>* pLog = nullptr) : m_pLog(pLog) {}
    ~DyingNode() override
    {
        if (m_pLog)
            m_pLog->push_back(this);
        if (m_pbFlushedFirst)
            *m_pbFlushedFirst = (m_uiExtFlags & Bnf_Flushing) != 0;
        OvNodeBase::Release(m_pHeld);
    }
    void Hold(OvNodeBase* pNode)
    {
        pNode->AddRef();
        m_pHeld = pNode;
    }

    std::vector<const DyingNode*>* m_pLog;
    OvNodeBase* m_pHeld = nullptr;
    bool* m_pbFlushedFirst = nullptr;
};

// The test application with a real deferred-deletion list behind DeferDelete, and
// the end-of-frame step: flush the other bank, then flip.
class ListApplication : public OvTestApplication
{
public:
    void DeferDelete(OvNodeBase* pNode) override { m_List.Add(pNode); }
    void EndFrame()
    {
        m_List.FlushCurrent();
        OvFlipFrameBufferIndex();
    }
    OvDeferredDeleteList m_List;
};

class DeferredDeleteListTest : public ::testing::Test
{
protected:
    DeferredDeleteListTest() { OvResetFrameBufferIndex(); }
    ~DeferredDeleteListTest() override
    {
        m_App.m_List.FlushBank(-1);
        OvResetFrameBufferIndex();
    }

    bool IsDestroyed(const DyingNode* pNode) const
    {
        for (const DyingNode* p : m_Log)
            if (p == pNode)
                return true;
        return false;
    }

    ListApplication m_App;
    std::vector<const DyingNode*> m_Log;
};

TEST_F(DeferredDeleteListTest, BanksStartEmptyWithRoomForAThousandAndGrowLikeEveryArray)
{
    OvDeferredDeleteList list;
    for (const OvPtrArray& bank : list.m_Banks)
    {
        EXPECT_EQ(bank.m_uiCount, 0u);
        EXPECT_EQ(bank.m_uiCapacity, 1000u);
        EXPECT_EQ(bank.m_uiGrowStep, 1u);
    }
    std::vector<OvNodeBase> nodes(1001);
    for (OvNodeBase& node : nodes)
        list.Add(&node);
    EXPECT_EQ(list.m_Banks[0].m_uiCount, 1001u);
    EXPECT_EQ(list.m_Banks[0].m_uiCapacity, 1001u);
    EXPECT_EQ(list.m_Banks[0].m_uiGrowStep, 501u);
    list.m_Banks[0].m_uiCount = 0;  // the nodes are the vector's
}

TEST_F(DeferredDeleteListTest, AddMarksTheNodeAndUsesTheBankOfTheCurrentIndex)
{
    OvNodeBase a, b;
    m_App.m_List.Add(&a);
    OvFlipFrameBufferIndex();
    m_App.m_List.Add(&b);
    m_App.m_List.Add(&b);  // already waiting: not queued twice
    m_App.m_List.Add(nullptr);
    EXPECT_TRUE(a.IsDeletePending());
    EXPECT_EQ(m_App.m_List.GetCount(0), 1u);
    EXPECT_EQ(m_App.m_List.GetCount(1), 1u);
    EXPECT_EQ(m_App.m_List.m_Banks[0].Get(0), &a);
    EXPECT_EQ(m_App.m_List.m_Banks[1].Get(0), &b);
    m_App.m_List.m_Banks[0].m_uiCount = 0;  // stack nodes
    m_App.m_List.m_Banks[1].m_uiCount = 0;
}

TEST_F(DeferredDeleteListTest, QueuingTheSelectedNodeClearsTheSelection)
{
    OvNodeBase other;
    auto* pSelected = new DyingNode(&m_Log);
    m_App.m_pSelected = &other;
    m_App.m_List.Add(pSelected);
    EXPECT_EQ(m_App.m_pSelected, &other);
    EXPECT_TRUE(m_App.m_SelectionCalls.empty());

    auto* pChosen = new DyingNode(&m_Log);
    m_App.m_pSelected = pChosen;
    m_App.m_List.Add(pChosen);
    EXPECT_EQ(m_App.m_pSelected, nullptr);
    ASSERT_EQ(m_App.m_SelectionCalls.size(), 1u);
    EXPECT_EQ(m_App.m_SelectionCalls[0], nullptr);
}

TEST_F(DeferredDeleteListTest, NodeQueuedInFrameNIsDestroyedAtTheEndOfFrameNPlusOne)
{
    for (int iStartFrame = 0; iStartFrame < 2; ++iStartFrame)
    {
        SCOPED_TRACE(iStartFrame);
        if (iStartFrame == 1)
            m_App.EndFrame();  // start on the other bank
        m_Log.clear();  // the new node may take the address of the one destroyed before
        auto* pNode = new DyingNode(&m_Log);
        bool bFlushedFirst = false;
        pNode->m_pbFlushedFirst = &bFlushedFirst;
        pNode->AddRef();
        OvNodeBase::Release(pNode);  // the last release queues it
        EXPECT_TRUE(pNode->IsDeletePending());
        m_App.EndFrame();  // end of frame N
        EXPECT_FALSE(IsDestroyed(pNode));
        m_App.EndFrame();  // end of frame N + 1
        EXPECT_TRUE(IsDestroyed(pNode));
        EXPECT_TRUE(bFlushedFirst);
        EXPECT_EQ(m_App.m_List.GetCount(0) + m_App.m_List.GetCount(1), 0u);
    }
}

TEST_F(DeferredDeleteListTest, NodesReleasedDuringAFlushWaitOneMoreFrame)
{
    auto* pOwner = new DyingNode(&m_Log);
    auto* pChild = new DyingNode(&m_Log);
    pOwner->Hold(pChild);
    pOwner->AddRef();
    OvNodeBase::Release(pOwner);
    m_App.EndFrame();
    m_App.EndFrame();  // the owner goes and releases the child into the bank being filled
    EXPECT_TRUE(IsDestroyed(pOwner));
    EXPECT_FALSE(IsDestroyed(pChild));
    EXPECT_TRUE(pChild->IsDeletePending());
    m_App.EndFrame();
    EXPECT_TRUE(IsDestroyed(pChild));
}

TEST_F(DeferredDeleteListTest, NodesQueuedIntoTheBankBeingFlushedGoInTheSameFlush)
{
    // At shutdown the current bank is flushed too; what its nodes release lands in it.
    auto* pOwner = new DyingNode(&m_Log);
    auto* pChild = new DyingNode(&m_Log);
    pOwner->Hold(pChild);
    m_App.m_List.Add(pOwner);
    m_App.m_List.FlushBank(0);
    EXPECT_TRUE(IsDestroyed(pChild));
    EXPECT_EQ(m_App.m_List.GetCount(0), 0u);
}

TEST_F(DeferredDeleteListTest, FlushBothRepeatsUntilBankZeroIsEmpty)
{
    // Bank 1's node releases a node into bank 0 after bank 0 was flushed, and that
    // one releases another.
    auto* pFirst = new DyingNode(&m_Log);
    auto* pSecond = new DyingNode(&m_Log);
    auto* pThird = new DyingNode(&m_Log);
    pFirst->Hold(pSecond);
    pSecond->Hold(pThird);
    OvFlipFrameBufferIndex();
    m_App.m_List.Add(pFirst);
    OvFlipFrameBufferIndex();
    ASSERT_EQ(m_App.m_List.GetCount(1), 1u);
    m_App.m_List.FlushBank(-1);
    EXPECT_EQ(m_Log.size(), 3u);
    EXPECT_EQ(m_App.m_List.GetCount(0), 0u);
    EXPECT_EQ(m_App.m_List.GetCount(1), 0u);
}

TEST_F(DeferredDeleteListTest, FlushAllEmptiesBothBanksAndDoesNothingWhenEmpty)
{
    m_App.m_List.FlushAll();
    EXPECT_TRUE(m_Log.empty());
    m_App.m_List.Add(new DyingNode(&m_Log));
    OvFlipFrameBufferIndex();
    m_App.m_List.Add(new DyingNode(&m_Log));
    m_App.m_List.FlushAll();
    EXPECT_EQ(m_Log.size(), 2u);
    m_App.m_List.FlushBank(7);  // not a bank: ignored
}

TEST_F(DeferredDeleteListTest, FlushAllEmptiesBankOneWhenBankZeroIsEmpty)
{
    OvFlipFrameBufferIndex();
    m_App.m_List.Add(new DyingNode(&m_Log));
    ASSERT_EQ(m_App.m_List.GetCount(0), 0u);
    ASSERT_EQ(m_App.m_List.GetCount(1), 1u);
    m_App.m_List.FlushAll();
    EXPECT_EQ(m_Log.size(), 1u);
    EXPECT_EQ(m_App.m_List.GetCount(1), 0u);
}

TEST_F(DeferredDeleteListTest, FlushKeepsTheBankStorage)
{
    m_App.m_List.Add(new DyingNode(&m_Log));
    void** ppItems = m_App.m_List.m_Banks[0].m_ppItems;
    m_App.m_List.FlushBank(0);
    EXPECT_EQ(m_App.m_List.m_Banks[0].m_ppItems, ppItems);
    EXPECT_EQ(m_App.m_List.m_Banks[0].m_uiCapacity, 1000u);
}

TEST_F(DeferredDeleteListTest, AddFromSeveralThreadsLosesNoNode)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::vector<std::thread> threads;
    std::vector<std::vector<const DyingNode*>> logs(kThreads);
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([this, t, &logs] {
            for (int i = 0; i < kPerThread; ++i)
                m_App.m_List.Add(new DyingNode(&logs[t]));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(m_App.m_List.GetCount(0), uint32_t(kThreads * kPerThread));
    m_App.m_List.FlushAll();
    size_t uiDestroyed = 0;
    for (const auto& log : logs)
        uiDestroyed += log.size();
    EXPECT_EQ(uiDestroyed, size_t(kThreads * kPerThread));
}
}  // namespace
