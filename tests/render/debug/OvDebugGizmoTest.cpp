// The debug-draw manager's gizmos: the screen-constant rule and its camera
// positions, the handles' two passes and shapes, the rotation ring's picking and
// sector, the rotation gizmo's pick and drag modes, and the camera model's passes.
// Calls the gizmos make on the manager's own operations are recorded (and still
// drawn); what reached the prim manager is read back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OvDebugTestFixture.h"
#include "render/gl/OvDefMaterialNode.h"

namespace
{
// Records the manager operations the gizmos are built from, then draws them.
class GizmoRecorder : public OvDebugManager
{
public:
    // One recorded operation. The meaning of m_Points and m_Values depends on m_Name, since each
    // override fills them in its own order, so a test that indexes them relies on the matching
    // Record call below.
    struct Call
    {
        std::string m_Name;
        uint32_t m_uiColour = 0;
        std::vector<OvVector4> m_Points;
        std::vector<float> m_Values;
        uint32_t m_uiState = 0;    // the material's state words when one was passed
        uint32_t m_uiState1 = 0;
        std::string m_MaterialName{};
    };

    // The gizmo code reaches this override by virtual dispatch. The qualified call to the base
    // class then does the real drawing; an unqualified call would recurse into the override.
    void DrawLine(uint32_t uiColour, const OvVector4& a, const OvVector4& b, OvDefMaterialNode** ppMaterial) override
    {
        Record("DrawLine", uiColour, {a, b}, {}, ppMaterial);
        OvDebugManager::DrawLine(uiColour, a, b, ppMaterial);
    }
    void DrawLineStrip(uint32_t uiColour, const OvVector4* pPoints, uint32_t uiCount) override
    {
        // The points are copied out of the caller's array, so the record stays valid after that
        // array is gone. The range needs uiCount readable points at pPoints.
        Record("DrawLineStrip", uiColour, std::vector<OvVector4>(pPoints, pPoints + uiCount), {}, nullptr);
        OvDebugManager::DrawLineStrip(uiColour, pPoints, uiCount);
    }
    void DrawCross(uint32_t uiColour, const OvVector4& rPoint, float fHalf) override
    {
        Record("DrawCross", uiColour, {rPoint}, {fHalf}, nullptr);
        OvDebugManager::DrawCross(uiColour, rPoint, fHalf);
    }
    void DrawBoxFace(OvDefMaterialNode** ppMaterial, const OvMatrix44& rMatrix, uint32_t uiColour, float fOffset,
                     float fHalf1, float fHalf2, uint32_t uiAxis, int bScreenConstant) override
    {
        // The axis is stored as a float to share one vector with the dimensions: index 0 is the
        // offset, 1 and 2 the half sizes, 3 the axis. The matrix and the screen-constant flag are
        // not kept, so tests cannot check them from the record.
        Record("DrawBoxFace", uiColour, {}, {fOffset, fHalf1, fHalf2, float(uiAxis)}, ppMaterial);
        OvDebugManager::DrawBoxFace(ppMaterial, rMatrix, uiColour, fOffset, fHalf1, fHalf2, uiAxis, bScreenConstant);
    }
    void DrawSolidArc(OvDefMaterialNode** ppMaterial, const OvMatrix44& rMatrix, uint32_t uiColour, float fOffset,
                      float fRadiusA, float fRadiusB, float fApexDepth, float fRimDepth, uint32_t uiSegments,
                      uint32_t uiAxis, int bScreenConstant, const uint32_t* puiColourList,
                      uint32_t uiColourListCount, float fStartAngle, float fEndAngle) override
    {
        // Index 0 is the offset, 1 and 2 the radii, 3 the apex depth, 4 the rim depth and 5 the
        // axis. The camera model test reads indices 0, 1, 3 and 5, so a new value belongs at the
        // end. Segments, colour list and angles are not recorded.
        Record("DrawSolidArc", uiColour, {}, {fOffset, fRadiusA, fRadiusB, fApexDepth, fRimDepth, float(uiAxis)},
               ppMaterial);
        OvDebugManager::DrawSolidArc(ppMaterial, rMatrix, uiColour, fOffset, fRadiusA, fRadiusB, fApexDepth,
                                     fRimDepth, uiSegments, uiAxis, bScreenConstant, puiColourList,
                                     uiColourListCount, fStartAngle, fEndAngle);
    }

