// OvString: copies share one block, so a copy should cost a count increment, not
// an allocation; comparisons over short names and long texts.
#include <string>

#include <benchmark/benchmark.h>

#include "core/OvString.h"

namespace
{
std::string MakeText(size_t length, char last)
{
    std::string text;
    for (size_t i = 0; i + 1 < length; ++i)
        text += char('a' + i % 26);
    text += last;
    return text;
}

void BM_OvStringCopy(benchmark::State& state)
{
    const OvString source(MakeText(size_t(state.range(0)), 'z').c_str());
    for (auto _ : state)
    {
        OvString copy(source);
        benchmark::DoNotOptimize(copy.GetChars());
    }
}
BENCHMARK(BM_OvStringCopy)->Arg(8)->Arg(4096);

// For contrast: a copy that owns its characters.
void BM_OvStringCopyFromCString(benchmark::State& state)
{
    const std::string text = MakeText(size_t(state.range(0)), 'z');
    for (auto _ : state)
    {
        OvString copy(text.c_str());
        benchmark::DoNotOptimize(copy.GetChars());
    }
}
BENCHMARK(BM_OvStringCopyFromCString)->Arg(8)->Arg(4096);

// Two texts with their own blocks that differ only in the last character, and
// in letter case everywhere for the no-case form.
void BM_OvStringCompare(benchmark::State& state)
{
    const size_t length = size_t(state.range(0));
    const OvString a(MakeText(length, 'y').c_str());
    const OvString b(MakeText(length, 'z').c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(a.Compare(b));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(length));
}
BENCHMARK(BM_OvStringCompare)->Arg(12)->Arg(4096);

void BM_OvStringCompareNoCase(benchmark::State& state)
{
    const size_t length = size_t(state.range(0));
    const OvString a(MakeText(length, 'y').c_str());
    OvString b(MakeText(length, 'z').c_str());
    b.MakeUpper();
    for (auto _ : state)
        benchmark::DoNotOptimize(a.CompareNoCase(b));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(length));
}
BENCHMARK(BM_OvStringCompareNoCase)->Arg(12)->Arg(4096);
} // namespace
