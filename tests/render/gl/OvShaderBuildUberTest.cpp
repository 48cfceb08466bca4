// The uber-shader build of the 3D definitions: the build's own texts by key,
// the statement order of the uber template, and repeatability.
#include <gtest/gtest.h>

#include "OvShaderTextTestFixture.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "core/OvString.h"
#include "core/OvTestApplication.h"
#include "render/gl/OvHLSLTemplates.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvShader.h"
#include "render/gl/OvShaderBuildDesc.h"
#include "render/gl/OvShaderSourceDefinitions.h"

using namespace HLSLBuilder;

namespace
{
// Checks the text that the OvShader_Default3D definition generates for given keys. Build writes
// the key words into m_Shader, runs the definition on the uber template or on one passed in, and
// returns the text. Some tests search it for single statements, one walks it in template order,
// one compares whole texts with expectation files, and one repeats a key to show that nothing
// carries over from the build in between. The tangent test also builds from a ShaderBuildDesc it
// has altered by hand, to reach a state its key does not give.
class ShaderBuildUberTest : public ShaderTextTest
{
protected:
    // A null pcTemplate selects the uber template, so tests of the other templates pass theirs as
    // the second argument.
    std::string Build(std::initializer_list<uint32_t> words, const char* pcTemplate = nullptr)
    {
        FillKey(m_Shader.m_Key.m_auiWords, words);
        HLSLBuilder::OvShader_Default3D.Build(pcTemplate ? pcTemplate : GetUberTemplate(), &m_Shader);
        return ShaderBody().GetCString();
    }
    OvShader m_Shader;
};

constexpr uint32_t PIX = 1u << 9;
// The skinning field starting at bit 17 is a bone count, so this value means one bone; other tests
// shift 2 or 4 into the same place.
constexpr uint32_t SKIN = 1u << 17;

}  // namespace

TEST_F(ShaderBuildUberTest, NormalStreamDecidesTheNormalTexts)
{
    const std::string without = Build({1u << 1, 0x01});
    EXPECT_TRUE(Has(without, "float3 f3Normal0= float3(0.0f,0.0f,1.0f);"));
    // Word 7 is left out of this key, so there is no normal stream. The vertex shader then takes
    // row 2 of the world matrix as the normal, and the pixel shader builds one from the world
    // position, since no normal is handed over between them.
    EXPECT_TRUE(Has(without, "float3 f3CurrentNormalWorld = m_WorldMatrix[2].xyz;"));
    EXPECT_TRUE(Has(without, "float3 f3CurrentNormalWorld = normalize(float3(0.0f,0.0f,0.5f) + f4CurrentVertexWorld.xyz);"));
    EXPECT_FALSE(Has(without, "NORMAL0"));
    EXPECT_FALSE(Has(without, "Out.f3CurrentNormalWorld.xyz = f3CurrentNormalWorld;"));

    const std::string with = Build({1u << 1, 0x01, 0, 0, 0, 0, 0, 0x10});
    EXPECT_TRUE(Has(with, "float4 Normal0 : NORMAL0;"));
    EXPECT_TRUE(Has(with, "float3 f3Normal0= In.Normal0.xyz;"));
    EXPECT_TRUE(Has(with, "float3 f3CurrentNormalWorld = MulRowMajor((float3x3)m_WorldMatrix, f3Normal0);"));
    EXPECT_TRUE(Has(with, "float3 f3CurrentNormalWorld = normalize(In.f3CurrentNormalWorld.xyz);"));
    EXPECT_FALSE(Has(with, "Tangent"));   // tangent-frame count 1: no normal mapping
    // Switching normal maps off drops only the normalize call; the normal is still passed to the
    // pixel shader. This has to follow the checks above, which expect the normalised form.
    m_pMaterials->m_uiEnableNormalMaps = 0;
    EXPECT_TRUE(Has(Build({1u << 1, 0x01, 0, 0, 0, 0, 0, 0x10}),
                    "float3 f3CurrentNormalWorld = In.f3CurrentNormalWorld.xyz;"));
}

