/*
 * Builds one block of an image in memory and turns it into its stored bytes. Record bytes, texts
 * and arrays go into m_Bytes at once, while pointers, raw entries, tail pieces and patches are
 * queued for Finish. Finish works on a copy: it sizes the table, places the tail, then fills
 * slots, entries, header words and, last, the patches. Labels join the two phases: a pointer's
 * target is looked up by name in Finish, so a slot may name something that is appended later.
 */
#include "tools/pack/OvPackBlock.h"

#include <cstring>

#include "runtime/OvDefImageFormat.h"

namespace
{
void PutWord(std::vector<uint8_t>& rBytes, uint32_t uiOffset, uint32_t uiValue)
{
    std::memcpy(rBytes.data() + uiOffset, &uiValue, 4);
}
}  // namespace

OvPackBlock::OvPackBlock(OvClassId cClassId, uint32_t uiObjectSize)
    : m_cClassId(cClassId), m_uiObjectSize(uiObjectSize), m_Bytes(uiObjectSize, 0)
{
    m_Labels["object"] = 0;
}

uint32_t OvPackBlock::Append(const void* pData, uint32_t uiSize, uint32_t uiAlign, const std::string& label)
{
    if (uiAlign == 0)
        uiAlign = 1;
    uint32_t uiOffset = GetSize();
    // Rounds up by division, so the alignment need not be a power of two: with alignment 16 a size
    // of 241 gives 256, and 240 stays 240.
    uiOffset = (uiOffset + uiAlign - 1) / uiAlign * uiAlign;
    m_Bytes.resize(uiOffset + uiSize, 0);
    if (pData && uiSize)
        std::memcpy(m_Bytes.data() + uiOffset, pData, uiSize);
    // A label used again moves to the newest offset, and pointers already queued for it follow,
    // because they hold the name and not the offset.
    if (!label.empty())
        m_Labels[label] = uiOffset;
    return uiOffset;
}

uint32_t OvPackBlock::AppendText(const std::string& text, const std::string& label, bool bTerminate)
{
    return Append(text.c_str(), uint32_t(text.size() + (bTerminate ? 1 : 0)), 1, label);
}

void OvPackBlock::AppendTail(const std::string& label, const std::vector<uint8_t>& bytes)
{
    m_Tails.push_back(Tail{label, bytes});
}

void OvPackBlock::SetWord(uint32_t uiOffset, uint32_t uiValue)
{
    SetBytes(uiOffset, &uiValue, 4);
}

void OvPackBlock::SetBytes(uint32_t uiOffset, const void* pData, uint32_t uiSize)
{
    if (m_Bytes.size() < size_t(uiOffset) + uiSize)
        m_Bytes.resize(size_t(uiOffset) + uiSize, 0);
    std::memcpy(m_Bytes.data() + uiOffset, pData, uiSize);
}

void OvPackBlock::SetPointer(uint32_t uiSlot, const OvPackRef& target, uint32_t uiRelocFlags, bool bRelocate)
{
    // Makes room for the eight-byte slot now; its value is written in Finish, when the target's
    // offset is known.
    if (m_Bytes.size() < size_t(uiSlot) + 8)
        m_Bytes.resize(size_t(uiSlot) + 8, 0);
    m_Pointers.push_back(Pointer{uiSlot, target, uiRelocFlags, bRelocate});
}

void OvPackBlock::AddRawRelocation(uint32_t uiFlags, uint32_t uiSlot, uint32_t uiTarget)
{
    m_Raw.push_back(Raw{uiFlags, uiSlot, uiTarget});
}

void OvPackBlock::PatchWord(const OvPackRef& at, uint32_t uiValue)
{
    m_Patches.push_back(Patch{at, uiValue});
}

bool OvPackBlock::Resolve(const OvPackRef& ref, uint32_t& ruiOffset) const
{
    int64_t iBase = 0;
    if (!ref.m_Label.empty())
    {
        auto it = m_Labels.find(ref.m_Label);
        if (it == m_Labels.end())
            return false;
        iBase = it->second;
    }
    // The sum is signed and 64 bits wide, so a delta of -4 on "object" gives -4 and is refused
    // instead of wrapping to a huge offset.
    const int64_t iOffset = iBase + ref.m_iDelta;
    if (iOffset < 0 || iOffset > int64_t(UINT32_MAX))
        return false;
    ruiOffset = uint32_t(iOffset);
    return true;
}

