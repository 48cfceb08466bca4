// Vectors in scripts: the argument and result rules, the vector metatable's
// arithmetic, and the global functions vector, Normalize, Dot, Cross and Lerp,
// all in single precision.
#include "script/OvLuaVector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "OvScriptTestClasses.h"
#include "script/OvLuaScriptManager.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"

using ::testing::HasSubstr;

namespace
{
// Runs small script texts through the real interpreter and compares what comes back. EvalVector
// fetches a vector result, EvalNumber a number, and ExpectVector compares the components. The
// evaluators wrap an expression as a "return" chunk of its own, so a value that several calls need
// has to be a script global.
class LuaVectorTest : public ScriptSceneFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines after it already use m_pState.
        ScriptSceneFixture::SetUp();
        // The globals table is pushed as the target of the registration, which makes vector, Dot
        // and the others callable by bare name. The pop afterwards leaves the stack as it was.
        lua_pushvalue(m_pState, LUA_GLOBALSINDEX);
        RegisterVectorFunctions(m_pState);
        lua_pop(m_pState, 1);
    }

    // Evaluates the expression and, when it gives a table of three entries, stores
    // them narrowed to floats. "" on success, else the error or what went wrong.
    std::string EvalVector(const char* pcExpression, OvVector3* pOut, bool* pbHasVectorMetatable = nullptr)
    {
        // The height is kept because the branches leave different things behind: an error message,
        // a result of the wrong type or the table. One lua_settop at the end clears whichever it
        // was.
        const int iTop = lua_gettop(m_pState);
        const std::string text = std::string("return ") + pcExpression;
        std::string error;
        // A failed load and a failed call both leave one message on top, and a good call leaves
        // its one result there, so index -1 is right in each branch.
        if (luaL_loadstring(m_pState, text.c_str()) != 0 || lua_pcall(m_pState, 0, 1, 0) != 0)
            error = lua_tolstring(m_pState, -1, nullptr);
        else if (lua_type(m_pState, -1) != LUA_TTABLE)
            error = "not a table";
        else
        {
            // A wrong length is noted but the entries are still read, so *pOut is written in this
            // case too. It is left untouched when the run fails or the result is not a table.
            if (lua_objlen(m_pState, -1) != 3)
                error = "length is not 3";
            float af[3];
            for (int i = 0; i < 3; ++i)
            {
                // Script arrays start at 1, hence i + 1. The raw read keeps an __index from
                // filling in a missing entry, and the pop brings the table back to -1 for the next
                // round.
                lua_rawgeti(m_pState, -1, i + 1);
                af[i] = float(lua_tonumber(m_pState, -1));
                lua_pop(m_pState, 1);
            }
            *pOut = OvVector3(af[0], af[1], af[2]);
            if (pbHasVectorMetatable)
                *pbHasVectorMetatable = HasVectorMetatable(-1);
        }
        lua_settop(m_pState, iTop);
        return error;
    }

    // Compares by identity with the metatable the manager keeps in the registry, so a different
    // table with the same fields does not count.
    bool HasVectorMetatable(int iIndex)
    {
        // When the value has no metatable nothing is pushed, so this early return needs no pop.
        // Past it there are two tables to drop.
        if (!lua_getmetatable(m_pState, iIndex))
            return false;
        lua_rawgeti(m_pState, LUA_REGISTRYINDEX, *m_pManager->GetVectorMetatableRefSlot());
        const bool bSame = lua_rawequal(m_pState, -1, -2) != 0;
        lua_pop(m_pState, 2);
        return bSame;
    }

    // The number the expression gives.
    double EvalNumber(const char* pcExpression)
    {
        const std::string text = std::string("return ") + pcExpression;
        // These checks do not stop the test: after a failed run the message is on top, is read as
        // a number and popped, so the stack stays balanced.
        EXPECT_EQ(luaL_loadstring(m_pState, text.c_str()), 0);
        EXPECT_EQ(lua_pcall(m_pState, 0, 1, 0), 0) << lua_tolstring(m_pState, -1, nullptr);
        const double d = lua_tonumber(m_pState, -1);
        lua_pop(m_pState, 1);
        return d;
    }

    // The comparison is exact, without a tolerance, so expected values must be the very floats the
    // code computes. It cannot tell 0 from -0, which compare equal.
    static void ExpectVector(const OvVector3& v, float fX, float fY, float fZ)
    {
        EXPECT_EQ(v.x, fX);
        EXPECT_EQ(v.y, fY);
        EXPECT_EQ(v.z, fZ);
    }
};

