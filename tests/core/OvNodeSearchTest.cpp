// Searches over instance trees: the search order (the node, then its later
// siblings with their subtrees, then its children, so the children of later
// siblings come first), class and tag matching, the nearest ancestor of a class
// and the collection of descendants.
#include "core/OvNodeSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvTestApplication.h"
#include "core/OV_RTTI.h"
#include "core/OvPtrArray.h"
#include "core/OvSgNode.h"

namespace
{
// The two classes add no members; they differ from OvSgNode only in their records. Each tree below
// can therefore mix three levels of kinds without changing how a node behaves in it.
class SearchBase : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(SearchBase)
};
class SearchDerived : public SearchBase
{
    OV_DECLARE_NODE_CLASS(SearchDerived)
};

// What makes SearchDerived a kind of SearchBase for the searches is the parent record passed here,
// not the C++ inheritance. The two must be kept in step by hand.
OV_RTTI SearchBase::s_Rtti(OV_CLASS_KIND_NODE, "NodeSearchTestBase", &OvSgNode::s_Rtti, OvMakeClassId("OTS1"), 0, 240,
                           nullptr, &OvNewObject<SearchBase>);
OV_RTTI SearchDerived::s_Rtti(OV_CLASS_KIND_NODE, "NodeSearchTestDerived", &SearchBase::s_Rtti, OvMakeClassId("OTS2"),
                              0, 240, nullptr, &OvNewObject<SearchDerived>);

class OvNodeSearchTest : public ::testing::Test
{
protected:
    // Class matching needs numbered records, since an unnumbered one is a kind of nothing.
    // Numbering once is enough here because no test of this suite adds a record.
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    // Two passes are needed. Every node is taken out of its tree while the fixture still holds a
    // reference to it, and only then are the references dropped, so no entry of m_Held can go away
    // before its turn.
    void TearDown() override
    {
        for (OvSgNode* pNode : m_Held)
            pNode->RemoveFromTree(1, 0);
        for (OvSgNode* pNode : m_Held)
            OvNodeBase::Release(pNode);
        GrowArrayFree(&m_Found);
    }

    template <class T = OvSgNode>
    OvSgNode* Make(const char* pcName, OvSgNode* pParent)
    {
        OvSgNode* pNode = new T;
        pNode->SetName(pcName);
        // This reference belongs to m_Held. It keeps a node alive while it has no parent, as
        // happens to both nodes in Replace.
        pNode->AddRef();
        m_Held.push_back(pNode);
        if (pParent)
            pParent->AddChild(pNode);
        return pNode;
    }
    // R { A { A1, A2 }, B { B1 }, C }; search order from A: A B C B1 A1 A2.
    void MakeTree()
    {
        m_pR = Make("R", nullptr);
        m_pA = Make("A", m_pR);
        m_pA1 = Make("A1", m_pA);
        m_pA2 = Make("A2", m_pA);
        m_pB = Make("B", m_pR);
        m_pB1 = Make("B1", m_pB);
        m_pC = Make("C", m_pR);
    }
    // Replaces a tree node by a node of another class in the same place.
    template <class T>
    OvSgNode* Replace(OvSgNode*& rpNode)
    {
        OvSgNode* pOld = rpNode;
        OvSgNode* pNew = Make<T>(pOld->GetName(), nullptr);
        // The new node goes in next to the old one before the old one leaves, which preserves the
        // position among the siblings and with it the search order.
        pOld->InsertAfter(pNew);
        // Takes the first child each time, so the loop ends when the old node has none left. A
        // child must leave its old parent before it is added to the new one; adding at the end
        // keeps A1 before A2.
        while (OvSgNode* pChild = pOld->m_pFirstChild)
        {
            pChild->RemoveFromTree(0, 0);
            pNew->AddChild(pChild);
        }
        pOld->RemoveFromTree(0, 0);
        // The caller's member is updated, so later expectations that name m_pA1, for example, mean
        // the new node. The old one stays in m_Held until TearDown.
        rpNode = pNew;
        return pNew;
    }
    std::string FoundNames() const
    {
        std::string names;
        // Joins the names with single blanks in array order, so one string comparison checks both
        // content and order. A null entry shows as "null" instead of being skipped.
        for (uint32_t i = 0; i < m_Found.GetCount(); ++i)
        {
            const OvSgNode* pNode = static_cast<const OvSgNode*>(m_Found.Get(i));
            names += (names.empty() ? "" : " ") + std::string(pNode ? pNode->GetNameOrDefault() : "null");
        }
        return names;
    }

