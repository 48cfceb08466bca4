/*
 * Pins down the edge cases of the C string helpers: results that do not fit, zero sizes, null or
 * empty texts, and letter case. The buffer tests fill the destination with '#' beforehand, so a
 * byte written past the given size, or written when nothing should be, becomes visible.
 */
#include "core/OvCString.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

TEST(OvCString, IsDigitChar)
{
    EXPECT_EQ(IsDigitChar('0'), 1);
    EXPECT_EQ(IsDigitChar('9'), 1);
    // '/' and ':' are the direct neighbours of '0' and '9' in ASCII.
    EXPECT_EQ(IsDigitChar('/'), 0);
    EXPECT_EQ(IsDigitChar(':'), 0);
    EXPECT_EQ(IsDigitChar(0xB2), 0);
}

TEST(OvCString, StringCopyStaysInsideTheDestination)
{
    struct Case { size_t size; const char* pcExpected; };
    const Case cases[] = {{1, ""}, {2, "a"}, {6, "abcde"}, {7, "abcdef"}, {16, "abcdef"}};
    for (const Case& c : cases)
    {
        // One byte more than the largest size tested, so ac[c.size] is a valid guard byte even for
        // 16.
        char ac[17];
        std::memset(ac, '#', sizeof(ac));
        EXPECT_EQ(StringCopy(ac, c.size, "abcdef"), 0);
        EXPECT_STREQ(ac, c.pcExpected) << c.size;
        EXPECT_EQ(ac[c.size], '#') << c.size;   // nothing past the given size
    }
    char acUntouched[2] = {'#', '#'};
    // Size 0 has no room even for the terminator, so nothing is written.
    StringCopy(acUntouched, 0, "abc");
    EXPECT_EQ(acUntouched[0], '#');
    StringCopy(acUntouched, 2, nullptr);
    EXPECT_STREQ(acUntouched, "");
}

TEST(OvCString, CompareNoCase)
{
    EXPECT_EQ(StringCompareNoCase("Hello", "hELLO"), 0);
    EXPECT_LT(StringCompareNoCase("abc", "ABD"), 0);
    EXPECT_GT(StringCompareNoCase("abcd", "ABC"), 0);
    EXPECT_EQ(StringCompareNoCaseN("abcX", "ABCy", 3), 0);
    EXPECT_NE(StringCompareNoCaseN("abcX", "ABCy", 4), 0);
    EXPECT_EQ(StringCompareNoCase(nullptr, ""), 0);
}

TEST(OvCString, StringFormatCutsAndTerminates)
{
    char ac[8];
    std::memset(ac, '#', sizeof(ac));
    // The answer is the full length of "abc-42", though size 5 leaves room for only four
    // characters and the terminator.
    EXPECT_EQ(StringFormat(ac, 5, "%s-%d", "abc", 42), 6);
    EXPECT_STREQ(ac, "abc-");
    EXPECT_EQ(ac[5], '#');
    EXPECT_EQ(StringFormat(ac, 0, "%d", 12345), 5);
    EXPECT_EQ(ac[0], 'a');
    EXPECT_EQ(StringFormat(ac, sizeof(ac), "%d", 7), 1);
    EXPECT_STREQ(ac, "7");
}

TEST(OvCString, StringReplaceAllNeedsRoomForTheWholeResult)
{
    struct Case
    {
        const char* pcSource;
        const char* pcSearch;
        const char* pcReplacement;
        size_t size;
        int iAnswer;
        const char* pcExpected;   // the whole result when the answer is 1
    };
    // The size must cover the terminator: "a..b..c" has 7 characters, so 8 succeeds and 7 fails.
    // The same holds when nothing is replaced.
    const Case cases[] = {
        {"a.b.c", ".", "..", 8, 1, "a..b..c"},
        {"a.b.c", ".", "..", 7, 0, nullptr},
        {"a.b.c", ".", "", 4, 1, "abc"},
        {"a.b.c", "x", "y", 6, 1, "a.b.c"},
        {"a.b.c", "x", "y", 5, 0, nullptr},
        {"aaaa", "aa", "b", 3, 1, "bb"},
        {"a.b", "", "zz", 4, 1, "a.b"},   // an empty search text matches nothing
        {"", ".", "..", 1, 1, ""},
        {"", ".", "..", 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pcSource) + " size " + std::to_string(c.size));
        char ac[32];
        std::memset(ac, '#', sizeof(ac));
        EXPECT_EQ(StringReplaceAll(c.pcSource, c.pcSearch, c.pcReplacement, ac, c.size), c.iAnswer);
        if (c.iAnswer)
        {
            EXPECT_STREQ(ac, c.pcExpected);
        }
        EXPECT_EQ(ac[c.size], '#');   // nothing past the given size
    }
    char ac[4] = {'#', '#', '#', '#'};
    // A null source counts as success but writes nothing, not even a terminator.
    EXPECT_EQ(StringReplaceAll(nullptr, ".", "x", ac, sizeof(ac)), 1);
    EXPECT_EQ(ac[0], '#');
}
