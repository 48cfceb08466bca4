/*
 * Checks a block of image memory and turns its stored offsets into live addresses.
 * OvRelocatePointers has OvCheckRelocationTable walk the whole table before it writes the first
 * slot. The Resolve methods come after that step: they compare a slot's full address with the
 * place of the block in memory and hand back an offset or text pointer. Failures in the table go
 * to the caller's OvImageCheck, which keeps the earliest message.
 */
#include "runtime/OvDefImageFormat.h"

#include <cstdarg>
#include <cstdio>

bool OvImageCheck::Fail(const char* pcFormat, ...)
{
    if (HasFailed())
        return false;
    char acText[512];
    va_list args;
    va_start(args, pcFormat);
    // Text beyond 511 characters is cut here; the file name and context are joined on afterwards
    // at full length.
    std::vsnprintf(acText, sizeof(acText), pcFormat, args);
    va_end(args);
    m_Message = (m_File.empty() ? std::string("(unnamed image)") : m_File) + ": " +
                (m_Context.empty() ? std::string() : m_Context + ": ") + acText;
    // The constant false lets a check record its message and refuse in one statement.
    return false;
}

OvSlotState OvImageBlockView::ResolveSlot(uint32_t uiSlotOffset, uint32_t* puiTarget) const
{
    uint64_t uiAddress = 0;
    if (!ReadRecord(uiSlotOffset, uiAddress))
        return OvSlotState::Outside;
    // Tested before the range, because address 0 would otherwise fall below the base and count as
    // Outside.
    if (uiAddress == 0)
        return OvSlotState::Null;
    const uint64_t uiBase = reinterpret_cast<uintptr_t>(m_pBytes);
    // The first comparison keeps the subtraction from wrapping. With base 0x1000 and size 0x100,
    // address 0x10FF gives offset 0xFF, while 0x1100, one past the end, is Outside.
    if (uiAddress < uiBase || uiAddress - uiBase >= m_uiSize)
        return OvSlotState::Outside;
    if (puiTarget)
        *puiTarget = uint32_t(uiAddress - uiBase);
    return OvSlotState::Inside;
}

bool OvImageBlockView::IsTerminatedText(uint32_t uiOffset) const
{
    if (uiOffset >= m_uiSize)
        return false;
    return std::memchr(m_pBytes + uiOffset, 0, m_uiSize - uiOffset) != nullptr;
}

bool OvImageBlockView::ResolveText(uint32_t uiSlotOffset, const char** ppcText) const
{
    uint32_t uiTarget = 0;
    switch (ResolveSlot(uiSlotOffset, &uiTarget))
    {
    case OvSlotState::Null:
        *ppcText = nullptr;
        return true;
    case OvSlotState::Outside:
        return false;
    case OvSlotState::Inside:
        break;
    }
    if (!IsTerminatedText(uiTarget))
        return false;
    *ppcText = reinterpret_cast<const char*>(m_pBytes + uiTarget);
    return true;
}

bool OvImageBlockView::ResolveRange(uint32_t uiSlotOffset, uint64_t uiLength, uint32_t* puiTarget,
                                    bool* pbNull) const
{
    uint32_t uiTarget = 0;
    *pbNull = false;
    switch (ResolveSlot(uiSlotOffset, &uiTarget))
    {
    case OvSlotState::Null:
        *pbNull = true;
        return true;
    case OvSlotState::Outside:
        return false;
    case OvSlotState::Inside:
        break;
    }
    // ResolveSlot proved only the first byte. In a block of 100 bytes, target 96 passes with
    // length 4 and fails with 5.
    if (!Contains(uiTarget, uiLength))
        return false;
    *puiTarget = uiTarget;
    return true;
}

namespace
{
bool Overlaps(uint64_t uiStartA, uint64_t uiLengthA, uint64_t uiStartB, uint64_t uiLengthB)
{
    // Half-open ranges, so neighbours do not overlap: a slot at 92 ends at 100, where a table may
    // start. The 64-bit sums cannot wrap for 32-bit offsets.
    return uiStartA < uiStartB + uiLengthB && uiStartB < uiStartA + uiLengthA;
}

bool IsKept(uint32_t uiFlags)
{
    // Flag 0x2 alone does not stop an entry: it is applied once, becomes 0x6 and is skipped from
    // then on. An entry with only 0x4 is applied again.
    return (uiFlags & (OV_RELOC_KEEP | OV_RELOC_APPLIED)) == (OV_RELOC_KEEP | OV_RELOC_APPLIED);
}
}  // namespace

