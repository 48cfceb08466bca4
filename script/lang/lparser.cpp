#include "script/lang/lparser.h"

#include "script/lang/lcode.h"
#include "script/lang/ldebug.h"
#include "script/lang/ldo.h"
#include "script/lang/lfunc.h"
#include "script/lang/lgc.h"
#include "script/lang/llex.h"
#include "script/lang/lmem.h"
#include "script/lang/lstate.h"
#include "script/lang/lstring.h"
#include "script/lang/ltable.h"
#include "script/lang/ltm.h"
#include "script/lang/lvm.h"

// One open block.
struct BlockScope {
    BlockScope *outer;
    int breaklist;       // jumps of the `break`s that leave this block
    lu_byte nactvar;     // active locals when the block was entered
    lu_byte nactglo;     // active declared globals when it was entered
    lu_byte upval;       // some local of the block is captured
    lu_byte isbreakable; // the block is a loop
};

// One target of a (multiple) assignment, newest first.
struct LhsAssign {
    LhsAssign *prev;
    ExprDesc v;
};

// Metamethod links a global-table read follows at most.
static constexpr int MAXTAGLOOP = 100;

static void statlist(LexerState *ls);
static void expr(LexerState *ls, ExprDesc *v);

static bool has_mult_ret(ExprKind k) { return k == VCALLRESULT || k == VVARARGS; }

static LocalVarRecord &local_var(FunctionState *fs, int i) { return fs->f->localvars[fs->actlocals[i]]; }

static void init_exp(ExprDesc *e, ExprKind k, int i)
{
    e->f = e->t = NO_JUMP;
    e->k = k;
    e->info = i;
    e->key = 0;
    e->num = 0;
}

// ---- errors and token checks ----

[[noreturn]] static void error_expected(LexerState *ls, int token)
{
    lex_syntax_error(ls, obj_push_format(ls->L, "'%s' expected", lex_token_text(ls, token)));
}

[[noreturn]] static void error_limit(FunctionState *fs, int limit, const char *what)
{
    const char *msg = fs->f->linedefined == 0
                          ? obj_push_format(fs->L, "main function has more than %d %s", limit, what)
                          : obj_push_format(fs->L, "function at line %d has more than %d %s", fs->f->linedefined,
                                            limit, what);
    lex_error(fs->ls, msg, 0);
}

static void check_limit(FunctionState *fs, int v, int limit, const char *what)
{
    if (v > limit)
        error_limit(fs, limit, what);
}

static bool test_next(LexerState *ls, int c)
{
    if (ls->t.token != c)
        return false;
    lex_next(ls);
    return true;
}

static void check(LexerState *ls, int c)
{
    if (ls->t.token != c)
        error_expected(ls, c);
}

static void check_next(LexerState *ls, int c)
{
    check(ls, c);
    lex_next(ls);
}

static void check_condition(LexerState *ls, bool c, const char *msg)
{
    if (!c)
        lex_syntax_error(ls, msg);
}

// Consumes the token `what` that closes the construct opened by `who` at
// line `where`.
static void check_match(LexerState *ls, int what, int who, int where)
{
    if (test_next(ls, what))
        return;
    if (where == ls->linenumber)
        error_expected(ls, what);
    lex_syntax_error(ls, obj_push_format(ls->L, "'%s' expected (to close '%s' at line %d)",
                                         lex_token_text(ls, what), lex_token_text(ls, who), where));
}

static StringObject *str_checkname(LexerState *ls)
{
    check(ls, TK_NAME);
    StringObject *ts = ls->t.seminfo.ts;
    lex_next(ls);
    return ts;
}

static void code_string(LexerState *ls, ExprDesc *e, StringObject *s)
{
    init_exp(e, VKCONST, string_constant(ls->fs, s));
}

static void checkname(LexerState *ls, ExprDesc *e)
{
    code_string(ls, e, str_checkname(ls));
}

// Counts one syntax level in the thread's C-call counter.
static void enter_level(LexerState *ls)
{
    if (++ls->L->nCcalls > LUAI_MAXCCALLS)
        lex_error(ls, "chunk has too many syntax levels", 0);
}

static void leave_level(LexerState *ls) { ls->L->nCcalls--; }

// ---- locals ----

static int register_local_var(LexerState *ls, StringObject *varname)
{
    FunctionState *fs = ls->fs;
    FunctionPrototype *f = fs->f;
    int oldsize = f->localvarcount;
    mem_grow_vector(ls->L, f->localvars, fs->nlocaldecls, f->localvarcount, MAX_VARDECLS, "too many local variables");
    while (oldsize < f->localvarcount)
        f->localvars[oldsize++].name = nullptr;
    f->localvars[fs->nlocaldecls].name = varname;
    gc_obj_barrier(ls->L, obj2gco(f), obj2gco(varname));
    return fs->nlocaldecls++;
}

// Declares the n-th local of the statement being parsed (active later).
static void new_localvar(LexerState *ls, StringObject *name, int n)
{
    FunctionState *fs = ls->fs;
    check_limit(fs, fs->nactvar + n + 1, LUAI_MAXVARS, "local variables");
    fs->actlocals[fs->nactvar + n] = static_cast<unsigned short>(register_local_var(ls, name));
}

static void new_localvar_literal(LexerState *ls, const char *name, size_t len, int n)
{
    new_localvar(ls, lex_new_string(ls, name, len), n);
}

#define NEW_LOCALVAR_LITERAL(ls, v, n) new_localvar_literal(ls, "" v, sizeof(v) - 1, n)

static void adjust_local_vars(LexerState *ls, int nvars)
{
    FunctionState *fs = ls->fs;
    fs->nactvar = cast_byte(fs->nactvar + nvars);
    for (; nvars > 0; nvars--)
        local_var(fs, fs->nactvar - nvars).frompc = fs->pc;
}

static void remove_vars(LexerState *ls, int tolevel)
{
    FunctionState *fs = ls->fs;
    while (fs->nactvar > tolevel)
        local_var(fs, --fs->nactvar).topc = fs->pc;
}

// ---- declared globals ----

