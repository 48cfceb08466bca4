#pragma once
// The passes the glow-like effects share: pooled targets through the back end,
// the upright blit of one target into another, the effect materials'
// constants, the nine-tap separable blur and the luminance chain that the
// adaptive glare and the HDR exposure both measure into (one 1 by 1 target of
// category 9 that the pool keeps from frame to frame).
//
// Ownership: targets are the pool's and materials the caller's; nothing is
// kept. Thread: main thread, inside the render job. Errors: a missing target
// or material makes the pass do nothing and answers null or false.
#include <cstdint>

#include "core/OvNodeBase.h"
#include "core/OvVector4.h"

class OvDefMaterialNode;
class OvDefRenderTargetTextureNode;
class OvDefTextureNode;

// Pool categories of the glow-like effects.
inline constexpr uint32_t OV_SFX_LUMINANCE_CATEGORY = 9;
inline constexpr uint32_t OV_SFX_EXTRACT_CATEGORY = 10;
inline constexpr uint32_t OV_SFX_SCRATCH_CATEGORY = 11;
inline constexpr uint32_t OV_SFX_LEVEL_CATEGORY = 12;
inline constexpr uint32_t OV_SFX_FRAME_COPY_CATEGORY = 0;

// Programs of the screen-effect table these effects draw with.
inline constexpr uint32_t OV_SFX_PROGRAM_BLOOM_FILTER = 4;
inline constexpr uint32_t OV_SFX_PROGRAM_BLUR_H = 15;
inline constexpr uint32_t OV_SFX_PROGRAM_BLUR_V = 16;
inline constexpr uint32_t OV_SFX_PROGRAM_LUMINANCE = 17;
inline constexpr uint32_t OV_SFX_PROGRAM_EXTRACT = 18;
inline constexpr uint32_t OV_SFX_PROGRAM_GLARE_COMPOSITE = 19;
inline constexpr uint32_t OV_SFX_PROGRAM_BLOOM_COMPOSITE = 20;
inline constexpr uint32_t OV_SFX_PROGRAM_TONE_MAP = 22;

// The centre tap both blur programs fix.
inline constexpr float OV_SFX_BLUR_CENTRE = 0.19947115f;

// Lets go of the material the field holds and clears the field first.
void OvSfxReleaseMaterial(OvDefMaterialNode*& rpMaterial);
// The same for a node field of any kind.
template <class T>
void OvSfxReleaseField(T*& rpNode)
{
    T* pNode = rpNode;
    rpNode = nullptr;
    if (pNode)
        OvNodeBase::Release(pNode);
}
// The pooled target (category, width, height, format 0), or null.
OvDefRenderTargetTextureNode* OvSfxPooledTarget(uint32_t uiCategory, uint32_t uiWidth, uint32_t uiHeight);
// Width and height of a texture in texels (0 without a resource).
uint32_t OvSfxWidth(const OvDefTextureNode* pTexture);
uint32_t OvSfxHeight(const OvDefTextureNode* pTexture);
// The texture's texel offset as a quad origin.
OvVector4 OvSfxTexelOffset(const OvDefTextureNode* pTexture);
// Sets the sampler bits of uiMask to uiValue.
void OvSfxSetSampling(OvDefTextureNode* pTexture, uint32_t uiMask, uint32_t uiValue);
// The whole of pSource over the whole of pTarget through the blit material,
// all four channels, with the blend function, no clear. The blit's v runs
// bottom up here, so the copy stays upright as the effect programs' passes do.
void OvSfxBlitUpright(OvDefTextureNode* pSource, OvDefRenderTargetTextureNode* pTarget, uint32_t uiBlend);
// Constant uiIndex (0: m_Ps_User0, 1: m_Ps_User1) of an effect material, on the
// drawing side (SetValue) or the submission side (SetSubmitValue).
void OvSfxSetValue(OvDefMaterialNode* pMaterial, uint32_t uiIndex, const OvVector4& value);
void OvSfxSetSubmitValue(OvDefMaterialNode* pMaterial, uint32_t uiIndex, const OvVector4& value);
// A full-screen quad (white, the origin, 1000 by 1000) of the applied material
// into pTarget begun without depth, or into what is bound when pTarget is null.
void OvSfxDrawQuadInto(OvDefRenderTargetTextureNode* pTarget, const OvVector4& origin);
// n times: pLevel through program 15 into pScratch, pScratch through 16 back
// into pLevel, with the constants the caller stored.
void OvSfxSeparableBlur(OvDefMaterialNode* pMaterial, OvDefRenderTargetTextureNode* pLevel,
                        OvDefRenderTargetTextureNode* pScratch, uint32_t uiPasses);
// A material's state for a pass: alpha blending on with the blend function,
// alpha test, depth write and depth test off, alpha function "always"; the
// screen-effect program uiIndex.
void OvSfxSetPassState(OvDefMaterialNode* pMaterial, uint32_t uiBlend, uint32_t uiIndex);

// The luminance chain: the frame scaled into 8 by 8, halved twice, and the mean
// of the 2 by 2 level blended into the adapted 1 by 1 target at fRate per call
// (program 17). uiStages stages of the material are set (stage 0 the 2 by 2
// level, the others none). Answers the adapted target, or null when a target
// is missing (then nothing is blended).
OvDefRenderTargetTextureNode* OvSfxMeasureLuminance(OvDefMaterialNode* pMaterial, float fRate, float fUnused,
                                                   uint32_t uiStages);
// The bright pass and its blur at 1/uiDivisor of the render size: the frame
// copied into Q (category 9), extracted against the adapted luminance L1 into X
// (category 10, program 18 with c0 and c1), blurred through T1 (category 11)
// into T2 (category 12) with the fixed tap weights. Answers T2, or null when
// a target is missing.
OvDefRenderTargetTextureNode* OvSfxBrightPass(OvDefMaterialNode* pMaterial, OvDefRenderTargetTextureNode* pL1,
                                              uint32_t uiDivisor, const OvVector4& c0, const OvVector4& c1,
                                              uint32_t uiStages);
// The glare and HDR blur's fixed outer tap weights (sum with the centre 1.5115).
OvVector4 OvSfxFixedTapWeights();
