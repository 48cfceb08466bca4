/*
 * Keeps the process-wide hooks for making materials and drawing blits, and the simple material
 * node made when no factory is installed.
 */
#include "render/OvBlitManagerStandIns.h"

namespace
{
OvRuntimeMaterialFactory g_MaterialFactory;
OvBlitBackEnd* g_pBlitBackEnd = nullptr;
}  // namespace

void OvMaterialStandInNode::SetStageTexture(uint32_t uiStage, OvNodeBase* pTexture)
{
    if (m_Stages.size() <= uiStage)
        m_Stages.resize(uiStage + 1, nullptr);
    // Counting the new texture first keeps it alive when the stage already holds its last
    // reference.
    if (pTexture)
        pTexture->AddRef();
    OvNodeBase* pOld = m_Stages[uiStage];
    m_Stages[uiStage] = pTexture;
    OvNodeBase::Release(pOld);
}

void OvMaterialStandInNode::ReleaseStages()
{
    // Swapping first leaves the node without stages before a release can run other code.
    std::vector<OvNodeBase*> stages;
    stages.swap(m_Stages);
    for (OvNodeBase* pTexture : stages)
        OvNodeBase::Release(pTexture);
}

void OvSetRuntimeMaterialFactory(OvRuntimeMaterialFactory factory)
{
    g_MaterialFactory = std::move(factory);
}

OvNodeBase* OvCreateRuntimeMaterial()
{
    if (g_MaterialFactory)
        return g_MaterialFactory();
    OvNodeBase* pMaterial = new OvMaterialStandInNode;
    // Gives the caller its one reference, as a factory must.
    pMaterial->AddRef();
    return pMaterial;
}

OvBlitBackEnd* OvGetBlitBackEnd()
{
    return g_pBlitBackEnd;
}

void OvSetBlitBackEnd(OvBlitBackEnd* pBackEnd)
{
    g_pBlitBackEnd = pBackEnd;
}

OvBlitExtentStandIn& OvGetBlitExtentStandIn()
{
    static OvBlitExtentStandIn s_Extent;
    return s_Extent;
}
