/*
 * Formats memory as hex text, building each line in a local buffer and printing it with one call.
 */
#include "core/OvHexDump.h"

#include <algorithm>

#include "core/OvFile.h"

void HexDump(OvFile* pFile, const void* pData, size_t size1, size_t size2)
{
    const size_t n = std::min(size1, size2);
    if (n == 0 || !pFile || !pData)
        return;

    static const char kDigits[] = "0123456789ABCDEF";
    const unsigned char* pBytes = static_cast<const unsigned char*>(pData);
    // Six characters of offset, 16 groups of three and 16 text characters make 6 + 48 + 16 = 70;
    // the buffer has one more for the terminator. A wider layout needs a larger value here.
    constexpr int kLineLength = 70;
    char line[kLineLength + 1];

    for (size_t i = 0; i < n; i += 16)
    {
        char* p = line;
        // Offsets wrap after 64 KB: 0x12340 is printed as 2340, highest digit first.
        const unsigned int uiOffset = static_cast<unsigned int>(i & 0xFFFF);
        for (int shift = 12; shift >= 0; shift -= 4)
            *p++ = kDigits[(uiOffset >> shift) & 0xF];
        *p++ = ':';
        *p++ = ' ';
        for (size_t j = 0; j < 16; ++j)
        {
            if (i + j < n)
            {
                *p++ = kDigits[pBytes[i + j] >> 4];
                *p++ = kDigits[pBytes[i + j] & 0xF];
            }
            else
            {
                *p++ = ' ';
                *p++ = ' ';
            }
            *p++ = ' ';
        }
        for (size_t j = 0; j < 16; ++j)
        {
            if (i + j >= n)
                *p++ = ' ';
            else if (pBytes[i + j] >= 32 && pBytes[i + j] <= 126)
                *p++ = static_cast<char>(pBytes[i + j]);
            else
                *p++ = '.';
        }
        *p = '\0';
        pFile->Printf("    %s\n", line);
    }
}
