// Binary chunks (writer and reader) and the listing printer.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "ProtoListing.h"
#include "ScriptRun.h"
#include "script/lang/lfunc.h"
#include "script/lang/lmem.h"
#include "script/lang/lopcodes.h"
#include "script/lang/lprint.h"
#include "script/lang/lstring.h"
#include "script/lang/lundump.h"

namespace {

// The callback handed to lua_dump and chunk_dump: ud is the std::string that collects the pieces
// in the order they arrive. Returning 0 tells the dumper to go on; a nonzero answer stops it, as
// the writer failure test relies on.
int AppendWriter(lua_State *, const void *p, size_t sz, void *ud)
{
    static_cast<std::string *>(ud)->append(static_cast<const char *>(p), sz);
    return 0;
}

// Dumps the function on the top (left there).
std::string Dump(lua_State *L)
{
    // The string's address is the writer's ud, so the pieces land here. EXPECT is used because an
    // ASSERT cannot return from a function that yields a value.
    std::string bytes;
    EXPECT_EQ(lua_dump(L, AppendWriter, &bytes), 0);
    return bytes;
}

// Reads the raw stack slot below top, so a Lua function must be there; after a failed load the
// slot holds a message instead. The pointer is borrowed: it stays good as long as the function is
// reachable, which is why tests leave the function on the stack while they use it.
const FunctionPrototype *TopProto(lua_State *L)
{
    return clvalue(L->top - 1)->l.p;
}

// B holds the number of results plus one, so 1 means none. Code has to end in a RETURN to be
// accepted, which makes this the shortest valid body.
const Instruction RETURN0 = CREATE_ABC(OP_RETURN, 0, 1, 0);

// Writes chunks by hand, field by field, in the layout of the format.
struct ChunkBuilder {
    // The chunk so far. The methods append to it and return *this, so a record reads as one chain
    // in field order; calling them in another order writes a different record.
    std::string bytes;

    // Copies the value's memory as it is, so numbers go out in the byte order of the machine
    // running the test.
    ChunkBuilder &Raw(const void *p, size_t n)
    {
        bytes.append(static_cast<const char *>(p), n);
        return *this;
    }
    ChunkBuilder &Byte(int b)
    {
        // Keeps the low eight bits, so a frame size of 251 goes out as one byte although it
        // doesn't fit a signed char.
        bytes.push_back(static_cast<char>(b));
        return *this;
    }
    ChunkBuilder &Int(int32_t x) { return Raw(&x, sizeof(x)); }
    // Four bytes even where size_t has eight, because the format fixes the width of sizes.
    ChunkBuilder &Size(uint32_t x) { return Raw(&x, sizeof(x)); }
    ChunkBuilder &Number(double x) { return Raw(&x, sizeof(x)); }
    // nullptr: no string.
    ChunkBuilder &String(const char *s)
    {
        // No string is size 0 with nothing after it. An empty string differs: it is size 1
        // followed by its terminator.
        if (s == nullptr)
            return Size(0);
        // The stored size counts the terminating zero: "x" is written as size 2, then 'x' and 0.
        // Text with a zero inside would be cut there, since strlen sets the length.
        Size(static_cast<uint32_t>(std::strlen(s) + 1));
        return Raw(s, std::strlen(s) + 1);
    }
    ChunkBuilder &Header()
    {
        // The header comes from the code under test, so a change in it would pass unseen here; the
        // header test therefore spells out its bytes.
        char h[CHUNK_HEADER_SIZE];
        chunk_header(h);
        return Raw(h, sizeof(h));
    }
    // Fields 1 to 8: a vararg function of no parameters and no upvalues.
    ChunkBuilder &Head(const char *source = nullptr, int maxstack = 2, int linedefined = 0)
    {
        // The order is source, first line, last line, upvalue count, parameter count, vararg flag,
        // frame size and then, as field 8, the documentation string. One value serves for both
        // lines.
        String(source).Int(linedefined).Int(linedefined).Byte(0).Byte(0).Byte(VARARG_ISVARARG).Byte(maxstack);
        return String(nullptr);
    }
    ChunkBuilder &Code(const std::vector<Instruction> &code)
    {
        // A count of instructions, not bytes, comes before the words.
        Int(static_cast<int32_t>(code.size()));
        return Raw(code.data(), code.size() * sizeof(Instruction));
    }
    // Fields 12 to 14 empty.
    ChunkBuilder &NoDebug() { return Int(0).Int(0).Int(0); }
    // A whole function record that returns nothing.
    ChunkBuilder &Leaf(const char *source = nullptr)
    {
        // The two zeros are the constant count and the nested function count, fields 10 and 11.
        return Head(source).Code({RETURN0}).Int(0).Int(0).NoDebug();
    }
    // A chain of `depth` records, each the only nested function of the one before.
    ChunkBuilder &Nest(int depth)
    {
        // The child record is written in the middle of its parent's, where the function list
        // belongs, so the parent's debug fields come after the whole child. Nest(2) gives head,
        // code, 0 constants, 1 function, then the complete inner record, then the outer NoDebug.
        Head().Code({RETURN0}).Int(0);
        if (depth > 1) {
            Int(1);
            Nest(depth - 1);
        } else {
            Int(0);
        }
        return NoDebug();
    }
};

// The base fixture provides the state L and the counting allocator alloc. A load leaves exactly
// one value on the stack whether it works or not, so one lua_pop always balances it.
class DumpTest : public ScriptTestState {
protected:
    // Loads bytes as chunk "=bin"; answers the status, leaving the function
    // or the message on the top.
    int Load(const std::string &bytes, const char *name = "=bin")
    {
        // Text and binary chunks go through the same call; the first byte of the data decides
        // which reader gets it.
        return LoadSource(L, bytes, name);
    }

