#include "fx/vparticle/OvDefVParticleSystemNode.h"

#include "core/OV_RTTI.h"
#include "fx/vparticle/OvSgVParticleSystemNode.h"
#include "fx/vparticle/OvVParticleEmitter.h"
#include "fx/vparticle/OvVParticleTypeContainerBase.h"

OvSgNode* OvDefVParticleSystemNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                   int bWithChildren)
{
    auto* pSystem = new OvSgVParticleSystemNode;
    // The rows exist before the children are made, so styles made with the
    // system find theirs.
    pSystem->SetRowCount(OvGetVParticleContainerRegistry().GetCount());
    return OvInstantiateVParticleTransform(this, pSystem, uiId, pcName, pParent, bWithChildren);
}
