// Loading by name and the loader thread: the six queues served by priority, user
// jobs, routing of ".ZOV" and ".RUR" to their managers with the end-of-load step,
// image names and the reuse of loaded roots, and the split of queued named
// requests (read on the loader thread, built on the main thread in Update or in a
// main-thread Wait).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OvImageTestDoubles.h"
#include "core/OV_RTTI.h"
#include "core/OvDefNode.h"
#include "core/OvDefNodeRecord.h"
#include "core/OvSgManager.h"
#include "core/OvString.h"
#include "runtime/OvApp.h"
#include "runtime/OvDefAsyncFileHandle.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvDefImageFormat.h"
#include "runtime/OvDocumentLoadInterface.h"
#include "runtime/OvFileManager.h"
#include "runtime/OvThreadManager.h"
#include "tools/pack/OvImageWriter.h"

namespace
{
namespace fs = std::filesystem;

// What the doubles and jobs did, in order, and on which thread.
struct CallLog
{
    struct Call
    {
        std::string m_What;
        std::thread::id m_Thread;
    };
    void Add(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Calls.push_back({what, std::this_thread::get_id()});
    }
    std::vector<std::string> Names() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<std::string> names;
        for (const Call& call : m_Calls)
            names.push_back(call.m_What);
        return names;
    }
    std::thread::id ThreadOf(const std::string& what) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const Call& call : m_Calls)
        {
            if (call.m_What == what)
                return call.m_Thread;
        }
        return {};
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Calls.clear();
    }

    mutable std::mutex m_Mutex;
    std::vector<Call> m_Calls;
};

// What a document double read: the name, so the build can tell it got it.
class ReadText : public OvReadDocument
{
public:
    ReadText(std::string text, int& riDestroyed) : m_Text(std::move(text)), m_riDestroyed(riDestroyed) {}
    ~ReadText() override { ++m_riDestroyed; }
    std::string m_Text;
    int& m_riDestroyed;
};

// A project or workspace manager double: reads, builds and finishes through the
// log; its document node is a definition it holds a reference on.
class DocumentManagerDouble : public OvManagerBase, public OvDocumentLoadInterface
{
public:
    DocumentManagerDouble(const char* pcKind, CallLog& rLog) : m_Kind(pcKind), m_rLog(rLog)
    {
        m_uiExtFlags |= Bnf_Static;
        m_pDocument = new OvDefNode;
        m_pDocument->SetName(pcKind);
        m_pDocument->AddRef();
    }
    ~DocumentManagerDouble() override { OvNodeBase::Release(m_pDocument); }

    std::unique_ptr<OvReadDocument> ReadDocument(const OvString& name, uint32_t uiFlags) override
    {
        m_rLog.Add(m_Kind + " read " + name.GetCString());
        m_uiReadFlags = uiFlags;
        return std::make_unique<ReadText>(name.GetCString(), m_iReadsDestroyed);
    }
    OvNodeBase* BuildDocument(const OvString& name, uint32_t uiFlags, std::unique_ptr<OvReadDocument> pRead,
                              OvNodeBase** ppFirst, OvNodeBase** ppSecond, int32_t iValue) override
    {
        auto* pText = dynamic_cast<ReadText*>(pRead.get());
        m_rLog.Add(m_Kind + " build " + name.GetCString() + (pText && pText->m_Text == name.GetCString() ? " from read" : ""));
        m_uiBuildFlags = uiFlags;
        m_bEmptySlots = ppFirst && ppSecond && !*ppFirst && !*ppSecond && iValue == 0;
        if (!m_bAnswers)
            return nullptr;
        m_pDocument->AddRef();
        return m_pDocument;
    }
    void FinishLoad() override { m_rLog.Add(m_Kind + " finish"); }

    std::string m_Kind;
    CallLog& m_rLog;
    OvDefNode* m_pDocument = nullptr;
    bool m_bAnswers = true;
    uint32_t m_uiReadFlags = 0;
    uint32_t m_uiBuildFlags = 0;
    bool m_bEmptySlots = false;
    int m_iReadsDestroyed = 0;
};

// A manager in the application's list whose PostReset shows LinkManagers.
class LinkRecorder : public OvManagerBase
{
public:
    explicit LinkRecorder(CallLog& rLog) : m_rLog(rLog) { m_uiExtFlags |= Bnf_Static; }
    void PostReset() override { m_rLog.Add("link"); }
    CallLog& m_rLog;
};

// A user job that logs its name.
class LoggingJob : public OvUserAsyncFileJob
{
public:
    LoggingJob(const char* pcName, CallLog& rLog) : m_Name(pcName), m_rLog(rLog) {}
    void Run() override { m_rLog.Add(m_Name); }
    std::string m_Name;
    CallLog& m_rLog;
};

