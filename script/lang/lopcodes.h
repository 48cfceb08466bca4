// lopcodes.h - the instruction format and the opcodes of the register machine.
//
// An instruction is one 32-bit word: opcode in bits 0-5, A in bits 6-13, C in
// bits 14-22 and B in bits 23-31, or an 18-bit Bx (unsigned) / sBx (Bx minus
// MAXARG_sBx) in place of B and C. luaP_opmodes gives each opcode's format and
// operand use (read by the code generator, the virtual machine and the code
// verifier); luaP_opnames gives the names the listing prints. Both tables are
// constant data: any thread may read them. Nothing here reports errors; the
// field setters assume values that fit their field.
#pragma once

#include "script/lang/llimits.h"

enum OpMode { iABC, iABx, iAsBx };

// Field sizes and positions.
constexpr int SIZE_OP = 6;
constexpr int SIZE_A = 8;
constexpr int SIZE_C = 9;
constexpr int SIZE_B = 9;
constexpr int SIZE_Bx = SIZE_C + SIZE_B;
constexpr int POS_OP = 0;
constexpr int POS_A = POS_OP + SIZE_OP;
constexpr int POS_C = POS_A + SIZE_A;
constexpr int POS_B = POS_C + SIZE_C;
constexpr int POS_Bx = POS_C;

constexpr int MAXARG_A = (1 << SIZE_A) - 1;
constexpr int MAXARG_B = (1 << SIZE_B) - 1;
constexpr int MAXARG_C = (1 << SIZE_C) - 1;
constexpr int MAXARG_Bx = (1 << SIZE_Bx) - 1;
constexpr int MAXARG_sBx = MAXARG_Bx >> 1;

// A mask of n one-bits at position p.
constexpr Instruction MASK1(int n, int p) { return static_cast<Instruction>(~(~0u << n) << p); }
constexpr Instruction MASK0(int n, int p) { return ~MASK1(n, p); }

enum OpCode {
    OP_MOVE,      // A B     R(A) := R(B)
    OP_LOADK,     // A Bx    R(A) := K(Bx)
    OP_LOADBOOL,  // A B C   R(A) := (bool)B; if (C) pc++
    OP_LOADNIL,   // A B     R(A) .. R(B) := nil
    OP_GETUPVAL,  // A B     R(A) := U(B)
    OP_GETGLOBAL, // A Bx    R(A) := G(K(Bx))
    OP_GETTABLE,  // A B C   R(A) := R(B)[RK(C)]
    OP_SETGLOBAL, // A Bx    G(K(Bx)) := R(A)
    OP_SETUPVAL,  // A B     U(B) := R(A)
    OP_SETTABLE,  // A B C   R(A)[RK(B)] := RK(C)
    OP_NEWTABLE,  // A B C   R(A) := {} (array size code B, hash size code C)
    OP_SELF,      // A B C   R(A+1) := R(B); R(A) := R(B)[RK(C)]
    OP_ADD,       // A B C   R(A) := RK(B) + RK(C)
    OP_SUB,
    OP_MUL,
    OP_DIV,
    OP_MOD,
    OP_POW,
    OP_UNM,       // A B     R(A) := -R(B)
    OP_NOT,       // A B     R(A) := not R(B)
    OP_LEN,       // A B     R(A) := length of R(B)
    OP_CONCAT,    // A B C   R(A) := R(B) .. ... .. R(C)
    OP_JMP,       // sBx     pc += sBx
    OP_EQ,        // A B C   if ((RK(B) == RK(C)) ~= A) then pc++
    OP_LT,        // A B C   if ((RK(B) <  RK(C)) ~= A) then pc++
    OP_LE,        // A B C   if ((RK(B) <= RK(C)) ~= A) then pc++
    OP_TEST,      // A C     if not (R(A) <=> C) then pc++
    OP_TESTSET,   // A B C   if (R(B) <=> C) then R(A) := R(B) else pc++
    OP_CALL,      // A B C   R(A) .. R(A+C-2) := R(A)(R(A+1) .. R(A+B-1))
    OP_TAILCALL,  // A B C   return R(A)(R(A+1) .. R(A+B-1))
    OP_RETURN,    // A B     return R(A) .. R(A+B-2)
    OP_FORLOOP,   // A sBx   numeric loop step; jumps back while it continues
    OP_FORPREP,   // A sBx   numeric loop set-up; jumps to its FORLOOP
    OP_TFORLOOP,  // A C     generic loop call with C results, then the jump back
    OP_SETLIST,   // A B C   R(A)[(C-1)*FPF+i] := R(A+i), 1 <= i <= B
    OP_CLOSE,     // A       close upvalues of registers A and above
    OP_CLOSURE,   // A Bx    R(A) := closure(KPROTO[Bx], R(A), ... ,R(A+n))
    OP_VARARG     // A B     R(A) .. R(A+B-2) := vararg
};

