// The help screen in the menu manager over its written package and the
// overlay's tutorial pop-up: paging with the pointer, the last page, leaving by
// the back button or the back key from any page, the pad's reach, re-opening,
// the item groups of a page, and the title's and buttons' sounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "OvMenuScreenTestFixture.h"
#include "game/frontend/Starwake_HelpIds.h"
#include "game/frontend/Starwake_HelpScreen.h"
#include "platform/OvKeyboard.h"
#include "tools/pack/OvUiHelpPackage.h"
#include "ui/CObjectEntry.h"
#include "ui/OvAdventureGame_VelaControl.h"

namespace
{
using State = OvAdventureGame_MenuBase::State;
// Centres of the two buttons in layout coordinates, the same positions the controls are checked
// against in the first test.
constexpr float kBack[2] = {269.0f, 475.0f};
constexpr float kNext[2] = {992.0f, 475.0f};

// Runs the help screen in the menu manager with a real keyboard device next to the fixture's pad
// and mouse. OpenHelp brings a test to page 0 with the pop-up settled, and UntilMain follows the
// way out.
class HelpScreenTest : public MenuScreenFixture
{
protected:
    void SetUp() override
    {
        MenuScreenFixture::SetUp();
        std::string error;
        // The package must be written before a test opens the screen, since the screen loads its
        // layout from this path.
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeHelpScreenDesc(), StarwakeHelp::LAYOUT_PATH, error)) << error;
        m_pInput->AddDevice(m_pKeyboard = new OvKeyboard);
        // AddDevice puts the new keyboard last. The swap moves it to slot 0, and the keyboard that
        // was there goes to the end.
        std::swap(m_pInput->m_apKeyboards[0], m_pInput->m_apKeyboards[m_pInput->m_uiKeyboardCount - 1]);
        // The key table is shared by the class and not held per keyboard, so keys left down by an
        // earlier test would still count.
        OvKeyboard::ClearKeyTable();
    }

    // The cast is dereferenced unchecked; the first test below is the one that checks that the
    // table holds this type.
    Starwake_HelpScreen& Help() { return *dynamic_cast<Starwake_HelpScreen*>(m_pMenus->GetScreen(OV_MENU_HELP)); }
    // Opens the help and runs frames until its pop-up is in and settled.
    void OpenHelp()
    {
        m_pMenus->OpenScreen(OV_MENU_HELP);
        // Both conditions are needed: the flag tells that the pop-up was brought in, and Settled()
        // that its animation has ended.
        for (int i = 0; i < 600 && !(Help().m_bPopupShown && Settled()); ++i)
            Frame();
        ASSERT_EQ(Help().m_bPopupShown, 1);
        ASSERT_EQ(Help().m_iState, State::STATE_ACTIVE);
    }
    static bool Settled()
    {
        return SceneManager::Get().IsObjectAnimationDone(StarwakeHelp::POPUP_TUTS);
    }
    // An object that is not in the scene counts as not visible.
    static bool Visible(uint32_t uiId)
    {
        const CObjectEntry* pObject = SceneManager::Get().FindObject(uiId);
        return pObject && pObject->m_bVisible;
    }
    // iControl must be 0 or 1, as the screen has two controls and the index is not checked.
    bool Enabled(int32_t iControl) { return Help().m_ppControls[iControl]->m_bEnabled != 0; }
    void ClickButton(const float* pfAt) { ClickAt(pfAt[0], pfAt[1]); }
    // Frames until the main menu is current (false after the limit).
    bool UntilMain()
    {
        for (int i = 0; i < 300 && m_pMenus->GetCurrentScreen() != &Main(); ++i)
            Frame();
        return m_pMenus->GetCurrentScreen() == &Main();
    }
    // Escape as the platform reports it, down in one frame and up in the next.
    void TapEscape()
    {
        OvPlatformEvent event;
        event.m_iKind = OV_PLATFORM_EVENT_KEY_DOWN;
        event.m_auiData[1] = 27;
        m_pKeyboard->HandlePlatformEvent(&event);
        Frame();
        // The same event is sent again with just its kind changed, so the release names the key
        // that went down.
        event.m_iKind = OV_PLATFORM_EVENT_KEY_UP;
        m_pKeyboard->HandlePlatformEvent(&event);
        Frame();
    }

    OvKeyboard* m_pKeyboard = nullptr;   // owned by the input manager
};
}  // namespace

