/*
 * Turns the stored form of a PVS volume into cells and a grid table, and ties the loaded volume to
 * its definition. A static registration hands the record reader to the image loader. The reader
 * copies the data into local vectors, then gives the volume either those through SetCells or a
 * reason through SetFault. Both paths settle m_Fault, whose emptiness decides whether the volume
 * is usable. OnLoaded relies on that state, so the cells or the fault must be set before it runs.
 */
#include "render/OvResPvsVolume.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "render/OvDefEntityNode.h"
#include "render/OvDefPvsVolumeNode.h"
#include "render/OvEntityStandIns.h"
#include "render/OvPVSManager.h"
#include "runtime/OvDefImage.h"

OV_RTTI OvResPvsVolume::s_Rtti(OV_CLASS_KIND_NODE, "OvResPvsVolume", &OvNodeBase::s_Rtti, OvMakeClassId("OVPR"), 0,
                               OV_RES_PVS_VOLUME_STORED_SIZE, &OvPVSManager::s_pInstance,
                               &OvNewObject<OvResPvsVolume>);

// Entry f belongs to face f of each cell, here and in the normals below, so both tables must
// change together. The sign order differs by axis (x starts negative, y and z positive), so a
// direction cannot be computed from the index.
const char* const OvPvsFaceNames[OV_PVS_FACE_COUNT] = {"x-ve", "x+ve", "y+ve", "y-ve", "z+ve", "z-ve"};
const float OvPvsFaceNormals[OV_PVS_FACE_COUNT][3] = {{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
                                                      {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}};

namespace
{
std::string Printed(const char* pcFormat, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 255 characters is cut off; vsnprintf still terminates it.
std::string Printed(const char* pcFormat, ...)
{
    char acText[256];
    va_list args;
    va_start(args, pcFormat);
    std::vsnprintf(acText, sizeof(acText), pcFormat, args);
    va_end(args);
    return acText;
}

// Reads the cells and the grid table of the resource record at uiAt. Answers the
// reason when they cannot be read from the block (nothing is read outside it).
std::string ReadVolumeData(const OvImageBlockView& block, uint32_t uiAt, const OvResPvsVolumeRecord& record,
                           std::vector<OvPvsCell>& rCells, std::vector<int16_t>& rGrid)
{
    // The product below is formed in 64 bits, so a huge count cannot wrap to a small size that
    // would pass the range check.
    const uint32_t uiCellCount = record.m_Cells.m_uiCount;
    uint32_t uiCells = 0;
    bool bNull = false;
    if (!block.ResolveRange(uiAt + OV_RES_PVS_CELLS_SLOT, uint64_t(uiCellCount) * sizeof(OvPvsCellRecord), &uiCells,
                            &bNull))
        return Printed("its %u cells do not lie inside the image", uiCellCount);
    if (bNull && uiCellCount != 0)
        return Printed("%u cells but no cell data", uiCellCount);

    // Each face owns its words, so all of them together fit in the block; this
    // also bounds what a bad count can make the loader copy.
    uint64_t uiTotalWords = 0;
    // Sized only after the range check, so the count is already bounded by the block. All records
    // are read first so that the word total is known before any face is copied.
    std::vector<OvPvsCellRecord> stored(uiCellCount);
    for (uint32_t c = 0; c < uiCellCount; ++c)
    {
        block.ReadRecord(uiCells + c * uint32_t(sizeof(OvPvsCellRecord)), stored[c]);
        for (const OvPvsFaceSetRecord& face : stored[c].m_aFaces)
            uiTotalWords += face.m_uiWordCount & OV_PVS_FACE_WORD_COUNT_MASK;
    }
    // For example, a block of 4096 bytes allows at most 1024 words over all faces together.
    if (uiTotalWords * 4 > block.GetSize())
        return Printed("its face sets claim %llu words, more than the image holds",
                       static_cast<unsigned long long>(uiTotalWords));

    rCells.assign(uiCellCount, OvPvsCell{});
    for (uint32_t c = 0; c < uiCellCount; ++c)
    {
        for (uint32_t f = 0; f < OV_PVS_FACE_COUNT; ++f)
        {
            const uint32_t uiCount = stored[c].m_aFaces[f].m_uiWordCount & OV_PVS_FACE_WORD_COUNT_MASK;
            // The position in the block of the face's pointer slot, not of the copy in stored,
            // because ResolveRange works on block offsets. Cell 1, face 2 skips one cell record
            // and two face records, then adds the offset of m_pWords.
            const uint32_t uiSlot = uiCells + c * uint32_t(sizeof(OvPvsCellRecord)) +
                                    f * uint32_t(sizeof(OvPvsFaceSetRecord)) +
                                    uint32_t(offsetof(OvPvsFaceSetRecord, m_pWords));
            uint32_t uiWords = 0;
            if (!block.ResolveRange(uiSlot, uint64_t(uiCount) * 4, &uiWords, &bNull) || (bNull && uiCount != 0))
                return Printed("cell %u face \"%s\": its %u words do not lie inside the image", c, OvPvsFaceNames[f],
                               uiCount);
            OvPvsFaceSet& rFace = rCells[c].m_aFaces[f];
            // Keeps the masked count; the upper bits of the stored word are dropped, so 0xF8000002
            // gives 2 words.
            rFace.m_uiWordCount = uiCount;
            rFace.m_Words.assign(uiCount, 0u);
            if (uiCount != 0)
                std::memcpy(rFace.m_Words.data(), block.At(uiWords), size_t(uiCount) * 4);
        }
    }

    const uint32_t uiGridCount = record.m_GridTable.m_uiCount;
    uint32_t uiGrid = 0;
    if (!block.ResolveRange(uiAt + OV_RES_PVS_GRID_SLOT, uint64_t(uiGridCount) * 2, &uiGrid, &bNull))
        return Printed("its %u grid entries do not lie inside the image", uiGridCount);
    if (bNull && uiGridCount != 0)
        return Printed("%u grid entries but no grid table", uiGridCount);
    rGrid.assign(uiGridCount, int16_t(-1));
    if (uiGridCount != 0)
        std::memcpy(rGrid.data(), block.At(uiGrid), size_t(uiGridCount) * 2);
    return std::string();
}

// The record of the data block. A record that runs past its block refuses the
// image; data that cannot be used only makes the volume unusable (reported by name
// when it is bound).
bool ReadPvsVolumeRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                         OvImageCheck& rCheck)
{
    OvResPvsVolumeRecord record{};
    if (!block.ReadRecord(uiOffset, record))
        return rCheck.Fail("PVS volume at %u runs past its block", uiOffset);
    auto* pVolume = dynamic_cast<OvResPvsVolume*>(pObject);
    // An object of another class is left alone and the image still loads.
    if (!pVolume)
        return true;
    // Filled locally, so a fault found halfway leaves no partial cells in the volume.
    std::vector<OvPvsCell> cells;
    std::vector<int16_t> grid;
    const std::string fault = ReadVolumeData(block, uiOffset, record, cells, grid);
    if (!fault.empty())
        pVolume->SetFault(fault);
    else
        pVolume->SetCells(std::move(cells), std::move(grid));
    return true;
}

// The comma expression makes the registration run during static initialisation; the bool only
// carries that side effect. s_Rtti is defined earlier in the same source, so it is constructed
// first.
const bool g_bPvsVolumeRegistered = (OvRegisterImageRecordFunction(&OvResPvsVolume::s_Rtti, &ReadPvsVolumeRecord), true);
}  // namespace

bool OvResPvsVolume::SetCells(std::vector<OvPvsCell> cells, std::vector<int16_t> gridTable)
{
    m_Cells = std::move(cells);
    m_GridTable = std::move(gridTable);
    // Cleared before the check, so good data makes a formerly unusable volume usable again. The
    // members are filled first because CheckConsistency reads them.
    m_Fault.clear();
    const std::string fault = CheckConsistency();
    if (!fault.empty())
        SetFault(fault);
    return m_Fault.empty();
}

void OvResPvsVolume::SetFault(const std::string& fault)
{
    // An empty reason is replaced, since an empty m_Fault would mean usable.
    m_Fault = fault.empty() ? std::string("unusable") : fault;
    m_Cells.clear();
    m_GridTable.clear();
}

uint32_t OvResPvsVolume::GetSetWordCount() const
{
    return m_Cells.empty() ? 0u : m_Cells[0].m_aFaces[0].m_uiWordCount;
}

std::string OvResPvsVolume::CheckConsistency() const
{
    // The first face sets the size for all others. Without cells it is 0, and only grid entries of
    // -1 then pass.
    const uint32_t uiWords = GetSetWordCount();
    for (uint32_t c = 0; c < m_Cells.size(); ++c)
    {
        for (uint32_t f = 0; f < OV_PVS_FACE_COUNT; ++f)
        {
            const OvPvsFaceSet& face = m_Cells[c].m_aFaces[f];
            if (face.m_uiWordCount != uiWords)
                return Printed("cell %u face \"%s\" has %u words where the first face has %u", c, OvPvsFaceNames[f],
                               face.m_uiWordCount, uiWords);
            // Cells from the image reader always satisfy this; it matters for cells built in code,
            // where count and vector are set separately.
            if (face.m_Words.size() != face.m_uiWordCount)
                return Printed("cell %u face \"%s\" holds %zu of its %u words", c, OvPvsFaceNames[f],
                               face.m_Words.size(), face.m_uiWordCount);
        }
    }
    for (uint32_t i = 0; i < m_GridTable.size(); ++i)
    {
        const int32_t iEntry = m_GridTable[i];
        // With 4 cells, -1 to 3 pass while -2 and 4 are refused. The sign is tested before the
        // unsigned cast.
        if (iEntry != -1 && (iEntry < 0 || uint32_t(iEntry) >= m_Cells.size()))
            return Printed("grid entry %u names cell %d of %zu", i, iEntry, m_Cells.size());
    }
    return std::string();
}

int OvResPvsVolume::OnLoaded()
{
    auto* pVolume = dynamic_cast<OvDefPvsVolumeNode*>(GetDefinition());
    if (!pVolume)
        return 1;
    // An unusable volume gets a set of 0 words, since SetFault dropped its cells.
    pVolume->ResizeVisibleSet(IsUsable() ? GetSetWordCount() : 0u);
    if (!IsUsable())
        std::printf("PVS volume not used: %s [%s]\n", m_Fault.c_str(), pVolume->GetNameOrDefault());

    // "<volume>Owner:<entity>" names the owner after the marker; a name without
    // it names the owner whole.
    const char* pcName = pVolume->GetNameOrDefault();
    // "Vol1Owner:Door" gives "Door"; the first marker in the name counts.
    const char* pcMarker = std::strstr(pcName, "Owner:");
    const char* pcOwner = pcMarker ? pcMarker + std::strlen("Owner:") : pcName;
    if (OvDefNode* pFound = OvFindDefNodeByName(pcOwner))
    {
        if (auto* pEntity = dynamic_cast<OvDefEntityNode*>(pFound))
            pVolume->SetOwner(pEntity);
        // Gives back the reference from the lookup, whether or not the node found is an entity
        // definition. When no node has the name, the owner stays as it was.
        OvNodeBase::Release(pFound);
    }
    return 1;
}
