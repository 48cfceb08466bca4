#pragma once
// The stored forms of the camera chunks in definition images: the camera
// definition chunk (224 bytes) and the camera instance chunk (192 bytes),
// little-endian. Plain standard-layout records, read and checked as bytes and
// never cast to headers; the image writer builds them for fixtures.
// Thread: any (plain data). Errors: none.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvChunkHeaderRecord.h"

// The stored camera definition chunk, 224 bytes.
struct OvDefCameraHeaderRecord
{
    OvChunkHeaderRecord m_Base;
    uint32_t m_uiWord104;
    float m_fVertFov;
    float m_fHorizFov;
    float m_fNearZ;
    float m_fFarZ;
    float m_fWidthToHeight;
    uint32_t m_uiTransformFlags;
    uint32_t m_auiWords132[3];
    float m_afLocal[4][4];
    int32_t m_iAnimatorChannel;
    uint32_t m_uiPerspective;
    float m_fOrthoScaleX;
    float m_fOrthoScaleY;
};
static_assert(std::is_standard_layout_v<OvDefCameraHeaderRecord>);
static_assert(sizeof(OvDefCameraHeaderRecord) == 224);
static_assert(offsetof(OvDefCameraHeaderRecord, m_fVertFov) == 108);
static_assert(offsetof(OvDefCameraHeaderRecord, m_fWidthToHeight) == 124);
static_assert(offsetof(OvDefCameraHeaderRecord, m_uiTransformFlags) == 128);
static_assert(offsetof(OvDefCameraHeaderRecord, m_afLocal) == 144);
static_assert(offsetof(OvDefCameraHeaderRecord, m_iAnimatorChannel) == 208);
static_assert(offsetof(OvDefCameraHeaderRecord, m_fOrthoScaleY) == 220);

// The stored camera instance chunk, 192 bytes.
struct OvSgCameraHeaderRecord
{
    OvChunkHeaderRecord m_Base;
    uint32_t m_auiWords104[2];
    float m_afLocal[4][4];
    uint32_t m_uiWord176;
    float m_fFov;
    float m_fNearZ;
    float m_fFarZ;
};
static_assert(std::is_standard_layout_v<OvSgCameraHeaderRecord>);
static_assert(sizeof(OvSgCameraHeaderRecord) == 192);
static_assert(offsetof(OvSgCameraHeaderRecord, m_afLocal) == 112);
static_assert(offsetof(OvSgCameraHeaderRecord, m_fFov) == 180);
static_assert(offsetof(OvSgCameraHeaderRecord, m_fFarZ) == 188);

inline constexpr uint32_t OV_DEF_CAMERA_HEADER_STORED_SIZE = 224;
inline constexpr uint32_t OV_SG_CAMERA_HEADER_STORED_SIZE = 192;
