// The auxiliary library: argument checks and their messages, errors with
// positions, named metatables, references, module registration, the string
// buffer and the loaders.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ScriptRun.h"
#include "script/lang/lauxlib.h"

namespace {

namespace fs = std::filesystem;

int CheckNumber(lua_State *L)
{
    // Strings that read as numbers are accepted too, so '12' comes back as 12.
    lua_pushnumber(L, luaL_checknumber(L, 1));
    return 1;
}

int CheckInteger(lua_State *L)
{
    // The fraction is cut toward zero: 3.7 gives 3 and -3.7 gives -3.
    lua_pushinteger(L, luaL_checkinteger(L, 1));
    return 1;
}

int CheckString(lua_State *L)
{
    size_t len = 0;
    // A number is converted to its text first, which is why str(12) answers the length 2.
    luaL_checklstring(L, 1, &len);
    lua_pushinteger(L, static_cast<lua_Integer>(len));
    return 1;
}

int CheckTable(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    return 0;
}

int CheckAny(lua_State *L)
{
    // Only a missing argument is refused. An explicit nil counts as a value.
    luaL_checkany(L, 1);
    return 0;
}

int CheckOption(lua_State *L)
{
    // The null entry ends the list. The answer is the position counted from zero, so "alpha" gives
    // 0 and the default "beta" gives 1.
    static const char *const options[] = {"alpha", "beta", nullptr};
    lua_pushinteger(L, luaL_checkoption(L, 1, "beta", options));
    return 1;
}

int CheckStack(lua_State *L)
{
    luaL_checkstack(L, luaL_checkint(L, 1), "too many");
    return 0;
}

// optinteger(1, 7), optnumber(2, 1.5), optlstring(3, "dflt") and its length.
int OptionalValues(lua_State *L)
{
    // Starts with a wrong length, so the expected 4 for "dflt" proves that the length is also set
    // when the default is used.
    size_t len = 99;
    // All arguments are read before the first result is pushed. Otherwise a result could land at
    // the index of a missing argument: after optional(nil), a pushed 7 would be at index 2 and be
    // taken for the second argument.
    lua_Integer i = luaL_optinteger(L, 1, 7);
    lua_Number n = luaL_optnumber(L, 2, 1.5);
    const char *s = luaL_optlstring(L, 3, "dflt", &len);
    lua_pushinteger(L, i);
    lua_pushnumber(L, n);
    lua_pushstring(L, s);
    lua_pushinteger(L, static_cast<lua_Integer>(len));
    return 4;
}

int Fail(lua_State *L)
{
    // luaL_error doesn't come back; the return only satisfies the compiler. The position of the
    // calling script line is put in front of the text.
    return luaL_error(L, "failed with %d (%s)", 42, "reason");
}

// A method of "Thing" userdata: self, then a number.
int ThingMethod(lua_State *L)
{
    // The receiver is checked first and as argument 1, so the number is argument 2 here even when
    // the message for a method call counts it as 1.
    luaL_checkudata(L, 1, "Thing");
    lua_pushnumber(L, luaL_checknumber(L, 2));
    return 1;
}

// Gives scripts one global function per check, plus a userdata with a method, so that the tests
// can trigger each message from a line of script.
class AuxLibTest : public ScriptLibTest {
protected:
    void SetUp() override
    {
        // Must come first, because the registrations below need the state that the base class sets
        // up.
        ScriptLibTest::SetUp();
        lua_register(L, "num", CheckNumber);
        lua_register(L, "int", CheckInteger);
        lua_register(L, "str", CheckString);
        lua_register(L, "tab", CheckTable);
        lua_register(L, "any", CheckAny);
        lua_register(L, "opts", CheckOption);
        lua_register(L, "stack", CheckStack);
        lua_register(L, "optional", OptionalValues);
        lua_register(L, "fail", Fail);
        // thing: a userdata of kind "Thing" whose method m is ThingMethod.
        luaL_newmetatable(L, "Thing");
        // The metatable becomes its own "__index", so looking up m in the userdata finds the
        // method stored in the metatable.
        lua_pushvalue(L, -1);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, ThingMethod);
        lua_setfield(L, -2, "m");
        lua_newuserdata(L, 8);
        // The metatable is below the userdata. A copy is pushed for lua_setmetatable to pop,
        // lua_setglobal then pops the userdata, and the final pop removes the metatable, which
        // leaves the stack empty.
        lua_pushvalue(L, -2);
        lua_setmetatable(L, -2);
        lua_setglobal(L, "thing");
        lua_pop(L, 1);
    }
};

