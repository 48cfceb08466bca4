/*
 * Covers the screen with a coloured quad whose strength follows the event's time.
 * CreateRuntimeData prepares a blended material; while active, Update turns LocalTime into a
 * level, shapes it, and leaves the colour in m_afOutput and the blend mode in that material.
 * Render only converts the stored colour to bytes and hands the quad to the batcher, so it shows
 * the level of the latest Update. An OverrideMaterial takes the own material's place when drawing,
 * but the blend mode is still written to the own one.
 */
#include "logic/OvTimeLineEvent_FullScreenFade.h"

#include <cmath>
#include <cstdio>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvRGBA.h"
#include "logic/OvTimelineManager.h"
#include "render/OvPrimBatcher.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"

OV_RTTI OvDefTimeLineEvent_FullScreenFade::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTimeLineEvent_FullScreenFade",
                                                  &OvDefTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE13"), 0, 224,
                                                  &OvTimelineManager::s_pInstance,
                                                  &OvNewObject<OvDefTimeLineEvent_FullScreenFade>);
OV_RTTI OvSgTimeLineEvent_FullScreenFade::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTimeLineEvent_FullScreenFade",
                                                 &OvSgTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE14"), 0, 352,
                                                 &OvTimelineManager::s_pInstance,
                                                 &OvNewObject<OvSgTimeLineEvent_FullScreenFade>);

namespace
{
constexpr float kHalfPi = 1.5707964f;

// Fields of the material's render-state words the fade writes.
constexpr uint32_t kBlendModeShift = 17;   // bits 17-21
constexpr uint32_t kBlendModeWidth = 5;
constexpr uint32_t kAlphaFunctionShift = 8;   // bits 8-10
constexpr uint32_t kBlendOn = 1u << 3;
constexpr uint32_t kAlphaTestOn = 1u << 4;
constexpr uint32_t kDepthWriteOn = 1u << 5;
constexpr uint32_t kDepthTestOn = 1u << 6;
constexpr uint32_t kStateBit2 = 1u << 2;

// Clamps before converting, because casting a float outside the byte's range is undefined. The
// negated comparison also sends NaN to 0. Fractions are cut off: 0.5 becomes 127.5 and then 127.
uint8_t ToByte(float f)
{
    const float fScaled = f * 255.0f;
    if (!(fScaled > 0.0f))
        return 0;
    if (fScaled >= 255.0f)
        return 255;
    return uint8_t(fScaled);
}
}  // namespace

OvSgNode* OvDefTimeLineEvent_FullScreenFade::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                            int bWithChildren)
{
    auto* pInstance = new OvSgTimeLineEvent_FullScreenFade;
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    pInstance->InitFromDefinition();
    return pInstance;
}

OvSgTimeLineEvent_FullScreenFade::OvSgTimeLineEvent_FullScreenFade()
{
    // With both fade times at their default of 1 s, a span of 2 s leaves no hold between the rise
    // and the fall.
    SetDuration(2.0f);
}

OvSgTimeLineEvent_FullScreenFade::~OvSgTimeLineEvent_FullScreenFade()
{
    OvSetCountedLink(m_pMaterial, static_cast<OvDefMaterialNode*>(nullptr));
    OvSetCountedLink(m_pOverrideMaterial, static_cast<OvNodeBase*>(nullptr));
}

void OvSgTimeLineEvent_FullScreenFade::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    pRoot->AddAttribute("FadeColour", MakeAttributeType(ATTR_TYPE_FRGBA), &FadeColour);
    pRoot->AddAttribute("FadeInTime", RangedFloatType(0.0f, 10.0f), &m_fFadeInTime);
    pRoot->AddAttribute("FadeOutTime", RangedFloatType(0.0f, 10.0f), &m_fFadeOutTime);
    if (OvAttribute* pMode = pRoot->AddAttribute("BlendMode", MakeAttributeType(0x10705u), &m_uiBlendMode))
    {
        for (const char* pcName : {"MUL", "ADD", "SUB"})
            pMode->AddEnumName(pcName);
    }
    if (OvAttribute* pMethod = pRoot->AddAttribute("IntepMethod", MakeAttributeType(0x10705u), &m_uiIntepMethod))
    {
        for (const char* pcName : {"SIN", "LIN", "COS"})
            pMethod->AddEnumName(pcName);
    }
    pRoot->AddAttribute("OverrideMaterial", MakeAttributeType(ATTR_TYPE_NODE_POINTER), &m_pOverrideMaterial);
}

