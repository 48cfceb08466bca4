#include "tools/demo/OvDemoShaderCache.h"

#include <algorithm>

#include "render/gl/OvDefMaterialHeaderRecord.h"
#include "render/gl/OvShaderKey.h"
#include "tools/demo/OvDemoEpisode.h"
#include "tools/demo/OvDemoVFountain.h"
#include "tools/pack/OvPackShaderCache.h"
#include "tools/pack/OvPackSfxPrograms.h"

namespace fs = std::filesystem;

namespace
{
// The level's programs. Entities: the position through the world x view x
// projection rows the draw stages in registers 1-4; the vertex colour times the
// ambient plus the two chosen lights (colour in registers 10 and 12, position and
// inverse radius in 11 and 13), each fading linearly with the distance from the
// vertex's world position (the world rows in registers 5-8) to nothing at its
// radius; then texture unit 0, the sampled ambient (the SH constant terms, the
// fourth floats of pixel registers 12-14) added, and the material's colour
// multiply and add. 2D
// (the copy to the window): register 0 maps the 2D space to clip space.
#define OV_DEMO_LIGHT_TERM(colour, place)                                                                        \
    "SUB d, " place ", w;\n"                                                                                     \
    "DP3 d.w, d, d;\n"                                                                                          \
    "RSQ d.w, d.w;\n"                                                                                           \
    "RCP d.w, d.w;\n"                                                                                           \
    "MAD f.x, -d.w, " place ".w, k.y;\n"                                                                         \
    "MAX f.x, f.x, k.z;\n"                                                                                      \
    "MAD lit.xyz, " colour ", f.x, lit;\n"
const char* const kEntityVertexProgram =
    "!!ARBvp1.0\n"
    "PARAM m[4] = { program.env[1..4] };\n"
    "PARAM world[4] = { program.env[5..8] };\n"
    "PARAM light0 = program.env[10];\n"
    "PARAM place0 = program.env[11];\n"
    "PARAM light1 = program.env[12];\n"
    "PARAM place1 = program.env[13];\n"
    "PARAM k = { 0.4, 1.0, 0.0, 0.0 };\n"
    "TEMP p, w, d, f, lit;\n"
    "MUL p, vertex.position.x, m[0];\n"
    "MAD p, vertex.position.y, m[1], p;\n"
    "MAD p, vertex.position.z, m[2], p;\n"
    "MAD result.position, vertex.position.w, m[3], p;\n"
    "MUL w, vertex.position.x, world[0];\n"
    "MAD w, vertex.position.y, world[1], w;\n"
    "MAD w, vertex.position.z, world[2], w;\n"
    "MAD w, vertex.position.w, world[3], w;\n"
    "MOV lit, k.x;\n"
    OV_DEMO_LIGHT_TERM("light0", "place0")
    OV_DEMO_LIGHT_TERM("light1", "place1")
    "MUL result.color.xyz, vertex.color, lit;\n"
    "MOV result.color.w, vertex.color.w;\n"
    "MOV result.texcoord[0], vertex.texcoord[0];\n"
    "END\n";

#undef OV_DEMO_LIGHT_TERM
const char* const kEntityFragmentProgram =
    "!!ARBfp1.0\n"
    "PARAM mul = program.env[29];\n"
    "PARAM add = program.env[30];\n"
    "PARAM shRed = program.env[12];\n"
    "PARAM shGreen = program.env[13];\n"
    "PARAM shBlue = program.env[14];\n"
    "PARAM zero = { 0.0, 0.0, 0.0, 0.0 };\n"
    "TEMP c, sh;\n"
    "TEX c, fragment.texcoord[0], texture[0], 2D;\n"
    "MUL c, fragment.color.primary, c;\n"
    "MOV sh.x, shRed.w;\n"
    "MOV sh.y, shGreen.w;\n"
    "MOV sh.z, shBlue.w;\n"
    "MOV sh.w, zero.x;\n"
    "ADD c, c, sh;\n"
    "MAD result.color, c, mul, add;\n"
    "END\n";

const char* const k2DFragmentProgram =
    "!!ARBfp1.0\n"
    "TEMP R0;\n"
    "TEX R0, fragment.texcoord[0], texture[0], 2D;\n"
    "MUL result.color, fragment.color.primary, R0;\n"
    "END\n";

// The UI's quads and glyphs (the HUD): the position through the clip rows the
// prim manager stages in registers 1-4, texture unit 0 times the vertex colour,
// unlit.
const char* const kUiVertexProgram =
    "!!ARBvp1.0\n"
    "PARAM m[4] = { program.env[1..4] };\n"
    "TEMP p;\n"
    "MUL p, vertex.position.x, m[0];\n"
    "MAD p, vertex.position.y, m[1], p;\n"
    "MAD p, vertex.position.z, m[2], p;\n"
    "MAD result.position, vertex.position.w, m[3], p;\n"
    "MOV result.color, vertex.color;\n"
    "MOV result.texcoord[0], vertex.texcoord[0];\n"
    "END\n";

// The keys the UI's per-draw materials complete (their pooled key: the default
// 3D definition, self-lit, one texture stage, vertex colours), before the
// graphics quality's bits.
const uint32_t kUiShaderKeys[][8] = {
    {0x5000002u, 1, 0, 0, 0, 0x100000u, 1, 0x1101u},
    // The same without a stage in the key (the rain's streaks over "Null White",
    // the texture browser's thumbnails with their texture bound to unit 0).
    {0x5000002u, 0, 0, 0, 0, 0x100000u, 0, 0x1101u},
    // The overlay's text material ("Ov_Material_OvROS_Tex2D"), which the label
    // above the wheel draws through.
    {0x5000108u, 1, 0, 0, 0, 0x100000u, 1, 0x1101u},
    // The effects' default materials (the lightning's: the default definition,
    // pre-lit, one texture stage), drawn as prims through the clip rows.
    {0x5000106u, 1, 0, 0, 0, 0x100000u, 1, 0x1101u},
};

// The debug overlay's flat shapes in its own scene (the tweaker's panel,
// frame and buttons): "Ov_Material_Debug_3D" completes to this key, untextured
// vertex colours through the prim manager's clip rows.
bool WriteOverlayShapePrograms(const fs::path& cache, std::string& rError)
{
    static const char* const kVertexColourFragmentProgram =
        "!!ARBfp1.0\n"
        "MOV result.color, fragment.color.primary;\n"
        "END\n";
    const uint32_t aauiKeys[][8] = {
        {0x5000106u, 0, 0, 0, 0, 0x100000u, 0, 0x1101u},
        // "Ov_Material_OvROS_Tex2D" drawn as it stands (the beacon's trace
        // strips): its one stage has no texture operation, bare or with the
        // overlay's font on it, so the strips show their vertex colours.
        {0x5000108u, 0, 0, 0, 0, 0x100000u, 0, 0x1101u},
        {0x5000108u, 0, 0, 0, 0, 0x100000u, 1, 0x1101u},
    };
    for (const auto& auiKey : aauiKeys)
        if (!OvDemoWriteMaterialPrograms(cache.string(), auiKey, 0, kUiVertexProgram, kVertexColourFragmentProgram,
                                         rError))
            return false;
    return true;
}

// The hand-written pairs of the screen effects the act shows.
bool WriteEffectPrograms(const fs::path& cache, std::string& rError)
{
    std::vector<const OvSfxProgramPair*> pairs = {&OvSfxCopyOpaqueProgram(), &OvSfxGodRaysProgram()};
    for (const OvSfxProgramPair& pair : OvSfxGlowPrograms())
        pairs.push_back(&pair);
    for (const OvSfxProgramPair& pair : OvSfxHeatHazePrograms())
        pairs.push_back(&pair);
    for (const OvSfxProgramPair* pPair : pairs)
        for (uint32_t uiLevel = 0; uiLevel < kDemoQualityLevels; ++uiLevel)
            if (!WriteShaderCacheFiles(cache.string(), pPair->m_auiKey, uiLevel, 0, pPair->m_pcVertex,
                                       pPair->m_pcFragment, &rError))
                return false;
    return true;
}
}  // namespace

