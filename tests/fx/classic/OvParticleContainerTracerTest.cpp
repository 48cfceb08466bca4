// The Tracer and 2D tracer types: the history (spawn, one sample a frame, the
// fixed 2D step, reuse, dead and moved records), the ribbons read back from
// the primitive manager (widths, tapers, V layouts, flips, system space, no
// material) and the debug markers.
#include <memory>

#include "../OvClassicParticleTestSupport.h"
#include "OvBatchedTypeTest.h"
#include "OvEmitterTestSupport.h"
#include "core/OvFrameBufferIndex.h"
#include "fx/OvDefParticleSystemNode.h"
#include "fx/classic/OvDef2DTracerParticleNode.h"
#include "fx/classic/OvDefTracerParticleNode.h"
#include "fx/classic/OvParticleContainer2DTracer.h"
#include "fx/classic/OvParticleContainerTracer.h"
#include "fx/classic/OvSg2DTracerParticleNode.h"
#include "fx/classic/OvSgTracerParticleNode.h"
#include "render/OvEntityStandIns.h"
#include "render/gl/OvMaterialManager.h"

using namespace fxtest;

namespace
{
// Shared by both tracer types, which differ in node, pool and record class but keep their history
// in the same form. AddTracer lays out a history by hand for the drawing tests, while SpawnOne
// goes through the emitter for tests of how the history is filled and advanced. Members of the
// base need this-> because the base depends on the template parameters.
template <class TDef, class TSg, class TPool, class TRecord>
class TracerTypeTest : public BatchedTypeTest<TDef, TSg>
{
protected:
    TPool& TPoolOf() const
    {
        // Unchecked cast: TPool has to be the class of the pool registered under TSg's index.
        return *static_cast<TPool*>(this->m_pRig->m_pSystem->GetPool(uint32_t(TSg::s_iPoolIndex)));
    }
    // A drawn record of A at P whose history runs back along dx per point.
    TRecord* AddTracer(const OvVector3& P, const OvVector3& dx, float w)
    {
        TRecord* p = this->Fill(TPoolOf().Take(), this->m_pA, P);
        p->m_Scale = OvVector3(w, w, w);
        p->m_afUV[0] = p->m_afUV[1] = 0.0f;
        p->m_afUV[2] = p->m_afUV[3] = 1.0f;
        for (int k = 0; k < OV_TRACER_HISTORY; ++k)
            p->m_aHistory[k] = P - dx * float(k + 1);
        return p;
    }
    // The spawn of one particle of A only, moving at v.
    TRecord* SpawnOne(const OvVector3& v)
    {
        // B stays disabled for the rest of the test, so later spawns also add only records of A.
        this->m_pB->m_uiBaseFlags &= ~Bnf_Enabled;
        this->m_pRig->m_pEmitter->m_Velocity = v;
        this->m_pRig->Spawn();
        // Relies on a new record going to the end of the live list. Null means that nothing was
        // spawned, so callers assert on it.
        return TPoolOf().GetLiveCount() ? TPoolOf().GetRecord(TPoolOf().GetLiveCount() - 1) : nullptr;
    }
    // The centre and half-width of pair k of a drawn ribbon.
    static OvVector3 Centre(const Drawn& d, uint32_t k) { return (d.Position(2 * k) + d.Position(2 * k + 1)) * 0.5f; }
    // A length has no sign, so a ribbon with its sides swapped would pass here; the tests compare
    // the two vertices separately for that.
    static float HalfWidth(const Drawn& d, uint32_t k) { return (d.Position(2 * k + 1) - d.Position(2 * k)).Length() * 0.5f; }
};

using TracerTest =
    TracerTypeTest<OvDefTracerParticleNode, OvSgTracerParticleNode, OvParticleContainerTracer, OvSgTracerParticle>;
using Tracer2DTest = TracerTypeTest<OvDef2DTracerParticleNode, OvSg2DTracerParticleNode, OvParticleContainer2DTracer,
                                    OvSg2DTracerParticle>;
}  // namespace

// --- Tracer ---------------------------------------------------------------------------------------

