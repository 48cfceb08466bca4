// "ovpack write" descriptions: parsed, then written to image bytes in memory.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pack/OvImageWriter.h"
#include "tools/pack/OvPackDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    OvImageWriter writer;
    std::string error;
    if (!OvParsePackDescription(std::string(reinterpret_cast<const char*>(pData), uiSize), writer, error))
        return 0;
    // The file-size knob pads on purpose; a fuzzed one may ask for gigabytes.
    if (writer.m_bSetFileSize && writer.m_uiFileSize > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes;
    writer.Write(bytes);
    return 0;
}
