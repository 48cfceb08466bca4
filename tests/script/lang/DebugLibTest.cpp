// The debug library: function and level information, locals and upvalues,
// hooks, tracebacks and the console.
#include <string>

#include "ChildProcess.h"
#include "ScriptRun.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lualib.h"

namespace {

// Runs as a C function under lua_pcall, so an error raised while a library opens comes back as a
// status the caller can check. It leaves no results, which suits the result count of 0 passed at
// both calls.
int OpenLibraries(lua_State *L)
{
    luaL_openlibs(L);
    return 0;
}

// Gives each test a state with the standard libraries open. A test passes source to Run and
// compares the results as one text, values separated by a comma and a space; an empty string shows
// as nothing between two separators.
class DebugLibTest : public ScriptTestState {
protected:
    // The base class goes first because L is used right after it. The ASSERT stops the setup when
    // the libraries cannot be opened, since the scripts below depend on them.
    void SetUp() override
    {
        ScriptTestState::SetUp();
        lua_pushcfunction(L, OpenLibraries);
        ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
    }

    std::string Run(const std::string &source) { return RunSource(L, source); }
};

// A chain of calls `levels` deep (f down to 0, then the main chunk) whose
// innermost call makes a traceback; and the traceback it must give.
std::string ChainSource(int levels)
{
    // The call f(levels - 2) recurses down to f(0), which makes levels - 1 calls of f, and the
    // main chunk is the last level: 30 levels means f(28) to f(0), 29 calls, plus one. The result
    // goes through the local r on purpose-relevant grounds: returning f(n - 1) directly would be a
    // tail call, and its frame would be lost from the listing.
    return "local function f(n)\n"
           "  if n == 0 then return debug.traceback('msg') end\n"
           "  local r = f(n - 1)\n"
           "  return r\n"
           "end\n"
           "local r = f(" +
           std::to_string(levels - 2) + ")\nreturn r";
}

std::string ChainLevel(int level, int levels)
{
    if (level == 1)
        return "\n\ttest:2: in function 'f'";
    if (level == levels)
        return "\n\ttest:6: in main chunk";
    return "\n\ttest:3: in function 'f'";
}

// Of 30 levels, 1 to 11 and 21 to 30 are listed and the nine between become a single "..." line.
// With 22 levels the same cut would drop just level 12, so nothing is gained by it and the full
// list is expected.
TEST_F(DebugLibTest, LongTracebacksKeepTheFirstElevenAndTheLastTenLevels)
{
    std::string expected = "msg\nstack traceback:";
    for (int level = 1; level <= 11; level++)
        expected += ChainLevel(level, 30);
    expected += "\n\t...";
    for (int level = 21; level <= 30; level++)
        expected += ChainLevel(level, 30);
    EXPECT_EQ(Run(ChainSource(30)), expected);

    // 22 levels: level 23 does not exist, so every level is listed.
    for (int levels : {15, 22}) {
        expected = "msg\nstack traceback:";
        for (int level = 1; level <= levels; level++)
            expected += ChainLevel(level, levels);
        EXPECT_EQ(Run(ChainSource(levels)), expected) << levels;
    }
}

TEST_F(DebugLibTest, TracebackMessagesLevelsAndThreads)
{
    // A table given as the message comes back as the same object with no traceback added, and so
    // does an explicit nil. Leaving the argument out is different: it gives the bare traceback
    // without a message line.
    EXPECT_EQ(Run("local t = {} return debug.traceback(t) == t"), "true");
    EXPECT_EQ(Run("return debug.traceback(nil)"), "nil");
    EXPECT_EQ(Run("local t = debug.traceback() return t"), "stack traceback:\n\ttest:1: in main chunk");
    // A number is accepted as a message and turned into text. Level 1, the function that called
    // traceback, is also where the listing starts when no level is given.
    EXPECT_EQ(Run("local t = debug.traceback(12, 1) return t"), "12\nstack traceback:\n\ttest:1: in main chunk");
    // Level 0 is traceback itself.
    EXPECT_EQ(Run("local t = debug.traceback('m', 0) return t"),
              "m\nstack traceback:\n\t[C]: in function 'traceback'\n\ttest:1: in main chunk");
    // A level below 0 lists from level 0.
    EXPECT_EQ(Run("local t = debug.traceback('m', -2147483647) return t"),
              "m\nstack traceback:\n\t[C]: in function 'traceback'\n\ttest:1: in main chunk");
    // Another thread is listed from its level 0.
    EXPECT_EQ(Run("local co = coroutine.create(function()\n"
                  "  local function g() coroutine.yield() end\n"
                  "  g()\n"
                  "end)\n"
                  "coroutine.resume(co)\n"
                  "return debug.traceback(co, 'co')"),
              "co\nstack traceback:\n\t[C]: in function 'yield'\n\ttest:2: in function 'g'"
              "\n\ttest:3: in function <test:1>");
    // A tail call shows as one.
    EXPECT_EQ(Run("local function g() return debug.traceback() end\n"
                  "local function f() return g() end\n"
                  "local t = f() return t"),
              "stack traceback:\n\ttest:1: in function <test:1>\n\t(tail call): ?\n\ttest:3: in main chunk");
}

// Checks the rate of count events, what gethook reports while a hook is set, and what it reports
// after sethook without arguments has removed it: nil, an empty mask and a count of 0.
TEST_F(DebugLibTest, ACountHookRunsEveryHundredInstructions)
{
    // The empty loop runs about one instruction per round, so 10000 rounds at a count of 100 give
    // about 100 events. The instructions around the loop and those of the hook itself add a few
    // more, hence the range up to 110. The empty mask asks for no other events, so other must stay
    // 0.
    EXPECT_EQ(Run("local n, other = 0, 0\n"
                  "local function hook(e) if e == 'count' then n = n + 1 else other = other + 1 end end\n"
                  "debug.sethook(hook, '', 100)\n"
                  "local h, m, c = debug.gethook()\n"
                  "for i = 1, 10000 do end\n"
                  "debug.sethook()\n"
                  "local h2, m2, c2 = debug.gethook()\n"
                  "return h == hook, m, c, n >= 100 and n <= 110, other, h2, m2, c2"),
              "true, , 100, true, 0, nil, , 0");
    // The hook's own instructions count too, but with a count of 1 each of
    // the others calls it once: LOADK, ADD, ADD, GETGLOBAL, GETTABLE, CALL.
    EXPECT_EQ(Run("local k = 0\n"
                  "debug.sethook(function() k = k + 1 end, '', 1)\n"
                  "local x = 1 x = x + 1 x = x + 1\n"
                  "debug.sethook()\n"
                  "return k"),
              "6");
}

TEST_F(DebugLibTest, HooksGetTheEventAndTheLine)
{
    EXPECT_EQ(Run("local lines = {}\n"
                  "local function probe()\n"
                  "  local a = 1\n"
                  "  local b = 2\n"
                  "end\n"
                  "debug.sethook(function(e, l) lines[#lines + 1] = e .. ' ' .. l end, 'l')\n"
                  "probe()\n"
                  "debug.sethook()\n"
                  "return table.concat(lines, ', ')"),
              "line 7, line 3, line 4, line 5, line 8");
    // Only line events carry a line number, so l is nil here. The four entries are the return from
    // the sethook that installed the hook, the call and return of g, and the call of the sethook
    // that removes it, whose return is no longer seen. The tostring call inside the hook leaves no
    // entry because hooks are off while one runs.
    EXPECT_EQ(Run("local log = {}\n"
                  "local function g() return 1 end\n"
                  "debug.sethook(function(e, l) log[#log + 1] = e .. ' ' .. tostring(l) end, 'cr')\n"
                  "g()\n"
                  "debug.sethook()\n"
                  "return table.concat(log, ', ')"),
              "return nil, call nil, return nil, call nil");
    // A hook of another thread is kept apart from this one's.
    EXPECT_EQ(Run("local co = coroutine.create(function() coroutine.yield() end)\n"
                  "local function h() end\n"
                  "debug.sethook(co, h, 'r')\n"
                  "local hc, mc = debug.gethook(co)\n"
                  "return hc == h, mc, debug.gethook()"),
              "true, r, nil, , 0");
}

TEST_F(DebugLibTest, HooksSeeNativeCallsFromCallsAndGenericFors)
{
    // The return hook set by sethook fires for sethook's own return; the
    // iterator of a generic for is called once per step and once at the end.
    EXPECT_EQ(Run("local log = {}\n"
                  "local function hook(e) log[#log + 1] = e .. ' ' .. tostring(debug.getinfo(2, 'n').name) end\n"
                  "local t = {5}\n"
                  "debug.sethook(hook, 'cr')\n"
                  "local x = math.abs(-1)\n"
                  "for k, v in next, t do x = x + v end\n"
                  "debug.sethook()\n"
                  "return x, table.concat(log, ', ')"),
              "6, return sethook, call abs, return abs, call (for generator), return (for generator), "
              "call (for generator), return (for generator), call sethook");
}

// Does nothing; only its address matters, as a hook that was not set through the debug library.
void HostHook(lua_State *, lua_Debug *) {}

TEST_F(DebugLibTest, AHostHookShowsAsExternalUntilAScriptReplacesIt)
{
    // A hook set through the C API has no script function to hand back, so gethook gives a fixed
    // text instead. Its count of 1000 is still reported, while the mask is empty because counting
    // has no letter in it.
    lua_sethook(L, HostHook, LUA_MASKCOUNT, 1000);
    EXPECT_EQ(Run("return debug.gethook()"), "external hook, , 1000");
    EXPECT_EQ(Run("debug.sethook(function() end, 'c') local h, m = debug.gethook() return type(h), m"),
              "function, c");
    // The script's hook is reached through a C hook of the library's own, which has taken the
    // place of HostHook in the state.
    EXPECT_NE(lua_gethook(L), HostHook);
    lua_sethook(L, nullptr, 0, 0);
}

TEST_F(DebugLibTest, GetinfoDescribesLevelsAndFunctions)
{
    // A level past the end of the stack answers nil, which lets a script walk the levels until
    // there are no more. An argument that is neither a function nor a level, or an unknown option
    // letter, is an error instead.
    EXPECT_EQ(Run("return debug.getinfo(100)"), "nil");
    EXPECT_EQ(Run("return pcall(function() local t = debug.getinfo({}) return t end)"),
              "false, test:1: bad argument #1 to 'getinfo' (function or level expected)");
    EXPECT_EQ(Run("return pcall(function() local t = debug.getinfo(1, 'x') return t end)"),
              "false, test:1: bad argument #2 to 'getinfo' (invalid option)");
    // D is accepted and adds nothing.
    EXPECT_EQ(Run("return next(debug.getinfo(1, 'D')), next(debug.getinfo(print, 'D'))"), "nil, nil");
    // A function passed as a value is not looked at as a running call, so it has no current line
    // (-1) and no name. The expected text ends in a separator because namewhat, the last value, is
    // an empty string.
    EXPECT_EQ(Run("local function f(a)\n"
                  "  return a\n"
                  "end\n"
                  "local t = debug.getinfo(f)\n"
                  "return t.source, t.short_src, t.what, t.linedefined, t.lastlinedefined, t.nups, t.func == f, "
                  "t.currentline, t.name, t.namewhat"),
              "=test, test, Lua, 1, 3, 0, true, -1, nil, ");
    EXPECT_EQ(Run("local function g()\n"
                  "  local t = debug.getinfo(1, 'nSlL')\n"
                  "  return t\n"
                  "end\n"
                  "local t = g()\n"
                  "return t.name, t.namewhat, t.currentline, t.what, t.activelines[2], t.activelines[1], "
                  "t.activelines[4], t.func"),
              "g, local, 2, Lua, true, nil, true, nil");
    EXPECT_EQ(Run("local t = debug.getinfo(print) return t.what, t.source, t.short_src, t.linedefined"),
              "C, =[C], [C], -1");
    // Another thread: its level 0 is the yield that suspended it.
    EXPECT_EQ(Run("local co = coroutine.create(function()\n"
                  "  coroutine.yield()\n"
                  "end)\n"
                  "coroutine.resume(co)\n"
                  "local top, body = debug.getinfo(co, 0, 'nf'), debug.getinfo(co, 1, 'lS')\n"
                  "return top.name, top.func == coroutine.yield, body.currentline, body.linedefined, "
                  "debug.getinfo(co, 2)"),
              "yield, true, 2, 1, nil");
}

// A script can overwrite the hidden values of a running loop with debug.setlocal. The loop must
// check them again at its next step and raise the same kind of error as at its start, rather than
// use a value that is not a number.
TEST_F(DebugLibTest, ALoopsControlValuesSetFromTheBodyStayNumbers)
{
    // Locals 3 to 5 of the body are the loop's hidden index, limit and step.
    const struct {
        // Slot number of the local to overwrite; n and name take slots 1 and 2.
        int local;
        // Lua source pasted into the script, so 1 is a number and '2', with its quotes, a string.
        const char *value;
        const char *result;
    } cases[] = {
        {4, "1", "true, (for limit), 1"},
        {4, "'2'", "true, (for limit), 2"}, // a numeric string counts, as when the loop starts
        {3, "'x'", "false, test:3: 'for' initial value must be a number"},
        {4, "{}", "false, test:3: 'for' limit must be a number"},
        {5, "nil", "false, test:3: 'for' step must be a number"},
    };
    for (const auto &c : cases) {
        std::string local = std::to_string(c.local);
        EXPECT_EQ(Run(std::string("return pcall(function()\n"
                                  "  local n, name = 0\n"
                                  "  for i = 1, 3 do\n"
                                  "    n = n + 1\n"
                                  "    if i == 1 then name = debug.setlocal(1, ") +
                      local + ", " + c.value +
                      ") end\n"
                      "  end\n"
                      "  return name, n\n"
                      "end)"),
                  c.result)
            << c.local << " " << c.value;
    }
}

TEST_F(DebugLibTest, LocalsAndUpvaluesCanBeReadAndWritten)
{
    // Slots follow the order of declaration, parameters first: 1 is a, 2 is b and 3 is c, which
    // holds 1 + 2 = 3. Setting slot 2 answers its name, and the later read of b gives 40. A slot
    // that does not exist gives nil.
    EXPECT_EQ(Run("local function probe(a, b)\n"
                  "  local c = a + b\n"
                  "  local n1, v1 = debug.getlocal(1, 1)\n"
                  "  local n3, v3 = debug.getlocal(1, 3)\n"
                  "  local set = debug.setlocal(1, 2, 40)\n"
                  "  return n1, v1, n3, v3, set, b, debug.getlocal(1, 100)\n"
                  "end\n"
                  "return probe(1, 2)"),
              "a, 1, c, 3, b, 40, nil");
    // Here a level that does not exist is an error, unlike with getinfo, which answers nil.
    EXPECT_EQ(Run("return pcall(function() local n = debug.getlocal(50, 1) return n end)"),
              "false, test:1: bad argument #1 to 'getlocal' (level out of range)");
    EXPECT_EQ(Run("return pcall(function() local n = debug.setlocal(1, 1) return n end)"),
              "false, test:1: bad argument #3 to 'setlocal' (value expected)");
    // A suspended thread's locals.
    EXPECT_EQ(Run("local co = coroutine.create(function(x) local y = x * 2 coroutine.yield() return y end)\n"
                  "coroutine.resume(co, 4)\n"
                  "local n, v = debug.getlocal(co, 1, 2)\n"
                  "debug.setlocal(co, 1, 2, 'changed')\n"
                  "return n, v, select(2, coroutine.resume(co))"),
              "y, 8, changed");
    // A tail call's level has no frame, and neither has a level below 0: they
    // reach no slot of the thread's base level, where the host keeps values.
    lua_pushstring(L, "host value");
    // Level 1 is g and level 2 the lost call of f, which g replaced. The reads and writes at level
    // 2 and level -1 must all answer nil, and neither write of 'x' may reach the stack.
    EXPECT_EQ(Run("local function g()\n"
                  "  local n, v = debug.getlocal(2, 1)\n"
                  "  return n, v, debug.setlocal(2, 1, 'x'), debug.getlocal(-1, 1), debug.setlocal(-1, 1, 'x')\n"
                  "end\n"
                  "local function f() return g() end\n"
                  "local a, b, c, d, e = f()\n"
                  "return a, b, c, d, e"),
              "nil, nil, nil, nil, nil");
    // The value pushed by the host must still be in slot 1, untouched by both writes. The stack is
    // then emptied before the next run.
    EXPECT_EQ(ValueText(L, 1), "host value");
    lua_settop(L, 0);
    // setupvalue answers the name and the new value is what f returns: 9. An index past the last
    // upvalue gives nil in the middle of the list. The lookup on print comes last and adds no
    // value at all, so there are five results and not six.
    EXPECT_EQ(Run("local u = 5\n"
                  "local function f() return u end\n"
                  "local n, v = debug.getupvalue(f, 1)\n"
                  "local set = debug.setupvalue(f, 1, 9)\n"
                  "return n, v, set, f(), debug.getupvalue(f, 2), debug.getupvalue(print, 1)"),
              "u, 5, u, 9, nil");
    EXPECT_EQ(Run("return pcall(function() local n = debug.getupvalue(1, 1) return n end)"),
              "false, test:1: bad argument #1 to 'getupvalue' (function expected, got number)");
}

TEST_F(DebugLibTest, MetatablesEnvironmentsAndTheRegistry)
{
    // Numbers share one metatable, so setting it through 0 makes the method work on 5 as well. The
    // script removes it again before it ends, because it would otherwise stay in force for the
    // later runs on the same state.
    EXPECT_EQ(Run("local ok = debug.setmetatable(0, {__index = {twice = function(x) return x * 2 end}})\n"
                  "local r = (5):twice()\n"
                  "return ok, r, debug.setmetatable(0, nil), getmetatable(1)"),
              "true, 10, true, nil");
    // The __metatable field hides the metatable from plain getmetatable only; the debug version
    // reads the real one. The last nil confirms that numbers have no metatable left from the run
    // above.
    EXPECT_EQ(Run("local t = setmetatable({}, {__metatable = 'locked'})\n"
                  "return getmetatable(t), debug.getmetatable(t).__metatable, debug.getmetatable(1)"),
              "locked, locked, nil");
    EXPECT_EQ(Run("return pcall(function() local r = debug.setmetatable({}, 1) return r end)"),
              "false, test:1: bad argument #2 to 'setmetatable' (nil or table expected)");
    // f looks up its global in its own environment, so after setfenv it finds 'private' in env.
    EXPECT_EQ(Run("global value\n"
                  "local function f() return value end\n"
                  "local env = {value = 'private'}\n"
                  "return debug.setfenv(f, env) == f, debug.getfenv(f) == env, f(), debug.getfenv(print) == _G"),
              "true, true, private, true");
    // The number is taken as a value without an environment, not as a stack level.
    EXPECT_EQ(Run("return pcall(function() local r = debug.setfenv(1, {}) return r end)"),
              "false, test:1: 'setfenv' cannot change environment of given object");
    EXPECT_EQ(Run("return type(debug.getregistry()), debug.getregistry()._LOADED == package.loaded"), "table, true");
}

// debug.debug reads standard input and writes its prompts and errors to standard error, so each
// case runs in a child process with its own input and both outputs captured. The text 'after'
// shows that the script goes on once the console has ended.
TEST_F(DebugLibTest, TheConsoleRunsLinesUntilContOrTheEnd)
{
    struct Case {
        const char *input;
        const char *out;
        const char *err;
    } cases[] = {
        {"print('hi')\nerror('boom')\nerror({})\nlocal x = \ncont\nprint('not run')\n", "hi\nafter\n",
         "lua_debug> lua_debug> (debug command):1: boom\n"
         "lua_debug> (error object is a table value)\n"
         "lua_debug> (debug command):2: unexpected symbol near '<eof>'\n"
         "lua_debug> "},
        {"", "after\n", "lua_debug> "},
        {"print(1)", "1\nafter\n", "lua_debug> lua_debug> "},
    };
    for (const Case &c : cases) {
        ChildResult child = RunInChild(
            []() {
                // Declared ahead of the state because lua_close still releases blocks through it.
                CountingAllocator allocator;
                lua_State *S = lua_newstate(CountingAllocator::Alloc, &allocator);
                lua_pushcfunction(S, OpenLibraries);
                int status = lua_pcall(S, 0, 0, 0);
                // The console is started only if the libraries opened; otherwise the status of the
                // failed call is what the child returns.
                if (status == 0)
                    status = luaL_dostring(S, "debug.debug() print('after')");
                lua_close(S);
                return status;
            },
            c.input);
        EXPECT_EQ(child.status, 0) << c.input;
        EXPECT_EQ(child.out, c.out) << c.input;
        EXPECT_EQ(child.err, c.err) << c.input;
    }
}

} // namespace
