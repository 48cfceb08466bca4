// Pixel-stage emitters: stage reads and blends, samplers, normal, gloss and
// occlusion reads, the cube-environment add and the shadow-map receive block.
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
// Gives the pixel-stage tests a shared way to turn a key into shader text and compare it. As the
// cases use it, key word 0 holds flags, word 1 holds one operation byte per stage from the low
// byte up (word 2 carries on at stage 4), words 3 and 4 hold a nibble per stage for generation
// kind and UV stream, word 6 holds two bits per stage for cube mode, and word 7 holds the
// tangent-frame count from bit 4. Fragments start as a single space, so " " means that an emitter
// added nothing.
class ShaderEmitPixelTest : public ShaderTextTest
{
protected:
    // Blend fragment, light-baking fragment.
    static std::pair<std::string, std::string> Stages(const ShaderBuildDesc& desc, bool bProjector = false)
    {
        // The emitter fills its first argument with light-baking text and its second with blend
        // text. The returned pair swaps them, so callers find the blend text in first.
        SizedShaderFrag<51200u> a, b;
        EmitTextureStages(a, b, desc, bProjector);
        return {b.GetText(), a.GetText()};
    }
};

const uint32_t PIX = 1u << 9;
const uint32_t SPEC = 1u << 24;
// Alpha-gain text for stage 1, compared character for character, including the double space and
// the uneven spacing around the equals sign.
const std::string G1 = "\t// modulate with  alpha gain\n\tfg.a= fg.a * m_Ps_AlphaGain1;\n";
}  // namespace

// Compares the whole stage text, so stray statements fail as well as missing ones. The full
// operation value picks the blend: 33 has 1 in its low five bits, yet it gives the row of 2 and 9
// rather than that of 1. The low five bits decide only whether the stage is skipped, which is why
// 32, 64 and 96 leave nothing.
TEST_F(ShaderEmitPixelTest, EachBlendOperationGivesItsRow)
{
    // Stage 0 is a light map so stage 1 keeps its own text.
    const std::pair<uint32_t, std::string> rows[] = {
        {1, "\tOut.rgba = tex1.rgba * float4(m_Ps_One, m_Ps_One, m_Ps_One, m_Ps_AlphaGain1);\n"},
        {2, "\tfg = tex1;\n" + G1 + "\tOut.rgb = Out.rgb * (1.0 - fg.a) + fg.rgb * fg.a;\n"},
        {9, "\tfg = tex1;\n" + G1 + "\tOut.rgb = Out.rgb * (1.0 - fg.a) + fg.rgb * fg.a;\n"},
        {33, "\tfg = tex1;\n" + G1 + "\tOut.rgb = Out.rgb * (1.0 - fg.a) + fg.rgb * fg.a;\n"},
        {3, "\tfg = tex1;\n" + G1 + "\tOut.rgb = Out.rgb * ((fg.rgb * fg.a) + (1.0 - fg.a));\n"},
        {4, "\tfg = tex1;\n" + G1 + "\tOut.rgb = saturate(Out.rgb + fg.rgb * fg.a);\n"},
        {5, "\tfg = tex1;\n" + G1 + "\tOut.rgb = Out.rgb * (1.0 - fg.rgb * fg.a);\n"},
        {6, "\tfg = tex1;\n" + G1 + "\tOut.rgb = saturate(Out.rgb * (2.0 * fg.rgb * fg.a) + Out.rgb * (1.0 - fg.a));\n"},
        {7, "\tOut.rgb = tex1.rgb;\n\tOut.a = 1.0;\n"},
        {8, "\tfg = tex1;\n" + G1 + "\tOut.rgba = Out.rgba * fg.rgba;\n"},
        {10, "\tLightMap = LightMap + tex1 * float4(m_Ps_One, m_Ps_One, m_Ps_One, m_Ps_AlphaGain1);\n"},
        {11, "\tfg = tex1;\n" + G1 + "\tEmissionMap = EmissionMap + fg;\n"},
    };
    const std::string light0 = "\tfloat4 tex0 = tex2D(Texture0, In.UV0.xy);\n"
                               "\tLightMap = LightMap + tex0 * float4(m_Ps_One, m_Ps_One, m_Ps_One, m_Ps_AlphaGain0);\n";
    for (const auto& [uiOp, text] : rows)
    {
        // 0x0A in the low byte makes stage 0 the light map and the tested operation lands in stage
        // 1. Stream word 0x10 puts stage 1 on stream 1, hence In.UV0.zw in the expected read.
        const auto [blend, baking] = Stages(Desc({0, 0x0A | (uiOp << 8), 0, 0, 0x10}));
        EXPECT_EQ(blend, " " + light0 + "\tfloat4 tex1 = tex2D(Texture1, In.UV0.zw);\n" + text) << uiOp;
        EXPECT_EQ(baking, " ") << uiOp;
    }
    // Gloss, normal and occlusion stages have no read: alpha gain only, or nothing.
    for (uint32_t uiOp : {12u, 13u, 15u})
        EXPECT_EQ(Stages(Desc({0, 0x0A | (uiOp << 8)})).first, " " + light0 + G1) << uiOp;
    // Operation 16 drops even the alpha gain that 12, 13 and 15 still emit.
    EXPECT_EQ(Stages(Desc({0, 0x0A | (16u << 8)})).first, " " + light0);
    // Low five bits zero: no read, no blend.
    for (uint32_t uiOp : {32u, 64u, 96u})
        EXPECT_EQ(Stages(Desc({0, 0x0A | (uiOp << 8)})).first, " " + light0) << uiOp;
}

