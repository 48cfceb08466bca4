/*
 * Manages what a Static particle is drawn with, above all its cached material and the render list
 * that follows from it. GetMaterial fills the cache on demand and updates the default list;
 * AssignMaterial replaces the cache, and Reset, DeleteRuntimeData and the destructor empty it
 * through ReleaseMaterial. The cache holds one reference of its own, separate from the one
 * GetMaterial hands to each caller.
 */
#include "fx/OvDefStaticParticleNode.h"

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "fx/OvSgStaticParticleNode.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"

// A null material counts as not blooming, so callers may pass a failed lookup directly.
bool OvParticleMaterialBlooms(const OvDefMaterialNode* pMaterial)
{
    return pMaterial && (pMaterial->m_BasicState_m_uiState1 & OV_MS1_BLOOM) != 0;
}

OvDefStaticParticleNode::~OvDefStaticParticleNode()
{
    ReleaseMaterial();
}

void OvDefStaticParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    const uint32_t uiFlag = 0x405u;
    decl.Add("LockRandColComp", uiFlag, &LockRandColComp);
    decl.Add("FadeColoursOverLifetime", uiFlag, &FadeColoursOverLifetime);
    decl.Add("ColBase", ATTR_TYPE_FRGBA, &ColBase);
    // This is the same float that ColBase already covers, exposed separately for editing; it is
    // marked as not saved so that alpha is not stored twice. ColRandA works the same way.
    decl.Add("ColBaseA", ATTR_NOT_SAVED | ATTR_TYPE_F32, &ColBase.a);
    decl.Add("ColRand", ATTR_TYPE_FRGBA, &ColRand);
    decl.Add("ColRandA", ATTR_NOT_SAVED | ATTR_TYPE_F32, &ColRand.a);
    decl.Add("LockRandScaleAxes", uiFlag, &LockRandScaleAxes);
    decl.Add("SclMin", ATTR_TYPE_VECTOR3, &SclMin);
    decl.Add("SclMax", ATTR_TYPE_VECTOR3, &SclMax);
    decl.Add("AnimTexDim", ATTR_TYPE_U32, &AnimTexDim);
    decl.Add("TileAsTexture", uiFlag, &TileAsTexture);
    decl.Add("TileToUse", ATTR_TYPE_S32, &TileToUse);
    decl.Add("FlipU", uiFlag, &FlipU);
    decl.Add("FlipV", uiFlag, &FlipV);
    decl.Add("RandomiseU", uiFlag, &RandomiseU);
    decl.Add("RandomiseV", uiFlag, &RandomiseV);
    decl.Add("AnimTexLoops", ATTR_TYPE_F32, &AnimTexLoops);
    decl.Add("AnimTexLoopsAsFps", uiFlag, &AnimTexLoopsAsFps);
    decl.Add("MaterialUIDName", ATTR_TYPE_STRING, &MaterialUIDName);
    if (OvAttribute* pAttribute = decl.Add("RenderListOverride", 0x705u, &RenderListOverride))
    {
        for (const char* pcText : OV_PARTICLE_RENDER_LIST_TEXTS)
            pAttribute->m_EnumNames.Add(OvString(pcText));
    }
}

void OvDefStaticParticleNode::ReleaseMaterial()
{
    // The field is cleared before the release, so nothing reached from Release can see a pointer
    // to a material that may be gone.
    OvDefMaterialNode* pMaterial = m_pMaterial;
    m_pMaterial = nullptr;
    OvNodeBase::Release(pMaterial);
}

int OvDefStaticParticleNode::Reset(OvMessage* pMessage)
{
    ReleaseMaterial();
    // This must come before GetMaterial, which leaves a non-negative list alone unless the
    // material blooms. Otherwise list 1 from an earlier blooming material would stay after a
    // change to a plain one.
    m_iDefaultRenderList = OV_PARTICLE_DEFAULT_RENDER_LIST;
    // Called to refill the cache and the default list; the caller's reference it returns is
    // dropped at once, leaving the cache's own.
    OvNodeBase::Release(GetMaterial());
    m_uiBaseFlags |= Bnf_ResetPending;
    return 1;
}

void OvDefStaticParticleNode::DeleteRuntimeData()
{
    ReleaseMaterial();
    OvDefParticleNodeBase::DeleteRuntimeData();
}

OvSgNode* OvDefStaticParticleNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                  int bWithChildren)
{
    return InstantiateType(new OvSgStaticParticleNode, uiId, pcName, pParent, bWithChildren);
}

void OvDefStaticParticleNode::AssignMaterial(OvNodeBase* pNode)
{
    if (!pNode || !pNode->IsKindOf(&OvDefMaterialNode::s_Rtti))
        return;
    // The new reference is taken before the old one is dropped, so assigning the material already
    // cached cannot destroy it in between.
    pNode->AddRef();
    ReleaseMaterial();
    m_pMaterial = static_cast<OvDefMaterialNode*>(pNode);
    MaterialUIDName = pNode->GetNameOrDefault();
}

OvDefMaterialNode* OvDefStaticParticleNode::GetMaterial()
{
    if (!m_pMaterial)
    {
        // No AddRef follows here, unlike the two fallbacks below: the result is treated as already
        // carrying the reference the cache keeps.
        if (!MaterialUIDName.IsEmpty())
            m_pMaterial = OvFindMaterialByName(MaterialUIDName.GetCString());
        OvNodeBase* pAssociated = GetAssociatedNode();
        if (!m_pMaterial && pAssociated && pAssociated->IsKindOf(&OvDefMaterialNode::s_Rtti))
        {
            pAssociated->AddRef();
            m_pMaterial = static_cast<OvDefMaterialNode*>(pAssociated);
        }
        OvMaterialManager* pMaterials = OvMaterialManager::Get();
        if (!m_pMaterial && pMaterials && pMaterials->GetDefaultMaterial())
        {
            m_pMaterial = pMaterials->GetDefaultMaterial();
            m_pMaterial->AddRef();
        }
    }
    // Runs on every call, also with a cached material, so a bloom flag switched on later is picked
    // up. Switching it off does not restore list 4; that takes a Reset.
    if (OvParticleMaterialBlooms(m_pMaterial))
        m_iDefaultRenderList = OV_PARTICLE_BLOOM_RENDER_LIST;
    else if (m_iDefaultRenderList < 0)
        m_iDefaultRenderList = OV_PARTICLE_DEFAULT_RENDER_LIST;
    // This second reference belongs to the caller, who must release it.
    if (m_pMaterial)
        m_pMaterial->AddRef();
    return m_pMaterial;
}

uint32_t OvDefStaticParticleNode::GetListCode(const OvDefMaterialNode* pMaterial) const
{
    // Bloom is tested first and so wins over the override. For a plain material, override 4 gives
    // list 3, and override 0 gives the default list.
    if (OvParticleMaterialBlooms(pMaterial))
        return uint32_t(OV_PARTICLE_BLOOM_RENDER_LIST);
    return RenderListOverride != 0 ? RenderListOverride - 1 : uint32_t(m_iDefaultRenderList);
}