TEST_F(AuxLibTest, ChecksAnswerOrRaiseWithTheCallingLineAndTheFunctionName)
{
    struct Case {
        const char *source;
        const char *expected;
    };
    // Each source runs as a chunk named "test", and the expected text holds either its results or
    // the error. Missing arguments and explicit nils are listed separately because the checks
    // report them differently: "no value" against "nil".
    const Case cases[] = {
        {"return num(2.5), num('12'), int(3.7), int(-3.7), str(12)", "2.5, 12, 3, -3, 2"},
        {"return opts('alpha'), opts(), opts(nil)", "0, 1, 1"},
        {"return optional()", "7, 1.5, dflt, 4"},
        {"return optional(nil, 2, 'abc')", "7, 2, abc, 3"},
        {"num('x')", "error: test:1: bad argument #1 to 'num' (number expected, got string)"},
        {"num()", "error: test:1: bad argument #1 to 'num' (number expected, got no value)"},
        {"\n\nint(nil)", "error: test:3: bad argument #1 to 'int' (number expected, got nil)"},
        {"str({})", "error: test:1: bad argument #1 to 'str' (string expected, got table)"},
        {"tab(1)", "error: test:1: bad argument #1 to 'tab' (table expected, got number)"},
        {"any()", "error: test:1: bad argument #1 to 'any' (value expected)"},
        {"optional('x')", "error: test:1: bad argument #1 to 'optional' (number expected, got string)"},
        {"opts('gamma')", "error: test:1: bad argument #1 to 'opts' (invalid option 'gamma')"},
        {"stack(100000)", "error: test:1: stack overflow (too many)"},
        {"local x = 1\nfail()", "error: test:2: failed with 42 (reason)"},
        // Method syntax does not count the receiver.
        {"return thing:m(4)", "4"},
        {"thing:m({})", "error: test:1: bad argument #1 to 'm' (number expected, got table)"},
        {"thing:m()", "error: test:1: bad argument #1 to 'm' (number expected, got no value)"},
        {"local t = {m = thing.m}\nt:m(1)", "error: test:2: calling 'm' on bad self (Thing expected, got table)"},
        // Called as a field, the receiver is an ordinary argument.
        {"thing.m(thing, 'x')", "error: test:1: bad argument #2 to 'm' (number expected, got string)"},
        {"thing.m(newproxy(), 1)", "error: test:1: bad argument #1 to 'm' (Thing expected, got userdata)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Run(c.source), c.expected) << c.source;
}

TEST_F(AuxLibTest, CheckUdataRefusesALightUserdataEvenWithTheNamedMetatable)
{
    // Only the address of this variable is used, as the value of the light userdata.
    static int block = 0;
    lua_pushlightuserdata(L, &block);
    // With the right metatable in place, only the difference between light and full userdata is
    // left as a reason to refuse. Light userdata share one metatable, so this affects all of them
    // in this state.
    luaL_getmetatable(L, "Thing");
    lua_setmetatable(L, -2); // the metatable of every light userdata
    lua_setglobal(L, "light");
    EXPECT_EQ(Run("return thing.m(light, 1)"), "error: test:1: bad argument #1 to 'm' (Thing expected, got userdata)");
}

TEST_F(AuxLibTest, ArgumentErrorsOutsideAScriptCallHaveNoPositionOrName)
{
    // Called from C: no script line, and the function has no name.
    lua_pushcfunction(L, CheckNumber);
    // The function is called with no arguments and by C code, so there is neither a line to report
    // nor a call instruction to take a name from.
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_ERRRUN);
    EXPECT_EQ(ValueText(L, -1), "bad argument #1 to '?' (number expected, got no value)");
    lua_pop(L, 1);
    // No function running at all.
    int status = RunProtected(L, [this] { luaL_argerror(L, 2, "oops"); });
    EXPECT_EQ(status, LUA_ERRRUN);
    EXPECT_EQ(PopMessage(L), "bad argument #2 (oops)");
}

TEST_F(AuxLibTest, ReferencesReuseFreedSlotsLastFreedFirst)
{
    lua_newtable(L);
    int t = lua_gettop(L);
    lua_pushnil(L);
    // A nil uses no slot in the table, so the first real reference below is still 1.
    EXPECT_EQ(luaL_ref(L, t), LUA_REFNIL);
    EXPECT_EQ(lua_gettop(L), t); // the nil was popped
    // Fills the slots 1 to 5 with 101 to 105. The value lies above the table, so -2 has to be
    // resolved before the value is popped.
    for (int i = 1; i <= 5; i++) {
        lua_pushinteger(L, 100 + i);
        EXPECT_EQ(luaL_ref(L, -2), i); // a relative index names the same table
    }
    EXPECT_EQ(lua_gettop(L), t);
    // Freed slots form a chain with the latest at its head: after 3 and then 5 are freed, the next
    // references are 5, then 3, and then the new slot 6.
    luaL_unref(L, t, 3);
    luaL_unref(L, t, 5);
    // Negative references change nothing.
    luaL_unref(L, t, LUA_REFNIL);
    luaL_unref(L, t, LUA_NOREF);
    lua_pushstring(L, "a");
    EXPECT_EQ(luaL_ref(L, t), 5);
    lua_pushstring(L, "b");
    EXPECT_EQ(luaL_ref(L, t), 3);
    lua_pushstring(L, "c");
    EXPECT_EQ(luaL_ref(L, t), 6);
    lua_rawgeti(L, t, 5);
    lua_rawgeti(L, t, 3);
    // Slot 4 was not freed, so it must still hold its 104 after the reuse around it.
    lua_rawgeti(L, t, 4);
    EXPECT_EQ(ValuesText(L, t + 1), "a, b, 104");
    lua_settop(L, 0);

    // In the registry, through its pseudo-index.
    lua_pushstring(L, "kept");
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    ASSERT_GT(ref, 0);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    EXPECT_EQ(ValueText(L, -1), "kept");
    lua_pop(L, 1);
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    lua_pushstring(L, "again");
    // The slot freed just before is handed out again, so the same number comes back. Code that
    // keeps a reference after freeing it would read a stranger's value.
    EXPECT_EQ(luaL_ref(L, LUA_REGISTRYINDEX), ref);
}

TEST_F(AuxLibTest, NamedMetatablesAndMetafields)
{
    EXPECT_EQ(luaL_newmetatable(L, "Kind"), 1);
    // The second call answers 0 but still pushes the existing table, so the stack grows by one
    // either way.
    EXPECT_EQ(luaL_newmetatable(L, "Kind"), 0);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    luaL_getmetatable(L, "Kind");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, 0);

    // A table whose metatable has "__double": a function doubling t.v.
    ASSERT_EQ(Run("global t\nt = setmetatable({v = 21}, {__double = function(self) return self.v * 2 end})"), "");
    // The table is now at index 1 and the nil at index 2. Failed lookups push nothing, which is
    // what keeps the relative indices below valid.
    lua_getglobal(L, "t");
    lua_pushnil(L);
    EXPECT_EQ(luaL_getmetafield(L, -1, "__double"), 0); // nil has no metatable
    EXPECT_EQ(luaL_getmetafield(L, -2, "__missing"), 0);
    EXPECT_EQ(lua_gettop(L), 2);
    // Calls the function with the table itself as the argument and leaves its single result on the
    // stack: 21 * 2 = 42.
    EXPECT_EQ(luaL_callmeta(L, -2, "__double"), 1);
    EXPECT_EQ(ValueText(L, -1), "42");
    EXPECT_EQ(luaL_callmeta(L, 1, "__missing"), 0);
    EXPECT_EQ(lua_gettop(L), 3);
}

