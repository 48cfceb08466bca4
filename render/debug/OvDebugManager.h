#pragma once
// OvDebugManager ("OvDebugManager", 'ODBM', category "Core", open priority -600):
// the engine's immediate debug drawing. Every operation turns its arguments into
// vertices, colours and indices at once and hands them to the prim manager, which
// draws them with the frame's other batched primitives; nothing is kept between
// frames.
//
// Conventions: colours are words 0xAARRGGBB; 3D points are 16-byte OvVector4s
// (arrays with a 16-byte stride); 2D points are (x, y) and 2D rectangles (x, y,
// width, height) in the window manager's 2D units, y down; axis codes are 1 X,
// 2 Y, 3 Z. A material reference is the address of a counted material pointer,
// which may be null or hold null (an "empty" reference); what an empty reference
// means is said per operation. Operations that draw in a local frame leave the
// prim manager's identity transform behind, whatever the caller had set.
//
// Ownership: the class record owns the singleton; the manager holds references
// on its 2D and 3D materials. When it initialises it installs itself behind the
// core debug-line sink and the image-capture device's textured-quad drawer, and
// takes them back when it goes. Thread: main thread only.
// Errors: nothing is reported; degenerate input draws nothing. A reservation the
// prim manager refuses (more than one block holds) is skipped.
#include <cstdint>

#include "core/OvManagerBase.h"
#include "core/OvMatrix44.h"
#include "core/OvVector4.h"

class OvDefMaterialNode;
class OvDefTextureNode;
class OvNodeBase;
class OvPrimManager;
class OvSgCameraNode;

// Colours the operations use by name.
inline constexpr uint32_t OV_DEBUG_WHITE = 0xFFFFFFFFu;
inline constexpr uint32_t OV_DEBUG_RED = 0xFFFF0000u;
inline constexpr uint32_t OV_DEBUG_GREEN = 0xFF00FF00u;
inline constexpr uint32_t OV_DEBUG_BLUE = 0xFF0000FFu;
inline constexpr uint32_t OV_DEBUG_YELLOW = 0xFFFFFF00u;
inline constexpr uint32_t OV_DEBUG_CLEAR = 0x00000000u;

// Capacities of the circle operations.
inline constexpr uint32_t OV_DEBUG_CIRCLE_MAX_SEGMENTS = 100;
inline constexpr uint32_t OV_DEBUG_SPOKED_MAX_SEGMENTS = 31;
inline constexpr uint32_t OV_DEBUG_ARC_MAX_SEGMENTS = 360;

// Doubles a colour's alpha (0x80 wraps to 0x00), keeping red, green and blue.
constexpr uint32_t OvDebugDoubleAlpha(uint32_t uiColour)
{
    return ((uiColour + uiColour) & 0xFE000000u) | (uiColour & 0x00FFFFFFu);
}

class OvDebugManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvDebugManager* Get();

    OvDebugManager();
    ~OvDebugManager() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Releases the 2D, then the 3D material.
    void DeleteRuntimeData() override;
    // Init.
    int CreateRuntimeData() override { return Init(); }
    void Render() override {}
    void Update() override {}
    int Open() override { return 1; }
    void Close() override;

    // Finds "Ov_Material_OvROS_Tex2D" and "Ov_Material_Debug_3D" (null when
    // missing) and installs the interfaces; answers 1 whatever it found.
    int Init();
    OvDefMaterialNode* Get2DMaterial() const { return m_p2DMaterial; }
    OvDefMaterialNode* Get3DMaterial() const { return m_p3DMaterial; }

    // --- Transform ----------------------------------------------------------------------
    virtual void SetTransform(const OvMatrix44& rMatrix);
    virtual void ResetTransform();

    // --- Raw emitters: positions copied as they are, sequential indices ------------------
    virtual void AddPrimsColour(OvDefMaterialNode** ppMaterial, uint32_t uiKind, const OvVector4* pPoints,
                                uint32_t uiColour, uint32_t uiIndices, uint32_t uiVertices, uint32_t uiPrimitives,
                                uint32_t uiListCode);
    virtual void AddPrimsColours(OvDefMaterialNode** ppMaterial, uint32_t uiKind, const OvVector4* pPoints,
                                 const uint32_t* puiColours, uint32_t uiIndices, uint32_t uiVertices,
                                 uint32_t uiPrimitives, uint32_t uiListCode);
    virtual void AddPrimsColoursUV(OvDefMaterialNode** ppMaterial, uint32_t uiKind, const OvVector4* pPoints,
                                   const uint32_t* puiColours, const float* pfUvs, uint32_t uiIndices,
                                   uint32_t uiVertices, uint32_t uiPrimitives, uint32_t uiListCode);
    virtual void AddPrimsColours3UV(OvDefMaterialNode** ppMaterial, uint32_t uiKind, const OvVector4* pPoints,
                                    const uint32_t* puiColours, const float* pfUvs0, const float* pfUvs1,
                                    const float* pfUvs2, uint32_t uiIndices, uint32_t uiVertices,
                                    uint32_t uiPrimitives, uint32_t uiListCode);

    // --- 3D lists and strips (list 10) ------------------------------------------------------
    virtual void DrawLines(const OvVector4* pPoints, const uint32_t* puiColours, uint32_t uiCount,
                           OvDefMaterialNode** ppMaterial);
    virtual void DrawTriangles(const OvVector4* pPoints, const uint32_t* puiColours, uint32_t uiCount,
                               OvDefMaterialNode** ppMaterial);
    virtual void DrawTriangleShape(uint32_t uiColour, const OvVector4& a, const OvVector4& b, const OvVector4& c,
                                   OvDefMaterialNode** ppMaterial);
    virtual void DrawLinesColour(uint32_t uiColour, const OvVector4* pPoints, uint32_t uiCount,
                                 OvDefMaterialNode** ppMaterial);
    virtual void DrawTrianglesColour(const OvVector4* pPoints, uint32_t uiColour, uint32_t uiCount,
                                     OvDefMaterialNode** ppMaterial);
    virtual void DrawTriangleStrip(const OvVector4* pPoints, const uint32_t* puiColours, uint32_t uiCount,
                                   OvDefMaterialNode** ppMaterial);
    virtual void DrawTriangleStripColour(const OvVector4* pPoints, uint32_t uiColour, uint32_t uiCount,
                                         OvDefMaterialNode** ppMaterial);

    // --- 2D lists (the 2D material) ---------------------------------------------------------
    virtual void DrawLines2D(const OvVector4* pPoints, const uint32_t* puiColours, uint32_t uiCount);
    virtual void DrawLineStrip2D(const OvVector4* pPoints, const uint32_t* puiColours, uint32_t uiCount,
                                 uint32_t uiListCode);
    virtual void DrawTriangles2D(const OvVector4* pPoints, const uint32_t* puiColours, uint32_t uiCount);
    virtual void DrawTriangleStrip2D(const OvVector4* pPoints, const uint32_t* puiColours, uint32_t uiCount);

    // --- Screen rectangles and textured quads -------------------------------------------------
    virtual void DrawGradientRect2D(const float* pfPoint, float fWidth, float fHeight, uint32_t uiLeft,
                                    uint32_t uiRight);
    virtual void DrawRect(const float* pfPoint, float fWidth, float fHeight, uint32_t uiFill, uint32_t uiEdge);
    virtual void DrawGlyphQuad(const float* pfUvRect, const float* pfRect, uint32_t uiColour, OvNodeBase* pMaterial);
    virtual void DrawGlyphQuadUVTransform(const float* pfUvRect, const float* pfRect, uint32_t uiColour,
                                          OvNodeBase* pMaterial, const OvMatrix44& rMatrix);
    virtual void FillRectTwoColour(const float* pfRect, uint32_t uiLeft, uint32_t uiRight);
    virtual void FillRectColours(const float* pfRect, uint32_t uiC0, uint32_t uiC1, uint32_t uiC2, uint32_t uiC3);
    virtual void DrawTextured2D(OvDefTextureNode* pTexture, const float* pfPoint, float fWidth, float fHeight,
                                uint32_t uiColour);
    virtual void DrawTexturedSquare(OvDefMaterialNode** ppMaterial, const OvVector4& rPoint, float fSize,
                                    uint32_t uiColour);
    virtual void DrawTexturedQuad(OvDefMaterialNode** ppMaterial, const OvVector4& rPoint, float fWidth,
                                  float fHeight, uint32_t uiColour);
    virtual void DrawTexturedQuadRect(OvDefMaterialNode** ppMaterial, const float* pfRect, uint32_t uiColour);
    virtual void DrawTexturedQuadUV(OvDefMaterialNode** ppMaterial, const float* pfRect, float fUa, float fVa,
                                    float fUb, float fVb, uint32_t uiColour);

    // --- 2D lines and outlines -----------------------------------------------------------------
    virtual void DrawLine2D(uint32_t uiColour, float fX0, float fY0, float fX1, float fY1);
    virtual void DrawLine2DTwoColour(uint32_t uiColour0, uint32_t uiColour1, float fX0, float fY0, float fX1,
                                     float fY1);
    virtual void DrawLine2DPoints(uint32_t uiColour, const float* pfPoint0, const float* pfPoint1);
    virtual void DrawLine2DPointsTwoColour(uint32_t uiColour0, uint32_t uiColour1, const float* pfPoint0,
                                           const float* pfPoint1);
    virtual void DrawRectOutline2D(uint32_t uiColour, float fX0, float fY0, float fX1, float fY1);
    virtual void DrawRectOutline2DRect(uint32_t uiColour, const float* pfRect);
    virtual void DrawRectOutline2DPoints(uint32_t uiColour, const float* pfPoint0, const float* pfPoint1);

    // --- 3D lines, faces and composites --------------------------------------------------------
    virtual void DrawLine(uint32_t uiColour, const OvVector4& a, const OvVector4& b,
                          OvDefMaterialNode** ppMaterial = nullptr);
    virtual void DrawQuadFaces(const OvVector4* pQuad);
    virtual void DrawTriangleFaces(const OvVector4* pTriangle);
    virtual void DrawLineTwoColour(uint32_t uiColour0, uint32_t uiColour1, const OvVector4& a, const OvVector4& b,
                                   OvDefMaterialNode** ppMaterial = nullptr);
    virtual void DrawTriangleOutline(uint32_t uiColour, const OvVector4& a, const OvVector4& b, const OvVector4& c,
                                     OvDefMaterialNode** ppMaterial = nullptr);
    virtual void DrawQuadOutline(uint32_t uiColour, const OvVector4& a, const OvVector4& b, const OvVector4& c,
                                 const OvVector4& d, OvDefMaterialNode** ppMaterial = nullptr);
    virtual void DrawAABB(uint32_t uiColour, const OvVector4& rMin, const OvVector4& rMax);
    virtual void DrawCross(uint32_t uiColour, const OvVector4& rPoint, float fHalfLength);
    virtual void DrawAxesBothWays(const OvMatrix44& rMatrix, float fLength);

    // --- Solids --------------------------------------------------------
    virtual void DrawSolidArc(OvDefMaterialNode** ppMaterial, const OvMatrix44& rMatrix, uint32_t uiColour,
                              float fOffset, float fRadiusA, float fRadiusB, float fApexDepth, float fRimDepth,
                              uint32_t uiSegments, uint32_t uiAxis, int bScreenConstant, const uint32_t* puiColourList,
                              uint32_t uiColourListCount, float fStartAngle, float fEndAngle);
    virtual void DrawBoxFace(OvDefMaterialNode** ppMaterial, const OvMatrix44& rMatrix, uint32_t uiColour,
                             float fOffset, float fHalf1, float fHalf2, uint32_t uiAxis, int bScreenConstant);
    virtual void DrawSolidBox(const OvMatrix44& rMatrix, float fSizeX, float fSizeY, float fSizeZ, uint32_t uiFill,
                              uint32_t uiBlend, uint32_t uiDepthFunction, uint32_t uiDepthWrite, uint32_t uiColour,
                              int bShaded, uint32_t uiListCode);
    virtual void DrawBoxFlaggedFaces(const OvMatrix44& rMatrix, float fSizeX, float fSizeY, float fSizeZ,
                                     uint32_t uiFill, uint32_t uiBlend, uint32_t uiDepthFunction,
                                     uint32_t uiDepthWrite, const int32_t* piFaceFlags);

    // --- Circles and spheres ---------------------------------------------------------------------
    virtual void DrawSpokedCircleYZ(uint32_t uiColour, uint32_t uiRimEnd, uint32_t uiInnerEnd, const OvVector4& rCentre,
                                    float fRadius, float fInnerRatio, int bSpokesToRim, uint32_t uiSegments);
    virtual void DrawSpokedCircleXZ(uint32_t uiColour, uint32_t uiRimEnd, uint32_t uiInnerEnd, const OvVector4& rCentre,
                                    float fRadius, float fInnerRatio, int bSpokesToRim, uint32_t uiSegments);
    virtual void DrawSpokedCircleXY(uint32_t uiColour, uint32_t uiRimEnd, uint32_t uiInnerEnd, const OvVector4& rCentre,
                                    float fRadius, float fInnerRatio, int bSpokesToRim, uint32_t uiSegments);
    virtual void DrawFacingCircle(uint32_t uiColour, const OvVector4& rCentre, float fRadius, float fInnerRatio,
                                  uint8_t bSpokesToRim, uint32_t uiSegments);
    virtual void DrawSphereRings(uint32_t uiColour, const OvVector4& rCentre, float fRadius, uint32_t uiSegments);
    virtual void DrawSphereRingsRGB(const OvVector4& rCentre, float fRadius, uint32_t uiSegments);
    virtual void DrawOrientedSphereWhite(const OvMatrix44& rMatrix, float fRadius, uint32_t uiSegments);
    virtual void DrawOrientedSphere(uint32_t uiColour, const OvMatrix44& rMatrix, float fRadius, uint32_t uiSegments);
    virtual void DrawCylinder(uint32_t uiIgnored, const OvMatrix44& rMatrix, float fHalfLength, float fRadius);
    virtual void DrawSpokedSphere(uint32_t uiRimEnd, uint32_t uiInnerEnd, const OvVector4& rCentre, float fRadius,
                                  float fInnerRatio, int bSpokesToRim, uint32_t uiSegments, int bOneColour);

    // --- 3D line strips ----------------------------------------------------------------------------
    // Two passes: seen through geometry (list 3, state 0x0084BC4D), then depth
    // tested at alpha 128.
    virtual void DrawLineStrip(uint32_t uiColour, const OvVector4* pPoints, uint32_t uiCount);
    virtual void DrawLineStripGradient(uint32_t uiStart, uint32_t uiEnd, const OvVector4* pPoints, int32_t iCount);
    virtual void DrawMeridianSphere(uint32_t uiColour, const OvVector4& rCentre, float fRadius, uint32_t uiRings,
                                    uint32_t uiSegments);

    // The circle about an axis as a closed line strip (at most 100 segments; an
    // axis outside 1 to 3 draws nothing), with a 2r line along the axis when asked.
    void DrawCircle(uint32_t uiColour, const OvVector4& rCentre, float fRadius, uint32_t uiSegments, int bAxisLine,
                    uint32_t uiAxis);

    // --- Gizmos (OvDebugManager_Gizmos.cpp) -------------------------------------------------
    // M's rows 0 to 2 are the axes, row 3 the position P. A colour pointer may be
    // null for red, green and blue. With the screen-constant flag a size is
    // multiplied by ScreenConstantFactor unless the camera stands on P.
    virtual void DrawAxes(const OvMatrix44& rMatrix, float fLength, int bScreenConstant, const uint32_t* puiColour);
    // A pyramid-tipped handle along one axis (0 and 4 draw nothing, any other
    // code but 2 and 3 is X): seen through geometry at alpha 128, then depth tested.
    virtual void DrawAxisArrow(const OvMatrix44& rMatrix, uint32_t uiColour, float fSize, uint32_t uiAxis,
                               int bScreenConstant);
    virtual void DrawAxisCubeHandle(const OvMatrix44& rMatrix, uint32_t uiColour, float fSize, uint32_t uiAxis,
                                    int bScreenConstant);
    virtual void DrawAxisPlateHandle(const OvMatrix44& rMatrix, uint32_t uiColour, float fSize, uint32_t uiAxis,
                                     int bScreenConstant);
    virtual void DrawAxisArrowsColours(const OvMatrix44& rMatrix, float fSize, int bScreenConstant, uint32_t uiX,
                                       uint32_t uiY, uint32_t uiZ);
    virtual void DrawAxisArrows(const OvMatrix44& rMatrix, float fSize, int bScreenConstant,
                                const uint32_t* puiColour);
    virtual void DrawAxisCubeHandles(const OvMatrix44& rMatrix, float fSize, int bScreenConstant,
                                     const uint32_t* puiColour);
    virtual void DrawAxisPlateHandles(const OvMatrix44& rMatrix, float fSize, int bScreenConstant,
                                      const uint32_t* puiColour);
    // Three circles of radius size about M's axes, the selected one yellow.
    virtual void DrawRotationCircles(const OvMatrix44& rMatrix, uint32_t uiSelectedAxis, float fSize,
                                     int bScreenConstant);
    // Axis 0 picks the ring nearest the pick point (screen distance below 1.0)
    // into ruiSelected; otherwise the given axis is selected. Then the selected
    // ring is drawn with the sector swept from the current angle (degrees) to the
    // picked one, and rResult becomes zero but for the selected axis's picked
    // angle. Pick mode with nothing near and nothing selected only draws the
    // three picking rings and leaves rResult alone.
    virtual void DrawRotationGizmo(const OvMatrix44& rMatrix, const float* pfCurrentAngles, OvVector4& rResult,
                                   const OvVector4& rPick, uint32_t uiAxis, uint32_t& ruiSelected, float fSize,
                                   int bScreenConstant);
    // A camera body, two reels and a lens NearZ of pCamera long; translucent
    // through geometry, then opaque and depth tested.
    virtual void DrawCameraModel(const OvMatrix44& rMatrix, OvSgCameraNode* pCamera, uint32_t uiLensColour,
                                 uint32_t uiBodyColour, float fSize, int bScreenConstant);
    // A ring of n segments (at most 369) about the axis at c, transformed by M,
    // picked against the pick point in screen space: rfBest and rfAngle (degrees)
    // take the nearest ring point when it beats rfBest. With the sector flag the
    // sector from the start angle to the picked angle (at most 368 degrees) is
    // filled. Needs an active camera for the picking; without one nothing is picked.
    void DrawRotationRing(uint32_t uiRingColour, uint32_t uiSectorColour, const OvVector4& rCentre, float fRadius,
                          uint32_t uiSegments, int bAxisLine, uint32_t uiAxis, const OvVector4& rPick, float& rfBest,
                          float& rfAngle, const OvMatrix44& rMatrix, float fStartAngle, int bSector);
    // The tip of an axis handle at 1.15 x size along the axis (w 0), and 0.3 x
    // size as its pick radius. The screen-constant factor is taken from the
    // camera's world position.
    OvVector4 GetGizmoAxisHandle(const OvMatrix44& rMatrix, float fSize, uint32_t uiAxis, int bScreenConstant,
                                 float& rfPickRadius);

    // |P - C| x k x tan(HorizFov / 2) for the active camera: the size that keeps
    // a thing the same size on screen. C is the camera's local-matrix position, or
    // the one given; 1 without an active camera.
    static float ScreenConstantFactor(const OvVector4& rPoint);
    static float ScreenConstantFactor(const OvVector4& rPoint, const OvVector4& rCamera);
    // The gizmos' rule: the size unchanged without the flag, without an active
    // camera or with the camera (local position) within 0.00001 squared of P;
    // otherwise times the factor with the local or the world camera position.
    static float ScaleForScreen(const OvVector4& rPoint, float fSize, int bScreenConstant, bool bWorldCamera);
    static OvVector4 CameraLocalPosition();
    static OvVector4 CameraWorldPosition();

    // The billboard frame at P facing the active camera.
    static OvMatrix44 BillboardFrame(const OvVector4& rPoint, bool bRequireLength);

