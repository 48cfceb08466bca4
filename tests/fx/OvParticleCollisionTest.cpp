// The classic particle collision shapes: the rest threshold, the crossing within
// this update's travel, each response, what each shape counts as a crossing, the
// sizes following the node, the lists the instances join and leave, the
// anti-collision spheres and the attribute volumes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "OvClassicParticleTestSupport.h"
#include "fx/OvParticleAttributeVolume.h"
#include "fx/OvParticleCollision.h"
#include "logic/OvShapeBase.h"
#include "logic/OvLogicDrawRecorder.h"
#include "render/debug/OvRecordingDebugManager.h"

using namespace fxtest;

namespace
{
// Absolute tolerance for float comparisons. It is a hundred times smaller than the 0.001 lift a
// bounce leaves, so a lifted particle still reads as different from one lying on the plane.
constexpr float EPS = 1e-5f;

// Gives each test its own application, scene and clock. The frame time is read from the
// application at collision time, so a test can change it between two Collide calls.
class ParticleCollisionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        OvResetFrameBufferIndex();
        // With a frame time of 1 a particle's velocity equals its travel within one update: a
        // velocity of -2 reaches a plane up to 2 away.
        m_App.m_fFrameTime = 1.0f;
    }
    void TearDown() override { OvResetFrameBufferIndex(); }

    // An enabled, updated instance at the origin (global without a parent).
    template <class TNode, class TDef>
    TNode* Make(TDef*& rpDef, const char* pcName, OvSgNode* pParent = nullptr)
    {
        rpDef = m_Scene.Def<TDef>((std::string(pcName) + "Def").c_str());
        auto* pNode = m_Scene.Make<TNode>(rpDef, pcName, pParent);
        pNode->m_uiBaseFlags |= Bnf_Enabled;
        pNode->WorldMatrix() = OvMatrix44();
        // Update runs last because the shapes take their sizes there. A test that changes a size
        // after Make must call Update again before it counts; the response type needs no such
        // call.
        pNode->Update();
        return pNode;
    }
    // Life, age, acceleration and spin are non-zero so that a response which clears or rewrites
    // one of them shows. The stored speed is separate from the velocity and is 0 unless given,
    // which matters to bounces.
    static OvSgBasicParticle Particle(const OvVector3& p, const OvVector3& v, float fSpeed = 0.0f)
    {
        OvSgBasicParticle r;
        r.m_uiState = OV_PARTICLE_STATE_ALIVE;
        r.m_Position = p;
        r.m_Velocity = v;
        r.m_fSpeed = fSpeed;
        r.m_fLife = 4.0f;
        r.m_fAge = 1.0f;
        r.m_fAcceleration = 0.5f;
        r.m_fRotationSpeed = 2.0f;
        return r;
    }

    // Declared before m_Scene, which is constructed from it; members are initialised in
    // declaration order and destroyed in reverse.
    OvTestApplication m_App;
    Scene m_Scene{m_App};
    TestClock m_Clock;
};

void ExpectVector(const OvVector3& v, float x, float y, float z, const std::string& what)
{
    EXPECT_NEAR(v.x, x, EPS) << what;
    EXPECT_NEAR(v.y, y, EPS) << what;
    EXPECT_NEAR(v.z, z, EPS) << what;
}
}  // namespace

// Walks one plane at z = 0 through the checks that come before a response: enabled, resting, then
// whether the crossing lies within the travel. Type keeps its default, which kills, so a hit shows
// as a dead particle.
TEST_F(ParticleCollisionTest, TheThresholdRestsAParticleOnceAndOnlyTravelWithinTheUpdateHits)
{
    OvDefParticleCollPlaneNode* pDef = nullptr;
    auto* pPlane = Make<OvSgParticleCollPlaneNode>(pDef, "Plane");
    pDef->ReflectionDistanceThreshold = 0.5f;

    // Resting needs a distance strictly below the threshold. At exactly 0.5 the particle is tested
    // as usual, and its travel of 1 covers the distance.
    OvSgBasicParticle atThreshold = Particle({0, 0, 0.5f}, {0, 0, -1});
    EXPECT_EQ(pPlane->Collide(&atThreshold), 1) << "exactly at the threshold is tested";
    EXPECT_EQ(atThreshold.m_uiState, OV_PARTICLE_STATE_DEAD);

    // At 0.4, below the threshold of 0.5, the particle rests: no hit is reported although its
    // travel of 1 would cross the plane.
    OvSgBasicParticle below = Particle({0, 0, 0.4f}, {0, 0, -1});
    EXPECT_EQ(pPlane->Collide(&below), 0);
    EXPECT_EQ(below.m_uiResting, 1u);
    ExpectVector(below.m_Velocity, 0, 0, 0, "cleared the first time");
    // The velocity is cleared on the change into resting, not on every call, so whatever a force
    // adds afterwards must survive the next Collide.
    below.m_Velocity = OvVector3(0, 0, -0.5f);   // a force moves the resting particle
    EXPECT_EQ(pPlane->Collide(&below), 0);
    ExpectVector(below.m_Velocity, 0, 0, -0.5f, "left alone after");
    // An override of 0 is a real value, not "unset". The distance of 0.4 is now above the
    // threshold, and a travel of 0.5 reaches the plane, so the same particle stops resting and
    // hits.
    pPlane->m_fRefDistThresholdOverride = 0.0f;
    EXPECT_EQ(pPlane->Collide(&below), 1) << "the override replaces the threshold; above it the rest ends";
    EXPECT_EQ(below.m_uiResting, 0u);

    // The plane is 3 away and the travel is 2, so the crossing would come 1.5 updates from now.
    OvSgBasicParticle far = Particle({0, 0, 3.0f}, {0, 0, -2});
    EXPECT_EQ(pPlane->Collide(&far), 0) << "the crossing lies beyond this update's travel";
    EXPECT_EQ(far.m_uiState, OV_PARTICLE_STATE_ALIVE);
    m_App.m_fFrameTime = 0.0f;
    OvSgBasicParticle paused = Particle({0, 0, 0.6f}, {0, 0, -5});
    EXPECT_EQ(pPlane->Collide(&paused), 0) << "no travel, no hit";
    m_App.m_fFrameTime = 1.0f;
    // Zero velocity has no crossing to find even with the full frame time back in force, so it
    // must come out as a miss.
    OvSgBasicParticle still = Particle({0, 0, 0.6f}, {0, 0, 0});
    EXPECT_EQ(pPlane->Collide(&still), 0);
    OvSgBasicParticle away = Particle({0, 0, 0.6f}, {0, 0, 1});
    EXPECT_EQ(pPlane->Collide(&away), 0) << "in front and moving away";

    pPlane->m_uiBaseFlags &= ~Bnf_Enabled;
    // Its travel of 1 would cover the 0.6 to the plane, so the cleared flag alone accounts for the
    // miss.
    OvSgBasicParticle disabled = Particle({0, 0, 0.6f}, {0, 0, -1});
    EXPECT_EQ(pPlane->Collide(&disabled), 0);
}

