#include <cstring>
#include <random>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

#include "ScriptTestState.h"
#include "script/lang/lgc.h"
#include "script/lang/llex.h"
#include "script/lang/lstring.h"
#include "script/lang/ltm.h"

namespace {

using LstringTest = ScriptTestState;

// Positions whose byte changes the hash of a string of length n.
int HashedBytes(size_t n)
{
    std::string base(n, 'a');
    lu_int32 h = str_hash(base.data(), n);
    int count = 0;
    for (size_t i = 0; i < n; i++) {
        std::string changed = base;
        changed[i] = 'b';
        if (str_hash(changed.data(), n) != h)
            count++;
    }
    return count;
}

TEST(LstringHashTest, ShortStringsHashEveryByteLongOnesASample)
{
    EXPECT_EQ(HashedBytes(1), 1);
    EXPECT_EQ(HashedBytes(31), 31);
    EXPECT_EQ(HashedBytes(32), 16);
    EXPECT_EQ(HashedBytes(64), 21); // step 3
    // The sampled bytes of a 32-byte string are the odd positions, from the end.
    std::string s(32, 'a');
    lu_int32 h = str_hash(s.data(), 32);
    s[0] = 'z';
    EXPECT_EQ(str_hash(s.data(), 32), h);
    s[1] = 'z';
    EXPECT_NE(str_hash(s.data(), 32), h);
}

// The hash decides where strings land, and so the order in which a table's
// string keys are visited: every length must give the value of the one
// formula, byte by byte from the last, whatever shortcut computes it.
TEST(LstringHashTest, HashIsTheByteByByteFormulaAtEveryLength)
{
    std::mt19937 random(7);
    for (size_t n = 0; n <= 70; n++) {
        std::string s(n, '\0');
        for (char &c : s)
            c = static_cast<char>(random());
        lu_int32 h = static_cast<lu_int32>(n);
        size_t step = (n >> 5) + 1;
        for (size_t i = n; i >= step; i -= step)
            h = h ^ ((h << 5) + (h >> 2) + static_cast<unsigned char>(s[i - 1]));
        EXPECT_EQ(str_hash(s.data(), n), h) << "length " << n;
    }
}

TEST_F(LstringTest, EqualBytesGiveTheSameObject)
{
    StringObject *a = str_new(L, "door");
    StringObject *b = str_new(L, std::string("door").c_str());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->length, 4u);
    EXPECT_EQ(getstr(a)[4], '\0');
    EXPECT_EQ(a->hashvalue, str_hash("door", 4));
    EXPECT_EQ(a->wordindex, 0);
    EXPECT_EQ(a->tt, LUA_TSTRING);
    EXPECT_EQ(a->marked, gc_white(g()));
    EXPECT_EQ(obj2gco(a)->tt, LUA_TSTRING); // where the collector reads every object's tag

    // Embedded zeros are part of the text.
    StringObject *z1 = str_new(L, "a\0b", 3);
    StringObject *z2 = str_new(L, "a\0c", 3);
    EXPECT_NE(z1, z2);
    EXPECT_EQ(z1, str_new(L, "a\0b", 3));
    EXPECT_NE(z1, str_new(L, "a", 1));

    StringObject *e = str_new(L, "", 0);
    EXPECT_EQ(e->length, 0u);
    EXPECT_EQ(e, str_new(L, ""));
}

// Two strings of the same length and hash: found by search for short ones
// (every byte is hashed; they differ only in their last four bytes, past
// what a compare of the first eight would see), made by changing an
// unsampled byte for long ones.
std::pair<std::string, std::string> SameHashPair(size_t n)
{
    if (n >= 32) {
        std::string a(n, 'q');
        for (size_t i = n / 2;; i++) {
            std::string b = a;
            b[i] = 'r';
            if (str_hash(b.data(), n) == str_hash(a.data(), n))
                return {a, b};
        }
    }
    std::mt19937 random(static_cast<unsigned>(n));
    std::unordered_map<lu_int32, std::string> seen;
    for (;;) {
        std::string s(n, 'p');
        for (size_t i = n - 4; i < n; i++)
            s[i] = static_cast<char>('a' + random() % 26);
        auto [it, added] = seen.emplace(str_hash(s.data(), n), s);
        if (!added && it->second != s)
            return {it->second, s};
    }
}