TEST_F(ShaderEmitPixelTest, FirstEmittedStageMultipliesUnlessItIsAMap)
{
    // Over, then over: the first becomes the multiply.
    const std::string over = Stages(Desc({0, 0x0202})).first;
    EXPECT_EQ(Count(over, "Out.rgba = Out.rgba * fg.rgba;"), 1u);
    EXPECT_EQ(Count(over, "Out.rgb = Out.rgb * (1.0 - fg.a) + fg.rgb * fg.a;"), 1u);
    // Checks the order too: the multiply has to belong to stage 0, so it must come before the
    // first mention of tex1.
    EXPECT_LT(over.find("Out.rgba = Out.rgba * fg.rgba;"), over.find("tex1"));
    // A skipped stage does not count as the first emitted one.
    EXPECT_EQ(Count(Stages(Desc({0, 0x0220})).first, "Out.rgba = Out.rgba * fg.rgba;"), 1u);
    // A first light map keeps its text and no later stage multiplies.
    const std::string light = Stages(Desc({0, 0x020A})).first;
    EXPECT_EQ(Count(light, "Out.rgba = Out.rgba * fg.rgba;"), 0u);
    EXPECT_TRUE(Has(light, "LightMap = LightMap + tex0"));
}

TEST_F(ShaderEmitPixelTest, ProjectorModeCopiesEveryStage)
{
    // The stages carry operations 2, 3, 10 and 14, which outside projector mode would give
    // different blends, a light map and light baking. Projector mode ignores the difference, so no
    // fg or LightMap text may remain.
    const std::string text = Stages(Desc({0, 0x0E0A0302, 0, 0, 0}), true).first;
    for (int i = 0; i < 4; ++i)
    {
        char acLine[128];
        std::snprintf(acLine, sizeof(acLine),
                      "Out.rgba = tex%d*float4(m_Ps_One,m_Ps_One,m_Ps_One,m_Ps_AlphaGain%d);", i, i);
        EXPECT_TRUE(Has(text, acLine)) << i;
    }
    EXPECT_EQ(Count(text, "// Blend Stage,"), 4u);
    EXPECT_FALSE(Has(text, "fg ="));
    EXPECT_FALSE(Has(text, "LightMap"));

    SizedShaderFrag<1024u> a, p, b;
    // The second fragment receives the vertex-side projection and the third the pixel-side copy;
    // the two meet in the UV0 interpolator.
    EmitProjectorStages(a, p, b, Desc({0, 0x01}));
    EXPECT_TRUE(Has(p.GetText(), "Out.UV0.w = dot(f4CurrentVertexPos, m_Projector3);"));
    EXPECT_TRUE(Has(b.GetText(), "Out.rgba = tex0*float4(m_Ps_One,m_Ps_One,m_Ps_One,m_Ps_AlphaGain0);"));
}

