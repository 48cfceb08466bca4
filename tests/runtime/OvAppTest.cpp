// The application object: start-up, the engine-wide searches, the frame, close
// and shutdown, the requests of the core, and the project paths.
//
// Start-up builds every class record of the process and closing releases them
// all, so each test that starts an application runs in a child process of its
// own (RunIsolated); the child ends right after its checks, leaving its objects
// to the process end.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvClassMatrix.h"
#include "core/OvDefNode.h"
#include "core/OvManagerBase.h"
#include "core/OvSgNode.h"
#include "runtime/OvApp.h"
#include "core/OvFrameBufferIndex.h"
#include "runtime/OvFrameStatCounters.h"
#include "runtime/OvClockManagerBase.h"
#include "runtime/OvNeighbourInterfaces.h"
#include "runtime/OvPlatformGlue.h"
#include "runtime/OvPlatformInterfaces.h"
#include "runtime/OvThreadManagerBase.h"
#include "runtime/OvThreadWorkerProcessor.h"

namespace
{
// Runs body in a child process and fails when the child saw a failure; the
// child's failures are written where the death test shows them.
template <class Body>
void RunIsolated(Body body)
{
    // Failures raised inside the child would be lost to the parent, so they are gathered from all
    // threads and turned into the exit code: 0 when there are none, 1 otherwise. An ASSERT that
    // fails in body only returns from body; the scan below still runs and reports it.
    EXPECT_EXIT(
        {
            ::testing::TestPartResultArray results;
            {
                ::testing::ScopedFakeTestPartResultReporter reporter(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
                body();
            }
            bool bFailed = false;
            for (int i = 0; i < results.size(); ++i)
            {
                const ::testing::TestPartResult& result = results.GetTestPartResult(i);
                if (!result.failed())
                    continue;
                bFailed = true;
                // The text goes to stderr because the results array dies with the child. The
                // stream is flushed by hand since _Exit ends the process without running static
                // destructors or exit handlers, which also spares the objects the test left
                // behind.
                std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?",
                             result.line_number(), result.message());
            }
            std::fflush(stderr);
            std::_Exit(bFailed ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// "<manager name>:<operation>", in call order, from every stand-in.
std::vector<std::string> g_Log;

// Filters g_Log by manager name and by operation, keeping call order, so a test can compare just
// the steps it cares about. Entries are split at the first colon, so a manager name must not
// contain one. The engine's other managers and unlisted operations drop out here.
std::vector<std::string> LogOf(const std::vector<std::string>& names, const std::vector<std::string>& operations)
{
    std::vector<std::string> out;
    for (const std::string& entry : g_Log)
    {
        const size_t uiColon = entry.find(':');
        const std::string name = entry.substr(0, uiColon);
        const std::string operation = entry.substr(uiColon + 1);
        if (std::find(names.begin(), names.end(), name) != names.end() &&
            std::find(operations.begin(), operations.end(), operation) != operations.end())
            out.push_back(entry);
    }
    return out;
}

// Bits that combine in StandInConfig::uiJoin, one for each pass list of the application. JOIN_ALL
// is their sum: 1 + 2 + 4 + 8 = 15.
enum : uint32_t
{
    JOIN_UPDATE = 1,
    JOIN_POST_UPDATE = 2,
    JOIN_RENDER = 4,
    JOIN_END_FRAME = 8,
    JOIN_ALL = 15,
};

// What a stand-in made by the factory of configuration slot N does.
struct StandInConfig
{
    int32_t iPriority = OV_MANAGER_DEFAULT_PRIORITY;
    // The value Open returns. 0 makes the manager refuse to open, and it then joins no list.
    int iOpenResult = 1;
    uint32_t uiJoin = 0;
};
// Indexed by the slot number that is baked into each MakeStandIn factory, so a slot must be filled
// in before Start makes the managers. Tests write to it only inside RunIsolated, so the changes
// stay in the child and every test begins with the defaults.
StandInConfig g_aConfig[16];
// Counts how often the factory of each slot ran, which tells apart "made once and shared" from
// "made twice".
int g_aiConstructed[16];

// A manager that records what the application asks of it and joins the lists
// its configuration names.
class RecordingManager : public OvManagerBase
{
public:
    // Has to run before the manager is handed to the application, because the priority set here
    // decides its place in the opening order. MakeStandIn calls it right after construction.
    void Configure(const StandInConfig& config)
    {
        m_Config = config;
        m_iPriority = config.iPriority;
    }
    // Close clears a manager's name; the log keeps the one it had.
    void Log(const char* pcOperation)
    {
        // The name is refreshed on each call while there is one. After Close has cleared it, later
        // entries still carry the last name seen; the thread manager in the close test depends on
        // this, as its DeleteRuntimeData comes after its Close.
        if (GetName())
            m_LogName = GetName();
        g_Log.push_back(m_LogName + ":" + pcOperation);
    }

    int Open() override
    {
        Log("Open");
        // Lists are joined from within Open and only when it succeeds, so the order in each pass
        // list is the order in which the managers opened, not the order in which they were
        // registered.
        if (m_Config.iOpenResult)
        {
            OvApp* pApp = OvGetApp();
            if (m_Config.uiJoin & JOIN_UPDATE)
                pApp->JoinUpdateList(this);
            if (m_Config.uiJoin & JOIN_POST_UPDATE)
                pApp->JoinPostUpdateList(this);
            if (m_Config.uiJoin & JOIN_RENDER)
                pApp->JoinRenderList(this);
            if (m_Config.uiJoin & JOIN_END_FRAME)
                pApp->JoinEndFrameList(this);
        }
        return m_Config.iOpenResult;
    }
    int CreateRuntimeData() override
    {
        Log("CreateRuntimeData");
        return 1;
    }
    void PostOpen() override { Log("PostOpen"); }
    void Update() override { Log("Update"); }
    void PostResetUpdate() override { Log("PostResetUpdate"); }
    void PostUpdate() override { Log("PostUpdate"); }
    void Render() override { Log("Render"); }
    void EndFrame() override { Log("EndFrame"); }
    void DeleteRuntimeData() override
    {
        // The entry is written before the base class does its work, so the log shows when the step
        // began. Close does the same.
        Log("DeleteRuntimeData");
        OvManagerBase::DeleteRuntimeData();
    }
    void Close() override
    {
        Log("Close");
        OvManagerBase::Close();
    }
    // The record that made this manager.
    OV_RTTI* GetRtti() const override
    {
        // Many records share this one C++ class, so no static record could answer for an object.
        // The class list is searched for the record whose singleton is this manager; the base
        // record is the answer when none matches, as for managers a test creates directly without
        // a record.
        for (OV_RTTI* pRecord = OV_RTTI::GetFirstClass(); pRecord; pRecord = OV_RTTI::GetNextClass(pRecord))
        {
            if (pRecord->m_pSingleton == this)
                return pRecord;
        }
        return OvManagerBase::GetRtti();
    }

    StandInConfig m_Config;
    std::string m_LogName = "NoName";
};

class CameraStandIn : public RecordingManager, public OvCameraManagerInterface
{
public:
    uint32_t GetCameraState() const override { return m_uiState; }
    void SetCameraState(uint32_t uiState) override { m_uiState = uiState; }
    // Starts with bit 0x10 set, so a test can see that start-up adds its mark without wiping the
    // rest: 0x10 becomes 0x12 after a normal start and stays 0x10 in viewer mode.
    uint32_t m_uiState = 0x10;
};

// The window manager's frame driver as the engine has it: the update pass, the
// scene update, the dirty transforms, the post-update and render passes, then
// the render worker's end of frame (the end-of-frame pass without a worker).
class WindowStandIn : public RecordingManager, public OvWindowManagerInterface
{
public:
    void RenderAllWindows() override
    {
        // Logged before the input check, so a "Frame" entry proves that the application called for
        // a frame, not that its passes ran.
        Log("Frame");
        OvApp* pApp = OvGetApp();
        // Without a cached input manager the frame ends here and no pass runs. This is why
        // AddFrameManagers registers an input manager next to the camera and the window.
        if (!pApp->GetCachedManager(OvCached_Input))
            return;
        pApp->UpdateManagers();
        if (OvManagerBase* pSceneGraph = pApp->GetCachedManager(OvCached_SceneGraph))
        {
            for (OvSgNode* pRoot = pSceneGraph->m_pSgNodes; pRoot; pRoot = pRoot->m_pNextInstance)
            {
                // A root is updated only when every bit of the update mask is set in its flags;
                // one missing bit skips its whole tree.
                if ((pRoot->m_uiBaseFlags & OV_PASS_UPDATE_MASK) == OV_PASS_UPDATE_MASK)
                    pRoot->UpdateTree(OV_PASS_UPDATE_MASK);
            }
        }
        // Runs after the managers' and the scene's updates, which may queue nodes through
        // AppendDirtyTransform, and before PostUpdate and Render, so those passes see current
        // world matrices. The matrix is recomputed first and its flags are aged afterwards.
        for (OvSgNode* pNode : m_Dirty)
        {
            pNode->UpdateWorldMatrix();
            pNode->AgeWorldMatrixFlags();
        }
        // Emptied every frame so that a node is handled again only if it is queued again. The list
        // holds plain pointers without references, so a queued node has to live until this point.
        m_Dirty.clear();
        pApp->PostUpdateManagers();
        pApp->RenderManagers();
        // The cast gives null both when no thread manager is cached and when the cached one is a
        // plain RecordingManager registered under that name. In both cases the end-of-frame pass
        // is run directly from here.
        auto* pThreads = dynamic_cast<OvThreadManagerBase*>(pApp->GetCachedManager(OvCached_Thread));
        if (pThreads && pThreads->GetRenderWorker())
            pThreads->GetRenderWorker()->EndFrame();
        else
            pApp->EndFrameManagers();
    }
    // Only recorded. The run is stopped by the value RunFrame returns, which the tests check
    // separately.
    void RequestClose() override { Log("RequestClose"); }
    int IsWindowed() const override { return m_bWindowed; }
    void AppendDirtyTransform(OvSgNode* pNode) override { m_Dirty.push_back(pNode); }

    int m_bWindowed = 1;
    std::vector<OvSgNode*> m_Dirty;
};

// Owns three empty roots, each held by a reference taken in the constructor. Tests look at the
// children of a root to learn which index the application attaches to.
class SceneGraphStandIn : public RecordingManager, public OvSceneGraphManagerInterface
{
public:
    SceneGraphStandIn()
    {
        for (OvSgNode*& rpRoot : m_apRoots)
        {
            rpRoot = new OvSgNode;
            rpRoot->AddRef();
        }
    }
    // Indexes outside 0 to 2 give null instead of reading past the array.
    OvSgNode* GetRootNode(int iIndex) const override { return iIndex >= 0 && iIndex < 3 ? m_apRoots[iIndex] : nullptr; }
    OvSgNode* m_apRoots[3] = {};
};

class OverlayStandIn : public RecordingManager, public OvDebugOverlayInterface
{
public:
    // An unusual value on purpose of the check: reading 7 back through the application shows that
    // the answer is passed on unchanged and not reduced to 0 or 1.
    int IsDebugMode() const override { return 7; }
    void ForgetNode(OvNodeBase* pNode) override { m_Forgotten.push_back(pNode); }
    std::vector<OvNodeBase*> m_Forgotten;
};

// A clock with fixed answers, so checks do not depend on the real date or timer. Open and Close do
// nothing; the published fields come from the base class, and tests write them by hand.
class ClockStandIn : public OvClockManagerBase
{
public:
    int Open() override { return 1; }
    void Close() override {}
    uint32_t GetRandomSeed() override { return 1; }
    OvDateTime GetDateTime() override
    {
        OvDateTime date{};
        date.m_iYear = 2009;
        return date;
    }

protected:
    float ReadTimerSample() override { return 0.02f; }
};

// Opens without starting a worker and accepts no threads. What the tests use is the base class's
// register of definition nodes, read through GetDefNodeCount.
class ThreadsStandIn : public OvThreadManagerBase
{
public:
    int Open() override { return 1; }
    int AddThread(OvThreadBase* pThread, const OvString& name, int32_t iValue) override { return 0; }
};

// A class record takes a plain function pointer that cannot carry data, so the configuration slot
// has to be a template argument. N must be below 16, the size of both arrays. The manager is
// configured before it is returned, so its priority is already set when the application first sees
// it.
template <class T, int N>
OvDummyBaseClass* MakeStandIn()
{
    T* pManager = new T;
    pManager->Configure(g_aConfig[N]);
    ++g_aiConstructed[N];
    return pManager;
}

// The factory for classes that have no Configure: the clock, scene graph, overlay and thread
// managers and TestThing. They keep the priority their base class gives them and do not count in
// g_aiConstructed.
template <class T>
OvDummyBaseClass* MakePlain()
{
    return new T;
}

// Packs four characters with the first in the lowest byte. "OTTH" is 0x4F, 0x54, 0x54, 0x48 and
// becomes 0x4854544F. The step through uint8_t keeps a character above 0x7F from being
// sign-extended into the higher bytes. The text needs at least four readable bytes.
OvClassId Id(const char* pcText)
{
    return uint32_t(uint8_t(pcText[0])) | (uint32_t(uint8_t(pcText[1])) << 8) |
           (uint32_t(uint8_t(pcText[2])) << 16) | (uint32_t(uint8_t(pcText[3])) << 24);
}

// A definition class of the thing manager, for the factory by class name.
class TestThing : public OvDefNode
{
public:
    // The test that registers the class stores the record here before Start. Until then both
    // record getters below return null.
    static OV_RTTI* s_pRecord;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    OV_RTTI* GetClassRtti() const override { return s_pRecord; }
    OV_RTTI* GetRtti() const override { return s_pRecord; }
    TestThing* CreateNew() override { return new TestThing; }
};
OV_RTTI* TestThing::s_pRecord = nullptr;

// A node that holds another; destroying it releases that one.
int g_iChainDestroyed = 0;
class ChainNode : public OvNodeBase
{
public:
    ~ChainNode() override
    {
        // Counted before the release, so the count rises once for each destroyed node whatever
        // happens to the held one. Releasing from inside a destructor is the point of the class:
        // it adds a new node to the deletion work while that work is under way.
        ++g_iChainDestroyed;
        OvNodeBase::Release(m_pHeld);
    }
    OvNodeBase* m_pHeld = nullptr;
};

// Class records made by a test (registered in call order) and their manager slots.
struct Records
{
    // Creates a fresh empty slot for the manager and passes its address to the record. Tests that
    // never look a manager up by its id can leave the id at the default, which several managers
    // may then share.
    OV_RTTI* Manager(const char* pcName, OvClassFactory pFactory, const char* pcId = "OTST")
    {
        m_Slots.push_back(std::make_unique<OvNodeBase*>(nullptr));
        return Add(OV_CLASS_KIND_MANAGER, pcName, &OvManagerBase::s_Rtti, pcId, m_Slots.back().get(), pFactory);
    }
    OV_RTTI* Add(int32_t iKind, const char* pcName, OV_RTTI* pParent, const char* pcId, OvNodeBase** ppSlot,
                 OvClassFactory pFactory)
    {
        // Constructing the record is what registers it, so the order of these calls is the
        // registration order. Records and slots are separate heap objects because their addresses
        // are kept elsewhere and must not move when the vectors grow. Tests allocate Records with
        // new and leave it, so the records outlast the application.
        m_Records.push_back(std::make_unique<OV_RTTI>(iKind, pcName, pParent, Id(pcId), 1, 192, ppSlot, pFactory));
        return m_Records.back().get();
    }
    std::vector<std::unique_ptr<OV_RTTI>> m_Records;
    std::vector<std::unique_ptr<OvNodeBase*>> m_Slots;
};

// Counts the calls to the three hooks a game overrides. Update replaces the base version without
// calling it, so the counter is its only effect.
class TestApp : public OvApp
{
public:
    int OnStart() override
    {
        ++m_iOnStartCalls;
        return 1;
    }
    int OnEndSession() override
    {
        ++m_iOnEndSessionCalls;
        return 1;
    }
    void Update() override { ++m_iUpdateCalls; }
    int m_iOnStartCalls = 0;
    int m_iOnEndSessionCalls = 0;
    int m_iUpdateCalls = 0;
};

// A platform layer that can refuse to start, and counts its shutdowns.
class CountingPlatformLayer : public OvPlatformLayer
{
public:
    void SetLogging(int bEnable) override {}
    // A test sets the result to 0 before Start to play a platform that does not come up.
    int Init() override { return m_iInitResult; }
    void Shutdown() override { ++m_iShutdowns; }
    int m_iInitResult = 1;
    int m_iShutdowns = 0;
};

class ScriptedEvents : public OvPlatformEventSource
{
public:
    int GetNextEvent(OvPlatformEvent* pEvent) override
    {
        // Gives out m_iQueued key presses and then reports an empty queue, so a loop that pumps
        // until 0 ends. Each event is cleared first, leaving only its kind set.
        if (m_iQueued <= 0)
            return 0;
        --m_iQueued;
        *pEvent = OvPlatformEvent{};
        pEvent->m_iKind = OV_PLATFORM_EVENT_KEY_DOWN;
        return 1;
    }
    void WaitForEvents(double dSeconds) override {}
    int m_iQueued = 0;
};

OvManagerBase* Named(OvApp& rApp, const char* pcName)
{
    return rApp.FindManager(pcName);
}

// The camera, window and input stand-ins a running frame needs.
void AddFrameManagers(Records& rRecords)
{
    // Slots 13 to 15 are taken by these three managers, so a test that calls this uses lower
    // numbers for its own. The names matter as much as the classes: they are the ones under which
    // the application finds its cached managers.
    rRecords.Manager("OvCameraManager", &MakeStandIn<CameraStandIn, 13>, "OCAM");
    rRecords.Manager("OvWindowManager", &MakeStandIn<WindowStandIn, 14>, "OWIN");
    rRecords.Manager("OvInputManager", &MakeStandIn<RecordingManager, 15>, "OINP");
}
}  // namespace

// --- Start-up ------------------------------------------------------------------------------

TEST(OvAppStartUp, ManagersOpenByPriorityKeepingRegistrationOrder)
{
    RunIsolated([] {
        // Lower numbers open first, so C at -601 goes ahead of A and B. Those two tie at -600 and
        // must keep the order in which they were registered.
        g_aConfig[1].iPriority = -600;
        g_aConfig[2].iPriority = -600;
        g_aConfig[3].iPriority = -601;
        auto* pRecords = new Records;
        pRecords->Manager("A", &MakeStandIn<RecordingManager, 1>);
        pRecords->Manager("B", &MakeStandIn<RecordingManager, 2>);
        pRecords->Manager("C", &MakeStandIn<RecordingManager, 3>);
        auto* pApp = new TestApp;
        ASSERT_EQ(pApp->Start(), 1);
        // Start-up goes stage by stage over all managers: everyone opens, then everyone creates
        // runtime data, then everyone gets PostOpen. A manager may therefore count on all others
        // being open when its CreateRuntimeData runs.
        EXPECT_EQ(LogOf({"A", "B", "C"}, {"Open", "CreateRuntimeData", "PostOpen"}),
                  (std::vector<std::string>{"C:Open", "A:Open", "B:Open", "C:CreateRuntimeData", "A:CreateRuntimeData",
                                            "B:CreateRuntimeData", "C:PostOpen", "A:PostOpen", "B:PostOpen"}));
        for (const char* pcName : {"A", "B", "C"})
            EXPECT_TRUE(Named(*pApp, pcName)->m_uiManagerFlags & OV_MANAGER_OPENED) << pcName;
        // The sorted list is what the searches walk.
        std::vector<std::string> order;
        for (OvManagerBase* pManager = pApp->GetFirstManager(); pManager; pManager = pManager->m_pNextManager)
        {
            const std::string name = pManager->GetNameOrDefault();
            // The list may hold managers besides those of the test, so only one-letter names are
            // kept for the comparison.
            if (name.size() == 1)
                order.push_back(name);
        }
        EXPECT_EQ(order, (std::vector<std::string>{"C", "A", "B"}));
        EXPECT_EQ(pApp->m_iOnStartCalls, 1);
        EXPECT_EQ(pApp->m_iRunState, OV_RUN_STATE_RUNNING);
        EXPECT_EQ(pApp->m_iPreviousRunState, OV_RUN_STATE_STOPPED);
        EXPECT_TRUE(pApp->m_uiAppFlags & OV_APP_STARTED);
        // An exact comparison, so an additional flag set during start-up would fail here as well
        // as a missing one.
        EXPECT_EQ(pApp->m_uiAppFlags, OV_APP_DISK_FILES | OV_APP_STARTED | OV_APP_INPUT);
        // Every record is numbered into the class table.
        ASSERT_GT(pApp->m_ClassTable.GetCount(), 3u);
        // The index stored in a class and its position in the table must agree in both directions,
        // since either one is used to reach the other.
        for (uint32_t i = 0; i < pApp->m_ClassTable.GetCount(); ++i)
            EXPECT_EQ(pApp->GetClassByIndex(int32_t(i))->GetClassIndex(), int32_t(i));
        // The class matrix exists once Start is done; CloseManagers releases it, and the close
        // test checks for null.
        EXPECT_NE(OvClassMatrix::GetBits(), nullptr);
    });
}

// B refuses to open. A went before it and stays marked as opened, while C, later in the order at
// -500, is never asked. No manager reaches CreateRuntimeData or PostOpen, and the platform layer
// is shut down once.
TEST(OvAppStartUp, AFailedOpenStopsStartUp)
{
    RunIsolated([] {
        g_aConfig[1].iPriority = -600;
        g_aConfig[2].iPriority = -600;
        g_aConfig[2].iOpenResult = 0;
        g_aConfig[3].iPriority = -500;
        auto* pRecords = new Records;
        pRecords->Manager("A", &MakeStandIn<RecordingManager, 1>);
        pRecords->Manager("B", &MakeStandIn<RecordingManager, 2>);
        pRecords->Manager("C", &MakeStandIn<RecordingManager, 3>);
        // Lives on the child's stack while the application keeps using it through
        // OvSetPlatformLayer. That holds because nothing runs the application again between the
        // end of this body and the end of the process.
        CountingPlatformLayer layer;
        OvSetPlatformLayer(&layer);
        auto* pApp = new TestApp;
        EXPECT_EQ(pApp->Start(), 0);
        EXPECT_EQ(layer.m_iShutdowns, 1);
        EXPECT_EQ(LogOf({"A", "B", "C"}, {"Open", "CreateRuntimeData", "PostOpen"}),
                  (std::vector<std::string>{"A:Open", "B:Open"}));
        EXPECT_TRUE(Named(*pApp, "A")->m_uiManagerFlags & OV_MANAGER_OPENED);
        EXPECT_FALSE(Named(*pApp, "B")->m_uiManagerFlags & OV_MANAGER_OPENED);
        // C can be looked up although its Open was never called: all managers are made and listed
        // before the first one is opened.
        EXPECT_FALSE(Named(*pApp, "C")->m_uiManagerFlags & OV_MANAGER_OPENED);
        EXPECT_EQ(pApp->m_iOnStartCalls, 0);
        EXPECT_EQ(pApp->m_iRunState, OV_RUN_STATE_STOPPED);
    });
}

// The platform layer comes before everything else in Start. When it fails, no manager has been
// constructed, so the manager list is empty and the log has no entries.
TEST(OvAppStartUp, AFailingPlatformStopsStartUpAtOnce)
{
    RunIsolated([] {
        auto* pRecords = new Records;
        pRecords->Manager("A", &MakeStandIn<RecordingManager, 1>);
        CountingPlatformLayer layer;
        layer.m_iInitResult = 0;
        OvSetPlatformLayer(&layer);
        auto* pApp = new TestApp;
        EXPECT_EQ(pApp->Start(), 0);
        EXPECT_TRUE(g_Log.empty());
        EXPECT_EQ(pApp->GetFirstManager(), nullptr);
        EXPECT_EQ(pApp->m_Arguments.GetCount(), 0);
    });
}

TEST(OvAppStartUp, TwoRecordsOfOneNameMakeOneManager)
{
    RunIsolated([] {
        auto* pRecords = new Records;
        // The two records share the name but not the id, which lets the checks below tell which of
        // them was registered with the manager.
        OV_RTTI* pFirst = pRecords->Manager("Dup", &MakeStandIn<RecordingManager, 1>, "ODP1");
        OV_RTTI* pSecond = pRecords->Manager("Dup", &MakeStandIn<RecordingManager, 2>, "ODP2");
        auto* pApp = new TestApp;
        ASSERT_EQ(pApp->Start(), 1);
        // One construction over both factories together; which of the two ran is settled by the
        // m_bShared checks below.
        EXPECT_EQ(g_aiConstructed[1] + g_aiConstructed[2], 1);
        int iListed = 0;
        for (OvManagerBase* pManager = pApp->GetFirstManager(); pManager; pManager = pManager->m_pNextManager)
            iListed += std::strcmp(pManager->GetNameOrDefault(), "Dup") == 0;
        EXPECT_EQ(iListed, 1);
        // Both slots hold the one manager; the later-registered record builds
        // first (the class list runs newest first) and the other shares it.
        EXPECT_EQ(*pFirst->GetManagerSlot(), *pSecond->GetManagerSlot());
        EXPECT_EQ(pSecond->m_bShared, 0);
        EXPECT_EQ(pFirst->m_bShared, 1);
        auto* pManager = static_cast<OvManagerBase*>(*pFirst->GetManagerSlot());
        EXPECT_EQ(pManager->FindClassOfId(Id("ODP1")), nullptr) << "a sharing record is not registered";
        EXPECT_EQ(pManager->FindClassOfId(Id("ODP2")), pSecond);
        // A shared manager is opened once, not once for each record that points to it.
        EXPECT_EQ(LogOf({"Dup"}, {"Open"}).size(), 1u);
    });
}

// Two starts, both asked to begin paused. The pause request reaches the clock in each, but only
// the alternate mode also lets the clock take part in debug rendering.
TEST(OvAppStartUp, StartMarksTheCameraAndPrimesTheClock)
{
    RunIsolated([] {
        auto* pRecords = new Records;
        AddFrameManagers(*pRecords);
        pRecords->Manager("OvClockManager", &MakePlain<ClockStandIn>, "OCLM");
        auto* pApp = new TestApp;
        pApp->m_bStartPaused = 1;
        ASSERT_EQ(pApp->Start(), 1);
        auto* pCamera = dynamic_cast<CameraStandIn*>(pApp->GetCachedManager(OvCached_Camera));
        ASSERT_NE(pCamera, nullptr);
        // The initial 0x10 with bit 0x02 added by Start gives 0x12.
        EXPECT_EQ(pCamera->m_uiState, 0x12u);
        auto* pClock = dynamic_cast<ClockStandIn*>(pApp->GetCachedManager(OvCached_Clock));
        ASSERT_NE(pClock, nullptr);
        EXPECT_EQ(pClock->m_bPauseRequest, 1);
        EXPECT_EQ(pClock->m_fFrameTime, 0.0f) << "the first frame sees zero time";
        EXPECT_FALSE(pClock->m_uiBaseFlags & Bnf_ActiveDebugRender);

        // The core reads the clock's published values through the application.
        pClock->m_fFrameTime = 0.25f;
        // Each field gets a value of its own, so a getter that read the wrong one would show up.
        // 0.25 and 0.5 are exact in binary, which makes the plain equality checks below valid.
        pClock->m_uiSeconds = 12;
        pClock->m_fSecondFraction = 0.5f;
        pClock->m_uiFrameCount = 7;
        EXPECT_EQ(pApp->GetFrameTime(), 0.25f);
        EXPECT_EQ(pApp->GetSeconds(), 12u);
        EXPECT_EQ(pApp->GetFrameCount(), 7u);
        EXPECT_EQ(pApp->GetSecondFraction(), 0.5f);
        // The year comes from the clock class above, which proves that the date is asked from the
        // clock manager and not taken from the system.
        EXPECT_EQ(pApp->GetDateTime().m_iYear, 2009);
    });
    RunIsolated([] {
        auto* pRecords = new Records;
        AddFrameManagers(*pRecords);
        pRecords->Manager("OvClockManager", &MakePlain<ClockStandIn>, "OCLM");
        auto* pApp = new TestApp;
        pApp->m_bStartPaused = 1;
        // Alone responsible for the differences in this second start: the run state becomes
        // ALTERNATE instead of RUNNING, and the clock's debug render flag is set.
        pApp->m_bAlternateMode = 1;
        ASSERT_EQ(pApp->Start(), 1);
        EXPECT_EQ(pApp->m_iRunState, OV_RUN_STATE_ALTERNATE);
        auto* pClock = dynamic_cast<ClockStandIn*>(pApp->GetCachedManager(OvCached_Clock));
        ASSERT_NE(pClock, nullptr);
        EXPECT_TRUE(pClock->m_uiBaseFlags & Bnf_ActiveDebugRender) << "it may draw \"Paused\"";
    });
}

// --- Searches -------------------------------------------------------------------------------

TEST(OvAppSearches, FindManagersClassesAndNodes)
{
    RunIsolated([] {
        // Puts M1 directly ahead of M2 in the sorted list. The searches walk that list, so the
        // expected results for the name "Q", present in both managers, depend on these two
        // numbers.
        g_aConfig[1].iPriority = -700;
        g_aConfig[2].iPriority = -699;
        auto* pRecords = new Records;
        AddFrameManagers(*pRecords);
        pRecords->Manager("M1", &MakeStandIn<RecordingManager, 1>, "OM1_");
        pRecords->Manager("M2", &MakeStandIn<RecordingManager, 2>, "OM2_");
        OV_RTTI* pThingManagerRecord = pRecords->Manager("OvThingManager", &MakeStandIn<RecordingManager, 3>, "OTHM");
        // The class below is registered with the slot of its manager. This shared slot is what
        // links the class to OvThingManager in every search by class.
        OvNodeBase** ppThingSlot = pThingManagerRecord->GetManagerSlot();
        TestThing::s_pRecord =
            pRecords->Add(OV_CLASS_KIND_NODE, "OvTestThing", &OvDefNode::s_Rtti, "OTTH", ppThingSlot, &MakePlain<TestThing>);
        auto* pApp = new TestApp;
        ASSERT_EQ(pApp->Start(), 1);
        OvManagerBase* pM1 = Named(*pApp, "M1");
        OvManagerBase* pM2 = Named(*pApp, "M2");
        OvManagerBase* pThings = Named(*pApp, "OvThingManager");
        ASSERT_TRUE(pM1 && pM2 && pThings);

        // Nodes: M1 holds a definition and an instance named "Both" and an instance
        // "Q"; M2 holds a definition "Q" and a delete-pending definition tagged "TagA".
        auto MakeDef = [](OvManagerBase* pManager, const char* pcName, const char* pcTag) {
            auto* pDef = new OvDefNode;
            pDef->AddRef();
            pDef->SetName(pcName);
            if (pcTag)
                pDef->SetTag(pcTag);
            // The reference taken above is the only one: the counts checked later are 1, so adding
            // a node to a manager does not raise its count. The same holds for the instances added
            // below.
            pManager->AddDefNode(pDef);
            return pDef;
        };
        auto MakeInstance = [](OvManagerBase* pManager, const char* pcName) {
            auto* pNode = new OvSgNode;
            pNode->AddRef();
            pNode->SetName(pcName);
            pManager->AddSgNode(pNode);
            return pNode;
        };
        OvDefNode* pBothDef = MakeDef(pM1, "Both", "tagged");
        MakeInstance(pM1, "Both");
        OvSgNode* pQInstance = MakeInstance(pM1, "Q");
        MakeDef(pM2, "Q", nullptr);
        OvDefNode* pTagged = MakeDef(pM2, "Gone", "TagA");
        // The node is marked for deletion but still listed, to show that the tag search does not
        // pass over such nodes.
        pTagged->m_uiExtFlags |= Bnf_DeletePending;

        struct NodeCase
        {
            const char* pcWhat;
            OvNodeBase* pFound;
            OvNodeBase* pExpected;
        };
        // The searches run while the table is built, in the order written. "Q" gives M1's instance
        // although M2 has a definition of that name: both kinds of node are searched in one
        // manager before the next manager is looked at. "taga" finds "TagA", so tags are compared
        // without regard to case.
        const NodeCase nodeCases[] = {
            {"FindNodeByName Both: definitions first", pApp->FindNodeByName("Both"), pBothDef},
            {"FindNodeByName Q: manager by manager", pApp->FindNodeByName("Q"), pQInstance},
            {"FindNodeByName unknown", pApp->FindNodeByName("Nothing"), nullptr},
            {"FindNodeByTag skips nothing", pApp->FindNodeByTag("taga"), pTagged},
            {"FindNodeByTag unknown", pApp->FindNodeByTag("TagB"), nullptr},
            {"FindNodeByPartialName", pApp->FindNodeByPartialName("bot", 0), pBothDef},
        };
        for (const NodeCase& c : nodeCases)
        {
            EXPECT_EQ(c.pFound, c.pExpected) << c.pcWhat;
            // Each find returns a reference the caller must give back. Without this the counts
            // checked after the loop would stay above 1.
            OvNodeBase::Release(c.pFound);
        }
        // Each hit was a counted reference, given back above.
        EXPECT_EQ(pBothDef->GetRefCount(), 1);
        EXPECT_EQ(pQInstance->GetRefCount(), 1);
        EXPECT_EQ(pTagged->GetRefCount(), 1);

        // Both are filled in by calls inside the table below, so they have to be declared before
        // it and can only be checked after it.
        OvNodeBase* pOut = nullptr;
        const OvClassId* pOutId = nullptr;
        struct ManagerCase
        {
            const char* pcWhat;
            OvManagerBase* pFound;
            OvManagerBase* pExpected;
        };
        // Exact names are compared with case, partial names without it. A partial name also
        // matches the classes a manager looks after: "testthing" finds the thing manager through
        // OvTestThing. Empty and null text match nothing rather than the first manager.
        const ManagerCase managerCases[] = {
            {"FindManager OvUIManager", pApp->FindManager("OvUIManager"), nullptr},
            {"cached UI", pApp->GetCachedManager(OvCached_UI), nullptr},
            {"cached statistics", pApp->GetCachedManager(OvCached_Stats), nullptr},
            {"cached network", pApp->GetCachedManager(OvCached_Network), nullptr},
            {"cached camera", pApp->GetCachedManager(OvCached_Camera), Named(*pApp, "OvCameraManager")},
            {"FindManager is case-sensitive", pApp->FindManager("m1"), nullptr},
            {"partial name ignores case", pApp->FindManagerByPartialName("tHINGman"), pThings},
            {"partial name of a managed class", pApp->FindManagerByPartialName("testthing"), pThings},
            {"partial name: empty text", pApp->FindManagerByPartialName(""), nullptr},
            {"partial name: null text", pApp->FindManagerByPartialName(nullptr), nullptr},
            {"FindManagerOfClassId", pApp->FindManagerOfClassId(Id("OTTH")), pThings},
            {"FindManagerAndClassOfClassId", pApp->FindManagerAndClassOfClassId(Id("OTTH"), &pOutId), pThings},
            {"FindClassInManager", pApp->FindClassInManager(Id("OTHM"), Id("OTTH"), nullptr), pThings},
            {"FindClassInManager without the class", pApp->FindClassInManager(Id("OM1_"), Id("OTTH"), nullptr),
             nullptr},
            {"FindManagerOfDefNode", pApp->FindManagerOfDefNode(OvString("Q"), &pOut), pM2},
            {"FindManagerOfSgNode", pApp->FindManagerOfSgNode(OvString("Q"), nullptr), pM1},
        };
        for (const ManagerCase& c : managerCases)
            EXPECT_EQ(c.pFound, c.pExpected) << c.pcWhat;
        ASSERT_NE(pOutId, nullptr);
        EXPECT_EQ(*pOutId, Id("OTTH"));
        ASSERT_NE(pOut, nullptr);
        EXPECT_STREQ(pOut->GetName(), "Q");
        EXPECT_EQ(pApp->GetCachedManager(OvCached_Network), nullptr);

        // Collecting appends once per occurrence.
        OvPtrArray holders;
        // An entry is put in beforehand to show that collecting adds to the array and does not
        // clear it. The node adds its one holder, M1, and the application object, which no manager
        // lists, adds nothing: 1 + 1 + 0 = 2.
        holders.Append(static_cast<void*>(pM2));
        pApp->CollectManagersHoldingNode(pQInstance, &holders);
        pApp->CollectManagersHoldingNode(pApp, &holders);
        ASSERT_EQ(holders.GetCount(), 2u);
        EXPECT_EQ(holders.Get(1), pM1);
        GrowArrayFree(&holders);

        // Classes: found only while the record's manager slot holds a manager.
        EXPECT_EQ(pApp->FindClassByName(OvString("OvTestThing")), TestThing::s_pRecord);
        // Compares addresses, not values: the function returns a pointer into the record's header,
        // valid only as long as the record lives.
        EXPECT_EQ(pApp->FindClassIdByName(OvString("OvTestThing")), &TestThing::s_pRecord->GetHeader()->m_cClassId);
        EXPECT_EQ(pApp->FindClassByName(OvString("ovtestthing")), nullptr);
        OvNodeBase* pCreated = pApp->CreateNodeByClassName(OvString("OvTestThing"), 1);
        ASSERT_NE(pCreated, nullptr);
        // The new node arrives with one reference, which belongs to the caller.
        EXPECT_EQ(pCreated->GetRefCount(), 1);
        EXPECT_NE(dynamic_cast<TestThing*>(pCreated), nullptr);
        EXPECT_EQ(pApp->CreateNodeByClassName(OvString("OvNoSuchThing"), 1), nullptr);
        // The slot is emptied for two checks and then put back. With no manager in it the class
        // can neither be found nor be used to create a node, although its record is still
        // registered.
        OvNodeBase* pSlotManager = *ppThingSlot;
        *ppThingSlot = nullptr;
        EXPECT_EQ(pApp->FindClassByName(OvString("OvTestThing")), nullptr);
        EXPECT_EQ(pApp->CreateNodeByClassName(OvString("OvTestThing"), 1), nullptr);
        *ppThingSlot = pSlotManager;
    });
}

// --- The frame ------------------------------------------------------------------------------

TEST(OvAppFrame, WithoutACameraTheRunStopsAndTheWindowIsAskedToClose)
{
    // Window and input managers are present, so the missing camera is the only reason for the
    // frame to fail. RunFrame returns 0 before the application's Update and before any window is
    // drawn, and the window manager gets a close request.
    RunIsolated([] {
        auto* pRecords = new Records;
        pRecords->Manager("OvWindowManager", &MakeStandIn<WindowStandIn, 14>, "OWIN");
        pRecords->Manager("OvInputManager", &MakeStandIn<RecordingManager, 15>, "OINP");
        auto* pApp = new TestApp;
        ASSERT_EQ(pApp->Start(), 1);
        EXPECT_EQ(pApp->RunFrame(), 0);
        EXPECT_EQ(LogOf({"OvWindowManager"}, {"Frame", "RequestClose"}),
                  (std::vector<std::string>{"OvWindowManager:RequestClose"}));
        EXPECT_EQ(pApp->m_iUpdateCalls, 0);
    });
}

TEST(OvAppFrame, RunStatesDecideWhatAFrameDoes)
{
    // 3 goes idle (7); idle frames do nothing.
    RunIsolated([] {
        auto* pRecords = new Records;
        AddFrameManagers(*pRecords);
        auto* pApp = new TestApp;
        ASSERT_EQ(pApp->Start(), 1);
        // The state is set directly. The next frame moves it on to IDLE and records GO_IDLE as the
        // previous state; further frames leave it alone. All of them return 1, so an idle
        // application keeps its loop running.
        pApp->m_iRunState = OV_RUN_STATE_GO_IDLE;
        EXPECT_EQ(pApp->RunFrame(), 1);
        EXPECT_EQ(pApp->m_iRunState, OV_RUN_STATE_IDLE);
        EXPECT_EQ(pApp->m_iPreviousRunState, OV_RUN_STATE_GO_IDLE);
        EXPECT_EQ(pApp->RunFrame(), 1);
        EXPECT_EQ(pApp->RunFrame(), 1);
        EXPECT_EQ(pApp->m_iRunState, OV_RUN_STATE_IDLE);
        EXPECT_EQ(pApp->m_iUpdateCalls, 0);
        EXPECT_TRUE(LogOf({"OvWindowManager"}, {"Frame", "RequestClose"}).empty());
        // Stop states, and states out of range, stop the run.
        for (int32_t iState : {OV_RUN_STATE_STOPPED, OV_RUN_STATE_STOP2, OV_RUN_STATE_SHUT_DOWN, -1, 8})
        {
            // Set again for each case, so a state changed by one RunFrame cannot influence the
            // next. -1 and 8 are the values just outside the known states.
            pApp->m_iRunState = iState;
            EXPECT_EQ(pApp->RunFrame(), 0) << iState;
        }
    });
    // Viewer mode: Start succeeds, skips the game's start and the camera mark, and
    // the first frame stops.
    RunIsolated([] {
        auto* pRecords = new Records;
        AddFrameManagers(*pRecords);
        auto* pApp = new TestApp;
        pApp->m_bViewerMode = 1;
        ASSERT_EQ(pApp->Start(), 1);
        EXPECT_EQ(pApp->m_iOnStartCalls, 0);
        // Still the initial 0x10, where a normal start leaves 0x12.
        EXPECT_EQ(dynamic_cast<CameraStandIn*>(pApp->GetCachedManager(OvCached_Camera))->m_uiState, 0x10u);
        EXPECT_EQ(pApp->RunFrame(), 0);
    });
    // State 5: the application's Update and the event pump, no window frame.
    RunIsolated([] {
        auto* pRecords = new Records;
        AddFrameManagers(*pRecords);
        ScriptedEvents events;
        // All three must be gone after a single frame, so the pump empties the queue and does not
        // take one event per frame.
        events.m_iQueued = 3;
        OvSetPlatformEventSource(&events);
        auto* pApp = new TestApp;
        ASSERT_EQ(pApp->Start(), 1);
        pApp->m_iRunState = OV_RUN_STATE_NO_FRAME;
        EXPECT_EQ(pApp->RunFrame(), 1);
        EXPECT_EQ(pApp->m_iUpdateCalls, 1);
        EXPECT_EQ(events.m_iQueued, 0);
        EXPECT_TRUE(LogOf({"OvWindowManager"}, {"Frame"}).empty());
        // The same application, put back to RUNNING, now also draws. Its Update count goes from 1
        // to 2, and the one "Frame" entry in the log belongs to this second frame.
        pApp->m_iRunState = OV_RUN_STATE_RUNNING;
        EXPECT_EQ(pApp->RunFrame(), 1);
        EXPECT_EQ(pApp->m_iUpdateCalls, 2);
        EXPECT_EQ(LogOf({"OvWindowManager"}, {"Frame"}).size(), 1u);
    });
}

// The flag is read before each frame, so it is still set ahead of the tenth and cleared by it. The
// counter goes up and stops at 10.
TEST(OvAppFrame, TheCountdownFlagHoldsForTenRunningFrames)
{
    RunIsolated([] {
        auto* pRecords = new Records;
        AddFrameManagers(*pRecords);
        auto* pApp = new TestApp;
        ASSERT_EQ(pApp->Start(), 1);
        pApp->StartSettleCount();
        for (int iFrame = 1; iFrame <= 10; ++iFrame)
        {
            EXPECT_EQ(pApp->m_bCountdownFlag, 1) << "during frame " << iFrame;
            ASSERT_EQ(pApp->RunFrame(), 1);
        }
        EXPECT_EQ(pApp->m_bCountdownFlag, 0);
        EXPECT_EQ(pApp->m_iCountdown, 10);
        // Idle frames do not count.
        pApp->StartSettleCount();
        pApp->m_iRunState = OV_RUN_STATE_IDLE;
        // Twelve is more than the ten frames that would clear the flag, so its survival shows that
        // idle frames are not counted.
        for (int i = 0; i < 12; ++i)
            pApp->RunFrame();
        EXPECT_EQ(pApp->m_bCountdownFlag, 1);
    });
}

// P, Q, R and S join all four lists. R, without Bnf_Enabled, is left out of every pass; S, without
// Bnf_ActiveRender, only out of Render. The flags are tested during the pass, so changing them
// does not require leaving or rejoining a list.
TEST(OvAppFrame, PassesRunInJoiningOrderAndSkipManagersWithoutTheirFlags)
{
    RunIsolated([] {
        g_aConfig[1] = {-600, 1, JOIN_ALL};   // P
        g_aConfig[2] = {-601, 1, JOIN_ALL};   // Q: opens, and so joins, first
        g_aConfig[3] = {-600, 1, JOIN_ALL};   // R: disabled
        g_aConfig[4] = {-600, 1, JOIN_ALL};   // S: does not render
        auto* pRecords = new Records;
        AddFrameManagers(*pRecords);
        pRecords->Manager("P", &MakeStandIn<RecordingManager, 1>);
        pRecords->Manager("Q", &MakeStandIn<RecordingManager, 2>);
        pRecords->Manager("R", &MakeStandIn<RecordingManager, 3>);
        pRecords->Manager("S", &MakeStandIn<RecordingManager, 4>);
        auto* pApp = new TestApp;
        ASSERT_EQ(pApp->Start(), 1);
        // Changed after Start, when the manager has already joined its lists.
        Named(*pApp, "R")->m_uiBaseFlags &= ~Bnf_Enabled;
        Named(*pApp, "S")->m_uiBaseFlags &= ~Bnf_ActiveRender;
        ASSERT_TRUE(Named(*pApp, "P")->m_uiBaseFlags & Bnf_ResetPending);

        const std::vector<std::string> names{"P", "Q", "R", "S"};
        const std::vector<std::string> passes{"Update", "PostResetUpdate", "PostUpdate", "Render", "EndFrame"};
        ASSERT_EQ(pApp->RunFrame(), 1);
        // PostResetUpdate follows directly after the Update of the same manager, before the next
        // manager updates. It is not a pass of its own, so a later manager's Update already sees
        // the earlier ones reset.
        EXPECT_EQ(LogOf(names, passes),
                  (std::vector<std::string>{"Q:Update", "Q:PostResetUpdate", "P:Update", "P:PostResetUpdate",
                                            "S:Update", "S:PostResetUpdate", "Q:PostUpdate", "P:PostUpdate",
                                            "S:PostUpdate", "Q:Render", "P:Render", "Q:EndFrame", "P:EndFrame",
                                            "S:EndFrame"}));
        EXPECT_FALSE(Named(*pApp, "P")->m_uiBaseFlags & Bnf_ResetPending);
        EXPECT_TRUE(Named(*pApp, "R")->m_uiBaseFlags & Bnf_ResetPending) << "a skipped manager keeps it";

        // The second frame is logged from scratch. The pending reset was used up by the first, so
        // PostResetUpdate no longer appears and the rest of the order is the same.
        g_Log.clear();
        ASSERT_EQ(pApp->RunFrame(), 1);
        EXPECT_EQ(LogOf(names, passes),
                  (std::vector<std::string>{"Q:Update", "P:Update", "S:Update", "Q:PostUpdate", "P:PostUpdate",
                                            "S:PostUpdate", "Q:Render", "P:Render", "Q:EndFrame", "P:EndFrame",
                                            "S:EndFrame"}));
        // Four lists hold one reference each, and at least one more is held elsewhere: 4 + 1 = 5.
        // The lower bound leaves room for other holders.
        EXPECT_GE(Named(*pApp, "P")->GetRefCount(), 5) << "each list holds a reference";
    });
}

// No application is started here, so the test can run in the main process. The list begins with
// room for 4 and grows by half when full: the fifth entry makes it 4 + 2 = 6, the seventh 6 + 3 =
// 9.
TEST(OvAppFrame, ManagerListsGrowByHalf)
{
    OvManagerList list;
    std::vector<std::unique_ptr<RecordingManager>> managers;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 7; ++i)
    {
        managers.push_back(std::make_unique<RecordingManager>());
        // The test's own reference. It keeps the count at 1 when the list lets go, so the manager
        // stays with its unique_ptr and is not deleted through its count.
        managers.back()->AddRef();
        list.Join(managers.back().get());
        capacities.push_back(list.m_uiCapacity);
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{4, 4, 4, 4, 6, 6, 9}));
    for (uint32_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(list.Get(i), managers[i].get());
        EXPECT_EQ(managers[i]->GetRefCount(), 2);
    }
    // Drops the list's reference to every entry, which takes each count from 2 back to 1.
    list.Empty();
    EXPECT_EQ(list.GetCount(), 0u);
    for (auto& pManager : managers)
        EXPECT_EQ(pManager->GetRefCount(), 1);
}

// --- Close and shutdown ------------------------------------------------------------------------

TEST(OvAppClose, CloseManagersRunsItsStepsInOrder)
{
    // Covers the whole closing sequence: the thread manager first, then the runtime data of the
    // others, then their Close, followed by the deferred deletions, the cached pointers, the pass
    // lists, the class matrix and the singletons of the records.
    RunIsolated([] {
        g_aConfig[1] = {-600, 1, JOIN_ALL};                    // A
        g_aConfig[2] = {-600, 1, JOIN_UPDATE};                 // B
        g_aConfig[3] = {-600, 1, 0};                           // Zero: base flags 0
        g_aConfig[4] = {OV_THREAD_MANAGER_PRIORITY, 1, 0};     // the thread manager
        auto* pRecords = new Records;
        AddFrameManagers(*pRecords);
        pRecords->Manager("A", &MakeStandIn<RecordingManager, 1>);
        pRecords->Manager("B", &MakeStandIn<RecordingManager, 2>);
        pRecords->Manager("Zero", &MakeStandIn<RecordingManager, 3>);
        pRecords->Manager("OvThreadManager", &MakeStandIn<RecordingManager, 4>, "OVTM");
        auto* pApp = new TestApp;
        ASSERT_EQ(pApp->Start(), 1);
        // With no base flags at all the manager is passed over: neither DeleteRuntimeData nor
        // Close appears for it in the expected log, though its record's singleton is cleared like
        // the others.
        Named(*pApp, "Zero")->m_uiBaseFlags = 0;
        ASSERT_NE(pApp->GetCachedManager(OvCached_Thread), nullptr);

        // A node whose destruction releases another: both go before the close ends.
        auto* pHeld = new ChainNode;
        pHeld->AddRef();
        auto* pHolder = new ChainNode;
        pHolder->m_pHeld = pHeld;
        pHolder->AddRef();
        // The last reference goes, but the node is only queued in the deferred-deletion list, so
        // reading it in the next line is still valid.
        OvNodeBase::Release(pHolder);
        ASSERT_TRUE(pHolder->IsDeletePending());

        g_Log.clear();
        EXPECT_EQ(pApp->CloseManagers(), 1);
        // The thread manager is closed ahead of all others and, unlike them, before its runtime
        // data is deleted. The rest run in the reverse of their opening order, B before A, and all
        // runtime data is gone before the first Close.
        EXPECT_EQ(LogOf({"A", "B", "Zero", "OvThreadManager"}, {"DeleteRuntimeData", "Close"}),
                  (std::vector<std::string>{"OvThreadManager:Close", "OvThreadManager:DeleteRuntimeData",
                                            "B:DeleteRuntimeData", "A:DeleteRuntimeData", "B:Close", "A:Close"}));
        // Destroying the holder releases the held node, which then enters the list while it is
        // being emptied. One pass over the list would miss it, so a count of 2 shows that the
        // deletions are repeated until none are left.
        EXPECT_EQ(g_iChainDestroyed, 2);
        // The list has two halves; both must be empty, since a node queued during a deletion could
        // be waiting in the other one.
        EXPECT_EQ(pApp->GetDeferredDeleteList().GetCount(0) + pApp->GetDeferredDeleteList().GetCount(1), 0u);
        for (int32_t i = 0; i < OvCached_Count; ++i)
            EXPECT_EQ(pApp->GetCachedManager(OvCachedManager(i)), nullptr) << g_apcCachedManagerNames[i];
        EXPECT_EQ(pApp->m_UpdateList.GetCount(), 0u);
        EXPECT_EQ(pApp->m_PostUpdateList.GetCount(), 0u);
        EXPECT_EQ(pApp->m_RenderList.GetCount(), 0u);
        EXPECT_EQ(pApp->m_EndFrameList.GetCount(), 0u);
        EXPECT_EQ(OvClassMatrix::GetBits(), nullptr);
        EXPECT_EQ(pApp->GetFirstManager(), nullptr);
        for (const auto& pRecord : pRecords->m_Records)
            EXPECT_EQ(pRecord->m_pSingleton, nullptr);
    });
}

TEST(OvAppClose, ShutdownClosesAndLeavesRunStateSix)
{
    RunIsolated([] {
        g_aConfig[1] = {-600, 1, JOIN_UPDATE};
        auto* pRecords = new Records;
        AddFrameManagers(*pRecords);
        pRecords->Manager("A", &MakeStandIn<RecordingManager, 1>);
        CountingPlatformLayer layer;
        OvSetPlatformLayer(&layer);
        auto* pApp = new TestApp;
        const char* apcArguments[] = {"program", "-f", "level"};
        // The cast is needed only because the parameter is char**, the type that main receives.
        pApp->SetCommandLine(3, const_cast<char**>(apcArguments));
        ASSERT_EQ(pApp->Start(), 1);
        EXPECT_EQ(pApp->m_Arguments.GetCount(), 3);
        pApp->m_StartFile = "level";
        // Shutdown returns the state it was called in, not a success code: RUNNING here. The same
        // value is kept in m_iPreviousRunState.
        EXPECT_EQ(pApp->Shutdown(), OV_RUN_STATE_RUNNING);
        EXPECT_EQ(pApp->m_iRunState, OV_RUN_STATE_SHUT_DOWN);
        EXPECT_EQ(pApp->m_iPreviousRunState, OV_RUN_STATE_RUNNING);
        EXPECT_EQ(pApp->m_iOnEndSessionCalls, 1);
        EXPECT_EQ(layer.m_iShutdowns, 1);
        EXPECT_EQ(pApp->GetName(), nullptr);
        EXPECT_TRUE(pApp->m_CommandLine.IsEmpty());
        EXPECT_TRUE(pApp->m_StartFile.IsEmpty());
        EXPECT_TRUE(pApp->m_AppName.IsEmpty());
        EXPECT_EQ(LogOf({"A"}, {"Close"}), (std::vector<std::string>{"A:Close"}));
        // The state left by Shutdown is one of the stop states, so a late call of RunFrame does
        // nothing but report the end.
        EXPECT_EQ(pApp->RunFrame(), 0);
    });
}

// Run covers the whole life of the application: Start, frames until one returns 0, then Shutdown.
TEST(OvAppClose, RunStartsFramesAndShutsDown)
{
    RunIsolated([] {
        auto* pRecords = new Records;
        AddFrameManagers(*pRecords);
        struct QuittingApp : TestApp
        {
            void Update() override
            {
                // Replaces TestApp's counter with one that ends the run on its third call. Since
                // the total stays at 3, no further Update follows once the state is STOPPED.
                if (++m_iUpdateCalls == 3)
                    m_iRunState = OV_RUN_STATE_STOPPED;
            }
        };
        auto* pApp = new QuittingApp;
        EXPECT_EQ(pApp->Run(), 1);
        EXPECT_EQ(pApp->m_iUpdateCalls, 3);
        EXPECT_EQ(pApp->m_iRunState, OV_RUN_STATE_SHUT_DOWN);
        // Shutdown was entered from STOPPED, which the application's Update had set, and not from
        // RUNNING as in the test before.
        EXPECT_EQ(pApp->m_iPreviousRunState, OV_RUN_STATE_STOPPED);
    });
}

// --- What the core asks of the application ----------------------------------------------------

TEST(OvAppCore, RequestsReachTheCachedManagers)
{
    // Each request of the core is sent through the application and then looked for in the manager
    // that should receive it. The managers are found by name, so a wrong name here would leave the
    // cached pointer null and stop at the next ASSERT.
    RunIsolated([] {
        auto* pRecords = new Records;
        AddFrameManagers(*pRecords);
        pRecords->Manager("OvSceneGraphManager", &MakePlain<SceneGraphStandIn>, "OSGR");
        pRecords->Manager("OvROSManager", &MakePlain<OverlayStandIn>, "OROS");
        pRecords->Manager("OvThreadManager", &MakePlain<ThreadsStandIn>, "OVTM");
        auto* pApp = new TestApp;
        ASSERT_EQ(pApp->Start(), 1);
        EXPECT_EQ(OvGetApplication(), pApp);
        EXPECT_EQ(OvGetApp(), pApp);

        auto* pSceneGraph = dynamic_cast<SceneGraphStandIn*>(pApp->GetCachedManager(OvCached_SceneGraph));
        ASSERT_NE(pSceneGraph, nullptr);
        auto* pNode = new OvSgNode;
        pNode->AddRef();
        pApp->AttachToSceneRoot(pNode);
        // Nodes are attached under the root with index 2; the check on root 0 shows that they do
        // not land under the first one.
        EXPECT_EQ(pSceneGraph->m_apRoots[2]->GetFirstChild(), pNode);
        EXPECT_EQ(pSceneGraph->m_apRoots[0]->GetFirstChild(), nullptr);

        auto* pWindow = dynamic_cast<WindowStandIn*>(pApp->GetCachedManager(OvCached_Window));
        ASSERT_NE(pWindow, nullptr);
        pApp->AppendDirtyTransform(pNode);
        EXPECT_EQ(pWindow->m_Dirty, (std::vector<OvSgNode*>{pNode}));
        EXPECT_EQ(pApp->IsWindowed(), 1);
        // The answer is asked from the window manager on every call and not remembered by the
        // application.
        pWindow->m_bWindowed = 0;
        EXPECT_EQ(pApp->IsWindowed(), 0);

        auto* pOverlay = dynamic_cast<OverlayStandIn*>(pApp->GetCachedManager(OvCached_ROS));
        ASSERT_NE(pOverlay, nullptr);
        EXPECT_EQ(pApp->IsDebugMode(), 7);
        pApp->ForgetNode(pNode);
        EXPECT_EQ(pOverlay->m_Forgotten, (std::vector<OvNodeBase*>{pNode}));

        auto* pThreads = dynamic_cast<ThreadsStandIn*>(pApp->GetCachedManager(OvCached_Thread));
        ASSERT_NE(pThreads, nullptr);
        auto* pDef = new OvDefNode;
        pApp->RegisterDefNode(pDef);
        EXPECT_EQ(pThreads->GetDefNodeCount(), 1u);
        pApp->UnregisterDefNode(pDef);
        EXPECT_EQ(pThreads->GetDefNodeCount(), 0u);

        pApp->SetChosenDefNode(pDef);
        // The node set as chosen definition is read back as the secondary selection; both names
        // refer to one value, separate from the selected node set below.
        EXPECT_EQ(pApp->GetSecondarySelection(), pDef);
        pApp->SetSelectedNode(pNode);
        EXPECT_EQ(pApp->GetSelectedNode(), pNode);

        // A node whose last reference goes waits in the deferred-deletion list.
        auto* pLoose = new ChainNode;
        pLoose->AddRef();
        OvNodeBase::Release(pLoose);
        EXPECT_TRUE(pApp->GetDeferredDeleteList().Contains(pLoose));
        EXPECT_EQ(pApp->GetSelectedNode(), pNode);
    });
}

// An application that is constructed but not started has no cached managers. Requests must then
// return quietly and queries give zeros, so core objects can be used before Start and in tests
// without an engine. Nothing is started, so no child process is needed.
TEST(OvAppCore, WithoutNeighboursRequestsAreSkipped)
{
    OvApp app;
    EXPECT_EQ(OvGetApplication(), &app);
    auto* pNode = new OvSgNode;
    pNode->AddRef();
    app.AttachToSceneRoot(pNode);
    app.AppendDirtyTransform(pNode);
    app.ForgetNode(pNode);
    app.RegisterDefNode(nullptr);
    EXPECT_EQ(app.IsDebugMode(), 0);
    EXPECT_EQ(app.IsWindowed(), 0);
    EXPECT_EQ(app.GetFrameTime(), 0.0f);
    EXPECT_EQ(app.GetSeconds(), 0u);
    EXPECT_EQ(app.GetFrameCount(), 0u);
    EXPECT_EQ(app.GetDateTime().m_iYear, 0);
    EXPECT_EQ(app.RunFrame(), 0) << "no camera manager";
    // The application holds itself from construction on, so its count is 1 without any caller.
    EXPECT_EQ(app.GetRefCount(), 1) << "the application's reference to itself";
    EXPECT_STREQ(app.GetName(), "Insert Application Name Here");
    EXPECT_STREQ(app.m_AppName.GetCString(), "Insert Application Name Here");
    EXPECT_EQ(app.m_iRunState, OV_RUN_STATE_STOPPED);
    EXPECT_STREQ(app.m_BaseFolder.GetCString(), ".");
    EXPECT_STREQ(app.GetDataRoot(), "");
    EXPECT_EQ(app.m_iWidth, 800);
    EXPECT_EQ(app.m_iHeight, 600);
    // Resetting an empty manager list counts as success.
    EXPECT_EQ(app.ResetManagers(), 1);
    OvNodeBase::Release(pNode);
}

// --- Project paths ------------------------------------------------------------------------------

namespace
{
// Serves as project or as workspace manager, depending on the cache entry a test puts it in.
// m_pNode null means that no document is open.
class DocumentStandIn : public OvManagerBase, public OvCurrentDocumentInterface
{
public:
    OvNodeBase* GetCurrentDocumentNode() override { return m_pNode; }
    OvNodeBase* m_pNode = nullptr;
};

class PathsStandIn : public OvManagerBase, public OvProjectPathInterface
{
public:
    int MakeAbsolutePath(const char* pcFile, const char* pcPath, char* pcOut) override
    {
        // Logs the length of the path instead of its text, which keeps the entries short even for
        // the 511-character case.
        m_Calls.push_back(std::string("abs ") + pcFile + " " + std::to_string(std::strlen(pcPath)));
        std::strcpy(pcOut, "resolved");
        return m_iResult;
    }
    int MakeRelativePath(const char* pcFile, const char* pcPath, char* pcOut, int* piFlags) override
    {
        m_Calls.push_back(std::string("rel ") + pcFile + " " + std::to_string(std::strlen(pcPath)));
        // The buffer is written even when the result is 0. That lets a test show that the
        // application ignores the text of a failed call.
        std::strcpy(pcOut, "relative");
        return m_iResult;
    }
    std::vector<std::string> m_Calls;
    int m_iResult = 1;
};

// Puts managers straight into the cache of an application that was never started, which is all the
// path functions look at. m_App is declared first and so destroyed last, after the managers its
// cache points to.
class ProjectPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pDocument = new OvDefNode;
        m_pDocument->AddRef();
        m_pDocument->SetName("Levels/Demo.ZOV");
    }
    // Runs before the members are destroyed, so the document is released while the application
    // still exists.
    void TearDown() override { OvNodeBase::Release(m_pDocument); }
    // The state with everything in place: an open document and a file manager. Tests that need
    // either one missing fill the cache themselves.
    void OpenProject()
    {
        m_Project.m_pNode = m_pDocument;
        m_App.m_apCachedManagers[OvCached_Project] = &m_Project;
        m_App.m_apCachedManagers[OvCached_File] = &m_Paths;
    }

    OvApp m_App;
    DocumentStandIn m_Project;
    DocumentStandIn m_Workspace;
    PathsStandIn m_Paths;
    OvDefNode* m_pDocument = nullptr;
    char m_acOut[OV_PROJECT_PATH_SIZE] = {};
};
}  // namespace

