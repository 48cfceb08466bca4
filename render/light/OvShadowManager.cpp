/*
 * Runs cascaded shadow mapping and lends out render targets for projected shadows.
 * CreateRuntimeData builds a camera and a window for each cascade, all drawing into quadrants of
 * one shared map. Each frame the installed hooks lead to UpdateCascades, which fits the cascade
 * cameras to slices of the active camera's view and ends in FinishCascades, where the windows are
 * submitted to the current window; OnCascadeWindowDrawn then counts them off. Those counts are
 * kept in two banks, chosen by the low bit of the frame buffer index. The hooks refer to the
 * manager, so they are removed before it goes.
 */
#include "render/light/OvShadowManager.h"

#include <cstdio>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvRGBA.h"
#include "core/OvString.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvSgWindowNode.h"
#include "render/gl/OvWindowManagerBase.h"
#include "render/light/OvCascadeFit.h"
#include "render/light/OvLightManager.h"
#include "render/light/OvSgLightNode.h"
#include "render/gl/OvTextureManager.h"
#include "render/light/OvShadowProjectorNodes.h"
#include "runtime/OvApp.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

OvNodeBase* OvShadowManager::s_pInstance = nullptr;
OV_RTTI OvShadowManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvShadowManager", &OvManagerBase::s_Rtti,
                                OvMakeClassId("OSHM"), 0, 1400, &OvShadowManager::s_pInstance,
                                &OvNewObject<OvShadowManager>);

namespace
{
constexpr uint32_t kWrapFields = 0x3C0u;   // both two-bit addressing fields
constexpr uint32_t kWrapPlatform = 0x3C0u; // both set to 3: handed to the platform hook
const OvRGBA kWhite(255, 255, 255, 255);
// All cascades share one target, so only the first clears it.
constexpr uint32_t kCascadeClear = OV_WINDOW_CLEAR_COLOUR | OV_WINDOW_CLEAR_DEPTH | OV_WINDOW_CLEAR_STENCIL;
constexpr uint32_t kCascadeBit4 = 0x10u;
constexpr uint32_t kCascadeFlagMask = kCascadeClear | OV_WINDOW_REFLECTOR_RENDER | OV_WINDOW_RENDER_TARGET_RENDER |
                                      OV_WINDOW_CUBE_ENV_RENDER | OV_WINDOW_NORMAL_RENDER | OV_WINDOW_SHADOW_MAP |
                                      kCascadeBit4;
// Each cascade draws one quadrant of the map (x, y, width, height in viewport units).
constexpr float kCascadeViewports[4][4] = {
    {0.0f, 500.0f, 500.0f, 500.0f}, {500.0f, 500.0f, 500.0f, 500.0f}, {0.0f, 0.0f, 500.0f, 500.0f},
    {500.0f, 0.0f, 500.0f, 500.0f}};
// Sampler fields of the map: the three two-bit fields at bits 0-5 set to 1, the
// addressing fields at bits 6-9 to 0.
constexpr uint32_t kMapSamplerMask = 0x3FFu;
constexpr uint32_t kMapSamplerBits = 0x15u;
constexpr uint32_t kShadowConstantRegister = 24;
// Fitted cascade cameras share this depth range whatever slice they cover; the slice decides only
// their placement and orthographic size.
constexpr float kFittedNear = 0.01f;
constexpr float kFittedFar = 100.0f;

// A missing window counts as not auxiliary. The cascade windows carry this bit themselves, so
// cascades are not updated while one of them is the current window.
bool IsAuxiliary(const OvNodeBase* pNode)
{
    return pNode && (pNode->m_uiBaseFlags & OV_WINDOW_BASE_OFFSCREEN);
}

OvSgWindowNodeBase* CurrentWindow()
{
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    return pWindows ? pWindows->GetCurrentWindowNode() : nullptr;
}

// Writes the value of this bank into register 24 of a caster material.
void SetShadowConstant(OvDefMaterialNode* pMaterial, const OvVector4& value)
{
    if (!pMaterial)
        return;
    // Only the first entry for the register is written, and a material without such an entry is
    // left as it was.
    for (OvMaterialUserData& rData : pMaterial->m_FragmentUserData)
    {
        if (rData.m_uiRegister == kShadowConstantRegister)
        {
            rData.SetUpdateValue(value);
            return;
        }
    }
}

template <class T>
void ReleaseNode(T*& rpNode)
{
    T* pNode = rpNode;
    rpNode = nullptr;
    if (pNode)
        OvNodeBase::Release(pNode);
}

}  // namespace

