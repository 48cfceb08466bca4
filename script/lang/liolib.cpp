// The io library: C library files as script values (file handles), a default
// input and output, and the standard files.
//
// A file handle is a full userdata holding one FILE pointer (null once
// closed) with the registry metatable "FILE*". It is closed only through the
// "__close" function of its environment table: the ordinary close for files
// the io functions open, a refusing close for the three standard files, and
// the popen close. The io functions share one environment whose keys 1 and 2
// hold the default input and output.
//
// Operating-system failures are returned as nil, a message and the error
// number; argument problems raise script errors, which long-jump over these
// functions, so nothing here holds an object with a destructor across a call
// that can raise.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "script/lang/lauxlib.h"
#include "script/lang/lualib.h"

namespace {

constexpr const char *FILE_HANDLE = "FILE*";
constexpr int IO_INPUT = 1;
constexpr int IO_OUTPUT = 2;
const char *const DEFAULT_NAMES[] = {nullptr, "input", "output"};

int PushResult(lua_State *L, bool ok, const char *filename)
{
    int en = errno; // the pushes below may change it
    if (ok) {
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_pushnil(L);
    if (filename != nullptr)
        lua_pushfstring(L, "%s: %s", filename, std::strerror(en));
    else
        lua_pushfstring(L, "%s", std::strerror(en));
    lua_pushinteger(L, en);
    return 3;
}

void FileError(lua_State *L, int arg, const char *filename)
{
    lua_pushfstring(L, "%s: %s", filename, std::strerror(errno));
    luaL_argerror(L, arg, lua_tostring(L, -1));
}

// The handle's FILE slot. A block too small to hold the pointer (a foreign
// userdata given the file metatable) is refused like any other wrong value.
FILE **ToFileSlot(lua_State *L, int idx)
{
    void *ud = luaL_checkudata(L, idx, FILE_HANDLE);
    if (lua_objlen(L, idx) < sizeof(FILE *))
        luaL_typerror(L, idx, FILE_HANDLE);
    return static_cast<FILE **>(ud);
}

// Whether the value at idx is a file handle (open or closed).
bool IsFileHandle(lua_State *L, int idx)
{
    idx = lua_absindex(L, idx);
    if (lua_type(L, idx) != LUA_TUSERDATA || lua_objlen(L, idx) < sizeof(FILE *) || !lua_getmetatable(L, idx))
        return false;
    luaL_getmetatable(L, FILE_HANDLE);
    bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

// The open file of argument 1.
FILE *ToFile(lua_State *L)
{
    FILE **pf = ToFileSlot(L, 1);
    if (*pf == nullptr)
        luaL_error(L, "attempt to use a closed file");
    return *pf;
}

// A new handle (closed until the caller stores a file) on the top; it takes
// the environment of the running function and so its close.
FILE **NewFile(lua_State *L)
{
    FILE **pf = static_cast<FILE **>(lua_newuserdata(L, sizeof(FILE *)));
    *pf = nullptr;
    luaL_getmetatable(L, FILE_HANDLE);
    lua_setmetatable(L, -2);
    return pf;
}

// ---- the three close functions ----

int io_noclose(lua_State *L)
{
    lua_pushnil(L);
    lua_pushliteral(L, "cannot close standard file");
    return 2;
}

int io_pclose(lua_State *L)
{
    FILE **pf = ToFileSlot(L, 1);
    *pf = nullptr; // no process files on this platform: nothing to wait for
    return PushResult(L, false, nullptr);
}

int io_fclose(lua_State *L)
{
    FILE **pf = ToFileSlot(L, 1);
    bool ok = std::fclose(*pf) == 0;
    *pf = nullptr;
    return PushResult(L, ok, nullptr);
}

// Closes the handle at index 1 through its environment's "__close" and
// leaves that function's results; answers their count.
int AuxClose(lua_State *L)
{
    lua_settop(L, 1);
    lua_getfenv(L, 1);
    lua_getfield(L, -1, "__close");
    lua_remove(L, -2);
    lua_pushvalue(L, 1);
    lua_call(L, 1, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

int io_close(lua_State *L)
{
    if (lua_isnone(L, 1))
        lua_rawgeti(L, LUA_ENVIRONINDEX, IO_OUTPUT);
    ToFile(L);
    return AuxClose(L);
}

int io_gc(lua_State *L)
{
    // Called by hand, a value that is no file is refused like every other
    // method does. The collector only ever passes values carrying the file
    // metatable, so this never raises in a collector step; there a block too
    // small for a file or a closed handle is left alone.
    luaL_checkudata(L, 1, FILE_HANDLE);
    if (!IsFileHandle(L, 1) || *static_cast<FILE **>(lua_touserdata(L, 1)) == nullptr)
        return 0;
    // Only a close function can run here; anything else leaves the file to
    // the process.
    lua_getfenv(L, 1);
    lua_getfield(L, -1, "__close");
    bool closable = lua_isfunction(L, -1);
    lua_pop(L, 2);
    if (closable)
        AuxClose(L);
    return 0;
}

int io_tostring(lua_State *L)
{
    FILE *f = *ToFileSlot(L, 1);
    if (f == nullptr)
        lua_pushliteral(L, "file (closed)");
    else
        lua_pushfstring(L, "file (%p)", static_cast<void *>(f));
    return 1;
}

int io_type(lua_State *L)
{
    luaL_checkany(L, 1);
    if (!IsFileHandle(L, 1))
        lua_pushnil(L);
    else if (*static_cast<FILE **>(lua_touserdata(L, 1)) == nullptr)
        lua_pushliteral(L, "closed file");
    else
        lua_pushliteral(L, "file");
    return 1;
}

int io_open(lua_State *L)
{
    const char *filename = luaL_checkstring(L, 1);
    const char *mode = luaL_optstring(L, 2, "r");
    FILE **pf = NewFile(L);
    *pf = std::fopen(filename, mode);
    return *pf == nullptr ? PushResult(L, false, filename) : 1;
}

int io_popen(lua_State *L)
{
    luaL_checkstring(L, 1);
    luaL_optstring(L, 2, "r");
    return luaL_error(L, "'popen' not supported");
}

int io_tmpfile(lua_State *L)
{
    FILE **pf = NewFile(L);
    *pf = std::tmpfile();
    return *pf == nullptr ? PushResult(L, false, nullptr) : 1;
}

// The default file (IO_INPUT or IO_OUTPUT), pushed; raises when closed.
FILE *GetIoFile(lua_State *L, int findex)
{
    lua_rawgeti(L, LUA_ENVIRONINDEX, findex);
    // The slot is reachable through the debug library; anything but an open
    // handle there counts as closed.
    FILE *f = IsFileHandle(L, -1) ? *static_cast<FILE **>(lua_touserdata(L, -1)) : nullptr;
    if (f == nullptr)
        luaL_error(L, "standard %s file is closed", DEFAULT_NAMES[findex]);
    return f;
}

int SetIoFile(lua_State *L, int findex, const char *mode)
{
    if (!lua_isnoneornil(L, 1)) {
        const char *filename = lua_tostring(L, 1);
        if (filename != nullptr) {
            FILE **pf = NewFile(L);
            *pf = std::fopen(filename, mode);
            if (*pf == nullptr)
                FileError(L, 1, filename);
        } else {
            ToFile(L); // a handle, which must be open
            lua_pushvalue(L, 1);
        }
        lua_rawseti(L, LUA_ENVIRONINDEX, findex);
    }
    lua_rawgeti(L, LUA_ENVIRONINDEX, findex);
    return 1;
}

int io_input(lua_State *L)
{
    return SetIoFile(L, IO_INPUT, "r");
}

int io_output(lua_State *L)
{
    return SetIoFile(L, IO_OUTPUT, "w");
}

// ---- reading ----

// Each reader pushes exactly one value and answers whether it succeeded.

bool ReadNumber(lua_State *L, FILE *f)
{
    lua_Number d = 0;
    if (std::fscanf(f, "%lf", &d) == 1) {
        lua_pushnumber(L, d);
        return true;
    }
    lua_pushnil(L);
    return false;
}

bool TestEof(lua_State *L, FILE *f)
{
    int c = std::getc(f);
    std::ungetc(c, f);
    lua_pushliteral(L, "");
    return c != EOF;
}

bool ReadLine(lua_State *L, FILE *f)
{
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (;;) {
        char *p = luaL_prepbuffer(&b);
        if (std::fgets(p, LUAL_BUFFERSIZE, f) == nullptr) {
            luaL_pushresult(&b);
            return lua_objlen(L, -1) > 0; // something before the end counts
        }
        size_t l = std::strlen(p);
        if (l == 0 || p[l - 1] != '\n') {
            luaL_addsize(&b, l);
        } else {
            luaL_addsize(&b, l - 1); // without the line feed
            luaL_pushresult(&b);
            return true;
        }
    }
}

bool ReadChars(lua_State *L, FILE *f, size_t n)
{
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    size_t rlen = LUAL_BUFFERSIZE;
    size_t nr;
    do {
        char *p = luaL_prepbuffer(&b);
        if (rlen > n)
            rlen = n;
        nr = std::fread(p, 1, rlen, f);
        luaL_addsize(&b, nr);
        n -= nr;
    } while (n > 0 && nr == rlen);
    luaL_pushresult(&b);
    return n == 0 || lua_objlen(L, -1) > 0;
}

// Reads by the formats at first .. first + nargs - 1; answers the count of
// values pushed.
int ReadFormats(lua_State *L, FILE *f, int first, int nargs)
{
    std::clearerr(f);
    int top = lua_gettop(L);
    bool success;
    if (nargs == 0) {
        success = ReadLine(L, f);
    } else {
        luaL_checkstack(L, nargs + LUA_MINSTACK, "too many arguments");
        success = true;
        for (int n = first; n < first + nargs && success; n++) {
            if (lua_type(L, n) == LUA_TNUMBER) {
                size_t l = static_cast<size_t>(lua_tointeger(L, n));
                success = (l == 0) ? TestEof(L, f) : ReadChars(L, f, l);
                continue;
            }
            const char *p = lua_tostring(L, n);
            luaL_argcheck(L, p != nullptr && p[0] == '*', n, "invalid option");
            switch (p[1]) {
            case 'n':
                success = ReadNumber(L, f);
                break;
            case 'l':
                success = ReadLine(L, f);
                break;
            case 'a':
                ReadChars(L, f, ~static_cast<size_t>(0));
                success = true; // the rest, possibly empty, never fails
                break;
            default:
                return luaL_argerror(L, n, "invalid format");
            }
        }
    }
    if (std::ferror(f))
        return PushResult(L, false, nullptr);
    if (!success) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    return lua_gettop(L) - top;
}

int io_read(lua_State *L)
{
    int nargs = lua_gettop(L);
    return ReadFormats(L, GetIoFile(L, IO_INPUT), 1, nargs);
}

int f_read(lua_State *L)
{
    return ReadFormats(L, ToFile(L), 2, lua_gettop(L) - 1);
}

int io_readline(lua_State *L)
{
    FILE *f = *static_cast<FILE **>(lua_touserdata(L, lua_upvalueindex(1)));
    if (f == nullptr)
        return luaL_error(L, "file is already closed");
    bool success = ReadLine(L, f);
    if (std::ferror(f))
        return luaL_error(L, "%s", std::strerror(errno));
    if (success)
        return 1;
    if (lua_toboolean(L, lua_upvalueindex(2))) {
        lua_settop(L, 0);
        lua_pushvalue(L, lua_upvalueindex(1));
        AuxClose(L);
    }
    return 0;
}

// Pushes a line iterator over the handle at idx, closing it at the end when
// asked.
void PushLines(lua_State *L, int idx, bool toclose)
{
    lua_pushvalue(L, idx);
    lua_pushboolean(L, toclose);
    lua_pushcclosure(L, io_readline, 2);
}

int f_lines(lua_State *L)
{
    ToFile(L);
    PushLines(L, 1, false);
    return 1;
}

int io_lines(lua_State *L)
{
    if (lua_isnoneornil(L, 1)) {
        lua_settop(L, 1);
        lua_rawgeti(L, LUA_ENVIRONINDEX, IO_INPUT);
        lua_replace(L, 1);
        return f_lines(L);
    }
    const char *filename = luaL_checkstring(L, 1);
    FILE **pf = NewFile(L);
    *pf = std::fopen(filename, "r");
    if (*pf == nullptr)
        FileError(L, 1, filename);
    PushLines(L, lua_gettop(L), true);
    return 1;
}

// ---- writing ----

int WriteValues(lua_State *L, FILE *f, int arg, int nargs)
{
    bool status = true;
    for (; nargs-- > 0; arg++) {
        if (lua_type(L, arg) == LUA_TNUMBER) {
            status = status && std::fprintf(f, LUA_NUMBER_FMT, lua_tonumber(L, arg)) > 0;
        } else {
            size_t l = 0;
            const char *s = luaL_checklstring(L, arg, &l);
            status = status && std::fwrite(s, 1, l, f) == l;
        }
    }
    return PushResult(L, status, nullptr);
}

int io_write(lua_State *L)
{
    int nargs = lua_gettop(L);
    return WriteValues(L, GetIoFile(L, IO_OUTPUT), 1, nargs);
}

int f_write(lua_State *L)
{
    return WriteValues(L, ToFile(L), 2, lua_gettop(L) - 1);
}

int io_flush(lua_State *L)
{
    return PushResult(L, std::fflush(GetIoFile(L, IO_OUTPUT)) == 0, nullptr);
}

int f_flush(lua_State *L)
{
    return PushResult(L, std::fflush(ToFile(L)) == 0, nullptr);
}

int f_seek(lua_State *L)
{
    static const int modes[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    static const char *const modenames[] = {"set", "cur", "end", nullptr};
    FILE *f = ToFile(L);
    int op = luaL_checkoption(L, 2, "cur", modenames);
    long offset = luaL_optlong(L, 3, 0);
    if (std::fseek(f, offset, modes[op]) != 0)
        return PushResult(L, false, nullptr);
    lua_pushnumber(L, static_cast<lua_Number>(std::ftell(f)));
    return 1;
}

int f_setvbuf(lua_State *L)
{
    static const int modes[] = {_IONBF, _IOFBF, _IOLBF};
    static const char *const modenames[] = {"no", "full", "line", nullptr};
    FILE *f = ToFile(L);
    int op = luaL_checkoption(L, 2, nullptr, modenames);
    lua_Integer sz = luaL_optinteger(L, 3, LUAL_BUFFERSIZE);
    int res = std::setvbuf(f, nullptr, modes[op], static_cast<size_t>(sz));
    return PushResult(L, res == 0, nullptr);
}

const luaL_Reg iolib[] = {
    {"close", io_close},
    {"flush", io_flush},
    {"input", io_input},
    {"lines", io_lines},
    {"open", io_open},
    {"output", io_output},
    {"popen", io_popen},
    {"read", io_read},
    {"tmpfile", io_tmpfile},
    {"type", io_type},
    {"write", io_write},
    {nullptr, nullptr},
};

const luaL_Reg flib[] = {
    {"close", io_close},
    {"flush", f_flush},
    {"lines", f_lines},
    {"read", f_read},
    {"seek", f_seek},
    {"setvbuf", f_setvbuf},
    {"write", f_write},
    {"__gc", io_gc},
    {"__tostring", io_tostring},
    {nullptr, nullptr},
};

void CreateMetatable(lua_State *L)
{
    luaL_newmetatable(L, FILE_HANDLE);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    luaL_register(L, nullptr, flib);
}

// Pushes a new environment table whose "__close" is cls.
void NewEnvironment(lua_State *L, lua_CFunction cls)
{
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, cls);
    lua_setfield(L, -2, "__close");
}

// Wraps a standard file as io.<name> with the environment on the top, and
// makes it default file k when k is not 0.
void CreateStandardFile(lua_State *L, FILE *f, int k, const char *name)
{
    *NewFile(L) = f;
    if (k > 0) {
        lua_pushvalue(L, -1);
        lua_rawseti(L, LUA_ENVIRONINDEX, k);
    }
    lua_pushvalue(L, -2);
    lua_setfenv(L, -2);
    lua_setfield(L, -3, name);
}

} // namespace

int luaopen_io(lua_State *L)
{
    CreateMetatable(L);
    // The io functions, and every file they make, share this environment.
    NewEnvironment(L, io_fclose);
    lua_replace(L, LUA_ENVIRONINDEX);
    luaL_register(L, LUA_IOLIBNAME, iolib);
    NewEnvironment(L, io_noclose);
    CreateStandardFile(L, stdin, IO_INPUT, "stdin");
    CreateStandardFile(L, stdout, IO_OUTPUT, "stdout");
    CreateStandardFile(L, stderr, 0, "stderr");
    lua_pop(L, 1);
    lua_getfield(L, -1, "popen");
    NewEnvironment(L, io_pclose);
    lua_setfenv(L, -2);
    lua_pop(L, 1);
    return 1;
}
