/*
 * Helpers that effect nodes call while declaring attributes, advancing and drawing. The maths and
 * colour functions keep no state, while the window, clock and camera queries ask the managers
 * afresh at each call and give a neutral value when one is absent. A material is searched for once
 * and then kept in a counted cache that belongs to the caller. Drawing ends in
 * OvFxSubmitPairStrip, which scales the colours with OvFxScaleColour and commits the edge pairs as
 * one strip.
 */
#include "fx/world/OvWorldFx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/OvAttribute.h"
#include "core/OvMatrix44.h"
#include "core/OvDefNode.h"
#include "core/OvString.h"
#include "core/OvRandom.h"
#include "render/OvRenderFrameServices.h"
#include "render/OvWindowDisplayLists.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvClockManager.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
constexpr float kEpsilon = 1.1920929e-7f;

// The window being drawn: the frame services' current window, else the window
// manager's.
OvWindowDisplayLists* CurrentWindow()
{
    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    if (OvWindowDisplayLists* pWindow = pServices ? pServices->GetCurrentWindow() : nullptr)
        return pWindow;
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    return pWindows ? pWindows->GetCurrentWindowNode() : nullptr;
}
}  // namespace

OvVector3 OvFxNormalise(const OvVector3& v)
{
    // Works on a copy, because the normalise call changes its argument in place.
    OvVector3 r = v;
    Vector3NormaliseGetLength(r);
    return r;
}

uint32_t OvFxPower(uint32_t uiBase, uint32_t uiExponent)
{
    // Exponent 0 gives 1. A product past 32 bits wraps: 10 to the power 10 comes out as
    // 1410065408.
    uint32_t uiValue = 1;
    for (uint32_t i = 0; i < uiExponent; ++i)
        uiValue *= uiBase;
    return uiValue;
}

OvVector3 OvFxBezier(const OvVector3& p0, const OvVector3& p1, const OvVector3& p2, const OvVector3& p3, float t)
{
    // The four weights sum to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125. t is not
    // clamped, so values outside 0..1 extrapolate beyond the end points.
    const float s = 1.0f - t;
    return p0 * (s * s * s) + p1 * (3.0f * s * s * t) + p2 * (3.0f * t * t * s) + p3 * (t * t * t);
}

OvVector3 OvFxFacingSide(const OvVector3& direction, const OvVector3& point, const OvVector3& eye)
{
    // With both inputs at unit length the result's length is the sine of the angle between them,
    // so the side shrinks to zero when the eye looks straight along the ribbon.
    return OvFxNormalise(direction).Cross(OvFxNormalise(eye - point));
}

uint8_t OvFxColourByte(float f)
{
    const float fScaled = f * 255.0f;
    // Written as a negated test because every comparison with NaN is false; a plain "<= 0" would
    // let NaN through to the cast, which is undefined for it.
    if (!(fScaled > 0.0f))
        return 0;   // below 0 and NaN
    if (fScaled >= 255.0f)
        return 255;
    return uint8_t(fScaled);
}

uint32_t OvFxSaturateUnsigned(double f)
{
    if (!(f > 0.0))
        return 0;
    // Must come before the cast, since converting an out-of-range double to uint32_t is undefined.
    // The limit is exact in double but not in float.
    if (f >= 4294967295.0)
        return 0xFFFFFFFFu;
    return uint32_t(f);
}

OvRGBA OvFxColour(const float* pfRgba)
{
    return OvRGBA(OvFxColourByte(pfRgba[0]), OvFxColourByte(pfRgba[1]), OvFxColourByte(pfRgba[2]),
                  OvFxColourByte(pfRgba[3]));
}

OvRGBA OvFxMixColour(const float* pfA, const float* pfB, float u)
{
    // Mixes in float and truncates once at the end: 0 and 1 at u = 0.25 give 63.75, stored as 63.
    float afMixed[4];
    for (int c = 0; c < 4; ++c)
        afMixed[c] = pfA[c] * (1.0f - u) + pfB[c] * u;
    return OvFxColour(afMixed);
}

uint32_t OvFxScaleColour(uint32_t uiWord, float fIntensity)
{
    // A NaN intensity fails the comparison and counts as 0.
    const float f = fIntensity > 0.0f ? std::min(fIntensity, 1.0f) : 0.0f;
    uint32_t uiOut = 0;
    // Each byte is scaled in its own place, so the channel order does not matter: 0xFF804000 at
    // 0.5 becomes 0x7F402000.
    for (uint32_t uiShift = 0; uiShift < 32; uiShift += 8)
        uiOut |= uint32_t(float((uiWord >> uiShift) & 0xFFu) * f) << uiShift;
    return uiOut;
}

OvAttribute* OvFxDeclare(OvAttribute* pRoot, const char* pcName, uint32_t uiKind, void* pField)
{
    return pRoot->AddAttribute(pcName, MakeAttributeType(uiKind, 0, 0x7FFFFFFFu), pField);
}

bool OvFxDrawingShadowMap()
{
    OvWindowDisplayLists* pWindow = CurrentWindow();
    return pWindow && (pWindow->GetFlags() & OV_WINDOW_SHADOW_MAP);
}

bool OvFxDrawingAuxiliary()
{
    OvWindowDisplayLists* pWindow = CurrentWindow();
    OvNodeBase* pNode = pWindow ? pWindow->GetWindowNode() : nullptr;
    return pNode && (pNode->m_uiBaseFlags & OV_WINDOW_BASE_OFFSCREEN);
}

