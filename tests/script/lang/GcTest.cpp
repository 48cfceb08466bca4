#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ScriptRun.h"
#include "script/lang/ldo.h"
#include "script/lang/lfunc.h"
#include "script/lang/lgc.h"
#include "script/lang/lstring.h"
#include "script/lang/ltable.h"

namespace {

// Payload size of the test's boxes: no other block of the runtime has the
// size of a box, so live boxes can be counted in the allocator.
constexpr size_t BOX_PAYLOAD = 777;

// Userdata whose finalizers ran, in order (natives called by scripts hold
// nothing with a destructor in their frames).
std::vector<void *> g_finalized;

int Collect(lua_State *L)
{
    gc_full(L);
    return 0;
}

// count(t): the entries of t.
int Count(lua_State *L)
{
    int n = 0;
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
        n++;
        lua_settop(L, -2);
    }
    lua_pushinteger(L, n);
    return 1;
}

// box([mt]): a userdata of BOX_PAYLOAD bytes with an optional metatable.
int Box(lua_State *L)
{
    bool hasMeta = lua_gettop(L) >= 1;
    lua_newuserdata(L, BOX_PAYLOAD);
    if (hasMeta) {
        lua_pushvalue(L, 1);
        lua_setmetatable(L, -2);
    }
    return 1;
}

int RecordGc(lua_State *L)
{
    g_finalized.push_back(lua_touserdata(L, 1));
    return 0;
}

int FailingGc(lua_State *L)
{
    g_finalized.push_back(lua_touserdata(L, 1));
    lua_pushliteral(L, "finalizer failed");
    return lua_error(L);
}

// Keeps the userdata reachable again through the global "saved".
int ResurrectingGc(lua_State *L)
{
    g_finalized.push_back(lua_touserdata(L, 1));
    lua_pushvalue(L, 1);
    lua_setfield(L, LUA_GLOBALSINDEX, "saved");
    return 0;
}

// The first call runs a whole collection from inside the collector.
int CollectingGc(lua_State *L)
{
    g_finalized.push_back(lua_touserdata(L, 1));
    if (g_finalized.size() == 1)
        gc_full(L);
    return 0;
}

class GcTest : public ScriptRunTest {
protected:
    void SetUp() override
    {
        ScriptRunTest::SetUp();
        g_finalized.clear();
        lua_register(L, "collect", Collect);
        lua_register(L, "count", Count);
        lua_register(L, "box", Box);
        lua_register(L, "recordgc", RecordGc);
        lua_register(L, "failinggc", FailingGc);
        lua_register(L, "resurrectinggc", ResurrectingGc);
        lua_register(L, "collectinggc", CollectingGc);
    }

    int FullGc()
    {
        return RunProtected(L, [this] { gc_full(L); });
    }

    // Single steps until the collector is in `phase` (at most `limit`).
    void StepUntil(int phase, int limit = 100000)
    {
        int status = RunProtected(L, [&] {
            while (g()->gcstate != phase && limit-- > 0)
                gc_single_step(L);
        });
        ASSERT_EQ(status, 0);
        ASSERT_EQ(g()->gcstate, phase);
    }

    size_t LiveBlocks(size_t size) const
    {
        size_t n = 0;
        for (const auto &block : alloc.live)
            n += block.second == size ? 1 : 0;
        return n;
    }
    // 300 unreachable tables, made with automatic steps stopped; the next
    // collection resets the threshold.
    void MakeGarbage()
    {
        ASSERT_EQ(FullGc(), 0);
        g()->GCthreshold = GCTHRESHOLD_STOPPED;
        ASSERT_EQ(Run("for i = 1, 300 do local t = {i} end"), "");
    }

    size_t LiveBoxes() const { return LiveBlocks(sizeof(UserdataObject) + BOX_PAYLOAD); }

    // The interned string with this text, found without interning it.
    StringObject *FindString(const char *text)
    {
        size_t l = std::strlen(text);
        str_write_pending(&g()->strt);
        for (int i = 0; i < 2 * g()->strt.size; i++) {
            StringObject *ts = str_slot_string(g()->strt.slots[i]);
            if (ts != nullptr && ts->length == l && std::memcmp(getstr(ts), text, l) == 0)
                return ts;
        }
        return nullptr;
    }

    // Every interned string sits in the probe run of its home slot (no empty
    // slot between them), every slot and control byte carry its key bits,
    // the bits of the used slots are set, and the count is right.
    bool StringTableIsConsistent()
    {
        str_write_pending(&g()->strt);
        size_t mask = 2 * static_cast<size_t>(g()->strt.size) - 1;
        lu_int32 used = 0;
        for (size_t j = 0; j <= mask; j++) {
            if (str_slot_used(&g()->strt, j) != (g()->strt.slots[j] != 0))
                return false;
            if (g()->strt.slots[j] == 0) {
                if (g()->strt.ctrl[j] != 0)
                    return false;
                continue;
            }
            lu_int32 key = str_table_key(str_slot_string(g()->strt.slots[j])->hashvalue);
            if (g()->strt.ctrl[j] != str_ctrl_byte(key) ||
                str_slot_hash_bits(g()->strt.slots[j], g()->strt.ctrl[j]) != (key & (STRING_SLOT_HASH_LIMIT - 1)))
                return false;
            used++;
            for (size_t k = key & mask; k != j; k = (k + 1) & mask) {
                if (g()->strt.slots[k] == 0)
                    return false;
            }
        }
        return used == g()->strt.nuse;
    }

