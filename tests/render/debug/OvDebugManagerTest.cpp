// The debug-draw manager: its lifecycle and the transform rule, the lists and
// their material references, screen shapes and textured quads, composites and
// strips, the two-sided faces, circles and spheres, boxes and arcs, and the
// screen-constant factor. What reached the prim manager (sections, packets and
// stream contents) is read back; no OpenGL context is needed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "OvPrimManagerTestFixture.h"
#include "core/OvDebugLineSink.h"
#include "core/OvVector3.h"
#include "platform/OvImageCaptureManagerBase.h"
#include "render/debug/OvDebugManager.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvResTextureRecord.h"
#include "render/gl/OvTextureManager.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

#include "OvDebugTestFixture.h"

// --- The manager -------------------------------------------------------------------------------

TEST_F(OvDebugTest, InitSucceedsWithoutItsMaterialsAndEachIsReleasedOnce)
{
    // The counts are read while the manager already holds both materials, so the checks below
    // compare differences. The absolute numbers depend on whatever else refers to the materials.
    const int32_t iText = m_pText->GetRefCount();
    const int32_t iDebug = m_pDebug->GetRefCount();
    EXPECT_EQ(m_pDraw->Get2DMaterial(), m_pText);
    EXPECT_EQ(m_pDraw->Get3DMaterial(), m_pDebug);
    m_pDraw->DeleteRuntimeData();
    EXPECT_EQ(m_pText->GetRefCount(), iText - 1);
    EXPECT_EQ(m_pDebug->GetRefCount(), iDebug - 1);
    EXPECT_EQ(m_pDraw->Get2DMaterial(), nullptr);

    // Neither name is found.
    m_pText->SetName("Renamed text");
    m_pDebug->SetName("Renamed debug");
    // A second manager stands beside the fixture's own. Init returns 1 although both lookups come
    // back empty, so callers have to expect null from the two material getters even after a
    // successful Init.
    auto* pBare = new OvDebugManager;
    EXPECT_EQ(pBare->Init(), 1);
    EXPECT_EQ(pBare->Get2DMaterial(), nullptr);
    EXPECT_EQ(pBare->Get3DMaterial(), nullptr);
    delete pBare;
    // The names have to be restored before the next Init, which finds the materials by name. Left
    // renamed, the manager would stay without them and the last count could not return to iText.
    m_pText->SetName("Ov_Material_OvROS_Tex2D");
    m_pDebug->SetName("Ov_Material_Debug_3D");
    // Still one below the starting count: the bare manager neither took a reference nor released
    // one it never had.
    EXPECT_EQ(m_pText->GetRefCount(), iText - 1);
    ASSERT_EQ(m_pDraw->Init(), 1);
    EXPECT_EQ(m_pText->GetRefCount(), iText);
}

TEST_F(OvDebugTest, EveryLocalFrameOperationLeavesTheIdentityBehind)
{
    // The oriented sphere turns its silhouette towards the camera, so a camera away from the drawn
    // centres is set before the operations run.
    UseCamera(Translation(0, 0, -10));
    const OvMatrix44 frame = Translation(1, 2, 3);
    const int32_t aiFlags[6] = {1, 0, 0, 0, 0, 0};
    // The lambdas capture by reference, which is sound because they run inside this function while
    // frame and aiFlags are alive. A new operation that changes the transform can be covered by
    // adding a row.
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"DrawCross", [&] { m_pDraw->DrawCross(OV_DEBUG_RED, P(0, 0, 0), 1.0f); }},
        {"DrawFacingCircle", [&] { m_pDraw->DrawFacingCircle(OV_DEBUG_RED, P(0, 0, 0), 1.0f, 0.5f, 1, 8); }},
        {"DrawOrientedSphere", [&] { m_pDraw->DrawOrientedSphere(OV_DEBUG_RED, frame, 1.0f, 8); }},
        {"DrawCylinder", [&] { m_pDraw->DrawCylinder(0, frame, 1.0f, 1.0f); }},
        {"DrawMeridianSphere", [&] { m_pDraw->DrawMeridianSphere(OV_DEBUG_RED, P(0, 0, 0), 1.0f, 3, 8); }},
        {"DrawSolidBox", [&] { m_pDraw->DrawSolidBox(frame, 1, 1, 1, 2, 2, 3, 1, OV_DEBUG_RED, 1, 3); }},
        {"DrawBoxFlaggedFaces", [&] { m_pDraw->DrawBoxFlaggedFaces(frame, 1, 1, 1, 2, 2, 3, 1, aiFlags); }},
    };
    for (const auto& op : operations)
    {
        SCOPED_TRACE(op.first);
        // A transform other than the identity is set before each operation. Without it, the
        // identity left by the previous operation would satisfy the check even if this one never
        // touched the transform.
        m_pDraw->SetTransform(Translation(9, 9, 9));
        op.second();
        EXPECT_TRUE(IsIdentity(*m_pPrims->GetTransform()));
    }
}