bool OvCheckRelocationTable(const OvImageBlockView& block, const char* pcWhat, OvImageCheck& rCheck)
{
    const uint32_t uiSize = block.GetSize();
    if (!block.Contains(0, OV_NODE_BASE_STORED_SIZE))
        return rCheck.Fail("%s of %u bytes cannot hold a node record", pcWhat, uiSize);
    const uint32_t uiCount = block.ReadWord(OV_IMAGE_RELOC_COUNT_OFFSET);
    const uint32_t uiTable = block.ReadWord(OV_IMAGE_RELOC_TABLE_OFFSET);
    if (uiCount == 0)
        return true;
    // Multiplied in 64 bits: 357913942 entries take 4294967304 bytes, which 32 bits would cut to 8
    // and let through.
    const uint64_t uiTableBytes = uint64_t(uiCount) * sizeof(OvRelocationEntry);
    if (!block.Contains(uiTable, uiTableBytes))
        return rCheck.Fail("relocation table of %s at %u with %u entries runs past its %u bytes", pcWhat,
                           uiTable, uiCount, uiSize);
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        const uint32_t uiEntryOffset = uiTable + i * uint32_t(sizeof(OvRelocationEntry));
        OvRelocationEntry entry{};
        block.ReadRecord(uiEntryOffset, entry);
        if (IsKept(entry.m_uiFlags))
            continue;
        if (!block.Contains(entry.m_uiSlotOffset, sizeof(OvStoredPointer)))
            return rCheck.Fail("relocation entry %u (at %u) of %s: slot at %u lies outside its %u bytes", i,
                               uiEntryOffset, pcWhat, entry.m_uiSlotOffset, uiSize);
        // This proves one byte at the target; how much must lie behind it is for ResolveRange or
        // ResolveText to check.
        if (entry.m_uiTargetOffset >= uiSize)
            return rCheck.Fail("relocation entry %u (at %u) of %s: target %u lies outside its %u bytes", i,
                               uiEntryOffset, pcWhat, entry.m_uiTargetOffset, uiSize);
        // A slot written over the table would change the entries still to come, and
        // one over the two words that locate the table would change a second pass.
        if (Overlaps(entry.m_uiSlotOffset, sizeof(OvStoredPointer), uiTable, uiTableBytes))
            return rCheck.Fail("relocation entry %u (at %u) of %s: slot at %u overlaps the relocation table", i,
                               uiEntryOffset, pcWhat, entry.m_uiSlotOffset);
        if (Overlaps(entry.m_uiSlotOffset, sizeof(OvStoredPointer), OV_IMAGE_RELOC_COUNT_OFFSET, 8))
            return rCheck.Fail("relocation entry %u (at %u) of %s: slot at %u overlaps the relocation count", i,
                               uiEntryOffset, pcWhat, entry.m_uiSlotOffset);
    }
    return true;
}

bool OvRelocatePointers(uint8_t* pBlock, uint32_t uiSize, const char* pcWhat, OvImageCheck& rCheck)
{
    const OvImageBlockView block(pBlock, uiSize);
    // The loop below does plain pointer arithmetic and relies on the ranges proved here, so both
    // loops must skip entries by the same IsKept test.
    if (!OvCheckRelocationTable(block, pcWhat, rCheck))
        return false;
    const uint32_t uiCount = block.ReadWord(OV_IMAGE_RELOC_COUNT_OFFSET);
    const uint32_t uiTable = block.ReadWord(OV_IMAGE_RELOC_TABLE_OFFSET);
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        uint8_t* pEntry = pBlock + uiTable + i * sizeof(OvRelocationEntry);
        OvRelocationEntry entry;
        std::memcpy(&entry, pEntry, sizeof(entry));
        if (IsKept(entry.m_uiFlags))
            continue;
        // The address is absolute, so the block must stay where it is once relocated. A block at
        // 0x10000 with target 336 gets 0x10150.
        const uint64_t uiAddress = reinterpret_cast<uintptr_t>(pBlock + entry.m_uiTargetOffset);
        std::memcpy(pBlock + entry.m_uiSlotOffset, &uiAddress, sizeof(uiAddress));
        entry.m_uiFlags |= OV_RELOC_APPLIED;
        // The flags are the entry's first word, so only they are written back and the offsets stay
        // as stored.
        std::memcpy(pEntry, &entry.m_uiFlags, sizeof(entry.m_uiFlags));
    }
    return true;
}
