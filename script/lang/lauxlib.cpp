#include "script/lang/lauxlib.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "script/lang/llimits.h"

// Errors raised here long-jump over these frames: nothing below holds an
// object with a destructor across a call that can raise.

// Key of the free-list head in a reference table.
static const int FREELIST_REF = 0;
// First byte of a binary chunk.
static const int BINARY_MARK = 27;

// A negative relative index made absolute; pseudo-indices and positive
// indices stay as they are.
static int abs_index(lua_State *L, int i)
{
    return (i > 0 || i <= LUA_REGISTRYINDEX) ? i : lua_gettop(L) + i + 1;
}

// ---- argument checks ----

int luaL_argerror(lua_State *L, int narg, const char *extramsg)
{
    lua_Debug ar{};
    if (!lua_getstack(L, 0, &ar))
        return luaL_error(L, "bad argument #%d (%s)", narg, extramsg);
    lua_getinfo(L, "n", &ar);
    const char *name = ar.name != nullptr ? ar.name : "?";
    if (ar.namewhat != nullptr && std::strcmp(ar.namewhat, "method") == 0) {
        narg--; // the receiver is not counted
        if (narg == 0)
            return luaL_error(L, "calling '%s' on bad self (%s)", name, extramsg);
    }
    return luaL_error(L, "bad argument #%d to '%s' (%s)", narg, name, extramsg);
}

int luaL_typerror(lua_State *L, int narg, const char *tname)
{
    const char *msg = lua_pushfstring(L, "%s expected, got %s", tname, luaL_typename(L, narg));
    return luaL_argerror(L, narg, msg);
}

static void tag_error(lua_State *L, int narg, int tag)
{
    luaL_typerror(L, narg, lua_typename(L, tag));
}

void luaL_checkany(lua_State *L, int narg)
{
    if (lua_type(L, narg) == LUA_TNONE)
        luaL_argerror(L, narg, "value expected");
}

void luaL_checktype(lua_State *L, int narg, int t)
{
    if (lua_type(L, narg) != t)
        tag_error(L, narg, t);
}

lua_Number luaL_checknumber(lua_State *L, int narg)
{
    lua_Number d = lua_tonumber(L, narg);
    if (d == 0 && !lua_isnumber(L, narg))
        tag_error(L, narg, LUA_TNUMBER);
    return d;
}

lua_Number luaL_optnumber(lua_State *L, int narg, lua_Number def)
{
    return lua_isnoneornil(L, narg) ? def : luaL_checknumber(L, narg);
}

lua_Integer luaL_checkinteger(lua_State *L, int narg)
{
    lua_Integer d = lua_tointeger(L, narg);
    if (d == 0 && !lua_isnumber(L, narg))
        tag_error(L, narg, LUA_TNUMBER);
    return d;
}

lua_Integer luaL_optinteger(lua_State *L, int narg, lua_Integer def)
{
    return lua_isnoneornil(L, narg) ? def : luaL_checkinteger(L, narg);
}

const char *luaL_checklstring(lua_State *L, int narg, size_t *len)
{
    const char *s = lua_tolstring(L, narg, len);
    if (s == nullptr)
        tag_error(L, narg, LUA_TSTRING);
    return s;
}

const char *luaL_optlstring(lua_State *L, int narg, const char *def, size_t *len)
{
    if (lua_isnoneornil(L, narg)) {
        if (len != nullptr)
            *len = def != nullptr ? std::strlen(def) : 0;
        return def;
    }
    return luaL_checklstring(L, narg, len);
}

int luaL_checkoption(lua_State *L, int narg, const char *def, const char *const lst[])
{
    const char *name = def != nullptr ? luaL_optstring(L, narg, def) : luaL_checkstring(L, narg);
    for (int i = 0; lst[i] != nullptr; i++)
        if (std::strcmp(lst[i], name) == 0)
            return i;
    return luaL_argerror(L, narg, lua_pushfstring(L, "invalid option '%s'", name));
}