TEST_F(LstringTest, StringsOfOneHashAndLengthStayApart)
{
    for (size_t n : {5u, 8u, 11u, 16u, 40u}) {
        auto [a, b] = SameHashPair(n);
        ASSERT_EQ(str_hash(a.data(), n), str_hash(b.data(), n)) << n;
        StringObject *sa = str_new(L, a.data(), n);
        StringObject *sb = str_new(L, b.data(), n);
        EXPECT_NE(sa, sb) << a << " " << b;
        EXPECT_EQ(str_new(L, a.data(), n), sa) << a;
        EXPECT_EQ(str_new(L, b.data(), n), sb) << b;
    }
}

TEST_F(LstringTest, ANumberIsNeverRawEqualToANumericString)
{
    TaggedValue n, s, s2;
    setnvalue(&n, 10);
    setsvalue(L, &s, str_new(L, "10"));
    setsvalue(L, &s2, str_new(L, "10"));
    EXPECT_EQ(luaO_rawequalObj(&n, &s), 0);
    EXPECT_EQ(luaO_rawequalObj(&s, &s2), 1);
}

TEST_F(LstringTest, OpeningInternsTheFixedStringsInTheFirstTable)
{
    EXPECT_EQ(g()->strt.nuse, 42u); // 17 event names, 24 reserved strings, the memory message
    EXPECT_EQ(g()->strt.size, 32);  // under three quarters full
    std::set<std::string> fixed;
    str_write_pending(&g()->strt);
    for (int i = 0; i < 2 * g()->strt.size; i++) {
        if (g()->strt.slots[i] == 0)
            continue;
        StringObject *ts = str_slot_string(g()->strt.slots[i]);
        EXPECT_TRUE(isfixed(obj2gco(ts))) << getstr(ts);
        fixed.insert(getstr(ts));
    }
    EXPECT_EQ(fixed.size(), 42u);
    EXPECT_TRUE(fixed.count("not enough memory"));
    EXPECT_TRUE(fixed.count("__index"));
    EXPECT_TRUE(fixed.count("__call"));
    EXPECT_TRUE(fixed.count("::"));

    // The table of 32 units (two slots each, with their control bytes and
    // bits) is the only one made while opening.
    auto bytes = [](size_t units) { return 2 * units * (sizeof(std::uint64_t) + sizeof(lu_byte)) + 2 * units / 8; };
    int made32 = 0, madeOther = 0;
    for (const auto &r : alloc.log) {
        if (r.osize == 0 && r.nsize == bytes(32))
            made32++;
        if (r.osize == 0 && r.nsize == bytes(64))
            madeOther++;
    }
    EXPECT_EQ(made32, 1);
    EXPECT_EQ(madeOther, 0);
}

TEST_F(LstringTest, ReservedStringsCarryTheirPosition)
{
    for (int i = 0; i < NUM_RESERVED; i++) {
        StringObject *s = str_new(L, luaX_tokens[i]);
        EXPECT_EQ(s->wordindex, i + 1) << luaX_tokens[i];
    }
    EXPECT_EQ(str_new(L, "<name>")->wordindex, 0);
    EXPECT_EQ(str_new(L, "..")->wordindex, 0);
}

TEST(LlexTokensTest, TokenNamesFollowTheCodes)
{
    EXPECT_STREQ(luaX_tokens[TK_AND - FIRST_RESERVED], "and");
    EXPECT_STREQ(luaX_tokens[TK_WHILE - FIRST_RESERVED], "while");
    EXPECT_STREQ(luaX_tokens[TK_GLOBAL - FIRST_RESERVED], "global");
    EXPECT_STREQ(luaX_tokens[TK_HANDLER - FIRST_RESERVED], "handler");
    EXPECT_STREQ(luaX_tokens[TK_SAY - FIRST_RESERVED], "::");
    EXPECT_STREQ(luaX_tokens[TK_NE - FIRST_RESERVED], "~=");
    EXPECT_STREQ(luaX_tokens[TK_EOS - FIRST_RESERVED], "<eof>");
    EXPECT_EQ(luaX_tokens[NUM_TOKENS], nullptr);
    EXPECT_EQ(TK_WHILE, 277);
    EXPECT_EQ(TK_SAY, 280);
    EXPECT_EQ(TK_EOS, 290);
    EXPECT_EQ(NUM_RESERVED, 24);
    for (int i = 0; i < NUM_RESERVED; i++)
        EXPECT_LE(std::strlen(luaX_tokens[i]), 8u);
}

