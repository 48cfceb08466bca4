/*
 * Drives the look sweep of the foe's weapon part and checks where its two swooshes point, how long
 * they are and what colour they take. The fixture puts the swooshes, a look node and a base node
 * under the foe's model, then resets and sets up the part, which binds them. The part's Update
 * chooses the target colour; UpdateLook then moves the phase and colour on by one frame and hands
 * lengths and colours to the recording driver. Tests that need a known angle write the phase by
 * hand.
 */
#include <cmath>
#include <vector>

#include "FoeTestFixture.h"
#include "physics/OvCollShapeBox.h"

namespace
{
class FoeLookSweepTest : public FoeTest
{
protected:
    FoeLookSweepTest()
    {
        // The driver goes in before Setup, because Setup asks it which nodes are swooshes and
        // binds none without it.
        InstallSwooshDriver();
        m_pSwooshA = Add(m_pFoeModel, "SwooshA");
        m_pSwooshB = Add(m_pFoeModel, "SwooshB", "Swoosh2");
        m_pLook = Add(m_pFoeModel, "Look", "SwooshLook", OvVector3(0, 1.5f, 0));
        m_pBase = Add(m_pFoeModel, "Base", "SwooshBase", OvVector3(0, 1.5f, 0));
        EndFrame();
        m_pFoe->m_Part.Reset();
        m_pFoe->m_Part.Setup(1);
    }
    ~FoeLookSweepTest() override
    {
        // Just one test makes a wall. It leaves the physics world before it is deleted, so the
        // world keeps no pointer to it.
        if (m_pWall)
        {
            OvPhysicsManager::GetCurrent()->m_World.RemoveObject(m_pWall);
            delete m_pWall;
        }
    }
    FoeLookSweep& Sweep() { return m_pFoe->m_Part.m_LookSweep; }
    // The swoosh's yaw from the direction of view (+Z), degrees.
    static float Yaw(OvSgTransformNode* pSwoosh)
    {
        // Row 2 of the world matrix is the forward axis, so +Z gives 0 and +X gives 90; 57.29578
        // turns radians into degrees.
        const OvVector3 z = pSwoosh->WorldMatrix().GetRow(2);
        return float(std::atan2(z.x, z.z) * 57.29578);
    }
    void Look() { m_pFoe->m_Part.UpdateLook(); }

    OvSgTransformNode* m_pSwooshA = nullptr;
    OvSgTransformNode* m_pSwooshB = nullptr;
    OvSgTransformNode* m_pLook = nullptr;
    OvSgTransformNode* m_pBase = nullptr;
    OvCollisionObject* m_pWall = nullptr;
};
}  // namespace

TEST_F(FoeLookSweepTest, SwooshesSweepMirroredAcrossTheSensorsFieldOfViewFromTheBase)
{
    ASSERT_EQ(Sweep().m_pSwooshA, m_pSwooshA);
    ASSERT_EQ(Sweep().m_pSwooshB, m_pSwooshB);
    EXPECT_EQ(Sweep().m_fFovX, 60.0f);
    EXPECT_EQ(Sweep().m_fDistance, 20.0f);
    float fMax = 0.0f;
    for (int i = 0; i < 40; ++i)
    {
        Look();
        EXPECT_NEAR(Yaw(m_pSwooshA), -Yaw(m_pSwooshB), 1e-3f);
        // The yaw is the sine of the phase times half the field of view, here 60 / 2 = 30 degrees.
        // Both sides are taken without sign, so the check does not fix which swoosh goes to which
        // side.
        EXPECT_NEAR(std::fabs(Yaw(m_pSwooshA)), std::fabs(std::sin(Sweep().m_fPhase)) * 30.0f, 1e-3f);
        fMax = std::max(fMax, std::fabs(Yaw(m_pSwooshA)));
        EXPECT_EQ(m_pSwooshA->WorldMatrix().GetTranslation().y, 1.5f) << "at the base node";
        EXPECT_NEAR(m_pSwooshA->WorldMatrix().GetRow(1).y, 1.0f, 1e-6f) << "about the up axis";
    }
    // For this tolerance some frame must bring the phase within about 0.008 radians of a quarter
    // turn, so the 40 frames (4 s) have to include the far end of a sweep.
    EXPECT_NEAR(fMax, 30.0f, 1e-3f) << "FOV X 60 reaches 30 degrees to each side";
}

