// Light fragments: numbering of lights per type, constant-name infixes per
// program, the specular selector and gloss factor, the working-variable blocks
// and spherical harmonics.
#include <gtest/gtest.h>

#include "OvShaderTextTestFixture.h"

#include <initializer_list>
#include <string>

#include "core/OvTestApplication.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvShaderBuildDesc.h"
#include "render/gl/OvShaderEmit.h"
#include "render/gl/OvShaderFrag.h"

using namespace HLSLBuilder;

namespace
{
// Wraps the light emitters so that a test can state a description and search the resulting text.
// Vertex and Pixel each use a fresh buffer, so a result holds the lights of one type and nothing
// from an earlier call.
class ShaderEmitLightTest : public ShaderTextTest
{
protected:
    static std::string Vertex(const ShaderBuildDesc& desc, uint32_t uiType)
    {
        SizedShaderFrag<51200u> frag;
        EmitVertexLights(frag, desc, uiType);
        return frag.GetText();
    }
    // The flags are passed by reference and carried through: a call may add to what the caller
    // had, so the tests can follow them over several calls.
    static std::string Pixel(const ShaderBuildDesc& desc, uint32_t uiType, uint32_t& ruiFlags)
    {
        SizedShaderFrag<51200u> frag;
        EmitPixelLights(frag, desc, uiType, ruiFlags);
        return frag.GetText();
    }
};

// Both are bits of key word 0: PIX moves the lights from the vertex to the pixel program, and SPEC
// turns the specular text on.
constexpr uint32_t PIX = 1u << 9;
constexpr uint32_t SPEC = 1u << 24;
}  // namespace

TEST_F(ShaderEmitLightTest, VertexLightsAreNumberedDirectionalFirst)
{
    // One directional and two point lights, per vertex.
    const ShaderBuildDesc desc = Desc({0, 0, 0, 0, 0, 0x21});
    // Key word 5 holds the light counts, one hexadecimal digit for each type: 0x21 is one
    // directional light in the lowest digit and two point lights in the next.
    const std::string dir = Vertex(desc, OV_LIGHT_DIRECTIONAL);
    const std::string point = Vertex(desc, OV_LIGHT_POINT);
    EXPECT_TRUE(Has(dir, "LightColour = m_LightColour0;"));
    EXPECT_TRUE(Has(dir, "normalize(m_LightPosOrDirWithRangeInW0.xyz)"));
    EXPECT_FALSE(Has(dir, "m_LightColour1"));
    // Light numbers run on across the types, so the point lights start at 1, after the directional
    // light's 0. The position constant takes the same number as the colour.
    EXPECT_TRUE(Has(point, "LightColour = m_LightColour1;"));
    EXPECT_TRUE(Has(point, "LightColour = m_LightColour2;"));
    EXPECT_TRUE(Has(point, "saturate(AttenuatedIntensity - m_LightPosOrDirWithRangeInW2.w)"));
    EXPECT_FALSE(Has(point, "m_LightColour0"));
    // No "|" may remain in the finished text, and the _Ps_ infix belongs to the names of pixel
    // constants, so neither may show up in a vertex program.
    EXPECT_FALSE(Has(dir + point, "|"));
    EXPECT_FALSE(Has(dir + point, "_Ps_"));
    // Per pixel the vertex program gets no lights.
    EXPECT_EQ(Vertex(Desc({PIX, 0, 0, 0, 0, 0x21}), OV_LIGHT_POINT), " ");
}

TEST_F(ShaderEmitLightTest, PixelSpotLightsFollowThePointLights)
{
    // Two point lights and one spot light, per pixel.
    const ShaderBuildDesc desc = Desc({PIX, 0, 0, 0, 0, 0x1020});
    // One flags variable goes through the calls below; with the specular selector off it has to
    // come out as zero.
    uint32_t uiFlags = 0;
    const std::string point = Pixel(desc, OV_LIGHT_POINT, uiFlags);
    EXPECT_TRUE(Has(point, "LightColour = m_Ps_LightColour0;"));
    EXPECT_TRUE(Has(point, "LightColour = m_Ps_LightColour1;"));
    const std::string spot = Pixel(desc, OV_LIGHT_SPOT, uiFlags);
    // The spot light has two kinds of number. Its colour counts on from the two point lights and
    // is 2, while its direction and control entries count spot lights alone and start at 0.
    EXPECT_TRUE(Has(spot, "LightColour = m_Ps_LightColour2;"));
    EXPECT_TRUE(Has(spot, "SpotDirection = m_Ps_SpotLightDir0.xyz;"));
    EXPECT_TRUE(Has(spot, "inner = m_Ps_SpotLightControl[0];"));
    EXPECT_TRUE(Has(spot, "outer = m_Ps_SpotLightControl[1];"));
    // With no light of the type the emitted text is a single blank, not an empty string.
    EXPECT_EQ(Pixel(desc, OV_LIGHT_DIRECTIONAL, uiFlags), " ");
    EXPECT_EQ(uiFlags, 0u);   // specular selector off
    // Per vertex the pixel program gets no lights.
    EXPECT_EQ(Pixel(Desc({0, 0, 0, 0, 0, 0x1020}), OV_LIGHT_SPOT, uiFlags), " ");

    // A second spot light uses direction 1 and control entries 2 and 3.
    const std::string two = Pixel(Desc({PIX, 0, 0, 0, 0, 0x2000}), OV_LIGHT_SPOT, uiFlags);
    // Spot light n takes direction n and control entries 2n and 2n + 1, inner before outer. With
    // no point lights ahead of it, the second spot light also has colour 1.
    EXPECT_TRUE(Has(two, "SpotDirection = m_Ps_SpotLightDir1.xyz;"));
    EXPECT_TRUE(Has(two, "outer = m_Ps_SpotLightControl[3];"));
    EXPECT_TRUE(Has(two, "LightColour = m_Ps_LightColour1;"));
}

