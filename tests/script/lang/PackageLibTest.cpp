// The package library (require, module, searchers and paths) and the opening
// of every standard library.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ScriptRun.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lualib.h"

namespace {

namespace fs = std::filesystem;

// Templates separated by semicolons; a question mark stands for the module name. The tests compare
// these texts exactly, so the order of the templates matters too.
const char PATH_DEFAULT[] = "./?.lua;/usr/local/share/lua/5.1/?.lua;/usr/local/share/lua/5.1/?/init.lua;"
                            "/usr/local/lib/lua/5.1/?.lua;/usr/local/lib/lua/5.1/?/init.lua";
const char CPATH_DEFAULT[] = "./?.so;/usr/local/lib/lua/5.1/?.so;/usr/local/lib/lua/5.1/loadall.so";

// Wraps luaL_openlibs as a C function so that it can run under lua_pcall, where an error becomes a
// status and does not end the process.
int OpenLibraries(lua_State *L)
{
    luaL_openlibs(L);
    return 0;
}

// A failed ASSERT returns from this function only; the caller goes on with whatever libraries were
// opened.
void OpenAll(lua_State *L)
{
    lua_pushcfunction(L, OpenLibraries);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
}

// A state with every library open, and a folder for module files.
class PackageLibTest : public ScriptTestState {
protected:
    // The libraries are open before a test begins, so a test that needs other environment
    // variables or an empty globals table must make a state of its own.
    void SetUp() override
    {
        ScriptTestState::SetUp();
        OpenAll(L);
        char pattern[] = "/tmp/ov_package_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }

    // Removes the module files without throwing on failure, so that the state is still torn down.
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
        ScriptTestState::TearDown();
    }

    // Binary mode writes the bytes as given. An existing file of that name is replaced.
    void Write(const std::string &name, const std::string &text)
    {
        std::ofstream(fs::path(dir) / name, std::ios::binary) << text;
    }

    std::string Run(const std::string &source) { return RunSource(L, source); }

    // Sets package.path to the folder's "?.lua" before running source.
    std::string RunWithPath(const std::string &source)
    {
        // The assignment shares the first line with source, so line numbers in messages stay the
        // same. The path stays set in this state for later runs.
        return Run("package.path = '" + dir + "/?.lua' " + source);
    }

