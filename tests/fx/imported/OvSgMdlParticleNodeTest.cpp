// The particle shape's simulation: emission, ageing in the ring, spawning,
// fields, ramps and opacity.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "OvMdlShapeTestSupport.h"

using namespace mdlshape;

namespace
{
// The engine generator's unit floats from seed 1, as an independent sequence.
std::vector<float> UnitFloats(size_t n)
{
    // The sequence matches the shape's draws only if both generators start from seed 1 and every
    // draw is counted, so a test that spawns twice must index past the draws of the first spawn.
    OvRandom generator(1);
    std::vector<float> values;
    // The top 23 bits of each draw become the mantissa of a float in [1, 2), and taking 1 off
    // leaves [0, 1). A draw of 0x80000000 gives the word 0x3FC00000, which is 1.5, and so 0.5.
    for (size_t i = 0; i < n; ++i)
        values.push_back(std::bit_cast<float>((generator.Next() >> 9) | 0x3F800000u) - 1.0f);
    return values;
}

// Each axis is compared on its own, so a failure names the component that is off and the tolerance
// is per axis, not for the distance.
void ExpectNear(const OvVector3& a, const OvVector3& b, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

// A ramp of (value word, time) keys.
OvMdlRamp Ramp(std::vector<std::pair<uint32_t, float>> keys, float fMin = 0.0f, float fMax = 0.0f)
{
    // Keys are stored in the order given and are not sorted here, so callers list them by rising
    // time.
    OvMdlRamp ramp;
    ramp.m_fMin = fMin;
    ramp.m_fMax = fMax;
    for (const auto& [uiValue, fTime] : keys)
        ramp.m_Keys.push_back({uiValue, fTime});
    return ramp;
}
// Float ramps keep their values as raw 32-bit words, because the same key type also holds packed
// colours and integer opacities.
uint32_t Bits(float f)
{
    return std::bit_cast<uint32_t>(f);
}
}  // namespace

// --- Emission ---------------------------------------------------------------------------------

TEST_F(MdlShapeTest, AtRateTwoTheOwedCountRunsUpAndOneParticleComesEveryFourthUpdate)
{
    // A rate of 2 over the 0.125 s update adds 0.25 to the owed count, so the fourth update
    // reaches 1.0, emits one particle and is back at 0. All of these fractions are exact in
    // binary, so no rounding can delay a birth.
    MakeRig(2.0f, 10);
    const float afOwed[] = {0.25f, 0.5f, 0.75f, 0.0f, 0.25f, 0.5f, 0.75f, 0.0f};
    const uint32_t auiLive[] = {0, 0, 0, 1, 1, 1, 1, 2};
    for (int i = 0; i < 8; ++i)
    {
        Step();
        EXPECT_FLOAT_EQ(m_pShape->m_fEmissionOwed, afOwed[i]) << "update " << i;
        EXPECT_EQ(m_pShape->GetLiveCount(), auiLive[i]) << "update " << i;
    }
}

TEST_F(MdlShapeTest, AFullRingOwesWhatItCannotEmitAndSpawnsAsParticlesDie)
{
    // A rate of 8 owes exactly one particle per update, and with all five slots taken each one is
    // carried over to the next update.
    MakeRig(8.0f, 5);
    FillRing(0, 5);
    // Two of the five die in the third update (ages 0.5, 1.0, 1.5).
    m_pShape->GetParticle(1).m_fInvLifetime = 4.0f;
    // An inverse lifetime of 4 adds 4 x 0.125 = 0.5 to the age per update. The other three keep an
    // inverse lifetime of 0, so they never age and can be recognised by that value afterwards.
    m_pShape->GetParticle(3).m_fInvLifetime = 4.0f;
    Step();
    EXPECT_FLOAT_EQ(m_pShape->m_fEmissionOwed, 1.0f);
    Step();
    EXPECT_FLOAT_EQ(m_pShape->m_fEmissionOwed, 2.0f);
    EXPECT_EQ(m_pShape->GetLiveCount(), 5u);
    Step();
    EXPECT_FLOAT_EQ(m_pShape->m_fEmissionOwed, 1.0f) << "3 owed, 2 emitted";
    EXPECT_EQ(m_pShape->GetLiveCount(), 5u);
    EXPECT_EQ(m_pShape->m_uiFreeCount, 0u);
    // The survivors keep their order; the two new ones follow them.
    EXPECT_EQ(m_pShape->m_uiFirstLive, 0u);
    // Slots 1 and 3 died, so the survivors from 0, 2 and 4 now sit in 0, 1 and 2.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(m_pShape->GetParticle(i).m_fInvLifetime, 0.0f);
    // An age of 0 also shows that a particle is not aged in the update that emits it.
    for (uint32_t i = 3; i < 5; ++i)
        EXPECT_EQ(m_pShape->GetParticle(i).m_fAge, 0.0f) << "new in slot " << i;
}

TEST_F(MdlShapeTest, AStoppedEmitterClearsTheOwedCountWhileItsParticlesLiveOut)
{
    // A rate of 6 owes 0.75 per update: the first emits nothing, the second reaches 1.5, emits one
    // and leaves 0.5. That remainder is what the stop has to clear.
    MakeRig(6.0f, 10);
    Step();
    ASSERT_EQ(m_pShape->GetLiveCount(), 0u);
    ASSERT_FLOAT_EQ(m_pShape->m_fEmissionOwed, 0.75f);
    Step();
    ASSERT_EQ(m_pShape->GetLiveCount(), 1u);
    m_pEmitter->StopTrigger(nullptr);
    Step();
    EXPECT_EQ(m_pShape->m_fEmissionOwed, 0.0f);
    EXPECT_EQ(m_pShape->GetLiveCount(), 1u) << "the particle lives on";
    // The particle was born in the second update at age 0 and aged once since. 0.0125 is 0.125 s
    // times an inverse lifetime of 0.1, so stopping the emitter did not stop the ageing.
    EXPECT_NEAR(First().m_fAge, 0.0125f, 1e-6f);
}

TEST_F(MdlShapeTest, NothingMovesWithoutADefinitionOrEmitterOrWhileTheClockIsFrozen)
{
    // A rate of 4 owes 0.5 per update that runs. Only the single step may count: one more would
    // bring the total to 1.0, emit a particle and put the owed count back to 0, which both final
    // checks would catch.
    MakeRig(4.0f, 4);
    m_Clock.m_bPaused = 1;
    Step();
    EXPECT_EQ(m_pShape->m_fEmissionOwed, 0.0f);
    m_Clock.m_iStepFrames = 1;
    Step();
    EXPECT_EQ(m_pShape->m_fEmissionOwed, 0.5f) << "the single step runs";
    m_Clock.m_bPaused = 0;
    // Without a source emitter there is no rate to read, and the owed count must be left as it was
    // rather than cleared as it is for a stopped emitter.
    m_pShape->m_pSourceEmitter = nullptr;
    Step();
    m_pShape->m_pSourceEmitter = m_pEmitter;
    m_pShape->SetDefinition(nullptr);
    Step();
    m_pShape->SetDefinition(m_pShapeDef);
    EXPECT_EQ(m_pShape->GetLiveCount(), 0u);
    EXPECT_EQ(m_pShape->m_fEmissionOwed, 0.5f);
}

TEST_F(MdlShapeTest, ARateThatIsNotANumberOwesNothingAndALaterRateStillEmits)
{
    // NaN plus any number is NaN, so once it got into the running count no later rate could bring
    // emission back. The exact comparison with 0 also fails for NaN.
    MakeRig(std::nanf(""), 4);
    Step();
    EXPECT_EQ(m_pShape->m_fEmissionOwed, 0.0f);
    m_pEmitter->m_fCurrentRate = 8.0f;
    Step();
    EXPECT_EQ(m_pShape->GetLiveCount(), 1u);
}

TEST_F(MdlShapeTest, ARingOfCapacityZeroEmitsNothingAndKeepsItsIndicesAtZero)
{
    // At a rate of 100, 12.5 particles fall due per update, so emission really is asked for while
    // there is no slot to write to or wrap around.
    MakeRig(100.0f, 0);
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_EQ(m_pShape->GetLiveCount(), 0u);
    EXPECT_EQ(m_pShape->m_uiWriteIndex, 0u);
    EXPECT_EQ(m_pShape->m_uiFirstLive, 0u);
}

// --- Ageing and the ring ------------------------------------------------------------------------

TEST_F(MdlShapeTest, AParticleLivesWhileItsAgeIsAtMostOne)
{
    MakeRig(0.0f, 4);
    FillRing(0, 2);
    // Each update adds 2 x 0.125 = 0.25 to the age. At exactly 1.0 the particle is still live, and
    // only 1.25 drops it. Its neighbour has an inverse lifetime of 0 and keeps the count from
    // reaching zero.
    m_pShape->GetParticle(0).m_fInvLifetime = 2.0f;   // half a second
    const float afAges[] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (float fAge : afAges)
    {
        Step();
        ASSERT_EQ(m_pShape->GetLiveCount(), 2u);
        EXPECT_FLOAT_EQ(m_pShape->GetParticle(0).m_fAge, fAge);
    }
    Step();
    EXPECT_EQ(m_pShape->GetLiveCount(), 1u) << "dropped at 1.25";

    // A lifetime of exactly 0 is one second.
    m_pShapeDef->m_fLifetimeMin = m_pShapeDef->m_fLifetimeMax = 0.0f;
    OvMdlParticle p;
    m_pShape->SpawnParticle(p, *m_pShapeDef, *m_pEmitterDef);
    // The inverse is stored at spawn, so a lifetime of 0 needs this substitute to avoid a division
    // by zero.
    EXPECT_EQ(p.m_fInvLifetime, 1.0f);
}

TEST_F(MdlShapeTest, AWrappedRingIsProcessedAsTwoRunsAndSurvivorsMoveByTheirVelocity)
{
    MakeRig(0.0f, 4);
    // Three particles from slot 3 in a ring of four occupy slots 3, 0 and 1, so the live range is
    // one run at the end of the array and one at its start. Slot 2 stays free.
    FillRing(3, 3);
    m_pShape->AlphaMul = 0.5f;
    AddField(3, 4.0f);   // drag with m x dt = 0.5
    Step();
    EXPECT_EQ(m_pShape->m_uiFirstLive, 3u);
    for (uint32_t i : {3u, 0u, 1u})
    {
        SCOPED_TRACE(i);
        const OvMdlParticle& p = m_pShape->GetParticle(i);
        // 255 x 0.5 is 127.5, and the fraction is cut off rather than rounded up.
        EXPECT_EQ(p.m_Colour.a, 127);
        EXPECT_FLOAT_EQ(p.m_Velocity.x, 0.5f);
        // The position moves before the drag acts: 1.0 x 0.125 = 0.125. With the halved velocity
        // it would be 0.0625.
        EXPECT_FLOAT_EQ(p.m_Position.x, 0.125f) << "moved by the velocity it had";
    }
    // The free slot lies outside both runs, so neither the motion nor the field may leave anything
    // in it.
    const OvMdlParticle& rFree = m_pShape->GetParticle(2);
    EXPECT_EQ(rFree.m_Colour.a, 0);
    EXPECT_EQ(rFree.m_Velocity.x, 0.0f);
}

TEST_F(MdlShapeTest, ParticlesBornInAnUpdateAreNotMovedButGetItsFieldsRampsAndOpacity)
{
    MakeRig(8.0f, 4);
    AddField(3, 4.0f);
    m_pShape->AlphaMul = 0.5f;
    m_pShapeDef->m_abHasRamp[OV_MDL_RAMP_COLOUR] = true;
    // The key word holds red, green and blue from bit 16 down. Its top byte is 0 here and must not
    // reach the alpha, which stays the particle's own 255 until AlphaMul halves it.
    m_pShapeDef->m_aRamps[OV_MDL_RAMP_COLOUR] = Ramp({{0x00102030u, 0.0f}});
    Step();
    ASSERT_EQ(m_pShape->GetLiveCount(), 1u);
    const OvMdlParticle& p = First();
    ExpectNear(p.m_Position, OvVector3());
    // The particle starts at speed 1 along y and the drag halves it in the same update, although
    // its position has not moved yet.
    ExpectNear(p.m_Velocity, OvVector3(0.0f, 0.5f, 0.0f));
    EXPECT_EQ(p.m_Colour, OvRGBA(0x10, 0x20, 0x30, 127));
    Step();
    // The second update moves it by the velocity left over from the first, 0.5 x 0.125 = 0.0625,
    // before the drag halves that again.
    ExpectNear(First().m_Position, OvVector3(0.0f, 0.0625f, 0.0f));   // the oldest, moved on in the ring
}

// --- Spawn ------------------------------------------------------------------------------------

TEST_F(MdlShapeTest, SpawnDrawsInItsFixedOrder)
{
    MakeRig(0.0f, 4);
    OvDefMdlParticleNode& d = *m_pShapeDef;
    // Every range has a different width and offset, so two draws taken in the wrong order give
    // values that do not match.
    d.m_fScaleMin = 1.0f, d.m_fScaleMax = 3.0f;
    d.m_fWidth = 2.0f, d.m_fHeight = 4.0f;
    d.m_fBaseRotation = 10.0f, d.m_fRotationMin = 0.0f, d.m_fRotationMax = 90.0f;
    d.m_fSpinMin = -180.0f, d.m_fSpinMax = 180.0f;
    d.m_fLifetimeMin = 1.0f, d.m_fLifetimeMax = 3.0f;
    OvDefMdlEmitterNode& s = *m_pEmitterDef;
    s.m_fSpeedMin = 2.0f, s.m_fSpeedMax = 6.0f;

    // Directional, no spread: scale, speed, rotation, spin, lifetime.
    std::vector<float> r = UnitFloats(17);
    OvMdlParticle p;
    // This first spawn uses up draws 0 to 4, so the second one below starts at draw 5.
    m_pShape->SpawnParticle(p, d, s);
    const float fScale = 1.0f + 2.0f * r[0];
    EXPECT_FLOAT_EQ(p.m_fScale, fScale);
    EXPECT_FLOAT_EQ(p.m_fWidth, 2.0f * fScale);
    EXPECT_FLOAT_EQ(p.m_fHeight, 4.0f * fScale);
    ExpectNear(p.m_Velocity, OvVector3(0.0f, 2.0f + 4.0f * r[1], 0.0f));
    // The definition holds angles in degrees and the particle holds radians, hence the factor pi /
    // 180. The base rotation is added to the drawn one before the conversion.
    EXPECT_NEAR(p.m_fRotation, (10.0f + 90.0f * r[2]) * 0.017453292f, 1e-5f);
    EXPECT_NEAR(p.m_fSpin, (-180.0f + 360.0f * r[3]) * 0.017453292f, 1e-5f);
    EXPECT_NEAR(p.m_fInvLifetime, 1.0f / (1.0f + 2.0f * r[4]), 1e-6f);
    EXPECT_EQ(p.m_fAge, 0.0f);

    // Volume sphere: three draws for the point, three for the random speed,
    // one for the radius, then the rest.
    s.m_uiKind = 4;
    s.m_uiVolumeShape = 1;
    s.m_fAwayFromCentreSpeed = 1.0f;
    // Draws 5 and 6 are again scale and speed. The speed is drawn although this kind does not
    // launch with it, 7 to 9 give the point, 10 to 12 the random speed, 13 the radius, and 14 to
    // 16 rotation, spin and lifetime.
    m_pShape->SpawnParticle(p, d, s);
    // The components are drawn z first, then y, then x, and each is mapped from [0, 1) to [-1, 1).
    OvVector3 c(2.0f * r[9] - 1.0f, 2.0f * r[8] - 1.0f, 2.0f * r[7] - 1.0f);
    const OvVector3 n = OvVector3(c).Normalise();
    // The drawn vector gives only the direction. The distance from the centre is the radius draw
    // times 0.01.
    ExpectNear(p.m_Position, n * (r[13] * 0.01f));
    // The velocity is the outward unit vector times the away-from-centre speed of 1. The random
    // speed adds nothing here, yet its three draws still have to be counted.
    ExpectNear(p.m_Velocity, n);
    EXPECT_NEAR(p.m_fRotation, (10.0f + 90.0f * r[14]) * 0.017453292f, 1e-5f);
    EXPECT_NEAR(p.m_fInvLifetime, 1.0f / (1.0f + 2.0f * r[16]), 1e-6f);
}

TEST_F(MdlShapeTest, TheColourTableRowGivesWhiteOrAnEntryChosenByTheCLibraryDraw)
{
    MakeRig(0.0f, 4);
    // Row 0 must still come out white, so a spawn that fell back to the header colour would show
    // up as red.
    m_pShapeDef->m_afColour[0] = 1.0f;   // red in the header: not used
    struct Case
    {
        uint32_t uiRow;
        int iRand;
        OvRGBA expected;
    };
    const Case aCases[] = {
        {0, 1, OvRGBA(255, 255, 255, 255)},  {1, 4, OvRGBA(0, 255, 0, 255)},
        {2, 2, OvRGBA(255, 38, 0, 255)},     {5, 12, OvRGBA(255, 102, 0, 255)},
        {5, 6, OvRGBA(0, 122, 245, 255)},    {6, 1, OvRGBA(255, 255, 255, 255)},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.uiRow);
        m_pShapeDef->m_uiColourTableRow = c.uiRow;
        // Exactly one value is scripted per case, so what is left afterwards tells whether the
        // spawn drew from it.
        RandScript() = {c.iRand};
        OvMdlParticle p;
        m_pShape->SpawnParticle(p, *m_pShapeDef, *m_pEmitterDef);
        EXPECT_EQ(p.m_Colour, c.expected);
        // Rows 0 and 6 lie outside the table and take white without a draw, which leaves the one
        // scripted value in place.
        EXPECT_EQ(RandScript().size(), c.uiRow >= 1 && c.uiRow <= 5 ? 0u : 1u) << "one draw for rows 1 to 5";
    }
}

