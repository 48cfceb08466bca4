/*
 * Turns expression descriptors into register-machine instructions in one pass, putting off the
 * choice of register, constant slot or jump target until a use forces it. For a binary operator,
 * infix_op prepares the first operand before the second is coded, and postfix_op then joins the
 * two. On the way discharge_vars turns variables into values and the exp_to_ functions place them.
 * Undecided conditions travel in the descriptor's t and f jump lists, while jumps to the next
 * instruction wait in fs->pendingjumps until emit resolves them. Registers are released as a
 * stack, so operands must be freed from the highest down.
 */
#include "script/lang/lcode.h"

#include <cmath>
#include <cstdlib>

#include "script/lang/lgc.h"
#include "script/lang/llex.h"
#include "script/lang/lmem.h"
#include "script/lang/ltable.h"

// A function may use registers 0 to MAXSTACK - 1 at most.
static constexpr int MAXSTACK = 250;

// t lists the jumps taken when the expression is true, f those taken when it is false. A jump has
// one link and so sits in one list only: equal heads mean both are empty.
static bool has_jumps(const ExprDesc *e) { return e->t != e->f; }

// A numeral with no jumps: what constant folding works on.
static bool is_numeral(const ExprDesc *e) { return e->k == VNUMCONST && e->t == NO_JUMP && e->f == NO_JUMP; }

// ---- emitting ----

static void fix_jump(FunctionState *fs, int pc, int dest);
static void patch_list_aux(FunctionState *fs, int list, int vtarget, int reg, int dtarget);

// Sends the pending jumps to the instruction about to be emitted.
static void discharge_pending(FunctionState *fs)
{
    // With NO_REG, a TESTSET that controls one of these jumps becomes a plain TEST, since no value
    // is wanted at the landing.
    patch_list_aux(fs, fs->pendingjumps, fs->pc, NO_REG, fs->pc);
    fs->pendingjumps = NO_JUMP;
}

static int emit(FunctionState *fs, Instruction i, int line)
{
    FunctionPrototype *f = fs->f;
    // Must precede the write: the pending jumps land on index fs->pc, the slot filled next. Only
    // offsets of older instructions change here.
    discharge_pending(fs);
    mem_grow_vector(fs->L, f->code, fs->pc, f->codecount, MAX_INT, "code size overflow");
    f->code[fs->pc] = i;
    mem_grow_vector(fs->L, f->lines, fs->pc, f->linecount, MAX_INT, "code size overflow");
    f->lines[fs->pc] = line;
    return fs->pc++;
}

int code_abc(FunctionState *fs, OpCode o, int a, int b, int c)
{
    lua_assert(getOpMode(o) == iABC);
    lua_assert(getBMode(o) != OpArgN || b == 0);
    lua_assert(getCMode(o) != OpArgN || c == 0);
    lua_assert(a >= 0 && a <= MAXARG_A && b >= 0 && b <= MAXARG_B && c >= 0 && c <= MAXARG_C);
    return emit(fs, CREATE_ABC(o, a, b, c), fs->ls->lastline);
}

int code_abx(FunctionState *fs, OpCode o, int a, int bc)
{
    lua_assert(getOpMode(o) == iABx || getOpMode(o) == iAsBx);
    lua_assert(getCMode(o) == OpArgN);
    lua_assert(a >= 0 && a <= MAXARG_A && bc >= 0 && bc <= MAXARG_Bx);
    return emit(fs, CREATE_ABx(o, a, bc), fs->ls->lastline);
}

int code_word(FunctionState *fs, Instruction i)
{
    // Going through emit gives the raw word a line entry too, so lines stays parallel to code.
    return emit(fs, i, fs->ls->lastline);
}

void fix_line(FunctionState *fs, int line)
{
    // Applies to the last instruction emitted, so there must be one.
    fs->f->lines[fs->pc - 1] = line;
}

int get_label(FunctionState *fs)
{
    // load_nil reads this mark and will not merge with an instruction before it, because a jump
    // landing here would skip that instruction.
    fs->lastlabel = fs->pc;
    return fs->pc;
}

// ---- registers ----

void check_stack(FunctionState *fs, int n)
{
    int newstack = fs->freereg + n;
    if (newstack > fs->f->maxstacksize) {
        // newstack is a count of registers: 249 is the largest accepted, which also fits the byte
        // it is stored in.
        if (newstack >= MAXSTACK)
            lex_syntax_error(fs->ls, "function or expression too complex");
        fs->f->maxstacksize = cast_byte(newstack);
    }
}

