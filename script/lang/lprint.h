// lprint.h - the listing printer: a readable listing of a compiled function's
// instructions and, on request, its constants, locals and upvalue names,
// followed by the listings of its nested functions.
//
// The printer only reads the prototype and keeps nothing; every piece of
// text goes through the caller's output callback as a printf-style format
// with its arguments. Addresses in the text are those of the prototypes, so
// listings of two runs differ there. Thread: whichever owns the prototype.
#pragma once

#include "script/lang/lobject.h"

// Receives each piece of a listing: (callback data, format, arguments).
typedef void (*ChunkListOutput)(void *ud, const char *fmt, ...);

// Lists f and its nested functions; full adds the constants, locals and
// upvalue names of each.
void chunk_list(const FunctionPrototype *f, int full, ChunkListOutput out, void *ud);