TEST_F(ShaderEmitLightTest, SpecularSelectorAndGlossFactor)
{
    // Selector off (bit 24 clear): no specular text, flags unchanged.
    uint32_t uiFlags = 0x10;
    const std::string off = Pixel(Desc({PIX, 0, 0, 0, 0, 0x10}), OV_LIGHT_POINT, uiFlags);
    EXPECT_FALSE(Has(off, "f4SpecularAccumulator"));
    EXPECT_EQ(uiFlags, 0x10u);
    // Bit 8 set turns the selector off as well.
    EXPECT_FALSE(Has(Pixel(Desc({PIX | SPEC | (1u << 8), 0, 0, 0, 0, 0x10}), OV_LIGHT_POINT, uiFlags),
                     "f4SpecularAccumulator"));

    // Selector on without a gloss map: a blank where the factor goes.
    const std::string on = Pixel(Desc({PIX | SPEC, 0, 0, 0, 0, 0x10}), OV_LIGHT_POINT, uiFlags);
    EXPECT_TRUE(Has(on, "f4SpecularAccumulator.xyz += LightColour.xyz * fSpecTerm;"));
    EXPECT_TRUE(Has(on, "* AttenuatedIntensity * fSpecMul * Occlusion.b;"));
    // Emitting specular text adds bit 0 to what was there: 0x10 becomes 0x11.
    EXPECT_EQ(uiFlags, 0x11u);

    // With a gloss-map stage the factor multiplies the colour.
    const ShaderBuildDesc gloss = Desc({PIX | SPEC, 0x0C01, 0, 0, 0, 0x01});
    // The gloss map comes from the stage in key word 1. Checking the description first separates a
    // key that was misread from an emitter that left the factor out.
    ASSERT_TRUE(gloss.Has(OV_DESC_GLOSS_MAP));
    EXPECT_TRUE(Has(Pixel(gloss, OV_LIGHT_DIRECTIONAL, uiFlags),
                    "f4SpecularAccumulator.xyz += LightColour.xyz * GlossMap.xyz * fSpecTerm;"));
    // The vertex program never takes the gloss factor.
    const std::string vertex = Vertex(Desc({SPEC, 0x0C01, 0, 0, 0, 0x01}), OV_LIGHT_DIRECTIONAL);
    EXPECT_TRUE(Has(vertex, "f4SpecularAccumulator.xyz += LightColour.xyz * fSpecTerm;"));
    EXPECT_FALSE(Has(vertex, "AttenuatedIntensity *"));   // directional: no attenuation term
}

TEST_F(ShaderEmitLightTest, LightingModelsChooseTheirTexts)
{
    // Model 7: Oren-Nayar for point lights, but spot lights keep the Blinn spot text.
    const uint32_t uiModel7 = 7u << 16;
    uint32_t uiFlags = 0;
    EXPECT_TRUE(Has(Pixel(Desc({PIX, 0, 0, 0, 0, 0x10, uiModel7}), OV_LIGHT_POINT, uiFlags), "Oren-Nayar"));
    const std::string spot = Pixel(Desc({PIX, 0, 0, 0, 0, 0x1000, uiModel7}), OV_LIGHT_SPOT, uiFlags);
    EXPECT_TRUE(Has(spot, "spotFalloff = saturate((rho - outer) * rcp(inner - outer));"));
    EXPECT_FALSE(Has(spot, "Oren-Nayar"));
    // Compares the pointers, so model 7 must share the very text of model 0 for spot lights, not
    // an equal copy. Ambient lights have no fragments and answer null.
    EXPECT_EQ(GetLightFragments(OV_LIGHT_SPOT, 7)->m_pcDiffuse, GetLightFragments(OV_LIGHT_SPOT, 0)->m_pcDiffuse);
    EXPECT_EQ(GetLightFragments(OV_LIGHT_AMBIENT, 0), nullptr);

    // Models 0, 1 and 7 share the Blinn-Phong specular text. Model 1 differs from 0 in its diffuse
    // part, which the Minnaert check at the end covers.
    const std::pair<uint32_t, const char*> speculars[] = {{0, "Blinn-Phong"}, {1, "Blinn-Phong"}, {2, "Schlick"},
                                                          {3, "isotropic Ward"}, {4, "anisotropic Ward"},
                                                          {5, "Cook-Torrance"}, {6, "Phong specular"},
                                                          {7, "Blinn-Phong"}};
    for (const auto& [uiModel, pcName] : speculars)
    {
        const std::string text = Pixel(Desc({PIX | SPEC, 0, 0, 0, 0, 0x10, uiModel << 16}), OV_LIGHT_POINT, uiFlags);
        EXPECT_TRUE(Has(text, pcName)) << uiModel;
        EXPECT_FALSE(Has(text, "|")) << uiModel;
    }
    EXPECT_TRUE(Has(Vertex(Desc({0, 0, 0, 0, 0, 0x01, 1u << 16}), OV_LIGHT_DIRECTIONAL), "Minnaert"));
}

