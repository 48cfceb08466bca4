#pragma once
// OvResEntityBase and OvResEntity: the mesh resource of an entity definition.
// OvResEntityBase holds what the entity code reads: a tree of sections (each
// with a list of packets naming a material and an index range, a bone palette,
// a distance-cull class and a box index), the bounds record, the resource flags
// and the chain of lower levels of detail. OvResEntity adds the vertex streams
// that the OpenGL back-end uploads and draws.
//
// A resource is made from a data block of a definition image (every count, link,
// chain and slot is checked when the image is read; a bad resource refuses the
// image) or built at run time. Either way its sections, packets and palettes are
// ordinary memory the resource owns; nothing points into the image afterwards.
//
// Ownership: reference counted. The definition holds the first resource; each
// resource holds the next level of detail; each packet holds a reference on its
// material. Section and packet addresses stay valid until the sections are
// replaced (SetSections, CopyInto of the definition). Thread: main thread.
// Errors: nothing is reported at run time; image checks report through the
// image loader.
#include <cstdint>
#include <deque>
#include <vector>

#include "core/OvResNode.h"
#include "core/OvVector3.h"
#include "render/OvEntityRecords.h"

struct OvDisplayListEntry;

// A packet: one drawable range of a section with one material (run-time form of
// OvEntityPacketRecord, same meanings).
struct OvEntityPacket
{
    uint16_t m_uiPrimitiveKind = 3;
    uint16_t m_uiWord2 = 0;
    uint16_t m_uiFirstVertex = 0;
    uint16_t m_uiVertexSpan = 0;
    uint16_t m_uiFirstIndex = 0;
    uint16_t m_uiPrimitiveCount = 0;
    uint16_t m_uiMaterialSlot = 0;     // entry of the instance's material-override set
    uint16_t m_uiWord14 = 0;
    uint32_t m_uiWord16 = 0;
    int32_t m_iImageMaterial = -1;     // chunk-header index the image named, -1 none
    OvNodeBase* m_pMaterial = nullptr; // counted
    OvEntityPacket* m_pNext = nullptr;
};
static_assert(sizeof(OvEntityPacket) == 40);

// Section flags word (offset 40) and submit flags (offset 64).
inline constexpr uint32_t OV_SECTION_SHADOW_CASTER = 0x1u;
inline constexpr uint16_t OV_SECTION_SUBMIT_CREATED = 0x1u;
inline constexpr uint32_t OV_SECTION_QUEUE_SHIFT = 5;      // bits 5..12: display-list queue
inline constexpr uint32_t OV_SECTION_QUEUE_MASK = 0xFFu;
// Scratch word (offset 92).
inline constexpr uint32_t OV_SECTION_SCRATCH_PARENT_MASK = 0xFFFFu;
inline constexpr uint32_t OV_SECTION_SCRATCH_PARENT_INSIDE = 0x10000u;   // bit 16
inline constexpr uint32_t OV_SECTION_SCRATCH_SPECIAL_SORT = 0x20000u;    // bit 17

// A section (run-time form of OvEntitySectionRecord, same layout and meanings).
struct OvEntitySection
{
    OvVector3 m_LocalMin;
    OvVector3 m_LocalMax;
    float m_fWord32 = 1.0f;
    uint32_t m_uiWord36 = 0;
    uint32_t m_uiFlags = 0;            // OV_SECTION_SHADOW_CASTER
    uint8_t m_aReserved44[20] = {};
    uint16_t m_uiSubmitFlags = OV_SECTION_SUBMIT_CREATED;
    uint16_t m_uiBoxIndex = 0;
    int16_t m_iNextSibling = -1;
    int16_t m_iFirstChild = -1;
    OvEntityPacket* m_pFirstPacket = nullptr;
    const uint8_t* m_pPalette = nullptr;
    uint8_t m_uiPaletteLength = 0;
    uint8_t m_auiPvsNumber[2] = {0, 0};
    uint8_t m_uiCullClass = 0;         // low 4 bits
    uint32_t m_uiScratch = 0;

    // A section in its initial state: empty bounds, word 32 = 1.0, submit bit 0,
    // no links, no packets.
    static OvEntitySection MakeInitial();
    uint32_t GetCullClass() const { return m_uiCullClass & 0xFu; }
    uint32_t GetQueue() const { return (m_uiSubmitFlags >> OV_SECTION_QUEUE_SHIFT) & OV_SECTION_QUEUE_MASK; }
};
static_assert(sizeof(OvEntitySection) == 96);

