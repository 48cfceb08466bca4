/*
 * Runs full-screen material passes between pooled render targets, for effects that need a blurred
 * or bright copy of the frame. A pass stores its constants and source textures in the material,
 * sets blend state and program, applies the material and then draws one quad, so Apply has to
 * follow the last change. The luminance chain runs before the bright pass, which takes its 1 by 1
 * result as an input and passes a null on to its own caller.
 */
#include "render/post/OvSfxPasses.h"

#include "render/OvRenderBackEnd.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvGLBlitManager.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvWindowManager.h"
#include "render/post/OvScreenEffect.h"

namespace
{
constexpr uint32_t kAllChannels = 0xFu;
constexpr uint32_t kAlways = 7;
const OvRGBA kWhite(255, 255, 255, 255);

OvVector3 Origin(const OvVector4& origin)
{
    return OvVector3(origin.x, origin.y, origin.z);
}
}  // namespace

// The field is cleared before the release, so code run by the release can't reach the material
// through it, and a second call finds null and does nothing.
void OvSfxReleaseMaterial(OvDefMaterialNode*& rpMaterial)
{
    OvDefMaterialNode* pMaterial = rpMaterial;
    rpMaterial = nullptr;
    if (pMaterial)
        OvNodeBase::Release(pMaterial);
}

OvDefRenderTargetTextureNode* OvSfxPooledTarget(uint32_t uiCategory, uint32_t uiWidth, uint32_t uiHeight)
{
    // The cast also turns a null answer, or a node of another kind, into null; callers test only
    // for that.
    return dynamic_cast<OvDefRenderTargetTextureNode*>(
        OvGetRenderBackEnd()->GetScreenTarget(uiCategory, uiWidth, uiHeight, 0));
}

uint32_t OvSfxWidth(const OvDefTextureNode* pTexture)
{
    const OvResTexture* pResource = pTexture ? pTexture->GetResource() : nullptr;
    return pResource ? pResource->m_uiWidth : 0;
}

uint32_t OvSfxHeight(const OvDefTextureNode* pTexture)
{
    const OvResTexture* pResource = pTexture ? pTexture->GetResource() : nullptr;
    return pResource ? pResource->m_uiHeight : 0;
}

OvVector4 OvSfxTexelOffset(const OvDefTextureNode* pTexture)
{
    const OvResTexture* pResource = pTexture ? pTexture->GetResource() : nullptr;
    return pResource ? pResource->GetTexelOffset() : OvVector4(0.0f, 0.0f, 0.0f, 0.0f);
}

void OvSfxSetSampling(OvDefTextureNode* pTexture, uint32_t uiMask, uint32_t uiValue)
{
    // Bits of uiValue outside the mask are dropped. With flags 1011, mask 0110 and value 0100
    // (binary), 1001 is kept and the result is 1101.
    if (pTexture)
        pTexture->m_uiSamplerFlags = (pTexture->m_uiSamplerFlags & ~uiMask) | (uiValue & uiMask);
}

void OvSfxBlitUpright(OvDefTextureNode* pSource, OvDefRenderTargetTextureNode* pTarget, uint32_t uiBlend)
{
    OvBlitManager* pBlits = OvBlitManager::Get();
    if (!pBlits || !pSource || !pTarget)
        return;
    const OvVector4 origin = OvSfxTexelOffset(pTarget);
    pBlits->BlitTextureRegion(pSource, pTarget, uiBlend, kWhite, Origin(origin), OV_SFX_SCREEN, OV_SFX_SCREEN,
                              OvBlitRect{0.0f, 1.0f, 1.0f, -1.0f}, 0, kAllChannels);
    // The blit manager's material serves other blits too, so it must not go on naming this source
    // after the copy.
    if (OvDefMaterialNode* pMaterial = pBlits->GetBlitMaterial())
        pMaterial->SetTexture(nullptr);
}

// An index past the material's constants is ignored. A stored value stays until it is overwritten,
// and the luminance and bright passes below both write slots 0 and 1, so a caller must store its
// own values after them.
void OvSfxSetValue(OvDefMaterialNode* pMaterial, uint32_t uiIndex, const OvVector4& value)
{
    if (pMaterial && uiIndex < pMaterial->m_FragmentUserData.size())
        pMaterial->m_FragmentUserData[uiIndex].SetRenderValue(value);
}

void OvSfxSetSubmitValue(OvDefMaterialNode* pMaterial, uint32_t uiIndex, const OvVector4& value)
{
    if (pMaterial && uiIndex < pMaterial->m_FragmentUserData.size())
        pMaterial->m_FragmentUserData[uiIndex].SetUpdateValue(value);
}

