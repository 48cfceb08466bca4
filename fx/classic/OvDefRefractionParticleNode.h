#pragma once
// OvDefRefractionParticleNode ('OPPR'): the definition of the Refraction particle type. Its particles behave as Basic ones; they are drawn in the refraction list with each corner's projected screen position as a second UV set, so the material can sample the screen copy under each particle (see OvParticleContainerRefraction). It adds nothing to the Basic definition.
//
// Ownership: a counted definition listed by the particle manager.
// Thread: main thread. Errors: nothing is reported.
#include "fx/OvDefBasicParticleNode.h"

class OvDefRefractionParticleNode : public OvDefBasicParticleNode
{
    OV_DECLARE_NODE_CLASS(OvDefRefractionParticleNode)

public:
    // The icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A Refraction instance attached to its emitter; one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};