void reserve_regs(FunctionState *fs, int n)
{
    check_stack(fs, n);
    fs->freereg += n;
}

// Frees a register operand that is not a local's; it must be the last taken.
static void free_reg(FunctionState *fs, int reg)
{
    // Constants and registers below nactvar, which belong to active locals, pass untouched. With
    // nactvar 2 and freereg 4, freeing 3 and then 2 works; freeing 2 first lowers freereg to 3 and
    // trips the assertion.
    if (!ISK(reg) && reg >= fs->nactvar) {
        fs->freereg--;
        lua_assert(reg == fs->freereg);
    }
}

static void free_exp(FunctionState *fs, ExprDesc *e)
{
    // Only this kind holds a fixed register; a relocatable result has not been given one yet.
    if (e->k == VNONRELOC)
        free_reg(fs, e->info);
}

// ---- constants ----

// Appends v to the constant table.
static int new_constant(FunctionState *fs, const TaggedValue *v)
{
    FunctionPrototype *f = fs->f;
    int oldsize = f->kcount;
    mem_grow_vector(fs->L, f->k, fs->nconst, f->kcount, MAXARG_Bx, "constant table overflow");
    // kcount is the capacity and nconst the used part. Growth may add several slots, and the
    // collector must not find uninitialised values in them.
    while (oldsize < f->kcount)
        setnilvalue(&f->k[oldsize++]);
    setobj(fs->L, &f->k[fs->nconst], v);
    // The collector may already have visited the prototype; without the barrier it could miss v
    // and free it while the table still refers to it.
    gc_barrier(fs->L, obj2gco(f), v);
    return fs->nconst++;
}

// The index of constant v, found or made through its key in `kindex`.
static int add_constant(FunctionState *fs, const TaggedValue *key, const TaggedValue *v)
{
    lua_State *L = fs->L;
    TaggedValue *idx = tbl_set(L, fs->kindex, key);
    // A key seen before holds the constant's index as a number. A slot made just now does not, so
    // the type alone tells the two cases apart.
    if (ttisnumber(idx)) {
        int i = static_cast<int>(nvalue(idx));
        lua_assert(i >= 0 && i < fs->nconst && luaO_rawequalObj(&fs->f->k[i], v));
        return i;
    }
    // The slot must be written before anything else can resize the table.
    setnvalue(idx, static_cast<lua_Number>(fs->nconst));
    return new_constant(fs, v);
}

int string_constant(FunctionState *fs, StringObject *s)
{
    TaggedValue o;
    setsvalue(fs->L, &o, s);
    return add_constant(fs, &o, &o);
}

int number_constant(FunctionState *fs, lua_Number r)
{
    TaggedValue o;
    setnvalue(&o, r);
    // A NaN (a folded constant may be one) can be neither a key nor found
    // again: it gets a constant of its own each time.
    if (std::isnan(r))
        return new_constant(fs, &o);
    return add_constant(fs, &o, &o);
}

static int bool_constant(FunctionState *fs, int b)
{
    TaggedValue o;
    setbvalue(&o, b);
    return add_constant(fs, &o, &o);
}

static int nil_constant(FunctionState *fs)
{
    // nil cannot be a key; the index table itself stands for it.
    TaggedValue k, v;
    setnilvalue(&v);
    sethvalue(fs->L, &k, fs->kindex);
    return add_constant(fs, &k, &v);
}

// ---- nil, return ----

void load_nil(FunctionState *fs, int from, int n)
{
    if (fs->pc > fs->lastlabel) { // no jump lands here
        if (fs->pc == 0) {
            // A register below nactvar may be a parameter that holds an argument, so it still
            // needs an explicit LOADNIL.
            if (from >= fs->nactvar)
                return; // registers start as nil
        } else {
            Instruction *previous = &fs->f->code[fs->pc - 1];
            if (GET_OPCODE(*previous) == OP_LOADNIL) {
                int pfrom = GETARG_A(*previous);
                int pto = GETARG_B(*previous);
                // Example: the previous LOADNIL covers 2 to 3, from is 4 and n is 2. Since 2 <= 4
                // <= 4 the ranges touch, and B becomes 5. A range already inside the old one
                // changes nothing.
                if (pfrom <= from && from <= pto + 1) { // the ranges join
                    if (from + n - 1 > pto)
                        SETARG_B(*previous, from + n - 1);
                    return;
                }
            }
        }
    }
    // B is the last register of the range, inclusive, not a count.
    code_abc(fs, OP_LOADNIL, from, from + n - 1, 0);
}

