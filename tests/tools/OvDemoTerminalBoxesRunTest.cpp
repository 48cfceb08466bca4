// The terminals' boxes are solid: a player walking into one stops at its face,
// as at a pillar, and where the body stops lies inside the terminal's volume,
// so that walking up to a box and pushing against it is what opens its game.
// (This fixture runs no mini-game manager: the volume's script finds no game
// to start and the player walks on into the box.)
#include <cmath>

#include "OvDemoEpisodeRunTest.h"
#include "tools/demo/OvDemoMiniGames.h"

TEST_F(OvDemoEpisodeRunTest, ATerminalBoxStopsThePlayerInsideItsVolume)
{
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    auto* pActor = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    auto* pBody = dynamic_cast<OvSgTransformNode*>(InstanceOf(kDemoPlayerName));
    ASSERT_NE(pActor, nullptr);
    ASSERT_NE(pBody, nullptr);
    OpenInput();
    if (HasFatalFailure())
        return;
    // How far from the box's centre the volume reaches on the floor the
    // body's origin walks on (the sphere stands half a box up).
    const float fReach =
        std::sqrt(kDemoTerminalRadius * kDemoTerminalRadius - kDemoTerminalHalf * kDemoTerminalHalf);
    // Every terminal leaves its -z side free: each is walked up to from there,
    // the camera behind the player ("w" walks towards +z). The other sides are
    // walked in the program's terminal runs.
    for (const OvDemoTerminal& terminal : OvDemoTerminals())
    {
        SCOPED_TRACE(terminal.m_Name);
        OvMatrix44 place;
        place.SetTranslation(
            OvVector3(terminal.m_afPosition[0], kDemoFloorHeight, terminal.m_afPosition[1] - 2.5f));
        pActor->TeleportToMatrix(place, 1);
        for (int i = 0; i < 30; ++i)
            Frame();
        Key(true, 'w');
        for (int i = 0; i < 180; ++i)
            Frame();
        Key(false, 'w');
        for (int i = 0; i < 10; ++i)
            Frame();
        const OvVector3 stopped = pBody->WorldMatrix().GetTranslation();
        const float fDx = stopped.x - terminal.m_afPosition[0], fDz = stopped.z - terminal.m_afPosition[1];
        // How far the body's origin stands from the box's front face.
        const float fFromFace = -fDz - kDemoTerminalHalf;
        EXPECT_GT(fFromFace, pActor->m_Physics.m_fRadius * 0.6f) << "it walked into the box";
        EXPECT_LT(fFromFace, 0.75f) << "it stopped short of the box";
        EXPECT_NEAR(fDx, 0.0f, 0.1f) << "it slid along the box";
        EXPECT_LT(std::hypot(fDx, fDz), fReach) << "the volume does not reach where the body stops";
    }
}
