// The Orientated type: the spin step against a reference worked out in the
// test (the short way, a rotation speed of 0, an all-zero velocity), the start
// rotation and angular velocity from the three draws, a reused record starting
// unturned, the quad in the particle's own plane read back from the primitive
// manager, the carried instance (placement, colour, list, no quad, release on
// death, reset and destruction) and the debug view.
#include <memory>

#include "../OvClassicParticleTestSupport.h"
#include "OvBatchedTypeTest.h"
#include "OvEmitterTestSupport.h"
#include "OvOrientatedTestSupport.h"
#include "fx/classic/OvDefOrientatedParticleNode.h"
#include "fx/classic/OvParticleContainerOrientated.h"
#include "fx/classic/OvSgOrientatedParticleNode.h"
#include "render/OvEntityStandIns.h"
#include "render/debug/OvRecordingDebugManager.h"
#include "render/gl/OvMaterialManager.h"
#include "runtime/OvApp.h"

using namespace fxtest;
using namespace orientedtest;

namespace
{
// Records reach the pool in two ways: AddRecord takes one directly and leaves the test to set its
// fields, while m_pRig->Spawn goes through the emitter and the ranges of the definition.
// m_pRig->Step then advances them, and Render returns the quads they reserved. A test that wants
// carried instances calls UseCarriedDefinition before its first spawn, because the instance is
// already expected on the record when Spawn returns.
class OrientatedTest : public BatchedTypeTest<OvDefOrientatedParticleNode, OvSgOrientatedParticleNode>
{
protected:
    void TearDown() override
    {
        // The order matters: the rig and the scene go first, because the pools inside the rig
        // still hold references to carried instances. The manager pointer, the definition and the
        // deferred deletions follow, and only after the flush does the live count say whether a
        // reference was left behind.
        m_pDefA->ReleaseMaterial();
        m_pDefB->ReleaseMaterial();
        m_pRig.reset();
        m_pScene.reset();
        m_pApp->m_pFirstManager = nullptr;
        OvNodeBase::Release(m_pCarriedDef);
        m_pApp->FlushAllDeferredDeletions();
        EXPECT_EQ(CarriedNode::Live(), 0) << "every carried instance was let go";
        OvDebugTest::TearDown();
    }
    // The cast is unchecked and relies on the node type's pool index naming a pool of this class.
    // The pool belongs to the rig's system, so the reference must not be used after m_pRig is
    // reset.
    OvParticleContainerOrientated& OPool() const
    {
        return *static_cast<OvParticleContainerOrientated*>(
            m_pRig->m_pSystem->GetPool(uint32_t(OvSgOrientatedParticleNode::s_iPoolIndex)));
    }
    OvSgOrientatedParticle* AddRecord(const OvVector3& at)
    {
        return Fill(OPool().Take(), m_pA, at);
    }
    // "Carried" names a render-node definition the application finds by name.
    void UseCarriedDefinition()
    {
        // The fixture takes its own reference here, and TearDown gives it back. The manager
        // pointer leads to a member of the fixture, so it has to be cleared before the fixture is
        // destroyed.
        m_pCarriedDef = new CarriedDef;
        m_pCarriedDef->AddRef();
        m_pCarriedDef->SetName("Carried");
        m_Book.m_pDef = m_pCarriedDef;
        m_pApp->m_pFirstManager = &m_Book;
        m_pDefA->SpawnDefUid.AssignCString("Carried");
        // With B disabled each Spawn adds one record, owned by A, so the tests can count records
        // and index them directly.
        m_pB->m_uiBaseFlags &= ~Bnf_Enabled;
    }
    // Gives null both for a record without an instance and for an instance of another class, so
    // callers assert on the result before using it.
    CarriedNode* Carried(const OvSgOrientatedParticle& r) const { return dynamic_cast<CarriedNode*>(r.m_pInstance); }

    // Stays null in tests that do not call UseCarriedDefinition; otherwise it holds the one
    // reference the fixture owns.
    CarriedDef* m_pCarriedDef = nullptr;
    NameBook m_Book;
};
}  // namespace

