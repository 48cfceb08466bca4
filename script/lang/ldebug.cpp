#include "script/lang/ldebug.h"

#include <bitset>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "script/lang/ldo.h"
#include "script/lang/lfunc.h"
#include "script/lang/lopcodes.h"
#include "script/lang/lstate.h"
#include "script/lang/ltable.h"
#include "script/lang/lvm.h"

// Registers a function may use at most; the code generator keeps below it.
static constexpr int MAXSTACK = 250;

// Index of the instruction before the record's saved position; -1 for C
// functions. The running record's position is the thread's.
static int currentpc(lua_State *L, CallRecord *ci)
{
    if (!isLua(ci))
        return -1;
    const Instruction *pc = ci == L->ci ? L->savedpc : ci->savedpc;
    const FunctionPrototype *p = ci_func(ci)->l.p;
    return static_cast<int>(pc - p->code) - 1;
}

int luaG_currentline(lua_State *L, CallRecord *ci)
{
    int pc = currentpc(L, ci);
    if (pc < 0)
        return -1;
    const FunctionPrototype *p = ci_func(ci)->l.p;
    // A prototype read from a chunk may carry fewer lines than instructions.
    return (p->lines != nullptr && pc < p->linecount) ? p->lines[pc] : 0;
}

static const char *sourcename(const FunctionPrototype *p)
{
    return p->source != nullptr ? getstr(p->source) : "?";
}

// ---- stack levels ----

int lua_getstack(lua_State *L, int level, lua_Debug *ar)
{
    CallRecord *ci = L->ci;
    for (; level > 0 && ci > L->base_ci; ci--) {
        level--;
        if (f_isLua(ci))
            level -= ci->tailcalls; // the calls this record replaced
    }
    if (level == 0 && ci > L->base_ci) {
        ar->i_ci = static_cast<int>(ci - L->base_ci);
        return 1;
    }
    if (level < 0) { // inside a run of tail calls: nothing is left of it
        ar->i_ci = 0;
        return 1;
    }
    return 0;
}

// ---- the verifier and the symbolic pass ----

