// The debug-draw manager: its lifecycle and interfaces, the raw emitters, the 3D
// and 2D lists, screen rectangles and textured quads, lines and outlines, the
// two-sided face views, the composite line shapes and the 3D line strips.
#include "render/debug/OvDebugManager.h"

#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvDebugLineSink.h"
#include "core/OvVector3.h"
#include "platform/OvImageCaptureManagerBase.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvTextureManager.h"

// Turns debug shapes given as points, rectangles and colours into vertex and index batches of
// OvPrimManager. Plain lists and strips go through DrawList or Draw2D into Emit, which reserves
// space, fills it and commits it; glyphs, textured quads, face views and 3D line strips do those
// three steps themselves, because they need their own index order or materials. Init fetches the
// two shared materials and installs the line sink and the textured drawer, and Close,
// DeleteRuntimeData and the destructor take those hooks out again. The hooks find the manager
// through this instance pointer at draw time, so a draw that arrives without a manager is dropped.
OvNodeBase* OvDebugManager::s_pInstance = nullptr;
OV_RTTI OvDebugManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvDebugManager", &OvManagerBase::s_Rtti,
                               OvMakeClassId("ODBM"), 0, sizeof(OvDebugManager), &OvDebugManager::s_pInstance,
                               &OvNewObject<OvDebugManager>);

namespace
{
// The UV pair for batches with a colour per vertex but no UVs of their own. Batches in one single
// colour take kCentreUv instead.
constexpr float kFlatUv[2] = {OV_PRIM_FLAT_U, OV_PRIM_FLAT_V};
constexpr float kCentreUv[2] = {0.5f, 0.5f};

OvPrimManager* Prims()
{
    return OvPrimManager::Get();
}

// Emit copies whole 16-byte points into the vertex buffer, so w travels along with x, y and z.
// Setting it to zero here gives each point built in this way a known fourth value.
OvVector4 Point(float fX, float fY, float fZ)
{
    OvVector4 v;
    v.x = fX;
    v.y = fY;
    v.z = fZ;
    v.w = 0.0f;
    return v;
}

// Takes over the caller's reference to pNew without adding one. The field is overwritten before
// the old node is released, so code run by that release already sees the new value. The old
// pointer may be null and is handed on as it is.
void Replace(OvDefMaterialNode*& rpField, OvDefMaterialNode* pNew)
{
    OvDefMaterialNode* pOld = rpField;
    rpField = pNew;
    OvNodeBase::Release(pOld);
}

// The points a kind needs before it draws anything.
uint32_t MinimumPoints(uint32_t uiKind)
{
    // The case numbers have to stay in step with the OV_PRIM_ kinds that callers pass in.
    // PrimitiveCount treats 1 and 2 as line list and line strip, 3 and 4 as triangle list and
    // triangle strip, and anything else as one primitive per point.
    switch (uiKind)
    {
    case 1:
    case 2: return 2;
    case 3:
    case 4: return 3;
    default: return 1;
    }
}

// Primitives of n points, in 32 bits (never a wrapped 16-bit count).
uint32_t PrimitiveCount(uint32_t uiKind, uint32_t uiPoints)
{
    // This test also protects the subtractions below: a strip with no points would otherwise wrap
    // to about four billion primitives.
    if (uiPoints < MinimumPoints(uiKind))
        return 0;
    // Lists round down and strips share points. Seven points make 2 triangles as a list (7 / 3)
    // but 5 as a strip (7 - 2); as lines they make 3 in a list and 6 in a strip.
    switch (uiKind)
    {
    case 1: return uiPoints / 2;
    case 2: return uiPoints - 1;
    case 3: return uiPoints / 3;
    case 4: return uiPoints - 2;
    default: return uiPoints;
    }
}

// The core line sink and the image-capture device's drawer, both forwarded to
// the manager that is installed.
class DebugLineSink : public OvDebugLineSink
{
public:
    // The cast relies on OvVector3 taking up 16 bytes like OvVector4, since Emit later copies 16
    // bytes per point. The fourth component is carried along but has no meaning here. The null
    // material makes DrawList fall back to the 3D debug material.
    void DrawLineList(uint32_t uiColour, const OvVector3* pPoints, uint32_t uiCount) override
    {
        if (OvDebugManager* pDebug = OvDebugManager::Get())
            pDebug->DrawLinesColour(uiColour, reinterpret_cast<const OvVector4*>(pPoints), uiCount, nullptr);
    }
};
// One static object, so that its address can be compared later to tell whether the installed sink
// is still this one.
DebugLineSink g_LineSink;
// Remembers that the textured drawer was set from here, so removal clears it once and leaves it
// alone when it was not installed from here.
bool g_bDrawerInstalled = false;
}  // namespace

OvDebugManager* OvDebugManager::Get()
{
    // The instance is stored as a plain node pointer. The checked cast gives null when no manager
    // is installed or when the node is of another type, so callers have to test the result.
    return dynamic_cast<OvDebugManager*>(s_pInstance);
}

OvDebugManager::OvDebugManager()
{
    SetName("OvDebugManager");
    m_iPriority = -600;
}

OvDebugManager::~OvDebugManager()
{
    // The hooks go first, so no forwarded draw can reach a manager that is already giving up its
    // materials. After DeleteRuntimeData both fields are null, and the references are not given
    // back a second time here.
    InstallInterfaces(false);
    Replace(m_p3DMaterial, nullptr);
    Replace(m_p2DMaterial, nullptr);
}

void OvDebugManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // Only an object whose own record is this one may set the category; a class with a different
    // record leaves it untouched.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcCategory = "Core";
}

void OvDebugManager::DeleteRuntimeData()
{
    // Same order as in the destructor: forwarding stops before the materials are released. The
    // base class cleans up last, once this class has dropped what it holds.
    InstallInterfaces(false);
    Replace(m_p2DMaterial, nullptr);
    Replace(m_p3DMaterial, nullptr);
    OvManagerBase::DeleteRuntimeData();
}

void OvDebugManager::Close()
{
    // Only the hooks are taken out at this point. The two material references stay in their fields
    // until DeleteRuntimeData or the destructor replaces them with null.
    InstallInterfaces(false);
    OvManagerBase::Close();
}

int OvDebugManager::Init()
{
    // Each lookup hands over a reference, which the field then owns. Going through Replace means
    // that a repeated Init gives back the earlier reference instead of leaking it. The return
    // value is 1 whatever the lookups yield.
    Replace(m_p2DMaterial, OvFindMaterialByName("Ov_Material_OvROS_Tex2D"));
    Replace(m_p3DMaterial, OvFindMaterialByName("Ov_Material_Debug_3D"));
    InstallInterfaces(true);
    return 1;
}

