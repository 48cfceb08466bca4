// Golden scripts: every golden/<name>.lua beside this file runs and its output
// must equal golden/<name>.out byte for byte.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptRun.h"

namespace {

namespace fs = std::filesystem;

std::string g_output;

// Stands in for the base library's print: the arguments with no separator,
// then a newline.
int Print(lua_State *L)
{
    int n = lua_gettop(L);
    for (int i = 1; i <= n; i++)
        g_output += ValueText(L, i);
    g_output += "\n";
    return 0;
}

std::string ReadFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path GoldenDir()
{
    return fs::path(__FILE__).parent_path() / "golden";
}

class GoldenTest : public ScriptRunTest {};

TEST_F(GoldenTest, ScriptsPrintTheirExpectedOutput)
{
    std::vector<fs::path> scripts;
    for (const auto &entry : fs::directory_iterator(GoldenDir()))
        if (entry.path().extension() == ".lua")
            scripts.push_back(entry.path());
    ASSERT_FALSE(scripts.empty()) << GoldenDir();
    lua_register(L, "print", Print);
    for (const fs::path &script : scripts) {
        g_output.clear();
        std::string name = "@" + script.filename().string();
        std::string result = RunSource(L, ReadFile(script), name.c_str());
        fs::path expected = script;
        expected.replace_extension(".out");
        EXPECT_EQ(g_output, ReadFile(expected)) << script;
        EXPECT_EQ(result, "") << script;
    }
}

} // namespace