// The sweep places its swooshes in the world: swooshes that inherit from a foe
// standing away from the origin, turned, still start at the base and sweep
// about the up axis either side of the look.
TEST_F(FoeLookSweepTest, SwooshesUnderAFoeAwayFromTheOriginStartAtTheBaseInTheWorld)
{
    // Inheriting is what makes this case matter. The base stands at (4, 1.5, 3) in the world; that
    // position written as a local one would be moved by the parent again and land at (7, 1.5, -1).
    ASSERT_TRUE(m_pSwooshA->InheritsTransform());
    PlaceModel(m_pFoeModel, OvVector3(4, 0, 3), OvVector3(1, 0, 0));
    EndFrame();
    for (int i = 0; i < 10; ++i)
    {
        Look();
        for (OvSgTransformNode* pSwoosh : {m_pSwooshA, m_pSwooshB})
        {
            const OvMatrix44& world = pSwoosh->WorldMatrix();
            EXPECT_LT((world.GetTranslation() - m_pBase->WorldMatrix().GetTranslation()).Length(), 1e-4f)
                << pSwoosh->GetNameOrDefault();
            EXPECT_NEAR(world.GetRow(1).y, 1.0f, 1e-5f);
            // Within half the field of view of the look (+X now).
            EXPECT_GT(world.GetRow(2).Dot(m_pLook->WorldMatrix().GetRow(2)), std::cos(0.5236f) - 1e-4f);
        }
    }
}

TEST_F(FoeLookSweepTest, TwoSweepsResetTogetherStartAtDifferentPhases)
{
    // This sweep belongs to no part and has bound no nodes; Reset alone gives it a phase, within a
    // quarter turn of the middle. Different phases keep foes that are reset together from sweeping
    // in step.
    FoeLookSweep other;
    other.Reset();
    Sweep().Reset();
    EXPECT_NE(other.m_fPhase, Sweep().m_fPhase);
    EXPECT_GE(other.m_fPhase, -1.5707964f);
    EXPECT_LE(other.m_fPhase, 1.5707964f);
}

TEST_F(FoeLookSweepTest, ColoursFadeAtTwoPerSecondAndTheSweepHidesAtAlphaZero)
{
    m_pFoe->m_AIManager.ActiveSensors = 1;
    m_pFoe->m_AIManager.m_uiAlertLevel = 2;
    m_pFoe->m_Part.Update();
    EXPECT_EQ(Sweep().m_vTargetColour, OvVector4(1, 0, 0, 1));
    // Five looks of 0.1 s at 2 per second change a channel by 5 * 0.1 * 2 = 1, just enough for the
    // whole way from green to red.
    for (int i = 0; i < 5; ++i)
        Look();
    EXPECT_NEAR(Sweep().m_vColour.x, 1.0f, 1e-5f) << "green to red in 0.5 s";
    EXPECT_NEAR(Sweep().m_vColour.y, 0.0f, 1e-5f);
    EXPECT_NEAR(Sweep().m_vColour.w, 1.0f, 1e-5f);
    EXPECT_TRUE(m_pSwooshA->m_uiBaseFlags & Bnf_Enabled);
    // The pulse takes a quarter of the sweep's alpha, 0.25 at full alpha, while the start colour
    // stays transparent. Index 0 is SwooshA, index 1 the other.
    EXPECT_EQ(m_Swooshes.m_Pulse[0].w, Sweep().m_vColour.w * 0.25f);
    EXPECT_EQ(m_Swooshes.m_Start[1].w, 0.0f);

    // Without active sensors and with the player outside stealth areas: fade out.
    m_pFoe->m_AIManager.ActiveSensors = 0;
    m_pGame->SetPlayer(m_pActor);
    m_pFoe->m_AIManager.m_uiAlertLevel = 1;
    m_pFoe->m_Part.Update();
    EXPECT_EQ(Sweep().m_vTargetColour.w, 0.0f);
    int iLooks = 0;
    // The limit of 10 ends the loop if the alpha never reaches 0. The flag is read before each
    // look, so it is checked at every alpha above 0.
    while (Sweep().m_vColour.w > 0.0f && iLooks < 10)
    {
        EXPECT_TRUE(m_pSwooshB->m_uiBaseFlags & Bnf_Enabled) << "shown while alpha is above 0";
        Look();
        ++iLooks;
    }
    EXPECT_GE(iLooks, 5) << "1 to 0 at 2 per second, 0.1 s frames (float steps may need one more)";
    EXPECT_LE(iLooks, 6);
    EXPECT_EQ(Sweep().m_vColour.w, 0.0f);
    EXPECT_FALSE(m_pSwooshA->m_uiBaseFlags & Bnf_Enabled) << "disabled exactly at alpha 0";
    EXPECT_FALSE(m_pSwooshB->m_uiBaseFlags & Bnf_Enabled);

    // The player in a stealth area shows it again, amber for level 1.
    m_pActor->m_AIManager.StealthArea = 1;
    // The sensors are still off here, so the stealth area alone brings the sweep back.
    m_pFoe->m_Part.Update();
    EXPECT_EQ(Sweep().m_vTargetColour, OvVector4(1, 1, 0, 1));
}

