#pragma once
// STAND-IN affector bases of the classic particles: anti-collision spheres and
// attribute volumes, until those affectors are built.
// Each instance keeps the particle system that owns it (null when global). At
// creation an anti-collision sphere joins the nearest
// system's local list of its kind, or the particle manager's global list when no
// system lies above it; an attribute volume always joins the global list and
// never has an owner.
//
// Ownership: counted nodes listed by the particle manager; the lists hold plain
// pointers, and an instance takes itself out of them when it is destroyed.
// Thread: main thread. Errors: nothing is reported.
#include "core/OvDefTransformNode.h"
#include "core/OvSgTransformNode.h"

class OvSgParticleSystemNode;
struct OvSgBasicParticle;

// STAND-IN attribute-volume instance base.
class OvSgParticleAttributeVolumeBase : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgParticleAttributeVolumeBase)

public:
    ~OvSgParticleAttributeVolumeBase() override;
    OvSgParticleSystemNode* m_pSystem = nullptr;   // always null
};

// STAND-IN anti-collision instance base.
class OvSgParticleAntiCollisionBase : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgParticleAntiCollisionBase)

public:
    ~OvSgParticleAntiCollisionBase() override;
    // STAND-IN: non-zero when the particle is kept from colliding; 0 until the
    // anti-collision volumes are built.
    virtual int Collide(OvSgBasicParticle* pParticle) { return 0; }
    void* m_pShape = nullptr;
    OvSgParticleSystemNode* m_pSystem = nullptr;
};

// STAND-IN definitions: each makes its instance and enters it in its list.
class OvDefParticleAttributeVolumeBase : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefParticleAttributeVolumeBase)

public:
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvDefParticleAntiCollisionBase : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefParticleAntiCollisionBase)

public:
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

// The owner of a local affector forgets it (the system's runtime data go).
void OvForgetParticleAffectorOwners(OvSgParticleSystemNode* pSystem);
