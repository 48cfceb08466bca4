// The quads the Basic and Static pools write: one four-vertex strip per drawn
// record, read back from the primitive manager's queued sections and streams,
// with the lock-axis modes, the colour modifiers, the list codes, the system's
// space, and the debug lines.
#include <array>
#include <cmath>
#include <memory>

#include "OvClassicParticleTestSupport.h"
#include "fx/OvDefStaticParticleNode.h"
#include "fx/OvParticleDrawing.h"
#include "fx/OvSgStaticParticleNode.h"
#include "render/debug/OvDebugTestFixture.h"

using namespace fxtest;

namespace
{
// Fixture that puts one Basic and one Static type node under a single system, so a test can plant
// records straight into a pool, render, and compare the submitted vertices with hand-worked
// corners. No emission or simulation step runs, so a record holds what the test wrote plus
// whatever Allocate left in it.
class ParticleGeometryTest : public OvDebugTest
{
protected:
    void SetUp() override
    {
        // The base goes first because the scene's flush callback needs m_pApp. A fatal assertion
        // only leaves the function it fires in, so HasFatalFailure has to be asked before going
        // on.
        OvDebugTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pScene = std::make_unique<Scene>([this] { m_pApp->FlushAllDeferredDeletions(); });
        m_pRig = std::make_unique<ClassicRig>(*m_pScene);
        m_pBasicDef = m_pScene->Def<OvDefBasicParticleNode>("BasicDef");
        m_pStaticDef = m_pScene->Def<OvDefStaticParticleNode>("StaticDef");
        // Both definitions share the one debug material, so a flag changed on it affects Basic and
        // Static quads alike.
        m_pBasicDef->AssignMaterial(m_pDebug);
        m_pStaticDef->AssignMaterial(m_pDebug);
        m_pBasic = m_pRig->Type(m_pBasicDef, "Basic");
        m_pStatic = m_pRig->Type<OvSgStaticParticleNode>(m_pStaticDef, "Static");
        UseCamera();
        Clear();
    }
    void TearDown() override
    {
        // Materials are released while the definitions still exist. Then the rig goes before the
        // scene it was built on, and the scene before the base, since its callback flushes
        // deletions through m_pApp.
        m_pBasicDef->ReleaseMaterial();
        m_pStaticDef->ReleaseMaterial();
        m_pRig.reset();
        m_pScene.reset();
        OvDebugTest::TearDown();
    }

    // Record can't be deduced from the arguments, so callers name it, and it must be the type that
    // rPool allocates because the cast is unchecked.
    template <class Record, class Pool>
    Record* Add(Pool& rPool, OvSgNode* pOwner, const OvVector3& at, const OvVector3& scale)
    {
        auto* p = static_cast<Record*>(rPool.Allocate());
        p->m_uiState = OV_PARTICLE_STATE_ALIVE;
        p->m_pOwner = pOwner;
        p->m_Position = at;
        p->m_Scale = scale;
        p->m_uiColour = 0x80402010u;
        // Four different values, so a swapped or mirrored texture corner shows up as a wrong
        // number.
        p->m_afUV[0] = 0.1f, p->m_afUV[1] = 0.2f, p->m_afUV[2] = 0.3f, p->m_afUV[3] = 0.4f;
        p->SetDrawn(true);
        return p;
    }
    OvSgBasicParticle* AddBasic(const OvVector3& at = OvVector3(1, 2, 3), const OvVector3& scale = OvVector3(2, 3, 1))
    {
        return Add<OvSgBasicParticle>(m_pRig->Basic(), m_pBasic, at, scale);
    }
    OvSgStaticParticle* AddStatic(const OvVector3& at = OvVector3(1, 2, 3), const OvVector3& scale = OvVector3(2, 3, 1))
    {
        return Add<OvSgStaticParticle>(m_pRig->Static(), m_pStatic, at, scale);
    }
    // The system's render: every pool writes its quads.
    std::vector<Drawn> Render()
    {
        // Clearing first means the result holds this render alone, which lets a test change a
        // setting and call Render again.
        Clear();
        m_pRig->m_pSystem->Render();
        return Submitted();
    }
    // The half axes of a drawn quad, from vertices 0 (P + A + B), 1 (P - A + B) and 2 (P + A - B).
    static void HalfAxes(const Drawn& d, OvVector3& A, OvVector3& B)
    {
        // The shared terms cancel: corners (3,5,3) and (-1,5,3) differ by (4,0,0), giving A =
        // (2,0,0).
        A = (d.Position(0) - d.Position(1)) * 0.5f;
        B = (d.Position(0) - d.Position(2)) * 0.5f;
    }
    static void ExpectNear(const OvVector3& a, const OvVector3& b)
    {
        EXPECT_NEAR(a.x, b.x, 1e-5f);
        EXPECT_NEAR(a.y, b.y, 1e-5f);
        EXPECT_NEAR(a.z, b.z, 1e-5f);
    }

