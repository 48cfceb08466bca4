// The fixed drawing order of one render pass, with the effect passes among the lists.
#include <atomic>

#include "core/OvFrameBufferIndex.h"
#include "core/OvNodeBase.h"
#include "core/OvSgNode.h"
#include "render/OvDisplayListStandIns.h"
#include "render/OvEntityManager.h"
#include "render/OvFrameProfile.h"
#include "render/OvRenderState.h"
#include "render/OvRenderBackEnd.h"
#include "render/OvRenderFrameServices.h"
#include "render/OvWindowDisplayLists.h"

namespace
{
// The screen copy kept for screen effects: category 7, width 512.
constexpr uint32_t OV_SCREEN_COPY_CATEGORY = 7;
constexpr uint32_t OV_SCREEN_COPY_WIDTH = 512;
constexpr uint32_t OV_SHADOW_MAP_SCRATCH_CATEGORY = 8;
constexpr uint32_t OV_PROJ_SHADOW_SCRATCH_CATEGORY = 4;
constexpr uint32_t OV_CHANNEL_ALPHA = 0x8u;
// Entity manager default render state: skip the occlusion list's node Draws.
constexpr uint32_t OV_ENTITY_STATE_NO_OCCLUSION_DRAW = 0x2u;

// The result is indexed by queue number, so a table handed out by the frame services needs an
// entry for each queue that gets drawn; the default table stands in when there are no services.
const uint8_t* SortModes()
{
    const OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    return pServices ? pServices->GetDisplayListSortModes() : g_aucDefaultDisplayListSortModes;
}
}  // namespace

// A selector of -1 lets packets of all queues through; with a selector of 5, queue 5 alone draws
// its packets. RenderList_OvRosRender ignores the selector and depends on the window being on
// screen. Node Draws are not covered by this answer.
bool OvWindowDisplayLists::MayDrawPacket(uint32_t uiQueue)
{
    if (uiQueue == RenderList_OvRosRender)
        return !IsOffScreen();
    const int32_t iSelector = OvGetDisplayListSelector();
    return iSelector == -1 || iSelector == int32_t(uiQueue);
}

void OvWindowDisplayLists::DrawQueue(uint32_t uiQueue, bool bPackets, bool bNodes)
{
    WindowRenderPass* pPass = m_pExecutingPass;
    // An empty queue leaves here, before the trace, the sort and the profile scope, so callers can
    // name queues without testing them first.
    if (!pPass || uiQueue >= OV_DISPLAY_LIST_COUNT || !pPass->m_apHeads[uiQueue])
        return;
    OvRenderBackEnd* pBackEnd = OvGetRenderBackEnd();
    if (uiQueue != RenderList_Post_Projector)
        pBackEnd->Trace(4, "%s\n", OvGetDisplayListName(uiQueue));
    // Sorting comes before the loop because it may change which entry is the head; the loop reads
    // the head afterwards.
    OvSortDisplayList(*pPass, uiQueue, SortModes()[uiQueue]);
    const OvFrameProfileScope pass(OvGetDisplayListName(uiQueue));

    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    // The forced material comes from the window being executed, which can be another object than
    // this one. Without services or an executing window, this window's own is used.
    OvWindowDisplayLists* pDrawn = pServices && pServices->GetExecutingWindow() ? pServices->GetExecutingWindow() : this;
    const bool bMayDrawPackets = bPackets && MayDrawPacket(uiQueue);
    for (OvDisplayListEntry* pEntry = pPass->m_apHeads[uiQueue]; pEntry; pEntry = pEntry->m_pNext)
    {
        // An entry may carry both a packet and a node; the packet is drawn first. The forced
        // material is read again for each packet, so a change made during a node's Draw applies
        // from the next packet on.
        if (pEntry->m_pPacket && bMayDrawPackets)
        {
            OvNodeBase* pForced = pDrawn->GetForcedMaterial();
            pBackEnd->DrawPacket(pEntry, pForced ? pForced : pEntry->m_pMaterial);
        }
        if (bNodes && pEntry->m_pNode)
            pBackEnd->DrawNode(pEntry->m_pNode, pEntry);
    }
    // A packets-only draw (the glow texture) leaves the queue for its full draw.
    if (bNodes)
        pPass->EmptyQueue(uiQueue);
}

