#pragma once
// OvDefTransformNodeRecord: the stored form of a transform definition in
// definition images, 304 bytes: the definition's 208 bytes, then the transform
// fields, the matrix on a 16-byte boundary. Definitions of placed classes continue
// at offset 304. A plain standard-layout record: read and checked as bytes, never
// cast to a node; the loader makes an OvDefTransformNode from it.
// Thread: any (plain data). Errors: none; the image reader validates every slot.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvDefNodeRecord.h"

struct OvDefTransformNodeRecord
{
    OvDefNodeRecord m_Def;
    uint32_t m_uiOvDefTransformFlags;      // FaceCamera, InheretTransform, HasLod, IsALod, ChildrenFaceCamera
    uint32_t m_auiPad0[3];                 // zero: aligns the matrix
    float m_afLocalToWorld[4][4];          // row after row
    int32_t m_iAnimatorControlChannelIndex;
    int32_t m_iSecondChannelIndex;
    uint32_t m_uiActive;
    uint32_t m_uiPad1;                     // zero
};

static_assert(std::is_standard_layout_v<OvDefTransformNodeRecord>);
static_assert(std::is_trivially_copyable_v<OvDefTransformNodeRecord>);
static_assert(sizeof(OvDefTransformNodeRecord) == 304);
static_assert(offsetof(OvDefTransformNodeRecord, m_uiOvDefTransformFlags) == 208);
static_assert(offsetof(OvDefTransformNodeRecord, m_afLocalToWorld) == 224);
static_assert(offsetof(OvDefTransformNodeRecord, m_iAnimatorControlChannelIndex) == 288);
static_assert(offsetof(OvDefTransformNodeRecord, m_iSecondChannelIndex) == 292);
static_assert(offsetof(OvDefTransformNodeRecord, m_uiActive) == 296);

// Stored size of a transform definition, the object size of its class record.
inline constexpr uint32_t OV_DEF_TRANSFORM_NODE_STORED_SIZE = sizeof(OvDefTransformNodeRecord);
