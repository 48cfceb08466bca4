// The 3D, fixed-buffer and fixed-buffer 3D styles: their rows and containers,
// the 500-row ring (allocation, the split spawn, hiding in place, reserve), and
// the geometry and debug drawing of each variant.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "OvRecordingDebugManager.h"
#include "OvVParticleTestSupport.h"
#include "fx/vparticle/OvDefVParticleSystemNode.h"
#include "fx/vparticle/OvSgVParticleSystemNode.h"
#include "fx/vparticle/OvVParticleEmitter.h"
#include "fx/vparticle/OvVParticlePool3D.h"
#include "fx/vparticle/OvVParticlePoolFixedBuffer.h"
#include "fx/vparticle/OvVParticlePoolFixedBuffer3D.h"
#include "fx/vparticle/OvVParticleStyle3D.h"
#include "fx/vparticle/OvVParticleStyleFixedBuffer.h"
#include "fx/vparticle/OvVParticleTypeContainer3D.h"
#include "fx/vparticle/OvVParticleTypeContainerFixedBuffer.h"
#include "fx/vparticle/OvVParticleTypeContainerFixedBuffer3D.h"
#include "render/OvDefRuntimeEntityNode.h"
#include "render/OvResEntity.h"
#include "render/OvSgEntityNode.h"

namespace
{
// An emitter that only logs where its styles put new particles.
class LoggingEmitter : public OvSgVParticleEmitterNode
{
public:
    // Logs the first row and count of the range and writes nothing to the pool. Any values found
    // later in a spawned row therefore come from the style's own spawn code.
    void Spawn(OvVParticleTypeContainerBase*, uint32_t, uint32_t uiFirst, uint32_t uiCount) override
    {
        m_Spawns.emplace_back(uiFirst, uiCount);
    }
    std::vector<std::pair<uint32_t, uint32_t>> m_Spawns;
};
class LoggingEmitterDef : public OvDefVParticleEmitterNode
{
public:
    // The tests reach their emitter as a LoggingEmitter, so its definition has to create that
    // class itself. The shared helper does the remaining set-up of the new node.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        return OvInstantiateVParticleTransform(this, new LoggingEmitter, uiId, pcName, pParent, bWithChildren);
    }
};

