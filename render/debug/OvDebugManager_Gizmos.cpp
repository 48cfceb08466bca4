// The debug-draw manager's gizmos: axis frames, arrow, cube and plate handles,
// rotation circles, the rotation ring with its picking and swept sector, the
// rotation gizmo, the handle tip used for picking, and the camera model.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/OvVector3.h"
#include "render/debug/OvDebugGeometry.h"
#include "render/debug/OvDebugManager.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"

using namespace OvDebugGeometry;

namespace
{
// The rotation ring's buffers: n + 1 ring points and span + 2 fan points.
constexpr uint32_t kRingCapacity = 370;
// Three indices per fan triangle for 370 triangles. The widest fan, 368 triangles, uses 1104 of
// them.
constexpr uint32_t kRingIndexCapacity = 1110;
// A ring of n segments stores n + 1 points because the closing point repeats the first, so 369
// segments fill the 370 entries exactly.
constexpr uint32_t kMaxRingSegments = kRingCapacity - 1;
// A fan of span s takes the centre and s + 1 rim points, so 368 is the largest span that fits in
// 370 entries.
constexpr int32_t kMaxSectorSpan = int32_t(kRingCapacity) - 2;
// A handle's half width, in sizes.
constexpr float kHalfWidth = 0.05f;

// Indexed by axis code minus 1, so a code outside 1 to 3 must be ruled out before the lookup.
constexpr uint32_t kAxisColours[3] = {OV_DEBUG_RED, OV_DEBUG_GREEN, OV_DEBUG_BLUE};

// Replaces the alpha byte and keeps red, green and blue: 0xFFFF0000 with alpha 128 becomes
// 0x80FF0000.
uint32_t WithAlpha(uint32_t uiColour, uint32_t uiAlpha)
{
    return (uiColour & 0x00FFFFFFu) | (uiAlpha << 24);
}

// N, A and B of an axis code (anything but 2 and 3 is X), normalised.
void AxisFrame(const OvMatrix44& m, uint32_t uiAxis, OvVector4& rN, OvVector4& rA, OvVector4& rB)
{
    // The three rows are picked in cyclic order (X: 0 1 2, Y: 1 2 0, Z: 2 0 1). That keeps the
    // handedness of N, A, B the same for the three axes, so one corner order winds the same way
    // whichever axis a handle lies on.
    int iN = 0, iA = 1, iB = 2;
    if (uiAxis == 2)
    {
        iN = 1;
        iA = 2;
        iB = 0;
    }
    else if (uiAxis == 3)
    {
        iN = 2;
        iA = 0;
        iB = 1;
    }
    rN = Normalised(Row(m, iN));
    rA = Normalised(Row(m, iA));
    rB = Normalised(Row(m, iB));
}

// The base of a handle along an axis of M: position P, axis N, half width w,
// base centre Cb = P + size N and the base corners Q0 to Q3.
struct HandleBase
{
    // The corners run round the square, so q[i] and q[i + 1] share an edge. The vertex lists of
    // the arrow and the box rely on this order.
    OvVector4 p, n, cb, q[4];
    float w;

    // Takes a size that has already been scaled for the screen. The half width and the base centre
    // both derive from it, so a handle keeps its proportions at any size.
    HandleBase(const OvMatrix44& m, uint32_t uiAxis, float fSize)
    {
        OvVector4 a, b;
        AxisFrame(m, uiAxis, n, a, b);
        p = Row(m, 3);
        // A size of 2 gives a half width of 0.1, which makes the base a square 0.2 wide, centred 2
        // units along the axis.
        w = kHalfWidth * fSize;
        cb = Add(p, n, fSize);
        q[0] = Add(Add(cb, a, w), b, -w);
        q[1] = Add(Add(cb, a, w), b, w);
        q[2] = Add(Add(cb, a, -w), b, w);
        q[3] = Add(Add(cb, a, -w), b, -w);
    }
};

// Drops w, because the prim manager's vertex positions have three components.
OvVector3 ToVector3(const OvVector4& v)
{
    return OvVector3(v.x, v.y, v.z);
}

// The private 2D material's state for the pass seen through geometry.
void SetSeeThroughState(OvPrimManager* pPrims)
{
    uint32_t* puiState = pPrims->GetTex2DState();
    if (!puiState)
        return;
    // OR-ing 7 into the depth function sets its low three bits whatever they held before. Depth
    // writes are switched off so that this pass leaves the depth buffer as it was for the
    // depth-tested pass that follows.
    puiState[0] = (puiState[0] | OV_MS_ALPHA_BLEND | (7u << OV_MS_DEPTH_FUNC_SHIFT)) & ~OV_MS_DEPTH_WRITE;
}

// Row-vector transform with the translation in row 3. The point's w is ignored and counts as 1,
// and the matrix's fourth column is not used, so directions must not be passed through here.
OvVector4 Transformed(const OvMatrix44& m, const OvVector4& p)
{
    return Point(p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                 p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                 p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]);
}

