// The mini-game frame: a test game derived from the base over a written
// package, run by the real manager: the base's start, selection, input and
// result rules, the manager's starting, blocking, callbacks and end of a game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "OvMiniGameTestFixture.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvAdventureGameScreens.h"
#include "game/minigames/OvMiniGameRandom.h"
#include "script/LuaBoundObject.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaTestHelpers.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/lang/lua.h"

// Calls the game directly, without going through the manager's start. The first Start runs Init
// and a later one must still bring the result back to Running, while m_bIntroCardShown decides
// whether the intro card opens.
TEST_F(MiniGameTest, TheFirstStartInitialisesRequestsTheLayoutAndShowsTheIntroOncePerSeries)
{
    m_Game.Start();
    EXPECT_EQ(m_Game.m_Calls, (std::vector<std::string>{"Start", "Init"}));
    EXPECT_EQ(m_Game.m_iState, OvMiniGameState_Starting);
    EXPECT_EQ(m_Game.m_bLoadPending, 1) << "the layout is asked for";
    EXPECT_TRUE(Overlay().IsPopupOpen()) << "the intro card";
    CloseCard();
    // A result left by the last attempt. Without it the check for Running after the second Start
    // would pass even if Start never touched the result.
    m_Game.m_iResult = OvMiniGameResult_Fail;
    m_Game.Start();
    EXPECT_EQ(m_Game.m_iResult, OvMiniGameResult_Running);
    EXPECT_EQ(m_Game.m_iState, OvMiniGameState_Starting);
    EXPECT_FALSE(Overlay().IsPopupOpen()) << "no second intro card";

    // One card per attempt; success clears the intro mark and the name.
    struct Case
    {
        int32_t m_iResult;
        bool m_bCard;
        int32_t m_bIntroAfter;
    };
    // The order matters because the cases share one game. Fail and Aborted leave the intro mark at
    // 1, so Success, which clears it, has to come last; placed first, it would leave 0 where the
    // others expect 1.
    const Case cases[] = {{OvMiniGameResult_Fail, true, 1}, {OvMiniGameResult_Aborted, false, 1},
                          {OvMiniGameResult_Success, true, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_iResult);
        // Makes each pass a new attempt. The mark still set by the Fail case would otherwise keep
        // the Success case from opening its card.
        m_Game.m_bResultCardShown = 0;
        m_Game.m_iResult = c.m_iResult;
        m_Game.UpdateResult();
        EXPECT_EQ(Overlay().IsPopupOpen(), c.m_bCard);
        CloseCard();
        // The result is unchanged and the card is closed, so only the mark for a shown card can
        // keep this second call from opening another one.
        m_Game.UpdateResult();
        EXPECT_FALSE(Overlay().IsPopupOpen()) << "at most one card per attempt";
        EXPECT_EQ(m_Game.m_bIntroCardShown, c.m_bIntroAfter);
    }
    EXPECT_EQ(m_pGames->GetMiniGameName(), "") << "a success empties the name";

    // An abort does not end the game on the spot: it records the result and moves to Finishing, so
    // the game still passes through its closing states.
    m_Game.Abort();
    EXPECT_EQ(m_Game.m_iResult, OvMiniGameResult_Aborted);
    EXPECT_EQ(m_Game.m_iState, OvMiniGameState_Finishing);
}