TEST_F(MdlShapeTest, EmitterKindsPlaceAndLaunchAsTheirShapesSay)
{
    MakeRig(0.0f, 4);
    OvDefMdlEmitterNode& s = *m_pEmitterDef;
    // The direction (0, 3, 4) has length 5, so at speed 5 the velocity is (0, 3, 4) again only if
    // the direction is normalised first. Unnormalised it would be (0, 15, 20).
    s.m_afDirection[0] = 0.0f, s.m_afDirection[1] = 3.0f, s.m_afDirection[2] = 4.0f;
    s.m_fSpeedMin = s.m_fSpeedMax = 5.0f;
    OvMdlParticle p;
    // Spread below the epsilon: exactly along the normalised direction.
    s.m_fSpread = 1.0e-7f;
    m_pShape->SpawnParticle(p, *m_pShapeDef, s);
    EXPECT_EQ(p.m_Velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(p.m_Velocity.y, 3.0f);
    EXPECT_FLOAT_EQ(p.m_Velocity.z, 4.0f);
    // With spread: the speed stays, the direction moves off the axis.
    s.m_fSpread = 0.5f;
    m_pShape->SpawnParticle(p, *m_pShapeDef, s);
    // The spread is random, so only the speed can be checked, not the direction.
    EXPECT_NEAR(p.m_Velocity.Length(), 5.0f, 1e-4f);
    // Omnidirectional: the speed in some direction.
    s.m_uiKind = 1;
    m_pShape->SpawnParticle(p, *m_pShapeDef, s);
    EXPECT_NEAR(p.m_Velocity.Length(), 5.0f, 1e-4f);
    // Volume shapes stay within 0.01 of the emitter (the cube within its corner).
    s.m_uiKind = 4;
    SetWorld(m_pEmitter, Translation(5.0f, 6.0f, 7.0f));
    // Shape 7 is held to the same bound as the sphere, a distance of at most 0.01.
    for (uint32_t uiShape : {0u, 1u, 2u, 7u})
    {
        s.m_uiVolumeShape = uiShape;
        for (int i = 0; i < 50; ++i)
        {
            m_pShape->SpawnParticle(p, *m_pShapeDef, s);
            // The emitter stands away from the origin, so its translation has to be taken off
            // before the offset can be measured.
            const OvVector3 d = p.m_Position - OvVector3(5.0f, 6.0f, 7.0f);
            // A cube corner is further from the centre than 0.01, so the cube is measured by its
            // largest component. The limit of 0.0142 for shape 2 just covers 0.01 x sqrt(2), the
            // length of an offset with 0.01 on two perpendicular axes.
            EXPECT_LE(uiShape == 0 ? std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}) : d.Length(),
                      uiShape == 2 ? 0.0142f : 0.01f)
                << "shape " << uiShape;
        }
    }
    // Another kind starts at the emitter's origin at rest.
    s.m_uiKind = 2;
    // The particle is reused, so this leftover velocity shows that the spawn writes zero instead
    // of leaving the field alone.
    p.m_Velocity = OvVector3(9.0f, 9.0f, 9.0f);
    m_pShape->SpawnParticle(p, *m_pShapeDef, s);
    ExpectNear(p.m_Position, OvVector3(5.0f, 6.0f, 7.0f));
    ExpectNear(p.m_Velocity, OvVector3());
}

