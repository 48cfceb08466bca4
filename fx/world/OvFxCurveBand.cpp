/*
 * Builds ribbons that face the eye along a row of curve points and submits them as triangle
 * strips. OvFxBuildBand turns n points into n edge pairs, narrowed by the same profiles that can
 * fade the alpha, and OvFxSubmitStrip copies finished vertices to the primitive manager. The
 * target functions let named scene nodes drive four control points. They hold counted links, which
 * the owner gives back with OvFxDropTargets.
 */
#include "fx/world/OvFxCurveBand.h"

#include <cmath>

#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvDefNode.h"
#include "core/OvMatrix44.h"
#include "core/OvSgTransformNode.h"
#include "core/OvString.h"
#include "fx/world/OvWorldFx.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
}  // namespace

// Mode 1 falls from 1 to 0, mode 3 climbs from 0 to 1, and mode 2 swells from 0 to 1 at the middle
// and back: t = 0.25 gives 0.5. Other modes stay at 1.
float OvFxProfile(uint32_t uiMode, float t)
{
    switch (uiMode)
    {
    case 1:
        return 1.0f - t;
    case 2:
        return 1.0f - (1.0f + std::sin(kTwoPi * t + kHalfPi)) * 0.5f;
    case 3:
        return t;
    default:
        return 1.0f;
    }
}

uint8_t OvFxProfileAlpha(uint32_t uiMode, float t, float fScale, uint8_t ucKeep)
{
    // A mode without a profile returns the given alpha untouched, and fScale plays no part.
    if (uiMode < 1 || uiMode > 3)
        return ucKeep;
    const float fAlpha = fScale * OvFxProfile(uiMode, t);
    // Written as a negation so that a NaN also ends as 0. The upper limit is applied before the
    // cast, which is undefined for values out of range. Mode 1 with scale 200 at t = 0.25 gives
    // 150.
    if (!(fAlpha > 0.0f))
        return 0;
    return fAlpha >= 255.0f ? 255 : uint8_t(fAlpha);
}

// True for the modes whose profile is 0 at the start. The ends use this test instead of the
// profile, so they close exactly, free of the sine's rounding.
bool OvFxPinchesHead(uint32_t uiMode)
{
    return uiMode == 2 || uiMode == 3;
}

bool OvFxPinchesTail(uint32_t uiMode)
{
    return uiMode == 1 || uiMode == 2;
}

OvVector3 OvFxRowScale(const OvMatrix44& m)
{
    // The rows are the transformed axes, so their lengths are the scale along each. A mirrored
    // axis still gives a positive length.
    return OvVector3(m.GetRow(0).Length(), m.GetRow(1).Length(), m.GetRow(2).Length());
}

OvVector3 OvFxEndSide(const OvVector3& along, const OvVector3& point, const OvVector3& eye, const OvVector3& scale)
{
    const OvVector3 side = OvFxNormalise(OvFxFacingSide(along, point, eye));
    return OvVector3(side.x * scale.x, side.y * scale.y, side.z * scale.z);
}

// Averages the facing sides of the segments before and after q, so both quads share one edge and
// the band bends without a gap. The average is normalised again because it is shorter than its
// parts: two sides at right angles average to about 0.71.
OvVector3 OvFxInnerSide(const OvVector3& prev, const OvVector3& q, const OvVector3& next, const OvVector3& eye,
                        const OvVector3& scale)
{
    const OvVector3 s1 = OvFxNormalise(OvFxFacingSide(next - q, q, eye));
    const OvVector3 s2 = OvFxNormalise(OvFxFacingSide(q - prev, prev, eye));
    const OvVector3 side = OvFxNormalise((s1 + s2) * 0.5f);
    return OvVector3(side.x * scale.x, side.y * scale.y, side.z * scale.z);
}

void OvFxSetPair(OvVector3* pEdges, uint32_t k, const OvVector3& q, const OvVector3& side, float fHalfWidth)
{
    // Point k owns entries 2k and 2k + 1, so pEdges needs room for 2n vectors, already in strip
    // order. The width goes to both sides: with unit scale, 0.5 makes a band 1 wide.
    pEdges[2 * k] = q + side * fHalfWidth;
    pEdges[2 * k + 1] = q - side * fHalfWidth;
}

void OvFxBuildBand(const OvVector3* P, uint32_t n, const OvVector3& eye, const OvVector3& scale, float fThickness,
                   uint32_t uiScaleMode, OvVector3* pEdges)
{
    // A single point has no direction; pEdges is then left unwritten.
    if (n < 2)
        return;
    const uint32_t uiLast = n - 1;
    OvFxSetPair(pEdges, 0, P[0], OvFxEndSide(P[1] - P[0], P[0], eye, scale),
                OvFxPinchesHead(uiScaleMode) ? 0.0f : fThickness);
    OvFxSetPair(pEdges, uiLast, P[uiLast], OvFxEndSide(P[uiLast] - P[uiLast - 1], P[uiLast], eye, scale),
                OvFxPinchesTail(uiScaleMode) ? 0.0f : fThickness);
    for (uint32_t k = 1; k < uiLast; ++k)
    {
        // With 5 points, mode 1 and thickness 2, point 1 gets f = 0.75 and an offset of 1.5. Two
        // points have no inner ones, so the loop does not run.
        const float f = OvFxProfile(uiScaleMode, float(k) / float(uiLast));
        OvFxSetPair(pEdges, k, P[k], OvFxInnerSide(P[k - 1], P[k], P[k + 1], eye, scale), fThickness * f);
    }
}