void code_return(FunctionState *fs, int first, int nret)
{
    // B holds the count plus one, so that LUA_MULTRET (-1) becomes 0, meaning all values up to the
    // top; two values give 3.
    code_abc(fs, OP_RETURN, first, nret + 1, 0);
}

// ---- jumps ----

int code_jump(FunctionState *fs)
{
    // Set aside before emitting, or emit would make these jumps land on the new JMP and jump
    // twice. They join its list instead and get their target together with it.
    int pending = fs->pendingjumps;
    fs->pendingjumps = NO_JUMP;
    int j = code_asbx(fs, OP_JMP, 0, NO_JUMP);
    concat_jumps(fs, &j, pending); // jumps to this jump go where it goes
    return j;
}

static void fix_jump(FunctionState *fs, int pc, int dest)
{
    Instruction *jmp = &fs->f->code[pc];
    // Offsets count from the instruction after the jump: from pc 10 to 15 the offset is 4.
    int offset = dest - (pc + 1);
    lua_assert(dest != NO_JUMP);
    if (std::abs(offset) > MAXARG_sBx)
        lex_syntax_error(fs->ls, "control structure too long");
    SETARG_sBx(*jmp, offset);
}

// The next jump of a list, or NO_JUMP at its end.
static int get_jump(FunctionState *fs, int pc)
{
    // Until a jump is patched, its sBx field links to the next jump of the list, in the same form
    // as a real offset. An offset of -1 would be a jump to itself, so that value is free to mark
    // the end.
    int offset = GETARG_sBx(fs->f->code[pc]);
    if (offset == NO_JUMP)
        return NO_JUMP;
    return (pc + 1) + offset;
}

// The instruction that decides whether the jump at pc is taken.
static Instruction *get_jump_control(FunctionState *fs, int pc)
{
    Instruction *pi = &fs->f->code[pc];
    // A conditional jump is a pair, a test followed by its JMP. With no test in front, the jump is
    // unconditional and stands for itself.
    if (pc >= 1 && testTMode(GET_OPCODE(*(pi - 1))))
        return pi - 1;
    return pi;
}

// True when some jump of the list does not produce a value (is not
// controlled by a TESTSET).
static bool need_value(FunctionState *fs, int list)
{
    for (; list != NO_JUMP; list = get_jump(fs, list)) {
        if (GET_OPCODE(*get_jump_control(fs, list)) != OP_TESTSET)
            return true;
    }
    return false;
}

// Points the TESTSET controlling the jump at reg, or turns it into a TEST
// when there is no register or the value already is in it. False when the
// jump is not controlled by a TESTSET.
static bool patch_test_reg(FunctionState *fs, int node, int reg)
{
    Instruction *i = get_jump_control(fs, node);
    if (GET_OPCODE(*i) != OP_TESTSET)
        return false;
    // jump_on_cond emits TESTSET with NO_REG in A as a placeholder, so the instruction is not
    // runnable until it has been through here.
    if (reg != NO_REG && reg != GETARG_B(*i))
        SETARG_A(*i, reg);
    else
        *i = CREATE_ABC(OP_TEST, GETARG_B(*i), 0, GETARG_C(*i));
    return true;
}

static void remove_values(FunctionState *fs, int list)
{
    for (; list != NO_JUMP; list = get_jump(fs, list))
        patch_test_reg(fs, list, NO_REG);
}

// Gives every jump of the list its final target: vtarget for those whose TESTSET delivers the
// value itself, dtarget for those that carry only a truth value.
static void patch_list_aux(FunctionState *fs, int list, int vtarget, int reg, int dtarget)
{
    while (list != NO_JUMP) {
        // Read the link first, because fix_jump overwrites the field that holds it.
        int next = get_jump(fs, list);
        if (patch_test_reg(fs, list, reg))
            fix_jump(fs, list, vtarget);
        else
            fix_jump(fs, list, dtarget);
        list = next;
    }
}

void patch_list(FunctionState *fs, int list, int target)
{
    // A jump to the next instruction stays pending instead of being patched, so that code_jump can
    // still send it further if that instruction is a JMP.
    if (target == fs->pc) {
        patch_to_here(fs, list);
    } else {
        lua_assert(target < fs->pc);
        patch_list_aux(fs, list, target, NO_REG, target);
    }
}

