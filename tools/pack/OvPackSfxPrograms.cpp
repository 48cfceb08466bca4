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
