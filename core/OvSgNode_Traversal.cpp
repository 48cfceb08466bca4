// The per-frame walks of OvSgNode: render, update, gather, reset and the world
// matrix refreshes. Every walk recurses into children but goes along a sibling
// chain in a loop run by its first node only, so the recursion is as deep as the
// tree, not as long as a sibling chain. The walks allocate nothing but the growth
// of the application's dirty-transform list, and take no references: a node
// released during a frame is destroyed only at the end of the next one.
#include "core/OvSgNode.h"

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"

namespace
{
bool HasMask(uint32_t uiFlags, uint32_t uiMask)
{
    return (uiFlags & uiMask) == uiMask;
}

void AppendDirtyTransform(OvSgNode* pNode)
{
    if (OvApplicationInterface* pApp = OvGetApplication())
        pApp->AppendDirtyTransform(pNode);
}

// After a render visit the node stays visible unless it was visible for one render only.
void RecomputeVisible(OvSgNode* pNode)
{
    if (pNode->m_uiBaseFlags & Bnf_VisibleOnce)
        pNode->m_uiBaseFlags &= ~Bnf_Visible;
    else
        pNode->m_uiBaseFlags |= Bnf_Visible;
}

// The hooks and the Render call of one node that passed the mask test.
void RenderOneNode(OvSgNode* pNode)
{
    if (pNode->m_pPreRenderHook)
        pNode->m_pPreRenderHook->PreRenderHook(pNode);
    // A node waiting for its post-reset update is not drawn with stale state.
    if (!(pNode->m_uiExtFlags & Bnf_DisableRender) && !(pNode->m_uiBaseFlags & Bnf_ResetPending))
        pNode->Render();
    if (pNode->m_pPostRenderHook)
        pNode->m_pPostRenderHook->PostRenderHook(pNode);
}

// The update step of a node after its children: hooks, Update, post-reset update.
void FinishReset(OvSgNode* pNode)
{
    if (pNode->m_uiBaseFlags & Bnf_ResetPending)
    {
        pNode->PostResetUpdate();
        pNode->m_uiBaseFlags &= ~Bnf_ResetPending;
    }
}
}  // namespace

// --- Render ---------------------------------------------------------------------

void OvSgNode::VisitSceneNode(OvSgNode* pNode, uint32_t uiMask)
{
    if (!pNode)
        return;
    if (!(pNode->m_uiExtFlags & Bnf_AsyncOutOfService))
    {
        if (pNode->m_uiExtFlags & Bnf_CustomRenderVisit)
        {
            // The node's own visit answers for it, its children and its siblings.
            pNode->VisitRender(uiMask);
            return;
        }
        if (HasMask(pNode->m_uiBaseFlags, uiMask))
        {
            RenderOneNode(pNode);
            if (pNode->m_pFirstChild)
                VisitSceneNode(pNode->m_pFirstChild, uiMask);
            RecomputeVisible(pNode);
        }
    }
    if (!pNode->m_pPrevSibling)
    {
        for (OvSgNode* pSibling = pNode->m_pNextSibling; pSibling; pSibling = pSibling->m_pNextSibling)
            VisitSceneNode(pSibling, uiMask);
    }
}

void OvSgNode::VisitRender(uint32_t uiMask)
{
    if (!(m_uiExtFlags & Bnf_AsyncOutOfService) && HasMask(m_uiBaseFlags, uiMask))
    {
        RenderOneNode(this);
        RecomputeVisible(this);
        if (m_pFirstChild)
            VisitSceneNode(m_pFirstChild, uiMask);
    }
    if (!m_pPrevSibling)
    {
        for (OvSgNode* pSibling = m_pNextSibling; pSibling; pSibling = pSibling->m_pNextSibling)
            VisitSceneNode(pSibling, uiMask);
    }
}

// --- Update ---------------------------------------------------------------------

