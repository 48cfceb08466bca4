// A label end to end: a project XML written by the test is loaded through the
// project manager, which makes the label's definition and instance through the
// gadget manager's class records; the instance is placed in the picture's scene,
// composes its text in the scene's update and draws it through the real overlay
// while the window renders. The default camera looks down +z from the origin, so
// a label at (0, 0, 5) hanging centred below its point covers the lower middle
// of the 64 x 64 picture, and one at (0, 0, -5) lies behind the camera and draws nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "OvDebugPictureTestFixture.h"
#include "render/debug/OvGadgetManager.h"
#include "render/debug/OvLabelNodes.h"
#include "runtime/OvFileManager.h"
#include "tools/overlay/OvROSManager.h"
#include "world/OvDefProjectNode.h"
#include "world/OvProjectManager.h"
#include "world/OvSgSceneNode.h"
#include "world/OvWorkspaceManager.h"

namespace
{
const Rgb kBlack{0, 0, 0};

std::string LabelProject(float fZ)
{
    return "<OrvaneKilnProject>"
           "<D-OGTM-OGGL><OvNodeName>Sign</OvNodeName><OvDefLabel><Label>MMMM\\nMMMM</Label>"
           "<Colour>1 1 1 1</Colour><Alignment>3</Alignment><fScale>1</fScale></OvDefLabel></D-OGTM-OGGL>"
           "<I-OGTM-OGGl><OvNodeName>SignLabel</OvNodeName><OvParent>OSCM-OSCN:PrimPictureScene</OvParent>"
           "<OvSgTransformNode><m_LocalToWorld>"
           "1 0 0 0 0 1 0 0 0 0 1 0 0 0 " +
           std::to_string(fZ) +
           " 1</m_LocalToWorld></OvSgTransformNode><OvSgLabel><fScaleMul>1</fScaleMul></OvSgLabel>"
           "<OvDefNodeName>Sign</OvDefNodeName></I-OGTM-OGGl>"
           "</OrvaneKilnProject>";
}
}  // namespace

class OvLabelPictureTest : public DebugPictureTest
{
protected:
    void SetUp() override
    {
        DebugPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pWindow->SetViewport(0.0f, 0.0f, 1000.0f, 1000.0f);
        m_pWindow->m_PackedClearColour = OvRGBA(0, 0, 0, 255);
        m_pWindow->ClearColour = OvfRGBA(0.0f, 0.0f, 0.0f, 1.0f);
        m_pWindows->SetOverlayTarget(m_pWindow);
        m_pWindows->DefaultTargetWidth = kPictureSize;
        m_pWindows->DefaultTargetHeight = kPictureSize;

        m_pSavedOverlay = OvROSManager::s_pInstance;
        m_pOverlay = new OvROSManager;
        m_pOverlay->m_uiExtFlags |= Bnf_Static;
        OvROSManager::s_pInstance = m_pOverlay;
        ASSERT_EQ(m_pOverlay->Open(), 1);
        ASSERT_EQ(m_pOverlay->CreateRuntimeData(), 1);
        m_pApp->m_apCachedManagers[OvCached_ROS] = m_pOverlay;
        m_pCameras->SetActiveCamera(m_pCameras->GetDefaultCamera());

        // The loader finds the gadget manager by the class ids of the entries.
        m_pGadgets = OvGadgetManager::Get();
        m_pProjects = OvProjectManager::Get();
        m_pWorkspaces = OvWorkspaceManager::Get();
        m_pFiles = OvFileManager::Get();
        ASSERT_TRUE(m_pGadgets && m_pProjects && m_pWorkspaces && m_pFiles);
        OvManagerBase* pLast = m_pApp->m_pFirstManager;
        while (pLast->m_pNextManager)
            pLast = pLast->m_pNextManager;
        m_pChainEnd = pLast;
        pLast->m_pNextManager = m_pGadgets;
        m_pGadgets->m_pNextManager = m_pProjects;
        m_pProjects->m_pNextManager = m_pWorkspaces;
        m_pWorkspaces->m_pNextManager = m_pFiles;
        m_pFiles->m_pNextManager = nullptr;
        m_pApp->m_apCachedManagers[OvCached_Project] = m_pProjects;
        m_pApp->m_apCachedManagers[OvCached_Workspace] = m_pWorkspaces;
        m_pApp->m_apCachedManagers[OvCached_File] = m_pFiles;
        // The picture's own scene graph manager lists the scene class, so that an
        // entry can name the picture's scene as its parent.
        OvSgSceneNode::s_Rtti.RegisterWithManager();
    }

