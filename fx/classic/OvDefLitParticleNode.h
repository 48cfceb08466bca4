#pragma once
// OvDefLitParticleNode ('OPPL'): the definition of the Lit particle type. Its particles behave as Basic ones; the whole pool is drawn in joined strips of up to 500 quads with the material, list and lock axis of the first live particle's definition (see OvParticleContainerLit). It adds nothing to the Basic definition.
//
// Ownership: a counted definition listed by the particle manager.
// Thread: main thread. Errors: nothing is reported.
#include "fx/OvDefBasicParticleNode.h"

class OvDefLitParticleNode : public OvDefBasicParticleNode
{
    OV_DECLARE_NODE_CLASS(OvDefLitParticleNode)

public:
    // The icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A Lit instance attached to its emitter; one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};
