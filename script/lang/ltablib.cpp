// The table library: joining, inserting, removing and sorting the array part
// of tables, and the older iteration helpers. Every element access is raw.
//
// Script errors long-jump over these functions: nothing here holds an object
// with a destructor across a call that can raise.
#include <cstdlib>
#include <cstring>

#include "script/lang/lauxlib.h"
#include "script/lang/lgc.h"
#include "script/lang/lstate.h"
#include "script/lang/lstring.h"
#include "script/lang/ltable.h"
#include "script/lang/lualib.h"

namespace {

// The length of the table argument n, which must be a table.
int CheckLength(lua_State *L, int n)
{
    luaL_checktype(L, n, LUA_TTABLE);
    return static_cast<int>(lua_objlen(L, n));
}

int tab_foreachi(lua_State *L)
{
    int n = CheckLength(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    for (int i = 1; i <= n; i++) {
        lua_pushvalue(L, 2);
        lua_pushinteger(L, i);
        lua_rawgeti(L, 1, i);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1))
            return 1;
        lua_pop(L, 1);
    }
    return 0;
}

int tab_foreach(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -3);
        lua_pushvalue(L, -3);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1))
            return 1;
        lua_pop(L, 2); // the result and the value; the key stays for next
    }
    return 0;
}

int tab_maxn(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_Number max = 0;
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TNUMBER) {
            lua_Number v = lua_tonumber(L, -1);
            if (v > max)
                max = v;
        }
    }
    lua_pushnumber(L, max);
    return 1;
}

int tab_getn(lua_State *L)
{
    lua_pushinteger(L, CheckLength(L, 1));
    return 1;
}

int tab_setn(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    return luaL_error(L, "'setn' is obsolete");
}

int tab_insert(lua_State *L)
{
    int e = CheckLength(L, 1) + 1; // the first empty slot
    int pos;
    switch (lua_gettop(L)) {
    case 2:
        pos = e;
        break;
    case 3:
        pos = luaL_checkint(L, 2);
        if (pos > e)
            e = pos; // past the end: nothing moves
        for (int i = e; i > pos; i--) {
            lua_rawgeti(L, 1, i - 1);
            lua_rawseti(L, 1, i);
        }
        break;
    default:
        return luaL_error(L, "wrong number of arguments to 'insert'");
    }
    lua_rawseti(L, 1, pos);
    return 0;
}

int tab_remove(lua_State *L)
{
    int e = CheckLength(L, 1);
    int pos = luaL_optint(L, 2, e);
    if (!(1 <= pos && pos <= e))
        return 0; // also for an empty table
    lua_rawgeti(L, 1, pos);
    for (; pos < e; pos++) {
        lua_rawgeti(L, 1, pos + 1);
        lua_rawseti(L, 1, pos);
    }
    lua_pushnil(L);
    lua_rawseti(L, 1, e);
    return 1;
}

// The text of element i of t for joining, or null when it is neither a string
// nor a number. A number's text is written into scratch (LUAI_MAXNUMBER2STR
// bytes) rather than made into a string object nobody keeps.
const char *ElementText(TableObject *t, int i, char *scratch, size_t *length)
{
    const TaggedValue *v = tbl_getnum(t, i);
    if (ttisstring(v)) {
        *length = tsvalue(v)->length;
        return svalue(v);
    }
    if (ttisnumber(v)) {
        *length = static_cast<size_t>(lua_number2str(scratch, nvalue(v)));
        return scratch;
    }
    return nullptr;
}

[[noreturn]] void ElementError(lua_State *L, int i)
{
    lua_rawgeti(L, 1, i);
    luaL_error(L, "invalid value (%s) at index %d in table for 'concat'", luaL_typename(L, -1), i);
    std::abort(); // luaL_error does not return
}

// Measures the elements, then joins them straight into the result string's
// own block and interns it once. A luaL_Buffer would intern every 1024-byte
// piece and every merge of them, copying each byte many times through big
// throw-away strings; a joining buffer would be one more block as big as the
// result to touch and copy. Nothing between the two passes can run a script
// or the collector, so both see the same elements.
int tab_concat(lua_State *L)
{
    size_t lsep = 0;
    const char *sep = luaL_optlstring(L, 2, "", &lsep);
    luaL_checktype(L, 1, LUA_TTABLE);
    int first = luaL_optint(L, 3, 1);
    int last = lua_isnoneornil(L, 4) ? static_cast<int>(lua_objlen(L, 1)) : luaL_checkint(L, 4);
    if (first > last) {
        lua_pushliteral(L, "");
        return 1;
    }
    TableObject *t = hvalue(L->base);
    char scratch[LUAI_MAXNUMBER2STR];
    size_t total = 0;
    for (int i = first;; i++) {
        size_t l = 0;
        if (ElementText(t, i, scratch, &l) == nullptr)
            ElementError(L, i);
        if (l >= MAX_SIZET - total || (i != last && lsep >= MAX_SIZET - total - l))
            luaL_error(L, "string length overflow");
        total += l;
        if (i == last)
            break;
        total += lsep;
    }
    char *result = str_reserve(L, total);
    char *p = result;
    for (int i = first;; i++) {
        size_t l = 0;
        const char *text = ElementText(t, i, scratch, &l);
        std::memcpy(p, text, l);
        p += l;
        if (i == last)
            break;
        std::memcpy(p, sep, lsep);
        p += lsep;
    }
    setsvalue2s(L, L->top, str_intern_reserved(L, result));
    L->top++;
    gc_check(L);
    return 1;
}

