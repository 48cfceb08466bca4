// The beacon's and the hack's script side: their method tables in the script
// manager's state, the values the accessors store and answer, the checks on
// self and on argument kinds, "GenerateNewWave" from a script, and the two
// screens' element ids against the names built from their patterns.
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "OvMiniBeaconTestFixture.h"
#include "core/OvStringIdHash.h"
#include "game/minigames/OvMiniGameBindingClasses.h"
#include "game/minigames/Starwake_MiniBeaconBindings.h"
#include "script/LuaBoundObject.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaBindingClass.h"
#include "script/OvLuaTestHelpers.h"
#include "script/lang/lua.h"

namespace
{
// Expands a name pattern holding one integer conversion: "POS%02d" with 3 gives "POS03". The
// result is cut at 63 characters, so longer patterns need a larger buffer.
std::string Numbered(const char* pcFormat, int iNumber)
{
    char acText[64];
    std::snprintf(acText, sizeof(acText), pcFormat, iNumber);
    return acText;
}

// The keys of a binding class's method table that its base class does not have.
std::set<std::string> OwnMethods(lua_State* pState, const OvLuaBindingClass& rClass)
{
    std::set<std::string> base;
    g_MiniGameBaseBindingClass.PushMethodTable(pState);
    // The nil key makes lua_next start from the first entry, with the table just below it on the
    // stack.
    lua_pushnil(pState);
    while (lua_next(pState, -2) != 0)
    {
        // The keys must be strings: lua_tolstring would turn a number key into a string in place,
        // and lua_next could then not find its position.
        base.insert(lua_tolstring(pState, -2, nullptr));
        // Only the value goes; the key stays on top because the next lua_next call continues from
        // it.
        lua_pop(pState, 1);
    }
    // At the end lua_next has popped the last key and pushed nothing, so this pop removes the
    // table and leaves the stack as it was found.
    lua_pop(pState, 1);
    std::set<std::string> own;
    rClass.PushMethodTable(pState);
    lua_pushnil(pState);
    while (lua_next(pState, -2) != 0)
    {
        const std::string key = lua_tolstring(pState, -2, nullptr);
        // "__index" serves the lookup itself and is not a method. A method that reuses a base
        // class name is dropped here as well, so an override would not appear in the result.
        if (key != "__index" && !base.count(key))
            own.insert(key);
        lua_pop(pState, 1);
    }
    lua_pop(pState, 1);
    return own;
}
}  // namespace

// Exposes the fixture's live games to scripts as the globals beacon, hack and nano. Tests write
// through Run and then read either the C++ fields or Answer, so both sides of a binding are
// checked on the same object.
class MiniBeaconBindingsTest : public MiniBeaconHackTest
{
protected:
    void SetUp() override
    {
        MiniBeaconHackTest::SetUp();
        m_pState = m_pLua->GetState();
        LuaPushBoundObject(m_pState, &g_MiniBeaconBindingClass, &Beacon());
        lua_setglobal(m_pState, "beacon");
        LuaPushBoundObject(m_pState, &g_MiniHackBindingClass, &Hack());
        lua_setglobal(m_pState, "hack");
        // nano belongs to neither class under test. It serves as a valid bound object of the wrong
        // kind, and as a place where the new methods must not show up.
        LuaPushBoundObject(m_pState, &g_MiniNanoBindingClass, m_pGames->GetNanoMiniGame());
        lua_setglobal(m_pState, "nano");
    }
    void TearDown() override
    {
        // The globals are cleared and the garbage collected while the Lua state is still up, so
        // these script references are gone before the base fixture tears down.
        for (const char* pcGlobal : {"beacon", "hack", "nano"})
        {
            lua_pushnil(m_pState);
            lua_setglobal(m_pState, pcGlobal);
        }
        m_pLua->CollectGarbage();
        MiniBeaconHackTest::TearDown();
    }
    // An empty string means the text ran without an error; otherwise the error message comes back.
    std::string Run(const std::string& text) { return OvTestRunLua(m_pState, text); }
    // The number a getter answers, called as "object:Getter()".
    double Answer(const std::string& call)
    {
        // For "beacon:GetMaxTimer()" the colon is at 6 and the bracket at 18, which gives "beacon"
        // and the 11 characters of "GetMaxTimer".
        const size_t uiColon = call.find(':');
        const std::string object = call.substr(0, uiColon);
        const std::string method = call.substr(uiColon + 1, call.find('(') - uiColon - 1);
        lua_getglobal(m_pState, object.c_str());
        lua_getfield(m_pState, -1, method.c_str());
        // A colon call passes the object as its first argument, so a copy of it goes above the
        // function. The original stays below and is popped with the result.
        lua_pushvalue(m_pState, -2);
        EXPECT_EQ(lua_pcall(m_pState, 1, 1, 0), 0) << call;
        // The number is read straight from the stack, so no text formatting can round it. If the
        // call failed, the error message sits in the same slot and the two pops still balance.
        const double d = lua_tonumber(m_pState, -1);
        lua_pop(m_pState, 2);
        return d;
    }

