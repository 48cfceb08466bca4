#pragma once
// OvResTextureRecord: the stored forms of textures in definition images: the
// texture chunk header ('OVTH', 124 bytes), the 48-byte texture-coordinate
// animation record it points at, and the texture resource object ('OVTR', 144
// bytes) whose pixel data lies in its own data block. Plain standard-layout
// records, read and checked as bytes and never cast to objects; the texture
// manager's classes are made from them (render/gl/OvResTextureHeader.h,
// render/gl/OvResTexture.h). Header-only, so the image writer can lay them out.
// Thread: any (plain data). Errors: none; the readers check every slot.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvChunkHeaderRecord.h"
#include "core/OvNodeBaseRecord.h"

// Texture-coordinate animation (little-endian).
struct OvTextureAnimationRecord
{
    uint16_t m_uiFirstFrame;
    uint16_t m_uiLastFrame;
    uint32_t m_uiFrameMode;       // bits 0-2: 1 ping-pong, 2 random, others loop
    float m_fPivotU;              // also the base U offset
    float m_fPivotV;
    float m_fScrollSpeedU;        // texture widths per second
    float m_fScrollSpeedV;
    float m_fScaleU;
    float m_fScaleV;
    float m_fFrameWidth;          // texels
    float m_fFrameHeight;
    float m_fFrameRate;           // frames per second
    float m_fRotationSpeed;       // turns per second
};
static_assert(std::is_standard_layout_v<OvTextureAnimationRecord>);
static_assert(std::is_trivially_copyable_v<OvTextureAnimationRecord>);
static_assert(sizeof(OvTextureAnimationRecord) == 48);
static_assert(offsetof(OvTextureAnimationRecord, m_uiFrameMode) == 4);
static_assert(offsetof(OvTextureAnimationRecord, m_fPivotU) == 8);
static_assert(offsetof(OvTextureAnimationRecord, m_fScrollSpeedU) == 16);
static_assert(offsetof(OvTextureAnimationRecord, m_fScaleU) == 24);
static_assert(offsetof(OvTextureAnimationRecord, m_fFrameWidth) == 32);
static_assert(offsetof(OvTextureAnimationRecord, m_fFrameRate) == 40);
static_assert(offsetof(OvTextureAnimationRecord, m_fRotationSpeed) == 44);

// The texture chunk header.
struct OvResTextureHeaderRecord
{
    OvChunkHeaderRecord m_Base;
    float m_fMipMapBias;
    uint32_t m_uiSamplerFlags;
    uint32_t m_uiBorderColour;           // OvRGBA bytes
    OvStoredPointer m_pAnimation;        // null: no animation; the second word is not read
};
static_assert(std::is_standard_layout_v<OvResTextureHeaderRecord>);
static_assert(std::is_trivially_copyable_v<OvResTextureHeaderRecord>);
static_assert(sizeof(OvResTextureHeaderRecord) == 124);
static_assert(offsetof(OvResTextureHeaderRecord, m_fMipMapBias) == 104);
static_assert(offsetof(OvResTextureHeaderRecord, m_uiSamplerFlags) == 108);
static_assert(offsetof(OvResTextureHeaderRecord, m_uiBorderColour) == 112);
static_assert(offsetof(OvResTextureHeaderRecord, m_pAnimation) == 116);

inline constexpr uint32_t OV_TEXTURE_HEADER_STORED_SIZE = sizeof(OvResTextureHeaderRecord);

// The texture resource object.
struct OvResTextureRecord
{
    OvNodeBaseRecord m_Node;
    uint32_t m_auiResourceWords[4];      // the resource-node part; not read from images
    uint32_t m_uiLevelsAndFrames;        // frames 0-15, separate images 16, levels 19-22, texel bytes 26-28
    uint16_t m_uiWidth;
    uint16_t m_uiHeight;
    uint32_t m_uiFormat;                 // format id 0-4 and flags
    uint32_t m_uiDataSize;               // bytes of pixel data, all levels, faces and frames
    uint32_t m_uiIdentityKey;
    uint32_t m_uiWord132;                // not read
    OvStoredPointer m_pData;             // pixel data inside the block; the second word is not read
};
static_assert(std::is_standard_layout_v<OvResTextureRecord>);
static_assert(std::is_trivially_copyable_v<OvResTextureRecord>);
static_assert(sizeof(OvResTextureRecord) == 144);
static_assert(offsetof(OvResTextureRecord, m_uiLevelsAndFrames) == 112);
static_assert(offsetof(OvResTextureRecord, m_uiWidth) == 116);
static_assert(offsetof(OvResTextureRecord, m_uiHeight) == 118);
static_assert(offsetof(OvResTextureRecord, m_uiFormat) == 120);
static_assert(offsetof(OvResTextureRecord, m_uiDataSize) == 124);
static_assert(offsetof(OvResTextureRecord, m_uiIdentityKey) == 128);
static_assert(offsetof(OvResTextureRecord, m_uiWord132) == 132);
static_assert(offsetof(OvResTextureRecord, m_pData) == 136);

inline constexpr uint32_t OV_RES_TEXTURE_STORED_SIZE = sizeof(OvResTextureRecord);

// Format word bits.
inline constexpr uint32_t OV_TF_ID_MASK = 0x1Fu;
inline constexpr uint32_t OV_TF_COMPRESSED = 0x400u;
inline constexpr uint32_t OV_TF_RENDER_TARGET = 0x2000u;
inline constexpr uint32_t OV_TF_FORCE_FILTER = 0x4000u;
inline constexpr uint32_t OV_TF_CUBE_MAP = 0x8000u;
inline constexpr uint32_t OV_TF_SINGLE_LEVEL_A = 0x40000u;
inline constexpr uint32_t OV_TF_COMPRESSED_ALPHA = 0x200000u;   // DXT5 rather than DXT3
inline constexpr uint32_t OV_TF_SINGLE_LEVEL_B = 0x800000u;
inline constexpr uint32_t OV_TF_CUBE_MAP_ENABLE = 0x4000000u;
inline constexpr uint32_t OV_TF_DEPTH = 0x10000000u;
inline constexpr uint32_t OV_TF_LINEAR = 0x20000000u;

// Level and frame word bits.
inline constexpr uint32_t OV_TLF_FRAME_MASK = 0xFFFFu;
inline constexpr uint32_t OV_TLF_SEPARATE_FRAMES = 0x10000u;
inline constexpr uint32_t OV_TLF_ALPHA = 0x20000u;
inline constexpr uint32_t OV_TLF_LEVEL_SHIFT = 19;
inline constexpr uint32_t OV_TLF_LEVEL_MASK = 0xFu << OV_TLF_LEVEL_SHIFT;
inline constexpr uint32_t OV_TLF_TEXEL_BYTES_SHIFT = 26;
inline constexpr uint32_t OV_TLF_TEXEL_BYTES_MASK = 0x7u << OV_TLF_TEXEL_BYTES_SHIFT;

// Sampler flags.
inline constexpr uint32_t OV_SAMPLER_DEFAULT = 330;           // 0x14A: filters 2, 2, 0; wraps 1, 1
inline constexpr uint32_t OV_SAMPLER_FILTER_MASK = 0x3Fu;      // min 0-1, mag 2-3, mip 4-5
inline constexpr uint32_t OV_SAMPLER_WRAP_MASK = 0x3C0u;       // U 6-7, V 8-9 (3 = border colour)
inline constexpr uint32_t OV_SAMPLER_CAMERA_ALIGNED = 0x400u;
inline constexpr uint32_t OV_SAMPLER_NEGATE_V = 0x800u;
