/*
 * Puts a height-balanced search tree through 3000 random rounds of inserts and removes, with a
 * std::set as the model of the keys it should hold. After each round that changes the tree, Check
 * walks it and the keys gathered must equal the set's. The nodes live in one vector that is never
 * resized, because the tree links them by address.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "ui/CToolTreeNode.h"

namespace
{
// Checks heights, balance, parent links and order; collects the keys in order.
int32_t Check(const CToolTreeNode* p, const CToolTreeNode* pParent, std::vector<uint32_t>& rKeys)
{
    // An empty subtree counts as -1, which makes a leaf's height 1 + max(-1, -1) = 0.
    if (!p)
        return -1;
    EXPECT_EQ(p->m_pParent, pParent);
    const int32_t iLeft = Check(p->m_pLeft, p, rKeys);
    // Adding the key between the two recursive calls lists the keys in tree order.
    rKeys.push_back(p->m_uiTreeKey);
    const int32_t iRight = Check(p->m_pRight, p, rKeys);
    EXPECT_LE(std::abs(iLeft - iRight), 1) << p->m_uiTreeKey;
    const int32_t iHeight = 1 + std::max(iLeft, iRight);
    EXPECT_EQ(p->m_iHeight, iHeight) << p->m_uiTreeKey;
    return iHeight;
}
}  // namespace

TEST(CToolTreeNodeTest, RandomInsertsAndRemovesKeepTheTreeBalancedAndOrderedUnsigned)
{
    std::mt19937 random(72);
    std::vector<CToolTreeNode> nodes(600);
    std::set<uint32_t> expected;
    CToolTreeNode* pRoot = nullptr;
    std::vector<CToolTreeNode*> inTree;
    // The largest multiple, 1999 x 0x200000, still fits in 32 bits. Multiples from 1024 up have
    // the top bit set, so a signed comparison would misplace them.
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i].m_uiTreeKey = (i == 0) ? 0xFFFFFFFFu : (i == 1 ? 1u : uint32_t(random() % 2000) * 0x200000u);
    for (int round = 0; round < 3000; ++round)
    {
        // An empty tree forces an insert, which also keeps the modulo below from dividing by zero.
        const bool bInsert = inTree.empty() || random() % 3 != 0;
        if (bInsert)
        {
            CToolTreeNode* pNode = &nodes[random() % nodes.size()];
            if (std::find(inTree.begin(), inTree.end(), pNode) != inTree.end())
                continue;
            CToolTreeNode* pFound = InsertIntoTree(pRoot, pNode);
            if (expected.count(pNode->m_uiTreeKey))
            {
                EXPECT_NE(pFound, pNode);   // the key holder stays
                continue;
            }
            EXPECT_EQ(pFound, pNode);
            expected.insert(pNode->m_uiTreeKey);
            inTree.push_back(pNode);
        }
        else
        {
            const size_t i = random() % inTree.size();
            RemoveFromIdTree(pRoot, inTree[i]);
            // The links are cleared because the node may be inserted again in a later round.
            EXPECT_EQ(inTree[i]->m_pParent, nullptr);
            EXPECT_EQ(inTree[i]->m_pLeft, nullptr);
            expected.erase(inTree[i]->m_uiTreeKey);
            inTree.erase(inTree.begin() + i);
        }
        std::vector<uint32_t> keys;
        Check(pRoot, nullptr, keys);
        ASSERT_EQ(keys, std::vector<uint32_t>(expected.begin(), expected.end())) << round;
    }
    for (CToolTreeNode* p : inTree)
        EXPECT_EQ(FindInTree(pRoot, p->m_uiTreeKey), p);
    // 12345 is neither 1, 0xFFFFFFFF nor a multiple of 0x200000, so no node can have it.
    EXPECT_EQ(FindInTree(pRoot, 12345u), nullptr);
}
