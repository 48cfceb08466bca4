/*
 * Checks how a value's event handlers are found: the interned event names, the cache of absent
 * events in each metatable, and the choice of metatable for a value. The cache is the byte
 * tmcache, where a set bit e means that event e is believed absent and tm_fast answers null at
 * once. SetField stores through tbl_set, which clears the byte, so a later tm_fast looks again.
 */
#include "ScriptTestState.h"
#include "script/lang/lstring.h"
#include "script/lang/ltable.h"
#include "script/lang/ltm.h"

namespace {

class LtmTest : public ScriptTestState {
protected:
    void SetField(TableObject *t, const char *name, lua_Number v)
    {
        struct Args {
            lua_State *L;
            TableObject *t;
            const char *name;
            lua_Number v;
        } a{L, t, name, v};
        ASSERT_EQ(RunProtected(L, [&a] {
                      TaggedValue k;
                      setsvalue(a.L, &k, str_new(a.L, a.name));
                      setnvalue(tbl_set(a.L, a.t, &k), a.v);
                  }),
                  0);
    }
};

TEST_F(LtmTest, EventNamesAreInternedInOrder)
{
    const char *names[TM_N] = {"__index", "__newindex", "__gc", "__mode", "__eq",  "__add",  "__sub",    "__mul", "__div",
                               "__mod",   "__pow",      "__unm", "__len", "__lt", "__le", "__concat", "__call"};
    for (int i = 0; i < TM_N; i++)
        EXPECT_EQ(g()->tmname[i], str_new(L, names[i])) << names[i];
}

TEST_F(LtmTest, FastLookupRecordsAbsentEvents)
{
    TableObject *mt = tbl_new(L, 0, 0);
    EXPECT_EQ(mt->tmcache, 0xFF); // an empty table lacks everything
    SetField(mt, "__eq", 1);
    EXPECT_EQ(mt->tmcache, 0);
    // Each miss adds its event's bit to those before: the byte goes 1, 3, 7, 15. TM_EQ is present,
    // so finding it leaves its bit clear.
    for (int e = TM_INDEX; e <= TM_MODE; e++) {
        EXPECT_EQ(tm_fast(g(), mt, static_cast<TMS>(e)), nullptr);
        EXPECT_EQ(mt->tmcache, (1 << (e + 1)) - 1);
    }
    const TaggedValue *eq = tm_fast(g(), mt, TM_EQ);
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(nvalue(eq), 1);
    EXPECT_EQ(mt->tmcache & (1 << TM_EQ), 0);
    EXPECT_EQ(tm_fast(g(), nullptr, TM_INDEX), nullptr);
}

TEST_F(LtmTest, OnlyGeneralStoresClearTheCache)
{
    TableObject *mt = tbl_new(L, 0, 4);
    // These two ways of storing leave the cache as it is, so the byte set to 0xFF by tbl_new still
    // hides the stored 7 until SetField clears it, whatever key that writes.
    setnvalue(tbl_setstr(L, mt, g()->tmname[TM_INDEX]), 7);
    setnvalue(tbl_setnum(L, mt, 1), 1);
    EXPECT_EQ(mt->tmcache, 0xFF);
    EXPECT_EQ(tm_fast(g(), mt, TM_INDEX), nullptr); // still believed absent
    SetField(mt, "other", 2);
    EXPECT_EQ(mt->tmcache, 0);
    const TaggedValue *index = tm_fast(g(), mt, TM_INDEX);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(nvalue(index), 7);
}

TEST_F(LtmTest, LookupByObjectUsesOwnOrBasicTypeMetatables)
{
    TableObject *numbers = tbl_new(L, 0, 0);
    SetField(numbers, "__add", 5);
    TaggedValue n;
    setnvalue(&n, 1);
    EXPECT_EQ(tm_get_by_object(L, &n, TM_ADD), luaO_nilobject());
    g()->mt[LUA_TNUMBER] = numbers;
    EXPECT_EQ(nvalue(tm_get_by_object(L, &n, TM_ADD)), 5);
    // Without a metatable the answer is the shared nil object, compared by address; with one that
    // lacks the event, it reads as nil.
    EXPECT_TRUE(ttisnil(tm_get_by_object(L, &n, TM_SUB)));

    // A table ignores the basic-type metatable of tables.
    TableObject *tables = tbl_new(L, 0, 0);
    SetField(tables, "__len", 1);
    g()->mt[LUA_TTABLE] = tables;
    TableObject *t = tbl_new(L, 0, 0);
    TaggedValue tv;
    sethvalue(L, &tv, t);
    EXPECT_EQ(tm_get_by_object(L, &tv, TM_LEN), luaO_nilobject());
    TableObject *own = tbl_new(L, 0, 0);
    SetField(own, "__len", 2);
    t->metatable = own;
    EXPECT_EQ(nvalue(tm_get_by_object(L, &tv, TM_LEN)), 2);

    // The metatable of t must not serve a userdata that was merely made with t.
    UserdataObject *u = str_new_userdata(L, 4, t);
    TaggedValue uv;
    setuvalue(L, &uv, u);
    EXPECT_EQ(tm_get_by_object(L, &uv, TM_LEN), luaO_nilobject());
    u->metatable = own;
    EXPECT_EQ(nvalue(tm_get_by_object(L, &uv, TM_LEN)), 2);

    TaggedValue b;
    setbvalue(&b, 1);
    EXPECT_EQ(tm_get_by_object(L, &b, TM_INDEX), luaO_nilobject());
}

} // namespace