void OvDebugManager::InstallInterfaces(bool bInstall)
{
    if (bInstall)
    {
        SetDebugLineSink(&g_LineSink);
        // The lambda captures nothing and looks the manager up on every call, so it holds no
        // pointer that could outlive the manager. A node that is not a texture becomes null in the
        // cast, and DrawTextured2D then draws nothing.
        OvSetTextured2DDrawer([](OvNodeBase* pTexture, float fX, float fY, float fW, float fH, uint32_t uiColour) {
            const float afPoint[2] = {fX, fY};
            if (OvDebugManager* pDebug = OvDebugManager::Get())
                pDebug->DrawTextured2D(dynamic_cast<OvDefTextureNode*>(pTexture), afPoint, fW, fH, uiColour);
        });
        g_bDrawerInstalled = true;
        return;
    }
    // Only the installed manager takes them back.
    if (s_pInstance && s_pInstance != this)
        return;
    // Another sink may have been set in the meantime. Comparing addresses leaves that one in place
    // and removes only our own.
    if (GetDebugLineSink() == &g_LineSink)
        SetDebugLineSink(nullptr);
    if (g_bDrawerInstalled)
    {
        OvSetTextured2DDrawer(nullptr);
        g_bDrawerInstalled = false;
    }
}

// Returns a pooled material in its default state for the caller to adjust. The callers in this
// file do not release it. The result can be null: DrawTextured2D then gives up, while DrawFaces
// and DrawLineStrip carry on and submit with a null material.
OvDefMaterialNode* OvDebugManager::TakeMaterial()
{
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    OvDefMaterialNode* pMaterial = pMaterials ? pMaterials->TakePooledMaterial() : nullptr;
    if (!pMaterial)
        return nullptr;
    // Drawing never depends on what the pool's last user left behind.
    pMaterial->ResetMaterial();
    // Callers change single bits of these words afterwards, so both have to start from the same
    // known defaults each time.
    pMaterial->m_BasicState_m_uiState = OV_MATERIAL_DEFAULT_STATE;
    pMaterial->m_BasicState_m_uiState1 = OV_MATERIAL_DEFAULT_STATE1;
    return pMaterial;
}

// --- Transform ----------------------------------------------------------------------------

void OvDebugManager::SetTransform(const OvMatrix44& rMatrix)
{
    if (OvPrimManager* pPrims = Prims())
        pPrims->SetTransform(rMatrix);
}

void OvDebugManager::ResetTransform()
{
    // The transform is held by the prim manager, not by this class. DrawCross calls this too, so a
    // caller that set a transform has to set it again after drawing a cross.
    if (OvPrimManager* pPrims = Prims())
        pPrims->ResetTransform();
}

// --- Raw emitters ------------------------------------------------------------------------------

void OvDebugManager::Emit(OvNodeBase* pMaterial, uint32_t uiKind, const OvVector4* pPoints,
                          const uint32_t* puiColours, uint32_t uiColour, const float* const* ppfUvs,
                          uint32_t uiUvSets, const float* pfConstantUv, uint32_t uiIndices, uint32_t uiVertices,
                          uint32_t uiPrimitives, uint32_t uiListCode)
{
    // The common path for batches whose indices simply run through their vertices: reserve, fill
    // positions, colours, UVs and indices, then commit. Every exit before the commit lies ahead of
    // the first write, so no half-filled batch is left behind.
    OvPrimManager* pPrims = Prims();
    if (!pPrims)
        return;
    OvPrimHandle handle;
    const uint32_t uiKind8 = uiKind & 0xFFu;
    // Only a set count of exactly 3 reserves through AddPrims3UV; any other count takes the
    // ordinary single reservation.
    const bool bReserved = uiUvSets == 3 ? pPrims->AddPrims3UV(pMaterial, uiKind8, uiIndices, uiVertices, &handle, uiListCode)
                                         : pPrims->AddPrims(pMaterial, uiKind8, uiIndices, uiVertices, &handle, uiListCode);
    if (!bReserved)
        return;
    // The destination is written as raw 16-byte slots, so pPoints must hold at least uiVertices
    // full OvVector4 values. With a null pointer the positions are not written.
    if (pPoints && uiVertices)
        std::memcpy(static_cast<void*>(handle.GetPositions()), pPoints, size_t(uiVertices) * 16u);
    // A colour array takes precedence over the single colour. Callers that pass an array give 0 as
    // uiColour, so a null array from them results in colour 0 on every vertex.
    uint32_t* puiOut = handle.GetColours();
    for (uint32_t i = 0; puiOut && i < uiVertices; ++i)
        puiOut[i] = puiColours ? puiColours[i] : uiColour;
    // A count of zero is treated as one set, so the first UV set still gets its constant pair.
    for (uint32_t uiSet = 0; uiSet < (uiUvSets ? uiUvSets : 1u); ++uiSet)
    {
        float* pfOut = handle.GetUvs(uiSet);
        if (!pfOut || !uiVertices)
            continue;
        // The choice is made per set: one with its own pointer is copied at 8 bytes, or two
        // floats, per vertex, and one without takes the constant pair if there is one.
        if (ppfUvs && ppfUvs[uiSet])
        {
            std::memcpy(pfOut, ppfUvs[uiSet], size_t(uiVertices) * 8u);
            continue;
        }
        for (uint32_t i = 0; pfConstantUv && i < uiVertices; ++i)
        {
            pfOut[2 * i] = pfConstantUv[0];
            pfOut[2 * i + 1] = pfConstantUv[1];
        }
    }
    // Indices count up from the first reserved vertex: with a first vertex of 100 and four indices
    // they are 100, 101, 102 and 103. Index i therefore refers to vertex i, so uiIndices must not
    // exceed uiVertices, and the highest index has to fit in 16 bits.
    uint16_t* puiIndices = handle.GetIndices();
    for (uint32_t i = 0; puiIndices && i < uiIndices; ++i)
        puiIndices[i] = uint16_t(handle.m_uiFirstVertex + i);
    pPrims->CommitPrims(handle, uiVertices, uiPrimitives, -1);
}

void OvDebugManager::AddPrimsColour(OvDefMaterialNode** ppMaterial, uint32_t uiKind, const OvVector4* pPoints,
                                    uint32_t uiColour, uint32_t uiIndices, uint32_t uiVertices, uint32_t uiPrimitives,
                                    uint32_t uiListCode)
{
    // Unlike DrawList, the raw emitters do not fall back to the 3D debug material; a missing one
    // goes on as null. Counts are cut to 16 bits, so 65536 turns into 0. The primitive count is
    // taken from the caller and is not checked against the kind.
    Emit(ppMaterial ? *ppMaterial : nullptr, uiKind, pPoints, nullptr, uiColour, nullptr, 1, kCentreUv,
         uiIndices & 0xFFFFu, uiVertices & 0xFFFFu, uiPrimitives & 0xFFFFu, uiListCode);
}

