#pragma once
// OvCubeEnvRecords: the stored form of the cube environment map chunk ('OCVH',
// 336 bytes) in definition images. A plain standard-layout record, little-endian,
// eight-byte pointer slots; read and checked as bytes, never cast to an engine
// object (OvDefCubeEnvHeader is made from it).
//
// Thread: any (plain data). Errors: none.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvChunkHeaderRecord.h"
#include "core/OvNodeBaseRecord.h"
#include "world/OvScatterRecord.h"

// The mode word: bits 0-2 the update mode, bits 3-10 renders per second (mode 3).
inline constexpr uint32_t OV_CUBE_ENV_MODE_MASK = 0x7u;
inline constexpr uint32_t OV_CUBE_ENV_RATE_SHIFT = 3;
inline constexpr uint32_t OV_CUBE_ENV_RATE_MASK = 0xFFu;

struct OvDefCubeEnvHeaderRecord
{
    OvChunkHeaderRecord m_Base;
    uint32_t m_uiTransformFlags;       // m_uiOvDefTransformFlags
    int32_t m_iAnimatorChannel;        // m_iAnimatorControlChannelIndex
    float m_afLocalMatrix[16];         // m_LocalToWorld, rows x, y, z, translation
    float m_afCameraValues[4];         // 90, 90, 0.01, 1000 in a new header; kept, not used
    int32_t m_iLodIndex;               // the six entity words: -1, -1.0 x 4, 0
    float m_afLodDistances[4];
    uint32_t m_uiLodWord;
    OvStoredPointer m_pNodeReference;  // not read
    float m_afFog[8];                  // FogNear, FogFar, FogMin, FogMax, colour r, g, b, a
    uint32_t m_uiModeWord;
    uint8_t m_aReserved260[12];
    OvScatterRecord m_Scatter;
};
static_assert(std::is_standard_layout_v<OvDefCubeEnvHeaderRecord>);
static_assert(std::is_trivially_copyable_v<OvDefCubeEnvHeaderRecord>);
static_assert(sizeof(OvDefCubeEnvHeaderRecord) == 336);
static_assert(offsetof(OvDefCubeEnvHeaderRecord, m_uiTransformFlags) == 104);
static_assert(offsetof(OvDefCubeEnvHeaderRecord, m_iAnimatorChannel) == 108);
static_assert(offsetof(OvDefCubeEnvHeaderRecord, m_afLocalMatrix) == 112);
static_assert(offsetof(OvDefCubeEnvHeaderRecord, m_afCameraValues) == 176);
static_assert(offsetof(OvDefCubeEnvHeaderRecord, m_iLodIndex) == 192);
static_assert(offsetof(OvDefCubeEnvHeaderRecord, m_pNodeReference) == 216);
static_assert(offsetof(OvDefCubeEnvHeaderRecord, m_afFog) == 224);
static_assert(offsetof(OvDefCubeEnvHeaderRecord, m_uiModeWord) == 256);
static_assert(offsetof(OvDefCubeEnvHeaderRecord, m_Scatter) == 272);

inline constexpr uint32_t OV_DEF_CUBE_ENV_HEADER_STORED_SIZE = sizeof(OvDefCubeEnvHeaderRecord);