namespace {

bool checkreg(const FunctionPrototype *pt, int r)
{
    return r >= 0 && r < pt->maxstacksize;
}

bool checkargmode(const FunctionPrototype *pt, int r, OpArgMask mode)
{
    switch (mode) {
    case OpArgN:
        return r == 0;
    case OpArgUsed:
        return true;
    case OpArgReg:
        return checkreg(pt, r);
    case OpArgConst:
        return ISK(r) ? INDEXK(r) < pt->kcount : r < pt->maxstacksize;
    }
    return false;
}

// An instruction that leaves an open number of values on the stack.
bool leavesopen(Instruction i)
{
    switch (GET_OPCODE(i)) {
    case OP_CALL:
    case OP_TAILCALL:
        return GETARG_C(i) == 0;
    case OP_VARARG:
        return GETARG_B(i) == 0;
    default:
        return false;
    }
}

bool precheck(const FunctionPrototype *pt)
{
    return pt->maxstacksize <= MAXSTACK && pt->paramcount + (pt->is_vararg & VARARG_HASARG) <= pt->maxstacksize &&
           (!(pt->is_vararg & VARARG_NEEDSARG) || (pt->is_vararg & VARARG_HASARG)) &&
           pt->upvaluecount <= pt->nups && (pt->linecount == pt->codecount || pt->linecount == 0) &&
           pt->codecount > 0 && GET_OPCODE(pt->code[pt->codecount - 1]) == OP_RETURN;
}

// The instruction after pc, when there is one, must take an open count.
bool openconsumed(const FunctionPrototype *pt, int pc)
{
    return pc + 1 < pt->codecount && luaG_checkopenop(pt->code[pc + 1]);
}

// The jump target dest must not be the extra word of a SETLIST. A run of
// words that look like SETLISTs with count 0 alternates instruction and extra
// word from its start, so an odd run length before dest makes dest an extra
// word.
bool notsetlistword(const FunctionPrototype *pt, int dest)
{
    int j = 0;
    while (j < dest) {
        Instruction d = pt->code[dest - 1 - j];
        if (!(GET_OPCODE(d) == OP_SETLIST && GETARG_C(d) == 0))
            break;
        j++;
    }
    return (j & 1) == 0;
}

// Walks the code before lastpc, checking every instruction. With reg set to
// a register it also follows forward jumps that do not pass lastpc, the way
// execution would, and *last receives the position of the last instruction
// that wrote reg (-1 when none). With reg NO_REG every instruction is
// checked. Answers false when the code is malformed.
bool symbexec(const FunctionPrototype *pt, int lastpc, int reg, int *last)
{
    *last = -1;
    if (!precheck(pt))
        return false;
    for (int pc = 0; pc < lastpc; pc++) {
        Instruction i = pt->code[pc];
        OpCode op = GET_OPCODE(i);
        int a = GETARG_A(i);
        int b = 0;
        int c = 0;
        if (op >= NUM_OPCODES || !checkreg(pt, a))
            return false;
        switch (getOpMode(op)) {
        case iABC:
            b = GETARG_B(i);
            c = GETARG_C(i);
            if (!checkargmode(pt, b, getBMode(op)) || !checkargmode(pt, c, getCMode(op)))
                return false;
            break;
        case iABx:
            b = GETARG_Bx(i);
            if (getBMode(op) == OpArgConst && b >= pt->kcount)
                return false;
            break;
        case iAsBx:
            b = GETARG_sBx(i);
            if (getBMode(op) == OpArgReg) {
                int dest = pc + 1 + b;
                if (dest < 0 || dest >= pt->codecount)
                    return false;
                if (dest > 0 && !notsetlistword(pt, dest))
                    return false;
            }
            break;
        }
        if (testAMode(op) && a == reg)
            *last = pc;
        if (testTMode(op)) {
            if (pc + 2 >= pt->codecount || GET_OPCODE(pt->code[pc + 1]) != OP_JMP)
                return false;
        }
        switch (op) {
        case OP_LOADBOOL:
            if (c != 0) { // skips the next instruction, which must be a whole one
                if (pc + 2 >= pt->codecount)
                    return false;
                Instruction next = pt->code[pc + 1];
                if (GET_OPCODE(next) == OP_SETLIST && GETARG_C(next) == 0)
                    return false;
            }
            break;
        case OP_LOADNIL:
            if (a <= reg && reg <= b)
                *last = pc;
            break;
        case OP_GETUPVAL:
        case OP_SETUPVAL:
            if (b >= pt->nups)
                return false;
            break;
        case OP_GETGLOBAL:
        case OP_SETGLOBAL:
            if (!ttisstring(&pt->k[b]))
                return false;
            break;
        case OP_SELF:
            if (!checkreg(pt, a + 1))
                return false;
            if (reg == a + 1)
                *last = pc;
            break;
        case OP_CONCAT:
            if (b >= c) // at least two values
                return false;
            break;
        case OP_TFORLOOP:
            if (c < 1 || !checkreg(pt, a + 2 + c))
                return false;
            if (reg >= a + 2)
                *last = pc;
            break;
        case OP_FORLOOP:
        case OP_FORPREP:
            if (!checkreg(pt, a + 3))
                return false;
            [[fallthrough]];
        case OP_JMP: {
            int dest = pc + 1 + b;
            // Follow a forward jump that stays before lastpc: the code it
            // skips did not run.
            if (reg != NO_REG && pc < dest && dest <= lastpc)
                pc += b;
            break;
        }
        case OP_CALL:
        case OP_TAILCALL:
            if (b != 0) {
                if (!checkreg(pt, a + b - 1))
                    return false;
            } else if (pc == 0 || !leavesopen(pt->code[pc - 1])) {
                return false; // the arguments run to a top nobody set
            }
            c--;
            if (c == LUA_MULTRET) {
                if (!openconsumed(pt, pc))
                    return false;
            } else if (c != 0 && !checkreg(pt, a + c - 1)) {
                return false;
            }
            if (reg >= a)
                *last = pc;
            break;
        case OP_RETURN:
            b--;
            if (b > 0 && !checkreg(pt, a + b - 1))
                return false;
            break;
        case OP_SETLIST:
            if (b > 0 && !checkreg(pt, a + b))
                return false;
            if (c == 0) { // the block number is the next word
                pc++;
                if (pc >= pt->codecount - 1)
                    return false;
            }
            break;
        case OP_CLOSURE: {
            if (b >= pt->protocount)
                return false;
            int nup = pt->protos[b]->nups;
            if (pc + nup >= pt->codecount)
                return false;
            for (int j = 1; j <= nup; j++) {
                OpCode op1 = GET_OPCODE(pt->code[pc + j]);
                if (op1 != OP_GETUPVAL && op1 != OP_MOVE)
                    return false;
            }
            // The words that name the upvalues are not executed; a full check
            // still verifies them as instructions.
            if (reg != NO_REG)
                pc += nup;
            break;
        }
        case OP_VARARG:
            if (!(pt->is_vararg & VARARG_ISVARARG) || (pt->is_vararg & VARARG_NEEDSARG))
                return false;
            b--;
            if (b == LUA_MULTRET) {
                if (!openconsumed(pt, pc))
                    return false;
            } else if (!checkreg(pt, a + b - 1)) {
                return false;
            }
            break;
        default:
            break;
        }
    }
    return true;
}

// The key of a GETTABLE or SELF when it is a string constant, else "?".
const char *kname(const FunctionPrototype *p, int c)
{
    if (ISK(c) && ttisstring(&p->k[INDEXK(c)]))
        return svalue(&p->k[INDEXK(c)]);
    return "?";
}

// What register stackpos of the record's script function holds, as a kind
// ("local", "global", "field", "upvalue", "method") and a name, or null.
const char *getobjname(lua_State *L, CallRecord *ci, int stackpos, const char **name)
{
    if (!isLua(ci))
        return nullptr;
    const FunctionPrototype *p = ci_func(ci)->l.p;
    int pc = currentpc(L, ci);
    *name = func_local_name(p, stackpos + 1, pc);
    if (*name != nullptr)
        return "local";
    int last;
    if (!symbexec(p, pc, stackpos, &last) || last < 0)
        return nullptr;
    Instruction i = p->code[last];
    switch (GET_OPCODE(i)) {
    case OP_GETGLOBAL: {
        int g = GETARG_Bx(i);
        lua_assert(ttisstring(&p->k[g]));
        *name = svalue(&p->k[g]);
        return "global";
    }
    case OP_MOVE: {
        int a = GETARG_A(i);
        int b = GETARG_B(i);
        if (b < a)
            return getobjname(L, ci, b, name); // the value came from there
        break;
    }
    case OP_GETTABLE:
        *name = kname(p, GETARG_C(i));
        return "field";
    case OP_GETUPVAL: {
        int u = GETARG_B(i);
        *name = (p->upvalues != nullptr && u < p->upvaluecount) ? getstr(p->upvalues[u]) : "?";
        return "upvalue";
    }
    case OP_SELF:
        *name = kname(p, GETARG_C(i));
        return "method";
    default:
        break;
    }
    return nullptr;
}

// How the caller of record ci named the function it called, or null.
const char *getfuncname(lua_State *L, CallRecord *ci, const char **name)
{
    if ((isLua(ci) && ci->tailcalls > 0) || !isLua(ci - 1))
        return nullptr; // a tail call's caller is gone; a C caller has no code
    ci--;
    Instruction i = ci_func(ci)->l.p->code[currentpc(L, ci)];
    OpCode op = GET_OPCODE(i);
    if (op == OP_CALL || op == OP_TAILCALL || op == OP_TFORLOOP)
        return getobjname(L, ci, GETARG_A(i), name);
    return nullptr; // called from a metamethod
}

// ---- lua_getinfo ----

void funcinfo(lua_Debug *ar, Closure *cl)
{
    if (cl->c.isC) {
        ar->source = "=[C]";
        ar->linedefined = -1;
        ar->lastlinedefined = -1;
        ar->what = "C";
    } else {
        const FunctionPrototype *p = cl->l.p;
        ar->source = sourcename(p);
        ar->linedefined = p->linedefined;
        ar->lastlinedefined = p->lastlinedefined;
        ar->what = ar->linedefined == 0 ? "main" : "Lua";
    }
    obj_chunk_id(ar->short_src, ar->source, LUA_IDSIZE);
}

// The description of a lost tail call: nothing is known of it.
void info_tailcall(lua_Debug *ar)
{
    ar->name = "";
    ar->namewhat = "";
    ar->what = "tail";
    ar->lastlinedefined = -1;
    ar->linedefined = -1;
    ar->currentline = -1;
    ar->source = "=(tail call)";
    obj_chunk_id(ar->short_src, ar->source, LUA_IDSIZE);
    ar->nups = 0;
    ar->nparams = 0;
    ar->docstring = nullptr;
}

void docinfo(lua_Debug *ar, Closure *cl)
{
    if (cl == nullptr || cl->c.isC) {
        ar->nparams = 0;
        ar->docstring = nullptr;
        return;
    }
    const FunctionPrototype *p = cl->l.p;
    ar->nparams = p->paramcount;
    ar->docstring = p->docstring != nullptr ? getstr(p->docstring) : nullptr;
    // The prototype's array has one entry per parameter (register), so at
    // most nparams entries are written: the room the caller was told to give.
    if (ar->paramdocs != nullptr && p->paramdocs != nullptr) {
        for (int i = 0; i < p->paramcount; i++) {
            if (p->paramdocs[i] != nullptr)
                ar->paramdocs[i] = getstr(p->paramdocs[i]);
        }
    }
}

// Pushes a table whose keys are the lines that have code, or nil.
void collectvalidlines(lua_State *L, Closure *f)
{
    if (f == nullptr || f->c.isC) {
        setnilvalue(L->top);
        incr_top(L);
        return;
    }
    // On the stack before it is filled, so it is never unreferenced.
    TableObject *t = tbl_new(L, 0, 0);
    sethvalue(L, L->top, t);
    incr_top(L);
    const FunctionPrototype *p = f->l.p;
    for (int i = 0; i < p->linecount; i++)
        setbvalue(tbl_setnum(L, t, p->lines[i]), 1);
}

int auxgetinfo(lua_State *L, const char *what, lua_Debug *ar, Closure *f, CallRecord *ci)
{
    int status = 1;
    if (f == nullptr)
        info_tailcall(ar);
    for (; *what != '\0'; what++) {
        switch (*what) {
        case 'S':
            if (f != nullptr)
                funcinfo(ar, f);
            break;
        case 'l':
            if (f != nullptr)
                ar->currentline = ci != nullptr ? luaG_currentline(L, ci) : -1;
            break;
        case 'u':
            if (f != nullptr)
                ar->nups = f->c.nupvalues;
            break;
        case 'n':
            if (f != nullptr) {
                ar->namewhat = ci != nullptr ? getfuncname(L, ci, &ar->name) : nullptr;
                if (ar->namewhat == nullptr) {
                    ar->namewhat = "";
                    ar->name = nullptr;
                }
            }
            break;
        case 'D':
            docinfo(ar, f);
            break;
        case 'L':
        case 'f': // pushed by the caller
            break;
        default:
            status = 0;
            break;
        }
    }
    return status;
}

} // namespace

