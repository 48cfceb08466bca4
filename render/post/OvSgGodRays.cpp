/*
 * Draws light shafts for a node in two steps: a radial blur of the frame copy into a reduced
 * target, then an additive quad over the frame. Draw gets the light's screen position from
 * OvGodRaysProject, moves the shared fade towards the target that gives, and hands the faded
 * colour from OvGodRaysColour to the first quad. When no reduced target can be had, the shafts are
 * drawn straight over the frame at full size. CreateRuntimeData must have run first, since Draw
 * writes the material's constants by index.
 */
#include "render/post/OvSgGodRays.h"

#include <algorithm>
#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvClassId.h"
#include "core/OvFrameBufferIndex.h"
#include "render/OvRenderBackEnd.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvGLBlitManager.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvWindowManager.h"
#include "render/light/OvShadowManager.h"
#include "render/post/OvScreenEffect.h"
#include "render/post/OvSfxManager.h"
#include "render/post/OvSfxPasses.h"

OV_RTTI OvDefGodRays::s_Rtti(OV_CLASS_KIND_NODE, "OvDefGodRays", &OvDefTransformNode::s_Rtti, OvMakeClassId("OGOF"),
                             0, sizeof(OvDefGodRays), &OvSfxManager::s_pInstance, &OvNewObject<OvDefGodRays>);
OV_RTTI OvSgGodRays::s_Rtti(OV_CLASS_KIND_NODE, "OvSgGodRays", &OvSgTransformNode::s_Rtti, OvMakeClassId("OGOf"), 0,
                            sizeof(OvSgGodRays), &OvSfxManager::s_pInstance, &OvNewObject<OvSgGodRays>);

// Starting at 1, a light that is in view from the first draw shows at full strength without fading
// in.
float OvSgGodRays::s_fCurrentFade = 1.0f;
float OvSgGodRays::s_fTargetFade = 1.0f;

namespace
{
constexpr uint32_t kPoolScreenCopy = 7;
constexpr uint32_t kSamplerLowFields = 0xFu;
constexpr uint32_t kSamplerGodRays = 5;
// Share of the remaining distance covered by each step, so the fade is exponential and depends on
// the number of draws, not on time.
constexpr float kFadeStep = 0.03f;
constexpr float kFadeVisible = 0.001f;
// The reduced shafts are stretched over the frame with linear filtering.
constexpr uint32_t kSamplerFields = 0x3Fu;
constexpr uint32_t kSamplerLinear = 0x2Au;

uint8_t FadedByte(float fChannel, float fFade)
{
    // Half a channel at full fade is 127.5 and becomes 127. The upper limit is tested before the
    // cast, as converting a float beyond the byte's range is undefined.
    const float f = fChannel * 255.0f * fFade;
    // Not-a-number and negative values give 0; truncation towards zero.
    if (!(f > 0.0f))
        return 0;
    return f >= 255.0f ? 255 : uint8_t(f);
}
}  // namespace

// Divides by z and maps -1 .. 1 to 0 .. 1, with v flipped because it runs downwards. For q = (2,
// 1, 4), u is 0.75 and v is 0.375. Both are filled in even for a point behind the camera, where
// only the fade target says that it is out of view.
OvGodRaysLight OvGodRaysProject(const OvVector4& position, const OvMatrix44& cameraMatrix)
{
    const OvVector4 q = TransformVector4(position, cameraMatrix);
    OvGodRaysLight light;
    light.m_fTargetFade = q.z >= 0.0f ? 1.0f : 0.0f;
    light.m_fU = (q.x / q.z) * 0.5f + 0.5f;
    light.m_fV = (q.y / q.z) * -0.5f + 0.5f;
    // A point on the camera's plane (z 0) divides to infinity or not-a-number;
    // neither lies inside the range, so it fades out.
    auto inside = [](float f) { return f >= -1.0f && f <= 2.0f; };
    // The range reaches one whole picture beyond each edge, so a light just outside the view still
    // throws shafts inwards: u 1.5 keeps the target at 1, u 2.1 sets it to 0.
    if (!inside(light.m_fU) || !inside(light.m_fV))
        light.m_fTargetFade = 0.0f;
    return light;
}

OvRGBA OvGodRaysColour(float fRed, float fGreen, float fBlue, float fFade)
{
    // The fade acts through the colour alone, which suffices because the shafts are added: (1,
    // 0.5, 0) at fade 0.5 gives (127, 63, 0).
    return OvRGBA(FadedByte(fRed, fFade), FadedByte(fGreen, fFade), FadedByte(fBlue, fFade), 255);
}

void OvDefGodRays::DeclareAttributes(OvAttribute*, OvMenu*)
{
    s_Rtti.m_pcIcon = "Icons/OvSfx.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvSfx.bmp";
}

