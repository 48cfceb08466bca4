// The demo act's terminals: walking into each opens its mini-game as the act's
// scripts prepared it, and the circuit and beacon games are played with the mouse.
#include "OvDemoGamesRunTest.h"
#include "game/minigames/OvMiniGameRandom.h"
#include "game/minigames/OvMiniPanelLitKey.h"
#include "game/minigames/Starwake_MiniPanel.h"
#include "ui/SceneManager.h"

namespace fs = std::filesystem;

// The beacon and hack terminals: the beacon opens with a wave its script drew,
// the hack with four glyphs.
TEST_F(OvDemoEpisodeRunTest, WalkingIntoTheBeaconAndHackTerminalsStartsTheirGames)
{
    OvAdventureGame_MiniGameManager* pGames = OpenMiniGames();
    ASSERT_NE(pGames, nullptr);
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_FALSE(pGames->IsRunning()) << "started before the player came";
    ASSERT_TRUE(WalkIntoTerminal("Demo_Terminal_Beacon"));
    Starwake_MiniBeacon& rBeacon = *pGames->m_pBeacon;
    ASSERT_EQ(pGames->GetCurrentGame(), &rBeacon) << pGames->GetMiniGameID().GetCString();
    EXPECT_STREQ(pGames->GetMiniGameID().GetCString(), "BEACON");
    EXPECT_GE(rBeacon.GetTargetFrequency(), 0.2f) << "a drawn wave";
    EXPECT_GT(rBeacon.GetDangerAmplitude() - rBeacon.GetWarningAllowance(), rBeacon.GetTargetAmplitude());
    EXPECT_GE(rBeacon.GetMaxTimer(), 180);
    EXPECT_EQ(rBeacon.GetWarningTimer(), 10);

    // The player steps away, the intro card goes and the game is ended as a
    // reset ends it; then the hack.
    const auto leave = [&] {
        OvMatrix44 away;
        away.SetTranslation(OvVector3(0.0f, kDemoFloorHeight, 0.0f));
        if (auto* pActor = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName)))
            PlaceActor(pActor, away);
        if (OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get())
            pOverlay->m_Overlays.ClosePopup(true);
        for (int i = 0; i < 30; ++i)
            Frame();
        pGames->Reset(nullptr);
        m_pAdventure->SetModalScreen(pGames, 0);
        Frame();
    };
    leave();
    ASSERT_FALSE(pGames->IsRunning());
    ASSERT_TRUE(WalkIntoTerminal("Demo_Terminal_Hack"));
    EXPECT_EQ(pGames->GetCurrentGame(), pGames->GetHackingMiniGame());
    EXPECT_EQ(pGames->m_pHacking->GetNumGlyphs(), kDemoHackGlyphs);
    EXPECT_EQ(pGames->m_pHacking->m_Sequence.size(), size_t(kDemoHackGlyphs));
    EXPECT_STREQ(pGames->GetMiniGameID().GetCString(), "HACK");
    // The player leaves the terminals, so a later act's volumes never see it in one.
    leave();
}

// The mini-game terminals: walking into the assembly terminal runs the act's
// mini-game script, which takes the game from the manager's global and starts it.
TEST_F(OvDemoEpisodeRunTest, WalkingIntoTheAssemblyTerminalStartsTheAssemblyMaze)
{
    OvAdventureGame_MiniGameManager* pGames = OpenMiniGames();
    ASSERT_NE(pGames, nullptr);
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    ASSERT_NE(dynamic_cast<OvSgLuaScriptNode*>(InstanceOf(kDemoMiniGameScriptName)), nullptr);
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_FALSE(pGames->IsRunning()) << "started before the player came";
    ASSERT_TRUE(WalkIntoTerminal("Demo_Terminal_Assemble"));
    EXPECT_EQ(pGames->GetCurrentGame(), pGames->GetAssembleMiniGame());
    EXPECT_STREQ(pGames->GetMiniGameID().GetCString(), "ASSEMBLE");
}

