#include "fx/vparticle/OvDefVParticleStyleStandard.h"

#include "core/OV_RTTI.h"
#include "fx/vparticle/OvSgVParticleStyleStandard.h"

OvSgNode* OvDefVParticleStyleStandard::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                      int bWithChildren)
{
    return InstantiateStyle(new OvSgVParticleStyleStandard, uiId, pcName, pParent, bWithChildren);
}