void OvDebugManager::AddPrimsColours(OvDefMaterialNode** ppMaterial, uint32_t uiKind, const OvVector4* pPoints,
                                     const uint32_t* puiColours, uint32_t uiIndices, uint32_t uiVertices,
                                     uint32_t uiPrimitives, uint32_t uiListCode)
{
    Emit(ppMaterial ? *ppMaterial : nullptr, uiKind, pPoints, puiColours, 0, nullptr, 1, kFlatUv,
         uiIndices & 0xFFFFu, uiVertices & 0xFFFFu, uiPrimitives & 0xFFFFu, uiListCode);
}

void OvDebugManager::AddPrimsColoursUV(OvDefMaterialNode** ppMaterial, uint32_t uiKind, const OvVector4* pPoints,
                                       const uint32_t* puiColours, const float* pfUvs, uint32_t uiIndices,
                                       uint32_t uiVertices, uint32_t uiPrimitives, uint32_t uiListCode)
{
    // Wraps the one pointer in an array because Emit takes a table of UV sets.
    const float* apfUvs[1] = {pfUvs};
    Emit(ppMaterial ? *ppMaterial : nullptr, uiKind, pPoints, puiColours, 0, apfUvs, 1, nullptr,
         uiIndices & 0xFFFFu, uiVertices & 0xFFFFu, uiPrimitives & 0xFFFFu, uiListCode);
}

void OvDebugManager::AddPrimsColours3UV(OvDefMaterialNode** ppMaterial, uint32_t uiKind, const OvVector4* pPoints,
                                        const uint32_t* puiColours, const float* pfUvs0, const float* pfUvs1,
                                        const float* pfUvs2, uint32_t uiIndices, uint32_t uiVertices,
                                        uint32_t uiPrimitives, uint32_t uiListCode)
{
    // The array must have three entries to match the set count of 3 below, which also selects the
    // three-set reservation in Emit.
    const float* apfUvs[3] = {pfUvs0, pfUvs1, pfUvs2};
    Emit(ppMaterial ? *ppMaterial : nullptr, uiKind, pPoints, puiColours, 0, apfUvs, 3, nullptr,
         uiIndices & 0xFFFFu, uiVertices & 0xFFFFu, uiPrimitives & 0xFFFFu, uiListCode);
}

// --- 3D lists and strips ------------------------------------------------------------------------

void OvDebugManager::DrawList(uint32_t uiKind, const OvVector4* pPoints, const uint32_t* puiColours,
                              uint32_t uiColour, uint32_t uiCount, OvDefMaterialNode** ppMaterial, bool bWriteBack)
{
    // The count is cut to 16 bits before the primitives are worked out, so both describe the same
    // points. A count of 65537 becomes 1, which is too few for a line, and nothing is drawn.
    uiCount &= 0xFFFFu;
    const uint32_t uiPrimitives = PrimitiveCount(uiKind, uiCount);
    if (uiPrimitives == 0)
        return;
    OvDefMaterialNode* pMaterial = ppMaterial ? *ppMaterial : nullptr;
    if (!pMaterial)
    {
        // With no material from the caller, the shared 3D one is used. If write-back is on, the
        // caller's empty slot receives it together with a reference of its own, which the caller
        // then has to release. Later calls with that slot find it filled and add no further
        // reference.
        pMaterial = m_p3DMaterial;
        if (bWriteBack && ppMaterial && pMaterial)
        {
            pMaterial->AddRef();
            *ppMaterial = pMaterial;
        }
    }
    // Indices and vertices share one count because Emit numbers them one to one. The constant UV
    // follows the colour source: flat for an array, centre for a single colour.
    Emit(pMaterial, uiKind, pPoints, puiColours, uiColour, nullptr, 1, puiColours ? kFlatUv : kCentreUv, uiCount,
         uiCount, uiPrimitives, OV_PRIM_LIST_OVERLAY);
}

void OvDebugManager::DrawLines(const OvVector4* pPoints, const uint32_t* puiColours, uint32_t uiCount,
                               OvDefMaterialNode** ppMaterial)
{
    // Line draws pass false and leave an empty material slot empty. The triangle draws pass true,
    // so their callers may end up holding a reference.
    DrawList(OV_PRIM_LINE_LIST, pPoints, puiColours, 0, uiCount, ppMaterial, false);
}

void OvDebugManager::DrawTriangles(const OvVector4* pPoints, const uint32_t* puiColours, uint32_t uiCount,
                                   OvDefMaterialNode** ppMaterial)
{
    DrawList(OV_PRIM_TRIANGLE_LIST, pPoints, puiColours, 0, uiCount, ppMaterial, true);
}

void OvDebugManager::DrawTriangleShape(uint32_t uiColour, const OvVector4& a, const OvVector4& b, const OvVector4& c,
                                       OvDefMaterialNode** ppMaterial)
{
    // The filled triangle: the edge list the original handed over makes only
    // degenerate triangles, and nothing calls this.
    const OvVector4 aPoints[3] = {Point(a.x, a.y, a.z), Point(b.x, b.y, b.z), Point(c.x, c.y, c.z)};
    DrawTrianglesColour(aPoints, uiColour, 3, ppMaterial);
}

void OvDebugManager::DrawLinesColour(uint32_t uiColour, const OvVector4* pPoints, uint32_t uiCount,
                                     OvDefMaterialNode** ppMaterial)
{
    // The null colour array is what makes Emit repeat uiColour for each vertex and DrawList pick
    // the centre UV.
    DrawList(OV_PRIM_LINE_LIST, pPoints, nullptr, uiColour, uiCount, ppMaterial, false);
}

void OvDebugManager::DrawTrianglesColour(const OvVector4* pPoints, uint32_t uiColour, uint32_t uiCount,
                                         OvDefMaterialNode** ppMaterial)
{
    DrawList(OV_PRIM_TRIANGLE_LIST, pPoints, nullptr, uiColour, uiCount, ppMaterial, true);
}

void OvDebugManager::DrawTriangleStrip(const OvVector4* pPoints, const uint32_t* puiColours, uint32_t uiCount,
                                       OvDefMaterialNode** ppMaterial)
{
    DrawList(OV_PRIM_TRIANGLE_STRIP, pPoints, puiColours, 0, uiCount, ppMaterial, true);
}

