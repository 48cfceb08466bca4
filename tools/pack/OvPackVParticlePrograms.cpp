#include "tools/pack/OvPackVParticlePrograms.h"

#include <string>

namespace
{
// The vertex program for the tile UVs on texture unit uiTiles and the corner
// offsets on the unit after it.
std::string FaceCamVertex(uint32_t uiTiles)
{
    const std::string tiles = "vertex.texcoord[" + std::to_string(uiTiles) + "]";
    const std::string corners = "vertex.texcoord[" + std::to_string(uiTiles + 1) + "]";
    return "!!ARBvp1.0\n"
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
           "MAD c.xyz, right, " + corners + ".x, c;\n"
           "MAD c.xyz, up, " + corners + ".y, c;\n"
           "MOV c.w, k.w;\n"
           "MUL p, c.x, clip[0];\n"
           "MAD p, c.y, clip[1], p;\n"
           "MAD p, c.z, clip[2], p;\n"
           "MAD result.position, c.w, clip[3], p;\n"
           "MOV result.color, vertex.color;\n"
           "DP4 result.texcoord[0].x, " + tiles + ", texU;\n"
           "DP4 result.texcoord[0].y, " + tiles + ", texV;\n"
           "MOV result.texcoord[0].zw, k.x;\n"
           "END\n";
}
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
    // The low quality levels draw without normal maps, so the batch's second
    // four-float stream is left out of the vertex layout and every UV set moves
    // down a unit.
    static const std::string s_LowVertex = FaceCamVertex(0);
    static const std::string s_HighVertex = FaceCamVertex(1);
    static const std::vector<OvSfxProgramPair> s_Pairs = {
        {"FaceCam particles (low quality)", {0x5002106u, 1, 0, 0, 0, 0x500000u, 1, 0x2121u}, s_LowVertex.c_str(),
         kFaceCamFragment},
        {"FaceCam particles (high quality)", {0x5002106u, 1, 0, 0, 0, 0x100000u, 1, 0x2121u}, s_HighVertex.c_str(),
         kFaceCamFragment},
    };
    return s_Pairs;
}