// The window manager's neighbour hooks with the shadow ones taken over; every
// other hook goes to the hooks installed before.
class OvShadowFrameHooks : public OvFrameNeighbourHooks
{
public:
    // Both arguments are kept as references, so the manager and the previous hooks have to outlive
    // this object.
    OvShadowFrameHooks(OvShadowManager& rManager, OvFrameNeighbourHooks& rPrevious)
        : m_rManager(rManager), m_rPrevious(rPrevious)
    {
    }
    void ShadowPreUpdate() override { m_rManager.PreUpdate(); }
    void ShadowUpdateCascades() override { m_rManager.UpdateCascades(); }
    // The bank comes from the caller, so the count goes down in the bank of the drawn frame even
    // if the frame buffer index has moved on.
    void ShadowWindowDrawn(uint32_t uiBank) override { m_rManager.OnCascadeWindowDrawn(uiBank); }
    void SetListenerCamera(OvNodeBase* pCamera) override { m_rPrevious.SetListenerCamera(pCamera); }
    void OverlayRender() override { m_rPrevious.OverlayRender(); }
    void OverlayClearFrameWord() override { m_rPrevious.OverlayClearFrameWord(); }
    void VParticleEndFrame() override { m_rPrevious.VParticleEndFrame(); }
    void ProjectorUpdateFrustum(OvNodeBase* pProjector) override { m_rPrevious.ProjectorUpdateFrustum(pProjector); }

    OvShadowManager& m_rManager;
    OvFrameNeighbourHooks& m_rPrevious;
};

OvShadowManager* OvShadowManager::Get()
{
    // The cast gives null both when there is no instance and when the instance is of another
    // class, so callers have to test the result.
    return dynamic_cast<OvShadowManager*>(s_pInstance);
}

OvShadowManager::OvShadowManager()
{
    SetName("OvShadowManager");
    m_iPriority = -401;
    // Images bind the shadow-projector classes through the manager that lists them.
    AddClass(&OvDefShadowProjectorNode::s_Rtti);
    AddClass(&OvDefShadowHeader::s_Rtti);
    OvSetShadowTargetServices(this);
    OvSetEntityShadowServices(this);
    // The published record holds the addresses of this manager's own fields, so readers see edits
    // at once. It also means the record must be withdrawn before the manager is destroyed.
    m_Published = OvShadowManagerFields{&m_uiMaxShadowCasters, &m_uiShadowSmoothingPasses,
                                        &m_uiShadowMapSmoothingPasses, &m_uiEnableShadowMapping};
    OvSetShadowManagerFields(&m_Published);
}

OvShadowManager::~OvShadowManager()
{
    // Hooks go first because they call into this manager. The two releases do nothing more if
    // DeleteRuntimeData has already run, since it leaves the fields null and the counts at zero.
    RemoveFrameHooks();
    ReleaseCascades();
    ReleaseTargets();
    // Each registration is withdrawn only if it still points here, so an object that has
    // registered itself since then keeps its place.
    if (OvGetShadowTargetServices() == this)
        OvSetShadowTargetServices(nullptr);
    if (OvGetEntityShadowServices() == this)
        OvSetEntityShadowServices(nullptr);
    if (OvGetShadowManagerFields() == &m_Published)
        OvSetShadowManagerFields(nullptr);
}

