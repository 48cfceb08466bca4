// ovscript - runs a script file outside the game, or lists its compiled code.
//
//   ovscript [-l] <script> | -
//
// Creates a script state with its own allocator and panic function (the
// auxiliary library brings none), opens the standard libraries, loads the
// script (the standard input for "-") and runs it. A load or run error is
// written to the error stream and ends the program with status 1. With -l
// the full listing of the compiled chunk is written to the standard output
// instead of running it.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/lang/lauxlib.h"
#include "script/lang/lobject.h"
#include "script/lang/lpool.h"
#include "script/lang/lprint.h"
#include "script/lang/lstate.h"
#include "script/lang/lua.h"
#include "script/lang/lualib.h"

namespace {

const char USAGE[] = "usage: ovscript [-l] <script> | -\n";

void *Allocate(void *, void *ptr, size_t, size_t nsize)
{
    if (nsize == 0) {
        std::free(ptr);
        return nullptr;
    }
    return std::realloc(ptr, nsize);
}

// An error outside any protected run: say what it was; the runtime then ends
// the process.
int Panic(lua_State *L)
{
    const char *msg = lua_tostring(L, -1);
    std::fprintf(stderr, "ovscript: unprotected error: %s\n", msg != nullptr ? msg : "(no message)");
    return 0;
}

void ListingOutput(void *, const char *fmt, ...)
{
    va_list argp;
    va_start(argp, fmt);
    std::vprintf(fmt, argp);
    va_end(argp);
}

int OpenLibraries(lua_State *L)
{
    luaL_openlibs(L);
    return 0;
}

// Writes the error value on the top to the error stream.
void ReportError(lua_State *L)
{
    const char *msg = lua_tostring(L, -1);
    if (msg == nullptr)
        msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, -1));
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", msg);
}

int Run(lua_State *L, const char *script, bool list)
{
    lua_pushcfunction(L, OpenLibraries);
    if (lua_pcall(L, 0, 0, 0) != 0) {
        ReportError(L);
        return 1;
    }
    if (luaL_loadfile(L, std::strcmp(script, "-") == 0 ? nullptr : script) != 0) {
        ReportError(L);
        return 1;
    }
    if (list) {
        chunk_list(clvalue(L->top - 1)->l.p, 1, ListingOutput, nullptr);
        return 0;
    }
    if (lua_pcall(L, 0, 0, 0) != 0) {
        ReportError(L);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    bool list = false;
    int i = 1;
    if (i < argc && std::strcmp(argv[i], "-l") == 0) {
        list = true;
        i++;
    }
    if (i + 1 != argc) {
        std::fputs(USAGE, stderr);
        return 1;
    }
    // Small objects come from a pool over the heap; it outlives the state.
    BlockPool pool(Allocate, nullptr);
    lua_State *L = lua_newstate(pool_alloc, &pool);
    if (L == nullptr) {
        std::fputs("ovscript: cannot create the script state: not enough memory\n", stderr);
        return 1;
    }
    lua_atpanic(L, Panic);
    int status = Run(L, argv[i], list);
    lua_close(L);
    std::fflush(stdout);
    return status;
}
