#include "render/gl/OvMaterialEntityAccess.h"

#include "render/gl/OvDefMaterialNodeBase.h"

bool OvMaterialEntityAccess::IsMaterial(const OvNodeBase* pNode) const
{
    // The material base has no class record of its own, so the test is by type.
    return dynamic_cast<const OvDefMaterialNodeBase*>(pNode) != nullptr;
}

uint32_t* OvMaterialEntityAccess::GetKeyModifierWord(OvNodeBase* pMaterial) const
{
    if (!IsMaterial(pMaterial))
        return nullptr;
    return &static_cast<OvDefMaterialNodeBase*>(pMaterial)->m_uiKeyModifiers;
}

uint32_t OvMaterialEntityAccess::GetSortBits(const OvNodeBase* pMaterial) const
{
    if (!IsMaterial(pMaterial))
        return 0;
    // The particle type (bits 0-3 of the particle word) is what sorts specially.
    return static_cast<const OvDefMaterialNodeBase*>(pMaterial)->m_uiParticleWord & 0xFu;
}

const OvMaterialEntityAccess& OvMaterialEntityAccess::Get()
{
    static const OvMaterialEntityAccess s_Access;
    return s_Access;
}
