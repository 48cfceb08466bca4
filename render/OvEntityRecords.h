#pragma once
// OvEntityRecords: the stored forms of the entity records in definition images:
// the entity chunk header ('OEDH', 336 bytes), the mesh resource ('OVER', 384
// bytes, of which the resource base is the first 224), its 96-byte sections and
// its 40-byte packets (one drawable range of a section with one material).
// Plain standard-layout records, little-endian, with eight-byte pointer slots;
// they are read and checked as bytes and never cast to an engine object (the
// entity code makes OvDefEntityHeader, OvResEntity and its sections from them).
// The image writer builds them for fixtures.
//
// Thread: any (plain data). Errors: none.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvChunkHeaderRecord.h"
#include "core/OvNodeBaseRecord.h"
#include "world/OvScatterRecord.h"

// The entity chunk, 336 bytes.
struct OvDefEntityHeaderRecord
{
    OvChunkHeaderRecord m_Base;
    uint32_t m_uiTransformFlags;       // m_uiOvDefTransformFlags
    uint32_t m_uiWord108;
    float m_afLocalMatrix[16];         // m_LocalToWorld, rows x, y, z, translation
    int32_t m_iAnimatorChannel;
    uint32_t m_uiWord180;
    uint32_t m_uiRenderFlags;
    uint32_t m_uiWord188;
    int32_t m_iLodIndex;               // -1 in a new header
    float m_afLodDistances[4];         // -1.0 each in a new header
    uint32_t m_uiLodWord;
    OvStoredPointer m_pNodeReference;  // cleared, never copied
    float m_fFogNear;
    float m_fFogFar;
    float m_fFogMin;
    float m_fFogMax;
    float m_afFogColour[3];
    float m_fFogColourA;
    uint8_t m_aNotRead[16];
    OvScatterRecord m_Scatter;
};
static_assert(std::is_standard_layout_v<OvDefEntityHeaderRecord>);
static_assert(std::is_trivially_copyable_v<OvDefEntityHeaderRecord>);
static_assert(sizeof(OvDefEntityHeaderRecord) == 336);
static_assert(offsetof(OvDefEntityHeaderRecord, m_uiTransformFlags) == 104);
static_assert(offsetof(OvDefEntityHeaderRecord, m_afLocalMatrix) == 112);
static_assert(offsetof(OvDefEntityHeaderRecord, m_iAnimatorChannel) == 176);
static_assert(offsetof(OvDefEntityHeaderRecord, m_uiRenderFlags) == 184);
static_assert(offsetof(OvDefEntityHeaderRecord, m_iLodIndex) == 192);
static_assert(offsetof(OvDefEntityHeaderRecord, m_afLodDistances) == 196);
static_assert(offsetof(OvDefEntityHeaderRecord, m_uiLodWord) == 212);
static_assert(offsetof(OvDefEntityHeaderRecord, m_pNodeReference) == 216);
static_assert(offsetof(OvDefEntityHeaderRecord, m_fFogNear) == 224);
static_assert(offsetof(OvDefEntityHeaderRecord, m_afFogColour) == 240);
static_assert(offsetof(OvDefEntityHeaderRecord, m_fFogColourA) == 252);
static_assert(offsetof(OvDefEntityHeaderRecord, m_Scatter) == 272);

inline constexpr uint32_t OV_DEF_ENTITY_HEADER_STORED_SIZE = sizeof(OvDefEntityHeaderRecord);

// Resource flags (16-bit word at 186).
inline constexpr uint16_t OV_RES_ENTITY_ANIMATED = 0x2u;     // bit 1: skinned, the box follows the animator
inline constexpr uint16_t OV_RES_ENTITY_MORPH = 0x4u;        // bit 2: morph targets
inline constexpr uint16_t OV_RES_ENTITY_RUNTIME = 0x8u;      // bit 3: built at run time, dynamic vertex data
// Resource word at 108.
inline constexpr uint32_t OV_RES_WORD_STORED = 0x1u;         // bit 0 as stored
inline constexpr uint32_t OV_RES_WORD_BUILD_GPU = 0x2u;      // bit 1: build GPU data