int lua_getinfo(lua_State *L, const char *what, lua_Debug *ar)
{
    Closure *f = nullptr;
    CallRecord *ci = nullptr;
    bool fromtop = *what == '>';
    if (fromtop) {
        StkId func = L->top - 1;
        lua_api_check((((func)->tt) == 6));
        what++;
        f = clvalue(func);
        L->top--; // popped; the 'f' option pushes it back
    } else if (ar->i_ci != 0) {
        ci = L->base_ci + ar->i_ci;
        lua_assert(ttisfunction(ci->func));
        f = clvalue(ci->func);
    }
    int status = auxgetinfo(L, what, ar, f, ci);
    if (std::strchr(what, 'f') != nullptr) {
        if (f == nullptr)
            setnilvalue(L->top);
        else
            setclvalue(L, L->top, f);
        incr_top(L);
    }
    if (std::strchr(what, 'L') != nullptr)
        collectvalidlines(L, f);
    return status;
}

// ---- locals ----

// The name of value n of record ci's frame, or null.
static const char *findlocal(lua_State *L, CallRecord *ci, int n)
{
    if (isLua(ci)) {
        const char *name = func_local_name(ci_func(ci)->l.p, n, currentpc(L, ci));
        if (name != nullptr)
            return name;
    }
    StkId limit = ci == L->ci ? L->top : (ci + 1)->func;
    if (n > 0 && limit - ci->base >= n)
        return "(*temporary)";
    return nullptr;
}

