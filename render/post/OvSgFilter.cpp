/*
 * Moves a scene-wide colour and intensity from one preset to another over time and writes the
 * result into the default render state. Trigger or a direct call to BlendToFilterColour records
 * start, target and duration; Update then advances the elapsed time, mixes the current values and
 * hands them to Publish. The presets are read from the definition's children when a blend starts,
 * so later edits to a preset show only after the next blend begins.
 */
#include "render/post/OvSgFilter.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvClassId.h"
#include "render/OvEntityManager.h"
#include "render/OvRenderState.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/post/OvSfxManager.h"
#include "runtime/OvClockManager.h"

OV_RTTI OvDefFilter::s_Rtti(OV_CLASS_KIND_NODE, "OvDefFilter", &OvDefNode::s_Rtti, OvMakeClassId("OXFD"), 0,
                            sizeof(OvDefFilter), &OvSfxManager::s_pInstance, &OvNewObject<OvDefFilter>);
OV_RTTI OvSgFilter::s_Rtti(OV_CLASS_KIND_NODE, "OvSgFilter", &OvSgNode::s_Rtti, OvMakeClassId("OXFI"), 0,
                           sizeof(OvSgFilter), &OvSfxManager::s_pInstance, &OvNewObject<OvSgFilter>);
OV_RTTI OvDefFilterColour::s_Rtti(OV_CLASS_KIND_NODE, "OvDefFilterColour", &OvDefNode::s_Rtti, OvMakeClassId("OXFC"),
                                  0, sizeof(OvDefFilterColour), &OvSfxManager::s_pInstance,
                                  &OvNewObject<OvDefFilterColour>);

namespace
{
// The weights are 1 - t and t, so t = 1 gives exactly the target with nothing left of the start.
// From 1 to 0 at t = 0.25 the result is 0.75.
OvVector4 Mix(const OvVector4& from, const OvVector4& to, float t)
{
    return OvVector4((1.0f - t) * from.x + t * to.x, (1.0f - t) * from.y + t * to.y, (1.0f - t) * from.z + t * to.z,
                     (1.0f - t) * from.w + t * to.w);
}

void Publish(const OvVector4& colour, const OvVector4& intensity)
{
    if (OvRenderStateBlock* pState = OvGetDefaultRenderState())
    {
        pState->m_FilterColour = colour;
        pState->m_FilterIntensity = intensity;
    }
}
}  // namespace

void OvDefFilterColour::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (!pRoot)
        return;
    const OvAttributeType whole = MakeAttributeType(ATTR_TYPE_FRGBA | ATTR_EDITOR_HINT, 0, 0x7FFFFFFFu);
    // The RGB and alpha views point at the same floats as the whole-colour attributes, so they are
    // marked as not saved and each value is stored once.
    const OvAttributeType rgb =
        MakeAttributeType(ATTR_TYPE_FRGBA | (ATTR_WIDGET_BUTTON << ATTR_WIDGET_SHIFT) | ATTR_NOT_SAVED, 0, 0x7FFFFFFFu);
    const OvAttributeType alpha = MakeAttributeType(ATTR_TYPE_F32 | ATTR_NOT_SAVED, 0, 0x7FFFFFFFu);
    pRoot->AddAttribute("FilterColour", whole, &m_FilterColour);
    pRoot->AddAttribute("FilterIntensity", whole, &m_FilterIntensity);
    pRoot->AddAttribute("FilterColourRGB", rgb, &m_FilterColour);
    pRoot->AddAttribute("FilterColourA", alpha, &m_FilterColour.w);
    pRoot->AddAttribute("FilterIntensityRGB", rgb, &m_FilterIntensity);
    pRoot->AddAttribute("FilterIntensityA", alpha, &m_FilterIntensity.w);
}

void OvDefFilter::DeclareAttributes(OvAttribute*, OvMenu* pMenu)
{
    AddFilterColourEntry(pMenu);
}

void OvDefFilter::AfterInstantiate(OvSgNode* pInstance)
{
    pInstance->m_uiBaseFlags &= ~Bnf_ActiveRender;
}

OvSgFilter::~OvSgFilter()
{
    // The member is cleared before the release, so the node never holds a pointer to a reference
    // it has given up.
    OvDefMaterialNode* pMaterial = m_pMaterial;
    m_pMaterial = nullptr;
    OvNodeBase::Release(pMaterial);
}

