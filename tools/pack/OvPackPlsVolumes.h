#pragma once
// Stored layouts of the light-sample volume for the image writer: the volume
// chunk ('OLPH', 192 bytes) and its grid resource's data block ('OLPR', 184 bytes)
// with the samples, the s16 cell table and the cell records. A small baker fills a
// grid of whole cells with lattice samples: sample k holds the constant k in every
// value unless the caller gives the values.
//
// Labels in the data block: "samples", "table", "cells".
// Ownership: plain values. Thread: any. Errors: none.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/light/OvPlsVolumeRecords.h"
#include "tools/pack/OvImageWriter.h"

// A new chunk record: the base's defaults, box and region minimum 1000000,
// maximum -1000000, cell size (1, 1, 1).
OvDefPlsVolumeHeaderRecord OvPackDefaultPlsVolumeHeaderRecord();
// A record whose box and region are both origin .. origin + counts x cell size.
OvDefPlsVolumeHeaderRecord OvPackPlsVolumeHeaderRecord(const float (&afOrigin)[3], const float (&afCellSize)[3],
                                                       uint32_t uiCellsX, uint32_t uiCellsY, uint32_t uiCellsZ);
// The chunk of a volume named name (class 'OLPH', definition 'OLPN') holding the
// writer's data block iDataBlock (-1: none).
OvPackHeader OvPackPlsVolumeHeader(const std::string& name, const OvDefPlsVolumeHeaderRecord& record,
                                   int32_t iDataBlock);

struct OvPackPlsVolume
{
    std::vector<OvPlsSampleRecord> m_Samples;
    std::vector<int16_t> m_CellTable;          // per grid cell: a cell record, -1 none
    std::vector<OvPlsCellRecord> m_Cells;
};

// The data block of a volume.
OvPackDataBlock OvPackPlsVolumeResource(const OvPackPlsVolume& volume);

// The values of lattice sample k at lattice point (x, y, z).
using OvPackPlsSampleValues = std::function<void(uint32_t k, uint32_t x, uint32_t y, uint32_t z, OvPlsSampleRecord&)>;
// Bakes a grid of uiCellsX x uiCellsY x uiCellsZ cells, every one occupied. The
// samples lie on the (X+1) x (Y+1) x (Z+1) lattice, numbered x fastest, then z,
// then y; grid cell (x, y, z) has index x + X z + X Z y, and cell records are
// numbered in index order. Samples are marked valid.
OvPackPlsVolume OvPackBakePlsVolume(uint32_t uiCellsX, uint32_t uiCellsY, uint32_t uiCellsZ,
                                    const OvPackPlsSampleValues& values = nullptr);