// A lost tail call (record index 0) has no frame left to show.
const char *lua_getlocal(lua_State *L, const lua_Debug *ar, int n)
{
    if (ar->i_ci == 0)
        return nullptr;
    CallRecord *ci = L->base_ci + ar->i_ci;
    const char *name = findlocal(L, ci, n);
    if (name != nullptr) {
        setobj2s(L, L->top, ci->base + (n - 1));
        lua_api_check(L->top < L->ci->top);
        L->top++;
    }
    return name;
}

const char *lua_setlocal(lua_State *L, const lua_Debug *ar, int n)
{
    lua_api_check((1) <= (L->top - L->base));
    const char *name = nullptr;
    if (ar->i_ci != 0) {
        CallRecord *ci = L->base_ci + ar->i_ci;
        name = findlocal(L, ci, n);
        if (name != nullptr)
            setobjs2s(L, ci->base + (n - 1), L->top - 1);
    }
    L->top--;
    return name;
}

// ---- errors ----

// Prefixes the position of the running script function to msg (on the top).
static void addinfo(lua_State *L, const char *msg)
{
    CallRecord *ci = L->ci;
    if (isLua(ci)) {
        char buff[LUA_IDSIZE];
        obj_chunk_id(buff, sourcename(ci_func(ci)->l.p), LUA_IDSIZE);
        obj_push_format(L, "%s:%d: %s", buff, luaG_currentline(L, ci), msg);
    }
}

