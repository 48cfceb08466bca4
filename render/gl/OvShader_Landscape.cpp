/*
 * Builds the uber shader for landscapes with one key bit switched off and a texture-stage hook of
 * its own. The hook walks the stages twice: first to work out where the layer blend ends, then to
 * write the sampling code. The first layer supplies the blend weights, the second the start
 * colour, and up to three more are blended in by x, y and z.
 */
#include "render/gl/OvShader_Landscape.h"

#include <algorithm>
#include <string>

#include "render/gl/OvShader.h"
#include "render/gl/OvShaderBuildDesc.h"
#include "render/gl/OvShaderEmit.h"
#include "render/gl/OvShaderFrag.h"

namespace HLSLBuilder
{
class OvShader_Landscape OvShader_Landscape;

void OvShader_Landscape::Build(const char* pcTemplate, OvShader* pShader)
{
    // No parallax on landscapes; the shader's own key stays as it is.
    uint32_t auiKey[8] = {};
    // With no shader the key stays all zero and the build still runs.
    if (pShader)
        std::copy(std::begin(pShader->m_Key.m_auiWords), std::end(pShader->m_Key.m_auiWords), auiKey);
    auiKey[0] &= ~(1u << 7);
    ShaderBuildDesc desc;
    desc.InitFromKey(auiKey);
    // The description was made from bare key words, so the shader is attached by hand;
    // BuildUberShader passes it to the constant scan.
    desc.m_pShader = pShader;
    BuildUberShader(pcTemplate, desc);
}

void OvShader_Landscape::WriteTextureStages(ShaderFrag& rLightBaking, ShaderFrag& rBlend, const ShaderBuildDesc& desc)
{
    if (desc.StageCount() == 0)
        return;
    auto counted = [](uint32_t uiOp) {
        return (uiOp & 0x1Fu) != 0 && uiOp != 10 && uiOp != 11 && uiOp != 12 && uiOp != 13 && uiOp != 15;
    };
    uint32_t uiCount = 0;
    for (uint32_t i = 0; i < desc.StageCount(); ++i)
        if (counted(desc.StageOp(i)))
            ++uiCount;
    uint32_t uiLast = uiCount ? uiCount - 1 : 0;
    bool bExtraAlpha = false;
    // The weights offer only x, y and z, so blending stops at layer 4 and "xyz"[j - 2] stays in
    // range. Six plain layers give uiLast 5, cut to 4: layers 2 to 4 are blended and layer 5
    // supplies only the output alpha.
    if (uiLast > 4)
    {
        uiLast = 4;
        bExtraAlpha = true;
    }

    uint32_t j = 0;
    for (uint32_t i = 0; i < desc.StageCount(); ++i)
    {
        const uint32_t uiOp = desc.StageOp(i);
        if ((uiOp & 0x1Fu) == 0 || desc.IsCubeStage(i) || uiOp == 12 || uiOp == 13 || uiOp == 15)
            continue;
        const uint32_t s = desc.StageUVStream(i);
        const int st = int(i);
        // Two UV streams share one interpolator: stream 3 is read as In.UV1.zw.
        const char* pcHalf = (s & 1u) ? "zw" : "xy";
        std::string text = FormatText("float4 tex%d=tex2D( Texture%d,In.UV%d.%s );\n", st, st, int(s / 2), pcHalf);
        if (uiOp == 10 || uiOp == 11)
            text += StageBlendText(i, uiOp, desc);
        else if (uiOp == 14)
        {
            AppendFormat(rLightBaking, "\tfloat4 tex20 = tex2D(Texture%d, In.UV%d.%s);\n", st, int(s / 2), pcHalf);
            rLightBaking.Append("fSolbake0_LightContribution=tex20.a*m_Ps_LightData0.z;\n");
            // Colour and direction lie side by side in one texture: u = 0.6 reads colour at 0.3
            // and direction at 0.8.
            text += FormatText("\tfloat4 SbCol = tex2D(Texture%d, (In.UV%d.%s) * float2(0.5, 1.0));\n"
                               "\tfloat4 SbDir = tex2D(Texture%d, ((In.UV%d.%s) * float2(0.5, 1.0)) + float2(0.5, 0.0));\n",
                               st, int(s / 2), pcHalf, st, int(s / 2), pcHalf);
            text += LightBakingBlend(desc, false);
        }
        else
        {
            if (j == 0)
                text += FormatText("  float4 landBlendAmount = tex%d;\n", st);
            else if (j <= uiLast)
            {
                if (j == 1)
                    text += FormatText("  float4 landStart = tex%d;\n", st);
                else
                    text += FormatText("  landStart = lerp (landStart,tex%d,landBlendAmount.%c);\n", st, "xyz"[j - 2]);
                if (j == uiLast)
                    text += "  Out.rgb *= landStart.rgb; // landscape \n"
                            "  // Scale the specular multiplier by the blend alpha\n"
                            "  fSpecMul *= landStart.a;\n";
            }
            else if (j == uiLast + 1 && bExtraAlpha)
                text += FormatText("  Out.a = tex%d.a; // landscape \n", st);
            ++j;
        }
        rBlend.Append(text.c_str());
    }
}
}  // namespace HLSLBuilder
