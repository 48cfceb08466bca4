// The follow camera at the demo's terminals, at 4 frames a second as a slow
// machine draws them: a player walking up to each terminal from its open
// sides, and backing off again once its game is over, stays in view all the
// way, chest and knees; a player looking round beside the gold pillar at the
// nano terminal, where the pillar holds the camera in at the player's head, is
// lost from view for a second at most; and a player standing with the gold
// pillar behind the camera soon sees the whole body, never from above for
// long.
#include "OvDemoGamesRunTest.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "game/OvAdventureGameCameraHooks.h"
#include "runtime/OvClockManagerBase.h"
#include "tools/demo/OvDemoEpisode.h"

class OvDemoTerminalCameraRunTest : public OvDemoGamesRunTest
{
protected:
    OvSgCameraNode* Camera() { return m_pAdventure->m_pCameraController->GetCamera(); }

    // Why the player does not show, or empty: its chest and its knees must lie
    // inside the picture in front of the camera and not behind a pillar, and
    // the camera clear of the fade that hides an actor it comes close to.
    // (While a game runs its panel covers the room: nothing to see.)
    std::string WhyNotInView()
    {
        if (m_pMiniGames->IsRunning())
            return "";
        OvSgActorNode* pPlayer = Player();
        const OvVector3 camera = Camera()->GetWorldPosition();
        const OvDefActorNode* pDefinition = pPlayer->GetActorDefinition();
        if (pDefinition && AgCameraDistanceToActor(pPlayer, camera) < pDefinition->CameraFadeOutRadiusOutter)
            return "the camera stands in its fade";
        for (const auto& [fHeight, pcPart] : {std::pair{0.65f, "chest"}, std::pair{0.25f, "knees"}})
        {
            const OvVector3 part = PlayerAt() + OvVector3(0.0f, fHeight * kDemoPlayerHeight, 0.0f);
            const OvVector3 s = Camera()->WorldToScreen(part);
            if (!(s.z > 0.0f && s.x >= 0.0f && s.x <= OV_VIRTUAL_SCREEN_SIZE && s.y >= 0.0f &&
                  s.y <= OV_VIRTUAL_SCREEN_SIZE))
                return std::string("its ") + pcPart + " is off the picture at " + std::to_string(int(s.x)) + ", " +
                       std::to_string(int(s.y));
            for (const OvDemoPillar& pillar : OvDemoPillars())
                for (int i = 1; i < 40; ++i)
                {
                    const OvVector3 p = camera + (part - camera) * (float(i) / 40.0f);
                    if (std::fabs(p.x - pillar.m_afCentre[0]) < kDemoPillarHalf &&
                        std::fabs(p.z - pillar.m_afCentre[1]) < kDemoPillarHalf &&
                        p.y < kDemoFloorHeight + kDemoPillarHeight)
                        return std::string("its ") + pcPart + " is behind " + pillar.m_pcName;
                }
        }
        return "";
    }

    // Degrees the camera stands above the player's look point.
    float CameraElevation()
    {
        const OvVector3 look = PlayerAt() + Player()->CamLookat;
        const OvVector3 v = Camera()->GetWorldPosition() - look;
        return std::asin(std::clamp(v.y / std::max(v.Length(), 1e-6f), -1.0f, 1.0f)) * 57.29578f;
    }

    // Frames for the seconds (or until done), each checked; false after the
    // first that loses the player, with a failure naming the place. A foe that
    // kills the player restarts the act, which puts it back at the start:
    // m_bRestarted, and no more frames.
    bool FramesInView(float fSeconds, const std::string& where, const std::function<bool()>& done = nullptr)
    {
        const int iFrames = int(std::lround(fSeconds / m_fFrameSeconds));
        for (int i = 0; i < iFrames && !(done && done()); ++i)
        {
            const OvVector3 before = PlayerAt();
            MiniGameFrame();
            const OvVector3 after = PlayerAt();
            if (std::hypot(after.x - before.x, after.z - before.z) > 2.5f)
            {
                m_bRestarted = true;
                return true;
            }
            const std::string why = WhyNotInView();
            if (!why.empty())
            {
                const OvVector3 camera = Camera()->GetWorldPosition();
                ADD_FAILURE() << where << ", frame " << i << ": the player at " << after.x << ", " << after.z
                              << " is out of view (" << why << "); the camera stands at " << camera.x << ", "
                              << camera.y << ", " << camera.z;
                return false;
            }
        }
        return true;
    }

    // A game that opened is lost at once (on the fixture's frames), and the
    // room comes back.
    void EndTheGame()
    {
        OvAdventureGame_MiniGameBase* pGame = m_pMiniGames->IsRunning() ? m_pMiniGames->GetCurrentGame() : nullptr;
        if (!pGame)
            return;
        const float fFrameSeconds = m_fFrameSeconds;
        m_fFrameSeconds = 1.0f / 60.0f;
        EXPECT_TRUE(PlayWhenLoaded(*pGame));
        pGame->Fail();
        EXPECT_TRUE(FailCardThenBackInTheRoom());
        m_fFrameSeconds = fFrameSeconds;
    }