bool OvPackBlock::Finish(std::vector<uint8_t>& rOut, const FinishOptions& options)
{
    m_Error.clear();
    // Table and tail are added to a copy, so m_Bytes keeps the plain layout and a second Finish
    // does not stack another table on the first.
    std::vector<uint8_t> bytes = m_Bytes;
    if (bytes.size() < OV_NODE_BASE_STORED_SIZE)
        bytes.resize(OV_NODE_BASE_STORED_SIZE, 0);

    // The table goes behind everything laid out, the tail behind the table; the
    // tail's labels are known before any slot is resolved.
    const uint32_t uiEntries = uint32_t(m_Raw.size());
    uint32_t uiCount = 0;
    // The entries are counted before anything is placed, because the tail's start depends on the
    // table's size. Pointers without relocation take no entry.
    for (const Pointer& pointer : m_Pointers)
        uiCount += pointer.m_bRelocate ? 1 : 0;
    uiCount += uiEntries;
    const uint32_t uiTable = uint32_t((bytes.size() + 3) / 4 * 4);
    uint32_t uiEnd = uiTable + uiCount * uint32_t(sizeof(OvRelocationEntry));
    for (const Tail& tail : m_Tails)
    {
        if (!tail.m_Label.empty())
            m_Labels[tail.m_Label] = uiEnd;
        uiEnd += uint32_t(tail.m_Bytes.size());
    }
    bytes.resize(uiEnd, 0);

    uint32_t uiEntry = uiTable;
    auto addEntry = [&](uint32_t uiFlags, uint32_t uiSlot, uint32_t uiTarget) {
        const OvRelocationEntry entry{uiFlags | options.m_uiRelocFlagsOr, uiSlot, uiTarget};
        std::memcpy(bytes.data() + uiEntry, &entry, sizeof(entry));
        uiEntry += uint32_t(sizeof(entry));
    };
    for (const Pointer& pointer : m_Pointers)
    {
        uint32_t uiTarget = 0;
        if (!Resolve(pointer.m_Target, uiTarget))
        {
            m_Error = "unknown place \"" + pointer.m_Target.m_Label + "\"";
            return false;
        }
        if (size_t(pointer.m_uiSlot) + 8 > bytes.size())
        {
            m_Error = "pointer slot outside the block";
            return false;
        }
        // The slot is eight bytes wide: the offset fills the low word and the high word is
        // cleared.
        PutWord(bytes, pointer.m_uiSlot, uiTarget);
        PutWord(bytes, pointer.m_uiSlot + 4, 0);
        if (pointer.m_bRelocate)
            addEntry(pointer.m_uiFlags, pointer.m_uiSlot, uiTarget);
    }
    // Raw entries get no range or label check, but the option flags are ORed into them as well.
    for (const Raw& raw : m_Raw)
        addEntry(raw.m_uiFlags, raw.m_uiSlot, raw.m_uiTarget);
    uint32_t uiTail = uiTable + uiCount * uint32_t(sizeof(OvRelocationEntry));
    for (const Tail& tail : m_Tails)
    {
        if (!tail.m_Bytes.empty())
            std::memcpy(bytes.data() + uiTail, tail.m_Bytes.data(), tail.m_Bytes.size());
        uiTail += uint32_t(tail.m_Bytes.size());
    }

    PutWord(bytes, OV_IMAGE_RELOC_COUNT_OFFSET, uiCount);
    PutWord(bytes, OV_IMAGE_RELOC_TABLE_OFFSET, uiCount ? uiTable : 0);
    uint32_t uiTotal = uint32_t(bytes.size());
    if (options.m_bSetTotalSize)
        uiTotal = options.m_uiTotalSize;
    // The delta also applies to a replaced size: 4096 with a delta of -16 stores 4080.
    uiTotal = uint32_t(int64_t(uiTotal) + options.m_iTotalSizeDelta);
    PutWord(bytes, 0, 0);
    PutWord(bytes, 4, 0);
    PutWord(bytes, 8, options.m_bSetClassId ? options.m_cClassId : m_cClassId);
    PutWord(bytes, 12, uiTotal);
    PutWord(bytes, 16, 0);
    PutWord(bytes, 20, options.m_bSetObjectSize ? options.m_uiObjectSize : m_uiObjectSize);

    // Patches come last so that they can override header words, slots and table entries; of two
    // patches at the same place the later one wins.
    for (const Patch& patch : m_Patches)
    {
        uint32_t uiAt = 0;
        if (!Resolve(patch.m_At, uiAt) || size_t(uiAt) + 4 > bytes.size())
        {
            m_Error = "patch at an unknown place \"" + patch.m_At.m_Label + "\"";
            return false;
        }
        PutWord(bytes, uiAt, patch.m_uiValue);
    }
    rOut = std::move(bytes);
    return true;
}
