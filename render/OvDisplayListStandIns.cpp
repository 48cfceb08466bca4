#include "render/OvDisplayListStandIns.h"

namespace
{
OvDisplayListEffectsStandIn s_EffectsStandIn;
const OvShadowManagerFields* s_pShadowFields = nullptr;
}  // namespace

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
