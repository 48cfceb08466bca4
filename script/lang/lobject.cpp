#include "script/lang/lobject.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/lang/ldebug.h"
#include "script/lang/ldo.h"
#include "script/lang/lgc.h"
#include "script/lang/lstate.h"
#include "script/lang/lstring.h"
#include "script/lang/lzio.h"

const TaggedValue luaO_nilobject_ = {{nullptr}, LUA_TNIL};

void obj_assert_fail(const char *file, unsigned line, const char *expr)
{
    std::fprintf(stderr, "%s:%u: failed assertion `%s'\n", file, line, expr);
    std::fflush(stderr);
    std::abort();
}

#if OV_SCRIPT_CHECKS
void obj_check_liveness(lua_State *L, const TaggedValue *o)
{
    lua_assert(!iscollectable(o) || (ttype(o) == o->value.gc->tt && !gc_isdead(G(L), o->value.gc)));
}
#endif

int luaO_rawequalObj(const TaggedValue *t1, const TaggedValue *t2)
{
    if (ttype(t1) != ttype(t2))
        return 0;
    switch (ttype(t1)) {
    case LUA_TNIL:
        return 1;
    case LUA_TNUMBER:
        // IEEE comparison: a NaN equals nothing, not even itself.
        return nvalue(t1) == nvalue(t2);
    case LUA_TBOOLEAN:
        return bvalue(t1) == bvalue(t2);
    case LUA_TLIGHTUSERDATA:
        return pvalue(t1) == pvalue(t2);
    default:
        lua_assert(iscollectable(t1));
        return gcvalue(t1) == gcvalue(t2);
    }
}

int obj_float_byte(unsigned int x)
{
    // 64-bit so that rounding up the largest sizes cannot wrap to 0.
    uint64_t v = x;
    int e = 0;
    while (v >= 16) {
        v = (v + 1) >> 1;
        e++;
    }
    if (v < 8)
        return static_cast<int>(v);
    return ((e + 1) << 3) | (static_cast<int>(v) - 8);
}

int obj_float_byte_value(int code)
{
    int e = (code >> 3) & 31;
    if (e == 0)
        return code;
    // Codes from a chunk may stand for more than an int holds: such sizes
    // are refused later anyway, so they saturate instead of overflowing.
    int64_t v = static_cast<int64_t>((code & 7) + 8) << (e - 1);
    return v > INT32_MAX ? INT32_MAX : static_cast<int>(v);
}