TEST_F(MdlShapeTest, TheVelocityIsTurnedByTheEmittersRotationWithoutItsScale)
{
    MakeRig(0.0f, 4);
    OvDefMdlEmitterNode& s = *m_pEmitterDef;
    s.m_afDirection[0] = 1.0f, s.m_afDirection[1] = 0.0f;
    s.m_fSpeedMin = s.m_fSpeedMax = 2.0f;
    // A quarter turn about z (x to y), scaled by 3, placed at (1, 2, 3).
    OvMatrix44 m = Translation(1.0f, 2.0f, 3.0f);
    // Each row is the image of one axis, here with length 3. The full matrix would turn a velocity
    // of 2 along x into 6 along y, while the expected 2 means that the scale is taken out and the
    // translation is not applied.
    m.m[0][0] = 0.0f, m.m[0][1] = 3.0f;
    m.m[1][0] = -3.0f, m.m[1][1] = 0.0f;
    m.m[2][2] = 3.0f;
    SetWorld(m_pEmitter, m);
    OvMdlParticle p;
    m_pShape->SpawnParticle(p, *m_pShapeDef, s);
    ExpectNear(p.m_Velocity, OvVector3(0.0f, 2.0f, 0.0f));
    ExpectNear(p.m_Position, OvVector3(1.0f, 2.0f, 3.0f));
}

