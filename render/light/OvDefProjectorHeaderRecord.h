#pragma once
// The stored projector chunk ('OPDH', 336 bytes): the common 104-byte chunk
// header, then the transform flags, animator channel and placement, the four
// projection values, and from byte 192 the render-node parameters, fog and
// atmosphere settings laid out as in the entity chunk. The loader and the image
// writer share it.
// Ownership: plain values. Thread: any. Errors: none.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvChunkHeaderRecord.h"
#include "world/OvScatterRecord.h"

struct OvDefProjectorHeaderRecord
{
    OvChunkHeaderRecord m_Base;
    uint32_t m_uiTransformFlags;       // m_uiOvDefTransformFlags
    int32_t m_iAnimatorChannel;        // m_iAnimatorControlChannelIndex
    float m_afLocalMatrix[16];         // rows x, y, z, translation
    float m_fHorizFov;                 // degrees
    float m_fVertFov;                  // degrees
    float m_fNear;
    float m_fFar;
    int32_t m_iLodIndex;               // the render-node parameters: -1
    float m_afLodDistances[4];         // -1.0 each
    uint32_t m_uiLodWord;              // 0
    uint8_t m_aNotRead216[8];
    float m_fFogNear;
    float m_fFogFar;
    float m_fFogMin;
    float m_fFogMax;
    float m_afFogColour[3];
    float m_fFogColourA;
    uint8_t m_aNotRead256[16];
    OvScatterRecord m_Scatter;
};
static_assert(std::is_standard_layout_v<OvDefProjectorHeaderRecord>);
static_assert(std::is_trivially_copyable_v<OvDefProjectorHeaderRecord>);
static_assert(sizeof(OvDefProjectorHeaderRecord) == 336);
static_assert(offsetof(OvDefProjectorHeaderRecord, m_uiTransformFlags) == 104);
static_assert(offsetof(OvDefProjectorHeaderRecord, m_iAnimatorChannel) == 108);
static_assert(offsetof(OvDefProjectorHeaderRecord, m_afLocalMatrix) == 112);
static_assert(offsetof(OvDefProjectorHeaderRecord, m_fHorizFov) == 176);
static_assert(offsetof(OvDefProjectorHeaderRecord, m_fFar) == 188);
static_assert(offsetof(OvDefProjectorHeaderRecord, m_iLodIndex) == 192);
static_assert(offsetof(OvDefProjectorHeaderRecord, m_uiLodWord) == 212);
static_assert(offsetof(OvDefProjectorHeaderRecord, m_fFogNear) == 224);
static_assert(offsetof(OvDefProjectorHeaderRecord, m_fFogColourA) == 252);
static_assert(offsetof(OvDefProjectorHeaderRecord, m_aNotRead256) == 256);
static_assert(offsetof(OvDefProjectorHeaderRecord, m_Scatter) == 272);
inline constexpr uint32_t OV_DEF_PROJECTOR_HEADER_STORED_SIZE = sizeof(OvDefProjectorHeaderRecord);
