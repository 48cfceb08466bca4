// The Static and Basic particle types: what a new record holds after the spawn
// (with the draws of a scripted generator), how the Static pool ages and tiles
// its records, and how the definitions find their material.
#include <cmath>

#include "OvClassicParticleTestSupport.h"
#include "fx/OvDefStaticParticleNode.h"
#include "fx/OvSgStaticParticleNode.h"
#include "render/OvEntityStandIns.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"

using namespace fxtest;

namespace
{
// The spawn helpers share one path: take a new type instance from the rig, queue the draws, zero
// the call counter, spawn once and read the newest record. The definitions live for the whole
// test, so a setting changed for one spawn still applies to the next unless it is put back. The
// scripted generator is declared first and therefore outlives the scene and the rig.
class ParticleTypeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        m_pBasicDef = m_Scene.Def<OvDefBasicParticleNode>("BasicDef");
        m_pStaticDef = m_Scene.Def<OvDefStaticParticleNode>("StaticDef");
    }
    // One spawn of a fresh Basic instance with the queued draws.
    OvSgBasicParticle SpawnBasic(std::initializer_list<int> draws = {})
    {
        OvSgBasicParticleNode* pType = m_Rig.Type(m_pBasicDef);
        pType->ScaleMultiplier = m_fScaleMultiplier;
        m_Rand.Queue(draws);
        // Zeroed after the instance is made, so Calls() counts the draws of the spawn alone.
        ScriptedRand::Calls() = 0;
        pType->SpawnParticle(m_Rig.m_pEmitter);
        // New records go to the end of the live range, so the last index is the one just spawned.
        // The caller gets a copy, which later spawns cannot change.
        const OvSgBasicParticle* p = m_Rig.Basic().GetRecord(m_Rig.Basic().GetLiveCount() - 1);
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(p->m_pOwner, pType);
        return p ? *p : OvSgBasicParticle();
    }
    // Returns the record inside the pool, not a copy, so a test can step the rig and watch it age.
    // The pointer is good only while the record stays in place. m_pStatic keeps the instance for
    // checks on its live count.
    OvSgStaticParticle* SpawnStatic(std::initializer_list<int> draws = {})
    {
        m_pStatic = m_Rig.Type<OvSgStaticParticleNode>(m_pStaticDef);
        m_Rand.Queue(draws);
        ScriptedRand::Calls() = 0;
        m_pStatic->SpawnParticle(m_Rig.m_pEmitter);
        return m_Rig.Static().GetRecord(m_Rig.Static().GetLiveCount() - 1);
    }
    // Mirrors how a raw draw becomes a fraction: only the last three digits count, so 1100 gives
    // 0.1 and 2200 gives 0.2. The largest result is 0.999, never 1.
    static float Draw(int n) { return float(n % 1000) * 0.001f; }

    ScriptedRand m_Rand;
    OvTestApplication m_App;
    Scene m_Scene{m_App};
    ClassicRig m_Rig{m_Scene};
    OvDefBasicParticleNode* m_pBasicDef = nullptr;
    OvDefStaticParticleNode* m_pStaticDef = nullptr;
    OvSgStaticParticleNode* m_pStatic = nullptr;
    float m_fScaleMultiplier = 1.0f;
};
}  // namespace