// The file manager is there, but with no project there is no base to resolve against. The path is
// handed back as it is, the result is 1, and the file manager is not called.
TEST_F(ProjectPathTest, WithoutAProjectThePathIsCopied)
{
    m_App.m_apCachedManagers[OvCached_File] = &m_Paths;
    EXPECT_TRUE(m_App.GetCurrentProjectFileName().IsNull());
    EXPECT_EQ(m_App.ResolveProjectPath("Data/a.ZOV", m_acOut), 1);
    EXPECT_STREQ(m_acOut, "Data/a.ZOV");
    EXPECT_EQ(m_App.MakeProjectRelativePath("Data/b.ZOV", m_acOut), 1);
    EXPECT_STREQ(m_acOut, "Data/b.ZOV");
    OvString relative;
    m_App.MakeProjectRelativeString("Data/c", relative);
    EXPECT_STREQ(relative.GetCString(), "Data/c");
    EXPECT_TRUE(m_Paths.m_Calls.empty());
}

// The limit counts the terminator: 511 characters and the zero fill 512 bytes and are passed on,
// while 512 characters fail before the file manager is called. A failure of the file manager
// itself is returned as 0 too.
TEST_F(ProjectPathTest, PathsOfFiveHundredTwelveCharactersFail)
{
    OpenProject();
    const std::string longest(511, 'p');
    const std::string tooLong(512, 'p');
    struct Case
    {
        int iFileManagerResult;
        const std::string* pPath;
        int iExpected;
        size_t uiCalls;
    };
    const Case cases[] = {
        {1, &longest, 1, 1},
        {0, &longest, 0, 1},
        {1, &tooLong, 0, 0},
    };
    for (const Case& c : cases)
    {
        m_Paths.m_iResult = c.iFileManagerResult;
        m_Paths.m_Calls.clear();
        EXPECT_EQ(m_App.ResolveProjectPath(c.pPath->c_str(), m_acOut), c.iExpected) << c.pPath->size();
        EXPECT_EQ(m_App.MakeProjectRelativePath(c.pPath->c_str(), m_acOut), c.iExpected) << c.pPath->size();
        // Twice the number in the table, because each case goes through both the absolute and the
        // relative function.
        EXPECT_EQ(m_Paths.m_Calls.size(), 2 * c.uiCalls);
    }
    m_Paths.m_iResult = 1;
    m_Paths.m_Calls.clear();
    EXPECT_EQ(m_App.ResolveProjectPath("Textures/x.tga", m_acOut), 1);
    EXPECT_STREQ(m_acOut, "resolved");
    // The document's name is the file argument, and "Textures/x.tga" has 14 characters: 8 for the
    // folder, 1 for the slash, 5 for the file.
    EXPECT_EQ(m_Paths.m_Calls, (std::vector<std::string>{"abs Levels/Demo.ZOV 14"}));

    OvString text;
    // The string version has no result code, so it falls back to the unchanged path, here one that
    // is too long for the buffer and below one the file manager refuses.
    m_App.MakeProjectRelativeString(tooLong.c_str(), text);
    EXPECT_EQ(std::string(text.GetCString()), tooLong);
    m_App.MakeProjectRelativeString("Textures/x.tga", text);
    EXPECT_STREQ(text.GetCString(), "relative");
    m_Paths.m_iResult = 0;
    m_App.MakeProjectRelativeString("Textures/x.tga", text);
    EXPECT_STREQ(text.GetCString(), "Textures/x.tga");
}

