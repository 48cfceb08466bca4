/*
 * Builds a small running engine by hand for each test, lets the test draw frames through it and
 * leaves a text log to compare with the expected order of calls. SetUp resets the process-wide
 * state (log, bank index, display list selector, world window, light stacks), points three manager
 * singletons at its own objects, and links the managers into a list before it opens them. Tests
 * then add windows, nodes and cameras, which the fixture holds by reference, and call RunFrames.
 * TearDown undoes this in stages, emptying the deferred delete list between them, while the
 * application that owns that list still exists.
 */
#pragma once
// Shared set-up of the window and frame tests: a real application object with a
// clock, a thread manager (render worker, job path on), a camera manager, a
// scene graph manager, an input manager and a debug overlay stand-in, and a
// window manager that can render. Recording windows, scene nodes and neighbour
// hooks write what happens, in order, into one log.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/OvFrameBufferIndex.h"
#include "core/OvTestApplication.h"
#include "platform/OvInputDevice.h"
#include "platform/OvInputManager.h"
#include "render/OvDisplayList.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvSgWindowNode.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManager.h"
#include "runtime/OvNeighbourInterfaces.h"
#include "runtime/OvThreadManager.h"
#include "runtime/OvThreadWorkerProcessor.h"
#include "world/OvCameraManager.h"
#include "world/OvWorldRecords.h"
#include "world/OvSceneGraphManager.h"
#include "world/OvSgCameraNode.h"
#include "world/OvSgSceneNode.h"

namespace frametest
{
// The static sits in an inline function, so all test sources that include this header share one
// vector. It lasts for the whole process, which is why SetUp clears it.
inline std::vector<std::string>& Log()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

// A null node and a node without a name both give "null", so a std::string is never made from a
// null pointer.
inline std::string Name(const OvNodeBase* pNode)
{
    return pNode && pNode->GetName() ? pNode->GetName() : "null";
}

// The neighbours of later subsystems, recorded.
class RecordingHooks : public OvFrameNeighbourHooks
{
public:
    void ShadowPreUpdate() override { Log().push_back("shadow pre-update"); }
    void ShadowUpdateCascades() override { Log().push_back("shadow cascades"); }
    void ShadowWindowDrawn(uint32_t uiBank) override { Log().push_back("shadow window drawn"); }
    void SetListenerCamera(OvNodeBase* pCamera) override { Log().push_back("listener " + Name(pCamera)); }
    void OverlayRender() override { Log().push_back("overlay"); }
    void VParticleEndFrame() override { Log().push_back("vparticle end of frame"); }
    void ProjectorUpdateFrustum(OvNodeBase* pProjector) override { Log().push_back("projector " + Name(pProjector)); }
};

// A window manager that can render and whose render job and end of frame show.
class TestWindowManager : public OvWindowManagerBase
{
public:
    TestWindowManager() { m_uiExtFlags |= Bnf_Static; }
    int CanRender() const override { return m_bCanRender; }
    void Present() override
    {
        Log().push_back("present");
        OvWindowManagerBase::Present();
    }
    void EndFrame() override
    {
        // The bank is read before the base class runs, so the entry shows the bank as the frame
        // left it, whatever the base call then does to the index.
        Log().push_back("end of frame, update bank " + std::to_string(FrameBufferIndex.load()));
        OvWindowManagerBase::EndFrame();
    }
    OvInputDevice* GetDebugKeyboard() const override { return m_pKeyboard; }

