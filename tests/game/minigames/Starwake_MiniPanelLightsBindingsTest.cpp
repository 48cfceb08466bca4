// The keypad and lights games' script methods in the real script state of
// the script manager: the tables' names in registration order, the values
// stored and answered, and the errors of a wrong self or argument.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "OvMiniPanelLightsTestFixture.h"
#include "game/minigames/OvMiniGameMethodTable.h"
#include "script/LuaBoundObject.h"
#include "script/OvLuaBindingClass.h"
#include "script/OvLuaScriptManager.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"

namespace
{
// RecordName is a plain C function called by Lua and has no argument to carry a list, so the names
// pass through this variable. RegistrationOrder empties it before each use.
std::vector<std::string> s_Registered;

// As a __newindex handler it receives the table, key and value at 1, 2 and 3. The raw set stores
// the value without calling the handler again. Lua calls the handler only for keys not yet
// present, so a name stored twice is recorded once.
int RecordName(lua_State* L)
{
    s_Registered.emplace_back(lua_tostring(L, 2));
    lua_rawset(L, 1);
    return 0;
}

// The names a registration routine stores, in the order it stores them.
std::vector<std::string> RegistrationOrder(lua_State* L, OvLuaMethodRegistration pfnRegister)
{
    s_Registered.clear();
    lua_newtable(L);
    // The first table is the one being filled and this second one its metatable; setting the
    // metatable pops it, which leaves the first on top for the registration routine.
    lua_newtable(L);
    lua_pushcfunction(L, &RecordName);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    pfnRegister(L);
    lua_pop(L, 1);
    return s_Registered;
}

// The function names of a binding class's method table.
std::set<std::string> MethodNames(lua_State* L, const OvLuaBindingClass& rClass)
{
    std::set<std::string> names;
    rClass.PushMethodTable(L);
    lua_pushnil(L);
    while (lua_next(L, -2))
    {
        // The key's type is tested before it is read as a string, since lua_tostring would convert
        // a number key in place and confuse lua_next.
        if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1))
            names.insert(lua_tostring(L, -2));
        // Only the value is popped; lua_next needs the key to find the next entry.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return names;
}

class MiniPanelLightsBindingsTest : public MiniPanelLightsTest
{
protected:
    void SetUp() override
    {
        MiniPanelLightsTest::SetUp();
        ASSERT_NE(OvLuaScriptManager::Get(), nullptr);
        L = OvLuaScriptManager::Get()->GetState();
        ASSERT_NE(L, nullptr);
        LuaPushBoundObject(L, &g_MiniPanelBindingClass, &Panel());
        lua_setglobal(L, "panel");
        LuaPushBoundObject(L, &g_MiniLightsBindingClass, &Lights());
        lua_setglobal(L, "lights");
    }
    void TearDown() override
    {
        // Cleared before the base teardown, so no global still refers to the two games when it
        // runs.
        lua_pushnil(L);
        lua_setglobal(L, "panel");
        lua_pushnil(L);
        lua_setglobal(L, "lights");
        MiniPanelLightsTest::TearDown();
    }
    // Runs the chunk; its error text, or "" and its first result in rResult.
    std::string Run(const char* pcCode, std::string* pResult = nullptr)
    {
        const int iTop = lua_gettop(L);
        std::string error;
        // Exactly one result is requested, so a chunk that returns nothing yields nil, which is
        // reported as "nil". An error value without text becomes "?".
        if (luaL_loadstring(L, pcCode) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        else if (pResult)
        {
            // The text is taken from a copy, so any conversion to a string leaves the result
            // itself unchanged.
            lua_pushvalue(L, -1);
            *pResult = lua_tostring(L, -1) ? lua_tostring(L, -1) : "nil";
            lua_pop(L, 1);
        }
        lua_settop(L, iTop);
        return error;
    }

    lua_State* L = nullptr;
};
}  // namespace

