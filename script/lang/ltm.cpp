/*
 * Interns the event names once, then finds metamethods by looking those strings up in a metatable;
 * tm_fast remembers absences in tmcache, while lookup by value bypasses that cache.
 */
#include "script/lang/ltm.h"

#include "script/lang/lstate.h"
#include "script/lang/lstring.h"
#include "script/lang/ltable.h"

void tm_init(lua_State *L)
{
    // Indexed by TMS value, so the order must match the enum: TM_EQ is 4 and picks "__eq".
    static const char *const eventnames[TM_N] = {"__index", "__newindex", "__gc",  "__mode", "__eq",  "__add",
                                                 "__sub",   "__mul",      "__div", "__mod",  "__pow", "__unm",
                                                 "__len",   "__lt",       "__le",  "__concat", "__call"};
    for (int i = 0; i < TM_N; i++) {
        G(L)->tmname[i] = str_new(L, eventnames[i]);
        str_fix(G(L)->tmname[i]); // never collected
    }
}

const TaggedValue *tm_fast_lookup(TableObject *mt, TMS event, StringObject *ename)
{
    lua_assert(event <= TM_EQ);
    const TaggedValue *tm = tbl_getstr(mt, ename);
    // A key still present with a nil value counts as absent too; for TM_EQ the bit set is 1 << 4 =
    // 16.
    if (ttisnil(tm)) {
        mt->tmcache |= cast_byte(1u << event); // absent: no need to look again
        return nullptr;
    }
    return tm;
}

const TaggedValue *tm_fast(GlobalState *g, TableObject *mt, TMS event)
{
    return tm_fast(mt, event, g->tmname[event]);
}

const TaggedValue *tm_get_by_object(lua_State *L, const TaggedValue *o, TMS event)
{
    TableObject *mt;
    switch (ttype(o)) {
    case LUA_TTABLE:
        mt = hvalue(o)->metatable;
        break;
    case LUA_TUSERDATA:
        mt = uvalue(o)->metatable;
        break;
    default:
        lua_assert(ttype(o) >= 0 && ttype(o) < NUM_TAGS);
        mt = G(L)->mt[ttype(o)];
    }
    // No tmcache bit is read or set here, so events past TM_EQ work too.
    return mt ? tbl_getstr(mt, G(L)->tmname[event]) : luaO_nilobject();
}
