// The string library: the table "string" of byte-string functions, the
// pattern matcher behind find, match, gmatch and gsub, string.format, and the
// metatable shared by every string value so that strings answer method calls.
//
// Script errors long-jump over these functions: nothing here holds an object
// with a destructor across a call that can raise. A match state lives on the
// C stack of the function that searches.
#include <bit>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "script/lang/lauxlib.h"
#include "script/lang/lobject.h"
#include "script/lang/lstate.h"
#include "script/lang/lualib.h"

namespace {

// A position argument: negative counts from the end (-1 the last byte); a
// result below 0 becomes 0.
ptrdiff_t RelativePosition(ptrdiff_t pos, size_t len)
{
    if (pos < 0)
        pos += static_cast<ptrdiff_t>(len) + 1;
    return pos >= 0 ? pos : 0;
}

// Appends l bytes at s: in place when they fit, the common case.
inline void AddBytes(luaL_Buffer *b, const char *s, size_t l)
{
    if (l <= static_cast<size_t>(b->buffer + LUAL_BUFFERSIZE - b->p)) {
        std::memcpy(b->p, s, l);
        b->p += l;
    } else {
        luaL_addlstring(b, s, l);
    }
}

int str_len(lua_State *L)
{
    size_t l = 0;
    luaL_checklstring(L, 1, &l);
    lua_pushinteger(L, static_cast<lua_Integer>(l));
    return 1;
}

int str_sub(lua_State *L)
{
    size_t l = 0;
    const char *s = luaL_checklstring(L, 1, &l);
    ptrdiff_t start = RelativePosition(luaL_checkinteger(L, 2), l);
    ptrdiff_t end = RelativePosition(luaL_optinteger(L, 3, -1), l);
    if (start < 1)
        start = 1;
    if (end > static_cast<ptrdiff_t>(l))
        end = static_cast<ptrdiff_t>(l);
    if (start <= end)
        lua_pushlstring(L, s + start - 1, static_cast<size_t>(end - start + 1));
    else
        lua_pushliteral(L, "");
    return 1;
}

int str_reverse(lua_State *L)
{
    size_t l = 0;
    const char *s = luaL_checklstring(L, 1, &l);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    while (l > 0)
        luaL_addchar(&b, s[--l]);
    luaL_pushresult(&b);
    return 1;
}

int str_lower(lua_State *L)
{
    size_t l = 0;
    const char *s = luaL_checklstring(L, 1, &l);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (size_t i = 0; i < l; i++)
        luaL_addchar(&b, static_cast<char>(std::tolower(static_cast<unsigned char>(s[i]))));
    luaL_pushresult(&b);
    return 1;
}

int str_upper(lua_State *L)
{
    size_t l = 0;
    const char *s = luaL_checklstring(L, 1, &l);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (size_t i = 0; i < l; i++)
        luaL_addchar(&b, static_cast<char>(std::toupper(static_cast<unsigned char>(s[i]))));
    luaL_pushresult(&b);
    return 1;
}

int str_rep(lua_State *L)
{
    size_t l = 0;
    const char *s;
    int n;
    if (L->top - L->base >= 2 && ttisstring(L->base) && ttisnumber(L->base + 1)) {
        // A string and a count, the usual call: read in place, as the
        // checks below would read them.
        s = svalue(L->base);
        l = tsvalue(L->base)->length;
        n = lua_number2int(nvalue(L->base + 1));
    } else {
        s = luaL_checklstring(L, 1, &l);
        n = luaL_checkint(L, 2);
    }
    if (l == 0 || n <= 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    if (static_cast<size_t>(n) <= LUAL_BUFFERSIZE / l) {
        // A short result: copied out in ever larger pieces in one array,
        // which then becomes the string.
        char out[LUAL_BUFFERSIZE];
        size_t total = l * static_cast<size_t>(n);
        if (l == 1) {
            std::memset(out, *s, total);
        } else {
            std::memcpy(out, s, l);
            for (size_t done = l; done < total; done *= 2)
                std::memcpy(out + done, out, done < total - done ? done : total - done);
        }
        lua_pushlstring(L, out, total);
        return 1;
    }
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (; n > 0; n--) // never decrements past a count of 0 or below, which could overflow
        luaL_addlstring(&b, s, l);
    luaL_pushresult(&b);
    return 1;
}

int str_byte(lua_State *L)
{
    size_t l = 0;
    const char *s = luaL_checklstring(L, 1, &l);
    ptrdiff_t posi = RelativePosition(luaL_optinteger(L, 2, 1), l);
    ptrdiff_t pose = RelativePosition(luaL_optinteger(L, 3, static_cast<lua_Integer>(posi)), l);
    if (posi <= 0)
        posi = 1;
    if (pose > static_cast<ptrdiff_t>(l))
        pose = static_cast<ptrdiff_t>(l);
    if (posi > pose)
        return 0;
    ptrdiff_t count = pose - posi + 1;
    if (count > INT32_MAX)
        return luaL_error(L, "string slice too long");
    int n = static_cast<int>(count);
    luaL_checkstack(L, n, "string slice too long");
    for (int i = 0; i < n; i++)
        lua_pushinteger(L, static_cast<unsigned char>(s[posi + i - 1]));
    return n;
}

int str_char(lua_State *L)
{
    int n = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; i++) {
        int c = luaL_checkint(L, i);
        luaL_argcheck(L, c >= 0 && c <= 255, i, "invalid value");
        luaL_addchar(&b, static_cast<char>(static_cast<unsigned char>(c)));
    }
    luaL_pushresult(&b);
    return 1;
}

int DumpWriter(lua_State *, const void *p, size_t size, void *ud)
{
    luaL_addlstring(static_cast<luaL_Buffer *>(ud), static_cast<const char *>(p), size);
    return 0;
}

int str_dump(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 1);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    if (lua_dump(L, DumpWriter, &b) != 0)
        return luaL_error(L, "unable to dump given function");
    luaL_pushresult(&b);
    return 1;
}

// ---- pattern matching ----

constexpr char ESCAPE = '%';
constexpr const char *SPECIALS = "^$*+?.([%-";
constexpr int MAX_CAPTURES = 32;
constexpr ptrdiff_t CAP_UNFINISHED = -1;
constexpr ptrdiff_t CAP_POSITION = -2;
// Nested matcher calls allowed: the matcher recurses for captures, optional
// items and repetitions, so a long enough pattern would otherwise run the C
// stack out. Plain single-byte items loop and do not count.
constexpr int MAX_MATCH_DEPTH = 200;

struct MatchState {
    const char *srcInit; // first byte of the subject
    const char *srcEnd;  // one past its last byte
    const char *patEnd;  // the pattern's first zero byte
    lua_State *L;
    int level; // captures opened so far
    int depth; // matcher calls in progress
    struct {
        const char *init;
        ptrdiff_t len; // CAP_UNFINISHED while open, CAP_POSITION for ()
    } capture[MAX_CAPTURES];
};

const char *MatchAt(MatchState *ms, const char *s, const char *p);

