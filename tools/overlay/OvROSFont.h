#pragma once
// The overlay font image: 256 x 256 pixels of 16 x 16 cells, cell i showing
// character code 32 + i from the left edge of the cell, coverage in alpha. The
// printable characters come from the generated glyph rows (OvROSFontGlyphs.cpp),
// drawn white; the frame pieces (0x80-0x83, 0x90-0x95), the cursor 0xA0, the
// meter blocks (0xA9-0xAD), the solid white cell 0xAF and the colour cells
// (0xE0-0xF2) are drawn here. Both
// forms are built once on first use and are constant afterwards; main thread
// for the first call.
#include <cstdint>

inline constexpr uint32_t OV_ROS_FONT_SIZE = 256;
inline constexpr uint32_t OV_ROS_FONT_CELL = 16;
// The solid white cell flat colour fills sample.
inline constexpr uint32_t OV_ROS_FONT_FLAT_CODE = 0xAF;

// The image as bytes R, G, B, A, rows from the top (262,144 bytes).
const uint8_t* OvROSFontImage();
// The same pixels as the texture takes them: little-endian words 0xAARRGGBB.
const uint32_t* OvROSFontTextureWords();
