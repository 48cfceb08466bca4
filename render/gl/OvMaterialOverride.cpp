/*
 * Keeps every live override in a doubly linked list, so that one call can make them all drop their
 * held shaders. Construction and destruction maintain the list and its count, while SetMaterial
 * manages the one reference on the base material.
 */
#include "render/gl/OvMaterialOverride.h"

#include "core/OvNodeBase.h"
#include "render/gl/OvDefMaterialNode.h"

namespace
{
OvMaterialOverride* g_pLiveOverrides = nullptr;
uint32_t g_uiLiveOverrides = 0;
}  // namespace

OvMaterialOverride::OvMaterialOverride(OvDefMaterialNode* pMaterial)
{
    SetMaterial(pMaterial);
    m_pNextLive = g_pLiveOverrides;
    if (g_pLiveOverrides)
        g_pLiveOverrides->m_pPrevLive = this;
    g_pLiveOverrides = this;
    ++g_uiLiveOverrides;
}

OvMaterialOverride::~OvMaterialOverride()
{
    // Without a previous entry this override is the head, so the head itself must move on.
    if (m_pPrevLive)
        m_pPrevLive->m_pNextLive = m_pNextLive;
    else
        g_pLiveOverrides = m_pNextLive;
    if (m_pNextLive)
        m_pNextLive->m_pPrevLive = m_pPrevLive;
    --g_uiLiveOverrides;
    SetMaterial(nullptr);
}

void OvMaterialOverride::SetMaterial(OvDefMaterialNode* pMaterial)
{
    // Setting the same material again keeps the held shader and raises no change flag.
    if (pMaterial == m_pMaterial)
        return;
    if (pMaterial)
        pMaterial->AddRef();
    OvDefMaterialNode* pOld = m_pMaterial;
    m_pMaterial = pMaterial;
    OvNodeBase::Release(pOld);
    // The held shader was chosen for the old material, so it is dropped and the override marked as
    // changed.
    m_pShader = nullptr;
    m_uiFlags |= OV_OVERRIDE_CHANGED;
}

void OvMaterialOverride::ForgetAllShaders()
{
    for (OvMaterialOverride* p = g_pLiveOverrides; p; p = p->m_pNextLive)
        p->m_pShader = nullptr;
}

uint32_t OvMaterialOverride::GetLiveCount()
{
    return g_uiLiveOverrides;
}
