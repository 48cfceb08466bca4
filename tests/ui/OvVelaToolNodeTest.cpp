/*
 * Tests how UI package files are loaded, shared and released through reference-counted jobs, how
 * frame time becomes fixed UI ticks, what a render call issues, and where the manager hangs its
 * node. A loading test acquires a job, serves the queue on a separate thread and then runs job
 * passes on its own thread, where linking takes place. The tick tests share the global
 * g_fUiTickSeconds, which must be 0 before a node picks its tick length. Singletons are swapped
 * for local objects, so the saved pointer has to go back before the replacement dies.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "UiTestSupport.h"
#include "core/OV_RTTI.h"
#include "core/OvMatrix44.h"
#include "core/OvStringIdHash.h"
#include "render/OvPrimBatcher.h"
#include "render/OvRenderTestBackEnd.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManagerBase.h"
#include "runtime/OvFileManager.h"
#include "runtime/OvThreadManager.h"
#include "ui/OvVelaToolManager.h"
#include "ui/OvVelaToolNode.h"
#include "ui/SceneManager.h"
#include "world/OvSceneGraphManager.h"
#include "world/OvSgSceneNode.h"

using namespace uitest;

namespace
{
// A window manager whose refresh mode and drawing guards the tests set.
class TestWindows : public OvWindowManagerBase
{
public:
    TestWindows() { m_uiExtFlags |= Bnf_Static; }
};

class ScopedWindows
{
public:
    ScopedWindows() : m_pSaved(OvWindowManagerBase::s_pInstance) { OvWindowManagerBase::s_pInstance = &m_Windows; }
    ~ScopedWindows() { OvWindowManagerBase::s_pInstance = m_pSaved; }
    TestWindows m_Windows;
    OvNodeBase* m_pSaved;
};

// Comparing bits makes the tick length test exact to the last binary digit; memcpy reads them
// without breaking the aliasing rules.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// A read queued by the node stays queued until the test calls Serve, which makes the states
// between request, read and link observable one by one.
class OvVelaToolNodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Files.m_uiExtFlags |= Bnf_Static;
        m_pSavedFiles = OvFileManager::s_pInstance;
        OvFileManager::s_pInstance = &m_Files;
        m_pNode = new OvVelaToolNode;
        m_pNode->AddRef();
        // A package with one recorded chunk.
        OvUiPackageWriter writer;
        writer.m_Base.AddChunk("TSTJ", 4).m_Payload.Word(1);
        Write(writer, m_Folder / "Screen");
    }
    void TearDown() override
    {
        // The node goes first, while m_Files is still the singleton, because some tests leave jobs
        // in it. The check on g_pVelaToolNode shows that this was the last reference.
        OvNodeBase::Release(m_pNode);
        EXPECT_EQ(g_pVelaToolNode, nullptr);
        OvFileManager::s_pInstance = m_pSavedFiles;
    }
    // One loader pass on a thread of its own, as the loader thread would run it.
    bool Serve()
    {
        bool bServed = false;
        std::thread loader([&] { bServed = m_Files.ServeOneJob(); });
        // The join orders the write to bServed before the return, so a plain bool is enough.
        loader.join();
        return bServed;
    }
    uint32_t Registers() const
    {
        return uint32_t(std::count_if(m_Log.begin(), m_Log.end(), [](const HandlerEvent& e) { return e.m_Kind == "register"; }));
    }
    uint32_t Unregisters() const { return uint32_t(m_Log.size()) - Registers(); }

    TempFolder m_Folder{"OvVelaToolNodeTest"};
    std::vector<HandlerEvent> m_Log;
    ScopedHandler m_Handler{"TSTJ", m_Log};
    OvThreadManager m_Threads;
    OvFileManager m_Files;
    OvNodeBase* m_pSavedFiles = nullptr;
    OvVelaToolNode* m_pNode = nullptr;
};
}  // namespace

// Two acquires of one path give one job with a count of 2 and one queued read. The first release
// leaves the job linked; the second unregisters its chunk and removes it.
TEST_F(OvVelaToolNodeTest, HoldersOfOnePathShareOneJobAndTheLastReleaseFreesIt)
{
    EXPECT_EQ(g_pVelaToolNode, m_pNode);
    EXPECT_NE(ChunkHandlerMap::Find(UiFourCc("PTEX")), nullptr);
    const std::string path = m_Folder / "Screen";
    VelaToolFileJob* pJob = m_pNode->AcquireFileJob(path.c_str());
    EXPECT_EQ(m_pNode->AcquireFileJob(path.c_str()), pJob);
    EXPECT_EQ(pJob->m_iRefCount, 2);
    EXPECT_EQ(pJob->m_uiPathId, StringIdHash(path.c_str()));
    EXPECT_EQ(m_Files.m_aQueues[5].GetCount(), 1u);   // one load, in the first queue served

    // The read runs on the loader thread; the link waits for a later frame.
    EXPECT_TRUE(Serve());
    EXPECT_FALSE(Serve());
    EXPECT_TRUE(pJob->IsReadFinished());
    m_pNode->RunJobPass();   // the frame of the request
    EXPECT_EQ(pJob->m_bLoaded.load(), 0);
    EXPECT_EQ(Registers(), 0u);
    // Linking takes this second pass even though the read had finished before the first one.
    m_pNode->RunJobPass();
    EXPECT_EQ(pJob->m_bLoaded.load(), 1);
    ASSERT_EQ(Registers(), 1u);
    EXPECT_EQ(m_Log[0].m_Thread, std::this_thread::get_id());

    m_pNode->ReleaseFileJob(pJob);
    EXPECT_EQ(m_pNode->GetJobCount(), 1u);
    EXPECT_EQ(Unregisters(), 0u);
    m_pNode->ReleaseFileJob(pJob);
    EXPECT_EQ(m_pNode->GetJobCount(), 0u);
    EXPECT_EQ(Unregisters(), 1u);
    m_pNode->ReleaseFileJob(nullptr);

    // Acquiring again loads again.
    VelaToolFileJob* pAgain = m_pNode->AcquireFileJob(path.c_str());
    EXPECT_EQ(pAgain->m_iRefCount, 1);
    EXPECT_EQ(pAgain->m_bLoaded.load(), 0);
    EXPECT_TRUE(Serve());
}

TEST_F(OvVelaToolNodeTest, PathsMatchWholeAndByCaseAndTheListGrowsPastSixteen)
{
    const std::string path = m_Folder / "Screen";
    std::string upper = path;
    upper.back() = 'N';   // "ScreeN"
    VelaToolFileJob* pLower = m_pNode->AcquireFileJob(path.c_str());
    VelaToolFileJob* pUpper = m_pNode->AcquireFileJob(upper.c_str());
    EXPECT_NE(pLower, pUpper);

    // A path of 100 characters finds its own job again.
    const std::string longPath = path + "/" + std::string(100 - path.size() - 1, 'x');
    // The filler is 100 minus the path length minus the separator. The subtraction is unsigned, so
    // the temporary path may have at most 99 characters.
    ASSERT_EQ(longPath.size(), 100u);
    VelaToolFileJob* pLong = m_pNode->AcquireFileJob(longPath.c_str());
    EXPECT_EQ(m_pNode->AcquireFileJob(longPath.c_str()), pLong);
    EXPECT_EQ(pLong->m_Path, longPath);
    EXPECT_EQ(m_pNode->GetJobCount(), 3u);

    EXPECT_EQ(m_pNode->m_FileJobs.m_uiCapacity, 16u);
    // Three jobs exist already, so 14 more make 17, one past the initial capacity of 16, and force
    // the array to grow.
    for (int i = 0; i < 14; ++i)
        m_pNode->AcquireFileJob((path + std::to_string(i)).c_str());
    EXPECT_EQ(m_pNode->GetJobCount(), 17u);
    EXPECT_GT(m_pNode->m_FileJobs.m_uiCapacity, 16u);
    EXPECT_EQ(m_Files.m_aQueues[5].GetCount(), 17u);
    while (Serve())
    {
    }
}

// With no holders left, the job must still outlive its queued read. Passes leave it alone until
// the read is done, and the next pass then removes it without linking.
TEST_F(OvVelaToolNodeTest, AJobReleasedBeforeItsReadIsFinishedLaterAndNeverLinked)
{
    const std::string path = m_Folder / "Screen";
    VelaToolFileJob* pJob = m_pNode->AcquireFileJob(path.c_str());
    m_pNode->ReleaseFileJob(pJob);
    EXPECT_EQ(m_pNode->GetJobCount(), 1u);   // still queued: kept
    m_pNode->RunJobPass();
    m_pNode->RunJobPass();
    EXPECT_EQ(m_pNode->GetJobCount(), 1u);
    EXPECT_TRUE(Serve());
    m_pNode->RunJobPass();
    EXPECT_EQ(m_pNode->GetJobCount(), 0u);
    EXPECT_TRUE(m_Log.empty());   // never linked, so nothing to unregister
}

// The base part holds one TSTJ chunk and the language part another, so two register events mean
// that both were read. Index 5 selects the _IT part; -1 and 16 yield the base chunk alone.
TEST_F(OvVelaToolNodeTest, TheJobReadsTheApplicationsLanguageSet)
{
    OvUiPackageWriter writer;
    writer.m_Base.AddChunk("TSTJ", 1).m_Payload.Word(1);
    writer.m_LanguageSuffix = "_IT";
    writer.m_Language.AddChunk("TSTJ", 5).m_Payload.Word(1);
    Write(writer, m_Folder / "Lang");
    OvApp app;
    for (const auto& [iIndex, uiExpected] : {std::pair<int32_t, uint32_t>{5, 2}, {-1, 1}, {16, 1}})
    {
        m_Log.clear();
        app.m_iLanguageIndex = iIndex;
        VelaToolFileJob* pJob = m_pNode->AcquireFileJob((m_Folder / "Lang").c_str());
        ASSERT_TRUE(Serve());
        m_pNode->RunJobPass();
        m_pNode->RunJobPass();
        EXPECT_EQ(Registers(), uiExpected) << iIndex;
        // The last holder must let go here: a job still listed would be returned by the next
        // acquire with the old language's chunks.
        m_pNode->ReleaseFileJob(pJob);
    }
}

// --- Fixed tick ------------------------------------------------------------------------------

TEST(OvVelaToolTickTest, FramesBecomeFixedTicksCappedAtHalfASecond)
{
    ScopedWindows windows;
    // The tick here is 1/60 s. 0.06 s holds 3.6 ticks and gives 3. 0.05 s gives 2 rather than 3,
    // because the float nearest 1/60 is slightly too large and three of them exceed 0.05. In the
    // same way 0.3 s gives 17 and 0.5 s gives 29. A 2 s frame is cut to half a second and also
    // gives 29.
    const struct
    {
        float m_fFrame;
        uint32_t m_uiTicks;
    } cases[] = {{0.06f, 3}, {0.3f, 17}, {0.5f, 29}, {2.0f, 29}, {0.05f, 2}, {0.0f, 0}, {1.0f / 60.0f, 1}};
    for (const auto& c : cases)
    {
        // Zero makes the next AdvanceTime choose the tick length again; a value left by an earlier
        // node would be kept.
        g_fUiTickSeconds = 0.0f;
        OvVelaToolNode node;
        node.m_uiExtFlags |= Bnf_Static;
        EXPECT_EQ(node.AdvanceTime(c.m_fFrame), c.m_uiTicks) << c.m_fFrame;
        EXPECT_LT(node.m_fTimeAccumulator, g_fUiTickSeconds);
    }

    // Expected tick lengths as float bits: about 0.016683 s for mode 1, 0.02 s for mode 2,
    // 0.033333 s for mode 3 and 0.016667 s for mode 0.
    const std::pair<int32_t, uint32_t> modes[] = {{1, 0x3C88AB86}, {2, 0x3CA3D70A}, {3, 0x3D088889}, {0, 0x3C888889}};
    for (const auto& [iMode, uiBits] : modes)
    {
        g_fUiTickSeconds = 0.0f;
        windows.m_Windows.m_iRefreshMode = iMode;
        OvVelaToolNode node;
        node.m_uiExtFlags |= Bnf_Static;
        // A zero frame runs no tick but still fixes the tick length.
        node.AdvanceTime(0.0f);
        EXPECT_EQ(Bits(g_fUiTickSeconds), uiBits) << iMode;
        windows.m_Windows.m_iRefreshMode = 3 - iMode % 3;   // chosen once only
        node.AdvanceTime(0.0f);
        EXPECT_EQ(Bits(g_fUiTickSeconds), uiBits) << iMode;
    }
    g_fUiTickSeconds = 0.0f;
}

namespace
{
class TestClock : public OvClockManagerBase
{
public:
    TestClock() { m_uiExtFlags |= Bnf_Static; }
    int Open() override { return 1; }
    void Close() override {}
    uint32_t GetRandomSeed() override { return 1; }
    OvDateTime GetDateTime() override { return OvDateTime{}; }
    float ReadTimerSample() override { return m_fSample; }
    float m_fSample = 0.05f;
};
}  // namespace

// The pause brings the game's frame time to 0, yet one Update still runs 2 ticks, the number a
// 0.05 s sample gives.
TEST(OvVelaToolTickTest, APausedGameClockStillAdvancesTheUi)
{
    g_fUiTickSeconds = 0.0f;
    OvApp app;
    TestClock clock;
    clock.RequestPause();
    clock.ClockTick();
    clock.ClockTick();
    ASSERT_EQ(clock.m_fFrameTime, 0.0f);
    app.m_apCachedManagers[OvCached_Clock] = &clock;
    OvVelaToolNode node;
    node.m_uiExtFlags |= Bnf_Static;
    // The counter belongs to the shared scene manager and keeps ticks from earlier tests, so only
    // the difference counts.
    const uint32_t uiBefore = SceneManager::Get().GetTickCount();
    node.Update();
    EXPECT_EQ(SceneManager::Get().GetTickCount() - uiBefore, 2u);
    // The clock is destroyed before app, as it was declared later, so the cached pointer is
    // cleared first.
    app.m_apCachedManagers[OvCached_Clock] = nullptr;
    g_fUiTickSeconds = 0.0f;
}

// The game clock limits a frame's sample to 0.08 s and averages ten; the UI keeps
// the wall clock's pace, so an opening that lasts half a second takes half a
// second at three frames a second too.
TEST(OvVelaToolTickTest, SlowFramesAdvanceTheUiByTheTimeTheyTook)
{
    g_fUiTickSeconds = 0.0f;
    OvApp app;
    TestClock clock;
    app.m_apCachedManagers[OvCached_Clock] = &clock;
    OvVelaToolNode node;
    node.m_uiExtFlags |= Bnf_Static;
    for (int i = 0; i < 20; ++i)
        clock.ClockTick();   // a fast history to average with
    // Each frame now takes a third of a second, below the half-second cap, so three frames should
    // add about 60 ticks. Using the limited game time instead would give at most 0.24 s, or about
    // 14 ticks.
    clock.m_fSample = 1.0f / 3.0f;
    const uint32_t uiBefore = SceneManager::Get().GetTickCount();
    for (int i = 0; i < 3; ++i)
    {
        clock.ClockTick();
        node.Update();
    }
    EXPECT_LT(clock.m_fRawFrameTime, 0.08f) << "the game's own time stays limited";
    // One second of ticks at 60 Hz, less the float rounding of the last one.
    EXPECT_NEAR(double(SceneManager::Get().GetTickCount() - uiBefore), 60.0, 1.0);
    app.m_apCachedManagers[OvCached_Clock] = nullptr;
    g_fUiTickSeconds = 0.0f;
}

// --- Render --------------------------------------------------------------------------------

namespace
{
class RecordingBatcher : public OvPrimBatcher
{
public:
    void SetTransform(const OvMatrix44& matrix) override
    {
        m_Calls.push_back(std::memcmp(&matrix, &OvMatrix44::Identity, sizeof(matrix)) == 0 ? "identity" : "matrix");
    }
    void SetClipRect(const float* pafRect) override { m_Calls.push_back(pafRect ? "clip" : "noclip"); }
    std::vector<std::string> m_Calls;
};

class OvVelaToolRenderTest : public OvDisplayListFixture
{
protected:
    void SetUp() override
    {
        OvDisplayListFixture::SetUp();
        OvSetPrimBatcher(&m_Batcher);
        BeginPass(m_pWindow);
        m_Node.m_uiExtFlags |= Bnf_Static;
    }
    void TearDown() override
    {
        OvSetPrimBatcher(nullptr);
        OvDisplayListFixture::TearDown();
    }
    uint32_t EntriesNamingTheNode() const
    {
        uint32_t uiCount = 0;
        for (const OvDisplayListEntry* p = m_pWindow->GetNewestPass()->m_apHeads[0]; p; p = p->m_pNext)
            uiCount += p->m_pNode == &m_Node ? 1 : 0;
        return uiCount;
    }

    RecordingBatcher m_Batcher;
    ScopedWindows m_Windows;
    OvVelaToolNode m_Node;
};
}  // namespace

// Each off case breaks one of the three conditions and leaves the other two met, so a guard that
// was dropped shows up under its own name.
TEST_F(OvVelaToolRenderTest, DrawsAroundTheSceneManagerAndNamesItselfOnlyWhenDrawingIsOn)
{
    const struct
    {
        const char* m_pcName;
        int32_t m_bVisible, m_bNotDrawing, m_bOff;
    } offCases[] = {{"hidden", 0, 0, 0}, {"window not drawing", 1, 1, 0}, {"drawing off", 1, 0, 1}};
    for (const auto& c : offCases)
    {
        m_Node.m_bVisible = c.m_bVisible;
        m_Windows.m_Windows.m_bWindowNotDrawing = c.m_bNotDrawing;
        m_Windows.m_Windows.m_bDrawingOff = c.m_bOff;
        m_Node.Render();
        EXPECT_TRUE(m_Batcher.m_Calls.empty()) << c.m_pcName;
        EXPECT_EQ(EntriesNamingTheNode(), 0u) << c.m_pcName;
    }
    m_Node.m_bVisible = 1;
    m_Windows.m_Windows.m_bWindowNotDrawing = 0;
    m_Windows.m_Windows.m_bDrawingOff = 0;
    m_Node.Render();
    // The clip is cleared once before the scenes draw and once after, so a scene's clip cannot
    // leak into later drawing. With nothing shown, no call falls between.
    EXPECT_EQ(m_Batcher.m_Calls, (std::vector<std::string>{"identity", "noclip", "noclip"}));
    EXPECT_EQ(EntriesNamingTheNode(), 1u);
}

// --- Manager ---------------------------------------------------------------------------------

TEST(OvVelaToolManagerTest, TheNodeHangsUnderTheOverlaySceneOrNowhere)
{
    OvVelaToolManager manager;
    manager.m_uiExtFlags |= Bnf_Static;
    EXPECT_EQ(manager.m_iPriority, -920);
    EXPECT_EQ(manager.GetRtti()->GetClassId(), OvMakeClassId("OSUM"));

    // Without a scene graph manager: named, no parent.
    OvNodeBase* pSavedScenes = OvSceneGraphManager::s_pInstance;
    OvSceneGraphManager::s_pInstance = nullptr;
    ASSERT_EQ(manager.CreateRuntimeData(), 1);
    ASSERT_NE(manager.GetToolNode(), nullptr);
    EXPECT_STREQ(manager.GetToolNode()->GetName(), "VelaTool_Renderer");
    EXPECT_EQ(manager.GetToolNode()->m_pParent, nullptr);
    EXPECT_FLOAT_EQ(manager.GetLayoutView().m_fUiScale, 1.0f);   // the default 16:9 target
    manager.DeleteRuntimeData();
    EXPECT_EQ(manager.GetToolNode(), nullptr);

    {
        OvSceneGraphManager scenes;
        scenes.m_uiExtFlags |= Bnf_Static;
        OvSceneGraphManager::s_pInstance = &scenes;
        OvSgSceneNode* pOverlay = scenes.CreateScene();
        pOverlay->SetName("OverlayScene");
        ASSERT_EQ(manager.CreateRuntimeData(), 1);
        EXPECT_EQ(manager.GetToolNode()->m_pParent, pOverlay);
        manager.DeleteRuntimeData();
        // Deleting the runtime data has to unhook the node too, or the overlay scene would keep a
        // child pointer to it after it is gone.
        EXPECT_EQ(pOverlay->m_pFirstChild, nullptr);
        OvNodeBase::Release(pOverlay);
        // Put back while scenes still exists, so the singleton is not left pointing at a destroyed
        // local.
        OvSceneGraphManager::s_pInstance = pSavedScenes;
    }
    manager.Close();
    EXPECT_EQ(manager.GetGlobalTextures().m_bClosed, 1u);
    RegisterCustomTextureHandler();
}
