// Standard V-particles from birth to geometry: the style's spawn with the
// manager's tables filled from a known sequence, the pool's update, the quads
// written into the container's batch entities, the batches themselves and the
// stand-in system node's frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "OvRecordingDebugManager.h"
#include "OvVParticleTestSupport.h"
#include "fx/vparticle/OvDefVParticleStyleStandard.h"
#include "fx/vparticle/OvDefVParticleSystemNode.h"
#include "fx/vparticle/OvSgVParticleStyleStandard.h"
#include "fx/vparticle/OvSgVParticleSystemNode.h"
#include "fx/vparticle/OvVParticleEmitter.h"
#include "fx/vparticle/OvVParticleForce.h"
#include "fx/vparticle/OvVParticlePoolStandard.h"
#include "fx/vparticle/OvVParticleTypeContainerStandard.h"
#include "logic/OvDefRampContainers.h"
#include "logic/OvDefRampMultiPoint.h"
#include "render/OvDefRuntimeEntityNode.h"
#include "render/OvResEntity.h"
#include "render/OvSgEntityNode.h"
#include "runtime/OvClockManager.h"

namespace
{
// An emitter whose spawn takes one float per particle and logs its place.
class DrawingEmitter : public OvSgVParticleEmitterNode
{
public:
    // Reads the cursor before it draws, so a test can tell where in the draw order the emitter
    // runs. A spawn of n particles then moves the cursor on by n. The pool's count is logged too,
    // to show that the rows are already allocated when the emitter is called.
    void Spawn(OvVParticleTypeContainerBase* pContainer, uint32_t uiPool, uint32_t uiFirst, uint32_t uiCount) override
    {
        m_uiCursorAtSpawn = OvVParticleManager::Get()->m_uiRandomIndex;
        for (uint32_t i = 0; i < uiCount; ++i)
            OvVParticleManager::Get()->DrawFloat();
        m_uiFirst = uiFirst;
        m_uiCount = uiCount;
        m_uiPoolCount = pContainer->GetCount(uiPool);
    }
    // Holds the last call only. A test that wants to see that no rows were handed over clears
    // m_uiCount first and checks that it is still 0.
    uint32_t m_uiCursorAtSpawn = 0, m_uiFirst = 0, m_uiCount = 0, m_uiPoolCount = 0;
};
class DrawingEmitterDef : public OvDefVParticleEmitterNode
{
public:
    // Ties the definition to the emitter above, so that a node made from this definition is a
    // DrawingEmitter.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        return OvInstantiateVParticleTransform(this, new DrawingEmitter, uiId, pcName, pParent, bWithChildren);
    }
};

// A force that adds a fixed change to every velocity.
class PushForce : public OvSgVParticleForceBase
{
public:
    // Reads one velocity row and writes another, leaving the input as it was. The step is ignored:
    // one call on a velocity of x = 0 gives x = 1 whatever the time step.
    void Apply(OvVParticleRow*, OvVParticleRow* pVelocities, OvVParticleRow* pOut, OvVParticleRow*, uint32_t uiCount,
               float) override
    {
        ++m_iCalls;
        for (uint32_t i = 0; i < uiCount; ++i)
            pOut[i] = {pVelocities[i].x + 1.0f, pVelocities[i].y, pVelocities[i].z, pVelocities[i].w};
    }
    // Counts calls to Apply, not particles, so a force that is skipped leaves the number
    // unchanged.
    int m_iCalls = 0;
};
class PushForceDef : public OvDefVParticleForceBase
{
public:
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        return OvInstantiateVParticleTransform(this, new PushForce, uiId, pcName, pParent, bWithChildren);
    }
};

// The step given to Spawn. A new particle's starting age is a random float times this step, so it
// lies between 0 and 0.5.
constexpr float DT = 0.5f;

