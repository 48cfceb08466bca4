/*
 * Keeps the queues of a render pass and the list of passes as intrusive linked lists, and sorts a
 * queue by relinking its entries. Entries are appended or prepended to a queue, and
 * OvSortDisplayList may then reorder it, replacing head and tail together. Nothing here allocates
 * or frees: callers own the entries and passes. The file also holds the queue names, the default
 * sort modes and the debug selector, which is one value shared by all windows.
 */
#include "render/OvDisplayList.h"

namespace
{
// Indexed by queue number, so the order must match OvDisplayListId.
const char* const s_apcDisplayListNames[OV_DISPLAY_LIST_COUNT] = {
    "RenderList_Default_Opaque",     "RenderList_Bloom",
    "RenderList_Default_Reflection", "RenderList_Default_Alpha",
    "RenderList_Projector",          "RenderList_ToShadowMap",
    "RenderList_Refraction",         "RenderList_PrePostProc",
    "RenderList_PostProc",           "RenderList_PostPostProc",
    "RenderList_OvRosRender",        "RenderList_OvProjectedShadows",
    "RenderList_ToProjShadowTex0",   "RenderList_ToProjShadowTex1",
    "RenderList_ToProjShadowTex2",   "RenderList_ToProjShadowTex3",
    "RenderList_ToProjShadowTex4",   "RenderList_ToProjShadowTex5",
    "RenderList_ToProjShadowTex6",   "RenderList_ToProjShadowTex7",
    "RenderList_ToProjShadowTex8",   "RenderList_ToProjShadowTex9",
    "RenderList_ToSky",              "RenderList_Default_Layer",
    "RenderList_Accumulate",         "RenderList_PreDOF",
    "RenderList_DOF",                "RenderList_PostDOF",
    "RenderList_PostAccumulate",     "RenderList_OcclusionQuery",
    "RenderList_Pre_Sky",            "RenderList_Post_Projector",
    "RenderList_Post_Opaque",        "RenderList_Glow",
    "RenderList_PostAlpha",
};

int32_t s_iDisplayListSelector = -1;

// Whether the right element goes first. Written as a difference so that a NaN
// key, or two equal infinities, compares false and keeps submission order.
inline bool TakeRight(float fLeft, float fRight, uint32_t uiMode)
{
    // The strict comparison makes equal keys answer false, which keeps the sort stable. Ascending
    // with left 3 and right 1 gives 2 > 0, so the right one goes first.
    if (uiMode == OV_DISPLAY_LIST_SORT_ASCENDING)
        return fLeft - fRight > 0.0f;
    return fRight - fLeft > 0.0f;
}
}  // namespace

// The position is the queue number. The first row covers queues 0 to 17 and the second 18 to 34,
// so the 2 in the second row belongs to queue 23.
const uint8_t g_aucDefaultDisplayListSortModes[OV_DISPLAY_LIST_COUNT] = {
    2, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
};

const char* OvGetDisplayListName(uint32_t uiQueue)
{
    return uiQueue < OV_DISPLAY_LIST_COUNT ? s_apcDisplayListNames[uiQueue] : nullptr;
}

int32_t OvGetDisplayListSelector()
{
    return s_iDisplayListSelector;
}

void OvSetDisplayListSelector(int32_t iQueue)
{
    s_iDisplayListSelector = iQueue;
}

// The head alone decides whether the queue is empty; the tail is read only when there is a head,
// so the two must be kept in step.
void WindowRenderPass::AppendToQueue(uint32_t uiQueue, OvDisplayListEntry* pEntry)
{
    pEntry->m_pNext = nullptr;
    if (!m_apHeads[uiQueue])
        m_apHeads[uiQueue] = pEntry;
    else
        m_apTails[uiQueue]->m_pNext = pEntry;
    m_apTails[uiQueue] = pEntry;
}

void WindowRenderPass::PrependToQueue(uint32_t uiQueue, OvDisplayListEntry* pEntry)
{
    pEntry->m_pNext = m_apHeads[uiQueue];
    // Tested before the head is replaced: only the first entry of an empty queue also becomes the
    // tail.
    if (!m_apHeads[uiQueue])
        m_apTails[uiQueue] = pEntry;
    m_apHeads[uiQueue] = pEntry;
}

void WindowRenderPass::EmptyAllQueues()
{
    for (uint32_t q = 0; q < OV_DISPLAY_LIST_COUNT; ++q)
        EmptyQueue(q);
}

void WindowRenderPassList::Append(WindowRenderPass* pPass)
{
    pPass->m_pNext = nullptr;
    // The old last pass is read here, before m_pLast moves to the new one.
    pPass->m_pPrev = m_pLast;
    if (m_pLast)
        m_pLast->m_pNext = pPass;
    else
        m_pFirst = pPass;
    m_pLast = pPass;
    ++m_uiCount;
}