// Sends the same particle into the same plane once per table row and compares the fields a
// response may touch, so an unwanted side effect fails as well as a missing one.
TEST_F(ParticleCollisionTest, EachResponseChangesWhatItSays)
{
    OvDefParticleCollPlaneNode* pDef = nullptr;
    auto* pPlane = Make<OvSgParticleCollPlaneNode>(pDef, "Plane");
    struct Case
    {
        const char* pcName;
        uint32_t uiType;
        // -1 leaves the definition's Type in force. 0 already replaces it, which is why the second
        // row kills although its definition bounces.
        int32_t iOverride;
        // Scales both the stored speed and the spin: 0.5 turns 3 into 1.5 and 2 into 1. A value of
        // 0 is a case of its own: the particle stops at the hit point, without the 0.001 lift and
        // with its spin kept.
        float fBounce;
        uint8_t uiState;
        // Kill, stop motion and a bounce by 0 leave the particle at the hit point z = 0. Responses
        // that let it travel on keep z = 1 and the old velocity, since Collide does not move it
        // for them.
        OvVector3 position, velocity;
        bool bDrawn;
        // Stop motion clears the spin, the affector multiplier and the acceleration together.
        // Start dying moves the age from 1 to 4, the particle's whole life.
        float fRotationSpeed, fAffector, fAcceleration, fAge;
    };
    // From (0, 0, 1) heading down at 2 (stored speed 3) onto the plane z = 0.
    const Case aCases[] = {
        {"kill", OV_COLL_KILL, -1, 1.0f, OV_PARTICLE_STATE_DEAD, {0, 0, 0}, {0, 0, 0}, true, 2.0f, 1.0f, 0.5f, 1.0f},
        {"an override of 0 kills a bouncing definition", OV_COLL_BOUNCE, 0, 1.0f, OV_PARTICLE_STATE_DEAD, {0, 0, 0},
         {0, 0, 0}, true, 2.0f, 1.0f, 0.5f, 1.0f},
        {"bounce mirrors at the stored speed", OV_COLL_BOUNCE, -1, 1.0f, OV_PARTICLE_STATE_ALIVE, {0, 0, 0.001f},
         {0, 0, 3}, true, 2.0f, 1.0f, 0.5f, 1.0f},
        {"bounce by half", OV_COLL_BOUNCE, -1, 0.5f, OV_PARTICLE_STATE_ALIVE, {0, 0, 0.001f}, {0, 0, 1.5f}, true,
         1.0f, 1.0f, 0.5f, 1.0f},
        {"bounce by 0 stops at the hit", OV_COLL_BOUNCE, -1, 0.0f, OV_PARTICLE_STATE_ALIVE, {0, 0, 0}, {0, 0, 0},
         true, 2.0f, 1.0f, 0.5f, 1.0f},
        {"start dying", OV_COLL_START_DYING, -1, 1.0f, OV_PARTICLE_STATE_DYING, {0, 0, 1}, {0, 0, -2}, true, 2.0f,
         1.0f, 0.5f, 4.0f},
        {"stop motion", OV_COLL_STOP_MOTION, -1, 1.0f, OV_PARTICLE_STATE_ALIVE, {0, 0, 0}, {0, 0, 0}, true, 0.0f,
         0.0f, 0.0f, 1.0f},
        {"stop drawing", OV_COLL_STOP_DRAWING, -1, 1.0f, OV_PARTICLE_STATE_ALIVE, {0, 0, 1}, {0, 0, -2}, false,
         2.0f, 1.0f, 0.5f, 1.0f},
        {"start drawing", OV_COLL_START_DRAWING, -1, 1.0f, OV_PARTICLE_STATE_ALIVE, {0, 0, 1}, {0, 0, -2}, true,
         2.0f, 1.0f, 0.5f, 1.0f},
        {"an unknown type", 9, -1, 1.0f, OV_PARTICLE_STATE_ALIVE, {0, 0, 1}, {0, 0, -2}, true, 2.0f, 1.0f, 0.5f,
         1.0f},
    };
    // The plane is shared between rows, so each round sets the type, the multiplier and the
    // override anew; nothing carries over from the row before.
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        pDef->Type = c.uiType;
        pDef->BounceMult = c.fBounce;
        pPlane->TypeOverride = c.iOverride;
        // The stored speed 3 differs from the velocity's length 2 on purpose: a bounce that leaves
        // at 3 proves which of the two it uses.
        OvSgBasicParticle r = Particle({0, 0, 1}, {0, 0, -2}, 3.0f);
        // The start drawing row begins hidden, otherwise its response would change nothing that
        // could be seen. The other rows begin drawn.
        r.SetDrawn(c.uiType != OV_COLL_START_DRAWING);
        // The return value reports the hit, not the response: the unknown type 9 also returns 1
        // while leaving the particle as it was.
        EXPECT_EQ(pPlane->Collide(&r), 1);
        EXPECT_EQ(r.m_uiState, c.uiState);
        ExpectVector(r.m_Position, c.position.x, c.position.y, c.position.z, "position");
        ExpectVector(r.m_Velocity, c.velocity.x, c.velocity.y, c.velocity.z, "velocity");
        EXPECT_EQ(r.IsDrawn(), c.bDrawn);
        EXPECT_EQ(r.m_uiResting, 0u);
        EXPECT_EQ(r.m_fRotationSpeed, c.fRotationSpeed);
        EXPECT_EQ(r.m_fAffectorMultiplier, c.fAffector);
        EXPECT_EQ(r.m_fAcceleration, c.fAcceleration);
        EXPECT_EQ(r.m_fAge, c.fAge);
    }
}

