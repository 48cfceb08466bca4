/*
 * Builds the HLSL text for the pixel side of a material from a ShaderBuildDesc and appends it to
 * the ShaderFrag buffers the caller passes. A stage's op picks its path: ops 12, 13, 15 and 16
 * feed the gloss, normal, parallax and occlusion reads, while the remaining ops are sampled and
 * blended in stage order by EmitTextureStages. The pieces meet through names in the generated
 * text, such as Normal, mat, parallaxOffset, Occlusion and GlossMap, so text that declares a name
 * has to land ahead of text that reads it.
 */
#include <string>

#include "core/OvString.h"
#include "render/gl/OvShaderBuildDesc.h"
#include "render/gl/OvShaderEmit.h"
#include "render/gl/OvShaderFrag.h"
#include "render/gl/OvShaderToken.h"

namespace HLSLBuilder
{
namespace
{
// Two UV streams share one float4 register, the even stream in xy and the odd one in zw. Callers
// pair this with s / 2, so stream 5 is read as In.UV2.zw.
const char* Half(uint32_t s)
{
    return (s & 1u) ? "zw" : "xy";
}

// Tests the low five bits, so 0 and 32 both count as no operation. EmitTextureStages drops such a
// stage before it can use up the first-stage rule, yet EmitSamplerDecl still declares its sampler.
bool IsSkipped(uint32_t uiOp)
{
    return (uiOp & 0x1Fu) == 0;
}

// Returns the text that declares texN for stage i, or an empty string for ops read elsewhere in
// this file. The tests run in priority order: a cube stage wins over its op, and parallax wins
// over the UV kind. rbEyeReflectionDeclared must persist across the stages of one shader, so that
// EyeReflection is declared once and assigned after that.
std::string StageRead(uint32_t i, const ShaderBuildDesc& desc, bool& rbEyeReflectionDeclared)
{
    const uint32_t uiOp = desc.StageOp(i);
    const uint32_t s = desc.StageUVStream(i);
    const int r = int(s / 2);
    const int st = int(i);
    if (desc.IsCubeStage(i))
    {
        std::string text = CubeReflectionBlock(i, desc, !rbEyeReflectionDeclared);
        rbEyeReflectionDeclared = true;
        // cubelerpN is declared by the block above, so the gain has to follow it. EmitCubeEnvAdd
        // later uses the product as its blend weight.
        text += FormatText("// modulate cube-lerp with constant alpha\n cubelerp%d *= m_Ps_AlphaGain%d;\n\n", st, st);
        return text;
    }
    // EmitGlossRead samples op 12, EmitNormalMapRead ops 13 and 15, and EmitOcclusionRead op 16,
    // each under its own variable name.
    if (uiOp == 12 || uiOp == 13 || uiOp == 15 || uiOp == 16)
        return std::string();
    // EmitParallaxOffset leaves parallaxOffset as a shift relative to the original UV, which is
    // why it can be added to another stage's stream here.
    if (desc.Has(OV_DESC_PARALLAX))
        return FormatText("\tfloat4 tex%d = tex2D(Texture%d, In.UV%d.%s + parallaxOffset.xy);\n", st, st, r, Half(s));
    const uint32_t k = desc.StageUVKind(i);
    // EmitUVTransforms passes clip-space x and y undivided for kinds 5 and 6, because a value
    // divided per vertex would not interpolate correctly in perspective. The divide happens here,
    // then -1..1 becomes 0..1: x of 2 with w of 4 gives 0.5, then 0.75.
    if (k == 5 || k == 6)
    {
        std::string text = FormatText("\tfloat vRecipDist%d = m_Ps_One / In.f3CurrentNormalWorld.w;\n"
                                      "\tfloat2 screenUVs%d = ((In.UV%d.%s * vRecipDist%d) * 0.5) + 0.5;\n",
                                      st, st, r, Half(s), st);
        // Here the normal map bends the lookup per pixel, so Normal must already be declared. The
        // shift shrinks with distance, and the min stops it growing further once w drops below 1.
        if (k == 6 && desc.Has(OV_DESC_NORMAL_MAP))
            text += FormatText("\tfloat4 tex%d = tex2D(Texture%d, screenUVs%d + float2(Normal.x / m_Ps_Aspect, Normal.y)"
                               " * min(vRecipDist%d, m_Ps_One));\n",
                               st, st, st, st);
        else
            text += FormatText("\tfloat4 tex%d = tex2D(Texture%d, screenUVs%d);\n", st, st, st);
        return text;
    }
    // The random value serves as u with v fixed at 0.5, so the texture acts as a one-row table
    // from which each pixel picks a column.
    if (k == 7)
        return FormatText("\tfloat fNoise%d = UnitRandom(In.UV%d.%s);\n"
                          "\tfloat4 tex%d = tex2D(Texture%d, float2(fNoise%d, 0.5));\n",
                          st, r, Half(s), st, st, st);
    return FormatText("\tfloat4 tex%d = tex2D(Texture%d, In.UV%d.%s);\n", st, st, r, Half(s));
}

// The map is split into quarters of half-width 0.25; light 1, centred on (0.75, 0.25), covers x
// 0.5..1 and y 0..0.5. The tests run from light 2 down to light 0 and overwrite f4Light, so light
// 0 wins when several match. Past m_Ps_ShadowMapData0.z the pixel counts as fully lit. With
// m_Ps_ShadowMapData0.w at 0.6, a fully shadowed pixel keeps 0.4 of its Diffuse but none of its
// specular.
const char s_acShadowReceive[] =
    "\t// shadow-map receive\n"
    "\t{\n"
    "\t\tconst float halfShadowMapPixel = 0.5 / 2048.0;\n"
    "\t\tconst float oneShadowMapPixel = 1.0 / 2048.0;\n"
    "\t\tfloat fViewSpaceDepth = In.f3CurrentNormalWorld.w;\n"
    "\t\tfloat4 f4Light = float4(0.0, 0.0, 0.0, 0.0);\n"
    "\t\tfloat4 f4Light2 = In.f4CurrentVertexWorldLight2 / In.f4CurrentVertexWorldLight2.w;\n"
    "\t\tfloat4 f4Light1 = In.f4CurrentVertexWorldLight1 / In.f4CurrentVertexWorldLight1.w;\n"
    "\t\tfloat4 f4Light0 = In.f4CurrentVertexWorldLight0 / In.f4CurrentVertexWorldLight0.w;\n"
    "\t\tfloat2 d2 = abs(f4Light2.xy - float2(0.25, 0.75));\n"
    "\t\tif (max(d2.x, d2.y) < 0.25) f4Light = f4Light2;\n"
    "\t\tfloat2 d1 = abs(f4Light1.xy - float2(0.75, 0.25));\n"
    "\t\tif (max(d1.x, d1.y) < 0.25) f4Light = f4Light1;\n"
    "\t\tfloat2 d0 = abs(f4Light0.xy - float2(0.25, 0.25));\n"
    "\t\tif (max(d0.x, d0.y) < 0.25) f4Light = f4Light0;\n"
    "\t\tfloat z = f4Light.z * 0.5 + 0.5;\n"
    "\t\tfloat contribution;\n"
    "\xAC" "OV_SHADOWMAP_SAMPLE\n"
    "\t\tcontribution = saturate(contribution);\n"
    "\t\tif (fViewSpaceDepth > m_Ps_ShadowMapData0.z) contribution = 1.0;\n"
    "\t\tDiffuse.rgb *= 1.0 - m_Ps_ShadowMapData0.w * (1.0 - contribution);\n"
    "\t\tf4SpecularAccumulator *= contribution;\n"
    "\t}\n";

// The tap texts are pasted into the block of s_acShadowReceive and rely on its f4Light, z,
// oneShadowMapPixel and contribution. A tap is 1 when the stored depth is nearer than z, meaning
// occluded, hence the final inversion.
const char s_acShadowOneTap[] =
    "\t\t// one tap\n"
    "\t\tfloat tap = tex2D(g_Sampler_ShadowMap0, f4Light.xy).r < z ? 1.0 : 0.0;\n"
    "\t\tcontribution = 1.0 - tap;\n";

// Depths are compared first and the results blended, since blending raw depths would give a
// meaningless edge. With t00 = 1, the other taps 0 and f = (0.25, 0.5), the lerps give 0.75, then
// 0.375, so contribution is 0.625.
const char s_acShadowFourTaps[] =
    "\t\t// four taps, bilinear\n"
    "\t\tfloat t00 = tex2D(g_Sampler_ShadowMap0, f4Light.xy).r < z ? 1.0 : 0.0;\n"
    "\t\tfloat t10 = tex2D(g_Sampler_ShadowMap0, f4Light.xy + float2(oneShadowMapPixel, 0.0)).r < z ? 1.0 : 0.0;\n"
    "\t\tfloat t01 = tex2D(g_Sampler_ShadowMap0, f4Light.xy + float2(0.0, oneShadowMapPixel)).r < z ? 1.0 : 0.0;\n"
    "\t\tfloat t11 = tex2D(g_Sampler_ShadowMap0, f4Light.xy + float2(oneShadowMapPixel, oneShadowMapPixel)).r < z ? 1.0 : 0.0;\n"
    "\t\tfloat2 f = frac(f4Light.xy / oneShadowMapPixel);\n"
    "\t\tcontribution = 1.0 - lerp(lerp(t00, t10, f.x), lerp(t01, t11, f.x), f.y);\n";

// t[4] is the centre of the 3x3 grid, and neighbouring 2x2 sums share taps. Each occluded tap adds
// 0.5625 to its sum, so one in four gives a contribution of 0.4375 and two already exceed full
// shadow. Four reach 2.25 and a contribution of -1.25, which is why the receiver text saturates
// the result.
const char s_acShadowNineTaps[] =
    "\t\t// nine taps: four overlapping 2x2 sums, bilinear\n"
    "\t\tfloat t[9];\n"
    "\t\tfor (int j = 0; j < 3; j++)\n"
    "\t\t\tfor (int i = 0; i < 3; i++)\n"
    "\t\t\t\tt[j * 3 + i] = tex2D(g_Sampler_ShadowMap0, f4Light.xy + float2(i - 1, j - 1) * oneShadowMapPixel).r < z ? 1.0 : 0.0;\n"
    "\t\tfloat s00 = (t[0] + t[1] + t[3] + t[4]) * 2.25 * 0.25;\n"
    "\t\tfloat s10 = (t[1] + t[2] + t[4] + t[5]) * 2.25 * 0.25;\n"
    "\t\tfloat s01 = (t[3] + t[4] + t[6] + t[7]) * 2.25 * 0.25;\n"
    "\t\tfloat s11 = (t[4] + t[5] + t[7] + t[8]) * 2.25 * 0.25;\n"
    "\t\tfloat2 f = frac(f4Light.xy / oneShadowMapPixel);\n"
    "\t\tcontribution = 1.0 - lerp(lerp(s00, s10, f.x), lerp(s01, s11, f.x), f.y);\n";
}  // namespace

// Scales whatever fg holds at that point. The StageBlendText cases that read fg assign it first,
// so a gain emitted alone for ops 12, 13 and 15 does not leak into a later blend.
std::string AlphaGainLine(uint32_t uiStage)
{
    return FormatText("\t// modulate with  alpha gain\n\tfg.a= fg.a * m_Ps_AlphaGain%d;\n", int(uiStage));
}

std::string CubeReflectionBlock(uint32_t uiStage, const ShaderBuildDesc& desc, bool bDeclare)
{
    const int c = int(uiStage);
    std::string text = bDeclare ? "\tfloat3 EyeReflection = reflect(-VertToEye, f3CurrentNormalWorld);\n"
                                : "\tEyeReflection = reflect(-VertToEye, f3CurrentNormalWorld);\n";
    // The sign of m_Ps_EffectAttr.y picks the direction. A value of 0.5 bends the reflection
    // halfway towards VertToEye and gives the second lerp a weight of 0; a negative value does the
    // reverse.
    if (desc.Key(5) & (1u << 21))
        text += "\tEyeReflection = lerp( EyeReflection, VertToEye, max(0.0,m_Ps_EffectAttr.y) );\n"
                "\tEyeReflection = lerp( EyeReflection, -VertToEye, max(0.0,-m_Ps_EffectAttr.y) );\n";
    text += FormatText("\tEyeReflection.x *= -1.0;\n"
                       "\tfloat4 tex%d = texCUBE(Texture%d, EyeReflection);\n"
                       "\tfloat cubelerp%d = m_Ps_EffectAttr.x;\n"
                       "\ttex%d.a *= Occlusion.a;\n"
                       "\tfloat cubeAlpha%d = tex%d.a;\n"
                       "\ttex%d.a = (1.0 - m_Ps_EffectAttr.x) * Occlusion.a;\n",
                       c, c, c, c, c, c, c);
    return text;
}

// Reads SbCol, and in the directional form SbDir, both declared by EmitTextureStages. That
// function skips SbDir on the same Key(5) bit 22 that StageBlendText passes as bColourOnly, so the
// two must stay in step. Alpha is a divisor that restores range: rgb 0.25 with alpha 0.5 adds 0.5.
std::string LightBakingBlend(const ShaderBuildDesc& desc, bool bColourOnly)
{
    if (bColourOnly || !NormalMapsEnabled())
        return "\tfloat4 rgba = SbCol;\n\tDiffuse.xyz += rgba.rgb * (1.0 / rgba.a);\n";
    std::string text =
        "\tfloat4 rgba = SbCol;\n"
        "\tfloat3 f3SbDirection = normalize((SbDir * float4(2.0, 2.0, 2.0, 0.0) - float4(1.0, 1.0, 1.0, 0.0)).xyz);\n"
        "\tfloat3 SBrgb = rgba.rgb / rgba.a;\n"
        "\tDiffuse.xyz += SBrgb * saturate(dot(f3CurrentNormalWorld, f3SbDirection));\n";
    // Treats the baked direction as one light and computes a half-vector highlight from it.
    // fspecpower may already have been raised by EmitGlossRead, so the gloss text must come
    // earlier. The w channel gathers the highlight strength without colour or gloss.
    if (desc.SpecularSelector())
    {
        text += "\tfloat3 f3SbHalf = normalize(normalize(m_Ps_WorldEyePos.xyz - f4CurrentVertexWorld.xyz) + f3SbDirection);\n"
                "\tfloat fSbSpec = pow(saturate(dot(f3CurrentNormalWorld, f3SbHalf)), fspecpower) * fSpecMul * Occlusion.b;\n";
        text += desc.Has(OV_DESC_GLOSS_MAP) ? "\tf4SpecularAccumulator.xyz += SBrgb * fSbSpec * GlossMap.xyz;\n"
                                            : "\tf4SpecularAccumulator.xyz += SBrgb * fSbSpec;\n";
        text += "\tf4SpecularAccumulator.w += fSbSpec;\n";
    }
    return text;
}

// Returns the statements that merge one stage into the running result. Most ops change Out, but 10
// and 11 gather into LightMap and EmissionMap instead. In the fg cases the alpha, after gain, sets
// the strength.
std::string StageBlendText(uint32_t uiStage, uint32_t uiOp, const ShaderBuildDesc& desc)
{
    const int i = int(uiStage);
    const std::string fg = FormatText("\tfg = tex%d;\n", i) + AlphaGainLine(uiStage);
    switch (uiOp)
    {
        case 1:
            return FormatText("\tOut.rgba = tex%d.rgba * float4(m_Ps_One, m_Ps_One, m_Ps_One, m_Ps_AlphaGain%d);\n", i, i);
        case 3:
            // Alpha fades the multiplier towards 1: a texel of 0.2 at alpha 0.5 multiplies Out by
            // 0.6.
            return fg + "\tOut.rgb = Out.rgb * ((fg.rgb * fg.a) + (1.0 - fg.a));\n";
        case 4:
            return fg + "\tOut.rgb = saturate(Out.rgb + fg.rgb * fg.a);\n";
        case 5:
            return fg + "\tOut.rgb = Out.rgb * (1.0 - fg.rgb * fg.a);\n";
        case 6:
            // Doubling makes mid grey neutral: a texel of 0.5 leaves Out unchanged at any alpha,
            // darker texels darken and brighter ones brighten up to the clamp.
            return fg + "\tOut.rgb = saturate(Out.rgb * (2.0 * fg.rgb * fg.a) + Out.rgb * (1.0 - fg.a));\n";
        case 7:
            return FormatText("\tOut.rgb = tex%d.rgb;\n\tOut.a = 1.0;\n", i);
        case 8:
            return fg + "\tOut.rgba = Out.rgba * fg.rgba;\n";
        case 10:
            return FormatText("\tLightMap = LightMap + tex%d * float4(m_Ps_One, m_Ps_One, m_Ps_One, m_Ps_AlphaGain%d);\n",
                              i, i);
        case 11:
            return fg + "\tEmissionMap = EmissionMap + fg;\n";
        case 12:
        case 13:
        case 15:
            return AlphaGainLine(uiStage);
        case 14:
            return LightBakingBlend(desc, (desc.Key(5) & (1u << 22)) != 0);
        case 16:
            return std::string();
        default:
            // Ordinary alpha blend, reached by ops 2 and 9 and by values above 16.
            return fg + "\tOut.rgb = Out.rgb * (1.0 - fg.a) + fg.rgb * fg.a;\n";
    }
}

// The sampler name and register are both the stage index, which is how the other emitters address
// Texture%d. With no stages a single sampler is still declared, on S1.
void EmitSamplerDecl(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    if (desc.StageCount() == 0)
    {
        rFrag.Append("\tsampler2D Texture1 : register(S1); // no stage\n");
        return;
    }
    for (uint32_t i = 0; i < desc.StageCount(); ++i)
        AppendFormat(rFrag,
                     desc.IsCubeStage(i) ? "\tsamplerCUBE Texture%d : register(S%d); // stage %d\n"
                                         : "\tsampler2D Texture%d : register(S%d); // stage %d\n",
                     int(i), int(i), int(i));
}

// Appends each live stage's read followed by its blend to rBlend, in stage order, since later
// blends build on Out. The SbCol and SbDir samples of op 14 go to rLightBaking, which has to
// precede rBlend in the shader.
void EmitTextureStages(ShaderFrag& rLightBaking, ShaderFrag& rBlend, const ShaderBuildDesc& desc, bool bProjector)
{
    bool bFirst = true;
    bool bEyeReflection = false;
    for (uint32_t i = 0; i < desc.StageCount(); ++i)
    {
        const uint32_t uiOp = desc.StageOp(i);
        if (IsSkipped(uiOp))
            continue;
        std::string text = StageRead(i, desc, bEyeReflection);
        if (uiOp == 14)
        {
            const uint32_t s = desc.StageUVStream(i);
            const int r = int(s / 2);
            // With bit 22 set the whole texture is colour. Otherwise the left half holds colour
            // and the right half direction, so a u of 0.6 reads colour at 0.3 and direction at
            // 0.8.
            if (desc.Key(5) & (1u << 22))
                AppendFormat(rLightBaking, "\tfloat4 SbCol = tex2D(Texture%d, (In.UV%d.%s));\n", int(i), r, Half(s));
            else
                AppendFormat(rLightBaking,
                             "\tfloat4 SbCol = tex2D(Texture%d, (In.UV%d.%s) * float2(0.5, 1.0));\n"
                             "\tfloat4 SbDir = tex2D(Texture%d, ((In.UV%d.%s) * float2(0.5, 1.0)) + float2(0.5, 0.0));\n",
                             int(i), r, Half(s), int(i), r, Half(s));
        }
        std::string blend;
        // Projector blends assign Out outright, so the last live stage decides the result.
        if (bProjector)
            blend = FormatText("// Blend Stage,\nOut.rgba = tex%d*float4(m_Ps_One,m_Ps_One,m_Ps_One,m_Ps_AlphaGain%d);\n",
                               int(i), int(i));
        else if (bFirst && desc.Has(OV_DESC_MODULATE_FIRST) && uiOp != 10 && uiOp != 11 && uiOp != 12 && uiOp != 13 &&
                 uiOp != 15 && uiOp != 16)
            blend = StageBlendText(i, 8, desc);
        else
            blend = StageBlendText(i, uiOp, desc);
        // Cleared by any live stage, including map ops. With ops 13 then 3, the op 13 stage uses
        // up the first place and the op 3 stage keeps its own blend rather than becoming op 8.
        bFirst = false;
        text += blend;
        rBlend.Append(text.c_str());
    }
}

// The projection fills all four components of UV0, the space of streams 0 and 1, from the local
// vertex position. This text belongs in the vertex shader, unlike the other two fragments.
void EmitProjectorStages(ShaderFrag& rLightBaking, ShaderFrag& rProjectorUV, ShaderFrag& rBlend,
                         const ShaderBuildDesc& desc)
{
    rProjectorUV.Append("\tOut.UV0.x = dot(f4CurrentVertexPos, m_Projector0);\n"
                        "\tOut.UV0.y = dot(f4CurrentVertexPos, m_Projector1);\n"
                        "\tOut.UV0.z = dot(f4CurrentVertexPos, m_Projector2);\n"
                        "\tOut.UV0.w = dot(f4CurrentVertexPos, m_Projector3);\n");
    EmitTextureStages(rLightBaking, rBlend, desc, true);
}

// Declares RawNormal, Normal and mat and bends f3CurrentNormalWorld, so it must come before the
// parallax, reflection and lighting text. text is assigned rather than appended, so the last op 13
// or 15 stage is the one emitted.
void EmitNormalMapRead(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    std::string text;
    if (desc.Has(OV_DESC_NORMAL_MAP) && desc.StageCount() != 0)
    {
        for (uint32_t i = 0; i < desc.StageCount(); ++i)
        {
            const uint32_t uiOp = desc.StageOp(i);
            if (uiOp != 13 && uiOp != 15)
                continue;
            const uint32_t s = desc.StageUVStream(i);
            const int r = int(s / 2);
            const int st = int(i);
            // Op 13 takes x from alpha and y from green and rebuilds z from the unit length: x 0.6
            // and y 0 give z 0.8. Op 15 keeps the stored z and renormalises. In both, the stage's
            // alpha gain scales x and y and so sets the bump strength.
            if (uiOp == 13)
                text = FormatText("\tfloat4 tempNormal = tex2D(Texture%d, In.UV%d.%s);\n"
                                  "\tfloat4 RawNormal = float4(tempNormal.agb * 2.0 - 1.0, tempNormal.a);\n"
                                  "\tRawNormal.x *= m_Ps_AlphaGain%d;\n"
                                  "\tRawNormal.y *= m_Ps_AlphaGain%d;\n"
                                  "\tRawNormal.z = sqrt(1.0 - dot(RawNormal.xy, RawNormal.xy));\n"
                                  "\tfloat3 Normal = RawNormal.xyz;\n",
                                  st, r, Half(s), st, st);
            else
                text = FormatText("\tfloat4 RawNormal = tex2D(Texture%d, In.UV%d.%s);\n"
                                  "\tRawNormal.xyz = RawNormal.xyz * 2.0 - 1.0;\n"
                                  "\tRawNormal.x *= m_Ps_AlphaGain%d;\n"
                                  "\tRawNormal.y *= m_Ps_AlphaGain%d;\n"
                                  "\tfloat3 Normal = normalize(RawNormal.xyz);\n",
                                  st, r, Half(s), st, st);
            // The tangent's w carries the handedness, which flips the bitangent on mirrored UVs.
            // The rows of mat are the tangent axes in world space, so mul with Normal on the left
            // goes from tangent to world.
            text += "\tfloat3 f3Bitangent = normalize(cross(In.f3CurrentTangentWorld.xyz, In.f3CurrentNormalWorld.xyz)"
                    " * In.f3CurrentTangentWorld.w);\n"
                    "\tfloat3x3 mat = float3x3(In.f3CurrentTangentWorld.xyz, f3Bitangent, f3CurrentNormalWorld);\n"
                    "\tf3CurrentNormalWorld = normalize(mul(Normal, mat));\n";
        }
    }
    // Keeps Normal defined for per-pixel text that reads it; f3CurrentNormalWorld is left as
    // interpolated, and neither mat nor RawNormal exists in this case.
    if (text.empty() && desc.PerPixel())
        text = "// Read the normal map, as a fake normal map always pointing upwards\n"
               "\tfloat3 Normal = float3(0.0, 0.0, 1.0);\n";
    rFrag.Append(text.c_str());
}

// Marches from the top height down along the eye ray until the height stored in alpha is no longer
// below the ray. With a scale of 0.04, steps of 0.01 and a constant alpha of 0.5, the map height
// is 0.02 and the march stops after two steps. It needs mat and RawNormal from EmitNormalMapRead,
// and uses the first op 13 or 15 stage. The loop samples with explicit gradients because HLSL
// cannot derive them inside a loop of varying length.
void EmitParallaxOffset(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    if (!desc.Has(OV_DESC_PARALLAX))
        return;
    for (uint32_t p = 0; p < desc.StageCount(); ++p)
    {
        const uint32_t uiOp = desc.StageOp(p);
        if (uiOp != 13 && uiOp != 15)
            continue;
        // The march addresses the stream value itself (xy half), not the packed register.
        const int u = int(desc.StageUVStream(p));
        const int t = int(p);
        AppendFormat(rFrag,
                     "\tfloat2 parallaxOffset = In.UV%d.xy;\n"
                     "\tfloat3 f3EyeTangent = mul(mat, VertToEye);\n"
                     "\tfloat2 f2ParallaxStep = float2(m_Ps_ParralaxScaleBias.y, m_Ps_ParralaxScaleBias.z) * f3EyeTangent.xy;\n"
                     "\tfloat fHeightStep = m_Ps_ParralaxScaleBias.w * f3EyeTangent.z;\n"
                     "\tfloat fHeight = m_Ps_ParralaxScaleBias.x;\n"
                     "\tRawNormal.a *= m_Ps_ParralaxScaleBias.x;\n"
                     "\twhile (RawNormal.a < fHeight)\n"
                     "\t{\n"
                     "\t\tparallaxOffset -= f2ParallaxStep;\n"
                     "\t\tfHeight -= fHeightStep;\n"
                     "\t\tRawNormal = tex2Dgrad(Texture%d, parallaxOffset, 0, 0);\n"
                     "\t\tRawNormal.a *= m_Ps_ParralaxScaleBias.x;\n"
                     "\t}\n"
                     "\tparallaxOffset -= In.UV%d.xy;\n"
                     "\tRawNormal = tex2D(Texture%d, In.UV%d.xy + parallaxOffset);\n"
                     "\tNormal = normalize(RawNormal.xyz * 2.0 - 1.0);\n"
                     "\tf3CurrentNormalWorld = MulRowMajor(Normal, mat);\n",
                     u, t, u, t, u);
        return;
    }
}

// Writes to rF3 alone and uses the first op 12 stage. Gloss alpha adds up to 255 to the base
// exponent, so 0.5 adds 127.5; the text must therefore precede every use of fspecpower.
void EmitGlossRead(ShaderFrag&, ShaderFrag&, ShaderFrag& rF3, const ShaderBuildDesc& desc)
{
    if (!desc.PerPixel() || !desc.Has(OV_DESC_GLOSS_MAP) || desc.StageCount() == 0)
        return;
    for (uint32_t i = 0; i < desc.StageCount(); ++i)
    {
        if (desc.StageOp(i) != 12)
            continue;
        const uint32_t s = desc.StageUVStream(i);
        AppendFormat(rF3,
                     "\tfloat4 GlossMap = tex2D(Texture%d, In.UV%d.%s%s);\n"
                     "\tfspecpower = (GlossMap.a * 255.0) + fspecpower;\n",
                     int(i), int(s / 2), Half(s), desc.Has(OV_DESC_PARALLAX) ? " + parallaxOffset.xy" : "");
        return;
    }
}

// Each op 16 stage multiplies in, so several maps combine. Occlusion must already hold a starting
// value.
void EmitOcclusionRead(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    for (uint32_t i = 0; i < desc.StageCount(); ++i)
    {
        if (desc.StageOp(i) != 16)
            continue;
        const uint32_t s = desc.StageUVStream(i);
        AppendFormat(rFrag, "\tOcclusion *= tex2D(Texture%d, In.UV%d.%s);\n", int(i), int(s / 2), Half(s));
    }
}

// Works on the first cube stage; a non-zero CubeMode is taken to mean that one exists. Runs after
// the blend text, which declares texN and cubelerpN. The lerp scales whatever Out holds by 1 -
// cubelerpN, highlights included, so the last line adds the specular back with weight cubelerpN.
void EmitCubeEnvAdd(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    if (desc.CubeMode() == 0)
        return;
    uint32_t c = 0;
    while (c < desc.StageCount() && !desc.IsCubeStage(c))
        ++c;
    const int ci = int(c);
    if (desc.Has(OV_DESC_OCCLUSION_MAP))
        AppendFormat(rFrag, "cubelerp%i *= Occlusion.a;//multiply cube-env by shininess-occlusion\n", ci);
    if (desc.StageOp(c) == 4)
        AppendFormat(rFrag, "// Add on cube env map!\nOut.rgb += tex%d.rgb * cubelerp%d;\n", ci, ci);
    else
        AppendFormat(rFrag, "// Add on cube env map!\nOut.rgb = lerp(Out.rgb,tex%d.rgb,cubelerp%d);\n", ci, ci);
    AppendFormat(rFrag, "Out.rgb += (f4SpecularAccumulator.rgb * cubelerp%i );//put spec back on top\n", ci);
}

void EmitShadowMapSample(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    // One buffer is allocated on first use, kept for the life of the process and shared by all
    // calls, so calls must not overlap between threads.
    static OvString* s_pText = new OvString;
    // Bits 19 and 20 of Key(5) choose the filter: 0 is one tap, 1 four taps, 2 nine taps.
    const uint32_t uiFilter = (desc.Key(5) >> 19) & 3u;
    ShaderTokenEntry entry;
    // A filter of 3 does not occur; it samples as one tap.
    entry.Set("OV_SHADOWMAP_SAMPLE",
              uiFilter == 1 ? s_acShadowFourTaps : uiFilter == 2 ? s_acShadowNineTaps : s_acShadowOneTap);
    // The entry's name has to match the token inside s_acShadowReceive, or no code would set
    // contribution before it is used.
    SubstituteShaderTokens(&entry, 1, OV_SHADER_TOKEN_MARKER, OV_SHADER_TOKEN_MARKER, s_acShadowReceive, *s_pText);
    rFrag.Append(s_pText->GetCString());
}
}  // namespace HLSLBuilder