TEST_F(LuaVectorTest, TheMetatableHoldsExactlyTheFiveArithmeticFieldsAndTheManagerKeepsIt)
{
    const int iRef = *m_pManager->GetVectorMetatableRefSlot();
    ASSERT_NE(iRef, OV_SCRIPT_NO_REF);
    lua_rawgeti(m_pState, LUA_REGISTRYINDEX, iRef);
    ASSERT_EQ(lua_type(m_pState, -1), LUA_TTABLE);
    std::set<std::string> fields;
    // A nil key starts the walk. Each lua_next takes the key and pushes the next key and value, so
    // only the value is popped and the key stays for the following step.
    lua_pushnil(m_pState);
    while (lua_next(m_pState, -2))
    {
        EXPECT_EQ(lua_type(m_pState, -1), LUA_TFUNCTION);
        // Converting a key in place is harmless for string keys; a number key would be turned into
        // a string and upset lua_next.
        fields.insert(lua_tolstring(m_pState, -2, nullptr));
        lua_pop(m_pState, 1);
    }
    lua_pop(m_pState, 1);
    // Comparing whole sets catches an extra field as well as a missing one. An added __eq, for
    // example, would change what == means for vectors.
    EXPECT_EQ(fields, (std::set<std::string>{"__add", "__sub", "__div", "__mul", "__unm"}));
}

TEST_F(LuaVectorTest, AddingMakesANewVectorAndLeavesTheOperandsUnchanged)
{
    // The names are globals because the EvalVector calls below run as separate chunks and could
    // not see locals. rawequal compares identity without consulting a metatable.
    ASSERT_EQ(Run("global a, b, c\n"
                  "a = vector(1, 2, 3) b = vector(1, 1, 1) c = a + b\n"
                  "assert(rawequal(a, c) == false and rawequal(b, c) == false)"),
              "");
    OvVector3 v;
    bool bMeta = false;
    ASSERT_EQ(EvalVector("c", &v, &bMeta), "");
    ExpectVector(v, 2, 3, 4);
    EXPECT_TRUE(bMeta);
    ASSERT_EQ(EvalVector("a", &v), "");
    ExpectVector(v, 1, 2, 3);
    ASSERT_EQ(EvalVector("b", &v), "");
    ExpectVector(v, 1, 1, 1);
    ASSERT_EQ(EvalVector("vector(5, 7, 9) - vector(1, 2, 3)", &v, &bMeta), "");
    ExpectVector(v, 4, 5, 6);
    EXPECT_TRUE(bMeta);
}

TEST_F(LuaVectorTest, MultiplyingTakesTheNumberOnEitherSideButNeverTwoVectors)
{
    OvVector3 left, right;
    ASSERT_EQ(EvalVector("2 * vector(1, -2, 0.5)", &left), "");
    ASSERT_EQ(EvalVector("vector(1, -2, 0.5) * 2", &right), "");
    ExpectVector(left, 2, -4, 1);
    ExpectVector(right, 2, -4, 1);
    EXPECT_THAT(Run("local v = vector(1, 2, 3) * vector(1, 2, 3)"),
                HasSubstr("can only multiply a vector by a number"));
    // A number with something that is not a vector is an argument error.
    EXPECT_THAT(Run("local v = vector(1, 2, 3) * {1, 2}"), HasSubstr("can only multiply a vector by a number"));
    // The left-over table carries the vector metatable but has only two entries, so the
    // multiplication is dispatched and must then fail on the length. The metatable alone does not
    // make a table a vector.
    EXPECT_THAT(Run("local v = 2 * setmetatable({1, 2}, getmetatable(vector(0, 0, 0)))"),
                HasSubstr("but it should be table of length 3"));
}