void *luaL_checkudata(lua_State *L, int ud, const char *tname)
{
    // Only a full userdata has a block of its own; a light one never passes.
    if (lua_type(L, ud) == LUA_TUSERDATA && lua_getmetatable(L, ud)) {
        lua_getfield(L, LUA_REGISTRYINDEX, tname);
        if (lua_rawequal(L, -1, -2)) {
            lua_pop(L, 2);
            return lua_touserdata(L, ud);
        }
    }
    luaL_typerror(L, ud, tname);
    return nullptr;
}

void luaL_checkstack(lua_State *L, int sz, const char *msg)
{
    if (!lua_checkstack(L, sz))
        luaL_error(L, "stack overflow (%s)", msg);
}

// ---- errors ----

void luaL_where(lua_State *L, int lvl)
{
    lua_Debug ar{};
    if (lua_getstack(L, lvl, &ar)) {
        lua_getinfo(L, "Sl", &ar);
        if (ar.currentline > 0) {
            lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
            return;
        }
    }
    lua_pushstring(L, "");
}

int luaL_error(lua_State *L, const char *fmt, ...)
{
    va_list argp;
    va_start(argp, fmt);
    luaL_where(L, 1);
    lua_pushvfstring(L, fmt, argp);
    va_end(argp);
    lua_concat(L, 2);
    return lua_error(L);
}

// ---- metatables ----

int luaL_newmetatable(lua_State *L, const char *tname)
{
    lua_getfield(L, LUA_REGISTRYINDEX, tname);
    if (!lua_isnil(L, -1))
        return 0;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, tname);
    return 1;
}

int luaL_getmetafield(lua_State *L, int obj, const char *e)
{
    if (!lua_getmetatable(L, obj))
        return 0;
    lua_pushstring(L, e);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 2);
        return 0;
    }
    lua_remove(L, -2);
    return 1;
}

int luaL_callmeta(lua_State *L, int obj, const char *e)
{
    obj = abs_index(L, obj);
    if (!luaL_getmetafield(L, obj, e))
        return 0;
    lua_pushvalue(L, obj);
    lua_call(L, 1, 1);
    return 1;
}

// ---- references ----

int luaL_ref(lua_State *L, int t)
{
    t = abs_index(L, t);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return LUA_REFNIL;
    }
    lua_rawgeti(L, t, FREELIST_REF);
    int ref = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    if (ref != 0) {
        // Reuse the last freed reference; its slot names the next free one.
        lua_rawgeti(L, t, ref);
        lua_rawseti(L, t, FREELIST_REF);
    } else {
        ref = static_cast<int>(lua_objlen(L, t)) + 1;
    }
    lua_rawseti(L, t, ref);
    return ref;
}

void luaL_unref(lua_State *L, int t, int ref)
{
    if (ref < 0)
        return;
    t = abs_index(L, t);
    lua_rawgeti(L, t, FREELIST_REF);
    lua_rawseti(L, t, ref);
    lua_pushinteger(L, ref);
    lua_rawseti(L, t, FREELIST_REF);
}

// ---- tables and modules ----

const char *luaL_findtable(lua_State *L, int idx, const char *fname, int szhint)
{
    lua_pushvalue(L, idx);
    const char *e;
    do {
        e = std::strchr(fname, '.');
        if (e == nullptr)
            e = fname + std::strlen(fname);
        lua_pushlstring(L, fname, static_cast<size_t>(e - fname));
        lua_rawget(L, -2);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_createtable(L, 0, *e == '.' ? 1 : szhint);
            lua_pushlstring(L, fname, static_cast<size_t>(e - fname));
            lua_pushvalue(L, -2);
            lua_settable(L, -4);
        } else if (!lua_istable(L, -1)) {
            lua_pop(L, 2);
            return fname;
        }
        lua_remove(L, -2);
        fname = e + 1;
    } while (*e == '.');
    return nullptr;
}

static int list_size(const luaL_Reg *l)
{
    int size = 0;
    for (; l->name != nullptr; l++)
        size++;
    return size;
}