void OvDebugManager::DrawTriangleStripColour(const OvVector4* pPoints, uint32_t uiColour, uint32_t uiCount,
                                             OvDefMaterialNode** ppMaterial)
{
    DrawList(OV_PRIM_TRIANGLE_STRIP, pPoints, nullptr, uiColour, uiCount, ppMaterial, true);
}

// --- 2D lists -------------------------------------------------------------------------------------

void OvDebugManager::Draw2D(uint32_t uiKind, const OvVector4* pPoints, const uint32_t* puiColours, uint32_t uiCount,
                            uint32_t uiListCode)
{
    // The 2D counterpart of DrawList: the same cut and the same minimum test, but the caller
    // cannot choose a material and there is no single-colour fallback, so puiColours should hold
    // uiCount entries.
    uiCount &= 0xFFFFu;
    const uint32_t uiPrimitives = PrimitiveCount(uiKind, uiCount);
    if (uiPrimitives == 0)
        return;
    Emit(m_p2DMaterial, uiKind, pPoints, puiColours, 0, nullptr, 1, kFlatUv, uiCount, uiCount, uiPrimitives,
         uiListCode);
}

void OvDebugManager::DrawLines2D(const OvVector4* pPoints, const uint32_t* puiColours, uint32_t uiCount)
{
    Draw2D(OV_PRIM_LINE_LIST, pPoints, puiColours, uiCount, OV_PRIM_LIST_OVERLAY);
}

void OvDebugManager::DrawLineStrip2D(const OvVector4* pPoints, const uint32_t* puiColours, uint32_t uiCount,
                                     uint32_t uiListCode)
{
    // The only 2D call that lets its caller choose the list; the other three fix it to the
    // overlay.
    Draw2D(OV_PRIM_LINE_STRIP, pPoints, puiColours, uiCount, uiListCode);
}

void OvDebugManager::DrawTriangles2D(const OvVector4* pPoints, const uint32_t* puiColours, uint32_t uiCount)
{
    Draw2D(OV_PRIM_TRIANGLE_LIST, pPoints, puiColours, uiCount, OV_PRIM_LIST_OVERLAY);
}

void OvDebugManager::DrawTriangleStrip2D(const OvVector4* pPoints, const uint32_t* puiColours, uint32_t uiCount)
{
    Draw2D(OV_PRIM_TRIANGLE_STRIP, pPoints, puiColours, uiCount, OV_PRIM_LIST_OVERLAY);
}

// --- Screen rectangles ------------------------------------------------------------------------------

void OvDebugManager::DrawGradientRect2D(const float* pfPoint, float fWidth, float fHeight, uint32_t uiLeft,
                                        uint32_t uiRight)
{
    const float afRect[4] = {pfPoint[0], pfPoint[1], fWidth, fHeight};
    // FillRectColours takes its colours as a strip, two corners at y and then two at y + height.
    // Left, right, left, right therefore gives each vertical side one colour and blends across the
    // width.
    FillRectColours(afRect, uiLeft, uiRight, uiLeft, uiRight);
}

void OvDebugManager::DrawRect(const float* pfPoint, float fWidth, float fHeight, uint32_t uiFill, uint32_t uiEdge)
{
    // Makes five batches: four edge lines that run round the corners A, B, D, C and back to A,
    // followed by the fill. With the point (10, 20) and a size of 100 by 50, D is (110, 70).
    const float fX = pfPoint[0];
    const float fY = pfPoint[1];
    const float afA[2] = {fX, fY};
    const float afB[2] = {fX + fWidth, fY};
    const float afC[2] = {fX, fY + fHeight};
    const float afD[2] = {fX + fWidth, fY + fHeight};
    DrawLine2DPoints(uiEdge, afA, afB);
    DrawLine2DPoints(uiEdge, afB, afD);
    DrawLine2DPoints(uiEdge, afD, afC);
    DrawLine2DPoints(uiEdge, afC, afA);
    const float afRect[4] = {fX, fY, fWidth, fHeight};
    FillRectColours(afRect, uiFill, uiFill, uiFill, uiFill);
}

void OvDebugManager::FillRectTwoColour(const float* pfRect, uint32_t uiLeft, uint32_t uiRight)
{
    FillRectColours(pfRect, uiLeft, uiRight, uiLeft, uiRight);
}

void OvDebugManager::FillRectColours(const float* pfRect, uint32_t uiC0, uint32_t uiC1, uint32_t uiC2, uint32_t uiC3)
{
    const float fX = pfRect[0];
    const float fY = pfRect[1];
    const float fW = pfRect[2];
    const float fH = pfRect[3];
    // The corners go in zigzag order, as a strip needs: the first three form one triangle and the
    // last three the other, which together cover the rectangle. Listing them round the edge would
    // leave part of it uncovered and overlap elsewhere.
    const OvVector4 aPoints[4] = {Point(fX, fY, 0), Point(fX + fW, fY, 0), Point(fX, fY + fH, 0),
                                  Point(fX + fW, fY + fH, 0)};
    const uint32_t auiColours[4] = {uiC0, uiC1, uiC2, uiC3};
    DrawTriangleStrip2D(aPoints, auiColours, 4);
}

// --- Glyph and textured quads -----------------------------------------------------------------------

void OvDebugManager::DrawGlyph(const float* pfRect, const float (*pfUvs)[2], uint32_t uiColour, OvNodeBase* pMaterial)
{
    // Reserves its own batch because Emit can only write indices that count straight up, and this
    // quad needs them reordered.
    OvPrimManager* pPrims = Prims();
    OvPrimHandle handle;
    if (!pPrims || !pPrims->AddPrims(pMaterial, OV_PRIM_TRIANGLE_STRIP, 4, 4, &handle, OV_PRIM_LIST_OVERLAY))
        return;
    const float fX = pfRect[0];
    const float fY = pfRect[1];
    const float fW = pfRect[2];
    const float fH = pfRect[3];
    const OvVector3 aCorners[4] = {{fX, fY, 0}, {fX + fW, fY, 0}, {fX + fW, fY + fH, 0}, {fX, fY + fH, 0}};
    // Corners and UVs are listed going round the quad, while a strip needs a zigzag. Swapping the
    // last two indices converts one into the other, so pfUvs must keep the going-round order.
    static const uint16_t s_auiOrder[4] = {0, 1, 3, 2};
    for (uint32_t i = 0; i < 4; ++i)
    {
        handle.GetPositions()[i] = aCorners[i];
        handle.GetColours()[i] = uiColour;
        handle.GetUvs(0)[2 * i] = pfUvs[i][0];
        handle.GetUvs(0)[2 * i + 1] = pfUvs[i][1];
        handle.GetIndices()[i] = uint16_t(handle.m_uiFirstVertex + s_auiOrder[i]);
    }
    pPrims->CommitPrims(handle, 4, 2, -1);
}