void OvShadowManager::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    // The category is set even without a root, so a call with null does just that. The class check
    // keeps a derived class from getting these attributes through this function.
    s_Rtti.m_pcCategory = "Gfx";
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    const OvAttributeType u32 = MakeAttributeType(0x10005u);
    const OvAttributeType f32 = MakeAttributeType(0x10007u);
    const OvAttributeType savedF32 = MakeAttributeType(ATTR_TYPE_F32);
    pRoot->AddAttribute("m_uiShadowMapSmoothingPasses", u32, &m_uiShadowMapSmoothingPasses);
    pRoot->AddAttribute("m_uiShadowMapCasterCount", MakeAttributeType(0x10005u, 0, 3), &m_uiShadowMapCasterCount);
    pRoot->AddAttribute("m_uiEnableShadowMapping", MakeAttributeType(0x10005u, 0, 1), &m_uiEnableShadowMapping);
    pRoot->AddAttribute("m_uiShadowSmoothingPasses", u32, &m_uiShadowSmoothingPasses);
    pRoot->AddAttribute("m_uiMaxShadowCasters", u32, &m_uiMaxShadowCasters);
    pRoot->AddAttribute("m_uiShadowResolution", u32, &m_uiShadowResolution);
    pRoot->AddAttribute("m_fLbf", f32, &m_fLbf);
    pRoot->AddAttribute("m_fMinVar", f32, &m_fMinVar);
    pRoot->AddAttribute("m_fSplitDistances0", savedF32, &m_afSplitDistances[0]);
    pRoot->AddAttribute("m_fSplitDistances1", savedF32, &m_afSplitDistances[1]);
    pRoot->AddAttribute("m_fSplitDistances2", savedF32, &m_afSplitDistances[2]);
    pRoot->AddAttribute("m_fSplitDistances3", savedF32, &m_afSplitDistances[3]);
    pRoot->AddAttribute("m_fShadowStrength", savedF32, &m_fShadowStrength);
    pRoot->AddAttribute("m_fShadowBias", savedF32, &m_fShadowBias);
    // A heading has no value behind it, hence the null pointer and the bit that keeps it out of
    // saved data.
    pRoot->AddAttribute("Shadow Designer Modifiers", MakeAttributeType(ATTR_KIND_GROUP_HEADER | ATTR_NOT_SAVED),
                        nullptr);
    pRoot->AddAttribute("ShadowClipPlaneHeight", savedF32, &ShadowClipPlaneHeight);
    // The not-saved bit is masked out of the flag kind here, so this switch is saved with the
    // other settings.
    pRoot->AddAttribute("UsePlsForShadowMapDirection", MakeAttributeType(ATTR_KIND_FLAG_BIT & ~ATTR_NOT_SAVED),
                        &UsePlsForShadowMapDirection, 1, 0);
    pRoot->AddAttribute("DefaultShadowMapDirection", MakeAttributeType(ATTR_TYPE_VECTOR3),
                        &DefaultShadowMapDirection);
}

int OvShadowManager::Open()
{
    if (OvApp* pApp = OvGetApp())
    {
        // The reference is taken before joining, so that the entry in the application's list
        // counts as an owner of the manager.
        AddRef();
        pApp->JoinPostUpdateList(this);
    }
    InstallFrameHooks();
    return 1;
}

void OvShadowManager::InstallFrameHooks()
{
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    // The test for existing hooks makes a repeated call harmless: a second wrapper would take the
    // first one as its previous hooks and the first pointer would be lost. Without a window
    // manager nothing is installed, and a later call can still do it.
    if (pWindows && !m_pFrameHooks)
    {
        m_pFrameHooks = new OvShadowFrameHooks(*this, pWindows->GetNeighbours());
        pWindows->SetNeighbours(m_pFrameHooks);
    }
}

void OvShadowManager::Close()
{
    RemoveFrameHooks();
    OvManagerBase::Close();
}

void OvShadowManager::RemoveFrameHooks()
{
    if (!m_pFrameHooks)
        return;
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    // The previous hooks are put back only while these are the installed ones; hooks that someone
    // else has set in the meantime stay in place.
    if (pWindows && &pWindows->GetNeighbours() == m_pFrameHooks)
        pWindows->SetNeighbours(&m_pFrameHooks->m_rPrevious);
    delete m_pFrameHooks;
    m_pFrameHooks = nullptr;
}

