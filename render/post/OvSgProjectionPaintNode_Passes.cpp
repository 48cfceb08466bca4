// OvSgProjectionPaintNode: the clear and paint passes, the paint requests and
// the class-level material ring the requests draw with.
#include <cmath>
#include <cstdlib>

#include "core/OvMessage.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvSgWindowNode.h"
#include "render/gl/OvWindowManagerBase.h"
#include "render/post/OvSgProjectionPaintNode.h"
#include "world/OvSgCameraNode.h"

namespace
{
// Window flags of the two passes: "ClearColourRGBA" (bit 0) with bits 5 and 16.
constexpr uint32_t kClearPassFlags = 0x10021u;
// The clear pass's flags less bit 0: a paint pass has to keep the texels that earlier passes left
// in the texture.
constexpr uint32_t kPaintPassFlags = 0x10020u;
constexpr uint32_t kWindowBit4 = 0x10u;
// Post-effect suppression (base flag bit 17) and "ActiveUpdate".
constexpr uint32_t kPassBaseFlags = OV_WINDOW_BASE_NO_OVERLAY | Bnf_ActiveUpdate;
// Four neighbouring bits, 2 to 5 (0x3C), set together in the drawn material's second state word.
constexpr uint32_t kWriteMasks = 0xFu << 2;
constexpr uint32_t kPaintOption = 0x20u;
// 1/255, turning a colour byte into a float: 255 gives 1.0 and 128 about 0.502.
constexpr float kByte = 0.003921569f;

// The ring every node's requests draw with. A material is handed out again
// only once no queued request holds it: the ring grows past its size for
// requests in flight and settles back when they are dropped.
struct RingEntry
{
    // The ring's own reference, separate from the one each queued request takes and the one
    // QueuePaint hands to its caller.
    OvDefMaterialNode* m_pMaterial = nullptr;   // counted
    // Counted apart from the node's references because only queued requests block reuse. A caller
    // still keeping the material QueuePaint returned does not stop it from being overwritten for a
    // later request.
    uint32_t m_uiHeld = 0;                      // queued requests holding it
};

struct MaterialRing
{
    std::vector<RingEntry> m_Entries;
    // Kept by hand so the growth steps are exact; the vector itself may reserve more than it was
    // asked for.
    uint32_t m_uiCapacity = 0;
    // Index of the entry to try next. It may equal the count, or exceed it after entries were
    // erased; TakeRingEntry wraps it before use.
    uint32_t m_uiCursor = 0;
};

// Never destroyed: the release at exit below runs after the destructors of
// statics made later than its registration.
MaterialRing& Ring()
{
    static MaterialRing* s_pRing = new MaterialRing;
    return *s_pRing;
}

// Runs after main, when every node is gone.
[[maybe_unused]] const int s_iRingAtExit = std::atexit(&OvSgProjectionPaintNode::ReleaseRing);

// Capacity 4 at first, then grown by half (4, 6, 9, 13, 19, 28, 42, ...).
void AppendToRing(OvDefMaterialNode* pMaterial)
{
    MaterialRing& rRing = Ring();
    if (rRing.m_Entries.size() == rRing.m_uiCapacity)
    {
        rRing.m_uiCapacity = rRing.m_uiCapacity == 0 ? 4u : rRing.m_uiCapacity + rRing.m_uiCapacity / 2u;
        // Growing moves the entries, so a RingEntry pointer taken before an append must not be
        // used after it.
        rRing.m_Entries.reserve(rRing.m_uiCapacity);
    }
    rRing.m_Entries.push_back({pMaterial, 0});
}

OvDefMaterialNode* NewRingMaterial()
{
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    return pMaterials ? pMaterials->CreateMaterial() : nullptr;
}

// The next ring material no queued request holds, from the cursor on; a new
// one appended when every one is held.
RingEntry* TakeRingEntry()
{
    MaterialRing& rRing = Ring();
    // While the ring is filling, each call adds a material even if free ones exist. The cursor
    // moves along with the count, so the first 40 requests normally get a fresh material each and
    // the 41st wraps round to entry 0, if that is free.
    if (rRing.m_Entries.size() < OV_PP_RING_SIZE)
    {
        if (OvDefMaterialNode* pMaterial = NewRingMaterial())
            AppendToRing(pMaterial);
    }
    const uint32_t uiCount = uint32_t(rRing.m_Entries.size());
    // One full turn at most. Held entries are stepped over and the cursor stays behind the entry
    // handed out, so reuse goes round the ring instead of hitting the same material again.
    for (uint32_t n = 0; n < uiCount; ++n)
    {
        if (rRing.m_uiCursor >= uiCount)
            rRing.m_uiCursor = 0;
        RingEntry& rEntry = rRing.m_Entries[rRing.m_uiCursor++];
        if (rEntry.m_uiHeld == 0)
            return &rEntry;
    }
    // Reached when every entry is held, for example on the 41st request while 40 are waiting, or
    // when the ring is empty because no material could be made.
    OvDefMaterialNode* pMaterial = NewRingMaterial();
    if (!pMaterial)
        return nullptr;
    AppendToRing(pMaterial);
    // Puts the cursor past the new entry, so the next search wraps and starts at entry 0, the
    // oldest.
    rRing.m_uiCursor = uint32_t(rRing.m_Entries.size());
    return &rRing.m_Entries.back();
}

// A request let go of its ring material: the ring drops the materials past its
// size that nothing holds any more.
void LetGoOfRingMaterial(OvDefMaterialNode* pMaterial)
{
    MaterialRing& rRing = Ring();
    for (RingEntry& rEntry : rRing.m_Entries)
    {
        if (rEntry.m_pMaterial == pMaterial && rEntry.m_uiHeld > 0)
        {
            --rEntry.m_uiHeld;
            break;
        }
    }
    // Walks from the back so that an erase leaves the indexes still to be visited unchanged, and
    // never touches the first 40 entries. With 42 entries, the last one held and entry 40 free,
    // entry 40 goes and 41 remain; the held one is dropped by a later call once it is free.
    for (size_t i = rRing.m_Entries.size(); i > OV_PP_RING_SIZE && rRing.m_Entries.size() > OV_PP_RING_SIZE; --i)
    {
        RingEntry& rEntry = rRing.m_Entries[i - 1];
        if (rEntry.m_uiHeld != 0)
            continue;
        // Copied out first, because the erase leaves rEntry referring to another entry or to none.
        OvDefMaterialNode* pDropped = rEntry.m_pMaterial;
        rRing.m_Entries.erase(rRing.m_Entries.begin() + std::ptrdiff_t(i - 1));
        if (pDropped)
            OvNodeBase::Release(pDropped);
    }
}

OvWindowManagerBase* Windows()
{
    return OvWindowManagerBase::Get();
}

// A pooled window ready for a pass of the stage: no post effects, the stage's
// clear colour.
OvSgWindowNodeBase* TakePassWindow(const OvProjectionPaintStage& rStage)
{
    OvWindowManagerBase* pWindows = Windows();
    OvSgWindowNodeBase* pWindow = pWindows ? pWindows->AcquireTempWindow() : nullptr;
    if (!pWindow)
        return nullptr;
    pWindow->m_uiBaseFlags |= OV_WINDOW_BASE_NO_OVERLAY;
    const OvRGBA c = rStage.m_ClearColour;
    // The window takes the colour in two forms, packed bytes and floats; both are set from the
    // same value so they cannot disagree.
    pWindow->m_PackedClearColour = c;
    pWindow->ClearColour = OvfRGBA(c.r * kByte, c.g * kByte, c.b * kByte, c.a * kByte);
    return pWindow;
}

void SubmitPassWindow(OvSgWindowNodeBase* pWindow)
{
    OvWindowManagerBase* pWindows = Windows();
    OvSgWindowNodeBase* pMain = pWindows ? pWindows->GetDefaultWindow() : nullptr;
    if (pMain)
        pMain->SubmitNode(pWindow);
}
}  // namespace