void OvSgFilter::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (pRoot)
        pRoot->AddAttribute("DefaultBlendTime", MakeAttributeType(ATTR_TYPE_F32), &DefaultBlendTime);
}

int OvSgFilter::CreateRuntimeData()
{
    if (!OvSgNode::CreateRuntimeData())
        return 0;
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    OvDefMaterialNode* pMaterial = pMaterials ? pMaterials->CreateMaterial() : nullptr;
    // The old material is released only after the new one is in place, so a repeated call swaps it
    // without leaking a reference. Without a material manager the pointer becomes null and the
    // call still returns 1.
    OvDefMaterialNode* pOld = m_pMaterial;
    m_pMaterial = pMaterial;
    OvNodeBase::Release(pOld);
    return 1;
}

void OvSgFilter::DeleteRuntimeData()
{
    OvDefMaterialNode* pMaterial = m_pMaterial;
    m_pMaterial = nullptr;
    OvNodeBase::Release(pMaterial);
    OvSgNode::DeleteRuntimeData();
}

int OvSgFilter::Reset(OvMessage* pMessage)
{
    OvSgNode::Reset(pMessage);
    return 1;
}

int OvSgFilter::Trigger(OvMessage*)
{
    m_uiBaseFlags = (m_uiBaseFlags | Bnf_TriggerMask) & ~Bnf_Paused;
    BlendToFilterColour(0, DefaultBlendTime);
    return 1;
}

void OvSgFilter::BlendToFilterColour(int32_t iPreset, float fTime)
{
    OvVector4 colour = m_DefaultColour;
    OvVector4 intensity = m_DefaultIntensity;
    if (iPreset >= 0)
    {
        const OvDefNode* pDefinition = GetDefinition();
        OvDefNode* pChild = pDefinition ? pDefinition->GetFirstChildDef() : nullptr;
        // Preset 0 is the first child; iPreset 2 takes two steps and lands on the third. Running
        // out of children leaves pChild null, which fails the cast below.
        for (int32_t i = 0; pChild && i < iPreset; ++i)
            pChild = pChild->GetNextSiblingDef();
        // Children count in list order whatever their class; only a preset has
        // a colour to give, so any other child changes nothing, as a missing one.
        const auto* pPreset = dynamic_cast<const OvDefFilterColour*>(pChild);
        if (!pPreset)
            return;
        colour = pPreset->m_FilterColour;
        intensity = pPreset->m_FilterIntensity;
    }
    // The blend starts from the current values, not from the previous target, so interrupting a
    // running blend causes no jump in colour.
    m_fElapsed = 0.0f;
    m_fDuration = fTime;
    m_FromColour = m_CurrentColour;
    m_FromIntensity = m_CurrentIntensity;
    m_ToColour = colour;
    m_ToIntensity = intensity;
}

void OvSgFilter::Update()
{
    const OvSfxManager* pSfx = OvSfxManager::Get();
    // While the switch is off the blend stands still, because the elapsed time is not advanced;
    // switched on again, it continues from where it stopped.
    if (pSfx && pSfx->m_uiEnableEmotionFilter == 0)
    {
        Publish(OvVector4(1.0f, 1.0f, 1.0f, 1.0f), OvVector4(0.0f, 0.0f, 0.0f, 0.0f));
        return;
    }
    const OvClockManager* pClock = OvClockManager::Get();
    // A frozen clock returns before Publish, so the render state keeps the values written last.
    if (pClock && pClock->IsFrozen())
        return;
    // With a duration of 1 and frames of 0.25 seconds, t runs 0.25, 0.5, 0.75; the fourth frame
    // reaches the duration, zeroes both times and uses t = 1, landing exactly on the target and
    // ending the blend.
    if (m_fElapsed < m_fDuration)
    {
        m_fElapsed += pClock ? pClock->m_fFrameTime : 0.0f;
        float t = 1.0f;
        if (m_fElapsed >= m_fDuration)
            m_fElapsed = m_fDuration = 0.0f;
        else
            t = m_fElapsed / m_fDuration;
        m_CurrentColour = Mix(m_FromColour, m_ToColour, t);
        m_CurrentIntensity = Mix(m_FromIntensity, m_ToIntensity, t);
    }
    Publish(m_CurrentColour, m_CurrentIntensity);
}
