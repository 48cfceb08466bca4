/*
 * Softens the manager's glow texture and lays it over the frame, in two halves that run at
 * different times. Draw goes to OnGlowMethod1, which shrinks the texture into two pooled levels,
 * blurs each through DoGlow and adds both back with the glow texture bound as target.
 * CompositeGlowTexture comes later: it ends that binding and draws the texture over the frame, so
 * the BeginRender of one method is paired with the EndRender of the other. Both share the
 * composite material and set its constant, texture and pass state anew before drawing.
 */
#include "render/post/OvSgGlow.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvClassId.h"
#include "render/OvRenderBackEnd.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvWindowManager.h"
#include "render/post/OvSfxManager.h"
#include "render/post/OvSfxPasses.h"
#include "render/post/OvSgBloom.h"

OV_RTTI OvDefGlow::s_Rtti(OV_CLASS_KIND_NODE, "OvDefGlow", &OvDefNode::s_Rtti, OvMakeClassId("OGLD"), 0,
                          sizeof(OvDefGlow), &OvSfxManager::s_pInstance, &OvNewObject<OvDefGlow>);
OV_RTTI OvSgGlow::s_Rtti(OV_CLASS_KIND_NODE, "OvSgGlow", &OvSgNode::s_Rtti, OvMakeClassId("OGLI"), 0,
                         sizeof(OvSgGlow), &OvSfxManager::s_pInstance, &OvNewObject<OvSgGlow>);

namespace
{
// The fixed curve of the glow's blur.
constexpr float kMean = 0.0f;
constexpr float kWidth = 0.8f;
constexpr float kScale = 0.4f;
constexpr uint32_t kSamplerFields = 0x3Fu;
constexpr uint32_t kSamplerLinear = 0x2Au;

// Gives null when no material can be made. The 2D program is only a starting state for the
// composite material, whose passes name their own program before each draw.
OvDefMaterialNode* MakeMaterial(uint32_t uiBlend)
{
    OvDefMaterialNode* pMaterial = OvSfxCreateMaterial();
    if (pMaterial)
        OvSfxSetPassState(pMaterial, uiBlend, OV_GENERAL_PROGRAM_2D);
    return pMaterial;
}
}  // namespace

void OvDefGlow::DeclareAttributes(OvAttribute*, OvMenu*)
{
    SetSfxIcons(s_Rtti);
}

OvSgGlow::OvSgGlow()
{
    SetName("OvSgGlow");
}

OvSgGlow::~OvSgGlow()
{
    OvSfxReleaseMaterial(m_pCompositeMaterial);
    OvSfxReleaseMaterial(m_pBlurMaterial);
}

void OvSgGlow::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    OvDefScreenEffect::SetSfxIcons(s_Rtti);
    if (!pRoot)
        return;
    const OvAttributeType u32 = MakeAttributeType(ATTR_TYPE_U32, 0, 0xFFFFFFFFu);
    const OvAttributeType colour = MakeAttributeType(ATTR_TYPE_RGBA | (ATTR_WIDGET_BUTTON << ATTR_WIDGET_SHIFT));
    pRoot->AddAttribute("GlowLevels", u32, &GlowLevels);
    pRoot->AddAttribute("StartLevel", u32, &StartLevel);
    pRoot->AddAttribute("GlowGridSet", u32, &GlowGridSet);
    pRoot->AddAttribute("GlowColour", colour, &GlowColour);
    pRoot->AddAttribute("AccumuateGlowColour", colour, &AccumuateGlowColour);
    pRoot->AddAttribute("FinalGlowColour", colour, &FinalGlowColour);
}

int OvSgGlow::CreateRuntimeData()
{
    // The base result is not consulted, and 1 is returned even without materials; the passes test
    // for a missing one themselves.
    OvSgNode::CreateRuntimeData();
    OvSfxReleaseMaterial(m_pBlurMaterial);
    m_pBlurMaterial = MakeMaterial(OV_BLEND_OVER);
    OvSfxReleaseMaterial(m_pCompositeMaterial);
    m_pCompositeMaterial = MakeMaterial(OV_BLEND_ADD);
    // The blur uses both constants, texel size in 0 and weights in 1; the composite passes write
    // only 0, the colour.
    for (OvDefMaterialNode* pMaterial : {m_pCompositeMaterial, m_pBlurMaterial})
    {
        OvSfxAppendConstant(pMaterial, 0);
        OvSfxAppendConstant(pMaterial, 1);
    }
    return 1;
}

void OvSgGlow::DeleteRuntimeData()
{
    OvSgNode::DeleteRuntimeData();
    OvSfxReleaseMaterial(m_pBlurMaterial);
    OvSfxReleaseMaterial(m_pCompositeMaterial);
}

void OvSgGlow::Render()
{
    if (!OvSfxSkipSubmission(OV_SKIP_TEXTURES_OFF | OV_SKIP_SUPPRESSED, nullptr))
        OvSfxSubmit(this, OV_QUEUE_PRE_DOF);
}

void OvSgGlow::Draw(void*)
{
    if (!OvSfxTexturesOff())
        OnGlowMethod1();
}

