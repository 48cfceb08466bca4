#pragma once
// Chunk-header layouts of the world's classes for the image writer: the scene
// chunk ('OSDH', 208 bytes), the camera definition chunk ('OCEH', 224 bytes) and
// the camera instance chunk ('OCIH', 192 bytes). Each builder takes the stored
// record (only the bytes behind the 104-byte base are used; the writer lays out
// the base from the header's own fields) and answers a header description.
// Ownership: plain values. Thread: any. Errors: none.
#include <string>

#include "tools/pack/OvImageWriter.h"
#include "world/OvCameraHeaderRecords.h"
#include "world/OvDefSceneHeaderRecord.h"

OvPackHeader OvPackSceneHeader(const std::string& name, const OvDefSceneHeaderRecord& record);
OvPackHeader OvPackDefCameraHeader(const std::string& name, const OvDefCameraHeaderRecord& record);
OvPackHeader OvPackSgCameraHeader(const std::string& name, const OvSgCameraHeaderRecord& record);

// The bytes of a record behind its 104-byte base.
template <class Record>
std::vector<uint8_t> OvPackRecordTail(const Record& record)
{
    const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(pBytes + sizeof(OvChunkHeaderRecord), pBytes + sizeof(Record));
}

// The header description of a chunk record: its class, its definition's class,
// the name, the mask of the record's base and the bytes behind it; the flags
// stay the writer's defaults.
template <class Record>
OvPackHeader OvPackRecordHeader(OvClassId cClassId, OvClassId cDefClassId, const std::string& name,
                                const Record& record)
{
    OvPackHeader header;
    header.m_cClassId = cClassId;
    header.m_cDefClassId = cDefClassId;
    header.m_Name = name;
    header.m_uiMask = record.m_Base.m_uiMask;
    header.m_Extra = OvPackRecordTail(record);
    return header;
}

// The same with the base and extension flags of the record's base.
template <class Record>
OvPackHeader OvPackRecordHeaderWithFlags(OvClassId cClassId, OvClassId cDefClassId, const std::string& name,
                                         const Record& record)
{
    OvPackHeader header = OvPackRecordHeader(cClassId, cDefClassId, name, record);
    header.m_uiBaseFlags = record.m_Base.m_uiBaseFlags;
    header.m_uiExtFlags = record.m_Base.m_uiExtFlags;
    return header;
}
