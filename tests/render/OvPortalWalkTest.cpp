/*
 * Checks the walk that draws areas seen through doorways, along with the two calculations it
 * builds on: narrowing a view volume to a portal's outline, and carrying points and matrices from
 * one portal to its partner. The clipping and mapping tests call the manager's functions directly
 * on hand-made portals. The walk tests link areas, place the active camera and run the walk;
 * areas, window and primitive batcher write into one shared log, so the order of passes, punch
 * quads and area draws can be compared line by line. Limits on pending and total views are checked
 * by counting draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/OvRGBA.h"
#include "render/OvDisplayList.h"
#include "render/OvPortalTestFixture.h"
#include "render/OvSgAreaNode.h"

namespace
{
constexpr uint32_t kMask = OV_RENDER_MASK;

// A volume of the given planes (inside-positive), apex at the origin.
OvFrustum VolumeOf(const std::vector<OvVector4>& planes, bool bCameraVolume = false)
{
    // The eye is left for the caller to set. The valid mark is what makes the clipping treat a
    // volume as the camera's own and pass over its planes 4 and 5.
    OvFrustum volume;
    for (const OvVector4& plane : planes)
        volume.m_aPlanes[volume.m_uiPlaneCount++] = plane;
    volume.m_bValid = bCameraVolume ? 1 : 0;
    return volume;
}

using Quad = std::vector<OvVector3>;

// Fills a portal over the given corners.
void Build(OvAreaPortal& rPortal, const Quad& corners)
{
    // Reads four corners without checking the size, so a shorter quad must not be passed. Tests
    // that want another plane or centre have to set it after this call, since the build derives
    // both from the corners.
    for (int c = 0; c < 4; ++c)
        rPortal.m_aCorners[c] = corners[size_t(c)];
    rPortal.BuildFromCorners();
}

// The square [-h, h]^2 in the plane z = -5, wound so its normal faces +z (the apex).
Quad FrontSquare(float h = 1.0f)
{
    return {{-h, -h, -5}, {h, -h, -5}, {h, h, -5}, {-h, h, -5}};
}

bool SamePlanes(const OvFrustum& a, const OvFrustum& b)
{
    // Comparing x and w exactly is enough here: an unnarrowed volume is a plain copy, and the
    // input planes have w values such as 0.5, while narrowed planes run through the apex at the
    // origin and have w = 0.
    if (a.m_uiPlaneCount != b.m_uiPlaneCount)
        return false;
    for (uint32_t i = 0; i < a.m_uiPlaneCount; ++i)
        if (a.m_aPlanes[i].x != b.m_aPlanes[i].x || a.m_aPlanes[i].w != b.m_aPlanes[i].w)
            return false;
    return true;
}

// Independent polygon clip in double precision: keeps the side where n.p + d >= 0.
std::vector<OvVector3> ClipPolygon(const std::vector<OvVector3>& polygon, const OvVector4& plane)
{
    std::vector<OvVector3> out;
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i)
    {
        // Walks the edges in order and keeps the winding. An edge that changes sides adds its
        // crossing point, and an end inside adds itself; a point exactly on the plane counts as
        // inside. An empty polygon gives an empty result.
        const OvVector3& s = polygon[i];
        const OvVector3& e = polygon[(i + 1) % n];
        const double ds = double(plane.x) * s.x + double(plane.y) * s.y + double(plane.z) * s.z + plane.w;
        const double de = double(plane.x) * e.x + double(plane.y) * e.y + double(plane.z) * e.z + plane.w;
        if ((ds >= 0) != (de >= 0))
        {
            // The two distances lie on different sides, so the divisor cannot be 0. For an edge
            // from x = -1 to x = 1 against x <= 0.5 they are 1.5 and -0.5, giving t = 0.75 and the
            // point x = 0.5.
            const double t = ds / (ds - de);
            out.push_back(OvVector3(float(s.x + (e.x - s.x) * t), float(s.y + (e.y - s.y) * t),
                                    float(s.z + (e.z - s.z) * t)));
        }
        if (de >= 0)
            out.push_back(e);
    }
    return out;
}

OvVector3 Unit(const OvVector3& v)
{
    const double l = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    return OvVector3(float(v.x / l), float(v.y / l), float(v.z / l));
}
}  // namespace

// --- Clipping ------------------------------------------------------------------------------

TEST(PortalClipTest, TheOutlineDecidesBetweenNothingTheInputAndANarrowedVolume)
{
    const OvVector4 kRight(-1, 0, 0, 0.5f);   // x <= 0.5
    const OvVector4 kLeft(1, 0, 0, 0.5f);     // x >= -0.5
    const OvVector4 kTop(0, -1, 0, 0.5f);     // y <= 0.5
    const OvVector4 kBottom(0, 1, 0, 0.5f);   // y >= -0.5
    const OvVector4 kFarAway(1, 0, 0, -2.0f); // x >= 2: nothing of the portal
    // Corner cuts of a 2 x 2 square: |x| + |y| <= 1.8 cuts all four, and a fifth
    // cut across one of the octagon's corners makes nine vertices.
    const OvVector4 kCut1(-0.7071068f, -0.7071068f, 0, 1.2727922f);
    const OvVector4 kCut2(0.7071068f, -0.7071068f, 0, 1.2727922f);
    const OvVector4 kCut3(0.7071068f, 0.7071068f, 0, 1.2727922f);
    const OvVector4 kCut4(-0.7071068f, 0.7071068f, 0, 1.2727922f);
    // At (1, 0.8) the sum is 1.265 - 1.2806, just outside, while the neighbour (0.8, 1) gives
    // 1.265 - 1.2494 and stays inside. One of eight vertices is replaced by two, which makes nine.
    const OvVector4 kCut5(-0.780869f, -0.624695f, 0, 1.265f);   // clips the vertex (1, 0.8) alone

    enum Want { kNothing, kInput, kNarrowed };
    struct Case
    {
        const char* m_pcWhat;
        Quad m_Portal;
        OvFrustum m_Volume;
        Want m_Want;
        uint32_t m_uiPlanes;
    };
    // Each side cut leaves one edge of the square wholly outside, and the last plane leaves the
    // remaining four outside: 4 + 4 = 8 hands the input back, 3 + 4 = 7 gives nothing. In the same
    // way eight vertices can still be narrowed, but nine return the input. The order of planes
    // within a volume therefore matters to these results.
    std::vector<Case> cases = {
        {"behind the eye", Quad{{-1, 1, -5}, {1, 1, -5}, {1, -1, -5}, {-1, -1, -5}}, VolumeOf({kRight}),
         kNothing, 0},
        {"nothing inside the first plane", FrontSquare(), VolumeOf({kFarAway, kRight}), kNothing, 0},
        {"four side cuts, then nothing left: eight outside edges", FrontSquare(),
         VolumeOf({kRight, kLeft, kTop, kBottom, kFarAway}), kInput, 0},
        {"three side cuts, then nothing left: seven outside edges", FrontSquare(),
         VolumeOf({kRight, kLeft, kTop, kFarAway}), kNothing, 0},
        {"nine vertices", FrontSquare(), VolumeOf({kCut1, kCut2, kCut3, kCut4, kCut5}), kInput, 0},
        {"eight vertices", FrontSquare(), VolumeOf({kCut1, kCut2, kCut3, kCut4}), kNarrowed, 8},
        {"a camera volume's planes 4 and 5 are not clipped against", FrontSquare(),
         VolumeOf({kRight, kLeft, kTop, kBottom, kFarAway, kFarAway}, true), kNarrowed, 4},
        {"any other volume's are", FrontSquare(), VolumeOf({kRight, kLeft, kTop, kBottom, kFarAway, kFarAway}),
         kInput, 0},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        c.m_Volume.m_Eye = OvVector3(0, 0, 0);
        OvAreaPortal portal;
        Build(portal, c.m_Portal);
        OvFrustum out;
        OvPortalManager::ClipFrustumToPortal(portal, c.m_Volume, out);
        // A count of 0 means the portal shows nothing. The input coming back means the view goes
        // on without being narrowed, and its valid mark is copied along; a narrowed volume has
        // that mark cleared, so all its planes count in the next clip.
        switch (c.m_Want)
        {
        case kNothing:
            EXPECT_EQ(out.m_uiPlaneCount, 0u);
            break;
        case kInput:
            EXPECT_TRUE(SamePlanes(out, c.m_Volume));
            EXPECT_EQ(out.m_bValid, c.m_Volume.m_bValid);
            break;
        case kNarrowed:
            EXPECT_EQ(out.m_uiPlaneCount, c.m_uiPlanes);
            EXPECT_EQ(out.m_uiPointCount, c.m_uiPlanes);
            EXPECT_EQ(out.m_bValid, 0u);
            break;
        }
    }

    // Edge-on: s above 0 and below 0.01 copies the volume unnarrowed.
    OvAreaPortal glancing;
    Build(glancing, FrontSquare());
    const OvVector3 tilted = Unit(OvVector3(0, 0.005f, 1.0f));
    // Plane and centre are set by hand, regardless of the corners, to control s. The direction
    // from the centre to the eye is (0, 1, 0), so s is simply the y component of the plane's
    // normal.
    glancing.m_Plane = OvVector4(tilted.x, tilted.y, tilted.z, 0);
    glancing.m_Centre = OvVector3(0, -5, 0);   // the eye lies almost in the plane: s = 0.005
    OvFrustum volume = VolumeOf({kRight, kLeft, kTop});
    volume.m_Eye = OvVector3(0, 0, 0);
    OvFrustum out;
    OvPortalManager::ClipFrustumToPortal(glancing, volume, out);
    EXPECT_TRUE(SamePlanes(out, volume)) << "narrowing at a glancing angle is skipped";
    glancing.m_Plane = OvVector4(0, 1, 0, 0);   // s = 1: narrowed as usual
    OvPortalManager::ClipFrustumToPortal(glancing, volume, out);
    EXPECT_FALSE(SamePlanes(out, volume));
}

TEST(PortalClipTest, AQuadInFrontGivesThePlanesAndFarPointsOfTheClippedOutline)
{
    // A camera-like pyramid narrower than the quad on one side.
    const OvVector4 planes[4] = {
        OvVector4(-0.9805807f, 0.0f, -0.1961161f, 0.0f),   // x <= 0.2 |z|
        OvVector4(0.9578263f, 0.0f, -0.2873479f, 0.0f),    // x >= -0.3 |z|
        OvVector4(0.0f, -0.9701425f, -0.2425356f, 0.0f),   // y <= 0.25 |z|
        OvVector4(0.0f, 0.9950372f, -0.0995037f, 0.0f),    // y >= -0.1 |z|
    };
    OvFrustum volume = VolumeOf({planes[0], planes[1], planes[2], planes[3]});
    // At the quad's depth of 5 the four planes allow x from -1.5 to 1 and y from -0.5 to 1.25. The
    // right and bottom planes therefore cut the quad, while the other two leave it alone.
    volume.m_Eye = OvVector3(0, 0, 0);
    const OvVector3 apex(0, 0, 0);
    const Quad facingTheEye = {{-1, -1, -5}, {1, -1, -5}, {1.2f, 1, -5}, {-1, 1.1f, -5}};

    // The outline clipped independently, wound to face the eye: its edges give
    // the planes through the apex and the far points along the edge starts.
    std::vector<OvVector3> outline = facingTheEye;
    for (const OvVector4& plane : planes)
        outline = ClipPolygon(outline, plane);
    ASSERT_GE(outline.size(), 3u);
    std::vector<OvVector4> wantPlanes;
    std::vector<OvVector3> wantPoints;
    for (size_t i = 0; i < outline.size(); ++i)
    {
        const OvVector3& a = outline[i];
        const OvVector3& b = outline[(i + 1) % outline.size()];
        // For the right edge from (1, -0.5, -5) to about (1, 1.01, -5) this gives (-0.98, 0,
        // -0.196), the pyramid's own right plane. The order of the factors makes the normal point
        // inwards for an outline that faces the eye; with the other winding it would point out.
        const OvVector3 normal = Unit((b - apex).Cross(a - b));
        wantPlanes.push_back(OvVector4(normal.x, normal.y, normal.z, 0.0f));
        wantPoints.push_back(Unit(a) * 1000.0f);
    }

    // The partner's outline in the walk winds away from the eye; the volume is the same.
    const Quad windingAway = {facingTheEye[3], facingTheEye[2], facingTheEye[1], facingTheEye[0]};
    for (const Quad& quad : {facingTheEye, windingAway})
    {
        SCOPED_TRACE(&quad == &facingTheEye ? "facing the eye" : "winding away");
        OvAreaPortal portal;
        Build(portal, quad);
        // Has to follow the build, which gives the reversed quad a normal along -z. Without the
        // override the eye would count as behind that portal and nothing would be left to compare.
        portal.m_Plane = OvVector4(0, 0, 1, 5);   // as the walk's turned-round copy: facing the eye
        OvFrustum out;
        OvPortalManager::ClipFrustumToPortal(portal, volume, out);
        ASSERT_EQ(out.m_uiPlaneCount, outline.size());
        ASSERT_EQ(out.m_uiPointCount, outline.size());
        for (size_t i = 0; i < outline.size(); ++i)
        {
            SCOPED_TRACE(i);
            // The clipped outline may start at another vertex or run the other way round, so each
            // expected plane and point is looked for among all results and not at its own index.
            // The far points lie 1000 units out, hence their wider tolerance.
            bool bPlane = false;
            bool bPoint = false;
            for (size_t j = 0; j < outline.size(); ++j)
            {
                const OvVector4& p = out.m_aPlanes[j];
                bPlane |= std::fabs(p.x - wantPlanes[i].x) < 1e-4f && std::fabs(p.y - wantPlanes[i].y) < 1e-4f &&
                          std::fabs(p.z - wantPlanes[i].z) < 1e-4f && std::fabs(p.w) < 1e-4f;
                const OvVector3& q = out.m_aPoints[j];
                bPoint |= std::fabs(q.x - wantPoints[i].x) < 0.05f && std::fabs(q.y - wantPoints[i].y) < 0.05f &&
                          std::fabs(q.z - wantPoints[i].z) < 0.05f;
            }
            EXPECT_TRUE(bPlane) << "plane of edge " << i;
            EXPECT_TRUE(bPoint) << "far point of edge " << i;
            // Every side plane faces in: the portal's centre lies inside it.
            const OvVector4& p = out.m_aPlanes[i];
            const OvVector3 c = portal.m_Centre;
            // Guards against planes that are right in position but turned outwards, which would
            // cull what should be seen.
            EXPECT_GT(p.x * c.x + p.y * c.y + p.z * c.z + p.w, 0.0f);
        }
        EXPECT_EQ(out.m_Eye.x, 0.0f);
        EXPECT_EQ(out.m_bValid, 0u);
        // The far points lie along directions that fall mostly on -z, so at 1000 units they reach
        // depths of about -959 and beyond; -900 leaves some slack.
        EXPECT_LE(out.m_BoxMin.z, -900.0f) << "the bounds reach the far points";
        EXPECT_EQ(out.m_BoxMax.z, 0.0f) << "and start at the apex";
    }
}

// --- Mapping -------------------------------------------------------------------------------

TEST(PortalMapTest, ThePartnerReceivesWhatTheSourceSeesTurnedHalfAboutItsVerticalAxis)
{
    // S: a doorway turned 30 degrees about y near the origin; T: one far away, facing +z.
    const float c = std::cos(0.5235988f);
    const float s = std::sin(0.5235988f);
    // Turns a point of the doorway about the vertical axis and moves it to (3, 0, 2). The heights
    // are added separately, so the centre stays at height 0.
    auto Turned = [&](float fX, float fZ) { return OvVector3(3 + fX * c + fZ * s, 0, 2 - fX * s + fZ * c); };
    OvAreaPortal source;
    Build(source, {Turned(-1, 0) + OvVector3(0, -1, 0), Turned(1, 0) + OvVector3(0, -1, 0),
                   Turned(1, 0) + OvVector3(0, 1, 0), Turned(-1, 0) + OvVector3(0, 1, 0)});
    OvAreaPortal target;
    Build(target, {{40, 9, 50}, {42, 9, 50}, {42, 11, 50}, {40, 11, 50}});
    const OvVector3 sNormal(source.m_Plane.x, source.m_Plane.y, source.m_Plane.z);
    const OvVector3 tNormal(target.m_Plane.x, target.m_Plane.y, target.m_Plane.z);
    // The expected points below are written for a target that faces +z, so the test stops here if
    // that does not hold.
    ASSERT_NEAR(tNormal.z, 1.0f, 1e-6f);

    struct Case
    {
        const char* m_pcWhat;
        OvVector3 m_From;
        OvVector3 m_To;
    };
    // The target's centre is (41, 10, 50). Steps along the source's row 0 and its normal come out
    // reversed, while a step along row 1 keeps its direction: one unit in front of the source
    // arrives one unit behind the target, at z = 49, and one unit down stays one unit down, at y =
    // 9.
    const Case cases[] = {
        {"one unit along the normal", source.m_Centre + sNormal, OvVector3(41, 10, 49)},
        {"the centre", source.m_Centre, OvVector3(41, 10, 50)},
        {"along row 0", source.m_Centre + source.m_Frame.GetRow(0), OvVector3(40, 10, 50)},
        {"along row 1", source.m_Centre + source.m_Frame.GetRow(1), OvVector3(41, 9, 50)},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.m_pcWhat);
        const OvVector3 p = OvPortalManager::MapPointThroughPortal(k.m_From, source, target);
        EXPECT_NEAR(p.x, k.m_To.x, 1e-4f);
        EXPECT_NEAR(p.y, k.m_To.y, 1e-4f);
        EXPECT_NEAR(p.z, k.m_To.z, 1e-4f);
        // The matrix form carries a placement at the point the same way.
        OvMatrix44 at;
        at.SetTranslation(k.m_From);
        const OvVector3 q = OvPortalManager::MapMatrixThroughPortal(at, source, target).GetTranslation();
        EXPECT_NEAR(q.x, k.m_To.x, 1e-4f);
        EXPECT_NEAR(q.y, k.m_To.y, 1e-4f);
        EXPECT_NEAR(q.z, k.m_To.z, 1e-4f);
    }

    // S's own frame maps to T's turned half about row 1: rows 0 and 2 negated.
    const OvMatrix44 mapped = OvPortalManager::MapMatrixThroughPortal(source.m_Frame, source, target);
    // Two reversed axes make a half turn, which keeps the handedness. Reversing a single one would
    // give a mirror image, and that is what the extra argument below asks for.
    const float aSigns[3] = {-1, 1, -1};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(mapped.m[r][k], aSigns[r] * target.m_Frame.m[r][k], 1e-5f) << r << "," << k;
    // Mirrored: only row 2 is negated.
    const OvMatrix44 mirrored = OvPortalManager::MapMatrixThroughPortal(source.m_Frame, source, target, 1);
    EXPECT_NEAR(mirrored.m[0][0], target.m_Frame.m[0][0], 1e-5f);
    EXPECT_NEAR(mirrored.m[2][2], -target.m_Frame.m[2][2], 1e-5f);
}

// --- The walk ------------------------------------------------------------------------------

class PortalWalkTest : public OvPortalTest
{
protected:
    // Area A (x < 0) with a doorway at x = 0 into area B (x > 0), linked both ways,
    // the camera in A at (-5, 0, 0) looking along +x.
    void MakeDoorway()
    {
        // Both doors cover the same square with opposite normals, so passing from one to the other
        // leaves the view where it is and the expected positions need no mapping.
        m_pA = MakePortalArea("A", {DoorRecord(0, true)}, {-10, -10, -10}, {0, 10, 10});
        m_pB = MakePortalArea("B", {DoorRecord(0, false)}, {0, -10, -10}, {10, 10, 10});
        // Linked by hand and not through the manager, which gives the tests control over each
        // direction. This sets owner, partner and mark on the portals but no flags on the areas.
        LinkOneWay(m_pA, 0, m_pB, 0);
        LinkOneWay(m_pB, 0, m_pA, 0);
        PlaceActiveCamera({-5, 0, 0}, {1, 0, 0}, m_pA);
    }

    // Matches whole lines, so counting "render B1" does not pick up "render B10".
    int Count(const std::string& line) const { return int(std::count(m_Log.begin(), m_Log.end(), line)); }

    OvLoggingArea* m_pA = nullptr;
    OvLoggingArea* m_pB = nullptr;
};

TEST_F(PortalWalkTest, ADoorwayDrawsTheFarAreaInPassesOfItsOwnWithThePunchQuadFirst)
{
    MakeDoorway();
    // Taken before the walk, which may replace the active camera's matrices while it draws the far
    // view.
    const OvMatrix44 savedWorld = m_pCamera->GetWorldMatrix(FrameBufferIndex.load());
    const OvMatrix44 savedLocal = *m_pCamera->GetLocalMatrixForWrite();
    m_pPortals->ClipAreaThroughPortals(kMask);

    // The near area comes first in its own pass. The far view then opens another pass, and its
    // quad of four vertices and two triangles is committed before B is drawn; drawing B earlier
    // would break the order the doorway depends on.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"pass 0 1 0", "render A", "pass 4 1 1",
                                               "punch Ov_Material_PortalPunch 3 4 6 30", "commit 4 2 -1",
                                               "render B", "pass 0 0 0", "pass 0 0 0"}))
        << "B's door back to A faces away and shows nothing";
    for (uint32_t uiColour : m_pPassWindow->m_Colours)
        EXPECT_EQ(uiColour, OvRGBA(255, 0, 0, 255).GetWord());
    for (int32_t iStencil : m_pPassWindow->m_Stencils)
        EXPECT_EQ(iStencil, 0);
    EXPECT_EQ(m_pBatcher->m_iResets, 1);

    // The punch quad is the far door's outline, opaque red, centred texture coordinates.
    const OvAreaPortal* pFar = Portal(m_pB, 0);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(m_pBatcher->m_aVertices[i].m_afPosition[0], pFar->m_aCorners[i].x);
        EXPECT_EQ(m_pBatcher->m_aVertices[i].m_afPosition[1], pFar->m_aCorners[i].y);
        EXPECT_EQ(m_pBatcher->m_aVertices[i].m_afPosition[2], pFar->m_aCorners[i].z);
        EXPECT_EQ(m_pBatcher->m_aVertices[i].m_afPosition[3], 0.0f);
        EXPECT_EQ(m_pBatcher->m_aVertices[i].m_Colour.GetWord(), OvRGBA(255, 0, 0, 255).GetWord());
        EXPECT_EQ(m_pBatcher->m_aVertices[i].m_afUv[0], 0.5f);
    }
    // The batcher hands out 40 as its base vertex, so indices that left the base out would show up
    // as 0 to 3. The quad is split along its diagonal into the triangles 0, 2, 1 and 2, 0, 3.
    const uint16_t kIndices[6] = {40, 42, 41, 42, 40, 43};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m_pBatcher->m_aIndices[i], kIndices[i]);

    // While B was drawn the camera carried the door's outline as its volume.
    ASSERT_EQ(m_pBatcher->m_CameraVolumes.size(), 1u);
    // The batcher copies the active camera's volume when the quad is requested. Four planes and a
    // cleared valid mark show that the narrowed volume is already installed by then, ahead of the
    // draw of B.
    EXPECT_EQ(m_pBatcher->m_CameraVolumes[0].m_uiPlaneCount, 4u);
    EXPECT_EQ(m_pBatcher->m_CameraVolumes[0].m_bValid, 0u);

    // Looking along +x, the camera sees the front of A's door and the back of B's, so just the
    // first is marked. The camera's own area gets both flags too, although no doorway was needed
    // to see it.
    EXPECT_EQ(Portal(m_pA, 0)->m_uiSeen, 1u);
    EXPECT_EQ(Portal(m_pB, 0)->m_uiSeen, 0u);
    for (OvSgAreaNode* pArea : {static_cast<OvSgAreaNode*>(m_pA), static_cast<OvSgAreaNode*>(m_pB)})
        EXPECT_EQ(pArea->m_uiBaseFlags & (OV_AREA_VISIBLE | OV_AREA_SEEN_THROUGH_PORTAL),
                  OV_AREA_VISIBLE | OV_AREA_SEEN_THROUGH_PORTAL);

    const OvMatrix44& world = m_pCamera->GetWorldMatrix(FrameBufferIndex.load());
    const OvMatrix44& local = *m_pCamera->GetLocalMatrixForWrite();
    // Compared exactly, without a tolerance: the saved matrices have to be put back as they were,
    // since small errors from mapping back would add up from frame to frame.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_EQ(world.m[r][c], savedWorld.m[r][c]);
            EXPECT_EQ(local.m[r][c], savedLocal.m[r][c]);
        }
    EXPECT_EQ(m_pCamera->m_Frustum.m_bValid, 1u) << "the camera has its own volume back";
}

TEST_F(PortalWalkTest, TheWalkRunsOncePerFrameAndWindow)
{
    MakeDoorway();
    m_pPortals->ClipAreaThroughPortals(kMask);
    const size_t uiFirst = m_Log.size();
    // Several areas may ask for the walk while one frame is drawn. The manager remembers the frame
    // and window it last walked for, so a repeated request adds nothing to the log.
    m_pPortals->ClipAreaThroughPortals(kMask);
    EXPECT_EQ(m_Log.size(), uiFirst) << "another area asking in the same frame and window";

    OvPassLoggingWindow* pSecond = new OvPassLoggingWindow(&m_Log);
    pSecond->AddRef();
    m_Services.m_pCurrentWindow = pSecond;
    m_pPortals->ClipAreaThroughPortals(kMask);
    EXPECT_EQ(m_Log.size(), 2 * uiFirst) << "a second window walks again";
    // The current window is switched back before the second one is released, so the services do
    // not go on pointing to a window that may be gone.
    m_Services.m_pCurrentWindow = m_pPassWindow;
    OvNodeBase::Release(pSecond);

    m_Log.clear();
    m_pClock->m_uiFrameCount++;
    m_pPortals->ClipAreaThroughPortals(kMask);
    EXPECT_EQ(m_Log.size(), uiFirst) << "and the next frame";
}

TEST_F(PortalWalkTest, WithTheManagerDisabledEveryPortalAreaIsShownAndNothingIsWalked)
{
    MakeDoorway();
    OvLoggingArea* pYard = MakePortalArea("Yard", {}, {50, 50, 50}, {60, 60, 60});
    // Set by hand because linking one way does not set this flag, and with the manager disabled it
    // decides which areas are shown. The yard has it cleared together with its visibility bits, so
    // it can show that other areas are left untouched.
    m_pA->m_uiBaseFlags |= OV_AREA_HAS_PORTALS;
    m_pB->m_uiBaseFlags |= OV_AREA_HAS_PORTALS;
    pYard->m_uiBaseFlags &= ~(OV_AREA_HAS_PORTALS | 0x600u);
    m_pPortals->m_uiBaseFlags &= ~Bnf_Enabled;
    // Starts a blend halfway, so that the zeros expected at the end prove it was dropped and not
    // merely absent.
    m_pPortals->m_fBlendDuration = 0.3f;
    m_pPortals->m_fBlendElapsed = 0.1f;
    m_pPortals->ClipAreaThroughPortals(kMask);
    EXPECT_TRUE(m_Log.empty());
    for (OvSgAreaNode* pArea : {static_cast<OvSgAreaNode*>(m_pA), static_cast<OvSgAreaNode*>(m_pB)})
        EXPECT_EQ(pArea->m_uiBaseFlags & 0x600u, 0x600u);
    EXPECT_EQ(pYard->m_uiBaseFlags & 0x600u, 0u) << "an area outside the portal walk is left alone";
    // B's door faces away from the camera and would stay unseen in a real walk; here both doors
    // are marked without looking at the view.
    EXPECT_EQ(Portal(m_pA, 0)->m_uiSeen, 1u);
    EXPECT_EQ(Portal(m_pB, 0)->m_uiSeen, 1u);
    EXPECT_EQ(m_pPortals->m_fBlendDuration, 0.0f);
    EXPECT_EQ(m_pPortals->m_fBlendElapsed, 0.0f);
}

TEST_F(PortalWalkTest, WithoutACameraAreaNothingIsDrawn)
{
    MakeDoorway();
    // The camera still stands inside A's bounds at (-5, 0, 0). Without the flag the tracking would
    // find A again and the walk would draw it.
    m_pCamera->m_uiBaseFlags |= OV_CAMERA_BASE_NO_AREA_TRACKING;   // keeps the search away
    m_pCamera->SetCurrentArea(nullptr);
    m_pPortals->ClipAreaThroughPortals(kMask);
    EXPECT_TRUE(m_Log.empty());
}

TEST_F(PortalWalkTest, TheTwentyFirstPendingViewIsDrawnButNotPushed)
{
    // A hall with 21 doors over one doorway, each into a room B<i> whose second door
    // leads on into a room C<i>. Views pushed for a room B<i> draw its C<i> later.
    std::vector<OvAreaPortalRecord> doors(21, DoorRecord(0, true));
    OvLoggingArea* pHall = MakePortalArea("Hall", doors, {-10, -10, -10}, {0, 10, 10});
    for (uint32_t i = 0; i < 21; ++i)
    {
        const std::string b = "B" + std::to_string(i);
        const std::string c = "C" + std::to_string(i);
        // Door 0 is where the view comes in and door 1, five units on, faces the camera so that it
        // can be seen from there. The boxes are far away because the walk reaches these rooms
        // through links and not by position.
        OvLoggingArea* pB = MakePortalArea(b.c_str(), {DoorRecord(0, false), DoorRecord(5, true)},
                                           {100, 100, 100}, {110, 110, 110});
        OvLoggingArea* pC = MakePortalArea(c.c_str(), {DoorRecord(5, false)}, {200, 200, 200}, {210, 210, 210});
        // The links lead one way, so no view returns to the hall. That keeps the total at 40
        // pushes, 20 for the B rooms and 20 for the C rooms, well below the separate limit on
        // pushes for the whole walk.
        LinkOneWay(pHall, i, pB, 0);
        LinkOneWay(pB, 1, pC, 0);
    }
    PlaceActiveCamera({-5, 0, 0}, {1, 0, 0}, pHall);
    m_pPortals->ClipAreaThroughPortals(kMask);

    for (uint32_t i = 0; i < 21; ++i)
    {
        SCOPED_TRACE(i);
        // A room is drawn when its door is scanned, before its view is pushed, so all 21 appear.
        // Its own doors are scanned after the view is taken up again, and the view that found no
        // space never gets that far: C20 is missing while C0 to C19 are drawn.
        EXPECT_EQ(Count("render B" + std::to_string(i)), 1);
        EXPECT_EQ(Count("render C" + std::to_string(i)), i < 20 ? 1 : 0);
    }
    EXPECT_EQ(Count("render Hall"), 1);
}

TEST_F(PortalWalkTest, AfterAHundredPushesTheRestOfTheScannedPortalsAreSkipped)
{
    // A room whose door 0 leads back into itself (through its door 2) and whose
    // door 1 leads into a closet: each view of the room pushes two more.
    OvLoggingArea* pRoom = MakePortalArea("Room", {DoorRecord(0, true), DoorRecord(0, true), DoorRecord(0, false)},
                                          {-10, -10, -10}, {0, 10, 10});
    OvLoggingArea* pCloset = MakePortalArea("Closet", {DoorRecord(0, false)}, {100, 100, 100}, {110, 110, 110});
    // The room's door 2 serves as the partner that door 0 leads to and has no link of its own, so
    // it adds no views. The closet adds none either, which keeps the number of waiting views small
    // and lets the limit on total pushes take effect first.
    LinkOneWay(pRoom, 0, pRoom, 2);
    LinkOneWay(pRoom, 1, pCloset, 0);
    PlaceActiveCamera({-5, 0, 0}, {1, 0, 0}, pRoom);
    m_pPortals->ClipAreaThroughPortals(kMask);

    // 50 views of the room push the room and the closet (100 pushes); the 51st view
    // draws the room through door 0 and stops before door 1.
    EXPECT_EQ(Count("render Room"), 1 + 51);
    // One fewer than the views through door 0, because the view that meets the limit gives up its
    // remaining doors. A link that leads back into its own area would otherwise keep the walk
    // going without end.
    EXPECT_EQ(Count("render Closet"), 50);
    EXPECT_EQ(m_Log.back(), "pass 0 0 0");
}

TEST_F(PortalWalkTest, TheManagerStartsUnstampedAndHoldsOneCameraBetweenCreateAndDelete)
{
    // A separate manager on the stack, so its starting values are not touched by the fixture's
    // set-up or by an earlier walk.
    OvPortalManager manager;
    EXPECT_EQ(manager.m_iPriority, -600);
    EXPECT_EQ(manager.m_pWindowStamp, nullptr);
    EXPECT_EQ(manager.m_uiFrameStamp, 0xffffffu);
    EXPECT_EQ(manager.m_fBlendDuration, 0.0f);
    EXPECT_EQ(manager.GetRtti()->GetClassId(), OvMakeClassId("OPOM"));

    EXPECT_EQ(manager.CreateRuntimeData(), 1);
    ASSERT_NE(manager.m_pCamera, nullptr);
    OvNodeBase* pCamera = manager.m_pCamera;
    // The test takes a reference of its own, so the camera outlives the deletion and its count can
    // still be read. The drop by one is the reference the manager held.
    pCamera->AddRef();
    const int32_t iHeld = pCamera->GetRefCount();
    manager.DeleteRuntimeData();
    EXPECT_EQ(manager.m_pCamera, nullptr);
    EXPECT_EQ(pCamera->GetRefCount(), iHeld - 1);
    // The camera is taken out of the camera manager's list before the test gives up its own
    // reference, so that the list does not keep an entry for a camera that may be destroyed.
    m_pCameras->RemoveSgNode(static_cast<OvSgNode*>(pCamera));
    OvNodeBase::Release(pCamera);
}