// --- Lists and material references -------------------------------------------------------------------

TEST_F(OvDebugTest, ListsHaveTheirKindsCountsAndListCodes)
{
    // Seven is neither even nor a multiple of three, so incomplete primitives show up: 7 points
    // give 3 lines or 2 triangles in the list kinds, 6 lines or 5 triangles in the strips.
    const OvVector4 aPoints[7] = {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0), P(0, 0, 1), P(1, 0, 1), P(1, 1, 1)};
    const uint32_t auiColours[7] = {1, 2, 3, 4, 5, 6, 7};
    struct Case
    {
        const char* pcWhat;
        std::function<void(uint32_t)> draw;
        // As the rows use it, 1 is a line list, 2 a line strip, 3 a triangle list and 4 a triangle
        // strip.
        uint32_t uiKind;
        uint32_t uiList;
        // A plain function pointer is enough because the counting lambdas below capture nothing.
        // It turns a point count into the expected primitive count.
        uint32_t (*pfnPrimitives)(uint32_t);
    };
    auto half = [](uint32_t n) { return n / 2; };
    auto third = [](uint32_t n) { return n / 3; };
    auto less1 = [](uint32_t n) { return n - 1; };
    auto less2 = [](uint32_t n) { return n - 2; };
    const Case cases[] = {
        {"DrawLines", [&](uint32_t n) { m_pDraw->DrawLines(aPoints, auiColours, n, nullptr); }, 1, 10, half},
        {"DrawLinesColour", [&](uint32_t n) { m_pDraw->DrawLinesColour(9, aPoints, n, nullptr); }, 1, 10, half},
        {"DrawTriangles", [&](uint32_t n) { m_pDraw->DrawTriangles(aPoints, auiColours, n, nullptr); }, 3, 10, third},
        {"DrawTrianglesColour", [&](uint32_t n) { m_pDraw->DrawTrianglesColour(aPoints, 9, n, nullptr); }, 3, 10,
         third},
        {"DrawTriangleStrip", [&](uint32_t n) { m_pDraw->DrawTriangleStrip(aPoints, auiColours, n, nullptr); }, 4, 10,
         less2},
        {"DrawLines2D", [&](uint32_t n) { m_pDraw->DrawLines2D(aPoints, auiColours, n); }, 1, 10, half},
        {"DrawLineStrip2D", [&](uint32_t n) { m_pDraw->DrawLineStrip2D(aPoints, auiColours, n, 7); }, 2, 7, less1},
        {"DrawTriangles2D", [&](uint32_t n) { m_pDraw->DrawTriangles2D(aPoints, auiColours, n); }, 3, 10, third},
        {"DrawTriangleStrip2D", [&](uint32_t n) { m_pDraw->DrawTriangleStrip2D(aPoints, auiColours, n); }, 4, 10,
         less2},
        {"DrawLineStrip (3D, first pass)", [&](uint32_t n) { m_pDraw->DrawLineStrip(9, aPoints, n); }, 2, 3, less1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcWhat);
        Clear();
        c.draw(7);
        std::vector<Drawn> drawn = Submitted();
        ASSERT_FALSE(drawn.empty());
        // Only the first packet is checked, because the 3D line strip submits a second pass after
        // it.
        EXPECT_EQ(drawn[0].Kind(), c.uiKind);
        EXPECT_EQ(drawn[0].List(), c.uiList);
        EXPECT_EQ(drawn[0].Primitives(), c.pfnPrimitives(7));
        // All seven vertices are submitted, even when the last ones do not complete a primitive.
        EXPECT_EQ(drawn[0].Vertices(), 7u);
        // Fewer points than the kind needs: nothing, never a wrapped count.
        Clear();
        // Kinds 3 and 4 are triangles and need three points, so two is one short; the line kinds
        // need two, so one is.
        c.draw(c.uiKind >= 3 ? 2 : 1);
        EXPECT_TRUE(Submitted().empty());
        // Zero is the case where unsigned arithmetic bites: a strip's count of n - 1 would become
        // 4294967295 and n - 2 would become 4294967294.
        c.draw(0);
        EXPECT_TRUE(Submitted().empty());
    }
}