TEST_F(TracerTest, ANewParticlesRibbonCollapsesOntoItsPosition)
{
    // A width other than zero shows that the collapse comes from the history lying on the
    // position, not from an empty scale.
    m_pDefA->SclMin = m_pDefA->SclMax = OvVector3(0.5f, 0.5f, 0.5f);
    m_pRig->m_pEmitter->GetWorldMatrix(FrameBufferIndex.load()).SetTranslation(OvVector3(1, 2, 7));
    OvSgTracerParticle* p = SpawnOne(OvVector3(1, 0, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_pOwner, m_pA);
    for (const OvVector3& h : p->m_aHistory)
        ExpectVectorNear(h, OvVector3(1, 2, 7));
    const std::vector<Drawn> drawn = Render();
    ASSERT_EQ(drawn.size(), 1u);
    const Drawn& d = drawn[0];
    EXPECT_EQ(d.Kind(), OV_PRIM_TRIANGLE_STRIP);
    // Eight pairs of vertices: a cap, the head, five history points and another cap. A strip of 16
    // vertices makes 16 - 2 = 14 triangles.
    EXPECT_EQ(d.Vertices(), 16u);
    EXPECT_EQ(d.Primitives(), 14u);
    EXPECT_EQ(d.List(), 4u);
    EXPECT_EQ(d.Material(), m_pDebug);
    for (uint32_t k = 0; k < 16; ++k)
    {
        SCOPED_TRACE(k);
        ExpectVectorNear(d.Position(k), OvVector3(1, 2, 7));
        EXPECT_EQ(d.Index(k), d.pPacket->m_Record.m_uiFirstVertex + k);
        EXPECT_EQ(d.Colour(k), p->m_uiColour);
    }
}

TEST_F(TracerTest, OneSampleAFrameOnceTheStepLengthIsReached)
{
    m_pDefA->HistStepLength = 0.01f;
    // A frame more than three times the step length, to show that the timer does not catch up with
    // several samples.
    m_pRig->m_pSystem->m_fFixedStep = 0.033f;
    OvSgTracerParticle* p = SpawnOne(OvVector3(10, 0, 0));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        const OvVector3 before = p->m_Position;
        const OvVector3 h0 = p->m_aHistory[0];
        m_pRig->Step();
        // The sample is the position from before this frame's move, so the newest history point
        // trails the head by one frame.
        ExpectVectorNear(p->m_aHistory[0], before);
        ExpectVectorNear(p->m_aHistory[1], h0);
        EXPECT_EQ(p->m_fHistoryTimer, 0.0f) << "restarted from 0, not from the excess";
    }
    // Below the step length the timer only gathers.
    m_pRig->m_pSystem->m_fFixedStep = 0.004f;
    const OvVector3 h0 = p->m_aHistory[0];
    m_pRig->Step();
    m_pRig->Step();
    ExpectVectorNear(p->m_aHistory[0], h0);
    EXPECT_FLOAT_EQ(p->m_fHistoryTimer, 0.008f);
    m_pRig->Step();
    EXPECT_EQ(p->m_fHistoryTimer, 0.0f);
}

