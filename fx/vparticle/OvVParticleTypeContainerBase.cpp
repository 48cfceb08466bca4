/*
 * Keeps the registry of container prototypes and the shared part of a container's life: binding to
 * a system, leaving it, and finding the pool for a style. Attach stores the system before entering
 * the manager's list, and Detach leaves that list before clearing the pointer.
 */
#include "fx/vparticle/OvVParticleTypeContainerBase.h"

#include "fx/vparticle/OvDefVParticleStyleBase.h"
#include "fx/vparticle/OvSgVParticleStyleBase.h"
#include "fx/vparticle/OvVParticleManager.h"
#include "render/gl/OvDefMaterialNode.h"

OvPtrArray& OvGetVParticleContainerRegistry()
{
    // Built on the first call, so a prototype constructed during static initialisation finds a
    // ready list whatever the order of the source files.
    static OvPtrArray s_Registry = [] {
        OvPtrArray registry;
        GrowArrayInit(&registry);
        return registry;
    }();
    return s_Registry;
}

void OvRegisterVParticleContainer(OvVParticleTypeContainerBase* pPrototype, int32_t& riTypeIndex)
{
    // Constructors call this for each object, so only the first of a class gets in. If Append
    // fails, the index stays -1 and the next object tries again.
    if (riTypeIndex != -1)
        return;
    OvPtrArray& rRegistry = OvGetVParticleContainerRegistry();
    const uint32_t uiIndex = rRegistry.GetCount();
    if (rRegistry.Append(static_cast<void*>(pPrototype)))
        riTypeIndex = int32_t(uiIndex);
}

OvVParticleTypeContainerBase::OvVParticleTypeContainerBase()
{
    GrowArrayInit(&m_Pools);
}

OvVParticleTypeContainerBase::~OvVParticleTypeContainerBase()
{
    OvNodeBase::Release(m_pMaterial);
    m_pMaterial = nullptr;
    GrowArrayFree(&m_Pools);
}

int OvVParticleTypeContainerBase::Attach(OvSgVParticleSystemNode* pSystem, OvDefMaterialNode* pMaterial)
{
    m_pSystem = pSystem;
    if (pMaterial)
        SetMaterial(pMaterial);
    if (OvVParticleManager* pManager = OvVParticleManager::Get())
        pManager->AddTypeContainer(this);
    return 1;
}

void OvVParticleTypeContainerBase::Detach()
{
    if (OvVParticleManager* pManager = OvVParticleManager::Get())
        pManager->RemoveTypeContainer(this);
    m_pSystem = nullptr;
}

int32_t OvVParticleTypeContainerBase::FindOrCreatePool(OvSgVParticleStyleBase* pStyle)
{
    OvDefNode* pDefinition = pStyle->GetDefinition();
    int32_t iMatch = -1;
    for (uint32_t i = 0; i < m_Pools.GetCount(); ++i)
    {
        OvVParticlePoolBase* pPool = GetPool(i);
        if (static_cast<OvDefNode*>(pPool->GetDefinition()) == pDefinition)
            iMatch = int32_t(i);
        // Tested after the match, so a style already using the matching pool gets its index back
        // without being appended twice.
        if (pPool->HasUser(pStyle))
            return iMatch;
    }
    if (iMatch >= 0)
    {
        GetPool(uint32_t(iMatch))->m_Users.Append(static_cast<void*>(pStyle));
        return iMatch;
    }
    OvVParticlePoolBase* pPool = CreatePool();
    if (!pPool)
        return -1;
    const uint32_t uiIndex = m_Pools.GetCount();
    if (!m_Pools.Append(static_cast<void*>(pPool)))
    {
        delete pPool;
        return -1;
    }
    pPool->SetDefinition(dynamic_cast<OvDefVParticleStyleBase*>(pDefinition));
    pPool->m_Users.Append(static_cast<void*>(pStyle));
    // Init runs last, when the pool already has its definition and first user.
    pPool->Init();
    return int32_t(uiIndex);
}
