/*
 * Turns a visibility description into the stored form of a volume. The baker asks the caller's
 * callbacks about the grid positions and yields cells with a set of bits per face, plus a grid
 * table of cell indices. The resource builder then fills the fixed record at once and leaves the
 * arrays to a layout step kept in the data block. The chunk header is made separately and refers
 * to the resource by data block index, so its box, cell size and counts must describe the same
 * grid as the bake.
 */
#include "tools/pack/OvPackPvs.h"

#include <cstddef>
#include <cstring>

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

// Used both for a word array and for the pointer to it, as the label is what joins them; cell 2,
// face 5 gives "words:2:5".
std::string WordsLabel(uint32_t c, uint32_t f)
{
    return "words:" + std::to_string(c) + ":" + std::to_string(f);
}
}  // namespace

OvDefPvsVolumeHeaderRecord OvPackDefaultPvsVolumeHeaderRecord()
{
    OvDefPvsVolumeHeaderRecord record{};
    record.m_Base.m_cClassId = OvMakeClassId("OVPH");
    record.m_Base.m_uiObjectSize = OV_DEF_PVS_VOLUME_HEADER_STORED_SIZE;
    record.m_Base.m_iParentIndex = -1;
    record.m_Base.m_uiMask = 1023;
    record.m_Base.m_uiBaseFlags = 0x40080381u;
    record.m_Base.m_uiExtFlags = 0x1Fu;
    // Minimum above maximum makes both regions empty until a caller fills them in.
    SetVector(record.m_afBoxMin, 1000000.0f, 1000000.0f, 1000000.0f);
    SetVector(record.m_afBoxMax, -1000000.0f, -1000000.0f, -1000000.0f);
    SetVector(record.m_afGridMin, 1000000.0f, 1000000.0f, 1000000.0f);
    SetVector(record.m_afGridMax, -1000000.0f, -1000000.0f, -1000000.0f);
    SetVector(record.m_afCellSize, 1.0f, 1.0f, 1.0f);
    return record;
}

OvDefPvsVolumeHeaderRecord OvPackPvsVolumeHeaderRecord(const float (&afOrigin)[3], const float (&afCellSize)[3],
                                                       uint32_t uiColumns, uint32_t uiLayers, uint32_t uiRows)
{
    OvDefPvsVolumeHeaderRecord record = OvPackDefaultPvsVolumeHeaderRecord();
    // Layers run along z and rows along y, so the counts are not used in parameter order: origin
    // 0, cell size 2 and 4 columns, 3 layers, 5 rows end at (8, 10, 6).
    const float afEnd[3] = {afOrigin[0] + float(uiColumns) * afCellSize[0], afOrigin[1] + float(uiRows) * afCellSize[1],
                            afOrigin[2] + float(uiLayers) * afCellSize[2]};
    SetVector(record.m_afBoxMin, afOrigin[0], afOrigin[1], afOrigin[2]);
    SetVector(record.m_afBoxMax, afEnd[0], afEnd[1], afEnd[2]);
    SetVector(record.m_afGridMin, afOrigin[0], afOrigin[1], afOrigin[2]);
    SetVector(record.m_afGridMax, afEnd[0], afEnd[1], afEnd[2]);
    SetVector(record.m_afCellSize, afCellSize[0], afCellSize[1], afCellSize[2]);
    return record;
}

OvPackHeader OvPackPvsVolumeHeader(const std::string& name, const OvDefPvsVolumeHeaderRecord& record,
                                   int32_t iDataBlock)
{
    OvPackHeader header = OvPackRecordHeaderWithFlags(OvMakeClassId("OVPH"), OvMakeClassId("OVPN"), name, record);
    header.m_iDataBlock = iDataBlock;
    return header;
}

