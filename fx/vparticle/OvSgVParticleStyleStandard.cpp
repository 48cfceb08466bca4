#include "fx/vparticle/OvSgVParticleStyleStandard.h"

#include "core/OV_RTTI.h"
#include "fx/vparticle/OvVParticleManager.h"
#include "fx/vparticle/OvVParticleTypeContainerStandard.h"

void OvSgVParticleStyleStandard::PostResetUpdate()
{
    LeavePool();
    JoinPool();
}

int32_t OvSgVParticleStyleStandard::GetTypeIndex() const
{
    return OvVParticleTypeContainerStandard::s_iTypeIndex;
}

OvDefMaterialNode* OvSgVParticleStyleStandard::GetMaterial() const
{
    const OvVParticleManager* pManager = OvVParticleManager::Get();
    return pManager ? pManager->m_pDefaultParticleMaterial2D : nullptr;
}
