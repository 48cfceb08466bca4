/*
 * Keeps attribute volumes in the particle manager's global list for as long as they live, and cuts
 * local affectors loose from their system. CreateInstance enters a volume and its destructor takes
 * it out.
 */
#include "fx/OvParticleAffectorStandIns.h"

#include "core/OV_RTTI.h"
#include "fx/OvParticleCollision.h"
#include "fx/OvParticleForce.h"
#include "fx/OvParticleManager.h"
#include "fx/OvSgParticleSystemNode.h"

namespace
{
// The cast from the untyped list is unchecked, so each list must hold only TInstance objects.
template <class TInstance>
void ForgetOwner(OvPtrArray& rList)
{
    for (uint32_t i = 0; i < rList.GetCount(); ++i)
        static_cast<TInstance*>(rList.Get(i))->m_pSystem = nullptr;
}
}  // namespace

OvSgParticleAttributeVolumeBase::~OvSgParticleAttributeVolumeBase()
{
    // The list holds plain pointers, so an entry left behind would dangle. Without a manager there
    // is no list to clean.
    if (OvParticleManager* pManager = OvParticleManager::Get())
        OvRemoveFromPtrArray(pManager->m_GlobalAttributeVolumes, this);
}

OvSgNode* OvDefParticleAttributeVolumeBase::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                           int bWithChildren)
{
    auto* pInstance = new OvSgParticleAttributeVolumeBase;
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pInstance, m_iAnimatorControlChannelIndex);
    if (OvParticleManager* pManager = OvParticleManager::Get())
        pManager->m_GlobalAttributeVolumes.Append(static_cast<void*>(pInstance));
    pInstance->AddRef();
    return pInstance;
}

// Only the back pointers are cleared; the lists keep their entries and no affector is released.
void OvForgetParticleAffectorOwners(OvSgParticleSystemNode* pSystem)
{
    ForgetOwner<OvSgParticleForceBase>(pSystem->m_LocalForces);
    ForgetOwner<OvSgParticleCollBase>(pSystem->m_LocalCollisions);
    ForgetOwner<OvSgParticleAntiCollisionBase>(pSystem->m_LocalAntiCollisions);
}