class VParticleVariantTest : public ::testing::Test
{
protected:
    // gtest runs this once before it constructs the first fixture, so the class set-up is done
    // before m_App and m_Scene exist.
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        m_pSystemDef = m_Scene.Def<OvDefVParticleSystemNode>("SystemDef");
        m_pSystem = m_Scene.Make<OvSgVParticleSystemNode>(m_pSystemDef, "System");
        // The emitter hangs below the system, and Style() hangs each style below the emitter. That
        // chain is how a style comes to have its container in m_pSystem's rows.
        m_pEmitter = m_Scene.Make<LoggingEmitter>(m_Scene.Def<LoggingEmitterDef>("EmitterDef"), "Emitter", m_pSystem);
        m_pFire = m_Scene.Material("Fire");
    }

    // A style of the definition class below the emitter, joined to its pool.
    template <class Def, class Inst>
    Inst* Style(const char* pcName)
    {
        auto* pDef = m_Scene.Def<Def>(pcName);
        // Equal limits leave no room for a random life: each particle lives exactly 1, which the
        // spawn test reads back from the life stream.
        pDef->LifeMin = 1.0f;
        pDef->LifeMax = 1.0f;
        pDef->ReferenceMaterial = m_pFire;
        // Counts the reference that the definition now holds. All styles of a test share this one
        // material, so each call adds another.
        m_pFire->AddRef();
        auto* pStyle = m_Scene.Make<Inst>(pDef, pcName, m_pEmitter);
        // The tests read m_pTypeContainer and m_iPoolIndex straight after Style() returns, so this
        // call has to come before PoolOf or ContainerOf is used.
        pStyle->PostResetUpdate();
        return pStyle;
    }
    OvSgVParticleStyleFixedBuffer* FixedBuffer()
    {
        return Style<OvDefVParticleStyleFixedBuffer, OvSgVParticleStyleFixedBuffer>("FixedBuffer");
    }
    template <class Pool>
    static Pool* PoolOf(OvSgVParticleStyleBase* pStyle)
    {
        // The dynamic_cast gives null when the pool is of another class, which the tests use as a
        // check. The style must already have its container, as the pointer is followed without a
        // test.
        return dynamic_cast<Pool*>(pStyle->m_pTypeContainer->GetPool(uint32_t(pStyle->m_iPoolIndex)));
    }
    static OvVParticleTypeContainerStandard* ContainerOf(OvSgVParticleStyleBase* pStyle)
    {
        // An unchecked cast: it holds only for styles whose container derives from the standard
        // one, as with the variants used here.
        return static_cast<OvVParticleTypeContainerStandard*>(pStyle->m_pTypeContainer);
    }
    static OvResEntity* Resource(OvVParticleTypeContainerStandard* pContainer, uint32_t uiBatch)
    {
        // Follows the batch definition without a null check, so a test first asserts that
        // GetBatchCount covers uiBatch.
        return pContainer->m_aBatches[0].GetDefinition(uiBatch)->GetRuntimeResource();
    }
    template <typename T>
    static const T* Stream(OvVParticleTypeContainerStandard* pContainer, uint32_t uiBatch, uint32_t uiList,
                           uint32_t uiIndex = 0)
    {
        // Reinterprets the raw bytes of the stream, so T must match what the stream holds:
        // OvVParticleRow for positions and normals, uint16_t for indices, uint32_t for colours.
        // Nothing here checks the type or the length.
        return reinterpret_cast<const T*>(Resource(pContainer, uiBatch)->m_aStreams[uiList][uiIndex].data());
    }
    // Rows [first, first + n) of the pool visible: life, unit scale, white, axes
    // x, y and z, the identity corner terms and no offset; x marks the row.
    static void Fill(OvVParticlePoolStandard* pPool, uint32_t uiFirst, uint32_t n)
    {
        // There is no range check, so the rows must exist before the call. The tests allocate
        // first and then fill, which also overwrites whatever the allocation left in these
        // streams.
        for (uint32_t i = uiFirst; i < uiFirst + n; ++i)
        {
            pPool->GetStream(OV_VSTREAM_POSITION)[i] = {float(i), 1.0f, 2.0f, 0.0f};
            // Age 0 and a life of 1000, with its reciprocal 0.001 beside it, so the row is nowhere
            // near its end while a test runs.
            pPool->GetStream(OV_VSTREAM_LIFE)[i] = {0.0f, 0.0f, 0.001f, 1000.0f};
            pPool->GetStream(OV_VSTREAM_SCALE)[i] = {1.0f, 1.0f, 1.0f, 0.0f};
            pPool->GetStream(OV_VSTREAM_BASE_SCALE)[i] = {1.0f, 1.0f, 1.0f, 0.0f};
            // This colour packs to 0xFFFF7F00: alpha and red are full, green 0.5 * 255 = 127.5 is
            // cut to 0x7F, and blue is 0. The drawing tests expect that value.
            pPool->GetStream(OV_VSTREAM_COLOUR)[i] = {1.0f, 0.5f, 0.0f, 1.0f};
            pPool->GetStream(OV_VSTREAM_WORK1)[i] = {1.0f, 0.0f, 0.0f, 1.0f};
            pPool->GetStream(OV_VSTREAM_WORK2)[i] = {0.0f, 0.0f, 0.0f, 0.0f};
            pPool->GetStream(OV_VSTREAM_AXIS_1)[i] = {1.0f, 0.0f, 0.0f, 0.0f};
            pPool->GetStream(OV_VSTREAM_AXIS_2)[i] = {0.0f, 1.0f, 0.0f, 0.0f};
            pPool->GetStream(OV_VSTREAM_AXIS_3)[i] = {0.0f, 0.0f, 1.0f, 0.0f};
        }
    }

    // Members are built in the order they are declared and destroyed in reverse. m_Scene takes
    // m_App in its initialiser, so m_App has to stay above it.
    OvTestApplication m_App;
    vptest::Scene m_Scene{m_App};
    OvDefVParticleSystemNode* m_pSystemDef = nullptr;
    OvSgVParticleSystemNode* m_pSystem = nullptr;
    LoggingEmitter* m_pEmitter = nullptr;
    OvDefMaterialNode* m_pFire = nullptr;
};
}  // namespace

