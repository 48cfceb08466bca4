/*
 * Looks up fonts, glyphs and kerning pairs inside registered font payloads, and measures and wraps
 * zero-terminated 16-bit text with them. CheckFontPayload bounds the tables of a payload,
 * registration puts it in the global list, and FindFont returns a UiFont, a view that decodes
 * records from the payload at each call. Measuring and wrapping walk the text through FindGlyph
 * and GetKerning. The lookups are binary searches, so fonts must be stored in ascending id, glyphs
 * in ascending code and pairs in ascending key.
 */
#include "ui/UiFont.h"

#include "ui/UiDefaultChunkHandlers.h"
#include "ui/UiPackage.h"

UiGlyph UiFont::GetGlyph(uint32_t uiIndex) const
{
    // The third word of the font record is the payload offset of its glyph table. The sum is made
    // in 64 bits so that a large index cannot wrap round to a low offset that looks valid.
    const uint64_t uiAt = uint64_t(m_Payload.Word(m_uiRecord + 8)) + uint64_t(uiIndex) * UI_GLYPH_RECORD_SIZE;
    UiGlyph glyph;
    // An index whose record does not fit in the payload yields a default glyph.
    const uint8_t* p = m_Payload.At(uiAt, UI_GLYPH_RECORD_SIZE);
    if (!p)
        return glyph;
    glyph.m_uiPage = UiLoad<uint32_t>(p);
    glyph.m_usCode = UiLoad<uint16_t>(p + 0x04);
    glyph.m_usX = UiLoad<uint16_t>(p + 0x06);
    glyph.m_usY = UiLoad<uint16_t>(p + 0x08);
    glyph.m_usWidth = UiLoad<uint16_t>(p + 0x0a);
    glyph.m_usHeight = UiLoad<uint16_t>(p + 0x0c);
    glyph.m_sOffsetX = UiLoad<int16_t>(p + 0x0e);
    glyph.m_sAdvance = UiLoad<int16_t>(p + 0x10);
    glyph.m_sOffsetY = UiLoad<int16_t>(p + 0x12);
    glyph.m_usHasImage = UiLoad<uint16_t>(p + 0x14);
    return glyph;
}

uint32_t UiFont::GetPairKey(uint32_t uiIndex) const
{
    return m_Payload.Word(uint64_t(m_Payload.Word(m_uiRecord + 12)) + uint64_t(uiIndex) * UI_KERNING_RECORD_SIZE);
}

int32_t UiFont::GetPairValue(uint32_t uiIndex) const
{
    // The value is the second word of a pair record, after the key. It is read as signed, so a
    // pair can move glyphs closer together.
    return int32_t(
        m_Payload.Word(uint64_t(m_Payload.Word(m_uiRecord + 12)) + uint64_t(uiIndex) * UI_KERNING_RECORD_SIZE + 4));
}

// Stops at the first fault and reports the offset of the header or record field behind it, not of
// the table that overruns.
bool CheckFontPayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset)
{
    if (!payload.Has(0, UI_FONT_HEADER_SIZE))
    {
        rError = "FONT chunk too short for its header";
        ruiOffset = 0;
        return false;
    }
    const uint32_t uiCount = payload.Word(8);
    // The 64-bit product keeps a huge count from wrapping to a small size that would pass.
    if (!payload.Has(UI_FONT_HEADER_SIZE, uint64_t(uiCount) * UI_FONT_RECORD_SIZE))
    {
        rError = "FONT records run past the chunk";
        ruiOffset = 8;
        return false;
    }
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        const uint32_t uiRecord = UI_FONT_HEADER_SIZE + i * UI_FONT_RECORD_SIZE;
        // One word holds both counts: glyphs in the low half, kerning pairs in the high half.
        // 0x0003005F means 95 glyphs and 3 pairs.
        const uint32_t uiCounts = payload.Word(uiRecord + 4);
        if (!payload.Has(payload.Word(uiRecord + 8), uint64_t(uiCounts & 0xFFFFu) * UI_GLYPH_RECORD_SIZE))
        {
            rError = "FONT glyphs run past the chunk";
            ruiOffset = uiRecord + 8;
            return false;
        }
        if (!payload.Has(payload.Word(uiRecord + 12), uint64_t(uiCounts >> 16) * UI_KERNING_RECORD_SIZE))
        {
            rError = "FONT kerning pairs run past the chunk";
            ruiOffset = uiRecord + 12;
            return false;
        }
    }
    return true;
}

