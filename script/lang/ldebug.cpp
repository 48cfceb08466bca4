// Error raising and current lines. STAND-IN parts: see ldebug.h.
#include "script/lang/ldebug.h"

#include <cstdarg>

#include "script/lang/ldo.h"
#include "script/lang/lopcodes.h"
#include "script/lang/lstate.h"
#include "script/lang/lvm.h"

// Index of the instruction before the record's saved position; -1 for C
// functions. The running record's position is the thread's.
static int currentpc(lua_State *L, CallRecord *ci)
{
    if (!isLua(ci))
        return -1;
    const Instruction *pc = ci == L->ci ? L->savedpc : ci->savedpc;
    const FunctionPrototype *p = ci_func(ci)->l.p;
    return static_cast<int>(pc - p->code) - 1;
}

int luaG_currentline(lua_State *L, CallRecord *ci)
{
    int pc = currentpc(L, ci);
    if (pc < 0)
        return -1;
    const FunctionPrototype *p = ci_func(ci)->l.p;
    // A prototype read from a chunk may carry fewer lines than instructions.
    return (p->lines != nullptr && pc < p->linecount) ? p->lines[pc] : 0;
}

// Prefixes the position of the running script function to msg (on the top).
static void addinfo(lua_State *L, const char *msg)
{
    CallRecord *ci = L->ci;
    if (isLua(ci)) {
        char buff[LUA_IDSIZE];
        const StringObject *source = ci_func(ci)->l.p->source;
        obj_chunk_id(buff, source != nullptr ? getstr(source) : "?", LUA_IDSIZE);
        obj_push_format(L, "%s:%d: %s", buff, luaG_currentline(L, ci), msg);
    }
}

void luaG_errormsg(lua_State *L)
{
    if (L->errfunc != 0) {
        StkId errfunc = restorestack(L, L->errfunc);
        if (!ttisfunction(errfunc))
            luaD_throw(L, LUA_ERRERR);
        luaD_checkstack(L, 1);
        errfunc = restorestack(L, L->errfunc);
        setobjs2s(L, L->top, L->top - 1); // the message becomes the argument
        setobjs2s(L, L->top - 1, errfunc);
        L->top++;
        luaD_call(L, L->top - 2, 1);
    }
    luaD_throw(L, LUA_ERRRUN);
}

void luaG_runerror(lua_State *L, const char *fmt, ...)
{
    va_list argp;
    va_start(argp, fmt);
    const char *msg = obj_push_vformat(L, fmt, argp);
    va_end(argp);
    addinfo(L, msg);
    luaG_errormsg(L);
}

void luaG_typeerror(lua_State *L, const TaggedValue *o, const char *op)
{
    // STAND-IN: the variable that held o is not named yet.
    luaG_runerror(L, "attempt to %s a %s value", op, obj_typename(ttype(o)));
}

void luaG_concaterror(lua_State *L, const TaggedValue *p1, const TaggedValue *p2)
{
    if (ttisstring(p1) || ttisnumber(p1))
        p1 = p2;
    lua_assert(!ttisstring(p1) && !ttisnumber(p1));
    luaG_typeerror(L, p1, "concatenate");
}

void luaG_aritherror(lua_State *L, const TaggedValue *p1, const TaggedValue *p2)
{
    TaggedValue temp;
    if (vm_tonumber(p1, &temp) == nullptr)
        p2 = p1; // the first operand is the wrong one
    luaG_typeerror(L, p2, "perform arithmetic on");
}

void luaG_ordererror(lua_State *L, const TaggedValue *p1, const TaggedValue *p2)
{
    const char *t1 = obj_typename(ttype(p1));
    const char *t2 = obj_typename(ttype(p2));
    // Type names are told apart by their third letter.
    if (t1[2] == t2[2])
        luaG_runerror(L, "attempt to compare two %s values", t1);
    luaG_runerror(L, "attempt to compare %s with %s", t1, t2);
}

int luaG_checkopenop(Instruction i)
{
    switch (GET_OPCODE(i)) {
    case OP_CALL:
    case OP_TAILCALL:
    case OP_RETURN:
    case OP_SETLIST:
        return GETARG_B(i) == 0;
    default:
        return 0;
    }
}
