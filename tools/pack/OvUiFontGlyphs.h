#pragma once
// OvUiFontGlyphs: the UI packages' typeface, rasterised at build time by
// tools/uifontgen (FreeType and DejaVu Sans) into one coverage page that every
// face shares, with each glyph's place in the page, its bearings and advance, and
// the face's kerning pairs. Units are layout pixels of the 1280 x 720 layout: a
// face's glyphs are drawn one texel to one layout pixel.
//
// The generated tables live in the build folder ("OvUiFontGlyphs.cpp") beside the
// font's licence notice ("OvUiFontGlyphs.NOTICE"), whose text is also kOvUiFontNotice.
//
// Ownership: constant tables with static storage. Thread: any. Errors: none here;
// the generator stops the build when the font file is missing.
#include <cstdint>

struct OvUiFontGlyphData
{
    uint16_t m_usCode;          // character code; 0xFFFF the fallback glyph
    uint16_t m_usX, m_usY;      // image corner in the page, texels
    uint16_t m_usWidth, m_usHeight;
    int16_t m_sOffsetX;         // pen to the image's left edge
    int16_t m_sAdvance;
    int16_t m_sOffsetY;         // line top to the image's top edge, negated
    uint16_t m_usHasImage;      // 0: only advances the pen (a space)
};

struct OvUiFontPairData
{
    uint16_t m_usPrevious, m_usCurrent;
    int16_t m_sAdjust;          // added to the pen before the current character
};

struct OvUiFontFaceData
{
    uint32_t m_uiPixelSize;     // the em size the face was rendered at
    int32_t m_iLineHeight;      // baseline to baseline
    int32_t m_iCapHeight;       // the ink height of "H"
    const OvUiFontGlyphData* m_pGlyphs;   // sorted by code
    uint32_t m_uiGlyphCount;
    const OvUiFontPairData* m_pPairs;     // sorted by (previous, current)
    uint32_t m_uiPairCount;
};

extern const uint32_t kOvUiFontPageWidth;
extern const uint32_t kOvUiFontPageHeight;
// One coverage byte a texel, rows from the top.
extern const uint8_t kOvUiFontPage[];
extern const OvUiFontFaceData kOvUiFontFaces[];
extern const uint32_t kOvUiFontFaceCount;
extern const char kOvUiFontNotice[];