// Pins the number and order of the random draws as well as the result, because a reordered draw
// would give each axis a different queued value.
TEST_F(ParticleCollisionTest, ABounceDrawsItsMultiplierThenItsSpreadZYX)
{
    OvDefParticleCollPlaneNode* pDef = nullptr;
    auto* pPlane = Make<OvSgParticleCollPlaneNode>(pDef, "Plane");
    pDef->Type = OV_COLL_BOUNCE;
    pDef->BounceMult = 0.5f;
    // The random part is added to BounceMult, so the multiplier can lie anywhere from 0.5 up to
    // 1.5; the first draw, 0.25, makes it 0.75.
    pDef->BounceMultRandom = 1.0f;
    pDef->BounceReflectionRandomSpread = 2.0f;
    // The queued integers act as thousandths: 250 reads as 0.25. The last one, 1000, reads as 0 in
    // the sums below and so gives x its lowest spread, -1.
    ScriptedRand rand;
    // m = 0.25 x 1 + 0.5; then the spread's z, y and x: (0.5 - 0.5) x 2, (0.75 - 0.5) x 2, (0 - 0.5) x 2.
    rand.Queue({250, 500, 750, 1000});
    // The deflected direction is brought to unit length before the speed is applied. The speed is
    // 0.75 x 3 = 2.25, and 2.25 / 1.5 = 1.5, so (-1, 0.5, 1) leaves as (-1.5, 0.75, 1.5).
    OvSgBasicParticle r = Particle({0, 0, 1}, {0, 0, -2}, 3.0f);
    EXPECT_EQ(pPlane->Collide(&r), 1);
    EXPECT_EQ(ScriptedRand::Calls(), 4);
    // The mirrored (0, 0, 1) plus (-1, 0.5, 0), of length 1.5, at 0.75 x the stored speed 3.
    ExpectVector(r.m_Velocity, -1.5f, 0.75f, 1.5f, "spread reflection");
    // The lift follows the plane's normal and not the deflected velocity, so x and y stay 0.
    ExpectVector(r.m_Position, 0, 0, 0.001f, "lifted off the plane");
    EXPECT_FLOAT_EQ(r.m_fRotationSpeed, 1.5f) << "the spin scales by the same multiplier";
    EXPECT_EQ(r.m_uiState, OV_PARTICLE_STATE_ALIVE);
}

// Runs whole system steps instead of calling Collide directly, because the stored speed is written
// by the particle's own update and the order of collision and movement matters here.
TEST_F(ParticleCollisionTest, AParticleBouncingInItsFirstUpdateLeavesWithTheSpeedItHadStoredNone)
{
    ClassicRig rig(m_Scene);
    auto* pTypeDef = m_Scene.Def<OvDefBasicParticleNode>("TypeDef");
    auto* pType = rig.Type(pTypeDef);
    // At velocity 1 each step travels 0.1, which puts a start height of 0.05 within the first step
    // and 0.15 beyond it.
    m_App.m_fFrameTime = 0.1f;
    OvDefParticleCollPlaneNode* pDef = nullptr;
    // The returned node is not needed: without a parent it joins the manager's global collisions,
    // and the particles meet it there during the step.
    Make<OvSgParticleCollPlaneNode>(pDef, "Plane");
    pDef->Type = OV_COLL_BOUNCE;
    // Does an emitter's work by hand: takes a particle from the pool, fills it in, ties it to its
    // type and counts it as live.
    const auto launch = [&](float fHeight) {
        auto* r = static_cast<OvSgBasicParticle*>(rig.Basic().Allocate());
        // The assignment below overwrites the whole particle, its pool index included, so the
        // index is saved first and put back afterwards.
        const uint32_t uiIndex = r->GetIndex();
        *r = Particle({0, 0, fHeight}, {0, 0, -1});
        r->SetIndex(uiIndex);
        r->m_pOwner = pType;
        r->m_fAge = 0.0f;
        // Without acceleration the falling speed stays exactly 1, which keeps the expected heights
        // simple.
        r->m_fAcceleration = 0.0f;
        ++pType->m_iLiveCount;
        return r;
    };
    // Fresh from the emitter (no speed stored yet) and 0.05 above the plane: it
    // hits in its first update. The other first falls once, storing speed 1.
    OvSgBasicParticle* pFresh = launch(0.05f);
    OvSgBasicParticle* pOlder = launch(0.15f);
    rig.Step();
    ExpectVector(pFresh->m_Velocity, 0, 0, 0, "bounced at the stored speed 0");
    ExpectVector(pFresh->m_Position, 0, 0, 0.001f, "and left where the bounce put it");
    // The bounce multiplies the stored speed, and 0 times the multiplier is still 0. The particle
    // therefore stays alive but has no velocity to leave with.
    EXPECT_EQ(pFresh->m_fSpeed, 0.0f);
    EXPECT_NEAR(pOlder->m_Position.z, 0.05f, EPS);
    EXPECT_NEAR(pOlder->m_fSpeed, 1.0f, EPS);
    rig.Step();
    ExpectVector(pOlder->m_Velocity, 0, 0, 1, "a later bounce leaves at the stored speed");
    // The collision comes before the movement within a step: the bounce puts the particle at
    // 0.001, then the new upward velocity carries it 0.1 further in the same step.
    EXPECT_NEAR(pOlder->m_Position.z, 0.101f, EPS);
    ExpectVector(pFresh->m_Position, 0, 0, 0.001f, "still, it stays");
    EXPECT_EQ(pFresh->m_uiState, OV_PARTICLE_STATE_ALIVE);
}