    OvTestApplication m_App;
    // One entry and one reference for each node made by Make, including those that Replace has
    // taken out of the tree.
    std::vector<OvSgNode*> m_Held;
    OvPtrArray m_Found;
    OvSgNode* m_pR = nullptr;
    OvSgNode* m_pA = nullptr;
    OvSgNode* m_pA1 = nullptr;
    OvSgNode* m_pA2 = nullptr;
    OvSgNode* m_pB = nullptr;
    OvSgNode* m_pB1 = nullptr;
    OvSgNode* m_pC = nullptr;
};
}  // namespace

TEST_F(OvNodeSearchTest, DescendantsAreCollectedInSearchOrderWithoutTheRoot)
{
    MakeTree();
    m_Found.Append(nullptr);  // what the array held before stays
    CollectDescendantsOfClass(m_pR, &OvSgNode::s_Rtti, &m_Found, nullptr);
    EXPECT_EQ(FoundNames(), "null A B C B1 A1 A2");

    // An explicit start is searched with its later siblings and their subtrees.
    GrowArrayFree(&m_Found);
    CollectDescendantsOfClass(m_pR, &OvSgNode::s_Rtti, &m_Found, m_pB);
    // A is missing because it is an earlier sibling of the start. B and C come first as siblings,
    // then B1, the child of B.
    EXPECT_EQ(FoundNames(), "B C B1");

    GrowArrayFree(&m_Found);
    // None of these calls may add anything: a leaf offers no child to start from, and a null root
    // or null record ends the search. The last call has no array to fill and must simply return.
    CollectDescendantsOfClass(m_pC, &OvSgNode::s_Rtti, &m_Found, nullptr);  // no children
    CollectDescendantsOfClass(nullptr, &OvSgNode::s_Rtti, &m_Found, nullptr);
    CollectDescendantsOfClass(m_pR, nullptr, &m_Found, nullptr);
    CollectDescendantsOfClass(m_pR, &OvSgNode::s_Rtti, nullptr, nullptr);
    EXPECT_EQ(m_Found.GetCount(), 0u);
}

TEST_F(OvNodeSearchTest, ClassSearchesMatchDerivedClasses)
{
    MakeTree();
    // After this A1 and C are SearchDerived, B1 is SearchBase, and R, A, A2 and B remain plain
    // OvSgNode.
    Replace<SearchDerived>(m_pA1);
    Replace<SearchBase>(m_pB1);
    Replace<SearchDerived>(m_pC);

    // Kind-of: the base record collects both classes, the derived record one.
    CollectDescendantsOfClass(m_pR, &SearchBase::s_Rtti, &m_Found, nullptr);
    EXPECT_EQ(FoundNames(), "C B1 A1");
    // Collecting appends, so the names of the first search must go before the second one.
    GrowArrayFree(&m_Found);
    CollectDescendantsOfClass(m_pR, &SearchDerived::s_Rtti, &m_Found, nullptr);
    EXPECT_EQ(FoundNames(), "C A1");

    struct Case
    {
        const char* pcStart;
        OvClassId cId;
        const char* pcFound;  // null: nothing
    };
    // From R the order is R A B C B1 A1 A2, so C is met before B1 and A1 although it comes last
    // among its siblings. From A2 there is no later sibling and no child, and the search never
    // turns back to A1 or up to A, hence nothing.
    const Case cases[] = {
        {"R", SearchBase::s_Rtti.GetClassId(), "C"},     // a derived class carries its parent's id
        {"R", SearchDerived::s_Rtti.GetClassId(), "C"},  // the later sibling before the earlier one's child
        {"A", SearchBase::s_Rtti.GetClassId(), "C"},
        {"A1", SearchBase::s_Rtti.GetClassId(), "A1"},   // the start node itself counts
        {"A2", SearchBase::s_Rtti.GetClassId(), nullptr},
        {"R", OvSgNode::s_Rtti.GetClassId(), "R"},
        {"R", OvMakeClassId("OXXX"), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pcStart) + " " + std::to_string(c.cId));
        // The start is looked up by name among the current members, so it is the replacement and
        // not the node that Replace removed.
        OvSgNode* pStart = nullptr;
        for (OvSgNode* pNode : {m_pR, m_pA, m_pA1, m_pA2, m_pB, m_pB1, m_pC})
        {
            if (std::string(pNode->GetName()) == c.pcStart)
                pStart = pNode;
        }
        const OvSgNode* pFound = FindNodeOfTypeInTree(pStart, c.cId);
        // EXPECT_STREQ takes two null pointers as equal, which lets a null pcFound stand for "no
        // node found".
        EXPECT_STREQ(pFound ? pFound->GetName() : nullptr, c.pcFound);
    }
    EXPECT_EQ(FindNodeOfTypeInTree(nullptr, OvSgNode::s_Rtti.GetClassId()), nullptr);
}

