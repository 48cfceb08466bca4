// The fixed 2D and post-process programs of the definition tables: each key
// gives the prelude followed by a whole program (no token left) that holds the
// inputs, samplers and steps of its role.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/gl/OvShader.h"
#include "render/gl/OvShaderDefinitionTable.h"
#include "render/gl/OvShaderManager.h"
#include "render/gl/OvShaderSource.h"

namespace
{
// One program of the tables, named by index and list, with the text its source must and must not
// hold. The strings are matched literally and anywhere in the body, so a change of spacing in a
// shader template fails the case even when the program means the same. The order of the strings
// does not matter.
struct FixedProgramCase
{
    uint32_t m_uiIndex;
    uint32_t m_uiList;   // 0 core, 1 custom
    std::vector<const char*> m_Needs;
    // Text that would show a wrong program or a stray input. The two blurs are told apart this
    // way: index 15 steps with m_Ps_User0.x and must not name m_Ps_User0.y, index 16 the reverse.
    std::vector<const char*> m_Absent;
};

// Scale in xy and offset in zw, with depth passed through and w fixed at 1. With m_ViewportData of
// (1/320, -1/240, -1, 1), the point (320, 240) comes out at (0, 0), the centre of clip space. The
// two literals join into one string, so the statement must stand on one line in the generated
// text.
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
    // Post-process programs: the quad in screen units, colour and UV passed on.
    {3, 1,
     {s_pcScreenMap, "sampler2D Texture0 : register(s0);", "float fAverage = (c.r + c.g + c.b) * 0.33333;",
      "c.rgb = c.rgb * m_Ps_User0.rgb;", "c.a = In.Colour0.a;",
      "c.rgb = c.rgb * (1.0 - m_Ps_User1.a) + fAverage * m_Ps_User1.rgb * m_Ps_User1.a;", "return saturate(c);"},
     {"Texture1"}},
    {4, 1,
     {s_pcScreenMap, "float4 c = tex2D(Texture0, In.UV0);",
      "float fLum = (c.r * m_Ps_User1.x + c.g * m_Ps_User1.y + c.b * m_Ps_User1.z) * m_Ps_User1.w;",
      "float a = saturate(fLum - m_Ps_User0.x) / (m_Ps_User0.y - m_Ps_User0.x) * m_Ps_User0.z;",
      "float4 f4Colour = float4(c.r * a, c.g * a, c.b * a, m_Ps_User1.w);",
      "return saturate(m_Ps_User0.w * float4(a, a, a, a) + (1.0 - m_Ps_User0.w) * f4Colour);"},
     {"1.0 - In.UV0.y"}},
    {5, 1,
     {"c += tex2D(Texture0, In.UV0 + float2(-m_Ps_User0.x, 0.0));",
      "c += tex2D(Texture0, In.UV0 + float2(m_Ps_User0.x, 0.0));",
      "c += tex2D(Texture0, In.UV0 + float2(0.0, -m_Ps_User0.y));",
      "c += tex2D(Texture0, In.UV0 + float2(0.0, m_Ps_User0.y));", "float3 f3Rgb = 0.2 * c.rgb;",
      "float fLum = dot(f3Rgb, m_Ps_User1.xyz);", "return saturate(float4(fLum, fLum, fLum, 1.0));"},
     {}},
    {10, 1, {s_pcScreenMap, "sampler2D Texture0 : register(s0);", "return tex2D(Texture0, In.UV0);"}, {"m_Ps_User0"}},
    {12, 1,
     {s_pcScreenMap, "sampler2D BackBuffer : register(s0);", "sampler2D BlurredBackBuffer : register(s1);",
      "sampler2D DepthBuffer : register(s2);", "float fDepth = tex2D(DepthBuffer, In.UV0).x;",
      "if (fDepth < m_Ps_User0.y)", "t = saturate((m_Ps_User0.y - fDepth) / (m_Ps_User0.y - m_Ps_User0.x));",
      "t = saturate((fDepth - m_Ps_User0.y) / (m_Ps_User0.z - m_Ps_User0.y));",
      "return float4(f4Crisp.rgb + (f4Blurry.rgb - f4Crisp.rgb) * (t * m_Ps_User0.w), 1.0);"},
     {"Texture0"}},
    {13, 1,
     {"float4 f4Source = tex2D(Texture0, In.UV0);", "float s = (v != 0.0) ? d / v : 0.0;",
      "h = 2.0 + (f4Source.b - f4Source.r) / d;", "h = h * (60.0 / 360.0);",
      "float4 f4Hsv = float4(h, s, v, 0.0) * m_Ps_User0 + m_Ps_User1;",
      "f4Out = float4(f4Hsv.z, f4Hsv.z, f4Hsv.z, 0.0);", "f4Out = float4(f4Hsv.z, p, q, 0.0);",
      "f4Out = f4Out + float4(m_Ps_User0.w, m_Ps_User0.w, m_Ps_User0.w, m_Ps_User0.w);",
      "f4Out = f4Out * (1.0 + m_Ps_User1.w);", "f4Out.a = 1.0;"},
     {"saturate"}},
    {14, 1,
     {"sampler2D Texture0 : register(s0);", "sampler2D Texture1 : register(s1);",
      "sampler2D Texture2 : register(s2);",
      "float3 f3Yuv = float3(tex2D(Texture0, In.UV0).r, tex2D(Texture1, In.UV0).r - 0.5, "
      "tex2D(Texture2, In.UV0).r - 0.5);",
      "f3Rgb.r = f3Yuv.x + 1.402 * f3Yuv.z;", "f3Rgb.g = f3Yuv.x - 0.344136 * f3Yuv.y - 0.714136 * f3Yuv.z;",
      "f3Rgb.b = f3Yuv.x + 1.772 * f3Yuv.y;", "return float4(saturate(f3Rgb), 1.0);"},
     {}},
    {15, 1,
     {"float2 f2UV = float2(In.UV0.x, 1.0 - In.UV0.y);", "float2 f2Step = float2(m_Ps_User0.x, 0.0);",
      "float4 f4Sum = tex2D(Texture0, f2UV) * 0.19947115;",
      "f4Sum += (tex2D(Texture0, f2UV - f2Step) + tex2D(Texture0, f2UV + f2Step)) * m_Ps_User1.x;",
      "f4Sum += (tex2D(Texture0, f2UV - 4.0 * f2Step) + tex2D(Texture0, f2UV + 4.0 * f2Step)) * m_Ps_User1.w;",
      "f4Sum.a = 1.0;", "return saturate(f4Sum);"},
     {"m_Ps_User0.y"}},
    {16, 1,
     {"float2 f2Step = float2(0.0, m_Ps_User0.y);",
      "f4Sum += (tex2D(Texture0, f2UV - 3.0 * f2Step) + tex2D(Texture0, f2UV + 3.0 * f2Step)) * m_Ps_User1.z;",
      "return saturate(f4Sum);"},
     {"m_Ps_User0.x"}},
    {17, 1,
     {"float4 f4Mean = tex2D(Texture0, In.UV0 + float2(-m_Ps_User0.x, -m_Ps_User0.y)) * 0.25;",
      "f4Mean += tex2D(Texture0, In.UV0 + float2(m_Ps_User0.x, m_Ps_User0.y)) * 0.25;",
      "float fLum = dot(f4Mean.rgb, m_Ps_User1.xyz);", "return saturate(float4(fLum, fLum, fLum, m_Ps_User0.w));"},
     {}},
    {18, 1,
     {"sampler2D Texture1 : register(s1);", "float fAdapted = tex2D(Texture1, float2(0.5, 0.5)).r;",
      "float3 f3Bright = saturate(f4Picture.rgb - m_Ps_User0.rgb) * m_Ps_User0.w * (1.0 - fAdapted) * m_Ps_User1.x;",
      "return float4(f3Bright, 1.0);"},
     {}},
    {19, 1,
     {"float4 f4Glare = tex2D(Texture0, In.UV0);", "float4 f4Frame = tex2D(Texture1, In.UV0);",
      "return float4(f4Frame.rgb + f4Glare.rgb, 1.0);"},
     {"m_Ps_User"}},
    {20, 1,
     {"float4 f4Level = tex2D(Texture0, float2(In.UV0.x, 1.0 - In.UV0.y));",
      "return float4(f4Level.rgb * m_Ps_User0.rgb, m_Ps_User0.a);"},
     {"m_Ps_User1"}},
    {21, 1, {"float4 c = tex2D(Texture0, In.UV0);", "c.a = 1.0;", "return saturate(c);"}, {"m_Ps_User", "In.Colour0.a"}},
    {22, 1,
     {"sampler2D Texture2 : register(s2);", "float3 c = (f4Frame.rgb + f4Glare.rgb) * r;",
      "float a = tex2D(Texture2, float2(0.5, 0.5)).r * r;", "float fFactor = k * (k / a + 1.0) / (k + 1.0);",
      "return float4(c * fFactor, 1.0);"},
     {"saturate"}},
    {23, 1,
     {"float2 f2Delta = (f2UV - m_Ps_User1.xy) * (1.0 / 64.0) * m_Ps_User0.x;", "for (int i = 0; i < 64; i++)",
      "f2UV = saturate(f2UV - f2Delta);", "f3Colour += tex2D(Texture0, f2UV).rgb * fDecay * m_Ps_User0.y;",
      "fDecay = fDecay * m_Ps_User0.z;", "return float4(f3Colour * m_Ps_User0.w, 1.0) * In.Colour0;"},
     {}},
};
}  // namespace