    // The value of a global, pushed and popped; only for reading its object.
    GcObject *Global(const char *name)
    {
        lua_getfield(L, LUA_GLOBALSINDEX, name);
        GcObject *o = iscollectable(L->top - 1) ? gcvalue(L->top - 1) : nullptr;
        lua_settop(L, -2);
        return o;
    }
};

// ---- weak tables ----

struct WeakCase {
    const char *mode;
    const char *table; // the constructor of the weak table
    const char *store; // a statement filling t
    int kept;          // entries left after a collection
};

TEST_F(GcTest, WeakTablesLoseOnlyEntriesWhoseObjectsWentAway)
{
    const WeakCase cases[] = {
        {"k", "{}", "t[{}] = 1", 0},
        {"k", "{}", "t[anchor] = {}", 1}, // a reachable key keeps its value
        {"k", "{}", "t['s'] = {}", 1},    // strings are never weak
        {"k", "{}", "t[1] = {}", 1},
        {"v", "{}", "t['s'] = {}", 0},
        {"v", "{}", "t['s'] = 'text'", 1},
        {"v", "{}", "t[{}] = 'text'", 1},
        {"v", "{}", "t[2] = {}", 0},
        {"v", "{ {}, 'x', anchor, {} }", "", 2}, // array part
        {"kv", "{}", "t[{}] = 'text'", 0},
        {"kv", "{}", "t['s'] = {}", 0},
        {"kv", "{}", "t['s'] = 'text'", 1},
        {"kv", "{}", "t[anchor] = anchor", 1},
        {"", "{}", "t[{}] = {}", 1},
        {"x", "{}", "t[{}] = {}", 1},
        // A userdata kept only for its finalizer: gone as a value at once, but
        // as a key it stays until the cycle after its finalizer.
        {"v", "{}", "t['u'] = box(gcmt)", 0},
        {"k", "{}", "t[box(gcmt)] = 1", 1},
    };
    Run("global anchor, gcmt\nanchor = {} gcmt = {__gc = recordgc}");
    for (const WeakCase &c : cases) {
        char source[512];
        std::snprintf(source, sizeof(source),
                      "local t = setmetatable(%s, {__mode = '%s'})\n%s\ncollect()\nreturn count(t)", c.table, c.mode,
                      c.store);
        EXPECT_EQ(Run(source), std::to_string(c.kept)) << c.mode << ": " << c.store;
    }
}

TEST_F(GcTest, WeakKeysGoOneByOneAsTheyBecomeUnreachable)
{
    EXPECT_EQ(Run("local t = setmetatable({}, {__mode = 'k'})\n"
                  "local k1, k2 = {}, {}\n"
                  "t[k1] = {'one'} t[k2] = {'two'}\n"
                  "collect()\n"
                  "local before = count(t)\n"
                  "k2 = nil\n"
                  "collect()\n"
                  "return before, count(t), t[k1][1]"),
              "2, 1, one");
}

TEST_F(GcTest, AFinalizedUserdataKeyLeavesItsWeakTableOneCycleLater)
{
    EXPECT_EQ(Run("global weak\nweak = setmetatable({}, {__mode = 'k'})\n"
                  "weak[box({__gc = recordgc})] = 1\n"
                  "collect()\n"
                  "local n1 = count(weak)\n"
                  "collect()\n"
                  "return n1, count(weak)"),
              "1, 0");
    EXPECT_EQ(g_finalized.size(), 1u);
}

// ---- finalizers ----

TEST_F(GcTest, AFinalizerRunsOnceAndTheNextCycleFreesTheUserdata)
{
    ASSERT_EQ(Run("box({__gc = recordgc})"), "");
    ASSERT_EQ(FullGc(), 0);
    EXPECT_EQ(g_finalized.size(), 1u);
    EXPECT_EQ(LiveBoxes(), 1u); // back among the objects until the next cycle
    ASSERT_EQ(FullGc(), 0);
    EXPECT_EQ(g_finalized.size(), 1u);
    EXPECT_EQ(LiveBoxes(), 0u);
}

TEST_F(GcTest, AResurrectedUserdataIsNeverFinalizedAgain)
{
    ASSERT_EQ(Run("box({__gc = resurrectinggc})"), "");
    ASSERT_EQ(FullGc(), 0);
    ASSERT_EQ(g_finalized.size(), 1u);
    void *first = g_finalized[0];
    ASSERT_EQ(FullGc(), 0);
    EXPECT_EQ(LiveBoxes(), 1u);
    ASSERT_EQ(Run("return saved ~= nil"), "true");
    Close(); // the close path skips it too
    EXPECT_EQ(g_finalized, std::vector<void *>{first});
}

