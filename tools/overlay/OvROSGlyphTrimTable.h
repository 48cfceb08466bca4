#pragma once
// The overlay font's width table: entry c - 32 is the number of pixels by which
// the pen advance after character code c falls short of the 16-pixel cell. The
// font generator (tools/fontgen) clips each glyph's ink to that advance, so both
// read this one table. Constant data, any thread.
#include <cstdint>

inline constexpr int32_t OvROSGlyphTrimTable[256] = {
    0,  13, 11, 7,  9,  7,  8,  13, 11, 11, 9,  9,  12, 9,  13, 9,    // 0x20
    9,  9,  9,  9,  8,  9,  9,  9,  9,  9,  13, 12, 8,  8,  8,  9,    // 0x30
    7,  8,  8,  9,  8,  9,  9,  8,  8,  11, 10, 8,  9,  7,  8,  8,    // 0x40
    9,  8,  8,  8,  7,  8,  7,  7,  8,  7,  8,  11, 9,  11, 9,  7,    // 0x50
    12, 9,  9,  9,  9,  9,  9,  9,  9,  12, 10, 9,  12, 7,  9,  9,    // 0x60
    9,  9,  9,  9,  10, 9,  9,  7,  9,  9,  9,  9,  13, 9,  7,  0,    // 0x70
};

// The pen advance in font pixels after a drawn glyph of code c (0x20 to 0x11F).
constexpr int32_t OvROSGlyphAdvancePixels(uint32_t uiCode)
{
    return 16 - OvROSGlyphTrimTable[(uiCode - 32u) & 0xFFu];
}

// The printable characters the generated glyph rows hold: 0x21 to 0x7E.
inline constexpr uint32_t OV_ROS_FIRST_PRINTABLE = 0x21;
inline constexpr uint32_t OV_ROS_PRINTABLE_COUNT = 0x7E - 0x21 + 1;