// Appends name to the function's declared globals and makes it active.
static void declare_global(LexerState *ls, StringObject *name)
{
    FunctionState *fs = ls->fs;
    FunctionPrototype *f = fs->f;
    check_limit(fs, fs->nactglo + 1, LUAI_MAXGLOBALS, "global variables");
    int oldsize = f->sizeglobalnames;
    mem_grow_vector(ls->L, f->globalnames, fs->nglobals, f->sizeglobalnames, MAX_VARDECLS,
                    "too many global variables");
    while (oldsize < f->sizeglobalnames)
        f->globalnames[oldsize++] = nullptr;
    f->globalnames[fs->nglobals] = name;
    gc_obj_barrier(ls->L, obj2gco(f), obj2gco(name));
    fs->actglobals[fs->nactglo++] = static_cast<unsigned short>(fs->nglobals++);
}

// ---- name resolution ----

static int index_upvalue(FunctionState *fs, StringObject *name, const ExprDesc *v)
{
    FunctionPrototype *f = fs->f;
    int oldsize = f->upvaluecount;
    for (int i = 0; i < f->nups; i++) {
        if (fs->updescs[i].kind == v->k && fs->updescs[i].index == v->info) {
            lua_assert(f->upvalues[i] == name);
            return i;
        }
    }
    check_limit(fs, f->nups + 1, LUAI_MAXUPVALUES, "upvalues");
    mem_grow_vector(fs->L, f->upvalues, f->nups, f->upvaluecount, MAX_INT, "");
    while (oldsize < f->upvaluecount)
        f->upvalues[oldsize++] = nullptr;
    f->upvalues[f->nups] = name;
    gc_obj_barrier(fs->L, obj2gco(f), obj2gco(name));
    lua_assert(v->k == VLOCAL || v->k == VUPVAL);
    fs->updescs[f->nups].kind = cast_byte(v->k);
    fs->updescs[f->nups].index = cast_byte(v->info);
    return f->nups++;
}

static int search_local(FunctionState *fs, StringObject *n)
{
    for (int i = fs->nactvar - 1; i >= 0; i--) {
        if (n == local_var(fs, i).name)
            return i;
    }
    return -1;
}

static bool search_global(FunctionState *fs, StringObject *n)
{
    for (int i = fs->nactglo - 1; i >= 0; i--) {
        if (n == fs->f->globalnames[fs->actglobals[i]])
            return true;
    }
    return false;
}

// Marks the block that declared local `level` as having a captured local.
static void mark_upval(FunctionState *fs, int level)
{
    BlockScope *bl = fs->bl;
    while (bl != nullptr && bl->nactvar > level)
        bl = bl->outer;
    if (bl != nullptr)
        bl->upval = 1;
}

// Whether `name` reads as a non-nil value from the compiling thread's table of
// globals, as a script read would see it (metamethods included).
static bool global_is_known(lua_State *L, StringObject *name)
{
    // The read may call a metamethod on this stack; every function being
    // compiled has taken two slots of it already. The result goes in a slot of
    // its own above the top, kept as an offset because a call may move the stack.
    luaD_checkstack(L, LUA_MINSTACK);
    setnilvalue(L->top);
    L->top++;
    const ptrdiff_t result = savestack(L, L->top - 1);
    TaggedValue key;
    setsvalue(L, &key, name);
    vm_gettable(L, gt(L), &key, restorestack(L, result));
    const bool known = !ttisnil(restorestack(L, result));
    L->top--;
    return known;
}

// Finds n from level fs; `base` is true for the function the search started
// in. A name found nowhere is a global of the global table; *known tells
// whether that table has it.
static ExprKind resolve_aux(LexerState *ls, FunctionState *fs, StringObject *n, ExprDesc *var, bool base,
                            bool *known)
{
    if (fs == nullptr) {
        init_exp(var, VGLOBALVAR, NO_REG);
        *known = global_is_known(ls->L, n);
        return VGLOBALVAR;
    }
    int v = search_local(fs, n);
    if (v >= 0) {
        init_exp(var, VLOCAL, v);
        if (!base)
            mark_upval(fs, v); // an inner function captures it
        return VLOCAL;
    }
    if (search_global(fs, n)) {
        init_exp(var, VGLOBALVAR, NO_REG);
        return VGLOBALVAR;
    }
    if (resolve_aux(ls, fs->prev, n, var, false, known) == VGLOBALVAR)
        return VGLOBALVAR;
    var->info = index_upvalue(fs, n, var);
    var->k = VUPVAL;
    return VUPVAL;
}

// Resolves n from the current function into var; false when it is unknown.
static bool resolve_name(LexerState *ls, StringObject *n, ExprDesc *var)
{
    bool known = true;
    if (resolve_aux(ls, ls->fs, n, var, true, &known) == VGLOBALVAR)
        var->info = string_constant(ls->fs, n);
    return known;
}

// A name used as a variable: it must be known.
static void single_var(LexerState *ls, ExprDesc *var)
{
    StringObject *name = str_checkname(ls);
    if (!resolve_name(ls, name, var))
        lex_syntax_error(ls, obj_push_format(ls->L, "unknown variable \"%s\"", getstr(name)));
}

// ---- functions and blocks ----

static void adjust_assign(LexerState *ls, int nvars, int nexps, ExprDesc *e)
{
    FunctionState *fs = ls->fs;
    int extra = nvars - nexps;
    if (has_mult_ret(e->k)) {
        extra++; // the call itself
        if (extra < 0)
            extra = 0;
        set_returns(fs, e, extra);
        if (extra > 1)
            reserve_regs(fs, extra - 1);
    } else {
        if (e->k != VVOID)
            exp_to_next_reg(fs, e);
        if (extra > 0) {
            int reg = fs->freereg;
            reserve_regs(fs, extra);
            load_nil(fs, reg, extra);
        }
    }
}

