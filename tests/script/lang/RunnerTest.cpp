// The script runner, run as a program. Golden scripts: every <name>.lua in
// golden/ and golden/runner/ runs in its own folder, and its standard output
// must equal <name>.out. With a <name>.err the run must fail with status 1
// and exactly that on the error stream, otherwise succeed with nothing there;
// a <name>.lst is the expected output of the listing (-l). Addresses in
// outputs are masked as ADDR.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "OvScriptRunner.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string rather than an error, so the golden test
// checks that a file exists before reading it.
std::string ReadFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Masked(const std::string &text)
{
    // Only lowercase hex after 0x matches, at any length, so 0x55d0c8 and 0x7f01 both become ADDR.
    // The expected text is not passed through here and must already say ADDR.
    return std::regex_replace(text, std::regex("0x[0-9a-f]+"), "ADDR");
}

fs::path GoldenDir()
{
    return fs::path(OV_SOURCE_DIR) / "tests/script/lang/golden";
}

ChildResult Runner(const std::vector<std::string> &args, const fs::path &dir = {}, const std::string &input = "")
{
    std::vector<std::string> argv{OV_SCRIPT_RUNNER};
    argv.insert(argv.end(), args.begin(), args.end());
    // Modules are found on the default paths.
    return RunProgram(argv, dir.string(), input, {{"LUA_PATH", std::nullopt}, {"LUA_CPATH", std::nullopt}});
}

TEST(RunnerTest, GoldenScriptsGiveTheirExpectedOutputs)
{
    std::vector<fs::path> scripts;
    // The iteration does not descend into subfolders, which is why runner is listed separately.
    for (const fs::path &dir : {GoldenDir(), GoldenDir() / "runner"})
        for (const auto &entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".lua")
                scripts.push_back(entry.path());
    // Without a minimum count, an empty folder would let the loop below pass with nothing checked.
    ASSERT_GE(scripts.size(), 8u);
    for (const fs::path &script : scripts) {
        SCOPED_TRACE(script.string());
        // replace_extension changes the path it is called on, so each name starts from a fresh
        // copy of script.
        fs::path out = fs::path(script).replace_extension(".out");
        fs::path err = fs::path(script).replace_extension(".err");
        fs::path lst = fs::path(script).replace_extension(".lst");
        // An .err alone is not enough. A script with only a .lst is listed but never run.
        ASSERT_TRUE(fs::exists(out) || fs::exists(lst)) << "no expected output";
        if (fs::exists(out)) {
            // The bare file name is passed and the script's folder is the working directory, so
            // messages do not depend on where the source tree lies.
            ChildResult run = Runner({script.filename().string()}, script.parent_path());
            EXPECT_EQ(Masked(run.out), ReadFile(out));
            bool fails = fs::exists(err);
            // The error stream is compared unmasked. Even an empty .err demands status 1.
            EXPECT_EQ(run.err, fails ? ReadFile(err) : "");
            EXPECT_EQ(run.status, fails ? 1 : 0);
        }
        if (fs::exists(lst)) {
            ChildResult list = Runner({"-l", script.filename().string()}, script.parent_path());
            EXPECT_EQ(Masked(list.out), ReadFile(lst));
            EXPECT_EQ(list.err, "");
            EXPECT_EQ(list.status, 0);
        }
    }
}

TEST(RunnerTest, ADashReadsTheScriptFromTheStandardInput)
{
    // The expected text shows that this print puts nothing between its arguments, and that output
    // written before the error still arrives.
    ChildResult run = Runner({"-"}, {}, "print('from ', 'stdin') error('stop here')");
    EXPECT_EQ(run.out, "from stdin\n");
    EXPECT_EQ(run.err, "stdin:1: stop here\n");
    EXPECT_EQ(run.status, 1);

    ChildResult list = Runner({"-l", "-"}, {}, "local a = 1");
    // Constants are shown as negative numbers, so -1 is entry 1 of the constants table. Two
    // instructions of 4 bytes make the 8 bytes.
    EXPECT_EQ(Masked(list.out), "\nmain <stdin:0,0> (2 instructions, 8 bytes at ADDR)\n"
                                "0+ params, 2 slots, 0 upvalues, 1 local, 1 constant, 0 functions\n"
                                "\t1\t[1]\tLOADK    \t0 -1\t; 1\n"
                                "\t2\t[1]\tRETURN   \t0 1\n"
                                "constants (1) for ADDR:\n"
                                "\t1\t1\n"
                                "locals (1) for ADDR:\n"
                                "\t0\ta\t2\t3\n"
                                "upvalues (0) for ADDR:\n");
    EXPECT_EQ(list.status, 0);
}

TEST(RunnerTest, ProblemsBeforeRunningEndWithStatusOne)
{
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, "usage: ovscript [-l] <script> | -\n"},
        {{"-l"}, "usage: ovscript [-l] <script> | -\n"},
        {{"a.lua", "b.lua"}, "usage: ovscript [-l] <script> | -\n"},
        {{"/no/such/script.lua"}, "cannot open /no/such/script.lua: No such file or directory\n"},
        {{"-l", "/no/such/script.lua"}, "cannot open /no/such/script.lua: No such file or directory\n"},
    };
    for (const Case &c : cases) {
        ChildResult run = Runner(c.args);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, 1);
    }
    // This one fails in the parser, before any of the script runs.
    ChildResult bad = Runner({"-"}, {}, "return return");
    EXPECT_EQ(bad.err, "stdin:1: unexpected symbol near 'return'\n");
    EXPECT_EQ(bad.status, 1);
    // A table has no message text, so its type is reported instead.
    ChildResult table = Runner({"-"}, {}, "error({})");
    EXPECT_EQ(table.err, "(error object is a table value)\n");
    EXPECT_EQ(table.status, 1);
}

TEST(RunnerTest, ABinaryChunkRunsLikeItsSource)
{
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/ov_runner_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path dir = pattern;
    ChildResult dump = Runner({"-"}, dir,
                              "local f = assert(io.open('chunk.luac', 'wb'))\n"
                              "f:write(string.dump(function() print('dumped ', 6 * 7) end))\n"
                              "f:close()");
    // A failed assert in the dumping script would show up here, before the chunk is used.
    EXPECT_EQ(dump.err, "");
    ChildResult run = Runner({"chunk.luac"}, dir);
    EXPECT_EQ(run.out, "dumped 42\n");
    EXPECT_EQ(run.status, 0);
    std::error_code ec;
    // The error_code overload does not throw, so a failed cleanup does not fail the test.
    fs::remove_all(dir, ec);
}

} // namespace
