// The definitions derived from the uber shader (water, refraction, landscape,
// ocean), and one key of every build other than the uber shader's against its
// hand-written expectation.
#include <gtest/gtest.h>

#include "OvShaderTextTestFixture.h"

#include <initializer_list>
#include <memory>
#include <string>

#include "core/OvString.h"
#include "core/OvTestApplication.h"
#include "render/gl/OvHLSLTemplates.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvShader.h"
#include "render/gl/OvShaderManager.h"
#include "render/gl/OvShaderSourceDefinitions.h"
#include "render/gl/OvWindowManagerBase.h"

using namespace HLSLBuilder;

namespace
{
class ShaderBuildVariantsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        if (!OvGetShaderManager().GetEffectiveTable(2))
        {
            ASSERT_EQ(OvGetShaderManager().Init(), 1);
        }
        m_pMaterials = OvMaterialManager::Get();
        ASSERT_NE(m_pMaterials, nullptr);
        m_uiSavedNormal = m_pMaterials->m_uiEnableNormalMaps;
        m_pMaterials->m_uiEnableNormalMaps = 1;
    }
    void TearDown() override { m_pMaterials->m_uiEnableNormalMaps = m_uiSavedNormal; }
    void SetKey(std::initializer_list<uint32_t> words)
    {
        uint32_t i = 0;
        for (uint32_t w : words)
            m_Shader.m_Key.m_auiWords[i++] = w;
        for (; i < 8; ++i)
            m_Shader.m_Key.m_auiWords[i] = 0;
    }
    std::string Build(OvShaderDefinitionBase& rDefinition, std::initializer_list<uint32_t> words,
                      const char* pcTemplate = nullptr)
    {
        SetKey(words);
        rDefinition.Build(pcTemplate ? pcTemplate : GetUberTemplate(), &m_Shader);
        return ShaderBody().GetCString();
    }
    static bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }
    static size_t Find(const std::string& text, const std::string& what) { return text.find(what); }
    OvMaterialManager* m_pMaterials = nullptr;
    uint32_t m_uiSavedNormal = 1;
    OvShader m_Shader;
};

const std::string M(1, char(0xAC));
}  // namespace

TEST_F(ShaderBuildVariantsTest, LandscapeLayersByCountedStages)
{
    // Six counted stages (op 2) on streams 0-5, and a normal map (not counted) in between.
    const std::string six = Build(HLSLBuilder::OvShader_Landscape, {0, 0x020D0202, 0x020202, 0, 0x543210});
    const char* const apcOrder[] = {
        "float4 landBlendAmount = tex0;",
        "float4 landStart = tex1;",
        "landStart = lerp (landStart,tex3,landBlendAmount.x);",
        "landStart = lerp (landStart,tex4,landBlendAmount.y);",
        "landStart = lerp (landStart,tex5,landBlendAmount.z);",
        "Out.rgb *= landStart.rgb; // landscape",
        "fSpecMul *= landStart.a;",
        "Out.a = tex6.a; // landscape",
    };
    size_t uiLast = 0;
    for (const char* pcLine : apcOrder)
    {
        const size_t uiAt = six.find(pcLine, uiLast);
        EXPECT_NE(uiAt, std::string::npos) << pcLine;
        if (uiAt != std::string::npos)
            uiLast = uiAt;
    }
    EXPECT_TRUE(Has(six, "float4 tex6=tex2D( Texture6,In.UV0.xy );"));
    EXPECT_FALSE(Has(six, "tex2=tex2D"));   // the normal-map stage has no landscape read

    const std::string two = Build(HLSLBuilder::OvShader_Landscape, {0, 0x0202, 0, 0, 0x10});
    EXPECT_TRUE(Has(two, "float4 landBlendAmount = tex0;"));
    EXPECT_LT(Find(two, "float4 landStart = tex1;"), Find(two, "Out.rgb *= landStart.rgb;"));
    EXPECT_FALSE(Has(two, "lerp (landStart"));
    EXPECT_FALSE(Has(two, "Out.a = tex"));

    const std::string one = Build(HLSLBuilder::OvShader_Landscape, {0, 0x02});
    EXPECT_TRUE(Has(one, "float4 landBlendAmount = tex0;"));
    EXPECT_FALSE(Has(one, "landStart"));

    // Parallax is cleared for landscapes, but the shader's key keeps its bit.
    Build(HLSLBuilder::OvShader_Landscape, {(1u << 7) | (1u << 9), 0x0D02, 0, 0, 0, 0, 0, 0x20});
    EXPECT_FALSE(Has(ShaderBody().GetCString(), "parallaxOffset"));
    EXPECT_EQ(m_Shader.m_Key.m_auiWords[0] & (1u << 7), 1u << 7);
}

