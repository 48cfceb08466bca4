// "ovpack dump": the listing of whatever bytes an image file holds.
#include <cstdint>
#include <vector>

#include "tools/pack/OvImageDump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    const std::vector<uint8_t> bytes(pData, pData + uiSize);
    (void)OvDumpImage(bytes, "fuzz.Epc");
    return 0;
}
