// Request records, their jobs and the priority queues on their own: states and
// Wait, the references a record holds and is held by, first-in-first-out queues
// with recycled nodes, and the priority held to the six queues.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/OV_RTTI.h"
#include "core/OvDefNode.h"
#include "runtime/OvAsyncFileJob.h"
#include "runtime/OvDefAsyncFileHandle.h"
#include "runtime/OvFileJobQueue.h"

namespace
{
// Holds one reference on a new record for the test's lifetime (no application:
// the last release destroys it at once).
struct RecordRef
{
    RecordRef() : p(new OvDefAsyncFileHandle) { p->AddRef(); }
    ~RecordRef() { OvNodeBase::Release(p); }
    OvDefAsyncFileHandle* operator->() const { return p; }
    OvDefAsyncFileHandle* p;
};

// A plain node whose destruction is counted.
class CountedNode : public OvNodeBase
{
public:
    explicit CountedNode(int& riDestroyed) : m_riDestroyed(riDestroyed) {}
    ~CountedNode() override { ++m_riDestroyed; }
    int& m_riDestroyed;
};
}  // namespace

TEST(OvDefAsyncFileHandle, ClassRecordAndConstructionValues)
{
    const OV_RTTI& record = OvDefAsyncFileHandle::s_Rtti;
    EXPECT_STREQ(record.GetName(), "OvDefAsyncFileHandle");
    EXPECT_EQ(record.GetClassId(), OvMakeClassId("OVFH"));
    EXPECT_EQ(record.GetParent(), &OvDefNode::s_Rtti);
    EXPECT_EQ(record.GetHeader()->m_uiObjectSize, 256u);
    EXPECT_EQ(record.GetFactory(), nullptr);
    EXPECT_EQ(record.GetManagerSlot(), nullptr);

    RecordRef record1;
    EXPECT_EQ(record1->GetState(), OV_JOB_CONSTRUCTED);
    EXPECT_EQ(record1->IsDone(), 0);
    EXPECT_STREQ(record1->GetTagText(), "NoTag");
    EXPECT_EQ(record1->GetResult(), nullptr);
    EXPECT_EQ(record1->m_pUserJob, nullptr);
    EXPECT_EQ(record1->m_Job.m_uiWord, 0u);
    EXPECT_TRUE(record1->m_Job.m_FileName.IsEmpty());
    EXPECT_TRUE(record1->m_Job.m_Text.IsEmpty());
}

// A record that nobody queued never moves on: Wait must not hang on it.
TEST(OvDefAsyncFileHandle, WaitAnswersAtOnceForStatesThatNoQueueWillMove)
{
    struct Case
    {
        int32_t iState;
        int iWait;
    };
    for (const Case& c : {Case{OV_JOB_CONSTRUCTED, 0}, Case{OV_JOB_FILLING, 0}, Case{OV_JOB_FINISHED, 1}})
    {
        RecordRef record;
        record->m_Job.SetState(c.iState);
        EXPECT_EQ(record->Wait(), c.iWait) << "state " << c.iState;
        EXPECT_EQ(record->m_Job.Wait(), c.iWait) << "state " << c.iState;
    }
}

TEST(OvDefAsyncFileHandle, WaitReturnsOnceAnotherThreadFinishesTheJob)
{
    for (int32_t iFrom : {OV_JOB_QUEUED, OV_JOB_RUNNING, OV_JOB_FAILED})
    {
        RecordRef record;
        record->m_Job.SetState(iFrom);
        std::atomic<bool> bFinished{false};
        std::thread finisher([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            bFinished = true;
            record->m_Job.SetState(OV_JOB_FINISHED);
        });
        EXPECT_EQ(record->Wait(), 1);
        EXPECT_TRUE(bFinished);
        finisher.join();
    }
}

TEST(OvDefAsyncFileHandle, HoldsItsParentAttachNodeAndResultUntilDestroyed)
{
    int iDestroyed = 0;
    auto* pParent = new CountedNode(iDestroyed);
    auto* pAttach = new CountedNode(iDestroyed);
    auto* pResult = new CountedNode(iDestroyed);
    pParent->AddRef();
    {
        RecordRef record;
        record->m_Job.SetParent(pParent);
        record->m_Job.SetAttachNode(pAttach);
        record->SetResult(pResult);
        EXPECT_EQ(pParent->GetRefCount(), 2);
        EXPECT_EQ(pAttach->GetRefCount(), 1);
        EXPECT_EQ(pResult->GetRefCount(), 1);

        // Taking the result hands its reference over.
        OvNodeBase* pTaken = record->TakeResult();
        EXPECT_EQ(pTaken, pResult);
        EXPECT_EQ(record->GetResult(), nullptr);
        EXPECT_EQ(pResult->GetRefCount(), 1);
        record->SetResult(pTaken);
        OvNodeBase::Release(pTaken);
    }
    EXPECT_EQ(iDestroyed, 2);  // attach node and result went with the record
    EXPECT_EQ(pParent->GetRefCount(), 1);
    OvNodeBase::Release(pParent);
    EXPECT_EQ(iDestroyed, 3);
}

