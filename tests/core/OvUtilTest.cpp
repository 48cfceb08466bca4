/*
 * Checks the string, float and colour helpers at their edges: length limits, null pointers,
 * non-finite values and numbers too large for the target type. Most tests run a table of cases
 * through one function. The helpers that report to standard output are run under GoogleTest's
 * capture, so the exact text is compared as well as the result. Each capture must be fetched
 * before the next one starts, since only one can be active at a time.
 */
#include "core/OvUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/OvRGBA.h"
#include "core/OvfRGBA.h"

namespace
{
// Returns what the check printed and hands its verdict back through pbResult, so one call yields
// both.
std::string Printed(bool (*pfnCheck)(uint32_t), uint32_t uiBits, bool* pbResult)
{
    ::testing::internal::CaptureStdout();
    *pbResult = pfnCheck(uiBits);
    return ::testing::internal::GetCapturedStdout();
}
}  // namespace

TEST(OvUtilTest, CopyStringLimitedCopiesAtMostMaxLengthAndTerminates)
{
    struct Case
    {
        const char* pcSource;
        int iMaxLength;
        const char* pcCopied;
        int iResult;
    };
    // The limit counts characters without the terminator, and a negative limit means none. The
    // result counts the terminator too: "Hello" limited to 3 writes "Hel" plus a zero and returns
    // 4. A null source copies as an empty string.
    const Case cases[] = {
        {"Hello", 3, "Hel", 4},   {"Hello", -1, "Hello", 6}, {"Hello", 5, "Hello", 6},
        {"Hello", 6, "Hello", 6}, {"Hello", 0, "", 1},       {"", 4, "", 1},
        {nullptr, 4, "", 1},      {"", -1, "", 1},
    };
    for (const Case& c : cases)
    {
        char acDest[16];
        std::memset(acDest, 'X', sizeof(acDest));
        const int iResult = CopyStringLimited(acDest, c.pcSource, c.iMaxLength);
        EXPECT_EQ(iResult, c.iResult) << c.pcCopied << " max " << c.iMaxLength;
        EXPECT_STREQ(acDest, c.pcCopied);
        // The result is also the index of the first byte after the terminator, which must still
        // hold the fill character.
        EXPECT_EQ(acDest[iResult], 'X') << "written past the terminator";
    }
    EXPECT_EQ(CopyStringLimited(nullptr, "abc", 2), 0);
}

