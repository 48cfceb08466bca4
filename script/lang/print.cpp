// The listing printer.
#include <cctype>

#include "script/lang/lopcodes.h"
#include "script/lang/lprint.h"

namespace {

// The output callback and its opaque argument travel together, so each helper takes one reference
// and hands ud back unchanged on every call.
struct Printer {
    ChunkListOutput out;
    void *ud;
};

// Zero takes the plural too: "0 upvalues", "1 upvalue", "2 upvalues".
const char *plural(int n)
{
    return n == 1 ? "" : "s";
}

// Runs over the stored length, not up to a terminator, so a zero byte inside the string is listed
// as \000 and the rest still follows.
void print_string(const Printer &P, const StringObject *ts)
{
    const char *s = getstr(ts);
    P.out(P.ud, "%c", '"');
    for (lu_int32 i = 0; i < ts->length; i++) {
        // isprint is only defined for unsigned char values and EOF, so a plain char that is
        // negative must be converted first.
        int c = static_cast<unsigned char>(s[i]);
        switch (c) {
        case '"':
            P.out(P.ud, "\\\"");
            break;
        case '\\':
            P.out(P.ud, "\\\\");
            break;
        case '\a':
            P.out(P.ud, "\\a");
            break;
        case '\b':
            P.out(P.ud, "\\b");
            break;
        case '\f':
            P.out(P.ud, "\\f");
            break;
        case '\n':
            P.out(P.ud, "\\n");
            break;
        case '\r':
            P.out(P.ud, "\\r");
            break;
        case '\t':
            P.out(P.ud, "\\t");
            break;
        case '\v':
            P.out(P.ud, "\\v");
            break;
        default:
            // The escape is decimal and padded to three digits, so a digit after it stays
            // separate: byte 1 followed by the character 2 is listed as \0012.
            if (std::isprint(c))
                P.out(P.ud, "%c", c);
            else
                P.out(P.ud, "\\%03u", static_cast<unsigned>(c));
            break;
        }
    }
    P.out(P.ud, "%c", '"');
}

// The index i counts from zero and must lie below kcount, as nothing here checks it. Callers strip
// the constant flag with INDEXK first.
void print_constant(const Printer &P, const FunctionPrototype *f, int i)
{
    const TaggedValue *o = &f->k[i];
    switch (ttype(o)) {
    case LUA_TNIL:
        P.out(P.ud, "nil");
        break;
    case LUA_TBOOLEAN:
        P.out(P.ud, bvalue(o) ? "true" : "false");
        break;
    case LUA_TNUMBER:
        P.out(P.ud, LUA_NUMBER_FMT, nvalue(o));
        break;
    case LUA_TSTRING:
        print_string(P, rawtsvalue(o));
        break;
    default:
        P.out(P.ud, "? type=%d", ttype(o));
        break;
    }
}

// The value a register-or-constant operand shows: -1 - index for a constant.
int rk_operand(int x)
{
    // Constant 0 shows as -1 and constant 4 as -5, so a constant can't be mistaken for a register.
    // Without the sign, the number is the constant's row in print_tables, which counts from 1.
    return ISK(x) ? -1 - INDEXK(x) : x;
}

void print_code(const Printer &P, const FunctionPrototype *f)
{
    const Instruction *code = f->code;
    int n = f->codecount;
    for (int pc = 0; pc < n; pc++) {
        Instruction i = code[pc];
        OpCode o = GET_OPCODE(i);
        // The operand fields overlap in the instruction word, so all forms are decoded here and
        // the opcode's mode decides below which of them mean something.
        int a = GETARG_A(i);
        int b = GETARG_B(i);
        int c = GETARG_C(i);
        int bx = GETARG_Bx(i);
        int sbx = GETARG_sBx(i);
        // Line information may be absent or shorter than the code; the line then becomes 0 and is
        // listed as [-].
        int line = (f->lines != nullptr && pc < f->linecount) ? f->lines[pc] : 0;
        P.out(P.ud, "\t%d\t", pc + 1);
        if (line > 0)
            P.out(P.ud, "[%d]\t", line);
        else
            P.out(P.ud, "[-]\t");
        P.out(P.ud, "%-9s\t", luaP_opnames[o]);
        // First the raw operands, laid out by the opcode's format; the second switch then adds a
        // remark that resolves them to names, constants or targets.
        switch (getOpMode(o)) {
        case iABC:
            P.out(P.ud, "%d", a);
            if (getBMode(o) != OpArgN)
                P.out(P.ud, " %d", rk_operand(b));
            if (getCMode(o) != OpArgN)
                P.out(P.ud, " %d", rk_operand(c));
            break;
        case iABx:
            // A constant index in Bx gets the same negative form as in rk_operand: Bx 2 shows as
            // -3.
            P.out(P.ud, "%d %d", a, getBMode(o) == OpArgConst ? -1 - bx : bx);
            break;
        case iAsBx:
            if (o == OP_JMP)
                P.out(P.ud, "%d", sbx);
            else
                P.out(P.ud, "%d %d", a, sbx);
            break;
        }
        switch (o) {
        case OP_LOADK:
            P.out(P.ud, "\t; ");
            print_constant(P, f, bx);
            break;
        case OP_GETUPVAL:
        case OP_SETUPVAL:
            P.out(P.ud, "\t; %s", (f->upvalues != nullptr && b < f->upvaluecount) ? getstr(f->upvalues[b]) : "-");
            break;
        case OP_GETGLOBAL:
        case OP_SETGLOBAL:
            lua_assert(ttisstring(&f->k[bx]));
            P.out(P.ud, "\t; %s", svalue(&f->k[bx]));
            break;
        case OP_GETTABLE:
        case OP_SELF:
            // Only C can be a constant in these two, so a key held in a register gets no remark.
            if (ISK(c)) {
                P.out(P.ud, "\t; ");
                print_constant(P, f, INDEXK(c));
            }
            break;
        case OP_SETTABLE:
        case OP_ADD:
        case OP_SUB:
        case OP_MUL:
        case OP_DIV:
        case OP_POW:
        case OP_EQ:
        case OP_LT:
        case OP_LE:
            // The remark keeps both positions: with a register on the left and the constant 10 on
            // the right it reads "- 10". Two registers give none.
            if (ISK(b) || ISK(c)) {
                P.out(P.ud, "\t; ");
                if (ISK(b))
                    print_constant(P, f, INDEXK(b));
                else
                    P.out(P.ud, "-");
                P.out(P.ud, " ");
                if (ISK(c))
                    print_constant(P, f, INDEXK(c));
                else
                    P.out(P.ud, "-");
            }
            break;
        case OP_JMP:
        case OP_FORLOOP:
        case OP_FORPREP:
            // A jump counts from the instruction after it and the listing numbers from 1, hence
            // the 2: at pc 4, listed as 5, an sbx of 3 goes to 9.
            P.out(P.ud, "\t; to %d", sbx + pc + 2);
            break;
        case OP_CLOSURE:
            // The address is the one print_header shows for the nested function, which lets a
            // reader match the closure to its listing.
            P.out(P.ud, "\t; %p", static_cast<const void *>(f->protos[bx]));
            break;
        // Taking the extra word also moves the loop past it, so a SETLIST listed as 7 is then
        // followed by 9.
        case OP_SETLIST:
            // With C 0 the block number is the next word, which is not an
            // instruction of its own.
            if (c == 0 && pc + 1 < n)
                P.out(P.ud, "\t; %d", static_cast<int>(code[++pc]));
            else
                P.out(P.ud, "\t; %d", c);
            break;
        default:
            break;
        }
        P.out(P.ud, "\n");
    }
}

void print_header(const Printer &P, const FunctionPrototype *f)
{
    // A missing source becomes "=?" so that it passes through the same prefix test and shows as
    // "?".
    const char *s = f->source != nullptr ? getstr(f->source) : "=?";
    if (*s == '@' || *s == '=')
        s++;
    else if (*s == 27)
        s = "(bstring)";
    else
        s = "(string)";
    P.out(P.ud, "\n%s <%s:%d,%d> (%d instruction%s, %d bytes at %p)\n", f->linedefined == 0 ? "main" : "function",
          s, f->linedefined, f->lastlinedefined, f->codecount, plural(f->codecount),
          f->codecount * static_cast<int>(sizeof(Instruction)), static_cast<const void *>(f));
    // A plus sign after the parameter count marks a vararg function: "2+ params".
    P.out(P.ud, "%d%s param%s, %d slot%s, %d upvalue%s, ", f->paramcount, f->is_vararg ? "+" : "",
          plural(f->paramcount), f->maxstacksize, plural(f->maxstacksize), f->nups, plural(f->nups));
    P.out(P.ud, "%d local%s, %d constant%s, %d function%s\n", f->localvarcount, plural(f->localvarcount), f->kcount,
          plural(f->kcount), f->protocount, plural(f->protocount));
}

void print_tables(const Printer &P, const FunctionPrototype *f)
{
    const void *fp = f;
    P.out(P.ud, "constants (%d) for %p:\n", f->kcount, fp);
    for (int i = 0; i < f->kcount; i++) {
        // Constants are numbered from 1 to agree with the negative operands in the code listing;
        // locals and upvalues below keep their numbering from 0.
        P.out(P.ud, "\t%d\t", i + 1);
        print_constant(P, f, i);
        P.out(P.ud, "\n");
    }
    P.out(P.ud, "locals (%d) for %p:\n", f->localvarcount, fp);
    for (int i = 0; i < f->localvarcount; i++) {
        const LocalVarRecord &v = f->localvars[i];
        // The scope bounds are shifted by one to match the instruction numbers that print_code
        // shows.
        P.out(P.ud, "\t%d\t%s\t%d\t%d\n", i, v.name != nullptr ? getstr(v.name) : "?", v.frompc + 1, v.topc + 1);
    }
    P.out(P.ud, "upvalues (%d) for %p:\n", f->upvaluecount, fp);
    // The names can be absent while the function still uses upvalues; the heading is then all that
    // appears.
    if (f->upvalues == nullptr)
        return;
    for (int i = 0; i < f->upvaluecount; i++)
        P.out(P.ud, "\t%d\t%s\n", i, f->upvalues[i] != nullptr ? getstr(f->upvalues[i]) : "?");
}

} // namespace

// Lists a function before the ones nested in it, depth first, passing full and the output pair
// down unchanged. Each nesting level costs one native call.
void chunk_list(const FunctionPrototype *f, int full, ChunkListOutput out, void *ud)
{
    Printer P{out, ud};
    print_header(P, f);
    print_code(P, f);
    if (full)
        print_tables(P, f);
    for (int i = 0; i < f->protocount; i++)
        chunk_list(f->protos[i], full, out, ud);
}