TEST_F(ShaderEmitLightTest, WorkingVariablesPerProgram)
{
    SizedShaderFrag<4096u> vertex, pixel;
    // There are lights in the counts, but they are lit per pixel, so the vertex program needs no
    // working variables.
    EmitVertexLightVariables(vertex, Desc({PIX, 0, 0, 0, 0, 0x111}));
    EXPECT_STREQ(vertex.GetText(), " ");
    EmitVertexLightVariables(vertex, Desc({}));   // no lights
    EXPECT_STREQ(vertex.GetText(), " ");
    EmitVertexLightVariables(vertex, Desc({0, 0, 0, 0, 0, 0x1}));
    // The same variable reads m_Constants in the vertex program and m_Ps_Constants in the pixel
    // program.
    EXPECT_TRUE(Has(vertex.GetText(), "float fSpecMul = m_Constants.x;"));
    EXPECT_TRUE(Has(vertex.GetText(), "float2 Roughness = float2(m_EffectAttr.y, m_EffectAttr.z);"));
    EXPECT_TRUE(Has(vertex.GetText(), "float shininessM = m_EffectAttr.w;"));
    // The pixel block comes whatever the counts.
    EmitPixelLightVariables(pixel, Desc({}));
    EXPECT_TRUE(Has(pixel.GetText(), "float fSpecMul = m_Ps_Constants.x;"));
    EXPECT_TRUE(Has(pixel.GetText(), "float DistrMul = m_Ps_EffectAttr.y;"));
}

TEST_F(ShaderEmitLightTest, SphericalHarmonicsPerProgram)
{
    SizedShaderFrag<4096u> vsh, psh;
    // Bit 16 of key word 5, above the light counts used here, switches spherical harmonics on.
    EmitVertexSH(vsh, Desc({0, 0, 0, 0, 0, 1u << 16}));
    // The swizzles give the products xz, zy, yx and zz. The pixel text below forms the same four
    // in the order xy, yz, zz, zx, so the two programs do not share one component order.
    EXPECT_TRUE(Has(vsh.GetText(), "f4SHQuad = f3CurrentNormalWorld.xzyz * f3CurrentNormalWorld.zyxz;"));
    EXPECT_TRUE(Has(vsh.GetText(), "f4CurrentVertexColAcc.xyz += saturate(f3SH);"));
    EmitPixelSH(psh, Desc({0, 0, 0, 0, 0, 1u << 16}));   // per vertex: no pixel fragment
    EXPECT_STREQ(psh.GetText(), " ");

    struct ShCase
    {
        uint32_t uiKey0;
        uint32_t uiStages;
        bool bSpecular;
        bool bGloss;
    };
    // The cases add one feature at a time: plain, then specular, then specular with a gloss stage.
    const ShCase cases[] = {{PIX, 0, false, false}, {PIX | SPEC, 0, true, false}, {PIX | SPEC, 0x0C01, true, true}};
    for (const ShCase& tc : cases)
    {
        SizedShaderFrag<4096u> frag;
        EmitPixelSH(frag, Desc({tc.uiKey0, tc.uiStages, 0, 0, 0, 1u << 16}));
        const std::string text = frag.GetText();
        EXPECT_TRUE(Has(text, "f4SHQuad = f3CurrentNormalWorld.xyzz * f3CurrentNormalWorld.yzzx;"));
        // The pixel program assigns the harmonics to the colour accumulator, whereas the vertex
        // program adds them, saturated, to what is there.
        EXPECT_TRUE(Has(text, "f4CurrentVertexColAcc.rgb = f3SH;"));
        // Compared with the expected flag in both directions, so specular or gloss text that
        // appears without being asked for fails as well.
        EXPECT_EQ(Has(text, "fSHSpec"), tc.bSpecular);
        EXPECT_EQ(Has(text, "GlossMap"), tc.bGloss);
    }
}
