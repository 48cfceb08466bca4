// The package library: require, module, the searchers and their paths.
//
// No native library is ever loaded: the native searchers and package.loadlib
// report that dynamic libraries are not enabled. The package table is the
// environment of require, module and the searchers, which read "loaders",
// "preload", "path" and "cpath" from it at every call, so a replaced field
// takes effect at once (the engine later swaps "loaders" for its own).
// Script errors long-jump over these functions: none holds an object with a
// destructor across a call that can raise.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/lang/lauxlib.h"
#include "script/lang/lualib.h"

namespace {

const char PATH_DEFAULT[] = "./?.lua;/usr/local/share/lua/5.1/?.lua;/usr/local/share/lua/5.1/?/init.lua;"
                            "/usr/local/lib/lua/5.1/?.lua;/usr/local/lib/lua/5.1/?/init.lua";
const char CPATH_DEFAULT[] = "./?.so;/usr/local/lib/lua/5.1/?.so;/usr/local/lib/lua/5.1/loadall.so";

// Directory separator, template separator, substitution mark, executable
// directory mark and ignore mark, one per line.
const char CONFIG[] = "/\n;\n?\n!\n-";
const char DIRSEP[] = "/";
const char PATHSEP = ';';
const char PATH_MARK[] = "?";
// Stands for the default path while ";;" is spliced.
const char AUX_MARK[] = "\1";

const char NO_DYNAMIC_LIBRARIES[] = "dynamic libraries not enabled; check your Lua installation";
const char LIB_FAIL[] = "absent";
const char LIBPREFIX[] = "LOADLIB: ";
const char LOADLIB_META[] = "_LOADLIB";

// Its address marks a module while it loads.
const int sentinel_ = 0;
void *sentinel()
{
    return const_cast<int *>(&sentinel_);
}

// ---- native libraries (never loaded) ----

// The handle of the library at path, made on first use and kept in the
// registry; it holds no library.
void **ll_register(lua_State *L, const char *path)
{
    lua_pushfstring(L, "%s%s", LIBPREFIX, path);
    lua_gettable(L, LUA_REGISTRYINDEX);
    if (!lua_isnil(L, -1))
        return static_cast<void **>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    void **plib = static_cast<void **>(lua_newuserdata(L, sizeof(void *)));
    *plib = nullptr;
    luaL_getmetatable(L, LOADLIB_META);
    lua_setmetatable(L, -2);
    lua_pushfstring(L, "%s%s", LIBPREFIX, path);
    lua_pushvalue(L, -2);
    lua_settable(L, LUA_REGISTRYINDEX);
    return plib;
}

// Fails as loading a native library does here: leaves the handle and the
// message on the stack and answers 1.
int ll_loadfunc(lua_State *L, const char *path)
{
    ll_register(L, path);
    lua_pushstring(L, NO_DYNAMIC_LIBRARIES);
    return 1;
}

int gctm(lua_State *L)
{
    void **lib = static_cast<void **>(luaL_checkudata(L, 1, LOADLIB_META));
    *lib = nullptr;
    return 0;
}

int ll_loadlib(lua_State *L)
{
    const char *path = luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    ll_loadfunc(L, path);
    lua_pushnil(L);
    lua_insert(L, -2);
    lua_pushstring(L, LIB_FAIL);
    return 3; // nil, the message and where it failed
}

// ---- finding files on a path ----

bool readable(const char *filename)
{
    FILE *f = std::fopen(filename, "r");
    if (f == nullptr)
        return false;
    std::fclose(f);
    return true;
}

// Pushes the next template of path and answers where the rest starts, or
// null after the last one.
const char *pushnexttemplate(lua_State *L, const char *path)
{
    while (*path == PATHSEP)
        path++; // empty templates are skipped
    if (*path == '\0')
        return nullptr;
    const char *l = std::strchr(path, PATHSEP);
    if (l == nullptr)
        l = path + std::strlen(path);
    lua_pushlstring(L, path, static_cast<size_t>(l - path));
    return l;
}

// The first file of package[pname] that opens for name, or null with the
// list of files tried ("\n\tno file '...'") on the stack.
const char *findfile(lua_State *L, const char *name, const char *pname)
{
    name = luaL_gsub(L, name, ".", DIRSEP);
    lua_getfield(L, LUA_ENVIRONINDEX, pname);
    const char *path = lua_tostring(L, -1);
    if (path == nullptr)
        luaL_error(L, "'package.%s' must be a string", pname);
    lua_pushliteral(L, "");
    while ((path = pushnexttemplate(L, path)) != nullptr) {
        const char *filename = luaL_gsub(L, lua_tostring(L, -1), PATH_MARK, name);
        lua_remove(L, -2); // the template
        if (readable(filename))
            return filename;
        lua_pushfstring(L, "\n\tno file '%s'", filename);
        lua_remove(L, -2); // the file name
        lua_concat(L, 2);
    }
    return nullptr;
}

// Raises the error of loading the file found for the name (argument 1),
// with the message on the top.
int loaderror(lua_State *L, const char *filename)
{
    return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", lua_tostring(L, 1), filename,
                      lua_tostring(L, -1));
}

