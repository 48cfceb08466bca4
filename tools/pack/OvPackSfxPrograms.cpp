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

// Five taps of Texture0 (the pixel and one texel offset left, right, up and
// down by env[0].xy), averaged, reduced to luminance by the weights in env[1].
const char* const kLuminanceFragment =
    "!!ARBfp1.0\n"
    "PARAM offset = program.env[0];\n"
    "PARAM weights = program.env[1];\n"
    "PARAM fifth = { 0.2, 0.2, 0.2, 1.0 };\n"
    "TEMP c, s, t;\n"
    "TEX c, fragment.texcoord[0], texture[0], 2D;\n"
    "MOV t, fragment.texcoord[0];\n"
    "SUB t.x, fragment.texcoord[0].x, offset.x;\n"
    "TEX s, t, texture[0], 2D;\n"
    "ADD c, c, s;\n"
    "ADD t.x, fragment.texcoord[0].x, offset.x;\n"
    "TEX s, t, texture[0], 2D;\n"
    "ADD c, c, s;\n"
    "MOV t, fragment.texcoord[0];\n"
    "SUB t.y, fragment.texcoord[0].y, offset.y;\n"
    "TEX s, t, texture[0], 2D;\n"
    "ADD c, c, s;\n"
    "ADD t.y, fragment.texcoord[0].y, offset.y;\n"
    "TEX s, t, texture[0], 2D;\n"
    "ADD c, c, s;\n"
    "MUL c.xyz, c, fifth;\n"
    "DP3_SAT c.x, c, weights;\n"
    "MOV result.color.xyz, c.x;\n"
    "MOV result.color.w, fifth.w;\n"
    "END\n";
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

const OvSfxProgramPair& OvSfxLuminanceProgram()
{
    // Screen-effect table (bit 0), index 5, over the material's default key word.
    static const OvSfxProgramPair s_Pair = {"five-tap luminance", {0x10Bu, 0, 0, 0, 0, 0, 0, 0}, kFullScreenVertex,
                                            kLuminanceFragment};
    return s_Pair;
}