TEST_F(OvDebugTest, AnEmptyReferenceDrawsWithThe3DMaterialAndTrianglesWriteItBack)
{
    const OvVector4 aPoints[3] = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)};
    const uint32_t auiColours[3] = {1, 2, 3};
    // The address of a null pointer is passed, which differs from passing nullptr as the reference
    // itself. DrawLines leaves the pointer null, while DrawTriangles fills it in.
    OvDefMaterialNode* pReference = nullptr;
    m_pDraw->DrawLines(aPoints, auiColours, 2, &pReference);
    EXPECT_EQ(pReference, nullptr);
    EXPECT_EQ(Submitted().back().Material(), m_pDebug);
    m_pDraw->DrawTriangles(aPoints, auiColours, 3, &pReference);
    EXPECT_EQ(pReference, m_pDebug);
    // The pointer that DrawTriangles wrote back is released here, so a caller passing an empty
    // reference to it has a release to make afterwards.
    OvNodeBase::Release(pReference);
    // A caller's material is used as it is.
    OvDefMaterialNode* pOwn = NamedMaterial("Own");
    m_pDraw->DrawLines(aPoints, auiColours, 2, &pOwn);
    EXPECT_EQ(Submitted().back().Material(), pOwn);
}

// --- Screen shapes --------------------------------------------------------------------------------------

TEST_F(OvDebugTest, ScreenShapesPutTheirCornersAndUvsWhereTheyBelong)
{
    // The rectangle is given as a corner and a size: the corner (10, 20) with 30 by 40 puts vertex
    // 3 at (40, 60). The first colour is the fill's and the second the outline's.
    const float afPoint[2] = {10, 20};
    m_pDraw->DrawRect(afPoint, 30, 40, 0xFF112233u, 0xFF445566u);
    std::vector<Drawn> drawn = Submitted();
    // The four edges (one joined line list) come before the fill.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].Kind(), 1u);
    EXPECT_EQ(drawn[0].Primitives(), 4u);
    EXPECT_EQ(drawn[0].Colour(0), 0xFF445566u);
    EXPECT_EQ(drawn[1].Kind(), 4u);
    EXPECT_EQ(drawn[1].Colour(3), 0xFF112233u);
    EXPECT_EQ(drawn[1].Position(3).x, 40.0f);
    EXPECT_EQ(drawn[1].Position(3).y, 60.0f);
    EXPECT_EQ(drawn[0].Material(), m_pText);

    Clear();
    const float afUvRect[4] = {0.25f, 0.5f, 0.125f, 0.25f};
    const float afRect[4] = {0, 0, 8, 8};
    m_pDraw->DrawGlyphQuad(afUvRect, afRect, OV_DEBUG_WHITE, m_pText);
    drawn = Submitted();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].Kind(), 4u);
    // The UV rectangle is (u, v, width, height). The near edges are moved in by 0.001, giving
    // 0.251 and 0.501, while the far edges are exact sums: 0.25 + 0.125 = 0.375 and 0.5 + 0.25 =
    // 0.75.
    const float afExpected[4][2] = {{0.251f, 0.501f}, {0.375f, 0.501f}, {0.375f, 0.75f}, {0.251f, 0.75f}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(drawn[0].Uv(i)[0], afExpected[i][0]) << i;
        EXPECT_FLOAT_EQ(drawn[0].Uv(i)[1], afExpected[i][1]) << i;
    }
    // The four vertices run round the quad's edge, but a triangle strip has to zigzag across it.
    // The third index therefore names vertex 3 instead of vertex 2. Indices count from the
    // packet's first vertex in the stream, hence the offset.
    EXPECT_EQ(drawn[0].Index(2), drawn[0].pPacket->m_Record.m_uiFirstVertex + 3);

    // A half turn about (uw / 2, vh / 2): (u, v) becomes (uw - u, vh - v).
    Clear();
    OvMatrix44 turn;
    turn.m[0][0] = -1.0f;
    turn.m[1][1] = -1.0f;
    m_pDraw->DrawGlyphQuadUVTransform(afUvRect, afRect, OV_DEBUG_WHITE, m_pText, turn);
    drawn = Submitted();
    ASSERT_EQ(drawn.size(), 1u);
    // The pivot is half the UV rectangle's size and leaves out its origin, so the turned corner
    // lands outside the rectangle: vertex 2 goes from (0.375, 0.75) to (-0.25, -0.5).
    EXPECT_FLOAT_EQ(drawn[0].Uv(2)[0], 0.125f - 0.375f);
    EXPECT_FLOAT_EQ(drawn[0].Uv(2)[1], 0.25f - 0.75f);

    Clear();
    OvDefMaterialNode* pMaterial = m_pText;
    const float afQuad[4] = {5, 6, 10, 20};
    // The numbers are ua, va, ub and vb in that order. V runs against the screen's y here: the
    // larger value, 0.4, belongs to the corner at y and 0.2 to the one at y + h.
    m_pDraw->DrawTexturedQuadUV(&pMaterial, afQuad, 0.1f, 0.2f, 0.3f, 0.4f, OV_DEBUG_WHITE);
    drawn = Submitted();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].Position(0).x, 5.0f);
    EXPECT_EQ(drawn[0].Position(0).y, 6.0f);
    EXPECT_FLOAT_EQ(drawn[0].Uv(0)[1], 0.4f);   // vb at (x, y)
    EXPECT_FLOAT_EQ(drawn[0].Uv(3)[1], 0.2f);   // va at (x, y + h)

    Clear();
    // Five vertices make the four edges of a strip, the fifth repeating the first to close the
    // outline.
    m_pDraw->DrawRectOutline2D(OV_DEBUG_WHITE, 1, 2, 3, 4);
    drawn = Submitted();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].Kind(), 2u);
    EXPECT_EQ(drawn[0].Vertices(), 5u);
    EXPECT_EQ(drawn[0].Position(4).x, drawn[0].Position(0).x);
}