int OvShadowManager::CreateRuntimeData()
{
    // This reset happens on every call, even when the cascades below are kept, so the matrices are
    // the identity until FitCascade fills them again.
    for (uint32_t i = 0; i < 4; ++i)
        m_aCascadeTextureMatrices[i] = OvMatrix44::Identity;
    // Made once: a second call keeps what exists.
    if (m_uiCascadesMade == 0 && !m_pShadowMap && m_ProjectorNodes.empty())
    {
        OvCameraManager* pCameras = OvCameraManager::Get();
        // The setting is capped at the number of slots, because it indexes the fixed camera and
        // window arrays below.
        const uint32_t uiCount = m_uiShadowMapCasterCount < OV_SHADOW_CASCADE_SLOTS ? m_uiShadowMapCasterCount
                                                                                    : OV_SHADOW_CASCADE_SLOTS;
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            m_aCascadeTextureMatrices[i] = OvMatrix44::Identity;
            OvSgCameraNode* pCamera = nullptr;
            if (pCameras)
                pCamera = pCameras->CreateCamera();
            else
            {
                // A camera made by hand needs its own reference, since ReleaseCascades gives one
                // back for each camera however it was made.
                pCamera = new OvSgCameraNode;
                pCamera->AddRef();
            }
            auto* pWindow = new OvSgWindowNode;
            pWindow->AddRef();
            m_apCascadeCameras[i] = pCamera;
            m_apCascadeWindows[i] = pWindow;

            pWindow->CreateRuntimeData();
            pWindow->SetFlags((i == 0 ? kCascadeClear : 0u) | OV_WINDOW_NORMAL_RENDER | OV_WINDOW_SHADOW_MAP,
                              kCascadeFlagMask);
            pWindow->m_PackedClearColour = OvRGBA(0, 0, 0, 0);
            pWindow->ClearColour = OvfRGBA(0.0f, 0.0f, 0.0f, 0.0f);
            pWindow->m_fClearDepth = 1.0f;
            // Cascade 0 draws at x 0, y 500 and cascade 3 at x 500, y 0, each 500 units wide and
            // high. The mask keeps the index within the four rows.
            const float* pfViewport = kCascadeViewports[i & 3u];
            pWindow->SetViewport(pfViewport[0], pfViewport[1], pfViewport[2], pfViewport[3]);
            pWindow->SetAspectMode(0);

            pCamera->SetAspectRatio(1.0f);
            pCamera->SetNearZ(m_fCascadeNear);
            pCamera->SetFarZ(m_fCascadeFar);
            pWindow->SetActiveCamera(pCamera);
            // A starting size only, which FitCascade replaces. The reciprocals, here 1 / 800 =
            // 0.00125, are stored beside the scales and have to change with them.
            m_fCascadeOrthoSize = 800.0f;
            pCamera->Perspective = 0;
            pCamera->OrthoScaleX = m_fCascadeOrthoSize;
            pCamera->OrthoScaleY = m_fCascadeOrthoSize;
            pCamera->m_fInvOrthoScaleX = 1.0f / m_fCascadeOrthoSize;
            pCamera->m_fInvOrthoScaleY = 1.0f / m_fCascadeOrthoSize;
            pCamera->m_bProjectionDirty = 1;

            char acName[64];
            std::snprintf(acName, sizeof(acName), "Shadow Camera Cascade[%d]", int(i));
            pCamera->SetName(acName);
            std::snprintf(acName, sizeof(acName), "Shadow Window Cascade[%d]", int(i));
            pWindow->SetName(acName);
            // This bit is what IsAuxiliary tests, on the window as well as on the camera.
            pCamera->m_uiBaseFlags |= OV_WINDOW_BASE_OFFSCREEN;
            pWindow->m_uiBaseFlags |= OV_WINDOW_BASE_OFFSCREEN;
            // The capture comes after all the settings above, so that the captured state includes
            // them. The render target is set later and is not part of it.
            pWindow->CaptureResetState();
        }
        // Both CascadeCount and ReleaseCascades rely on this number, so it is set once all the
        // slots below it are filled.
        m_uiCascadesMade = uiCount;

        char acMapName[32];
        std::snprintf(acMapName, sizeof(acMapName), "ShadowMap_Cascaded_%d", 0);
        OvTextureManager* pTextures = OvTextureManager::Get();
        OvDefTextureNode* pMap =
            pTextures ? pTextures->CreateTexture(acMapName,
                                                 m_uiShadowMapSize, m_uiShadowMapSize, OV_SHADOW_MAP_FORMAT, 0,
                                                 nullptr, nullptr)
                      : nullptr;
        // The texture manager returns the general texture type. If the result is not a render
        // target, its reference is given back and the map stays null.
        m_pShadowMap = dynamic_cast<OvDefRenderTargetTextureNode*>(pMap);
        if (!m_pShadowMap && pMap)
            OvNodeBase::Release(pMap);
        // Without a map the feature is switched off, which makes UpdateCascades and FinishCascades
        // return early although the cameras and windows exist.
        if (!m_pShadowMap)
            m_uiEnableShadowMapping = 0;
        else
        {
            if (m_pShadowMap->GetResource())
                m_pShadowMap->m_uiSamplerFlags = (m_pShadowMap->m_uiSamplerFlags & ~kMapSamplerMask) | kMapSamplerBits;
            for (uint32_t i = 0; i < uiCount; ++i)
                m_apCascadeWindows[i]->SetRenderTarget(m_pShadowMap);
        }

        m_ProjectorSource = OvMatrix44::Identity;
        m_fProjectorHeight = 10.0f;
        m_ProjectorNodes.reserve(OV_SHADOW_PROJECTOR_NODES);
        for (uint32_t i = 0; i < OV_SHADOW_PROJECTOR_NODES; ++i)
        {
            auto* pNode = new OvSgShadowProjectorNode;
            pNode->AddRef();
            m_ProjectorNodes.push_back(pNode);
            // The world matrix is written directly here, so the change flag is raised by hand.
            // Each node starts as a 1 by 1 quad at (0, 10, 0).
            pNode->m_uiExtFlags |= Bnf_WorldChanged;
            OvMatrix44& rWorld = pNode->WorldMatrix();
            rWorld = OvMatrix44::Identity;
            rWorld.SetTranslation(OvVector3(0.0f, m_fProjectorHeight, 0.0f));
            pNode->m_fQuadWidth = 1.0f;
            pNode->m_fQuadHeight = 1.0f;
        }
    }
    return 1;
}

