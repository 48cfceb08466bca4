// Font registry, glyph and kerning lookup, measuring and word wrap, and the
// string tables and UTF-8 decoding of UI text, on chunks from the package writer.
#include <gtest/gtest.h>

#include <codecvt>
#include <locale>
#include <string>
#include <vector>

#include "tools/pack/OvUiPackageWriter.h"
#include "ui/UiFont.h"
#include "ui/UiPackage.h"
#include "ui/UiText.h"

namespace
{
// The payload bytes of the set's only chunk, as a package would link them.
struct BuiltChunk
{
    // Build runs once, here, so a set needs its wrong counts or cut bytes in place before it is
    // passed in; later changes to the set do not reach m_Dat.
    explicit BuiltChunk(const OvUiSetWriter& set)
    {
        std::vector<uint8_t> rel;
        std::string error;
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_TRUE(set.Build(m_Dat, rel, error)) << error;
    }
    // Skips the 16-byte chunk header. The result points into m_Dat, so the BuiltChunk has to
    // outlive its use, a registration included.
    UiPayload Payload() { return UiPayload(m_Dat.data() + 16, uint32_t(m_Dat.size() - 16)); }
    std::vector<uint8_t> m_Dat;
};

// Widens byte by byte, which suits ASCII only: a UTF-8 sequence would become one unit per byte.
// The cast through uint8_t keeps bytes from 0x80 up from being sign-extended.
std::u16string U(const char* pcText)
{
    std::u16string s;
    for (; *pcText; ++pcText)
        s.push_back(char16_t(uint8_t(*pcText)));
    return s;
}

// The pointer belongs to s. P(U("ab")) works as a call argument because the temporary lives to the
// end of the full expression, but the result must not be stored.
const uint16_t* P(const std::u16string& s)
{
    return reinterpret_cast<const uint16_t*>(s.c_str());
}

OvUiGlyphDesc Glyph(uint16_t usCode, uint16_t usWidth, int16_t sAdvance, bool bImage = true)
{
    OvUiGlyphDesc g;
    g.m_usCode = usCode;
    g.m_usWidth = usWidth;
    g.m_usHeight = 12;
    g.m_sAdvance = sAdvance;
    g.m_bImage = bImage;
    return g;
}

// Font 7: 'a' .. 'e' 8 wide advancing 10, a space without image advancing 10,
// kerning (a, b) = -2; font 9 the same with a fallback glyph of advance 5.
class UiFontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OvUiFontDesc plain;
        plain.m_uiId = 7;
        plain.m_iLineHeight = 16;
        for (char c = 'a'; c <= 'e'; ++c)
            plain.m_Glyphs.push_back(Glyph(uint16_t(c), 8, 10));
        plain.m_Glyphs.push_back(Glyph(' ', 0, 10, false));
        plain.m_Pairs.push_back(OvUiKerningDesc{'a', 'b', -2});
        // Copied once the glyphs and the pair are in, so the two fonts differ only in their id and
        // in the 0xFFFF glyph added below.
        OvUiFontDesc withFallback = plain;
        withFallback.m_uiId = 9;
        withFallback.m_Glyphs.push_back(Glyph(0xFFFF, 4, 5));
        OvUiAddFont(m_Set, {withFallback, plain});
        m_pChunk = std::make_unique<BuiltChunk>(m_Set);
        std::string error;
        uint32_t uiOffset = 0;
        // A refused chunk ends the test here, before the lookups get to walk its records.
        ASSERT_TRUE(CheckFontPayload(m_pChunk->Payload(), error, uiOffset)) << error;
        RegisterFontChunk(m_pChunk->Payload());
        m_Plain = FindFont(7);
        m_Fallback = FindFont(9);
        ASSERT_TRUE(m_Plain.IsValid());
        ASSERT_TRUE(m_Fallback.IsValid());
    }
    // The font registry outlives the fixture. The chunk has to leave it while m_pChunk still holds
    // the bytes, or later lookups would read freed memory.
    void TearDown() override { UnregisterFontChunk(m_pChunk->Payload()); }

    OvUiSetWriter m_Set;
    std::unique_ptr<BuiltChunk> m_pChunk;
    UiFont m_Plain, m_Fallback;
};

TEST_F(UiFontTest, FindsFontsAndGlyphsWithTheFallback)
{
    EXPECT_FALSE(FindFont(8).IsValid());
    EXPECT_EQ(m_Plain.GetLineHeight(), 16);
    ASSERT_TRUE(FindGlyph(m_Plain, 'c'));
    EXPECT_EQ(FindGlyph(m_Plain, 'c')->m_sAdvance, 10);
    EXPECT_FALSE(FindGlyph(m_Plain, 'z'));
    ASSERT_TRUE(FindGlyph(m_Fallback, 'z'));
    // The caller gets the fallback's own record, so m_usCode is 0xFFFF and not the character asked
    // for.
    EXPECT_EQ(FindGlyph(m_Fallback, 'z')->m_usCode, 0xFFFF);
    EXPECT_FALSE(FindGlyph(UiFont(), 'a'));
}

