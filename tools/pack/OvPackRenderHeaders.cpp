/*
 * Lays out an entity's mesh resource as one block of linked records. Each level's record is first
 * copied with its counts set and its pointer slots cleared; level 0 supplies the object's own
 * fields and the others are appended. Then the sections, packets, palettes and streams follow
 * level by level, and labels tie the pointer slots to them. The smaller functions make default
 * chunk records, sections and packets for a caller to edit before the build, and the chunk header
 * is built apart from the mesh.
 */
#include "tools/pack/OvPackRenderHeaders.h"

#include <cstring>

#include "tools/pack/OvPackWorldHeaders.h"

namespace
{
// The longer forms build on the shorter ones, so Label("packet", 0, 2, 1) gives "packet:0:2:1".
std::string Label(const char* pcKind, uint32_t a)
{
    return std::string(pcKind) + ":" + std::to_string(a);
}
std::string Label(const char* pcKind, uint32_t a, uint32_t b)
{
    return Label(pcKind, a) + ":" + std::to_string(b);
}
std::string Label(const char* pcKind, uint32_t a, uint32_t b, uint32_t c)
{
    return Label(pcKind, a, b) + ":" + std::to_string(c);
}

// Works on a copy, so the caller's level stays as it was. With m_bKeepCounts the record's own
// counts survive, which lets them disagree with the arrays.
OvResEntityRecord Counted(const OvPackEntityLevel& level)
{
    OvResEntityRecord record = level.m_Record;
    if (!level.m_bKeepCounts)
    {
        record.m_Base.m_iSectionCount = int16_t(level.m_Sections.size());
        for (uint32_t uiList = 0; uiList < OV_STREAM_LIST_COUNT; ++uiList)
            record.m_auiStreamCounts[uiList] = uint32_t(level.m_aStreams[uiList].size());
    }
    // The pointer slots are laid out by the builder.
    std::memset(&record.m_Base.m_pSections, 0, sizeof(record.m_Base.m_pSections));
    std::memset(&record.m_Base.m_pNextLod, 0, sizeof(record.m_Base.m_pNextLod));
    std::memset(record.m_apStreamLists, 0, sizeof(record.m_apStreamLists));
    return record;
}

// Slots in the level's own record are found from uiBase, the start of that record in the block;
// slots in sections, packets and stream arrays are found from the offsets Append returns.
void LayOutLevel(OvPackBlock& block, const OvPackEntityLevel& level, uint32_t k, uint32_t uiBase)
{
    if (!level.m_Sections.empty())
    {
        std::vector<OvEntitySectionRecord> records;
        for (const OvPackEntitySection& section : level.m_Sections)
        {
            OvEntitySectionRecord record = section.m_Record;
            // Cleared so that pointer values left in a caller's record are not stored; the slots
            // are set below just where there is something to point to.
            std::memset(&record.m_pFirstPacket, 0, sizeof(record.m_pFirstPacket));
            std::memset(&record.m_pPalette, 0, sizeof(record.m_pPalette));
            if (!section.m_bKeepPaletteLength)
                record.m_uiPaletteLength = uint8_t(section.m_Palette.size());
            records.push_back(record);
        }
        // All sections go in as one contiguous array, so section s is found at s x record size
        // from its start.
        const uint32_t uiSections = block.Append(records.data(), uint32_t(records.size() * sizeof(OvEntitySectionRecord)),
                                                 16, Label("sections", k));
        // Adds an offset within the base record straight to uiBase, which relies on m_Base
        // standing at the start of the level record.
        block.SetPointer(uiBase + uint32_t(offsetof(OvResEntityBaseRecord, m_pSections)), Label("sections", k));
        for (uint32_t s = 0; s < level.m_Sections.size(); ++s)
        {
            const OvPackEntitySection& section = level.m_Sections[s];
            const uint32_t uiSection = uiSections + s * uint32_t(sizeof(OvEntitySectionRecord));
            // Holds the slot the next packet must be linked from: first the section's own, then
            // the m_pNext of the packet just written. Three packets thus give section, 0, 1, 2,
            // and the last m_pNext stays cleared.
            uint32_t uiPreviousSlot = uiSection + uint32_t(offsetof(OvEntitySectionRecord, m_pFirstPacket));
            for (uint32_t p = 0; p < section.m_Packets.size(); ++p)
            {
                OvEntityPacketRecord packet = section.m_Packets[p];
                std::memset(&packet.m_pNext, 0, sizeof(packet.m_pNext));
                const std::string label = Label("packet", k, s, p);
                const uint32_t uiPacket = block.Append(&packet, sizeof(packet), 8, label);
                block.SetPointer(uiPreviousSlot, label);
                uiPreviousSlot = uiPacket + uint32_t(offsetof(OvEntityPacketRecord, m_pNext));
            }
            if (!section.m_Palette.empty())
            {
                const std::string label = Label("palette", k, s);
                block.Append(section.m_Palette.data(), uint32_t(section.m_Palette.size()), 8, label);
                block.SetPointer(uiSection + uint32_t(offsetof(OvEntitySectionRecord, m_pPalette)), label);
            }
        }
    }
    for (uint32_t uiList = 0; uiList < OV_STREAM_LIST_COUNT; ++uiList)
    {
        const auto& streams = level.m_aStreams[uiList];
        if (streams.empty())
            continue;
        const std::string arrayLabel = Label("streams", k, uiList);
        // No data is passed, since the array is just 8-byte pointer slots that the loop below sets
        // one by one.
        const uint32_t uiArray = block.Append(nullptr, uint32_t(streams.size() * 8), 8, arrayLabel);
        block.SetPointer(uiBase + uint32_t(offsetof(OvResEntityRecord, m_apStreamLists)) + 8 * uiList, arrayLabel);
        for (uint32_t j = 0; j < streams.size(); ++j)
        {
            const std::string label = Label("stream", k, uiList, j);
            block.Append(streams[j].data(), uint32_t(streams[j].size()), 8, label);
            block.SetPointer(uiArray + 8 * j, label);
        }
    }
}
}  // namespace