TEST_F(VParticleVariantTest, EachVariantJoinsAContainerOfItsClassInItsOwnRow)
{
    auto* p3D = Style<OvDefVParticleStyle3D, OvSgVParticleStyle3D>("ThreeD");
    auto* pFixed3D = Style<OvDefVParticleStyleFixedBuffer3D, OvSgVParticleStyleFixedBuffer3D>("Fixed3D");
    auto* pFixed = FixedBuffer();
    EXPECT_EQ(p3D->GetRtti(), &OvSgVParticleStyle3D::s_Rtti);
    EXPECT_STREQ(OvSgVParticleStyleFixedBuffer3D::s_Rtti.m_pcIcon, "Icons/OvParticleNode.bmp");
    EXPECT_STREQ(OvDefVParticleStyleFixedBuffer::s_Rtti.m_pcIcon2, "Icons/OvParticleNode.bmp");

    // One system and one material serve all three styles, yet each must be alone in the row of its
    // own type index. A container shared between variants would break the count of 1.
    const struct
    {
        OvSgVParticleStyleBase* pStyle;
        int32_t iRow;
        bool bAxes;
    } aCases[] = {{p3D, OvVParticleTypeContainer3D::s_iTypeIndex, true},
                  {pFixed3D, OvVParticleTypeContainerFixedBuffer3D::s_iTypeIndex, true},
                  {pFixed, OvVParticleTypeContainerFixedBuffer::s_iTypeIndex, false}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.iRow);
        ASSERT_NE(c.pStyle->m_pTypeContainer, nullptr);
        EXPECT_EQ(c.pStyle->GetTypeIndex(), c.iRow);
        ASSERT_EQ(m_pSystem->GetRow(uint32_t(c.iRow))->GetCount(), 1u);
        EXPECT_EQ(m_pSystem->GetRow(uint32_t(c.iRow))->Get(0), c.pStyle->m_pTypeContainer);
        // Gives the pool rows before its streams are asked for, so a null Z axis stream means that
        // the variant has none. The fixed buffer has no ring at all before its first allocation.
        c.pStyle->m_pTypeContainer->AllocateParticles(0, 1, nullptr);
        EXPECT_EQ(c.pStyle->m_pTypeContainer->GetAxisStreamZ(0) != nullptr, c.bAxes);
        // The count is 13 for all three, including the fixed buffer, whose container answers no Z
        // axis stream.
        EXPECT_EQ(static_cast<OvVParticlePoolStandard*>(c.pStyle->m_pTypeContainer->GetPool(0))->m_uiStreamCount, 13u);
    }
    EXPECT_NE(dynamic_cast<OvVParticleTypeContainer3D*>(p3D->m_pTypeContainer), nullptr);
    EXPECT_NE(PoolOf<OvVParticlePool3D>(p3D), nullptr);
    EXPECT_NE(PoolOf<OvVParticlePoolFixedBuffer3D>(pFixed3D), nullptr);
    EXPECT_NE(PoolOf<OvVParticlePoolFixedBuffer>(pFixed), nullptr);
    // The fixed-buffer 3D pool derives from the fixed-buffer pool, so the line above would also
    // pass for a 3D pool. This one rules that out.
    EXPECT_EQ(PoolOf<OvVParticlePoolFixedBuffer3D>(pFixed), nullptr);
}