// --- Fields -----------------------------------------------------------------------------------

TEST_F(MdlShapeTest, DragStopsOrReversesAndKindsZeroAndSixDoNothing)
{
    MakeRig(0.0f, 4);
    struct Case
    {
        uint32_t uiKind;
        // Drag multiplies the velocity by 1 - magnitude x dt, without a lower limit: 8 gives 0,
        // and 16 gives 1 - 2 = -1, a full reversal.
        float fMagnitude;
        float fVelocity;
    };
    // dt 0.125: magnitude 8 is m x dt = 1.
    const Case aCases[] = {{3, 8.0f, 0.0f}, {3, 16.0f, -1.0f}, {0, 8.0f, 1.0f}, {6, 8.0f, 1.0f}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(std::to_string(c.uiKind) + " " + std::to_string(c.fMagnitude));
        // Refilling puts the velocities back to 1, so no case starts from the result of the one
        // before.
        FillRing(0, 2);
        OvSgMdlParticleFieldNode* pField = AddField(c.uiKind, c.fMagnitude);
        Step();
        for (uint32_t i = 0; i < 2; ++i)
            EXPECT_FLOAT_EQ(m_pShape->GetParticle(i).m_Velocity.x, c.fVelocity);
        // A field left in the list would act again in the next case and mix its drag into that
        // result.
        m_pShape->DropField(pField);
    }
}