    lua_State* m_pState = nullptr;
};

TEST_F(MiniBeaconBindingsTest, EachTableHoldsExactlyItsMethodsInTheListedOrder)
{
    std::vector<std::string> beacon;
    for (const char* pcField : {"TargetFrequency", "TargetAmplitude", "TargetPhaseShift", "FrequencyAllowance",
                                "AmplitudeAllowance", "DangerAmplitude", "WarningAllowance", "PhaseAllowance",
                                "TimerActive", "MaxTimer", "WarningTimer"})
    {
        // Get comes before Set for each field: 11 fields give 22 names, and GenerateNewWave makes
        // 23.
        beacon.push_back(std::string("Get") + pcField);
        beacon.push_back(std::string("Set") + pcField);
    }
    beacon.push_back("GenerateNewWave");
    std::vector<std::string> hack;
    for (const char* pcField : {"NumLives", "NumGlyphs", "MinDelay", "MaxDelay", "GlyphSpeed"})
    {
        hack.push_back(std::string("Get") + pcField);
        hack.push_back(std::string("Set") + pcField);
    }
    ASSERT_EQ(beacon.size(), size_t(OV_MINI_BEACON_METHODS));
    ASSERT_EQ(hack.size(), size_t(OV_MINI_HACK_METHODS));
    // The arrays are compared as vectors, so order counts. The live method tables further down are
    // compared as sets, since a Lua table has no order to check.
    EXPECT_EQ(std::vector<std::string>(g_apcMiniBeaconMethods, g_apcMiniBeaconMethods + OV_MINI_BEACON_METHODS), beacon);
    EXPECT_EQ(std::vector<std::string>(g_apcMiniHackMethods, g_apcMiniHackMethods + OV_MINI_HACK_METHODS), hack);
    EXPECT_EQ(OwnMethods(m_pState, g_MiniBeaconBindingClass), std::set<std::string>(beacon.begin(), beacon.end()));
    EXPECT_EQ(OwnMethods(m_pState, g_MiniHackBindingClass), std::set<std::string>(hack.begin(), hack.end()));
    for (const std::string& name : beacon)
        EXPECT_EQ(Run("assert(type(beacon." + name + ") == 'function')"), "") << name;
    // Had the methods landed in a table shared with the other mini-games, nano would find them
    // too.
    EXPECT_EQ(Run("assert(nano.GetTargetFrequency == nil and nano.GetNumLives == nil)"), "") << "nothing on the others";
}

