#pragma once
// The stored light chunk ('OLDH', 208 bytes): the common 104-byte chunk header,
// then the transform flags, the light flags, the placement, colour, animator
// channel, radius and cone angles. The loader and the image writer share it.
// Ownership: plain values. Thread: any. Errors: none.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvChunkHeaderRecord.h"

// The light chunk behind the common 104-byte chunk header.
struct OvDefLightHeaderRecord
{
    OvChunkHeaderRecord m_Base;
    uint32_t m_uiTransformFlags;       // the OvDefTransformNode part's flags
    uint32_t m_uiLightFlags;           // the flag word above
    float m_afLocalMatrix[16];         // rows x, y, z, translation
    float m_afColour[4];               // red, green, blue, ShadowMul
    int32_t m_iAnimatorChannel;        // -1: none
    float m_fRadius;                   // metres
    float m_fInnerConeAngle;           // degrees, full cone
    float m_fOuterConeAngle;
};
static_assert(std::is_standard_layout_v<OvDefLightHeaderRecord>);
static_assert(std::is_trivially_copyable_v<OvDefLightHeaderRecord>);
static_assert(sizeof(OvDefLightHeaderRecord) == 208);
static_assert(offsetof(OvDefLightHeaderRecord, m_uiTransformFlags) == 104);
static_assert(offsetof(OvDefLightHeaderRecord, m_uiLightFlags) == 108);
static_assert(offsetof(OvDefLightHeaderRecord, m_afLocalMatrix) == 112);
static_assert(offsetof(OvDefLightHeaderRecord, m_afColour) == 176);
static_assert(offsetof(OvDefLightHeaderRecord, m_iAnimatorChannel) == 192);
static_assert(offsetof(OvDefLightHeaderRecord, m_fRadius) == 196);
static_assert(offsetof(OvDefLightHeaderRecord, m_fInnerConeAngle) == 200);
static_assert(offsetof(OvDefLightHeaderRecord, m_fOuterConeAngle) == 204);
inline constexpr uint32_t OV_DEF_LIGHT_HEADER_STORED_SIZE = sizeof(OvDefLightHeaderRecord);
