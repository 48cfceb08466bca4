// The base library (the global functions scripts see) and the coroutine
// table. Script errors long-jump over these functions: none holds an object
// with a destructor across a call that can raise.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/lang/lauxlib.h"
#include "script/lang/ldo.h"
#include "script/lang/lfunc.h"
#include "script/lang/lgc.h"
#include "script/lang/lopcodes.h"
#include "script/lang/lualib.h"

static const char VERSION_TEXT[] = "Lua 5.1";

// ---- global functions ----

// Hands each argument's tostring text to the state's print hook, or writes it
// to the standard output when there is none, with nothing in between; the
// line always ends on the standard output.
static int base_print(lua_State *L)
{
    int n = lua_gettop(L);
    void *ud = nullptr;
    lua_PrintFunc hook = lua_getprintfunc(L, &ud);
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; i++) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t len = 0;
        const char *s = lua_tolstring(L, -1, &len);
        if (s == nullptr)
            return luaL_error(L, "'tostring' must return a string to 'print'");
        if (hook != nullptr)
            hook(ud, s);
        else
            std::fwrite(s, 1, len, stdout);
        lua_pop(L, 1);
    }
    std::fputc('\n', stdout);
    return 0;
}

static int base_tonumber(lua_State *L)
{
    int base = luaL_optint(L, 2, 10);
    if (base == 10) {
        luaL_checkany(L, 1);
        if (lua_isnumber(L, 1)) {
            lua_pushnumber(L, lua_tonumber(L, 1));
            return 1;
        }
    } else {
        const char *s1 = luaL_checkstring(L, 1);
        luaL_argcheck(L, 2 <= base && base <= 36, 2, "base out of range");
        char *s2 = nullptr;
        unsigned long n = std::strtoul(s1, &s2, base);
        if (s1 != s2) {
            while (std::isspace(static_cast<unsigned char>(*s2)))
                s2++;
            if (*s2 == '\0') {
                lua_pushnumber(L, static_cast<lua_Number>(n));
                return 1;
            }
        }
    }
    lua_pushnil(L);
    return 1;
}

static int base_error(lua_State *L)
{
    int level = luaL_optint(L, 2, 1);
    lua_settop(L, 1);
    if (lua_isstring(L, 1) && level > 0) {
        luaL_where(L, level);
        lua_pushvalue(L, 1);
        lua_concat(L, 2);
    }
    return lua_error(L);
}