void OvSgGlow::DoGlow(OvDefRenderTargetTextureNode* pTexture, uint32_t uiPasses)
{
    OvGetRenderBackEnd()->Trace(4, "%s\n", "OvSgGlow::DoGlow");
    const uint32_t uiWidth = OvSfxWidth(pTexture);
    const uint32_t uiHeight = OvSfxHeight(pTexture);
    // A zero size would also divide by zero in the texel size below.
    if (!m_pBlurMaterial || uiWidth == 0 || uiHeight == 0)
        return;
    // The pool may have no scratch to give: then the texture stays unblurred.
    OvDefRenderTargetTextureNode* pScratch = OvSfxPooledTarget(OV_SFX_SCRATCH_CATEGORY, uiWidth, uiHeight);
    OvSfxSetSampling(pScratch, kSamplerFields, kSamplerLinear);
    OvSfxSetSampling(pTexture, kSamplerFields, kSamplerLinear);
    float afWeights[4];
    // Samples the curve at 0.25, 0.5, 0.75 and 1.0 and scales each by 0.4. The four weights serve
    // the taps beside the centre; the centre's own weight is not among them.
    for (uint32_t i = 0; i < 4; ++i)
        afWeights[i] = kScale * OvSgBloom::GaussianWeight(0.25f * float(i + 1), kMean, kWidth);
    SetGLColourMask(0xFu);
    // One texel in texture coordinates: a 960 by 540 level gives 1/960 and 1/540.
    OvSfxSetValue(m_pBlurMaterial, 0, OvVector4(1.0f / float(uiWidth), 1.0f / float(uiHeight), 0.0f, 0.0f));
    OvSfxSetValue(m_pBlurMaterial, 1, OvVector4(afWeights[0], afWeights[1], afWeights[2], afWeights[3]));
    OvSfxSeparableBlur(m_pBlurMaterial, pTexture, pScratch, uiPasses);
}

void OvSgGlow::OnGlowMethod1()
{
    OvGetRenderBackEnd()->Trace(4, "%s\n", "OvSgGlow::OnGlowMethod1");
    OvSfxManager* pSfx = OvSfxManager::Get();
    // Integer halving rounds down: a target 1366 wide gives levels of 683 and 341.
    const uint32_t uiWidth = OvWindowManager::GetCurrentTargetWidth() / 2;
    const uint32_t uiHeight = OvWindowManager::GetCurrentTargetHeight() / 2;
    OvDefRenderTargetTextureNode* pHalf = OvSfxPooledTarget(OV_SFX_LEVEL_CATEGORY, uiWidth, uiHeight);
    OvDefRenderTargetTextureNode* pQuarter = OvSfxPooledTarget(OV_SFX_LEVEL_CATEGORY, uiWidth / 2, uiHeight / 2);
    // Everything is tested before the first blit, so a missing piece leaves the glow texture
    // unchanged and unbound.
    if (!pHalf || !pQuarter || !pSfx || !pSfx->m_pGlowTexture || !m_pCompositeMaterial)
        return;
    // The glow texture's alpha is whatever the glow list's materials wrote, no
    // coverage: the half level takes its colour outright.
    OvSfxBlitUpright(pSfx->m_pGlowTexture, pHalf, OV_BLEND_OVER_NO_ALPHA);
    DoGlow(pHalf, 1);
    // The quarter level is taken from the half level after its blur, so the second blur widens the
    // first.
    OvSfxBlitUpright(pHalf, pQuarter, OV_BLEND_OVER);
    DoGlow(pQuarter, 1);
    // Bound only now, because the blit above still had to read this texture. It stays bound on
    // return.
    pSfx->m_pGlowTexture->BeginRender(0);
    const OvVector4 colour(m_afCompositeColour[0], m_afCompositeColour[1], m_afCompositeColour[2],
                           m_afCompositeColour[3]);
    for (OvDefRenderTargetTextureNode* pLevel : {pHalf, pQuarter})
    {
        OvSfxSetValue(m_pCompositeMaterial, 0, colour);
        m_pCompositeMaterial->SetTexture(pLevel);
        OvSfxSetPassState(m_pCompositeMaterial, OV_BLEND_ADD, OV_SFX_PROGRAM_BLOOM_COMPOSITE);
        m_pCompositeMaterial->Apply();
        OvSfxDrawQuadInto(nullptr, OvVector4(0.0f, 0.0f, 0.0f, 0.0f));
    }
    // Keeps no pointer to a pooled target in the material between frames.
    m_pCompositeMaterial->SetTexture(nullptr);
}

void OvSgGlow::CompositeGlowTexture()
{
    OvSfxManager* pSfx = OvSfxManager::Get();
    if (OvSfxTexturesOff() || !pSfx || !pSfx->m_pGlowTexture || !m_pCompositeMaterial)
        return;
    // Must come before the texture is sampled: it cannot be read while it is still the render
    // target, and the quad below has to land in the frame.
    pSfx->m_pGlowTexture->EndRender();
    OvSfxSetValue(m_pCompositeMaterial, 0,
                  OvVector4(m_afCompositeColour[0], m_afCompositeColour[1], m_afCompositeColour[2],
                            m_afCompositeColour[3]));
    m_pCompositeMaterial->SetTexture(pSfx->m_pGlowTexture);
    OvSfxSetPassState(m_pCompositeMaterial, OV_BLEND_ADD, OV_SFX_PROGRAM_BLOOM_COMPOSITE);
    m_pCompositeMaterial->Apply();
    OvSfxSetSampling(pSfx->m_pGlowTexture, kSamplerFields, kSamplerLinear);
    OvSfxDrawQuadInto(nullptr, OvVector4(0.0f, 0.0f, 0.0f, 0.0f));
    m_pCompositeMaterial->SetTexture(nullptr);
}
