#pragma once
// OvSgTransformNodeRecord: the stored layout of a transform instance, 656 bytes:
// the instance's 240 bytes, then the transform fields with every pointer in an
// eight-byte slot and every matrix and vector on a 16-byte boundary. The class
// record's object size and the sizes of derived instance classes (which continue
// at offset 656) are taken from it. A plain standard-layout record; no node is
// ever cast from it.
// Thread: any (plain data). Errors: none.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvNodeBaseRecord.h"

// Stored size of a plain instance (OvSgNode).
inline constexpr uint32_t OV_SG_NODE_RECORD_SIZE = 240;

struct OvSgTransformNodeRecord
{
    uint8_t m_auiSgNode[OV_SG_NODE_RECORD_SIZE];  // the instance's own stored block
    float m_afLocalToWorld[4][4];
    float m_afWorldMatrix[2][4][4];               // one per frame buffer
    OvStoredPointer m_pAnimator;
    int32_t m_iReserved;                          // -1
    float m_fLodNear;
    float m_fLodFar;
    uint32_t m_uiPad0;
    OvStoredPointer m_pFirstLod;
    OvStoredPointer m_pCurrentLod;
    OvStoredPointer m_pSavedParent;
    int32_t m_iSavedChannel;
    uint32_t m_uiSavedTransformFlags;
    uint32_t m_auiPad1[2];
    float m_afSavedLocalToWorld[4][4];
    float m_afRotation[4];                        // x, y, z and a padding word
    float m_afScale[4];
    float m_afTranslate[4];
    float m_afShear[4];
    uint32_t m_uiTransformFlags;
    uint16_t m_uiFaceCameraOverride;
    uint16_t m_uiChildrenFaceCameraOverride;
    int32_t m_iAnimatorControlChannelIndex;
    int32_t m_iSecondChannelIndex;
    uint32_t m_uiActive;
    uint32_t m_uiWorldMatrixState;
    OvStoredPointer m_pTransformAncestor;
};

static_assert(std::is_standard_layout_v<OvSgTransformNodeRecord>);
static_assert(std::is_trivially_copyable_v<OvSgTransformNodeRecord>);
static_assert(sizeof(OvSgTransformNodeRecord) == 656);
static_assert(offsetof(OvSgTransformNodeRecord, m_afLocalToWorld) == 240);
static_assert(offsetof(OvSgTransformNodeRecord, m_afWorldMatrix) == 304);
static_assert(offsetof(OvSgTransformNodeRecord, m_pAnimator) == 432);
static_assert(offsetof(OvSgTransformNodeRecord, m_fLodNear) == 444);
static_assert(offsetof(OvSgTransformNodeRecord, m_fLodFar) == 448);
static_assert(offsetof(OvSgTransformNodeRecord, m_pFirstLod) == 456);
static_assert(offsetof(OvSgTransformNodeRecord, m_pSavedParent) == 472);
static_assert(offsetof(OvSgTransformNodeRecord, m_iSavedChannel) == 480);
static_assert(offsetof(OvSgTransformNodeRecord, m_afSavedLocalToWorld) == 496);
static_assert(offsetof(OvSgTransformNodeRecord, m_afRotation) == 560);
static_assert(offsetof(OvSgTransformNodeRecord, m_afShear) == 608);
static_assert(offsetof(OvSgTransformNodeRecord, m_uiTransformFlags) == 624);
static_assert(offsetof(OvSgTransformNodeRecord, m_uiFaceCameraOverride) == 628);
static_assert(offsetof(OvSgTransformNodeRecord, m_iAnimatorControlChannelIndex) == 632);
static_assert(offsetof(OvSgTransformNodeRecord, m_uiWorldMatrixState) == 644);
static_assert(offsetof(OvSgTransformNodeRecord, m_pTransformAncestor) == 648);

// Stored size of a transform instance, the object size of its class record.
inline constexpr uint32_t OV_SG_TRANSFORM_NODE_STORED_SIZE = sizeof(OvSgTransformNodeRecord);