TEST_F(ShaderBuildUberTest, TangentTextsNeedANormalStreamAndSkinning)
{
    // Normal map stage with two tangent frames, skinned: tangent skinning present.
    const std::string skinned = Build({(1u << 1) | PIX | SKIN, 0x0D01, 0, 0, 0, 0, 0, 0x20});
    EXPECT_TRUE(Has(skinned, "float4 Tangent : TEXCOORD0;"));
    EXPECT_TRUE(Has(skinned, "float4 f4Tangent0 = In.Tangent;"));
    EXPECT_TRUE(Has(skinned, "float4 f3CurrentTangentWorld : TEXCOORD2;"));
    EXPECT_TRUE(Has(skinned, "f4Tangent0.xyz = mul((float3x3)m_BoneStart[In.BoneIndices.x], f4Tangent0.xyz);"));
    const std::string unskinned = Build({(1u << 1) | PIX, 0x0D01, 0, 0, 0, 0, 0, 0x20});
    EXPECT_TRUE(Has(unskinned, "float4 f4Tangent0 = In.Tangent;"));
    EXPECT_FALSE(Has(unskinned, "m_BoneStart"));

    // Normal mapping forced on a description without a normal stream adds no tangent text.
    uint32_t auiKey[8] = {(1u << 1) | PIX | SKIN, 0x0D01};
    ShaderBuildDesc desc;
    desc.InitFromKey(auiKey);
    // The key has no word 7, so InitFromKey finds no normal stream, and the flag is then forced on
    // top. Calling BuildUberShader directly keeps the flag, whereas Build starts from the shader's
    // key.
    desc.m_uiFlags |= OV_DESC_NORMAL_MAP;
    desc.m_pShader = &m_Shader;
    HLSLBuilder::OvShader_Default3D.BuildUberShader(GetUberTemplate(), desc);
    const std::string forced = ShaderBody().GetCString();
    EXPECT_FALSE(Has(forced, "Tangent0"));
    EXPECT_FALSE(Has(forced, "TEXCOORD2;\n"));
}

TEST_F(ShaderBuildUberTest, PixelVertToEyeRule)
{
    const std::string line = "float3 VertToEye=normalize(m_Ps_WorldEyePos.xyz-f4CurrentVertexWorld.xyz);";
    struct Case
    {
        uint32_t uiKey0;
        uint32_t uiModel;
        bool bExpected;
    };
    // Over these cases, bit 23 brings the eye vector in whatever the other bits are. Without it,
    // bit 9 is needed, and if bit 8 is set as well the model must be 1 or 7. The model number sits
    // in word 6 from bit 16 up.
    const Case cases[] = {
        {PIX, 0, true},
        {PIX | (1u << 8), 0, false},
        {PIX | (1u << 8), 1, true},
        {PIX | (1u << 8), 7, true},
        {PIX | (1u << 8), 2, false},
        {0, 0, false},
        {1u << 23, 0, true},
        {(1u << 8) | (1u << 23), 2, true},
    };
    for (const Case& tc : cases)
        EXPECT_EQ(Has(Build({(1u << 1) | tc.uiKey0, 0x01, 0, 0, 0, 0, tc.uiModel << 16}), line), tc.bExpected)
            << std::hex << tc.uiKey0 << " model " << tc.uiModel;
}

