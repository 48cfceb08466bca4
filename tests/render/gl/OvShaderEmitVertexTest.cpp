// Vertex-stage emitters: stream declarations, packed UV interpolators and their
// transforms, and the switches that choose fog, fresnel and skinning text.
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
// Adds nothing to ShaderTextTest; it gives the vertex-stage tests a suite of their own while they
// use the inherited Desc, Emit and Count helpers. The tests build a descriptor from key words, run
// one emitter and compare its text.
class ShaderEmitVertexTest : public ShaderTextTest
{
protected:
};

// The first packed UV output, which sits on TEXCOORD2 as long as normal mapping is off. The
// leading space is the fragment's initial text, so this string can only open an expected result.
const std::string kDecl0 = " \tfloat4 UV0\t\t\t\t\t\t\t\t: TEXCOORD2;\n";
}  // namespace

// Streams are packed two to a float4: stream n goes to register n / 2, in xy when n is even and in
// zw when it is odd. Stream 1 therefore lands in UV0.zw.
TEST_F(ShaderEmitVertexTest, TwoStreamsShareOneOutputRegister)
{
    // Stages 0 and 1 on streams 0 and 1, texture-coordinate kind.
    const ShaderBuildDesc desc = Desc({0, 0x0101, 0, 0, 0x10, 0, 0, 0});
    EXPECT_EQ(Emit(EmitUVOutputDecl, desc), kDecl0);
    EXPECT_EQ(Emit(EmitUVTransforms, desc),
              " \tOut.UV0.x = dot(In.UV0.xyzw, m_TextureMtxU0.xyzw);\n"
              "\tOut.UV0.y = dot(In.UV0.xyzw, m_TextureMtxV0.xyzw);\n"
              "\tOut.UV0.z = dot(In.UV1.xyzw, m_TextureMtxU1.xyzw);\n"
              "\tOut.UV0.w = dot(In.UV1.xyzw, m_TextureMtxV1.xyzw);\n");

    // With normal mapping the outputs start one register later.
    const ShaderBuildDesc mapped = Desc({0, 0x0D0101, 0, 0, 0x10, 0, 0, 0x20});
    // Guards the check below: without the normal-map flag, the start at TEXCOORD2 would be correct
    // and a failure there would mislead. The normal-map stage reuses stream 0, so it adds no
    // register of its own.
    ASSERT_TRUE(mapped.Has(OV_DESC_NORMAL_MAP));
    EXPECT_EQ(Emit(EmitUVOutputDecl, mapped), " \tfloat4 UV0\t\t\t\t\t\t\t\t: TEXCOORD3;\n");
}

TEST_F(ShaderEmitVertexTest, ThreeStreamsDeclareTwoRegistersAndFillTheLastHalf)
{
    const ShaderBuildDesc desc = Desc({0, 0x010101, 0, 0, 0x210, 0, 0, 0});
    EXPECT_EQ(Emit(EmitUVOutputDecl, desc), kDecl0 + "\tfloat4 UV1\t\t\t\t\t\t\t\t: TEXCOORD3;\n");
    const std::string transforms = Emit(EmitUVTransforms, desc);
    EXPECT_NE(transforms.find("\tOut.UV1.x = dot(In.UV2.xyzw, m_TextureMtxU2.xyzw);\n"), std::string::npos);
    // Three streams need two registers and leave UV1.zw unused, so both components are set to zero
    // to give the whole output a value. Each fill line is 16 characters long, which makes the tail
    // 32.
    EXPECT_EQ(transforms.substr(transforms.size() - 32), "Out.UV1.z=0.0f;\nOut.UV1.w=0.0f;\n");
}