// Checks the debug drawing of each shape against recorded calls, first enabled and then disabled.
// Two recorders stand ready because the collision shapes and the anti-collision sphere draw
// through different interfaces.
TEST_F(ParticleCollisionTest, EachShapeDrawsItselfWithItsSizesWhileEnabled)
{
    OvLogicDrawRecorder shapes;
    OvRecordingDebugManager debug;
    const OvVector3 c(1.0f, 2.0f, 3.0f);
    // Moves a node to c and updates it. This runs after the sizes below are set, so the one Update
    // carries both the position and the sizes into the shape.
    const auto place = [&](OvSgTransformNode* pNode) {
        pNode->WorldMatrix().SetTranslation(c);
        pNode->Update();
    };
    OvDefParticleCollPlaneNode* pPlaneDef = nullptr;
    auto* pPlane = Make<OvSgParticleCollPlaneNode>(pPlaneDef, "Plane");
    OvDefParticleCollPlaneQuadNode* pQuadDef = nullptr;
    auto* pQuad = Make<OvSgParticleCollPlaneQuadNode>(pQuadDef, "Quad");
    pQuad->WidthX = 2.0f;
    pQuad->HeightY = 0.5f;
    OvDefParticleCollDiskNode* pDiskDef = nullptr;
    auto* pDisk = Make<OvSgParticleCollDiskNode>(pDiskDef, "Disk");
    pDiskDef->Radius = 2.0f;
    OvDefParticleCollCylinderNode* pCylinderDef = nullptr;
    auto* pCylinder = Make<OvSgParticleCollCylinderNode>(pCylinderDef, "Cylinder");
    pCylinderDef->Radius = 0.5f;
    pCylinder->HeightMultiplier = 3.0f;
    OvDefParticleCollSphereNode* pSphereDef = nullptr;
    auto* pSphere = Make<OvSgParticleCollSphereNode>(pSphereDef, "Sphere");
    pSphere->RadiusMultiplier = 2.5f;
    OvDefParticleCollWorldPhysicsObjectsNode* pWorldDef = nullptr;
    auto* pWorld = Make<OvSgParticleCollWorldPhysicsObjectsNode>(pWorldDef, "World");
    OvDefParticleAntiCollisionSphere* pAntiDef = nullptr;
    auto* pAnti = Make<OvSgParticleAntiCollisionSphere>(pAntiDef, "Anti");
    pAntiDef->Radius = 4.0f;
    pAnti->RadiusMultiplier = 0.5f;
    for (OvSgTransformNode* p : std::initializer_list<OvSgTransformNode*>{pPlane, pQuad, pDisk, pCylinder, pSphere,
                                                                         pWorld, pAnti})
        place(p);

    struct Case
    {
        const char* pcName;
        OvSgTransformNode* pNode;
        std::vector<std::string> calls;   // what the shape sink records
        size_t uiTexts;
    };
    const std::string at = OvLogicDrawRecorder::Point(c);
    // The numbers follow from c = (1, 2, 3). The quad spans x from 1 - 2 to 1 + 2 and y from 2 -
    // 0.5 to 2 + 0.5, so its sizes are halves. The plane reaches 10000 each way. Disk and cylinder
    // push a transform first, which is why the cylinder's caps sit at z = 3 and -3 around a local
    // origin.
    const Case aCases[] = {
        {"plane: a wide rectangle and its normal", pPlane,
         {"quad (10001,10002,3) (-9999,10002,3) (-9999,-9998,3) (10001,-9998,3)", "line2"}, 1},
        {"quad: its half sizes", pQuad, {"quad (3,2.5,3) (-1,2.5,3) (-1,1.5,3) (3,1.5,3)", "line2"}, 0},
        {"disk: sixteen triangles in its frame", pDisk, {"push " + at, "triangle", "pop", "line2"}, 0},
        {"cylinder: four side lines and the caps", pCylinder,
         {"push " + at, "line", "line", "line", "line", "circle (0,0,3) 80208000 r0.500000 s16 d1 a3", "circle (0,0,-3)", "pop"},
         1},
        {"sphere: its radius", pSphere, {"sphere " + at + " r2.500000 s16"}, 1},
        {"world physics: its marker only", pWorld, {}, 1},
    };
    for (const Case& k : aCases)
    {
        SCOPED_TRACE(k.pcName);
        shapes.m_Calls.clear();
        OvGetDebugTextStandIn().m_Entries.clear();
        k.pNode->DebugRender();
        // The disk's sixteen triangles count as one expected entry.
        std::vector<std::string> calls;
        // Searching with rfind from position 0 can match at the start alone, so it works as a
        // prefix test. A run of neighbouring triangle calls folds into a single entry.
        for (const std::string& call : shapes.m_Calls)
            if (calls.empty() || call.rfind("triangle", 0) != 0 || calls.back() != "triangle")
                calls.push_back(call.rfind("triangle", 0) == 0 ? "triangle" : call);
        // Must be an ASSERT: the loop below indexes both lists with the same i and would run past
        // the shorter one.
        ASSERT_EQ(calls.size(), k.calls.size());
        // Expected entries are compared as prefixes, so a row can spell out a call in full or name
        // no more than its kind.
        for (size_t i = 0; i < calls.size(); ++i)
            EXPECT_EQ(calls[i].substr(0, k.calls[i].size()), k.calls[i]) << calls[i];
        EXPECT_EQ(shapes.Texts().size(), k.uiTexts);
        // The count above is an EXPECT and does not stop the test, so the list is checked for
        // being empty before its first entry is read.
        if (k.pNode == pWorld && !shapes.Texts().empty())
        {
            EXPECT_EQ(shapes.Texts()[0].m_Text, std::string(1, char(0xEE)));
            ExpectVector(shapes.Texts()[0].m_Point, c.x, c.y, c.z, "marker at the node");
        }
        shapes.m_Calls.clear();
        OvGetDebugTextStandIn().m_Entries.clear();
        k.pNode->m_uiBaseFlags &= ~Bnf_Enabled;
        k.pNode->DebugRender();
        EXPECT_TRUE(shapes.m_Calls.empty()) << "disabled, it draws nothing";
        EXPECT_TRUE(shapes.Texts().empty());
    }
    EXPECT_TRUE(debug.m_Calls.empty()) << "the collision shapes draw through their shapes";

    // The anti-collision sphere draws its rings at its radius and its marker;
    // disabled it draws nothing and still shields.
    pAnti->DebugRender();
    ASSERT_EQ(debug.m_Calls.size(), 1u);
    EXPECT_EQ(debug.m_Calls[0].m_Name, "DrawSphereRingsRGB");
    // The first value is the radius in use, the definition's 4 times the node's multiplier 0.5.
    EXPECT_EQ(debug.m_Calls[0].m_Values, (std::vector<float>{2.0f, 16.0f}));
    ASSERT_EQ(shapes.Texts().size(), 1u);
    EXPECT_EQ(shapes.Texts()[0].m_Text, std::string(1, char(0xEE)));
    debug.m_Calls.clear();
    OvGetDebugTextStandIn().m_Entries.clear();
    pAnti->m_uiBaseFlags &= ~Bnf_Enabled;
    pAnti->DebugRender();
    EXPECT_TRUE(debug.m_Calls.empty());
    EXPECT_TRUE(shapes.Texts().empty());
    // At 1.9 from the centre the particle lies within the radius of 2, so the disabled sphere must
    // still answer 1.
    OvSgBasicParticle r = Particle(c + OvVector3(1.9f, 0, 0), {0, 0, -1});
    EXPECT_EQ(pAnti->Collide(&r), 1);
    ExpectVector(r.m_Velocity, 0, 0, -1, "shielding changes nothing of the particle");
}

