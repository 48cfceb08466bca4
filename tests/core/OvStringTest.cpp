/*
 * Pins down the behaviour of a reference-counted, copy-on-write string, from its memory blocks up
 * to formatting and splitting. Block sizes and character pointers show when a block is allocated,
 * reused, shared or detached, and the reference count shows who still holds it. Comparison,
 * formatting and splitting are mostly driven by tables whose rows are the expected rules. Several
 * tests feed a string its own text, where the source must stay readable until the result is built.
 */
#include "core/OvString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/OvStringArray.h"

namespace
{
// Bytes a block spends in front of its characters. Capacity leaves them out but includes the
// terminating zero, so "a" has capacity 2 and a block of 14 bytes.
constexpr uint32_t kHeaderBytes = 12;

uint32_t BlockSize(const OvString& s) { return s.GetCapacity() + kHeaderBytes; }

// Built from pointer and length, so a zero byte inside the string shows up in a comparison instead
// of cutting it short.
std::string Text(const OvString& s) { return std::string(s.GetCString(), s.GetLength()); }

size_t Estimate(const char* pcFormat, ...)
{
    // The estimator takes a va_list, so this wrapper turns plain arguments into one. The list is
    // not used again after the call, because its state is then indeterminate.
    va_list args;
    va_start(args, pcFormat);
    const size_t total = OvString::EstimateFormatLength(pcFormat, args);
    va_end(args);
    return total;
}

std::vector<std::string> Texts(const OvStringArray& array)
{
    std::vector<std::string> out;
    for (const OvString& s : array)
        out.push_back(Text(s));
    return out;
}
} // namespace

// ---- Blocks --------------------------------------------------------------

TEST(OvStringBlock, ConstructionFromCTextAllocatesExactBlock)
{
    const std::string longText(300, 'x');
    for (const char* pc : {"", "a", "hello world", longText.c_str()})
    {
        SCOPED_TRACE(std::strlen(pc));
        const OvString s(pc);
        const uint32_t uiLength = uint32_t(std::strlen(pc));
        ASSERT_NE(s.GetChars(), nullptr);
        EXPECT_EQ(s.GetLength(), uiLength);
        EXPECT_EQ(s.GetCapacity(), uiLength + 1);
        EXPECT_EQ(BlockSize(s), kHeaderBytes + uiLength + 1);
        EXPECT_EQ(s.GetRefCount(), 1);
        EXPECT_STREQ(s.GetCString(), pc);

        // Assigning shorter text does not keep the roomier old block: the capacity is exact again,
        // as after construction.
        OvString assigned("old text that is longer");
        assigned.AssignCString(pc);
        EXPECT_EQ(assigned.GetCapacity(), uiLength + 1);
    }
}

TEST(OvStringBlock, NullAndEmptyAreBothEmpty)
{
    const OvString null;
    const OvString nullFromText(static_cast<const char*>(nullptr));
    const OvString empty("");
    EXPECT_TRUE(null.IsEmpty());
    EXPECT_TRUE(null.IsNull());
    EXPECT_TRUE(nullFromText.IsNull());
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.IsNull());
    EXPECT_EQ(null.GetLength(), 0u);
    EXPECT_EQ(null.GetCapacity(), 0u);
    // A null string still hands out readable text, namely the shared empty text and not a null
    // pointer. The address itself matters to the C-text equality tests below.
    EXPECT_EQ(null.GetCString(), OvString::GetEmptyText());
    // With no block there is no count to raise, so the result is 0.
    EXPECT_EQ(OvString().AddRef(), 0);
}

