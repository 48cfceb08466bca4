/*
 * Builds the program for geometry under a projected texture by filling a template in two passes.
 * Build decodes the shader, lets the shared emitters write their fragments, and substitutes these
 * for the template's tokens. RemoveBrdfTokens then runs over the finished body to replace two more
 * tokens, and the constant scan comes last. Vertex, fog and depth-of-field text comes from the
 * same emitters as the car paint, while the stage text comes from the projector's own emitter.
 */
#include "render/gl/OvShader_Projector_Default3D.h"

#include <string>
#include <utility>

#include "core/OvString.h"
#include "render/gl/OvShaderBuildDesc.h"
#include "render/gl/OvShaderEmit.h"
#include "render/gl/OvShaderFrag.h"
#include "render/gl/OvShaderToken.h"

namespace HLSLBuilder
{
class OvShader_Projector_Default3D OvShader_Projector_Default3D;

void OvShader_Projector_Default3D::Build(const char* pcTemplate, OvShader* pShader)
{
    ShaderBuildDesc desc;
    desc.Init(pShader);

    SizedShaderFrag<4096u> particleDecl, deformerDecl, skinDecl, uvOutput, vsFog, psFog;
    SizedShaderFrag<51200u> samplers, transformColour, lightBaking, uvTransforms, blend, deformer, skinning, particle,
        startLights, endLights, dofFunction;
    SizedShaderFrag<1024u> dofOutput, fresnel;

    EmitParticleStreamDecl(particleDecl, desc);
    EmitUVOutputDecl(uvOutput, desc);
    EmitDeformerStreamDecl(deformerDecl, desc);
    EmitSkinStreamDecl(skinDecl, desc);
    EmitSamplerDecl(samplers, desc);
    EmitTransformAndColourPass(transformColour, desc);
    // Every stage a straight copy; the light-baking reads are not used here.
    EmitProjectorStages(lightBaking, uvTransforms, blend, desc);
    EmitDepthOfField(dofFunction, dofOutput, desc);
    EmitFresnel(fresnel, desc);
    EmitFog(vsFog, psFog, desc);
    // This build writes no directional, point or SH light text, so the accumulate step that
    // follows works from the start values without added lights.
    EmitVertexLightVariables(startLights, desc);
    EmitVertexColourAccumulate(endLights, desc);
    EmitDeformerFrag(deformer, desc);
    EmitSkinningFrag(skinning, desc);
    EmitParticleFrag(particle, desc);

    const std::pair<const char*, const ShaderFrag*> bindings[] = {
        {"OV_TOKEN_VS_IN_PARTICLE_STREAM_DECL", &particleDecl},
        {"OV_TOKEN_VS_IN_DEFORMER_STREAM_DECL", &deformerDecl},
        {"OV_TOKEN_VS_IN_SKIN_STREAM_DECL", &skinDecl},
        {"OV_TOKEN_VS_OUT_PS_IN_UV_STREAM", &uvOutput},
        {"OV_TOKEN_VS_DEFMOER_FRAG", &deformer},
        {"OV_TOKEN_VS_SKINNING_FRAG", &skinning},
        {"OV_TOKEN_VS_PARTICLE_FRAG", &particle},
        {"OV_TOKEN_VS_STARTLIGHTS_FRAG", &startLights},
        {"OV_TOKEN_VS_ENDLIGHTS_FRAG", &endLights},
        {"OV_TOKEN_VS_UV_TRANSFORMS_FRAG", &uvTransforms},
        {"OV_TOKEN_PS_TEXTURE_SAMPLERS_FRAG", &samplers},
        {"OV_TOKEN_PS_BLENDEDTEXTURES_FRAG", &blend},
        {"OV_TOKEN_VS_FOG", &vsFog},
        {"OV_TOKEN_PS_FOG", &psFog},
        {"OV_TOKEN_XFORM_POS_APPLY_VS_COLOUR", &transformColour},
        {"OV_TOKEN_FN_VS_COMPUTE_DOF", &dofFunction},
        {"OV_TOKEN_VS_OUTPUT_DOF_DEPTH", &dofOutput},
        {"OV_TOKEN_VS_FRESNEL", &fresnel},
    };
    // The assert ties the list to the literal 18 used for the table, the loop and the call, so a
    // new token needs all of them changed.
    static_assert(sizeof(bindings) / sizeof(bindings[0]) == 18);
    ShaderTokenEntry aTable[18];
    for (uint32_t i = 0; i < 18; ++i)
        aTable[i].Set(bindings[i].first, bindings[i].second->GetText());
    SubstituteShaderTokens(aTable, 18, OV_SHADER_TOKEN_MARKER, OV_SHADER_TOKEN_MARKER, pcTemplate, ShaderBody());

    // This must follow the substitution, which can bring the BRDF tokens in with the fragments,
    // and precede the scan, so that the scan runs on the final body.
    RemoveBrdfTokens(ShaderBody());
    ScanShaderConstantUsage(this, pShader);
}

void OvShader_Projector_Default3D::RemoveBrdfTokens(OvString& rBody)
{
    ShaderTokenEntry aBrdf[2];
    aBrdf[0].Set("OV_TOKEN_VS_BRDF_START", "");
    aBrdf[1].Set("OV_TOKEN_VS_BRDF_MULTIPLY", "");
    // The copy is needed because rBody is both the source and the destination of the substitution.
    // A null text is turned into an empty string, since constructing std::string from null is
    // undefined.
    const std::string body = rBody.GetCString() ? rBody.GetCString() : "";
    SubstituteShaderTokens(aBrdf, 2, OV_SHADER_TOKEN_MARKER, OV_SHADER_TOKEN_MARKER, body.c_str(), rBody);
}
}  // namespace HLSLBuilder
