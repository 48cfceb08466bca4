// The per-frame walks of scene-graph instances: update and render order, what
// hides a node or a subtree, the gather variant, reset, hooks, the changed-world
// -matrix flags with the dirty-transform list, the update scope, the world-matrix
// walks, and nodes that leave the tree while a frame runs.
#include "core/OvSgNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvTestApplication.h"
#include "core/OV_RTTI.h"

namespace
{
std::vector<std::string>* g_pLog = nullptr;

void Log(const char* pcWhat, const OvNodeBase* pNode)
{
    if (g_pLog)
        g_pLog->push_back(std::string(pcWhat) + ":" + pNode->GetNameOrDefault());
}

// Logs every operation the walks call. With m_bDefaultUpdate / m_bDefaultRender
// it also runs the node base's default, which switches the operation off.
class WalkNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(WalkNode)

public:
    void Update() override
    {
        Log("U", this);
        m_pScopeSeen = CurrentUpdateScope;
        if (m_bDefaultUpdate)
            OvSgNode::Update();
        if (m_pClearScopeOf)
            m_pClearScopeOf->m_uiExtFlags &= ~Bnf_UpdateScope;
        if (m_bLeaveTreeInUpdate)
            RemoveFromTree(1, 0);
    }
    void Render() override
    {
        Log("R", this);
        if (m_bDefaultRender)
            OvSgNode::Render();
    }
    void PostResetUpdate() override { Log("PRU", this); }
    int Reset(OvMessage* pMessage) override
    {
        Log("Reset", this);
        return OvSgNode::Reset(pMessage);
    }
    void PostReset() override { Log("PostReset", this); }
    void PreUpdateHook(OvNodeBase* pNode) override { Log((std::string("PreU>") + pNode->GetNameOrDefault()).c_str(), this); }
    void PostUpdateHook(OvNodeBase* pNode) override { Log((std::string("PostU>") + pNode->GetNameOrDefault()).c_str(), this); }
    void PreRenderHook(OvNodeBase* pNode) override { Log((std::string("PreR>") + pNode->GetNameOrDefault()).c_str(), this); }
    void PostRenderHook(OvNodeBase* pNode) override { Log((std::string("PostR>") + pNode->GetNameOrDefault()).c_str(), this); }
    void UpdateWorldMatrix() override { Log("W", this); }
    void CommitWorldMatrix() override { Log("C", this); }
    void VisitRender(uint32_t uiMask) override
    {
        Log("Visit", this);
        if (m_bDefaultVisit)
            OvSgNode::VisitRender(uiMask);
    }

    bool m_bDefaultUpdate = false;
    bool m_bDefaultRender = false;
    bool m_bDefaultVisit = true;
    bool m_bLeaveTreeInUpdate = false;
    OvSgNode* m_pClearScopeOf = nullptr;  // its update-scope flag is cleared by this node's Update
    OvSgNode* m_pScopeSeen = nullptr;
};

OV_RTTI WalkNode::s_Rtti(OV_CLASS_KIND_NODE, "SgTraversalTestNode", &OvSgNode::s_Rtti, OvMakeClassId("OTW1"), 0, 240,
                         nullptr, &OvNewObject<WalkNode>);

// A filter that lets only the listed node update and counts its questions.
class OnlyOneFilter : public OvUpdateFilter
{
public:
    explicit OnlyOneFilter(OvSgNode* pAllowed) : m_pAllowed(pAllowed) {}
    uint32_t CheckNode(OvSgNode* pNode, uint32_t uiMask) override
    {
        ++m_iQuestions;
        return pNode == m_pAllowed ? uiMask : 0u;
    }
    OvSgNode* m_pAllowed;
    int m_iQuestions = 0;
};

class OvSgTraversalTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override { g_pLog = &m_Log; }
    void TearDown() override
    {
        for (OvSgNode* pNode : m_Held)
            pNode->RemoveFromTree(1, 0);
        for (OvSgNode* pNode : m_Held)
            OvNodeBase::Release(pNode);
        m_App.FlushDeferred();
        g_pLog = nullptr;
        OvSgNode::CurrentUpdateScope = nullptr;
    }

    // A node past its first update: no reset pending.
    WalkNode* Make(const char* pcName, OvSgNode* pParent = nullptr)
    {
        WalkNode* pNode = new WalkNode;
        pNode->m_uiBaseFlags &= ~Bnf_ResetPending;
        pNode->SetName(pcName);
        pNode->AddRef();
        m_Held.push_back(pNode);
        if (pParent)
            pParent->AddChild(pNode);
        return pNode;
    }
    // P { A { A1, A2 }, B, C }
    void MakeTree()
    {
        m_pP = Make("P");
        m_pA = Make("A", m_pP);
        m_pA1 = Make("A1", m_pA);
        m_pA2 = Make("A2", m_pA);
        m_pB = Make("B", m_pP);
        m_pC = Make("C", m_pP);
    }
    // The log entries that start with the prefix, without it, joined by spaces.
    std::string Take(const std::string& prefix)
    {
        std::string out;
        for (const std::string& entry : m_Log)
        {
            if (entry.rfind(prefix, 0) == 0)
                out += (out.empty() ? "" : " ") + entry.substr(prefix.size());
        }
        m_Log.clear();
        return out;
    }
    std::string Update(OvSgNode* pRoot)
    {
        m_Log.clear();
        pRoot->UpdateTree(OV_UPDATE_MASK);
        return Take("U:");
    }
    std::string Render(OvSgNode* pRoot)
    {
        m_Log.clear();
        OvSgNode::VisitSceneNode(pRoot, OV_RENDER_MASK);
        return Take("R:");
    }

    OvTestApplication m_App;
    std::vector<std::string> m_Log;
    std::vector<OvSgNode*> m_Held;
    WalkNode* m_pP = nullptr;
    WalkNode* m_pA = nullptr;
    WalkNode* m_pA1 = nullptr;
    WalkNode* m_pA2 = nullptr;
    WalkNode* m_pB = nullptr;
    WalkNode* m_pC = nullptr;
};
}  // namespace

TEST_F(OvSgTraversalTest, ChildrenUpdateBeforeTheirParentAndRenderAfterIt)
{
    MakeTree();
    EXPECT_EQ(Update(m_pP), "A1 A2 A B C P");
    EXPECT_EQ(Render(m_pP), "P A A1 A2 B C");

    WalkNode* pQ = Make("Q");
    for (const char* pcName : {"X", "Y", "Z"})
    {
        WalkNode* pChild = Make(pcName);
        pQ->AddChildFirst(pChild);
    }
    EXPECT_EQ(Update(pQ), "Z Y X Q");
    EXPECT_EQ(Render(pQ), "Q Z Y X");
}

TEST_F(OvSgTraversalTest, HiddenOrMaskFailingNodesAreSkippedWithTheirSubtreeButNotTheirSiblings)
{
    struct Case
    {
        const char* pcWhat;
        uint32_t uiClearBase;  // on A
        uint32_t uiSetExt;     // on A
        const char* pcUpdated;
        const char* pcRendered;
    };
    const Case cases[] = {
        {"out of service", 0, Bnf_AsyncOutOfService, "B C P", "P B C"},
        {"no ActiveUpdate", Bnf_ActiveUpdate, 0, "B C P", "P A A1 A2 B C"},
        {"not Enabled", Bnf_Enabled, 0, "B C P", "P B C"},
        {"no ActiveRender", Bnf_ActiveRender, 0, "A1 A2 A B C P", "P B C"},
        {"not visible", Bnf_Visible, 0, "A1 A2 A B C P", "P B C"},
    };
    MakeTree();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcWhat);
        const uint32_t uiBase = m_pA->m_uiBaseFlags;
        const uint32_t uiExt = m_pA->m_uiExtFlags;
        m_pA->m_uiBaseFlags &= ~c.uiClearBase;
        m_pA->m_uiExtFlags |= c.uiSetExt;
        EXPECT_EQ(Update(m_pP), c.pcUpdated);
        EXPECT_EQ(Render(m_pP), c.pcRendered);
        m_pA->m_uiBaseFlags = uiBase;
        m_pA->m_uiExtFlags = uiExt;
    }

    // A hidden first child hides only itself in the frame's walks.
    m_pA->m_uiExtFlags |= Bnf_AsyncOutOfService;
    m_pB->m_uiExtFlags |= Bnf_AsyncOutOfService;
    EXPECT_EQ(Update(m_pP), "C P");
    EXPECT_EQ(Render(m_pP), "P C");
}