void OvDebugManager::DrawGlyphQuad(const float* pfUvRect, const float* pfRect, uint32_t uiColour, OvNodeBase* pMaterial)
{
    // The UV rectangle holds a start and a size, not two corners. A start of (0.25, 0.5) and a
    // size of 0.125 by 0.125 give u from 0.251 to 0.375 and v from 0.501 to 0.625.
    const float fU = pfUvRect[0];
    const float fV = pfUvRect[1];
    const float fUw = pfUvRect[2];
    const float fVh = pfUvRect[3];
    // Only the low edges are inset, so a glyph never samples its neighbour above or left.
    const float afUvs[4][2] = {
        {fU + 0.001f, fV + 0.001f}, {fU + fUw, fV + 0.001f}, {fU + fUw, fV + fVh}, {fU + 0.001f, fV + fVh}};
    DrawGlyph(pfRect, afUvs, uiColour, pMaterial);
}

void OvDebugManager::DrawGlyphQuadUVTransform(const float* pfUvRect, const float* pfRect, uint32_t uiColour,
                                              OvNodeBase* pMaterial, const OvMatrix44& rMatrix)
{
    const float fU = pfUvRect[0];
    const float fV = pfUvRect[1];
    const float fUw = pfUvRect[2];
    const float fVh = pfUvRect[3];
    float afUvs[4][2] = {
        {fU + 0.001f, fV + 0.001f}, {fU + fUw, fV + 0.001f}, {fU + fUw, fV + fVh}, {fU + 0.001f, fV + fVh}};
    for (auto& uv : afUvs)
    {
        // Both differences are taken before either coordinate is overwritten, because each result
        // depends on both of them. Only the upper-left two by two part of the matrix is used, so a
        // translation in it has no effect on the UVs.
        const float fDu = uv[0] - fUw / 2.0f;
        const float fDv = uv[1] - fVh / 2.0f;
        uv[0] = fDu * rMatrix.m[0][0] + fDv * rMatrix.m[0][1] + fUw / 2.0f;
        uv[1] = fDu * rMatrix.m[1][0] + fDv * rMatrix.m[1][1] + fVh / 2.0f;
    }
    DrawGlyph(pfRect, afUvs, uiColour, pMaterial);
}

void OvDebugManager::DrawTexturedQuadAt(OvDefMaterialNode** ppMaterial, const OvVector4& rPoint, float fWidth,
                                        float fHeight, const float (*pfUvs)[2], uint32_t uiColour)
{
    OvPrimManager* pPrims = Prims();
    OvPrimHandle handle;
    OvNodeBase* pMaterial = ppMaterial ? *ppMaterial : nullptr;
    // Four vertices are shared by six indices. A null material is passed on as it is, without the
    // fallback that DrawList has.
    if (!pPrims || !pPrims->AddPrims(pMaterial, OV_PRIM_TRIANGLE_LIST, 6, 4, &handle, OV_PRIM_LIST_OVERLAY))
        return;
    const float fX = rPoint.x;
    const float fY = rPoint.y;
    const float fZ = rPoint.z;
    // The point is the corner from which width and height are added, not the centre, and its z
    // applies to all four corners.
    const OvVector3 aCorners[4] = {{fX, fY, fZ}, {fX + fWidth, fY, fZ}, {fX + fWidth, fY + fHeight, fZ},
                                   {fX, fY + fHeight, fZ}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        handle.GetPositions()[i] = aCorners[i];
        handle.GetColours()[i] = uiColour;
        handle.GetUvs(0)[2 * i] = pfUvs[i][0];
        handle.GetUvs(0)[2 * i + 1] = pfUvs[i][1];
    }
    // Two triangles, 0-1-2 and 2-3-0, which share the diagonal between corners 0 and 2.
    static const uint16_t s_auiQuad[6] = {0, 1, 2, 2, 3, 0};
    for (uint32_t i = 0; i < 6; ++i)
        handle.GetIndices()[i] = uint16_t(handle.m_uiFirstVertex + s_auiQuad[i]);
    pPrims->CommitPrims(handle, 4, 2, -1);
}

void OvDebugManager::DrawTexturedQuad(OvDefMaterialNode** ppMaterial, const OvVector4& rPoint, float fWidth,
                                      float fHeight, uint32_t uiColour)
{
    // One UV pair per corner, in the same going-round order as aCorners in DrawTexturedQuadAt, so
    // the texture covers the quad exactly once.
    static const float s_afUvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    DrawTexturedQuadAt(ppMaterial, rPoint, fWidth, fHeight, s_afUvs, uiColour);
}

void OvDebugManager::DrawTexturedSquare(OvDefMaterialNode** ppMaterial, const OvVector4& rPoint, float fSize,
                                        uint32_t uiColour)
{
    DrawTexturedQuad(ppMaterial, rPoint, fSize, fSize, uiColour);
}

void OvDebugManager::DrawTexturedQuadRect(OvDefMaterialNode** ppMaterial, const float* pfRect, uint32_t uiColour)
{
    DrawTexturedQuad(ppMaterial, Point(pfRect[0], pfRect[1], 0), pfRect[2], pfRect[3], uiColour);
}

void OvDebugManager::DrawTexturedQuadUV(OvDefMaterialNode** ppMaterial, const float* pfRect, float fUa, float fVa,
                                        float fUb, float fVb, uint32_t uiColour)
{
    // The edge at y takes fVb and the edge at y + height takes fVa. With fVa = 0 and fVb = 1 the
    // picture is therefore upside down compared with DrawTexturedQuad, which has v = 0 at y.
    const float afUvs[4][2] = {{fUa, fVb}, {fUb, fVb}, {fUb, fVa}, {fUa, fVa}};
    DrawTexturedQuadAt(ppMaterial, Point(pfRect[0], pfRect[1], 0), pfRect[2], pfRect[3], afUvs, uiColour);
}

void OvDebugManager::DrawTextured2D(OvDefTextureNode* pTexture, const float* pfPoint, float fWidth, float fHeight,
                                    uint32_t uiColour)
{
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    // The manager keeps the material alive; the search's reference goes back at once.
    OvDefMaterialNode* pFound = OvFindMaterialByName("Ov_Material_OvROS_Tex2D");
    OvNodeBase::Release(pFound);
    const OvResTexture* pResource = pTexture ? pTexture->GetResource() : nullptr;
    // Checked before a pooled material is taken, so a rejected texture uses none up. A cube map
    // cannot be drawn from the quad's single pair of UVs.
    if (!pResource || (pResource->m_uiFormat & OV_TF_CUBE_MAP))
        return;
    OvDefMaterialNode* pMaterial = TakeMaterial();
    if (!pMaterial)
        return;
    // The copy has to come before the state and texture changes below, or it would overwrite them.
    // pMaterials needs no test here, since TakeMaterial returns null when there is no material
    // manager. Without a template the material keeps its defaults.
    if (pFound)
        pMaterials->CopyMaterial(pFound, pMaterial);
    // With blending and alpha test both off, the texture's alpha neither fades the picture nor
    // cuts holes in it.
    pMaterial->m_BasicState_m_uiState &= ~(OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST);
    pMaterial->SetStageTexture(0, pTexture);
    DrawTexturedQuad(&pMaterial, Point(pfPoint[0], pfPoint[1], 0), fWidth, fHeight, uiColour);
}