static int base_getmetatable(lua_State *L)
{
    luaL_checkany(L, 1);
    if (!lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    luaL_getmetafield(L, 1, "__metatable"); // when present, it answers instead
    return 1;
}

static int base_setmetatable(lua_State *L)
{
    int t = lua_type(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_argcheck(L, t == LUA_TNIL || t == LUA_TTABLE, 2, "nil or table expected");
    if (luaL_getmetafield(L, 1, "__metatable"))
        luaL_error(L, "cannot change a protected metatable");
    lua_settop(L, 2);
    lua_setmetatable(L, 1);
    return 1;
}

// Pushes the function argument 1 names: itself, or the function running at
// that stack level (opt: the level defaults to 1).
static void push_function(lua_State *L, bool opt)
{
    if (lua_isfunction(L, 1)) {
        lua_pushvalue(L, 1);
        return;
    }
    int level = opt ? luaL_optint(L, 1, 1) : luaL_checkint(L, 1);
    luaL_argcheck(L, level >= 0, 1, "level must be non-negative");
    lua_Debug ar{};
    if (lua_getstack(L, level, &ar) == 0)
        luaL_argerror(L, 1, "invalid level");
    lua_getinfo(L, "f", &ar);
    if (lua_isnil(L, -1))
        luaL_error(L, "no function environment for tail call at level %d", level);
}

static int base_getfenv(lua_State *L)
{
    push_function(L, true);
    if (lua_iscfunction(L, -1))
        lua_pushvalue(L, LUA_GLOBALSINDEX); // a C function shows the thread's globals
    else
        lua_getfenv(L, -1);
    return 1;
}

static int base_setfenv(lua_State *L)
{
    luaL_checktype(L, 2, LUA_TTABLE);
    push_function(L, false);
    lua_pushvalue(L, 2);
    if (lua_isnumber(L, 1) && lua_tonumber(L, 1) == 0) {
        // Level 0: the running thread's table of globals.
        lua_pushthread(L);
        lua_insert(L, -2);
        lua_setfenv(L, -2);
        return 0;
    }
    if (lua_iscfunction(L, -2) || lua_setfenv(L, -2) == 0)
        luaL_error(L, "'setfenv' cannot change environment of given object");
    return 1;
}

static int base_rawequal(lua_State *L)
{
    luaL_checkany(L, 1);
    luaL_checkany(L, 2);
    lua_pushboolean(L, lua_rawequal(L, 1, 2));
    return 1;
}

static int base_rawget(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_rawget(L, 1);
    return 1;
}

static int base_rawset(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkany(L, 2);
    luaL_checkany(L, 3);
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 1;
}

static int base_gcinfo(lua_State *L)
{
    lua_pushinteger(L, lua_gc(L, LUA_GCCOUNT, 0));
    return 1;
}

static int base_collectgarbage(lua_State *L)
{
    static const char *const options[] = {"stop", "restart", "collect", "count", "step", "setpause", "setstepmul",
                                          nullptr};
    static const int codes[] = {LUA_GCSTOP,  LUA_GCRESTART,  LUA_GCCOLLECT,   LUA_GCCOUNT,
                                LUA_GCSTEP,  LUA_GCSETPAUSE, LUA_GCSETSTEPMUL};
    int o = luaL_checkoption(L, 1, "collect", options);
    int data = luaL_optint(L, 2, 0);
    int res = lua_gc(L, codes[o], data);
    switch (codes[o]) {
    case LUA_GCCOUNT: {
        int bytes = lua_gc(L, LUA_GCCOUNTB, 0);
        lua_pushnumber(L, res + static_cast<lua_Number>(bytes) / 1024);
        return 1;
    }
    case LUA_GCSTEP:
        lua_pushboolean(L, res);
        return 1;
    default:
        lua_pushnumber(L, res);
        return 1;
    }
}

static int base_type(lua_State *L)
{
    luaL_checkany(L, 1);
    lua_pushstring(L, luaL_typename(L, 1));
    return 1;
}

static int base_next(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 2);
    if (lua_next(L, 1))
        return 2;
    lua_pushnil(L);
    return 1;
}

// pairs: upvalue 1 is next.
static int base_pairs(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

static int ipairs_step(lua_State *L)
{
    int i = luaL_checkint(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    if (i == INT32_MAX) // no next index
        return 0;
    i++;
    lua_pushinteger(L, i);
    lua_rawgeti(L, 1, i);
    return lua_isnil(L, -1) ? 0 : 2;
}

// ipairs: upvalue 1 is the integer iterator.
static int base_ipairs(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 0);
    return 3;
}

// The compiled function, or nil and the message.
static int load_answer(lua_State *L, int status)
{
    if (status == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

static int base_loadstring(lua_State *L)
{
    size_t l = 0;
    const char *s = luaL_checklstring(L, 1, &l);
    const char *chunkname = luaL_optstring(L, 2, s);
    return load_answer(L, luaL_loadbuffer(L, s, l, chunkname));
}

static int base_loadfile(lua_State *L)
{
    const char *fname = luaL_optstring(L, 1, nullptr);
    return load_answer(L, luaL_loadfile(L, fname));
}

// Reader of load: calls the function in slot 1 for each piece and keeps the
// piece alive in slot 3 while the compiler reads it.
static const char *read_pieces(lua_State *L, void *, size_t *size)
{
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        *size = 0;
        return nullptr;
    }
    if (lua_isstring(L, -1)) {
        lua_replace(L, 3);
        return lua_tolstring(L, 3, size);
    }
    luaL_error(L, "reader function must return a string");
    return nullptr;
}

static int base_load(lua_State *L)
{
    const char *chunkname = luaL_optstring(L, 2, "=(load)");
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 3); // the function, the name and the slot for the current piece
    return load_answer(L, lua_load(L, read_pieces, nullptr, chunkname));
}

static int base_dofile(lua_State *L)
{
    const char *fname = luaL_optstring(L, 1, nullptr);
    int n = lua_gettop(L);
    if (luaL_loadfile(L, fname) != 0)
        lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - n;
}

static int base_assert(lua_State *L)
{
    luaL_checkany(L, 1);
    if (!lua_toboolean(L, 1))
        return luaL_error(L, "%s", luaL_optstring(L, 2, "assertion failed!"));
    return lua_gettop(L);
}

static int base_unpack(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    int i = luaL_optint(L, 2, 1);
    int e = lua_isnoneornil(L, 3) ? static_cast<int>(lua_objlen(L, 1)) : luaL_checkint(L, 3);
    if (i > e)
        return 0;
    // Counted in 64 bits: the full integer range would overflow an int.
    long long n = static_cast<long long>(e) - i + 1;
    if (n >= INT32_MAX || !lua_checkstack(L, static_cast<int>(n)))
        return luaL_error(L, "too many results to unpack");
    for (long long k = 0; k < n; k++)
        lua_rawgeti(L, 1, static_cast<int>(i + k));
    return static_cast<int>(n);
}

static int base_select(lua_State *L)
{
    int n = lua_gettop(L);
    if (lua_type(L, 1) == LUA_TSTRING && *lua_tostring(L, 1) == '#') {
        lua_pushinteger(L, n - 1);
        return 1;
    }
    int i = luaL_checkint(L, 1);
    if (i < 0)
        i = n + i;
    else if (i > n)
        i = n;
    luaL_argcheck(L, 1 <= i, 1, "index out of range");
    return n - i;
}

static int base_pcall(lua_State *L)
{
    luaL_checkany(L, 1);
    int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    // The results may have filled the frame: the flag needs a slot of its own.
    luaL_checkstack(L, 1, "too many results");
    lua_pushboolean(L, status == 0);
    lua_insert(L, 1);
    return lua_gettop(L);
}

static int base_xpcall(lua_State *L)
{
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_insert(L, 1); // the handler goes below the function
    int status = lua_pcall(L, 0, LUA_MULTRET, 1);
    luaL_checkstack(L, 1, "too many results");
    lua_pushboolean(L, status == 0);
    lua_replace(L, 1);
    return lua_gettop(L);
}

static int base_tostring(lua_State *L)
{
    luaL_checkany(L, 1);
    if (luaL_callmeta(L, 1, "__tostring"))
        return 1;
    switch (lua_type(L, 1)) {
    case LUA_TNUMBER:
        // The text replaces the number in its slot, interned once, and is
        // pushed from there rather than measured and looked up again.
        lua_tolstring(L, 1, nullptr);
        lua_pushvalue(L, 1);
        break;
    case LUA_TSTRING:
        lua_pushvalue(L, 1);
        break;
    case LUA_TBOOLEAN:
        lua_pushstring(L, lua_toboolean(L, 1) ? "true" : "false");
        break;
    case LUA_TNIL:
        lua_pushstring(L, "nil");
        break;
    default:
        lua_pushfstring(L, "%s: %p", luaL_typename(L, 1), lua_topointer(L, 1));
        break;
    }
    return 1;
}

// newproxy: upvalue 1 is the weak table whose keys are the metatables this
// function made.
static int base_newproxy(lua_State *L)
{
    lua_settop(L, 1);
    lua_newuserdata(L, 0);
    if (lua_toboolean(L, 1) == 0)
        return 1; // no metatable
    if (lua_isboolean(L, 1)) {
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_pushboolean(L, 1);
        lua_rawset(L, lua_upvalueindex(1));
    } else {
        bool validproxy = false;
        if (lua_getmetatable(L, 1)) {
            lua_rawget(L, lua_upvalueindex(1));
            validproxy = lua_toboolean(L, -1) != 0;
            lua_pop(L, 1);
        }
        luaL_argcheck(L, validproxy, 1, "boolean or proxy expected");
        lua_getmetatable(L, 1);
    }
    lua_setmetatable(L, 2);
    return 1;
}

static const luaL_Reg base_funcs[] = {
    {"assert", base_assert},
    {"collectgarbage", base_collectgarbage},
    {"dofile", base_dofile},
    {"error", base_error},
    {"gcinfo", base_gcinfo},
    {"getfenv", base_getfenv},
    {"getmetatable", base_getmetatable},
    {"loadfile", base_loadfile},
    {"load", base_load},
    {"loadstring", base_loadstring},
    {"next", base_next},
    {"pcall", base_pcall},
    {"print", base_print},
    {"rawequal", base_rawequal},
    {"rawget", base_rawget},
    {"rawset", base_rawset},
    {"select", base_select},
    {"setfenv", base_setfenv},
    {"setmetatable", base_setmetatable},
    {"tonumber", base_tonumber},
    {"tostring", base_tostring},
    {"type", base_type},
    {"unpack", base_unpack},
    {"xpcall", base_xpcall},
    {nullptr, nullptr},
};

// ---- coroutines ----

enum CoStatus { CO_RUNNING, CO_SUSPENDED, CO_YIELD2, CO_NORMAL, CO_DEAD };

static const char *const status_names[] = {"running", "suspended", "yield2", "normal", "dead"};

// The status of co as seen from L.
static CoStatus status_of(lua_State *L, lua_State *co)
{
    if (L == co)
        return CO_RUNNING;
    switch (lua_status(co)) {
    case LUA_YIELD:
        return CO_SUSPENDED;
    case LUA_YIELD2:
        return CO_YIELD2;
    case 0: {
        lua_Debug ar{};
        if (lua_getstack(co, 0, &ar) > 0)
            return CO_NORMAL; // it resumed another coroutine
        // At its base level: not started yet while its function is there.
        return lua_gettop(co) == 0 ? CO_DEAD : CO_SUSPENDED;
    }
    default:
        return CO_DEAD; // stopped by an error
    }
}

static int resume_answer(lua_State *L, lua_State *co, int answer);

// Resumes co with the narg values on L's top. Answers the count of values
// moved to L, -1 with the error value on L, or 0 when co waits in lua_yield2.
// Inlined into both callers: one frame less on every switch.
[[gnu::always_inline]] static inline int resume_coroutine(lua_State *L, lua_State *co, int narg)
{
    CoStatus status = status_of(L, co);
    if (!lua_checkstack(co, narg))
        luaL_error(L, "too many arguments to resume");
    if (status != CO_SUSPENDED && status != CO_YIELD2) {
        lua_pushfstring(L, "cannot resume %s coroutine", status_names[status]);
        return -1;
    }
    int answer;
    if (status == CO_YIELD2) {
        // Its waiting function is called again; the values stay on L.
        answer = lua_resumecontinue(co);
    } else {
        answer = luaD_resumefrom(L, co, narg);
    }
    return resume_answer(L, co, answer);
}

// The count of values the resume of co moved to L, given its answer; see
// resume_coroutine.
static int resume_answer(lua_State *L, lua_State *co, int answer)
{
    if (answer == LUA_YIELD2)
        return 0;
    if (answer == 0 || answer == LUA_YIELD) {
        int nres = lua_gettop(co);
        if (!lua_checkstack(L, nres + 1))
            luaL_error(L, "too many results to resume");
        luaD_movevalues(co, L, nres);
        return nres;
    }
    lua_xmove(co, L, 1);
    return -1;
}

static int coroutine_resume(lua_State *L)
{
    lua_State *co = lua_tothread(L, 1);
    luaL_argcheck(L, co != nullptr, 1, "coroutine expected");
    int r = resume_coroutine(L, co, lua_gettop(L) - 1);
    if (r < 0) {
        lua_pushboolean(L, 0);
        lua_insert(L, -2);
        return 2;
    }
    if (lua_status(co) == LUA_YIELD2) {
        // This thread waits as well; continuing it calls this function again
        // on the same frame, which continues co.
        return lua_yield2(L);
    }
    lua_pushboolean(L, 1);
    lua_insert(L, -(r + 1));
    return r + 1;
}

static int wrapped_error(lua_State *L);

// The function coroutine.wrap makes: upvalue 1 is its coroutine.
static int coroutine_wrapped(lua_State *L)
{
    // The upvalue read directly: this runs on every switch.
    lua_State *co = thvalue(&curr_func(L)->c.upvalue[0]);
    int narg = lua_gettop(L);
    if (co->status == LUA_YIELD && co != L && luaD_hasroom(co, narg)) {
        // A generator's step: resume_coroutine without its status and room
        // checks, which cannot fail here.
        int answer = luaD_resumefrom(L, co, narg);
        if (answer == 0 || answer == LUA_YIELD) {
            int nres = static_cast<int>(co->top - co->base);
            if (luaD_hasroom(L, nres + 1)) {
                luaD_movevalues(co, L, nres);
                return nres;
            }
        }
        int r = resume_answer(L, co, answer);
        if (r >= 0)
            return r;
        return wrapped_error(L);
    }
    int r = resume_coroutine(L, co, narg);
    if (r < 0)
        return wrapped_error(L);
    return r;
}

// Raises the error a coroutine ended with, at the wrapped function's caller.
[[gnu::noinline]] static int wrapped_error(lua_State *L)
{
    if (lua_isstring(L, -1)) {
        luaL_where(L, 1);
        lua_insert(L, -2);
        lua_concat(L, 2);
    }
    return lua_error(L);
}

// ---- generator steps inside the interpreter (ldo.h) ----

// luaD_resumefrom's part of a step up to resume_step: the wrapped function's
// frame opened in L, the values moved and co marked as running.
[[gnu::always_inline]] static inline void step_enter(lua_State *L, lua_State *co, StkId func, int nresults,
                                                     const Instruction *pc, bool tfor, int nexeccalls)
{
    if (tfor)
        L->nCcalls++;
    luaD_opennative(L, func, nresults, pc);
    luaD_movevalues(L, co, static_cast<int>(L->top - func) - 1);
    co->nCcalls = L->nCcalls;
    co->baseCcalls = ++co->nCcalls;
    co->resumer = L;
    co->resumerexec = nexeccalls;
    luaD_markstepped(co);
}

// luaB_stepin for a generator not started (status_of's "suspended" at its
// base level), its function a script function: called as resume_step calls
// it. Apart from the continuation so that the common step stays lean.
[[gnu::noinline]] static lua_State *step_start(lua_State *L, lua_State *co, StkId func, int nresults,
                                               const Instruction *pc, bool tfor, int nexeccalls)
{
    StkId firstArg = co->top;
    if (co->status != 0 || co->ci != co->base_ci || firstArg <= co->base || !ttisfunction(firstArg - 1) ||
        clvalue(firstArg - 1)->c.isC)
        return nullptr;
    step_enter(L, co, func, nresults, pc, tfor, nexeccalls);
    int called = luaD_precall(co, firstArg - 1, LUA_MULTRET);
    lua_assert(called == PCRLUA);
    (void)called;
    return co;
}

lua_State *luaB_stepin(lua_State *L, StkId func, int nresults, const Instruction *pc, bool tfor, int nexeccalls)
{
    lua_State *co = thvalue(&clvalue(func)->c.upvalue[0]);
    int narg = static_cast<int>(L->top - func) - 1;
    // coroutine_wrapped's resume where it cannot be refused.
    if (co == L || co->errorJmp != nullptr || !luaD_hasroom(co, narg) ||
        L->nCcalls + (tfor ? 1 : 0) >= LUAI_MAXCCALLS)
        return nullptr;
    // The generator suspended in a native function called by a script
    // function: resume_step's continuation.
    if (co->status != LUA_YIELD || f_isLua(co->ci) || co->ci - co->base_ci < 2)
        return step_start(L, co, func, nresults, pc, tfor, nexeccalls);
    StkId firstArg = co->top;
    step_enter(L, co, func, nresults, pc, tfor, nexeccalls);
    co->status = 0;
    if (luaD_closenative(co, firstArg))
        co->top = co->ci->top;
    return co;
}

// The end of the step: luaD_resumefrom's protected run closed, its answer
// status taken.
static lua_State *step_end(lua_State *g, int *nexeccalls)
{
    lua_State *L = luaD_endstep(g);
    if (nexeccalls != nullptr)
        *nexeccalls = g->resumerexec;
    return L;
}

lua_State *luaB_stepout(lua_State *g, int *nexeccalls)
{
    lua_assert(g->nCcalls == g->baseCcalls);
    lua_State *L = step_end(g, nexeccalls);
    int answer = g->status;
    L->status = 0; // as call_native leaves it
    // coroutine_wrapped's answer, and its frame closed as call_native does.
    int nres = static_cast<int>(g->top - g->base);
    int n;
    if ((answer == 0 || answer == LUA_YIELD) && luaD_hasroom(L, nres + 1)) {
        luaD_movevalues(g, L, nres);
        n = nres;
    } else {
        n = resume_answer(L, g, answer); // raises "too many results to resume"
    }
    lua_assert(n >= 0);
    bool fixed = luaD_closenative(L, L->top - n);
    const Instruction *pc = L->savedpc;
    Instruction i = pc[-1];
    if (GET_OPCODE(i) != OP_TFORLOOP) {
        if (fixed)
            L->top = L->ci->top;
    } else {
        luaD_endtforstep(L, pc, i);
    }
    return L;
}

void luaB_stepfail(lua_State *g, int errcode)
{
    // luaD_resumefrom's protected run ends with the error (resume_finish),
    // and coroutine_wrapped raises it in the resumer.
    lua_State *L = step_end(g, nullptr);
    g->status = cast_byte(errcode);
    luaD_seterrorobj(g, errcode, g->top);
    g->ci->top = g->top;
    resume_answer(L, g, errcode);
    wrapped_error(L);
    lua_assert(0); // wrapped_error raises
    std::abort();
}

static int coroutine_create(lua_State *L)
{
    luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
    lua_State *co = lua_newthread(L);
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 1);
    return 1;
}

static int coroutine_wrap(lua_State *L)
{
    coroutine_create(L);
    lua_pushcclosure(L, coroutine_wrapped, 1);
    func_set_builtin(L, -1, BUILTIN_WRAPPED);
    return 1;
}

static int coroutine_yield(lua_State *L)
{
    return lua_yield(L, lua_gettop(L));
}

static int coroutine_status(lua_State *L)
{
    lua_State *co = lua_tothread(L, 1);
    luaL_argcheck(L, co != nullptr, 1, "coroutine expected");
    lua_pushstring(L, status_names[status_of(L, co)]);
    return 1;
}

static int coroutine_running(lua_State *L)
{
    if (lua_pushthread(L))
        lua_pushnil(L); // the main thread is not a coroutine
    return 1;
}

static const luaL_Reg coroutine_funcs[] = {
    {"create", coroutine_create},
    {"resume", coroutine_resume},
    {"running", coroutine_running},
    {"status", coroutine_status},
    {"wrap", coroutine_wrap},
    {"yield", coroutine_yield},
    {nullptr, nullptr},
};

// ---- opening ----

// Sets field name of the table on the top to a closure of f over u.
static void set_closure(lua_State *L, const char *name, lua_CFunction f, lua_CFunction u)
{
    lua_pushcfunction(L, u);
    lua_pushcclosure(L, f, 1);
    lua_setfield(L, -2, name);
}

int luaopen_base(lua_State *L)
{
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_setglobal(L, "_G");
    luaL_register(L, "_G", base_funcs);
    lua_pushstring(L, VERSION_TEXT);
    lua_setglobal(L, "_VERSION");
    set_closure(L, "ipairs", base_ipairs, ipairs_step);
    set_closure(L, "pairs", base_pairs, base_next);
    // The proxy table is its own metatable, weak in keys and values.
    lua_createtable(L, 0, 1);
    lua_pushvalue(L, -1);
    lua_setmetatable(L, -2);
    lua_pushstring(L, "kv");
    lua_setfield(L, -2, "__mode");
    lua_pushcclosure(L, base_newproxy, 1);
    lua_setglobal(L, "newproxy");
    luaL_register(L, LUA_COLIBNAME, coroutine_funcs);
    lua_getfield(L, -1, "yield");
    func_set_builtin(L, -1, BUILTIN_YIELD);
    lua_pop(L, 1);
    return 2;
}