// --- Composites and strips --------------------------------------------------------------------------------

TEST_F(OvDebugTest, CompositesAndStripsSubmitTheirPassesAndColours)
{
    m_pDraw->SetTransform(Translation(5, 5, 5));
    m_pDraw->DrawCross(OV_DEBUG_RED, P(0, 0, 0), 1.0f);
    // Every section must carry the identity, so the caller's (5, 5, 5) never moves the cross: its
    // centre is taken in world space.
    for (const Drawn& d : Submitted())
        EXPECT_TRUE(IsIdentity(d.pSection->m_World));

    Clear();
    m_pDraw->DrawAABB(OV_DEBUG_RED, P(0, 0, 0), P(1, 2, 3));
    std::vector<Drawn> drawn = Submitted();
    // The strip's two passes (nine edges each), then three single edges.
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].Vertices(), 10u);
    EXPECT_EQ(drawn[1].Vertices(), 10u);
    EXPECT_EQ(drawn[2].Kind(), 1u);
    EXPECT_EQ(drawn[2].Primitives(), 3u);
    // A box has twelve edges: nine in the strip and three single ones. The strip's second pass
    // repeats the same nine, so it is left out of the sum.
    EXPECT_EQ(drawn[0].Primitives() + drawn[2].Primitives(), 12u);

    Clear();
    const OvVector4 aPoints[3] = {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0)};
    m_pDraw->DrawLineStrip(0xFF123456u, aPoints, 3);
    drawn = Submitted();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].State(), 0x0084BC4Du);
    EXPECT_EQ(drawn[0].Colour(0), 0xFF123456u);
    EXPECT_EQ(drawn[1].State(), 0x00849C7Du);
    EXPECT_EQ(drawn[1].Material()->m_BasicState_m_uiState1, 0x1Cu);
    // The second pass keeps the caller's red, green and blue but has alpha 0x80 where the caller
    // gave 0xFF.
    EXPECT_EQ(drawn[1].Colour(2), 0x80123456u);
    // The passes draw with states of their own, so this checks that the manager's shared 2D state
    // holds its usual value afterwards and later 2D drawing is unaffected.
    EXPECT_EQ(*m_pPrims->GetTex2DState(), OV_PRIM_TEX2D_STATE);

    Clear();
    // The gradient runs from the first point to the last and includes alpha, here from 0xFF down
    // to 0. Unlike DrawLineStrip it submits a single pass.
    m_pDraw->DrawLineStripGradient(0xFF000000u, 0x00FF8040u, aPoints, 2);
    drawn = Submitted();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].Colour(0), 0xFF000000u);
    EXPECT_EQ(drawn[0].Colour(1), 0x00FF8040u);
    Clear();
    // One point makes no segment, so both strip functions submit nothing.
    m_pDraw->DrawLineStripGradient(0, 0, aPoints, 1);
    m_pDraw->DrawLineStrip(0, aPoints, 1);
    EXPECT_TRUE(Submitted().empty());
}