// The reference blends from the identity towards the velocity by t = step time x rotation speed
// and normalises the result. For 90 degrees about z at speed 2, t is 0.2 and the blend is (0, 0,
// 0.1414, 0.9414), a turn of about 17.1 degrees rather than the 18 a constant-speed interpolation
// would give.
TEST_F(OrientatedTest, TheSpinTakesTheShortWayScaledByTheRotationSpeed)
{
    const Q q0 = AxisAngle(1, 0, 0, 30);
    struct Case
    {
        const char* pcWhat;
        Q velocity;
        float fRotationSpeed;
        // Differs from velocity where w is negative: 270 degrees about z is (0, 0, 0.7071,
        // -0.7071), and its negation (0, 0, -0.7071, 0.7071) is the same rotation reached by 90
        // degrees the other way.
        Q used;   // the velocity the step heads for
    };
    const Q quarterZ = AxisAngle(0, 0, 1, 90);
    const Case aCases[] = {
        {"90 degrees as it is", quarterZ, 2.0f, quarterZ},
        {"270 degrees negated: 90 the other way", AxisAngle(0, 0, 1, 270), 2.0f, AxisAngle(0, 0, -1, 90)},
        {"rotation speed 0 does not turn", quarterZ, 0.0f, {0, 0, 0, 1}},
        {"an all-zero velocity does not turn", {0, 0, 0, 0}, 2.0f, {0, 0, 0, 1}},
        {"the identity does not turn", {0, 0, 0, 1}, 2.0f, {0, 0, 0, 1}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcWhat);
        OPool().Clear();
        OvSgOrientatedParticle* p = AddRecord(OvVector3(0, 0, 5));
        p->m_Orientation = To(q0);
        p->m_AngularVelocity = To(c.velocity);
        p->m_fRotationSpeed = c.fRotationSpeed;
        m_pRig->Step();
        const float t = 0.1f * c.fRotationSpeed;
        const Q step = Normalised({c.used.x * t, c.used.y * t, c.used.z * t, 1.0f + (c.used.w - 1.0f) * t});
        // The step multiplies on the right of the old orientation. The start turn about x does not
        // commute with a step about z, so swapped operands would fail here.
        ExpectNear(From(p->m_Orientation), Normalised(Mul(q0, step)));
    }
    // The short way really turns the other way round z.
    OPool().Clear();
    OvSgOrientatedParticle* p = AddRecord(OvVector3(0, 0, 5));
    p->m_AngularVelocity = To(AxisAngle(0, 0, 1, 270));
    p->m_fRotationSpeed = 1.0f;
    m_pRig->Step();
    // The sign alone decides: the short way blends z to about -0.07, while the long way would make
    // it positive.
    EXPECT_LT(p->m_Orientation.z, 0.0f);
}

TEST_F(OrientatedTest, TheStartRotationAndVelocityComeFromThreeDrawsInTheirOrder)
{
    // The matching minimum is left alone, and the expected values below take it as zero: the axis
    // is (0.1 x 1, 0.2 x 2, 0.3 x 3) and the angle 0.1 x 90 = 9.
    m_pDefA->m_startOriAxisAngMax = OvVector4(1, 2, 3, 90);
    m_pDefA->AngVelMin = OvVector4(0, 0, 0, 0);
    m_pDefA->AngVelMax = OvVector4(4, 5, 6, 180);
    OvSgOrientatedParticle* p = AddRecord(OvVector3(0, 0, 5));
    const Q q0 = AxisAngle(0, 1, 0, 40);
    p->m_Orientation = To(q0);
    ScriptedRand rand;
    // The expected fractions are the draws modulo 1000, divided by 1000, which is why 1200 counts
    // as 0.2.
    rand.Queue({100, 1200, 300});   // r1 0.1, r2 0.2, r3 0.3
    m_pA->InitOrientatedParticle(p);
    // Two axes and two angles make eight values, yet only three draws are made; an extra draw
    // would shift all later random values.
    EXPECT_EQ(ScriptedRand::Calls(), 3);
    // Axis (x by r1, y by r2, z by r3), angle by r1; the axis is not normalised.
    ExpectNear(From(p->m_Orientation), Mul(AxisAngle(0.1f, 0.4f, 0.9f, 9.0f), q0));
    // Axis (x by r2, y by r3, z by r1), angle by r3.
    ExpectNear(From(p->m_AngularVelocity), AxisAngle(0.8f, 1.5f, 0.6f, 54.0f));
}

