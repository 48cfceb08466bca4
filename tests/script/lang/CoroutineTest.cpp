#include <string>
#include <vector>

#include "ScriptRun.h"

namespace {

// What the waiting test functions saw on each call.
struct Seen {
    std::vector<int> firstcall; // lua_isfirstcall
    std::vector<int> status;    // lua_status of the thread while called
    std::vector<int> argument;  // their first argument
};
Seen g_seen;

void Note(lua_State *L)
{
    g_seen.firstcall.push_back(lua_isfirstcall(L));
    g_seen.status.push_back(lua_status(L));
    g_seen.argument.push_back(static_cast<int>(lua_tointeger(L, 1)));
}

// Waits exactly one resume.
int WaitOne(lua_State *L)
{
    Note(L);
    if (lua_isfirstcall(L))
        return lua_yield2(L);
    return 0;
}

// Waits n resumes with a counter on its frame: pushed before suspending,
// popped on the next call. The final pop leaves nothing above the top it was
// continued with, so it has no results whatever count it answers.
int WaitN(lua_State *L)
{
    Note(L);
    int n = static_cast<int>(lua_tointeger(L, 1));
    if (lua_isfirstcall(L)) {
        lua_pushinteger(L, 1);
        return lua_yield2(L);
    }
    int counter = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    if (counter < n) {
        lua_pushinteger(L, counter + 1);
        return lua_yield2(L);
    }
    return 1;
}

// Waits one resume, then answers "ready".
int WaitValue(lua_State *L)
{
    if (lua_isfirstcall(L))
        return lua_yield2(L);
    lua_pushstring(L, "ready");
    return 1;
}

// Calls WaitOne through lua_call: a C-call boundary.
int CallWait(lua_State *L)
{
    lua_pushcfunction(L, WaitOne);
    lua_call(L, 0, 0);
    return 0;
}

// Resumes the thread given; answers its status and the values it handed out
// (or its message).
int TryResume(lua_State *L)
{
    lua_State *co = lua_tothread(L, 1);
    int status = lua_resume(co, 0);
    lua_pushinteger(L, status);
    int n = status == 0 || status == LUA_YIELD ? lua_gettop(co) : 1;
    lua_xmove(co, L, n);
    return n + 1;
}

// Waits one resume; while called again, runs the function given as its
// argument through lua_call and then tries to continue its own thread.
int WaitThenRun(lua_State *L)
{
    if (lua_isfirstcall(L))
        return lua_yield2(L);
    int refused = lua_resumecontinue(L);
    lua_pop(L, 1); // the refusal's message
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    lua_pushinteger(L, refused);
    return 2;
}

class CoroutineTest : public ScriptRunTest {
protected:
    void SetUp() override
    {
        ScriptRunTest::SetUp();
        g_seen = Seen();
        lua_register(L, "wait1", WaitOne);
        lua_register(L, "waitn", WaitN);
        lua_register(L, "waitvalue", WaitValue);
        lua_register(L, "callwait", CallWait);
        lua_register(L, "tryresume", TryResume);
        lua_register(L, "waitthenrun", WaitThenRun);
    }