// --- Ring ------------------------------------------------------------------------------------

uint32_t OvSgProjectionPaintNode::GetRingCount()
{
    return uint32_t(Ring().m_Entries.size());
}

uint32_t OvSgProjectionPaintNode::GetRingCapacity()
{
    return Ring().m_uiCapacity;
}

uint32_t OvSgProjectionPaintNode::GetRingCursor()
{
    return Ring().m_uiCursor;
}

OvDefMaterialNode* OvSgProjectionPaintNode::GetRingMaterial(uint32_t uiIndex)
{
    const MaterialRing& rRing = Ring();
    return uiIndex < rRing.m_Entries.size() ? rRing.m_Entries[uiIndex].m_pMaterial : nullptr;
}

void OvSgProjectionPaintNode::ReleaseRing()
{
    MaterialRing& rRing = Ring();
    std::vector<RingEntry> entries;
    // The ring is emptied before anything is released, so code run by a release finds it empty and
    // not half torn down. A later request would start it again at capacity 4.
    entries.swap(rRing.m_Entries);
    rRing.m_uiCapacity = 0;
    rRing.m_uiCursor = 0;
    for (RingEntry& rEntry : entries)
    {
        if (rEntry.m_pMaterial)
            OvNodeBase::Release(rEntry.m_pMaterial);
    }
}