TEST_F(ShaderEmitPixelTest, CubeStagesReflectAndAddOrLerp)
{
    // Stage 0 colour, stage 1 cube with op 4 (add); cube mode needs per-pixel normal mapping for 2.
    const ShaderBuildDesc add = Desc({0, 0x0401, 0, 0, 0, 1u << 21, 0x0C});
    // Bit 21 of key word 5 adds the lerp that bends EyeReflection towards VertToEye. The cube-add
    // text checked below uses tex1 and cubelerp1 from this stage text, so it has to follow it in a
    // shader.
    const std::string stages = Stages(add).first;
    EXPECT_TRUE(Has(stages, "float4 tex1 = texCUBE(Texture1, EyeReflection);"));
    EXPECT_TRUE(Has(stages, "EyeReflection = lerp( EyeReflection, VertToEye, max(0.0,m_Ps_EffectAttr.y) );"));
    EXPECT_TRUE(Has(stages, "// modulate cube-lerp with constant alpha\n cubelerp1 *= m_Ps_AlphaGain1;\n\n"));
    EXPECT_EQ(Emit(EmitCubeEnvAdd, add),
              " // Add on cube env map!\nOut.rgb += tex1.rgb * cubelerp1;\n"
              "Out.rgb += (f4SpecularAccumulator.rgb * cubelerp1 );//put spec back on top\n");

    // Stage 1 is a cube with operation 2, which lerps instead of adding, and stage 2 is an
    // occlusion stage (0x10), which brings in the Occlusion.a factor. Bit 21 of word 5 is clear,
    // so the reflection is not bent.
    const ShaderBuildDesc lerp = Desc({0, 0x100201, 0, 0, 0, 0, 0x0C});
    EXPECT_FALSE(Has(Stages(lerp).first, "max(0.0,m_Ps_EffectAttr.y)"));
    EXPECT_EQ(Emit(EmitCubeEnvAdd, lerp),
              " cubelerp1 *= Occlusion.a;//multiply cube-env by shininess-occlusion\n"
              "// Add on cube env map!\nOut.rgb = lerp(Out.rgb,tex1.rgb,cubelerp1);\n"
              "Out.rgb += (f4SpecularAccumulator.rgb * cubelerp1 );//put spec back on top\n");
    EXPECT_EQ(Emit(EmitCubeEnvAdd, Desc({0, 0x01})), " ");
}