TEST_F(GcTest, AUserdataWithoutFinalizerIsFreedInTheSameCycle)
{
    ASSERT_EQ(Run("global plain\nplain = {} box(plain)"), "");
    ASSERT_EQ(LiveBoxes(), 1u);
    ASSERT_EQ(FullGc(), 0);
    EXPECT_EQ(LiveBoxes(), 0u);
    EXPECT_TRUE(g_finalized.empty());
}

TEST_F(GcTest, AFinalizerAddedAfterTheAtomicPhaseNeverRuns)
{
    ASSERT_EQ(Run("global late\nlate = {} box(late)"), "");
    ASSERT_EQ(FullGc(), 0); // settle what the run left
    ASSERT_EQ(Run("box(late)"), "");
    StepUntil(GCSsweepstring); // judged unreachable, marked finalized
    ASSERT_EQ(Run("late.__gc = recordgc"), "");
    ASSERT_EQ(FullGc(), 0);
    EXPECT_EQ(LiveBoxes(), 0u);
    EXPECT_TRUE(g_finalized.empty());
}

TEST_F(GcTest, AFinalizerAddedWhileTheUserdataIsReachableRuns)
{
    ASSERT_EQ(Run("global mt, kept\nmt = {} kept = box(mt)"), "");
    ASSERT_EQ(FullGc(), 0);
    ASSERT_EQ(Run("mt.__gc = recordgc kept = nil"), "");
    ASSERT_EQ(FullGc(), 0);
    EXPECT_EQ(g_finalized.size(), 1u);
}

TEST_F(GcTest, AFailingFinalizerRaisesAndRestoresHooksAndThreshold)
{
    ASSERT_EQ(Run("box({__gc = failinggc})"), "");
    lu_mem threshold = g()->GCthreshold;
    int status = FullGc();
    ASSERT_EQ(status, LUA_ERRRUN);
    EXPECT_EQ(PopMessage(L), "finalizer failed");
    EXPECT_EQ(L->allowhook, 1);
    EXPECT_EQ(g()->GCthreshold, threshold);
    EXPECT_EQ(g()->gcstate, GCSfinalize);
    // Finalized once: the next collection only frees it.
    ASSERT_EQ(FullGc(), 0);
    EXPECT_EQ(g_finalized.size(), 1u);
    EXPECT_EQ(LiveBoxes(), 0u);
}

TEST_F(GcTest, CloseRunsEveryPendingFinalizerOnceDespiteErrors)
{
    ASSERT_EQ(Run("global keep\nkeep = {}\n"
                  "local good, bad = {__gc = recordgc}, {__gc = failinggc}\n"
                  "for i = 1, 6 do keep[i] = box(i % 2 == 0 and bad or good) end"),
              "");
    std::vector<void *> boxes;
    for (int i = 1; i <= 6; i++) {
        lua_getfield(L, LUA_GLOBALSINDEX, "keep");
        lua_rawgeti(L, -1, i);
        boxes.push_back(lua_touserdata(L, -1));
        lua_settop(L, 0);
    }
    Close();
    std::vector<void *> sorted = g_finalized;
    std::sort(sorted.begin(), sorted.end());
    std::sort(boxes.begin(), boxes.end());
    EXPECT_EQ(sorted, boxes); // each exactly once; TearDown checks every byte
}

TEST_F(GcTest, CloseDuringTheSweepOfTheUserdataFinishesTheSweepFirst)
{
    ASSERT_EQ(Run("global keep\nkeep = {}\n"
                  "local mt = {__gc = collectinggc}\n"
                  "for i = 1, 100 do keep[i] = box(mt) end\n"
                  "for i = 1, 100 do local garbage = {} end"),
              "");
    ASSERT_EQ(FullGc(), 0);
    ASSERT_EQ(Run("for i = 1, 100 do local garbage = {} end"), "");
    // Stop with the sweep position inside the userdata that close moves away.
    int status = RunProtected(L, [&] {
        for (int i = 0; i < 100000; i++) {
            GlobalState *gs = G(L);
            if (gs->gcstate == GCSsweep && *gs->sweepgc != nullptr && (*gs->sweepgc)->tt == LUA_TUSERDATA &&
                gs->sweepgc != &gs->mainthread->gch.next)
                break;
            gc_single_step(L);
        }
    });
    ASSERT_EQ(status, 0);
    ASSERT_EQ(g()->gcstate, GCSsweep);
    Close();
    EXPECT_EQ(g_finalized.size(), 100u);
}

// ---- revival ----

TEST_F(GcTest, AStringJudgedDeadIsRevivedWhenInternedAgain)
{
    ASSERT_EQ(RunProtected(L, [this] { str_new(L, "revive me"); }), 0);
    StepUntil(GCSsweepstring);
    StringObject *s = FindString("revive me");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(gc_isdead(g(), obj2gco(s)));
    StringObject *again = nullptr;
    ASSERT_EQ(RunProtected(L, [&] { again = str_new(L, "revive me"); }), 0);
    EXPECT_EQ(again, s);
    EXPECT_FALSE(gc_isdead(g(), obj2gco(s)));
    ASSERT_EQ(FullGc(), 0); // finishes this sweep, then collects it for real
    EXPECT_EQ(FindString("revive me"), nullptr);
}