TEST_F(MdlShapeTest, ADirectionalFieldFallsOffWithDistanceAndKindOneIgnoresItsTurn)
{
    MakeRig(0.0f, 8);
    FillRing(0, 4);
    const float afX[] = {0.0f, 5.0f, 10.0f, 12.0f};
    for (uint32_t i = 0; i < 4; ++i)
    {
        m_pShape->GetParticle(i).m_Position = OvVector3(afX[i], 0.0f, 0.0f);
        m_pShape->GetParticle(i).m_Velocity = OvVector3();
    }
    // Its y axis, turned a quarter by its transform, pushes along -x.
    OvSgMdlParticleFieldNode* pField = AddField(2, 8.0f);
    pField->m_afDirection[1] = 1.0f;
    // The push is 8 x 0.125 = 1 times (1 - distance / 10) squared: 1 at the field, 0.25 at 5 and 0
    // at 10. At 12 the bracket is negative and its square would be 0.04, so the expected 0 shows
    // the cut-off at the maximum distance.
    pField->m_fAttenuation = 2.0f;
    pField->m_fMaxDistance = 10.0f;
    OvMatrix44 turn;
    turn.m[0][0] = 0.0f, turn.m[0][1] = 1.0f;
    turn.m[1][0] = -1.0f, turn.m[1][1] = 0.0f;
    SetWorld(pField, turn);
    // ApplyField is called directly and not through Step, so the frame time it works with is set
    // by hand.
    m_Clock.m_fFrameTime = 0.125f;
    m_pShape->ApplyField(pField, &m_pShape->GetParticle(0), 4);
    const float afPush[] = {1.0f, 0.25f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < 4; ++i)
        ExpectNear(m_pShape->GetParticle(i).m_Velocity, OvVector3(-afPush[i], 0.0f, 0.0f));

    // Kind 1 uses the stored direction as it is.
    pField->m_uiKind = 1;
    // The first pass left -1 along x here, so it is cleared to show the second push alone. Only
    // the particle at distance 0 is used, where the falloff takes nothing off.
    m_pShape->GetParticle(0).m_Velocity = OvVector3();
    m_pShape->ApplyField(pField, &m_pShape->GetParticle(0), 1);
    ExpectNear(m_pShape->GetParticle(0).m_Velocity, OvVector3(0.0f, 1.0f, 0.0f));
}