// --- Faces and textures --------------------------------------------------------------------------------------

TEST_F(OvDebugTest, TwoSidedFacesShowOneColourFromEachSideAndAnOutline)
{
    const OvVector4 aTriangle[3] = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)};
    m_pDraw->DrawTriangleFaces(aTriangle);
    std::vector<Drawn> drawn = Submitted();
    // Front and back share their material and so one packet; the outline follows.
    ASSERT_EQ(drawn.size(), 2u);
    // Two triangles with three vertices each: vertices 0 to 2 are the front in green, 3 to 5 the
    // back in red.
    EXPECT_EQ(drawn[0].Primitives(), 2u);
    EXPECT_EQ(drawn[0].Colour(0), 0x10008000u);
    EXPECT_EQ(drawn[0].Colour(3), 0x10800000u);
    // Opposite windings: the back face's vertices run the other way.
    EXPECT_EQ(drawn[0].Position(0).x, drawn[0].Position(5).x);
    EXPECT_EQ(drawn[0].Position(2).y, drawn[0].Position(3).y);
    EXPECT_EQ(drawn[0].State() & OV_MS_ALPHA_BLEND, OV_MS_ALPHA_BLEND);
    EXPECT_EQ(drawn[1].Kind(), 1u);
    EXPECT_EQ(drawn[1].Primitives(), 3u);
    // The outline takes the front colour with its alpha doubled, 0x10 becoming 0x20. The quad
    // below does the same, from 0x20 to 0x40.
    EXPECT_EQ(drawn[1].Colour(0), 0x20008000u);
    EXPECT_EQ((drawn[1].State() >> OV_MS_DEPTH_FUNC_SHIFT) & 7u, 7u);
    EXPECT_EQ(drawn[0].List(), 3u);

    Clear();
    const OvVector4 aQuad[4] = {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)};
    m_pDraw->DrawQuadFaces(aQuad);
    drawn = Submitted();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].Colour(0), 0x2000FF00u);
    // A quad face has four vertices, so the back face starts at vertex 4, where the triangle's
    // started at 3.
    EXPECT_EQ(drawn[0].Colour(4), 0x20FF0000u);
    EXPECT_FLOAT_EQ(drawn[0].Uv(1)[0], OV_PRIM_FLAT_U);
    EXPECT_EQ(drawn[0].Material()->GetStageCount(), 1u);
    EXPECT_EQ(drawn[0].Material()->GetStageTexture(0), OvTextureManager::Get()->GetNullWhite());
    EXPECT_EQ(drawn[1].Colour(0), 0x4000FF00u);
    EXPECT_EQ(drawn[1].Primitives(), 4u);

    // Doubling keeps only eight bits of alpha: 0x80 becomes 0x100 and wraps to 0, while 0x7F gives
    // 0xFE, the largest result. A face colour needs an alpha below 0x80 for its outline to be the
    // more opaque of the two.
    EXPECT_EQ(OvDebugDoubleAlpha(0x80123456u), 0x00123456u);
    EXPECT_EQ(OvDebugDoubleAlpha(0x7F123456u), 0xFE123456u);
}

TEST_F(OvDebugTest, ATextured2DQuadNeedsAFlatTextureAndDrawsWithoutBlendOrAlphaTest)
{
    auto* pTexture = new OvDefTextureNode;
    pTexture->AddRef();
    const float afPoint[2] = {1, 2};
    m_pDraw->DrawTextured2D(pTexture, afPoint, 3, 4, OV_DEBUG_WHITE);
    EXPECT_TRUE(Submitted().empty());   // no resource

    auto* pResource = new OvResTexture;
    pResource->m_uiFormat = OV_TF_CUBE_MAP;
    pTexture->SetAssociatedNode(pResource);
    m_pDraw->DrawTextured2D(pTexture, afPoint, 3, 4, OV_DEBUG_WHITE);
    EXPECT_TRUE(Submitted().empty());   // a cube map

    pResource->m_uiFormat = 0;
    // Both flags are switched on in the 2D material first, so finding them clear in the submitted
    // state proves that the draw removes them, not that they were never set.
    m_pText->m_BasicState_m_uiState |= OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST;
    // Through the image-capture device's drawer, which the manager installed.
    OvDrawTextured2D(pTexture, 1, 2, 3, 4, OV_DEBUG_WHITE);
    const std::vector<Drawn> drawn = Submitted();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].Kind(), 3u);
    // Vertex 2 is the far corner: 1 + 3 = 4 across and 2 + 4 = 6 down.
    EXPECT_EQ(drawn[0].Position(2).x, 4.0f);
    EXPECT_EQ(drawn[0].Position(2).y, 6.0f);
    EXPECT_EQ(drawn[0].State() & (OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST), 0u);
    OvNodeBase::Release(pTexture);
}