// The caller applies the material first; nothing here does. The target is not cleared, so a
// blending material mixes with what it already holds.
void OvSfxDrawQuadInto(OvDefRenderTargetTextureNode* pTarget, const OvVector4& origin)
{
    OvBlitManager* pBlits = OvBlitManager::Get();
    if (!pBlits)
        return;
    if (pTarget)
        pTarget->BeginRender(0);
    pBlits->DrawRect(kWhite, Origin(origin), OV_SFX_SCREEN, OV_SFX_SCREEN);
    if (pTarget)
        pTarget->EndRender();
}

// Changes only the material's fields, so each caller applies it afterwards. Blending is switched
// on even for plain copies, because the blend function chosen by uiBlend decides how the quad
// meets the old content.
void OvSfxSetPassState(OvDefMaterialNode* pMaterial, uint32_t uiBlend, uint32_t uiIndex)
{
    if (!pMaterial)
        return;
    pMaterial->m_BasicState_m_uiState |= OV_MS_ALPHA_BLEND;
    pMaterial->m_BasicState_m_uiState &= ~(OV_MS_ALPHA_TEST | OV_MS_DEPTH_WRITE | OV_MS_DEPTH);
    pMaterial->SetStateBits(OV_MS_ALPHA_FUNC_SHIFT, 3, kAlways);
    pMaterial->SetStateBits(OV_MS_DEPTH_FUNC_SHIFT, 3, kAlways);
    OvSfxSetBlend(pMaterial, uiBlend);
    OvSfxSetProgram(pMaterial, OV_SHADER_CUSTOM_LIST, uiIndex);
}

// Each round reads one target while drawing the other, so no target is sampled while it is
// written, and the result always ends in pLevel. Three passes make six draws; zero passes leave
// pLevel as it was and only clear the material's texture. The quad origin comes from pLevel and is
// used for both targets, so pScratch should match it in size.
void OvSfxSeparableBlur(OvDefMaterialNode* pMaterial, OvDefRenderTargetTextureNode* pLevel,
                        OvDefRenderTargetTextureNode* pScratch, uint32_t uiPasses)
{
    if (!pMaterial || !pLevel || !pScratch)
        return;
    const OvVector4 origin = OvSfxTexelOffset(pLevel);
    for (uint32_t i = 0; i < uiPasses; ++i)
    {
        pMaterial->SetTexture(pLevel);
        OvSfxSetPassState(pMaterial, OV_BLEND_OVER, OV_SFX_PROGRAM_BLUR_H);
        pMaterial->Apply();
        SetGLColourMask(kAllChannels);
        OvSfxDrawQuadInto(pScratch, origin);
        pMaterial->SetTexture(pScratch);
        OvSfxSetPassState(pMaterial, OV_BLEND_OVER, OV_SFX_PROGRAM_BLUR_V);
        pMaterial->Apply();
        OvSfxDrawQuadInto(pLevel, origin);
    }
    // The material holds no pooled target between frames.
    pMaterial->SetTexture(nullptr);
}

OvVector4 OvSfxFixedTapWeights()
{
    // The four weights add up to 0.656 and count on both sides of the centre tap: 2 x 0.656 +
    // 0.1995 = 1.5115. They are not normalised, so a flat area gains about 1.51 per direction and
    // 2.28 after both, before any clamping.
    return OvVector4(0.312f, 0.234f, 0.094f, 0.016f);
}

namespace
{
void ClearStages(OvDefMaterialNode* pMaterial, uint32_t uiFrom, uint32_t uiStages)
{
    // Stages the material doesn't have are skipped. Emptying the rest keeps textures of an earlier
    // pass from staying set. pMaterial must not be null; both callers test it first.
    for (uint32_t i = uiFrom; i < uiStages && i < pMaterial->GetStageCount(); ++i)
        pMaterial->SetStageTexture(i, nullptr);
}
}  // namespace

