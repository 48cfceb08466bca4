// ovfuzzreplay <target> <file or folder>...: runs one fuzz target's entry point
// over inputs (a folder's files in name order) without libFuzzer, so the
// normal build compiles every target and the tests replay their seeds and the
// inputs that once broke them. Answers 0 when every input ran; a fault in the
// entry point ends the process as it would end a fuzz run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define OV_FUZZ_TARGET(name) extern "C" int OvFuzzReplay_##name(const uint8_t* pData, size_t uiSize);
#include "OvFuzzTargets.h"
#undef OV_FUZZ_TARGET

namespace
{
using Entry = int (*)(const uint8_t*, size_t);

Entry FindEntry(const std::string& name)
{
#define OV_FUZZ_TARGET(target)    \
    if (name == #target)          \
        return &OvFuzzReplay_##target;
#include "OvFuzzTargets.h"
#undef OV_FUZZ_TARGET
    return nullptr;
}
}  // namespace

int main(int argc, char** argv)
{
    const Entry pEntry = argc >= 3 ? FindEntry(argv[1]) : nullptr;
    if (!pEntry)
    {
        std::fputs("usage: ovfuzzreplay <target> <file or folder>...\n", stderr);
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    for (int i = 2; i < argc; ++i)
    {
        std::error_code ec;
        if (std::filesystem::is_directory(argv[i], ec))
        {
            for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
        }
        else
            inputs.emplace_back(argv[i]);
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty())
    {
        std::fprintf(stderr, "ovfuzzreplay %s: no inputs\n", argv[1]);
        return 1;
    }
    for (const std::filesystem::path& path : inputs)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
        {
            std::fprintf(stderr, "ovfuzzreplay %s: cannot read %s\n", argv[1], path.c_str());
            return 1;
        }
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "ovfuzzreplay %s: %s\n", argv[1], path.c_str());
        pEntry(bytes.data(), bytes.size());
    }
    std::fprintf(stderr, "ovfuzzreplay %s: %zu inputs ran\n", argv[1], inputs.size());
    return 0;
}
