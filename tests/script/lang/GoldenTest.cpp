// Golden scripts: every golden/<name>.lua beside this file runs with the base
// library and what it prints must equal golden/<name>.out byte for byte.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptRun.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path &path)
{
    // Binary mode hands over the bytes as stored, which a byte for byte comparison needs. A file
    // that does not open reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path GoldenDir()
{
    return fs::path(OV_SOURCE_DIR) / "tests/script/lang/golden";
}

class GoldenTest : public ScriptLibTest {};

TEST_F(GoldenTest, ScriptsPrintTheirExpectedOutput)
{
    std::vector<fs::path> scripts;
    for (const auto &entry : fs::directory_iterator(GoldenDir()))
        if (entry.path().extension() == ".lua")
            scripts.push_back(entry.path());
    // Without this check an empty folder would let the loop below pass with nothing run.
    ASSERT_FALSE(scripts.empty()) << GoldenDir();
    for (const fs::path &script : scripts) {
        // The leading "@" marks the chunk name as a file name, so messages show it as the source.
        std::string name = "@" + script.filename().string();
        std::string result;
        std::string output = RunCapturingOutput(ReadFile(script), &result, name.c_str());
        fs::path expected = script;
        expected.replace_extension(".out");
        EXPECT_EQ(output, ReadFile(expected)) << script;
        // The script must also return nothing.
        EXPECT_EQ(result, "") << script;
    }
}

} // namespace