// Builds a small scene for each test: a system, an emitter below it and a style below the emitter.
// Tests change fields of m_pStyleDef or m_pStyle, then call Spawn, Update or BuildGeometry and
// read the pool's rows or the batch's vertex streams.
class VParticleLifeTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite, as the definitions and instances made in
    // SetUp need their classes built and numbered.
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        // Definitions come first, then the instances made from them from the parent down. The
        // material has to be in place before PostResetUpdate, after which the type container must
        // exist. A failed ASSERT here keeps the test body from running on null pointers.
        m_pManager = OvVParticleManager::Get();
        ASSERT_NE(m_pManager, nullptr);
        // Float i is i / 128, word i is 5 i + 3; the cursor at 0.
        for (uint32_t i = 0; i < OV_VPARTICLE_RANDOM_COUNT; ++i)
        {
            m_pManager->m_afRandomFloat[i] = float(i) / 128.0f;
            m_pManager->m_auiRandomWord[i] = 5 * i + 3;
        }
        m_pManager->m_uiRandomIndex = 0;
        m_pSystemDef = m_Scene.Def<OvDefVParticleSystemNode>("SystemDef");
        m_pStyleDef = m_Scene.Def<OvDefVParticleStyleStandard>("StyleDef");
        m_pFire = m_Scene.Material("Fire");
        m_pStyleDef->ReferenceMaterial = m_pFire;
        // The style definition's pointer counts as a reference of its own; the reset test gives it
        // up with Release before it clears the field.
        m_pFire->AddRef();
        m_pSystem = m_Scene.Make<OvSgVParticleSystemNode>(m_pSystemDef, "System");
        m_pEmitter = m_Scene.Make<DrawingEmitter>(m_Scene.Def<DrawingEmitterDef>("EmitterDef"), "Emitter", m_pSystem);
        m_pStyle = m_Scene.Make<OvSgVParticleStyleStandard>(m_pStyleDef, "Style", m_pEmitter);
        m_pStyle->PostResetUpdate();
        ASSERT_NE(m_pStyle->m_pTypeContainer, nullptr);
        // An unchecked cast: it holds as long as a standard style makes a standard container.
        m_pContainer = static_cast<OvVParticleTypeContainerStandard*>(m_pStyle->m_pTypeContainer);
    }

    OvVParticlePoolStandard* Pool(uint32_t i = 0) const { return m_pContainer->GetStandardPool(i); }
    // Gives a reference into the stream as it stands now. Fetch it again after a force, which
    // exchanges the velocity stream's memory, or after an Update, where a dead row is overwritten
    // by another particle.
    OvVParticleRow& Row(uint32_t uiStream, uint32_t i) const { return Pool()->GetStream(uiStream)[i]; }
    // Mirrors the float table filled in SetUp, with the index wrapped at 128. The values are
    // multiples of 1/128 and so exact in binary.
    float Float(uint32_t i) const { return float(i % 128) / 128.0f; }
    OvResEntity* Resource(uint32_t uiBatch) const
    {
        return m_pContainer->m_aBatches[0].GetDefinition(uiBatch)->GetRuntimeResource();
    }
    // uiList picks the kind of stream and uiIndex the one within that kind, such as texture
    // coordinate set 1. The bytes are reinterpreted without a check, so T must match the stream's
    // layout.
    template <typename T>
    const T* Stream(uint32_t uiBatch, uint32_t uiList, uint32_t uiIndex = 0) const
    {
        return reinterpret_cast<const T*>(Resource(uiBatch)->m_aStreams[uiList][uiIndex].data());
    }
    // n live particles written straight into the pool.
    void Put(uint32_t n, OvVParticlePoolStandard* pPool = nullptr)
    {
        // Without a pool the particles go into the first one. Allocate's result isn't looked at,
        // so n must fit; uiFirst makes repeated calls append behind the rows already there.
        pPool = pPool ? pPool : Pool();
        uint32_t uiFirst = 0;
        pPool->Allocate(n, &uiFirst);
        for (uint32_t i = uiFirst; i < uiFirst + n; ++i)
        {
            // The life row holds age, normalised age, one over the lifetime and the lifetime. Here
            // the lifetime is 2 s, so z is 0.5. Position and velocity are not written here; a test
            // that needs particular values sets them itself.
            pPool->GetStream(OV_VSTREAM_LIFE)[i] = {0.0f, 0.0f, 0.5f, 2.0f};
            pPool->GetStream(OV_VSTREAM_SCALE)[i] = {1.0f, 1.0f, 1.0f, 0.0f};
            pPool->GetStream(OV_VSTREAM_BASE_SCALE)[i] = {1.0f, 1.0f, 1.0f, 0.0f};
            pPool->GetStream(OV_VSTREAM_COLOUR)[i] = {1.0f, 1.0f, 1.0f, 1.0f};
            pPool->GetStream(OV_VSTREAM_BASE_COLOUR)[i] = {1.0f, 1.0f, 1.0f, 1.0f};
            pPool->GetStream(OV_VSTREAM_TILE)[i] = {0.0f, 0.0f, 1.0f, 1.0f};
        }
    }

    // Must stay declared before m_Scene, which is constructed from it. Members are destroyed in
    // reverse order, so the scene goes first and the application last.
    OvTestApplication m_App;
    vptest::Scene m_Scene{m_App};
    // Plain pointers that the fixture never deletes.
    OvVParticleManager* m_pManager = nullptr;
    OvDefVParticleSystemNode* m_pSystemDef = nullptr;
    OvDefVParticleStyleStandard* m_pStyleDef = nullptr;
    OvDefMaterialNode* m_pFire = nullptr;
    OvSgVParticleSystemNode* m_pSystem = nullptr;
    DrawingEmitter* m_pEmitter = nullptr;
    OvSgVParticleStyleStandard* m_pStyle = nullptr;
    OvVParticleTypeContainerStandard* m_pContainer = nullptr;
};
}  // namespace

// --- Spawn --------------------------------------------------------------------------------

