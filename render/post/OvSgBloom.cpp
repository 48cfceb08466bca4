/*
 * Spreads the picture collected in the manager's bloom texture over the frame. Render queues the
 * node; Draw shrinks the texture step by step into four pooled targets, blurs each with BlurLevel
 * before it feeds the next, and adds all four to the frame. Bloom nodes share the window's armed
 * bit: it must be set before Draw, and the first Draw that finds bloom sources clears it.
 * CreateRuntimeData must have made the composite material, or nothing is added.
 */
#include "render/post/OvSgBloom.h"

#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvClassId.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvGLBlitManager.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvWindowManager.h"
#include "render/post/OvSfxManager.h"
#include "render/post/OvSfxPasses.h"

OV_RTTI OvDefBloom::s_Rtti(OV_CLASS_KIND_NODE, "OvDefBloom", &OvDefNode::s_Rtti, OvMakeClassId("OXBB"), 0,
                           sizeof(OvDefBloom), &OvSfxManager::s_pInstance, &OvNewObject<OvDefBloom>);
OV_RTTI OvSgBloom::s_Rtti(OV_CLASS_KIND_NODE, "OvSgBloom", &OvSgNode::s_Rtti, OvMakeClassId("OXBb"), 0,
                          sizeof(OvSgBloom), &OvSfxManager::s_pInstance, &OvNewObject<OvSgBloom>);

namespace
{
constexpr uint32_t kLevels = 4;
constexpr uint32_t kMinWidth = 15;
constexpr uint32_t kSamplerLowSix = 0x3Fu;
constexpr uint32_t kSamplerLinear = 0x2Au;

// Appends constant slots 0 and 1 so that they exist when a pass sets them; BlurLevel fills both,
// the composite only slot 0. A null result is stored by the caller and tested at draw time.
OvDefMaterialNode* MakeMaterial(uint32_t uiBlend, uint32_t uiIndex)
{
    OvDefMaterialNode* pMaterial = OvSfxCreateMaterial();
    if (!pMaterial)
        return nullptr;
    OvSfxSetPassState(pMaterial, uiBlend, uiIndex);
    OvSfxAppendConstant(pMaterial, 0);
    OvSfxAppendConstant(pMaterial, 1);
    return pMaterial;
}
}  // namespace

// The shifts drop remainders: 1920 by 1080 gives 240 by 135, 120 by 67, 60 by 33 and 30 by 16 for
// levels 0 to 3. Small sizes can reach 0, such as a width of 32 at level 3, and BlurLevel then
// leaves that level alone.
OvSfxBloomLevelSize OvSfxBloomLevel(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiLevel)
{
    return OvSfxBloomLevelSize{uiWidth >> (3 + uiLevel), (uiHeight >> 3) >> uiLevel};
}

void OvDefBloom::DeclareAttributes(OvAttribute*, OvMenu*)
{
    SetSfxIcons(s_Rtti);
}

OvSgBloom::OvSgBloom()
{
    SetName("OvSgBloom");
}

OvSgBloom::~OvSgBloom()
{
    OvSfxReleaseMaterial(m_pBlurMaterial);
    OvSfxReleaseMaterial(m_pCompositeMaterial);
}

void OvSgBloom::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    OvDefScreenEffect::SetSfxIcons(s_Rtti);
    if (!pRoot)
        return;
    pRoot->AddAttribute("BloomLevels", MakeAttributeType(ATTR_TYPE_U32), &BloomLevels);
    pRoot->AddAttribute("StartLevel", MakeAttributeType(ATTR_TYPE_U32), &StartLevel);
    pRoot->AddAttribute("FinalBloomColourM1", MakeAttributeType(ATTR_TYPE_FRGBA), &FinalBloomColourM1);
}

int OvSgBloom::CreateRuntimeData()
{
    if (!OvSgNode::CreateRuntimeData())
        return 0;
    OvSfxReleaseMaterial(m_pBlurMaterial);
    OvSfxReleaseMaterial(m_pCompositeMaterial);
    m_pBlurMaterial = MakeMaterial(OV_BLEND_OVER, OV_SFX_PROGRAM_BLUR_H);
    m_pCompositeMaterial = MakeMaterial(OV_BLEND_ADD, OV_SFX_PROGRAM_BLOOM_COMPOSITE);
    return 1;
}

void OvSgBloom::Render()
{
    const OvSfxManager* pSfx = OvSfxManager::Get();
    if (!OvSfxSkipSubmission(OV_SKIP_SUPPRESSED | OV_SKIP_SWITCH | OV_SKIP_TEXTURES_OFF,
                             pSfx ? &pSfx->m_uiEnableBloom : nullptr))
        OvSfxSubmit(this, OV_QUEUE_PRE_DOF);
}

float OvSgBloom::GaussianWeight(float fX, float fMean, float fWidth)
{
    const float fTwoPi = 6.2831855f;
    const float fVariance = fWidth * fWidth;
    const float fD = fX - fMean;
    return std::exp(-(fD * fD) / (2.0f * fVariance)) / std::sqrt(fTwoPi * fVariance);
}

