// The string library: positions, the pattern matcher and its limits,
// gsub/gmatch, format with its 32-bit conversions, and the shared string
// metatable.
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ScriptRun.h"
#include "script/lang/lauxlib.h"

namespace {

struct Case {
    const char *source;
    const char *expected;
};

class StringLibTest : public ScriptLibTest {
protected:
    void SetUp() override
    {
        ScriptLibTest::SetUp();
        lua_pushcfunction(L, luaopen_string);
        lua_call(L, 0, 0);
    }

    void Expect(const Case *cases, size_t count)
    {
        for (size_t i = 0; i < count; i++)
            EXPECT_EQ(Run(cases[i].source), cases[i].expected) << cases[i].source;
    }

    // string.format(format, x), its failure's message in its place.
    std::string FormatNumber(const std::string &format, double x)
    {
        lua_getglobal(L, "string");
        lua_getfield(L, -1, "format");
        lua_pushstring(L, format.c_str());
        lua_pushnumber(L, x);
        std::string text = lua_pcall(L, 2, 1, 0) == 0 ? "" : "error: ";
        text += lua_tostring(L, -1);
        lua_pop(L, 2);
        return text;
    }

    // string.format's text of the item; one that is not snprintf's counts
    // in m_iMismatches, and the first ten are reported.
    std::string ExpectAsTheCLibrary(const std::string &format, double x)
    {
        char expected[512];
        std::snprintf(expected, sizeof(expected), format.c_str(), x);
        std::string got = FormatNumber(format, x);
        if (got != expected && ++m_iMismatches <= 10)
            ADD_FAILURE() << format << " of " << x << ": \"" << got << "\" instead of \"" << expected << '"';
        return got;
    }