TEST_F(VParticleLifeTest, LifeRangesFollowTheirRules)
{
    struct Case
    {
        float fMin, fMax, fMul;
        uint32_t uiSpawned;
        float fLo, fHi;   // the range the lives must lie in
    };
    // A bound of 0 is raised to 0.001 before LifeMul is applied: 0 to 2 with a factor of 1.5 gives
    // lives from 0.0015 to 3. When both bounds are 0, or the factor is 0, nothing is spawned at
    // all.
    const Case cases[] = {
        {0.0f, 2.0f, 1.5f, 4, 0.001f * 1.5f, 2.0f * 1.5f},
        {1.0f, 0.0f, 1.0f, 4, 0.001f, 1.0f},
        {0.0f, 0.0f, 1.0f, 0, 0.0f, 0.0f},
        {2.0f, 3.0f, 0.0f, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Empties the pool so that each case finds its particles from row 0 on, and the cursor
        // goes back to 0 below so that the cases draw the same floats.
        m_pContainer->Reset();
        m_pStyleDef->LifeMin = c.fMin;
        m_pStyleDef->LifeMax = c.fMax;
        m_pStyle->LifeMul = c.fMul;
        m_pManager->m_uiRandomIndex = 0;
        m_pStyle->Spawn(4, m_pEmitter, DT);
        ASSERT_EQ(m_pContainer->GetTotalCount(), c.uiSpawned) << c.fMin << " " << c.fMax;
        for (uint32_t i = 0; i < c.uiSpawned; ++i)
        {
            const OvVParticleRow& life = Row(OV_VSTREAM_LIFE, i);
            EXPECT_GE(life.w, c.fLo - 1e-6f);
            EXPECT_LE(life.w, c.fHi + 1e-6f);
            // The stored reciprocal turns an age into a normalised age by a multiplication, so it
            // has to match the lifetime after LifeMul. The normalised age itself starts at 0 even
            // where the starting age does not.
            EXPECT_FLOAT_EQ(life.z, 1.0f / life.w);
            EXPECT_EQ(life.y, 0.0f);
        }
    }
    // "LifeMin" 1, "LifeMax" 0: the range runs downwards, life = 1 - 0.999 b.
    m_pContainer->Reset();
    m_pStyleDef->LifeMin = 1.0f;
    m_pStyleDef->LifeMax = 0.0f;
    m_pStyle->LifeMul = 1.0f;
    m_pManager->m_uiRandomIndex = 0;
    m_pStyle->Spawn(1, m_pEmitter, DT);
    // The emitter took float 0; the life draws are floats 1 (age) and 2.
    EXPECT_FLOAT_EQ(Row(OV_VSTREAM_LIFE, 0).x, Float(1) * DT);
    // Float 2 is 2 / 128 = 0.015625, so the lifetime is 1 - 0.999 * 0.015625, about 0.9844. The
    // age above is 1 / 128 * 0.5 = 0.00390625.
    EXPECT_FLOAT_EQ(Row(OV_VSTREAM_LIFE, 0).w, 1.0f - 0.999f * Float(2));
}

TEST_F(VParticleLifeTest, ANegativeLifeMinGivesParticlesThatNeverAgeOrDie)
{
    // A negative minimum selects a huge lifetime with a reciprocal of exactly 0. The normalised
    // age then stays 0 through 5000 s of updates, so anything that follows it, such as a fade,
    // stands still as well.
    m_pStyleDef->LifeMin = -1.0f;
    m_pStyle->Spawn(2, m_pEmitter, DT);
    ASSERT_EQ(m_pContainer->GetTotalCount(), 2u);
    EXPECT_FLOAT_EQ(Row(OV_VSTREAM_LIFE, 0).w, 3.14e10f);
    EXPECT_EQ(Row(OV_VSTREAM_LIFE, 0).z, 0.0f);
    for (int i = 0; i < 5; ++i)
        m_pContainer->Update(1000.0f);
    EXPECT_EQ(m_pContainer->GetTotalCount(), 2u);
    EXPECT_EQ(Row(OV_VSTREAM_LIFE, 0).y, 0.0f);
}

TEST_F(VParticleLifeTest, TheContainerLimitCapsTheSpawn)
{
    // With 95 of 100 places taken, a request for 10 is cut to 5, and the emitter is told of rows
    // 95 to 99 only. The second request finds no room, so the cleared m_uiCount must stay 0.
    m_pContainer->m_iMaxParticles = 100;
    Put(95);
    m_pStyle->Spawn(10, m_pEmitter, DT);
    EXPECT_EQ(m_pContainer->GetTotalCount(), 100u);
    EXPECT_EQ(m_pEmitter->m_uiFirst, 95u);
    EXPECT_EQ(m_pEmitter->m_uiCount, 5u);
    m_pEmitter->m_uiCount = 0;
    m_pStyle->Spawn(10, m_pEmitter, DT);
    EXPECT_EQ(m_pContainer->GetTotalCount(), 100u);
    EXPECT_EQ(m_pEmitter->m_uiCount, 0u);
}

TEST_F(VParticleLifeTest, DrawsComeInTheirFixedOrderAroundTheEmittersOwn)
{
    // Every range is opened and both locks are off, so that each component takes a draw of its
    // own. The maxima 1, 2 and 4 for the scale give each axis a different factor, which would
    // expose swapped components.
    m_pStyleDef->LifeMin = 1.0f;
    m_pStyleDef->LifeMax = 2.0f;
    m_pStyleDef->LockScaleRand = 0;
    m_pStyleDef->ScaleMin = OvVector4(0.0f, 0.0f, 0.0f, 0.0f);
    m_pStyleDef->ScaleMax = OvVector4(1.0f, 2.0f, 4.0f, 0.0f);
    m_pStyleDef->AccMin = 0.0f;
    m_pStyleDef->AccMax = 1.0f;
    m_pStyleDef->LockColourRand = 0;
    m_pStyleDef->ColourMin = OvVector4(0.0f, 0.0f, 0.0f, 0.0f);
    m_pStyleDef->ColourMax = OvVector4(1.0f, 1.0f, 1.0f, 1.0f);
    m_pStyleDef->TexTilesDim = 4;
    m_pStyleDef->TexTilesMode = OV_VTILES_RANDOM;
    m_pStyleDef->RebuildTiles();
    m_pStyle->Spawn(2, m_pEmitter, DT);
    // Emitter: floats 0, 1. Life: 2..5. Scale: 6..11. Acceleration: 12, 13.
    // Colour: 14..21. Tile words: 22, 23.
    EXPECT_EQ(m_pEmitter->m_uiCursorAtSpawn, 0u);
    // Both rows were in the pool before the emitter was called.
    EXPECT_EQ(m_pEmitter->m_uiPoolCount, 2u);
    EXPECT_FLOAT_EQ(Row(OV_VSTREAM_LIFE, 1).x, Float(4) * DT);
    // Particle 1 takes floats 4 and 5: its lifetime is 1 + (2 - 1) * 5 / 128 = 1.0390625.
    EXPECT_FLOAT_EQ(Row(OV_VSTREAM_LIFE, 1).w, Float(5) + 1.0f);
    const OvVParticleRow& scale = Row(OV_VSTREAM_BASE_SCALE, 1);
    // Components are drawn last to first: particle 1 has floats 9 to 11, with z from 9 and x from
    // 11. So z is 9 / 128 * 4 = 0.28125. The acceleration goes into w and is drawn for the whole
    // spawn after all the scales.
    EXPECT_FLOAT_EQ(scale.x, Float(11) * 1.0f);
    EXPECT_FLOAT_EQ(scale.y, Float(10) * 2.0f);
    EXPECT_FLOAT_EQ(scale.z, Float(9) * 4.0f);
    EXPECT_FLOAT_EQ(scale.w, Float(13));
    EXPECT_FLOAT_EQ(Row(OV_VSTREAM_SCALE, 0).w, Float(12));
    const OvVParticleRow& colour = Row(OV_VSTREAM_COLOUR, 1);
    // The same reversed order: of floats 18 to 21, w takes the first and x the last.
    EXPECT_FLOAT_EQ(colour.x, Float(21));
    EXPECT_FLOAT_EQ(colour.w, Float(18));
    const OvVParticleRow tile = Row(OV_VSTREAM_TILE, 1);
    // Word 23 is 5 * 23 + 3 = 118, and 118 % 16 = 6, the third tile of the second row in a 4 by 4
    // table.
    const OvVParticleRow expected = m_pStyleDef->GetTile((5 * 23 + 3) % 16);
    EXPECT_EQ(std::memcmp(&tile, &expected, sizeof(tile)), 0);
    // Floats and words share one cursor: 2 + 4 + 6 + 2 + 8 + 2 draws make 24. An added or moved
    // draw changes every value that comes after it.
    EXPECT_EQ(m_pManager->m_uiRandomIndex, 24u);
}

TEST_F(VParticleLifeTest, ColourLifetimeAndTheColourRampSetTheSpawnColour)
{
    // With ColourLifetime set, the range's minimum of 0.1 leaves no trace: the spawn colour is
    // ColourMul alone, 0.25 in y and 0.75 in w.
    m_pStyle->ColourMul = OvVector4(0.5f, 0.25f, 1.0f, 0.75f);
    m_pStyleDef->ColourMin = OvVector4(0.1f, 0.1f, 0.1f, 0.1f);
    m_pStyleDef->ColourLifetime = 1;
    m_pStyle->Spawn(1, m_pEmitter, DT);
    EXPECT_FLOAT_EQ(Row(OV_VSTREAM_COLOUR, 0).y, 0.25f);
    EXPECT_FLOAT_EQ(Row(OV_VSTREAM_BASE_COLOUR, 0).w, 0.75f);

    auto* pRamp = m_Scene.Def<OvDefRampMultiPointVector4>("ColourRamp");
    pRamp->AddKey(0.0f, OvVector4(0.5f, 0.5f, 0.5f, 0.5f));
    pRamp->AddKey(1.0f, OvVector4(1.0f, 1.0f, 1.0f, 1.0f));
    // A reference for the definition's field, which is set directly here.
    pRamp->AddRef();
    m_pStyleDef->AttachColourRamp = pRamp;
    m_pStyleDef->AlphaFade = OV_VFADE_OUT;
    m_pStyle->Spawn(1, m_pEmitter, DT);
    // The ramp's first key, 0.5, scales the live colour: x is 0.5 * 0.5 and w is 0.5 * 0.75 =
    // 0.375. The base colour keeps the 0.5 from ColourMul without the ramp. Fading out takes
    // nothing off alpha yet, as the normalised age is 0.
    EXPECT_FLOAT_EQ(Row(OV_VSTREAM_COLOUR, 1).x, 0.25f);
    EXPECT_FLOAT_EQ(Row(OV_VSTREAM_COLOUR, 1).w, 0.375f);
    EXPECT_FLOAT_EQ(Row(OV_VSTREAM_BASE_COLOUR, 1).x, 0.5f);
}

TEST_F(VParticleLifeTest, TheRampLookUpClampsAndBlends)
{
    auto* pRamp = m_Scene.Def<OvDefRampMultiPointVector4>("Ramp");
    // A ramp without keys gives zero instead of reading a key that isn't there.
    EXPECT_EQ(VParticleRampLookup(pRamp, 0.5f).x, 0.0f);
    pRamp->AddKey(0.25f, OvVector4(1.0f, 0.0f, 0.0f, 2.0f));
    pRamp->AddKey(0.75f, OvVector4(3.0f, 1.0f, 0.0f, 4.0f));
    EXPECT_FLOAT_EQ(VParticleRampLookup(pRamp, 0.0f).x, 1.0f);
    EXPECT_FLOAT_EQ(VParticleRampLookup(pRamp, 1.0f).x, 3.0f);
    // 0.5 lies midway between the keys at 0.25 and 0.75, so x is (1 + 3) / 2 = 2 and w is (2 + 4)
    // / 2 = 3. Outside the keys the nearest one is held, not extended.
    EXPECT_FLOAT_EQ(VParticleRampLookup(pRamp, 0.5f).x, 2.0f);
    EXPECT_FLOAT_EQ(VParticleRampLookup(pRamp, 0.5f).w, 3.0f);
}

// --- Tiles and reset ----------------------------------------------------------------------

TEST_F(VParticleLifeTest, TheTileTableFollowsTheDimension)
{
    EXPECT_EQ(m_pStyleDef->m_Tiles.size(), 1u);
    m_pStyleDef->TexTilesDim = 2;
    // Changing TexTilesDim does nothing to the table by itself; it has to be rebuilt before a
    // spawn or update uses it.
    m_pStyleDef->RebuildTiles();
    // Each row is left, top, right, bottom, and the tiles run along a row before going down.
    // Halves are exact in binary, so a byte comparison is enough.
    const float expected[4][4] = {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 1, 0.5f}, {0, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 1, 1}};
    ASSERT_EQ(m_pStyleDef->m_Tiles.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::memcmp(&m_pStyleDef->m_Tiles[i], expected[i], sizeof(expected[i])), 0) << i;
    // A dimension of 0 is treated like 1: one tile that covers the whole texture.
    m_pStyleDef->TexTilesDim = 0;
    m_pStyleDef->RebuildTiles();
    ASSERT_EQ(m_pStyleDef->m_Tiles.size(), 1u);
    EXPECT_EQ(m_pStyleDef->m_Tiles[0].z, 1.0f);

    // "Static(Arg)" past the table gives the zero rectangle; "Random(All)" picks modulo 16.
    m_pStyleDef->TexTilesDim = 4;
    m_pStyleDef->RebuildTiles();
    // The 4 by 4 table ends at index 15, so 20 is past it. A right edge of 0 marks the zero
    // rectangle, while a real tile has at least 0.25 there.
    m_pStyleDef->TexTilesArg = 20;
    m_pStyle->Spawn(1, m_pEmitter, DT);
    EXPECT_EQ(Row(OV_VSTREAM_TILE, 0).z, 0.0f);
    m_pStyleDef->TexTilesMode = OV_VTILES_RANDOM;
    m_pStyle->Spawn(8, m_pEmitter, DT);
    for (uint32_t i = 1; i < 9; ++i)
        EXPECT_GT(Row(OV_VSTREAM_TILE, i).z, 0.0f);
}

