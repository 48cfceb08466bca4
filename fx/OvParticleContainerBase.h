#pragma once
// OvParticleContainerBase: the interface of the classic particle pools. A pool
// holds the particle records of one particle type for one particle system; the
// system owns one pool per registered type and drives them every frame (update,
// geometry, debug drawing). Pools are plain objects, not nodes.
//
// The pool-prototype list: one prototype pool per particle type class, entered
// by the type's start-up code; a type's pool index is its prototype's position,
// and every new system asks each prototype, in list order, for a fresh pool.
//
// Ownership: a system owns its pools (deleted by its runtime-data deletion); the
// prototypes are static objects that the list does not own. The list's storage
// lives until program exit.
// Thread: main thread (prototypes are entered before main). Errors: none.
#include <cstdint>

#include "core/OvPtrArray.h"

class OvSgParticleSystemNode;
class OvSgNode;
struct OvSgParticleBase;
struct OvSgStaticParticle;

inline constexpr uint32_t OV_PARTICLE_POOL_GROW_STEP = 16;

class OvParticleContainerBase
{
public:
    virtual ~OvParticleContainerBase() { m_pOwner = nullptr; }

    // Ages, moves and removes the particles for one frame of the system.
    virtual void UpdateAll(OvSgParticleSystemNode* pSystem) = 0;
    // Writes the live particles' geometry for the current window.
    virtual void BuildGeometry() = 0;
    virtual void DebugDraw() = 0;
    // Empties the pool (the system's reset); answers 1.
    virtual int Clear() = 0;
    // A new empty pool of the same class; the size hint is ignored by the
    // classic pools.
    virtual OvParticleContainerBase* Create(int32_t iSizeHint, uint32_t uiGrowStep) = 0;
    // A free record of the pool's own record type, the pool growing when full;
    // null when it cannot.
    virtual OvSgParticleBase* Allocate() = 0;
    // The same, with the record's index.
    virtual OvSgParticleBase* AllocateParticle(uint32_t* puiIndex) = 0;
    virtual void FreeParticle(uint32_t uiIndex) = 0;
    // Gives the pool's memory back (before its deletion).
    virtual void Release() = 0;

    // The live records, for the system's bounds: 0 and null in the base.
    virtual uint32_t GetLiveCount() const { return 0; }
    virtual const OvSgStaticParticle* GetLiveParticle(uint32_t i) const { return nullptr; }
    // Drops every record of the owner at once, firing nothing: its instance is
    // going, and no record may keep pointing at it.
    virtual void RemoveOwner(const OvSgNode* pOwner) {}

    OvSgParticleSystemNode* m_pOwner = nullptr;   // the system; null for a prototype
};

// The process-wide pool-prototype list, created on first use.
OvPtrArray& OvGetParticlePoolPrototypes();
// Appends a prototype and answers its position (the type's pool index); -1 when
// the list cannot grow.
int32_t OvRegisterParticlePoolPrototype(OvParticleContainerBase* pPrototype);