TEST(OvStringBlock, InitFromCStringNTakesAtMostNCharacters)
{
    struct Case { const char* pcText; uint32_t n; const char* pcExpected; };
    const Case cases[] = {
        {"hello", 0, ""}, {"hello", 3, "hel"}, {"hello", 5, "hello"}, {"hello", 99, "hello"},
    };
    for (const Case& c : cases)
    {
        const OvString s(c.pcText, c.n);
        EXPECT_STREQ(s.GetCString(), c.pcExpected) << c.n;
        // The block is sized by the characters taken, not by n: "hello" with n = 99 gets capacity
        // 6.
        EXPECT_EQ(s.GetCapacity(), std::strlen(c.pcExpected) + 1);
    }
    // The text need not be terminated within n characters.
    const char acUnterminated[3] = {'a', 'b', 'c'};
    EXPECT_STREQ(OvString(acUnterminated, 2).GetCString(), "ab");
    EXPECT_TRUE(OvString(nullptr, 4).IsNull());
}

TEST(OvStringBlock, GrowingACharacterAtATimeRoundsBlocksUpThenGoesExact)
{
    OvString s;
    std::vector<uint32_t> blocks;
    std::string expected;
    for (int i = 0; i < 520; ++i)
    {
        const char c = char('a' + i % 26);
        s.AppendChar(c);
        expected += c;
        ASSERT_EQ(s.GetLength(), expected.size());
        // Record a size only when it changes, so the list holds the growth steps and not 520
        // entries.
        if (blocks.empty() || blocks.back() != BlockSize(s))
            blocks.push_back(BlockSize(s));
    }
    EXPECT_EQ(Text(s), expected);
    EXPECT_STREQ(s.GetCString(), expected.c_str());

    // 32, 64, 128, 256, 512, then one exact block per character from length 500.
    std::vector<uint32_t> want = {32, 64, 128, 256, 512};
    for (uint32_t uiLength = 500; uiLength <= 520; ++uiLength)
        want.push_back(kHeaderBytes + uiLength + 1);
    // A 32-byte block has 20 bytes for text and so holds 19 characters. The 512-byte block ends at
    // 499; length 500 needs 12 + 500 + 1 = 513 bytes and gets exactly that.
    EXPECT_EQ(blocks, want);
}

TEST(OvStringBlock, SetLengthReusesAPrivateBlockThatFits)
{
    OvString s("abc");
    s.SetLength(2);   // shrinking within the block keeps it
    const char* pcBefore = s.GetChars();
    EXPECT_EQ(s.GetLength(), 2u);
    EXPECT_STREQ(s.GetCString(), "ab");

    OvString grown;
    // Growing from null needs 12 + 10 + 1 = 23 bytes, rounded up to 32, which leaves a capacity of
    // 20.
    grown.SetLength(10);
    EXPECT_EQ(grown.GetCapacity(), 20u);
    const char* pcGrown = grown.GetChars();
    grown.SetLength(19);
    EXPECT_EQ(grown.GetChars(), pcGrown);
    // Length 19 plus the terminator filled the 20 bytes. One more character needs 33 bytes, so a
    // 64-byte block with capacity 52 replaces the old one.
    grown.SetLength(20);
    EXPECT_NE(grown.GetChars(), pcGrown);
    EXPECT_EQ(grown.GetCapacity(), 52u);
    EXPECT_EQ(s.GetChars(), pcBefore);
}

TEST(OvStringBlock, GetBufferAndReleaseBufferWriteInPlace)
{
    OvString s("abc");
    // The request sets the length to 10 at once and keeps the old characters. Capacity 4 is too
    // small for it, so the pointer must come from this call and not from an earlier GetChars.
    char* pc = s.GetBuffer(10);
    EXPECT_EQ(s.GetLength(), 10u);
    EXPECT_EQ(std::memcmp(pc, "abc", 3), 0);
    std::strcpy(pc + 3, "defg");
    // Sets the length to what was really written; without it the string would stay 10 long, with
    // leftover bytes after "abcdefg".
    s.ReleaseBuffer(7);
    EXPECT_EQ(Text(s), "abcdefg");

    // A smaller request never shortens the text.
    s.GetBuffer(2);
    EXPECT_EQ(s.GetLength(), 7u);

    OvString null;
    // A null string has no block to put a length on, so it stays null even with a length of 3.
    null.ReleaseBuffer(3);
    EXPECT_TRUE(null.IsNull());
}