TEST_F(ParticleTypeTest, BasicInitialisationDrawsInOrderIntoEveryField)
{
    OvDefBasicParticleNode& d = *m_pBasicDef;
    d.ColBase = OvfRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    d.ColRand = OvfRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    d.MinLife = 0.0f, d.MaxLife = 10.0f, d.MinDeath = 0.0f, d.MaxDeath = 10.0f;
    d.SclMin = OvVector3(0.0f, 0.0f, 0.0f), d.SclMax = OvVector3(10.0f, 10.0f, 10.0f);
    d.ZRotMin = 0.0f, d.ZrotMax = 10.0f, d.AccMin = 0.0f, d.AccMax = 10.0f;
    d.AffectorForceMultiplierMin = 0.0f, d.AffectorForceMultiplierMax = 10.0f;
    m_Rig.m_pEmitter->m_Velocity = OvVector3(0.0f, 2.0f, 0.0f);
    // The draws go to red, green, blue, alpha, scale x, y, z, rotation speed, rotation,
    // acceleration and affector multiplier. Life and dying time take no draws of their own: they
    // reuse the red and green ones, giving 1 and 2 here. That is why eleven draws fill thirteen
    // values.
    const OvSgBasicParticle p = SpawnBasic({1100, 2200, 300, 400, 500, 600, 700, 800, 900, 50, 60});
    EXPECT_EQ(ScriptedRand::Calls(), 11);
    EXPECT_EQ(p.m_uiState, OV_PARTICLE_STATE_ALIVE);
    EXPECT_EQ(p.m_Velocity.y, 2.0f);
    // The cast cuts the fraction off instead of rounding: red is 255 * 0.1 = 25.5 and is stored as
    // 25.
    const auto Byte = [](float f) { return uint32_t(f); };
    EXPECT_EQ(p.m_uiColour, (Byte(0.255f * 400.0f) << 24) | (Byte(255.0f * Draw(1100)) << 16) |
                                (Byte(255.0f * Draw(2200)) << 8) | Byte(0.255f * 300.0f));
    EXPECT_FLOAT_EQ(p.m_fLife, 10.0f * Draw(1100));
    EXPECT_FLOAT_EQ(p.m_fDyingTime, 10.0f * Draw(2200));
    EXPECT_EQ(p.m_fAge, 0.0f);
    EXPECT_FLOAT_EQ(p.m_Scale.x, 5.0f);
    EXPECT_FLOAT_EQ(p.m_Scale.y, 6.0f);
    EXPECT_FLOAT_EQ(p.m_Scale.z, 7.0f);
    EXPECT_FLOAT_EQ(p.m_fRotationSpeed, 8.0f);
    EXPECT_FLOAT_EQ(p.m_fRotation, 9.0f);
    EXPECT_FLOAT_EQ(p.m_fAcceleration, 0.5f);
    EXPECT_FLOAT_EQ(p.m_fAffectorMultiplier, 0.6f);
    EXPECT_EQ(p.m_uiResting, 0u);
    EXPECT_TRUE(p.IsDrawn());
    EXPECT_EQ(p.GetFlipState(), 0u);
}