TEST_F(ShaderEmitVertexTest, CubeStagesAndReusedStreamsAddNothing)
{
    // Stage 0 cube, stage 1 on stream 0 (environment kind), stage 2 reuses stream 0 (projector kind).
    const ShaderBuildDesc desc = Desc({0, 0x010101, 0, 0x320, 0x000, 0, 0x03, 0});
    // The cube stage does not claim stream 0, so stage 1 is the first to use it and its
    // environment kind decides the transform. Stage 2 finds the stream taken and emits nothing,
    // not even its projector statements.
    EXPECT_EQ(Emit(EmitUVOutputDecl, desc), kDecl0);
    // The destination follows the stream and the matrix follows the stage, hence UV0 together with
    // m_TextureMtxU1. The 0.5 recentres the result: a dot product of -0.5 lands on 0 and one of
    // 0.5 lands on 1.
    EXPECT_EQ(Emit(EmitUVTransforms, desc),
              " \tOut.UV0.x = dot(f3CurrentNormalWorld.xyz, m_TextureMtxU1.xyz) + 0.5;\n"
              "\tOut.UV0.y = dot(f3CurrentNormalWorld.xyz, m_TextureMtxV1.xyz) + 0.5;\n"
              "Out.UV0.z=0.0f;\nOut.UV0.w=0.0f;\n");
    // Only cube stages: nothing at all.
    const ShaderBuildDesc cubeOnly = Desc({0, 0x01, 0, 0, 0, 0, 0x03, 0});
    EXPECT_EQ(Emit(EmitUVOutputDecl, cubeOnly), " ");
    EXPECT_EQ(Emit(EmitUVTransforms, cubeOnly), " ");
}

TEST_F(ShaderEmitVertexTest, EachGenerationKindGivesItsStatements)
{
    struct KindCase
    {
        uint32_t uiKind;
        // Statements that must all occur, in any order; the rest of the text is not compared.
        std::vector<std::string> contains;
        // Text that must not occur anywhere, used where one kind differs from another by leaving
        // something out.
        std::vector<std::string> absent;
    };
    // Stage 1 on stream 3 (register 1, zw half); stage 0 on stream 2 keeps register 1's xy.
    const KindCase cases[] = {
        {0, {"Out.UV1.z = dot(In.UV3.xyzw, m_TextureMtxU1.xyzw);", "Out.UV1.w = dot(In.UV3.xyzw, m_TextureMtxV1.xyzw);"}, {}},
        {1, {"Out.UV1.z = dot(In.UV3.xyzw, m_TextureMtxU1.xyzw);"}, {}},
        {7, {"Out.UV1.w = dot(In.UV3.xyzw, m_TextureMtxV1.xyzw);"}, {}},
        {2, {"Out.UV1.z = dot(f3CurrentNormalWorld.xyz, m_TextureMtxU1.xyz) + 0.5;",
             "Out.UV1.w = dot(f3CurrentNormalWorld.xyz, m_TextureMtxV1.xyz) + 0.5;"}, {}},
        {3, {"Out.UV3.x = dot(f4CurrentVertexPos, m_Projector0);", "Out.UV3.w = dot(f4CurrentVertexPos, m_Projector3);"},
         {"Out.UV1.z"}},
        {4, {"refract(I, f3CurrentNormalWorld.xyz, 1.0f / 1.51714f)", "T = MulRowMajor((float3x3)m_LocalToClipWVP, T);",
             "Out.UV1.z = T.x;", "Out.UV1.w = T.y;"}, {}},
        {5, {"Out.UV1.z = Out.ClipSpacePosition.x;", "Out.UV1.w = Out.ClipSpacePosition.y;"}, {"+="}},
        {6, {"Out.UV1.z = Out.ClipSpacePosition.x;", "Out.UV1.z += dot(In.UV3.xyzw, m_TextureMtxU1.xyzw);",
             "Out.UV1.w -= (1.0 - dot(In.UV3.xyzw, m_TextureMtxV1.xyzw));"}, {}},
    };
    for (const KindCase& tc : cases)
    {
        // Stream word 0x32 puts stage 0 on stream 2 and stage 1 on stream 3, and the kind is
        // shifted into the nibble of stage 1.
        const ShaderBuildDesc desc = Desc({0, 0x0101, 0, tc.uiKind << 4, 0x32, 0, 0, 0});
        const std::string text = Emit(EmitUVTransforms, desc);
        for (const std::string& s : tc.contains)
            EXPECT_NE(text.find(s), std::string::npos) << tc.uiKind << ": " << s;
        for (const std::string& s : tc.absent)
            EXPECT_EQ(text.find(s), std::string::npos) << tc.uiKind << ": " << s;
        EXPECT_EQ(text.find("=0.0f;"), std::string::npos) << tc.uiKind;   // two streams, no fill
    }
    // Kind 6 with normal mapping has no texture-matrix offset.
    const ShaderBuildDesc mapped = Desc({0, 0x0D0101, 0, 6u << 4, 0x32, 0, 0, 0x20});
    // Kind 6 then matches kind 5 here, since with normal mapping the pixel stage shifts the screen
    // coordinates by the normal instead.
    EXPECT_EQ(Emit(EmitUVTransforms, mapped).find("+="), std::string::npos);
}

