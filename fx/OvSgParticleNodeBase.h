#pragma once
// OvSgParticleNodeBase ('OPPI'): the instance base of every classic particle
// type. A type instance does no per-frame work: its emitter asks it to spawn
// (SpawnParticle) and its pool in the system updates and draws the particles.
// It carries the live count, the per-instance limit and the life and death
// multipliers, and the emitter it is registered with.
//
// Ownership: a counted instance; the emitter holds a reference on it while it is
// in the emitter's list, and the instance keeps a plain pointer to the emitter,
// which the emitter clears when it lets go.
// Thread: main thread. Errors: nothing is reported.
#include <cstdint>

#include "render/OvSgRenderNode.h"

class OvSgParticleEmitterNode;
struct OvSgBasicParticle;
struct OvSgParticleBase;

class OvSgParticleNodeBase : public OvSgRenderNode
{
    OV_DECLARE_NODE_CLASS(OvSgParticleNodeBase)

public:
    // Clears the emitter link; the instance's records leave their pools.
    ~OvSgParticleNodeBase() override;
    // The instance's records leave their pools, then the transform node's.
    void DeleteRuntimeData() override;

    // Icon, "LifeMultiplier", "DeathMultiplier", "MaxInstancesOverride".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The transform reset, the definition's reset, live count 0. Returns 1.
    int Reset(OvMessage* pMessage) override;

    // Spawns one particle for the emitter: nothing in the base.
    virtual void SpawnParticle(OvSgParticleEmitterNode* pEmitter) {}
    // Fills a new record: nothing in the base.
    virtual void InitParticle(OvSgBasicParticle* pParticle) {}

    // False when not Enabled; else below MaxInstancesOverride when that is not -1,
    // else below the definition's MaxInstancesDefault or that is -1.
    bool CanSpawn() const;
    // The spawn's first steps: nothing unless CanSpawn and an emitter in a
    // system; else the live count raised and a record of the system's pool at
    // the index. A pool that gives none (full) gets the live count back.
    OvSgParticleBase* AllocateSpawnRecord(OvSgParticleEmitterNode* pEmitter, int32_t iPoolIndex);

    // --- Fields, in order --------------------------------------------------------------
    int32_t m_iLiveCount = 0;             // records of this instance in a pool
    int32_t MaxInstancesOverride = -1;    // -1: the definition's limit holds
    float LifeMultiplier = 1.0f;
    float DeathMultiplier = 1.0f;
    OvSgParticleEmitterNode* m_pEmitter = nullptr;   // not counted
};