// x and y of the view-projection's affine image, divided by z unless z is near 0.
void Project(const OvMatrix44& vp, const OvVector4& p, float& rfX, float& rfY)
{
    // An image of (2, 1, 4) gives (0.5, 0.25). The results are not pixels; they serve for
    // comparing distances between points projected with the same matrix, as the ring picking does.
    const OvVector4 q = Transformed(vp, p);
    rfX = q.x;
    rfY = q.y;
    if (std::fabs(q.z) > 0.00001f)
    {
        rfX /= q.z;
        rfY /= q.z;
    }
}
}  // namespace

// --- Axis frames and handles --------------------------------------------------------------------

void OvDebugManager::DrawAxes(const OvMatrix44& rMatrix, float fLength, int bScreenConstant,
                              const uint32_t* puiColour)
{
    const OvVector4 p = Row(rMatrix, 3);
    // Scaled with the camera's local position, like the other drawn gizmos.
    fLength = ScaleForScreen(p, fLength, bScreenConstant, false);
    for (int iRow = 0; iRow < 3; ++iRow)
    {
        // The end keeps the position's w, as the start does.
        OvVector4 end = Add(p, Row(rMatrix, iRow), fLength);
        end.w = p.w;
        // One given colour serves all three axes. The rows are not normalised, unlike those of the
        // handles, so a row of length 2 draws a line twice fLength long.
        DrawLine(puiColour ? *puiColour : kAxisColours[iRow], p, end, nullptr);
    }
}

// Draws the same geometry twice through the prim manager's own 2D-textured material: first at
// alpha 128 without regard to depth, then in the colours given. Hidden parts thus stay faintly
// visible while the visible parts end up solid. The order matters, as the solid pass has to cover
// the translucent one.
void OvDebugManager::DrawHandlePasses(const OvVector4* pVertices, const uint32_t* puiOpaque,
                                      const uint16_t* puiIndices, uint32_t uiCount, const OvVector4& rShaftStart,
                                      const OvVector4& rShaftEnd, uint32_t uiShaftColour)
{
    OvPrimManager* pPrims = OvPrimManager::Get();
    if (!pPrims)
        return;
    // Sized for the box, the larger of the two handles. uiCount must be a multiple of 3 and no
    // more than 36; it is not checked here.
    OvVector3 aPositions[36];
    uint32_t auiTranslucent[36];
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        aPositions[i] = ToVector3(pVertices[i]);
        auiTranslucent[i] = WithAlpha(puiOpaque[i], 128);
    }
    const OvVector3 aShaft[2] = {ToVector3(rShaftStart), ToVector3(rShaftEnd)};
    static constexpr uint16_t kShaftIndices[2] = {0, 1};
    const uint32_t auiShaftOpaque[2] = {uiShaftColour, uiShaftColour};
    const uint32_t auiShaftTranslucent[2] = {WithAlpha(uiShaftColour, 128), WithAlpha(uiShaftColour, 128)};
    for (int iPass = 0; iPass < 2; ++iPass)
    {
        // The reset comes at the start of both passes: it gives the first a known state to modify,
        // and it removes the see-through state before the second.
        pPrims->ResetTex2DMaterial();
        if (iPass == 0)
            SetSeeThroughState(pPrims);
        // Index and vertex counts are equal because corners are not shared between triangles: the
        // box's 36 vertices make 12 triangles.
        pPrims->AddIndexedPrimsTex2D(OV_PRIM_TRIANGLE_LIST, aPositions, iPass == 0 ? auiTranslucent : puiOpaque,
                                     puiIndices, uiCount, uiCount, uiCount / 3, OV_PRIM_LIST_DEFAULT);
        pPrims->AddIndexedPrimsTex2D(OV_PRIM_LINE_LIST, aShaft, iPass == 0 ? auiShaftTranslucent : auiShaftOpaque,
                                     kShaftIndices, 2, 2, 1, OV_PRIM_LIST_DEFAULT);
    }
    pPrims->ResetTex2DMaterial();
}