TEST_F(ParticleTypeTest, BasicColourScaleLifeAndRotationRules)
{
    OvDefBasicParticleNode& d = *m_pBasicDef;
    d.ColRand = OvfRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    // A draw of 999 added to a full base would go past the top of the channel, so each byte has to
    // stop at 255.
    EXPECT_EQ(SpawnBasic({999, 999, 999, 999}).m_uiColour, 0xFFFFFFFFu) << "ColBase and ColRand all 1";

    d.ColBase = OvfRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    d.ColRand = OvfRGBA(1.0f, 0.5f, 0.2f, 0.1f);
    d.LockRandColComp = 1;
    const float f = Draw(400);
    // With the components locked, the single draw of 0.4 scales all four ranges: blue is 255 * 0.2
    // * 0.4 = 20.4, stored as 20. The 900s are there to show up in the colour if a second draw
    // were used.
    const OvSgBasicParticle locked = SpawnBasic({400, 900, 900, 900});
    EXPECT_EQ(locked.m_uiColour, (uint32_t(255.0f * 0.1f * f) << 24) | (uint32_t(255.0f * f) << 16) |
                                     (uint32_t(255.0f * 0.5f * f) << 8) | uint32_t(255.0f * 0.2f * f));
    EXPECT_FLOAT_EQ(locked.m_fDyingTime, 0.0f);
    d.LockRandColComp = 0;

    d.AlphaStrategy = OV_PARTICLE_STRATEGY_FADE_IN;
    d.ScaleStrategy = OV_PARTICLE_STRATEGY_FADE_IN;
    d.ColBase = OvfRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    // Equal minimum and maximum pin the scale whatever is drawn. A fade-in starts with alpha and
    // the drawn scale at 0, while m_BaseScale holds the size to grow to.
    d.SclMin = OvVector3(2.0f, 3.0f, 4.0f), d.SclMax = OvVector3(2.0f, 3.0f, 4.0f);
    const OvSgBasicParticle faded = SpawnBasic();
    EXPECT_EQ(Alpha(faded.m_uiColour), 0u);
    EXPECT_EQ(faded.m_Scale.x, 0.0f);
    EXPECT_EQ(faded.m_BaseScale.y, 3.0f) << "the base scale keeps the drawn size";

    d.MinLife = -1.0f, d.MaxLife = 5.0f;
    d.LockRandScaleAxes = 1;
    // Locked axes use the x range alone: the fifth draw gives 1 + 0.5 * (3 - 1) = 2, doubled to 4
    // by the multiplier. The y and z ranges lie far away, so a value taken from them would stand
    // out.
    d.SclMin = OvVector3(1.0f, 50.0f, 50.0f), d.SclMax = OvVector3(3.0f, 60.0f, 60.0f);
    d.RotateWithVelocity = 1;
    d.ZRotMin = 1.0f, d.ZrotMax = 1.0f;
    m_fScaleMultiplier = 2.0f;
    // The fade-in strategies are still set from the step above, so the checks read m_BaseScale and
    // not m_Scale.
    const OvSgBasicParticle immortal = SpawnBasic({0, 0, 0, 0, 500});
    EXPECT_EQ(immortal.m_fLife, -1.0f);
    EXPECT_FLOAT_EQ(immortal.m_BaseScale.x, 4.0f) << "drawn 2, times the ScaleMultiplier";
    EXPECT_EQ(immortal.m_BaseScale.y, immortal.m_BaseScale.x);
    EXPECT_EQ(immortal.m_BaseScale.z, immortal.m_BaseScale.x);
    EXPECT_EQ(immortal.m_fRotation, 0.0f);
    EXPECT_EQ(immortal.m_fRotationSpeed, 1.0f);
    // Eight draws instead of the eleven of a free particle: locked axes save two, and
    // RotateWithVelocity fixes the rotation at 0 and saves its draw. The speed is still drawn.
    EXPECT_EQ(ScriptedRand::Calls(), 4 + 1 + 1 + 1 + 1) << "colour, scale x, speed, acceleration, affector";
}

TEST_F(ParticleTypeTest, BasicTilesAndMirrorCodes)
{
    OvDefBasicParticleNode& d = *m_pBasicDef;
    d.AnimTexDim = 4;
    d.TileAsTexture = 1;
    // Scale (three draws), then the row draw and the column draw.
    const OvSgBasicParticle tile = SpawnBasic({0, 0, 0, 0, 0, 0, 0, 6, 7});
    const float k = 0.25f;
    // The draws 6 and 7 pick row 4 - 2 = 2 and column 3, which gives u from 0.75 to 1 and v from
    // 0.25 to 0.5. The seven draws before them go to colour and scale, so the tile is chosen ahead
    // of the rotation values.
    const uint32_t uiColumn = 7 % 4, uiRow = 4 - 6 % 4;
    EXPECT_EQ(tile.m_afUV[0], float(uiColumn) * k);
    EXPECT_EQ(tile.m_afUV[1], float(uiRow - 1) * k);
    EXPECT_EQ(tile.m_afUV[2], float(uiColumn + 1) * k);
    EXPECT_EQ(tile.m_afUV[3], float(uiRow) * k);

    d.TileAsTexture = 0;
    d.FlipV = 1;
    d.RandomiseU = 1;
    // The eighth draw now decides the mirroring: 3 gives code 1, which swaps only u, so it runs
    // from 0.25 to 0. The v range remains that of the top row, as FlipV is ignored.
    const OvSgBasicParticle flipped = SpawnBasic({0, 0, 0, 0, 0, 0, 0, 3});
    EXPECT_EQ(flipped.GetFlipState(), 1u) << "RandomiseU alone loses FlipV";
    EXPECT_EQ(flipped.m_afUV[0], k);
    EXPECT_EQ(flipped.m_afUV[2], 0.0f);
    EXPECT_EQ(flipped.m_afUV[1], 0.75f);
}

