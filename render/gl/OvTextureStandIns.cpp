/*
 * Holds the one process-wide material record, built on first use.
 */
#include "render/gl/OvTextureStandIns.h"

OvCurrentMaterialStandIn& OvGetCurrentMaterialStandIn()
{
    static OvCurrentMaterialStandIn s_StandIn;
    return s_StandIn;
}