TEST_F(VParticleLifeTest, ResetValidatesOnlyWithAMaterialAndAWrongColourRampIsNeverRead)
{
    auto* pScalar = m_Scene.Def<OvDefRampMultiPointLinear>("Scalar");
    pScalar->AddRef();
    m_pStyleDef->AttachColourRamp = pScalar;
    // Gives up the reference taken in SetUp before the pointer is cleared, as the field is written
    // directly.
    OvNodeBase::Release(m_pStyleDef->ReferenceMaterial);
    m_pStyleDef->ReferenceMaterial = nullptr;
    // Without a material Reset returns 0 and leaves the other attachments unchecked, so the ramp
    // of the wrong class is still attached. Spawn and Update therefore have to check its class
    // themselves.
    EXPECT_EQ(m_pStyleDef->Reset(nullptr), 0);
    EXPECT_EQ(m_pStyleDef->AttachColourRamp, pScalar);
    // The ramp of another class is ignored by spawn and update alike.
    m_pStyle->Spawn(1, m_pEmitter, DT);
    EXPECT_FLOAT_EQ(Row(OV_VSTREAM_COLOUR, 0).x, 1.0f);
    m_pContainer->Update(0.1f);
    EXPECT_FLOAT_EQ(Row(OV_VSTREAM_COLOUR, 0).x, 1.0f);

    // The same node now sits in two fields of the definition, so it needs a second reference.
    pScalar->AddRef();
    m_pStyleDef->ReferenceMaterial = pScalar;   // no material
    m_pStyleDef->TexTilesDim = 3;
    // What counts for the result is that the field was set on entry: Reset returns 1 even though
    // it then drops the node for not being a material. It also drops the ramp and rebuilds the
    // tiles, 3 * 3 = 9.
    EXPECT_EQ(m_pStyleDef->Reset(nullptr), 1);
    EXPECT_EQ(m_pStyleDef->AttachColourRamp, nullptr);
    EXPECT_EQ(m_pStyleDef->ReferenceMaterial, nullptr);
    EXPECT_EQ(m_pStyleDef->m_Tiles.size(), 9u);
    EXPECT_TRUE(m_pStyleDef->m_uiBaseFlags & Bnf_ResetPending);
}

