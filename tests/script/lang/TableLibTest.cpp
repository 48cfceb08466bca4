// The table library: concat, insert, remove, maxn, the iteration helpers and
// the sort with its order-function check.
#include <string>

#include "ScriptRun.h"
#include "script/lang/lauxlib.h"

namespace {

// Runs short Lua scripts against the table library and compares the text of their results, or of
// the error they raise, with the text expected. Most tests list their scripts as Case entries and
// hand them to the fixture's Expect, which runs them in order on the Lua state that SetUp
// prepared; the last test calls Run directly, with longer scripts that check themselves.
// GoogleTest builds a new fixture for each test, but the cases inside one test share a state. The
// scripts therefore keep their variables local, so that none can change what a later one sees.
struct Case {
    const char *source;
    // Results are joined with ", ", and a raised error reads "error: " followed by its message. An
    // empty string result leaves nothing before its comma.
    const char *expected;
};

class TableLibTest : public ScriptLibTest {
protected:
    // The base SetUp must come first, because the lines after it already use L.
    void SetUp() override
    {
        ScriptLibTest::SetUp();
        // The opener is run through lua_call so that it gets a call frame of its own. Asking for 0
        // results drops whatever it returns and leaves the stack as it was.
        lua_pushcfunction(L, luaopen_table);
        lua_call(L, 0, 0);
    }