// Covers what differs between the shapes: the extent that counts as a hit, the region that counts
// as resting, and how each reacts to the node's scale and to new sizes.
TEST_F(ParticleCollisionTest, EachShapeCountsItsOwnCrossingsAndFollowsTheNode)
{
    OvDefParticleCollPlaneQuadNode* pQuadDef = nullptr;
    auto* pQuad = Make<OvSgParticleCollPlaneQuadNode>(pQuadDef, "Quad");
    OvDefParticleCollDiskNode* pDiskDef = nullptr;
    auto* pDisk = Make<OvSgParticleCollDiskNode>(pDiskDef, "Disk");
    OvDefParticleCollSphereNode* pSphereDef = nullptr;
    auto* pSphere = Make<OvSgParticleCollSphereNode>(pSphereDef, "Sphere");
    OvDefParticleCollCylinderNode* pCylinderDef = nullptr;
    auto* pCylinder = Make<OvSgParticleCollCylinderNode>(pCylinderDef, "Cylinder");
    OvDefParticleCollWorldPhysicsObjectsNode* pWorldDef = nullptr;
    auto* pWorld = Make<OvSgParticleCollWorldPhysicsObjectsNode>(pWorldDef, "World");
    for (OvDefParticleCollBase* pDef : {static_cast<OvDefParticleCollBase*>(pQuadDef),
                                        static_cast<OvDefParticleCollBase*>(pDiskDef),
                                        static_cast<OvDefParticleCollBase*>(pSphereDef),
                                        static_cast<OvDefParticleCollBase*>(pCylinderDef),
                                        static_cast<OvDefParticleCollBase*>(pWorldDef)})
        pDef->Type = OV_COLL_STOP_DRAWING;

    // One probe: where the particle starts, how it moves, whether that is a hit and whether it
    // ends up resting. Stop drawing is the response for all five shapes, so a hit can also be read
    // from IsDrawn.
    struct Case
    {
        const char* pcName;
        OvSgParticleCollBase* pColl;
        OvVector3 p, v;
        int iHit;
        uint32_t uiResting;
    };
    // Edges and rims are exclusive, but the end of the travel is inclusive: from x = 3 at speed 2
    // the sphere of radius 1 is reached exactly when the update ends, and that hits. Resting for
    // the quad looks at the distance to its plane alone, so a particle beside it and below the
    // plane rests too.
    const Case aCases[] = {
        {"quad: inside", pQuad, {0.5f, 0.5f, 1}, {0, 0, -1}, 1, 0},
        {"quad: exactly on its edge", pQuad, {1.0f, 0.0f, 1}, {0, 0, -1}, 0, 0},
        {"quad: beside it, below its plane", pQuad, {3.0f, 0.0f, -0.1f}, {0, 0, -1}, 0, 1},
        {"disk: inside", pDisk, {0.5f, 0.0f, 1}, {0, 0, -1}, 1, 0},
        {"disk: exactly at its rim", pDisk, {0.0f, 1.0f, 1}, {0, 0, -1}, 0, 0},
        {"sphere: from outside", pSphere, {3, 0, 0}, {-2, 0, 0}, 1, 0},
        {"sphere: inside rests", pSphere, {0.5f, 0, 0}, {1, 0, 0}, 0, 1},
        {"cylinder: the side between the caps", pCylinder, {3, 0, 0.5f}, {-2, 0, 0}, 1, 0},
        {"cylinder: the side's extension beyond a cap", pCylinder, {3, 0, 5}, {-2, 0, 0}, 0, 0},
        {"cylinder: inside rests", pCylinder, {0.5f, 0, 0}, {1, 0, 0}, 0, 1},
        {"world physics: never", pWorld, {0, 0, 0.5f}, {0, 0, -1}, 0, 0},
    };
    for (const Case& c : aCases)
    {
        OvSgBasicParticle r = Particle(c.p, c.v);
        EXPECT_EQ(c.pColl->Collide(&r), c.iHit) << c.pcName;
        EXPECT_EQ(r.m_uiResting, c.uiResting) << c.pcName;
        EXPECT_EQ(r.IsDrawn(), c.iHit == 0) << c.pcName;
    }

    // The node's scale scales the quad and the cylinder but not the sphere's or disk's radius.
    for (OvSgParticleCollBase* p : {static_cast<OvSgParticleCollBase*>(pQuad), static_cast<OvSgParticleCollBase*>(pDisk),
                                    static_cast<OvSgParticleCollBase*>(pSphere),
                                    static_cast<OvSgParticleCollBase*>(pCylinder)})
        p->WorldMatrix().m[0][0] = 2.0f;
    // Builds a fresh particle for each probe, so a resting flag from an earlier call cannot
    // influence the next.
    const auto hits = [](OvSgParticleCollBase* pColl, const OvVector3& p, const OvVector3& v) {
        OvSgBasicParticle r = Particle(p, v);
        return pColl->Collide(&r);
    };
    // x = 1.5 lies outside the unscaled half width of 1 and inside the scaled 2. No Update comes
    // between, so the collision reads the node's matrix directly.
    EXPECT_EQ(hits(pQuad, {1.5f, 0, 1}, {0, 0, -1}), 1);
    // A plane's distance grows with the scale of its normal axis: 0.4 in front reads as 0.8.
    OvDefParticleCollPlaneNode* pPlaneDef = nullptr;
    auto* pPlane = Make<OvSgParticleCollPlaneNode>(pPlaneDef, "Plane");
    pPlaneDef->ReflectionDistanceThreshold = 0.5f;
    pPlane->WorldMatrix().m[2][2] = 2.0f;
    // Moving away, the particle cannot hit in either case, which leaves the resting flag as the
    // one thing the scale decides.
    OvSgBasicParticle front = Particle({0, 0, 0.4f}, {0, 0, 1});
    EXPECT_EQ(pPlane->Collide(&front), 0);
    EXPECT_EQ(front.m_uiResting, 0u) << "beyond the threshold once scaled";
    pPlane->WorldMatrix().m[2][2] = 1.0f;
    EXPECT_EQ(pPlane->Collide(&front), 0);
    EXPECT_EQ(front.m_uiResting, 1u) << "within it unscaled";
    EXPECT_EQ(hits(pDisk, {1.5f, 0, 1}, {0, 0, -1}), 0);
    // The cap at z = 1 is 2 below the start and the travel is 3; x = 1.5 meets it because the
    // scale widened the radius to 2 along x.
    EXPECT_EQ(hits(pCylinder, {1.5f, 0, 3}, {0, 0, -3}), 1) << "onto the widened cap";
    OvSgBasicParticle r = Particle({3, 0, 0}, {-1, 0, 0});
    r.m_fSpeed = 1.0f;
    // A bounce leaves the particle on the surface plus the lift, so the resulting position reveals
    // the radius used: 1.001 means 1, whereas a scaled radius would have given 2.
    pSphereDef->Type = OV_COLL_BOUNCE;
    EXPECT_EQ(pSphere->Collide(&r), 0) << "two away from a sphere of radius 1 at speed 1";
    r.m_Position = OvVector3(1.5f, 0, 0);
    EXPECT_EQ(pSphere->Collide(&r), 1);
    ExpectVector(r.m_Position, 1.001f, 0, 0, "the radius stays in world units");

    // New sizes arrive at the next update, also while the clock is frozen.
    pSphereDef->Radius = 2.0f;
    pSphere->RadiusMultiplier = 1.5f;
    // The new values are set but not yet in the shape, which keeps its old radius until Update
    // multiplies 2 by 1.5.
    EXPECT_EQ(static_cast<OvShapeSphere*>(pSphere->m_pShape)->m_fRadius, 1.0f);
    m_Clock.m_Clock.m_bPaused = 1;
    pSphere->Update();
    EXPECT_EQ(static_cast<OvShapeSphere*>(pSphere->m_pShape)->m_fRadius, 3.0f);
}

