/*
 * Checks the script table directly, without running scripts: how entries divide between the array
 * part and the hash part, what length and traversal answer, and what is left after errors and
 * refused allocations. Set runs a store under RunProtected, which turns a raised error into a
 * status; SetOk expects status 0. Next keeps its state in a stack slot: a loop starts it with nil,
 * and each step overwrites the slot with the key that the following step starts from.
 */
#include <cmath>
#include <map>
#include <random>
#include <string>

#include "ScriptTestState.h"
#include "script/lang/lgc.h"
#include "script/lang/lstring.h"
#include "script/lang/ltable.h"

namespace {

class LtableTest : public ScriptTestState {
protected:
    TaggedValue Num(double n)
    {
        TaggedValue v;
        setnvalue(&v, n);
        return v;
    }
    TaggedValue Str(const char *s)
    {
        TaggedValue v;
        setsvalue(L, &v, str_new(L, s));
        return v;
    }
    // t[key] = value through tbl_set; answers the status.
    int Set(TableObject *t, TaggedValue key, TaggedValue value)
    {
        struct Args {
            lua_State *L;
            TableObject *t;
            TaggedValue *key;
            TaggedValue *value;
        } a{L, t, &key, &value};
        // tbl_set answers the slot for the key, and the value is copied into it within the same
        // protected call. When tbl_set raises, the copy is not reached.
        return RunProtected(L, [&a] { setobj2t(a.L, tbl_set(a.L, a.t, a.key), a.value); });
    }
    void SetOk(TableObject *t, TaggedValue key, TaggedValue value) { ASSERT_EQ(Set(t, key, value), 0) << PopMessage(L); }
    const TaggedValue *Get(TableObject *t, TaggedValue key) { return tbl_get(t, &key); }

    // Runs tbl_next from key; answers the status, with key[0], key[1] written.
    int Next(TableObject *t, StkId key, int *more)
    {
        struct Args {
            lua_State *L;
            TableObject *t;
            StkId key;
            int *more;
        } a{L, t, key, more};
        // Nil in key[0] asks for the first entry. *more is left unwritten when tbl_next raises, so
        // callers look at the status before they use it.
        return RunProtected(L, [&a] { *a.more = tbl_next(a.L, a.t, a.key); });
    }