OvSgNode* OvDefGodRays::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pInstance = new OvSgGodRays;
    // Taken before the instance is set up and not released here, so the returned pointer carries
    // this reference.
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pInstance, -1);
    return pInstance;
}

OvSgGodRays::OvSgGodRays()
{
    SetName("OvSgGodRays");
}

OvSgGodRays::~OvSgGodRays()
{
    OvDefMaterialNode* pMaterial = m_pMaterial;
    m_pMaterial = nullptr;
    OvNodeBase::Release(pMaterial);
    OvSfxReleaseMaterial(m_pCompositeMaterial);
}

void OvSgGodRays::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (!pRoot)
        return;
    const OvAttributeType f32 = MakeAttributeType(ATTR_TYPE_F32);
    pRoot->AddAttribute("Density", f32, &Density);
    pRoot->AddAttribute("Weight", f32, &Weight);
    pRoot->AddAttribute("Decay", f32, &Decay);
    pRoot->AddAttribute("Exposure", f32, &Exposure);
    pRoot->AddAttribute("BlendCol.r", f32, &m_afBlendCol[0]);
    pRoot->AddAttribute("BlendCol.g", f32, &m_afBlendCol[1]);
    pRoot->AddAttribute("BlendCol.b", f32, &m_afBlendCol[2]);
}

int OvSgGodRays::CreateRuntimeData()
{
    if (!OvSgTransformNode::CreateRuntimeData())
        return 0;
    OvDefMaterialNode* pMaterial = OvSfxCreateMaterial();
    // The member is switched before the old material is released, so it does not point at a
    // released one. A failed creation leaves it null, which still returns 1 and makes Draw do
    // nothing.
    OvDefMaterialNode* pOld = m_pMaterial;
    m_pMaterial = pMaterial;
    OvNodeBase::Release(pOld);
    if (!pMaterial)
        return 1;
    OvSfxSetProgram(pMaterial, pMaterial->m_Key.GetListBit(), OV_GENERAL_PROGRAM_2D);
    pMaterial->m_BasicState_m_uiState |= OV_MS_ALPHA_BLEND;
    pMaterial->m_BasicState_m_uiState &= ~(OV_MS_ALPHA_TEST | OV_MS_DEPTH_WRITE | OV_MS_DEPTH);
    OvSfxSetBlend(pMaterial, OV_BLEND_OVER_NO_ALPHA);
    const OvVector4 zero(0.0f, 0.0f, 0.0f, 0.0f);
    OvMaterialUserData light(0, zero, zero);
    light.SetUpdateValue(OvVector4(0.5f, 1.0f, 0.8f, 1.0f));
    OvMaterialUserData position(1, zero, zero);
    position.SetUpdateValue(OvVector4(1.0f, 1.0f, 1.0f, 1.0f));
    // The order matters: Draw addresses these by position, 0 for the four shaft factors and 1 for
    // the light's place.
    pMaterial->m_FragmentUserData.push_back(light);
    pMaterial->m_FragmentUserData.push_back(position);
    OvSfxReleaseMaterial(m_pCompositeMaterial);
    m_pCompositeMaterial = OvSfxCreateMaterial();
    OvSfxAppendConstant(m_pCompositeMaterial, 0);
    return 1;
}

void OvSgGodRays::DeleteRuntimeData()
{
    OvDefMaterialNode* pMaterial = m_pMaterial;
    m_pMaterial = nullptr;
    OvNodeBase::Release(pMaterial);
    OvSfxReleaseMaterial(m_pCompositeMaterial);
    OvSgTransformNode::DeleteRuntimeData();
}

void OvSgGodRays::Render()
{
    const OvSfxManager* pSfx = OvSfxManager::Get();
    if (!OvSfxSkipSubmission(OV_SKIP_SUPPRESSED | OV_SKIP_SWITCH, pSfx ? &pSfx->m_uiEnableGodRays : nullptr))
        OvSfxSubmit(this, OV_QUEUE_POST_DOF);
}