TEST_F(GcTest, AStringLeftDeadIsFreedByTheSweep)
{
    ASSERT_EQ(RunProtected(L, [this] { str_new(L, "let me go"); }), 0);
    StepUntil(GCSsweepstring);
    ASSERT_NE(FindString("let me go"), nullptr);
    StepUntil(GCSsweep);
    EXPECT_EQ(FindString("let me go"), nullptr);
}

TEST_F(GcTest, TheStringTableGrowingInTheMiddleOfItsSweepLosesNoString)
{
    // Live and dead strings mixed in a small table, so that freeing the dead
    // ones moves live ones back along their probe runs, across the end too.
    ASSERT_EQ(Run("global keep\nkeep = {}\nfor i = 1, 400 do keep[i] = 'keep' .. i end"), "");
    ASSERT_EQ(RunProtected(L, [this] {
                  for (int i = 0; i < 400; i++)
                      str_new(L, ("dead" + std::to_string(i)).c_str());
              }),
              0);
    StepUntil(GCSsweepstring);
    for (int i = 0; i < 5; i++)
        gc_single_step(L);
    ASSERT_EQ(g()->gcstate, GCSsweepstring);
    int size = g()->strt.size;
    // More new strings than the deferred growth allows: the table grows now.
    ASSERT_EQ(RunProtected(L, [&] {
                  for (int i = 0; i < size; i++)
                      str_new(L, ("new" + std::to_string(i)).c_str());
              }),
              0);
    EXPECT_GT(g()->strt.size, size);
    EXPECT_TRUE(StringTableIsConsistent());
    StepUntil(GCSsweep);
    EXPECT_TRUE(StringTableIsConsistent());
    for (int i = 0; i < 400; i++) {
        EXPECT_EQ(FindString(("dead" + std::to_string(i)).c_str()), nullptr) << i;
        StringObject *kept = FindString(("keep" + std::to_string(i + 1)).c_str());
        ASSERT_NE(kept, nullptr) << i;
        EXPECT_FALSE(gc_isdead(g(), obj2gco(kept)));
    }
    for (int i = 0; i < size; i++)
        EXPECT_NE(FindString(("new" + std::to_string(i)).c_str()), nullptr) << i;
    // Interning again finds the same strings through their probe runs.
    lu_int32 nuse = g()->strt.nuse;
    ASSERT_EQ(RunProtected(L, [this] {
                  for (int i = 0; i < 400; i++) {
                      std::string text = "keep" + std::to_string(i + 1);
                      EXPECT_EQ(str_new(L, text.c_str()), FindString(text.c_str()));
                  }
              }),
              0);
    EXPECT_EQ(g()->strt.nuse, nuse);
    ASSERT_EQ(FullGc(), 0);
    EXPECT_TRUE(StringTableIsConsistent());
}

TEST_F(GcTest, AnOpenUpvalueJudgedDeadIsRevivedWhenFoundAgain)
{
    lua_pushnumber(L, 7);
    StkId slot = L->top - 1;
    UpvalueObject *uv = nullptr;
    ASSERT_EQ(RunProtected(L, [&] { uv = func_find_upval(L, slot); }), 0);
    StepUntil(GCSsweepstring); // nothing refers to it: judged dead
    EXPECT_TRUE(gc_isdead(g(), obj2gco(uv)));
    UpvalueObject *again = nullptr;
    ASSERT_EQ(RunProtected(L, [&] { again = func_find_upval(L, slot); }), 0);
    EXPECT_EQ(again, uv);
    StepUntil(GCSpause); // the sweep of the thread's open upvalues keeps it
    ASSERT_EQ(L->openupval, obj2gco(uv));
    EXPECT_EQ(nvalue(uv->v), 7);
    func_close(L, slot);
    lua_settop(L, 0);
}

TEST_F(GcTest, AnOpenUpvalueLeftDeadIsFreedWithItsThreadSwept)
{
    lua_pushnumber(L, 7);
    ASSERT_EQ(RunProtected(L, [&] { func_find_upval(L, L->top - 1); }), 0);
    ASSERT_NE(L->openupval, nullptr);
    StepUntil(GCSsweepstring);
    StepUntil(GCSpause);
    EXPECT_EQ(L->openupval, nullptr);
    EXPECT_EQ(g()->uvhead.u.l.next, &g()->uvhead);
    lua_settop(L, 0);
}

// ---- barriers ----

