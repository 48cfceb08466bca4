// lobject.h - values and collectable objects of the script runtime.
//
// TaggedValue is the unit of every stack slot, table slot, constant and closed
// upvalue: a value union plus a type tag. Every collectable object starts
// with a GcObjectHeader (the collector's list link, its type tag and mark
// bits), so an object is addressed by its header (GcObject) and converted to
// its own type with the gco2... helpers. Objects are owned by their state's
// collector (lgc) and live until it frees them or the state closes; pointers
// to them stay valid while they are reachable. One system thread uses a state
// at a time. In builds with the internal checks (llimits.h), copying a value
// checks that its tag matches its object's and that the object is not dead: a
// failure is a fatal assertion.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "script/lang/llimits.h"
#include "script/lang/lua.h"

// Internal tags that never appear in values scripts or the API can see.
#define LUA_TPROTO (LUA_TTHREAD + 1)
#define LUA_TUPVAL (LUA_TTHREAD + 2)
#define LUA_TDEADKEY (LUA_TTHREAD + 3)

// Number of tags with a basic-type metatable (nil to thread).
#define NUM_TAGS (LUA_TTHREAD + 1)

struct GcObjectHeader;
typedef GcObjectHeader GcObject;

// First in every collectable object. Objects hold it as a potentially
// overlapping member (OV_GC_HEADER), so their own first fields fill its
// padding: a table is 64 bytes. The declared
// constructor is what lets the layout reuse that padding.
struct GcObjectHeader {
    GcObjectHeader() = default;
    GcObject *next; // collector's list of all objects, unused by strings
    lu_byte tt;     // type tag
    lu_byte marked; // collector bits (lgc.h)
};
#define OV_GC_HEADER [[no_unique_address]] GcObjectHeader gch

union Value {
    GcObject *gc;
    void *p;
    lua_Number n;
    int b;
};

struct TaggedValue {
    Value value;
    int tt;
};

typedef TaggedValue *StkId; // a stack slot

// Interned, immutable text. The bytes follow the object, with a 0 after them.
// Strings are in no object list: where other objects keep the list link, a
// string keeps its hash and length, and its tag and mark bits lie where
// every object's header has them, so the collector reads them alike.
struct alignas(8) StringObject {
    lu_int32 hashvalue; // hash of the bytes (lstring)
    lu_int32 length;    // bytes, without the terminating 0
    lu_byte tt;         // as GcObjectHeader::tt
    lu_byte marked;     // as GcObjectHeader::marked
    lu_byte wordindex;  // 0, or 1..24 for the lexer's reserved strings
};
static_assert(offsetof(StringObject, tt) == offsetof(GcObjectHeader, tt) &&
              offsetof(StringObject, marked) == offsetof(GcObjectHeader, marked));

struct TableObject;

// A full userdata; the payload follows the object, 16-byte aligned.
struct alignas(16) UserdataObject {
    OV_GC_HEADER;
    TableObject *metatable; // or null
    TableObject *env;       // never null
    lu_int32 length;        // payload bytes
};

struct LocalVarRecord {
    StringObject *name;
    int frompc; // first instruction where the local is active
    int topc;   // first instruction where it is dead again
};

struct FunctionPrototype {
    OV_GC_HEADER;
    TaggedValue *k;                 // constants
    Instruction *code;
    FunctionPrototype **protos;     // nested functions in order of appearance
    int *lines;                     // source line per instruction, or null
    LocalVarRecord *localvars;
    StringObject **globalnames;     // globals declared with `global`, in order
    StringObject **upvalues;        // upvalue names
    StringObject *source;
    int upvaluecount;
    int kcount;
    int codecount;
    int linecount;
    int protocount;
    int localvarcount;
    int sizeglobalnames;
    int linedefined;
    int lastlinedefined;
    StringObject *docstring;        // the function's documentation, or null
    // Per-parameter documentation, or null when no parameter has any. When
    // present it has exactly `paramcount` entries and entry i documents the
    // parameter in register i (the entry of `self` stays null); everything that
    // reads or frees it uses that length.
    StringObject **paramdocs;
    GcObject *gclist;
    lu_byte nups;
    lu_byte paramcount;
    lu_byte is_vararg;
    lu_byte maxstacksize;
};