// Generates the source of each row with a fresh OvShader, checks that the prelude stands at the
// front and cuts it off, then searches only what follows. Without the cut, a name in the prelude
// could satisfy a needed string or break an absent one.
TEST(ShaderFixedProgramTest, PreludeThenTheProgramsInputsSamplersAndSteps)
{
    // The manager outlives a single test, so Init runs only when the table for level 2 is not
    // there yet. That lets either test of this suite run first or alone.
    if (!OvGetShaderManager().GetEffectiveTable(2))
    {
        ASSERT_EQ(OvGetShaderManager().Init(), 1);
    }
    const std::string prelude = HLSLBuilder::ShaderHeaderPrelude;
    for (const FixedProgramCase& rCase : s_aCases)
    {
        // Puts the row into each failure message, since all rows share the checks below.
        SCOPED_TRACE(testing::Message() << "list " << rCase.m_uiList << " index " << rCase.m_uiIndex);
        OvShader shader;
        const char* pcText = GenerateShaderSource(rCase.m_uiIndex, rCase.m_uiList, 0, &shader);
        ASSERT_NE(pcText, nullptr);
        const std::string text = pcText;
        // Has to stop the test on failure: the substr below would cut at the wrong place, or throw
        // when the text is shorter than the prelude.
        ASSERT_EQ(text.compare(0, prelude.size(), prelude), 0);
        const std::string body = text.substr(prelude.size());
        // A whole program for each stage, no token left.
        EXPECT_NE(body.find("VS_OUTPUT VS_main(VS_INPUT In)"), std::string::npos);
        EXPECT_NE(body.find("float4 PS_main(PS_INPUT In) : COLOR"), std::string::npos);
        // Each stage sits in a block of its own, the vertex one first, so defining NO_VS or NO_PS
        // drops one and leaves the other.
        EXPECT_LT(body.find("#ifndef NO_VS"), body.find("#ifndef NO_PS"));
        // The byte 0xAC marks a token. Not one may remain in these programs, even in a comment,
        // which is stricter than the check over all entries further down.
        EXPECT_EQ(body.find(char(0xAC)), std::string::npos);
        // These checks do not stop the test, so one run names all the missing and unwanted strings
        // of a row.
        for (const char* pcNeed : rCase.m_Needs)
            EXPECT_NE(body.find(pcNeed), std::string::npos) << pcNeed;
        for (const char* pcAbsent : rCase.m_Absent)
            EXPECT_EQ(body.find(pcAbsent), std::string::npos) << pcAbsent;
    }
}

