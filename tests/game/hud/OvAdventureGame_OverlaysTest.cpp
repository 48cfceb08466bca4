// The overlay screen and manager over the Popup package: pop-ups answered with
// the real mouse, refusals, pad navigation, titles and their callback,
// letterbox and fade requests, the timers, tutorials, mini-game cards, the
// vehicle buttons and the cursor, and the act-end reset.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "OvOverlayTestFixture.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvAdventureGameMiniGames.h"
#include "game/OvAdventureGameProfileServices.h"
#include "game/ProfileTree.h"
#include "script/LuaBoundObject.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaTestHelpers.h"
#include "script/OvScriptGameServices.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "ui/CObjectEntry.h"
#include "ui/CTextObject.h"
#include "ui/KeyFrame.h"
#include "ui/SceneManager.h"

namespace
{
// Returns an empty string for a missing path, an object that is not a text, and a text with no
// string, so the result can go straight into EXPECT_STREQ. A check against "" would therefore not
// tell a missing object from an empty one.
const char* TextOf(const char* pcPath)
{
    auto* pText = dynamic_cast<CTextObject*>(HudFixture::Find(pcPath));
    return pText && pText->m_pcString ? pText->m_pcString : "";
}

// Copies the generator's text into a string of its own, so checks can take its size or compare it
// as a value.
std::string GeneratedText(OvStringGenerator& rGenerator)
{
    return rGenerator.GetText();
}
}  // namespace

// --- Pop-ups ---------------------------------------------------------------------------------------

// Pointer from SDL events in windows of two sizes; the sounds are heard.
class OverlayPopupAnswerTest : public OverlayTest, public ::testing::WithParamInterface<std::pair<int32_t, int32_t>>
{
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        // A fatal ASSERT inside the base SetUp returns from that function alone, so this one has
        // to look for the failure itself before it touches the mouse and sound set-up.
        if (HasFatalFailure())
            return;
        // The parameter pair is the window's width and height. Both sizes run the same body with
        // the same layout points and the same expected pointer values, so the result must not
        // depend on the window's size.
        UseSdlPointer(GetParam().first, GetParam().second);
        ListenToSounds();
    }
};

TEST_P(OverlayPopupAnswerTest, AButtonUnderThePointerAnswersOnceItsPressHasPlayed)
{
    // Argument order matters here: the second label goes to button 2 and the third to button 1,
    // while the results come in button order. Button 1 is therefore NO and answers 3, and button 2
    // is YES and answers 2.
    m_pOverlay->ShowPopup(StringIdHash("OK"), StringIdHash("YES"), StringIdHash("NO"), 3, 2);
    EXPECT_TRUE(m_pOverlay->IsPopupShown());
    EXPECT_EQ(m_pGame->GetModalScreenCount(), m_uiModalBefore + 1);
    EXPECT_STREQ(TextOf("POPUP\\PC_STRING_BTN01"), "NO");
    EXPECT_STREQ(TextOf("POPUP\\STRING_BTN02_GENERIC"), "YES");
    ASSERT_TRUE(FramesUntilDone("POPUP\\POPUP_GENERIC"));
    EXPECT_EQ(m_pHud->GetHideRequesterCount(), 1u) << "the pop-up hides the HUD";

    g_bPointerMode = 1;
    // Layout points are in 1280 x 720 and the mouse reports thousandths of the screen: 344 / 1280
    // * 1000 = 268.75 and 475 / 720 * 1000 = 659.72. The point lies on button 1, which is control
    // 0.
    SdlMoveToLayout(344.0f, 475.0f);
    Frame();
    float fX = 0, fY = 0;
    m_pMouse->GetPosition(&fX, &fY);
    EXPECT_NEAR(fX, 268.75f, 0.5f);
    EXPECT_NEAR(fY, 659.72f, 0.7f);
    EXPECT_EQ(Overlay().m_iSelected, 0);

    SdlPressLeft(true);
    Frame();
    // The answer is fixed in the frame of the press, but the pop-up stays open until the button's
    // own animation has run. Checking both here separates taking the answer from closing.
    EXPECT_EQ(Overlay().GetPressedResult(), 3);
    EXPECT_TRUE(Overlay().IsPopupOpen()) << "the press plays first";
    EXPECT_FALSE(SceneManager::Get().IsObjectAnimationDone(StringIdHash("POPUP\\BTN01_GENERIC")));
    SdlPressLeft(false);
    ASSERT_TRUE(FramesUntilDone("POPUP\\BTN01_GENERIC"));
    // The overlay needs one more update after the animation's end to notice it and close. The
    // modal count and the HUD's hide request are given back with that close.
    Frame();
    EXPECT_FALSE(Overlay().IsPopupOpen());
    EXPECT_EQ(m_pGame->GetModalScreenCount(), m_uiModalBefore);
    EXPECT_EQ(m_pHud->GetHideRequesterCount(), 0u) << "the HUD returns";
    EXPECT_FALSE(m_pOverlay->IsPopupShown());
    // Opened, the button selected under the pointer, pressed.
    EXPECT_EQ(m_HeardSounds.m_Played, (std::vector<int32_t>{7, 6, 8}));
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, OverlayPopupAnswerTest,
                         ::testing::Values(std::make_pair(1280, 720), std::make_pair(1920, 1080)));

