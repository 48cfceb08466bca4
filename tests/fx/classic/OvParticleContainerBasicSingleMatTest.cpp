// The basic single-material type: strips of up to 500 quads read back from the
// primitive manager's sections and streams, dead and hidden particles kept as
// empty quads, one definition drawing all, and the type's tile and mirror rules.
// Then the 2D type, which lives as the Basic type does and draws nothing.
#include <memory>

#include "../OvClassicParticleTestSupport.h"
#include "OvBatchedTypeTest.h"
#include "OvEmitterTestSupport.h"
#include "fx/OvParticleAttributeVolume.h"
#include "fx/OvParticleCollision.h"
#include "fx/OvParticleForce.h"
#include "fx/classic/OvDef2DParticleNode.h"
#include "fx/classic/OvDefBasicSingleMatParticleNode.h"
#include "fx/classic/OvParticleContainerBasicSingleMat.h"
#include "fx/classic/OvSg2DParticleNode.h"
#include "fx/classic/OvSgBasicSingleMatParticleNode.h"
#include "render/debug/OvDebugTestFixture.h"

using namespace fxtest;

namespace
{
using SingleMatTest = BatchedTypeTest<OvDefBasicSingleMatParticleNode, OvSgBasicSingleMatParticleNode>;
}  // namespace

TEST_F(SingleMatTest, ParticlesGoIntoStripsOfUpTo500Quads)
{
    struct Case
    {
        uint32_t uiParticles;
        std::vector<uint32_t> vertices;
    };
    const Case aCases[] = {{1, {4}}, {2, {10}}, {500, {2998}}, {501, {2998, 4}}, {1000, {2998, 2998}}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.uiParticles);
        Pool().Clear();
        for (uint32_t i = 0; i < c.uiParticles; ++i)
            Add(m_pA, OvVector3(float(i), 0, 5));
        const std::vector<Drawn> drawn = Render();
        ASSERT_EQ(drawn.size(), c.vertices.size());
        for (size_t k = 0; k < drawn.size(); ++k)
        {
            EXPECT_EQ(drawn[k].Kind(), OV_PRIM_TRIANGLE_STRIP);
            EXPECT_EQ(drawn[k].Vertices(), c.vertices[k]);
            EXPECT_EQ(drawn[k].Primitives(), c.vertices[k] - 2);
            EXPECT_EQ(drawn[k].List(), 4u);
            EXPECT_EQ(drawn[k].Material(), m_pDebug);
            for (uint32_t v = 0; v < c.vertices[k]; v += 97)
                EXPECT_EQ(drawn[k].Index(v), drawn[k].pPacket->m_Record.m_uiFirstVertex + v) << "indices count up";
        }
    }
    // Two quads joined by a copy of the first's last and the second's first vertex.
    Pool().Clear();
    Add(m_pA, OvVector3(0, 0, 5));
    Add(m_pA, OvVector3(3, 0, 5));
    const Drawn d = Render()[0];
    const OvVector3 P0(0, 0, 5), P1(3, 0, 5), A(1, 0, 0), B(0, 2, 0);
    const OvVector3 aExpected[10] = {P0 + A + B, P0 - A + B, P0 + A - B, P0 - A - B, P0 - A - B,
                                     P1 + A + B, P1 + A + B, P1 - A + B, P1 + A - B, P1 - A - B};
    const float afU[10] = {0.1f, 0.3f, 0.1f, 0.3f, 0.3f, 0.1f, 0.1f, 0.3f, 0.1f, 0.3f};
    const float afV[10] = {0.4f, 0.4f, 0.2f, 0.2f, 0.2f, 0.4f, 0.4f, 0.4f, 0.2f, 0.2f};
    for (uint32_t v = 0; v < 10; ++v)
    {
        SCOPED_TRACE(v);
        ExpectVectorNear(d.Position(v), aExpected[v]);
        EXPECT_EQ(d.Colour(v), 0x80402010u);
        EXPECT_EQ(d.Uv(v)[0], afU[v]);
        EXPECT_EQ(d.Uv(v)[1], afV[v]);
    }
}

TEST_F(SingleMatTest, DeadAndHiddenParticlesKeepTheirPlaceAsEmptyQuads)
{
    Add(m_pA, OvVector3(1, 1, 5));
    Add(m_pA, OvVector3(2, 2, 5))->m_uiState = OV_PARTICLE_STATE_DEAD;
    Add(m_pA, OvVector3(3, 3, 5))->SetDrawn(false);
    const std::vector<Drawn> drawn = Render();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].Vertices(), 16u) << "every batch writes what it reserved";
    for (uint32_t v = 5; v < 16; ++v)
    {
        if (v == 5 || v == 10 || v == 11)   // copies of drawn or empty corners at the joins
            continue;
        SCOPED_TRACE(v);
        ExpectVectorNear(drawn[0].Position(v), OvVector3(0, 0, 0));
        EXPECT_EQ(drawn[0].Colour(v), 0u);
    }
    EXPECT_EQ(drawn[0].Uv(7)[0], 0.3f) << "the UVs still come from the record";
}

