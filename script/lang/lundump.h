// lundump.h - binary chunks: the writer behind lua_dump, the reader behind
// lua_load, and the 12-byte header both of them use.
//
// A chunk is the header followed by the main function's record; each record
// holds its nested functions' records in place. Multi-byte values are in the
// byte order of the writing machine (recorded in the header); ints and sizes
// are 4 bytes, numbers 8-byte doubles. Function records carry the function's
// documentation string (format 1), but not the per-parameter documentation
// or the declared-global names.
//
// chunk_dump reports only what its writer reports: it stops at the first
// non-zero writer result and answers it. chunk_undump raises every problem
// as "<chunk>: <reason> in precompiled chunk" with the syntax-error status
// (memory errors as memory errors); the prototypes it leaves behind after an
// error are consistent and left to the collector. Thread: the state's one
// thread.
#pragma once

#include <cstddef>

#include "script/lang/lobject.h"

struct InputStream;
struct CharBuffer;

// Bytes of the header.
constexpr int CHUNK_HEADER_SIZE = 12;
// Version (5.1) and format of this runtime's chunks.
constexpr int CHUNK_VERSION = 0x51;
constexpr int CHUNK_FORMAT = 1;

// Fills h with the header this runtime writes and expects.
void chunk_header(char *h);

// Writes f as a chunk through writer; strip leaves out the debug information
// (source names, lines, local and upvalue names). Answers 0, or the first
// non-zero writer result.
int chunk_dump(lua_State *L, const FunctionPrototype *f, lua_Writer writer, void *data, int strip);

// Reads a chunk from z (its first byte is the escape of the signature) into a
// new prototype tree; buff is scratch space for strings, name the chunk name.
FunctionPrototype *chunk_undump(lua_State *L, InputStream *z, CharBuffer *buff, const char *name);
