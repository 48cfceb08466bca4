/*
 * Lays a blurred glow of the frame's bright parts over the frame. Render decides whether the node
 * is queued; Draw then measures the luminance, gets the blurred bright parts back as a pooled
 * target and composites them with one quad. One material serves all of these steps, so the
 * composite sets stages, blend and program afresh, and Draw resets both texture stages at the end.
 * CreateRuntimeData has to run first, because Draw returns without that material.
 */
#include "render/post/OvSgAdaptiveGlare.h"

#include "core/OV_RTTI.h"
#include "core/OvClassId.h"
#include "render/OvRenderBackEnd.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvGLBlitManager.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvWindowManager.h"
#include "render/post/OvSfxManager.h"
#include "render/post/OvSfxPasses.h"
#include "render/post/OvSgBloomFilter.h"

OV_RTTI OvDefAdaptiveGlare::s_Rtti(OV_CLASS_KIND_NODE, "OvDefAdaptiveGlare", &OvDefNode::s_Rtti,
                                   OvMakeClassId("OXGF"), 0, sizeof(OvDefAdaptiveGlare), &OvSfxManager::s_pInstance,
                                   &OvNewObject<OvDefAdaptiveGlare>);
OV_RTTI OvSgAdaptiveGlare::s_Rtti(OV_CLASS_KIND_NODE, "OvSgAdaptiveGlare", &OvSgNode::s_Rtti, OvMakeClassId("OXGf"), 0,
                                  sizeof(OvSgAdaptiveGlare), &OvSfxManager::s_pInstance,
                                  &OvNewObject<OvSgAdaptiveGlare>);

namespace
{
constexpr uint32_t kDivisor = 4;
constexpr uint32_t kStages = 2;

// Truncates rather than rounds: 0.5 gives 127.5 and so 127, while 1.0 and above give 255. The
// negated comparison also turns a NaN, for which every ordered comparison is false, into 0 before
// it can reach the cast, where it would be undefined.
uint8_t Byte(float fValue)
{
    const float fScaled = fValue * 255.0f;
    if (!(fScaled > 0.0f))
        return 0;
    return fScaled >= 255.0f ? 255 : uint8_t(fScaled);
}
}  // namespace

void OvDefAdaptiveGlare::DeclareAttributes(OvAttribute*, OvMenu*)
{
    SetSfxIcons(s_Rtti);
}

OvSgAdaptiveGlare::OvSgAdaptiveGlare()
{
    SetName("OvSgAdaptiveGlare");
}

OvSgAdaptiveGlare::~OvSgAdaptiveGlare()
{
    OvSfxReleaseMaterial(m_pGlareMaterial);
}

void OvSgAdaptiveGlare::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    OvDefScreenEffect::SetSfxIcons(s_Rtti);
    OvSfxDeclareThresholdAttributes(pRoot, &ThresholdMin, &MulInR);
}

int OvSgAdaptiveGlare::CreateRuntimeData()
{
    if (!OvSgNode::CreateRuntimeData())
        return 0;
    // Dropping the old material first lets this run again without losing a reference. When no new
    // one can be made the result is still 1; Draw finds the null pointer and returns.
    OvSfxReleaseMaterial(m_pGlareMaterial);
    m_pGlareMaterial = OvSfxCreateMaterial();
    if (!m_pGlareMaterial)
        return 1;
    m_pGlareMaterial->AddStage();
    const OvTextureManager* pTextures = OvTextureManager::Get();
    m_pGlareMaterial->SetStageTexture(1, pTextures ? pTextures->GetNullWhite() : nullptr);
    // Index 4 of whichever table the new material names.
    const uint32_t uiTable = m_pGlareMaterial->m_Key.GetListBit();
    OvSfxSetPassState(m_pGlareMaterial, OV_BLEND_OVER, OV_GENERAL_PROGRAM_2D);
    OvSfxSetProgram(m_pGlareMaterial, uiTable, OV_GENERAL_PROGRAM_2D);
    OvSfxAppendConstant(m_pGlareMaterial, 0);
    OvSfxAppendConstant(m_pGlareMaterial, 1);
    return 1;
}

void OvSgAdaptiveGlare::DeleteRuntimeData()
{
    OvSfxReleaseMaterial(m_pGlareMaterial);
    OvSgNode::DeleteRuntimeData();
}

void OvSgAdaptiveGlare::Render()
{
    const OvSfxManager* pSfx = OvSfxManager::Get();
    if (!OvSfxSkipSubmission(OV_SKIP_SUPPRESSED | OV_SKIP_SWITCH, pSfx ? &pSfx->m_uiEnableAdaptiveGlare : nullptr))
        OvSfxSubmit(this, OV_QUEUE_POST_ACCUMULATE);
}