OvDefEntityHeaderRecord OvPackDefaultEntityHeaderRecord()
{
    OvDefEntityHeaderRecord record{};
    record.m_Base.m_cClassId = OvMakeClassId("OEDH");
    record.m_Base.m_uiObjectSize = OV_DEF_ENTITY_HEADER_STORED_SIZE;
    record.m_Base.m_iParentIndex = -1;
    record.m_Base.m_uiMask = 1023;
    // Elements 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix.
    for (int i = 0; i < 4; ++i)
        record.m_afLocalMatrix[i * 5] = 1.0f;
    OvPackDefaultLodAndScatter(record);
    record.m_fFogNear = -1.0f;
    record.m_fFogFar = -1.0f;
    return record;
}

OvPackHeader OvPackEntityHeader(const std::string& name, const OvDefEntityHeaderRecord& record)
{
    return OvPackRecordHeaderWithFlags(OvMakeClassId("OEDH"), OvMakeClassId("OVDE"), name, record);
}

OvPackEntitySection OvPackMakeSection(const float (&afMin)[3], const float (&afMax)[3], int16_t iNextSibling,
                                      int16_t iFirstChild)
{
    // Packets and palette are left empty for the caller to add; the stored palette length then
    // follows m_Palette.
    OvPackEntitySection section;
    for (int i = 0; i < 3; ++i)
    {
        section.m_Record.m_afLocalMin[i] = afMin[i];
        section.m_Record.m_afLocalMax[i] = afMax[i];
    }
    section.m_Record.m_fWord32 = 1.0f;
    section.m_Record.m_uiSubmitFlags = 1;
    section.m_Record.m_iNextSibling = iNextSibling;
    section.m_Record.m_iFirstChild = iFirstChild;
    return section;
}

OvEntityPacketRecord OvPackMakePacket(uint16_t uiFirstIndex, uint16_t uiTriangles, int32_t iMaterial)
{
    OvEntityPacketRecord packet{};
    packet.m_uiPrimitiveKind = 3;
    packet.m_uiFirstIndex = uiFirstIndex;
    packet.m_uiPrimitiveCount = uiTriangles;
    packet.m_iMaterial = iMaterial;
    return packet;
}

OvPackDataBlock OvPackEntityResource(const std::vector<OvPackEntityLevel>& levels)
{
    OvPackDataBlock data;
    data.m_cClassId = OvMakeClassId("OVER");
    data.m_uiObjectSize = OV_RES_ENTITY_STORED_SIZE;
    // Without levels the block has its class and size but no fields and no layout step.
    if (levels.empty())
        return data;
    const OvResEntityRecord first = Counted(levels[0]);
    const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(&first);
    // Level 0 is passed on without its node base, while later levels are appended whole, base
    // included.
    data.m_Fields.assign(pBytes + sizeof(OvNodeBaseRecord), pBytes + sizeof(OvResEntityRecord));
    // The levels are copied into the step, so it does not depend on the caller's vector staying
    // alive.
    data.m_Customise = [levels](OvPackBlock& block) {
        block.SetLabel(Label("level", 0), 0);
        // Level 0 is the object itself, so its base is 0; later entries are the offsets of the
        // appended records.
        std::vector<uint32_t> bases{0};
        for (uint32_t k = 1; k < levels.size(); ++k)
        {
            const OvResEntityRecord record = Counted(levels[k]);
            bases.push_back(block.Append(&record, sizeof(record), 16, Label("level", k)));
        }
        // Runs after all level records are in, so they stand ahead of the arrays and each
        // next-level label is already in the block.
        for (uint32_t k = 0; k < levels.size(); ++k)
        {
            LayOutLevel(block, levels[k], k, bases[k]);
            // The last level gets no pointer, so its cleared slot ends the chain.
            if (k + 1 < levels.size())
                block.SetPointer(bases[k] + uint32_t(offsetof(OvResEntityBaseRecord, m_pNextLod)),
                                 Label("level", k + 1));
        }
    };
    return data;
}
