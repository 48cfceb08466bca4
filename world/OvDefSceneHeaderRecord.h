#pragma once
// OvDefSceneHeaderRecord: the stored form of the scene chunk in definition images,
// 208 bytes, little-endian. A plain standard-layout record, read and checked as
// bytes and never cast to a header; the image writer builds it for fixtures.
// Thread: any (plain data). Errors: none.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvChunkHeaderRecord.h"
#include "world/OvScatterRecord.h"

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
    OvScatterRecord m_Scatter;
};
static_assert(std::is_standard_layout_v<OvDefSceneHeaderRecord>);
static_assert(sizeof(OvDefSceneHeaderRecord) == 208);
static_assert(offsetof(OvDefSceneHeaderRecord, m_fFogNear) == 104);
static_assert(offsetof(OvDefSceneHeaderRecord, m_afFogColour) == 120);
static_assert(offsetof(OvDefSceneHeaderRecord, m_Scatter) == 144);

inline constexpr uint32_t OV_DEF_SCENE_HEADER_STORED_SIZE = 208;
