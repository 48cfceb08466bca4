// Binary script chunks as string.dump writes them: read, passed through the
// code check, then run. An input that does not start with the escape byte is
// given one, so every run exercises the binary reader.
#include <vector>

#include "OvFuzzScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    if (uiSize > 0 && pData[0] == 27)
    {
        OvFuzzScript::Run(pData, uiSize);
        return 0;
    }
    std::vector<uint8_t> chunk(uiSize + 1, 27);
    std::copy(pData, pData + uiSize, chunk.begin() + 1);
    OvFuzzScript::Run(chunk.data(), chunk.size());
    return 0;
}