TEST_F(VParticleVariantTest, TheRingFillsDownwardsFromTheTopAndWraps)
{
    OvVParticlePoolFixedBuffer pool;
    pool.Init();
    EXPECT_EQ(pool.GetCount(), 0u) << "no ring before the first allocation";
    uint32_t uiFirst = 77;
    // Asking for 0 rows returns 0, leaves the caller's variable at 77 and does not create the
    // ring.
    EXPECT_EQ(pool.Allocate(0, &uiFirst), 0u);
    EXPECT_EQ(uiFirst, 77u);
    EXPECT_EQ(pool.GetCount(), 0u);
    const struct
    {
        // The steps build on each other. 10 takes 490 to 499, 5 takes 485 to 489 and 480 goes down
        // to row 5. Then 7 no longer fits below 5, so it starts again at the top, 500 - 7 = 493,
        // and rows 0 to 4 are passed over. 1003 counts as 1003 % 500 = 3, giving 490 to 492.
        uint32_t n, uiFirst, uiLast, uiCursor;
    } aSteps[] = {{10, 490, 499, 490}, {5, 485, 489, 485}, {480, 5, 484, 5}, {7, 493, 499, 493}, {1003, 490, 492, 490}};
    for (const auto& s : aSteps)
    {
        SCOPED_TRACE(s.n);
        EXPECT_EQ(pool.Allocate(s.n, &uiFirst), s.uiLast);
        EXPECT_EQ(uiFirst, s.uiFirst);
        EXPECT_EQ(pool.GetCursor(), s.uiCursor);
        EXPECT_EQ(pool.GetCount(), 500u);
    }
    // A whole multiple of the ring gives an empty range.
    const uint32_t uiLast = pool.Allocate(1000, &uiFirst);
    // Both ends of a range are inclusive, so its length is last + 1 - first. Here last is 489 and
    // first is 490, and the cursor does not move.
    EXPECT_EQ(uiLast + 1 - uiFirst, 0u);
    EXPECT_EQ(pool.GetCursor(), 490u);
    pool.Remove(3);
    EXPECT_EQ(pool.GetCount(), 500u) << "rows are never removed";
}

TEST_F(VParticleVariantTest, SpawningSplitsAtTheEndOfTheRing)
{
    OvSgVParticleStyleFixedBuffer* pStyle = FixedBuffer();
    auto* pPool = PoolOf<OvVParticlePoolFixedBuffer>(pStyle);
    ASSERT_NE(pPool, nullptr);
    // The ring does not exist yet, so there is no split: 510 % 500 = 10 rows are taken from the
    // top, 490 to 499.
    pStyle->Spawn(510, m_pEmitter, 0.01f);
    using Spawn = std::pair<uint32_t, uint32_t>;
    EXPECT_EQ(m_pEmitter->m_Spawns, (std::vector<Spawn>{{490, 10}})) << "the ring made, 10 at its top";
    m_pEmitter->m_Spawns.clear();
    // The cursor is at 490, which leaves 500 - 490 = 10 rows to the end, fewer than the 20 wanted.
    // The spawn becomes two allocations of 10, and each moves the cursor down: 480, then 470.
    pStyle->Spawn(20, m_pEmitter, 0.01f);
    EXPECT_EQ(m_pEmitter->m_Spawns, (std::vector<Spawn>{{480, 10}, {470, 10}})) << "10 up to the end, then 10";
    m_pEmitter->m_Spawns.clear();
    pStyle->Spawn(5, m_pEmitter, 0.01f);
    EXPECT_EQ(m_pEmitter->m_Spawns, (std::vector<Spawn>{{465, 5}}));
    // The logging emitter wrote nothing, so the 1 is the life from LifeMin and LifeMax.
    EXPECT_EQ(pPool->GetStream(OV_VSTREAM_LIFE)[465].w, 1.0f) << "the standard spawn initialised them";

    // The fixed-buffer 3D style splits the same way.
    auto* p3D = Style<OvDefVParticleStyleFixedBuffer3D, OvSgVParticleStyleFixedBuffer3D>("Fixed3D");
    m_pEmitter->m_Spawns.clear();
    p3D->Spawn(500, m_pEmitter, 0.01f);
    // 500 is a whole multiple of the ring, so the allocation is an empty range: a single logged
    // spawn of 0 rows at row 0.
    EXPECT_EQ(m_pEmitter->m_Spawns, (std::vector<Spawn>{{0, 0}}));
}

