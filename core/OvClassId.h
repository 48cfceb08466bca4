#pragma once
// OvClassId: a class's four-character id, stored as one 32-bit word whose bytes
// in memory are the four characters in text order, and compared as a word.
// A plain value. Thread: any. Errors: none.
#include <cstdint>

using OvClassId = uint32_t;

// The word whose memory bytes are the four characters (little-endian build).
constexpr OvClassId OvMakeClassId(const char (&acText)[5])
{
    return uint32_t(uint8_t(acText[0])) | (uint32_t(uint8_t(acText[1])) << 8) |
           (uint32_t(uint8_t(acText[2])) << 16) | (uint32_t(uint8_t(acText[3])) << 24);
}

// The default id of a class header that no class record has filled yet.
inline constexpr OvClassId OV_DEFAULT_CLASS_ID = OvMakeClassId("OVRT");
