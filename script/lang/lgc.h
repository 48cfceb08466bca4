// lgc.h - the incremental collector: mark bits, object linking, steps, full
// cycles, write barriers, finalizers and freeing everything at close.
//
// The collector is an incremental tri-colour mark and sweep with two
// alternating whites. Every new object is linked at the head of g->rootgc with
// the current white (strings go to the string table instead, full userdata
// right after the main thread). Work is done in small steps from the
// allocating operations (gc_check), paced by g->GCthreshold, g->gcdept,
// g->gcpause and g->gcstepmul; gc_full runs a whole cycle. Its state lives in
// GlobalState (lstate.h). A step may run a `__gc` finalizer, whose error
// propagates from the operation that triggered the step, like any error of a
// call from native code; apart from that the collector raises only the memory
// error (when shrinking). Broken invariants are fatal assertions.
// Thread: the state's one thread.
//
// How lua_gc drives it (g = G(L); the fields are GlobalState's):
//   LUA_GCSTOP       g->GCthreshold = GCTHRESHOLD_STOPPED; result 0
//   LUA_GCRESTART    g->GCthreshold = g->totalbytes; result 0
//   LUA_GCCOLLECT    gc_full(L); result 0
//   LUA_GCCOUNT      result int(g->totalbytes >> 10)
//   LUA_GCCOUNTB     result int(g->totalbytes & 0x3ff)
//   LUA_GCSTEP       result gc_step_request(L, data) (1 when a cycle ended)
//   LUA_GCSETPAUSE   result old g->gcpause; g->gcpause = data
//   LUA_GCSETSTEPMUL result old g->gcstepmul; g->gcstepmul = data
//   anything else    result -1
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

// Threshold that stops automatic steps (LUA_GCSTOP); explicit steps still run.
constexpr lu_mem GCTHRESHOLD_STOPPED = 4294967293u;

// One incremental step; gc_check runs it when g->totalbytes reaches the
// threshold. Either may run a finalizer and so raise its error.
void gc_step(lua_State *L);
void gc_check(lua_State *L);
// A complete cycle: discards the marks of a cycle in progress, sweeps, runs
// the pending finalizers and marks and sweeps again from scratch.
void gc_full(lua_State *L);
// The work of lua_gc(LUA_GCSTEP, data): threshold = totalbytes - data * 1024
// (0 when negative), then steps while totalbytes >= threshold, stopping when a
// cycle ends. Answers 1 when a cycle ended, else 0.
int gc_step_request(lua_State *L, int data);
// One unit of work of the current phase (pause: mark the roots; propagate:
// traverse one gray object or run the atomic phase; sweep: one string-table unit
// or up to 40 objects; finalize: one finalizer or back to pause). Answers its
// cost. Used by the steps above, and by tests that stop in a given phase.
lu_mem gc_single_step(lua_State *L);

// The write barriers; callers test the colours first through the helpers below.
void gc_barrier_forward(lua_State *L, GcObject *o, GcObject *v);
void gc_barrier_back(lua_State *L, TableObject *t);
// The barrier of a table that gets white key o: o itself is marked when it
// is a string and the collector is marking (a string holds nothing to
// traverse), so that a big table is not traversed again in the atomic phase
// for the new keys stored in it; otherwise the table goes back to gray.
void gc_barrier_key_object(lua_State *L, TableObject *t, GcObject *o);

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
inline void gc_barrier_key(lua_State *L, TableObject *t, const TaggedValue *key)
{
    // The table first: it is at hand, and the key's object may not be.
    if (isblack(obj2gco(t)) && valiswhite(key))
        gc_barrier_key_object(L, t, key->value.gc);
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
