/*
 * Records a window's scenes as render passes in one of two frame banks, renders the sub-windows
 * submitted on the way, then posts the window for execution or discards the bank. Render brackets
 * the scene walk with PushRenderContext and PopRenderContext, and BeginRenderPass copies the
 * camera's matrices into the new pass, so Update has to bring a free camera up to date before
 * Render. Both ask the camera manager for the camera first, which is why a sub-window's camera is
 * made active there before its turn. Setters of counted pointers share one helper that orders the
 * reference changes.
 */
#include "render/gl/OvSgWindowNodeBase.h"

#include "core/OvFrameBufferIndex.h"
#include "core/OvMatrix44.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvApp.h"
#include "world/OvCameraManager.h"
#include "world/OvWorldRecords.h"
#include "world/OvSgCameraNode.h"

namespace
{
// The default clear colour: grey 162 with alpha 0.
constexpr uint8_t CLEAR_GREY = 162;

// Takes the new reference before giving up the old one, so a node that is kept alive only through
// the old one survives the exchange.
void ReplaceCounted(OvNodeBase*& rpField, OvNodeBase* pNew)
{
    if (rpField == pNew)
        return;
    if (pNew)
        pNew->AddRef();
    // The field already holds the new node when the old one is released, so code run by that
    // release does not find the old pointer in it.
    OvNodeBase* pOld = rpField;
    rpField = pNew;
    OvNodeBase::Release(pOld);
}

// A T* field cannot bind to an OvNodeBase*& parameter, so a base pointer stands in for it. The
// cast back is sound because the result is either the field's own value or pNew, both of type T.
template <class T>
void ReplaceCountedAs(T*& rpField, T* pNew)
{
    OvNodeBase* pField = rpField;
    ReplaceCounted(pField, pNew);
    rpField = static_cast<T*>(pField);
}

uint8_t ClampColourByte(float fComponent)
{
    const float f = fComponent * 255.0f;
    // Written as a negated comparison so that a NaN component also ends here as 0 and never
    // reaches the integer conversion.
    if (!(f > 0.0f))
        return 0;
    if (f >= 255.0f)
        return 255;
    // The fraction is cut off, not rounded: 0.5 gives 127.5 and so 127.
    return uint8_t(f);
}

OvMatrix44 Transposed(const OvMatrix44& m)
{
    OvMatrix44 t;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
            t.m[r][c] = m.m[c][r];
    }
    return t;
}

// The camera the window manager's frame has made active, else the window's own.
OvSgCameraNode* ActiveCameraOf(const OvSgWindowNodeBase* pWindow)
{
    if (OvWindowManagerBase* pManager = OvWindowManagerBase::Get())
    {
        // Once there is a camera manager its answer is final: with no active camera there, or one
        // that is not an OvSgCameraNode, the result is null and the window's own camera is not
        // tried.
        if (OvCameraManager* pCameras = pManager->GetCameraManager())
            return dynamic_cast<OvSgCameraNode*>(pCameras->m_pActiveCamera);
    }
    return pWindow->GetActiveCamera();
}

void UpdateFreeCamera(OvSgCameraNode* pCamera)
{
    // Cameras with a parent or with m_bOwnerUpdated set are left alone. Both flags must be set,
    // hence the comparison with the whole mask instead of a test for non-zero.
    if (pCamera && !pCamera->GetParent() && !pCamera->m_bOwnerUpdated &&
        (pCamera->m_uiBaseFlags & (Bnf_Enabled | Bnf_ActiveUpdate)) == (Bnf_Enabled | Bnf_ActiveUpdate))
    {
        pCamera->UpdateWorldMatrix();
        pCamera->PostTransformUpdate();
    }
}
}  // namespace

OvSgWindowNodeBase::OvSgWindowNodeBase()
{
    GrowArrayInit(&m_Scenes);
    GrowArrayInit(&m_SpareArray);
}