TEST_F(OrientatedTest, ASpawnStartsUnturnedEvenInAReusedRecordAndZeroAttributesKeepIt)
{
    m_pB->m_uiBaseFlags &= ~Bnf_Enabled;
    // A Z rotation is given on purpose: it must not leak into the orientation.
    m_pDefA->ZRotMin = m_pDefA->ZrotMax = 1.0f;
    m_pRig->Spawn();
    ASSERT_EQ(OPool().GetLiveCount(), 1u);
    OvSgOrientatedParticle* p = OPool().GetRecord(0);
    EXPECT_EQ(p->m_pOwner, m_pA);
    ExpectNear(From(p->m_Orientation), {0, 0, 0, 1});
    // No angular velocity is stored as the identity quaternion, not as four zeros, so the step
    // below leaves the orientation alone.
    ExpectNear(From(p->m_AngularVelocity), {0, 0, 0, 1});
    m_pRig->Step();
    ExpectNear(From(p->m_Orientation), {0, 0, 0, 1});
    // The record dies turned and is handed out again.
    p->m_Orientation = To(AxisAngle(1, 0, 0, 60));
    p->m_uiState = OV_PARTICLE_STATE_DEAD;
    m_pRig->Step();
    EXPECT_EQ(OPool().GetLiveCount(), 0u);
    EXPECT_EQ(m_pA->m_iLiveCount, 0);
    m_pRig->Spawn();
    // The reuse has to be certain first: with a different record, the check on the orientation
    // would say nothing about leftovers from the earlier life.
    ASSERT_EQ(OPool().GetRecord(0), p);
    ExpectNear(From(p->m_Orientation), {0, 0, 0, 1});
}

TEST_F(OrientatedTest, TheQuadLiesInTheParticlesOwnPlane)
{
    OvSgOrientatedParticle* p = AddRecord(OvVector3(1, 2, 5));
    // The axis is not of unit length, so the quaternion is normalised before it is used for
    // rotating.
    const Q q = Normalised(AxisAngle(0.3f, 0.5f, 0.8f, 70));
    p->m_Orientation = To(q);
    p->m_fRotation = 1.0f;   // the Z rotation plays no part
    const std::vector<Drawn> drawn = Render();
    ASSERT_EQ(drawn.size(), 1u);
    const Drawn& d = drawn[0];
    EXPECT_EQ(d.Kind(), OV_PRIM_TRIANGLE_STRIP);
    EXPECT_EQ(d.Vertices(), 4u);
    EXPECT_EQ(d.Primitives(), 2u);
    EXPECT_EQ(d.List(), 4u);
    EXPECT_EQ(d.Material(), m_pDebug);
    const OvVector3 P(1, 2, 5);
    // The scale components act as half extents: 1 along the rotated x axis and 2 along the rotated
    // y axis, which makes a quad of 2 by 4 centred on the particle.
    const OvVector3 A = Rotate(q, OvVector3(1, 0, 0)) * 1.0f;
    const OvVector3 B = Rotate(q, OvVector3(0, 1, 0)) * 2.0f;
    const OvVector3 aCorner[4] = {P - A - B, P + A - B, P - A + B, P + A + B};
    // In strip order U falls from 0.3 on the -A side to 0.1 on the +A side, and V rises from 0.2
    // to 0.4 along B.
    const float aUV[4][2] = {{0.3f, 0.2f}, {0.1f, 0.2f}, {0.3f, 0.4f}, {0.1f, 0.4f}};
    for (uint32_t k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        ExpectVectorNear(d.Position(k), aCorner[k]);
        EXPECT_FLOAT_EQ(d.Uv(k)[0], aUV[k][0]);
        EXPECT_FLOAT_EQ(d.Uv(k)[1], aUV[k][1]);
        EXPECT_EQ(d.Colour(k), 0x80402010u);
        EXPECT_EQ(d.Index(k), d.pPacket->m_Record.m_uiFirstVertex + k);
    }
    // Dead and hidden particles reserve nothing.
    p->m_uiState = OV_PARTICLE_STATE_DEAD;
    EXPECT_TRUE(Render().empty());
    // Alive again, so that only the hidden flag can account for the empty result.
    p->m_uiState = OV_PARTICLE_STATE_ALIVE;
    p->SetDrawn(false);
    EXPECT_TRUE(Render().empty());
}