// Bounds record of a resource (and box record of an instance): local and world
// boxes, fourth floats zero.
struct OvEntityBox
{
    OvVector3 m_LocalMin;
    OvVector3 m_LocalMax;
    OvVector3 m_WorldMin;
    OvVector3 m_WorldMax;

    // The empty box: minimum +3.4028235e38, maximum -3.4028235e38.
    static OvEntityBox MakeEmpty();
    static OvEntityBox MakeZero() { return OvEntityBox(); }
};
static_assert(sizeof(OvEntityBox) == 64);

class OvResEntityBase : public OvResNode
{
public:
    static OV_RTTI s_Rtti;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // Never made alone.
    OvNodeBase* CreateNew() override { return nullptr; }

    OvResEntityBase();
    // Releases the packets' materials and the next level of detail.
    ~OvResEntityBase() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // Class header, then the chain's preparation.
    int CreateRuntimeData() override;

    // The GPU preparation of this resource; 0 on failure. Nothing to do here.
    virtual int PrepareGpuData() { return 1; }
    // Prepares the chain: build-GPU bit, then this resource and every further level
    // (level = previous + 1, owner and build bit copied). 0 at the first failure.
    int Prepare();
    // Calls fn for every packet of every section, walking the section tree from
    // section 0 with an explicit stack; records parent indices and the special
    // sort bit in the sections' scratch words.
    using PacketCallback = void (*)(OvEntitySection& rSection, OvEntityPacket& rPacket, void* pUser);
    void ForEachPacket(PacketCallback pfnCallback, void* pUser);

    // --- Sections -----------------------------------------------------------------------
    uint32_t GetSectionCount() const { return uint32_t(m_Sections.size()); }
    OvEntitySection* GetSection(uint32_t i) { return i < m_Sections.size() ? &m_Sections[i] : nullptr; }
    const OvEntitySection* GetSection(uint32_t i) const { return i < m_Sections.size() ? &m_Sections[i] : nullptr; }
    // Replaces the sections (their packets and palettes stay owned here).
    void SetSections(std::vector<OvEntitySection> sections);
    // A new packet owned by the resource, not linked to any section.
    OvEntityPacket* NewPacket();
    // A copy of a palette owned by the resource.
    const uint8_t* NewPalette(const uint8_t* pBytes, uint32_t uiLength);
    // Appends a packet at the end of a section's list; the packet takes a reference
    // on its material.
    OvEntityPacket* AddPacket(uint32_t uiSection, OvNodeBase* pMaterial, uint32_t uiKind = 3,
                              uint32_t uiFirstIndex = 0, uint32_t uiPrimitiveCount = 0);
    // Sets a packet's material (references adjusted).
    static void SetPacketMaterial(OvEntityPacket& rPacket, OvNodeBase* pMaterial);
    // The sections that have a first packet, in index order.
    const std::vector<uint16_t>& GetLeaves() const { return m_Leaves; }
    // The leaves of this level, prepared once the resource is bound: a resource
    // loaded in place (FromFile) first resolves its packets' material indices
    // against the chunk headers of the image being loaded (the file manager's
    // current image; outside a load the packets keep what they hold). An index
    // past the image's headers, or a header that made no material, leaves the
    // packet without material, with a message naming the entity; a packet whose
    // primitive kind names no drawing mode (above 5) is
    // reported and never drawn. Then every section's parent word is cleared and
    // the leaves list rebuilt. Answers 1.
    virtual int BuildLeaves();
    // A loaded-in-place resource lets its packets' resolved materials go (the next
    // level first), empties the leaves list, then the node base's release.
    void DeleteRuntimeData() override;
    // Whether the resource lies in a loaded image (base flag FromFile) rather
    // than being built at run time.
    bool IsLoadedInPlace() const { return IsFromFile(); }

    // --- Chain ---------------------------------------------------------------------------
    OvResEntityBase* GetNextLod() const { return m_pNextLod; }
    void SetNextLod(OvResEntityBase* pNext);
    bool IsAnimated() const { return (m_uiResourceFlags & OV_RES_ENTITY_ANIMATED) != 0; }