void patch_to_here(FunctionState *fs, int list)
{
    get_label(fs);
    concat_jumps(fs, &fs->pendingjumps, list);
}

void concat_jumps(FunctionState *fs, int *l1, int l2)
{
    if (l2 == NO_JUMP)
        return;
    if (*l1 == NO_JUMP) {
        *l1 = l2;
        return;
    }
    int list = *l1;
    int next;
    // Walk to the last jump of l1 and link l2 behind it, written as if that jump went to l2. The
    // head *l1 changes only when the list was empty.
    while ((next = get_jump(fs, list)) != NO_JUMP)
        list = next;
    fix_jump(fs, list, l2);
}

// ---- expressions to values ----

void set_returns(FunctionState *fs, ExprDesc *e, int nresults)
{
    if (e->k == VCALLRESULT) {
        SETARG_C(get_code(fs, e), nresults + 1);
    } else if (e->k == VVARARGS) {
        // Unlike a call, a vararg has no register yet. It gets the first free one, and just one is
        // reserved however many values are asked for.
        SETARG_B(get_code(fs, e), nresults + 1);
        SETARG_A(get_code(fs, e), fs->freereg);
        reserve_regs(fs, 1);
    }
}

void set_one_ret(FunctionState *fs, ExprDesc *e)
{
    // A call leaves its first result where the function was, so the register is known and its C
    // operand stays as coded. A vararg's target is still open, hence relocatable; B 2 asks for one
    // value.
    if (e->k == VCALLRESULT) {
        e->k = VNONRELOC;
        e->info = GETARG_A(get_code(fs, e));
    } else if (e->k == VVARARGS) {
        SETARG_B(get_code(fs, e), 2);
        e->k = VRELOCATABLE;
    }
}

void discharge_vars(FunctionState *fs, ExprDesc *e)
{
    switch (e->k) {
    case VLOCAL:
        e->k = VNONRELOC;
        break;
    case VUPVAL:
        // The 0 in A is a placeholder; discharge_to_reg fills in the real register once it is
        // known.
        e->info = code_abc(fs, OP_GETUPVAL, 0, e->info, 0);
        e->k = VRELOCATABLE;
        break;
    case VGLOBALVAR:
        e->info = code_abx(fs, OP_GETGLOBAL, 0, e->info);
        e->k = VRELOCATABLE;
        break;
    case VTABLEFIELD:
        // The key was placed after the table, so it has to be freed first.
        free_reg(fs, e->key);
        free_reg(fs, e->info);
        e->info = code_abc(fs, OP_GETTABLE, 0, e->info, e->key);
        e->k = VRELOCATABLE;
        break;
    case VVARARGS:
    case VCALLRESULT:
        set_one_ret(fs, e);
        break;
    default:
        break;
    }
}

static int code_label(FunctionState *fs, int a, int b, int jump)
{
    get_label(fs); // these instructions are jump targets
    return code_abc(fs, OP_LOADBOOL, a, b, jump);
}

// Puts the plain value in reg and leaves the jump lists alone. A VJMP comes out unchanged, and
// exp_to_reg turns it into a value.
static void discharge_to_reg(FunctionState *fs, ExprDesc *e, int reg)
{
    discharge_vars(fs, e);
    switch (e->k) {
    case VNILCONST:
        load_nil(fs, reg, 1);
        break;
    case VFALSECONST:
    case VTRUECONST:
        code_abc(fs, OP_LOADBOOL, reg, e->k == VTRUECONST, 0);
        break;
    case VKCONST:
        code_abx(fs, OP_LOADK, reg, e->info);
        break;
    case VNUMCONST:
        code_abx(fs, OP_LOADK, reg, number_constant(fs, e->num));
        break;
    case VRELOCATABLE:
        SETARG_A(get_code(fs, e), reg);
        break;
    case VNONRELOC:
        if (reg != e->info)
            code_abc(fs, OP_MOVE, reg, e->info, 0);
        break;
    default:
        lua_assert(e->k == VVOID || e->k == VJMP);
        return; // nothing to put
    }
    e->info = reg;
    e->k = VNONRELOC;
}

static void discharge_to_any_reg(FunctionState *fs, ExprDesc *e)
{
    if (e->k != VNONRELOC) {
        reserve_regs(fs, 1);
        discharge_to_reg(fs, e, fs->freereg - 1);
    }
}

