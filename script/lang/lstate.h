// lstate.h - script threads, the state they share and call records.
//
// A script state is one GlobalState plus its threads (lua_State). The main
// thread and the GlobalState are one allocation made by lua_newstate and
// released last by lua_close; other threads are collectable objects freed by
// the collector (or by lua_close). Each thread owns its stack and its array of
// call records; both may be reallocated when they grow, so pointers into them
// are valid only until the next call that can grow them. One system thread
// uses a state at a time. Allocation failures raise the memory error in the
// thread that asked; lua_newstate answers null instead.
#pragma once

#include <cstdint>

#include "script/lang/lobject.h"
#include "script/lang/ltm.h"
#include "script/lang/lzio.h"

struct RecoveryRecord; // ldo.cpp: the innermost protected run

// Slots kept beyond stack_last that frames never use.
#define EXTRA_STACK 10
// Initial size of the call record array and of the stack's usable part.
#define BASIC_CI_SIZE 8
#define BASIC_STACK_SIZE (2 * LUA_MINSTACK)
// Initial number of string-table units (twice as many slots).
#define MINSTRTABSIZE 32

// Open addressing with linear probing over 2 * size slots, so the table is
// at most half full while it grows as it always did (doubling when it holds
// more strings than `size`). A string's home slot and the bits kept with it
// come from its hash mixed again (str_table_key, lstring.h). A slot holds 0
// when empty, else the string's address and some of those bits: a lookup
// that misses reads no string, and neither does growing the table. Each slot
// has a control byte besides (0 when empty, else a few more bits): the control
// bytes are an eighth of the slots' size, and one bit per slot says whether
// it is in use (a sixty-fourth), so that the probe that finds a new string
// absent stays in cache where the slots no longer would.
//
// A new string's slot and control byte are written a few strings later:
// their lines are asked for at once, and by the time they are written they
// have come in, so that the stores do not hold up the stores behind them.
// Until then its bit is set, the slot and control byte are 0 and the pending
// list has them; whatever walks the slots writes the pending ones first
// (str_write_pending).
constexpr int STRING_PENDING = 8; // a power of 2: the list wraps with a mask
struct StringTable {
    std::uint64_t *slots; // 2 * size of them, in one block with the control bytes
    lu_byte *ctrl;        // one per slot, right after the slots
    std::uint64_t *used;  // one bit per slot, right after the control bytes
    lu_int32 nuse;        // strings interned
    lu_mem pooledbytes;   // bytes of the interned strings in small blocks (str_pooled)
    int size;             // units of the collector's string sweep, a power of 2
    int npending;         // slots not yet written, oldest at `pendingfirst`
    int pendingfirst;
    size_t pendingat[STRING_PENDING];
    std::uint64_t pendingslot[STRING_PENDING];
    lu_byte pendingctrl[STRING_PENDING];
};

// One active call.
struct CallRecord {
    StkId base;                    // first slot of the frame
    StkId func;                    // slot of the called function
    StkId top;                     // the frame's limit
    const Instruction *savedpc;    // where the function continues
    int nresults;                  // results the caller wants, -1 for all
    int tailcalls;                 // tail calls this record stands for
};

// A read through __index links of tables, remembered by the metatable it
// started from and its string key: `value` is what the walk found (nil when
// the chain ended without the key). Valid while `epoch` is the state's
// indexepoch. Every table a remembered walk went through is marked
// INCHAIN_INDEX; storing into such a table or giving it another metatable moves
// the epoch on, and so does every atomic phase of the collector (weak
// entries cleared, and objects about to be freed).
struct IndexCacheEntry {
    TableObject *mt;
    StringObject *key;
    std::uint64_t epoch;
    TaggedValue value;
};
constexpr int INDEX_CACHE_SIZE = 64;
constexpr int METHOD_CACHE_SIZE = INDEX_CACHE_SIZE; // lstate.cpp clears both alike

// Bits of TableObject::inchain.
constexpr lu_byte INCHAIN_INDEX = 1;  // a remembered __index walk went through the table
constexpr lu_byte INCHAIN_GLOBALS = 2; // a global read remembered one of its values (GlobalCacheEntry)

// A global read remembered by the position of its instruction: the value the
// environment table `table` held itself at `key` (never nil). Valid while
// `epoch` is the sum of the state's indexepoch and globalepoch: a table a
// read was remembered from is marked INCHAIN_GLOBALS, and storing into it
// moves globalepoch on; the collector's atomic phases move indexepoch on.
struct GlobalCacheEntry {
    TableObject *table;
    StringObject *key;
    std::uint64_t epoch;
    TaggedValue value;
};
constexpr int GLOBAL_CACHE_SIZE = 128;

