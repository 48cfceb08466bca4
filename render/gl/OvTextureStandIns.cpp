#include "render/gl/OvTextureStandIns.h"

#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvGLEntryPoints.h"
#include "render/gl/OvResTexture.h"

OvRenderTargetStandIn& OvGetRenderTargetStandIn()
{
    static OvRenderTargetStandIn s_StandIn;
    return s_StandIn;
}

void OvWindowManager_SetRenderTarget_StandIn(OvDefRenderTargetTextureNode* pTarget)
{
    OvRenderTargetStandIn& r = OvGetRenderTargetStandIn();
    r.m_pCurrentTarget = pTarget;
    const OvResTexture* pResource = pTarget ? pTarget->GetResource() : nullptr;
    r.m_uiCurrentWidth = pResource ? pResource->m_uiWidth : r.m_uiDefaultTargetWidth;
    r.m_uiCurrentHeight = pResource ? pResource->m_uiHeight : r.m_uiDefaultTargetHeight;
}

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