// Drives Update on a game the manager is not running, setting the state and selection by hand, so
// the recorded calls come from the base's own rules alone.
TEST_F(MiniGameTest, SelectionHooksRunSelectFirstAndInputOnlyWhilePlaying)
{
    m_Game.Start();
    CloseCard();
    for (int32_t iState = 0; iState <= 5; ++iState)
    {
        m_Game.m_Calls.clear();
        // Set again on each pass because Update may move the game to another state. The call list
        // is cleared as well, so its front entry belongs to this state.
        m_Game.m_iState = iState;
        m_Game.Update();
        const bool bInput = !m_Game.m_Calls.empty() && m_Game.m_Calls.front() == "HandleInput";
        EXPECT_EQ(bInput, iState == OvMiniGameState_Playing) << iState;
    }
    // Idle keeps the state's own hooks out of the list, which lets the checks below compare it
    // whole.
    m_Game.m_iState = OvMiniGameState_Idle;
    m_Game.m_iSelection = m_Game.m_iPreviousSelection = 3;
    m_Game.m_Calls.clear();
    // The previous selection stays at 3, so Update sees 3 become 5 and calls OnSelect 5 before
    // OnDeselect 3. A game that overrides both hooks must expect the new item to be marked while
    // the old one still is.
    m_Game.m_iSelection = 5;
    m_Game.Update();
    EXPECT_EQ(m_Game.m_Calls, (std::vector<std::string>{"OnSelect 5", "OnDeselect 3"}));
    m_Game.m_Calls.clear();
    // The last Update took 5 over as the previous selection, so the two values now match and
    // nothing is called.
    m_Game.Update();
    EXPECT_TRUE(m_Game.m_Calls.empty()) << "no hook while the selection stays";
}

// The second argument of StartMiniGame asks for a restart. It matters when the game passed is
// already the running one: false leaves it alone, true calls Start again with neither Stop nor
// Init.
TEST_F(MiniGameTest, StartingRestartingAndSwitchingGames)
{
    m_pGames->StartMiniGame(&m_Game, false);
    EXPECT_TRUE(m_pGames->IsRunning());
    EXPECT_EQ(ModalHolds(), 1u);
    m_Game.m_Calls.clear();
    m_pGames->StartMiniGame(&m_Game, false);
    EXPECT_TRUE(m_Game.m_Calls.empty()) << "the running game, not restarted";
    m_pGames->StartMiniGame(&m_Game, true);
    EXPECT_EQ(m_Game.m_Calls, (std::vector<std::string>{"Start"})) << "started again without a stop";

    CloseCard();
    m_pGames->SetFailCallback(MakeScript("puzzle", "global function Lost() PropRecord('lost') end\n"), "Lost");
    // With the result at Running, the switch to the other game is no failure. The fail callback
    // registered above must therefore stay silent although this game is stopped.
    m_Game.m_iResult = OvMiniGameResult_Running;
    m_pGames->StartMiniGame(&m_Other, false);
    EXPECT_EQ(m_Game.m_Calls.back(), "Stop");
    EXPECT_EQ(m_pGames->GetCurrentGame(), &m_Other);
    // Both games are entered under the same requester, so switching from one to the other leaves
    // the count at 1 instead of raising it to 2.
    EXPECT_EQ(ModalHolds(), 1u) << "one entry per requester";
    EXPECT_TRUE(g_PropRecords.empty()) << "no callback for the stopped game";

    // A null game stops the current one, which stays current with its result.
    CloseCard();
    m_Other.m_iResult = OvMiniGameResult_Aborted;
    // The manager ends a game that is Idle and has a result. Both are set here so that the frame
    // after the null start can finish it.
    m_Other.m_iState = OvMiniGameState_Idle;
    m_Other.m_Calls.clear();
    m_pGames->StartMiniGame(nullptr, false);
    EXPECT_EQ(m_Other.m_Calls, (std::vector<std::string>{"Stop"}));
    EXPECT_EQ(m_pGames->GetCurrentGame(), &m_Other);
    Frame();
    EXPECT_FALSE(m_pGames->IsRunning()) << "ended at the next update";
    EXPECT_EQ(ModalHolds(), 0u);
}