WindowRenderPass* WindowRenderPassList::PopFront()
{
    WindowRenderPass* pPass = m_pFirst;
    if (!pPass)
        return nullptr;
    m_pFirst = pPass->m_pNext;
    if (m_pFirst)
        m_pFirst->m_pPrev = nullptr;
    else
        m_pLast = nullptr;
    // The test keeps the unsigned count from wrapping below zero.
    if (m_uiCount)
        --m_uiCount;
    pPass->m_pNext = pPass->m_pPrev = nullptr;
    return pPass;
}

OvDisplayListEntry* OvSortDisplayListEntries(OvDisplayListEntry* pHead, uint32_t uiMode,
                                             OvDisplayListEntry** ppTail)
{
    // Unsorted modes and an empty list return unchanged. The list is walked only if the caller
    // wants the tail, which is null for a null head.
    if (!pHead || (uiMode != OV_DISPLAY_LIST_SORT_ASCENDING && uiMode != OV_DISPLAY_LIST_SORT_DESCENDING))
    {
        if (ppTail)
        {
            OvDisplayListEntry* pTail = pHead;
            while (pTail && pTail->m_pNext)
                pTail = pTail->m_pNext;
            *ppTail = pTail;
        }
        return pHead;
    }

    // Bottom-up merge of runs of length 1, 2, 4, ... until one pass makes at most
    // one merge. Relinks in place; no memory beyond a few pointers.
    size_t uiRun = 1;
    // Each round merges neighbouring runs and doubles the run length. Ascending keys 3, 1, 2: the
    // first round merges 3 with 1 and passes 2 through, giving 1, 3, 2 after two merges; the
    // second merges 1, 3 with 2 into 1, 2, 3 and, with one merge, ends.
    for (;;)
    {
        OvDisplayListEntry* pLeft = pHead;
        OvDisplayListEntry* pOutTail = nullptr;
        pHead = nullptr;
        uint32_t uiMerges = 0;
        while (pLeft)
        {
            ++uiMerges;
            OvDisplayListEntry* pRight = pLeft;
            size_t uiLeftSize = 0;
            // Steps pRight over the left run to the start of the right one. The left run may be
            // shorter than uiRun at the end of the list, leaving pRight null.
            while (uiLeftSize < uiRun && pRight)
            {
                ++uiLeftSize;
                pRight = pRight->m_pNext;
            }
            size_t uiRightSize = uiRun;
            // The right run is bounded by its count and by the end of the list, since its last run
            // may be short.
            while (uiLeftSize > 0 || (uiRightSize > 0 && pRight))
            {
                OvDisplayListEntry* pTake;
                if (uiLeftSize == 0)
                {
                    pTake = pRight;
                    pRight = pRight->m_pNext;
                    --uiRightSize;
                }
                else if (uiRightSize == 0 || !pRight || !TakeRight(pLeft->m_fSortKey, pRight->m_fSortKey, uiMode))
                {
                    pTake = pLeft;
                    pLeft = pLeft->m_pNext;
                    --uiLeftSize;
                }
                else
                {
                    pTake = pRight;
                    pRight = pRight->m_pNext;
                    --uiRightSize;
                }
                // The cursor has already moved past pTake, so rewriting links here cannot lose the
                // unmerged remainder.
                if (pOutTail)
                    pOutTail->m_pNext = pTake;
                else
                    pHead = pTake;
                pOutTail = pTake;
            }
            // pRight now stands on the first entry after both runs, where the next pair begins;
            // pOutTail carries on across pairs.
            pLeft = pRight;
        }
        // The last entry taken may still hold its old link, which would leave the list without a
        // proper end.
        pOutTail->m_pNext = nullptr;
        // At most one merge means that pair of runs spanned the whole list, so it is fully
        // ordered.
        if (uiMerges <= 1)
        {
            if (ppTail)
                *ppTail = pOutTail;
            return pHead;
        }
        uiRun *= 2;
    }
}

void OvSortDisplayList(WindowRenderPass& rPass, uint32_t uiQueue, uint32_t uiMode)
{
    if (uiQueue >= OV_DISPLAY_LIST_COUNT || !rPass.m_apHeads[uiQueue])
        return;
    OvDisplayListEntry* pTail = nullptr;
    rPass.m_apHeads[uiQueue] = OvSortDisplayListEntries(rPass.m_apHeads[uiQueue], uiMode, &pTail);
    // The tail must be stored along with the head, because AppendToQueue links new entries behind
    // it.
    rPass.m_apTails[uiQueue] = pTail;
}