void OvDebugManager::DrawAxisArrow(const OvMatrix44& rMatrix, uint32_t uiColour, float fSize, uint32_t uiAxis,
                                   int bScreenConstant)
{
    OvPrimManager* pPrims = OvPrimManager::Get();
    if (uiAxis == 0 || uiAxis == 4 || !pPrims)
        return;
    // The scaling must come before the base is built, since the half width and the apex distance
    // are multiples of the size.
    fSize = ScaleForScreen(Row(rMatrix, 3), fSize, bScreenConstant, false);
    pPrims->SetTex2DTexture(nullptr);
    const HandleBase h(rMatrix, uiAxis, fSize);
    // The apex lies six half widths beyond the base. At size 1 the half width is 0.05, so the base
    // is at 1.0 and the apex at 1.3 along the axis.
    const OvVector4 t = Add(h.p, h.n, fSize + 6.0f * h.w);
    const OvVector4* q = h.q;
    // Two triangles close the base, then four sides meet at the apex t. Corners are repeated
    // rather than shared so that each triangle can have a single flat colour.
    const OvVector4 aVertices[18] = {q[0], q[1], q[2], q[2], q[3], q[0], q[0], t, q[1],
                                     q[1], t,    q[2], q[2], t,    q[3], q[3], t, q[0]};
    // One shade per triangle in the order of aVertices. The first two are equal because they are
    // the two halves of the square base.
    const float afShades[6] = {0.8f, 0.8f, 1.0f, 0.85f, 0.9f, 0.95f};
    uint32_t auiColours[18];
    uint16_t auiIndices[18];
    for (uint32_t i = 0; i < 18; ++i)
    {
        // Three consecutive vertices share a shade: vertices 6 to 8 use entry 2. Alpha is forced
        // to 255 here, so the caller's alpha has no effect on a handle.
        auiColours[i] = WithAlpha(Shade(uiColour, afShades[i / 3]), 255);
        auiIndices[i] = uint16_t(i);
    }
    // The shaft runs from the position to the base centre and takes the base's shade, 0.8 of the
    // colour.
    DrawHandlePasses(aVertices, auiColours, auiIndices, 18, h.p, h.cb, auiColours[0]);
}

// Shared by the cube and plate handles, which differ in depth alone. The base square is extruded
// along the axis by fDepthInHalfWidths half widths, beginning at distance fSize, and the result
// goes through the same two passes as the arrow.
void OvDebugManager::DrawAxisBox(const OvMatrix44& rMatrix, uint32_t uiColour, float fSize, uint32_t uiAxis,
                                 int bScreenConstant, float fDepthInHalfWidths)
{
    OvPrimManager* pPrims = OvPrimManager::Get();
    if (uiAxis == 0 || uiAxis == 4 || !pPrims)
        return;
    fSize = ScaleForScreen(Row(rMatrix, 3), fSize, bScreenConstant, false);
    pPrims->SetTex2DTexture(nullptr);
    const HandleBase base(rMatrix, uiAxis, fSize);
    const OvVector4* q = base.q;
    OvVector4 t[4];
    for (int i = 0; i < 4; ++i)
        t[i] = Add(q[i], base.n, fDepthInHalfWidths * base.w);
    // Six consecutive vertices form one face. The colour loop below depends on this grouping, so
    // faces may be reordered as blocks but not interleaved.
    const OvVector4 aVertices[36] = {q[0], q[1], q[2], q[2], q[3], q[0],   // bottom
                                     t[0], t[1], t[2], t[2], t[3], t[0],   // top
                                     q[2], t[2], q[3], t[2], t[3], q[3],   // sides
                                     q[1], t[1], q[2], q[2], t[1], t[2],
                                     t[1], q[1], t[0], t[0], q[1], q[0],
                                     q[3], t[3], t[0], t[0], q[0], q[3]};
    // The top face's two triangles are reversed so that it faces outwards.
    static constexpr uint16_t kIndices[36] = {0,  1,  2,  3,  4,  5,  8,  7,  6,  11, 10, 9,
                                              12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                                              24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};
    // One shade per face in the order of aVertices: vertices 0 to 5 take entry 0 and vertices 6 to
    // 11 entry 1. The shaft reuses the bottom face's colour.
    const float afShades[6] = {1.0f, 0.75f, 0.8f, 0.85f, 0.9f, 0.95f};
    uint32_t auiColours[36];
    for (uint32_t i = 0; i < 36; ++i)
        auiColours[i] = WithAlpha(Shade(uiColour, afShades[i / 6]), 255);
    DrawHandlePasses(aVertices, auiColours, kIndices, 36, base.p, base.cb, auiColours[0]);
}

