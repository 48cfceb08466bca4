#include "fx/OvParticleAffectorStandIns.h"

#include "core/OV_RTTI.h"
#include "fx/OvParticleManager.h"
#include "fx/OvSgParticleSystemNode.h"

namespace
{
using SystemList = OvPtrArray OvSgParticleSystemNode::*;
using GlobalList = OvPtrArray OvParticleManager::*;

// Makes the instance and enters it in the nearest system's local list (keeping
// that system as its owner), or in the manager's global list without a system
// or without a local list of its kind. Forces are entered once only.
template <class TInstance>
OvSgNode* CreateAffector(OvDefTransformNode* pDef, uint32_t uiId, const char* pcName, OvSgNode* pParent,
                         int bWithChildren, SystemList pLocal, GlobalList pGlobal, bool bOnce)
{
    auto* pInstance = new TInstance;
    pDef->Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    pDef->InitInstance(pInstance, pDef->m_iAnimatorControlChannelIndex);
    OvSgParticleSystemNode* pSystem = pLocal ? OvParticleManager::FindOwningSystem(pInstance) : nullptr;
    OvParticleManager* pManager = OvParticleManager::Get();
    OvPtrArray* pList = pSystem ? &(pSystem->*pLocal) : pManager ? &(pManager->*pGlobal) : nullptr;
    if (pList && !(bOnce && OvPtrArrayContains(*pList, pInstance)))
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

int32_t OvSgParticleForceBase::GetGroupId() const
{
    if (int32_t(GlobalAffectorGroupIdOverride) >= 0)
        return int32_t(GlobalAffectorGroupIdOverride);
    const auto* pDef = dynamic_cast<const OvDefParticleForceBase*>(m_pDefinition);
    return pDef ? int32_t(pDef->GlobalAffectorGroupId) : 0;
}

OvSgParticleForceBase::~OvSgParticleForceBase()
{
    LeaveLists(this, m_pSystem, &OvSgParticleSystemNode::m_LocalForces, &OvParticleManager::m_GlobalForces);
}

OvSgParticleAttributeVolumeBase::~OvSgParticleAttributeVolumeBase()
{
    LeaveLists(this, nullptr, nullptr, &OvParticleManager::m_GlobalAttributeVolumes);
}

OvSgParticleCollBase::~OvSgParticleCollBase()
{
    LeaveLists(this, m_pSystem, &OvSgParticleSystemNode::m_LocalCollisions, &OvParticleManager::m_GlobalCollisions);
}

OvSgParticleAntiCollisionBase::~OvSgParticleAntiCollisionBase()
{
    LeaveLists(this, m_pSystem, &OvSgParticleSystemNode::m_LocalAntiCollisions,
               &OvParticleManager::m_GlobalAntiCollisions);
}

OvSgNode* OvDefParticleForceBase::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                 int bWithChildren)
{
    return CreateAffector<OvSgParticleForceBase>(this, uiId, pcName, pParent, bWithChildren,
                                                 &OvSgParticleSystemNode::m_LocalForces,
                                                 &OvParticleManager::m_GlobalForces, true);
}

OvSgNode* OvDefParticleAttributeVolumeBase::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                           int bWithChildren)
{
    return CreateAffector<OvSgParticleAttributeVolumeBase>(this, uiId, pcName, pParent, bWithChildren, nullptr,
                                                           &OvParticleManager::m_GlobalAttributeVolumes, false);
}

OvSgNode* OvDefParticleCollBase::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                int bWithChildren)
{
    return CreateAffector<OvSgParticleCollBase>(this, uiId, pcName, pParent, bWithChildren,
                                                &OvSgParticleSystemNode::m_LocalCollisions,
                                                &OvParticleManager::m_GlobalCollisions, false);
}

OvSgNode* OvDefParticleAntiCollisionBase::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                         int bWithChildren)
{
    return CreateAffector<OvSgParticleAntiCollisionBase>(this, uiId, pcName, pParent, bWithChildren,
                                                         &OvSgParticleSystemNode::m_LocalAntiCollisions,
                                                         &OvParticleManager::m_GlobalAntiCollisions, false);
}

void OvForgetParticleAffectorOwners(OvSgParticleSystemNode* pSystem)
{
    ForgetOwner<OvSgParticleForceBase>(pSystem->m_LocalForces);
    ForgetOwner<OvSgParticleCollBase>(pSystem->m_LocalCollisions);
    ForgetOwner<OvSgParticleAntiCollisionBase>(pSystem->m_LocalAntiCollisions);
}
