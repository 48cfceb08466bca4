// The io library: file handles and their close functions, the default files,
// the read formats, writing, line iterators, seek and setvbuf. Files live in
// a temporary folder made for each test.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ScriptRun.h"
#include "script/lang/lauxlib.h"

namespace {

namespace fs = std::filesystem;

// A script and the text Run must give for it: the returned values joined by ", ", or "error: " and
// the message. A script that returns nil and a reason therefore expects one string such as "nil,
// cannot close standard file".
struct Case {
    std::string source;
    std::string expected;
};

bool StartsWith(const std::string &text, const std::string &prefix)
{
    // compare cuts the count to the length of text, so a text shorter than the prefix is simply
    // unequal.
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string ReadFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives the value the file-handle metatable (as a script could with the
// debug library).
int GiveFileMetatable(lua_State *L)
{
    // Exactly one value stays, so the argument is at index 1 and the metatable lands above it.
    // lua_setmetatable pops the metatable, which leaves the argument on top as the one result.
    lua_settop(L, 1);
    luaL_getmetatable(L, "FILE*");
    lua_setmetatable(L, 1);
    return 1;
}

// Each test gets a state with the io library opened and a folder of its own, so files with the
// same name in two tests cannot meet.
class IoLibTest : public ScriptLibTest {
protected:
    void SetUp() override
    {
        ScriptLibTest::SetUp();
        lua_pushcfunction(L, luaopen_io);
        // The library table is asked for no result here; the scripts reach it through the global
        // io.
        lua_call(L, 0, 0);
        lua_register(L, "give_file_metatable", GiveFileMetatable);
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/ovioXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }

    void TearDown() override
    {
        std::error_code ec;
        // The overload with an error code does not report a failed removal by throwing. Handles
        // the scripts left open do not hinder it, since POSIX lets an open file be unlinked.
        fs::remove_all(dir, ec);
        ScriptLibTest::TearDown();
    }

    // Runs the cases in order in one state, so a later case sees the files and the default input
    // and output that earlier ones left. The tests that chain their cases depend on this order.
    void Expect(const Case *cases, size_t count)
    {
        for (size_t i = 0; i < count; i++)
            EXPECT_EQ(Run(cases[i].source), cases[i].expected) << cases[i].source;
    }

    // Writes text to a file of the test folder; answers its path.
    std::string MakeFile(const char *name, const std::string &text)
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a script opens it.
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }

    // Only builds the name and creates nothing, so it serves both for files that must be missing
    // and for files the scripts create.
    std::string Path(const char *name) const { return (dir / name).string(); }

    fs::path dir;
};

TEST_F(IoLibTest, OpeningRegistersTheFieldsAndTheStandardFiles)
{
    // SetUp dropped the result of the first opening, so the library is opened once more to look at
    // what it returns: one value, the same table as the global io.
    lua_pushcfunction(L, luaopen_io);
    lua_call(L, 0, LUA_MULTRET);
    ASSERT_EQ(lua_gettop(L), 1);
    lua_getglobal(L, "io");
    EXPECT_TRUE(lua_rawequal(L, 1, 2));
    lua_settop(L, 0);
    // The 14 fields are eleven functions (close, flush, input, lines, open, output, popen, read,
    // tmpfile, type and write) and the three standard files. The metatable is its own __index,
    // which is how f:read() finds its method.
    const Case cases[] = {
        {"local n = 0\nfor k, v in pairs(io) do n = n + 1 end\nreturn n", "14"},
        {"return io.type(io.stdin), io.type(io.stdout), io.type(io.stderr), io.input() == io.stdin, "
         "io.output() == io.stdout",
         "file, file, file, true, true"},
        {"local mt = getmetatable(io.stdout)\nreturn mt.__index == mt, type(mt.close), type(mt.flush), "
         "type(mt.lines), type(mt.read), type(mt.seek), type(mt.setvbuf), type(mt.write), type(mt.__gc), "
         "type(mt.__tostring)",
         "true, function, function, function, function, function, function, function, function, function"},
    };
    Expect(cases, std::size(cases));
}

// The io cases the library must answer, as one table.
TEST_F(IoLibTest, AcceptanceCases)
{
    std::string text = MakeFile("text.txt", "hello\nworld\n");
    std::string ab = MakeFile("ab.txt", "ab");
    std::string missing = Path("missing.txt");
    // After '*l' has taken "hello", '*n' meets "world" and gives nil. read(0) tests for the end of
    // the file: it gives an empty string while "ab" is unread and nil once '*a' has taken it.
    const Case cases[] = {
        {"io.input('" + text + "')\nreturn io.read('*l', '*n')", "hello, nil"},
        {"local f = io.open('" + ab + "')\nreturn f:read(0), f:read('*a'), f:read(0)", ", ab, nil"},
        {"return io.close(io.stdout)", "nil, cannot close standard file"},
        {"local f = io.open('" + ab + "')\nf:close()\nreturn io.type(f), io.type(io.stdout), io.type(42)",
         "closed file, file, nil"},
        {"local f = io.open('" + ab + "')\nf:close()\nf:read()", "error: test:3: attempt to use a closed file"},
        {"io.lines('" + missing + "')",
         "error: test:1: bad argument #1 to 'lines' (" + missing + ": No such file or directory)"},
        {"io.popen('ls')", "error: test:1: 'popen' not supported"},
    };
    Expect(cases, std::size(cases));
    std::string result;
    // Numbers are written with 14 significant digits, and the call answers true rather than the
    // file.
    EXPECT_EQ(RunCapturingOutput("return io.write(1/3)", &result), "0.33333333333333");
    EXPECT_EQ(result, "true");
}

TEST_F(IoLibTest, ClosedHandlesRefuseEveryMethod)
{
    std::string ab = MakeFile("ab.txt", "ab");
    // The arguments are ones an open file would accept, so the closed handle is the only reason
    // left for the error.
    const char *methods[] = {"close()", "flush()", "lines()", "read()", "seek()", "setvbuf('no')", "write('x')"};
    for (const char *method : methods) {
        // The method call is on the third line of the script, hence "test:3".
        EXPECT_EQ(Run("local f = io.open('" + ab + "')\nf:close()\nf:" + method),
                  "error: test:3: attempt to use a closed file")
            << method;
    }
    EXPECT_EQ(Run("local f = io.open('" + ab + "')\nf:close()\nreturn tostring(f)"), "file (closed)");
    std::string open = Run("return tostring(io.open('" + ab + "'))");
    // The address differs from run to run, so only the start of the text is compared.
    EXPECT_TRUE(StartsWith(open, "file (0x")) << open;
    EXPECT_EQ(Run("return io.type()"), "error: test:1: bad argument #1 to 'type' (value expected)");
    // With a dot instead of a colon, the 1 takes the place of the file and is reported as argument
    // #1.
    EXPECT_EQ(Run("io.stdout.write(1, 'x')"), "error: test:1: bad argument #1 to 'write' (FILE* expected, got number)");
    // A userdata too small to hold a file, given the file metatable, is
    // never taken for a file.
    EXPECT_EQ(Run("local p = give_file_metatable(newproxy())\nreturn io.type(p)"), "nil");
    // In a method call the object is not counted as an argument, so the same check that names
    // argument #1 for io.output(p) below speaks of a bad self here.
    EXPECT_EQ(Run("local p = give_file_metatable(newproxy())\np:close()"),
              "error: test:2: calling 'close' on bad self (FILE* expected, got userdata)");
    EXPECT_EQ(Run("local p = give_file_metatable(newproxy())\nio.output(p)"),
              "error: test:2: bad argument #1 to 'output' (FILE* expected, got userdata)");
}

TEST_F(IoLibTest, CollectorHookCalledByHandChecksItsArgument)
{
    // Called by hand, __gc refuses a value that is no file as close does;
    // given a closed handle or a too-small block with the file metatable it
    // does nothing.
    const char *args[] = {"{}", "1", "nil", "newproxy()"};
    for (const char *arg : args) {
        // pcall calls the function directly, not from a script line, so the message has '?' for
        // the name and no "test:1:" in front.
        std::string gc = Run("local mt = getmetatable(io.stdout)\nreturn pcall(mt.__gc, " + std::string(arg) + ")");
        std::string close = Run("local mt = getmetatable(io.stdout)\nreturn pcall(mt.close, " + std::string(arg) + ")");
        EXPECT_TRUE(StartsWith(gc, "false, bad argument #1 to '?' (FILE* expected, got ")) << arg << ": " << gc;
        // Comparing the whole text also covers the "got ..." part, which differs with each
        // argument.
        EXPECT_EQ(gc, close) << arg;
    }
    // An empty result means that the call raised no error and returned no values.
    EXPECT_EQ(Run("local p = give_file_metatable(newproxy())\nreturn getmetatable(io.stdout).__gc(p)"), "");
    std::string ab = MakeFile("gc-by-hand.txt", "ab");
    EXPECT_EQ(Run("local f = io.open('" + ab + "')\nf:close()\nf:__gc()\nreturn io.type(f)"), "closed file");
}

TEST_F(IoLibTest, OpenWriteAndReadBack)
{
    std::string out = Path("out.txt");
    std::string missing = Path("missing.txt");
    // The cases build on each other through out.txt: the first writes "a1\n2.5\n0.1", the second
    // appends "+", and the last opens it with 'w', which empties it. The numbers after the
    // messages are errno values: 2 for a missing file, 9 for reading or writing against the mode
    // the file was opened in.
    const Case cases[] = {
        {"local f = io.open('" + out + "', 'w')\nlocal r = f:write('a', 1, '\\n', 2.5, '\\n', 0.1)\nf:close()\n"
         "return r, io.open('" + out + "'):read('*a')",
         "true, a1\n2.5\n0.1"},
        {"local f = io.open('" + out + "', 'a')\nf:write('+')\nf:close()\nreturn io.open('" + out + "'):read('*a')",
         "a1\n2.5\n0.1+"},
        {"return io.open('" + missing + "')", "nil, " + missing + ": No such file or directory, 2"},
        {"io.open()", "error: test:1: bad argument #1 to 'open' (string expected, got no value)"},
        {"local f = io.open('" + out + "')\nreturn f:write('x')", "nil, Bad file descriptor, 9"},
        // after a failure nothing more is written, but the arguments are still checked
        {"local f = io.open('" + out + "')\nreturn f:write('x', {})",
         "error: test:2: bad argument #2 to 'write' (string expected, got table)"},
        {"local f = io.open('" + out + "', 'w')\nreturn f:read('*l')", "nil, Bad file descriptor, 9"},
    };
    Expect(cases, std::size(cases));
    // The last case emptied the file and then only tried to read, so nothing of the earlier text
    // remains.
    EXPECT_EQ(ReadFile(out), "");
}

TEST_F(IoLibTest, ReadFormats)
{
    // Two numerals, the second equal to 35, then a letter. The third '*n' fails on "x" and gives
    // nil, and reading stops there, so the fourth format adds no value to the result.
    std::string numbers = MakeFile("numbers.txt", "12 3.5e1 x");
    // read(3, 100, 1) takes "abc", then the "def" that is left although 100 bytes were asked for,
    // then nil at the end.
    std::string chars = MakeFile("chars.txt", "abcdef");
    // The empty middle line must come back as an empty string and the last line without its line
    // break; only the fourth read gives nil. '*a' differs: at the end of the file it gives an
    // empty string, not nil.
    std::string lines = MakeFile("lines.txt", "one\n\nthree");
    // Reading 2500 of the 3000 bytes leaves 500 for '*a', which shows that the first read neither
    // loses nor repeats bytes.
    std::string big = MakeFile("big.txt", std::string(3000, 'b'));
    // The long line must come back whole, without its line break, and the next read must start
    // exactly at "short".
    std::string longLine = MakeFile("long.txt", std::string(2500, 'l') + "\nshort\n");
    const Case cases[] = {
        {"local f = io.open('" + numbers + "')\nreturn f:read('*n', '*n', '*n', '*n')", "12, 35, nil"},
        {"local f = io.open('" + chars + "')\nreturn f:read(3, 100, 1)", "abc, def, nil"},
        {"local f = io.open('" + lines + "')\nreturn f:read(), f:read('*l'), f:read('*l'), f:read('*l')",
         "one, , three, nil"},
        {"local f = io.open('" + lines + "')\nreturn f:read('*a'), f:read('*a')", "one\n\nthree, "},
        {"local f = io.open('" + big + "')\nlocal a = f:read(2500)\nlocal b = f:read('*a')\nreturn #a, #b",
         "2500, 500"},
        {"local f = io.open('" + longLine + "')\nlocal a = f:read('*l')\nreturn #a, f:read('*l')", "2500, short"},
        {"local f = io.open('" + chars + "')\nf:read('x')",
         "error: test:2: bad argument #1 to 'read' (invalid option)"},
        {"local f = io.open('" + chars + "')\nf:read('*x')",
         "error: test:2: bad argument #1 to 'read' (invalid format)"},
        {"local f = io.open('" + chars + "')\nf:read({})", "error: test:2: bad argument #1 to 'read' (invalid option)"},
        {"io.input('" + chars + "')\nreturn io.read(2), io.read()", "ab, cdef"},
    };
    Expect(cases, std::size(cases));
}

TEST_F(IoLibTest, LineIterators)
{
    std::string lines = MakeFile("lines.txt", "a\nb\n");
    const Case cases[] = {
        {"local out = ''\nfor l in io.lines('" + lines + "') do out = out .. l .. ';' end\nreturn out", "a;b;"},
        // io.lines with a name closes the file at the end
        {"local it = io.lines('" + lines + "')\nit() it()\nlocal n = select('#', it())\nit()",
         "error: test:4: file is already closed"},
        // the method and the default input's iterator leave the file open
        {"local f = io.open('" + lines + "')\nlocal n = 0\nfor l in f:lines() do n = n + 1 end\nreturn n, io.type(f)",
         "2, file"},
        {"io.input('" + lines + "')\nlocal n = 0\nfor l in io.lines() do n = n + 1 end\nreturn n, io.type(io.input())",
         "2, file"},
        {"io.input('" + lines + "')\nio.input():close()\nio.lines()", "error: test:3: attempt to use a closed file"},
        {"local f = io.open('" + lines + "', 'a')\nfor l in f:lines() do end", "error: test:2: Bad file descriptor"},
    };
    Expect(cases, std::size(cases));
}

TEST_F(IoLibTest, DefaultFilesCanBeReplacedAndClosed)
{
    std::string out = Path("out.txt");
    std::string scratch = Path("scratch.txt");
    std::string in = MakeFile("in.txt", "first\n");
    std::string missing = Path("missing.txt");
    // io.close() without an argument closes the default output, which stays in place as a closed
    // handle; a write after that is refused until io.output sets another file. Each case therefore
    // sets the default file it uses, and the last two put stdin and stdout back.
    const Case cases[] = {
        {"io.output('" + out + "')\nio.write('abc', 1)\nreturn io.close(), io.type(io.output())", "true, closed file"},
        {"io.output('" + scratch + "')\nio.close()\nio.write('x')", "error: test:3: standard output file is closed"},
        {"io.output('" + scratch + "')\nio.close()\nio.flush()", "error: test:3: standard output file is closed"},
        {"io.input('" + in + "')\nio.input():close()\nio.read()", "error: test:3: standard input file is closed"},
        {"io.input('" + missing + "')",
         "error: test:1: bad argument #1 to 'input' (" + missing + ": No such file or directory)"},
        {"io.output('" + dir.string() + "/no/such/dir')",
         "error: test:1: bad argument #1 to 'output' (" + dir.string() + "/no/such/dir: No such file or directory)"},
        {"local f = io.open('" + in + "')\nf:close()\nio.input(f)", "error: test:3: attempt to use a closed file"},
        {"local f = io.open('" + in + "')\nreturn io.input(f) == f, io.read(), io.input(io.stdin) == io.stdin",
         "true, first, true"},
        {"io.output(io.stdout)\nlocal r, msg = io.close()\nreturn r, msg, io.type(io.stdout)",
         "nil, cannot close standard file, file"},
    };
    Expect(cases, std::size(cases));
    // The file is read through a separate stream, so the text is seen because io.close() in the
    // first case flushed it.
    EXPECT_EQ(ReadFile(out), "abc1");
}

TEST_F(IoLibTest, SeekSetvbufFlushAndTmpfile)
{
    std::string chars = MakeFile("chars.txt", "abcdef");
    // The first case walks through the six bytes: the end is 6, 'set' goes to 2, one byte gives
    // "c" and moves to 3, 'cur' with -1 goes back to 2, and the rest is "cdef". In the last case
    // seek('set') without an offset rewinds to 0, so the text just written can be read back.
    const Case cases[] = {
        {"local f = io.open('" + chars + "')\nreturn f:seek('end'), f:seek('set', 2), f:read(1), f:seek(), "
         "f:seek('cur', -1), f:read('*a')",
         "6, 2, c, 3, 2, cdef"},
        {"local f = io.open('" + chars + "')\nreturn f:seek('set', -5)", "nil, Invalid argument, 22"},
        {"local f = io.open('" + chars + "')\nf:seek('bogus')",
         "error: test:2: bad argument #1 to 'seek' (invalid option 'bogus')"},
        {"local f = io.open('" + chars + "')\nreturn f:setvbuf('no'), f:setvbuf('full', 4096), f:setvbuf('line')",
         "true, true, true"},
        {"local f = io.open('" + chars + "')\nf:setvbuf()",
         "error: test:2: bad argument #1 to 'setvbuf' (string expected, got no value)"},
        {"return io.stdout:flush(), io.flush()", "true, true"},
        {"local f = io.tmpfile()\nf:write('temp', 42)\nf:seek('set')\nreturn io.type(f), f:read('*a')",
         "file, temp42"},
    };
    Expect(cases, std::size(cases));
}

TEST_F(IoLibTest, CollectedAndStateClosingHandlesCloseTheirFiles)
{
    std::string gc = Path("gc.txt");
    std::string atClose = Path("close.txt");
    // The handle is dropped unclosed; the collector's __gc closes it, which
    // flushes what was written. The standard files survive collection.
    EXPECT_EQ(Run("local function drop() local f = io.open('" + gc + "', 'w')\nf:write('flushed by close') end\n"
                  "drop()\ncollectgarbage()\ncollectgarbage()\nreturn io.type(io.stdout), io.stdout:write('')"),
              "file, true");
    // The state is still open here, so the text can only have arrived through the collection
    // above.
    EXPECT_EQ(ReadFile(gc), "flushed by close");
    // The global keeps the handle reachable, so no collection can close the file before the state
    // does.
    EXPECT_EQ(Run("global keep\nkeep = io.open('" + atClose + "', 'w')\n"
                  "return keep:write('kept until the state closed')"),
              "true");
    // Opening with 'w' has created the file, but the short text still waits in the stream's
    // buffer.
    EXPECT_EQ(ReadFile(atClose), "");
    // Closing the state collects the handle, which closes the file and writes out the buffer. It
    // must come before the last read.
    Close();
    EXPECT_EQ(ReadFile(atClose), "kept until the state closed");
}

} // namespace
