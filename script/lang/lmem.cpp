#include "script/lang/lmem.h"

#include "script/lang/ldebug.h"
#include "script/lang/ldo.h"
#include "script/lang/lpool.h"
#include "script/lang/lstate.h"

void *mem_realloc(lua_State *L, void *block, size_t osize, size_t nsize)
{
    GlobalState *g = G(L);
    lua_assert((osize == 0) == (block == nullptr));
    // The runners and the engine open their states on a pool: its common
    // cases are then inlined here instead of called through the pointer.
    if (g->frealloc == pool_alloc)
        block = pool_alloc(g->ud, block, osize, nsize);
    else
        block = (*g->frealloc)(g->ud, block, osize, nsize);
    if (block == nullptr && nsize > 0)
        luaD_throw(L, LUA_ERRMEM);
    lua_assert((nsize == 0) == (block == nullptr));
    g->totalbytes = g->totalbytes - osize + nsize;
    return block;
}

void *mem_realloc_vector(lua_State *L, void *block, size_t oldn, size_t n, size_t esize)
{
    // (n + 1) * esize > MAX_SIZET, written so that it cannot overflow.
    if (n >= MAX_SIZET / esize)
        mem_too_big(L);
    return mem_realloc(L, block, oldn * esize, n * esize);
}

void *mem_grow(lua_State *L, void *block, int *size, size_t esize, int limit, const char *errormsg)
{
    int newsize;
    if (*size >= limit / 2) {
        if (*size >= limit)
            luaG_runerror(L, "%s", errormsg);
        newsize = limit;
    } else {
        newsize = *size * 2;
        if (newsize < MINSIZEARRAY)
            newsize = MINSIZEARRAY;
    }
    void *newblock = mem_realloc_vector(L, block, static_cast<size_t>(*size), static_cast<size_t>(newsize), esize);
    *size = newsize;
    return newblock;
}

void mem_too_big(lua_State *L)
{
    luaG_runerror(L, "memory allocation error: block too big");
}