    std::string dir;
};

TEST_F(PackageLibTest, RequireCachesWhatTheModuleGivesOrTrue)
{
    // loads counts how often the file runs, and the name field shows that the chunk gets the
    // module name as its argument. quiet.lua returns nothing, so true is stored in package.loaded
    // and returned.
    Write("counted.lua", "loads = loads + 1 return {name = ...}");
    Write("quiet.lua", "local x = 1");
    EXPECT_EQ(RunWithPath("global loads loads = 0 "
                          "local a, b = require('counted'), require('counted') "
                          "return loads, a == b, a.name, require('quiet'), package.loaded.quiet"),
              "1, true, counted, true, true");
    // A name already loaded is answered without any searcher.
    EXPECT_EQ(Run("package.loaded.pre = 42 package.loaders = {} return require('pre')"), "42");
}

TEST_F(PackageLibTest, AModuleNotFoundListsThePreloadFieldAndEveryFileTried)
{
    // The point in m.n becomes a directory separator, and the empty template between the two
    // semicolons is skipped. The last line, c/m.so, comes from the search for the root m of the
    // dotted name.
    EXPECT_EQ(Run("package.path = 'a/?.lua;;b/?.x' package.cpath = 'c/?.so' return pcall(require, 'm.n')"),
              "false, module 'm.n' not found:"
              "\n\tno field package.preload['m.n']"
              "\n\tno file 'a/m/n.lua'\n\tno file 'b/m/n.x'"
              "\n\tno file 'c/m/n.so'"
              "\n\tno file 'c/m.so'");
    // Without a point there is no root to look for.
    EXPECT_EQ(Run("package.path = 'a/?.lua' package.cpath = 'c/?.so' return pcall(require, 'm')"),
              "false, module 'm' not found:\n\tno field package.preload['m']\n\tno file 'a/m.lua'\n\tno file 'c/m.so'");
}

TEST_F(PackageLibTest, ALoopOrAFailedLoadIsReportedOnTheNextRequire)
{
    // The loader asks for its own module while that is still marked as being loaded, which ends
    // the recursion with an error.
    EXPECT_EQ(Run("package.preload.selfish = function(name) return require(name) end "
                  "return pcall(require, 'selfish')"),
              "false, test:1: loop or previous error loading module 'selfish'");
    // Level 0 keeps the position out of the message, so it is exactly boom. The mark of the
    // unfinished load stays after the failure, so the second call does not run the loader again.
    EXPECT_EQ(Run("package.preload.broken = function() error('boom', 0) end "
                  "local ok1, e1 = pcall(require, 'broken') "
                  "local ok2, e2 = pcall(require, 'broken') "
                  "return ok1, e1, ok2, e2"),
              "false, boom, false, loop or previous error loading module 'broken'");
    // The loader gets the name; a preload field wins over files.
    Write("both.lua", "return 'file'");
    EXPECT_EQ(RunWithPath("package.preload.both = function(n) return 'preload ' .. n end return require('both')"),
              "preload both");
}

TEST_F(PackageLibTest, AScriptThatDoesNotCompileNamesTheModuleAndTheFile)
{
    // The second return cannot start an expression, so compiling fails. The file is named twice in
    // the result: by the searcher and by the compiler's own message.
    Write("bad.lua", "return return");
    std::string file = dir + "/bad.lua";
    EXPECT_EQ(RunWithPath("return pcall(require, 'bad')"),
              "false, error loading module 'bad' from file '" + file + "':\n\t" + file +
                  ":1: unexpected symbol near 'return'");
}

TEST_F(PackageLibTest, NativeLibrariesAreNeverLoaded)
{
    EXPECT_EQ(Run("return package.loadlib('/no/such/lib.so', 'luaopen_x')"),
              "nil, dynamic libraries not enabled; check your Lua installation, absent");
    // Even the failed attempt leaves an entry in the registry, under the prefix LOADLIB: and the
    // path.
    EXPECT_EQ(Run("return type(debug.getregistry()['LOADLIB: /no/such/lib.so'])"), "userdata");

    // The file exists and can be read, so the searcher gets past finding it and fails only at
    // loading. The empty package.path keeps script files out of the search.
    Write("native.so", "not a library");
    std::string file = dir + "/native.so";
    std::string setup = "package.path = '' package.cpath = '" + dir + "/?.so' ";
    EXPECT_EQ(Run(setup + "return pcall(require, 'native')"),
              "false, error loading module 'native' from file '" + file +
                  "':\n\tdynamic libraries not enabled; check your Lua installation");
    // The root of a dotted name is looked for on its own.
    EXPECT_EQ(Run(setup + "return pcall(require, 'native.part')"),
              "false, error loading module 'native.part' from file '" + file +
                  "':\n\tdynamic libraries not enabled; check your Lua installation");
}

// Set in a child process: the variables are read when the library opens.
TEST_F(PackageLibTest, ThePathsComeFromTheVariablesWithTheDefaultSplicedAtDoubleSemicolons)
{
    // Only a double semicolon brings in the default. The leading one in ;;z/?.so leaves a single
    // semicolon before the default, and a value without one replaces the default completely.
    struct Case {
        const char *path; // null: the variable is not set
        const char *cpath;
        std::string expectedPath;
        std::string expectedCpath;
    } cases[] = {
        {nullptr, nullptr, PATH_DEFAULT, CPATH_DEFAULT},
        {"x/?.lua;;y/?.lua", ";;z/?.so", std::string("x/?.lua;") + PATH_DEFAULT + ";y/?.lua",
         std::string(";") + CPATH_DEFAULT + ";z/?.so"},
        {"only/?.lua", "only/?.so", "only/?.lua", "only/?.so"},
    };
    for (const Case &c : cases) {
        ChildResult child = RunInChild([&]() {
            auto set = [](const char *name, const char *value) {
                if (value != nullptr)
                    setenv(name, value, 1);
                else
                    unsetenv(name);
            };
            set("LUA_PATH", c.path);
            set("LUA_CPATH", c.cpath);
            // Declared before the state, because the state uses it for its memory until lua_close.
            CountingAllocator allocator;
            lua_State *S = lua_newstate(CountingAllocator::Alloc, &allocator);
            lua_pushcfunction(S, OpenLibraries);
            if (lua_pcall(S, 0, 0, 0) != 0)
                return 1;
            // package stays below the fields: after path is pushed, package is at -2. When both
            // fields are pushed, path is at -2 and cpath at -1.
            lua_getglobal(S, "package");
            lua_getfield(S, -1, "path");
            lua_getfield(S, -2, "cpath");
            // The strings belong to the state, so they are printed before it is closed.
            std::printf("%s\n%s", lua_tostring(S, -2), lua_tostring(S, -1));
            lua_close(S);
            return 0;
        });
        EXPECT_EQ(child.status, 0) << child.err;
        EXPECT_EQ(child.out, c.expectedPath + "\n" + c.expectedCpath);
    }
}

TEST_F(PackageLibTest, ModuleBuildsNestedTablesAndBecomesTheCallersEnvironment)
{
    // module makes the tables a, b and c and sets c as the environment of body, so x = 5 lands in
    // a.b.c.x and the global x stays nil. package.seeall lets print still be found. _PACKAGE is
    // the name up to its last point. The global line is needed because undeclared names do not
    // compile.
    EXPECT_EQ(Run("global a, x "
                  "local function body() module('a.b.c', package.seeall) x = 5 return print ~= nil end "
                  "local seen = body() "
                  "return a.b.c._NAME, a.b.c._PACKAGE, a.b.c._M == a.b.c, a.b.c.x, x, seen, "
                  "package.loaded['a.b.c'] == a.b.c"),
              "a.b.c, a.b., true, 5, nil, true, true");
    // A name without a point has an empty _PACKAGE, which is why the expected text starts with the
    // separator.
    EXPECT_EQ(Run("global solo local function body() module('solo') end body() return solo._PACKAGE, solo._NAME"),
              ", solo");
    // A second module call keeps the names it found.
    EXPECT_EQ(Run("local function again() module('a.b.c') end again() return a.b.c.x"), "5");
    // The global taken holds a number, so no table can be built below it.
    EXPECT_EQ(Run("global taken taken = 1 local function body() module('taken.sub') end return pcall(body)"),
              "false, test:1: name conflict for module 'taken.sub'");
    // pcall is a C function, so module finds no Lua function as its caller whose environment it
    // could set.
    EXPECT_EQ(Run("return pcall(module, 'm')"), "false, 'module' not called from a Lua function");
}

TEST_F(PackageLibTest, TheSearchersReadThePackageTableAtEachCall)
{
    EXPECT_EQ(Run("return package.config, #package.loaders, package.loaded == debug.getregistry()._LOADED, "
                  "next(package.preload), package.loaded.string == string, package.loaded._G == _G"),
              "/\n;\n?\n!\n-, 4, true, nil, true, true");
    // Saves the searchers, because the next check overwrites package.loaders and the one after it
    // needs them back.
    Run("global searchers searchers = package.loaders");
    EXPECT_EQ(Run("package.loaders = 5 return pcall(require, 'x')"),
              "false, 'package.loaders' must be a table");
    EXPECT_EQ(Run("package.loaders = searchers package.path = {} return pcall(require, 'x')"),
              "false, 'package.path' must be a string");
    // The path is a string again so that the script file searcher passes and the search gets as
    // far as cpath. These runs share one state, and each depends on what the one before left.
    EXPECT_EQ(Run("package.path = '' package.cpath = {} return pcall(require, 'x')"),
              "false, 'package.cpath' must be a string");
    // The preload searcher comes first, so its error is seen although package.cpath is still a
    // table.
    EXPECT_EQ(Run("package.preload = 1 return pcall(require, 'x')"), "false, 'package.preload' must be a table");
    // A searcher of the script's own joins the search.
    EXPECT_EQ(Run("package.preload = {} "
                  "package.loaders = {function(n) return '\\n\\tnot here' end, "
                  "function(n) return function() return 'mine ' .. n end end} "
                  "return require('own')"),
              "mine own");
}

// The keys the globals table receives, in order, while libraries open.
std::vector<std::string> g_newGlobals;

// Works as the __newindex of the globals table, with the table, the key and the value as
// arguments. It runs only for keys that are absent; the raw store puts the key in without calling
// it again, so each stored name is recorded once.
int RecordNewGlobal(lua_State *L)
{
    // lua_tostring would change a number key into a string on the stack, so only real strings are
    // read.
    if (lua_type(L, 2) == LUA_TSTRING)
        g_newGlobals.push_back(lua_tostring(L, 2));
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

TEST_F(PackageLibTest, TheLibrariesOpenInTheirOrder)
{
    // The state from SetUp already has the libraries, and names that exist would not reach
    // __newindex, so a bare state replaces it.
    Close();
    L = lua_newstate(CountingAllocator::Alloc, &alloc);
    ASSERT_NE(L, nullptr);
    lua_newtable(L);
    lua_pushcfunction(L, RecordNewGlobal);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, LUA_GLOBALSINDEX);
    // The list is shared by the whole process, so names from an earlier run, as with repeated
    // tests, are dropped first.
    g_newGlobals.clear();
    OpenAll(L);
    EXPECT_EQ(lua_gettop(L), 0);
    std::vector<std::string> libraries;
    // Functions such as print are recorded too. Only the listed names are kept, in the order they
    // arrived, so the comparison shows the order of opening.
    for (const std::string &name : g_newGlobals)
        for (const char *lib : {"_G", "coroutine", "package", "require", "table", "io", "os", "string", "math", "debug"})
            if (name == lib)
                libraries.push_back(name);
    EXPECT_EQ(libraries, (std::vector<std::string>{"_G", "coroutine", "package", "require", "table", "io", "os",
                                                   "string", "math", "debug"}));
}

} // namespace
