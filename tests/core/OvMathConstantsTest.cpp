/*
 * Pins the exact values of the colour, vector and matrix constants, first at compile time for a
 * few samples and then at run time through tables. Colours are compared as 32-bit words read
 * straight from memory, so the byte layout is tested along with the channel values. Vector
 * components are compared for exact float equality, and the fourth component is expected to be
 * zero. The tests share no mutable state and can run in any order.
 */
#include "core/OvMathConstants.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/OvMatrix44.h"
#include "core/OvVector4.h"
#include "core/OvfRGBA.h"

namespace
{
// Copies the first four bytes of the colour into an integer, which avoids the aliasing trouble of
// a pointer cast. The result depends on byte order: bytes 33 22 11 44 read as 0x44112233 on a
// little-endian machine, and the expected words assume that.
uint32_t MemoryWord(const OvRGBA& c)
{
    uint32_t w;
    std::memcpy(&w, &c, 4);
    return w;
}
} // namespace

// The shared statics and the header constants are usable in constant expressions, so no
// static initialiser can see them unbuilt.
static_assert(OvMatrix44::Identity.m[3][3] == 1.0f && OvMatrix44::Identity.m[0][1] == 0.0f);
static_assert(ColourRed32.GetWord() == 0x20FF0000u);
// 6 is binary 110, and x follows the bit worth 4, so x is +1.
static_assert(VectorCorner6.x == 1.0f);

TEST(OvMathConstantsTest, RGBAIsStoredBGRAAndReadsAsAARRGGBB)
{
    // Four different channel values, so that a swap of two channels changes the result.
    const OvRGBA c(0x11, 0x22, 0x33, 0x44);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&c);
    EXPECT_EQ(bytes[0], 0x33);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x11);
    EXPECT_EQ(bytes[3], 0x44);
    EXPECT_EQ(MemoryWord(c), 0x44112233u);
    // GetWord must agree with the raw memory word, and FromWord must undo it.
    EXPECT_EQ(c.GetWord(), 0x44112233u);
    EXPECT_EQ(OvRGBA::FromWord(0x44112233u), c);
}

