#pragma once
// OvAnimRecords: the stored layouts of animation data in definition images: the
// anim-stream chunk header ('OADH', 136 bytes), the stream resource ('OARN', 128
// bytes), its stream-channel records (24 bytes), curves (16 bytes) and keys (8 or
// 16 bytes), and the rig chunk of an animator ('OVAD', 208 bytes) with its links.
//
// Plain standard-layout records pinned with static_assert: the loader reads them
// as bytes through the checked block view and never casts image bytes to a node.
// Pointer fields are eight-byte slots that hold a relocated address; every slot,
// count and offset is checked against its block before use.
//
// The run-time forms of a stream-channel record and of a curve (OvDefAnimStream,
// OvAnimCurve) keep the stored layout but hold real pointers into memory that the
// resource owns, so sampling walks them directly.
// Thread: any (plain data). Errors: none here.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvChunkHeaderRecord.h"
#include "core/OvNodeBaseRecord.h"

// --- Keys and curves -------------------------------------------------------------------------

struct OvAnimKey8
{
    float m_fTime;   // seconds
    float m_fValue;
};
static_assert(sizeof(OvAnimKey8) == 8);

// Key flags of a 16-byte key (bits 0-2): the way from this key to the next.
inline constexpr uint32_t OV_KEY16_LINEAR = 0;
inline constexpr uint32_t OV_KEY16_HOLD = 1;      // this key's value
inline constexpr uint32_t OV_KEY16_NEXT = 2;      // the next key's value
inline constexpr uint32_t OV_KEY16_WAY_MASK = 7;  // 3 to 7: nothing is written

struct OvAnimKey16
{
    float m_fTime;
    float m_fValue;
    uint32_t m_uiFlags;
    uint32_t m_uiReserved;
};
static_assert(sizeof(OvAnimKey16) == 16);

// Curve flags: bits 0-5 the mode, bits 6-10 the key format.
inline constexpr uint32_t OV_CURVE_MODE_MASK = 0x3Fu;
inline constexpr uint32_t OV_CURVE_MODE_STEP = 5;
inline constexpr uint32_t OV_CURVE_FORMAT_SHIFT = 6;
inline constexpr uint32_t OV_CURVE_FORMAT_MASK = 0x7C0u;
inline constexpr uint32_t OV_CURVE_FORMAT_KEY8 = 0;
inline constexpr uint32_t OV_CURVE_FORMAT_KEY16 = 1;
// Words of a channel state a curve may animate: 0 to 19, never the flags word 7.
inline constexpr uint32_t OV_CHANNEL_STATE_WORDS = 20;
inline constexpr uint32_t OV_CHANNEL_STATE_FLAGS_WORD = 7;

// A curve as it lies in an image.
struct OvAnimCurveRecord
{
    uint16_t m_uiChannelWord;
    uint16_t m_uiKeyCount;
    uint32_t m_uiFlags;
    OvStoredPointer m_pKeys;
};
static_assert(std::is_standard_layout_v<OvAnimCurveRecord>);
static_assert(sizeof(OvAnimCurveRecord) == 16);
static_assert(offsetof(OvAnimCurveRecord, m_uiKeyCount) == 2);
static_assert(offsetof(OvAnimCurveRecord, m_uiFlags) == 4);
static_assert(offsetof(OvAnimCurveRecord, m_pKeys) == 8);

// A curve in memory: the stored layout with the keys' address.
struct OvAnimCurve
{
    uint16_t m_uiChannelWord;
    uint16_t m_uiKeyCount;
    uint32_t m_uiFlags;
    const void* m_pKeys;      // OvAnimKey8[] or OvAnimKey16[] by the format

    uint32_t GetMode() const { return m_uiFlags & OV_CURVE_MODE_MASK; }
    uint32_t GetFormat() const { return (m_uiFlags & OV_CURVE_FORMAT_MASK) >> OV_CURVE_FORMAT_SHIFT; }
    bool IsStep() const { return GetMode() == OV_CURVE_MODE_STEP; }
    // A curve the samplers evaluate: 8- or 16-byte keys, at least one key, and a
    // channel word that names a value word (below 20, not the flags word).
    bool IsUsable() const
    {
        const uint32_t uiFormat = GetFormat();
        return (uiFormat == OV_CURVE_FORMAT_KEY8 || uiFormat == OV_CURVE_FORMAT_KEY16) && m_uiKeyCount != 0 &&
               m_pKeys && m_uiChannelWord < OV_CHANNEL_STATE_WORDS && m_uiChannelWord != OV_CHANNEL_STATE_FLAGS_WORD;
    }
    const OvAnimKey8* Keys8() const { return static_cast<const OvAnimKey8*>(m_pKeys); }
    const OvAnimKey16* Keys16() const { return static_cast<const OvAnimKey16*>(m_pKeys); }
};
static_assert(std::is_standard_layout_v<OvAnimCurve>);
static_assert(sizeof(OvAnimCurve) == 16);
static_assert(offsetof(OvAnimCurve, m_uiFlags) == 4);
static_assert(offsetof(OvAnimCurve, m_pKeys) == 8);

// --- Stream-channel records ------------------------------------------------------------------

struct OvDefAnimStreamRecord
{
    uint32_t m_uiDispatchWord;   // stale in an image; never read or written
    uint32_t m_uiReserved4;
    uint16_t m_uiCurveCount;
    uint8_t m_auiReserved10[6];
    OvStoredPointer m_pCurves;   // OvAnimCurveRecord[curve count]
};
static_assert(std::is_standard_layout_v<OvDefAnimStreamRecord>);
static_assert(sizeof(OvDefAnimStreamRecord) == 24);
static_assert(offsetof(OvDefAnimStreamRecord, m_uiCurveCount) == 8);
static_assert(offsetof(OvDefAnimStreamRecord, m_pCurves) == 16);

