#pragma once
// What the V-particle tests share: a scene of definitions and instances made by
// a test and let go at its end, and a standard style whose material the test sets.
#include <gtest/gtest.h>

#include <vector>

#include "core/OvTestApplication.h"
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

// Definitions and instances made by a test, let go at the end: instances are
// taken out of the tree, every reference the test holds is released and the
// V-particle manager's lists are drained.
class Scene
{
public:
    explicit Scene(OvTestApplication& rApp) : m_rApp(rApp) {}
    ~Scene()
    {
        for (OvSgNode* pRoot : m_Roots)
            pRoot->RemoveFromTree(1, 0);
        for (OvNodeBase* pNode : m_Held)
            OvNodeBase::Release(pNode);
        OvDrainListedNodes([this] { m_rApp.FlushDeferred(); }, {OvVParticleManager::Get()});
        m_rApp.FlushDeferred();
    }

    template <class T>
    T* Def(const char* pcName)
    {
        T* pDef = new T;
        pDef->AddRef();
        pDef->SetName(pcName);
        m_Held.push_back(pDef);
        return pDef;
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

    // An instance of the definition under the parent (a root when null), held.
    template <class T = OvSgNode>
    T* Make(OvDefNode* pDef, const char* pcName, OvSgNode* pParent = nullptr)
    {
        return Keep<T>(pDef->CreateInstance(0, pcName, pParent, 0), pParent);
    }

    // A material style of the definition under the parent.
    MaterialStyle* Style(OvDefNode* pDef, const char* pcName, OvSgNode* pParent, OvDefMaterialNode* pMaterial)
    {
        auto* pStyle = new MaterialStyle;
        pStyle->m_pMaterial = pMaterial;
        pDef->Instantiate(pStyle, 0, pcName, pParent, 0, 1);
        pStyle->AddRef();
        return Keep<MaterialStyle>(pStyle, pParent);
    }

    template <class T>
    T* Keep(OvSgNode* pNode, OvSgNode* pParent)
    {
        m_Held.push_back(pNode);
        if (!pParent)
            m_Roots.push_back(pNode);
        pNode->m_uiBaseFlags &= ~Bnf_ResetPending;
        return static_cast<T*>(pNode);
    }

    OvTestApplication& m_rApp;
    std::vector<OvNodeBase*> m_Held;
    std::vector<OvSgNode*> m_Roots;
};
}  // namespace vptest
