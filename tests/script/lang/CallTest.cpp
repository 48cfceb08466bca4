/*
 * Checks how calls start, fail and hand back values on a Lua state, from status codes and depth
 * limits to hooks. Tests run whole chunks with Run, or use LoadSource, which leaves a compiled
 * function on the stack for lua_call, lua_pcall or lua_resume, so stack positions matter and tests
 * tidy up after themselves. Several also read lua_State fields such as nCcalls, ci and size_ci to
 * see that a failed call left no depth behind. Native helpers report through globals, which have
 * to be reset before the run that fills them.
 */
#include <gmock/gmock.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ScriptRun.h"
#include "script/lang/ldo.h"

namespace {

using ::testing::ElementsAre;

class CallTest : public ScriptRunTest {};

TEST_F(CallTest, StatusCodesAreRenumbered)
{
    EXPECT_EQ(LUA_YIELD, 1);
    // This second kind of yield takes the value 2, which moves the error codes up by one from
    // those of standard Lua 5.1, where LUA_ERRRUN is 2.
    EXPECT_EQ(LUA_YIELD2, 2);
    EXPECT_EQ(LUA_ERRRUN, 3);
    EXPECT_EQ(LUA_ERRSYNTAX, 4);
    EXPECT_EQ(LUA_ERRMEM, 5);
    EXPECT_EQ(LUA_ERRERR, 6);
    // Each status as a protected call or a load answers it.
    EXPECT_EQ(Run("return 1"), "1");
    EXPECT_EQ(Run("error(\"x\")"), "error: x");
    EXPECT_EQ(Run("return return"), "error: [status 4] test:1: unexpected symbol near 'return'");
    ASSERT_EQ(LoadSource(L, "local t = {} return t"), 0);
    // Makes the very next allocation fail. The chunk has to be loaded before this, since loading
    // allocates too; running it then fails on its table.
    alloc.failAt = alloc.requests + 1;
    EXPECT_EQ(lua_pcall(L, 0, 0, 0), LUA_ERRMEM);
    EXPECT_EQ(ValueText(L, -1), "not enough memory");
    lua_pop(L, 1);
}

// Called with the error value at index 1. It joins the suffix to it, and the one result takes the
// place of the error value.
int AppendHandled(lua_State *L)
{
    lua_pushstring(L, " (handled)");
    lua_concat(L, 2);
    return 1;
}

TEST_F(CallTest, TheErrorHandlerReplacesTheErrorValue)
{
    int top = lua_gettop(L);
    lua_pushcfunction(L, AppendHandled);
    ASSERT_EQ(LoadSource(L, "local x = 1\nreturn (nil).b"), 0);
    // The handler sits below the chunk, so it is at -2 when the call starts. The failed call
    // removes the chunk and leaves the message, while the handler stays, hence top + 2 below.
    EXPECT_EQ(lua_pcall(L, 0, 0, -2), LUA_ERRRUN);
    EXPECT_EQ(ValueText(L, -1), "test:2: attempt to index a nil value (handled)");
    EXPECT_EQ(lua_gettop(L), top + 2);
    lua_settop(L, top);
    // The error skipped the normal returns, so the depth count and the current call record have to
    // be restored by the protected call.
    EXPECT_EQ(L->nCcalls, 0);
    EXPECT_EQ(L->ci, L->base_ci);
}

TEST_F(CallTest, AHandlerThatIsNotAFunctionOrThatOverflowsIsAnErrorInErrorHandling)
{
    // A number stands where the handler is expected, so calling it fails while the first error is
    // being handled.
    lua_pushnumber(L, 5);
    ASSERT_EQ(LoadSource(L, "error(\"x\")"), 0);
    EXPECT_EQ(lua_pcall(L, 0, 0, -2), LUA_ERRERR);
    EXPECT_EQ(ValueText(L, -1), "error in error handling");
    lua_settop(L, 0);

    // The addition after the inner call keeps each frame alive, so the handler recurses until the
    // call records run out.
    ASSERT_EQ(Run("global function h(m) return 1 + h(m) end"), "");
    lua_getglobal(L, "h");
    ASSERT_EQ(LoadSource(L, "error(\"x\")"), 0);
    EXPECT_EQ(lua_pcall(L, 0, 0, -2), LUA_ERRERR);
    EXPECT_EQ(ValueText(L, -1), "error in error handling");
    lua_settop(L, 0);
    // The record array must be at its normal limit again after the overflow.
    EXPECT_EQ(L->size_ci, LUAI_MAXCALLS);
    EXPECT_EQ(L->nCcalls, 0);

    // A handler that raises calls itself again until the C depth gives up.
    lua_pushcfunction(L, script_run::Error);
    ASSERT_EQ(LoadSource(L, "error(\"x\")"), 0);
    EXPECT_EQ(lua_pcall(L, 0, 0, -2), LUA_ERRERR);
    EXPECT_EQ(ValueText(L, -1), "error in error handling");
    lua_settop(L, 0);
    EXPECT_EQ(L->nCcalls, 0);
    EXPECT_EQ(Run("return 2"), "2"); // the thread is usable again
}

TEST_F(CallTest, DeepRecursionOverflowsTheRecordsAndRecovers)
{
    // The collector halves idle record arrays; keep it out of the size checks.
    lua_gc(L, LUA_GCSTOP, 0);
    // 1 + f() is no tail call, so each level keeps its own record.
    ASSERT_EQ(Run("global function f() return 1 + f() end"), "");
    EXPECT_EQ(Run("return pcall(f)"), "false, test:1: stack overflow");
    EXPECT_EQ(L->size_ci, LUAI_MAXCALLS);
    // A second overflow must end just like the first, which shows that the limit still holds after
    // a recovery.
    EXPECT_EQ(Run("return pcall(f)"), "false, test:1: stack overflow");
    EXPECT_EQ(L->size_ci, LUAI_MAXCALLS);
    // Tail calls reuse their record and never overflow.
    EXPECT_EQ(Run("local function g(n) if n == 0 then return 0 end return g(n - 1) end return g(50000)"), "0");
}

// The deepest nCcalls that Recurse has seen, to be set to zero before each measurement.
int g_maxDepth = 0;

// Calls itself through the global and lua_call, so each level nests on the C stack. It has no end
// of its own and relies on the depth error to stop it.
int Recurse(lua_State *L)
{
    if (L->nCcalls > g_maxDepth)
        g_maxDepth = L->nCcalls;
    lua_getglobal(L, "recurse");
    lua_call(L, 0, 0);
    return 0;
}

TEST_F(CallTest, TheCDepthLimitIsExactly200)
{
    lua_register(L, "recurse", Recurse);
    g_maxDepth = 0;
    EXPECT_EQ(Run("return pcall(recurse)"), "false, C stack overflow");
    // The call that would bring the depth to 200 raises before Recurse is entered, so 199 is the
    // highest value recorded.
    EXPECT_EQ(g_maxDepth, 199);
    EXPECT_EQ(L->nCcalls, 0);
}

TEST_F(CallTest, CallsAdjustTheirResults)
{
    ASSERT_EQ(LoadSource(L, "return 1, 2, 3"), 0);
    // A fixed result count cuts or fills: asking for 2 of three values drops the last, and asking
    // for 3 of one, below, adds two nils.
    lua_call(L, 0, 2);
    EXPECT_EQ(ValuesText(L, 1), "1, 2");
    lua_settop(L, 0);
    ASSERT_EQ(LoadSource(L, "return 1"), 0);
    lua_call(L, 0, 3);
    EXPECT_EQ(ValuesText(L, 1), "1, nil, nil");
    lua_settop(L, 0);
    // All results: the frame's limit grows to hold them.
    ASSERT_EQ(LoadSource(L, "return (function(...) return ... end)(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, "
                            "15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25)"),
              0);
    lua_call(L, 0, LUA_MULTRET);
    EXPECT_EQ(lua_gettop(L), 25);
    // Unadjusted results can exceed the room a frame starts with. Its limit has to cover the top,
    // or later pushes would count on slots the frame does not own.
    EXPECT_GE(L->ci->top, L->top);
    lua_settop(L, 0);
}

// Between script functions a return with at least the wanted values takes
// a shorter path than one that must be filled with nils or keeps them all.
TEST_F(CallTest, ScriptCallsAdjustTheirResultsToEachOther)
{
    struct Case {
        const char *source;
        const char *expected;
    };
    // Each case pairs a number of returned values with a number wanted: more, equal, fewer or
    // none. In the recursive one f(0) gives 0 and 1, and each of the 50 levels adds 1 to the first
    // and passes the second on, which ends as 50 and 1.
    const Case cases[] = {
        {"local function f() return 1, 2, 3 end local a, b = f() return a, b", "1, 2"},
        {"local function f() return 1, 2, 3 end local a = f() return a", "1"},
        {"local function f() return 1 end local a, b, c = f() return a, b, c", "1, nil, nil"},
        {"local function f() end local a = f() return a", "nil"},
        // Too few values, with a stale register where the missing ones start.
        {"local function g() return 7 end local function f() g() return end local a = f() return a", "nil"},
        {"local n = 0 local function f() n = n + 1 return 9 end f() f() return n", "2"},
        {"local function f() return 1, 2 end return f()", "1, 2"},
        {"local function f(...) return ... end local a, b = f(4, 5, 6) return a, b", "4, 5"},
        // An upvalue closed on the way out still sees the final value.
        {"local function f() local x = 1 local g = function() return x end x = 2 return g end return f()()", "2"},
        // Results land in the caller's registers, not past them.
        {"local function f(n) if n == 0 then return 0, 1 end local a, b = f(n - 1) return a + 1, b end "
         "return f(50)",
         "50, 1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Run(c.source), c.expected) << c.source;
}

TEST_F(CallTest, TheProtectedCompileReadsBlocksAndRefusesBinaryChunks)
{
    std::string source = "local a, b = 20, 22\nreturn a + b";
    // Blocks of 1 or 3 characters split words such as 'return' between reads, and the chunk must
    // still compile and give 20 + 22 = 42.
    for (size_t block : {0, 1, 3}) {
        ASSERT_EQ(LoadSource(L, source, "=test", block), 0) << block;
        lua_call(L, 0, 1);
        EXPECT_EQ(ValueText(L, -1), "42");
        lua_pop(L, 1);
    }
    EXPECT_EQ(LoadSource(L, "\x1bLua", "=bin"), LUA_ERRSYNTAX);
    EXPECT_EQ(ValueText(L, -1), "bin: bad header in precompiled chunk");
    lua_pop(L, 1);
    // A null chunk name reads as "?".
    EXPECT_EQ(LoadSource(L, "return return", nullptr), LUA_ERRSYNTAX);
    EXPECT_EQ(ValueText(L, -1), "[string \"?\"]:1: unexpected symbol near 'return'");
    lua_pop(L, 1);
}

// Writes to standard error because the exit check matches its pattern there. Returning lets Lua
// end the process with a failure code.
int FailInPanic(lua_State *L)
{
    std::fprintf(stderr, "panic: %s\n", lua_tostring(L, -1));
    return 0;
}

TEST_F(CallTest, AnErrorOutsideAnyProtectedRunPanicsAndEndsTheProcess)
{
    lua_atpanic(L, FailInPanic);
    ASSERT_EQ(LoadSource(L, "local f = function() end\n\nf()()"), 0);
    EXPECT_EXIT(lua_call(L, 0, 0), ::testing::ExitedWithCode(1), "panic: test:3: attempt to call a nil value");
    lua_pop(L, 1);
}

std::vector<std::string> g_events;

void RecordHook(lua_State *L, lua_Debug *ar)
{
    // Indexed by ar->event, so the order has to follow the numbering of the LUA_HOOK constants.
    static const char *const names[] = {"call", "return", "line", "count", "tail return"};
    std::string e = names[ar->event];
    if (ar->event == LUA_HOOKLINE)
        e += " " + std::to_string(ar->currentline);
    g_events.push_back(e);
}

TEST_F(CallTest, HooksSeeCallsReturnsAndLines)
{
    ASSERT_EQ(LoadSource(L, "local function f() return 1 end\n"
                            "local x = f()\n"
                            "for i = 1, 2 do\n"
                            "  x = x + i\n"
                            "end\n"
                            "return x"),
              0);
    g_events.clear();
    // Set after loading, so the first event is the call of the chunk itself.
    lua_sethook(L, RecordHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE, 0);
    lua_call(L, 0, 1);
    lua_sethook(L, nullptr, 0, 0);
    EXPECT_EQ(ValueText(L, -1), "4");
    lua_pop(L, 1);
    EXPECT_THAT(g_events, ElementsAre("call", "line 1", "line 2", "call", "line 1", "return", "line 3", "line 4",
                                      "line 3", "line 4", "line 3", "line 6", "return"));
    EXPECT_EQ(lua_gethook(L), nullptr);
    EXPECT_EQ(lua_gethookmask(L), 0);
}

TEST_F(CallTest, ACountHookThatRaisesStopsARunawayLoop)
{
    // The loop runs on a thread of its own, so the error ends only that thread and L stays usable.
    lua_State *co = lua_newthread(L);
    ASSERT_EQ(LoadSource(co, "local n = 0 while true do n = n + 1 end"), 0);
    // The hook runs after every 1000 instructions, and raising from it is what breaks a loop that
    // never returns. The lambda captures nothing, which lets it convert to a plain function
    // pointer.
    lua_sethook(
        co,
        [](lua_State *L, lua_Debug *ar) {
            if (ar->event == LUA_HOOKCOUNT) {
                lua_pushstring(L, "instruction limit reached");
                lua_error(L);
            }
        },
        LUA_MASKCOUNT, 1000);
    EXPECT_EQ(lua_gethookcount(co), 1000);
    EXPECT_EQ(lua_resume(co, 0), LUA_ERRRUN);
    EXPECT_EQ(ValueText(co, -1), "instruction limit reached");
    EXPECT_EQ(lua_status(co), LUA_ERRRUN);
    EXPECT_EQ(lua_resume(co, 0), LUA_ERRRUN); // dead
    EXPECT_EQ(ValueText(co, -1), "cannot resume non-suspended coroutine");
    lua_pop(L, 1);
}

int ReturnOne(lua_State *L)
{
    lua_pushnumber(L, 1);
    return 1;
}

// Asks for far more slots than a fresh frame has free, to force the stack to move.
int GrowStack(lua_State *L)
{
    lua_checkstack(L, 500);
    return 0;
}

int ReturnNothing(lua_State *)
{
    return 0;
}

// Under this flag a called function may neither return values nor cause the stack to be
// reallocated, and each is reported by its own message.
TEST_F(CallTest, ANoStackReallocCallIsChecked)
{
    const struct {
        lua_CFunction f;
        int status;
        const char *message;
    } cases[] = {
        {ReturnNothing, 0, ""},
        {ReturnOne, LUA_ERRRUN, "illegal results returned from NO_STACK_REALLOC function"},
        {GrowStack, LUA_ERRRUN, "stack was reallocated illegally by NO_STACK_REALLOC function"},
    };
    for (const auto &c : cases) {
        lua_pushcfunction(L, c.f);
        // The function was just pushed, so it is at top - 1. No results are wanted, yet ReturnOne
        // still fails, because the check looks at what the function returned.
        int status = RunProtected(L, [this] { luaD_call(L, L->top - 1, 0, LUAD_NOSTACKREALLOC); });
        EXPECT_EQ(status, c.status);
        if (status != 0) {
            EXPECT_EQ(ValueText(L, -1), c.message);
            // A raw protected run leaves the thread where the error was.
            L->ci = L->base_ci;
            // base mirrors the current record's base, so it has to be set again after ci changes
            // and before lua_settop uses it.
            L->base = L->ci->base;
            L->nCcalls = 0;
        }
        lua_settop(L, 0);
    }
}

} // namespace