TEST_F(ShaderBuildUberTest, ShadowReceiveAndBaseTexture)
{
    const std::string off = Build({1u << 1, 0x01});
    EXPECT_FALSE(Has(off, "f4CurrentVertexWorldLight"));
    EXPECT_FALSE(Has(off, "m_LightToClipWVP"));
    EXPECT_FALSE(Has(off, "g_Sampler_ShadowMap0"));
    const std::string on = Build({(1u << 1) | PIX, 0x01, 0, 0, 0, 1u << 18});
    // The light-space positions are numbered against the register order: number 2 sits on
    // TEXCOORD5 and number 0 on TEXCOORD7.
    EXPECT_TRUE(Has(on, "float4 f4CurrentVertexWorldLight2 : TEXCOORD5;"));
    EXPECT_TRUE(Has(on, "float4 f4CurrentVertexWorldLight0 : TEXCOORD7;"));
    EXPECT_TRUE(Has(on, "Out.f4CurrentVertexWorldLight1 = MulRowMajor(m_LightToClipWVP1, f4CurrentVertexPos);"));
    EXPECT_TRUE(Has(on, "f4SpecularAccumulator *= contribution;"));

    // A template naming only the base-texture read.
    const std::string tmpl = std::string("rgba = 1;\n\t") + char(0xAC) + "OV_TOKEN_SHADOWMAP_READ_BASE_TEXTURE\n";
    // Without a stage the token shrinks to a single space. With stage 0 present, the read brings
    // its own line end, and the template's line end after it gives the second newline. Comparing
    // the whole text also shows that the build adds nothing around a template.
    EXPECT_EQ(Build({1u << 1}, tmpl.c_str()), "rgba = 1;\n\t \n");
    EXPECT_EQ(Build({1u << 1, 0x01}, tmpl.c_str()), "rgba = 1;\n\t rgba=tex2D( Texture0, In.UV0.xy);\n\n");
}

TEST_F(ShaderBuildUberTest, SameKeyTwiceGivesIdenticalTextAndNoTokenIsLeft)
{
    const std::string first = Build({(1u << 1) | PIX | (1u << 11) | (1u << 24), 0x0C0D0401, 0, 0, 0x100, 0x10121,
                                     0x0C00, 0x20});
    // Saved now because the build in between runs on the same m_Shader; bits that piled up from
    // build to build would make the later comparison fail.
    const uint32_t uiMask = m_Shader.m_uiConstantMask;
    // Differs from the first key in stages, streams, lights, lighting mode and normal stream, so
    // state left behind by it would show up in the second text.
    Build({1u << 1, 0x0201, 0, 0, 0x10, 0x2});   // something else in between
    const std::string second = Build({(1u << 1) | PIX | (1u << 11) | (1u << 24), 0x0C0D0401, 0, 0, 0x100, 0x10121,
                                      0x0C00, 0x20});
    EXPECT_EQ(first, second);
    EXPECT_EQ(m_Shader.m_uiConstantMask, uiMask);
    // Two empty masks would also compare equal, so the mask must hold something.
    EXPECT_NE(uiMask, 0u);
    // Only the commented-out tokens keep their marker.
    size_t uiMarkers = 0;
    for (size_t at = first.find(char(0xAC)); at != std::string::npos; at = first.find(char(0xAC), at + 1))
    {
        ++uiMarkers;
        EXPECT_EQ(first.compare(at - 2, 2, "//"), 0) << first.substr(at, 30);
    }
    // The count belongs to the uber template: adding or removing a commented-out token there
    // changes it. It also keeps the loop above from passing on a text without markers.
    EXPECT_EQ(uiMarkers, 2u);
    EXPECT_FALSE(Has(first, "|"));
}