    // Loads bytes that must fail; answers "status: message" and pops it.
    std::string Refusal(const std::string &bytes, const char *name = "=bin")
    {
        // The status is part of the text, so a chunk that loads by mistake shows up as "0: ..."
        // and fails the comparison. Popping here keeps the stack level in tests that refuse
        // hundreds of chunks in a loop.
        int status = Load(bytes, name);
        std::string out = std::to_string(status) + ": " + ValueText(L, -1);
        lua_pop(L, 1);
        return out;
    }

    // Compiles source with its documentation lines kept off the test output.
    void Compile(const std::string &source, const char *name)
    {
        ::testing::internal::CaptureStdout();
        int status = LoadSource(L, source, name);
        ::testing::internal::GetCapturedStdout();
        // Checked after the capture has ended, so a failure message still reaches the real output.
        // The ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(status, 0) << ValueText(L, -1);
    }
};

std::string Text(const StringObject *s)
{
    // Uses the stored length, so zeros inside the text survive, and keeps a missing string apart
    // from an empty one.
    return s == nullptr ? "<none>" : std::string(getstr(s), s->length);
}

// Walks both trees in step. Where grows by the child index, so a failure deep down is traced as,
// for example, "main/0/0".
void ExpectSamePrototype(const FunctionPrototype *a, const FunctionPrototype *b, const std::string &where)
{
    SCOPED_TRACE(where);
    EXPECT_EQ(Text(a->source), Text(b->source));
    EXPECT_EQ(a->linedefined, b->linedefined);
    EXPECT_EQ(a->lastlinedefined, b->lastlinedefined);
    EXPECT_EQ(a->nups, b->nups);
    EXPECT_EQ(a->paramcount, b->paramcount);
    EXPECT_EQ(a->is_vararg, b->is_vararg);
    EXPECT_EQ(a->maxstacksize, b->maxstacksize);
    EXPECT_EQ(Text(a->docstring), Text(b->docstring));
    // The counts are ASSERTs because the comparisons after them index b's arrays by a's count and
    // would run past the end of a shorter one. A failing ASSERT leaves this level of the
    // recursion; the caller goes on with the next child.
    ASSERT_EQ(a->codecount, b->codecount);
    EXPECT_TRUE(std::equal(a->code, a->code + a->codecount, b->code));
    ASSERT_EQ(a->kcount, b->kcount);
    // Constants are compared by their text, since two separately loaded functions hold separate
    // value slots.
    for (int i = 0; i < a->kcount; i++)
        EXPECT_EQ(ConstantText(a, i), ConstantText(b, i)) << "constant " << i;
    ASSERT_EQ(a->linecount, b->linecount);
    EXPECT_TRUE(std::equal(a->lines, a->lines + a->linecount, b->lines));
    ASSERT_EQ(a->localvarcount, b->localvarcount);
    for (int i = 0; i < a->localvarcount; i++) {
        EXPECT_EQ(Text(a->localvars[i].name), Text(b->localvars[i].name));
        EXPECT_EQ(a->localvars[i].frompc, b->localvars[i].frompc);
        EXPECT_EQ(a->localvars[i].topc, b->localvars[i].topc);
    }
    ASSERT_EQ(a->upvaluecount, b->upvaluecount);
    for (int i = 0; i < a->upvaluecount; i++)
        EXPECT_EQ(Text(a->upvalues[i]), Text(b->upvalues[i]));
    // Not carried by the format.
    EXPECT_EQ(b->paramdocs, nullptr);
    EXPECT_EQ(b->sizeglobalnames, 0);
    ASSERT_EQ(a->protocount, b->protocount);
    for (int i = 0; i < a->protocount; i++)
        ExpectSamePrototype(a->protos[i], b->protos[i], where + "/" + std::to_string(i));
}

// Picked to fill many fields of the record: a documented function, upvalues on two levels, a
// string with a zero inside, nil, true and false, and functions nested two deep. The raw literal
// leaves \0 as an escape for the script compiler to translate.
const char ROUND_TRIP_SOURCE[] = R"(global helper
local up = 10
function helper(a "first", b) "adds things"
  local sum = a + b + up
  local t = {1, 2, 3, x = "y\0z"}
  if sum == nil or sum == true then return false end
  return function(c) return sum + c + up + #t end
end
return helper(1, 2)(3)
)";

TEST_F(DumpTest, ADumpReloadsToTheSameTreeAndRunsTheSame)
{
    // This function stays on the stack under the loaded one for the whole test, which keeps
    // original and helper valid.
    Compile(ROUND_TRIP_SOURCE, "@roundtrip.lua");
    const FunctionPrototype *original = TopProto(L);
    const FunctionPrototype *helper = original->protos[0];
    ASSERT_NE(helper->paramdocs, nullptr); // the source has what the format leaves out
    ASSERT_GT(original->sizeglobalnames, 0);
    std::string bytes = Dump(L);

    ASSERT_EQ(Load(bytes), 0) << ValueText(L, -1);
    const FunctionPrototype *loaded = TopProto(L);
    ExpectSamePrototype(original, loaded, "main");
    EXPECT_EQ(Text(loaded->protos[0]->docstring), "adds things");
    // Dumping what was read gives the same bytes.
    EXPECT_EQ(Dump(L), bytes);

    // By hand: sum is 1 + 2 + 10 = 13, and the inner function returns sum 13 + c 3 + up 10 + #t 3
    // = 29. The field x is not part of the length of t.
    lua_call(L, 0, 1);
    EXPECT_EQ(ValueText(L, -1), "29");
}

