// The script runtime on the paths its CPython comparison (bench/script/run.py)
// leans on, one benchmark per workload, each a cut of that workload's script
// run on a state opened as ovscript opens it (on a block pool): small tables
// and strings made and replaced (gc), strings built with format and joined
// (strings, scan) or counted with gmatch (tally), generators stepped through
// a pipeline (coroutines), and the interpreter's own loop: calls (fib) and
// method calls through metatables (methods); and a state's memory met for
// the first time, as a fresh run of a script meets it.
// The state is opened once per benchmark, so the collector's work on what
// earlier iterations left is part of the cost, as in a long script.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <benchmark/benchmark.h>

#include "script/lang/lauxlib.h"
#include "script/lang/lpool.h"
#include "script/lang/lua.h"
#include "script/lang/lualib.h"

namespace
{
void* SystemAlloc(void*, void* pBlock, size_t, size_t uiNewSize)
{
    if (uiNewSize == 0)
    {
        std::free(pBlock);
        return nullptr;
    }
    return std::realloc(pBlock, uiNewSize);
}

// Compiles the chunk once; each iteration calls it.
class ScriptRun
{
public:
    explicit ScriptRun(const char* pcChunk) : m_Pool(&SystemAlloc, nullptr)
    {
        m_pState = lua_newstate(&pool_alloc, &m_Pool);
        luaL_openlibs(m_pState);
        if (luaL_loadstring(m_pState, pcChunk) != 0)
        {
            std::fprintf(stderr, "%s\n", lua_tostring(m_pState, -1));
            std::abort();
        }
    }
    ~ScriptRun() { lua_close(m_pState); }
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

    // Runs another chunk once in the same state, to set up what the chunk
    // works on.
    void Prepare(const char* pcSetup)
    {
        if (luaL_dostring(m_pState, pcSetup) != 0)
        {
            std::fprintf(stderr, "%s\n", lua_tostring(m_pState, -1));
            std::abort();
        }
    }

    // Calls the chunk; answers its one number.
    double Call()
    {
        lua_pushvalue(m_pState, -1);
        if (lua_pcall(m_pState, 0, 1, 0) != 0)
        {
            std::fprintf(stderr, "%s\n", lua_tostring(m_pState, -1));
            std::abort();
        }
        const double dResult = lua_tonumber(m_pState, -1);
        lua_pop(m_pState, 1);
        return dResult;
    }

private:
    BlockPool m_Pool;
    lua_State* m_pState = nullptr;
};

void RunScript(benchmark::State& state, const char* pcChunk, int64_t iItems)
{
    ScriptRun run(pcChunk);
    for (auto _ : state)
        benchmark::DoNotOptimize(run.Call());
    state.SetItemsProcessed(int64_t(state.iterations()) * iItems);
}

// gc: 20,000 small tables with a name and a position, a fifth replaced in
// each of five waves.
void BM_ScriptTableChurn(benchmark::State& state)
{
    RunScript(state, R"(
        local live, n, sum = {}, 20000, 0
        for i = 1, n do
            live[i] = {id = i, name = "item" .. i, pos = {i, i + 1}}
        end
        for wave = 1, 5 do
            for i = wave, n, 5 do
                local old = live[i]
                live[i] = {id = old.id + wave, name = old.name .. "/" .. wave, pos = {old.pos[2], old.pos[1]}}
            end
            sum = sum + live[wave].id
        end
        return sum)",
              40000);
}
BENCHMARK(BM_ScriptTableChurn)->Unit(benchmark::kMillisecond);

// strings: 20,000 formatted parts joined, their fields matched again, and
// lines made by concatenation.
void BM_ScriptStringBuild(benchmark::State& state)
{
    RunScript(state, R"(
        local parts = {}
        for i = 1, 20000 do
            parts[#parts + 1] = string.format("%d:%s;", i, "v" .. (i % 97))
        end
        local total = 0
        for key, value in string.gmatch(table.concat(parts), "(%d+):v(%d+);") do
            total = total + value
        end
        local lines = {}
        for i = 1, 10000 do
            lines[i] = "line " .. i .. " of " .. 10000
        end
        return total + #table.concat(lines, "\n"))",
              30000);
}
BENCHMARK(BM_ScriptStringBuild)->Unit(benchmark::kMillisecond);

// scan: 30,000 short strings from format and rep, joined, and every number
// found again with gmatch.
void BM_ScriptScan(benchmark::State& state)
{
    RunScript(state, R"(
        local parts = {}
        for i = 1, 30000 do
            parts[i] = string.format("%d:%s", i, string.rep("ab", i % 4 + 1))
        end
        local total = 0
        for digits in string.gmatch(table.concat(parts, " "), "%d+") do
            total = total + tonumber(digits)
        end
        return total)",
              30000);
}
BENCHMARK(BM_ScriptScan)->Unit(benchmark::kMillisecond);