// A definition whose manager is the file manager that lists it, as an image
// root's is: its last release takes it out of that list.
class ListedRoot : public OvDefNode
{
public:
    explicit ListedRoot(OvManagerBase* pFiles) : m_pFiles(pFiles) {}
    OvNodeBase* GetManager() const override { return m_pFiles; }
    OvManagerBase* m_pFiles;
};

// A reference held for the test.
struct Held
{
    explicit Held(OvNodeBase* p = nullptr) : p(p) {}
    ~Held() { OvNodeBase::Release(p); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    OvNodeBase* p;
};

OvDefAsyncFileHandle* AsRecord(const Held& held)
{
    return dynamic_cast<OvDefAsyncFileHandle*>(held.p);
}

class OvFileLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Threads.m_uiExtFlags |= Bnf_Static;
        m_Files.m_uiExtFlags |= Bnf_Static;
        m_App.m_apCachedManagers[OvCached_Thread] = &m_Threads;
        m_App.m_apCachedManagers[OvCached_File] = &m_Files;
        m_App.m_apCachedManagers[OvCached_Project] = &m_Projects;
        m_App.m_apCachedManagers[OvCached_Workspace] = &m_Workspaces;
        m_App.m_pFirstManager = &m_Linker;
        m_Folder = fs::temp_directory_path() / ("OvFileLoaderTest_" + std::to_string(::getpid()));
        fs::create_directories(m_Folder);
        m_PreviousFolder = fs::current_path();
        fs::current_path(m_Folder);
    }
    void TearDown() override
    {
        m_Files.Close();
        // Records and what they hold go while the managers they name still exist.
        m_App.FlushAllDeferredDeletions();
        m_App.m_UpdateList.Empty();
        m_App.m_pFirstManager = nullptr;
        fs::current_path(m_PreviousFolder);
        fs::remove_all(m_Folder);
    }

    // Runs one loader pass on a thread of its own, as the loader thread would.
    void ServeOnAnotherThread()
    {
        std::thread loader([this] { m_bServed = m_Files.ServeOneJob(); });
        m_LoaderThreadId = loader.get_id();
        loader.join();
    }

    OvApp m_App;
    OvThreadManager m_Threads;
    CallLog m_Log;
    DocumentManagerDouble m_Projects{"project", m_Log};
    DocumentManagerDouble m_Workspaces{"workspace", m_Log};
    LinkRecorder m_Linker{m_Log};
    OvFileManager m_Files;
    fs::path m_Folder;
    fs::path m_PreviousFolder;
    bool m_bServed = false;
    std::thread::id m_LoaderThreadId;
};

using Names = std::vector<std::string>;

}  // namespace

// --- Queues and states -----------------------------------------------------------------------

TEST_F(OvFileLoaderTest, HigherPrioritiesRunFirstOneJobPerPassEqualPrioritiesInOrder)
{
    LoggingJob a("a", m_Log), b("b", m_Log), c("c", m_Log), d("d", m_Log), e("e", m_Log);
    Held ra(m_Files.QueueLoad(&a, "A", OvLoadPriorityFlags(0)));
    Held rb(m_Files.QueueLoad(&b, "B", OvLoadPriorityFlags(5)));
    Held rc(m_Files.QueueLoad(&c, "C", OvLoadPriorityFlags(0)));
    Held rd(m_Files.QueueLoad(&d, "D", OvLoadPriorityFlags(9)));  // held to the last queue
    Held re(m_Files.QueueLoad(&e, "E", OvLoadPriorityFlags(2)));
    EXPECT_EQ(m_Files.m_aQueues[5].GetCount(), 2u);
    EXPECT_EQ(m_Files.m_aQueues[0].GetCount(), 2u);

    OvDefAsyncFileHandle* pRecord = AsRecord(rb);
    ASSERT_NE(pRecord, nullptr);
    EXPECT_EQ(pRecord->GetState(), OV_JOB_QUEUED);
    EXPECT_STREQ(pRecord->GetName(), "UserJob");
    EXPECT_STREQ(pRecord->GetTagText(), "B");
    EXPECT_EQ(pRecord->m_pUserJob, &b);
    EXPECT_EQ(pRecord->GetRefCount(), 3);  // the caller's, the queue node's and the loader's

    const Names expected{"b", "d", "e", "a", "c"};
    for (size_t i = 0; i < expected.size(); ++i)
    {
        ASSERT_TRUE(m_Files.ServeOneJob());
        EXPECT_EQ(m_Log.Names(), Names(expected.begin(), expected.begin() + i + 1));
    }
    EXPECT_FALSE(m_Files.ServeOneJob());

    for (const Held* pHeld : {&ra, &rb, &rc, &rd, &re})
    {
        OvDefAsyncFileHandle* p = AsRecord(*pHeld);
        EXPECT_EQ(p->GetState(), OV_JOB_FINISHED);
        EXPECT_EQ(p->IsDone(), 1);
        EXPECT_STREQ(p->GetTagText(), "Done");
        EXPECT_EQ(p->m_pUserJob, nullptr);
        EXPECT_EQ(p->GetRefCount(), 1);  // only the caller's is left
    }
}