// --- Update -------------------------------------------------------------------------------

TEST_F(VParticleLifeTest, AgeingKillsAtTheNextPositiveStepAndRetestsTheMovedRow)
{
    Put(3);
    // Row 0 would reach 2.4 s and row 2 would reach 2.3 s, both past the lifetime of 2. If a row
    // filled from the end were not tested again, the particle from row 2 would outlive its time by
    // a step.
    Row(OV_VSTREAM_LIFE, 0) = {1.9f, 0, 0.5f, 2.0f};   // dies at once
    Row(OV_VSTREAM_LIFE, 1) = {1.5f, 0, 0.5f, 2.0f};
    Row(OV_VSTREAM_LIFE, 2) = {1.8f, 0, 0.5f, 2.0f};   // moves into row 0 and dies there
    Row(OV_VSTREAM_POSITION, 1) = {7.0f, 0, 0, 0};
    Pool()->Update(0.5f);
    ASSERT_EQ(Pool()->GetCount(), 1u);
    // The survivor came from row 1, and its position came along: a move has to copy all streams,
    // not just the life row.
    EXPECT_EQ(Row(OV_VSTREAM_POSITION, 0).x, 7.0f);
    // 1.5 + 0.5 is exactly the lifetime, so the normalised age is 1 and the particle still lives.
    // A step of 0 leaves it there; the next step above 0 removes it.
    EXPECT_FLOAT_EQ(Row(OV_VSTREAM_LIFE, 0).y, 1.0f);
    Pool()->Update(0.0f);
    EXPECT_EQ(Pool()->GetCount(), 1u);
    Pool()->Update(0.01f);
    EXPECT_EQ(Pool()->GetCount(), 0u);
}

TEST_F(VParticleLifeTest, FadesFollowTheNormalisedAge)
{
    struct Case
    {
        uint32_t uiFade;
        float afAlpha[3];   // at t = 0, 0.5, 1
    };
    const Case cases[] = {{OV_VFADE_IN_OUT, {0.0f, 0.8f, 0.0f}}, {OV_VFADE_OUT_IN, {0.8f, 0.0f, 0.8f}},
                          {OV_VFADE_OUT, {0.8f, 0.4f, 0.0f}}, {OV_VFADE_IN, {0.0f, 0.4f, 0.8f}}};
    for (const Case& c : cases)
    {
        m_pContainer->Reset();
        m_pStyleDef->AlphaFade = c.uiFade;
        // Scale and alpha use the same fade and the same base of 0.8, so one set of expected
        // values serves both.
        m_pStyleDef->ScaleFade = c.uiFade;
        Put(3);
        for (uint32_t i = 0; i < 3; ++i)
        {
            // The ages start 0.001 short and the update adds that step, giving ages 0, 1 and 2 s,
            // which is t = 0, 0.5 and 1.
            Row(OV_VSTREAM_LIFE, i) = {float(i) - 0.001f, 0, 0.5f, 2.0f};
            // Only the base is set to 0.8; the live value is still 1 from Put. Results such as 0.8
            // * 0.5 = 0.4 show that the fade is computed from the base and doesn't build up from
            // step to step.
            Row(OV_VSTREAM_BASE_COLOUR, i).w = 0.8f;
            Row(OV_VSTREAM_BASE_SCALE, i).x = 0.8f;
        }
        Pool()->Update(0.001f);
        for (uint32_t i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(Row(OV_VSTREAM_COLOUR, i).w, c.afAlpha[i], 1e-4f) << c.uiFade << " " << i;
            EXPECT_NEAR(Row(OV_VSTREAM_SCALE, i).x, c.afAlpha[i], 1e-4f) << c.uiFade << " " << i;
            // The fade touches alpha only; the colour itself stays.
            EXPECT_EQ(Row(OV_VSTREAM_COLOUR, i).x, 1.0f);
        }
    }
}