    int m_iMismatches = 0;
};

TEST_F(StringLibTest, OpeningRegistersTheFieldsAndTheStringMetatable)
{
    lua_pushcfunction(L, luaopen_string);
    lua_call(L, 0, LUA_MULTRET);
    ASSERT_EQ(lua_gettop(L), 1);
    lua_getglobal(L, "string");
    EXPECT_TRUE(lua_rawequal(L, 1, 2));
    lua_settop(L, 0);

    const Case cases[] = {
        {"local n = 0\nfor k, v in pairs(string) do n = n + 1 end\nreturn n", "15"},
        {"return string.gfind == string.gmatch, getmetatable('').__index == string, getmetatable('x') == "
         "getmetatable('y')",
         "true, true, true"},
        {"local s = 'ab'\nreturn s:rep(3), ('x'):upper(), s:len(), #s:reverse()", "ababab, X, 2, 2"},
    };
    Expect(cases, std::size(cases));
    luaL_findtable(L, LUA_REGISTRYINDEX, "_LOADED", 1);
    lua_getfield(L, -1, "string");
    lua_getglobal(L, "string");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
}

// The string cases the library must answer, as one table.
TEST_F(StringLibTest, AcceptanceCases)
{
    const Case cases[] = {
        {"local s = 'abcde'\nreturn s:sub(2, -2), s:sub(0), s:sub(10) == ''", "bcd, abcde, true"},
        {"return select('#', string.byte('')), string.char() == ''", "0, true"},
        {"string.char(256)", "error: test:1: bad argument #1 to 'char' (invalid value)"},
        {"return string.find('a.b', '.', 1, true)", "2, 2"},
        {"return ('abc'):find(''), ('abc'):find('', 10)", "1, 4, 3"},
        {"return string.gsub('hello world', 'o', '0', 1)", "hell0 world, 1"},
        {"return string.gsub('abc', '%w*', 'x')", "xx, 2"},
        {"return string.gsub('one two', '%w+', {})", "one two, 2"},
        {"local out = {}\nfor m in string.gmatch('baaac', 'a*') do out[#out + 1] = '<' .. m .. '>' end\n"
         "return #out, out[1] .. out[2] .. out[3] .. out[4]",
         "4, <><aaa><><>"},
        {"return ('%5.2f'):format(3.14159265358979), ('%d'):format(3.7), ('%x'):format(-1)", " 3.14, 3, 0"},
        {"return ('%100d'):format(1)", "error: test:1: invalid format (width or precision too long)"},
        {"return ('%q'):format('a\\nb') == '\"a\\\\\\nb\"'", "true"},
        {"return ('x(a(b)(c)d)y)'):match('%b()')", "(a(b)(c)d)"},
        {"local out = ''\nfor w in ('THE (quick) fox'):gmatch('%f[%w]%w+') do out = out .. w .. '|' end\n"
         "return out",
         "THE|quick|fox|"},
        {"return ('ab'):rep(3)", "ababab"},
        {"return select('#', string.rep('a', 32):match(string.rep('(a)', 32)))", "32"},
        {"string.rep('a', 33):match(string.rep('(a)', 33))", "error: test:1: too many captures"},
    };
    Expect(cases, std::size(cases));
}

TEST_F(StringLibTest, PositionsCountFromEitherEnd)
{
    const Case cases[] = {
        {"return ('abcde'):sub(-3), ('abcde'):sub(-100, 2), ('abcde'):sub(3, 2) == '', ('abcde'):sub(2, 100)",
         "cde, ab, true, bcde"},
        // out-of-range numbers become the lowest 32-bit integer, as on the
        // 32-bit build: both count from far before the start
        {"return ('abcde'):sub(1e10), ('abcde'):sub(-1e10)", "abcde, abcde"},
        {"return ('abc'):byte(), ('abc'):byte(-1), ('abc'):byte(1, -1)", "97, 99, 97, 98, 99"},
        {"return select('#', ('abc'):byte(0)), select('#', ('abc'):byte(4)), select('#', ('abc'):byte(3, 2))",
         "0, 0, 0"},
        {"return ('abc'):byte(0, 1)", "97"},
        {"return ('\\255\\0'):byte(1, 2)", "255, 0"},
        {"return string.char(104, 105, 0, 255) == 'hi\\0\\255'", "true"},
        {"string.char(-1)", "error: test:1: bad argument #1 to 'char' (invalid value)"},
        {"string.char(65, 'x')", "error: test:1: bad argument #2 to 'char' (number expected, got string)"},
        {"string.rep('x', 9000):byte(1, -1)", "error: test:1: stack overflow (string slice too long)"},
        {"return ('x'):rep(0) == '', ('x'):rep(-3) == '', (''):rep(2e9) == '', string.rep('a', -2147483648) == ''",
         "true, true, true, true"},
        {"return ('MiXeD 1'):lower(), ('MiXeD 1'):upper(), ('a\\0b'):len(), ('abc'):reverse()",
         "mixed 1, MIXED 1, 3, cba"},
        {"('x'):rep()", "error: test:1: bad argument #1 to 'rep' (number expected, got no value)"},
        {"string.len()", "error: test:1: bad argument #1 to 'len' (string expected, got no value)"},
    };
    Expect(cases, std::size(cases));
}

TEST_F(StringLibTest, FindAndMatchFollowThePatternRules)
{
    const Case cases[] = {
        // find: positions then captures; match: captures or the whole match
        {"return ('hello world'):find('o w')", "5, 7"},
        {"return ('hello world'):find('(o)(r)')", "8, 9, o, r"},
        {"return ('hello world'):match('l+'), ('hello world'):match('(h)(e)')", "ll, h, e"},
        {"return ('hello'):find('()ll()')", "3, 4, 3, 5"},
        {"return ('hello'):find('l', -2)", "4, 4"},
        {"return ('hello'):find('h', -100)", "1, 1"},
        {"return ('hello'):find('x'), ('hello'):match('x')", "nil, nil"},
        {"return ('abc'):match('^(b)'), ('abc'):match('^(a)'), ('abc'):find('b', 2, true)", "nil, a, 2, 2"},
        {"return ('a+b'):find('+', 1, true)", "2, 2"},
        {"return ('a.b\\0c'):find('b\\0c', 1, true)", "3, 5"},
        // a zero byte ends the pattern, except for the plain search
        {"return ('xa\\0'):match('a\\0b'), ('a\\0b'):find('%z')", "a, 2, 2"},
        // classes, complements and sets
        {"return ('ab12'):match('%A+'), ('\\tx'):match('%c') == '\\t', ('  x1_'):match('%s*(%a)(%d)(%p)')",
         "12, true, x, 1, _"},
        {"return ('Hello'):match('%u%l+'), ('0xfF'):match('%x+', 3), ('a b'):match('%S+$')", "Hello, fF, b"},
        // every class letter and its capital against every byte (C locale),
        // and escapes of the bytes next to the letters stand for themselves
        {"local function r(b, lo, hi) return b >= lo and b <= hi end\n"
         "local is = {a = function(b) return r(b, 65, 90) or r(b, 97, 122) end, d = function(b) return r(b, 48, 57) end,\n"
         "  l = function(b) return r(b, 97, 122) end, u = function(b) return r(b, 65, 90) end,\n"
         "  s = function(b) return r(b, 9, 13) or b == 32 end, c = function(b) return b < 32 or b == 127 end,\n"
         "  x = function(b) return r(b, 48, 57) or r(b, 65, 70) or r(b, 97, 102) end, z = function(b) return b == 0 end}\n"
         "is.w = function(b) return is.a(b) or is.d(b) end\n"
         "is.p = function(b) return r(b, 33, 126) and not is.w(b) end\n"
         "local bad = 0\n"
         "for l, f in pairs(is) do for b = 0, 255 do local c = string.char(b)\n"
         "  if (c:find('^%' .. l .. '$') ~= nil) ~= f(b) then bad = bad + 1 end\n"
         "  if (c:find('^%' .. l:upper() .. '$') ~= nil) == f(b) then bad = bad + 1 end end\n"
         "  local yes, no = '', ''\n"
         "  for b = 0, 255 do if f(b) then yes = yes .. string.char(b) else no = no .. string.char(b) end end\n"
         "  local s = yes .. no\n"
         "  if s:match('^%' .. l .. '*') ~= yes or s:match('%' .. l:upper() .. '+$') ~= no then bad = bad + 1 end end\n"
         "return bad, ('@`[{'):match('%@%`%[%{'), ('A'):match('%`'), ('a'):match('%@')",
         "0, @`[{, nil, nil"},
        {"return ('a]b'):match('[^]]+$'), ('x-y'):match('[a-]'), ('x-y'):match('[%-]'), ('a]b'):find('[]]')",
         "b, -, -, 2, 2"},
        {"return ('cab'):match('[a-b]+'), ('\\200\\150'):match('[\\100-\\250]+') == '\\200\\150', ('%'):match('[%%]')",
         "ab, true, %"},
        {"return ('x.y'):match('%.'), ('a$b'):match('$b'), ('ab'):match('b$'), ('ab'):match('a$')", "., $b, b, nil"},
        // repetitions: greedy, lazy, optional
        {"return ('<a><b>'):match('<.*>'), ('<a><b>'):match('<.->'), ('ac'):match('ab?c'), ('aaa'):match('a+')",
         "<a><b>, <a>, ac, aaa"},
        {"return ('abc'):match('x*'), ('abc'):match('.-$'), ('abbbc'):match('ab-c')", ", abc, abbbc"},
        // back-references, balance and frontier
        {"return ([[say \"hi\" and 'yo']]):match([[([\"'])(.-)%1]])", "\", hi"},
        {"return ('((x)'):match('%b()'), ('(('):match('%b()'), ('f(a(b)c) d'):find('%b()')", "(x), nil, 2, 8"},
        {"return ('THE END'):find('%f[%a]%a+', 4)", "5, 7"},
        {"return ('xy'):find('%f[%z]')", "3, 2"},
        // an empty match is found at the very end
        {"return ('abc'):match('()$'), ('abc'):find('$')", "4, 4, 3"},
        // a failed try gives back the captures it opened and closed, also
        // ones opened before the repetition it retries
        {"return ('aaab'):match('(a*)ab'), ('aaa-aa'):match('^(a*)(a*)-%1$')", "aa, aa, a"},
        {"return ('ab1'):match('(%a-)()(%d)')", "ab, 3, 1"},
        {"return ('aa'):match('(a)(a)x'), ('aab'):match('((a)(a?)b)')", "nil, aab, a, a"},
        {"return ('xyz'):match('(x)(y?)(q?)z')", "x, y, "},
        {"return ('ab'):find('(a)(()c?)b')", "1, 2, a, , 2"},
    };
    Expect(cases, std::size(cases));
}

TEST_F(StringLibTest, MalformedPatternsRaiseTheirMessages)
{
    const Case cases[] = {
        {"('a'):find('a%')", "error: test:1: malformed pattern (ends with '%')"},
        {"('a'):find('[a')", "error: test:1: malformed pattern (missing ']')"},
        {"('a'):find('[a%')", "error: test:1: malformed pattern (missing ']')"},
        {"('a'):find('[]')", "error: test:1: malformed pattern (missing ']')"},
        {"('a'):find('%f')", "error: test:1: missing '[' after '%f' in pattern"},
        {"('a'):find('%fa')", "error: test:1: missing '[' after '%f' in pattern"},
        {"('a'):find('%b')", "error: test:1: unbalanced pattern"},
        {"('a'):find('%b(')", "error: test:1: unbalanced pattern"},
        {"('a'):match('a)')", "error: test:1: invalid pattern capture"},
        {"('a'):find('%1')", "error: test:1: invalid capture index"},
        {"('a'):find('(a%1)')", "error: test:1: invalid capture index"},
        {"('a'):match('(a')", "error: test:1: unfinished capture"},
        {"('a'):gsub('a', '%2')", "error: test:1: invalid capture index"},
        {"('a'):gsub('(a)', '%2')", "error: test:1: invalid capture index"},
    };
    Expect(cases, std::size(cases));
}

TEST_F(StringLibTest, DeepPatternsRaiseInsteadOfExhaustingTheStack)
{
    EXPECT_EQ(Run("return #(string.rep('a', 100)):match(string.rep('a?', 100))"), "100");
    EXPECT_EQ(Run("(string.rep('a', 5000)):match(string.rep('a?', 5000))"), "error: test:1: pattern too complex");
    EXPECT_EQ(Run("(string.rep('a', 5000)):find(string.rep('(a)', 20) .. string.rep('a*', 5000))"),
              "error: test:1: pattern too complex");
    // Every open and close of a capture counts as one nested call.
    const char *limits = "local function deepest(prefix, suffix)\n"
                         "  for k = 1, 300 do\n"
                         "    local p = prefix .. string.rep('a?', k) .. suffix\n"
                         "    if not pcall(function() return select('#', (string.rep('a', 400)):match(p)) end) then return k - 1 end\n"
                         "  end\n"
                         "end\n"
                         "return deepest('', ''), deepest('(', ')'), deepest(string.rep('(a)', 32), '')";
    EXPECT_EQ(Run(limits), "199, 197, 135");
    // Plain items loop and do not count towards the limit.
    EXPECT_EQ(Run("local s = string.rep('ab', 5000)\nreturn #s:match(string.rep('a.', 5000))"), "10000");
}

TEST_F(StringLibTest, GmatchIteratesAndTreatsTheCaretAsAByte)
{
    const Case cases[] = {
        {"local out = ''\nfor k, v in ('a=1, b=22'):gmatch('(%w+)=(%w+)') do out = out .. k .. v .. ';' end\n"
         "return out",
         "a1;b22;"},
        {"local out = ''\nfor m in ('^a^a'):gmatch('^a') do out = out .. m .. ';' end\nreturn out", "^a;^a;"},
        {"local out = ''\nfor p in ('abc'):gmatch('()') do out = out .. p end\nreturn out", "1234"},
        {"local it = ('ab'):gmatch('.')\nreturn it(), it(), it(), (it())", "a, b, nil, nil"},
        {"string.gmatch('a')", "error: test:1: bad argument #2 to 'gmatch' (string expected, got no value)"},
    };
    Expect(cases, std::size(cases));
}

// A search moves straight to the next byte the pattern's first item can
// take; what it finds, and the errors, stay those of an attempt at every
// byte: runs reaching the subject's end, anchors, empty matches, leading
// captures, zero bytes, limits, and malformed patterns.
TEST_F(StringLibTest, SearchesFindWhatAnAttemptAtEveryByteFinds)
{
    const Case cases[] = {
        {"local out = ''\nfor m in ('a12b345c'):gmatch('%d+') do out = out .. m .. ';' end\nreturn out", "12;345;"},
        {"local out = ''\nfor m in ('x7'):gmatch('%d+') do out = out .. m .. ';' end\nreturn out", "7;"},
        {"local out = ''\nfor m in ('a_1 b 2_'):gmatch('[%d_]+') do out = out .. m .. ';' end\nreturn out", "_1;2_;"},
        {"local out = ''\nfor m in ('  ab c '):gmatch('[^ ]+') do out = out .. m .. ';' end\nreturn out", "ab;c;"},
        {"local out = ''\nfor m in ('1a2.b.'):gmatch('%D') do out = out .. m end\nreturn out", "a.b."},
        {"local out = ''\nfor m in ('a.b.'):gmatch('%.') do out = out .. m end\nreturn out", ".."},
        {"local out = ''\nfor p in ('bab a'):gmatch('()a') do out = out .. p .. ';' end\nreturn out", "2;5;"},
        {"local out = ''\nfor m in ('a1'):gmatch('%d*') do out = out .. m .. ';' end\nreturn out", ";1;;"},
        {"local out = ''\nfor m in ('a\\0b1'):gmatch('[%z1]') do out = out .. #m .. m:byte() .. ';' end\nreturn out",
         "10;149;"},
        {"return ('abc'):find('%d'), ('a1'):find('%d', 10), ('a1b2'):find('%d', 3)", "nil, nil, 4, 4"},
        {"return ('a1'):match('^%d'), ('1a'):match('^%d'), ('a1 b2'):match('%d$'), ('a1 b'):match('%d$')",
         "nil, 1, 2, nil"},
        {"return ('x=1, yy=22'):match('((%a+)=(%d+))$')", "yy=22, yy, 22"},
        {"return ('  x '):match('^%s*(.-)%s*$'), ('abcabc'):match('[^c]+'), ('a\\0b1'):find('%z')", "x, ab, 2, 2"},
        {"local function g(...) local r, n = string.gsub(...) return r .. ' ' .. n end\n"
         "return g('ab12cd3', '%d+', '#'), g('ab12cd3', '%d+', '#', 1), g('abc', '%d', '#'), g('banana', 'an', "
         "'AN'), g('x1x', '^%d', '#'), g('1x1', '^%d', '#')",
         "ab#cd# 2, ab#cd3 1, abc 0, bANANa 2, x1x 0, #x1 1"},
        {"string.find('', '[a')", "error: test:1: malformed pattern (missing ']')"},
        {"return string.gsub('abc', '[a', 'x', 0)", "abc, 0"},
        {"string.gmatch('abc', string.rep('(', 33) .. '%d' .. string.rep(')', 33))()",
         "error: test:1: too many captures"},
    };
    Expect(cases, std::size(cases));
}

// A pattern that is one item and '+' is matched by measuring the item's
// run; the same item inside a capture goes through the matcher. Both must
// find the same things in every search: runs at either end of the subject,
// start positions, anchors, counts, zero bytes and sets.
TEST_F(StringLibTest, SingleItemRunsMatchAsTheMatcherDoes)
{
    ASSERT_EQ(Run("local subjects = {'12ab,345 x6789,,0', '7', '', 'abc', ',,', 'x\\0\\0y  z9', 'aXbXXc-]-', "
                  "'Fe0_\\t\\1!zZ'}\n"
                  "local items = {'%d', '%D', '%a', '%s', '%S', '%z', 'x', ',', '[^,]', '[%d]', '[b-z]', '[%]%-]', "
                  "'%-', '%.', '%w', '%W', '%x', '%l', '%U', '%p', '%c', '%A'}\n"
                  "local function two(a, b) return tostring(a) .. ',' .. tostring(b) end\n"
                  "local bad = ''\n"
                  "for _, s in ipairs(subjects) do for _, item in ipairs(items) do\n"
                  "  local run, cap = item .. '+', '(' .. item .. '+)'\n"
                  "  local a, b = '', ''\n"
                  "  for m in s:gmatch(run) do a = a .. m .. '/' end\n"
                  "  for m in s:gmatch(cap) do b = b .. m .. '/' end\n"
                  "  local same = a == b\n"
                  "  for init = -3, #s + 2 do\n"
                  "    same = same and two(s:find(run, init)) == two(s:find(cap, init))\n"
                  "    same = same and two(s:match(run, init)) == two(s:match(cap, init))\n"
                  "  end\n"
                  "  same = same and two(s:gsub(run, '<%0>')) == two(s:gsub(cap, '<%1>'))\n"
                  "  same = same and two(s:gsub(run, '#', 1)) == two(s:gsub(cap, '#', 1))\n"
                  "  same = same and two(s:find('^' .. run)) == two(s:find('^' .. cap))\n"
                  "  if not same then bad = bad .. item .. ' in ' .. s .. '; ' end\n"
                  "end end\n"
                  "return bad == '' and 'same' or bad"),
              "same");
}

// Digit runs are measured a word at a time: every byte value, at every
// place in and across the first words, must end a run of digits (or of
// other bytes) exactly where a byte-by-byte look would; bytes with the high
// bit set alike ("\xB0" is '0' with that bit).
TEST_F(StringLibTest, DigitRunsEndAtTheFirstByteOfTheOtherKind)
{
    ASSERT_EQ(Run("local bad = ''\n"
                  "for c = 0, 255 do\n"
                  "  local digit = c >= 48 and c <= 57\n"
                  "  for k = 0, 19 do\n"
                  "    local s = ('5'):rep(k) .. string.char(c) .. ('7'):rep(20 - k)\n"
                  "    local t = ('x'):rep(k) .. string.char(c) .. ('y'):rep(20 - k) .. '1'\n"
                  "    local ok = #s:match('^%d*') == (digit and 21 or k)\n"
                  "      and #t:match('^%D*') == (digit and k or 21)\n"
                  "      and t:find('%d') == (digit and k + 1 or 22)\n"
                  "      and select(2, s:find('%d+')) == (digit and 21 or (k > 0 and k or 21))\n"
                  "    if not ok then bad = bad .. c .. '@' .. k .. ' ' end\n"
                  "  end\n"
                  "end\n"
                  "return bad == '' and 'same' or bad"),
              "same");
}

// Results that fit the buffer's array are built there in doubling pieces;
// longer ones go through the buffer: the bytes are the same either side of
// the boundary, zero bytes included.
TEST_F(StringLibTest, RepBuildsShortAndLongResults)
{
    const Case cases[] = {
        {"return ('ab'):rep(3), ('abc'):rep(0) == '', ('x'):rep(-1) == '', (''):rep(5) == '', ('q'):rep(1)",
         "ababab, true, true, true, q"},
        {"return #('a\\0b'):rep(3), ('a\\0b'):rep(3) == 'a\\0ba\\0ba\\0b', ('ab'):rep(3, '-')", "9, true, ababab"},
        {"local bad = 0\nfor _, s in ipairs({'x', 'ab', 'abc', 'abcdefg'}) do\n"
         "  local e = ''\n"
         "  for n = 1, 1030 do e = e .. s\n"
         "    if s:rep(n) ~= e then bad = bad + 1 end\n"
         "  end\nend\nreturn bad",
         "0"},
        {"return string.rep(12, 2), string.rep(1.5, 2), string.rep('ab', '2'), string.rep('x', 2.9)",
         "1212, 1.51.5, abab, xx"},
        {"string.rep('x')", "error: test:1: bad argument #2 to 'rep' (number expected, got no value)"},
        {"string.rep({}, 1)", "error: test:1: bad argument #1 to 'rep' (string expected, got table)"},
    };
    Expect(cases, std::size(cases));
}

// The iterator reads its state in place while the upvalues are as gmatch
// made them; values the interface put there convert as the interface does.
TEST_F(StringLibTest, GmatchConvertsUpvaluesTheInterfaceReplaced)
{
    ASSERT_EQ(LoadSource(L, "return ('a1'):gmatch('%a(%d)')"), 0);
    lua_call(L, 0, 1);
    lua_pushvalue(L, -1);
    lua_setglobal(L, "it");
    lua_pushnumber(L, 12345);
    ASSERT_NE(lua_setupvalue(L, -2, 1), nullptr);
    lua_pushnumber(L, 3);
    ASSERT_NE(lua_setupvalue(L, -2, 2), nullptr);
    lua_pushstring(L, "1");
    ASSERT_NE(lua_setupvalue(L, -2, 3), nullptr);
    EXPECT_EQ(Run("return it(), select('#', it())"), "3, 0");
    lua_getupvalue(L, -1, 1);
    lua_getupvalue(L, -2, 3);
    EXPECT_EQ(lua_type(L, -2), LUA_TSTRING);
    EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER);
    EXPECT_EQ(lua_tointeger(L, -1), 3);
}

