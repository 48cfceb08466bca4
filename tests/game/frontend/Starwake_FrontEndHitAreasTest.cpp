// Where a player clicks on the front end: the middle of each entry's and each
// back label as the written packages draw it (its text measured), clicked with
// the real pointer in a 16:9 and a 4:3 window, leads to the screen the entry names.
#include <gtest/gtest.h>

#include <string>

#include "OvMenuScreenTestFixture.h"
#include "core/OvStringIdHash.h"
#include "platform/OvKeyboard.h"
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

// A list entry is also clicked anywhere on the highlight bar it shows when
// hovered: near the bar's bottom right corner, far right of the entry's word.
TEST_F(FrontEndHitAreasTest, TheMiddleOfEachLabelLeadsWhereItSaysInWideAndSquareWindows)
{
    struct Case
    {
        int32_t m_iScreen;
        const char* m_pcTitle;
        OvUiScreenDesc (*m_pfDesc)();
        const char* m_pcLabel;
        int32_t m_iNext;
        const char* m_pcRow;   // the highlight's label for a list entry, or null
    };
    const Case aCases[] = {
        {OV_MENU_MAIN, "MAIN_MENU\\SCREENTITLE", OvMakeMainMenuScreenDesc, "MAIN_MENU\\OPT05", OV_MENU_OPTIONS, "OPT05"},
        {OV_MENU_MAIN, "MAIN_MENU\\SCREENTITLE", OvMakeMainMenuScreenDesc, "MAIN_MENU\\OPT06", OV_MENU_HELP, "OPT06"},
        {OV_MENU_OPTIONS, "OPTIONS\\SCREENTITLE", OvMakeOptionsScreenDesc, "OPTIONS\\OPT01", OV_MENU_CONTROLS, "OPT01"},
        {OV_MENU_OPTIONS, "OPTIONS\\SCREENTITLE", OvMakeOptionsScreenDesc, "OPTIONS\\OPT02", OV_MENU_DISPLAY, nullptr},
        {OV_MENU_OPTIONS, "OPTIONS\\SCREENTITLE", OvMakeOptionsScreenDesc, "OPTIONS\\OPT03", OV_MENU_AUDIO, "OPT03"},
        {OV_MENU_OPTIONS, "OPTIONS\\SCREENTITLE", OvMakeOptionsScreenDesc, "OPTIONS\\OPT04", OV_MENU_PROFILES, nullptr},
        {OV_MENU_OPTIONS, "OPTIONS\\SCREENTITLE", OvMakeOptionsScreenDesc, "OPTIONS\\OPT05", OV_MENU_MAIN, "OPT05"},
        {OV_MENU_AUDIO, "AUDIO\\SCREENTITLE", OvMakeAudioScreenDesc, "AUDIO\\ROW05", OV_MENU_OPTIONS, nullptr},
        {OV_MENU_CONTROLS, "CONTROLS\\SCREENTITLE", OvMakeControlsScreenDesc, "CONTROLS\\ROW05", OV_MENU_OPTIONS, nullptr},
        {OV_MENU_DISPLAY, "DISPLAY\\SCREENTITLE", OvMakeDisplayScreenDesc, "DISPLAY\\OPT08", OV_MENU_OPTIONS, nullptr},
        {OV_MENU_EPISODES, "EPISODE_PROGRESS\\SCREENTITLE", OvMakeEpisodeMenuScreenDesc, "EPISODE_PROGRESS\\MENUOPT05",
         OV_MENU_MAIN, "OPT05"},
    };
    UseProfile("Ann", 1, 3);
    Episodes().m_iPosition = 2;
    for (const auto& [iWidth, iHeight] : {std::pair{1280, 720}, std::pair{800, 600}})
    {
        UseWindow(iWidth, iHeight);
        for (const Case& c : aCases)
        {
            const OvUiScreenDesc desc = c.m_pfDesc();
            for (const bool bRowEnd : {false, true})
            {
                if (bRowEnd && !c.m_pcRow)
                    continue;
                const std::string name = std::string(bRowEnd ? "the far end of the row of " : "the middle of ") +
                                         c.m_pcLabel + " at " + std::to_string(iWidth) + " x " +
                                         std::to_string(iHeight);
                OvAdventureGame_MenuBase* pScreen = m_pMenus->GetScreen(c.m_iScreen);
                ASSERT_NE(pScreen, nullptr) << name;
                OpenScreen(c.m_iScreen);
                ASSERT_TRUE(UntilIntrosDone(*pScreen, c.m_pcTitle)) << name;
                float fX = -1.0f, fY = -1.0f;
                if (!bRowEnd)
                    ASSERT_TRUE(DrawnMiddle(desc, c.m_pcLabel, &fX, &fY)) << name;
                else
                {
                    // The bar: the highlight's quad where its label for the entry places it.
                    const std::string label = c.m_pcLabel;
                    const std::string scene = label.substr(0, label.find('\\'));
                    for (const OvUiScreenElement& bar : desc.m_Elements)
                        if (bar.m_Path == scene + "\\HILITE_POS")
                            for (const OvUiScreenLabel& place : bar.m_Labels)
                                if (place.m_Name == c.m_pcRow && place.m_bPlaced)
                                {
                                    fX = place.m_fX + bar.m_fWidth - 8.0f;
                                    fY = place.m_fY + bar.m_fHeight - 5.0f;
                                }
                    ASSERT_GE(fX, 0.0f) << name << ": no highlight bar";
                }
                TapAt(fX, fY);
                EXPECT_EQ(pScreen->m_iNextScreen, c.m_iNext) << name << ", hovered " << pScreen->m_iSelection;
                EXPECT_NE(pScreen->m_iState, State::STATE_ACTIVE) << name;
            }
        }
    }
}