TEST_F(LuaVectorTest, DividingMultipliesByTheReciprocalAndRefusesZero)
{
    OvVector3 divided, multiplied;
    ASSERT_EQ(EvalVector("vector(1, 2, 3) / 4", &divided), "");
    ASSERT_EQ(EvalVector("vector(1, 2, 3) * 0.25", &multiplied), "");
    // 1/4 is exactly 0.25 in binary, so both ways must give identical floats.
    ExpectVector(divided, multiplied.x, multiplied.y, multiplied.z);
    // 1/3 is taken once in single precision, then multiplied in.
    ASSERT_EQ(EvalVector("vector(1, 2, 3) / 3", &divided), "");
    const float fThird = 1.0f / 3.0f;
    ExpectVector(divided, fThird, 2.0f * fThird, 3.0f * fThird);

    // The three divisors reach the same refusal differently: 0 is plain zero, 1e-50 is a nonzero
    // double that becomes 0 as a float, and 0/0 is NaN, which a bare comparison with zero would
    // let through.
    for (const char* pcDivisor : {"0", "1e-50", "(0 / 0)"})
    {
        const std::string text = std::string("local v = vector(1, 2, 3) / ") + pcDivisor;
        EXPECT_THAT(Run(text.c_str()), HasSubstr("cannot divide by zero")) << pcDivisor;
    }
}

TEST_F(LuaVectorTest, NegatingFlipsEverySignBit)
{
    OvVector3 v;
    ASSERT_EQ(EvalVector("-vector(0, 1, 0)", &v), "");
    // This line would also pass for +0, so the signbit checks below are what prove the flip.
    // Computing 0 - x instead would give +0 for the zero components.
    ExpectVector(v, -0.0f, -1.0f, -0.0f);
    EXPECT_TRUE(std::signbit(v.x));
    EXPECT_TRUE(std::signbit(v.z));
}

TEST_F(LuaVectorTest, PlainTablesOfLengthThreeAreVectorArguments)
{
    // 1*4 + 2*5 + 3*6 = 32.
    EXPECT_EQ(EvalNumber("Dot({1, 2, 3}, {4, 5, 6})"), 32.0);
    OvVector3 v;
    ASSERT_EQ(EvalVector("Cross({1, 0, 0}, {0, 1, 0})", &v), "");
    ExpectVector(v, 0, 0, 1);
    ASSERT_EQ(EvalVector("Normalize({0, 5, 0})", &v), "");
    ExpectVector(v, 0, 1, 0);
    // The vector operand's metatable supplies the operation, on either side.
    ASSERT_EQ(EvalVector("vector(1, 2, 3) + {1, 2, 3}", &v), "");
    ExpectVector(v, 2, 4, 6);
    // The left table has no metatable, so the right operand's __sub runs, yet the operands keep
    // their order: 1-1, 2-1, 3-1 gives 0, 1, 2.
    ASSERT_EQ(EvalVector("{1, 2, 3} - vector(1, 1, 1)", &v), "");
    ExpectVector(v, 0, 1, 2);
    // Two plain tables have no arithmetic.
    EXPECT_THAT(Run("local v = {1, 2, 3} + {1, 2, 3}"), HasSubstr("arithmetic"));
    // Entries that are not numbers read as 0; numeric strings convert.
    ASSERT_EQ(EvalVector("vector(0, 0, 0) + {'a', '2', {}}", &v), "");
    ExpectVector(v, 0, 2, 0);
}

TEST_F(LuaVectorTest, TablesOfOtherLengthsAreRefused)
{
    // Covers too short, too long and empty tables, in either argument, and then the operators,
    // where the last text shows that a plain number gets the same message as a wrong table.
    const char* apcTexts[] = {
        "local d = Dot({1, 2}, {1, 2, 3})",
        "local d = Dot({1, 2, 3}, {1, 2, 3, 4})",
        "local v = Normalize({})",
        "local v = vector(1, 2, 3) + {1, 2}",
        "local v = vector(1, 2, 3) + 1",
    };
    for (const char* pcText : apcTexts)
        EXPECT_THAT(Run(pcText), HasSubstr("but it should be table of length 3")) << pcText;
    // Arguments are checked from the last to the first.
    EXPECT_THAT(Run("local v = Cross({1}, {1, 2})"), HasSubstr("arg 2 is table but it should be table of length 3"));
}

