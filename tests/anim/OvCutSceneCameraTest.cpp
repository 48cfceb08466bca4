// Cameras at the end of a cut-scene. Kept apart from the stream tests: the
// camera's header and the stream's cannot share a translation unit.
#include <gtest/gtest.h>

#include "anim/OvAnimationCutsceneManager.h"
#include "anim/OvCutSceneItem.h"
#include "anim/OvDefAnimationCutSceneNode.h"
#include "anim/OvTimeLineEvent_AnimationCutScene.h"
#include "render/gl/OvSgWindowNode.h"
#include "render/gl/OvWindowManagerBase.h"
#include "tools/pack/OvPackCutScene.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

#include "OvAnimTestFixture.h"
#include "OvCutSceneTestClasses.h"

namespace
{
OvPackCutSceneNode Node(OvPackCutSceneKind eKind, const std::string& name, int32_t iParent = -1)
{
    return OvTestCutSceneNode(eKind, name, iParent);
}
}  // namespace

// Sets up a default camera, two windows known to the window manager and a root to start cut-scenes
// under. The managers outlive a single test, so the destructor has to undo every link made here.
class OvCutSceneCameraTest : public OvAnimImageTest
{
protected:
    OvCutSceneCameraTest()
    {
        m_pManager = OvAnimationCutsceneManager::Get();
        m_pWindows = OvWindowManagerBase::Get();
        m_pCameras = OvCameraManager::Get();
        m_pDefault = new OvSgCameraNode;
        m_pDefault->AddRef();
        // The manager's link counts too, so the camera has two holders: the fixture and the
        // manager.
        OvSetCountedLink(m_pCameras->m_pDefaultCamera, m_pDefault);
        for (OvSgWindowNode*& rpWindow : m_apWindows)
        {
            rpWindow = new OvSgWindowNode;
            rpWindow->AddRef();
            m_pWindows->AddSgNode(rpWindow);
        }
        m_pRoot = new OvSgTransformNode;
        m_pRoot->AddRef();
    }
    ~OvCutSceneCameraTest() override
    {
        // Loaded cut-scenes go first, while the root, windows and cameras they refer to still
        // exist.
        m_pManager->ReleaseLoadedCutScenes();
        for (OvSgWindowNode* pWindow : m_apWindows)
        {
            pWindow->SetPendingCamera(nullptr);
            pWindow->RemoveFromTree(1, 0);
            OvNodeBase::Release(pWindow);
        }
        OvSetCountedLink(m_pCameras->m_pDefaultCamera, static_cast<OvSgCameraNode*>(nullptr));
        m_pRoot->RemoveFromTree(1, 0);
        OvNodeBase::Release(m_pRoot);
        OvNodeBase::Release(m_pDefault);
        // Runs once the fixture has let go of its nodes, and before the base destructor drains the
        // other managers.
        OvTestDrainManagers(m_App, {m_pWindows, m_pCameras});
    }
    std::string Write(const std::vector<OvPackCutSceneNode>& nodes)
    {
        // The running number gives each cut-scene a fresh name; a name already loaded would return
        // the earlier one.
        return OvTestWriteCutScene(m_Folder, "cam" + std::to_string(m_iImage++), nodes);
    }
    OvDefAnimationCutSceneNode* Find(const std::string& name) { return OvTestFindCutScene(name); }

    OvAnimationCutsceneManager* m_pManager = nullptr;
    OvWindowManagerBase* m_pWindows = nullptr;
    OvCameraManager* m_pCameras = nullptr;
    OvSgCameraNode* m_pDefault = nullptr;
    OvSgWindowNode* m_apWindows[2] = {};
    OvSgTransformNode* m_pRoot = nullptr;
};

