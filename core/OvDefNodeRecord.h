#pragma once
// OvDefNodeRecord: the stored form of a definition node in definition images,
// 208 bytes: the node base's 96 bytes, then the definition's own fields. A plain
// standard-layout record: read and checked as bytes, never cast to a node; the
// loader makes an OvDefNode from it.
// Thread: any (plain data). Errors: none; the image reader validates every slot.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvNodeBaseRecord.h"

// A growable pointer array as images store it: its item storage is a pointer slot.
struct OvStoredPtrArray
{
    uint32_t m_uiCount;
    uint32_t m_uiCapacity;
    uint16_t m_uiGrowStep;
    uint16_t m_uiFlags;
    uint32_t m_uiReserved;          // zero
    OvStoredPointer m_ppItems;
};
static_assert(std::is_standard_layout_v<OvStoredPtrArray>);
static_assert(sizeof(OvStoredPtrArray) == 24);
static_assert(offsetof(OvStoredPtrArray, m_uiGrowStep) == 8);
static_assert(offsetof(OvStoredPtrArray, m_uiFlags) == 10);
static_assert(offsetof(OvStoredPtrArray, m_ppItems) == 16);

struct OvDefNodeRecord
{
    OvNodeBaseRecord m_Node;
    OvStoredPointer m_pNextDef;             // manager list links
    OvStoredPointer m_pPrevDef;
    OvStoredPointer m_pParentDef;           // definition tree links
    OvStoredPointer m_pFirstChildDef;
    OvStoredPointer m_pPrevSiblingDef;
    OvStoredPointer m_pNextSiblingDef;
    OvStoredPointer m_pAssociatedNode;      // the runtime resource
    OvStoredPtrArray m_Instances;           // count 0, no storage, grow step >= 1 in a usable image
    OvStoredPointer m_pChunkHeader;
    uint32_t m_uiReserved;
    uint32_t m_uiReservedHigh;              // zero
    uint32_t m_uiLastInstanceNumber;
    uint32_t m_uiImageVersion;              // in the root object of an image: the image version
    uint32_t m_auiReserved[2];
};

static_assert(std::is_standard_layout_v<OvDefNodeRecord>);
static_assert(std::is_trivially_copyable_v<OvDefNodeRecord>);
static_assert(sizeof(OvDefNodeRecord) == 208);
static_assert(offsetof(OvDefNodeRecord, m_pNextDef) == 96);
static_assert(offsetof(OvDefNodeRecord, m_pPrevDef) == 104);
static_assert(offsetof(OvDefNodeRecord, m_pParentDef) == 112);
static_assert(offsetof(OvDefNodeRecord, m_pFirstChildDef) == 120);
static_assert(offsetof(OvDefNodeRecord, m_pPrevSiblingDef) == 128);
static_assert(offsetof(OvDefNodeRecord, m_pNextSiblingDef) == 136);
static_assert(offsetof(OvDefNodeRecord, m_pAssociatedNode) == 144);
static_assert(offsetof(OvDefNodeRecord, m_Instances) == 152);
static_assert(offsetof(OvDefNodeRecord, m_Instances) + offsetof(OvStoredPtrArray, m_uiCapacity) == 156);
static_assert(offsetof(OvDefNodeRecord, m_Instances) + offsetof(OvStoredPtrArray, m_uiGrowStep) == 160);
static_assert(offsetof(OvDefNodeRecord, m_Instances) + offsetof(OvStoredPtrArray, m_uiFlags) == 162);
static_assert(offsetof(OvDefNodeRecord, m_Instances) + offsetof(OvStoredPtrArray, m_ppItems) == 168);
static_assert(offsetof(OvDefNodeRecord, m_pChunkHeader) == 176);
static_assert(offsetof(OvDefNodeRecord, m_uiReserved) == 184);
static_assert(offsetof(OvDefNodeRecord, m_uiLastInstanceNumber) == 192);
static_assert(offsetof(OvDefNodeRecord, m_uiImageVersion) == 196);

// Stored size of a definition, the object size of its class record.
inline constexpr uint32_t OV_DEF_NODE_STORED_SIZE = sizeof(OvDefNodeRecord);