// Bits of FunctionPrototype::is_vararg.
#define VARARG_HASARG 1
#define VARARG_ISVARARG 2
#define VARARG_NEEDSARG 4

struct UpvalueObject {
    OV_GC_HEADER;
    TaggedValue *v; // the value: a stack slot while open, u.value once closed
    union {
        TaggedValue value; // closed
        struct {
            UpvalueObject *prev;
            UpvalueObject *next;
        } l; // open: links of the global list of open upvalues
    } u;
};

struct NativeClosure {
    OV_GC_HEADER;
    lu_byte isC; // 1
    lu_byte nupvalues;
    lu_byte numeric; // a NumericOp (lfunc.h) the function computes, or NUMERIC_NONE
    lu_byte builtin; // a Builtin (lfunc.h) the interpreter runs its own way, or BUILTIN_NONE
    GcObject *gclist;
    TableObject *env;
    lua_CFunction f;
    TaggedValue upvalue[];
};

struct ScriptClosure {
    OV_GC_HEADER;
    lu_byte isC; // 0
    lu_byte nupvalues;
    GcObject *gclist;
    TableObject *env;
    FunctionPrototype *p;
    UpvalueObject *upvals[];
};

union Closure {
    NativeClosure c;
    ScriptClosure l;
};

struct HashNode;

// The key as a value (tvk), or its fields with what the value leaves unused.
union HashKey {
    struct {
        Value value;
        int tt;
        lu_int32 hash;  // a string key's hash: placing keys need not read the string
        HashNode *next; // next node of the same collision chain
    } nk;
    TaggedValue tvk;
};

struct HashNode {
    TaggedValue i_val;
    HashKey i_key; // free when the key is nil
};

struct TableObject {
    OV_GC_HEADER;
    lu_byte tmcache;   // bit n: metamethod event n known absent (events 0..4)
    lu_byte lsizenode; // log2 of the number of hash nodes
    lu_byte inchain;   // INCHAIN_ bits: what remembered reads depend on it (lstate.h)
    // 8-byte words after the object in its own block, which held the parts
    // the table was made with (ltable.h).
    lu_byte inlinewords;
    TableObject *metatable;
    TaggedValue *array;
    HashNode *hashpart; // 2^lsizenode nodes, or dummynode_
    HashNode *freepos;  // free nodes are searched below this
    GcObject *gclist;
    int arraysize;
    unsigned int lenhint = 0; // the last border `#` found in the array part; checked before use
};

struct lua_State;

// ---- conversions between objects and their header ----

template <class T>
inline GcObject *obj2gco(T *o)
{
    return reinterpret_cast<GcObject *>(o);
}
inline StringObject *gco2ts(GcObject *o) { return reinterpret_cast<StringObject *>(o); }
inline UserdataObject *gco2u(GcObject *o) { return reinterpret_cast<UserdataObject *>(o); }
inline Closure *gco2cl(GcObject *o) { return reinterpret_cast<Closure *>(o); }
inline TableObject *gco2h(GcObject *o) { return reinterpret_cast<TableObject *>(o); }
inline FunctionPrototype *gco2p(GcObject *o) { return reinterpret_cast<FunctionPrototype *>(o); }
inline UpvalueObject *gco2uv(GcObject *o) { return reinterpret_cast<UpvalueObject *>(o); }
inline lua_State *gco2th(GcObject *o) { return reinterpret_cast<lua_State *>(o); }

// ---- reading values ----

