// The projector and projection-paint builds.
#include <gtest/gtest.h>

#include "OvShaderTextTestFixture.h"

#include <initializer_list>
#include <string>

#include "core/OvString.h"
#include "core/OvTestApplication.h"
#include "render/gl/OvHLSLTemplates.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvShader.h"
#include "render/gl/OvShaderSourceDefinitions.h"

using namespace HLSLBuilder;

namespace
{
// Checks the shader text generated by the projector, projection paint and custom car paint builds.
// Build packs the key words into the shared m_Shader, runs a definition on its template and
// returns the text, which the tests then search for wanted statements, unwanted ones and their
// order. Word 1 of a key holds one operation per texture stage, a byte each with stage 0 lowest,
// and word 4 holds a UV stream per stage, a hex digit each. The token removal test needs no key,
// since it works on a string directly.
class ShaderBuildProjectorTest : public ShaderTextTest
{
protected:
    // Returns the text as a std::string of its own, so a test can keep the results of several
    // builds side by side although they all run on the one m_Shader.
    std::string Build(OvShaderDefinitionBase& rDefinition, const char* pcTemplate, std::initializer_list<uint32_t> words)
    {
        FillKey(m_Shader.m_Key.m_auiWords, words);
        rDefinition.Build(pcTemplate, &m_Shader);
        return ShaderBody().GetCString();
    }
    OvShader m_Shader;
};
}  // namespace

TEST_F(ShaderBuildProjectorTest, ProjectorCopiesEveryStageThroughTheProjectedCoordinate)
{
    // Stage 0 has operation 2 and stage 1 operation 0x0A, yet both must come out as the same
    // straight copy, differing only in texture and alpha gain number.
    const std::string text =
        Build(HLSLBuilder::OvShader_Projector_Default3D, GetProjectorTemplate(), {6u << 1, 0x0A02, 0, 0, 0, 0x10});
    EXPECT_TRUE(Has(text, "Out.rgba = tex0*float4(m_Ps_One,m_Ps_One,m_Ps_One,m_Ps_AlphaGain0);"));
    EXPECT_TRUE(Has(text, "Out.rgba = tex1*float4(m_Ps_One,m_Ps_One,m_Ps_One,m_Ps_AlphaGain1);"));
    EXPECT_TRUE(Has(text, "Out.UV0.w = dot(f4CurrentVertexPos, m_Projector3);"));
    // The factor is 0 wherever z is zero or negative and reaches 1 at z = 1/750, so the fade
    // covers only a thin band.
    EXPECT_TRUE(Has(text, "Out.a *= saturate(In.UV0.z * 750.0f);"));
    // Vertex-light variables (one point light, per vertex) and no light text of its own.
    EXPECT_TRUE(Has(text, "float fSpecMul = m_Constants.x;"));
    EXPECT_FALSE(Has(text, "LightColour = m_LightColour0;"));
    EXPECT_FALSE(Has(text, "OV_TOKEN_VS_BRDF_START"));
    EXPECT_FALSE(Has(text, "OV_TOKEN_VS_BRDF_MULTIPLY"));
    EXPECT_FALSE(Has(text, std::string(1, char(0xAC))));
    EXPECT_EQ(m_Shader.m_uiConstantMask & ((1u << 10) | (1u << 13)), (1u << 10) | (1u << 13));
}

TEST(ShaderProjectorBrdfTest, BrdfTokensInInsertedTextVanish)
{
    const std::string M(1, char(0xAC));
    // Three placements are tried: a token alone after a tab, one glued to the end of a statement,
    // and one behind a comment sign.
    OvString body;
    body = ("\tfloat4 c = 1;\n\t" + M + "OV_TOKEN_VS_BRDF_START\n\tc *= 2;" + M + "OV_TOKEN_VS_BRDF_MULTIPLY;\n" +
            "\t//" + M + "OV_TOKEN_VS_BRDF_START\n")
               .c_str();
    HLSLBuilder::OvShader_Projector_Default3D::RemoveBrdfTokens(body);
    // Both tokens go with their marker; delimiters and commented-out tokens stay.
    EXPECT_STREQ(body.GetCString(), ("\tfloat4 c = 1;\n\t\n\tc *= 2;;\n\t//" + M + "OV_TOKEN_VS_BRDF_START\n").c_str());
}

TEST_F(ShaderBuildProjectorTest, ProjectionPaintNormalMapAndPackedMasks)
{
    const std::string plain =
        Build(HLSLBuilder::OvShader_ProjectionPaint, GetProjectionPaintTemplate(), {9u << 1 | 1u, 0x02});
    // The first stage is not multiplied with the incoming colour.
    EXPECT_TRUE(Has(plain, "Out.rgb = Out.rgb * (1.0 - fg.a) + fg.rgb * fg.a;"));
    EXPECT_FALSE(Has(plain, "Out.rgba = Out.rgba * fg.rgba;"));
    EXPECT_TRUE(Has(plain, "sampler2D Texture0 : register(S0);"));

    const std::string mapped = Build(HLSLBuilder::OvShader_ProjectionPaint, GetProjectionPaintTemplate(),
                                     {(9u << 1) | 1u | (1u << 25), 0x0D02, 0, 0, 0, 0, 0, 0x20});
    // With a normal map stage the colour blend gives way to reading fg as a normal: rg goes from
    // 0..1 to -1..1, so 0.5 becomes 0.
    EXPECT_FALSE(Has(mapped, "fg.rgb * fg.a"));
    EXPECT_TRUE(Has(mapped, "texNorm.xy = fg.rg * 2.0 - 1.0;"));
    EXPECT_TRUE(Has(mapped, "Out.a = fg.a;"));
    EXPECT_LT(mapped.find("Out.a = fg.a;"), mapped.find("packedTex"));

    const std::string packed = Build(HLSLBuilder::OvShader_ProjectionPaint, GetProjectionPaintTemplate(),
                                     {(9u << 1) | 1u | (1u << 25), 0x020202, 0, 0, 0x210});
    EXPECT_EQ(Count(packed, "Out = stageA;"), 3u);
    EXPECT_TRUE(Has(packed, "float4 packedTex = tex2D(Texture2, In.UV2);"));
    // Both searches start from the same point, so a stageB line ahead of its stageA line makes uiB
    // the smaller and fails. Moving uiAt just past the stageB match makes the next pair the first
    // one found.
    size_t uiAt = 0;
    for (int i = 0; i < 3; ++i)
    {
        const size_t uiA = packed.find("Out = stageA;", uiAt);
        const size_t uiB = packed.find("Out.a += stageB.a;", uiAt);
        ASSERT_NE(uiA, std::string::npos);
        EXPECT_LT(uiA, uiB);
        uiAt = uiB + 1;
    }
}