    // A new thread (kept on L's stack) with the compiled source ready to start.
    lua_State *NewCoroutine(const std::string &source)
    {
        lua_State *co = lua_newthread(L);
        EXPECT_EQ(LoadSource(co, source), 0);
        return co;
    }
};

TEST_F(CoroutineTest, AFreshCoroutineRunsToItsEndAndLeavesStatusZero)
{
    lua_State *co = NewCoroutine("local a, b = ... return b, a");
    lua_pushnumber(co, 1);
    lua_pushnumber(co, 2);
    EXPECT_EQ(lua_resume(co, 2), 0);
    EXPECT_EQ(lua_status(co), 0);
    EXPECT_EQ(ValuesText(co, 1), "2, 1");
    // With its results taken, nothing is left to start.
    lua_settop(co, 0);
    EXPECT_EQ(lua_resume(co, 0), LUA_ERRRUN);
    EXPECT_EQ(ValueText(co, -1), "cannot resume non-suspended coroutine");
}

TEST_F(CoroutineTest, YieldHandsValuesOutAndResumeHandsThemIn)
{
    lua_State *co = NewCoroutine("local a, b = yield(1, 2) local c = yield(a + b) return c, \"end\"");
    EXPECT_EQ(lua_resume(co, 0), LUA_YIELD);
    EXPECT_EQ(lua_status(co), LUA_YIELD);
    EXPECT_EQ(ValuesText(co, 1), "1, 2");
    lua_settop(co, 0);
    lua_pushnumber(co, 10);
    lua_pushnumber(co, 20);
    EXPECT_EQ(lua_resume(co, 2), LUA_YIELD);
    EXPECT_EQ(ValuesText(co, 1), "30");
    lua_settop(co, 0);
    lua_pushstring(co, "c");
    EXPECT_EQ(lua_resumecontinue(co), 0); // passes nothing: yield answers no values
    EXPECT_EQ(lua_status(co), 0);
    EXPECT_EQ(ValuesText(co, 1), "nil, end");
}

TEST_F(CoroutineTest, ACFunctionBodyThatYieldsFinishesOnItsNextResume)
{
    lua_State *co = lua_newthread(L);
    lua_pushcfunction(co, script_run::Yield);
    lua_pushnumber(co, 1);
    lua_pushnumber(co, 2);
    EXPECT_EQ(lua_resume(co, 2), LUA_YIELD);
    EXPECT_EQ(ValuesText(co, 1), "1, 2");
    lua_settop(co, 0);
    lua_pushnumber(co, 9);
    EXPECT_EQ(lua_resume(co, 1), 0);
    EXPECT_EQ(ValuesText(co, 1), "9");

    lua_State *waiter = lua_newthread(L);
    lua_pushcfunction(waiter, WaitValue);
    EXPECT_EQ(lua_resume(waiter, 0), LUA_YIELD2);
    EXPECT_EQ(lua_resumecontinue(waiter), 0);
    EXPECT_EQ(ValuesText(waiter, 1), "ready");
}

TEST_F(CoroutineTest, TheSecondYieldCallsTheWaitingFunctionAgain)
{
    lua_State *co = NewCoroutine("local a, b = wait1(7) return a == nil and b == nil, \"after\"");
    EXPECT_EQ(lua_resume(co, 0), LUA_YIELD2);
    EXPECT_EQ(lua_status(co), LUA_YIELD2);

    // lua_resume refuses it and leaves it as it was.
    EXPECT_EQ(lua_resume(co, 0), LUA_ERRRUN);
    EXPECT_EQ(ValueText(co, -1), "cannot resume non-suspended coroutine");
    lua_pop(co, 1);
    EXPECT_EQ(lua_status(co), LUA_YIELD2);

    EXPECT_EQ(lua_resumecontinue(co), 0);
    EXPECT_EQ(lua_status(co), 0);
    EXPECT_EQ(ValuesText(co, 1), "true, after");
    EXPECT_EQ(g_seen.firstcall, (std::vector<int>{1, 0}));
    EXPECT_EQ(g_seen.status, (std::vector<int>{0, LUA_YIELD2}));
    EXPECT_EQ(g_seen.argument, (std::vector<int>{7, 7}));
}

TEST_F(CoroutineTest, StateKeptOnTheFrameSurvivesEachResumeAndIsNoResult)
{
    lua_State *co = NewCoroutine("local r = waitn(3) return r, \"done\"");
    EXPECT_EQ(lua_resume(co, 0), LUA_YIELD2);
    for (int i = 0; i < 2; i++) {
        // A refusal in between must not touch the waiting frame.
        EXPECT_EQ(lua_resume(co, 0), LUA_ERRRUN);
        EXPECT_EQ(ValueText(co, -1), "cannot resume non-suspended coroutine");
        lua_pop(co, 1);
        EXPECT_EQ(lua_resumecontinue(co), LUA_YIELD2);
    }
    EXPECT_EQ(lua_resumecontinue(co), 0);
    EXPECT_EQ(ValuesText(co, 1), "nil, done");
    EXPECT_EQ(g_seen.argument, (std::vector<int>{3, 3, 3, 3}));
    EXPECT_EQ(g_seen.firstcall, (std::vector<int>{1, 0, 0, 0}));
}

TEST_F(CoroutineTest, AWaitingFunctionsResultsAreWhatItPushesWhenContinued)
{
    lua_State *co = NewCoroutine("local v = waitvalue() local w = waitvalue() return v, w, waitvalue()");
    int resumes = 0;
    int status = lua_resume(co, 0);
    for (; status == LUA_YIELD2; resumes++)
        status = lua_resumecontinue(co);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(resumes, 3);
    EXPECT_EQ(ValuesText(co, 1), "ready, ready, ready");
}

TEST_F(CoroutineTest, TheSecondYieldIsRefusedAcrossACBoundaryAndOutsideAResume)
{
    lua_State *co = NewCoroutine("callwait()");
    EXPECT_EQ(lua_resume(co, 0), LUA_ERRRUN);
    EXPECT_EQ(ValueText(co, -1), "attempt to yield2 across metamethod/C-call boundary");
    EXPECT_EQ(lua_status(co), LUA_ERRRUN);

    EXPECT_EQ(Run("wait1()"), "error: attempt to yield2 across metamethod/C-call boundary");
    EXPECT_EQ(Run("yield()"), "error: attempt to yield across metamethod/C-call boundary");

    lua_State *co2 = NewCoroutine("local t = setmetatable({}, {__index = yield}) return t.x");
    EXPECT_EQ(lua_resume(co2, 0), LUA_ERRRUN);
    EXPECT_EQ(ValueText(co2, -1), "attempt to yield across metamethod/C-call boundary");
}

TEST_F(CoroutineTest, AThreadThatIsRunningCannotBeResumed)
{
    // inner tries to resume outer, which is resuming it.
    lua_State *outer = NewCoroutine("global inner return tryresume(inner)");
    lua_State *inner = lua_newthread(L);
    lua_setglobal(L, "inner");
    ASSERT_EQ(LoadSource(inner, "global outer return tryresume(outer)"), 0);
    lua_pushthread(outer);
    lua_xmove(outer, L, 1);
    lua_setglobal(L, "outer");
    EXPECT_EQ(lua_resume(outer, 0), 0);
    // outer got inner's status (0) and results: outer's refusal.
    EXPECT_EQ(ValuesText(outer, 1), "0, 3, cannot resume non-suspended coroutine");

    // A waiting function being called again cannot continue its own thread,
    // and script code it calls runs to its end under a count hook.
    lua_State *co = NewCoroutine("local r, refused = waitthenrun(function() local s = 0 for i = 1, 50 do s = s + i end "
                                 "return s end) return r, refused");
    lua_sethook(co, [](lua_State *, lua_Debug *) {}, LUA_MASKCOUNT, 1);
    EXPECT_EQ(lua_resume(co, 0), LUA_YIELD2);
    EXPECT_EQ(lua_resumecontinue(co), 0);
    EXPECT_EQ(ValuesText(co, 1), "1275, 3");
}

TEST_F(CoroutineTest, ResumingAtTheCDepthLimitIsRefusedWithoutChangingTheThread)
{
    lua_State *co = NewCoroutine("local r = waitn(1) return \"finished\"");
    EXPECT_EQ(lua_resume(co, 0), LUA_YIELD2);
    int top = lua_gettop(co);

    L->nCcalls = LUAI_MAXCCALLS;
    lua_copyccalls(L, co);
    L->nCcalls = 0;
    EXPECT_EQ(lua_resumecontinue(co), LUA_ERRRUN);
    EXPECT_EQ(ValueText(co, -1), "C stack overflow");
    EXPECT_EQ(lua_status(co), LUA_YIELD2);
    lua_pop(co, 1);
    EXPECT_EQ(lua_gettop(co), top);

    lua_State *fresh = NewCoroutine("return 1");
    lua_copyccalls(co, fresh);
    EXPECT_EQ(lua_resume(fresh, 0), LUA_ERRRUN);
    EXPECT_EQ(ValueText(fresh, -1), "C stack overflow");
    EXPECT_EQ(lua_status(fresh), 0);
    lua_pop(fresh, 1);

    // One below the limit both run.
    L->nCcalls = LUAI_MAXCCALLS - 1;
    lua_copyccalls(L, co);
    lua_copyccalls(L, fresh);
    L->nCcalls = 0;
    EXPECT_EQ(lua_resumecontinue(co), 0);
    EXPECT_EQ(ValuesText(co, 1), "finished");
    EXPECT_EQ(lua_resume(fresh, 0), 0);
    EXPECT_EQ(ValuesText(fresh, 1), "1");
}

TEST_F(CoroutineTest, AnErrorKillsTheCoroutine)
{
    lua_State *co = NewCoroutine("yield(1);\n\n(0).b = 2");
    EXPECT_EQ(lua_resume(co, 0), LUA_YIELD);
    lua_settop(co, 0);
    EXPECT_EQ(lua_resume(co, 0), LUA_ERRRUN);
    EXPECT_EQ(lua_status(co), LUA_ERRRUN);
    EXPECT_EQ(ValueText(co, -1), "test:3: attempt to index a number value");
    EXPECT_EQ(lua_resumecontinue(co), LUA_ERRRUN);
    EXPECT_EQ(ValueText(co, -1), "cannot resume non-suspended coroutine");
}

TEST_F(CoroutineTest, ATailCalledWaitingFunctionReturnsFromTheCoroutine)
{
    lua_State *co = NewCoroutine("return waitvalue()");
    EXPECT_EQ(lua_resume(co, 0), LUA_YIELD2);
    EXPECT_EQ(lua_resumecontinue(co), 0);
    EXPECT_EQ(ValuesText(co, 1), "ready");
}

// With the base library: coroutine.yield called from a script function
// suspends without its native call where the call could have yielded.
class CoroutineYieldTest : public ScriptLibTest {
protected:
    static std::vector<std::string> s_returns; // names of the functions returning, for the hook

