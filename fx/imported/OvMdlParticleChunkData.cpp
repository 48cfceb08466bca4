/*
 * Copies keyed rate data, particle names, ramps and name blocks out of a definition image into
 * plain vectors and strings, and checks that their stored sizes allow it. Attribute chunks are
 * reached in two ways: the copying functions follow OvAttributeChunk pointers, while the check
 * walks the list by offset through an OvImageBlockView. Both take the first chunk whose name
 * matches, so the chunk checked is the one copied later. The ramp and name-block readers check and
 * copy in one pass, and leave out the copy when given no output pointer.
 */
#include "fx/imported/OvMdlParticleChunkData.h"

#include <strings.h>

#include <cstddef>
#include <cstring>

#include "core/OvAttributeChunk.h"
#include "core/OvChunkHeaderRecord.h"
#include "fx/imported/OvMdlParticleRecords.h"
#include "runtime/OvDefImageFormat.h"

namespace
{
bool SameName(const char* pcA, const char* pcB)
{
    // A null on either side counts as no match, which also keeps null away from strcasecmp.
    return pcA && pcB && strcasecmp(pcA, pcB) == 0;
}

float FloatAt(const uint8_t* pBytes, size_t uiIndex)
{
    float f;
    // The bytes carry no alignment promise for a float, so they are copied rather than read
    // through a cast pointer.
    std::memcpy(&f, pBytes + uiIndex * 4, 4);
    return f;
}

// Where a chunk of the image lies, found by its name: its offset, or false.
struct ImageChunk
{
    uint32_t m_uiOffset = 0;
    OvAttributeChunk m_Record{};
};

bool FindImageChunk(const OvImageBlockView& block, uint32_t uiHeader, const char* pcName, ImageChunk* pFound)
{
    // The generic checks ran: every chunk lies in the block and the list ends.
    uint32_t uiSlot = uiHeader + uint32_t(offsetof(OvChunkHeaderRecord, m_pAttributeChunks));
    // No more records than this fit in the block without overlapping, so the bound stops the walk
    // even if the links formed a ring.
    const uint32_t uiMax = block.GetSize() / uint32_t(sizeof(OvAttributeChunk));
    for (uint32_t n = 0; n <= uiMax; ++n)
    {
        uint32_t uiChunk = 0;
        // A null slot is the normal end of the list; a slot pointing outside the block ends the
        // search in the same way, as not found.
        if (block.ResolveSlot(uiSlot, &uiChunk) != OvSlotState::Inside)
            return false;
        OvAttributeChunk chunk{};
        if (!block.ReadRecord(uiChunk, chunk))
            return false;
        const char* pcText = nullptr;
        // A chunk whose name does not resolve is stepped over, and the search goes on with the
        // next one.
        if (block.ResolveText(uiChunk + uint32_t(offsetof(OvAttributeChunk, m_pcName)), &pcText) &&
            SameName(pcText, pcName))
        {
            pFound->m_uiOffset = uiChunk;
            pFound->m_Record = chunk;
            return true;
        }
        // The head slot and each m_pNext slot are resolved alike, so the loop carries the offset
        // of a slot, not of a chunk.
        uiSlot = uiChunk + uint32_t(offsetof(OvAttributeChunk, m_pNext));
    }
    return false;
}

// Offset of the value data of a found chunk (its range was checked).
uint32_t DataOffset(const OvImageBlockView& block, const ImageChunk& chunk)
{
    uint32_t uiData = 0;
    // Starting from null means that a slot which yields no range gives 0, the value the caller
    // takes as "no data".
    bool bNull = true;
    block.ResolveRange(chunk.m_uiOffset + uint32_t(offsetof(OvAttributeChunk, m_pData)), chunk.m_Record.m_uiDataSize,
                       &uiData, &bNull);
    return bNull ? 0 : uiData;
}

// Whether the name sequence in [pBytes, pBytes + uiSize) ends with an empty name
// inside it; each name is then terminated inside it too.
bool NameSequenceEnds(const uint8_t* pBytes, uint32_t uiSize)
{
    // For the six bytes "ab", 0, "c", 0, 0 the index goes 0, 3, 5 and finds the empty name at 5.
    // With a size of 5 the loop runs out at 5 and the answer is false, as it is for a size of 0.
    uint32_t i = 0;
    while (i < uiSize)
    {
        if (pBytes[i] == 0)
            return true;   // the empty name
        const void* pEnd = std::memchr(pBytes + i, 0, uiSize - i);
        if (!pEnd)
            return false;
        i = uint32_t(static_cast<const uint8_t*>(pEnd) - pBytes) + 1;
    }
    return false;
}
}  // namespace

const OvAttributeChunk* OvMdlFindChunk(const OvAttributeChunk* pFirst, const char* pcName)
{
    for (const OvAttributeChunk* p = pFirst; p; p = p->GetNext())
    {
        if (SameName(p->GetName(), pcName))
            return p;
    }
    return nullptr;
}

