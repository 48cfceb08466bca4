// The math library: the C library's mathematics over script numbers, and a
// random source on the C library's rand/srand.
//
// Script errors long-jump over these functions: nothing here holds an object
// with a destructor across a call that can raise.
#include <cmath>
#include <cstdlib>

#include "script/lang/lauxlib.h"
#include "script/lang/lfunc.h"
#include "script/lang/lualib.h"

namespace {

constexpr lua_Number PI = 3.141592653589793;
// This is 180 divided by pi, and the constant below is its inverse, so math_deg and math_rad each
// need one multiplication: pi radians times this gives 180 degrees.
constexpr lua_Number DEGREES_PER_RADIAN = 57.29577951308232;
constexpr lua_Number RADIANS_PER_DEGREE = 0.017453292519943295;
// rand() answers 0 to this value on this platform.
constexpr int RANDOM_MAX = 2147483647;
// The double nearest to 1 / RANDOM_MAX.
constexpr lua_Number RANDOM_SCALE = 4.656612875245797e-10;

// Answers 1, the number of results a C function reports to the interpreter, so a wrapper can
// return this call directly.
int Push(lua_State *L, lua_Number n)
{
    lua_pushnumber(L, n);
    return 1;
}

// The functions the interpreter may compute in place (lfunc.h) do it through
// the same func_numeric.
int math_abs(lua_State *L) { return Push(L, func_numeric(NUMERIC_ABS, luaL_checknumber(L, 1))); }
int math_acos(lua_State *L) { return Push(L, std::acos(luaL_checknumber(L, 1))); }
int math_asin(lua_State *L) { return Push(L, std::asin(luaL_checknumber(L, 1))); }
// The first argument is y and the second x, and the signs of both choose the quadrant: 1 and -1
// give three quarters of pi, where atan(-1) gives minus a quarter of pi.
int math_atan2(lua_State *L) { return Push(L, std::atan2(luaL_checknumber(L, 1), luaL_checknumber(L, 2))); }
int math_atan(lua_State *L) { return Push(L, std::atan(luaL_checknumber(L, 1))); }
int math_ceil(lua_State *L) { return Push(L, func_numeric(NUMERIC_CEIL, luaL_checknumber(L, 1))); }
int math_cosh(lua_State *L) { return Push(L, std::cosh(luaL_checknumber(L, 1))); }
int math_cos(lua_State *L) { return Push(L, func_numeric(NUMERIC_COS, luaL_checknumber(L, 1))); }
int math_deg(lua_State *L) { return Push(L, luaL_checknumber(L, 1) * DEGREES_PER_RADIAN); }
int math_exp(lua_State *L) { return Push(L, std::exp(luaL_checknumber(L, 1))); }
int math_floor(lua_State *L) { return Push(L, func_numeric(NUMERIC_FLOOR, luaL_checknumber(L, 1))); }
// The result takes the sign of the dividend: -5 and 3 give -2, not 1.
int math_fmod(lua_State *L) { return Push(L, std::fmod(luaL_checknumber(L, 1), luaL_checknumber(L, 2))); }
int math_log10(lua_State *L) { return Push(L, std::log10(luaL_checknumber(L, 1))); }
int math_log(lua_State *L) { return Push(L, std::log(luaL_checknumber(L, 1))); }
int math_pow(lua_State *L) { return Push(L, std::pow(luaL_checknumber(L, 1), luaL_checknumber(L, 2))); }
int math_rad(lua_State *L) { return Push(L, luaL_checknumber(L, 1) * RADIANS_PER_DEGREE); }
int math_sinh(lua_State *L) { return Push(L, std::sinh(luaL_checknumber(L, 1))); }
int math_sin(lua_State *L) { return Push(L, func_numeric(NUMERIC_SIN, luaL_checknumber(L, 1))); }
int math_sqrt(lua_State *L) { return Push(L, func_numeric(NUMERIC_SQRT, luaL_checknumber(L, 1))); }
int math_tanh(lua_State *L) { return Push(L, std::tanh(luaL_checknumber(L, 1))); }
int math_tan(lua_State *L) { return Push(L, std::tan(luaL_checknumber(L, 1))); }

// Splits x into a fraction of magnitude in [0.5, 1) and a power of two: 8 gives 0.5 and 4, and 0
// gives 0 and 0. The fraction is pushed first, which is the argument order math_ldexp takes to
// rebuild x.
int math_frexp(lua_State *L)
{
    int e = 0;
    lua_pushnumber(L, std::frexp(luaL_checknumber(L, 1), &e));
    lua_pushinteger(L, e);
    return 2;
}

int math_ldexp(lua_State *L)
{
    return Push(L, std::ldexp(luaL_checknumber(L, 1), luaL_checkint(L, 2)));
}

// The whole part is the first result, although std::modf returns the fraction. Both keep the sign
// of x: -3.25 gives -3 and -0.25.
int math_modf(lua_State *L)
{
    lua_Number ip = 0;
    lua_Number fp = std::modf(luaL_checknumber(L, 1), &ip);
    lua_pushnumber(L, ip);
    lua_pushnumber(L, fp);
    return 2;
}

// Argument 1 is read before the loop, so a call without arguments raises an error instead of
// returning a made-up minimum.
int math_min(lua_State *L)
{
    int n = lua_gettop(L);
    lua_Number dmin = luaL_checknumber(L, 1);
    for (int i = 2; i <= n; i++) {
        lua_Number d = luaL_checknumber(L, i);
        // Comparisons with NaN are false, so a NaN among the later arguments is passed over, while
        // one in first place stays the result. The same holds in math_max.
        if (d < dmin)
            dmin = d;
    }
    return Push(L, dmin);
}

int math_max(lua_State *L)
{
    int n = lua_gettop(L);
    lua_Number dmax = luaL_checknumber(L, 1);
    for (int i = 2; i <= n; i++) {
        lua_Number d = luaL_checknumber(L, i);
        if (d > dmax)
            dmax = d;
    }
    return Push(L, dmax);
}

int math_random(lua_State *L)
{
    // The remainder turns RANDOM_MAX itself into 0, which keeps r below 1. If r could reach 1, the
    // one-argument form would answer u + 1.
    lua_Number r = static_cast<lua_Number>(std::rand() % RANDOM_MAX) * RANDOM_SCALE;
    switch (lua_gettop(L)) {
    case 0:
        return Push(L, r);
    case 1: {
        int u = luaL_checkint(L, 1);
        luaL_argcheck(L, 1 <= u, 1, "interval is empty");
        // Maps r to the integers 1 to u: with u = 6, r = 0.5 gives floor(3) + 1 = 4, and r = 0
        // gives 1.
        return Push(L, std::floor(r * u) + 1);
    }
    case 2: {
        int l = luaL_checkint(L, 1);
        int u = luaL_checkint(L, 2);
        luaL_argcheck(L, l <= u, 2, "interval is empty");
        // The width in double: u - l + 1 can pass the int range.
        lua_Number width = static_cast<lua_Number>(u) - l + 1;
        // With l = -2 and u = 2 the width is 5, so r = 0.5 gives floor(2.5) - 2 = 0. The floor
        // comes before adding l, and r = 0 gives l.
        return Push(L, std::floor(r * width) + l);
    }
    default:
        return luaL_error(L, "wrong number of arguments");
    }
}

int math_randomseed(lua_State *L)
{
    // The cast wraps a negative seed modulo 2^32, so -1 seeds with 4294967295. The generator
    // belongs to the C library, so seeding affects every user of std::rand in the process.
    std::srand(static_cast<unsigned int>(luaL_checkint(L, 1)));
    return 0;
}

// The null pair ends the list for luaL_register. The names looked up again in luaopen_math must
// stay in this table.
const luaL_Reg mathlib[] = {
    {"abs", math_abs},
    {"acos", math_acos},
    {"asin", math_asin},
    {"atan2", math_atan2},
    {"atan", math_atan},
    {"ceil", math_ceil},
    {"cosh", math_cosh},
    {"cos", math_cos},
    {"deg", math_deg},
    {"exp", math_exp},
    {"floor", math_floor},
    {"fmod", math_fmod},
    {"frexp", math_frexp},
    {"ldexp", math_ldexp},
    {"log10", math_log10},
    {"log", math_log},
    {"max", math_max},
    {"min", math_min},
    {"modf", math_modf},
    {"pow", math_pow},
    {"rad", math_rad},
    {"random", math_random},
    {"randomseed", math_randomseed},
    {"sinh", math_sinh},
    {"sin", math_sin},
    {"sqrt", math_sqrt},
    {"tanh", math_tanh},
    {"tan", math_tan},
    {nullptr, nullptr},
};

} // namespace

// The library table stays on top of the stack between steps, which is why fields are set at index
// -2 once a value is pushed, and it is the single result.
int luaopen_math(lua_State *L)
{
    luaL_register(L, LUA_MATHLIBNAME, mathlib);
    static const struct {
        const char *name;
        NumericOp op;
    } numeric[] = {{"abs", NUMERIC_ABS},   {"floor", NUMERIC_FLOOR}, {"ceil", NUMERIC_CEIL},
                   {"sqrt", NUMERIC_SQRT}, {"sin", NUMERIC_SIN},     {"cos", NUMERIC_COS}};
    // Each op must be the one the registered wrapper passes to func_numeric, or computing in place
    // would differ from calling the function. The pop brings the table back to the top for the
    // next lookup.
    for (const auto &entry : numeric) {
        lua_getfield(L, -1, entry.name);
        func_set_numeric(L, -1, entry.op);
        lua_pop(L, 1);
    }
    lua_pushnumber(L, PI);
    lua_setfield(L, -2, "pi");
    lua_pushnumber(L, HUGE_VAL);
    lua_setfield(L, -2, "huge");
    // mod is the older name of the very same function.
    lua_getfield(L, -1, "fmod");
    lua_setfield(L, -2, "mod");
    return 1;
}