// --- Circles and spheres --------------------------------------------------------------------------------------

TEST_F(OvDebugTest, CirclesAreClosedStripsWithAnAxisLineAndKeepToTheirCapacity)
{
    m_pDraw->DrawCircle(OV_DEBUG_RED, P(1, 2, 3), 2.0f, 16, 1, 2);
    std::vector<Drawn> drawn = Submitted();
    ASSERT_EQ(drawn.size(), 3u);   // two passes of the strip, the axis line
    // Sixteen segments need seventeen points because the last repeats the first. The ring starts
    // at the centre's x plus the radius, 1 + 2 = 3, and the axis line is twice the radius long.
    EXPECT_EQ(drawn[0].Vertices(), 17u);
    EXPECT_FLOAT_EQ(drawn[0].Position(16).x, drawn[0].Position(0).x);
    EXPECT_FLOAT_EQ(drawn[0].Position(0).x, 3.0f);
    EXPECT_FLOAT_EQ(drawn[0].Position(0).y, 2.0f);
    EXPECT_EQ(drawn[2].Kind(), 1u);
    EXPECT_FLOAT_EQ(drawn[2].Position(0).y - drawn[2].Position(1).y, 4.0f);

    Clear();
    m_pDraw->DrawCircle(OV_DEBUG_RED, P(0, 0, 0), 1.0f, 150, 0, 3);
    drawn = Submitted();
    ASSERT_EQ(drawn.size(), 2u);
    // The 150 segments asked for are cut to 100, plus the closing point. Too many segments are
    // limited, whereas an axis of 4 or a segment count of 0 below draws nothing.
    EXPECT_EQ(drawn[0].Vertices(), 101u);
    Clear();
    m_pDraw->DrawCircle(OV_DEBUG_RED, P(0, 0, 0), 1.0f, 16, 1, 4);
    m_pDraw->DrawCircle(OV_DEBUG_RED, P(0, 0, 0), 1.0f, 0, 1, 1);
    EXPECT_TRUE(Submitted().empty());

    // Spokes need a visible colour; a ring needs at most 31 segments.
    Clear();
    // These two colours have zero alpha, so only the circle's strip with its two passes remains.
    m_pDraw->DrawSpokedCircleXZ(OV_DEBUG_RED, 0x00FFFFFFu, 0x00FFFFFFu, P(0, 0, 0), 1.0f, 0.5f, 1, 8);
    drawn = Submitted();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].Kind(), 2u);
    Clear();
    m_pDraw->DrawSpokedCircleXZ(OV_DEBUG_RED, OV_DEBUG_WHITE, OV_DEBUG_WHITE, P(0, 0, 0), 1.0f, 0.5f, 1, 32);
    drawn = Submitted();
    ASSERT_FALSE(drawn.empty());
    for (const Drawn& d : drawn)
        EXPECT_EQ(d.Kind(), 1u);
    uint32_t uiLines = 0;
    for (const Drawn& d : drawn)
        uiLines += d.Primitives();
    // With 32 segments the strip is gone and one line per segment is left. The lines are summed
    // over the packets, so the check does not depend on how they were joined.
    EXPECT_EQ(uiLines, 32u);
}

