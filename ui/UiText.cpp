/*
 * Checks TEXT chunk payloads, finds a string by its id and turns UTF-8 into 16-bit units. The
 * check proves that the entry table and every string lie inside the payload. The lookup relies on
 * this and returns pointers straight into the payload, valid only while its buffer lives.
 */
#include "ui/UiText.h"

#include <cstring>

namespace
{
int32_t EntryCount(const UiPayload& payload)
{
    return int32_t(payload.Word(8));
}
}  // namespace

bool CheckTextPayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset)
{
    if (!payload.Has(0, UI_TEXT_HEADER_SIZE))
    {
        rError = "TEXT chunk too short for its header";
        ruiOffset = 0;
        return false;
    }
    const int32_t iCount = EntryCount(payload);
    // The count is signed: zero or below means an empty table, as in FindUiString.
    if (iCount <= 0)
        return true;
    // The 64-bit product keeps a huge count from wrapping round and passing.
    if (!payload.Has(UI_TEXT_HEADER_SIZE, uint64_t(iCount) * UI_TEXT_ENTRY_SIZE))
    {
        rError = "TEXT entries run past the chunk";
        ruiOffset = 8;
        return false;
    }
    for (int32_t i = 0; i < iCount; ++i)
    {
        const uint32_t uiEntry = UI_TEXT_HEADER_SIZE + uint32_t(i) * UI_TEXT_ENTRY_SIZE;
        const uint32_t uiString = payload.Word(uiEntry + 4);
        const uint8_t* p = payload.At(uiString, 1);
        // At has proved uiString below the payload size, so the subtraction cannot wrap.
        if (!p || !std::memchr(p, 0, payload.GetSize() - uiString))
        {
            rError = "TEXT string outside the chunk or not ended";
            ruiOffset = uiEntry + 4;
            return false;
        }
    }
    return true;
}

const char* FindUiString(const std::vector<UiPayload>& rTextList, uint32_t uiId)
{
    for (const UiPayload& payload : rTextList)
    {
        const int32_t iCount = EntryCount(payload);
        uint32_t uiLow = 0, uiHigh = iCount > 0 ? uint32_t(iCount) : 0u;
        // Halving needs each payload's ids in ascending unsigned order; the first payload holding
        // the id wins.
        while (uiLow < uiHigh)
        {
            const uint32_t uiMid = uiLow + (uiHigh - uiLow) / 2;
            const uint32_t uiEntry = UI_TEXT_HEADER_SIZE + uiMid * UI_TEXT_ENTRY_SIZE;
            const uint32_t uiFound = payload.Word(uiEntry);
            if (uiFound == uiId)
                return reinterpret_cast<const char*>(payload.Resolve(uiEntry + 4, 1));
            if (uiFound < uiId)
                uiLow = uiMid + 1;
            else
                uiHigh = uiMid;
        }
    }
    return nullptr;
}

uint32_t DecodeUtf8(uint16_t* pusOut, const char* pcText)
{
    uint32_t uiCount = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(pcText);
    // One unit stays free for the terminator; null text gives an empty result.
    while (p && *p && uiCount < UI_TEXT_BUFFER_UNITS - 1)
    {
        const uint32_t uiLead = *p;
        if (uiLead < 0x80)
        {
            pusOut[uiCount++] = uint16_t(uiLead);
            p += 1;
        }
        else if ((uiLead & 0xE0) == 0xC0)
        {
            if (!p[1])
                break;
            pusOut[uiCount++] = uint16_t(((uiLead & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        }
        else
        {
            // Stopping at a cut-off sequence keeps p from stepping over the terminator.
            if (!p[1] || !p[2])
                break;
            // The 16-bit cast drops the lead's marker bits: E2 82 AC gives 0xE20AC, stored as
            // 0x20AC.
            pusOut[uiCount++] = uint16_t((uiLead << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu));
            p += 3;
        }
    }
    pusOut[uiCount] = 0;
    return uiCount;
}
