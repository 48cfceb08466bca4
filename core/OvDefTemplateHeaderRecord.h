#pragma once
// OvDefTemplateHeaderRecord: the stored form of a template chunk header in
// definition images, 120 bytes: the chunk header's 104 bytes, then the class id
// that chooses the source's manager, a word nothing reads and the pointer slot of
// the source's name. A plain standard-layout record: read and checked as bytes,
// never cast to a header; the loader makes an OvDefTemplateHeader from it.
// Thread: any (plain data). Errors: none; the image reader validates every slot.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvChunkHeaderRecord.h"

struct OvDefTemplateHeaderRecord
{
    OvChunkHeaderRecord m_Header;
    uint32_t m_uiTemplateManagerTypeId;   // class id listed by the source's manager
    uint32_t m_uiReserved;                // 0 in a new header; not read
    OvStoredPointer m_pcTemplateNodeName; // NUL-terminated name of the source
};

static_assert(std::is_standard_layout_v<OvDefTemplateHeaderRecord>);
static_assert(std::is_trivially_copyable_v<OvDefTemplateHeaderRecord>);
static_assert(sizeof(OvDefTemplateHeaderRecord) == 120);
static_assert(offsetof(OvDefTemplateHeaderRecord, m_uiTemplateManagerTypeId) == 104);
static_assert(offsetof(OvDefTemplateHeaderRecord, m_uiReserved) == 108);
static_assert(offsetof(OvDefTemplateHeaderRecord, m_pcTemplateNodeName) == 112);

// Stored size of a template chunk header, the object size of its class record.
inline constexpr uint32_t OV_DEF_TEMPLATE_HEADER_STORED_SIZE = sizeof(OvDefTemplateHeaderRecord);
