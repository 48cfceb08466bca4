#pragma once
// OvResPvsVolume: the cell data of a potentially-visible-set volume ('OVPR'), the
// associated node of its OvDefPvsVolumeNode. It holds the cells (six face sets
// each, one per view direction, with a bit per section of the owning entity) and
// the grid table that maps a grid position to a cell (-1: no cell).
//
// Made from a data block of a definition image: the cell array, the grid table
// and every face's words are read and checked against the block, and copied into
// memory the resource owns; nothing points into the image afterwards. A volume
// whose data is not consistent (cells or words outside the block, face sets of
// different word counts, grid entries beyond the cells) is kept but marked
// unusable: OnLoaded reports it with the volume's name and the volume never
// reports a cell. The image itself is not refused for it.
//
// OnLoaded (main thread, once, after the loader made it the definition's
// associated node) sizes the definition's visible-section set and binds the
// definition to its owning entity definition by name.
//
// Ownership: reference counted; the volume definition holds it. Cells and words
// are owned values. Thread: main thread. Errors: reported once by OnLoaded.
#include <cstdint>
#include <string>
#include <vector>

#include "core/OvResNode.h"
#include "render/OvPvsRecords.h"

// One view direction's bit set of a cell.
struct OvPvsFaceSet
{
    uint32_t m_uiWordCount = 0;        // the stored count's low 27 bits
    std::vector<uint32_t> m_Words;     // m_uiWordCount words in a consistent volume
};

// A cell: the face sets in the order of OvPvsFaceNames.
struct OvPvsCell
{
    OvPvsFaceSet m_aFaces[OV_PVS_FACE_COUNT];
};

// The faces' names and normals, in cell order.
extern const char* const OvPvsFaceNames[OV_PVS_FACE_COUNT];
extern const float OvPvsFaceNormals[OV_PVS_FACE_COUNT][3];

class OvResPvsVolume : public OvResNode
{
    OV_DECLARE_NODE_CLASS(OvResPvsVolume)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // Binds the definition: sizes and clears its visible-section set, reports an
    // unusable volume, and finds the owner (see the header comment). Returns 1.
    int OnLoaded() override;

    // Replaces cells and grid table (volumes built in code) and checks them as a
    // loaded volume is checked; false when they are not consistent (the volume is
    // then unusable; GetFault says why).
    bool SetCells(std::vector<OvPvsCell> cells, std::vector<int16_t> gridTable);
    // Marks the volume unusable with the reason; its cells are dropped.
    void SetFault(const std::string& fault);

    bool IsUsable() const { return m_Fault.empty(); }
    const std::string& GetFault() const { return m_Fault; }
    uint32_t GetCellCount() const { return uint32_t(m_Cells.size()); }
    const OvPvsCell* GetCell(uint32_t i) const { return i < m_Cells.size() ? &m_Cells[i] : nullptr; }
    uint32_t GetGridCount() const { return uint32_t(m_GridTable.size()); }
    int16_t GetGridEntry(uint32_t i) const { return i < m_GridTable.size() ? m_GridTable[i] : int16_t(-1); }
    // The word count of the first face of the first cell (0 without cells): the
    // size of the definition's visible-section set.
    uint32_t GetSetWordCount() const;

private:
    // The consistency rule; empty when the data may be used.
    std::string CheckConsistency() const;

    std::vector<OvPvsCell> m_Cells;
    std::vector<int16_t> m_GridTable;
    std::string m_Fault;               // empty: usable
};