TEST_F(MiniBeaconBindingsTest, SettersStoreTheScriptsValuesAsTheFieldsKindsAndGettersAnswerThemExactly)
{
    struct FloatCase
    {
        const char* m_pcField;
        // A member pointer lets the loop read the stored field itself, so a setter and getter that
        // are wrong in the same way can't hide each other.
        float Starwake_MiniBeacon::*m_pField;
    };
    const FloatCase floats[] = {{"TargetFrequency", &Starwake_MiniBeacon::m_fTargetFrequency},
                                {"TargetAmplitude", &Starwake_MiniBeacon::m_fTargetAmplitude},
                                {"TargetPhaseShift", &Starwake_MiniBeacon::m_fTargetPhaseShift},
                                {"FrequencyAllowance", &Starwake_MiniBeacon::m_fFrequencyAllowance},
                                {"AmplitudeAllowance", &Starwake_MiniBeacon::m_fAmplitudeAllowance},
                                {"DangerAmplitude", &Starwake_MiniBeacon::m_fDangerAmplitude},
                                {"WarningAllowance", &Starwake_MiniBeacon::m_fWarningAllowance},
                                {"PhaseAllowance", &Starwake_MiniBeacon::m_fPhaseAllowance}};
    for (const FloatCase& c : floats)
    {
        SCOPED_TRACE(c.m_pcField);
        // 0.1 has no exact binary form, so its float and double values differ. With 0.25 they
        // would be equal, and the exactness checks below would prove nothing.
        EXPECT_EQ(Run(std::string("beacon:Set") + c.m_pcField + "(0.1)"), "");
        EXPECT_EQ(Beacon().*c.m_pField, 0.1f);
        const double dAnswer = Answer(std::string("beacon:Get") + c.m_pcField + "()");
        EXPECT_EQ(dAnswer, double(0.1f)) << "the single-precision value, 0.100000001...";
        EXPECT_NE(dAnswer, 0.1);
    }

    struct IntCase
    {
        const char* m_pcCall;
        const char* m_pcGetter;
        // The fields differ in type and belong to two objects, so each is read through a lambda
        // that widens it to double.
        std::function<double()> m_Field;
        double m_dExpected;
    };
    // The values are picked to show the conversion: 2.7 must be cut to 2 where rounding would give
    // 3, -7 must keep its sign, and 1.5 and 6.25 are exact in a float. Note the crossed names: the
    // minimum delay is stored in m_fLastInterval and the maximum in m_fFirstInterval.
    const IntCase ints[] = {
        {"beacon:SetTimerActive(1)", "beacon:GetTimerActive()", [&] { return Beacon().m_bTimerActive; }, 1},
        {"beacon:SetMaxTimer(240)", "beacon:GetMaxTimer()", [&] { return Beacon().m_iMaxTimer; }, 240},
        {"beacon:SetWarningTimer(-7)", "beacon:GetWarningTimer()", [&] { return Beacon().m_iWarningTimer; }, -7},
        {"hack:SetNumLives(2.7)", "hack:GetNumLives()", [&] { return Hack().m_iLives; }, 2},
        {"hack:SetNumGlyphs(9)", "hack:GetNumGlyphs()", [&] { return Hack().m_iSequenceLength; }, 9},
        {"hack:SetMinDelay(1.5)", "hack:GetMinDelay()", [&] { return Hack().m_fLastInterval; }, 1.5},
        {"hack:SetMaxDelay(6.25)", "hack:GetMaxDelay()", [&] { return Hack().m_fFirstInterval; }, 6.25},
        {"hack:SetGlyphSpeed(0.1)", "hack:GetGlyphSpeed()", [&] { return Hack().m_fGlyphSpeed; }, double(0.1f)},
    };
    for (const IntCase& c : ints)
    {
        SCOPED_TRACE(c.m_pcCall);
        EXPECT_EQ(Run(c.m_pcCall), "");
        EXPECT_EQ(c.m_Field(), c.m_dExpected);
        EXPECT_EQ(Answer(c.m_pcGetter), c.m_dExpected);
    }
}

TEST_F(MiniBeaconBindingsTest, GenerateNewWaveFromAScriptDrawsTheGamesNewTarget)
{
    // The draws are used in the order amplitude, frequency, danger, timer, shift. The amplitude
    // draw of 900 ends as 0.65 and the danger draw of 500 as 0.75, which keeps the danger mark
    // above the target.
    ScriptedDraws().assign({900, 500, 500, 999, 0});
    EXPECT_EQ(Run("beacon:GenerateNewWave()"), "");
    // The used-up queue shows that the script call reached the real wave generation and did not
    // merely return without an error.
    EXPECT_TRUE(ScriptedDraws().empty());
    EXPECT_NEAR(Beacon().m_fTargetAmplitude, 0.65f, 0.0015f);
    EXPECT_NEAR(Beacon().m_fDangerAmplitude, 0.75f, 0.0015f);
    EXPECT_EQ(Beacon().m_iMaxTimer, 180);
    EXPECT_FLOAT_EQ(Beacon().m_fTargetPhaseShift, -0.125f);
}