inline int ttype(const TaggedValue *o) { return o->tt; }
inline bool ttisnil(const TaggedValue *o) { return o->tt == LUA_TNIL; }
inline bool ttisnumber(const TaggedValue *o) { return o->tt == LUA_TNUMBER; }
inline bool ttisstring(const TaggedValue *o) { return o->tt == LUA_TSTRING; }
inline bool ttistable(const TaggedValue *o) { return o->tt == LUA_TTABLE; }
inline bool ttisfunction(const TaggedValue *o) { return o->tt == LUA_TFUNCTION; }
inline bool ttisboolean(const TaggedValue *o) { return o->tt == LUA_TBOOLEAN; }
inline bool ttisuserdata(const TaggedValue *o) { return o->tt == LUA_TUSERDATA; }
inline bool ttisthread(const TaggedValue *o) { return o->tt == LUA_TTHREAD; }
inline bool ttislightuserdata(const TaggedValue *o) { return o->tt == LUA_TLIGHTUSERDATA; }
inline bool iscollectable(const TaggedValue *o) { return o->tt >= LUA_TSTRING; }

inline lua_Number nvalue(const TaggedValue *o) { return o->value.n; }
inline int bvalue(const TaggedValue *o) { return o->value.b; }
inline void *pvalue(const TaggedValue *o) { return o->value.p; }
inline GcObject *gcvalue(const TaggedValue *o) { return o->value.gc; }
inline StringObject *rawtsvalue(const TaggedValue *o) { return gco2ts(o->value.gc); }
inline StringObject *tsvalue(const TaggedValue *o) { return gco2ts(o->value.gc); }
inline UserdataObject *rawuvalue(const TaggedValue *o) { return gco2u(o->value.gc); }
inline UserdataObject *uvalue(const TaggedValue *o) { return gco2u(o->value.gc); }
inline Closure *clvalue(const TaggedValue *o) { return gco2cl(o->value.gc); }
inline TableObject *hvalue(const TaggedValue *o) { return gco2h(o->value.gc); }
inline lua_State *thvalue(const TaggedValue *o) { return gco2th(o->value.gc); }
inline FunctionPrototype *ptvalue(const TaggedValue *o) { return gco2p(o->value.gc); }

// nil and false are false; everything else is true.
inline bool l_isfalse(const TaggedValue *o)
{
    return ttisnil(o) || (ttisboolean(o) && bvalue(o) == 0);
}

// The text of a string object (followed by a 0 byte).
inline char *getstr(StringObject *ts) { return reinterpret_cast<char *>(ts + 1); }
inline const char *getstr(const StringObject *ts) { return reinterpret_cast<const char *>(ts + 1); }
inline const char *svalue(const TaggedValue *o) { return getstr(rawtsvalue(o)); }

// The payload of a userdata.
inline void *getudata(UserdataObject *u) { return u + 1; }

inline bool iscfunction(const TaggedValue *o)
{
    return ttisfunction(o) && clvalue(o)->c.isC;
}

// ---- writing values ----

// Checks the invariant of every collectable value that is copied: its tag is
// its object's, and the collector has not judged the object dead. Only in
// builds with the internal checks: it reads the object's header.
#if OV_SCRIPT_CHECKS
void obj_check_liveness(lua_State *L, const TaggedValue *o);
#else
inline void obj_check_liveness(lua_State *, const TaggedValue *) {}
#endif

