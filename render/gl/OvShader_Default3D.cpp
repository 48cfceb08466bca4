/*
 * Builds the body of the general 3D shader by filling a shared set of text fragments from a
 * decoded shader key and substituting them for the tokens of a template. A build decodes the key,
 * clears the fragments, lets the shared emitters and the five virtual hooks write their pieces,
 * adds the normal, tangent, shadow and eye texts itself, and ends with the substitution into the
 * body string and the constant scan. The template decides where a piece lands; a piece the key
 * does not ask for stays empty and its token vanishes.
 */
#include "render/gl/OvShader_Default3D.h"

#include <utility>
#include <vector>

#include "core/OvString.h"
#include "render/gl/OvShaderBuildDesc.h"
#include "render/gl/OvShaderEmit.h"
#include "render/gl/OvShaderFrag.h"
#include "render/gl/OvShaderToken.h"

namespace HLSLBuilder
{
class OvShader_Default3D OvShader_Default3D;

namespace
{
using BigFrag = SizedShaderFrag<51200u>;
using MidFrag = SizedShaderFrag<4096u>;
using SmallFrag = SizedShaderFrag<1024u>;

// The fragments of one uber build, one per token (shared by every build; reset
// at the start of each).
struct UberFragments
{
    SmallFrag m_InNormal, m_InTangent;
    MidFrag m_ParticleDecl, m_UVDecl, m_DeformerDecl, m_SkinDecl, m_PrelightDecl;
    MidFrag m_UVOutput;
    // Nothing in the build appends to this one. Eight tokens are bound to it, so they are removed
    // from the template without leaving text.
    SmallFrag m_Blank;
    MidFrag m_ScatterStream;
    SmallFrag m_SetupNormal, m_SetupTangent, m_WorldPos, m_WorldNormalFrag, m_WorldTangentFrag, m_OutputWorldNormal,
        m_OutputWorldTangent;
    BigFrag m_Deformer, m_Skinning;
    SmallFrag m_TangentSkinning;
    BigFrag m_Particle, m_VsStartLights, m_VsDirectional, m_VsPoint, m_VsSH, m_VsEndLights;
    SmallFrag m_Prelight2, m_Prelight3, m_Prelight4;
    BigFrag m_UVTransforms;
    MidFrag m_VsFog, m_PsFog, m_ScatterVertex;
    BigFrag m_TransformColour;
    SmallFrag m_WorldNormal;
    SmallFrag m_ClipSpace;
    MidFrag m_VertexInLightSpace, m_LightSpaceInterpolators;
    BigFrag m_Samplers;
    SmallFrag m_InitialDiffuse, m_PsNormal, m_PsVertToEye;
    BigFrag m_PsStartLights, m_PsSH, m_NormalMapRead, m_Parallax, m_Occlusion, m_PsDirectional, m_PsPoint, m_PsSpot;
    BigFrag m_Blend;
    SmallFrag m_Gloss1, m_Gloss2;
    BigFrag m_Gloss, m_CubeEnv, m_ScatterPixel, m_LightBaking, m_ShadowMap;
    SmallFrag m_BaseTexture;
    BigFrag m_DofFunction;
    SmallFrag m_DofOutput;
    MidFrag m_Fresnel;

