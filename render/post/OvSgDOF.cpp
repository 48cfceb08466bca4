/*
 * Blurs the frame where its depth lies away from the camera's focus. Render queues the node only
 * with an active camera and a scene depth texture; Draw then copies the frame, makes a smaller
 * blurred copy, turns the focus distances into depth values and lets one full-screen quad combine
 * sharp copy, blurred copy and depth. The material is a member held by value, set up by the
 * constructor, and CreateRuntimeData adds the constant that Draw fills in.
 */
#include "render/post/OvSgDOF.h"

#include <algorithm>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvClassId.h"
#include "core/OvMatrix44.h"
#include "render/gl/OvResTexture.h"
#include "render/OvEntityManager.h"
#include "render/OvRenderBackEnd.h"
#include "render/OvRenderState.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvGLBlitManager.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManager.h"
#include "render/post/OvSfxManager.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

OV_RTTI OvDefDOF::s_Rtti(OV_CLASS_KIND_NODE, "OvDefDOF", &OvDefNode::s_Rtti, OvMakeClassId("ODOD"), 0,
                         sizeof(OvDefDOF), &OvSfxManager::s_pInstance, &OvNewObject<OvDefDOF>);
OV_RTTI OvSgDOF::s_Rtti(OV_CLASS_KIND_NODE, "OvSgDOF", &OvSgNode::s_Rtti, OvMakeClassId("ODOI"), 0, sizeof(OvSgDOF),
                        &OvSfxManager::s_pInstance, &OvNewObject<OvSgDOF>);

namespace
{
constexpr uint32_t kAlways = 7;
constexpr uint32_t kFullMask = 15;
constexpr uint32_t kColourMask = 7;
constexpr uint32_t kAlphaMask = 8;
constexpr uint32_t kPoolFull = 6;        // full- and half-size copies
constexpr uint32_t kPoolQuarter = 4;     // blur scratch
constexpr uint32_t kCopyFormat = 1;      // OvTF_ARGB8888

OvDefRenderTargetTextureNode* PooledTarget(OvRenderBackEnd* pBackEnd, uint32_t uiCategory, uint32_t uiWidth,
                                           uint32_t uiHeight, uint32_t uiFormat)
{
    return dynamic_cast<OvDefRenderTargetTextureNode*>(pBackEnd->GetScreenTarget(uiCategory, uiWidth, uiHeight,
                                                                                 uiFormat));
}

// Projects a point on the view axis and divides by w, which puts a view distance on the scale of
// projected depth. The distance must not make w zero; with a perspective projection that rules out
// 0, which the clamp to NearZ in OvDofConstant prevents for a positive near plane.
float ProjectedDepth(const OvMatrix44& projection, float fDistance)
{
    const OvVector4 q = TransformVector4(OvVector4(0.0f, 0.0f, fDistance, 1.0f), projection);
    return q.z / q.w;
}
}  // namespace

// Packs near limit, focus, far limit and blurriness into x, y, z and w. With a focal length of 10,
// widths of 4 and 20, NearZ 0.5 and FarZ 25, the distances projected are 6, 10 and 25, as 30 is
// cut to the far plane. A focal length of 3 would put the near limit at -1, behind the camera, so
// it becomes 0.5.
OvVector4 OvDofConstant(const OvSgCameraNode& camera, float fFocalLength, float fFocusWidthNear, float fFocusWidthFar,
                        float fBlurriness)
{
    const float fNear = std::max(fFocalLength - fFocusWidthNear, camera.NearZ);
    const float fFocus = std::max(fFocalLength, camera.NearZ);
    const float fFar = std::min(fFocalLength + fFocusWidthFar, camera.FarZ);
    return OvVector4(ProjectedDepth(camera.m_Projection, fNear), ProjectedDepth(camera.m_Projection, fFocus),
                     ProjectedDepth(camera.m_Projection, fFar), fBlurriness);
}

void OvDefDOF::DeclareAttributes(OvAttribute*, OvMenu* pMenu)
{
    AddFilterColourEntry(pMenu);
}

void OvDefDOF::AfterInstantiate(OvSgNode* pInstance)
{
    pInstance->m_uiBaseFlags &= ~Bnf_ActiveRender;
}

OvSgDOF::OvSgDOF()
{
    // Draw binds stages 0 to 2 (sharp, blurred, depth), so they have to exist before it runs.
    for (int i = 0; i < 3; ++i)
        m_Material.AddStage();
    OvSfxSetProgram(&m_Material, 0, OV_GENERAL_PROGRAM_2D);
    m_Material.m_BasicState_m_uiState |= OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST;
    m_Material.m_BasicState_m_uiState &= ~(OV_MS_DEPTH_WRITE | OV_MS_DEPTH);
    m_Material.SetStateBits(OV_MS_DEPTH_FUNC_SHIFT, 3, kAlways);
    OvSfxSetBlend(&m_Material, OV_BLEND_OVER);
    SetName("OvSgDOF");
}

void OvSgDOF::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (!pRoot)
        return;
    // Not the bare f32 code, so the limits given stay: at least 0, and a maximum
    // word that is not a number never limits.
    const OvAttributeType distance = MakeAttributeType(ATTR_TYPE_F32 | ATTR_NOT_SAVED, 0, 0x7FFFFFFFu);
    pRoot->AddAttribute("FocusWidthNear", distance, &FocusWidthNear);
    pRoot->AddAttribute("FocusWidthFar", distance, &FocusWidthFar);
    pRoot->AddAttribute("FocalLength", distance, &FocalLength);
    pRoot->AddAttribute("Blurriness", distance, &Blurriness);
}