// ---- sort ----

// Stores the two values on the top at t[i] (the top one) and t[j].
void Set2(lua_State *L, int i, int j)
{
    lua_rawseti(L, 1, i);
    lua_rawseti(L, 1, j);
}

// Whether the value at a comes before the value at b: the comparison
// function (argument 2) when there is one, else the language's less-than.
bool SortComp(lua_State *L, int a, int b)
{
    if (lua_isnil(L, 2))
        return lua_lessthan(L, a, b) != 0;
    lua_pushvalue(L, 2);
    lua_pushvalue(L, a - 1); // the pushes shift relative indices
    lua_pushvalue(L, b - 2);
    lua_call(L, 2, 1);
    bool res = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return res;
}

void AuxSort(lua_State *L, int lo, int hi)
{
    while (lo < hi) {
        // Order t[lo] and t[hi].
        lua_rawgeti(L, 1, lo);
        lua_rawgeti(L, 1, hi);
        if (SortComp(L, -1, -2))
            Set2(L, lo, hi);
        else
            lua_pop(L, 2);
        if (hi - lo == 1)
            break;
        // The middle element: order it against both ends.
        int i = lo + (hi - lo) / 2;
        lua_rawgeti(L, 1, i);
        lua_rawgeti(L, 1, lo);
        if (SortComp(L, -2, -1)) {
            Set2(L, i, lo);
        } else {
            lua_pop(L, 1);
            lua_rawgeti(L, 1, hi);
            if (SortComp(L, -1, -2))
                Set2(L, i, hi);
            else
                lua_pop(L, 2);
        }
        if (hi - lo == 2)
            break;
        // The pivot P = t[mid] goes to hi - 1 and stays on the stack.
        lua_rawgeti(L, 1, i);
        lua_pushvalue(L, -1);
        lua_rawgeti(L, 1, hi - 1);
        Set2(L, i, hi - 1);
        i = lo;
        int j = hi - 1;
        for (;;) {
            // An order function that says "before" past either end is
            // inconsistent: stop rather than run off the range.
            while (lua_rawgeti(L, 1, ++i), SortComp(L, -1, -2)) {
                if (i > hi)
                    luaL_error(L, "invalid order function for sorting");
                lua_pop(L, 1);
            }
            while (lua_rawgeti(L, 1, --j), SortComp(L, -3, -1)) {
                if (j < lo)
                    luaL_error(L, "invalid order function for sorting");
                lua_pop(L, 1);
            }
            if (j < i) {
                lua_pop(L, 3); // t[i], t[j] and P
                break;
            }
            Set2(L, i, j);
        }
        // The pivot to its place.
        lua_rawgeti(L, 1, hi - 1);
        lua_rawgeti(L, 1, i);
        Set2(L, hi - 1, i);
        // Recurse into the smaller part, loop over the larger one.
        if (i - lo < hi - i) {
            AuxSort(L, lo, i - 1);
            lo = i + 1;
        } else {
            AuxSort(L, i + 1, hi);
            hi = i - 1;
        }
    }
}

int tab_sort(lua_State *L)
{
    int n = CheckLength(L, 1);
    luaL_checkstack(L, 40, "");
    if (!lua_isnoneornil(L, 2))
        luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    AuxSort(L, 1, n);
    return 0;
}

const luaL_Reg tablib[] = {
    {"concat", tab_concat},
    {"foreach", tab_foreach},
    {"foreachi", tab_foreachi},
    {"getn", tab_getn},
    {"maxn", tab_maxn},
    {"insert", tab_insert},
    {"remove", tab_remove},
    {"setn", tab_setn},
    {"sort", tab_sort},
    {nullptr, nullptr},
};

} // namespace

int luaopen_table(lua_State *L)
{
    luaL_register(L, LUA_TABLIBNAME, tablib);
    return 1;
}