TEST_F(StringLibTest, GsubReplacements)
{
    const Case cases[] = {
        {"return ('hello world'):gsub('(%w+)', '<%1>')", "<hello> <world>, 2"},
        {"return ('hello'):gsub('l', '%0%0')", "hellllo, 2"},
        {"return ('abc'):gsub('%w', '%1-')", "a-b-c-, 3"},
        {"return ('a'):gsub('a', '%%%x')", "%x, 1"},
        {"return ('abc'):gsub('', '-')", "-a-b-c-, 4"},
        {"return ('abc'):gsub('^', '>')", ">abc, 1"},
        {"return ('aaa'):gsub('^a', 'b')", "baa, 1"},
        {"return ('abc'):gsub('b', 5)", "a5c, 1"},
        {"return ('abc'):gsub('.', 'x', 0)", "abc, 0"},
        {"return ('abc'):gsub('.', 'x', -1)", "abc, 0"},
        {"return ('a b'):gsub('%w', {a = 'A', b = false})", "A b, 2"},
        {"return ('$x $y'):gsub('%$(%w+)', {x = 10})", "10 $y, 2"},
        {"return ('a b'):gsub('(%w)', function(c) if c == 'a' then return 'A' end end)", "A b, 2"},
        {"return ('k=v'):gsub('(%w)=(%w)', function(k, v) return v .. '=' .. k end)", "v=k, 1"},
        {"return ('ab'):gsub('x*', '-')", "-a-b-, 3"},
        // a lone percent sign at the end of the replacement stands for itself
        {"return ('a'):gsub('a', 'b%')", "b%, 1"},
        {"('a'):gsub('a', {a = {}})", "error: test:1: invalid replacement value (a table)"},
        {"('a'):gsub('a', function() return true end)", "error: test:1: invalid replacement value (a boolean)"},
        {"string.gsub('a', 'a', true)", "error: test:1: bad argument #3 to 'gsub' (string/function/table expected)"},
        {"string.gsub('a', 'a')", "error: test:1: bad argument #3 to 'gsub' (string/function/table expected)"},
        {"string.gsub('a', '(a)', '%1', 'x')",
         "error: test:1: bad argument #4 to 'gsub' (number expected, got string)"},
    };
    Expect(cases, std::size(cases));
    // A long result passes through the buffer's pieces intact.
    EXPECT_EQ(Run("local s = string.rep('ab', 3000)\nlocal r, n = s:gsub('a', 'xyz')\n"
                  "return #r, n, r:sub(1, 8), r:sub(-4)"),
              "12000, 3000, xyzbxyzb, xyzb");
}

