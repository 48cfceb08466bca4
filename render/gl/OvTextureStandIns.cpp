#include "render/gl/OvTextureStandIns.h"

OvCurrentMaterialStandIn& OvGetCurrentMaterialStandIn()
{
    static OvCurrentMaterialStandIn s_StandIn;
    return s_StandIn;
}

OvCameraAlignStandIn& OvGetCameraAlignStandIn()
{
    static OvCameraAlignStandIn s_StandIn;
    return s_StandIn;
}