TEST_F(SingleMatTest, TheFirstRecordsDefinitionDrawsAllWhileEachKeepsItsColour)
{
    m_pDefB->RenderListOverride = 3;
    m_pB->m_State.m_Colours.ColourAdd = OvVector4(1.0f, 0.0f, 0.0f, 0.0f);
    Add(m_pB, OvVector3(0, 0, 5));
    Add(m_pA, OvVector3(1, 0, 5));
    EXPECT_EQ(m_pRig->m_pSystem->GetPool(uint32_t(OvSgBasicSingleMatParticleNode::s_iPoolIndex))->GetLiveCount(), 2u)
        << "both definitions share the system's one container";
    std::vector<Drawn> drawn = Render();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].List(), 2u) << "B's list, B owning the record at position 0";
    EXPECT_NE(drawn[0].Material(), m_pDebug);
    EXPECT_EQ(drawn[0].Colour(0), 0x80FF2010u) << "B's ColourAdd on B's particle";
    EXPECT_EQ(drawn[0].Colour(5), 0x80402010u) << "A's particle keeps its own";
    // B's record dies and goes: A's record moves to position 0 and A's definition draws.
    Pool().GetRecord(0)->m_uiState = OV_PARTICLE_STATE_DEAD;
    m_pRig->Step();
    drawn = Render();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].List(), 4u);
    EXPECT_EQ(drawn[0].Material(), m_pDebug);
}

TEST_F(SingleMatTest, TileToUseAndTheMirrorMapping)
{
    ScriptedRand rand;
    OvDefBasicSingleMatParticleNode& d = *m_pDefA;
    d.AnimTexDim = 4;
    d.TileAsTexture = 1;
    d.TileToUse = 5;
    struct Case
    {
        const char* pcWhat;
        uint32_t uiFlipU, uiFlipV, uiRandomU;
        std::vector<int> draws;   // after colour (4) and scale (3): the two tile draws, then the mirror
        float afUV[4];
    };
    const Case aCases[] = {
        {"no flips: state 0 swaps V", 0, 0, 0, {}, {0.25f, 0.75f, 0.5f, 0.5f}},
        {"FlipV: state 2 leaves it", 0, 1, 0, {}, {0.25f, 0.5f, 0.5f, 0.75f}},
        {"FlipU: state 1 swaps U", 1, 0, 0, {}, {0.5f, 0.5f, 0.25f, 0.75f}},
        {"FlipU and FlipV: state 3 swaps both", 1, 1, 0, {}, {0.5f, 0.75f, 0.25f, 0.5f}},
        {"RandomiseU alone, odd: FlipV has no effect", 0, 1, 1, {0, 0, 1}, {0.5f, 0.5f, 0.25f, 0.75f}},
        {"RandomiseU alone, even", 0, 1, 1, {0, 0, 2}, {0.25f, 0.75f, 0.5f, 0.5f}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcWhat);
        d.FlipU = c.uiFlipU, d.FlipV = c.uiFlipV, d.RandomiseU = c.uiRandomU;
        rand.Queue({0, 0, 0, 0, 0, 0, 0});
        for (int iDraw : c.draws)
            rand.Queue({iDraw});
        Pool().Clear();
        m_pA->SpawnParticle(m_pRig->m_pEmitter);
        ASSERT_EQ(Pool().GetLiveCount(), 1u);
        const float* uv = Pool().GetRecord(0)->m_afUV;
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(uv[i], c.afUV[i]) << i;
    }
}

namespace
{
// The 2D type, under the same rig: its particles live as Basic ones and draw nothing.
class Particle2DTest : public SingleMatTest
{
};

// A local force that lifts every particle it meets.
class LiftForce : public OvSgParticleForceBase
{
public:
    void Apply(OvSgBasicParticle* pParticle) override
    {
        ++m_iCalls;
        pParticle->m_Velocity.y += 1.0f;
    }
    int m_iCalls = 0;
};
}  // namespace

TEST_F(Particle2DTest, A2DSystemLivesAsBasicParticlesAndSubmitsNothing)
{
    auto* pDef = m_pScene->Def<OvDef2DParticleNode>("Def2D");
    pDef->MaxInstancesDefault = 3;
    pDef->MinLife = pDef->MaxLife = 0.25f;
    pDef->AssignMaterial(m_pDebug);
    auto* p2D = m_pRig->Type<OvSg2DParticleNode>(pDef, "2D");
    m_pA->m_uiBaseFlags &= ~Bnf_Enabled;
    m_pB->m_uiBaseFlags &= ~Bnf_Enabled;
    auto* pForce = new LiftForce;
    pForce->AddRef();
    m_pScene->m_Held.push_back(pForce);
    pForce->m_pSystem = m_pRig->m_pSystem;
    m_pRig->m_pSystem->m_LocalForces.Append(static_cast<void*>(pForce));

    const auto& rPool = *m_pRig->m_pSystem->GetPool(uint32_t(OvSg2DParticleNode::s_iPoolIndex));
    for (int i = 0; i < 5; ++i)
        p2D->SpawnParticle(m_pRig->m_pEmitter);
    EXPECT_EQ(rPool.GetLiveCount(), 3u) << "MaxInstancesDefault in live records";
    EXPECT_EQ(p2D->m_iLiveCount, 3);
    EXPECT_TRUE(Render().empty()) << "no geometry of its own";
    // Dead past 0.25 s in the third update; the fourth removes two, the record
    // moved into the first freed slot going in the fifth, as Basic records do.
    const std::vector<uint32_t> expected = {3, 3, 3, 1, 0};
    for (uint32_t uiCount : expected)
    {
        m_pRig->Step();
        EXPECT_EQ(rPool.GetLiveCount(), uiCount);
    }
    EXPECT_EQ(p2D->m_iLiveCount, 0);
    EXPECT_EQ(pForce->m_iCalls, 6) << "the system's force met each particle in its two living updates";
    pDef->ReleaseMaterial();
    m_pRig->m_pSystem->m_LocalForces.RemoveAt(0);
    pForce->m_pSystem = nullptr;
}
