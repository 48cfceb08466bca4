#pragma once
// OvAreaRecords: the stored forms of the area chunk ('OVAH', 320 bytes) and of
// its 64-byte portal records in definition images. Plain standard-layout
// records, little-endian, eight-byte pointer slots; read and checked as bytes,
// never cast to an engine object (OvDefAreaHeader is made from them). The image
// writer builds them for fixtures.
//
// Thread: any (plain data). Errors: none.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvChunkHeaderRecord.h"
#include "core/OvNodeBaseRecord.h"
#include "world/OvScatterRecord.h"

// One portal polygon: four corners of (x, y, z) and a pad word each.
struct OvAreaPortalRecord
{
    float m_afCorners[4][4];
};
static_assert(std::is_standard_layout_v<OvAreaPortalRecord>);
static_assert(std::is_trivially_copyable_v<OvAreaPortalRecord>);
static_assert(sizeof(OvAreaPortalRecord) == 64);

// Only the low byte of the stored count word counts.
inline constexpr uint32_t OV_AREA_PORTAL_COUNT_MASK = 0xFFu;

// The area chunk, 320 bytes.
struct OvDefAreaHeaderRecord
{
    OvChunkHeaderRecord m_Base;
    uint8_t m_aReserved104[8];
    float m_afBoundsA[4];              // (1e6, 1e6, 1e6, 0) in a new header; not read
    float m_afBoundsB[4];              // (-1e6, -1e6, -1e6, 0); not read
    float m_afBoundsMin[4];            // not read
    float m_afBoundsMax[4];            // not read
    OvStoredPointer m_pPortals;        // the portal records, m_uiPortalCount of them
    uint32_t m_uiPortalCount;          // low byte only
    uint32_t m_uiEntityFlags;          // the definition's entity flag word
    int32_t m_iLodIndex;               // the six entity words: -1, -1.0 x 4, 0
    float m_afLodDistances[4];
    uint32_t m_uiLodWord;
    OvStoredPointer m_pNodeReference;  // not read
    float m_fFogNear;
    float m_fFogFar;
    float m_fFogMin;
    float m_fFogMax;
    float m_afFogColour[4];            // r, g, b, a
    OvScatterRecord m_Scatter;
};
static_assert(std::is_standard_layout_v<OvDefAreaHeaderRecord>);
static_assert(std::is_trivially_copyable_v<OvDefAreaHeaderRecord>);
static_assert(sizeof(OvDefAreaHeaderRecord) == 320);
static_assert(offsetof(OvDefAreaHeaderRecord, m_afBoundsA) == 112);
static_assert(offsetof(OvDefAreaHeaderRecord, m_afBoundsB) == 128);
static_assert(offsetof(OvDefAreaHeaderRecord, m_afBoundsMin) == 144);
static_assert(offsetof(OvDefAreaHeaderRecord, m_afBoundsMax) == 160);
static_assert(offsetof(OvDefAreaHeaderRecord, m_pPortals) == 176);
static_assert(offsetof(OvDefAreaHeaderRecord, m_uiPortalCount) == 184);
static_assert(offsetof(OvDefAreaHeaderRecord, m_uiEntityFlags) == 188);
static_assert(offsetof(OvDefAreaHeaderRecord, m_iLodIndex) == 192);
static_assert(offsetof(OvDefAreaHeaderRecord, m_uiLodWord) == 212);
static_assert(offsetof(OvDefAreaHeaderRecord, m_pNodeReference) == 216);
static_assert(offsetof(OvDefAreaHeaderRecord, m_fFogNear) == 224);
static_assert(offsetof(OvDefAreaHeaderRecord, m_fFogFar) == 228);
static_assert(offsetof(OvDefAreaHeaderRecord, m_afFogColour) == 240);
static_assert(offsetof(OvDefAreaHeaderRecord, m_Scatter) == 256);

inline constexpr uint32_t OV_DEF_AREA_HEADER_STORED_SIZE = sizeof(OvDefAreaHeaderRecord);
