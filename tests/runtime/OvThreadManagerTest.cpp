/*
 * Runs the thread manager, its render worker and the frame clock against a scripted time source
 * and checks the exact order of one engine frame. Jobs posted to the worker go into one of two
 * banks while EndFrame runs the other, and the participants append lines to g_Log, which the tests
 * compare with the expected order. The later tests start real threads through AddThread and follow
 * them through Stop, Close, a failed creation and process exit. The frame-buffer indices are
 * process-wide, so the tests that flip them put them back for the next one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeChunk.h"
#include "core/OvDefNode.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvNodeBase.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManager.h"
#include "runtime/OvThreadBase.h"
#include "runtime/OvThreadManager.h"
#include "runtime/OvThreadWorkerProcessor.h"

namespace
{
// What happened during the frames of a test, in order.
std::vector<std::string> g_Log;

// A render job: logs its name and the frame-buffer index it ran under.
class LoggingJob : public OvNodeBase
{
public:
    explicit LoggingJob(const char* pcName) { SetName(pcName); }
    void Run(OvThreadBase* pThread) override
    {
        // Reads the index at run time, not at posting time; a job posted under index 0 therefore
        // logs @1 when it runs after the flip.
        g_Log.push_back(std::string("job ") + GetName() + " @" + std::to_string(FrameBufferIndex.load()));
        m_pRanOn = pThread;
    }
    OvThreadBase* m_pRanOn = nullptr;
};

// A node whose destruction is logged (the deferred-deletion flush).
class LoggingDeleted : public OvNodeBase
{
public:
    ~LoggingDeleted() override { g_Log.push_back("deleted"); }
};

// An end-of-frame manager stand-in.
class LoggingEndFrameManager : public OvManagerBase
{
public:
    LoggingEndFrameManager() { m_uiExtFlags |= Bnf_Static; }
    void EndFrame() override { g_Log.push_back("end-of-frame managers"); }
};

class LoggingThreadManager : public OvThreadManager
{
public:
    LoggingThreadManager() { m_uiExtFlags |= Bnf_Static; }
    // The entry is logged before the base call, so it shows the bank still in force when the flip
    // starts: 1 in the first frame, while the tick after it already shows 0. The bank swap thus
    // lies between the two.
    uint32_t FlipFrameIndex() override
    {
        g_Log.push_back("flip, running bank " + std::to_string(GetRenderWorker()->GetRunningBank()));
        return OvThreadManager::FlipFrameIndex();
    }
};

struct FakeTime
{
    OvTimeval m_Now{50, 0};
    static OvTimeval Read(void* pUser) { return static_cast<FakeTime*>(pUser)->m_Now; }
};

// Logs its tick with what the definitions and the banks show at that moment.
class LoggingClock : public OvClockManager
{
public:
    LoggingClock() { m_uiExtFlags |= Bnf_Static; }
    // Logs first, then moves the time on, then lets the base class tick. The advance has to come
    // before the base call, so that this call finds a time 0.03 s later.
    void ClockTick() override
    {
        std::string entry = "tick, running bank " + std::to_string(m_pManager->GetRenderWorker()->GetRunningBank());
        if (m_pAnim)
            entry += ", definition time " + std::to_string(m_pAnim->m_fTime);
        g_Log.push_back(entry);
        m_Time.m_Now.m_iMicroseconds += 30000;  // every frame takes 0.03 s
        OvClockManager::ClockTick();
    }
    OvThreadManagerBase* m_pManager = nullptr;
    OvAttributeAnim* m_pAnim = nullptr;
    FakeTime m_Time;
};

std::string Str(float f)
{
    return std::to_string(f);
}

TEST(ThreadClassRecords, NameIdParentKindAndSlot)
{
    struct Row
    {
        const char* pcName;
        const char* pcId;
        OvNodeBase** ppSlot;
    };
    const Row rows[] = {
        {"OvThreadManager", "OVTM", &OvThreadManager::s_pInstance},
        {"OvClockManager", "OCLM", &OvClockManager::s_pInstance},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pcName);
        const OV_RTTI* pFound = nullptr;
        for (OV_RTTI* pRecord = OV_RTTI::GetFirstClass(); pRecord; pRecord = OV_RTTI::GetNextClass(pRecord))
        {
            if (pRecord->GetName() && std::strcmp(pRecord->GetName(), row.pcName) == 0)
                pFound = pRecord;
        }
        ASSERT_NE(pFound, nullptr);
        char acId[5] = {};
        const OvClassId cId = pFound->GetClassId();
        std::memcpy(acId, &cId, 4);
        EXPECT_STREQ(acId, row.pcId);
        EXPECT_EQ(pFound->GetParent(), &OvManagerBase::s_Rtti);
        EXPECT_EQ(pFound->GetKind(), OV_CLASS_KIND_MANAGER);
        EXPECT_EQ(pFound->GetManagerSlot(), row.ppSlot);
    }
}

TEST(ThreadManager, ConstructionGivesTheFixedConfiguration)
{
    // Moves the index off 0 first; otherwise the check for 0 and 1 below would pass even if
    // construction left both indices alone.
    OvFlipFrameBufferIndex();
    OvThreadManager manager;
    EXPECT_STREQ(manager.GetName(), "OvThreadManager");
    EXPECT_EQ(manager.m_iPriority, 0xFFFFFF);
    EXPECT_EQ(manager.m_uiProcessorCount, 1u);
    EXPECT_EQ(manager.m_uiCpuWorkerCount, 0u);
    EXPECT_EQ(FrameBufferIndex.load(), 0u);
    EXPECT_EQ(OtherFrameBufferIndex.load(), 1u);
    OvThreadWorkerProcessor* pWorker = manager.GetRenderWorker();
    ASSERT_NE(pWorker, nullptr);
    EXPECT_EQ(pWorker->IsRunning(), 0);  // UseGpuThread is 0
    EXPECT_EQ(pWorker->HasExited(), 1);
    EXPECT_EQ(pWorker->GetRunningBank(), 1u);
    EXPECT_EQ(pWorker->GetPostingBank(), 0u);
    EXPECT_EQ(pWorker->HasWork(), 0);

    OvAttribute root;
    root.SetAsRoot(OvString("OvThreadManager"), MakeAttributeType(ATTR_TYPE_NONE), &manager, 1);
    manager.DeclareAttributes(&root, nullptr);
    const OvAttribute* pAttribute = root.FindChild("m_uiUseExtraProcessors");
    ASSERT_NE(pAttribute, nullptr);
    EXPECT_EQ(pAttribute->GetTypeCode(), ATTR_TYPE_U32);
    EXPECT_EQ(pAttribute->m_Type.m_Min, 0u);
    EXPECT_EQ(pAttribute->m_Type.m_Max, 0x7FFFFFFFu);
    EXPECT_EQ(OvThreadManager::s_Rtti.m_iClassFlagA, 0);
    EXPECT_STREQ(OvThreadManager::s_Rtti.m_pcCategory, "Core");
}

TEST(ThreadManager, FlipFrameIndexTogglesBothIndices)
{
    OvThreadManager manager;
    for (uint32_t uiExpected : {1u, 0u, 1u})
    {
        EXPECT_EQ(manager.FlipFrameIndex(), uiExpected);
        EXPECT_EQ(FrameBufferIndex.load(), uiExpected);
        EXPECT_EQ(OtherFrameBufferIndex.load(), 1u - uiExpected);
    }
    OvResetFrameBufferIndex();
}

TEST(ThreadManager, OpenJoinsTheUpdateListAndStartsNoThread)
{
    OvApp app;
    auto pManager = std::make_unique<LoggingThreadManager>();
    EXPECT_EQ(pManager->Open(), 1);
    EXPECT_EQ(pManager->GetThreadCount(), 0u);
    EXPECT_EQ(pManager->m_iThreadCounter, 0);
    EXPECT_FALSE(pManager->GetRenderWorker()->IsStarted());
    ASSERT_EQ(app.m_UpdateList.GetCount(), 1u);
    EXPECT_EQ(app.m_UpdateList.Get(0), pManager.get());
    // pManager is declared after app and destroyed before it, so the list must drop its pointer
    // while both still exist.
    app.m_UpdateList.Empty();
}

// The definition registry: register twice, unregister once, unknown nodes change nothing.
TEST(ThreadManager, RegistryRemovesOneEntryPerUnregister)
{
    OvThreadManager manager;
    OvDefNode a, b, c, never;
    manager.RegisterDefNode(&a);
    manager.RegisterDefNode(&b);
    manager.RegisterDefNode(&a);
    manager.RegisterDefNode(&c);

    // The list is now a, b, a, c; a node that was never registered must leave all four entries in
    // place.
    manager.UnregisterDefNode(&never);
    EXPECT_EQ(manager.GetDefNodeCount(), 4u);

    manager.UnregisterDefNode(&a);  // the first a goes, the last entry (c) takes its place
    ASSERT_EQ(manager.GetDefNodeCount(), 3u);
    EXPECT_EQ(manager.GetDefNode(0), &c);
    EXPECT_EQ(manager.GetDefNode(1), &b);
    EXPECT_EQ(manager.GetDefNode(2), &a);
    EXPECT_EQ(manager.m_DefNodes.m_ppItems[3], nullptr);  // the freed slot is cleared

    // From c, b, a the first call removes the last entry. The second finds no a left and changes
    // nothing, hence 2 and not 1.
    manager.UnregisterDefNode(&a);
    manager.UnregisterDefNode(&a);
    EXPECT_EQ(manager.GetDefNodeCount(), 2u);
}

// The frame of the engine, two EndFrames long, with every participant logging.
class EndFrameTest : public ::testing::Test
{
protected:
    // Wires the objects up in dependency order: ClockTick reads m_pManager without a null check,
    // so it is set before the clock is handed to the manager, and the time source is in place
    // before Open.
    void SetUp() override
    {
        g_Log.clear();
        m_pManager = std::make_unique<LoggingThreadManager>();
        m_pClock = std::make_unique<LoggingClock>();
        m_pClock->m_pManager = m_pManager.get();
        m_pClock->SetTimeSource(&FakeTime::Read, &m_pClock->m_Time);
        m_pClock->Open();  // joins the end-of-frame list in front of the logging manager
        m_App.JoinEndFrameList(&m_EndFrameManager);
        m_pManager->SetClock(m_pClock.get());
        m_pWorker = m_pManager->GetRenderWorker();
    }
    // m_App is declared first and so destroyed after the managers. Its end-of-frame list is
    // emptied here and holds no pointer to them by then.
    void TearDown() override
    {
        m_App.m_EndFrameList.Empty();
        g_Log.clear();
    }

    OvApp m_App;
    LoggingEndFrameManager m_EndFrameManager;
    std::unique_ptr<LoggingThreadManager> m_pManager;
    std::unique_ptr<LoggingClock> m_pClock;
    OvThreadWorkerProcessor* m_pWorker = nullptr;
};

TEST_F(EndFrameTest, JobsOfFrameNRunFirstInFrameNPlusOneThenTheFrameEnds)
{
    // A registered definition with an animated chunk: its time shows the steps it got.
    std::vector<float> times = {100.0f, 0.0f, 1.0f};
    alignas(8) OvAttributeAnim anim{};
    anim.m_uiCount = 3;
    anim.SetTimes(times.data());
    const float afValues[3] = {0.0f, 0.0f, 1.0f};
    OvDefNode def;
    def.m_uiExtFlags |= Bnf_Static;
    def.m_pAttributeChunks = OvCreateAttributeChunk("Nothing", ATTR_TYPE_F32, afValues, sizeof afValues, &anim);
    // Runs on every way out of the test, also when an ASSERT returns early. Declared after def and
    // anim, it is destroyed before them, and it takes def off the manager's list before freeing
    // its chunks, so no listed node is left with freed chunks.
    struct Cleanup
    {
        OvThreadManagerBase* pManager;
        OvDefNode* pDef;
        ~Cleanup()
        {
            pManager->UnregisterDefNode(pDef);
            pDef->FreeAttributeChunks();
            OvResetFrameBufferIndex();
        }
    } cleanup{m_pManager.get(), &def};
    m_pManager->RegisterDefNode(&def);
    m_pClock->m_pAnim = &anim;

    LoggingJob windowA("window A"), windowB("window B"), present("present"), later("later");
    LoggingDeleted* pGone = new LoggingDeleted;

    // Frame 1: two window renders and the presentation are posted, a node goes.
    ASSERT_EQ(m_pWorker->PostJob(&windowA, 0), 1);
    ASSERT_EQ(m_pWorker->PostJob(&windowB, 0), 1);
    ASSERT_EQ(m_pWorker->PostJob(&present, 0), 1);
    m_App.DeferDelete(pGone);
    // Taken before EndFrame, whose tick replaces the frame time. The definitions are advanced with
    // this value, as the tick entry shows.
    const float fFrame1Step = m_pClock->m_fFrameTime;
    m_pWorker->EndFrame();
    // There is no "deleted" entry here: the node deferred in frame 1 outlives the first EndFrame
    // and goes in the second, after the jobs posted alongside it have run.
    const std::vector<std::string> first = {
        "end-of-frame managers",
        "flip, running bank 1",
        "tick, running bank 0, definition time " + Str(fFrame1Step),
    };
    EXPECT_EQ(g_Log, first);  // the first EndFrame runs no job
    EXPECT_EQ(FrameBufferIndex.load(), 1u);
    EXPECT_EQ(OtherFrameBufferIndex.load(), 0u);
    EXPECT_EQ(m_pWorker->GetPostingBank(), 1u);
    EXPECT_EQ(m_pWorker->HasWork(), 1);
    EXPECT_EQ(m_pWorker->GetJobCount(0), 3);

    // Frame 2: one more job, run only in frame 3.
    g_Log.clear();
    ASSERT_EQ(m_pWorker->PostJob(&later, 0), 1);
    const float fFrame2Step = m_pClock->m_fFrameTime;
    // With equal steps the sum expected below could not tell whether frame 2 used its own step or
    // repeated the first.
    ASSERT_NE(fFrame2Step, fFrame1Step);
    m_pWorker->EndFrame();
    // The jobs were posted under index 0 but log @1, since the flip of frame 1 came in between.
    // The time adds both steps as floats in the order they were applied, so the text can match
    // digit for digit.
    const std::vector<std::string> second = {
        "job window A @1",
        "job window B @1",
        "job present @1",
        "end-of-frame managers",
        "deleted",
        "flip, running bank 0",
        "tick, running bank 1, definition time " + Str(fFrame1Step + fFrame2Step),
    };
    EXPECT_EQ(g_Log, second);
    EXPECT_EQ(windowA.m_pRanOn, m_pWorker);
    EXPECT_EQ(m_pWorker->GetJobCount(0), 0);
    EXPECT_EQ(m_pWorker->GetJobCount(1), 1);
    EXPECT_EQ(FrameBufferIndex.load(), 0u);

    g_Log.clear();
    m_pWorker->EndFrame();
    ASSERT_FALSE(g_Log.empty());
    // A second flip has brought the index back to 0, so this job sees 0 though it was posted under
    // 1.
    EXPECT_EQ(g_Log[0], "job later @0");

    // The manager reset rewinds the registered definitions.
    EXPECT_EQ(m_pManager->Reset(nullptr), 1);
    EXPECT_FLOAT_EQ(anim.m_fTime, 0.0f);

}

TEST_F(EndFrameTest, PostJobRefusesThe1025thJobAndNeverWritesPastTheBank)
{
    LoggingJob job("bulk");
    for (uint32_t i = 0; i < OV_WORKER_BANK_SIZE; ++i)
        ASSERT_EQ(m_pWorker->PostJob(&job, 0), 1) << i;
    testing::internal::CaptureStderr();
    EXPECT_EQ(m_pWorker->PostJob(&job, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "PostJob: job bank full, job dropped (bulk)\n");
    EXPECT_EQ(m_pWorker->GetJobCount(0), int32_t(OV_WORKER_BANK_SIZE));
    EXPECT_EQ(m_pWorker->GetJobCount(1), 0);

    // After the swap the other bank takes jobs; the full one runs at the next EndFrame.
    m_pWorker->EndFrame();
    // This job goes into bank 1 and is not part of the run below, which is why the count there is
    // 1024 and not 1025.
    EXPECT_EQ(m_pWorker->PostJob(&job, 0), 1);
    g_Log.clear();
    m_pWorker->EndFrame();
    size_t uiRuns = 0;
    for (const std::string& entry : g_Log)
        uiRuns += entry.rfind("job bulk", 0) == 0 ? 1 : 0;
    EXPECT_EQ(uiRuns, OV_WORKER_BANK_SIZE);

    testing::internal::CaptureStderr();
    EXPECT_EQ(m_pWorker->PostJob(nullptr, 0), 0);
    testing::internal::GetCapturedStderr();
    m_pWorker->ClearBanks();
    EXPECT_EQ(m_pWorker->HasWork(), 0);
    EXPECT_EQ(m_pWorker->GetJobCount(0) + m_pWorker->GetJobCount(1), 0);
    OvResetFrameBufferIndex();
}

// A job that counts its runs (main thread only).
class CountingJob : public OvNodeBase
{
public:
    void Run(OvThreadBase* pThread) override { ++m_iRuns; }
    int32_t m_iRuns = 0;
};

// Another thread posts while the main thread ends frames: every accepted job runs
// exactly once, none is lost in a bank swap.
TEST_F(EndFrameTest, JobsPostedFromAnotherThreadRunExactlyOnce)
{
    CountingJob job;
    std::atomic<int32_t> iAccepted{0};
    std::atomic<bool> bDone{false};
    testing::internal::CaptureStderr();  // refusals of a full bank, if any
    pthread_t poster{};
    struct Args
    {
        OvThreadWorkerProcessor* pWorker;
        CountingJob* pJob;
        std::atomic<int32_t>* piAccepted;
        std::atomic<bool>* pbDone;
    } args{m_pWorker, &job, &iAccepted, &bDone};
    ASSERT_EQ(pthread_create(
                  &poster, nullptr,
                  [](void* pArg) -> void* {
                      Args* p = static_cast<Args*>(pArg);
                      // 1500 posts are more than one bank holds, so a slow main thread can cause
                      // refusals. PostJob then returns 0 and adds nothing to the accepted count.
                      for (int i = 0; i < 1500; ++i)
                      {
                          *p->piAccepted += p->pWorker->PostJob(p->pJob, 0);
                          if (i % 8 == 0)
                              OvThreadYield();
                      }
                      p->pbDone->store(true);
                      return nullptr;
                  },
                  &args),
              0);
    while (!bDone.load())
        m_pWorker->EndFrame();
    pthread_join(poster, nullptr);
    // Two more frames are needed: a job in the posting bank is only swapped over by the first and
    // run by the second.
    m_pWorker->EndFrame();
    m_pWorker->EndFrame();
    testing::internal::GetCapturedStderr();
    EXPECT_GT(iAccepted.load(), 0);
    EXPECT_EQ(job.m_iRuns, iAccepted.load());
    EXPECT_EQ(m_pWorker->HasWork(), 0);
    OvResetFrameBufferIndex();
}

// A manager's thread: the owner's loop runs until Stop.
class LoopOwner : public OvNodeBase
{
public:
    LoopOwner()
    {
        m_Thread.m_bRunning.store(1);
        m_Thread.m_pRunTarget = this;
    }
    // Stop clears the running flag, the loop notices it at its next check, and only then is the
    // exited flag set and the owner told. The sleep between passes keeps the loop from using a
    // full core.
    void Run(OvThreadBase* pThread) override
    {
        while (pThread->IsRunning() == 1)
        {
            ++m_iPasses;
            OvThreadSleepMicroseconds(100);
        }
        pThread->m_bExited.store(1);
        if (pThread->m_pOwner)
            pThread->m_pOwner->OnThreadExit();
    }
    OvThreadBase m_Thread;
    std::atomic<int32_t> m_iPasses{0};
};

TEST(ThreadManagerThreads, AddThreadNamesStartsAndStopRemoves)
{
    OvThreadManager manager;
    LoopOwner loader, audio;
    EXPECT_EQ(manager.AddThread(&loader.m_Thread, OvString("FileServing"), 5), 1);
    EXPECT_EQ(manager.AddThread(&audio.m_Thread, OvString("Audio"), -1), 1);
    EXPECT_STREQ(loader.m_Thread.GetName(), "W: 0: FileServing");
    EXPECT_STREQ(audio.m_Thread.GetName(), "W: 1: Audio");
    EXPECT_EQ(loader.m_Thread.m_iIndex, 0);
    EXPECT_EQ(audio.m_Thread.m_iIndex, 1);
    EXPECT_EQ(manager.GetThreadCount(), 2u);
    // Waits until both loops have made a pass, so that Stop is tested on threads that are really
    // running.
    while (loader.m_iPasses.load() == 0 || audio.m_iPasses.load() == 0)
        OvThreadYield();

    loader.m_Thread.Stop();
    EXPECT_EQ(loader.m_Thread.HasExited(), 1);
    EXPECT_FALSE(loader.m_Thread.IsStarted());
    ASSERT_EQ(manager.GetThreadCount(), 1u);
    EXPECT_EQ(manager.GetThread(0), &audio.m_Thread);
    // A pass sleeps 100 microseconds, so a loop still alive would be expected to raise the count
    // during the 2 milliseconds.
    const int32_t iPasses = loader.m_iPasses.load();
    OvThreadSleepMilliseconds(2);
    EXPECT_EQ(loader.m_iPasses.load(), iPasses);

    // Close stops what is left, clears the names and the manager's own name.
    manager.Close();
    EXPECT_EQ(manager.GetThreadCount(), 0u);
    EXPECT_EQ(audio.m_Thread.HasExited(), 1);
    EXPECT_STREQ(audio.m_Thread.GetName(), "");
    EXPECT_EQ(manager.GetRenderWorker(), nullptr);
}

TEST(ThreadManagerThreads, StopOnAThreadNotRunningReturnsAtOnceAndKeepsItListed)
{
    OvThreadManager manager;
    LoopOwner owner;
    ASSERT_EQ(manager.AddThread(&owner.m_Thread, OvString("Idle"), 0), 1);
    owner.m_Thread.m_bRunning.store(0);  // its loop ends by itself
    // Finding the running flag already 0, Stop neither waits nor takes the thread off the list.
    owner.m_Thread.Stop();
    EXPECT_EQ(manager.GetThreadCount(), 1u);
    // Close still empties the list (and the object's destructor joins the thread).
    manager.Close();
    EXPECT_EQ(manager.GetThreadCount(), 0u);
}

// Has the signature of pthread_create and, like it, reports failure through the return value
// rather than errno.
int FailingCreate(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
{
    return EAGAIN;
}

TEST(ThreadManagerThreads, FailedCreationIsReportedAndLeavesNoThreadBehind)
{
    OvThreadManager manager;
    LoopOwner owner;
    // Swaps a global hook. It is put back before the first check, so a failing check cannot leave
    // it set for later tests.
    const OvThreadCreateFunction pfnBefore = OvSetThreadCreateFunction(&FailingCreate);
    testing::internal::CaptureStderr();
    const int iResult = manager.AddThread(&owner.m_Thread, OvString("FileServing"), 5);
    const std::string message = testing::internal::GetCapturedStderr();
    OvSetThreadCreateFunction(pfnBefore);

    EXPECT_EQ(iResult, 0);
    EXPECT_EQ(message, std::string("Failed to create thread W: 0: FileServing (") + std::strerror(EAGAIN) + ")\n");
    EXPECT_EQ(owner.m_Thread.HasExited(), 1);
    EXPECT_EQ(owner.m_Thread.IsRunning(), 0);
    EXPECT_EQ(manager.GetThreadCount(), 0u);
    EXPECT_EQ(manager.m_iThreadCounter, 1);  // the name was given
    owner.m_Thread.Stop();                   // returns at once
    EXPECT_EQ(owner.m_Thread.HasExited(), 1);

    // A later start works again and takes the next number.
    owner.m_Thread.m_bRunning.store(1);
    EXPECT_EQ(manager.AddThread(&owner.m_Thread, OvString("FileServing"), 5), 1);
    EXPECT_STREQ(owner.m_Thread.GetName(), "W: 1: FileServing");
    owner.m_Thread.Stop();
    EXPECT_EQ(manager.GetThreadCount(), 0u);
}

TEST(ThreadManagerThreads, StopOfAThreadNeverStartedDoesNotWait)
{
    OvThreadBase thread;  // running 1, exited 0, never started
    // No thread exists that could set the exited flag, so waiting for it would hang; after Stop it
    // is set all the same.
    thread.Stop();
    EXPECT_EQ(thread.IsRunning(), 0);
    EXPECT_EQ(thread.HasExited(), 1);
}

// The program ends without Shutdown: the started thread is asked to stop and
// joined before the static objects that existed before it are destroyed, and
// the process exits normally.
class ReportingOwner : public LoopOwner
{
public:
    void Run(OvThreadBase* pThread) override
    {
        // The line below is printed only after the base Run has set the exited flag and told the
        // owner. It is therefore sure to come out before the sentinel's line only if the exit
        // joins the thread and does not just read the flag.
        LoopOwner::Run(pThread);
        std::fprintf(stderr, "loop ended\n");
    }
};

struct ExitSentinel
{
    ReportingOwner* m_pOwner = nullptr;
    // Reads the thread's state during static destruction. The owner is allocated with new and not
    // deleted, so the pointer is still good here; -1 means no owner was set.
    ~ExitSentinel()
    {
        const int iExited = m_pOwner ? int(m_pOwner->m_Thread.HasExited()) : -1;
        const int iStarted = m_pOwner ? int(m_pOwner->m_Thread.IsStarted()) : -1;
        std::fprintf(stderr, "static gone, thread exited=%d started=%d\n", iExited, iStarted);
    }
};

void StartThreadAndExit()
{
    // Constructed before the thread starts. Exit handlers and static destructors run in reverse
    // order, so a handler installed by AddThread runs while the sentinel still exists.
    static ExitSentinel sentinel;
    static OvThreadManager* pManager = new OvThreadManager;
    static ReportingOwner* pOwner = new ReportingOwner;
    sentinel.m_pOwner = pOwner;
    if (pManager->AddThread(&pOwner->m_Thread, OvString("FileServing"), 5) != 1)
        std::_Exit(3);
    while (pOwner->m_iPasses.load() == 0)
        OvThreadYield();
    std::exit(0);
}

TEST(ThreadManagerThreadsDeathTest, ExitWithoutShutdownEndsThreadsCleanly)
{
    // A fresh process: the exit handler must be installed by this test's start.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // The threadsafe style starts the test binary again for the child, so threads and exit
    // handlers of earlier tests are not inherited. The old style is restored at the end.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern fixes the order: the loop ends first, then the static goes. The group in the
    // middle allows other lines between them.
    EXPECT_EXIT(StartThreadAndExit(), ::testing::ExitedWithCode(0),
                "loop ended\n(.|\n)*static gone, thread exited=1 started=0");
    GTEST_FLAG_SET(death_test_style, style);
}
}  // namespace
