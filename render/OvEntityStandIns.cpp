#include "render/OvEntityStandIns.h"

#include "render/OvRenderState.h"
#include "render/OvSgEntityNode.h"

OvEntityLightingStandIn& OvGetEntityLightingStandIn()
{
    static OvEntityLightingStandIn s_Lighting;
    return s_Lighting;
}

void OvEntityLightingStandIn::ClearProjectedCasters()
{
    std::vector<OvNodeBase*> casters;
    casters.swap(m_ProjectedCasters);
    m_uiProjectedCasterCapacity = 0;
    for (OvNodeBase* pNode : casters)
        OvNodeBase::Release(pNode);
}

void OvEntityLightingStandIn::Reset()
{
    ClearProjectedCasters();
    m_bHasShadowManager = 1;
    m_fShadowHeightLimit = 0.0f;
    m_bHasShadowMap = 0;
    for (OvMatrix44& rMatrix : m_aShadowMatrices)
        rMatrix = OvMatrix44::Identity;
    m_FocusMatrix = OvMatrix44::Identity;
    m_LightDirection = OvVector3();
    m_uiShadowFlags = 0;
    m_pShadowFocusEntity = nullptr;
    m_uiShadowFocusFrame = 0;
    m_fShadowFocusHeight = 0.0f;
    m_Volumes.clear();
    m_pScatteringLight = nullptr;
    m_uiLightsToChoose = 0;
    m_iSelectCalls = 0;
}

void SelectEntityLights(OvSgEntityNode* pEntity)
{
    OvEntityLightingStandIn& lighting = OvGetEntityLightingStandIn();
    ++lighting.m_iSelectCalls;
    if (!pEntity)
        return;
    uint32_t& rLighting = pEntity->m_State.m_uiLighting;
    rLighting = (rLighting & ~OV_LIGHTING_COUNT_MASK) |
                ((lighting.m_uiLightsToChoose << OV_LIGHTING_COUNT_SHIFT) & OV_LIGHTING_COUNT_MASK);
}

OvEntityOverlayStandIn& OvGetEntityOverlayStandIn()
{
    static OvEntityOverlayStandIn s_Overlay;
    return s_Overlay;
}

namespace
{
OvPvsGatherer& Gatherer()
{
    static OvPvsGatherer s_Gatherer;
    return s_Gatherer;
}
}  // namespace

void OvSetPvsGatherer(OvPvsGatherer gatherer)
{
    Gatherer() = std::move(gatherer);
}

int GatherPvsVisibleSections(OvResEntityBase* pFirstResource, OvSgEntityNode* pEntity)
{
    return Gatherer() ? Gatherer()(pFirstResource, pEntity) : 0;
}

void AddProjectorPasses(OvEntitySection* pSection, OvResEntityBase* pResource, OvSgEntityNode* pEntity)
{
}
