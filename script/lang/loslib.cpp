// The os library: processor time, dates and times, the environment, files by
// name, the locale and the process.
//
// Operating-system failures are returned as nil, a message and the error
// number; argument problems raise script errors, which long-jump over these
// functions, so nothing here holds an object with a destructor across a call
// that can raise.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "script/lang/lauxlib.h"
#include "script/lang/lualib.h"

namespace {

// Bytes one strftime conversion may produce.
constexpr size_t DATE_ITEM = 200;
// Room for a temporary file name.
constexpr size_t TMPNAME_SIZE = 1024;

int PushResult(lua_State *L, bool ok, const char *filename)
{
    int en = errno; // the pushes below may change it
    if (ok) {
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_pushnil(L);
    lua_pushfstring(L, "%s: %s", filename, std::strerror(en));
    lua_pushinteger(L, en);
    return 3;
}

// A script number as a time value: truncated toward zero; answers false for
// NaN and for values the platform's time_t cannot hold (the conversion would
// be undefined).
bool ToTime(lua_Number n, time_t *t)
{
    constexpr lua_Number lo = static_cast<lua_Number>(std::numeric_limits<time_t>::min());
    constexpr lua_Number hi = static_cast<lua_Number>(std::numeric_limits<time_t>::max());
    if (!(n >= lo && n < hi))
        return false;
    *t = static_cast<time_t>(n);
    return true;
}

// As ToTime, clamping instead of failing (NaN gives 0).
time_t ClampTime(lua_Number n)
{
    time_t t = 0;
    if (ToTime(n, &t))
        return t;
    if (n > 0)
        return std::numeric_limits<time_t>::max();
    if (n < 0)
        return std::numeric_limits<time_t>::min();
    return 0;
}

int os_execute(lua_State *L)
{
    lua_pushinteger(L, std::system(luaL_optstring(L, 1, nullptr)));
    return 1;
}

int os_remove(lua_State *L)
{
    const char *filename = luaL_checkstring(L, 1);
    return PushResult(L, std::remove(filename) == 0, filename);
}

int os_rename(lua_State *L)
{
    const char *fromname = luaL_checkstring(L, 1);
    const char *toname = luaL_checkstring(L, 2);
    return PushResult(L, std::rename(fromname, toname) == 0, fromname);
}

// A fresh file made under the temporary directory: creating it with mkstemp
// leaves no window in which another process could take the name.
int os_tmpname(lua_State *L)
{
    const char *dir = std::getenv("TMPDIR");
    if (dir == nullptr || *dir == '\0')
        dir = P_tmpdir;
    char buff[TMPNAME_SIZE];
    int n = std::snprintf(buff, sizeof(buff), "%s/lua_XXXXXX", dir);
    int fd = (n > 0 && static_cast<size_t>(n) < sizeof(buff)) ? mkstemp(buff) : -1;
    if (fd == -1)
        return luaL_error(L, "unable to generate a unique filename");
    close(fd);
    lua_pushstring(L, buff);
    return 1;
}

int os_getenv(lua_State *L)
{
    lua_pushstring(L, std::getenv(luaL_checkstring(L, 1))); // null pushes nil
    return 1;
}

int os_clock(lua_State *L)
{
    lua_pushnumber(L, static_cast<lua_Number>(std::clock()) / static_cast<lua_Number>(CLOCKS_PER_SEC));
    return 1;
}

// ---- dates and times ----

void SetField(lua_State *L, const char *key, int value)
{
    lua_pushinteger(L, value);
    lua_setfield(L, -2, key);
}

// A negative value means the C library does not know: the field is left out.
void SetBoolField(lua_State *L, const char *key, int value)
{
    if (value < 0)
        return;
    lua_pushboolean(L, value);
    lua_setfield(L, -2, key);
}

// The "isdst" field for mktime: nil lets the C library decide (-1).
int GetDstField(lua_State *L)
{
    lua_getfield(L, -1, "isdst");
    int res = lua_isnil(L, -1) ? -1 : lua_toboolean(L, -1);
    lua_pop(L, 1);
    return res;
}

// Field key of the date table on the top as an integer; d < 0 means the
// field is required.
long long GetField(lua_State *L, const char *key, int d)
{
    lua_getfield(L, -1, key);
    long long res;
    if (lua_isnumber(L, -1)) {
        res = lua_tointeger(L, -1);
    } else {
        if (d < 0)
            luaL_error(L, "field '%s' missing in date table", key);
        res = d;
    }
    lua_pop(L, 1);
    return res;
}

// Fits a tm field: out-of-range values are clamped (mktime then refuses or
// normalises them) rather than overflowing the int.
int TmField(long long v)
{
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

int os_date(lua_State *L)
{
    const char *s = luaL_optstring(L, 1, "%c");
    time_t t = 0;
    bool known = lua_isnoneornil(L, 2) ? (t = std::time(nullptr), true) : ToTime(luaL_checknumber(L, 2), &t);
    struct tm tmBuf;
    struct tm *stm = nullptr;
    if (*s == '!') {
        s++;
        if (known)
            stm = gmtime_r(&t, &tmBuf);
    } else if (known) {
        stm = localtime_r(&t, &tmBuf);
    }
    if (stm == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    if (std::strcmp(s, "*t") == 0) {
        lua_createtable(L, 0, 9);
        SetField(L, "sec", stm->tm_sec);
        SetField(L, "min", stm->tm_min);
        SetField(L, "hour", stm->tm_hour);
        SetField(L, "day", stm->tm_mday);
        SetField(L, "month", stm->tm_mon + 1);
        SetField(L, "year", stm->tm_year + 1900);
        SetField(L, "wday", stm->tm_wday + 1);
        SetField(L, "yday", stm->tm_yday + 1);
        SetBoolField(L, "isdst", stm->tm_isdst);
        return 1;
    }
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (; *s != '\0'; s++) {
        if (*s != '%' || *(s + 1) == '\0') {
            luaL_addchar(&b, *s);
            continue;
        }
        char item[3] = {'%', *++s, '\0'};
        char buff[DATE_ITEM];
        size_t reslen = std::strftime(buff, sizeof(buff), item, stm);
        luaL_addlstring(&b, buff, reslen);
    }
    luaL_pushresult(&b);
    return 1;
}

int os_time(lua_State *L)
{
    time_t t;
    if (lua_isnoneornil(L, 1)) {
        t = std::time(nullptr);
    } else {
        luaL_checktype(L, 1, LUA_TTABLE);
        lua_settop(L, 1);
        struct tm ts{};
        ts.tm_sec = TmField(GetField(L, "sec", 0));
        ts.tm_min = TmField(GetField(L, "min", 0));
        ts.tm_hour = TmField(GetField(L, "hour", 12));
        ts.tm_mday = TmField(GetField(L, "day", -1));
        ts.tm_mon = TmField(GetField(L, "month", -1) - 1);
        ts.tm_year = TmField(GetField(L, "year", -1) - 1900);
        ts.tm_isdst = GetDstField(L);
        t = std::mktime(&ts);
    }
    if (t == static_cast<time_t>(-1))
        lua_pushnil(L);
    else
        lua_pushnumber(L, static_cast<lua_Number>(t));
    return 1;
}

int os_difftime(lua_State *L)
{
    time_t t2 = ClampTime(luaL_checknumber(L, 1));
    time_t t1 = ClampTime(luaL_optnumber(L, 2, 0));
    lua_pushnumber(L, std::difftime(t2, t1));
    return 1;
}

// ---- locale and process ----

int os_setlocale(lua_State *L)
{
    static const int categories[] = {LC_ALL, LC_COLLATE, LC_CTYPE, LC_MONETARY, LC_NUMERIC, LC_TIME};
    static const char *const names[] = {"all", "collate", "ctype", "monetary", "numeric", "time", nullptr};
    const char *l = luaL_optstring(L, 1, nullptr);
    int op = luaL_checkoption(L, 2, "all", names);
    lua_pushstring(L, std::setlocale(categories[op], l));
    return 1;
}

int os_exit(lua_State *L)
{
    std::exit(luaL_optint(L, 1, EXIT_SUCCESS));
}

const luaL_Reg syslib[] = {
    {"clock", os_clock},
    {"date", os_date},
    {"difftime", os_difftime},
    {"execute", os_execute},
    {"exit", os_exit},
    {"getenv", os_getenv},
    {"remove", os_remove},
    {"rename", os_rename},
    {"setlocale", os_setlocale},
    {"time", os_time},
    {"tmpname", os_tmpname},
    {nullptr, nullptr},
};

} // namespace

int luaopen_os(lua_State *L)
{
    luaL_register(L, LUA_OSLIBNAME, syslib);
    return 1;
}