TEST_F(OrientatedTest, ACarriedInstanceFollowsItsParticleAndDrawsInPlaceOfTheQuad)
{
    UseCarriedDefinition();
    m_pDefA->ColBase = {1.0f, 0.5f, 0.0f, 1.0f};
    m_pDefA->SclMin = m_pDefA->SclMax = OvVector3(2, 3, 4);
    m_pDefA->ZRotMin = m_pDefA->ZrotMax = 1.0f;
    m_pDefA->AngVelMin = m_pDefA->AngVelMax = OvVector4(0, 0, 1, 90);
    // Short enough to die within the bounded loop below at 0.1 per step, yet long enough to
    // survive the first step.
    m_pDefA->MinLife = m_pDefA->MaxLife = 0.25f;
    m_pRig->m_pEmitter->m_Velocity = OvVector3(1, 0, 0);
    m_pRig->Spawn();
    ASSERT_EQ(OPool().GetLiveCount(), 1u);
    OvSgOrientatedParticle* p = OPool().GetRecord(0);
    CarriedNode* pCarried = Carried(*p);
    ASSERT_NE(pCarried, nullptr);
    // The instance hangs under no parent, so its placement comes from the world matrix written for
    // it, not from a scene hierarchy.
    EXPECT_EQ(pCarried->GetParent(), nullptr);
    EXPECT_EQ(pCarried->RenderListOverride, 5) << "the type's default list + 1";
    m_pRig->Step();
    // World matrix S x M(q), translation the particle position.
    const Q q = From(p->m_Orientation);
    const OvMatrix44& m = pCarried->WorldMatrix();
    // Each row is a rotated unit axis times its own scale component, so the scale applies in the
    // particle's own axes before the turn.
    const OvVector3 aRow[3] = {Rotate(q, OvVector3(1, 0, 0)) * 2.0f, Rotate(q, OvVector3(0, 1, 0)) * 3.0f,
                               Rotate(q, OvVector3(0, 0, 1)) * 4.0f};
    for (int i = 0; i < 3; ++i)
        ExpectVectorNear(OvVector3(m.m[i][0], m.m[i][1], m.m[i][2]), aRow[i]);
    ExpectVectorNear(m.GetTranslation(), p->m_Position);
    EXPECT_GT(p->m_Position.x, 0.0f);
    // The colour passes through bytes: 0.5 x 255 = 127.5 is cut to 0x7F, and multiplying by 1/255
    // gives about 0.498 instead of 0.5.
    EXPECT_FLOAT_EQ(pCarried->m_State.m_Colours.ColourMul.y, float(0x7F) * 0.003921569f);
    EXPECT_FLOAT_EQ(pCarried->m_State.m_Colours.ColourMul.w, 1.0f);
    // It draws the particle, hidden or not; no quad is reserved.
    EXPECT_TRUE(Render().empty());
    p->SetDrawn(false);
    EXPECT_TRUE(Render().empty());
    EXPECT_EQ(pCarried->m_iRenders, 2);
    // Dead, the instance goes.
    for (int i = 0; i < 4 && OPool().GetLiveCount() > 0; ++i)
        m_pRig->Step();
    EXPECT_EQ(OPool().GetLiveCount(), 0u);
    // The record's memory outlives its removal from the live list, so it can still be read, and
    // its pointer must have been cleared so that a reuse does not find the old instance.
    EXPECT_EQ(p->m_pInstance, nullptr);
    m_pApp->FlushAllDeferredDeletions();
    EXPECT_EQ(CarriedNode::Live(), 0);
}

