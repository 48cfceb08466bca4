/*
 * Declares the switches that all containers of a V-particle system share, and makes system
 * instances. An instance gets its container rows from the registry's count at the moment it is
 * created, and only then are its children made. Container classes therefore have to be registered
 * before the first system that uses them is created.
 */
#include "fx/vparticle/OvDefVParticleSystemNode.h"

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "fx/vparticle/OvSgVParticleSystemNode.h"
#include "fx/vparticle/OvVParticleManager.h"
#include "fx/vparticle/OvVParticleTypeContainerBase.h"
#include "render/OvDisplayList.h"

void OvDefVParticleSystemNode::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    // When this returns false nothing more is declared, and pRoot is not used here.
    if (!OvDeclareVParticleClass(s_Rtti, GetRtti(), pRoot, OV_VPARTICLE_SYSTEM_ICON))
        return;
    const OvAttributeDeclarer decl{pRoot};
    constexpr uint32_t CHECK_BOX = ATTR_TYPE_U32 | (ATTR_WIDGET_FLAG_BIT << ATTR_WIDGET_SHIFT);
    decl.Add("SystemSpace", CHECK_BOX, &SystemSpace);
    decl.Add("LitParticles", CHECK_BOX, &LitParticles);
    decl.Add("PLSLitParticles", CHECK_BOX, &PLSLitParticles);
    decl.Add("BloomParticles", CHECK_BOX, &BloomParticles);
    decl.Add("GlowParticles", CHECK_BOX, &GlowParticles);
    decl.Add("AccumulateParticles", CHECK_BOX, &AccumulateParticles);
    if (OvAttribute* pList =
            decl.Add("RenderListOverride", ATTR_TYPE_S32 | (ATTR_WIDGET_ENUM << ATTR_WIDGET_SHIFT), &RenderListOverride))
    {
        // "No Override" takes position 0, which shifts the display lists up by one: list 4 is
        // stored as 5, and a reader subtracts 1.
        pList->m_EnumNames.Add(OvString(OV_VPARTICLE_NO_OVERRIDE));
        for (uint32_t uiList = 0; uiList < OV_DISPLAY_LIST_COUNT; ++uiList)
            pList->m_EnumNames.Add(OvString(OvGetDisplayListName(uiList)));
    }
}

OvSgNode* OvDefVParticleSystemNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                   int bWithChildren)
{
    auto* pSystem = new OvSgVParticleSystemNode;
    // The rows exist before the children are made, so styles made with the
    // system find theirs. Container classes registered later get no row.
    pSystem->SetRowCount(OvGetVParticleContainerRegistry().GetCount());
    return OvInstantiateVParticleTransform(this, pSystem, uiId, pcName, pParent, bWithChildren);
}