static void enter_block(FunctionState *fs, BlockScope *bl, bool isbreakable)
{
    bl->breaklist = NO_JUMP;
    bl->isbreakable = isbreakable;
    bl->nactvar = fs->nactvar;
    bl->nactglo = fs->nactglo;
    bl->upval = 0;
    bl->outer = fs->bl;
    fs->bl = bl;
    lua_assert(fs->freereg == fs->nactvar);
}

static void leave_block(FunctionState *fs)
{
    BlockScope *bl = fs->bl;
    fs->bl = bl->outer;
    remove_vars(fs->ls, bl->nactvar);
    fs->nactglo = bl->nactglo; // declarations end with their block
    if (bl->upval)
        code_abc(fs, OP_CLOSE, bl->nactvar, 0, 0);
    // A block either controls scope or breaks, never both.
    lua_assert(!bl->isbreakable || !bl->upval);
    lua_assert(bl->nactvar == fs->nactvar);
    fs->freereg = fs->nactvar;
    patch_to_here(fs, bl->breaklist);
}

static void push_closure(LexerState *ls, FunctionState *func, ExprDesc *v)
{
    FunctionState *fs = ls->fs;
    FunctionPrototype *f = fs->f;
    int oldsize = f->protocount;
    mem_grow_vector(ls->L, f->protos, fs->nprotos, f->protocount, MAXARG_Bx, "constant table overflow");
    while (oldsize < f->protocount)
        f->protos[oldsize++] = nullptr;
    f->protos[fs->nprotos++] = func->f;
    gc_obj_barrier(ls->L, obj2gco(f), obj2gco(func->f));
    init_exp(v, VRELOCATABLE, code_abx(fs, OP_CLOSURE, 0, fs->nprotos - 1));
    for (int i = 0; i < func->f->nups; i++) {
        OpCode o = (func->updescs[i].kind == VLOCAL) ? OP_MOVE : OP_GETUPVAL;
        code_abc(fs, o, 0, func->updescs[i].index, 0);
    }
}

static void open_func(LexerState *ls, FunctionState *fs)
{
    lua_State *L = ls->L;
    FunctionPrototype *f = func_new_proto(L);
    fs->f = f;
    fs->prev = ls->fs;
    fs->ls = ls;
    fs->L = L;
    ls->fs = fs;
    fs->pc = 0;
    fs->lastlabel = -1;
    fs->pendingjumps = NO_JUMP;
    fs->freereg = 0;
    fs->nconst = 0;
    fs->nprotos = 0;
    fs->nlocaldecls = 0;
    fs->nactvar = 0;
    fs->nglobals = 0;
    fs->nactglo = 0;
    fs->bl = nullptr;
    f->source = ls->source;
    f->maxstacksize = 2; // registers 0 and 1 are always valid
    fs->kindex = tbl_new(L, 0, 0);
    // Both stay on the stack while the function is compiled, for the collector.
    sethvalue2s(L, L->top, fs->kindex);
    incr_top(L);
    setptvalue2s(L, L->top, f);
    incr_top(L);
}

// Enters the current token's string again: its anchor was the closed
// function's.
static void anchor_token(LexerState *ls)
{
    if (ls->t.token == TK_NAME || ls->t.token == TK_STRING) {
        StringObject *ts = ls->t.seminfo.ts;
        lex_new_string(ls, getstr(ts), ts->length);
    }
}

static void close_func(LexerState *ls)
{
    lua_State *L = ls->L;
    FunctionState *fs = ls->fs;
    FunctionPrototype *f = fs->f;
    code_return(fs, 0, 0);
    remove_vars(ls, 0);
    fs->nactglo = 0;
    f->code = mem_resize_vector(L, f->code, static_cast<size_t>(f->codecount), static_cast<size_t>(fs->pc));
    f->codecount = fs->pc;
    f->lines = mem_resize_vector(L, f->lines, static_cast<size_t>(f->linecount), static_cast<size_t>(fs->pc));
    f->linecount = fs->pc;
    f->k = mem_resize_vector(L, f->k, static_cast<size_t>(f->kcount), static_cast<size_t>(fs->nconst));
    f->kcount = fs->nconst;
    f->protos = mem_resize_vector(L, f->protos, static_cast<size_t>(f->protocount), static_cast<size_t>(fs->nprotos));
    f->protocount = fs->nprotos;
    f->localvars = mem_resize_vector(L, f->localvars, static_cast<size_t>(f->localvarcount),
                                     static_cast<size_t>(fs->nlocaldecls));
    f->localvarcount = fs->nlocaldecls;
    f->globalnames = mem_resize_vector(L, f->globalnames, static_cast<size_t>(f->sizeglobalnames),
                                       static_cast<size_t>(fs->nglobals));
    f->sizeglobalnames = fs->nglobals;
    f->upvalues = mem_resize_vector(L, f->upvalues, static_cast<size_t>(f->upvaluecount), static_cast<size_t>(f->nups));
    f->upvaluecount = f->nups;
    lua_assert(luaG_checkcode(f));
    lua_assert(fs->bl == nullptr);
    ls->fs = fs->prev;
    L->top -= 2; // the index table and the prototype
    if (ls->fs != nullptr)
        anchor_token(ls);
}

FunctionPrototype *parse_chunk(lua_State *L, InputStream *z, CharBuffer *buff, const char *name)
{
    LexerState lexstate;
    FunctionState funcstate;
    lexstate.buff = buff;
    lex_set_input(L, &lexstate, z, str_new(L, name));
    open_func(&lexstate, &funcstate);
    funcstate.f->is_vararg = VARARG_ISVARARG; // the main chunk is always vararg
    lex_next(&lexstate);
    statlist(&lexstate);
    check(&lexstate, TK_EOS);
    close_func(&lexstate);
    lua_assert(funcstate.prev == nullptr);
    lua_assert(funcstate.f->nups == 0);
    lua_assert(lexstate.fs == nullptr);
    return funcstate.f;
}

// ---- expressions ----

// field -> ['.' | ':'] NAME
static void field(LexerState *ls, ExprDesc *v)
{
    FunctionState *fs = ls->fs;
    ExprDesc key;
    exp_to_any_reg(fs, v);
    lex_next(ls); // the dot or colon
    checkname(ls, &key);
    indexed(fs, v, &key);
}

