#pragma once
// What the V-particle tests share: the particle tests' scene with materials and
// styles whose material the test sets.
#include <gtest/gtest.h>

#include "OvParticleTestSupport.h"
#include "fx/vparticle/OvDefVParticleStyleStandard.h"
#include "fx/vparticle/OvSgVParticleStyleStandard.h"
#include "fx/vparticle/OvVParticleManager.h"
#include "render/gl/OvDefMaterialNode.h"

namespace vptest
{
// A standard style instance whose material is the test's (no reference held).
class MaterialStyle : public OvSgVParticleStyleStandard
{
public:
    OvDefMaterialNode* GetMaterial() const override { return m_pMaterial; }
    int32_t GetTypeIndex() const override { return m_iTypeIndex; }
    OvDefMaterialNode* m_pMaterial = nullptr;
    int32_t m_iTypeIndex = 0;
};

// The particle tests' scene (definitions and instances let go at the end),
// with materials and material styles, draining the V-particle manager too.
class Scene : public fxtest::Scene
{
public:
    using fxtest::Scene::Scene;
    ~Scene()
    {
        Clear();
        // A system's batch entities keep it alive: its runtime data go first,
        // as at shutdown.
        if (OvVParticleManager* pManager = OvVParticleManager::Get())
        {
            for (OvSgNode* pNode = pManager->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
                pNode->DeleteRuntimeData();
        }
        OvDrainListedNodes(m_Flush, {OvVParticleManager::Get()});
        m_Flush();
    }

    OvDefMaterialNode* Material(const char* pcName)
    {
        auto* pMaterial = new OvDefMaterialNode;
        pMaterial->AddRef();
        if (pcName)
            pMaterial->SetName(pcName);
        m_Held.push_back(pMaterial);
        return pMaterial;
    }

    // A material style of the definition under the parent (a root when null), held.
    MaterialStyle* Style(OvDefNode* pDef, const char* pcName, OvSgNode* pParent, OvDefMaterialNode* pMaterial)
    {
        auto* pStyle = new MaterialStyle;
        pStyle->m_pMaterial = pMaterial;
        pDef->Instantiate(pStyle, 0, pcName, pParent, 0, 1);
        pStyle->AddRef();
        m_Held.push_back(pStyle);
        if (!pParent)
            m_Roots.push_back(pStyle);
        pStyle->m_uiBaseFlags &= ~Bnf_ResetPending;
        return pStyle;
    }
};
}  // namespace vptest
