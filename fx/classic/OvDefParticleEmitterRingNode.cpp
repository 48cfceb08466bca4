/*
 * Adds the circle's radius and the two ends of its arc to the emitter attributes, and creates ring
 * instances through the shared InstantiateEmitter.
 */
#include "fx/classic/OvDefParticleEmitterRingNode.h"

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "fx/classic/OvSgParticleEmitterRingNode.h"

void OvDefParticleEmitterRingNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // Only a node whose own record is this class passes, so a derived class has to declare its own
    // attributes.
    if (!OvDeclareEmitterClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("Radius", ATTR_TYPE_F32, &Radius);
    decl.Add("RingStartAngle", ATTR_TYPE_F32, &RingStartAngle);
    decl.Add("RingEndAngle", ATTR_TYPE_F32, &RingEndAngle);
}

OvSgNode* OvDefParticleEmitterRingNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                       int bWithChildren)
{
    return InstantiateEmitter(new OvSgParticleEmitterRingNode, uiId, pcName, pParent, bWithChildren, true);
}