void OvDebugManager::DrawAxisCubeHandle(const OvMatrix44& rMatrix, uint32_t uiColour, float fSize, uint32_t uiAxis,
                                        int bScreenConstant)
{
    // Two half widths are the full width of the base, so the solid is a cube: 0.1 on each side at
    // size 1.
    DrawAxisBox(rMatrix, uiColour, fSize, uiAxis, bScreenConstant, 2.0f);
}

void OvDebugManager::DrawAxisPlateHandle(const OvMatrix44& rMatrix, uint32_t uiColour, float fSize,
                                         uint32_t uiAxis, int bScreenConstant)
{
    // A tenth of a half width makes a thin plate: at size 1 it is 0.1 wide and 0.005 deep.
    DrawAxisBox(rMatrix, uiColour, fSize, uiAxis, bScreenConstant, 0.1f);
}

void OvDebugManager::DrawAxisArrowsColours(const OvMatrix44& rMatrix, float fSize, int bScreenConstant, uint32_t uiX,
                                           uint32_t uiY, uint32_t uiZ)
{
    // The size is scaled once here and the arrows are called with the flag at 0. Passing the flag
    // on would apply the screen factor a second time.
    fSize = ScaleForScreen(Row(rMatrix, 3), fSize, bScreenConstant, false);
    DrawAxisArrow(rMatrix, uiX, fSize, 1, 0);
    DrawAxisArrow(rMatrix, uiY, fSize, 2, 0);
    DrawAxisArrow(rMatrix, uiZ, fSize, 3, 0);
}

void OvDebugManager::DrawAxisArrows(const OvMatrix44& rMatrix, float fSize, int bScreenConstant,
                                    const uint32_t* puiColour)
{
    // The size and flag go on untouched, because DrawAxisArrowsColours does the scaling.
    if (puiColour)
        DrawAxisArrowsColours(rMatrix, fSize, bScreenConstant, *puiColour, *puiColour, *puiColour);
    else
        DrawAxisArrowsColours(rMatrix, fSize, bScreenConstant, OV_DEBUG_RED, OV_DEBUG_GREEN, OV_DEBUG_BLUE);
}

void OvDebugManager::DrawAxisCubeHandles(const OvMatrix44& rMatrix, float fSize, int bScreenConstant,
                                         const uint32_t* puiColour)
{
    // Scaled once for the three handles, hence the 0 passed as the flag in the loop.
    fSize = ScaleForScreen(Row(rMatrix, 3), fSize, bScreenConstant, false);
    for (uint32_t uiAxis = 1; uiAxis <= 3; ++uiAxis)
        DrawAxisCubeHandle(rMatrix, puiColour ? *puiColour : kAxisColours[uiAxis - 1], fSize, uiAxis, 0);
}

void OvDebugManager::DrawAxisPlateHandles(const OvMatrix44& rMatrix, float fSize, int bScreenConstant,
                                          const uint32_t* puiColour)
{
    // As with the cubes, the scaling happens here and must not be repeated in the calls below.
    fSize = ScaleForScreen(Row(rMatrix, 3), fSize, bScreenConstant, false);
    for (uint32_t uiAxis = 1; uiAxis <= 3; ++uiAxis)
        DrawAxisPlateHandle(rMatrix, puiColour ? *puiColour : kAxisColours[uiAxis - 1], fSize, uiAxis, 0);
}