TEST_F(TracerTest, HalfWidthsTapersAndTheTwoVLayouts)
{
    const OvVector3 P(0, 0, 10);
    OvSgTracerParticle* p = AddTracer(P, OvVector3(1, 0, 0), 0.5f);
    struct Case
    {
        const char* pcWhat;
        uint32_t uiTaper;
        uint32_t uiMode;
        float afWidth[8];   // in units of w
        float afV[8];
    };
    const Case aCases[] = {
        {"plain", 0, 0, {1, 1, 1, 1, 1, 1, 1, 1}, {0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1}},
        {"tapered", 1, 0, {1, 1, 0.875f, 0.75f, 0.625f, 0.5f, 0.375f, 0.375f}, {0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1}},
        {"stepped", 0, 1, {1, 1, 1, 1, 1, 1, 1, 1}, {0, 0.5f, 0.5625f, 0.625f, 0.6875f, 0.75f, 0.8125f, 1}},
        {"mode 7 steps as 1", 0, 7, {1, 1, 1, 1, 1, 1, 1, 1}, {0, 0.5f, 0.5625f, 0.625f, 0.6875f, 0.75f, 0.8125f, 1}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcWhat);
        m_pDefA->TracerTaper = c.uiTaper;
        m_pDefA->TracerUvMode = c.uiMode;
        // Both settings are read from the definition when the ribbon is drawn, so the same record
        // serves all cases. If nothing is drawn, at throws instead of reading past the vector.
        const Drawn d = Render().at(0);
        // Centres: a cap w ahead, the head, H0 .. H4, a cap w beyond H4.
        const float afX[8] = {0.5f, 0, -1, -2, -3, -4, -5, -5.5f};
        for (uint32_t k = 0; k < 8; ++k)
        {
            SCOPED_TRACE(k);
            ExpectVectorNear(Centre(d, k), OvVector3(afX[k], 0, 10));
            EXPECT_NEAR(HalfWidth(d, k), 0.5f * c.afWidth[k], 1e-5f);
            // Side = D x L = (-1, 0, 0) x (0, 0, 1) = (0, 1, 0): the even vertex below.
            EXPECT_LT(d.Position(2 * k).y, d.Position(2 * k + 1).y);
            EXPECT_FLOAT_EQ(d.Uv(2 * k)[1], c.afV[k]);
            EXPECT_FLOAT_EQ(d.Uv(2 * k + 1)[1], c.afV[k]);
            EXPECT_EQ(d.Uv(2 * k)[0], 0.0f);
            EXPECT_EQ(d.Uv(2 * k + 1)[0], 1.0f);
        }
    }
    // Flip U swaps the sides of the texture; flip V mirrors the layout.
    m_pDefA->TracerUvMode = 0;
    // The two low bits are separate flips, 1 for U and 2 for V, so 3 applies both.
    p->SetFlipState(3);
    const Drawn d = Render().at(0);
    for (uint32_t k = 0; k < 16; ++k)
        EXPECT_EQ(d.Uv(k)[0], (k & 1) ? 0.0f : 1.0f) << k;
    EXPECT_EQ(d.Uv(0)[1], 1.0f);
    EXPECT_EQ(d.Uv(15)[1], 0.0f);
    // Dead and hidden records draw nothing; dying ones are drawn.
    p->m_uiState = OV_PARTICLE_STATE_DEAD;
    EXPECT_TRUE(Render().empty());
    p->m_uiState = OV_PARTICLE_STATE_DYING;
    EXPECT_EQ(Render().size(), 1u);
    p->SetDrawn(false);
    EXPECT_TRUE(Render().empty());
}

TEST_F(TracerTest, AReusedRecordKeepsItsTimerAndAMovedRecordWaitsAFrame)
{
    // Long enough that no sample is taken in this test, so the timers simply add up the frame
    // times.
    m_pDefA->HistStepLength = 1.0f;
    OvSgTracerParticle* pDead = AddTracer(OvVector3(0, 0, 5), OvVector3(), 0.1f);
    OvSgTracerParticle* pKept = AddTracer(OvVector3(0, 0, 5), OvVector3(), 0.1f);
    OvSgTracerParticle* pMoved = AddTracer(OvVector3(0, 0, 5), OvVector3(), 0.1f);
    // Records from AddTracer are not counted on their node here, so the count is raised by hand
    // for the removal of the dead one to lower.
    ++m_pA->m_iLiveCount;
    pDead->m_uiState = OV_PARTICLE_STATE_DEAD;
    m_pRig->Step();
    ASSERT_EQ(TPoolOf().GetLiveCount(), 2u);
    // The last record fills the gap at index 0 by changing its place in the list, not by copying
    // its contents: the pointer is the same. The update has already passed that index, so this
    // record misses the frame.
    EXPECT_EQ(TPoolOf().GetRecord(0), pMoved);
    EXPECT_EQ(pMoved->GetIndex(), 0u);
    EXPECT_FLOAT_EQ(pKept->m_fHistoryTimer, 0.1f);
    EXPECT_EQ(pMoved->m_fHistoryTimer, 0.0f) << "moved into the freed place: not updated this frame";
    EXPECT_FLOAT_EQ(pDead->m_fHistoryTimer, 0.1f) << "its timer still ran in the frame it went";
    m_pRig->Step();
    EXPECT_FLOAT_EQ(pMoved->m_fHistoryTimer, 0.1f);
    // Handed out again, the record keeps its timer.
    OvSgTracerParticle* pNew = SpawnOne(OvVector3());
    // The freed record must be the one handed out, or the timer check would not be about reuse. A
    // spawn refills the history but leaves the timer as it was.
    ASSERT_EQ(pNew, pDead);
    EXPECT_FLOAT_EQ(pNew->m_fHistoryTimer, 0.1f);
}