TEST_F(OvDebugTest, TheMeridianSphereTurnsItsRingsAboutY)
{
    m_pDraw->DrawMeridianSphere(OV_DEBUG_RED, P(0, 0, 0), 1.0f, 4, 8);
    std::vector<OvPrimSectionData*> sections = Queue();
    // Each ring's strip is drawn in two passes (a section each) under its own transform.
    ASSERT_EQ(sections.size(), 8u);
    // Four rings share the full turn, so each is 90 degrees on from the last. Ring i owns sections
    // 2i and 2i + 1, and the comparison reads the second of them.
    const float afAngles[4] = {0, 90, 180, 270};
    for (int i = 0; i < 4; ++i)
    {
        OvMatrix44 expected;
        expected.SetRotationEulerDegrees(OvVector3(0, afAngles[i], 0));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(sections[2 * i + 1]->m_World.m[r][c], expected.m[r][c], 1e-6f) << i;
    }
    EXPECT_TRUE(IsIdentity(*m_pPrims->GetTransform()));
    Clear();
    // A ring count of zero still draws one ring, seen as its two sections.
    m_pDraw->DrawMeridianSphere(OV_DEBUG_RED, P(0, 0, 0), 1.0f, 0, 8);
    EXPECT_EQ(Queue().size(), 2u);
}

TEST_F(OvDebugTest, TheOrientedSphereKeepsOneChannelPerRingAndFacesItsSilhouetteToTheCamera)
{
    UseCamera(Translation(0, 0, -10));
    m_pDraw->DrawOrientedSphere(0xC0406080u, Translation(0, 0, 0), 1.0f, 8);
    const std::vector<Drawn> drawn = Submitted();
    // Three rings (two passes and an axis line each), then the silhouette.
    ASSERT_EQ(drawn.size(), 12u);
    // The colour 0xC0406080 is split into its channels: red 0x40 for the first ring, green 0x60
    // for the second and blue 0x80 for the third. Each ring fills three packets, so they start at
    // 0, 3 and 6, and the silhouette starts at 9.
    EXPECT_EQ(drawn[0].Colour(0) & 0xFFFFFFu, 0x400000u);
    EXPECT_EQ(drawn[3].Colour(0) & 0xFFFFFFu, 0x006000u);
    EXPECT_EQ(drawn[6].Colour(0) & 0xFFFFFFu, 0x000080u);
    EXPECT_EQ(drawn[0].Colour(0) >> 24, 0xC0u);
    EXPECT_EQ(drawn[9].Colour(0), 0x80808000u);
    // The silhouette's frame: its Z row points from the camera to the centre.
    const OvMatrix44& world = drawn[9].pSection->m_World;
    // The camera stands at z = -10 and the centre at the origin, so the unit direction is (0, 0,
    // 1). With the camera at the centre there would be no direction to build the frame from.
    EXPECT_NEAR(world.m[2][2], 1.0f, 1e-6f);
}

// --- Boxes and arcs ----------------------------------------------------------------------------------------------

TEST_F(OvDebugTest, BoxesTakeTheirDepthStateAndShadesByFace)
{
    m_pDraw->DrawSolidBox(Translation(0, 0, 0), 2, 2, 2, 2, 2, 7, 1, 0xFF6464C8u, 1, 3);
    std::vector<Drawn> drawn = Submitted();
    ASSERT_EQ(drawn.size(), 1u);
    // The call asks for depth function 7 and the solid box submits 3 instead. DrawBoxFlaggedFaces
    // below passes its 5 through unchanged.
    EXPECT_EQ((drawn[0].State() >> OV_MS_DEPTH_FUNC_SHIFT) & 7u, 3u);   // LessEqual, not 7
    EXPECT_EQ(drawn[0].Primitives(), 12u);
    const float afShades[6] = {1.0f, 0.6f, 0.7f, 0.8f, 0.9f, 0.5f};
    for (uint32_t uiFace = 0; uiFace < 6; ++uiFace)
    {
        // Each face has four vertices of its own, so face n starts at vertex 4n. The shade scales
        // the colour channels and leaves alpha alone: face 1 at 0.6 turns red 100 into 60 and blue
        // 200 into 120.
        const uint32_t uiColour = drawn[0].Colour(4 * uiFace);
        EXPECT_EQ((uiColour >> 16) & 0xFFu, uint32_t(100 * afShades[uiFace])) << uiFace;
        EXPECT_EQ(uiColour & 0xFFu, uint32_t(200 * afShades[uiFace])) << uiFace;
        EXPECT_EQ(uiColour >> 24, 0xFFu);
    }

    Clear();
    const int32_t aiFlags[6] = {1, 0, 0, 0, 0, 0};
    m_pDraw->DrawBoxFlaggedFaces(Translation(0, 0, 0), 2, 2, 2, 2, 2, 5, 0, aiFlags);
    drawn = Submitted();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ((drawn[0].State() >> OV_MS_DEPTH_FUNC_SHIFT) & 7u, 5u);
    // The flags are not in face order: setting flag 0 colours face 2, whose vertices start at 8.
    // Unflagged faces such as face 0 are still submitted, with the same green at zero alpha.
    EXPECT_EQ(drawn[0].Colour(8), 0xFF00FF00u);   // face 2, -X
    EXPECT_EQ(drawn[0].Position(8).x, -1.0f);
    EXPECT_EQ(drawn[0].Colour(0), 0x0000FF00u);
    EXPECT_EQ(drawn[0].List(), 3u);
}

