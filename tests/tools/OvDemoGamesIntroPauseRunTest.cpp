// A game's intro card as a player meets it: Escape there opens the pause
// screen, as it does while the game plays, and closing the pause screen brings
// the card back over the game, which waits for it.
#include "OvDemoGamesRunTest.h"

#include "game/OvAdventureGamePause.h"
#include "game/screens/OvAdventureGame_PauseManager.h"

namespace
{
constexpr uint32_t kEscape = 27;
}  // namespace

class OvDemoGamesIntroPauseRunTest : public OvDemoGamesRunTest
{
protected:
    // The act with its games and the pause screen's package loaded, the player
    // stepped up to the terminal and its intro card settled over the game.
    OvAdventureGame_MiniGameBase* IntroCardUpAt(const char* pcTerminal)
    {
        OvAdventureGame_MiniGameManager* pGames = LoadActWithGames();
        if (!pGames)
            return nullptr;
        m_pPause = OvAdventureGame_PauseManager::Get();
        EXPECT_NE(m_pPause, nullptr);
        if (!m_pPause)
            return nullptr;
        ListLast(m_pPause);
        EXPECT_EQ(m_pPause->CreateRuntimeData(), 1);
        EXPECT_EQ(m_pPause->Open(), 1);
        m_pPause->Reset(nullptr);
        for (int i = 0; i < 600 && !m_pPause->m_Menu.m_bLoaded; ++i)
            MiniGameFrame();
        EXPECT_TRUE(m_pPause->m_Menu.m_bLoaded) << "the pause package never loaded";
        if (!m_pPause->m_Menu.m_bLoaded || !StepUpToTerminal(pcTerminal))
            return nullptr;
        OvAdventureGame_MiniGameBase* pGame = pGames->GetCurrentGame();
        EXPECT_NE(pGame, nullptr);
        // The card opens and settles; a player reads it.
        for (int i = 0; i < 60; ++i)
            MiniGameFrame();
        EXPECT_TRUE(Overlay().IsPopupOpen()) << "no intro card at " << pcTerminal;
        return pGame && Overlay().IsPopupOpen() ? pGame : nullptr;
    }
    // A key pressed for two frames and let go, as a player taps it.
    void Tap(uint32_t uiKey)
    {
        Key(true, uiKey);
        MiniGameFrame();
        MiniGameFrame();
        Key(false, uiKey);
        MiniGameFrame();
    }
    bool FramesUntil(const std::function<bool()>& done, int iLimit = 120)
    {
        for (int i = 0; i < iLimit && !done(); ++i)
            MiniGameFrame();
        return done();
    }
    static OvAdventureGame_Overlays& Overlay() { return OvAdventureGame_OverlayManager::Get()->m_Overlays; }

    // Escape on the card: the pause screen, the card gone and the game held;
    // Escape again: the pause screen down and the card back, the game still
    // waiting for it.
    void EscapeOnTheIntroCard(OvAdventureGame_MiniGameBase& rGame)
    {
        const int32_t iState = rGame.m_iState;
        Tap(kEscape);
        ASSERT_TRUE(FramesUntil([] { return OvIsPauseShown(); })) << "Escape on the intro card opens nothing";
        EXPECT_FALSE(Overlay().IsPopupOpen()) << "the card stays over the pause screen";
        ASSERT_TRUE(FramesUntil([&] { return m_pPause->m_Menu.m_bBusy == 0; })) << "the pause screen never settled";
        EXPECT_TRUE(m_pMiniGames->IsRunning());
        EXPECT_EQ(rGame.m_iState, iState) << "the game went on under the pause screen";

        Tap(kEscape);
        ASSERT_TRUE(FramesUntil([&] { return !OvIsPauseShown() && Overlay().IsPopupOpen(); }))
            << "closing the pause screen does not bring the intro card back";
        for (int i = 0; i < 30; ++i)
            MiniGameFrame();
        EXPECT_TRUE(Overlay().IsPopupOpen());
        EXPECT_NE(rGame.m_iState, OvMiniGameState_Playing) << "the game plays under its card";
        EXPECT_TRUE(m_pMiniGames->IsRunning());
    }

    OvAdventureGame_PauseManager* m_pPause = nullptr;
};

TEST_F(OvDemoGamesIntroPauseRunTest, EscapeOnTheBeaconsIntroCardOpensThePauseScreenAndTheCardComesBack)
{
    OvAdventureGame_MiniGameBase* pGame = IntroCardUpAt("Demo_Terminal_Beacon");
    ASSERT_NE(pGame, nullptr);
    EscapeOnTheIntroCard(*pGame);
}

TEST_F(OvDemoGamesIntroPauseRunTest, EscapeOnTheCircuitsIntroCardOpensThePauseScreenAndTheCardComesBack)
{
    OvAdventureGame_MiniGameBase* pGame = IntroCardUpAt("Demo_Terminal_Circuit");
    ASSERT_NE(pGame, nullptr);
    EscapeOnTheIntroCard(*pGame);
}