    // --- Fields ----------------------------------------------------------------------------
    uint32_t m_uiWord100 = 0;          // copied with the owner along the chain
    uint32_t m_uiWord104 = 0;
    uint32_t m_uiResourceWord = 0;     // OV_RES_WORD_*
    OvEntityBox m_Bounds = OvEntityBox::MakeEmpty();
    uint16_t m_uiResourceFlags = 0;    // OV_RES_ENTITY_*
    int32_t m_iLodLevel = 0;
    int32_t m_iFirstMorphChannel = 0;
    uint16_t m_uiMorphChannelCount = 0;
    uint16_t m_uiBoxIndex = 0;         // this resource's record in each instance's box array

protected:
    // The list of sections with packets, in index order (no material work).
    void RebuildLeafList();
    // Makes the further resource of a chain with this resource's class.
    virtual OvResEntityBase* MakeLevel() { return nullptr; }

    std::vector<OvEntitySection> m_Sections;
    std::deque<OvEntityPacket> m_PacketStore;
    std::deque<std::vector<uint8_t>> m_PaletteStore;
    std::vector<uint16_t> m_Leaves;
    OvResEntityBase* m_pNextLod = nullptr;  // counted

    friend class OvEntityImageReader;
};

class OvResEntity : public OvResEntityBase
{
public:
    static OV_RTTI s_Rtti;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvResEntity* CreateNew() override { return new OvResEntity; }

    OvResEntity();
    // Hands its buffer names (when made) to the back-end to delete.
    ~OvResEntity() override;

    // Draws one section for one render entry through the installed render
    // back-end (the OpenGL one builds the buffers on first use, stages the
    // entry's constants, binds each packet's material and draws it). The node
    // draw of a display-list entry stays the base's: entities draw by packets.
    using OvNodeBase::Draw;
    virtual void Draw(OvEntitySection* pSection, OvDisplayListEntry* pEntry);
    // The per-packet loop of a section with one override material.
    virtual void DrawWithMaterialOverride(OvEntitySection* pSection, OvDisplayListEntry* pEntry,
                                          OvNodeBase* pMaterial);
    // Makes the buffer objects when missing and sends vertices and indices again:
    // the only way to refresh them after geometry built at run time changed.
    virtual void UploadGeometry();
    // Widens the box to every vertex of the first position stream: the local pair
    // and the world pair both receive the same minimum and maximum (w 0). The
    // caller initialises the box.
    void ComputeBounds(OvEntityBox& rBox) const;

    // --- Counts -------------------------------------------------------------------------
    // Streams of a list kind (0 positions ... 6 skin weights); 0 past the kinds.
    uint32_t GetStreamCount(uint32_t uiKind) const
    {
        return uiKind < OV_STREAM_LIST_COUNT ? uint32_t(m_aStreams[uiKind].size()) : 0u;
    }
    uint32_t GetVertexCount() const { return m_uiVertexCount; }
    uint32_t GetIndexCount() const { return m_uiIndexCount; }
    uint32_t GetUvSetCount() const { return GetStreamCount(OV_STREAMS_TEXCOORD); }
    uint32_t GetColourStreamCount() const { return GetStreamCount(OV_STREAMS_COLOUR); }
    uint32_t GetNormalStreamCount() const { return GetStreamCount(OV_STREAMS_NORMAL); }
    uint32_t GetPositionStreamCount() const { return GetStreamCount(OV_STREAMS_POSITION); }
    // The bounds record (the first local box leads it).
    OvEntityBox* GetBoundsRecord() { return &m_Bounds; }

    // Copies vertex data, bounds, counts and every stream list from another resource.
    void CopyVertexDataFrom(const OvResEntity& source);

    // The streams of each list (positions, normals, colours, texture coordinates,
    // indices, skin indices, skin weights): one byte array per stream.
    std::vector<std::vector<uint8_t>> m_aStreams[OV_STREAM_LIST_COUNT];
    uint32_t m_uiVertexCount = 0;
    uint32_t m_uiIndexCount = 0;
    uint32_t m_uiVertexBuffer = 0;
    uint32_t m_uiIndexBuffer = 0;
    uint32_t m_uiBufferContext = 0;    // the GL context generation the two buffers belong to
    uint32_t m_uiVertexStride = 0;
    uint8_t m_aucUnitMap[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    uint32_t m_uiDrawCount = 0;        // packets drawn
    uint32_t m_uiUploadCount = 0;      // UploadGeometry calls
    bool m_bLongPaletteReported = false;   // the draw reported a palette past the registers once

protected:
    OvResEntityBase* MakeLevel() override { return new OvResEntity; }
};