// --- Passes ------------------------------------------------------------------------------------

void OvSgProjectionPaintNode::ClearStage(uint32_t uiIndex)
{
    OvProjectionPaintStage* pStage = GetStage(uiIndex);
    // Without a paint texture the window would clear the main window's target.
    if (!pStage || !pStage->m_pPaintTexture)
        return;
    OvSgWindowNodeBase* pWindow = TakePassWindow(*pStage);
    if (!pWindow)
        return;
    pWindow->SetFlags(kClearPassFlags, kClearPassFlags);
    pWindow->m_uiFlags &= ~kWindowBit4;
    // A window that draws nothing is executed only after a frame with content:
    // marked so, it runs once and its clear reaches the texture.
    pWindow->m_uiFlags |= OV_WINDOW_EXECUTED_LAST_FRAME;
    pWindow->SetRenderTarget(pStage->m_pPaintTexture);
    pWindow->m_uiBaseFlags |= kPassBaseFlags;
    // With no scenes and no shared list the window has nothing to draw, so the pass is the clear
    // alone.
    pWindow->ClearScenes();
    pWindow->SetSharedSceneList(nullptr);
    SubmitPassWindow(pWindow);
}

void OvSgProjectionPaintNode::PaintStage(uint32_t uiIndex, OvSgCameraNode* pCamera, OvDefMaterialNode* pMaterial)
{
    OvProjectionPaintStage* pStage = GetStage(uiIndex);
    if (!pStage)
        return;
    // No camera means the stage's own projector. Render relies on this for the stage's own paints
    // and for requests queued without a camera.
    OvSgCameraNode* pUsed = pCamera ? pCamera : pStage->m_pCamera;
    if (pUsed)
        pUsed->m_uiBaseFlags |= kPassBaseFlags;
    // Likewise, no material means the stage's projection material. One without a texture in stage
    // 0 has no brush to project, so the pass is skipped before a window is taken from the pool.
    OvDefMaterialNode* pDrawn = pMaterial ? pMaterial : pStage->m_pProjectionMaterial;
    if (!pDrawn || pDrawn->GetStageCount() == 0 || !pDrawn->GetStageTexture(0))
        return;
    // Without a paint texture the window would draw into the main window's target.
    if (!pStage->m_pPaintTexture)
        return;
    OvSgWindowNodeBase* pWindow = TakePassWindow(*pStage);
    if (!pWindow)
        return;
    pWindow->SetFlags(kPaintPassFlags, kPaintPassFlags | OV_WINDOW_CLEAR_COLOUR);
    pWindow->m_uiFlags &= ~(kWindowBit4 | OV_WINDOW_REFLECTOR_RENDER | OV_WINDOW_CUBE_ENV_RENDER);
    pWindow->m_uiFlags |= OV_WINDOW_RENDER_TARGET_RENDER | OV_WINDOW_NORMAL_RENDER;
    pWindow->SetRenderTarget(pStage->m_pPaintTexture);
    pWindow->SetActiveCamera(pUsed);
    // Makes the pass draw with the chosen material, so several requests for one stage can each
    // paint with the settings they were queued with.
    pWindow->SetForcedMaterial(pDrawn);
    pDrawn->m_BasicState_m_uiState1 |= kWriteMasks;
    pWindow->m_uiBaseFlags |= kPassBaseFlags;
    pWindow->ClearScenes();
    // Passed by address: the list belongs to the stage record.
    pWindow->SetSharedSceneList(&pStage->m_SceneList);
    SubmitPassWindow(pWindow);
}

