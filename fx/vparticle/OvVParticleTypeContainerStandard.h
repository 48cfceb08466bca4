#pragma once
// OvVParticleTypeContainerStandard: the container of the standard style's
// particles: standard pools (ten streams each) and the entity batches that draw
// them, 500 particles a batch. Its constructor registers the class in the
// container registry the first time (the prototype built at start-up takes type
// index 0); the derived containers' constructors then register their own class.
// Every frame it updates its pools, grows its batches to what they need and
// has the pools write their quads into consecutive batches.
//
// Ownership, thread and errors: as OvVParticleTypeContainerBase; its pools are
// OvVParticlePoolStandard.
#include <cstdint>

#include "fx/vparticle/OvVParticleBufferedEntityBatch.h"
#include "fx/vparticle/OvVParticleTypeContainerBase.h"

class OvVParticlePoolStandard;

class OvVParticleTypeContainerStandard : public OvVParticleTypeContainerBase
{
public:
    // The registry position of the class; -1 until its prototype is registered.
    static int32_t s_iTypeIndex;

    OvVParticleTypeContainerStandard();
    // Empties both entity batches, then the base's.
    ~OvVParticleTypeContainerStandard() override;

    // Streams 0 and 1 of the pool; null for a pool that does not exist.
    OvVParticleRow* GetPositionStream(uint32_t uiPool) override;
    OvVParticleRow* GetVelocityStream(uint32_t uiPool) override;
    // The standard particles have no orientation axes.
    OvVParticleRow* GetAxisStreamX(uint32_t) override { return nullptr; }
    OvVParticleRow* GetAxisStreamY(uint32_t) override { return nullptr; }
    OvVParticleRow* GetAxisStreamZ(uint32_t) override { return nullptr; }
    // Clears ActiveRender on the batches, updates every pool, adds the batches
    // the pools now need (then the system's render switches on all of them)
    // and, while the system gathers bounds, grows its working box by the
    // particles' extents (turned by its world matrix in system space).
    void Update(float fTimeStep) override;
    // The pools' quads into consecutive batches, with the system's render
    // switches, space and display list; nothing in a shadow-map window.
    void BuildGeometry() override;
    // A cross at each of the first 200 particles, the first pools' first.
    void DebugDraw() override;
    // Every pool emptied, both batches emptied; the material stays. Answers 1.
    int Reset() override;
    // The base's; with a material, the batch draws with it below the system.
    int Attach(OvSgVParticleSystemNode* pSystem, OvDefMaterialNode* pMaterial) override;
    // Enabled on every instance of the first batch (the end of the frame).
    void EnableBatchEntities() override { m_aBatches[0].EnableAll(); }
    // The system definition's lighting, bloom, glow and accumulate switches on
    // every batch definition and instance.
    void ApplySystemFlags();
    OvVParticleTypeContainerBase* CreateNew() override { return new OvVParticleTypeContainerStandard; }
    // Every pool emptied and grown to at least n rows; n / 500 + 1 batches ensured.
    void Reserve(uint32_t uiCount) override;
    uint32_t GetTotalCount() override;
    uint32_t GetCount(uint32_t uiPool) override;
    // The pool's Allocate, then batches ensured for the total / 500 + 1.
    uint32_t AllocateParticles(uint32_t uiPool, uint32_t uiCount, uint32_t* puiFirst) override;
    void RemoveParticle(uint32_t uiPool, uint32_t uiIndex) override;
    // Every user of every pool forgets the container, every pool is released and
    // deleted, the batches are emptied, then the base's Detach. The material is
    // only let go with the container: it may be shared and saved with projects.
    void Detach() override;
    // Every pool's ApplyForce in pool order.
    void ApplyForce(OvSgVParticleForceBase* pForce, float fTimeStep) override;
    // Holds the new material (null: none) and releases the old one.
    void SetMaterial(OvDefMaterialNode* pMaterial) override;
    OvVParticlePoolBase* CreatePool() override;

    OvVParticlePoolStandard* GetStandardPool(uint32_t uiPool) const;
    // Logical stream k of the pool; null for a pool that does not exist.
    OvVParticleRow* GetPoolStream(uint32_t uiPool, uint32_t uiStream) const;

    // --- Fields, in order -------------------------------------------------------------
    OvVParticleBufferedEntityBatch m_aBatches[2];   // only the first is filled
    uint32_t m_auiCounters[3] = {0, 0, 0};          // for the derived containers

protected:
    // The particles' extents (each position give or take its larger quad
    // half-size) into the system's working box. Zero-size quads draw nothing
    // and are left out: the unused and hidden rows of a ring among them.
    void GrowSystemBox();
    // Adds batches until the first holds at least n / 500 + 1.
    void EnsureBatchesFor(uint32_t uiParticles);
    // Adds batches until the first holds uiNeeded or no more can be made.
    void AddBatchesUpTo(uint32_t uiNeeded);
};
