#include <string>

#include "ScriptRun.h"
#include "script/lang/lopcodes.h"
#include "script/lang/lfunc.h"
#include "script/lang/lmem.h"
#include "script/lang/lstring.h"

namespace {

class VmTest : public ScriptRunTest {};

struct Case {
    std::string source;
    std::string expected;
};

std::string Chain(const char *op, int links)
{
    // `links` tables, each one's metamethod leading to the next.
    return "local t = {} local first = t\n"
           "for i = 1, " + std::to_string(links) + " do local nxt = {} setmetatable(t, {" + op +
           " = nxt}) t = nxt end\n";
}

TEST_F(VmTest, InstructionsGiveTheirResultsAndMessages)
{
    const Case cases[] = {
        // numeric for-loops
        {"local n = 0 for i = 1, 3 do n = n + 1 end return n", "3"},
        {"local n = 0 for i = 3, 1 do n = n + 1 end return n", "0"},
        {"local n = 0 for i = 1, 2, 0.5 do n = n + 1 end return n", "3"},
        {"local s = 0 for i = 1, 5, \"2\" do s = s + i end return s", "9"},
        {"local s = 0 for i = \"1\", \"3\" do s = s + i end return s", "6"},
        {"local last for i = 1, 3 do last = i end return last", "3"},
        {"for i = \"a\", 2 do end", "error: test:1: 'for' initial value must be a number"},
        {"for i = 1, {} do end", "error: test:1: 'for' limit must be a number"},
        {"for i = 1, 2, {} do end", "error: test:1: 'for' step must be a number"},
        {"local z = 0 local n = 0 for i = 1, z / z do n = n + 1 end return n", "0"},
        // generic for: values past the third are evaluated and dropped
        {"local calls = 0 local function touch() calls = calls + 1 return 7, 8 end\n"
         "local function it(s, c) if c < s then return c + 1, -c end end\n"
         "local n, last, neg = 0 for i, j in it, 3, 0, touch() do n = n + 1 last, neg = i, j end\n"
         "return n, last, neg, calls",
         "3, 3, -2, 1"},
        {"local function it(s, c) if c < s then return c + 1 end end\n"
         "local n = 0 for i in it, 2, 0, 99, 'x', nil do n = n + i end return n",
         "3"},
        {"local function e(i) for i in i, 4, 4, 0 do", "error: [status 4] test:1: 'end' expected near '<eof>'"},
        // arithmetic and coercions
        {"return \"10\" + 1", "11"},
        {"local s = \"0x10\" return s * 2", "32"},
        {"return \"abc\" + 1", "error: test:1: attempt to perform arithmetic on a string value"},
        {"local function f() end return 1 + f()", "error: test:1: attempt to perform arithmetic on a nil value"},
        {"local a, b = 7, -3 return a % b", "-2"},
        {"local a, b = -7, 3 return a % b", "2"},
        {"local a, b = 2, 10 return a ^ b, a / 4, a - b, -a", "1024, 0.5, -8, -2"},
        {"local a = \"3\" return -a", "-3"},
        {"return -{}", "error: test:1: attempt to perform arithmetic on a table value"},
        // concatenation
        {"local a, b = 1, 2 return a .. b", "12"},
        {"local a = 5 return a .. \"\"", "5"},
        {"local a, b, c = \"x\", 1.5, \"y\" return a .. b .. c", "x1.5y"},
        {"return {} .. \"x\"", "error: test:1: attempt to concatenate a table value"},
        {"return \"x\" .. true", "error: test:1: attempt to concatenate a boolean value"},
        {"local mt = {__concat = function(a, b) return \"cat\" end}\n"
         "local t = setmetatable({}, mt) return t .. \"x\", \"x\" .. t, 1 .. t",
         "cat, cat, cat"},
        // a number reaches __concat as a number
        {"local function kind(v) return v == 2 and \"N\" or v == \"2\" and \"S\" or \"T\" end\n"
         "local t = setmetatable({}, {__concat = function(a, b) return kind(a) .. kind(b) end})\n"
         "local n = 2 return n .. t, t .. n, \"x\" .. n .. t, n .. n .. t",
         "NT, TN, xNT, 2NT"},
        {"local a, b, c = -0, 1e14 - 1, 1e14 return a .. \"\", \"\" .. b, c .. \"\", -c .. \"\"",
         "-0, 99999999999999, 1e+14, -1e+14"},
        {"local a, b, c = -2 ^ 53, 0.1 + 0.2, 2 ^ 63 return a .. \"|\" .. b .. \"|\" .. c",
         "-9.007199254741e+15|0.3|9.2233720368548e+18"},
        // more numbers in one concatenation than have their text kept between
        // sizing and copying
        {"local a, b, c, d = 1, -2, 0.5, 1e100 return a .. b .. c .. d .. 'x' .. a .. b .. c .. d .. a .. -0 .. 12345 .. 'y'",
         "1-20.51e+100x1-20.51e+1001-012345y"},
        // metamethod chains: 99 links work, the 100th is a loop
        {Chain("__index", 99) + "return first.missing", "nil"},
        {Chain("__index", 100) + "return first.missing", "error: test:3: loop in gettable"},
        // a chain of tables ending in a function gets the last table; one
        // ending in a string goes on as indexing that string
        {"local base local f = function(t, k) return k .. (t == base and \"B\" or \"?\") end\n"
         "base = setmetatable({}, {__index = f})\n"
         "local o = setmetatable({}, {__index = setmetatable({}, {__index = base})}) return o.x, o[1]",
         "xB, 1B"},
        {"local o = setmetatable({}, {__index = setmetatable({}, {__index = \"text\"})})\n"
         "return o.missing",
         "error: test:2: attempt to index a string value"},
        {Chain("__newindex", 99) + "first.x = 1 return t.x, first.x", "1, nil"},
        {Chain("__newindex", 100) + "first.x = 1", "error: test:3: loop in settable"},
        {"local t = setmetatable({}, {__index = function(t, k) return k .. \"!\" end}) return t.a, t[1]",
         "a!, 1!"},
        {"global log\nlocal t = setmetatable({}, {__newindex = function(t, k, v) log = k .. v end})\n"
         "t.a = 1 return log, t.a",
         "a1, nil"},
        // __index and __newindex only for absent keys; numbers that are not
        // array indices are hash keys
        {"local t = setmetatable({a = 1, 5}, {__index = function(t, k) return \"mm\" end})\n"
         "return t.a, t.b, t[1], t[2], t[1.5], t[0 / 0]",
         "1, mm, 5, mm, mm, mm"},
        {"global n n = 0\n"
         "local t = setmetatable({a = 1}, {__newindex = function() n = n + 1 end})\n"
         "t.a = 5 t.b = 6 t.a = nil t.a = 7 return t.a, t.b, n",
         "nil, nil, 2"},
        {"local t = {[1.5] = \"h\", [-1] = \"m\", 10, 20} t[2] = 21 t[1.5] = \"g\" return t[1.5], t[-1], t[2]",
         "g, m, 21"},
        {"local t = {} t[0 / 0] = 1", "error: test:1: table index is NaN"},
        {"return (nil).x", "error: test:1: attempt to index a nil value"},
        {"(1).x = 2", "error: test:1: attempt to index a number value"},
        {"local t = {} t[nil] = 1", "error: test:1: table index is nil"},
        // length
        {"local t = setmetatable({1, 2}, {__len = function() return 99 end}) return #t", "2"},
        {"local u = newud({__len = function(u, n) return n == nil and 42 end}) return #u", "42"},
        {"return #newud()", "error: test:1: attempt to get length of a userdata value"},
        {"local s = \"abc\" return #s", "3"},
        // equality: __eq only when both metatables give the same function
        {"global calls calls = 0\nlocal function eq(a, b) calls = calls + 1 return true end\n"
         "local a = setmetatable({}, {__eq = eq}) local b = setmetatable({}, {__eq = eq})\n"
         "return a == b, a ~= b, calls",
         "true, false, 2"},
        {"global others others = 0\n"
         "local a = setmetatable({}, {__eq = function() others = others + 1 return true end})\n"
         "local b = setmetatable({}, {__eq = function() others = others + 1 return true end})\n"
         "return a == b, others",
         "false, 0"},
        {"local mt = {__eq = function() return 1 end}\n"
         "local a, b = setmetatable({}, mt), setmetatable({}, mt) return a == b, a == {}",
         "true, false"},
        {"local a, b = 1, \"1\" return a == b, nil == false, 0 == -0", "false, false, true"},
        // ordering
        {"local a, b = 1, 2 return a < b, b <= a, a <= a, b > a", "true, false, true, true"},
        {"local a, b, c = \"a\", \"b\", \"ab\" return a < b, a < c, c < b, a <= a", "true, true, true, true"},
        {"local a, b = \"a\\0b\", \"a\\0c\" return a < b, b < a", "true, false"},
        {"local a, b = \"a\", \"a\\0\" return a < b, b < a, a <= b", "true, false, true"},
        {"local mt = {__lt = function(a, b) return a.v < b.v end}\n"
         "local x, y = setmetatable({v = 1}, mt), setmetatable({v = 2}, mt)\n"
         "return x < y, x <= y, y <= x, x >= y",
         "true, true, false, false"},
        {"local mt = {__le = function(a, b) return \"yes\" end}\n"
         "local x, y = setmetatable({}, mt), setmetatable({}, mt) return x <= y, x >= y",
         "true, true"},
        {"local z = 0 / 0 return z < 1, z <= z, not (z < 1), not (1 <= z), 2 > 1, not (2 >= 3)",
         "false, false, true, true, true, true"},
        {"local a, b = {}, {} return a < b", "error: test:1: attempt to compare two table values"},
        {"local a, b = 1, \"x\" return a < b", "error: test:1: attempt to compare number with string"},
        {"local a, b = {}, nil return a <= b", "error: test:1: attempt to compare table with nil"},
        {"local x = setmetatable({}, {__lt = function() return true end})\n"
         "local y = setmetatable({}, {__lt = function() return true end}) return x < y",
         "error: test:2: attempt to compare two table values"},
        // logic and tests
        {"local a, b = nil, 3 return a or b, a and b, not a, not b", "3, nil, true, false"},
        {"local a, b = false, 0 local c = a or b return c, b and \"z\"", "0, z"},
        // tables and varargs
        {"local function f(...) return ... end return f(1, nil, 3)", "1, nil, 3"},
        {"local function f(...) local a, b, c, d = ... return d, c end return f(1, 2, 3)", "nil, 3"},
        {"local function f(...) local t = {...} return #t, t[3] end return f(4, 5, 6)", "3, 6"},
        {"local function f(...) return arg.n, arg[1], arg[2], arg[3] end return f(4, nil)", "2, 4, nil, nil"},
        {"local function f(a, ...) return a, arg.n end return f()", "nil, 0"},
        {"local function three() return 1, 2, 3 end local t = {three(), three()} return #t",
         "4"},
        {"local t = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,"
         " 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50,"
         " 51, 52} return #t, t[51], t[1]",
         "52, 51, 1"},
        // calls
        {"local function f(n) if n == 0 then return \"done\" end return f(n - 1) end return f(100000)", "done"},
        {"local o = {v = 3} function o:get(d) return self.v + d end return o:get(4)", "7"},
        {"local t = setmetatable({}, {__call = function(self, a, b) return self, a, b end})\n"
         "local s, a, b = t(5, 6) return s == t, a, b",
         "true, 5, 6"},
        {"local function f() end f()()", "error: test:1: attempt to call a nil value"},
        {"setmetatable({}, {__call = 1})()", "error: test:1: attempt to call a table value"},
        {"local function iter(s, i) if i < s then return i + 1 end end\n"
         "local n = 0 for i in iter, 4, 0 do n = n + i end return n",
         "10"},
        // errors keep their value and line
        {"\n\nerror(\"plain\")", "error: plain"},
        {"local f = function() end\n\nreturn 1 + f()", "error: test:3: attempt to perform arithmetic on a nil value"},
        {"return pcall(error, 7)", "false, 7"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Run(c.source), c.expected) << c.source;
}

class VmLibTest : public ScriptLibTest {
protected:
    // Runs each case's change after a script that defines before (two rounds
    // of read() taken before the change); both rounds after it must read the
    // case's expected text.
    template <size_t N>
    void ExpectEveryChangeSeen(const std::string &script, const std::string &before, const Case (&cases)[N])
    {
        for (const Case &c : cases) {
            EXPECT_EQ(Run(script + c.source + "\nreturn before, read() .. ' ' .. read()"),
                      before + " " + before + ", " + c.expected + " " + c.expected)
                << c.source;
        }
    }
};

// Reads of inherited fields are remembered; every way of changing what such a
// read would find must show in the next one. Each case reads field m and an
// absent one from two objects of the class, twice before its change and twice
// after.
TEST_F(VmLibTest, ReadsThroughIndexChainsSeeEveryChange)
{
    const std::string classes = "local Base = {} Base.__index = Base Base.m = 'base'\n"
                                "local Derived = setmetatable({}, {__index = Base}) Derived.__index = Derived\n"
                                "local a, b = setmetatable({}, Derived), setmetatable({}, Derived)\n"
                                "local function read() return tostring(a.m) .. '/' .. tostring(b.m) .. ' ' ..\n"
                                "    tostring(a.gone) .. '/' .. tostring(b.gone) end\n"
                                "local before = read() .. ' ' .. read()\n";
    const Case cases[] = {
        {"Base.m = 'new'", "new/new nil/nil"}, // an existing field replaced
        {"Base.m = nil", "nil/nil nil/nil"},   // removed
        {"Derived.m = 'near'", "near/near nil/nil"},
        {"rawset(Base, 'm', 'raw')", "raw/raw nil/nil"},
        {"Base.gone = 'here'", "base/base here/here"}, // an absent one appears
        {"getmetatable(Derived).__index = {m = 'other'}", "other/other nil/nil"},
        {"setmetatable(Derived, nil)", "nil/nil nil/nil"}, // the chain cut
        {"setmetatable(Derived, {__index = function(t, k) return k .. '!' end})", "m!/m! gone!/gone!"},
        {"Derived.__index = {m = 'swapped'}", "swapped/swapped nil/nil"},
        {"setmetatable(Base, {__index = {gone = 'deep'}})", "base/base deep/deep"},
        {"a.m = 'own'", "own/base nil/nil"}, // one object's own field
        {"setmetatable(a, {__index = {m = 'apart'}})", "apart/base nil/nil"},
    };
    ExpectEveryChangeSeen(classes, "base/base nil/nil", cases);
    // A weak class loses a field whose object went away, without any store.
    EXPECT_EQ(Run("local C = setmetatable({}, {__mode = 'v'}) C.__index = C C.f = {}\n"
                  "local o = setmetatable({}, C)\n"
                  "local seen = type(o.f) .. type(o.f)\n"
                  "collectgarbage('collect')\n"
                  "return seen, type(o.f)"),
              "tabletable, nil");
}

// A method call also remembers an inherited method by its own position: one
// call site used with objects of several classes must call the right method,
// before and after every change of what the call would find.
TEST_F(VmLibTest, AMethodCallSiteFollowsEveryClassAndChange)
{
    const std::string classes =
        "local Base = {} Base.__index = Base function Base.m() return 'base' end\n"
        "local Derived = setmetatable({}, {__index = Base}) Derived.__index = Derived\n"
        "local Other = {m = function() return 'other' end} Other.__index = Other\n"
        "local a, b, c = setmetatable({}, Derived), setmetatable({}, Derived), setmetatable({}, Other)\n"
        "local function call(o) local ok, r = pcall(function() return o:m() end) return ok and r or 'error' end\n"
        "local function read() return call(a) .. '/' .. call(b) .. '/' .. call(c) end\n"
        "local before = read() .. ' ' .. read()\n";
    const Case cases[] = {
        {"function Base.m() return 'new' end", "new/new/other"},
        {"Derived.m = function() return 'near' end", "near/near/other"},
        {"Base.m = nil", "error/error/other"},
        {"a.m = function() return 'own' end", "own/base/other"},
        {"setmetatable(a, Other)", "other/base/other"},
        {"getmetatable(Derived).__index = Other", "other/other/other"},
        {"setmetatable(Derived, nil)", "error/error/other"},
        {"Other.__index = Base", "base/base/base"},
    };
    ExpectEveryChangeSeen(classes, "base/base/other", cases);
    // A weak class loses a method nothing else holds, without any store.
    EXPECT_EQ(Run("local C = setmetatable({}, {__mode = 'v'}) C.__index = C C.m = function() return 'm' end\n"
                  "local o = setmetatable({}, C)\n"
                  "local function call() local ok, r = pcall(function() return o:m() end) return ok and r or 'error' end\n"
                  "local seen = call() .. call()\n"
                  "collectgarbage('collect')\n"
                  "return seen, call()"),
              "mm, error");
}

// Global reads are remembered by their instruction; every way of changing
// what such a read would find must show in the next one.
TEST_F(VmLibTest, AGlobalReadSeesEveryChange)
{
    // Reads compile only for globals that exist: each case starts with k = 1.
    const std::string globals = "rawset(_G, 'k', 1) rawset(_G, 'other', 0)";
    const std::string setup = "local function g() return k end\n"
                              "local before = tostring(g()) .. tostring(g())\n";
    const Case cases[] = {
        {"k = 2", "22"},
        {"k = nil", "nilnil"},
        {"rawset(_G, 'k', 3)", "33"},
        {"_G['k'] = 'index'", "indexindex"},
        {"other = 5", "11"},
        {"setfenv(g, {k = 'env'})", "envenv"},
        {"setfenv(g, setmetatable({}, {__index = {k = 'up'}}))", "upup"},
        {"setfenv(g, setmetatable({}, {__index = function(t, key) return key end}))", "kk"},
    };
    for (const Case &c : cases) {
        Run(globals);
        EXPECT_EQ(Run(setup + c.source + "\nreturn before .. ' ' .. tostring(g()) .. tostring(g())"), "11 " + c.expected)
            << c.source;
    }
    Run(globals);
    // A weak environment loses a value nothing else holds, without any store.
    EXPECT_EQ(Run("local function g() return k end\n"
                  "setfenv(g, setmetatable({k = {}}, {__mode = 'v'}))\n"
                  "local seen = type(g()) .. type(g())\n"
                  "collectgarbage('collect')\n"
                  "return seen, type(g())"),
              "tabletable, nil");
}

// One instruction with a constant key reads, writes and calls through many
// tables: whatever it may remember of where the key was last found, a key
// moved by a rehash, removed, or held by another table of the same keys (in
// another node) must read as it is now.
TEST_F(VmLibTest, AConstantKeyInstructionFollowsEveryTable)
{
    const std::string fns = "local function get(t) return t.k end\n"
                            "local function put(t, v) t.k = v end\n"
                            "local function call(t) return t:k() end\n"
                            "local out = ''\n"
                            "local function see(v) out = out .. (out == '' and '' or ' ') .. tostring(v) end\n";
    const Case cases[] = {
        // rehashed: the table grows past its nodes, then shrinks back
        {"local t = {k = 1} see(get(t)) for i = 1, 40 do t['x' .. i] = i end see(get(t))\n"
         "put(t, 2) see(get(t)) for i = 1, 40 do t['x' .. i] = nil end\n"
         "for i = 1, 3 do t[i] = i end see(get(t))",
         "1 1 2 2"},
        // removed, then stored again through the same writer
        {"local t = {k = 1, j = 2} see(get(t)) put(t, nil) see(get(t)) see(t.j)\n"
         "put(t, 3) see(get(t)) t.k = nil collectgarbage() see(get(t)) put(t, 4) see(get(t))",
         "1 nil 2 3 nil 4"},
        // tables of the same keys stored in other orders, so other nodes
        {"local a, b, c = {}, {}, {} a.k = 1 a.j = 2 a.i = 3 b.i = 30 b.j = 20 b.k = 10\n"
         "c.j = 200 c.k = 100\n"
         "for r = 1, 2 do see(get(a)) see(get(b)) see(get(c)) see(get({})) see(get({j = 0})) end\n"
         "put(b, 11) put(c, 101) see(get(a)) see(get(b)) see(get(c))",
         "1 10 100 nil nil 1 10 100 nil nil 1 11 101"},
        // a writer never adds through a node another table had the key in
        {"local a, b = {k = 1, j = 2}, {j = 2} put(a, 5) put(b, 6) see(get(a)) see(get(b)) see(rawget(b, 'k'))\n"
         "local n = 0 for _ in pairs(b) do n = n + 1 end see(n)",
         "5 6 6 2"},
        // the method call: own, inherited, and an own one that appears and goes
        {"local C = {k = function() return 'class' end} C.__index = C\n"
         "local o = setmetatable({}, C) see(call(o))\n"
         "o.k = function() return 'own' end see(call(o)) o.k = nil see(call(o))\n"
         "see(call({k = function() return 'plain' end}))",
         "class own class plain"},
        // globals: the same reader run in other environments
        {"global k\nlocal function g() return k end\n"
         "setfenv(g, {k = 1}) see(g()) setfenv(g, {j = 0, k = 2}) see(g()) setfenv(g, {}) see(g())\n"
         "setfenv(g, setmetatable({}, {__index = {k = 3}})) see(g())",
         "1 2 nil 3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Run(fns + c.source + "\nreturn out"), c.expected) << c.source;
}

TEST_F(VmTest, ACallForOneValueTakesTheFirstResultOrNil)
{
    const Case cases[] = {
        {"local function f() end local x = f() return x", "nil"},
        {"local function f() return 1, 2, 3 end local x = f() return x", "1"},
        {"local function f(...) return ... end local x, y = f(), f(5, 6) return x, y", "nil, 5"},
        {"local function f(...) return ... end return (f(7, 8))", "7"},
        {"local function f() return 4, 2 end local a, b = (f()) return a, b", "4, nil"},
        {"local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end return fib(15)", "610"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Run(c.source), c.expected) << c.source;
}

// Native functions called for one value, also as the iterator of a generic
// for, including ones that move the caller's stack while they run.
TEST_F(VmLibTest, ANativeCallForOneValueTakesTheFirstResultOrNil)
{
    const Case cases[] = {
        {"local x = unpack({}) return x", "nil"},
        {"local x = select(2, 'a', 'b', 'c') return x", "b"},
        {"local s = 0 for k in next, {7, 8} do s = s + k end return s", "3"},
        // results that move the caller's stack while the function runs
        {"local t = {} for i = 1, 4000 do t[i] = i end local x = unpack(t) return x", "1"},
        {"local t = {} for i = 1, 4000 do t[i] = i end local n = 0\n"
         "for v in coroutine.wrap(function() coroutine.yield(unpack(t)) end) do n = n + v end return n",
         "1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Run(c.source), c.expected) << c.source;
}

// A key built by a concatenation right before the table access that uses it:
// read, written, called as a method, on tables with and without hash parts,
// and with a __concat metamethod that rehashes the table before the key is
// made.
TEST_F(VmTest, AConcatenatedKeyReachesTheTableAccessAfterIt)
{
    const Case cases[] = {
        {"local t = {} for i = 1, 50 do t['k' .. i] = i end\n"
         "local s = 0 for i = 1, 60 do s = s + (t['k' .. i] or 0) end return s, t.k7",
         "1275, 7"},
        {"local t, a, b = {}, 'x', 1 t[a .. b] = a .. b return t.x1, t[b .. a], #t",
         "x1, nil, 0"},
        {"local o = {m2 = function(self, v) return v .. '!' end} local n = 2 return o['m' .. n](o, 'y')",
         "y!"},
        {"local o = {ab = function(self) return self.v end, v = 5} local a = 'a' return o[a .. 'b'](o)", "5"},
        {"local t = {} local grow = setmetatable({}, {__concat = function(a, b)\n"
         "  for i = 1, 100 do t[i .. '?'] = i end return 'g' end})\n"
         "t['zg'] = 1 local r = t['z' .. grow .. ''] t['y' .. grow .. ''] = 2 return r, t.yg, t['50?']",
         "1, 2, 50"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Run(c.source), c.expected) << c.source;
}

// A concatenated key is looked for among the table's own keys before it is
// interned: only entries holding a value may answer, and what the access
// after it sees (metamethods, weak tables, deleted entries) stays as ever.
TEST_F(VmLibTest, AConcatenatedKeyFoundInTheTableIsTheInternedString)
{
    const Case cases[] = {
        // an entry deleted and its key collected: the store adds it again
        {"local t = {} local a = 'd' t[a .. 1] = 1 t[a .. 1] = nil collectgarbage()\n"
         "local before = t[a .. 1] t[a .. 1] = 2 return before, t.d1, next(t)",
         "nil, 2, d1, 2"},
        // __index and __newindex get the same string as a constant key
        {"local t = setmetatable({ab = 1}, {__index = function(_, k) return k .. '?' end}) local a = 'a'\n"
         "return t[a .. 'b'], t[a .. 'c'], rawequal(t[a .. 'c'], 'ac?')",
         "1, ac?, true"},
        {"local t = setmetatable({}, {__newindex = function(t, k, v) rawset(t, k, v * 2) end}) local a = 'n'\n"
         "t[a .. 1] = 1 local first = t.n1 t[a .. 1] = 5 return first, t.n1",
         "2, 5"},
        // string keys of a weak-keyed table are never collected
        {"local t = setmetatable({}, {__mode = 'k'}) for i = 1, 20 do t['w' .. i] = i end collectgarbage()\n"
         "local s = 0 for i = 1, 20 do s = s + t['w' .. i] end return s",
         "210"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Run(c.source), c.expected) << c.source;
}

TEST_F(VmTest, ClosuresOfOneLocalShareItsUpvalueAfterTheBlockEnds)
{
    EXPECT_EQ(Run("local get, set\n"
                  "do\n"
                  "  local v = 1\n"
                  "  get = function() return v end\n"
                  "  set = function(x) v = x end\n"
                  "  set(5)\n"
                  "end\n"
                  "local atClose = get()\n"
                  "set(7)\n"
                  "return atClose, get()"),
              "5, 7");
    // Each pass of a loop has its own local.
    EXPECT_EQ(Run("local fs = {}\n"
                  "for i = 1, 3 do fs[i] = function() return i end end\n"
                  "return fs[1](), fs[2](), fs[3]()"),
              "1, 2, 3");
    // A closure made inside a closure reaches the outer local through an upvalue.
    EXPECT_EQ(Run("local n = 0\n"
                  "local function outer() return function() n = n + 1 return n end end\n"
                  "local inc = outer() inc() inc() return n"),
              "2");
}

TEST_F(VmTest, GlobalsLiveInTheFunctionsEnvironment)
{
    EXPECT_EQ(Run("global x; x = 41; x = x + 1; return x"), "42");
    lua_getglobal(L, "x");
    EXPECT_EQ(lua_tonumber(L, -1), 42);
    lua_pop(L, 1);
    // Compiling the declaration again now finds x in the global table.
    EXPECT_EQ(Run("global x"), "error: [status 4] test:1: variable \"x\" already defined near '<eof>'");
}

// The global table's metamethods take part in strict-name resolution.
TEST_F(VmTest, AFunctionIndexOnTheGlobalsDecidesWhichNamesAreKnown)
{
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_newtable(L);
    lua_pushcfunction(L, [](lua_State *L) {
        lua_pushvalue(L, 2); // every name reads as its own text
        return 1;
    });
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
    EXPECT_EQ(Run("return anything, somethingElse"), "anything, somethingElse");

    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_getmetatable(L, -1);
    lua_pushcfunction(L, [](lua_State *L) {
        lua_pushstring(L, "no such name");
        return lua_error(L);
    });
    lua_setfield(L, -2, "__index");
    lua_pop(L, 2);
    EXPECT_EQ(Run("return anything"), "error: no such name");
    EXPECT_EQ(Run("return pcall"), "function"); // names present are read raw first
}

// A stored prototype for the cases the compiler never emits.
class HandAssembled : public VmTest {
protected:
    // A main function with the given code and constants, pushed as a closure.
    void Push(std::initializer_list<Instruction> code, std::initializer_list<double> constants, int maxstack)
    {
        FunctionPrototype *p = func_new_proto(L);
        setptvalue2s(L, L->top, p); // anchored while it is built
        incr_top(L);
        p->source = str_new(L, "=asm");
        p->code = mem_new_vector<Instruction>(L, code.size());
        p->codecount = static_cast<int>(code.size());
        int n = 0;
        for (Instruction i : code)
            p->code[n++] = i;
        p->k = mem_new_vector<TaggedValue>(L, constants.size());
        p->kcount = static_cast<int>(constants.size());
        n = 0;
        for (double d : constants)
            setnvalue(&p->k[n++], d);
        p->maxstacksize = static_cast<lu_byte>(maxstack);
        Closure *cl = func_new_lclosure(L, 0, hvalue(gt(L)));
        cl->l.p = p;
        L->top--;
        setclvalue(L, L->top, cl);
        incr_top(L);
    }
};

TEST_F(HandAssembled, SetListTakesItsBlockFromTheNextWordAndUnknownOpcodesDoNothing)
{
    // t = {}; t[(600 - 1) * 50 + 1] = 7 through a SETLIST whose C is in the next word.
    Push({CREATE_ABC(OP_NEWTABLE, 0, 0, 0), CREATE_ABx(OP_LOADK, 1, 0), CREATE_ABC(OP_SETLIST, 0, 1, 0), 600,
          CREATE_ABC(63, 0, 0, 0), CREATE_ABC(OP_RETURN, 0, 2, 0)},
         {7}, 2);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    lua_rawgeti(L, -1, 599 * 50 + 1);
    EXPECT_EQ(lua_tonumber(L, -1), 7);
    lua_pop(L, 2);

    // A block number no table can hold is refused, not wrapped.
    Push({CREATE_ABC(OP_NEWTABLE, 0, 0, 0), CREATE_ABC(OP_SETLIST, 0, 1, 0), 0xFFFFFFFFu,
          CREATE_ABC(OP_RETURN, 0, 1, 0)},
         {}, 2);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), LUA_ERRRUN);
    EXPECT_EQ(ValueText(L, -1), "asm:0: memory allocation error: block too big");
    lua_pop(L, 1);
}

// A vararg frame starts above its moved parameters; the stack must have room
// for both.
TEST_F(VmTest, AVarargFunctionWithManyParametersGetsItsWholeFrame)
{
    std::string params;
    for (int i = 1; i <= 60; i++)
        params += "p" + std::to_string(i) + ", ";
    for (int args : {0, 1, 70}) {
        std::string list;
        for (int i = 1; i <= args; i++)
            list += (i > 1 ? ", " : "") + std::to_string(i);
        EXPECT_EQ(Run("local function f(" + params + "...) local a, b = ... return p1, p60, a, b end\n"
                      "return f(" + list + ")"),
                  args == 0 ? "nil, nil, nil, nil" : args == 1 ? "1, nil, nil, nil" : "1, 60, 61, 62")
            << args;
    }
}

TEST_F(VmTest, ErrorPositionsUseTheChunkIdAndTheCurrentLine)
{
    std::string longName = "@" + std::string(70, 'd') + "/script.lua";
    std::string expected = "..." + longName.substr(longName.size() - 52) + ":2: attempt to call a nil value";
    EXPECT_EQ(Run("local f = function() end\nf()()", longName.c_str()), "error: " + expected);
    EXPECT_EQ(Run("local f = function() end\n\nf()()", "local f"),
              "error: [string \"local f\"]:3: attempt to call a nil value");
}

} // namespace
