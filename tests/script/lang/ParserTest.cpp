/*
 * Checks the script compiler by compiling small sources and comparing the outcome, the instruction
 * listing and the fields of the resulting prototypes, without running the scripts. Most tests pass
 * tables of source and expected text through Outcome, which reduces a compile to ok or its error
 * message. Names are resolved while compiling, so the fixture writes values straight into the
 * globals table to make them known. Further tests pin the exact limits, look at the stack from
 * inside the compiler's view, and feed it cut and damaged sources.
 */
#include <gmock/gmock.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ProtoListing.h"
#include "script/lang/lgc.h"
#include "script/lang/lstring.h"
#include "script/lang/ltable.h"

namespace {

using ::testing::ElementsAre;

// Works on one state for a whole test. Values set in its globals table stay there for later
// compiles, while a declaration in a compiled source does not, because the chunk is not run.
class ParserTest : public ScriptTestState {
protected:
    // Only the presence of a value counts for name resolution, so true is enough to make print
    // known.
    void SetUp() override
    {
        ScriptTestState::SetUp();
        // What the libraries would have registered.
        SetGlobal("print", true);
    }

    // Stores directly in the globals table, since no script runs that could do it. The string is
    // made in the state, as table keys are string objects.
    void SetGlobal(const char *name, bool value)
    {
        setbvalue(tbl_setstr(L, hvalue(gt(L)), str_new(L, name)), value);
    }
    void SetGlobalNumber(const char *name, double value)
    {
        setnvalue(tbl_setstr(L, hvalue(gt(L)), str_new(L, name)), value);
    }
    bool GlobalIsNil(const char *name) { return ttisnil(tbl_getstr(hvalue(gt(L)), str_new(L, name))); }

    // The error message, or "ok".
    std::string Outcome(const std::string &source)
    {
        // The prototype of a successful compile is not returned; tests that need it call Compile
        // themselves.
        CompileResult r = Compile(L, source);
        return r.status == 0 ? "ok" : r.message;
    }