TEST_F(ShaderBuildProjectorTest, CarPaintComposesItsOwnStages)
{
    const char* pcPaint = GetCarPaintTemplate();
    const std::string tail = " //no specular lights to affect // fSpecMul *= shininess;";
    // No ordinary stage (a gloss map and both kinds of normal map): no gradient, detail or occlusion.
    const std::string none = Build(HLSLBuilder::OvShader_NrmGloss_CustomCarPaint, pcPaint,
                                   {1u | (1u << 1), 0x0F0D0C, 0, 0, 0, 0, 0, 0x20});
    EXPECT_FALSE(Has(none, "fGradientInf"));
    EXPECT_FALSE(Has(none, "occ.a"));
    EXPECT_TRUE(Has(none, tail));

    // Four ordinary stages with a normal map among them: gradient, 0.2, 1.0, then nothing.
    const std::string four = Build(HLSLBuilder::OvShader_NrmGloss_CustomCarPaint, pcPaint,
                                   {1u | (1u << 1), 0x02020D02, 0x02, 0, 0, 0, 0, 0x20});
    // Roles go by the count of ordinary stages, while names keep the stage number. Operations 2,
    // 0x0D, 2, 2, 2 make stages 0, 2, 3 and 4 ordinary: tex0 is the gradient, tex2 gets 0.2, tex3
    // gets 1.0 and tex4 is not read.
    EXPECT_TRUE(Has(four, "float4 tex0 = tex2D(Texture0, baseUv);"));
    EXPECT_TRUE(Has(four, "shininess = min(1 - tex2.a * 0.200000, shininess);"));
    EXPECT_TRUE(Has(four, "shininess = min(1 - tex3.a * 1.000000, shininess);"));
    EXPECT_FALSE(Has(four, "tex4 = tex2D"));
    EXPECT_TRUE(Has(four, "float4 occ = tex2D(Texture0, In.UV0.xy);"));
    EXPECT_LT(four.find("float4 occ"), four.find(tail));

    // Two cube stages: only the last one's cube text.
    const std::string cubes =
        Build(HLSLBuilder::OvShader_NrmGloss_CustomCarPaint, pcPaint, {1u | (1u << 1), 0x010101, 0, 0, 0, 0, 0x3C});
    // Word 6 has two bits per stage, so 0x3C sets both bits for stages 1 and 2.
    EXPECT_FALSE(Has(cubes, "texCUBE(Texture1"));
    EXPECT_TRUE(Has(cubes, "float4 tex2 = texCUBE(Texture2, EyeReflection);"));
    EXPECT_TRUE(Has(cubes, "brightness = 0.297 * tex2.r + 0.587 * tex2.g + 0.114 * tex2.b;"));
    EXPECT_LT(cubes.find("cubelerp2 = shininess"), cubes.find(tail));

    // The flakes follow key word 0 bit 25 alone.
    EXPECT_TRUE(Has(Build(HLSLBuilder::OvShader_NrmGloss_CustomCarPaint, pcPaint, {3u | (1u << 25), 0x02}),
                    "float fMicroFlakesRand = ( UnitRandom(In.UV0.xy) - 0.5) * m_Ps_EffectAttr.y ;"));
    EXPECT_TRUE(Has(Build(HLSLBuilder::OvShader_NrmGloss_CustomCarPaint, pcPaint, {3u, 0x02}),
                    "float fMicroFlakesRand = 0.0;"));
    // Bit 23 without per-pixel lighting gives no pixel eye vector here.
    const std::string eye = "float3 VertToEye=normalize(m_Ps_WorldEyePos.xyz-f4CurrentVertexWorld.xyz);";
    // The uber build differs here: there bit 23 alone is enough for the pixel eye vector, as
    // PixelVertToEyeRule checks.
    EXPECT_FALSE(Has(Build(HLSLBuilder::OvShader_NrmGloss_CustomCarPaint, pcPaint, {3u | (1u << 23), 0x02}), eye));
    EXPECT_TRUE(Has(Build(HLSLBuilder::OvShader_NrmGloss_CustomCarPaint, pcPaint,
                          {3u | (1u << 23) | (1u << 9) | (1u << 8), 0x02}), eye));
    // The world normal multiplies matrix first.
    EXPECT_TRUE(Has(Build(HLSLBuilder::OvShader_NrmGloss_CustomCarPaint, pcPaint, {3u, 0x02, 0, 0, 0, 0, 0, 0x10}),
                    " float3 f3CurrentNormalWorld= mul( ( float3x3 ) m_WorldMatrix,f3Normal0  ); "));
}
