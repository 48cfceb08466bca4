/*
 * Collects what a window is to draw in one bank while the other bank is drawn. BeginRenderPass
 * opens a pass in the update bank, entries are linked into the queues of the newest pass, and
 * ExecuteViews later takes the passes off the render bank one by one. Entries carry plain
 * pointers, so each bank also keeps references to the nodes behind them until its passes are
 * executed or discarded. A pass must be open before entries are submitted, or they are refused.
 */
#include "render/OvWindowDisplayLists.h"

#include <atomic>
#include <new>

#include "core/OvFrameBufferIndex.h"
#include "core/OvNodeBase.h"
#include "render/OvRenderBackEnd.h"
#include "render/OvRenderFrameServices.h"

namespace
{
// The bank that submissions write to. Without frame services it falls back to the global frame
// index, whose lowest bit gives bank 0 or 1.
uint32_t UpdateBank()
{
    const OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    return pServices ? pServices->GetUpdateBank() : (FrameBufferIndex.load(std::memory_order_acquire) & 1u);
}

uint32_t RenderBank()
{
    const OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    return pServices ? pServices->GetRenderBank() : (OtherFrameBufferIndex.load(std::memory_order_acquire) & 1u);
}

void LetGoAll(std::vector<OvDisplayListHold>& rHolds)
{
    // Swapped out first: a node destroyed by the last release may submit or
    // release again without touching the list being walked.
    std::vector<OvDisplayListHold> holds;
    holds.swap(rHolds);
    for (const OvDisplayListHold& rHold : holds)
        OvLetGoNode(rHold);
    // If a release added new holds meanwhile, rHolds is no longer empty and keeps them, and the
    // old storage is freed instead of being swapped back.
    holds.clear();
    // Keep the storage for the next frame, so steady submission allocates nothing.
    if (rHolds.empty())
        rHolds.swap(holds);
}
}  // namespace

OvDisplayListHold OvHoldNode(OvNodeBase* pNode)
{
    if (!pNode)
        return {nullptr, false};
    // The count before the increment tells whether anyone owned the node by reference. At 0 or
    // less nobody did, and the hold remembers that so that letting go does not destroy the node.
    const int32_t iBefore = std::atomic_ref<int32_t>(pNode->m_uiRefCount).fetch_add(1, std::memory_order_acq_rel);
    return {pNode, iBefore <= 0};
}

void OvLetGoNode(const OvDisplayListHold& rHold)
{
    if (!rHold.m_pNode)
        return;
    // A plain decrement takes an uncounted node from 1 back to 0 and leaves it alive; Release at
    // that point would treat it as the last reference. Each hold must be let go exactly once.
    if (rHold.m_bWasUncounted)
        std::atomic_ref<int32_t>(rHold.m_pNode->m_uiRefCount).fetch_sub(1, std::memory_order_acq_rel);
    else
        OvNodeBase::Release(rHold.m_pNode);
}

OvWindowDisplayLists::OvWindowDisplayLists() = default;

OvWindowDisplayLists::~OvWindowDisplayLists()
{
    for (uint32_t b = 0; b < 2; ++b)
    {
        LetGoAll(m_aHolds[b]);
        LetGoAll(m_aSubmittedNodes[b]);
    }
    const OvDisplayListHold forced = m_ForcedMaterial;
    // Cleared before the release, so code run by the material's destruction finds no forced
    // material here.
    m_ForcedMaterial = {nullptr, false};
    OvLetGoNode(forced);
}

bool OvWindowDisplayLists::IsOffScreen()
{
    const OvNodeBase* pNode = GetWindowNode();
    return pNode && (pNode->m_uiBaseFlags & OV_WINDOW_BASE_OFFSCREEN) != 0;
}

bool OvWindowDisplayLists::IsPooled()
{
    const OvNodeBase* pNode = GetWindowNode();
    return pNode && (pNode->m_uiBaseFlags & OV_WINDOW_BASE_POOLED) != 0;
}

// --- Submission ---------------------------------------------------------------------

