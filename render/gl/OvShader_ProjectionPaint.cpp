/*
 * Fills two template tokens, the samplers and the blended texture reads, to build the program that
 * applies a brush to a texture. The blend text begins as the generic stage blend, is replaced for
 * a normal map, and gets packed-mask blocks appended when the user bit is set. These steps must
 * keep their order, because the replacement discards what was written before it.
 */
#include "render/gl/OvShader_ProjectionPaint.h"

#include "core/OvString.h"
#include "render/gl/OvShaderBuildDesc.h"
#include "render/gl/OvShaderEmit.h"
#include "render/gl/OvShaderFrag.h"
#include "render/gl/OvShaderToken.h"

namespace HLSLBuilder
{
class OvShader_ProjectionPaint OvShader_ProjectionPaint;

void OvShader_ProjectionPaint::Build(const char* pcTemplate, OvShader* pShader)
{
    ShaderBuildDesc desc;
    desc.Init(pShader);
    // The brush replaces the colour: the first stage is not multiplied with it.
    desc.m_uiFlags &= ~OV_DESC_MODULATE_FIRST;

    SizedShaderFrag<51200u> blend, lightBaking;
    SizedShaderFrag<1024u> samplers;
    EmitTextureStages(lightBaking, blend, desc, false);
    EmitSamplerDecl(samplers, desc);

    // Decoding and encoding cancel out here: red 0.75 becomes 0.5 and then a factor of 0.75. The
    // brush colour is thus multiplied by the stored texel, and the texel's alpha replaces the
    // brush's.
    if (desc.Has(OV_DESC_NORMAL_MAP))
    {
        blend.Reset();
        blend.Append("\tfg = tex2D(Texture0, In.UV0.xy);\n"
                     "\tfloat3 texNorm;\n"
                     "\ttexNorm.xy = fg.rg * 2.0 - 1.0;\n"
                     "\ttexNorm.z = fg.b;\n"
                     "\tOut.r *= (texNorm.r + 1.0) * 0.5;\n"
                     "\tOut.g *= (texNorm.g + 1.0) * 0.5;\n"
                     "\tOut.b *= fg.b;\n"
                     "\tOut.a = fg.a;\n");
    }
    // Material attribute ShaderSb_UserBit0: every stage is a packed two-layer mask.
    if (desc.Key(0) & (1u << 25))
    {
        // Each block assigns Out first and so replaces what earlier text computed. Layer B then
        // covers A by its alpha: A 0.8, B 0.4 and alpha 0.25 give 0.6 + 0.1 = 0.7.
        for (uint32_t i = 0; i < desc.StageCount(); ++i)
            AppendFormat(blend,
                         "\t{\n"
                         "\t\tfloat4 packedTex = tex2D(Texture%d, In.UV%d);\n"
                         "\t\tfloat4 stageA;\n"
                         "\t\tfloat4 stageB;\n"
                         "\t\tstageA.rgb = m_Ps_User3.rgb * packedTex.r;\n"
                         "\t\tstageA.a = m_Ps_User3.a * packedTex.g;\n"
                         "\t\tstageB.rgb = m_Ps_User4.rgb * packedTex.b;\n"
                         "\t\tstageB.a = m_Ps_User4.a * packedTex.a;\n"
                         "\t\tOut = stageA;\n"
                         "\t\tOut.rgb = Out.rgb * (1.0 - stageB.a) + stageB.rgb * stageB.a;\n"
                         "\t\tOut.a += stageB.a;\n"
                         "\t}\n",
                         int(i), int(desc.StageUVStream(i)));
    }

    ShaderTokenEntry aTable[2];
    aTable[0].Set("OV_TOKEN_PS_TEXTURE_SAMPLERS_FRAG", samplers.GetText());
    aTable[1].Set("OV_TOKEN_PS_BLENDEDTEXTURES_FRAG", blend.GetText());
    SubstituteShaderTokens(aTable, 2, OV_SHADER_TOKEN_MARKER, OV_SHADER_TOKEN_MARKER, pcTemplate, ShaderBody());
    ScanShaderConstantUsage(this, pShader);
}
}  // namespace HLSLBuilder