TEST_F(ParticleTypeTest, ADefaultStaticParticleIsWhiteOpaqueOfScaleOneAndLivesOneSecond)
{
    OvSgStaticParticle* p = SpawnStatic();
    ASSERT_NE(p, nullptr);
    // Four colour draws and three scale draws; a Static particle takes none for rotation,
    // acceleration or affectors.
    EXPECT_EQ(ScriptedRand::Calls(), 4 + 3);
    EXPECT_EQ(p->m_uiColour, 0xFFFFFFFFu);
    EXPECT_EQ(p->m_Scale.x, 1.0f);
    EXPECT_EQ(p->m_Scale.y, 1.0f);
    EXPECT_EQ(p->m_fLife, 1.0f);
    EXPECT_EQ(p->m_fDyingTime, 0.0f);
    EXPECT_EQ(m_pStatic->m_iLiveCount, 1);
    int iSteps = 0;
    // The bound on the steps turns a particle that never dies into a failed check instead of an
    // endless loop.
    while (p->m_uiState == OV_PARTICLE_STATE_ALIVE && iSteps < 20)
    {
        m_Rig.Step();
        ++iSteps;
    }
    EXPECT_EQ(p->m_uiState, OV_PARTICLE_STATE_DEAD) << "no dying phase";
    EXPECT_GE(p->m_fAge, 1.0f);
    EXPECT_LT(p->m_fAge, 1.15f);
    // A record that dies stays in the pool until the next step, which is why its state and age
    // could still be read above. This step removes it and lowers the live count of its type.
    m_Rig.Step();
    EXPECT_EQ(m_Rig.Static().GetLiveCount(), 0u);
    EXPECT_EQ(m_pStatic->m_iLiveCount, 0);

    // With MinLife at -1, fading out brings alpha to 0 on the first step while the record is still
    // alive, so zero alpha does not mark a dead particle.
    m_pStaticDef->MinLife = -1.0f;
    m_pStaticDef->AlphaStrategy = OV_PARTICLE_STRATEGY_FADE_OUT;
    p = SpawnStatic();
    m_Rig.Step();
    EXPECT_EQ(p->m_uiState, OV_PARTICLE_STATE_ALIVE);
    EXPECT_EQ(Alpha(p->m_uiColour), 0u);
}