    // Returns copies in call order, so a result outlives a later m_Calls.clear(). The tests rely
    // on the order to tell axes and passes apart. An unknown name gives an empty vector.
    std::vector<Call> Named(const char* pcName) const
    {
        std::vector<Call> calls;
        for (const Call& call : m_Calls)
            if (call.m_Name == pcName)
                calls.push_back(call);
        return calls;
    }

    // Grows over the whole test. A test that counts the calls of a second gizmo has to clear it
    // first, or the first gizmo's calls are counted too.
    std::vector<Call> m_Calls;

private:
    void Record(const char* pcName, uint32_t uiColour, std::vector<OvVector4> points, std::vector<float> values,
                OvDefMaterialNode** ppMaterial)
    {
        // Fills only the first four members; the state words stay 0 and the material name stays
        // empty unless a material is found below.
        Call call{pcName, uiColour, std::move(points), std::move(values)};
        // Both levels may be null: operations without a material parameter pass nullptr, and a
        // caller may pass the address of a null pointer.
        if (ppMaterial && *ppMaterial)
        {
            // The state is copied by value before the base class draws. The record therefore shows
            // the material as it was handed over, even if the same node is changed for the next
            // pass.
            call.m_uiState = (*ppMaterial)->m_BasicState_m_uiState;
            call.m_uiState1 = (*ppMaterial)->m_BasicState_m_uiState1;
            call.m_MaterialName = (*ppMaterial)->GetNameOrDefault();
        }
        m_Calls.push_back(call);
    }
};

// The depth function is a three-bit field, so the mask also equals the field's highest value, 7.
constexpr uint32_t kDepthFuncMask = 7u << OV_MS_DEPTH_FUNC_SHIFT;

// True for the state of a first pass: blending on, all three depth function bits set and depth
// writes off. Comparing with the whole mask matters, because a plain bit test would also accept
// functions that set only some of the bits.
bool SeesThrough(uint32_t uiState)
{
    return (uiState & OV_MS_ALPHA_BLEND) && (uiState & kDepthFuncMask) == kDepthFuncMask &&
           !(uiState & OV_MS_DEPTH_WRITE);
}
}  // namespace

// Runs every test against a recording manager, so one gizmo call can be checked twice: as the
// operations it made, through Recorder(), and as the primitives it submitted, through Submitted().
class OvDebugGizmoTest : public OvDebugTest
{
protected:
    OvDebugManager* MakeManager() override { return new GizmoRecorder; }
    // The cast is unchecked and holds only while MakeManager returns a GizmoRecorder.
    GizmoRecorder& Recorder() { return *static_cast<GizmoRecorder*>(m_pDraw); }

    // A camera whose view-projection is the identity: a point projects to
    // (x / z, y / z).
    void UseIdentityProjection()
    {
        // Must come first: the next line writes through m_pCamera and replaces the matrix. Because
        // projection divides by z, the tests that use this place their gizmo at z = 10, where a
        // ring of radius 1 about Z projects to a radius of 0.1.
        UseCamera();
        m_pCamera->m_ViewProjection = OvMatrix44();
    }
};

// --- Screen-constant rule and handle tips ---------------------------------------------------------