TEST_F(HelpScreenTest, TheMenuTableHoldsTheHelpScreenWithItsTwoDisabledButtons)
{
    ASSERT_NE(dynamic_cast<Starwake_HelpScreen*>(m_pMenus->GetScreen(OV_MENU_HELP)), nullptr);
    EXPECT_EQ(Help().m_iScreenId, OV_MENU_HELP);
    EXPECT_EQ(Help().m_sLayoutPath, "Data/Common/VelaTool/Help/Help");
    ASSERT_EQ(Help().m_iControlCount, 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        const OvAdventureGame_VelaControl& r = *Help().m_ppControls[i];
        EXPECT_FALSE(r.m_bEnabled);
        EXPECT_FLOAT_EQ(r.m_fPosX, i == 0 ? kBack[0] : kNext[0]);
        EXPECT_FLOAT_EQ(r.m_fPosY, 475.0f);
        // The button reaches 52.5 units to either side of its centre. For the back button at 269
        // that is up to 321.5, so 321 hits and 322 misses.
        EXPECT_TRUE(r.HitTest(r.m_fPosX + 52.0f, r.m_fPosY));
        EXPECT_FALSE(r.HitTest(r.m_fPosX + 53.0f, r.m_fPosY));
    }
}

TEST_F(HelpScreenTest, NextTurnsToTheLastPageWhichHidesNextAndBackGoesBackThenLeavesForTheMainMenu)
{
    OpenHelp();
    EXPECT_EQ(Help().m_iPage, 0);
    for (int32_t iPage = 1; iPage <= OV_HELP_LAST_PAGE; ++iPage)
    {
        ClickButton(kNext);
        ASSERT_EQ(Help().m_iPage, iPage);
        const bool bLast = iPage == OV_HELP_LAST_PAGE;
        EXPECT_EQ(Enabled(Starwake_HelpScreen::CONTROL_NEXT), !bLast) << iPage;
        EXPECT_EQ(Visible(StarwakeHelp::BTN_TUTORIALS[1]), !bLast) << iPage;
        EXPECT_TRUE(Enabled(Starwake_HelpScreen::CONTROL_BACK));
    }
    // The next button is disabled here, so the click must change nothing.
    ClickButton(kNext);
    EXPECT_EQ(Help().m_iPage, OV_HELP_LAST_PAGE) << "no page after the last";

    ClickButton(kBack);
    EXPECT_EQ(Help().m_iPage, OV_HELP_LAST_PAGE - 1);
    EXPECT_TRUE(Visible(StarwakeHelp::BTN_TUTORIALS[1]));
    EXPECT_TRUE(Enabled(Starwake_HelpScreen::CONTROL_NEXT));
    // Starts two below the last page because the click above has already gone back by one.
    for (int32_t iPage = OV_HELP_LAST_PAGE - 2; iPage >= 0; --iPage)
    {
        ClickButton(kBack);
        ASSERT_EQ(Help().m_iPage, iPage);
        EXPECT_EQ(Help().m_iState, State::STATE_ACTIVE);
    }
    // On page 0 there is no page to go back to, so the same button now leaves for the main menu.
    ClickButton(kBack);
    EXPECT_EQ(Help().m_iNextScreen, OV_MENU_MAIN);
    EXPECT_NE(Help().m_iState, State::STATE_ACTIVE);
    ASSERT_TRUE(UntilMain());
}

TEST_F(HelpScreenTest, TheBackKeyLeavesFromAnyPageAndReopeningStartsAtPageZero)
{
    OpenHelp();
    ClickButton(kNext);
    ClickButton(kNext);
    ASSERT_EQ(Help().m_iPage, 2);
    // The pad's back bit is down for a single frame, on page 2, so a back that merely turned the
    // page would show.
    m_pPad->m_uiPressed = 128;
    Frame();
    m_pPad->m_uiPressed = 0;
    EXPECT_EQ(Help().m_iNextScreen, OV_MENU_MAIN);
    ASSERT_TRUE(UntilMain());
    // The screen must give up its modal input when it leaves.
    EXPECT_FALSE(Help().m_bModalInput);

    OpenHelp();
    EXPECT_EQ(Help().m_iPage, 0) << "bringing the pop-up in resets the page";
    ClickButton(kNext);
    ASSERT_EQ(Help().m_iPage, 1);
    // Leaves from page 1 by the keyboard, which must lead to the same place as the pad's bit
    // above.
    TapEscape();
    EXPECT_EQ(Help().m_iNextScreen, OV_MENU_MAIN);
    ASSERT_TRUE(UntilMain());
}

TEST_F(HelpScreenTest, APadCannotTurnThePages)
{
    OpenHelp();
    // Set after OpenHelp, so the pop-up is already in and settled when the pad takes over.
    g_bPointerMode = 0;
    for (uint32_t uiHeld : {1u, 2u, 4u, 8u})
    {
        // One direction bit is held while bit 32 is pressed, in four turns. The selection stays at
        // -1, so the press has no button to act on.
        m_pPad->m_uiHeld = uiHeld;
        m_pPad->m_uiPressed = 32;
        Frame();
        m_pPad->m_uiPressed = 0;
        Frame();
        EXPECT_EQ(Help().m_iSelection, -1);
    }
    m_pPad->m_uiHeld = 0;
    EXPECT_EQ(Help().m_iPage, 0);
    EXPECT_EQ(Help().m_iState, State::STATE_ACTIVE);
}