// index -> '[' expr ']'
static void yindex(LexerState *ls, ExprDesc *v)
{
    lex_next(ls);
    expr(ls, v);
    exp_to_val(ls->fs, v);
    check_next(ls, ']');
}

struct ConsControl {
    ExprDesc v;   // last list item read
    ExprDesc *t;  // the table
    int nh;       // hash items
    int na;       // list items
    int tostore;  // list items not yet stored
};

// recfield -> (NAME | '[' exp ']') = exp
static void recfield(LexerState *ls, ConsControl *cc)
{
    FunctionState *fs = ls->fs;
    int reg = fs->freereg;
    ExprDesc key, val;
    if (ls->t.token == TK_NAME) {
        check_limit(fs, cc->nh, MAX_INT, "items in a constructor");
        checkname(ls, &key); // a key, never resolved
    } else {
        yindex(ls, &key);
    }
    cc->nh++;
    check_next(ls, '=');
    int rkkey = exp_to_rk(fs, &key);
    expr(ls, &val);
    code_abc(fs, OP_SETTABLE, cc->t->info, rkkey, exp_to_rk(fs, &val));
    fs->freereg = reg;
}

static void close_list_field(FunctionState *fs, ConsControl *cc)
{
    if (cc->v.k == VVOID)
        return;
    exp_to_next_reg(fs, &cc->v);
    cc->v.k = VVOID;
    if (cc->tostore == LFIELDS_PER_FLUSH) {
        set_list(fs, cc->t->info, cc->na, cc->tostore);
        cc->tostore = 0;
    }
}

static void last_list_field(FunctionState *fs, ConsControl *cc)
{
    if (cc->tostore == 0)
        return;
    if (has_mult_ret(cc->v.k)) {
        set_mult_ret(fs, &cc->v);
        set_list(fs, cc->t->info, cc->na, LUA_MULTRET);
        cc->na--; // the last item's count is not known
    } else {
        if (cc->v.k != VVOID)
            exp_to_next_reg(fs, &cc->v);
        set_list(fs, cc->t->info, cc->na, cc->tostore);
    }
}

static void list_field(LexerState *ls, ConsControl *cc)
{
    expr(ls, &cc->v);
    check_limit(ls->fs, cc->na, MAX_INT, "items in a constructor");
    cc->na++;
    cc->tostore++;
}

static void constructor(LexerState *ls, ExprDesc *t)
{
    FunctionState *fs = ls->fs;
    int line = ls->linenumber;
    int pc = code_abc(fs, OP_NEWTABLE, 0, 0, 0);
    ConsControl cc;
    cc.na = cc.nh = cc.tostore = 0;
    cc.t = t;
    init_exp(t, VRELOCATABLE, pc);
    init_exp(&cc.v, VVOID, 0);
    exp_to_next_reg(fs, t); // the table stays at the stack top while it is filled
    check_next(ls, '{');
    do {
        lua_assert(cc.v.k == VVOID || cc.tostore > 0);
        if (ls->t.token == '}')
            break;
        close_list_field(fs, &cc);
        switch (ls->t.token) {
        case TK_NAME:
            lex_lookahead(ls); // a name followed by '=' is a key
            if (ls->lookahead.token != '=')
                list_field(ls, &cc);
            else
                recfield(ls, &cc);
            break;
        case '[':
            recfield(ls, &cc);
            break;
        default:
            list_field(ls, &cc);
            break;
        }
    } while (test_next(ls, ',') || test_next(ls, ';'));
    check_match(ls, '}', '{', line);
    last_list_field(fs, &cc);
    SETARG_B(fs->f->code[pc], obj_float_byte(static_cast<unsigned>(cc.na)));
    SETARG_C(fs->f->code[pc], obj_float_byte(static_cast<unsigned>(cc.nh)));
}

// parlist -> [ param { ',' param } ], param -> NAME [STRING] | '...'
static void parlist(LexerState *ls)
{
    FunctionState *fs = ls->fs;
    FunctionPrototype *f = fs->f;
    StringObject *docs[LUAI_MAXVARS] = {}; // by register
    bool documented = false;
    int nparams = 0;
    f->is_vararg = 0;
    if (ls->t.token != ')') {
        do {
            switch (ls->t.token) {
            case TK_NAME:
                new_localvar(ls, str_checkname(ls), nparams);
                if (ls->t.token == TK_STRING) {
                    StringObject *doc = ls->t.seminfo.ts;
                    docs[fs->nactvar + nparams] = doc;
                    documented = true;
                    lex_next(ls);
                }
                nparams++;
                break;
            case TK_DOTS:
                lex_next(ls);
                NEW_LOCALVAR_LITERAL(ls, "arg", nparams++); // the old-style table of extra arguments
                f->is_vararg = VARARG_HASARG | VARARG_NEEDSARG | VARARG_ISVARARG;
                break;
            default:
                lex_syntax_error(ls, "<name> or '...' expected");
            }
        } while (!f->is_vararg && test_next(ls, ','));
    }
    adjust_local_vars(ls, nparams);
    f->paramcount = cast_byte(fs->nactvar - (f->is_vararg & VARARG_HASARG));
    reserve_regs(fs, fs->nactvar);
    if (documented) {
        // One entry per counted parameter, by register: `self` has none, and
        // `arg` is not counted (no string may follow "...").
        func_new_paramdocs(ls->L, f);
        for (int i = 0; i < f->paramcount; i++) {
            f->paramdocs[i] = docs[i];
            if (docs[i] != nullptr)
                gc_obj_barrier(ls->L, obj2gco(f), obj2gco(docs[i]));
        }
    }
}

