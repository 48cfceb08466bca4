// The math library: the C library's functions, the constants, mod as fmod,
// and random with its intervals.
#include <string>

#include "ScriptRun.h"
#include "script/lang/lauxlib.h"

namespace {

// One script and the text Run must give for it: the results joined by a comma and a space, an
// error text, or an empty string when nothing is returned.
struct Case {
    const char *source;
    const char *expected;
};

class MathLibTest : public ScriptLibTest {
protected:
    // The base SetUp must run first, as the calls below need the state in L. The library is opened
    // by calling luaopen_math as a C function and dropping its results, so scripts reach it
    // through the global math.
    void SetUp() override
    {
        ScriptLibTest::SetUp();
        lua_pushcfunction(L, luaopen_math);
        lua_call(L, 0, 0);
    }

    // Runs the cases in order in the one state of the test, so a global that one script changes
    // stays changed for the next. EXPECT_EQ lets the loop go on after a mismatch.
    void Expect(const Case *cases, size_t count)
    {
        for (size_t i = 0; i < count; i++)
            EXPECT_EQ(Run(cases[i].source), cases[i].expected) << cases[i].source;
    }
};

TEST_F(MathLibTest, OpeningRegistersTheFieldsAndConstants)
{
    // math.fmod(-7, 3) is -1 because fmod keeps the sign of the dividend; a floored modulo would
    // give 2.
    const Case cases[] = {
        {"local n = 0\nfor k, v in pairs(math) do n = n + 1 end\nreturn n", "31"},
        {"return math.pi == 3.141592653589793, math.huge > 1e308, math.huge == -(-math.huge), -math.huge < -1e308",
         "true, true, true, true"},
        {"return math.mod == math.fmod, math.mod(7, 3), math.fmod(-7, 3)", "true, 1, -1"},
    };
    Expect(cases, std::size(cases));
}

TEST_F(MathLibTest, FunctionsApplyTheCLibrary)
{
    // frexp(8) gives 0.5 and 4 because 8 = 0.5 * 2^4. modf cuts towards zero, so -2.5 splits into
    // -2 and -0.5. min('4', 5) shows that a numeric string is taken as a number.
    const Case cases[] = {
        {"return math.abs(-2.5), math.ceil(1.2), math.floor(-1.2), math.sqrt(16), math.pow(2, 10)",
         "2.5, 2, -2, 4, 1024"},
        {"return math.exp(0), math.log(1), math.log10(1000), math.sin(0), math.cos(0), math.tan(0)",
         "1, 0, 3, 0, 1, 0"},
        {"return math.asin(1) * 2 == math.pi, math.acos(1), math.atan(0), math.atan2(1, 1) * 4 == math.pi",
         "true, 0, 0, true"},
        {"return math.sinh(0), math.cosh(0), math.tanh(0)", "0, 1, 0"},
        {"return math.deg(math.pi), math.rad(180) == math.pi, math.deg(1) == 57.29577951308232", "180, true, true"},
        {"return math.frexp(8)", "0.5, 4"},
        {"return math.ldexp(0.5, 4), math.ldexp(1, -1)", "8, 0.5"},
        {"return math.modf(3.7)", "3, 0.7"},
        {"return math.modf(-2.5)", "-2, -0.5"},
        {"return math.max(3, 9, -1), math.min(3, 9, -1), math.max(2), math.min('4', 5)", "9, -1, 2, 4"},
        {"math.max()", "error: test:1: bad argument #1 to 'max' (number expected, got no value)"},
        {"math.min(1, 'x')", "error: test:1: bad argument #2 to 'min' (number expected, got string)"},
        {"math.atan2(1)", "error: test:1: bad argument #2 to 'atan2' (number expected, got no value)"},
        {"math.floor({})", "error: test:1: bad argument #1 to 'floor' (number expected, got table)"},
    };
    Expect(cases, std::size(cases));
}

// abs, floor, ceil, sqrt, sin and cos may be computed without a frame when
// called with one number for one result; every call form must give what the
// function gives, and a call hook must still see each call.
TEST_F(MathLibTest, FunctionsOfOneNumberAgreeInEveryCallForm)
{
    // Assigning to locals fixes how many results a call must give. With two locals, floor still
    // gives one value and b is nil. sqrt(-1) is a NaN, which is unequal to itself, so a ~= a is
    // true.
    const Case cases[] = {
        {"local a, b, c = math.abs(-3), math.floor(-2.5), math.ceil(2.1) return a, b, c", "3, -3, 3"},
        {"local a, b, c = math.sqrt(2), math.sin(0), math.cos(0) return a == 2 ^ 0.5, b, c", "true, 0, 1"},
        {"local a = math.sqrt(-1) return a ~= a", "true"},
        {"local a = math.abs('-4') return a", "4"},
        {"local a = math.abs(-4, 'more') return a", "4"},
        {"local a, b = math.floor(2.5) return a, b", "2, nil"},
        {"local t = {} for i = 1, 3 do t[i] = math.abs(-i) end return t[1] + t[2] + t[3]", "6"},
        {"local a = math.abs() return a", "error: test:1: bad argument #1 to 'abs' (number expected, got no value)"},
        {"local a = math.ceil({}) return a", "error: test:1: bad argument #1 to 'ceil' (number expected, got table)"},
    };
    Expect(cases, std::size(cases));
    lua_pushcfunction(L, luaopen_debug);
    lua_call(L, 0, 0);
    // At level 2 getinfo sees the function whose call set off the hook: level 0 is getinfo and
    // level 1 the hook. Comparing with math.abs leaves out other calls, such as the closing
    // sethook, so three turns of the loop give 3.
    EXPECT_EQ(Run("local n = 0\n"
                  "debug.sethook(function() if debug.getinfo(2, 'f').func == math.abs then n = n + 1 end end, 'c')\n"
                  "for i = 1, 3 do local a = math.abs(-i) end\n"
                  "debug.sethook()\n"
                  "return n"),
              "3");
    // The field is replaced at run time, so the call must use the value it holds now and not
    // assume the library's function.
    EXPECT_EQ(Run("local abs = math.abs math.abs = function() return 'own' end local a = math.abs(-1) return a, abs(-1)"),
              "own, 1");
}

TEST_F(MathLibTest, RandomStaysInsideItsInterval)
{
    // random(0) asks for a whole number from 1 to 0, hence the empty interval. With (5, 4) the
    // upper bound is the one blamed.
    const Case cases[] = {
        {"math.random(0)", "error: test:1: bad argument #1 to 'random' (interval is empty)"},
        {"return math.random(3, 3)", "3"},
        {"math.random(1, 2, 3)", "error: test:1: wrong number of arguments"},
        {"math.random(5, 4)", "error: test:1: bad argument #2 to 'random' (interval is empty)"},
        {"math.random('x')", "error: test:1: bad argument #1 to 'random' (number expected, got string)"},
        {"return math.randomseed(7)", ""},
    };
    Expect(cases, std::size(cases));
    // lo starts at 1 and hi at 0, so the draws move both into the real range. In 2000 draws one
    // given value out of four stays away with a chance of 0.75^2000, so a gap in seen is not bad
    // luck.
    EXPECT_EQ(Run("local lo, hi, seen = 1, 0, {}\n"
                  "for i = 1, 2000 do\n"
                  "  local r = math.random()\n"
                  "  if r < lo then lo = r end\n"
                  "  if r > hi then hi = r end\n"
                  "  local k = math.random(4)\n"
                  "  if k ~= math.floor(k) or k < 1 or k > 4 then return 'bad one-argument value ' .. k end\n"
                  "  seen[k] = true\n"
                  "  local m = math.random(-2, 2)\n"
                  "  if m ~= math.floor(m) or m < -2 or m > 2 then return 'bad two-argument value ' .. m end\n"
                  "end\n"
                  "return lo >= 0, hi < 1, seen[1] and seen[2] and seen[3] and seen[4]"),
              "true, true, true");
    // The full 32-bit interval does not overflow its width.
    EXPECT_EQ(Run("local r = math.random(-2147483647, 2147483647)\n"
                  "return r == math.floor(r) and r >= -2147483647 and r <= 2147483647"),
              "true");
    // The same seed gives the same sequence.
    EXPECT_EQ(Run("math.randomseed(42)\nlocal a, b = math.random(), math.random(100)\n"
                  "math.randomseed(42)\nreturn a == math.random(), b == math.random(100)"),
              "true, true");
}

} // namespace