TEST_F(LstringTest, TableDoublesWhenMoreThanThreeQuartersFull)
{
    // Three quarters of the slots (two per unit) fill the table; the next
    // string doubles it.
    int size = g()->strt.size;
    int i = 0;
    for (; g()->strt.nuse < static_cast<lu_int32>(size / 2 * 3); i++)
        str_new(L, ("s" + std::to_string(i)).c_str());
    EXPECT_EQ(g()->strt.size, size);
    str_new(L, ("s" + std::to_string(i)).c_str());
    EXPECT_EQ(g()->strt.size, 2 * size);
    // Every string is still found after the rehash.
    EXPECT_EQ(str_new(L, "s0"), str_new(L, "s0"));
    lu_int32 nuse = g()->strt.nuse;
    str_new(L, "s1");
    EXPECT_EQ(g()->strt.nuse, nuse);
}

TEST_F(LstringTest, EveryStringIsFoundAfterTheTableDoublesAndHalves)
{
    // Several doublings, then halvings back: a string missed by a rehash
    // would come back as a new object and raise the count.
    std::vector<StringObject *> made;
    for (int i = 0; i < 5000; i++)
        made.push_back(str_new(L, ("r" + std::to_string(i)).c_str()));
    lu_int32 nuse = g()->strt.nuse;
    auto allFound = [&](const char *when) {
        for (size_t i = 0; i < made.size(); i++)
            ASSERT_EQ(str_new(L, ("r" + std::to_string(i)).c_str()), made[i]) << when << " " << i;
        EXPECT_EQ(g()->strt.nuse, nuse) << when;
    };
    allFound("grown");
    int size = g()->strt.size;
    str_resize(L, 4 * size);
    allFound("doubled twice");
    for (int s = 2 * size; s >= size; s /= 2) {
        str_resize(L, s);
        allFound("halved");
    }
}

TEST_F(LstringTest, TheNewestStringsAreFoundWhileTheirSlotsArePending)
{
    // Each new string is interned again at once and again after every later
    // one until long after its slot has been written, with the table
    // growing on the way; and no interned string's hash is ever said to be
    // absent (a concatenation would then add its key to a table twice).
    lu_int32 nuse = g()->strt.nuse;
    std::vector<StringObject *> made;
    for (int i = 0; i < 200; i++) {
        made.push_back(str_new(L, ("p" + std::to_string(i)).c_str()));
        for (int j = i > 3 * STRING_PENDING ? i - 3 * STRING_PENDING : 0; j <= i; j++)
            ASSERT_EQ(str_new(L, ("p" + std::to_string(j)).c_str()), made[j]) << i << " " << j;
        for (int j = 0; j <= i; j++)
            ASSERT_FALSE(str_absent(&g()->strt, made[j]->hashvalue)) << i << " " << j;
    }
    EXPECT_EQ(g()->strt.nuse, nuse + 200);
    // A table this empty leaves most homes free: those hashes are absent.
    int absent = 0;
    for (lu_int32 h = 0; h < 1000; h++)
        absent += str_absent(&g()->strt, h * 0x9E3779B9u) ? 1 : 0;
    EXPECT_GT(absent, 0);
}

TEST_F(LstringTest, UserdataFollowTheMainThread)
{
    TableObject *env = hvalue(gt(L));
    UserdataObject *u = str_new_userdata(L, 24, env);
    EXPECT_EQ(L->gch.next, obj2gco(u));
    EXPECT_EQ(u->length, 24u);
    EXPECT_EQ(u->env, env);
    EXPECT_EQ(u->metatable, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(getudata(u)) % 16, 0u);
    std::memset(getudata(u), 0xAB, 24);
}

} // namespace