// --- 2D lines and outlines -----------------------------------------------------------------------------

void OvDebugManager::DrawLine2DTwoColour(uint32_t uiColour0, uint32_t uiColour1, float fX0, float fY0, float fX1,
                                         float fY1)
{
    const OvVector4 aPoints[2] = {Point(fX0, fY0, 0), Point(fX1, fY1, 0)};
    const uint32_t auiColours[2] = {uiColour0, uiColour1};
    DrawLines2D(aPoints, auiColours, 2);
}

void OvDebugManager::DrawLine2D(uint32_t uiColour, float fX0, float fY0, float fX1, float fY1)
{
    DrawLine2DTwoColour(uiColour, uiColour, fX0, fY0, fX1, fY1);
}

void OvDebugManager::DrawLine2DPoints(uint32_t uiColour, const float* pfPoint0, const float* pfPoint1)
{
    DrawLine2DTwoColour(uiColour, uiColour, pfPoint0[0], pfPoint0[1], pfPoint1[0], pfPoint1[1]);
}

void OvDebugManager::DrawLine2DPointsTwoColour(uint32_t uiColour0, uint32_t uiColour1, const float* pfPoint0,
                                               const float* pfPoint1)
{
    DrawLine2DTwoColour(uiColour0, uiColour1, pfPoint0[0], pfPoint0[1], pfPoint1[0], pfPoint1[1]);
}

void OvDebugManager::DrawRectOutline2D(uint32_t uiColour, float fX0, float fY0, float fX1, float fY1)
{
    // The first corner is repeated at the end, so five points give the strip's four segments and
    // close the outline.
    const OvVector4 aPoints[5] = {Point(fX0, fY0, 0), Point(fX0, fY1, 0), Point(fX1, fY1, 0), Point(fX1, fY0, 0),
                                  Point(fX0, fY0, 0)};
    const uint32_t auiColours[5] = {uiColour, uiColour, uiColour, uiColour, uiColour};
    DrawLineStrip2D(aPoints, auiColours, 5, OV_PRIM_LIST_OVERLAY);
}

void OvDebugManager::DrawRectOutline2DRect(uint32_t uiColour, const float* pfRect)
{
    // Turns start and size into two opposite corners: {10, 20, 30, 40} becomes (10, 20) and (40,
    // 60).
    DrawRectOutline2D(uiColour, pfRect[0], pfRect[1], pfRect[0] + pfRect[2], pfRect[1] + pfRect[3]);
}

void OvDebugManager::DrawRectOutline2DPoints(uint32_t uiColour, const float* pfPoint0, const float* pfPoint1)
{
    DrawRectOutline2D(uiColour, pfPoint0[0], pfPoint0[1], pfPoint1[0], pfPoint1[1]);
}

// --- 3D lines and outlines -----------------------------------------------------------------------------

void OvDebugManager::DrawLineTwoColour(uint32_t uiColour0, uint32_t uiColour1, const OvVector4& a, const OvVector4& b,
                                       OvDefMaterialNode** ppMaterial)
{
    // The points are rebuilt rather than copied, so whatever the caller has in w is replaced by
    // zero before Emit copies it.
    const OvVector4 aPoints[2] = {Point(a.x, a.y, a.z), Point(b.x, b.y, b.z)};
    const uint32_t auiColours[2] = {uiColour0, uiColour1};
    DrawLines(aPoints, auiColours, 2, ppMaterial);
}

void OvDebugManager::DrawLine(uint32_t uiColour, const OvVector4& a, const OvVector4& b, OvDefMaterialNode** ppMaterial)
{
    DrawLineTwoColour(uiColour, uiColour, a, b, ppMaterial);
}

void OvDebugManager::DrawTriangleOutline(uint32_t uiColour, const OvVector4& a, const OvVector4& b, const OvVector4& c,
                                         OvDefMaterialNode** ppMaterial)
{
    const OvVector4 aCorners[3] = {a, b, c};
    OvVector4 aPoints[6];
    uint32_t auiColours[6];
    for (uint32_t i = 0; i < 3; ++i)
    {
        const OvVector4& p = aCorners[i];
        // The remainder closes the loop: the pairs are a-b, b-c and, for i = 2, c-a. All three
        // lines then go out as one batch of six points.
        const OvVector4& q = aCorners[(i + 1) % 3];
        aPoints[2 * i] = Point(p.x, p.y, p.z);
        aPoints[2 * i + 1] = Point(q.x, q.y, q.z);
        auiColours[2 * i] = auiColours[2 * i + 1] = uiColour;
    }
    DrawLines(aPoints, auiColours, 6, ppMaterial);
}

void OvDebugManager::DrawQuadOutline(uint32_t uiColour, const OvVector4& a, const OvVector4& b, const OvVector4& c,
                                     const OvVector4& d, OvDefMaterialNode** ppMaterial)
{
    const OvVector4 aCorners[4] = {a, b, c, d};
    OvVector4 aPoints[8];
    uint32_t auiColours[8];
    for (uint32_t i = 0; i < 4; ++i)
    {
        const OvVector4& p = aCorners[i];
        // Here the last pair is d-a. The corners have to be given in order round the quad, or two
        // of the four lines will be its diagonals.
        const OvVector4& q = aCorners[(i + 1) % 4];
        aPoints[2 * i] = Point(p.x, p.y, p.z);
        aPoints[2 * i + 1] = Point(q.x, q.y, q.z);
        auiColours[2 * i] = auiColours[2 * i + 1] = uiColour;
    }
    DrawLines(aPoints, auiColours, 8, ppMaterial);
}

// --- Two-sided face views --------------------------------------------------------------------------------