OvVector4 OvDebugManager::GetGizmoAxisHandle(const OvMatrix44& rMatrix, float fSize, uint32_t uiAxis,
                                             int bScreenConstant, float& rfPickRadius)
{
    const OvVector4 p = Row(rMatrix, 3);
    fSize = ScaleForScreen(p, fSize, bScreenConstant, true);
    // Codes other than 2 and 3 fall back to X, so 0 and 4 still yield a point although the handles
    // draw nothing for them.
    const int iRow = (uiAxis == 2 || uiAxis == 3) ? int(uiAxis) - 1 : 0;
    const OvVector4 n = Normalised(Row(rMatrix, iRow));
    rfPickRadius = 0.3f * fSize;
    // Three half widths past the base: at size 1 the point is at 1.15, midway between the arrow's
    // base at 1.0 and its apex at 1.3. The pick radius of 0.3 therefore reaches past both ends of
    // the arrow head.
    return Add(p, n, fSize + 3.0f * kHalfWidth * fSize);
}

// --- Rotation -------------------------------------------------------------------------------------------

void OvDebugManager::DrawRotationCircles(const OvMatrix44& rMatrix, uint32_t uiSelectedAxis, float fSize,
                                         int bScreenConstant)
{
    OvPrimManager* pPrims = OvPrimManager::Get();
    if (!pPrims)
        return;
    fSize = ScaleForScreen(Row(rMatrix, 3), fSize, bScreenConstant, false);
    // The circles are given about the local origin, so the transform carries them to the gizmo's
    // position and orientation. It must be set before the loop and undone after it.
    pPrims->SetTransform(rMatrix);
    for (uint32_t uiAxis = 1; uiAxis <= 3; ++uiAxis)
        DrawCircle(uiAxis == uiSelectedAxis ? OV_DEBUG_YELLOW : kAxisColours[uiAxis - 1], Point(0, 0, 0), fSize, 32,
                   0, uiAxis);
    pPrims->SetTransform(OvMatrix44());
    ResetTransform();
}