inline void setnilvalue(TaggedValue *o) { o->tt = LUA_TNIL; }
inline void setnvalue(TaggedValue *o, lua_Number n)
{
    o->value.n = n;
    o->tt = LUA_TNUMBER;
}
inline void setbvalue(TaggedValue *o, int b)
{
    o->value.b = b;
    o->tt = LUA_TBOOLEAN;
}
inline void setpvalue(TaggedValue *o, void *p)
{
    o->value.p = p;
    o->tt = LUA_TLIGHTUSERDATA;
}
inline void setgcvalue(lua_State *L, TaggedValue *o, GcObject *x, int tt)
{
    o->value.gc = x;
    o->tt = tt;
    obj_check_liveness(L, o);
}
inline void setsvalue(lua_State *L, TaggedValue *o, StringObject *x) { setgcvalue(L, o, obj2gco(x), LUA_TSTRING); }
inline void setuvalue(lua_State *L, TaggedValue *o, UserdataObject *x) { setgcvalue(L, o, obj2gco(x), LUA_TUSERDATA); }
inline void setthvalue(lua_State *L, TaggedValue *o, lua_State *x) { setgcvalue(L, o, obj2gco(x), LUA_TTHREAD); }
inline void setclvalue(lua_State *L, TaggedValue *o, Closure *x) { setgcvalue(L, o, obj2gco(x), LUA_TFUNCTION); }
inline void sethvalue(lua_State *L, TaggedValue *o, TableObject *x) { setgcvalue(L, o, obj2gco(x), LUA_TTABLE); }
inline void setptvalue(lua_State *L, TaggedValue *o, FunctionPrototype *x) { setgcvalue(L, o, obj2gco(x), LUA_TPROTO); }

inline void setobj(lua_State *L, TaggedValue *dst, const TaggedValue *src)
{
    dst->value = src->value;
    dst->tt = src->tt;
    obj_check_liveness(L, dst);
}

// The same copy, named by where the value goes, as the runtime's callers use it.
inline void setobjs2s(lua_State *L, TaggedValue *dst, const TaggedValue *src) { setobj(L, dst, src); }
inline void setobj2s(lua_State *L, TaggedValue *dst, const TaggedValue *src) { setobj(L, dst, src); }
inline void setobj2t(lua_State *L, TaggedValue *dst, const TaggedValue *src) { setobj(L, dst, src); }
inline void setobj2n(lua_State *L, TaggedValue *dst, const TaggedValue *src) { setobj(L, dst, src); }
inline void setsvalue2s(lua_State *L, TaggedValue *o, StringObject *x) { setsvalue(L, o, x); }
inline void sethvalue2s(lua_State *L, TaggedValue *o, TableObject *x) { sethvalue(L, o, x); }
inline void setptvalue2s(lua_State *L, TaggedValue *o, FunctionPrototype *x) { setptvalue(L, o, x); }

// ---- the shared nil ----

// The one constant nil of the runtime. Lookups that find nothing return its
// address; nothing ever writes to it.
extern const TaggedValue luaO_nilobject_;
inline const TaggedValue *luaO_nilobject() { return &luaO_nilobject_; }

// ---- utilities ----

// Primitive equality without metamethods: 1 or 0.
int luaO_rawequalObj(const TaggedValue *t1, const TaggedValue *t2);

// Floating-byte encoding of table sizes: ((t + 1) << 3 | m) stands for
// (m + 8) * 2^t; codes below 8 stand for themselves.
int obj_float_byte(unsigned int x);
int obj_float_byte_value(int code);

// floor(log2(x)); -1 for 0.
int obj_log2(unsigned int x);
// ceil(log2(x)) for x >= 1.
inline int obj_ceil_log2(unsigned int x) { return obj_log2(x - 1) + 1; }

// Converts NUL-terminated text to a number; 1 on success, 0 when the text is
// not a number.
int obj_text_to_number(const char *s, lua_Number *result);

// Writes the short display form of a source name into out: at most
// bufflen - 1 characters and a terminating 0.
void obj_chunk_id(char *out, const char *source, size_t bufflen);

// Builds a string from a format (%s %c %d %f %p %%), leaves it on the stack
// top and returns its text. Can raise the memory error.
const char *obj_push_vformat(lua_State *L, const char *fmt, va_list argp);
const char *obj_push_format(lua_State *L, const char *fmt, ...);

// The name of a type tag, as lua_typename and `type` report it ("no value"
// for LUA_TNONE, "proto" and "upval" for the internal tags).
const char *obj_typename(int tag);