TEST_F(VParticleVariantTest, TheRingIsDrawnNewestFirstInOneBatch)
{
    OvSgVParticleStyleFixedBuffer* pStyle = FixedBuffer();
    OvVParticleTypeContainerStandard* pContainer = ContainerOf(pStyle);
    auto* pPool = PoolOf<OvVParticlePoolFixedBuffer>(pStyle);
    OvVParticleBufferedEntityBatch& rBatch = pContainer->m_aBatches[0];
    EXPECT_EQ(pPool->BuildGeometry(&rBatch, 0, -1), 0u) << "never spawned: nothing";

    pContainer->AllocateParticles(0, 10, nullptr);
    pContainer->AllocateParticles(0, 5, nullptr);
    // Two allocations put the newest rows, 485 to 489, below the older ones at 490 to 499. That
    // makes the drawing order visible in the checks below.
    ASSERT_EQ(pPool->GetCursor(), 485u);
    Fill(pPool, 0, 500);
    ASSERT_GE(rBatch.GetBatchCount(), 1u);
    EXPECT_EQ(pPool->BuildGeometry(&rBatch, 0, -1), 1u);
    const auto* pPos = Stream<OvVParticleRow>(pContainer, 0, OV_STREAMS_POSITION);
    // Quad q shows row (485 + q) % 500: q = 14 is row 499, q = 15 wraps to row 0 and q = 499 is
    // row 484. The position is the row's own x with no corner added, unlike in the 3D variants.
    for (uint32_t q : {0u, 14u, 15u, 499u})
        EXPECT_EQ(pPos[4 * q].x, float((485 + q) % 500)) << q;
    OvEntityPacket* pPacket = Resource(pContainer, 0)->GetSection(0)->m_pFirstPacket;
    // The whole ring is drawn although only 15 rows were handed out: 500 quads make 500 * 4 = 2000
    // vertices and 500 * 2 = 1000 triangles.
    EXPECT_EQ(pPacket->m_uiVertexSpan, 2000u);
    EXPECT_EQ(pPacket->m_uiPrimitiveCount, 1000u);
    // With -1 as the last argument the section stays in queue 31; a value of 0 or more would name
    // the queue, as the 3D test does with 3.
    EXPECT_EQ(Resource(pContainer, 0)->GetSection(0)->GetQueue(), 31u);
    EXPECT_TRUE(rBatch.GetInstance(0)->m_uiBaseFlags & Bnf_ActiveRender);
    const auto* pIndex = Stream<uint16_t>(pContainer, 0, OV_STREAMS_INDEX);
    // Each quad has 6 indices. The second one of the last quad is vertex 4 * 499 + 3 = 1999, the
    // last of the 2000.
    EXPECT_EQ(pIndex[6 * 499 + 1], 4 * 499 + 3);
    EXPECT_EQ(Stream<uint32_t>(pContainer, 0, OV_STREAMS_COLOUR)[0], 0xFFFF7F00u);

    // At angle 0 the "PreLit" corner directions of a lit system are the plain ones.
    const OvVParticleRow plain = Stream<OvVParticleRow>(pContainer, 0, OV_STREAMS_NORMAL)[1];
    // Material state and definition switch are both set before ApplySystemFlags, and the geometry
    // is then rebuilt. The plain row above is a copy by value, since the rebuild writes to the
    // same stream.
    m_pFire->m_BasicState_m_uiState |= 0x4u;
    m_pSystemDef->LitParticles = 1;
    pContainer->ApplySystemFlags();
    pPool->BuildGeometry(&rBatch, 0, -1);
    const OvVParticleRow lit = Stream<OvVParticleRow>(pContainer, 0, OV_STREAMS_NORMAL)[1];
    EXPECT_NEAR(lit.x, plain.x, 1e-5f);
    EXPECT_NEAR(lit.y, plain.y, 1e-5f);
    EXPECT_NEAR(lit.z, plain.z, 1e-5f);
}