// body -> '(' parlist ')' [STRING] block END
static void body(LexerState *ls, ExprDesc *e, bool needself, int line)
{
    FunctionState new_fs;
    open_func(ls, &new_fs);
    new_fs.f->linedefined = line;
    check_next(ls, '(');
    if (needself) {
        NEW_LOCALVAR_LITERAL(ls, "self", 0);
        adjust_local_vars(ls, 1);
    }
    parlist(ls);
    check_next(ls, ')');
    if (ls->t.token == TK_STRING) {
        StringObject *doc = ls->t.seminfo.ts;
        new_fs.f->docstring = doc;
        gc_obj_barrier(ls->L, obj2gco(new_fs.f), obj2gco(doc));
        lex_next(ls);
    }
    statlist(ls);
    new_fs.f->lastlinedefined = ls->linenumber;
    check_match(ls, TK_END, TK_FUNCTION, line);
    close_func(ls);
    push_closure(ls, &new_fs, e);
}

// explist1 -> expr { ',' expr }
static int explist1(LexerState *ls, ExprDesc *v)
{
    int n = 1;
    expr(ls, v);
    while (test_next(ls, ',')) {
        exp_to_next_reg(ls->fs, v);
        expr(ls, v);
        n++;
    }
    return n;
}

static void funcargs(LexerState *ls, ExprDesc *f)
{
    FunctionState *fs = ls->fs;
    ExprDesc args;
    int line = ls->linenumber;
    switch (ls->t.token) {
    case '(':
        if (line != ls->lastline)
            lex_syntax_error(ls, "ambiguous syntax (function call x new statement)");
        lex_next(ls);
        if (ls->t.token == ')') {
            args.k = VVOID;
        } else {
            explist1(ls, &args);
            set_mult_ret(fs, &args);
        }
        check_match(ls, ')', '(', line);
        break;
    case '{':
        constructor(ls, &args);
        break;
    case TK_STRING:
        code_string(ls, &args, ls->t.seminfo.ts);
        lex_next(ls); // after the string is used
        break;
    default:
        lex_syntax_error(ls, "function arguments expected");
    }
    lua_assert(f->k == VNONRELOC);
    int base = f->info;
    int nparams;
    if (has_mult_ret(args.k)) {
        nparams = LUA_MULTRET;
    } else {
        if (args.k != VVOID)
            exp_to_next_reg(fs, &args);
        nparams = fs->freereg - (base + 1);
    }
    init_exp(f, VCALLRESULT, code_abc(fs, OP_CALL, base, nparams + 1, 2));
    fix_line(fs, line);
    fs->freereg = base + 1; // the call leaves one result unless told otherwise
}

// The say form `name :: text`, the current token being "::": the call
// name:say("name", "text").
static void say_form(LexerState *ls, ExprDesc *v)
{
    FunctionState *fs = ls->fs;
    if (v->k != VLOCAL)
        lex_syntax_error(ls, "actor must be a local variable");
    int line = ls->linenumber;
    StringObject *actor = local_var(fs, v->info).name;
    lex_read_line_text(ls);
    StringObject *text = ls->t.seminfo.ts;
    ExprDesc key, arg;
    init_exp(&key, VKCONST, string_constant(fs, str_new(ls->L, "say")));
    self_call(fs, v, &key);
    int base = v->info;
    init_exp(&arg, VKCONST, string_constant(fs, actor));
    exp_to_next_reg(fs, &arg);
    init_exp(&arg, VKCONST, string_constant(fs, text));
    exp_to_next_reg(fs, &arg);
    init_exp(v, VCALLRESULT, code_abc(fs, OP_CALL, base, 4, 0));
    fix_line(fs, line);
    fs->freereg = base + 1;
    lex_next(ls); // the text
}

// prefixexp -> NAME | '(' expr ')'
static void prefixexp(LexerState *ls, ExprDesc *v)
{
    switch (ls->t.token) {
    case '(': {
        int line = ls->linenumber;
        lex_next(ls);
        expr(ls, v);
        check_match(ls, ')', '(', line);
        discharge_vars(ls->fs, v);
        return;
    }
    case TK_NAME:
        single_var(ls, v);
        return;
    default:
        lex_syntax_error(ls, "unexpected symbol");
    }
}

// primaryexp -> prefixexp { '.' NAME | '[' exp ']' | ':' NAME funcargs | funcargs }
//               [ '::' text ]
static void primaryexp(LexerState *ls, ExprDesc *v)
{
    FunctionState *fs = ls->fs;
    prefixexp(ls, v);
    for (;;) {
        switch (ls->t.token) {
        case '.':
            field(ls, v);
            break;
        case '[': {
            ExprDesc key;
            exp_to_any_reg(fs, v);
            yindex(ls, &key);
            indexed(fs, v, &key);
            break;
        }
        case ':': {
            ExprDesc key;
            lex_next(ls);
            checkname(ls, &key);
            self_call(fs, v, &key);
            funcargs(ls, v);
            break;
        }
        case '(':
        case TK_STRING:
        case '{':
            exp_to_next_reg(fs, v);
            funcargs(ls, v);
            break;
        case TK_SAY:
            say_form(ls, v);
            return;
        default:
            return;
        }
    }
}

// simpleexp -> NUMBER | STRING | NIL | TRUE | FALSE | ... | constructor
//              | FUNCTION body | primaryexp
static void simpleexp(LexerState *ls, ExprDesc *v)
{
    switch (ls->t.token) {
    case TK_NUMBER:
        init_exp(v, VNUMCONST, 0);
        v->num = ls->t.seminfo.r;
        break;
    case TK_STRING:
        code_string(ls, v, ls->t.seminfo.ts);
        break;
    case TK_NIL:
        init_exp(v, VNILCONST, 0);
        break;
    case TK_TRUE:
        init_exp(v, VTRUECONST, 0);
        break;
    case TK_FALSE:
        init_exp(v, VFALSECONST, 0);
        break;
    case TK_DOTS: {
        FunctionState *fs = ls->fs;
        check_condition(ls, fs->f->is_vararg != 0, "cannot use '...' outside a vararg function");
        fs->f->is_vararg &= ~VARARG_NEEDSARG; // `...` is used: no `arg` table needed
        init_exp(v, VVARARGS, code_abc(fs, OP_VARARG, 0, 1, 0));
        break;
    }
    case '{':
        constructor(ls, v);
        return;
    case TK_FUNCTION:
        lex_next(ls);
        body(ls, v, false, ls->linenumber);
        return;
    default:
        primaryexp(ls, v);
        return;
    }
    lex_next(ls);
}

