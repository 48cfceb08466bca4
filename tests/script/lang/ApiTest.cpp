/*
 * Exercises the C interface of the script runtime directly on a lua_State, without going through a
 * library. Most checks push values, call one function and then read both its answer and the stack
 * height, so leftover or missing values show up as wrong indices; many reset the stack with
 * lua_settop before the next step. Calls that raise go through Protected, which turns the error
 * into a string, while misuse that ends the process is checked with death tests. Some tests also
 * look into internal records such as the call record, the closures and the collector's state.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "ScriptRun.h"
#include "script/lang/lgc.h"
#include "script/lang/lua.h"

namespace {

class ApiTest : public ScriptRunTest {
protected:
    // Runs fn protected; answers "" or the error message it raised.
    std::string Protected(const std::function<void()> &fn)
    {
        // The height is restored afterwards, so the error message and values that fn pushed are
        // dropped. A value that fn replaces in place stays, which the clone test relies on.
        int top = lua_gettop(L);
        int status = RunProtected(L, fn);
        std::string out = status == 0 ? "" : ValueText(L, -1);
        lua_settop(L, top);
        return out;
    }
};

// ---- indices ----

TEST_F(ApiTest, AbsIndexTurnsOnlyRelativeIndicesAbsolute)
{
    // With three values on the stack, -1 becomes 3 + (-1) + 1 = 3 and -3 becomes 1. A positive
    // index such as 5 stays as it is even though it lies above the top, and so do the
    // pseudo-indices.
    lua_pushnil(L);
    lua_pushnil(L);
    lua_pushnil(L);
    const struct {
        int idx;
        int expected;
    } cases[] = {{-1, 3},
                 {-3, 1},
                 {2, 2},
                 {5, 5},
                 {LUA_REGISTRYINDEX, LUA_REGISTRYINDEX},
                 {LUA_ENVIRONINDEX, LUA_ENVIRONINDEX},
                 {LUA_GLOBALSINDEX, LUA_GLOBALSINDEX},
                 {lua_upvalueindex(2), lua_upvalueindex(2)}};
    for (const auto &c : cases)
        EXPECT_EQ(lua_absindex(L, c.idx), c.expected) << c.idx;
}

int UpvalueTypes(lua_State *L)
{
    // The two pushes below put the top at 2, so index 3 still refers to no value when its type is
    // read.
    lua_pushinteger(L, lua_type(L, lua_upvalueindex(1)));
    lua_pushinteger(L, lua_type(L, lua_upvalueindex(2)));
    lua_pushinteger(L, lua_type(L, 3)); // above the top, inside the frame
    return 3;
}

TEST_F(ApiTest, AcceptableIndicesThatReferToNoValueAreNone)
{
    lua_pushnumber(L, 1);
    EXPECT_EQ(lua_type(L, 2), LUA_TNONE);
    EXPECT_EQ(lua_type(L, LUA_MINSTACK), LUA_TNONE);
    EXPECT_STREQ(lua_typename(L, LUA_TNONE), "no value");
    EXPECT_TRUE(lua_isnoneornil(L, 2));
    EXPECT_EQ(lua_tostring(L, 2), nullptr);
    EXPECT_EQ(lua_tonumber(L, 2), 0);
    EXPECT_EQ(lua_lessthan(L, 1, 2), 0);
    EXPECT_EQ(lua_rawequal(L, 2, 2), 0);

    // The boolean is popped into the closure as its single upvalue, so upvalue index 1 exists and
    // index 2 does not.
    lua_pushboolean(L, 1);
    lua_pushcclosure(L, UpvalueTypes, 1);
    lua_call(L, 0, 3);
    EXPECT_EQ(lua_tointeger(L, -3), LUA_TBOOLEAN);
    EXPECT_EQ(lua_tointeger(L, -2), LUA_TNONE); // beyond the closure's count
    EXPECT_EQ(lua_tointeger(L, -1), LUA_TNONE);
}

TEST_F(ApiTest, CheckStackGrantsUpToEightThousandSlots)
{
    // The limit is a pointer into the stack. It can be compared after the refused and the empty
    // requests because these don't move the stack, but it must not be used once the larger request
    // below has been granted.
    CallRecord *ci = L->ci;
    StkId limit = ci->top;
    int size = L->stacksize;
    EXPECT_EQ(lua_checkstack(L, 8001), 0);
    EXPECT_EQ(ci->top, limit);
    EXPECT_EQ(L->stacksize, size);
    EXPECT_EQ(lua_checkstack(L, 0), 1);
    EXPECT_EQ(lua_checkstack(L, -5), 1);
    EXPECT_EQ(ci->top, limit);

    // The count includes what the frame already holds: 7990 values plus 10 make 8000, which is
    // still granted, while 11 more are refused.
    ASSERT_EQ(lua_checkstack(L, 7990), 1);
    for (int i = 0; i < 7990; i++)
        lua_pushinteger(L, i);
    EXPECT_EQ(lua_tointeger(L, -1), 7989);
    EXPECT_EQ(lua_checkstack(L, 10), 1);
    EXPECT_EQ(lua_checkstack(L, 11), 0); // the frame would hold 8001 values
    lua_settop(L, 0);
}

// ---- the additions of this runtime ----

int CloneArgument(lua_State *L)
{
    // Cuts the frame to exactly one value, nil if no argument was given, because the clone works
    // on the top of the stack and replaces it there.
    lua_settop(L, 1);
    lua_clonelclosure(L);
    return 1;
}

TEST_F(ApiTest, CloneLClosureCopiesAScriptFunctionOnly)
{
    lua_newtable(L);
    // No script function is calling here, so the message has no position in front. The next test
    // covers the case where it has one.
    EXPECT_EQ(Protected([&] { lua_clonelclosure(L); }), "clonelclosure: not a function");
    lua_settop(L, 0);
    lua_pushcfunction(L, CloneArgument);
    EXPECT_EQ(Protected([&] { lua_clonelclosure(L); }), "clonelclosure: is a C function");
    lua_settop(L, 0);

    ASSERT_EQ(LoadSource(L, "return 7"), 0);
    Closure *original = clvalue(L->top - 1);
    // The copy takes the place of this duplicate, so the original stays at index 1 and the height
    // stays 2.
    lua_pushvalue(L, -1);
    ASSERT_EQ(Protected([&] { lua_clonelclosure(L); }), "");
    Closure *copy = clvalue(L->top - 1);
    EXPECT_EQ(lua_gettop(L), 2);
    EXPECT_NE(copy, original);
    // The two closures share one prototype and start with the same environment, yet they are
    // different objects and compare unequal.
    EXPECT_EQ(copy->l.p, original->l.p);
    EXPECT_EQ(copy->l.env, original->l.env);
    EXPECT_EQ(lua_rawequal(L, 1, 2), 0);

    // A new environment for the copy leaves the original's alone.
    lua_newtable(L);
    EXPECT_EQ(lua_setfenv(L, 2), 1);
    EXPECT_NE(copy->l.env, original->l.env);
    // Calls the copy, which is on the top after lua_setfenv popped the table. Its code needs no
    // globals, so the empty environment does no harm.
    lua_call(L, 0, 1);
    EXPECT_EQ(ValueText(L, -1), "7");
    lua_settop(L, 0);
}

TEST_F(ApiTest, CloneErrorsCarryThePositionOfTheCallingScript)
{
    lua_register(L, "clone", CloneArgument);
    // The failing call is on the second line of the source, and that is the line the message has
    // to name.
    EXPECT_EQ(Run("local t = {}\nclone(t)"), "error: test:2: clonelclosure: not a function");
    EXPECT_EQ(Run("clone(clone)"), "error: test:1: clonelclosure: is a C function");
    EXPECT_EQ(Run("local f = function() return 3 end\nlocal g = clone(f)\nreturn g ~= f, g()"), "true, 3");
}

// Expects ud to point to a std::string. The test only compares the address of this function and
// doesn't print anything through it.
void PrintInto(void *ud, const char *text)
{
    *static_cast<std::string *>(ud) += text;
}

TEST_F(ApiTest, ThePrintHookIsStoredAndFetchedWithItsUserData)
{
    // The user data pointer is optional: a null one just means that the caller doesn't want it.
    EXPECT_EQ(lua_getprintfunc(L, nullptr), nullptr);
    std::string out;
    lua_setprintfunc(L, PrintInto, &out);
    EXPECT_EQ(lua_getprintfunc(L, nullptr), PrintInto);
    void *ud = nullptr;
    EXPECT_EQ(lua_getprintfunc(L, &ud), PrintInto);
    EXPECT_EQ(ud, &out);
    lua_setprintfunc(L, nullptr, nullptr);
    // Starts from a non-null value, so that the null found afterwards must have been written by
    // the getter.
    ud = &out;
    EXPECT_EQ(lua_getprintfunc(L, &ud), nullptr);
    EXPECT_EQ(ud, nullptr);
}

// ---- stated behaviours ----

int ReplaceEnvironmentThenMakeClosure(lua_State *L)
{
    // The lua_replace below pops its value, so a copy is pushed and the argument itself stays at
    // index 1.
    lua_pushvalue(L, 1);
    lua_replace(L, LUA_ENVIRONINDEX);
    lua_pushcfunction(L, ReplaceEnvironmentThenMakeClosure);
    lua_getfenv(L, -1);
    lua_newuserdata(L, 8);
    lua_getfenv(L, -1);
    // Takes the userdata out from between the two environments, which leaves them as the top two
    // values to return.
    lua_remove(L, -2);
    return 2; // the environments of the new closure and the new userdata
}

TEST_F(ApiTest, NewClosuresAndUserdataTakeTheCurrentEnvironment)
{
    // At the base level no function is running whose environment could be replaced, so the
    // assignment raises an error.
    EXPECT_EQ(Protected([&] {
                  lua_newtable(L);
                  lua_replace(L, LUA_ENVIRONINDEX);
              }),
              "no calling environment");

    // At the base level: the thread's globals.
    lua_pushcfunction(L, ReplaceEnvironmentThenMakeClosure);
    lua_getfenv(L, -1);
    EXPECT_EQ(lua_topointer(L, -1), hvalue(gt(L)));
    lua_newuserdata(L, 1);
    // A new userdata has no metatable. Nothing is pushed in that case, so -1 still names the
    // userdata on the next line.
    EXPECT_EQ(lua_getmetatable(L, -1), 0);
    lua_getfenv(L, -1);
    EXPECT_EQ(lua_topointer(L, -1), hvalue(gt(L)));
    lua_settop(L, 1);

    // Inside a C function whose environment was replaced: that table.
    lua_newtable(L);
    const void *env = lua_topointer(L, -1);
    lua_call(L, 1, 2);
    EXPECT_EQ(lua_topointer(L, -2), env);
    EXPECT_EQ(lua_topointer(L, -1), env);
    lua_settop(L, 0);
}

TEST_F(ApiTest, HugeUserdataAreRefusedAsTooBig)
{
    // SIZE_MAX matters because adding any header size to it would wrap around to a small number.
    // The check has to come before that addition.
    const size_t sizes[] = {static_cast<size_t>(4294967274u), static_cast<size_t>(4294967295u), SIZE_MAX};
    for (size_t size : sizes)
        EXPECT_EQ(Protected([&] { lua_newuserdata(L, size); }), "memory allocation error: block too big") << size;
    for (const auto &request : alloc.log)
        EXPECT_LT(request.nsize, static_cast<size_t>(4294967274u)); // refused before asking
}

// Counts its calls through ud. It answers 0, which tells a dump to go on writing.
int WriterCalled(lua_State *, const void *, size_t, void *ud)
{
    ++*static_cast<int *>(ud);
    return 0;
}

TEST_F(ApiTest, StatedBehavioursOfTheInterface)
{
    // pushthread answers whether the thread is the main one.
    EXPECT_EQ(lua_pushthread(L), 1);
    // The new thread is kept alive by its place on this stack, so it must not be used after the
    // lua_settop below.
    lua_State *co = lua_newthread(L);
    EXPECT_EQ(lua_pushthread(co), 0);
    lua_settop(L, 0);

    // setfenv on a value that has no environment answers 0 and pops the table.
    lua_pushnumber(L, 3);
    lua_newtable(L);
    EXPECT_EQ(lua_setfenv(L, 1), 0);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);

    // A null chunk name reads "?".
    StringReader reader{"return 1", 8, 0};
    ASSERT_EQ(lua_load(L, StringReader::Read, &reader, nullptr), 0);
    EXPECT_STREQ(getstr(clvalue(L->top - 1)->l.p->source), "?");

    // dump answers 1 without writing for anything but a script function.
    int writes = 0;
    lua_pushcfunction(L, CloneArgument);
    EXPECT_EQ(lua_dump(L, WriterCalled, &writes), 1);
    lua_pushnumber(L, 1);
    EXPECT_EQ(lua_dump(L, WriterCalled, &writes), 1);
    EXPECT_EQ(writes, 0);
    // The loaded chunk, the C function and the number: lua_dump popped none of them.
    EXPECT_EQ(lua_gettop(L), 3);
    lua_settop(L, 0);

    // Conversions and the small operations.
    lua_pushnumber(L, -3.7);
    // The conversion cuts toward zero, so -3.7 gives -3 and not -4.
    EXPECT_EQ(lua_tointeger(L, -1), -3);
    EXPECT_EQ(lua_objlen(L, -1), 4u); // "-3.7", converted in place
    EXPECT_EQ(lua_type(L, -1), LUA_TSTRING);
    // Joining zero values pushes an empty string. Joining one value leaves it untouched, which is
    // why the 5 below is still a number.
    lua_concat(L, 0);
    EXPECT_EQ(ValueText(L, -1), "");
    lua_pushnumber(L, 5);
    lua_concat(L, 1);
    EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER);
    lua_pushstring(L, nullptr);
    EXPECT_EQ(lua_type(L, -1), LUA_TNIL);
    EXPECT_EQ(lua_toboolean(L, -1), 0);
    lua_settop(L, 0);
}

TEST_F(ApiTest, XMoveCarriesValuesBetweenThreadsInOrder)
{
    lua_State *co = lua_newthread(L);
    lua_pushinteger(L, 1);
    lua_pushinteger(L, 2);
    // Both integers leave this stack, so only the thread itself remains at index 1.
    lua_xmove(L, co, 2);
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(ValuesText(co, 1), "1, 2");
    lua_xmove(co, co, 2); // the same thread: nothing
    EXPECT_EQ(lua_gettop(co), 2);
    lua_settop(L, 0);
}

TEST_F(ApiTest, UpvaluesAreNamedByTheirFunctionKind)
{
    lua_pushinteger(L, 10);
    lua_pushinteger(L, 20);
    lua_pushcclosure(L, CloneArgument, 2);
    // Upvalues of a C function have no names, so an empty string means success and a null pointer
    // means that there is no such upvalue.
    EXPECT_STREQ(lua_getupvalue(L, 1, 2), "");
    EXPECT_EQ(ValueText(L, -1), "20");
    lua_pushstring(L, "x");
    EXPECT_STREQ(lua_setupvalue(L, 1, 1), "");
    // The 20 fetched above is still at index 2, while the "x" was popped by the assignment.
    EXPECT_EQ(lua_gettop(L), 2);
    EXPECT_STREQ(lua_getupvalue(L, 1, 1), "");
    EXPECT_EQ(ValueText(L, -1), "x");
    EXPECT_EQ(lua_getupvalue(L, 1, 3), nullptr);
    EXPECT_EQ(lua_getupvalue(L, 1, 0), nullptr);
    EXPECT_EQ(lua_getupvalue(L, 2, 1), nullptr); // not a function
    lua_settop(L, 0);

    ASSERT_EQ(Run("local a, b = 1, 2\nglobal f\nf = function() return a + b end"), "");
    lua_getglobal(L, "f");
    EXPECT_STREQ(lua_getupvalue(L, 1, 1), "a");
    EXPECT_STREQ(lua_getupvalue(L, 1, 2), "b");
    EXPECT_EQ(ValuesText(L, 2), "1, 2");
    lua_settop(L, 1);
    EXPECT_EQ(lua_getupvalue(L, 1, 3), nullptr);
    // The new value goes into b, so the call computes 1 + 40 = 41. This shows that the function
    // sees the change.
    lua_pushinteger(L, 40);
    EXPECT_STREQ(lua_setupvalue(L, 1, 2), "b");
    lua_call(L, 0, 1);
    EXPECT_EQ(ValueText(L, -1), "41");
    lua_settop(L, 0);
}

// ---- the collector's controls ----

TEST_F(ApiTest, GcOptionsFollowTheirTable)
{
    // Stopping works by raising the threshold out of reach. Restarting sets it to the bytes in
    // use, so a collection is due again at once.
    EXPECT_EQ(lua_gc(L, LUA_GCSTOP, 0), 0);
    EXPECT_EQ(g()->GCthreshold, 4294967293u);
    EXPECT_EQ(lua_gc(L, LUA_GCRESTART, 0), 0);
    EXPECT_EQ(g()->GCthreshold, g()->totalbytes);

    // The two answers together give the exact size: 70000 bytes would read as 68 and 368, since 68
    // * 1024 + 368 = 70000.
    EXPECT_EQ(lua_gc(L, LUA_GCCOUNT, 0), static_cast<int>(g()->totalbytes / 1024));
    EXPECT_EQ(lua_gc(L, LUA_GCCOUNTB, 0), static_cast<int>(g()->totalbytes % 1024));
    EXPECT_EQ(lua_getgccount(L), lua_gc(L, LUA_GCCOUNT, 0));

    // The setters answer the previous value, so each second call both checks the first and puts
    // the old setting back.
    EXPECT_EQ(lua_gc(L, LUA_GCSETPAUSE, 150), 200);
    EXPECT_EQ(lua_gc(L, LUA_GCSETPAUSE, 200), 150);
    EXPECT_EQ(lua_gc(L, LUA_GCSETSTEPMUL, 400), 200);
    EXPECT_EQ(g()->gcstepmul, 400);
    EXPECT_EQ(lua_gc(L, LUA_GCSETSTEPMUL, 200), 400);

    for (int unknown : {-1, 8, 100})
        EXPECT_EQ(lua_gc(L, unknown, 0), -1) << unknown;
}

TEST_F(ApiTest, GcCollectFreesGarbageAndAStepOfZeroDoesWork)
{
    // Keeps the automatic collector from freeing the loop's tables before they are measured.
    lua_gc(L, LUA_GCSTOP, 0);
    size_t before = alloc.liveBytes;
    ASSERT_EQ(Run("for i = 1, 200 do local t = {i, i} end"), "");
    ASSERT_GT(alloc.liveBytes, before + 200 * sizeof(TableObject));
    EXPECT_EQ(lua_gc(L, LUA_GCCOLLECT, 0), 0);
    EXPECT_EQ(g()->gcstate, GCSpause);
    EXPECT_LT(alloc.liveBytes, before + 200 * sizeof(TableObject));

    // One step from the pause at least starts a cycle.
    ASSERT_EQ(g()->gcstate, GCSpause);
    int ended = lua_gc(L, LUA_GCSTEP, 0);
    // Either the step completed a whole cycle and answered 1, or it left the collector somewhere
    // inside one.
    EXPECT_TRUE(ended == 1 || g()->gcstate != GCSpause);
    // A large request finishes the cycle and says so.
    EXPECT_EQ(lua_gc(L, LUA_GCSTEP, 100000), 1);
    EXPECT_EQ(g()->gcstate, GCSpause);
}

// ---- misuse is fatal ----

// The text as a regular expression that matches it literally.
std::string Literal(const std::string &text)
{
    std::string out;
    for (char c : text) {
        // The backslash is in the set as well. As an example, "-(idx+1)" becomes "-\(idx\+1\)".
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            out += '\\';
        out += c;
    }
    return out;
}

// The line number is matched by a pattern, so moving code in lapi.cpp doesn't break the tests, but
// rewording a condition does.
std::string Report(const std::string &condition)
{
    return "lapi\\.cpp:[0-9]+: failed assertion `" + Literal(condition) + "'";
}

TEST_F(ApiTest, MisuseAbortsNamingTheViolatedCondition)
{
    // Each death test runs its statement in a child process, so the stack here is still empty for
    // the next one. The loop pushes one value more than the frame has room for.
    EXPECT_DEATH(
        {
            for (int i = 0; i <= LUA_MINSTACK; i++)
                lua_pushnil(L);
        },
        Report("L->top < L->ci->top"));
    EXPECT_DEATH(lua_absindex(L, 0), Report("idx != 0"));
    EXPECT_DEATH(
        {
            lua_pushnumber(L, 1);
            lua_rawget(L, 1);
        },
        Report("(((t)->tt) == 5)"));
    EXPECT_DEATH(
        {
            lua_pushnumber(L, 1);
            lua_rawgeti(L, 1, 1);
        },
        Report("(((t)->tt) == 5)"));
    // On an empty stack a call without arguments still needs one value, the function: 0 + 1 <= 0
    // is false. In the same way lua_settop with -2 needs -(-2+1) = 1 value.
    EXPECT_DEATH(lua_call(L, 0, 0), Report("(nargs+1) <= (L->top - L->base)"));
    EXPECT_DEATH(lua_settop(L, -2), Report("-(idx+1) <= (L->top - L->base)"));
    EXPECT_DEATH(lua_pushvalue(L, LUA_MINSTACK + 1), Report("idx <= L->ci->top - L->base"));
    EXPECT_DEATH(lua_pushvalue(L, -1), Report("idx != 0 && -idx <= L->top - L->base"));
    // No function is running at the base level, so there are no upvalues to refer to.
    EXPECT_DEATH(lua_pushvalue(L, lua_upvalueindex(1)), Report("(((L->ci->func)->tt) == 6)"));
    EXPECT_DEATH(
        {
            lua_pushnil(L);
            lua_remove(L, 2);
        },
        Report("(p) != (&luaO_nilobject_)"));
}

TEST_F(ApiTest, AskingADeadThreadWhetherItIsCalledFirstIsFatal)
{
    lua_State *co = lua_newthread(L);
    // The chunk compiles and then fails at run time by adding to nil. That leaves the thread with
    // an error status, which is none of the three that the assertion accepts.
    ASSERT_EQ(LoadSource(co, "local x = nil + 1"), 0);
    ASSERT_EQ(lua_resume(co, 0), LUA_ERRRUN);
    EXPECT_DEATH(lua_isfirstcall(co), "failed assertion `" +
                                          Literal("L->status == 0 || L->status == LUA_YIELD || L->status == LUA_YIELD2") +
                                          "'");
    lua_settop(L, 0);
}

} // namespace