int obj_log2(unsigned int x)
{
    // Number of significant bits of each byte value.
    static const lu_byte log_2[256] = {
        0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
        7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
        7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
        8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
        8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
        8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
        8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    int l = -1;
    while (x >= 256) {
        l += 8;
        x >>= 8;
    }
    return l + log_2[x];
}

static bool is_text_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int obj_text_to_number(const char *s, lua_Number *result)
{
    // Plain decimal digits, at most 15 of them: the exact integer, which is
    // what strtod makes of them too, without its general path.
    uint64_t digits = 0;
    int count = 0;
    while (count < 16 && s[count] >= '0' && s[count] <= '9') {
        digits = digits * 10 + static_cast<uint64_t>(s[count] - '0');
        count++;
    }
    if (count > 0 && count < 16 && s[count] == '\0') {
        *result = static_cast<lua_Number>(digits);
        return 1;
    }
    char *endptr;
    *result = lua_str2number(s, &endptr);
    if (endptr == s)
        return 0;
    if (*endptr == 'x' || *endptr == 'X') {
        // The value is that of a 32-bit strtoul: saturated, as it was there.
        unsigned long v = std::strtoul(s, &endptr, 16);
        *result = static_cast<lua_Number>(v > 0xFFFFFFFFul ? 0xFFFFFFFFul : v);
    }
    if (*endptr == '\0')
        return 1;
    while (is_text_space(*endptr))
        endptr++;
    return *endptr == '\0';
}

// Appends to a fixed buffer, never past its last byte (kept for the 0).
namespace {
struct IdWriter {
    char *out;
    size_t cap; // characters that fit, terminator excluded
    size_t len = 0;

    void add(const char *s, size_t n)
    {
        if (n > cap - len)
            n = cap - len;
        std::memcpy(out + len, s, n);
        len += n;
        out[len] = '\0';
    }
    void add(const char *s) { add(s, std::strlen(s)); }
};
} // namespace

void obj_chunk_id(char *out, const char *source, size_t bufflen)
{
    if (bufflen == 0)
        return;
    IdWriter w{out, bufflen - 1};
    out[0] = '\0';
    if (*source == '=') {
        w.add(source + 1);
        return;
    }
    if (*source == '@') {
        // A file name: keep its end, which tells the most.
        const char *name = source + 1;
        size_t room = bufflen > 8 ? bufflen - 8 : 0;
        size_t l = std::strlen(name);
        if (l > room) {
            w.add("...");
            name += l - room;
        }
        w.add(name);
        return;
    }
    // A chunk made from a string: its first line, cut to fit.
    size_t room = bufflen > 17 ? bufflen - 17 : 0;
    size_t l = std::strcspn(source, "\n\r");
    bool cut = source[l] != '\0';
    if (l > room) {
        l = room;
        cut = true;
    }
    w.add("[string \"");
    w.add(source, l);
    if (cut)
        w.add("...");
    w.add("\"]");
}

// Pushes the text s as a string.
static void push_text(lua_State *L, const char *s, size_t l)
{
    setsvalue2s(L, L->top, str_new(L, s, l));
    incr_top(L);
}

static void push_text(lua_State *L, const char *s)
{
    push_text(L, s, std::strlen(s));
}

// Joins the n values from `first` to the top (strings and numbers) into one
// string left at `first`.
static void join_pieces(lua_State *L, ptrdiff_t first)
{
    GlobalState *g = G(L);
    size_t total = 0;
    for (StkId p = restorestack(L, first); p < L->top; p++) {
        if (ttisnumber(p)) {
            char s[LUAI_MAXNUMBER2STR];
            int l = lua_number2str(s, nvalue(p));
            setsvalue2s(L, p, str_new(L, s, static_cast<size_t>(l)));
        }
        lua_assert(ttisstring(p));
        size_t l = tsvalue(p)->length;
        if (l >= MAX_SIZET - total)
            luaG_runerror(L, "string length overflow");
        total += l;
    }
    char *buffer = buffer_reserve(L, &g->buff, total > 0 ? total : 1);
    size_t at = 0;
    for (StkId p = restorestack(L, first); p < L->top; p++) {
        size_t l = tsvalue(p)->length;
        std::memcpy(buffer + at, getstr(tsvalue(p)), l);
        at += l;
    }
    StkId base = restorestack(L, first);
    setsvalue2s(L, base, str_new(L, buffer, total));
    L->top = base + 1;
}

const char *obj_push_vformat(lua_State *L, const char *fmt, va_list argp)
{
    ptrdiff_t first = savestack(L, L->top);
    push_text(L, "", 0);
    for (;;) {
        const char *e = std::strchr(fmt, '%');
        if (e == nullptr)
            break;
        push_text(L, fmt, static_cast<size_t>(e - fmt));
        switch (e[1]) {
        case 's': {
            const char *s = va_arg(argp, const char *);
            push_text(L, s ? s : "(null)");
            break;
        }
        case 'c': {
            char buff = static_cast<char>(va_arg(argp, int));
            push_text(L, &buff, 1);
            break;
        }
        case 'd':
            setnvalue(L->top, static_cast<lua_Number>(va_arg(argp, int)));
            incr_top(L);
            break;
        case 'f':
            setnvalue(L->top, static_cast<lua_Number>(va_arg(argp, lua_Number)));
            incr_top(L);
            break;
        case 'p': {
            char buff[4 * sizeof(void *) + 8];
            std::snprintf(buff, sizeof(buff), "%p", va_arg(argp, void *));
            push_text(L, buff);
            break;
        }
        case '%':
            push_text(L, "%", 1);
            break;
        default: {
            // An unknown directive (or a '%' ending the format) stays as it is.
            char buff[2] = {'%', e[1]};
            push_text(L, buff, e[1] == '\0' ? 1 : 2);
            if (e[1] == '\0')
                fmt = e + 1;
            break;
        }
        }
        if (e[1] == '\0')
            break;
        fmt = e + 2;
    }
    push_text(L, fmt);
    join_pieces(L, first);
    return svalue(L->top - 1);
}

const char *obj_push_format(lua_State *L, const char *fmt, ...)
{
    va_list argp;
    va_start(argp, fmt);
    const char *msg = obj_push_vformat(L, fmt, argp);
    va_end(argp);
    return msg;
}

const char *obj_typename(int tag)
{
    static const char *const names[] = {"nil", "boolean", "userdata", "number", "string", "table",
                                        "function", "userdata", "thread", "proto", "upval"};
    if (tag == LUA_TNONE)
        return "no value";
    lua_assert(tag >= 0 && tag <= LUA_TUPVAL);
    return names[tag];
}