TEST_F(ShaderBuildUberTest, UberStatementsComeInTemplateOrder)
{
    const std::string text = Build({(1u << 1) | PIX | (1u << 11), 0x0201, 0, 0, 0x10, 0x1, 0, 0x10});
    // The list runs through the vertex shader first, then the samplers and the pixel shader. The
    // key has two stages on streams 0 and 1, and stream 1 shares an interpolator with stream 0,
    // which is why Texture1 is read at In.UV0.zw.
    const char* const apcOrder[] = {
        "VS_OUTPUT VS_main(VS_INPUT In)",
        "float4 f4CurrentVertexPos0 = In.LocalSpacePosition0;",
        "float fShadowMap0_LightContribution = 1.0f;",
        "float3 f3Normal0= In.Normal0.xyz;",
        "f4CurrentVertexPos = f4CurrentVertexPos0;",
        "float4 f4CurrentVertexWorld = MulRowMajor(m_WorldMatrix, f4CurrentVertexPos);",
        "float3 f3CurrentNormalWorld = MulRowMajor((float3x3)m_WorldMatrix, f3Normal0);",
        "float3 VertToEye = normalize(m_WorldEyePosition.xyz - f4CurrentVertexWorld.xyz);",
        "// no particles",
        "float fspecpower = m_Constants.y;",
        "Out.ClipSpacePosition = MulRowMajor(m_LocalToClipWVP, f4CurrentVertexPos);",
        "Out.UV0.x = dot(In.UV0.xyzw, m_TextureMtxU0.xyzw);",
        "Out.Colour1.a = fFogIntensity * m_FogConstants.w;",
        "Out.f3CurrentNormalWorld.xyz = f3CurrentNormalWorld;",
        "Out.f4CurrentVertexWorld = f4CurrentVertexWorld;",
        "Out.f3CurrentNormalWorld.w = Out.ClipSpacePosition.w;",
        "sampler2D Texture0 : register(S0);",
        "float4 PS_main(PS_INPUT In) : COLOR",
        "float3 f3CurrentNormalWorld = normalize(In.f3CurrentNormalWorld.xyz);",
        "float4 Diffuse=m_Ps_LightAmbient;",
        "float4 Out = float4(1.0f, 1.0f, 1.0f, 1.0f);",
        "float3 VertToEye=normalize(m_Ps_WorldEyePos.xyz-f4CurrentVertexWorld.xyz);",
        "float3 Normal = float3(0.0, 0.0, 1.0);",
        "Diffuse.rgb *= Occlusion.r;",
        "float fspecpower = m_Ps_Constants.y;",
        "float4 f4CurrentVertexColAcc = float4(In.Colour1.rgb, 0.0f);",
        "float fSolbake0_LightContribution = 1.0f;",
        "float fSpecMul = m_Ps_Constants.x;",
        "LightColour = m_Ps_LightColour0;",
        "Diffuse.xyz += f4CurrentVertexColAcc.xyz * Occlusion.g;",
        "Out.rgba = Out.rgba * fg.rgba;",
        "float4 tex1 = tex2D(Texture1, In.UV0.zw);",
        "Diffuse *= In.Colour;",
        "Diffuse.rgb += LightMap.rgb;",
        "Out *= Diffuse;",
        "Out.rgb += f4SpecularAccumulator.rgb;",
        "Out.rgb += EmissionMap.rgb;",
        "Out = Out * m_Ps_ColourMul_ToFix + m_Ps_ColourAdd_ToFix;",
        "Out.rgb=m_Ps_FogColour.rgb*(In.Colour1.a)+Out.rgb*(1.0f-In.Colour1.a);",
        "return Out;",
    };
    // Each search starts where the last statement was found, so a statement that occurs only
    // earlier counts as missing. A missing one is reported but leaves uiLast alone, so the rest of
    // the list is still checked from the last good place.
    size_t uiLast = 0;
    for (const char* pcStatement : apcOrder)
    {
        const size_t uiAt = text.find(pcStatement, uiLast);
        EXPECT_NE(uiAt, std::string::npos) << pcStatement;
        if (uiAt != std::string::npos)
            uiLast = uiAt;
    }
}