// The hit shape is the drawn face: the pointer 3 pixels inside each corner of
// a button's square, read from the loaded package, selects that button, and a
// pixel past the corner selects nothing.
TEST_F(OverlayTest, EachPopupButtonTakesThePointerInEveryCornerOfItsDrawnFace)
{
    m_pOverlay->ShowPopup(StringIdHash("OK"), StringIdHash("YES"), StringIdHash("NO"), 3, 2);
    // The faces are measured and tested once the opening animation has ended, so the positions
    // read below are the resting ones.
    ASSERT_TRUE(FramesUntilDone("POPUP\\POPUP_GENERIC"));
    g_bPointerMode = 1;
    const std::pair<const char*, int32_t> aButtons[] = {{"POPUP\\BTN01_GENERIC_QUAD", 0},
                                                        {"POPUP\\BTN02_GENERIC_QUAD", 1}};
    for (const auto& [pcFace, iControl] : aButtons)
    {
        CObjectEntry* pFace = HudFixture::Find(pcFace);
        ASSERT_TRUE(pFace && pFace->m_pScene) << pcFace;
        float fLeft = 0.0f, fTop = 0.0f;
        // The position comes back in scene units, whereas width and height are fractions, so the
        // size is multiplied by the scene's size before it is added to the left and top edges.
        pFace->GetPosition(fLeft, fTop);
        // The size is kept in fractions of the scene.
        const float fRight = fLeft + pFace->GetWidth() * pFace->m_pScene->m_fSceneWidth;
        const float fBottom = fTop + pFace->GetHeight() * pFace->m_pScene->m_fSceneHeight;
        // Guards the corner checks: on an empty or tiny face, a point 3 units in from one corner
        // could fall outside the opposite edge and the failures would be misleading.
        ASSERT_GT(fRight - fLeft, 100.0f) << pcFace;
        struct Corner
        {
            float m_fX, m_fY, m_fOutX, m_fOutY;   // the corner and the way out of the face
        };
        const Corner aCorners[] = {{fLeft, fTop, -1.0f, -1.0f},
                                   {fRight, fTop, 1.0f, -1.0f},
                                   {fLeft, fBottom, -1.0f, 1.0f},
                                   {fRight, fBottom, 1.0f, 1.0f}};
        for (const Corner& c : aCorners)
        {
            // Subtracting the outward direction moves inwards. For a top left corner at 100, 200
            // the way out is -1, -1, so this point is 103, 203 and the later outside point is 98,
            // 198.
            MoveToLayout(c.m_fX - 3.0f * c.m_fOutX, c.m_fY - 3.0f * c.m_fOutY);
            Frame();
            EXPECT_EQ(Overlay().m_iSelected, iControl) << pcFace << " inside " << c.m_fX << ", " << c.m_fY;
            MoveToLayout(c.m_fX + 2.0f * c.m_fOutX, c.m_fY + 2.0f * c.m_fOutY);
            Frame();
            EXPECT_EQ(Overlay().m_iSelected, OV_OVERLAY_NONE) << pcFace << " outside " << c.m_fX << ", " << c.m_fY;
        }
    }
}

TEST_F(OverlayTest, ASecondPopupIsRefusedAndAcceptOverNothingOrADisabledControlDoesNothing)
{
    // A message enables button 2 alone. That leaves button 1 as the disabled control which the
    // second click below aims at.
    m_pOverlay->ShowMessage(StringIdHash("OK"), 0, 0, 0);
    ASSERT_TRUE(FramesUntilDone("POPUP\\POPUP_GENERIC"));
    // The sound count is taken after the first pop-up has opened, so an equal count later shows
    // that the refused one stayed silent too.
    const uint32_t uiSounds = Overlay().m_Sounds.GetCount();
    m_pOverlay->ShowPopup(StringIdHash("YES"), 0, 0, 3, 2);
    EXPECT_EQ(Overlay().m_iButton2Label, 0) << "unchanged";
    EXPECT_FALSE(Enabled(OvOverlayControl_PopupButton1));
    EXPECT_EQ(Overlay().m_Sounds.GetCount(), uiSounds);

    g_bPointerMode = 1;
    // The first point lies over no control. The second is the spot of button 1, which selects
    // control 0 in a two-button pop-up but is disabled here. Neither click may select, answer or
    // close.
    for (const auto& point : {std::make_pair(640.0f, 100.0f), std::make_pair(344.0f, 475.0f)})
    {
        MoveToLayout(point.first, point.second);
        Frame();
        Click(true);
        Frame();
        Click(false);
        Frame();
        EXPECT_EQ(Overlay().m_iSelected, OV_OVERLAY_NONE);
        EXPECT_EQ(Overlay().GetPressedResult(), OV_OVERLAY_NONE);
        EXPECT_TRUE(Overlay().IsPopupOpen());
    }
}

// The buttons are drawn from the pop-up's first frame: a press on one during
// the opening ends the opening and answers; a press in the frame that opened
// it is no answer.
TEST_F(OverlayTest, APressOnAButtonDuringThePopupsOpeningAnswersIt)
{
    const uint32_t uiFrame = StringIdHash("POPUP\\POPUP_GENERIC");
    g_bPointerMode = 1;
    MoveToLayout(913.0f, 475.0f);   // YES, the second button
    // Press and release both happen before the pop-up exists and before a frame has run, so the
    // first update of the pop-up is the one that sees this click. It must not count as an answer.
    Click(true);
    Click(false);
    m_pOverlay->ShowPopup(StringIdHash("YES"), 0, 0, 3, 2);
    Frame();
    EXPECT_EQ(Overlay().GetPressedResult(), OV_OVERLAY_NONE) << "the opening frame's press";
    ASSERT_FALSE(SceneManager::Get().IsObjectAnimationDone(uiFrame));
    Frame();
    // The opening must still be running when the next click is made; if the animation were ever
    // shortened to two frames, this stops the test rather than letting it check an ordinary press.
    ASSERT_FALSE(SceneManager::Get().IsObjectAnimationDone(uiFrame));
    Click(true);
    Click(false);
    Frame();
    EXPECT_EQ(Overlay().GetPressedResult(), 2) << "YES during the opening";
    // The loop is bounded, so a pop-up that never closes ends in a failed check and not in a test
    // that hangs.
    for (int i = 0; i < 120 && Overlay().IsPopupOpen(); ++i)
        Frame();
    EXPECT_FALSE(Overlay().IsPopupOpen()) << "closed once the press has played";
    // The pointer mode is a global and not a member of the overlay, so it is set back by hand.
    g_bPointerMode = 0;
}

// A game's result card opens under a button still held from the game (a knob
// turned until the game was won): through the opening and after it the held
// button is no press; once let go, a new click on OK answers.
TEST_F(OverlayTest, AResultCardIgnoresAButtonHeldSinceBeforeItOpened)
{
    m_Neighbours.m_MiniGame = "BEACON";
    g_bPointerMode = 1;
    MoveToLayout(913.0f, 475.0f);   // the card's OK
    // The button goes down before the card is asked for and stays down through the opening and 180
    // more frames, which gives a level check of the button plenty of chances to take it for a
    // press.
    Click(true);
    Frame();
    m_pOverlay->ShowMiniGameCard(1);
    ASSERT_TRUE(FramesUntilDone("POPUP\\POPUP_GENERIC"));
    Frame(180);
    // Selection and pressing are separate: the held button does not stop the pointer from
    // selecting OK, it merely gives no answer.
    EXPECT_EQ(Overlay().m_iSelected, OvOverlayControl_PopupButton2) << "OK is under the pointer";
    EXPECT_EQ(Overlay().GetPressedResult(), OV_OVERLAY_NONE) << "the held button";
    Click(false);
    Frame(10);
    EXPECT_TRUE(Overlay().IsPopupOpen()) << "the release of a press from before the card";
    // Now the press begins while the card is open, which is what makes it count. The card's OK
    // answers 0, and the card then closes once the press has played.
    Click(true);
    Frame();
    Click(false);
    EXPECT_EQ(Overlay().GetPressedResult(), 0) << "a click after the card opened";
    for (int i = 0; i < 120 && Overlay().IsPopupOpen(); ++i)
        Frame();
    EXPECT_FALSE(Overlay().IsPopupOpen());
    g_bPointerMode = 0;
}

