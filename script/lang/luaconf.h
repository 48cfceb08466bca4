// luaconf.h - build-time configuration of the script runtime.
//
// Fixes the number types, the numeric text formats and the limits the runtime
// is built with. The runtime keeps the rules of the 32-bit program it replaces
// on this 64-bit build: API integers are 32-bit, and every double-to-integer
// conversion checks its range first (an out-of-range conversion is undefined
// in C++). Header only; no state, no threads, no errors.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The type of numbers in scripts: a 64-bit IEEE double.
#define LUA_NUMBER double
// The type of API integers and table indices: a signed 32-bit integer.
#define LUA_INTEGER int32_t

// Text of a number: "%.14g"; the longest such text fits 32 bytes.
#define LUA_NUMBER_FMT "%.14g"
#define LUAI_MAXNUMBER2STR 32

// Size of the buffer that holds a chunk id in debug information.
#define LUA_IDSIZE 60

// Call records one thread may use.
#define LUAI_MAXCALLS 20000
// Nesting of calls through the C stack.
#define LUAI_MAXCCALLS 200
// Stack slots lua_checkstack accepts in total.
#define LUAI_MAXCSTACK 8000

// Two decimal digits per entry, 00 to 99: integral texts are written two
// digits at a time.
inline constexpr char LUAI_DIGIT_PAIRS[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                           "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                           "8081828384858687888990919293949596979899";

// Writes the text of number n into s (at least LUAI_MAXNUMBER2STR bytes);
// returns the length.
inline int lua_number2str(char *s, double n)
{
    // An integral value of at most 14 digits is written by "%.14g" as its plain
    // digits: those are made here, as the C library's general path is slow.
    // -0 keeps its sign through the library.
    if (n > -1e14 && n < 1e14) {
        int64_t k = static_cast<int64_t>(n);
        if (static_cast<double>(k) == n && (k != 0 || !std::signbit(n))) {
            uint64_t u = k < 0 ? static_cast<uint64_t>(-k) : static_cast<uint64_t>(k);
            int l = 0;
            if (k < 0)
                s[l++] = '-';
            int digits = 1;
            for (uint64_t limit = 10; digits < 14 && u >= limit; limit *= 10)
                digits++;
            l += digits;
            s[l] = '\0';
            char *p = s + l;
            while (u >= 10) {
                const char *pair = &LUAI_DIGIT_PAIRS[2 * (u % 100)];
                u /= 100;
                *--p = pair[1];
                *--p = pair[0];
            }
            if (p > s + (k < 0))
                *--p = static_cast<char>('0' + u);
            return l;
        }
    }
    return std::snprintf(s, LUAI_MAXNUMBER2STR, LUA_NUMBER_FMT, n);
}

inline double lua_str2number(const char *s, char **end)
{
    return std::strtod(s, end);
}

// Truncation toward zero to a 32-bit integer. Values outside the range of
// int32_t (and NaN) give INT32_MIN, as the 32-bit x86 conversion did.
inline int32_t lua_number2int(double d)
{
    if (d > -2147483649.0 && d < 2147483648.0)
        return static_cast<int32_t>(d);
    return INT32_MIN;
}

// True when d is exactly the integer *k (range checked before converting).
inline bool lua_number2int_exact(double d, int32_t *k)
{
    if (!(d > -2147483649.0 && d < 2147483648.0))
        return false;
    *k = static_cast<int32_t>(d);
    return static_cast<double>(*k) == d;
}