float OvFxWindowAspect()
{
    OvWindowDisplayLists* pWindow = CurrentWindow();
    auto* pNode = pWindow ? dynamic_cast<OvSgWindowNodeBase*>(pWindow->GetWindowNode()) : nullptr;
    // Also covers a window node of another type, and keeps a zero height out of the division.
    if (!pNode || pNode->GetTargetHeight() == 0)
        return 1.0f;
    return float(pNode->GetTargetWidth()) / float(pNode->GetTargetHeight());
}

bool OvFxClockFrozen()
{
    const OvClockManager* pClock = OvClockManager::Get();
    // Without a clock the answer is "not frozen", yet OvFxFrameDelta then gives 0.
    return pClock && pClock->IsFrozen();
}

float OvFxFrameDelta()
{
    const OvClockManager* pClock = OvClockManager::Get();
    return pClock ? pClock->m_fFrameTime : 0.0f;
}

float OvFxEngineUnitFloat()
{
    // The shift leaves 23 random bits for the mantissa and the OR sets the exponent of 1.0, giving
    // a float in [1, 2). The word 0x80000000 becomes 0x3FC00000, which is 1.5, and so 0.5 is
    // returned.
    const uint32_t uiBits = (OvRandom::Engine().Next() >> 9) | 0x3F800000u;
    float f;
    std::memcpy(&f, &uiBits, sizeof(f));
    return f - 1.0f;
}

OvSgCameraNode* OvFxActiveCamera()
{
    OvCameraManager* pCameras = OvCameraManager::Get();
    return pCameras ? dynamic_cast<OvSgCameraNode*>(pCameras->m_pActiveCamera) : nullptr;
}

OvVector3 OvFxEyePosition()
{
    OvSgCameraNode* pCamera = OvFxActiveCamera();
    return pCamera ? pCamera->WorldMatrix().GetTranslation() : OvVector3();
}

OvDefMaterialNode* OvFxResolveMaterial(OvDefMaterialNode*& rpCache, const char* pcName)
{
    // A filled cache wins over the name, so a changed name has no effect until the caller empties
    // the cache. If nothing at all is found the cache stays null and the next call searches again.
    if (rpCache)
        return rpCache;
    OvDefMaterialNode* pFound = (pcName && *pcName) ? OvFindMaterialByName(pcName) : nullptr;
    if (!pFound)
        pFound = OvFindMaterialByName(OV_FX_LIGHTNING_MATERIAL);
    if (!pFound)
    {
        OvMaterialManager* pMaterials = OvMaterialManager::Get();
        pFound = pMaterials ? pMaterials->GetDefaultMaterial() : nullptr;
        // The default material comes without a reference for the cache, unlike the results of the
        // name search, so one is added here to make every path store exactly one.
        if (pFound)
            pFound->AddRef();
    }
    rpCache = pFound;   // the search's reference becomes the cache's
    return pFound;
}

void OvFxLinkMaterial(OvNodeBase* pNode, OvDefMaterialNode*& rpCache, OvString& rName)
{
    auto* pMaterial = dynamic_cast<OvDefMaterialNode*>(pNode);
    if (!pMaterial)
        return;
    // rpCache holds a counted reference, so it is replaced through the counting helper and not by
    // plain assignment.
    OvSetCountedLink(rpCache, pMaterial);
    rName = pMaterial->GetNameOrDefault();
}

bool OvFxSubmitPairStrip(OvDefMaterialNode* pMaterial, const OvVector3* pEdges, const OvRGBA* pColours,
                         uint32_t uiPairs, float fIntensity, uint32_t uiListCode, uint32_t uiVDivisor)
{
    OvPrimManager* pPrims = OvPrimManager::Get();
    if (!pPrims || uiPairs < 2)
        return false;
    const uint32_t uiVertices = 2 * uiPairs;
    OvPrimHandle handle;
    if (!pPrims->AddPrims(pMaterial, OV_PRIM_TRIANGLE_STRIP, uiVertices, uiVertices, &handle, uiListCode))
        return false;
    // Five pairs without a divisor step by 0.25, so v runs from 0 to 1. The check for two pairs
    // above keeps this from dividing by zero.
    const float fStep = 1.0f / float(uiVDivisor ? uiVDivisor : uiPairs - 1);
    OvVector3* pPositions = handle.GetPositions();
    uint32_t* pOutColours = handle.GetColours();
    float* pfUv = handle.GetUvs(0);
    uint16_t* pIndices = handle.GetIndices();
    for (uint32_t i = 0; i < uiPairs; ++i)
    {
        const uint32_t uiColour = OvFxScaleColour(pColours[i].GetWord(), fIntensity);
        const float fV = float(i) * fStep;
        for (uint32_t uiSide = 0; uiSide < 2; ++uiSide)
        {
            const uint32_t j = 2 * i + uiSide;
            pPositions[j] = OvVector3(pEdges[j].x, pEdges[j].y, pEdges[j].z);
            pOutColours[j] = uiColour;
            pfUv[2 * j] = float(uiSide);
            pfUv[2 * j + 1] = fV;
            // Indices count from the start of the shared vertex buffer: with a first vertex of
            // 100, pair 0 writes 100 and 101. The sum has to fit 16 bits.
            pIndices[j] = uint16_t(handle.m_uiFirstVertex + j);
        }
    }
    // A strip has two triangles fewer than vertices: five pairs make 10 vertices and 8 triangles.
    pPrims->CommitPrims(handle, uiVertices, uiVertices - 2, -1);
    return true;
}
