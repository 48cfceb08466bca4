#pragma once
// OvVParticleBufferedEntityBatch: the runtime-built entities through which a
// standard container's particles reach the screen, 500 camera-facing quads
// each. Every batch entity is a runtime entity definition with its own 2000
// vertex, 3000 index resource and an instance of it below the container's
// system node, so the scene's ordinary entity rendering draws it. Batches are
// added as the particle count grows, refilled every frame and dropped only by
// Clear. A new instance starts disabled; the window manager's post phase
// enables it, and it is drawn only in frames whose geometry pass marked it
// ActiveRender.
//
// Ownership: embedded by value in a container. Both arrays hold a reference on
// every entry; the material is the container's (no reference here) and the
// parent a plain pointer (the system node, which owns the container).
// Thread: main thread. Errors: without a material or entity manager no batch is
// made.
#include <cstdint>

class OvDefMaterialNode;
class OvVector3;
class OvDefRuntimeEntityNode;
class OvSgEntityNode;
class OvSgNode;

inline constexpr uint32_t OV_VPARTICLES_PER_BATCH = 500;
inline constexpr uint32_t OV_VBATCH_VERTICES = 4 * OV_VPARTICLES_PER_BATCH;
inline constexpr uint32_t OV_VBATCH_INDICES = 6 * OV_VPARTICLES_PER_BATCH;

// The batch's arrays: when full they grow to 4 entries if empty, else by half
// their count; the count is raised after the new entry is stored.
struct OvVBatchArray
{
    uint32_t m_uiCount = 0;
    uint32_t m_uiCapacity = 0;
    void** m_ppItems = nullptr;

    void Append(void* pItem);
    void* Get(uint32_t i) const { return i < m_uiCount ? m_ppItems[i] : nullptr; }
    uint32_t GetCount() const { return m_uiCount; }
    // Storage freed, count and capacity 0 (the entries are the caller's to release).
    void Free();
};

class OvVParticleBufferedEntityBatch
{
public:
    OvVParticleBufferedEntityBatch() = default;
    ~OvVParticleBufferedEntityBatch();
    OvVParticleBufferedEntityBatch(const OvVParticleBufferedEntityBatch&) = delete;
    OvVParticleBufferedEntityBatch& operator=(const OvVParticleBufferedEntityBatch&) = delete;

    // A new batch-entity definition with a reference, kept in the entity
    // manager's list; null without a material.
    OvDefRuntimeEntityNode* CreateBatchEntity();
    // Names the definition and adds it and a new, disabled instance of it below
    // the parent.
    void CreateBatch(OvDefRuntimeEntityNode* pDefinition);
    // CreateBatchEntity, then CreateBatch with what it made.
    void AddBatch();
    // Moves every instance below pParent; nothing when it is the parent already.
    void SetParent(OvSgNode* pParent);
    // Every instance out of the scene graph, every entry released, storage freed.
    void Clear();
    // Enabled set on every instance.
    void EnableAll();
    // The world box the scene's entity culling tests every instance by (the
    // entity box's world pair): the batches are culled with their system, by
    // its box, and never by the empty bounds of their runtime resources.
    void SetWorldBox(const OvVector3& vMin, const OvVector3& vMax);

    uint32_t GetBatchCount() const { return m_Instances.GetCount(); }
    OvDefRuntimeEntityNode* GetDefinition(uint32_t i) const
    {
        return static_cast<OvDefRuntimeEntityNode*>(m_Definitions.Get(i));
    }
    OvSgEntityNode* GetInstance(uint32_t i) const { return static_cast<OvSgEntityNode*>(m_Instances.Get(i)); }

    // --- Fields, in order -------------------------------------------------------------
    OvVBatchArray m_Definitions;   // OvDefRuntimeEntityNode*, counted
    OvVBatchArray m_Instances;     // OvSgEntityNode*, counted; entry i made from definition i
    OvDefMaterialNode* m_pMaterial = nullptr;   // the container's
    OvSgNode* m_pParent = nullptr;              // not counted
};
