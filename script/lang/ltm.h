// ltm.h - metamethod events and their lookup.
//
// The 17 event names are interned and fixed when a state opens and kept in
// GlobalState::tmname. A table used as a metatable caches, in its tmcache
// bits, which of the first five events it lacks, so the common checks cost a
// bit test; every store through tbl_set clears the bits. Lookups never raise
// errors. Thread: the state's one thread.
#pragma once

#include "script/lang/lobject.h"

struct GlobalState;

// Metamethod events, in this order (the order of the names in tm_init).
enum TMS {
    TM_INDEX,
    TM_NEWINDEX,
    TM_GC,
    TM_MODE,
    TM_EQ, // last event cached in tmcache
    TM_ADD,
    TM_SUB,
    TM_MUL,
    TM_DIV,
    TM_MOD,
    TM_POW,
    TM_UNM,
    TM_LEN,
    TM_LT,
    TM_LE,
    TM_CONCAT,
    TM_CALL,
    TM_N
};

// Interns and fixes the event names.
void tm_init(lua_State *L);

// tm_fast's lookup in mt once its cached bit has not answered.
const TaggedValue *tm_fast_lookup(TableObject *mt, TMS event, StringObject *ename);

// The metamethod `event` (0..4) of metatable mt, or null when mt is null or
// lacks it; records absences in mt->tmcache.
inline const TaggedValue *tm_fast(TableObject *mt, TMS event, StringObject *ename)
{
    if (mt == nullptr || (mt->tmcache & (1u << event)))
        return nullptr;
    return tm_fast_lookup(mt, event, ename);
}
const TaggedValue *tm_fast(GlobalState *g, TableObject *mt, TMS event);

// The metamethod `event` of value o: tables and full userdata use their own
// metatable, other values the basic-type metatable of their tag. Returns
// luaO_nilobject() when absent.
const TaggedValue *tm_get_by_object(lua_State *L, const TaggedValue *o, TMS event);
