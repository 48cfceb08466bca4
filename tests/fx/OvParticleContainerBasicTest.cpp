// The classic pools: growth, the record limit, removal of dead records, records
// leaving with their owner; and the living and dying updates of the Basic pool
// (curves, ends of life, the stopped clock, spin, affectors).
#include <cmath>
#include <string>
#include <vector>

#include "OvClassicParticleTestSupport.h"

using namespace fxtest;

namespace
{
// Tests put records straight into the Basic pool with Record and move time on with m_Rig.Step,
// which advances 0.1 s. No emitter spawns by itself, so each test knows exactly which slots are
// filled.
class ClassicPoolTest : public ::testing::Test
{
protected:
    // Runs once, before the first fixture object is constructed, so the classes are numbered by
    // the time the application, scene and rig members are built.
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        m_pDef = m_Scene.Def<OvDefBasicParticleNode>("BasicDef");
        m_pType = m_Rig.Type(m_pDef);
    }
    // A live record of the type in the Basic pool, as the emitter and
    // InitParticle leave it.
    OvSgBasicParticle* Record(float fLife, float fDyingTime = 0.0f)
    {
        auto* p = static_cast<OvSgBasicParticle*>(m_Rig.Basic().Allocate());
        // The reset that follows replaces the whole record with a default one, so the index the
        // pool gave it is read first and put back after. Without that the record could no longer
        // tell its own slot.
        const uint32_t uiIndex = p->GetIndex();
        *p = OvSgBasicParticle();
        p->SetIndex(uiIndex);
        p->m_uiState = OV_PARTICLE_STATE_ALIVE;
        p->m_pOwner = m_pType;
        // A negative life means the record never ages out, and a dying time of 0 means it goes
        // from alive straight to dead.
        p->m_fLife = fLife;
        p->m_fDyingTime = fDyingTime;
        p->m_uiColour = 0xFFFFFFFFu;
        p->m_Scale = p->m_BaseScale = OvVector3(1.0f, 1.0f, 1.0f);
        // Allocate is called directly here, so the owner's count is raised by hand. Removal by the
        // pool lowers it again, and the tests compare it after that.
        ++m_pType->m_iLiveCount;
        return p;
    }

    // The order of these members matters: the scene is built on the application and the rig on the
    // scene, and destruction runs the other way round.
    OvTestApplication m_App;
    Scene m_Scene{m_App};
    ClassicRig m_Rig{m_Scene};
    OvDefBasicParticleNode* m_pDef = nullptr;
    OvSgBasicParticleNode* m_pType = nullptr;
};
}  // namespace

// Each growth adds the current step, and the next step is half the new capacity, rounded down,
// plus one. From 16 the step is 9, giving 25; then 25 / 2 + 1 = 13 gives 38, and so on up to 88 +
// 45 = 133.
TEST_F(ClassicPoolTest, AnEmptyPoolGrowsTo16_25_38_58_88KeepingEveryRecordInPlace)
{
    OvParticleContainerBasic pool;
    std::vector<uint32_t> capacities;
    std::vector<uint32_t> steps;
    std::vector<ptrdiff_t> positions;
    // The 89th allocation is one more than 88 records can hold, so the loop ends just after the
    // growth to 133.
    for (uint32_t i = 0; i < 89; ++i)
    {
        const uint32_t uiBefore = pool.GetCapacity();
        auto* p = static_cast<OvSgBasicParticle*>(pool.Allocate());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetIndex(), i);
        p->m_fAge = float(i);
        p->m_Position = OvVector3(1.0f, 2.0f, 3.0f);
        // A non-zero fourth component makes the copying visible: records that went through a
        // growth read 0 there, while the newest one, not yet copied, still holds 7. That is why
        // the check below stops before record i.
        p->m_Position.w = 7.0f;
        // Kept as an offset from the block and not as a pointer, so it can still be compared if
        // growing moves the block.
        positions.push_back(p - pool.GetBlock());
        if (pool.GetCapacity() != uiBefore)
        {
            capacities.push_back(pool.GetCapacity());
            // Read after the growth, so this is the step for the next one: capacity 16 is paired
            // with 9, and 133 with 67.
            steps.push_back(pool.GetGrowStep());
            // Every record so far kept its block position, index and values.
            for (uint32_t k = 0; k < i; ++k)
            {
                const OvSgBasicParticle* q = pool.GetRecord(k);
                ASSERT_EQ(q - pool.GetBlock(), positions[k]);
                EXPECT_EQ(q->GetIndex(), k);
                EXPECT_EQ(q->m_fAge, float(k));
                EXPECT_EQ(q->m_Position.w, 0.0f) << "copies write 0 into the fourth component";
            }
        }
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{16, 25, 38, 58, 88, 133}));
    EXPECT_EQ(steps, (std::vector<uint32_t>{9, 13, 20, 30, 45, 67}));
    EXPECT_EQ(pool.Clear(), 1);
    EXPECT_EQ(pool.GetCapacity(), 0u);
    // Clearing also puts the step back to 16, so a reused pool grows through the same sequence
    // again.
    EXPECT_EQ(pool.GetGrowStep(), 16u);
}