// Registers l (as module libname when not null), giving every function the
// nup values on the stack top as upvalues; they are popped at the end.
static void open_library(lua_State *L, const char *libname, const luaL_Reg *l, int nup)
{
    lua_api_check(nup >= 0);
    if (libname != nullptr) {
        int size = list_size(l);
        const char *clash = luaL_findtable(L, LUA_REGISTRYINDEX, "_LOADED", 1);
        lua_assert(clash == nullptr); // the registry's "_LOADED" is always a table
        (void)clash;
        lua_getfield(L, -1, libname);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            if (luaL_findtable(L, LUA_GLOBALSINDEX, libname, size) != nullptr)
                luaL_error(L, "name conflict for module '%s'", libname);
            lua_pushvalue(L, -1);
            lua_setfield(L, -3, libname);
        }
        lua_remove(L, -2);
        lua_insert(L, -(nup + 1));
    }
    for (; l->name != nullptr; l++) {
        for (int i = 0; i < nup; i++)
            lua_pushvalue(L, -nup);
        lua_pushcclosure(L, l->func, nup);
        lua_setfield(L, -(nup + 2), l->name);
    }
    lua_pop(L, nup);
}

void luaL_register(lua_State *L, const char *libname, const luaL_Reg *l)
{
    open_library(L, libname, l, 0);
}

const char *luaL_gsub(lua_State *L, const char *s, const char *p, const char *r)
{
    size_t l = std::strlen(p);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    if (l > 0) { // an empty pattern would match forever: the text is copied
        const char *wild;
        while ((wild = std::strstr(s, p)) != nullptr) {
            luaL_addlstring(&b, s, static_cast<size_t>(wild - s));
            luaL_addstring(&b, r);
            s = wild + l;
        }
    }
    luaL_addstring(&b, s);
    luaL_pushresult(&b);
    return lua_tostring(L, -1);
}

// ---- buffers ----

// A flush may leave this many pieces for a moment; the merge brings them
// back below it.
static const int PIECE_LIMIT = LUA_MINSTACK / 2;

static size_t buffer_length(const luaL_Buffer *B)
{
    return static_cast<size_t>(B->p - B->buffer);
}

static size_t buffer_free(const luaL_Buffer *B)
{
    return LUAL_BUFFERSIZE - buffer_length(B);
}

// Pushes the array's bytes as a new piece; answers whether it pushed one.
static int empty_buffer(luaL_Buffer *B)
{
    size_t l = buffer_length(B);
    if (l == 0)
        return 0;
    lua_pushlstring(B->L, B->buffer, l);
    B->p = B->buffer;
    B->lvl++;
    return 1;
}

// Joins the top pieces while there are too many or a lower one is not
// longer than those above it, so lengths shrink toward the top.
static void adjust_stack(luaL_Buffer *B)
{
    if (B->lvl <= 1)
        return;
    lua_State *L = B->L;
    int toget = 1;
    size_t toplen = lua_objlen(L, -1);
    do {
        size_t l = lua_objlen(L, -(toget + 1));
        if (B->lvl - toget + 1 >= PIECE_LIMIT || toplen > l) {
            toplen += l;
            toget++;
        } else {
            break;
        }
    } while (toget < B->lvl);
    lua_concat(L, toget);
    B->lvl = B->lvl - toget + 1;
}

void luaL_buffinit(lua_State *L, luaL_Buffer *B)
{
    B->L = L;
    B->p = B->buffer;
    B->lvl = 0;
}

char *luaL_prepbuffer(luaL_Buffer *B)
{
    if (empty_buffer(B))
        adjust_stack(B);
    return B->buffer;
}

void luaL_addlstring(luaL_Buffer *B, const char *s, size_t l)
{
    // Byte by byte in effect: the array is flushed whenever it is full and
    // more bytes follow.
    while (l > 0) {
        if (buffer_free(B) == 0)
            luaL_prepbuffer(B);
        size_t n = buffer_free(B) < l ? buffer_free(B) : l;
        std::memcpy(B->p, s, n);
        B->p += n;
        s += n;
        l -= n;
    }
}

void luaL_addstring(luaL_Buffer *B, const char *s)
{
    luaL_addlstring(B, s, std::strlen(s));
}