// Uses the pad without a pointer. The tutorial's second button is selected after the opening with
// no direction held, and moving left (4) or right (8) has no other enabled control to go to.
TEST_F(OverlayTest, ThePadSelectsTheOnlyEnabledControlAndLeftOrRightKeepIt)
{
    m_pOverlay->ShowTutorial("stealth");
    ASSERT_TRUE(FramesUntilDone("POPUP\\POPUP_TUTS"));
    Frame();
    EXPECT_EQ(Overlay().m_iSelected, OvOverlayControl_TutorialButton2);
    for (uint32_t uiDirection : {4u, 8u})
    {
        m_pPad->m_uiHeld = uiDirection;
        Frame();
        EXPECT_EQ(Overlay().m_iSelected, OvOverlayControl_TutorialButton2);
    }
    m_pPad->m_uiHeld = 0;
}

TEST_F(OverlayTest, CardTextsAreCutToTheGeneratorsCapacity)
{
    const std::string huge(3000, 'x');
    // Each text is cut by its own generator to 1023 characters and the card still opens. A null
    // description becomes a single space rather than an empty text.
    Overlay().ShowCardText(huge.c_str(), nullptr, huge.c_str(), 0);
    EXPECT_EQ(GeneratedText(Overlay().m_HeaderText).size(), 1023u);
    EXPECT_EQ(GeneratedText(Overlay().m_DescriptionText), " ");
    EXPECT_EQ(GeneratedText(Overlay().m_StringText).size(), 1023u);
    EXPECT_TRUE(Overlay().IsPopupOpen());
}

// --- Titles, letterbox and fade ------------------------------------------------------------------

TEST_F(OverlayTest, TitlesCutTheFadeAndBarsAwayAndBackAndRunTheCallbackOnce)
{
    // The script defines TitlesDone as a global function and records a call to it, so
    // g_PropRecords holds one entry for each time the callback ran.
    OvSgLuaScriptNode* pScript = MakeScript("director", "global function TitlesDone() PropRecord('titles') end\n");
    Overlay().CutFade(true);
    Overlay().CutLetterBox(true);
    ASSERT_EQ(Overlay().m_bFadeShown, 1);
    ASSERT_EQ(Overlay().m_bLetterBoxShown, 1);
    m_pOverlay->SetCallback(pScript, "TitlesDone");
    // Showing the titles takes the fade and the bars off at once, without a frame in between, and
    // the overlay puts both back when the title's animation has ended.
    m_pOverlay->ShowTitles();
    EXPECT_EQ(Overlay().m_bFadeShown, 0);
    EXPECT_EQ(Overlay().m_bLetterBoxShown, 0);
    EXPECT_EQ(FrameOf("POPUP\\FADE"), OV_POPUP_FADE_CLEAR);
    // A request for the fade during the card is held off, both right away and after an update.
    // Otherwise the titles would be covered while they play.
    m_pOverlay->CutFade(true);
    EXPECT_EQ(Overlay().m_bFadeShown, 0) << "nothing while the card is up";
    Frame();
    EXPECT_EQ(Overlay().m_bFadeShown, 0);
    ASSERT_TRUE(FramesUntilDone("POPUP\\TEMPTITLE"));
    // The animation's end is acted on in the following update: the title goes, fade and bars
    // return, and the callback runs in the same step.
    Frame();
    EXPECT_EQ(Overlay().m_bTitleShown, 0);
    EXPECT_EQ(Overlay().m_bFadeShown, 1);
    EXPECT_EQ(Overlay().m_bLetterBoxShown, 1);
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"titles"}));

    Overlay().CutFade(false);
    // The callback was used up by the first card. This second card runs through its whole
    // animation and two further frames, and the record count must stay at 1.
    m_pOverlay->ShowTitles();
    ASSERT_TRUE(FramesUntilDone("POPUP\\TEMPTITLE"));
    Frame(2);
    EXPECT_EQ(g_PropRecords.size(), 1u) << "a later card without a new callback runs nothing";
}

// A terminal's game as the overlay sees it: running or not.
class FakeMiniGames : public OvNodeBase, public OvAdventureGameMiniGames
{
public:
    // The overlay polls this in its update, so a test starts or ends the game by setting
    // m_bRunning and running a frame.
    bool IsRunning() const override { return m_bRunning; }
    bool IsShowingResult() const override { return false; }
    std::string GetMiniGameName() const override { return ""; }
    void SetMiniGameName(const std::string&) override {}
    void ResetMiniGames() override {}
    bool m_bRunning = false;
};

TEST_F(OverlayTest, AGameOpenedUnderTheFadeAndBarsShowsOverTheRoomAndTheCoverComesBackAfterIt)
{
    FakeMiniGames games;
    // The fake node is a local of the test and not a heap object, so it is flagged static before
    // the global slot points at it.
    games.m_uiExtFlags |= Bnf_Static;
    Overlay().CutFade(true);
    Overlay().CutLetterBox(true);
    ASSERT_EQ(Overlay().m_bFadeShown, 1);
    ASSERT_EQ(Overlay().m_bLetterBoxShown, 1);
    // The slot is global and games dies with the test, so the old value has to be put back. From
    // here to the restore there are only EXPECT checks; an ASSERT would return early and leave the
    // slot pointing at a dead object.
    OvNodeBase* pSavedSlot = g_pMiniGameManagerSlot;
    g_pMiniGameManagerSlot = &games;

    games.m_bRunning = true;
    Frame();
    EXPECT_EQ(Overlay().m_bFadeShown, 0);
    EXPECT_EQ(Overlay().m_bLetterBoxShown, 0);
    EXPECT_EQ(FrameOf("POPUP\\FADE"), OV_POPUP_FADE_CLEAR);
    // Covers asked for while the game runs are taken off again: one comes through the manager's
    // Fade, the other is cut in directly on the screen. After the next frame neither may show.
    m_pOverlay->Fade(true);
    Overlay().CutLetterBox(true);
    Frame();
    EXPECT_EQ(Overlay().m_bFadeShown, 0) << "nothing covers the game";
    EXPECT_EQ(Overlay().m_bLetterBoxShown, 0);

    games.m_bRunning = false;
    // The first update after the game has ended restores both covers. The fade is already at its
    // dark frame, so it was cut on and did not animate in over the room.
    Frame();
    EXPECT_EQ(Overlay().m_bFadeShown, 1);
    EXPECT_EQ(Overlay().m_bLetterBoxShown, 1);
    EXPECT_EQ(FrameOf("POPUP\\FADE"), OV_POPUP_FADE_DARK) << "cut back on";
    g_pMiniGameManagerSlot = pSavedSlot;
}