const std::vector<OvDemoShaderKey>& OvDemoShaderKeys()
{
    // The keys the level's materials (one texture stage, vertex colours) and the
    // window copy's blit material complete on the default window, before the
    // graphics quality's bits.
    constexpr uint32_t u = kDemoLevelShaderCode & ~OV_MATERIAL_DEFAULT_SHADER_CODE;   // the level's own bits
    static const std::vector<OvDemoShaderKey> s_Keys = {
        {{0x5000106u | u, 1, 0, 0, 0, 0x100000u, 1, 0x1101u}, false},
        // The glow built-ins ("Ov_Material_Glow_Add"/"_Sub") the glow list draws
        // the level's entities with.
        {{0x5000118u, 1, 0, 0, 0, 0x100000u, 1, 0x1101u}, false},
        // The shadow-map built-in ("Ov_Material_ToShadowMap") the level's
        // entities cast their shadows with; only the depth it writes counts.
        {{0x5000114u, 1, 0, 0, 0, 0x100000u, 1, 0x1101u}, false},
        // The blit's key is looked up as it stands, at every quality.
        {{0x108u, 0, 0, 0, 0, 0, 0, 0}, true},
        // The level's materials as the two higher quality levels complete them.
        {{0x5000002u | u, 1, 0, 0, 0, 0x100000u, 1, 0x1101u}, false},
        // The fountain's entity (its mesh has normals) with the plaster material.
        {{0x5000106u | u, 1, 0, 0, 0, 0x100000u, 1, 0x1111u}, false},
    };
    return s_Keys;
}

bool OvDemoWriteMaterialPrograms(const std::string& cacheFolder, const uint32_t auiKey[8], uint32_t uiMask,
                                 const char* pcVertex, const char* pcFragment, std::string& rError)
{
    for (uint32_t uiLevel = 0; uiLevel < kDemoQualityLevels; ++uiLevel)
    {
        OvShaderKey key;
        std::copy(auiKey, auiKey + 8, key.m_auiWords);
        ApplyShaderKeyQuality(key, uiLevel);
        if (!WriteShaderCacheFiles(cacheFolder, key.m_auiWords, uiLevel, uiMask, pcVertex, pcFragment, &rError))
            return false;
    }
    return true;
}

bool OvDemoWriteShaderCache(const fs::path& cache, std::string& rError)
{
    for (const OvDemoShaderKey& key : OvDemoShaderKeys())
    {
        if (key.m_b2D)
        {
            for (uint32_t uiLevel = 0; uiLevel < kDemoQualityLevels; ++uiLevel)
                if (!WriteShaderCacheFiles(cache.string(), key.m_auiWords, uiLevel, 0, OvSfxFullScreenVertexProgram(),
                                           k2DFragmentProgram, &rError))
                    return false;
        }
        else if (!OvDemoWriteMaterialPrograms(cache.string(), key.m_auiWords, 0, kEntityVertexProgram,
                                              kEntityFragmentProgram, rError))
            return false;
    }
    for (const auto& auiKey : kUiShaderKeys)
        if (!OvDemoWriteMaterialPrograms(cache.string(), auiKey, 0, kUiVertexProgram, k2DFragmentProgram, rError))
            return false;
    return WriteEffectPrograms(cache, rError) && WriteOverlayShapePrograms(cache, rError) &&
           OvWriteDemoVFountainPrograms(cache, rError);
}
