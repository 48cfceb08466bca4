/*
 * Bounded helpers over C texts, where OrEmpty turns a null text into the empty one before the C
 * library sees it. The two formatting entries share one body: the variadic one only packs its
 * arguments for StringFormatV. Sizes count the terminator, and a null destination with a non-zero
 * size prints the failed expression and aborts.
 */
#include "core/OvCString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#define OV_CSTRING_ASSERT(expr) \
    ((expr) ? (void)0 : OvCStringAssertFailed(__FILE__, __LINE__, #expr))

namespace
{
[[noreturn]] void OvCStringAssertFailed(const char* pcFile, unsigned uiLine, const char* pcExpr)
{
    std::fprintf(stderr, "%s:%u: failed assertion `%s'\n", pcFile, uiLine, pcExpr);
    std::abort();
}

inline const char* OrEmpty(const char* pc) { return pc ? pc : ""; }
} // namespace

int IsDigitChar(int c)
{
    return c >= '0' && c <= '9' ? 1 : 0;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int StringCopy(char* pcDestination, size_t size, const char* pcSource)
{
    if (size == 0)
        return 0;
    OV_CSTRING_ASSERT(pcDestination != nullptr);
    // Reading stops after size - 1 characters, so the source needs no terminator within that
    // range. With size 4 and "abcdef" the length is 3 and the zero lands at index 3.
    const size_t length = strnlen(OrEmpty(pcSource), size - 1);
    // memmove, because source and destination may overlap.
    std::memmove(pcDestination, OrEmpty(pcSource), length);
    pcDestination[length] = 0;
    return 0;
}

int StringCompareNoCase(const char* pcA, const char* pcB)
{
    return strcasecmp(OrEmpty(pcA), OrEmpty(pcB));
}

int StringCompareNoCaseN(const char* pcA, const char* pcB, size_t n)
{
    return strncasecmp(OrEmpty(pcA), OrEmpty(pcB), n);
}

int StringFormat(char* pcBuffer, size_t size, const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    const int iResult = StringFormatV(pcBuffer, size, pcFormat, args);
    va_end(args);
    return iResult;
}

int StringFormatV(char* pcBuffer, size_t size, const char* pcFormat, va_list args)
{
    // Only measures: the buffer is not touched and may be null.
    if (size == 0)
        return std::vsnprintf(nullptr, 0, OrEmpty(pcFormat), args);
    OV_CSTRING_ASSERT(pcBuffer != nullptr);
    const int iResult = std::vsnprintf(pcBuffer, size, OrEmpty(pcFormat), args);
    // After a failed conversion the buffer's contents cannot be relied on, so it is made the empty
    // text.
    if (iResult < 0)
        pcBuffer[0] = 0;
    return iResult;
}

int StringReplaceAll(const char* pcSource, const char* pcSearch, const char* pcReplacement,
                     char* pcDestination, size_t size)
{
    if (!pcSource)
        return 1;
    OV_CSTRING_ASSERT(pcDestination != nullptr || size == 0);

    // Length 0 also stands for "never matches": strstr finds an empty text at p itself, and the
    // loop would then never advance.
    const size_t searchLength = pcSearch ? std::strlen(pcSearch) : 0;
    const char* pcWith = OrEmpty(pcReplacement);
    const size_t withLength = std::strlen(pcWith);

    size_t written = 0;
    const char* p = pcSource;
    for (;;)
    {
        const char* pcFound = searchLength ? std::strstr(p, pcSearch) : nullptr;
        if (!pcFound)
        {
            const size_t rest = std::strlen(p);
            // The tail is copied with its terminator. Replacing "-" by "++" in "a-b" has 3
            // characters written here and needs 3 + 1 + 1 = 5 bytes.
            if (written + rest + 1 > size)
                return 0;
            std::memcpy(pcDestination + written, p, rest + 1);
            return 1;
        }

        const size_t before = size_t(pcFound - p);
        // No terminator is counted yet; the next check reserves it together with the replacement.
        if (written + before > size)
            return 0;
        std::memcpy(pcDestination + written, p, before);
        written += before;
        if (written + withLength + 1 > size)
            return 0;
        std::memcpy(pcDestination + written, pcWith, withLength);
        written += withLength;
        pcDestination[written] = 0;
        // The search goes on in the source behind the match, so inserted text is not searched
        // again and replacing "a" by "aa" ends.
        p = pcFound + searchLength;
    }
}