// Follows an instance's list membership from creation to removal, for a node under a system and
// for one without, and then for a node that is destroyed.
TEST_F(ParticleCollisionTest, InstancesJoinTheirScopesListAndLeaveItWithTheirData)
{
    OvParticleManager* pManager = OvParticleManager::Get();
    auto* pSystemDef = m_Scene.Def<OvDefParticleSystemNode>("SystemDef");
    auto* pSystem = m_Scene.Make<OvSgParticleSystemNode>(pSystemDef, "System");
    OvDefParticleCollPlaneNode* pDef = nullptr;
    auto* pGlobal = Make<OvSgParticleCollPlaneNode>(pDef, "Global");
    // Made straight from the scene so that it shares pDef with the global instance; the fixture's
    // Make would create another definition.
    auto* pLocal = m_Scene.Make<OvSgParticleCollPlaneNode>(pDef, "Local", pSystem);
    EXPECT_TRUE(OvPtrArrayContains(pManager->m_GlobalCollisions, pGlobal));
    EXPECT_EQ(pGlobal->m_pSystem, nullptr);
    EXPECT_TRUE(OvPtrArrayContains(pSystem->m_LocalCollisions, pLocal));
    EXPECT_EQ(pLocal->m_pSystem, pSystem);
    EXPECT_NE(pLocal->m_pShape, nullptr);

    pLocal->DeleteRuntimeData();
    pGlobal->DeleteRuntimeData();
    EXPECT_FALSE(OvPtrArrayContains(pSystem->m_LocalCollisions, pLocal));
    EXPECT_FALSE(OvPtrArrayContains(pManager->m_GlobalCollisions, pGlobal));
    EXPECT_EQ(pGlobal->m_pShape, nullptr);
    OvSgBasicParticle r = Particle({0, 0, 0.5f}, {0, 0, -1});
    // Enabled is set again so that the missing shape, and not a cleared flag, is what makes
    // Collide return 0.
    pGlobal->m_uiBaseFlags |= Bnf_Enabled;
    EXPECT_EQ(pGlobal->Collide(&r), 0) << "no shape, no hit";

    // This node is built without the scene and gets no runtime data, so it is appended to the list
    // by hand and held by a single reference.
    auto* pDoomed = new OvSgParticleCollSphereNode;
    pDoomed->AddRef();
    pManager->m_GlobalCollisions.Append(pDoomed);
    OvNodeBase::Release(pDoomed);
    // Release drops the last reference, but the destruction is deferred until this flush.
    // Afterwards pDoomed serves merely as a pointer value to look for in the list.
    m_App.FlushDeferred();
    EXPECT_FALSE(OvPtrArrayContains(pManager->m_GlobalCollisions, pDoomed)) << "a destroyed collision leaves";
}