uint32_t OvShadowManager::CascadeCount() const
{
    // The caster setting can change after the cascades were made, so the smaller number counts.
    // With 3 made, a setting of 2 gives 2 and a setting of 5 still gives 3, which keeps loops off
    // empty slots.
    const uint32_t uiCount = m_uiShadowMapCasterCount < m_uiCascadesMade ? m_uiShadowMapCasterCount : m_uiCascadesMade;
    return uiCount;
}

uint32_t OvShadowManager::GetSubmittedCascades() const
{
    return m_auiSubmittedCascades[FrameBufferIndex.load() & 1u];
}

OvShadowMapState OvShadowManager::GetShadowMapState(uint32_t uiBank) const
{
    OvShadowMapState state;
    // Enabled reflects the switch alone, while active says that the given bank still has submitted
    // cascade windows that have not been drawn.
    state.m_bEnabled = m_uiEnableShadowMapping != 0;
    state.m_bActive = m_auiSubmittedCascades[uiBank & 1u] != 0;
    state.m_pShadowMap = m_pShadowMap;
    return state;
}

void OvShadowManager::OnCascadeWindowDrawn()
{
    OnCascadeWindowDrawn(FrameBufferIndex.load());
}

void OvShadowManager::OnCascadeWindowDrawn(uint32_t uiBank)
{
    uint32_t& ruiCount = m_auiSubmittedCascades[uiBank & 1u];
    // The count is unsigned, so taking one from zero would wrap to a huge value and the bank would
    // be reported as active.
    if (ruiCount)
        --ruiCount;
}

void OvShadowManager::UpdateCascades()
{
    // The count is cleared before the early return, so a frame without shadows does not keep the
    // number left in this bank two frames ago.
    m_auiSubmittedCascades[FrameBufferIndex.load() & 1u] = 0;
    if (!m_uiEnableShadowMapping || IsAuxiliary(CurrentWindow()))
        return;
    OvCameraManager* pCameras = OvCameraManager::Get();
    // Without an active camera no cascade is fitted again, but FinishCascades still runs and uses
    // the cameras as they were last fitted.
    auto* pActive = pCameras ? dynamic_cast<OvSgCameraNode*>(*pCameras->GetActiveCameraSlot()) : nullptr;
    if (pActive)
    {
        m_fCascadeNear = pActive->NearZ;
        m_fCascadeFar = pActive->FarZ;
    }
    // The first three parts are the far ends of the first three slices and the fourth is the
    // strength. The value is written anew on each update, so edited settings reach both caster
    // materials.
    const OvVector4 constant(m_afSplitDistances[1], m_afSplitDistances[2], m_afSplitDistances[3], m_fShadowStrength);
    if (OvMaterialManager* pMaterials = OvMaterialManager::Get())
    {
        SetShadowConstant(pMaterials->GetBuiltIn(OV_MATERIAL_TO_SHADOW_MAP), constant);
        SetShadowConstant(pMaterials->GetBuiltIn(OV_MATERIAL_PARTICLE_TO_SHADOW_MAP), constant);
    }
    const uint32_t uiCount = CascadeCount();
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        OvSgCameraNode* pCamera = m_apCascadeCameras[i];
        if (!pCamera)
            continue;
        pCamera->m_uiBaseFlags |= Bnf_ActiveUpdate;
        pCamera->m_uiExtFlags |= Bnf_WorldChanged;
        // Neighbouring slices share a limit: distances of 1, 10 and 40 give cascade 0 the range 1
        // to 10 and cascade 1 the range 10 to 40. A near limit of zero or a pair that does not
        // rise is skipped, and FinishCascades makes the same test before submitting.
        const float fNear = m_afSplitDistances[i];
        const float fFar = m_afSplitDistances[i + 1];
        if (pActive && fNear > 0.0f && fNear < fFar)
        {
            // This has to be set before the call, because FitCascade works on the fitted camera
            // and returns at once when the slot is null.
            m_apFittedCascades[i] = pCamera;
            FitCascade(i, pActive->m_View, pActive->m_Projection);
        }
        pCamera->m_uiBaseFlags |= OV_WINDOW_BASE_OFFSCREEN;
    }
    FinishCascades();
}

