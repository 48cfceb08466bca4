// The base library and the coroutine table: print and its hook, the global
// functions and their messages, and coroutines with both kinds of yield.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ScriptRun.h"
#include "script/lang/lauxlib.h"

namespace {

namespace fs = std::filesystem;

// compare clamps the count to what text holds, so a text shorter than prefix gives false and
// nothing is read past its end.
bool StartsWith(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A chunk to run and the text Run must give back: the results joined by ", ", an empty text for no
// results, or "error: " and the message.
struct Case {
    const char *source;
    const char *expected;
};

// Cases run in order on the fixture's one Lua state, so a global or a collector setting that one
// leaves behind is still there for the next.
class BaseLibTest : public ScriptLibTest {
protected:
    void Expect(const Case *cases, size_t count)
    {
        // The loop uses EXPECT, so one failing case does not hide the rest, and it prints the
        // source because every case fails on this same line.
        for (size_t i = 0; i < count; i++)
            EXPECT_EQ(Run(cases[i].source), cases[i].expected) << cases[i].source;
    }
};

// Opens the library by hand to look at its two results, then checks that the same tables are
// reachable by global name and through the registry.
TEST_F(BaseLibTest, OpeningRegistersTheGlobalsAndTheCoroutineTable)
{
    lua_pushcfunction(L, luaopen_base);
    // LUA_MULTRET leaves the number of results unadjusted, so a top of 2 shows that exactly two
    // values came back. This counts on the stack being empty before the function was pushed.
    lua_call(L, 0, LUA_MULTRET);
    ASSERT_EQ(lua_gettop(L), 2);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    // Raw equality compares identity without metamethods: the first result must be the globals
    // table itself and not a copy.
    EXPECT_TRUE(lua_rawequal(L, 1, -1));
    lua_getglobal(L, "coroutine");
    EXPECT_TRUE(lua_rawequal(L, 2, -1));
    // Drops the two results and the two values compared with them.
    lua_settop(L, 0);

    const char *globals[] = {"assert", "collectgarbage", "dofile", "error", "gcinfo", "getfenv", "getmetatable",
                             "loadfile", "load", "loadstring", "next", "pcall", "print", "rawequal", "rawget",
                             "rawset", "select", "setfenv", "setmetatable", "tonumber", "tostring", "type",
                             "unpack", "xpcall", "ipairs", "pairs", "newproxy"};
    // Each name is checked on its own so that a missing one is named in the failure. The pop keeps
    // the stack level over the whole list.
    for (const char *name : globals) {
        lua_getglobal(L, name);
        EXPECT_EQ(lua_type(L, -1), LUA_TFUNCTION) << name;
        lua_pop(L, 1);
    }
    const Case cases[] = {
        {"return _G == getfenv(0), _G._G == _G, _VERSION", "true, true, Lua 5.1"},
        {"return type(coroutine.create), type(coroutine.resume), type(coroutine.running), "
         "type(coroutine.status), type(coroutine.wrap), type(coroutine.yield)",
         "function, function, function, function, function, function"},
    };
    Expect(cases, std::size(cases));
    // Leaves the registry's _LOADED table on the stack, where the lookups below read it by
    // negative index.
    luaL_findtable(L, LUA_REGISTRYINDEX, "_LOADED", 1);
    lua_getfield(L, -1, "_G");
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    // At this point -3 is still the _LOADED table, because its _G field and the globals table were
    // pushed above it. Another push before this line would shift the index.
    lua_getfield(L, -3, "coroutine");
    lua_getglobal(L, "coroutine");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
}

// ---- print ----

void CollectPrinted(void *ud, const char *text)
{
    // ud is the vector given to lua_setprintfunc. push_back builds a std::string from text, so the
    // entry does not depend on the pointer after the call returns.
    static_cast<std::vector<std::string> *>(ud)->push_back(text);
}

// Checks both destinations of print: standard output with no hook set, and the hook, which gets
// the arguments but not the line end.
TEST_F(BaseLibTest, PrintWritesNoSeparatorAndEndsTheLineOnStandardOutput)
{
    EXPECT_EQ(RunCapturingOutput("print('a', 1, nil)"), "a1nil\n");
    EXPECT_EQ(RunCapturingOutput("print()"), "\n");
    // The __tostring result shows that print converts its arguments as tostring does, metamethods
    // included.
    EXPECT_EQ(RunCapturingOutput("print(1.5, true, setmetatable({}, {__tostring = function() return 'T' end}))"),
              "1.5trueT\n");

    std::vector<std::string> printed;
    // The hook is called once for each argument, so three arguments give three entries, while the
    // newline still goes to standard output. The hook holds a pointer to a local vector and so has
    // to be removed before this test returns.
    lua_setprintfunc(L, CollectPrinted, &printed);
    EXPECT_EQ(RunCapturingOutput("print('a', 1, nil)"), "\n");
    EXPECT_EQ(printed, (std::vector<std::string>{"a", "1", "nil"}));

    // Without a hook again, print writes to the standard output.
    lua_setprintfunc(L, nullptr, nullptr);
    EXPECT_EQ(RunCapturingOutput("print('back')"), "back\n");
}

// print calls whatever the global tostring is at that moment, so a script can replace it with one
// that gives a table.
TEST_F(BaseLibTest, PrintRefusesATostringThatAnswersNoString)
{
    std::string result;
    // The error comes up on the first argument, before anything is written, so not even the line
    // end is captured. The chunk's own outcome arrives through the second parameter.
    EXPECT_EQ(RunCapturingOutput("tostring = function() return {} end\nprint(1)", &result), "");
    EXPECT_EQ(result, "error: test:2: 'tostring' must return a string to 'print'");
}

// ---- global functions ----

TEST_F(BaseLibTest, SelectTonumberAndTostring)
{
    // A negative select index counts from the end, so -1 picks 'b', while -3 with one value points
    // before the first and is refused. An index past the last gives no values, not an error. With
    // a base, every character must be a digit of it: 'ff' is 15 * 16 + 15 = 255, '8' is no octal
    // digit and 'z' is 35 in base 36. Trailing blanks are accepted, but other trailing text or an
    // empty string gives nil.
    const Case cases[] = {
        {"return select(-1, 'a', 'b')", "b"},
        {"return select('#')", "0"},
        {"return select('#', nil, nil)", "2"},
        {"return select(2, 'a', 'b', 'c')", "b, c"},
        {"return select(5, 'a')", ""},
        {"select(0)", "error: test:1: bad argument #1 to 'select' (index out of range)"},
        {"select(-3, 'a')", "error: test:1: bad argument #1 to 'select' (index out of range)"},
        {"return tonumber('ff', 16), tonumber('8', 8), tonumber('z', 36), tonumber('101', 2)", "255, nil, 35, 5"},
        {"return tonumber('7 \\t', 8), tonumber('7x', 8), tonumber('', 16)", "7, nil, nil"},
        {"return tonumber('12'), tonumber(3), tonumber('x'), tonumber({})", "12, 3, nil, nil"},
        {"tonumber('1', 1)", "error: test:1: bad argument #2 to 'tonumber' (base out of range)"},
        {"tonumber('1', 37)", "error: test:1: bad argument #2 to 'tonumber' (base out of range)"},
        {"tonumber()", "error: test:1: bad argument #1 to 'tonumber' (value expected)"},
        {"return tostring(nil), tostring(true), tostring(false), tostring(1.5), tostring('s')", "nil, true, false, 1.5, s"},
        {"return tostring(setmetatable({}, {__tostring = function() return 'T' end}))", "T"},
        {"tostring()", "error: test:1: bad argument #1 to 'tostring' (value expected)"},
        {"return type(nil), type(1), type('s'), type({}), type(print), type(coroutine.create(function() end)), "
         "type(newproxy())",
         "nil, number, string, table, function, thread, userdata"},
        {"type()", "error: test:1: bad argument #1 to 'type' (value expected)"},
    };
    Expect(cases, std::size(cases));
    // The text after the prefix differs from run to run, so only its presence is checked: 7 is the
    // length of "table: " and 10, below, that of "function: ".
    std::string text = Run("return tostring({})");
    EXPECT_TRUE(StartsWith(text, "table: ") && text.size() > 7) << text;
    text = Run("return tostring(print)");
    EXPECT_TRUE(StartsWith(text, "function: ") && text.size() > 10) << text;
}

TEST_F(BaseLibTest, ErrorAssertAndProtectedCalls)
{
    const Case cases[] = {
        {"error('msg')", "error: test:1: msg"},
        {"error('msg', 0)", "error: msg"},
        {"local function f() error('deep', 2) end\nf()", "error: test:2: deep"},
        {"error({})", "error: table"},
        {"error()", "error: nil"},
        {"return assert(1, 'm', 3)", "1, m, 3"},
        {"assert(false)", "error: test:1: assertion failed!"},
        {"assert(nil, 'custom')", "error: test:1: custom"},
        {"assert()", "error: test:1: bad argument #1 to 'assert' (value expected)"},
        {"return pcall(function(a) return a, 2 end, 1)", "true, 1, 2"},
        {"return pcall(error, 'x', 0)", "false, x"},
        {"return pcall(error)", "false, nil"},
        {"pcall()", "error: test:1: bad argument #1 to 'pcall' (value expected)"},
        {"return xpcall(function() error('e', 0) end, function(m) return 'handled ' .. m end)", "false, handled e"},
        {"return xpcall(function(...) return select('#', ...), 2 end, print)", "true, 0, 2"},
        {"xpcall(print)", "error: test:1: bad argument #2 to 'xpcall' (value expected)"},
        // A native function's results fill its frame; the flag still finds room.
        {"return select('#', pcall(unpack, {}, 1, 40))", "41"},
        {"return select('#', xpcall(function() return unpack({}, 1, 40) end, print))", "41"},
        {"return select('#', pcall(unpack, {}, 1, 7000))", "7001"},
    };
    Expect(cases, std::size(cases));
}

TEST_F(BaseLibTest, TablesMetatablesAndIteration)
{
    // __metatable guards a metatable even when its value is false, since only nil counts as
    // absent. The raw functions skip both metamethods: __newindex would raise if rawset reached
    // it. ipairs stops at the first nil, so the sum is 1*10 + 2*20 + 3*30 = 140 and the 50 at
    // index 5 is not reached. pairs visits all three values, 1 + 2 + 3 = 6. The unpack cases sit
    // at the edges of int: a range ending at 2147483647 must still end its loop, and -2147483647
    // to 2147483647 spans 4294967295 values, more than an int can count.
    const Case cases[] = {
        {"local t = setmetatable({}, {__metatable = 'locked'})\nreturn getmetatable(t), pcall(setmetatable, t, {})",
         "locked, false, cannot change a protected metatable"},
        {"local t = setmetatable({}, {__metatable = false})\nsetmetatable(t, nil)",
         "error: test:2: cannot change a protected metatable"},
        {"local m = {}\nlocal t = setmetatable({}, m)\nreturn getmetatable(t) == m, setmetatable(t, nil) == t, "
         "getmetatable(t), getmetatable(1)",
         "true, true, nil, nil"},
        {"setmetatable({}, 5)", "error: test:1: bad argument #2 to 'setmetatable' (nil or table expected)"},
        {"setmetatable(1, {})", "error: test:1: bad argument #1 to 'setmetatable' (table expected, got number)"},
        {"getmetatable()", "error: test:1: bad argument #1 to 'getmetatable' (value expected)"},
        {"local t = setmetatable({}, {__index = function() return 'meta' end, __newindex = function() error('no') end})\n"
         "rawset(t, 'k', 'v')\n"
         "return t.k, rawget(t, 'k'), rawget(t, 'z'), t.z, rawequal(t, t), rawequal(t, {}), rawset(t, 1, 2) == t",
         "v, v, nil, meta, true, false, true"},
        {"rawget(1)", "error: test:1: bad argument #1 to 'rawget' (table expected, got number)"},
        {"rawset({}, 1)", "error: test:1: bad argument #3 to 'rawset' (value expected)"},
        {"rawequal(1)", "error: test:1: bad argument #2 to 'rawequal' (value expected)"},
        {"local s = 0\nfor i, v in ipairs({10, 20, 30, nil, 50}) do s = s + i * v end\nreturn s", "140"},
        {"local n = 0\nfor k, v in pairs({a = 1, b = 2, 3}) do n = n + v end\nreturn n", "6"},
        {"return next({}), next({5})", "nil, 1, 5"},
        {"return select('#', pairs({})), select(3, ipairs({}))", "3, 0"},
        {"ipairs(nil)", "error: test:1: bad argument #1 to 'ipairs' (table expected, got nil)"},
        {"local step, t = ipairs({})\nreturn step(t, 2147483647)", ""}, // no index follows the largest
        {"next({}, 'absent')", "error: invalid key to 'next'"},
        {"return unpack({1, 2, 3})", "1, 2, 3"},
        {"return unpack({1, 2, 3}, 2)", "2, 3"},
        {"return unpack({1, 2, 3}, 2, 5)", "2, 3, nil, nil"},
        {"return unpack({}, 3, 2)", ""},
        {"return unpack({}, 2147483647, 2147483647)", "nil"},
        {"unpack({}, 1, 1e8)", "error: test:1: too many results to unpack"},
        {"unpack({}, -2147483647, 2147483647)", "error: test:1: too many results to unpack"},
    };
    Expect(cases, std::size(cases));
}

TEST_F(BaseLibTest, NewproxySharesMetatablesOnlyBetweenProxies)
{
    // newproxy(true) makes a metatable, and passing that proxy on gives a second one with the same
    // table. A proxy made without a metatable has nothing to share, so it is refused as an
    // argument just as a plain table is.
    const Case cases[] = {
        {"local a = newproxy(true)\nlocal mt = getmetatable(a)\nlocal b = newproxy(a)\n"
         "return type(a), type(mt), getmetatable(b) == mt, getmetatable(newproxy()), getmetatable(newproxy(false))",
         "userdata, table, true, nil, nil"},
        {"newproxy({})", "error: test:1: bad argument #1 to 'newproxy' (boolean or proxy expected)"},
        {"newproxy(newproxy())", "error: test:1: bad argument #1 to 'newproxy' (boolean or proxy expected)"},
    };
    Expect(cases, std::size(cases));
}

TEST_F(BaseLibTest, EnvironmentsByFunctionAndLevel)
{
    // setfenv(f, ...) changes only f: the chunk still reads 'outer' from its own environment.
    // Level 1 is the running function, so its next global read already sees 'changed'. Level 0 is
    // the thread: setting it inside a coroutine returns no values and leaves the main thread's
    // environment alone. In the last case g tail calls f, so g's frame is gone and level 2 from f
    // has no function to ask.
    const Case cases[] = {
        {"global g\ng = 'outer'\nlocal function f() return g end\nsetfenv(f, {g = 'inner'})\n"
         "return f(), g, getfenv(f).g, getfenv(0) == _G, getfenv() == _G, getfenv(print) == _G",
         "inner, outer, inner, true, true, true"},
        {"global r\nlocal function f() setfenv(1, {r = 'changed'}) return r end\nreturn f()", "changed"},
        {"local co = coroutine.create(function()\n"
         "  local n = select('#', setfenv(0, {marker = 1}))\n"
         "  return n, getfenv(0).marker\n"
         "end)\n"
         "local ok, n, marker = coroutine.resume(co)\n"
         "return ok, n, marker, getfenv(0) == _G",
         "true, 0, 1, true"},
        {"getfenv(-1)", "error: test:1: bad argument #1 to 'getfenv' (level must be non-negative)"},
        {"getfenv(100)", "error: test:1: bad argument #1 to 'getfenv' (invalid level)"},
        {"setfenv(-1, {})", "error: test:1: bad argument #1 to 'setfenv' (level must be non-negative)"},
        {"setfenv(100, {})", "error: test:1: bad argument #1 to 'setfenv' (invalid level)"},
        {"setfenv(1)", "error: test:1: bad argument #2 to 'setfenv' (table expected, got no value)"},
        {"setfenv(print, {})", "error: test:1: 'setfenv' cannot change environment of given object"},
        {"setfenv(newproxy(), {})", "error: test:1: bad argument #1 to 'setfenv' (number expected, got userdata)"},
        {"local function f() return getfenv(2) end\nlocal function g() return f() end\nlocal r = g()\nreturn r",
         "error: test:1: no function environment for tail call at level 2"},
    };
    Expect(cases, std::size(cases));
}

TEST_F(BaseLibTest, LoadFromStringsAndReaderFunctions)
{
    // load joins the pieces its reader returns until it gets nil or an empty string: 'return ', '1
    // + ' and '41' make 42, and the fourth call reads parts[4], which is nil. A reader that
    // returns something else makes load answer nil and a message, while a wrong argument to load
    // itself raises.
    const Case cases[] = {
        {"return loadstring('return 1 + 1')()", "2"},
        {"local parts = {'return ', '1 + ', '41'}\nlocal i = 0\n"
         "return load(function() i = i + 1 return parts[i] end)()",
         "42"},
        {"local done = false\nreturn type(load(function() if done then return '' end done = true return 'return 1' end))",
         "function"},
        {"return load(function() return {} end)", "nil, test:1: reader function must return a string"},
        {"load('x')", "error: test:1: bad argument #1 to 'load' (function expected, got string)"},
        {"loadstring()", "error: test:1: bad argument #1 to 'loadstring' (string expected, got no value)"},
    };
    Expect(cases, std::size(cases));
    // Without a name the source text itself names the chunk in messages. A name that starts with
    // '=' is used as it stands without that sign, and load falls back to "(load)".
    EXPECT_TRUE(StartsWith(Run("return loadstring('x x')"), "nil, [string \"x x\"]:1:"));
    EXPECT_TRUE(StartsWith(Run("return loadstring('x x', '=named')"), "nil, named:1:"));
    // A reader that ends at once gives an empty chunk, which is valid and compiles to a function.
    EXPECT_TRUE(StartsWith(Run("return load(function() return nil end, '=none')"), "function"));
    EXPECT_TRUE(StartsWith(Run("local once = 'x x'\nreturn load(function() local s = once once = nil return s end)"),
                           "nil, (load):1:"));
}

// Both functions read real files, so the test writes its own directory and removes it at the end.
TEST_F(BaseLibTest, LoadfileAndDofile)
{
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/ovbaseXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path dir = pattern;
    // Each stream is a temporary that is destroyed at the end of its statement, which flushes and
    // closes the file before a script reads it.
    std::ofstream(dir / "two.lua") << "return 1, 2";
    std::ofstream(dir / "bad.lua") << "return +";
    // The escape byte at the start marks a precompiled chunk. The hex escape ends before the L
    // because L is no hex digit.
    std::ofstream(dir / "bin.lua") << "\x1bLua";
    std::string two = (dir / "two.lua").string();
    std::string bad = (dir / "bad.lua").string();
    std::string bin = (dir / "bin.lua").string();
    // This file is not created, so opening it has to fail.
    std::string missing = (dir / "missing.lua").string();

    // The paths are pasted into single-quoted Lua strings, which works as long as they hold no
    // quote or backslash.
    EXPECT_EQ(Run("return dofile('" + two + "')"), "1, 2");
    EXPECT_EQ(Run("return loadfile('" + two + "')()"), "1, 2");
    // loadfile returns nil and the message where dofile raises the same message. The text after
    // the path is not compared.
    EXPECT_TRUE(StartsWith(Run("return loadfile('" + missing + "')"), "nil, cannot open " + missing + ": "));
    EXPECT_TRUE(StartsWith(Run("dofile('" + missing + "')"), "error: cannot open " + missing + ": "));
    EXPECT_TRUE(StartsWith(Run("dofile('" + bad + "')"), "error: " + bad + ":1:")) << Run("dofile('" + bad + "')");
    std::string binary = Run("return loadfile('" + bin + "')");
    EXPECT_TRUE(StartsWith(binary, "nil, ") && binary.find("bad header") != std::string::npos) << binary;

    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, so cleanup cannot fail
    // the test.
    fs::remove_all(dir, ec);
}

TEST_F(BaseLibTest, CollectgarbageOptions)
{
    // Called through the C API and not through Run, because the count is compared with totalbytes
    // directly afterwards and running another chunk would allocate.
    lua_getglobal(L, "collectgarbage");
    lua_pushstring(L, "count");
    ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0);
    // Dividing by 1024 is exact in a double for such sizes: 2560 bytes read as 2.5, and 2.5 * 1024
    // gives 2560 again. That is why the check can ask for equality.
    double kb = lua_tonumber(L, -1);
    lua_pop(L, 1);
    // Kilobytes, with the remaining bytes over 1024 as the fraction.
    EXPECT_EQ(kb * 1024, static_cast<double>(g()->totalbytes));
    double whole = std::floor(kb);
    // For 2.5 this is 0.5 * 1024 = 512. The fraction has to stand for a whole number of bytes from
    // 0 to 1023.
    double rest = (kb - whole) * 1024;
    EXPECT_EQ(rest, std::floor(rest));
    EXPECT_LT(rest, 1024);

    // Both setters answer the previous value, so the first call shows the starting 200 and the
    // second shows what the first one set. The second call also puts 200 back for the cases after
    // it.
    const Case cases[] = {
        {"return collectgarbage('setpause', 150), collectgarbage('setpause', 200)", "200, 150"},
        {"return collectgarbage('setstepmul', 300), collectgarbage('setstepmul', 200)", "200, 300"},
        {"return collectgarbage(), collectgarbage('collect'), collectgarbage('stop'), collectgarbage('restart')",
         "0, 0, 0, 0"},
        {"return type(collectgarbage('step')), type(collectgarbage('step', 100)), type(gcinfo())",
         "boolean, boolean, number"},
        {"collectgarbage('bogus')", "error: test:1: bad argument #1 to 'collectgarbage' (invalid option 'bogus')"},
    };
    Expect(cases, std::size(cases));
}

// ---- coroutines ----

TEST_F(BaseLibTest, CoroutineStatusesAndRefusals)
{
    // In the first case yield hands out 1 + 2 = 3 and the resumed 10 comes back as 20. A coroutine
    // that has resumed another is "normal" until that one stops, and neither it nor the running
    // one can be resumed. wrap raises where resume returns false, and puts its caller's position
    // before a string message, so two positions appear; a table passes unchanged. In the 4000 case
    // the second call passes the values in, the third returns them, and both counts must be whole.
    const Case cases[] = {
        {"local co = coroutine.create(function(a, b) local c = coroutine.yield(a + b) return c * 2 end)\n"
         "local s1 = coroutine.status(co)\n"
         "local _, x = coroutine.resume(co, 1, 2)\n"
         "local s2 = coroutine.status(co)\n"
         "local _, y = coroutine.resume(co, 10)\n"
         "return s1, x, s2, y, coroutine.status(co)",
         "suspended, 3, suspended, 20, dead"},
        {"local co = coroutine.create(function() end)\ncoroutine.resume(co)\nreturn coroutine.resume(co)",
         "false, cannot resume dead coroutine"},
        {"local co = coroutine.create(function() return coroutine.resume(coroutine.running()) end)\n"
         "return coroutine.resume(co)",
         "true, false, cannot resume running coroutine"},
        {"local co = coroutine.create(function() return coroutine.status(coroutine.running()) end)\n"
         "return coroutine.resume(co)",
         "true, running"},
        {"global a, b\n"
         "a = coroutine.create(function() return coroutine.resume(b) end)\n"
         "b = coroutine.create(function() return coroutine.status(a), coroutine.resume(a) end)\n"
         "return coroutine.resume(a)",
         "true, true, normal, false, cannot resume normal coroutine"},
        {"local co = coroutine.create(function() error('bad') end)\n"
         "local ok, msg = coroutine.resume(co)\nreturn ok, msg, coroutine.status(co)",
         "false, test:1: bad, dead"},
        {"return coroutine.running()", "nil"},
        {"return type(coroutine.wrap(function() return coroutine.running() end)())", "thread"},
        {"local w = coroutine.wrap(function(a) local b = coroutine.yield(a) return a + b end)\nreturn w(1), w(2)",
         "1, 3"},
        {"local w = coroutine.wrap(function() error('bad') end)\nw()", "error: test:2: test:1: bad"},
        {"local w = coroutine.wrap(function() error({}) end)\nw()", "error: table"},
        {"local w = coroutine.wrap(function() end)\nw()\nw()", "error: test:3: cannot resume dead coroutine"},
        // a wrapped coroutine resumed after a yield: errors, and values beyond
        // what either frame holds
        {"local w = coroutine.wrap(function() coroutine.yield() error('late') end)\nw()\nw()",
         "error: test:3: test:1: late"},
        {"local t = {} for i = 1, 4000 do t[i] = i end\n"
         "local w = coroutine.wrap(function(...) local n = select('#', coroutine.yield()) coroutine.yield(n)\n"
         "return unpack(t) end)\nw() local n = w(unpack(t)) return n, select('#', w())",
         "4000, 4000"},
        {"coroutine.create(print)", "error: test:1: bad argument #1 to 'create' (Lua function expected)"},
        {"coroutine.wrap(1)", "error: test:1: bad argument #1 to 'wrap' (Lua function expected)"},
        {"coroutine.resume(1)", "error: test:1: bad argument #1 to 'resume' (coroutine expected)"},
        {"coroutine.status({})", "error: test:1: bad argument #1 to 'status' (coroutine expected)"},
        {"coroutine.yield(1)", "error: attempt to yield across metamethod/C-call boundary"},
    };
    Expect(cases, std::size(cases));
}

TEST_F(BaseLibTest, NestedCoroutinesCountTowardTheCallDepth)
{
    // nest(n) makes a coroutine and runs it at once, and its body calls nest(n - 1) inside it, so
    // the coroutines are all active together. The innermost returns 0 and each level adds 1, hence
    // nest(20) is 20.
    const char *nest = "global nest\n"
                       "function nest(n)\n"
                       "  return coroutine.wrap(function() if n == 0 then return 0 end return nest(n - 1) + 1 end)()\n"
                       "end\n";
    ASSERT_EQ(Run(nest), "");
    EXPECT_EQ(Run("return nest(20)"), "20");
    // 250 levels go past the C depth limit. The error travels out through the wrapped coroutines
    // to pcall, and the message is searched for, not compared whole.
    std::string deep = Run("return pcall(nest, 250)");
    EXPECT_TRUE(StartsWith(deep, "false, ") && deep.find("C stack overflow") != std::string::npos) << deep;
}

// A binding that waits: its first call starts a counter on its frame; it
// finishes with "waited" once it has been called n more times. Its results
// are what it pushes above the top it was continued with, so the counter
// stays below them.
struct WaitLog {
    // What lua_isfirstcall answered, with one entry for each time Wait was entered.
    std::vector<int> firstcall;
    // The stack top on entry, before Wait pushes anything, in step with firstcall.
    std::vector<int> top;
};
// Wait is a plain C function with no access to the fixture, so its log is a global. It outlives
// each test, which is why SetUp clears it.
WaitLog g_wait;

// Every continuation enters this function again from the top, and only the values on its frame
// carry over. With n = 2 the first call stores 1 and waits, the second finds 1 < 2, stores 2 and
// waits, and the third finds 2 and finishes. Since the first call waits without looking at n, even
// wait(0) waits once.
int Wait(lua_State *L)
{
    int first = lua_isfirstcall(L);
    g_wait.firstcall.push_back(first);
    g_wait.top.push_back(lua_gettop(L));
    int n = luaL_checkint(L, 1);
    if (first) {
        // The counter goes to index 2, just above the argument.
        lua_pushinteger(L, 1);
        return lua_yield2(L);
    }
    // A continuation adds nothing to the frame, so the counter is still the top value.
    int counter = static_cast<int>(lua_tointeger(L, -1));
    if (counter < n) {
        lua_pushinteger(L, counter + 1);
        // Overwrites the old counter and pops the new copy, so the frame stays at two values
        // however often it waits. Leaving the copy on top would make the logged tops grow.
        lua_replace(L, -2);
        return lua_yield2(L);
    }
    lua_pushstring(L, "waited");
    return 1;
}

class BaseLibYield2Test : public BaseLibTest {
protected:
    void SetUp() override
    {
        // The base fixture has to go first, since registering the function below needs a usable L.
        BaseLibTest::SetUp();
        g_wait = WaitLog();
        lua_register(L, "wait", Wait);
    }
};

TEST_F(BaseLibYield2Test, ResumeOfAWaitingCoroutineSuspendsTheResumerAndContinuesIt)
{
    // co is a global so that both the chunk on T and the status checks run on L can reach it.
    // Resumed with 5, it calls wait(2).
    ASSERT_EQ(Run("global co\nco = coroutine.create(function(x) local w = wait(x - 3) return 7 end)"), "");
    lua_State *T = lua_newthread(L); // kept on L's stack
    // The resume is made from T because a thread other than the main one can itself be suspended,
    // and that is what a waiting co asks of its resumer.
    ASSERT_EQ(LoadSource(T, "return coroutine.resume(co, 5)"), 0);

    // co starts and its first wait suspends it. T is suspended with it and does not get a result
    // from coroutine.resume yet.
    EXPECT_EQ(lua_resume(T, 0), LUA_YIELD2);
    EXPECT_EQ(lua_status(T), LUA_YIELD2);
    EXPECT_EQ(Run("return coroutine.status(co)"), "yield2");
    EXPECT_EQ(g_wait.firstcall.size(), 1u);

    EXPECT_EQ(lua_resumecontinue(T), LUA_YIELD2);
    EXPECT_EQ(g_wait.firstcall.size(), 2u); // each continuation continues co
    EXPECT_EQ(Run("return coroutine.status(co)"), "yield2");

    // The counter is now 2, so wait returns, co runs on to its end, and the resume that T began
    // long before finally answers true and 7.
    EXPECT_EQ(lua_resumecontinue(T), 0);
    EXPECT_EQ(ValuesText(T, 1), "true, 7");
    EXPECT_EQ(Run("return coroutine.status(co)"), "dead");
    // wait(2) saw 5 - 3, its first call and then two calls again, and no
    // passed values: its frame holds its argument and its counter.
    EXPECT_EQ(g_wait.firstcall, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(g_wait.top, (std::vector<int>{1, 2, 2}));
}

// Puts a second coroutine between T and the one that waits. A wait in inner must suspend middle as
// well, and one continuation from outside must reach inner.
TEST_F(BaseLibYield2Test, TheWaitPassesThroughEveryResumingCoroutine)
{
    ASSERT_EQ(Run("global inner, middle\n"
                  "inner = coroutine.create(function() return wait(1), 'inner' end)\n"
                  "middle = coroutine.create(function() local ok, w, who = coroutine.resume(inner) return w, who end)"),
              "");
    lua_State *T = lua_newthread(L);
    ASSERT_EQ(LoadSource(T, "return coroutine.resume(middle)"), 0);
    EXPECT_EQ(lua_resume(T, 0), LUA_YIELD2);
    EXPECT_EQ(Run("return coroutine.status(inner), coroutine.status(middle)"), "yield2, yield2");
    // wait(1) ends on its first continuation. inner returns "waited" and 'inner', middle drops the
    // flag and passes both on, and T's own resume puts true in front.
    EXPECT_EQ(lua_resumecontinue(T), 0);
    EXPECT_EQ(ValuesText(T, 1), "true, waited, inner");
}

TEST_F(BaseLibYield2Test, ResumeFromTheMainThreadCannotPassTheWaitOn)
{
    ASSERT_EQ(Run("global co\nco = coroutine.create(function() wait(1) return 1 end)"), "");
    // The main thread has nothing above it to suspend to, so the resume raises an error; it does
    // not return false with a message.
    EXPECT_EQ(Run("return coroutine.resume(co)"), "error: attempt to yield2 across metamethod/C-call boundary");
}

// A wrapped function has no status to return, so a wait shows only as a call without results.
TEST_F(BaseLibYield2Test, WrapAnswersNothingWhileItsCoroutineWaits)
{
    ASSERT_EQ(Run("global w\nw = coroutine.wrap(function(a) local r = wait(1) return a, r end)"), "");
    // Counting with select tells no value at all from a single nil, which Run would print.
    EXPECT_EQ(Run("return select('#', w('first'))"), "0");
    EXPECT_EQ(Run("return w('ignored')"), "first, waited"); // continued, not passed
    EXPECT_EQ(Run("w()"), "error: test:1: cannot resume dead coroutine");
}

} // namespace
