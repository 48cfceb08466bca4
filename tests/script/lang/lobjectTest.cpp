/*
 * Tests the helpers for single values: compact size bytes, logarithms, number parsing and
 * printing, chunk names, raw equality, type names, string formatting and integer conversion.
 * Helpers that need no script state are tested with plain calls, mostly over tables of inputs and
 * expected results. Tests that create strings use the LobjectStateTest fixture, whose Format runs
 * the formatter under protection, copies the result and puts the stack top back. Where the C
 * library defines the right text, snprintf supplies the expected value.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ScriptTestState.h"
#include "script/lang/lstring.h"

TEST(LobjectTest, FloatByteKeepsSmallSizesAndRoundsLargeOnesUp)
{
    for (unsigned x = 0; x <= 15; x++) {
        EXPECT_EQ(obj_float_byte(x), static_cast<int>(x));
        EXPECT_EQ(obj_float_byte_value(obj_float_byte(x)), static_cast<int>(x));
    }
    struct Case {
        unsigned size;
        int decoded;
    };
    // Larger sizes keep four significant bits and round up: 17 becomes 9 * 2 = 18, 100 becomes 13
    // * 8 = 104 and 1000 becomes 8 * 128 = 1024.
    const Case cases[] = {{16, 16}, {17, 18}, {100, 104}, {1000, 1024}, {1u << 26, 1 << 26}};
    for (const Case &c : cases)
        EXPECT_EQ(obj_float_byte_value(obj_float_byte(c.size)), c.decoded) << c.size;
    // 192 is 24 * 8 with the low three bits zero, which decodes as 8 shifted left by 23, exactly
    // 2^26.
    EXPECT_EQ(obj_float_byte(1u << 26), 192);
    // The extremes neither wrap nor overflow: 2^32 - 1 rounds up to 2^32,
    // which an int cannot hold.
    EXPECT_EQ(obj_float_byte(0xFFFFFFFFu), 240);
    // Codes whose value is beyond an int decode to the largest int instead of overflowing.
    EXPECT_EQ(obj_float_byte_value(240), INT32_MAX);
    EXPECT_EQ(obj_float_byte_value(255), INT32_MAX);
    // Decoding never gives less than was asked for.
    for (unsigned x = 0; x < 100000; x += 7)
        EXPECT_GE(obj_float_byte_value(obj_float_byte(x)), static_cast<int>(x));
}

TEST(LobjectTest, Log2IsTheHighestSetBit)
{
    // Zero has no set bit and gives -1. The other rows sit on both sides of the 8-bit and 16-bit
    // borders.
    const struct {
        unsigned x;
        int log;
    } cases[] = {{0, -1}, {1, 0}, {2, 1}, {255, 7}, {256, 8}, {65535, 15}, {65536, 16}, {0xFFFFFFFFu, 31}};
    for (const auto &c : cases)
        EXPECT_EQ(obj_log2(c.x), c.log) << c.x;
    EXPECT_EQ(obj_ceil_log2(1), 0);
    // Rounds up to the next power of two: 5 needs 2^3, and 8 is already 2^3.
    EXPECT_EQ(obj_ceil_log2(5), 3);
    EXPECT_EQ(obj_ceil_log2(8), 3);
}

TEST(LobjectTest, TextToNumberAcceptsSpacesHexAndExponents)
{
    const struct {
        const char *text;
        double value;
    } good[] = {{"  12  ", 12}, {"0x1F", 31}, {"1e2", 100}, {"0x10 \t\n", 16}, {".5", 0.5}, {"-3", -3},
                // plain digits, on both sides of the 15 the direct path reads
                {"0", 0}, {"007", 7}, {"123456789012345", 123456789012345.0},
                {"1234567890123456", 1234567890123456.0}, {"99999999999999999999", 1e20}, {"12.", 12}};
    for (const auto &c : good) {
        // Starts at a value no row expects, so a call that reports success without storing a
        // number is noticed.
        lua_Number n = -1;
        EXPECT_EQ(obj_text_to_number(c.text, &n), 1) << c.text;
        EXPECT_EQ(n, c.value) << c.text;
    }
    // The whole text must be used up, apart from spaces around the number. The last entry has 15
    // good digits before its letter, so a path that stops after the digits would wrongly accept
    // it.
    const char *bad[] = {"12a", "0x", "", " ", "1e", "1 2", "x1", "123456789012345z"};
    for (const char *text : bad) {
        lua_Number n;
        EXPECT_EQ(obj_text_to_number(text, &n), 0) << '"' << text << '"';
    }
}

TEST(LobjectTest, NumberTextIsTheFourteenDigitGeneralForm)
{
    // Integral values take their own path: it must agree with "%.14g" at the
    // edges of that path and beyond.
    const double values[] = {0.0, -0.0, 1.0, -1.0, 7.0, 10.0, 123456789.0, -2147483648.0, 4294967296.0,
                             99999999999999.0, -99999999999999.0, 1e14, -1e14, 123456789012345.0,
                             9007199254740992.0, 1e300, 0.5, -2.25, 0.1, 1e-5, HUGE_VAL, -HUGE_VAL,
                             std::nan("")};
    // Copied into a vector so that the generated values can be added to the hand-picked ones.
    std::vector<double> all(std::begin(values), std::end(values));
    // Every digit count, odd and even, at both ends and both signs.
    for (double p = 1; p <= 1e15; p *= 10)
        for (double v : {p - 1, p, p + 1, 2 * p - 1})
            all.insert(all.end(), {v, -v});
    for (double v : all) {
        char expected[LUAI_MAXNUMBER2STR];
        // The library's own output is the reference. The form changes at fourteen digits:
        // 99999999999999 prints in full, while 1e14 prints as "1e+14".
        std::snprintf(expected, sizeof(expected), "%.14g", v);
        char text[LUAI_MAXNUMBER2STR];
        int length = lua_number2str(text, v);
        EXPECT_STREQ(text, expected) << v;
        // The returned length must match the text, since a caller may use it in place of strlen.
        EXPECT_EQ(length, static_cast<int>(std::strlen(expected))) << v;
    }
}

TEST(LobjectTest, ChunkIdShortensSourceNames)
{
    char out[LUA_IDSIZE];
    obj_chunk_id(out, "=stdin", 60);
    EXPECT_STREQ(out, "stdin");

    std::string path = "@";
    for (int i = 0; i < 60; i++)
        path += static_cast<char>('a' + i % 26);
    obj_chunk_id(out, path.c_str(), 60);
    // A long path loses its beginning, because the file name at the end says more. The result is 3
    // dots and 52 characters, which with the terminator fits the 60 bytes.
    EXPECT_EQ(std::string(out), "..." + path.substr(path.size() - 52));

    obj_chunk_id(out, "@scripts/door.lua", 60);
    EXPECT_STREQ(out, "scripts/door.lua");

    // Source text is shown up to its first line break, and the dots mark that something was cut. A
    // carriage return counts as a break too.
    obj_chunk_id(out, "return 1\nreturn 2", 60);
    EXPECT_STREQ(out, "[string \"return 1...\"]");

    obj_chunk_id(out, "return 1\rreturn 2", 60);
    EXPECT_STREQ(out, "[string \"return 1...\"]");

    std::string line(50, 'x');
    obj_chunk_id(out, line.c_str(), 60);
    // The opening part takes 9 characters, the kept text 43 and the closing part with its dots 5:
    // 57 in all, plus the terminator.
    EXPECT_EQ(std::string(out), "[string \"" + line.substr(0, 43) + "...\"]");

    obj_chunk_id(out, "return 1", 60);
    EXPECT_STREQ(out, "[string \"return 1\"]");

    std::string longname = "=" + std::string(80, 'n');
    obj_chunk_id(out, longname.c_str(), 60);
    // A name given with '=' is cut without dots and may fill the buffer: 59 characters and the
    // terminator.
    EXPECT_EQ(std::strlen(out), 59u);
}

TEST(LobjectTest, ChunkIdNeverWritesPastTheBuffer)
{
    const char *sources[] = {"=a long name that does not fit", "@a/long/path/name.lua", "a string chunk\nwith lines"};
    // Starts at 1, where only the terminator fits and the result must be empty.
    for (size_t n = 1; n < 20; n++) {
        for (const char *s : sources) {
            char out[32];
            // No source contains '#', so a changed byte at or after n reveals a write past the
            // given size.
            std::memset(out, '#', sizeof(out));
            obj_chunk_id(out, s, n);
            EXPECT_LT(std::strlen(out), n) << s << " " << n;
            for (size_t i = n; i < sizeof(out); i++)
                EXPECT_EQ(out[i], '#') << s << " " << n;
        }
    }
}

TEST(LobjectTest, RawEqualityComparesByTypeThenValue)
{
    TaggedValue a, b;
    setnvalue(&a, 0.0);
    setnvalue(&b, -0.0);
    // The two zeros differ in their bits but are equal as numbers, so the payload cannot be
    // compared as raw memory.
    EXPECT_EQ(luaO_rawequalObj(&a, &b), 1);
    setnvalue(&a, std::nan(""));
    setnvalue(&b, std::nan(""));
    // Comparing a value with itself shows that there is no shortcut for equal addresses.
    EXPECT_EQ(luaO_rawequalObj(&a, &a), 0); // IEEE: NaN equals nothing
    setnilvalue(&a);
    setnilvalue(&b);
    EXPECT_EQ(luaO_rawequalObj(&a, &b), 1);
    setbvalue(&a, 0);
    EXPECT_EQ(luaO_rawequalObj(&a, &b), 0); // false is not nil
    setbvalue(&b, 0);
    EXPECT_EQ(luaO_rawequalObj(&a, &b), 1);
    int x, y;
    // Light pointers are compared by address; x and y are never read.
    setpvalue(&a, &x);
    setpvalue(&b, &y);
    EXPECT_EQ(luaO_rawequalObj(&a, &b), 0);
    EXPECT_EQ(luaO_rawequalObj(luaO_nilobject(), luaO_nilobject()), 1);
}

TEST(LobjectTest, TypeNamesAreThoseScriptsSee)
{
    // LUA_TNONE is -1, one below nil, so the lookup has to cope with an index before the first
    // type.
    EXPECT_STREQ(obj_typename(LUA_TNONE), "no value");
    EXPECT_STREQ(obj_typename(LUA_TNIL), "nil");
    // Scripts see one name for both kinds of userdata.
    EXPECT_STREQ(obj_typename(LUA_TLIGHTUSERDATA), "userdata");
    EXPECT_STREQ(obj_typename(LUA_TUSERDATA), "userdata");
    EXPECT_STREQ(obj_typename(LUA_TTHREAD), "thread");
    EXPECT_STREQ(obj_typename(LUA_TPROTO), "proto");
    EXPECT_STREQ(obj_typename(LUA_TUPVAL), "upval");
}

class LobjectStateTest : public ScriptTestState {
protected:
    // Formats under protection; the result is copied before the stack is reset.
    std::string Format(const char *fmt, ...)
    {
        // The argument list goes in by pointer, so the lambda reads the same list that this
        // function starts and ends.
        struct Args {
            lua_State *L;
            const char *fmt;
            va_list *ap;
        };
        va_list ap;
        va_start(ap, fmt);
        Args args{L, fmt, &ap};
        ptrdiff_t top = savestack(L, L->top); // the stack may move
        int status = RunProtected(L, [&args] { obj_push_vformat(args.L, args.fmt, *args.ap); });
        // RunProtected returns a status even after an error, so va_end is reached in the same
        // function as va_start, as C requires.
        va_end(ap);
        EXPECT_EQ(status, 0);
        // Whatever the number of pieces, the formatter must leave exactly one string on the stack.
        EXPECT_EQ(L->top, restorestack(L, top) + 1);
        // Built with the stored length, while the string is still on the stack and so cannot be
        // collected.
        std::string s(svalue(L->top - 1), tsvalue(L->top - 1)->length);
        L->top = restorestack(L, top);
        return s;
    }
};

TEST_F(LobjectStateTest, FormatterHandlesEveryDirective)
{
    // A null string argument is printed as "(null)" instead of being read.
    EXPECT_EQ(Format("%s:%d: %s", "f", 3, static_cast<const char *>(nullptr)), "f:3: (null)");
    // An unknown directive is copied as it stands and takes no argument.
    EXPECT_EQ(Format("%q and %%"), "%q and %");
    EXPECT_EQ(Format("%c%c", 'o', 'k'), "ok");
    EXPECT_EQ(Format("%d", -42), "-42");
    EXPECT_EQ(Format("%f", 1.5), "1.5");
    EXPECT_EQ(Format("%f", 0.1), "0.1");
    EXPECT_EQ(Format("%f", 1e15), "1e+15");
    EXPECT_EQ(Format(""), "");
    EXPECT_EQ(Format("plain"), "plain");
    int x;
    char expected[64];
    // The text of a pointer differs between platforms, so snprintf provides it here.
    std::snprintf(expected, sizeof(expected), "at %p", static_cast<void *>(&x));
    EXPECT_EQ(Format("at %p", static_cast<void *>(&x)), expected);
}

TEST_F(LobjectStateTest, FormatterKeepsATrailingPercentSign)
{
    // A format ending in '%' has no directive character to skip.
    EXPECT_EQ(Format("50%"), "50%");
}

TEST_F(LobjectStateTest, FormatterGrowsTheStackForManyPieces)
{
    const char *fmt = "%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s";
    const char *a = "ab";
    // The 30 directives, the 30 arguments and the loop below must stay equal in number; too few
    // arguments would be undefined behavior.
    std::string s = Format(fmt, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a);
    std::string expected;
    for (int i = 0; i < 30; i++)
        expected += "ab";
    EXPECT_EQ(s, expected);
    EXPECT_GT(L->stacksize, 50);
}

TEST_F(LobjectStateTest, FormattedStringsAreInterned)
{
    StkId top = L->top;
    int status = RunProtected(L, [this] { obj_push_format(L, "%s-%d", "door", 7); });
    ASSERT_EQ(status, 0);
    // Compares pointers, not text: making the same string again must return the very same object.
    EXPECT_EQ(tsvalue(L->top - 1), str_new(L, "door-7"));
    L->top = top;
}

TEST_F(LobjectStateTest, CopyingAValueWithAWrongTagIsFatal)
{
#if !OV_SCRIPT_CHECKS
    // GTEST_SKIP returns from the test, so the death check below is not run in such builds.
    GTEST_SKIP() << "optimised builds leave the copy check out";
#endif
    StringObject *s = str_new(L, "text");
    TaggedValue bad;
    // Filled in field by field, because the setter macros would store a matching tag. The object
    // is a string, but the tag says table.
    bad.value.gc = obj2gco(s);
    bad.tt = LUA_TTABLE;
    TaggedValue dst;
    // EXPECT_DEATH runs the statement in a child process, so the failed assertion does not end the
    // test run.
    EXPECT_DEATH(setobj(L, &dst, &bad), "failed assertion");
}

TEST(LobjectTest, IntegersAreThirtyTwoBitsAndConversionsCheckTheRange)
{
    static_assert(sizeof(lua_Integer) == 4);
    // Fractions are cut towards zero, so 2147483647.5 and -2147483648.9 still fit. Values out of
    // range and NaN all give INT32_MIN.
    const struct {
        double d;
        int32_t i;
    } cases[] = {{3.9, 3},
                 {-3.9, -3},
                 {2147483647.5, 2147483647},
                 {-2147483648.9, INT32_MIN},
                 {2147483648.0, INT32_MIN},
                 {-2147483649.0, INT32_MIN},
                 {1e300, INT32_MIN},
                 {std::nan(""), INT32_MIN}};
    for (const auto &c : cases)
        EXPECT_EQ(lua_number2int(c.d), c.i) << c.d;
    int32_t k = 0;
    // The exact form succeeds only for a whole number within range.
    EXPECT_TRUE(lua_number2int_exact(-7.0, &k));
    EXPECT_EQ(k, -7);
    EXPECT_FALSE(lua_number2int_exact(7.5, &k));
    EXPECT_FALSE(lua_number2int_exact(2147483648.0, &k));
    EXPECT_FALSE(lua_number2int_exact(std::nan(""), &k));
    // INT32_MIN is a proper result here, so success has to be read from the returned flag, not
    // from the number.
    EXPECT_TRUE(lua_number2int_exact(-2147483648.0, &k));
    EXPECT_EQ(k, INT32_MIN);
}