TEST_F(OvSgTraversalTest, DefaultUpdateAndRenderRunOnceThenSwitchThemselvesOff)
{
    MakeTree();
    m_pA->m_bDefaultUpdate = true;
    m_pB->m_bDefaultRender = true;
    EXPECT_EQ(Update(m_pP), "A1 A2 A B C P");
    EXPECT_EQ(Update(m_pP), "A1 A2 B C P");
    EXPECT_TRUE(m_pA->m_uiExtFlags & Bnf_DisableUpdate);
    EXPECT_EQ(Render(m_pP), "P A A1 A2 B C");
    EXPECT_EQ(Render(m_pP), "P A A1 A2 C");
    // Switching a node's own operation off leaves its children in the walk.
    EXPECT_EQ(Update(m_pA), "A1 A2 B C");
}

TEST_F(OvSgTraversalTest, AVisibleOnceNodeRendersOnce)
{
    WalkNode* pNode = Make("N");
    pNode->m_uiBaseFlags |= Bnf_VisibleOnce;
    EXPECT_EQ(Render(pNode), "N");
    EXPECT_FALSE(pNode->m_uiBaseFlags & Bnf_Visible);
    EXPECT_EQ(Render(pNode), "");

    pNode->m_uiBaseFlags |= Bnf_Visible;
    pNode->m_uiBaseFlags &= ~Bnf_VisibleOnce;
    EXPECT_EQ(Render(pNode), "N");
    EXPECT_EQ(Render(pNode), "N");
}

TEST_F(OvSgTraversalTest, AfterAResetANodeIsDrawnOnlyOnceAnUpdateFinishedTheReset)
{
    MakeTree();
    m_Log.clear();
    OvSgNode::ResetTree(m_pP);
    EXPECT_EQ(Take("Reset:"), "P A A1 A2 B C");  // each node before its children
    OvSgNode::PostResetTree(m_pP);
    EXPECT_EQ(Take("PostReset:"), "P A A1 A2 B C");

    // Hooks still run for a node that is not drawn.
    m_pA->SetPreRenderHook(m_pC);
    EXPECT_EQ(Render(m_pP), "");
    m_pA->SetPreRenderHook(nullptr);

    m_pP->UpdateTree(OV_UPDATE_MASK);
    EXPECT_EQ(Take("PRU:"), "A1 A2 A B C P");
    EXPECT_FALSE(m_pP->m_uiBaseFlags & Bnf_ResetPending);
    m_pP->UpdateTree(OV_UPDATE_MASK);
    EXPECT_EQ(Take("PRU:"), "");
    EXPECT_EQ(Render(m_pP), "P A A1 A2 B C");
}

TEST_F(OvSgTraversalTest, HooksAreToldAroundTheNodesOwnUpdateAndRender)
{
    WalkNode* pHook = Make("H");
    WalkNode* pNode = Make("N");
    Make("K", pNode);
    pNode->SetPreUpdateHook(pHook);
    pNode->SetPostUpdateHook(pHook);
    pNode->SetPreRenderHook(pHook);
    pNode->SetPostRenderHook(pHook);

    m_Log.clear();
    pNode->UpdateTree(OV_UPDATE_MASK);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"U:K", "PreU>N:H", "U:N", "PostU>N:H"}));
    m_Log.clear();
    OvSgNode::VisitSceneNode(pNode, OV_RENDER_MASK);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"PreR>N:H", "R:N", "PostR>N:H", "R:K"}));
}