constexpr int NUM_OPCODES = OP_VARARG + 1;

// ---- reading and writing fields ----

inline OpCode GET_OPCODE(Instruction i) { return static_cast<OpCode>((i >> POS_OP) & MASK1(SIZE_OP, 0)); }
inline void SET_OPCODE(Instruction &i, int o)
{
    i = (i & MASK0(SIZE_OP, POS_OP)) | ((static_cast<Instruction>(o) << POS_OP) & MASK1(SIZE_OP, POS_OP));
}

inline int GETARG_A(Instruction i) { return static_cast<int>((i >> POS_A) & MASK1(SIZE_A, 0)); }
inline int GETARG_B(Instruction i) { return static_cast<int>((i >> POS_B) & MASK1(SIZE_B, 0)); }
inline int GETARG_C(Instruction i) { return static_cast<int>((i >> POS_C) & MASK1(SIZE_C, 0)); }
inline int GETARG_Bx(Instruction i) { return static_cast<int>((i >> POS_Bx) & MASK1(SIZE_Bx, 0)); }
inline int GETARG_sBx(Instruction i) { return GETARG_Bx(i) - MAXARG_sBx; }

inline void setarg(Instruction &i, int v, int pos, int size)
{
    i = (i & MASK0(size, pos)) | ((static_cast<Instruction>(v) << pos) & MASK1(size, pos));
}
inline void SETARG_A(Instruction &i, int v) { setarg(i, v, POS_A, SIZE_A); }
inline void SETARG_B(Instruction &i, int v) { setarg(i, v, POS_B, SIZE_B); }
inline void SETARG_C(Instruction &i, int v) { setarg(i, v, POS_C, SIZE_C); }
inline void SETARG_Bx(Instruction &i, int v) { setarg(i, v, POS_Bx, SIZE_Bx); }
inline void SETARG_sBx(Instruction &i, int v) { SETARG_Bx(i, v + MAXARG_sBx); }

inline Instruction CREATE_ABC(int o, int a, int b, int c)
{
    return (static_cast<Instruction>(o) << POS_OP) | (static_cast<Instruction>(a) << POS_A) |
           (static_cast<Instruction>(b) << POS_B) | (static_cast<Instruction>(c) << POS_C);
}
inline Instruction CREATE_ABx(int o, int a, int bc)
{
    return (static_cast<Instruction>(o) << POS_OP) | (static_cast<Instruction>(a) << POS_A) |
           (static_cast<Instruction>(bc) << POS_Bx);
}

// ---- register-or-constant operands ----

// Bit 8 of a B or C operand marks a constant index.
constexpr int BITRK = 1 << (SIZE_B - 1);
// The largest constant index an RK operand can carry.
constexpr int MAXINDEXRK = BITRK - 1;
inline bool ISK(int x) { return (x & BITRK) != 0; }
inline int INDEXK(int x) { return x & ~BITRK; }
inline int RKASK(int x) { return x | BITRK; }

// "No register" in A of TESTSET (and wherever a register is optional).
constexpr int NO_REG = MAXARG_A;

// ---- operand modes ----

// Use of the B and C operands.
enum OpArgMask {
    OpArgN,     // not used
    OpArgUsed,  // used as a plain number
    OpArgReg,   // a register or a jump offset
    OpArgConst  // a constant or a register-or-constant operand
};

// One byte per opcode: bits 0-1 format, 2-3 C use, 4-5 B use, 6 writes A, 7 a test
// followed by a jump.
extern const lu_byte luaP_opmodes[NUM_OPCODES];
// The opcode names in order, then a null entry.
extern const char *const luaP_opnames[NUM_OPCODES + 1];

inline OpMode getOpMode(int m) { return static_cast<OpMode>(luaP_opmodes[m] & 3); }
inline OpArgMask getBMode(int m) { return static_cast<OpArgMask>((luaP_opmodes[m] >> 4) & 3); }
inline OpArgMask getCMode(int m) { return static_cast<OpArgMask>((luaP_opmodes[m] >> 2) & 3); }
inline bool testAMode(int m) { return (luaP_opmodes[m] & (1 << 6)) != 0; }
inline bool testTMode(int m) { return (luaP_opmodes[m] & (1 << 7)) != 0; }

// List items a SETLIST stores at most.
constexpr int LFIELDS_PER_FLUSH = 50;