TEST_F(StringLibTest, FormatConversions)
{
    const Case cases[] = {
        {"return ('%d|%i'):format(3e9, -3e9)", "-2147483648|-2147483648"},
        {"return ('%d|%i|%d'):format(-7.9, 2147483647, 0/0)", "-7|2147483647|-2147483648"},
        {"return ('%u|%x|%X|%o'):format(-5, 1e10, 255, 8)", "0|ffffffff|FF|10"},
        {"return ('%u|%x'):format(4294967295, 0/0)", "4294967295|0"},
        {"return ('%-+ #0d|'):format(5), ('%05d'):format(-42), ('%+.3d'):format(7), ('%#x'):format(255)",
         "+5|, -0042, +007, 0xff"},
        {"('%-+ #0-d'):format(1)", "error: test:1: invalid format (repeated flags)"},
        {"('%1.100f'):format(1)", "error: test:1: invalid format (width or precision too long)"},
        {"return ('%99.99f'):format(1e308):len()", "409"},
        {"return ('%c%c'):format(104, 105), ('%5.1f|%-6g|%e'):format(2.25, 0.5, 1000)",
         "hi,   2.2|0.5   |1.000000e+03"},
        {"return ('%s=%s'):format('a', 1), ('%5s|%-5s|%.2s'):format('ab', 'cd', 'xyz')", "a=1,    ab|cd   |xy"},
        {"return ('100%% %s'):format('sure')", "100% sure"},
        // Plain %d and %s: zero, signs, a carry into a new digit, the lowest
        // value, and a short string cut at its first zero as printf cuts it.
        {"return ('%d|%d|%d|%i|%d|%d'):format(0, -1, 9, 10, -1000000000, -2147483648)",
         "0|-1|9|10|-1000000000|-2147483648"},
        {"return ('[%s]'):format('a\\0b'):len(), ('%s%s'):format('', 12)", "3, 12"},
        {"return ('%d|%s'):format('12', 3), #string.format('')", "12|3, 0"},
        // every digit pair, and each power of ten and its neighbours, as the
        // number's own text
        {"local bad = 0\nlocal function check(n) if ('%d'):format(n) ~= tostring(n) then bad = bad + 1 end end\n"
         "for n = -1000, 1000 do check(n) end\n"
         "for k = 1, 9 do local p = 10 ^ k check(p - 1) check(p) check(p + 1) check(-p) check(1 - p) end\n"
         "check(2147483647) check(-2147483647)\nreturn bad",
         "0"},
        // digits and strings written across the end of the buffer's array
        {"local bad = 0\nfor n = 980, 1030 do local x = string.rep('x', n)\n"
         "  if string.format(x .. '%d|%s;', -123456789, 'ab\\0c') ~= x .. '-123456789|ab;' then bad = bad + 1 end end\n"
         "return bad",
         "0"},
        {"('%y'):format(1)", "error: test:1: invalid option '%y' to 'format'"},
        {"string.format('%d', 'x')", "error: test:1: bad argument #2 to 'format' (number expected, got string)"},
        {"string.format('%d %d', 1)", "error: test:1: bad argument #3 to 'format' (number expected, got no value)"},
        {"string.format('%s')", "error: test:1: bad argument #2 to 'format' (string expected, got no value)"},
        {"string.format('%s', {})", "error: test:1: bad argument #2 to 'format' (string expected, got table)"},
    };
    Expect(cases, std::size(cases));
}