int RegisteredF(lua_State *L)
{
    lua_pushstring(L, "f");
    return 1;
}

int RegisteredG(lua_State *L)
{
    lua_pushstring(L, "g");
    return 1;
}

// The entry with the null name ends the list; without it the registration would read past the
// array.
const luaL_Reg kFunctions[] = {{"f", RegisteredF}, {"g", RegisteredG}, {nullptr, nullptr}};

TEST_F(AuxLibTest, RegisterBuildsDottedModulesAndRecordsThemAsLoaded)
{
    // Runs protected because a name conflict raises an error. The module table is left on the
    // stack at index 1 and is compared below.
    ASSERT_EQ(RunProtected(L, [this] { luaL_register(L, "pkg.sub", kFunctions); }), 0);
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(Run("return type(pkg), pkg.sub.f(), pkg.sub.g()"), "table, f, g");
    luaL_findtable(L, LUA_REGISTRYINDEX, "_LOADED", 1);
    // The whole dotted name is one key in this table, not a path to walk.
    lua_getfield(L, -1, "pkg.sub");
    EXPECT_TRUE(lua_rawequal(L, -1, 1));
    lua_settop(L, 0);

    // Registering again answers the loaded table, even when the global moved.
    ASSERT_EQ(Run("pkg = nil"), "");
    // The module is found among the loaded ones, so the global path is not built again, and pkg
    // stays nil.
    ASSERT_EQ(RunProtected(L, [this] { luaL_register(L, "pkg.sub", kFunctions); }), 0);
    EXPECT_EQ(lua_type(L, -1), LUA_TTABLE);
    EXPECT_EQ(Run("return rawget(_G, 'pkg')"), "nil");
    lua_settop(L, 0);

    // A null name fills the table on the top.
    lua_newtable(L);
    // No name is looked up or recorded here, so the table has to be on the stack already, and it
    // stays there.
    luaL_register(L, nullptr, kFunctions);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_getfield(L, 1, "g");
    EXPECT_EQ(lua_type(L, -1), LUA_TFUNCTION);
    lua_settop(L, 0);

    // A first part that holds a number.
    ASSERT_EQ(Run("global n\nn = 5"), "");
    // The global n holds 5, so no table "sub" can be created inside it.
    EXPECT_EQ(RunProtected(L, [this] { luaL_register(L, "n.sub", kFunctions); }), LUA_ERRRUN);
    EXPECT_EQ(PopMessage(L), "name conflict for module 'n.sub'");
}

