/*
 * Gives each of the four imported-particle definitions a CreateInstance that makes a plain
 * instance of its matching class.
 */
#include "fx/vparticle/OvMdlParticleStandIns.h"

#include "core/OV_RTTI.h"
#include "fx/vparticle/OvSgVParticleSystemNode.h"

// The argument is pasted after both prefixes: MdlEmitterNode defines
// OvDefMdlEmitterNode::CreateInstance, which makes an OvSgMdlEmitterNode.
#define OV_MDL_PARTICLE_INSTANCE(Name)                                                                     \
    OvSgNode* OvDef##Name::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) \
    {                                                                                                      \
        return OvInstantiateVParticleTransform(this, new OvSg##Name, uiId, pcName, pParent, bWithChildren); \
    }

OV_MDL_PARTICLE_INSTANCE(MdlParticleSystemNode)
OV_MDL_PARTICLE_INSTANCE(MdlEmitterNode)
OV_MDL_PARTICLE_INSTANCE(MdlParticleNode)
OV_MDL_PARTICLE_INSTANCE(MdlParticleFieldNode)
