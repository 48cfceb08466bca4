#pragma once
// OvDefBasicSingleMatParticleNode ('OPPM'): the definition of the basic
// single-material particle type. Its particles behave as Basic ones; they are
// drawn differently: all the single-material particles of a system go into
// strips of up to 500 quads drawn with one definition's material, list and
// lock axis (see OvParticleContainerBasicSingleMat). It adds nothing to the
// Basic definition.
//
// Ownership: a counted definition listed by the particle manager.
// Thread: main thread. Errors: nothing is reported.
#include "fx/OvDefBasicParticleNode.h"

class OvDefBasicSingleMatParticleNode : public OvDefBasicParticleNode
{
    OV_DECLARE_NODE_CLASS(OvDefBasicSingleMatParticleNode)

public:
    // The icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A single-material instance attached to its emitter; one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};