TEST_F(ShaderBuildUberTest, KeysMatchTheirExpectations)
{
    struct ExpectCase
    {
        const char* pcFile;
        std::vector<uint32_t> key;
    };
    const ExpectCase cases[] = {
        // Stage 0 "over" on stream 0; one directional light per vertex; one
        // tangent frame (a normal stream, no normal mapping).
        {"uber_textured_vertex_lit.txt", {1u << 1, 0x02, 0, 0, 0, 0x1, 0, 0x10}},
        // Particle kind 1, one straight-copy stage, no lights, no normal stream.
        {"uber_particle.txt", {(1u << 1) | (1u << 13), 0x01, 0, 0, 0, 0, 0, 0}},
        // Skinning with two bones, two deformer streams from POSITION1, otherwise as the first.
        {"uber_skinned_deformed.txt", {(1u << 1) | (2u << 17), 0x02, 0, 0, 0, 0x1, 0, (2u << 16) | 0x10u | 1u}},
        // Per pixel: "over", normal map, gloss map and an added cube map, all on
        // stream 0; two tangent frames; one directional light; shadow receive
        // with four taps.
        {"uber_per_pixel_normal_gloss_cube_shadow.txt",
         {(1u << 1) | PIX, 0x040C0D02, 0, 0, 0, 0x1u | (1u << 18) | (1u << 19), 0xC0, 0x20}},
    };
    for (const ExpectCase& tc : cases)
    {
        // This loop writes only the words a case lists and clears none, so a key in the table must
        // give all eight; a shorter one would keep words from the case before it.
        uint32_t i = 0;
        for (uint32_t w : tc.key)
            m_Shader.m_Key.m_auiWords[i++] = w;
        HLSLBuilder::OvShader_Default3D.Build(GetUberTemplate(), &m_Shader);
        const std::string text = ShaderBody().GetCString();
        const std::string expected = ReadShaderExpectation(tc.pcFile);
        ASSERT_FALSE(expected.empty()) << tc.pcFile;
        EXPECT_EQ(NormaliseShaderText(text), NormaliseShaderText(expected)) << tc.pcFile;
    }
}

TEST_F(ShaderBuildUberTest, ShadowMapAndDepthTemplatesTakeTheirTokens)
{
    const std::string none = Build({10u << 1}, Ov_HLSL_Default3D_ToShadowMap);
    EXPECT_FALSE(Has(none, "tex2D"));   // no UV stream: only the vertex alpha is tested
    // clip discards a pixel when its argument is negative: the smaller alpha of 0.8 gives -0.1 and
    // is dropped, while 0.95 gives 0.05 and is kept.
    EXPECT_TRUE(Has(none, "clip(min(In.Colour0.a, rgba.a) - 0.9f);"));
    EXPECT_TRUE(Has(none, "Out.ClipSpacePosition\t= MulRowMajor( m_LocalToClipWVP , f4CurrentVertexPos );"));
    const std::string textured = Build({10u << 1, 0x01}, Ov_HLSL_Default3D_ToShadowMap);
    EXPECT_TRUE(Has(textured, "rgba=tex2D( Texture0, In.UV0.xy);"));
    EXPECT_TRUE(Has(textured, "Out.UV0.x = dot(In.UV0.xyzw, m_TextureMtxU0.xyzw);"));

    const std::string prepass = Build({(9u << 1) | (4u << 17), 0, 0, 0, 0, 1u << 17}, Ov_HLSL_Default3D_ZPrepass1);
    EXPECT_TRUE(Has(prepass, "float4 BoneIndices"));
    EXPECT_TRUE(Has(prepass, "ComputerDepthBlur"));
    EXPECT_TRUE(Has(prepass, "Out.ClipSpacePosition = MulRowMajor(m_LocalToClipWVP, f4CurrentVertexPos);"));
    const std::string projectTo = Build({(8u << 1) | (1u << 11)}, Ov_HLSL_Default3D_ProjectTo_Tex);
    // In.Colour1.a is the share of fog: 0 leaves Out.rgb as it is and 1 replaces it with the fog
    // colour.
    EXPECT_TRUE(Has(projectTo, "Out.rgb=m_Ps_FogColour.rgb*(In.Colour1.a)+Out.rgb*(1.0f-In.Colour1.a);"));
    const std::string colour = Build({12u << 1, 0, 0, 0, 0, 0, 0, 0x10}, Ov_HLSL_Default3D_Colour);
    EXPECT_TRUE(Has(colour, "float3 f3Normal0= In.Normal0.xyz;"));
    // Stricter than the uber template's check, which lets commented-out tokens keep their marker;
    // here none may be left at all.
    EXPECT_FALSE(Has(colour, std::string(1, char(0xAC))));
}