    void ResetAll()
    {
        for (ShaderFrag* pFrag : All())
            pFrag->Reset();
    }
    // A new fragment member must be added here as well. One left out would miss the reset and
    // carry its text from one build into the next.
    std::vector<ShaderFrag*> All()
    {
        return {&m_InNormal, &m_InTangent, &m_ParticleDecl, &m_UVDecl, &m_DeformerDecl, &m_SkinDecl,
                &m_PrelightDecl, &m_UVOutput, &m_Blank, &m_ScatterStream, &m_SetupNormal, &m_SetupTangent,
                &m_WorldPos, &m_WorldNormalFrag, &m_WorldTangentFrag, &m_OutputWorldNormal, &m_OutputWorldTangent,
                &m_Deformer, &m_Skinning, &m_TangentSkinning, &m_Particle, &m_VsStartLights, &m_VsDirectional,
                &m_VsPoint, &m_VsSH, &m_VsEndLights, &m_Prelight2, &m_Prelight3, &m_Prelight4, &m_UVTransforms,
                &m_VsFog, &m_PsFog, &m_ScatterVertex, &m_TransformColour, &m_WorldNormal, &m_ClipSpace,
                &m_VertexInLightSpace, &m_LightSpaceInterpolators, &m_Samplers, &m_InitialDiffuse, &m_PsNormal,
                &m_PsVertToEye, &m_PsStartLights, &m_PsSH, &m_NormalMapRead, &m_Parallax, &m_Occlusion,
                &m_PsDirectional, &m_PsPoint, &m_PsSpot, &m_Blend, &m_Gloss1, &m_Gloss2, &m_Gloss, &m_CubeEnv,
                &m_ScatterPixel, &m_LightBaking, &m_ShadowMap, &m_BaseTexture, &m_DofFunction, &m_DofOutput,
                &m_Fresnel};
    }
};

// Allocated on first use and kept for the life of the program. Since it is the only set, starting
// a second build before the first has substituted its texts would wipe them.
UberFragments& Fragments()
{
    static UberFragments* s_pFragments = new UberFragments;
    return *s_pFragments;
}

// The vertex-to-eye line of the pixel program: per-pixel lighting that needs it
// (no bit 8, or a lighting model reading the eye vector), or bit 23.
bool NeedsPixelVertToEye(const ShaderBuildDesc& desc)
{
    const uint32_t uiKey0 = desc.Key(0);
    // The model is bits 16 to 19 of key word 6, so 0x00070000 gives 7.
    const uint32_t uiModel = (desc.Key(6) >> 16) & 0xFu;
    // Bit 23 alone is enough; otherwise bit 9 must be set. With bits 8 and 9 set and bit 23 clear,
    // model 7 asks for the line and model 3 does not.
    return ((uiKey0 & (1u << 9)) && (!(uiKey0 & (1u << 8)) || uiModel == 1 || uiModel == 7)) || (uiKey0 & (1u << 23));
}
}  // namespace

// Decoding is kept apart from BuildUberShader so that a derived definition can pass in a
// description made from a changed key, as the landscape one does.
void OvShader_Default3D::Build(const char* pcTemplate, OvShader* pShader)
{
    ShaderBuildDesc desc;
    desc.Init(pShader);
    BuildUberShader(pcTemplate, desc);
}

// The first fragment replaces OV_TOKEN_PS_BLEND_SOLBAKESHADOW and the second
// OV_TOKEN_PS_BLENDEDTEXTURES_FRAG, so an override chooses between two places in the template by
// choosing the fragment. Both arrive empty, and writing nothing is allowed.
void OvShader_Default3D::WriteTextureStages(ShaderFrag& rLightBaking, ShaderFrag& rBlend, const ShaderBuildDesc& desc)
{
    EmitTextureStages(rLightBaking, rBlend, desc, false);
}

void OvShader_Default3D::WriteNormalMapRead(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    EmitNormalMapRead(rFrag, desc);
}

// An override must keep In.UV0 whenever the key has a UV stream, because the base texture line of
// BuildUberShader samples it by that name.
void OvShader_Default3D::WriteUVOutputDecl(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    EmitUVOutputDecl(rFrag, desc);
}

void OvShader_Default3D::WriteUVTransforms(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    EmitUVTransforms(rFrag, desc);
}

// The text replaces OV_TOKEN_XFORM_SHADOWMAP. BuildUberShader calls this hook after its own normal
// and world position texts, but the place in the shader comes from the template, not from the call
// order.
void OvShader_Default3D::WriteClipSpacePosition(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    EmitClipSpacePosition(rFrag, desc);
}

void OvShader_Default3D::BuildUberShader(const char* pcTemplate, const ShaderBuildDesc& desc)
{
    UberFragments& f = Fragments();
    // Must come before the first emitter: the fragments are shared and filled by appending, so
    // without it the texts of the last build would still be in front.
    f.ResetAll();

    EmitParticleStreamDecl(f.m_ParticleDecl, desc);
    EmitUVStreamDecl(f.m_UVDecl, desc);
    EmitDeformerStreamDecl(f.m_DeformerDecl, desc);
    EmitSkinStreamDecl(f.m_SkinDecl, desc);
    WriteUVOutputDecl(f.m_UVOutput, desc);
    EmitPixelLightVariables(f.m_PsStartLights, desc);
    EmitVertexLightVariables(f.m_VsStartLights, desc);
    EmitVertexLights(f.m_VsDirectional, desc, OV_LIGHT_DIRECTIONAL);
    EmitVertexLights(f.m_VsPoint, desc, OV_LIGHT_POINT);
    EmitVertexSH(f.m_VsSH, desc);
    EmitVertexColourAccumulate(f.m_VsEndLights, desc);
    WriteUVTransforms(f.m_UVTransforms, desc);
    EmitTransformAndColourPass(f.m_TransformColour, desc);
    EmitSamplerDecl(f.m_Samplers, desc);
    WriteTextureStages(f.m_LightBaking, f.m_Blend, desc);
    WriteNormalMapRead(f.m_NormalMapRead, desc);
    EmitOcclusionRead(f.m_Occlusion, desc);
    EmitCubeEnvAdd(f.m_CubeEnv, desc);
    EmitParallaxOffset(f.m_Parallax, desc);
    EmitAtmosphericScatter(f.m_ScatterStream, f.m_ScatterVertex, f.m_ScatterPixel, desc);
    EmitPrelightStreamDecl(f.m_PrelightDecl, f.m_Prelight2, f.m_Prelight3, f.m_Prelight4, desc);
    EmitGlossRead(f.m_Gloss1, f.m_Gloss2, f.m_Gloss, desc);
    EmitDepthOfField(f.m_DofFunction, f.m_DofOutput, desc);
    EmitFresnel(f.m_Fresnel, desc);
    EmitFog(f.m_VsFog, f.m_PsFog, desc);
    // The directional, point and spot calls get the same flag word, which starts at 0 in each
    // build. Giving each call its own would cut off whatever one light type leaves there for the
    // next.
    uint32_t uiLightFlags = 0;
    EmitPixelLights(f.m_PsDirectional, desc, OV_LIGHT_DIRECTIONAL, uiLightFlags);
    EmitPixelLights(f.m_PsPoint, desc, OV_LIGHT_POINT, uiLightFlags);
    EmitPixelLights(f.m_PsSpot, desc, OV_LIGHT_SPOT, uiLightFlags);
    EmitPixelSH(f.m_PsSH, desc);
    EmitDeformerFrag(f.m_Deformer, desc);
    EmitSkinningFrag(f.m_Skinning, desc);
    EmitParticleFrag(f.m_Particle, desc);

    // The build's own texts.
    const bool bNormalStream = ((desc.Key(7) >> 4) & 0xFu) != 0;
    const bool bNormalMapping = desc.Has(OV_DESC_NORMAL_MAP);
    // Bits 17 to 19 of key word 0, taken as a yes or no: 0x00040000 gives 2, so the mesh counts as
    // skinned.
    const bool bSkinned = ((desc.Key(0) >> 17) & 7u) != 0;
    // Both branches declare f3Normal0 and f3CurrentNormalWorld, so the other texts can use these
    // names whether or not the mesh has normals. The TEXCOORD1 interpolator exists only in the
    // first branch, and only there may the pixel program read In.f3CurrentNormalWorld.
    if (bNormalStream)
    {
        f.m_InNormal.Append("float4 Normal0 : NORMAL0;\n");
        f.m_SetupNormal.Append("float3 f3Normal0= In.Normal0.xyz;\n");
        // The cast to float3x3 leaves out the translation, which must not act on a direction.
        f.m_WorldNormalFrag.Append("float3 f3CurrentNormalWorld = MulRowMajor((float3x3)m_WorldMatrix, f3Normal0);\n");
        f.m_WorldNormal.Append("Out.f3CurrentNormalWorld.xyz = f3CurrentNormalWorld;\n");
        f.m_OutputWorldNormal.Append("float4 f3CurrentNormalWorld : TEXCOORD1;\n");
        // Interpolation between vertices shortens a unit vector, hence the normalize. With normal
        // maps disabled the interpolated value is used as it comes.
        f.m_PsNormal.Append(NormalMapsEnabled() ? "float3 f3CurrentNormalWorld = normalize(In.f3CurrentNormalWorld.xyz);\n"
                                                : "float3 f3CurrentNormalWorld = In.f3CurrentNormalWorld.xyz;\n");
        // The tangent texts depend on the normal stream too: a key with normal mapping but no
        // normal stream gets none of them. They belong together, since each later one reads a name
        // that an earlier one declares.
        if (bNormalMapping)
        {
            f.m_InTangent.Append("float4 Tangent : TEXCOORD0;\n");
            f.m_SetupTangent.Append("float4 f4Tangent0 = In.Tangent;\n");
            // Only xyz is turned into world space. The w component is no part of the direction and
            // is passed on unchanged.
            f.m_WorldTangentFrag.Append(
                "Out.f3CurrentTangentWorld.xyz = MulRowMajor((float3x3)m_WorldMatrix, f4Tangent0.xyz);\n"
                "\tOut.f3CurrentTangentWorld.w = f4Tangent0.w;\n");
            f.m_OutputWorldTangent.Append("float4 f3CurrentTangentWorld : TEXCOORD2;\n");
            // The tangent follows the first bone index alone, without weights. The line assigns to
            // f4Tangent0, so it may only be written where the setup text declares that variable.
            if (bSkinned)
                f.m_TangentSkinning.Append(
                    "f4Tangent0.xyz = mul((float3x3)m_BoneStart[In.BoneIndices.x], f4Tangent0.xyz);\n");
        }
    }
    else
    {
        // Without a normal stream the object-space normal is a fixed +Z, and the world normal is
        // read straight from the third row of the world matrix. No interpolator is declared, so
        // the pixel program derives its normal from the world position instead.
        f.m_SetupNormal.Append("float3 f3Normal0= float3(0.0f,0.0f,1.0f);\n");
        f.m_WorldNormalFrag.Append("float3 f3CurrentNormalWorld = m_WorldMatrix[2].xyz;\n");
        f.m_PsNormal.Append("float3 f3CurrentNormalWorld = normalize(float3(0.0f,0.0f,0.5f) + f4CurrentVertexWorld.xyz);\n");
    }
    // Bit 26 marks a self-lit material.
    f.m_InitialDiffuse.Append((desc.Key(0) & (1u << 26)) ? "float4 Diffuse=float4(1.0f,1.0f,1.0f,1.0f);\n"
                                                         : "float4 Diffuse=m_Ps_LightAmbient;\n");
    f.m_WorldPos.Append("float4 f4CurrentVertexWorld = MulRowMajor(m_WorldMatrix, f4CurrentVertexPos);\n");
    // This line is what declares VertToEye here, so a pixel text that uses the name needs a key
    // for which NeedsPixelVertToEye is true.
    if (NeedsPixelVertToEye(desc))
        f.m_PsVertToEye.Append("float3 VertToEye=normalize(m_Ps_WorldEyePos.xyz-f4CurrentVertexWorld.xyz);\n");

    WriteClipSpacePosition(f.m_ClipSpace, desc);

    // Bit 18 of key word 5 switches three things at once: the interpolators, the vertex code that
    // fills them and the shadow map sampling. Writing one without the others would leave a name
    // undeclared or a value unset.
    if (desc.Key(5) & (1u << 18))
    {
        // The numbering runs backwards: light 0 uses TEXCOORD7 and light 2 uses TEXCOORD5. With
        // the bit set these three semantics are taken, so another interpolator must not claim
        // them.
        f.m_LightSpaceInterpolators.Append("float4 f4CurrentVertexWorldLight2 : TEXCOORD5;\n"
                                           "\tfloat4 f4CurrentVertexWorldLight1 : TEXCOORD6;\n"
                                           "\tfloat4 f4CurrentVertexWorldLight0 : TEXCOORD7;\n");
        f.m_VertexInLightSpace.Append(
            "Out.f4CurrentVertexWorldLight0 = MulRowMajor(m_LightToClipWVP0, f4CurrentVertexPos);\n"
            "\tOut.f4CurrentVertexWorldLight1 = MulRowMajor(m_LightToClipWVP1, f4CurrentVertexPos);\n"
            "\tOut.f4CurrentVertexWorldLight2 = MulRowMajor(m_LightToClipWVP2, f4CurrentVertexPos);\n");
        EmitShadowMapSample(f.m_ShadowMap, desc);
    }
    // The line reads In.UV0, so it is left out for a mesh without UV streams.
    if (desc.UVStreamCount() >= 1)
        f.m_BaseTexture.Append("rgba=tex2D( Texture0, In.UV0.xy);\n");

    // Names are matched exactly, so they must be spelled as in the templates, including DEFMOER
    // and POINTLISGHT. Changing a spelling only here would make the token unknown, and its text
    // would drop out of the shader with no error.
    const std::pair<const char*, ShaderFrag*> bindings[] = {
        {"OV_TOKEN_VS_IN_NORMAL", &f.m_InNormal},
        {"OV_TOKEN_VS_IN_TANGENT", &f.m_InTangent},
        {"OV_TOKEN_VS_IN_PARTICLE_STREAM_DECL", &f.m_ParticleDecl},
        {"OV_TOKEN_VS_IN_UV_STREAM_VS_DECL", &f.m_UVDecl},
        {"OV_TOKEN_VS_IN_DEFORMER_STREAM_DECL", &f.m_DeformerDecl},
        {"OV_TOKEN_VS_IN_SKIN_STREAM_DECL", &f.m_SkinDecl},
        {"OV_TOKEN_VS_IN_PRELIGHT_STREAM_DECL", &f.m_PrelightDecl},
        {"OV_TOKEN_VS_OUT_PS_IN_UV_STREAM", &f.m_UVOutput},
        {"OV_TOKEN_VS_OUT_LIGHTS_FRAG", &f.m_Blank},
        {"OV_TOKEN_VS_OUT_HALF_ANGLE", &f.m_Blank},
        {"OV_TOKEN_VS_OUT_PS_IN_ATMOS_SCATTER_STREAM", &f.m_ScatterStream},
        {"OV_TOKEN_VS_SETUP_NORMAL", &f.m_SetupNormal},
        {"OV_TOKEN_VS_SETUP_TANGENT", &f.m_SetupTangent},
        {"OV_TOKEN_VS_WORLDPOS_FRAG", &f.m_WorldPos},
        {"OV_TOKEN_VS_WORLDNORMAL_FRAG", &f.m_WorldNormalFrag},
        {"OV_TOKEN_VS_WORLDTANGENT_FRAG", &f.m_WorldTangentFrag},
        {"OV_TOKEN_VS_OUTPUT_WORLDNORMAL", &f.m_OutputWorldNormal},
        {"OV_TOKEN_VS_OUTPUT_WORLDTANGENT", &f.m_OutputWorldTangent},
        {"OV_TOKEN_VS_DEFMOER_FRAG", &f.m_Deformer},
        {"OV_TOKEN_VS_SKINNING_FRAG", &f.m_Skinning},
        {"OV_TOKEN_VS_TANGENT_SKINNING_FRAG", &f.m_TangentSkinning},
        {"OV_TOKEN_VS_PARTICLE_FRAG", &f.m_Particle},
        {"OV_TOKEN_VS_STARTLIGHTS_FRAG", &f.m_VsStartLights},
        {"OV_TOKEN_VS_DIRECTIONAL_FRAG", &f.m_VsDirectional},
        {"OV_TOKEN_VS_POINTLISGHT_FRAG", &f.m_VsPoint},
        {"OV_TOKEN_VS_RADIALLIGHTS_FRAG", &f.m_Blank},
        {"OV_TOKEN_VS_SH_FRAG", &f.m_VsSH},
        {"OV_TOKEN_VS_ENDLIGHTS_FRAG", &f.m_VsEndLights},
        {"OV_TOKEN_VS_PASSTHROUGH_PRELIGHT_FRAG", &f.m_Prelight2},
        {"OV_TOKEN_VS_ADD_PRELIGHT", &f.m_Prelight3},
        {"OV_TOKEN_VS_UV_TRANSFORMS_FRAG", &f.m_UVTransforms},
        {"OV_TOKEN_VS_FOG", &f.m_VsFog},
        {"OV_TOKEN_PS_FOG", &f.m_PsFog},
        {"OV_TOKEN_VS_ATMOS_SCATTER_DECL", &f.m_ScatterVertex},
        {"OV_TOKEN_XFORM_POS_APPLY_VS_COLOUR", &f.m_TransformColour},
        {"OV_TOKEN_VS_WORLDNORMAL", &f.m_WorldNormal},
        {"OV_TOKEN_XFORM_SHADOWMAP", &f.m_ClipSpace},
        {"OV_TOKEN_VS_VERTEX_IN_LIGHTSPACE", &f.m_VertexInLightSpace},
        {"OV_TOKEN_VS_OUT_PS_IN_VERTEX_IN_LIGHTSPACE", &f.m_LightSpaceInterpolators},
        {"OV_TOKEN_PS_TEXTURE_SAMPLERS_FRAG", &f.m_Samplers},
        {"OV_TOKEN_PS_INITIAL_DIFFUSE", &f.m_InitialDiffuse},
        {"OV_TOKEN_PS_NORMAL_FRAG", &f.m_PsNormal},
        {"OV_TOKEN_PS_VERT_TO_EYE", &f.m_PsVertToEye},
        {"OV_TOKEN_PS_STARTLIGHTS_FRAG", &f.m_PsStartLights},
        {"OV_TOKEN_PS_SH_FRAG", &f.m_PsSH},
        {"OV_TOKEN_PS_READNORMALMAP_FRAG", &f.m_NormalMapRead},
        {"OV_TOKEN_PS_GENERATE_PARALLAX_OFFSET", &f.m_Parallax},
        {"OV_TOKEN_PS_OCCLUSION_READ", &f.m_Occlusion},
        {"OV_TOKEN_PS_DIRECTIONAL_FRAG", &f.m_PsDirectional},
        {"OV_TOKEN_PS_POINTLISGHT_FRAG", &f.m_PsPoint},
        {"OV_TOKEN_PS_SPOTLIGHTS_FRAG", &f.m_PsSpot},
        {"OV_TOKEN_PS_RADIALLIGHTS_FRAG", &f.m_Blank},
        {"OV_TOKEN_PS_LIGHTING_FRAG", &f.m_Blank},
        {"OV_TOKEN_PS_PRELIGHT_FRAG", &f.m_Prelight4},
        {"OV_TOKEN_PS_BLENDEDTEXTURES_FRAG", &f.m_Blend},
        {"OV_TOKEN_MOD_LIGHTMAP_NORMALMAP", &f.m_Blank},
        {"OV_TOKEN_PS_ADD_PRELIGHT_MOD_NORMALMAP", &f.m_Blank},
        {"OV_TOKEN_PS_BLEND_GLOSS_FRAG", &f.m_Gloss},
        {"OV_TOKEN_PS_ADD_CUBE_ENV", &f.m_CubeEnv},
        {"OV_TOKEN_PS_ATMOS_SCATTER_FRAG", &f.m_ScatterPixel},
        {"OV_TOKEN_NEGATIVE_FRAG", &f.m_Blank},
        {"OV_TOKEN_PS_BLEND_SOLBAKESHADOW", &f.m_LightBaking},
        {"OV_TOKEN_PS_BLEND_SHADOWMAP", &f.m_ShadowMap},
        {"OV_TOKEN_SHADOWMAP_READ_BASE_TEXTURE", &f.m_BaseTexture},
        {"OV_TOKEN_FN_VS_COMPUTE_DOF", &f.m_DofFunction},
        {"OV_TOKEN_VS_OUTPUT_DOF_DEPTH", &f.m_DofOutput},
        {"OV_TOKEN_VS_FRESNEL", &f.m_Fresnel},
    };
    // A new row means changing 67 in four places: this check, the array, the loop and the
    // substitution call. The check stops the build of the program if the table and the number
    // disagree.
    static_assert(sizeof(bindings) / sizeof(bindings[0]) == 67);
    ShaderTokenEntry aTable[67];
    for (uint32_t i = 0; i < 67; ++i)
        aTable[i].Set(bindings[i].first, bindings[i].second->GetText());
    // Marker and terminator are the same byte here, so a token may be closed by a second marker,
    // which is removed with it. A name ended by a line break keeps the line break.
    SubstituteShaderTokens(aTable, 67, OV_SHADER_TOKEN_MARKER, OV_SHADER_TOKEN_MARKER, pcTemplate, ShaderBody());
    // Has to follow the substitution, because the scan works on the body just written.
    ScanShaderConstantUsage(this, desc.m_pShader);
}
}  // namespace HLSLBuilder