// The fixed-point and general items are written without the C library
// where it can be done; every byte must still be the C library's: rounding
// to nearest with ties to even on the double's exact value, the sign of a
// negative value that rounds to zero, the switch between the general form's
// two styles, trailing zeros dropped, widths, and the values left to the
// library (huge, tiny, infinite, NaN).
TEST_F(StringLibTest, FormatFloatItemsMatchTheCLibraryByteForByte)
{
    std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 1.005, 2.675, -0.001, -0.004,
                                  0.0001, 0.00001, 9.99995e-5, 9.9999996, 99999.95, 123456.5, 999999.5, 1e6,
                                  0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3, 3.14159265358979, 1e14, 1e15 - 1, 1e15, 1e16,
                                  9007199254740993.0, 1e19, 1.8446744073709552e19, 1e22, 1e300, -1e300, 1e-300,
                                  5e-324, 2.2250738585072014e-308, std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    std::mt19937_64 random(167);
    for (int i = 0; i < 600; i++) {
        // decimals with halves at various places, and raw doubles of every
        // magnitude around the ones written here
        double decimal = static_cast<double>(random() % 2000001) / std::pow(10.0, static_cast<int>(random() % 9));
        values.push_back(i % 2 == 0 ? decimal : -decimal);
        values.push_back(std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 140) - 120));
    }
    const char *formats[] = {"%f",   "%.0f", "%.1f", "%.2f",  "%.3f", "%.9f", "%.15f", "%.19f", "%.f", "%10.3f",
                             "%3.1f", "%g",  "%.0g", "%.1g",  "%.3g", "%.14g", "%.17g", "%G",   "%12g", "%.20g"};
    for (const char *format : formats) {
        for (double x : values)
            ExpectAsTheCLibrary(format, x);
    }
    EXPECT_EQ(m_iMismatches, 0);
}

