/*
 * Loads the baked sample grid from a definition image and guards its indices. The reader
 * registered for this class copies the record, then its three arrays, into local vectors, has
 * CheckData verify the links from table to cells to samples, and only then hands the vectors to
 * SetData. SetData repeats the check because code can also call it directly, so the accessors'
 * data keeps these links intact whichever way it arrived.
 */
#include "render/light/OvResPlsVolume.h"

#include <cstdio>
#include <cstring>

#include "core/OV_RTTI.h"
#include "render/light/OvLightManager.h"
#include "runtime/OvDefImage.h"

OV_RTTI OvResPlsVolume::s_Rtti(OV_CLASS_KIND_NODE, "OvResPlsVolume", &OvNodeBase::s_Rtti, OvMakeClassId("OLPR"), 0,
                               OV_RES_PLS_VOLUME_STORED_SIZE, &OvLightManager::s_pInstance,
                               &OvNewObject<OvResPlsVolume>);

namespace
{
// Copies the items of the stored array whose pointer slot is at uiSlot (count
// from rArray) into rOut. False with the reason when they do not lie in the block.
template <class T>
bool ReadArray(const OvImageBlockView& block, uint32_t uiSlot, const OvStoredPtrArray& rArray, std::vector<T>& rOut)
{
    uint32_t uiAt = 0;
    bool bNull = false;
    const uint32_t uiCount = rArray.m_uiCount;
    // The byte size is computed in 64 bits: 22369622 samples of 192 bytes would wrap to 128 in 32
    // bits and pass as a tiny range. A null slot is accepted only with a count of zero.
    if (!block.ResolveRange(uiSlot, uint64_t(uiCount) * sizeof(T), &uiAt, &bNull) || (bNull && uiCount != 0))
        return false;
    rOut.assign(uiCount, T{});
    if (uiCount != 0)
        std::memcpy(rOut.data(), block.At(uiAt), size_t(uiCount) * sizeof(T));
    return true;
}

bool ReadPlsVolumeRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                         OvImageCheck& rCheck)
{
    OvResPlsVolumeRecord record{};
    if (!block.ReadRecord(uiOffset, record))
        return rCheck.Fail("light-sample volume at %u runs past its block", uiOffset);
    // Everything is read into locals first, so a refused record leaves the object as it was.
    std::vector<OvPlsSampleRecord> samples;
    std::vector<int16_t> table;
    std::vector<OvPlsCellRecord> cells;
    if (!ReadArray(block, uiOffset + OV_RES_PLS_SAMPLES_SLOT, record.m_Samples, samples))
        return rCheck.Fail("light-sample volume at %u: its %u samples do not lie inside the image", uiOffset,
                           record.m_Samples.m_uiCount);
    if (!ReadArray(block, uiOffset + OV_RES_PLS_CELL_TABLE_SLOT, record.m_CellTable, table))
        return rCheck.Fail("light-sample volume at %u: its %u cell table entries do not lie inside the image",
                           uiOffset, record.m_CellTable.m_uiCount);
    if (!ReadArray(block, uiOffset + OV_RES_PLS_CELLS_SLOT, record.m_Cells, cells))
        return rCheck.Fail("light-sample volume at %u: its %u cells do not lie inside the image", uiOffset,
                           record.m_Cells.m_uiCount);
    // Checked here so that the failure message can carry the record's offset.
    const std::string fault = OvResPlsVolume::CheckData(samples, table, cells);
    if (!fault.empty())
        return rCheck.Fail("light-sample volume at %u: %s", uiOffset, fault.c_str());
    // An object of another type is skipped without an error; the record has still been checked in
    // full.
    if (auto* pVolume = dynamic_cast<OvResPlsVolume*>(pObject))
        pVolume->SetData(std::move(samples), std::move(table), std::move(cells));
    return true;
}

const bool g_bPlsVolumeRegistered = (OvRegisterImageRecordFunction(&OvResPlsVolume::s_Rtti, &ReadPlsVolumeRecord), true);
}  // namespace

std::string OvResPlsVolume::CheckData(const std::vector<OvPlsSampleRecord>& samples,
                                      const std::vector<int16_t>& cellTable, const std::vector<OvPlsCellRecord>& cells)
{
    char acText[160];
    for (size_t i = 0; i < cellTable.size(); ++i)
    {
        const int32_t iCell = cellTable[i];
        // -1 is the only negative value allowed. With three cells, entries -1, 0, 1 and 2 pass,
        // while -2 and 3 are refused.
        if (iCell != -1 && (iCell < 0 || size_t(iCell) >= cells.size()))
        {
            std::snprintf(acText, sizeof(acText), "cell table entry %zu names cell %d of %zu", i, iCell, cells.size());
            return acText;
        }
    }
    for (size_t c = 0; c < cells.size(); ++c)
    {
        for (uint32_t k = 0; k < OV_PLS_CORNERS; ++k)
        {
            // Corners have no "no data" value, so any cell at all requires at least one sample.
            // Samples that no cell names are accepted.
            if (cells[c].m_auiSamples[k] >= samples.size())
            {
                std::snprintf(acText, sizeof(acText), "cell %zu corner %u names sample %u of %zu", c, k,
                              unsigned(cells[c].m_auiSamples[k]), samples.size());
                return acText;
            }
        }
    }
    return std::string();
}

bool OvResPlsVolume::SetData(std::vector<OvPlsSampleRecord> samples, std::vector<int16_t> cellTable,
                             std::vector<OvPlsCellRecord> cells, std::string* pFault)
{
    // The parameters are taken by value, so they can be checked here and moved into the members
    // below without another copy.
    std::string fault = CheckData(samples, cellTable, cells);
    // Also written on success, which clears any older text in the caller's string.
    if (pFault)
        *pFault = fault;
    if (!fault.empty())
    {
        // All three arrays are dropped together, so the previous data does not survive a failed
        // replacement.
        m_Samples.clear();
        m_CellTable.clear();
        m_Cells.clear();
        return false;
    }
    m_Samples = std::move(samples);
    m_CellTable = std::move(cellTable);
    m_Cells = std::move(cells);
    return true;
}