TEST_F(OvFileLoaderTest, TheLoaderThreadRunsAQueuedJobAndWaitReturnsAfterIt)
{
    ASSERT_EQ(m_Files.Open(), 1);
    EXPECT_STREQ(m_Files.GetLoaderThread().GetName(), "W: 0: FileServing");

    LoggingJob job("job", m_Log);
    Held record(m_Files.QueueLoad(&job, "Tagged", 0));
    EXPECT_EQ(AsRecord(record)->Wait(), 1);
    EXPECT_EQ(m_Log.Names(), Names{"job"});
    EXPECT_NE(m_Log.ThreadOf("job"), std::this_thread::get_id());
    EXPECT_STREQ(AsRecord(record)->GetTagText(), "Done");
    EXPECT_EQ(AsRecord(record)->GetState(), OV_JOB_FINISHED);
}

TEST_F(OvFileLoaderTest, AQueuedRequestForAMissingImageEndsFinishedWithNoResult)
{
    OvDefNode parent, attach;
    parent.m_uiExtFlags |= Bnf_Static;
    attach.m_uiExtFlags |= Bnf_Static;
    OvNodeBase* pParent = &parent;
    OvNodeBase* pAttach = &attach;
    Held record(m_Files.RequestFileLoad("Levels/Missing.xml", OV_LOAD_ASYNC | OV_LOAD_MAKE_INSTANCES |
                                                                   OvLoadPriorityFlags(3),
                                        &pParent, &pAttach, nullptr));
    OvDefAsyncFileHandle* pRecord = AsRecord(record);
    ASSERT_NE(pRecord, nullptr);
    EXPECT_STREQ(pRecord->GetName(), "Levels/Missing.xml");
    EXPECT_STREQ(pRecord->GetTagText(), "NoTag");
    EXPECT_STREQ(pRecord->m_Job.m_FileName.GetCString(), "Levels/Missing.xml");
    EXPECT_EQ(pRecord->m_Job.m_uiFlags, OV_LOAD_MAKE_INSTANCES | OvLoadPriorityFlags(3));
    EXPECT_EQ(pRecord->m_Job.m_pParent, &parent);
    EXPECT_EQ(pRecord->m_Job.m_pAttachNode, &attach);
    EXPECT_EQ(parent.GetRefCount(), 1);
    EXPECT_EQ(m_Files.m_aQueues[3].GetCount(), 1u);
    EXPECT_EQ(pRecord->GetState(), OV_JOB_QUEUED);

    ServeOnAnotherThread();
    EXPECT_TRUE(m_bServed);
    // Read, not finished: the rest belongs to the main thread.
    EXPECT_EQ(pRecord->GetState(), OV_JOB_RUNNING);
    EXPECT_EQ(m_Files.GetMainThreadStepCount(), 1u);

    m_Files.Update();
    EXPECT_EQ(m_Files.GetMainThreadStepCount(), 0u);
    EXPECT_EQ(pRecord->GetState(), OV_JOB_FINISHED);
    EXPECT_EQ(pRecord->GetResult(), nullptr);
    EXPECT_EQ(pRecord->GetRefCount(), 1);
    EXPECT_EQ(m_Files.m_uiFrameCounter, 1u);

    // The caller lets the record go; it lets its parent and attach node go.
    OvNodeBase::Release(record.p);
    record.p = nullptr;
    m_App.FlushAllDeferredDeletions();
    EXPECT_EQ(parent.GetRefCount(), 0);
    EXPECT_EQ(attach.GetRefCount(), 0);
}