OvDefRenderTargetTextureNode* OvSfxMeasureLuminance(OvDefMaterialNode* pMaterial, float fRate, float fUnused,
                                                   uint32_t uiStages)
{
    OvDefRenderTargetTextureNode* pL8 = OvSfxPooledTarget(OV_SFX_LUMINANCE_CATEGORY, 8, 8);
    OvDefRenderTargetTextureNode* pL4 = OvSfxPooledTarget(OV_SFX_LUMINANCE_CATEGORY, 4, 4);
    OvDefRenderTargetTextureNode* pL2 = OvSfxPooledTarget(OV_SFX_LUMINANCE_CATEGORY, 2, 2);
    OvDefRenderTargetTextureNode* pL1 = OvSfxPooledTarget(OV_SFX_LUMINANCE_CATEGORY, 1, 1);
    // All four targets are checked before the first copy, so a missing one leaves the adapted
    // value of earlier frames untouched.
    if (!pMaterial || !pL8 || !pL4 || !pL2 || !pL1)
        return nullptr;
    OvGetRenderBackEnd()->CopyScreenToTexture(pL8);
    OvSfxBlitUpright(pL8, pL4, OV_BLEND_OVER_NO_ALPHA);
    OvSfxBlitUpright(pL4, pL2, OV_BLEND_OVER_NO_ALPHA);
    // fRate goes into the fourth component and sets how far the stored value moves. At a rate of
    // 0.1, a stored 0.5 and a measured 0.7 give 0.5 + 0.1 x 0.2 = 0.52.
    OvSfxSetValue(pMaterial, 0, OvVector4(0.5f, 0.5f, 0.0f, fRate));
    // The first three numbers are the usual red, green and blue luma weights and add up to 1, so
    // white measures as 1.
    OvSfxSetValue(pMaterial, 1, OvVector4(0.3f, 0.59f, 0.11f, fUnused));
    pMaterial->SetStageTexture(0, pL2);
    ClearStages(pMaterial, 1, uiStages);
    OvSfxSetPassState(pMaterial, OV_BLEND_OVER, OV_SFX_PROGRAM_LUMINANCE);
    pMaterial->Apply();
    SetGLColourMask(kAllChannels);
    // Drawn without a clear: the old content of pL1 is the other half of the blend, and clearing
    // it would lose the adaptation.
    OvSfxDrawQuadInto(pL1, OvVector4(0.0f, 0.0f, 0.0f, 0.0f));
    return pL1;
}

OvDefRenderTargetTextureNode* OvSfxBrightPass(OvDefMaterialNode* pMaterial, OvDefRenderTargetTextureNode* pL1,
                                              uint32_t uiDivisor, const OvVector4& c0, const OvVector4& c1,
                                              uint32_t uiStages)
{
    const uint32_t uiWidth = OvWindowManager::GetCurrentTargetWidth();
    const uint32_t uiHeight = OvWindowManager::GetCurrentTargetHeight();
    // Whole-number division rounds down: 1366 / 4 gives 341. uiDivisor must not be 0, as it is
    // used before any check.
    const uint32_t uiW = uiWidth / uiDivisor;
    const uint32_t uiH = uiHeight / uiDivisor;
    OvDefRenderTargetTextureNode* pX = OvSfxPooledTarget(OV_SFX_EXTRACT_CATEGORY, uiW, uiH);
    OvDefRenderTargetTextureNode* pQ = OvSfxPooledTarget(OV_SFX_LUMINANCE_CATEGORY, uiW, uiH);
    // A zero render size is refused here because the blur step below divides by both dimensions.
    if (!pMaterial || !pL1 || !pX || !pQ || uiWidth == 0 || uiHeight == 0)
        return nullptr;
    const OvVector4 zero(0.0f, 0.0f, 0.0f, 0.0f);
    OvGetRenderBackEnd()->CopyScreenToTexture(pQ);

    OvSfxSetValue(pMaterial, 0, c0);
    OvSfxSetValue(pMaterial, 1, c1);
    pMaterial->SetStageTexture(0, pQ);
    pMaterial->SetStageTexture(1, pL1);
    ClearStages(pMaterial, 2, uiStages);
    OvSfxSetPassState(pMaterial, OV_BLEND_OVER_NO_ALPHA, OV_SFX_PROGRAM_EXTRACT);
    pMaterial->Apply();
    SetGLColourMask(kAllChannels);
    OvSfxDrawQuadInto(pX, zero);

    OvDefRenderTargetTextureNode* pT1 = OvSfxPooledTarget(OV_SFX_SCRATCH_CATEGORY, uiW, uiH);
    OvDefRenderTargetTextureNode* pT2 = OvSfxPooledTarget(OV_SFX_LEVEL_CATEGORY, uiW, uiH);
    if (!pT1 || !pT2)
        return nullptr;
    const float fDivisor = float(uiDivisor);
    // One texel of the reduced target in texture coordinates: at 1280 by 720 with divisor 4 it is
    // 4/1280 = 1/320 across and 4/720 = 1/180 down. Both directions are stored at once, so the
    // second blur pass needs no new constants.
    OvSfxSetValue(pMaterial, 0, OvVector4(fDivisor / float(uiWidth), fDivisor / float(uiHeight), 0.0f, 0.0f));
    OvSfxSetValue(pMaterial, 1, OvSfxFixedTapWeights());
    pMaterial->SetStageTexture(0, pX);
    ClearStages(pMaterial, 1, uiStages);
    OvSfxSetPassState(pMaterial, OV_BLEND_OVER_NO_ALPHA, OV_SFX_PROGRAM_BLUR_H);
    pMaterial->Apply();
    OvSfxDrawQuadInto(pT1, zero);
    pMaterial->SetStageTexture(0, pT1);
    OvSfxSetPassState(pMaterial, OV_BLEND_OVER_NO_ALPHA, OV_SFX_PROGRAM_BLUR_V);
    pMaterial->Apply();
    OvSfxDrawQuadInto(pT2, zero);
    return pT2;
}
