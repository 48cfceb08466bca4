#include "fx/vparticle/OvSgVParticleSystemNode.h"

#include <strings.h>

#include "core/OV_RTTI.h"
#include "fx/vparticle/OvSgVParticleStyleBase.h"
#include "core/OvDefTransformNode.h"
#include "fx/vparticle/OvVParticleEmitter.h"
#include "fx/vparticle/OvVParticleForce.h"
#include "fx/vparticle/OvVParticleManager.h"
#include "fx/vparticle/OvVParticleTypeContainerBase.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvClockManager.h"

namespace
{
int32_t AddOnce(OvPtrArray& rList, void* pItem)
{
    for (uint32_t i = 0; i < rList.GetCount(); ++i)
    {
        if (rList.Get(i) == pItem)
            return int32_t(i);
    }
    const uint32_t uiIndex = rList.GetCount();
    return rList.Append(pItem) ? int32_t(uiIndex) : -1;
}

void RemoveOnce(OvPtrArray& rList, const void* pItem)
{
    for (uint32_t i = 0; i < rList.GetCount(); ++i)
    {
        if (rList.Get(i) == pItem)
        {
            rList.RemoveAt(i);
            return;
        }
    }
}

// Two materials key one container when they are one node or carry one name,
// whatever its letter case. A name that merely contains the other does not
// match: "FireSmoke" particles must not be drawn with "Fire".
bool SameMaterial(const OvDefMaterialNode* pHeld, const OvDefMaterialNode* pWanted)
{
    if (pHeld == pWanted)
        return true;
    const char* pcHeld = pHeld ? pHeld->GetNameOrDefault() : "NoName";
    const char* pcWanted = pWanted ? pWanted->GetNameOrDefault() : "NoName";
    return pcHeld[0] != '\0' && ::strcasecmp(pcHeld, pcWanted) == 0;
}
}  // namespace

OvSgVParticleSystemNode* OvFindVParticleSystem(OvSgNode* pParent)
{
    if (!pParent)
        return nullptr;
    if (pParent->IsKindOf(&OvSgVParticleSystemNode::s_Rtti))
        return static_cast<OvSgVParticleSystemNode*>(pParent);
    return static_cast<OvSgVParticleSystemNode*>(OvSgNode::FindParentOfClass(pParent, &OvSgVParticleSystemNode::s_Rtti));
}

OvSgNode* OvInstantiateVParticleTransform(OvDefTransformNode* pDef, OvSgTransformNode* pInstance, uint32_t uiId,
                                          const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    pDef->Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    pDef->InitInstance(pInstance, pDef->m_iAnimatorControlChannelIndex);
    pInstance->AddRef();
    return pInstance;
}

OvSgVParticleSystemNode::~OvSgVParticleSystemNode()
{
    ReleaseRuntimeData();
}

void OvSgVParticleSystemNode::DeleteRuntimeData()
{
    ReleaseRuntimeData();
    OvSgTransformNode::DeleteRuntimeData();
}

void OvSgVParticleSystemNode::ReleaseRuntimeData()
{
    for (uint32_t e = 0; e < m_Emitters.GetCount(); ++e)
    {
        OvSgVParticleEmitterNode* pEmitter = GetEmitter(e);
        while (pEmitter->m_Styles.GetCount() != 0)
        {
            const uint32_t uiBefore = pEmitter->m_Styles.GetCount();
            pEmitter->GetStyle(uiBefore - 1)->DetachFromEmitter();
            if (pEmitter->m_Styles.GetCount() == uiBefore)
                pEmitter->m_Styles.RemoveAt(uiBefore - 1);
        }
        pEmitter->m_pSystem = nullptr;
    }
    for (uint32_t f = 0; f < m_Forces.GetCount(); ++f)
        GetForce(f)->m_pSystem = nullptr;
    GrowArrayFree(&m_Emitters);
    GrowArrayFree(&m_Forces);
    for (uint32_t r = 0; r < m_uiRowCount; ++r)
    {
        OvPtrArray& rRow = m_pRows[r];
        for (uint32_t i = 0; i < rRow.GetCount(); ++i)
        {
            auto* pContainer = static_cast<OvVParticleTypeContainerBase*>(rRow.Get(i));
            pContainer->Detach();
            delete pContainer;
        }
        GrowArrayFree(&rRow);
    }
    delete[] m_pRows;
    m_pRows = nullptr;
    m_uiRowCount = 0;
}