TEST(OvUtilTest, IsValidFloatRejectsNonFiniteAndFillPatternsAndPrintsThem)
{
    struct Case
    {
        uint32_t uiBits;
        const char* pcPrinted;
    };
    // The last two patterns are finite numbers and are rejected for their exact bits. The bracket
    // shows the bits as a signed integer, so 0xFF800000 appears as -8388608.
    const Case cases[] = {
        {0x7F800000u, "Float: inf [2139095040]\n"},
        {0xFF800000u, "Float: -inf [-8388608]\n"},
        {0x7FC00000u, "Float: nan [2143289344]\n"},
        {0xFFC00000u, "Float: -nan [-4194304]\n"},
        {0x7F800001u, "Float: nan [2139095041]\n"},
        {0x7FFFFFFFu, "Float: nan [2147483647]\n"},
        {0xCDCDCDCDu, "Float: -431602080.000000 [-842150451]\n"},
        {0xFEFEFEFEu, "Float: -169473953031737902729750710990328037376.000000 [-16843010]\n"},
    };
    for (const Case& c : cases)
    {
        bool bValid = true;
        EXPECT_EQ(Printed(IsValidFloat, c.uiBits, &bValid), c.pcPrinted);
        EXPECT_FALSE(bValid) << std::hex << c.uiBits;
    }

    // 1.0, +0, -0, the largest finite float, the smallest denormal, and a
    // neighbour of a fill pattern.
    for (uint32_t uiBits : {0x3F800000u, 0x00000000u, 0x80000000u, 0x7F7FFFFFu, 0xFF7FFFFFu, 0x00000001u, 0xCDCDCDCCu})
    {
        bool bValid = false;
        EXPECT_EQ(Printed(IsValidFloat, uiBits, &bValid), "");
        EXPECT_TRUE(bValid) << std::hex << uiBits;
    }

    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(IsValidFloatValue(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(IsValidFloatValue(-std::numeric_limits<float>::infinity()));
    EXPECT_TRUE(IsValidFloatValue(1.0f));
    EXPECT_TRUE(IsValidFloatValue(0.0f));
    // Two lines from four calls: the valid values add no output.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Float: nan [2143289344]\nFloat: -inf [-8388608]\n");
}

TEST(OvUtilTest, PrintFloatBitsWritesLabelValueAndBits)
{
    const std::string longLabel(300, 'L');
    ::testing::internal::CaptureStdout();
    PrintFloatBits(1.0f, "pos");
    // A null label drops the brackets too, not just the text inside them.
    PrintFloatBits(-2.5f, nullptr);
    PrintFloatBits(3.0e38f, longLabel.c_str());  // longer than any fixed line buffer
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "[pos]Float: 1.000000 [1065353216]\n"
              "Float: -2.500000 [-1071644672]\n"
              "[" + longLabel + "]Float: 300000000549775575777803994281145270272.000000 [2137108966]\n");
}

TEST(OvUtilTest, TruncateToUnsignedIsDefinedForEveryFloat)
{
    struct Case
    {
        float fValue;
        uint32_t uiExpected;
    };
    const float fInf = std::numeric_limits<float>::infinity();
    // A plain cast from float to unsigned is undefined for NaN and for values whose whole part
    // does not fit. Here NaN and negatives give 0, and values from 2^32 up give the largest
    // unsigned number.
    const Case cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {-std::numeric_limits<float>::quiet_NaN(), 0},
        {-fInf, 0},
        {-1.0f, 0},
        {-0.0f, 0},
        {0.99f, 0},
        {255.9f, 255},
        {4294967040.0f, 4294967040u},  // the largest float below 2^32
        {4294967296.0f, 0xFFFFFFFFu},
        {1.0e30f, 0xFFFFFFFFu},
        {fInf, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TruncateToUnsigned(c.fValue), c.uiExpected) << c.fValue;
}

TEST(OvUtilTest, PackColourTruncatesEachChannelToItsLowByte)
{
    struct Case
    {
        OvfRGBA colour;
        uint8_t aucBytes[4];  // memory order b, g, r, a
    };
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    // Channels wrap instead of stopping at 255: 300 is 0x12C, whose low byte is 44, and 256 gives
    // 0. Values of 2^32 and above are first limited to 0xFFFFFFFF, hence 0xFF, while 4294967040 is
    // 0xFFFFFF00 and gives 0.
    const Case cases[] = {
        {{255.0f, 128.0f, 0.0f, 255.0f}, {0, 128, 255, 255}},
        {{300.0f, 255.9f, 1.5f, 0.0f}, {1, 255, 44, 0}},
        {{-1.0f, -300.0f, -0.5f, fNaN}, {0, 0, 0, 0}},
        {{4294967296.0f, 1.0e20f, 4294967040.0f, 256.0f}, {0x00, 0xFF, 0xFF, 0}},
    };
    for (const Case& c : cases)
    {
        // Starts from 9, a value no case expects, so a channel left unwritten is noticed.
        OvRGBA packed(9, 9, 9, 9);
        PackColour(&packed, c.colour);
        uint8_t aucMemory[4];
        // Copying the raw bytes checks the order in memory, which reading the fields by name would
        // not show.
        std::memcpy(aucMemory, &packed, sizeof(aucMemory));
        EXPECT_EQ(aucMemory[0], c.aucBytes[0]);
        EXPECT_EQ(aucMemory[1], c.aucBytes[1]);
        EXPECT_EQ(aucMemory[2], c.aucBytes[2]);
        EXPECT_EQ(aucMemory[3], c.aucBytes[3]);
    }
}
