// The cards before and after each game, as the demo's pause package words
// them: the intro names the game and says how to play it, and a win and a
// loss end on different cards, each with its labelled button.
#include <gtest/gtest.h>

#include <string>

#include "OvMiniPanelLightsTestFixture.h"
#include "tools/pack/OvUiMiniGameCards.h"
#include "tools/pack/OvUiPausePackage.h"

namespace
{
class MiniGameCardsTest : public MiniPanelLightsTest
{
protected:
    void SetUp() override
    {
        MiniPanelLightsTest::SetUp();
        // The overlay fixture's "PAUSED" package gives way to one with every game's texts.
        m_Paused.HideScene();
        m_Paused.Unload();
        m_Paused.Shutdown();
        std::string error;
        ASSERT_TRUE(
            OvWriteUiScreenPackage(OvMakePauseScreenDesc(OvMiniGameCardStrings()), "Data/Pause/PausedCards", error))
            << error;
        m_Paused.Init();
        m_Paused.m_sLayoutPath = "Data/Pause/PausedCards";
        m_Paused.Start();
        ASSERT_TRUE(FramesUntil([&] {
            m_Paused.Update();
            return m_Paused.m_bLoaded != 0;
        }));
    }
    void Name(const char* pcName)
    {
        m_pGames->SetMiniGameID(pcName);
        m_Neighbours.m_MiniGame = pcName;
    }
    // What the open card shows: its heading, its text and its button's label.
    struct Shown
    {
        std::string m_Header, m_Body, m_Button;
    };
    Shown Card()
    {
        EXPECT_TRUE(Overlay().IsPopupOpen());
        return {TextOf("POPUP\\HEADER_GENERIC"), TextOf("POPUP\\STRING_GENERIC"), TextOf("POPUP\\STRING_BTN02_GENERIC")};
    }
};
}  // namespace

TEST_F(MiniGameCardsTest, EveryGamesIntroWinAndLossCardsShowTheirOwnTexts)
{
    for (const OvMiniGameCardTexts& texts : OvMiniGameCards())
    {
        SCOPED_TRACE(texts.m_pcName);
        Name(texts.m_pcName);
        std::string intro;
        for (const char* pcLine : texts.m_Lines)
            intro += std::string(pcLine) + "\n\n";
        const struct
        {
            int32_t m_iKind;
            std::string m_Header, m_Body;
        } cases[] = {{0, texts.m_pcTitle, intro},
                     {1, kOvMiniSuccessTitle, texts.m_pcSuccess},
                     {2, kOvMiniFailTitle, texts.m_pcFail}};
        for (const auto& c : cases)
        {
            m_pOverlay->ShowMiniGameCard(c.m_iKind);
            const Shown shown = Card();
            EXPECT_EQ(shown.m_Header, c.m_Header) << "card " << c.m_iKind;
            EXPECT_EQ(shown.m_Body, c.m_Body) << "card " << c.m_iKind;
            EXPECT_EQ(shown.m_Button, "OK") << "card " << c.m_iKind;
            Overlay().ClosePopup(true);
        }
    }
    EXPECT_NE(std::string(kOvMiniSuccessTitle), kOvMiniFailTitle);
}

// The keypad as a player meets it: the intro card first, then a wrong key's
// loss card; opened again (the lost game ended its series, so its intro comes
// first again), the right keys win and the card says so.
TEST_F(MiniGameCardsTest, TheKeypadOpensOnItsIntroAndEndsOnTheLossOrTheWinCard)
{
    Name("PANEL");
    Panel().m_iSequenceLength = 2;
    ScriptedDraws() = {4, 0};   // keys 5 and 1
    m_pGames->StartMiniGame(&Panel(), false);
    Frame();
    Shown shown = Card();
    EXPECT_EQ(shown.m_Header, "Keypad");
    EXPECT_NE(shown.m_Body.find("same order"), std::string::npos) << shown.m_Body;
    CloseCard();
    ASSERT_TRUE(FramesUntil([&] { return Panel().m_iMode == 1 && Panel().m_iShown == 2; }));
    ClickLayout(748.0f, 490.0f);   // key 9, wrong
    ASSERT_TRUE(FramesUntil([&] { return Overlay().IsPopupOpen(); }));
    shown = Card();
    EXPECT_EQ(shown.m_Header, kOvMiniFailTitle);
    EXPECT_EQ(shown.m_Body, "Wrong key: the panel stays locked.");
    CloseCard();
    ASSERT_TRUE(FramesUntil([&] { return !m_pGames->IsRunning(); }));

    ScriptedDraws() = {4, 0};
    m_pGames->StartMiniGame(&Panel(), false);
    Frame();
    EXPECT_EQ(Panel().m_iMode, 0) << "the last game's mode stands";
    ASSERT_TRUE(Overlay().IsPopupOpen()) << "no intro when the keypad is opened again";
    EXPECT_EQ(Card().m_Header, "Keypad");
    CloseCard();
    ASSERT_TRUE(FramesUntil([&] { return Panel().m_iMode == 1 && Panel().m_iShown == 2; }));
    ClickLayout(630.0f, 376.0f);   // key 5
    Frame();
    ClickLayout(510.0f, 264.0f);   // key 1
    ASSERT_TRUE(FramesUntil([&] { return Overlay().IsPopupOpen(); }))
        << Panel().m_iEntered << " keys entered, result " << Panel().m_iResult << ", state " << Panel().m_iState;
    shown = Card();
    EXPECT_EQ(shown.m_Header, kOvMiniSuccessTitle);
    EXPECT_EQ(shown.m_Body, "The panel is open.");
    CloseCard();
    ASSERT_TRUE(FramesUntil([&] { return !m_pGames->IsRunning(); }));
}