    void TearDown() override
    {
        if (m_pLabel)
        {
            m_pLabel->RemoveFromTree(1, 0);
            OvNodeBase::Release(m_pLabel);
        }
        OvNodeBase::Release(m_pProject);
        if (m_pChainEnd)
            m_pChainEnd->m_pNextManager = nullptr;
        if (m_pOverlay)
        {
            m_pApp->m_apCachedManagers[OvCached_ROS] = nullptr;
            m_pOverlay->Close();
            m_pOverlay->DeleteRuntimeData();
            m_pApp->m_UpdateList.Empty();
            m_pApp->m_RenderList.Empty();
            m_pApp->m_EndFrameList.Empty();
            delete m_pOverlay;
            OvROSManager::s_pInstance = m_pSavedOverlay;
        }
        if (m_pWindows)
            m_pWindows->SetOverlayTarget(nullptr);
        DebugPictureTest::TearDown();
    }

    // Loads the project and hangs its label in the picture's scene.
    void LoadLabelAt(float fZ)
    {
        const std::filesystem::path path = m_Folder / "labels.zov";
        std::ofstream(path) << LabelProject(fZ);
        m_pProject = m_pProjects->LoadProjectFile(path.string().c_str(), 0, nullptr, nullptr, 0);
        m_pWorkspaces->FinishLoad();
        ASSERT_NE(m_pProject, nullptr);
        OvSgNode* pFound = m_pGadgets->FindSgNodeByName("SignLabel");
        m_pLabel = dynamic_cast<OvSgLabel*>(pFound);
        ASSERT_NE(m_pLabel, nullptr) << "the instance is made by its class record";
        auto* pDef = dynamic_cast<OvDefLabel*>(m_pLabel->GetDefinition());
        ASSERT_NE(pDef, nullptr);
        EXPECT_EQ(pDef->Alignment, 3u) << "TopCentre, read from the file";
        EXPECT_EQ(m_pLabel->GetParent(), m_pScene) << "placed under the scene its entry names";
    }

    int CountLit(const Frame& frame)
    {
        int iLit = 0;
        for (int32_t iY = 0; iY < kPictureSize; ++iY)
            for (int32_t iX = 0; iX < kPictureSize; ++iX)
                iLit += NearRgb(frame.At(iX, iY), kBlack) ? 0 : 1;
        return iLit;
    }

    OvROSManager* m_pOverlay = nullptr;
    OvNodeBase* m_pSavedOverlay = nullptr;
    OvGadgetManager* m_pGadgets = nullptr;
    OvProjectManager* m_pProjects = nullptr;
    OvWorkspaceManager* m_pWorkspaces = nullptr;
    OvFileManager* m_pFiles = nullptr;
    OvManagerBase* m_pChainEnd = nullptr;
    OvDefProjectNode* m_pProject = nullptr;
    OvSgLabel* m_pLabel = nullptr;
};

TEST_F(OvLabelPictureTest, ALoadedLabelDrawsItsTextAtTheProjectionOfItsPosition)
{
    LoadLabelAt(5.0f);
    RunFrames(3);
    EXPECT_EQ(m_pLabel->GetDisplayText(), "MMMM\nMMMM");
    const Frame frame = ReadBackBufferTarget();
    // Two lines of M's centred below the middle of the picture.
    int iLitNearMiddle = 0;
    for (int32_t iY = 16; iY < 48; ++iY)
        for (int32_t iX = 16; iX < 48; ++iX)
            iLitNearMiddle += NearRgb(frame.At(iX, iY), kBlack) ? 0 : 1;
    EXPECT_GT(iLitNearMiddle, 20);
    EXPECT_TRUE(NearRgb(frame.At(1, 1), kBlack)) << frame.At(1, 1);
}

TEST_F(OvLabelPictureTest, ALabelBehindTheCameraDrawsNothing)
{
    LoadLabelAt(-5.0f);
    RunFrames(3);
    EXPECT_EQ(m_pLabel->GetDisplayText(), "MMMM\nMMMM");
    EXPECT_EQ(CountLit(ReadBackBufferTarget()), 0);
}
