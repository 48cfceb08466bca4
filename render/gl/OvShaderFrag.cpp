/*
 * Turns printf-style arguments into strings of whatever length they need and appends them to
 * fragments. Both variadic functions go through FormatTextV, which does the sizing.
 */
#include "render/gl/OvShaderFrag.h"

#include <cstdio>

namespace HLSLBuilder
{
std::string FormatTextV(const char* pcFormat, va_list args)
{
    va_list copy;
    // The first pass uses up the copy, which leaves args unread for a second pass.
    va_copy(copy, args);
    char acSmall[1024];
    const int iLength = std::vsnprintf(acSmall, sizeof(acSmall), pcFormat, copy);
    va_end(copy);
    if (iLength < 0)
        return std::string();
    // 1,023 characters still fit with their terminator; 1,024 do not, and take the second pass
    // with a 1,025-byte string.
    if (size_t(iLength) < sizeof(acSmall))
        return std::string(acSmall, size_t(iLength));
    std::string text(size_t(iLength) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), pcFormat, args);
    text.resize(size_t(iLength));
    return text;
}

std::string FormatText(const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    std::string text = FormatTextV(pcFormat, args);
    va_end(args);
    return text;
}

void AppendFormat(ShaderFrag& rFrag, const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    const std::string text = FormatTextV(pcFormat, args);
    va_end(args);
    rFrag.Append(text.c_str());
}
}  // namespace HLSLBuilder
