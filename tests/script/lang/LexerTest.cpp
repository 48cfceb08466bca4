/*
 * Checks how source text becomes tokens by turning both tokens and errors into one line of text
 * that is compared with the expected one. Scan runs the lexer in a protected call over input cut
 * into blocks, gathers the tokens and passes them to Render. The table of cases runs at three
 * block settings, so a token split between two blocks must scan like a whole one. Other tests
 * cover chunk names in messages, the locale's decimal point, the end of input and the stream
 * functions themselves. The locale test changes state of the whole process and has to undo it
 * before it checks anything.
 */
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ProtoListing.h"
#include "script/lang/ldo.h"
#include "script/lang/llex.h"
#include "script/lang/lparser.h"
#include "script/lang/lstring.h"
#include "script/lang/ltable.h"

namespace {

// A copy of one token. The text is copied out of the Lua string, so it can still be rendered after
// the scan has let go of its strings.
struct ScannedToken {
    int token;
    int line;
    std::string text; // names and strings
    double number = 0;
};

// Renders a token list: names bare, reserved words in brackets, strings in
// double quotes (bytes outside printable ASCII as \ddd), numbers after '#',
// and "@n" after every token not on line 1.
std::string Render(const std::vector<ScannedToken> &tokens)
{
    std::string out;
    for (const ScannedToken &t : tokens) {
        if (!out.empty())
            out += ' ';
        char buff[64];
        // Names, strings and numbers are tested first because their codes also lie at or above
        // FIRST_RESERVED and would otherwise be taken by the ranges below.
        if (t.token == TK_NAME) {
            out += t.text;
        } else if (t.token == TK_STRING) {
            out += '"';
            for (unsigned char c : t.text) {
                if (c >= 32 && c < 127) {
                    out += static_cast<char>(c);
                } else {
                    // Always three digits, so a digit that follows in the text cannot be mistaken
                    // for part of the escape: a line break before "1" shows as \0101.
                    std::snprintf(buff, sizeof(buff), "\\%03u", c);
                    out += buff;
                }
            }
            out += '"';
        } else if (t.token == TK_NUMBER) {
            // Locale independent, so a test may scan under another locale.
            auto end = std::to_chars(buff, buff + sizeof(buff), t.number).ptr;
            out += "#" + std::string(buff, end);
        } else if (t.token >= FIRST_RESERVED && t.token <= TK_WHILE + 2) {
            // luaX_tokens is indexed by the distance from FIRST_RESERVED, so the table and the
            // token codes must keep the same order. The reserved words run two codes past
            // TK_WHILE.
            out += std::string("[") + luaX_tokens[t.token - FIRST_RESERVED] + "]";
        } else if (t.token >= FIRST_RESERVED) {
            // What is left up here are operators of several characters, such as "==" or "::",
            // shown bare.
            out += luaX_tokens[t.token - FIRST_RESERVED];
        } else if (t.token >= 32 && t.token < 127) {
            // A token of one character has its own byte as its code.
            out += static_cast<char>(t.token);
        } else {
            // Bytes that cannot be printed: 0x01 becomes \001 and 0xe9 becomes \233.
            std::snprintf(buff, sizeof(buff), "\\%03d", t.token);
            out += buff;
        }
        if (t.line != 1)
            out += "@" + std::to_string(t.line);
    }
    return out;
}

class LexerTest : public ScriptTestState {
protected:
    // Scans source to its end as the parser would (reading the rest of the
    // line after "::"); answers the rendered tokens, or "error: " and the
    // message.
    std::string Scan(const std::string &source, size_t block = 0, const char *chunkname = "=lex")
    {
        // The function given to luaD_rawrunprotected is a plain function pointer and cannot
        // capture, so everything it needs travels through this struct.
        struct Job {
            BlockReader reader;
            const char *name;
            CharBuffer buff;
            std::vector<ScannedToken> *tokens;
        };
        // The tokens and the buffer live outside the protected call, so they can be reached and
        // freed whichever way it ends.
        std::vector<ScannedToken> tokens;
        Job job{{source.data(), source.size(), block}, chunkname, {}, &tokens};
        buffer_init(&job.buff);
        // Kept as an offset, because the stack may be moved while scanning and a plain pointer
        // would then be stale.
        ptrdiff_t top = savestack(L, L->top);
        int status = luaD_rawrunprotected(
            L,
            [](lua_State *L, void *ud) {
                Job *j = static_cast<Job *>(ud);
                InputStream z;
                LexerState ls;
                FunctionState fs{};
                fs.kindex = tbl_new(L, 0, 0); // anchors the scanned strings
                sethvalue2s(L, L->top, fs.kindex);
                incr_top(L);
                stream_init(L, &z, BlockReader::Read, &j->reader);
                ls.buff = &j->buff;
                lex_set_input(L, &ls, &z, str_new(L, j->name));
                // Must be set before the first lex_next, since the scanned strings are anchored
                // through it.
                ls.fs = &fs;
                for (;;) {
                    lex_next(&ls);
                    if (ls.t.token == TK_EOS)
                        break;
                    // The line is the one reached after the token was read, so a token that spans
                    // lines carries its last line: "[[\nline]]" is marked @2.
                    ScannedToken t{ls.t.token, ls.linenumber, {}, 0};
                    if (t.token == TK_NAME || t.token == TK_STRING)
                        t.text.assign(getstr(ls.t.seminfo.ts), ls.t.seminfo.ts->length);
                    else if (t.token == TK_NUMBER)
                        t.number = ls.t.seminfo.r;
                    j->tokens->push_back(t);
                    if (ls.t.token == TK_SAY) {
                        // Has to follow "::" at once: another lex_next would split the rest of the
                        // line into tokens instead of taking it raw.
                        lex_read_line_text(&ls);
                        j->tokens->push_back({TK_STRING, ls.linenumber,
                                              std::string(getstr(ls.t.seminfo.ts), ls.t.seminfo.ts->length), 0});
                    }
                }
            },
            &job);
        buffer_free(L, &job.buff);
        std::string message;
        if (status != 0)
            message = "error: " + PopMessage(L);
        // Drops the anchoring table and whatever an error left behind. The message was taken off
        // first, as it would be lost here.
        L->top = restorestack(L, top);
        return status != 0 ? message : Render(tokens);
    }
};

struct LexCase {
    const char *name;
    std::string source;
    const char *expected;
};

const LexCase kLexCases[] = {
    // line counting
    {"crlf", "a\r\nb", "a b@2"},
    {"lfcr", "a\n\rb", "a b@2"},
    {"lflf", "a\n\nb", "a b@3"},
    {"crcr", "a\r\rb", "a b@3"},
    {"ascii space only", "a\t\v\f b", "a b"},
    // comments and long brackets
    {"long comment with level", "--[==[ x ]] ]=] ]==] y", "y"},
    {"long comment over lines", "--[[ x\n\n]] y", "y@3"},
    {"short comment after lone bracket", "--[ x\ny", "y@2"},
    {"short comment after bad level", "--[== x\ny", "y@2"},
    {"first line break dropped", "x = [[\nline]]", "x = \"line\"@2"},
    {"first crlf dropped", "[[\r\nline\r\nend]]", "\"line\\010end\"@3"},
    {"nested level-0 bracket", "[[ a [[ b ]]", "error: lex:1: nesting of [[...]] is deprecated near '['"},
    {"other level nests freely", "[=[ a [[ b ]=]", "\" a [[ b \""},
    {"invalid delimiter", "x = [=", "error: lex:1: invalid long string delimiter near '[='"},
    {"bare bracket", "t[1]", "t [ #1 ]"},
    {"unfinished long string", "[[abc", "error: lex:1: unfinished long string near '<eof>'"},
    {"unfinished long comment", "--[[abc\n", "error: lex:2: unfinished long comment near '<eof>'"},
    // short strings
    {"decimal escape", "'a\\65'", "\"aA\""},
    {"escape too large", "\"\\300\"", "error: lex:1: escape sequence too large near '\"'"},
    {"letter escapes", "'\\a\\b\\f\\n\\r\\t\\v\\\\\\\"\\'\\q'", "\"\\007\\008\\012\\010\\013\\009\\011\\\"'q\""},
    {"three digits at most", "'\\0653'", "\"A3\""},
    {"escaped line break", "'a\\\nb' c", "\"a\\010b\"@2 c@2"},
    {"line break in string", "'ab\ncd'", "error: lex:1: unfinished string near ''ab'"},
    {"string at end", "'ab", "error: lex:1: unfinished string near '<eof>'"},
    {"backslash at end", "'ab\\", "error: lex:1: unfinished string near '<eof>'"},
    // numerals
    {"exponent without digits", "3e", "error: lex:1: malformed number near '3e'"},
    {"two dots", "3..2", "error: lex:1: malformed number near '3..2'"},
    {"letters glued on", "12ab", "error: lex:1: malformed number near '12ab'"},
    {"leading dot", ".5", "#0.5"},
    {"forms", "1e2 3.5E+1 0x1F 7", "#100 #35 #31 #7"},
    {"concat is not a numeral", "a..b", "a .. b"},
    // operators
    {"colon", "a:b", "a : b"},
    {"say token", "a::b", "a :: \"b\""},
    {"tilde alone", "x ~ y", "x ~ y"},
    {"two-character operators", "== ~= <= >= < > = ... .. .", "== ~= <= >= < > = ... .. ."},
    {"reserved words", "global handler and whilex _x1", "[global] [handler] [and] whilex _x1"},
    {"control byte", "a\x01" "b", "a \\001 b"},
    {"high byte is no letter", "a\xe9" "b", "a \\233 b"},
    // the text after "::"
    {"say text trimmed", "bob ::   Hello, world!   \nx", "bob :: \"Hello, world!\" x@2"},
    {"say text empty at line end", "bob ::\nx", "bob :: \"\" x@2"},
    {"say text empty at end", "bob ::   ", "bob :: \"\""},
    {"say text keeps dashes", "bob :: -- hi", "bob :: \"-- hi\""},
    {"say text is raw", "bob :: say \"q\" \\n [[x]]\r\ny", "bob :: \"say \"q\" \\n [[x]]\" y@2"},
};

TEST_F(LexerTest, ScansEachCaseTheSameWhateverTheBlockSize)
{
    for (const LexCase &c : kLexCases) {
        EXPECT_EQ(Scan(c.source), c.expected) << c.name;
        // Blocks of one byte put a boundary inside each token longer than one byte, such as "..."
        // or "[==[", so the lexer must carry its state from block to block.
        EXPECT_EQ(Scan(c.source, 1), c.expected) << c.name << " (1-byte blocks)";
        EXPECT_EQ(Scan(c.source, 3), c.expected) << c.name << " (3-byte blocks)";
    }
}

TEST_F(LexerTest, ChunkIdInMessagesIsCutTo80Bytes)
{
    // A name that starts with "=" is shown without that sign and cut to 79 bytes, which with the
    // closing zero fills 80.
    std::string longname = "=" + std::string(100, 'n');
    std::string msg = Scan("'", 0, longname.c_str());
    EXPECT_EQ(msg, "error: " + std::string(79, 'n') + ":1: unfinished string near '<eof>'");

    // A name without a leading sign is treated as source text: only its first line is shown, with
    // "..." for the rest.
    std::string source = "'x\n" + std::string(100, 's');
    std::string fromString = Scan("'", 0, source.c_str());
    EXPECT_EQ(fromString, "error: [string \"'x...\"]:1: unfinished string near '<eof>'");

    std::string longline(100, 'q');
    std::string cut = Scan("'", 0, longline.c_str());
    EXPECT_EQ(cut, "error: [string \"" + std::string(63, 'q') + "...\"]:1: unfinished string near '<eof>'");
}

// Switches LC_NUMERIC to a locale whose decimal point is a comma: an installed
// one, or one compiled into a temporary folder when the system has the locale
// sources. Answers false when neither works.
bool UseCommaLocale(std::string *locpath)
{
    // Systems spell the same locale differently, so both forms are tried.
    const char *names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
    for (const char *name : names) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr && std::localeconv()->decimal_point[0] == ',')
            return true;
    }
    char dir[] = "/tmp/ovlocaleXXXXXX";
    if (mkdtemp(dir) == nullptr)
        return false;
    *locpath = dir;
    // The path has been handed to the caller by now, so the folder can be removed even if
    // compiling fails. The output's name must match the one given to setlocale below.
    std::string cmd = "localedef -i de_DE -f UTF-8 " + *locpath + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        return false;
    // LOCPATH tells the C library where to look for locales, so it must be set before setlocale.
    setenv("LOCPATH", dir, 1);
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr && std::localeconv()->decimal_point[0] == ',';
}