// The project manager is cached but has no document, so the question goes on to the workspace
// manager.
TEST_F(ProjectPathTest, TheWorkspaceStandsInForAMissingProject)
{
    m_Workspace.m_pNode = m_pDocument;
    m_App.m_apCachedManagers[OvCached_Project] = &m_Project;
    m_App.m_apCachedManagers[OvCached_Workspace] = &m_Workspace;
    EXPECT_STREQ(m_App.GetCurrentProjectFileName().GetCString(), "Levels/Demo.ZOV");
    EXPECT_EQ(m_pDocument->GetRefCount(), 1) << "the name is read under a reference that is given back";
    // An open document without a name still gives text, "NoName", which differs from the null
    // string returned when there is no document.
    m_pDocument->SetName(nullptr);
    EXPECT_STREQ(m_App.GetCurrentProjectFileName().GetCString(), "NoName");

    // With a project but no file manager the answer is 1, and the buffer holds the path.
    EXPECT_EQ(m_App.ResolveProjectPath("Data/x", m_acOut), 1);
    EXPECT_STREQ(m_acOut, "Data/x");
}

// The counters are kept twice, once for each parity of the frame index. The frame's duration is
// added to slot 0 of the parity that the index has after the frame.
TEST(OvAppFrame, EachRunningFrameAddsItsDurationToTheSubmittingParitysFrameCounter)
{
    RunIsolated([] {
        auto* pRecords = new Records;
        AddFrameManagers(*pRecords);
        auto* pApp = new TestApp;
        ASSERT_EQ(pApp->Start(), 1);
        // Cleared after Start, so that only the frames below can have written to the block.
        OvFrameStatCounters = OvFrameStatBlock{};
        pApp->m_iRunState = OV_RUN_STATE_RUNNING;
        ASSERT_EQ(pApp->RunFrame(), 1);
        // The frame's time went to the parity it submits into, once it ran.
        const uint32_t w = FrameBufferIndex.load() & 1u;
        const float fOne = OvFrameStatCounters.m_afCounters[w][0];
        EXPECT_GE(fOne, 0.0f);
        // The real duration is not known, so the test checks only that it is not negative and is
        // plausibly small.
        EXPECT_LT(fOne, 5.0f);
        EXPECT_EQ(OvFrameStatCounters.m_afCounters[w ^ 1u][0], 0.0f);
        ASSERT_EQ(pApp->RunFrame(), 1);
        // The index may or may not have moved between the two frames, and the test accepts both.
        // If the parity changed, the first total must be untouched; if it did not, the second
        // frame adds to it, so the total cannot be below fOne.
        const uint32_t w2 = FrameBufferIndex.load() & 1u;
        if (w2 != w)
        {
            EXPECT_EQ(OvFrameStatCounters.m_afCounters[w][0], fOne);
        }
        EXPECT_GE(OvFrameStatCounters.m_afCounters[w2][0], w2 == w ? fOne : 0.0f);
        // Idle frames add nothing; nothing else is written.
        const OvFrameStatBlock before = OvFrameStatCounters;
        pApp->m_iRunState = OV_RUN_STATE_IDLE;
        pApp->RunFrame();
        // Slot 0 is compared with the copy taken before the idle frame. Slots 1 to 4 and the
        // polygon counts must still be zero from the clearing above, so neither running nor idle
        // frames write to them.
        for (uint32_t p = 0; p < 2; ++p)
        {
            EXPECT_EQ(OvFrameStatCounters.m_afCounters[p][0], before.m_afCounters[p][0]);
            for (int i = 1; i < 5; ++i)
                EXPECT_EQ(OvFrameStatCounters.m_afCounters[p][i], 0.0f);
            EXPECT_EQ(OvFrameStatCounters.m_auiPolygons[p], 0u);
        }
    });
}