TEST_F(OvDebugGizmoTest, TheHandleTipLiesAt115TimesTheSizeWithAPickRadiusOf03)
{
    UseCamera(Translation(0, 0, -10));
    float fRadius = 0.0f;
    // The fourth argument, 0, turns the screen-constant rule off, so the camera's distance of 10
    // does not enter: the tip is 1 x 1.15.
    const OvVector4 tip = m_pDraw->GetGizmoAxisHandle(OvMatrix44(), 1.0f, 1, 0, fRadius);
    EXPECT_FLOAT_EQ(tip.x, 1.15f);
    EXPECT_FLOAT_EQ(tip.y, 0.0f);
    EXPECT_FLOAT_EQ(tip.z, 0.0f);
    EXPECT_FLOAT_EQ(tip.w, 0.0f);
    EXPECT_FLOAT_EQ(fRadius, 0.3f);

    struct Case
    {
        uint32_t uiAxis;
        float afTip[3];
    };
    // Codes other than 2 and 3 are X; the axis rows are normalised.
    OvMatrix44 scaled;
    scaled.m[0][0] = 4.0f;
    scaled.m[1][1] = 4.0f;
    scaled.m[2][2] = 4.0f;
    // The size is 2, so each tip lies at 2 x 1.15 = 2.3. Had the scale of 4 in the rows come
    // through, it would be 9.2. Code 9 must give the same tip as X.
    for (const Case& c : {Case{2, {0, 2.3f, 0}}, Case{3, {0, 0, 2.3f}}, Case{9, {2.3f, 0, 0}}})
    {
        const OvVector4 p = m_pDraw->GetGizmoAxisHandle(scaled, 2.0f, c.uiAxis, 0, fRadius);
        EXPECT_NEAR(p.x, c.afTip[0], 1e-5f) << c.uiAxis;
        EXPECT_NEAR(p.y, c.afTip[1], 1e-5f) << c.uiAxis;
        EXPECT_NEAR(p.z, c.afTip[2], 1e-5f) << c.uiAxis;
    }
}

TEST_F(OvDebugGizmoTest, TheScreenConstantRuleScalesByDistanceButNotWhenTheCameraStandsOnTheGizmo)
{
    // Local position 10 away, world position 20 away: a 90 degree field makes the
    // factor the distance itself.
    UseCamera(Translation(0, 0, -10));
    // Only the world matrices are moved, which makes the two positions disagree. A factor of 10 or
    // 20 then tells which one a gizmo used. Both entries get the same value, so the result does
    // not depend on which is read.
    m_pCamera->GetWorldMatrix(0) = Translation(0, 0, -20);
    m_pCamera->GetWorldMatrix(1) = Translation(0, 0, -20);

    m_pDraw->DrawAxes(OvMatrix44(), 1.0f, 1, nullptr);
    std::vector<GizmoRecorder::Call> lines = Recorder().Named("DrawLine");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NEAR(lines[0].m_Points[1].x, 10.0f, 1e-4f) << "the local position gives the factor";
    EXPECT_EQ(lines[0].m_uiColour, OV_DEBUG_RED);
    EXPECT_EQ(lines[1].m_uiColour, OV_DEBUG_GREEN);
    EXPECT_EQ(lines[2].m_uiColour, OV_DEBUG_BLUE);

    float fRadius = 0.0f;
    const OvVector4 tip = m_pDraw->GetGizmoAxisHandle(OvMatrix44(), 1.0f, 1, 1, fRadius);
    EXPECT_NEAR(tip.x, 23.0f, 1e-3f) << "the handle tip takes the world position";
    // The pick radius grows with the tip: 0.3 x 20 = 6, next to 1.15 x 20 = 23.
    EXPECT_NEAR(fRadius, 6.0f, 1e-4f);

    // Standing on the gizmo (squared distance within 0.00001 of the local
    // position) the size is used as it is, whichever position would give the factor.
    const OvMatrix44 onCamera = Translation(0, 0, -10.001f);
    // The count of three lines below would otherwise include those of the first DrawAxes call.
    Recorder().m_Calls.clear();
    const uint32_t uiWhite = OV_DEBUG_WHITE;
    m_pDraw->DrawAxes(onCamera, 1.0f, 1, &uiWhite);
    lines = Recorder().Named("DrawLine");
    ASSERT_EQ(lines.size(), 3u);
    // The gizmo is 0.001 from the local position, a squared distance of 0.000001. Scaling by that
    // distance would shrink the axis to 0.001 instead of leaving it at 1.
    EXPECT_NEAR(lines[0].m_Points[1].x, 1.0f, 1e-5f);
    EXPECT_EQ(lines[2].m_uiColour, OV_DEBUG_WHITE);
    const OvVector4 near = m_pDraw->GetGizmoAxisHandle(onCamera, 1.0f, 1, 1, fRadius);
    // The world position is still 9.999 away, so a factor taken from it would put the tip near
    // 11.5. The expected 1.15 shows that the local position decides whether scaling is skipped
    // even here.
    EXPECT_NEAR(near.x, 1.15f, 1e-5f);
}