TEST_F(ShaderEmitVertexTest, InputRegistersShiftOnlyWithNormalMapsOn)
{
    // Particle shader with two UV streams and a tangent frame count of 2.
    const uint32_t uiKey0 = 1u << 13;
    const ShaderBuildDesc desc = Desc({uiKey0, 0x0101, 0, 0, 0x10, 0, 0, 0x20});
    // Two streams come from the stages and the third from the particle centre. The register
    // numbers expected below depend on this count.
    ASSERT_EQ(desc.UVStreamCount(), 3u);
    const std::string decl = Emit(EmitUVStreamDecl, desc);
    // The inputs start at TEXCOORD1 although the key has no normal-map stage: with the switch on,
    // the tangent-frame count is enough to move them.
    EXPECT_EQ(decl, " \tfloat4 UV0\t\t\t\t\t\t\t\t: TEXCOORD1;\n\tfloat4 UV1\t\t\t\t\t\t\t\t: TEXCOORD2;\n"
                    "\tfloat4 UV2\t\t\t\t\t\t\t\t: TEXCOORD3;\n");
    // The particle centre names the same register as the last UV input.
    EXPECT_NE(Emit(EmitParticleStreamDecl, desc).find("float4 LocalSpaceParticleCentrePosition\t\t: TEXCOORD3;"),
              std::string::npos);

    m_pMaterials->m_uiEnableNormalMaps = 0;
    // This key does have a normal-map stage (0x0D in stage 2), yet inputs start at TEXCOORD0 and
    // outputs at TEXCOORD2. The global switch overrides what the key asks for.
    const ShaderBuildDesc off = Desc({uiKey0, 0x0D0101, 0, 0, 0x10, 0, 0, 0x20});
    EXPECT_EQ(Emit(EmitUVStreamDecl, off), " \tfloat4 UV0\t\t\t\t\t\t\t\t: TEXCOORD0;\n\tfloat4 UV1\t\t\t\t\t\t\t\t: TEXCOORD1;\n"
                                           "\tfloat4 UV2\t\t\t\t\t\t\t\t: TEXCOORD2;\n");
    EXPECT_NE(Emit(EmitParticleStreamDecl, off).find(": TEXCOORD2;"), std::string::npos);
    EXPECT_EQ(Emit(EmitUVOutputDecl, off), kDecl0);
}