OvSgWindowNodeBase::~OvSgWindowNodeBase()
{
    // The pointers are copied out and the fields cleared before the first release, so nothing that
    // runs during a release can reach a dying node through this window.
    OvNodeBase* apHeld[] = {m_pPendingCamera, Active_Camera, m_pOneFrameReference, m_pRenderTarget, m_pCurrentCamera};
    m_pPendingCamera = nullptr;
    Active_Camera = nullptr;
    m_pOneFrameReference = m_pRenderTarget = m_pCurrentCamera = nullptr;
    for (OvNodeBase* pNode : apHeld)
        OvNodeBase::Release(pNode);
    // Only the array goes: the scene roots in it are not counted, so none is released.
    GrowArrayFree(&m_Scenes);
    GrowArrayFree(&m_SpareArray);
}

// --- Node operations -----------------------------------------------------------------

void OvSgWindowNodeBase::DeleteRuntimeData()
{
    // The pending camera is not among the references dropped here; it stays until SetPendingCamera
    // replaces it or the destructor runs.
    ClearActiveCamera();
    ReleaseOneFrameReference();
    ReleaseRenderTarget();
    SetCurrentCamera(nullptr);
    m_auiSpareWords[0] = 0;
    OvSgNode::DeleteRuntimeData();
}

int OvSgWindowNodeBase::CreateRuntimeData()
{
    m_afSpare[0] = 0.0f;
    m_afSpare[1] = 1.0f;
    // Both banks start with the viewport held before the reset below; Render overwrites a bank's
    // record when it fills that bank.
    for (OvWindowExecutionRecord& rRecord : m_aExecution)
    {
        for (int i = 0; i < 4; ++i)
            rRecord.m_afViewport[i] = m_afViewport[i];
    }
    CaptureResetState();
    SetViewport(0.0f, 0.0f, OV_VIRTUAL_SCREEN_SIZE, OV_VIRTUAL_SCREEN_SIZE);
    m_PackedClearColour = OvRGBA(CLEAR_GREY, CLEAR_GREY, CLEAR_GREY, 0);
    const float fGrey = float(CLEAR_GREY) / 255.0f;
    ClearColour = OvfRGBA(fGrey, fGrey, fGrey, 0.0f);
    OvWindowManagerBase* pManager = OvWindowManagerBase::Get();
    OvCameraManager* pCameras = pManager ? pManager->GetCameraManager() : nullptr;
    // Without a manager or camera manager this passes null, which releases any camera the window
    // still had.
    SetActiveCamera(pCameras ? pCameras->GetDefaultCamera() : nullptr);
    CaptureResetState();
    m_uiFlags |= OV_WINDOW_ALLOW_ROS_DEBUG | OV_WINDOW_ALLOW_ROS_DEBUG_CAMERA;
    return 1;
}

void OvSgWindowNodeBase::Update()
{
    OvSgCameraNode* pCamera = ActiveCameraOf(this);
    if (m_uiAspectMode == 1 && pCamera)
    {
        uint32_t uiWidth = GetTargetWidth();
        uint32_t uiHeight = GetTargetHeight();
        // The back buffer is stretched onto the player's window when presented:
        // the picture keeps its proportions when it is drawn in the window's.
        const OvWindowManagerBase* pManager = OvWindowManagerBase::Get();
        uint32_t uiShownWidth = 0, uiShownHeight = 0;
        // A window with its own render target skips this and keeps the target's size, since the
        // presented size concerns the back buffer only.
        if (!m_pRenderTarget && pManager && pManager->GetPresentedSize(uiShownWidth, uiShownHeight) &&
            uiShownWidth != 0 && uiShownHeight != 0)
        {
            uiWidth = uiShownWidth;
            uiHeight = uiShownHeight;
        }
        // A target or viewport of no size has no aspect: keep the camera's.
        if (uiWidth != 0 && m_afViewport[2] != 0.0f && m_afViewport[3] != 0.0f)
        {
            const float fAspect = float(uiHeight) / float(uiWidth);
            pCamera->SetAspectRatio(fAspect / (m_afViewport[3] / m_afViewport[2]));
        }
    }
    // Done in every aspect mode, and after the aspect has been set on the camera.
    UpdateFreeCamera(pCamera);
}

