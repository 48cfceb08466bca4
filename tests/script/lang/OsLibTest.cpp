// The os library: dates and times, files by name, temporary names, the
// environment and locale, and (in child processes) execute and exit.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "ScriptRun.h"
#include "script/lang/lauxlib.h"

namespace {

namespace fs = std::filesystem;

// A script and the text Run must give for it, with several results joined by a comma and a space.
struct Case {
    const char *source;
    const char *expected;
};

// compare cuts the length to what text has, so a text shorter than the prefix is unequal and does
// not throw.
bool StartsWith(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Sets an environment variable for the life of the object and puts the old
// value back afterwards.
class ScopedEnv {
public:
    // A null value removes the variable for the life of the object. The old value is copied into
    // m_old before the change, because the pointer from getenv may not outlive setenv or unsetenv.
    ScopedEnv(const char *name, const char *value) : m_name(name)
    {
        const char *old = std::getenv(name);
        m_hadOld = old != nullptr;
        if (m_hadOld)
            m_old = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
        // The C library keeps the time zone it last read, so a change to TZ must be followed by
        // tzset to reach local times.
        tzset();
    }
    // Objects in one scope are destroyed in reverse order, so several of them undo their changes
    // correctly even for the same variable.
    ~ScopedEnv()
    {
        if (m_hadOld)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
        tzset();
    }

private:
    std::string m_name;
    std::string m_old;
    // Tells a variable that was not set from one set to an empty string; m_old is empty in both
    // cases.
    bool m_hadOld = false;
};

class OsLibTest : public ScriptLibTest {
protected:
    // Opens the os library in the fresh state and makes a folder for this test alone. mkdtemp
    // writes the final name over the X characters, so the pattern must be a writable array and not
    // a string literal.
    void SetUp() override
    {
        ScriptLibTest::SetUp();
        lua_pushcfunction(L, luaopen_os);
        lua_call(L, 0, 0);
        char pattern[] = "/tmp/ovoslibXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }

    // The overload with an error code keeps a failed removal from throwing, so the base TearDown
    // still runs.
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
        ScriptLibTest::TearDown();
    }

    void Expect(const Case *cases, size_t count)
    {
        for (size_t i = 0; i < count; i++)
            EXPECT_EQ(Run(cases[i].source), cases[i].expected) << cases[i].source;
    }

    std::string Path(const char *name) const { return (dir / name).string(); }

    // What the parent learns about a child: how it ended and what was written to its standard
    // output.
    struct ChildResult {
        int status; // exit status, or -1 when the child did not exit normally
        std::string output;
    };

    // Runs source in a forked child whose standard output is a pipe; a
    // script that returns makes the child exit with 100.
    ChildResult RunInChild(const std::string &source)
    {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        // Text still in the stdout buffer would be copied into the child by fork and come out a
        // second time, in the pipe.
        std::fflush(stdout);
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            // Descriptor 1 itself becomes the pipe, so a shell started by os.execute inherits it
            // and its output is caught as well.
            dup2(fds[1], 1);
            close(fds[1]);
            RunSource(L, source);
            // _exit does not flush the stdio buffers, so the output must be written out here. It
            // also skips the exit handlers, which belong to the parent's test run.
            std::fflush(stdout);
            _exit(100);
        }
        // The parent must close its own write end: read reports the end of the data only when no
        // write end is open, so the loop below would otherwise never finish.
        close(fds[1]);
        ChildResult result{-1, ""};
        char buff[256];
        ssize_t n;
        // The pipe is emptied before waitpid. A child that writes more than the pipe holds blocks
        // until someone reads, and waiting for it first would hang both processes.
        while ((n = read(fds[0], buff, sizeof(buff))) > 0)
            result.output.append(buff, static_cast<size_t>(n));
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        // The exit status has a meaning only after a normal exit. A child ended by a signal keeps
        // the -1 set above.
        if (WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        return result;
    }

    fs::path dir;
};

TEST_F(OsLibTest, OpeningRegistersTheFields)
{
    EXPECT_EQ(Run("local n = 0\nfor k, v in pairs(os) do n = n + 1 end\nreturn n"), "11");
    EXPECT_EQ(Run("return type(os.clock), type(os.date), type(os.difftime), type(os.execute), type(os.exit), "
                  "type(os.getenv), type(os.remove), type(os.rename), type(os.setlocale), type(os.time), "
                  "type(os.tmpname)"),
              "function, function, function, function, function, function, function, function, function, "
              "function, function");
}

// The os cases the library must answer, as one table.
TEST_F(OsLibTest, AcceptanceCases)
{
    ScopedEnv tz("TZ", "UTC");
    // The epoch was a Thursday, and wday counts from Sunday as 1, so it is 5. A date table without
    // an hour means noon: 946684800 + 12 * 3600 = 946728000, the same as with hour = 12.
    const Case cases[] = {
        {"local t = os.date('!*t', 0)\n"
         "return t.year, t.month, t.day, t.hour, t.min, t.sec, t.wday, t.yday, t.isdst",
         "1970, 1, 1, 0, 0, 0, 5, 1, false"},
        {"os.time({month = 1, year = 2000})", "error: test:1: field 'day' missing in date table"},
        {"return os.time({day = 1, month = 1, year = 2000}), os.time({day = 1, month = 1, year = 2000, hour = 12})",
         "946728000, 946728000"},
    };
    Expect(cases, std::size(cases));
}

TEST_F(OsLibTest, DatesFormatAndBreakDownTimes)
{
    ScopedEnv tz("TZ", "UTC");
    // 3661 seconds are 1 hour, 1 minute and 1 second, one day after the epoch. 951782400 is 29
    // February 2000, day 31 + 29 = 60 of the year. Without the leading exclamation mark the time
    // is local, which TZ makes UTC here.
    const Case cases[] = {
        {"return os.date('!%Y-%m-%d %H:%M:%S', 86400 + 3661)", "1970-01-02 01:01:01"},
        {"return os.date('%Y/%j', 0), os.date('!100%', 0), os.date('!', 0) == ''", "1970/001, 100%, true"},
        {"return os.date('!x%%y', 0)", "x%y"},
        {"local t = os.date('*t', 951782400)\nreturn t.year, t.month, t.day, t.wday, t.yday", "2000, 2, 29, 3, 60"},
        {"return type(os.date()), type(os.date('*t').year)", "string, number"},
        // times the platform cannot break down give nil
        {"return os.date('!*t', 1e300), os.date('*t', 0/0), os.date('!%Y', -1e300)", "nil, nil, nil"},
        {"os.date('%Y', 'x')", "error: test:1: bad argument #2 to 'date' (number expected, got string)"},
    };
    Expect(cases, std::size(cases));
}

TEST_F(OsLibTest, TimeOfADateTable)
{
    ScopedEnv tz("TZ", "UTC");
    // hour = 0 is given because a missing hour would add 43200 seconds. Month 13 of 2000 becomes
    // January 2001, 366 days later: 946684800 + 366 * 86400 = 978307200. A field that is not a
    // number, such as 'x', is reported as missing.
    const Case cases[] = {
        {"return os.time({year = 2000, month = 1, day = 1, hour = 0})", "946684800"},
        {"return os.time({year = 2000, month = 1, day = 1, hour = 0, min = 1, sec = 2, isdst = false})", "946684862"},
        // fields are normalised by the C library
        {"return os.time({year = 2000, month = 13, day = 1, hour = 0})", "978307200"},
        {"return os.time({year = '2000', month = '1', day = '1', hour = 0})", "946684800"},
        {"os.time({day = 1, year = 2000})", "error: test:1: field 'month' missing in date table"},
        {"os.time({day = 1, month = 1})", "error: test:1: field 'year' missing in date table"},
        {"os.time({day = 'x', month = 1, year = 2000})", "error: test:1: field 'day' missing in date table"},
        {"os.time(5)", "error: test:1: bad argument #1 to 'time' (table expected, got number)"},
        // fields far outside the int range are clamped, not overflowed
        {"return os.time({day = 1, month = -1e10, year = -1e10})", "nil"},
    };
    Expect(cases, std::size(cases));
    // The clock is read before the call, and the tolerance of five seconds covers the time between
    // the two readings. The call is made from C to get the number itself and not its text.
    double now = static_cast<double>(std::time(nullptr));
    lua_getglobal(L, "os");
    lua_getfield(L, -1, "time");
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_NEAR(lua_tonumber(L, -1), now, 5.0);
}

TEST_F(OsLibTest, DifftimeAndClock)
{
    // A missing second time counts as 0. Both times lose their fraction before the subtraction, so
    // 4.9 and 0.5 become 4 and 0 and give 4. A NaN counts as 0.
    const Case cases[] = {
        {"return os.difftime(10, 4), os.difftime(5), os.difftime(4.9, 0.5)", "6, 5, 4"},
        // 64-bit time values: no wrap after 2038
        {"return os.difftime(2^40, 0), os.difftime(4102444800, 0)", "1099511627776, 4102444800"},
        {"return os.difftime(1e300, 0) > 0, os.difftime(0/0)", "true, 0"},
        {"os.difftime()", "error: test:1: bad argument #1 to 'difftime' (number expected, got no value)"},
        {"local c = os.clock()\nreturn type(c), c >= 0", "number, true"},
    };
    Expect(cases, std::size(cases));
}

TEST_F(OsLibTest, RemoveAndRenameReportFailuresAsValues)
{
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is renamed.
    std::ofstream(dir / "a.txt") << "x";
    std::string a = Path("a.txt");
    std::string b = Path("b.txt");
    std::string missing = Path("missing.txt");
    EXPECT_EQ(Run("return os.rename('" + a + "', '" + b + "')"), "true");
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));
    // A failure gives nil, the message and the error number, here 2 for a missing file. The
    // message names the source of the rename, not the target.
    EXPECT_EQ(Run("return os.rename('" + missing + "', '" + a + "')"),
              "nil, " + missing + ": No such file or directory, 2");
    EXPECT_EQ(Run("return os.remove('" + b + "')"), "true");
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(Run("return os.remove('" + b + "')"), "nil, " + b + ": No such file or directory, 2");
    EXPECT_EQ(Run("os.remove()"), "error: test:1: bad argument #1 to 'remove' (string expected, got no value)");
    EXPECT_EQ(Run("os.rename('x')"), "error: test:1: bad argument #2 to 'rename' (string expected, got no value)");
}