TEST_F(VParticleVariantTest, AnExpiringRingParticleIsHiddenInPlaceForGood)
{
    OvVParticlePoolFixedBuffer fixed;
    OvVParticlePoolFixedBuffer3D fixed3D;
    fixed.Init();
    fixed3D.Init();
    // The 3D ring exists straight after Init, while the plain one waits for its first allocation.
    EXPECT_EQ(fixed3D.GetCount(), 500u) << "made at set-up";
    for (OvVParticlePoolFixedBuffer* pPool : {&fixed, static_cast<OvVParticlePoolFixedBuffer*>(&fixed3D)})
    {
        const bool b3D = pPool == &fixed3D;
        SCOPED_TRACE(b3D ? "fixed buffer 3D" : "fixed buffer");
        uint32_t uiFirst = 0;
        pPool->Allocate(1, &uiFirst);
        ASSERT_EQ(uiFirst, 499u);
        // Fill must come first: it writes a life of 1000, which the next line replaces. It leaves
        // the base colour alone, so that is set by hand to give the alpha check something to
        // clear.
        Fill(pPool, 499, 1);
        pPool->GetStream(OV_VSTREAM_LIFE)[499] = {0.9f, 0.9f, 1.0f, 1.0f};
        pPool->GetStream(OV_VSTREAM_BASE_COLOUR)[499] = {1.0f, 1.0f, 1.0f, 1.0f};
        // The age goes from 0.9 to 1.1, past the life of 1, so the particle expires in this step.
        // It is restarted at age 0 with a huge life and then aged by 0.2.
        pPool->Update(0.2f);
        EXPECT_EQ(pPool->GetCount(), 500u);
        const OvVParticleRow& rLife = pPool->GetStream(OV_VSTREAM_LIFE)[499];
        EXPECT_EQ(rLife.w, 3.14e10f);
        EXPECT_FLOAT_EQ(rLife.x, 0.2f) << "aged from 0 by the standard update";
        EXPECT_EQ(pPool->GetStream(OV_VSTREAM_BASE_SCALE)[499].x, 0.0f);
        EXPECT_EQ(pPool->GetStream(OV_VSTREAM_BASE_COLOUR)[499].w, 0.0f);
        // Only the 3D pool also clears the alpha of the current colour. The plain pool keeps the 1
        // from Fill here and hides the particle through its base scale and base colour.
        EXPECT_EQ(pPool->GetStream(OV_VSTREAM_COLOUR)[499].w, b3D ? 0.0f : 1.0f);
        EXPECT_EQ(pPool->GetStream(OV_VSTREAM_POSITION)[499].x, 499.0f) << "still in its row";
        pPool->Update(0.2f);
        EXPECT_EQ(pPool->GetStream(OV_VSTREAM_LIFE)[499].w, 3.14e10f) << "never expires again";
        EXPECT_FLOAT_EQ(pPool->GetStream(OV_VSTREAM_LIFE)[499].x, 0.4f);
    }
}

TEST_F(VParticleVariantTest, AReserveEmptiesTheFixedBufferRingButKeepsTheFixedBuffer3DOne)
{
    auto* pFixed = FixedBuffer();
    auto* pFixed3D = Style<OvDefVParticleStyleFixedBuffer3D, OvSgVParticleStyleFixedBuffer3D>("Fixed3D");
    pFixed->m_pTypeContainer->AllocateParticles(0, 3, nullptr);
    pFixed->m_pTypeContainer->Reset();
    EXPECT_EQ(pFixed->m_pTypeContainer->GetCount(0), 500u) << "a reset keeps the ring";
    // Both containers get the same call, so the differing counts below come from the pools: the
    // plain one drops its ring and the 3D one keeps all 500 rows.
    pFixed->m_pTypeContainer->Reserve(10);
    pFixed3D->m_pTypeContainer->Reserve(10);
    EXPECT_EQ(pFixed->m_pTypeContainer->GetCount(0), 0u);
    EXPECT_EQ(pFixed3D->m_pTypeContainer->GetCount(0), 500u);
    uint32_t uiFirst = 0;
    // The first rows taken from the 3D ring: 4 from the top are 496 to 499, so the reserve left
    // the cursor where it was.
    EXPECT_EQ(pFixed3D->m_pTypeContainer->AllocateParticles(0, 4, &uiFirst), 499u);
    EXPECT_EQ(uiFirst, 496u);
    pFixed->m_pTypeContainer->AllocateParticles(0, 1, nullptr);
    EXPECT_EQ(pFixed->m_pTypeContainer->GetCount(0), 500u) << "a fresh ring";
    // The single row just allocated is 499, so row 0 shows the state of an unused row in a new
    // ring: a life of 0.
    EXPECT_EQ(PoolOf<OvVParticlePoolFixedBuffer>(pFixed)->GetStream(OV_VSTREAM_LIFE)[0].w, 0.0f);
}