// --- Handles ---------------------------------------------------------------------------------------

TEST_F(OvDebugGizmoTest, AnArrowDrawsTranslucentThroughGeometryThenOpaqueAndIgnoresAxes0And4)
{
    for (uint32_t uiAxis : {0u, 4u})
    {
        m_pDraw->DrawAxisArrow(OvMatrix44(), OV_DEBUG_RED, 1.0f, uiAxis, 0);
        EXPECT_TRUE(Submitted().empty()) << uiAxis;
    }

    m_pDraw->DrawAxisArrow(OvMatrix44(), 0xFF804020u, 1.0f, 1, 0);
    std::vector<Drawn> drawn = Submitted();
    // Two passes of head and shaft, in that order. Everything below indexes by it: 0 and 1 are the
    // translucent head and shaft, 2 and 3 the opaque ones.
    ASSERT_EQ(drawn.size(), 4u);
    const uint32_t auiKinds[4] = {OV_PRIM_TRIANGLE_LIST, OV_PRIM_LINE_LIST, OV_PRIM_TRIANGLE_LIST, OV_PRIM_LINE_LIST};
    const uint32_t auiVertices[4] = {18, 2, 18, 2};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(drawn[i].Kind(), auiKinds[i]) << i;
        EXPECT_EQ(drawn[i].Vertices(), auiVertices[i]) << i;
        EXPECT_EQ(drawn[i].List(), OV_PRIM_LIST_DEFAULT) << i;
        // The colour passed in has alpha 255. The first pass replaces it with 128, the second
        // keeps it.
        EXPECT_EQ(drawn[i].Colour(0) >> 24, i < 2 ? 128u : 255u) << i;
    }
    EXPECT_EQ(drawn[0].Primitives(), 6u);
    EXPECT_TRUE(SeesThrough(drawn[0].State()));
    EXPECT_EQ(drawn[2].State(), OV_PRIM_TEX2D_STATE) << "the second pass is depth tested";
    // Base shade 0.8, the first side the colour itself, the tip 1.3 along X.
    EXPECT_EQ(drawn[2].Colour(0), 0xFF663319u);
    EXPECT_EQ(drawn[2].Colour(6), 0xFF804020u);
    EXPECT_FLOAT_EQ(drawn[2].Position(7).x, 1.3f);
    EXPECT_FLOAT_EQ(drawn[3].Position(0).x, 0.0f);
    EXPECT_FLOAT_EQ(drawn[3].Position(1).x, 1.0f) << "the shaft ends at the base";

    // Any other code draws the X arrow.
    std::vector<OvVector3> xArrow;
    // The positions are copied out because drawn is cleared and reused for the second arrow.
    for (uint32_t i = 0; i < 18; ++i)
        xArrow.push_back(drawn[0].Position(i));
    Clear();
    m_pDraw->DrawAxisArrow(OvMatrix44(), 0xFF804020u, 1.0f, 7, 0);
    drawn = Submitted();
    ASSERT_EQ(drawn.size(), 4u);
    for (uint32_t i = 0; i < 18; ++i)
        EXPECT_EQ(drawn[0].Position(i).x, xArrow[i].x) << i;
}