OvSgTransformNode* OvFxHoldTarget(OvSgTransformNode*& rpTarget, const OvString& name)
{
    // A count of 1 means this link alone keeps the node alive. Such a node, or one being deleted
    // or without a parent, is let go, and the name is searched again below.
    if (rpTarget && (rpTarget->IsDeletePending() || rpTarget->GetRefCount() <= 1 || !rpTarget->GetParent()))
        OvSetCountedLink(rpTarget, static_cast<OvSgTransformNode*>(nullptr));
    OvApplicationInterface* pApp = OvGetApplication();
    if (!rpTarget && !name.IsEmpty() && pApp)
    {
        OvNodeBase* pFound = pApp->FindNodeByName(name.GetCString());
        if (auto* pTransform = dynamic_cast<OvSgTransformNode*>(pFound))
            OvSetCountedLink(rpTarget, pTransform);
        // The link takes its own reference, so the search's is returned here, also when the node
        // found is not a transform.
        OvNodeBase::Release(pFound);
    }
    return rpTarget;
}

void OvFxFollowTargets(OvSgTransformNode** ppTargets, const OvString* pNames, OvVector3* pControl)
{
    for (int i = 0; i < 4; ++i)
        if (OvSgTransformNode* pTarget = OvFxHoldTarget(ppTargets[i], pNames[i]))
            pControl[i] = pTarget->WorldMatrix().GetTranslation();
}

void OvFxDropTargets(OvSgTransformNode** ppTargets)
{
    for (int i = 0; i < 4; ++i)
        OvSetCountedLink(ppTargets[i], static_cast<OvSgTransformNode*>(nullptr));
}

void OvFxDeclareTargets(OvAttribute* pRoot, OvString* pNames)
{
    static const char* const s_apcNames[4] = {"Target0", "Target1", "Target2", "Target3"};
    for (int i = 0; i < 4; ++i)
        OvFxDeclare(pRoot, s_apcNames[i], ATTR_TYPE_STRING, &pNames[i]);
}

OvDefMaterialNode* OvFxNamedMaterial(OvDefMaterialNode*& rpCache, const OvString& name)
{
    // A failed search leaves the cache null and is repeated on the next call. Once filled, the
    // cache ignores a change of name until its owner releases and clears it.
    if (!rpCache && !name.IsEmpty())
        rpCache = OvFindMaterialByName(name.GetCString());   // the search's reference becomes the cache's
    return rpCache;
}

OvDefMaterialNode* OvFxLightningMaterial()
{
    OvDefMaterialNode* pMaterial = OvFindMaterialByName(OV_FX_LIGHTNING_MATERIAL);
    OvNodeBase::Release(pMaterial);   // the material manager's list keeps it for the frame
    return pMaterial;
}

OvDefMaterialNode* OvFxDefaultMaterial()
{
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    return pMaterials ? pMaterials->GetDefaultMaterial() : nullptr;
}

bool OvFxSubmitStrip(OvDefMaterialNode* pMaterial, const OvVector3* pPositions, const uint32_t* puiColours,
                     const float* pfUvs, uint32_t uiVertices, uint32_t uiListCode)
{
    OvPrimManager* pPrims = OvPrimManager::Get();
    // A strip needs three vertices for its first triangle.
    if (!pPrims || uiVertices < 3)
        return false;
    OvPrimHandle handle;
    if (!pPrims->AddPrims(pMaterial, OV_PRIM_TRIANGLE_STRIP, uiVertices, uiVertices, &handle, uiListCode))
        return false;
    OvVector3* pOutPositions = handle.GetPositions();
    uint32_t* pOutColours = handle.GetColours();
    float* pfOutUv = handle.GetUvs(0);
    uint16_t* pIndices = handle.GetIndices();
    for (uint32_t j = 0; j < uiVertices; ++j)
    {
        pOutPositions[j] = OvVector3(pPositions[j].x, pPositions[j].y, pPositions[j].z);
        pOutColours[j] = puiColours[j];
        pfOutUv[2 * j] = pfUvs[2 * j];
        pfOutUv[2 * j + 1] = pfUvs[2 * j + 1];
        // Indices count from the start of the shared vertex buffer, so the strip's first vertex is
        // added. The sum has to fit in 16 bits.
        pIndices[j] = uint16_t(handle.m_uiFirstVertex + j);
    }
    // A strip of n vertices makes n - 2 triangles: 10 vertices give 8.
    pPrims->CommitPrims(handle, uiVertices, uiVertices - 2, -1);
    return true;
}