TEST_F(OvSgTraversalTest, ACustomRenderVisitAnswersForTheNodeAndItsSiblings)
{
    MakeTree();
    m_pA->m_uiExtFlags |= Bnf_CustomRenderVisit;
    m_pA->m_uiBaseFlags |= Bnf_VisibleOnce;
    EXPECT_EQ(Render(m_pP), "P A A1 A2 B C");
    EXPECT_FALSE(m_pA->m_uiBaseFlags & Bnf_Visible);  // the default visit keeps visible-once

    m_pA->m_uiBaseFlags |= Bnf_Visible;
    m_pA->m_bDefaultVisit = false;
    m_Log.clear();
    OvSgNode::VisitSceneNode(m_pP, OV_RENDER_MASK);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"R:P", "Visit:A"}));

    // A custom visit on a later sibling covers only that sibling.
    m_pA->m_uiExtFlags &= ~Bnf_CustomRenderVisit;
    m_pB->m_uiExtFlags |= Bnf_CustomRenderVisit;
    m_pB->m_bDefaultVisit = false;
    EXPECT_EQ(Render(m_pP), "P A A1 A2 C");
}

TEST_F(OvSgTraversalTest, GatherWalkFollowsItsOwnRules)
{
    MakeTree();
    m_pA1->m_uiExtFlags |= Bnf_DisableUpdate;  // not consulted here
    m_Log.clear();
    m_pA->GatherUpdateTree(OV_UPDATE_MASK, nullptr, 0);
    EXPECT_EQ(Take("U:"), "A1 A2 A B C");

    // A hidden first child hides its following siblings too; a later one only itself.
    m_pA1->m_uiExtFlags |= Bnf_AsyncOutOfService;
    m_pA->GatherUpdateTree(OV_UPDATE_MASK, nullptr, 0);
    EXPECT_EQ(Take("U:"), "A B C");
    m_pA1->m_uiExtFlags &= ~Bnf_AsyncOutOfService;
    m_pB->m_uiExtFlags |= Bnf_AsyncOutOfService;
    m_pA->GatherUpdateTree(OV_UPDATE_MASK, nullptr, 0);
    EXPECT_EQ(Take("U:"), "A1 A2 A C");
    m_pB->m_uiExtFlags &= ~Bnf_AsyncOutOfService;

    // The stop class keeps the walk out of that node's children.
    m_pA->GatherUpdateTree(OV_UPDATE_MASK, nullptr, WalkNode::s_Rtti.GetClassId());
    EXPECT_EQ(Take("U:"), "A B C");

    // The filter goes down to first children only: every following sibling, at
    // any depth, is walked with the mask alone.
    OnlyOneFilter filter(m_pA1);
    m_pA->GatherUpdateTree(OV_UPDATE_MASK, &filter, 0);
    EXPECT_EQ(filter.m_iQuestions, 2);  // A1, A
    EXPECT_EQ(Take("U:"), "A1 A2 B C");

    // Base flags of 0 fail every mask here, even a mask of 0 (which leaves the
    // filter to decide).
    OnlyOneFilter none(nullptr);
    m_pA1->m_uiBaseFlags = 0;
    m_pA->GatherUpdateTree(0, &none, 0);
    EXPECT_EQ(none.m_iQuestions, 1);  // A
    EXPECT_EQ(Take("U:"), "");
}