TEST_F(GcTest, TheBackwardBarrierKeepsAValueStoredIntoABlackTable)
{
    ASSERT_EQ(Run("global holder\nholder = {}"), "");
    TableObject *holder = gco2h(Global("holder"));
    StepUntil(GCSpropagate);
    ASSERT_EQ(RunProtected(L, [&] {
                  while (!isblack(obj2gco(holder)))
                      gc_single_step(L);
              }),
              0);
    ASSERT_EQ(g()->gcstate, GCSpropagate);
    // A table of a size nothing else has, stored without any other reference.
    constexpr int slots = 333;
    ASSERT_EQ(RunProtected(L, [&] {
                  TableObject *fresh = tbl_new(L, slots, 0);
                  TaggedValue v;
                  sethvalue(L, &v, fresh);
                  setobj2t(L, tbl_setnum(L, holder, 1), &v);
                  gc_barrier_table(L, holder, &v);
              }),
              0);
    EXPECT_TRUE(isgray(obj2gco(holder)));
    EXPECT_EQ(g()->grayagain, obj2gco(holder));
    ASSERT_EQ(FullGc(), 0);
    EXPECT_EQ(LiveBlocks(slots * sizeof(TaggedValue)), 1u);
    EXPECT_EQ(Run("return #holder[1]"), "0");
}

// A new string key needs no second traversal of a big table: while marking,
// the string is marked and the table stays black; while sweeping, the table
// goes back to gray as for any other object.
TEST_F(GcTest, ANewStringKeyInABlackTableIsMarkedWhileMarkingAndGraysTheTableWhileSweeping)
{
    ASSERT_EQ(Run("global holder\nholder = {}"), "");
    TableObject *holder = gco2h(Global("holder"));
    auto storeKey = [&](const char *text) {
        StringObject *key = nullptr;
        EXPECT_EQ(RunProtected(L, [&] {
                      key = str_new(L, text);
                      TaggedValue k;
                      setsvalue(L, &k, key);
                      TaggedValue v;
                      setnvalue(&v, 1);
                      setobj2t(L, tbl_set(L, holder, &k), &v); // the barrier is the store's
                  }),
                  0);
        return key;
    };
    StepUntil(GCSpropagate);
    ASSERT_EQ(RunProtected(L, [&] {
                  while (!isblack(obj2gco(holder)))
                      gc_single_step(L);
              }),
              0);
    StringObject *marked = storeKey("stored while marking");
    EXPECT_FALSE(iswhite(obj2gco(marked)));
    EXPECT_TRUE(isblack(obj2gco(holder)));
    EXPECT_NE(g()->grayagain, obj2gco(holder));

    StepUntil(GCSsweepstring);
    ASSERT_TRUE(isblack(obj2gco(holder)));
    StringObject *late = storeKey("stored while sweeping");
    EXPECT_TRUE(isgray(obj2gco(holder)));
    EXPECT_FALSE(gc_isdead(g(), obj2gco(late)));
    ASSERT_EQ(FullGc(), 0);
    ASSERT_EQ(FullGc(), 0);
    EXPECT_EQ(Run("local a = 'stored while ' return holder[a .. 'marking'], holder[a .. 'sweeping']"), "1, 1");
}

// Keys found through a concatenation in the middle of a string sweep are
// the table's own live strings: none is freed under the script.
TEST_F(GcTest, ConcatenatedKeysFoundWhileSweepingStringsStayAlive)
{
    ASSERT_EQ(Run("global t\nt = {}\nfor i = 1, 500 do t['k' .. i] = i end"), "");
    StepUntil(GCSsweepstring);
    ASSERT_EQ(RunProtected(L, [&] { for (int i = 0; i < 3 && g()->gcstate == GCSsweepstring; i++) gc_single_step(L); }), 0);
    EXPECT_EQ(Run("local s = 0 for i = 1, 500 do s = s + t['k' .. i] t['k' .. i] = i end return s"), "125250");
    ASSERT_EQ(FullGc(), 0);
    EXPECT_EQ(Run("local s = 0 for i = 1, 500 do s = s + t['k' .. i] end return s"), "125250");
}

// New keys made by a concatenation go into the table before the store that
// uses them, unless a collector step comes in between: with small steps all
// through, every store, deletion and re-store still lands once.
TEST_F(GcTest, ConcatenatedKeysStoredBetweenCollectorStepsLandOnce)
{
    g()->gcpause = 100;
    g()->gcstepmul = 20;
    EXPECT_EQ(Run("local t = {}\n"
                  "for i = 1, 5000 do t['n' .. i] = i end\n"
                  "for i = 1, 5000, 2 do t['n' .. i] = nil end\n"
                  "for i = 1, 5000, 4 do t['n' .. i] = -i end\n"
                  "local s = 0 for i = 1, 5000 do s = s + (t['n' .. i] or 0) end\n"
                  "return count(t), s, t.n2, t.n5, t.n3"),
              "3750, 3128750, 2, -5, nil");
}

