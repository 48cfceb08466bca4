// lgc.h - the collector's mark bits, object linking and write barriers.
//
// Every new object is linked at the head of g->rootgc with the current white
// (strings go to the string table instead, full userdata right after the main
// thread), so closing a state can free them all. The colour helpers here are
// those every part of the runtime uses to decide whether a barrier is needed.
//
// STAND-IN until the incremental collector is built: gc_step does no work,
// the write barriers are empty, and gc_free_all frees every object directly.
// The interface is the collector's own, so the collector replaces the bodies
// in lgc.cpp without touching its callers. Thread: the state's one thread.
#pragma once

#include "script/lang/lobject.h"

struct GlobalState;

// Bits of GcObjectHeader::marked.
#define WHITE0BIT 0
#define WHITE1BIT 1
#define BLACKBIT 2
#define FINALIZEDBIT 3 // userdata: finalizer considered
#define KEYWEAKBIT 3   // table: weak keys
#define VALUEWEAKBIT 4 // table: weak values
#define FIXEDBIT 5     // never collected
#define SFIXEDBIT 6    // the main thread: survives the final sweep

constexpr lu_byte bitmask(int b) { return static_cast<lu_byte>(1u << b); }
constexpr lu_byte bit2mask(int b1, int b2) { return static_cast<lu_byte>(bitmask(b1) | bitmask(b2)); }
constexpr lu_byte WHITEBITS = bit2mask(WHITE0BIT, WHITE1BIT);

// Collector phases.
#define GCSpause 0
#define GCSpropagate 1
#define GCSsweepstring 2
#define GCSsweep 3
#define GCSfinalize 4

// Default pause and step multiplier (percent).
#define LUAI_GCPAUSE 200
#define LUAI_GCMUL 200

inline bool iswhite(const GcObject *o) { return (o->marked & WHITEBITS) != 0; }
inline bool isblack(const GcObject *o) { return (o->marked & bitmask(BLACKBIT)) != 0; }
inline bool isgray(const GcObject *o) { return !isblack(o) && !iswhite(o); }
inline bool isfixed(const GcObject *o) { return (o->marked & bitmask(FIXEDBIT)) != 0; }
inline bool valiswhite(const TaggedValue *v) { return iscollectable(v) && iswhite(v->value.gc); }

// The white new objects get, and the white of the cycle that ended.
lu_byte gc_white(const GlobalState *g);
lu_byte gc_otherwhite(const GlobalState *g);
// True when the collector judged o dead in the current cycle.
bool gc_isdead(const GlobalState *g, const GcObject *o);
// Flips o's white (revives an object judged dead).
inline void gc_changewhite(GcObject *o) { o->marked ^= WHITEBITS; }
// Marks o as never collected.
inline void gc_fix(GcObject *o) { o->marked |= bitmask(FIXEDBIT); }

// Puts a new object at the head of the object list with the current white.
void gc_link(lua_State *L, GcObject *o, lu_byte tt);
// Links an upvalue that has just been closed.
void gc_link_upvalue(lua_State *L, UpvalueObject *uv);

// One incremental step; gc_check runs it when the threshold is reached.
void gc_step(lua_State *L);
void gc_check(lua_State *L);

// The write barriers; callers test the colours first through the helpers below.
void gc_barrier_forward(lua_State *L, GcObject *o, GcObject *v);
void gc_barrier_back(lua_State *L, TableObject *t);

inline void gc_barrier(lua_State *L, GcObject *p, const TaggedValue *v)
{
    if (valiswhite(v) && isblack(p))
        gc_barrier_forward(L, p, v->value.gc);
}
inline void gc_barrier_table(lua_State *L, TableObject *t, const TaggedValue *v)
{
    if (valiswhite(v) && isblack(obj2gco(t)))
        gc_barrier_back(L, t);
}
inline void gc_obj_barrier(lua_State *L, GcObject *p, GcObject *o)
{
    if (iswhite(o) && isblack(p))
        gc_barrier_forward(L, p, o);
}
inline void gc_obj_barrier_table(lua_State *L, TableObject *t, GcObject *o)
{
    if (iswhite(o) && isblack(obj2gco(t)))
        gc_barrier_back(L, t);
}

// Moves userdata that need their finalizer to the pending list; with all set,
// every userdata not yet finalized. Returns the bytes moved.
size_t gc_separate_userdata(lua_State *L, int all);
// Runs every pending finalizer.
void gc_call_finalizers(lua_State *L);
// Frees every object but the main thread, strings included (closing only).
void gc_free_all(lua_State *L);
// Frees one object by its tag.
void gc_free_object(lua_State *L, GcObject *o);