static UnOpr get_unopr(int op)
{
    switch (op) {
    case TK_NOT: return OPR_NOT;
    case '-': return OPR_MINUS;
    case '#': return OPR_LEN;
    default: return OPR_NOUNOPR;
    }
}

static BinOpr get_binopr(int op)
{
    switch (op) {
    case '+': return OPR_ADD;
    case '-': return OPR_SUB;
    case '*': return OPR_MUL;
    case '/': return OPR_DIV;
    case '%': return OPR_MOD;
    case '^': return OPR_POW;
    case TK_CONCAT: return OPR_CONCAT;
    case TK_NE: return OPR_NE;
    case TK_EQ: return OPR_EQ;
    case '<': return OPR_LT;
    case TK_LE: return OPR_LE;
    case '>': return OPR_GT;
    case TK_GE: return OPR_GE;
    case TK_AND: return OPR_AND;
    case TK_OR: return OPR_OR;
    default: return OPR_NOBINOPR;
    }
}

// Left and right priority of each binary operator.
static const struct {
    lu_byte left;
    lu_byte right;
} priority[] = {
    {6, 6}, {6, 6}, {7, 7}, {7, 7}, {7, 7}, // + - * / %
    {10, 9}, {5, 4},                        // ^ .. (right associative)
    {3, 3}, {3, 3},                         // ~= ==
    {3, 3}, {3, 3}, {3, 3}, {3, 3},         // < <= > >=
    {2, 2}, {1, 1}                          // and or
};

static constexpr unsigned UNARY_PRIORITY = 8;

// subexpr -> (simpleexp | unop subexpr) { binop subexpr }, while the binary
// operator's left priority exceeds `limit`.
static BinOpr subexpr(LexerState *ls, ExprDesc *v, unsigned limit)
{
    enter_level(ls);
    UnOpr uop = get_unopr(ls->t.token);
    if (uop != OPR_NOUNOPR) {
        lex_next(ls);
        subexpr(ls, v, UNARY_PRIORITY);
        prefix_op(ls->fs, uop, v);
    } else {
        simpleexp(ls, v);
    }
    BinOpr op = get_binopr(ls->t.token);
    while (op != OPR_NOBINOPR && priority[op].left > limit) {
        ExprDesc v2;
        lex_next(ls);
        infix_op(ls->fs, op, v);
        BinOpr nextop = subexpr(ls, &v2, priority[op].right);
        postfix_op(ls->fs, op, v, &v2);
        op = nextop;
    }
    leave_level(ls);
    return op;
}

static void expr(LexerState *ls, ExprDesc *v)
{
    subexpr(ls, v, 0);
}

// ---- statements ----

static bool block_follow(int token)
{
    switch (token) {
    case TK_ELSE:
    case TK_ELSEIF:
    case TK_END:
    case TK_UNTIL:
    case TK_EOS:
        return true;
    default:
        return false;
    }
}

static void block(LexerState *ls)
{
    FunctionState *fs = ls->fs;
    BlockScope bl;
    enter_block(fs, &bl, false);
    statlist(ls);
    lua_assert(bl.breaklist == NO_JUMP);
    leave_block(fs);
}

// A local that is assigned in a multiple assignment and also serves as the
// table or key of an indexed target to its left is copied first, so that the
// indexed target sees the value from before the assignment.
static void check_conflict(LexerState *ls, LhsAssign *lh, const ExprDesc *v)
{
    FunctionState *fs = ls->fs;
    int extra = fs->freereg; // where the copy goes
    bool conflict = false;
    for (; lh != nullptr; lh = lh->prev) {
        if (lh->v.k == VTABLEFIELD) {
            if (lh->v.info == v->info) {
                conflict = true;
                lh->v.info = extra;
            }
            if (lh->v.key == v->info) {
                conflict = true;
                lh->v.key = extra;
            }
        }
    }
    if (conflict) {
        code_abc(fs, OP_MOVE, fs->freereg, v->info, 0);
        reserve_regs(fs, 1);
    }
}

static void assignment(LexerState *ls, LhsAssign *lh, int nvars)
{
    ExprDesc e;
    check_condition(ls, lh->v.k >= VLOCAL && lh->v.k <= VTABLEFIELD, "syntax error");
    if (test_next(ls, ',')) {
        LhsAssign nv;
        nv.prev = lh;
        primaryexp(ls, &nv.v);
        if (nv.v.k == VLOCAL)
            check_conflict(ls, lh, &nv.v);
        check_limit(ls->fs, nvars, LUAI_MAXCCALLS - ls->L->nCcalls, "variables in assignment");
        assignment(ls, &nv, nvars + 1);
    } else {
        check_next(ls, '=');
        int nexps = explist1(ls, &e);
        if (nexps != nvars) {
            adjust_assign(ls, nvars, nexps, &e);
            if (nexps > nvars)
                ls->fs->freereg -= nexps - nvars; // the extra values are dropped
        } else {
            set_one_ret(ls->fs, &e);
            store_var(ls->fs, &lh->v, &e);
            return;
        }
    }
    init_exp(&e, VNONRELOC, ls->fs->freereg - 1); // the value for this target
    store_var(ls->fs, &lh->v, &e);
}

// cond -> exp; answers the jumps taken when it is false.
static int cond(LexerState *ls)
{
    ExprDesc v;
    expr(ls, &v);
    if (v.k == VNILCONST)
        v.k = VFALSECONST; // nil and false test alike
    go_if_true(ls->fs, &v);
    return v.f;
}

static void breakstat(LexerState *ls)
{
    FunctionState *fs = ls->fs;
    BlockScope *bl = fs->bl;
    bool upval = false;
    while (bl != nullptr && !bl->isbreakable) {
        upval |= bl->upval != 0;
        bl = bl->outer;
    }
    if (bl == nullptr)
        lex_syntax_error(ls, "no loop to break");
    if (upval)
        code_abc(fs, OP_CLOSE, bl->nactvar, 0, 0);
    concat_jumps(fs, &bl->breaklist, code_jump(fs));
}

