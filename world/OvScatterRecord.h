#pragma once
// OvScatterRecord: the stored atmospheric-scattering settings, the 64 bytes that
// end the scene, entity, area and cube-map chunks in definition images. A plain
// standard-layout record, little-endian; read as bytes, never cast to an engine
// object (ReadStoredScatter in world/OvSgSceneNode.h makes the settings from it).
//
// Thread: any (plain data). Errors: none.
#include <cstddef>
#include <type_traits>

struct OvScatterRecord
{
    float m_fRaylieghHeight;
    float m_fMieHeight;
    float m_fSunIntensity;
    float m_fDepthMultiplier;
    float m_afRaylieghScatter[4];   // the fourth float is not read
    float m_afMieScatter[4];        // the fourth float is not read
    float m_afMieScatterParams[4];
};
static_assert(std::is_standard_layout_v<OvScatterRecord>);
static_assert(std::is_trivially_copyable_v<OvScatterRecord>);
static_assert(sizeof(OvScatterRecord) == 64);
static_assert(offsetof(OvScatterRecord, m_fDepthMultiplier) == 12);
static_assert(offsetof(OvScatterRecord, m_afRaylieghScatter) == 16);
static_assert(offsetof(OvScatterRecord, m_afMieScatter) == 32);
static_assert(offsetof(OvScatterRecord, m_afMieScatterParams) == 48);