void luaG_errormsg(lua_State *L)
{
    if (L->errfunc != 0) {
        StkId errfunc = restorestack(L, L->errfunc);
        if (!ttisfunction(errfunc))
            luaD_throw(L, LUA_ERRERR);
        luaD_checkstack(L, 1);
        errfunc = restorestack(L, L->errfunc);
        setobjs2s(L, L->top, L->top - 1); // the message becomes the argument
        setobjs2s(L, L->top - 1, errfunc);
        L->top++;
        luaD_call(L, L->top - 2, 1);
    }
    luaD_throw(L, LUA_ERRRUN);
}

void luaG_runerror(lua_State *L, const char *fmt, ...)
{
    va_list argp;
    va_start(argp, fmt);
    const char *msg = obj_push_vformat(L, fmt, argp);
    va_end(argp);
    addinfo(L, msg);
    luaG_errormsg(L);
}

// Is o a slot of record ci's frame?
static bool isinstack(CallRecord *ci, const TaggedValue *o)
{
    for (StkId p = ci->base; p < ci->top; p++) {
        if (o == p)
            return true;
    }
    return false;
}

void luaG_typeerror(lua_State *L, const TaggedValue *o, const char *op)
{
    const char *name = nullptr;
    const char *t = obj_typename(ttype(o));
    const char *kind = nullptr;
    if (isLua(L->ci) && isinstack(L->ci, o))
        kind = getobjname(L, L->ci, static_cast<int>(o - L->base), &name);
    if (kind != nullptr)
        luaG_runerror(L, "attempt to %s %s '%s' (a %s value)", op, kind, name, t);
    luaG_runerror(L, "attempt to %s a %s value", op, t);
}

void luaG_concaterror(lua_State *L, const TaggedValue *p1, const TaggedValue *p2)
{
    if (ttisstring(p1) || ttisnumber(p1))
        p1 = p2;
    lua_assert(!ttisstring(p1) && !ttisnumber(p1));
    luaG_typeerror(L, p1, "concatenate");
}

void luaG_aritherror(lua_State *L, const TaggedValue *p1, const TaggedValue *p2)
{
    TaggedValue temp;
    if (vm_tonumber(p1, &temp) == nullptr)
        p2 = p1; // the first operand is the wrong one
    luaG_typeerror(L, p2, "perform arithmetic on");
}

void luaG_ordererror(lua_State *L, const TaggedValue *p1, const TaggedValue *p2)
{
    const char *t1 = obj_typename(ttype(p1));
    const char *t2 = obj_typename(ttype(p2));
    // Type names are told apart by their third letter.
    if (t1[2] == t2[2])
        luaG_runerror(L, "attempt to compare two %s values", t1);
    luaG_runerror(L, "attempt to compare %s with %s", t1, t2);
}