TEST_F(LexerTest, NumeralRetriesWithTheLocaleDecimalPoint)
{
    // In the "C" locale the retry uses "." again and the text comes back as written.
    EXPECT_EQ(Scan("3.5.1"), "error: lex:1: malformed number near '3.5.1'");

    std::string locpath;
    bool comma = UseCommaLocale(&locpath);
    // "3.5" fails to convert with "." there, then converts with ","; the lexer
    // keeps "," for the rest of the chunk. A bad numeral is shown as written.
    std::string result = comma ? Scan("3.5 2.25") : "";
    std::string bad = comma ? Scan("x 3.5.1") : "";
    // Restored before the skip and the checks below, because a skip leaves the test at once and
    // later tests would then run with a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    if (!locpath.empty()) {
        unsetenv("LOCPATH");
        std::system(("rm -rf " + locpath).c_str());
    }
    if (!comma)
        GTEST_SKIP() << "no locale with a decimal comma is available";
    EXPECT_EQ(result, "#3.5 #2.25");
    EXPECT_EQ(bad, "error: lex:1: malformed number near '3.5.1'");
}

// Reads "local a", then an empty block, then more text that must never be read.
const char *StopsEarly(lua_State *, void *ud, size_t *size)
{
    int *calls = static_cast<int *>(ud);
    static const char *blocks[] = {"local a", "", "= 1 +"};
    // The index stays at the last block however often this is called, so an extra read gives "= 1
    // +" rather than running past the array.
    const char *b = blocks[*calls < 3 ? *calls : 2];
    (*calls)++;
    *size = std::strlen(b);
    return b;
}