TEST_F(VParticleLifeTest, ScalePerSecondGrowsAndAnimatedTilesReachTheLastOnlyAtTheEnd)
{
    m_pStyleDef->ScalePerS = OvVector4(1.0f, 1.0f, 1.0f, 0.0f);
    m_pStyleDef->TexTilesDim = 4;
    m_pStyleDef->TexTilesMode = OV_VTILES_ANIMATE;
    m_pStyleDef->RebuildTiles();
    Put(3);
    Row(OV_VSTREAM_LIFE, 0) = {0.0f, 0, 1.0f / 4.0f, 4.0f};   // t = 0.5 after 2 s
    Row(OV_VSTREAM_LIFE, 1) = {1.9f, 0, 1.0f / 4.0f, 4.0f};   // t = 0.975
    Row(OV_VSTREAM_LIFE, 2) = {0.0f, 0, 1.0f / 2.0f, 2.0f};   // t = 1
    Pool()->Update(2.0f);
    // Grows from 1 by 1 per second for 2 s.
    EXPECT_FLOAT_EQ(Row(OV_VSTREAM_SCALE, 0).x, 3.0f);
    // Turns a tile rectangle back into its index from the left and top edges. Adding 0.5 rounds to
    // the nearest whole number: x = 0.75 and y = 0.25 give 1 * 4 + 3 = 7.
    const auto tileOf = [this](uint32_t i) {
        const OvVParticleRow& r = Row(OV_VSTREAM_TILE, i);
        return uint32_t(r.y * 4.0f + 0.5f) * 4 + uint32_t(r.x * 4.0f + 0.5f);
    };
    // The index is t times 15, cut down: 0.5 gives 7, 0.975 gives 14.625 and so 14, and only t = 1
    // reaches 15. A factor of 16 would give 8 and 15 for the first two.
    EXPECT_EQ(tileOf(0), 7u);
    EXPECT_EQ(tileOf(1), 14u);
    EXPECT_EQ(tileOf(2), 15u);
}

TEST_F(VParticleLifeTest, AForceWritesTheVelocityStreamWithoutACopy)
{
    auto* pForce = m_Scene.Make<PushForce>(m_Scene.Def<PushForceDef>("ForceDef"), "Force", m_pSystem);
    Put(2);
    // Taken before the force runs. Afterwards the velocity stream must be this very memory: the
    // force writes into the work stream and the two change places, so an older velocity pointer no
    // longer shows the current values.
    OvVParticleRow* pWork = Pool()->GetStream(OV_VSTREAM_WORK1);
    m_pContainer->ApplyForce(pForce, 0.1f);
    EXPECT_EQ(Pool()->GetStream(OV_VSTREAM_VELOCITY), pWork);
    EXPECT_EQ(Row(OV_VSTREAM_VELOCITY, 1).x, 1.0f);
    // A force without this flag is skipped, so the call count stays at 1.
    pForce->m_uiBaseFlags &= ~Bnf_ActiveUpdate;
    m_pContainer->ApplyForce(pForce, 0.1f);
    EXPECT_EQ(pForce->m_iCalls, 1);
}

// --- Geometry -----------------------------------------------------------------------------

TEST_F(VParticleLifeTest, PoolsFillConsecutiveBatchesOf500)
{
    Put(1200);
    // Update provides the batches that BuildGeometry then fills, so it has to run first: 1200
    // particles need 500 + 500 + 200.
    m_pContainer->Update(0.01f);
    ASSERT_EQ(m_pContainer->m_aBatches[0].GetBatchCount(), 3u);
    EXPECT_EQ(Pool()->BuildGeometry(&m_pContainer->m_aBatches[0], 0, -1), 3u);
    const uint32_t expected[] = {500, 500, 200};
    for (uint32_t b = 0; b < 3; ++b)
    {
        const OvEntityPacket* pPacket = Resource(b)->GetSection(0)->m_pFirstPacket;
        // A quad takes four vertices and two triangles, so the last batch spans 800 vertices and
        // 400 triangles.
        EXPECT_EQ(pPacket->m_uiVertexSpan, 4 * expected[b]);
        EXPECT_EQ(pPacket->m_uiPrimitiveCount, 2 * expected[b]);
        EXPECT_EQ(pPacket->m_pMaterial, m_pFire);
        EXPECT_TRUE(m_pContainer->m_aBatches[0].GetInstance(b)->m_uiBaseFlags & Bnf_ActiveRender);
    }

    // Two pools of 300 each fill one batch.
    m_pContainer->Reset();
    OvVParticlePoolBase* pSecond = m_pContainer->CreatePool();
    // The pool must be in the container's list before GetStandardPool(1) can return it, and it is
    // initialised before Put allocates rows in it.
    m_pContainer->m_Pools.Append(static_cast<void*>(pSecond));
    pSecond->Init();
    Put(300);
    Put(300, m_pContainer->GetStandardPool(1));
    m_pContainer->Update(0.01f);
    ASSERT_EQ(m_pContainer->m_aBatches[0].GetBatchCount(), 2u);
    EXPECT_EQ(Pool(0)->BuildGeometry(&m_pContainer->m_aBatches[0], 0, -1), 1u);
    EXPECT_EQ(Pool(1)->BuildGeometry(&m_pContainer->m_aBatches[0], 1, -1), 1u);
    // The second pool starts a batch of its own: 4 * 300 = 1200 vertices. If it first filled the
    // 200 places left in batch 0, only 400 vertices would end up here.
    EXPECT_EQ(Resource(1)->GetSection(0)->m_pFirstPacket->m_uiVertexSpan, 1200u);
}

TEST_F(VParticleLifeTest, TheRenderListOverrideSetsTheListField)
{
    Put(1);
    m_pContainer->Update(0.01f);
    // Overrides 1 and 35 give the list one below, while 0 and 36 fall back to 31. The setting is
    // read at each BuildGeometry, so no Update is needed between the cases.
    const std::pair<int32_t, uint32_t> cases[] = {{0, 31}, {1, 0}, {35, 34}, {36, 31}};
    for (auto [iOverride, uiField] : cases)
    {
        m_pSystemDef->RenderListOverride = iOverride;
        m_pContainer->BuildGeometry();
        EXPECT_EQ(Resource(0)->GetSection(0)->GetQueue(), uiField) << iOverride;
    }
}

