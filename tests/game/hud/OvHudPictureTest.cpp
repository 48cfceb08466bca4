// The HUD on screen: the HUD package the demo writes, loaded by the real HUD
// manager, drawn by the layout view through the prim batcher into the 64 x 64
// picture window (layout pixel (x, y) lands at window pixel (x / 20, y / 11.25)).
// The blue prompt's colour shows under it once type 1 is shown, and the
// background again once a requester hides the HUD.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "game/OvAdventureGameHud.h"
#include "game/hud/OvAdventureGame_HudManager.h"
#include "render/debug/OvDebugPictureTestFixture.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvTextureManager.h"
#include "runtime/OvFileManager.h"
#include "runtime/OvTextureCreateInterface.h"
#include "tools/pack/OvUiHudPackage.h"
#include "ui/CLayoutView.h"
#include "ui/CustomTextureManager.h"
#include "ui/OvVelaToolManager.h"
#include "ui/OvVelaToolNode.h"
#include "ui/SceneManager.h"
#include "ui/UiPackage.h"

namespace
{
namespace fs = std::filesystem;

class HudPictureTest : public PrimPictureTest
{
protected:
    void SetUp() override
    {
        PrimPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterDefaultChunkHandlers();
        RegisterCustomTextureHandler();
        m_pSavedCreate = OvGetTextureCreateInterface();
        m_iSavedSizeLevel = OvTextureSizeLevel();
        OvTextureSizeLevel() = 3;
        ASSERT_EQ(OvTextureManager::Get()->Open(), 1);
        GetUiLayoutView().StartWithTargetSize(1280, 720);
        GetUiLayoutView().m_bPrimTransformSet = 0;

        fs::create_directories(m_Root);
        std::string error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeHudScreenDesc(), (m_Root / OV_HUD_LAYOUT_PATH).string(), error))
            << error;
        m_Previous = fs::current_path();
        fs::current_path(m_Root);
        m_pSavedFiles = OvFileManager::s_pInstance;
        OvFileManager::s_pInstance = nullptr;   // packages are read at once
        m_pApp->m_iRunState = OV_RUN_STATE_RUNNING;
        m_Tools.m_uiExtFlags |= Bnf_Static;
        m_pSavedTools = OvVelaToolManager::s_pInstance;
        OvVelaToolManager::s_pInstance = &m_Tools;
        m_Tools.CreateRuntimeData();
        m_pHud = std::make_unique<OvAdventureGame_HudManager>();
        m_pHud->m_uiExtFlags |= Bnf_Static;
        m_pSavedSlot = g_pHudManagerSlot;
        g_pHudManagerSlot = m_pHud.get();
        m_pNode->m_Submit = [] { SceneManager::Get().Draw(); };
    }
    void TearDown() override
    {
        if (m_pNode)
            m_pNode->m_Submit = nullptr;
        if (m_pHud)
            m_pHud->m_Hud.Shutdown();
        m_pHud.reset();
        g_pHudManagerSlot = m_pSavedSlot;
        m_Tools.DeleteRuntimeData();
        OvVelaToolManager::s_pInstance = m_pSavedTools;
        OvFileManager::s_pInstance = m_pSavedFiles;
        if (!m_Previous.empty())
            fs::current_path(m_Previous);
        fs::remove_all(m_Root);
        if (m_pApp)
        {
            m_pApp->m_iRunState = OV_RUN_STATE_STOPPED;
            OvSetTextureCreateInterface(m_pSavedCreate);
            OvTextureSizeLevel() = m_iSavedSizeLevel;
        }
        PrimPictureTest::TearDown();
    }
    // Game frames: the UI tick, the HUD's update, the window drawn.
    void Frames(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
        {
            m_Tools.GetToolNode()->RunJobPass();
            m_Tools.GetToolNode()->AdvanceTime(1.0f / 60.0f);
            m_pHud->Update();
            RunFrames(1);
        }
    }
    Rgb UnderThePrompt()
    {
        const float* r = OV_HUD_PROMPT_RECT;
        return ReadBackBufferTarget().At(int((r[0] + r[2] / 2) / 20.0f), int((r[1] + r[3] / 2) / 11.25f));
    }

    fs::path m_Root = fs::temp_directory_path() / ("hud_picture_" + std::to_string(::getpid()));
    fs::path m_Previous;
    OvTextureCreateInterface* m_pSavedCreate = nullptr;
    int m_iSavedSizeLevel = 0;
    OvVelaToolManager m_Tools;
    std::unique_ptr<OvAdventureGame_HudManager> m_pHud;
    OvNodeBase* m_pSavedFiles = nullptr;
    OvNodeBase* m_pSavedTools = nullptr;
    OvNodeBase* m_pSavedSlot = nullptr;
    int m_iRequester = 0;
};
}  // namespace

TEST_F(HudPictureTest, TheBluePromptShowsItsColourAndACoveringScreenHidesIt)
{
    Frames(3);
    ASSERT_EQ(m_pHud->m_Hud.m_bSceneShown, 1);
    const Rgb background = UnderThePrompt();
    const Rgb blue{int((OV_HUD_BLUE_COLOUR >> 16) & 0xFF), int((OV_HUD_BLUE_COLOUR >> 8) & 0xFF),
                   int(OV_HUD_BLUE_COLOUR & 0xFF)};
    ASSERT_FALSE(NearRgb(background, blue)) << background;

    m_pHud->SetInteractType(1);
    m_pHud->ShowInteractIcon(true);
    Frames(20);
    EXPECT_TRUE(NearRgb(UnderThePrompt(), blue)) << UnderThePrompt() << " not " << blue;

    m_pHud->ShowHud(&m_iRequester, false);
    Frames(3);
    EXPECT_TRUE(NearRgb(UnderThePrompt(), background)) << UnderThePrompt() << " not " << background;
}