TEST_F(MiniBeaconBindingsTest, AWrongSelfOrAStringForANumberRaisesTheWrappersErrorsAndWritesNothing)
{
    // Known values, different from every value the cases try to write, so that a write slipping
    // past a check shows up at the end.
    Beacon().SetTargetFrequency(0.25f);
    Hack().SetNumLives(3);
    struct Case
    {
        const char* m_pcText;
        const char* m_pcError;
    };
    // The dot form passes self by hand, which allows a bound object of another class ("wrong env")
    // or a plain number ("not userdata"). The colon form passes a correct self, so there the
    // argument's kind is what raises the error.
    const Case cases[] = {
        {"beacon.SetTargetFrequency(nano, 0.5)", "is not a Starwake_MiniBeacon [wrong env]"},
        {"beacon.GetTargetFrequency(hack)", "is not a Starwake_MiniBeacon [wrong env]"},
        {"hack.SetNumLives(beacon, 9)", "is not a Starwake_MiniHack [wrong env]"},
        {"beacon.SetTargetFrequency(12, 0.5)", "is not a Starwake_MiniBeacon [not userdata]"},
        {"hack.GetNumLives(7)", "is not a Starwake_MiniHack [not userdata]"},
        {"beacon:SetTargetFrequency('fast')", "is string but it should be number [float]"},
        {"hack:SetNumLives('many')", "is string but it should be number [int]"},
        {"beacon:SetTimerActive({})", "is table but it should be number [unsigned int]"},
    };
    for (const Case& c : cases)
    {
        const std::string error = Run(c.m_pcText);
        // Only this part of the message is compared. A call that raised nothing returns an empty
        // string and fails here too.
        EXPECT_NE(error.find(c.m_pcError), std::string::npos) << c.m_pcText << ": " << error;
    }
    EXPECT_EQ(Beacon().GetTargetFrequency(), 0.25f);
    EXPECT_EQ(Hack().GetNumLives(), 3);
    // This test never sets the timer flag, so 0 is its starting value, left alone by the rejected
    // table argument.
    EXPECT_EQ(Beacon().GetTimerActive(), 0u);
}

