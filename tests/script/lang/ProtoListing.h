// ProtoListing.h - compiling source text in tests and decoding the prototypes.
//
// Compile runs the parser under a protected run the way a loader does (a
// memory reader, optionally cut into blocks of a given size; the scanner's
// buffer freed whatever the outcome; the stack and the C-call counter put
// back after an error) and answers the prototype or the error. Listing
// decodes a prototype's code with the opcode name and mode tables into one
// line per instruction: registers as numbers, constants as k:"text" or k:1.5,
// the word after a SETLIST with C 0 as "WORD n". The prototype stays anchored
// on the stack until the test state closes. Single thread.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "ScriptTestState.h"
#include "script/lang/llex.h"
#include "script/lang/lopcodes.h"
#include "script/lang/lparser.h"

struct CompileResult {
    int status = 0;               // 0, or the error status
    std::string message;          // the error value
    FunctionPrototype *proto = nullptr;
};

struct BlockReader {
    const char *text;
    size_t length;
    size_t block; // bytes per block; 0: the whole text at once
    size_t at = 0;

    static const char *Read(lua_State *, void *ud, size_t *size)
    {
        BlockReader *r = static_cast<BlockReader *>(ud);
        size_t n = r->length - r->at;
        if (r->block != 0 && n > r->block)
            n = r->block;
        *size = n;
        const char *p = r->text + r->at;
        r->at += n;
        return n == 0 ? nullptr : p;
    }
};

inline CompileResult CompileWith(lua_State *L, lua_Reader reader, void *data, const char *chunkname)
{
    struct Job {
        lua_State *L;
        lua_Reader reader;
        void *data;
        const char *name;
        CharBuffer buff;
        FunctionPrototype *proto;
    } job{L, reader, data, chunkname, {}, nullptr};
    buffer_init(&job.buff);
    StkId oldtop = L->top;
    ptrdiff_t top = savestack(L, oldtop);
    unsigned short nCcalls = L->nCcalls;
    int status = luaD_rawrunprotected(
        L,
        [](lua_State *L, void *ud) {
            Job *j = static_cast<Job *>(ud);
            InputStream z;
            stream_init(L, &z, j->reader, j->data);
            j->proto = parse_chunk(L, &z, &j->buff, j->name);
        },
        &job);
    buffer_free(L, &job.buff);
    CompileResult r;
    r.status = status;
    if (status != 0) {
        if (L->top > restorestack(L, top) && ttisstring(L->top - 1))
            r.message.assign(svalue(L->top - 1), tsvalue(L->top - 1)->length);
        L->top = restorestack(L, top);
        L->nCcalls = nCcalls;
    } else {
        r.proto = job.proto;
        setptvalue2s(L, L->top, job.proto); // keeps it for the test's lifetime
        incr_top(L);
    }
    return r;
}

inline CompileResult Compile(lua_State *L, const std::string &source, const char *chunkname = "=test",
                             size_t block = 0)
{
    BlockReader reader{source.data(), source.size(), block};
    return CompileWith(L, BlockReader::Read, &reader, chunkname);
}

inline std::string ConstantText(const FunctionPrototype *p, int index)
{
    if (index < 0 || index >= p->kcount)
        return "k?" + std::to_string(index);
    const TaggedValue *k = &p->k[index];
    switch (ttype(k)) {
    case LUA_TNIL:
        return "k:nil";
    case LUA_TBOOLEAN:
        return bvalue(k) ? "k:true" : "k:false";
    case LUA_TNUMBER: {
        if (nvalue(k) != nvalue(k))
            return "k:nan"; // whatever its sign bit
        char buff[64];
        std::snprintf(buff, sizeof(buff), "k:%.14g", nvalue(k));
        return buff;
    }
    case LUA_TSTRING:
        return "k:\"" + std::string(svalue(k), tsvalue(k)->length) + "\"";
    default:
        return "k:?";
    }
}

// One line per instruction of p (not of its nested functions).
inline std::vector<std::string> Listing(const FunctionPrototype *p)
{
    std::vector<std::string> out;
    for (int pc = 0; pc < p->codecount; pc++) {
        Instruction i = p->code[pc];
        OpCode o = GET_OPCODE(i);
        std::string line = luaP_opnames[o];
        int a = GETARG_A(i);
        switch (getOpMode(o)) {
        case iABC: {
            line += " " + std::to_string(a);
            auto operand = [&](int v, OpArgMask m) {
                if (m == OpArgN)
                    return;
                if (m == OpArgConst && ISK(v))
                    line += " " + ConstantText(p, INDEXK(v));
                else
                    line += " " + std::to_string(v);
            };
            operand(GETARG_B(i), getBMode(o));
            operand(GETARG_C(i), getCMode(o));
            break;
        }
        case iABx:
            line += " " + std::to_string(a) + " ";
            line += getBMode(o) == OpArgConst ? ConstantText(p, GETARG_Bx(i)) : std::to_string(GETARG_Bx(i));
            break;
        case iAsBx:
            if (o != OP_JMP)
                line += " " + std::to_string(a);
            line += " " + std::to_string(GETARG_sBx(i));
            break;
        }
        out.push_back(line);
        if (o == OP_SETLIST && GETARG_C(i) == 0 && pc + 1 < p->codecount)
            out.push_back("WORD " + std::to_string(p->code[++pc]));
    }
    return out;
}

// How many instructions of p have opcode o.
inline int CountOp(const FunctionPrototype *p, OpCode o)
{
    int n = 0;
    for (int pc = 0; pc < p->codecount; pc++) {
        Instruction i = p->code[pc];
        if (GET_OPCODE(i) == o)
            n++;
        if (GET_OPCODE(i) == OP_SETLIST && GETARG_C(i) == 0)
            pc++; // the block number word
    }
    return n;
}