// The mesh resource base, 224 bytes.
struct OvResEntityBaseRecord
{
    OvNodeBaseRecord m_Node;
    OvStoredPointer m_pOwner;          // the owning definition; not read (the loader links it)
    uint32_t m_uiWord104;
    uint32_t m_uiResourceWord;         // OV_RES_WORD_*
    float m_afBounds[16];              // local min, local max, world min, world max (x, y, z, 0 each)
    OvStoredPointer m_pSections;       // section records, m_iSectionCount of them
    int16_t m_iSectionCount;
    uint16_t m_uiResourceFlags;        // OV_RES_ENTITY_*
    int32_t m_iLodLevel;
    int32_t m_iFirstMorphChannel;
    uint16_t m_uiMorphChannelCount;
    uint16_t m_uiBoxIndex;
    OvStoredPointer m_pNextLod;        // the next lower level of detail (a full resource record)
    uint32_t m_uiAuxCount;             // auxiliary records; not read
    uint32_t m_uiWord212;
    OvStoredPointer m_pAuxRecords;     // not read
};
static_assert(std::is_standard_layout_v<OvResEntityBaseRecord>);
static_assert(std::is_trivially_copyable_v<OvResEntityBaseRecord>);
static_assert(sizeof(OvResEntityBaseRecord) == 224);
static_assert(offsetof(OvResEntityBaseRecord, m_pOwner) == 96);
static_assert(offsetof(OvResEntityBaseRecord, m_uiResourceWord) == 108);
static_assert(offsetof(OvResEntityBaseRecord, m_afBounds) == 112);
static_assert(offsetof(OvResEntityBaseRecord, m_pSections) == 176);
static_assert(offsetof(OvResEntityBaseRecord, m_iSectionCount) == 184);
static_assert(offsetof(OvResEntityBaseRecord, m_uiResourceFlags) == 186);
static_assert(offsetof(OvResEntityBaseRecord, m_iLodLevel) == 188);
static_assert(offsetof(OvResEntityBaseRecord, m_uiBoxIndex) == 198);
static_assert(offsetof(OvResEntityBaseRecord, m_pNextLod) == 200);
static_assert(offsetof(OvResEntityBaseRecord, m_pAuxRecords) == 216);

// Stream lists of the drawable resource, in list order.
enum OvResEntityStreamList : uint32_t
{
    OV_STREAMS_POSITION = 0,
    OV_STREAMS_NORMAL = 1,
    OV_STREAMS_COLOUR = 2,
    OV_STREAMS_TEXCOORD = 3,
    OV_STREAMS_INDEX = 4,
    OV_STREAMS_SKIN_INDEX = 5,
    OV_STREAMS_SKIN_WEIGHT = 6,
    OV_STREAM_LIST_COUNT = 7,
};
// Bytes of one element of each list (indices per index, the others per vertex).
inline constexpr uint32_t kOvStreamElementSize[OV_STREAM_LIST_COUNT] = {16, 16, 4, 8, 2, 4, 16};

// The drawable mesh resource, 384 bytes.
struct OvResEntityRecord
{
    OvResEntityBaseRecord m_Base;
    OvStoredPointer m_apStreamLists[OV_STREAM_LIST_COUNT];  // each: array of stream entries (one slot each)
    uint32_t m_auiStreamCounts[OV_STREAM_LIST_COUNT];
    uint32_t m_uiVertexCount;
    uint32_t m_uiIndexCount;
    uint32_t m_uiVertexBuffer;         // 0 in an image
    uint32_t m_uiIndexBuffer;          // 0 in an image
    uint32_t m_uiVertexStride;
    uint8_t m_aReserved[48];
    uint8_t m_aucUnitMap[8];           // texture-coordinate set i is carried by unit [i]
};
static_assert(std::is_standard_layout_v<OvResEntityRecord>);
static_assert(std::is_trivially_copyable_v<OvResEntityRecord>);
static_assert(sizeof(OvResEntityRecord) == 384);
static_assert(offsetof(OvResEntityRecord, m_apStreamLists) == 224);
static_assert(offsetof(OvResEntityRecord, m_auiStreamCounts) == 280);
static_assert(offsetof(OvResEntityRecord, m_uiVertexCount) == 308);
static_assert(offsetof(OvResEntityRecord, m_uiIndexCount) == 312);
static_assert(offsetof(OvResEntityRecord, m_aucUnitMap) == 376);

inline constexpr uint32_t OV_RES_ENTITY_BASE_STORED_SIZE = sizeof(OvResEntityBaseRecord);
inline constexpr uint32_t OV_RES_ENTITY_STORED_SIZE = sizeof(OvResEntityRecord);