void OvSgWindowNodeBase::Render()
{
    OvWindowManagerBase* pManager = OvWindowManagerBase::Get();
    if (!pManager)
        return;
    // The bank is read once and used for the whole walk, so the passes, the execution record and
    // the shadow count all land in the same one.
    const uint32_t uiBank = FrameBufferIndex.load() & 1u;

    if (OvApp* pApp = OvGetApp())
    {
        if (m_pRenderTarget)
            pApp->m_uiAppFlags |= OV_APP_RENDER_BIT;
        else
            pApp->m_uiAppFlags &= ~OV_APP_RENDER_BIT;
    }
    pManager->ResetLightRenderContext();
    PushRenderContext();
    // The walk needs a pass to append to, so one is begun if the bank has none yet. Its clear mask
    // is 0: the pass itself asks for no clear.
    if (m_aPassLists[uiBank].m_uiCount == 0)
        BeginRenderPass(0, PackPassClearColour(ClearColour), m_fClearDepth, 0, 0);
    if (OvPrimBatchHooks* pPrims = OvGetPrimBatchHooks())
        pPrims->ResetBatches();

    const OvPtrArray& rScenes = GetSceneList();
    for (uint32_t i = 0; i < rScenes.m_uiCount; ++i)
        OvSgNode::VisitSceneNode(static_cast<OvSgNode*>(rScenes.Get(i)), OV_RENDER_MASK);

    // Overlay content and the managers draw before the context is popped, so they still see this
    // window's fog, scatter and lights.
    UpdateOverlayContent();
    if (OvApp* pApp = OvGetApp())
        pApp->RenderManagers();
    PopRenderContext();
    // Must come before the sub-windows: their Render resets the batcher, and batches still open
    // would be lost to this window's pass.
    if (OvPrimBatchHooks* pPrims = OvGetPrimBatchHooks())
        pPrims->CloseBatchesAndFlush();

    // Filled after the walk, so a clear colour or viewport changed by a scene node during it still
    // counts for this bank.
    OvWindowExecutionRecord& rRecord = m_aExecution[uiBank];
    m_PackedClearColour = OvRGBA::FromWord(PackPassClearColour(ClearColour));
    rRecord.m_ClearColour = m_PackedClearColour;
    for (int i = 0; i < 4; ++i)
        rRecord.m_afViewport[i] = m_afViewport[i];

    // Sub-windows (reflections, targets, cube maps) render into this frame now,
    // each through its own camera; ours comes back afterwards.
    const uint32_t uiSubWindows = GetSubmittedNodeCount(uiBank);
    m_auiShadowWindows[uiBank] = 0;
    if (uiSubWindows != 0)
    {
        OvCameraManager* pCameras = pManager->GetCameraManager();
        OvNodeBase* pKept = pCameras ? pCameras->m_pActiveCamera : nullptr;
        // An extra reference keeps the camera alive while the sub-windows' cameras take its place;
        // it is released once the camera is active again.
        if (pKept)
            pKept->AddRef();
        // The count is read again each round, so a window submitted to this one while a sub-window
        // renders is drawn too.
        for (uint32_t i = 0; i < GetSubmittedNodeCount(uiBank); ++i)
        {
            auto* pSub = dynamic_cast<OvSgWindowNodeBase*>(GetSubmittedNode(uiBank, i));
            if (!pSub)
                continue;
            // Window and camera are switched before Update and Render, because both look up the
            // active camera through the manager. Otherwise the sub-window would set the aspect of,
            // and record its passes with, the previous camera.
            pManager->SetCurrentWindow(pSub);
            if (pCameras)
                pCameras->SetActiveCamera(pSub->GetActiveCamera());
            pSub->Update();
            pSub->Render();
            if (pSub->m_uiFlags & OV_WINDOW_SHADOW_MAP)
                ++m_auiShadowWindows[uiBank];
        }
        pManager->SetCurrentWindow(this);
        if (pCameras)
            pCameras->SetActiveCamera(pKept);
        OvNodeBase::Release(pKept);
    }

    // A window whose content stopped is executed once more, which clears it,
    // before it is skipped.
    if (m_auiHasContent[uiBank] == 1 || (m_uiFlags & OV_WINDOW_EXECUTED_LAST_FRAME))
    {
        // The mask clears the flag when there is no content. With content in frames 1 and 2 only,
        // frame 3 is still posted because the flag is set, and clears it; frame 4 is skipped. The
        // flag is part of the default flags, so a new window is posted once even when empty.
        SetFlags(m_auiHasContent[uiBank] == 1 ? OV_WINDOW_EXECUTED_LAST_FRAME : 0u, OV_WINDOW_EXECUTED_LAST_FRAME);
        // Sub-windows have posted their own jobs inside the loop above, so theirs are queued ahead
        // of this one.
        pManager->PostJob(this);
    }
    else
    {
        // No job is posted on this path, so the shadow windows counted above are reported here
        // before the bank's passes are dropped.
        ReportShadowWindowsDone(uiBank);
        DiscardPasses(uiBank);
        m_pExecutingPass = nullptr;
    }
    ReleaseOneFrameReference();
}

