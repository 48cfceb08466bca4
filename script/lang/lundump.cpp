// The binary chunk reader. The record layout must stay in step with the
// writer in ldump.cpp.
//
// Errors long-jump out of these functions: nothing here holds an object with
// a destructor. Every array of a prototype being read keeps its count equal
// to its allocated size with the entries not read yet empty, so a prototype
// left behind by an error can be traversed and freed by the collector.
#include <cstdint>
#include <cstring>

#include "script/lang/lundump.h"
#include "script/lang/ldebug.h"
#include "script/lang/ldo.h"
#include "script/lang/lfunc.h"
#include "script/lang/llex.h"
#include "script/lang/lmem.h"
#include "script/lang/lstate.h"
#include "script/lang/lstring.h"
#include "script/lang/lzio.h"

namespace {

struct LoadState {
    lua_State *L;
    InputStream *z;
    CharBuffer *b;
    const char *name; // for messages
};

// Entries an array gets before the chunk has shown that more follow. Arrays
// grow by doubling up to the count the chunk gives, so a count that no bytes
// back never turns into a large allocation.
constexpr int FIRST_ENTRIES = 64;

[[noreturn]] void load_error(LoadState *S, const char *why)
{
    obj_push_format(S->L, "%s: %s in precompiled chunk", S->name, why);
    luaD_throw(S->L, LUA_ERRSYNTAX);
}

void load_block(LoadState *S, void *b, size_t size)
{
    if (size > 0 && stream_read(S->z, b, size) != 0)
        load_error(S, "unexpected end");
}

int load_byte(LoadState *S)
{
    int c = stream_getc(S->z);
    if (c == EOZ)
        load_error(S, "unexpected end");
    return c;
}

int load_int(LoadState *S)
{
    int32_t x;
    load_block(S, &x, sizeof(x));
    return x;
}

// An int that must not be negative: a count, a line or a position.
int load_count(LoadState *S)
{
    int x = load_int(S);
    if (x < 0)
        load_error(S, "bad integer");
    return x;
}

lua_Number load_number(LoadState *S)
{
    lua_Number x;
    load_block(S, &x, sizeof(x));
    return x;
}

// A string, or null for size 0. The text is read into the scratch buffer,
// which grows only as the bytes arrive.
StringObject *load_string(LoadState *S)
{
    uint32_t size;
    load_block(S, &size, sizeof(size));
    if (size == 0)
        return nullptr;
    size_t got = 0;
    while (got < size) {
        size_t step = size - got;
        size_t room = got < 4096 ? 4096 : got;
        if (step > room)
            step = room;
        char *s = buffer_reserve(S->L, S->b, got + step);
        load_block(S, s + got, step);
        got += step;
    }
    return str_new(S->L, S->b->storage, size - 1); // without the terminating 0
}

// Makes entry i of v (count entries, at most total) exist; new entries are
// set to empty.
template <class T, class Clear>
void reserve_entry(lua_State *L, T *&v, int &count, int i, int total, Clear clear)
{
    if (i < count)
        return;
    long long grown = count < FIRST_ENTRIES / 2 ? FIRST_ENTRIES : 2LL * count;
    if (grown > total)
        grown = total;
    v = mem_resize_vector(L, v, static_cast<size_t>(count), static_cast<size_t>(grown));
    for (long long j = count; j < grown; j++)
        clear(v[j]);
    count = static_cast<int>(grown);
}

// A raw array of n values (instructions or lines).
template <class T>
void load_raw(LoadState *S, T *&v, int &count, int n)
{
    while (count < n) {
        int from = count;
        reserve_entry(S->L, v, count, from, n, [](T &e) { e = 0; });
        load_block(S, v + from, sizeof(T) * static_cast<size_t>(count - from));
    }
}

FunctionPrototype *load_function(LoadState *S, StringObject *parentsource);

void load_constants(LoadState *S, FunctionPrototype *f)
{
    lua_State *L = S->L;
    int n = load_count(S);
    for (int i = 0; i < n; i++) {
        reserve_entry(L, f->k, f->kcount, i, n, [](TaggedValue &o) { setnilvalue(&o); });
        TaggedValue *o = &f->k[i];
        switch (load_byte(S)) {
        case LUA_TNIL:
            setnilvalue(o);
            break;
        case LUA_TBOOLEAN:
            setbvalue(o, load_byte(S) != 0);
            break;
        case LUA_TNUMBER:
            setnvalue(o, load_number(S));
            break;
        case LUA_TSTRING: {
            StringObject *s = load_string(S);
            if (s == nullptr) // a string constant must have a text
                load_error(S, "bad constant");
            setsvalue(L, o, s);
            break;
        }
        default:
            load_error(S, "bad constant");
        }
    }
    n = load_count(S);
    for (int i = 0; i < n; i++) {
        reserve_entry(L, f->protos, f->protocount, i, n, [](FunctionPrototype *&p) { p = nullptr; });
        f->protos[i] = load_function(S, f->source);
    }
}

// A local or upvalue name: debug queries take every name as text.
StringObject *load_name(LoadState *S)
{
    StringObject *s = load_string(S);
    if (s == nullptr)
        load_error(S, "bad code");
    return s;
}

void load_debug(LoadState *S, FunctionPrototype *f)
{
    lua_State *L = S->L;
    load_raw(S, f->lines, f->linecount, load_count(S));
    int n = load_count(S);
    for (int i = 0; i < n; i++) {
        reserve_entry(L, f->localvars, f->localvarcount, i, n, [](LocalVarRecord &v) {
            v.name = nullptr;
            v.frompc = 0;
            v.topc = 0;
        });
        LocalVarRecord *v = &f->localvars[i];
        v->name = load_name(S);
        v->frompc = load_count(S);
        v->topc = load_count(S);
    }
    n = load_count(S);
    for (int i = 0; i < n; i++) {
        reserve_entry(L, f->upvalues, f->upvaluecount, i, n, [](StringObject *&s) { s = nullptr; });
        f->upvalues[i] = load_name(S);
    }
}

FunctionPrototype *load_function(LoadState *S, StringObject *parentsource)
{
    lua_State *L = S->L;
    if (++L->nCcalls > LUAI_MAXCCALLS)
        load_error(S, "code too deep");
    FunctionPrototype *f = func_new_proto(L);
    setptvalue2s(L, L->top, f); // anchored while it is read
    incr_top(L);
    f->source = load_string(S);
    if (f->source == nullptr)
        f->source = parentsource;
    f->linedefined = load_count(S);
    f->lastlinedefined = load_count(S);
    f->nups = cast_byte(load_byte(S));
    f->paramcount = cast_byte(load_byte(S));
    f->is_vararg = cast_byte(load_byte(S));
    f->maxstacksize = cast_byte(load_byte(S));
    f->docstring = load_string(S);
    load_raw(S, f->code, f->codecount, load_count(S));
    load_constants(S, f);
    load_debug(S, f);
    if (!luaG_checkcode(f))
        load_error(S, "bad code");
    L->top--;
    L->nCcalls--;
    return f;
}

void load_header(LoadState *S)
{
    char h[CHUNK_HEADER_SIZE];
    char s[CHUNK_HEADER_SIZE];
    chunk_header(h);
    if (stream_read(S->z, s, sizeof(s)) != 0 || std::memcmp(h, s, sizeof(h)) != 0)
        load_error(S, "bad header");
}

} // namespace

FunctionPrototype *chunk_undump(lua_State *L, InputStream *z, CharBuffer *buff, const char *name)
{
    LoadState S;
    if (*name == '@' || *name == '=')
        S.name = name + 1;
    else if (*name == 27)
        S.name = "binary string";
    else
        S.name = name;
    S.L = L;
    S.z = z;
    S.b = buff;
    load_header(&S);
    StringObject *unknown = str_new(L, "=?");
    setsvalue2s(L, L->top, unknown); // anchored while the tree is read
    incr_top(L);
    FunctionPrototype *f = load_function(&S, unknown);
    L->top--;
    return f;
}