TEST_F(ShaderEmitPixelTest, GlossAndLightBakingFollowTheSwitches)
{
    // Per pixel, specular selector on, gloss stage 0 on stream 1, light baking stage 1.
    const uint32_t auiKey[] = {PIX | SPEC, 0x0E0C, 0, 0, 0x01, 0, 0, 0};
    ShaderBuildDesc desc;
    desc.InitFromKey(auiKey);
    SizedShaderFrag<1024u> f1, f2, f3;
    // Only the third fragment gets the read. It declares GlossMap, which the specular line in the
    // blend text uses, so it must precede that text.
    EmitGlossRead(f1, f2, f3, desc);
    EXPECT_EQ(std::string(f3.GetText()),
              " \tfloat4 GlossMap = tex2D(Texture0, In.UV0.zw);\n\tfspecpower = (GlossMap.a * 255.0) + fspecpower;\n");
    EXPECT_STREQ(f1.GetText(), " ");
    const auto [blend, baking] = Stages(desc);
    EXPECT_TRUE(Has(baking, "float4 SbCol = tex2D(Texture1, (In.UV0.xy) * float2(0.5, 1.0));"));
    // Colour and direction share one texture side by side. Halving u reads colour from the left
    // half and the added 0.5 reads direction from the right: u = 0.6 samples colour at 0.3 and
    // direction at 0.8.
    EXPECT_TRUE(Has(baking, "float4 SbDir = tex2D(Texture1, ((In.UV0.xy) * float2(0.5, 1.0)) + float2(0.5, 0.0));"));
    EXPECT_TRUE(Has(blend, "f4SpecularAccumulator.xyz += SBrgb * fSbSpec * GlossMap.xyz;"));

    // Gloss maps switched off: no read, no GlossMap in the specular text.
    m_pMaterials->m_uiEnableGlossMaps = 0;
    ShaderBuildDesc off;
    off.InitFromKey(auiKey);
    SizedShaderFrag<1024u> g1, g2, g3;
    EmitGlossRead(g1, g2, g3, off);
    EXPECT_STREQ(g3.GetText(), " ");
    const std::string offBlend = Stages(off).first;
    EXPECT_FALSE(Has(offBlend, "GlossMap"));
    EXPECT_TRUE(Has(offBlend, "f4SpecularAccumulator.xyz += SBrgb * fSbSpec;"));

    // Per-vertex lighting: no gloss read.
    m_pMaterials->m_uiEnableGlossMaps = 1;
    // The key differs from auiKey only in the missing PIX bit, and the gloss switch is back on, so
    // the absent read can come only from per-vertex lighting.
    const uint32_t auiVertex[] = {SPEC, 0x0E0C, 0, 0, 0x01, 0, 0, 0};
    ShaderBuildDesc vertex;
    vertex.InitFromKey(auiVertex);
    SizedShaderFrag<1024u> h1, h2, h3;
    EmitGlossRead(h1, h2, h3, vertex);
    EXPECT_STREQ(h3.GetText(), " ");

    // Colour-only light baking (key word 5 bit 22), and normal maps off.
    const std::string colourOnly = Stages(Desc({PIX | SPEC, 0x0E01, 0, 0, 0, 1u << 22})).first;
    // The sample's alpha acts as a divisor: a colour of 0.2 with alpha 0.5 adds 0.4 to Diffuse.
    EXPECT_TRUE(Has(colourOnly, "Diffuse.xyz += rgba.rgb * (1.0 / rgba.a);"));
    EXPECT_FALSE(Has(colourOnly, "SbDir"));
    m_pMaterials->m_uiEnableNormalMaps = 0;
    // With normal maps off, the blend text falls back to the colour-only sum, but the direction
    // texel is still fetched in the baking text.
    const auto [noNormals, noNormalsBaking] = Stages(Desc({PIX | SPEC, 0x0E01}));
    EXPECT_TRUE(Has(noNormals, "Diffuse.xyz += rgba.rgb * (1.0 / rgba.a);"));
    EXPECT_TRUE(Has(noNormalsBaking, "SbDir"));
}