TEST_F(MiniBeaconBindingsTest, ElementIdsAreTheHashesOfTheListedNamesInOrder)
{
    // Each list follows the field order of its id struct, because the comparison at the end goes
    // by position. Repeated names such as "FLASH_START" fill separate fields and must stay in the
    // list twice.
    std::vector<std::string> beacon = {"MINIGAME_OSC", "00", "36", "LEFT", "RIGHT", "MINIGAME_OSC\\OSC", "ANIMIN_START",
                                       "ANIMIN_END", "MINIGAME_OSC\\HILIGHT"};
    // START and END alternate within each number: "HILITE01_START", "HILITE01_END",
    // "HILITE02_START" and so on.
    for (int i = 1; i <= 3; ++i)
        for (const char* pcEnd : {"START", "END"})
            beacon.push_back(Numbered("HILITE%02d_", i) + pcEnd);
    for (const char* pcName :
         {"MINIGAME_OSC\\TIMER_STRING", "MINIGAME_OSC\\TIMER", "FLASH_START", "FLASH_END", "MINIGAME_OSC\\STATUS_LIGHTS",
          "RED_FLASH_START", "RED_FLASH_END", "NONE", "MINIGAME_OSC\\DANGERLINE_BTM_GLOW", "MINIGAME_OSC\\DANGERLINE_BTM",
          "MINIGAME_OSC\\DANGERLINE_TOP_GLOW", "MINIGAME_OSC\\DANGERLINE_TOP", "FLASH_START", "FLASH_END", "OFF",
          "MINIGAME_OSC\\SIGNAL_STRENGTH"})
        beacon.push_back(pcName);
    for (int i = 1; i <= 5; ++i)
        beacon.push_back(Numbered("%02d", i));
    for (const char* pcName :
         {"MINIGAME_OSC\\NOISE", "MINIGAME_OSC\\STATICBAR", "MINIGAME_OSC\\STATIC", "LOOP_START", "LOOP_END"})
        beacon.push_back(pcName);

    std::vector<std::string> hack = {"MINIGAME_VORKAN_HACK", "MINIGAME_VORKAN_HACK\\BTNHILITE_POS"};
    for (int i = 1; i <= 8; ++i)
        hack.push_back(Numbered("POS%02d", i));
    // The texture names are hashed with their extension, as in "glyph_01.tga".
    for (int i = 1; i <= 11; ++i)
        hack.push_back(Numbered("glyph_%02d.tga", i));
    for (int i = 1; i <= 11; ++i)
        hack.push_back(Numbered("MINIGAME_VORKAN_HACK\\GLYPH%02d", i));
    for (int i = 1; i <= 7; ++i)
        hack.push_back(Numbered("MINIGAME_VORKAN_HACK\\BTNGLYPH%02d", i));
    hack.push_back("MINIGAME_VORKAN_HACK\\COMPLETEPIPS");
    for (int i = 1; i <= 10; ++i)
        for (const char* pcEnd : {"START", "END"})
            hack.push_back(Numbered("%02d_", i) + pcEnd);
    for (const char* pcName :
         {"MINIGAME_VORKAN_HACK\\TARGETGLYPH", "KEYFRAME_1", "KEYFRAME_3", "MINIGAME_VORKAN_HACK\\TARGETAREA",
          "WRONG_START", "WRONG_END", "CORRECT_START", "CORRECT_END", "MINIGAME_VORKAN_HACK\\LIGHT", "ALARM_START",
          "LOOP_START", "LOOP_END", "WIN_START", "WIN_END"})
        hack.push_back(pcName);

    std::vector<std::string> controls = {"MINIGAME_OSC\\LEFT_KNOB", "MINIGAME_OSC\\SLIDER", "MINIGAME_OSC\\RIGHT_KNOB"};
    std::vector<std::string> buttons;
    for (int i = 1; i <= 7; ++i)
        buttons.push_back(Numbered("MINIGAME_VORKAN_HACK\\PRESSGLOW_BTN%02d", i));
    buttons.push_back("PRESS_START");
    buttons.push_back("PRESS_END");

    // Drops the struct types so that one loop can check all four tables as plain runs of 32-bit
    // ids.
    struct Table
    {
        const char* m_pcName;
        const void* m_pIds;
        size_t m_uiSize;
        const std::vector<std::string>* m_pNames;
    };
    const Table tables[] = {
        {"beacon", &GetMiniBeaconIds(), sizeof(Starwake_MiniBeaconIds), &beacon},
        {"hack", &GetMiniHackIds(), sizeof(Starwake_MiniHackIds), &hack},
        {"beacon controls", &GetMiniBeaconControlIds(), sizeof(Starwake_MiniBeaconControlIds), &controls},
        {"hack buttons", &GetMiniHackButtonIds(), sizeof(Starwake_MiniHackButtonIds), &buttons},
    };
    for (const Table& t : tables)
    {
        SCOPED_TRACE(t.m_pcName);
        // The beacon list has 41 names, so its struct must be 164 bytes. A field added to a struct
        // without its name here stops the test, and the loop below can't read past the struct's
        // end.
        ASSERT_EQ(t.m_uiSize, t.m_pNames->size() * sizeof(uint32_t));
        const auto* puiIds = static_cast<const uint32_t*>(t.m_pIds);
        // The name is printed with a mismatch. If every id from one point on is wrong, a name has
        // probably been added, dropped or moved there.
        for (size_t i = 0; i < t.m_pNames->size(); ++i)
            EXPECT_EQ(puiIds[i], StringIdHash((*t.m_pNames)[i].c_str())) << (*t.m_pNames)[i];
    }
}