// tally, the format loop: short strings from format and rep kept in a table,
// as many as the workload makes, so that the string table is as big.
void BM_ScriptFormatLoop(benchmark::State& state)
{
    RunScript(state, R"(
        local parts = {}
        for i = 1, 300000 do
            parts[i] = string.format("%d:%s", i, string.rep("x", i % 10))
        end
        return #parts)",
              300000);
}
BENCHMARK(BM_ScriptFormatLoop)->Unit(benchmark::kMillisecond);

// tally, the walk: every number of a 3.6 MB text counted with gmatch, each
// match a new short string.
void BM_ScriptGmatchWalk(benchmark::State& state)
{
    ScriptRun run(R"(
        global text
        local count = 0
        for digits in string.gmatch(text, "%d+") do
            count = count + 1
        end
        return count)");
    run.Prepare(R"(
        global text
        local parts = {}
        for i = 1, 300000 do
            parts[i] = string.format("%d:%s", i, string.rep("x", i % 10))
        end
        text = table.concat(parts, ",")
        parts = nil
        collectgarbage())");
    for (auto _ : state)
        benchmark::DoNotOptimize(run.Call());
    state.SetItemsProcessed(int64_t(state.iterations()) * 300000);
}
BENCHMARK(BM_ScriptGmatchWalk)->Unit(benchmark::kMillisecond);

// A state opened afresh on a fresh pool, as each run of a script opens one:
// 100,000 strings kept in one table, and so a string table and an array
// that double from small to several megabytes, then joined. Unlike the
// benchmarks above, every iteration meets its memory for the first time.
void BM_ScriptFreshStateGrowth(benchmark::State& state)
{
    for (auto _ : state)
    {
        ScriptRun run(R"(
            local t = {}
            for i = 1, 100000 do
                t[i] = "k" .. i
            end
            return #table.concat(t))");
        benchmark::DoNotOptimize(run.Call());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 100000);
}
BENCHMARK(BM_ScriptFreshStateGrowth)->Unit(benchmark::kMillisecond);

// coroutines: a generator piped through another, 100,000 values, and 2,000
// short generators made and run out.
void BM_ScriptGenerators(benchmark::State& state)
{
    RunScript(state, R"(
        local function range(n)
            return coroutine.wrap(function()
                for i = 1, n do
                    coroutine.yield(i)
                end
            end)
        end
        local function squares(source)
            return coroutine.wrap(function()
                for v in source do
                    coroutine.yield(v * v % 1000)
                end
            end)
        end
        local total = 0
        for v in squares(range(100000)) do
            total = total + v
        end
        for i = 1, 2000 do
            for v in range(5) do
                total = total + v
            end
        end
        return total)",
              110000);
}
BENCHMARK(BM_ScriptGenerators)->Unit(benchmark::kMillisecond);

// coroutines, the other way: a generator called for each value, which it
// receives as the result of its yield and answers with a running sum.
void BM_ScriptGeneratorCalls(benchmark::State& state)
{
    RunScript(state, R"(
        local sum = coroutine.wrap(function()
            local s = 0
            while true do
                s = s + coroutine.yield(s)
            end
        end)
        sum()
        local total = 0
        for i = 1, 100000 do
            total = total + sum(i) % 7
        end
        return total)",
              100000);
}
BENCHMARK(BM_ScriptGeneratorCalls)->Unit(benchmark::kMillisecond);
// fib: the naive Fibonacci function of 20, 21,891 calls.
void BM_ScriptCalls(benchmark::State& state)
{
    RunScript(state, R"(
        local function fib(n)
            if n < 2 then
                return n
            end
            return fib(n - 1) + fib(n - 2)
        end
        return fib(20))",
              21891);
}
BENCHMARK(BM_ScriptCalls)->Unit(benchmark::kMicrosecond);

// methods: an inherited method and a method through two metatables, 100
// objects 100 times.
void BM_ScriptMethods(benchmark::State& state)
{
    RunScript(state, R"(
        local Point = {}
        Point.__index = Point
        function Point:move(dx, dy)
            self.x = self.x + dx
            self.y = self.y + dy
        end
        function Point:norm1()
            return math.abs(self.x) + math.abs(self.y)
        end
        local Tagged = setmetatable({}, {__index = Point})
        Tagged.__index = Tagged
        function Tagged:weight()
            return self:norm1() + self.tag
        end
        local objs = {}
        for i = 1, 100 do
            objs[i] = setmetatable({x = i, y = -i, tag = i % 3}, Tagged)
        end
        local sum = 0
        for round = 1, 100 do
            for i = 1, 100 do
                local o = objs[i]
                o:move(1, -1)
                sum = sum + o:weight()
            end
        end
        return sum)",
              10000);
}
BENCHMARK(BM_ScriptMethods)->Unit(benchmark::kMicrosecond);
}  // namespace
