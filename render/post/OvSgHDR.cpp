/*
 * Tone-maps the finished frame according to how bright it is and adds glare from its bright parts.
 * Draw first measures the luminance, then has the bright pass build the glare from it, then copies
 * the frame and combines all three in one quad over the whole screen. The order is fixed: the
 * bright pass reads the measured luminance, and the copy must be taken before the quad overwrites
 * the frame. A single material serves every pass, so its textures, state and constants are set
 * again for the final one.
 */
#include "render/post/OvSgHDR.h"

#include <algorithm>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvClassId.h"
#include "render/OvRenderBackEnd.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvGLBlitManager.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvWindowManager.h"
#include "render/post/OvSfxManager.h"
#include "render/post/OvSfxPasses.h"
#include "render/post/OvSgAdaptiveGlare.h"

OV_RTTI OvDefHDR::s_Rtti(OV_CLASS_KIND_NODE, "OvDefHDR", &OvDefNode::s_Rtti, OvMakeClassId("OXHF"), 0,
                         sizeof(OvDefHDR), &OvSfxManager::s_pInstance, &OvNewObject<OvDefHDR>);
OV_RTTI OvSgHDR::s_Rtti(OV_CLASS_KIND_NODE, "OvSgHDR", &OvSgNode::s_Rtti, OvMakeClassId("OXHf"), 0, sizeof(OvSgHDR),
                        &OvSfxManager::s_pInstance, &OvNewObject<OvSgHDR>);

namespace
{
constexpr uint32_t kDivisor = 2;
// The stage a new material comes with plus the two added in CreateRuntimeData; the clearing loop
// in Draw relies on the same count.
constexpr uint32_t kStages = 3;
constexpr uint32_t kSamplerFirstTwo = 0xFu;
constexpr uint32_t kSamplerNearest = 0x5u;

// Empties the manager's records for every unit without touching the bindings themselves, so no
// texture of the coming passes can be mistaken for one already bound.
void ForgetBoundTextures()
{
    OvTextureManager* pTextures = OvTextureManager::Get();
    if (!pTextures)
        return;
    for (uint32_t i = 0; i < OV_TEXTURE_UNITS; ++i)
    {
        pTextures->m_apUnitResource[i] = nullptr;
        pTextures->m_apUnitDefinition[i] = nullptr;
    }
}
}  // namespace

void OvDefHDR::DeclareAttributes(OvAttribute*, OvMenu*)
{
    SetSfxIcons(s_Rtti);
}

OvSgHDR::OvSgHDR()
{
    SetName("OvSgHDR");
}

OvSgHDR::~OvSgHDR()
{
    OvSfxReleaseMaterial(m_pHDRMaterial);
}

void OvSgHDR::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (!pRoot)
        return;
    const OvAttributeType f32 = MakeAttributeType(ATTR_TYPE_F32);
    struct Entry
    {
        const char* m_pcName;
        float* m_pfField;
    };
    // Each entry ties an attribute name to the field it edits. m_fSpare, sent along with PostMul,
    // BlendSpeed and LumMul, has no attribute.
    const Entry aEntries[] = {{"Min.r", &Min_r},         {"Min.g", &Min_g},           {"Min.b", &Min_b},
                              {"PreMul", &PreMul},       {"PostMul", &PostMul},       {"BlendSpeed", &BlendSpeed},
                              {"LumMul", &LumMul},       {"AG_Mul.r", &AG_Mul_r},     {"AG_Mul.g", &AG_Mul_g},
                              {"AG_Mul.b", &AG_Mul_b},   {"AG_Mul.a", &AG_Mul_a}};
    for (const Entry& e : aEntries)
        pRoot->AddAttribute(e.m_pcName, f32, e.m_pfField);
}

int OvSgHDR::CreateRuntimeData()
{
    if (!OvSgNode::CreateRuntimeData())
        return 0;
    OvSfxReleaseMaterial(m_pHDRMaterial);
    m_pHDRMaterial = OvSfxCreateMaterial();
    // A missing material still counts as success; Draw tests for it.
    if (!m_pHDRMaterial)
        return 1;
    m_pHDRMaterial->AddStage();
    m_pHDRMaterial->AddStage();
    const OvTextureManager* pTextures = OvTextureManager::Get();
    m_pHDRMaterial->SetStageTexture(1, pTextures ? pTextures->GetNullWhite() : nullptr);
    // Index 4 of whichever table the new material names.
    const uint32_t uiTable = m_pHDRMaterial->m_Key.GetListBit();
    OvSfxSetPassState(m_pHDRMaterial, OV_BLEND_OVER, OV_GENERAL_PROGRAM_2D);
    // Names the list read before SetPassState once more, so the material ends up with its own
    // table whatever that call chose.
    OvSfxSetProgram(m_pHDRMaterial, uiTable, OV_GENERAL_PROGRAM_2D);
    OvSfxAppendConstant(m_pHDRMaterial, 0);
    OvSfxAppendConstant(m_pHDRMaterial, 1);
    return 1;
}

void OvSgHDR::DeleteRuntimeData()
{
    OvSfxReleaseMaterial(m_pHDRMaterial);
    OvSgNode::DeleteRuntimeData();
}

