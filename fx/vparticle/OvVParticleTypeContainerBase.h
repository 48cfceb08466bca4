#pragma once
// OvVParticleTypeContainerBase: the particles of one container class (a style's
// type) and one material within one V-particle system: its pools, one per style
// definition, and the entity batches that draw them. The system node finds or
// creates it for a style's type index and material, updates and draws it, and
// deletes it when it drops its containers; emitters and forces reach the
// particles' streams through it. Containers of the classes a style can use are
// made from the prototypes in the container registry (OvGetVParticleContainerRegistry).
//
// Ownership: not counted; created and deleted by its system node (prototypes
// live until exit). It holds a reference on its material and owns its pools,
// which Detach releases and deletes. The system is a plain pointer, valid from
// Attach to Detach, while the container stands in the manager's list.
// Thread: main thread only. Errors: none; a pool index out of range does nothing.
#include <cstdint>

#include "core/OvPtrArray.h"
#include "fx/vparticle/OvVParticlePoolBase.h"

class OvDefMaterialNode;
class OvSgVParticleForceBase;
class OvSgVParticleStyleBase;
class OvSgVParticleSystemNode;
class OvVParticleTypeContainerBase;

// The prototypes of the container classes, in registration order: a class's type
// index is its prototype's position. Created empty on first use; owns nothing.
OvPtrArray& OvGetVParticleContainerRegistry();
// Appends the prototype and sets the index to its position, when the index is
// still -1; otherwise nothing.
void OvRegisterVParticleContainer(OvVParticleTypeContainerBase* pPrototype, int32_t& riTypeIndex);

class OvVParticleTypeContainerBase
{
public:
    OvVParticleTypeContainerBase();
    // Releases the material and frees the pool list's storage (Detach deleted the pools).
    virtual ~OvVParticleTypeContainerBase();
    OvVParticleTypeContainerBase(const OvVParticleTypeContainerBase&) = delete;
    OvVParticleTypeContainerBase& operator=(const OvVParticleTypeContainerBase&) = delete;

    virtual OvVParticleRow* GetPositionStream(uint32_t uiPool) = 0;
    virtual OvVParticleRow* GetVelocityStream(uint32_t uiPool) = 0;
    virtual OvVParticleRow* GetAxisStreamX(uint32_t uiPool) = 0;
    virtual OvVParticleRow* GetAxisStreamY(uint32_t uiPool) = 0;
    virtual OvVParticleRow* GetAxisStreamZ(uint32_t uiPool) = 0;
    virtual void Update(float fTimeStep) = 0;
    virtual void BuildGeometry() = 0;
    virtual void DebugDraw() {}
    virtual int Reset() = 0;
    // Binds the container to the system (and the material, when given) and
    // enters the manager's container list. Answers 1.
    virtual int Attach(OvSgVParticleSystemNode* pSystem, OvDefMaterialNode* pMaterial);
    // A new, empty container of the same class.
    virtual OvVParticleTypeContainerBase* CreateNew() = 0;
    virtual void Reserve(uint32_t uiCount) = 0;
    virtual uint32_t GetTotalCount() = 0;
    virtual uint32_t GetCount(uint32_t uiPool) = 0;
    // Answers the last new index and stores the first in *puiFirst.
    virtual uint32_t AllocateParticles(uint32_t uiPool, uint32_t uiCount, uint32_t* puiFirst) = 0;
    virtual void RemoveParticle(uint32_t uiPool, uint32_t uiIndex) = 0;
    // Leaves the manager's container list and forgets the system.
    virtual void Detach();
    virtual void ApplyForce(OvSgVParticleForceBase* pForce, float fTimeStep) = 0;
    virtual void EnableBatchEntities() {}
    virtual void SetMaterial(OvDefMaterialNode* pMaterial) = 0;
    virtual OvVParticlePoolBase* CreatePool() { return nullptr; }

    // The pool of the style's definition (made and set up when there is none);
    // the style becomes one of its users. -1 when no pool can be made.
    int32_t FindOrCreatePool(OvSgVParticleStyleBase* pStyle);
    OvVParticlePoolBase* GetPool(uint32_t i) const { return static_cast<OvVParticlePoolBase*>(m_Pools.Get(i)); }
    uint32_t GetPoolCount() const { return m_Pools.GetCount(); }

    // --- Fields, in order -------------------------------------------------------------
    OvSgVParticleSystemNode* m_pSystem = nullptr;   // not counted
    OvDefMaterialNode* m_pMaterial = nullptr;       // counted; the key the system finds the container by
    int32_t m_iMaxParticles = -1;                   // all pools together; -1: no bound
    OvPtrArray m_Pools;                             // OvVParticlePoolBase*, owned (deleted by Detach)
};