TEST_F(GcTest, TheForwardBarrierMarksInPropagateAndWhitensWhileSweeping)
{
    UpvalueObject *uv = nullptr;
    ASSERT_EQ(RunProtected(L, [&] { uv = func_new_upval(L); }), 0);
    setgcvalue(L, L->top, obj2gco(uv), LUA_TUPVAL); // anchored on the stack
    L->top++;
    StepUntil(GCSpropagate);
    ASSERT_EQ(RunProtected(L, [&] {
                  while (g()->gray != nullptr)
                      gc_single_step(L);
              }),
              0);
    ASSERT_TRUE(isblack(obj2gco(uv)));
    StringObject *s = nullptr;
    ASSERT_EQ(RunProtected(L, [&] { s = str_new(L, "stored late"); }), 0);
    ASSERT_TRUE(iswhite(obj2gco(s)));
    setsvalue(L, uv->v, s);
    gc_barrier(L, obj2gco(uv), uv->v);
    EXPECT_FALSE(iswhite(obj2gco(s)));

    StepUntil(GCSsweepstring);
    // Black objects not yet swept: a store now whitens the holder instead.
    ASSERT_TRUE(isblack(obj2gco(uv)));
    TableObject *t = nullptr;
    ASSERT_EQ(RunProtected(L, [&] { t = tbl_new(L, 0, 0); }), 0);
    sethvalue(L, uv->v, t);
    gc_barrier(L, obj2gco(uv), uv->v);
    EXPECT_TRUE(iswhite(obj2gco(uv)));
    EXPECT_FALSE(gc_isdead(g(), obj2gco(uv)));
    ASSERT_EQ(FullGc(), 0);
    EXPECT_TRUE(ttistable(uv->v));
    lua_settop(L, 0);
}

TEST_F(GcTest, IncrementalCyclesInterleavedWithMutationLoseNothing)
{
    g()->gcpause = 100; // a new cycle as soon as one ends
    g()->gcstepmul = 20; // small steps between many stores
    std::string out = Run("local list = nil\n"
                          "local n = 0\n"
                          "local last\n"
                          "local function bump() n = n + 1 last = {n} end\n"
                          "local holder = {}\n"
                          "for i = 1, 3000 do\n"
                          "  list = {value = i, next = list}\n"
                          "  holder[i % 7] = {i}\n"
                          "  local c = i .. ''\n"
                          "  bump()\n"
                          "  if i % 100 == 0 then local box = box({}) holder.box = box end\n"
                          "end\n"
                          "local sum = 0\n"
                          "while list do sum = sum + list.value list = list.next end\n"
                          "return sum, n, last[1], holder[0][1], holder[6][1]");
    EXPECT_EQ(out, "4501500, 3000, 3000, 2996, 2995");
}

// ---- pacing and accounting ----

TEST_F(GcTest, AFullCollectionLeavesOnlyLiveBytesCounted)
{
    ASSERT_EQ(Run("for i = 1, 200 do local t = {i, i .. 'x'} end global kept kept = {1, 2, 3}"), "");
    lu_mem before = g()->totalbytes;
    ASSERT_EQ(FullGc(), 0);
    EXPECT_LT(g()->totalbytes, before);
    EXPECT_EQ(g()->totalbytes, alloc.liveBytes);
    EXPECT_EQ(g()->estimate, g()->totalbytes);
    EXPECT_EQ(g()->gcstate, GCSpause);
    EXPECT_EQ(g()->GCthreshold, (g()->estimate / 100) * 200);
    EXPECT_EQ(Run("return kept[3]"), "3");
}

TEST_F(GcTest, AStepMultiplierOfZeroFinishesACycleInOneStep)
{
    ASSERT_EQ(Run("global keep\nkeep = {} for i = 1, 300 do keep[i] = {i} end"), "");
    MakeGarbage();
    ASSERT_EQ(g()->gcstate, GCSpause);
    // With the default multiplier one step does not finish the cycle ...
    ASSERT_EQ(RunProtected(L, [this] { gc_step(L); }), 0);
    EXPECT_NE(g()->gcstate, GCSpause);
    ASSERT_EQ(FullGc(), 0);
    MakeGarbage();
    lu_mem before = g()->totalbytes;
    // ... with none, it does.
    g()->gcstepmul = 0;
    ASSERT_EQ(RunProtected(L, [this] { gc_step(L); }), 0);
    EXPECT_EQ(g()->gcstate, GCSpause);
    EXPECT_LT(g()->totalbytes, before);
    EXPECT_EQ(g()->GCthreshold, (g()->estimate / 100) * g()->gcpause);
}

TEST_F(GcTest, StepsPaceTheThresholdByTheirDebt)
{
    ASSERT_EQ(Run("global keep\nkeep = {} for i = 1, 300 do keep[i] = {i} end"), "");
    ASSERT_EQ(FullGc(), 0);
    g()->GCthreshold = g()->totalbytes;
    ASSERT_EQ(RunProtected(L, [this] { gc_step(L); }), 0);
    ASSERT_NE(g()->gcstate, GCSpause);
    EXPECT_EQ(g()->gcdept, 0u);
    EXPECT_EQ(g()->GCthreshold, g()->totalbytes + 1024);
    // Owing more than a step's worth: the next allocation steps again.
    g()->GCthreshold = g()->totalbytes - 3000;
    ASSERT_EQ(RunProtected(L, [this] { gc_step(L); }), 0);
    ASSERT_NE(g()->gcstate, GCSpause);
    EXPECT_EQ(g()->gcdept, 3000u - 1024u);
    EXPECT_EQ(g()->GCthreshold, g()->totalbytes);
}