TEST_F(LuaVectorTest, NormalizeGivesZeroForVectorsNoLongerThanTheEpsilon)
{
    struct Case
    {
        const char* pcExpression;
        float fX, fY, fZ;
    };
    // The third case has length 5, so 3/5 and 4/5 must come out as exactly the floats 0.6f and
    // 0.8f. The last shows that the sign survives.
    const Case aCases[] = {
        {"Normalize(vector(0, 0, 0))", 0, 0, 0},
        {"Normalize(vector(1e-8, 0, 0))", 0, 0, 0},
        {"Normalize(vector(3, 0, 4))", 0.6f, 0, 0.8f},
        {"Normalize({0, 0, -2})", 0, 0, -1},
    };
    for (const Case& c : aCases)
    {
        OvVector3 v;
        ASSERT_EQ(EvalVector(c.pcExpression, &v), "") << c.pcExpression;
        ExpectVector(v, c.fX, c.fY, c.fZ);
    }
}

TEST_F(LuaVectorTest, LerpIsNotClampedAndVectorConvertsToSinglePrecision)
{
    OvVector3 v;
    ASSERT_EQ(EvalVector("Lerp(vector(0, 0, 0), {10, 20, 30}, 0.5)", &v), "");
    ExpectVector(v, 5, 10, 15);
    // A factor of 2 goes past the end point: 0 + (10 - 0) * 2 = 20. Clamping to 1 would give 10,
    // 20, 30.
    ASSERT_EQ(EvalVector("Lerp({0, 0, 0}, {10, 20, 30}, 2)", &v), "");
    ExpectVector(v, 20, 40, 60);
    // The stored number is the float, widened: not the script's double.
    EXPECT_EQ(EvalNumber("vector(0.1, 0, 0)[1]"), double(0.1f));
    // A direct argument of vector is type checked, unlike a table entry, where a string such as
    // 'a' reads as 0.
    EXPECT_THAT(Run("local v = vector('x', 1, 2)"), HasSubstr("arg 1 is string but it should be number [float]"));
    EXPECT_THAT(Run("local v = vector(1, 2)"),
                HasSubstr("wrong number of args for function -- expecting 3 ([thkfff3f]"));
}

TEST_F(LuaVectorTest, EqualityComparesIdentity)
{
    // With no __eq in the metatable the interpreter compares table identity, so two vectors with
    // equal components differ.
    ASSERT_EQ(Run("local v = vector(1, 2, 3)\n"
                  "assert(v == v)\n"
                  "assert(vector(1, 2, 3) ~= vector(1, 2, 3))"),
              "");
}

TEST_F(LuaVectorTest, TheArgumentRuleReadsRawEntries)
{
    // Entry 2 is missing; the table's __index would answer 9 for it, but the
    // rule reads raw and takes the missing entry as 0.
    ASSERT_EQ(Run("global t\n"
                  "t = setmetatable({1, nil, 3}, {__index = function() return 9 end})"),
              "");
    lua_getglobal(m_pState, "t");
    // The constructor reserves three array slots and fills the last, so the raw length is 3
    // although entry 2 is nil.
    ASSERT_TRUE(LuaIsVector(m_pState, -1));
    const OvVector3 v = LuaToVector(m_pState, -1);
    ExpectVector(v, 1, 0, 3);
    // ExpectVector leaves w out, so it is checked here.
    EXPECT_EQ(v.w, 0.0f);
    lua_pop(m_pState, 1);

    // The same round trip from the C++ side. The components are exact in binary, so nothing is
    // lost on the way through the script's numbers.
    LuaPushVector(m_pState, OvVector3(1.5f, -2.0f, 0.25f));
    EXPECT_TRUE(HasVectorMetatable(-1));
    EXPECT_TRUE(LuaIsVector(m_pState, -1));
    ExpectVector(LuaToVector(m_pState, -1), 1.5f, -2.0f, 0.25f);
    lua_pop(m_pState, 1);
}
}  // namespace
