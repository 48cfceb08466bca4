/*
 * Fills the two lists of a shader definition table from fixed arrays. An entry's position is its
 * definition index, so the order of the arrays is a contract with the shader keys: moving or
 * removing a line redirects keys to another program. Both functions append to the end and clear
 * nothing, so each expects its list to be empty and to be called once per table. The core list is
 * the same for every table, while the end of the custom list depends on the level.
 */
#include "render/gl/OvShaderDefinitionTable.h"

#include <iterator>

#include "render/gl/OvHLSLTemplates.h"

namespace
{
using namespace HLSLBuilder;

// Every template is the source builder's, except the level 3 terrain-paint texts,
// which stay a naming comment: level 3 is never selected (builds run at level 2).
const char s_acPlaceholder[] = " ";
// These aliases hold addresses and copy no text, so several entries can share one template. This
// one serves four core entries and, in the custom list, the landscape and ocean entries, where the
// definition object makes the difference.
constexpr const char* s_acDefault3D = HLSLBuilder::Ov_HLSL_Default3D_Tex_RTDLS;
constexpr const char* s_acDefault3DReduced = HLSLBuilder::Ov_HLSL_Default3D_Tex_RTDLS_Reduced;
constexpr const char* s_acDefault2DNoTex = HLSLBuilder::Ov_HLSL_Default2D_NoTex;
constexpr const char* s_acDefault2DTex = HLSLBuilder::Ov_HLSL_Default2D_Tex;
constexpr const char* s_acProjector = HLSLBuilder::Ov_HLSL_Projector_Default3D;
constexpr const char* s_acProjectTo = HLSLBuilder::Ov_HLSL_Default3D_ProjectTo_Tex;
constexpr const char* s_acZPrepass1 = HLSLBuilder::Ov_HLSL_Default3D_ZPrepass1;
constexpr const char* s_acToShadowMap = HLSLBuilder::Ov_HLSL_Default3D_ToShadowMap;
constexpr const char* s_acZPrepass2 = HLSLBuilder::Ov_HLSL_Default3D_ZPrepass2;
constexpr const char* s_acColour3D = HLSLBuilder::Ov_HLSL_Default3D_Colour;
constexpr const char* s_acCarPaint = HLSLBuilder::Ov_HLSL_CustomCarPaint;
constexpr const char* s_acColourFilter2 = HLSLBuilder::Ov_HLSL_ColourFilter;
constexpr const char* s_acBloomFilter = HLSLBuilder::Ov_HLSL_BloomFilter;
constexpr const char* s_acLuminance1 = HLSLBuilder::Ov_HLSL_Luminance1;
// Water runs the uber steps (its build lights them per pixel).
constexpr const char* s_acWater = HLSLBuilder::Ov_HLSL_Default3D_Tex_RTDLS;
constexpr const char* s_acProjectionPaint = HLSLBuilder::Ov_HLSL_Default3D_ProjectionPaint_RTDLS;
constexpr const char* s_acBlit = HLSLBuilder::Ov_HLSL_Blit;
constexpr const char* s_acRefract = HLSLBuilder::Ov_HLSL_Refract;
constexpr const char* s_acDepthOfField = HLSLBuilder::Ov_HLSL_DepthOfField;
constexpr const char* s_acHsv = HLSLBuilder::Ov_HLSL_HsvChange;
constexpr const char* s_acYuv = HLSLBuilder::Ov_HLSL_YuvToRgb;
constexpr const char* s_acBlurH = HLSLBuilder::Ov_HLSL_BlurH;
constexpr const char* s_acBlurV = HLSLBuilder::Ov_HLSL_BlurV;
constexpr const char* s_acLuminance2 = HLSLBuilder::Ov_HLSL_Luminance2;
constexpr const char* s_acLuminanceBrightest = HLSLBuilder::Ov_HLSL_LuminanceBrightest;
constexpr const char* s_acLuminanceFinal1 = HLSLBuilder::Ov_HLSL_LuminanceFinal1;
constexpr const char* s_acBloomFinal = HLSLBuilder::Ov_HLSL_BloomFinal;
constexpr const char* s_acColourFilter1 = HLSLBuilder::Ov_HLSL_ColourFilterOpaque;
constexpr const char* s_acLuminanceFinal2 = HLSLBuilder::Ov_HLSL_LuminanceFinal2;
constexpr const char* s_acLuminanceFinal3 = HLSLBuilder::Ov_HLSL_LuminanceFinal3;
const char s_acTerrainSplat[] = "// Ov_HLSL_Default3D_TerrainPaint_Splat\n";
const char s_acTerrainTile[] = "// Ov_HLSL_Default3D_TerrainPaint_Tile\n";

// Indices 0-12. Entries 1, 3, 5 and 7 hold the same pair, but keys address them separately, so the
// repeats must stay. Index 0 has a null definition, which a caller must test before using it.
const ShaderDefinitionEntry s_aCore[] = {
    {nullptr, s_acPlaceholder},
    {&OvShader_Default3D, s_acDefault3D},
    {&OvShader_Default, s_acDefault2DNoTex},
    {&OvShader_Default3D, s_acDefault3D},
    {&OvShader_Default, s_acDefault2DTex},
    {&OvShader_Default3D, s_acDefault3D},
    {&OvShader_Projector_Default3D, s_acProjector},
    {&OvShader_Default3D, s_acDefault3D},
    {&OvShader_Default3D, s_acProjectTo},
    {&OvShader_Default3D, s_acZPrepass1},
    {&OvShader_Default3D, s_acToShadowMap},
    {&OvShader_Default3D, s_acZPrepass2},
    {&OvShader_Default3D, s_acColour3D},
};

// Indices 0-23, shared by levels 1-3.
const ShaderDefinitionEntry s_aCustom[] = {
    {nullptr, s_acPlaceholder},
    {&OvShader_NrmGloss_CustomCarPaint, s_acCarPaint},
    {&OvShader_Landscape, s_acDefault3D},
    {&OvShader_Default, s_acColourFilter2},
    {&OvShader_Default, s_acBloomFilter},
    {&OvShader_Default, s_acLuminance1},
    {&OvShader_Default3D, s_acDefault3DReduced},
    {&OvShader_Ocean, s_acDefault3D},
    {&OvShader_Water, s_acWater},
    {&OvShader_ProjectionPaint, s_acProjectionPaint},
    {&OvShader_Default, s_acBlit},
    {&OvShader_Refract, s_acRefract},
    {&OvShader_Default, s_acDepthOfField},
    {&OvShader_Default, s_acHsv},
    {&OvShader_Default, s_acYuv},
    {&OvShader_Default, s_acBlurH},
    {&OvShader_Default, s_acBlurV},
    {&OvShader_Default, s_acLuminance2},
    {&OvShader_Default, s_acLuminanceBrightest},
    {&OvShader_Default, s_acLuminanceFinal1},
    {&OvShader_Default, s_acBloomFinal},
    {&OvShader_Default, s_acColourFilter1},
    {&OvShader_Default, s_acLuminanceFinal2},
    {&OvShader_Default, s_acLuminanceFinal3},
};
// Catches an added or dropped entry at build time, but not two swapped ones.
static_assert(sizeof(s_aCore) / sizeof(s_aCore[0]) == 13);
// With 24 shared entries, the first one appended for a level lands at index 24.
static_assert(sizeof(s_aCustom) / sizeof(s_aCustom[0]) == 24);
}  // namespace

void OvAppendCoreDefinitions(ShaderDefinitionTable& rTable)
{
    // Copies the pointer pairs only. On a list that already held 13 entries, the placeholder would
    // land at index 13 and keys would still find the old entries.
    rTable.m_Core.insert(rTable.m_Core.end(), std::begin(s_aCore), std::end(s_aCore));
}

// Only the value 3 is tested; any other level takes the else branch. The custom list therefore
// ends with 26 entries at level 3 and 25 otherwise, so index 25 exists at level 3 alone.
void OvAppendCustomDefinitions(ShaderDefinitionTable& rTable, uint32_t uiLevel)
{
    rTable.m_Custom.insert(rTable.m_Custom.end(), std::begin(s_aCustom), std::end(s_aCustom));
    if (uiLevel == 3)
    {
        rTable.m_Custom.push_back({&OvShader_Default, s_acTerrainSplat});
        rTable.m_Custom.push_back({&OvShader_Default, s_acTerrainTile});
    }
    else
    {
        // The same template as index 11, here paired with the Default3D definition instead of the
        // Refract one, so the two indices are not interchangeable.
        rTable.m_Custom.push_back({&OvShader_Default3D, s_acRefract});
    }
}