TEST_F(ParticleTypeTest, StaticTilesRunRowByRowFromTheTopLeftOrAtAFrameRate)
{
    m_pStaticDef->AnimTexDim = 4;
    m_pStaticDef->MinLife = m_pStaticDef->MaxLife = 1.6f;
    OvSgStaticParticle* p = SpawnStatic();
    // Texture v grows upwards, so the first tile, at the top left, covers v from 0.75 to 1.
    EXPECT_EQ(p->m_afUV[0], 0.0f);
    EXPECT_EQ(p->m_afUV[1], 0.75f);
    EXPECT_EQ(p->m_afUV[2], 0.25f);
    EXPECT_EQ(p->m_afUV[3], 1.0f);
    // Frames run left to right and then down: frame 5 is column 1 and row 4 - 1 - 1 = 2, so u
    // starts at 0.25 and v at 0.5. The pointer is captured by reference, so the lambda also checks
    // the record assigned to p later.
    auto Expect = [&p](uint32_t uiFrame) {
        const uint32_t c = uiFrame % 4, row = 4 - uiFrame / 4 - 1;
        EXPECT_EQ(p->m_afUV[0], float(c) * 0.25f);
        EXPECT_EQ(p->m_afUV[1], float(row) * 0.25f);
        EXPECT_EQ(p->m_afUV[2], float(c + 1) * 0.25f);
        EXPECT_EQ(p->m_afUV[3], float(row + 1) * 0.25f);
    };
    uint32_t uiLast = 0;
    for (int i = 0; i < 15; ++i)
    {
        m_Rig.Step();
        // The tile follows the fraction of life used up: at age 0.8 of 1.6, x is 0.5 and the frame
        // is 8. Fifteen steps must reach frame 14 or later without wrapping, since the frame may
        // not fall.
        float x = p->m_fAge / p->m_fLife;
        x -= std::floor(x);
        const uint32_t uiFrame = uint32_t(x * 16.0f);
        SCOPED_TRACE(uiFrame);
        Expect(uiFrame);
        EXPECT_GE(uiFrame, uiLast);
        uiLast = uiFrame;
    }
    EXPECT_GE(uiLast, 14u);
    // Emptying the pool first leaves the next spawn as its only record, with no old one ageing
    // under the changed definition.
    m_Rig.Static().Clear();

    m_pStaticDef->AnimTexLoopsAsFps = 1;
    // In this mode the value is tiles per second and life no longer matters: age 1.5 shows tile
    // 12, and age 2.1 gives 16, which wraps to 0. The life of 10 seconds keeps the record alive
    // through all 21 steps.
    m_pStaticDef->AnimTexLoops = 8.0f;
    m_pStaticDef->MinLife = m_pStaticDef->MaxLife = 10.0f;
    p = SpawnStatic();
    for (int i = 0; i < 21; ++i)
    {
        m_Rig.Step();
        const uint32_t uiFrame = uint32_t(8.0f * p->m_fAge) % 16;
        SCOPED_TRACE(uiFrame);
        Expect(uiFrame);
    }
    EXPECT_LT(uint32_t(8.0f * p->m_fAge) % 16, 3u) << "wrapped after 16 tiles";
    m_Rig.Static().Clear();

    // A tile for the whole life: one of the four quarters, from the row and column draws.
    m_pStaticDef->AnimTexDim = 2;
    m_pStaticDef->TileAsTexture = 1;
    // The eighth and ninth draws choose the row and column: row 2 - 1 = 1 puts v between 0 and
    // 0.5, and column 0 does the same for u. The frame-rate setting is still on, so the steps
    // below show that a fixed tile overrides it.
    p = SpawnStatic({0, 0, 0, 0, 0, 0, 0, 1, 0});
    const float afUV[4] = {0.0f, 0.0f, 0.5f, 0.5f};
    for (int i = 0; i < 3; ++i)
    {
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(p->m_afUV[k], afUV[k]);
        m_Rig.Step();
    }
}

TEST_F(ParticleTypeTest, StaticMirrorCodesAndColourOffsetsThatStayInTheirBytes)
{
    m_pStaticDef->FlipU = 1;
    m_pStaticDef->FlipV = 1;
    OvSgStaticParticle* p = SpawnStatic();
    // Code 1 stands for a mirrored u and 2 for a mirrored v, so both together give 3 and the full
    // texture runs from 1 to 0 on each axis.
    EXPECT_EQ(p->GetFlipState(), 3u);
    EXPECT_EQ(p->m_afUV[0], 1.0f);
    EXPECT_EQ(p->m_afUV[1], 1.0f);
    EXPECT_EQ(p->m_afUV[2], 0.0f);
    EXPECT_EQ(p->m_afUV[3], 0.0f);
    m_pStaticDef->RandomiseU = 1;
    p = SpawnStatic({0, 0, 0, 0, 0, 0, 0, 2});
    EXPECT_EQ(p->GetFlipState(), 0u) << "RandomiseU alone overrides both";
    // Cleared so that the colour cases below spawn without mirroring or its extra draw.
    m_pStaticDef->FlipU = m_pStaticDef->FlipV = m_pStaticDef->RandomiseU = 0;

    struct Case
    {
        const char* pcName;
        OvfRGBA base, rand;
        uint32_t uiColour;
    };
    // The Static type scales its random colour by 127, where the Basic type uses 255. A draw of
    // 0.5 gives 63.5, stored as 63. Each channel has to be limited by itself: without that, a sum
    // past 255 would carry into the next byte and one below 0 would borrow from it.
    const uint32_t uiOffset = uint32_t(127.0f * Draw(500));
    const Case aCases[] = {
        {"past 255 stays 255", OvfRGBA(1, 1, 1, 1), OvfRGBA(1, 1, 1, 1), 0xFFFFFFFFu},
        {"below 0 stays 0", OvfRGBA(0, 0, 0, 0), OvfRGBA(-1, -1, -1, -1), 0u},
        {"inside the range adds", OvfRGBA(0, 0, 0, 1), OvfRGBA(1, 0, 0, 0), 0xFF000000u | (uiOffset << 16)},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        m_pStaticDef->ColBase = c.base;
        m_pStaticDef->ColRand = c.rand;
        EXPECT_EQ(SpawnStatic({500, 500, 500, 500})->m_uiColour, c.uiColour);
    }
}