TEST_F(VParticleLifeTest, CornersCarryTheQuadTermsTileUvsAndClampedColours)
{
    m_pStyleDef->PosRotOffset = OvVector4(0.5f, 0.0f, 0.0f, 0.0f);
    Put(1);
    Row(OV_VSTREAM_POSITION, 0) = {1.0f, 2.0f, 3.0f, 0.0f};
    Row(OV_VSTREAM_BASE_SCALE, 0) = {2.0f, 3.0f, 1.0f, 0.0f};
    Row(OV_VSTREAM_SCALE, 0) = {2.0f, 3.0f, 1.0f, 0.0f};
    Row(OV_VSTREAM_TILE, 0) = {0.25f, 0.5f, 0.75f, 1.0f};
    m_pContainer->Update(0.01f);
    // Written between Update and BuildGeometry so that the out-of-range values reach the vertices
    // without the update touching them.
    Row(OV_VSTREAM_COLOUR, 0) = {1.2f, 0.5f, -0.3f, 1.0f};
    m_pContainer->BuildGeometry();
    ASSERT_EQ(Resource(0)->GetUvSetCount(), 2u);
    // All four vertices carry the particle's centre; the corner's offset travels separately in
    // texture coordinate set 1, and set 0 holds the tile.
    const auto* pPos = Stream<OvVParticleRow>(0, OV_STREAMS_POSITION);
    const auto* pCorner = Stream<float>(0, OV_STREAMS_TEXCOORD, 1);
    const auto* pTile = Stream<float>(0, OV_STREAMS_TEXCOORD, 0);
    const auto* pColour = Stream<uint32_t>(0, OV_STREAMS_COLOUR);
    const auto* pSecond = Stream<OvVParticleRow>(0, OV_STREAMS_NORMAL, 1);
    const auto* pIndex = Stream<uint16_t>(0, OV_STREAMS_INDEX);
    // No rotation: terms (2, 0, 0, 3); corner (u, v) gets (2 (u - 0.5), -3 v).
    const float corners[4][2] = {{-3.0f, 3.0f}, {1.0f, 3.0f}, {-3.0f, -3.0f}, {1.0f, -3.0f}};
    // The tile runs mirrored: corners on the negative x side take the right edge, 0.75, and the
    // others the left edge, 0.25.
    const float tiles[4][2] = {{0.75f, 0.5f}, {0.25f, 0.5f}, {0.75f, 1.0f}, {0.25f, 1.0f}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(pPos[k].z, 3.0f);
        EXPECT_FLOAT_EQ(pCorner[2 * k], corners[k][0]) << k;
        EXPECT_FLOAT_EQ(pCorner[2 * k + 1], corners[k][1]) << k;
        EXPECT_EQ(pTile[2 * k], tiles[k][0]) << k;
        EXPECT_EQ(pTile[2 * k + 1], tiles[k][1]) << k;
        // Packed as alpha, red, green, blue from the top byte. 0.5 * 255 = 127.5 is cut to 127,
        // which is 7F.
        EXPECT_EQ(pColour[k], 0xFFFF7F00u);   // 1.2 clamps to 255, -0.3 to 0
        EXPECT_EQ(pSecond[k].w, 1.0f);
    }
    // The two triangles share the diagonal from corner 0 to corner 3.
    const uint16_t indices[] = {0, 3, 1, 0, 2, 3};
    EXPECT_EQ(std::memcmp(pIndex, indices, sizeof(indices)), 0);
}

TEST_F(VParticleLifeTest, OwnCornerNormalsOnlyForAPreLitMaterialOnALitSystem)
{
    m_pFire->m_BasicState_m_uiState &= ~0x4u;
    Put(2);
    // Gives the second particle a different w. With both rows alike, normals of their own would
    // look the same as shared ones and the test could not tell them apart.
    Row(OV_VSTREAM_POSITION, 1).w = 1.0f;
    // Updates and rebuilds each time, so that the changed flags reach the vertices. Vertex 4 is
    // the first corner of the second quad and is compared with the first corner of the first.
    const auto normalsDiffer = [this] {
        m_pContainer->Update(0.01f);
        m_pContainer->BuildGeometry();
        const auto* pNormal = Stream<OvVParticleRow>(0, OV_STREAMS_NORMAL, 0);
        return std::fabs(pNormal[0].x - pNormal[4].x) > 1e-4f;
    };
    EXPECT_FALSE(normalsDiffer());
    m_pSystemDef->LitParticles = 1;
    EXPECT_FALSE(normalsDiffer());
    m_pFire->m_BasicState_m_uiState |= 0x4u;   // "PreLit"
    EXPECT_TRUE(normalsDiffer());
    // Camera-facing normals are unit length and lean towards the viewer.
    const auto* pNormal = Stream<OvVParticleRow>(0, OV_STREAMS_NORMAL, 0);
    EXPECT_NEAR(pNormal[0].x * pNormal[0].x + pNormal[0].y * pNormal[0].y + pNormal[0].z * pNormal[0].z +
                    pNormal[0].w * pNormal[0].w,
                1.0f, 1e-5f);
}

TEST_F(VParticleLifeTest, DebugDrawShowsAtMost200CrossesFirstPoolsFirst)
{
    // Has to exist before DebugDraw; the calls end up in it without being passed to the container.
    OvRecordingDebugManager debug;
    Put(150);
    OvVParticlePoolBase* pSecond = m_pContainer->CreatePool();
    m_pContainer->m_Pools.Append(static_cast<void*>(pSecond));
    pSecond->Init();
    Put(150, m_pContainer->GetStandardPool(1));
    // Red 2.0 clamps to FF and blue 0.5 becomes 7F, so the first recorded call can be recognised
    // as row 0 of the first pool.
    Row(OV_VSTREAM_COLOUR, 0) = {2.0f, 0.0f, 0.5f, 1.0f};
    m_pContainer->DebugDraw();
    ASSERT_EQ(debug.m_Calls.size(), 200u);
    EXPECT_EQ(debug.m_Calls[0].m_Colours[0], 0xFFFF007Fu);
    EXPECT_FLOAT_EQ(debug.m_Calls[0].m_Values[0], 0.1f);
}

// --- Batches ------------------------------------------------------------------------------

