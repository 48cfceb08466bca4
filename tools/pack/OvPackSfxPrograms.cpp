#include "tools/pack/OvPackSfxPrograms.h"

namespace
{
const char* const kFullScreenVertex =
    "!!ARBvp1.0\n"
    "PARAM map = program.env[0];\n"
    "MAD result.position.x, vertex.position.x, map.z, map.y;\n"
    "MAD result.position.y, vertex.position.y, map.w, map.x;\n"
    "MOV result.position.zw, vertex.position;\n"
    "MOV result.color, vertex.color;\n"
    "MOV result.texcoord[0], vertex.texcoord[0];\n"
    "END\n";

const char* const kCopyOpaqueFragment =
    "!!ARBfp1.0\n"
    "PARAM one = { 1.0, 1.0, 1.0, 1.0 };\n"
    "TEMP c;\n"
    "TEX c, fragment.texcoord[0], texture[0], 2D;\n"
    "MOV_SAT result.color.xyz, c;\n"
    "MOV result.color.w, one.w;\n"
    "END\n";

// The effect programs sample with v flipped (v' = 1 - v): the 2D stage puts
// v = 0 at the top of the target, where a render target keeps its last row.
#define OV_SFX_FLIPPED_UV                                \
    "PARAM flip = { 1.0, -1.0, 0.0, 0.0 };\n"            \
    "PARAM base = { 0.0, 1.0, 0.0, 0.0 };\n"             \
    "TEMP uv;\n"                                         \
    "MAD uv, fragment.texcoord[0], flip, base;\n"

// Nine taps along one axis: centre weight fixed, the outer four from c1.
#define OV_SFX_GAUSSIAN(AXIS)                                            \
    "!!ARBfp1.0\n"                                                       \
    "PARAM c0 = program.env[0];\n"                                       \
    "PARAM c1 = program.env[1];\n"                                       \
    "PARAM axis = " AXIS ";\n"                                           \
    "PARAM centre = { 0.19947115, 0.19947115, 0.19947115, 0.19947115 };\n" \
    "PARAM one = { 1.0, 1.0, 1.0, 1.0 };\n"                              \
    "PARAM two = { 2.0, 2.0, 2.0, 2.0 };\n"                              \
    "PARAM three = { 3.0, 3.0, 3.0, 3.0 };\n"                            \
    "PARAM four = { 4.0, 4.0, 4.0, 4.0 };\n"                             \
    OV_SFX_FLIPPED_UV                                                    \
    "TEMP step, t, c, s;\n"                                              \
    "MUL step, c0, axis;\n"                                              \
    "TEX c, uv, texture[0], 2D;\n"                                       \
    "MUL s, c, centre;\n"                                                \
    "ADD t, uv, step;\n"                                                 \
    "TEX c, t, texture[0], 2D;\n"                                        \
    "MAD s, c, c1.x, s;\n"                                               \
    "SUB t, uv, step;\n"                                                 \
    "TEX c, t, texture[0], 2D;\n"                                        \
    "MAD s, c, c1.x, s;\n"                                               \
    "MAD t, step, two, uv;\n"                                            \
    "TEX c, t, texture[0], 2D;\n"                                        \
    "MAD s, c, c1.y, s;\n"                                               \
    "MUL t, step, two;\n"                                                \
    "SUB t, uv, t;\n"                                                    \
    "TEX c, t, texture[0], 2D;\n"                                        \
    "MAD s, c, c1.y, s;\n"                                               \
    "MAD t, step, three, uv;\n"                                          \
    "TEX c, t, texture[0], 2D;\n"                                        \
    "MAD s, c, c1.z, s;\n"                                               \
    "MUL t, step, three;\n"                                              \
    "SUB t, uv, t;\n"                                                    \
    "TEX c, t, texture[0], 2D;\n"                                        \
    "MAD s, c, c1.z, s;\n"                                               \
    "MAD t, step, four, uv;\n"                                           \
    "TEX c, t, texture[0], 2D;\n"                                        \
    "MAD s, c, c1.w, s;\n"                                               \
    "MUL t, step, four;\n"                                               \
    "SUB t, uv, t;\n"                                                    \
    "TEX c, t, texture[0], 2D;\n"                                        \
    "MAD s, c, c1.w, s;\n"                                               \
    "MOV_SAT result.color.xyz, s;\n"                                     \
    "MOV result.color.w, one.w;\n"                                       \
    "END\n"

const char* const kBloomFilterFragment =
    "!!ARBfp1.0\n"
    "PARAM c0 = program.env[0];\n"
    "PARAM c1 = program.env[1];\n"
    "PARAM one = { 1.0, 1.0, 1.0, 1.0 };\n"
    "PARAM epsilon = { 0.00390625, 0.00390625, 0.00390625, 0.00390625 };\n"
    OV_SFX_FLIPPED_UV
    "TEMP c, l, a, d, colour;\n"
    "TEX c, uv, texture[0], 2D;\n"
    "DP3 l, c, c1;\n"
    "MUL l, l, c1.w;\n"
    "SUB_SAT a, l, c0.x;\n"
    "SUB d, c0.y, c0.x;\n"
    "MAX d, d, epsilon;\n"
    "RCP d, d.x;\n"
    "MUL a, a.x, d.x;\n"
    "MUL a, a, c0.z;\n"
    "MUL colour, c, a.x;\n"
    "MOV colour.w, c1.w;\n"
    "SUB d, one, c0.w;\n"
    "MUL colour, colour, d.x;\n"
    "MAD_SAT result.color, a.x, c0.w, colour;\n"
    "END\n";

const char* const kGaussianHorizontalFragment = OV_SFX_GAUSSIAN("{ 1.0, 0.0, 0.0, 0.0 }");
const char* const kGaussianVerticalFragment = OV_SFX_GAUSSIAN("{ 0.0, 1.0, 0.0, 0.0 }");

// The four texels of the 2 by 2 source (corners clamp onto texel centres).
const char* const kLuminanceFragment =
    "!!ARBfp1.0\n"
    "PARAM c0 = program.env[0];\n"
    "PARAM c1 = program.env[1];\n"
    "PARAM quarter = { 0.25, 0.25, 0.25, 0.25 };\n"
    "PARAM signs = { 1.0, -1.0, 0.0, 0.0 };\n"
    OV_SFX_FLIPPED_UV
    "TEMP t, c, s, l;\n"
    "ADD t, uv, c0.xyzz;\n"
    "TEX s, t, texture[0], 2D;\n"
    "SUB t, uv, c0.xyzz;\n"
    "TEX c, t, texture[0], 2D;\n"
    "ADD s, s, c;\n"
    "MAD t, c0.xyzz, signs, uv;\n"
    "TEX c, t, texture[0], 2D;\n"
    "ADD s, s, c;\n"
    "MAD t, c0.xyzz, signs.yxzz, uv;\n"
    "TEX c, t, texture[0], 2D;\n"
    "ADD s, s, c;\n"
    "MUL s, s, quarter;\n"
    "DP3 l, s, c1;\n"
    "MOV_SAT result.color.xyz, l;\n"
    "MOV_SAT result.color.w, c0.w;\n"
    "END\n";

const char* const kExtractFragment =
    "!!ARBfp1.0\n"
    "PARAM c0 = program.env[0];\n"
    "PARAM c1 = program.env[1];\n"
    "PARAM one = { 1.0, 1.0, 1.0, 1.0 };\n"
    OV_SFX_FLIPPED_UV
    "TEMP q, l, k;\n"
    "TEX q, uv, texture[0], 2D;\n"
    "TEX l, uv, texture[1], 2D;\n"
    "SUB_SAT q, q, c0;\n"
    "SUB k, one, l.x;\n"
    "MUL k, k, c0.w;\n"
    "MUL k, k, c1.x;\n"
    "MUL result.color.xyz, q, k.x;\n"
    "MOV result.color.w, one.w;\n"
    "END\n";

const char* const kGlareCompositeFragment =
    "!!ARBfp1.0\n"
    "PARAM one = { 1.0, 1.0, 1.0, 1.0 };\n"
    OV_SFX_FLIPPED_UV
    "TEMP g, f;\n"
    "TEX g, uv, texture[0], 2D;\n"
    "TEX f, uv, texture[1], 2D;\n"
    "ADD result.color.xyz, f, g;\n"
    "MOV result.color.w, one.w;\n"
    "END\n";

const char* const kBloomCompositeFragment =
    "!!ARBfp1.0\n"
    "PARAM c0 = program.env[0];\n"
    OV_SFX_FLIPPED_UV
    "TEMP c;\n"
    "TEX c, uv, texture[0], 2D;\n"
    "MUL result.color.xyz, c, c0;\n"
    "MOV result.color.w, c0.w;\n"
    "END\n";

// The adapted luminance never goes below one byte step, so a black scene
// gives a bright but finite factor.
const char* const kToneMapFragment =
    "!!ARBfp1.0\n"
    "PARAM c0 = program.env[0];\n"
    "PARAM one = { 1.0, 1.0, 1.0, 1.0 };\n"
    "PARAM epsilon = { 0.00390625, 0.00390625, 0.00390625, 0.00390625 };\n"
    OV_SFX_FLIPPED_UV
    "TEMP f, g, a, k;\n"
    "TEX f, uv, texture[0], 2D;\n"
    "TEX g, uv, texture[1], 2D;\n"
    "TEX a, uv, texture[2], 2D;\n"
    "ADD f, f, g;\n"
    "MUL f, f, c0.y;\n"
    "MUL a, a.x, c0.y;\n"
    "MAX a, a, epsilon;\n"
    "RCP a, a.x;\n"
    "MAD k, c0.x, a.x, one;\n"
    "MUL k, k, c0.x;\n"
    "ADD a, c0.x, one;\n"
    "RCP a, a.x;\n"
    "MUL k, k, a.x;\n"
    "MUL result.color.xyz, f, k.x;\n"
    "MOV result.color.w, one.w;\n"
    "END\n";

#undef OV_SFX_GAUSSIAN
#undef OV_SFX_FLIPPED_UV

// The default key word with the screen-effect table bit and the index.
constexpr uint32_t EffectKey(uint32_t uiIndex)
{
    return 0x100u | (uiIndex << 1) | 1u;
}
}  // namespace

