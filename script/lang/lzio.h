// lzio.h - the growable character buffer of the script runtime.
//
// A CharBuffer holds the text of the token being scanned, or the pieces of a
// string being joined. Its storage comes from the state's allocator; whoever
// embeds the buffer frees it with buffer_free. Pointers into the storage are
// valid until the next buffer_reserve/buffer_resize. Growing beyond the
// largest block raises "memory allocation error: block too big"; a refused
// allocation raises the memory error. Thread: the state's one thread.
#pragma once

#include <cstddef>

struct lua_State;

struct CharBuffer {
    char *storage;
    size_t length;   // bytes in use
    size_t capacity; // bytes allocated
};

inline void buffer_init(CharBuffer *b)
{
    b->storage = nullptr;
    b->length = 0;
    b->capacity = 0;
}

// Makes room for n bytes (at least 32) and returns the storage.
char *buffer_reserve(lua_State *L, CharBuffer *b, size_t n);
// Sets the capacity to exactly n bytes (0 frees the storage).
void buffer_resize(lua_State *L, CharBuffer *b, size_t n);
inline void buffer_free(lua_State *L, CharBuffer *b) { buffer_resize(L, b, 0); }