TEST_F(ClassicPoolTest, APoolStopsAt65536RecordsAndTheRefusedSpawnGivesTheLiveCountBack)
{
    OvParticleContainerBasic& rPool = m_Rig.Basic();
    // Fills the pool to its limit. These records get no owner, so the type's live count is not
    // touched by the loop.
    for (uint32_t i = 0; i < OV_PARTICLE_POOL_MAX_RECORDS; ++i)
        ASSERT_NE(rPool.Allocate(), nullptr) << i;
    EXPECT_EQ(rPool.GetRecord(65535)->GetIndex(), 65535u);
    // The value 7 is a marker: a refused allocation must leave the caller's index as it was.
    uint32_t uiIndex = 7;
    EXPECT_EQ(rPool.AllocateParticle(&uiIndex), nullptr);
    EXPECT_EQ(uiIndex, 7u);
    EXPECT_EQ(rPool.GetLiveCount(), 65536u);
    // Any non-zero number would do. The spawn meets a full pool, so whatever it adds to the count
    // on the way has to be taken off again, ending at 3.
    m_pType->m_iLiveCount = 3;
    m_Rig.Spawn();
    EXPECT_EQ(m_pType->m_iLiveCount, 3);
    // A freed slot is handed out again.
    rPool.FreeParticle(10);
    // Whichever record now answers for slot 10 must carry index 10, because later removals find a
    // record's slot through that index.
    EXPECT_EQ(rPool.GetRecord(10)->GetIndex(), 10u);
    EXPECT_NE(rPool.Allocate(), nullptr);
}

TEST_F(ClassicPoolTest, DeadRecordsLeaveOnTheNextUpdateWithTheSwappedRecordFirstUpdatedAFrameLater)
{
    // The three records take slots 0, 1 and 2. Three fit in the first 16, so the pool doesn't grow
    // and the pointers stay usable throughout the test.
    OvSgBasicParticle* a = Record(10.0f);
    OvSgBasicParticle* b = Record(10.0f);
    OvSgBasicParticle* c = Record(10.0f);
    OvParticleContainerBasic& rPool = m_Rig.Basic();

    // The last live record dead: only the count drops.
    c->m_uiState = OV_PARTICLE_STATE_DEAD;
    m_Rig.Step();
    EXPECT_EQ(rPool.GetLiveCount(), 2u);
    EXPECT_EQ(rPool.GetRecord(0), a);
    EXPECT_EQ(rPool.GetRecord(1), b);
    EXPECT_EQ(m_pType->m_iLiveCount, 2);
    EXPECT_FLOAT_EQ(a->m_fAge, 0.1f);

    // The first dead: the last moves into its slot and waits a frame.
    a->m_uiState = OV_PARTICLE_STATE_DEAD;
    m_Rig.Step();
    EXPECT_EQ(rPool.GetLiveCount(), 1u);
    // The same address that answered for slot 1 now answers for slot 0. Removal therefore changes
    // which record a slot refers to and leaves the record's memory where it was, so pointers to
    // live records survive it.
    EXPECT_EQ(rPool.GetRecord(0), b);
    EXPECT_EQ(b->GetIndex(), 0u);
    EXPECT_FLOAT_EQ(b->m_fAge, 0.1f) << "not updated in the frame it moved";
    EXPECT_EQ(m_pType->m_iLiveCount, 1);
    m_Rig.Step();
    // Over the three steps b reads 0.1, 0.1 and 0.2: it missed the second update because it moved
    // into a slot the loop had already dealt with.
    EXPECT_FLOAT_EQ(b->m_fAge, 0.2f);
}