// Every precision the language takes (none, 0 to 20) of the exponent,
// fixed-point and general items, plain and with flags and widths, over
// random doubles and the doubles one unit in the last place either side of
// each power of ten from 1e-30 to 1e30: the rounded digits of a value just
// below a power of ten must not come out as that power. Each value's "%.17g"
// text also reads back as the value.
TEST_F(StringLibTest, FormatFloatItemsMatchTheCLibraryAtEveryPrecision)
{
    std::vector<double> values = {999999.9999999993, 100 - std::ldexp(1.0, -46), 1e24, 0.0, -0.0, 0.5, 9.5, 0.05};
    for (int k = -30; k <= 30; k++) {
        double power = std::stod("1e" + std::to_string(k));
        for (double x : {std::nextafter(power, 0.0), power, std::nextafter(power, 2 * power)})
            values.insert(values.end(), {x, -x});
    }
    std::mt19937_64 random(175);
    for (int i = 0; i < 200; i++) {
        // raw bits over the whole range, every other one an everyday magnitude
        double x;
        std::uint64_t bits = random() & 0x7FEFFFFFFFFFFFFFu;
        std::memcpy(&x, &bits, sizeof(x));
        if (i % 2 != 0)
            x = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 120) - 100);
        values.push_back(x);
    }
    const char *flags[] = {"-", "+", " ", "#", "0", "+#0", "- #", "-+ #0", "#0", " 0"};
    const char *widths[] = {"", "1", "5", "12", "30", "99", "7"};
    int item = 0;
    int unreadable = 0;
    for (char conversion : {'e', 'E', 'f', 'g', 'G'}) {
        for (int precision = -1; precision <= 20; precision++) {
            std::string tail = (precision < 0 ? "" : "." + std::to_string(precision)) + conversion;
            for (double x : values) {
                std::string got = ExpectAsTheCLibrary("%" + tail, x);
                if (tail == ".17g" && std::strtod(got.c_str(), nullptr) != x && ++unreadable <= 10)
                    ADD_FAILURE() << got << " does not read back as " << x;
                item++;
                ExpectAsTheCLibrary(std::string("%") + flags[item % std::size(flags)] +
                                        widths[item % std::size(widths)] + tail,
                                    x);
            }
        }
    }
    EXPECT_EQ(m_iMismatches, 0);
    EXPECT_EQ(unreadable, 0);
}