namespace
{
// Puts a default material of its own into the shared material manager for each test and restores
// the previous one afterwards, so the last fallback of the lookup is known.
class ParticleMaterialTest : public ParticleTypeTest
{
protected:
    void SetUp() override
    {
        // The base has to run first, because it creates the definitions whose material these tests
        // look up.
        ParticleTypeTest::SetUp();
        m_pMaterials = OvMaterialManager::Get();
        ASSERT_NE(m_pMaterials, nullptr);
        m_pSavedDefault = m_pMaterials->m_apBuiltIn[OV_MATERIAL_DEFAULT];
        m_pDefault = Material("Default");
        m_pMaterials->m_apBuiltIn[OV_MATERIAL_DEFAULT] = m_pDefault;
    }
    void TearDown() override
    {
        // The order matters: the manager's slot and the definition's links are cleared before the
        // materials lose their references, so neither is left pointing at a deleted node. The
        // scene still holds m_pStaticDef at this point.
        m_pMaterials->m_apBuiltIn[OV_MATERIAL_DEFAULT] = m_pSavedDefault;
        m_pStaticDef->ReleaseMaterial();
        m_pStaticDef->SetAssociatedNode(nullptr);
        for (OvDefMaterialNode* p : m_Listed)
        {
            m_pMaterials->RemoveDefNode(p);
            OvNodeBase::Release(p);
        }
    }
    // Makes a material that the fixture holds until TearDown. With bListed false the manager does
    // not list it, so a lookup by name cannot find it.
    OvDefMaterialNode* Material(const char* pcName, bool bListed = true)
    {
        auto* p = new OvDefMaterialNode;
        p->AddRef();
        p->SetName(pcName);
        if (bListed)
            m_pMaterials->AppendDefNode(p);
        m_Listed.push_back(p);
        return p;
    }
    // GetMaterial hands out a reference, which is given back at once. The pointer remains usable
    // for comparison because m_Listed still holds the material.
    OvDefMaterialNode* Found()
    {
        OvDefMaterialNode* p = m_pStaticDef->GetMaterial();
        OvNodeBase::Release(p);
        return p;
    }

    OvMaterialManager* m_pMaterials = nullptr;
    OvDefMaterialNode* m_pDefault = nullptr;
    OvDefMaterialNode* m_pSavedDefault = nullptr;
    std::vector<OvDefMaterialNode*> m_Listed;
};
}  // namespace