// Back on the options hub with Escape (tapped between two frames) from each of
// its screens, one tap on an entry opens it: at once while the hub's title
// still plays, and once its intros have run.
TEST_F(FrontEndHitAreasTest, AfterEscapeBackToTheOptionsHubOneTapOnAnEntryOpensIt)
{
    OvKeyboard::ClearKeyTable();
    auto* pKeys = new OvKeyboard;
    m_pInput->AddDevice(pKeys);
    std::swap(m_pInput->m_apKeyboards[0], m_pInput->m_apKeyboards[m_pInput->m_uiKeyboardCount - 1]);
    const auto tapEscape = [&] {
        OvPlatformEvent event{};
        event.m_auiData[1] = 27;
        for (int32_t iKind : {OV_PLATFORM_EVENT_KEY_DOWN, OV_PLATFORM_EVENT_KEY_UP})
        {
            event.m_iKind = iKind;
            pKeys->HandlePlatformEvent(&event);
        }
        Frame();
    };
    OvAdventureGame_MenuBase& rHub = *m_pMenus->GetScreen(OV_MENU_OPTIONS);
    const struct
    {
        int32_t m_iScreen;
        const char* m_pcTitle;
    } aFrom[] = {{OV_MENU_CONTROLS, "CONTROLS\\SCREENTITLE"},
                 {OV_MENU_DISPLAY, "DISPLAY\\SCREENTITLE"},
                 {OV_MENU_AUDIO, "AUDIO\\SCREENTITLE"}};
    UseProfile("Ann", 0, 0);
    for (bool bAtOnce : {true, false})
        for (const auto& from : aFrom)
        {
            const std::string name = std::string(from.m_pcTitle) + (bAtOnce ? ", at once" : ", after the intros");
            OvAdventureGame_MenuBase& rFrom = *m_pMenus->GetScreen(from.m_iScreen);
            OpenScreen(from.m_iScreen);
            ASSERT_TRUE(UntilIntrosDone(rFrom, from.m_pcTitle)) << name;
            tapEscape();
            for (int i = 0; i < 60 && !(m_pMenus->GetCurrentScreen() == &rHub && rHub.m_iState == State::STATE_ACTIVE); ++i)
                Frame();
            ASSERT_EQ(m_pMenus->GetCurrentScreen(), &rHub) << name;
            if (!bAtOnce)
            {
                ASSERT_TRUE(UntilIntrosDone(rHub, "OPTIONS\\SCREENTITLE")) << name;
            }
            float fX = 0.0f, fY = 0.0f;
            ASSERT_TRUE(DrawnMiddle(OvMakeOptionsScreenDesc(), "OPTIONS\\OPT02", &fX, &fY)) << name;
            TapAt(fX, fY);
            EXPECT_EQ(rHub.m_iNextScreen, OV_MENU_DISPLAY) << name;
            EXPECT_NE(rHub.m_iState, State::STATE_ACTIVE) << name;
        }
    OvKeyboard::ClearKeyTable();
}

// The main menu's quit confirmation: a tap on the middle of QUIT's label asks,
// a tap on NO's label answers and leaves the menu as it was, and a tap on
// YES's label quits (without a front-end workspace, at once), in both windows.
TEST_F(FrontEndHitAreasTest, TheQuitConfirmationsAnswersAreTakenWhereTheirLabelsAreDrawn)
{
    UseProfile("Ann", 0, 0);
    const auto tap = [&](OvUiScreenDesc (*pfDesc)(), const char* pcLabel) {
        float fX = 0.0f, fY = 0.0f;
        ASSERT_TRUE(DrawnMiddle(pfDesc(), pcLabel, &fX, &fY)) << pcLabel;
        TapAt(fX, fY);
    };
    const auto popupReady = [&] {
        for (int i = 0; i < 120; ++i)
        {
            if (Overlay().IsPopupOpen() && SceneManager::Get().IsObjectAnimationDone(StringIdHash("POPUP\\POPUP_GENERIC")))
                return true;
            Frame();
        }
        return false;
    };
    for (const auto& [iWidth, iHeight] : {std::pair{1280, 720}, std::pair{800, 600}})
    {
        SCOPED_TRACE(std::to_string(iWidth) + " x " + std::to_string(iHeight));
        UseWindow(iWidth, iHeight);
        m_pOwnApp->m_iRunState = OV_RUN_STATE_RUNNING;
        OpenScreen(OV_MENU_MAIN);
        ASSERT_TRUE(UntilReady(Main()));
        tap(OvMakeMainMenuScreenDesc, "MAIN_MENU\\OPT07");
        ASSERT_TRUE(popupReady()) << "QUIT asks first";
        tap(OvMakePopupScreenDesc, "POPUP\\PC_STRING_BTN01");
        ASSERT_TRUE(UntilReady(Main()));
        Frame();   // the answer is read in the menu's first frame after the pop-up
        EXPECT_EQ(Main().m_iPrompt, Starwake_MainMenu::PROMPT_NONE) << "NO";
        EXPECT_EQ(m_pOwnApp->GetRunState(), OV_RUN_STATE_RUNNING);

        tap(OvMakeMainMenuScreenDesc, "MAIN_MENU\\OPT07");
        ASSERT_TRUE(popupReady());
        tap(OvMakePopupScreenDesc, "POPUP\\STRING_BTN02_GENERIC");
        for (int i = 0; i < 60 && m_pOwnApp->GetRunState() == OV_RUN_STATE_RUNNING; ++i)
            Frame();
        EXPECT_EQ(m_pOwnApp->GetRunState(), OV_RUN_STATE_STOPPED) << "YES";
    }
    m_pOwnApp->m_iRunState = OV_RUN_STATE_RUNNING;
}