int luaG_checkopenop(Instruction i)
{
    switch (GET_OPCODE(i)) {
    case OP_CALL:
    case OP_TAILCALL:
    case OP_RETURN:
    case OP_SETLIST:
        return GETARG_B(i) == 0;
    default:
        return 0;
    }
}

namespace {

// Registers an instruction may write, as up to two ranges (hi INT_MAX: to the
// top of the frame). A call writes from its function register up, because the
// callee's frame starts right above it.
struct WrittenRegs {
    int n = 0;
    int lo[2] = {};
    int hi[2] = {};
    void add(int l, int h) { lo[n] = l, hi[n] = h, n++; }
    bool touches(int l, int h) const
    {
        for (int j = 0; j < n; j++)
            if (lo[j] <= h && l <= hi[j])
                return true;
        return false;
    }
};

WrittenRegs writtenregs(Instruction i)
{
    WrittenRegs w;
    OpCode op = GET_OPCODE(i);
    int a = GETARG_A(i);
    switch (op) {
    case OP_LOADNIL:
        w.add(a, GETARG_B(i));
        break;
    case OP_SELF:
        w.add(a, a + 1);
        break;
    case OP_CONCAT: // the partial results go into B..C
        w.add(a, a);
        w.add(GETARG_B(i), GETARG_C(i));
        break;
    case OP_CALL:
    case OP_TAILCALL:
        w.add(a, INT_MAX);
        break;
    case OP_TFORLOOP:
        w.add(a + 3, INT_MAX);
        break;
    case OP_FORLOOP:
        w.add(a, a);
        w.add(a + 3, a + 3);
        break;
    case OP_VARARG:
        w.add(a, GETARG_B(i) == 0 ? INT_MAX : a + GETARG_B(i) - 2);
        break;
    default:
        if (testAMode(op))
            w.add(a, a);
        break;
    }
    return w;
}

// Marks the words that are data, not instructions: the block number after a
// SETLIST with count 0 and the upvalue words after a CLOSURE.
std::vector<bool> datawords(const FunctionPrototype *pt)
{
    std::vector<bool> data(pt->codecount, false);
    for (int pc = 0; pc < pt->codecount; pc++) {
        Instruction i = pt->code[pc];
        int n = 0;
        if (GET_OPCODE(i) == OP_SETLIST && GETARG_C(i) == 0)
            n = 1;
        else if (GET_OPCODE(i) == OP_CLOSURE)
            n = pt->protos[GETARG_Bx(i)]->nups;
        for (int j = 1; j <= n; j++)
            data[pc + j] = true;
        pc += n;
    }
    return data;
}

// Where an instruction may go other than the next word: its jump, and the
// word after next for a skip. -1 for none.
void jumptargets(Instruction i, int pc, int targets[2])
{
    OpCode op = GET_OPCODE(i);
    targets[0] = targets[1] = -1;
    if (op == OP_JMP || op == OP_FORLOOP || op == OP_FORPREP)
        targets[0] = pc + 1 + GETARG_sBx(i);
    if ((op == OP_LOADBOOL && GETARG_C(i) != 0) || testTMode(op))
        targets[1] = pc + 2;
}

using RegSet = std::bitset<MAXSTACK>;

// Registers a closure may hold open on entry to each instruction, over every
// path (so a jump over a CLOSE cannot hide a capture): a closure's MOVE words
// open their registers, CLOSE A shuts A and above.
std::vector<RegSet> openregs(const FunctionPrototype *pt, const std::vector<bool> &data)
{
    std::vector<RegSet> in(pt->codecount);
    std::vector<bool> seen(pt->codecount, false);
    std::vector<int> work{0};
    seen[0] = true;
    while (!work.empty()) {
        int pc = work.back();
        work.pop_back();
        Instruction i = pt->code[pc];
        OpCode op = GET_OPCODE(i);
        RegSet out = in[pc];
        int next = pc + 1;
        if (op == OP_CLOSURE) {
            for (; next < pt->codecount && data[next]; next++)
                if (GET_OPCODE(pt->code[next]) == OP_MOVE && GETARG_B(pt->code[next]) < MAXSTACK)
                    out.set(GETARG_B(pt->code[next]));
        } else if (op == OP_CLOSE) {
            for (int r = GETARG_A(i); r < MAXSTACK; r++)
                out.reset(r);
        } else if (op == OP_SETLIST && GETARG_C(i) == 0) {
            next = pc + 2;
        }
        int succ[3];
        jumptargets(i, pc, succ);
        bool falls = op != OP_JMP && op != OP_FORPREP && op != OP_RETURN && !(op == OP_LOADBOOL && GETARG_C(i) != 0);
        succ[2] = falls ? next : -1;
        for (int t : succ) {
            if (t < 0 || t >= pt->codecount || data[t] || (seen[t] && (in[t] | out) == in[t]))
                continue;
            in[t] |= out;
            seen[t] = true;
            work.push_back(t);
        }
    }
    return in;
}

// A numeric loop: FORPREP at prep jumps to its FORLOOP at loop, which jumps
// back to prep + 1. FORLOOP takes its three control registers to be the
// numbers FORPREP checked, so a loop passes only when nothing else can reach
// its body or change them: no jump from outside lands in the body, no
// instruction of the body writes them, no closure of the body captures them,
// and no closure made earlier may still hold one open when FORPREP runs.
bool forloopsealed(const FunctionPrototype *pt, const std::vector<bool> &data, const std::vector<RegSet> &open, int prep,
                   int loop)
{
    int a = GETARG_A(pt->code[prep]);
    for (int r = a; r <= a + 2; r++)
        if (r >= MAXSTACK || open[prep].test(r))
            return false;
    for (int pc = 0; pc < pt->codecount; pc++) {
        if (data[pc])
            continue;
        Instruction i = pt->code[pc];
        bool inside = prep < pc && pc <= loop;
        int targets[2];
        jumptargets(i, pc, targets);
        for (int t : targets)
            if (t > prep && t <= loop && !inside && !(pc == prep && t == loop))
                return false;
        if (inside && pc < loop && writtenregs(i).touches(a, a + 2))
            return false;
        if (GET_OPCODE(i) != OP_CLOSURE || !inside)
            continue;
        for (int j = pc + 1; j < pt->codecount && data[j]; j++) {
            Instruction u = pt->code[j];
            int r = GETARG_B(u);
            if (GET_OPCODE(u) == OP_MOVE && r >= a && r <= a + 2)
                return false;
        }
    }
    return true;
}

// Checks that the plain walk cannot: no jump lands on a data word, every
// TAILCALL leaves an open count (the return after it expects one), and
// numeric loops are paired and sealed.
bool loopsandtailcalls(const FunctionPrototype *pt)
{
    std::vector<bool> data = datawords(pt);
    std::vector<RegSet> open; // made at the first numeric loop
    for (int pc = 0; pc < pt->codecount; pc++) {
        if (data[pc])
            continue;
        Instruction i = pt->code[pc];
        int targets[2];
        jumptargets(i, pc, targets);
        for (int t : targets)
            if (t >= 0 && t < pt->codecount && data[t])
                return false;
        switch (GET_OPCODE(i)) {
        case OP_TAILCALL:
            if (GETARG_C(i) != 0)
                return false;
            break;
        case OP_FORPREP: {
            int loop = pc + 1 + GETARG_sBx(i);
            if (loop <= pc || data[loop])
                return false;
            Instruction l = pt->code[loop];
            if (GET_OPCODE(l) != OP_FORLOOP || GETARG_A(l) != GETARG_A(i) || loop + 1 + GETARG_sBx(l) != pc + 1 ||
                !forloopsealed(pt, data, open.empty() ? (open = openregs(pt, data)) : open, pc, loop))
                return false;
            break;
        }
        case OP_FORLOOP: {
            int prep = pc + GETARG_sBx(i); // the FORPREP before the loop's first instruction
            if (prep < 0 || prep >= pc || data[prep] || GET_OPCODE(pt->code[prep]) != OP_FORPREP ||
                prep + 1 + GETARG_sBx(pt->code[prep]) != pc)
                return false;
            break;
        }
        default:
            break;
        }
    }
    return true;
}

} // namespace

int luaG_checkcode(const FunctionPrototype *pt)
{
    int last;
    return symbexec(pt, pt->codecount, NO_REG, &last) && loopsandtailcalls(pt);
}
