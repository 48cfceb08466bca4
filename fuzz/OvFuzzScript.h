#pragma once
// OvFuzzScript: runs fuzzed script chunks (source or binary) in a fresh script
// state with the base, string, table and math libraries only (never io, os,
// package or debug, so an input cannot touch files or the process), a memory
// ceiling, and an instruction budget that ends runaway loops with an error.
// Compile and run errors are the script's own answers, not findings.
//
// Header only. Thread: the fuzzer's. Errors: none reported.
#include <cstddef>
#include <cstdlib>

#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/lang/lualib.h"

namespace OvFuzzScript
{
constexpr size_t kMemoryCeiling = size_t(64) << 20;  // bytes
constexpr int kHookStep = 1000;                      // instructions between budget checks
constexpr int kBudgetSteps = 1000;                   // a million instructions in all

struct Budget
{
    size_t m_uiInUse = 0;
    int m_iSteps = 0;
};

inline void* Allocate(void* pUser, void* ptr, size_t uiOld, size_t uiNew)
{
    auto* pBudget = static_cast<Budget*>(pUser);
    if (uiNew == 0)
    {
        std::free(ptr);
        pBudget->m_uiInUse -= ptr ? uiOld : 0;
        return nullptr;
    }
    const size_t uiHad = ptr ? uiOld : 0;
    if (uiNew > uiHad && pBudget->m_uiInUse + (uiNew - uiHad) > kMemoryCeiling)
        return nullptr;
    void* p = std::realloc(ptr, uiNew);
    if (p)
        pBudget->m_uiInUse = pBudget->m_uiInUse - uiHad + uiNew;
    return p;
}

inline Budget*& CurrentBudget()
{
    static Budget* s_pBudget = nullptr;
    return s_pBudget;
}

inline void CountInstructions(lua_State* L, lua_Debug*)
{
    if (++CurrentBudget()->m_iSteps > kBudgetSteps)
        luaL_error(L, "instruction budget spent");
}

inline int OpenLibraries(lua_State* L)
{
    const lua_CFunction aOpen[] = {luaopen_base, luaopen_string, luaopen_table, luaopen_math};
    for (lua_CFunction pfnOpen : aOpen)
    {
        lua_pushcfunction(L, pfnOpen);
        lua_call(L, 0, 0);
    }
    return 0;
}

// Loads the bytes as one chunk (binary when they start with the escape byte)
// and runs it.
inline void Run(const uint8_t* pData, size_t uiSize)
{
    Budget budget;
    CurrentBudget() = &budget;
    lua_State* L = lua_newstate(&Allocate, &budget);
    if (!L)
        return;
    lua_atpanic(L, [](lua_State*) { return 0; });
    lua_sethook(L, &CountInstructions, LUA_MASKCOUNT, kHookStep);
    lua_pushcfunction(L, &OpenLibraries);
    if (lua_pcall(L, 0, 0, 0) == 0 &&
        luaL_loadbuffer(L, reinterpret_cast<const char*>(pData), uiSize, "=fuzz") == 0)
        lua_pcall(L, 0, 0, 0);
    lua_close(L);
    CurrentBudget() = nullptr;
}
}  // namespace OvFuzzScript
