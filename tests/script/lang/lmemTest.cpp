/*
 * Checks the memory layer under the script state: how arrays grow, which sizes are rejected, which
 * error a refusal raises and whether totalbytes stays true. Failures are provoked through the
 * counting allocator, whose failAt picks the request to refuse, and are caught by RunProtected as
 * a status. The last test builds its own state, so that the byte count can be compared from
 * creation to close.
 */
#include <vector>

#include "ScriptTestState.h"
#include "script/lang/lfunc.h"
#include "script/lang/lmem.h"
#include "script/lang/lstring.h"
#include "script/lang/ltable.h"

namespace {

using LmemTest = ScriptTestState;

TEST_F(LmemTest, GrowDoublesFromFourThenTakesTheLimitThenRaises)
{
    struct Args {
        lua_State *L;
        void *block = nullptr;
        int size = 0;
        int seen[16] = {};
        int nseen = 0;
    } a{L};
    // The loop has no exit of its own; the error raised at the limit ends it. The Args struct lies
    // outside the protected call, so block and size keep their last good values.
    int status = RunProtected(L, [&a] {
        for (;;) {
            a.block = mem_grow(a.L, a.block, &a.size, 1, 200, "too many items");
            a.seen[a.nseen++] = a.size;
        }
    });
    EXPECT_EQ(status, LUA_ERRRUN);
    EXPECT_EQ(PopMessage(L), "too many items");
    // Doubling 128 would give 256, above the limit of 200, so the limit itself is taken. The next
    // call finds no room left and raises.
    EXPECT_EQ(std::vector<int>(a.seen, a.seen + a.nseen), (std::vector<int>{4, 8, 16, 32, 64, 128, 200}));
    EXPECT_EQ(a.size, 200);
    mem_free(L, a.block, 200);
}

TEST_F(LmemTest, GrowKeepsTheCountWhenTheAllocatorRefuses)
{
    struct Args {
        lua_State *L;
        void *block = nullptr;
        int size = 0;
    } a{L};
    ASSERT_EQ(RunProtected(L, [&a] { a.block = mem_grow(a.L, a.block, &a.size, 8, 100, "x"); }), 0);
    // Refuses the very next request, which is the growth from 4 to 8 elements.
    alloc.failAt = alloc.requests + 1;
    EXPECT_EQ(RunProtected(L, [&a] { a.block = mem_grow(a.L, a.block, &a.size, 8, 100, "x"); }), LUA_ERRMEM);
    // The count may change only after the allocation succeeds. The old block of 4 * 8 = 32 bytes
    // is still valid and is freed with that size.
    EXPECT_EQ(a.size, 4);
    mem_free(L, a.block, 4 * 8);
}

TEST_F(LmemTest, VectorSizesAreCheckedAgainstTheLargestBlock)
{
    // (n + 1) * z may not exceed 2^32 - 3; sizes within the limit reach the
    // allocator, which refuses anything above 1 GiB here.
    const struct {
        size_t n;
        size_t z;
        int status;
    } cases[] = {
        {10, 16, 0},
        {4294967292u, 1, LUA_ERRMEM},
        {4294967293u, 1, LUA_ERRRUN},
        {268435454u, 16, LUA_ERRMEM},
        {268435455u, 16, LUA_ERRRUN},
        {SIZE_MAX, 1, LUA_ERRRUN},
        {SIZE_MAX / 16, 16, LUA_ERRRUN},
        {(SIZE_MAX / 16) + 1, 16, LUA_ERRRUN},
    };
    // With z = 16, n = 268435454 gives 268435455 * 16 = 4294967280, which is within the limit; one
    // more gives 4294967296, which is not. The SIZE_MAX rows would wrap to small numbers in a
    // plain (n + 1) * z, so the check must not rely on that product.
    for (const auto &c : cases) {
        struct Args {
            lua_State *L;
            size_t n, z;
            void *block;
        } a{L, c.n, c.z, nullptr};
        int status = RunProtected(L, [&a] { a.block = mem_realloc_vector(a.L, nullptr, 0, a.n, a.z); });
        EXPECT_EQ(status, c.status) << c.n << " x " << c.z;
        if (status == LUA_ERRRUN) {
            EXPECT_EQ(PopMessage(L), "memory allocation error: block too big");
        }
        if (status == 0)
            mem_free(L, a.block, c.n * c.z);
    }
}

TEST_F(LmemTest, RefusedAllocationRaisesTheMemoryError)
{
    alloc.failAt = alloc.requests + 1;
    lu_mem before = g()->totalbytes;
    struct Args {
        lua_State *L;
    } a{L};
    EXPECT_EQ(RunProtected(L, [&a] { tbl_new(a.L, 0, 0); }), LUA_ERRMEM);
    // A refused request must leave the byte count as it was, or the total would drift away from
    // the live blocks.
    EXPECT_EQ(g()->totalbytes, before);
}

TEST(LmemCountTest, TotalBytesMatchTheLiveBlocksAtEveryStep)
{
    CountingAllocator alloc;
    lua_State *L = lua_newstate(CountingAllocator::Alloc, &alloc);
    ASSERT_NE(L, nullptr);
    GlobalState *g = G(L);
    EXPECT_EQ(g->totalbytes, alloc.liveBytes);
    int checks = 0;
    bool mismatch = false;
    // Set once the state exists, because it reads g. It records a mismatch in a flag, so one drift
    // does not print a failure for each later request.
    alloc.observer = [&](void *, size_t, size_t) {
        checks++;
        if (g->totalbytes != alloc.liveBytes)
            mismatch = true;
    };
    struct Args {
        lua_State *L;
    } a{L};
    int status = RunProtected(L, [&a] {
        lua_State *L = a.L;
        TableObject *t = tbl_new(L, 0, 0);
        // Anchors the table on the stack, so that a collection during the allocations below cannot
        // free it.
        sethvalue(L, L->top++, t);
        // String keys and integer keys make both parts of the table grow again and again.
        for (int i = 1; i <= 300; i++) {
            char name[16];
            std::snprintf(name, sizeof(name), "k%d", i);
            setnvalue(tbl_setstr(L, t, str_new(L, name)), i);
            setnvalue(tbl_setnum(L, t, i), i);
        }
        tbl_resize_array(L, t, 4);
        state_new_thread(L);
        FunctionPrototype *p = func_new_proto(L);
        Closure *cl = func_new_lclosure(L, 0, t);
        cl->l.p = p;
        func_clone_lclosure(L, cl);
        func_new_cclosure(L, 3, t);
        func_find_upval(L, L->top - 1);
        obj_push_format(L, "%s %d %f", "text", 1, 2.5);
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(mismatch);
    // Guards against an observer that was hardly called, which would leave the flag false without
    // proving anything.
    EXPECT_GT(checks, 300);
    lua_close(L);
    // The observer is still in place during lua_close, so this second look covers the teardown.
    EXPECT_FALSE(mismatch);
    EXPECT_EQ(alloc.liveBytes, 0u);
    EXPECT_TRUE(alloc.errors.empty());
}

} // namespace