void OvDebugManager::DrawFaces(const OvVector4* pPoints, uint32_t uiCorners)
{
    // Submits a front face, a back face and an outline, each as its own batch in the default list.
    // uiCorners must be 3 or 4: the local arrays hold four points, and any value other than 4 gets
    // the triangle tables.
    OvPrimManager* pPrims = Prims();
    if (!pPrims || !pPoints)
        return;
    const bool bQuad = uiCorners == 4;
    OvDefMaterialNode* pFaces = TakeMaterial();
    if (pFaces)
    {
        // The mask clears some bits and the second constant sets a subset of those same bits.
        // Their final value therefore does not depend on the material's defaults, while all other
        // bits keep theirs.
        pFaces->m_BasicState_m_uiState = (pFaces->m_BasicState_m_uiState & 0xFF01FFD7u) | 0x00860008u;
        if (bQuad)
        {
            OvTextureManager* pTextures = OvTextureManager::Get();
            pFaces->SetStageTexture(0, pTextures ? pTextures->GetNullWhite() : nullptr);
        }
    }
    // The top byte is alpha, so quads are drawn at 32 of 255 and triangles at 16. Front and back
    // get different colours to show which side is in view.
    const uint32_t uiFront = bQuad ? 0x2000FF00u : 0x10008000u;
    const uint32_t uiBack = bQuad ? 0x20FF0000u : 0x10800000u;
    static const uint16_t s_auiTriangle[3] = {0, 2, 1};
    // The quad is split along the diagonal between corners 0 and 2 of whichever corner array is
    // submitted.
    static const uint16_t s_auiQuad[6] = {0, 2, 1, 2, 0, 3};
    const uint16_t* puiFaceIndices = bQuad ? s_auiQuad : s_auiTriangle;
    const uint32_t uiFaceIndices = bQuad ? 6 : 3;

    OvVector4 aFront[4];
    OvVector4 aBack[4];
    for (uint32_t i = 0; i < uiCorners; ++i)
    {
        aFront[i] = pPoints[i];
        // Reversing the corners flips the winding, so the same index table yields a face that
        // points the other way. Corners a, b, c, d become d, c, b, a, which also means the back is
        // split along b-d while the front is split along a-c.
        aBack[i] = pPoints[uiCorners - 1 - i];
    }
    // Reserves, fills and commits one batch, taking the vertex count from uiCorners. If a
    // reservation fails, only that batch is missing and the others are still tried.
    auto submit = [&](OvNodeBase* pMaterial, uint32_t uiKind, const OvVector4* pCorners, uint32_t uiColour,
                      const uint16_t* puiIndices, uint32_t uiIndices, uint32_t uiPrimitives) {
        OvPrimHandle handle;
        if (!pPrims->AddPrims(pMaterial, uiKind, uiIndices, uiCorners, &handle, OV_PRIM_LIST_DEFAULT))
            return;
        for (uint32_t i = 0; i < uiCorners; ++i)
        {
            handle.GetPositions()[i] = OvVector3(pCorners[i].x, pCorners[i].y, pCorners[i].z);
            handle.GetColours()[i] = uiColour;
            handle.GetUvs(0)[2 * i] = OV_PRIM_FLAT_U;
            handle.GetUvs(0)[2 * i + 1] = OV_PRIM_FLAT_V;
        }
        for (uint32_t i = 0; i < uiIndices; ++i)
            handle.GetIndices()[i] = uint16_t(handle.m_uiFirstVertex + puiIndices[i]);
        pPrims->CommitPrims(handle, uiCorners, uiPrimitives, -1);
    };
    // A face with n corners makes n - 2 triangles: one for a triangle and two for a quad.
    submit(pFaces, OV_PRIM_TRIANGLE_LIST, aFront, uiFront, puiFaceIndices, uiFaceIndices, uiCorners - 2);
    submit(pFaces, OV_PRIM_TRIANGLE_LIST, aBack, uiBack, puiFaceIndices, uiFaceIndices, uiCorners - 2);

    OvDefMaterialNode* pOutline = TakeMaterial();
    // As with the faces, each bit that is set lies among those just cleared, so the defaults have
    // no influence on them.
    if (pOutline)
        pOutline->m_BasicState_m_uiState = (pOutline->m_BasicState_m_uiState & 0xFF01C7D7u) | 0x00843808u;
    static const uint16_t s_auiEdges[8] = {0, 1, 1, 2, 2, 3, 3, 0};
    static const uint16_t s_auiTriangleEdges[6] = {0, 1, 1, 2, 2, 0};
    // A closed outline has as many lines as corners and two indices per line: 8 indices for a quad
    // and 6 for a triangle. The corner order makes no difference to which edges are drawn.
    submit(pOutline, OV_PRIM_LINE_LIST, bQuad ? aFront : aBack, OvDebugDoubleAlpha(uiFront),
           bQuad ? s_auiEdges : s_auiTriangleEdges, 2 * uiCorners, uiCorners);
}

void OvDebugManager::DrawTriangleFaces(const OvVector4* pTriangle)
{
    DrawFaces(pTriangle, 3);
}

void OvDebugManager::DrawQuadFaces(const OvVector4* pQuad)
{
    DrawFaces(pQuad, 4);
}

// --- Composite line shapes ----------------------------------------------------------------------------------

void OvDebugManager::DrawAABB(uint32_t uiColour, const OvVector4& rMin, const OvVector4& rMax)
{
    const float x0 = rMin.x, y0 = rMin.y, z0 = rMin.z;
    const float x1 = rMax.x, y1 = rMax.y, z1 = rMax.z;
    // Ten points give nine of the box's twelve edges: the loop at z0, one riser at (x0, y0) and
    // the loop at z1. The three DrawLine calls add the other risers. The strip goes through the
    // two passes of DrawLineStrip, whereas the single lines go to the overlay list.
    const OvVector4 aStrip[10] = {Point(x0, y0, z0), Point(x1, y0, z0), Point(x1, y1, z0), Point(x0, y1, z0),
                                  Point(x0, y0, z0), Point(x0, y0, z1), Point(x1, y0, z1), Point(x1, y1, z1),
                                  Point(x0, y1, z1), Point(x0, y0, z1)};
    DrawLineStrip(uiColour, aStrip, 10);
    DrawLine(uiColour, Point(x1, y0, z0), Point(x1, y0, z1));
    DrawLine(uiColour, Point(x0, y1, z0), Point(x0, y1, z1));
    DrawLine(uiColour, Point(x1, y1, z0), Point(x1, y1, z1));
}

void OvDebugManager::DrawCross(uint32_t uiColour, const OvVector4& rPoint, float fHalfLength)
{
    // The point is meant to be used without any transform set earlier. The reset stays in force
    // afterwards, so it affects later draws as well.
    ResetTransform();
    // The length counts from the centre, so a value of 2 makes arms that are 4 long from end to
    // end.
    const float x = rPoint.x, y = rPoint.y, z = rPoint.z, h = fHalfLength;
    DrawLine(uiColour, Point(x + h, y, z), Point(x - h, y, z));
    DrawLine(uiColour, Point(x, y + h, z), Point(x, y - h, z));
    DrawLine(uiColour, Point(x, y, z + h), Point(x, y, z - h));
}