static void exp_to_reg(FunctionState *fs, ExprDesc *e, int reg)
{
    discharge_to_reg(fs, e, reg);
    if (e->k == VJMP)
        concat_jumps(fs, &e->t, e->info); // the comparison's jump means true
    if (has_jumps(e)) {
        int p_f = NO_JUMP; // the false landing, when one is needed
        int p_t = NO_JUMP; // the true landing
        if (need_value(fs, e->t) || need_value(fs, e->f)) {
            // Any other kind already has its value in reg, so this jump leads it past the two
            // LOADBOOLs. A comparison has no value yet and must fall into them.
            int fj = (e->k == VJMP) ? NO_JUMP : code_jump(fs);
            // The first load stores false and skips the second, which stores true. For x = a < b
            // the code is LT, a JMP to the second load, then the pair: a false comparison falls
            // into the first.
            p_f = code_label(fs, reg, 0, 1);
            p_t = code_label(fs, reg, 1, 0);
            patch_to_here(fs, fj);
        }
        int final = get_label(fs); // after the whole expression
        patch_list_aux(fs, e->f, final, reg, p_f);
        patch_list_aux(fs, e->t, final, reg, p_t);
    }
    e->f = e->t = NO_JUMP;
    e->info = reg;
    e->k = VNONRELOC;
}

void exp_to_next_reg(FunctionState *fs, ExprDesc *e)
{
    discharge_vars(fs, e);
    // Freeing first lets the value stay where it is: in register 4 with freereg 5, freereg drops
    // to 4, returns to 5, and no MOVE is needed.
    free_exp(fs, e);
    reserve_regs(fs, 1);
    exp_to_reg(fs, e, fs->freereg - 1);
}

int exp_to_any_reg(FunctionState *fs, ExprDesc *e)
{
    discharge_vars(fs, e);
    if (e->k == VNONRELOC) {
        if (!has_jumps(e))
            return e->info;
        if (e->info >= fs->nactvar) { // not a local's register: reuse it
            exp_to_reg(fs, e, e->info);
            return e->info;
        }
    }
    // This also takes a local with pending jumps: their values must not be written over the local,
    // so everything meets in a new register.
    exp_to_next_reg(fs, e);
    return e->info;
}

void exp_to_val(FunctionState *fs, ExprDesc *e)
{
    if (has_jumps(e))
        exp_to_any_reg(fs, e);
    else
        discharge_vars(fs, e);
}

int exp_to_rk(FunctionState *fs, ExprDesc *e)
{
    exp_to_val(fs, e);
    switch (e->k) {
    case VNUMCONST:
    case VTRUECONST:
    case VFALSECONST:
    case VNILCONST:
        // Once the table has outgrown the operand, even a constant already stored at a low index
        // goes through a register.
        if (fs->nconst <= MAXINDEXRK) { // the new constant still fits an RK operand
            e->info = (e->k == VNILCONST)   ? nil_constant(fs)
                      : (e->k == VNUMCONST) ? number_constant(fs, e->num)
                                            : bool_constant(fs, e->k == VTRUECONST);
            e->k = VKCONST;
            return RKASK(e->info);
        }
        break;
    case VKCONST:
        if (e->info <= MAXINDEXRK)
            return RKASK(e->info);
        break;
    default:
        break;
    }
    return exp_to_any_reg(fs, e);
}

void store_var(FunctionState *fs, ExprDesc *var, ExprDesc *ex)
{
    switch (var->k) {
    case VLOCAL:
        // Freed before coding because the value goes straight into the local's own register; a
        // relocatable one just has its A operand set.
        free_exp(fs, ex);
        exp_to_reg(fs, ex, var->info);
        return;
    case VUPVAL: {
        int e = exp_to_any_reg(fs, ex);
        code_abc(fs, OP_SETUPVAL, e, var->info, 0);
        break;
    }
    case VGLOBALVAR: {
        int e = exp_to_any_reg(fs, ex);
        code_abx(fs, OP_SETGLOBAL, e, var->info);
        break;
    }
    case VTABLEFIELD: {
        int e = exp_to_rk(fs, ex);
        // The registers of var's table and key are not freed here, only that of the stored value.
        code_abc(fs, OP_SETTABLE, var->info, var->key, e);
        break;
    }
    default:
        lua_assert(false); // not a variable
    }
    free_exp(fs, ex);
}