// Under a locale whose decimal point is not '.', the fixed-point and
// general items are the C library's, comma and all.
TEST_F(StringLibTest, FormatFloatItemsFollowTheLocalesDecimalPoint)
{
    std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr && std::setlocale(LC_NUMERIC, "de_DE.utf8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    char expected[64];
    std::snprintf(expected, sizeof(expected), "%.2f|%g|%5.1f|%G", 3.14159, 0.5, 2.25, 1e-7);
    std::string got = Run("return string.format('%.2f|%g|%5.1f|%G', 3.14159, 0.5, 2.25, 1e-7)");
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got, "3,14|0,5|  2,2|1E-07");
}

// The integer, hexadecimal and string items with a width or a precision, as
// the C library writes them.
TEST_F(StringLibTest, FormatWidthsAndPrecisionsOfTheWrittenItems)
{
    const Case cases[] = {
        {"return ('[%5d|%1d|%3d|%5i]'):format(42, -7, -2147483648, 3e9)", "[   42|-7|-2147483648|-2147483648]"},
        {"return ('[%x|%X|%4x|%8X|%x]'):format(0, 3735928559, 255, 48879, -1)", "[0|DEADBEEF|  ff|    BEEF|0]"},
        {"return ('[%x|%x|%x]'):format(4294967296, 15.9, 0/0)", "[ffffffff|f|0]"},
        {"return ('[%4s|%.1s|%6.2s|%.0s|%2s]'):format('ab', 'xyz', 'xyz', 'q', 'long')", "[  ab|x|    xy||long]"},
        // embedded zeros cut the text where printf stops, before the width
        {"return ('[%5s|%.3s]'):format('a\\0bc', 'a\\0bc')", "[    a|a]"},
        {"return ('[%5.1f|%-5.1f|%05.1f|%+.1f|% g|%#g]'):format(2.25, 2.25, 2.25, 2.25, 1, 1)",
         "[  2.2|2.2  |002.2|+2.2| 1|1.00000]"},
        {"return ('%d:%s'):format(12, string.rep('ab', 3))", "12:ababab"},
    };
    Expect(cases, std::size(cases));
}