// A step's string sweep counts every table unit as one single step would:
// the units a step takes follow from its limit alone, dead strings go, and
// a step that reaches the table's end goes on with the object list.
TEST_F(GcTest, AStepSweepsAsManyStringUnitsAsItsLimitPays)
{
    // More objects than one list step sweeps.
    ASSERT_EQ(Run("global keep, tables\nkeep, tables = {}, {}\n"
                  "for i = 1, 200 do keep[i] = 'k' .. i tables[i] = {} end"), "");
    ASSERT_EQ(FullGc(), 0);
    g()->GCthreshold = GCTHRESHOLD_STOPPED;
    ASSERT_EQ(Run("for i = 1, 200 do local s = 'dead' .. i end keep = nil"), "");
    StepUntil(GCSsweepstring);
    ASSERT_GT(g()->strt.size, 8);
    g()->gcstepmul = 5; // a limit of five units; the unit count is a power of 2
    lu_int32 before = g()->strt.nuse;
    while (g()->sweepstrgc + 5 < g()->strt.size) {
        int from = g()->sweepstrgc;
        ASSERT_EQ(RunProtected(L, [this] { gc_step(L); }), 0);
        ASSERT_EQ(g()->sweepstrgc, from + 5);
        ASSERT_EQ(g()->gcstate, GCSsweepstring);
    }
    ASSERT_EQ(RunProtected(L, [this] { gc_step(L); }), 0);
    EXPECT_EQ(g()->gcstate, GCSsweep);
    EXPECT_NE(g()->sweepgc, &g()->rootgc); // the rest of the limit swept objects
    EXPECT_LT(g()->strt.nuse, before - 300);
    ASSERT_EQ(FullGc(), 0);
    EXPECT_EQ(g()->totalbytes, alloc.liveBytes);
}

TEST_F(GcTest, AStepRequestRunsAtLeastOneStepAndReportsTheEndOfACycle)
{
    ASSERT_EQ(Run("global keep\nkeep = {} for i = 1, 300 do keep[i] = {i} end"), "");
    ASSERT_EQ(FullGc(), 0);
    int result = -1;
    ASSERT_EQ(RunProtected(L, [&] { result = gc_step_request(L, 0); }), 0);
    EXPECT_EQ(result, 0);
    EXPECT_NE(g()->gcstate, GCSpause);
    ASSERT_EQ(RunProtected(L, [&] { result = gc_step_request(L, 1 << 20); }), 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(g()->gcstate, GCSpause);
}

TEST_F(GcTest, AFullCollectionInTheMiddleOfMarkingDiscardsTheMarks)
{
    ASSERT_EQ(Run("global kept\nkept = {box()} box()"), "");
    ASSERT_EQ(LiveBoxes(), 2u);
    StepUntil(GCSpropagate);
    ASSERT_EQ(RunProtected(L, [this] { gc_single_step(L); }), 0);
    ASSERT_EQ(FullGc(), 0);
    EXPECT_EQ(LiveBoxes(), 1u);
    EXPECT_EQ(g()->totalbytes, alloc.liveBytes);
}

// A buffer that grew before the first cycle ever ended is halved while the
// estimate is still 0: the estimate stops at 0. (A full collection from the
// pause sweeps twice: once to discard the marks, once for its own cycle.)
TEST_F(GcTest, FreeingBeyondAnOldEstimateLeavesItAtZero)
{
    ASSERT_EQ(Run("local s = 'x' for i = 1, 10 do s = s .. s end"), "");
    ASSERT_EQ(g()->estimate, 0u);
    ASSERT_GT(g()->buff.capacity, 64u);
    size_t capacity = g()->buff.capacity;
    ASSERT_EQ(FullGc(), 0);
    EXPECT_EQ(g()->buff.capacity, capacity / 4);
    EXPECT_EQ(g()->gcstate, GCSpause);
    EXPECT_EQ(g()->estimate, g()->totalbytes);
}

// ---- shrinking ----

TEST_F(GcTest, EachTraversalHalvesAMostlyUnusedStackAndRecordArray)
{
    lua_State *co = lua_newthread(L);
    lua_setfield(L, LUA_REGISTRYINDEX, "co");
    ASSERT_EQ(RunProtected(L, [&] {
                  luaD_reallocstack(co, 1000 - 1 - EXTRA_STACK);
                  luaD_reallocCI(co, 64);
              }),
              0);
    ASSERT_EQ(co->stacksize, 1000);
    // A cycle traverses a thread twice: when marking and again in the atomic
    // phase. Halving goes to half the slots plus the extra room.
    const int stacks[] = {266, 83, 83};
    const int records[] = {16, 16, 16};
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(FullGc(), 0);
        EXPECT_EQ(co->stacksize, stacks[i]) << "cycle " << i;
        EXPECT_EQ(co->size_ci, records[i]) << "cycle " << i;
        EXPECT_EQ(co->stack_last, co->stack + co->stacksize - EXTRA_STACK - 1);
    }
}