void self_call(FunctionState *fs, ExprDesc *e, ExprDesc *key)
{
    exp_to_any_reg(fs, e);
    // Released so that func can take the same register. OP_SELF then fills two: the method in
    // func, and the object as first argument in func + 1.
    free_exp(fs, e);
    int func = fs->freereg;
    reserve_regs(fs, 2);
    code_abc(fs, OP_SELF, func, e->info, exp_to_rk(fs, key));
    free_exp(fs, key);
    e->info = func;
    e->k = VNONRELOC;
}

void indexed(FunctionState *fs, ExprDesc *t, ExprDesc *k)
{
    // No access is coded yet: discharge_vars later makes it a GETTABLE, or store_var a SETTABLE.
    // t->info is used as the table's register, so t must be in one before this call.
    t->key = exp_to_rk(fs, k);
    t->k = VTABLEFIELD;
}

// ---- conditions ----

static void invert_jump(FunctionState *fs, ExprDesc *e)
{
    Instruction *pc = get_jump_control(fs, e->info);
    lua_assert(testTMode(GET_OPCODE(*pc)) && GET_OPCODE(*pc) != OP_TESTSET && GET_OPCODE(*pc) != OP_TEST);
    // In a comparison A is the expected outcome, so flipping it makes the jump fire in the
    // opposite case. In TEST and TESTSET A is not that, hence the assertion.
    SETARG_A(*pc, !GETARG_A(*pc));
}

static int cond_jump(FunctionState *fs, OpCode op, int a, int b, int c)
{
    code_abc(fs, op, a, b, c);
    return code_jump(fs);
}

// Tests e and jumps when its truth equals cond.
static int jump_on_cond(FunctionState *fs, ExprDesc *e, int cond)
{
    if (e->k == VRELOCATABLE) {
        Instruction ie = get_code(fs, e);
        if (GET_OPCODE(ie) == OP_NOT) {
            // Works only because the NOT is the last instruction emitted. The condition is
            // inverted to make up for it, and TEST is enough since the operand's own value is not
            // the result.
            fs->pc--; // the NOT is replaced by a test of its operand
            return cond_jump(fs, OP_TEST, GETARG_B(ie), 0, !cond);
        }
    }
    discharge_to_any_reg(fs, e);
    free_exp(fs, e);
    // TESTSET because the operand's value may be the result, as in a and b. The target register is
    // unknown until patch_test_reg sets it or drops the copy.
    return cond_jump(fs, OP_TESTSET, NO_REG, e->info, cond);
}

// Afterwards the code that follows runs only when e is true: exits for false gather in e->f, and
// jumps for true land on the next instruction.
void go_if_true(FunctionState *fs, ExprDesc *e)
{
    int pc; // the jump taken when e is false
    discharge_vars(fs, e);
    switch (e->k) {
    case VKCONST:
    case VNUMCONST:
    case VTRUECONST:
        pc = NO_JUMP; // always true
        break;
    // A bare jump ends up producing false, which would be wrong for nil and x. So nil takes the
    // default path and is tested in a register, keeping its value.
    case VFALSECONST:
        pc = code_jump(fs); // always false
        break;
    case VJMP:
        invert_jump(fs, e);
        pc = e->info;
        break;
    default:
        pc = jump_on_cond(fs, e, 0);
        break;
    }
    concat_jumps(fs, &e->f, pc);
    patch_to_here(fs, e->t);
    e->t = NO_JUMP;
}

static void go_if_false(FunctionState *fs, ExprDesc *e)
{
    int pc; // the jump taken when e is true
    discharge_vars(fs, e);
    switch (e->k) {
    case VNILCONST:
    case VFALSECONST:
        pc = NO_JUMP; // always false
        break;
    // Only true may use a bare jump. Numbers and other constants go the default way, because 5 or
    // x must yield 5, not true.
    case VTRUECONST:
        pc = code_jump(fs); // always true
        break;
    case VJMP:
        pc = e->info;
        break;
    default:
        pc = jump_on_cond(fs, e, 1);
        break;
    }
    concat_jumps(fs, &e->t, pc);
    patch_to_here(fs, e->f);
    e->f = NO_JUMP;
}

