#pragma once
// STAND-IN attribute-volume base of the classic particles, until the volumes are
// built; and the call that makes a system's local affectors forget it. An
// attribute volume always joins the particle manager's global list and never has
// an owning system.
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

// STAND-IN definition: makes its instance and enters it in the global list.
class OvDefParticleAttributeVolumeBase : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefParticleAttributeVolumeBase)

public:
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

// The owner of a local affector forgets it (the system's runtime data go).
void OvForgetParticleAffectorOwners(OvSgParticleSystemNode* pSystem);