TEST_F(OverlayTest, ScriptLetterBoxCutsInAtTheNextUpdateAndAnimatesOut)
{
    ASSERT_EQ(OvGetScriptGameServices().m_pOverlay, static_cast<OvScriptOverlay*>(m_pOverlay.get()));
    // The script's top level runs inside MakeScript, which is why the request flag is already set
    // on the next line. The bars themselves wait for the overlay's update.
    MakeScript("intro", "ShowLetterBox()\n");
    EXPECT_EQ(Overlay().m_bLetterBoxRequested, 1);
    EXPECT_EQ(Overlay().m_bLetterBoxShown, 0);
    Frame();
    EXPECT_EQ(Overlay().m_bLetterBoxShown, 1);
    EXPECT_EQ(FrameOf("POPUP\\LETTERBOX"), OV_POPUP_BARS_IN) << "cut, not animated";
    EXPECT_EQ(m_pHud->GetHideRequesterCount(), 1u);
    // Hiding is not deferred like showing: the shown flag drops during the script call, and the
    // bars then animate out over the following frames. The flag alone therefore does not tell that
    // the bars have left the screen.
    MakeScript("outro", "HideLetterBox()\n");
    EXPECT_EQ(Overlay().m_bLetterBoxShown, 0);
    EXPECT_FALSE(SceneManager::Get().IsObjectAnimationDone(StringIdHash("POPUP\\LETTERBOX")));
    ASSERT_TRUE(FramesUntilDone("POPUP\\LETTERBOX"));
    EXPECT_EQ(FrameOf("POPUP\\LETTERBOX"), OV_POPUP_BARS_OUT);

    // Closing the manager also takes it out of the script services, so scripts that run later do
    // not find a pointer to a closed overlay.
    m_pOverlay->Close();
    EXPECT_EQ(OvGetScriptGameServices().m_pOverlay, nullptr);
}

TEST_F(OverlayTest, AFadeAskedUnderAFrontEndMenuWaitsAndDeathFadesOut)
{
    // The query is a lambda without captures, so the value it reads has to be static. It is set
    // again on the next line because a static's initialiser runs once per process, and a repeated
    // run would otherwise start with false.
    static bool s_bMenu = true;
    s_bMenu = true;
    SetUiMenuScreenOpenQuery([] { return s_bMenu; });
    m_pOverlay->Fade(true);
    // With the menu open the request is remembered but not shown. The first frame without the menu
    // then cuts to dark instead of animating.
    Frame();
    EXPECT_EQ(Overlay().m_bFadeShown, 0);
    EXPECT_EQ(Overlay().m_bFadeRequested, 1);
    s_bMenu = false;
    Frame();
    EXPECT_EQ(Overlay().m_bFadeShown, 1);
    EXPECT_EQ(FrameOf("POPUP\\FADE"), OV_POPUP_FADE_DARK) << "cut on";

    // The shown flag clears at once while the fade still animates away. The wait below lets it
    // finish, so the animation seen after the player's death is the one that the death started.
    m_pOverlay->Fade(false);
    EXPECT_EQ(Overlay().m_bFadeShown, 0);
    ASSERT_TRUE(FramesUntilDone("POPUP\\FADE"));
    m_pGame->OnPlayerDeath();
    EXPECT_EQ(Overlay().m_bFadeShown, 1);
    EXPECT_FALSE(SceneManager::Get().IsObjectAnimationDone(StringIdHash("POPUP\\FADE"))) << "fading out";
}

// --- Timers --------------------------------------------------------------------------------------

TEST_F(OverlayTest, TheSaveIconStaysFiveSecondsFromItsLastShow)
{
    m_pOverlay->ShowSaveIcon(true);
    // Asking with false does not take the icon down: it is still there 3 seconds later. What
    // removes it is the timer.
    m_pOverlay->ShowSaveIcon(false);
    Seconds(3.0f);
    EXPECT_EQ(Overlay().m_bSaveIconShown, 1);
    // Restarts the five seconds. After 3 more seconds the icon is 6 seconds old but 3 into its new
    // time, so it stays; another 2 seconds complete the five and it goes.
    m_pOverlay->ShowSaveIcon(true);
    Seconds(3.0f);
    EXPECT_EQ(Overlay().m_bSaveIconShown, 1) << "the second show restarted the time";
    Seconds(2.0f);
    EXPECT_EQ(Overlay().m_bSaveIconShown, 0);

    m_pGame->ProfileServices().ShowSaveIcon(1);
    EXPECT_EQ(m_pOverlay->m_bSaveIconShowing, 1) << "the game's save reaches the overlay";
}

TEST_F(OverlayTest, TheObjectiveNoticeIsRefusedUnderBarsOrFadeAndLeavesAfterTenSecondsOfPlay)
{
    Overlay().CutLetterBox(true);
    // The notice is refused on the spot, first with the bars alone and then with the fade alone,
    // so that each cover is shown to be enough by itself.
    m_pOverlay->ShowObjectiveNotice(StringIdHash("OBJ_FIND_KEY"));
    EXPECT_EQ(Overlay().m_bObjectiveShown, 0);
    Overlay().CutLetterBox(false);
    Overlay().CutFade(true);
    m_pOverlay->ShowObjectiveNotice(StringIdHash("OBJ_FIND_KEY"));
    EXPECT_EQ(Overlay().m_bObjectiveShown, 0);
    Overlay().CutFade(false);

    m_pOverlay->ShowObjectiveNotice(StringIdHash("OBJ_FIND_KEY"));
    EXPECT_EQ(Overlay().m_bObjectiveShown, 1);
    EXPECT_STREQ(TextOf("POPUP\\STRING_OBJECTIVES"), "Find the key") << "from the pause package";
    // Play time adds up to 6 seconds, then 20 paused seconds that are not counted, then 3.5 for a
    // total of 9.5 with the notice still up, and a last 1.0 that passes the ten seconds.
    Seconds(6.0f);
    m_Neighbours.m_bPause = true;
    Seconds(20.0f);
    EXPECT_EQ(Overlay().m_bObjectiveShown, 1) << "pause time does not count";
    m_Neighbours.m_bPause = false;
    Seconds(3.5f);
    EXPECT_EQ(Overlay().m_bObjectiveShown, 1);
    Seconds(1.0f);
    EXPECT_EQ(Overlay().m_bObjectiveShown, 0);

    // Puts the placeholder back in place of the last title, so the text no longer names an old
    // objective.
    m_pOverlay->ResetObjectiveText();
    EXPECT_STREQ(TextOf("POPUP\\STRING_OBJECTIVES"), "NEW OBJECTIVE");
}

