/*
 * Compiles short Lua sources and compares the resulting bytecode, as lines of text, with the exact
 * instructions expected. Each test passes a source to the fixture, which compiles it in the state
 * L and hands back either a listing or the error message; tests that need constants, line numbers
 * or nested functions read the prototype directly. Sources near a limit are generated by the
 * string helpers, so that both the last accepted size and the first refused one are tried. A
 * change in register allocation, folding or jump layout shows up here even when programs would
 * still run the same.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "ProtoListing.h"
#include "script/lang/lcode.h"
#include "script/lang/lopcodes.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class CodeGenTest : public ScriptTestState {
protected:
    // The listing of the main function, or the error message as its only line.
    std::vector<std::string> Code(const std::string &source)
    {
        // A failed compile comes back as a one-line listing, so a matcher prints the message and
        // the prototype is not touched.
        CompileResult r = Compile(L, source);
        if (r.status != 0)
            return {r.message};
        return Listing(r.proto);
    }

    // For sources where only acceptance matters: it builds no listing, which would run to over
    // 100000 lines in the jump test.
    std::string Outcome(const std::string &source)
    {
        CompileResult r = Compile(L, source);
        return r.status == 0 ? "ok" : r.message;
    }
};

std::string Repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

// "{1, 2, ..., n}"
std::string ListOf(int n, int first = 1)
{
    // No comma goes before the first item: ListOf(3, 5) gives "{5,6,7}" and ListOf(0) gives "{}".
    std::string out = "{";
    for (int i = 0; i < n; i++)
        out += (i ? "," : "") + std::to_string(first + i);
    return out + "}";
}

TEST(OpcodeTables, ModesNamesAndFieldsAreFixed)
{
    // The entries stand in opcode order, so inserting or moving an opcode shifts this table, the
    // names and the numbers checked below together.
    const lu_byte modes[NUM_OPCODES] = {96, 113, 84, 96, 80, 113, 108, 49, 16, 60, 84, 108, 124,
                                        124, 124, 124, 124, 124, 96, 96, 96, 104, 34, 188, 188, 188,
                                        228, 228, 84, 84, 16, 98, 98, 132, 20, 0, 81, 80};
    EXPECT_THAT(std::vector<lu_byte>(luaP_opmodes, luaP_opmodes + NUM_OPCODES),
                ElementsAreArray(modes, NUM_OPCODES));
    EXPECT_EQ(NUM_OPCODES, 38);
    EXPECT_STREQ(luaP_opnames[OP_MOVE], "MOVE");
    EXPECT_STREQ(luaP_opnames[OP_TEST], "TEST");
    EXPECT_STREQ(luaP_opnames[OP_TESTSET], "TESTSET");
    EXPECT_STREQ(luaP_opnames[OP_VARARG], "VARARG");
    // The name array has one entry more than there are opcodes, a null that ends it.
    EXPECT_EQ(luaP_opnames[NUM_OPCODES], nullptr);
    EXPECT_EQ(OP_TEST, 26);
    EXPECT_EQ(OP_TESTSET, 27);

    Instruction i = CREATE_ABC(OP_SETTABLE, 255, 511, 300);
    // The opcode fills the low 6 bits, then come A at bit 6, C at bit 14 and B at bit 23. 511 is
    // unsigned because 511 << 23 does not fit a signed int.
    EXPECT_EQ(i, static_cast<Instruction>(9 | 255 << 6 | 300 << 14 | 511u << 23));
    EXPECT_EQ(GET_OPCODE(i), OP_SETTABLE);
    EXPECT_EQ(GETARG_A(i), 255);
    EXPECT_EQ(GETARG_B(i), 511);
    EXPECT_EQ(GETARG_C(i), 300);
    // B lies directly above C, so rewriting it must leave the 300 in C alone.
    SETARG_B(i, 7);
    EXPECT_EQ(GETARG_B(i), 7);
    EXPECT_EQ(GETARG_C(i), 300);
    Instruction j = CREATE_ABx(OP_JMP, 0, 0);
    // A signed operand is stored with 131071 added: -131071 becomes 0 and 131072 becomes 262143,
    // the largest 18-bit value.
    SETARG_sBx(j, -131071);
    EXPECT_EQ(GETARG_Bx(j), 0);
    SETARG_sBx(j, 131072);
    EXPECT_EQ(GETARG_Bx(j), 262143);
    EXPECT_EQ(GETARG_sBx(j), 131072);
}

TEST_F(CodeGenTest, LoadNilIsSkippedAtStartAndMerged)
{
    // Registers are already nil when a function starts, so no LOADNIL is needed there.
    EXPECT_THAT(Code("local a; local b"), ElementsAre("RETURN 0 1"));
    EXPECT_THAT(Code("local x = 1\nlocal a, b, c\nlocal d"),
                ElementsAre("LOADK 0 k:1", "LOADNIL 1 4", "RETURN 0 1"));
    // A jump landing between the two keeps them apart.
    EXPECT_THAT(Code("local x\nif x then local a, b end\nlocal d"),
                ElementsAre("TEST 0 0 0", "JMP 1", "LOADNIL 1 2", "LOADNIL 1 1", "RETURN 0 1"));
}

TEST_F(CodeGenTest, ConstantFolding)
{
    struct Case {
        const char *expr;
        std::vector<std::string> code;
    };
    // Folding follows Lua's arithmetic: -7 % 3 is -7 + 9 = 2. Division and modulo by zero stay as
    // instructions, as do operators on strings.
    const Case cases[] = {
        {"2 ^ 10", {"LOADK 0 k:1024"}},
        {"1 + 2 * 3 - 4 / 2", {"LOADK 0 k:5"}},
        {"7 % 3", {"LOADK 0 k:1"}},
        {"-7 % 3", {"LOADK 0 k:2"}},
        {"-(2)", {"LOADK 0 k:-2"}},
        {"1 / 0", {"DIV 0 k:1 k:0"}},
        {"5 % 0", {"MOD 0 k:5 k:0"}},
        {"#'abc'", {"LOADK 0 k:\"abc\"", "LEN 0 0"}},
        {"-'2'", {"LOADK 0 k:\"2\"", "UNM 0 0"}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> expected = c.code;
        expected.push_back("SETGLOBAL 0 k:\"x\"");
        expected.push_back("RETURN 0 1");
        EXPECT_THAT(Code(std::string("global x\nx = ") + c.expr), ElementsAreArray(expected)) << c.expr;
    }
}

TEST_F(CodeGenTest, FoldedNaNBecomesAConstantOfItsOwn)
{
    // 1e308 * 10 overflows to infinity, and infinity minus infinity is NaN. NaN is not equal to
    // itself, so the second one does not share the first one's constant.
    CompileResult r = Compile(L, "global x, y\nx = 1e308 * 10 - 1e308 * 10\ny = 1e308 * 10 - 1e308 * 10");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_THAT(Listing(r.proto), ElementsAre("LOADK 0 k:nan", "SETGLOBAL 0 k:\"x\"", "LOADK 0 k:nan",
                                              "SETGLOBAL 0 k:\"y\"", "RETURN 0 1"));
    EXPECT_EQ(r.proto->kcount, 4); // "x", "y" and two NaNs
}

TEST_F(CodeGenTest, ConcatenationChainsIntoOneInstruction)
{
    // CONCAT joins a run of consecutive registers, here 3 to 5, so the operands are first copied
    // side by side.
    EXPECT_THAT(Code("local a, b, c\nlocal d = a .. b .. c"),
                ElementsAre("MOVE 3 0", "MOVE 4 1", "MOVE 5 2", "CONCAT 3 3 5", "RETURN 0 1"));
}

TEST_F(CodeGenTest, ComparisonsSwapOperandsAndInvertInConditions)
{
    // a > b is compiled as b < a. When it holds, the JMP runs and lands on the LOADBOOL for true;
    // otherwise the JMP is skipped, and the LOADBOOL for false skips the one after it.
    EXPECT_THAT(Code("local a, b\nlocal c = a > b"),
                ElementsAre("LT 1 1 0", "JMP 1", "LOADBOOL 2 0 1", "LOADBOOL 2 1 0", "RETURN 0 1"));
    // In a condition the first operand of LT is 0, so the jump over the body is taken when the
    // comparison fails.
    EXPECT_THAT(Code("local a, b\nif a > b then a = 1 end"),
                ElementsAre("LT 0 1 0", "JMP 1", "LOADK 0 k:1", "RETURN 0 1"));
    EXPECT_THAT(Code("local a, b\nlocal c = a >= 2"),
                ElementsAre("LE 1 k:2 0", "JMP 1", "LOADBOOL 2 0 1", "LOADBOOL 2 1 0", "RETURN 0 1"));
    EXPECT_THAT(Code("local a, b\nlocal c = a ~= b"),
                ElementsAre("EQ 0 0 1", "JMP 1", "LOADBOOL 2 0 1", "LOADBOOL 2 1 0", "RETURN 0 1"));
}

TEST_F(CodeGenTest, AndOrUseTestSetAndNotBecomesATest)
{
    // When a is false or nil, TESTSET copies it to register 2 and the JMP passes over the MOVE;
    // otherwise the JMP is skipped and b is copied. For "or" only the last operand differs.
    EXPECT_THAT(Code("local a, b\nlocal c = a and b"), ElementsAre("TESTSET 2 0 0", "JMP 1", "MOVE 2 1", "RETURN 0 1"));
    EXPECT_THAT(Code("local a, b\nlocal c = a or b"), ElementsAre("TESTSET 2 0 1", "JMP 1", "MOVE 2 1", "RETURN 0 1"));
    // Assigned back to a local that holds the value already: a plain TEST.
    EXPECT_THAT(Code("local a, b\na = a or b"), ElementsAre("TEST 0 0 1", "JMP 1", "MOVE 0 1", "RETURN 0 1"));
    // The "not" costs no instruction here: it flips the condition of the TEST, so a true value
    // jumps over the body.
    EXPECT_THAT(Code("local a\nif not a then a = 1 end"), ElementsAre("TEST 0 0 1", "JMP 1", "LOADK 0 k:1", "RETURN 0 1"));
    EXPECT_THAT(Code("local a\nlocal b = not a"), ElementsAre("NOT 1 0", "RETURN 0 1"));
    EXPECT_THAT(Code("local b = not nil"), ElementsAre("LOADBOOL 0 1 0", "RETURN 0 1"));
}

TEST_F(CodeGenTest, SetListFlushesEveryFiftyItems)
{
    std::vector<std::string> code = Code("local t = " + ListOf(51));
    // One NEWTABLE, 51 LOADKs, two SETLISTs and the RETURN make 55. The 51st item goes into
    // register 1 again, since the first flush freed the item registers.
    ASSERT_EQ(code.size(), 55u);
    EXPECT_EQ(code[0], "NEWTABLE 0 29 0"); // 51 in the floating-byte code
    EXPECT_EQ(code[51], "SETLIST 0 50 1");
    EXPECT_EQ(code[52], "LOADK 1 k:51");
    EXPECT_EQ(code[53], "SETLIST 0 1 2");

    // 25550 is 511 * 50, and 511 is the highest batch number the 9-bit C operand holds. One item
    // more needs batch 512, so C is 0 and the number follows in a word of its own.
    code = Code("local t = " + ListOf(25550));
    EXPECT_EQ(code[code.size() - 2], "SETLIST 0 50 511");
    code = Code("local t = " + ListOf(25551));
    ASSERT_GE(code.size(), 3u);
    EXPECT_EQ(code[code.size() - 3], "SETLIST 0 1 0");
    EXPECT_EQ(code[code.size() - 2], "WORD 512");

    // A call as the last item supplies all its values.
    EXPECT_THAT(Code("local f\nlocal t = {1, f()}"),
                ElementsAre("NEWTABLE 1 1 0", "LOADK 2 k:1", "MOVE 3 0", "CALL 3 1 0", "SETLIST 1 0 1", "RETURN 0 1"));
}

TEST_F(CodeGenTest, RegisterLimit)
{
    // The local f takes register 0, its copy for the call register 1 and the n arguments the next
    // ones: n + 2 in all, so 247 arguments need 249 registers.
    auto call = [](int n) { return "local f\nf(" + Repeat("1,", n - 1) + "1)"; };
    EXPECT_EQ(Outcome(call(247)), "ok");
    EXPECT_EQ(Outcome(call(248)), "test:2: function or expression too complex near '<eof>'");
    CompileResult r = Compile(L, call(247));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.proto->maxstacksize, 249);
}

TEST_F(CodeGenTest, JumpLimit)
{
    // The jump back over the body of n moves is n + 3 long.
    auto loop = [](int n) { return "local a, b\nwhile a do " + Repeat("a = b ", n) + "end"; };
    // 131068 + 3 is 131071, the longest backward jump the signed operand can hold; one more move
    // makes it 131072.
    EXPECT_EQ(Outcome(loop(131068)), "ok");
    EXPECT_EQ(Outcome(loop(131069)), "test:2: control structure too long near 'end'");
}

TEST_F(CodeGenTest, ConstantsBeyond255AreLoadedIntoRegisters)
{
    // The list holds the constants 1 to 255 (indices 0 to 254).
    EXPECT_THAT(Code("local t = " + ListOf(255) + "\nlocal y = t[256]"),
                testing::Contains("GETTABLE 1 0 k:256"));
    // With 256 list constants the key 257 gets index 256, too high for a constant operand. It is
    // loaded into y's register, which GETTABLE then overwrites with the result.
    std::vector<std::string> code = Code("local t = " + ListOf(256) + "\nlocal y = t[257]");
    ASSERT_GE(code.size(), 3u);
    EXPECT_EQ(code[code.size() - 3], "LOADK 1 k:257");
    EXPECT_EQ(code[code.size() - 2], "GETTABLE 1 0 1");
}

TEST_F(CodeGenTest, CallsReturnsAndClosures)
{
    // Operand counts are stored plus one, and 0 means "up to the top": TAILCALL 1 2 0 passes one
    // argument and keeps all results. The closing RETURN 0 1, which returns nothing, is emitted
    // even after an explicit return.
    EXPECT_THAT(Code("local f\nreturn f(1)"),
                ElementsAre("MOVE 1 0", "LOADK 2 k:1", "TAILCALL 1 2 0", "RETURN 1 0", "RETURN 0 1"));
    EXPECT_THAT(Code("local a, b\nreturn a, b"), ElementsAre("MOVE 2 0", "MOVE 3 1", "RETURN 2 3", "RETURN 0 1"));
    EXPECT_THAT(Code("local a\nreturn a"), ElementsAre("RETURN 0 2", "RETURN 0 1"));
    EXPECT_THAT(Code("return ..."), ElementsAre("VARARG 0 0", "RETURN 0 0", "RETURN 0 1"));

    CompileResult r = Compile(L, "local a\nlocal function f() return a end\nlocal function g(...) return ... end");
    ASSERT_EQ(r.status, 0) << r.message;
    // The MOVE after the first CLOSURE does not copy anything: it tells CLOSURE that the upvalue
    // is the local in register 0. The second function captures nothing and has no such line.
    EXPECT_THAT(Listing(r.proto), ElementsAre("CLOSURE 1 0", "MOVE 0 0", "CLOSURE 2 1", "RETURN 0 1"));
    EXPECT_THAT(Listing(r.proto->protos[0]), ElementsAre("GETUPVAL 0 0", "RETURN 0 2", "RETURN 0 1"));
    EXPECT_EQ(r.proto->is_vararg, VARARG_ISVARARG);
    EXPECT_EQ(r.proto->protos[1]->is_vararg, VARARG_HASARG | VARARG_ISVARARG);
    EXPECT_EQ(r.proto->protos[1]->paramcount, 0);
    EXPECT_EQ(r.proto->protos[0]->linedefined, 2);
    EXPECT_EQ(r.proto->protos[0]->lastlinedefined, 2);
}

TEST_F(CodeGenTest, LoopsAndAssignments)
{
    // The missing step is loaded as the constant 1. Jumps count from the next instruction, so with
    // an empty body FORLOOP -1 lands on itself.
    EXPECT_THAT(Code("for i = 1, 2 do end"), ElementsAre("LOADK 0 k:1", "LOADK 1 k:2", "LOADK 2 k:1", "FORPREP 0 0",
                                                         "FORLOOP 0 -1", "RETURN 0 1"));
    EXPECT_THAT(Code("local t\nfor k, v in t do end"),
                ElementsAre("MOVE 1 0", "LOADNIL 2 3", "JMP 0", "TFORLOOP 1 2", "JMP -2", "RETURN 0 1"));
    // The indexed target sees the key from before the assignment.
    EXPECT_THAT(Code("local t, i\nt[i], i = 1, 2"),
                ElementsAre("MOVE 2 1", "LOADK 3 k:1", "LOADK 1 k:2", "SETTABLE 0 2 3", "RETURN 0 1"));
    // A captured local in a repeat body is closed before the jump back.
    CompileResult r = Compile(L, "repeat local x; local function f() return x end until x");
    ASSERT_EQ(r.status, 0) << r.message;
    // One CLOSE is on the path that leaves the loop, the other on the path that repeats it.
    EXPECT_EQ(CountOp(r.proto, OP_CLOSE), 2);
}

TEST_F(CodeGenTest, LinesAndLocalRanges)
{
    CompileResult r = Compile(L, "local a = 1\n\nlocal b = a + 1\nreturn b");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_THAT(Listing(r.proto), ElementsAre("LOADK 0 k:1", "ADD 1 0 k:1", "RETURN 1 2", "RETURN 0 1"));
    EXPECT_EQ(std::vector<int>(r.proto->lines, r.proto->lines + r.proto->linecount), (std::vector<int>{1, 3, 4, 4}));
    ASSERT_EQ(r.proto->localvarcount, 2);
    // A local's range starts after the instruction that computes its value and ends one past its
    // last instruction: a covers 1 to 3, b covers 2 and 3.
    EXPECT_EQ(r.proto->localvars[0].frompc, 1);
    EXPECT_EQ(r.proto->localvars[0].topc, 4);
    EXPECT_EQ(r.proto->localvars[1].frompc, 2);
    EXPECT_EQ(r.proto->localvars[1].topc, 4);
}

} // namespace