TEST_F(FoeLookSweepTest, AWallAheadCutsTheSwooshAndWithoutLookOrBaseThereIsNoSweep)
{
    // The box reaches 0.1 m to either side of its centre at z = 3.1, so its near face is 3 m ahead
    // of the base. It is wide enough for the slanted swooshes to meet it too.
    auto* pShape = new OvCollShapeBox(OvVector3(30.0f, 5.0f, 0.1f));
    pShape->SetCollisionGroup(1);
    m_pWall = new OvCollisionObject;
    m_pWall->SetShape(pShape);
    OvMatrix44 place;
    place.SetTranslation(OvVector3(0, 1, 3.1f));
    m_pWall->SetTransform(place, true);
    OvPhysicsManager::GetCurrent()->m_World.AddObject(m_pWall);
    Sweep().m_fPhase = 0.0f;
    // With no frame time a look leaves the phase as the test sets it: 0 is straight ahead, a
    // quarter turn is the full 30 degrees, where the length grows to 3 / cos 30 = 3.46 m.
    m_FoeApp.m_fFrameTime = 0.0f;
    Look();
    EXPECT_NEAR(m_Swooshes.m_fLength[0], 3.0f, 1e-3f);
    EXPECT_NEAR(m_Swooshes.m_fLength[1], 3.0f, 1e-3f);
    Sweep().m_fPhase = 1.5707964f;
    Look();
    EXPECT_NEAR(m_Swooshes.m_fLength[0], 3.0f / std::cos(30.0f / 57.29578f), 1e-2f) << "slanted at 30 degrees";

    m_pBase->SetTag("NoBase");
    m_pFoe->m_Part.RebindLookSweep(m_pFoe->m_AIManager.m_aSensors[OV_SENSOR_SIGHT_WARNING].m_pParams);
    EXPECT_FALSE(Sweep().HasSwoosh());
    // No sweep would record a negative length, so a value still at -1 shows that the driver was
    // not called.
    m_Swooshes.m_fLength[0] = -1.0f;
    Look();
    EXPECT_EQ(m_Swooshes.m_fLength[0], -1.0f) << "no sweep";
}

TEST_F(FoeLookSweepTest, WithoutASwooshDriverTheGameRunsWithoutSweeps)
{
    // Taking the driver away after the fixture's setup is not enough; the part has to be reset and
    // set up again to let go of its swooshes. The look node does not depend on the driver and is
    // still found.
    FoeSetSwooshDriver(nullptr);
    m_pFoe->m_Part.Reset();
    m_pFoe->m_Part.Setup(1);
    EXPECT_FALSE(Sweep().HasSwoosh());
    EXPECT_EQ(Sweep().m_pLook, m_pLook);
    Look();
}

TEST_F(FoeLookSweepTest, WithoutTheFixedAxisTheSweepTurnsAboutTheActorsUpVectorWhichAResetRestores)
{
    FoeWeapon& rPart = m_pFoe->m_Part;
    m_pFoe->m_vUp = OvVector3(1, 0, 0);   // the foe lies on its side
    Look();
    EXPECT_NEAR(m_pSwooshA->WorldMatrix().GetRow(1).y, 1.0f, 1e-6f) << "the world axis while Swoosh_Fixed_XZ is set";
    rPart.Swoosh_Fixed_XZ = 0;
    Look();
    EXPECT_NEAR(m_pSwooshA->WorldMatrix().GetRow(1).x, 1.0f, 1e-6f) << "the actor's own up vector";
    // This is the actor's own reset, not the part's, and it puts the up vector back to +Y.
    m_pFoe->Reset(nullptr);
    EXPECT_EQ(m_pFoe->m_vUp.x, 0.0f);
    EXPECT_EQ(m_pFoe->m_vUp.y, 1.0f);
}
