#include "render/OvDisplayListStandIns.h"

namespace
{
OvDisplayListEffectsStandIn s_EffectsStandIn;
}

OvDisplayListEffectsStandIn& OvGetDisplayListEffectsStandIn()
{
    return s_EffectsStandIn;
}

void OvResetDisplayListEffectsStandIn()
{
    s_EffectsStandIn = OvDisplayListEffectsStandIn{};
}
