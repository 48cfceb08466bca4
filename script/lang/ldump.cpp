// The binary chunk writer. The record layout must stay in step with the
// reader in lundump.cpp.
#include <cstdint>
#include <cstring>

#include "script/lang/lundump.h"
#include "script/lang/lstate.h"

namespace {

// One dump's state, passed by pointer through the whole recursion. No dump function returns or
// checks an error, because status sticks: after the writer refuses a block the walk still runs to
// its end, but dump_block hands nothing more out.
struct DumpState {
    lua_State *L;
    lua_Writer writer;
    void *data;
    int strip;
    int status; // the first non-zero writer result
};

// Empty blocks (an absent array) are not handed to the writer.
void dump_block(DumpState *D, const void *b, size_t size)
{
    if (D->status == 0 && size > 0)
        D->status = (*D->writer)(D->L, b, size, D->data);
}

void dump_byte(DumpState *D, int b)
{
    char c = static_cast<char>(b);
    dump_block(D, &c, 1);
}

// Goes through int32_t so that the written width is the one chunk_header records. The bytes are in
// the machine's own order, which the header records too.
void dump_int(DumpState *D, int x)
{
    int32_t v = x;
    dump_block(D, &v, sizeof(v));
}

void dump_size(DumpState *D, uint32_t x)
{
    dump_block(D, &x, sizeof(x));
}

void dump_number(DumpState *D, lua_Number x)
{
    dump_block(D, &x, sizeof(x));
}

// Size 0 for no string; otherwise length + 1 and the text with its 0 byte.
void dump_string(DumpState *D, const StringObject *s)
{
    // Storing length + 1 keeps an empty string apart from an absent one: empty is size 1 and a
    // single 0 byte, absent is size 0 and nothing else.
    if (s == nullptr) {
        dump_size(D, 0);
        return;
    }
    dump_size(D, s->length + 1);
    dump_block(D, getstr(s), s->length + 1);
}

// Elements go out as raw memory after their count, so T must hold no pointers. With n = 0 only the
// count is written and v may be null.
template <class T>
void dump_vector(DumpState *D, const T *v, int n)
{
    dump_int(D, n);
    dump_block(D, v, sizeof(T) * static_cast<size_t>(n));
}

// Declared ahead because dump_constants and dump_function call each other, once per level of
// function nesting.
void dump_function(DumpState *D, const FunctionPrototype *f, const StringObject *parentsource);

void dump_constants(DumpState *D, const FunctionPrototype *f)
{
    dump_int(D, f->kcount);
    for (int i = 0; i < f->kcount; i++) {
        const TaggedValue *o = &f->k[i];
        // The tag goes first since it decides what follows: nothing for nil, one byte for a
        // boolean, a number, or a sized string.
        dump_byte(D, ttype(o));
        switch (ttype(o)) {
        case LUA_TNIL:
            break;
        case LUA_TBOOLEAN:
            dump_byte(D, bvalue(o));
            break;
        case LUA_TNUMBER:
            dump_number(D, nvalue(o));
            break;
        case LUA_TSTRING:
            dump_string(D, rawtsvalue(o));
            break;
        default:
            lua_assert(0); // the code generator makes no other constants
            break;
        }
    }
    dump_int(D, f->protocount);
    for (int i = 0; i < f->protocount; i++)
        dump_function(D, f->protos[i], f->source);
}

// Stripping keeps the record's shape: the three counts are still written, as zeros (12 bytes in
// all), so the layout is the same with or without debug data.
void dump_debug(DumpState *D, const FunctionPrototype *f)
{
    if (D->strip)
        dump_vector<int>(D, nullptr, 0);
    else
        dump_vector(D, f->lines, f->linecount);
    int n = D->strip ? 0 : f->localvarcount;
    dump_int(D, n);
    for (int i = 0; i < n; i++) {
        dump_string(D, f->localvars[i].name);
        dump_int(D, f->localvars[i].frompc);
        dump_int(D, f->localvars[i].topc);
    }
    n = D->strip ? 0 : f->upvaluecount;
    dump_int(D, n);
    for (int i = 0; i < n; i++)
        dump_string(D, f->upvalues[i]);
}

// Sources are compared by pointer, not by text. chunk_dump passes null as the parent of the main
// function, so its source is written unless strip is set.
void dump_function(DumpState *D, const FunctionPrototype *f, const StringObject *parentsource)
{
    // A nested function compiled from the same source gets it back from its
    // parent when read.
    dump_string(D, (f->source == parentsource || D->strip) ? nullptr : f->source);
    dump_int(D, f->linedefined);
    dump_int(D, f->lastlinedefined);
    dump_byte(D, f->nups);
    dump_byte(D, f->paramcount);
    dump_byte(D, f->is_vararg);
    dump_byte(D, f->maxstacksize);
    // Written whether or not strip is set, unlike the source name.
    dump_string(D, f->docstring);
    dump_vector(D, f->code, f->codecount);
    dump_constants(D, f);
    dump_debug(D, f);
}

} // namespace

// Fills h[0] to h[11], so h needs room for 12 bytes. The sizes recorded are those of the types the
// dump copies as raw memory, which a reader must share to load them.
void chunk_header(char *h)
{
    static const char signature[] = "\033Lua";
    const uint16_t probe = 1;
    std::memcpy(h, signature, 4);
    h[4] = static_cast<char>(CHUNK_VERSION);
    h[5] = static_cast<char>(CHUNK_FORMAT);
    h[6] = static_cast<char>(*reinterpret_cast<const unsigned char *>(&probe)); // 1: little-endian
    h[7] = static_cast<char>(sizeof(int32_t));
    h[8] = static_cast<char>(sizeof(uint32_t));
    h[9] = static_cast<char>(sizeof(Instruction));
    h[10] = static_cast<char>(sizeof(lua_Number));
    h[11] = 0; // numbers are floating point
}

// Answers 0, or the first non-zero value the writer returned; in that case the output is cut short
// at that block.
int chunk_dump(lua_State *L, const FunctionPrototype *f, lua_Writer writer, void *data, int strip)
{
    DumpState D{L, writer, data, strip, 0};
    char h[CHUNK_HEADER_SIZE];
    chunk_header(h);
    dump_block(&D, h, sizeof(h));
    dump_function(&D, f, nullptr);
    return D.status;
}