// A section, 96 bytes. A resource's sections form a tree rooted at section 0.
struct OvEntitySectionRecord
{
    float m_afLocalMin[4];
    float m_afLocalMax[4];
    float m_fWord32;
    uint32_t m_uiWord36;
    uint32_t m_uiFlags;                // bit 0: drawn into shadow maps
    uint8_t m_aReserved44[20];
    uint16_t m_uiSubmitFlags;          // bits 5..12 display-list queue
    uint16_t m_uiBoxIndex;
    int16_t m_iNextSibling;            // -1 none
    int16_t m_iFirstChild;             // -1 none (a leaf)
    OvStoredPointer m_pFirstPacket;    // null: no geometry
    OvStoredPointer m_pPalette;        // bone palette bytes
    uint8_t m_uiPaletteLength;
    uint8_t m_auiPvsNumber[2];         // 16-bit, unaligned
    uint8_t m_uiCullClass;             // low 4 bits: distance-cull class
    uint32_t m_uiScratch;              // written by the section walks
};
static_assert(std::is_standard_layout_v<OvEntitySectionRecord>);
static_assert(std::is_trivially_copyable_v<OvEntitySectionRecord>);
static_assert(sizeof(OvEntitySectionRecord) == 96);
static_assert(offsetof(OvEntitySectionRecord, m_fWord32) == 32);
static_assert(offsetof(OvEntitySectionRecord, m_uiFlags) == 40);
static_assert(offsetof(OvEntitySectionRecord, m_uiSubmitFlags) == 64);
static_assert(offsetof(OvEntitySectionRecord, m_uiBoxIndex) == 66);
static_assert(offsetof(OvEntitySectionRecord, m_iNextSibling) == 68);
static_assert(offsetof(OvEntitySectionRecord, m_iFirstChild) == 70);
static_assert(offsetof(OvEntitySectionRecord, m_pFirstPacket) == 72);
static_assert(offsetof(OvEntitySectionRecord, m_pPalette) == 80);
static_assert(offsetof(OvEntitySectionRecord, m_uiPaletteLength) == 88);
static_assert(offsetof(OvEntitySectionRecord, m_auiPvsNumber) == 89);
static_assert(offsetof(OvEntitySectionRecord, m_uiCullClass) == 91);
static_assert(offsetof(OvEntitySectionRecord, m_uiScratch) == 92);

// A packet (the stream record of a section), 40 bytes.
struct OvEntityPacketRecord
{
    uint16_t m_uiPrimitiveKind;        // 0 points, 1 lines, 2 line strip, 3 triangles, 4 strip, 5 fan
    uint16_t m_uiWord2;
    uint16_t m_uiFirstVertex;
    uint16_t m_uiVertexSpan;
    uint16_t m_uiFirstIndex;
    uint16_t m_uiPrimitiveCount;
    uint16_t m_uiMaterialSlot;         // entry of the instance's material-override set
    uint16_t m_uiWord14;
    uint32_t m_uiWord16;
    uint32_t m_uiWord20;
    int32_t m_iMaterial;               // index of a chunk header of the same image, negative: none
    uint32_t m_uiMaterialHigh;
    OvStoredPointer m_pNext;           // next packet of the section
};
static_assert(std::is_standard_layout_v<OvEntityPacketRecord>);
static_assert(std::is_trivially_copyable_v<OvEntityPacketRecord>);
static_assert(sizeof(OvEntityPacketRecord) == 40);
static_assert(offsetof(OvEntityPacketRecord, m_uiFirstIndex) == 8);
static_assert(offsetof(OvEntityPacketRecord, m_uiPrimitiveCount) == 10);
static_assert(offsetof(OvEntityPacketRecord, m_uiMaterialSlot) == 12);
static_assert(offsetof(OvEntityPacketRecord, m_iMaterial) == 24);
static_assert(offsetof(OvEntityPacketRecord, m_pNext) == 32);

// Indices a primitive count of a kind draws: points and lines n, line strip
// n + 1, triangles 3n, strips and fans n + 2, any other kind 0.
constexpr uint32_t PrimitiveIndexCount(uint32_t uiKind, uint32_t uiCount)
{
    switch (uiKind)
    {
    case 0:
    case 1:
        return uiCount;
    case 2:
        return uiCount + 1;
    case 3:
        return 3 * uiCount;
    case 4:
    case 5:
        return uiCount + 2;
    default:
        return 0;
    }
}