// A record run by hand (not queued) loads at once on the calling thread; one that
// produced nothing shows state 5 until whoever runs it finishes it.
TEST_F(OvFileLoaderTest, RunningARecordLoadsItsFileAtOnceAndMarksAnEmptyResult)
{
    struct Case
    {
        const char* pcName;
        OvNodeBase* pResult;
        int32_t iState;
    };
    for (const Case& c : {Case{"Level.zov", m_Projects.m_pDocument, OV_JOB_RUNNING},
                          Case{"Missing", nullptr, OV_JOB_FAILED}})
    {
        Held held(new OvDefAsyncFileHandle);
        held.p->AddRef();
        OvDefAsyncFileHandle* pRecord = AsRecord(held);
        pRecord->m_Job.m_pFileManager = &m_Files;
        pRecord->m_Job.m_FileName = c.pcName;
        pRecord->m_Job.m_uiFlags = OV_LOAD_ASYNC;  // dropped: the load runs at once
        pRecord->m_Job.SetState(OV_JOB_RUNNING);
        testing::internal::CaptureStdout();
        EXPECT_EQ(pRecord->Run(), c.pResult) << c.pcName;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(pRecord->GetResult(), c.pResult) << c.pcName;
        EXPECT_EQ(pRecord->GetState(), c.iState) << c.pcName;
    }
    m_App.FlushAllDeferredDeletions();
    EXPECT_EQ(m_Projects.m_pDocument->GetRefCount(), 1);  // the record let it go
}

// Served at once (counted runs): a job has run on the caller's thread when
// QueueLoad answers, and a queued request has been read, so the main thread's
// next update finishes it; nothing waits in a queue for the loader thread.
TEST_F(OvFileLoaderTest, ServedAtOnceAJobRunsInQueueLoadAndARequestFinishesAtTheNextUpdate)
{
    OvFileManagerBase::s_bServeAtOnce = true;
    LoggingJob job("job", m_Log);
    Held jobRecord(m_Files.QueueLoad(&job, "Tagged", OvLoadPriorityFlags(5)));
    Held request(m_Files.RequestFileLoad("Levels/Missing.xml", OV_LOAD_ASYNC | OvLoadPriorityFlags(3), nullptr,
                                         nullptr, nullptr));
    OvFileManagerBase::s_bServeAtOnce = false;

    EXPECT_EQ(m_Log.Names(), Names{"job"});
    EXPECT_EQ(m_Log.ThreadOf("job"), std::this_thread::get_id());
    EXPECT_EQ(AsRecord(jobRecord)->GetState(), OV_JOB_FINISHED);
    EXPECT_STREQ(AsRecord(jobRecord)->GetTagText(), "Done");
    EXPECT_EQ(AsRecord(jobRecord)->GetRefCount(), 1);  // only the caller's is left

    OvDefAsyncFileHandle* pRequest = AsRecord(request);
    ASSERT_NE(pRequest, nullptr);
    EXPECT_EQ(pRequest->GetState(), OV_JOB_RUNNING);
    EXPECT_EQ(m_Files.GetMainThreadStepCount(), 1u);
    for (uint32_t i = 0; i < OV_LOAD_QUEUE_COUNT; ++i)
        EXPECT_TRUE(m_Files.m_aQueues[i].IsEmpty()) << i;
    m_Files.Update();
    EXPECT_EQ(pRequest->GetState(), OV_JOB_FINISHED);
    EXPECT_EQ(pRequest->GetRefCount(), 1);
}

TEST_F(OvFileLoaderTest, AJobWithoutATagKeepsNoTag)
{
    LoggingJob job("job", m_Log);
    Held record(m_Files.QueueLoad(&job, nullptr, 0));
    EXPECT_STREQ(AsRecord(record)->GetTagText(), "NoTag");
    EXPECT_TRUE(m_Files.ServeOneJob());
    EXPECT_STREQ(AsRecord(record)->GetTagText(), "Done");
}

// --- Routing and names -------------------------------------------------------------------------

