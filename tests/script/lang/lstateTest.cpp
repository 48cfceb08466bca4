/*
 * Checks how a script state is opened, given further threads, run under protection and closed.
 * Opening is compared field by field with fixed numbers, then repeated with one allocation refused
 * at a time. Closing is watched through an allocator observer that sees the order of the frees.
 * The last tests throw errors inside and outside protected runs and force the stack to grow while
 * an open upvalue points into it. Code that may throw goes through RunProtected, whose lambdas
 * pass results out through a local Args struct.
 */
#include "ScriptTestState.h"
#include "script/lang/lfunc.h"
#include "script/lang/lgc.h"
#include "script/lang/lstring.h"
#include "script/lang/ltable.h"

namespace {

using LstateTest = ScriptTestState;

// Holds for the main thread and for a new one alike. Slot 0 is the nil function of the base call,
// so base is slot 1. The last 11 slots lie behind stack_last: 50 - 11 = 39.
void ExpectFreshStack(lua_State *T)
{
    EXPECT_EQ(T->stacksize, 50);
    EXPECT_EQ(T->size_ci, 8);
    EXPECT_EQ(T->stack_last, T->stack + 39);
    EXPECT_EQ(T->stack_last, T->stack + T->stacksize - 11);
    EXPECT_TRUE(ttisnil(T->stack));
    EXPECT_EQ(T->ci, T->base_ci);
    EXPECT_EQ(T->end_ci, T->base_ci + 7);
    EXPECT_EQ(T->ci->func, T->stack);
    EXPECT_EQ(T->base, T->stack + 1);
    EXPECT_EQ(T->ci->base, T->base);
    EXPECT_EQ(T->top, T->base);
    EXPECT_EQ(T->ci->top, T->base + 20);
    EXPECT_EQ(T->status, 0);
    EXPECT_EQ(T->yieldrequest, 0);
    EXPECT_EQ(T->nCcalls, 0);
    EXPECT_EQ(T->baseCcalls, 0);
    EXPECT_EQ(T->allowhook, 1);
    EXPECT_EQ(T->openupval, nullptr);
    EXPECT_EQ(T->errorJmp, nullptr);
    EXPECT_EQ(T->errfunc, 0);
}

TEST_F(LstateTest, OpeningSetsMarksAccountingAndTables)
{
    // 97 is 33 + 64: the main thread carries both bits of currentwhite below and one more.
    EXPECT_EQ(L->gch.marked, 97);
    EXPECT_EQ(L->gch.tt, LUA_TTHREAD);
    EXPECT_EQ(g()->currentwhite, 33);
    EXPECT_EQ(g()->gcstate, GCSpause);
    // Holds only while totalbytes is unchanged since the threshold was set, so nothing may be
    // allocated before this check.
    EXPECT_EQ(g()->GCthreshold, 4 * g()->totalbytes);
    EXPECT_EQ(g()->gcpause, 200);
    EXPECT_EQ(g()->gcstepmul, 200);
    EXPECT_EQ(g()->totalbytes, alloc.liveBytes);
    EXPECT_EQ(g()->mainthread, L);
    EXPECT_EQ(g()->panic, nullptr);
    EXPECT_EQ(g()->printfunc, nullptr);
    EXPECT_EQ(g()->printfunc_ud, nullptr);
    for (int i = 0; i < NUM_TAGS; i++)
        EXPECT_EQ(g()->mt[i], nullptr);
    // The list of open upvalues is circular, so an empty one points back at its own head.
    EXPECT_EQ(g()->uvhead.u.l.next, &g()->uvhead);
    ASSERT_TRUE(ttistable(gt(L)));
    ASSERT_TRUE(ttistable(registry(L)));
    EXPECT_NE(hvalue(gt(L)), hvalue(registry(L)));
    EXPECT_EQ(sizenode(hvalue(gt(L))), 2);
    EXPECT_EQ(hvalue(gt(L))->arraysize, 0);
    EXPECT_EQ(sizenode(hvalue(registry(L))), 2);
    ExpectFreshStack(L);
}

TEST_F(LstateTest, NewThreadSharesGlobalsAndInheritsTheHook)
{
    L->hook = [](lua_State *, lua_Debug *) {};
    L->hookmask = LUA_MASKCOUNT;
    L->basehookcount = 100;
    L->hookcount = 3;
    lua_State *T = state_new_thread(L);
    EXPECT_EQ(g()->rootgc, obj2gco(T));
    EXPECT_EQ(T->gch.tt, LUA_TTHREAD);
    EXPECT_TRUE(iswhite(obj2gco(T)));
    // Unlike the main thread, a new thread is not fixed and can be collected.
    EXPECT_FALSE(isfixed(obj2gco(T)));
    EXPECT_EQ(T->l_G, g());
    EXPECT_EQ(hvalue(gt(T)), hvalue(gt(L)));
    EXPECT_EQ(T->hook, L->hook);
    EXPECT_EQ(T->hookmask, LUA_MASKCOUNT);
    EXPECT_EQ(T->basehookcount, 100);
    // The count restarts from basehookcount; the 3 left on the parent is not inherited.
    EXPECT_EQ(T->hookcount, 100);
    ExpectFreshStack(T);
}

TEST(LstateOpenTest, RefusedCombinedBlockGivesNull)
{
    CountingAllocator alloc;
    // The first request is the block that holds the thread and the global state together; refused,
    // it must also be the last request.
    alloc.failAt = 1;
    EXPECT_EQ(lua_newstate(CountingAllocator::Alloc, &alloc), nullptr);
    EXPECT_EQ(alloc.liveBytes, 0u);
    EXPECT_EQ(alloc.requests, 1u);
}

TEST(LstateOpenTest, FailureAtAnyStepOfOpeningLeavesNothingAllocated)
{
    CountingAllocator counter;
    lua_State *L = lua_newstate(CountingAllocator::Alloc, &counter);
    ASSERT_NE(L, nullptr);
    // Read before lua_close, so that only requests made while opening are counted.
    size_t steps = counter.requests;
    lua_close(L);
    ASSERT_GT(steps, 40u);
    // Starts at 2 because a refused first request has its own test above.
    for (size_t n = 2; n <= steps; n++) {
        CountingAllocator alloc;
        alloc.failAt = n;
        EXPECT_EQ(lua_newstate(CountingAllocator::Alloc, &alloc), nullptr) << n;
        EXPECT_EQ(alloc.liveBytes, 0u) << n;
        EXPECT_TRUE(alloc.errors.empty()) << n << ": " << alloc.errors.front();
    }
}

TEST(LstateCloseTest, CloseFreesEverythingAndTheCombinedBlockLast)
{
    CountingAllocator alloc;
    lua_State *L = lua_newstate(CountingAllocator::Alloc, &alloc);
    ASSERT_NE(L, nullptr);
    // The first request logged is the combined block, so its size is known without naming its
    // type.
    const size_t lgSize = alloc.log.front().nsize;
    GlobalState *g = G(L);
    struct Args {
        lua_State *L;
        lua_State *T;
    } a{L, nullptr};
    int status = RunProtected(L, [&a] {
        lua_State *L = a.L;
        TableObject *t = tbl_new(L, 4, 4);
        setsvalue(L, tbl_setstr(L, t, str_new(L, "name")), str_new(L, "value"));
        a.T = state_new_thread(L);
        // Open upvalues on both threads, and the concatenation buffer in use.
        setnvalue(a.T->top++, 1);
        // The upvalue stays open on a slot of T, so closing has to deal with a thread other than
        // the main one.
        func_find_upval(a.T, a.T->top - 1);
        sethvalue(L, L->top++, t);
        func_find_upval(L, L->top - 1);
        func_new_upval(L);
        str_new_userdata(L, 10, t);
        func_new_cclosure(L, 2, t);
        obj_push_format(L, "%s", "joined");
    });
    ASSERT_EQ(status, 0);
    bool lastWasCombined = false;
    size_t freesAfterCombined = 0;
    alloc.observer = [&](void *p, size_t osize, size_t nsize) {
        // Tested before the flag is set below, so the free of the combined block does not count
        // itself.
        if (lastWasCombined)
            freesAfterCombined++;
        if (p == static_cast<void *>(L) && nsize == 0) {
            lastWasCombined = true;
            EXPECT_EQ(osize, lgSize);
            // The observer runs before the block is given back: g is still readable and the
            // block's own bytes are still counted.
            EXPECT_EQ(g->totalbytes, lgSize);
            EXPECT_EQ(alloc.liveBytes, lgSize);
        }
    };
    // L, T and g are all gone after this call; only the locals the observer filled may be read.
    lua_close(a.T); // any thread closes the whole state
    EXPECT_TRUE(lastWasCombined);
    EXPECT_EQ(freesAfterCombined, 0u);
    EXPECT_EQ(alloc.liveBytes, 0u);
    EXPECT_TRUE(alloc.errors.empty()) << alloc.errors.front();
}

TEST_F(LstateTest, AtPanicAnswersThePreviousFunction)
{
    lua_CFunction f1 = [](lua_State *) { return 0; };
    lua_CFunction f2 = [](lua_State *) { return 1; };
    EXPECT_EQ(lua_atpanic(L, f1), nullptr);
    EXPECT_EQ(lua_atpanic(L, f2), f1);
    EXPECT_EQ(g()->panic, f2);
}

TEST_F(LstateTest, AnErrorOutsideAProtectedRunCallsThePanicFunctionAndExits)
{
    lua_atpanic(L, [](lua_State *) {
        std::fputs("panic called\n", stderr);
        return 0;
    });
    // The throw runs in a child process, so this state survives for the fixture. The panic
    // function returns, and the exit code 1 comes after it.
    EXPECT_EXIT(luaD_throw(L, LUA_ERRRUN), ::testing::ExitedWithCode(1), "panic called");
}

TEST_F(LstateTest, ProtectedRunsNestAndRestoreTheirRecord)
{
    struct Args {
        lua_State *L;
        int inner;
    } a{L, -1};
    int outer = RunProtected(L, [&a] {
        a.inner = RunProtected(a.L, [&a] { luaD_throw(a.L, LUA_ERRSYNTAX); });
        // Thrown after the inner run has ended, so it reaches the outer run only if the inner one
        // put the previous record back.
        luaD_throw(a.L, LUA_ERRERR);
    });
    EXPECT_EQ(a.inner, LUA_ERRSYNTAX);
    EXPECT_EQ(outer, LUA_ERRERR);
    EXPECT_EQ(L->errorJmp, nullptr);
}

TEST_F(LstateTest, StackGrowthMovesFramesAndOpenUpvalues)
{
    setnvalue(L->top, 5);
    UpvalueObject *uv = nullptr;
    struct Args {
        lua_State *L;
        UpvalueObject **uv;
    } a{L, &uv};
    ASSERT_EQ(RunProtected(L, [&a] {
                  *a.uv = func_find_upval(a.L, a.L->top);
                  a.L->top++;
                  // Only 37 slots are free here (39 less the 2 below top), so asking for 100
                  // forces a larger stack.
                  luaD_checkstack(a.L, 100);
              }),
              0);
    EXPECT_GE(L->stack_last - L->top, 100);
    EXPECT_EQ(L->stack_last, L->stack + L->stacksize - 11);
    EXPECT_EQ(L->base, L->stack + 1);
    EXPECT_EQ(L->ci->func, L->stack);
    // The value was written at the old top, which was base, so the upvalue must now point at base
    // in the new stack.
    EXPECT_EQ(uv->v, L->base);
    EXPECT_EQ(nvalue(uv->v), 5);
    // Closes the upvalue while its slot is still below top; only then is top lowered.
    func_close(L, L->stack);
    L->top = L->base;
}

} // namespace