void luaL_addvalue(luaL_Buffer *B)
{
    lua_State *L = B->L;
    size_t vl = 0;
    const char *s = lua_tolstring(L, -1, &vl);
    lua_assert(s != nullptr); // a string or a number
    if (vl <= buffer_free(B)) {
        std::memcpy(B->p, s, vl);
        B->p += vl;
        lua_pop(L, 1);
    } else {
        if (empty_buffer(B))
            lua_insert(L, -2); // the array's piece goes below the value
        B->lvl++;
        adjust_stack(B);
    }
}

void luaL_pushresult(luaL_Buffer *B)
{
    if (B->lvl == 0 && B->p != B->buffer) {
        // All in the array, the common case: one string, nothing to join.
        lua_pushlstring(B->L, B->buffer, buffer_length(B));
        B->p = B->buffer;
        B->lvl = 1;
        return;
    }
    empty_buffer(B);
    lua_concat(B->L, B->lvl);
    B->lvl = 1;
}

// ---- loading ----

struct LoadBlock {
    const char *s;
    size_t size;
};

static const char *read_block(lua_State *, void *ud, size_t *size)
{
    LoadBlock *lb = static_cast<LoadBlock *>(ud);
    *size = lb->size;
    if (lb->size == 0)
        return nullptr;
    lb->size = 0;
    return lb->s;
}

int luaL_loadbuffer(lua_State *L, const char *buff, size_t sz, const char *name)
{
    LoadBlock lb{buff, sz};
    return lua_load(L, read_block, &lb, name);
}

int luaL_loadstring(lua_State *L, const char *s)
{
    return luaL_loadbuffer(L, s, std::strlen(s), s);
}

struct LoadFile {
    int extraline; // a line feed stands in for the skipped "#" line
    FILE *f;
    char buff[LUAL_BUFFERSIZE];
};

static const char *read_file(lua_State *, void *ud, size_t *size)
{
    LoadFile *lf = static_cast<LoadFile *>(ud);
    if (lf->extraline) {
        lf->extraline = 0;
        *size = 1;
        return "\n";
    }
    *size = 0;
    if (std::feof(lf->f))
        return nullptr;
    *size = std::fread(lf->buff, 1, sizeof(lf->buff), lf->f);
    return *size > 0 ? lf->buff : nullptr;
}

// Replaces the chunk name at fnameindex by "cannot <what> <file>: <reason>".
static int file_error(lua_State *L, const char *what, int fnameindex, int err)
{
    const char *reason = std::strerror(err);
    const char *filename = lua_tostring(L, fnameindex) + 1;
    lua_pushfstring(L, "cannot %s %s: %s", what, filename, reason);
    lua_remove(L, fnameindex);
    return LUA_ERRFILE;
}

int luaL_loadfile(lua_State *L, const char *filename)
{
    LoadFile lf;
    int fnameindex = lua_gettop(L) + 1;
    lf.extraline = 0;
    if (filename == nullptr) {
        lua_pushstring(L, "=stdin");
        lf.f = stdin;
    } else {
        lua_pushfstring(L, "@%s", filename);
        lf.f = std::fopen(filename, "r");
        if (lf.f == nullptr)
            return file_error(L, "open", fnameindex, errno);
    }
    // From here on nothing raises until the file is closed.
    int c = std::getc(lf.f);
    if (c == '#') {
        lf.extraline = 1;
        while ((c = std::getc(lf.f)) != EOF && c != '\n') {
        }
        if (c == '\n')
            c = std::getc(lf.f);
    }
    if (c == BINARY_MARK && filename != nullptr) {
        lf.f = std::freopen(filename, "rb", lf.f);
        if (lf.f == nullptr)
            return file_error(L, "reopen", fnameindex, errno);
        // Skips a "#" line in binary mode too.
        while ((c = std::getc(lf.f)) != EOF && c != BINARY_MARK) {
        }
        lf.extraline = 0;
    }
    std::ungetc(c, lf.f);
    int status = lua_load(L, read_file, &lf, lua_tostring(L, -1));
    int readerror = std::ferror(lf.f);
    int err = errno;
    if (filename != nullptr)
        std::fclose(lf.f);
    if (readerror) {
        lua_settop(L, fnameindex); // drops what lua_load left
        return file_error(L, "read", fnameindex, err);
    }
    lua_remove(L, fnameindex);
    return status;
}