TEST(OvMathConstantsTest, ColourSpotTable)
{
    struct Case
    {
        const char* name;
        OvRGBA colour;
        uint32_t word;
    };
    // The number in a name is not the same thing throughout: ColourRed32 has alpha 0x20 = 32,
    // while ColourGrey162 has alpha 0xFF and a grey level of 0xA2 = 162.
    const Case cases[] = {
        {"ColourClear", ColourClear, 0x00000000u},
        {"ColourHalf", ColourHalf, 0x80808080u},
        {"ColourFull", ColourFull, 0xFFFFFFFFu},
        {"ColourWhiteClear", ColourWhiteClear, 0x00FFFFFFu},
        {"ColourBlackOpaque", ColourBlackOpaque, 0xFF000000u},
        {"ColourPaleBlue", ColourPaleBlue, 0xFF8080FFu},
        {"ColourDarkGreenHalf", ColourDarkGreenHalf, 0x80008000u},
        {"ColourGrey162", ColourGrey162, 0xFFA2A2A2u},
        {"ColourAzure", ColourAzure, 0xFF0080FFu},
        {"ColourWhite", ColourWhite, 0xFFFFFFFFu},
        {"ColourBlack64", ColourBlack64, 0x40000000u},
        {"ColourGrey128", ColourGrey128, 0x80808080u},
        {"ColourDarkGrey", ColourDarkGrey, 0xFF404040u},
        {"ColourLightGrey32", ColourLightGrey32, 0x20C0C0C0u},
        {"ColourRed", ColourRed, 0xFFFF0000u},
        {"ColourRed32", ColourRed32, 0x20FF0000u},
        {"ColourGreen128", ColourGreen128, 0x8000FF00u},
        {"ColourBlue64", ColourBlue64, 0x400000FFu},
        {"ColourCyan", ColourCyan, 0xFF00FFFFu},
        {"ColourYellow32", ColourYellow32, 0x20FFFF00u},
        {"ColourMagenta128", ColourMagenta128, 0x80FF00FFu},
        {"ColourOrange", ColourOrange, 0xFFFF8000u},
        {"ColourLime64", ColourLime64, 0x4080FF00u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MemoryWord(c.colour), c.word) << c.name;
}

TEST(OvMathConstantsTest, VectorSpotTable)
{
    struct Case
    {
        const char* name;
        OvVector3 v;
        float x, y, z;
    };
    // The literals must round to the same float as the constants, since the checks allow no
    // tolerance. VectorTiny is ten times the smallest normal float and VectorHuge a tenth of the
    // largest.
    const Case cases[] = {
        {"VectorZero", VectorZero, 0, 0, 0},
        {"VectorQuarter", VectorQuarter, 0.25f, 0.25f, 0.25f},
        {"VectorThird", VectorThird, 0.333333f, 0.333333f, 0.333333f},
        {"VectorHalf", VectorHalf, 0.5f, 0.5f, 0.5f},
        {"VectorMinusOne", VectorMinusOne, -1, -1, -1},
        {"VectorHundred", VectorHundred, 100, 100, 100},
        {"VectorUnitX", VectorUnitX, 1, 0, 0},
        {"VectorNegZ", VectorNegZ, 0, 0, -1},
        {"VectorUp", VectorUp, 0, 1, 0},
        {"VectorPi", VectorPi, 3.14159265358979f, 3.14159265358979f, 3.14159265358979f},
        {"VectorTiny", VectorTiny, 1.17549435e-37f, 1.17549435e-37f, 1.17549435e-37f},
        {"VectorHuge", VectorHuge, 3.40282347e+37f, 3.40282347e+37f, 3.40282347e+37f},
        {"VectorMilli", VectorMilli, 0.001f, 0.001f, 0.001f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.v.x, c.x) << c.name;
        EXPECT_EQ(c.v.y, c.y) << c.name;
        EXPECT_EQ(c.v.z, c.z) << c.name;
        EXPECT_EQ(c.v.w, 0.0f) << c.name;
    }
    // The float nearest 0.333333 is not the float nearest 1/3.
    EXPECT_NE(VectorThird.x, 1.0f / 3.0f);
}

TEST(OvMathConstantsTest, CornerIFollowsTheBitsOfI)
{
    // The array position serves as the corner number, so the constants must stay in numeric order.
    const OvVector3 corners[8] = {VectorCorner0, VectorCorner1, VectorCorner2, VectorCorner3,
                                  VectorCorner4, VectorCorner5, VectorCorner6, VectorCorner7};
    for (int i = 0; i < 8; ++i)
    {
        // Worked for i = 5, binary 101: bit 4 is set, bit 2 clear and bit 1 set, which gives (1,
        // -1, 1).
        EXPECT_EQ(corners[i].x, (i & 4) ? 1.0f : -1.0f) << i;
        EXPECT_EQ(corners[i].y, (i & 2) ? 1.0f : -1.0f) << i;
        EXPECT_EQ(corners[i].z, (i & 1) ? 1.0f : -1.0f) << i;
        EXPECT_EQ(corners[i].w, 0.0f) << i;
    }
}

TEST(OvMathConstantsTest, SharedStaticsAndPlainQuadUv)
{
    // Both coordinates are multiples of 1/32 (31/32 and 17/32), so a float holds them exactly.
    EXPECT_EQ(PlainQuadUv, OvVector2(0.96875f, 0.53125f));
    EXPECT_EQ(OvVector2::Zero, OvVector2(0, 0));
    EXPECT_EQ(OvVector4::Zero, OvVector4(0, 0, 0, 0));
    EXPECT_EQ(OvVector4::One, OvVector4(1, 1, 1, 1));
    EXPECT_EQ(OvVector4::Byte255, OvVector4(255, 255, 255, 255));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(OvMatrix44::Identity.m[r][c], r == c ? 1.0f : 0.0f);
    // The four arguments differ, so a green taken from another position would show.
    EXPECT_EQ(OvfRGBA(0.1f, 0.2f, 0.3f, 0.4f).g, 0.2f);
}
