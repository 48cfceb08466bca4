#pragma once
// OvPvsRecords: the stored forms of the potentially-visible-set records in
// definition images: the PVS volume chunk ('OVPH', 192 bytes), the volume's cell
// resource ('OVPR', 160 bytes) with its cell array and its signed 16-bit grid
// table in the growable-array form, the 96-byte cells and their six 16-byte face
// sets; and the 176-byte chunk shared by locators, instance definitions and PVS
// markers. Plain standard-layout records, little-endian, with eight-byte pointer
// slots; they are read and checked as bytes and never cast to an engine object
// (the header classes and OvResPvsVolume are made from them). The image writer
// builds them for fixtures.
//
// Thread: any (plain data). Errors: none.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvChunkHeaderRecord.h"
#include "core/OvDefNodeRecord.h"
#include "core/OvNodeBaseRecord.h"

// The PVS volume chunk, 192 bytes. Vectors are x, y, z, w; w is not read.
struct OvDefPvsVolumeHeaderRecord
{
    OvChunkHeaderRecord m_Base;
    uint8_t m_aNotRead[8];
    float m_afBoxMin[4];               // the extent whose size gives the grid's columns and layers
    float m_afBoxMax[4];
    float m_afGridMin[4];              // the region the camera must lie in; the grid's origin
    float m_afGridMax[4];
    float m_afCellSize[4];
};
static_assert(std::is_standard_layout_v<OvDefPvsVolumeHeaderRecord>);
static_assert(std::is_trivially_copyable_v<OvDefPvsVolumeHeaderRecord>);
static_assert(sizeof(OvDefPvsVolumeHeaderRecord) == 192);
static_assert(offsetof(OvDefPvsVolumeHeaderRecord, m_afBoxMin) == 112);
static_assert(offsetof(OvDefPvsVolumeHeaderRecord, m_afBoxMax) == 128);
static_assert(offsetof(OvDefPvsVolumeHeaderRecord, m_afGridMin) == 144);
static_assert(offsetof(OvDefPvsVolumeHeaderRecord, m_afGridMax) == 160);
static_assert(offsetof(OvDefPvsVolumeHeaderRecord, m_afCellSize) == 176);

inline constexpr uint32_t OV_DEF_PVS_VOLUME_HEADER_STORED_SIZE = sizeof(OvDefPvsVolumeHeaderRecord);

// One view direction's bit set of a cell, 16 bytes. The pointer slot takes the
// second and third words; the fourth is not read.
struct OvPvsFaceSetRecord
{
    uint32_t m_uiWordCount;            // bits 0..26: 32-bit words of the set; bits 27..31 not read
    OvStoredPointer m_pWords;
    uint32_t m_uiWord12;
};
static_assert(std::is_standard_layout_v<OvPvsFaceSetRecord>);
static_assert(std::is_trivially_copyable_v<OvPvsFaceSetRecord>);
static_assert(sizeof(OvPvsFaceSetRecord) == 16);
static_assert(offsetof(OvPvsFaceSetRecord, m_pWords) == 4);
static_assert(offsetof(OvPvsFaceSetRecord, m_uiWord12) == 12);

inline constexpr uint32_t OV_PVS_FACE_WORD_COUNT_MASK = 0x07FFFFFFu;
inline constexpr uint32_t OV_PVS_FACE_COUNT = 6;

// A cell: the face sets "x-ve", "x+ve", "y+ve", "y-ve", "z+ve", "z-ve", in this order.
struct OvPvsCellRecord
{
    OvPvsFaceSetRecord m_aFaces[OV_PVS_FACE_COUNT];
};
static_assert(std::is_standard_layout_v<OvPvsCellRecord>);
static_assert(sizeof(OvPvsCellRecord) == 96);

// The cell resource, 160 bytes: the resource part (node record, owner slot, eight
// bytes not read), then the cell array and the grid table as growable arrays.
struct OvResPvsVolumeRecord
{
    OvNodeBaseRecord m_Node;
    OvStoredPointer m_pOwner;          // the volume definition; not read (the loader links it)
    uint8_t m_aNotRead104[8];
    OvStoredPtrArray m_Cells;          // count and capacity in cells; items: OvPvsCellRecord[count]
    OvStoredPtrArray m_GridTable;      // count in entries; items: int16_t[count], -1 for no cell
};
static_assert(std::is_standard_layout_v<OvResPvsVolumeRecord>);
static_assert(std::is_trivially_copyable_v<OvResPvsVolumeRecord>);
static_assert(sizeof(OvResPvsVolumeRecord) == 160);
static_assert(offsetof(OvResPvsVolumeRecord, m_pOwner) == 96);
static_assert(offsetof(OvResPvsVolumeRecord, m_Cells) == 112);
static_assert(offsetof(OvResPvsVolumeRecord, m_Cells) + offsetof(OvStoredPtrArray, m_uiGrowStep) == 120);
static_assert(offsetof(OvResPvsVolumeRecord, m_Cells) + offsetof(OvStoredPtrArray, m_uiFlags) == 122);
static_assert(offsetof(OvResPvsVolumeRecord, m_Cells) + offsetof(OvStoredPtrArray, m_ppItems) == 128);
static_assert(offsetof(OvResPvsVolumeRecord, m_GridTable) == 136);
static_assert(offsetof(OvResPvsVolumeRecord, m_GridTable) + offsetof(OvStoredPtrArray, m_ppItems) == 152);

inline constexpr uint32_t OV_RES_PVS_VOLUME_STORED_SIZE = sizeof(OvResPvsVolumeRecord);
inline constexpr uint32_t OV_RES_PVS_CELLS_SLOT = 128;
inline constexpr uint32_t OV_RES_PVS_GRID_SLOT = 152;

// The chunk of a locator, an instance definition and a PVS marker, 176 bytes.
struct OvDefPlacedHeaderRecord
{
    OvChunkHeaderRecord m_Base;
    uint32_t m_uiTransformFlags;       // locator and instance: m_uiOvDefTransformFlags; PVS marker: its marker word
    int32_t m_iAnimatorChannel;        // locator and instance: m_iAnimatorControlChannelIndex; marker: not read
    float m_afLocalMatrix[16];         // m_LocalToWorld, rows x, y, z, translation
};
static_assert(std::is_standard_layout_v<OvDefPlacedHeaderRecord>);
static_assert(std::is_trivially_copyable_v<OvDefPlacedHeaderRecord>);
static_assert(sizeof(OvDefPlacedHeaderRecord) == 176);
static_assert(offsetof(OvDefPlacedHeaderRecord, m_uiTransformFlags) == 104);
static_assert(offsetof(OvDefPlacedHeaderRecord, m_iAnimatorChannel) == 108);
static_assert(offsetof(OvDefPlacedHeaderRecord, m_afLocalMatrix) == 112);

inline constexpr uint32_t OV_DEF_PLACED_HEADER_STORED_SIZE = sizeof(OvDefPlacedHeaderRecord);