OvMdlRateChannel OvMdlCopyRateChannel(const OvAttributeChunk* pFirst)
{
    // Entry 0 is special: its time is the loop length and its value is skipped. With n = 3, times
    // {L, t1, t2} and values {v0, v1, v2} become length L, times {t1, t2} and values {v1, v2}.
    OvMdlRateChannel channel;
    const OvAttributeChunk* pChunk = OvMdlFindChunk(pFirst, OV_MDL_RATE_CHUNK);
    if (!pChunk)
        return channel;
    // Set before the early returns below, so a chunk that is found but has no usable keys is told
    // apart from no chunk at all.
    channel.m_bPresent = true;
    channel.m_uiTypeCode = pChunk->GetTypeCode();
    const OvAttributeAnim* pAnim = pChunk->GetAnim();
    const auto* pData = static_cast<const uint8_t*>(pChunk->GetData());
    if (!pAnim || !pData || !pAnim->GetTimes())
        return channel;
    // The size test multiplies in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32
    // bits and pass.
    const uint32_t n = pAnim->GetCount();
    // Fewer than two entries make no key; too little value data makes none either.
    if (n < 2 || uint64_t(pChunk->m_uiDataSize) < uint64_t(n) * 4)
        return channel;
    channel.m_bAnimated = true;
    channel.m_fLength = pAnim->GetTime(0);
    channel.m_Times.reserve(n - 1);
    channel.m_Values.reserve(n - 1);
    for (uint32_t k = 0; k + 1 < n; ++k)
    {
        channel.m_Times.push_back(pAnim->GetTime(k + 1));
        channel.m_Values.push_back(FloatAt(pData, k + 1));
    }
    return channel;
}

OvMdlParticleNames OvMdlCopyParticleNames(const OvAttributeChunk* pFirst)
{
    OvMdlParticleNames names;
    const OvAttributeChunk* pCount = OvMdlFindChunk(pFirst, OV_MDL_NODE_COUNT_CHUNK);
    const OvAttributeChunk* pNames = OvMdlFindChunk(pFirst, OV_MDL_NODE_NAMES_CHUNK);
    if (!pCount || !pNames || pCount->m_uiDataSize < 4 || !pCount->GetData())
        return names;
    // The count is kept as stored and is not compared with the number of names collected below.
    std::memcpy(&names.m_uiCount, pCount->GetData(), 4);
    const auto* pBytes = static_cast<const uint8_t*>(pNames->GetData());
    // Null data is given size 0, so the loop below never touches it.
    const uint32_t uiSize = pBytes ? pNames->m_uiDataSize : 0;
    uint32_t i = 0;
    while (i < uiSize && pBytes[i] != 0)
    {
        const void* pEnd = std::memchr(pBytes + i, 0, uiSize - i);
        if (!pEnd)
            break;   // a name running past the data is no name
        const uint32_t uiEnd = uint32_t(static_cast<const uint8_t*>(pEnd) - pBytes);
        // Built from pointer and length, the string is the image's text without its terminator;
        // names collected before a broken one are kept.
        names.m_Names.emplace_back(reinterpret_cast<const char*>(pBytes + i), uiEnd - i);
        i = uiEnd + 1;
    }
    return names;
}

bool OvMdlCheckAttributeChunks(const OvImageBlockView& block, uint32_t uiHeader, OvImageCheck& rCheck)
{
    // One variable serves the three searches, because FindImageChunk writes it just when it
    // succeeds. An absent chunk is no error.
    ImageChunk chunk;
    if (FindImageChunk(block, uiHeader, OV_MDL_NODE_COUNT_CHUNK, &chunk) && chunk.m_Record.m_uiDataSize < 4)
        return rCheck.Fail("chunk \"%s\" at %u holds %u bytes, too few for its count", OV_MDL_NODE_COUNT_CHUNK,
                           chunk.m_uiOffset, chunk.m_Record.m_uiDataSize);
    if (FindImageChunk(block, uiHeader, OV_MDL_NODE_NAMES_CHUNK, &chunk))
    {
        const uint32_t uiData = DataOffset(block, chunk);
        // Offset 0 means null data, which is refused here: even an empty sequence must hold its
        // one closing zero byte.
        if (!uiData || !NameSequenceEnds(block.At(uiData), chunk.m_Record.m_uiDataSize))
            return rCheck.Fail("chunk \"%s\" at %u: its names are not ended by an empty name inside its %u bytes",
                               OV_MDL_NODE_NAMES_CHUNK, chunk.m_uiOffset, chunk.m_Record.m_uiDataSize);
    }
    if (FindImageChunk(block, uiHeader, OV_MDL_RATE_CHUNK, &chunk))
    {
        uint32_t uiAnim = 0;
        bool bNull = true;
        block.ResolveRange(chunk.m_uiOffset + uint32_t(offsetof(OvAttributeChunk, m_pAnim)), sizeof(OvAttributeAnim),
                           &uiAnim, &bNull);
        OvAttributeAnim anim{};
        if (!bNull && block.ReadRecord(uiAnim, anim))
        {
            const uint32_t n = anim.GetCount();
            // Below two entries the copy reads no values, so no size is demanded. With n = 3 the
            // data needs 12 bytes, and 8 would be refused.
            if (n >= 2 && uint64_t(chunk.m_Record.m_uiDataSize) < uint64_t(n) * 4)
                return rCheck.Fail("chunk \"%s\" at %u: its animation record at %u has %u entries but its data "
                                   "holds %u bytes",
                                   OV_MDL_RATE_CHUNK, chunk.m_uiOffset, uiAnim, n, chunk.m_Record.m_uiDataSize);
        }
    }
    return true;
}

