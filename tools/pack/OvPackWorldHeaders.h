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
