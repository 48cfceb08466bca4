// The demo's terminals once their games are won, as a player meets them: a won
// game solves its terminal for good. Walking out of its volume and back in
// opens nothing, the solution saves one checkpoint and no more, and the
// checkpoint restored keeps the terminal solved.
#include "OvDemoGamesRunTest.h"

#include "tools/demo/OvDemoCircuit.h"
#include "tools/demo/OvDemoNano.h"

class OvDemoSolvedTerminalsRunTest : public OvDemoGamesRunTest
{
protected:
    std::string SavePath() { return m_pAdventure->GetSaveGamePath(m_pAdventure->m_iProfile, 1).GetCString(); }

    // The player steps up to the terminal and its game is won as soon as it
    // plays; the room runs again once its card has gone. The game's name is
    // left for the checks.
    void WinAtTerminal(const char* pcTerminal)
    {
        ASSERT_TRUE(StepUpToTerminal(pcTerminal));
        OvAdventureGame_MiniGameBase* pGame = m_pMiniGames->GetCurrentGame();
        ASSERT_NE(pGame, nullptr);
        ASSERT_TRUE(PlayWhenLoaded(*pGame));
        pGame->Succeed();
        ASSERT_TRUE(BackInTheRoom()) << "the won game never ended";
        for (int i = 0; i < 10; ++i)
            MiniGameFrame();
    }

    // From where the game let the player go, out of the terminal's volume with
    // "s" and back in with "w" up to the box: no game opens on the way.
    void WalkOutAndBackIn(const char* pcTerminal)
    {
        for (int i = 0; i < 12 && !OutsideVolume(pcTerminal); ++i)
            ASSERT_FALSE(Step('s', 15)) << "walking out of the solved terminal opened a game";
        ASSERT_TRUE(OutsideVolume(pcTerminal)) << FromTerminal(pcTerminal) << " m from the box";
        for (int i = 0; i < 12 && FromTerminal(pcTerminal) > 0.9f; ++i)
            ASSERT_FALSE(Step('w', 15)) << "walking back into the solved terminal opened its game again, "
                                        << FromTerminal(pcTerminal) << " m from the box";
        ASSERT_TRUE(InsideVolume(pcTerminal)) << FromTerminal(pcTerminal) << " m from the box";
        for (int i = 0; i < 30; ++i)
        {
            MiniGameFrame();
            ASSERT_FALSE(m_pMiniGames->IsRunning()) << "standing at the solved terminal opened its game again";
        }
    }
};

// Every terminal but the circuit's in turn: its game won saves a checkpoint;
// the player walks out and back in, and the terminal opens nothing and saves
// nothing again. The circuit's board, won last with the maze solved, meets the
// act's objective: the act ends, and no checkpoint is saved.
TEST_F(OvDemoSolvedTerminalsRunTest, AWonTerminalStaysSolvedAndSavesOneCheckpoint)
{
    ASSERT_NE(LoadActWithGames(), nullptr);
    const std::string save = SavePath();
    ASSERT_FALSE(save.empty());
    for (const char* pcTerminal : {"Demo_Terminal_Assemble", "Demo_Terminal_Beacon", "Demo_Terminal_Hack",
                                   "Demo_Terminal_Nano", kDemoPanelTerminal, kDemoLightsTerminal})
    {
        SCOPED_TRACE(pcTerminal);
        std::filesystem::remove(save);
        WinAtTerminal(pcTerminal);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(std::filesystem::exists(save)) << "the solved terminal saved no checkpoint";
        std::filesystem::remove(save);
        WalkOutAndBackIn(pcTerminal);
        if (HasFatalFailure())
            return;
        EXPECT_FALSE(std::filesystem::exists(save)) << "the solved terminal saved a second checkpoint";
        EXPECT_EQ(m_pAdventure->m_bActEnding, 0u);
    }
    WinAtTerminal("Demo_Terminal_Circuit");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(m_pAdventure->m_bActEnding, 1u) << "the maze and the board solved did not end the act";
    EXPECT_FALSE(std::filesystem::exists(save)) << "the act's end is no checkpoint";
    EndActAsThePauseScreenDoes();
}

// The circuit's board won saves the checkpoint with the player at its
// terminal; the checkpoint restored into the act loaded again puts the player
// back there, where no game opens, nor on walking out and back in. The maze
// still opens, and won, it meets the act's objective with the board solved
// before the checkpoint.
TEST_F(OvDemoSolvedTerminalsRunTest, ASolvedTerminalStaysSolvedWhenItsCheckpointIsRestored)
{
    ASSERT_NE(LoadActWithGames(), nullptr);
    const std::string save = SavePath();
    std::filesystem::remove(save);
    WinAtTerminal("Demo_Terminal_Circuit");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(std::filesystem::exists(save)) << "the solved board saved no checkpoint";

    // The act loads again (its numbers forgotten) and its frames restore the
    // save, the script manager's update bringing the scripts' globals back.
    m_pAdventure->m_iAct = -1;
    ASSERT_TRUE(m_pAdventure->LoadSaveGame(m_pAdventure->m_iProfile, 1));
    AdoptRequestedAct();
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 120 || (i < 600 && m_pAdventure->m_iActLoadState != 0); ++i)
    {
        MiniGameFrame();
        OvLuaScriptManager::Get()->Update();
        ASSERT_FALSE(m_pMiniGames->IsRunning()) << "the restored act opened a game " << i << " frames on";
    }
    ASSERT_EQ(m_pAdventure->m_iActLoadState, 0) << "the act's load or restore did not finish";
    // Where the board opened: at the edge of its terminal's volume.
    EXPECT_LT(FromTerminal("Demo_Terminal_Circuit"), kDemoTerminalRadius + 0.05f)
        << "the player is not back at the board's terminal";
    WalkOutAndBackIn("Demo_Terminal_Circuit");
    if (HasFatalFailure())
        return;

    WinAtTerminal("Demo_Terminal_Assemble");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(m_pAdventure->m_bActEnding, 1u) << "the board solved before the checkpoint is not solved any more";
    EndActAsThePauseScreenDoes();
}
