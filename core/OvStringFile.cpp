/*
 * Appends raw bytes and formatted text to one growing string, in call order.
 */
#include "core/OvStringFile.h"

#include <cstdio>

bool OvStringFile::WriteCount(uint32_t uiSize, const void* pBuffer, uint32_t& uiCount)
{
    m_Text.append(static_cast<const char*>(pBuffer), uiSize);
    uiCount = uiSize;
    return true;
}

int OvStringFile::VPrintf(const char* pcFormat, va_list args)
{
    // Measuring consumes a va_list, so it runs on a copy and args stays fresh for the writing
    // pass.
    va_list copy;
    va_copy(copy, args);
    const int iLength = std::vsnprintf(nullptr, 0, pcFormat, copy);
    va_end(copy);
    if (iLength <= 0)
        return iLength;
    const size_t uiStart = m_Text.size();
    // The extra byte holds vsnprintf's terminator and is then cut off: "abc" grows the text by 4,
    // then shrinks it to 3.
    m_Text.resize(uiStart + size_t(iLength) + 1);
    std::vsnprintf(&m_Text[uiStart], size_t(iLength) + 1, pcFormat, args);
    m_Text.resize(uiStart + size_t(iLength));
    return iLength;
}