    // Uses the stored length, so the text is not cut at a zero byte. A null pointer becomes a
    // visible text, which turns a missing string into a failed comparison and not a crash.
    static std::string Str(const StringObject *s) { return s ? std::string(getstr(s), s->length) : "<null>"; }
};

// A count of zero gives an empty string, which the depth test needs for its first round.
std::string Repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

// "prefix1, prefix2, ..., prefixN" with a separator.
std::string Names(const char *prefix, int n, const char *sep = ", ")
{
    std::string out;
    // The separator goes before each name but the first, so Names("a", 3) gives a1, a2, a3.
    for (int i = 1; i <= n; i++)
        out += (i > 1 ? sep : "") + std::string(prefix) + std::to_string(i);
    return out;
}

// A source and the outcome it must have, either ok or the complete error message.
struct NameCase {
    const char *source;
    const char *expected;
};

TEST_F(ParserTest, StrictNamesAndDeclaredGlobals)
{
    // Two names known by value alone. The false one makes sure that the check asks for nil and not
    // for truth.
    SetGlobalNumber("present", 1);
    SetGlobal("falsy", false);
    // A name is known if it is a local, a declared global or a field of the globals table that is
    // not nil. The token in a message is the one after the name, so a = nope at the end is
    // reported near <eof>. A declaration ends with its block: g is unknown after do global g end,
    // while the condition of a repeat still sees r.
    const NameCase cases[] = {
        {"x = 1", "test:1: unknown variable \"x\" near '='"},
        {"global x\nx = 1", "ok"},
        {"present = 2", "ok"},
        {"falsy = 2", "ok"}, // false is a value: known
        {"local a = nope", "test:1: unknown variable \"nope\" near '<eof>'"},
        {"undefinedf()", "test:1: unknown variable \"undefinedf\" near '('"},
        {"function undefinedf() end", "test:1: unknown variable \"undefinedf\" near '('"},
        {"local t = {}\nt[key] = 1", "test:2: unknown variable \"key\" near ']'"},
        {"global print", "test:1: variable \"print\" already defined near '<eof>'"},
        {"local y; global y", "test:1: variable \"y\" already defined near '<eof>'"},
        {"global z; global z", "test:1: variable \"z\" already defined near '<eof>'"},
        {"global z, w, z", "test:1: variable \"z\" already defined near '<eof>'"},
        {"local z\nlocal function f() global z end", "test:2: variable \"z\" already defined near 'end'"},
        {"global z\nlocal function f() global z end", "test:2: variable \"z\" already defined near 'end'"},
        {"do global g end; g = 1", "test:1: unknown variable \"g\" near '='"},
        {"do global g; g = 1 end", "ok"},
        {"global g\nglobal function f() return g end", "ok"},
        {"local function f() global inner end\ninner = 1", "test:2: unknown variable \"inner\" near '='"},
        {"repeat global r until r", "ok"},
        {"global a = 1", "test:1: unexpected symbol near '='"},
        {"global 1", "test:1: '<name>' expected near '1'"},
        {"global", "test:1: '<name>' expected near '<eof>'"},
        // Field names, constructor keys, methods and declared names are never resolved.
        {"local t = {key = 1, other = 2}\nt.field = t.missing\nlocal function f(param) local inner end\n"
         "for i, v in t do end\nfor n = 1, 2 do end\nglobal newname",
         "ok"},
        {"local t = {}\nt:method()", "ok"},
        // The two additions are reserved words.
        {"local handler = 1", "test:1: '<name>' expected near 'handler'"},
        {"local t = {}\nt.global = 1", "test:2: '<name>' expected near 'global'"},
        {"local t = {global = 1}", "test:1: unexpected symbol near 'global'"},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(Outcome(c.source), c.expected) << c.source;
}

TEST_F(ParserTest, NestedFunctionsSeeDeclaredGlobalsAndUpvaluesOfTheirParents)
{
    // f uses g through the declaration of its parent, and the local up as upvalue 0. The list of
    // declared names belongs to the function with the declaration, so the main function has one
    // entry and f has none.
    CompileResult r = Compile(L, "global g\nlocal up\nlocal function f() g = up end");
    ASSERT_EQ(r.status, 0) << r.message;
    ASSERT_EQ(r.proto->protocount, 1);
    const FunctionPrototype *f = r.proto->protos[0];
    EXPECT_THAT(Listing(f), ElementsAre("GETUPVAL 0 0", "SETGLOBAL 0 k:\"g\"", "RETURN 0 1"));
    EXPECT_EQ(f->nups, 1);
    EXPECT_EQ(Str(f->upvalues[0]), "up");
    ASSERT_EQ(r.proto->sizeglobalnames, 1);
    EXPECT_EQ(Str(r.proto->globalnames[0]), "g");
    EXPECT_EQ(f->sizeglobalnames, 0);
}

TEST_F(ParserTest, GlobalTableIsReadThroughIndexTables)
{
    TableObject *base = tbl_new(L, 0, 0);
    // The new table is kept on the stack, as the collector could free it before anything else
    // refers to it.
    sethvalue2s(L, L->top, base);
    incr_top(L);
    setbvalue(tbl_setstr(L, base, str_new(L, "inherited")), 1);
    TableObject *mt = tbl_new(L, 0, 0);
    sethvalue(L, tbl_setstr(L, mt, str_new(L, "__index")), base);
    // From here a name absent from the globals table is looked up in base through __index. An
    // inherited name counts both as known and as already defined.
    hvalue(gt(L))->metatable = mt;
    EXPECT_EQ(Outcome("inherited = 2"), "ok");
    EXPECT_EQ(Outcome("global inherited"), "test:1: variable \"inherited\" already defined near '<eof>'");
    EXPECT_EQ(Outcome("missing = 2"), "test:1: unknown variable \"missing\" near '='");
    hvalue(gt(L))->metatable = nullptr;
}

TEST_F(ParserTest, RecompilingSeesGlobalsSetSinceTheLastCompile)
{
    // Compiling the declaration does not create x. Only the value set next makes the same
    // declaration fail.
    EXPECT_EQ(Outcome("global x; x = 1"), "ok");
    SetGlobalNumber("x", 1); // what running the chunk does
    EXPECT_EQ(Outcome("global x"), "test:1: variable \"x\" already defined near '<eof>'");
}

TEST_F(ParserTest, FailedCompileLeavesNoGlobalsAndNothingOnTheStack)
{
    StkId top = L->top;
    CompileResult r = Compile(L, "global newg\nnewg = 1\nlocal function f() global other end\n)");
    EXPECT_EQ(r.status, LUA_ERRSYNTAX);
    EXPECT_EQ(r.message, "test:4: unexpected symbol near ')'");
    EXPECT_TRUE(GlobalIsNil("newg"));
    EXPECT_TRUE(GlobalIsNil("other"));
    EXPECT_EQ(L->top, top);
    // The nesting depth counter must be back at 0 after an error, or later compiles would reach
    // the level limit too early.
    EXPECT_EQ(L->nCcalls, 0);
}

TEST_F(ParserTest, GlobalFunctionAndHandler)
{
    // The name is declared before the body is compiled, so the function can call itself. The third
    // case shows that a function may take a name that already has a value, unlike a plain global
    // declaration.
    EXPECT_EQ(Outcome("global function f() return f() end"), "ok");
    EXPECT_EQ(Outcome("global function a.b() end"), "test:1: '(' expected near '.'");
    EXPECT_EQ(Outcome("global function print() end"), "ok");
    EXPECT_EQ(Outcome("handler 1"), "test:1: '<name>' expected near '1'");

    // handler stores its function in a global and adds self as a hidden first parameter, so n is
    // the second. In the body self is register 0 and n register 1, and both are copied behind
    // print for the call.
    CompileResult r = Compile(L, "handler Trigger(n) print(self, n) end");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_THAT(Listing(r.proto), ElementsAre("CLOSURE 0 0", "SETGLOBAL 0 k:\"Trigger\"", "RETURN 0 1"));
    ASSERT_EQ(r.proto->sizeglobalnames, 1);
    EXPECT_EQ(Str(r.proto->globalnames[0]), "Trigger");
    const FunctionPrototype *h = r.proto->protos[0];
    EXPECT_EQ(h->paramcount, 2);
    EXPECT_EQ(h->is_vararg, 0);
    ASSERT_GE(h->localvarcount, 2);
    EXPECT_EQ(Str(h->localvars[0].name), "self");
    EXPECT_EQ(Str(h->localvars[1].name), "n");
    EXPECT_EQ(h->linedefined, 1);
    EXPECT_THAT(Listing(h), ElementsAre("GETGLOBAL 2 k:\"print\"", "MOVE 3 0", "MOVE 4 1", "CALL 2 3 1", "RETURN 0 1"));
}

TEST_F(ParserTest, SayFormCallsSayOnALocalActor)
{
    // The text runs to the end of the line, so the -- in the second call is part of it and not a
    // comment. The call passes the actor, its variable name and the text: the 4 in CALL 1 4 1
    // stands for three arguments and the 1 for no results.
    CompileResult r = Compile(L, "local bob\nbob :: Hello there\nbob :: Hi -- wave");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_THAT(Listing(r.proto), ElementsAre("SELF 1 0 k:\"say\"", "LOADK 3 k:\"bob\"", "LOADK 4 k:\"Hello there\"",
                                              "CALL 1 4 1", "SELF 1 0 k:\"say\"", "LOADK 3 k:\"bob\"",
                                              "LOADK 4 k:\"Hi -- wave\"", "CALL 1 4 1", "RETURN 0 1"));
    // Instruction 3 is the first CALL and instruction 7 the second, so each is tied to the line of
    // its own text.
    EXPECT_EQ(r.proto->lines[3], 2);
    EXPECT_EQ(r.proto->lines[7], 3);

    // As an expression the call keeps all its results.
    r = Compile(L, "local function f(actor) return actor :: hi\nend");
    ASSERT_EQ(r.status, 0) << r.message;
    // The last operand 0 of TAILCALL keeps the number of results open, where the statement form
    // has 1 for none. The source needs the line break before end, or end would belong to the text.
    EXPECT_THAT(Listing(r.proto->protos[0]), ElementsAre("SELF 1 0 k:\"say\"", "LOADK 3 k:\"actor\"",
                                                         "LOADK 4 k:\"hi\"", "TAILCALL 1 4 0", "RETURN 1 0",
                                                         "RETURN 0 1"));

    // A global, an upvalue, a field and a local in parentheses are all refused, so the actor must
    // be a plain local of the function being compiled.
    const NameCase cases[] = {
        {"global bob\nbob :: hi", "test:2: actor must be a local variable near '::'"},
        {"local bob\nlocal function f() bob :: hi\nend", "test:2: actor must be a local variable near '::'"},
        {"local t = {}\nt.bob :: hi", "test:2: actor must be a local variable near '::'"},
        {"local bob\n(bob) :: hi", "test:2: actor must be a local variable near '::'"},
        {"print :: hi", "test:1: actor must be a local variable near '::'"},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(Outcome(c.source), c.expected) << c.source;
}

TEST_F(ParserTest, DocumentationStringsAreStoredSilently)
{
    testing::internal::CaptureStdout();
    CompileResult r = Compile(L, "global function f(a \"first\", b) \"does f\" end\nlocal function g(a, b) end");
    // The capture ends before the first ASSERT, because an early return would leave stdout
    // redirected for the tests that follow.
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(out, "") << "compiling writes nothing";
    const FunctionPrototype *f = r.proto->protos[0];
    const FunctionPrototype *g = r.proto->protos[1];
    EXPECT_EQ(Str(f->docstring), "does f");
    ASSERT_EQ(f->paramcount, 2);
    ASSERT_NE(f->paramdocs, nullptr);
    EXPECT_EQ(Str(f->paramdocs[0]), "first");
    // A parameter without a text has a null entry as soon as another one has a text. If no
    // parameter has one, as in g, there is no array at all.
    EXPECT_EQ(f->paramdocs[1], nullptr);
    EXPECT_EQ(g->docstring, nullptr);
    EXPECT_EQ(g->paramdocs, nullptr);
}

TEST_F(ParserTest, ParameterDocumentationHasOneEntryPerCountedParameter)
{
    // The array follows paramcount, so the hidden self takes entry 0 and shifts the written
    // parameters by one. The long brackets show that both string forms are accepted.
    CompileResult r = Compile(L, "handler H(n \"count\") end\n"
                                 "local function v(a \"x\", ...) return arg end\n"
                                 "local t = {}\nfunction t:m(p, q [[long]]) [=[method]=] end");
    ASSERT_EQ(r.status, 0) << r.message;

    const FunctionPrototype *h = r.proto->protos[0]; // self, n
    ASSERT_EQ(h->paramcount, 2);
    ASSERT_NE(h->paramdocs, nullptr);
    EXPECT_EQ(h->paramdocs[0], nullptr);
    EXPECT_EQ(Str(h->paramdocs[1]), "count");

    const FunctionPrototype *v = r.proto->protos[1]; // a (arg is not counted)
    // The function reads arg, which sets the last flag. arg is a local but no parameter, so the
    // count stays 1 and the array has one entry.
    EXPECT_EQ(v->is_vararg, VARARG_HASARG | VARARG_ISVARARG | VARARG_NEEDSARG);
    ASSERT_EQ(v->paramcount, 1);
    ASSERT_NE(v->paramdocs, nullptr);
    EXPECT_EQ(Str(v->paramdocs[0]), "x");

    const FunctionPrototype *m = r.proto->protos[2]; // self, p, q
    ASSERT_EQ(m->paramcount, 3);
    EXPECT_EQ(m->paramdocs[0], nullptr);
    EXPECT_EQ(m->paramdocs[1], nullptr);
    EXPECT_EQ(Str(m->paramdocs[2]), "long");
    EXPECT_EQ(Str(m->docstring), "method");
}

TEST_F(ParserTest, MisplacedDocumentationStringsAreSyntaxErrors)
{
    // A text may follow a named parameter only. After ... the closing parenthesis is due, and at
    // the start of the list a name is.
    EXPECT_EQ(Outcome("local function h(a, ... \"x\") end"), "test:1: ')' expected near '\"x\"'");
    EXPECT_EQ(Outcome("local function h(\"x\") end"), "test:1: <name> or '...' expected near '\"x\"'");
    EXPECT_EQ(Outcome("local function f(a \"doc\") end\nlocal = 1"), "test:2: '<name>' expected near '='");
}

TEST_F(ParserTest, LimitsAndTheirTexts)
{
    // 199 nested blocks is the deepest that compiles, and one more reaches the limit on syntax
    // levels.
    auto nested = [](int n) { return Repeat("do ", n) + Repeat("end ", n); };
    EXPECT_EQ(Outcome(nested(199)), "ok");
    EXPECT_EQ(Outcome(nested(200)), "test:1: chunk has too many syntax levels");

    EXPECT_EQ(Outcome("local " + Names("a", 200)), "ok");
    EXPECT_EQ(Outcome("local " + Names("a", 201)), "test:1: main function has more than 200 local variables");
    EXPECT_EQ(Outcome("\nlocal function f()\nlocal " + Names("a", 201) + " end"),
              "test:3: function at line 2 has more than 200 local variables");

    auto captures = [](int n) {
        return "local " + Names("v", n) + "\nlocal function f()\nreturn " + Names("v", n) + "\nend";
    };
    EXPECT_EQ(Outcome(captures(60)), "ok");
    EXPECT_EQ(Outcome(captures(61)), "test:4: function at line 2 has more than 60 upvalues");

    EXPECT_EQ(Outcome("global " + Names("g", 200)), "ok");
    EXPECT_EQ(Outcome("global " + Names("g", 201)), "test:1: main function has more than 200 global variables");
    // Names of ended blocks no longer count as active, but all stay in the list.
    std::string blocks = Repeat("do global " + Names("g", 200) + " end\n", 163);
    // 163 blocks of 200 names make 32600, and 167 more reach 32767, the largest count accepted.
    // With 168 the list would need 32768 entries. That error is LUA_ERRRUN and its text has no
    // position.
    CompileResult r = Compile(L, blocks + "do global " + Names("h", 167) + " end");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(r.proto->sizeglobalnames, 32767);
    r = Compile(L, blocks + "do global " + Names("h", 168) + " end");
    EXPECT_EQ(r.status, LUA_ERRRUN);
    EXPECT_EQ(r.message, "too many global variables");

    // The repeated part gives 199 targets and the final t.x one more, so 200 targets compile and
    // 201 do not.
    EXPECT_EQ(Outcome("local t = {}\n" + Repeat("t.x, ", 199) + "t.x = 1"), "ok");
    EXPECT_EQ(Outcome("local t = {}\n" + Repeat("t.x, ", 200) + "t.x = 1"),
              "test:2: main function has more than 199 variables in assignment");
}

TEST_F(ParserTest, GlobalLookupsHaveRoomOnTheStackAtAnyDepth)
{
    // Every open function holds two stack slots while it is compiled; the
    // global lookup at the bottom still finds LUA_MINSTACK free slots above
    // them, whatever the depth. Each depth compiles on a fresh thread, whose
    // stack starts small.
    for (int depth = 0; depth <= 190; depth++) {
        lua_State *L1 = state_new_thread(L);
        // The thread is kept on the stack of L so that the collector does not free it during the
        // compile.
        setthvalue(L, L->top, L1);
        incr_top(L);
        // The innermost body looks up print, which is the global lookup made at the greatest
        // depth. Depth 190 stays below the limit on syntax levels.
        CompileResult r = Compile(L1, Repeat("local function f() ", depth) + "print(1)" + Repeat(" end", depth));
        ASSERT_EQ(r.status, 0) << r.message;
        // One slot lies below the functions, and the main function counts as one of them. Depth 0
        // gives stack + 3 and depth 190 gives stack + 383. The pointer is taken after the compile,
        // since growing the stack may move it.
        StkId deepest = L1->stack + 1 + 2 * (depth + 1); // the top during the innermost lookup
        EXPECT_GT(L1->stack_last - deepest, LUA_MINSTACK) << "depth " << depth;
    }
}

// A chunk that uses every construct of the language.
const char kEveryConstruct[] = R"(global counter, log
local t = {1, 2, [3] = 'three', key = "v"; n = #"abc", f = function(...) return ... end}
local a, b, c = 1, 2
global function step(x "amount", y) "adds" counter = (counter or 0) + x * y ^ 2 % 3 - -1 return counter end
handler Trigger(n) log = self and n or not n end
local function walk(list, ...)
  local bob = list
  bob :: Hello -- there
  for i = 1, #list, 2 do if list[i] == nil then break elseif list[i] ~= 0 then a = a .. i else b = b + 1 end end
  for k, v in pairs, list do c = k < v or k <= v or k > v or k >= v end
  while a do a = nil end
  repeat local z = function() return a end until z
  do local q; q, t.x, t[a] = t[1], t.y, arg end
  return walk(list, ...)
end
t:method("s"){1}
print(step(1, 2), [==[long]==], 0x10, 1e-3)
)";

TEST_F(ParserTest, EveryPrefixAndMutationCompilesOrFailsCleanly)
{
    // The long source uses pairs without declaring it, so it must have a value or the complete
    // text would not compile.
    SetGlobal("pairs", true);
    std::string full = kEveryConstruct;
    // Holds back anything written during the thousands of compiles below; what was caught is
    // thrown away at the end.
    testing::internal::CaptureStdout();
    CompileResult whole = Compile(L, full);
    EXPECT_EQ(whole.status, 0) << whole.message;
    // The source is cut at each position, beginning with the empty chunk. A failed prefix must
    // give a syntax error whose message starts with the chunk name.
    for (size_t n = 0; n < full.size(); n++) {
        CompileResult r = Compile(L, full.substr(0, n));
        EXPECT_TRUE(r.status == 0 || (r.status == LUA_ERRSYNTAX && r.message.rfind("test:", 0) == 0))
            << n << ": " << r.message;
    }
    // The fixed seed makes the same mutants in each run, so a failure can be repeated. The
    // multiplication wraps around, which is defined for unsigned numbers.
    unsigned seed = 12345;
    const char bytes[] = "()[]{}.,:;=~<>+-*/%^#'\"\n \\0aZ_9[[]]--::...";
    for (int round = 0; round < 3000; round++) {
        std::string mutant = full;
        for (int k = 0; k < 3; k++) {
            seed = seed * 1103515245u + 12345u;
            // The lowest eight bits are dropped, because in a generator of this kind they repeat
            // after a short period.
            size_t at = (seed >> 8) % mutant.size();
            seed = seed * 1103515245u + 12345u;
            // The - 1 leaves out the terminating zero of the array. The same position may be hit
            // twice, so a mutant differs in at most three places.
            mutant[at] = bytes[(seed >> 8) % (sizeof(bytes) - 1)];
        }
        CompileResult r = Compile(L, mutant);
        EXPECT_TRUE(r.status == 0 || r.status == LUA_ERRSYNTAX) << mutant << "\n" << r.message;
        // A successful compile leaves its prototype on the stack. Resetting the top lets the
        // collector free them and keeps the stack small. Round 0 also drops those left by the
        // prefixes.
        if (round % 500 == 0)
            L->top = L->base; // drop the anchored prototypes now and then
    }
    testing::internal::GetCapturedStdout();
}

TEST_F(ParserTest, SyntaxErrorMessages)
{
    // A missing end names the line of its opener only when that is not the current line, as the
    // two if cases show. A parenthesis on a new line after a name is refused, because it could
    // continue the call or begin a statement. The main chunk is a vararg function, so return ...
    // compiles there.
    const NameCase cases[] = {
        {"return 1 2", "test:1: '<eof>' expected near '2'"},
        {"local x = 1 ~", "test:1: unexpected symbol near '~'"},
        {"if print then\n\nprint(1)", "test:3: 'end' expected (to close 'if' at line 1) near '<eof>'"},
        {"if print then print(1)", "test:1: 'end' expected near '<eof>'"},
        {"for i do end", "test:1: '=' or 'in' expected near 'do'"},
        {"break", "test:1: no loop to break near '<eof>'"},
        {"local function f() return ... end", "test:1: cannot use '...' outside a vararg function near '...'"},
        {"print\n(1)", "test:2: ambiguous syntax (function call x new statement) near '('"},
        {"local t = {}\nt:m", "test:2: function arguments expected near '<eof>'"},
        {"local a\na() = 1", "test:2: unexpected symbol near '='"},
        {"local a\na, a() = 1", "test:2: syntax error near '='"},
        {"local f = function(a,) end", "test:1: <name> or '...' expected near ')'"},
        {"return ...", "ok"},
        {"local function f(...) return arg, ... end", "ok"},
        {"while print do break end repeat local x until x", "ok"},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(Outcome(c.source), c.expected) << c.source;
}

} // namespace
