// llimits.h - basic types, size limits and the internal assertion of the
// script runtime.
//
// Sizes are limited as on the 32-bit program this runtime replaces: no block
// may exceed 2^32 - 3 bytes, and the checks are made in 64-bit arithmetic so
// that they cannot overflow themselves. A failed check prints
// "%s:%u: failed assertion `%s'\n" to the error stream and aborts. The checks of
// what callers of the C API must ensure (lua_api_check) are always on; the
// internal consistency checks (lua_assert) compile only into Debug and
// sanitizer builds (OV_SCRIPT_CHECKS), as they cost every value copy and every
// instruction. Header only, apart from the assertion's reporter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/lang/lua.h"

typedef uint32_t lu_int32;
typedef uint8_t lu_byte;
// Byte counts of the allocator's accounting (64-bit: the total cannot wrap).
typedef uint64_t lu_mem;
typedef int64_t l_mem;
typedef uint32_t Instruction;

// The largest block size the runtime allows (2^32 - 3).
constexpr size_t MAX_SIZET = 4294967293u;
// The largest "int" size or count the runtime uses.
constexpr int MAX_INT = 2147483645;

// Prints the failed check and aborts.
[[noreturn]] void obj_assert_fail(const char *file, unsigned line, const char *expr);

#if !defined(NDEBUG) && !defined(OV_SCRIPT_CHECKS)
#define OV_SCRIPT_CHECKS 1
#endif

#define lua_api_check(c) ((c) ? static_cast<void>(0) : obj_assert_fail(__FILE__, __LINE__, #c))
#if OV_SCRIPT_CHECKS
#define lua_assert(c) ((c) ? static_cast<void>(0) : obj_assert_fail(__FILE__, __LINE__, #c))
#else
// Not evaluated, but its names stay used.
#define lua_assert(c) static_cast<void>(sizeof(!(c)))
#endif

template <class T>
constexpr lu_byte cast_byte(T v)
{
    return static_cast<lu_byte>(v);
}
