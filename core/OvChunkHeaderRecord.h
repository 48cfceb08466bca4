#pragma once
// OvChunkHeaderRecord: the stored form of a chunk header in definition images,
// 104 bytes. Header classes of other subsystems continue at offset 104. A plain
// standard-layout record: read and checked as bytes, never cast to a header; the
// loader makes an OvChunkHeaderBase (or a derived header) from it.
// Thread: any (plain data). Errors: none; the image reader validates every slot.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvNodeBaseRecord.h"

struct OvChunkHeaderRecord
{
    uint32_t m_uiOpTableWord;          // replaced when the object is bound to its class
    uint32_t m_uiBindWord;             // set to 0 when the object is bound
    uint32_t m_cClassId;               // class header: the header's own class
    uint32_t m_uiVersion;
    uint32_t m_uiObjectWord;
    uint32_t m_uiObjectSize;
    uint32_t m_cDefClassId;            // class of the definition to create
    uint32_t m_uiDataOffset;           // image offset of the definition's data block, 0 for none
    OvStoredPointer m_pcName;
    OvStoredPointer m_pcTag;
    uint32_t m_uiWord48;               // not read by the engine; carried
    int32_t m_iParentIndex;            // header index of the parent definition, -1 for none
    uint32_t m_uiBaseFlags;
    uint32_t m_uiExtFlags;
    OvStoredPointer m_Slot64;          // zero; carried
    OvStoredPointer m_pDefNode;
    OvStoredPointer m_pNextHeader;
    OvStoredPointer m_pAttributeChunks;
    uint32_t m_uiMask;                 // carried unchanged (1023 in a new header)
    uint32_t m_uiWord100;              // not read by the engine; carried
};

static_assert(std::is_standard_layout_v<OvChunkHeaderRecord>);
static_assert(std::is_trivially_copyable_v<OvChunkHeaderRecord>);
static_assert(sizeof(OvChunkHeaderRecord) == 104);
static_assert(offsetof(OvChunkHeaderRecord, m_uiBindWord) == 4);
static_assert(offsetof(OvChunkHeaderRecord, m_cClassId) == 8);
static_assert(offsetof(OvChunkHeaderRecord, m_uiVersion) == 12);
static_assert(offsetof(OvChunkHeaderRecord, m_uiObjectWord) == 16);
static_assert(offsetof(OvChunkHeaderRecord, m_uiObjectSize) == 20);
static_assert(offsetof(OvChunkHeaderRecord, m_cDefClassId) == 24);
static_assert(offsetof(OvChunkHeaderRecord, m_uiDataOffset) == 28);
static_assert(offsetof(OvChunkHeaderRecord, m_pcName) == 32);
static_assert(offsetof(OvChunkHeaderRecord, m_pcTag) == 40);
static_assert(offsetof(OvChunkHeaderRecord, m_uiWord48) == 48);
static_assert(offsetof(OvChunkHeaderRecord, m_iParentIndex) == 52);
static_assert(offsetof(OvChunkHeaderRecord, m_uiBaseFlags) == 56);
static_assert(offsetof(OvChunkHeaderRecord, m_uiExtFlags) == 60);
static_assert(offsetof(OvChunkHeaderRecord, m_Slot64) == 64);
static_assert(offsetof(OvChunkHeaderRecord, m_pDefNode) == 72);
static_assert(offsetof(OvChunkHeaderRecord, m_pNextHeader) == 80);
static_assert(offsetof(OvChunkHeaderRecord, m_pAttributeChunks) == 88);
static_assert(offsetof(OvChunkHeaderRecord, m_uiMask) == 96);
static_assert(offsetof(OvChunkHeaderRecord, m_uiWord100) == 100);

// Stored size of a chunk header, the object size of its class record.
inline constexpr uint32_t OV_CHUNK_HEADER_STORED_SIZE = sizeof(OvChunkHeaderRecord);