    // Turned to a heading (degrees) and put at a place on the fixture's
    // frames, with the camera snapped behind.
    void Put(float fTurn, float fX, float fZ)
    {
        const float fFrameSeconds = m_fFrameSeconds;
        m_fFrameSeconds = 1.0f / 60.0f;
        EndTheGame();
        OvMatrix44 place;
        place.SetRotationEulerDegrees(OvVector3(0.0f, fTurn, 0.0f));
        place.SetTranslation(OvVector3(fX, kDemoFloorHeight, fZ));
        PlaceActor(Player(), place);
        for (int i = 0; i < 30; ++i)
            MiniGameFrame();
        m_fFrameSeconds = fFrameSeconds;
    }

    static constexpr float kSlowFrameSeconds = 0.25f;
    bool m_bRestarted = false;
};

TEST_F(OvDemoTerminalCameraRunTest, ThePlayerStaysInViewWalkingUpToEachTerminalAndBackingOffAgain)
{
    ASSERT_NE(LoadActWithGames(), nullptr);
    ASSERT_NE(Player(), nullptr);
    // The way "w" walks at each of eight headings, measured in the open.
    std::vector<std::array<float, 3>> ways;
    for (int iTurn = 0; iTurn < 8; ++iTurn)
    {
        Put(float(iTurn) * 45.0f, -1.0f, 5.0f);
        const OvVector3 from = PlayerAt();
        Key(true, 'w');
        for (int i = 0; i < 60; ++i)
            MiniGameFrame();
        Key(false, 'w');
        for (int i = 0; i < 30; ++i)
            MiniGameFrame();
        const OvVector3 to = PlayerAt();
        const float fLength = std::hypot(to.x - from.x, to.z - from.z);
        if (fLength > 0.1f)   // nothing in the way
            ways.push_back({float(iTurn) * 45.0f, (to.x - from.x) / fLength, (to.z - from.z) / fLength});
    }
    ASSERT_GE(ways.size(), 6u) << "\"w\" does not walk the player";

    int iWalks = 0;
    m_fFrameSeconds = kSlowFrameSeconds;
    for (const OvDemoTerminal& terminal : OvDemoTerminals())
        for (const std::array<float, 3>& way : ways)
        {
            // A start 3 m before the terminal on that way, where the player can stand.
            const float fX = terminal.m_afPosition[0] - 3.0f * way[1];
            const float fZ = terminal.m_afPosition[1] - 3.0f * way[2];
            bool bFree = fX > kDemoRoomMin[0] + 0.6f && fX < kDemoRoomMax[0] - 0.6f && fZ > kDemoRoomMin[1] + 0.6f &&
                         fZ < kDemoRoomMax[1] - 0.6f;
            for (const OvDemoPillar& pillar : OvDemoPillars())
                bFree = bFree && std::hypot(fX - pillar.m_afCentre[0], fZ - pillar.m_afCentre[1]) > 1.2f;
            for (const OvDemoTerminal& other : OvDemoTerminals())
                bFree = bFree && std::hypot(fX - other.m_afPosition[0], fZ - other.m_afPosition[1]) >
                                     kDemoTerminalRadius + 0.6f;
            if (!bFree)
                continue;
            const std::string where = terminal.m_Name + " at heading " + std::to_string(int(way[0]));
            Put(way[0], fX, fZ);
            EndTheGame();   // a volume on the way there
            m_bRestarted = false;
            Key(true, 'w');
            const bool bIn = FramesInView(3.0f, where + ", walking up", [&] { return m_pMiniGames->IsRunning(); });
            Key(false, 'w');
            if (!bIn)
                return;
            if (m_bRestarted)
                continue;
            EndTheGame();
            Key(true, 's');
            const bool bOut = FramesInView(1.5f, where + ", backing off");
            Key(false, 's');
            if (!bOut || (!m_bRestarted && !FramesInView(1.0f, where + ", standing")))
                return;
            iWalks += m_bRestarted ? 0 : 1;
        }
    EXPECT_GT(iWalks, 12) << "the walks found their starts";
}

