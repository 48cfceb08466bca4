#include "core/OvUtil.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "core/OvRGBA.h"
#include "core/OvfRGBA.h"

int CopyStringLimited(char* pcDest, const char* pcSource, int iMaxLength)
{
    if (pcDest == nullptr)
        return 0;
    size_t uLength = pcSource != nullptr ? std::strlen(pcSource) : 0;
    if (iMaxLength >= 0 && uLength > size_t(iMaxLength))
        uLength = size_t(iMaxLength);
    if (uLength != 0)
        std::memcpy(pcDest, pcSource, uLength);
    pcDest[uLength] = '\0';
    return int(uLength) + 1;
}

bool IsValidFloat(uint32_t uiBits)
{
    // All exponent bits set is an infinity or a NaN.
    const bool bSuspicious =
        (uiBits & 0x7FFF0000u) > 0x7F7FFFFFu || uiBits == 0xCDCDCDCDu || uiBits == 0xFEFEFEFEu;
    if (!bSuspicious)
        return true;
    PrintFloatBits(std::bit_cast<float>(uiBits), nullptr);
    return false;
}

bool IsValidFloatValue(float fValue)
{
    return IsValidFloat(std::bit_cast<uint32_t>(fValue));
}

void PrintFloatBits(float fValue, const char* pcLabel)
{
    // Printed straight to the stream rather than through a fixed line buffer, so a
    // long label or a large value cannot overrun anything.
    const int32_t iBits = std::bit_cast<int32_t>(fValue);
    if (pcLabel != nullptr)
        std::printf("[%s]Float: %f [%d]\n", pcLabel, double(fValue), iBits);
    else
        std::printf("Float: %f [%d]\n", double(fValue), iBits);
    std::fflush(stdout);
}

uint32_t TruncateToUnsigned(float fValue)
{
    // Written so that NaN fails the first test.
    if (!(fValue > 0.0f))
        return 0;
    if (fValue >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return uint32_t(fValue);
}

void PackColour(OvRGBA* pDest, const OvfRGBA& colour)
{
    if (pDest == nullptr)
        return;
    *pDest = OvRGBA(uint8_t(TruncateToUnsigned(colour.r)), uint8_t(TruncateToUnsigned(colour.g)),
                    uint8_t(TruncateToUnsigned(colour.b)), uint8_t(TruncateToUnsigned(colour.a)));
}