TEST_F(OsLibTest, TmpnameMakesAFreshFileUnderTheTemporaryDirectory)
{
    {
        // The braces end the life of each ScopedEnv, so TMPDIR is back to its old value before the
        // next block sets it.
        ScopedEnv tmp("TMPDIR", dir.c_str());
        std::string first = Run("return os.tmpname()");
        std::string second = Run("return os.tmpname()");
        EXPECT_TRUE(StartsWith(first, dir.string() + "/")) << first;
        EXPECT_NE(first, second);
        // The name is taken by a file of its own, so no other process can
        // claim it between the call and its use.
        EXPECT_TRUE(fs::is_regular_file(first));
        EXPECT_TRUE(fs::is_regular_file(second));
        EXPECT_EQ(fs::file_size(first), 0u);
    }
    {
        ScopedEnv tmp("TMPDIR", (dir / "absent").c_str());
        EXPECT_EQ(Run("os.tmpname()"), "error: test:1: unable to generate a unique filename");
    }
    {
        // A directory name far too long for the file system must end in the same error as a
        // missing directory.
        std::string longDir(2000, 'd');
        ScopedEnv tmp("TMPDIR", longDir.c_str());
        EXPECT_EQ(Run("os.tmpname()"), "error: test:1: unable to generate a unique filename");
    }
}

