/*
 * Builds the ocean program by adjusting the shader's key and handing the description to the uber
 * build of the base class, with overrides that write the ocean's own text. The water layers pass
 * through three of them: WriteUVOutputDecl declares WaterUV, WriteUVTransforms fills its two
 * coordinate pairs, and WriteNormalMapRead samples with both. WriteTextureStages writes the
 * reflection, light-baking and detail text. The overrides share HLSL variables by name inside
 * strings, so a rename has to be made in each of them.
 */
#include "render/gl/OvShader_Ocean.h"

#include <algorithm>
#include <string>

#include "render/gl/OvShader.h"
#include "render/gl/OvShaderBuildDesc.h"
#include "render/gl/OvShaderEmit.h"
#include "render/gl/OvShaderFrag.h"

namespace HLSLBuilder
{
class OvShader_Ocean OvShader_Ocean;

namespace
{
const char* Half(uint32_t s)
{
    // Two UV streams share one float4 register, the even one in xy and the odd one in zw: stream 3
    // is In.UV1.zw.
    return (s & 1u) ? "zw" : "xy";
}

// The light-baking read and combine of stage b.
std::string OceanLightBaking(uint32_t b, const ShaderBuildDesc& desc)
{
    const uint32_t s = desc.StageUVStream(b);
    const int r = int(s / 2);
    // With bit 22 set the texture is read once. Otherwise it holds two halves side by side, and U
    // 0.8 reads SbCol at 0.4 and SbDir at 0.9.
    if (desc.Key(5) & (1u << 22))
        return FormatText("\tfloat4 SbCol = tex2D(Texture%d, (In.UV%d.%s));\n", int(b), r, Half(s)) +
               LightBakingBlend(desc, true);
    return FormatText("\tfloat4 SbCol = tex2D(Texture%d, (In.UV%d.%s) * float2(0.5, 1.0));\n"
                      "\tfloat4 SbDir = tex2D(Texture%d, ((In.UV%d.%s) * float2(0.5, 1.0)) + float2(0.5, 0.0));\n",
                      int(b), r, Half(s), int(b), r, Half(s)) +
           LightBakingBlend(desc, false);
}

// Default read of stage s at register t (xy) and the multiply-using-alpha blend without the alpha line.
std::string OceanDetail(uint32_t s, uint32_t t)
{
    // fg is assigned but not declared, so the surrounding program must declare it. Alpha fades the
    // multiply: 0 leaves Out as it was, and a colour of 0.5 with alpha 0.5 scales it by 0.75.
    return FormatText("\tfloat4 tex%d = tex2D(Texture%d, In.UV%d.xy);\n"
                      "\tfg = tex%d;\n"
                      "\tOut.rgb = Out.rgb * ((fg.rgb * fg.a) + (1.0 - fg.a));\n",
                      int(s), int(s), int(t), int(s));
}
}  // namespace

void OvShader_Ocean::Build(const char* pcTemplate, OvShader* pShader)
{
    // No parallax and no shadow-map receive on the ocean; the shader's own key stays as it is.
    uint32_t auiKey[8] = {};
    // The local array has room for eight words, so the shader's key must not be longer.
    if (pShader)
        std::copy(std::begin(pShader->m_Key.m_auiWords), std::end(pShader->m_Key.m_auiWords), auiKey);
    auiKey[0] &= ~(1u << 7);
    auiKey[5] &= ~(1u << 18);
    ShaderBuildDesc desc;
    desc.InitFromKey(auiKey);
    desc.m_pShader = pShader;
    desc.m_uiFlags1 |= 1u << OV_DESC1_PASS_MODE_SHIFT;   // pass mode 1
    desc.m_uiExtra = 0;
    BuildUberShader(pcTemplate, desc);
}

void OvShader_Ocean::WriteUVOutputDecl(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    EmitUVOutputDecl(rFrag, desc);
    // WaterUV is placed after the other interpolators. With a normal map, a field value of 1 and
    // four UV streams, the index is 3 + 1 + 1 + 2 = 7.
    const uint32_t uiRegister = 3u + (desc.Has(OV_DESC_NORMAL_MAP) ? 1u : 0u) + ((desc.m_uiFlags1 >> 4) & 0xFu) +
                                desc.UVStreamCount() / 2;
    AppendFormat(rFrag, "\n  float4 WaterUV : TEXCOORD%d;\n", int(uiRegister));
}

void OvShader_Ocean::WriteUVTransforms(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    EmitUVTransforms(rFrag, desc);
    for (uint32_t i = 0; i < desc.StageCount(); ++i)
    {
        const uint32_t uiOp = desc.StageOp(i);
        // Each block writes the same WaterUV, so the last matching stage wins, and the braces let
        // baseUV be declared again. zw is computed from xy and must follow it: base x 2, attribute
        // z 0.5, scrolled x 3 and attribute x 0.1 give 1 + 0.3 = 1.3.
        if (uiOp != 13 && uiOp != 15)
            continue;
        // A second, differently scrolled layer in zw.
        AppendFormat(rFrag,
                     "\t{\n"
                     "\t\tfloat4 baseUV = In.UV%d.xyzw;\n"
                     "\t\tOut.WaterUV.x = dot(baseUV, m_TextureMtxU%d);\n"
                     "\t\tOut.WaterUV.y = dot(baseUV, m_TextureMtxV%d);\n"
                     "\t\tOut.WaterUV.z = baseUV.x * m_EffectAttr.z + Out.WaterUV.x * m_EffectAttr.x;\n"
                     "\t\tOut.WaterUV.w = baseUV.y * m_EffectAttr.w + Out.WaterUV.y * m_EffectAttr.y;\n"
                     "\t}\n",
                     int(desc.StageUVStream(i)), int(i), int(i));
    }
}

void OvShader_Ocean::WriteNormalMapRead(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    // Returning early writes no text, so f3CurrentNormalWorld keeps the value it already has.
    if (!desc.Has(OV_DESC_NORMAL_MAP) || desc.StageCount() == 0 || ShaderGraphicsQuality() <= 1)
        return;
    int iStage = -1;
    for (uint32_t i = 0; i < desc.StageCount(); ++i)
        if (desc.StageOp(i) == 13)
            iStage = int(i);
    if (iStage < 0)
        return;
    // X comes from alpha and Y from green, while Z is rebuilt to make the vector unit length:
    // alpha 0.8 and green 0.5 give (0.6, 0, 0.8). The matrix rows are tangent, bitangent and
    // normal, so multiplying with the vector on the left takes it to world space.
    AppendFormat(rFrag,
                 "\tfloat3 RawNormal_A = tex2D(Texture%d, In.WaterUV.xy).agb * 2.0 - 1.0;\n"
                 "\tRawNormal_A.z = sqrt(1.0 - dot(RawNormal_A.xy, RawNormal_A.xy));\n"
                 "\tfloat3 RawNormal_B = tex2D(Texture%d, In.WaterUV.zw).agb * 2.0 - 1.0;\n"
                 "\tRawNormal_B.z = sqrt(1.0 - dot(RawNormal_B.xy, RawNormal_B.xy));\n"
                 "\tfloat3 Normal = normalize(RawNormal_A + RawNormal_B);\n"
                 "\tfloat3 f3Bitangent = normalize(cross(In.f3CurrentTangentWorld.xyz, In.f3CurrentNormalWorld.xyz)"
                 " * In.f3CurrentTangentWorld.w);\n"
                 "\tfloat3x3 mat = float3x3(In.f3CurrentTangentWorld.xyz, f3Bitangent, f3CurrentNormalWorld);\n"
                 "\tf3CurrentNormalWorld = normalize(mul(Normal, mat));\n",
                 iStage, iStage);
}

void OvShader_Ocean::WriteTextureStages(ShaderFrag&, ShaderFrag& rBlend, const ShaderBuildDesc& desc)
{
    if (desc.StageCount() == 0)
        return;
    int iCube = -1;
    int iBaking = -1;
    int iBase = -1;
    for (uint32_t i = 0; i < desc.StageCount(); ++i)
    {
        const uint32_t uiOp = desc.StageOp(i);
        if ((uiOp & 0x1Fu) == 0)
            continue;
        // The cube test comes first, so a mode 2 cube stage is taken before the op tests, while a
        // cube stage in another mode falls through to them. In each role the last matching stage
        // wins.
        if (desc.IsCubeStage(i) && desc.CubeMode() == 2)
            iCube = int(i);
        else if (uiOp == 12 || uiOp == 13 || uiOp == 15)
            continue;
        else if (uiOp == 14)
            iBaking = int(i);
        else
            iBase = int(i);
    }

    std::string text;
    // Without a usable cube stage, or at quality 1 and below, the detail comes from stage 0 and
    // UV0 whatever iBase holds. cubelerp1 and tex1 carry the names a cube block for stage 1 would
    // use, with a weight of zero.
    if (iCube < 0 || ShaderGraphicsQuality() <= 1)
    {
        text = "//Ocean CubeMap...\n//Ocean light baking...\n";
        if (iBaking >= 0)
            text += OceanLightBaking(uint32_t(iBaking), desc);
        text += "//Ocean Detail...\n";
        text += OceanDetail(0, 0);
        text += "float cubelerp1 = 0.0f;\nfloat3 tex1=Out.rgb;\n";
    }
    else
    {
        const int c = iCube;
        text = "//Ocean CubeMap...\n\n";
        text += CubeReflectionBlock(uint32_t(c), desc, true);
        text += FormatText("\ttex%d *= cubeAlpha%d + 1;\n\ttex%d *= 0.5;\n", c, c, c);
        text += "  float fNDotV = saturate(dot(f3CurrentNormalWorld,VertToEye));\n";
        // The reflection weight grows from 0.35 when the surface faces the viewer to 0.9 edge-on.
        text += FormatText("  cubelerp%d *= saturate(((1-fNDotV)*0.55)+0.35);\n", c);
        // Light baking is written before the detail, because the detail overwrites an input UV
        // register that the baking read may share.
        text += "//Ocean light baking...\n";
        if (iBaking >= 0)
            text += OceanLightBaking(uint32_t(iBaking), desc);
        text += "//Ocean Detail...\n";
        if (iBase >= 0)
        {
            // The view angle becomes the ramp coordinate.
            const uint32_t t = desc.StageUVStream(uint32_t(iBase));
            text += FormatText("\n  In.UV%d.xy = float2(fNDotV,0);", int(t));
            text += "\n" + OceanDetail(uint32_t(iBase), t);
        }
    }
    rBlend.Append(text.c_str());
}

// The empty override adds no text and so suppresses the base class version of this step.
void OvShader_Ocean::WriteClipSpacePosition(ShaderFrag&, const ShaderBuildDesc&)
{
}
}  // namespace HLSLBuilder