// No entry a build can reach is left a placeholder: every index of both lists at
// the build level gives a vertex and a pixel program with every token replaced.
TEST(ShaderFixedProgramTest, EveryReachableEntryIsAWholeProgram)
{
    if (!OvGetShaderManager().GetEffectiveTable(2))
    {
        ASSERT_EQ(OvGetShaderManager().Init(), 1);
    }
    const ShaderDefinitionTable* pTable = OvGetShaderManager().GetEffectiveTable(2);
    ASSERT_NE(pTable, nullptr);
    // Only the length is needed, to skip the prelude; the test above is the one that compares its
    // text.
    const size_t uiPrelude = std::string(HLSLBuilder::ShaderHeaderPrelude).size();
    for (uint32_t uiList = 0; uiList < 2; ++uiList)
    {
        // Index 0 is passed over in both lists, so the walk covers 1 to size - 1, and an empty
        // list gives no turns.
        for (uint32_t uiIndex = 1; uiIndex < pTable->GetList(uiList).size(); ++uiIndex)
        {
            SCOPED_TRACE(testing::Message() << "list " << uiList << " index " << uiIndex);
            OvShader shader;
            // The key repeats the choice made by the arguments, with the list in bit 0 and the
            // index above it. Custom index 24 becomes 49 and core index 4 becomes 8.
            shader.m_Key.m_auiWords[0] = (uiIndex << 1) | uiList;
            const char* pcText = GenerateShaderSource(uiIndex, uiList, 0, &shader);
            ASSERT_NE(pcText, nullptr);
            const std::string body = std::string(pcText).substr(uiPrelude);
            // Looser than the full signatures asked for above: the name and its bracket are
            // enough, whatever the return type or the parameters.
            EXPECT_NE(body.find("VS_main("), std::string::npos);
            EXPECT_NE(body.find("PS_main("), std::string::npos);
            EXPECT_NE(body.find("return "), std::string::npos);
            // Only commented-out tokens keep their marker.
            for (size_t at = body.find(char(0xAC)); at != std::string::npos; at = body.find(char(0xAC), at + 1))
                EXPECT_TRUE(at >= 2 && body.compare(at - 2, 2, "//") == 0) << body.substr(at, 40);
            // Custom index 24 pairs the refraction template with the plain 3D
            // definition, which never numbers the template's "|" infixes.
            if (!(uiList == 1 && uiIndex == 24))
            {
                // An infix still in the text means that a template was used without its number
                // being filled in.
                EXPECT_EQ(body.find("|OV_"), std::string::npos);
            }
        }
    }
}
