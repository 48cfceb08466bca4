/*
 * Adds the cycle length and the two curve choices to the emitter attributes and creates the
 * matching instance through the shared InstantiateEmitter.
 */
#include "fx/classic/OvDefParticleEmitterExtendedNode.h"

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "fx/classic/OvSgParticleEmitterExtendedNode.h"

void OvDefParticleEmitterExtendedNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // False for a node of a derived class too, so these three attributes are declared only under
    // this class's own record.
    if (!OvDeclareEmitterClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("EmitterLifetime", ATTR_TYPE_F32, &EmitterLifetime);
    decl.Add("SpawnRateStrategy", ATTR_TYPE_U32, &SpawnRateStrategy);
    decl.Add("SpawnVelocityStrategy", ATTR_TYPE_U32, &SpawnVelocityStrategy);
}

OvSgNode* OvDefParticleEmitterExtendedNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                           int bWithChildren)
{
    // The final true makes the result null when no particle system lies above.
    return InstantiateEmitter(new OvSgParticleEmitterExtendedNode, uiId, pcName, pParent, bWithChildren, true);
}