TEST_F(ClassicPoolTest, AnOwnerGoingTakesItsRecordsOutOfThePoolsAtOnce)
{
    auto* pOther = m_Rig.Type(m_pDef, "Other");
    Record(10.0f);
    // Record would make m_pType the owner, so this one is filled by hand. It sits between two
    // records of m_pType, so the removal must cope with gaps on both sides of a record that stays.
    OvSgBasicParticle* pKept = static_cast<OvSgBasicParticle*>(m_Rig.Basic().Allocate());
    pKept->m_pOwner = pOther;
    pKept->m_uiState = OV_PARTICLE_STATE_ALIVE;
    Record(10.0f);
    m_pType->DeleteRuntimeData();
    ASSERT_EQ(m_Rig.Basic().GetLiveCount(), 1u);
    EXPECT_EQ(m_Rig.Basic().GetRecord(0), pKept);
    EXPECT_EQ(pKept->GetIndex(), 0u);
    EXPECT_EQ(m_pType->m_iLiveCount, 0);

    // Destroyed outright (no runtime-data release first): the same.
    m_Rig.m_pEmitter->Detach();
    // The reference is released by hand below, so the scene's held list must not keep the pointer
    // and release it a second time.
    m_Scene.m_Held.erase(std::find(m_Scene.m_Held.begin(), m_Scene.m_Held.end(), pOther));
    pOther->RemoveFromTree(1, 0);
    OvNodeBase::Release(pOther);
    // The pool is checked only after the deferred work has run, because releasing the last
    // reference need not destroy the node on the spot.
    m_App.FlushDeferred();
    EXPECT_EQ(m_Rig.Basic().GetLiveCount(), 0u);
}

TEST_F(ClassicPoolTest, ARecordThatNeverAgesOutIsHeldAtTheEndsOfItsCurves)
{
    // The two colours differ in every channel but green, so the fade case shows which end was
    // taken. ColRand gives alpha 0.5 x 255 = 127.5, cut to 0x7F, then red 0, green 0 and blue
    // 0xFF. With the fade off, the record keeps its own white.
    m_pDef->ColBase = OvfRGBA(1.0f, 0.0f, 0.0f, 1.0f);
    m_pDef->ColRand = OvfRGBA(0.0f, 0.0f, 1.0f, 0.5f);
    struct Case
    {
        const char* pcName;
        uint32_t uiAlpha, uiScale, uiFade;
        uint32_t uiColour;
        float fScale;
    };
    const Case aCases[] = {
        {"alpha fades out", OV_PARTICLE_STRATEGY_FADE_OUT, 0, 0, 0x00FFFFFFu, 1.0f},
        {"scale fades out", 0, OV_PARTICLE_STRATEGY_FADE_OUT, 0, 0xFFFFFFFFu, 0.0f},
        {"colours fade to ColRand", 0, 0, 1, 0x7F0000FFu, 1.0f},
        {"fade in holds full", OV_PARTICLE_STRATEGY_FADE_IN, OV_PARTICLE_STRATEGY_FADE_IN, 0, 0xFFFFFFFFu, 1.0f},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        m_pDef->AlphaStrategy = c.uiAlpha;
        m_pDef->ScaleStrategy = c.uiScale;
        m_pDef->FadeColoursOverLifetime = c.uiFade;
        // With a life of -1 there is no age / life to follow, so a single step already shows the
        // final value of each curve: 0 for a fade out, 1 for a fade in.
        OvSgBasicParticle* p = Record(-1.0f);
        m_Rig.Step();
        EXPECT_EQ(p->m_uiState, OV_PARTICLE_STATE_ALIVE);
        EXPECT_EQ(p->m_uiColour, c.uiColour);
        EXPECT_NEAR(p->m_Scale.x, c.fScale, 1e-6f);
        // Empties the pool so that the next case starts with one fresh record; p must not be used
        // after this.
        m_Rig.Basic().Clear();
    }
}

