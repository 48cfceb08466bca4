// ScriptTestState.h - a script state opened on a CountingAllocator, and a
// protected run for test code.
//
// The fixture owns the allocator and the state; the state is closed by Close()
// or the destructor, after which every byte must be back. RunProtected runs a
// callable under the runtime's protected run and answers its status; an error
// jumps over the callable's frame, so it must hold no object with a
// destructor (no std::string locals, no gtest assertions inside).
// Single thread.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>

#include "CountingAllocator.h"
#include "script/lang/ldo.h"
#include "script/lang/lobject.h"
#include "script/lang/lstate.h"

template <class F>
int RunProtected(lua_State *L, F &&f)
{
    using Fn = std::remove_reference_t<F>;
    return luaD_rawrunprotected(
        L, [](lua_State *, void *ud) { (*static_cast<Fn *>(ud))(); }, const_cast<void *>(static_cast<const void *>(&f)));
}

// The error message an error left on the stack top, popped.
inline std::string PopMessage(lua_State *L)
{
    if (L->top <= L->base || !ttisstring(L->top - 1))
        return "<no message>";
    std::string msg(svalue(L->top - 1), tsvalue(L->top - 1)->length);
    L->top--;
    return msg;
}

class ScriptTestState : public ::testing::Test {
protected:
    void SetUp() override
    {
        L = lua_newstate(CountingAllocator::Alloc, &alloc);
        ASSERT_NE(L, nullptr);
    }

    void TearDown() override
    {
        Close();
        EXPECT_EQ(alloc.liveBytes, 0u);
        EXPECT_TRUE(alloc.errors.empty()) << alloc.errors.front();
    }

    void Close()
    {
        if (L != nullptr) {
            lua_close(L);
            L = nullptr;
        }
    }

    GlobalState *g() { return G(L); }

    CountingAllocator alloc;
    lua_State *L = nullptr;
};