TEST_F(MiniGameTest, ACoveredGameIsNotUpdatedItsSoundsPauseAndTheHudHidesOnceLoaded)
{
    // The count is taken before the start because the HUD may have other hide requesters; the
    // check below looks for exactly one more.
    const uint32_t uiHudBefore = m_pHud->GetHideRequesterCount();
    m_pGames->StartMiniGame(&m_Game, false);
    ASSERT_TRUE(Overlay().IsPopupOpen()) << "the intro card covers the game";
    m_Game.m_Calls.clear();
    Frame(3);
    // The layout cannot take the game out of Starting under the card, since no state hook runs
    // until the card is closed.
    EXPECT_TRUE(m_Game.m_Calls.empty()) << "not updated while covered";
    EXPECT_EQ(m_Game.m_bSoundsPaused, 1);
    CloseCard();
    ASSERT_TRUE(FramesUntil([&] { return m_Game.m_bLoaded != 0; }));
    // One more frame after loading lets the manager see the loaded layout and an uncovered game,
    // then resume the sounds and hide the HUD.
    Frame();
    EXPECT_EQ(m_Game.m_bSoundsPaused, 0);
    EXPECT_NE(std::find(m_Game.m_Calls.begin(), m_Game.m_Calls.end(), "UpdateStarting"), m_Game.m_Calls.end());
    EXPECT_EQ(m_pHud->GetHideRequesterCount(), uiHudBefore + 1) << "the HUD hidden once the layout loaded";

    m_pCollectables->OpenCollections(true, OV_COLLECTIONS_FROM_GAME);
    m_Game.m_Calls.clear();
    Frame();
    EXPECT_TRUE(m_Game.m_Calls.empty()) << "the collections screen covers it too";
    m_pCollectables->m_Screen.SetOpen(false, true);
}

// The manager reads the result itself in its own update, so a callback does not wait for the game
// to be uncovered. A callback's script is released after the call, which is what makes it run
// once.
TEST_F(MiniGameTest, CallbacksFireInTheResultsFrameOnceEvenCoveredAndTheEndRunsNone)
{
    m_pGames->StartMiniGame(&m_Game, false);
    ASSERT_TRUE(Overlay().IsPopupOpen());
    m_pGames->SetCallback(MakeScript("win", "global function Won() PropRecord('won') end\n"), "Won");
    OvSgLuaScriptNode* pFail = MakeScript("fail", "global function Lost() PropRecord('lost') end\n");
    m_pGames->SetFailCallback(pFail, "Lost");
    // The intro card is still open here, so the game itself gets no update in the next frame and
    // only the manager can act on this result.
    m_Game.m_iResult = OvMiniGameResult_Success;
    Frame();
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"won"})) << "in the result's frame, under the card";
    EXPECT_EQ(m_pGames->m_SuccessScript.Get(), nullptr) << "released once fired";

    CloseCard();
    // Playing keeps the game from being ended, so the failure can stand for three frames. The
    // script is let go after the first of them and the other two have nothing to call.
    m_Game.m_iState = OvMiniGameState_Playing;
    m_Game.m_iResult = OvMiniGameResult_Fail;
    Frame(3);
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"won", "lost"})) << "the first failure only";

    // A missing function is reported and the node let go all the same.
    m_pGames->SetFailCallback(pFail, "NoSuchFunction");
    // The result is still Fail from before, so a callback registered now is due in the very next
    // frame.
    Frame();
    bool bReported = false;
    if (OvLuaScriptManager* pScripts = OvLuaScriptManager::Get())
        for (int i = 0; i < OV_SCRIPT_MESSAGE_LINES; ++i)
            bReported |= std::string(pScripts->GetMessageLine(i).GetCString()).find(
                             "Unable to find function: \"NoSuchFunction\"") != std::string::npos;
    EXPECT_TRUE(bReported);
    EXPECT_EQ(m_pGames->m_FailScript.Get(), nullptr);

    // The end of the game: stopped, the HUD back, the modal list left, no callback.
    m_pGames->SetFailCallback(pFail, "Lost");
    // Idle with the Fail result still set is what ends the game. The callback registered just
    // above matches that result, yet the ending frame must not run it, so the record count stays
    // at 2.
    m_Game.m_iState = OvMiniGameState_Idle;
    m_Game.m_Calls.clear();
    Frame();
    EXPECT_FALSE(m_pGames->IsRunning());
    EXPECT_EQ(m_Game.m_Calls, (std::vector<std::string>{"Stop"}));
    EXPECT_EQ(ModalHolds(), 0u);
    EXPECT_EQ(g_PropRecords.size(), 2u) << "no callback in the end's frame";
    EXPECT_EQ(m_pGames->m_FailScript.Get(), pFail) << "still registered";
}