// One nested matcher call, counted against the depth limit. Inlined into its
// callers: a match runs through several of these, one per capture and
// repetition, and a call of its own each doubled the calls.
[[gnu::always_inline]] inline const char *DoMatch(MatchState *ms, const char *s, const char *p)
{
    if (++ms->depth > MAX_MATCH_DEPTH)
        luaL_error(ms->L, "pattern too complex");
    const char *res = MatchAt(ms, s, p);
    ms->depth--;
    return res;
}

int CheckCapture(MatchState *ms, int l)
{
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == CAP_UNFINISHED)
        return luaL_error(ms->L, "invalid capture index");
    return l;
}

int CaptureToClose(MatchState *ms)
{
    int level = ms->level;
    for (level--; level >= 0; level--)
        if (ms->capture[level].len == CAP_UNFINISHED)
            return level;
    return luaL_error(ms->L, "invalid pattern capture");
}

// The end of the single item (class, escape or set) that starts at p.
[[gnu::always_inline]] inline const char *ClassEnd(MatchState *ms, const char *p)
{
    switch (*p++) {
    case ESCAPE:
        if (p == ms->patEnd)
            luaL_error(ms->L, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^')
            p++;
        // The first member is always taken, so a ']' right here is a member.
        do {
            if (p == ms->patEnd)
                luaL_error(ms->L, "malformed pattern (missing ']')");
            if (*p++ == ESCAPE && p < ms->patEnd)
                p++;
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

// cl | 0x20 is a class letter only for that letter and its capital, which
// is what the C library's tolower makes of them; the capital (bit 0x20
// clear) complements the class.
[[gnu::always_inline]] inline bool MatchClass(int c, int cl)
{
    bool res;
    switch (cl | 0x20) {
    case 'a': res = std::isalpha(c) != 0; break;
    case 'c': res = std::iscntrl(c) != 0; break;
    case 'd': res = static_cast<unsigned>(c - '0') < 10u; break; // the same in every locale
    case 'l': res = std::islower(c) != 0; break;
    case 'p': res = std::ispunct(c) != 0; break;
    case 's': res = std::isspace(c) != 0; break;
    case 'u': res = std::isupper(c) != 0; break;
    case 'w': res = std::isalnum(c) != 0; break;
    case 'x': res = std::isxdigit(c) != 0; break;
    case 'z': res = c == 0; break;
    default: return cl == c;
    }
    return (cl & 0x20) != 0 ? res : !res;
}

// p points at the '[' of a set and ec at its closing ']'.
bool MatchBracketClass(int c, const char *p, const char *ec)
{
    bool member = true;
    if (*(p + 1) == '^') {
        member = false;
        p++;
    }
    while (++p < ec) {
        if (*p == ESCAPE) {
            p++;
            if (MatchClass(c, static_cast<unsigned char>(*p)))
                return member;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            p += 2;
            if (static_cast<unsigned char>(*(p - 2)) <= c && c <= static_cast<unsigned char>(*p))
                return member;
        } else if (static_cast<unsigned char>(*p) == c) {
            return member;
        }
    }
    return !member;
}

// Whether the subject byte at s matches the item p..ep; nothing matches at
// the end of the subject.
[[gnu::always_inline]] inline bool SingleMatch(MatchState *ms, const char *s, const char *p, const char *ep)
{
    if (s >= ms->srcEnd)
        return false;
    int c = static_cast<unsigned char>(*s);
    switch (*p) {
    case '.': return true;
    case ESCAPE: return MatchClass(c, static_cast<unsigned char>(*(p + 1)));
    case '[': return MatchBracketClass(c, p, ep - 1);
    default: return static_cast<unsigned char>(*p) == c;
    }
}

const char *MatchBalance(MatchState *ms, const char *s, const char *p)
{
    if (p >= ms->patEnd || p + 1 >= ms->patEnd)
        luaL_error(ms->L, "unbalanced pattern");
    if (s >= ms->srcEnd || *s != *p)
        return nullptr;
    char open = *p;
    char close = *(p + 1);
    int cont = 1;
    while (++s < ms->srcEnd) {
        if (*s == close) {
            if (--cont == 0)
                return s + 1;
        } else if (*s == open) {
            cont++;
        }
    }
    return nullptr;
}

template <class InClass>
ptrdiff_t RunOf(const char *s, ptrdiff_t n, InClass in)
{
    ptrdiff_t i = 0;
    while (i < n && in(static_cast<unsigned char>(s[i])))
        i++;
    return i;
}

static_assert(std::endian::native == std::endian::little, "the first byte of a word is its lowest");

constexpr std::uint64_t HIGH_BITS = 0x8080808080808080u;

// The high bit of each of the eight bytes at u that is a decimal digit.
inline std::uint64_t DigitBytes(const unsigned char *u)
{
    constexpr std::uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Fu;
    std::uint64_t x;
    std::memcpy(&x, u, sizeof(x));
    // Per byte, on its low seven bits (no carry leaves a byte): at least
    // '0', and at least '9' + 1; a byte with its high bit set is no digit.
    std::uint64_t atLeast0 = (x & LOW7) + 0x5050505050505050u;
    std::uint64_t above9 = (x & LOW7) + 0x4646464646464646u;
    return atLeast0 & ~above9 & ~x & HIGH_BITS;
}

// The length of the run of bytes at s (n at most) that are digits (want) or
// are not. The commonest class, the same in every locale: numbers are found
// and skipped over eight bytes at a time, the rest a byte at a time.
[[gnu::always_inline]] inline ptrdiff_t DigitRun(const char *s, ptrdiff_t n, bool want)
{
    const unsigned char *u = reinterpret_cast<const unsigned char *>(s);
    const unsigned char *end = u + n;
    for (; end - u >= 8; u += 8) {
        std::uint64_t stop = DigitBytes(u) ^ (want ? HIGH_BITS : 0);
        if (stop != 0)
            return u - reinterpret_cast<const unsigned char *>(s) + (__builtin_ctzll(stop) >> 3);
    }
    if (want)
        while (u < end && static_cast<unsigned>(*u - '0') < 10u)
            u++;
    else
        while (u < end && static_cast<unsigned>(*u - '0') >= 10u)
            u++;
    return u - reinterpret_cast<const unsigned char *>(s);
}

// The length of the run of bytes at s (n at most) that match the escaped
// item %cl, as MatchClass decides, for any class but the digits (DigitRun).
// The class is looked at once, not once per byte.
ptrdiff_t ClassRun(const char *s, ptrdiff_t n, int cl)
{
    lua_assert((cl | 0x20) != 'd');
    bool want = (cl & 0x20) != 0; // a capital complements
    switch (cl | 0x20) {
    case 'a': return RunOf(s, n, [want](int c) { return (std::isalpha(c) != 0) == want; });
    case 'c': return RunOf(s, n, [want](int c) { return (std::iscntrl(c) != 0) == want; });
    case 'l': return RunOf(s, n, [want](int c) { return (std::islower(c) != 0) == want; });
    case 'p': return RunOf(s, n, [want](int c) { return (std::ispunct(c) != 0) == want; });
    case 's': return RunOf(s, n, [want](int c) { return (std::isspace(c) != 0) == want; });
    case 'u': return RunOf(s, n, [want](int c) { return (std::isupper(c) != 0) == want; });
    case 'w': return RunOf(s, n, [want](int c) { return (std::isalnum(c) != 0) == want; });
    case 'x': return RunOf(s, n, [want](int c) { return (std::isxdigit(c) != 0) == want; });
    case 'z': return RunOf(s, n, [want](int c) { return (c == 0) == want; });
    default: return RunOf(s, n, [cl](int c) { return c == cl; });
    }
}

// The length of the run of bytes at s (n at most) that match the escaped
// class %cl, digits included (a capital complements).
inline ptrdiff_t EscapedClassRun(const char *s, ptrdiff_t n, int cl)
{
    return (cl | 0x20) == 'd' ? DigitRun(s, n, cl == 'd') : ClassRun(s, n, cl);
}

// The length of the run of bytes at s (n at most) whose membership of the
// set p..ec (p at its '[', ec at its ']') is want. Each byte value is looked
// up in the set once, however often it comes.
ptrdiff_t SetRun(const char *s, ptrdiff_t n, const char *p, const char *ec, bool want)
{
    std::uint64_t known[4] = {0, 0, 0, 0};
    std::uint64_t member[4] = {0, 0, 0, 0};
    ptrdiff_t i = 0;
    for (; i < n; i++) {
        int c = static_cast<unsigned char>(s[i]);
        std::uint64_t bit = std::uint64_t(1) << (c & 63);
        if ((known[c >> 6] & bit) == 0) {
            known[c >> 6] |= bit;
            if (MatchBracketClass(c, p, ec))
                member[c >> 6] |= bit;
        }
        if (((member[c >> 6] & bit) != 0) != want)
            break;
    }
    return i;
}

// The length of the run of bytes at s (n at most) that match the single
// item p..ep.
ptrdiff_t ItemRun(const char *s, ptrdiff_t n, const char *p, const char *ep)
{
    switch (*p) {
    case '.': return n;
    case ESCAPE: return EscapedClassRun(s, n, static_cast<unsigned char>(p[1]));
    case '[': return SetRun(s, n, p, ep - 1, true);
    default: {
        char c = *p;
        return RunOf(s, n, [c](int x) { return x == static_cast<unsigned char>(c); });
    }
    }
}

// Greedy repetition: the longest run of matches of p..ep starting at s, then
// ever shorter runs down to none, each followed by the rest of the pattern.
[[gnu::always_inline]] inline const char *MaxExpand(MatchState *ms, const char *s, const char *p, const char *ep)
{
    ptrdiff_t i = ItemRun(s, ms->srcEnd - s, p, ep);
    while (i >= 0) {
        const char *res = DoMatch(ms, s + i, ep + 1);
        if (res != nullptr)
            return res;
        i--;
    }
    return nullptr;
}

// Lazy repetition: the rest of the pattern first, one more byte after each
// failure.
const char *MinExpand(MatchState *ms, const char *s, const char *p, const char *ep)
{
    for (;;) {
        const char *res = DoMatch(ms, s, ep + 1);
        if (res != nullptr)
            return res;
        if (SingleMatch(ms, s, p, ep))
            s++;
        else
            return nullptr;
    }
}

// What one MatchAt call did to the captures: it opens and closes them in
// its own loop, where a nested call per capture would double the calls of a
// match, and undoes them when the rest of the pattern fails, as the nested
// calls would have on their way out.
struct CaptureChanges {
    int level;            // captures open on entry
    std::uint32_t closed; // captures from before the entry that the call closed
    int depth;            // nested calls the captures stand in for
};
static_assert(MAX_CAPTURES <= 32, "closed captures are one bit each");

// A capture counts against the depth limit as the nested call it saves.
void CaptureDeeper(MatchState *ms, CaptureChanges *ch)
{
    if (++ms->depth > MAX_MATCH_DEPTH)
        luaL_error(ms->L, "pattern too complex");
    ch->depth++;
}

void OpenCapture(MatchState *ms, CaptureChanges *ch, const char *s, ptrdiff_t what)
{
    int level = ms->level;
    if (level >= MAX_CAPTURES)
        luaL_error(ms->L, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    ms->level = level + 1;
    CaptureDeeper(ms, ch);
}

void CloseCapture(MatchState *ms, CaptureChanges *ch, const char *s)
{
    int l = CaptureToClose(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    if (l < ch->level)
        ch->closed |= std::uint32_t(1) << l;
    CaptureDeeper(ms, ch);
}

const char *MatchCapture(MatchState *ms, const char *s, int l)
{
    l = CheckCapture(ms, l);
    ptrdiff_t len = ms->capture[l].len;
    // A position capture has no text to compare: it never matches.
    if (len >= 0 && ms->srcEnd - s >= len && std::memcmp(ms->capture[l].init, s, static_cast<size_t>(len)) == 0)
        return s + len;
    return nullptr;
}

// MatchAt's loop; ch records what it did to the captures.
[[gnu::always_inline]] inline const char *MatchItems(MatchState *ms, const char *s, const char *p,
                                                     CaptureChanges *ch)
{
    for (;;) {
        if (p == ms->patEnd)
            return s;
        switch (*p) {
        case '(':
            if (p + 1 < ms->patEnd && *(p + 1) == ')') {
                OpenCapture(ms, ch, s, CAP_POSITION);
                p += 2;
            } else {
                OpenCapture(ms, ch, s, CAP_UNFINISHED);
                p++;
            }
            continue;
        case ')':
            CloseCapture(ms, ch, s);
            p++;
            continue;
        case ESCAPE:
            if (p + 1 < ms->patEnd) {
                char next = *(p + 1);
                if (next == 'b') {
                    s = MatchBalance(ms, s, p + 2);
                    if (s == nullptr)
                        return nullptr;
                    p += 4;
                    continue;
                }
                if (next == 'f') {
                    p += 2;
                    if (p >= ms->patEnd || *p != '[')
                        luaL_error(ms->L, "missing '[' after '%%f' in pattern");
                    const char *ep = ClassEnd(ms, p);
                    int previous = (s == ms->srcInit) ? 0 : static_cast<unsigned char>(*(s - 1));
                    int current = (s < ms->srcEnd) ? static_cast<unsigned char>(*s) : 0;
                    if (MatchBracketClass(previous, p, ep - 1) || !MatchBracketClass(current, p, ep - 1))
                        return nullptr;
                    p = ep;
                    continue;
                }
                if (std::isdigit(static_cast<unsigned char>(next))) {
                    s = MatchCapture(ms, s, static_cast<unsigned char>(next));
                    if (s == nullptr)
                        return nullptr;
                    p += 2;
                    continue;
                }
            }
            break;
        case '$':
            if (p + 1 == ms->patEnd)
                return (s == ms->srcEnd) ? s : nullptr;
            break;
        case '.':
        case '[':
            break;
        default: {
            // A plain byte without a repetition suffix, the commonest item.
            char suffix = p + 1 < ms->patEnd ? *(p + 1) : '\0';
            if (suffix == '?' || suffix == '*' || suffix == '+' || suffix == '-')
                break;
            if (s >= ms->srcEnd || *s != *p)
                return nullptr;
            s++;
            p++;
            continue;
        }
        }
        // A single item, possibly followed by a repetition suffix.
        const char *ep = ClassEnd(ms, p);
        bool m = SingleMatch(ms, s, p, ep);
        char suffix = ep < ms->patEnd ? *ep : '\0';
        switch (suffix) {
        case '?': {
            if (m) {
                const char *res = DoMatch(ms, s + 1, ep + 1);
                if (res != nullptr)
                    return res;
            }
            p = ep + 1;
            continue;
        }
        case '*':
            return MaxExpand(ms, s, p, ep);
        case '+':
            return m ? MaxExpand(ms, s + 1, p, ep) : nullptr;
        case '-':
            return MinExpand(ms, s, p, ep);
        default:
            if (!m)
                return nullptr;
            s++;
            p = ep;
            continue;
        }
    }
}

// Tries the pattern at p against the subject at s; answers the subject
// position after the match, or null.
const char *MatchAt(MatchState *ms, const char *s, const char *p)
{
    CaptureChanges ch{ms->level, 0, 0};
    const char *res = MatchItems(ms, s, p, &ch);
    ms->depth -= ch.depth;
    if (res == nullptr) {
        ms->level = ch.level;
        for (std::uint32_t c = ch.closed; c != 0; c &= c - 1)
            ms->capture[__builtin_ctz(c)].len = CAP_UNFINISHED;
    }
    return res;
}

// Starts a fresh attempt: no captures open.
const char *Match(MatchState *ms, const char *s, const char *p)
{
    ms->level = 0;
    ms->depth = 0;
    return DoMatch(ms, s, p);
}

void InitMatch(MatchState *ms, lua_State *L, const char *s, size_t ls, const char *p)
{
    ms->L = L;
    ms->srcInit = s;
    ms->srcEnd = s + ls;
    ms->patEnd = p + std::strlen(p);
    ms->level = 0;
    ms->depth = 0;
}

// A pattern's first item (after the captures it opens) when it must take a
// byte: a class, a set or a plain byte, without a '*', '-' or '?' after it.
// Then a search moves straight to the next byte the item matches, without
// an attempt at every byte before it. ep is null for any other pattern.
struct FirstItem {
    const char *p;
    const char *ep;
};

FirstItem ReadFirstItem(MatchState *ms, const char *p)
{
    FirstItem none{p, nullptr};
    // Opening captures takes no byte; more than can be opened are left to
    // the matcher, which raises the error.
    for (int opened = 0; opened < MAX_CAPTURES && p < ms->patEnd && *p == '('; opened++) {
        p++;
        if (p < ms->patEnd && *p == ')')
            p++;
    }
    if (p == ms->patEnd)
        return none;
    const char *ep;
    switch (*p) {
    case '(':
    case ')':
    case '.':
    case '$':
        return none;
    case ESCAPE:
        if (p + 1 == ms->patEnd || p[1] == 'b' || p[1] == 'f' || std::isdigit(static_cast<unsigned char>(p[1])))
            return none;
        ep = p + 2;
        break;
    case '[':
        ep = ClassEnd(ms, p);
        break;
    default:
        ep = p + 1;
        break;
    }
    if (ep < ms->patEnd && (*ep == '*' || *ep == '-' || *ep == '?'))
        return none;
    return FirstItem{p, ep};
}

// How a search tries the pattern: its first item, for moving from one
// candidate to the next, and whether that item followed by '+' is the whole
// pattern ("%d+", "[^,]+", "x+"). Such a pattern matches at a candidate the
// whole run of bytes the item takes, which is measured in one loop, without
// the matcher.
struct SearchPlan {
    FirstItem first;
    bool wholeRun;
};

SearchPlan ReadSearchPlan(MatchState *ms, const char *p, bool anchored)
{
    if (anchored)
        return SearchPlan{FirstItem{p, nullptr}, false};
    FirstItem first = ReadFirstItem(ms, p);
    bool run = first.ep != nullptr && first.p == p && first.ep + 1 == ms->patEnd && *first.ep == '+';
    return SearchPlan{first, run};
}

// Tries the pattern p with the plan at s, a fresh attempt as Match makes.
inline const char *MatchPlanned(MatchState *ms, const SearchPlan &plan, const char *s, const char *p)
{
    if (!plan.wholeRun)
        return Match(ms, s, p);
    ms->level = 0;
    ptrdiff_t n = ItemRun(s, ms->srcEnd - s, plan.first.p, plan.first.ep);
    return n > 0 ? s + n : nullptr;
}

// Whether the escaped item %cl is a class (and not a byte standing for
// itself).
bool IsClassLetter(int cl)
{
    switch (cl | 0x20) {
    case 'a':
    case 'c':
    case 'd':
    case 'l':
    case 'p':
    case 's':
    case 'u':
    case 'w':
    case 'x':
    case 'z': return true;
    default: return false;
    }
}

// The first position from s on where the pattern whose first item is f can
// match; null when none can.
const char *NextCandidate(const MatchState *ms, const FirstItem &f, const char *s)
{
    if (f.ep == nullptr)
        return s;
    ptrdiff_t n = ms->srcEnd - s;
    auto byteAt = [s, n](int c) {
        const void *at = std::memchr(s, c, static_cast<size_t>(n));
        return at != nullptr ? static_cast<const char *>(at) - s : n;
    };
    ptrdiff_t skip;
    if (*f.p == '[') {
        skip = SetRun(s, n, f.p, f.ep - 1, false);
    } else if (*f.p != ESCAPE) {
        skip = byteAt(static_cast<unsigned char>(*f.p));
    } else {
        int cl = static_cast<unsigned char>(f.p[1]);
        // A class: the run of its complement; any other escaped byte stands for itself.
        skip = IsClassLetter(cl) ? EscapedClassRun(s, n, cl ^ 0x20) : byteAt(cl);
    }
    return skip < n ? s + skip : nullptr;
}

// Pushes capture i of the match s..e (the whole match when there are no
// captures and i is 0).
void PushOneCapture(MatchState *ms, int i, const char *s, const char *e)
{
    if (i >= ms->level) {
        if (i == 0)
            lua_pushlstring(ms->L, s, static_cast<size_t>(e - s));
        else
            luaL_error(ms->L, "invalid capture index");
        return;
    }
    ptrdiff_t l = ms->capture[i].len;
    if (l == CAP_UNFINISHED)
        luaL_error(ms->L, "unfinished capture");
    if (l == CAP_POSITION)
        lua_pushinteger(ms->L, static_cast<lua_Integer>(ms->capture[i].init - ms->srcInit + 1));
    else
        lua_pushlstring(ms->L, ms->capture[i].init, static_cast<size_t>(l));
}

// Pushes every capture, or the whole match s..e when there are none and s is
// given; answers the count.
int PushCaptures(MatchState *ms, const char *s, const char *e)
{
    if (ms->level == 0 && s != nullptr) {
        // The whole match, one value: a native function always has room.
        lua_pushlstring(ms->L, s, static_cast<size_t>(e - s));
        return 1;
    }
    int nlevels = (ms->level == 0 && s != nullptr) ? 1 : ms->level;
    luaL_checkstack(ms->L, nlevels, "too many captures");
    for (int i = 0; i < nlevels; i++)
        PushOneCapture(ms, i, s, e);
    return nlevels;
}

// A plain search of s2 (all l2 bytes) in s1.
const char *FindPlain(const char *s1, size_t l1, const char *s2, size_t l2)
{
    if (l2 == 0)
        return s1;
    if (l2 > l1)
        return nullptr;
    size_t rest = l1 - l2 + 1; // positions where s2 can still start
    while (rest > 0) {
        const char *init = static_cast<const char *>(std::memchr(s1, *s2, rest));
        if (init == nullptr)
            return nullptr;
        if (std::memcmp(init + 1, s2 + 1, l2 - 1) == 0)
            return init;
        rest -= static_cast<size_t>(init + 1 - s1);
        s1 = init + 1;
    }
    return nullptr;
}

int FindAux(lua_State *L, bool find)
{
    size_t l1 = 0;
    size_t l2 = 0;
    const char *s = luaL_checklstring(L, 1, &l1);
    const char *p = luaL_checklstring(L, 2, &l2);
    ptrdiff_t init = RelativePosition(luaL_optinteger(L, 3, 1), l1) - 1;
    if (init < 0)
        init = 0;
    else if (init > static_cast<ptrdiff_t>(l1))
        init = static_cast<ptrdiff_t>(l1);
    if (find && (lua_toboolean(L, 4) || std::strpbrk(p, SPECIALS) == nullptr)) {
        const char *s2 = FindPlain(s + init, l1 - static_cast<size_t>(init), p, l2);
        if (s2 != nullptr) {
            lua_pushinteger(L, static_cast<lua_Integer>(s2 - s + 1));
            lua_pushinteger(L, static_cast<lua_Integer>(s2 - s + static_cast<ptrdiff_t>(l2)));
            return 2;
        }
    } else {
        MatchState ms;
        InitMatch(&ms, L, s, l1, p);
        bool anchor = (*p == '^');
        if (anchor)
            p++;
        SearchPlan plan = ReadSearchPlan(&ms, p, anchor);
        const char *s1 = s + init;
        do {
            s1 = NextCandidate(&ms, plan.first, s1);
            if (s1 == nullptr)
                break;
            const char *e = MatchPlanned(&ms, plan, s1, p);
            if (e != nullptr) {
                if (find) {
                    lua_pushinteger(L, static_cast<lua_Integer>(s1 - s + 1));
                    lua_pushinteger(L, static_cast<lua_Integer>(e - s));
                    return PushCaptures(&ms, nullptr, nullptr) + 2;
                }
                return PushCaptures(&ms, s1, e);
            }
        } while (s1++ < ms.srcEnd && !anchor);
    }
    lua_pushnil(L);
    return 1;
}

int str_find(lua_State *L)
{
    return FindAux(L, true);
}

int str_match(lua_State *L)
{
    return FindAux(L, false);
}

// One step of gmatch with the pattern "%" cl "+", a class repeated ("%d+",
// "%a+", "%S+"), the commonest walk: the plan a search reads from the
// pattern is known, and the next run of the class is the match, found with
// two runs over the bytes and no matcher state.
int ClassWalkStep(lua_State *L, TaggedValue *up, const char *s, size_t ls, ptrdiff_t start, int cl)
{
    if (start > static_cast<ptrdiff_t>(ls))
        return 0;
    const char *end = s + ls;
    const char *src = s + start;
    // The run of the complement (a capital letter complements), then the
    // match, at least one byte.
    src += EscapedClassRun(src, end - src, cl ^ 0x20);
    if (src == end)
        return 0;
    ptrdiff_t n = EscapedClassRun(src, end - src, cl);
    setnvalue(&up[2], static_cast<lua_Number>(static_cast<lua_Integer>(src + n - s)));
    lua_pushlstring(L, src, static_cast<size_t>(n));
    return 1;
}

// The iterator gmatch returns. Its upvalues: the subject, the pattern, and
// where the next search starts.
int gmatch_aux(lua_State *L)
{
    TaggedValue *up = curr_func(L)->c.upvalue;
    const char *s;
    size_t ls = 0;
    const char *p;
    size_t lp = 0;
    ptrdiff_t start;
    if (ttisstring(&up[0]) && ttisstring(&up[1]) && ttisnumber(&up[2])) {
        // As gmatch made them: read in place, without the interface's checks.
        s = svalue(&up[0]);
        ls = tsvalue(&up[0])->length;
        p = svalue(&up[1]);
        lp = tsvalue(&up[1])->length;
        start = lua_number2int(nvalue(&up[2]));
    } else {
        // lua_setupvalue may have put anything there.
        s = lua_tolstring(L, lua_upvalueindex(1), &ls);
        p = lua_tolstring(L, lua_upvalueindex(2), &lp);
        start = static_cast<ptrdiff_t>(lua_tointeger(L, lua_upvalueindex(3)));
    }
    if (start < 0)
        start = 0;
    if (p != nullptr && lp == 3 && p[0] == ESCAPE && p[2] == '+' && IsClassLetter(static_cast<unsigned char>(p[1])))
        return ClassWalkStep(L, up, s, ls, start, static_cast<unsigned char>(p[1]));
    MatchState ms;
    InitMatch(&ms, L, s, ls, p);
    SearchPlan plan = ReadSearchPlan(&ms, p, s + start > ms.srcEnd);
    for (const char *src = s + start; src <= ms.srcEnd; src++) {
        src = NextCandidate(&ms, plan.first, src);
        if (src == nullptr)
            break;
        const char *e = MatchPlanned(&ms, plan, src, p);
        if (e != nullptr) {
            ptrdiff_t next = e - s;
            if (e == src)
                next++; // an empty match: move on, or the iteration would stop here
            setnvalue(&up[2], static_cast<lua_Number>(static_cast<lua_Integer>(next)));
            return PushCaptures(&ms, src, e);
        }
    }
    return 0;
}

int str_gmatch(lua_State *L)
{
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, gmatch_aux, 3);
    return 1;
}

// Appends the replacement string (argument 3) for the match s..e.
void AddString(MatchState *ms, luaL_Buffer *b, const char *s, const char *e)
{
    size_t l = 0;
    const char *news = lua_tolstring(ms->L, 3, &l);
    for (size_t i = 0; i < l; i++) {
        if (news[i] != ESCAPE) {
            luaL_addchar(b, news[i]);
            continue;
        }
        if (++i == l) {
            luaL_addchar(b, ESCAPE); // a lone percent sign at the end stands for itself
            break;
        }
        unsigned char c = static_cast<unsigned char>(news[i]);
        if (!std::isdigit(c)) {
            luaL_addchar(b, news[i]);
        } else if (c == '0') {
            luaL_addlstring(b, s, static_cast<size_t>(e - s));
        } else {
            PushOneCapture(ms, c - '1', s, e);
            luaL_addvalue(b);
        }
    }
}

void AddValue(MatchState *ms, luaL_Buffer *b, const char *s, const char *e)
{
    lua_State *L = ms->L;
    switch (lua_type(L, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
        AddString(ms, b, s, e);
        return;
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        int n = PushCaptures(ms, s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        PushOneCapture(ms, 0, s, e);
        lua_gettable(L, 3);
        break;
    }
    if (!lua_toboolean(L, -1)) { // nil or false: keep the matched text
        lua_pop(L, 1);
        lua_pushlstring(L, s, static_cast<size_t>(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(b);
}

int str_gsub(lua_State *L)
{
    size_t srcl = 0;
    const char *src = luaL_checklstring(L, 1, &srcl);
    const char *p = luaL_checkstring(L, 2);
    int tr = lua_type(L, 3);
    lua_Integer maxDefault = srcl < static_cast<size_t>(INT32_MAX) ? static_cast<lua_Integer>(srcl) + 1 : INT32_MAX;
    lua_Integer maxS = luaL_optinteger(L, 4, maxDefault);
    luaL_argcheck(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                  "string/function/table expected");
    bool anchor = (*p == '^');
    if (anchor)
        p++;
    MatchState ms;
    InitMatch(&ms, L, src, srcl, p);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    SearchPlan plan = ReadSearchPlan(&ms, p, anchor || maxS <= 0);
    lua_Integer n = 0;
    while (n < maxS) {
        const char *next = NextCandidate(&ms, plan.first, src);
        if (next == nullptr)
            break; // no match in the rest, which is copied below
        AddBytes(&b, src, static_cast<size_t>(next - src));
        src = next;
        const char *e = MatchPlanned(&ms, plan, src, p);
        if (e != nullptr) {
            n++;
            AddValue(&ms, &b, src, e);
        }
        if (e != nullptr && e > src)
            src = e;
        else if (src < ms.srcEnd)
            luaL_addchar(&b, *src++);
        else
            break;
        if (anchor)
            break;
    }
    luaL_addlstring(&b, src, static_cast<size_t>(ms.srcEnd - src));
    luaL_pushresult(&b);
    lua_pushinteger(L, n);
    return 2;
}

// ---- format ----

constexpr size_t MAX_FLAGS = 5;
// An item format: '%', five flags, two width digits, '.', two precision
// digits, the length modifier, the conversion and the terminator.
constexpr size_t MAX_ITEM_FORMAT = 18;
// What one formatted item may produce ("%99.99f" of the largest double fits).
constexpr size_t MAX_ITEM = 512;
// A string at least this long, in an item without a precision, is appended
// whole instead of going through the C library.
constexpr size_t LONG_STRING = 100;

void AddQuoted(lua_State *L, luaL_Buffer *b, int arg)
{
    size_t l = 0;
    const char *s = luaL_checklstring(L, arg, &l);
    luaL_addchar(b, '"');
    for (size_t i = 0; i < l; i++) {
        switch (s[i]) {
        case '"':
        case '\\':
        case '\n':
            luaL_addchar(b, '\\');
            luaL_addchar(b, s[i]);
            break;
        case '\r':
            luaL_addlstring(b, "\\r", 2);
            break;
        case '\0':
            luaL_addlstring(b, "\\000", 4);
            break;
        default:
            luaL_addchar(b, s[i]);
            break;
        }
    }
    luaL_addchar(b, '"');
}

// Whether c is a format flag: one of "-+ #0".
bool IsFormatFlag(char c)
{
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}

// Reads the flags, width and precision of the item at strfrmt into form
// (after its '%') and answers the conversion character's position.
const char *ScanFormat(lua_State *L, const char *strfrmt, char *form)
{
    const char *p = strfrmt;
    while (IsFormatFlag(*p))
        p++;
    if (static_cast<size_t>(p - strfrmt) > MAX_FLAGS)
        luaL_error(L, "invalid format (repeated flags)");
    for (int digits = 0; digits < 2 && std::isdigit(static_cast<unsigned char>(*p)); digits++)
        p++;
    if (std::isdigit(static_cast<unsigned char>(*p)))
        luaL_error(L, "invalid format (width or precision too long)");
    if (*p == '.') {
        p++;
        for (int digits = 0; digits < 2 && std::isdigit(static_cast<unsigned char>(*p)); digits++)
            p++;
        if (std::isdigit(static_cast<unsigned char>(*p)))
            luaL_error(L, "invalid format (width or precision too long)");
    }
    *form++ = '%';
    size_t n = static_cast<size_t>(p - strfrmt) + 1;
    std::memcpy(form, strfrmt, n);
    form[n] = '\0';
    return p;
}

// Puts the "l" length modifier before the conversion character of form.
void AddLengthModifier(char *form)
{
    size_t l = std::strlen(form);
    char spec = form[l - 1];
    form[l - 1] = 'l';
    form[l] = spec;
    form[l + 1] = '\0';
}

// The number truncated to a signed 32-bit integer; out of range (and NaN)
// gives the lowest value.
long ToSigned32(lua_Number d)
{
    return static_cast<long>(lua_number2int(d));
}

// The number truncated to an unsigned 32-bit integer, clamped to its range
// (NaN gives 0).
unsigned long ToUnsigned32(lua_Number d)
{
    if (!(d > 0))
        return 0;
    if (d >= 4294967295.0)
        return 4294967295ul;
    return static_cast<unsigned long>(d);
}

// A missing argument would otherwise be read from the buffer's pieces above
// the arguments; it fails like any check of an absent value.
void CheckPresent(lua_State *L, int arg, int top, const char *tname)
{
    if (arg > top)
        luaL_argerror(L, arg, lua_pushfstring(L, "%s expected, got no value", tname));
}

// Argument arg (present) as a number: a number argument as it is, anything
// else through the checking call.
inline lua_Number NumberArgument(lua_State *L, int arg)
{
    const TaggedValue *o = L->base + (arg - 1);
    return ttisnumber(o) ? nvalue(o) : luaL_checknumber(L, arg);
}

// ---- number texts written here ----
//
// The commonest items (no flags; a width, a precision or neither) of the
// integer, hexadecimal, fixed-point and general conversions are written here
// instead of by the C library, with the very bytes it writes: the decimal
// digits come from the exact value of the double, rounded to nearest with
// ties to even. Whatever these do not cover (flags, very large or small
// magnitudes, long precisions, infinities, NaN) still goes through the C
// library.

__extension__ typedef unsigned __int128 Wide;

// The powers of 10 that fit 64 bits.
constexpr std::uint64_t POW10[] = {1u,
                                   10u,
                                   100u,
                                   1000u,
                                   10000u,
                                   100000u,
                                   1000000u,
                                   10000000u,
                                   100000000u,
                                   1000000000u,
                                   10000000000u,
                                   100000000000u,
                                   1000000000000u,
                                   10000000000000u,
                                   100000000000000u,
                                   1000000000000000u,
                                   10000000000000000u,
                                   100000000000000000u,
                                   1000000000000000000u,
                                   10000000000000000000u};
constexpr int MAX_POW10 = 19;

// The number of bits of v.
int BitLength(Wide v)
{
    std::uint64_t high = static_cast<std::uint64_t>(v >> 64);
    if (high != 0)
        return 128 - __builtin_clzll(high);
    std::uint64_t low = static_cast<std::uint64_t>(v);
    return low != 0 ? 64 - __builtin_clzll(low) : 0;
}

// a * 10^k rounded to the nearest integer, ties to even, into *q, for a
// finite a >= 0; false when the exact quotient does not fit the wide
// integers or the result 64 bits.
bool ScaledRound(double a, int k, std::uint64_t *q)
{
    if (k < -MAX_POW10 || k > MAX_POW10)
        return false;
    std::uint64_t bits;
    std::memcpy(&bits, &a, sizeof(bits));
    int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t(1) << 52) - 1);
    int exponent = -1074; // a subnormal
    if (biased != 0) {
        mantissa |= std::uint64_t(1) << 52;
        exponent = biased - 1075;
    }
    // a * 10^k = num / den exactly.
    Wide num = mantissa;
    Wide den = 1;
    if (k >= 0)
        num *= POW10[k];
    else
        den = POW10[-k];
    if (exponent >= 0) {
        if (BitLength(num) + exponent > 126)
            return false;
        num <<= exponent;
    } else if (BitLength(den) - exponent > 126) {
        // Below 1/2 when den is 1 and num < 2^117 (as it always is): 0.
        if (den != 1)
            return false;
        *q = 0;
        return true;
    } else {
        den <<= -exponent;
    }
    Wide quotient = num / den;
    Wide rest = num % den;
    if (2 * rest > den || (2 * rest == den && (quotient & 1) != 0))
        quotient++;
    if ((quotient >> 64) != 0)
        return false;
    *q = static_cast<std::uint64_t>(quotient);
    return true;
}

// Writes the decimal digits of u at p; answers their count.
int WriteDigits(char *p, std::uint64_t u)
{
    int n = 1;
    while (n < 20 && u >= POW10[n])
        n++;
    for (int i = n; i > 0; u /= 10)
        p[--i] = static_cast<char>('0' + u % 10);
    return n;
}

// The longest text of a 32-bit integer: "-2147483648".
constexpr int MAX_INT32_TEXT = 11;

// Writes the decimal text of v, a 32-bit integer, at p (the text the
// number's own conversion writes for it) two digits at a time; answers its
// length.
int WriteInt32(char *p, long v)
{
    std::uint32_t u = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    char digits[10];
    char *d = digits + sizeof(digits);
    while (u >= 100) {
        const char *pair = &LUAI_DIGIT_PAIRS[2 * (u % 100)];
        u /= 100;
        *--d = pair[1];
        *--d = pair[0];
    }
    if (u >= 10) {
        *--d = LUAI_DIGIT_PAIRS[2 * u + 1];
        *--d = LUAI_DIGIT_PAIRS[2 * u];
    } else {
        *--d = static_cast<char>('0' + u);
    }
    int l = 0;
    if (v < 0)
        p[l++] = '-';
    size_t n = static_cast<size_t>(digits + sizeof(digits) - d);
    std::memcpy(p + l, d, n);
    return l + static_cast<int>(n);
}

// Writes u as exactly n digits, with leading zeros.
void WriteDigitsPadded(char *p, std::uint64_t u, int n)
{
    for (int i = n; i > 0; u /= 10)
        p[--i] = static_cast<char>('0' + u % 10);
}

// The flagless "%.Nf" text of x (N = precision) at out; -1 when the C
// library has to write it.
int FormatFixed(char *out, double x, int precision)
{
    double a = std::fabs(x);
    std::uint64_t q = 0;
    if (precision > MAX_POW10 || !(a < 1e19) || !ScaledRound(a, precision, &q))
        return -1;
    int l = 0;
    if (std::signbit(x))
        out[l++] = '-'; // a negative value written as zero keeps its sign
    l += WriteDigits(out + l, q / POW10[precision]);
    if (precision > 0) {
        out[l++] = '.';
        WriteDigitsPadded(out + l, q % POW10[precision], precision);
        l += precision;
    }
    return l;
}

// The flagless "%.Pg" (or "%.PG" when upper) text of x at out; -1 when the
// C library has to write it.
int FormatGeneral(char *out, double x, int precision, bool upper)
{
    int p = precision == 0 ? 1 : precision;
    if (p > 17 || !std::isfinite(x))
        return -1;
    int l = 0;
    if (std::signbit(x))
        out[l++] = '-';
    double a = std::fabs(x);
    if (a == 0) {
        out[l++] = '0';
        return l;
    }
    // The decimal exponent of the value rounded to p digits: the logarithm's
    // guess, corrected when the rounded digits come out one too many or few.
    int e = static_cast<int>(std::floor(std::log10(a)));
    std::uint64_t q = 0;
    for (int tries = 0;; tries++) {
        if (tries == 3 || !ScaledRound(a, p - 1 - e, &q))
            return -1;
        if (q >= POW10[p])
            e++;
        else if (q < POW10[p - 1])
            e--;
        else
            break;
    }
    // Digits of exactly 10^(p-1) may come from a guess one too high: the
    // logarithm of a value just below a power of ten rounds up to that power.
    // When the value rounded at the next finer place still has p digits,
    // those are its digits and its exponent is one less. A value at or above
    // 10^e (exact as a double up to 10^19) needs no second look.
    std::uint64_t finer = 0;
    bool atLeastPower = e >= 0 && e <= MAX_POW10 && a >= static_cast<double>(POW10[e]);
    if (q == POW10[p - 1] && !atLeastPower) {
        if (!ScaledRound(a, p - e, &finer))
            return -1;
        if (finer < POW10[p]) {
            q = finer;
            e--;
        }
    }
    char digits[20];
    WriteDigitsPadded(digits, q, p);
    int kept = p; // without the trailing zeros, which the general form drops
    while (kept > 1 && digits[kept - 1] == '0')
        kept--;
    if (e < -4 || e >= p) {
        out[l++] = digits[0];
        if (kept > 1) {
            out[l++] = '.';
            std::memcpy(out + l, digits + 1, static_cast<size_t>(kept - 1));
            l += kept - 1;
        }
        out[l++] = upper ? 'E' : 'e';
        out[l++] = e < 0 ? '-' : '+';
        int magnitude = e < 0 ? -e : e;
        if (magnitude < 10)
            out[l++] = '0';
        l += WriteDigits(out + l, static_cast<std::uint64_t>(magnitude));
    } else if (e >= 0) {
        int whole = e + 1;
        std::memcpy(out + l, digits, static_cast<size_t>(whole));
        l += whole;
        if (kept > whole) {
            out[l++] = '.';
            std::memcpy(out + l, digits + whole, static_cast<size_t>(kept - whole));
            l += kept - whole;
        }
    } else {
        out[l++] = '0';
        out[l++] = '.';
        for (int i = -1; i > e; i--)
            out[l++] = '0';
        std::memcpy(out + l, digits, static_cast<size_t>(kept));
        l += kept;
    }
    return l;
}

// The flagless "%x" or "%X" text of u at out.
int FormatHex(char *out, unsigned long u, bool upper)
{
    const char *hex = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[16];
    int n = 0;
    do {
        digits[n++] = hex[u & 15];
        u >>= 4;
    } while (u != 0);
    for (int i = 0; i < n; i++)
        out[i] = digits[n - 1 - i];
    return n;
}

// The width and precision of an item format ("%", then the item up to its
// conversion) without flags; false for one with flags. precision is -1 when
// the item has none.
bool ReadPlainItem(const char *form, int *width, int *precision)
{
    const char *p = form + 1;
    if (IsFormatFlag(*p))
        return false;
    int w = 0;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        w = 10 * w + (*p++ - '0');
    int prec = -1;
    if (*p == '.') {
        p++;
        prec = 0;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            prec = 10 * prec + (*p++ - '0');
    }
    *width = w;
    *precision = prec;
    return true;
}

// Whether the current locale writes the decimal point as ".", as the texts
// written here do; a script may have set another with os.setlocale.
bool PointIsDot()
{
    const char *point = std::localeconv()->decimal_point;
    return point[0] == '.' && point[1] == '\0';
}

// Appends l bytes at s right-aligned in width: spaces first.
void AddPadded(luaL_Buffer *b, const char *s, size_t l, int width)
{
    for (size_t pad = static_cast<size_t>(width); pad > l; pad--)
        luaL_addchar(b, ' ');
    AddBytes(b, s, l);
}

// Writes the item of form (conversion c) for number argument arg straight
// into b when it is one of the items written here; false otherwise.
bool AddPlainNumber(lua_State *L, luaL_Buffer *b, const char *form, char c, int arg)
{
    int width = 0;
    int precision = -1;
    if (!ReadPlainItem(form, &width, &precision))
        return false;
    char text[MAX_ITEM];
    int l = -1;
    switch (c) {
    case 'd':
    case 'i':
        if (precision < 0)
            l = WriteInt32(text, ToSigned32(NumberArgument(L, arg)));
        break;
    case 'x':
    case 'X':
        if (precision < 0)
            l = FormatHex(text, ToUnsigned32(NumberArgument(L, arg)), c == 'X');
        break;
    case 'f':
        if (PointIsDot())
            l = FormatFixed(text, NumberArgument(L, arg), precision < 0 ? 6 : precision);
        break;
    case 'g':
    case 'G':
        if (PointIsDot())
            l = FormatGeneral(text, NumberArgument(L, arg), precision < 0 ? 6 : precision, c == 'G');
        break;
    default:
        break;
    }
    if (l < 0)
        return false;
    AddPadded(b, text, static_cast<size_t>(l), width);
    return true;
}

int str_format(lua_State *L)
{
    int top = lua_gettop(L);
    int arg = 1;
    size_t sfl = 0;
    const char *strfrmt;
    if (top >= 1 && ttisstring(L->base)) {
        strfrmt = svalue(L->base);
        sfl = tsvalue(L->base)->length;
    } else {
        strfrmt = luaL_checklstring(L, arg, &sfl);
    }
    const char *strfrmtEnd = strfrmt + sfl;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    while (strfrmt < strfrmtEnd) {
        if (*strfrmt != '%') {
            luaL_addchar(&b, *strfrmt++);
            continue;
        }
        if (*++strfrmt == '%') {
            luaL_addchar(&b, *strfrmt++);
            continue;
        }
        char form[MAX_ITEM_FORMAT];
        char buff[MAX_ITEM];
        arg++;
        char conversion = *strfrmt;
        if (conversion == 'd' || conversion == 's') {
            // The common items without flags, width or precision.
            form[0] = '%';
            form[1] = conversion;
            form[2] = '\0';
        } else {
            strfrmt = ScanFormat(L, strfrmt, form);
            conversion = *strfrmt;
        }
        if (strfrmt < strfrmtEnd)
            strfrmt++;
        switch (conversion) {
        case 'c':
            CheckPresent(L, arg, top, "number");
            std::snprintf(buff, sizeof(buff), form, static_cast<int>(lua_number2int(luaL_checknumber(L, arg))));
            break;
        case 'd':
        case 'i':
            CheckPresent(L, arg, top, "number");
            if (form[2] == '\0') {
                // No flags, width or precision: the digits alone, which
                // the number's text is for every 32-bit integer; written
                // straight into the buffer when there is room.
                long n = ToSigned32(NumberArgument(L, arg));
                if (b.buffer + LUAL_BUFFERSIZE - b.p >= MAX_INT32_TEXT) {
                    b.p += WriteInt32(b.p, n);
                } else {
                    int l = WriteInt32(buff, n);
                    luaL_addlstring(&b, buff, static_cast<size_t>(l));
                }
                continue;
            }
            if (AddPlainNumber(L, &b, form, conversion, arg))
                continue;
            AddLengthModifier(form);
            std::snprintf(buff, sizeof(buff), form, ToSigned32(luaL_checknumber(L, arg)));
            break;
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            CheckPresent(L, arg, top, "number");
            if (AddPlainNumber(L, &b, form, conversion, arg))
                continue;
            AddLengthModifier(form);
            std::snprintf(buff, sizeof(buff), form, ToUnsigned32(luaL_checknumber(L, arg)));
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G':
            CheckPresent(L, arg, top, "number");
            if (AddPlainNumber(L, &b, form, conversion, arg))
                continue;
            std::snprintf(buff, sizeof(buff), form, static_cast<double>(luaL_checknumber(L, arg)));
            break;
        case 'q':
            CheckPresent(L, arg, top, "string");
            AddQuoted(L, &b, arg);
            continue;
        case 's': {
            CheckPresent(L, arg, top, "string");
            size_t l = 0;
            const char *s;
            const TaggedValue *o = L->base + (arg - 1);
            if (ttisstring(o)) {
                s = svalue(o);
                l = tsvalue(o)->length;
            } else {
                s = luaL_checklstring(L, arg, &l);
            }
            if (l >= LONG_STRING && std::strchr(form, '.') == nullptr) {
                lua_pushvalue(L, arg);
                luaL_addvalue(&b);
                continue;
            }
            int width = 0;
            int precision = -1;
            if (form[2] == '\0' || ReadPlainItem(form, &width, &precision)) {
                // The bytes up to the first zero (and at most the
                // precision), as printf copies them.
                if (precision >= 0 && static_cast<size_t>(precision) < l)
                    l = static_cast<size_t>(precision);
                const void *zero = std::memchr(s, '\0', l);
                AddPadded(&b, s, zero != nullptr ? static_cast<size_t>(static_cast<const char *>(zero) - s) : l, width);
                continue;
            }
            std::snprintf(buff, sizeof(buff), form, s);
            break;
        }
        default:
            return luaL_error(L, "invalid option '%%%c' to 'format'", conversion);
        }
        luaL_addlstring(&b, buff, std::strlen(buff));
    }
    luaL_pushresult(&b);
    return 1;
}

const luaL_Reg strlib[] = {
    {"byte", str_byte},
    {"char", str_char},
    {"dump", str_dump},
    {"find", str_find},
    {"format", str_format},
    {"gfind", str_gmatch},
    {"gmatch", str_gmatch},
    {"gsub", str_gsub},
    {"len", str_len},
    {"lower", str_lower},
    {"match", str_match},
    {"rep", str_rep},
    {"reverse", str_reverse},
    {"sub", str_sub},
    {"upper", str_upper},
    {nullptr, nullptr},
};

// Gives every string the metatable whose "__index" is the library table.
void CreateStringMetatable(lua_State *L)
{
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "");
    lua_pushvalue(L, -2);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
}

} // namespace

int luaopen_string(lua_State *L)
{
    luaL_register(L, LUA_STRLIBNAME, strlib);
    // gfind is the very same function as gmatch.
    lua_getfield(L, -1, "gmatch");
    lua_setfield(L, -2, "gfind");
    CreateStringMetatable(L);
    return 1;
}
