/*
 * Gives effect nodes a seed, a capped count, a cached material, a colour byte and the camera to
 * draw for. The functions keep no state of their own: the material cache belongs to the caller,
 * who passes it by reference. Counts and colours that are negative or not a number come out as 0.
 */
#include "fx/classic/OvParticleEffectSupport.h"

#include <cmath>
#include <cstdio>

#include "core/OvString.h"
#include "render/OvWindowDisplayLists.h"
#include "render/debug/OvDebugGeometry.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvClockManager.h"
#include "world/OvSgCameraNode.h"

uint32_t OvParticleEffectSeed()
{
    OvClockManager* pClock = OvClockManager::Get();
    if (!pClock)
        return 0;
    // Fractions are dropped, so nodes seeded within the same second start from the same value.
    const OvTimeval elapsed = TimevalSubtract(pClock->ReadTimeSource(), StartTime);
    return elapsed.m_iSeconds > 0 ? uint32_t(elapsed.m_iSeconds) : 0u;
}

uint32_t OvParticleEffectCount(uint32_t uiNumParticles, float fMultiplier, const char* pcNode)
{
    const double dCount = double(uiNumParticles) * double(fMultiplier);
    // The negated test also catches NaN, which a plain test for 0 or less would let through.
    if (!(dCount > 0.0))
        return 0;
    // The extra 1 lets a product such as 65536.5 truncate to the cap without a report; 65537 is
    // reported.
    if (dCount >= double(OV_PARTICLE_EFFECT_MAX_COUNT) + 1.0)
    {
        std::fprintf(stderr, "NumParticles x NumPointsMultiplier is %.0f, cut to %u [%s]\n", dCount,
                     OV_PARTICLE_EFFECT_MAX_COUNT, pcNode ? pcNode : "NoName");
        return OV_PARTICLE_EFFECT_MAX_COUNT;
    }
    return std::min(uint32_t(dCount), OV_PARTICLE_EFFECT_MAX_COUNT);
}

OvDefMaterialNode* OvDefaultParticleEffectMaterial()
{
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    OvDefMaterialNode* pDefault = pMaterials ? pMaterials->GetDefaultMaterial() : nullptr;
    if (pDefault)
        pDefault->AddRef();
    return pDefault;
}

namespace
{
OvDefMaterialNode* FindMaterial(const OvString& rName, OvNodeBase* pAssociated, bool bDefault)
{
    if (!rName.IsEmpty())
    {
        if (OvDefMaterialNode* pNamed = OvFindMaterialByName(rName.GetCString()))
            return pNamed;
    }
    // A name that finds nothing falls through to here as well.
    if (pAssociated && pAssociated->IsKindOf(&OvDefMaterialNode::s_Rtti))
    {
        pAssociated->AddRef();
        return static_cast<OvDefMaterialNode*>(pAssociated);
    }
    return bDefault ? OvDefaultParticleEffectMaterial() : nullptr;
}
}  // namespace

OvDefMaterialNode* OvCachedParticleEffectMaterial(OvDefMaterialNode*& rpCache, const OvString& rName,
                                                  OvNodeBase* pAssociated, bool bDefault)
{
    // A failed lookup stays null and is tried again on the next call; once filled, the cache
    // ignores a changed name or node until the caller clears it.
    if (!rpCache)
        rpCache = FindMaterial(rName, pAssociated, bDefault);
    if (rpCache)
        rpCache->AddRef();
    return rpCache;
}

uint32_t OvParticleEffectByte(float fValue)
{
    const float f = fValue * 255.0f;
    // Both bounds are tested before the conversion, which is undefined for a float out of range:
    // 0.5 gives 127.5 and so 127.
    if (!(f > 0.0f))
        return 0;
    return f >= 255.0f ? 255u : uint32_t(f);
}

OvSgCameraNode* OvParticleEffectCamera()
{
    constexpr uint32_t AUXILIARY = OV_WINDOW_SHADOW_MAP | OV_WINDOW_REFLECTOR_RENDER | OV_WINDOW_RENDER_TARGET_RENDER;
    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    OvWindowDisplayLists* pWindow = pServices ? pServices->GetCurrentWindow() : nullptr;
    if (!pWindow)
    {
        OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
        pWindow = pWindows ? pWindows->GetCurrentWindowNode() : nullptr;
    }
    // With no window at all the gate does not apply and the active camera is returned.
    if (pWindow)
    {
        if (pWindow->GetFlags() & AUXILIARY)
            return nullptr;
        const OvNodeBase* pNode = pWindow->GetWindowNode();
        if (pNode && (pNode->m_uiBaseFlags & OV_WINDOW_BASE_OFFSCREEN))
            return nullptr;
    }
    return OvDebugGeometry::ActiveCamera();
}
