/*
 * Makes one square texture on first request, lends the same pointer to every caller and drops its
 * one reference on release.
 */
#include "render/gl/OvMaterialStandIns.h"

#include "core/OvNodeBase.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvResTextureRecord.h"
#include "render/gl/OvTextureManager.h"

namespace
{
OvDefTextureNode* g_pScreenTarget = nullptr;
}

OvDefTextureNode* OvGetScreenMultipleRenderTarget_StandIn(uint32_t, uint32_t uiWidth)
{
    // The first width that succeeds fixes the size; after a null result the next call tries again.
    if (!g_pScreenTarget)
    {
        if (OvTextureManager* pTextures = OvTextureManager::Get())
            g_pScreenTarget = pTextures->CreateTexture("ScreenMultipleRenderTarget", uiWidth, uiWidth,
                                                       OV_TF_RENDER_TARGET | 1u, 1, nullptr, nullptr);
    }
    return g_pScreenTarget;
}

void OvReleaseScreenTarget_StandIn()
{
    OvDefTextureNode* pTarget = g_pScreenTarget;
    g_pScreenTarget = nullptr;
    OvNodeBase::Release(pTarget);
}
