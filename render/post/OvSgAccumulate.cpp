/*
 * Adds the manager's accumulation texture onto the window's picture. Render only queues the node
 * ahead of depth of field; Draw does the blending later, using the texture and material that the
 * effects manager owns. A flag on the window, armed elsewhere and cleared in Draw, limits this to
 * once per arming however many nodes are queued.
 */
#include "render/post/OvSgAccumulate.h"

#include "core/OV_RTTI.h"
#include "core/OvClassId.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvGLBlitManager.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/post/OvSfxManager.h"

OV_RTTI OvDefAccumulate::s_Rtti(OV_CLASS_KIND_NODE, "OvDefAccumulate", &OvDefNode::s_Rtti, OvMakeClassId("OACD"), 0,
                                sizeof(OvDefAccumulate), &OvSfxManager::s_pInstance, &OvNewObject<OvDefAccumulate>);
OV_RTTI OvSgAccumulate::s_Rtti(OV_CLASS_KIND_NODE, "OvSgAccumulate", &OvSgNode::s_Rtti, OvMakeClassId("OACI"), 0,
                               sizeof(OvSgAccumulate), &OvSfxManager::s_pInstance, &OvNewObject<OvSgAccumulate>);

void OvDefAccumulate::DeclareAttributes(OvAttribute*, OvMenu* pMenu)
{
    AddFilterColourEntry(pMenu);
}

void OvDefAccumulate::AfterInstantiate(OvSgNode* pInstance)
{
    // Instances start with active rendering off, and nothing here turns it on again.
    pInstance->m_uiBaseFlags &= ~Bnf_ActiveRender;
}

OvSgAccumulate::OvSgAccumulate()
{
    SetName("OvSgAccumulate");
}

// The accumulation switch is tested here only; Draw relies on the texture and the armed flag
// instead.
void OvSgAccumulate::Render()
{
    const OvSfxManager* pSfx = OvSfxManager::Get();
    if (!pSfx || pSfx->m_uiEnableAccumulation == 0)
        return;
    if (!OvSfxSkipSubmission(OV_SKIP_SUPPRESSED | OV_SKIP_TEXTURES_OFF, nullptr))
        OvSfxSubmit(this, OV_QUEUE_PRE_DOF);
}

void OvSgAccumulate::Draw(void*)
{
    OvSfxManager* pSfx = OvSfxManager::Get();
    OvWindowDisplayLists* pWindow = OvSfxDrawnWindow();
    // A window that renders into its own target is left out, while a window without a node is
    // still accepted.
    const OvSgWindowNodeBase* pNode = OvSfxWindowNode(pWindow);
    if (!pSfx || !pWindow || (pNode && pNode->GetRenderTarget()) || !pSfx->m_pAccumulateTexture ||
        (pWindow->GetFlags() & OV_WINDOW_ACCUMULATE_ARMED) == 0)
        return;
    // Only the first accumulation node drawn in a frame adds the image.
    pWindow->SetFlags(0, OV_WINDOW_ACCUMULATE_ARMED);
    OvDefMaterialNode* pMaterial = pSfx->m_pAccumulateMaterial;
    OvBlitManager* pBlits = OvBlitManager::Get();
    if (!pMaterial || !pBlits)
        return;
    // Set on each draw because the manager can replace its target, for example after a change of
    // render size.
    pMaterial->SetTexture(pSfx->m_pAccumulateTexture);
    OvSfxSetBlend(pMaterial, OV_BLEND_ADD_NO_ALPHA);
    pMaterial->Apply();
    // The texture's first row is the bottom of the picture (it was drawn as the
    // window is); the blit's first row is the top.
    const OvBlitRect upright{0.0f, 1.0f, 1.0f, -1.0f};
    // With v starting at 1 and a height of -1, the quad's top edge samples v = 1 and its bottom
    // edge 1 - 1 = 0.
    pBlits->DrawRectUV(OvRGBA(255, 255, 255, 255), OvVector3(0.0f, 0.0f, 0.0f), OV_SFX_SCREEN, OV_SFX_SCREEN,
                       upright);
}