struct GlobalState {
    StringTable strt;
    lua_Alloc frealloc;
    void *ud;
    lu_byte currentwhite;
    lu_byte gcstate;
    int sweepstrgc;       // next string-table unit to sweep (its two slots)
    GcObject *rootgc;     // every collectable object but strings; main thread first
    GcObject **sweepgc;   // where sweeping continues
    GcObject *gray;
    GcObject *grayagain;
    GcObject *weak;
    GcObject *tmudata;    // userdata waiting for their finalizer (circular, last element)
    CharBuffer buff;      // joins strings (concatenation, formatting)
    lu_mem GCthreshold;
    lu_mem totalbytes;    // every byte obtained through frealloc, LG included
    lu_mem estimate;
    lu_mem gcdept;
    int gcpause;
    int gcstepmul;
    lua_CFunction panic;
    TaggedValue l_registry;
    lua_State *mainthread;
    UpvalueObject uvhead; // head of the doubly linked list of all open upvalues
    TableObject *mt[NUM_TAGS]; // basic-type metatables, null for none
    StringObject *tmname[TM_N]; // metamethod names
    lua_PrintFunc printfunc;
    void *printfunc_ud;
    // Where the last traversal step (tbl_next) left a table: the next step
    // usually continues from there, and finds its key at that position
    // without hashing it. Only a hint: it is checked against the key.
    TableObject *nexttable;
    int nextindex;
    std::uint64_t indexepoch; // starts at 1: no entry is valid before it is filled
    IndexCacheEntry indexcache[INDEX_CACHE_SIZE];
    // The same entries again, found by the position of the method call that
    // read them: the remembered method is then found without waiting for the
    // object's metatable and the key's hash.
    IndexCacheEntry methodcache[METHOD_CACHE_SIZE];
    std::uint64_t globalepoch; // starts at 0; a sum with indexepoch (GlobalCacheEntry)
    GlobalCacheEntry globalcache[GLOBAL_CACHE_SIZE];
};

struct lua_State {
    OV_GC_HEADER;
    lu_byte status;
    lu_byte yieldrequest; // 1 lua_yield, 2 lua_yield2, read after a native call
    StkId top;            // first free slot
    StkId base;           // first slot of the running function's frame
    GlobalState *l_G;
    CallRecord *ci;       // the running function's record
    const Instruction *savedpc;
    StkId stack_last;     // last slot frames may use: stack + stacksize - EXTRA_STACK - 1
    StkId stack;
    CallRecord *end_ci;   // last entry of the record array
    CallRecord *base_ci;  // first entry of the record array
    int stacksize;
    int size_ci;
    unsigned short nCcalls;
    unsigned short baseCcalls;
    lu_byte hookmask;
    lu_byte allowhook;
    int basehookcount;
    int hookcount;
    lua_Hook hook;
    TaggedValue l_gt;     // table of globals
    TaggedValue env;      // scratch slot for the running function's environment
    GcObject *openupval;  // open upvalues, highest stack slot first
    GcObject *gclist;
    RecoveryRecord *errorJmp;
    ptrdiff_t errfunc;    // stack offset of the error handler, 0 for none
    // While the thread runs as a generator stepped inside its resumer's run
    // of the interpreter (ldo.h): the resumer, and the resumer's count of
    // script frames in that run. Null when not.
    lua_State *resumer;
    int resumerexec;
};

inline GlobalState *G(lua_State *L) { return L->l_G; }

// Called on every store into t and every change of its metatable.
inline void state_table_changed(GlobalState *g, TableObject *t)
{
    if (t->inchain) {
        if (t->inchain & INCHAIN_INDEX)
            g->indexepoch++;
        if (t->inchain & INCHAIN_GLOBALS)
            g->globalepoch++;
    }
}
inline TaggedValue *gt(lua_State *L) { return &L->l_gt; }
inline TaggedValue *registry(lua_State *L) { return &L->l_G->l_registry; }

inline Closure *curr_func(lua_State *L) { return clvalue(L->ci->func); }
inline Closure *ci_func(CallRecord *ci) { return clvalue(ci->func); }
inline bool f_isLua(CallRecord *ci) { return !ci_func(ci)->c.isC; }
inline bool isLua(CallRecord *ci) { return ttisfunction(ci->func) && f_isLua(ci); }

// Creates a thread that shares L's globals and hook; linked for the collector.
lua_State *state_new_thread(lua_State *L);
// Frees a thread that is not the main thread: closes its open upvalues and
// releases its records, stack and itself (used by the collector).
void state_free_thread(lua_State *L, lua_State *L1);