// The assembly terminal's script sets maze 0 and its success callback; a
// success runs the callback once, which marks the terminal solved in the
// script instance.
TEST_F(OvDemoEpisodeRunTest, TheAssemblyTerminalSetsMazeZeroAndItsSuccessCallbackRunsOnce)
{
    OvAdventureGame_MiniGameManager* pGames = OpenMiniGames();
    ASSERT_NE(pGames, nullptr);
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 30; ++i)
        Frame();
    Starwake_MiniAssemble& rMaze = *pGames->m_pAssemble;
    rMaze.m_iCurrentMaze = 3;
    ASSERT_TRUE(WalkIntoTerminal("Demo_Terminal_Assemble"));
    EXPECT_EQ(rMaze.m_iCurrentMaze, 0);
    EXPECT_STREQ(pGames->m_SuccessFunction.GetCString(), "TerminalWon");
    auto* pScript = dynamic_cast<OvSgLuaScriptNode*>(InstanceOf(kDemoMiniGameScriptName));
    ASSERT_NE(pScript, nullptr);
    EXPECT_EQ(pGames->m_SuccessScript.Get(), pScript);

    // The manager, listed but not on the application's update list here, is
    // updated after each frame as the game's list would.
    rMaze.Succeed();
    for (int i = 0; i < 60 && pGames->IsRunning(); ++i)
    {
        if (OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get())
            pOverlay->m_Overlays.ClosePopup(true);
        Frame();
        pGames->Update();
    }
    EXPECT_FALSE(pGames->IsRunning()) << "the maze leaves the room";
    for (int i = 0; i < 10; ++i)
    {
        Frame();
        pGames->Update();
    }
    lua_State* pState = OvLuaScriptManager::Get()->GetState();
    lua_rawgeti(pState, LUA_REGISTRYINDEX, pScript->GetEnvironmentRef());
    lua_getfield(pState, -1, "Solved");
    ASSERT_TRUE(lua_istable(pState, -1));
    lua_getfield(pState, -1, "ASSEMBLE");
    EXPECT_TRUE(lua_toboolean(pState, -1)) << "the maze is not solved";
    lua_pop(pState, 3);
}

// The nano terminal opens the nano game prepared with "Easy" on the demo's own package.
TEST_F(OvDemoEpisodeRunTest, WalkingIntoTheNanoTerminalOpensTheNanoGamePreparedWithEasy)
{
    OvAdventureGame_MiniGameManager* pGames = OpenMiniGames();
    ASSERT_NE(pGames, nullptr);
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 30; ++i)
        Frame();
    ASSERT_TRUE(WalkIntoTerminal("Demo_Terminal_Nano"));
    auto* pNano = dynamic_cast<Starwake_MiniNano*>(pGames->GetCurrentGame());
    ASSERT_NE(pNano, nullptr);
    EXPECT_EQ(pNano->m_iDifficulty, NanoDifficulty_Easy);
    ASSERT_TRUE(pNano->HasArrays());
    EXPECT_EQ(pNano->m_pSetupRings[0].m_pMolecules[3].m_uiColour, 4u);
    EXPECT_EQ(pNano->m_pSetupRings[0].m_fSpeed, -1.0f);
    // A bomb in the inner ring's first slot: a turn that meets it loses the game.
    EXPECT_EQ(pNano->m_pSetupRings[1].m_pMolecules[0].m_uiActive, 1u);
    EXPECT_EQ(pNano->m_pSetupRings[1].m_pMolecules[0].m_uiVolatile, 1u);
    // Started: the layout the demo wrote is asked for.
    EXPECT_EQ(pNano->m_iState, OvMiniGameState_Starting);
    EXPECT_EQ(pNano->m_bLoadPending, 1);
    EXPECT_TRUE(std::filesystem::exists(pNano->m_sLayoutPath + ".dat")) << pNano->m_sLayoutPath;
    EXPECT_STREQ(pNano->m_sLayoutPath.c_str(), "Data/Episode_1/VelaTool/MiniGames/Nano/Nano");
}