int OvSgTimeLineEvent_FullScreenFade::CreateRuntimeData()
{
    OvSgTimeLineEventNodeBase::CreateRuntimeData();
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    OvDefMaterialNode* pMaterial = pMaterials ? pMaterials->CreateMaterial() : nullptr;
    // The link takes its own reference, and the Release after it gives back the one from creation,
    // leaving m_pMaterial as this event's only hold on the material. A repeated call replaces the
    // earlier material.
    OvSetCountedLink(m_pMaterial, pMaterial);
    OvNodeBase::Release(pMaterial);
    if (!m_pMaterial)
        return 1;
    char acName[256];
    // Long node names are cut to fit the buffer; snprintf still terminates the text.
    std::snprintf(acName, sizeof(acName), "OvSgTimeLineEvent_FullScreenFade_Mat_%s", GetNameOrDefault());
    m_pMaterial->SetName(acName);
    m_pMaterial->AddStage();
    m_pMaterial->SetStateBits(kAlphaFunctionShift, 3, 7);
    uint32_t& ruiState = m_pMaterial->m_BasicState_m_uiState;
    // With depth test and depth write off, the quad covers the picture whatever its depth and
    // leaves the depth buffer as it was. Alpha test is off so that faint levels are not discarded.
    ruiState = (ruiState | kBlendOn | kStateBit2) & ~(kAlphaTestOn | kDepthWriteOn | kDepthTestOn);
    uint32_t& ruiState1 = m_pMaterial->m_BasicState_m_uiState1;
    // The six-bit field at bits 1-6 is cleared before 4 is put in, so no earlier bits mix with the
    // new value.
    ruiState1 = (ruiState1 & ~(0x3Fu << 1)) | (4u << 1);
    return 1;
}

int OvSgTimeLineEvent_FullScreenFade::Reset(OvMessage* pMessage)
{
    OnEnd();
    m_uiIsActive = 0;
    return OvSgTimeLineEventNodeBase::Reset(pMessage);
}

void OvSgTimeLineEvent_FullScreenFade::Update()
{
    OvSgTimeLineEventNodeBase::Update();
    if (!IsActive() || m_fDuration <= 0.0f)
        return;
    LocalTime += GetDeltaTime();
    float fLevel = RampLevel(LocalTime, m_fFadeInTime, m_fFadeOutTime, m_fDuration);
    // SIN lifts the middle of the ramp: 0.5 becomes about 0.71. COS also turns it round, 0 giving
    // 1 and 1 giving 0, so the fade is strongest at the ends of the span and gone during the hold.
    // Other values leave the level linear.
    if (m_uiIntepMethod == 0)
        fLevel = std::sin(fLevel * kHalfPi);
    else if (m_uiIntepMethod == 2)
        fLevel = std::cos(fLevel * kHalfPi);
    uint32_t uiBlend = 0;
    switch (m_uiBlendMode)
    {
    // Here the colour stays whole and the level travels in alpha.
    case 0:
        uiBlend = 2;
        m_afOutput[0] = FadeColour.r;
        m_afOutput[1] = FadeColour.g;
        m_afOutput[2] = FadeColour.b;
        m_afOutput[3] = fLevel;
        break;
    case 1:
    // Adding and subtracting scale the colour itself, since black changes nothing in either: red
    // 0.8 at level 0.5 is sent as 0.4, with alpha fixed at 1.
    case 2:
        uiBlend = m_uiBlendMode == 1 ? 4 : 5;
        m_afOutput[0] = fLevel * FadeColour.r;
        m_afOutput[1] = fLevel * FadeColour.g;
        m_afOutput[2] = fLevel * FadeColour.b;
        m_afOutput[3] = 1.0f;
        break;
    default:
        // An unknown mode keeps the previous output and the material's previous blend bits.
        return;
    }
    if (m_pMaterial)
        m_pMaterial->SetStateBits(kBlendModeShift, kBlendModeWidth, uiBlend);
}

void OvSgTimeLineEvent_FullScreenFade::Render()
{
    if (!IsActive())
        return;
    const OvRGBA colour(ToByte(m_afOutput[0]), ToByte(m_afOutput[1]), ToByte(m_afOutput[2]), ToByte(m_afOutput[3]));
    // An override that is null or not a material fails the cast, and the own material is used,
    // which may itself be null.
    OvNodeBase* pMaterial = dynamic_cast<OvDefMaterialNode*>(m_pOverrideMaterial);
    if (!pMaterial)
        pMaterial = m_pMaterial;
    if (OvPrimBatcher* pBatcher = OvGetPrimBatcher())
        pBatcher->DrawScreenQuad(colour, pMaterial, OV_FADE_QUEUE);
}