TEST_F(AuxLibTest, FindTableWalksBuildsAndStopsAtNonTables)
{
    ASSERT_EQ(Run("global a\na = {b = 5}"), "");
    // A failed walk answers the rest of the name, from the first part that holds something other
    // than a table. Here a.b is 5, so "b.c" comes back and nothing is pushed.
    EXPECT_STREQ(luaL_findtable(L, LUA_GLOBALSINDEX, "a.b.c", 0), "b.c");
    EXPECT_EQ(lua_gettop(L), 0);
    // A null answer means success. Both missing levels are created, and the last one is left on
    // the stack.
    EXPECT_EQ(luaL_findtable(L, LUA_GLOBALSINDEX, "a.x.y", 4), nullptr);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_getglobal(L, "a");
    lua_getfield(L, -1, "x");
    lua_getfield(L, -1, "y");
    EXPECT_TRUE(lua_rawequal(L, 1, -1)); // the table it left is the one it built
    lua_settop(L, 0);
    EXPECT_EQ(Run("return type(a.x.y)"), "table");
}

TEST_F(AuxLibTest, GsubReplacesEveryNonOverlappingOccurrence)
{
    struct Case {
        const char *s, *p, *r, *expected;
    };
    // The search goes from left to right and continues after each match, so "aaa" becomes "b" plus
    // the remaining "a". The pattern is plain text: a dot matches only a dot. An empty pattern
    // changes nothing.
    const Case cases[] = {
        {"a.b.c", ".", "/", "a/b/c"}, {"abc", ".", "/", "abc"}, {"aaaa", "aa", "b", "bb"}, {"aaa", "aa", "b", "ba"},
        {"", ".", "/", ""},           {"x.y", ".", "", "xy"},   {"a.b", "", "/", "a.b"},
    };
    for (const Case &c : cases) {
        const char *result = luaL_gsub(L, c.s, c.p, c.r);
        // The result points into the string on the top of the stack, so it must be read before the
        // pop, after which the string may be collected.
        EXPECT_STREQ(result, c.expected) << c.s << " " << c.p;
        EXPECT_EQ(ValueText(L, -1), c.expected);
        lua_pop(L, 1);
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

// While a buffer is being filled, its finished pieces lie on the stack, so the height above the
// base shows how many there are. Merging them must keep that number small.
TEST_F(AuxLibTest, BufferOfSingleBytesEndsAsOneStringWithFewPieces)
{
    lua_pushstring(L, "below"); // the buffer must leave this alone
    int base = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    int most = 0;
    for (int i = 0; i < 10000; i++) {
        // The alphabet repeats every 26 characters, so pieces that were lost or joined in the
        // wrong order would generally shift the letters and fail the comparison below.
        luaL_addchar(&b, static_cast<char>('a' + i % 26));
        int pieces = lua_gettop(L) - base;
        most = pieces > most ? pieces : most;
    }
    EXPECT_LE(most, 9);
    EXPECT_GE(most, 2); // it did flush
    // Joins all pieces and the unflushed rest into one string, which replaces the pieces on the
    // stack.
    luaL_pushresult(&b);
    ASSERT_EQ(lua_gettop(L), base + 1);
    size_t len = 0;
    const char *s = lua_tolstring(L, -1, &len);
    ASSERT_EQ(len, 10000u);
    bool same = true;
    for (int i = 0; i < 10000; i++)
        same = same && s[i] == static_cast<char>('a' + i % 26);
    EXPECT_TRUE(same);
    EXPECT_EQ(ValueText(L, base), "below");
}

TEST_F(AuxLibTest, BufferMixesValuesStringsAndPreparedSpace)
{
    int base = lua_gettop(L);
    std::string expected;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    int most = 0;
    // The peak is sampled between operations, since the pieces may be merged again by the next
    // one.
    auto note = [&] {
        int pieces = lua_gettop(L) - base;
        most = pieces > most ? pieces : most;
    };
    // The sizes cover an empty piece, very short ones and ones of several thousand bytes, so that
    // values are added to a buffer in many states of filling.
    const size_t sizes[] = {0, 1, 1023, 1024, 1025, 5000, 3, 2048, 7, 1};
    for (int round = 0; round < 4; round++) {
        for (size_t size : sizes) {
            // The letter depends on both size and round, so neighbouring sizes differ: in the
            // first round 1023 gives 'J' and 1024 gives 'K'.
            std::string piece(size, static_cast<char>('A' + (size + round) % 26));
            lua_pushlstring(L, piece.data(), piece.size());
            // Takes the value from the top of the stack. It must be pushed right before this call,
            // directly above the buffer's own pieces.
            luaL_addvalue(&b);
            expected += piece;
            note();
            luaL_addstring(&b, "-");
            expected += "-";
            note();
        }
        lua_pushnumber(L, 2.5); // a number is appended as its text
        luaL_addvalue(&b);
        expected += "2.5";
        std::string large(3000, 'z');
        luaL_addlstring(&b, large.data(), large.size());
        expected += large;
        note();
        // Gives room for LUAL_BUFFERSIZE bytes. They only become part of the result once
        // luaL_addsize reports them, and no other buffer call may come in between.
        char *space = luaL_prepbuffer(&b);
        for (int i = 0; i < LUAL_BUFFERSIZE; i++)
            space[i] = static_cast<char>('0' + i % 10);
        luaL_addsize(&b, LUAL_BUFFERSIZE);
        for (int i = 0; i < LUAL_BUFFERSIZE; i++)
            expected += static_cast<char>('0' + i % 10);
        note();
    }
    luaL_pushresult(&b);
    EXPECT_LE(most, 9);
    ASSERT_EQ(lua_gettop(L), base + 1);
    // A plain truth check, so a failure doesn't print two very long strings.
    EXPECT_TRUE(ValueText(L, -1) == expected);

    // Nothing appended: the empty string.
    luaL_buffinit(L, &b);
    // The same buffer variable can be used again after luaL_buffinit, and an empty buffer still
    // pushes a string.
    luaL_pushresult(&b);
    EXPECT_EQ(lua_objlen(L, -1), 0u);
    EXPECT_EQ(lua_type(L, -1), LUA_TSTRING);
}

// Temporary files in a folder of their own, removed afterwards.
class AuxLibFileTest : public AuxLibTest {
protected:
    void SetUp() override
    {
        AuxLibTest::SetUp();
        // Has to be a writable array, because mkdtemp replaces the X characters in place with the
        // name it chose.
        char pattern[] = "/tmp/ovauxXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }

    void TearDown() override
    {
        // With an error code the removal doesn't throw, so the base class is still torn down if a
        // file can't be removed.
        std::error_code ec;
        fs::remove_all(dir, ec);
        AuxLibTest::TearDown();
    }

    std::string Write(const std::string &name, const std::string &content)
    {
        // Binary mode writes the bytes unchanged. The stream is closed when the function returns,
        // so the content is in the file before a loader opens it.
        std::string path = (dir / name).string();
        std::ofstream out(path, std::ios::binary);
        out << content;
        return path;
    }

    fs::path dir;
};

TEST_F(AuxLibFileTest, LoadFileSkipsAHashLineButKeepsItsLineNumbers)
{
    std::string ok = Write("ok.lua", "#!/usr/bin/env starwake\nreturn 5, ...");
    EXPECT_EQ(luaL_loadfile(L, ok.c_str()), 0);
    EXPECT_EQ(lua_gettop(L), 1);
    // The file runs as a function with variable arguments, so the value passed here comes back
    // through "..." after the 5.
    lua_pushstring(L, "arg");
    ASSERT_EQ(lua_pcall(L, 1, LUA_MULTRET, 0), 0);
    EXPECT_EQ(ValuesText(L, 1), "5, arg");
    lua_settop(L, 0);

    std::string bad = Write("syntax.lua", "# comment line\nlocal x = 1\nlocal y = = 2\n");
    EXPECT_EQ(luaL_loadfile(L, bad.c_str()), LUA_ERRSYNTAX);
    EXPECT_NE(ValueText(L, -1).find("syntax.lua:3:"), std::string::npos) << ValueText(L, -1);
    lua_settop(L, 0);

    std::string runtime = Write("runtime.lua", "#\n\nerror('boom')\n");
    EXPECT_EQ(luaL_dofile(L, runtime.c_str()), 1);
    std::string msg = ValueText(L, -1);
    // Compares only the end of the message, because the start contains the temporary folder's
    // name.
    EXPECT_EQ(msg.substr(msg.size() - std::string("runtime.lua:3: boom").size()), "runtime.lua:3: boom") << msg;
    lua_settop(L, 0);

    // A "#" line alone is an empty chunk.
    std::string only = Write("only.lua", "#!nothing else");
    // The file ends without a line break, so skipping the line has to stop at the end of the file
    // as well.
    EXPECT_EQ(luaL_dofile(L, only.c_str()), 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(AuxLibFileTest, LoadFileHandsBinaryChunksToTheBinaryReader)
{
    // Until the binary reader exists it refuses every chunk with "bad
    // header"; the parser would instead complain about the bytes.
    for (const char *content : {"\x1bLua\x51 rest", "#!/bin/sh\n\x1bLua\x51 rest"}) {
        // The second content has the signature after a "#" line, so the choice between the two
        // readers must depend on the first byte after the skipped line.
        std::string path = Write("bin.luac", content);
        EXPECT_EQ(luaL_loadfile(L, path.c_str()), LUA_ERRSYNTAX);
        EXPECT_NE(ValueText(L, -1).find("bad header"), std::string::npos) << ValueText(L, -1);
        lua_settop(L, 0);
    }
}

TEST_F(AuxLibFileTest, FileProblemsAnswerStatusSevenWithTheSystemText)
{
    std::string missing = (dir / "missing.lua").string();
    lua_pushstring(L, "below");
    EXPECT_EQ(luaL_loadfile(L, missing.c_str()), LUA_ERRFILE);
    // Fixes the number itself, so that a renumbering of the status codes is noticed.
    EXPECT_EQ(LUA_ERRFILE, 7);
    // The message is pushed above the string that was there before, and nothing else is left
    // behind.
    EXPECT_EQ(lua_gettop(L), 2);
    std::string prefix = "cannot open " + missing + ": ";
    std::string msg = ValueText(L, -1);
    EXPECT_EQ(msg.substr(0, prefix.size()), prefix);
    // Some system text has to follow the prefix, but its wording depends on the platform and isn't
    // compared.
    EXPECT_GT(msg.size(), prefix.size());
    lua_settop(L, 0);

    // A folder opens but cannot be read.
    EXPECT_EQ(luaL_loadfile(L, dir.c_str()), LUA_ERRFILE);
    EXPECT_EQ(lua_gettop(L), 1);
    prefix = "cannot read " + dir.string() + ": ";
    EXPECT_EQ(ValueText(L, -1).substr(0, prefix.size()), prefix);
    lua_settop(L, 0);

    // luaL_dofile answers 1 for any failure, so the status 7 is not visible through it.
    EXPECT_EQ(luaL_dofile(L, missing.c_str()), 1);
}

TEST_F(AuxLibTest, LoadBufferAndLoadString)
{
    // An empty block is an empty chunk: a function that returns nothing.
    ASSERT_EQ(luaL_loadbuffer(L, "", 0, "=empty"), 0);
    ASSERT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), 0);
    EXPECT_EQ(lua_gettop(L), 0);

    // The length is 12, which ends the chunk right after "return 1 + 2". The word behind it would
    // be a syntax error if it were read.
    ASSERT_EQ(luaL_loadbuffer(L, "return 1 + 2 trailing", 12, "=part"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_EQ(ValueText(L, -1), "3");
    lua_settop(L, 0);

    // The text itself names the chunk.
    EXPECT_EQ(luaL_loadstring(L, "return 1 +"), LUA_ERRSYNTAX);
    // Searching backwards from position 0 can only match at the start, so this checks the prefix
    // without fixing the parser's wording.
    EXPECT_EQ(ValueText(L, -1).rfind("[string \"return 1 +\"]:1:", 0), 0u) << ValueText(L, -1);
    lua_settop(L, 0);

    EXPECT_EQ(luaL_dostring(L, "return 'done'"), 0);
    EXPECT_EQ(ValueText(L, -1), "done");
    // Level 0 tells error to add no position, so the message is exactly "x".
    EXPECT_EQ(luaL_dostring(L, "error('x', 0)"), 1);
    EXPECT_EQ(ValueText(L, -1), "x");
}

} // namespace