// The circuit terminal at the left wall: walking in opens the circuit game on
// the demo's board 0, read from the generated episode (its two pairs of ends
// on a 12 x 8 board centred on the grid).
TEST_F(OvDemoEpisodeRunTest, WalkingIntoTheCircuitTerminalOpensTheDemoBoard)
{
    OvAdventureGame_MiniGameManager* pGames = OpenMiniGames();
    ASSERT_NE(pGames, nullptr);
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    // The act's first frames put the player where it starts; then the player
    // stands where the walk starts, with the follow camera snapped behind it, so that
    // "w" leads towards the terminal at the left wall.
    for (int i = 0; i < 30; ++i)
        Frame();
    const std::vector<OvDemoTerminal> terminals = OvDemoTerminals();
    const auto terminal = std::find_if(terminals.begin(), terminals.end(),
                                       [](const OvDemoTerminal& t) { return t.m_Name == "Demo_Terminal_Circuit"; });
    ASSERT_NE(terminal, terminals.end());
    auto* pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    ASSERT_NE(pPlayer, nullptr);
    const OvVector3 start(terminal->m_afPosition[0], kDemoFloorHeight, terminal->m_afPosition[1] - 2.5f);
    OvMatrix44 place;
    place.SetTranslation(start);
    PlaceActor(pPlayer, place);
    ASSERT_TRUE(WalkIntoTerminal("Demo_Terminal_Circuit"));
    auto* pCircuit = dynamic_cast<Starwake_MiniCircuit*>(pGames->GetCurrentGame());
    ASSERT_NE(pCircuit, nullptr) << pGames->GetMiniGameID().GetCString() << " opened, the player at "
                                 << pPlayer->GetTransformNode()->WorldMatrix().GetTranslation().x << ", "
                                 << pPlayer->GetTransformNode()->WorldMatrix().GetTranslation().z;
    EXPECT_STREQ(pGames->GetMiniGameID().GetCString(), "CIRCUIT");
    EXPECT_NE(pCircuit->m_iState, OvMiniGameState_Idle);
    EXPECT_EQ(pCircuit->GetBoard(), 0u);
    ASSERT_EQ(pCircuit->m_Wires.size(), 4u) << "the demo board's two pairs";
    EXPECT_EQ(pCircuit->m_iOffsetX, 3);
    EXPECT_EQ(pCircuit->m_iOffsetY, 2);
    EXPECT_EQ(pCircuit->m_abColoursPresent[0], 1);
    EXPECT_EQ(pCircuit->m_abColoursPresent[3], 1);
    EXPECT_EQ(pCircuit->m_Placements.size(), 4u) << "two LEDs, a blockade and a heat sensor from the component file";
}

// The keypad and lights terminals: walking in opens each game as the act's
// mini-game script set it up (a sequence of three keys; the lights' windows
// and speed), on its package from the episode's mini-game folder.
class OvDemoPanelLightsTest : public OvDemoEpisodeRunTest
{
protected:
    OvAdventureGame_MiniGameManager* WalkInto(const OvDemoTerminal& terminal)
    {
        OvAdventureGame_MiniGameManager* pGames = OpenMiniGames();
        EXPECT_NE(pGames, nullptr);
        LoadDemoAct();
        if (!pGames || HasFatalFailure())
            return nullptr;
        for (int i = 0; i < 30; ++i)
            Frame();
        EXPECT_FALSE(pGames->IsRunning()) << "started before the player came";
        return WalkIntoTerminal(terminal.m_Name.c_str()) ? pGames : nullptr;
    }
};

TEST_F(OvDemoPanelLightsTest, WalkingIntoTheKeypadTerminalOpensAThreeKeyPanel)
{
    OvAdventureGame_MiniGameManager* pGames = WalkInto(OvDemoPanelTerminal());
    ASSERT_NE(pGames, nullptr);
    EXPECT_TRUE(fs::exists(m_Folder / (std::string(kDemoPanelPackage) + ".dat")));
    EXPECT_EQ(pGames->GetCurrentGame(), pGames->GetPanelMiniGame());
    EXPECT_STREQ(pGames->GetMiniGameID().GetCString(), "PANEL");
    EXPECT_EQ(pGames->m_pPanel->m_iSequenceLength, kDemoPanelKeys);
    EXPECT_EQ(pGames->m_pPanel->m_sLayoutPath, kDemoPanelPackage);
}