// --- The resource -----------------------------------------------------------------------------

struct OvResAnimStreamRecord
{
    OvNodeBaseRecord m_Node;
    OvStoredPointer m_pOwner;        // the owning definition; set at load, not stored
    uint32_t m_auiResNode[2];        // rest of the resource base, not read
    OvStoredPointer m_pRecords;      // OvDefAnimStreamRecord[record count]
    uint32_t m_uiRecordCount;        // this engine's use of a reserved word: the records' count
    uint32_t m_uiReserved;
};
static_assert(std::is_standard_layout_v<OvResAnimStreamRecord>);
static_assert(sizeof(OvResAnimStreamRecord) == 128);
static_assert(offsetof(OvResAnimStreamRecord, m_pOwner) == 96);
static_assert(offsetof(OvResAnimStreamRecord, m_pRecords) == 112);
static_assert(offsetof(OvResAnimStreamRecord, m_uiRecordCount) == 120);
inline constexpr uint32_t OV_RES_ANIM_STREAM_STORED_SIZE = sizeof(OvResAnimStreamRecord);

// --- The anim-stream chunk header ------------------------------------------------------------

// Stream flags (header +132, the definition's m_uiFlags).
inline constexpr uint32_t OV_STREAM_PLAY_LOOPED = 0x1u;
inline constexpr uint32_t OV_STREAM_AUTO_PLAY = 0x2u;

struct OvDefAnimHeaderRecord
{
    OvChunkHeaderRecord m_Base;
    float m_fStartTime;
    float m_fEndTime;
    float m_fDuration;
    float m_fLoopTime;
    OvStoredPointer m_pChannelMap;   // uint16_t[count]; null for none
    uint32_t m_uiCount;              // stream channels (AnimStreamTotal)
    uint32_t m_uiFlags;              // OV_STREAM_* bits
};
static_assert(std::is_standard_layout_v<OvDefAnimHeaderRecord>);
static_assert(sizeof(OvDefAnimHeaderRecord) == 136);
static_assert(offsetof(OvDefAnimHeaderRecord, m_fStartTime) == 104);
static_assert(offsetof(OvDefAnimHeaderRecord, m_fEndTime) == 108);
static_assert(offsetof(OvDefAnimHeaderRecord, m_fDuration) == 112);
static_assert(offsetof(OvDefAnimHeaderRecord, m_fLoopTime) == 116);
static_assert(offsetof(OvDefAnimHeaderRecord, m_pChannelMap) == 120);
static_assert(offsetof(OvDefAnimHeaderRecord, m_uiCount) == 128);
static_assert(offsetof(OvDefAnimHeaderRecord, m_uiFlags) == 132);
inline constexpr uint32_t OV_DEF_ANIM_HEADER_STORED_SIZE = sizeof(OvDefAnimHeaderRecord);

// Map entry of a stream channel that drives no animator channel.
inline constexpr uint16_t OV_CHANNEL_MAP_NONE = 0xFFFFu;

// --- The rig chunk ------------------------------------------------------------------------------

// Link flags of a rig channel.
inline constexpr uint32_t OV_LINK_BONE = 0x10000u;      // bit 16: extends the bound ("B")
inline constexpr uint32_t OV_LINK_SPECIAL = 0x40000u;   // bit 18: single-curve sampling ("D")

struct OvAnimatorLink
{
    uint32_t m_uiFlags;
    int32_t m_iParent;    // -1: a root
};
static_assert(sizeof(OvAnimatorLink) == 8);

struct OvDefAnimatorHeaderRecord
{
    OvChunkHeaderRecord m_Base;
    int32_t m_iControlChannel;        // the animator's own channel, -1 for none
    uint32_t m_uiTransformFlags;      // default 2, InheretTransform
    float m_afLocalMatrix[16];        // row-major, row 3 the translation
    OvStoredPointer m_pBindMatrices;  // float[16] per channel
    OvStoredPointer m_pLinks;         // OvAnimatorLink per channel and extra
    OvStoredPointer m_pNames;         // a text slot per channel and extra
    uint32_t m_uiChannelCount;
    uint16_t m_uiExtraCount;
    uint16_t m_uiGroupCount;
};
static_assert(std::is_standard_layout_v<OvDefAnimatorHeaderRecord>);
static_assert(sizeof(OvDefAnimatorHeaderRecord) == 208);
static_assert(offsetof(OvDefAnimatorHeaderRecord, m_iControlChannel) == 104);
static_assert(offsetof(OvDefAnimatorHeaderRecord, m_uiTransformFlags) == 108);
static_assert(offsetof(OvDefAnimatorHeaderRecord, m_afLocalMatrix) == 112);
static_assert(offsetof(OvDefAnimatorHeaderRecord, m_pBindMatrices) == 176);
static_assert(offsetof(OvDefAnimatorHeaderRecord, m_pLinks) == 184);
static_assert(offsetof(OvDefAnimatorHeaderRecord, m_pNames) == 192);
static_assert(offsetof(OvDefAnimatorHeaderRecord, m_uiChannelCount) == 200);
static_assert(offsetof(OvDefAnimatorHeaderRecord, m_uiExtraCount) == 204);
static_assert(offsetof(OvDefAnimatorHeaderRecord, m_uiGroupCount) == 206);
inline constexpr uint32_t OV_DEF_ANIMATOR_HEADER_STORED_SIZE = sizeof(OvDefAnimatorHeaderRecord);
