#pragma once
// OvGraphicsSettings: the window manager's graphics block: the level-of-detail
// distance table, the level-of-detail setting, the applied graphics quality and
// the pending one (the level the settings file stores). Applying a quality level
// switches features of several managers in one step through
// OvGraphicsQualitySwitches: the window manager hands the texture, material and
// entity managers theirs and the shadow manager's is written through. The
// vector-particle manager's "GlobalSpawnMul" lies in a folder above this one: it
// registers the field here while it lives and the level's value is written
// through it.
//
// Ownership: embedded by value in the window manager; the switch record is a
// process-wide global. Thread: main thread. Errors: levels above the highest one
// the OpenGL version allows are lowered to it; nothing is reported.
#include <cstdint>

inline constexpr int OV_LOD_ROWS = 5;
inline constexpr int OV_LOD_COLUMNS = 4;
inline constexpr uint32_t OV_GRAPHICS_QUALITY_MAX = 3;

// The values ApplyGraphicsQuality sets. Stand-in for the effects manager's
// switches (bloom, accumulation): they stay here until the post effects read them.
struct OvGraphicsQualitySwitches
{
    int32_t m_iTextureSizeLevel = 1;
    uint32_t m_uiEnableNormalMaps = 1;      // material manager
    uint32_t m_uiEnableGlossMaps = 1;       // material manager
    uint32_t m_uiEnableShadowMapping = 1;   // the live shadow manager's switch is written with it
    uint32_t m_uiEnableReflectors = 1;      // entity manager
    uint32_t m_uiEnableBloom = 1;           // the live effects manager's switch is written with it
    uint32_t m_uiEnableAccumulation = 1;    // the same: the RenderList_Accumulate pass
};
OvGraphicsQualitySwitches& OvGetGraphicsQualitySwitches();

// The vector-particle manager's "GlobalSpawnMul" (null: withdrawn). Registering
// writes the spawn multiplier of the level in force into the field at once, so
// a level applied before the manager opened still holds; ApplyGraphicsQuality
// writes through it. The field must stay valid until it is withdrawn.
void OvSetGlobalSpawnMulField(float* pfField);
float* OvGetGlobalSpawnMulField();
// The spawn multiplier of the level last applied (1.0 before any).
float OvGetGlobalSpawnMulInForce();

class OvGraphicsSettings
{
public:
    OvGraphicsSettings();

    // 3 when the OpenGL major version is 2 or more, else 1.
    static uint32_t HighestAllowedLevel(int32_t iOpenGLMajor) { return iOpenGLMajor >= 2 ? 3u : 1u; }

    // Stores the level as applied, lowers it to the highest allowed level, stores
    // it as applied and pending, and writes its column of switches. The
    // texture-size level goes to the switch record; the caller hands it to the
    // texture code.
    void ApplyGraphicsQuality(uint32_t uiLevel, int32_t iOpenGLMajor);
    // Pending = level, lowered to the highest allowed level. Nothing else changes.
    void SetPendingGraphicsQuality(uint32_t uiLevel, int32_t iOpenGLMajor);

    // The level-of-detail test of the section readers: with a setting of 0 or
    // more, a section of detail class 1 to 4 goes when its squared distance from
    // the camera is above row LevelOfDetail, column 4 - class. Classes outside
    // 1 to 4 and a setting of -1 (or past the table) keep every section.
    bool IsDroppedByDistance(float fDistanceSquared, int32_t iDetailClass) const;

    // --- Fields, in the engine's order -----------------------------------------
    float m_afLodDistances[OV_LOD_ROWS][OV_LOD_COLUMNS];  // squared distances
    int32_t LevelOfDetail = -1;                           // -1: no distance culling
    uint32_t m_uiGraphicsQuality = OV_GRAPHICS_QUALITY_MAX;
    uint32_t m_uiPendingGraphicsQuality = OV_GRAPHICS_QUALITY_MAX;
};
