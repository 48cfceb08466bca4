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
            float fX = 0.0f, fY = 0.0f;
            ASSERT_TRUE(DrawnMiddle(c.m_pfDesc(), c.m_pcLabel, &fX, &fY)) << name;
            TapAt(fX, fY);
            EXPECT_EQ(pScreen->m_iNextScreen, c.m_iNext) << name << ", hovered " << pScreen->m_iSelection;
            EXPECT_NE(pScreen->m_iState, State::STATE_ACTIVE) << name;
        }
    }
}