WindowRenderPass* OvWindowDisplayLists::BeginRenderPass(uint32_t uiClearMask, uint32_t uiClearColour,
                                                        float fClearDepth, int32_t iClearStencil, uint32_t uiFlag)
{
    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    if (!pServices)
        return nullptr;
    const uint32_t uiBank = pServices->GetUpdateBank();
    void* pMemory = pServices->AllocateFrameMemory(uiBank, sizeof(WindowRenderPass));
    if (!pMemory)
        return nullptr;
    // Built in frame memory of the same bank, so the pass is not deleted; it must not be used once
    // that memory is recycled.
    WindowRenderPass* pPass = new (pMemory) WindowRenderPass();
    // Three clear bits are kept, so a mask of 0xF becomes 7, and any non-zero uiFlag turns into
    // the one pass flag.
    pPass->m_uiControl = (uiClearMask & 7u) | (uiFlag ? OV_PASS_FLAG : 0u);
    pPass->m_fClearDepth = fClearDepth;
    pPass->m_iClearStencil = iClearStencil;
    pPass->m_uiClearColour = uiClearColour;
    // The appended pass becomes the newest, and entries submitted from now on go into it.
    m_aPassLists[uiBank].Append(pPass);
    return pPass;
}

WindowRenderPass* OvWindowDisplayLists::GetNewestPass() const
{
    return m_aPassLists[UpdateBank()].m_pLast;
}

void OvWindowDisplayLists::HoldForBank(uint32_t uiBank, OvNodeBase* pNode)
{
    if (!pNode)
        return;
    std::vector<OvDisplayListHold>& rHolds = m_aHolds[uiBank & 1u];
    // Sections of one node come in runs; one reference covers the run.
    if (!rHolds.empty() && rHolds.back().m_pNode == pNode)
        return;
    rHolds.push_back(OvHoldNode(pNode));
}

void OvWindowDisplayLists::ReleaseBankHolds(uint32_t uiBank)
{
    LetGoAll(m_aHolds[uiBank & 1u]);
}

int OvWindowDisplayLists::AppendEntry(uint32_t uiQueue, OvDisplayListEntry* pEntry)
{
    return LinkEntry(uiQueue, pEntry, false);
}

int OvWindowDisplayLists::PrependEntry(uint32_t uiQueue, OvDisplayListEntry* pEntry)
{
    return LinkEntry(uiQueue, pEntry, true);
}

int OvWindowDisplayLists::LinkEntry(uint32_t uiQueue, OvDisplayListEntry* pEntry, bool bAtHead)
{
    if (!pEntry || uiQueue >= OV_DISPLAY_LIST_COUNT)
        return 0;
    const uint32_t uiBank = UpdateBank();
    m_auiHasContent[uiBank] = 1;
    WindowRenderPass* pPass = m_aPassLists[uiBank].m_pLast;
    // Without an open pass the entry is neither linked nor held, and the caller gets 0.
    if (!pPass)
        return 0;
    if (bAtHead)
        pPass->PrependToQueue(uiQueue, pEntry);
    else
        pPass->AppendToQueue(uiQueue, pEntry);
    // The entry borrows these until bank R is drawn; hold them so that no release
    // in between can free what the draw will touch.
    HoldForBank(uiBank, pEntry->m_pNode);
    HoldForBank(uiBank, pEntry->m_pInstance);   // an entity's entry points into the entity
    HoldForBank(uiBank, pEntry->m_pMaterial);
    HoldForBank(uiBank, pEntry->m_pResource);
    return 1;
}

// Repeats are not filtered: a node submitted twice is listed twice and held twice.
void OvWindowDisplayLists::AppendSubmittedNode(OvNodeBase* pNode)
{
    if (pNode)
        m_aSubmittedNodes[UpdateBank()].push_back(OvHoldNode(pNode));
}

uint32_t OvWindowDisplayLists::GetSubmittedNodeCount(uint32_t uiBank) const
{
    return uint32_t(m_aSubmittedNodes[uiBank & 1u].size());
}

OvNodeBase* OvWindowDisplayLists::GetSubmittedNode(uint32_t uiBank, uint32_t uiIndex) const
{
    const std::vector<OvDisplayListHold>& rList = m_aSubmittedNodes[uiBank & 1u];
    return uiIndex < rList.size() ? rList[uiIndex].m_pNode : nullptr;
}

void OvWindowDisplayLists::EmptySubmittedNodes(uint32_t uiBank)
{
    LetGoAll(m_aSubmittedNodes[uiBank & 1u]);
}

void OvWindowDisplayLists::DiscardPasses(uint32_t uiBank)
{
    // The passes go before the holds, so no entry is still linked when the nodes it points to may
    // be freed.
    m_aPassLists[uiBank & 1u].Clear();
    m_pExecutingPass = nullptr;
    ReleaseBankHolds(uiBank);
    // Otherwise the next frame on this bank would find last frame's sub-windows.
    EmptySubmittedNodes(uiBank);
}