TEST(OvLoadPriority, PrioritiesAboveFiveGoToTheLastQueue)
{
    struct Case
    {
        uint32_t uiFlags;
        uint32_t uiQueue;
    };
    for (const Case& c : {Case{0x00000000u, 0}, Case{0x00000030u, 0}, Case{0x01000000u, 1}, Case{0x05000010u, 5},
                          Case{0x06000000u, 5}, Case{0xFF0000FFu, 5}})
        EXPECT_EQ(OvLoadPriorityOf(c.uiFlags), c.uiQueue) << std::hex << c.uiFlags;
    EXPECT_EQ(OvLoadPriorityFlags(3), 0x03000000u);
}

TEST(OvFileJobQueue, ServesFirstInFirstOutAndRecyclesItsNodes)
{
    OvFileJobQueue queue;
    RecordRef a, b, c;
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.Pop(), nullptr);

    queue.Push(a.p);
    queue.Push(b.p);
    queue.Push(nullptr);  // not queued
    EXPECT_EQ(queue.GetCount(), 2u);
    EXPECT_EQ(a->GetRefCount(), 2);  // the node's reference

    OvDefAsyncFileHandle* pFirst = queue.Pop();
    EXPECT_EQ(pFirst, a.p);
    EXPECT_EQ(a->GetRefCount(), 2);  // handed to the caller
    OvNodeBase::Release(pFirst);
    EXPECT_EQ(queue.GetSpareCount(), 1u);

    // The spare node serves the next push: no new allocation.
    queue.Push(c.p);
    EXPECT_EQ(queue.GetSpareCount(), 0u);
    EXPECT_EQ(queue.GetCount(), 2u);

    OvDefAsyncFileHandle* pSecond = queue.Pop();
    OvDefAsyncFileHandle* pThird = queue.Pop();
    EXPECT_EQ(pSecond, b.p);
    EXPECT_EQ(pThird, c.p);
    EXPECT_EQ(queue.Pop(), nullptr);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.GetSpareCount(), 2u);
    OvNodeBase::Release(pSecond);
    OvNodeBase::Release(pThird);

    // Pushing after the queue ran dry links head and tail again.
    queue.Push(a.p);
    EXPECT_EQ(queue.Pop(), a.p);
    OvNodeBase::Release(a.p);
}

TEST(OvFileJobQueue, EmptyingReleasesQueuedRecordsAndFreesEveryNode)
{
    int iDestroyed = 0;
    struct CountedRecord : OvDefAsyncFileHandle
    {
        explicit CountedRecord(int& ri) : m_ri(ri) {}
        ~CountedRecord() override { ++m_ri; }
        int& m_ri;
    };
    RecordRef kept;
    {
        OvFileJobQueue queue;
        queue.Push(new CountedRecord(iDestroyed));  // only the queue holds it
        queue.Push(kept.p);
        queue.Push(new CountedRecord(iDestroyed));
        OvNodeBase::Release(queue.Pop());           // leaves a spare node
        EXPECT_EQ(iDestroyed, 1);
    }  // the destructor empties the queue; the sanitizer checks every node was freed
    EXPECT_EQ(iDestroyed, 2);
    EXPECT_EQ(kept->GetRefCount(), 1);
}

TEST(OvFileJobQueue, ConcurrentPushersAndAPopperLoseNothing)
{
    constexpr int kPerThread = 500;
    OvFileJobQueue queue;
    RecordRef a, b;
    std::thread pushA([&] {
        for (int i = 0; i < kPerThread; ++i)
            queue.Push(a.p);
    });
    std::thread pushB([&] {
        for (int i = 0; i < kPerThread; ++i)
            queue.Push(b.p);
    });
    int iPopped = 0;
    while (iPopped < 2 * kPerThread)
    {
        if (OvDefAsyncFileHandle* p = queue.Pop())
        {
            OvNodeBase::Release(p);
            ++iPopped;
        }
    }
    pushA.join();
    pushB.join();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(b->GetRefCount(), 1);
}