TEST_F(GcTest, ARecordArrayAboveTheLimitIsLeftAlone)
{
    lua_State *co = lua_newthread(L);
    lua_setfield(L, LUA_REGISTRYINDEX, "co");
    ASSERT_EQ(RunProtected(L, [&] {
                  luaD_reallocstack(co, 1000 - 1 - EXTRA_STACK);
                  luaD_reallocCI(co, LUAI_MAXCALLS + 1);
              }),
              0);
    ASSERT_EQ(FullGc(), 0);
    EXPECT_EQ(co->stacksize, 1000);
    EXPECT_EQ(co->size_ci, LUAI_MAXCALLS + 1);
}

TEST_F(GcTest, ARefusedStackShrinkKeepsTheLargerStack)
{
    lua_State *co = lua_newthread(L);
    lua_setfield(L, LUA_REGISTRYINDEX, "co");
    ASSERT_EQ(RunProtected(L, [&] { luaD_reallocstack(co, 1000 - 1 - EXTRA_STACK); }), 0);
    ASSERT_LE(g()->buff.capacity, 64u);
    alloc.failShrinks = true;
    EXPECT_EQ(FullGc(), 0);
    alloc.failShrinks = false;
    EXPECT_EQ(co->stacksize, 1000);
    EXPECT_EQ(co->errorJmp, nullptr);
    ASSERT_EQ(FullGc(), 0);
    EXPECT_EQ(co->stacksize, 266);
}

TEST_F(GcTest, TheStringTableHalvesWhileUnderAQuarterFull)
{
    ASSERT_EQ(RunProtected(L, [this] {
                  char text[32];
                  for (int i = 0; i < 400; i++) {
                      std::snprintf(text, sizeof(text), "garbage %d", i);
                      str_new(L, text);
                  }
              }),
              0);
    ASSERT_EQ(g()->strt.size, 512);
    // The state's own fixed strings (names of events, reserved words) keep
    // more than a quarter of 128 buckets in use.
    const int sizes[] = {256, 128, 128};
    for (int size : sizes) {
        ASSERT_EQ(FullGc(), 0);
        EXPECT_EQ(g()->strt.size, size);
        EXPECT_LT(g()->strt.nuse, 64u);
    }
}

TEST_F(GcTest, TheConcatenationBufferHalvesAtTheEndOfEachSweepDownTo64Bytes)
{
    ASSERT_EQ(Run("local s = 'x' for i = 1, 8 do s = s .. s end"), "");
    ASSERT_EQ(g()->buff.capacity, 256u);
    ASSERT_EQ(FullGc(), 0); // two sweeps: 128, then 64
    EXPECT_EQ(g()->buff.capacity, 64u);
    ASSERT_EQ(FullGc(), 0);
    EXPECT_EQ(g()->buff.capacity, 64u);
}

// ---- documentation strings ----

TEST_F(GcTest, DocumentationStringsLiveAsLongAsTheirPrototype)
{
    testing::internal::CaptureStdout();
    std::string out = Run("global function f(a \"first param\", b) \"does f\" end");
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(out, "");
    FunctionPrototype *p = gco2cl(Global("f"))->l.p;
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(Run("for i = 1, 200 do local s = i .. 'garbage' end"), "");
        ASSERT_EQ(FullGc(), 0);
    }
    ASSERT_NE(p->docstring, nullptr);
    EXPECT_STREQ(getstr(p->docstring), "does f");
    ASSERT_NE(p->paramdocs, nullptr);
    EXPECT_STREQ(getstr(p->paramdocs[0]), "first param");
    EXPECT_EQ(p->paramdocs[1], nullptr);
    EXPECT_EQ(FindString("does f"), p->docstring);

    ASSERT_EQ(Run("f = nil"), "");
    ASSERT_EQ(FullGc(), 0);
    EXPECT_EQ(FindString("does f"), nullptr);
    EXPECT_EQ(FindString("first param"), nullptr);
}

} // namespace

TEST_F(GcTest, ACollectionWhileAVarargCallMakesItsArgTableLeavesRoomForTheFrame)
{
    // Found by fuzzing: the collector's step for the `arg` table ran after the
    // room for the frame was made, and shrank the stack below it.
    std::string locals;
    for (int i = 1; i < 190; i++)
        locals += (i > 1 ? ", a" : "a") + std::to_string(i);
    lua_gc(L, LUA_GCSETPAUSE, 0);
    EXPECT_EQ(Run("local function deep(n) if n > 0 then return 1 + deep(n - 1) end return 0 end\n"
                  "deep(3000)\n"
                  "local function f(...) local " + locals + " return arg end\n"
                  "local n = 0 for i = 1, 2000 do n = n + f(i).n end return n"),
              "2000");
}