const char* OvSfxFullScreenVertexProgram()
{
    return kFullScreenVertex;
}

const OvSfxProgramPair& OvSfxCopyOpaqueProgram()
{
    // Screen-effect table (bit 0), index 21, over the material's default key word.
    static const OvSfxProgramPair s_Pair = {"copy with alpha forced to 1", {0x12Bu, 0, 0, 0, 0, 0, 0, 0},
                                            kFullScreenVertex, kCopyOpaqueFragment};
    return s_Pair;
}

const std::vector<OvSfxProgramPair>& OvSfxGlowPrograms()
{
    static const std::vector<OvSfxProgramPair> s_Pairs = {
        {"bloom filter", {EffectKey(4), 0, 0, 0, 0, 0, 0, 0}, kFullScreenVertex, kBloomFilterFragment},
        {"horizontal Gaussian", {EffectKey(15), 0, 0, 0, 0, 0, 0, 0}, kFullScreenVertex, kGaussianHorizontalFragment},
        {"vertical Gaussian", {EffectKey(16), 0, 0, 0, 0, 0, 0, 0}, kFullScreenVertex, kGaussianVerticalFragment},
        {"luminance texture generation", {EffectKey(17), 0, 0, 0, 0, 0, 0, 0}, kFullScreenVertex,
         kLuminanceFragment},
        {"luminance extract brightest", {EffectKey(18), 0, 0, 0, 0, 0, 0, 0}, kFullScreenVertex, kExtractFragment},
        {"luminance final composite", {EffectKey(19), 0, 0, 0, 0, 0, 0, 0}, kFullScreenVertex,
         kGlareCompositeFragment},
        {"final bloom composite", {EffectKey(20), 0, 0, 0, 0, 0, 0, 0}, kFullScreenVertex, kBloomCompositeFragment},
        {"tone-mapping composite", {EffectKey(22), 0, 0, 0, 0, 0, 0, 0}, kFullScreenVertex, kToneMapFragment},
    };
    return s_Pairs;
}