    std::unique_ptr<Scene> m_pScene;
    std::unique_ptr<ClassicRig> m_pRig;
    OvDefBasicParticleNode* m_pBasicDef = nullptr;
    OvDefStaticParticleNode* m_pStaticDef = nullptr;
    OvSgBasicParticleNode* m_pBasic = nullptr;
    OvSgStaticParticleNode* m_pStatic = nullptr;
};
}  // namespace

TEST_F(ParticleGeometryTest, EveryDrawnParticleIsOneFourVertexStripInItsList)
{
    AddBasic();
    // Two of the four records should vanish for different reasons, one by state and one by its
    // drawn flag. The dying one must still be drawn, which leaves two strips.
    AddBasic(OvVector3(0, 0, 0))->m_uiState = OV_PARTICLE_STATE_DEAD;
    AddBasic(OvVector3(0, 0, 0))->SetDrawn(false);
    AddBasic(OvVector3(-1, -2, -3))->m_uiState = OV_PARTICLE_STATE_DYING;
    std::vector<Drawn> drawn = Render();
    ASSERT_EQ(drawn.size(), 2u) << "dead and undrawn records are skipped";
    const Drawn& d = drawn[0];
    EXPECT_EQ(d.Kind(), OV_PRIM_TRIANGLE_STRIP);
    EXPECT_EQ(d.Vertices(), 4u);
    EXPECT_EQ(d.Primitives(), 2u);
    EXPECT_EQ(d.List(), 4u) << "the default list";
    EXPECT_EQ(d.Material(), m_pDebug);
    // Scale x and y are half sizes, so (2,3,1) makes a quad 4 wide and 6 high, with vertex 0 at
    // (3,5,3).
    const OvVector3 P(1, 2, 3), A(2, 0, 0), B(0, 3, 0);
    const OvVector3 aCorners[4] = {P + A + B, P - A + B, P + A - B, P - A - B};
    // The +A side takes u from m_afUV[0] and the -A side from m_afUV[2]; the +B side takes v from
    // m_afUV[3] and the -B side from m_afUV[1].
    const float afUV[4][2] = {{0.1f, 0.4f}, {0.3f, 0.4f}, {0.1f, 0.2f}, {0.3f, 0.2f}};
    for (uint32_t k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        ExpectNear(d.Position(k), aCorners[k]);
        EXPECT_EQ(d.Position(k).w, 0.0f);
        EXPECT_EQ(d.Colour(k), 0x80402010u);
        EXPECT_EQ(d.Uv(k)[0], afUV[k][0]);
        EXPECT_EQ(d.Uv(k)[1], afUV[k][1]);
        // Indices count from the start of the stream, not from the quad, so the packet's first
        // vertex is added.
        EXPECT_EQ(d.Index(k), d.pPacket->m_Record.m_uiFirstVertex + k);
    }

    // RenderListOverride v files into v - 1; a blooming material into 1 whatever it says.
    m_pBasicDef->RenderListOverride = 3;
    EXPECT_EQ(Render()[0].List(), 2u);
    m_pDebug->m_BasicState_m_uiState1 |= OV_MS1_BLOOM;
    EXPECT_EQ(Render()[0].List(), 1u);
    m_pDebug->m_BasicState_m_uiState1 &= ~OV_MS1_BLOOM;
}

