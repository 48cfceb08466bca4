#pragma once
// OvDefDeathTriggerParticleNode ('OPPG'): the definition of the death-trigger
// particle type, a Basic type whose particles act on up to five named scene
// nodes when they die (see OvSgDeathTriggerParticleNode). It adds nothing to
// the Basic definition.
//
// Ownership: a counted definition listed by the particle manager.
// Thread: main thread. Errors: nothing is reported.
#include "fx/OvDefBasicParticleNode.h"

class OvDefDeathTriggerParticleNode : public OvDefBasicParticleNode
{
    OV_DECLARE_NODE_CLASS(OvDefDeathTriggerParticleNode)

public:
    // The icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A death-trigger instance attached to its emitter; one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};
