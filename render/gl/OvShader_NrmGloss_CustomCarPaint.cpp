/*
 * Builds the car-paint program by writing HLSL text into separate fragments and putting them in
 * place of the tokens in a template. Build first decodes the shader into a ShaderBuildDesc, which
 * the emitters and the four Write hooks then read. The hooks are virtual, so a derived definition
 * can swap one piece of text without copying Build. CarTextureBlending adds the paint's own
 * layering, and its ramp relies on fMicroFlakesRand, which Build declares in another fragment. The
 * result lands in ShaderBody(), and the constant scan follows.
 */
#include "render/gl/OvShader_NrmGloss_CustomCarPaint.h"

#include <string>
#include <utility>

#include "core/OvString.h"
#include "render/gl/OvShaderBuildDesc.h"
#include "render/gl/OvShaderEmit.h"
#include "render/gl/OvShaderFrag.h"
#include "render/gl/OvShaderToken.h"

namespace HLSLBuilder
{
// The object takes over the plain name, yet the member definitions below still compile, because
// C++ ignores object names when it looks up what stands before a double colon.
class OvShader_NrmGloss_CustomCarPaint OvShader_NrmGloss_CustomCarPaint;

namespace
{
// The stage blending of the paint: gradient ramp, two detail layers, occlusion
// and the (last) cube stage.
std::string CarTextureBlending(const ShaderBuildDesc& desc)
{
    std::string blending;
    std::string cube;
    // k counts the blending stages, j the texture stages. With ops 13, 1, 1 and no cube stage,
    // stage 1 is the ramp at k 0 and stage 2 the first detail layer at k 1.
    uint32_t k = 0;
    int iOcclusion = -1;
    const uint32_t uiStages = desc.StageCount();
    for (uint32_t j = 0; j < uiStages; ++j)
    {
        const int s = int(j);
        if (desc.IsCubeStage(j))
        {
            // Assigning instead of appending keeps the last cube stage only, and holding the text
            // back until the end lets cubelerp read the final shininess. The added lines set
            // brightness and the numbered variables without declaring them, so the block must have
            // done that. A cubeAlpha of 1 gives 0.5 * 2 = 1 and keeps the reflection at full
            // strength, while 0 halves it. With shininess 0.8, fNDotV 0.25 and both attributes 1,
            // cubelerp is 0.8 * 0.75 = 0.6.
            cube = CubeReflectionBlock(j, desc, true);
            // brightness reads 0.297 red, as the paint always has.
            cube += FormatText("\ttex%d *= 0.5;\n"
                               "\ttex%d *= cubeAlpha%d + 1.0;\n"
                               "\tbrightness = 0.297 * tex%d.r + 0.587 * tex%d.g + 0.114 * tex%d.b;\n"
                               "\tcubelerp%d = shininess * saturate(1.0 - fNDotV * m_Ps_EffectAttr.x) * m_Ps_EffectAttr.w;\n",
                               s, s, s, s, s, s, s);
            continue;
        }
        const uint32_t uiOp = desc.StageOp(j);
        // These ops add no layer here and leave k alone, so they can stand anywhere among the
        // stages without shifting the ramp and detail roles.
        if (uiOp == 12 || uiOp == 13 || uiOp == 15)
            continue;
        if (k == 0)
        {
            // U is the view angle plus specular and flake terms: fNDotV 0.6, accumulator 0.5 and
            // attribute 0.4 give 0.8 without flakes. A sum of 1.3 is clamped to 0.99, which keeps
            // the lookup inside the ramp.
            blending += FormatText("\tfloat fGradientInf = fNDotV + f4SpecularAccumulator.w * m_Ps_EffectAttr.z + fMicroFlakesRand;\n"
                                   "\tfloat2 baseUv = float2(max(min(0.99, fGradientInf), 0.01), 0.0);\n"
                                   "\tfloat4 tex%d = tex2D(Texture%d, baseUv);\n"
                                   "\tOut.rgb *= tex%d.rgb;\n",
                                   s, s, s);
            // The same texture serves twice: its colour is the ramp, and its alpha, read later at
            // the mesh UV, is the occlusion.
            iOcclusion = s;
        }
        else if (k == 1 || k == 2)
        {
            // Detail alpha also caps the shininess, weakly for the first layer and fully for the
            // second: alpha 1 limits it to 0.8 at k 1 and to 0 at k 2. A fourth or later blending
            // stage adds no text.
            const double fWeight = k == 1 ? 0.2 : 1.0;
            blending += FormatText("\tfloat4 tex%d = tex2D(Texture%d, In.UV0.xy);\n"
                                   "\tOut.rgb = lerp(Out.rgb, tex%d.rgb, tex%d.a);\n"
                                   "\tshininess = min(1 - tex%d.a * %f, shininess);\n",
                                   s, s, s, s, s, fWeight);
        }
        ++k;
    }
    // Occlusion comes after the detail layers so that it darkens them along with the paint, and
    // before the cube text, which reads shininess. An alpha of 0.5 halves the colour and brings a
    // shininess of 0.8 down to 0.5. Without a ramp stage there is no texture to read, and the
    // block is left out.
    if (iOcclusion >= 0)
        blending += FormatText("\tfloat4 occ = tex2D(Texture%d, In.UV0.xy);\n"
                               "\tOut.rgb *= occ.a;\n"
                               "\tshininess = min(occ.a, shininess);\n",
                               iOcclusion);
    blending += cube;
    // HLSL sees this whole line as a comment. Its newline matters: without it, template text
    // following the token on the same line would be commented out as well.
    blending += " //no specular lights to affect // fSpecMul *= shininess;\n";
    return blending;
}
}  // namespace

void OvShader_NrmGloss_CustomCarPaint::WriteTextureStages(ShaderFrag& rLightBaking, ShaderFrag& rBlend,
                                                          const ShaderBuildDesc& desc)
{
    EmitTextureStages(rLightBaking, rBlend, desc, false);
}

void OvShader_NrmGloss_CustomCarPaint::WriteNormalMapRead(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    EmitNormalMapRead(rFrag, desc);
}

void OvShader_NrmGloss_CustomCarPaint::WriteUVOutputDecl(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    EmitUVOutputDecl(rFrag, desc);
}

void OvShader_NrmGloss_CustomCarPaint::WriteUVTransforms(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    EmitUVTransforms(rFrag, desc);
}

void OvShader_NrmGloss_CustomCarPaint::Build(const char* pcTemplate, OvShader* pShader)
{
    ShaderBuildDesc desc;
    // Init has to come first, because the key bits and stage data that shape the fragments are
    // read from desc.
    desc.Init(pShader);

    using Big = SizedShaderFrag<51200u>;
    using Small = SizedShaderFrag<1024u>;
    // The fragments are locals, so the pointers to them gathered further down stay valid until
    // Build returns. blank is never written and is bound to the tokens for which the paint has no
    // text.
    Small inNormal, setupNormal, worldPos, worldNormalFrag, worldNormal, outputWorldNormal, psNormal, vertToEye, flakes,
        blank, prelight2, prelight3, prelight4, gloss1, gloss2, dofOutput;
    Big particleDecl, uvDecl, deformerDecl, skinDecl, prelightDecl, uvOutput, scatterStream, deformer, skinning,
        particle, vsStart, vsDirectional, vsPoint, vsSH, vsEnd, uvTransforms, vsFog, psFog, scatterVertex,
        transformColour, samplers, psStart, normalMapRead, parallax, occlusion, psDirectional, psPoint, blend,
        lightBaking, gloss, cubeEnv, scatterPixel, shadowMap, dofFunction, fresnel, carBlending;

    EmitParticleStreamDecl(particleDecl, desc);
    EmitUVStreamDecl(uvDecl, desc);
    EmitDeformerStreamDecl(deformerDecl, desc);
    EmitSkinStreamDecl(skinDecl, desc);
    WriteUVOutputDecl(uvOutput, desc);
    EmitPixelLightVariables(psStart, desc);
    EmitVertexLightVariables(vsStart, desc);
    EmitVertexLights(vsDirectional, desc, OV_LIGHT_DIRECTIONAL);
    EmitVertexLights(vsPoint, desc, OV_LIGHT_POINT);
    EmitVertexSH(vsSH, desc);
    EmitVertexColourAccumulate(vsEnd, desc);
    WriteUVTransforms(uvTransforms, desc);
    EmitTransformAndColourPass(transformColour, desc);
    EmitSamplerDecl(samplers, desc);
    WriteTextureStages(lightBaking, blend, desc);
    WriteNormalMapRead(normalMapRead, desc);
    EmitOcclusionRead(occlusion, desc);
    EmitCubeEnvAdd(cubeEnv, desc);
    EmitParallaxOffset(parallax, desc);
    EmitAtmosphericScatter(scatterStream, scatterVertex, scatterPixel, desc);
    EmitPrelightStreamDecl(prelightDecl, prelight2, prelight3, prelight4, desc);
    EmitGlossRead(gloss1, gloss2, gloss, desc);
    EmitDepthOfField(dofFunction, dofOutput, desc);
    EmitFresnel(fresnel, desc);
    EmitFog(vsFog, psFog, desc);
    uint32_t uiLightFlags = 0;
    EmitPixelLights(psDirectional, desc, OV_LIGHT_DIRECTIONAL, uiLightFlags);
    EmitPixelLights(psPoint, desc, OV_LIGHT_POINT, uiLightFlags);
    EmitDeformerFrag(deformer, desc);
    EmitSkinningFrag(skinning, desc);
    EmitParticleFrag(particle, desc);

    // When these four bits are zero, the six normal fragments stay unwritten, though their tokens
    // are still replaced. The six belong together: the vertex side sends the world normal through
    // TEXCOORD1, and the pixel side normalises it again because interpolation can shorten it.
    if (((desc.Key(7) >> 4) & 0xFu) != 0)
    {
        inNormal.Append("float4 Normal0 : NORMAL0;\n");
        setupNormal.Append("float3 f3Normal0= In.Normal0.xyz;\n");
        // Matrix first, unlike the uber shader.
        worldNormalFrag.Append(" float3 f3CurrentNormalWorld= mul( ( float3x3 ) m_WorldMatrix,f3Normal0  ); ");
        worldNormal.Append("Out.f3CurrentNormalWorld.xyz = f3CurrentNormalWorld;\n");
        outputWorldNormal.Append("float4 f3CurrentNormalWorld : TEXCOORD1;\n");
        psNormal.Append("float3 f3CurrentNormalWorld = normalize(In.f3CurrentNormalWorld.xyz);\n");
    }
    // The position is transformed in either case, and with the vector on the right as well, so
    // HLSL treats it as a column.
    worldPos.Append(" float4  f4CurrentVertexWorld= mul( m_WorldMatrix,f4CurrentVertexPos   ); ");
    // Material attribute ShaderSb_UserBit0 switches the random micro flakes.
    flakes.Append((desc.Key(0) & (1u << 25))
                      ? "float fMicroFlakesRand = ( UnitRandom(In.UV0.xy) - 0.5) * m_Ps_EffectAttr.y ;"
                      : "float fMicroFlakesRand = 0.0;");
    const uint32_t uiKey0 = desc.Key(0);
    const uint32_t uiModel = (desc.Key(6) >> 16) & 0xFu;
    // Bit 9 is required; if bit 8 is set too, the vector is written only when bit 23 is set or the
    // model is 1 or 7. Bits 8 and 9 with bit 23 clear and model 2 therefore give no VertToEye.
    if ((uiKey0 & (1u << 9)) && (!(uiKey0 & (1u << 8)) || (uiKey0 & (1u << 23)) || uiModel == 1 || uiModel == 7))
        vertToEye.Append("float3 VertToEye=normalize(m_Ps_WorldEyePos.xyz-f4CurrentVertexWorld.xyz);\n");
    // This text and the generic blend fragment are bound to separate tokens, so the template
    // decides which of them it uses.
    carBlending.Append(CarTextureBlending(desc).c_str());
    if (desc.Key(5) & (1u << 18))
        EmitShadowMapSample(shadowMap, desc);

    // The token spellings must match the template exactly, odd ones included; changing one here
    // alone would leave the template's token without its text.
    const std::pair<const char*, const ShaderFrag*> bindings[] = {
        {"OV_TOKEN_VS_IN_NORMAL", &inNormal},
        {"OV_TOKEN_VS_IN_PARTICLE_STREAM_DECL", &particleDecl},
        {"OV_TOKEN_VS_IN_UV_STREAM_VS_DECL", &uvDecl},
        {"OV_TOKEN_VS_IN_DEFORMER_STREAM_DECL", &deformerDecl},
        {"OV_TOKEN_VS_IN_SKIN_STREAM_DECL", &skinDecl},
        {"OV_TOKEN_VS_IN_PRELIGHT_STREAM_DECL", &prelightDecl},
        {"OV_TOKEN_VS_OUT_PS_IN_UV_STREAM", &uvOutput},
        {"OV_TOKEN_VS_OUT_LIGHTS_FRAG", &blank},
        {"OV_TOKEN_VS_OUT_HALF_ANGLE", &blank},
        {"OV_TOKEN_VS_OUT_PS_IN_ATMOS_SCATTER_STREAM", &scatterStream},
        {"OV_TOKEN_VS_SETUP_NORMAL", &setupNormal},
        {"OV_TOKEN_VS_WORLDPOS_FRAG", &worldPos},
        {"OV_TOKEN_VS_WORLDNORMAL_FRAG", &worldNormalFrag},
        {"OV_TOKEN_VS_OUTPUT_WORLDNORMAL", &outputWorldNormal},
        {"OV_TOKEN_VS_DEFMOER_FRAG", &deformer},
        {"OV_TOKEN_VS_SKINNING_FRAG", &skinning},
        {"OV_TOKEN_VS_PARTICLE_FRAG", &particle},
        {"OV_TOKEN_VS_STARTLIGHTS_FRAG", &vsStart},
        {"OV_TOKEN_VS_DIRECTIONAL_FRAG", &vsDirectional},
        {"OV_TOKEN_VS_POINTLISGHT_FRAG", &vsPoint},
        {"OV_TOKEN_VS_RADIALLIGHTS_FRAG", &blank},
        {"OV_TOKEN_VS_SH_FRAG", &vsSH},
        {"OV_TOKEN_VS_ENDLIGHTS_FRAG", &vsEnd},
        {"OV_TOKEN_VS_PASSTHROUGH_PRELIGHT_FRAG", &prelight2},
        {"OV_TOKEN_VS_ADD_PRELIGHT", &prelight3},
        {"OV_TOKEN_VS_UV_TRANSFORMS_FRAG", &uvTransforms},
        {"OV_TOKEN_VS_FOG", &vsFog},
        {"OV_TOKEN_PS_FOG", &psFog},
        {"OV_TOKEN_VS_ATMOS_SCATTER_DECL", &scatterVertex},
        {"OV_TOKEN_XFORM_POS_APPLY_VS_COLOUR", &transformColour},
        {"OV_TOKEN_VS_WORLDNORMAL", &worldNormal},
        {"OV_TOKEN_PS_TEXTURE_SAMPLERS_FRAG", &samplers},
        {"OV_TOKEN_PS_NORMAL_FRAG", &psNormal},
        {"OV_TOKEN_PS_VERT_TO_EYE", &vertToEye},
        {"OV_TOKEN_PS_STARTLIGHTS_FRAG", &psStart},
        {"OV_TOKEN_PS_READNORMALMAP_FRAG", &normalMapRead},
        {"OV_TOKEN_PS_GENERATE_PARALLAX_OFFSET", &parallax},
        {"OV_TOKEN_PS_OCCLUSION_READ", &occlusion},
        {"OV_TOKEN_PS_DIRECTIONAL_FRAG", &psDirectional},
        {"OV_TOKEN_PS_POINTLISGHT_FRAG", &psPoint},
        {"OV_TOKEN_PS_RADIALLIGHTS_FRAG", &blank},
        {"OV_TOKEN_PS_LIGHTING_FRAG", &blank},
        {"OV_TOKEN_PS_PRELIGHT_FRAG", &prelight4},
        {"OV_TOKEN_PS_BLENDEDTEXTURES_FRAG", &blend},
        {"OV_TOKEN_MOD_LIGHTMAP_NORMALMAP", &blank},
        {"OV_TOKEN_PS_ADD_PRELIGHT_MOD_NORMALMAP", &blank},
        {"OV_TOKEN_PS_BLEND_GLOSS_FRAG", &gloss},
        {"OV_TOKEN_PS_ADD_CUBE_ENV", &cubeEnv},
        {"OV_TOKEN_PS_ATMOS_SCATTER_FRAG", &scatterPixel},
        {"OV_TOKEN_PS_BLEND_SHADOWMAP", &shadowMap},
        {"OV_TOKEN_FN_VS_COMPUTE_DOF", &dofFunction},
        {"OV_TOKEN_VS_OUTPUT_DOF_DEPTH", &dofOutput},
        {"OV_TOKEN_VS_FRESNEL", &fresnel},
        {"OV_TOKEN_VS_EYEVECTOR", &blank},
        {"OV_TOKEN_PS_MICROFLAKESRANDOM_FRAG", &flakes},
        {"OV_TOKEN_CAR_TEXTURE_BLENDING", &carBlending},
    };
    // The assert guards the literal 56, which also sizes the table, bounds the loop and goes to
    // the substitution. Adding a token means changing all four.
    static_assert(sizeof(bindings) / sizeof(bindings[0]) == 56);
    ShaderTokenEntry aTable[56];
    for (uint32_t i = 0; i < 56; ++i)
        aTable[i].Set(bindings[i].first, bindings[i].second->GetText());
    // The emitters must all have run by now, since this call puts their text into the body. The
    // scan receives the definition instead of the text, so it has to wait until the body is
    // filled.
    SubstituteShaderTokens(aTable, 56, OV_SHADER_TOKEN_MARKER, OV_SHADER_TOKEN_MARKER, pcTemplate, ShaderBody());
    ScanShaderConstantUsage(this, pShader);
}
}  // namespace HLSLBuilder
