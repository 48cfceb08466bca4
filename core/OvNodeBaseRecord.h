#pragma once
// OvNodeBaseRecord: the stored form of the node base in definition images, 96
// bytes of little-endian 32-bit words. Every node record of an image starts with
// it, followed by the fields of the node's classes, so its offsets are part of the
// image format. A plain standard-layout record: it is read and checked as bytes
// and never cast to a node; the loader makes an OvNodeBase from it.
// Thread: any (plain data). Errors: none; the image reader validates every slot.
#include <cstddef>
#include <cstdint>
#include <type_traits>

// An eight-byte pointer slot: the 32-bit pointer or image offset in the first
// word, a second word that is 0 in a relocated image and never read.
struct OvStoredPointer
{
    uint32_t m_uiValue;
    uint32_t m_uiHigh;
};
static_assert(sizeof(OvStoredPointer) == 8);

struct OvNodeBaseRecord
{
    OvStoredPointer m_OpTable;            // the class's operations (not meaningful on disk)
    uint32_t m_cClassId;                  // class header: class id
    uint32_t m_uiVersion;                 // class header: version
    uint32_t m_pOpTable;                  // class header: copy of the operation table
    uint32_t m_uiObjectSize;              // class header: object size in bytes
    OvStoredPointer m_pAttachedObject;    // first attached object
    OvStoredPointer m_pAttributeChunks;   // first attribute chunk
    OvStoredPointer m_pAttachedObject2;   // second attached object
    uint32_t m_uiBaseFlags;
    uint32_t m_uiId;                      // 'OVRT': no id
    OvStoredPointer m_pcName;             // name text
    OvStoredPointer m_pcTag;              // tag text
    uint32_t m_uiExtFlags;
    int32_t m_uiRefCount;
    uint32_t m_uiRelocCount;              // relocation entries of the loaded object
    uint32_t m_uiRelocTableOffset;        // byte offset of the relocation table from the object's start
    uint32_t m_uiReserved;                // not used
    int32_t m_iReserved;                  // -1, never read
};

static_assert(std::is_standard_layout_v<OvNodeBaseRecord>);
static_assert(std::is_trivially_copyable_v<OvNodeBaseRecord>);
static_assert(sizeof(OvNodeBaseRecord) == 96);
static_assert(offsetof(OvNodeBaseRecord, m_OpTable) == 0);
static_assert(offsetof(OvNodeBaseRecord, m_cClassId) == 8);
static_assert(offsetof(OvNodeBaseRecord, m_uiVersion) == 12);
static_assert(offsetof(OvNodeBaseRecord, m_pOpTable) == 16);
static_assert(offsetof(OvNodeBaseRecord, m_uiObjectSize) == 20);
static_assert(offsetof(OvNodeBaseRecord, m_pAttachedObject) == 24);
static_assert(offsetof(OvNodeBaseRecord, m_pAttributeChunks) == 32);
static_assert(offsetof(OvNodeBaseRecord, m_pAttachedObject2) == 40);
static_assert(offsetof(OvNodeBaseRecord, m_uiBaseFlags) == 48);
static_assert(offsetof(OvNodeBaseRecord, m_uiId) == 52);
static_assert(offsetof(OvNodeBaseRecord, m_pcName) == 56);
static_assert(offsetof(OvNodeBaseRecord, m_pcTag) == 64);
static_assert(offsetof(OvNodeBaseRecord, m_uiExtFlags) == 72);
static_assert(offsetof(OvNodeBaseRecord, m_uiRefCount) == 76);
static_assert(offsetof(OvNodeBaseRecord, m_uiRelocCount) == 80);
static_assert(offsetof(OvNodeBaseRecord, m_uiRelocTableOffset) == 84);
static_assert(offsetof(OvNodeBaseRecord, m_uiReserved) == 88);
static_assert(offsetof(OvNodeBaseRecord, m_iReserved) == 92);

// Stored size of the node base, the object size of its class record.
inline constexpr uint32_t OV_NODE_BASE_STORED_SIZE = sizeof(OvNodeBaseRecord);
