/*
 * Checks the debug interface from the host's side: stack levels, hooks, function descriptions,
 * locals, the names in error messages, and the verifier of compiled code. Most stack tests
 * register a C function as a global, let a script call it, and have it inspect the levels beneath
 * it. What it sees goes into a file-level vector, or back to the script as results, and the test
 * compares that after the run. These vectors outlive a single test, so they are cleared before new
 * entries are gathered. The verifier tests instead alter a loaded function's instructions in place
 * and put them back after each check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "ScriptRun.h"
#include "script/lang/ldebug.h"
#include "script/lang/lopcodes.h"
#include "script/lang/lua.h"

#include <sys/time.h>

namespace {

// What the probe saw of one stack level.
struct LevelInfo {
    // Taken from i_ci: 0 for a lost tail call, above 0 for a level that has a call record.
    int record;
    std::string what;
    std::string source;
    std::string shortSrc;
    // Kind of name found, such as "global" or "method"; empty when the caller gives none.
    std::string namewhat;
    std::string name; // "<null>" when null
    // -1 when the level has no current line, as for a lost tail call.
    int currentline;
};

// Filled by Probe and read by the tests; the index is the stack level, with Probe itself at 0.
std::vector<LevelInfo> g_levels;

// A std::string cannot be built from a null pointer, so null gets a marker that also keeps it
// distinct from an empty name.
std::string Text(const char *s)
{
    return s != nullptr ? s : "<null>";
}

// Records every stack level it can see. Nothing it calls raises an error.
int Probe(lua_State *L)
{
    g_levels.clear();
    lua_Debug ar;
    // lua_getstack selects the level and answers 0 past the last one, which ends the loop.
    // lua_getinfo then fills in the fields asked for. The texts are copied into strings so that
    // they can be compared after the run, when the levels are gone.
    for (int level = 0; lua_getstack(L, level, &ar); level++) {
        lua_getinfo(L, "Snl", &ar);
        g_levels.push_back({ar.i_ci, ar.what, ar.source, ar.short_src, ar.namewhat, Text(ar.name), ar.currentline});
    }
    return 0;
}

class DebugTest : public ScriptRunTest {
protected:
    // Registers the probe in the new state and drops what an earlier test recorded, so a script
    // that fails to call it cannot pass on old levels.
    void SetUp() override
    {
        ScriptRunTest::SetUp();
        lua_register(L, "probe", Probe);
        g_levels.clear();
    }

    // Compiles source and leaves its main function on the top.
    void Load(const std::string &source)
    {
        ASSERT_EQ(LoadSource(L, source), 0) << ValueText(L, -1);
    }
};

// ---- stack levels ----

TEST_F(DebugTest, LevelsInsideTailCallsAreLostTailCalls)
{
    // a and b return their calls directly, so each hands its frame on and c ends up in it. c calls
    // probe as a plain statement and keeps its own frame.
    ASSERT_EQ(Run("local function c() probe() end\n"
                  "local function b() return c() end\n"
                  "local function a() return b() end\n"
                  "a()"),
              "");
    // From the top: probe, c, the two lost calls of b and a, and the main chunk.
    ASSERT_EQ(g_levels.size(), 5u);
    EXPECT_EQ(g_levels[0].what, "C");
    EXPECT_EQ(g_levels[1].what, "Lua");
    EXPECT_EQ(g_levels[1].currentline, 1);
    EXPECT_EQ(g_levels[1].namewhat, ""); // tail-called: its caller is gone
    EXPECT_EQ(g_levels[1].name, "<null>");
    for (int level : {2, 3}) {
        const LevelInfo &tail = g_levels[level];
        EXPECT_EQ(tail.record, 0);
        EXPECT_EQ(tail.what, "tail");
        EXPECT_EQ(tail.source, "=(tail call)");
        EXPECT_EQ(tail.shortSrc, "(tail call)");
        EXPECT_EQ(tail.namewhat, "");
        EXPECT_EQ(tail.name, "");
        EXPECT_EQ(tail.currentline, -1);
    }
    EXPECT_EQ(g_levels[4].what, "main");
    EXPECT_EQ(g_levels[4].currentline, 4);
    EXPECT_GT(g_levels[4].record, 0);
}

// Reports on level 2, which the script below arranges to be a lost tail call. The options f and L
// push a value each, so those two come first among the results.
int TailDetails(lua_State *L)
{
    lua_Debug ar;
    lua_getstack(L, 2, &ar);
    // Filled with values that differ from the expected ones, so a field that lua_getinfo leaves
    // alone shows up in the results.
    ar.nups = 5;
    ar.linedefined = 5;
    ar.nparams = 5;
    ar.docstring = "unset";
    lua_pushinteger(L, lua_getinfo(L, "uSDfL", &ar));
    lua_pushinteger(L, ar.nups);
    lua_pushinteger(L, ar.linedefined);
    lua_pushinteger(L, ar.nparams);
    lua_pushboolean(L, ar.docstring == nullptr);
    // With no local to give, lua_getlocal pushes nothing, so the results stay in order.
    lua_pushinteger(L, lua_getlocal(L, &ar, 1) == nullptr);
    return 8; // f, L, the answer, nups, linedefined, nparams, no docstring, no local
}

TEST_F(DebugTest, ALostTailCallHasNothingToShow)
{
    lua_register(L, "details", TailDetails);
    // Level 0 is details and level 1 is b, which called it and keeps its record since details is a
    // C function. Level 2 is then the first lost call. Expected are nil for the function and its
    // lines, the answer 1, no upvalues, line -1, no parameters, no docstring and no local.
    EXPECT_EQ(Run("local function b() return details() end\n"
                  "local function a() return b() end\n"
                  "return a()"),
              "nil, nil, 1, 0, -1, 0, true, 1");
}

TEST_F(DebugTest, LevelsBeyondTheStackAreRefused)
{
    // Outside a run there is not even a level 0.
    lua_Debug ar;
    EXPECT_EQ(lua_getstack(L, 0, &ar), 0);
    ASSERT_EQ(Run("probe()"), "");
    ASSERT_EQ(g_levels.size(), 2u); // probe and the main chunk, nothing below
}

std::vector<std::string> g_hooked;

// The hook receives ar already tied to the interrupted function, so lua_getinfo is called without
// ">" and no function is taken from the stack.
void LineHook(lua_State *L, lua_Debug *ar)
{
    lua_getinfo(L, "Sl", ar);
    g_hooked.push_back(std::string(ar->what) + " " + ar->short_src + ":" + std::to_string(ar->currentline));
}

TEST_F(DebugTest, HooksDescribeTheFunctionTheyInterrupt)
{
    // The hook is set before Run and removed before the comparison, so the list holds one entry
    // for each of the script's three lines.
    g_hooked.clear();
    lua_sethook(L, LineHook, LUA_MASKLINE, 0);
    EXPECT_EQ(Run("local a = 1\nlocal b = 2\nreturn a + b"), "3");
    lua_sethook(L, nullptr, 0, 0);
    EXPECT_EQ(g_hooked, (std::vector<std::string>{"main test:1", "main test:2", "main test:3"}));
}

// A host stops a runaway script by setting a hook from outside its run (a
// timer's signal here): a loop that calls nothing must still notice it, both
// through a jump back and through a test's jump back.
lua_State *g_interrupted = nullptr;

// Removes the hook before raising the error: with a count of 1 it would otherwise fire again at
// the next instruction that runs. lua_error does not return; it jumps to the protected call, and
// Run reports the message.
void StopHook(lua_State *L, lua_Debug *)
{
    lua_sethook(L, nullptr, 0, 0);
    lua_pushstring(L, "interrupted");
    lua_error(L);
}

// A signal handler gets no state as an argument, so it uses g_interrupted. It only sets the hook;
// the error is raised later by StopHook, when the interpreter calls it between instructions.
void OnAlarm(int)
{
    lua_sethook(g_interrupted, StopHook, LUA_MASKCOUNT, 1);
}

TEST_F(DebugTest, AHookSetWhileALoopRunsStopsItWithoutACall)
{
    // Long enough to outlast the timer many times over; should the hook go
    // unseen, the loop ends with its count instead of hanging the test.
    const char *const loops[] = {"local i = 0 while i < 3e8 do i = i + 1 end return i",
                                 "local i = 0 repeat i = i + 1 until i >= 3e8 return i"};
    for (const char *loop : loops) {
        // Must be set before the timer starts, as the handler reads it.
        g_interrupted = L;
        struct sigaction action {};
        struct sigaction previous {};
        action.sa_handler = OnAlarm;
        sigaction(SIGALRM, &action, &previous);
        itimerval timer{};
        // 20000 microseconds, or 20 ms. The interval stays zero, so the timer fires once.
        timer.it_value.tv_usec = 20000;
        setitimer(ITIMER_REAL, &timer, nullptr);
        std::string result = Run(loop);
        // A zero value stops the timer. This comes before the old handler is put back, because an
        // alarm arriving under the default action would end the whole process.
        itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &previous, nullptr);
        EXPECT_EQ(result, "error: interrupted") << loop;
    }
}

// ---- describing functions ----

TEST_F(DebugTest, DescribesMainChunksScriptFunctionsAndCFunctions)
{
    Load("local up = 1\n"
         "return function(a, b)\n"
         "  return a + up\n"
         "end");
    lua_Debug ar;
    // The ">" option takes the function off the stack, so a copy is pushed and the original stays
    // for the call below.
    lua_pushvalue(L, -1);
    ASSERT_EQ(lua_getinfo(L, ">S", &ar), 1);
    EXPECT_STREQ(ar.what, "main");
    EXPECT_STREQ(ar.source, "=test");
    EXPECT_STREQ(ar.short_src, "test");
    EXPECT_EQ(ar.linedefined, 0);

    lua_call(L, 0, 1);
    lua_pushvalue(L, -1);
    ASSERT_EQ(lua_getinfo(L, ">Su", &ar), 1);
    EXPECT_STREQ(ar.what, "Lua");
    EXPECT_EQ(ar.linedefined, 2);
    EXPECT_EQ(ar.lastlinedefined, 4);
    EXPECT_EQ(ar.nups, 1);

    // L: the lines that have code; f: the function itself.
    lua_pushvalue(L, -1);
    // The function is pushed before the table of lines, whatever the order of the letters. The
    // stack then holds the original at -3, the function at -2 and the lines at -1.
    ASSERT_EQ(lua_getinfo(L, ">Lf", &ar), 1);
    EXPECT_TRUE(lua_rawequal(L, -2, -3));
    lua_rawgeti(L, -1, 3);
    EXPECT_EQ(ValueText(L, -1), "true");
    lua_rawgeti(L, -2, 1);
    EXPECT_EQ(ValueText(L, -1), "nil");
    lua_settop(L, 0);

    lua_pushcfunction(L, Probe);
    ASSERT_EQ(lua_getinfo(L, ">SuL", &ar), 1);
    EXPECT_STREQ(ar.what, "C");
    EXPECT_STREQ(ar.source, "=[C]");
    EXPECT_STREQ(ar.short_src, "[C]");
    EXPECT_EQ(ar.linedefined, -1);
    EXPECT_EQ(ar.lastlinedefined, -1);
    EXPECT_EQ(ar.nups, 0);
    EXPECT_EQ(lua_type(L, -1), LUA_TNIL); // no lines
    EXPECT_EQ(lua_gettop(L), 1);          // the function was popped
    lua_settop(L, 0);

    // Describing the top needs a function there.
    lua_pushnumber(L, 1);
    // The assertion ends the process, so the call runs in a child; in this process the number
    // stays on the stack and is removed below.
    EXPECT_DEATH(lua_getinfo(L, ">S", &ar), "failed assertion `\\(\\(\\(func\\)->tt\\) == 6\\)'");
    lua_settop(L, 0);

    // An unknown letter answers 0; the known ones are still served.
    lua_pushcfunction(L, Probe);
    // Reset so that the "C" left by the earlier query cannot satisfy the check.
    ar.what = nullptr;
    EXPECT_EQ(lua_getinfo(L, ">xS", &ar), 0);
    EXPECT_STREQ(ar.what, "C");
}

// Each script makes one call of probe, and level 0 must be named after the way it was called. In
// the generic for, probe returns nothing, so the loop ends after that one call.
TEST_F(DebugTest, NamesTheCalledFunctionFromTheCallingInstruction)
{
    const struct {
        const char *source;
        const char *namewhat;
        const char *name;
    } cases[] = {
        {"probe()", "global", "probe"},
        {"local p = probe\np()", "local", "p"},
        {"local t = {f = probe}\nt.f()", "field", "f"},
        {"local t = {}\nt.m = probe\nt:m()", "method", "m"},
        {"local p = probe\nlocal function f() p() end\nf()", "upvalue", "p"},
        {"for k in probe do end", "local", "(for generator)"},
        // A C function called by a tail call keeps the record of its caller.
        {"local function f() return probe() end\nf()", "global", "probe"},
        {"pcall(probe)", "", "<null>"}, // called from C
    };
    for (const auto &c : cases) {
        // Cleared for each case, so that a script that does not reach probe fails the check for an
        // empty list instead of being compared with the previous levels.
        g_levels.clear();
        ASSERT_EQ(Run(c.source), "") << c.source;
        ASSERT_FALSE(g_levels.empty()) << c.source;
        EXPECT_EQ(g_levels[0].namewhat, c.namewhat) << c.source;
        EXPECT_EQ(g_levels[0].name, c.name) << c.source;
    }
}

// ---- documentation ----

TEST_F(DebugTest, OptionDReportsParametersAndDocumentation)
{
    ASSERT_EQ(Run("global function f(a \"first\", b \"second\", c \"third\") \"does f\" end\n"
                  "global function g(x, y) end\n"
                  "handler h(n \"count\") end\n"
                  "global function v(x \"the x\", ...) end"),
              "");
    // Entries are later compared with this pointer by address, which tells an entry that was left
    // alone from one that was written.
    const char *unset = "unset";
    struct Result {
        int answer;
        int nparams;
        std::string docstring;
        std::vector<std::string> docs;
    };
    auto describe = [&](const char *name) {
        // Four entries for functions of at most three parameters, so a write past nparams would be
        // seen. The caller provides the array and must set paramdocs before the call.
        const char *docs[4] = {unset, unset, unset, unset};
        lua_Debug ar;
        ar.paramdocs = docs;
        lua_getglobal(L, name);
        Result r;
        r.answer = lua_getinfo(L, ">D", &ar);
        r.nparams = ar.nparams;
        r.docstring = Text(ar.docstring);
        for (const char *d : docs)
            r.docs.push_back(d == unset ? "-" : d);
        return r;
    };
    Result f = describe("f");
    EXPECT_EQ(f.answer, 1);
    EXPECT_EQ(f.nparams, 3);
    EXPECT_EQ(f.docstring, "does f");
    EXPECT_EQ(f.docs, (std::vector<std::string>{"first", "second", "third", "-"}));

    Result g = describe("g");
    EXPECT_EQ(g.answer, 1);
    EXPECT_EQ(g.nparams, 2);
    EXPECT_EQ(g.docstring, "<null>");
    // Parameters without documentation leave their entries as they were, though both are still
    // counted in nparams.
    EXPECT_EQ(g.docs, (std::vector<std::string>{"-", "-", "-", "-"}));

    // A handler's self has no entry of its own; nothing past nparams is written.
    Result h = describe("h");
    EXPECT_EQ(h.nparams, 2);
    EXPECT_EQ(h.docs, (std::vector<std::string>{"-", "count", "-", "-"}));
    Result v = describe("v");
    // The "..." is not counted as a parameter.
    EXPECT_EQ(v.nparams, 1);
    EXPECT_EQ(v.docs, (std::vector<std::string>{"the x", "-", "-", "-"}));

    lua_Debug ar;
    ar.paramdocs = nullptr;
    lua_getglobal(L, "f");
    EXPECT_EQ(lua_getinfo(L, ">D", &ar), 1); // no room given: no entries written
    lua_pushcfunction(L, Probe);
    ar.docstring = unset;
    ASSERT_EQ(lua_getinfo(L, ">D", &ar), 1);
    EXPECT_EQ(ar.nparams, 0);
    EXPECT_EQ(ar.docstring, nullptr);
}

// ---- locals ----

std::vector<std::string> g_locals;

// Lists the locals of the script function that calls it (level 1), then sets the first one to 99.
// Its result tells whether setting a local that does not exist answers null and still takes the
// value off the stack.
int Locals(lua_State *L)
{
    g_locals.clear();
    lua_Debug ar;
    lua_getstack(L, 1, &ar);
    const char *name;
    // Numbering starts at 1, and a null name ends the loop. Each successful call pushes the value,
    // which is popped once its text has been taken.
    for (int n = 1; (name = lua_getlocal(L, &ar, n)) != nullptr; n++) {
        g_locals.push_back(std::string(name) + "=" + ValueText(L, -1));
        lua_pop(L, 1);
    }
    lua_pushinteger(L, 99);
    lua_setlocal(L, &ar, 1);
    // Measured after the first lua_setlocal has popped its value, so the height must be the same
    // again after the second.
    int top = lua_gettop(L);
    lua_pushinteger(L, 0);
    const char *beyond = lua_setlocal(L, &ar, 50); // pops even when there is no such local
    lua_pushboolean(L, beyond == nullptr && lua_gettop(L) == top);
    return 1;
}

// Looks at level 0, the C function itself, whose arguments are slots without names. The pop in the
// loop matters here: a value left behind would be one more slot of the very level being listed.
int OwnLocals(lua_State *L)
{
    g_locals.clear();
    lua_Debug ar;
    lua_getstack(L, 0, &ar);
    const char *name;
    for (int n = 1; (name = lua_getlocal(L, &ar, n)) != nullptr; n++) {
        g_locals.push_back(std::string(name) + "=" + ValueText(L, -1));
        lua_pop(L, 1);
    }
    return 0;
}

TEST_F(DebugTest, LocalsAreNamedOrTemporaryAndCanBeSet)
{
    lua_register(L, "locals", Locals);
    lua_register(L, "ownlocals", OwnLocals);
    // While locals runs, the table is still being built: t is not yet in scope, so the table and
    // the copies of a and b beneath the call are temporaries. Changing a afterwards gives 99 in
    // the result, while the copy was listed as 1.
    EXPECT_EQ(Run("local a, b = 1, \"two\"\n"
                  "local t = {a, b, locals()}\n"
                  "return a, t[3]"),
              "99, true");
    EXPECT_EQ(g_locals, (std::vector<std::string>{"a=1", "b=two", "(*temporary)=table", "(*temporary)=1", "(*temporary)=two"}));

    ASSERT_EQ(Run("ownlocals(5, \"six\")"), "");
    EXPECT_EQ(g_locals, (std::vector<std::string>{"(*temporary)=5", "(*temporary)=six"}));
}

// ---- naming the value behind an error ----

TEST_F(DebugTest, TypeErrorsNameTheOffendingValue)
{
    // A thread value for the case that compares a string with co.
    lua_newthread(L);
    lua_setglobal(L, "co");
    const struct {
        const char *source;
        const char *error;
    } cases[] = {
        {"local t\nreturn t.x", "test:2: attempt to index local 't' (a nil value)"},
        {"global g\nreturn g.x", "test:2: attempt to index global 'g' (a nil value)"},
        {"global g\ng()", "test:2: attempt to call global 'g' (a nil value)"},
        {"local t = {}\nreturn t.a.b", "test:2: attempt to index field 'a' (a nil value)"},
        {"local t = {}\nreturn t[1].x", "test:2: attempt to index field '?' (a nil value)"},
        {"local u\nreturn (function() return u.x end)()", "test:2: attempt to index upvalue 'u' (a nil value)"},
        {"local t = {}\nt:m()", "test:2: attempt to call method 'm' (a nil value)"},
        {"local function f() end\nf()()", "test:2: attempt to call a nil value"},
        {"local t = {}\nreturn t + 1", "test:2: attempt to perform arithmetic on local 't' (a table value)"},
        {"local s = \"a\"\nreturn 1 + s", "test:2: attempt to perform arithmetic on local 's' (a string value)"},
        {"local t = {}\nreturn \"x\" .. t", "test:2: attempt to concatenate local 't' (a table value)"},
        {"local n\nreturn #n", "test:2: attempt to get length of local 'n' (a nil value)"},
        {"return \"a\" < co", "test:1: attempt to compare two string values"},
        {"return 1 < {}", "test:1: attempt to compare number with table"},
    };
    // The name comes from how the value was obtained: a local, a global, an upvalue, a field or a
    // method. The key in t[1] is not a constant string, so the field is shown as '?', and the
    // result of a call, as in f()(), has no name at all.
    for (const auto &c : cases)
        EXPECT_EQ(Run(c.source), std::string("error: ") + c.error) << c.source;
}

// ---- the verifier ----

class VerifierTest : public DebugTest {
protected:
    // The main function of the loaded chunk, checked after mutate changed its
    // code (restored afterwards).
    bool CheckMutated(FunctionPrototype *p, const std::function<void(FunctionPrototype *)> &mutate)
    {
        // Only the instructions, maxstacksize and is_vararg are saved, so mutate must change
        // nothing else, such as codecount or the code pointer. Without the restoring step, one
        // case's damage would carry over into the next.
        std::vector<Instruction> code(p->code, p->code + p->codecount);
        lu_byte maxstack = p->maxstacksize;
        lu_byte vararg = p->is_vararg;
        mutate(p);
        bool ok = luaG_checkcode(p) != 0;
        std::copy(code.begin(), code.end(), p->code);
        p->maxstacksize = maxstack;
        p->is_vararg = vararg;
        return ok;
    }
};

TEST_F(VerifierTest, RefusesMalformedCode)
{
    Load("local x, y = 1, ...\nlocal f = function() return x end\nreturn x + 1, f");
    // The prototype belongs to the closure on top of the stack, which stays there until the last
    // case so that the collector keeps both alive.
    FunctionPrototype *p = clvalue(L->top - 1)->l.p;
    ASSERT_TRUE(luaG_checkcode(p));
    int last = p->codecount - 1;
    int closure = -1;
    for (int i = 0; i < p->codecount; i++) {
        if (GET_OPCODE(p->code[i]) == OP_CLOSURE)
            closure = i;
    }
    // One of the cases writes to the word after this instruction, so it has to be found first.
    ASSERT_GE(closure, 0);

    // Each entry breaks one rule in code that is otherwise accepted. Index 0 is already beyond the
    // upvalues, as a main chunk has none. The chunk uses "...", so clearing is_vararg makes that
    // instruction invalid. The open call is placed before the final return, which has a fixed
    // count and so does not take a variable number of results.
    const struct {
        const char *what;
        bool accepted;
        std::function<void(FunctionPrototype *)> mutate;
    } cases[] = {
        {"unchanged", true, [](FunctionPrototype *) {}},
        {"maxstacksize 250", true, [](FunctionPrototype *f) { f->maxstacksize = 250; }},
        {"maxstacksize 251", false, [](FunctionPrototype *f) { f->maxstacksize = 251; }},
        {"last instruction not RETURN", false,
         [&](FunctionPrototype *f) { f->code[last] = CREATE_ABC(OP_MOVE, 0, 0, 0); }},
        {"opcode 38", false, [](FunctionPrototype *f) { f->code[0] = CREATE_ABC(NUM_OPCODES, 0, 0, 0); }},
        {"register beyond the frame", false,
         [](FunctionPrototype *f) { f->code[0] = CREATE_ABC(OP_MOVE, f->maxstacksize, 0, 0); }},
        {"constant beyond the table", false,
         [](FunctionPrototype *f) { f->code[0] = CREATE_ABx(OP_LOADK, 0, f->kcount); }},
        {"jump outside the code", false,
         [](FunctionPrototype *f) {
             // Jumps count from the following instruction, so from index 0 this one would land on
             // codecount + 1, past the last instruction.
             f->code[0] = CREATE_ABx(OP_JMP, 0, 0);
             SETARG_sBx(f->code[0], f->codecount);
         }},
        {"upvalue beyond nups", false, [](FunctionPrototype *f) { f->code[0] = CREATE_ABC(OP_GETUPVAL, 0, 0, 0); }},
        {"closure without its upvalue word", false,
         [&](FunctionPrototype *f) { f->code[closure + 1] = CREATE_ABC(OP_LOADNIL, 0, 0, 0); }},
        {"vararg in a function that is not", false, [](FunctionPrototype *f) { f->is_vararg = 0; }},
        {"open call results nobody takes", false,
         [&](FunctionPrototype *f) { f->code[last - 1] = CREATE_ABC(OP_CALL, 0, 1, 0); }},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CheckMutated(p, c.mutate), c.accepted) << c.what;
    lua_settop(L, 0);
}

} // namespace
