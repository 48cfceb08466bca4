/*
 * Stretches or shrinks the finished picture to the output size. The constructor sets the fixed
 * material state and CreateRuntimeData appends two pixel constants, which Update refills from the
 * vectors stored by SetFilterVectors. Render queues the node, and Draw copies the screen into a
 * pooled texture, switches the render target and draws the copy as one quad. The copy has to come
 * before the switch, since it reads the picture the quad is meant to show.
 */
#include "render/post/OvSgOutputScaler.h"

#include "core/OV_RTTI.h"
#include "core/OvClassId.h"
#include "render/OvRenderBackEnd.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvGLBlitManager.h"
#include "render/gl/OvWindowManager.h"
#include "render/post/OvSfxManager.h"

OV_RTTI OvDefOutputScaler::s_Rtti(OV_CLASS_KIND_NODE, "OvDefOutputScaler", &OvDefNode::s_Rtti, OvMakeClassId("OOSD"),
                                  0, sizeof(OvDefOutputScaler), &OvSfxManager::s_pInstance,
                                  &OvNewObject<OvDefOutputScaler>);
OV_RTTI OvSgOutputScaler::s_Rtti(OV_CLASS_KIND_NODE, "OvSgOutputScaler", &OvSgNode::s_Rtti, OvMakeClassId("OOSI"), 0,
                                 sizeof(OvSgOutputScaler), &OvSfxManager::s_pInstance,
                                 &OvNewObject<OvSgOutputScaler>);

namespace
{
constexpr uint32_t kSamplerLowFields = 0xFu;   // bits 0-3: the two lowest two-bit fields
constexpr uint32_t kSamplerLinear = 0xAu;      // both 2
constexpr uint32_t kAlways = 7;
}  // namespace

void OvDefOutputScaler::DeclareAttributes(OvAttribute*, OvMenu* pMenu)
{
    AddFilterColourEntry(pMenu);
}

void OvDefOutputScaler::AfterInstantiate(OvSgNode* pInstance)
{
    pInstance->m_uiBaseFlags &= ~Bnf_ActiveRender;
}

OvSgOutputScaler::OvSgOutputScaler()
{
    m_Material.AddStage();
    OvSfxSetProgram(&m_Material, m_Material.m_Key.GetListBit(), OV_GENERAL_PROGRAM_2D);
    m_Material.m_BasicState_m_uiState |= OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST;
    m_Material.m_BasicState_m_uiState &= ~(OV_MS_DEPTH_WRITE | OV_MS_DEPTH);
    // Blending and depth use separate state fields; this one sets the three-bit depth function,
    // which stays "Always" even if the depth test is turned on later.
    m_Material.SetStateBits(OV_MS_DEPTH_FUNC_SHIFT, 3, kAlways);
    OvSfxSetBlend(&m_Material, OV_BLEND_OVER);
    SetName("OvSgOutputScaler");
}

// The order matters: Update addresses the constants by position, and back() is constant 1 here
// only because it was appended last.
int OvSgOutputScaler::CreateRuntimeData()
{
    OvSfxAppendConstant(&m_Material, 0);
    OvSfxAppendConstant(&m_Material, 1);
    m_Material.m_FragmentUserData.back().SetUpdateValue(OvVector4(1.0f, 1.0f, 1.0f, 0.0f));
    return 1;
}

void OvSgOutputScaler::Update()
{
    // The size checks let Update run before CreateRuntimeData has appended anything.
    std::vector<OvMaterialUserData>& rConstants = m_Material.m_FragmentUserData;
    if (rConstants.size() > 0)
        rConstants[0].SetUpdateValue(m_Vector0);
    if (rConstants.size() > 1)
        rConstants[1].SetUpdateValue(m_Vector1);
}

void OvSgOutputScaler::Render()
{
    if (!OvSfxSkipSubmission(OV_SKIP_SUPPRESSED, nullptr))
        OvSfxSubmit(this, OV_QUEUE_POST_POST_PROC);
}

void OvSgOutputScaler::Draw(void*)
{
    const uint32_t uiWidth = OvWindowManager::GetDefaultTargetWidth();
    const uint32_t uiHeight = OvWindowManager::GetDefaultTargetHeight();
    OvRenderBackEnd* pBackEnd = OvGetRenderBackEnd();
    auto* pCopy = dynamic_cast<OvDefRenderTargetTextureNode*>(pBackEnd->GetScreenTarget(0, uiWidth, uiHeight, 0));
    OvBlitManager* pBlits = OvBlitManager::Get();
    if (!pCopy || !pBlits || uiWidth == 0 || uiHeight == 0)
        return;
    // Replaces just the low four bits, so the pooled target's other sampler settings survive.
    pCopy->m_uiSamplerFlags = (pCopy->m_uiSamplerFlags & ~kSamplerLowFields) | kSamplerLinear;
    pBackEnd->CopyScreenToTexture(pCopy);
    m_Material.SetTexture(pCopy);
    m_Material.m_BasicState_m_uiState |= OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST;
    OvSfxSetBlend(&m_Material, OV_BLEND_OVER);
    // Takes the place of the general program chosen in the constructor, and must be set before
    // Apply.
    OvSfxSetProgram(&m_Material, OV_SHADER_CUSTOM_LIST, OV_SFX_PROGRAM_COPY_OPAQUE);
    m_Material.Apply();

    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    const float fOutputWidth = pWindows ? float(pWindows->m_uiOutputWidth) : 0.0f;
    const float fOutputHeight = pWindows ? float(pWindows->m_uiOutputHeight) : 0.0f;
    // An output 1920 wide over a back buffer 1280 wide gives 1.5 times OV_SFX_SCREEN. Without a
    // window manager both sizes are 0 and the quad is empty.
    const float fWidth = fOutputWidth / float(uiWidth) * OV_SFX_SCREEN;
    const float fHeight = fOutputHeight / float(uiHeight) * OV_SFX_SCREEN;
    OvWindowManager::SetRenderTargetOfLayer(nullptr, 0, 1);
    pBlits->DrawRectUV(OvRGBA(255, 255, 255, 255), OvVector3(0.0f, 0.0f, 0.0f), fWidth, fHeight,
                       OvBlitRect{0.0f, 0.0f, 1.0f, 1.0f});
}

void OvSgOutputScaler::SetFilterVectors(const OvVector4& vector0, const OvVector4& vector1)
{
    m_Vector0 = vector0;
    m_Vector1 = vector1;
}

void OvSgOutputScaler::GetFilterVectors(OvVector4& rVector0, OvVector4& rVector1) const
{
    rVector0 = m_Vector0;
    rVector1 = m_Vector1;
}
