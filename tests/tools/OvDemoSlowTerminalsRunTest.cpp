// The terminals on a slow machine: at four frames a second a half-second key
// hold moves the player in two long frames, and the player stops at the box
// within a frame or two. Walking up in such steps opens each terminal's game.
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
