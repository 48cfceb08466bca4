// The demo's checkpoints and its foes: a checkpoint is saved with the player
// where it stood as a terminal's game opened, at the edge of the terminal's
// volume, from whichever side it came. Restored there, no foe sees the player
// and the stealth icon is calm, on a slow machine's frames (four a second).
#include <cmath>
#include <string>
#include <vector>

#include "OvDemoGamesRunTest.h"

#include "game/OvAdventureGameActorHooks.h"
#include "tools/demo/OvDemoPanelLights.h"

class OvDemoCheckpointFoesRunTest : public OvDemoGamesRunTest, public ::testing::WithParamInterface<const char*>
{
protected:
    static constexpr float kSlowFrame = 0.25f;   // s

    // The foes of the act that sense the player this frame, by name.
    std::string FoesSensingThePlayer()
    {
        std::string foes;
        OvSgActorNode* pPlayer = Player();
        for (OvSgNode* pNode = m_pAdventure->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
        {
            auto* pFoe = dynamic_cast<OvSgActorNode*>(pNode);
            if (!pFoe || pFoe == pPlayer || pFoe->m_uiRelationshipToHumanPlayer != OV_ACTOR_RELATION_FOE)
                continue;
            if (pFoe->GetWarningDetectedActor() == pPlayer || pFoe->GetDangerDetectedActor() == pPlayer)
                foes += std::string(pFoe->GetNameOrDefault()) + " ";
        }
        return foes;
    }
    // fSeconds of play on slow frames with the player standing where it is:
    // no foe senses it, and at the end the stealth icon is calm.
    void StandUnseen(float fSeconds)
    {
        const float fFrame = m_fFrameSeconds;
        m_fFrameSeconds = kSlowFrame;
        for (int i = int(std::ceil(fSeconds / kSlowFrame)); i > 0; --i)
        {
            MiniGameFrame();
            const std::string seen = FoesSensingThePlayer();
            if (!seen.empty())
            {
                const OvVector3 at = PlayerAt();
                ADD_FAILURE() << "seen by " << seen << "at " << at.x << ", " << at.z;
                break;
            }
        }
        m_fFrameSeconds = fFrame;
        EXPECT_EQ(m_pAdventure->GetHighestFoeAlertLevel(), 0u) << "the stealth icon is not calm";
        EXPECT_TRUE(m_pAdventure->IsPlayerAlive());
    }
};

// The terminal's game won saves the checkpoint; the act loaded again restores
// it: the player stands at the terminal, where no foe sees it.
TEST_P(OvDemoCheckpointFoesRunTest, NoFoeSeesThePlayerRestoredAtTheTerminalsCheckpoint)
{
    ASSERT_NE(LoadActWithGames(), nullptr);
    const std::string save = m_pAdventure->GetSaveGamePath(m_pAdventure->m_iProfile, 1).GetCString();
    std::filesystem::remove(save);
    ASSERT_TRUE(StepUpToTerminal(GetParam()));
    OvAdventureGame_MiniGameBase* pGame = m_pMiniGames->GetCurrentGame();
    ASSERT_NE(pGame, nullptr);
    ASSERT_TRUE(PlayWhenLoaded(*pGame));
    pGame->Succeed();
    ASSERT_TRUE(BackInTheRoom()) << "the won game never ended";
    ASSERT_TRUE(std::filesystem::exists(save)) << "no checkpoint saved";

    RestoreTheSave();
    if (HasFatalFailure())
        return;
    ASSERT_LT(FromTerminal(GetParam()), kDemoTerminalRadius + 0.1f) << "the player is not back at the terminal";
    StandUnseen(12.0f);
}

// Wherever round the terminal the player stands as its game opens (just
// outside its volume, on free floor), no foe sees it there while the foes go
// their rounds.
TEST_P(OvDemoCheckpointFoesRunTest, NoFoeSeesThePlayerAnywhereAtTheEdgeOfTheTerminalsVolume)
{
    ASSERT_NE(LoadActWithGames(), nullptr);
    const OvDemoTerminal* pTerminal = FindTerminal(GetParam());
    ASSERT_NE(pTerminal, nullptr);
    const float fReach = kDemoTerminalRadius + 0.1f;
    for (int iSide = 0; iSide < 8; ++iSide)
    {
        const float fAngle = float(iSide) * 0.7853982f;
        const float x = pTerminal->m_afPosition[0] + fReach * std::cos(fAngle);
        const float z = pTerminal->m_afPosition[1] + fReach * std::sin(fAngle);
        // Free floor only: inside the walls, off the pillars, the other
        // terminals and the crates where they came to rest.
        bool bFree = x > kDemoRoomMin[0] + 0.4f && x < kDemoRoomMax[0] - 0.4f && z > kDemoRoomMin[1] + 0.4f &&
                     z < kDemoRoomMax[1] - 0.4f && FromCrates(x, z) > kPlayerClearance;
        for (const OvDemoPillar& pillar : OvDemoPillars())
            bFree = bFree && std::hypot(x - pillar.m_afCentre[0], z - pillar.m_afCentre[1]) > kDemoPillarHalf + 0.5f;
        for (const OvDemoTerminal& other : OvDemoTerminals())
            bFree = bFree && (other.m_Name == pTerminal->m_Name ||
                              std::hypot(x - other.m_afPosition[0], z - other.m_afPosition[1]) > fReach);
        if (!bFree)
            continue;
        SCOPED_TRACE(testing::Message() << "standing at " << x << ", " << z);
        PlacePlayerAt(x, z);
        ASSERT_FALSE(m_pMiniGames->IsRunning()) << "the game opened";
        StandUnseen(6.0f);
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, OvDemoCheckpointFoesRunTest,
                         ::testing::Values("Demo_Terminal_Assemble", "Demo_Terminal_Beacon", "Demo_Terminal_Hack",
                                           "Demo_Terminal_Nano", "Demo_Terminal_Circuit", kDemoPanelTerminal,
                                           kDemoLightsTerminal),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(name.rfind('_') + 1);
                         });