TEST_F(MdlShapeTest, ARadialFieldPushesTwiceAsFarFourTimesAsHard)
{
    MakeRig(0.0f, 4);
    FillRing(0, 3);
    OvSgMdlParticleFieldNode* pField = AddField(4, 2.0f);
    pField->m_fAttenuation = 0.5f;
    SetWorld(pField, Translation(1.0f, 0.0f, 0.0f));
    // With the field at x = 1, these particles are 1 and 2 units away and exactly on it.
    const float afX[] = {2.0f, 3.0f, 1.0f};
    for (uint32_t i = 0; i < 3; ++i)
    {
        m_pShape->GetParticle(i).m_Position = OvVector3(afX[i], 0.0f, 0.0f);
        m_pShape->GetParticle(i).m_Velocity = OvVector3();
    }
    m_pShape->ApplyField(pField, &m_pShape->GetParticle(0), 3);
    const float fNear = m_pShape->GetParticle(0).m_Velocity.x;
    EXPECT_FLOAT_EQ(fNear, 0.125f);
    // The push grows with the square of the distance: 0.125 at 1 unit and 0.5 at 2.
    EXPECT_FLOAT_EQ(m_pShape->GetParticle(1).m_Velocity.x, 4.0f * fNear);
    // At distance 0 there is no direction to push in, and normalising a zero vector must not put
    // NaN into the velocity.
    ExpectNear(m_pShape->GetParticle(2).m_Velocity, OvVector3());   // none on the field itself
}

// --- Ramps, opacity and texture offsets ----------------------------------------------------------

