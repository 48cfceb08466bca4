/*
 * Feeds the bright parts of the frame into the bloom texture, and supplies the attribute list that
 * the adaptive glare also uses. Render queues the node and arms the window's bloom in the same
 * call; Draw copies the screen, runs the threshold program on the copy and adds the result to the
 * texture that OvSgBloom reads. The eight float members are both the edited attributes and the
 * program's two constants, so their order in the class matters.
 */
#include "render/post/OvSgBloomFilter.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvClassId.h"
#include "render/OvRenderBackEnd.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManager.h"
#include "render/post/OvSfxManager.h"
#include "render/post/OvSfxPasses.h"

OV_RTTI OvDefBloomFilter::s_Rtti(OV_CLASS_KIND_NODE, "OvDefBloomFilter", &OvDefNode::s_Rtti, OvMakeClassId("OXBF"),
                                 0, sizeof(OvDefBloomFilter), &OvSfxManager::s_pInstance,
                                 &OvNewObject<OvDefBloomFilter>);
OV_RTTI OvSgBloomFilter::s_Rtti(OV_CLASS_KIND_NODE, "OvSgBloomFilter", &OvSgNode::s_Rtti, OvMakeClassId("OXBf"), 0,
                                sizeof(OvSgBloomFilter), &OvSfxManager::s_pInstance, &OvNewObject<OvSgBloomFilter>);

namespace
{
constexpr uint32_t kColourChannels = 0x7u;
}  // namespace

// Each pointer is indexed from 0 to 3, so it must address four adjacent floats in the order named
// here; reordering the members of a calling class would mix up the attributes. The two vectors at
// the end cover the same memory as the single values, which is why the singles can go unsaved:
// loading a vector fills all four of its members.
void OvSfxDeclareThresholdAttributes(OvAttribute* pRoot, float* pValues, float* pInputs)
{
    if (!pRoot)
        return;
    const OvAttributeType group = MakeAttributeType(ATTR_KIND_GROUP_HEADER);
    const OvAttributeType single = MakeAttributeType(ATTR_TYPE_F32 | ATTR_NOT_SAVED);
    const OvAttributeType vector = MakeAttributeType(ATTR_TYPE_VECTOR4 | ATTR_EDITOR_HINT);
    pRoot->AddAttribute("InputChannelMultipliers", group, nullptr, 0);
    pRoot->AddAttribute("MulInR", single, &pInputs[0]);
    pRoot->AddAttribute("MulInG", single, &pInputs[1]);
    pRoot->AddAttribute("MulInB", single, &pInputs[2]);
    pRoot->AddAttribute("MulInAll", single, &pInputs[3]);
    pRoot->AddAttribute("RangeClamping", group, nullptr, 0);
    pRoot->AddAttribute("ThresholdMin", single, &pValues[0]);
    pRoot->AddAttribute("ThresholdMax", single, &pValues[1]);
    pRoot->AddAttribute("FinalMultiplier", group, nullptr, 0);
    pRoot->AddAttribute("BloomMul", single, &pValues[2]);
    pRoot->AddAttribute("DesaturateResult", single, &pValues[3]);
    pRoot->AddAttribute("shaderValues", vector, pValues);
    pRoot->AddAttribute("shaderIncomingRGBMultipliers", vector, pInputs);
}

void OvDefBloomFilter::DeclareAttributes(OvAttribute*, OvMenu*)
{
    SetSfxIcons(s_Rtti);
}

OvSgBloomFilter::OvSgBloomFilter()
{
    SetName("OvSgBloomFilter");
}

OvSgBloomFilter::~OvSgBloomFilter()
{
    OvSfxReleaseMaterial(m_pFilterMaterial);
}

void OvSgBloomFilter::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    OvDefScreenEffect::SetSfxIcons(s_Rtti);
    OvSfxDeclareThresholdAttributes(pRoot, &ThresholdMin, &MulInR);
}