TEST_F(TracerTest, SystemSpaceRibbonsAreCarriedIntoTheWorldWhole)
{
    m_pRig->m_pSystemDef->SystemSpace = 1;
    m_pRig->m_pSystem->WorldMatrix().SetTranslation(OvVector3(100, 0, 0));
    // A step length of 0 takes a sample on every update.
    m_pDefA->HistStepLength = 0.0f;
    OvSgTracerParticle* p = SpawnOne(OvVector3(10, 0, 0));
    ASSERT_NE(p, nullptr);
    const OvVector3 start = p->m_Position;
    m_pRig->Step();
    // Samples stay in the system's space.
    ExpectVectorNear(p->m_aHistory[0], start);
    const Drawn d = Render().at(0);
    // The system's offset of 100 is added only for drawing. Pair 1 is the head, pair 2 is H0 and
    // pair 6 is H4; the last two agree because the spawn filled the whole history with the start
    // position.
    ExpectVectorNear(Centre(d, 1), p->m_Position + OvVector3(100, 0, 0));
    ExpectVectorNear(Centre(d, 2), start + OvVector3(100, 0, 0));
    ExpectVectorNear(Centre(d, 6), start + OvVector3(100, 0, 0));
}

TEST_F(TracerTest, WithoutAnyMaterialNothingIsDrawn)
{
    // A precondition: a default material could otherwise stand in for the missing one and the
    // ribbon would be drawn.
    ASSERT_EQ(m_pMaterials->GetDefaultMaterial(), nullptr);
    OvSgTracerParticle* p = AddTracer(OvVector3(0, 0, 5), OvVector3(1, 0, 0), 0.1f);
    // Drawing takes the material through the record's owner, so moving the record to B is enough
    // to leave it without one.
    p->m_pOwner = m_pB;
    EXPECT_TRUE(Render().empty());
}

TEST_F(TracerTest, TheTracerMarksItsNodeAndThe2DTracerDrawsNothing)
{
    auto* p2DDef = m_pScene->Def<OvDef2DTracerParticleNode>("Def2D");
    OvSgBasicParticleNode* p2D = m_pRig->Type<OvSg2DTracerParticleNode>(p2DDef, "Flat");
    // The text recorder is shared global state, so it is put back to its default before the test
    // and again at the end to keep entries from crossing between tests.
    OvGetDebugTextStandIn() = OvDebugTextStandIn();
    OvGetDebugTextStandIn().m_bRecording = true;
    p2D->DebugRender();
    EXPECT_TRUE(OvGetDebugTextStandIn().m_Entries.empty());
    m_pA->DebugRender();
    ASSERT_EQ(OvGetDebugTextStandIn().m_Entries.size(), 1u);
    EXPECT_EQ(OvGetDebugTextStandIn().m_Entries[0].m_Text, "\xF1");
    OvGetDebugTextStandIn() = OvDebugTextStandIn();
}

// --- 2D tracer ------------------------------------------------------------------------------------

TEST_F(Tracer2DTest, ARibbonAlongXTrailsThroughTheLastFivePositions)
{
    m_pDefA->SclMin = m_pDefA->SclMax = OvVector3(0.1f, 0.1f, 0.1f);
    OvSg2DTracerParticle* p = SpawnOne(OvVector3(10, 0, 0));   // 1 unit per 0.1 s update
    ASSERT_NE(p, nullptr);
    // Six moves of 1 unit take the particle from x = 0 to 6 and push the spawn position out of the
    // history, which then holds 5, 4, 3, 2 and 1.
    for (int i = 0; i < 6; ++i)
        m_pRig->Step();
    ExpectVectorNear(p->m_Position, OvVector3(6, 0, 0));
    struct Case
    {
        uint32_t uiTaper;
        float afHalf[8];
    };
    const Case aCases[] = {{0, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}},
                           {1, {0.1f, 0.1f, 0.0875f, 0.075f, 0.0625f, 0.05f, 0.0375f, 0.0f}}};
    // The caps reach one half-width, 0.1, beyond the head and beyond the oldest sample.
    const float afX[8] = {6.1f, 6, 5, 4, 3, 2, 1, 0.9f};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.uiTaper);
        m_pDefA->TracerTaper = c.uiTaper;
        const Drawn d = Render().at(0);
        EXPECT_EQ(d.Vertices(), 16u);
        EXPECT_EQ(d.Primitives(), 14u);
        for (uint32_t k = 0; k < 8; ++k)
        {
            SCOPED_TRACE(k);
            // Side (D.y, -D.x, 0) = (0, 1, 0): the even vertex below the path.
            ExpectVectorNear(d.Position(2 * k), OvVector3(afX[k], -c.afHalf[k], 0));
            ExpectVectorNear(d.Position(2 * k + 1), OvVector3(afX[k], c.afHalf[k], 0));
        }
    }
}

