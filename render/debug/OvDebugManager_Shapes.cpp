// The debug-draw manager's shapes: circles (plain, spoked, facing the camera),
// ring spheres, the oriented sphere, the cylinder, the meridian sphere, box faces,
// solid and flagged boxes, solid arcs, and the screen-constant factor.
#include <cmath>
#include <utility>

#include "core/OvFrameBufferIndex.h"
#include "core/OvVector3.h"
#include "render/debug/OvDebugGeometry.h"
#include "render/debug/OvDebugManager.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

using namespace OvDebugGeometry;

namespace
{
// Each byte of the colour scaled by the constant's byte (k c / 255, truncated).
uint32_t Tint(uint32_t uiColour, uint32_t uiConstant)
{
    // Works on the four bytes separately, so no byte carries into its neighbour. The shift selects
    // a byte of both inputs and puts the product back in the same place.
    uint32_t uiOut = 0;
    for (uint32_t uiShift = 0; uiShift < 32; uiShift += 8)
    {
        const float fK = float((uiConstant >> uiShift) & 0xFFu);
        const float fC = float((uiColour >> uiShift) & 0xFFu);
        // The factor is 1/255, which keeps 255 times 255 at 255. Fractions are dropped: 0x80 by
        // 0x80 gives 16384 / 255 = 64.25, stored as 0x40.
        uiOut |= (uint32_t(fK * fC * 0.003921569f) & 0xFFu) << uiShift;
    }
    return uiOut;
}

OvVector4 Cross(const OvVector4& a, const OvVector4& b)
{
    // Only x, y and z take part, and the order of the arguments sets the sign: x cross y gives +z,
    // y cross x gives -z. BillboardFrame depends on that order for the direction of its rows.
    return Point(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Box corners of the six faces, as signs of the half sizes.
constexpr int8_t kBoxCorners[24][3] = {
    {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1},  {1, -1, -1},   // 0 -Z
    {-1, -1, 1},  {-1, 1, 1},  {1, 1, 1},   {1, -1, 1},    // 1 +Z
    {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1},  {-1, -1, 1},   // 2 -X
    {1, -1, -1},  {1, 1, -1},  {1, 1, 1},   {1, -1, 1},    // 3 +X
    {-1, 1, -1},  {-1, 1, 1},  {1, 1, 1},   {1, 1, -1},    // 4 +Y
    {-1, -1, -1}, {-1, -1, 1}, {1, -1, 1},  {1, -1, -1},   // 5 -Y
};
// Six indices, two triangles, for each group of four corners above. The index order differs
// between faces so that the winding agrees all round the box: by the right-hand rule each
// triangle's normal points inwards. A reordered triple would break that for its face.
constexpr uint16_t kBoxIndices[36] = {0,  2,  1,  2,  0,  3,  4,  5,  6,  6,  7,  4,  8,  9,  10, 10, 11, 8,
                                      12, 14, 13, 14, 12, 15, 16, 18, 17, 18, 16, 19, 20, 21, 22, 22, 23, 20};
}  // namespace

// --- Helpers of the frame ---------------------------------------------------------------------

float OvDebugManager::ScreenConstantFactor(const OvVector4& rPoint)
{
    OvSgCameraNode* pCamera = ActiveCamera();
    if (!pCamera)
        return 1.0f;
    return ScreenConstantFactor(rPoint, CameraLocalPosition());
}

// The factor grows linearly with the distance, which cancels the shrinking by perspective.
// 0.008726646 is pi / 360, so it halves HorizFov and turns degrees into radians in one step. With
// a field of 90 degrees the tangent is 1, so a distance of 10 and an inverse aspect of 0.5625 give
// 5.625. Without a camera the factor is 1 and sizes stay in world units.
float OvDebugManager::ScreenConstantFactor(const OvVector4& rPoint, const OvVector4& rCamera)
{
    OvSgCameraNode* pCamera = ActiveCamera();
    if (!pCamera)
        return 1.0f;
    return std::sqrt(SquaredDistance4(rPoint, rCamera)) * pCamera->m_fInvAspect *
           std::tan(pCamera->HorizFov * 0.008726646f);
}

OvVector4 OvDebugManager::CameraLocalPosition()
{
    OvSgCameraNode* pCamera = ActiveCamera();
    const OvMatrix44* pLocal = pCamera ? pCamera->GetLocalMatrix() : nullptr;
    return Row(pLocal ? *pLocal : OvMatrix44(), 3);
}

OvVector4 OvDebugManager::CameraWorldPosition()
{
    OvSgCameraNode* pCamera = ActiveCamera();
    // The world matrix is read for the current frame buffer index, while CameraLocalPosition takes
    // the node's local matrix, so the two agree only if the local and world positions do.
    return Row(pCamera ? pCamera->GetWorldMatrix(FrameBufferIndex.load()) : OvMatrix44(), 3);
}

float OvDebugManager::ScaleForScreen(const OvVector4& rPoint, float fSize, int bScreenConstant, bool bWorldCamera)
{
    if (!bScreenConstant || !ActiveCamera())
        return fSize;
    const OvVector4 camera = bWorldCamera ? CameraWorldPosition() : CameraLocalPosition();
    // A camera standing on the gizmo would shrink it to nothing.
    if (SquaredDistance4(rPoint, CameraLocalPosition()) <= 0.00001f)
        return fSize;
    return fSize * ScreenConstantFactor(rPoint, camera);
}

// Builds a frame at rPoint whose third row runs from the camera to the point. The first two rows
// span the plane across that line, so anything drawn in local XY around the origin faces the
// camera.
OvMatrix44 OvDebugManager::BillboardFrame(const OvVector4& rPoint, bool bRequireLength)
{
    OvMatrix44 frame;
    OvSgCameraNode* pCamera = ActiveCamera();
    const OvMatrix44 world = pCamera ? pCamera->GetWorldMatrix(FrameBufferIndex.load()) : OvMatrix44();
    OvVector4 d = Point(rPoint.x - world.m[3][0], rPoint.y - world.m[3][1], rPoint.z - world.m[3][2]);
    const float fSquared = d.x * d.x + d.y * d.y + d.z * d.z;
    // At or below kEpsilon the direction is left as it is, because dividing by so small a length
    // would give meaningless or infinite components.
    if (std::sqrt(fSquared) > kEpsilon && (!bRequireLength || fSquared != 0.0f))
        d = Normalised(d);
    const OvVector4 up = Row(world, 1);
    // The first row is perpendicular to both the view line and the camera's up row. Crossing it
    // with d again gives a second row perpendicular to both, on the same side as the camera's up.
    const OvVector4 r0 = Cross(d, up);
    const OvVector4 r1 = Cross(r0, d);
    const OvVector4 aRows[3] = {r0, r1, d};
    for (int i = 0; i < 3; ++i)
    {
        frame.m[i][0] = aRows[i].x;
        frame.m[i][1] = aRows[i].y;
        frame.m[i][2] = aRows[i].z;
        frame.m[i][3] = 0.0f;
    }
    return WithTranslation(frame, rPoint);
}

// --- Circles ---------------------------------------------------------------------------------------

void OvDebugManager::DrawCircle(uint32_t uiColour, const OvVector4& rCentre, float fRadius, uint32_t uiSegments,
                                int bAxisLine, uint32_t uiAxis)
{
    // Zero segments would divide by zero in the step below, and an axis outside 1 to 3 has no
    // plane to draw in. Both cases draw nothing.
    if (uiSegments == 0 || uiAxis < 1 || uiAxis > 3)
        return;
    // The point array has a fixed size, so this clamp must come before the loop that fills it. A
    // larger request gives a coarser circle, not an error.
    if (uiSegments > OV_DEBUG_CIRCLE_MAX_SEGMENTS)
        uiSegments = OV_DEBUG_CIRCLE_MAX_SEGMENTS;
    // One point more than the segments, because the strip ends on the angle where it began. 16
    // segments need 17 points, 22.5 degrees apart.
    OvVector4 aPoints[OV_DEBUG_CIRCLE_MAX_SEGMENTS + 1];
    const float fStep = kTwoPi / float(uiSegments);
    for (uint32_t i = 0; i <= uiSegments; ++i)
        CirclePoint(uiAxis, rCentre, fRadius, float(i) * fStep, aPoints[i]);
    DrawLineStrip(uiColour, aPoints, uiSegments + 1);
    if (!bAxisLine)
        return;
    // The line runs through the centre along x, y or z for axis 1, 2 or 3, one radius to each
    // side, so it is as long as the diameter.
    const OvVector4 axis = Point(uiAxis == 1 ? fRadius : 0.0f, uiAxis == 2 ? fRadius : 0.0f, uiAxis == 3 ? fRadius : 0.0f);
    DrawLine(uiColour, Add(rCentre, axis), Add(rCentre, axis, -1.0f));
}

void OvDebugManager::DrawSpokedCircle(uint32_t uiAxis, uint32_t uiColour, uint32_t uiRimEnd, uint32_t uiInnerEnd,
                                      const OvVector4& rCentre, float fRadius, float fInnerRatio, int bSpokesToRim,
                                      uint32_t uiSegments)
{
    if (uiSegments == 0)
        return;
    const float fStep = kTwoPi / float(uiSegments);
    // Above the limit the outline is left out, not coarsened as in DrawCircle. The spokes below
    // need no array and are still drawn with the full count.
    if (uiSegments <= OV_DEBUG_SPOKED_MAX_SEGMENTS)
    {
        OvVector4 aPoints[OV_DEBUG_SPOKED_MAX_SEGMENTS + 1];
        for (uint32_t i = 0; i <= uiSegments; ++i)
            CirclePoint(uiAxis, rCentre, fRadius, float(i) * fStep, aPoints[i]);
        DrawLineStrip(uiColour, aPoints, uiSegments + 1);
    }
    // Spokes are skipped when the top byte of both end colours is zero. One non-zero top byte is
    // enough to draw them.
    if (!(uiRimEnd >> 24) && !(uiInnerEnd >> 24))
        return;
    // Starts at 1 because the last angle, a full turn, is the same as angle 0. That gives exactly
    // one spoke for each segment.
    for (uint32_t i = 1; i <= uiSegments; ++i)
    {
        const float fAngle = float(i) * fStep;
        OvVector4 inner;
        // The spoke ends at the centre unless bSpokesToRim moves this end to the outline. With
        // radius 10 and ratio 0.8 it covers 0 to 8 without the flag and 8 to 10 with it.
        OvVector4 outer = Point(rCentre.x, rCentre.y, rCentre.z);
        CirclePoint(uiAxis, rCentre, fRadius * fInnerRatio, fAngle, inner);
        if (bSpokesToRim)
            CirclePoint(uiAxis, rCentre, fRadius, fAngle, outer);
        // uiInnerEnd belongs to the point at the inner ratio and uiRimEnd to the other end, even
        // when that other end is the centre.
        DrawLineTwoColour(uiInnerEnd, uiRimEnd, inner, outer);
    }
}

// This and the next two methods only fix the axis number: 1 for the YZ plane, 2 for XZ, 3 for XY.
// The checks and the drawing are in DrawSpokedCircle.
void OvDebugManager::DrawSpokedCircleYZ(uint32_t uiColour, uint32_t uiRimEnd, uint32_t uiInnerEnd,
                                        const OvVector4& rCentre, float fRadius, float fInnerRatio, int bSpokesToRim,
                                        uint32_t uiSegments)
{
    DrawSpokedCircle(1, uiColour, uiRimEnd, uiInnerEnd, rCentre, fRadius, fInnerRatio, bSpokesToRim, uiSegments);
}

void OvDebugManager::DrawSpokedCircleXZ(uint32_t uiColour, uint32_t uiRimEnd, uint32_t uiInnerEnd,
                                        const OvVector4& rCentre, float fRadius, float fInnerRatio, int bSpokesToRim,
                                        uint32_t uiSegments)
{
    DrawSpokedCircle(2, uiColour, uiRimEnd, uiInnerEnd, rCentre, fRadius, fInnerRatio, bSpokesToRim, uiSegments);
}

void OvDebugManager::DrawSpokedCircleXY(uint32_t uiColour, uint32_t uiRimEnd, uint32_t uiInnerEnd,
                                        const OvVector4& rCentre, float fRadius, float fInnerRatio, int bSpokesToRim,
                                        uint32_t uiSegments)
{
    DrawSpokedCircle(3, uiColour, uiRimEnd, uiInnerEnd, rCentre, fRadius, fInnerRatio, bSpokesToRim, uiSegments);
}

void OvDebugManager::DrawFacingCircle(uint32_t uiColour, const OvVector4& rCentre, float fRadius, float fInnerRatio,
                                      uint8_t bSpokesToRim, uint32_t uiSegments)
{
    // The centre goes into the transform, which is why the circle itself is drawn around the
    // origin. Passing rCentre to both would apply the offset twice.
    SetTransform(BillboardFrame(rCentre, true));
    DrawSpokedCircleXY(uiColour, OV_DEBUG_CLEAR, OV_DEBUG_CLEAR, Point(0, 0, 0), fRadius, fInnerRatio, bSpokesToRim,
                       uiSegments);
    ResetTransform();
}

void OvDebugManager::DrawSphereRings(uint32_t uiColour, const OvVector4& rCentre, float fRadius, uint32_t uiSegments)
{
    // Each ring also asks for its axis line, so the sphere shows three diameters as well as three
    // circles.
    for (uint32_t uiAxis = 1; uiAxis <= 3; ++uiAxis)
        DrawCircle(uiColour, rCentre, fRadius, uiSegments, 1, uiAxis);
}

void OvDebugManager::DrawSphereRingsRGB(const OvVector4& rCentre, float fRadius, uint32_t uiSegments)
{
    static const uint32_t s_auiColours[3] = {OV_DEBUG_RED, OV_DEBUG_GREEN, OV_DEBUG_BLUE};
    // The colour follows the axis number: red for the ring around x, green for y, blue for z. The
    // table starts at 0 and the axes at 1, hence the subtraction.
    for (uint32_t uiAxis = 1; uiAxis <= 3; ++uiAxis)
        DrawCircle(s_auiColours[uiAxis - 1], rCentre, fRadius, uiSegments, 1, uiAxis);
}

void OvDebugManager::DrawOrientedSphereWhite(const OvMatrix44& rMatrix, float fRadius, uint32_t uiSegments)
{
    DrawOrientedSphere(OV_DEBUG_WHITE, rMatrix, fRadius, uiSegments);
}

void OvDebugManager::DrawOrientedSphere(uint32_t uiColour, const OvMatrix44& rMatrix, float fRadius,
                                        uint32_t uiSegments)
{
    static const uint32_t s_auiChannels[3] = {OV_DEBUG_RED, OV_DEBUG_GREEN, OV_DEBUG_BLUE};
    SetTransform(rMatrix);
    // The rings are drawn around the origin because rMatrix already carries both position and
    // orientation. Tint multiplies the caller's colour by each axis colour, so a byte that is zero
    // in either one stays zero.
    for (uint32_t uiAxis = 1; uiAxis <= 3; ++uiAxis)
        DrawCircle(Tint(uiColour, s_auiChannels[uiAxis - 1]), Point(0, 0, 0), fRadius, uiSegments, 1, uiAxis);
    ResetTransform();
    // The silhouette, facing the camera.
    SetTransform(BillboardFrame(Row(rMatrix, 3), false));
    // This ring keeps a fixed colour whatever uiColour is, and takes only the position from
    // rMatrix, not its rotation. Axis 3 is needed because the billboard's third row is the view
    // line.
    DrawCircle(0x80808000u, Point(0, 0, 0), fRadius, uiSegments, 1, 3);
    ResetTransform();
}

void OvDebugManager::DrawCylinder(uint32_t uiIgnored, const OvMatrix44& rMatrix, float fHalfLength, float fRadius)
{
    const OvVector4 position = Row(rMatrix, 3);
    const OvVector4 axis = Row(rMatrix, 1);
    const struct
    {
        float fSign;
        uint32_t uiColour;
    } aEnds[2] = {{1.0f, OV_DEBUG_RED}, {-1.0f, OV_DEBUG_BLUE}};
    for (const auto& end : aEnds)
    {
        // Moves the frame along its own second row, which is not normalised, so a scale in that
        // row also stretches the length. With a unit row along y, a position at y = 5 and a half
        // length of 3, the red end lies at 8 and the blue end at 2.
        SetTransform(WithTranslation(rMatrix, Add(position, axis, end.fSign * fHalfLength)));
        DrawCircle(end.uiColour, Point(0, 0, 0), fRadius, 16, 1, 2);
        ResetTransform();
    }
}

void OvDebugManager::DrawSpokedSphere(uint32_t uiRimEnd, uint32_t uiInnerEnd, const OvVector4& rCentre, float fRadius,
                                      float fInnerRatio, int bSpokesToRim, uint32_t uiSegments, int bOneColour)
{
    // bOneColour affects only the three outlines, which then take uiRimEnd. The spokes use the two
    // end colours in either case.
    const uint32_t auiRings[3] = {bOneColour ? uiRimEnd : OV_DEBUG_RED, bOneColour ? uiRimEnd : OV_DEBUG_GREEN,
                                  bOneColour ? uiRimEnd : OV_DEBUG_BLUE};
    DrawSpokedCircleYZ(auiRings[0], uiRimEnd, uiInnerEnd, rCentre, fRadius, fInnerRatio, bSpokesToRim, uiSegments);
    DrawSpokedCircleXZ(auiRings[1], uiRimEnd, uiInnerEnd, rCentre, fRadius, fInnerRatio, bSpokesToRim, uiSegments);
    DrawSpokedCircleXY(auiRings[2], uiRimEnd, uiInnerEnd, rCentre, fRadius, fInnerRatio, bSpokesToRim, uiSegments);
}

void OvDebugManager::DrawMeridianSphere(uint32_t uiColour, const OvVector4& rCentre, float fRadius, uint32_t uiRings,
                                        uint32_t uiSegments)
{
    // The step is in degrees because the rotation below takes degrees. Four rings are turned to 0,
    // 90, 180 and 270 about y; the strict comparison keeps 360 from repeating the first.
    const float fStep = 360.0f / float(uiRings);
    for (float fAngle = 0.0f; fAngle < 360.0f; fAngle += fStep)
    {
        OvMatrix44 m;
        m.SetRotationEulerDegrees(OvVector3(0.0f, fAngle, 0.0f));
        SetTransform(WithTranslation(m, rCentre));
        DrawSpokedCircleXY(uiColour, OV_DEBUG_CLEAR, OV_DEBUG_CLEAR, Point(0, 0, 0), fRadius, 1.0f, 0, uiSegments);
    }
    ResetTransform();
}

// --- Boxes -------------------------------------------------------------------------------------------

void OvDebugManager::DrawBoxFace(OvDefMaterialNode** ppMaterial, const OvMatrix44& rMatrix, uint32_t uiColour,
                                 float fOffset, float fHalf1, float fHalf2, uint32_t uiAxis, int bScreenConstant)
{
    OvPrimManager* pPrims = OvPrimManager::Get();
    if (!pPrims)
        return;
    const OvVector4 position = Row(rMatrix, 3);
    // The offset is scaled together with the half sizes, so the face keeps its proportions and its
    // relative distance from the origin of the gizmo.
    if (bScreenConstant)
    {
        const float fFactor = ScreenConstantFactor(position);
        fHalf1 *= fFactor;
        fHalf2 *= fFactor;
        fOffset *= fFactor;
    }
    pPrims->SetTex2DTexture(nullptr);
    // These are the rows for axis 1 and for any number other than 2 or 3. fHalf1 lies along z, z,
    // x and fHalf2 along y, x, y for axes 1, 2 and 3.
    int iNormal = 0, iAxis1 = 2, iAxis2 = 1;
    if (uiAxis == 2)
    {
        iNormal = 1;
        iAxis1 = 2;
        iAxis2 = 0;
    }
    else if (uiAxis == 3)
    {
        iNormal = 2;
        iAxis1 = 0;
        iAxis2 = 1;
    }
    // The rows are normalised here and below, so a scale in rMatrix does not change the face; it
    // supplies only position and directions. fOffset moves the face along its normal.
    const OvVector4 q = Add(position, Normalised(Row(rMatrix, iNormal)), fOffset);
    const OvVector4 s1 = Normalised(Row(rMatrix, iAxis1));
    const OvVector4 s2 = Normalised(Row(rMatrix, iAxis2));
    // Two triangles that share the diagonal from (1, 1) to (-1, -1). The shared corners are
    // written twice, so the indices simply count from 0 to 5.
    const float aSigns[6][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
    OvVector3 aPositions[6];
    uint32_t auiColours[6];
    uint16_t auiIndices[6];
    for (uint16_t i = 0; i < 6; ++i)
    {
        const OvVector4 p = Add(Add(q, s1, aSigns[i][0] * fHalf1), s2, aSigns[i][1] * fHalf2);
        aPositions[i] = OvVector3(p.x, p.y, p.z);
        auiColours[i] = uiColour;
        auiIndices[i] = i;
    }
    pPrims->AddIndexedPrims(ppMaterial ? *ppMaterial : nullptr, OV_PRIM_TRIANGLE_LIST, aPositions, auiColours,
                            auiIndices, 6, 6, 2, OV_PRIM_LIST_DEFAULT);
}

void OvDebugManager::DrawBox(const OvMatrix44& rMatrix, float fSizeX, float fSizeY, float fSizeZ, uint32_t uiState,
                             const uint32_t* puiFaceColours, uint32_t uiListCode)
{
    OvPrimManager* pPrims = OvPrimManager::Get();
    if (!pPrims)
        return;
    pPrims->SetTransform(rMatrix);
    OvDefMaterialNode* pMaterial = TakeMaterial();
    // Without a material the box is still submitted, but uiState then has no effect.
    if (pMaterial)
        pMaterial->m_BasicState_m_uiState = uiState;
    // The arguments are full edge lengths, while the corner table holds signs, so each is halved:
    // a size of 4 runs from -2 to 2.
    const float afHalf[3] = {fSizeX / 2.0f, fSizeY / 2.0f, fSizeZ / 2.0f};
    OvVector3 aPositions[24];
    uint32_t auiColours[24];
    for (uint32_t i = 0; i < 24; ++i)
    {
        aPositions[i] = OvVector3(kBoxCorners[i][0] * afHalf[0], kBoxCorners[i][1] * afHalf[1],
                                  kBoxCorners[i][2] * afHalf[2]);
        // Four corners in a row belong to one face, so vertices 8 to 11 take colour 2. This is why
        // there are 24 vertices and not 8, and puiFaceColours must point to six entries in the
        // face order of kBoxCorners.
        auiColours[i] = puiFaceColours[i / 4];
    }
    pPrims->AddIndexedPrims(pMaterial, OV_PRIM_TRIANGLE_LIST, aPositions, auiColours, kBoxIndices, 36, 24, 12,
                            uiListCode);
    pPrims->ResetTransform();
}

void OvDebugManager::DrawSolidBox(const OvMatrix44& rMatrix, float fSizeX, float fSizeY, float fSizeZ, uint32_t uiFill,
                                  uint32_t uiBlend, uint32_t uiDepthFunction, uint32_t uiDepthWrite, uint32_t uiColour,
                                  int bShaded, uint32_t uiListCode)
{
    // The depth function is always LessEqual, whatever is asked.
    uint32_t uiState = ((OV_MATERIAL_DEFAULT_STATE & 0xFF01FFFFu) | ((uiFill & 3u) << 22) | ((uiBlend & 0x1Fu) << 17)) &
                       0xFFFFC7DFu;
    // Bits 11 to 13 hold the depth function and 0x1800 puts 3 there. Bit 5 takes the low bit of
    // uiDepthWrite. The mask above has cleared both fields, so the OR leaves no remains of the
    // default state.
    uiState |= 0x1800u | ((uiDepthWrite & 1u) << 5);
    // Alpha test is switched off, and blending and depth are switched on, whatever the default
    // state holds.
    uiState = (uiState & ~OV_MS_ALPHA_TEST) | OV_MS_ALPHA_BLEND | OV_MS_DEPTH;
    // One factor for each face in the order of kBoxCorners: the -Z face keeps 1.0 and the -Y face
    // gets 0.5. Different values let the edges show without lighting.
    static const float s_afShades[6] = {1.0f, 0.6f, 0.7f, 0.8f, 0.9f, 0.5f};
    uint32_t auiFaces[6];
    for (int i = 0; i < 6; ++i)
        auiFaces[i] = bShaded ? Shade(uiColour, s_afShades[i]) : uiColour;
    DrawBox(rMatrix, fSizeX, fSizeY, fSizeZ, uiState, auiFaces, uiListCode);
}

void OvDebugManager::DrawBoxFlaggedFaces(const OvMatrix44& rMatrix, float fSizeX, float fSizeY, float fSizeZ,
                                         uint32_t uiFill, uint32_t uiBlend, uint32_t uiDepthFunction,
                                         uint32_t uiDepthWrite, const int32_t* piFaceFlags)
{
    // The mask clears the fill, blend, depth function and depth write fields at once before the
    // arguments are put in. Unlike DrawSolidBox, the depth function asked for is used: 3 becomes
    // 0x1800.
    const uint32_t uiState = (OV_MATERIAL_DEFAULT_STATE & 0xFF01C7DFu) | ((uiFill & 3u) << 22) |
                             ((uiBlend & 0x1Fu) << 17) | ((uiDepthFunction & 7u) << 11) | ((uiDepthWrite & 1u) << 5) |
                             0x18u;
    // Flag k marks the face of this table.
    static const int s_aiFaceOfFlag[6] = {2, 3, 4, 5, 1, 0};
    uint32_t auiFaces[6];
    // Flags 0 to 5 stand for -X, +X, +Y, -Y, +Z and -Z. The table names each face once, so every
    // colour gets a value. A null flag array counts as all flags unset. The two colours differ
    // only in their top byte.
    for (int k = 0; k < 6; ++k)
        auiFaces[s_aiFaceOfFlag[k]] = piFaceFlags && piFaceFlags[k] ? 0xFF00FF00u : 0x0000FF00u;
    DrawBox(rMatrix, fSizeX, fSizeY, fSizeZ, uiState, auiFaces, OV_PRIM_LIST_DEFAULT);
}

// --- Solid arcs --------------------------------------------------------------------------------------

void OvDebugManager::DrawSolidArc(OvDefMaterialNode** ppMaterial, const OvMatrix44& rMatrix, uint32_t uiColour,
                                  float fOffset, float fRadiusA, float fRadiusB, float fApexDepth, float fRimDepth,
                                  uint32_t uiSegments, uint32_t uiAxis, int bScreenConstant,
                                  const uint32_t* puiColourList, uint32_t uiColourListCount, float fStartAngle,
                                  float fEndAngle)
{
    OvPrimManager* pPrims = OvPrimManager::Get();
    if (!pPrims)
        return;
    // Everything below uses the clamped n, including the comparison with the length of the colour
    // list.
    const uint32_t n = uiSegments > OV_DEBUG_ARC_MAX_SEGMENTS ? OV_DEBUG_ARC_MAX_SEGMENTS : uiSegments;
    const OvVector4 position = Row(rMatrix, 3);
    if (bScreenConstant)
    {
        const float fFactor = ScreenConstantFactor(position);
        fOffset *= fFactor;
        fRadiusA *= fFactor;
        fRadiusB *= fFactor;
        fApexDepth *= fFactor;
        fRimDepth *= fFactor;
    }
    pPrims->SetTex2DTexture(nullptr);
    OvVector4 normal = Row(rMatrix, 0), v = Row(rMatrix, 1), w = Row(rMatrix, 2);
    if (uiAxis == 2)
    {
        normal = Row(rMatrix, 1);
        v = Row(rMatrix, 2);
        // Negates the row by adding it with a factor of -1. For axis 2, angle 0 therefore points
        // along the third row and 90 degrees along the negative first row.
        w = Add(Point(0, 0, 0), Row(rMatrix, 0), -1.0f);
        // After the swap, fRadiusA goes with the sine direction w and fRadiusB with the cosine
        // direction v, the reverse of axis 1.
        std::swap(fRadiusA, fRadiusB);
    }
    else if (uiAxis == 3)
    {
        normal = Row(rMatrix, 2);
        v = Row(rMatrix, 0);
        w = Row(rMatrix, 1);
        std::swap(fRadiusA, fRadiusB);
    }
    normal = Normalised(normal);
    v = Normalised(v);
    w = Normalised(w);
    // The solid has two faces, each half a depth from fOffset along the normal. An offset of 2 and
    // a depth of 1 put them at 2.5 and 1.5. Separate depths at apex and rim allow a wedge.
    const OvVector4 apex1 = Add(position, normal, fOffset + fApexDepth / 2.0f);
    const OvVector4 apex2 = Add(position, normal, fOffset - fApexDepth / 2.0f);
    const OvVector4 rim1 = Add(position, normal, fOffset + fRimDepth / 2.0f);
    const OvVector4 rim2 = Add(position, normal, fOffset - fRimDepth / 2.0f);
    // A point on the edge of one face at an angle in radians. Unequal radii make it an ellipse.
    auto rim = [&](const OvVector4& centre, float fAngle) {
        return Add(Add(centre, v, fRadiusA * std::cos(fAngle)), w, fRadiusB * std::sin(fAngle));
    };
    // The angles arrive in degrees and the step is in radians: 0 to 90 with three segments gives
    // steps of 30 degrees. With n = 0 the divisor becomes 1, and the loop below then adds no
    // vertices.
    const float fStep = (kDegToRad / float(n ? n : 1)) * (fEndAngle - fStartAngle);
    auto angle = [&](uint32_t i) { return fStartAngle * kDegToRad + float(i) * fStep; };

    // Six vertices for each segment's strip of the rim wall, plus six for each of the two end
    // caps. More vertices for a segment or cap need a larger value here.
    static constexpr uint32_t kSideCapacity = 6 * OV_DEBUG_ARC_MAX_SEGMENTS + 12;
    OvVector3 aCone1[3 * OV_DEBUG_ARC_MAX_SEGMENTS];
    OvVector3 aCone2[3 * OV_DEBUG_ARC_MAX_SEGMENTS];
    OvVector3 aSide[kSideCapacity];
    uint32_t auiColours[kSideCapacity];
    uint16_t auiIndices[kSideCapacity];
    uint32_t uiSide = 0;
    auto put = [](OvVector3* pOut, uint32_t& ruiAt, const OvVector4& p) { pOut[ruiAt++] = OvVector3(p.x, p.y, p.z); };
    uint32_t uiCone = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const float a0 = angle(i);
        const float a1 = angle(i + 1);
        uint32_t uiAt = uiCone;
        put(aCone1, uiAt, apex1);
        put(aCone1, uiAt, rim(rim1, a0));
        put(aCone1, uiAt, rim(rim1, a1));
        // Both faces are filled at the same positions, so the index goes back before the second
        // one and uiCone moves on only after both.
        uiAt = uiCone;
        put(aCone2, uiAt, apex2);
        put(aCone2, uiAt, rim(rim2, a0));
        put(aCone2, uiAt, rim(rim2, a1));
        uiCone = uiAt;
        // Two triangles join the two faces along this piece of the rim.
        for (const OvVector4& p : {rim(rim1, a1), rim(rim1, a0), rim(rim2, a0), rim(rim2, a0), rim(rim2, a1), rim(rim1, a1)})
            put(aSide, uiSide, p);
        // The start cap closes the cut between apex and rim. It must directly follow the first
        // segment's wall, because the colour loop further down counts vertices in this order.
        if (i == 0)
            for (const OvVector4& p : {rim(rim2, a0), rim(rim1, a0), apex1, apex1, apex2, rim(rim2, a0)})
                put(aSide, uiSide, p);
        // The end cap follows the last segment's wall. With one segment both caps are added in the
        // same pass, 18 vertices in all.
        if (i == n - 1)
        {
            const float an = angle(n);
            for (const OvVector4& p : {rim(rim1, an), rim(rim2, an), apex2, apex2, apex1, rim(rim1, an)})
                put(aSide, uiSide, p);
        }
    }
    // Colours: the argument, the list's first entry when it holds n + 1, or entry
    // i for segment i when it holds n.
    auto colourOf = [&](uint32_t uiSegment) {
        // A list whose length is neither n nor n + 1 is ignored and uiColour is used.
        if (puiColourList && uiColourListCount == n + 1)
            return puiColourList[0];
        if (puiColourList && uiColourListCount == n && uiSegment < n)
            return puiColourList[uiSegment];
        return uiColour;
    };
    // No vertex is shared, so the indices simply count up, and one array serves both faces and the
    // side.
    for (uint32_t i = 0; i < kSideCapacity; ++i)
        auiIndices[i] = uint16_t(i);
    OvNodeBase* pMaterial = ppMaterial ? *ppMaterial : nullptr;
    // Three vertices form one segment of a face, so vertices 3 to 5 take the colour of segment 1.
    // Both faces use the same colours.
    for (uint32_t i = 0; i < 3 * n; ++i)
        auiColours[i] = colourOf(i / 3);
    pPrims->AddIndexedPrims(pMaterial, OV_PRIM_TRIANGLE_LIST, aCone1, auiColours, auiIndices, 3 * n, 3 * n, n,
                            OV_PRIM_LIST_OVERLAY);
    // The second face and the side are left out only when fApexDepth is zero or less and fRimDepth
    // is negative.
    if (fApexDepth > 0.0f || fRimDepth >= 0.0f)
    {
        pPrims->AddIndexedPrims(pMaterial, OV_PRIM_TRIANGLE_LIST, aCone2, auiColours, auiIndices, 3 * n, 3 * n, n,
                                OV_PRIM_LIST_OVERLAY);
        // The side's vertices: six a segment, the caps after the first and the last.
        for (uint32_t i = 0, uiSegment = 0, uiInSegment = 0; i < uiSide; ++i)
        {
            auiColours[i] = colourOf(uiSegment);
            // Repeats the sizes from the filling loop so that each cap takes the colour of its
            // segment. Three segments give 12, 6 and 12, which makes 30 vertices; a single one
            // gives 18.
            const uint32_t uiSize = (uiSegment == 0 || uiSegment == n - 1) ? (n == 1 ? 18u : 12u) : 6u;
            if (++uiInSegment == uiSize)
            {
                uiInSegment = 0;
                ++uiSegment;
            }
        }
        pPrims->AddIndexedPrims(pMaterial, OV_PRIM_TRIANGLE_LIST, aSide, auiColours, auiIndices, uiSide, uiSide,
                                uiSide / 3, OV_PRIM_LIST_OVERLAY);
    }
    pPrims->ResetTex2DMaterial();
}