TEST_F(OvCutSceneCameraTest, AnExportedCameraTakesOverTheDefaultCamera)
{
    const std::string name = Write({Node(OvPackCutSceneKind::Camera, "OV_FORCEEXPORT_Cam")});
    ASSERT_EQ(m_pManager->StartCutScene(name.c_str(), m_pRoot), 1);
    auto* pCamera = dynamic_cast<OvSgCameraNode*>(Find(name)->GetItem(0)->m_Instance);
    ASSERT_NE(pCamera, nullptr);
    // One window shows the default camera and the other shows none. Only the first may be switched
    // over.
    m_apWindows[0]->SetPendingCamera(m_pDefault);
    m_apWindows[1]->SetPendingCamera(nullptr);
    auto* pQueued = new OvSgCameraNode;
    pQueued->AddRef();
    m_pWindows->QueueCameraRelease(pQueued);
    m_pWindows->QueueCameraFromDefault(pQueued);
    // One reference is the test's, and each of the two queues adds one.
    EXPECT_EQ(pQueued->GetRefCount(), 3);

    ASSERT_EQ(m_pManager->StopCutScene(name.c_str(), 0), 1);
    // The stop takes the camera off the root but hands it to the window, which keeps showing it.
    EXPECT_EQ(pCamera->GetParent(), nullptr);
    EXPECT_EQ(m_apWindows[0]->GetPendingCamera(), pCamera);
    EXPECT_EQ(m_apWindows[1]->GetPendingCamera(), nullptr);
    EXPECT_EQ(m_pWindows->m_ReleaseQueue.m_uiCount, 0u);
    EXPECT_EQ(m_pWindows->m_FromDefaultQueue.m_uiCount, 0u);
    // Emptying both queues gives back their references, 3 - 2 = 1.
    EXPECT_EQ(pQueued->GetRefCount(), 1);
    m_apWindows[0]->SetPendingCamera(nullptr);
    OvNodeBase::Release(pQueued);
}

TEST_F(OvCutSceneCameraTest, StopSendsWindowsShowingAFileCameraBackToTheDefault)
{
    // A camera below an animator makes an animator item; its camera instance is
    // the animator instance's child.
    const std::string name = Write({Node(OvPackCutSceneKind::Rig, "Take::Pilot"),
                                    Node(OvPackCutSceneKind::Camera, "PilotCam", 0)});
    ASSERT_EQ(m_pManager->StartCutScene(name.c_str(), m_pRoot), 1);
    OvCutSceneItem* pItem = Find(name)->GetItem(0);
    auto* pCamera = dynamic_cast<OvSgCameraNode*>(pItem->m_Instance->GetFirstChild());
    ASSERT_NE(pCamera, nullptr);
    m_apWindows[0]->SetPendingCamera(pCamera);
    // Any non-null pointer would do here. It is stored without a reference, so it plays no part in
    // the count below.
    m_pRoot->m_pAnimator = m_pRoot;  // a cached animator the stop forgets

    ASSERT_EQ(m_pManager->StopCutScene(name.c_str(), 0), 1);
    // This camera belongs to the cut-scene and goes with it, so the window falls back to the
    // default, unlike with an exported camera.
    EXPECT_EQ(m_apWindows[0]->GetPendingCamera(), m_pDefault);
    EXPECT_EQ(m_pRoot->m_pAnimator, nullptr);
    EXPECT_EQ(m_pRoot->GetRefCount(), 2);  // the test and the item target: the root and the instance let go
    EXPECT_EQ(Find(name)->m_Root, nullptr);
}

TEST_F(OvCutSceneCameraTest, TheCutSceneEventShowsTheDefaultCameraInThePlayerView)
{
    auto* pEvent = new OvSgTimeLineEvent_AnimationCutScene;
    pEvent->AddRef();
    pEvent->CutSceneFilename = Write({Node(OvPackCutSceneKind::Camera, "OV_FORCEEXPORT_Cam")}).c_str();
    OvSetCountedLink(pEvent->m_pRoot, static_cast<OvNodeBase*>(m_pRoot));
    // Called directly, with no time line running. It starts the cut-scene and queues the default
    // camera for the player view.
    pEvent->OnStart();
    ASSERT_EQ(m_pWindows->m_PlayerViewQueue.m_uiCount, 1u);
    EXPECT_EQ(m_pWindows->m_PlayerViewQueue.m_ppItems[0], m_pDefault);
    // Started with the event's root: the exported camera hangs under it.
    EXPECT_NE(dynamic_cast<OvSgCameraNode*>(m_pRoot->GetFirstChild()), nullptr);
    pEvent->DeleteRuntimeData();   // stops the cut-scene
    EXPECT_EQ(m_pRoot->GetFirstChild(), nullptr);
    // No frame runs here to use up the queue, so the test empties it before the fixture lets go of
    // the default camera.
    m_pWindows->m_PlayerViewQueue.Empty();
    OvNodeBase::Release(pEvent);
}