// ---- Sharing -------------------------------------------------------------

TEST(OvStringSharing, CopiesShareOneBlockUntilWritten)
{
    OvString original("Mixed Case");
    OvString copy(original);
    EXPECT_EQ(copy.GetChars(), original.GetChars());
    EXPECT_EQ(original.GetRefCount(), 2);

    // The writer takes its own block first, so the count of the shared one drops from 2 to 1 and
    // the original keeps its case.
    copy.MakeUpper();
    EXPECT_STREQ(copy.GetCString(), "MIXED CASE");
    EXPECT_STREQ(original.GetCString(), "Mixed Case");
    EXPECT_NE(copy.GetChars(), original.GetChars());
    EXPECT_EQ(original.GetRefCount(), 1);
    EXPECT_EQ(copy.GetRefCount(), 1);
    // Detaching keeps the capacity of 11 and does not round the new block up as growth does.
    EXPECT_EQ(copy.GetCapacity(), original.GetCapacity());

    OvString lower(original);
    lower.MakeLower();
    EXPECT_STREQ(lower.GetCString(), "mixed case");
    EXPECT_STREQ(original.GetCString(), "Mixed Case");
}

TEST(OvStringSharing, EveryWriterDetachesASharedBlock)
{
    const OvString original("base");
    using Writer = void (*)(OvString&);
    // Covers writers that lengthen the text, one that replaces it, and two that hand out a
    // writable pointer. The pointer forms must detach before returning, since the string cannot
    // see the write that follows.
    const Writer writers[] = {
        [](OvString& s) { s.AppendChar('!'); },
        [](OvString& s) { s.AppendCString("!"); },
        [](OvString& s) { s.Append(OvString("!")); },
        [](OvString& s) { s.AppendInt(7); },
        [](OvString& s) { s.Format("%s", "other"); },
        [](OvString& s) { s.GetBuffer(2)[0] = 'X'; },
        [](OvString& s) { s.MakeUnique()[0] = 'X'; },
    };
    for (Writer write : writers)
    {
        OvString copy(original);
        write(copy);
        EXPECT_STREQ(original.GetCString(), "base");
        EXPECT_EQ(original.GetRefCount(), 1);
        // Different pointers prove the detach even where the texts alone would not show who owns
        // which block.
        EXPECT_NE(copy.GetChars(), original.GetChars());
    }
}

TEST(OvStringSharing, AssignmentSharesAndReleases)
{
    OvString a("first");
    OvString b("second");
    const char* pcSecond = b.GetChars();
    a.Assign(b);
    EXPECT_EQ(a.GetChars(), pcSecond);
    EXPECT_EQ(b.GetRefCount(), 2);
    // Self-assignment must not release the block before taking it again; the count stays at 2, for
    // a and b.
    a.Assign(a);
    EXPECT_EQ(b.GetRefCount(), 2);
    a.Assign(b);   // already sharing: the count stays
    EXPECT_EQ(b.GetRefCount(), 2);

    a = OvString();
    EXPECT_TRUE(a.IsNull());
    EXPECT_EQ(b.GetRefCount(), 1);

    OvString moved(std::move(b));
    // The move hands over the block and its reference, leaving the source null and the count at 1.
    EXPECT_TRUE(b.IsNull());
    EXPECT_EQ(moved.GetChars(), pcSecond);
    EXPECT_EQ(moved.GetRefCount(), 1);

    // Assigning a string's own text to it.
    moved.AssignCString(moved.GetCString() + 2);
    // The source pointed into the string's own block, two characters in, so the text has to be
    // copied before that block is released.
    EXPECT_STREQ(moved.GetCString(), "cond");
    moved.Empty();
    EXPECT_TRUE(moved.IsNull());
}

