// lstring.h - interned strings and full userdata.
//
// Every string is interned in the state's StringTable: equal bytes give the
// same StringObject, so string equality is identity. Strings are immutable and
// live until the collector frees them (fixed ones until the state closes).
// The table doubles when it holds more strings than buckets. Creating a
// string or userdata can raise the memory error or "memory allocation error:
// block too big". Thread: the state's one thread.
#pragma once

#include <cstring>

#include "script/lang/lobject.h"

// Bytes of a string object with l characters, and of a userdata's block.
inline size_t sizestring(size_t l) { return sizeof(StringObject) + l + 1; }
inline size_t sizeudata(const UserdataObject *u) { return sizeof(UserdataObject) + u->length; }

// The hash of l bytes: all of them below 32 bytes, every step-th one from the
// end (step = l / 32 + 1) above.
lu_int32 str_hash(const char *s, size_t l);

// The interned string with these bytes.
StringObject *str_new(lua_State *L, const char *s, size_t l);
inline StringObject *str_new(lua_State *L, const char *s) { return str_new(L, s, std::strlen(s)); }

// How many buckets ahead the walks over the whole table (rehashing, the
// collector's sweep) prefetch their strings.
constexpr int STRING_PREFETCH_DISTANCE = 32;

// Rehashes the string table into newsize buckets (a power of 2); does nothing
// while the collector sweeps strings.
void str_resize(lua_State *L, int newsize);

// Marks s as never collected.
void str_fix(StringObject *s);

// A new full userdata of s payload bytes with environment e and no metatable,
// linked right after the main thread.
UserdataObject *str_new_userdata(lua_State *L, size_t s, TableObject *e);