TEST_F(OvDebugGizmoTest, CubeAndPlateHeadsHaveTheirDepthsAndTheTopFaceIsReversed)
{
    struct Case
    {
        bool bCube;
        float fDepth;
    };
    // At size 2 the expected depths correspond to 0.1 x size for the cube and 0.005 x size for the
    // plate.
    for (const Case& c : {Case{true, 0.2f}, Case{false, 0.01f}})
    {
        Clear();
        if (c.bCube)
            m_pDraw->DrawAxisCubeHandle(OvMatrix44(), OV_DEBUG_GREEN, 2.0f, 2, 0);
        else
            m_pDraw->DrawAxisPlateHandle(OvMatrix44(), OV_DEBUG_GREEN, 2.0f, 2, 0);
        const std::vector<Drawn> drawn = Submitted();
        ASSERT_EQ(drawn.size(), 4u);
        // Six faces of two triangles, with no vertices shared. This has to be an ASSERT, since the
        // loop below reads positions up to 35.
        ASSERT_EQ(drawn[0].Vertices(), 36u);
        EXPECT_EQ(drawn[0].Primitives(), 12u);
        float afMin[3] = {1e9f, 1e9f, 1e9f}, afMax[3] = {-1e9f, -1e9f, -1e9f};
        for (uint32_t i = 0; i < 36; ++i)
        {
            const OvVector3& p = drawn[0].Position(i);
            const float af[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k)
            {
                afMin[k] = std::fmin(afMin[k], af[k]);
                afMax[k] = std::fmax(afMax[k], af[k]);
            }
        }
        // 0.1 x size wide across the axis, starting at the axis end (size 2 along Y).
        EXPECT_NEAR(afMax[0] - afMin[0], 0.2f, 1e-5f);
        EXPECT_NEAR(afMax[2] - afMin[2], 0.2f, 1e-5f);
        EXPECT_NEAR(afMin[1], 2.0f, 1e-5f);
        EXPECT_NEAR(afMax[1] - afMin[1], c.fDepth, 1e-5f);

        // Indices count from the packet's first vertex, so it is subtracted before comparing. The
        // bottom face runs 0 to 5 in order; each triangle of the top face is listed backwards, 8 7
        // 6 and 11 10 9, which turns its winding round.
        const uint16_t uiFirst = uint16_t(drawn[0].pPacket->m_Record.m_uiFirstVertex);
        const uint16_t auiExpected[12] = {0, 1, 2, 3, 4, 5, 8, 7, 6, 11, 10, 9};
        for (uint32_t i = 0; i < 12; ++i)
            EXPECT_EQ(drawn[0].Index(i) - uiFirst, auiExpected[i]) << i;
        EXPECT_EQ(drawn[2].Colour(0), OV_DEBUG_GREEN) << "the bottom face is the colour";
        // 255 x 0.75 = 191.25, truncated to 191, or 0xBF. Colours are read by vertex and not
        // through the index list, so vertex 6 is the first of the top face whatever the winding.
        EXPECT_EQ(drawn[2].Colour(6), 0xFF00BF00u) << "the top face is shaded 0.75";
        EXPECT_EQ(drawn[1].Colour(0), 0x8000FF00u) << "the shaft of the first pass";
    }
}

// --- Rotation ring and gizmo -------------------------------------------------------------------------------