// Returning on a null executing pass also skips the pooled-window clean-up and the emptying of the
// submitted nodes at the end, so the caller must set the pass first.
void OvWindowDisplayLists::RenderDisplayList()
{
    WindowRenderPass* pPass = m_pExecutingPass;
    if (!pPass)
        return;
    OvRenderBackEnd* pBackEnd = OvGetRenderBackEnd();
    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    OvDisplayListEffectsStandIn& rFx = OvGetDisplayListEffectsStandIn();
    // Two windows may be involved below: the shadow-map bit, the armed bits and the forced
    // material go to pDrawn, while the glow, bloom and accumulate pass bits go to this window.
    OvWindowDisplayLists* pDrawn = pServices && pServices->GetExecutingWindow() ? pServices->GetExecutingWindow() : this;
    const bool bOffScreen = IsOffScreen();

    // The shadow manager's settings; without one there are no shadows.
    const OvShadowManagerFields* pShadow = OvGetShadowManagerFields();

    // 1. Shadow-map smoothing.
    if (pShadow && *pShadow->m_puiShadowMapSmoothingPasses != 0 && !bOffScreen && *pShadow->m_puiEnableShadowMapping != 0)
    {
        const OvFrameProfileScope pass("shadow-map smoothing");
        const uint32_t uiMapPasses = *pShadow->m_puiShadowMapSmoothingPasses;
        // A window that is itself a shadow-map window keeps its bit afterwards.
        const uint32_t uiShadowBitBefore = pDrawn->GetFlags() & OV_WINDOW_SHADOW_MAP;
        pDrawn->SetFlags(OV_WINDOW_SHADOW_MAP, OV_WINDOW_SHADOW_MAP);
        uint32_t uiWidth = 0;
        uint32_t uiFormat = 0;
        if (OvNodeBase* pShadowMap = pBackEnd->GetShadowMap(&uiWidth, &uiFormat))
        {
            OvNodeBase* pScratch = pBackEnd->GetScreenTarget(OV_SHADOW_MAP_SCRATCH_CATEGORY, uiWidth / 2, 0, uiFormat);
            pBackEnd->SmoothTexture(pShadowMap, pScratch, uiMapPasses);
        }
        // The mask clears bit 14 and the saved value puts it back: saved 0 leaves the bit off,
        // saved 0x4000 leaves it on, and the other flags are untouched.
        pDrawn->SetFlags(uiShadowBitBefore, OV_WINDOW_SHADOW_MAP);
    }

    // 2. Projected-shadow textures. A texture drawn in the last pass is drawn (and
    // so cleared) once more after its queue has become empty.
    if (pShadow)
    {
        // Taken by reference, so the clamp below is written back into the shadow manager's own
        // setting and lasts beyond this pass.
        uint32_t& ruiMaxCasters = *pShadow->m_puiMaxShadowCasters;
        const uint32_t uiCasterPasses = *pShadow->m_puiShadowSmoothingPasses;
        if (ruiMaxCasters > OV_PROJECTED_SHADOW_TEXTURES)
            ruiMaxCasters = OV_PROJECTED_SHADOW_TEXTURES;
        for (uint32_t i = 0; i < ruiMaxCasters; ++i)
        {
            // Relies on the projected-shadow queues being numbered consecutively from
            // RenderList_ToProjShadowTex0, one per texture index.
            const uint32_t uiQueue = RenderList_ToProjShadowTex0 + i;
            // Must be read before DrawQueue, which empties the queue and would make the answer 0
            // each time.
            m_aucProjShadowDrawnNow[i] = pPass->IsQueueEmpty(uiQueue) ? 0 : 1;
            // Example for one texture: a pass with entries gives now 1, so it is drawn and before
            // becomes 1. The next pass, with none, gives now 0 but before 1, so start and end
            // still run and before becomes 0. A third empty pass skips it. The flags belong to the
            // window, since a pass does not outlive its bank.
            if (m_aucProjShadowDrawnNow[i] || m_aucProjShadowDrawnBefore[i])
            {
                pBackEnd->StartProjectedShadows(i);
                DrawQueue(uiQueue);
                pBackEnd->EndProjectedShadows(i);
                if (uiCasterPasses != 0)
                {
                    uint32_t uiWidth = 0;
                    if (OvNodeBase* pTexture = pBackEnd->GetProjectedShadowTexture(i, &uiWidth))
                    {
                        OvNodeBase* pScratch =
                            pBackEnd->GetScreenTarget(OV_PROJ_SHADOW_SCRATCH_CATEGORY, uiWidth / 4, 0, 0);
                        pBackEnd->SmoothTexture(pTexture, pScratch, uiCasterPasses);
                    }
                }
            }
            m_aucProjShadowDrawnBefore[i] = m_aucProjShadowDrawnNow[i];
        }
    }

    // 3, 4. Before the sky, the sky; the sky may write through a narrowed colour mask.
    DrawQueue(RenderList_Pre_Sky);
    // Remembered before drawing, because the queue is empty afterwards and the colour mask would
    // never be reset.
    const bool bSky = !pPass->IsQueueEmpty(RenderList_ToSky);
    DrawQueue(RenderList_ToSky);
    if (bSky)
        pBackEnd->ResetColourMask();

    // 5-10. Opaque before alpha.
    DrawQueue(RenderList_Default_Opaque);
    DrawQueue(RenderList_Post_Opaque);
    DrawQueue(RenderList_Default_Reflection);
    DrawQueue(RenderList_Default_Alpha);
    DrawQueue(RenderList_Default_Layer);
    DrawQueue(RenderList_PostAlpha);

    // 11. Glow: packets into the glow texture with the additive material, then the
    // whole list with the subtractive one, then the composite.
    if (!pPass->IsQueueEmpty(RenderList_Glow))
    {
        const OvFrameProfileScope pass("glow pass");
        SetFlags(OV_WINDOW_GLOW_PASS, OV_WINDOW_GLOW_PASS);
        if (!bOffScreen)
        {
            // Setting another forced material gives up the window's reference to the current one.
            // This extra hold keeps the old one alive until it has been set again, and is let go
            // only after that.
            const OvDisplayListHold saved = OvHoldNode(pDrawn->GetForcedMaterial());
            pBackEnd->BeginGlowTexture();
            pDrawn->SetForcedMaterial(rFx.m_pGlowAddMaterial);
            DrawQueue(RenderList_Glow, true, false);
            pBackEnd->EndGlowTexture();
            if (OvNodeBase* pGlow = OvGetDefaultGlowNode())
                pBackEnd->DrawNode(pGlow, nullptr);
            pDrawn->SetForcedMaterial(rFx.m_pGlowSubMaterial);
            // The packets-only draw above left the entries in place; this draw runs packets and
            // nodes and then empties the queue.
            DrawQueue(RenderList_Glow);
            pDrawn->SetForcedMaterial(saved.m_pNode);
            if (OvNodeBase* pGlow = OvGetDefaultGlowNode())
                pBackEnd->CompositeGlowTexture(pGlow);
            OvLetGoNode(saved);
        }
        SetFlags(0, OV_WINDOW_GLOW_PASS);
    }

    // 12. Bloom.
    if (OvGetBloomSwitch() == 0 || pPass->IsQueueEmpty(RenderList_Bloom))
    {
        // With the switch off, entries already submitted are dropped undrawn, and the sources flag
        // goes to 0 so that it does not report an earlier pass's bloom.
        pPass->EmptyQueue(RenderList_Bloom);
        m_bBloomSources = 0;
    }
    else
    {
        const OvFrameProfileScope pass("bloom pass");
        SetFlags(OV_WINDOW_BLOOM_PASS, OV_WINDOW_BLOOM_PASS);
        if (!bOffScreen)
        {
            pDrawn->SetFlags(OV_WINDOW_BLOOM_ARMED, OV_WINDOW_BLOOM_ARMED);
            pBackEnd->BeginBloomTexture();
            DrawQueue(RenderList_Bloom);
            pBackEnd->EndBloomTexture();
            m_bBloomSources = 1;
        }
        SetFlags(0, OV_WINDOW_BLOOM_PASS);
    }

    // 13-16.
    DrawQueue(RenderList_Projector);
    DrawQueue(RenderList_ToShadowMap);
    DrawQueue(RenderList_OvProjectedShadows);
    DrawQueue(RenderList_Post_Projector);

    // 17. Keep the default window's picture for screen effects, when a target for
    // it exists already and somebody sampled it lately.
    if (!bOffScreen && pServices && pServices->IsDefaultWindow(this) &&
        pBackEnd->HasPooledScreenTarget(OV_SCREEN_COPY_CATEGORY, OV_SCREEN_COPY_WIDTH))
    {
        OvNodeBase* pTarget = pBackEnd->GetScreenTarget(OV_SCREEN_COPY_CATEGORY, OV_SCREEN_COPY_WIDTH, 0, 0);
        // Checked again on the target actually obtained, which may be null. One that has not been
        // used recently gets no copy, which saves the work when no effect samples it.
        if (pTarget && pBackEnd->WasUsedRecently(pTarget) && pServices->IsDefaultWindow(this) && !IsOffScreen())
        {
            const OvFrameProfileScope pass("screen copy for effects");
            pBackEnd->CopyScreenToTexture(pTarget);
            // The fill follows the copy, so the alpha that ends up in the texture is the filled
            // value and not what the copy brought along.
            pBackEnd->FillTextureChannels(pTarget, OV_CHANNEL_ALPHA, 0xFFFFFFFFu);
        }
    }

    // 18. Accumulate; a texture that was drawn is cleared once when its list empties.
    if (OvGetAccumulationSwitch() != 0 && !pPass->IsQueueEmpty(RenderList_Accumulate))
    {
        const OvFrameProfileScope pass("accumulate pass");
        SetFlags(OV_WINDOW_ACCUMULATE_PASS, OV_WINDOW_ACCUMULATE_PASS);
        if (!bOffScreen)
        {
            pDrawn->SetFlags(OV_WINDOW_ACCUMULATE_ARMED, OV_WINDOW_ACCUMULATE_ARMED);
            pBackEnd->BeginAccumulateTexture();
            DrawQueue(RenderList_Accumulate);
            pBackEnd->EndAccumulateTexture();
            // Remembered across passes, so that the first later pass that does not accumulate
            // knows there is a picture to clear.
            m_bAccumulated = 1;
        }
        SetFlags(0, OV_WINDOW_ACCUMULATE_PASS);
    }
    else if (m_bAccumulated)
    {
        // Reached when the list is empty and also when the switch has been turned off; resetting
        // the flag keeps the clear from repeating in each following pass.
        pBackEnd->ClearAccumulateTexture();
        m_bAccumulated = 0;
    }

    // 19-23. Effects composite, depth of field, post processing, the overlay.
    DrawQueue(RenderList_PostAccumulate);
    DrawQueue(RenderList_PreDOF);
    DrawQueue(RenderList_DOF);
    DrawQueue(RenderList_PostDOF);
    DrawQueue(RenderList_Refraction);
    DrawQueue(RenderList_PrePostProc);
    DrawQueue(RenderList_PostProc);
    DrawQueue(RenderList_PostPostProc);
    DrawQueue(RenderList_OvRosRender);

    // 24. One occlusion query per entry; every listener hears each result.
    m_uiLastOcclusionResult = 0;
    // With no entries the last result stays at the 0 just set; otherwise it ends as the count of
    // the last entry drawn.
    if (!pPass->IsQueueEmpty(RenderList_OcclusionQuery))
    {
        pBackEnd->Trace(4, "%s\n", OvGetDisplayListName(RenderList_OcclusionQuery));
        // The loop is written out here instead of calling DrawQueue because each entry needs its
        // own query around its draws.
        OvSortDisplayList(*pPass, RenderList_OcclusionQuery, SortModes()[RenderList_OcclusionQuery]);
        const bool bMayDrawPackets = MayDrawPacket(RenderList_OcclusionQuery);
        const OvRenderStateBlock* pDefaultState = OvGetDefaultRenderState();
        // Node Draws run when there is no default state or its bit 0x2 is clear; the packets and
        // the queries do not depend on that bit.
        const bool bNodes = !pDefaultState || (pDefaultState->m_uiFlags & OV_ENTITY_STATE_NO_OCCLUSION_DRAW) == 0;
        int32_t iIndex = 0;
        for (OvDisplayListEntry* pEntry = pPass->m_apHeads[RenderList_OcclusionQuery]; pEntry;
             pEntry = pEntry->m_pNext, ++iIndex)
        {
            // The query is opened even for an entry that draws nothing, so listeners get one
            // result per entry. Numbers follow the sorted order: three entries report 0, 1 and 2.
            BeginOcclusionQuery();
            if (pEntry->m_pPacket && bMayDrawPackets)
            {
                OvNodeBase* pForced = pDrawn->GetForcedMaterial();
                pBackEnd->DrawPacket(pEntry, pForced ? pForced : pEntry->m_pMaterial);
            }
            if (bNodes && pEntry->m_pNode)
                pBackEnd->DrawNode(pEntry->m_pNode, pEntry);
            const uint32_t uiCount = GetMaxValue();
            m_uiLastOcclusionResult = uiCount;
            // By index: a listener may add or remove listeners.
            for (size_t i = 0; i < m_OcclusionListeners.size(); ++i)
                m_OcclusionListeners[i]->OnDisplayPass(int(uiCount), iIndex);
        }
        // DrawQueue was not used for this list, so it has to be emptied by hand.
        pPass->EmptyQueue(RenderList_OcclusionQuery);
    }

    // 25. A pooled window goes back holding nothing.
    if (IsPooled())
    {
        // The pointer comes without a reference, so it is used before ClearActiveCamera gives up
        // the window's hold. A camera that is not itself pooled is left in its tree.
        OvNodeBase* pCamera = GetActiveCameraNode();
        if (pCamera && (pCamera->m_uiBaseFlags & OV_WINDOW_BASE_POOLED))
        {
            ReleasePooledCameraReference(pCamera);
            const OvSgNode* pSgCamera = dynamic_cast<const OvSgNode*>(pCamera);
            // A camera without a parent is in no tree, so there is nothing to remove it from.
            if (pSgCamera && pSgCamera->GetParent())
                pCamera->RemoveFromTree(1, 1);
        }
        ReleaseRenderTarget();
        ReleaseOneFrameReference();
        ClearScenes();
        ClearActiveCamera();
        // Drops the counted reference too, so the next user of this pooled window does not inherit
        // an override material.
        SetForcedMaterial(nullptr);
    }

    // 26.
    EmptySubmittedNodes(pServices ? pServices->GetRenderBank() : (OtherFrameBufferIndex.load() & 1u));
    pBackEnd->ResetBoundTextures();
}