// Builds the ring in world space on the CPU, projects its points to find the one nearest the pick
// point, draws the ring and, if asked, fills the sector between the start and picked angles.
// rfBest and rfAngle are both input and output: the caller must initialise them, and they keep
// their values when no point is closer.
void OvDebugManager::DrawRotationRing(uint32_t uiRingColour, uint32_t uiSectorColour, const OvVector4& rCentre,
                                      float fRadius, uint32_t uiSegments, int bAxisLine, uint32_t uiAxis,
                                      const OvVector4& rPick, float& rfBest, float& rfAngle,
                                      const OvMatrix44& rMatrix, float fStartAngle, int bSector)
{
    // Zero segments would divide by zero in the step below. The outputs are left as the caller set
    // them.
    if (uiSegments == 0)
        return;
    const uint32_t n = std::min(uiSegments, kMaxRingSegments);
    const float fStep = kTwoPi / float(n);
    OvVector4 aRing[kRingCapacity];
    // The loop runs to n inclusive, so the last point falls on the first and closes the strip.
    // Angles begin at fStartAngle, which makes aRing[0] the point of the start angle.
    for (uint32_t i = 0; i <= n; ++i)
    {
        OvVector4 local;
        // An axis without a circle collapses the ring onto its centre instead of leaving points
        // unset.
        if (!CirclePoint(uiAxis, rCentre, fRadius, float(i) * fStep + fStartAngle * kDegToRad, local))
            local = rCentre;
        aRing[i] = Transformed(rMatrix, local);
    }

    // Stays 0 when nothing beats rfBest, so the sector's markers then fall on the start of the
    // ring.
    uint32_t uiNearest = 0;
    if (OvSgCameraNode* pCamera = ActiveCamera())
    {
        float fPickX = 0.0f, fPickY = 0.0f;
        Project(pCamera->m_ViewProjection, rPick, fPickX, fPickY);
        for (uint32_t i = 0; i <= n; ++i)
        {
            float fX = 0.0f, fY = 0.0f;
            Project(pCamera->m_ViewProjection, aRing[i], fX, fY);
            // The distance is squared, and so is the value kept in rfBest; a caller's limit has to
            // be given squared too.
            const float fD2 = (fX - fPickX) * (fX - fPickX) + (fY - fPickY) * (fY - fPickY);
            // The strict comparison keeps the earlier of equally near points, and lets several
            // rings compete through one shared rfBest.
            if (fD2 < rfBest)
            {
                rfBest = fD2;
                // The angle counts on from the start and is not wrapped to one turn: a start of
                // 350 degrees and the 20th of 360 segments give 370.
                rfAngle = (float(i) * fStep + fStartAngle * kDegToRad) * kRadToDeg;
                uiNearest = i;
            }
        }
    }

    DrawLineStrip(uiRingColour, aRing, n + 1);

    OvPrimManager* pPrims = OvPrimManager::Get();
    if (bSector && pPrims)
    {
        DrawCross(OV_DEBUG_RED, aRing[uiNearest], 0.1f);
        DrawCross(OV_DEBUG_GREEN, rPick, 0.1f);
        // Both ends become whole degrees. With a start of 30.5 and a picked angle of 75.5, iStart
        // is 30, iPicked 75, and the fan begins at 30 with a span of 45.
        const int32_t iStart = int32_t(std::floor(fStartAngle));
        const int32_t iPicked = int32_t(rfAngle);
        const int32_t iLow = std::min(iStart, iPicked);
        // A current angle far outside one turn would outgrow the fan's buffers.
        const int32_t iSpan = std::min(std::abs(iStart - iPicked), kMaxSectorSpan);

        OvVector3 aFan[kRingCapacity];
        uint32_t auiFirst[kRingCapacity];
        uint32_t auiSecond[kRingCapacity];
        uint16_t auiIndices[kRingIndexCapacity];
        const OvVector4 centre = Transformed(rMatrix, rCentre);
        // Entry 0 is the hub of the fan; rim point j goes to entry j + 1.
        aFan[0] = ToVector3(centre);
        // Alpha falls from the hub to the rim, 128 to 96 in the first pass and 64 to 48 in the
        // second, so the sector fades outwards.
        auiFirst[0] = WithAlpha(uiSectorColour, 128);
        auiSecond[0] = WithAlpha(uiSectorColour, 64);
        for (int32_t j = 0; j <= iSpan; ++j)
        {
            // Preset to the centre because the answer of CirclePoint is not tested here.
            OvVector4 local = rCentre;
            // The span counts degrees while each step advances by fStep. The two match at 360
            // segments, where a step is one degree, and that is the count DrawRotationGizmo
            // passes. The radius is 0.99 of the ring's, so the fill ends just inside the line.
            CirclePoint(uiAxis, rCentre, 0.99f * fRadius, float(iLow) * kDegToRad + float(j) * fStep, local);
            aFan[j + 1] = ToVector3(Transformed(rMatrix, local));
            auiFirst[j + 1] = WithAlpha(uiSectorColour, 96);
            auiSecond[j + 1] = WithAlpha(uiSectorColour, 48);
        }
        for (int32_t j = 0; j < iSpan; ++j)
        {
            // Each triangle joins the hub to two neighbouring rim points. A span of 2 gives 0 1 2
            // and 0 2 3 over four vertices.
            auiIndices[3 * j] = 0;
            auiIndices[3 * j + 1] = uint16_t(j + 1);
            auiIndices[3 * j + 2] = uint16_t(j + 2);
        }

        for (int iPass = 0; iPass < 2; ++iPass)
        {
            OvDefMaterialNode* pMaterial = TakeMaterial();
            if (pMaterial)
            {
                pMaterial->SetName("Sodding debug mat");
                uint32_t& ruiState = pMaterial->m_BasicState_m_uiState;
                ruiState = iPass == 0 ? (ruiState & 0xFF01C7C4u) | 0x00843818u : (ruiState | 0x18u) & 0xFFFFFFFCu;
            }
            // Red marks the picked angle, green the start angle. The points are already in world
            // space, so the prim manager's transform has to be identity.
            DrawLine(OV_DEBUG_RED, centre, aRing[uiNearest], &pMaterial);
            DrawLine(OV_DEBUG_GREEN, centre, aRing[0], &pMaterial);
            // With both angles in the same whole degree there is no triangle to draw, and the two
            // lines alone remain.
            if (iSpan > 0)
                pPrims->AddIndexedPrims(pMaterial, OV_PRIM_TRIANGLE_LIST, aFan, iPass == 0 ? auiFirst : auiSecond,
                                        auiIndices, uint32_t(3 * iSpan), uint32_t(iSpan + 2), uint32_t(iSpan),
                                        OV_PRIM_LIST_OVERLAY);
        }
    }

    if (bAxisLine)
    {
        const OvVector4 axis =
            Point(uiAxis == 1 ? fRadius : 0.0f, uiAxis == 2 ? fRadius : 0.0f, uiAxis == 3 ? fRadius : 0.0f);
        DrawLine(uiRingColour, Add(rCentre, axis), Add(rCentre, axis, -1.0f), nullptr);
    }
}