TEST_F(OvDebugGizmoTest, TheRingFillsTheSectorFromTheStartToThePickedAngle)
{
    UseIdentityProjection();
    const OvMatrix44 m = Translation(0, 0, 10);
    const float fRad = 40.0f * 0.017453292f;
    // A point exactly on the ring at 40 degrees. With 360 segments the ring has a point at each
    // whole degree, so the nearest one matches and the best distance falls to almost nothing.
    OvVector4 pick = P(std::cos(fRad), std::sin(fRad), 10.0f);
    // Both are updated by the call. fBest starts large so that the ring can beat it; the far-angle
    // test starts it at 0 to prevent just that.
    float fBest = 100000.0f, fAngle = 0.0f;
    m_pDraw->DrawRotationRing(OV_DEBUG_YELLOW, OV_DEBUG_BLUE, P(0, 0, 0), 1.0f, 360, 0, 3, pick, fBest, fAngle, m,
                              10.0f, 1);
    EXPECT_NEAR(fAngle, 40.0f, 1e-3f);
    EXPECT_LT(fBest, 1e-8f);
    const std::vector<GizmoRecorder::Call> strips = Recorder().Named("DrawLineStrip");
    ASSERT_EQ(strips.size(), 1u);
    // 360 segments need 361 points, the last one closing the ring.
    EXPECT_EQ(strips[0].m_Points.size(), 361u);
    EXPECT_NEAR(strips[0].m_Points[0].z, 10.0f, 1e-5f) << "ring points are transformed by M";
    const std::vector<GizmoRecorder::Call> crosses = Recorder().Named("DrawCross");
    ASSERT_EQ(crosses.size(), 2u);
    EXPECT_EQ(crosses[0].m_uiColour, OV_DEBUG_RED);
    EXPECT_EQ(crosses[1].m_uiColour, OV_DEBUG_GREEN);

    std::vector<Drawn> fans;
    for (const Drawn& d : Submitted())
        if (d.Kind() == OV_PRIM_TRIANGLE_LIST)
            fans.push_back(d);
    ASSERT_EQ(fans.size(), 2u);
    // From the current angle of 10 to the picked 40 there are 30 triangles. They use 31 rim points
    // and one apex, hence 32 vertices.
    EXPECT_EQ(fans[0].Primitives(), 30u) << "one rim point per degree from 10 to 40";
    EXPECT_EQ(fans[0].Vertices(), 32u);
    EXPECT_EQ(fans[0].List(), OV_PRIM_LIST_OVERLAY);
    // The apex is more opaque than the rim, 128 against 96, and the second pass halves both to 64
    // and 48.
    EXPECT_EQ(fans[0].Colour(0) >> 24, 128u);
    EXPECT_EQ(fans[0].Colour(1) >> 24, 96u);
    EXPECT_EQ(fans[1].Colour(0) >> 24, 64u);
    EXPECT_EQ(fans[1].Colour(1) >> 24, 48u);
    EXPECT_EQ(fans[0].State(), (OV_MATERIAL_DEFAULT_STATE & 0xFF01C7C4u) | 0x00843818u);
    EXPECT_EQ(fans[1].State(), (OV_MATERIAL_DEFAULT_STATE | 0x18u) & 0xFFFFFFFCu);
    std::vector<GizmoRecorder::Call> lines;
    // Record leaves the name empty for a line passed without a material, so this keeps only the
    // sector's own edges.
    for (const GizmoRecorder::Call& line : Recorder().Named("DrawLine"))
        if (!line.m_MaterialName.empty())
            lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u) << "to the nearest ring point and to ring point 0, in each pass";
    EXPECT_EQ(lines[0].m_MaterialName, "Sodding debug mat");
    EXPECT_EQ(lines[0].m_uiState, fans[0].State());
    // The fan's rim starts at 10 degrees, 0.99 of the radius out.
    EXPECT_NEAR(fans[0].Position(1).x, 0.99f * std::cos(10.0f * 0.017453292f), 1e-4f);
}

TEST_F(OvDebugGizmoTest, AFarCurrentAngleKeepsTheSectorWithin368Degrees)
{
    UseIdentityProjection();
    float fBest = 0.0f, fAngle = 0.0f;   // nothing can come nearer: the angle stays 0
    // The current angle is 1000 and the picked angle stays 0, so one triangle per degree would
    // need 1000 of them. The expected 368 triangles, with 370 vertices, show the sector is cut
    // down before it is built.
    m_pDraw->DrawRotationRing(OV_DEBUG_YELLOW, OV_DEBUG_BLUE, P(0, 0, 0), 1.0f, 360, 0, 3, P(0, 0, 5), fBest, fAngle,
                              Translation(0, 0, 10), 1000.0f, 1);
    EXPECT_EQ(fAngle, 0.0f);
    std::vector<Drawn> fans;
    for (const Drawn& d : Submitted())
        if (d.Kind() == OV_PRIM_TRIANGLE_LIST)
            fans.push_back(d);
    ASSERT_EQ(fans.size(), 2u);
    EXPECT_EQ(fans[0].Primitives(), 368u);
    EXPECT_EQ(fans[0].Vertices(), 370u);
}

