#pragma once
// UI bitmap fonts: the font records of the registered "FONT" chunks (one list for
// the whole program, most recently registered first), glyph and kerning lookup,
// text measuring and word wrap. Texts are 16-bit code units ended by 0; code 10
// starts a new line.
//
// A FONT payload: next and previous links (words 0 and 4), the font count F
// (word 8), then F records of 32 bytes sorted by id: id (u32), glyph count G
// (u16 at 4), pair count P (u16 at 6), payload offsets of the G glyph records
// (24 bytes, sorted by code) and of the P kerning pairs (8 bytes: key
// previous << 16 | current, signed adjustment), line height (i32 at 0x14), scale
// x and y (f32 at 0x18 and 0x1c).
//
// Ownership: a UiFont points into its package's payload and is valid while the
// package is linked. Thread: main thread. Errors: lookups answer none; CheckFontPayload
// names the first fault of a malformed chunk.
#include <cstdint>
#include <optional>
#include <string>

#include "ui/UiPackageFormat.h"

inline constexpr uint32_t UI_FONT_HEADER_SIZE = 12;
inline constexpr uint32_t UI_FONT_RECORD_SIZE = 32;
inline constexpr uint32_t UI_GLYPH_RECORD_SIZE = 24;
inline constexpr uint32_t UI_KERNING_RECORD_SIZE = 8;
inline constexpr uint16_t UI_FALLBACK_GLYPH = 0xFFFF;

struct UiGlyph
{
    uint32_t m_uiPage = 0;        // custom-texture id of the page
    uint16_t m_usCode = 0;
    uint16_t m_usX = 0, m_usY = 0;            // image corner in the page, texels
    uint16_t m_usWidth = 0, m_usHeight = 0;   // image size, texels
    int16_t m_sOffsetX = 0;
    int16_t m_sAdvance = 0;
    int16_t m_sOffsetY = 0;
    uint16_t m_usHasImage = 0;    // 0: only advances the pen
};

// One font record inside a FONT payload.
class UiFont
{
public:
    UiFont() = default;
    UiFont(const UiPayload& payload, uint32_t uiRecord) : m_Payload(payload), m_uiRecord(uiRecord) {}

    bool IsValid() const { return !m_Payload.IsEmpty(); }
    uint32_t GetId() const { return m_Payload.Word(m_uiRecord); }
    uint32_t GetGlyphCount() const { return m_Payload.Word(m_uiRecord + 4) & 0xFFFFu; }
    uint32_t GetPairCount() const { return m_Payload.Word(m_uiRecord + 4) >> 16; }
    int32_t GetLineHeight() const { return int32_t(m_Payload.Word(m_uiRecord + 0x14)); }
    float GetScaleX() const { return m_Payload.Float(m_uiRecord + 0x18); }
    float GetScaleY() const { return m_Payload.Float(m_uiRecord + 0x1c); }
    UiGlyph GetGlyph(uint32_t uiIndex) const;
    uint32_t GetPairKey(uint32_t uiIndex) const;
    int32_t GetPairValue(uint32_t uiIndex) const;

private:
    UiPayload m_Payload;
    uint32_t m_uiRecord = 0;
};

// True when the font count, every record and its glyph and pair arrays lie inside
// the payload; else the fault and its payload offset.
bool CheckFontPayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset);
void RegisterFontChunk(const UiPayload& payload);
void UnregisterFontChunk(const UiPayload& payload);

// The first registered font of the id (most recent chunk first); invalid when none.
UiFont FindFont(uint32_t uiId);
// The glyph of the code, else the font's 0xFFFF fallback glyph when it ends with one.
std::optional<UiGlyph> FindGlyph(const UiFont& font, uint16_t usCode);
// The adjustment added to the pen before usCurrent when it follows usPrevious.
int32_t GetKerning(const UiFont& font, uint16_t usCurrent, uint16_t usPrevious);
// Width in pixels of the widest line.
int32_t MeasureTextWidth(const UiFont& font, const uint16_t* pText);
// Width in pixels up to the first line break.
int32_t MeasureLineWidth(const UiFont& font, const uint16_t* pText);
// Copies pSource into pDest (at most uiDestCapacity units, terminator included)
// and turns spaces into line breaks so that the lines fit fWidth; a word wider
// than the width stays whole.
void WrapText(const UiFont& font, const uint16_t* pSource, uint16_t* pDest, uint32_t uiDestCapacity, float fWidth);