static void code_not(FunctionState *fs, ExprDesc *e)
{
    discharge_vars(fs, e);
    switch (e->k) {
    case VNILCONST:
    case VFALSECONST:
        e->k = VTRUECONST;
        break;
    case VKCONST:
    case VNUMCONST:
    case VTRUECONST:
        e->k = VFALSECONST;
        break;
    case VJMP:
        invert_jump(fs, e);
        break;
    case VRELOCATABLE:
    case VNONRELOC:
        discharge_to_any_reg(fs, e);
        free_exp(fs, e);
        e->info = code_abc(fs, OP_NOT, 0, e->info, 0);
        e->k = VRELOCATABLE;
        break;
    default:
        lua_assert(false); // no other kind reaches here
    }
    int temp = e->f; // the true and false lists swap
    e->f = e->t;
    e->t = temp;
    // The result of a not is a boolean, so the jumps may no longer carry the operand's value: each
    // TESTSET in the lists becomes a TEST.
    remove_values(fs, e->f);
    remove_values(fs, e->t);
}

// ---- operators ----

// Folds op over two numerals into e1; false when it must be left to run time.
static bool const_folding(OpCode op, ExprDesc *e1, const ExprDesc *e2)
{
    if (!is_numeral(e1) || !is_numeral(e2))
        return false;
    lua_Number v1 = e1->num;
    lua_Number v2 = e2->num;
    lua_Number r;
    switch (op) {
    case OP_ADD: r = v1 + v2; break;
    case OP_SUB: r = v1 - v2; break;
    case OP_MUL: r = v1 * v2; break;
    case OP_DIV:
        if (v2 == 0 || std::isnan(v2))
            return false;
        r = v1 / v2;
        break;
    case OP_MOD:
        if (v2 == 0 || std::isnan(v2))
            return false;
        // Rounding down gives the result the divisor's sign: -5 % 3 is -5 - (-2 * 3) = 1.
        r = v1 - std::floor(v1 / v2) * v2;
        break;
    case OP_POW: r = std::pow(v1, v2); break;
    case OP_UNM: r = -v1; break;
    case OP_LEN: return false;
    default:
        lua_assert(false);
        return false;
    }
    e1->num = r;
    return true;
}

static void code_arith(FunctionState *fs, OpCode op, ExprDesc *e1, ExprDesc *e2)
{
    // A folded result emits nothing and leaves e1 a numeral, so folding can go on: 2 * 3 + 4
    // becomes 6 + 4, then 10.
    if (const_folding(op, e1, e2))
        return;
    // infix_op may have left e1 as an unplaced numeral, which gets its place only now, after e2.
    // So either operand can hold the higher register, and the order of freeing has to be found out
    // below.
    int o2 = (op != OP_UNM && op != OP_LEN) ? exp_to_rk(fs, e2) : 0;
    int o1 = exp_to_rk(fs, e1);
    if (o1 > o2) { // the higher register goes first
        free_exp(fs, e1);
        free_exp(fs, e2);
    } else {
        free_exp(fs, e2);
        free_exp(fs, e1);
    }
    e1->info = code_abc(fs, op, 0, o1, o2);
    e1->k = VRELOCATABLE;
}

static void code_comp(FunctionState *fs, OpCode op, int cond, ExprDesc *e1, ExprDesc *e2)
{
    int o1 = exp_to_rk(fs, e1);
    int o2 = exp_to_rk(fs, e2);
    // infix_op placed e1 before e2 was coded, so e2 holds the higher register.
    free_exp(fs, e2);
    free_exp(fs, e1);
    // Operands are swapped rather than the condition negated, because with a NaN not (a <= b) is
    // true while a > b is false. EQ keeps cond 0, which is how ~= is coded.
    if (cond == 0 && op != OP_EQ) { // a > b is b < a, a >= b is b <= a
        int temp = o1;
        o1 = o2;
        o2 = temp;
        cond = 1;
    }
    e1->info = cond_jump(fs, op, cond, o1, o2);
    e1->k = VJMP;
}

void prefix_op(FunctionState *fs, UnOpr op, ExprDesc *e)
{
    // A dummy zero for the second operand: it lets a unary minus pass the numeral test of
    // const_folding, and its value is not used.
    ExprDesc e2;
    e2.t = e2.f = NO_JUMP;
    e2.k = VNUMCONST;
    e2.num = 0;
    e2.info = e2.key = 0;
    switch (op) {
    case OPR_MINUS:
        if (!is_numeral(e))
            exp_to_any_reg(fs, e); // only numerals fold
        code_arith(fs, OP_UNM, e, &e2);
        break;
    case OPR_NOT:
        code_not(fs, e);
        break;
    case OPR_LEN:
        exp_to_any_reg(fs, e); // length is never folded
        code_arith(fs, OP_LEN, e, &e2);
        break;
    default:
        lua_assert(false);
    }
}