TEST_F(OrientatedTest, TheDyingColourReachesTheInstanceAndResetsReleaseEveryInstance)
{
    UseCarriedDefinition();
    m_pDefA->MinDeath = m_pDefA->MaxDeath = 1.0f;
    m_pDefA->DeathAlphaStrategy = OV_PARTICLE_STRATEGY_FADE_OUT;
    for (int i = 0; i < 20; ++i)
        m_pRig->Spawn();
    ASSERT_EQ(OPool().GetLiveCount(), 20u) << "the pool grew past 16 with the instances moved";
    EXPECT_EQ(CarriedNode::Live(), 20);
    OvSgOrientatedParticle* p = OPool().GetRecord(3);
    CarriedNode* pCarried = Carried(*p);
    ASSERT_NE(pCarried, nullptr);
    // Growth moves the records, and the references must move with them: an extra one left by a
    // copy would show as 2 and keep the instance alive after Clear.
    EXPECT_EQ(pCarried->GetRefCount(), 1) << "the grown block holds one reference";
    p->m_uiState = OV_PARTICLE_STATE_DYING;
    // Age equal to life puts the particle at the start of its dying phase; one step of 0.1 into a
    // death time of 1.0 is enough to bring alpha below 1.
    p->m_fAge = p->m_fLife;
    m_pRig->Step();
    EXPECT_LT(pCarried->m_State.m_Colours.ColourMul.w, 1.0f);
    OPool().Clear();
    m_pApp->FlushAllDeferredDeletions();
    EXPECT_EQ(CarriedNode::Live(), 0);
    // The destruction of the system's pools lets go of the rest (checked at tear-down).
    for (int i = 0; i < 3; ++i)
        m_pRig->Spawn();
    EXPECT_EQ(CarriedNode::Live(), 3);
}

TEST_F(OrientatedTest, ANameThatFindsNothingLeavesQuads)
{
    m_pDefA->SpawnDefUid.AssignCString("Nobody");
    m_pB->m_uiBaseFlags &= ~Bnf_Enabled;
    m_pRig->Spawn();
    ASSERT_EQ(OPool().GetLiveCount(), 1u);
    EXPECT_EQ(OPool().GetRecord(0)->m_pInstance, nullptr);
    EXPECT_EQ(m_pDefA->GetSpawnDef(), nullptr);
    // A scale set by hand keeps the quad's size independent of the definition's ranges.
    OPool().GetRecord(0)->m_Scale = OvVector3(1, 1, 1);
    ASSERT_EQ(Render().size(), 1u);
}

TEST_F(OrientatedTest, TheDebugViewDrawsEachFrameAndOrientation)
{
    OvSgOrientatedParticle* p = AddRecord(OvVector3(1, 2, 3));
    const Q q = AxisAngle(0, 1, 0, 90);
    p->m_Orientation = To(q);
    OvRecordingDebugManager recorder;
    OPool().DebugDraw();
    ASSERT_EQ(recorder.m_Calls.size(), 4u);
    EXPECT_EQ(recorder.m_Calls[0].m_Name, "SetTransform");
    const OvMatrix44& m = recorder.m_Calls[0].m_Matrix;
    ExpectVectorNear(OvVector3(m.m[0][0], m.m[0][1], m.m[0][2]), Rotate(q, OvVector3(1, 0, 0)));
    ExpectVectorNear(m.GetTranslation(), OvVector3(1, 2, 3));
    EXPECT_EQ(recorder.m_Calls[1].m_Name, "DrawCross");
    EXPECT_EQ(recorder.m_Calls[1].m_Colours[0], 0x40FFFF00u);
    EXPECT_EQ(recorder.m_Calls[1].m_Values[0], 1.0f);
    EXPECT_EQ(recorder.m_Calls[2].m_Name, "ResetTransform");
    EXPECT_EQ(recorder.m_Calls[3].m_Name, "DrawLine");
    EXPECT_EQ(recorder.m_Calls[3].m_Colours[0], 0xFFFF0000u);
    // The line is drawn after the transform was reset, so its points are in world space. It ends
    // at the position plus the vector part of the quaternion: q.y is 0.7071 for 90 degrees, giving
    // y = 2.7071.
    EXPECT_FLOAT_EQ(recorder.m_Calls[3].m_Points[1].y, 2.0f + q.y);
}
