#pragma once
// CToolTreeNode: the node of the UI runtime's height-balanced (AVL) trees, keyed
// by an unsigned 32-bit id: the object id tree and the scene tree. A node without
// children has height 0.
//
// Ownership: the trees own nothing; their users own the nodes. Thread: main
// thread. Errors: inserting a key already present inserts nothing.
#include <cstdint>

struct CToolTreeNode
{
    int32_t m_iHeight = 0;
    CToolTreeNode* m_pLeft = nullptr;
    CToolTreeNode* m_pRight = nullptr;
    CToolTreeNode* m_pParent = nullptr;
    uint32_t m_uiTreeKey = 0;

    void ClearTreeLinks()
    {
        m_iHeight = 0;
        m_pLeft = m_pRight = m_pParent = nullptr;
    }
};

// The node of the key, or null.
CToolTreeNode* FindInTree(CToolTreeNode* pRoot, uint32_t uiKey);
// Links the node as a leaf and rebalances upward; the node already holding the
// key when there is one (then nothing changes), else the node itself.
CToolTreeNode* InsertIntoTree(CToolTreeNode*& rpRoot, CToolTreeNode* pNode);
// Rebalances from pNode up to the root.
void RebalanceIdTree(CToolTreeNode*& rpRoot, CToolTreeNode* pNode);
// Unlinks the node (its in-order predecessor takes its place when it has two
// children), rebalances, and clears its tree fields.
void RemoveFromIdTree(CToolTreeNode*& rpRoot, CToolTreeNode* pNode);
