// lcode.h - the code generator: instructions, registers, constants and jumps.
//
// Works on the FunctionState of the function being compiled: appends
// instructions (with the lexer's last line) to its prototype, keeps the
// constant table through the `kindex` table, allocates registers in strict
// stack order, threads jump lists through the sBx fields of JMP instructions
// and patches them in place, and folds constant arithmetic. It keeps no state
// of its own between calls. Thread: the compiling thread.
// Errors: "function or expression too complex" and "control structure too
// long" are syntax errors near the current token; "code size overflow" and
// "constant table overflow" are run-time errors; inconsistencies are fatal
// internal assertions.
#pragma once

#include "script/lang/lopcodes.h"
#include "script/lang/lparser.h"

// The empty jump list.
constexpr int NO_JUMP = -1;

// Binary operators, in the order of their priority table.
enum BinOpr {
    OPR_ADD,
    OPR_SUB,
    OPR_MUL,
    OPR_DIV,
    OPR_MOD,
    OPR_POW,
    OPR_CONCAT,
    OPR_NE,
    OPR_EQ,
    OPR_LT,
    OPR_LE,
    OPR_GT,
    OPR_GE,
    OPR_AND,
    OPR_OR,
    OPR_NOBINOPR
};

enum UnOpr { OPR_MINUS, OPR_NOT, OPR_LEN, OPR_NOUNOPR };

// The instruction an expression of kind VRELOCATABLE/VCALLRESULT/VVARARGS/VJMP
// refers to.
inline Instruction &get_code(FunctionState *fs, const ExprDesc *e) { return fs->f->code[e->info]; }

int code_abc(FunctionState *fs, OpCode o, int a, int b, int c);
// Emits an iABx or iAsBx instruction (sBx passed as Bx = sBx + MAXARG_sBx).
int code_abx(FunctionState *fs, OpCode o, int a, int bc);
inline int code_asbx(FunctionState *fs, OpCode o, int a, int sbx) { return code_abx(fs, o, a, sbx + MAXARG_sBx); }
// Appends a raw word (the block number after a SETLIST with C 0).
int code_word(FunctionState *fs, Instruction i);
void fix_line(FunctionState *fs, int line);
int get_label(FunctionState *fs);

void check_stack(FunctionState *fs, int n);
void reserve_regs(FunctionState *fs, int n);

int string_constant(FunctionState *fs, StringObject *s);
int number_constant(FunctionState *fs, lua_Number r);

void load_nil(FunctionState *fs, int from, int n);
void code_return(FunctionState *fs, int first, int nret);

int code_jump(FunctionState *fs);
void concat_jumps(FunctionState *fs, int *l1, int l2);
void patch_list(FunctionState *fs, int list, int target);
void patch_to_here(FunctionState *fs, int list);

void set_returns(FunctionState *fs, ExprDesc *e, int nresults);
inline void set_mult_ret(FunctionState *fs, ExprDesc *e) { set_returns(fs, e, LUA_MULTRET); }
void set_one_ret(FunctionState *fs, ExprDesc *e);

void discharge_vars(FunctionState *fs, ExprDesc *e);
void exp_to_next_reg(FunctionState *fs, ExprDesc *e);
int exp_to_any_reg(FunctionState *fs, ExprDesc *e);
void exp_to_val(FunctionState *fs, ExprDesc *e);
int exp_to_rk(FunctionState *fs, ExprDesc *e);

void store_var(FunctionState *fs, ExprDesc *var, ExprDesc *e);
void self_call(FunctionState *fs, ExprDesc *e, ExprDesc *key);
void indexed(FunctionState *fs, ExprDesc *t, ExprDesc *k);

void go_if_true(FunctionState *fs, ExprDesc *e);

void prefix_op(FunctionState *fs, UnOpr op, ExprDesc *e);
void infix_op(FunctionState *fs, BinOpr op, ExprDesc *v);
void postfix_op(FunctionState *fs, BinOpr op, ExprDesc *e1, ExprDesc *e2);

// Stores `tostore` list items (LUA_MULTRET: up to the top) of the table in
// register `base`; `nelems` items have been read so far.
void set_list(FunctionState *fs, int base, int nelems, int tostore);