static void whilestat(LexerState *ls, int line)
{
    FunctionState *fs = ls->fs;
    BlockScope bl;
    lex_next(ls); // WHILE
    int whileinit = get_label(fs);
    int condexit = cond(ls);
    enter_block(fs, &bl, true);
    check_next(ls, TK_DO);
    block(ls);
    patch_list(fs, code_jump(fs), whileinit);
    check_match(ls, TK_END, TK_WHILE, line);
    leave_block(fs);
    patch_to_here(fs, condexit); // a false condition ends the loop
}

static void repeatstat(LexerState *ls, int line)
{
    FunctionState *fs = ls->fs;
    int repeat_init = get_label(fs);
    BlockScope bl1, bl2;
    enter_block(fs, &bl1, true);  // the loop
    enter_block(fs, &bl2, false); // the scope, which the condition sees
    lex_next(ls);                 // REPEAT
    statlist(ls);
    check_match(ls, TK_UNTIL, TK_REPEAT, line);
    int condexit = cond(ls);
    if (!bl2.upval) {
        leave_block(fs);
        patch_list(fs, condexit, repeat_init);
    } else {
        // Captured locals are closed before every jump back.
        breakstat(ls);
        patch_to_here(fs, condexit);
        leave_block(fs);
        patch_list(fs, code_jump(fs), repeat_init);
    }
    leave_block(fs);
}

// An expression in the next register; answers its kind.
static ExprKind exp1(LexerState *ls)
{
    ExprDesc e;
    expr(ls, &e);
    ExprKind k = e.k;
    exp_to_next_reg(ls->fs, &e);
    return k;
}

static void forbody(LexerState *ls, int base, int line, int nvars, bool isnum)
{
    BlockScope bl;
    FunctionState *fs = ls->fs;
    adjust_local_vars(ls, 3); // the control variables
    check_next(ls, TK_DO);
    int prep = isnum ? code_asbx(fs, OP_FORPREP, base, NO_JUMP) : code_jump(fs);
    enter_block(fs, &bl, false); // the declared variables
    adjust_local_vars(ls, nvars);
    reserve_regs(fs, nvars);
    block(ls);
    leave_block(fs);
    patch_to_here(fs, prep);
    int endfor = isnum ? code_asbx(fs, OP_FORLOOP, base, NO_JUMP) : code_abc(fs, OP_TFORLOOP, base, 0, nvars);
    fix_line(fs, line); // the loop instruction belongs to the `for` line
    patch_list(fs, isnum ? endfor : code_jump(fs), prep + 1);
}

// fornum -> NAME = exp1, exp1 [, exp1] forbody
static void fornum(LexerState *ls, StringObject *varname, int line)
{
    FunctionState *fs = ls->fs;
    int base = fs->freereg;
    NEW_LOCALVAR_LITERAL(ls, "(for index)", 0);
    NEW_LOCALVAR_LITERAL(ls, "(for limit)", 1);
    NEW_LOCALVAR_LITERAL(ls, "(for step)", 2);
    new_localvar(ls, varname, 3);
    check_next(ls, '=');
    exp1(ls); // initial value
    check_next(ls, ',');
    exp1(ls); // limit
    if (test_next(ls, ',')) {
        exp1(ls); // step
    } else {
        code_abx(fs, OP_LOADK, fs->freereg, number_constant(fs, 1));
        reserve_regs(fs, 1);
    }
    forbody(ls, base, line, 1, true);
}

// forlist -> NAME {, NAME} IN explist1 forbody
static void forlist(LexerState *ls, StringObject *indexname)
{
    FunctionState *fs = ls->fs;
    ExprDesc e;
    int nvars = 0;
    int base = fs->freereg;
    NEW_LOCALVAR_LITERAL(ls, "(for generator)", nvars++);
    NEW_LOCALVAR_LITERAL(ls, "(for state)", nvars++);
    NEW_LOCALVAR_LITERAL(ls, "(for control)", nvars++);
    new_localvar(ls, indexname, nvars++);
    while (test_next(ls, ','))
        new_localvar(ls, str_checkname(ls), nvars++);
    check_next(ls, TK_IN);
    int line = ls->linenumber;
    adjust_assign(ls, 3, explist1(ls, &e), &e);
    fs->freereg = base + 3; // values past the third were evaluated; they are dropped
    check_stack(fs, 3); // room to call the generator
    forbody(ls, base, line, nvars - 3, false);
}

static void forstat(LexerState *ls, int line)
{
    FunctionState *fs = ls->fs;
    BlockScope bl;
    enter_block(fs, &bl, true); // the loop and its control variables
    lex_next(ls);               // FOR
    StringObject *varname = str_checkname(ls);
    switch (ls->t.token) {
    case '=':
        fornum(ls, varname, line);
        break;
    case ',':
    case TK_IN:
        forlist(ls, varname);
        break;
    default:
        lex_syntax_error(ls, "'=' or 'in' expected");
    }
    check_match(ls, TK_END, TK_FOR, line);
    leave_block(fs); // `break` jumps here
}

// [IF | ELSEIF] cond THEN block; answers the jumps taken when cond is false.
static int test_then_block(LexerState *ls)
{
    lex_next(ls); // IF or ELSEIF
    int condexit = cond(ls);
    check_next(ls, TK_THEN);
    block(ls);
    return condexit;
}

static void ifstat(LexerState *ls, int line)
{
    FunctionState *fs = ls->fs;
    int escapelist = NO_JUMP;
    int flist = test_then_block(ls);
    while (ls->t.token == TK_ELSEIF) {
        concat_jumps(fs, &escapelist, code_jump(fs));
        patch_to_here(fs, flist);
        flist = test_then_block(ls);
    }
    if (ls->t.token == TK_ELSE) {
        concat_jumps(fs, &escapelist, code_jump(fs));
        patch_to_here(fs, flist);
        lex_next(ls); // ELSE, after the patch for the line information
        block(ls);
    } else {
        concat_jumps(fs, &escapelist, flist);
    }
    patch_to_here(fs, escapelist);
    check_match(ls, TK_END, TK_IF, line);
}

