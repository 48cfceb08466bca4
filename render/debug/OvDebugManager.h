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

// Colours the operations use by name.
inline constexpr uint32_t OV_DEBUG_WHITE = 0xFFFFFFFFu;
inline constexpr uint32_t OV_DEBUG_RED = 0xFFFF0000u;
inline constexpr uint32_t OV_DEBUG_GREEN = 0xFF00FF00u;
inline constexpr uint32_t OV_DEBUG_BLUE = 0xFF0000FFu;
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

    // |P - C| x k x tan(HorizFov / 2) for the active camera: the size that keeps
    // a thing the same size on screen. C is the camera's local-matrix position;
    // 1 without an active camera.
    static float ScreenConstantFactor(const OvVector4& rPoint);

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

    OvDefMaterialNode* m_p2DMaterial = nullptr;   // counted
    OvDefMaterialNode* m_p3DMaterial = nullptr;   // counted
};