// --- Passes -------------------------------------------------------------------------------

WindowRenderPass* OvSgWindowNodeBase::BeginRenderPass(uint32_t uiClearMask, uint32_t uiClearColour, float fClearDepth,
                                                      int32_t iClearStencil, uint32_t uiFlag)
{
    OvPrimBatchHooks* pPrims = OvGetPrimBatchHooks();
    // Batches collected so far belong to the pass that is still current, so they are flushed
    // before a new one replaces it.
    if (pPrims)
        pPrims->CloseBatchesAndFlush();
    WindowRenderPass* pPass = OvWindowDisplayLists::BeginRenderPass(uiClearMask & 0x7u, uiClearColour, fClearDepth,
                                                                   iClearStencil, uiFlag ? 1u : 0u);
    if (!pPass)
        return nullptr;
    // The matrices are copied, so moving the camera later does not change a pass already begun.
    // With no camera they stay as the display list set them, and the transposes below are taken
    // from those.
    if (OvSgCameraNode* pCamera = ActiveCameraOf(this))
    {
        pPass->m_CameraWorld = pCamera->GetWorldMatrix(FrameBufferIndex.load());
        pPass->m_CameraViewProjection = pCamera->m_ViewProjection;
    }
    pPass->m_CameraWorldTranspose = Transposed(pPass->m_CameraWorld);
    pPass->m_CameraViewProjectionTranspose = Transposed(pPass->m_CameraViewProjection);
    if (pPrims)
        pPrims->ResetBatches();
    return pPass;
}

// Alpha goes into the top byte, then red, green and blue: red 1, green 0.5, blue 0 and alpha 0
// give 0x00FF7F00.
uint32_t OvSgWindowNodeBase::PackPassClearColour(const OvfRGBA& colour)
{
    return (uint32_t(ClampColourByte(colour.a)) << 24) | (uint32_t(ClampColourByte(colour.r)) << 16) |
           (uint32_t(ClampColourByte(colour.g)) << 8) | uint32_t(ClampColourByte(colour.b));
}

// --- Render context ----------------------------------------------------------------------

