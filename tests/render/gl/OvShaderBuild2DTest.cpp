// The fixed 2D and post-process programs of the definition tables: each key
// gives the prelude followed by a body that holds the inputs, samplers and
// steps of its program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/gl/OvShader.h"
#include "render/gl/OvShaderDefinitionTable.h"
#include "render/gl/OvShaderManager.h"
#include "render/gl/OvShaderSource.h"

namespace
{
struct FixedProgramCase
{
    uint32_t m_uiIndex;
    uint32_t m_uiList;   // 0 core, 1 custom
    std::vector<const char*> m_Needs;
    std::vector<const char*> m_Absent;
};

const char* const s_pcScreenMap =
    "Out.ClipSpacePosition = float4(In.ScreenPosition.xy * m_ViewportData.xy + m_ViewportData.zw, "
    "In.ScreenPosition.z, 1.0);";

const FixedProgramCase s_aCases[] = {
    {2, 0,
     {"float4 ScreenPosition : POSITION0;", "float4 Colour0 : COLOR0;", s_pcScreenMap,
      "Out.Colour0 = In.Colour0;", "return In.Colour0;"},
     {"sampler2D", "tex2D", "TEXCOORD"}},
    {4, 0,
     {"float4 ScreenPosition : POSITION0;", "float2 UV0 : TEXCOORD0;", s_pcScreenMap, "Out.UV0 = In.UV0;",
      "sampler2D Texture0 : register(s0);", "return tex2D(Texture0, In.UV0) * In.Colour0;"},
     {}},
    {10, 1,
     {"Out.ClipSpacePosition = In.ClipSpacePosition;", "sampler2D Texture0 : register(s0);",
      "return tex2D(Texture0, In.UV0);"},
     {"COLOR0", "m_Ps_User0"}},
    {13, 1,
     {"float4 f4Colour = tex2D(Texture0, In.UV0);", "f3Hsv.x = frac(f3Hsv.x + m_Ps_User0.x);",
      "f3Hsv.y = saturate(f3Hsv.y * m_Ps_User0.y);", "f3Hsv.z = f3Hsv.z * m_Ps_User0.z;",
      "return float4(f3Rgb, f4Colour.a);"},
     {}},
    {14, 1,
     {"sampler2D Texture0 : register(s0);", "sampler2D Texture1 : register(s1);",
      "sampler2D Texture2 : register(s2);",
      "float3 f3Yuv = float3(tex2D(Texture0, In.UV0).r, tex2D(Texture1, In.UV0).r - 0.5, "
      "tex2D(Texture2, In.UV0).r - 0.5);",
      "f3Rgb.r = f3Yuv.x + 1.402 * f3Yuv.z;", "f3Rgb.g = f3Yuv.x - 0.344136 * f3Yuv.y - 0.714136 * f3Yuv.z;",
      "f3Rgb.b = f3Yuv.x + 1.772 * f3Yuv.y;", "return float4(saturate(f3Rgb), 1.0);"},
     {}},
    {15, 1,
     {"sampler2D Texture0 : register(s0);", "float2 f2Step = float2(m_Ps_User0.x, 0.0);",
      "f4Sum += tex2D(Texture0, In.UV0 + f2Step * i) * afWeight[i];",
      "f4Sum += tex2D(Texture0, In.UV0 - f2Step * i) * afWeight[i];", "return f4Sum;"},
     {"m_Ps_User0.y"}},
    {16, 1,
     {"sampler2D Texture0 : register(s0);", "float2 f2Step = float2(0.0, m_Ps_User0.y);",
      "f4Sum += tex2D(Texture0, In.UV0 + f2Step * i) * afWeight[i];",
      "f4Sum += tex2D(Texture0, In.UV0 - f2Step * i) * afWeight[i];", "return f4Sum;"},
     {"m_Ps_User0.x"}},
};
}  // namespace

TEST(ShaderFixedProgramTest, PreludeThenTheProgramsInputsSamplersAndSteps)
{
    if (!OvGetShaderManager().GetEffectiveTable(2))
    {
        ASSERT_EQ(OvGetShaderManager().Init(), 1);
    }
    const std::string prelude = HLSLBuilder::ShaderHeaderPrelude;
    for (const FixedProgramCase& rCase : s_aCases)
    {
        SCOPED_TRACE(testing::Message() << "list " << rCase.m_uiList << " index " << rCase.m_uiIndex);
        OvShader shader;
        const char* pcText = GenerateShaderSource(rCase.m_uiIndex, rCase.m_uiList, 0, &shader);
        ASSERT_NE(pcText, nullptr);
        const std::string text = pcText;
        ASSERT_EQ(text.compare(0, prelude.size(), prelude), 0);
        const std::string body = text.substr(prelude.size());
        // A whole program for each stage, no token left.
        EXPECT_NE(body.find("VS_OUTPUT VS_main(VS_INPUT In)"), std::string::npos);
        EXPECT_NE(body.find("float4 PS_main(PS_INPUT In) : COLOR"), std::string::npos);
        EXPECT_LT(body.find("#ifndef NO_VS"), body.find("#ifndef NO_PS"));
        EXPECT_EQ(body.find(char(0xAC)), std::string::npos);
        for (const char* pcNeed : rCase.m_Needs)
            EXPECT_NE(body.find(pcNeed), std::string::npos) << pcNeed;
        for (const char* pcAbsent : rCase.m_Absent)
            EXPECT_EQ(body.find(pcAbsent), std::string::npos) << pcAbsent;
    }
}