TEST_F(OvDemoPanelLightsTest, WalkingIntoTheLightsTerminalOpensTheRunningLights)
{
    OvAdventureGame_MiniGameManager* pGames = WalkInto(OvDemoLightsTerminal());
    ASSERT_NE(pGames, nullptr);
    EXPECT_TRUE(fs::exists(m_Folder / (std::string(kDemoLightsPackage) + ".dat")));
    EXPECT_EQ(pGames->GetCurrentGame(), pGames->GetLightsMiniGame());
    EXPECT_STREQ(pGames->GetMiniGameID().GetCString(), "LIGHTS");
    EXPECT_EQ(pGames->m_pLights->m_uiWinSize, kDemoLightsWinSize);
    EXPECT_EQ(pGames->m_pLights->m_uiSafeSize, kDemoLightsSafeSize);
    EXPECT_FLOAT_EQ(pGames->m_pLights->m_fSpeed, kDemoLightsSpeed);
}

// The circuit terminal, played: the game loads the demo's own package and
// board, the mouse (SDL events through the program's event pump) joins each
// pair of start cells along its row, the board is won and the game ends,
// leaving the player in the room, which runs on: "s" walks the player back.
TEST_F(OvDemoEpisodeRunTest, JoiningBothPairsOfTheCircuitTerminalsBoardWithTheMouseWinsAndReturnsToTheRoom)
{
    OvAdventureGame_MiniGameManager* pGames = OpenMiniGames();
    ASSERT_NE(pGames, nullptr);
    OpenUiPackages();
    OpenDrawing();
    if (HasFatalFailure())
        return;
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 30; ++i)
        Frame();
    ASSERT_TRUE(WalkIntoTerminal("Demo_Terminal_Circuit"));
    auto* pCircuit = dynamic_cast<Starwake_MiniCircuit*>(pGames->GetCurrentGame());
    ASSERT_NE(pCircuit, nullptr) << pGames->GetMiniGameID().GetCString() << " opened";
    ASSERT_TRUE(MiniGameFramesUntil([&] { return pCircuit->m_iState == OvMiniGameState_Playing; }))
        << "the package " << pCircuit->m_sLayoutPath << " never loaded";
    EXPECT_EQ(pCircuit->m_sLayoutPath, std::string(kDemoCircuitFolder) + "/Circuit");
    // The card's closing animation clears the devices for a while.
    for (int i = 0; i < 60; ++i)
        MiniGameFrame();

    JoinCircuitPairsWithThePointer(*pCircuit);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(MiniGameFramesUntil([&] { return !pGames->IsRunning(); })) << "the game never ended";
    EXPECT_EQ(pCircuit->m_iResult, OvMiniGameResult_Success);
    EXPECT_EQ(pCircuit->m_iState, OvMiniGameState_Idle);
    for (uint32_t i = 0; i < m_pAdventure->GetModalScreenCount(); ++i)
        EXPECT_NE(m_pAdventure->m_ModalScreens.Get(i), pGames) << "the game still holds the room";

    // Back in the room: the player walks again.
    auto* pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    ASSERT_NE(pPlayer, nullptr);
    const OvVector3 before = pPlayer->GetTransformNode()->WorldMatrix().GetTranslation();
    Key(true, 's');
    for (int i = 0; i < 60; ++i)
        MiniGameFrame();
    Key(false, 's');
    const OvVector3 after = pPlayer->GetTransformNode()->WorldMatrix().GetTranslation();
    EXPECT_GT((after - before).Length(), 0.3f) << "the player does not walk after the game";
    EXPECT_FALSE(pGames->IsRunning()) << "walking back opened a game";
}