TEST_F(ClassicPoolTest, LifeDyingPhaseAndDeathFollowTheAgeWithTheDeathCurves)
{
    // No dying time: alive straight to dead, removed a frame later.
    OvSgBasicParticle* p = Record(0.15f);
    // With a life of 0.15 s the ages run 0.1 (alive), then 0.2 (dead). The dead record still
    // counts until the third step removes it.
    m_Rig.Step();
    EXPECT_EQ(p->m_uiState, OV_PARTICLE_STATE_ALIVE);
    m_Rig.Step();
    EXPECT_EQ(p->m_uiState, OV_PARTICLE_STATE_DEAD);
    EXPECT_EQ(m_Rig.Basic().GetLiveCount(), 1u);
    m_Rig.Step();
    EXPECT_EQ(m_Rig.Basic().GetLiveCount(), 0u);

    // A dying phase of 0.4 s runs the death curves over (age - life) / dying time.
    m_pDef->DeathAlphaStrategy = OV_PARTICLE_STRATEGY_FADE_OUT;
    m_pDef->DeathScaleStrategy = OV_PARTICLE_STRATEGY_FADE_IN;
    p = Record(0.15f, 0.4f);
    m_Rig.Step();
    m_Rig.Step();
    EXPECT_EQ(p->m_uiState, OV_PARTICLE_STATE_DYING);
    m_Rig.Step();
    // Computed from the record's own age, so the rounding of the summed steps cancels out. At age
    // 0.3, t is 0.15 / 0.4 = 0.375, so alpha is 255 x 0.625 cut to 159, and the scale is 0.375.
    const float t = (p->m_fAge - 0.15f) / 0.4f;
    EXPECT_EQ(Alpha(p->m_uiColour), uint32_t(255.0f * (1.0f - t)));
    EXPECT_FLOAT_EQ(p->m_Scale.x, t);
    // The ages 0.4 and 0.5 are still dying, and 0.6 is past the end at 0.55, so the third step
    // marks it dead and the fourth removes it. The state can still be read afterwards because
    // removal keeps the record's memory.
    for (int i = 0; i < 4; ++i)
        m_Rig.Step();
    EXPECT_EQ(p->m_uiState, OV_PARTICLE_STATE_DEAD);
}

TEST_F(ClassicPoolTest, AStoppedClockFreezesAgeAndMotionButNotDrawingAndASingleStepRuns)
{
    // The clock is not handed to the rig or the pool; the update is expected to follow it for as
    // long as this object lives.
    TestClock clock;
    OvSgBasicParticle* p = Record(10.0f);
    p->m_Velocity = OvVector3(1.0f, 0.0f, 0.0f);
    clock.m_Clock.m_bPaused = 1;
    m_Rig.Step();
    EXPECT_EQ(p->m_fAge, 0.0f);
    EXPECT_EQ(p->m_Position.x, 0.0f);
    // The pause stays on. One step frame lets a single 0.1 s update through, which moves the
    // record by 1 x 0.1.
    clock.m_Clock.m_iStepFrames = 1;
    m_Rig.Step();
    EXPECT_FLOAT_EQ(p->m_fAge, 0.1f);
    EXPECT_FLOAT_EQ(p->m_Position.x, 0.1f);
}

// A positive speed lowers the angle. In the first case -6.183 less 0.628 gives -6.811, which is
// below -2pi, so one full turn is added and -0.528 remains. The other end has no wrap, so 2pi
// grows to 6.912.
TEST_F(ClassicPoolTest, SpinWrapsOnceAtTheNegativeEndOnlyWhileAlive)
{
    struct Case
    {
        const char* pcName;
        float fSpeed;          // turns per second
        float fStart;          // radians
        bool bDying;
        float fExpected;
    };
    const float fTwoPi = OV_PARTICLE_TWO_PI;
    const float fTurn = fTwoPi * 0.1f;   // one 0.1 s step at 1 turn per second
    const Case aCases[] = {
        {"positive speed past -2pi wraps", 1.0f, -fTwoPi + 0.1f, false, -fTwoPi + 0.1f - fTurn + fTwoPi},
        {"positive speed short of -2pi", 1.0f, 0.0f, false, -fTurn},
        {"negative speed never wraps", -1.0f, fTwoPi, false, fTwoPi + fTurn},
        {"dying never wraps", 1.0f, -fTwoPi + 0.1f, true, -fTwoPi + 0.1f - fTurn},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        // The dying case has life 0 and a dying time of 10 s, so after one step it is only a
        // hundredth of the way through and doesn't die during the check.
        OvSgBasicParticle* p = Record(c.bDying ? 0.0f : 10.0f, 10.0f);
        if (c.bDying)
            p->m_uiState = OV_PARTICLE_STATE_DYING;
        p->m_fRotationSpeed = c.fSpeed;
        p->m_fRotation = c.fStart;
        m_Rig.Step();
        EXPECT_NEAR(p->m_fRotation, c.fExpected, 1e-5f);
        m_Rig.Basic().Clear();
    }
}