void OvSgProjectionPaintNode::SetStageMaterialConstants(uint32_t uiIndex, OvDefMaterialNode* pMaterial,
                                                        OvSgCameraNode* pCamera)
{
    OvProjectionPaintStage* pStage = GetStage(uiIndex);
    if (!pStage || !pMaterial)
        return;
    pMaterial->SetTexture(pStage->m_pBrushTexture);
    if (pMaterial->GetStageCount() > 0)
        pMaterial->m_Stages[0].SetOperation(pStage->m_uiStageType);

    const float* b = pStage->m_afBrushColour;
    const float* s = pStage->m_afBrushScaleOffset;
    // 0 for a perspective camera, 1 for any other and also when there is no camera.
    const float fKind = pCamera && pCamera->Perspective ? 0.0f : 1.0f;
    OvVector4 k5(fKind, 0.0f, 0.0f, 0.0f);
    // The rotation goes to the vertex program as sine and cosine: 0 gives (0, 1), a quarter turn
    // (1, 0). The first two components stay 0 without a camera.
    OvVector4 v50(0.0f, 0.0f, std::sin(pStage->m_fRotation), std::cos(pStage->m_fRotation));
    if (pCamera)
    {
        // Guards the division. Near 1 and far 101 give a reciprocal range of 0.01; with equal
        // planes only the projection kind is passed and the facing falloff stays 0.
        if (pCamera->FarZ != pCamera->NearZ)
            k5 = OvVector4(fKind, float(pStage->m_uiFacingFalloff), pCamera->NearZ,
                           1.0f / (pCamera->FarZ - pCamera->NearZ));
        v50.x = pCamera->OrthoScaleX;
        v50.y = pCamera->OrthoScaleY;
    }
    const OvVector4 aValues[3] = {OvVector4(b[0], b[1], b[2], b[3]), OvVector4(s[0], s[1], s[2], s[3]), k5};
    // Order matters: brush colour, scale and offset, then projection values. A material with fewer
    // entries gets only the leading ones.
    for (uint32_t i = 0; i < 3 && i < pMaterial->m_FragmentUserData.size(); ++i)
        pMaterial->m_FragmentUserData[i].SetUpdateValue(aValues[i]);
    if (!pMaterial->m_VertexUserData.empty())
        pMaterial->m_VertexUserData[0].SetUpdateValue(v50);

    // The model is drawn in texture space, where winding and depth do not tell which surfaces the
    // projector sees; mirrored texture coordinates, for instance, reverse a triangle's winding.
    pMaterial->m_BasicState_m_uiState &= ~(OV_MS_CULL_MASK | OV_MS_DEPTH_WRITE | OV_MS_DEPTH);
    pMaterial->m_uiKeyModifiers |= kPaintOption;
}

void OvSgProjectionPaintNode::RequestStageClear(uint32_t uiIndex)
{
    // Only a mark, so several requests before the next Render make a single clear.
    if (OvProjectionPaintStage* pStage = GetStage(uiIndex))
        pStage->m_uiClearPending = 1;
}

