#pragma once
// The source builder's fragment emitters: free functions that read the build
// description (and the key words it holds) and append program text to
// fragments. Emitters only append; they never clear a fragment. The texts use
// the working names shared with the templates (f4CurrentVertexPos,
// f3CurrentNormalWorld, Out.UVn, texN, ...).
//
// Ownership: none; fragments belong to the caller. Thread: main thread only.
// Errors: none; out-of-range counts from a key are clamped to the largest
// supported value.
#include <cstdint>
#include <string>

namespace HLSLBuilder
{
class ShaderFrag;
class ShaderBuildDesc;

// --- Vertex stage ---------------------------------------------------------------------------
void EmitParticleStreamDecl(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
void EmitUVStreamDecl(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
void EmitDeformerStreamDecl(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
void EmitSkinStreamDecl(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
void EmitPrelightStreamDecl(ShaderFrag& rF1, ShaderFrag& rF2, ShaderFrag& rF3, ShaderFrag& rF4,
                            const ShaderBuildDesc& desc);
void EmitUVOutputDecl(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
void EmitUVTransforms(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
void EmitVertexColourAccumulate(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
void EmitTransformAndColourPass(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
void EmitClipSpacePosition(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
void EmitFog(ShaderFrag& rVertex, ShaderFrag& rPixel, const ShaderBuildDesc& desc);
void EmitDepthOfField(ShaderFrag& rFunction, ShaderFrag& rOutput, const ShaderBuildDesc& desc);
void EmitAtmosphericScatter(ShaderFrag& rDecl, ShaderFrag& rVertex, ShaderFrag& rPixel, const ShaderBuildDesc& desc);
void EmitFresnel(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
// The deformer, skinning and particle fragments chosen by the key.
void EmitDeformerFrag(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
void EmitSkinningFrag(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
void EmitParticleFrag(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
// The fixed texts of the tables, by index (clamped).
const char* GetDeformerFragment(uint32_t uiCount);
const char* GetSkinningFragment(uint32_t uiMode);
const char* GetParticleFragment(uint32_t uiKind);

// --- Pixel stage ----------------------------------------------------------------------------
void EmitSamplerDecl(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
// Per stage: read and blend text to rBlend, light-baking reads to rLightBaking. In
// projector mode every stage is a straight copy.
void EmitTextureStages(ShaderFrag& rLightBaking, ShaderFrag& rBlend, const ShaderBuildDesc& desc, bool bProjector);
void EmitProjectorStages(ShaderFrag& rLightBaking, ShaderFrag& rProjectorUV, ShaderFrag& rBlend,
                         const ShaderBuildDesc& desc);
void EmitNormalMapRead(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
void EmitParallaxOffset(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
void EmitGlossRead(ShaderFrag& rF1, ShaderFrag& rF2, ShaderFrag& rF3, const ShaderBuildDesc& desc);
void EmitOcclusionRead(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
void EmitCubeEnvAdd(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
void EmitShadowMapSample(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
// The alpha-gain line of stage i.
std::string AlphaGainLine(uint32_t uiStage);
// Stage pieces shared with the definitions that compose stages themselves.
std::string StageBlendText(uint32_t uiStage, uint32_t uiOp, const ShaderBuildDesc& desc);
std::string CubeReflectionBlock(uint32_t uiStage, const ShaderBuildDesc& desc, bool bDeclare);
std::string LightBakingBlend(const ShaderBuildDesc& desc, bool bColourOnly);

// --- Lights ---------------------------------------------------------------------------------
// Light types of the fragment table.
inline constexpr uint32_t OV_LIGHT_AMBIENT = 0;
inline constexpr uint32_t OV_LIGHT_DIRECTIONAL = 1;
inline constexpr uint32_t OV_LIGHT_POINT = 2;
inline constexpr uint32_t OV_LIGHT_SPOT = 3;
inline constexpr uint32_t OV_LIGHT_RADIAL = 4;

struct LightFragments
{
    const char* m_pcDiffuse;
    const char* m_pcSpecular;
};
// The diffuse and specular texts of a light type and lighting model (0-7), with
// their "|" infixes; null for the ambient type.
const LightFragments* GetLightFragments(uint32_t uiType, uint32_t uiModel);

void EmitVertexLightVariables(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
void EmitPixelLightVariables(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
void EmitVertexLights(ShaderFrag& rFrag, const ShaderBuildDesc& desc, uint32_t uiType);
// ORs 1 into ruiFlags when specular text was written.
void EmitPixelLights(ShaderFrag& rFrag, const ShaderBuildDesc& desc, uint32_t uiType, uint32_t& ruiFlags);
void EmitVertexSH(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
void EmitPixelSH(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
}  // namespace HLSLBuilder
