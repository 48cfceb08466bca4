#include "fx/vparticle/OvVParticleTypeContainerStandard.h"

#include "core/OvNodeBase.h"
#include "fx/vparticle/OvSgVParticleStyleBase.h"
#include "fx/vparticle/OvVParticlePoolStandard.h"
#include "render/gl/OvDefMaterialNode.h"

int32_t OvVParticleTypeContainerStandard::s_iTypeIndex = -1;

OvVParticleTypeContainerStandard::OvVParticleTypeContainerStandard()
{
    OvRegisterVParticleContainer(this, s_iTypeIndex);
}

OvVParticleTypeContainerStandard::~OvVParticleTypeContainerStandard()
{
    m_aBatches[0].Clear();
    m_aBatches[1].Clear();
}

OvVParticlePoolStandard* OvVParticleTypeContainerStandard::GetStandardPool(uint32_t uiPool) const
{
    return static_cast<OvVParticlePoolStandard*>(GetPool(uiPool));
}

OvVParticleRow* OvVParticleTypeContainerStandard::GetPositionStream(uint32_t uiPool)
{
    OvVParticlePoolStandard* pPool = GetStandardPool(uiPool);
    return pPool ? pPool->GetStream(OV_VSTREAM_POSITION) : nullptr;
}

OvVParticleRow* OvVParticleTypeContainerStandard::GetVelocityStream(uint32_t uiPool)
{
    OvVParticlePoolStandard* pPool = GetStandardPool(uiPool);
    return pPool ? pPool->GetStream(OV_VSTREAM_VELOCITY) : nullptr;
}

int OvVParticleTypeContainerStandard::Reset()
{
    for (uint32_t i = 0; i < GetPoolCount(); ++i)
        GetPool(i)->Clear();
    m_aBatches[0].Clear();
    m_aBatches[1].Clear();
    return 1;
}

void OvVParticleTypeContainerStandard::EnsureBatchesFor(uint32_t uiParticles)
{
    const uint32_t uiNeeded = uiParticles / OV_VPARTICLES_PER_BATCH + 1;
    while (m_aBatches[0].GetBatchCount() < uiNeeded)
        m_aBatches[0].AddBatch();
}

void OvVParticleTypeContainerStandard::Reserve(uint32_t uiCount)
{
    for (uint32_t i = 0; i < GetPoolCount(); ++i)
        GetStandardPool(i)->Reserve(uiCount);
    EnsureBatchesFor(uiCount);
}

uint32_t OvVParticleTypeContainerStandard::GetTotalCount()
{
    uint32_t uiTotal = 0;
    for (uint32_t i = 0; i < GetPoolCount(); ++i)
        uiTotal += GetPool(i)->GetCount();
    return uiTotal;
}

uint32_t OvVParticleTypeContainerStandard::GetCount(uint32_t uiPool)
{
    OvVParticlePoolBase* pPool = GetPool(uiPool);
    return pPool ? pPool->GetCount() : 0;
}

uint32_t OvVParticleTypeContainerStandard::AllocateParticles(uint32_t uiPool, uint32_t uiCount, uint32_t* puiFirst)
{
    OvVParticlePoolBase* pPool = GetPool(uiPool);
    if (!pPool)
        return 0;
    const uint32_t uiLast = pPool->Allocate(uiCount, puiFirst);
    EnsureBatchesFor(GetTotalCount());
    return uiLast;
}

void OvVParticleTypeContainerStandard::RemoveParticle(uint32_t uiPool, uint32_t uiIndex)
{
    if (OvVParticlePoolBase* pPool = GetPool(uiPool))
        pPool->Remove(uiIndex);
}

void OvVParticleTypeContainerStandard::Detach()
{
    for (uint32_t i = 0; i < GetPoolCount(); ++i)
    {
        OvVParticlePoolBase* pPool = GetPool(i);
        // Each user leaves the list before it is told to forget the container.
        while (pPool->m_Users.GetCount() != 0)
        {
            OvSgVParticleStyleBase* pUser = pPool->GetUser(pPool->m_Users.GetCount() - 1);
            pPool->m_Users.RemoveAt(pPool->m_Users.GetCount() - 1);
            pUser->ForgetTypeContainer(this);
        }
        pPool->Release();
        delete pPool;
    }
    GrowArrayFree(&m_Pools);
    m_aBatches[0].Clear();
    m_aBatches[1].Clear();
    // STAND-IN until the batch binding is built: the material is let go with the
    // container rather than taken out of its definition tree here.
    OvVParticleTypeContainerBase::Detach();
}

void OvVParticleTypeContainerStandard::ApplyForce(OvSgVParticleForceBase* pForce, float fTimeStep)
{
    for (uint32_t i = 0; i < GetPoolCount(); ++i)
        GetPool(i)->ApplyForce(pForce, fTimeStep);
}

void OvVParticleTypeContainerStandard::SetMaterial(OvDefMaterialNode* pMaterial)
{
    if (pMaterial)
        pMaterial->AddRef();
    OvNodeBase::Release(m_pMaterial);
    m_pMaterial = pMaterial;
}

OvVParticlePoolBase* OvVParticleTypeContainerStandard::CreatePool()
{
    return new OvVParticlePoolStandard;
}