void OvSgNode::UpdateTree(uint32_t uiMask)
{
    if (!(m_uiExtFlags & Bnf_AsyncOutOfService) && HasMask(m_uiBaseFlags, uiMask))
    {
        EmptyLists();

        // A changed world matrix spreads to the subtree. Only transform nodes keep
        // the flag, so a plain parent passes it on only while its matrix changed in
        // the previous frame. A missing parent counts as unchanged.
        const uint32_t uiParentExt = m_pParent ? m_pParent->m_uiExtFlags : 0u;
        if (uiParentExt & (Bnf_WorldChanged | Bnf_WorldChangedLastFrame))
            m_uiExtFlags |= Bnf_WorldChanged;
        if (m_uiExtFlags & Bnf_TransformNode)
        {
            // Both frame copies of the world matrix must be recomputed.
            if (m_uiExtFlags & (Bnf_WorldChanged | Bnf_WorldChangedLastFrame))
                AppendDirtyTransform(this);
        }
        else
        {
            m_uiExtFlags &= ~Bnf_WorldChanged;
        }

        // The scope is restored exactly when this node set it, even if a child
        // changed this node's flag meanwhile.
        OvSgNode* const pSavedScope = CurrentUpdateScope;
        const bool bScope = (m_uiExtFlags & Bnf_UpdateScope) != 0;
        if (bScope)
            CurrentUpdateScope = this;
        if (m_pFirstChild)
            m_pFirstChild->UpdateTree(uiMask);
        if (bScope)
            CurrentUpdateScope = pSavedScope;

        if (m_pPreUpdateHook)
            m_pPreUpdateHook->PreUpdateHook(this);
        if (!(m_uiExtFlags & Bnf_DisableUpdate))
            Update();
        FinishReset(this);
        if (m_pPostUpdateHook)
            m_pPostUpdateHook->PostUpdateHook(this);
    }
    if (!m_pPrevSibling)
    {
        for (OvSgNode* pSibling = m_pNextSibling; pSibling; pSibling = pSibling->m_pNextSibling)
            pSibling->UpdateTree(uiMask);
    }
}

void OvSgNode::GatherUpdateTree(uint32_t uiMask, OvUpdateFilter* pFilter, OvClassId cStopClassId)
{
    // A node under load hides its following siblings here as well.
    if (m_uiExtFlags & Bnf_AsyncOutOfService)
        return;
    if (m_uiBaseFlags != 0 && HasMask(m_uiBaseFlags, uiMask))
    {
        EmptyLists();
        if (m_uiExtFlags & Bnf_TransformNode)
            AppendDirtyTransform(this);
        const OV_RTTI* pRecord = GetRtti();
        if (m_pFirstChild && (!pRecord || pRecord->GetClassId() != cStopClassId))
            m_pFirstChild->GatherUpdateTree(uiMask, pFilter, cStopClassId);
        if (m_pPreUpdateHook)
            m_pPreUpdateHook->PreUpdateHook(this);
        const uint32_t uiDecision = pFilter ? pFilter->CheckNode(this, uiMask) : uiMask;
        if (uiDecision & OV_UPDATE_DECISION_UPDATE)
        {
            Update();
            FinishReset(this);
        }
        if (m_pPostUpdateHook)
            m_pPostUpdateHook->PostUpdateHook(this);
    }
    if (!m_pPrevSibling)
    {
        // The siblings are walked with the mask alone.
        for (OvSgNode* pSibling = m_pNextSibling; pSibling; pSibling = pSibling->m_pNextSibling)
            pSibling->GatherUpdateTree(uiMask, nullptr, 0);
    }
}

// --- Reset -------------------------------------------------------------------------

void OvSgNode::ResetTree(OvSgNode* pNode)
{
    if (!pNode)
        return;
    pNode->Reset(nullptr);
    if (pNode->m_pFirstChild)
        ResetTree(pNode->m_pFirstChild);
    if (!pNode->m_pPrevSibling)
    {
        for (OvSgNode* pSibling = pNode->m_pNextSibling; pSibling; pSibling = pSibling->m_pNextSibling)
            ResetTree(pSibling);
    }
}

void OvSgNode::PostResetTree(OvSgNode* pNode)
{
    if (!pNode)
        return;
    pNode->PostReset();
    if (pNode->m_pFirstChild)
        PostResetTree(pNode->m_pFirstChild);
    if (!pNode->m_pPrevSibling)
    {
        for (OvSgNode* pSibling = pNode->m_pNextSibling; pSibling; pSibling = pSibling->m_pNextSibling)
            PostResetTree(pSibling);
    }
}

// --- World matrices -------------------------------------------------------------------

void OvSgNode::UpdateWorldMatricesTree(int bWithSiblings)
{
    UpdateWorldMatrix();
    CommitWorldMatrix();
    if (m_pFirstChild)
        m_pFirstChild->UpdateWorldMatricesTree(1);
    if (bWithSiblings)
    {
        // Each sibling answers for itself and its subtree; the chain is walked here.
        for (OvSgNode* pSibling = m_pNextSibling; pSibling; pSibling = pSibling->m_pNextSibling)
            pSibling->UpdateWorldMatricesTree(0);
    }
}

void OvSgNode::RefreshWorldMatricesTree(int bMarkChanged, int bWithSiblings)
{
    if (bMarkChanged)
        m_uiExtFlags |= Bnf_WorldChanged;
    UpdateWorldMatrix();
    if (m_pFirstChild)
        m_pFirstChild->RefreshWorldMatricesTree(bMarkChanged, 1);
    if (bWithSiblings)
    {
        for (OvSgNode* pSibling = m_pNextSibling; pSibling; pSibling = pSibling->m_pNextSibling)
            pSibling->RefreshWorldMatricesTree(bMarkChanged, 0);
    }
}
