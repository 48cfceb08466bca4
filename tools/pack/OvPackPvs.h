#pragma once
// Stored layouts of the potentially-visible-set volume for the image writer: the
// volume chunk ('OVPH', 192 bytes) and its cell resource data block ('OVPR', 160
// bytes) with the cell array (96-byte cells of six 16-byte face sets, each with
// its own word array) and the signed 16-bit grid table, both in the growable-array
// form. A small baker fills the face sets from a visibility table a test gives.
//
// Labels in the data block: "cells", "words:<cell>:<face>", "grid".
// Tests break the result on purpose through the knobs below (stated counts that
// the arrays do not back) or their own m_Customise step after the layout.
// Ownership: plain values. Thread: any. Errors: none.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/OvPvsRecords.h"
#include "tools/pack/OvImageWriter.h"

// A new chunk record: the base's defaults, box and grid minimum 1000000, maximum
// -1000000, cell size (1, 1, 1).
OvDefPvsVolumeHeaderRecord OvPackDefaultPvsVolumeHeaderRecord();
// A chunk record whose box and grid region are both origin .. origin + counts x
// cell size.
OvDefPvsVolumeHeaderRecord OvPackPvsVolumeHeaderRecord(const float (&afOrigin)[3], const float (&afCellSize)[3],
                                                       uint32_t uiColumns, uint32_t uiLayers, uint32_t uiRows);
// The volume chunk of a volume named name (class 'OVPH', definition 'OVPN'),
// holding the data block of the writer's index iDataBlock (-1: none).
OvPackHeader OvPackPvsVolumeHeader(const std::string& name, const OvDefPvsVolumeHeaderRecord& record,
                                   int32_t iDataBlock);

struct OvPackPvsFace
{
    std::vector<uint32_t> m_Words;
    int64_t m_iStoredCount = -1;       // stored word count; -1: the words' count
};

struct OvPackPvsCell
{
    OvPackPvsFace m_aFaces[OV_PVS_FACE_COUNT];
};

struct OvPackPvsVolume
{
    std::vector<OvPackPvsCell> m_Cells;
    std::vector<int16_t> m_Grid;       // per grid position: a cell index, -1 none
    int64_t m_iCellCount = -1;         // stored counts; -1: the arrays' sizes
    int64_t m_iGridCount = -1;
};

// The data block of a volume.
OvPackDataBlock OvPackPvsVolumeResource(const OvPackPvsVolume& volume);

// What the baker asks per grid cell (column x, row y, layer z) and face (in cell
// order): the 1-based numbers of the sections visible that way.
using OvPackPvsVisibility = std::function<std::vector<uint32_t>(uint32_t x, uint32_t y, uint32_t z, uint32_t face)>;
// Which grid cells hold a cell at all (null: every one).
using OvPackPvsHasCell = std::function<bool(uint32_t x, uint32_t y, uint32_t z)>;

// Bakes a volume of uiColumns x uiRows x uiLayers grid positions (position =
// y x columns x layers + z x columns + x, as the engine looks them up) whose face
// sets hold uiSectionCount bits (rounded up to whole words). Cells are numbered in
// position order; positions without a cell get -1. Section numbers beyond the
// count are left out.
OvPackPvsVolume OvPackBakePvsVolume(uint32_t uiColumns, uint32_t uiRows, uint32_t uiLayers, uint32_t uiSectionCount,
                                    const OvPackPvsVisibility& visible, const OvPackPvsHasCell& hasCell = nullptr);