TEST_F(HelpScreenTest, APageShowsAGroupPerItemFromTheLastAndOtherCountsShowNothing)
{
    OpenHelp();
    // A reference into the overlay's own table, so the changes below are what ShowPage reads. The
    // copy puts the record back at the end.
    OvTutorialTopic& rRecord = m_pOverlay->m_aTopics[0];
    const OvTutorialTopic saved = rRecord;
    struct Case
    {
        int32_t m_iCount;
        bool m_abShown[3];
    };
    // Counts from 1 to 3 show that many groups, starting with the first: 2 shows groups 1 and 2
    // and hides 3. The counts 0, 4 and -1 lie outside the range and show none.
    const Case cases[] = {{3, {true, true, true}},    {2, {true, true, false}}, {1, {true, false, false}},
                          {0, {false, false, false}}, {4, {false, false, false}}, {-1, {false, false, false}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_iCount);
        rRecord.m_iPages = c.m_iCount;
        rRecord.m_uiTitle = StringIdHash("BACK");
        // The header is given a text different from the record's title. BACK afterwards means
        // ShowPage wrote the header, and OK means it left it alone.
        SceneManager::Get().SetObjectTextId(StarwakeHelp::HEADER_TUTORIALS, StringIdHash("OK"));
        Help().m_iPage = 0;
        // Called directly with no frame in between, so the checks see this call's work alone.
        Help().ShowPage();
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(Visible(StarwakeHelp::TUT_INFO_PANELS[i]), c.m_abShown[i]) << "group " << i + 1;
        const bool bHeader = c.m_iCount >= 1 && c.m_iCount <= 3;
        EXPECT_EQ(TextOf("POPUP\\HEADER_TUTORIALS"), bHeader ? "BACK" : "OK");
    }
    rRecord = saved;
}

TEST_F(HelpScreenTest, TheTitlesCuesAndTheButtonsHoverAndSelectSoundsPlayTwice)
{
    m_pMenus->OpenScreen(OV_MENU_HELP);
    ASSERT_TRUE(FramesUntilState(Help(), State::STATE_ACTIVE));
    for (int i = 0; i < 600 && !SceneManager::Get().IsObjectAnimationDone(StarwakeHelp::SCREENTITLE); ++i)
        Frame();
    // One more frame after the title's animation has ended, so that a cue passed in its last step
    // is counted as well.
    Frame();
    EXPECT_EQ(m_Neighbours.Count("PlayScreenSound(7)"), 2) << "past frames 51 and 63";
    for (int i = 0; i < 600 && !(Help().m_bPopupShown && Settled()); ++i)
        Frame();

    g_bPointerMode = 1;
    MoveToLayout(kNext[0], kNext[1]);
    // The pointer rests on the button for two frames, yet the hover sound is counted for one
    // arrival: two plays in all.
    Frame(2);
    EXPECT_EQ(Help().m_iPrevSelection, Starwake_HelpScreen::CONTROL_NEXT);
    EXPECT_EQ(m_Neighbours.Count("PlayScreenSound(6)"), 2);
    Press(true);
    Frame();
    Press(false);
    Frame();
    EXPECT_EQ(m_Neighbours.Count("PlayScreenSound(8)"), 2);
    EXPECT_EQ(Help().m_iPage, 1);

    m_pPad->m_uiPressed = 128;
    Frame();
    m_pPad->m_uiPressed = 0;
    ASSERT_TRUE(UntilMain());
    // The count runs on from the opening: two cues on the way in and two on the way out make 4.
    EXPECT_EQ(m_Neighbours.Count("PlayScreenSound(7)"), 4) << "back past frames 64 and 52";
}

// The menus' background keeps its name plate in the upper left corner; the
// help screen's own elements stand clear of it, as the other menus' do.
TEST(HelpScreenLayoutTest, NothingOfTheHelpScreenCoversTheBackgroundsNamePlate)
{
    // Kept in a named variable because pPlate points into its list of elements.
    const OvUiScreenDesc logo = OvMakeLogoScreenDesc();
    const OvUiScreenElement* pPlate = nullptr;
    for (const OvUiScreenElement& r : logo.m_Elements)
        if (r.m_Path == "LOGO\\PLATE")
            pPlate = &r;
    ASSERT_NE(pPlate, nullptr);
    for (const OvUiScreenElement& r : OvMakeHelpScreenDesc().m_Elements)
    {
        // An element without width or height covers no area and cannot overlap the plate.
        if (r.m_fWidth <= 0.0f || r.m_fHeight <= 0.0f)
            continue;
        // Two rectangles are apart if one starts at or beyond the other's end, across or down.
        // Touching edges pass: if the plate ended at 300, an element starting at 300 would be
        // clear, while one at 299 would need to be clear of it vertically.
        const bool bApart = r.m_fX >= pPlate->m_fX + pPlate->m_fWidth || pPlate->m_fX >= r.m_fX + r.m_fWidth ||
                            r.m_fY >= pPlate->m_fY + pPlate->m_fHeight || pPlate->m_fY >= r.m_fY + r.m_fHeight;
        EXPECT_TRUE(bApart) << r.m_Path << " at " << r.m_fX << ", " << r.m_fY;
    }
}