TEST_F(ShaderEmitPixelTest, NormalMapReadAndUpwardFallback)
{
    // No stages: one sampler on S1, no stage text, and the upward normal only per pixel.
    EXPECT_EQ(Emit(EmitSamplerDecl, Desc({})), " \tsampler2D Texture1 : register(S1); // no stage\n");
    EXPECT_EQ(Stages(Desc({})).first, " ");
    EXPECT_TRUE(Has(Emit(EmitNormalMapRead, Desc({PIX})), "float3 Normal = float3(0.0, 0.0, 1.0);"));
    EXPECT_EQ(Emit(EmitNormalMapRead, Desc({})), " ");

    // Two normal-map stages: the last one is read.
    const ShaderBuildDesc two = Desc({PIX, 0x0F0D01, 0, 0, 0x200, 0, 0, 0x20});
    const std::string read = Emit(EmitNormalMapRead, two);
    // Stage 2 wins over stage 1 and uses stream 2, which is the xy half of register 1. Operation
    // 15 takes the sample as it is; operation 13, tested below, unpacks it through tempNormal.
    EXPECT_TRUE(Has(read, "float4 RawNormal = tex2D(Texture2, In.UV1.xy);"));
    EXPECT_FALSE(Has(read, "tempNormal"));
    EXPECT_TRUE(Has(read, "f3CurrentNormalWorld = normalize(mul(Normal, mat));"));
    const std::string optimised = Emit(EmitNormalMapRead, Desc({PIX, 0x0D01, 0, 0, 0, 0, 0, 0x20}));
    // The swizzle takes x from alpha, y from green and z from blue, then maps 0..1 to -1..1. A
    // sample with a = 0.75, g = 0.5, b = 1.0 becomes (0.5, 0, 1), with w left at 0.75.
    EXPECT_TRUE(Has(optimised, "float4 RawNormal = float4(tempNormal.agb * 2.0 - 1.0, tempNormal.a);"));
    EXPECT_TRUE(Has(optimised, "RawNormal.x *= m_Ps_AlphaGain1;"));
    // A tangent-frame count of 1: no normal mapping, the upward normal.
    EXPECT_TRUE(Has(Emit(EmitNormalMapRead, Desc({PIX, 0x0D01, 0, 0, 0, 0, 0, 0x10})), "float3(0.0, 0.0, 1.0)"));

    const std::string samplers = Emit(EmitSamplerDecl, Desc({0, 0x0101, 0, 0, 0, 0, 0x0C}));
    EXPECT_EQ(samplers, " \tsampler2D Texture0 : register(S0); // stage 0\n\tsamplerCUBE Texture1 : register(S1); // stage 1\n");

    // Parallax: the march reads the stream value itself.
    const std::string parallax = Emit(EmitParallaxOffset, Desc({PIX | (1u << 7), 0x0D01, 0, 0, 0x10, 0, 0, 0x20}));
    // Stream 1 would sit in UV0.zw under the packed layout used by the other reads. Here the
    // register number is the stream number, so the start value comes from In.UV1.xy.
    EXPECT_TRUE(Has(parallax, "float2 parallaxOffset = In.UV1.xy;"));
    // Explicit zero gradients select the most detailed mip level and avoid implicit derivatives,
    // which HLSL does not allow inside loops with varying iteration counts.
    EXPECT_TRUE(Has(parallax, "RawNormal = tex2Dgrad(Texture1, parallaxOffset, 0, 0);"));
    EXPECT_EQ(Emit(EmitParallaxOffset, Desc({PIX, 0x0D01, 0, 0, 0x10, 0, 0, 0x20})), " ");
    // Other stages add parallaxOffset to their coordinates, so the parallax text that declares it
    // must come before the stage text.
    EXPECT_TRUE(Has(Stages(Desc({PIX | (1u << 7), 0x0D01, 0, 0, 0x10, 0, 0, 0x20})).first,
                    "float4 tex0 = tex2D(Texture0, In.UV0.xy + parallaxOffset.xy);"));
}

TEST_F(ShaderEmitPixelTest, ScreenAndNoiseReads)
{
    const std::string screen = Stages(Desc({0, 0x01, 0, 0x6})).first;
    EXPECT_TRUE(Has(screen, "float vRecipDist0 = m_Ps_One / In.f3CurrentNormalWorld.w;"));
    EXPECT_TRUE(Has(screen, "float4 tex0 = tex2D(Texture0, screenUVs0);"));
    const std::string offset = Stages(Desc({PIX, 0x0D01, 0, 0x6, 0, 0, 0, 0x20})).first;
    // The normal shifts the screen lookup, and the shift shrinks as the interpolated w grows. If
    // m_Ps_One holds 1, a w of 4 scales it by 0.25, while a w of 0.5 is held at 1 by the min.
    EXPECT_TRUE(Has(offset, "screenUVs0 + float2(Normal.x / m_Ps_Aspect, Normal.y) * min(vRecipDist0, m_Ps_One)"));
    const std::string noise = Stages(Desc({0, 0x01, 0, 0x7})).first;
    EXPECT_TRUE(Has(noise, "float fNoise0 = UnitRandom(In.UV0.xy);"));
    // The random value moves only along u, with v fixed at 0.5, so the texture serves as a
    // one-dimensional table.
    EXPECT_TRUE(Has(noise, "float4 tex0 = tex2D(Texture0, float2(fNoise0, 0.5));"));
}

