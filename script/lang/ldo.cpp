// STAND-IN for the call machinery: protected run, throw and stack resizing only.
#include "script/lang/ldo.h"

#include <csetjmp>
#include <cstdlib>

#include "script/lang/lmem.h"
#include "script/lang/lstate.h"

// One active protected run, innermost first.
struct RecoveryRecord {
    RecoveryRecord *previous;
    std::jmp_buf b;
    volatile int status;
};

int luaD_rawrunprotected(lua_State *L, Pfunc f, void *ud)
{
    RecoveryRecord lj;
    lj.status = 0;
    lj.previous = L->errorJmp;
    L->errorJmp = &lj;
    if (setjmp(lj.b) == 0)
        (*f)(L, ud);
    L->errorJmp = lj.previous;
    return lj.status;
}

void luaD_throw(lua_State *L, int errcode)
{
    if (L->errorJmp) {
        L->errorJmp->status = errcode;
        std::longjmp(L->errorJmp->b, 1);
    }
    L->status = cast_byte(errcode);
    if (G(L)->panic)
        G(L)->panic(L);
    std::exit(EXIT_FAILURE);
}

ptrdiff_t savestack(lua_State *L, const TaggedValue *p)
{
    return reinterpret_cast<const char *>(p) - reinterpret_cast<const char *>(L->stack);
}

TaggedValue *restorestack(lua_State *L, ptrdiff_t n)
{
    return reinterpret_cast<TaggedValue *>(reinterpret_cast<char *>(L->stack) + n);
}

// Every pointer into the stack moves with it; offsets are taken against the
// old block's address only, never dereferenced.
static void correctstack(lua_State *L, uintptr_t oldstack)
{
    uintptr_t newstack = reinterpret_cast<uintptr_t>(L->stack);
    auto moved = [&](TaggedValue *p) {
        return reinterpret_cast<TaggedValue *>(reinterpret_cast<uintptr_t>(p) - oldstack + newstack);
    };
    L->top = moved(L->top);
    for (GcObject *up = L->openupval; up != nullptr; up = up->next) {
        UpvalueObject *uv = gco2uv(up);
        uv->v = moved(uv->v);
    }
    for (CallRecord *ci = L->base_ci; ci <= L->ci; ci++) {
        ci->top = moved(ci->top);
        ci->base = moved(ci->base);
        ci->func = moved(ci->func);
    }
    L->base = moved(L->base);
}

void luaD_reallocstack(lua_State *L, int newsize)
{
    uintptr_t oldstack = reinterpret_cast<uintptr_t>(L->stack);
    int realsize = newsize + 1 + EXTRA_STACK;
    lua_assert(L->stack_last - L->stack == L->stacksize - EXTRA_STACK - 1);
    L->stack = mem_resize_vector(L, L->stack, static_cast<size_t>(L->stacksize), static_cast<size_t>(realsize));
    for (int i = L->stacksize; i < realsize; i++)
        setnilvalue(L->stack + i);
    L->stacksize = realsize;
    L->stack_last = L->stack + newsize;
    correctstack(L, oldstack);
}

void luaD_growstack(lua_State *L, int n)
{
    if (n <= L->stacksize)
        luaD_reallocstack(L, 2 * L->stacksize);
    else
        luaD_reallocstack(L, L->stacksize + n);
}

void luaD_checkstack(lua_State *L, int n)
{
    if (L->stack_last - L->top <= n)
        luaD_growstack(L, n);
}

void incr_top(lua_State *L)
{
    luaD_checkstack(L, 1);
    L->top++;
}

void luaD_reallocCI(lua_State *L, int newsize)
{
    ptrdiff_t current = L->ci - L->base_ci;
    L->base_ci = mem_resize_vector(L, L->base_ci, static_cast<size_t>(L->size_ci), static_cast<size_t>(newsize));
    L->size_ci = newsize;
    L->ci = L->base_ci + current;
    L->end_ci = L->base_ci + newsize - 1;
}