// A resumed act adds its objective under the load screen: the notice waits
// until the room shows, and then stays its full time.
TEST_F(OverlayTest, TheObjectiveNoticeAskedUnderAFrontEndMenuWaitsUntilTheMenuHasGone)
{
    static bool s_bMenu = true;
    s_bMenu = true;
    SetUiMenuScreenOpenQuery([] { return s_bMenu; });
    m_pOverlay->ShowObjectiveNotice(StringIdHash("OBJ_FIND_KEY"));
    // Twelve seconds is longer than the notice's ten. If its time ran under the menu it would be
    // used up before the room appeared.
    Seconds(12.0f);
    EXPECT_EQ(Overlay().m_bObjectiveShown, 0) << "under the menu";
    s_bMenu = false;
    Frame();
    EXPECT_EQ(Overlay().m_bObjectiveShown, 1);
    EXPECT_STREQ(TextOf("POPUP\\STRING_OBJECTIVES"), "Find the key");
    Seconds(9.0f);
    EXPECT_EQ(Overlay().m_bObjectiveShown, 1) << "its time counts from the room's first frame";

    // One held when the act is reset is let go.
    s_bMenu = true;
    m_pOverlay->ShowObjectiveNotice(StringIdHash("OBJ_FIND_KEY"));
    // The reset comes while the menu still holds the notice back. Once the menu goes, the next
    // update has no waiting notice to show.
    m_pOverlay->Reset(nullptr);
    s_bMenu = false;
    Frame();
    EXPECT_EQ(Overlay().m_bObjectiveShown, 0);
}

// A resumed act adds its objective in its first frames, before the pause
// package with the objectives' titles has loaded: the notice stands in with
// "NEW OBJECTIVE" and shows the title once the package is there.
TEST_F(OverlayTest, TheObjectiveNoticeShowsItsTitleOnceThePausePackageHasLoaded)
{
    // Takes the pause package away before the notice is asked for, so the title cannot be looked
    // up. The notice must open anyway and keep its placeholder through a frame.
    m_Paused.Shutdown();
    m_pOverlay->ShowObjectiveNotice(StringIdHash("OBJ_FIND_KEY"));
    ASSERT_EQ(Overlay().m_bObjectiveShown, 1);
    EXPECT_STREQ(TextOf("POPUP\\STRING_OBJECTIVES"), "NEW OBJECTIVE");
    Frame();
    EXPECT_STREQ(TextOf("POPUP\\STRING_OBJECTIVES"), "NEW OBJECTIVE");
    // Loads the package while the notice is already on screen. Nothing asks for the notice again:
    // the overlay itself has to replace the placeholder in one of the next frames.
    m_Paused.Init();
    m_Paused.Start();
    Frame(3);
    EXPECT_STREQ(TextOf("POPUP\\STRING_OBJECTIVES"), "Find the key");
}

// --- Tutorials and cards -------------------------------------------------------------------------

TEST_F(OverlayTest, TutorialTopicsShowTheirPanelsUnlessUnknownOrOff)
{
    // Lower case on purpose: the topics are stored in upper case, and the manager converts the
    // name before it looks it up.
    m_pOverlay->ShowTutorial("stealth");
    EXPECT_TRUE(Overlay().IsTutorialOpen());
    for (const char* pcPanel : {"POPUP\\TUT01_INFO", "POPUP\\TUT02_INFO", "POPUP\\TUT03_INFO"})
        EXPECT_TRUE(Visible(pcPanel)) << pcPanel;
    EXPECT_EQ(Overlay().m_iButton2Label, 0);
    Overlay().CloseTutorial(true);

    // A variant topic shares its title with the plain one but has hints of its own: STEALTHV2 uses
    // TITLE_STEALTH, while its hint ids keep the V2, as in HINT_STEALTHV2_01.
    const OvTutorialTopic& v2 = m_pOverlay->m_aTopics[3];
    EXPECT_STREQ(v2.m_Name.GetCString(), "STEALTHV2");
    EXPECT_EQ(v2.m_uiTitle, StringIdHash("TITLE_STEALTH"));
    EXPECT_EQ(v2.m_auiHints[0], StringIdHash("HINT_STEALTHV2_01"));

    m_pOverlay->ShowTutorial("nothing");
    EXPECT_FALSE(Overlay().IsTutorialOpen());
    // With manual control set, TutorialsOff leaves the flag alone. Once it is cleared the same
    // call works, and even a known topic then opens nothing.
    m_pOverlay->m_bTutorialsOnManualControl = 1;
    m_pOverlay->TutorialsOff();
    EXPECT_EQ(m_pOverlay->m_bTutorialsOn, 1u);
    m_pOverlay->m_bTutorialsOnManualControl = 0;
    m_pOverlay->TutorialsOff();
    m_pOverlay->ShowTutorial("STEALTH");
    EXPECT_FALSE(Overlay().IsTutorialOpen());
    EXPECT_EQ(m_pGame->ProfileServices().GetTutorialsOn(), 0u) << "the profile reads the manager's flag";
    m_pGame->ProfileServices().SetTutorialsOnManualControl(1);
    EXPECT_EQ(m_pOverlay->m_bTutorialsOnManualControl, 1u);

    // The episode's end uses the same frame with its own content, tutorials off or not.
    m_pGame->Screens().ShowEpisodeComplete();
    EXPECT_TRUE(Overlay().IsTutorialOpen());
    // The tutorial frame is shared, so the end panel has to be shown and the tutorial's panel
    // hidden; with both visible their contents would lie over each other.
    EXPECT_TRUE(Visible("POPUP\\END_INFO"));
    EXPECT_FALSE(Visible("POPUP\\TUT_INFO"));
    EXPECT_STREQ(TextOf("POPUP\\STRING_END"), "EPISODE COMPLETE");
}