TEST_F(ParticleGeometryTest, BasicLockAxisModesGiveTheirHalfAxes)
{
    OvSgBasicParticle* p = AddBasic(OvVector3(0, 0, 5), OvVector3(2, 3, 1));
    // A rotation other than zero makes the sine terms count, so a wrong sign or swapped axis can't
    // pass.
    const float r = 0.5f, c = std::cos(r), s = std::sin(r);
    p->m_fRotation = r;
    // R and U are the right and up axes expected from the camera chosen in SetUp. With r = 0.5,
    // faceA is about (1.755, -0.959, 0).
    const OvVector3 R(1, 0, 0), U(0, 1, 0);
    const OvVector3 faceA = (R * c - U * s) * 2.0f, faceB = (U * c + R * s) * 3.0f;
    struct Case
    {
        uint32_t uiMode;
        OvVector3 A, B;
    };
    // Mode 1 pins A to world X and mode 2 pins B to world Y, while the other half axis still turns
    // with the rotation. Modes 3, 4 and 5 lay the quad in the YZ, XZ and XY planes.
    const Case aCases[] = {
        {0, faceA, faceB},
        {1, OvVector3(2, 0, 0), faceB},
        {2, faceA, OvVector3(0, 3, 0)},
        {3, OvVector3(0, c * 2, s * 2), OvVector3(0, s * 3, -c * 3)},
        {4, OvVector3(s * 2, 0, c * 2), OvVector3(-c * 3, 0, s * 3)},
        {5, OvVector3(s * 2, c * 2, 0), OvVector3(-c * 3, s * 3, 0)},
        {6, faceA, faceB},   // motion blur at rest faces the camera
        {9, faceA, faceB},
    };
    for (const Case& k : aCases)
    {
        SCOPED_TRACE(k.uiMode);
        m_pBasicDef->RenderLockAxis = k.uiMode;
        std::vector<Drawn> drawn = Render();
        ASSERT_EQ(drawn.size(), 1u);
        OvVector3 A, B;
        HalfAxes(drawn[0], A, B);
        ExpectNear(A, k.A);
        ExpectNear(B, k.B);
    }
}

TEST_F(ParticleGeometryTest, MotionBlurStretchesAlongAVelocityAcrossTheView)
{
    OvSgBasicParticle* p = AddBasic(OvVector3(0, 0, 10), OvVector3(0.5f, 1.0f, 0.25f));
    p->m_Velocity = OvVector3(4, 0, 0);
    m_pBasicDef->RenderLockAxis = 6;
    std::vector<Drawn> drawn = Render();
    ASSERT_EQ(drawn.size(), 1u);
    OvVector3 A, B;
    HalfAxes(drawn[0], A, B);
    // Seen side-on: A across the motion (sx), B along it by the larger of L x sy and sx.
    ExpectNear(A, OvVector3(0, 0.5f, 0));
    // The speed is 4 and sy is 1, so the stretch is 4 x 1 = 4, which beats sx = 0.5.
    ExpectNear(B, OvVector3(-4, 0, 0));
    // Seen along the motion: facing the camera with half sizes sx and sz.
    p->m_Velocity = OvVector3(0, 0, 4);
    // With the motion almost along the line of sight, only the lengths are compared, and with
    // wider tolerances, because the small x offset keeps the view slightly oblique.
    p->m_Position = OvVector3(0.001f, 0, 10);
    drawn = Render();
    HalfAxes(drawn[0], A, B);
    EXPECT_NEAR(A.Length(), 0.5f, 1e-3f);
    EXPECT_NEAR(B.Length(), 0.25f, 1e-2f);
}

TEST_F(ParticleGeometryTest, ColourModifiersLimitEveryChannel)
{
    AddBasic();
    // A reference into the live node, so each assignment below takes effect at the next Render.
    OvRenderColours& rColours = m_pBasic->m_State.m_Colours;
    EXPECT_EQ(Render()[0].Colour(0), 0x80402010u) << "ColourMul 1 and ColourAdd 0 keep the bytes";
    rColours.ColourAdd = OvVector4(1.0f, 0.0f, -1.0f, 0.0f);
    // x, y, z and w act on red, green, blue and alpha. Red 0x40 plus 1 stops at 0xFF, blue 0x10
    // minus 1 stops at 0, and green and alpha keep their bytes.
    EXPECT_EQ(Render()[0].Colour(0), 0x80FF2000u);
    rColours.ColourAdd = OvVector4(0.0f, 0.0f, 0.0f, 0.0f);
    rColours.ColourMul = OvVector4(0.5f, 1.0f, 1.0f, 2.0f);
    // Alpha 0x80 doubled would be 256 and is held at 0xFF. Red is worked out with float steps and
    // a truncating cast because the product may land just beside 32.
    EXPECT_EQ(Render()[0].Colour(0), (0xFFu << 24) | (uint32_t(float(0x40) / 255.0f * 0.5f * 255.0f) << 16) | 0x2010u);
    EXPECT_EQ(OvModulateParticleColour(0x11223344u, std::array<float, 4>{1, 1, 1, 1}.data(),
                                       std::array<float, 4>{0, 0, 0, 0}.data()),
              0x11223344u);
}