// ---- the searchers ----

int loader_preload(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    lua_getfield(L, LUA_ENVIRONINDEX, "preload");
    if (!lua_istable(L, -1))
        luaL_error(L, "'package.preload' must be a table");
    lua_getfield(L, -1, name);
    if (lua_isnil(L, -1))
        lua_pushfstring(L, "\n\tno field package.preload['%s']", name);
    return 1;
}

int loader_Lua(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    const char *filename = findfile(L, name, "path");
    if (filename == nullptr)
        return 1; // the files tried
    if (luaL_loadfile(L, filename) != 0)
        return loaderror(L, filename);
    return 1;
}

int loader_C(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    const char *filename = findfile(L, name, "cpath");
    if (filename == nullptr)
        return 1;
    ll_loadfunc(L, filename);
    return loaderror(L, filename);
}

// A dotted name's root on the native path: "a.b.c" looks for "a".
int loader_Croot(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    const char *p = std::strchr(name, '.');
    if (p == nullptr)
        return 0;
    lua_pushlstring(L, name, static_cast<size_t>(p - name));
    const char *filename = findfile(L, lua_tostring(L, -1), "cpath");
    if (filename == nullptr)
        return 1;
    ll_loadfunc(L, filename);
    return loaderror(L, filename);
}

// ---- require and module ----

int ll_require(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    lua_settop(L, 1); // "_LOADED" goes to index 2
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_getfield(L, 2, name);
    if (lua_toboolean(L, -1)) {
        if (lua_touserdata(L, -1) == sentinel())
            luaL_error(L, "loop or previous error loading module '%s'", name);
        return 1;
    }
    lua_getfield(L, LUA_ENVIRONINDEX, "loaders");
    if (!lua_istable(L, -1))
        luaL_error(L, "'package.loaders' must be a table");
    lua_pushliteral(L, ""); // what the searchers report
    for (int i = 1;; i++) {
        lua_rawgeti(L, -2, i);
        if (lua_isnil(L, -1))
            luaL_error(L, "module '%s' not found:%s", name, lua_tostring(L, -2));
        lua_pushstring(L, name);
        lua_call(L, 1, 1);
        if (lua_isfunction(L, -1))
            break;
        if (lua_isstring(L, -1))
            lua_concat(L, 2);
        else
            lua_pop(L, 1);
    }
    // The sentinel stays when the loader fails, so the next require of the
    // name reports a loop or previous error.
    lua_pushlightuserdata(L, sentinel());
    lua_setfield(L, 2, name);
    lua_pushstring(L, name);
    lua_call(L, 1, 1);
    if (!lua_isnil(L, -1))
        lua_setfield(L, 2, name);
    lua_getfield(L, 2, name);
    if (lua_touserdata(L, -1) == sentinel()) {
        lua_pushboolean(L, 1);
        lua_pushvalue(L, -1);
        lua_setfield(L, 2, name);
    }
    return 1;
}

// Makes the table on the top the environment of the function that called
// module.
void set_caller_env(lua_State *L)
{
    lua_Debug ar{};
    if (lua_getstack(L, 1, &ar) == 0 || lua_getinfo(L, "f", &ar) == 0 || lua_iscfunction(L, -1))
        luaL_error(L, "'module' not called from a Lua function");
    lua_pushvalue(L, -2);
    lua_setfenv(L, -2);
    lua_pop(L, 1);
}