TEST_F(VParticleLifeTest, BatchesAreNamedDisabledBelowTheSystemAndGrowByTheirRule)
{
    OvVParticleBufferedEntityBatch& rBatch = m_pContainer->m_aBatches[0];
    rBatch.AddBatch();
    ASSERT_EQ(rBatch.GetBatchCount(), 1u);
    const std::string name = rBatch.GetDefinition(0)->GetNameOrDefault();
    // The prefix has nine characters and the number eight, so the batch's index begins at position
    // 17.
    ASSERT_EQ(name.size(), std::strlen("BatchEnt_00000000_0_"));
    EXPECT_EQ(name.rfind("BatchEnt_", 0), 0u);
    EXPECT_EQ(name.substr(17), "_0_");
    OvSgEntityNode* pInstance = rBatch.GetInstance(0);
    EXPECT_EQ(pInstance->m_pParent, m_pSystem);
    // A new instance hangs below the system but stays disabled until EndFrame.
    EXPECT_FALSE(pInstance->m_uiBaseFlags & Bnf_Enabled);
    EXPECT_FALSE(pInstance->m_uiTransformFlags & OV_TF_INHERIT_TRANSFORM);
    EXPECT_EQ(rBatch.GetDefinition(0)->m_uiRenderFlags & 0x01402019u, 0x01402019u);
    // Sized for a full batch from the start: 500 quads with 4 vertices and 6 indices each.
    EXPECT_EQ(Resource(0)->GetVertexCount(), 2000u);
    EXPECT_EQ(Resource(0)->GetIndexCount(), 3000u);
    EXPECT_EQ(Resource(0)->GetNormalStreamCount(), 2u);
    EXPECT_EQ(rBatch.m_Definitions.m_uiCapacity, 4u);
    for (int i = 0; i < 4; ++i)
        rBatch.AddBatch();
    // The fifth entry no longer fits the first capacity of 4, which then grows to 6.
    EXPECT_EQ(rBatch.m_Instances.m_uiCapacity, 6u);
    EXPECT_EQ(std::string(rBatch.GetDefinition(4)->GetNameOrDefault()).substr(17), "_4_");

    // The end of the frame enables them; Update clears ActiveRender on batches left empty.
    m_pManager->EndFrame();
    EXPECT_TRUE(rBatch.GetInstance(4)->m_uiBaseFlags & Bnf_Enabled);
    // Ten particles need one batch out of five, so batch 1 must lose its render flag; otherwise it
    // could still draw old contents.
    Put(10);
    m_pContainer->Update(0.01f);
    m_pContainer->BuildGeometry();
    EXPECT_TRUE(rBatch.GetInstance(0)->m_uiBaseFlags & Bnf_ActiveRender);
    EXPECT_FALSE(rBatch.GetInstance(1)->m_uiBaseFlags & Bnf_ActiveRender);

    // Reset empties the batches and keeps the material.
    m_pContainer->Reset();
    EXPECT_EQ(rBatch.GetBatchCount(), 0u);
    EXPECT_EQ(m_pContainer->m_pMaterial, m_pFire);
    // The batch instances are no longer below the system: its first child is either nothing or the
    // emitter.
    EXPECT_EQ(m_pSystem->m_pFirstChild == nullptr || m_pSystem->m_pFirstChild == m_pEmitter, true);

    // Without a material nothing is made.
    OvVParticleBufferedEntityBatch bare;
    bare.AddBatch();
    EXPECT_EQ(bare.GetBatchCount(), 0u);
}

TEST_F(VParticleLifeTest, TheMaterialsStagesDecideTheUvSetsAndSetParentMovesInstances)
{
    OvDefMaterialNode* pStaged = m_Scene.Material("Staged");
    const uint32_t sets[] = {0, 1, 1};
    for (uint32_t uiSet : sets)
        pStaged->m_Stages[uint32_t(pStaged->AddStage())].m_uiFlags = uiSet << 12;
    OvVParticleBufferedEntityBatch batch;
    // A batch used without a container needs its material and parent set by hand before AddBatch,
    // which makes nothing when the material is missing.
    batch.m_pMaterial = pStaged;
    batch.SetParent(m_pSystem);
    batch.AddBatch();
    ASSERT_EQ(batch.GetBatchCount(), 1u);
    EXPECT_EQ(batch.GetDefinition(0)->GetRuntimeResource()->GetUvSetCount(), 3u);
    // Setting the same parent again must leave the instances attached; a different parent then
    // takes over those that already exist.
    batch.SetParent(m_pSystem);
    EXPECT_EQ(batch.GetInstance(0)->m_pParent, m_pSystem);
    batch.SetParent(m_pEmitter);
    EXPECT_EQ(batch.GetInstance(0)->m_pParent, m_pEmitter);
    batch.Clear();
    EXPECT_EQ(batch.GetBatchCount(), 0u);
    EXPECT_EQ(m_pEmitter->m_pFirstChild == nullptr || m_pEmitter->m_pFirstChild == m_pStyle, true);
}

TEST_F(VParticleLifeTest, DetachReleasesOnlyItsOwnMaterialReference)
{
    // Taken as a difference, so the test doesn't depend on how many other holders the material
    // has. Exactly one reference goes, and the style definition keeps its pointer.
    const int32_t iBefore = m_pFire->GetRefCount();
    m_pSystem->DeleteRuntimeData();
    EXPECT_EQ(m_pFire->GetRefCount(), iBefore - 1);
    EXPECT_EQ(m_pStyleDef->ReferenceMaterial, m_pFire);
}

// --- Frame --------------------------------------------------------------------------------

TEST_F(VParticleLifeTest, TheSystemsLateUpdateAppliesItsForcesThenUpdates)
{
    OvClockManager* pClock = OvClockManager::Get();
    ASSERT_NE(pClock, nullptr);
    // LateUpdate takes no step argument; it uses the clock's frame time, set here to 0.5 s.
    pClock->m_fFrameTime = 0.5f;
    auto* pForce = m_Scene.Make<PushForce>(m_Scene.Def<PushForceDef>("ForceDef"), "Force", m_pSystem);
    Put(1);
    m_pSystem->LateUpdate();
    EXPECT_EQ(pForce->m_iCalls, 1);
    // The pushed velocity moved the particle in the same update.
    EXPECT_FLOAT_EQ(Row(OV_VSTREAM_POSITION, 0).x, 0.5f);
    EXPECT_FLOAT_EQ(Row(OV_VSTREAM_LIFE, 0).x, 0.5f);
    // Render fills the batch that the late update prepared, which is why it comes second.
    m_pSystem->Render();
    EXPECT_TRUE(m_pContainer->m_aBatches[0].GetInstance(0)->m_uiBaseFlags & Bnf_ActiveRender);
}