namespace
{
// A game that plays once its layout is in, goes from finishing to its result
// at once and ends its attempts through the base's common step.
class EndingGame : public minigametest::RecordingGame
{
public:
    void UpdateStarting() override
    {
        // Waiting for the layout means a first start takes some frames to reach Playing, while a
        // retry that keeps its layout gets there at its first update.
        if (m_bLoaded)
            m_iState = OvMiniGameState_Playing;
    }
    void UpdateFinishing() override { m_iState = OvMiniGameState_Result; }
    // The flag is read at each call, so a test can choose between retrying and ending before the
    // attempt is lost.
    void UpdateResult() override { EndAttempt(m_bRetryOnFail); }
    bool m_bRetryOnFail = true;
};
}  // namespace

// A lost attempt shows the fail card once; then a game that retries starts
// again under the card, unless its fail callback ended it with a null game
// (the player goes back to the room once the card is closed); a game that
// does not retry ends either way.
TEST_F(MiniGameTest, AFailedAttemptStartsAgainUnderItsCardUnlessItsFailCallbackEndsTheGame)
{
    const ScriptedManager scripted(*this);
    struct Case
    {
        const char* m_pcScript;
        bool m_bRetryOnFail;
        // Lua run by the fail callback after it has recorded the loss. For lost_leave it stops the
        // game from inside the callback, before the attempt's end is handled.
        const char* m_pcLost;
        bool m_bRetried;
    };
    const Case cases[] = {{"lost_retry", true, "", true},
                          {"lost_leave", true, "g_OvAdventureGame_MiniGameManager:StartMiniGame(nil)", false},
                          {"lost_once", false, "", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcScript);
        // A new game for each case starts with no intro mark, layout or result from the last one.
        // It lives only for this pass, so the manager must have moved on to another game before
        // the pass ends.
        EndingGame game;
        game.m_bRetryOnFail = c.m_bRetryOnFail;
        const std::string text = std::string("global function Lost() PropRecord('lost') ") + c.m_pcLost + " end\n";
        m_pGames->SetFailCallback(MakeScript(c.m_pcScript, text.c_str()), "Lost");
        m_pGames->StartMiniGame(&game, false);
        CloseCard();
        ASSERT_TRUE(FramesUntil([&] { return game.m_iState == OvMiniGameState_Playing; }));
        g_PropRecords.clear();
        game.m_iResult = OvMiniGameResult_Fail;
        game.m_iState = OvMiniGameState_Finishing;
        // Only calls made from the failure onwards may count in the search for Stop below.
        game.m_Calls.clear();
        Frame();
        EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"lost"})) << "in the failure's frame";
        ASSERT_TRUE(FramesUntil([&] { return Overlay().IsPopupOpen(); })) << "the fail card";
        const bool bStopped =
            std::find(game.m_Calls.begin(), game.m_Calls.end(), "Stop") != game.m_Calls.end();
        EXPECT_EQ(bStopped, !c.m_bRetried);
        // Checked with the card still open: the choice between a new attempt and the end is made
        // when the card appears, not when the player closes it.
        EXPECT_EQ(game.m_iState, c.m_bRetried ? OvMiniGameState_Starting : OvMiniGameState_Idle);
        EXPECT_EQ(game.m_bLoaded, c.m_bRetried ? 1 : 0) << "the retry's screen stays under the card";
        CloseCard();
        Frame(3);
        EXPECT_FALSE(Overlay().IsPopupOpen()) << "one card";
        EXPECT_EQ(m_pGames->IsRunning(), c.m_bRetried);
        EXPECT_EQ(ModalHolds(), c.m_bRetried ? 1u : 0u);
        if (c.m_bRetried)
        {
            // The layout was kept at 1, so the first update after the card closes takes the retry
            // from Starting to Playing without another load.
            EXPECT_EQ(game.m_iState, OvMiniGameState_Playing) << "the new attempt plays";
            EXPECT_EQ(game.m_iResult, OvMiniGameResult_Running);
        }
        // Makes the manager's current game one that outlives this pass. In the retry case this
        // also stops the local game, which is still running. The other game is then given a result
        // and set Idle so that the next frame ends it.
        m_pGames->StartMiniGame(&m_Other, false);
        m_Other.m_iResult = OvMiniGameResult_Aborted;
        m_Other.m_iState = OvMiniGameState_Idle;
        CloseCard();
        Frame();
        ASSERT_FALSE(m_pGames->IsRunning());
        game.Stop();
    }
}