TEST_F(ShaderBuildVariantsTest, WaterIsAlwaysLitPerPixel)
{
    // A per-vertex key with one point light: the water build lights it per pixel.
    const std::string water = Build(HLSLBuilder::OvShader_Water, {0, 0x01, 0, 0, 0, 0x10});
    EXPECT_TRUE(Has(water, "LightColour = m_Ps_LightColour0;"));
    EXPECT_FALSE(Has(water, "LightColour = m_LightColour0;"));
    EXPECT_EQ(m_Shader.m_Key.m_auiWords[0], 0u);
    const std::string uber = Build(HLSLBuilder::OvShader_Default3D, {0, 0x01, 0, 0, 0, 0x10});
    EXPECT_TRUE(Has(uber, "LightColour = m_LightColour0;"));
}

TEST_F(ShaderBuildVariantsTest, RefractionNumbersItsTextureAndInterpolator)
{
    const std::string tmpl = "  " + M + "OV_TOKEN_PS_TEXTURE_SAMPLERS_FRAG\n"
                             "  sampler2D Texture|OV_LAST_TEXTURE| : TEXUNIT;\n"
                             "  float4 ScreenUV : TEXCOORD|OV_LAST_UV_PLUS_1|;\n";
    const std::string none = Build(HLSLBuilder::OvShader_Refract, {0}, tmpl.c_str());
    EXPECT_TRUE(Has(none, "sampler2D Texture4294967295 : TEXUNIT;"));
    EXPECT_TRUE(Has(none, "float4 ScreenUV : TEXCOORD2;"));
    // Three stages on two streams.
    const std::string three = Build(HLSLBuilder::OvShader_Refract, {0, 0x010101, 0, 0, 0x100}, tmpl.c_str());
    EXPECT_TRUE(Has(three, "sampler2D Texture2 : TEXUNIT;"));
    EXPECT_TRUE(Has(three, "float4 ScreenUV : TEXCOORD4;"));
    EXPECT_TRUE(Has(three, "sampler2D Texture2 : register(S2);"));
}

namespace
{
class QualityWindowManager : public OvWindowManagerBase
{
public:
    QualityWindowManager() { m_uiExtFlags |= Bnf_Static; }
};

// Sets the window manager's graphics quality for one test (with a window
// manager of its own when none is installed).
class QualityScope
{
public:
    explicit QualityScope(uint32_t uiLevel) : m_pSaved(OvWindowManagerBase::s_pInstance)
    {
        m_pWindows = OvWindowManagerBase::Get();
        if (!m_pWindows)
        {
            m_pOwn = std::make_unique<QualityWindowManager>();
            OvWindowManagerBase::s_pInstance = m_pOwn.get();
            m_pWindows = m_pOwn.get();
        }
        m_uiSaved = m_pWindows->m_Graphics.m_uiGraphicsQuality;
        m_pWindows->m_Graphics.m_uiGraphicsQuality = uiLevel;
    }
    ~QualityScope()
    {
        m_pWindows->m_Graphics.m_uiGraphicsQuality = m_uiSaved;
        OvWindowManagerBase::s_pInstance = m_pSaved;
    }
    bool Valid() const { return OvWindowManagerBase::Get() == m_pWindows; }

private:
    OvNodeBase* m_pSaved;
    OvWindowManagerBase* m_pWindows = nullptr;
    std::unique_ptr<QualityWindowManager> m_pOwn;
    uint32_t m_uiSaved = 0;
};

constexpr uint32_t OCEAN_PIX = 1u << 9;
}  // namespace