// Empties the queues of both banks but keeps the passes and the holds; those go when the bank is
// executed or discarded.
void OvWindowDisplayLists::ClearAllQueues()
{
    for (WindowRenderPassList& rList : m_aPassLists)
        for (WindowRenderPass* pPass = rList.m_pFirst; pPass; pPass = pPass->m_pNext)
            pPass->EmptyAllQueues();
}

void OvWindowDisplayLists::SetForcedMaterial(OvNodeBase* pMaterial)
{
    if (pMaterial == m_ForcedMaterial.m_pNode)
        return;
    // The new material is in place before the old one is let go, so code run by that release
    // already sees the new one. Null leaves no forced material.
    const OvDisplayListHold previous = m_ForcedMaterial;
    m_ForcedMaterial = OvHoldNode(pMaterial);
    OvLetGoNode(previous);
}

// Listeners are kept as plain pointers without a reference, so a listener must be removed before
// it is destroyed.
void OvWindowDisplayLists::AddOcclusionListener(OvNodeBase* pListener)
{
    if (pListener)
        m_OcclusionListeners.push_back(pListener);
}

void OvWindowDisplayLists::RemoveOcclusionListener(OvNodeBase* pListener)
{
    for (size_t i = 0; i < m_OcclusionListeners.size(); ++i)
        if (m_OcclusionListeners[i] == pListener)
        {
            // Takes out the first match, so a listener added twice must be removed twice. The
            // others keep their order.
            m_OcclusionListeners.erase(m_OcclusionListeners.begin() + std::ptrdiff_t(i));
            return;
        }
}

// --- Execution ------------------------------------------------------------------------

void OvWindowDisplayLists::ExecuteViews()
{
    // The back end is used without a test and must exist by now, while the frame services may be
    // absent.
    OvRenderBackEnd* pBackEnd = OvGetRenderBackEnd();
    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    OvNodeBase* pNode = GetWindowNode();
    const char* pcName = pNode ? pNode->GetNameOrDefault() : "NoName";
    const uint32_t uiBank = RenderBank();

    pBackEnd->Trace(1, "%s\n", pcName);
    if (pServices)
        pServices->SetExecutingWindow(this);
    SetFlags(0, OV_WINDOW_BLOOM_ARMED);
    BeginExecute();
    // Remembered, so the offset is switched off exactly when it was switched on,
    // whatever the passes do to the flag meanwhile.
    const bool bShadowMap = (GetFlags() & OV_WINDOW_SHADOW_MAP) != 0;
    if (bShadowMap)
    {
        pBackEnd->EnablePolygonOffsetFill(1);
        pBackEnd->SetPolygonOffset(4.0f, 4.0f);
    }
    pBackEnd->Trace(2, "Display list: %s\n", pcName);
    // PopFront takes the pass off the list before it is drawn, so the loop ends with the bank
    // empty.
    while (WindowRenderPass* pPass = m_aPassLists[uiBank].PopFront())
    {
        m_pExecutingPass = pPass;
        BeginPass();
        RenderDisplayList();
    }
    EndExecute();
    if (bShadowMap)
    {
        pBackEnd->EnablePolygonOffsetFill(0);
        pBackEnd->SetPolygonOffset(0.0f, 0.0f);
    }
    m_pExecutingPass = nullptr;
    m_auiHasContent[uiBank] = 0;
    // Waits until after EndExecute, because the entries just drawn point into the held nodes.
    ReleaseBankHolds(uiBank);
    EmptySubmittedNodes(uiBank);   // also when the bank had no pass
    // Last: letting go of the window being drawn may free this window.
    if (pServices)
        pServices->SetExecutingWindow(nullptr);
}

// --- Submitter helpers --------------------------------------------------------------------

OvDisplayListEntry* OvAllocateDisplayListEntry()
{
    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    if (!pServices)
        return nullptr;
    // Update memory is not freed entry by entry, so the caller must not delete the result. It is
    // null without frame services or when the allocation fails.
    void* pMemory = pServices->AllocateUpdateMemory(sizeof(OvDisplayListEntry));
    return pMemory ? new (pMemory) OvDisplayListEntry() : nullptr;
}

int OvSubmitDisplayListEntry(uint32_t uiQueue, OvDisplayListEntry* pEntry)
{
    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    OvWindowDisplayLists* pWindow = pServices ? pServices->GetCurrentWindow() : nullptr;
    // Answers 1 once the entry is linked. A missing window, a null entry, a queue out of range or
    // a window without an open pass gives 0.
    return pWindow ? pWindow->AppendEntry(uiQueue, pEntry) : 0;
}