    static void RecordReturn(lua_State *L, lua_Debug *ar)
    {
        lua_getinfo(L, "n", ar);
        s_returns.push_back(ar->name != nullptr ? ar->name : "?");
    }
};
std::vector<std::string> CoroutineYieldTest::s_returns;

TEST_F(CoroutineYieldTest, YieldHandsValuesBothWaysAndIsRefusedAcrossABoundary)
{
    struct Case {
        const char *source;
        const char *expected;
    } const cases[] = {
        {"local co = coroutine.create(function(...) local a, b = coroutine.yield(...) return a, b end)\n"
         "local _, x, y = coroutine.resume(co, 1, 2) local _, p, q = coroutine.resume(co, 3, 4)\n"
         "return x, y, p, q, coroutine.status(co)",
         "1, 2, 3, 4, dead"},
        // every value of a call passed out, every value passed in answered
        {"local w = coroutine.wrap(function() local y = coroutine.yield\n"
         "return select('#', y(unpack({1, nil, 3}))) end)\nlocal n = select('#', w()) return n, w(1, 2, 3, 4)",
         "3, 4"},
        {"local t = {f = coroutine.yield} local w = coroutine.wrap(function() t.f('a') t.f() end)\n"
         "return w(), select('#', w())",
         "a, 0"},
        {"return coroutine.wrap(function() return pcall(function() coroutine.yield(1) end) end)()",
         "false, attempt to yield across metamethod/C-call boundary"},
        {"return coroutine.wrap(function() local t = setmetatable({}, {__index = function() coroutine.yield(1) end})\n"
         "return pcall(function() return t.x end) end)()",
         "false, attempt to yield across metamethod/C-call boundary"},
        {"local co = coroutine.create(function() coroutine.yield() error('after') end)\ncoroutine.resume(co)\n"
         "return coroutine.resume(co)",
         "false, test:1: after"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Run(c.source), c.expected) << c.source;
}

TEST_F(CoroutineYieldTest, ASuspendedThreadShowsTheYieldFrameAndItsReturnOnResume)
{
    ASSERT_EQ(Run("global co\nco = coroutine.create(function(a)\nlocal b = coroutine.yield(a)\nreturn b end)"), "");
    lua_getglobal(L, "co");
    lua_State *co = lua_tothread(L, -1);
    ASSERT_NE(co, nullptr);
    lua_sethook(co, RecordReturn, LUA_MASKRET, 0);
    EXPECT_EQ(Run("return coroutine.resume(co, 5)"), "true, 5");
    EXPECT_EQ(lua_status(co), LUA_YIELD);

    // Level 0 is the native yield, level 1 the script function at its call.
    lua_Debug ar{};
    ASSERT_EQ(lua_getstack(co, 0, &ar), 1);
    ASSERT_NE(lua_getinfo(co, "Sl", &ar), 0);
    EXPECT_STREQ(ar.what, "C");
    ASSERT_EQ(lua_getstack(co, 1, &ar), 1);
    ASSERT_NE(lua_getinfo(co, "Sl", &ar), 0);
    EXPECT_STREQ(ar.what, "Lua");
    EXPECT_EQ(ar.currentline, 3);

    // The yield's frame closes on the resume, with its return event.
    EXPECT_EQ(Run("return coroutine.resume(co, 'in')"), "true, in");
    EXPECT_EQ(s_returns, (std::vector<std::string>{"yield", "?"}));
}

// Level 0 of the thread given: what it is and its name.
int FrameOf(lua_State *L)
{
    lua_State *co = lua_tothread(L, 1);
    lua_Debug ar{};
    if (co == nullptr || lua_getstack(co, 0, &ar) == 0)
        return 0;
    lua_getinfo(co, "Sn", &ar);
    lua_pushstring(L, ar.what);
    lua_pushstring(L, ar.name != nullptr ? ar.name : "?");
    return 2;
}

// A wrapped generator, not started or suspended in coroutine.yield, is
// stepped inside the interpreter run that calls it (from a script function:
// the cases call it so).
TEST_F(CoroutineYieldTest, GeneratorStepsAnswerAsTheWrappedFunction)
{
    const char *prelude = "local wrap, yield = coroutine.wrap, coroutine.yield\n"
                          "local function range(n) return wrap(function() for i = 1, n do yield(i) end end) end\n";
    struct Case {
        const char *source;
        const char *expected;
    } const cases[] = {
        // for-in and call sites, nested, to the end and past it
        {"local function sq(s) return wrap(function() for v in s do yield(v * v) end end) end\n"
         "local t = 0 for v in sq(range(10)) do t = t + v end\n"
         "local r = range(2) local a, b, c = r(), r(), r() return t, a, b, c, pcall(r)",
         "385, 1, 2, nil, false, cannot resume dead coroutine"},
        {"local g = wrap(function() yield(1, nil, 3) yield() return 7, 8 end)\n"
         "local a, b, c = g() return a, b, c, select('#', g()), g()",
         "1, nil, 3, 0, 7, 8"},
        // the values passed in are the suspended yield's results: fewer than it
        // wants, more, and all of them
        {"local g = wrap(function() local a, b = yield(1) local c = yield(a, b) yield(select('#', yield(c))) end)\n"
         "g() local x, y = g(5) local z = g(6, 7, 8) local n = g(1, nil, 3) return x, y, z, n",
         "5, nil, 6, 3"},
        // errors: the position of the call, through nested generators, the generator dead
        {"local me local g = wrap(function() me = coroutine.running() yield(1) error('bad') end)\n"
         "g() local ok, m = pcall(function() local v = g() return v end) return ok, m, coroutine.status(me)",
         "false, test:4: test:3: bad, dead"},
        {"local inner = wrap(function() yield(1) local x return x.y end)\n"
         "local outer = wrap(function() for v in inner do yield(v) end end)\n"
         "outer() return pcall(function() for v in outer do end end)",
         "false, test:5: test:4: test:3: attempt to index local 'x' (a nil value)"},
        {"local g = wrap(function() yield(1) error({code = 7}) end) g()\n"
         "local ok, e = pcall(function() local v = g() return v end) return ok, e.code",
         "false, 7"},
        {"local g = wrap(function() yield(1) error(12, 0) end) g() return pcall(function() local v = g() return v end)",
         "false, test:3: 12"},
        // protected calls inside the generator; yields across them refused
        {"local bad = wrap(function() yield(1) error('in') end) bad()\n"
         "local g = wrap(function() yield(0) yield(pcall(function() local v = bad() return v end))\n"
         "yield(pcall(yield, 5)) end)\n"
         "g() local a, b = g() return a, b, g()",
         "false, test:4: test:3: in, false, attempt to yield across metamethod/C-call boundary"},
        // statuses seen from the generator and its resumer
        {"local co co = coroutine.create(function()\n"
         "local g = wrap(function() for i = 1, 2 do\n"
         "yield(coroutine.status(co), coroutine.status(coroutine.running()), coroutine.running() ~= co) end end)\n"
         "g() return g() end) return coroutine.resume(co)",
         "true, normal, running, true"},
        // generators started by a step: arguments, errors and overflows of the first call
        {"local g = wrap(function(...) yield(select('#', ...), ...) return arg and arg.n end)\n"
         "local a, b, c, d = g(1, nil, 3) return a, b, c, d, g()",
         "3, 1, nil, 3, nil"},
        {"local g = wrap(function() error('first') end) return pcall(function() local v = g() return v end)",
         "false, test:3: test:3: first"},
        {"local g = wrap(function() local function r() return r() + 1 end return r() end)\n"
         "return pcall(function() local v = g() return v end)",
         "false, test:4: test:3: stack overflow"},
        {"local s = 0 for i = 1, 3 do for v in range(i) do s = s + v end end return s", "10"},
        // collections during the steps keep what the frames hold and free the rest
        {"local weak = setmetatable({}, {__mode = 'k'})\n"
         "local g = wrap(function() for i = 1, 5 do local t = {i} weak[t] = true collectgarbage() yield(t) end end)\n"
         "local s = 0 for t in g do collectgarbage() s = s + t[1] end\n"
         "collectgarbage() local n = 0 for _ in pairs(weak) do n = n + 1 end return s, n",
         "15, 0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Run(std::string(prelude) + c.source), c.expected) << c.source;
}

TEST_F(CoroutineYieldTest, GeneratorStepsKeepTheCallDepthLimit)
{
    // n generators, each resuming the one before through a call; each is
    // started alone first, so the steps nest only inside the interpreter.
    ASSERT_EQ(Run("global chain\n"
                  "function chain(n)\n"
                  "  local g = coroutine.wrap(function() coroutine.yield(0) for i = 1, 3 do coroutine.yield(i) end end)\n"
                  "  g()\n"
                  "  for k = 2, n do\n"
                  "    local src = g\n"
                  "    g = coroutine.wrap(function() coroutine.yield(0) while true do local v = src()\n"
                  "      if v == nil then return end coroutine.yield(v) end end)\n"
                  "    g()\n"
                  "  end\n"
                  "  return g\n"
                  "end"),
              "");
    EXPECT_EQ(Run("return pcall(chain(198))"), "true, 1");
    std::string deep = Run("return pcall(chain(199))");
    EXPECT_EQ(deep.rfind("false, test:7: test:7: ", 0), 0u) << deep;
    EXPECT_NE(deep.find("C stack overflow"), std::string::npos) << deep;
}

TEST_F(CoroutineYieldTest, GeneratorStepsShowTheWrappedFunctionToHooksAndFrames)
{
    lua_register(L, "frameof", FrameOf);
    // The resumer's level 0, seen from inside the generator, is the wrapped
    // function's native frame.
    EXPECT_EQ(Run("local co = coroutine.create(function()\n"
                  "local g g = coroutine.wrap(function(co) while true do coroutine.yield(frameof(co)) end end)\n"
                  "g(coroutine.running()) local a, b = g(coroutine.running()) return a, b end)\n"
                  "return coroutine.resume(co)"),
              "true, C, g");
    ASSERT_EQ(Run("global hk\nhk = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i) end end)\nhk()"), "");
    s_returns.clear();
    lua_sethook(L, RecordReturn, LUA_MASKRET, 0);
    std::string r = Run("hk() hk()");
    lua_sethook(L, nullptr, 0, 0);
    EXPECT_EQ(r, "");
    std::vector<std::string> expected{"hk", "hk", "?"}; // the chunk's return last
    EXPECT_EQ(s_returns, expected);
}

} // namespace