OvPackDataBlock OvPackPvsVolumeResource(const OvPackPvsVolume& volume)
{
    OvPackDataBlock data;
    data.m_cClassId = OvMakeClassId("OVPR");
    data.m_uiObjectSize = OV_RES_PVS_VOLUME_STORED_SIZE;

    OvResPvsVolumeRecord record{};
    const uint32_t uiCells = uint32_t(volume.m_Cells.size());
    const uint32_t uiGrid = uint32_t(volume.m_Grid.size());
    // A negative knob means the true size; other values are stored as given, while the capacity
    // keeps the true size.
    record.m_Cells.m_uiCount = volume.m_iCellCount < 0 ? uiCells : uint32_t(volume.m_iCellCount);
    record.m_Cells.m_uiCapacity = uiCells;
    record.m_Cells.m_uiGrowStep = 1;
    record.m_GridTable.m_uiCount = volume.m_iGridCount < 0 ? uiGrid : uint32_t(volume.m_iGridCount);
    record.m_GridTable.m_uiCapacity = uiGrid;
    record.m_GridTable.m_uiGrowStep = 1;
    const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(&record);
    // Only the bytes after the node base go into the fields, so the base values in this local
    // record are not passed on.
    data.m_Fields.assign(pBytes + sizeof(OvNodeBaseRecord), pBytes + sizeof(OvResPvsVolumeRecord));

    // The volume is captured by value, so the step can run after the caller's volume is gone.
    data.m_Customise = [volume](OvPackBlock& block) {
        const uint32_t uiCellCount = uint32_t(volume.m_Cells.size());
        if (uiCellCount != 0)
        {
            std::vector<OvPvsCellRecord> cells(uiCellCount);
            for (uint32_t c = 0; c < uiCellCount; ++c)
            {
                for (uint32_t f = 0; f < OV_PVS_FACE_COUNT; ++f)
                {
                    const OvPackPvsFace& face = volume.m_Cells[c].m_aFaces[f];
                    cells[c].m_aFaces[f].m_uiWordCount =
                        face.m_iStoredCount < 0 ? uint32_t(face.m_Words.size()) : uint32_t(face.m_iStoredCount);
                }
            }
            // The cells go in first as one array, because the offset returned here is needed to
            // find each face's pointer slot below.
            const uint32_t uiAt =
                block.Append(cells.data(), uiCellCount * uint32_t(sizeof(OvPvsCellRecord)), 16, "cells");
            block.SetPointer(OV_RES_PVS_CELLS_SLOT, "cells");
            for (uint32_t c = 0; c < uiCellCount; ++c)
            {
                for (uint32_t f = 0; f < OV_PVS_FACE_COUNT; ++f)
                {
                    const std::vector<uint32_t>& words = volume.m_Cells[c].m_aFaces[f].m_Words;
                    // A face without words gets neither an array nor a pointer, though its stored
                    // count may still be non-zero through the knob.
                    if (words.empty())
                        continue;
                    block.Append(words.data(), uint32_t(words.size() * 4), 8, WordsLabel(c, f));
                    // The slot is array start + cell offset + face offset + field offset; with
                    // 96-byte cells and 16-byte face sets, cell 2, face 3 starts 192 + 48 = 240
                    // bytes into the array.
                    block.SetPointer(uiAt + c * uint32_t(sizeof(OvPvsCellRecord)) +
                                         f * uint32_t(sizeof(OvPvsFaceSetRecord)) +
                                         uint32_t(offsetof(OvPvsFaceSetRecord, m_pWords)),
                                     WordsLabel(c, f));
                }
            }
        }
        if (!volume.m_Grid.empty())
        {
            block.Append(volume.m_Grid.data(), uint32_t(volume.m_Grid.size() * 2), 8, "grid");
            block.SetPointer(OV_RES_PVS_GRID_SLOT, "grid");
        }
    };
    return data;
}

OvPackPvsVolume OvPackBakePvsVolume(uint32_t uiColumns, uint32_t uiRows, uint32_t uiLayers, uint32_t uiSectionCount,
                                    const OvPackPvsVisibility& visible, const OvPackPvsHasCell& hasCell)
{
    OvPackPvsVolume volume;
    // Rounds up: 32 sections take one word, 33 take two, and 0 leaves the faces without words.
    const uint32_t uiWords = (uiSectionCount + 31) / 32;
    // Filled with -1 throughout, so positions skipped below need no further write.
    volume.m_Grid.assign(size_t(uiColumns) * uiRows * uiLayers, int16_t(-1));
    for (uint32_t y = 0; y < uiRows; ++y)
    {
        for (uint32_t z = 0; z < uiLayers; ++z)
        {
            for (uint32_t x = 0; x < uiColumns; ++x)
            {
                if (hasCell && !hasCell(x, y, z))
                    continue;
                // With 4 columns and 3 layers, (x 3, y 1, z 2) gives 12 + 8 + 3 = 23. The loops
                // run in this same order, so cell numbers rise with position.
                const size_t uiPosition = size_t(y) * uiColumns * uiLayers + size_t(z) * uiColumns + x;
                // Taken before the cell is pushed, so the size is the index the new cell will get.
                volume.m_Grid[uiPosition] = int16_t(volume.m_Cells.size());
                OvPackPvsCell cell;
                for (uint32_t f = 0; f < OV_PVS_FACE_COUNT; ++f)
                {
                    std::vector<uint32_t>& words = cell.m_aFaces[f].m_Words;
                    words.assign(uiWords, 0u);
                    // Without a visibility callback the list is empty and the face's bits stay
                    // zero.
                    for (uint32_t uiNumber : visible ? visible(x, y, z, f) : std::vector<uint32_t>())
                    {
                        // Numbers start at 1 while bits start at 0: section 33 sets bit 0 of word
                        // 1. The test also drops 0, which would otherwise wrap round to a huge
                        // index.
                        if (uiNumber >= 1 && uiNumber <= uiSectionCount)
                            words[(uiNumber - 1) / 32] |= 1u << ((uiNumber - 1) % 32);
                    }
                }
                volume.m_Cells.push_back(std::move(cell));
            }
        }
    }
    return volume;
}