TEST_F(OvSgTraversalTest, GatherWalkFinishesAResetAndListsEveryTransformNode)
{
    MakeTree();
    m_pA2->m_uiExtFlags |= Bnf_TransformNode;
    m_pA->m_uiExtFlags |= Bnf_TransformNode;
    m_pA2->m_uiBaseFlags |= Bnf_ResetPending;
    m_pA->GatherUpdateTree(OV_UPDATE_MASK, nullptr, 0);
    EXPECT_EQ(m_App.m_DirtyTransforms, (std::vector<OvSgNode*>{m_pA, m_pA2}));
    EXPECT_EQ(Take("PRU:"), "A2");
    EXPECT_FALSE(m_pA2->m_uiBaseFlags & Bnf_ResetPending);
}

TEST_F(OvSgTraversalTest, ChangedWorldMatricesSpreadThroughTransformNodes)
{
    // R (plain) { T (transform) { TT (transform), TP (plain) { TPT (transform) } } }
    WalkNode* pR = Make("R");
    WalkNode* pT = Make("T", pR);
    WalkNode* pTT = Make("TT", pT);
    WalkNode* pTP = Make("TP", pT);
    WalkNode* pTPT = Make("TPT", pTP);
    for (WalkNode* pNode : {pT, pTT, pTPT})
        pNode->m_uiExtFlags |= Bnf_TransformNode;
    for (WalkNode* pNode : {pR, pT, pTT, pTP, pTPT})
        pNode->m_uiExtFlags &= ~(Bnf_WorldChanged | Bnf_WorldChangedLastFrame);
    m_App.m_SceneRoots.push_back(pR);

    auto names = [](const std::vector<OvSgNode*>& nodes) {
        std::string out;
        for (const OvSgNode* pNode : nodes)
            out += (out.empty() ? "" : " ") + std::string(pNode->GetName());
        return out;
    };

    auto frame = [&]() {
        m_App.RunFrame();
        return names(m_App.m_DirtyTransforms);
    };

    EXPECT_EQ(frame(), "");

    // A change at T reaches the transform node below it in the same frame; each
    // listed node is listed again in the next frame for the other matrix copy.
    pT->m_uiExtFlags |= Bnf_WorldChanged;
    EXPECT_EQ(frame(), "T TT");
    EXPECT_EQ(pT->m_uiExtFlags & (Bnf_WorldChanged | Bnf_WorldChangedLastFrame), Bnf_WorldChangedLastFrame);
    EXPECT_FALSE(pTP->m_uiExtFlags & Bnf_WorldChanged);  // a plain node keeps nothing
    EXPECT_EQ(frame(), "T TT");  // TT saw T's previous-frame change again
    EXPECT_EQ(frame(), "TT");
    EXPECT_EQ(frame(), "");

    // Below a plain node the change passes only while that node's previous-frame
    // flag is set.
    pTP->m_uiExtFlags |= Bnf_WorldChangedLastFrame;
    EXPECT_EQ(frame(), "TPT");
    pTP->m_uiExtFlags &= ~Bnf_WorldChangedLastFrame;
    EXPECT_EQ(frame(), "TPT");
    EXPECT_EQ(frame(), "");
    EXPECT_EQ(m_App.m_uiFrame, 8u);
}

TEST_F(OvSgTraversalTest, UpdateScopeIsSetForTheChildrenAndRestoredAfterwards)
{
    WalkNode outer;
    WalkNode* pRoot = Make("R");
    WalkNode* pScope = Make("S", pRoot);
    WalkNode* pChild = Make("C", pScope);
    WalkNode* pGrandChild = Make("G", pChild);
    WalkNode* pAfter = Make("A", pRoot);
    pScope->m_uiExtFlags |= Bnf_UpdateScope;

    OvSgNode::CurrentUpdateScope = &outer;
    pRoot->UpdateTree(OV_UPDATE_MASK);
    EXPECT_EQ(pGrandChild->m_pScopeSeen, pScope);
    EXPECT_EQ(pChild->m_pScopeSeen, pScope);
    EXPECT_EQ(pScope->m_pScopeSeen, &outer);  // the node itself updates in the outer scope
    EXPECT_EQ(pAfter->m_pScopeSeen, &outer);
    EXPECT_EQ(OvSgNode::CurrentUpdateScope, &outer);

    // A scope node whose flag a child clears meanwhile still restores the scope.
    pGrandChild->m_pClearScopeOf = pScope;
    pRoot->UpdateTree(OV_UPDATE_MASK);
    EXPECT_EQ(pScope->m_pScopeSeen, &outer);
    EXPECT_EQ(pAfter->m_pScopeSeen, &outer);
    EXPECT_EQ(OvSgNode::CurrentUpdateScope, &outer);
}