// Unlike the collision shapes, this sphere ignores the Enabled flag when shielding and does not
// take new sizes while the clock is paused.
TEST_F(ParticleCollisionTest, AnAntiCollisionSphereShieldsStrictlyInsideEvenDisabledAndKeepsItsRadiusWhileFrozen)
{
    OvDefParticleAntiCollisionSphere* pDef = nullptr;
    auto* pAnti = Make<OvSgParticleAntiCollisionSphere>(pDef, "Anti");
    pDef->Radius = 2.0f;
    // The radius was changed after Make, so a second Update is needed to bring it into use.
    pAnti->Update();
    const auto inside = [&](const OvVector3& p) {
        OvSgBasicParticle r = Particle(p, {0, 0, -1});
        return pAnti->Collide(&r);
    };
    EXPECT_EQ(inside({1.9f, 0, 0}), 1);
    EXPECT_EQ(inside({2.0f, 0, 0}), 0) << "the surface is outside";
    pAnti->m_uiBaseFlags &= ~Bnf_Enabled;
    EXPECT_EQ(inside({1.9f, 0, 0}), 1) << "disabled, it still shields";

    m_Clock.m_Clock.m_bPaused = 1;
    pAnti->RadiusMultiplier = 0.0f;
    pAnti->Update();
    EXPECT_EQ(inside({1.9f, 0, 0}), 1) << "frozen, it keeps its last radius";
    m_Clock.m_Clock.m_bPaused = 0;
    // With the clock running again the multiplier of 0 takes effect. Containment is strict, so a
    // radius of 0 excludes even the centre.
    pAnti->Update();
    EXPECT_EQ(inside({0.0f, 0, 0}), 0) << "radius 0 contains nothing";
}