TEST_F(VParticleVariantTest, ThreeDQuadsSpanTheAxesInBatchesOf500)
{
    auto* pStyle = Style<OvDefVParticleStyle3D, OvSgVParticleStyle3D>("ThreeD");
    OvVParticleTypeContainerStandard* pContainer = ContainerOf(pStyle);
    auto* pPool = PoolOf<OvVParticlePool3D>(pStyle);
    uint32_t uiFirst = 0;
    // 1200 particles at 500 to a batch need three batches: 500, 500 and 200. The last spans 4 *
    // 200 = 800 vertices.
    pContainer->AllocateParticles(0, 1200, &uiFirst);
    Fill(pPool, 0, 1200);
    // Has to follow Fill, which would overwrite it. The red of 1.2 must be clamped to 0xFF when
    // packed, not run over into the alpha.
    pPool->GetStream(OV_VSTREAM_COLOUR)[0] = {1.2f, 0.0f, 0.0f, 1.0f};
    OvVParticleBufferedEntityBatch& rBatch = pContainer->m_aBatches[0];
    ASSERT_GE(rBatch.GetBatchCount(), 3u);
    EXPECT_EQ(pPool->BuildGeometry(&rBatch, 0, -1), 3u);
    const uint32_t auiQuads[3] = {500, 500, 200};
    for (uint32_t b = 0; b < 3; ++b)
        EXPECT_EQ(Resource(pContainer, b)->GetSection(0)->m_pFirstPacket->m_uiVertexSpan, 4 * auiQuads[b]) << b;
    const auto* pPos = Stream<OvVParticleRow>(pContainer, 2, OV_STREAMS_POSITION);
    EXPECT_EQ(pPos[0].x, 1001.0f) << "row 1000 opens the third batch, one unit along +x";
    // Identity corners, no offset: P + A + B, P - A + B, P + A - B, P - A - B, w = 0.
    const auto* pFirst = Stream<OvVParticleRow>(pContainer, 0, OV_STREAMS_POSITION);
    // Row 0 has P = (0, 1, 2), A = (1, 0, 0) and B = (0, 1, 0). P + A + B is then (1, 2, 2) and P
    // - A - B is (-1, 0, 2); z stays 2 at all four corners.
    const float aCorners[4][2] = {{1.0f, 2.0f}, {-1.0f, 2.0f}, {1.0f, 0.0f}, {-1.0f, 0.0f}};
    const auto* pNormal = Stream<OvVParticleRow>(pContainer, 0, OV_STREAMS_NORMAL);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(pFirst[k].x, aCorners[k][0]) << k;
        EXPECT_EQ(pFirst[k].y, aCorners[k][1]) << k;
        EXPECT_EQ(pFirst[k].z, 2.0f) << k;
        EXPECT_EQ(pFirst[k].w, 0.0f) << k;
        EXPECT_EQ(pNormal[k].z, 1.0f) << "the third axis";
    }
    EXPECT_EQ(Stream<uint32_t>(pContainer, 0, OV_STREAMS_COLOUR)[0], 0xFFFF0000u) << "1.2 saturates";
    EXPECT_EQ(Resource(pContainer, 0)->GetSection(0)->GetQueue(), 31u);
    EXPECT_EQ(pPool->BuildGeometry(&rBatch, 0, 3), 3u);
    EXPECT_EQ(Resource(pContainer, 0)->GetSection(0)->GetQueue(), 3u);
}