// The beacon terminal, played with the mouse: the game loads the demo's own
// package and plays the wave its script drew (read from the game); turning
// each knob clockwise (SDL drags round it) raises its value by the turn, and
// the player's trace in the strips handed to the prim manager follows: flat
// with both knobs at 0, lifted but flat after the amplitude knob's turn, as
// tall as the amplitude with about 50 f / 2 pi waves after the frequency
// knob's; the target's trace keeps the drawn wave's height.
TEST_F(OvDemoGamesRunTest, TheBeaconsPlayerTraceFollowsTheKnobsTurnedWithTheMouse)
{
    OvAdventureGame_MiniGameManager* pGames = OpenMiniGames();
    ASSERT_NE(pGames, nullptr);
    OpenUiPackages();
    OpenDrawing();
    if (HasFatalFailure())
        return;
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 30; ++i)
        Frame();
    ASSERT_TRUE(WalkIntoTerminal("Demo_Terminal_Beacon"));
    Starwake_MiniBeacon& rBeacon = *pGames->m_pBeacon;
    ASSERT_EQ(pGames->GetCurrentGame(), &rBeacon);
    ASSERT_TRUE(MiniGameFramesUntil(
        [&] { return rBeacon.m_iState == OvMiniGameState_Playing && rBeacon.m_bTracesVisible; }))
        << "the package " << rBeacon.m_sLayoutPath << " never loaded";
    EXPECT_EQ(rBeacon.m_sLayoutPath, std::string(kDemoBeaconPackage));
    for (int i = 0; i < 60; ++i)
        MiniGameFrame();
    ASSERT_EQ(rBeacon.m_iState, OvMiniGameState_Playing);

    // The strips one render hands the prim manager (the overlay material, list
    // 9, 200 points each), read back from its blocks: each point's y (layout
    // thousandths, a + 100 x amplitude x sine / 720 x 1000), by the trace's colour.
    struct Traces
    {
        std::vector<std::vector<float>> m_Player, m_Target;
    };
    const auto render = [&] {
        Traces traces;
        m_pPrims->ResetBatches();
        rBeacon.Render();
        for (OvPrimSectionData* pSection = m_pPrims->GetQueueHead(); pSection; pSection = pSection->m_pQueueLink)
            for (OvPrimPacket* pPacket = pSection->m_pFirstPacket; pPacket; pPacket = pPacket->m_pNextPacket)
            {
                const auto* pMaterial = dynamic_cast<const OvDefMaterialNode*>(pPacket->GetMaterial());
                if (!pMaterial || std::string(pMaterial->GetNameOrDefault()) != "Ov_Material_OvROS_Tex2D" ||
                    pSection->GetListCode() != 9u ||
                    uint32_t(pPacket->m_uiVertexEnd) - pPacket->m_Record.m_uiFirstVertex != OV_BEACON_POINTS)
                    continue;
                OvPrimHandle strip;
                strip.m_pBlock = pSection->m_pBlock;
                strip.m_uiFirstVertex = uint16_t(pPacket->m_Record.m_uiFirstVertex);
                const OvVector3* pPositions = strip.GetPositions();
                const uint32_t* puiColours = strip.GetColours();
                if (!pPositions || !puiColours)
                    continue;
                std::vector<float> ys;
                for (uint32_t i = 0; i < OV_BEACON_POINTS; ++i)
                    ys.push_back(pPositions[i].y);
                if (puiColours[0] == 0xFF0695CCu)
                    traces.m_Player.push_back(ys);
                else if (puiColours[0] == 0xFF0F38A0u)
                    traces.m_Target.push_back(ys);
            }
        m_pPrims->ResetBatches();
        EXPECT_EQ(traces.m_Player.size(), OV_BEACON_LINES);
        EXPECT_EQ(traces.m_Target.size(), OV_BEACON_LINES);
        return traces;
    };
    // A strip's amplitude, and its waves: the crossings upwards through the
    // middle of its range.
    struct Shape
    {
        float m_fAmplitude = 0.0f;
        int m_iWaves = 0;
    };
    const auto shapeOf = [](const std::vector<std::vector<float>>& strips) {
        Shape shape;
        if (strips.empty())
            return shape;
        const std::vector<float>& ys = strips.front();
        const auto [pLow, pHigh] = std::minmax_element(ys.begin(), ys.end());
        const float fMiddle = 0.5f * (*pLow + *pHigh);
        shape.m_fAmplitude = (*pHigh - *pLow) * 0.72f / 200.0f;
        for (size_t i = 1; i < ys.size(); ++i)
            shape.m_iWaves += ys[i - 1] < fMiddle && ys[i] >= fMiddle ? 1 : 0;
        return shape;
    };
    const float fTargetAmplitude = rBeacon.m_fTargetAmplitude;
    EXPECT_EQ(rBeacon.m_fPlayerAmplitude, 0.0f);
    Traces traces = render();
    EXPECT_EQ(shapeOf(traces.m_Player).m_fAmplitude, 0.0f) << "flat with the knobs at 0";
    EXPECT_NEAR(shapeOf(traces.m_Target).m_fAmplitude, fTargetAmplitude, 0.02f);
    const Shape target = shapeOf(traces.m_Target);

    // A turn clockwise round the knob raises its value by the turn.
    const auto turn = [&](int32_t iKnob, float fTurn, const float& rfValue) {
        const float fBefore = TurnBeaconKnob(rBeacon, iKnob, fTurn);
        EXPECT_LT(fBefore, 0.06f);
        EXPECT_NEAR(rfValue, fBefore + fTurn, 0.03f) << "knob " << iKnob;
    };
    // Half way to the target amplitude, well below the danger amplitude above it.
    turn(OV_BEACON_LEFT_KNOB, 0.5f * fTargetAmplitude, rBeacon.m_fPlayerAmplitude);
    ASSERT_EQ(rBeacon.m_iState, OvMiniGameState_Playing) << "the turn ended the game";
    EXPECT_GT(rBeacon.m_fPlayerAmplitude, 0.05f);
    EXPECT_EQ(rBeacon.m_fPlayerFrequency, 0.0f);
    // Frequency 0: a flat line, lifted by the amplitude times the sine of the phase.
    traces = render();
    EXPECT_LT(shapeOf(traces.m_Player).m_fAmplitude, 1e-3f);
    ASSERT_FALSE(traces.m_Player.empty());
    EXPECT_LE(std::fabs(traces.m_Player[0][0] - 285.0f / 720.0f * 1000.0f),
              rBeacon.m_fPlayerAmplitude * 100.0f / 0.72f + 1.0f);

    turn(OV_BEACON_RIGHT_KNOB, 0.25f, rBeacon.m_fPlayerFrequency);
    ASSERT_EQ(rBeacon.m_iState, OvMiniGameState_Playing) << "the turn ended the game";
    traces = render();
    const Shape turned = shapeOf(traces.m_Player);
    // 200 points at frequency f span 50 f radians: about two waves at 0.25.
    EXPECT_NEAR(turned.m_fAmplitude, rBeacon.m_fPlayerAmplitude, 0.02f) << "as tall as the amplitude knob";
    EXPECT_NEAR(float(turned.m_iWaves), 50.0f * rBeacon.m_fPlayerFrequency / 6.2831853f, 1.0f);
    EXPECT_NEAR(shapeOf(traces.m_Target).m_fAmplitude, target.m_fAmplitude, 0.02f) << "the target stays";
}