    // Mixed stores and deletes in t, checked against a map.
    void CheckAgainstModel(TableObject *t);
};

TEST_F(LtableTest, HashPartStartsAtTheDummyAndDoublesWhenFull)
{
    TableObject *t = tbl_new(L, 0, 0);
    EXPECT_TRUE(isdummy(t));
    EXPECT_EQ(t->arraysize, 0);
    EXPECT_TRUE(ttisnil(Get(t, Str("a"))));

    // A store that finds no free node makes the hash part grow: a needs 1 node, b makes it 2, and
    // c, the third key, makes it 4.
    SetOk(t, Str("a"), Num(1));
    EXPECT_FALSE(isdummy(t));
    EXPECT_EQ(sizenode(t), 1);

    SetOk(t, Str("b"), Num(2));
    EXPECT_EQ(sizenode(t), 2);
    SetOk(t, Str("c"), Num(3));
    EXPECT_EQ(sizenode(t), 4);
    EXPECT_EQ(nvalue(Get(t, Str("a"))), 1);
    EXPECT_EQ(nvalue(Get(t, Str("b"))), 2);
    EXPECT_EQ(nvalue(Get(t, Str("c"))), 3);
}

TEST_F(LtableTest, NewTableRoundsTheHashPartToAPowerOfTwo)
{
    const struct {
        int nhash;
        int nodes;
    } cases[] = {{1, 1}, {2, 2}, {3, 4}, {5, 8}, {64, 64}, {65, 128}};
    for (const auto &c : cases) {
        TableObject *t = tbl_new(L, 3, c.nhash);
        EXPECT_EQ(sizenode(t), c.nodes) << c.nhash;
        EXPECT_EQ(t->arraysize, 3);
        EXPECT_EQ(t->tmcache, 0xFF);
        EXPECT_EQ(t->metatable, nullptr);
    }
}

TEST_F(LtableTest, KeysStoredInOrderEndInTheArrayPart)
{
    TableObject *t = tbl_new(L, 0, 0);
    for (int k = 1; k <= 100; k++)
        SetOk(t, Num(k), Num(k * 10));
    // An array size is chosen as a power of two with more than half of its slots in use: 100 keys
    // exceed 64, half of 128, so the array has 128 slots and no key is left to need a node.
    EXPECT_EQ(t->arraysize, 128);
    EXPECT_TRUE(isdummy(t));
    for (int k = 1; k <= 100; k++)
        EXPECT_EQ(nvalue(tbl_getnum(t, k)), k * 10);
    EXPECT_TRUE(ttisnil(tbl_getnum(t, 101)));
    EXPECT_EQ(tbl_length(t), 100);
}

TEST_F(LtableTest, LengthIsABorder)
{
    TableObject *t = tbl_new(L, 3, 0);
    setnvalue(tbl_setnum(L, t, 1), 1);
    setnvalue(tbl_setnum(L, t, 3), 3);
    EXPECT_EQ(tbl_length(t), 3); // last slot non-nil: the array size

    TableObject *u = tbl_new(L, 3, 0);
    setnvalue(tbl_setnum(L, u, 1), 1);
    setnvalue(tbl_setnum(L, u, 2), 2);
    EXPECT_EQ(tbl_length(u), 2); // binary search in the array part

    EXPECT_EQ(tbl_length(tbl_new(L, 0, 0)), 0);
    EXPECT_EQ(tbl_length(tbl_new(L, 4, 0)), 0);

    // Integer keys in the hash part: found by the unbounded search.
    TableObject *h = tbl_new(L, 0, 8);
    for (int k = 1; k <= 5; k++)
        SetOk(h, Num(k), Num(k));
    EXPECT_EQ(h->arraysize, 0);
    EXPECT_EQ(tbl_length(h), 5);

    // Array full, continuing into the hash part.
    TableObject *m = tbl_new(L, 2, 4);
    for (int k = 1; k <= 4; k++)
        SetOk(m, Num(k), Num(k));
    EXPECT_EQ(m->arraysize, 2);
    EXPECT_EQ(tbl_length(m), 4);
}

// `#` remembers its last border and tries it (or one past it) first; holes
// made or filled between calls must still give the border of the plain
// binary search over the array part.
TEST_F(LtableTest, LengthWithHolesMatchesTheBinarySearchAfterAnyChange)
{
    // The search keeps slot i filled (or i at 0) and slot j nil, which holds at the start because
    // the last slot is never filled below. With size 7 and slots 1 to 4 filled, m is 3 (filled), 5
    // (nil), then 4 (filled), and the answer is 4.
    auto reference = [](TableObject *t) {
        unsigned int i = 0;
        unsigned int j = static_cast<unsigned int>(t->arraysize);
        while (j - i > 1) {
            unsigned int m = (i + j) / 2;
            (ttisnil(&t->array[m - 1]) ? j : i) = m;
        }
        return static_cast<int>(i);
    };
    // The fixed seed repeats the same sequence on each run, so a size and step from a failure
    // message can be replayed.
    std::mt19937 random(46);
    for (int size : {2, 3, 7, 64, 1000}) {
        TableObject *t = tbl_new(L, size, 0);
        // Appends, then random holes and fills, then removal from the end.
        for (int step = 0; step < 4 * size; step++) {
            // Slot size is never chosen, so the array's last slot stays nil. For size 7, steps 0
            // to 5 fill slots 1 to 6 in order, and steps 6 to 27 pick among those six at random.
            int k = step < size - 1 ? step + 1 : static_cast<int>(random() % static_cast<unsigned>(size - 1)) + 1;
            bool fill = step < size - 1 || random() % 2 == 0;
            if (fill)
                setnvalue(tbl_setnum(L, t, k), k);
            else
                setnilvalue(tbl_setnum(L, t, k));
            ASSERT_EQ(tbl_length(t), reference(t)) << "size " << size << " step " << step;
            ASSERT_EQ(tbl_length(t), reference(t)) << "size " << size << " step " << step << " (again)";
        }
        for (int k = size - 1; k >= 1; k--) {
            setnilvalue(tbl_setnum(L, t, k));
            ASSERT_EQ(tbl_length(t), reference(t)) << "size " << size << " emptying at " << k;
        }
    }
}

TEST_F(LtableTest, ZeroAndMinusZeroAreOneKey)
{
    TableObject *t = tbl_new(L, 0, 0);
    SetOk(t, Num(0.0), Num(7));
    EXPECT_EQ(nvalue(Get(t, Num(-0.0))), 7);
    SetOk(t, Num(-0.0), Num(8));
    // 0.0 and -0.0 compare equal but differ in their sign bit, so both must hash alike; a single
    // node shows that the second store found the first one's entry.
    EXPECT_EQ(sizenode(t), 1);
    EXPECT_EQ(nvalue(Get(t, Num(0.0))), 8);
}

TEST_F(LtableTest, KeysBeyondTwoToThe26LiveInTheHashPart)
{
    TableObject *t = tbl_new(L, 0, 0);
    const double big = 67108864.0 + 1; // 2^26 + 1
    SetOk(t, Num(big), Num(1));
    EXPECT_EQ(t->arraysize, 0);
    for (int k = 1; k <= 4; k++)
        SetOk(t, Num(k), Num(k));
    SetOk(t, Str("x"), Num(0));
    EXPECT_EQ(t->arraysize, 4);
    EXPECT_EQ(nvalue(Get(t, Num(big))), 1);
    EXPECT_EQ(nvalue(tbl_getnum(t, 67108865)), 1);
}

TEST_F(LtableTest, NonIntegerAndOutOfRangeNumbersAreHashKeys)
{
    TableObject *t = tbl_new(L, 0, 0);
    // 2147483648 and -2147483649 lie just outside a 32-bit int, so they must not pass through one;
    // -1 fits an int but is below the array's first index, 1.
    const double keys[] = {1.5, -1, 2147483648.0, -2147483649.0, 1e300, -1e300, INFINITY, -INFINITY};
    for (size_t i = 0; i < std::size(keys); i++)
        SetOk(t, Num(keys[i]), Num(static_cast<double>(i)));
    for (size_t i = 0; i < std::size(keys); i++)
        EXPECT_EQ(nvalue(Get(t, Num(keys[i]))), static_cast<double>(i)) << keys[i];
    EXPECT_EQ(t->arraysize, 0);
}

TEST_F(LtableTest, NilAndNaNKeysAreRefusedOnStore)
{
    TableObject *t = tbl_new(L, 0, 0);
    TaggedValue nil;
    setnilvalue(&nil);
    EXPECT_EQ(Set(t, nil, Num(1)), LUA_ERRRUN);
    EXPECT_EQ(PopMessage(L), "table index is nil");
    EXPECT_EQ(Set(t, Num(std::nan("")), Num(1)), LUA_ERRRUN);
    EXPECT_EQ(PopMessage(L), "table index is NaN");
    // Reads with the refused keys raise nothing and answer nil. The dummy still in place shows
    // that neither refused store made a node.
    EXPECT_TRUE(ttisnil(Get(t, Num(std::nan("")))));
    EXPECT_TRUE(ttisnil(Get(t, nil)));
    EXPECT_TRUE(isdummy(t));
}

TEST_F(LtableTest, TooManyHashSlotsOverflow)
{
    struct Args {
        lua_State *L;
        int nhash;
    } a{L, (1 << 26) + 1};
    // The count rounds up to 2^27 nodes, past the limit. LUA_ERRRUN rather than LUA_ERRMEM shows
    // that a size check answers, not the allocator.
    EXPECT_EQ(RunProtected(L, [&a] { tbl_new(a.L, 0, a.nhash); }), LUA_ERRRUN);
    EXPECT_EQ(PopMessage(L), "table overflow");
}

TEST_F(LtableTest, NextVisitsTheArrayThenTheHashPart)
{
    TableObject *t = tbl_new(L, 0, 0);
    for (int k = 1; k <= 4; k++)
        SetOk(t, Num(k), Num(k));
    SetOk(t, Str("x"), Num(10));
    SetOk(t, Str("y"), Num(20));
    SetOk(t, Num(2.5), Num(30));
    StkId key = L->top;
    setnilvalue(key);
    std::vector<double> values;
    int more = 0;
    while (Next(t, key, &more) == 0 && more)
        values.push_back(nvalue(key + 1));
    // Four array entries come first, in index order. The three hash entries follow in node order,
    // which the test leaves open by checking only their number.
    ASSERT_EQ(values.size(), 7u);
    EXPECT_EQ(std::vector<double>(values.begin(), values.begin() + 4), (std::vector<double>{1, 2, 3, 4}));
}

TEST_F(LtableTest, NextFromAnAbsentKeyIsAnError)
{
    TableObject *t = tbl_new(L, 0, 0);
    SetOk(t, Str("x"), Num(1));
    StkId key = L->top;
    setsvalue(L, key, str_new(L, "never"));
    int more;
    EXPECT_EQ(Next(t, key, &more), LUA_ERRRUN);
    EXPECT_EQ(PopMessage(L), "invalid key to 'next'");
    // NaN equals nothing, itself included, so no stored key can match it and the search must end
    // in the same error.
    setnvalue(key, std::nan(""));
    EXPECT_EQ(Next(t, key, &more), LUA_ERRRUN);
    EXPECT_EQ(PopMessage(L), "invalid key to 'next'");
}

TEST_F(LtableTest, NextFromAnyKeyGivesItsSuccessorWhicheverTableWasTraversedLast)
{
    TableObject *t = tbl_new(L, 0, 0);
    TableObject *other = tbl_new(L, 0, 0);
    // Raising L->top over both tables keeps them reachable for the collector and puts the
    // traversal's key and value slots above them; the saved position restores the top at the end.
    StkId anchor = L->top;
    sethvalue(L, anchor, t);
    sethvalue(L, anchor + 1, other);
    L->top += 2;
    for (int k = 0; k < 40; k++) {
        std::string name = "k" + std::to_string(k);
        SetOk(t, Str(name.c_str()), Num(k));
        SetOk(other, Str(name.c_str()), Num(-k));
    }
    SetOk(t, Num(1), Num(100)); // one array entry before the hash part
    std::vector<TaggedValue> order;
    StkId key = L->top;
    setnilvalue(key);
    int more = 0;
    while (Next(t, key, &more) == 0 && more)
        order.push_back(*key);
    ASSERT_EQ(order.size(), 41u);
    // Backwards, every other step after a step of the other table: the last
    // position left is never the key asked about's, in either table.
    for (size_t i = order.size(); i-- > 0;) {
        if (i % 2 == 0) {
            setnilvalue(key);
            ASSERT_EQ(Next(other, key, &more), 0);
        }
        *key = order[i];
        ASSERT_EQ(Next(t, key, &more), 0);
        if (i + 1 == order.size()) {
            EXPECT_EQ(more, 0);
        } else {
            ASSERT_EQ(more, 1) << i;
            EXPECT_TRUE(luaO_rawequalObj(key, &order[i + 1])) << i;
        }
    }
    // Grown (and rehashed) after a step: the old position means nothing now.
    *key = order[order.size() - 2];
    ASSERT_EQ(Next(t, key, &more), 0);
    for (int k = 40; k < 200; k++)
        SetOk(t, Str(("k" + std::to_string(k)).c_str()), Num(k));
    *key = order[order.size() - 2];
    ASSERT_EQ(Next(t, key, &more), 0);
    EXPECT_EQ(more, 1);
    L->top = anchor;
}

TEST_F(LtableTest, ClearingVisitedKeysKeepsTheTraversalValid)
{
    TableObject *t = tbl_new(L, 0, 0);
    const char *names[] = {"a", "b", "c", "d", "e", "f", "g"};
    for (int k = 1; k <= 5; k++)
        SetOk(t, Num(k), Num(k));
    for (const char *n : names)
        SetOk(t, Str(n), Num(0));
    StkId key = L->top;
    setnilvalue(key);
    int visited = 0;
    int more = 0;
    while (Next(t, key, &more) == 0 && more) {
        visited++;
        // Storing nil under an existing key empties its value without a new node or a rehash, so
        // the next step can still find the key it starts from. Five array entries and seven
        // strings make the 12 visits.
        SetOk(t, *key, TaggedValue{{nullptr}, LUA_TNIL});
    }
    EXPECT_EQ(visited, 12);
    setnilvalue(key);
    ASSERT_EQ(Next(t, key, &more), 0);
    EXPECT_EQ(more, 0);
}

TEST_F(LtableTest, ResizeArrayMovesEntriesBetweenParts)
{
    TableObject *t = tbl_new(L, 0, 0);
    for (int k = 1; k <= 8; k++)
        SetOk(t, Num(k), Num(k));
    SetOk(t, Str("s"), Num(99));
    ASSERT_EQ(t->arraysize, 8);
    struct Args {
        lua_State *L;
        TableObject *t;
        int n;
    } a{L, t, 2};
    // Shrinking to 2 must carry keys 3 to 8 into the hash part beside s, and growing to 16 must
    // bring them back; tbl_getnum looks in both parts, so the same loop checks both states.
    ASSERT_EQ(RunProtected(L, [&a] { tbl_resize_array(a.L, a.t, a.n); }), 0);
    EXPECT_EQ(t->arraysize, 2);
    for (int k = 1; k <= 8; k++)
        EXPECT_EQ(nvalue(tbl_getnum(t, k)), k);
    EXPECT_EQ(nvalue(Get(t, Str("s"))), 99);
    a.n = 16;
    ASSERT_EQ(RunProtected(L, [&a] { tbl_resize_array(a.L, a.t, a.n); }), 0);
    EXPECT_EQ(t->arraysize, 16);
    for (int k = 1; k <= 8; k++)
        EXPECT_EQ(nvalue(tbl_getnum(t, k)), k);
}

TEST_F(LtableTest, ARefusedShrinkLeavesTheTableWhole)
{
    // Grown by stores, so the array is a block of its own (the parts a table
    // is made with may share its block and shrink in place).
    TableObject *t = tbl_new(L, 0, 0);
    for (int k = 1; k <= 8; k++)
        SetOk(t, Num(k), Num(k));
    ASSERT_EQ(t->arraysize, 8);
    for (int k = 2; k <= 8; k++)
        setnilvalue(tbl_setnum(L, t, k));
    // The next hash key rehashes to an array of 1 slot: a shrink the
    // allocator refuses.
    alloc.failShrinks = true;
    // The failed store must change nothing: the size stays 8, key 1 still reads and the new key is
    // absent. Clearing slots 2 to 8 did not shrink the array by itself, since only a rehash
    // recounts it.
    EXPECT_EQ(Set(t, Str("key"), Num(5)), LUA_ERRMEM);
    alloc.failShrinks = false;
    EXPECT_EQ(t->arraysize, 8);
    EXPECT_EQ(nvalue(tbl_getnum(t, 1)), 1);
    EXPECT_TRUE(ttisnil(Get(t, Str("key"))));
    SetOk(t, Str("key"), Num(5));
    EXPECT_EQ(nvalue(Get(t, Str("key"))), 5);
    EXPECT_EQ(nvalue(tbl_getnum(t, 1)), 1);
}

TEST_F(LtableTest, ARefusedGrowthLeavesTheTableUsable)
{
    TableObject *t = tbl_new(L, 0, 0);
    for (int k = 1; k <= 4; k++)
        SetOk(t, Str(std::to_string(k).c_str()), Num(k));
    ASSERT_EQ(sizenode(t), 4);
    // The string is made before failAt is set, so the request that fails is the table's own for
    // more nodes. The four string keys already fill the four nodes.
    TaggedValue five = Str("5");
    alloc.failAt = alloc.requests + 1;
    EXPECT_EQ(Set(t, five, Num(5)), LUA_ERRMEM);
    for (int k = 1; k <= 4; k++)
        EXPECT_EQ(nvalue(Get(t, Str(std::to_string(k).c_str()))), k);
    SetOk(t, Str("5"), Num(5));
    EXPECT_EQ(sizenode(t), 8);
}

// A model check over mixed keys: collisions, node moves and rehashes in both
// parts must never lose or duplicate an entry. Tables made with parts in
// their own block move them out as they grow and shrink; every byte must come
// back at close, each block freed with its size.
// Only an entry holding a value, with the same hash, length and bytes,
// answers for a key's text.
TEST_F(LtableTest, FindingAStringKeyByItsTextComparesHashLengthAndBytes)
{
    TableObject *t = tbl_new(L, 0, 4);
    sethvalue(L, L->top, t);
    L->top++;
    TaggedValue key = Str("abc");
    SetOk(t, key, Num(1));
    SetOk(t, Str("gone"), Num(2));
    SetOk(t, Str("gone"), TaggedValue{{nullptr}, LUA_TNIL});
    lu_int32 h = str_hash("abc", 3);
    const struct {
        const char *text;
        size_t length;
        lu_int32 hash;
        bool found;
    } cases[] = {
        {"abc", 3, h, true},
        {"abd", 3, h, false},  // the hash alone decides nothing
        {"abcd", 4, h, false},
        {"abc", 3, h + 1, false},
        {"gone", 4, str_hash("gone", 4), false}, // deleted: its key may be dead
    };
    for (const auto &c : cases) {
        // A match answers the string object stored as the key, so it is compared by address with
        // the one in key.
        StringObject *found = tbl_find_strkey(t, c.text, c.length, c.hash);
        EXPECT_EQ(found, c.found ? rawtsvalue(&key) : nullptr) << c.text;
    }
    L->top--;
}

TEST_F(LtableTest, MixedStoresAndDeletesMatchAModel)
{
    const struct {
        int narray;
        int nhash;
    } starts[] = {{0, 0}, {4, 4}, {8, 1}, {0, 8}, {3, 0}};
    for (const auto &start : starts) {
        SCOPED_TRACE(std::to_string(start.narray) + "," + std::to_string(start.nhash));
        CheckAgainstModel(tbl_new(L, start.narray, start.nhash));
        // Collected and freed between starts.
        ASSERT_EQ(RunProtected(L, [this] { gc_full(L); }), 0);
        // The state's own byte count agrees with the allocator's only if each block was freed with
        // the size it had.
        EXPECT_EQ(g()->totalbytes, alloc.liveBytes);
    }
}

// Applies 3000 seeded stores and deletes to t and to a std::map, then compares them in two ways:
// the number of entries a traversal visits must equal the map's size, which shows duplicates and
// leftovers, and lookups must agree on each value or absence, which shows lost or stale entries.
void LtableTest::CheckAgainstModel(TableObject *t)
{
    // Reachable from the stack while the stores below collect.
    sethvalue(L, L->top, t);
    L->top++;
    std::map<std::string, double> model;
    std::mt19937 rng(12345);
    // Makes a key and its name in the model from r; the prefix keeps the kinds apart. For example,
    // 104 is a multiple of 4 and gives the number 5 and n5, 41 gives 1.25 and f1, and 6 gives the
    // string s6.
    auto keyOf = [&](int r, TaggedValue *k) {
        switch (r % 4) {
        case 0:
            setnvalue(k, r % 50 + 1); // array candidates
            return "n" + std::to_string(r % 50 + 1);
        case 1:
            setnvalue(k, (r % 40) + 0.25);
            return "f" + std::to_string(r % 40);
        case 2: {
            std::string s = "s" + std::to_string(r % 60);
            setsvalue(L, k, str_new(L, s.c_str()));
            return s;
        }
        default:
            setbvalue(k, r % 2);
            return "b" + std::to_string(r % 2);
        }
    };
    for (int step = 0; step < 3000; step++) {
        int r = static_cast<int>(rng() % 100000);
        TaggedValue k;
        std::string name = keyOf(r, &k);
        if (rng() % 3 == 0) {
            // Deleting an absent key is skipped because tbl_set would make a node for it just to
            // hold nil; model.erase does nothing for an absent name, so both sides stay in step.
            if (!ttisnil(tbl_get(t, &k)))
                SetOk(t, k, TaggedValue{{nullptr}, LUA_TNIL});
            model.erase(name);
        } else {
            SetOk(t, k, Num(step));
            model[name] = step;
        }
    }
    int found = 0;
    StkId key = L->top;
    setnilvalue(key);
    int more = 0;
    while (Next(t, key, &more) == 0 && more)
        found++;
    EXPECT_EQ(found, static_cast<int>(model.size()));
    // For each remainder of r by 4 the key repeats after at most 100 values of r, so 400 values
    // reach every key keyOf can make, including those deleted or never stored.
    for (int r = 0; r < 400; r++) {
        TaggedValue k;
        std::string name = keyOf(r, &k);
        auto it = model.find(name);
        const TaggedValue *v = tbl_get(t, &k);
        if (it == model.end())
            EXPECT_TRUE(ttisnil(v)) << name;
        else
            EXPECT_EQ(nvalue(v), it->second) << name;
    }
    L->top--;
}

} // namespace