void OvSgBloom::BlurLevel(OvDefRenderTargetTextureNode* pLevel, uint32_t uiPasses)
{
    const uint32_t uiWidth = OvSfxWidth(pLevel);
    const uint32_t uiHeight = OvSfxHeight(pLevel);
    OvDefRenderTargetTextureNode* pScratch = OvSfxPooledTarget(OV_SFX_SCRATCH_CATEGORY, uiWidth, uiHeight);
    if (!pScratch || !m_pBlurMaterial || uiWidth == 0 || uiHeight == 0)
        return;
    OvSfxSetSampling(pScratch, kSamplerLowSix, kSamplerLinear);
    OvSfxSetSampling(pLevel, kSamplerLowSix, kSamplerLinear);
    // Weights for the distances 0.25, 0.5, 0.75 and 1.0. With the default scale 0.4, mean 0 and
    // width 0.8 they come to about 0.19, 0.16, 0.13 and 0.09. The width must not be 0, since
    // GaussianWeight divides by its square.
    float afWeights[4];
    for (uint32_t i = 0; i < 4; ++i)
        afWeights[i] = m_fWeightScale * GaussianWeight(0.25f * float(i + 1), m_fGaussianMean, m_fGaussianWidth);
    SetGLColourMask(0xFu);
    OvSfxSetValue(m_pBlurMaterial, 0, OvVector4(1.0f / float(uiWidth), 1.0f / float(uiHeight), 0.0f, 0.0f));
    OvSfxSetValue(m_pBlurMaterial, 1, OvVector4(afWeights[0], afWeights[1], afWeights[2], afWeights[3]));
    OvSfxSeparableBlur(m_pBlurMaterial, pLevel, pScratch, uiPasses);
}

void OvSgBloom::Draw(void*)
{
    OvSfxManager* pSfx = OvSfxManager::Get();
    OvWindowDisplayLists* pWindow = OvSfxDrawnWindow();
    if (!pWindow || (pWindow->GetFlags() & OV_WINDOW_BLOOM_ARMED) == 0 || pWindow->m_bBloomSources == 0)
        return;
    // The first bloom drawn for the window this frame composites; the others find it disarmed.
    pWindow->SetFlags(0, OV_WINDOW_BLOOM_ARMED);
    OvBlitManager* pBlits = OvBlitManager::Get();
    if (!pSfx || !pSfx->m_pBloomTexture || !m_pCompositeMaterial || !pBlits)
        return;
    const uint32_t uiWidth = OvWindowManager::GetCurrentTargetWidth();
    const uint32_t uiHeight = OvWindowManager::GetCurrentTargetHeight();
    if (uiWidth <= kMinWidth)
        return;
    // All four targets are fetched before anything is drawn, so a missing one leaves the frame
    // untouched instead of partly composited.
    OvDefRenderTargetTextureNode* apLevels[kLevels] = {};
    for (uint32_t i = 0; i < kLevels; ++i)
    {
        const OvSfxBloomLevelSize size = OvSfxBloomLevel(uiWidth, uiHeight, i);
        apLevels[i] = OvSfxPooledTarget(OV_SFX_LEVEL_CATEGORY, size.m_uiWidth, size.m_uiHeight);
        if (!apLevels[i])
            return;
    }
    // The bloom texture's alpha is no coverage (the filter never writes it and the
    // bloom list's geometry may leave it 0), so each level takes the colour outright.
    OvDefTextureNode* pSource = pSfx->m_pBloomTexture;
    // Each level reads the already blurred one before it, so the blur widens down the chain. The
    // order is fixed: a later level drawn first would read a target not yet filled.
    for (OvDefRenderTargetTextureNode* pLevel : apLevels)
    {
        OvSfxBlitUpright(pSource, pLevel, OV_BLEND_OVER_NO_ALPHA);
        BlurLevel(pLevel, 1);
        pSource = pLevel;
    }
    const OvVector4 tint(FinalBloomColourM1.r, FinalBloomColourM1.g, FinalBloomColourM1.b, FinalBloomColourM1.a);
    // The blend is additive, so the four quads sum on the frame. The tint is read from the node at
    // each Draw, so an edited FinalBloomColourM1 takes effect without rebuilding the material.
    for (OvDefRenderTargetTextureNode* pLevel : apLevels)
    {
        OvSfxSetValue(m_pCompositeMaterial, 0, tint);
        m_pCompositeMaterial->SetTexture(pLevel);
        OvSfxSetPassState(m_pCompositeMaterial, OV_BLEND_ADD, OV_SFX_PROGRAM_BLOOM_COMPOSITE);
        m_pCompositeMaterial->Apply();
        OvSfxDrawQuadInto(nullptr, OvVector4(0.0f, 0.0f, 0.0f, 0.0f));
    }
    // Leaves no pooled target in the material between frames.
    m_pCompositeMaterial->SetTexture(nullptr);
}