// The beacon terminal's drawn waves: whatever its script draws, turning the
// amplitude knob up with the mouse passes the danger mark and loses the round,
// and the round's countdown runs. The set-ups: every draw at the top of its
// range (target and mark pushed apart past the knob's end, brought back within
// it), at the bottom (a low mark), in the middle, and high (target and mark
// pushed apart to the highest mark a wave keeps).
namespace
{
const std::vector<std::vector<int>> kBeaconDraws = {{999}, {0}, {500}, {850}};
size_t g_uiBeaconSetUp = 0, g_uiBeaconDraw = 0;
int BeaconSetUpDraw()
{
    const std::vector<int>& draws = kBeaconDraws[g_uiBeaconSetUp];
    return draws[g_uiBeaconDraw++ % draws.size()];
}
}  // namespace

class OvDemoBeaconSetUpsTest : public OvDemoGamesRunTest, public ::testing::WithParamInterface<size_t>
{
protected:
    void TearDown() override
    {
        OvSetMiniGameRandSource(nullptr);
        OvDemoGamesRunTest::TearDown();
    }
};

TEST_P(OvDemoBeaconSetUpsTest, TurningTheAmplitudePastTheMarkLosesTheRound)
{
    g_uiBeaconSetUp = GetParam();
    g_uiBeaconDraw = 0;
    OvSetMiniGameRandSource(&BeaconSetUpDraw);
    Starwake_MiniBeacon* pBeacon = dynamic_cast<Starwake_MiniBeacon*>(PlayAtTerminal("Demo_Terminal_Beacon"));
    ASSERT_NE(pBeacon, nullptr);
    ASSERT_TRUE(MiniGameFramesUntil([&] { return pBeacon->m_bTracesVisible != 0; }));
    const float fDanger = pBeacon->GetDangerAmplitude();
    EXPECT_LT(fDanger, 1.0f) << "the mark beyond the knob's end";
    EXPECT_GT(fDanger - pBeacon->GetWarningAllowance(), pBeacon->GetTargetAmplitude());
    EXPECT_EQ(pBeacon->GetTimerActive(), 1u) << "no countdown";
    EXPECT_LT(pBeacon->m_fTimeLeft, float(pBeacon->GetMaxTimer())) << "the countdown stands still";

    TurnBeaconKnob(*pBeacon, OV_BEACON_LEFT_KNOB, 1.0f);
    EXPECT_EQ(pBeacon->m_iResult, OvMiniGameResult_Fail) << "the amplitude " << pBeacon->m_fPlayerAmplitude
                                                         << " against the mark " << fDanger;
    EXPECT_GT(pBeacon->m_fPlayerAmplitude, fDanger);
    FailCardThenBackInTheRoom();
}