// Works in two steps: choose an axis, by picking or as given, then draw that axis's ring again
// with its sector and report the angle. ruiSelected must hold a defined value on entry in pick
// mode, because an earlier selection survives when the pick point is near no ring.
void OvDebugManager::DrawRotationGizmo(const OvMatrix44& rMatrix, const float* pfCurrentAngles, OvVector4& rResult,
                                       const OvVector4& rPick, uint32_t uiAxis, uint32_t& ruiSelected, float fSize,
                                       int bScreenConstant)
{
    OvPrimManager* pPrims = OvPrimManager::Get();
    if (!pPrims)
        return;
    fSize = ScaleForScreen(Row(rMatrix, 3), fSize, bScreenConstant, false);
    // DrawRotationRing applies rMatrix itself, so the prim manager's transform must be identity or
    // the matrix would act twice.
    ResetTransform();
    const OvVector4 origin = Point(0, 0, 0);
    // The pick limit, compared with squared distances. A point has to come closer than this for a
    // ring to be selected.
    float fBest = 1.0f;
    float fAngle = 0.0f;
    float fCurrent = pfCurrentAngles[0];
    if (uiAxis == 0)
    {
        for (uint32_t uiRing = 1; uiRing <= 3; ++uiRing)
        {
            const float fBefore = fBest;
            // The three rings share fBest, so a later ring wins only by being nearer than the
            // earlier ones. They start at angle 0 with one point per degree and no sector.
            DrawRotationRing(OV_DEBUG_RED, kAxisColours[uiRing - 1], origin, fSize, 360, 0, uiRing, rPick, fBest,
                             fAngle, rMatrix, 0.0f, 0);
            if (fBest < fBefore)
            {
                ruiSelected = uiRing;
                fCurrent = pfCurrentAngles[uiRing - 1];
            }
        }
        if (fBest >= 1.0f)
        {
            // Without an earlier selection there is no ring to highlight, so the call ends here
            // with rResult untouched.
            if (ruiSelected < 1 || ruiSelected > 3)
            {
                ResetTransform();
                return;
            }
            fCurrent = pfCurrentAngles[ruiSelected - 1];
        }
    }
    else
    {
        ruiSelected = uiAxis;
        // The given axis is not limited to 1 to 3, so the index is checked before the angle is
        // read.
        fCurrent = (uiAxis >= 1 && uiAxis <= 3) ? pfCurrentAngles[uiAxis - 1] : pfCurrentAngles[0];
    }
    const uint32_t uiSelected = ruiSelected;
    const uint32_t uiColour =
        WithAlpha(uiSelected >= 1 && uiSelected <= 3 ? kAxisColours[uiSelected - 1] : OV_DEBUG_WHITE, 0x40);
    // The limit is raised so that a ring already selected goes on following the pick point when it
    // is far away, as during a drag.
    fBest = 100000.0f;
    // DrawCircle takes local points and needs the matrix on the prim manager, while the ring after
    // it needs identity. That is why the transform is set for this single call.
    pPrims->SetTransform(rMatrix);
    DrawCircle(uiColour, origin, 0.98f * fSize, 32, 0, uiSelected);
    pPrims->SetTransform(OvMatrix44());
    // The ring starts at the current angle, so fAngle comes back as an absolute angle counted on
    // from fCurrent, not as the difference between the two.
    DrawRotationRing(OV_DEBUG_YELLOW, uiColour, origin, fSize, 360, 0, uiSelected, rPick, fBest, fAngle, rMatrix,
                     fCurrent, 1);
    rResult = Point(0, 0, 0);
    if (uiSelected == 1)
        rResult.x = fAngle;
    else if (uiSelected == 2)
        rResult.y = fAngle;
    else if (uiSelected == 3)
        rResult.z = fAngle;
    ResetTransform();
}

// --- Camera model -------------------------------------------------------------------------------------------

