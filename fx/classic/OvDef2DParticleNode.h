#pragma once
// OvDef2DParticleNode ('OPPW'): the definition of the 2D particle type, Basic
// particles that produce no geometry of their own (screens and effects read
// their records). It adds nothing to the Basic definition.
//
// Ownership: a counted definition listed by the particle manager.
// Thread: main thread. Errors: nothing is reported.
#include "fx/OvDefBasicParticleNode.h"

class OvDef2DParticleNode : public OvDefBasicParticleNode
{
    OV_DECLARE_NODE_CLASS(OvDef2DParticleNode)

public:
    // The icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A 2D instance attached to its emitter; one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};