TEST_F(OvSgTraversalTest, WorldMatrixWalksCoverTheSubtreeAndOptionallyTheSiblings)
{
    MakeTree();
    m_Log.clear();
    m_pA->UpdateWorldMatricesTree(0);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"W:A", "C:A", "W:A1", "C:A1", "W:A2", "C:A2"}));
    m_Log.clear();
    m_pA->UpdateWorldMatricesTree(1);
    EXPECT_EQ(Take("W:"), "A A1 A2 B C");

    for (WalkNode* pNode : {m_pP, m_pA, m_pA1, m_pA2, m_pB, m_pC})
        pNode->m_uiExtFlags &= ~Bnf_WorldChanged;
    m_pA->RefreshWorldMatricesTree(0, 0);
    EXPECT_EQ(Take("W:"), "A A1 A2");
    EXPECT_FALSE(m_pA1->m_uiExtFlags & Bnf_WorldChanged);
    m_pA->RefreshWorldMatricesTree(1, 1);
    EXPECT_EQ(Take("C:"), "");  // no commit
    for (WalkNode* pNode : {m_pA, m_pA1, m_pA2, m_pB, m_pC})
        EXPECT_TRUE(pNode->m_uiExtFlags & Bnf_WorldChanged) << pNode->GetName();
    EXPECT_FALSE(m_pP->m_uiExtFlags & Bnf_WorldChanged);
}

TEST_F(OvSgTraversalTest, ANodeThatLeavesDuringItsUpdateIsDestroyedAtTheEndOfTheNextFrame)
{
    WalkNode* pRoot = Make("R");
    WalkNode* pLeaving = new WalkNode;
    pLeaving->SetName("L");
    pRoot->AddChild(pLeaving);  // held by the tree alone
    Make("K", pLeaving);
    pLeaving->m_bLeaveTreeInUpdate = true;
    m_App.m_SceneRoots.push_back(pRoot);

    m_App.RunFrame();  // frame N: L unlinks itself and loses its last reference
    EXPECT_TRUE(m_App.IsQueuedForDeletion(pLeaving));
    EXPECT_EQ(pRoot->m_pFirstChild, nullptr);
    EXPECT_EQ(Take("U:"), "K L R");
    m_App.RunFrame();  // frame N + 1 ends with the flush of frame N's bank
    EXPECT_TRUE(m_App.m_Deferred.empty());
    EXPECT_EQ(Take("U:"), "R");
}

TEST_F(OvSgTraversalTest, LongSiblingChainsAreWalkedWithoutDeepRecursion)
{
    // Deeper than any stack would allow if siblings recursed.
    constexpr int kCount = 100000;
    WalkNode* pRoot = Make("R");
    for (int i = 0; i < kCount; ++i)
        pRoot->AddChildFirst(new WalkNode);
    g_pLog = nullptr;
    pRoot->UpdateTree(OV_UPDATE_MASK);
    OvSgNode::VisitSceneNode(pRoot, OV_RENDER_MASK);
    pRoot->GatherUpdateTree(OV_UPDATE_MASK, nullptr, 0);
    OvSgNode::ResetTree(pRoot);
    pRoot->UpdateWorldMatricesTree(0);
    pRoot->RefreshWorldMatricesTree(1, 0);
    pRoot->RemoveFromTree(0, 1);  // notifies every child
    pRoot->RemoveFromTree(1, 0);
    g_pLog = &m_Log;
    EXPECT_EQ(m_App.m_Deferred.size(), size_t(kCount));
}