TEST_F(DumpTest, TheHeaderIsFormatOneWithFourByteIntsAndSizes)
{
    ASSERT_EQ(Load("return 1", "=src"), 0);
    std::string bytes = Dump(L);
    // Written out literally instead of calling chunk_header, so that a changed header fails here.
    // The lengths are given explicitly below because the last byte is 0 and would otherwise end
    // the string.
    const char expected[] = {0x1B, 'L', 'u', 'a', 0x51, 1, 1, 4, 4, 4, 8, 0};
    ASSERT_GE(bytes.size(), sizeof(expected));
    EXPECT_EQ(bytes.substr(0, sizeof(expected)), std::string(expected, sizeof(expected)));
}

TEST_F(DumpTest, AnyOtherHeaderIsRefused)
{
    ChunkBuilder good;
    // The unchanged chunk must load first; that ties the later refusals to the one byte altered.
    good.Header().Leaf("=src");
    ASSERT_EQ(Load(good.bytes), 0);
    lua_pop(L, 1);
    // Byte 0 is what makes a chunk binary, so it is not varied.
    struct Case {
        // Offsets count from the start of the chunk, as in the literal header of the previous
        // test: {8, 8} turns the 4 at index 8 into 8. Byte 5 is tried on both sides of its valid
        // value 1.
        size_t offset;
        char value;
    } cases[] = {{1, 'l'}, {4, 0x50}, {5, 0}, {5, 2}, {6, 0}, {7, 8}, {8, 8}, {9, 8}, {10, 4}, {11, 1}};
    for (const Case &c : cases) {
        std::string bytes = good.bytes;
        bytes[c.offset] = c.value;
        EXPECT_EQ(Refusal(bytes), "4: bin: bad header in precompiled chunk") << "offset " << c.offset;
    }
    // Starts at 1 because an empty chunk has no first byte to mark it as binary. A cut inside the
    // header is a bad header; from the full header length on, a cut is an unexpected end, which
    // the next test covers.
    for (size_t n = 1; n < CHUNK_HEADER_SIZE; n++)
        EXPECT_EQ(Refusal(good.bytes.substr(0, n)), "4: bin: bad header in precompiled chunk") << n << " bytes";
}

TEST_F(DumpTest, EveryTruncationEndsUnexpectedly)
{
    Compile(ROUND_TRIP_SOURCE, "@roundtrip.lua");
    std::string bytes = Dump(L);
    // Begins with a bare header and no record, and stops one byte short of the whole chunk. ASSERT
    // ends the loop at the first wrong answer instead of reporting hundreds.
    for (size_t n = CHUNK_HEADER_SIZE; n < bytes.size(); n++)
        ASSERT_EQ(Refusal(bytes.substr(0, n)), "4: bin: unexpected end in precompiled chunk") << n << " bytes";
}