void RegisterFontChunk(const UiPayload& payload)
{
    PushUiPayload(GetUiFontList(), payload);
}

void UnregisterFontChunk(const UiPayload& payload)
{
    UnlinkUiPayload(GetUiFontList(), payload);
}

// Searches the chunks from the newest, so a later chunk with the same font id hides an earlier one
// until it is unregistered.
UiFont FindFont(uint32_t uiId)
{
    for (const UiPayload& payload : GetUiFontList())
    {
        uint32_t uiLow = 0, uiHigh = payload.Word(8);
        while (uiLow < uiHigh)
        {
            const uint32_t uiMid = uiLow + (uiHigh - uiLow) / 2;
            const UiFont font(payload, UI_FONT_HEADER_SIZE + uiMid * UI_FONT_RECORD_SIZE);
            const uint32_t uiFound = font.GetId();
            if (uiFound == uiId)
                return font;
            if (uiFound < uiId)
                uiLow = uiMid + 1;
            else
                uiHigh = uiMid;
        }
    }
    return UiFont();
}

std::optional<UiGlyph> FindGlyph(const UiFont& font, uint16_t usCode)
{
    if (!font.IsValid())
        return std::nullopt;
    const uint32_t uiCount = font.GetGlyphCount();
    if (uiCount == 0)
        return std::nullopt;
    uint32_t uiLow = 0, uiHigh = uiCount;
    while (uiLow < uiHigh)
    {
        const uint32_t uiMid = uiLow + (uiHigh - uiLow) / 2;
        const UiGlyph glyph = font.GetGlyph(uiMid);
        if (glyph.m_usCode == usCode)
            return glyph;
        if (glyph.m_usCode < usCode)
            uiLow = uiMid + 1;
        else
            uiHigh = uiMid;
    }
    // The fallback takes part only when it is the last glyph of the table. The caller then gets
    // its metrics in place of those of the missing code.
    const UiGlyph last = font.GetGlyph(uiCount - 1);
    if (last.m_usCode == UI_FALLBACK_GLYPH)
        return last;
    return std::nullopt;
}

int32_t GetKerning(const UiFont& font, uint16_t usCurrent, uint16_t usPrevious)
{
    if (!font.IsValid())
        return 0;
    // The previous code forms the high half: 0x41 followed by 0x56 gives the key 0x00410056.
    // Swapping the arguments looks up a different pair.
    const uint32_t uiKey = (uint32_t(usPrevious) << 16) | usCurrent;
    uint32_t uiLow = 0, uiHigh = font.GetPairCount();
    while (uiLow < uiHigh)
    {
        const uint32_t uiMid = uiLow + (uiHigh - uiLow) / 2;
        const uint32_t uiFound = font.GetPairKey(uiMid);
        if (uiFound == uiKey)
            return font.GetPairValue(uiMid);
        if (uiFound < uiKey)
            uiLow = uiMid + 1;
        else
            uiHigh = uiMid;
    }
    // A pair that is not listed has no adjustment.
    return 0;
}