int32_t OvSgVParticleSystemNode::AddEmitter(OvSgVParticleEmitterNode* pEmitter)
{
    return AddOnce(m_Emitters, pEmitter);
}

int32_t OvSgVParticleSystemNode::AddForce(OvSgVParticleForceBase* pForce)
{
    return AddOnce(m_Forces, pForce);
}

void OvSgVParticleSystemNode::RemoveEmitter(OvSgVParticleEmitterNode* pEmitter)
{
    RemoveOnce(m_Emitters, pEmitter);
}

void OvSgVParticleSystemNode::RemoveForce(OvSgVParticleForceBase* pForce)
{
    RemoveOnce(m_Forces, pForce);
}

OvVParticleTypeContainerBase* OvSgVParticleSystemNode::FindTypeContainer(uint32_t uiRow,
                                                                         const OvDefMaterialNode* pMaterial) const
{
    const OvPtrArray* pRow = GetRow(uiRow);
    if (!pRow)
        return nullptr;
    for (uint32_t i = 0; i < pRow->GetCount(); ++i)
    {
        auto* pContainer = static_cast<OvVParticleTypeContainerBase*>(pRow->Get(i));
        if (SameMaterial(pContainer->m_pMaterial, pMaterial))
            return pContainer;
    }
    return nullptr;
}

OvVParticleTypeContainerBase* OvSgVParticleSystemNode::GetTypeContainer(uint32_t uiRow, OvDefMaterialNode* pMaterial)
{
    if (uiRow >= m_uiRowCount)
        return nullptr;
    if (OvVParticleTypeContainerBase* pFound = FindTypeContainer(uiRow, pMaterial))
        return pFound;
    auto* pPrototype = static_cast<OvVParticleTypeContainerBase*>(OvGetVParticleContainerRegistry().Get(uiRow));
    OvVParticleTypeContainerBase* pContainer = pPrototype ? pPrototype->CreateNew() : nullptr;
    if (!pContainer)
        return nullptr;
    pContainer->Attach(this, pMaterial);
    if (!m_pRows[uiRow].Append(static_cast<void*>(pContainer)))
    {
        pContainer->Detach();
        delete pContainer;
        return nullptr;
    }
    return pContainer;
}

void OvSgVParticleSystemNode::SetRowCount(uint32_t uiRows)
{
    if (m_pRows)
        return;
    m_pRows = new OvPtrArray[uiRows == 0 ? 1 : uiRows];
    for (uint32_t r = 0; r < uiRows; ++r)
        GrowArrayInit(&m_pRows[r]);
    m_uiRowCount = uiRows;
}

void OvSgVParticleSystemNode::Update()
{
    constexpr uint32_t RUNNING = Bnf_Enabled | Bnf_ActiveUpdate;
    if ((m_uiBaseFlags & RUNNING) != RUNNING)
        return;
    if (const OvClockManager* pClock = OvClockManager::Get(); pClock && pClock->IsFrozen())
        return;
    if (OvWindowManagerBase* pWindows = OvVParticleWindowManager())
        pWindows->AppendLateUpdate(this);
}

void OvSgVParticleSystemNode::LateUpdate()
{
    const OvClockManager* pClock = OvClockManager::Get();
    const float fTimeStep = pClock ? pClock->m_fFrameTime : 0.0f;
    for (uint32_t r = 0; r < m_uiRowCount; ++r)
    {
        for (uint32_t i = 0; i < m_pRows[r].GetCount(); ++i)
        {
            auto* pContainer = static_cast<OvVParticleTypeContainerBase*>(m_pRows[r].Get(i));
            for (uint32_t f = 0; f < m_Forces.GetCount(); ++f)
                pContainer->ApplyForce(GetForce(f), fTimeStep);
            pContainer->Update(fTimeStep);
        }
    }
}

void OvSgVParticleSystemNode::Render()
{
    if (const OvWindowManagerBase* pWindows = OvVParticleWindowManager())
    {
        if (const OvSgWindowNodeBase* pWindow = pWindows->GetCurrentWindowNode())
        {
            if ((pWindow->m_uiFlags & OV_WINDOW_SHADOW_MAP) || (pWindow->m_uiBaseFlags & OV_WINDOW_BASE_OFFSCREEN))
                return;
        }
    }
    for (uint32_t r = 0; r < m_uiRowCount; ++r)
        for (uint32_t i = 0; i < m_pRows[r].GetCount(); ++i)
            static_cast<OvVParticleTypeContainerBase*>(m_pRows[r].Get(i))->BuildGeometry();
}
