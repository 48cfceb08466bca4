/*
 * Declares the life range of a style and makes its instances. InstantiateStyle is the common last
 * step: a derived definition overrides CreateInstance, makes its own instance class and passes it
 * through here.
 */
#include "fx/vparticle/OvDefVParticleStyleBase.h"

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "fx/vparticle/OvSgVParticleStyleBase.h"

void OvDefVParticleStyleBase::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    // An object of a derived class carries another record, so it leaves here without touching this
    // one.
    if (GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = OV_VPARTICLE_STYLE_ICON;
    s_Rtti.m_pcIcon2 = OV_VPARTICLE_STYLE_ICON;
    s_Rtti.m_iClassFlagA = 0;
    if (!pRoot)
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("LifeMin", ATTR_TYPE_F32, &LifeMin);
    decl.Add("LifeMax", ATTR_TYPE_F32, &LifeMax);
}

OvSgNode* OvDefVParticleStyleBase::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                  int bWithChildren)
{
    return InstantiateStyle(new OvSgVParticleStyleBase, uiId, pcName, pParent, bWithChildren);
}

OvSgNode* OvDefVParticleStyleBase::InstantiateStyle(OvSgNode* pInstance, uint32_t uiId, const char* pcName,
                                                    OvSgNode* pParent, int bWithChildren)
{
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    // This reference belongs to the caller, who must release it.
    pInstance->AddRef();
    return pInstance;
}