void OvSgWindowNodeBase::PushRenderContext()
{
    OvLightStacks& rLights = OvGetLightStacks();
    // PopRenderContext repeats this test to decide whether to pop, so FogFar must not cross zero
    // between the two calls; the same goes for the scatter height.
    if (m_Fog.FogFar > 0.0f)
        rLights.m_FogStack.push_back(&m_Fog);
    if (m_Scatter.RaylieghHeight > 0.0f)
        rLights.m_ScatterStack.push_back(&m_Scatter);
    // The counts are saved before the window's child lights are activated. There is one slot per
    // window, so each push needs its pop before the next push.
    m_uiSavedLocalLightTop = rLights.m_uiLocalCount;
    m_uiSavedGlobalLightCount = rLights.m_uiGlobalCount;
    // Lights become a window's by being its children.
    for (OvSgNode* pChild = GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
        ActivateSceneLight(pChild, rLights);
}

void OvSgWindowNodeBase::PopRenderContext()
{
    OvLightStacks& rLights = OvGetLightStacks();
    if (m_Fog.FogFar > 0.0f && !rLights.m_FogStack.empty())
        rLights.m_FogStack.pop_back();
    if (m_Scatter.RaylieghHeight > 0.0f && !rLights.m_ScatterStack.empty())
        rLights.m_ScatterStack.pop_back();
    // Setting the counts back drops the lights of the window's children and also those added
    // during the scene walk.
    rLights.m_uiLocalCount = m_uiSavedLocalLightTop;
    rLights.m_uiGlobalCount = m_uiSavedGlobalLightCount;
}

// --- Window operations -------------------------------------------------------------------

void OvSgWindowNodeBase::SetAsOverlayTarget()
{
    if (OvWindowManagerBase* pManager = OvWindowManagerBase::Get())
        pManager->SetOverlayTarget(this);
    NotifyEditorListener();
}

void OvSgWindowNodeBase::SubmitNode(OvSgWindowNodeBase* pWindow)
{
    // A window in its own list would call its own Render from the sub-window loop, so it is
    // refused along with null.
    if (pWindow && pWindow != this)
        AppendSubmittedNode(pWindow);
}

void OvSgWindowNodeBase::ReportShadowWindowsDone(uint32_t uiBank)
{
    uint32_t& ruiCount = m_auiShadowWindows[uiBank & 1u];
    const uint32_t uiCount = ruiCount;
    // Zeroed before the hooks are called, so a second call for the same bank reports nothing.
    ruiCount = 0;
    OvWindowManagerBase* pManager = OvWindowManagerBase::Get();
    for (uint32_t i = 0; pManager && i < uiCount; ++i)
        pManager->GetNeighbours().ShadowWindowDrawn(uiBank);
}

void OvSgWindowNodeBase::SetViewport(float fX, float fY, float fWidth, float fHeight)
{
    m_afViewport[0] = fX;
    m_afViewport[1] = fY;
    m_afViewport[2] = fWidth;
    m_afViewport[3] = fHeight;
}

void OvSgWindowNodeBase::SetActiveCamera(OvSgCameraNode* pCamera)
{
    ReplaceCountedAs(Active_Camera, pCamera);
}

void OvSgWindowNodeBase::SetPendingCamera(OvSgCameraNode* pCamera)
{
    ReplaceCountedAs(m_pPendingCamera, pCamera);
}

void OvSgWindowNodeBase::ClearActiveCamera()
{
    SetActiveCamera(nullptr);
}

void OvSgWindowNodeBase::ViewportToNdc(const float* pfViewport, float fX, float fY, float& rfNdcX, float& rfNdcY)
{
    const float fHalf = OV_VIRTUAL_SCREEN_SIZE * 0.5f;
    // With a viewport at x 250 and width 500, x 250 gives -1, 500 gives 0 and 750 gives 1. Points
    // outside go beyond that range, y is not flipped, and the viewport's size must not be zero.
    rfNdcX = (fX - pfViewport[0]) * (OV_VIRTUAL_SCREEN_SIZE / pfViewport[2]) / fHalf - 1.0f;
    rfNdcY = (fY - pfViewport[1]) * (OV_VIRTUAL_SCREEN_SIZE / pfViewport[3]) / fHalf - 1.0f;
}

OvVector3 OvSgWindowNodeBase::ScreenToWorld(float fX, float fY, float fDepth)
{
    if (!Active_Camera || m_afViewport[2] == 0.0f || m_afViewport[3] == 0.0f)
        return OvVector3(0.0f, 0.0f, 0.0f);
    float fNdcX = 0.0f;
    float fNdcY = 0.0f;
    ViewportToNdc(m_afViewport, fX, fY, fNdcX, fNdcY);
    // The camera's inverse projection takes the point on the full virtual screen.
    const float fHalf = OV_VIRTUAL_SCREEN_SIZE * 0.5f;
    // This stretches the viewport to the full screen: with x 250 and width 500, a point at 375
    // becomes -0.5 and then 250, a quarter of the way across in both.
    return Active_Camera->ScreenToWorld(OvVector3((fNdcX + 1.0f) * fHalf, (fNdcY + 1.0f) * fHalf, fDepth));
}

void OvSgWindowNodeBase::AddScene(OvSgNode* pScene)
{
    if (pScene)
        m_Scenes.Append(pScene);
}

void OvSgWindowNodeBase::RemoveScene(OvSgNode* pScene)
{
    // Searches the window's own list only; a shared list is changed through the window that owns
    // it.
    for (uint32_t i = 0; i < m_Scenes.m_uiCount; ++i)
    {
        if (m_Scenes.m_ppItems[i] == pScene)
        {
            m_Scenes.RemoveAt(i);
            // Stops at the first match, since the removal has put another root at this index.
            return;
        }
    }
}

// --- Display-list side ------------------------------------------------------------------

OvNodeBase* OvSgWindowNodeBase::GetActiveCameraNode() const
{
    return Active_Camera;
}

void OvSgWindowNodeBase::ReleaseRenderTarget()
{
    SetRenderTarget(nullptr);
}

void OvSgWindowNodeBase::ReleaseOneFrameReference()
{
    SetOneFrameReference(nullptr);
}

void OvSgWindowNodeBase::SetRenderTarget(OvNodeBase* pTarget)
{
    ReplaceCounted(m_pRenderTarget, pTarget);
}

void OvSgWindowNodeBase::SetCurrentCamera(OvNodeBase* pCamera)
{
    ReplaceCounted(m_pCurrentCamera, pCamera);
}

void OvSgWindowNodeBase::SetOneFrameReference(OvNodeBase* pNode)
{
    ReplaceCounted(m_pOneFrameReference, pNode);
}

uint32_t OvSgWindowNodeBase::GetTargetWidth() const
{
    // A target that is no texture definition, or has no resource yet, gives 0 and does not fall
    // back to the back buffer. Update takes a width of 0 as a reason to leave the aspect alone.
    if (m_pRenderTarget)
    {
        const auto* pTexture = dynamic_cast<const OvDefTextureNode*>(m_pRenderTarget);
        const OvResTexture* pResource = pTexture ? pTexture->GetResource() : nullptr;
        return pResource ? pResource->m_uiWidth : 0u;
    }
    const OvWindowManagerBase* pManager = OvWindowManagerBase::Get();
    return pManager ? pManager->DefaultTargetWidth : 0;
}

uint32_t OvSgWindowNodeBase::GetTargetHeight() const
{
    // Follows the same path as the width, so both sizes come from the same source.
    if (m_pRenderTarget)
    {
        const auto* pTexture = dynamic_cast<const OvDefTextureNode*>(m_pRenderTarget);
        const OvResTexture* pResource = pTexture ? pTexture->GetResource() : nullptr;
        return pResource ? pResource->m_uiHeight : 0u;
    }
    const OvWindowManagerBase* pManager = OvWindowManagerBase::Get();
    return pManager ? pManager->DefaultTargetHeight : 0;
}