INSTANTIATE_TEST_SUITE_P(Waves, OvDemoBeaconSetUpsTest, ::testing::Range(size_t(0), kBeaconDraws.size()));

// The keypad's code line, read back from the drawn frame: the two digits the
// player pressed ("88", the widest, for the fixture's small window) change one
// band of rows of the picture (one line of text), not two lines one above the
// other.
namespace
{
int KeyEightDraw()
{
    return 7;
}
}  // namespace

TEST_F(OvDemoGamesRunTest, TheKeypadsCodeLineIsDrawnOnce)
{
    OvSetMiniGameRandSource(&KeyEightDraw);
    struct RandBack
    {
        ~RandBack() { OvSetMiniGameRandSource(nullptr); }
    } randBack;
    auto* pPanel = dynamic_cast<Starwake_MiniPanel*>(PlayAtTerminal("Demo_Terminal_Panel"));
    ASSERT_NE(pPanel, nullptr);
    ASSERT_TRUE(MiniGameFramesUntil([&] { return pPanel->m_iMode == Starwake_MiniPanel::MODE_WAITING; }));
    ASSERT_GE(pPanel->m_Sequence.size(), 3u);
    const auto still = [&] {
        return MiniGameFramesUntil([&] {
            for (uint32_t uiKey : StarwakePanelIds::BTN)
                if (!SceneManager::Get().IsObjectAnimationDone(uiKey))
                    return false;
            return true;
        });
    };
    ASSERT_TRUE(still());
    const OvCapturedFrame before = CaptureFrameOf([&] { MiniGameFrame(); });
    pPanel->OnActivate(pPanel->m_Sequence[0]);
    pPanel->OnActivate(pPanel->m_Sequence[1]);
    ASSERT_EQ(pPanel->m_iResult, OvMiniGameResult_Running);
    ASSERT_TRUE(still());
    // The UI's own ticks (on the wall clock) bring the new text up.
    for (int i = 0; i < 30; ++i)
        MiniGameFrame();
    const OvCapturedFrame after = CaptureFrameOf([&] { MiniGameFrame(); });
    ASSERT_GT(before.m_uiWidth, 0u);
    ASSERT_EQ(before.m_uiWidth, after.m_uiWidth);
    ASSERT_EQ(before.m_Pixels.size(), after.m_Pixels.size());
    // Over the keypad's panel (the room behind it shows faintly through and
    // moves on): the rows (top first) where a pixel changed clearly, gathered
    // into bands. The layout stretches about its middle across the window.
    const float fScale = GetUiScale();
    const auto column = [&](float fLayoutX) {
        return uint32_t(std::lround(((fLayoutX - 640.0f) * fScale + 640.0f) / 1280.0f * float(before.m_uiWidth)));
    };
    const auto row = [&](float fLayoutY) { return uint32_t(std::lround(fLayoutY / 720.0f * float(before.m_uiHeight))); };
    std::vector<std::pair<uint32_t, uint32_t>> bands;
    for (uint32_t y = row(125.0f); y < row(555.0f); ++y)
    {
        const uint32_t uiFromBottom = before.m_uiHeight - 1 - y;
        bool bDiffers = false;
        for (uint32_t x = column(425.0f); x < column(835.0f) && !bDiffers; ++x)
        {
            const size_t uiAt = (size_t(uiFromBottom) * before.m_uiWidth + x) * 4;
            int iChange = 0;
            for (size_t c = 0; c < 3; ++c)
                iChange += std::abs(int(after.m_Pixels[uiAt + c]) - int(before.m_Pixels[uiAt + c]));
            bDiffers = iChange > 48;
        }
        if (!bDiffers)
            continue;
        if (!bands.empty() && bands.back().second + 1 == y)
            bands.back().second = y;
        else
            bands.push_back({y, y});
    }
    ASSERT_EQ(bands.size(), 1u) << "the digits drawn on more than one line";
    // One line of text: well under the 30 layout rows that parted the two copies.
    const float fLayoutRows = float(bands[0].second - bands[0].first + 1) * 720.0f / float(before.m_uiHeight);
    EXPECT_LT(fLayoutRows, 30.0f);
}