TEST_F(VParticleVariantTest, FixedBuffer3DQuadsCarryCornerNormalsAndNeedTheirBatch)
{
    auto* pStyle = Style<OvDefVParticleStyleFixedBuffer3D, OvSgVParticleStyleFixedBuffer3D>("Fixed3D");
    OvVParticleTypeContainerStandard* pContainer = ContainerOf(pStyle);
    auto* pPool = PoolOf<OvVParticlePoolFixedBuffer3D>(pStyle);
    OvVParticleBufferedEntityBatch& rBatch = pContainer->m_aBatches[0];
    // The ring already has its 500 rows here, but the batch only comes with AllocateParticles.
    // Until then BuildGeometry has to return 0 instead of writing to a batch that is not there.
    ASSERT_EQ(rBatch.GetBatchCount(), 0u);
    EXPECT_EQ(pPool->BuildGeometry(&rBatch, 0, -1), 0u) << "no batch yet";
    pContainer->AllocateParticles(0, 1, nullptr);
    Fill(pPool, 0, 500);
    ASSERT_GE(rBatch.GetBatchCount(), 1u);
    EXPECT_EQ(pPool->BuildGeometry(&rBatch, 0, -1), 1u);
    // The cursor is at 499: the first quad is row 499.
    const auto* pPos = Stream<OvVParticleRow>(pContainer, 0, OV_STREAMS_POSITION);
    // Row 499 has x = 499, and the first corner adds one unit along the first axis.
    EXPECT_EQ(pPos[0].x, 500.0f);
    const auto* pNormal = Stream<OvVParticleRow>(pContainer, 0, OV_STREAMS_NORMAL);
    // About 3.5e-7 below one third, which is more than EXPECT_FLOAT_EQ tolerates, so 1.0f / 3.0f
    // would not do here. The signs follow the corner order +A+B, -A+B, +A-B, -A-B, and the normals
    // are not of unit length.
    const float s = 0.33333299f;
    const float aNormals[4][3] = {{s, s, s}, {-s, s, s}, {s, -s, s}, {-s, -s, s}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(pNormal[k].x, aNormals[k][0]) << k;
        EXPECT_FLOAT_EQ(pNormal[k].y, aNormals[k][1]) << k;
        EXPECT_FLOAT_EQ(pNormal[k].z, aNormals[k][2]) << k;
    }
}

TEST_F(VParticleVariantTest, TheThreeDDebugDrawingShowsThreeAxesOfAtMost200ParticlesAPool)
{
    // Never passed to anything, but it has to exist before DebugDraw runs, as the calls are read
    // back from it.
    OvRecordingDebugManager debug;
    auto* pStyle = Style<OvDefVParticleStyle3D, OvSgVParticleStyle3D>("ThreeD");
    OvVParticleTypeContainerStandard* pContainer = ContainerOf(pStyle);
    auto* pPool = PoolOf<OvVParticlePool3D>(pStyle);
    pContainer->AllocateParticles(0, 350, nullptr);
    Fill(pPool, 0, 350);
    pContainer->DebugDraw();
    // 350 particles are capped at 200, and each gives three lines: 200 * 3 = 600.
    ASSERT_EQ(debug.m_Calls.size(), 600u);
    const OvRecordingDebugManager::Call& rFirst = debug.m_Calls[0];
    EXPECT_EQ(rFirst.m_Name, "DrawLineTwoColour");
    // A line runs from the particle's own colour to the colour of its axis: red for the first,
    // green for the second and blue for the third.
    EXPECT_EQ(rFirst.m_Colours, (std::vector<uint32_t>{0xFFFF7F00u, 0xFFFF0000u}));
    EXPECT_EQ(rFirst.m_Points[1].x, 1.0f);
    EXPECT_EQ(debug.m_Calls[1].m_Colours[1], 0xFF00FF00u);
    EXPECT_EQ(debug.m_Calls[2].m_Colours[1], 0xFF0000FFu);
    // The third axis starts at z = 2 and is one unit long, so it ends at 3.
    EXPECT_EQ(debug.m_Calls[2].m_Points[1].z, 3.0f);

    // In system space the lines are drawn under the system's matrix, then back.
    debug.m_Calls.clear();
    m_pSystemDef->SystemSpace = 1;
    pContainer->DebugDraw();
    // The same 600 lines plus one call before and one after them.
    ASSERT_EQ(debug.m_Calls.size(), 602u);
    EXPECT_EQ(debug.m_Calls.front().m_Name, "SetTransform");
    EXPECT_EQ(debug.m_Calls.back().m_Name, "ResetTransform");
}