OvRGBA OvSgAdaptiveGlare::GlareColourBytes(const float (&afColour)[4])
{
    return OvRGBA(Byte(afColour[0]), Byte(afColour[1]), Byte(afColour[2]), Byte(afColour[3]));
}

void OvSgAdaptiveGlare::MeasureLuminance()
{
    OvSfxMeasureLuminance(m_pGlareMaterial, m_afAdaptation[1], m_afAdaptation[2], kStages);
}

void OvSgAdaptiveGlare::Draw(void*)
{
    const OvSfxManager* pSfx = OvSfxManager::Get();
    OvWindowDisplayLists* pWindow = OvSfxDrawnWindow();
    const OvSgWindowNodeBase* pNode = OvSfxWindowNode(pWindow);
    if (!pSfx || pSfx->m_uiEnableAdaptiveBloom == 0 || OvSfxIsSuppressed(pWindow) ||
        (pNode && pNode->GetRenderTarget()) || !m_pGlareMaterial)
        return;
    // Must precede the bright pass, which weights the frame by the adapted luminance.
    // MeasureLuminance returns nothing, so its 1 by 1 result is looked up by category and size.
    MeasureLuminance();
    OvDefRenderTargetTextureNode* pL1 = OvSfxPooledTarget(OV_SFX_LUMINANCE_CATEGORY, 1, 1);
    const OvVector4 extract(m_afExtract[0], m_afExtract[1], m_afExtract[2], m_afExtract[3]);
    const OvVector4 adaptation(m_afAdaptation[0], m_afAdaptation[1], m_afAdaptation[2], m_afAdaptation[3]);
    OvDefRenderTargetTextureNode* pGlare =
        OvSfxBrightPass(m_pGlareMaterial, pL1, kDivisor, extract, adaptation, kStages);
    OvBlitManager* pBlits = OvBlitManager::Get();
    if (!pGlare || !pBlits)
        return;
    const OvRGBA colour = GlareColourBytes(m_afGlareColour);
    const OvVector3 origin(0.0f, 0.0f, 0.0f);
    // Two ways to composite. With the default 1.0 the glare alone is added to the frame by
    // blending. With 0 the frame is first copied to a pooled target and the composite program's
    // result replaces it; the copy is needed because a program cannot sample the target it draws
    // into.
    if (m_afAdaptation[3] != 0.0f)
    {
        m_pGlareMaterial->SetStageTexture(0, pGlare);
        OvSfxSetPassState(m_pGlareMaterial, OV_BLEND_ADD_NO_ALPHA, OV_GENERAL_PROGRAM_2D);
        OvSfxSetProgram(m_pGlareMaterial, 0, OV_GENERAL_PROGRAM_2D);
    }
    else
    {
        OvDefRenderTargetTextureNode* pFrame =
            OvSfxPooledTarget(OV_SFX_LEVEL_CATEGORY, OvWindowManager::GetCurrentTargetWidth(),
                              OvWindowManager::GetCurrentTargetHeight());
        if (!pFrame)
            return;
        OvGetRenderBackEnd()->CopyScreenToTexture(pFrame);
        m_pGlareMaterial->SetStageTexture(0, pGlare);
        m_pGlareMaterial->SetStageTexture(1, pFrame);
        OvSfxSetPassState(m_pGlareMaterial, OV_BLEND_OVER_NO_ALPHA, OV_SFX_PROGRAM_GLARE_COMPOSITE);
    }
    m_pGlareMaterial->Apply();
    SetGLColourMask(0xFu);
    if (m_afAdaptation[3] != 0.0f)
        // The general 2D program samples as the blits do: v runs bottom up to stay upright.
        pBlits->DrawRectUV(colour, origin, OV_SFX_SCREEN, OV_SFX_SCREEN, OvBlitRect{0.0f, 1.0f, 1.0f, -1.0f});
    else
        pBlits->DrawRect(colour, origin, OV_SFX_SCREEN, OV_SFX_SCREEN);
    // Takes the pooled targets out of the material and gives stage 1 back the white texture from
    // CreateRuntimeData, which the additive path expects to find there.
    m_pGlareMaterial->SetStageTexture(0, nullptr);
    const OvTextureManager* pTextures = OvTextureManager::Get();
    m_pGlareMaterial->SetStageTexture(1, pTextures ? pTextures->GetNullWhite() : nullptr);
}
