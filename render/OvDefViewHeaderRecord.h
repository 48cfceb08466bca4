#pragma once
// The stored chunk of the entities that render a view into a texture
// (reflectors 'ORDH', render targets 'OTDH'; 336 bytes): the projector chunk's
// layout, whose word at byte 256 holds the reflector flags or the render
// target's update word. The loader and the image writer share it.
// Ownership: plain values. Thread: any. Errors: none.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvChunkHeaderRecord.h"
#include "world/OvScatterRecord.h"

struct OvDefViewHeaderRecord
{
    OvChunkHeaderRecord m_Base;
    uint32_t m_uiTransformFlags;       // m_uiOvDefTransformFlags
    int32_t m_iAnimatorChannel;        // m_iAnimatorControlChannelIndex
    float m_afLocalMatrix[16];         // rows x, y, z, translation
    float m_afProjection[4];           // first angle, second angle (degrees), near, far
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
    uint32_t m_uiViewWord;             // reflector flags or render-target update word
    uint8_t m_aNotRead260[12];
    OvScatterRecord m_Scatter;
};
static_assert(std::is_standard_layout_v<OvDefViewHeaderRecord>);
static_assert(std::is_trivially_copyable_v<OvDefViewHeaderRecord>);
static_assert(sizeof(OvDefViewHeaderRecord) == 336);
static_assert(offsetof(OvDefViewHeaderRecord, m_uiTransformFlags) == 104);
static_assert(offsetof(OvDefViewHeaderRecord, m_iAnimatorChannel) == 108);
static_assert(offsetof(OvDefViewHeaderRecord, m_afLocalMatrix) == 112);
static_assert(offsetof(OvDefViewHeaderRecord, m_afProjection) == 176);
static_assert(offsetof(OvDefViewHeaderRecord, m_iLodIndex) == 192);
static_assert(offsetof(OvDefViewHeaderRecord, m_uiLodWord) == 212);
static_assert(offsetof(OvDefViewHeaderRecord, m_fFogNear) == 224);
static_assert(offsetof(OvDefViewHeaderRecord, m_fFogColourA) == 252);
static_assert(offsetof(OvDefViewHeaderRecord, m_uiViewWord) == 256);
static_assert(offsetof(OvDefViewHeaderRecord, m_Scatter) == 272);
inline constexpr uint32_t OV_DEF_VIEW_HEADER_STORED_SIZE = sizeof(OvDefViewHeaderRecord);
