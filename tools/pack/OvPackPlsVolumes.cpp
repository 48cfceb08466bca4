#include "tools/pack/OvPackPlsVolumes.h"

#include "tools/pack/OvPackWorldHeaders.h"

namespace
{
void SetVector(float (&afOut)[4], float x, float y, float z)
{
    afOut[0] = x;
    afOut[1] = y;
    afOut[2] = z;
    afOut[3] = 0.0f;
}

void SetArray(OvStoredPtrArray& rArray, size_t uiCount)
{
    rArray.m_uiCount = uint32_t(uiCount);
    rArray.m_uiCapacity = uint32_t(uiCount);
    rArray.m_uiGrowStep = 1;
}
}  // namespace

OvDefPlsVolumeHeaderRecord OvPackDefaultPlsVolumeHeaderRecord()
{
    OvDefPlsVolumeHeaderRecord record{};
    record.m_Base.m_cClassId = OvMakeClassId("OLPH");
    record.m_Base.m_uiObjectSize = OV_DEF_PLS_VOLUME_HEADER_STORED_SIZE;
    record.m_Base.m_iParentIndex = -1;
    record.m_Base.m_uiMask = 1023;
    record.m_Base.m_uiBaseFlags = 0x40080381u;
    record.m_Base.m_uiExtFlags = 0x1Fu;
    SetVector(record.m_afBoxMin, 1000000.0f, 1000000.0f, 1000000.0f);
    SetVector(record.m_afBoxMax, -1000000.0f, -1000000.0f, -1000000.0f);
    SetVector(record.m_afRegionMin, 1000000.0f, 1000000.0f, 1000000.0f);
    SetVector(record.m_afRegionMax, -1000000.0f, -1000000.0f, -1000000.0f);
    SetVector(record.m_afCellSize, 1.0f, 1.0f, 1.0f);
    return record;
}

OvDefPlsVolumeHeaderRecord OvPackPlsVolumeHeaderRecord(const float (&afOrigin)[3], const float (&afCellSize)[3],
                                                       uint32_t uiCellsX, uint32_t uiCellsY, uint32_t uiCellsZ)
{
    OvDefPlsVolumeHeaderRecord record = OvPackDefaultPlsVolumeHeaderRecord();
    const float afEnd[3] = {afOrigin[0] + float(uiCellsX) * afCellSize[0], afOrigin[1] + float(uiCellsY) * afCellSize[1],
                            afOrigin[2] + float(uiCellsZ) * afCellSize[2]};
    SetVector(record.m_afBoxMin, afOrigin[0], afOrigin[1], afOrigin[2]);
    SetVector(record.m_afBoxMax, afEnd[0], afEnd[1], afEnd[2]);
    SetVector(record.m_afRegionMin, afOrigin[0], afOrigin[1], afOrigin[2]);
    SetVector(record.m_afRegionMax, afEnd[0], afEnd[1], afEnd[2]);
    SetVector(record.m_afCellSize, afCellSize[0], afCellSize[1], afCellSize[2]);
    return record;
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
    data.m_Fields.assign(pBytes + sizeof(OvNodeBaseRecord), pBytes + sizeof(OvResPlsVolumeRecord));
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

OvPackPlsVolume OvPackBakePlsVolume(uint32_t uiCellsX, uint32_t uiCellsY, uint32_t uiCellsZ,
                                    const OvPackPlsSampleValues& values)
{
    OvPackPlsVolume volume;
    const uint32_t uiLx = uiCellsX + 1;
    const uint32_t uiLz = uiCellsZ + 1;
    auto sampleAt = [&](uint32_t x, uint32_t y, uint32_t z) { return uint16_t(x + uiLx * z + uiLx * uiLz * y); };
    for (uint32_t y = 0; y <= uiCellsY; ++y)
    {
        for (uint32_t z = 0; z <= uiCellsZ; ++z)
        {
            for (uint32_t x = 0; x <= uiCellsX; ++x)
            {
                OvPlsSampleRecord sample{};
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
                volume.m_CellTable.push_back(int16_t(volume.m_Cells.size()));
                OvPlsCellRecord cell{};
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