TEST_F(ShaderBuildVariantsTest, OceanAtLowQualityUsesTheNoCubeText)
{
    QualityScope quality(1);
    ASSERT_TRUE(quality.Valid());
    // Base stage 0, cube stage 1, normal map stage 2 (two tangent frames), per pixel: cube mode 2.
    const std::string text =
        Build(HLSLBuilder::OvShader_Ocean, {OCEAN_PIX, 0x0D0402, 0, 0, 0, 1u << 18, 0x0C, 0x20});
    EXPECT_TRUE(Has(text, "float cubelerp1 = 0.0f;"));
    EXPECT_TRUE(Has(text, "float3 tex1=Out.rgb;"));
    EXPECT_TRUE(Has(text, "float4 tex0 = tex2D(Texture0, In.UV0.xy);"));
    EXPECT_FALSE(Has(text, "texCUBE"));
    EXPECT_FALSE(Has(text, "RawNormal_A"));                 // no ocean normal-map text
    EXPECT_FALSE(Has(text, "f4CurrentVertexWorldLight"));   // shadow receive cleared
    EXPECT_FALSE(Has(text, "MulRowMajor( m_LocalToClipWVP , f4CurrentVertexPos )"));   // no clip-space hook text
    EXPECT_EQ(m_Shader.m_Key.m_auiWords[5], 1u << 18);
}

TEST_F(ShaderBuildVariantsTest, OceanCubeNeedsNormalMapping)
{
    QualityScope quality(3);
    ASSERT_TRUE(quality.Valid());
    const std::string cube = Build(HLSLBuilder::OvShader_Ocean, {OCEAN_PIX, 0x0D0402, 0, 0, 0x100, 0, 0x0C, 0x20});
    EXPECT_TRUE(Has(cube, "float4 tex1 = texCUBE(Texture1, EyeReflection);"));
    EXPECT_TRUE(Has(cube, "cubelerp1 *= saturate(((1-fNDotV)*0.55)+0.35);"));
    EXPECT_TRUE(Has(cube, "In.UV0.xy = float2(fNDotV,0);"));
    EXPECT_TRUE(Has(cube, "float3 RawNormal_A = tex2D(Texture2, In.WaterUV.xy).agb * 2.0 - 1.0;"));
    EXPECT_TRUE(Has(cube, "float4 WaterUV : TEXCOORD5;"));

    // Normal maps switched off: cube mode 1, treated as no cube stage.
    m_pMaterials->m_uiEnableNormalMaps = 0;
    const std::string flat = Build(HLSLBuilder::OvShader_Ocean, {OCEAN_PIX, 0x0D0402, 0, 0, 0x100, 0, 0x0C, 0x20});
    EXPECT_TRUE(Has(flat, "float3 tex1=Out.rgb;"));
    EXPECT_FALSE(Has(flat, "texCUBE"));
    EXPECT_TRUE(Has(flat, "float4 WaterUV : TEXCOORD4;"));
}

TEST_F(ShaderBuildVariantsTest, OceanWaterUVForEveryNormalMapStage)
{
    QualityScope quality(2);
    ASSERT_TRUE(quality.Valid());
    const std::string text =
        Build(HLSLBuilder::OvShader_Ocean, {OCEAN_PIX, 0x0F0D02, 0, 0, 0x310, 0, 0, 0x20});
    const size_t uiFirst = text.find("float4 baseUV = In.UV1.xyzw;");
    const size_t uiSecond = text.find("float4 baseUV = In.UV3.xyzw;");
    ASSERT_NE(uiFirst, std::string::npos);
    ASSERT_NE(uiSecond, std::string::npos);
    EXPECT_LT(uiFirst, uiSecond);
    EXPECT_TRUE(Has(text, "Out.WaterUV.x = dot(baseUV, m_TextureMtxU2);"));
    EXPECT_TRUE(Has(text, "Out.WaterUV.w = baseUV.y * m_EffectAttr.w + Out.WaterUV.y * m_EffectAttr.y;"));
    // The read uses the last stage with operation 13.
    EXPECT_TRUE(Has(text, "tex2D(Texture1, In.WaterUV.zw)"));
}

