// Where a player clicks on the front end: the middle of each entry's and each
// back label as the written packages draw it (its text measured), clicked with
// the real pointer in a 16:9 and a 4:3 window, leads to the screen the entry names.
#include <gtest/gtest.h>

#include <string>

#include "OvMenuScreenTestFixture.h"
#include "core/OvStringIdHash.h"
#include "platform/OvMouse.h"
#include "tools/pack/OvUiFrontEndPackages.h"
#include "ui/CLayoutView.h"
#include "ui/SceneManager.h"

namespace
{
using State = OvAdventureGame_MenuBase::State;

class FrontEndHitAreasTest : public MenuScreenFixture
{
protected:
    void TearDown() override
    {
        GetUiLayoutView().m_fUiScale = 1.0f;
        MenuScreenFixture::TearDown();
    }
    // The window the pointer moves in, and the UI's horizontal stretch that its aspect gives.
    void UseWindow(int32_t iWidth, int32_t iHeight)
    {
        m_iWidth = iWidth;
        m_iHeight = iHeight;
        CocoaGame_GetVideoConfig()->mode = CocoaGameVideoMode{uint32_t(iWidth), uint32_t(iHeight), 32};
        GetUiLayoutView().m_fUiScale = (1280.0f / 720.0f) / (float(iWidth) / float(iHeight));
    }
    // A click where the layout point is drawn in the window: pressed and released between two frames.
    void ClickDrawnPoint(float fX, float fY)
    {
        const float fScale = GetUiLayoutView().m_fUiScale;
        const float fWindowX = ((fX - 640.0f) * fScale + 640.0f) / 1280.0f * float(m_iWidth);
        const float fWindowY = fY / 720.0f * float(m_iHeight);
        g_bPointerMode = 1;
        OvPlatformEvent event{};
        event.m_iKind = OV_PLATFORM_EVENT_MOUSE_MOVE;
        event.m_auiData[1] = uint32_t(int32_t(fWindowX + 0.5f));
        event.m_auiData[2] = uint32_t(m_iHeight - int32_t(fWindowY + 0.5f));
        m_pPointer->HandlePlatformEvent(&event);
        Frame();
        Press(true);
        Press(false);
        Frame();
        Frame();
    }
    void OpenScreen(int32_t iIndex)
    {
        if (m_pMenus->GetCurrentScreen())
            m_pMenus->GetCurrentScreen()->m_iState = State::STATE_IDLE;
        m_pMenus->OpenScreen(iIndex);
    }
    bool UntilIntrosDone(OvAdventureGame_MenuBase& rScreen, const char* pcTitle)
    {
        for (int i = 0; i < 600; ++i)
        {
            if (m_pMenus->GetCurrentScreen() == &rScreen && rScreen.m_iState == State::STATE_ACTIVE &&
                SceneManager::Get().IsObjectAnimationDone(StringIdHash(pcTitle)))
                return true;
            Frame();
        }
        return false;
    }

    int32_t m_iWidth = 1280;
    int32_t m_iHeight = 720;
};
}  // namespace

TEST_F(FrontEndHitAreasTest, TheMiddleOfEachLabelLeadsWhereItSaysInWideAndSquareWindows)
{
    struct Case
    {
        int32_t m_iScreen;
        const char* m_pcTitle;
        OvUiScreenDesc (*m_pfDesc)();
        const char* m_pcLabel;
        int32_t m_iNext;
    };
    const Case aCases[] = {
        {OV_MENU_MAIN, "MAIN_MENU\\SCREENTITLE", OvMakeMainMenuScreenDesc, "MAIN_MENU\\OPT05", OV_MENU_OPTIONS},
        {OV_MENU_MAIN, "MAIN_MENU\\SCREENTITLE", OvMakeMainMenuScreenDesc, "MAIN_MENU\\OPT06", OV_MENU_HELP},
        {OV_MENU_OPTIONS, "OPTIONS\\SCREENTITLE", OvMakeOptionsScreenDesc, "OPTIONS\\OPT01", OV_MENU_CONTROLS},
        {OV_MENU_OPTIONS, "OPTIONS\\SCREENTITLE", OvMakeOptionsScreenDesc, "OPTIONS\\OPT02", OV_MENU_DISPLAY},
        {OV_MENU_OPTIONS, "OPTIONS\\SCREENTITLE", OvMakeOptionsScreenDesc, "OPTIONS\\OPT03", OV_MENU_AUDIO},
        {OV_MENU_OPTIONS, "OPTIONS\\SCREENTITLE", OvMakeOptionsScreenDesc, "OPTIONS\\OPT04", OV_MENU_PROFILES},
        {OV_MENU_OPTIONS, "OPTIONS\\SCREENTITLE", OvMakeOptionsScreenDesc, "OPTIONS\\OPT05", OV_MENU_MAIN},
        {OV_MENU_AUDIO, "AUDIO\\SCREENTITLE", OvMakeAudioScreenDesc, "AUDIO\\ROW05", OV_MENU_OPTIONS},
        {OV_MENU_CONTROLS, "CONTROLS\\SCREENTITLE", OvMakeControlsScreenDesc, "CONTROLS\\ROW05", OV_MENU_OPTIONS},
        {OV_MENU_DISPLAY, "DISPLAY\\SCREENTITLE", OvMakeDisplayScreenDesc, "DISPLAY\\OPT08", OV_MENU_OPTIONS},
        {OV_MENU_EPISODES, "EPISODE_PROGRESS\\SCREENTITLE", OvMakeEpisodeMenuScreenDesc, "EPISODE_PROGRESS\\MENUOPT05",
         OV_MENU_MAIN},
    };
    UseProfile("Ann", 1, 3);
    Episodes().m_iPosition = 2;
    for (const auto& [iWidth, iHeight] : {std::pair{1280, 720}, std::pair{800, 600}})
    {
        UseWindow(iWidth, iHeight);
        for (const Case& c : aCases)
        {
            const std::string name = std::string(c.m_pcLabel) + " at " + std::to_string(iWidth) + " x " +
                                     std::to_string(iHeight);
            OvAdventureGame_MenuBase* pScreen = m_pMenus->GetScreen(c.m_iScreen);
            ASSERT_NE(pScreen, nullptr) << name;
            OpenScreen(c.m_iScreen);
            ASSERT_TRUE(UntilIntrosDone(*pScreen, c.m_pcTitle)) << name;
            const OvUiScreenDesc desc = c.m_pfDesc();
            const OvUiScreenElement* pLabel = nullptr;
            for (const OvUiScreenElement& r : desc.m_Elements)
                if (r.m_Path == c.m_pcLabel)
                    pLabel = &r;
            ASSERT_NE(pLabel, nullptr) << name;
            const int32_t iWidthDrawn = SceneManager::Get().MeasureTextObject(StringIdHash(c.m_pcLabel));
            ASSERT_GT(iWidthDrawn, 0) << name;
            // The middle of the drawn text: half its measured width (a font unit is a layout pixel) along,
            // half a line down.
            ClickDrawnPoint(pLabel->m_fX + float(iWidthDrawn) * 0.5f,
                            pLabel->m_fY + float(OvUiScreenLineHeight(pLabel->m_uiFont)) * 0.5f);
            EXPECT_EQ(pScreen->m_iNextScreen, c.m_iNext) << name << ", hovered " << pScreen->m_iSelection;
            EXPECT_NE(pScreen->m_iState, State::STATE_ACTIVE) << name;
        }
    }
}