TEST_F(ParticleMaterialTest, TheMaterialIsFoundByNameThenTheAssociatedNodeThenTheDefault)
{
    OvDefMaterialNode* pNamed = Material("Sparks");
    OvDefMaterialNode* pAssociated = Material("Associated", false);
    m_pStaticDef->MaterialUIDName = "Sparks";
    EXPECT_EQ(Found(), pNamed);
    EXPECT_EQ(m_pStaticDef->m_iDefaultRenderList, 4);

    // The material found earlier is kept by the definition, so it must be dropped before a changed
    // name or associated node can take effect.
    m_pStaticDef->ReleaseMaterial();
    m_pStaticDef->MaterialUIDName = "Missing";
    m_pStaticDef->SetAssociatedNode(pAssociated);
    EXPECT_EQ(Found(), pAssociated);

    // The name still matches nothing, and with the associated node gone only the default material
    // is left.
    m_pStaticDef->SetAssociatedNode(nullptr);
    EXPECT_EQ(m_pStaticDef->Reset(nullptr), 1);
    EXPECT_EQ(m_pStaticDef->m_pMaterial, m_pDefault) << "Reset looks the material up again";
    EXPECT_TRUE(m_pStaticDef->m_uiBaseFlags & Bnf_ResetPending);

    // A blooming material moves the default list to the bloom list.
    m_pDefault->m_BasicState_m_uiState1 |= OV_MS1_BLOOM;
    m_pStaticDef->RenderListOverride = 3;
    EXPECT_EQ(m_pStaticDef->Reset(nullptr), 1);
    EXPECT_EQ(m_pStaticDef->m_iDefaultRenderList, 1);
    // Bloom wins over the override: with RenderListOverride at 3, the blooming material still gets
    // code 1, while the one without bloom follows the override and gets 2.
    EXPECT_EQ(m_pStaticDef->GetListCode(m_pDefault), 1u);
    EXPECT_EQ(m_pStaticDef->GetListCode(pNamed), 2u);
}

TEST_F(ParticleMaterialTest, AssignMaterialTakesMaterialsOnlyAndNamesThem)
{
    OvDefMaterialNode* pNamed = Material("Embers");
    OvDefMaterialNode* pUnnamed = Material(nullptr, false);
    m_pStaticDef->AssignMaterial(pNamed);
    EXPECT_EQ(m_pStaticDef->m_pMaterial, pNamed);
    EXPECT_STREQ(m_pStaticDef->MaterialUIDName.GetCString(), "Embers");
    // A definition of another kind and a null pointer are both ignored, so the earlier material
    // stays assigned.
    m_pStaticDef->AssignMaterial(m_pBasicDef);
    m_pStaticDef->AssignMaterial(nullptr);
    EXPECT_EQ(m_pStaticDef->m_pMaterial, pNamed);
    // A material without a name is still accepted, and the stored name becomes the placeholder
    // "NoName" instead of keeping "Embers".
    m_pStaticDef->AssignMaterial(pUnnamed);
    EXPECT_EQ(m_pStaticDef->m_pMaterial, pUnnamed);
    EXPECT_STREQ(m_pStaticDef->MaterialUIDName.GetCString(), "NoName");
}

TEST_F(ParticleTypeTest, DebugMarkersForTheTypesWhileEnabledAndForEveryStaticRecord)
{
    OvDebugTextStandIn& rText = OvGetDebugTextStandIn();
    // Starts from an empty recorder, since this fixture does not reset it between tests.
    rText = OvDebugTextStandIn();
    rText.m_bRecording = true;
    OvSgStaticParticle* p = SpawnStatic();
    p->m_Position = OvVector3(1, 2, 3);
    OvSgBasicParticleNode* pBasic = m_Rig.Type(m_pBasicDef);
    m_pStatic->DebugRender();
    pBasic->DebugRender();
    // With the enabled bit cleared, the next call must add nothing. The four draw calls therefore
    // leave three entries: the Static type, the Basic type and the pool's one record.
    pBasic->m_uiBaseFlags &= ~Bnf_Enabled;
    pBasic->DebugRender();
    m_Rig.Static().DebugDraw();
    ASSERT_EQ(rText.m_Entries.size(), 3u);
    for (const OvDebugTextEntry& e : rText.m_Entries)
    {
        EXPECT_EQ(e.m_Text, "\xF1");
        EXPECT_TRUE(e.m_bWorld);
    }
    EXPECT_EQ(rText.m_Entries[0].m_uiColour, 0xFFFFFFFFu);
    EXPECT_EQ(rText.m_Entries[2].m_uiColour, 0x80FFFFFFu) << "a record's label is half transparent";
    EXPECT_EQ(rText.m_Entries[2].m_Point.x, 1.0f);
    rText = OvDebugTextStandIn();
}