bool OvMdlReadRamp(const OvImageBlockView& block, uint32_t uiSlot, const char* pcWhat, OvImageCheck& rCheck,
                   OvMdlRamp* pRamp, bool* pbPresent)
{
    uint32_t uiRamp = 0;
    bool bNull = true;
    *pbPresent = false;
    // The fixed head must be inside the block before the key count can be read from it; the full
    // extent is checked after that.
    if (!block.ResolveRange(uiSlot, OV_MDL_RAMP_HEAD_SIZE, &uiRamp, &bNull))
        return rCheck.Fail("%s (slot at %u) does not point at a ramp inside the image", pcWhat, uiSlot);
    // A null slot is valid: the answer is true while *pbPresent stays false, so callers need both
    // results.
    if (bNull)
        return true;
    const uint32_t uiKeys = block.ReadWord(uiRamp + OV_MDL_RAMP_COUNT_OFFSET);
    // The extent is summed in 64 bits so that a huge key count cannot wrap round to a small size.
    if (!block.Contains(uiRamp, OV_MDL_RAMP_HEAD_SIZE + uint64_t(uiKeys) * OV_MDL_RAMP_KEY_SIZE))
        return rCheck.Fail("%s at %u: its %u keys run past the image's %u bytes", pcWhat, uiRamp, uiKeys,
                           block.GetSize());
    *pbPresent = true;
    if (!pRamp)
        return true;
    pRamp->m_uiWord0 = block.ReadWord(uiRamp);
    uint32_t uiWord = block.ReadWord(uiRamp + OV_MDL_RAMP_MIN_OFFSET);
    std::memcpy(&pRamp->m_fMin, &uiWord, 4);
    uiWord = block.ReadWord(uiRamp + OV_MDL_RAMP_MAX_OFFSET);
    std::memcpy(&pRamp->m_fMax, &uiWord, 4);
    pRamp->m_uiWord16 = block.ReadWord(uiRamp + 16);
    // The count passed the extent check, so this allocation is bounded by the size of the block.
    pRamp->m_Keys.resize(uiKeys);
    for (uint32_t k = 0; k < uiKeys; ++k)
    {
        const uint32_t uiKey = uiRamp + OV_MDL_RAMP_HEAD_SIZE + k * OV_MDL_RAMP_KEY_SIZE;
        pRamp->m_Keys[k].m_uiValue = block.ReadWord(uiKey);
        uiWord = block.ReadWord(uiKey + 4);
        std::memcpy(&pRamp->m_Keys[k].m_fTime, &uiWord, 4);
    }
    return true;
}

bool OvMdlReadNameBlock(const OvImageBlockView& block, uint32_t uiSlot, uint32_t uiCount, OvImageCheck& rCheck,
                        std::vector<std::string>* pNames)
{
    uint32_t uiAt = 0;
    bool bNull = true;
    // Asks for zero bytes because the length of the block is unknown until its names have been
    // walked.
    if (!block.ResolveRange(uiSlot, 0, &uiAt, &bNull))
        return rCheck.Fail("name block (slot at %u) does not point inside the image", uiSlot);
    if (bNull)
        return true;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        // This must come before strlen, which would otherwise run on past the block's end.
        if (!block.IsTerminatedText(uiAt))
            return rCheck.Fail("name block at %u: name %u of %u does not end inside the image", uiAt, i, uiCount);
        const auto* pcName = reinterpret_cast<const char*>(block.At(uiAt));
        const size_t uiLength = std::strlen(pcName);
        if (pNames)
            pNames->emplace_back(pcName, uiLength);
        // Steps over the text and its terminator: from "ab" at 100 the next name starts at 103. An
        // empty text counts as one of the uiCount names here and does not end the block.
        uiAt += uint32_t(uiLength) + 1;
    }
    return true;
}
