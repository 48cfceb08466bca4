#include "fx/OvParticleAffectorStandIns.h"

#include "core/OV_RTTI.h"
#include "fx/OvParticleCollision.h"
#include "fx/OvParticleForce.h"
#include "fx/OvParticleManager.h"
#include "fx/OvSgParticleSystemNode.h"

namespace
{
using SystemList = OvPtrArray OvSgParticleSystemNode::*;
using GlobalList = OvPtrArray OvParticleManager::*;

// Makes the instance and enters it in the nearest system's local list (keeping
// that system as its owner), or in the manager's global list without a system
// or without a local list of its kind.
template <class TInstance>
OvSgNode* CreateAffector(OvDefTransformNode* pDef, uint32_t uiId, const char* pcName, OvSgNode* pParent,
                         int bWithChildren, SystemList pLocal, GlobalList pGlobal)
{
    auto* pInstance = new TInstance;
    pDef->Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    pDef->InitInstance(pInstance, pDef->m_iAnimatorControlChannelIndex);
    OvSgParticleSystemNode* pSystem = pLocal ? OvParticleManager::FindOwningSystem(pInstance) : nullptr;
    OvParticleManager* pManager = OvParticleManager::Get();
    OvPtrArray* pList = pSystem ? &(pSystem->*pLocal) : pManager ? &(pManager->*pGlobal) : nullptr;
    if (pList)
        pList->Append(static_cast<void*>(pInstance));
    pInstance->m_pSystem = pSystem;
    pInstance->AddRef();
    return pInstance;
}

// An affector going takes itself out of every list that can hold it.
void LeaveLists(const void* pAffector, OvSgParticleSystemNode* pSystem, SystemList pLocal, GlobalList pGlobal)
{
    if (pSystem && pLocal)
        OvRemoveFromPtrArray(pSystem->*pLocal, pAffector);
    if (OvParticleManager* pManager = OvParticleManager::Get())
        OvRemoveFromPtrArray(pManager->*pGlobal, pAffector);
}

template <class TInstance>
void ForgetOwner(OvPtrArray& rList)
{
    for (uint32_t i = 0; i < rList.GetCount(); ++i)
        static_cast<TInstance*>(rList.Get(i))->m_pSystem = nullptr;
}
}  // namespace

OvSgParticleAttributeVolumeBase::~OvSgParticleAttributeVolumeBase()
{
    LeaveLists(this, nullptr, nullptr, &OvParticleManager::m_GlobalAttributeVolumes);
}

OvSgParticleAntiCollisionBase::~OvSgParticleAntiCollisionBase()
{
    LeaveLists(this, m_pSystem, &OvSgParticleSystemNode::m_LocalAntiCollisions,
               &OvParticleManager::m_GlobalAntiCollisions);
}

OvSgNode* OvDefParticleAttributeVolumeBase::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                           int bWithChildren)
{
    return CreateAffector<OvSgParticleAttributeVolumeBase>(this, uiId, pcName, pParent, bWithChildren, nullptr,
                                                           &OvParticleManager::m_GlobalAttributeVolumes);
}

OvSgNode* OvDefParticleAntiCollisionBase::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                         int bWithChildren)
{
    return CreateAffector<OvSgParticleAntiCollisionBase>(this, uiId, pcName, pParent, bWithChildren,
                                                         &OvSgParticleSystemNode::m_LocalAntiCollisions,
                                                         &OvParticleManager::m_GlobalAntiCollisions);
}

void OvForgetParticleAffectorOwners(OvSgParticleSystemNode* pSystem)
{
    ForgetOwner<OvSgParticleForceBase>(pSystem->m_LocalForces);
    ForgetOwner<OvSgParticleCollBase>(pSystem->m_LocalCollisions);
    ForgetOwner<OvSgParticleAntiCollisionBase>(pSystem->m_LocalAntiCollisions);
}
