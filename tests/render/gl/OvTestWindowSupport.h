#pragma once
// What the tests that open the real window share: whether an X display is there
// for the platform layer, and the 2D program pair they put in the shader cache
// for the blit material's key (register 0 {1, -1, 2 / width, -2 / height} maps
// the 2D space to clip space; texture unit 0 times the vertex colour).
#include <cstdlib>
#include <string>

inline bool HasXDisplay()
{
    const char* pcDisplay = std::getenv("DISPLAY");
    const char* pcDriver = std::getenv("SDL_VIDEODRIVER");
    return pcDisplay && pcDisplay[0] && !(pcDriver && std::string(pcDriver) == "dummy");
}

inline const char* const kTest2DVertexProgram =
    "!!ARBvp1.0\n"
    "PARAM map = program.env[0];\n"
    "MAD result.position.x, vertex.position.x, map.z, map.y;\n"
    "MAD result.position.y, vertex.position.y, map.w, map.x;\n"
    "MOV result.position.zw, vertex.position;\n"
    "MOV result.color, vertex.color;\n"
    "MOV result.texcoord[0], vertex.texcoord[0];\n"
    "END\n";
inline const char* const kTest2DFragmentProgram =
    "!!ARBfp1.0\n"
    "TEMP R0;\n"
    "TEX R0, fragment.texcoord[0], texture[0], 2D;\n"
    "MUL result.color, fragment.color.primary, R0;\n"
    "END\n";