TEST_F(OverlayTest, BothTutorialFlagsRoundTripThroughAProfile)
{
    // The two flags get opposite values, so writing or reading them the wrong way round would
    // show.
    m_pOverlay->m_bTutorialsOn = 0;
    m_pOverlay->m_bTutorialsOnManualControl = 1;
    ProfileTree profile;
    m_pGame->WriteOptionsToProfile(profile);
    const ProfileEntry* pOn = profile.FindEntry("AreTutorialsOn", false);
    const ProfileEntry* pManual = profile.FindEntry("AreTutorialsOnManualControl", false);
    ASSERT_NE(pOn, nullptr);
    ASSERT_NE(pManual, nullptr);
    EXPECT_STREQ(pOn->m_sValue.GetCString(), "0");
    EXPECT_STREQ(pManual->m_sValue.GetCString(), "1");

    // Both flags are reversed before reading. Without this the checks below would pass even if
    // nothing were read from the profile.
    m_pOverlay->m_bTutorialsOn = 1;
    m_pOverlay->m_bTutorialsOnManualControl = 0;
    m_pGame->ReadOptionsFromProfile(profile);
    EXPECT_EQ(m_pOverlay->m_bTutorialsOn, 0u);
    EXPECT_EQ(m_pOverlay->m_bTutorialsOnManualControl, 1u);
    profile.Clear();
}

TEST_F(OverlayTest, TheMiniGameIntroCardGathersItsTextsFromThePausePackage)
{
    // The card takes its texts from the current mini-game, so without one the call opens nothing.
    // The argument chooses the card: 0 is the introduction and 1 the result.
    m_pOverlay->ShowMiniGameCard(0);
    EXPECT_FALSE(Overlay().IsPopupOpen()) << "no current mini-game";
    m_Neighbours.m_MiniGame = "BEACON";
    m_pOverlay->ShowMiniGameCard(0);
    EXPECT_TRUE(Overlay().IsPopupOpen());
    EXPECT_EQ(GeneratedText(Overlay().m_HeaderText), "Beacon");
    // Every text used is followed by a blank line, the last one included. The result goes from
    // text 1 to text 3 without a gap for a second text.
    EXPECT_EQ(GeneratedText(Overlay().m_StringText), "text 1\n\ntext 3\n\n");
    EXPECT_EQ(Overlay().m_iButton2Label, 0);
    // The introduction has to be closed at once, because a second pop-up is refused while one is
    // open and the result card would never appear.
    Overlay().ClosePopup(true);
    m_pOverlay->ShowMiniGameCard(1);
    EXPECT_EQ(GeneratedText(Overlay().m_HeaderText), "Well done");
    EXPECT_EQ(GeneratedText(Overlay().m_StringText), "It works");
}

// --- Vehicle buttons and cursor ------------------------------------------------------------------

TEST_F(OverlayTest, TwoDModeShowsTheVehicleButtonWithACallbackAndItsPressRunsOnce)
{
    m_pManager->SetScreens(nullptr);
    OvSgLuaScriptNode* pScript = MakeScript("vessix", "global function Fire() PropRecord('fire') end\n");
    // Slot 4 belongs to the first vehicle button. A button is enabled in the 2D mode if its slot
    // has a callback, so this call alone decides that button 1 shows and the other two do not.
    m_pOverlay->SetHudCallback(4, pScript, "Fire");
    m_pOverlay->SetHudCallback(7, pScript, "Fire");   // ignored
    m_pManager->Start2dMode();
    EXPECT_TRUE(Enabled(OvOverlayControl_Vehicle1));
    EXPECT_FALSE(Enabled(OvOverlayControl_Vehicle2));
    EXPECT_TRUE(Visible("POPUP\\VESSIX_BTN01_POS"));
    EXPECT_FALSE(Visible("POPUP\\VESSIX_BTN02_POS"));
    EXPECT_FALSE(Visible("POPUP\\VESSIX_BTN03_POS"));
    EXPECT_EQ(g_bPointerMode, 1);
    EXPECT_EQ(FrameOf("HUD\\INTERACT"), OV_HUD_VESSIXPOS);

    MoveToLayout(442.8f, 127.9f);
    Frame();
    EXPECT_EQ(Overlay().m_iSelected, OvOverlayControl_Vehicle1);
    // Selection by the pointer depends on a running clock for the vehicle buttons. After the pause
    // one frame has to run to select the button again before the click is made.
    SetPaused(true);
    Frame();
    EXPECT_EQ(Overlay().m_iSelected, OV_OVERLAY_NONE) << "a paused clock drops a vehicle selection";
    SetPaused(false);
    Frame();
    Click(true);
    Frame();
    Click(false);
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"fire"}));
    // The callback ran in the frame of the press; the update after it disables and hides the
    // button. The pointer still stands on its place during the three further frames, yet nothing
    // more is recorded.
    Frame();
    EXPECT_FALSE(Enabled(OvOverlayControl_Vehicle1)) << "one shot";
    EXPECT_FALSE(Visible("POPUP\\VESSIX_BTN01_POS"));
    Frame(3);
    EXPECT_EQ(g_PropRecords.size(), 1u);

    // Leaving the mode undoes what entering it set: the pointer mode, the vehicle mode and the
    // shifted position of the HUD's interact object.
    m_pManager->Stop2dMode();
    EXPECT_EQ(g_bPointerMode, 0);
    EXPECT_EQ(Overlay().m_bVehicleMode, 0);
    EXPECT_EQ(FrameOf("HUD\\INTERACT"), OV_HUD_NORMALPOS);
}