OvDefMaterialNode* OvSgProjectionPaintNode::QueuePaint(uint32_t uiIndex, OvSgCameraNode* pCamera)
{
    OvProjectionPaintStage* pStage = GetStage(uiIndex);
    // Tested before a ring entry is taken, so a refused call leaves the ring and its cursor alone.
    if (!pStage || !pStage->m_pBrushTexture)
        return nullptr;
    RingEntry* pEntry = TakeRingEntry();
    if (!pEntry || !pEntry->m_pMaterial)
        return nullptr;
    OvDefMaterialNode* pMaterial = pEntry->m_pMaterial;
    // A reused material still carries an earlier request's settings. The copy must come before the
    // constants, which it would otherwise overwrite.
    if (pStage->m_pProjectionMaterial)
        pStage->m_pProjectionMaterial->CopyTo(pMaterial);
    // The brush settings are fixed here: changing the stage's colour, scale or rotation afterwards
    // affects later requests, not this one.
    SetStageMaterialConstants(uiIndex, pMaterial, pCamera ? pCamera : pStage->m_pCamera);
    ++pEntry->m_uiHeld;

    ProjectionPaintRequest request;
    request.m_iStage = int32_t(uiIndex);
    // Stored as given, not resolved: without a camera PaintStage picks the stage's own when the
    // request is drawn.
    request.m_pCamera = pCamera;
    if (pCamera)
        pCamera->AddRef();
    // This reference belongs to the request and is released by DropRequests; the second one below
    // goes to the caller.
    pMaterial->AddRef();
    request.m_pMaterial = pMaterial;
    m_Requests.push_back(request);
    pMaterial->AddRef();
    return pMaterial;
}

void OvSgProjectionPaintNode::DropRequests()
{
    std::vector<ProjectionPaintRequest> requests;
    requests.swap(m_Requests);
    m_uiRequestsDrawn = 0;
    for (ProjectionPaintRequest& rRequest : requests)
    {
        rRequest.m_iStage = -1;
        if (rRequest.m_pCamera)
            OvNodeBase::Release(rRequest.m_pCamera);
        if (OvDefMaterialNode* pMaterial = rRequest.m_pMaterial)
        {
            // The ring lets go first, which may release its own reference; the request's reference
            // keeps the material alive until the next line.
            LetGoOfRingMaterial(pMaterial);
            OvNodeBase::Release(pMaterial);
        }
    }
}

void OvSgProjectionPaintNode::Render()
{
    for (uint32_t i = 0; i < GetStageCount(); ++i)
    {
        OvProjectionPaintStage* pStage = GetStage(i);
        // The clear is submitted before the paint, so a stage with both pending ends up with the
        // new brush on a fresh background.
        if (pStage->m_uiClearPending == 1)
        {
            ClearStage(i);
            pStage->m_uiClearPending = 0;
        }
        // A pending paint without a brush texture stays pending and runs at the first Render after
        // one is set.
        if (pStage->m_uiPaintPending && pStage->m_pBrushTexture)
        {
            SetStageMaterialConstants(i, pStage->m_pProjectionMaterial, pStage->m_pCamera);
            PaintStage(i, nullptr, nullptr);
            pStage->m_uiPaintPending = 0;
        }
    }
    if (m_Requests.empty())
        return;
    for (const ProjectionPaintRequest& rRequest : m_Requests)
        PaintStage(uint32_t(rRequest.m_iStage), rRequest.m_pCamera, rRequest.m_pMaterial);
    // The requests stay in the list with their references; this mark lets the next Update drop
    // them.
    m_uiRequestsDrawn = 1;
}

void OvSgProjectionPaintNode::Update()
{
    // Requests that no Render has gone through yet survive the update.
    if (m_uiRequestsDrawn && !m_Requests.empty())
        DropRequests();
}

void OvSgProjectionPaintNode::HandleMessage(OvMessage* pMessage)
{
    // Only a command message without a handler counts here.
    if (pMessage && !pMessage->m_pHandler && pMessage->m_uiKind == OV_MSG_KIND_COMMAND &&
        pMessage->GetId() == OV_PP_CMD_CLEAR_ALL)
    {
        for (uint32_t i = 0; i < GetStageCount(); ++i)
            RequestStageClear(i);
    }
    OvSgNode::HandleMessage(pMessage);
}
