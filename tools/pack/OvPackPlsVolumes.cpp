/*
 * Builds volume headers and the resource block with their samples, cell table and cells. Header
 * records are made by the PVS volume functions and copied byte for byte into this chunk's type,
 * which the layout checks below allow. Baking fills a regular grid, the resource function turns it
 * into a data block, and the header names that block by the index the caller passes.
 */
#include "tools/pack/OvPackPlsVolumes.h"

#include <cstddef>
#include <cstring>

#include "tools/pack/OvPackPvs.h"
#include "tools/pack/OvPackWorldHeaders.h"

namespace
{
// The volume chunk has the PVS volume chunk's layout: the same five vectors at
// the same places behind the common header.
static_assert(sizeof(OvDefPlsVolumeHeaderRecord) == sizeof(OvDefPvsVolumeHeaderRecord));
static_assert(offsetof(OvDefPlsVolumeHeaderRecord, m_afBoxMin) == offsetof(OvDefPvsVolumeHeaderRecord, m_afBoxMin));
static_assert(offsetof(OvDefPlsVolumeHeaderRecord, m_afRegionMin) ==
              offsetof(OvDefPvsVolumeHeaderRecord, m_afGridMin));
static_assert(offsetof(OvDefPlsVolumeHeaderRecord, m_afCellSize) ==
              offsetof(OvDefPvsVolumeHeaderRecord, m_afCellSize));

// The copy brings the PVS class id along with the rest, so the id has to be set after it.
OvDefPlsVolumeHeaderRecord FromPvsLayout(const OvDefPvsVolumeHeaderRecord& pvs)
{
    OvDefPlsVolumeHeaderRecord record{};
    std::memcpy(&record, &pvs, sizeof(record));
    record.m_Base.m_cClassId = OvMakeClassId("OLPH");
    return record;
}

// Sets the sizes but not the pointer, which is filled in by label once the array has been placed
// in the block.
void SetArray(OvStoredPtrArray& rArray, size_t uiCount)
{
    rArray.m_uiCount = uint32_t(uiCount);
    rArray.m_uiCapacity = uint32_t(uiCount);
    rArray.m_uiGrowStep = 1;
}
}  // namespace

OvDefPlsVolumeHeaderRecord OvPackDefaultPlsVolumeHeaderRecord()
{
    return FromPvsLayout(OvPackDefaultPvsVolumeHeaderRecord());
}

OvDefPlsVolumeHeaderRecord OvPackPlsVolumeHeaderRecord(const float (&afOrigin)[3], const float (&afCellSize)[3],
                                                       uint32_t uiCellsX, uint32_t uiCellsY, uint32_t uiCellsZ)
{
    // The Y and Z counts change places in this call: 4, 2 and 6 cells for X, Y and Z are passed as
    // 4, 6, 2.
    return FromPvsLayout(OvPackPvsVolumeHeaderRecord(afOrigin, afCellSize, uiCellsX, uiCellsZ, uiCellsY));
}

OvPackHeader OvPackPlsVolumeHeader(const std::string& name, const OvDefPlsVolumeHeaderRecord& record,
                                   int32_t iDataBlock)
{
    OvPackHeader header = OvPackRecordHeaderWithFlags(OvMakeClassId("OLPH"), OvMakeClassId("OLPN"), name, record);
    header.m_iDataBlock = iDataBlock;
    return header;
}