TEST_F(DumpTest, BadRecordsAreRefusedWithTheirReason)
{
    // Gives each case a fresh builder that already holds the header. The builder is a temporary,
    // but bytes is copied into the case before it goes away.
    auto chunk = [] {
        ChunkBuilder b;
        b.Header();
        return b;
    };
    // Many of these chunks stop right at the bad field. A reader that went past it would report an
    // unexpected end, so the expected reason also proves where the check happens. The cases about
    // the last instruction, the frame size and empty code are whole records, with nothing else
    // wrong in them.
    struct Case {
        const char *what;
        std::string bytes;
        const char *reason;
    } cases[] = {
        {"constant type 2", chunk().Head().Code({RETURN0}).Int(1).Byte(2).bytes, "bad constant"},
        {"string constant without text", chunk().Head().Code({RETURN0}).Int(1).Byte(LUA_TSTRING).Size(0).bytes,
         "bad constant"},
        {"negative instruction count", chunk().Head().Int(-1).bytes, "bad integer"},
        {"negative line defined", chunk().String(nullptr).Int(-5).bytes, "bad integer"},
        {"negative constant count", chunk().Head().Code({RETURN0}).Int(-2).bytes, "bad integer"},
        {"negative function count", chunk().Head().Code({RETURN0}).Int(0).Int(-1).bytes, "bad integer"},
        {"negative local position",
         chunk().Head().Code({RETURN0}).Int(0).Int(0).Int(0).Int(1).String("x").Int(-1).bytes, "bad integer"},
        {"local without a name", chunk().Head().Code({RETURN0}).Int(0).Int(0).Int(0).Int(1).Size(0).bytes,
         "bad code"},
        {"upvalue name without text", chunk().Head().Code({RETURN0}).Int(0).Int(0).Int(0).Int(0).Int(1).Size(0).bytes,
         "bad code"},
        {"code not ending in RETURN", chunk().Head().Code({CREATE_ABC(OP_MOVE, 0, 1, 0)}).Int(0).Int(0).NoDebug().bytes,
         "bad code"},
        {"frame of 251 registers", chunk().Head(nullptr, 251).Code({RETURN0}).Int(0).Int(0).NoDebug().bytes,
         "bad code"},
        {"empty code", chunk().Head().Code({}).Int(0).Int(0).NoDebug().bytes, "bad code"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Refusal(c.bytes), std::string("4: bin: ") + c.reason + " in precompiled chunk") << c.what;
}

// A loop instruction pair at a and b: FORPREP a jumps to the FORLOOP at b,
// which jumps back to a + 1.
Instruction ForPrep(int reg, int from, int to)
{
    // Jump distances count from the instruction after the jump, and the field is unsigned, so
    // MAXARG_sBx is added as a bias. From 3 to 5 the distance is 5 - 3 - 1 = 1.
    return CREATE_ABx(OP_FORPREP, reg, to - from - 1 + MAXARG_sBx);
}
Instruction ForLoop(int reg, int from, int to)
{
    // The same sum going backwards: from 5 to 4 it is 4 - 5 - 1 = -2, which the bias makes
    // storable.
    return CREATE_ABx(OP_FORLOOP, reg, to - from - 1 + MAXARG_sBx);
}
Instruction Jump(int from, int to)
{
    return CREATE_ABx(OP_JMP, 0, to - from - 1 + MAXARG_sBx);
}

TEST_F(DumpTest, CodeThatWouldTripTheInterpreterIsBadCode)
{
    // Found by fuzzing: a loop body that overwrites its control register, and
    // a TAILCALL that asks for a result count.
    const std::string foundForloop = std::string("\x1b\x4c\x75\x61\x51\x01\x01\x04\x04\x04\x08\x00\x06\x00\x00\x00\x3d\x73\x65\x65\x64\x00\x00\x00"
                    "\x00\x00\x00\x00\x00\x00\x00\x00\x02\x06\x00\x00\x00\x00\x09\x00\x00\x00\x01\x00\x00\x00\x41\x40"
                    "\x00\x00\x81\x00\x00\x00\x20\x80\x00\x80\x0a\x80\x01\x00\x40\x01\x80\x01\x22\x41\x80\x00\x1f\xc0"
                    "\xfe\x7f\x1e\x00\x80\x00\x02\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\xf0\x3f\x03\x00\x00\x00\x00"
                    "\x00\xc0\x72\x40\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x3d", 117);
    // The explicit length is needed, here and above, because the data holds zeros, and a string
    // built from the literal alone would end at the first one.
    const std::string foundTailcall = std::string("\x1b\x4c\x75\x61\x51\x01\x01\x04\x04\x04\x08\x00\x06\x00\x00\x00\x3d\x73\x65\x65\x64\x00\x00\x00"
                    "\x73\x65\x74\x76\x62\x75\x66\x00\x02\x07\x00\x00\x00\x00\x0d\x00\x00\x00\x01\x00\x00\x00\x41\x40"
                    "\x00\x00\x4b\x80\xc0\x00\xc1\xc0\x00\x00\x5d\x00\x81\x01\x16\x80\x00\x80\x40\x01\x00\x00\x80\x01"
                    "\x00\x02\x15\x80\x81\x02\x61\x40\x00\x00\x16\x80\xfe\x7f\x1e\x00\x00\x01\x1e\x00\x80\x00\x04\x00"
                    "\x00\x00\x00\x04\x04\x00\x00\x00\x28\x29\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                    "\x00\x00\x00\x00\x00\x00", 126);
    EXPECT_EQ(Refusal(foundForloop), "4: bin: bad code in precompiled chunk");
    EXPECT_EQ(Refusal(foundTailcall), "4: bin: bad code in precompiled chunk");

    // Hand-made loops over registers 0 to 3 with constants 1 and 2: three LOADKs,
    // the words of `before`, FORPREP, the body, FORLOOP, the words of `after`,
    // RETURN. With a closure, its prototype has one upvalue.
    auto loop = [](std::vector<Instruction> body, std::vector<Instruction> before = {}, bool closure = false,
                   std::vector<Instruction> after = {}) {
        // Registers 0, 1 and 2 become index 1, limit 2 and step 1; register 3 is the copy of the
        // index that the body sees.
        std::vector<Instruction> code = {CREATE_ABx(OP_LOADK, 0, 0), CREATE_ABx(OP_LOADK, 1, 1),
                                         CREATE_ABx(OP_LOADK, 2, 0)};
        code.insert(code.end(), before.begin(), before.end());
        int prep = static_cast<int>(code.size());
        // Jump targets in the cases below depend on this layout. With nothing before and a
        // one-word body, FORPREP is at 3, the body at 4, FORLOOP at 5 and the words after start at
        // 6. Two words before move FORPREP to 5 and the body to 6, so Jump(3, 6) enters the body
        // without passing FORPREP.
        int at = prep + 1 + static_cast<int>(body.size());
        code.push_back(ForPrep(0, prep, at));
        code.insert(code.end(), body.begin(), body.end());
        code.push_back(ForLoop(0, at, prep + 1));
        code.insert(code.end(), after.begin(), after.end());
        code.push_back(RETURN0);
        ChunkBuilder b;
        b.Header().Head(nullptr, 8).Code(code).Int(2).Byte(LUA_TNUMBER).Number(1).Byte(LUA_TNUMBER).Number(2);
        if (closure) {
            // Head always writes an upvalue count of 0, so this record is spelled out with a 1 in
            // that place. The next line completes it, and the NoDebug at the end belongs to the
            // outer function.
            b.Int(1).String(nullptr).Int(0).Int(0).Byte(1).Byte(0).Byte(VARARG_ISVARARG).Byte(2).String(nullptr);
            b.Code({RETURN0}).Int(0).Int(0).NoDebug();
        } else {
            b.Int(0);
        }
        return b.NoDebug().bytes;
    };
    // C is the wanted result count plus one, and 0 leaves it open; the RETURN with B = 0 then
    // passes on whatever the call gave. Register 0 never gets a function, which doesn't matter as
    // these chunks are loaded and not run.
    auto tailcall = [](int c) {
        ChunkBuilder b;
        b.Header().Head(nullptr, 4).Code({CREATE_ABC(OP_TAILCALL, 0, 1, c), CREATE_ABC(OP_RETURN, 0, 0, 0), RETURN0});
        return b.Int(0).Int(0).NoDebug().bytes;
    };
    // The compiler hands a closed capture's register to a later loop, and, in a
    // loop inside a loop, to the inner loop reached again after the capture.
    Compile("local f\ndo local x = 1 f = function() return x end end\nfor i = 1, 2 do end\n"
            "for k = 1, 2 do for j = 1, 2 do end local y = k f = function() return y end end\nreturn f()",
            "=compiled");
    // Real compiler output guards against checks that are too strict: code that reuses captured
    // registers legitimately has to load.
    const std::string compiled = Dump(L);
    lua_pop(L, 1);
    // Reads the loop's visible variable and writes register 4, above the four the loop uses, so it
    // is a harmless body.
    const Instruction move = CREATE_ABC(OP_MOVE, 4, 3, 0);
    // A CLOSURE is followed by one word per upvalue that names what is captured. The MOVE after it
    // in the cases is such a word and writes nothing: B = 1 captures the limit, B = 0 the index.
    const Instruction closure = CREATE_ABx(OP_CLOSURE, 4, 0);
    // CLOSE a closes captures from register a upwards, so CLOSE 0 releases the index while CLOSE 1
    // leaves it open. The jump cases show that every path into FORPREP counts: Jump(5, 7) steps
    // over the CLOSE at 6, and Jump(8, 3) comes back from behind the loop with the capture still
    // open.
    struct Case {
        const char *what;
        std::string bytes;
        bool passes;
    } cases[] = {
        {"a sound loop", loop({move}), true},
        {"loops reusing registers closures held", compiled, true},
        {"a loop inside a loop", loop({CREATE_ABx(OP_LOADK, 4, 0), CREATE_ABx(OP_LOADK, 5, 1), CREATE_ABx(OP_LOADK, 6, 0),
                                       ForPrep(4, 7, 9), CREATE_ABC(OP_MOVE, 7, 3, 0), ForLoop(4, 9, 8)}),
         true},
        {"the body writes the index", loop({CREATE_ABC(OP_MOVE, 0, 3, 0)}), false},
        {"the body writes the step", loop({CREATE_ABC(OP_LOADNIL, 1, 2, 0)}), false},
        {"the body calls below the step", loop({CREATE_ABC(OP_CALL, 2, 1, 1)}), false},
        {"a jump lands inside the body", loop({move}, {Jump(3, 6), RETURN0}), false},
        {"a skip lands inside the body", loop({move}, {CREATE_ABC(OP_LOADBOOL, 5, 1, 1)}), false},
        {"a FORLOOP without its FORPREP", loop({ForLoop(4, 4, 4)}), false},
        {"a closure in the body captures the limit", loop({closure, CREATE_ABC(OP_MOVE, 0, 1, 0)}, {}, true), false},
        {"a closure before the loop keeps the index open", loop({move}, {closure, CREATE_ABC(OP_MOVE, 0, 0, 0)}, true),
         false},
        {"a closure before the loop closed in time",
         loop({move}, {closure, CREATE_ABC(OP_MOVE, 0, 0, 0), CREATE_ABC(OP_CLOSE, 0, 0, 0)}, true), true},
        {"a closure before the loop closed above the index",
         loop({move}, {closure, CREATE_ABC(OP_MOVE, 0, 0, 0), CREATE_ABC(OP_CLOSE, 1, 0, 0)}, true), false},
        {"a jump over the CLOSE keeps the index open",
         loop({move}, {closure, CREATE_ABC(OP_MOVE, 0, 0, 0), Jump(5, 7), CREATE_ABC(OP_CLOSE, 0, 0, 0)}, true), false},
        {"a closure after the loop jumps back to its FORPREP",
         loop({move}, {}, true, {closure, CREATE_ABC(OP_MOVE, 0, 0, 0), Jump(8, 3)}), false},
        {"a closure after the loop closed before jumping back",
         loop({move}, {}, true, {closure, CREATE_ABC(OP_MOVE, 0, 0, 0), CREATE_ABC(OP_CLOSE, 0, 0, 0), Jump(9, 3)}),
         true},
        {"a TAILCALL with an open count", tailcall(0), true},
        {"a TAILCALL that asks for one result", tailcall(2), false},
    };
    for (const Case &c : cases) {
        if (c.passes) {
            // The text after << is built when the check fails, and then the top holds the error
            // message.
            EXPECT_EQ(Load(c.bytes), 0) << c.what << ": " << ValueText(L, -1);
            lua_pop(L, 1);
        } else {
            EXPECT_EQ(Refusal(c.bytes), "4: bin: bad code in precompiled chunk") << c.what;
        }
    }
}

TEST_F(DumpTest, NestingDeeperThanTwoHundredLevelsIsCodeTooDeep)
{
    ChunkBuilder ok;
    // The main function counts as the first level, so this chain sits exactly at the limit and
    // must load.
    ok.Header().Nest(LUAI_MAXCCALLS);
    ASSERT_EQ(Load(ok.bytes), 0) << ValueText(L, -1);
    lua_pop(L, 1);
    ChunkBuilder deep;
    deep.Header().Nest(LUAI_MAXCCALLS + 1);
    EXPECT_EQ(Refusal(deep.bytes), "4: bin: code too deep in precompiled chunk");
    // The refusal leaves from deep inside the nested reads. If it did not restore the counter,
    // later calls on this state would start with less depth to use.
    EXPECT_EQ(L->nCcalls, 0);
}

TEST_F(DumpTest, NestedFunctionsShareTheirParentsSourceName)
{
    Compile("local function f() return function() end end return f", "@shared_source_name.lua");
    std::string bytes = Dump(L);
    // Counts occurrences by searching again from one byte after the first hit.
    size_t first = bytes.find("@shared_source_name.lua");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(bytes.find("@shared_source_name.lua", first + 1), std::string::npos) << "written more than once";
    ASSERT_EQ(Load(bytes), 0);
    const FunctionPrototype *main = TopProto(L);
    // Compares pointers, not text: a nested function written without a name takes over its
    // parent's string object.
    EXPECT_EQ(main->protos[0]->source, main->source);
    EXPECT_EQ(main->protos[0]->protos[0]->source, main->source);
    lua_pop(L, 1);

    // A nested function from another source keeps its own; a main function
    // without one reads "=?".
    ChunkBuilder b;
    // The leaf stands where the function list goes, after the count of 1, and the final NoDebug
    // closes the main record.
    b.Header().Head().Code({RETURN0}).Int(0).Int(1).Leaf("@other.lua").NoDebug();
    ASSERT_EQ(Load(b.bytes), 0);
    EXPECT_EQ(Text(TopProto(L)->source), "=?");
    EXPECT_EQ(Text(TopProto(L)->protos[0]->source), "@other.lua");
}

TEST_F(DumpTest, MessagesNameTheChunk)
{
    ChunkBuilder b;
    // Ends at the negative instruction count, the shortest way to a message that has the chunk's
    // name in it.
    b.Header().Head().Int(-1);
    const std::string binaryName = b.bytes; // string.dump output loaded by loadstring
    struct Case {
        // A leading @ or = is dropped, a name that starts like a binary chunk is replaced by a
        // fixed phrase, and other names appear as given. The case points into binaryName, which
        // therefore has to outlive the array.
        const char *name;
        const char *shown;
    } cases[] = {{"@file.luac", "file.luac"}, {"=stdin", "stdin"}, {binaryName.c_str(), "binary string"},
                 {"plain", "plain"}};
    for (const Case &c : cases)
        EXPECT_EQ(Refusal(b.bytes, c.name), std::string("4: ") + c.shown + ": bad integer in precompiled chunk");
}

TEST_F(DumpTest, TheFirstWriterFailureStopsTheDump)
{
    ASSERT_EQ(Load("local a = 1 return function() return a end", "=src"), 0);
    // A writer is a plain function pointer, so the lambda below can't capture; its state travels
    // through ud.
    struct Count {
        int calls = 0;
        int failAt;
    };
    for (int failAt : {1, 2, 5}) {
        Count count{0, failAt};
        auto writer = [](lua_State *, const void *, size_t, void *ud) {
            Count *c = static_cast<Count *>(ud);
            // Fails on one call and would answer 0 again afterwards. A dump that ignored the
            // failure would therefore go on and push calls past failAt.
            return ++c->calls == c->failAt ? 7 : 0;
        };
        // The writer's own value comes back unchanged, not turned into a general error code.
        EXPECT_EQ(lua_dump(L, writer, &count), 7);
        EXPECT_EQ(count.calls, failAt);
    }
}

TEST_F(DumpTest, StrippingKeepsCodeAndDocumentationButNotDebugInformation)
{
    Compile("local x = 1 local function f(a) \"doc\" return a + x end return f", "@strip.lua");
    std::string stripped;
    // Takes a prototype directly, unlike lua_dump, which works on the function on the stack. The
    // last argument turns stripping on.
    ASSERT_EQ(chunk_dump(L, TopProto(L), AppendWriter, &stripped, 1), 0);
    EXPECT_EQ(stripped.find("strip.lua"), std::string::npos);
    ASSERT_EQ(Load(stripped), 0) << ValueText(L, -1);
    // Belongs to the loaded main function, so it is read before the call below takes that function
    // off the stack.
    const FunctionPrototype *f = TopProto(L)->protos[0];
    EXPECT_EQ(Text(f->docstring), "doc");
    EXPECT_EQ(f->linecount, 0);
    EXPECT_EQ(f->localvarcount, 0);
    EXPECT_EQ(f->upvaluecount, 0);
    // The nested record has no name of its own and inherits the "=?" its nameless parent was
    // given.
    EXPECT_EQ(Text(f->source), "=?");
    // The first call returns f, the second computes 41 + 1 = 42. The upvalue still works because
    // the code finds it by index; its name was debug information.
    lua_call(L, 0, 1);
    lua_pushnumber(L, 41);
    lua_call(L, 1, 1);
    EXPECT_EQ(ValueText(L, -1), "42");
}

TEST_F(DumpTest, CountsThatNoBytesBackAllocateLittle)
{
    size_t largest = 0;
    // Notes the biggest size asked of the allocator. The lambda refers to a local variable, so it
    // has to be removed before the test returns.
    alloc.observer = [&](void *, size_t, size_t nsize) { largest = std::max(largest, nsize); };
    auto chunk = [] {
        ChunkBuilder b;
        b.Header();
        return b;
    };
    // Each chunk promises a huge count or size and then ends within a few bytes, so the reader
    // must run out of input.
    std::string cases[] = {
        chunk().Head().Int(INT32_MAX).Int(0).bytes,                                   // instructions
        chunk().Head().Code({RETURN0}).Int(INT32_MAX).Byte(LUA_TNIL).bytes,           // constants
        chunk().Head().Code({RETURN0}).Int(0).Int(INT32_MAX).bytes,                   // functions
        chunk().Head().Code({RETURN0}).Int(0).Int(0).Int(INT32_MAX).Int(1).bytes,     // lines
        chunk().Head().Code({RETURN0}).Int(0).Int(0).Int(0).Int(INT32_MAX).bytes,     // locals
        chunk().Size(UINT32_MAX).Raw("abc", 3).bytes,                                 // a source name
    };
    for (const std::string &bytes : cases) {
        largest = 0;
        EXPECT_EQ(Refusal(bytes), "4: bin: unexpected end in precompiled chunk");
        // INT32_MAX instructions of four bytes would be about 8 GB. Staying under 64 KB shows that
        // memory grows with the bytes really read and not with the promised count.
        EXPECT_LT(largest, 64u * 1024u);
    }
    alloc.observer = nullptr;
}

TEST_F(DumpTest, AMemoryErrorWhileReadingLeavesNothingBehind)
{
    Compile(ROUND_TRIP_SOURCE, "@roundtrip.lua");
    std::string bytes = Dump(L);
    lua_pop(L, 1);
    // Clears away what compiling and dumping left, so the request count starts from a settled
    // heap.
    lua_gc(L, LUA_GCCOLLECT, 0);
    size_t before = alloc.requests;
    ASSERT_EQ(Load(bytes), 0);
    // The number of allocator requests one undisturbed load makes, which is also how many failure
    // points the loop tries.
    size_t needed = alloc.requests - before;
    lua_pop(L, 1);
    ASSERT_GT(needed, 5u);
    for (size_t k = 1; k <= needed; k++) {
        // failAt is an absolute request number, so adding k makes the k-th request from now fail.
        alloc.failAt = alloc.requests + k;
        int status = Load(bytes);
        // Success is accepted as well, since a load that makes fewer than k requests never reaches
        // the planned failure.
        EXPECT_TRUE(status == 0 || status == LUA_ERRMEM) << "request " << k << ": " << status;
        lua_pop(L, 1);
        // Switched off before the next round, so that nothing outside the load under test can hit
        // it.
        alloc.failAt = 0;
    }
    lua_gc(L, LUA_GCCOLLECT, 0); // whatever a failure left is garbage now; the fixture checks the rest
}

// ---- the listing printer ----

void AppendOutput(void *ud, const char *fmt, ...)
{
    // A single formatted piece longer than 511 characters would be cut here; longer listings are
    // fine because they arrive in many pieces.
    char buff[512];
    va_list argp;
    va_start(argp, fmt);
    std::vsnprintf(buff, sizeof(buff), fmt, argp);
    va_end(argp);
    *static_cast<std::string *>(ud) += buff;
}

std::string Masked(const std::string &text)
{
    // Addresses differ from run to run, so they get one fixed word. A test can thus tell that an
    // address is printed, but not which one.
    return std::regex_replace(text, std::regex("0x[0-9a-f]+"), "ADDR");
}

template <class T>
T *Vector(lua_State *L, int n)
{
    // The memory comes from the script allocator and not from new, because the arrays are handed
    // to prototypes that the collector owns.
    return mem_new_vector<T>(L, static_cast<size_t>(n));
}

class ListingTest : public DumpTest {
protected:
    // A prototype anchored on the stack.
    FunctionPrototype *NewProto()
    {
        // The push is needed because the strings and arrays created next can start a collection,
        // which would free a prototype nothing refers to. Callers never pop it.
        FunctionPrototype *f = func_new_proto(L);
        setptvalue2s(L, L->top, f);
        incr_top(L);
        return f;
    }

    void SetCode(FunctionPrototype *f, const std::vector<Instruction> &code)
    {
        // The count is set together with the array, since the printer and the collector go by it.
        f->code = Vector<Instruction>(L, static_cast<int>(code.size()));
        f->codecount = static_cast<int>(code.size());
        std::copy(code.begin(), code.end(), f->code);
    }

    // A nonzero full adds the constants, locals and upvalues after the code.
    std::string List(const FunctionPrototype *f, int full)
    {
        std::string out;
        chunk_list(f, full, AppendOutput, &out);
        return Masked(out);
    }
};

TEST_F(ListingTest, TheFullListingWritesEveryFormat)
{
    FunctionPrototype *f = NewProto();
    f->source = str_new(L, "@demo.lua");
    f->paramcount = 2;
    f->is_vararg = VARARG_ISVARARG;
    f->maxstacksize = 8;
    f->nups = 1;
    // The listing numbers instructions from 1. The jump at 5 with distance 3 goes to 5 + 1 + 3 =
    // 9, FORPREP at 11 with 1 goes to 13, and FORLOOP at 12 with -2 goes back to 11. SETLIST with
    // C = 0 takes the next word as its block number, so that word counts among the 16 but gets no
    // line of its own.
    SetCode(f, {
                   CREATE_ABx(OP_LOADK, 0, 0),
                   CREATE_ABC(OP_GETUPVAL, 1, 0, 0),
                   CREATE_ABx(OP_GETGLOBAL, 2, 1),
                   CREATE_ABC(OP_GETTABLE, 3, 2, RKASK(2)),
                   CREATE_ABx(OP_JMP, 0, 3 + MAXARG_sBx), // instruction 5: to 9
                   CREATE_ABC(OP_SETLIST, 0, 2, 0),
                   7, // SETLIST's block number
                   CREATE_ABC(OP_SETTABLE, 0, RKASK(3), 1),
                   CREATE_ABC(OP_ADD, 4, 1, RKASK(4)),
                   CREATE_ABx(OP_CLOSURE, 5, 0),
                   CREATE_ABx(OP_FORPREP, 6, 1 + MAXARG_sBx),
                   CREATE_ABx(OP_FORLOOP, 6, -2 + MAXARG_sBx),
                   CREATE_ABC(OP_EQ, 0, RKASK(3), RKASK(4)),
                   CREATE_ABC(OP_MOD, 7, RKASK(6), RKASK(6)),
                   CREATE_ABC(OP_MOVE, 0, 1, 0),
                   RETURN0,
               });
    f->lines = Vector<int>(L, f->codecount);
    f->linecount = f->codecount;
    for (int i = 0; i < f->codecount; i++)
        f->lines[i] = i + 1;
    f->lines[13] = 0;
    f->k = Vector<TaggedValue>(L, 8);
    f->kcount = 8;
    // Holds characters with a short escape and two without one; the latter come out as three
    // decimal digits, \001 and \255. Taking one off sizeof drops the literal's own terminator.
    const char text[] = "a\"b\\\n\x01\a\r\xff";
    setsvalue(L, &f->k[0], str_new(L, text, sizeof(text) - 1));
    setsvalue(L, &f->k[1], str_new(L, "print"));
    setnvalue(&f->k[2], 1.5);
    setbvalue(&f->k[3], 1);
    setnilvalue(&f->k[4]);
    setbvalue(&f->k[5], 0);
    setnvalue(&f->k[6], 1e100);
    // A type with no printed form as a constant, to reach the fallback "? type=2".
    setpvalue(&f->k[7], nullptr);
    f->localvars = Vector<LocalVarRecord>(L, 2);
    f->localvarcount = 2;
    // Positions are stored from 0 and printed from 1, so 0 and 16 appear as 1 and 17.
    f->localvars[0] = {str_new(L, "x"), 0, 16};
    f->localvars[1] = {str_new(L, "y"), 3, 9};
    f->upvalues = Vector<StringObject *>(L, 1);
    f->upvaluecount = 1;
    f->upvalues[0] = str_new(L, "up");

    // Has no line table and no upvalue names although nups is 1. That makes its lines show [-] and
    // its GETUPVAL a bare dash, while the header still says 1 upvalue.
    FunctionPrototype *g = NewProto();
    g->source = f->source;
    g->linedefined = 3;
    g->lastlinedefined = 5;
    g->nups = 1;
    g->maxstacksize = 1;
    SetCode(g, {CREATE_ABC(OP_GETUPVAL, 0, 0, 0), RETURN0});
    f->protos = Vector<FunctionPrototype *>(L, 1);
    f->protocount = 1;
    f->protos[0] = g;

    const char expected[] = "\n"
                            "main <demo.lua:0,0> (16 instructions, 64 bytes at ADDR)\n"
                            "2+ params, 8 slots, 1 upvalue, 2 locals, 8 constants, 1 function\n"
                            "\t1\t[1]\tLOADK    \t0 -1\t; \"a\\\"b\\\\\\n\\001\\a\\r\\255\"\n"
                            "\t2\t[2]\tGETUPVAL \t1 0\t; up\n"
                            "\t3\t[3]\tGETGLOBAL\t2 -2\t; print\n"
                            "\t4\t[4]\tGETTABLE \t3 2 -3\t; 1.5\n"
                            "\t5\t[5]\tJMP      \t3\t; to 9\n"
                            "\t6\t[6]\tSETLIST  \t0 2 0\t; 7\n"
                            "\t8\t[8]\tSETTABLE \t0 -4 1\t; true -\n"
                            "\t9\t[9]\tADD      \t4 1 -5\t; - nil\n"
                            "\t10\t[10]\tCLOSURE  \t5 0\t; ADDR\n"
                            "\t11\t[11]\tFORPREP  \t6 1\t; to 13\n"
                            "\t12\t[12]\tFORLOOP  \t6 -2\t; to 11\n"
                            "\t13\t[13]\tEQ       \t0 -4 -5\t; true nil\n"
                            "\t14\t[-]\tMOD      \t7 -7 -7\n"
                            "\t15\t[15]\tMOVE     \t0 1\n"
                            "\t16\t[16]\tRETURN   \t0 1\n"
                            "constants (8) for ADDR:\n"
                            "\t1\t\"a\\\"b\\\\\\n\\001\\a\\r\\255\"\n"
                            "\t2\t\"print\"\n"
                            "\t3\t1.5\n"
                            "\t4\ttrue\n"
                            "\t5\tnil\n"
                            "\t6\tfalse\n"
                            "\t7\t1e+100\n"
                            "\t8\t? type=2\n"
                            "locals (2) for ADDR:\n"
                            "\t0\tx\t1\t17\n"
                            "\t1\ty\t4\t10\n"
                            "upvalues (1) for ADDR:\n"
                            "\t0\tup\n"
                            "\n"
                            "function <demo.lua:3,5> (2 instructions, 8 bytes at ADDR)\n"
                            "0 params, 1 slot, 1 upvalue, 0 locals, 0 constants, 0 functions\n"
                            "\t1\t[-]\tGETUPVAL \t0 0\t; -\n"
                            "\t2\t[-]\tRETURN   \t0 1\n"
                            "constants (0) for ADDR:\n"
                            "locals (0) for ADDR:\n"
                            "upvalues (0) for ADDR:\n";
    EXPECT_EQ(List(f, 1), expected);

    // Without full, only the headers and the code.
    std::string brief = List(f, 0);
    EXPECT_EQ(brief.find("constants ("), std::string::npos);
    // Joins the last instruction directly to the next heading, which proves that nothing is
    // printed between the two functions.
    EXPECT_NE(brief.find("\t16\t[16]\tRETURN   \t0 1\n\nfunction <demo.lua:3,5>"), std::string::npos) << brief;
}

TEST_F(ListingTest, SourceNamesAreShownByTheirKind)
{
    struct Case {
        const char *source;
        const char *shown;
    } cases[] = {{"@file.lua", "file.lua"}, {"=stdin", "stdin"}, {"\x1bLua", "(bstring)"}, {"return 1", "(string)"}};
    for (const Case &c : cases) {
        FunctionPrototype *f = NewProto();
        f->source = str_new(L, c.source);
        // A nonzero first line gives the heading "function", so the cases differ in the source
        // name alone.
        f->linedefined = 4;
        f->lastlinedefined = 9;
        f->maxstacksize = 1;
        SetCode(f, {RETURN0});
        EXPECT_EQ(List(f, 0), std::string("\nfunction <") + c.shown +
                                  ":4,9> (1 instruction, 4 bytes at ADDR)\n"
                                  "0 params, 1 slot, 0 upvalues, 0 locals, 0 constants, 0 functions\n"
                                  "\t1\t[-]\tRETURN   \t0 1\n");
    }
}

TEST_F(ListingTest, ALoadedChunkListsAsItsSourceDid)
{
    Compile("local t = {} for i = 1, 3 do t[i] = i * 2 end return t", "@loop.lua");
    // Taken while the compiled function is on the top, since the load below puts another one over
    // it. The two are separate prototypes at different addresses, and the comparison works because
    // List masks those.
    std::string compiled = List(TopProto(L), 1);
    std::string bytes = Dump(L);
    ASSERT_EQ(Load(bytes), 0);
    EXPECT_EQ(List(TopProto(L), 1), compiled);
}

} // namespace