TEST_F(OvDebugGizmoTest, PickModeSelectsTheNearestRingAndWritesOnlyItsAngle)
{
    UseIdentityProjection();
    const OvMatrix44 m = Translation(0, 0, 10);
    // On the Y ring at 45 degrees; the X and Z rings pass nowhere near its projection.
    const float fRad = 45.0f * 0.017453292f;
    const OvVector4 pick = P(std::cos(fRad), 0.0f, 10.0f + std::sin(fRad));
    // X and Z have current angles other than 0, so a result that copied them instead of writing 0
    // would fail.
    const float afCurrent[3] = {5.0f, 0.0f, 7.0f};
    // The 9s are markers: the zeros expected in x and z below show that those components are
    // overwritten too, not left as they were.
    OvVector4 result = P(9, 9, 9);
    uint32_t uiSelected = 0;
    m_pDraw->DrawRotationGizmo(m, afCurrent, result, pick, 0, uiSelected, 1.0f, 0);
    EXPECT_EQ(uiSelected, 2u);
    EXPECT_EQ(result.x, 0.0f);
    EXPECT_NEAR(result.y, 45.0f, 1e-3f);
    EXPECT_EQ(result.z, 0.0f);
    const std::vector<GizmoRecorder::Call> strips = Recorder().Named("DrawLineStrip");
    // Three red picking rings, the translucent green circle, the yellow drag ring.
    ASSERT_EQ(strips.size(), 5u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(strips[i].m_uiColour, OV_DEBUG_RED) << i;
    EXPECT_EQ(strips[3].m_uiColour, 0x4000FF00u);
    EXPECT_EQ(strips[4].m_uiColour, OV_DEBUG_YELLOW);

    // Drag mode on a given axis takes that axis and its current angle.
    Recorder().m_Calls.clear();
    m_pDraw->DrawRotationGizmo(m, afCurrent, result, pick, 3, uiSelected, 1.0f, 0);
    EXPECT_EQ(uiSelected, 3u);
    EXPECT_EQ(result.x, 0.0f);
    EXPECT_EQ(result.y, 0.0f);
    // With the axis given there is no picking, so the three red rings are missing and only the
    // circle and the drag ring remain.
    EXPECT_EQ(Recorder().Named("DrawLineStrip").size(), 2u);
}

TEST_F(OvDebugGizmoTest, PickModeWithNothingNearAndNothingSelectedOnlyDrawsTheThreeRedRings)
{
    UseIdentityProjection();
    const float afCurrent[3] = {0.0f, 0.0f, 0.0f};
    // Three different markers show that the result is left untouched when no ring is chosen.
    OvVector4 result = P(9, 8, 7);
    uint32_t uiSelected = 0;
    // The pick projects to (100, 100), while the rings stay close to the origin. One of them is
    // still the nearest, so the expected 0 means that being nearest is not enough to be selected.
    m_pDraw->DrawRotationGizmo(Translation(0, 0, 10), afCurrent, result, P(1000, 1000, 10), 0, uiSelected, 1.0f, 0);
    EXPECT_EQ(uiSelected, 0u);
    EXPECT_EQ(result.x, 9.0f);
    EXPECT_EQ(result.y, 8.0f);
    EXPECT_EQ(result.z, 7.0f);
    const std::vector<GizmoRecorder::Call> strips = Recorder().Named("DrawLineStrip");
    ASSERT_EQ(strips.size(), 3u);
    for (const GizmoRecorder::Call& strip : strips)
        EXPECT_EQ(strip.m_uiColour, OV_DEBUG_RED);
    EXPECT_TRUE(Recorder().Named("DrawCross").empty());

    // A ring selected before stays selected and is dragged.
    uiSelected = 1;
    m_pDraw->DrawRotationGizmo(Translation(0, 0, 10), afCurrent, result, P(1000, 1000, 10), 0, uiSelected, 1.0f, 0);
    EXPECT_EQ(uiSelected, 1u);
    EXPECT_EQ(result.y, 0.0f) << "the result is written for the dragged ring";
}

TEST_F(OvDebugGizmoTest, RotationCirclesMarkTheSelectedAxisYellowAndLeaveTheIdentity)
{
    m_pDraw->DrawRotationCircles(Translation(1, 2, 3), 2, 0.5f, 0);
    const std::vector<GizmoRecorder::Call> strips = Recorder().Named("DrawLineStrip");
    ASSERT_EQ(strips.size(), 3u);
    EXPECT_EQ(strips[0].m_uiColour, OV_DEBUG_RED);
    // Strips come in the order X, Y, Z, so index 1 is the selected axis 2, yellow in place of its
    // green.
    EXPECT_EQ(strips[1].m_uiColour, OV_DEBUG_YELLOW);
    EXPECT_EQ(strips[2].m_uiColour, OV_DEBUG_BLUE);
    // 32 segments and the closing point.
    EXPECT_EQ(strips[0].m_Points.size(), 33u);
    // A transform left behind on the prim manager would shift whatever is drawn next by (1, 2, 3).
    EXPECT_TRUE(IsIdentity(*m_pPrims->GetTransform()));
}

// --- Camera model ----------------------------------------------------------------------------------------------

TEST_F(OvDebugGizmoTest, TheCameraModelDrawsTranslucentThenOpaqueWithALensNearZLong)
{
    OvSgCameraNode* pCamera = UseCamera(Translation(0, 0, -10));
    // Fixes the lens length: 0.5 x the size of 2 gives 1, running from 0.2 to 1.2 along Z.
    pCamera->NearZ = 0.5f;
    m_pDraw->DrawCameraModel(OvMatrix44(), pCamera, 0xFF00FFFFu, 0xFF808080u, 2.0f, 0);
    const std::vector<GizmoRecorder::Call> faces = Recorder().Named("DrawBoxFace");
    const std::vector<GizmoRecorder::Call> arcs = Recorder().Named("DrawSolidArc");
    // Each pass makes six box faces and three arcs, with the lens as the third arc. The strides of
    // 6 and 3 in the loop depend on these counts.
    ASSERT_EQ(faces.size(), 12u);
    ASSERT_EQ(arcs.size(), 6u);
    for (int iPass = 0; iPass < 2; ++iPass)
    {
        const GizmoRecorder::Call& face = faces[6 * iPass];
        const GizmoRecorder::Call& lens = arcs[3 * iPass + 2];
        if (iPass == 0)
        {
            EXPECT_TRUE(SeesThrough(face.m_uiState));
            EXPECT_EQ(face.m_uiColour >> 24, 32u);
            EXPECT_EQ(lens.m_uiColour, 0x2000FFFFu);
        }
        else
        {
            EXPECT_EQ(face.m_uiState, 0x00849C65u);
            EXPECT_EQ(face.m_uiState1, 0x0000001Cu);
            // 0x80 is 128, x 0.95 = 121.6, truncated to 121, or 0x79.
            EXPECT_EQ(face.m_uiColour, 0xFF797979u) << "shade 0.95, the body's own alpha";
            EXPECT_EQ(lens.m_uiColour, 0xFF00FFFFu);
        }
        // The lens: a cylinder about Z of radius 0.04 s, NearZ x s long, centred
        // (NearZ / 2 + 0.1) s out, so it runs from 0.1 s to (0.1 + NearZ) s.
        EXPECT_FLOAT_EQ(lens.m_Values[0], (0.5f * 0.5f + 0.1f) * 2.0f);
        EXPECT_FLOAT_EQ(lens.m_Values[1], 0.08f);
        EXPECT_FLOAT_EQ(lens.m_Values[3], 1.0f);
        EXPECT_EQ(lens.m_Values[5], 3.0f);
        EXPECT_EQ(arcs[3 * iPass].m_Values[5], 1.0f) << "the reels turn about X";
    }
}