// Returns 1 even when no material could be made; Draw tests the pointer.
int OvSgBloomFilter::CreateRuntimeData()
{
    if (!OvSgNode::CreateRuntimeData())
        return 0;
    OvSfxReleaseMaterial(m_pFilterMaterial);
    m_pFilterMaterial = OvSfxCreateMaterial();
    if (m_pFilterMaterial)
    {
        m_pFilterMaterial->m_BasicState_m_uiState |= OV_MS_ALPHA_BLEND;
        m_pFilterMaterial->m_BasicState_m_uiState &= ~OV_MS_DEPTH_WRITE;
        OvSfxSetBlend(m_pFilterMaterial, OV_BLEND_OVER);
        OvSfxSetProgram(m_pFilterMaterial, 0, OV_SFX_PROGRAM_BLOOM_FILTER);
        OvSfxAppendConstant(m_pFilterMaterial, 0);
        OvSfxAppendConstant(m_pFilterMaterial, 1);
    }
    return 1;
}

void OvSgBloomFilter::DeleteRuntimeData()
{
    OvSfxReleaseMaterial(m_pFilterMaterial);
    OvSgNode::DeleteRuntimeData();
}

void OvSgBloomFilter::Render()
{
    const OvSfxManager* pSfx = OvSfxManager::Get();
    if (!OvSfxSkipSubmission(OV_SKIP_SWITCH, pSfx ? &pSfx->m_uiEnableAdaptiveBloom : nullptr))
        OvSfxSubmit(this, OV_QUEUE_POST_ACCUMULATE, OV_WINDOW_BLOOM_ARMED);
}

void OvSgBloomFilter::Draw(void*)
{
    OvSfxManager* pSfx = OvSfxManager::Get();
    OvWindowDisplayLists* pWindow = OvSfxDrawnWindow();
    const OvSgWindowNodeBase* pNode = OvSfxWindowNode(pWindow);
    if (!pSfx || pSfx->m_uiEnableAdaptiveBloom == 0 || OvSfxIsSuppressed(pWindow) || (pNode && pNode->GetRenderTarget()) ||
        !m_pFilterMaterial || !pSfx->m_pBloomTexture)
        return;
    OvDefRenderTargetTextureNode* pCopy = OvSfxPooledTarget(OV_SFX_FRAME_COPY_CATEGORY,
                                                            OvWindowManager::GetCurrentTargetWidth(),
                                                            OvWindowManager::GetCurrentTargetHeight());
    if (!pCopy)
        return;
    // The program needs the frame as a texture, and the copy has to be taken here, while the frame
    // is still the current target and before BeginRender switches to the bloom texture.
    OvGetRenderBackEnd()->CopyScreenToTexture(pCopy);
    OvSfxSetSubmitValue(m_pFilterMaterial, 0, OvVector4(ThresholdMin, ThresholdMax, BloomMul, DesaturateResult));
    OvSfxSetSubmitValue(m_pFilterMaterial, 1, OvVector4(MulInR, MulInG, MulInB, MulInAll));
    m_pFilterMaterial->SetTexture(pCopy);
    // Additive, so geometry already drawn into the bloom texture stays and the bright parts come
    // on top of it.
    OvSfxSetPassState(m_pFilterMaterial, OV_BLEND_ADD_NO_ALPHA, OV_SFX_PROGRAM_BLOOM_FILTER);
    m_pFilterMaterial->Apply();
    // The early returns all lie above this line, so each BeginRender is matched by its EndRender.
    pSfx->m_pBloomTexture->BeginRender(0);
    // Alpha is masked out here, so OvSgBloom cannot treat the texture's alpha as coverage and
    // reduces it with a no-alpha blend.
    SetGLColourMask(kColourChannels);
    OvSfxDrawQuadInto(nullptr, OvVector4(0.0f, 0.0f, 0.0f, 0.0f));
    SetGLColourMask(kColourChannels);
    pSfx->m_pBloomTexture->EndRender();
    // Opens all four channels again; a mask left at 7 would keep later draws from writing alpha.
    SetGLColourMask(0xFu);
    m_pFilterMaterial->SetTexture(nullptr);
    OvSfxSetProgram(m_pFilterMaterial, 0, OV_SFX_PROGRAM_BLOOM_FILTER);
}
