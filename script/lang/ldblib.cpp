// The debug library: introspection of functions, stack levels, locals and
// upvalues, hooks written in script, tracebacks and an interactive console.
//
// The functions that inspect a thread take an optional thread as their first
// argument; values cross to and from it with lua_xmove. Script hooks live in
// a registry table keyed by the hooked thread, and one native dispatcher
// calls them. Script errors long-jump over these functions: none holds an
// object with a destructor across a call that can raise.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "script/lang/lauxlib.h"
#include "script/lang/lualib.h"

namespace {

// Its address keys the hook table in the registry.
const char KEY_HOOK = 'h';
void *hook_key()
{
    return const_cast<char *>(&KEY_HOOK);
}

// Levels a traceback lists before "..." and after it.
constexpr int LEVELS1 = 12;
constexpr int LEVELS2 = 10;

// Longest console line, with its line feed and terminating 0.
constexpr int CONSOLE_LINE = 250;

int db_getregistry(lua_State *L)
{
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    return 1;
}

int db_getmetatable(lua_State *L)
{
    luaL_checkany(L, 1);
    if (!lua_getmetatable(L, 1))
        lua_pushnil(L);
    return 1;
}

int db_setmetatable(lua_State *L)
{
    int t = lua_type(L, 2);
    luaL_argcheck(L, t == LUA_TNIL || t == LUA_TTABLE, 2, "nil or table expected");
    lua_settop(L, 2);
    lua_pushboolean(L, lua_setmetatable(L, 1));
    return 1;
}

int db_getfenv(lua_State *L)
{
    luaL_checkany(L, 1);
    lua_getfenv(L, 1);
    return 1;
}

int db_setfenv(lua_State *L)
{
    luaL_checktype(L, 2, LUA_TTABLE);
    lua_settop(L, 2);
    if (lua_setfenv(L, 1) == 0)
        luaL_error(L, "'setfenv' cannot change environment of given object");
    return 1;
}

void settabss(lua_State *L, const char *i, const char *v)
{
    lua_pushstring(L, v);
    lua_setfield(L, -2, i);
}

void settabsi(lua_State *L, const char *i, int v)
{
    lua_pushinteger(L, v);
    lua_setfield(L, -2, i);
}

// The thread to inspect: argument 1 when it is a thread (*arg = 1), else the
// running one (*arg = 0). The other arguments start at *arg + 1.
lua_State *getthread(lua_State *L, int *arg)
{
    if (lua_isthread(L, 1)) {
        *arg = 1;
        return lua_tothread(L, 1);
    }
    *arg = 0;
    return L;
}

// Room for n values on another thread's stack before values move there.
void checkthreadstack(lua_State *L, lua_State *L1, int n)
{
    if (L != L1 && !lua_checkstack(L1, n))
        luaL_error(L, "stack overflow");
}

// Stores the value lua_getinfo pushed (on L1) as field fname of the table
// on L's top.
void treatstackoption(lua_State *L, lua_State *L1, const char *fname)
{
    if (L == L1) {
        lua_pushvalue(L, -2);
        lua_remove(L, -3);
    } else {
        lua_xmove(L1, L, 1);
    }
    lua_setfield(L, -2, fname);
}

int db_getinfo(lua_State *L)
{
    lua_Debug ar{}; // no per-parameter documentation array: D adds no field
    int arg;
    lua_State *L1 = getthread(L, &arg);
    const char *options = luaL_optstring(L, arg + 2, "flnSu");
    if (lua_isnumber(L, arg + 1)) {
        if (!lua_getstack(L1, static_cast<int>(lua_tointeger(L, arg + 1)), &ar)) {
            lua_pushnil(L); // beyond the stack
            return 1;
        }
    } else if (lua_isfunction(L, arg + 1)) {
        lua_pushfstring(L, ">%s", options);
        options = lua_tostring(L, -1);
        checkthreadstack(L, L1, 3);
        lua_pushvalue(L, arg + 1);
        lua_xmove(L, L1, 1);
    } else {
        return luaL_argerror(L, arg + 1, "function or level expected");
    }
    checkthreadstack(L, L1, 2); // room for 'f' and 'L'
    if (!lua_getinfo(L1, options, &ar))
        return luaL_argerror(L, arg + 2, "invalid option");
    lua_createtable(L, 0, 2);
    if (std::strchr(options, 'S') != nullptr) {
        settabss(L, "source", ar.source);
        settabss(L, "short_src", ar.short_src);
        settabsi(L, "linedefined", ar.linedefined);
        settabsi(L, "lastlinedefined", ar.lastlinedefined);
        settabss(L, "what", ar.what);
    }
    if (std::strchr(options, 'l') != nullptr)
        settabsi(L, "currentline", ar.currentline);
    if (std::strchr(options, 'u') != nullptr)
        settabsi(L, "nups", ar.nups);
    if (std::strchr(options, 'n') != nullptr) {
        settabss(L, "name", ar.name);
        settabss(L, "namewhat", ar.namewhat);
    }
    // lua_getinfo pushed the function before the lines.
    if (std::strchr(options, 'L') != nullptr)
        treatstackoption(L, L1, "activelines");
    if (std::strchr(options, 'f') != nullptr)
        treatstackoption(L, L1, "func");
    return 1;
}

int db_getlocal(lua_State *L)
{
    int arg;
    lua_State *L1 = getthread(L, &arg);
    lua_Debug ar{};
    if (!lua_getstack(L1, luaL_checkint(L, arg + 1), &ar))
        return luaL_argerror(L, arg + 1, "level out of range");
    int n = luaL_checkint(L, arg + 2);
    checkthreadstack(L, L1, 1);
    const char *name = lua_getlocal(L1, &ar, n);
    if (name == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    lua_xmove(L1, L, 1);
    lua_pushstring(L, name);
    lua_pushvalue(L, -2);
    return 2;
}

int db_setlocal(lua_State *L)
{
    int arg;
    lua_State *L1 = getthread(L, &arg);
    lua_Debug ar{};
    if (!lua_getstack(L1, luaL_checkint(L, arg + 1), &ar))
        return luaL_argerror(L, arg + 1, "level out of range");
    int n = luaL_checkint(L, arg + 2);
    luaL_checkany(L, arg + 3);
    lua_settop(L, arg + 3);
    checkthreadstack(L, L1, 1);
    lua_xmove(L, L1, 1);
    lua_pushstring(L, lua_setlocal(L1, &ar, n));
    return 1;
}

int auxupvalue(lua_State *L, int get)
{
    int n = luaL_checkint(L, 2);
    luaL_checktype(L, 1, LUA_TFUNCTION);
    if (lua_iscfunction(L, 1))
        return 0; // a native function's upvalues are its own
    const char *name = get ? lua_getupvalue(L, 1, n) : lua_setupvalue(L, 1, n);
    if (name == nullptr)
        return 0;
    lua_pushstring(L, name);
    lua_insert(L, -(get + 1));
    return get + 1;
}

int db_getupvalue(lua_State *L)
{
    return auxupvalue(L, 1);
}

int db_setupvalue(lua_State *L)
{
    luaL_checkany(L, 3);
    return auxupvalue(L, 0);
}

// ---- hooks ----

// Calls the running thread's script hook with the event's name and line.
void hookf(lua_State *L, lua_Debug *ar)
{
    static const char *const hooknames[] = {"call", "return", "line", "count", "tail return"};
    lua_pushlightuserdata(L, hook_key());
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushlightuserdata(L, L);
    lua_rawget(L, -2);
    if (lua_isfunction(L, -1)) {
        lua_pushstring(L, hooknames[ar->event]);
        if (ar->currentline >= 0)
            lua_pushinteger(L, ar->currentline);
        else
            lua_pushnil(L);
        lua_getinfo(L, "lS", ar);
        lua_call(L, 2, 0);
    }
}

int makemask(const char *smask, int count)
{
    int mask = 0;
    if (std::strchr(smask, 'c') != nullptr)
        mask |= LUA_MASKCALL;
    if (std::strchr(smask, 'r') != nullptr)
        mask |= LUA_MASKRET;
    if (std::strchr(smask, 'l') != nullptr)
        mask |= LUA_MASKLINE;
    if (count > 0)
        mask |= LUA_MASKCOUNT;
    return mask;
}

char *unmakemask(int mask, char *smask)
{
    int i = 0;
    if (mask & LUA_MASKCALL)
        smask[i++] = 'c';
    if (mask & LUA_MASKRET)
        smask[i++] = 'r';
    if (mask & LUA_MASKLINE)
        smask[i++] = 'l';
    smask[i] = '\0';
    return smask;
}

// Pushes the hook table, made on first use.
void gethooktable(lua_State *L)
{
    lua_pushlightuserdata(L, hook_key());
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_createtable(L, 0, 1);
        lua_pushlightuserdata(L, hook_key());
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

int db_sethook(lua_State *L)
{
    int arg;
    lua_State *L1 = getthread(L, &arg);
    lua_Hook func = nullptr;
    int mask = 0;
    int count = 0;
    if (lua_isnoneornil(L, arg + 1)) {
        lua_settop(L, arg + 1); // hooks off
    } else {
        const char *smask = luaL_checkstring(L, arg + 2);
        luaL_checktype(L, arg + 1, LUA_TFUNCTION);
        count = luaL_optint(L, arg + 3, 0);
        func = hookf;
        mask = makemask(smask, count);
    }
    gethooktable(L);
    lua_pushlightuserdata(L, L1);
    lua_pushvalue(L, arg + 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    lua_sethook(L1, func, mask, count);
    return 0;
}

int db_gethook(lua_State *L)
{
    int arg;
    lua_State *L1 = getthread(L, &arg);
    char buff[5];
    int mask = lua_gethookmask(L1);
    lua_Hook hook = lua_gethook(L1);
    if (hook != nullptr && hook != hookf) {
        lua_pushliteral(L, "external hook");
    } else {
        gethooktable(L);
        lua_pushlightuserdata(L, L1);
        lua_rawget(L, -2);
        lua_remove(L, -2);
    }
    lua_pushstring(L, unmakemask(mask, buff));
    lua_pushinteger(L, lua_gethookcount(L1));
    return 3;
}

// ---- the console and tracebacks ----

int db_debug(lua_State *L)
{
    for (;;) {
        char buffer[CONSOLE_LINE];
        std::fputs("lua_debug> ", stderr);
        if (std::fgets(buffer, sizeof(buffer), stdin) == nullptr || std::strcmp(buffer, "cont\n") == 0)
            return 0;
        if (luaL_loadbuffer(L, buffer, std::strlen(buffer), "=(debug command)") != 0 ||
            lua_pcall(L, 0, 0, 0) != 0) {
            const char *msg = lua_tostring(L, -1);
            if (msg == nullptr) // an error value that is no text still gets a line
                msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, -1));
            std::fputs(msg, stderr);
            std::fputs("\n", stderr);
        }
        lua_settop(L, 0);
    }
}

int db_errorfb(lua_State *L)
{
    int arg;
    lua_State *L1 = getthread(L, &arg);
    lua_Debug ar{};
    int level;
    if (lua_isnumber(L, arg + 2)) {
        // Levels below 0 would each list as a tail call, up to two billion.
        level = std::max(0, static_cast<int>(lua_tointeger(L, arg + 2)));
        lua_settop(L, arg + 1);
    } else {
        level = L == L1 ? 1 : 0; // level 0 of this thread is traceback itself
    }
    if (lua_gettop(L) > arg + 1)
        lua_settop(L, arg + 1); // only the message is kept
    if (lua_gettop(L) == arg)
        lua_pushliteral(L, "");
    else if (!lua_isstring(L, arg + 1))
        return 1; // any other value is returned as it is
    else
        lua_pushliteral(L, "\n");
    lua_pushliteral(L, "stack traceback:");
    bool firstpart = true;
    while (lua_getstack(L1, level++, &ar)) {
        if (level > LEVELS1 && firstpart) {
            if (!lua_getstack(L1, level + LEVELS2, &ar)) {
                level--; // few enough levels left: list them all
            } else {
                lua_pushliteral(L, "\n\t...");
                while (lua_getstack(L1, level + LEVELS2, &ar)) // the last levels
                    level++;
            }
            firstpart = false;
            continue;
        }
        lua_pushliteral(L, "\n\t");
        lua_getinfo(L1, "Snl", &ar);
        lua_pushfstring(L, "%s:", ar.short_src);
        if (ar.currentline > 0)
            lua_pushfstring(L, "%d:", ar.currentline);
        if (*ar.namewhat != '\0')
            lua_pushfstring(L, " in function '%s'", ar.name);
        else if (*ar.what == 'm')
            lua_pushliteral(L, " in main chunk");
        else if (*ar.what == 'C' || *ar.what == 't')
            lua_pushliteral(L, " ?"); // a native function or a tail call
        else
            lua_pushfstring(L, " in function <%s:%d>", ar.short_src, ar.linedefined);
        lua_concat(L, lua_gettop(L) - arg);
    }
    lua_concat(L, lua_gettop(L) - arg);
    return 1;
}

const luaL_Reg dblib[] = {
    {"debug", db_debug},
    {"getfenv", db_getfenv},
    {"gethook", db_gethook},
    {"getinfo", db_getinfo},
    {"getlocal", db_getlocal},
    {"getregistry", db_getregistry},
    {"getmetatable", db_getmetatable},
    {"getupvalue", db_getupvalue},
    {"setfenv", db_setfenv},
    {"sethook", db_sethook},
    {"setlocal", db_setlocal},
    {"setmetatable", db_setmetatable},
    {"setupvalue", db_setupvalue},
    {"traceback", db_errorfb},
    {nullptr, nullptr},
};

} // namespace

int luaopen_debug(lua_State *L)
{
    luaL_register(L, LUA_DBLIBNAME, dblib);
    return 1;
}
