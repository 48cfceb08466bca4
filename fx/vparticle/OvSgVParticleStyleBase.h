#pragma once
// OvSgVParticleStyleBase ('OVPb'): a style instance. It holds no particles: it
// belongs to the nearest emitter above it and, once it has joined, is a user of
// one pool of one type container of that emitter's system, found by its type
// index (the registry position of its container class) and its material. Every
// instance of one definition under one system and material shares one pool.
// The base has no container class (type index -1), so it never joins.
//
// Ownership: a counted instance listed by the V-particle manager. The emitter
// and the container are plain pointers: the style leaves the emitter's list and
// its pool when its runtime data go or it is destroyed, the emitter clears the
// link when it goes, and the container tells its users to forget it.
// Thread: main thread. Errors: joining fails silently (no emitter, no system,
// no container class or a row the system does not have).
#include <cstdint>

#include "core/OvSgNode.h"

class OvDefMaterialNode;
class OvSgVParticleEmitterNode;
class OvVParticleTypeContainerBase;

class OvSgVParticleStyleBase : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvSgVParticleStyleBase)

public:
    // Leaves its pool and its emitter, so neither keeps a freed pointer.
    ~OvSgVParticleStyleBase() override;

    // Icons, editor word 0 and "LifeMul".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // DetachFromEmitter, then the scene node's.
    void DeleteRuntimeData() override;
    // Holds the new parent; leaves the old emitter's style list and joins the
    // list of the parent when it is an emitter, else of the nearest emitter above.
    void SetParent(OvSgNode* pParent) override;

    // --- Style operations -------------------------------------------------------------
    // An integer query no code reads: -1 here, 0 for the standard style.
    virtual int32_t QueryStyleWord() const { return -1; }
    // Creates particles; the base creates none.
    virtual void Spawn(uint32_t uiCount, OvSgVParticleEmitterNode* pEmitter, float fTimeStep) {}
    // LeavePool, then leaves the emitter's style list and forgets the emitter.
    virtual void DetachFromEmitter();
    // Forgets the container and the pool index (the container is going).
    virtual void ForgetTypeContainer(OvVParticleTypeContainerBase* pContainer);
    // The registry position of the style's container class; -1: none.
    virtual int32_t GetTypeIndex() const { return -1; }
    virtual OvDefMaterialNode* GetMaterial() const { return nullptr; }

    // Finds or makes the container for the type index and material in the
    // emitter's system and becomes a user of the pool of its definition. Nothing
    // when it has a container already.
    void JoinPool();
    // Leaves the pool's users (the pool stays, with its particles) and forgets
    // container and pool index; the emitter is kept.
    void LeavePool();

    // --- Fields, in order -------------------------------------------------------------
    float LifeMul = 1.0f;   // factor on every particle's life; 0 or less: no spawning
    OvSgVParticleEmitterNode* m_pEmitter = nullptr;                 // not counted
    OvVParticleTypeContainerBase* m_pTypeContainer = nullptr;       // not counted
    int32_t m_iPoolIndex = -1;
};
