/*
 * Defines the two constant tables that describe the instruction set, one with printable names and
 * one with packed operand modes. Both are indexed directly by opcode number, so an entry's
 * position is its only tie to its opcode. The header's inline accessors shift and mask the mode
 * bytes that opmode packs here. Its extern declarations also give these const arrays external
 * linkage, which they would otherwise lack.
 */
#include "script/lang/lopcodes.h"

// Must follow the OpCode order exactly: a swapped pair still compiles and merely prints wrong
// names.
const char *const luaP_opnames[NUM_OPCODES + 1] = {
    "MOVE",   "LOADK", "LOADBOOL", "LOADNIL", "GETUPVAL", "GETGLOBAL", "GETTABLE", "SETGLOBAL",
    "SETUPVAL", "SETTABLE", "NEWTABLE", "SELF", "ADD",    "SUB",      "MUL",      "DIV",
    "MOD",    "POW",   "UNM",      "NOT",     "LEN",      "CONCAT",    "JMP",      "EQ",
    "LT",     "LE",    "TEST",     "TESTSET", "CALL",     "TAILCALL",  "RETURN",   "FORLOOP",
    "FORPREP", "TFORLOOP", "SETLIST", "CLOSE", "CLOSURE", "VARARG",    nullptr};

namespace {
// Packs a mode byte: test flag, writes-A flag, B use, C use, format.
constexpr lu_byte opmode(int t, int a, OpArgMask b, OpArgMask c, OpMode m)
{
    // Nothing is masked, so t and a must be 0 or 1. EQ gives 128 + 0 + 48 + 12 + 0 = 188; getBMode
    // then reads (188 >> 4) & 3 = 3, OpArgConst.
    return static_cast<lu_byte>((t << 7) | (a << 6) | (b << 4) | (c << 2) | m);
}
} // namespace

// A new opcode needs its row at the same position as in the enum. A missing row would leave a zero
// byte at the end, which reads as iABC with no operands used. The A flag is 0 where A is only
// read, as in SETTABLE, or is the expected outcome, as in EQ.
const lu_byte luaP_opmodes[NUM_OPCODES] = {
    opmode(0, 1, OpArgReg, OpArgN, iABC),        // MOVE
    opmode(0, 1, OpArgConst, OpArgN, iABx),      // LOADK
    opmode(0, 1, OpArgUsed, OpArgUsed, iABC),    // LOADBOOL
    opmode(0, 1, OpArgReg, OpArgN, iABC),        // LOADNIL
    opmode(0, 1, OpArgUsed, OpArgN, iABC),       // GETUPVAL
    opmode(0, 1, OpArgConst, OpArgN, iABx),      // GETGLOBAL
    opmode(0, 1, OpArgReg, OpArgConst, iABC),    // GETTABLE
    opmode(0, 0, OpArgConst, OpArgN, iABx),      // SETGLOBAL
    opmode(0, 0, OpArgUsed, OpArgN, iABC),       // SETUPVAL
    opmode(0, 0, OpArgConst, OpArgConst, iABC),  // SETTABLE
    opmode(0, 1, OpArgUsed, OpArgUsed, iABC),    // NEWTABLE
    opmode(0, 1, OpArgReg, OpArgConst, iABC),    // SELF
    opmode(0, 1, OpArgConst, OpArgConst, iABC),  // ADD
    opmode(0, 1, OpArgConst, OpArgConst, iABC),  // SUB
    opmode(0, 1, OpArgConst, OpArgConst, iABC),  // MUL
    opmode(0, 1, OpArgConst, OpArgConst, iABC),  // DIV
    opmode(0, 1, OpArgConst, OpArgConst, iABC),  // MOD
    opmode(0, 1, OpArgConst, OpArgConst, iABC),  // POW
    opmode(0, 1, OpArgReg, OpArgN, iABC),        // UNM
    opmode(0, 1, OpArgReg, OpArgN, iABC),        // NOT
    opmode(0, 1, OpArgReg, OpArgN, iABC),        // LEN
    opmode(0, 1, OpArgReg, OpArgReg, iABC),      // CONCAT
    opmode(0, 0, OpArgReg, OpArgN, iAsBx),       // JMP
    opmode(1, 0, OpArgConst, OpArgConst, iABC),  // EQ
    opmode(1, 0, OpArgConst, OpArgConst, iABC),  // LT
    opmode(1, 0, OpArgConst, OpArgConst, iABC),  // LE
    opmode(1, 1, OpArgReg, OpArgUsed, iABC),     // TEST
    opmode(1, 1, OpArgReg, OpArgUsed, iABC),     // TESTSET
    opmode(0, 1, OpArgUsed, OpArgUsed, iABC),    // CALL
    opmode(0, 1, OpArgUsed, OpArgUsed, iABC),    // TAILCALL
    opmode(0, 0, OpArgUsed, OpArgN, iABC),       // RETURN
    opmode(0, 1, OpArgReg, OpArgN, iAsBx),       // FORLOOP
    opmode(0, 1, OpArgReg, OpArgN, iAsBx),       // FORPREP
    opmode(1, 0, OpArgN, OpArgUsed, iABC),       // TFORLOOP
    opmode(0, 0, OpArgUsed, OpArgUsed, iABC),    // SETLIST
    opmode(0, 0, OpArgN, OpArgN, iABC),          // CLOSE
    opmode(0, 1, OpArgUsed, OpArgN, iABx),       // CLOSURE
    opmode(0, 1, OpArgUsed, OpArgN, iABC),       // VARARG
};