private:
    // A pooled material in the state of a new material, no stages.
    static OvDefMaterialNode* TakeMaterial();
    // One reservation with sequential indices: positions as given (w kept), the
    // colour array or one colour, UV sets as given or one constant UV.
    void Emit(OvNodeBase* pMaterial, uint32_t uiKind, const OvVector4* pPoints, const uint32_t* puiColours,
              uint32_t uiColour, const float* const* ppfUvs, uint32_t uiUvSets, const float* pfConstantUv,
              uint32_t uiIndices, uint32_t uiVertices, uint32_t uiPrimitives, uint32_t uiListCode);
    // A list or strip with index count = vertex count; nothing when there are
    // fewer points than the kind needs.
    void DrawList(uint32_t uiKind, const OvVector4* pPoints, const uint32_t* puiColours, uint32_t uiColour,
                  uint32_t uiCount, OvDefMaterialNode** ppMaterial, bool bWriteBack);
    void Draw2D(uint32_t uiKind, const OvVector4* pPoints, const uint32_t* puiColours, uint32_t uiCount,
                uint32_t uiListCode);
    void DrawGlyph(const float* pfRect, const float (*pfUvs)[2], uint32_t uiColour, OvNodeBase* pMaterial);
    void DrawTexturedQuadAt(OvDefMaterialNode** ppMaterial, const OvVector4& rPoint, float fWidth, float fHeight,
                            const float (*pfUvs)[2], uint32_t uiColour);
    void DrawFaces(const OvVector4* pPoints, uint32_t uiCorners);
    void DrawSpokedCircle(uint32_t uiAxis, uint32_t uiColour, uint32_t uiRimEnd, uint32_t uiInnerEnd,
                          const OvVector4& rCentre, float fRadius, float fInnerRatio, int bSpokesToRim,
                          uint32_t uiSegments);
    void DrawBox(const OvMatrix44& rMatrix, float fSizeX, float fSizeY, float fSizeZ, uint32_t uiState,
                 const uint32_t* puiFaceColours, uint32_t uiListCode);
    void InstallInterfaces(bool bInstall);
    // The handles' two passes over 18 or 36 vertices with a shaft from P to Cb.
    void DrawHandlePasses(const OvVector4* pVertices, const uint32_t* puiOpaque, const uint16_t* puiIndices,
                          uint32_t uiCount, const OvVector4& rShaftStart, const OvVector4& rShaftEnd,
                          uint32_t uiShaftColour);
    void DrawAxisBox(const OvMatrix44& rMatrix, uint32_t uiColour, float fSize, uint32_t uiAxis, int bScreenConstant,
                     float fDepthInHalfWidths);

    OvDefMaterialNode* m_p2DMaterial = nullptr;   // counted
    OvDefMaterialNode* m_p3DMaterial = nullptr;   // counted
};