// The point a click takes is the drawn square's middle, wherever the pointer
// stands and however far the UI is stretched: a square hanging left of and
// above it made a click aimed at its middle take the list line below.
TEST_F(OverlayTest, TheCursorsMiddleStandsOnThePointerAtEachUiScaleAndItHidesWithoutAnInputScreen)
{
    Frame();
    EXPECT_FALSE(Visible("POPUP\\CURSOR"));
    m_pOverlay->EnterPointerMode();
    const CObjectEntry* pCursor = Find("POPUP\\CURSOR");
    ASSERT_NE(pCursor, nullptr);
    // Its size in thousandths of the screen: 20 x 20 of the 1280 x 720 layout.
    const float fWidth = 20.0f * 1000.0f / 1280.0f;
    // In thousandths the square is not square: 20 / 1280 gives 15.625 across and 20 / 720 gives
    // about 27.78 down. The checks below need the two halves separately.
    const float fHeight = 20.0f * 1000.0f / 720.0f;
    ASSERT_NEAR(pCursor->GetWidth() * 1000.0f, fWidth, 1e-3f);
    ASSERT_NEAR(pCursor->GetHeight() * 1000.0f, fHeight, 1e-3f);
    // The screen's centre, where stretching changes nothing across, a point off it, and two points
    // close to the edges, where part of the cursor lies outside the screen.
    const int32_t aiAt[][2] = {{640, 360}, {900, 600}, {3, 717}, {1279, 1}};
    for (float fScale : {1.0f, 4.0f / 3.0f, 0.75f})
        for (const auto& at : aiAt)
        {
            GetUiLayoutView().m_fUiScale = fScale;
            MoveTo(at[0], at[1]);
            Frame();
            const std::string where =
                std::to_string(at[0]) + ", " + std::to_string(at[1]) + " at scale " + std::to_string(fScale);
            EXPECT_TRUE(Visible("POPUP\\CURSOR")) << where;
            float fX = 0.0f, fY = 0.0f;
            m_pMouse->GetPosition(&fX, &fY);
            // Drawn stretched about the screen's middle line by the scale.
            const KeyFrame& state = pCursor->m_State;
            // The scale works across alone, about 500. At scale 4/3 a stored x of 600 is drawn at
            // 500 + 100 * 4/3 = 633.33; half the stretched width, 10.42, puts the middle at
            // 643.75. The height is not scaled, so y takes the plain half.
            const float fLeft = 500.0f + (state.m_fX * 1000.0f - 500.0f) * fScale;
            EXPECT_NEAR(fLeft + 0.5f * fWidth * fScale, fX, 0.01f) << where;
            EXPECT_NEAR(state.m_fY * 1000.0f + 0.5f * fHeight, fY, 0.01f) << where;
        }
    m_pOverlay->LeavePointerMode();
    Frame();
    EXPECT_FALSE(Visible("POPUP\\CURSOR"));
}

TEST_F(OverlayTest, InTwoDModeThePadDrivesThePointerAtFiveHundredUnitsASecondOfTheScreensTime)
{
    // The pop-ups the pointer serves hold the game clock: its frame time is 0,
    // the screens' 0.1 s.
    OvClockManager* pClock = OvClockManager::Get();
    const float fSavedFrame = pClock->m_fFrameTime;
    pClock->m_fFrameTime = 0.0f;
    pClock->m_fRawFrameTime = 0.1f;
    m_pOverlay->EnterPointerMode();
    m_pOverlay->ShowVehicleButtons(true, true);
    // At 500 units a second, 0.1 s gives 50 units. Right alone goes from 500 to 550. Up and right
    // keeps the same length, about 35.36 on each axis, and ends at 535.36, 464.64. A stick at 0.3
    // does not move the pointer.
    const struct
    {
        uint32_t m_uiDpad;
        float m_fStickX;
        float m_fX, m_fY;
    } aCases[] = {
        {8, 0.0f, 550.0f, 500.0f},                                  // right
        {1 | 8, 0.0f, 500.0f + 50.0f * 0.70710678f, 500.0f - 50.0f * 0.70710678f},   // up and right, y from the top
        {0, 0.3f, 500.0f, 500.0f},                                  // within the dead zone
    };
    for (const auto& c : aCases)
    {
        // Every case starts from the same point, so the moves do not add up from one case to the
        // next.
        m_pMouse->SetPosition(500.0f, 500.0f);
        m_pPad->m_uiHeld = c.m_uiDpad;
        m_pPad->m_afAnalog[0] = c.m_fStickX;
        Frame();
        float fX = 0, fY = 0;
        m_pMouse->GetPosition(&fX, &fY);
        EXPECT_NEAR(fX, c.m_fX, 1e-3f) << c.m_uiDpad;
        EXPECT_NEAR(fY, c.m_fY, 1e-3f) << c.m_uiDpad;
    }
    m_pPad->m_uiHeld = 0;
    m_pPad->m_afAnalog[0] = 0.0f;
    pClock->m_fFrameTime = fSavedFrame;
    pClock->m_fRawFrameTime = 0.0f;
    m_pOverlay->LeavePointerMode();
}

// --- Reset ---------------------------------------------------------------------------------------

TEST_F(OverlayTest, ResetAnimatesBarsAndFadeOutClosesThePopupAndKeepsAnOpenTutorial)
{
    OvSgLuaScriptNode* pScript = MakeScript("vessix", "global function Fire() PropRecord('fire') end\n");
    // Fills the state that a reset has to clear: a button's callback, the titles' callback, both
    // covers, a pop-up and the cursor mode, with a tutorial open beside them.
    m_pOverlay->SetHudCallback(5, pScript, "Fire");
    m_pOverlay->SetCallback(pScript, "Fire");
    Overlay().CutLetterBox(true);
    Overlay().CutFade(true);
    m_pOverlay->ShowTutorial("movement");
    m_pOverlay->ShowMessage(StringIdHash("OK"), 0, 0, 0);
    m_pOverlay->SetCursorMode(1);
    m_pGame->Screens().ResetScreenManager(OvGameScreen_Overlay);

    // The flags are cleared at once while bars and fade still animate away, so the reset does not
    // make the covers vanish with a jump.
    EXPECT_EQ(Overlay().m_bLetterBoxShown, 0);
    EXPECT_EQ(Overlay().m_bFadeShown, 0);
    EXPECT_FALSE(SceneManager::Get().IsObjectAnimationDone(StringIdHash("POPUP\\LETTERBOX")));
    EXPECT_FALSE(SceneManager::Get().IsObjectAnimationDone(StringIdHash("POPUP\\FADE")));
    // Unlike the covers, the pop-up is gone without an animation and without a frame being run.
    // The open tutorial is left for the player to close.
    EXPECT_FALSE(Overlay().IsPopupOpen());
    EXPECT_FALSE(Visible("POPUP\\POPUP_GENERIC"));
    EXPECT_TRUE(Overlay().IsTutorialOpen());
    // The references to the scripts are dropped, so a later press or title card does not call into
    // a script of the act that has ended.
    EXPECT_EQ(Overlay().m_aCallbacks[5].m_Script.Get(), nullptr);
    EXPECT_EQ(m_pOverlay->m_TitleScript.Get(), nullptr);
    EXPECT_EQ(Overlay().m_iCursorMode, 0);
}

