#pragma once
// OvResPlsVolume ('OLPR'): the grid data of a light-sample volume, the associated
// node of its OvDefPlsVolumeNode: the baked samples, the cell table (one s16 per
// grid cell in index order: the cell record's number, or -1 for no data) and the
// cell records (eight corner sample numbers each).
//
// Made from a data block of a definition image on the loader thread: the three
// arrays are read and checked against the block and copied into memory the
// resource owns; nothing points into the image afterwards. A resource whose cell
// numbers or corner sample numbers name entries that do not exist is refused with
// the image, naming the file and the offset, so sampling never indexes outside
// the arrays. Volumes built in code go through SetData, which applies the same
// rule and leaves the resource empty when it fails.
//
// Ownership: reference counted; the volume definition holds it. Thread: loaded on
// the loader thread, read on the main thread afterwards. Errors: see above.
#include <cstdint>
#include <string>
#include <vector>

#include "core/OvResNode.h"
#include "render/light/OvPlsVolumeRecords.h"

class OvResPlsVolume : public OvResNode
{
    OV_DECLARE_NODE_CLASS(OvResPlsVolume)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    int OnLoaded() override { return 1; }

    // Replaces the data; false (and an empty resource, with the reason in rFault)
    // when a cell or corner names an entry that does not exist.
    bool SetData(std::vector<OvPlsSampleRecord> samples, std::vector<int16_t> cellTable,
                 std::vector<OvPlsCellRecord> cells, std::string* pFault = nullptr);
    // The rule above; empty when the data may be sampled.
    static std::string CheckData(const std::vector<OvPlsSampleRecord>& samples, const std::vector<int16_t>& cellTable,
                                 const std::vector<OvPlsCellRecord>& cells);

    uint32_t GetSampleCount() const { return uint32_t(m_Samples.size()); }
    uint32_t GetCellTableCount() const { return uint32_t(m_CellTable.size()); }
    uint32_t GetCellCount() const { return uint32_t(m_Cells.size()); }
    const OvPlsSampleRecord& GetSample(uint32_t i) const { return m_Samples[i]; }
    int16_t GetCellTableEntry(uint32_t i) const { return m_CellTable[i]; }
    const OvPlsCellRecord& GetCell(uint32_t i) const { return m_Cells[i]; }

private:
    std::vector<OvPlsSampleRecord> m_Samples;
    std::vector<int16_t> m_CellTable;
    std::vector<OvPlsCellRecord> m_Cells;
};