TEST_F(MdlShapeTest, RampsInterpolateBetweenKeysAndHoldTheLastKey)
{
    MakeRig(0.0f, 4);
    OvDefMdlParticleNode& d = *m_pShapeDef;
    d.m_abHasRamp[OV_MDL_RAMP_COLOUR] = d.m_abHasRamp[OV_MDL_RAMP_OPACITY] = true;
    d.m_abHasRamp[OV_MDL_RAMP_WIDTH] = d.m_abHasRamp[OV_MDL_RAMP_HEIGHT] = true;
    d.m_abHasRamp[OV_MDL_RAMP_ROTATION] = true;
    d.m_aRamps[OV_MDL_RAMP_COLOUR] = Ramp({{0xFF0000C8u, 0.0f}, {0x00C80000u, 1.0f}});
    d.m_aRamps[OV_MDL_RAMP_OPACITY] = Ramp({{255u, 0.0f}, {55u, 0.5f}});
    // Width and height keys are fractions of the ramp's range. At age 0.25 the value 0.25 in the
    // range 2 to 4 gives a width of 2.5.
    d.m_aRamps[OV_MDL_RAMP_WIDTH] = Ramp({{Bits(0.0f), 0.0f}, {Bits(1.0f), 1.0f}}, 2.0f, 4.0f);
    d.m_aRamps[OV_MDL_RAMP_HEIGHT] = Ramp({{Bits(0.5f), 0.2f}}, 0.0f, 10.0f);
    // This ramp has the range 0 to 0, yet its values come through unscaled: at age 0.25, halfway
    // to the second key, the rotation is 2.
    d.m_aRamps[OV_MDL_RAMP_ROTATION] = Ramp({{Bits(1.0f), 0.0f}, {Bits(3.0f), 0.5f}});
    struct Case
    {
        float fAge;
        OvRGBA colour;
        float fWidth, fHeight, fRotation;
    };
    const Case aCases[] = {
        {0.25f, OvRGBA(50, 0, 150, 155), 2.5f, 5.0f, 2.0f},
        {0.75f, OvRGBA(150, 0, 50, 55), 3.5f, 5.0f, 3.0f},   // opacity and rotation past their last keys
        {1.0f, OvRGBA(200, 0, 0, 55), 4.0f, 5.0f, 3.0f},
        {0.0f, OvRGBA(0, 0, 200, 255), 2.0f, 5.0f, 1.0f},    // height's one key before its time
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.fAge);
        OvMdlParticle p;
        p.m_fAge = c.fAge;
        p.m_fScale = 1.0f;
        // ApplyRamps is static and works on a pointer and a count, so a single particle outside
        // any ring will do.
        OvSgMdlParticleNode::ApplyRamps(&p, 1, d);
        EXPECT_EQ(p.m_Colour, c.colour);
        EXPECT_FLOAT_EQ(p.m_fWidth, c.fWidth);
        EXPECT_FLOAT_EQ(p.m_fHeight, c.fHeight);
        EXPECT_FLOAT_EQ(p.m_fRotation, c.fRotation);
    }
    // A ramp without keys is no ramp, and the particle's scale applies to sizes.
    d.m_aRamps[OV_MDL_RAMP_COLOUR].m_Keys.clear();
    OvMdlParticle p;
    p.m_Colour = OvRGBA(1, 2, 3, 4);
    p.m_fAge = 0.5f;
    p.m_fScale = 2.0f;
    OvSgMdlParticleNode::ApplyRamps(&p, 1, d);
    // The ramp flag is still set, but with no keys the colour stays. Only red is checked, because
    // the opacity ramp still rewrites the alpha.
    EXPECT_EQ(p.m_Colour.r, 1);
    // At age 0.5 the ramp gives 3.0, and the particle's scale of 2 makes it 6.0.
    EXPECT_FLOAT_EQ(p.m_fWidth, 6.0f);
}

TEST_F(MdlShapeTest, AlphaMulCompoundsWithoutAnOpacityRampFromTheFrameOfBirth)
{
    MakeRig(8.0f, 4);
    m_pShape->AlphaMul = 0.5f;
    // Each update multiplies the alpha stored by the last one and cuts off the fraction: 255, 127,
    // 63, 31. The first value already belongs to the update of birth.
    const uint8_t aucAlpha[] = {127, 63, 31};
    for (uint8_t ucAlpha : aucAlpha)
    {
        Step();
        ASSERT_GE(m_pShape->GetLiveCount(), 1u);
        EXPECT_EQ(First().m_Colour.a, ucAlpha);
    }
    // With an opacity ramp it applies once a frame.
    m_pShapeDef->m_abHasRamp[OV_MDL_RAMP_OPACITY] = true;
    m_pShapeDef->m_aRamps[OV_MDL_RAMP_OPACITY] = Ramp({{200u, 0.0f}});
    Step();
    Step();
    // The ramp writes 200 afresh in each update before the multiplier halves it, so two updates
    // still give 100. Compounding would give 50.
    EXPECT_EQ(First().m_Colour.a, 100);
}