TEST_F(OvFileLoaderTest, ProjectsAndWorkspacesGoToTheirManagersThenTheEndOfLoadStep)
{
    struct Case
    {
        const char* pcName;
        Names calls;
        OvDefNode* pDocument;
    };
    const Case cases[] = {
        {"Level.zov", {"project read Level.zov", "project build Level.zov from read", "workspace finish"},
         m_Projects.m_pDocument},
        {"Data/Level.ZOV", {"project read Data/Level.ZOV", "project build Data/Level.ZOV from read", "workspace finish"},
         m_Projects.m_pDocument},
        {"World.rur",
         {"workspace read World.rur", "workspace build World.rur from read", "workspace finish", "link"},
         m_Workspaces.m_pDocument},
        {"a.b/World.RUR",
         {"workspace read a.b/World.RUR", "workspace build a.b/World.RUR from read", "workspace finish", "link"},
         m_Workspaces.m_pDocument},
        // The extension runs from the last '.' of the whole name: these are images.
        {"dir.zov/Cave", {}, nullptr},
        {"Level.zov.xml", {}, nullptr},
        {nullptr, {}, nullptr},
    };
    for (const Case& c : cases)
    {
        m_Log.Clear();
        const int32_t iBefore = c.pDocument ? c.pDocument->GetRefCount() : 0;
        const int iReadsBefore = m_Projects.m_iReadsDestroyed + m_Workspaces.m_iReadsDestroyed;
        OvDefNode parent;
        parent.m_uiExtFlags |= Bnf_Static;
        OvNodeBase* pParent = &parent;
        OvNodeBase* pNone = nullptr;
        Held result(m_Files.RequestFileLoad(c.pcName, 0x0300000Cu, &pParent, &pNone, nullptr));
        const char* pcLabel = c.pcName ? c.pcName : "(null)";
        EXPECT_EQ(result.p, c.pDocument) << pcLabel;
        EXPECT_EQ(m_Log.Names(), c.calls) << pcLabel;
        if (c.pDocument)
        {
            EXPECT_EQ(c.pDocument->GetRefCount(), iBefore + 1) << pcLabel;
            DocumentManagerDouble& manager = c.pDocument == m_Projects.m_pDocument ? m_Projects : m_Workspaces;
            // Flags go on unchanged; the caller's parent and attach are not passed on.
            EXPECT_EQ(manager.m_uiReadFlags, 0x0300000Cu);
            EXPECT_EQ(manager.m_uiBuildFlags, 0x0300000Cu);
            EXPECT_TRUE(manager.m_bEmptySlots);
            // What was read was handed to the build, which let it go.
            EXPECT_EQ(m_Projects.m_iReadsDestroyed + m_Workspaces.m_iReadsDestroyed, iReadsBefore + 1);
        }
        // Everything ran on the caller's thread.
        for (const std::string& call : c.calls)
            EXPECT_EQ(m_Log.ThreadOf(call), std::this_thread::get_id()) << call;
    }
}

