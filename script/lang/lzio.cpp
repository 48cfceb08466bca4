/*
 * Resizes a CharBuffer exactly or on demand: reserving never shrinks the storage, and a resize
 * below the text in use cuts length to the new capacity.
 */
#include "script/lang/lzio.h"

#include "script/lang/lmem.h"

void buffer_resize(lua_State *L, CharBuffer *b, size_t n)
{
    b->storage = static_cast<char *>(mem_realloc_vector(L, b->storage, b->capacity, n, 1));
    b->capacity = n;
    if (b->length > n)
        b->length = n;
}

char *buffer_reserve(lua_State *L, CharBuffer *b, size_t n)
{
    if (n > b->capacity) {
        if (n < 32)
            n = 32;
        buffer_resize(L, b, n);
    }
    return b->storage;
}