void OvSgGodRays::Draw(void*)
{
    const OvSfxManager* pSfx = OvSfxManager::Get();
    OvWindowDisplayLists* pWindow = OvSfxDrawnWindow();
    if (!pSfx || pSfx->m_uiEnableAdaptiveBloom == 0 || OvSfxIsSuppressed(pWindow) || OvSfxIsSkipped(pWindow) ||
        !m_pMaterial || m_pMaterial->m_FragmentUserData.size() < 2)
        return;
    const float fWidth = OvWindowManager::GetExtentWidth();
    const float fHeight = OvWindowManager::GetExtentHeight();
    OvRenderBackEnd* pBackEnd = OvGetRenderBackEnd();
    // A target of another type gives null here and the draw is skipped.
    auto* pCopy = dynamic_cast<OvDefRenderTargetTextureNode*>(
        pBackEnd->GetScreenTarget(kPoolScreenCopy, OV_GOD_RAYS_COPY_SIZE, 0, 0));
    OvBlitManager* pBlits = OvBlitManager::Get();
    if (!pCopy || !pBlits)
        return;
    // Replaces the low four bits and keeps the others: 0x3A becomes 0x35.
    pCopy->m_uiSamplerFlags = (pCopy->m_uiSamplerFlags & ~kSamplerLowFields) | kSamplerGodRays;
    m_pMaterial->SetTexture(pCopy);
    // This blend serves the direct draw at full size; the reduced path changes it further down.
    OvSfxSetBlend(m_pMaterial, OV_BLEND_ADD_NO_ALPHA);
    OvSfxSetProgram(m_pMaterial, OV_SHADER_CUSTOM_LIST, OV_SFX_PROGRAM_GOD_RAYS);

    const OvShadowManager* pShadows = OvShadowManager::Get();
    // Without a cascade camera or an executing pass, the fade target and the light's place keep
    // their last values, while the fade itself goes on.
    if (pShadows && pShadows->m_apCascadeCameras[0] && pWindow && pWindow->m_pExecutingPass)
    {
        const OvMatrix44& world = GetWorldMatrix(FrameBufferIndex.load());
        // The translation lies in the fourth row of the world matrix, taken for the current frame
        // buffer index.
        const OvVector4 p(world.m[3][0], world.m[3][1], world.m[3][2], 1.0f);
        const OvGodRaysLight light = OvGodRaysProject(p, pWindow->m_pExecutingPass->m_CameraViewProjection);
        s_fTargetFade = light.m_fTargetFade;
        m_pMaterial->m_FragmentUserData[1].SetRenderValue(OvVector4(light.m_fU, light.m_fV, 0.0f, 0.0f));
    }
    m_pMaterial->m_FragmentUserData[0].SetRenderValue(OvVector4(Density, Weight, Decay, Exposure));
    // The executor refreshes the copy only while it is sampled: a texture left
    // bound from the frame before would not count as sampled again.
    if (OvTextureManager* pTextures = OvTextureManager::Get())
        if (pTextures->m_apUnitDefinition[0] == pCopy)
            pTextures->m_apUnitDefinition[0] = nullptr;
    // Applied ahead of the fade test, so the copy counts as sampled, and keeps being refreshed,
    // even while the shafts are invisible.
    m_pMaterial->Apply();

    // Every draw that gets here takes a step, so two instances move the shared fade twice a frame.
    // With target 0 it runs 1, 0.97, 0.9409 and falls below the visible limit after 227 steps.
    s_fCurrentFade += (s_fTargetFade - s_fCurrentFade) * kFadeStep;
    if (s_fCurrentFade < kFadeVisible)
        return;
    const OvRGBA colour = OvGodRaysColour(m_afBlendCol[0], m_afBlendCol[1], m_afBlendCol[2], s_fCurrentFade);
    OvDefRenderTargetTextureNode* pShafts =
        m_pCompositeMaterial ? OvSfxPooledTarget(OV_GOD_RAYS_SHAFTS_CATEGORY, OvWindowManager::GetCurrentTargetWidth() / 4,
                                                 OvWindowManager::GetCurrentTargetHeight() / 4)
                             : nullptr;
    if (!pShafts)
    {
        pBlits->DrawRect(colour, OvVector3(0.0f, 0.0f, 0.0f), fWidth, fHeight);
        return;
    }
    // The shafts replace the reduced target's content whole, then go over the
    // frame as the full-size quad would have added them.
    OvSfxSetBlend(m_pMaterial, OV_BLEND_OVER_NO_ALPHA);
    pShafts->BeginRender(0);
    // Applied again because the blend has changed since the first time.
    m_pMaterial->Apply();
    pBlits->DrawRect(colour, OvVector3(0.0f, 0.0f, 0.0f), fWidth, fHeight);
    pShafts->EndRender();
    OvSfxSetSampling(pShafts, kSamplerFields, kSamplerLinear);
    // White, since colour and fade are already in the shafts; applying them again would turn a
    // fade of 0.5 into 0.25.
    OvSfxSetValue(m_pCompositeMaterial, 0, OvVector4(1.0f, 1.0f, 1.0f, 1.0f));
    m_pCompositeMaterial->SetTexture(pShafts);
    OvSfxSetPassState(m_pCompositeMaterial, OV_BLEND_ADD_NO_ALPHA, OV_SFX_PROGRAM_BLOOM_COMPOSITE);
    m_pCompositeMaterial->Apply();
    OvSfxDrawQuadInto(nullptr, OvVector4(0.0f, 0.0f, 0.0f, 0.0f));
    m_pCompositeMaterial->SetTexture(nullptr);
}