    int m_bCanRender = 1;
    OvInputDevice* m_pKeyboard = nullptr;
};

// A window that logs its render and what its executions read.
class RecordingWindow : public OvSgWindowNode
{
public:
    // The camera is noted first, then the hook runs, then the base class draws. A hook can
    // therefore still change the window for this very render, but not the camera already noted. A
    // null camera is noted too, so m_RenderedWith grows by one for each call.
    void Render() override
    {
        Log().push_back("render " + Name(this));
        m_RenderedWith.push_back(GetActiveCamera());
        if (m_pOnRender)
            m_pOnRender(this);
        OvSgWindowNode::Render();
    }
    void ExecuteViews() override
    {
        // Execution reads the other bank than the one being updated. The keys are gathered before
        // the base class executes the lists; a pass holding keys 3 and 7 in bank 1 of a window
        // named Main logs "execute Main bank 1 key 3 key 7".
        const uint32_t uiBank = OtherFrameBufferIndex.load();
        std::string entry = "execute " + Name(this) + " bank " + std::to_string(uiBank);
        for (WindowRenderPass* pPass = m_aPassLists[uiBank].m_pFirst; pPass; pPass = pPass->m_pNext)
        {
            // Only head 0 of each pass is followed, so entries submitted to other queues leave no
            // key in the log. The cast drops fractions: 2.5 and 2.0 both show as 2, so tests need
            // whole keys to tell entries apart.
            for (OvDisplayListEntry* pEntry = pPass->m_apHeads[0]; pEntry; pEntry = pEntry->m_pNext)
                entry += " key " + std::to_string(int(pEntry->m_fSortKey));
        }
        Log().push_back(entry);
        OvSgWindowNode::ExecuteViews();
    }
    std::vector<OvSgCameraNode*> m_RenderedWith;
    void (*m_pOnRender)(RecordingWindow*) = nullptr;
};

// A node whose update and render are logged; its render can submit an entry to
// queue 0 whose sort key is the value given.
class RecordingNode : public OvSgNode
{
public:
    RecordingNode() { m_uiBaseFlags &= ~Bnf_ResetPending; }
    // Unlike the window above, this node does not call its base class: an update is the log entry
    // and the optional hook, nothing more. The matrix steps below are likewise only logged, so no
    // matrix is computed here.
    void Update() override
    {
        Log().push_back("update " + Name(this));
        if (m_pOnUpdate)
            m_pOnUpdate(this);
    }
    void Render() override
    {
        Log().push_back("draw " + Name(this));
        if (m_bSubmit)
        {
            // Allocation may give null. The "draw" entry is then in the log, but no key follows in
            // the window's "execute" entry.
            if (OvDisplayListEntry* pEntry = OvAllocateDisplayListEntry())
            {
                pEntry->m_fSortKey = m_fKey;
                OvSubmitDisplayListEntry(RenderList_Default_Opaque, pEntry);
            }
        }
    }
    void UpdateWorldMatrix() override { Log().push_back("world matrix " + Name(this)); }
    void PostTransformUpdate() override { Log().push_back("second step " + Name(this)); }
    int m_bSubmit = 0;
    float m_fKey = 0.0f;
    void (*m_pOnUpdate)(RecordingNode*) = nullptr;
};

// A manager of the update and post-update lists.
class RecordingManager : public OvManagerBase
{
public:
    RecordingManager() { m_uiExtFlags |= Bnf_Static; }
    void Update() override { Log().push_back("update managers"); }
    void PostUpdate() override { Log().push_back("post-update"); }
};

// Stands in the manager list for the debug overlay. Its name is set in the constructor, so it is
// in place before SetUp links the list and caches the manager pointers.
class OverlayStandIn : public OvManagerBase, public OvDebugOverlayInterface
{
public:
    OverlayStandIn()
    {
        SetName("OvROSManager");
        m_uiExtFlags |= Bnf_Static;
    }
    int IsDebugMode() const override { return m_bDebug; }
    void ForgetNode(OvNodeBase* pNode) override {}
    int m_bDebug = 0;
};

// Keys are plain switches the test sets. Update clears nothing, so a "pressed" space is reported
// on each query until the test sets m_bSpace back to 0.
class FakeKeyboard : public OvInputDevice
{
public:
    void InitMappings() override {}
    void Update() override {}
    int WasPressed(uint32_t uiKey) override { return uiKey == OV_HID_SPACE ? m_bSpace : 0; }
    int IsHeld(uint32_t uiKey) override
    {
        // && binds tighter than ||, and both tighter than ?:, so this is 1 when either asked key
        // matches its own switch; other keys give 0.
        return (uiKey == OV_HID_LEFT_CONTROL && m_bControl) || (uiKey == OV_HID_LEFT_SHIFT && m_bShift) ? 1 : 0;
    }
    int m_bSpace = 0;
    int m_bControl = 0;
    int m_bShift = 0;
};

// The caller owns the result. SetUp puts each one straight into a unique_ptr, so its lifetime is
// not left to reference counts.
template <class T>
T* MakeStatic()
{
    T* p = new T;
    p->m_uiExtFlags |= Bnf_Static;
    return p;
}
}  // namespace frametest

class FrameTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so the classes are numbered before any fixture
    // object is made.
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }

    void SetUp() override
    {
        frametest::Log().clear();
        // Starts each test from the same bank, so bank numbers in the log do not depend on the
        // tests run before.
        OvResetFrameBufferIndex();
        OvSetDisplayListSelector(-1);
        // Only the pointers are kept, without a reference; TearDown puts them back for other
        // fixtures in the same process.
        m_pSavedWindowManager = OvWindowManagerBase::s_pInstance;
        m_pSavedCameras = OvCameraManager::s_pInstance;
        m_pSavedScenes = OvSceneGraphManager::s_pInstance;
        OvGetWorldWindow() = OvWorldWindow();
        OvGetLightStacks() = OvLightStacks();

        m_pApp = std::make_unique<OvApp>();
        m_pClock.reset(frametest::MakeStatic<OvClockManager>());
        m_pThreads.reset(frametest::MakeStatic<OvThreadManager>());
        m_pThreads->SetClock(m_pClock.get());
        m_pCameras.reset(frametest::MakeStatic<OvCameraManager>());
        OvCameraManager::s_pInstance = m_pCameras.get();
        m_pScenes.reset(frametest::MakeStatic<OvSceneGraphManager>());
        OvSceneGraphManager::s_pInstance = m_pScenes.get();
        m_pInput.reset(frametest::MakeStatic<OvInputManager>());
        m_pOverlay = std::make_unique<frametest::OverlayStandIn>();
        m_pRecorder = std::make_unique<frametest::RecordingManager>();
        m_pManager = std::make_unique<frametest::TestWindowManager>();
        OvWindowManagerBase::s_pInstance = m_pManager.get();
        m_pManager->SetNeighbours(&m_Hooks);

        OvManagerBase* apManagers[] = {m_pClock.get(),  m_pCameras.get(), m_pManager.get(), m_pScenes.get(),
                                       m_pInput.get(),  m_pOverlay.get(), m_pThreads.get()};
        // Seven managers give six links, from i = 0 to 5. The list must be complete before
        // CacheManagerPointers runs, which is why AppendManagers caches again after it adds to the
        // list.
        for (size_t i = 0; i + 1 < std::size(apManagers); ++i)
            apManagers[i]->m_pNextManager = apManagers[i + 1];
        m_pApp->m_pFirstManager = apManagers[0];
        m_pApp->CacheManagerPointers();
        // The recorder is not in the manager list; it only joins the two update lists, so it is
        // reached through them alone.
        m_pApp->JoinUpdateList(m_pRecorder.get());
        m_pApp->JoinPostUpdateList(m_pRecorder.get());

        // A failed ASSERT here skips the test body, but TearDown still runs.
        ASSERT_EQ(m_pManager->Open(), 1);
        m_pCameras->CreateRuntimeData();
        ASSERT_EQ(m_pManager->CreateRuntimeData(), 1);
        ASSERT_EQ(m_pScenes->CreateRuntimeData(), 1);
    }

    void TearDown() override
    {
        // Only the fixture's own last manager is written to. The appended ones may be locals of
        // the test body, which have been destroyed by now, so they must not be touched.
        if (m_pLastBeforeAppended)
            m_pLastBeforeAppended->m_pNextManager = nullptr;
        m_pManager->SetCurrentWindow(nullptr);
        m_pCameras->SetActiveCamera(nullptr);
        // Gives back the one reference Hold took for each entry.
        for (OvNodeBase* pNode : m_Held)
            OvNodeBase::Release(pNode);
        m_Held.clear();
        // While the manager still lists its windows, so that what they let go of
        // finds its way out too.
        FlushDeferred();
        m_pManager->DeleteRuntimeData();
        m_pScenes->DeleteRuntimeData();
        m_pThreads->GetRenderWorker()->ClearBanks();
        // Each deletion step can queue more objects, so the list is emptied after it and before
        // the next manager goes.
        FlushDeferred();
        m_pCameras->DeleteRuntimeData();
        FlushDeferred();
        m_pManager->Close();
        // Empties the application's list first, as the managers belong to the fixture's pointers
        // and outlive the application. They then go in the reverse of the order SetUp made them,
        // so the thread manager goes before the clock it was given.
        m_pApp->m_pFirstManager = nullptr;
        m_pApp.reset();
        m_pManager.reset();
        m_pRecorder.reset();
        m_pOverlay.reset();
        m_pInput.reset();
        m_pScenes.reset();
        m_pCameras.reset();
        m_pThreads.reset();
        m_pClock.reset();
        OvWindowManagerBase::s_pInstance = m_pSavedWindowManager;
        OvCameraManager::s_pInstance = m_pSavedCameras;
        OvSceneGraphManager::s_pInstance = m_pSavedScenes;
        OvSetDisplayListSelector(-1);
        OvResetFrameBufferIndex();
        OvGetWorldWindow() = OvWorldWindow();
    }

    // Both banks, until both are empty (the list's FlushAll stops while bank 0 is
    // empty, whatever bank 1 holds).
    void FlushDeferred()
    {
        OvDeferredDeleteList& rList = m_pApp->GetDeferredDeleteList();
        // Flushing one bank may fill the other, so the counts are checked again after each round.
        // With counts 0 and 3, bank 1 is still flushed. The loop ends only once destruction stops
        // queueing more.
        while (rList.GetCount(0) != 0 || rList.GetCount(1) != 0)
        {
            rList.FlushBank(0);
            rList.FlushBank(1);
        }
    }

    template <class T>
    T* Hold(T* pNode)
    {
        // The extra reference keeps the pointer valid for the test until TearDown, even if a
        // manager lets the node go. The node must not be null.
        pNode->AddRef();
        m_Held.push_back(pNode);
        return pNode;
    }

    // A recording window in the manager's instance list and the render list.
    frametest::RecordingWindow* AddWindow(const char* pcName, bool bRenderList = true)
    {
        // With bRenderList false the window is known to the manager but is not in the render list.
        auto* pWindow = new frametest::RecordingWindow;
        m_pManager->AppendSgNode(pWindow);
        Hold(pWindow);
        pWindow->SetName(pcName);
        pWindow->CreateRuntimeData();
        if (bRenderList)
            m_pManager->AddWindowToRenderList(pWindow);
        return pWindow;
    }

    // Puts a test's own managers behind the application's last one and caches the
    // managers again; TearDown takes them off the list.
    void AppendManagers(std::initializer_list<OvManagerBase*> managers)
    {
        OvManagerBase* pLast = m_pApp->m_pFirstManager;
        while (pLast->m_pNextManager)
            pLast = pLast->m_pNextManager;
        // Call this once per test: a second call would store the end of the first batch here, and
        // TearDown would cut the list there instead of behind the fixture's managers.
        m_pLastBeforeAppended = pLast;
        for (OvManagerBase* pManager : managers)
        {
            pLast->m_pNextManager = pManager;
            pLast = pManager;
        }
        pLast->m_pNextManager = nullptr;
        m_pApp->CacheManagerPointers();
    }

    frametest::RecordingNode* MakeNode(const char* pcName)
    {
        auto* pNode = Hold(new frametest::RecordingNode);
        pNode->SetName(pcName);
        return pNode;
    }

    OvSgCameraNode* MakeCamera(const char* pcName)
    {
        OvSgCameraNode* pCamera = Hold(new OvSgCameraNode);
        pCamera->SetName(pcName);
        return pCamera;
    }

    void RunFrames(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
            m_pManager->RenderAllWindows();
    }

    // The log entries that start with the prefix.
    static std::vector<std::string> Filtered(const std::string& prefix)
    {
        // Keeps log order and is case-sensitive. An entry shorter than the prefix does not match,
        // and an empty prefix returns the whole log.
        std::vector<std::string> out;
        for (const std::string& s : frametest::Log())
        {
            if (s.compare(0, prefix.size(), prefix) == 0)
                out.push_back(s);
        }
        return out;
    }

    std::unique_ptr<OvApp> m_pApp;
    std::unique_ptr<OvClockManager> m_pClock;
    std::unique_ptr<OvThreadManager> m_pThreads;
    std::unique_ptr<OvCameraManager> m_pCameras;
    std::unique_ptr<OvSceneGraphManager> m_pScenes;
    std::unique_ptr<OvInputManager> m_pInput;
    std::unique_ptr<frametest::OverlayStandIn> m_pOverlay;
    std::unique_ptr<frametest::RecordingManager> m_pRecorder;
    std::unique_ptr<frametest::TestWindowManager> m_pManager;
    frametest::RecordingHooks m_Hooks;
    std::vector<OvNodeBase*> m_Held;
    OvManagerBase* m_pLastBeforeAppended = nullptr;   // the list's end before AppendManagers
    OvNodeBase* m_pSavedWindowManager = nullptr;
    OvNodeBase* m_pSavedCameras = nullptr;
    OvNodeBase* m_pSavedScenes = nullptr;
};