TEST(OvStringSharing, CopiesOnSeveralThreadsKeepTheCountExact)
{
    // Captured by reference below, so the lambdas add no references and the final count depends on
    // the copies alone.
    const OvString shared("shared between threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i)
            {
                // Each round takes two references and drops both. Over 4 x 20000 rounds, a count
                // that was not updated atomically would be likely to drift away from 1.
                OvString copy(shared);
                OvString another;
                another = copy;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Read after the joins, when no thread can still hold a copy.
    EXPECT_EQ(shared.GetRefCount(), 1);
}

// ---- Equality and comparison ---------------------------------------------

TEST(OvStringEquality, NullEqualsEmptyAndSameBytesAreEqual)
{
    struct Case { const char* pcA; const char* pcB; bool bEqual; };
    const Case cases[] = {
        {nullptr, nullptr, true}, {nullptr, "", true}, {"", "", true}, {"abc", "abc", true},
        {"abc", "abd", false}, {"abc", "ab", false}, {nullptr, "a", false},
    };
    for (const Case& c : cases)
    {
        const OvString a(c.pcA), b(c.pcB);
        SCOPED_TRACE(std::string(c.pcA ? c.pcA : "(null)") + " / " + (c.pcB ? c.pcB : "(null)"));
        EXPECT_EQ(a.IsEqual(b), c.bEqual);
        EXPECT_EQ(b.IsEqual(a), c.bEqual);
        EXPECT_EQ(a.IsNotEqual(b), !c.bEqual);
    }
    const OvString a("same");
    const OvString shared(a);
    // Both strings hold the same block here, unlike the equal rows of the table, which build two.
    EXPECT_TRUE(a.IsEqual(shared));
}

TEST(OvStringEquality, NullEqualsOnlyTheModulesEmptyText)
{
    const char* pcEmpty = OvString::GetEmptyText();
    // Same content as the module's empty text but another address. A null string tells the two
    // apart, while a string with an empty block compares characters and matches both.
    const char acOtherEmpty[1] = {0};
    const OvString null;
    const OvString empty("");
    const OvString word("word");

    EXPECT_TRUE(null.IsEqualCString(pcEmpty));
    EXPECT_FALSE(null.IsEqualCString(acOtherEmpty));
    // A null string is not equal to a null pointer either.
    EXPECT_FALSE(null.IsEqualCString(nullptr));
    EXPECT_TRUE(empty.IsEqualCString(pcEmpty));
    EXPECT_TRUE(empty.IsEqualCString(acOtherEmpty));
    EXPECT_FALSE(empty.IsEqualCString(nullptr));
    EXPECT_TRUE(word.IsEqualCString("word"));
    EXPECT_FALSE(word.IsEqualCString("words"));
    EXPECT_FALSE(word.IsEqualCString(pcEmpty));

    EXPECT_TRUE(null.IsNotEqualCString(pcEmpty));
    EXPECT_TRUE(null.IsNotEqualCString("x"));
    EXPECT_FALSE(empty.IsNotEqualCString(acOtherEmpty));
    EXPECT_FALSE(word.IsNotEqualCString("word"));
    EXPECT_TRUE(word.IsNotEqualCString("Word"));
    EXPECT_TRUE(word.IsNotEqualCString(nullptr));
}

TEST(OvStringCompare, ThreeWayOrderTable)
{
    struct Case { const char* pcA; const char* pcB; int iCompare; int iNoCase; };
    // The no-case order folds to lower case: '[' is 0x5B, after 'A' (0x41) but before 'a' (0x61),
    // hence 1 and -1. As a signed byte 0xE9 is -23, so it sorts before 'A' in both orders.
    const Case cases[] = {
        {"abc", "abcd", -1, -1},       // a prefix sorts first
        {"abd", "abc", 1, 1},          // first differing byte decides
        {"abc", "abd", -1, -1},
        {"\xE9", "A", -1, -1},         // bytes are signed: 0xE9 before every ASCII letter
        {"\xE9", "z", -1, -1},
        {"", "a", -1, -1},
        {nullptr, "a", -1, -1},
        {"", "", 0, 0},                // two distinct empty blocks
        {nullptr, "", 0, 0},
        {nullptr, nullptr, 0, 0},
        {"Hello", "hELLO", -1, 0},     // only the no-case form folds letters
        {"[", "A", 1, -1},             // '[' sorts between the upper and lower letters
        {"[", "a", -1, -1},
        {"ABC", "abcd", -1, -1},
        // Longer than one 8-byte step: differences past the first steps.
        {"0123456789abcdefXYZ", "0123456789abcdefxyz", -1, 0},
        {"0123456789abcdef\xE9", "0123456789abcdefA", -1, -1},
        {"0123456789abcdefgh", "0123456789abcdefg", 1, 1},
        {"ABCDEFGHIJKLMNOPz", "abcdefghijklmnopa", -1, 1},
    };
    for (const Case& c : cases)
    {
        const OvString a(c.pcA), b(c.pcB);
        SCOPED_TRACE(std::string(c.pcA ? c.pcA : "(null)") + " / " + (c.pcB ? c.pcB : "(null)"));
        EXPECT_EQ(a.Compare(b), c.iCompare);
        // Swapping the operands must flip the sign, which also runs each row with the longer or
        // null string on the other side.
        EXPECT_EQ(b.Compare(a), -c.iCompare);
        EXPECT_EQ(a.CompareNoCase(b), c.iNoCase);
        EXPECT_EQ(b.CompareNoCase(a), -c.iNoCase);
    }
}

// ---- Appending and concatenation -----------------------------------------

TEST(OvStringAppend, AppendFormsBuildTheText)
{
    OvString s;
    // Appending a null pointer to a null string allocates nothing, so the string is still null
    // afterwards.
    s.AppendCString(nullptr);
    EXPECT_TRUE(s.IsNull());
    s.AppendCString("ab");
    s.Append(OvString());
    s.Append(OvString("cd"));
    s.AppendInt(-42);
    s.AppendIntValue(7);
    s.AppendFloat(1.5f);
    // The pieces are "abcd", "-42", "7" and "1.500000"; the float is written with six decimals.
    EXPECT_STREQ(s.GetCString(), "abcd-4271.500000");
    EXPECT_EQ(s.GetLength(), std::strlen("abcd-4271.500000"));
}

TEST(OvStringAppend, AppendingItsOwnTextIsSafe)
{
    OvString s("0123456789012345678");   // 19 characters, capacity 20 once grown
    // The result of 38 characters does not fit the block, so the string is both the source and the
    // one being reallocated.
    s.Append(s);
    EXPECT_EQ(Text(s), "01234567890123456780123456789012345678");

    OvString t("abcdefghijklmnop");
    t.AppendCString(t.GetCString() + 4);   // reallocates while the source is the old block
    EXPECT_EQ(Text(t), "abcdefghijklmnopefghijklmnop");
}

TEST(OvStringAppend, ConcatFormsMakeNewStrings)
{
    // Joining two empty strings still makes a block, so the result is empty but not null. Its 13
    // bytes are rounded up to 32, as in growth, and not kept exact as in construction from text.
    const OvString empty = OvString::Concat(OvString(), OvString(""));
    EXPECT_FALSE(empty.IsNull());
    EXPECT_EQ(empty.GetLength(), 0u);
    EXPECT_EQ(BlockSize(empty), 32u);

    const OvString a("left"), b("right");
    const OvString ab = OvString::Concat(a, b);
    EXPECT_STREQ(ab.GetCString(), "leftright");
    EXPECT_EQ(BlockSize(ab), 32u);

    // With nothing to add, the result shares the block of the left string instead of copying it.
    const OvString shared = OvString::ConcatCString(a, nullptr);
    EXPECT_EQ(shared.GetChars(), a.GetChars());
    const OvString joined = OvString::ConcatCString(a, "-x");
    EXPECT_STREQ(joined.GetCString(), "left-x");
    EXPECT_STREQ(a.GetCString(), "left");
    EXPECT_EQ(a.GetRefCount(), 2);   // a and shared

    EXPECT_STREQ(ConcatCStringString("pre-", b).GetCString(), "pre-right");
    EXPECT_STREQ(ConcatCStringString(nullptr, b).GetCString(), "right");
}

// ---- Formatting ----------------------------------------------------------

TEST(OvStringFormat, FormatsEveryArgument)
{
    OvString s("previous text that is much longer than the result");
    EXPECT_EQ(s.Format("%c%s", 'x', "yz"), 3);
    EXPECT_STREQ(s.GetCString(), "xyz");
    EXPECT_EQ(s.GetLength(), 3u);

    // 2.25 is an exact tie in binary and prints as 2.2, padded to five places. The 64-bit value
    // comes last, after arguments of other sizes, so a misread argument would show up here.
    s.Printf("%d|%5.1f|%-4s|%%|%x|%lld", -12, 2.25, "ab", 255u, 1LL << 40);
    EXPECT_STREQ(s.GetCString(), "-12|  2.2|ab  |%|ff|1099511627776");

    OvString empty;
    EXPECT_EQ(empty.Format("%s", ""), 0);
    // Formatting to nothing leaves an empty block, not a null string.
    EXPECT_FALSE(empty.IsNull());
    EXPECT_EQ(empty.GetLength(), 0u);
}

TEST(OvStringFormat, EstimateTable)
{
    // For text the estimate is the larger of width and length: 8 against 6 here, 3 against 6 on
    // the next line. A precision caps the length, so "%.2s" gives 2.
    EXPECT_EQ(Estimate("%8s", "abcdef"), 8u);
    EXPECT_EQ(Estimate("%3s", "abcdef"), 6u);
    EXPECT_EQ(Estimate("%.2s", "abcdef"), 2u);
    EXPECT_EQ(Estimate("%s", ""), 1u);          // a text counts at least 1
    EXPECT_EQ(Estimate("%*s", 9, "ab"), 9u);     // width taken from the arguments
    EXPECT_EQ(Estimate("ab%%"), 3u);
    EXPECT_EQ(Estimate(""), 0u);
    EXPECT_EQ(Estimate("%c", 'x'), 2u);
    EXPECT_EQ(Estimate("%d", 1), 32u);
    EXPECT_EQ(Estimate("%#x", 1u), 34u);         // '#' adds 2
    // Width and precision are added, 40 + 10 = 50, and the sum replaces the usual 32 for an
    // integer.
    EXPECT_EQ(Estimate("%40.10d", 1), 50u);
    EXPECT_EQ(Estimate("%f", 1.0), 128u);
    EXPECT_EQ(Estimate("%d %s", 1, "abc"), 32u + 1 + 3);   // arguments consumed in order
    // The long must be fetched at its own size; otherwise the following %s would read its pointer
    // from the wrong place.
    EXPECT_EQ(Estimate("%ld %s", 1L, "abc"), 32u + 1 + 3);
}

TEST(OvStringFormat, TextLongerThanTheEstimateComesOutWhole)
{
    struct Case { const char* pcName; std::string expected; };
    char acHuge[512];
    // The C library's own output serves as the reference, and 512 bytes are enough for its 308
    // characters.
    std::snprintf(acHuge, sizeof(acHuge), "%f", 1e300);
    const std::string padded(600, ' ');

    OvString s;
    s.Format("%10.2s", "abcdef");   // the precision caps the estimate, the width pads
    EXPECT_EQ(Text(s), "        ab");

    // 301 digits, the point and six decimals make 308 characters, well over the 128 estimated for
    // %f.
    s.Format("%f", 1e300);
    EXPECT_GT(std::strlen(acHuge), 300u);
    EXPECT_EQ(Text(s), acHuge);

    s.Format("%600.1s|", "xyz");
    // 599 spaces, the one character the precision lets through, and the bar: 601 characters.
    EXPECT_EQ(Text(s), padded.substr(1) + "x|");
    EXPECT_LT(s.GetLength(), s.GetCapacity());
}

TEST(OvStringFormat, FormattingFromItsOwnTextIsSafe)
{
    OvString s("abcdefghijklmnopq");
    // Both arguments point into the block being replaced, so it must stay alive until the 25
    // characters are written.
    s.Format("%s+%s", s.GetCString(), s.GetCString() + 10);
    EXPECT_STREQ(s.GetCString(), "abcdefghijklmnopq+klmnopq");

    OvString format("<%d>");
    // The result is shorter than the format and would fit its block, but writing there would
    // overwrite the format while it is still being read.
    format.Format(format.GetCString(), 5);
    EXPECT_STREQ(format.GetCString(), "<5>");
}

// ---- Split ---------------------------------------------------------------

TEST(OvStringSplit, TokenTable)
{
    struct Case
    {
        const char* pcText;
        const char* pcDelimiters;
        bool bKeepEmpty;
        std::vector<std::string> tokens;
    };
    // Keeping empty tokens applies between two tokens: "a,,b" gives an empty one, while the outer
    // delimiters of ",a," give none. Null or empty delimiters return the whole text as one token,
    // and an empty or null text returns no token.
    const Case cases[] = {
        {",,a;b,", ",;", false, {"a", "b"}},
        {"a,,b", ",", true, {"a", "", "b"}},
        {"a,,b", ",", false, {"a", "b"}},
        {",a,", ",", true, {"a"}},
        {"a,,,b", ",", true, {"a", "", "", "b"}},
        {",,,", ",", false, {}},
        {"a b", nullptr, false, {"a b"}},
        {"a b", "", true, {"a b"}},
        {"", ",", true, {}},
        {nullptr, ",", true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pcText ? c.pcText : "(null)") + (c.bKeepEmpty ? " keep" : ""));
        OvStringArray array;
        // Split appends to the array, so this entry must survive in front and must not be counted
        // in the return value.
        array.Add(OvString("existing"));
        const int iAppended = OvString(c.pcText).Split(array, c.pcDelimiters, c.bKeepEmpty);
        EXPECT_EQ(iAppended, int(c.tokens.size()));
        std::vector<std::string> want = {"existing"};
        want.insert(want.end(), c.tokens.begin(), c.tokens.end());
        EXPECT_EQ(Texts(array), want);
    }
}

TEST(OvStringSplit, LongTokensAreCutAndZeroBytesEndATokenText)
{
    const std::string longToken(70000, 'q');
    OvStringArray array;
    EXPECT_EQ(OvString((longToken + ",end").c_str()).Split(array, ",", false), 2);
    // The part of a token beyond 65534 characters is dropped and not carried into another token,
    // so the next element is "end".
    EXPECT_EQ(array[0].GetLength(), 65534u);
    EXPECT_STREQ(array[1].GetCString(), "end");

    OvString withZero;
    // GetBuffer already set the length to 8, so the scan runs past the zero byte and finds the
    // comma. The first token spans "ab\0cd", but its text stops at the zero.
    std::memcpy(withZero.GetBuffer(8), "ab\0cd,ef", 8);
    OvStringArray parts;
    EXPECT_EQ(withZero.Split(parts, ",", false), 2);
    EXPECT_EQ(Texts(parts), (std::vector<std::string>{"ab", "ef"}));
}

TEST(OvStringSplit, SplittingAStringHeldByTheTargetArray)
{
    OvStringArray array(0, 8);
    array.Add(OvString("x,y,z"));
    for (int i = 0; i < 7; ++i)
        array.Add(OvString("filler"));   // full: the next Add moves every slot
    // The first token added moves the slot this string lives in, so Split must not keep reading
    // through that slot. The three tokens land at 8 to 10, after the eight old entries.
    EXPECT_EQ(array[0].Split(array, ",", false), 3);
    EXPECT_EQ(array.GetCount(), 11);
    EXPECT_STREQ(array[8].GetCString(), "x");
    EXPECT_STREQ(array[10].GetCString(), "z");
}