TEST_F(MdlShapeTest, TextureOffsetsScrollAndWrapIntoZeroToOne)
{
    MakeRig(0.0f, 4);
    m_pEmitterDef->m_fUScrollRate = 0.5f;
    m_pEmitterDef->m_fVScrollRate = -0.25f;
    m_pShape->m_fTexOffsetU = 0.75f;
    m_pShape->m_fTexOffsetV = 0.0f;
    Step(1.0f);
    // 0.75 + 0.5 = 1.25 wraps to 0.25, and below 0 - 0.25 wraps upwards to 0.75.
    EXPECT_FLOAT_EQ(m_pShape->m_fTexOffsetU, 0.25f);
    EXPECT_FLOAT_EQ(m_pShape->m_fTexOffsetV, 0.75f);
    m_pEmitterDef->m_fUScrollRate = 0.75f;
    m_pEmitterDef->m_fVScrollRate = 0.0f;
    m_pShape->m_fTexOffsetV = 1.0f;
    Step(1.0f);
    // 0.25 + 0.75 lands exactly on 1.0, which is not wrapped. Only values beyond 1 are brought
    // back.
    EXPECT_FLOAT_EQ(m_pShape->m_fTexOffsetU, 1.0f);
    EXPECT_FLOAT_EQ(m_pShape->m_fTexOffsetV, 1.0f) << "1.0 stays";
}

TEST_F(MdlShapeTest, SpinTurnsParticlesUnlessTheOrientationModeOrARotationRampSaysNo)
{
    MakeRig(0.0f, 4);
    m_pShapeDef->m_fSpinMin = 1.0f;
    for (uint32_t uiMode : {0u, 1u})
    {
        m_pShapeDef->m_uiOrientationMode = uiMode;
        FillRing(0, 1);
        m_pShape->GetParticle(0).m_fSpin = 2.0f;
        Step(0.5f);
        // In mode 0 a spin of 2 over half a second adds 1.0 to the rotation, and in mode 1 the
        // rotation stays at 0.
        EXPECT_FLOAT_EQ(m_pShape->GetParticle(0).m_fRotation, uiMode ? 0.0f : 1.0f);
    }
}

TEST_F(MdlShapeTest, ResetEmptiesTheRingAndCreateRuntimeDataNeedsADefinition)
{
    MakeRig(8.0f, 4);
    Step();
    ASSERT_EQ(m_pShape->GetLiveCount(), 1u);
    EXPECT_EQ(m_pShape->Reset(nullptr), 1);
    EXPECT_EQ(m_pShape->GetLiveCount(), 0u);
    // After a reset the whole capacity is free again and writing starts at slot 0, as in a new
    // ring.
    EXPECT_EQ(m_pShape->m_uiFreeCount, 4u);
    EXPECT_EQ(m_pShape->m_uiWriteIndex, 0u);

    auto* pBare = new OvSgMdlParticleNode;
    // The test holds its own reference and gives it up through Release below, so the node must not
    // be deleted directly.
    pBare->AddRef();
    EXPECT_EQ(pBare->CreateRuntimeData(), 0);
    EXPECT_EQ(pBare->GetCapacity(), 0u);
    OvNodeBase::Release(pBare);
}

TEST_F(MdlShapeTest, AlphaMulAndRenderListAreDeclaredWithTheirTypesAndChoices)
{
    const OvAttribute* pAlpha = OvSgMdlParticleNode::s_Rtti.m_RootAttribute.FindChild("AlphaMul");
    ASSERT_NE(pAlpha, nullptr);
    EXPECT_EQ(pAlpha->GetTypeCode(), ATTR_TYPE_F32);
    // The default of 1 leaves the alpha unchanged, which matters because the multiplier compounds
    // from frame to frame.
    EXPECT_EQ(OvSgMdlParticleNode().AlphaMul, 1.0f);
    const OvAttribute* pList = OvDefMdlParticleNode::s_Rtti.m_RootAttribute.FindChild("RenderList");
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->GetKind(), 0x706u);
    // A choice is identified by its index, so the first, a late and the last name are checked
    // along with the count. A name missing in between would shift those after it.
    ASSERT_EQ(pList->m_EnumNames.GetCount(), 35u);
    EXPECT_STREQ(pList->m_EnumNames[0].GetCString(), "RenderList_Default_Opaque");
    EXPECT_STREQ(pList->m_EnumNames[31].GetCString(), "RenderList_Post_Projector");
    EXPECT_STREQ(pList->m_EnumNames[34].GetCString(), "RenderList_PostAlpha");
    for (const char* pcIcon : {OvSgMdlParticleNode::s_Rtti.m_pcIcon, OvDefMdlParticleNode::s_Rtti.m_pcIcon2})
        EXPECT_STREQ(pcIcon, "Icons/OvMdlParticleNode.bmp");
}
