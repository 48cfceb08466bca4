#include "world/OvCameraStandIns.h"

#include <algorithm>

void OvWindowStandIn::RemoveSceneFromWindows(OvSgNode* pScene)
{
    for (std::vector<OvSgNode*>* pList : {&m_DefaultWindowScenes, &m_OverlayWindowScenes})
        pList->erase(std::remove(pList->begin(), pList->end(), pScene), pList->end());
}

OvWindowStandIn& OvGetWindowStandIn()
{
    static OvWindowStandIn s_Window;
    return s_Window;
}

OvRenderContextStandIn& OvGetRenderContextStandIn()
{
    static OvRenderContextStandIn s_Context;
    return s_Context;
}

OvLightStandIn& OvGetLightStandIn()
{
    static OvLightStandIn s_Lights;
    return s_Lights;
}