void OvShadowManager::FitCascade(uint32_t uiCascade, const OvMatrix44& view, const OvMatrix44& projection)
{
    // A slice needs its own split distance and the next one, so the index plus one must stay below
    // 5 as well.
    if (uiCascade >= OV_SHADOW_CASCADE_SLOTS || uiCascade + 1 >= 5 || !m_apFittedCascades[uiCascade])
        return;
    OvSgCameraNode* pCamera = m_apFittedCascades[uiCascade];
    // With the switch off, the default direction replaces whatever SetShadowDirection stored, at
    // each fit. With it on, the stored direction is used.
    if (!UsePlsForShadowMapDirection)
        m_CurrentShadowDirection = OvVector4(DefaultShadowMapDirection.x, DefaultShadowMapDirection.y,
                                             DefaultShadowMapDirection.z, 0.0f);
    OvLightManager* pLights = OvLightManager::Get();
    // The pointer is null when there is no light manager or no sun light, and the fit is then made
    // without a sun matrix.
    const OvMatrix44* pSunWorld = pLights && pLights->SunLight ? &pLights->SunLight->WorldMatrix() : nullptr;
    const OvCascadeFitResult fit =
        OvFitCascadeVolume(view, projection, m_afSplitDistances[uiCascade], m_afSplitDistances[uiCascade + 1],
                           m_CurrentShadowDirection, pSunWorld);

    // An unchanged size skips the writes and does not raise the projection's dirty flag.
    if (pCamera->OrthoScaleX != fit.m_fOrthoSize || pCamera->OrthoScaleY != fit.m_fOrthoSize)
    {
        pCamera->OrthoScaleX = fit.m_fOrthoSize;
        pCamera->OrthoScaleY = fit.m_fOrthoSize;
        // A degenerate slice has size 0: keep the reciprocal finite.
        const float fInv = fit.m_fOrthoSize != 0.0f ? 1.0f / fit.m_fOrthoSize : 0.0f;
        pCamera->m_fInvOrthoScaleX = fInv;
        pCamera->m_fInvOrthoScaleY = fInv;
        pCamera->m_bProjectionDirty = 1;
    }
    // The steps from here depend on each other: the local matrix feeds the world matrix, the view
    // is built from the placement, and the product needs both finished matrices before the frustum
    // and the texture matrix can use it.
    if (OvMatrix44* pLocal = pCamera->GetLocalMatrixForWrite())
        *pLocal = fit.m_CameraLocal;
    pCamera->UpdateWorldMatrix();
    pCamera->SetNearZ(kFittedNear);
    pCamera->SetFarZ(kFittedFar);
    pCamera->BuildProjectionMatrix();
    pCamera->BuildViewMatrix();
    pCamera->m_ViewProjection = pCamera->m_View * pCamera->m_Projection;
    pCamera->UpdateFrustum();
    // Takes a world position through the cascade's clip space into its part of the shared map. The
    // atlas matrix has to agree with the quadrants in kCascadeViewports, or receivers would read
    // another cascade's shadows.
    m_aCascadeTextureMatrices[uiCascade] = pCamera->m_ViewProjection * OvCascadeAtlasMatrix(uiCascade);
}