TEST_F(LexerTest, AnEmptyBlockEndsTheChunk)
{
    int calls = 0;
    CompileResult r = CompileWith(L, StopsEarly, &calls, "=early");
    // "local a" compiles alone, whereas "= 1 +" after it would be a syntax error. Two calls show
    // that reading stopped at the empty block.
    EXPECT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(calls, 2);
}

TEST_F(LexerTest, StreamPeekAndReadAcrossBlocks)
{
    static const char *blocks[] = {"abc", "de", nullptr};
    struct Blocks {
        int next = 0;
        static const char *Read(lua_State *, void *ud, size_t *size)
        {
            Blocks *b = static_cast<Blocks *>(ud);
            // The index does not move past the null entry, so each further call reports the end
            // again.
            const char *p = blocks[b->next];
            if (p != nullptr)
                b->next++;
            *size = p ? std::strlen(p) : 0;
            return p;
        }
    } source;
    InputStream z;
    stream_init(L, &z, Blocks::Read, &source);
    EXPECT_EQ(stream_peek(&z), 'a');
    EXPECT_EQ(stream_getc(&z), 'a');
    char out[8] = {};
    // The result is the number of bytes still missing, so 0 is success. "bc" comes from the first
    // block and "d" from the second.
    EXPECT_EQ(stream_read(&z, out, 3), 0u);
    EXPECT_STREQ(out, "bcd");
    EXPECT_EQ(stream_peek(&z), 'e');
    // Cleared so that the single byte read next is followed by a zero; otherwise "cd" from the
    // last read would remain behind it.
    std::memset(out, 0, sizeof(out));
    EXPECT_EQ(stream_read(&z, out, 4), 3u); // one byte was there, three missing
    EXPECT_STREQ(out, "e");
    EXPECT_EQ(stream_getc(&z), EOZ);
    // The end is lasting: peeking after it was reached gives EOZ again.
    EXPECT_EQ(stream_peek(&z), EOZ);
}

TEST_F(LexerTest, TokenTextForMessages)
{
    CompileResult r = Compile(L, "local x = \x01");
    EXPECT_EQ(r.message, "test:1: unexpected symbol near 'char(1)'");
    // The parser has already read the token after y when it refuses the name, so the message
    // points at the end of the source.
    r = Compile(L, "local x = y");
    EXPECT_EQ(r.message, "test:1: unknown variable \"y\" near '<eof>'");
    // The lexer accepts a lone "~" as a token, so this error comes from the parser.
    r = Compile(L, "local x = 1 ~");
    EXPECT_EQ(r.message, "test:1: unexpected symbol near '~'");
}

} // namespace