namespace
{
// Measures from pText: every line when bAllLines, else the first; the widest width.
int32_t MeasureLines(const UiFont& font, const uint16_t* pText, bool bAllLines)
{
    if (!font.IsValid() || !pText)
        return 0;
    int32_t iLine = 0, iWidest = 0;
    bool bHavePrevious = false;
    uint16_t usPrevious = 0;
    for (; *pText; ++pText)
    {
        const uint16_t usCode = *pText;
        if (usCode == 10)
        {
            // In single-line mode the width gathered so far is the result.
            if (!bAllLines)
                break;
            if (iLine > iWidest)
                iWidest = iLine;
            iLine = 0;
            continue;
        }
        const std::optional<UiGlyph> glyph = FindGlyph(font, usCode);
        // A code with neither a glyph nor a fallback adds no width and does not become the
        // previous code, so kerning joins the glyphs on either side of it.
        if (!glyph)
            continue;
        if (bHavePrevious)
            iLine += GetKerning(font, usCode, usPrevious);
        iLine += glyph->m_sAdvance;
        usPrevious = usCode;
        bHavePrevious = true;
    }
    // The last line has no line feed to close it, so it is compared here. With advances 10 and 12
    // on one line, 9 on the next and no kerning, the result is 22.
    return iLine > iWidest ? iLine : iWidest;
}
}  // namespace

int32_t MeasureTextWidth(const UiFont& font, const uint16_t* pText)
{
    return MeasureLines(font, pText, true);
}

int32_t MeasureLineWidth(const UiFont& font, const uint16_t* pText)
{
    return MeasureLines(font, pText, false);
}

// Copies the source into pDest and wraps it there by turning characters into line feeds, so the
// text never grows. Without a valid font the copy stays unwrapped.
void WrapText(const UiFont& font, const uint16_t* pSource, uint16_t* pDest, uint32_t uiDestCapacity, float fWidth)
{
    if (!pDest || uiDestCapacity == 0)
        return;
    // The copy stops one unit short of the capacity to leave room for the terminator: a capacity
    // of 4 keeps 3 units.
    uint32_t uiLength = 0;
    if (pSource)
        for (; pSource[uiLength] && uiLength + 1 < uiDestCapacity; ++uiLength)
            pDest[uiLength] = pSource[uiLength];
    pDest[uiLength] = 0;
    if (!font.IsValid())
        return;

    const int32_t iLimit = int32_t(fWidth);
    // iPenAtBreak is the pen position at the last possible break. 0 also serves as the mark for a
    // line with no break after any text.
    int32_t iPen = 0, iPenAtBreak = 0;
    uint32_t uiBreak = 0;
    for (uint32_t i = 0; pDest[i]; ++i)
    {
        const uint16_t usCode = pDest[i];
        if (usCode == 10)
        {
            iPen = 0;
            uiBreak = i;
            iPenAtBreak = 0;
        }
        else if (usCode <= 32)
        {
            uiBreak = i;
            iPenAtBreak = iPen;
        }
        const std::optional<UiGlyph> glyph = FindGlyph(font, usCode);
        if (!glyph)
            continue;
        if (i > 0)
            iPen += GetKerning(font, usCode, pDest[i - 1]);
        // The right edge of the glyph's image is tested, not its advance, and reaching the limit
        // already wraps: pen 90, offset 0 and width 10 break at a limit of 100.
        if (int32_t(glyph->m_usWidth) + glyph->m_sOffsetX + iPen >= iLimit)
        {
            // The word is too long for a line of its own. It is left whole and the break moves
            // forward to the next code of 32 or less.
            if (iPenAtBreak == 0)
            {
                uiBreak = i;
                while (pDest[uiBreak] > 32)
                    ++uiBreak;
            }
            // The overlong word is the last one, so there is nothing left to move to a new line.
            // Writing here would overwrite the terminator.
            if (pDest[uiBreak] == 0)
                return;
            // The walk goes on from the break: the rest of the word is measured anew
            // on the new line.
            pDest[uiBreak] = 10;
            i = uiBreak;
            iPen = 0;
            iPenAtBreak = 0;
        }
        iPen += glyph->m_sAdvance;
    }
}