void OvShadowManager::FinishCascades()
{
    OvSgWindowNodeBase* pCurrent = CurrentWindow();
    // The test from UpdateCascades is repeated, so a direct call to this function submits nothing
    // either when shadows are off or the current window is auxiliary.
    if (!m_uiEnableShadowMapping || IsAuxiliary(pCurrent))
        return;
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    OvDefMaterialNode* pCaster = pMaterials ? pMaterials->GetBuiltIn(OV_MATERIAL_TO_SHADOW_MAP) : nullptr;
    const uint32_t uiCount = CascadeCount();
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        OvSgWindowNode* pWindow = m_apCascadeWindows[i];
        if (!pWindow)
            continue;
        pWindow->SetForcedMaterial(pCaster);
        // The first cascade that was never fitted ends the whole loop: if cascade 1 has no fitted
        // camera, cascade 0 may be submitted but cascade 2 is not.
        if (!m_apFittedCascades[i])
            return;
        // The cascade window uses the current window's own scene list, so it draws the same scenes
        // into the map.
        if (pCurrent)
            pWindow->SetSharedSceneList(&pCurrent->GetSceneList());
        pWindow->SetRenderTarget(m_pShadowMap);
        const float* pfViewport = kCascadeViewports[i & 3u];
        pWindow->SetViewport(pfViewport[0], pfViewport[1], pfViewport[2], pfViewport[3]);
        const float fNear = m_afSplitDistances[i];
        if (pCurrent && fNear > 0.0f && fNear < m_afSplitDistances[i + 1])
        {
            pCurrent->SubmitNode(pWindow);
            // Counts one window that is still to be drawn in this bank; OnCascadeWindowDrawn takes
            // it off again.
            ++m_auiSubmittedCascades[FrameBufferIndex.load() & 1u];
        }
    }
}

void OvShadowManager::DebugRender()
{
    OvManagerBase::DebugRender();
    const uint32_t uiCount = CascadeCount();
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        if (m_apFittedCascades[i])
            m_apFittedCascades[i]->DebugRender();
    }
}

void OvShadowManager::ReleaseCascades()
{
    for (uint32_t i = 0; i < m_uiCascadesMade; ++i)
    {
        // The fitted slot is a second, uncounted pointer to the cascade camera, so it is cleared
        // and not released, before the camera itself goes.
        m_apFittedCascades[i] = nullptr;
        ReleaseNode(m_apCascadeWindows[i]);
        ReleaseNode(m_apCascadeCameras[i]);
    }
    m_uiCascadesMade = 0;
    std::vector<OvSgShadowProjectorNode*> nodes;
    // The member list is already empty while the nodes are released, so nothing called from a
    // release can see a node that is going away.
    nodes.swap(m_ProjectorNodes);
    for (OvSgShadowProjectorNode* pNode : nodes)
        OvNodeBase::Release(pNode);
}

void OvShadowManager::DeleteRuntimeData()
{
    // Together these two calls empty the cascade count, the map and the projector nodes, which is
    // the state CreateRuntimeData requires before it builds them again.
    ReleaseCascades();
    ReleaseTargets();
    OvManagerBase::DeleteRuntimeData();
}

void OvShadowManager::PostUpdate()
{
    std::vector<OvNodeBase*> casters;
    // Swapping first means a caster added during the releases lands in the fresh member list and
    // does not disturb this loop. The references given back are those taken by AddShadowCaster.
    casters.swap(m_Casters);
    for (OvNodeBase* pCaster : casters)
        OvNodeBase::Release(pCaster);
}

void OvShadowManager::ReleaseTargets()
{
    PostUpdate();
    // The setting is capped at the number of slots, so a large value cannot run past the array.
    const uint32_t uiCount = m_uiMaxShadowCasters < OV_PROJECTED_SHADOW_SLOTS ? m_uiMaxShadowCasters
                                                                              : OV_PROJECTED_SHADOW_SLOTS;
    for (uint32_t i = 0; i < uiCount; ++i)
        ReleaseNode(m_apProjectedShadows[i]);
    ReleaseNode(m_pShadowMap);
}

void OvShadowManager::AddShadowCaster(OvNodeBase* pEntity)
{
    if (!pEntity || !(m_uiCasterRegistration & OV_SHADOW_CASTER_REGISTRATION))
        return;
    // The list owns a reference, so a caster stays alive until PostUpdate even if it leaves the
    // scene. Duplicates are not filtered: an entity added twice is listed twice, with two
    // references.
    pEntity->AddRef();
    m_Casters.push_back(pEntity);
}

bool OvShadowManager::HasReceiverShadowMap() const
{
    return m_uiEnableShadowMapping != 0 && m_pShadowMap != nullptr;
}