TEST_F(Tracer2DTest, TheVLayoutsAndTheFlips)
{
    OvSg2DTracerParticle* p = AddTracer(OvVector3(0, 0, 5), OvVector3(1, 0, 0), 0.1f);
    p->m_afUV[0] = 0.25f;   // the 2D ribbon always spans the whole texture
    struct Case
    {
        uint32_t uiMode;
        uint32_t uiFlip;
        float afU[2];
        float afV[8];
    };
    const Case aCases[] = {
        {0, 0, {0, 1}, {1, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0}},
        {3, 0, {0, 1}, {1, 0.5f, 0.4375f, 0.375f, 0.3125f, 0.25f, 0.0625f, 0}},
        {0, 2, {0, 1}, {0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1}},
        {1, 1, {1, 0}, {1, 0.5f, 0.4375f, 0.375f, 0.3125f, 0.25f, 0.0625f, 0}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.uiMode << " " << c.uiFlip);
        m_pDefA->TracerUvMode = c.uiMode;
        p->SetFlipState(c.uiFlip);
        const Drawn d = Render().at(0);
        for (uint32_t k = 0; k < 16; ++k)
        {
            EXPECT_FLOAT_EQ(d.Uv(k)[0], c.afU[k & 1]) << k;
            EXPECT_FLOAT_EQ(d.Uv(k)[1], c.afV[k / 2]) << k;
        }
    }
}

TEST_F(Tracer2DTest, TheHistoryShiftsEveryMillisecondForRecordsInEveryState)
{
    OvSg2DTracerParticle* p = AddTracer(OvVector3(0, 0, 5), OvVector3(1, 0, 0), 0.1f);
    p->m_Velocity = OvVector3(1, 0, 0);
    const OvVector3 h0 = p->m_aHistory[0];
    // A frame time of 0 changes nothing.
    m_pRig->m_pSystem->m_fFixedStep = 0.0f;
    m_pRig->Step();
    ExpectVectorNear(p->m_aHistory[0], h0);
    // 0.4 ms frames shift every third update.
    m_pRig->m_pSystem->m_fFixedStep = 0.0004f;
    m_pRig->Step();
    m_pRig->Step();
    ExpectVectorNear(p->m_aHistory[0], h0);
    const OvVector3 before = p->m_Position;
    m_pRig->Step();
    ExpectVectorNear(p->m_aHistory[0], before);
    ExpectVectorNear(p->m_aHistory[1], h0);
    // A record removed as dead had its history shifted in that update.
    m_pRig->m_pSystem->m_fFixedStep = 0.1f;
    ++m_pA->m_iLiveCount;
    // A place far from the rest of the path makes the shift in the removing update recognisable
    // afterwards.
    p->m_Position = OvVector3(7, 7, 7);
    p->m_uiState = OV_PARTICLE_STATE_DEAD;
    m_pRig->Step();
    EXPECT_EQ(TPoolOf().GetLiveCount(), 0u);
    // The history is shifted before the dead record leaves the list, and its memory can still be
    // read after that.
    ExpectVectorNear(p->m_aHistory[0], OvVector3(7, 7, 7));
}

TEST_F(Tracer2DTest, AParticleAtRestWithItsHistoryCaughtUpCollapses)
{
    // Head and history coincide, so the path has no direction to build a side or a cap from. Every
    // vertex must then land on the position despite the width of 0.1.
    OvSg2DTracerParticle* p = AddTracer(OvVector3(1, 2, 3), OvVector3(), 0.1f);
    m_pRig->Step();
    const Drawn d = Render().at(0);
    for (uint32_t k = 0; k < 16; ++k)
        ExpectVectorNear(d.Position(k), p->m_Position);
}