TEST_F(ShaderEmitPixelTest, EveryOcclusionStageIsReadInFull)
{
    // Five occlusion stages: more than a 1,024-character fragment holds.
    const ShaderBuildDesc desc = Desc({0, 0x10101010, 0x1001, 0, 0x43210});
    SizedShaderFrag<1024u> frag;
    for (int i = 0; i < 4; ++i)
        frag.Append("\t// padding that fills the fixed capacity of the occlusion fragment ...................\n"
                    "\t// ...............................................................................\n"
                    "\t// ...............................................................................\n");
    // The padding has already used up about the whole nominal capacity, so the five reads survive
    // only if appending can go past it.
    EmitOcclusionRead(frag, desc);
    const std::string text = frag.GetText();
    EXPECT_EQ(Count(text, "Occlusion *= tex2D("), 5u);
    // Stage 4 has operation 1 and is passed over, so stage 3 (stream 3, UV1.zw) is followed
    // directly by stage 5, whose stream nibble is 0 and therefore reads UV0.xy.
    EXPECT_TRUE(Has(text, "\tOcclusion *= tex2D(Texture3, In.UV1.zw);\n\tOcclusion *= tex2D(Texture5, In.UV0.xy);\n"));
}

TEST_F(ShaderEmitPixelTest, ShadowReceivePicksTheTapsByFilter)
{
    // Filter 3 does not occur; it samples as filter 0.
    const struct
    {
        uint32_t uiFilter;
        const char* pcComment;
        bool bBilinear;   // blended with the texel fraction
        bool bNeighbourhood;   // the 3x3 taps in four 2x2 sums
    } filters[] = {{0, "// one tap", false, false},
                   {1, "// four taps, bilinear", true, false},
                   {2, "// nine taps", true, true},
                   {3, "// one tap", false, false}};
    for (const auto& [uiFilter, pcComment, bBilinear, bNeighbourhood] : filters)
    {
        // Bit 18 of key word 5 turns receiving on and bits 19 and 20 hold the filter, so filter 2
        // sets bit 20 alone.
        const std::string text = Emit(EmitShadowMapSample, Desc({0, 0, 0, 0, 0, (1u << 18) | (uiFilter << 19)}));
        EXPECT_TRUE(Has(text, pcComment)) << uiFilter;
        EXPECT_EQ(Has(text, "frac(f4Light.xy / oneShadowMapPixel)"), bBilinear) << uiFilter;
        EXPECT_EQ(Count(text, "* 2.25 * 0.25;"), bNeighbourhood ? 4u : 0u) << uiFilter;
        EXPECT_EQ(Has(text, "float2(i - 1, j - 1) * oneShadowMapPixel"), bNeighbourhood) << uiFilter;
        // The sampling text has to replace this placeholder completely; a leftover would reach the
        // shader compiler as an unknown name.
        EXPECT_FALSE(Has(text, "OV_SHADOWMAP_SAMPLE")) << uiFilter;
        // m_Ps_ShadowMapData0.w sets the shadow strength for diffuse light: at 0.6, a contribution
        // of 0 leaves 0.4 of it and a contribution of 1 leaves it unchanged. Specular light has no
        // such floor and drops to zero in full shadow.
        EXPECT_TRUE(Has(text, "Diffuse.rgb *= 1.0 - m_Ps_ShadowMapData0.w * (1.0 - contribution);")) << uiFilter;
        EXPECT_TRUE(Has(text, "f4SpecularAccumulator *= contribution;")) << uiFilter;
        // Counts calls in the text, not taps at run time. Bilinear writes out its four fetches,
        // whereas the nine taps come from a single fetch indexed by i and j.
        EXPECT_EQ(Count(text, "tex2D(g_Sampler_ShadowMap0"), uiFilter == 1 ? 4u : 1u) << uiFilter;
    }
}
