/*
 * Turns a graphics quality level into concrete feature switches and decides which sections are far
 * enough away to be left out. Applying a level clamps it, looks up one table column and copies
 * that column into the process-wide switch record, into the managers that currently offer their
 * fields, and into this object's level-of-detail row, which the distance test then reads. The
 * spawn multiplier is also remembered here, apart from the registered field.
 */
#include "render/gl/OvGraphicsSettings.h"

#include "render/OvDisplayListStandIns.h"

namespace
{
struct QualityColumn
{
    int32_t iTextureSizeLevel;
    uint32_t uiNormalMaps;
    uint32_t uiGlossMaps;
    uint32_t uiShadowMapping;
    uint32_t uiReflectors;
    uint32_t uiBloom;
    uint32_t uiAccumulation;
    int32_t iLevelOfDetail;
    float fSpawnMul;
};

// One column per quality level 0 to 3.
constexpr QualityColumn QUALITY_COLUMNS[OV_GRAPHICS_QUALITY_MAX + 1] = {
    {1, 0, 0, 0, 0, 0, 0, 2, 0.5f},
    {2, 0, 1, 0, 1, 0, 0, 3, 0.75f},
    {3, 1, 1, 1, 1, 1, 1, 4, 1.0f},
    {3, 1, 1, 1, 1, 1, 1, -1, 1.0f},
};
}  // namespace

namespace
{
float* s_pfGlobalSpawnMul = nullptr;
// Starts at the top column's 1.0, so a field registered before any level is applied receives 1.0.
float s_fSpawnMulInForce = QUALITY_COLUMNS[OV_GRAPHICS_QUALITY_MAX].fSpawnMul;
}  // namespace

void OvSetGlobalSpawnMulField(float* pfField)
{
    s_pfGlobalSpawnMul = pfField;
    if (pfField)
        *pfField = s_fSpawnMulInForce;
}

float* OvGetGlobalSpawnMulField()
{
    return s_pfGlobalSpawnMul;
}

float OvGetGlobalSpawnMulInForce()
{
    return s_fSpawnMulInForce;
}

OvGraphicsQualitySwitches& OvGetGraphicsQualitySwitches()
{
    static OvGraphicsQualitySwitches s_Switches;
    return s_Switches;
}

OvGraphicsSettings::OvGraphicsSettings()
{
    // Row r starts at 100 * 4^r and doubles per column, so row 2 holds 1600, 3200, 6400, 12800.
    // These are squared distances, so each further row doubles the real distance (10, 20, 40 units
    // in column 0).
    float fBase = 100.0f;
    for (int r = 0; r < OV_LOD_ROWS; ++r, fBase *= 4.0f)
    {
        float f = fBase;
        for (int c = 0; c < OV_LOD_COLUMNS; ++c, f *= 2.0f)
            m_afLodDistances[r][c] = f;
    }
}

void OvGraphicsSettings::ApplyGraphicsQuality(uint32_t uiLevel, int32_t iOpenGLMajor)
{
    m_uiGraphicsQuality = uiLevel;
    const uint32_t uiHighest = HighestAllowedLevel(iOpenGLMajor);
    if (uiLevel > uiHighest)
    {
        uiLevel = uiHighest;
        m_uiGraphicsQuality = uiLevel;
    }
    m_uiPendingGraphicsQuality = uiLevel;

    // The clamp above also keeps this index inside the four columns.
    const QualityColumn& column = QUALITY_COLUMNS[uiLevel];
    OvGraphicsQualitySwitches& rSwitches = OvGetGraphicsQualitySwitches();
    rSwitches.m_iTextureSizeLevel = column.iTextureSizeLevel;
    rSwitches.m_uiEnableNormalMaps = column.uiNormalMaps;
    rSwitches.m_uiEnableGlossMaps = column.uiGlossMaps;
    rSwitches.m_uiEnableShadowMapping = column.uiShadowMapping;
    if (const OvShadowManagerFields* pShadows = OvGetShadowManagerFields())
        *pShadows->m_puiEnableShadowMapping = column.uiShadowMapping;
    rSwitches.m_uiEnableReflectors = column.uiReflectors;
    rSwitches.m_uiEnableBloom = column.uiBloom;
    rSwitches.m_uiEnableAccumulation = column.uiAccumulation;
    if (const OvEffectsManagerFields* pEffects = OvGetEffectsManagerFields())
    {
        *pEffects->m_puiEnableBloom = column.uiBloom;
        *pEffects->m_puiAccumulation = column.uiAccumulation;
    }
    // Level 3 stores -1 here, which turns distance culling off.
    LevelOfDetail = column.iLevelOfDetail;
    s_fSpawnMulInForce = column.fSpawnMul;
    if (s_pfGlobalSpawnMul)
        *s_pfGlobalSpawnMul = column.fSpawnMul;
}

void OvGraphicsSettings::SetPendingGraphicsQuality(uint32_t uiLevel, int32_t iOpenGLMajor)
{
    const uint32_t uiHighest = HighestAllowedLevel(iOpenGLMajor);
    m_uiPendingGraphicsQuality = uiLevel > uiHighest ? uiHighest : uiLevel;
}

bool OvGraphicsSettings::IsDroppedByDistance(float fDistanceSquared, int32_t iDetailClass) const
{
    if (LevelOfDetail < 0 || LevelOfDetail >= OV_LOD_ROWS || iDetailClass < 1 || iDetailClass > OV_LOD_COLUMNS)
        return false;
    // Class 1 reads the last column and class 4 the first: on row 2, class 1 goes beyond 12800 and
    // class 4 already beyond 1600. A section exactly at the limit stays.
    return fDistanceSquared > m_afLodDistances[LevelOfDetail][OV_LOD_COLUMNS - iDetailClass];
}