TEST_F(OvDebugTest, ANegativeHalfSizeReversesABoxFacesWinding)
{
    // The cross product of a face's first two edges points to one side or the other depending on
    // the winding, so two faces wound in opposite ways give normals with a negative dot product.
    auto normalOf = [&](const Drawn& d) {
        const OvVector3 a = d.Position(0), b = d.Position(1), c = d.Position(2);
        const OvVector3 e1 = b - a, e2 = c - a;
        return e1.Cross(e2);
    };
    m_pDraw->DrawBoxFace(nullptr, Translation(0, 0, 0), OV_DEBUG_RED, 1.0f, 1.0f, 1.0f, 1, 0);
    m_pDraw->DrawBoxFace(nullptr, Translation(0, 0, 0), OV_DEBUG_RED, 1.0f, -1.0f, 1.0f, 1, 0);
    const std::vector<Drawn> drawn = Submitted();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].Position(0).x, 1.0f);   // offset along the X row
    EXPECT_LT(normalOf(drawn[0]).Dot(normalOf(drawn[1])), 0.0f);
}

TEST_F(OvDebugTest, SolidArcsKeepTo360SegmentsAndDropTheBackWithoutDepth)
{
    m_pDraw->DrawSolidArc(nullptr, Translation(0, 0, 0), OV_DEBUG_RED, 0, 1, 1, 1, 1, 400, 1, 0, nullptr, 0, 0, 360);
    std::vector<Drawn> drawn = Submitted();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].Primitives(), 360u);
    // The 400 segments asked for are limited to 360. The third packet then has 2172 indices, or
    // 724 triangles: two per segment and four more.
    EXPECT_EQ(drawn[2].Primitives(), (6u * 360 + 12) / 3);
    EXPECT_EQ(drawn[0].List(), 10u);

    Clear();
    m_pDraw->DrawSolidArc(nullptr, Translation(0, 0, 0), OV_DEBUG_RED, 0, 1, 1, 0, -1, 8, 1, 0, nullptr, 0, 0, 90);
    drawn = Submitted();
    ASSERT_EQ(drawn.size(), 1u);
    // One triangle per segment is all that remains: of the three packets seen above, only one is
    // submitted.
    EXPECT_EQ(drawn[0].Primitives(), 8u);
}

TEST_F(OvDebugTest, TheScreenConstantFactorIsDistanceTimesTheHalfFieldsTangent)
{
    UseCamera();
    OvVector4 position = P(0, 0, 10);
    position.w = 1.0f;   // a position, as a matrix's translation row carries it
    // At distance 10 the factor is also 10, so the tangent of half the default test camera's field
    // of view is 1, a half angle of 45 degrees.
    EXPECT_NEAR(OvDebugManager::ScreenConstantFactor(position), 10.0f, 1e-4f);
}

// --- The interfaces it stands behind -------------------------------------------------------------------------------

TEST_F(OvDebugTest, TheCoreLineSinkDrawsAColouredLineList)
{
    ASSERT_NE(GetDebugLineSink(), nullptr);
    const OvVector3 aPoints[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Points are taken in pairs, so four make two separate lines, and the one colour reaches every
    // vertex up to the last.
    GetDebugLineSink()->DrawLineList(0xFFABCDEFu, aPoints, 4);
    const std::vector<Drawn> drawn = Submitted();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].Kind(), 1u);
    EXPECT_EQ(drawn[0].Primitives(), 2u);
    EXPECT_EQ(drawn[0].Colour(3), 0xFFABCDEFu);
    m_pDraw->DeleteRuntimeData();
    // The sink exists only while the manager has its runtime data, so code that draws through it
    // has to check for null each time and not keep the pointer.
    EXPECT_EQ(GetDebugLineSink(), nullptr);
}
