#pragma once
// The primitive batcher's pooled objects and their pools: vertex blocks (one
// class per vertex format), sections and packets, all derived from
// OvPrimPoolObjectBase and kept by an OvPrimPool with a free list and three frame
// lists (this frame, the frame before, two frames before).
//
// Ownership: every object belongs to its pool's lists from construction until the
// prim manager deletes it (ReleaseContents or its destructor). A block owns its
// runtime entity; a packet owns a reference on its material; a section owns
// nothing (its block and packets are the pools'). Thread: main thread.
// Errors: none.
#include <cstdint>

#include "core/OvMatrix44.h"
#include "render/OvResEntity.h"

class OvDefRuntimeEntityNode;
class OvNodeBase;
class OvResEntity;
struct OvRECT;

// The capacity of every vertex block, in vertices and in indices.
inline constexpr uint16_t OV_PRIM_BLOCK_CAPACITY = 3000;

// The ten render-state words a section takes from the manager: two flag words,
// a state word, four floats (0.0 by default) and four floats (1.0 by default).
struct OvPrimRenderState
{
    uint32_t m_auiFlags[2] = {0, 0};
    uint32_t m_uiState = 0;
    float m_afZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_afOne[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

class OvPrimPoolObjectBase
{
public:
    virtual ~OvPrimPoolObjectBase() = default;
    // The reset of an object going back to the free list.
    virtual void OnRecycle() {}
    OvPrimPoolObjectBase* m_pPoolLink = nullptr;
    uint32_t m_uiTaken = 0;   // cleared whenever the object is taken
};

// A vertex block: a code-built runtime entity whose mesh resource holds 3000
// vertices (position, colour, the format's UV sets) and 3000 16-bit indices,
// made once and reused with the block.
class OvPrimDataPosCol : public OvPrimPoolObjectBase
{
public:
    OvPrimDataPosCol() = default;
    ~OvPrimDataPosCol() override;
    // UV sets of the format (0 for this class, which no operation takes).
    virtual uint32_t GetUvSetCount() const { return 0; }
    // The entity's name once its streams exist.
    virtual const char* GetEntityName() const { return "OvPrimDataPosCol"; }
    // Makes the entity and its streams; false (no entity) when none could be made.
    bool CreateEntity();
    OvResEntity* GetResource() const;
    bool IsEmpty() const { return m_uiVerticesUsed == 0 && m_uiIndicesUsed == 0; }
    void OnRecycle() override;

    uint16_t m_uiVerticesUsed = 0;
    uint16_t m_uiIndicesUsed = 0;
    uint16_t m_uiIndexCapacity = OV_PRIM_BLOCK_CAPACITY;
    uint16_t m_uiVertexCapacity = OV_PRIM_BLOCK_CAPACITY;
    OvDefRuntimeEntityNode* m_pEntity = nullptr;   // counted, owned
    uint32_t m_uiUploaded = 0;                     // the flush sent the geometry this frame
};

class OvPrimDataPosColUV : public OvPrimDataPosCol
{
public:
    uint32_t GetUvSetCount() const override { return 1; }
    const char* GetEntityName() const override { return "Prim System Entity"; }
};
class OvPrimDataPosColUV2 : public OvPrimDataPosCol
{
public:
    uint32_t GetUvSetCount() const override { return 2; }
    const char* GetEntityName() const override { return "Prim System Entity 2uv"; }
};
class OvPrimDataPosColUV3 : public OvPrimDataPosCol
{
public:
    uint32_t GetUvSetCount() const override { return 3; }
    const char* GetEntityName() const override { return "Prim System Entity 3uv"; }
};
class OvPrimDataPosColUV4 : public OvPrimDataPosCol
{
public:
    uint32_t GetUvSetCount() const override { return 4; }
    const char* GetEntityName() const override { return "Prim System Entity 4uv"; }
};

class OvPrimPacket;

// A section: what becomes one display-list entry. Its header is the entity
// section the entity draw walks (list code in the submit flags, the packet chain).
class OvPrimSectionData : public OvPrimPoolObjectBase
{
public:
    OvPrimSectionData();
    uint32_t GetListCode() const { return m_Header.GetQueue(); }
    void SetListCode(uint32_t uiCode);
    // Back to a new section's links and list code 3.
    void OnRecycle() override;

    OvPrimRenderState m_State;
    OvMatrix44 m_World;
    // Drawn on the virtual screen (OvPrimManager::SetScreenSpace), not through the camera.
    bool m_bScreen = false;
    // Linked at the head of its list (OvPrimManager::SetUnderList).
    bool m_bUnderList = false;
    OvPrimDataPosCol* m_pBlock = nullptr;   // not owned
    OvEntitySection m_Header;
    OvPrimPacket* m_pFirstPacket = nullptr; // not owned; the header's chain holds their records
    OvPrimPacket* m_pLastPacket = nullptr;
    OvPrimSectionData* m_pQueueLink = nullptr;
};

// A packet: one indexed draw of one kind with one material. Its record is what
// the entity draw reads; the vertex end and the clip rectangle stand beside it.
class OvPrimPacket : public OvPrimPoolObjectBase
{
public:
    ~OvPrimPacket() override;
    // Releases the material and clears the links.
    void OnRecycle() override;
    void SetMaterial(OvNodeBase* pMaterial);
    OvNodeBase* GetMaterial() const { return m_Record.m_pMaterial; }

    OvEntityPacket m_Record;              // m_pMaterial counted
    uint16_t m_uiVertexEnd = 0;           // the block's vertices used after the last commit
    OvRECT* m_pClip = nullptr;            // the window manager's per-frame rectangle, not owned
    OvPrimPacket* m_pNextPacket = nullptr;
};

// The window packet: a pool object with a counter the flush clears.
class OvPrimWindowPacket : public OvPrimPoolObjectBase
{
public:
    uint32_t m_uiCount = 0;
};

using OvPrimFactory = OvPrimPoolObjectBase* (*)();

struct OvPrimPool
{
    uint32_t m_uiAllocated = 0;
    uint32_t m_uiInUse = 0;
    OvPrimPoolObjectBase* m_pFreeHead = nullptr;
    OvPrimPoolObjectBase* m_pFreeTail = nullptr;
    OvPrimPoolObjectBase* m_pCurrentFrame = nullptr;
    OvPrimPoolObjectBase* m_pPreviousFrame = nullptr;
    OvPrimPoolObjectBase* m_pOldest = nullptr;
    OvPrimPoolObjectBase* m_pCurrent = nullptr;
    OvPrimFactory m_pfnCreate = nullptr;

    // Pops the free head or makes a new object; it goes on this frame's list and
    // becomes the current object. Null only when the factory made nothing.
    OvPrimPoolObjectBase* Take();
    // The oldest list back to the free list (each object reset), the lists moved
    // on by one frame, no current object.
    void Recycle();
    // Deletes every object of the free and frame lists.
    void DestroyAll();
    uint32_t CountFree() const;
};