void infix_op(FunctionState *fs, BinOpr op, ExprDesc *v)
{
    switch (op) {
    case OPR_AND:
        go_if_true(fs, v);
        break;
    case OPR_OR:
        go_if_false(fs, v);
        break;
    case OPR_CONCAT:
        exp_to_next_reg(fs, v); // concatenation works on consecutive registers
        break;
    case OPR_ADD:
    case OPR_SUB:
    case OPR_MUL:
    case OPR_DIV:
    case OPR_MOD:
    case OPR_POW:
        // A numeral is left as it is so that postfix_op can still fold it; other operands are
        // fixed now, before the second one's code takes registers.
        if (!is_numeral(v))
            exp_to_rk(fs, v);
        break;
    default:
        exp_to_rk(fs, v);
        break;
    }
}

void postfix_op(FunctionState *fs, BinOpr op, ExprDesc *e1, ExprDesc *e2)
{
    switch (op) {
    case OPR_AND:
        // go_if_true has closed the true list, so only exits for false remain. They join e2's, and
        // e2 with the merged list becomes the whole expression.
        lua_assert(e1->t == NO_JUMP);
        discharge_vars(fs, e2);
        concat_jumps(fs, &e2->f, e1->f);
        *e1 = *e2;
        break;
    case OPR_OR:
        lua_assert(e1->f == NO_JUMP);
        discharge_vars(fs, e2);
        concat_jumps(fs, &e2->t, e1->t);
        *e1 = *e2;
        break;
    case OPR_CONCAT:
        exp_to_val(fs, e2);
        if (e2->k == VRELOCATABLE && GET_OPCODE(get_code(fs, e2)) == OP_CONCAT) {
            // a .. (b .. c): one CONCAT over the three registers
            lua_assert(e1->info == GETARG_B(get_code(fs, e2)) - 1);
            // With a in register 3 and a CONCAT over 4 to 5, B becomes 3 and the instruction
            // covers 3 to 5. The register is freed because the result has no place yet.
            free_exp(fs, e1);
            SETARG_B(get_code(fs, e2), e1->info);
            e1->k = VRELOCATABLE;
            e1->info = e2->info;
        } else {
            exp_to_next_reg(fs, e2);
            code_arith(fs, OP_CONCAT, e1, e2);
        }
        break;
    case OPR_ADD: code_arith(fs, OP_ADD, e1, e2); break;
    case OPR_SUB: code_arith(fs, OP_SUB, e1, e2); break;
    case OPR_MUL: code_arith(fs, OP_MUL, e1, e2); break;
    case OPR_DIV: code_arith(fs, OP_DIV, e1, e2); break;
    case OPR_MOD: code_arith(fs, OP_MOD, e1, e2); break;
    case OPR_POW: code_arith(fs, OP_POW, e1, e2); break;
    case OPR_EQ: code_comp(fs, OP_EQ, 1, e1, e2); break;
    case OPR_NE: code_comp(fs, OP_EQ, 0, e1, e2); break;
    case OPR_LT: code_comp(fs, OP_LT, 1, e1, e2); break;
    case OPR_LE: code_comp(fs, OP_LE, 1, e1, e2); break;
    case OPR_GT: code_comp(fs, OP_LT, 0, e1, e2); break;
    case OPR_GE: code_comp(fs, OP_LE, 0, e1, e2); break;
    default: lua_assert(false);
    }
}

void set_list(FunctionState *fs, int base, int nelems, int tostore)
{
    // Blocks count from 1. If LFIELDS_PER_FLUSH were 50, 120 items read would give 119 / 50 + 1 =
    // 3, a last block that is only partly full.
    int c = (nelems - 1) / LFIELDS_PER_FLUSH + 1;
    int b = (tostore == LUA_MULTRET) ? 0 : tostore;
    lua_assert(tostore != 0);
    if (c <= MAXARG_C) {
        code_abc(fs, OP_SETLIST, base, b, c);
    } else {
        code_abc(fs, OP_SETLIST, base, b, 0);
        code_word(fs, static_cast<Instruction>(c)); // the block number in a word of its own
    }
    // Only the table in base stays taken, so the next items start again right above it.
    fs->freereg = base + 1; // the list values are stored
}
