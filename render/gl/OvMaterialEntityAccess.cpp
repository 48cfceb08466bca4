/*
 * Lets the render scene read and change material nodes through two interfaces. Each query tests
 * the node's type with dynamic_cast, so null or another kind of node answers false, null or 0. The
 * two changing services either give a material's second stage a pooled screen target or hand back
 * an altered pooled copy.
 */
#include "render/gl/OvMaterialEntityAccess.h"

#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefMaterialNodeBase.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvPostProcessManagerBase.h"

namespace
{
// Render state word B: the four colour write masks.
constexpr uint32_t OV_MS1_WRITE_MASKS = 0xFu << 2;   // WriteMaskRed, Green, Blue, Alpha
// "Cull" value "Off (Backfaces on)".
constexpr uint32_t OV_CULL_OFF = 0;
}  // namespace

bool OvMaterialEntityAccess::IsMaterial(const OvNodeBase* pNode) const
{
    // The material base has no class record of its own, so the test is by type.
    return dynamic_cast<const OvDefMaterialNodeBase*>(pNode) != nullptr;
}

uint32_t* OvMaterialEntityAccess::GetKeyModifierWord(OvNodeBase* pMaterial) const
{
    if (!IsMaterial(pMaterial))
        return nullptr;
    // Points into the node itself, so a write changes the material and the pointer lasts only as
    // long as the node.
    return &static_cast<OvDefMaterialNodeBase*>(pMaterial)->m_uiKeyModifiers;
}

uint32_t OvMaterialEntityAccess::GetSortBits(const OvNodeBase* pMaterial) const
{
    if (!IsMaterial(pMaterial))
        return 0;
    // The particle type (bits 0-3 of the particle word) is what sorts specially.
    return static_cast<const OvDefMaterialNodeBase*>(pMaterial)->m_uiParticleWord & 0xFu;
}

uint32_t OvMaterialEntityAccess::GetShaderCodeState(const OvNodeBase* pMaterial) const
{
    const auto* pBase = dynamic_cast<const OvDefMaterialNodeBase*>(pMaterial);
    return pBase ? pBase->m_Key.m_auiWords[0] : 0u;
}

int OvMaterialEntityAccess::AttachScreenTarget(OvNodeBase* pMaterial) const
{
    auto* pBase = dynamic_cast<OvDefMaterialNodeBase*>(pMaterial);
    if (!pBase)
        return 0;
    // Only a material with exactly one stage is extended; one without stages fails the next test.
    if (pBase->GetStageCount() == 1)
        pBase->AddStage();
    if (pBase->GetStageCount() < 2)
        return 0;
    OvDefTextureNode* pTarget =
        OvGetPooledScreenTarget(OV_REFRACTION_TARGET_CATEGORY, OV_REFRACTION_TARGET_SIZE, 0, 0);
    pBase->SetStageTexture(1, pTarget);
    // Reading the stage back confirms the link, and a null target counts as failure.
    return pBase->GetStageTexture(1) == pTarget && pTarget ? 1 : 0;
}

OvNodeBase* OvMaterialEntityAccess::MakeDepthOnlyClone(OvNodeBase* pMaterial) const
{
    auto* pSource = dynamic_cast<OvDefMaterialNodeBase*>(pMaterial);
    OvMaterialManager* pManager = OvMaterialManager::Get();
    if (!pSource || !pManager)
        return nullptr;
    OvDefMaterialNode* pClone = pManager->TakePooledMaterial();
    if (!pClone)
        return nullptr;
    // The copy comes first so that the changes below apply on top of the source's state.
    pSource->CopyTo(pClone);
    // Clears bits 2 to 5 (0x3C): a word of 0x1C becomes 0, which writes no colour.
    pClone->m_BasicState_m_uiState1 &= ~OV_MS1_WRITE_MASKS;
    pClone->m_BasicState_m_uiState |= OV_MS_DEPTH_WRITE;
    pClone->SetStateBits(0, 2, OV_CULL_OFF);
    return pClone;
}

const OvMaterialEntityAccess& OvMaterialEntityAccess::Get()
{
    static const OvMaterialEntityAccess s_Access;
    return s_Access;
}