OvPackDataBlock OvPackPlsVolumeResource(const OvPackPlsVolume& volume)
{
    OvPackDataBlock data;
    data.m_cClassId = OvMakeClassId("OLPR");
    data.m_uiObjectSize = OV_RES_PLS_VOLUME_STORED_SIZE;
    OvResPlsVolumeRecord record{};
    SetArray(record.m_Samples, volume.m_Samples.size());
    SetArray(record.m_CellTable, volume.m_CellTable.size());
    SetArray(record.m_Cells, volume.m_Cells.size());
    const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(&record);
    // The node base is left out; the fields begin right behind it.
    data.m_Fields.assign(pBytes + sizeof(OvNodeBaseRecord), pBytes + sizeof(OvResPlsVolumeRecord));
    // The hook holds its own copy of the volume, since it runs after this call and the caller's
    // object may be gone by then. An empty array is neither appended nor pointed to, which matches
    // its stored count of 0.
    data.m_Customise = [volume](OvPackBlock& block) {
        if (!volume.m_Samples.empty())
        {
            block.Append(volume.m_Samples.data(), uint32_t(volume.m_Samples.size() * sizeof(OvPlsSampleRecord)), 16,
                         "samples");
            block.SetPointer(OV_RES_PLS_SAMPLES_SLOT, "samples");
        }
        if (!volume.m_CellTable.empty())
        {
            block.Append(volume.m_CellTable.data(), uint32_t(volume.m_CellTable.size() * 2), 8, "table");
            block.SetPointer(OV_RES_PLS_CELL_TABLE_SLOT, "table");
        }
        if (!volume.m_Cells.empty())
        {
            block.Append(volume.m_Cells.data(), uint32_t(volume.m_Cells.size() * sizeof(OvPlsCellRecord)), 8,
                         "cells");
            block.SetPointer(OV_RES_PLS_CELLS_SLOT, "cells");
        }
    };
    return data;
}

// Samples sit on cell corners, so an axis has one more sample than cells: 2 x 1 x 1 cells give 3 x
// 2 x 2 = 12 samples and 2 cells. An axis of 0 cells still yields one layer of samples but no
// cells. Sample indices are stored in 16 unsigned bits and cell indices in 16 signed bits, so a
// grid must stay within 65536 samples and 32768 cells.
OvPackPlsVolume OvPackBakePlsVolume(uint32_t uiCellsX, uint32_t uiCellsY, uint32_t uiCellsZ,
                                    const OvPackPlsSampleValues& values)
{
    OvPackPlsVolume volume;
    const uint32_t uiLx = uiCellsX + 1;
    const uint32_t uiLz = uiCellsZ + 1;
    // Must match the nesting of the sample loops below: x runs fastest, then z, then y. In the 2 x
    // 1 x 1 grid, corner (1, 1, 0) is 1 + 3 * 0 + 6 * 1 = 7.
    auto sampleAt = [&](uint32_t x, uint32_t y, uint32_t z) { return uint16_t(x + uiLx * z + uiLx * uiLz * y); };
    for (uint32_t y = 0; y <= uiCellsY; ++y)
    {
        for (uint32_t z = 0; z <= uiCellsZ; ++z)
        {
            for (uint32_t x = 0; x <= uiCellsX; ++x)
            {
                OvPlsSampleRecord sample{};
                // Set before the callback runs, so the callback has the last word on the sample.
                sample.m_uiFlags = 1;
                const uint32_t k = uint32_t(volume.m_Samples.size());
                if (values)
                    values(k, x, y, z, sample);
                else
                    for (float& f : sample.m_afValues)
                        f = float(k);
                volume.m_Samples.push_back(sample);
            }
        }
    }
    for (uint32_t y = 0; y < uiCellsY; ++y)
    {
        for (uint32_t z = 0; z < uiCellsZ; ++z)
        {
            for (uint32_t x = 0; x < uiCellsX; ++x)
            {
                // Taken before the cell is added, so the entry is the index the cell is about to
                // get. The table therefore counts up from 0 in x, z, y order.
                volume.m_CellTable.push_back(int16_t(volume.m_Cells.size()));
                OvPlsCellRecord cell{};
                // The corners go round the face at z, then round the face at z + 1 in the same
                // order. For the first cell of the 2 x 1 x 1 grid that is 0, 6, 7, 1 and then 3,
                // 9, 10, 4.
                const uint16_t auiCorners[OV_PLS_CORNERS] = {
                    sampleAt(x, y, z),         sampleAt(x, y + 1, z),         sampleAt(x + 1, y + 1, z),
                    sampleAt(x + 1, y, z),     sampleAt(x, y, z + 1),         sampleAt(x, y + 1, z + 1),
                    sampleAt(x + 1, y + 1, z + 1), sampleAt(x + 1, y, z + 1)};
                for (uint32_t k = 0; k < OV_PLS_CORNERS; ++k)
                    cell.m_auiSamples[k] = auiCorners[k];
                volume.m_Cells.push_back(cell);
            }
        }
    }
    return volume;
}
