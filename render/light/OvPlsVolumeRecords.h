#pragma once
// The stored forms of a light-sample volume in definition images: the volume
// chunk ('OLPH', 192 bytes), the grid resource's data block ('OLPR', 184 bytes)
// with its three growable arrays (samples, the s16 cell table and the 16-byte cell
// records), and the 192-byte sample. Plain standard-layout records, little-endian,
// with eight-byte pointer slots; they are read and checked as bytes and never cast
// to an engine object. The image writer builds them for fixtures.
//
// Thread: any (plain data). Errors: none.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvChunkHeaderRecord.h"
#include "core/OvDefNodeRecord.h"
#include "core/OvNodeBaseRecord.h"

// The volume chunk. Vectors are x, y, z, w; w is not read.
struct OvDefPlsVolumeHeaderRecord
{
    OvChunkHeaderRecord m_Base;
    uint8_t m_aNotRead[8];
    float m_afBoxMin[4];               // the extent whose size gives the grid's row lengths
    float m_afBoxMax[4];
    float m_afRegionMin[4];            // the sampling region; its minimum is the grid origin
    float m_afRegionMax[4];
    float m_afCellSize[4];             // metres
};
static_assert(std::is_standard_layout_v<OvDefPlsVolumeHeaderRecord>);
static_assert(std::is_trivially_copyable_v<OvDefPlsVolumeHeaderRecord>);
static_assert(sizeof(OvDefPlsVolumeHeaderRecord) == 192);
static_assert(offsetof(OvDefPlsVolumeHeaderRecord, m_afBoxMin) == 112);
static_assert(offsetof(OvDefPlsVolumeHeaderRecord, m_afBoxMax) == 128);
static_assert(offsetof(OvDefPlsVolumeHeaderRecord, m_afRegionMin) == 144);
static_assert(offsetof(OvDefPlsVolumeHeaderRecord, m_afRegionMax) == 160);
static_assert(offsetof(OvDefPlsVolumeHeaderRecord, m_afCellSize) == 176);
inline constexpr uint32_t OV_DEF_PLS_VOLUME_HEADER_STORED_SIZE = sizeof(OvDefPlsVolumeHeaderRecord);

// One baked sample, laid out as the light-sample block: the flags word (bit 0
// valid), twelve bytes without meaning, then 44 floats (nine SH coefficients of
// four channels, a further vector and the direction).
inline constexpr uint32_t OV_PLS_SAMPLE_FLOATS = 44;
struct OvPlsSampleRecord
{
    uint32_t m_uiFlags;
    uint32_t m_auiUnused[3];
    float m_afValues[OV_PLS_SAMPLE_FLOATS];
};
static_assert(std::is_standard_layout_v<OvPlsSampleRecord>);
static_assert(sizeof(OvPlsSampleRecord) == 192);
static_assert(offsetof(OvPlsSampleRecord, m_afValues) == 16);

// An occupied cell: the sample numbers of its eight corners, in the order
// 0 (x, y, z low), 1 (y high), 2 (x, y high), 3 (x high), then 4..7 the same with z high.
inline constexpr uint32_t OV_PLS_CORNERS = 8;
struct OvPlsCellRecord
{
    uint16_t m_auiSamples[OV_PLS_CORNERS];
};
static_assert(sizeof(OvPlsCellRecord) == 16);

// The grid resource: the resource part (node record, owner slot, eight bytes not
// read), then the three arrays.
struct OvResPlsVolumeRecord
{
    OvNodeBaseRecord m_Node;
    OvStoredPointer m_pOwner;          // the volume definition; not read (the loader links it)
    uint8_t m_aNotRead104[8];
    OvStoredPtrArray m_Samples;        // items: OvPlsSampleRecord[count]
    OvStoredPtrArray m_CellTable;      // items: int16_t[count], -1 for a grid cell without data
    OvStoredPtrArray m_Cells;          // items: OvPlsCellRecord[count]
};
static_assert(std::is_standard_layout_v<OvResPlsVolumeRecord>);
static_assert(std::is_trivially_copyable_v<OvResPlsVolumeRecord>);
static_assert(sizeof(OvResPlsVolumeRecord) == 184);
static_assert(offsetof(OvResPlsVolumeRecord, m_Samples) == 112);
static_assert(offsetof(OvResPlsVolumeRecord, m_CellTable) == 136);
static_assert(offsetof(OvResPlsVolumeRecord, m_Cells) == 160);
inline constexpr uint32_t OV_RES_PLS_VOLUME_STORED_SIZE = sizeof(OvResPlsVolumeRecord);
inline constexpr uint32_t OV_RES_PLS_SAMPLES_SLOT = 112 + offsetof(OvStoredPtrArray, m_ppItems);
inline constexpr uint32_t OV_RES_PLS_CELL_TABLE_SLOT = 136 + offsetof(OvStoredPtrArray, m_ppItems);
inline constexpr uint32_t OV_RES_PLS_CELLS_SLOT = 160 + offsetof(OvStoredPtrArray, m_ppItems);
