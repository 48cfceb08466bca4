#pragma once
// The stored shadow-projector chunk ('OSHH', 240 bytes): the common 104-byte
// chunk header, the transform flags, the placement, the animator channel, the
// four projection values and the render-node parameters. The loader and the
// image writer share it.
// Ownership: plain values. Thread: any. Errors: none.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvChunkHeaderRecord.h"

struct OvDefShadowHeaderRecord
{
    OvChunkHeaderRecord m_Base;
    uint32_t m_uiTransformFlags;       // m_uiOvDefTransformFlags
    uint32_t m_uiNotRead108;
    float m_afLocalMatrix[16];         // rows x, y, z, translation
    int32_t m_iAnimatorChannel;        // m_iAnimatorControlChannelIndex
    float m_fHorizFov;                 // degrees
    float m_fVertFov;                  // degrees
    float m_fNear;
    float m_fFar;
    int32_t m_iLodIndex;               // the render-node parameters: -1
    float m_afLodDistances[4];         // -1.0 each
    uint32_t m_uiLodWord;              // 0
    uint32_t m_uiNotRead220;           // a pointer word, 0
    uint8_t m_aNotRead224[16];
};
static_assert(std::is_standard_layout_v<OvDefShadowHeaderRecord>);
static_assert(std::is_trivially_copyable_v<OvDefShadowHeaderRecord>);
static_assert(sizeof(OvDefShadowHeaderRecord) == 240);
static_assert(offsetof(OvDefShadowHeaderRecord, m_uiTransformFlags) == 104);
static_assert(offsetof(OvDefShadowHeaderRecord, m_afLocalMatrix) == 112);
static_assert(offsetof(OvDefShadowHeaderRecord, m_iAnimatorChannel) == 176);
static_assert(offsetof(OvDefShadowHeaderRecord, m_fHorizFov) == 180);
static_assert(offsetof(OvDefShadowHeaderRecord, m_fFar) == 192);
static_assert(offsetof(OvDefShadowHeaderRecord, m_iLodIndex) == 196);
static_assert(offsetof(OvDefShadowHeaderRecord, m_uiLodWord) == 216);
static_assert(offsetof(OvDefShadowHeaderRecord, m_uiNotRead220) == 220);
inline constexpr uint32_t OV_DEF_SHADOW_HEADER_STORED_SIZE = sizeof(OvDefShadowHeaderRecord);