static void localfunc(LexerState *ls)
{
    ExprDesc v, b;
    FunctionState *fs = ls->fs;
    new_localvar(ls, str_checkname(ls), 0);
    init_exp(&v, VLOCAL, fs->freereg);
    reserve_regs(fs, 1);
    adjust_local_vars(ls, 1); // the body sees its own name
    body(ls, &b, false, ls->linenumber);
    store_var(fs, &v, &b);
    // Debug information sees the local only from here on.
    local_var(fs, fs->nactvar - 1).frompc = fs->pc;
}

// LOCAL NAME {',' NAME} ['=' explist1]
static void localstat(LexerState *ls)
{
    int nvars = 0;
    int nexps;
    ExprDesc e;
    do {
        new_localvar(ls, str_checkname(ls), nvars++);
    } while (test_next(ls, ','));
    if (test_next(ls, '=')) {
        nexps = explist1(ls, &e);
    } else {
        e.k = VVOID;
        nexps = 0;
    }
    adjust_assign(ls, nvars, nexps, &e);
    adjust_local_vars(ls, nvars);
}

// funcname -> NAME {field} [':' NAME]; answers whether it is a method.
static bool funcname(LexerState *ls, ExprDesc *v)
{
    bool needself = false;
    single_var(ls, v);
    while (ls->t.token == '.')
        field(ls, v);
    if (ls->t.token == ':') {
        needself = true;
        field(ls, v);
    }
    return needself;
}

static void funcstat(LexerState *ls, int line)
{
    ExprDesc v, b;
    lex_next(ls); // FUNCTION
    bool needself = funcname(ls, &v);
    body(ls, &b, needself, line);
    store_var(ls->fs, &v, &b);
    fix_line(ls->fs, line); // the definition happens on the first line
}

// GLOBAL NAME {',' NAME}: declarations only, no code.
static void globalstat(LexerState *ls)
{
    do {
        StringObject *name = str_checkname(ls);
        ExprDesc var;
        if (resolve_name(ls, name, &var))
            lex_syntax_error(ls, obj_push_format(ls->L, "variable \"%s\" already defined", getstr(name)));
        declare_global(ls, name);
    } while (test_next(ls, ','));
}

// GLOBAL FUNCTION NAME body, or HANDLER NAME body (a method body).
static void globalfunc(LexerState *ls, int line, bool handler)
{
    FunctionState *fs = ls->fs;
    ExprDesc v, b;
    StringObject *name = str_checkname(ls);
    declare_global(ls, name); // before the body, which may call it by name
    init_exp(&v, VGLOBALVAR, string_constant(fs, name));
    body(ls, &b, handler, ls->linenumber);
    store_var(fs, &v, &b);
    fix_line(fs, line);
}

static void exprstat(LexerState *ls)
{
    FunctionState *fs = ls->fs;
    LhsAssign v;
    primaryexp(ls, &v.v);
    if (v.v.k == VCALLRESULT) {
        SETARG_C(get_code(fs, &v.v), 1); // a call statement keeps no results
    } else {
        v.prev = nullptr;
        assignment(ls, &v, 1);
    }
}

static void retstat(LexerState *ls)
{
    FunctionState *fs = ls->fs;
    ExprDesc e;
    int first, nret;
    lex_next(ls); // RETURN
    if (block_follow(ls->t.token) || ls->t.token == ';') {
        first = nret = 0;
    } else {
        nret = explist1(ls, &e);
        if (has_mult_ret(e.k)) {
            set_mult_ret(fs, &e);
            if (e.k == VCALLRESULT && nret == 1) { // a tail call
                SET_OPCODE(get_code(fs, &e), OP_TAILCALL);
                lua_assert(GETARG_A(get_code(fs, &e)) == fs->nactvar);
            }
            first = fs->nactvar;
            nret = LUA_MULTRET;
        } else if (nret == 1) {
            first = exp_to_any_reg(fs, &e);
        } else {
            exp_to_next_reg(fs, &e); // the values go to consecutive registers
            first = fs->nactvar;
            lua_assert(nret == fs->freereg - first);
        }
    }
    code_return(fs, first, nret);
}

// Parses one statement; answers true when it must be the last of its block.
static bool statement(LexerState *ls)
{
    int line = ls->linenumber;
    switch (ls->t.token) {
    case TK_IF:
        ifstat(ls, line);
        return false;
    case TK_WHILE:
        whilestat(ls, line);
        return false;
    case TK_DO:
        lex_next(ls);
        block(ls);
        check_match(ls, TK_END, TK_DO, line);
        return false;
    case TK_FOR:
        forstat(ls, line);
        return false;
    case TK_REPEAT:
        repeatstat(ls, line);
        return false;
    case TK_FUNCTION:
        funcstat(ls, line);
        return false;
    case TK_LOCAL:
        lex_next(ls);
        if (test_next(ls, TK_FUNCTION))
            localfunc(ls);
        else
            localstat(ls);
        return false;
    case TK_GLOBAL:
        lex_next(ls);
        if (test_next(ls, TK_FUNCTION))
            globalfunc(ls, line, false);
        else
            globalstat(ls);
        return false;
    case TK_HANDLER:
        lex_next(ls);
        globalfunc(ls, line, true);
        return false;
    case TK_RETURN:
        retstat(ls);
        return true;
    case TK_BREAK:
        lex_next(ls);
        breakstat(ls);
        return true;
    default:
        exprstat(ls);
        return false;
    }
}

// statlist -> { statement [';'] }
static void statlist(LexerState *ls)
{
    bool islast = false;
    enter_level(ls);
    while (!islast && !block_follow(ls->t.token)) {
        islast = statement(ls);
        test_next(ls, ';');
        lua_assert(ls->fs->f->maxstacksize >= ls->fs->freereg && ls->fs->freereg >= ls->fs->nactvar);
        ls->fs->freereg = ls->fs->nactvar; // the statement's temporaries are free
    }
    leave_level(ls);
}