TEST_F(UiFontTest, MissingCharactersMeasureAsTheFallbackOrNothing)
{
    // Font 7 has no 'z', which adds nothing: 10 + 0 + 10 = 20. Font 9 puts its fallback's advance
    // there: 10 + 5 + 10 = 25.
    EXPECT_EQ(MeasureTextWidth(m_Plain, P(U("czc"))), 20);
    EXPECT_EQ(MeasureTextWidth(m_Fallback, P(U("czc"))), 25);
    EXPECT_EQ(MeasureTextWidth(m_Plain, P(U(""))), 0);
    EXPECT_EQ(MeasureTextWidth(UiFont(), P(U("abc"))), 0);
}

TEST_F(UiFontTest, KerningAppliesInItsOrderAndAcrossLineBreaks)
{
    // The arguments are the current character and then the one before it, the reverse of the
    // stored pair (a, b).
    EXPECT_EQ(GetKerning(m_Plain, 'b', 'a'), -2);
    EXPECT_EQ(GetKerning(m_Plain, 'a', 'b'), 0);
    // 10 + 10 - 2 = 18; the reversed text has no pair and keeps its full 20.
    EXPECT_EQ(MeasureTextWidth(m_Plain, P(U("ab"))), 18);
    EXPECT_EQ(MeasureTextWidth(m_Plain, P(U("ba"))), 20);
    // The second line starts after 'a': the pair (a, b) counts on it.
    EXPECT_EQ(MeasureTextWidth(m_Plain, P(U("a\nbc"))), 18);
    // With several lines the widest counts: 10 for "c" against 40 for "bcde".
    EXPECT_EQ(MeasureTextWidth(m_Plain, P(U("c\nbcde"))), 40);
    // MeasureLineWidth stops at the first line break, so the longer second line is ignored and a
    // leading break gives 0.
    EXPECT_EQ(MeasureLineWidth(m_Plain, P(U("cc\ncccc"))), 20);
    EXPECT_EQ(MeasureLineWidth(m_Plain, P(U("\ncccc"))), 0);
}

TEST_F(UiFontTest, WrapBreaksAtTheLastSpaceThatFits)
{
    struct Case
    {
        const char* m_pcText;
        float m_fWidth;
        const char* m_pcWrapped;
    };
    // Each character advances 10, the space too. "cc dd" is 50 and "cc dd ee" 80, so at 75 the
    // second space turns into the break. A word wider than the limit has no space to break at, so
    // the break waits for the space after it. In "cc\ndd ee" the second line is 50 and fits 55;
    // counted on from the first line it would not.
    const Case aCases[] = {
        {"cc dd ee", 75.0f, "cc dd\nee"},        // two words fit, the third does not
        {"cccccccccc", 30.0f, "cccccccccc"},     // one long word stays whole
        {"cccccccccc dd", 30.0f, "cccccccccc\ndd"},
        {"cc\ndd ee", 55.0f, "cc\ndd ee"},       // the line break restarts the measure
        {"cc dd", 200.0f, "cc dd"},
    };
    for (const Case& c : aCases)
    {
        const std::u16string source = U(c.m_pcText);
        // The filler is not zero, so the string read back below ends only where WrapText wrote a
        // terminator.
        std::vector<uint16_t> dest(64, 0xAAAA);
        WrapText(m_Plain, P(source), dest.data(), uint32_t(dest.size()), c.m_fWidth);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(dest.data())), U(c.m_pcWrapped)) << c.m_pcText;
    }
    // A destination too small keeps its terminator.
    std::vector<uint16_t> small(3, 0xAAAA);
    // Four characters and a terminator need five units. With three, the last one goes to the
    // terminator and at most two characters remain.
    WrapText(m_Plain, P(U("cccc")), small.data(), 3, 100.0f);
    EXPECT_EQ(small[2], 0);
}

TEST(UiFontChunkTest, RefusesRecordsAndArraysOutsideThePayload)
{
    OvUiFontDesc font;
    font.m_uiId = 1;
    font.m_Glyphs.push_back(Glyph('a', 8, 10));
    struct Case
    {
        int64_t m_iFonts;
        int64_t m_iGlyphs;
        bool m_bGood;
    };
    // -1 leaves a count that passes the check. The others claim 3 fonts or 40 glyphs where one is
    // stored, so the arrays would run past the payload.
    for (const Case& c : {Case{-1, -1, true}, Case{3, -1, false}, Case{-1, 40, false}})
    {
        OvUiSetWriter set;
        // Set on every pass, because font is shared by the cases and would otherwise carry the
        // last count along.
        font.m_iStoredGlyphCount = c.m_iGlyphs;
        OvUiAddFont(set, {font}, c.m_iFonts);
        BuiltChunk chunk(set);
        std::string error;
        uint32_t uiOffset = 0;
        EXPECT_EQ(CheckFontPayload(chunk.Payload(), error, uiOffset), c.m_bGood) << c.m_iFonts << " " << c.m_iGlyphs;
    }
}