TEST_F(StringLibTest, FormatLongStringsAndQuoting)
{
    const Case cases[] = {
        // 100 bytes or more without a precision: appended whole, zero bytes
        // and all, with no width applied
        {"local s = string.rep('a', 99) .. '\\0b'\nlocal r = ('%5s'):format(s)\nreturn #r, r == s", "101, true"},
        {"local s = string.rep('a', 97) .. '\\0b'\nreturn #('%s'):format(s)", "97"},
        {"return ('%.3s|'):format(string.rep('z', 200))", "zzz|"},
        {"return ('%q'):format('say \"hi\"\\\\ \\r\\0!') == [[\"say \\\"hi\\\"\\\\ \\r\\000!\"]]", "true"},
        {"return ('%q'):format(12)", "\"12\""},
    };
    Expect(cases, std::size(cases));
    // An argument missing after the result has grown into stack pieces is
    // still reported as missing, not read from those pieces.
    EXPECT_EQ(Run("string.format(string.rep('a', 3000) .. '%s')"),
              "error: test:1: bad argument #2 to 'format' (string expected, got no value)");
    EXPECT_EQ(Run("local s = string.format(string.rep('a', 3000) .. '%d|%s', 5, 'x')\nreturn #s, s:sub(-4)"),
              "3003, a5|x");
}

TEST_F(StringLibTest, DumpGivesALoadableChunkAndRefusesNativeFunctions)
{
    const Case cases[] = {
        {"local f = loadstring(string.dump(function(a) return a * 2 end))\nreturn f(21)", "42"},
        // a chunk longer than the buffer's array arrives whole
        {"local src = string.rep('local x = 1 ', 150) .. 'return x + 1'\n"
         "local chunk = string.dump(loadstring(src))\nreturn #chunk > 1024, chunk:byte(1), loadstring(chunk)()",
         "true, 27, 2"},
        {"string.dump(print)", "error: test:1: unable to dump given function"},
        {"string.dump(1)", "error: test:1: bad argument #1 to 'dump' (function expected, got number)"},
    };
    Expect(cases, std::size(cases));
}

} // namespace
