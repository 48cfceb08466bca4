/*
 * Creates, clones, closes and frees closures, prototypes and upvalues by calling the func_
 * routines directly, without running a script. The checks read shared state: the collector's list
 * at rootgc, the thread's openupval list and the global upvalue list at uvhead. A test that frees
 * an object by hand unlinks it first, notes the length of the allocator's log, frees it and
 * compares the sizes logged since. Longer steps run inside RunProtected and hand pointers in and
 * out through a local struct.
 */
#include "ScriptTestState.h"
#include "script/lang/lfunc.h"
#include "script/lang/lgc.h"
#include "script/lang/lmem.h"
#include "script/lang/lstring.h"
#include "script/lang/ltable.h"

namespace {

class LfuncTest : public ScriptTestState {
protected:
    // Takes the newest object off the collector's list, for freeing by hand.
    void UnlinkNewest(GcObject *o)
    {
        // Only the list head can be taken off this way, so o must be the last object linked. If it
        // stayed linked, the collector would later reach memory the test has already freed.
        ASSERT_EQ(g()->rootgc, o);
        g()->rootgc = o->next;
    }
    // Bytes freed by non-empty frees since log entry `from`.
    std::vector<size_t> FreedSince(size_t from)
    {
        std::vector<size_t> freed;
        for (size_t i = from; i < alloc.log.size(); i++) {
            // A release is a request with new size 0. Releases of empty arrays have old size 0 as
            // well and are left out, so they need no entry in the expected lists.
            if (alloc.log[i].nsize == 0 && alloc.log[i].osize != 0)
                freed.push_back(alloc.log[i].osize);
        }
        return freed;
    }
};

TEST_F(LfuncTest, CloneSharesPrototypeAndEnvironmentButNotLaterChanges)
{
    TableObject *env1 = hvalue(gt(L));
    TableObject *env2 = tbl_new(L, 0, 0);
    FunctionPrototype *p = func_new_proto(L);
    Closure *cl = func_new_lclosure(L, 0, env1);
    cl->l.p = p;
    Closure *copy = func_clone_lclosure(L, cl);
    EXPECT_NE(copy, cl);
    EXPECT_EQ(g()->rootgc, obj2gco(copy));
    EXPECT_EQ(copy->l.gch.tt, LUA_TFUNCTION);
    EXPECT_EQ(copy->l.isC, 0);
    EXPECT_EQ(copy->l.nupvalues, 0);
    EXPECT_EQ(copy->l.p, p);
    EXPECT_EQ(copy->l.env, env1);
    // The environment belongs to each closure, so replacing it in the copy must leave the original
    // alone, while the prototype pointer stays common to both.
    copy->l.env = env2;
    EXPECT_EQ(cl->l.env, env1);
    EXPECT_EQ(copy->l.p, cl->l.p);
}

TEST_F(LfuncTest, ClosuresStartEmptyAndFreeTheirOwnSize)
{
    TableObject *env = hvalue(gt(L));
    Closure *c = func_new_cclosure(L, 3, env);
    EXPECT_EQ(c->c.isC, 1);
    EXPECT_EQ(c->c.nupvalues, 3);
    // Nobody has filled the slots yet, so they must already read as valid nil values; a Lua
    // closure has null upvalue pointers instead.
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(ttisnil(&c->c.upvalue[i]));
    Closure *l = func_new_lclosure(L, 2, env);
    EXPECT_EQ(l->l.isC, 0);
    EXPECT_EQ(l->l.upvals[0], nullptr);
    EXPECT_EQ(l->l.upvals[1], nullptr);
    UnlinkNewest(obj2gco(l));
    size_t from = alloc.log.size();
    func_free_closure(L, l);
    // One release of the size for two upvalues: the free works the size out from the closure
    // itself, as the caller passes none.
    EXPECT_EQ(FreedSince(from), std::vector<size_t>{sizeLclosure(2)});
}

TEST_F(LfuncTest, APrototypeWithoutDocumentationFreesNoDocumentationArray)
{
    FunctionPrototype *p = func_new_proto(L);
    EXPECT_EQ(p->docstring, nullptr);
    EXPECT_EQ(p->paramdocs, nullptr);
    EXPECT_EQ(p->globalnames, nullptr);
    EXPECT_EQ(p->sizeglobalnames, 0);
    // One sum covers six counts; it proves each is zero as long as none is negative.
    EXPECT_EQ(p->codecount + p->kcount + p->protocount + p->linecount + p->localvarcount + p->upvaluecount, 0);
    EXPECT_EQ(p->gch.tt, LUA_TPROTO);
    // Parameters without documentation: the free must not go by paramcount alone, or an array of
    // two pointers would appear in the log.
    p->paramcount = 2;
    UnlinkNewest(obj2gco(p));
    size_t from = alloc.log.size();
    func_free_proto(L, p);
    EXPECT_EQ(FreedSince(from), std::vector<size_t>{sizeof(FunctionPrototype)});
}

TEST_F(LfuncTest, FreeingAPrototypeReleasesEveryArrayWithItsLength)
{
    FunctionPrototype *p = func_new_proto(L);
    struct Args {
        lua_State *L;
        FunctionPrototype *p;
    } a{L, p};
    ASSERT_EQ(RunProtected(L, [&a] {
                  lua_State *L = a.L;
                  FunctionPrototype *p = a.p;
                  // Each array is paired with its count, because the free reports sizes to the
                  // allocator from these counts.
                  p->code = mem_new_vector<Instruction>(L, 5);
                  p->codecount = 5;
                  p->lines = mem_new_vector<int>(L, 5);
                  p->linecount = 5;
                  p->k = mem_new_vector<TaggedValue>(L, 2);
                  p->kcount = 2;
                  p->globalnames = mem_new_vector<StringObject *>(L, 3);
                  p->sizeglobalnames = 3;
                  p->upvalues = mem_new_vector<StringObject *>(L, 1);
                  p->upvaluecount = 1;
                  // self, then two documented parameters: one entry per register.
                  p->paramcount = 3;
                  // The array's length comes from paramcount, so that must be set first.
                  func_new_paramdocs(L, p);
                  p->paramdocs[1] = str_new(L, "the target");
                  p->paramdocs[2] = str_new(L, "seconds to wait");
                  p->docstring = str_new(L, "Waits for the target.");
              }),
              0);
    // Entry 0 was never assigned, so null here shows that the new array starts cleared.
    EXPECT_EQ(p->paramdocs[0], nullptr);
    // Strings created after p are not on rootgc, so p is still its head.
    UnlinkNewest(obj2gco(p));
    size_t from = alloc.log.size();
    func_free_proto(L, p);
    std::vector<size_t> freed = FreedSince(from);
    std::sort(freed.begin(), freed.end());
    // Three string pointers are listed twice, for globalnames and for paramdocs. The docstring
    // adds nothing, being an object of its own. Both lists are sorted, so the order of the
    // releases does not matter.
    std::vector<size_t> expected = {5 * sizeof(Instruction), 5 * sizeof(int), 2 * sizeof(TaggedValue),
                                    3 * sizeof(StringObject *), 1 * sizeof(StringObject *),
                                    3 * sizeof(StringObject *), sizeof(FunctionPrototype)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(freed, expected);
}

TEST_F(LfuncTest, OpenUpvaluesAreKeptInSlotOrderAndClosedWithTheirValue)
{
    StkId base = L->base;
    // Slot i holds i * 10, so a captured value tells which slot it came from.
    for (int i = 0; i < 10; i++)
        setnvalue(base + i, i * 10);
    L->top = base + 10;
    struct Args {
        lua_State *L;
        UpvalueObject *u5, *u2, *u8, *again;
    } a{L, nullptr, nullptr, nullptr, nullptr};
    ASSERT_EQ(RunProtected(L, [&a] {
                  // Slots are asked for in the order 5, 2, 8, so that creation order and slot
                  // order differ. The repeated request for 5 must find the existing upvalue, as
                  // closures share one per slot.
                  StkId b = a.L->base;
                  a.u5 = func_find_upval(a.L, b + 5);
                  a.u2 = func_find_upval(a.L, b + 2);
                  a.u8 = func_find_upval(a.L, b + 8);
                  a.again = func_find_upval(a.L, b + 5);
              }),
              0);
    EXPECT_EQ(a.again, a.u5);
    // The thread's list runs from the highest slot down.
    ASSERT_EQ(L->openupval, obj2gco(a.u8));
    EXPECT_EQ(a.u8->gch.next, obj2gco(a.u5));
    EXPECT_EQ(a.u5->gch.next, obj2gco(a.u2));
    EXPECT_EQ(a.u2->gch.next, nullptr);
    // Newest first in the global list.
    EXPECT_EQ(g()->uvhead.u.l.next, a.u8);
    EXPECT_EQ(a.u8->u.l.next, a.u2);
    EXPECT_EQ(a.u2->u.l.next, a.u5);
    EXPECT_EQ(a.u5->u.l.next, &g()->uvhead);
    EXPECT_EQ(a.u5->v, base + 5);

    // Closes slot 5 and above, which takes in u5 and u8 and leaves u2 open.
    func_close(L, base + 5);
    EXPECT_EQ(L->openupval, obj2gco(a.u2));
    EXPECT_EQ(a.u5->v, &a.u5->u.value);
    EXPECT_EQ(a.u8->v, &a.u8->u.value);
    // Overwriting the slot after closing shows that u5 now has its own copy: it still reads 50.
    setnvalue(base + 5, -1);
    EXPECT_EQ(nvalue(a.u5->v), 50);
    EXPECT_EQ(nvalue(a.u8->v), 80);
    EXPECT_EQ(nvalue(a.u2->v), 20);
    EXPECT_EQ(g()->uvhead.u.l.next, a.u2);
    EXPECT_EQ(a.u2->u.l.next, &g()->uvhead);
    // Closed upvalues join the collector's list.
    EXPECT_EQ(g()->rootgc, obj2gco(a.u5));
    EXPECT_EQ(a.u5->gch.next, obj2gco(a.u8));

    func_close(L, base);
    EXPECT_EQ(L->openupval, nullptr);
    // An empty global list is a ring in which the head points to itself.
    EXPECT_EQ(g()->uvhead.u.l.next, &g()->uvhead);
    L->top = base;
}

TEST_F(LfuncTest, ANewClosedUpvalueHoldsNil)
{
    UpvalueObject *uv = func_new_upval(L);
    EXPECT_EQ(uv->v, &uv->u.value);
    EXPECT_TRUE(ttisnil(uv->v));
    // Being closed from the start, it goes straight onto the collector's list, not the thread's
    // open list.
    EXPECT_EQ(g()->rootgc, obj2gco(uv));
}

TEST_F(LfuncTest, LocalNamesFollowTheActiveRanges)
{
    FunctionPrototype *p = func_new_proto(L);
    StringObject *x = str_new(L, "x");
    StringObject *y = str_new(L, "y");
    StringObject *z = str_new(L, "z");
    // Each range includes its start and excludes its end: y is active at 2 to 4 but no longer at
    // 5.
    LocalVarRecord vars[] = {{x, 0, 10}, {y, 2, 5}, {z, 6, 10}};
    p->localvars = vars;
    p->localvarcount = 3;
    const struct {
        int n, pc;
        const char *name;
    } cases[] = {{1, 0, "x"}, {2, 0, nullptr}, {2, 3, "y"}, {2, 5, nullptr}, {2, 6, "z"}, {1, 10, nullptr}, {3, 3, nullptr}};
    // n counts from 1 among the variables active at pc. At pc 3 number 2 is y, at 5 there is no
    // second one, and at 6 the same number means z.
    for (const auto &c : cases) {
        const char *name = func_local_name(p, c.n, c.pc);
        if (c.name == nullptr)
            EXPECT_EQ(name, nullptr) << c.n << "@" << c.pc;
        else
            EXPECT_STREQ(name, c.name) << c.n << "@" << c.pc;
    }
    // The array lives on this function's stack, so it must be detached before the prototype is
    // freed with the state.
    p->localvars = nullptr;
    p->localvarcount = 0;
}

} // namespace