void OvShadowManager::GetReceiverMatrices(OvMatrix44* pMatrices, uint32_t uiCount) const
{
    if (!pMatrices)
        return;
    // Entries without a cascade get the identity, so the caller's array is always filled. With 3
    // cascades made and 4 matrices asked for, the last one is the identity.
    for (uint32_t i = 0; i < uiCount; ++i)
        pMatrices[i] = i < m_uiCascadesMade && i < OV_SHADOW_CASCADE_SLOTS ? m_aCascadeTextureMatrices[i]
                                                                          : OvMatrix44::Identity;
}

OvEntityShadowFocus OvShadowManager::GetShadowFocus() const
{
    OvEntityShadowFocus focus;
    // Without a light manager the focus keeps its default values. Of the focus point only the
    // height is passed on.
    if (const OvLightManager* pLights = OvLightManager::Get())
    {
        focus.m_pNode = pLights->FocusNode;
        focus.m_uiFrame = pLights->FocusFrame;
        focus.m_fHeight = pLights->FocusPoint.y;
    }
    return focus;
}

void OvShadowManager::SetShadowDirection(const OvVector3& direction)
{
    m_CurrentShadowDirection = OvVector4(direction.x, direction.y, direction.z, 0.0f);
}

void OvShadowManager::StartProjectedShadows(uint32_t uiTexture)
{
    if (uiTexture >= OV_PROJECTED_SHADOW_SLOTS)
        return;
    // A reference to the slot itself, so the assignment below stores the new target there. It is
    // made on the first use of the slot and kept for later calls.
    OvDefRenderTargetTextureNode*& rpTarget = m_apProjectedShadows[uiTexture];
    if (!rpTarget)
    {
        OvTextureManager* pTextures = OvTextureManager::Get();
        OvDefTextureNode* pTexture =
            pTextures ? pTextures->CreateTexture("StartProjectedShadows", m_uiShadowResolution, m_uiShadowResolution,
                                                 OV_PROJECTED_SHADOW_FORMAT, 0, nullptr, nullptr)
                      : nullptr;
        rpTarget = dynamic_cast<OvDefRenderTargetTextureNode*>(pTexture);
        // On failure the slot stays null and no rendering is begun; EndProjectedShadows tests the
        // same slot and so does nothing for it.
        if (!rpTarget)
        {
            if (pTexture)
                OvNodeBase::Release(pTexture);
            return;
        }
        if (rpTarget->GetResource())
            rpTarget->m_uiSamplerFlags = (rpTarget->m_uiSamplerFlags & ~kWrapFields) | kWrapPlatform;
        // The border has the same white as the clear below, so where the border is sampled it
        // looks like an empty part of the texture.
        rpTarget->m_BorderColour = kWhite;
        rpTarget->SetName("OvProjectedShadowTexture");
        // No class of this name is registered in this engine, so the camera stays
        // null; nothing reads it.
        if (OvApp* pApp = OvGetApp())
        {
            OvNodeBase* pCamera = pApp->CreateNodeByClassName(OvString("OvSgPortalCameraNode"), 1);
            OvNodeBase* pOld = m_pProjectedShadowCamera;
            m_pProjectedShadowCamera = pCamera;
            if (pOld)
                OvNodeBase::Release(pOld);
        }
    }
    // A successful start leaves the target in rendering, so it has to be matched by
    // EndProjectedShadows with the same index.
    rpTarget->BeginRender(0);
    rpTarget->Clear(1, kWhite);
}

void OvShadowManager::EndProjectedShadows(uint32_t uiTexture)
{
    if (uiTexture < OV_PROJECTED_SHADOW_SLOTS && m_apProjectedShadows[uiTexture])
        m_apProjectedShadows[uiTexture]->EndRender();
}

OvNodeBase* OvShadowManager::GetProjectedShadowTexture(uint32_t uiTexture, uint32_t* puiWidth)
{
    OvDefRenderTargetTextureNode* pTarget = uiTexture < OV_PROJECTED_SHADOW_SLOTS ? m_apProjectedShadows[uiTexture]
                                                                                    : nullptr;
    // The width is zero whenever the result is null, for an index out of range as well as for a
    // slot not yet used. The width pointer itself may be null.
    if (puiWidth)
        *puiWidth = pTarget ? m_uiShadowResolution : 0;
    return pTarget;
}