TEST_F(OvFileLoaderTest, AProjectOrWorkspaceThatCannotBeLoadedAnswersNullAfterTheEndOfLoadStep)
{
    m_Projects.m_bAnswers = false;
    Held result(m_Files.RequestFileLoad("Gone.zov", 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(result.p, nullptr);
    EXPECT_EQ(m_Log.Names(), (Names{"project read Gone.zov", "project build Gone.zov from read", "workspace finish"}));

    // Without a workspace manager there is no end-of-load step; without a project
    // manager nothing is loaded.
    m_Log.Clear();
    m_App.m_apCachedManagers[OvCached_Workspace] = nullptr;
    m_App.m_apCachedManagers[OvCached_Project] = nullptr;
    Held none(m_Files.RequestFileLoad("Level.zov", 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(none.p, nullptr);
    EXPECT_TRUE(m_Log.Names().empty());
}

TEST_F(OvFileLoaderTest, QueuedProjectsAndWorkspacesReadOnTheLoaderAndBuildOnTheMainThread)
{
    for (const char* pcName : {"Level.ZOV", "World.rur"})
    {
        m_Log.Clear();
        const bool bWorkspace = std::string(pcName) == "World.rur";
        const std::string kind = bWorkspace ? "workspace" : "project";
        Held record(m_Files.RequestFileLoad(pcName, OV_LOAD_ASYNC, nullptr, nullptr, nullptr));
        OvDefAsyncFileHandle* pRecord = AsRecord(record);
        ASSERT_NE(pRecord, nullptr);

        ServeOnAnotherThread();
        EXPECT_EQ(m_Log.Names(), Names{kind + " read " + pcName});
        EXPECT_EQ(m_Log.ThreadOf(kind + " read " + pcName), m_LoaderThreadId);
        EXPECT_EQ(pRecord->GetState(), OV_JOB_RUNNING);

        m_Files.Update();
        Names expected{kind + " read " + pcName, kind + " build " + pcName + " from read", "workspace finish"};
        if (bWorkspace)
            expected.push_back("link");
        EXPECT_EQ(m_Log.Names(), expected);
        for (size_t i = 1; i < expected.size(); ++i)
            EXPECT_EQ(m_Log.ThreadOf(expected[i]), std::this_thread::get_id()) << expected[i];
        EXPECT_EQ(pRecord->GetState(), OV_JOB_FINISHED);
        EXPECT_EQ(pRecord->GetResult(), bWorkspace ? m_Workspaces.m_pDocument : m_Projects.m_pDocument);
    }
}

TEST_F(OvFileLoaderTest, ALoadedImageIsFoundByItsExactNameUnlessReuseIsOff)
{
    // A root the file manager lists, as a loaded image's root is listed.
    auto* pRoot = new ListedRoot(&m_Files);
    pRoot->SetName("Cave");
    Held keep(pRoot);
    pRoot->AddRef();
    m_Files.AddDefNode(pRoot);

    Held same(m_Files.RequestFileLoad("Cave", 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(same.p, pRoot);
    EXPECT_EQ(pRoot->GetRefCount(), 2);

    // With 0x20 the file is read again (there is none here); a name given with its
    // extension never finds a root, which is named without it.
    Held fresh(m_Files.RequestFileLoad("Cave", OV_LOAD_NO_REUSE, nullptr, nullptr, nullptr));
    EXPECT_EQ(fresh.p, nullptr);
    Held withExtension(m_Files.RequestFileLoad("Cave.xml", 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(withExtension.p, nullptr);

    // A queued request finds it too, and finishes on the main thread.
    Held record(m_Files.RequestFileLoad("Cave", OV_LOAD_ASYNC, nullptr, nullptr, nullptr));
    ServeOnAnotherThread();
    m_Files.Update();
    EXPECT_EQ(AsRecord(record)->GetResult(), pRoot);
    EXPECT_EQ(AsRecord(record)->GetState(), OV_JOB_FINISHED);
}

TEST_F(OvFileLoaderTest, AnImageIsReadFromTheNameWithItsExtensionReplacedByEpc)
{
    struct Case
    {
        const char* pcRequest;
        const char* pcOpened;
    };
    for (const Case& c : {Case{"Levels/Cave.xml", "Levels/Cave.Epc"}, Case{"dir.old/Cave", "dir.old/Cave.Epc"}})
    {
        testing::internal::CaptureStdout();
        Held result(m_Files.RequestFileLoad(c.pcRequest, 0, nullptr, nullptr, nullptr));
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result.p, nullptr);
        EXPECT_NE(output.find(std::string("COULD NOT OPEN: ") + c.pcOpened + " ("), std::string::npos) << output;
    }
}

// --- Completion ----------------------------------------------------------------------------------

TEST_F(OvFileLoaderTest, AQueuedRequestFinishesInALaterUpdateNotOnTheLoaderThread)
{
    ASSERT_EQ(m_Files.Open(), 1);
    Held record(m_Files.RequestFileLoad("World.RUR", OV_LOAD_ASYNC, nullptr, nullptr, nullptr));
    OvDefAsyncFileHandle* pRecord = AsRecord(record);
    EXPECT_EQ(pRecord->GetState(), OV_JOB_QUEUED);

    // However long the frame lasts, the loader only reads.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_Files.GetMainThreadStepCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(m_Files.GetMainThreadStepCount(), 1u);
    EXPECT_EQ(pRecord->GetState(), OV_JOB_RUNNING);
    EXPECT_EQ(m_Log.Names(), Names{"workspace read World.RUR"});

    // The next frame's update builds it.
    m_Files.Update();
    EXPECT_EQ(pRecord->GetState(), OV_JOB_FINISHED);
    EXPECT_EQ(pRecord->GetResult(), m_Workspaces.m_pDocument);
    EXPECT_EQ(m_Log.ThreadOf("workspace build World.RUR from read"), std::this_thread::get_id());
    EXPECT_EQ(m_Log.ThreadOf("link"), std::this_thread::get_id());
}

TEST_F(OvFileLoaderTest, WaitOnTheMainThreadBuildsWhatItWaitsFor)
{
    ASSERT_EQ(m_Files.Open(), 1);
    Held record(m_Files.RequestFileLoad("Level.zov", OV_LOAD_ASYNC | OvLoadPriorityFlags(5), nullptr, nullptr,
                                        nullptr));
    EXPECT_EQ(AsRecord(record)->Wait(), 1);
    EXPECT_EQ(AsRecord(record)->GetResult(), m_Projects.m_pDocument);
    EXPECT_NE(m_Log.ThreadOf("project read Level.zov"), std::this_thread::get_id());
    EXPECT_EQ(m_Log.ThreadOf("project build Level.zov from read"), std::this_thread::get_id());
    EXPECT_EQ(m_Log.ThreadOf("workspace finish"), std::this_thread::get_id());
}

TEST_F(OvFileLoaderTest, DestroyingTheManagerFinishesWhatItNeverRan)
{
    LoggingJob job("never", m_Log);
    Held userRecord;
    Held namedRecord;
    Held readRecord;
    {
        OvFileManager files;
        userRecord.p = files.QueueLoad(&job, "J", OvLoadPriorityFlags(1));
        namedRecord.p = files.RequestFileLoad("Level.zov", OV_LOAD_ASYNC, nullptr, nullptr, nullptr);
        readRecord.p = files.RequestFileLoad("World.rur", OV_LOAD_ASYNC | OvLoadPriorityFlags(4), nullptr, nullptr,
                                             nullptr);
        std::thread loader([&files] { files.ServeOneJob(); });  // reads World.rur
        loader.join();
        EXPECT_EQ(files.GetMainThreadStepCount(), 1u);
    }
    EXPECT_EQ(m_Log.Names(), Names{"workspace read World.rur"});
    EXPECT_EQ(m_Workspaces.m_iReadsDestroyed, 1);  // what was read went with the manager
    for (const Held* pHeld : {&userRecord, &namedRecord, &readRecord})
    {
        OvDefAsyncFileHandle* pRecord = AsRecord(*pHeld);
        EXPECT_EQ(pRecord->GetState(), OV_JOB_FINISHED);
        EXPECT_EQ(pRecord->GetResult(), nullptr);
        EXPECT_EQ(pRecord->GetRefCount(), 1);
        EXPECT_EQ(pRecord->Wait(), 1);
    }
}

// --- Definition images queued for the loader ----------------------------------------------------

namespace
{
// A definition class that counts every object of it made, given its runtime data or
// finished off the main thread.
class OvTestMainThreadDef : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvTestMainThreadDef)

public:
    OvTestMainThreadDef() { CheckThread(); }
    int CreateRuntimeData() override
    {
        CheckThread();
        return OvDefNode::CreateRuntimeData();
    }
    int OnLoaded() override
    {
        CheckThread();
        ++s_iLoaded;
        return OvDefNode::OnLoaded();
    }
    static void CheckThread()
    {
        if (s_bWatching && std::this_thread::get_id() != s_MainThread)
            ++s_iOffMainThread;
    }

    static inline std::atomic<bool> s_bWatching{false};
    static inline std::thread::id s_MainThread;
    static inline std::atomic<int> s_iOffMainThread{0};
    static inline std::atomic<int> s_iLoaded{0};
};

constexpr OvClassId kMainThreadDefId = OvMakeClassId("OqMT");

OV_RTTI OvTestMainThreadDef::s_Rtti(OV_CLASS_KIND_NODE, "OvTestMainThreadDef", &OvDefNode::s_Rtti, kMainThreadDefId,
                                    0, OV_DEF_NODE_STORED_SIZE, &OvSgManager::s_pInstance,
                                    &OvNewObject<OvTestMainThreadDef>);

// Images loaded through the file manager singleton, whose loader thread is not
// started: the tests run the loader's pass on a thread of their own.
class OvFileLoaderImageTest : public OvImageFileFixture
{
protected:
    void SetUp() override
    {
        OvImageFileFixture::SetUp();
        OvTestMainThreadDef::s_MainThread = std::this_thread::get_id();
        OvTestMainThreadDef::s_iOffMainThread = 0;
        OvTestMainThreadDef::s_iLoaded = 0;
        OvTestMainThreadDef::s_bWatching = true;
    }
    void TearDown() override
    {
        OvTestMainThreadDef::s_bWatching = false;
        EXPECT_EQ(m_pFiles->GetMainThreadStepCount(), 0u);
        OvImageFileFixture::TearDown();
    }

    // A definition with a resource in a data block and a child definition.
    static OvImageWriter QuarryImage()
    {
        OvImageWriter writer;
        OvPackHeader boulder;
        boulder.m_cDefClassId = kMainThreadDefId;
        boulder.m_Name = "Boulder";
        boulder.m_iDataBlock = 0;
        writer.AddHeader(boulder);
        OvPackHeader stone;
        stone.m_cDefClassId = kMainThreadDefId;
        stone.m_Name = "Stone";
        stone.m_iParentIndex = 0;
        writer.AddHeader(stone);
        OvPackDataBlock thing;
        thing.m_cClassId = OV_TEST_THING_CLASS_ID;
        thing.m_uiObjectSize = OvResImageThing::kStoredSize;
        thing.m_Fields.assign(OvResImageThing::kStoredSize - 96, 0);
        writer.AddDataBlock(thing);
        return writer;
    }

    void ServeOnAnotherThread()
    {
        std::thread loader([this] { m_pFiles->ServeOneJob(); });
        loader.join();
    }
};
}  // namespace

TEST_F(OvFileLoaderImageTest, AQueuedImageIsReadOnTheLoaderAndBuiltOnTheMainThreadInALaterUpdate)
{
    OvImageWriter writer = QuarryImage();
    const std::string name = Write(writer, "Quarry");
    Held record(m_pFiles->RequestFileLoad(name.c_str(), OV_LOAD_ASYNC, nullptr, nullptr, nullptr));
    OvDefAsyncFileHandle* pRecord = AsRecord(record);
    ASSERT_NE(pRecord, nullptr);
    EXPECT_EQ(pRecord->GetState(), OV_JOB_QUEUED);

    // The loader reads the image and its data block; nothing is made yet.
    ServeOnAnotherThread();
    EXPECT_EQ(pRecord->GetState(), OV_JOB_RUNNING);
    EXPECT_EQ(OvImageMemoryWatch::Allocations(), 2);
    EXPECT_EQ(OvTestMainThreadDef::s_iLoaded, 0);
    EXPECT_TRUE(OvResImageThing::s_Log.empty());
    Held notYet(m_pFiles->FindDefNodeByName((m_Folder / "Quarry").c_str()));
    EXPECT_EQ(notYet.p, nullptr);

    m_pFiles->Update();
    EXPECT_EQ(pRecord->GetState(), OV_JOB_FINISHED);
    auto* pRoot = dynamic_cast<OvDefFileNode*>(pRecord->GetResult());
    ASSERT_NE(pRoot, nullptr);
    EXPECT_STREQ(pRoot->GetName(), (m_Folder / "Quarry").c_str());
    ASSERT_EQ(pRoot->GetDefinitionCount(), 2u);
    EXPECT_EQ(OvTestMainThreadDef::s_iLoaded, 2);
    EXPECT_EQ(OvTestMainThreadDef::s_iOffMainThread, 0);
    EXPECT_FALSE(OvResImageThing::s_Log.empty());
    EXPECT_EQ(pRoot->m_uiExtFlags & Bnf_AsyncOutOfService, 0u);
    for (uint32_t i = 0; i < pRoot->GetDefinitionCount(); ++i)
        EXPECT_EQ(pRoot->GetDefinitionAt(i)->m_uiExtFlags & Bnf_AsyncOutOfService, 0u) << i;

    // Listed under its name without the extension, where a request made at once finds it.
    Held again(m_pFiles->RequestFileLoad((m_Folder / "Quarry").c_str(), 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(again.p, pRoot);
}

TEST_F(OvFileLoaderImageTest, ARefusedQueuedImageFinishesWithNoResultAndKeepsNoMemory)
{
    OvImageWriter writer = QuarryImage();
    writer.m_uiVersion = 48;
    const std::string name = Write(writer, "Newer");
    Held record(m_pFiles->RequestFileLoad(name.c_str(), OV_LOAD_ASYNC, nullptr, nullptr, nullptr));
    testing::internal::CaptureStdout();
    ServeOnAnotherThread();
    m_pFiles->Update();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Definition image refused: "), std::string::npos) << output;
    EXPECT_NE(output.find("Newer.Epc"), std::string::npos) << output;
    EXPECT_EQ(AsRecord(record)->GetState(), OV_JOB_FINISHED);
    EXPECT_EQ(AsRecord(record)->GetResult(), nullptr);
    EXPECT_EQ(OvImageMemoryWatch::Live(), 0);
    EXPECT_EQ(OvTestMainThreadDef::s_iLoaded, 0);
}

// The image lock is free between the loader's read and the main thread's build, so
// a load made at once in between does not wait; the queued request then finds the
// root that load made and lets its own reading go.
TEST_F(OvFileLoaderImageTest, ALoadMadeAtOnceWhileAQueuedOneWaitsDoesNotWaitAndIsShared)
{
    OvImageWriter writer = QuarryImage();
    Write(writer, "Quarry");
    const std::string name = (m_Folder / "Quarry").string();
    Held record(m_pFiles->RequestFileLoad(name.c_str(), OV_LOAD_ASYNC, nullptr, nullptr, nullptr));
    ServeOnAnotherThread();
    ASSERT_EQ(m_pFiles->GetMainThreadStepCount(), 1u);
    const int iReadBlocks = OvImageMemoryWatch::Live();

    Held now(m_pFiles->RequestFileLoad(name.c_str(), 0, nullptr, nullptr, nullptr));
    ASSERT_NE(now.p, nullptr);
    EXPECT_EQ(OvImageMemoryWatch::Live(), 2 * iReadBlocks);

    m_pFiles->Update();
    EXPECT_EQ(AsRecord(record)->GetResult(), now.p);
    EXPECT_EQ(OvImageMemoryWatch::Live(), iReadBlocks);  // the queued request's reading was let go
    EXPECT_EQ(OvTestMainThreadDef::s_iOffMainThread, 0);
}
