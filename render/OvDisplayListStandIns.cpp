/*
 * Keeps one fallback record of effects values and two borrowed pointers to settings that managers
 * publish. While effects fields are published, the bloom, accumulation and glow readers follow
 * their member pointers on each call, so a manager's later change shows at once; otherwise they
 * answer from the record. The shadow pointer has no fallback and may be null.
 */
#include "render/OvDisplayListStandIns.h"

namespace
{
OvDisplayListEffectsStandIn s_EffectsStandIn;
const OvShadowManagerFields* s_pShadowFields = nullptr;
const OvEffectsManagerFields* s_pEffectsFields = nullptr;
}  // namespace

void OvSetEffectsManagerFields(const OvEffectsManagerFields* pFields)
{
    s_pEffectsFields = pFields;
}

const OvEffectsManagerFields* OvGetEffectsManagerFields()
{
    return s_pEffectsFields;
}

uint32_t OvGetBloomSwitch()
{
    // The member pointer is followed unchecked, so published fields must have it filled in.
    return s_pEffectsFields ? *s_pEffectsFields->m_puiEnableBloom : s_EffectsStandIn.m_uiEnableBloom;
}

uint32_t OvGetAccumulationSwitch()
{
    return s_pEffectsFields ? *s_pEffectsFields->m_puiAccumulation : s_EffectsStandIn.m_uiAccumulation;
}

OvNodeBase* OvGetDefaultGlowNode()
{
    return s_pEffectsFields ? *s_pEffectsFields->m_ppGlowNode : s_EffectsStandIn.m_pGlowNode;
}

void OvSetShadowManagerFields(const OvShadowManagerFields* pFields)
{
    s_pShadowFields = pFields;
}

const OvShadowManagerFields* OvGetShadowManagerFields()
{
    return s_pShadowFields;
}

OvDisplayListEffectsStandIn& OvGetDisplayListEffectsStandIn()
{
    return s_EffectsStandIn;
}

void OvResetDisplayListEffectsStandIn()
{
    s_EffectsStandIn = OvDisplayListEffectsStandIn{};
}