    // The array arrives as a pointer, so callers must pass its length. EXPECT_EQ does not stop the
    // test, so a failing case is reported with its source and the remaining ones still run.
    void Expect(const Case *cases, size_t count)
    {
        for (size_t i = 0; i < count; i++)
            EXPECT_EQ(Run(cases[i].source), cases[i].expected) << cases[i].source;
    }
};

// The count and the names work together: nine fields in total and nine named functions mean that
// nothing is missing and nothing extra is registered.
TEST_F(TableLibTest, OpeningRegistersTheFields)
{
    const Case cases[] = {
        {"local n = 0\nfor k, v in pairs(table) do n = n + 1 end\nreturn n", "9"},
        {"return type(table.concat), type(table.foreach), type(table.foreachi), type(table.getn), "
         "type(table.maxn), type(table.insert), type(table.remove), type(table.setn), type(table.sort)",
         "function, function, function, function, function, function, function, function, function"},
    };
    Expect(cases, std::size(cases));
}

// The table cases the library must answer, as one table.
TEST_F(TableLibTest, AcceptanceCases)
{
    // Removing at 3 or 0 from a two-element table returns no value at all, not nil, which is why
    // the count from select is tested and #t stays 2. An order function that is always true is
    // reported for four elements but passes for three and two, so changing the length of those
    // tables changes the expected outcome.
    const Case cases[] = {
        {"local t = {1, 2, 3}\ntable.insert(t, 'x')\nreturn t[4], #t", "x, 4"},
        {"local t = {1, 2, 3}\ntable.insert(t, 1, 'x')\nreturn t[1], t[2], t[3], t[4]", "x, 1, 2, 3"},
        {"table.insert({}, 1, 2, 3)", "error: test:1: wrong number of arguments to 'insert'"},
        {"return select('#', table.remove({}))", "0"},
        {"local t = {1, 2}\nreturn select('#', table.remove(t, 3)), select('#', table.remove(t, 0)), #t", "0, 0, 2"},
        {"table.concat({true})", "error: test:1: invalid value (boolean) at index 1 in table for 'concat'"},
        {"return table.maxn({1, 2, [10.5] = true})", "10.5"},
        {"table.sort({1, 2, 3, 4}, function() return true end)", "error: test:1: invalid order function for sorting"},
        {"local t = {1, 2, 3}\ntable.sort(t, function() return true end)\n"
         "local u = {1, 2}\ntable.sort(u, function() return true end)\nreturn #t, #u",
         "3, 2"},
    };
    Expect(cases, std::size(cases));
}

TEST_F(TableLibTest, InsertAndRemoveMoveTheElements)
{
    // Results are evaluated from left to right, so in the remove cases #t and the elements after
    // the call already show the shortened table. In the last case {1} becomes {1, 2} and then {0,
    // 1, 2}; a store that consulted __newindex would have put its key in log, so the expected text
    // starts with a bare comma.
    const Case cases[] = {
        {"local t = {1, 2, 3}\ntable.insert(t, 2, 'x')\nreturn t[1], t[2], t[3], t[4]", "1, x, 2, 3"},
        // past the end nothing moves
        {"local t = {1}\ntable.insert(t, 5, 'x')\nreturn t[2], t[5]", "nil, x"},
        {"table.insert({})", "error: test:1: wrong number of arguments to 'insert'"},
        {"table.insert(1, 2)", "error: test:1: bad argument #1 to 'insert' (table expected, got number)"},
        {"table.insert({}, 'a', 2)", "error: test:1: bad argument #2 to 'insert' (number expected, got string)"},
        {"local t = {1, 2, 3}\nreturn table.remove(t), #t, t[3]", "3, 2, nil"},
        {"local t = {1, 2, 3}\nreturn table.remove(t, 1), t[1], t[2], t[3]", "1, 2, 3, nil"},
        // raw accesses: metamethods are not consulted
        {"local log = ''\nlocal t = setmetatable({1}, {__newindex = function(t, k, v) log = log .. k end})\n"
         "table.insert(t, 2)\ntable.insert(t, 1, 0)\nreturn log, t[1], t[2], t[3]",
         ", 0, 1, 2"},
    };
    Expect(cases, std::size(cases));
}

TEST_F(TableLibTest, ConcatGetnMaxnAndSetn)
{
    // The separator ', ' looks like the joint between results, so "1a2.5, 1, 2, 3" is two results,
    // not four. The length 8999 is 3000 parts of 2 characters plus 2999 commas. Numbers keep 14
    // significant digits, hence 9.007199254741e+15 for 2^53. The zero byte is written '\\0' so
    // that Lua makes it; a real one would end the C string early. maxn starts from 0, so a lone
    // key of -3 still gives 0, and setn checks its table before it raises the obsolete error.
    const Case cases[] = {
        {"return table.concat({1, 'a', 2.5}), table.concat({1, 2, 3}, ', ')", "1a2.5, 1, 2, 3"},
        {"return table.concat({1, 2, 3}, '-', 2), table.concat({1, 2, 3}, '-', 1, 2)", "2-3, 1-2"},
        {"return table.concat({1, 2}, '-', 3) == '', table.concat({}, 'x') == ''", "true, true"},
        {"table.concat({1, {}}, ',')", "error: test:1: invalid value (table) at index 2 in table for 'concat'"},
        {"table.concat({1}, ',', 1, 2)", "error: test:1: invalid value (nil) at index 2 in table for 'concat'"},
        {"table.concat({}, {})", "error: test:1: bad argument #2 to 'concat' (string expected, got table)"},
        {"return #table.concat(setmetatable({}, {__index = function() return 'x' end}), '', 1, 2)",
         "error: test:1: invalid value (nil) at index 1 in table for 'concat'"},
        {"local parts = {}\nfor i = 1, 3000 do parts[i] = 'ab' end\nreturn #table.concat(parts, ',')", "8999"},
        // Numbers joined as their tostring text; elements from the hash part
        // and below 1; separators with zero bytes; all-empty results.
        {"return table.concat({0.1, -0, 1e100, 1/3, 2^53}, ' ')", "0.1 -0 1e+100 0.33333333333333 9.007199254741e+15"},
        {"return table.concat({[-1] = 'a', [0] = 'b', [1] = 'c', [1000] = 'd'}, '', -1, 1), "
         "table.concat({[1000] = 'd', [1001] = 5}, '', 1000, 1001)", "abc, d5"},
        {"return table.concat({'a', 'b'}, '\\0') == 'a\\0b', table.concat({'', ''}) == '', #table.concat({'', ''}, '')",
         "true, true, 0"},
        // A join is interned like any string: found again when made another way.
        {"local a = table.concat({'jo', 'ined'}, '')\nlocal x = 'ined'\nlocal b = 'jo' .. x\nreturn a == b, a == table.concat({'jo', 'in', 'ed'})",
         "true, true"},
        {"local parts, s = {}, ''\nfor i = 1, 5000 do parts[i] = i * 3 .. 'x'; s = s .. parts[i] .. '|' end\n"
         "return table.concat(parts, '|') .. '|' == s", "true"},
        {"return table.getn({1, 2, nil}), table.maxn({}), table.maxn({[-3] = 1}), table.maxn({a = 1, [2] = 1})",
         "2, 0, 0, 2"},
        {"table.getn(1)", "error: test:1: bad argument #1 to 'getn' (table expected, got number)"},
        {"table.setn({}, 1)", "error: test:1: 'setn' is obsolete"},
        {"table.setn(1)", "error: test:1: bad argument #1 to 'setn' (table expected, got number)"},
    };
    Expect(cases, std::size(cases));
}

TEST_F(TableLibTest, ForeachStopsAtTheFirstResult)
{
    // The first sum does not depend on the order in which foreach visits the keys. The log "1526"
    // is index 1 with value 5, then index 2 with value 6; the result 'stop' ends the walk before
    // index 3. In the length case the calls add t[3] and t[4], yet n stays 2. The function
    // argument is checked even when the table is empty.
    const Case cases[] = {
        {"local s = 0\ntable.foreach({a = 1, b = 2}, function(k, v) s = s + v end)\nreturn s", "3"},
        {"return table.foreach({a = 1}, function(k, v) return k .. v end)", "a1"},
        {"local log = ''\nlocal r = table.foreachi({5, 6, 7}, function(i, v) log = log .. i .. v if v == 6 then "
         "return 'stop' end end)\nreturn r, log",
         "stop, 1526"},
        // the length is taken once, before the calls
        {"local t = {1, 2}\nlocal n = 0\ntable.foreachi(t, function(i) n = n + 1 t[i + 2] = i end)\nreturn n",
         "2"},
        {"table.foreachi({}, 1)", "error: test:1: bad argument #2 to 'foreachi' (function expected, got number)"},
    };
    Expect(cases, std::size(cases));
}

TEST_F(TableLibTest, SortOrdersWithLessThanOrTheComparison)
{
    // A nil order function counts as none given. The comparison error has no "test:1:" because it
    // is raised inside sort and not on a script line, and its "string with number" shows that 'x'
    // was the left operand, so the text also depends on the order in which sort compares. Level 0
    // in error('inside', 0) adds no position, so the message must come through sort unchanged.
    const Case cases[] = {
        {"local t = {5, 2, 8, 1, 9, 3, 7, 4, 6, 0}\ntable.sort(t)\nreturn table.concat(t, ' ')",
         "0 1 2 3 4 5 6 7 8 9"},
        {"local t = {5, 2, 8, 1, 9, 3}\ntable.sort(t, function(a, b) return a > b end)\nreturn table.concat(t, ' ')",
         "9 8 5 3 2 1"},
        {"local t = {'pear', 'apple', 'fig'}\ntable.sort(t)\nreturn table.concat(t, ' ')", "apple fig pear"},
        {"local t = {3, 1, 2}\ntable.sort(t, nil)\nreturn table.concat(t, ' ')", "1 2 3"},
        {"local t = {}\ntable.sort(t)\nlocal u = {1}\ntable.sort(u)\nreturn #t, u[1]", "0, 1"},
        // less-than with metamethods
        {"local mt = {__lt = function(a, b) return a.v < b.v end}\nlocal t = {}\n"
         "for i, v in ipairs({4, 1, 3, 2}) do t[i] = setmetatable({v = v}, mt) end\ntable.sort(t)\n"
         "return t[1].v, t[2].v, t[3].v, t[4].v",
         "1, 2, 3, 4"},
        {"table.sort({1, 'x', 2})", "error: attempt to compare string with number"},
        {"table.sort({1, 2}, 3)", "error: test:1: bad argument #2 to 'sort' (function expected, got number)"},
        {"table.sort({3, 2, 1}, function() error('inside', 0) end)", "error: inside"},
    };
    Expect(cases, std::size(cases));
}

// A wrongly ordered result returns the size n instead of 'ok', so the failure names the size that
// broke. The seed is fixed, so each run sorts the same numbers, and the 1000 values below 100 must
// contain duplicates. In the second script flip alternates, so two calls in a row cannot both
// return true, and the nil tests keep a < b from raising an error of its own.
TEST_F(TableLibTest, SortHandlesLargeAndOrderedInputs)
{
    // Sorted, reversed, constant and pseudo-random inputs of sizes around
    // the small-partition cut-offs all come out ordered.
    EXPECT_EQ(Run("local function check(t)\n"
                  "  table.sort(t)\n"
                  "  for i = 2, #t do if t[i - 1] > t[i] then return false end end\n"
                  "  return true\n"
                  "end\n"
                  "local seed = 12345\n"
                  "local function rnd() seed = (seed * 1103515245 + 12345) % 2147483648 return seed end\n"
                  "for _, n in ipairs({2, 3, 4, 5, 17, 1000}) do\n"
                  "  local up, down, same, mixed = {}, {}, {}, {}\n"
                  "  for i = 1, n do up[i] = i down[i] = n - i same[i] = 7 mixed[i] = rnd() % 100 end\n"
                  "  if not (check(up) and check(down) and check(same) and check(mixed)) then return n end\n"
                  "end\n"
                  "return 'ok'"),
              "ok");
    // An inconsistent order that stays inside the range gives some order
    // without an error.
    EXPECT_EQ(Run("local t = {}\nfor i = 1, 50 do t[i] = i end\n"
                  "local flip = false\n"
                  "table.sort(t, function(a, b)\n"
                  "  flip = not flip\n"
                  "  return flip and a ~= nil and b ~= nil and a < b\n"
                  "end)\n"
                  "return #t"),
              "50");
}

} // namespace