// The keypad terminal at four frames a second (the game's clock and the UI's
// alike): every key of its sequence is seen lit in at least two of the frames
// drawn, and a key that follows itself is seen as two flashes.
TEST_F(OvDemoGamesRunTest, AtFourFramesASecondEachKeypadFlashIsSeenInTwoFrames)
{
    ASSERT_NE(LoadActWithGames(), nullptr);
    ASSERT_TRUE(StepUpToTerminal(kDemoPanelTerminal));
    Starwake_MiniPanel& rPanel = *m_pMiniGames->m_pPanel;
    ASSERT_TRUE(MiniGameFramesUntil([&] { return rPanel.m_iState == OvMiniGameState_Playing; }));
    ASSERT_EQ(rPanel.m_iShown, 0) << "flashed before the game played";
    m_fFrameSeconds = 0.25f;
    std::vector<std::pair<int32_t, int>> runs;   // the key lit in each frame, runs counted
    for (int i = 0; i < 80 && rPanel.m_iMode != Starwake_MiniPanel::MODE_WAITING; ++i)
    {
        m_pClock->m_fRealFrameTime = m_fFrameSeconds;
        MiniGameFrame();
        const int32_t iLit = OvMiniPanelLitKey();
        if (iLit >= 0 && !runs.empty() && runs.back().first == iLit)
            ++runs.back().second;
        else
            runs.push_back({iLit, 1});
    }
    m_fFrameSeconds = 1.0f / 60.0f;
    ASSERT_EQ(rPanel.m_iMode, Starwake_MiniPanel::MODE_WAITING);
    std::vector<int32_t> seen;
    for (const auto& [iKey, iFrames] : runs)
        if (iKey >= 0)
        {
            seen.push_back(iKey);
            EXPECT_GE(iFrames, 2) << "key " << iKey << " lit in one frame only";
        }
    EXPECT_EQ(seen, rPanel.m_Sequence) << "a flash not seen";
}
