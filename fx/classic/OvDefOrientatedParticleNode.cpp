/*
 * Declares the spawn-definition name, start-rotation bounds and angular-velocity bounds, and keeps
 * the definition that the name leads to. The lookup result is cached in m_pSpawnDef together with
 * a render-node flag, and both change together. Reset drops the cache before resolving again,
 * while runtime-data deletion and the destructor only drop it.
 */
#include "fx/classic/OvDefOrientatedParticleNode.h"

#include <string>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttributeDeclarer.h"
#include "fx/classic/OvSgOrientatedParticleNode.h"

OvDefOrientatedParticleNode::~OvDefOrientatedParticleNode()
{
    ForgetSpawnDef();
}

void OvDefOrientatedParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("SpawnDefUid", ATTR_TYPE_STRING, &SpawnDefUid);
    // Each bound is saved whole; its components are shown one by one.
    const auto bound = [&decl](const char* pcName, const char* pcView, OvVector4& rBound) {
        // The whole vector is the saved form. The four floats point into the same memory, so they
        // are marked not saved and the value is stored once.
        decl.Add(pcName, ATTR_TYPE_VECTOR4 | ATTR_EDITOR_HINT, &rBound);
        float* apfComponent[4] = {&rBound.x, &rBound.y, &rBound.z, &rBound.w};
        // The fourth suffix is A for the angle, so w of the minimum appears as
        // "StartOriAxisAngMinA".
        const char acSuffix[4] = {'X', 'Y', 'Z', 'A'};
        for (int i = 0; i < 4; ++i)
        {
            const std::string name = std::string(pcView) + acSuffix[i];
            decl.Add(name.c_str(), ATTR_TYPE_F32 | ATTR_NOT_SAVED, apfComponent[i]);
        }
    };
    bound("m_startOriAxisAngMin", "StartOriAxisAngMin", m_startOriAxisAngMin);
    bound("m_startOriAxisAngMax", "StartOriAxisAngMax", m_startOriAxisAngMax);
    decl.Add("AngVelMin", ATTR_TYPE_VECTOR4, &AngVelMin);
    decl.Add("AngVelMax", ATTR_TYPE_VECTOR4, &AngVelMax);
}

int OvDefOrientatedParticleNode::Reset(OvMessage* pMessage)
{
    OvDefBasicParticleNode::Reset(pMessage);
    // Forgetting must come first: ResolveSpawnDef returns at once while a definition is held, so a
    // changed SpawnDefUid would otherwise have no effect.
    ForgetSpawnDef();
    ResolveSpawnDef();
    return 1;
}

void OvDefOrientatedParticleNode::DeleteRuntimeData()
{
    ForgetSpawnDef();
    OvDefBasicParticleNode::DeleteRuntimeData();
}

OvSgNode* OvDefOrientatedParticleNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                      int bWithChildren)
{
    return InstantiateType(new OvSgOrientatedParticleNode, uiId, pcName, pParent, bWithChildren);
}

void OvDefOrientatedParticleNode::ResolveSpawnDef()
{
    if (m_pSpawnDef || SpawnDefUid.IsEmpty())
        return;
    OvApplicationInterface* pApp = OvGetApplication();
    OvNodeBase* pFound = pApp ? pApp->FindNodeByName(SpawnDefUid.GetCString()) : nullptr;
    // The search's reference becomes the definition's.
    if (auto* pDef = dynamic_cast<OvDefNode*>(pFound))
    {
        m_pSpawnDef = pDef;
        m_bSpawnDefIsRender = pDef->IsKindOf(&OvDefRenderNode::s_Rtti);
        return;
    }
    // A node that is no definition is not kept, so the reference from the search is given back
    // here.
    OvNodeBase::Release(pFound);
}

void OvDefOrientatedParticleNode::ForgetSpawnDef()
{
    // The members are cleared before the release, so code that runs during it finds no pointer to
    // the old definition.
    OvNodeBase* pOld = m_pSpawnDef;
    m_pSpawnDef = nullptr;
    m_bSpawnDefIsRender = false;
    OvNodeBase::Release(pOld);
}