// With dt = 0.1 and acceleration 1 the velocity (3, 4) grows by a tenth to (3.3, 4.4), and only
// then moves the record: y = 4.4 x 0.1 = 0.44. The speed is the length 5.5, and the y scale is 1 +
// 2 x 0.1.
TEST_F(ClassicPoolTest, MotionAccelerationAndScaleGrowthPerStep)
{
    m_pDef->AddScalePerSecond = OvVector3(1.0f, 2.0f, 0.0f);
    OvSgBasicParticle* p = Record(10.0f);
    p->m_Velocity = OvVector3(3.0f, 4.0f, 0.0f);
    p->m_fAcceleration = 1.0f;
    m_Rig.Step();
    // v += v x (dt x acc), then p += v x dt; the speed of the new velocity.
    EXPECT_FLOAT_EQ(p->m_Velocity.x, 3.3f);
    EXPECT_FLOAT_EQ(p->m_Position.y, 0.44f);
    EXPECT_FLOAT_EQ(p->m_fSpeed, 5.5f);
    EXPECT_FLOAT_EQ(p->m_Scale.y, 1.2f);
    // Dying without m_bDyingMotion: no motion.
    m_pDef->m_bDyingMotion = 0;
    p->m_uiState = OV_PARTICLE_STATE_DYING;
    p->m_fLife = 0.0f;
    const OvVector3 at = p->m_Position;
    m_Rig.Step();
    EXPECT_EQ(p->m_Position.x, at.x);
}

namespace
{
// The affectors below can't see the test's locals, so they share this one log. It outlives each
// test, so every case clears it before applying.
std::vector<std::string>& AffectorLog()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

// Only logs and leaves the particle alone, so one record can serve all the cases.
class LoggingForce : public OvSgParticleForceBase
{
public:
    void Apply(OvSgBasicParticle*) override { AffectorLog().push_back(std::string("force ") + GetNameOrDefault()); }
};
template <class Base>
class LoggingCollider : public Base
{
public:
    int Collide(OvSgBasicParticle*) override
    {
        // The base depends on the template parameter, so the inherited method is found only
        // through this.
        AffectorLog().push_back(std::string("collide ") + this->GetNameOrDefault());
        return m_iAnswer;
    }
    // 0 lets the walk go on to the next collider; a non-zero answer ends it for this collider's
    // scope.
    int m_iAnswer = 0;
};
using LoggingColl = LoggingCollider<OvSgParticleCollBase>;
using LoggingAnti = LoggingCollider<OvSgParticleAntiCollisionBase>;

// The node starts with one reference, kept in rHeld until the test releases it. It is not put into
// a scene, so the test fills the affector lists itself.
template <class T>
T* Named(const char* pcName, std::vector<OvNodeBase*>& rHeld)
{
    auto* p = new T;
    p->AddRef();
    p->SetName(pcName);
    rHeld.push_back(p);
    return p;
}
}  // namespace