TEST_F(ShaderEmitVertexTest, SkinDeformerAndPrelightDeclarations)
{
    // Skinned with four bones and many UV streams: the skin inputs stay on TEXCOORD6 and 7.
    const ShaderBuildDesc skinned = Desc({4u << 17, 0x01010101, 0x01010101, 0, 0x76543210, 0, 0, 0});
    const std::string skin = Emit(EmitSkinStreamDecl, skinned);
    EXPECT_NE(skin.find("float4 BoneIndices\t\t\t\t\t: TEXCOORD6;"), std::string::npos);
    EXPECT_NE(skin.find("float4 Boneweight\t\t\t\t\t: TEXCOORD7;"), std::string::npos);
    EXPECT_EQ(Emit(EmitSkinStreamDecl, Desc({})), " ");
    const std::string frag = Emit(EmitSkinningFrag, skinned);
    // One matrix product per bone, so the bone count held from bit 17 of key word 0 sets the
    // number of terms.
    EXPECT_EQ(Count(frag, "MulRowMajor(m_BoneStart[In.BoneIndices."), 4u);
    EXPECT_NE(frag.find("In.Boneweight.w"), std::string::npos);
    // Without bones the original position is still copied, because later text reads
    // f4CurrentVertexPos.
    EXPECT_NE(Emit(EmitSkinningFrag, Desc({})).find("f4CurrentVertexPos = f4CurrentVertexPos0;"), std::string::npos);

    // Three deformer streams from POSITION2.
    const ShaderBuildDesc deformed = Desc({0, 0, 0, 0, 0, 0, 0, (3u << 16) | 2u});
    const std::string decl = Emit(EmitDeformerStreamDecl, deformed);
    EXPECT_NE(decl.find("float4 LocalSpaceDeformerPosition0\t\t: POSITION2;"), std::string::npos);
    EXPECT_NE(decl.find("float4 LocalSpaceDeformerPosition2\t\t: POSITION4;"), std::string::npos);
    EXPECT_EQ(Count(decl, "LocalSpaceDeformerPosition"), 3u);
    const std::string deform = Emit(EmitDeformerFrag, deformed);
    // Weights are packed four to a vector: stream 2 uses z of the first, and stream 7 below uses w
    // of the second, since 7 = 4 + 3.
    EXPECT_NE(deform.find("In.LocalSpaceDeformerPosition2.xyz * m_DeformerWeightsPos0.z"), std::string::npos);
    EXPECT_NE(std::string(GetDeformerFragment(8)).find("In.LocalSpaceDeformerPosition7.xyz * m_DeformerWeightsPos1.w"),
              std::string::npos);

    SizedShaderFrag<1024u> f1, f2, f3, f4;
    EmitPrelightStreamDecl(f1, f2, f3, f4, Desc({1u << 10}));
    EXPECT_STREQ(f1.GetText(), " float4 Colour1\t\t\t\t\t\t: COLOR1;");
    EXPECT_STREQ(f2.GetText(), " ");
    EXPECT_EQ(Emit(EmitVertexColourAccumulate, Desc({1u << 10, 0, 0, 0, 0, 0x10})),
              " \n\n    f4CurrentVertexColAcc = f4CurrentVertexColAcc+In.Colour1;\n");
    EXPECT_EQ(Emit(EmitVertexColourAccumulate, Desc({})), " ");
}