void OvDebugManager::DrawAxesBothWays(const OvMatrix44& rMatrix, float fLength)
{
    // The matrix keeps its origin in row 3 and its axes in rows 0 to 2.
    const OvVector4 p = Point(rMatrix.m[3][0], rMatrix.m[3][1], rMatrix.m[3][2]);
    static const uint32_t s_auiColours[3] = {OV_DEBUG_RED, OV_DEBUG_GREEN, OV_DEBUG_BLUE};
    for (int iSign : {1, -1})
    {
        for (int iRow = 0; iRow < 3; ++iRow)
        {
            const float f = float(iSign) * fLength;
            const OvVector4 q = Point(p.x + f * rMatrix.m[iRow][0], p.y + f * rMatrix.m[iRow][1],
                                      p.z + f * rMatrix.m[iRow][2]);
            // The negative half keeps the axis colour but has its alpha set to 0x40, about a
            // quarter, so the two directions can be told apart.
            const uint32_t uiColour = iSign > 0 ? s_auiColours[iRow] : ((s_auiColours[iRow] & 0x00FFFFFFu) | 0x40000000u);
            DrawLine(uiColour, p, q);
        }
    }
}

// --- 3D line strips --------------------------------------------------------------------------------------------

void OvDebugManager::DrawLineStrip(uint32_t uiColour, const OvVector4* pPoints, uint32_t uiCount)
{
    OvPrimManager* pPrims = Prims();
    uiCount &= 0xFFFFu;
    // Fewer than two points stop here, which also keeps uiCount - 1 in the commit from wrapping.
    if (!pPrims || PrimitiveCount(OV_PRIM_LINE_STRIP, uiCount) == 0)
        return;
    // Submits the whole strip once with the given material and colour. Both passes send the same
    // points as separate batches, and if one cannot be reserved the other still goes out.
    auto pass = [&](OvDefMaterialNode* pMaterial, uint32_t uiPassColour) {
        OvPrimHandle handle;
        if (!pPrims->AddPrims(pMaterial, OV_PRIM_LINE_STRIP, uiCount, uiCount, &handle, OV_PRIM_LIST_DEFAULT))
            return;
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            handle.GetPositions()[i] = OvVector3(pPoints[i].x, pPoints[i].y, pPoints[i].z);
            handle.GetColours()[i] = uiPassColour;
            handle.GetIndices()[i] = uint16_t(handle.m_uiFirstVertex + i);
        }
        pPrims->CommitPrims(handle, uiCount, uiCount - 1, -1);
    };
    // Seen through geometry: blended, always passing the depth test, not writing depth.
    pPrims->ResetTex2DMaterial();
    // Points at the prim manager's own state words, the first matching m_uiState and the second
    // m_uiState1. Edits made through it stay there until the next reset.
    uint32_t* puiState = pPrims->GetTex2DState();
    // The value 7 sets all three bits of the depth function whatever they held before, so they
    // need no clearing first.
    if (puiState)
        puiState[0] = (puiState[0] | OV_MS_ALPHA_BLEND | (7u << OV_MS_DEPTH_FUNC_SHIFT)) & ~OV_MS_DEPTH_WRITE;
    OvDefMaterialNode* pThrough = TakeMaterial();
    if (pThrough && puiState)
    {
        // The state is copied into a pooled material so that this pass keeps it when the shared
        // words are reset below.
        pThrough->m_BasicState_m_uiState = puiState[0];
        pThrough->m_BasicState_m_uiState1 = puiState[1];
    }
    pass(pThrough, uiColour);
    // Depth tested, at half alpha.
    pPrims->ResetTex2DMaterial();
    // The reset just before this undoes the edits made through puiState, which is used again here.
    // Without it, the second pass would inherit the depth setting of the first and show through
    // geometry too.
    OvDefMaterialNode* pTested = TakeMaterial();
    if (pTested && puiState)
    {
        // The extra flags go only into the pooled copy, so the shared words are left in their
        // reset state when the method ends.
        pTested->m_BasicState_m_uiState = puiState[0] | OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST;
        pTested->m_BasicState_m_uiState1 = puiState[1];
    }
    // The alpha is replaced, not halved: 0x20112233 and 0xFF112233 both become 0x80112233.
    pass(pTested, (uiColour & 0x00FFFFFFu) | 0x80000000u);
}

void OvDebugManager::DrawLineStripGradient(uint32_t uiStart, uint32_t uiEnd, const OvVector4* pPoints, int32_t iCount)
{
    OvPrimManager* pPrims = Prims();
    OvPrimHandle handle;
    // The count test comes first, so a negative or too small count never reaches the unsigned
    // casts, and iCount - 1 is at least 1 for the division below. The count is not cut to 16 bits
    // as in DrawLineStrip, so the caller has to keep it within the range of 16-bit indices.
    if (iCount < 2 || !pPrims ||
        !pPrims->AddPrims(m_p3DMaterial, OV_PRIM_LINE_STRIP, uint32_t(iCount), uint32_t(iCount), &handle,
                          OV_PRIM_LIST_DEFAULT))
        return;
    for (int32_t i = 0; i < iCount; ++i)
    {
        // Runs from exactly 0 at the first point to exactly 1 at the last; three points get 0, 0.5
        // and 1. The steps follow the point number, not the distance between points.
        const float t = float(i) / float(iCount - 1);
        uint32_t uiColour = 0;
        // Blends each of the four bytes separately, alpha included, so that no channel carries
        // into the next. Fractions are dropped: halfway from 0x00 to 0xFF is 127.5, which becomes
        // 0x7F.
        for (uint32_t uiShift = 0; uiShift < 32; uiShift += 8)
        {
            const float fA = float((uiStart >> uiShift) & 0xFFu);
            const float fB = float((uiEnd >> uiShift) & 0xFFu);
            uiColour |= (uint32_t((1.0f - t) * fA + t * fB) & 0xFFu) << uiShift;
        }
        handle.GetPositions()[i] = OvVector3(pPoints[i].x, pPoints[i].y, pPoints[i].z);
        handle.GetColours()[i] = uiColour;
        handle.GetIndices()[i] = uint16_t(handle.m_uiFirstVertex + i);
    }
    // A strip of n points has n - 1 segments. Unlike DrawLineStrip this is a single pass with the
    // shared 3D material, so the alpha of the two end colours is used as given.
    pPrims->CommitPrims(handle, uint32_t(iCount), uint32_t(iCount - 1), -1);
}