TEST_F(MiniPanelLightsBindingsTest, EachTableHoldsExactlyItsMethodsGetterBeforeSetter)
{
    const std::vector<std::string> panel = {"GetSequenceLength", "SetSequenceLength", "GetNumSequences",
                                            "SetNumSequences"};
    const std::vector<std::string> lights = {"GetWinSize", "SetWinSize",  "GetSafeSize",
                                             "SetSafeSize", "GetSpeed", "SetSpeed"};
    // Order can be checked only while the names are being stored; the finished table is compared
    // as a set, because Lua's traversal has no defined order.
    EXPECT_EQ(RegistrationOrder(L, &RegisterMiniPanelMethods), panel);
    EXPECT_EQ(RegistrationOrder(L, &RegisterMiniLightsMethods), lights);
    EXPECT_EQ(MethodNames(L, g_MiniPanelBindingClass), std::set<std::string>(panel.begin(), panel.end()));
    EXPECT_EQ(MethodNames(L, g_MiniLightsBindingClass), std::set<std::string>(lights.begin(), lights.end()));
}

TEST_F(MiniPanelLightsBindingsTest, SettersStoreTheScriptsValuesAndGettersAnswerThem)
{
    struct Case
    {
        const char* m_pcCode;
        const char* m_pcAnswer;
    };
    // Values are stored as given: -4 is not limited to positive lengths. An integer setter cuts
    // 2.7 to 2, while -2.5 is exact in single precision and prints unchanged.
    const Case cases[] = {
        {"panel:SetSequenceLength(3) return panel:GetSequenceLength()", "3"},
        {"panel:SetSequenceLength(-4) return panel:GetSequenceLength()", "-4"},
        {"panel:SetNumSequences(2.7) return panel:GetNumSequences()", "2"},
        {"lights:SetWinSize(4) return lights:GetWinSize()", "4"},
        {"lights:SetSafeSize(7) return lights:GetSafeSize()", "7"},
        // Single precision, as stored.
        {"lights:SetSpeed(0.1) return string.format('%.15f', lights:GetSpeed())", "0.100000001490116"},
        {"lights:SetSpeed(-2.5) return lights:GetSpeed()", "-2.5"},
    };
    for (const Case& c : cases)
    {
        std::string answer;
        EXPECT_EQ(Run(c.m_pcCode, &answer), "") << c.m_pcCode;
        EXPECT_EQ(answer, c.m_pcAnswer) << c.m_pcCode;
    }
    // The fields hold what the last case for each setter wrote, so the length is -4 and not 3.
    EXPECT_EQ(Panel().m_iSequenceLength, -4);
    EXPECT_EQ(Panel().m_iNumSequences, 2);
    EXPECT_EQ(Lights().m_uiWinSize, 4u);
    EXPECT_EQ(Lights().m_uiSafeSize, 7u);
    EXPECT_FLOAT_EQ(Lights().m_fSpeed, -2.5f);
}

TEST_F(MiniPanelLightsBindingsTest, AWrongSelfOrArgumentRaisesTheWrappersErrorsAndWritesNothing)
{
    struct Case
    {
        const char* m_pcCode;
        const char* m_pcError;
    };
    // The first three use a dot call to pass the wrong self, and the rest a correct self with an
    // argument that cannot become a number.
    const Case cases[] = {
        {"panel.GetSequenceLength(lights)", "is not a Starwake_MiniPanel [wrong env]"},
        {"lights.SetWinSize(panel, 3)", "is not a Starwake_MiniLights [wrong env]"},
        {"panel.SetNumSequences(5, 2)", "is not a Starwake_MiniPanel [not userdata]"},
        {"lights:SetSpeed('fast')", "is string but it should be number [float]"},
        {"lights:SetWinSize({})", "is table but it should be number [unsigned int]"},
        {"panel:SetSequenceLength('three')", "is string but it should be number [int]"},
    };
    for (const Case& c : cases)
    {
        const std::string error = Run(c.m_pcCode);
        EXPECT_NE(error.find(c.m_pcError), std::string::npos) << c.m_pcCode << ": " << error;
    }
    // No case stores anything, so these must still be the values the games started with;
    // SetWinSize, for one, was called with 3.
    EXPECT_EQ(Lights().m_uiWinSize, 1u);
    EXPECT_EQ(Panel().m_iNumSequences, 1);
    EXPECT_EQ(Panel().m_iSequenceLength, 5);
    EXPECT_FLOAT_EQ(Lights().m_fSpeed, 0.0f);
}
