#include "tools/pack/OvPackVParticlePrograms.h"

namespace
{
const char* const kFaceCamVertex =
    "!!ARBvp1.0\n"
    "PARAM world[4] = { program.env[5..8] };\n"
    "PARAM clip[4] = { program.env[45..48] };\n"
    "PARAM right = program.env[52];\n"
    "PARAM up = program.env[53];\n"
    "PARAM texU = program.env[55];\n"
    "PARAM texV = program.env[56];\n"
    "PARAM k = { 0.0, 0.0, 0.0, 1.0 };\n"
    "TEMP c, p;\n"
    "MUL c, vertex.position.x, world[0];\n"
    "MAD c, vertex.position.y, world[1], c;\n"
    "MAD c, vertex.position.z, world[2], c;\n"
    "MAD c, vertex.position.w, world[3], c;\n"
    "MAD c.xyz, right, vertex.texcoord[2].x, c;\n"
    "MAD c.xyz, up, vertex.texcoord[2].y, c;\n"
    "MOV c.w, k.w;\n"
    "MUL p, c.x, clip[0];\n"
    "MAD p, c.y, clip[1], p;\n"
    "MAD p, c.z, clip[2], p;\n"
    "MAD result.position, c.w, clip[3], p;\n"
    "MOV result.color, vertex.color;\n"
    "DP4 result.texcoord[0].x, vertex.texcoord[1], texU;\n"
    "DP4 result.texcoord[0].y, vertex.texcoord[1], texV;\n"
    "MOV result.texcoord[0].zw, k.x;\n"
    "END\n";
const char* const kFaceCamFragment =
    "!!ARBfp1.0\n"
    "PARAM mul = program.env[29];\n"
    "PARAM add = program.env[30];\n"
    "TEMP c;\n"
    "TEX c, fragment.texcoord[0], texture[0], 2D;\n"
    "MUL c, fragment.color.primary, c;\n"
    "MAD result.color, c, mul, add;\n"
    "END\n";
}  // namespace

const std::vector<OvSfxProgramPair>& OvVParticleFaceCamPrograms()
{
    static const std::vector<OvSfxProgramPair> s_Pairs = {
        {"FaceCam particles (low quality)", {0x5002106u, 1, 0, 0, 0, 0x500000u, 1, 0x2121u}, kFaceCamVertex, kFaceCamFragment},
        {"FaceCam particles (high quality)", {0x5002106u, 1, 0, 0, 0, 0x100000u, 1, 0x2121u}, kFaceCamVertex,
         kFaceCamFragment},
    };
    return s_Pairs;
}