TEST(UiTextTest, FindUiStringTakesTheFirstChunkThatHoldsTheId)
{
    OvUiSetWriter first, second;
    OvUiAddText(first, {{5, "five"}, {2, "two"}, {9, "nine"}});
    OvUiAddText(second, {{2, "other two"}, {3, "three"}});
    BuiltChunk a(first), b(second);
    const std::vector<UiPayload> list = {a.Payload(), b.Payload()};
    // Id 2 is in both chunks, and the order of the list decides. The ids of the first chunk are
    // added unsorted (5, 2, 9) and are still found.
    EXPECT_STREQ(FindUiString(list, 2), "two");
    EXPECT_STREQ(FindUiString(list, 9), "nine");
    EXPECT_STREQ(FindUiString(list, 3), "three");
    EXPECT_EQ(FindUiString(list, 4), nullptr);
}

TEST(UiTextTest, CheckRefusesEntriesAndStringsOutsideThePayload)
{
    std::string error;
    uint32_t uiOffset = 0;
    OvUiSetWriter good, tooMany, unended;
    OvUiAddText(good, {{1, "x"}});
    // Claims 50 entries where one is stored.
    OvUiAddText(tooMany, {{1, "x"}}, 50);
    OvUiChunkWriter& chunk = OvUiAddText(unended, {{1, "abc"}});
    // Drops the last byte and makes the new last one nonzero, so the string reaches the end of the
    // payload without a terminator.
    chunk.m_Payload.m_Bytes.resize(chunk.m_Payload.m_Bytes.size() - 1);
    chunk.m_Payload.m_Bytes.back() = 'c';
    BuiltChunk a(good), b(tooMany), c(unended);
    EXPECT_TRUE(CheckTextPayload(a.Payload(), error, uiOffset));
    EXPECT_FALSE(CheckTextPayload(b.Payload(), error, uiOffset));
    EXPECT_FALSE(CheckTextPayload(c.Payload(), error, uiOffset));
}

TEST(UiTextTest, DecodeUtf8)
{
    struct Case
    {
        std::string m_Bytes;
        std::vector<uint16_t> m_Units;
    };
    // Three bytes combine as E2 82 AC: (0x2 << 12) | (0x02 << 6) | 0x2C = 0x20AC. The four-byte
    // case keeps 16 bits of each result: F0 9F 98 gives 0x07D8, then 80 'z' 'z' is read as another
    // three-byte form and gives 0x0EBA. A sequence cut off by the terminator adds no unit.
    const Case aCases[] = {
        {"Ab~", {'A', 'b', '~'}},
        {"\xC3\xA9", {0x00E9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"a\xC3", {'a'}},                                     // a lone lead byte before the end
        {"a\xE2\x82", {'a'}},
        // Four bytes: one unit from the first three, the fourth starts a new form.
        {"\xF0\x9F\x98\x80zz", {uint16_t((0xF0u << 12) | (0x1Fu << 6) | 0x18u), uint16_t((0x80u << 12) | ('z' & 0x3F) << 6 | ('z' & 0x3F))}},
    };
    for (const Case& c : aCases)
    {
        std::vector<uint16_t> out(UI_TEXT_BUFFER_UNITS, 0xAAAA);
        const uint32_t uiCount = DecodeUtf8(out.data(), c.m_Bytes.c_str());
        EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + uiCount), c.m_Units) << c.m_Bytes;
        EXPECT_EQ(out[uiCount], 0);
    }
    const std::string longText(5000, 'x');
    // Eight units beyond the buffer size show an overrun: 5000 characters are cut to 4095, the
    // terminator takes unit 4095, and unit 4096 must keep its filler.
    std::vector<uint16_t> out(UI_TEXT_BUFFER_UNITS + 8, 0xAAAA);
    EXPECT_EQ(DecodeUtf8(out.data(), longText.c_str()), 4095u);
    EXPECT_EQ(out[4095], 0);
    EXPECT_EQ(out[4096], 0xAAAA);
}

TEST(UiTextTest, DecodeUtf8AgreesWithAnIndependentDecoderOnTheBasicPlane)
{
    std::u16string expected;
    // Steps through 1, 4, 13, 40, 121, 364 and on, which covers one-, two- and three-byte forms.
    // The cast wraps at 16 bits, so 29524 leads to 23037. The loop ends at the first value from
    // 0xD800 up, before a surrogate is added, and does not meet 0, which would end the string
    // early.
    for (char16_t c = 1; c < 0xD800; c = char16_t(c * 3 + 1))
        expected.push_back(c);
    // Adds the edges: U+07FF is the last two-byte character, U+0800 the first of three bytes, and
    // U+FFFD lies above the surrogates.
    expected += u"\u00E9\u4E2D\uFFFD\u07FF\u0800";
    std::wstring_convert<std::codecvt_utf8_utf16<char16_t>, char16_t> convert;
    const std::string bytes = convert.to_bytes(expected);
    std::vector<uint16_t> out(UI_TEXT_BUFFER_UNITS);
    const uint32_t uiCount = DecodeUtf8(out.data(), bytes.c_str());
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.data()), uiCount), expected);
}
}  // namespace