// Puts a global and a local plane in the same place, with different responses, so that the
// particle's final state tells which of them acted on it.
TEST_F(ParticleCollisionTest, AnAntiCollisionSphereExemptsItsOwnScopeOnly)
{
    ClassicRig rig(m_Scene);
    auto* pTypeDef = m_Scene.Def<OvDefBasicParticleNode>("TypeDef");
    auto* pType = rig.Type(pTypeDef);
    m_App.m_fFrameTime = 0.1f;   // the system steps by 0.1 too
    OvDefParticleCollPlaneNode* pGlobalDef = nullptr;
    Make<OvSgParticleCollPlaneNode>(pGlobalDef, "GlobalPlane");
    pGlobalDef->Type = OV_COLL_KILL;
    auto* pLocalDef = m_Scene.Def<OvDefParticleCollPlaneNode>("LocalPlaneDef");
    pLocalDef->Type = OV_COLL_STOP_DRAWING;
    auto* pLocal = m_Scene.Make<OvSgParticleCollPlaneNode>(pLocalDef, "LocalPlane", rig.m_pSystem);
    pLocal->m_uiBaseFlags |= Bnf_Enabled;
    pLocal->WorldMatrix() = OvMatrix44();
    pLocal->Update();

    // Launches one particle from 0.05 above both planes, steps once and returns its state and
    // whether it is drawn. A travel of 0.1 crosses both planes in that step.
    const auto step = [&](bool bShielded) {
        OvDefParticleAntiCollisionSphere* pAntiDef = nullptr;
        OvSgParticleAntiCollisionSphere* pAnti = nullptr;
        if (bShielded)
        {
            // Made without a parent, the sphere belongs to the global scope, the same as the plane
            // that kills.
            pAnti = Make<OvSgParticleAntiCollisionSphere>(pAntiDef, "Anti");
            pAnti->Update();
        }
        auto* r = static_cast<OvSgBasicParticle*>(rig.Basic().Allocate());
        const uint32_t uiIndex = r->GetIndex();
        *r = Particle({0, 0, 0.05f}, {0, 0, -1});
        r->SetIndex(uiIndex);
        r->m_pOwner = pType;
        r->m_fAge = 0.0f;
        ++pType->m_iLiveCount;
        rig.Step();
        std::pair<uint8_t, bool> out{r->m_uiState, r->IsDrawn()};
        // Takes the sphere out of the global list again; otherwise it would go on shielding in the
        // unshielded run that follows.
        if (pAnti)
            pAnti->DeleteRuntimeData();
        return out;
    };
    const auto shielded = step(true);
    EXPECT_EQ(shielded.first, OV_PARTICLE_STATE_ALIVE) << "the global sphere shields from the global plane";
    EXPECT_FALSE(shielded.second) << "but not from the local one";
    const auto open = step(false);
    EXPECT_EQ(open.first, OV_PARTICLE_STATE_DEAD) << "unshielded, the global plane kills";
}

// Attribute volumes differ from collisions in scope: one placed under a system still joins the
// manager's global list and keeps no link to that system.
TEST_F(ParticleCollisionTest, AttributeVolumesAnswerContainmentAndStandInTheGlobalListOnly)
{
    OvParticleManager* pManager = OvParticleManager::Get();
    auto* pSystemDef = m_Scene.Def<OvDefParticleSystemNode>("SystemDef");
    auto* pSystem = m_Scene.Make<OvSgParticleSystemNode>(pSystemDef, "System");
    OvDefParticleAttributeVolumeSphere* pSphereDef = nullptr;
    auto* pSphere = Make<OvSgParticleAttributeVolumeSphere>(pSphereDef, "Sphere", pSystem);
    OvDefParticleAttributeVolumeBox* pBoxDef = nullptr;
    auto* pBox = Make<OvSgParticleAttributeVolumeBox>(pBoxDef, "Box");
    EXPECT_TRUE(OvPtrArrayContains(pManager->m_GlobalAttributeVolumes, pSphere)) << "under a system, still global";
    EXPECT_TRUE(OvPtrArrayContains(pManager->m_GlobalAttributeVolumes, pBox));
    EXPECT_EQ(pSphere->m_pSystem, nullptr);

    const auto in = [](OvSgParticleAttributeVolumeBase* pVolume, const OvVector3& p) {
        OvSgBasicParticle r;
        r.m_Position = p;
        return pVolume->Apply(&r);
    };
    pSphere->m_Shape.m_fRadius = 2.0f;
    // A scale of 10 on all three axes would stretch the radius of 2 to 20 if it were applied; the
    // point at 2.0 staying outside shows that it is not.
    pSphere->WorldMatrix().m[0][0] = pSphere->WorldMatrix().m[1][1] = pSphere->WorldMatrix().m[2][2] = 10.0f;
    EXPECT_EQ(in(pSphere, {1.9f, 0, 0}), 1);
    EXPECT_EQ(in(pSphere, {2.0f, 0, 0}), 0) << "the surface is outside; the scale changes nothing";

    EXPECT_EQ(in(pBox, {0.99f, 0.99f, 0.99f}), 1);
    EXPECT_EQ(in(pBox, {1.0f, 0, 0}), 0);
    // The box reaches 1 along each of its axes. Scaled by 2 along x, the point at 1.5 lies at 0.75
    // of that reach.
    pBox->WorldMatrix().m[0][0] = 2.0f;
    EXPECT_EQ(in(pBox, {1.5f, 0, 0}), 1) << "scaled by 2 along x";
    const float h = std::sqrt(0.5f);
    OvMatrix44& W = pBox->WorldMatrix();
    // The matrix rows are the box's axes, here of length 1 again, so the scale by 2 is gone. The
    // point (1.2, 0, 0) projects to about 0.85 on the first axis and -0.85 on the second, both
    // inside, though unturned it would lie outside.
    W.m[0][0] = h, W.m[0][1] = h, W.m[1][0] = -h, W.m[1][1] = h;
    EXPECT_EQ(in(pBox, {1.2f, 0, 0}), 1) << "turned 45 degrees about z";
    // With its second axis at zero length the box has no volume, so even its own centre must count
    // as outside.
    W.m[1][0] = W.m[1][1] = 0.0f;
    EXPECT_EQ(in(pBox, {0, 0, 0}), 0) << "a vanishing axis contains nothing";

    pSphere->m_uiBaseFlags &= ~Bnf_Enabled;
    pBox->m_uiBaseFlags &= ~Bnf_Enabled;
    // W still refers to the box's own matrix. Restoring it puts the origin back inside the box, so
    // the answer 0 below comes from the cleared flag.
    W = OvMatrix44();
    EXPECT_EQ(in(pSphere, {0, 0, 0}), 0) << "disabled";
    EXPECT_EQ(in(pBox, {0, 0, 0}), 0) << "disabled";

    pBox->DeleteRuntimeData();
    EXPECT_FALSE(OvPtrArrayContains(pManager->m_GlobalAttributeVolumes, pBox)) << "its data gone, it leaves the list";
}
