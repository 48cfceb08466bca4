// STAND-IN for the debug information: run-time errors without position.
#include "script/lang/ldebug.h"

#include <cstdarg>

#include "script/lang/ldo.h"
#include "script/lang/lobject.h"

void luaG_runerror(lua_State *L, const char *fmt, ...)
{
    va_list argp;
    va_start(argp, fmt);
    obj_push_vformat(L, fmt, argp);
    va_end(argp);
    luaD_throw(L, LUA_ERRRUN);
}
