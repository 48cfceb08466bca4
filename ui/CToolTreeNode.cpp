/*
 * Keeps binary search trees height-balanced through parent-linked nodes. Insertion and removal
 * relink a few nodes, then walk from the lowest changed node up to the root, refreshing heights
 * and rotating where the two sides differ by more than one. The root is passed by reference
 * because a rotation or removal may put another node there.
 */
#include "ui/CToolTreeNode.h"

#include <algorithm>

namespace
{
int32_t HeightOf(const CToolTreeNode* p)
{
    // An empty side counts as -1, so a node with one leaf child gets a balance of 1 or -1, not 0.
    return p ? p->m_iHeight : -1;
}

void Refresh(CToolTreeNode* p)
{
    p->m_iHeight = (!p->m_pLeft && !p->m_pRight) ? 0 : 1 + std::max(HeightOf(p->m_pLeft), HeightOf(p->m_pRight));
}

// Puts pNew where pOld hung under pParent (or at the root).
void Replace(CToolTreeNode*& rpRoot, CToolTreeNode* pParent, CToolTreeNode* pOld, CToolTreeNode* pNew)
{
    if (!pParent)
        rpRoot = pNew;
    else if (pParent->m_pLeft == pOld)
        pParent->m_pLeft = pNew;
    else
        pParent->m_pRight = pNew;
    if (pNew)
        pNew->m_pParent = pParent;
}

CToolTreeNode* RotateRight(CToolTreeNode*& rpRoot, CToolTreeNode* p)
{
    CToolTreeNode* q = p->m_pLeft;
    // Replace needs p's old parent link, so this must run before p is hung under q.
    Replace(rpRoot, p->m_pParent, p, q);
    p->m_pLeft = q->m_pRight;
    if (p->m_pLeft)
        p->m_pLeft->m_pParent = p;
    q->m_pRight = p;
    p->m_pParent = q;
    // p is now a child of q, so its height must be right before q's is computed from it.
    Refresh(p);
    Refresh(q);
    return q;
}

CToolTreeNode* RotateLeft(CToolTreeNode*& rpRoot, CToolTreeNode* p)
{
    CToolTreeNode* q = p->m_pRight;
    Replace(rpRoot, p->m_pParent, p, q);
    p->m_pRight = q->m_pLeft;
    if (p->m_pRight)
        p->m_pRight->m_pParent = p;
    q->m_pLeft = p;
    p->m_pParent = q;
    Refresh(p);
    Refresh(q);
    return q;
}
}  // namespace

CToolTreeNode* FindInTree(CToolTreeNode* pRoot, uint32_t uiKey)
{
    while (pRoot && pRoot->m_uiTreeKey != uiKey)
        pRoot = uiKey < pRoot->m_uiTreeKey ? pRoot->m_pLeft : pRoot->m_pRight;
    return pRoot;
}

void RebalanceIdTree(CToolTreeNode*& rpRoot, CToolTreeNode* p)
{
    while (p)
    {
        Refresh(p);
        const int32_t iBalance = HeightOf(p->m_pLeft) - HeightOf(p->m_pRight);
        if (iBalance > 1)
        {
            // When the inner grandchild is the taller one, a single rotation would only move the
            // imbalance across. With 30 over 10 over 20, rotating 10 left lifts 20, and rotating
            // 30 right then leaves 20 on top.
            if (HeightOf(p->m_pLeft->m_pLeft) < HeightOf(p->m_pLeft->m_pRight))
                RotateLeft(rpRoot, p->m_pLeft);
            p = RotateRight(rpRoot, p);
        }
        else if (iBalance < -1)
        {
            if (HeightOf(p->m_pRight->m_pRight) < HeightOf(p->m_pRight->m_pLeft))
                RotateRight(rpRoot, p->m_pRight);
            p = RotateLeft(rpRoot, p);
        }
        // After a rotation p is the new top of the subtree, so the climb goes on from that node's
        // parent.
        p = p->m_pParent;
    }
}

CToolTreeNode* InsertIntoTree(CToolTreeNode*& rpRoot, CToolTreeNode* pNode)
{
    CToolTreeNode* pParent = nullptr;
    CToolTreeNode* p = rpRoot;
    while (p)
    {
        if (p->m_uiTreeKey == pNode->m_uiTreeKey)
            return p;
        pParent = p;
        p = pNode->m_uiTreeKey < p->m_uiTreeKey ? p->m_pLeft : p->m_pRight;
    }
    pNode->ClearTreeLinks();
    pNode->m_pParent = pParent;
    if (!pParent)
        rpRoot = pNode;
    else if (pNode->m_uiTreeKey < pParent->m_uiTreeKey)
        pParent->m_pLeft = pNode;
    else
        pParent->m_pRight = pNode;
    RebalanceIdTree(rpRoot, pParent);
    return pNode;
}

void RemoveFromIdTree(CToolTreeNode*& rpRoot, CToolTreeNode* pNode)
{
    CToolTreeNode* pLowest = nullptr;
    if (!pNode->m_pLeft || !pNode->m_pRight)
    {
        CToolTreeNode* pChild = pNode->m_pLeft ? pNode->m_pLeft : pNode->m_pRight;
        pLowest = pNode->m_pParent;
        Replace(rpRoot, pNode->m_pParent, pNode, pChild);
    }
    else
    {
        CToolTreeNode* pPred = pNode->m_pLeft;
        while (pPred->m_pRight)
            pPred = pPred->m_pRight;
        if (pPred->m_pParent != pNode)
        {
            // The predecessor's old parent is where a height may first change, so it is noted
            // before the links move. If the predecessor is the node's own child, the walk starts
            // at the predecessor itself.
            pLowest = pPred->m_pParent;
            Replace(rpRoot, pPred->m_pParent, pPred, pPred->m_pLeft);
            pPred->m_pLeft = pNode->m_pLeft;
            pPred->m_pLeft->m_pParent = pPred;
        }
        else
        {
            pLowest = pPred;
        }
        pPred->m_pRight = pNode->m_pRight;
        pPred->m_pRight->m_pParent = pPred;
        Replace(rpRoot, pNode->m_pParent, pNode, pPred);
        pPred->m_iHeight = pNode->m_iHeight;
    }
    RebalanceIdTree(rpRoot, pLowest);
    pNode->ClearTreeLinks();
}