// Calls each option (arguments 2 to n) with the module table on the top.
void dooptions(lua_State *L, int n)
{
    for (int i = 2; i <= n; i++) {
        lua_pushvalue(L, i);
        lua_pushvalue(L, -2);
        lua_call(L, 1, 0);
    }
}

void modinit(lua_State *L, const char *modname)
{
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "_M");
    lua_pushstring(L, modname);
    lua_setfield(L, -2, "_NAME");
    const char *dot = std::strrchr(modname, '.');
    dot = dot == nullptr ? modname : dot + 1;
    lua_pushlstring(L, modname, static_cast<size_t>(dot - modname)); // up to the last point
    lua_setfield(L, -2, "_PACKAGE");
}

int ll_module(lua_State *L)
{
    const char *modname = luaL_checkstring(L, 1);
    int loaded = lua_gettop(L) + 1;
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_getfield(L, loaded, modname);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        if (luaL_findtable(L, LUA_GLOBALSINDEX, modname, 1) != nullptr)
            return luaL_error(L, "name conflict for module '%s'", modname);
        lua_pushvalue(L, -1);
        lua_setfield(L, loaded, modname);
    }
    lua_getfield(L, -1, "_NAME");
    bool initialised = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!initialised)
        modinit(L, modname);
    lua_pushvalue(L, -1);
    set_caller_env(L);
    dooptions(L, loaded - 1);
    return 0;
}

int ll_seeall(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    if (!lua_getmetatable(L, 1)) {
        lua_createtable(L, 0, 1);
        lua_pushvalue(L, -1);
        lua_setmetatable(L, 1);
    }
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_setfield(L, -2, "__index");
    return 0;
}

// Sets package[fieldname] from the environment variable, with every ";;"
// replaced by ";" + the default + ";", or to the default.
void setpath(lua_State *L, const char *fieldname, const char *envname, const char *def)
{
    const char *path = std::getenv(envname);
    if (path == nullptr) {
        lua_pushstring(L, def);
    } else {
        path = luaL_gsub(L, path, ";;", ";\1;");
        luaL_gsub(L, path, AUX_MARK, def);
        lua_remove(L, -2);
    }
    lua_setfield(L, -2, fieldname);
}

const luaL_Reg pk_funcs[] = {
    {"loadlib", ll_loadlib},
    {"seeall", ll_seeall},
    {nullptr, nullptr},
};

const luaL_Reg ll_funcs[] = {
    {"module", ll_module},
    {"require", ll_require},
    {nullptr, nullptr},
};

const lua_CFunction loaders[] = {loader_preload, loader_Lua, loader_C, loader_Croot};

} // namespace

int luaopen_package(lua_State *L)
{
    luaL_newmetatable(L, LOADLIB_META);
    lua_pushcfunction(L, gctm);
    lua_setfield(L, -2, "__gc");
    luaL_register(L, LUA_LOADLIBNAME, pk_funcs);
    // The package table becomes this opener's environment, and so the
    // environment of every function it pushes from here on.
    lua_pushvalue(L, -1);
    lua_replace(L, LUA_ENVIRONINDEX);
    constexpr int nloaders = static_cast<int>(sizeof(loaders) / sizeof(loaders[0]));
    lua_createtable(L, nloaders, 0);
    for (int i = 0; i < nloaders; i++) {
        lua_pushcfunction(L, loaders[i]);
        lua_rawseti(L, -2, i + 1);
    }
    lua_setfield(L, -2, "loaders");
    setpath(L, "path", "LUA_PATH", PATH_DEFAULT);
    setpath(L, "cpath", "LUA_CPATH", CPATH_DEFAULT);
    lua_pushlstring(L, CONFIG, sizeof(CONFIG) - 1);
    lua_setfield(L, -2, "config");
    luaL_findtable(L, LUA_REGISTRYINDEX, "_LOADED", 2);
    lua_setfield(L, -2, "loaded");
    lua_newtable(L);
    lua_setfield(L, -2, "preload");
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    luaL_register(L, nullptr, ll_funcs);
    lua_pop(L, 1);
    return 1;
}