TEST_F(OvNodeSearchTest, TagSearchIgnoresCaseAndTakesMissingTagsAsNoTag)
{
    MakeTree();
    for (OvSgNode* pNode : {m_pR, m_pA, m_pB, m_pC, m_pA2})
        pNode->SetTag("Crate");
    m_pA1->SetTag("Door");

    struct Case
    {
        const char* pcTag;
        const OvSgNode* pFound;
    };
    // "CRATE" gives R because the start node is tested first, though A, B, C and A2 carry the same
    // tag. "Crat" shows that a prefix is no match, and a null tag finds nothing even though B1 has
    // no tag.
    const Case cases[] = {
        {"notag", m_pB1},  // the only untagged node
        {"NOTAG", m_pB1},
        {"NoTag", m_pB1},
        {"door", m_pA1},
        {"CRATE", m_pR},
        {"Crat", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcTag ? c.pcTag : "null");
        EXPECT_EQ(FindNodeByTag(m_pR, c.pcTag), c.pFound);
    }

    // Among several untagged nodes the first in search order wins.
    m_pA2->SetTag(nullptr);
    m_pC->SetTag(nullptr);
    // A2, B1 and C are now untagged. From R the siblings A, B and C are passed before any
    // grandchild, so C wins; from A1, tagged "Door", the next sibling A2 is the first match.
    EXPECT_EQ(FindNodeByTag(m_pR, "notag"), m_pC);
    EXPECT_EQ(FindNodeByTag(m_pA1, "notag"), m_pA2);
}

TEST_F(OvNodeSearchTest, NearestAncestorOfAClassIsNeverTheNodeItself)
{
    MakeTree();
    // The line from A1 upwards becomes SearchDerived (A1), SearchBase (A), SearchDerived (R).
    // Asking from A1 for SearchDerived must therefore skip A, while asking for SearchBase stops at
    // it.
    Replace<SearchDerived>(m_pR);
    Replace<SearchBase>(m_pA);
    Replace<SearchDerived>(m_pA1);

    EXPECT_EQ(OvSgNode::FindParentOfClass(m_pA1, &SearchBase::s_Rtti), m_pA);  // nearest
    EXPECT_EQ(OvSgNode::FindParentOfClass(m_pA1, &SearchDerived::s_Rtti), m_pR);
    EXPECT_EQ(OvSgNode::FindParentOfClass(m_pA, &SearchBase::s_Rtti), m_pR);
    // R is itself a SearchDerived but has no parent, so the answer is null.
    EXPECT_EQ(OvSgNode::FindParentOfClass(m_pR, &SearchDerived::s_Rtti), nullptr);
    EXPECT_EQ(OvSgNode::FindParentOfClass(m_pB1, &OvSgNode::s_Rtti), m_pB);
    EXPECT_EQ(OvSgNode::FindParentOfClass(nullptr, &OvSgNode::s_Rtti), nullptr);
    EXPECT_EQ(OvSgNode::FindParentOfClass(m_pB1, nullptr), nullptr);
}

TEST_F(OvNodeSearchTest, LongSiblingChainsAreSearchedWithoutDeepRecursion)
{
    // With one call level per sibling, a chain this long would need about 100,000 nested calls.
    constexpr int kCount = 100000;
    OvSgNode* pRoot = Make("R", nullptr);
    for (int i = 0; i < kCount; ++i)
        pRoot->AddChildFirst(new OvSgNode);
    // The only SearchBase node and the only tagged one sits at the very end, so both searches must
    // pass every other child before they can answer.
    OvSgNode* pLast = Make<SearchBase>("Last", nullptr);
    pRoot->AddChild(pLast);
    pLast->SetTag("end");

    EXPECT_EQ(FindNodeOfTypeInTree(pRoot, SearchBase::s_Rtti.GetClassId()), pLast);
    EXPECT_EQ(FindNodeByTag(pRoot, "END"), pLast);
    CollectDescendantsOfClass(pRoot, &OvSgNode::s_Rtti, &m_Found, nullptr);
    // The plain children and pLast, without the root: 100,001.
    EXPECT_EQ(m_Found.GetCount(), uint32_t(kCount + 1));
    // The plain children are not in m_Held, so TearDown does not reach them; the tree is taken
    // down here and the application's deferred work is run while m_App still exists.
    pRoot->RemoveFromTree(1, 0);
    m_App.FlushDeferred();
}