// A pop-up closed at once (the act's reset, the game's card giving way to the
// pause screen) stays closed when the pause screen, which hides the overlay's
// scene, shows it again as it goes: it draws nothing, and the next pop-up
// opens whole.
TEST_F(OverlayTest, APopupClosedAtOnceStaysAwayWhenItsSceneIsShownAgain)
{
    // Visible alone is not enough to count as drawn: the alpha must be above 0 as well. A missing
    // object counts as not drawn.
    const auto drawn = [](const char* pcPath) {
        CObjectEntry* pFrame = Find(pcPath);
        return pFrame && pFrame->m_bVisible && pFrame->m_State.m_ucAlpha > 0;
    };
    // Plays the pause screen's part: the overlay's whole scene is hidden and then shown again.
    // Showing it is the critical moment, since a closed pop-up's objects could come back with the
    // scene.
    const auto pauseAndResume = [&] {
        Overlay().m_bHideOverlays = 1;
        Frame(2);
        EXPECT_EQ(Overlay().m_bSceneShown, 0);
        Overlay().m_bHideOverlays = 0;
        Frame(2);
        EXPECT_EQ(Overlay().m_bSceneShown, 1);
    };
    struct Case
    {
        const char* m_pcName;
        const char* m_pcFrame;
        // Both functions capture the fixture by reference and run inside this test, so a case must
        // not be kept beyond it.
        std::function<void()> m_Open, m_Close;
    };
    const Case cases[] = {
        {"a card, the act reset", "POPUP\\POPUP_GENERIC", [&] { Overlay().ShowCardText("Success", "", "Done", 0); },
         [&] { m_pGame->Screens().ResetScreenManager(OvGameScreen_Overlay); }},
        {"a question, closed at once", "POPUP\\POPUP_GENERIC",
         [&] { m_pOverlay->ShowPopup(StringIdHash("OK"), StringIdHash("YES"), StringIdHash("NO"), 3, 2); },
         [&] { Overlay().ClosePopup(true); }},
        {"a tutorial, closed at once", "POPUP\\POPUP_TUTS", [&] { m_pOverlay->ShowTutorial("movement"); },
         [&] { Overlay().CloseTutorial(true); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcName);
        c.m_Open();
        ASSERT_TRUE(FramesUntilDone(c.m_pcFrame));
        EXPECT_TRUE(drawn(c.m_pcFrame));
        c.m_Close();
        Frame();
        EXPECT_FALSE(drawn(c.m_pcFrame));
        pauseAndResume();
        EXPECT_FALSE(drawn(c.m_pcFrame)) << "back over the room after the pause screen";
        EXPECT_FALSE(Overlay().IsPopupOpen() || Overlay().IsTutorialOpen());
        EXPECT_EQ(g_iModalInputCount, 0) << "clicks go to the room: nothing may be drawn over it";
        // The next one opens as ever.
        c.m_Open();
        // Opening a second time shows that closing at once left nothing behind, neither an open
        // flag that would refuse the new one nor a hidden or transparent frame.
        ASSERT_TRUE(FramesUntilDone(c.m_pcFrame));
        EXPECT_TRUE(drawn(c.m_pcFrame));
        c.m_Close();
        Frame();
    }
}

TEST_F(OverlayTest, ScriptsReachTheOverlayManagerThroughItsMethods)
{
    // The script is empty because it serves merely as the target of callbacks. The names OnPress
    // and TitlesDone are stored but not called here.
    OvSgLuaScriptNode* pScript = MakeScript("hud_calls", "");
    lua_State* pState = m_pLua->GetState();
    LuaPushNode(pState, m_pOverlay.get());
    lua_setglobal(pState, "overlay");
    LuaPushNode(pState, pScript);
    lua_setglobal(pState, "script");
    LuaPushNode(pState, m_pRoot);
    lua_setglobal(pState, "root");
    // Run gives back the Lua error text, so an empty string means that the whole chunk went
    // through.
    auto Run = [&](const char* pcText) { return OvTestRunLua(pState, pcText); };
    // Starts from an empty list, so the check for no lines further down covers just the calls made
    // from here on, the ignored slot 7 and the unknown topic among them.
    ClearLines();

    EXPECT_EQ(Run("overlay:SetHudCallback(2, script, 'OnPress') overlay:SetHudCallback(7, script, 'Never')"), "");
    EXPECT_EQ(m_pOverlay->m_Overlays.m_aCallbacks[2].m_Script.Get(), pScript);
    EXPECT_STREQ(m_pOverlay->m_Overlays.m_aCallbacks[2].m_Function.GetCString(), "OnPress");
    // Goes through all the slots, as an index out of range could also have been stored under a
    // wrong one.
    for (int i = 0; i < OV_OVERLAY_CONTROLS; ++i)
        EXPECT_STRNE(m_pOverlay->m_Overlays.m_aCallbacks[i].m_Function.GetCString(), "Never") << i;

    EXPECT_EQ(Run("overlay:SetCallback(script, 'TitlesDone') overlay:ShowTitles()"), "");
    EXPECT_EQ(m_pOverlay->m_TitleScript.Get(), pScript);
    // No frame runs in this test, so the title card does not finish and its callback stays
    // pending.
    EXPECT_EQ(m_pOverlay->m_bTitleCallbackPending, 1);

    EXPECT_EQ(Run("overlay:ShowTutorial('stealth')"), "");
    EXPECT_TRUE(Overlay().IsTutorialOpen()) << "the name is upper-cased first";
    Overlay().CloseTutorial(true);
    EXPECT_EQ(Run("overlay:ShowTutorial('nothing') overlay:ShowFact('FACT_TITLE', 'FACT_TEXT')"), "");
    EXPECT_FALSE(Overlay().IsTutorialOpen());
    EXPECT_EQ(Run("overlay:TutorialsOff()"), "");
    EXPECT_EQ(m_pOverlay->m_bTutorialsOn, 0u);
    EXPECT_TRUE(Lines().empty());

    // The root is a valid node of the wrong type. The binding raises an error before the manager
    // is changed, so the script set earlier is still in place.
    const std::string error = Run("overlay:SetCallback(root, 'Wrong')");
    EXPECT_NE(error.find("is not a Orvane object"), std::string::npos) << error;
    EXPECT_EQ(m_pOverlay->m_TitleScript.Get(), pScript);

    // The globals refer to nodes of the fixture. They are set to nil first, so that the collection
    // below can drop Lua's side of them while the nodes still exist.
    for (const char* pcGlobal : {"overlay", "script", "root"})
    {
        lua_pushnil(pState);
        lua_setglobal(pState, pcGlobal);
    }
    m_pLua->CollectGarbage();
}
