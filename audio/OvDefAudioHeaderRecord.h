#pragma once
// OvDefAudioHeaderRecord: the stored form of the audio chunk header ('OAUH', 192
// bytes) in definition images: the 104-byte chunk-header base, the transform flags
// (bit 0 becomes InheretTransform), the placement and the animator channel. The
// audio settings travel in the base's attribute chunks. A plain standard-layout
// record, read and checked as bytes and never cast to an object; header-only, so
// the image writer can lay it out.
// Thread: any (plain data). Errors: none.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvChunkHeaderRecord.h"

struct OvDefAudioHeaderRecord
{
    OvChunkHeaderRecord m_Base;
    uint32_t m_uiTransformFlags;     // bit 0: InheretTransform; the other bits are not read
    uint32_t m_uiReserved108;
    float m_afLocalMatrix[16];       // rows x, y, z, translation
    int32_t m_iAnimatorChannel;
    uint32_t m_auiReserved180[3];
};
static_assert(std::is_standard_layout_v<OvDefAudioHeaderRecord>);
static_assert(std::is_trivially_copyable_v<OvDefAudioHeaderRecord>);
static_assert(sizeof(OvDefAudioHeaderRecord) == 192);
static_assert(offsetof(OvDefAudioHeaderRecord, m_uiTransformFlags) == 104);
static_assert(offsetof(OvDefAudioHeaderRecord, m_afLocalMatrix) == 112);
static_assert(offsetof(OvDefAudioHeaderRecord, m_iAnimatorChannel) == 176);

inline constexpr uint32_t OV_DEF_AUDIO_HEADER_STORED_SIZE = sizeof(OvDefAudioHeaderRecord);
