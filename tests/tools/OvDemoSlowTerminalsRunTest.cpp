// The terminals on a slow machine: at four frames a second a half-second key
// hold moves the player in two long frames, and the player stops at the box
// within a frame or two. Walking up in such steps opens each terminal's game.
#include <cmath>
#include <string>

#include "OvDemoGamesRunTest.h"

class OvDemoSlowTerminalsRunTest : public OvDemoGamesRunTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(OvDemoSlowTerminalsRunTest, HalfSecondStepsAtFourFramesASecondOpenTheTerminal)
{
    OvAdventureGame_MiniGameManager* pGames = LoadActWithGames();
    ASSERT_NE(pGames, nullptr);
    EXPECT_TRUE(StepUpToTerminal(GetParam(), 0.25f));
    EXPECT_TRUE(pGames->IsRunning());
}

INSTANTIATE_TEST_SUITE_P(Terminals, OvDemoSlowTerminalsRunTest,
                         ::testing::Values("Demo_Terminal_Circuit", "Demo_Terminal_Beacon", "Demo_Terminal_Panel",
                                           "Demo_Terminal_Hack", "Demo_Terminal_Nano", "Demo_Terminal_Assemble",
                                           "Demo_Terminal_Lights"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(std::string("Demo_Terminal_").size());
                         });

// Steady walks at four frames a second: the key held from a standing start
// 2 m from the terminal, its way found as a player finds it, for 1.5 s to get
// going and 1.5 s more through the box; the two walks of a terminal come from
// opposite sides ("w" and "s"), or, where the back wall or a foe stands on one
// side (the assembly, the lights), from two free sides. The player then covers a quarter of a
// metre a frame and more, and the first crossing into the volume opens the
// terminal, in the frame it happens or the next.
struct SteadyWalk
{
    const char* m_pcTerminal;
    uint32_t m_uiKey;
    float m_fAside = 0.0f;   // m to the side of the way, past what stands in it
};

class OvDemoSteadyWalkTerminalsRunTest : public OvDemoGamesRunTest, public ::testing::WithParamInterface<SteadyWalk>
{
};

TEST_P(OvDemoSteadyWalkTerminalsRunTest, TheFirstSteadyWalkInAtFourFramesASecondOpensTheTerminal)
{
    const SteadyWalk walk = GetParam();
    OvAdventureGame_MiniGameManager* pGames = LoadActWithGames();
    ASSERT_NE(pGames, nullptr);
    const OvDemoTerminal* pTerminal = FindTerminal(walk.m_pcTerminal);
    ASSERT_NE(pTerminal, nullptr);
    float fWayX = 0.0f, fWayZ = 0.0f;
    ASSERT_TRUE(WayOfKey(*pTerminal, fWayX, fWayZ, walk.m_uiKey));
    // A shot the way's search walked into over first: its end snaps the camera
    // behind the player, and a walk toward the camera would turn back.
    for (int i = 0; i < 1200 && m_pAdventure->m_bInCutScene; ++i)
        MiniGameFrame();
    ASSERT_EQ(m_pAdventure->m_bInCutScene, 0u) << "a cut-scene never ended";
    PlacePlayerAt(pTerminal->m_afPosition[0] - 2.0f * fWayX - walk.m_fAside * fWayZ,
                  pTerminal->m_afPosition[1] - 2.0f * fWayZ + walk.m_fAside * fWayX);
    ASSERT_TRUE(OutsideVolume(walk.m_pcTerminal));
    ASSERT_FALSE(pGames->IsRunning());

    m_fFrameSeconds = 0.25f;
    Key(true, walk.m_uiKey);
    float fStepIn = 0.0f;   // the step of the frame that crossed into the volume
    bool bInside = false, bOpened = false;
    int iOpenedAfter = -1;  // frames from the crossing to the game
    for (int i = 0; i < 12 && !bOpened; ++i)
    {
        const OvVector3 before = PlayerAt();
        MiniGameFrame();
        const OvVector3 after = PlayerAt();
        if (!bInside && FromTerminalFace(walk.m_pcTerminal) < FloorReach())
        {
            bInside = true;
            fStepIn = std::hypot(after.x - before.x, after.z - before.z);
        }
        bOpened = pGames->IsRunning();
        if (bInside)
            ++iOpenedAfter;
    }
    Key(false, walk.m_uiKey);
    m_fFrameSeconds = 1.0f / 60.0f;
    ASSERT_TRUE(bInside) << "the walk stopped " << FromTerminal(walk.m_pcTerminal) << " m from the box";
    EXPECT_GT(fStepIn, 0.2f) << "the walk did not cross in a long frame's step";
    EXPECT_TRUE(bOpened) << "the first crossing did not open the terminal";
    EXPECT_LE(iOpenedAfter, 1) << "the terminal opened late";
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, OvDemoSteadyWalkTerminalsRunTest,
    ::testing::Values(SteadyWalk{"Demo_Terminal_Circuit", 'w'}, SteadyWalk{"Demo_Terminal_Circuit", 's'},
                      SteadyWalk{"Demo_Terminal_Beacon", 'w'}, SteadyWalk{"Demo_Terminal_Beacon", 's'},
                      SteadyWalk{"Demo_Terminal_Panel", 'w'}, SteadyWalk{"Demo_Terminal_Panel", 's'},
                      SteadyWalk{"Demo_Terminal_Hack", 'w'}, SteadyWalk{"Demo_Terminal_Hack", 's'},
                      SteadyWalk{"Demo_Terminal_Nano", 'w'}, SteadyWalk{"Demo_Terminal_Nano", 's'},
                      SteadyWalk{"Demo_Terminal_Assemble", 'w'}, SteadyWalk{"Demo_Terminal_Assemble", 'd'},
                      SteadyWalk{"Demo_Terminal_Lights", 'a', 0.5f}, SteadyWalk{"Demo_Terminal_Lights", 's', 0.5f}),
    [](const ::testing::TestParamInfo<SteadyWalk>& info) {
        return std::string(info.param.m_pcTerminal).substr(std::string("Demo_Terminal_").size()) + "_" +
               char(info.param.m_uiKey);
    });