// The lists are walked from last to first, so L2 logs before L1. In the last case GA's answer
// keeps GC from running but not the local scope, where LA answers 0 and LC2's answer then keeps
// LC1 out.
TEST_F(ClassicPoolTest, AffectorsRunGlobalGroupForcesLocalForcesThenEachScopesCollisions)
{
    OvParticleManager* pManager = OvParticleManager::Get();
    auto* pForceDef = m_Scene.Def<OvDefParticleForceBase>("ForceDef");
    pForceDef->GlobalAffectorGroupId = 3;
    std::vector<OvNodeBase*> held;
    auto* pG0 = Named<LoggingForce>("G0", held);
    auto* pG3 = Named<LoggingForce>("G3", held);
    auto* pG3b = Named<LoggingForce>("G3b", held);
    pG3->m_pDefinition = pForceDef;
    // The definition pointer was assigned directly, so the reference that belongs to it is added
    // by hand.
    pForceDef->AddRef();
    // G3b has no definition and joins group 3 by its override alone, while G3 gets the group from
    // its definition. Both ways must match.
    pG3b->GlobalAffectorGroupIdOverride = 3;
    auto* pL1 = Named<LoggingForce>("L1", held);
    auto* pL2 = Named<LoggingForce>("L2", held);
    auto* pGA = Named<LoggingAnti>("GA", held);
    auto* pGC = Named<LoggingColl>("GC", held);
    auto* pLA = Named<LoggingAnti>("LA", held);
    auto* pLC1 = Named<LoggingColl>("LC1", held);
    auto* pLC2 = Named<LoggingColl>("LC2", held);
    for (OvNodeBase* p : {static_cast<OvNodeBase*>(pG0), static_cast<OvNodeBase*>(pG3), static_cast<OvNodeBase*>(pG3b)})
        pManager->m_GlobalForces.Append(p);
    pManager->m_GlobalAntiCollisions.Append(pGA);
    pManager->m_GlobalCollisions.Append(pGC);
    OvSgParticleSystemNode* s = m_Rig.m_pSystem;
    s->m_LocalForces.Append(pL1);
    s->m_LocalForces.Append(pL2);
    s->m_LocalAntiCollisions.Append(pLA);
    s->m_LocalCollisions.Append(pLC1);
    s->m_LocalCollisions.Append(pLC2);
    OvSgBasicParticle* p = Record(10.0f);

    struct Case
    {
        const char* pcName;
        uint32_t uiOverride, uiDefGroup;
        int iGlobalAnti, iLocalColl2;
        std::vector<std::string> expected;
    };
    const Case aCases[] = {
        {"group 0, nothing answers", 0xFFFFFFFFu, 0, 0, 0,
         {"force G0", "force L2", "force L1", "collide GA", "collide GC", "collide LA", "collide LC2", "collide LC1"}},
        {"override 3 picks group 3 from last to first", 3, 0, 0, 0,
         {"force G3b", "force G3", "force L2", "force L1", "collide GA", "collide GC", "collide LA", "collide LC2",
          "collide LC1"}},
        {"the definition's group without an override", 0xFFFFFFFFu, 3, 0, 0,
         {"force G3b", "force G3", "force L2", "force L1", "collide GA", "collide GC", "collide LA", "collide LC2",
          "collide LC1"}},
        {"an anti-collision answer stops its own scope only", 0xFFFFFFFFu, 0, 1, 1,
         {"force G0", "force L2", "force L1", "collide GA", "collide LA", "collide LC2"}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        m_pType->GlobalAffectorGroupIdOverride = c.uiOverride;
        m_pDef->GlobalAffectorGroupId = c.uiDefGroup;
        pGA->m_iAnswer = c.iGlobalAnti;
        pLC2->m_iAnswer = c.iLocalColl2;
        AffectorLog().clear();
        // Called directly and not through a step, so each case logs exactly one pass over the
        // lists.
        OvParticleContainerBasic::ApplyAffectors(p, s);
        EXPECT_EQ(AffectorLog(), c.expected);
    }
    // Each switch of the type turns its step off.
    m_pDef->UseGlobalParticleAffectors = 0;
    m_pDef->UseLocalParticleAffectors = 0;
    m_pDef->UseGlobalParticleColls = 0;
    m_pDef->UseLocalParticleColls = 0;
    AffectorLog().clear();
    OvParticleContainerBasic::ApplyAffectors(p, s);
    EXPECT_TRUE(AffectorLog().empty());

    // The lists hold plain pointers to the nodes, so they are emptied before the nodes are
    // released; otherwise the system and the manager would keep pointers to destroyed affectors.
    GrowArrayFree(&s->m_LocalForces);
    GrowArrayFree(&s->m_LocalAntiCollisions);
    GrowArrayFree(&s->m_LocalCollisions);
    pManager->EmptyGlobalLists();
    for (OvNodeBase* pNode : held)
        OvNodeBase::Release(pNode);
    m_App.FlushDeferred();
}