TEST_F(ShaderBuildVariantsTest, TablesPairTheBuildsWithTheirTemplates)
{
    // Refraction through the custom list: two stages on one stream.
    SetKey({1u | (11u << 1), 0x0202, 0, 0, 0, 0x10});
    const char* pcText = GenerateShaderSource(11, 1, 0, &m_Shader);
    ASSERT_NE(pcText, nullptr);
    const std::string refract = std::string(pcText).substr(std::string(ShaderHeaderPrelude).size());
    EXPECT_TRUE(Has(refract, "float4 f4Behind = tex2D(Texture1, f2Screen"));
    EXPECT_TRUE(Has(refract, "float4 ScreenPosition : TEXCOORD3;"));
    EXPECT_FALSE(Has(refract, "|"));

    // Water through the custom list is lit per pixel.
    SetKey({1u | (8u << 1), 0x02, 0, 0, 0, 0x10});
    pcText = GenerateShaderSource(8, 1, 0, &m_Shader);
    ASSERT_NE(pcText, nullptr);
    EXPECT_TRUE(Has(pcText, "LightColour = m_Ps_LightColour0;"));

    // The reduced uber template has no tangent, shadow or spot-light text even when the key asks.
    SetKey({1u | (6u << 1) | (1u << 9), 0x0D02, 0, 0, 0, 0x1000 | (1u << 18), 0, 0x20});
    pcText = GenerateShaderSource(6, 1, 0, &m_Shader);
    ASSERT_NE(pcText, nullptr);
    const std::string reduced = std::string(pcText).substr(std::string(ShaderHeaderPrelude).size());
    EXPECT_FALSE(Has(reduced, "f4Tangent0"));
    EXPECT_FALSE(Has(reduced, "f4CurrentVertexWorldLight"));
    EXPECT_FALSE(Has(reduced, "SpotDirection = m_Ps_SpotLightDir"));
    EXPECT_TRUE(Has(reduced, "float3x3 mat"));   // the normal map is still read
}

// One key per build through the definition tables, against the expectation
// files written from the builds' steps and tables.
TEST_F(ShaderBuildVariantsTest, OtherBuildsMatchTheirExpectations)
{
    QualityScope quality(2);
    ASSERT_TRUE(quality.Valid());
    struct ExpectCase
    {
        const char* pcFile;
        uint32_t uiIndex;
        uint32_t uiList;
        std::initializer_list<uint32_t> key;
    };
    const ExpectCase cases[] = {
        // Paint per pixel: gradient, detail, added cube map; flakes on (bit 25).
        {"paint_gradient_detail_cube.txt", 1, 1, {1u | (1u << 1) | OCEAN_PIX | (1u << 25), 0x040202, 0, 0, 0, 0, 0x30, 0x10}},
        // Water: a per-vertex key, one "over" stage.
        {"water_per_pixel.txt", 8, 1, {1u | (8u << 1), 0x02, 0, 0, 0, 0, 0, 0x10}},
        // Refraction: stage 0 on stream 0, stage 1 on stream 1.
        {"refract_two_streams.txt", 11, 1, {1u | (11u << 1), 0x0202, 0, 0, 0x10, 0, 0, 0x10}},
        // Landscape: three counted stages.
        {"landscape_three_layers.txt", 2, 1, {1u | (2u << 1), 0x020202, 0, 0, 0, 0, 0, 0x10}},
        // Ocean at quality 2: base, added cube map, normal map; two tangent frames.
        {"ocean_cube_normal_map.txt", 7, 1, {1u | (7u << 1) | OCEAN_PIX, 0x0D0402, 0, 0, 0, 0, 0x0C, 0x20}},
        // Projector with fog, one stage.
        {"projector_fog.txt", 6, 0, {(6u << 1) | (1u << 11), 0x02}},
        // Projection paint, two stages, packed masks (bit 25).
        {"projection_paint_packed.txt", 9, 1, {1u | (9u << 1) | (1u << 25), 0x0202}},
    };
    const size_t uiPrelude = std::string(ShaderHeaderPrelude).size();
    for (const ExpectCase& tc : cases)
    {
        SetKey(tc.key);
        const char* pcText = GenerateShaderSource(tc.uiIndex, tc.uiList, 0, &m_Shader);
        ASSERT_NE(pcText, nullptr) << tc.pcFile;
        const std::string expected = ReadShaderExpectation(tc.pcFile);
        ASSERT_FALSE(expected.empty()) << tc.pcFile;
        EXPECT_EQ(NormaliseShaderText(std::string(pcText).substr(uiPrelude)), NormaliseShaderText(expected))
            << tc.pcFile;
    }
}
