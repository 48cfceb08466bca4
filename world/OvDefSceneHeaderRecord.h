#pragma once
// OvDefSceneHeaderRecord: the stored form of the scene chunk in definition images,
// 208 bytes, little-endian. A plain standard-layout record, read and checked as
// bytes and never cast to a header; the image writer builds it for fixtures.
// Thread: any (plain data). Errors: none.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvChunkHeaderRecord.h"

// The stored scene chunk, 208 bytes.
struct OvDefSceneHeaderRecord
{
    OvChunkHeaderRecord m_Base;
    float m_fFogNear;
    float m_fFogFar;
    float m_fFogMin;
    float m_fFogMax;
    float m_afFogColour[4];
    uint8_t m_aReserved[8];
    float m_fRaylieghHeight;
    float m_fMieHeight;
    float m_fSunIntensity;
    float m_fDepthMultiplier;
    float m_afRaylieghScatter[4];   // the fourth float is not read
    float m_afMieScatter[4];        // the fourth float is not read
    float m_afMieScatterParams[4];
};
static_assert(std::is_standard_layout_v<OvDefSceneHeaderRecord>);
static_assert(sizeof(OvDefSceneHeaderRecord) == 208);
static_assert(offsetof(OvDefSceneHeaderRecord, m_fFogNear) == 104);
static_assert(offsetof(OvDefSceneHeaderRecord, m_afFogColour) == 120);
static_assert(offsetof(OvDefSceneHeaderRecord, m_fRaylieghHeight) == 144);
static_assert(offsetof(OvDefSceneHeaderRecord, m_fDepthMultiplier) == 156);
static_assert(offsetof(OvDefSceneHeaderRecord, m_afRaylieghScatter) == 160);
static_assert(offsetof(OvDefSceneHeaderRecord, m_afMieScatter) == 176);
static_assert(offsetof(OvDefSceneHeaderRecord, m_afMieScatterParams) == 192);

inline constexpr uint32_t OV_DEF_SCENE_HEADER_STORED_SIZE = 208;