TEST_F(OsLibTest, GetenvAndSetlocale)
{
    ScopedEnv var("OV_OSLIB_TEST", "some value");
    // The null value makes sure the variable is absent even if the surrounding environment has it.
    ScopedEnv unset("OV_OSLIB_UNSET", nullptr);
    // A nil locale only asks for the current one. A process starts in the C locale, and the case
    // that names an unknown locale changes nothing.
    const Case cases[] = {
        {"return os.getenv('OV_OSLIB_TEST'), os.getenv('OV_OSLIB_UNSET')", "some value, nil"},
        {"os.getenv()", "error: test:1: bad argument #1 to 'getenv' (string expected, got no value)"},
        {"return os.setlocale(), os.setlocale(nil, 'numeric'), os.setlocale('C', 'ctype')", "C, C, C"},
        {"return os.setlocale('no-such-locale')", "nil"},
        {"os.setlocale('C', 'bogus')", "error: test:1: bad argument #2 to 'setlocale' (invalid option 'bogus')"},
    };
    Expect(cases, std::size(cases));
}

TEST_F(OsLibTest, ExecuteAndExitInAChildProcess)
{
    // os.execute gives the wait status as system returns it, with the exit code in the second
    // byte, so exit 3 arrives as 3 * 256 = 768. The script turns the comparison into its own exit
    // code, 5 for a match and 6 otherwise.
    ChildResult executed = RunInChild("local r = os.execute('echo from-shell; exit 3')\n"
                                      "os.exit(r == 3 * 256 and 5 or 6)");
    EXPECT_EQ(executed.status, 5);
    EXPECT_EQ(executed.output, "from-shell\n");
    // Without a command os.execute asks whether a shell is there, and a value other than 0 means
    // yes.
    ChildResult shell = RunInChild("os.exit(os.execute() ~= 0 and 7 or 8)");
    EXPECT_EQ(shell.status, 7);
    EXPECT_EQ(RunInChild("os.exit()").status, 0);
    EXPECT_EQ(RunInChild("os.exit(42)").status, 42);
    // A script that does not exit returns here and the child exits with 100.
    EXPECT_EQ(RunInChild("local x = 1").status, 100);
}

} // namespace