void OvDebugManager::DrawCameraModel(const OvMatrix44& rMatrix, OvSgCameraNode* pCamera, uint32_t uiLensColour,
                                     uint32_t uiBodyColour, float fSize, int bScreenConstant)
{
    const OvVector4 p = Row(rMatrix, 3);
    // The factor is applied directly rather than through ScaleForScreen, so the exception for a
    // camera close to P does not apply here.
    const float s = bScreenConstant ? fSize * ScreenConstantFactor(p, CameraWorldPosition()) : fSize;
    OvDefMaterialNode* pMaterial = TakeMaterial();
    if (pMaterial)
        pMaterial->m_BasicState_m_uiState =
            (pMaterial->m_BasicState_m_uiState | OV_MS_ALPHA_BLEND | (7u << OV_MS_DEPTH_FUNC_SHIFT)) &
            ~OV_MS_DEPTH_WRITE;
    const float afShades[6] = {1.0f, 0.95f, 0.9f, 0.85f, 0.8f, 0.75f};
    // Without a camera node the lens has zero length, but the body and the reels are still drawn.
    const float fNearZ = pCamera ? pCamera->NearZ : 0.0f;
    OvMatrix44 lowered = rMatrix;
    // Moves the model down the matrix's translation z, not along its own third row, so a tilted
    // model still shifts along that coordinate axis.
    lowered.m[3][2] -= 0.1f * s;
    const OvVector4 u = Normalised(Row(rMatrix, 1));
    const OvVector4 v = Normalised(Row(rMatrix, 2));
    // At s = 1 the first reel sits at +0.05 along u and -0.05 along v from the lowered position.
    // The second is offset from the first and ends at +0.01 and -0.11.
    const OvVector4 r1 = Add(Add(Row(lowered, 3), u, 0.05f * s), v, -0.05f * s);
    const OvVector4 r2 = Add(Add(r1, u, -0.04f * s), v, -0.06f * s);
    for (int iPass = 0; iPass < 2; ++iPass)
    {
        // Translucent through geometry first, then opaque with its own alphas.
        uint32_t b[6];
        for (int i = 0; i < 6; ++i)
            b[i] = iPass == 0 ? WithAlpha(Shade(uiBodyColour, afShades[i]), 32) : Shade(uiBodyColour, afShades[i]);
        const uint32_t uiLens = iPass == 0 ? WithAlpha(uiLensColour, 32) : uiLensColour;
        // The six faces lie 0.05 s either side of the centre on axes 1 and 2, and 0.1 s on axis 3.
        // The face at the positive offset of each pair has a negative first half width, which
        // mirrors it and so reverses its winding against the opposite face.
        DrawBoxFace(&pMaterial, lowered, b[1], -0.05f * s, 0.1f * s, 0.05f * s, 1, 0);
        DrawBoxFace(&pMaterial, lowered, b[2], 0.05f * s, -0.1f * s, 0.05f * s, 1, 0);
        DrawBoxFace(&pMaterial, lowered, b[0], 0.05f * s, -0.1f * s, 0.05f * s, 2, 0);
        DrawBoxFace(&pMaterial, lowered, b[5], -0.05f * s, 0.1f * s, 0.05f * s, 2, 0);
        DrawBoxFace(&pMaterial, lowered, b[4], 0.1f * s, -0.05f * s, 0.05f * s, 3, 0);
        DrawBoxFace(&pMaterial, lowered, b[3], -0.1f * s, 0.05f * s, 0.05f * s, 3, 0);
        for (const OvVector4& reel : {r1, r2})
        {
            OvVector4 at = reel;
            // The point becomes the translation row of the reel's frame, which needs a w of 1.
            at.w = 1.0f;
            DrawSolidArc(&pMaterial, WithTranslation(lowered, at), uiLens, 0.0f, 0.08f * s, 0.08f * s, 0.03f * s,
                         0.03f * s, 16, 1, 0, nullptr, 0, 0.0f, 360.0f);
        }
        // The offset is the body's half depth of 0.1 plus half the lens length, so the lens starts
        // at the body's front face. With NearZ 0.2 and s = 1 it is 0.2.
        DrawSolidArc(&pMaterial, lowered, uiLens, (fNearZ * 0.5f + 0.1f) * s, 0.04f * s, 0.04f * s, fNearZ * s,
                     fNearZ * s, 16, 3, 0, nullptr, 0, 0.0f, 360.0f);
        // The same material serves both passes, so its state is switched once the translucent
        // faces have been handed over and before the second pass begins.
        if (iPass == 0 && pMaterial)
        {
            pMaterial->m_BasicState_m_uiState = OV_PRIM_TEX2D_STATE;
            pMaterial->m_BasicState_m_uiState1 = OV_PRIM_TEX2D_STATE1;
        }
    }
}