TEST_F(ShaderEmitVertexTest, SwitchedPiecesAppearOnlyWhenTheirBitsAreSet)
{
    // Bits 20 and 21 of key word 6 select the mode: 1 scales alpha by fresnel, 2 by its
    // complement, and 3 emits nothing. A fresnel of 0.3 gives factors of 0.3 and 0.7.
    EXPECT_EQ(Emit(EmitFresnel, Desc({0, 0, 0, 0, 0, 0, 3u << 20})), " ");
    EXPECT_NE(Emit(EmitFresnel, Desc({0, 0, 0, 0, 0, 0, 1u << 20})).find("Out.Colour0.a *=saturate(fresnel);"),
              std::string::npos);
    EXPECT_NE(Emit(EmitFresnel, Desc({0, 0, 0, 0, 0, 0, 2u << 20})).find("Out.Colour0.a *=saturate(1-fresnel);"),
              std::string::npos);

    SizedShaderFrag<1024u> v, p;
    EmitFog(v, p, Desc({}));
    EXPECT_STREQ(v.GetText(), " ");
    // Reuses the fragments of the call above. The exact match on p holds only because the call
    // without fog left them untouched.
    EmitFog(v, p, Desc({1u << 11}));
    // The vertex stage passes the fog amount in Colour1.a. At 0.25 the pixel becomes one quarter
    // fog colour and three quarters shaded colour.
    EXPECT_STREQ(p.GetText(), " Out.rgb=m_Ps_FogColour.rgb*(In.Colour1.a)+Out.rgb*(1.0f-In.Colour1.a);");
    EXPECT_NE(std::string(v.GetText()).find("Out.Colour1.a = fFogIntensity * m_FogConstants.w;"), std::string::npos);

    SizedShaderFrag<1024u> a, b;
    EmitDepthOfField(a, b, Desc({0, 0, 0, 0, 0, 1u << 17}));
    EXPECT_NE(std::string(a.GetText()).find("ComputerDepthBlur"), std::string::npos);
    EXPECT_NE(std::string(a.GetText()).find("clamp(f, 0.02f, 1.0f)"), std::string::npos);
    EXPECT_STREQ(b.GetText(), " //dead\n\n");

    // Scatter register: 3 + streams / 2, one more with normal mapping.
    SizedShaderFrag<4096u> d, sv, sp;
    // Three streams give 3 + 3 / 2 = 4 in integer division, just past the UV outputs on TEXCOORD2
    // and 3. The second key reaches 4 differently: one stream adds 0 and normal mapping adds 1.
    EmitAtmosphericScatter(d, sv, sp, Desc({1u << 12, 0x010101, 0, 0, 0x210}));
    EXPECT_NE(std::string(d.GetText()).find("float4 Colour2\t\t: TEXCOORD4;"), std::string::npos);
    EXPECT_NE(std::string(sp.GetText()).find("Out.rgb += In.Colour2.rgb;"), std::string::npos);
    SizedShaderFrag<4096u> d2, sv2, sp2;
    EmitAtmosphericScatter(d2, sv2, sp2, Desc({1u << 12, 0x0D01, 0, 0, 0, 0, 0, 0x20}));
    EXPECT_NE(std::string(d2.GetText()).find(": TEXCOORD4;"), std::string::npos);

    // A particle shader leaves the clip-space position to its billboard.
    EXPECT_EQ(Emit(EmitClipSpacePosition, Desc({1u << 13})), " ;\n");
    EXPECT_EQ(Emit(EmitClipSpacePosition, Desc({})),
              " \n\tOut.ClipSpacePosition\t= MulRowMajor( m_LocalToClipWVP , f4CurrentVertexPos );\n\n");
    const std::string particlePass = Emit(EmitTransformAndColourPass, Desc({1u << 13}));
    // The billboard text writes the clip-space position itself through m_WorldToClip, so a second
    // write from this pass would compete with it. The colour outputs are still needed and stay.
    EXPECT_EQ(particlePass.find("ClipSpacePosition"), std::string::npos);
    EXPECT_NE(particlePass.find("Out.Colour1 = f4CurrentVertexColAcc + f4SpecularAccumulator;"), std::string::npos);
    EXPECT_NE(Emit(EmitTransformAndColourPass, Desc({})).find(
                  "Out.ClipSpacePosition = MulRowMajor(m_LocalToClipWVP, f4CurrentVertexPos);"),
              std::string::npos);
    EXPECT_EQ(Emit(EmitParticleFrag, Desc({})), "  // no particles\n");
    const std::string kind2 = Emit(EmitParticleFrag, Desc({2u << 13}));
    EXPECT_NE(kind2.find("float3 dy = float3(0.0f, In.LocalSpaceParticleCentrePosition.y, 0.0f);"), std::string::npos);
    EXPECT_NE(kind2.find("Out.ClipSpacePosition = MulRowMajor(m_WorldToClip, f4Billboard);"), std::string::npos);
    const std::string kind5 = Emit(EmitParticleFrag, Desc({5u << 13}));
    // Particle kind 5 keeps only the y part of the wobble, so the movement is purely vertical in
    // that space.
    EXPECT_NE(kind5.find("f3Wobble = float3(0.0f, f3Wobble.y, 0.0f);"), std::string::npos);
}