void OvSgHDR::Render()
{
    const OvSfxManager* pSfx = OvSfxManager::Get();
    if (!OvSfxSkipSubmission(OV_SKIP_SUPPRESSED | OV_SKIP_SWITCH, pSfx ? &pSfx->m_uiEnableHDR : nullptr))
        OvSfxSubmit(this, OV_QUEUE_DOF);
}

// The factor falls as the adapted luminance rises: with exposure 0.45 and range 1, an adapted
// value of 0.45 gives about 0.62 and 0.9 gives about 0.47. The floor keeps a black picture from
// dividing by zero. The exposure must not be -1.
float OvSgHDR::ExposureFactor(float fExposure, float fRange, float fAdapted)
{
    const float fA = std::max(fAdapted * fRange, OV_SFX_MIN_ADAPTED_LUMINANCE);
    return fExposure * (fExposure / fA + 1.0f) / (fExposure + 1.0f);
}

void OvSgHDR::MeasureLuminance()
{
    ForgetBoundTextures();
    OvSfxMeasureLuminance(m_pHDRMaterial, BlendSpeed, LumMul, kStages);
}

void OvSgHDR::Draw(void*)
{
    const OvSfxManager* pSfx = OvSfxManager::Get();
    OvWindowDisplayLists* pWindow = OvSfxDrawnWindow();
    const OvSgWindowNodeBase* pNode = OvSfxWindowNode(pWindow);
    // A window whose node renders into a target of its own is left alone; a window without a node
    // goes on.
    if (!pSfx || pSfx->m_uiEnableAdaptiveBloom == 0 || OvSfxIsSuppressed(pWindow) ||
        (pNode && pNode->GetRenderTarget()) || !m_pHDRMaterial)
        return;
    MeasureLuminance();
    // Fetched by category and size, so it must follow the measurement that fills it.
    OvDefRenderTargetTextureNode* pL1 = OvSfxPooledTarget(OV_SFX_LUMINANCE_CATEGORY, 1, 1);
    OvDefRenderTargetTextureNode* pGlare =
        OvSfxBrightPass(m_pHDRMaterial, pL1, kDivisor, OvVector4(Min_r, Min_g, Min_b, PreMul),
                        OvVector4(PostMul, BlendSpeed, LumMul, m_fSpare), kStages);
    OvBlitManager* pBlits = OvBlitManager::Get();
    if (!pGlare || !pBlits)
        return;
    // The colour of the final quad never goes above 1, and the node shows it.
    for (float* pf : {&AG_Mul_r, &AG_Mul_g, &AG_Mul_b, &AG_Mul_a})
        if (!(*pf <= 1.0f))
            *pf = 1.0f;
    const float afColour[4] = {AG_Mul_r, AG_Mul_g, AG_Mul_b, AG_Mul_a};
    const OvRGBA colour = OvSgAdaptiveGlare::GlareColourBytes(afColour);
    OvDefRenderTargetTextureNode* pFrame = OvSfxPooledTarget(OV_SFX_LEVEL_CATEGORY, OvWindowManager::GetCurrentTargetWidth(),
                                                             OvWindowManager::GetCurrentTargetHeight());
    if (!pFrame)
        return;
    // The quad cannot read the frame it is drawing into, so it samples this copy.
    OvGetRenderBackEnd()->CopyScreenToTexture(pFrame);
    for (OvDefTextureNode* pTexture : {static_cast<OvDefTextureNode*>(pL1), static_cast<OvDefTextureNode*>(pGlare),
                                       static_cast<OvDefTextureNode*>(pFrame)})
        OvSfxSetSampling(pTexture, kSamplerFirstTwo, kSamplerNearest);
    // The tone-map program expects this order: frame, glare, adapted luminance.
    m_pHDRMaterial->SetStageTexture(0, pFrame);
    m_pHDRMaterial->SetStageTexture(1, pGlare);
    m_pHDRMaterial->SetStageTexture(2, pL1);
    // The result replaces the frame's colour instead of being added, as the frame is already part
    // of it.
    OvSfxSetPassState(m_pHDRMaterial, OV_BLEND_OVER_NO_ALPHA, OV_SFX_PROGRAM_TONE_MAP);
    const OvSgWindowNodeBase* pDrawnNode = OvSfxWindowNode(pWindow);
    // A window without a node gets these fixed values.
    const float fExposure = pDrawnNode ? pDrawnNode->Exposure : 0.45f;
    const float fRange = pDrawnNode ? pDrawnNode->HD_Range : 1.0f;
    OvSfxSetValue(m_pHDRMaterial, 0, OvVector4(fExposure, fRange, 0.0f, 0.0f));
    m_pHDRMaterial->Apply();
    SetGLColourMask(0xFu);
    pBlits->DrawRect(colour, OvVector3(0.0f, 0.0f, 0.0f), OV_SFX_SCREEN, OV_SFX_SCREEN);
    // Lets go of the pooled targets, then puts the white texture back in stage 1, the state
    // CreateRuntimeData left.
    for (uint32_t i = 0; i < kStages; ++i)
        m_pHDRMaterial->SetStageTexture(i, nullptr);
    const OvTextureManager* pTextures = OvTextureManager::Get();
    m_pHDRMaterial->SetStageTexture(1, pTextures ? pTextures->GetNullWhite() : nullptr);
}