TEST_F(ParticleGeometryTest, SystemSpaceMovesTheParticlesWithTheSystem)
{
    AddBasic(OvVector3(1, 2, 3), OvVector3(1, 1, 1));
    m_pRig->m_pSystem->WorldMatrix() = Translation(10, 0, 0);
    *m_pBasic->GetLocalMatrixForWrite() = Translation(0, 100, 0);
    auto Centre = [this] {
        std::vector<Drawn> drawn = Render();
        // Vertices 0 and 3 are P + A + B and P - A - B, so their midpoint is P whatever the axes
        // are.
        return (drawn[0].Position(0) + drawn[0].Position(3)) * 0.5f;
    };
    // World space: shifted by the type node's translation.
    ExpectNear(Centre(), OvVector3(1, 102, 3));
    m_pRig->m_pSystemDef->SystemSpace = 1;
    // In system space the system's matrix replaces the type node's: x becomes 1 + 10 and the 100
    // in y no longer counts.
    ExpectNear(Centre(), OvVector3(11, 2, 3));
    m_pRig->m_pSystem->WorldMatrix() = Translation(20, 0, 0);
    // The record itself is untouched, yet it follows the system from 11 to 21, so the matrix is
    // applied at render time.
    ExpectNear(Centre(), OvVector3(21, 2, 3));
}

TEST_F(ParticleGeometryTest, StaticQuadsUseTheirOwnLockTableAndLists)
{
    OvSgStaticParticle* p = AddStatic(OvVector3(0, 0, 5), OvVector3(2, 3, 1));
    struct Case
    {
        uint32_t uiMode;
        OvVector3 X, Y;
    };
    // These are the Basic half axes at zero rotation: putting c = 1 and s = 0 into Basic mode 3
    // gives (0,2,0) and (0,0,-3), as here.
    const Case aCases[] = {
        {0, OvVector3(2, 0, 0), OvVector3(0, 3, 0)},  {1, OvVector3(2, 0, 0), OvVector3(0, 3, 0)},
        {2, OvVector3(2, 0, 0), OvVector3(0, 3, 0)},  {3, OvVector3(0, 2, 0), OvVector3(0, 0, -3)},
        {4, OvVector3(0, 0, 2), OvVector3(-3, 0, 0)}, {5, OvVector3(0, 2, 0), OvVector3(-3, 0, 0)},
        {6, OvVector3(2, 0, 0), OvVector3(0, 3, 0)},
    };
    for (const Case& k : aCases)
    {
        SCOPED_TRACE(k.uiMode);
        m_pStaticDef->RenderLockAxis = k.uiMode;
        std::vector<Drawn> drawn = Render();
        ASSERT_EQ(drawn.size(), 1u);
        OvVector3 X, Y;
        HalfAxes(drawn[0], X, Y);
        ExpectNear(X, k.X);
        ExpectNear(Y, k.Y);
        EXPECT_EQ(drawn[0].Uv(0)[1], 0.4f);
    }
    m_pStaticDef->RenderListOverride = 3;
    EXPECT_EQ(Render()[0].List(), 2u);
    m_pDebug->m_BasicState_m_uiState1 |= OV_MS1_BLOOM;
    EXPECT_EQ(Render()[0].List(), 1u);
    // Cleared again because the material is shared and not owned by this test.
    m_pDebug->m_BasicState_m_uiState1 &= ~OV_MS1_BLOOM;
    p->m_uiState = OV_PARTICLE_STATE_DEAD;
    EXPECT_TRUE(Render().empty());
}

TEST_F(ParticleGeometryTest, DebugDrawLinesEveryRecordAlongItsVelocityDeadOnesIncluded)
{
    AddBasic(OvVector3(1, 0, 0))->m_Velocity = OvVector3(20, 0, 0);
    AddBasic(OvVector3(0, 1, 0))->m_uiState = OV_PARTICLE_STATE_DEAD;
    Clear();
    // Called on the pool directly, not through the system's render, hence the separate Clear
    // above.
    m_pRig->Basic().DebugDraw();
    uint32_t uiVertices = 0;
    std::vector<OvVector3> points;
    for (const Drawn& d : Submitted())
    {
        for (uint32_t k = 0; k < d.Vertices(); ++k)
        {
            points.push_back(d.Position(k));
            EXPECT_EQ(d.Colour(k), 0xFFFFFFFFu);
        }
        uiVertices += d.Vertices();
    }
    // Two records give two lines of two vertices each; the dead one counts too.
    ASSERT_EQ(uiVertices, 4u);
    ExpectNear(points[0], OvVector3(1, 0, 0));
    // The line covers a twentieth of the velocity: 20 in x moves the end from 1 to 2.
    ExpectNear(points[1], OvVector3(2, 0, 0));
    ExpectNear(points[2], OvVector3(0, 1, 0));
    // The second record was given no velocity, so its line starts and ends at the same point but
    // is still submitted.
    ExpectNear(points[3], OvVector3(0, 1, 0));
}