int OvSgDOF::CreateRuntimeData()
{
    // Only the pixel program reads the focus constant: a copy in the vertex
    // program's register 0 would overwrite the 2D screen mapping of the quad.
    if (m_Material.m_FragmentUserData.empty())
    {
        // The test for an empty list keeps a repeated call from adding a second entry; Draw writes
        // its focus values into entry 0.
        OvMaterialUserData data(0, OvVector4(0.0f, 0.0f, 0.0f, 0.0f), OvVector4(0.0f, 0.0f, 0.0f, 0.0f));
        data.SetUpdateValue(OvVector4(5.0f, 10.0f, 0.0f, 1.0f));
        m_Material.m_FragmentUserData.push_back(data);
    }
    return 1;
}

void OvSgDOF::Render()
{
    if (OvSfxSkipSubmission(OV_SKIP_SUPPRESSED | OV_SKIP_TEXTURES_OFF, nullptr))
        return;
    OvCameraManager* pCameras = OvCameraManager::Get();
    if (!pCameras || !*pCameras->GetActiveCameraSlot())
        return;
    // The flag is raised before the depth texture is looked for, so a frame without that texture
    // still raises it although nothing is submitted.
    if (OvRenderStateBlock* pState = OvGetDefaultRenderState())
        pState->m_uiFlags |= OV_RENDER_DEBUG_DEPTH_OF_FIELD;
    m_iBlurPasses = OV_DOF_BLUR_PASSES;
    const OvWindowManager* pWindows = OvWindowManager::Get();
    if (!pWindows || !pWindows->GetSceneDepthTexture())
        return;
    OvSfxSubmit(this, OV_QUEUE_DOF);
}

void OvSgDOF::Draw(void*)
{
    OvWindowDisplayLists* pWindow = OvSfxDrawnWindow();
    OvWindowManager* pWindows = OvWindowManager::Get();
    OvBlitManager* pBlits = OvBlitManager::Get();
    if (OvSfxIsSkipped(pWindow) || !pWindows || !pBlits)
        return;
    const uint32_t uiWidth = OvWindowManager::GetCurrentTargetWidth();
    const uint32_t uiHeight = OvWindowManager::GetCurrentTargetHeight();
    OvRenderBackEnd* pBackEnd = OvGetRenderBackEnd();
    // Both copies come from the same pool category and are told apart by size. For a 1920 by 1080
    // target they are 1920 by 1080 and 960 by 540, and the blur scratch below is 480 by 270.
    OvDefRenderTargetTextureNode* pSharp = PooledTarget(pBackEnd, kPoolFull, uiWidth, uiHeight, kCopyFormat);
    OvDefRenderTargetTextureNode* pBlurred =
        PooledTarget(pBackEnd, kPoolFull, uiWidth / 2, uiHeight / 2, kCopyFormat);
    if (!pSharp || !pBlurred)
        return;
    pBackEnd->CopyScreenToTexture(pSharp);
    const OvVector4 offset = pBlurred->GetResource() ? pBlurred->GetResource()->GetTexelOffset() : OvVector4();
    pBlits->BlitTextureMasked(pSharp, pBlurred, kFullMask, OV_BLEND_OVER_NO_ALPHA, OvRGBA(255, 255, 255, 255),
                              OvVector3(offset.x, offset.y, offset.z), OV_SFX_SCREEN, OV_SFX_SCREEN, 0);
    // Only alpha is filled, so the reduced colours just blitted stay as they are.
    pBackEnd->FillTextureChannels(pBlurred, kAlphaMask, 0xFFFFFFFFu);
    SetGLColourMask(kColourMask);
    OvDefRenderTargetTextureNode* pScratch =
        PooledTarget(pBackEnd, kPoolQuarter, uiWidth / 4, uiHeight / 4, 0);
    if (!pScratch)
        return;
    pBackEnd->SmoothTexture(pBlurred, pScratch, uint32_t(m_iBlurPasses));

    const OvSgWindowNodeBase* pNode = OvSfxWindowNode(pWindow);
    // The extra reference keeps the camera alive while its planes and projection are read, and
    // must be released on this same path. Without a camera the constant is not written and keeps
    // its earlier value.
    if (OvSgCameraNode* pCamera = pNode ? pNode->GetActiveCamera() : nullptr)
    {
        pCamera->AddRef();
        if (!m_Material.m_FragmentUserData.empty())
            m_Material.m_FragmentUserData[0].SetRenderValue(
                OvDofConstant(*pCamera, FocalLength, FocusWidthNear, FocusWidthFar, Blurriness));
        OvNodeBase::Release(pCamera);
    }
    m_Material.SetStageTexture(0, pSharp);
    m_Material.SetStageTexture(1, pBlurred);
    m_Material.SetStageTexture(2, pWindows->GetSceneDepthTexture());
    // The picture reaches the program through stage 0, so the quad needs no blending or alpha test
    // against the frame; this clears the bits the constructor set.
    m_Material.m_BasicState_m_uiState &= ~(OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST | OV_MS_DEPTH_WRITE);
    OvSfxSetBlend(&m_Material, OV_BLEND_OVER);
    OvSfxSetProgram(&m_Material, OV_SHADER_CUSTOM_LIST, OV_SFX_PROGRAM_DEPTH_OF_FIELD);
    m_Material.Apply();
    // Set again right before the quad, so that it leaves the frame's alpha alone whatever mask the
    // passes above ended with.
    SetGLColourMask(kColourMask);
    pBlits->DrawRect(OvRGBA(255, 255, 255, 255), OvVector3(0.0f, 0.0f, 0.0f), OvWindowManager::GetExtentWidth(),
                     OvWindowManager::GetExtentHeight());
    SetGLColourMask(kColourMask);
}