// Each new series of attempts opens on the intro card, however the last one
// ended: won, lost and left, the manager reset under it (QUIT TO MENU, the
// act's end, a death, another act loaded) or another game started over it.
// Until the manager ends a game that has its result, it says the game is
// still showing it (the act's end waits for its panel).
TEST_F(MiniGameTest, EveryNewSeriesOpensOnItsIntroHoweverTheLastOneEnded)
{
    // One game object goes through all the cases in turn. Each call of play checks that the series
    // ended by the case before it did not suppress the next intro.
    const ScriptedManager scripted(*this);
    EndingGame game;
    const auto play = [&] {
        m_pGames->StartMiniGame(&game, false);
        EXPECT_TRUE(Overlay().IsPopupOpen()) << "the intro card";
        EXPECT_EQ(game.m_bIntroCardShown, 1);
        CloseCard();
        ASSERT_TRUE(FramesUntil([&] { return game.m_iState == OvMiniGameState_Playing; }));
        EXPECT_FALSE(m_pGames->IsShowingResult());
    };
    // Ends the attempt the way a game does, through Finishing and Result. The manager has to
    // report a shown result from the first frame until the card is closed and the game ended.
    const auto finish = [&](int32_t iResult) {
        game.m_iResult = iResult;
        game.m_iState = OvMiniGameState_Finishing;
        Frame();
        EXPECT_TRUE(m_pGames->IsShowingResult()) << "its end and its result card are to come";
        ASSERT_TRUE(FramesUntil([&] { return Overlay().IsPopupOpen(); })) << "the result card";
        EXPECT_TRUE(m_pGames->IsShowingResult()) << "its result card is up";
        CloseCard();
        ASSERT_TRUE(FramesUntil([&] { return !m_pGames->IsRunning(); }));
        EXPECT_FALSE(m_pGames->IsShowingResult());
    };
    // EndingGame retries a failure by default, so the lost case needs this callback to stop the
    // game; without it finish would wait in vain for the manager to stop running. The callback is
    // released once fired, which is enough because only one case fails.
    m_pGames->SetFailCallback(
        MakeScript("leave", "global function Lost() g_OvAdventureGame_MiniGameManager:StartMiniGame(nil) end\n"),
        "Lost");
    struct Case
    {
        const char* m_pcName;
        std::function<void()> m_End;
    };
    const Case cases[] = {
        {"won", [&] { finish(OvMiniGameResult_Success); }},
        {"lost and left", [&] { finish(OvMiniGameResult_Fail); }},
        {"reset", [&] { m_pGame->Screens().ResetScreenManager(OvGameScreen_MiniGame); }},
        {"reset on its intro", [&] {
             // Resets the game while it plays, starts it again and resets it once more with its
             // intro card open. The overlay is reset last, as the checks after each case expect no
             // card on the screen.
             m_pGame->Screens().ResetScreenManager(OvGameScreen_MiniGame);
             m_pGames->StartMiniGame(&game, false);
             EXPECT_TRUE(Overlay().IsPopupOpen()) << "a new series";
             m_pGame->Screens().ResetScreenManager(OvGameScreen_MiniGame);
             m_pGame->Screens().ResetScreenManager(OvGameScreen_Overlay);
         }},
        {"another game", [&] {
             // Starting the other game over this one ends the series without a result. The other
             // game is then ended too, so that nothing is running when the case returns.
             m_pGames->StartMiniGame(&m_Other, false);
             CloseCard();
             m_Other.m_iResult = OvMiniGameResult_Aborted;
             m_Other.m_iState = OvMiniGameState_Idle;
             Frame();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcName);
        play();
        // A failed ASSERT inside a lambda returns only from that lambda. This check carries the
        // stop up to the test, so a case is not run on a game that never reached Playing.
        if (HasFatalFailure())
            return;
        c.m_End();
        if (HasFatalFailure())
            return;
        EXPECT_FALSE(m_pGames->IsRunning());
        EXPECT_FALSE(Overlay().IsPopupOpen());
        EXPECT_EQ(game.m_bIntroCardShown, 0) << "the series is over";
    }
    // Covers the last case, whose next intro no later pass would check. The game is a local, so
    // the manager is then reset and the game stopped before it goes out of scope.
    play();
    m_pGames->Reset(nullptr);
    game.Stop();
}

TEST_F(MiniGameTest, TheManagerOwnsTheSevenGamesAndAnswersTheActorsAndTheScreens)
{
    const std::vector<OvAdventureGame_MiniGameBase*> games = {
        m_pGames->GetBeaconMiniGame(),  m_pGames->GetNanoMiniGame(),  m_pGames->GetCircuitMiniGame(),
        m_pGames->GetAssembleMiniGame(), m_pGames->GetHackingMiniGame(), m_pGames->GetPanelMiniGame(),
        m_pGames->GetLightsMiniGame()};
    for (OvAdventureGame_MiniGameBase* pGame : games)
        EXPECT_NE(pGame, nullptr);
    EXPECT_FALSE(m_pGame->IsMiniGameRunning());
    m_pGames->StartMiniGame(m_pGames->GetPanelMiniGame(), false);
    EXPECT_TRUE(m_pGame->IsMiniGameRunning()) << "the player control's view";
    EXPECT_EQ(m_pGames->GetPanelMiniGame()->m_iState, OvMiniGameState_Starting);
    // The ID still reads BEACON while the panel game runs: it is a value of its own and does not
    // follow from the game that was started.
    EXPECT_STREQ(m_pGames->GetMiniGameID().GetCString(), "BEACON");
    m_pGame->ResetGameManagers();
    EXPECT_FALSE(m_pGames->IsRunning()) << "reset with the game managers";
}

// Puts the manager and a script node into Lua as globals, then drives the manager from script text
// and checks the outcome on the C++ side. Run gives an empty string on success and the error text
// otherwise, so comparing with "" means the script raised nothing.
TEST_F(MiniGameTest, ScriptsReachTheGamesAndCallbacksThroughTheManagersMethods)
{
    OvSgLuaScriptNode* pScript = MakeScript("mini_calls", "");
    lua_State* pState = m_pLua->GetState();
    LuaPushNode(pState, m_pGames.get());
    lua_setglobal(pState, "g_OvAdventureGame_MiniGameManager");
    LuaPushNode(pState, pScript);
    lua_setglobal(pState, "script");
    auto Run = [&](const char* pcText) { return OvTestRunLua(pState, pcText); };

    // Each getter pushes the manager's own game anew, as its own class.
    const char* pcSame = "local m = g_OvAdventureGame_MiniGameManager\n"
                         "local a, b = m:GetBeaconMiniGame(), m:GetBeaconMiniGame()\n"
                         "if rawequal(a, b) then error('one value') end\n"
                         "m:StartMiniGame(b)\n";
    EXPECT_EQ(Run(pcSame), "");
    // The script passed its second value, b. Although a and b are separate Lua values, both must
    // lead to the same C++ game.
    EXPECT_EQ(m_pGames->GetCurrentGame(), m_pGames->GetBeaconMiniGame());
    struct Getter
    {
        const char* m_pcName;
        OvAdventureGame_MiniGameBase* m_pGame;
    };
    for (const Getter& getter : {Getter{"GetNanoMiniGame", m_pGames->GetNanoMiniGame()},
                                 Getter{"GetCircuitMiniGame", m_pGames->GetCircuitMiniGame()},
                                 Getter{"GetAssembleMiniGame", m_pGames->GetAssembleMiniGame()},
                                 Getter{"GetHackingMiniGame", m_pGames->GetHackingMiniGame()},
                                 Getter{"GetPanelMiniGame", m_pGames->GetPanelMiniGame()},
                                 Getter{"GetLightsMiniGame", m_pGames->GetLightsMiniGame()}})
    {
        // The last start left an intro card open, so it is closed before the next game takes over.
        CloseCard();
        const std::string text =
            std::string("local m = g_OvAdventureGame_MiniGameManager m:StartMiniGame(m:") + getter.m_pcName + "())";
        EXPECT_EQ(Run(text.c_str()), "") << getter.m_pcName;
        EXPECT_EQ(m_pGames->GetCurrentGame(), getter.m_pGame) << getter.m_pcName;
    }
    // The lights game, started last in the loop, is the current one, so destroying the beacon game
    // leaves the manager's current game intact. The getter must then push nil instead of a value
    // wrapping a null pointer.
    m_pGames->m_pBeacon.reset();
    EXPECT_EQ(Run("if g_OvAdventureGame_MiniGameManager:GetBeaconMiniGame() ~= nil then error('a game') end"), "");

    // A node is no game: the environment test names the games' base class.
    const std::string error = Run("g_OvAdventureGame_MiniGameManager:StartMiniGame(script)");
    // The script node is pushed the same way as the manager, so being a bound object is not
    // enough: the argument's class is checked before the call reaches the manager.
    EXPECT_NE(error.find("is not a OvAdventureGame_MiniGameBase [wrong env]"), std::string::npos) << error;

    EXPECT_EQ(Run("local m = g_OvAdventureGame_MiniGameManager\n"
                  "m:SetCallback(script, 'Won') m:SetFailCallback(script, 'Lost')\n"
                  "m:SetMiniGameID('CIRCUIT_2')\n"
                  "if m:GetMiniGameID() ~= 'CIRCUIT_2' then error(m:GetMiniGameID()) end\n"),
              "");
    EXPECT_EQ(m_pGames->m_SuccessScript.Get(), pScript);
    EXPECT_STREQ(m_pGames->m_SuccessFunction.GetCString(), "Won");
    EXPECT_EQ(m_pGames->m_FailScript.Get(), pScript);
    EXPECT_STREQ(m_pGames->m_FailFunction.GetCString(), "Lost");
    EXPECT_STREQ(m_pGames->GetMiniGameID().GetCString(), "CIRCUIT_2");

    // Dropping the globals before collecting leaves no Lua value for the manager or the script
    // node behind when the test ends.
    for (const char* pcGlobal : {"g_OvAdventureGame_MiniGameManager", "script"})
    {
        lua_pushnil(pState);
        lua_setglobal(pState, pcGlobal);
    }
    m_pLua->CollectGarbage();
}

namespace
{
int s_iScripted[3] = {7, 1000, 0};
int s_iNext = 0;
int ScriptedDraw()
{
    // The index wraps, so a fourth draw would give 7 again instead of reading past the array.
    return s_iScripted[s_iNext++ % 3];
}
} // namespace

TEST(OvMiniGameRandomTest, ScriptedDrawsComeInOrderAndNullRestoresTheLibrarySource)
{
    OvSetMiniGameRandSource(ScriptedDraw);
    EXPECT_EQ(OvMiniGameRand(), 7);
    // 1000 and 0 come back as they are: the function hands on the source's value without reducing
    // it to a range, which is left to the caller.
    EXPECT_EQ(OvMiniGameRand(), 1000);
    EXPECT_EQ(OvMiniGameRand(), 0);
    // Also leaves the library source in place for tests that run later, since the source is shared
    // by the whole program.
    OvSetMiniGameRandSource(nullptr);
    srand(5);
    const int iExpected = rand();
    // Seeding with 5 again restarts the library's sequence, so its first value must equal the one
    // taken just before. If the scripted source were still set, this fourth draw would be 7.
    srand(5);
    EXPECT_EQ(OvMiniGameRand(), iExpected);
}
