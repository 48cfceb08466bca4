// The hack played with the pointer as a player plays it: the glyph in flight
// is matched by clicking the button with the same glyph and clicking it again
// until its arrow turns the same way, which wins; a wrong button lets the
// glyph through, which loses, and the lost game ends after its card when its
// fail callback ends it, as a level's script does.
#include <gtest/gtest.h>

#include "OvMiniBeaconTestFixture.h"

namespace
{
constexpr float kButtonX[7] = {417.76f, 548.0f, 684.0f, 823.0f, 483.59f, 615.94f, 753.92f};
constexpr float kButtonY[7] = {420.0f, 420.0f, 420.0f, 420.0f, 485.0f, 485.0f, 485.0f};

class MiniHackPlayTest : public MiniBeaconHackTest
{
protected:
    // One glyph, one second down its lane; opened and sent.
    void OpenOneGlyph()
    {
        m_pGames->SetMiniGameID("");
        m_Neighbours.m_MiniGame.clear();
        Hack().SetNumGlyphs(1);
        Hack().SetGlyphSpeed(1.0f);
        Open(Hack());
        ASSERT_TRUE(FramesUntil([&] { return Hack().m_aLanes[0].m_bActive != 0; }));
        g_bPointerMode = 1;
    }
    void ClickButton(int iButton)
    {
        MoveToLayout(kButtonX[iButton], kButtonY[iButton]);
        Frame();
        Click(true);
        Frame();
        Click(false);
    }
    int ButtonWithGlyph(uint32_t uiGlyph, bool bSame)
    {
        for (int i = 0; i < 7; ++i)
            if ((Hack().m_aButtons[i].m_uiGlyph == uiGlyph) == bSame)
                return i;
        return -1;
    }
};
}  // namespace

TEST_F(MiniHackPlayTest, ClickingTheMatchingGlyphAndTurningItToTheLanesWayWins)
{
    OpenOneGlyph();
    if (HasFatalFailure())
        return;
    const Starwake_HackLane& rLane = Hack().m_aLanes[0];
    const int iButton = ButtonWithGlyph(rLane.m_uiGlyph, true);
    ASSERT_GE(iButton, 0);
    ClickButton(iButton);
    ASSERT_EQ(Hack().m_iSelected, iButton);
    for (int i = 0; i < 4 && Hack().m_aButtons[iButton].m_uiRotation != rLane.m_uiRotation; ++i)
        ClickButton(iButton);
    ASSERT_EQ(Hack().m_aButtons[iButton].m_uiRotation, rLane.m_uiRotation);
    ASSERT_GT(rLane.m_fProgress, 0.0f) << "matched while the glyph was still on its way";
    ASSERT_TRUE(FramesUntil([&] { return Hack().m_iResult != OvMiniGameResult_Running; }));
    EXPECT_EQ(Hack().m_iResult, OvMiniGameResult_Success);
}

TEST_F(MiniHackPlayTest, ClickingAnotherGlyphLetsItThroughAndTheLostGameEnds)
{
    const ScriptedManager scripted(*this);
    m_pGames->SetFailCallback(
        MakeScript("leave", "global function Lost() g_OvAdventureGame_MiniGameManager:StartMiniGame(nil) end\n"),
        "Lost");
    OpenOneGlyph();
    if (HasFatalFailure())
        return;
    const int iButton = ButtonWithGlyph(Hack().m_aLanes[0].m_uiGlyph, false);
    ASSERT_GE(iButton, 0);
    ClickButton(iButton);
    ASSERT_EQ(Hack().m_iSelected, iButton);
    ASSERT_TRUE(FramesUntil([&] { return Hack().m_iResult != OvMiniGameResult_Running; }));
    EXPECT_EQ(Hack().m_iResult, OvMiniGameResult_Fail);
    ASSERT_TRUE(FramesUntil([&] { return !m_pGames->IsRunning(); })) << "ended, not started again";
    EXPECT_EQ(Hack().m_iResult, OvMiniGameResult_Fail);
    EXPECT_EQ(Hack().m_iState, OvMiniGameState_Idle);
}

// A lost game starts again with its lanes empty; at four frames a second its
// glyph is drawn down its lane, stands drawn at the target (layout x 379) in
// the frame before it is judged, and a click on the matching button a second
// before it gets there counts.
TEST_F(MiniHackPlayTest, ARestartedGameStartsWithEmptyLanesAndJudgesItsGlyphWhereItIsDrawn)
{
    OpenOneGlyph();
    if (HasFatalFailure())
        return;
    ClickButton(ButtonWithGlyph(Hack().m_aLanes[0].m_uiGlyph, false));
    ASSERT_TRUE(FramesUntil([&] { return Hack().m_iResult == OvMiniGameResult_Fail; }));
    ASSERT_TRUE(FramesUntil([&] { return Hack().m_iState == OvMiniGameState_Starting; })) << "no new attempt";
    for (int i = 1; i <= 7; ++i)
    {
        const std::string lane = "MINIGAME_VORKAN_HACK\\GLYPH0" + std::to_string(i);
        EXPECT_FALSE(Hack().m_aLanes[i - 1].m_bActive) << lane;
        EXPECT_FALSE(Find(lane.c_str())->m_bVisible) << lane << " shows a glyph before one is sent";
    }
    ASSERT_TRUE(FramesUntil([&] { return Hack().m_aLanes[0].m_bActive != 0; }));

    Hack().SetGlyphSpeed(0.125f);
    Hack().m_aLanes[0].m_fSpeed = 0.125f;
    Hack().m_aLanes[0].m_fProgress = 0.0f;
    m_fStep = 0.25f;
    const Starwake_HackLane& rLane = Hack().m_aLanes[0];
    const int iButton = ButtonWithGlyph(rLane.m_uiGlyph, true);
    ASSERT_GE(iButton, 0);
    Hack().m_aButtons[iButton].m_uiRotation = rLane.m_uiRotation;
    float fDrawnX = 0.0f;
    bool bClicked = false;
    int iFrames = 0;
    while (Hack().m_iResult == OvMiniGameResult_Running && iFrames++ < 60)
    {
        // About a second (0.125 of the lane) before the target: the click.
        if (!bClicked && rLane.m_fProgress >= 0.875f)
        {
            ClickButton(iButton);
            bClicked = true;
            continue;
        }
        if (Find("MINIGAME_VORKAN_HACK\\GLYPH01")->m_bVisible)
            fDrawnX = StateOf("MINIGAME_VORKAN_HACK\\GLYPH01")->m_fX * 1280.0f;
        Frame();
    }
    EXPECT_TRUE(bClicked);
    EXPECT_NEAR(fDrawnX, 379.0f, 0.5f) << "the last place the glyph was drawn before it was judged";
    EXPECT_EQ(Hack().m_iResult, OvMiniGameResult_Success) << "the click a second before did not count";
    EXPECT_FALSE(Find("MINIGAME_VORKAN_HACK\\GLYPH01")->m_bVisible) << "the judged glyph stays drawn";
}