// Beside the gold pillar at the nano terminal a player looking round turns
// the camera through the pillar, which holds it in at the player's head: the
// camera climbs to look down over the pillar, so the player is out of view
// for a second of game time at most, at 4 frames a second as at 60 (it was for
// seconds). The game's clock gives a slow frame at most its cap of game time,
// as it does here: a longer one (0.25 s) stepped a quick walk 0.75 m into the
// pillar and overshot its turn, which the game never does.
TEST_F(OvDemoTerminalCameraRunTest, LookingRoundBesideThePillarAtTheNanoTerminalLosesThePlayerForASecondAtMost)
{
    ASSERT_NE(LoadActWithGames(), nullptr);
    ASSERT_NE(Player(), nullptr);
    // Between the pillar and the terminal's volume, either side of the line through them.
    for (const auto& at : {std::array<float, 2>{-4.5f, 12.2f}, std::array<float, 2>{-4.6f, 13.8f}})
        for (const float fFrameSeconds : {kSlowFrameSeconds, 1.0f / 60.0f})
            for (const uint32_t uiKey : {uint32_t('d'), uint32_t('a')})
            {
                Put(0.0f, at[0], at[1]);
                m_fFrameSeconds = std::min(fFrameSeconds, OV_CLOCK_MAX_SAMPLE);
                Key(true, uiKey);
                float fOut = 0.0f, fLongest = 0.0f;
                std::string why;
                for (int i = 0; i < int(std::lround(6.0f / m_fFrameSeconds)); ++i)
                {
                    MiniGameFrame();
                    const std::string now = WhyNotInView();
                    fOut = now.empty() ? 0.0f : fOut + m_fFrameSeconds;
                    if (fOut > fLongest)
                        why = now;
                    fLongest = std::max(fLongest, fOut);
                }
                Key(false, uiKey);
                m_fFrameSeconds = 1.0f / 60.0f;
                EXPECT_LE(fLongest, 1.0f) << "at " << at[0] << ", " << at[1] << " turning with \"" << char(uiKey)
                                          << "\" on frames of " << fFrameSeconds << " s: " << why;
            }
}

// A player standing with the gold pillar right behind the camera's place (on
// each open side of it), the camera snapped there: within two seconds the
// camera has swung round the pillar to a view of the whole body and keeps it
// while the player stands, never lost again nor looking down from above for
// more than a second, at 4 frames a second as at 60 (it climbed over the
// pillar and stayed there, the body behind it).
TEST_F(OvDemoTerminalCameraRunTest, StandingWithTheGoldPillarBehindShowsTheWholeBodyWithNoTopViewHeld)
{
    ASSERT_NE(LoadActWithGames(), nullptr);
    ASSERT_NE(Player(), nullptr);
    constexpr float kSteepDeg = 35.0f;
    // Heading (the pillar behind the player), place.
    const std::array<std::array<float, 3>, 4> places = {{{180.0f, -3.8f, 12.1f},
                                                          {0.0f, -3.5f, 13.9f},
                                                          {270.0f, -2.6f, 13.0f},
                                                          {225.0f, -2.8f, 12.3f}}};
    int iStood = 0;
    for (const std::array<float, 3>& place : places)
        for (const float fFrameSeconds : {kSlowFrameSeconds, 1.0f / 60.0f})
        {
            Put(place[0], place[1], place[2]);
            m_pAdventure->SnapCamera(1);
            m_fFrameSeconds = fFrameSeconds;
            const OvVector3 at = PlayerAt();
            float fSeenAfter = -1.0f, fOut = 0.0f, fSteep = 0.0f, fLongestOut = 0.0f, fLongestSteep = 0.0f;
            float fHighest = 0.0f, fFollowed = 0.0f;
            std::string why;
            bool bMoved = false;
            // 20 s at 4 frames a second; at 60, 10 s show as well that nothing is held.
            const float fSeconds = fFrameSeconds > 0.1f ? 20.0f : 10.0f;
            for (int i = 0; i < int(std::lround(fSeconds / fFrameSeconds)) && !bMoved; ++i)
            {
                MiniGameFrame();
                bMoved = std::hypot(PlayerAt().x - at.x, PlayerAt().z - at.z) > 1.0f;   // a foe's blow
                // A script's shot (the letterbox by a terminal) holds the camera.
                if (m_pAdventure->m_bInCutScene)
                    continue;
                fFollowed += fFrameSeconds;
                const std::string now = WhyNotInView();
                if (fSeenAfter < 0.0f)
                {
                    if (now.empty())
                        fSeenAfter = fFollowed - fFrameSeconds;
                    else
                        why = now;
                }
                else
                {
                    fOut = now.empty() ? 0.0f : fOut + fFrameSeconds;
                    if (fOut > fLongestOut)
                        why = now;
                    fLongestOut = std::max(fLongestOut, fOut);
                }
                const float fElevation = CameraElevation();
                fHighest = std::max(fHighest, fElevation);
                fSteep = fElevation > kSteepDeg ? fSteep + fFrameSeconds : 0.0f;
                fLongestSteep = std::max(fLongestSteep, fSteep);
            }
            m_fFrameSeconds = 1.0f / 60.0f;
            if (bMoved)
                continue;
            ++iStood;
            const std::string where = "standing at " + std::to_string(place[1]) + ", " + std::to_string(place[2]) +
                                      " on frames of " + std::to_string(fFrameSeconds) + " s";
            EXPECT_GE(fSeenAfter, 0.0f) << where << ": never in view (" << why << ")";
            EXPECT_LE(fSeenAfter, 2.0f) << where << ": first in view after " << fSeenAfter << " s (" << why << ")";
            EXPECT_LE(fLongestOut, 1.0f) << where << ": lost again (" << why << ")";
            EXPECT_LE(fLongestSteep, 1.0f) << where << ": the camera looked down from up to " << fHighest
                                           << " degrees";
        }
    EXPECT_GE(iStood, 6) << "the player was moved off its place";
}
