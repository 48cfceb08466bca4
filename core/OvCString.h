#pragma once
// Free functions over plain zero-terminated C texts: digit test, bounded copy,
// case-insensitive comparison, bounded formatting and replace-all into a buffer.
//
// Ownership: callers own every buffer; nothing is kept.
// Threads: any thread.
// Errors: a null text is taken as the empty text; writes never pass the given
// buffer size (a null buffer with a non-zero size fails an assertion).

#include <cstdarg>
#include <cstddef>

#include "core/OvString.h"

// 1 for the bytes '0'..'9', else 0.
int IsDigitChar(int c);

// The value of a hexadecimal digit (either case), or -1 for any other byte.
int HexDigitValue(char c);

// Copies at most size - 1 characters of source and always terminates; size 0
// writes nothing. Returns 0.
int StringCopy(char* pcDestination, size_t size, const char* pcSource);

// Case-insensitive comparisons (negative, 0 or positive), whole texts or at
// most n characters.
int StringCompareNoCase(const char* pcA, const char* pcB);
int StringCompareNoCaseN(const char* pcA, const char* pcB, size_t n);

// Bounded formatting: the result is cut to size - 1 characters and terminated
// (size 0 writes nothing). Returns the C library's result: the length the whole
// text would have.
int StringFormat(char* pcBuffer, size_t size, const char* pcFormat, ...) OV_PRINTF_FORMAT(3, 4);
int StringFormatV(char* pcBuffer, size_t size, const char* pcFormat, va_list args);

// Copies source into destination with every occurrence of search replaced.
// Answers 1 when the whole result and its terminator fit in size bytes, else 0
// (the destination then holds what was written so far). An empty search text
// matches nothing.
int StringReplaceAll(const char* pcSource, const char* pcSearch, const char* pcReplacement,
                     char* pcDestination, size_t size);
