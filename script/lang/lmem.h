// lmem.h - the single allocation path of the script runtime.
//
// Every byte a state uses goes through mem_realloc, which calls the state's
// lua_Alloc and keeps g->totalbytes equal to the bytes currently allocated.
// Callers free a block with the size they allocated it with. A refused
// allocation raises the memory error (status LUA_ERRMEM); a size beyond
// 2^32 - 3 bytes raises "memory allocation error: block too big"; a growable
// array at its limit raises the caller's message. Thread: the state's one
// thread.
#pragma once

#include <cstddef>

#include "script/lang/llimits.h"

// Smallest size of a growable array.
#define MINSIZEARRAY 4

// The single path to the allocator: resizes block from osize to nsize bytes
// (nsize 0 frees it).
void *mem_realloc(lua_State *L, void *block, size_t osize, size_t nsize);

// Resizes an array of elements of esize bytes from oldn to n elements; refuses
// with mem_too_big when (n + 1) * esize would exceed MAX_SIZET.
void *mem_realloc_vector(lua_State *L, void *block, size_t oldn, size_t n, size_t esize);

// Grows an array of *size elements: doubles it (at least MINSIZEARRAY), or
// takes it to limit; at limit raises errormsg. *size is updated only once the
// allocation has succeeded.
void *mem_grow(lua_State *L, void *block, int *size, size_t esize, int limit, const char *errormsg);

// Raises "memory allocation error: block too big".
[[noreturn]] void mem_too_big(lua_State *L);

inline void *mem_alloc(lua_State *L, size_t n) { return mem_realloc(L, nullptr, 0, n); }
inline void mem_free(lua_State *L, void *block, size_t n) { mem_realloc(L, block, n, 0); }

template <class T>
inline T *mem_new(lua_State *L)
{
    return static_cast<T *>(mem_alloc(L, sizeof(T)));
}
template <class T>
inline void mem_free_object(lua_State *L, T *p)
{
    mem_free(L, p, sizeof(T));
}
template <class T>
inline T *mem_new_vector(lua_State *L, size_t n)
{
    return static_cast<T *>(mem_realloc_vector(L, nullptr, 0, n, sizeof(T)));
}
template <class T>
inline void mem_free_vector(lua_State *L, T *v, size_t n)
{
    mem_realloc(L, v, n * sizeof(T), 0);
}
template <class T>
inline T *mem_resize_vector(lua_State *L, T *v, size_t oldn, size_t n)
{
    return static_cast<T *>(mem_realloc_vector(L, v, oldn, n, sizeof(T)));
}
// Grows v (of `size` elements) when it cannot hold nelems + 1.
template <class T>
inline void mem_grow_vector(lua_State *L, T *&v, int nelems, int &size, int limit, const char *errormsg)
{
    if (nelems + 1 > size)
        v = static_cast<T *>(mem_grow(L, v, &size, sizeof(T), limit, errormsg));
}
