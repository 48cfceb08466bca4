// Script source text: compiled and run with the standard libraries a game
// script has (Lua 5.1 with this engine's changes).
#include "OvFuzzScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    OvFuzzScript::Run(pData, uiSize);
    return 0;
}
