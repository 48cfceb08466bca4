// The demo's terminals once their games are won, as a player meets them: a won
// game solves its terminal for good. Walking out of its volume and back in
// opens nothing, the solution saves one checkpoint and no more, and the
// checkpoint restored keeps the terminal solved. (The act's end when the maze
// and the board are both solved is in OvDemoActsTest.)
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

    // From where the game let the player go, on towards the box, out of the
    // terminal's volume with "s" and back in with "w", in short steps: no game
    // opens on the way, nor while the player stands there.
    void WalkOutAndBackIn(const char* pcTerminal)
    {
        for (int i = 0; i < 8 && FromTerminal(pcTerminal) > 0.9f; ++i)
            ASSERT_FALSE(Step('w', 8)) << "a step towards the solved terminal opened its game again";
        for (int i = 0; i < 40 && !OutsideVolume(pcTerminal); ++i)
            ASSERT_FALSE(Step('s', 8)) << "walking out of the solved terminal opened a game";
        ASSERT_TRUE(OutsideVolume(pcTerminal)) << FromTerminal(pcTerminal) << " m from the box";
        for (int i = 0; i < 40 && FromTerminal(pcTerminal) > 0.9f; ++i)
            ASSERT_FALSE(Step('w', 8)) << "walking back into the solved terminal opened its game again, "
                                       << FromTerminal(pcTerminal) << " m from the box";
        ASSERT_TRUE(InsideVolume(pcTerminal)) << FromTerminal(pcTerminal) << " m from the box";
        for (int i = 0; i < 30; ++i)
        {
            MiniGameFrame();
            ASSERT_FALSE(m_pMiniGames->IsRunning()) << "standing at the solved terminal opened its game again";
        }
    }

    // The act loaded fresh, the terminal's game won: a checkpoint is saved;
    // then the player walks out and back in, and the terminal opens nothing
    // and saves nothing again.
    void WinThenWalkOutAndBackIn(const char* pcTerminal)
    {
        ASSERT_NE(LoadActWithGames(), nullptr);
        const std::string save = SavePath();
        ASSERT_FALSE(save.empty());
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

    // Whether the mini-game script holds the game named pcId solved.
    bool ScriptHoldsSolved(const char* pcId)
    {
        auto* pScript = dynamic_cast<OvSgLuaScriptNode*>(InstanceOf(kDemoMiniGameScriptName));
        lua_State* pState = OvLuaScriptManager::Get()->GetState();
        if (!pScript || !pState)
            return false;
        lua_rawgeti(pState, LUA_REGISTRYINDEX, pScript->GetEnvironmentRef());
        lua_getfield(pState, -1, "Solved");
        bool bSolved = false;
        if (lua_istable(pState, -1))
        {
            lua_getfield(pState, -1, pcId);
            bSolved = lua_toboolean(pState, -1) != 0;
            lua_pop(pState, 1);
        }
        lua_pop(pState, 2);
        return bSolved;
    }
};

// Each terminal's game won saves one checkpoint and leaves the terminal solved.
TEST_F(OvDemoSolvedTerminalsRunTest, TheWonMazeStaysSolved)
{
    WinThenWalkOutAndBackIn("Demo_Terminal_Assemble");
}
TEST_F(OvDemoSolvedTerminalsRunTest, TheWonBeaconStaysSolved)
{
    WinThenWalkOutAndBackIn("Demo_Terminal_Beacon");
}
TEST_F(OvDemoSolvedTerminalsRunTest, TheWonHackStaysSolved)
{
    WinThenWalkOutAndBackIn("Demo_Terminal_Hack");
}
TEST_F(OvDemoSolvedTerminalsRunTest, TheWonNanoStaysSolved)
{
    WinThenWalkOutAndBackIn("Demo_Terminal_Nano");
}
TEST_F(OvDemoSolvedTerminalsRunTest, TheWonBoardStaysSolved)
{
    WinThenWalkOutAndBackIn("Demo_Terminal_Circuit");
}
TEST_F(OvDemoSolvedTerminalsRunTest, TheWonKeypadStaysSolved)
{
    WinThenWalkOutAndBackIn(kDemoPanelTerminal);
}
TEST_F(OvDemoSolvedTerminalsRunTest, TheWonLightsStaySolved)
{
    WinThenWalkOutAndBackIn(kDemoLightsTerminal);
}

// The circuit's board won saves the checkpoint with the player at its
// terminal; the checkpoint restored into the act loaded again puts the player
// back there, where no game opens, nor on walking out and back in. The script
// holds the board solved and nothing else, and the maze solved then meets the
// act's objective with the board.
TEST_F(OvDemoSolvedTerminalsRunTest, ASolvedTerminalStaysSolvedWhenItsCheckpointIsRestored)
{
    ASSERT_NE(LoadActWithGames(), nullptr);
    const std::string save = SavePath();
    std::filesystem::remove(save);
    WinAtTerminal("Demo_Terminal_Circuit");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(std::filesystem::exists(save)) << "the solved board saved no checkpoint";

    RestoreTheSave([&](int i) {
        ASSERT_FALSE(m_pMiniGames->IsRunning()) << "the restored act opened a game " << i << " frames on";
    });
    if (HasFatalFailure())
        return;
    // Where the board opened: at the edge of its terminal's volume.
    EXPECT_LT(FromTerminal("Demo_Terminal_Circuit"), kDemoTerminalRadius + 0.05f)
        << "the player is not back at the board's terminal";
    EXPECT_TRUE(ScriptHoldsSolved("CIRCUIT"));
    EXPECT_FALSE(ScriptHoldsSolved("ASSEMBLE"));
    WalkOutAndBackIn("Demo_Terminal_Circuit");
    if (HasFatalFailure())
        return;

    ASSERT_TRUE(SolveTerminal("ASSEMBLE"));
    MiniGameFrame();
    EXPECT_EQ(m_pAdventure->m_bActEnding, 1u) << "the board solved before the checkpoint is not solved any more";
    EndActAsThePauseScreenDoes();
}
