// lparser.h - the one-pass compiler's parser: chunk text to function prototypes.
//
// parse_chunk reads a chunk token by token and emits code through lcode while
// it recognises each construct; no syntax tree is built. One FunctionState
// per function being compiled and one BlockScope per open block live on the
// parser's own call stack, linked to their enclosing ones, for the length of
// the parse; the prototypes they build are collectable objects, kept alive
// while compiling by two stack slots per open function.
//
// Beyond the standard language the parser handles declared globals (`global`,
// `global function`, `handler`), strict names (every name used as a variable
// must be known when the chunk is compiled: a local, an upvalue, a declared
// global, or a non-nil value in the compiling thread's global table), the say
// form `name :: text` and documentation strings, which are printed to the
// standard output as they are met and stored in the prototypes.
//
// Thread: the thread that loads the chunk; name resolution reads that
// thread's global table. Errors: syntax errors through lex_error (syntax-error
// status), list overflows as run-time errors, allocation failures as memory
// errors; all unwind to the loader's protected run, which drops everything
// built (declarations never touch the global table).
#pragma once

#include "script/lang/lobject.h"

struct lua_State;
struct LexerState;
struct InputStream;
struct CharBuffer;
struct BlockScope;

// Kinds of expression descriptors.
enum ExprKind {
    VVOID,        // no value (empty expression list)
    VNILCONST,    // nil
    VTRUECONST,   // true
    VFALSECONST,  // false
    VKCONST,      // constant; info = its index
    VNUMCONST,    // numeral not yet in the constant table; num = its value
    VLOCAL,       // local variable; info = its register
    VUPVAL,       // upvalue; info = its index
    VGLOBALVAR,   // global variable; info = constant index of its name
    VTABLEFIELD,  // indexed variable; info = table register, key = key as RK
    VJMP,         // comparison; info = pc of the jump that follows it
    VRELOCATABLE, // emitted instruction whose A is still open; info = its pc
    VNONRELOC,    // value in a fixed register; info = the register
    VCALLRESULT,  // call; info = pc of its CALL
    VVARARGS      // `...`; info = pc of its VARARG
};

// An expression as the code generator sees it while it is being compiled.
struct ExprDesc {
    ExprKind k = VVOID;
    int info = 0;
    int key = 0;
    lua_Number num = 0;
    int t = -1; // jumps to take when the expression is true (-1: none)
    int f = -1; // jumps to take when it is false (-1: none)
};

// Largest number of active locals, active declared globals and upvalues of one
// function.
constexpr int LUAI_MAXVARS = 200;
constexpr int LUAI_MAXGLOBALS = 200;
constexpr int LUAI_MAXUPVALUES = 60;
// Largest number of entries in a prototype's local and declared-global lists.
constexpr int MAX_VARDECLS = 32767;

// How a function reaches one of its upvalues in the enclosing function.
struct UpvalueDesc {
    lu_byte kind;  // VLOCAL or VUPVAL in the enclosing function
    lu_byte index; // its register or upvalue index there
};

// The compile-time state of one function.
struct FunctionState {
    FunctionPrototype *f;
    TableObject *kindex;     // constant -> index (strings seen: true until constants)
    FunctionState *prev;     // enclosing function, null for the main chunk
    LexerState *ls;
    lua_State *L;
    BlockScope *bl;          // innermost open block
    int pc;                  // instructions emitted so far
    int lastlabel;           // pc of the last jump target
    int pendingjumps;        // jumps to land on the next instruction
    int freereg;             // first free register
    int nconst;              // entries used in f->k
    int nprotos;             // entries used in f->protos
    short nlocaldecls;       // entries used in f->localvars
    lu_byte nactvar;         // active locals
    short nglobals;          // entries used in f->globalnames
    lu_byte nactglo;         // active declared globals
    UpvalueDesc updescs[LUAI_MAXUPVALUES];
    unsigned short actlocals[LUAI_MAXVARS];    // localvars index of each active local
    unsigned short actglobals[LUAI_MAXGLOBALS]; // globalnames index of each active global
};

// Compiles the chunk read from z (scanning through buff) named `name`; answers
// its main function's prototype (no upvalues). Raises on any error.
FunctionPrototype *parse_chunk(lua_State *L, InputStream *z, CharBuffer *buff, const char *name);
