// Scene-graph instances: tree links and their references, removal with its
// notifications, definition sync, reset, time frames, time stamps, commands and
// the instance's attribute table.
#include "core/OvSgNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvTestApplication.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvDefNode.h"
#include "core/OvMatrix44.h"
#include "core/OvMessage.h"
#include "core/OvSgManager.h"

namespace
{
// Drives real scene-graph nodes through a probe subclass that writes each notification it gets
// into a log shared through a file-level pointer. The fixture points that pointer at its own
// vector for the length of one test and keeps one counted reference on every node it makes. Tests
// build small trees, call one operation, then compare the log, the links, the flags and the
// reference counts with exact values. Teardown has to undo the links first, then drop the
// references, then flush the deferred destruction, because linked nodes keep each other alive and
// a released node is only queued.
std::vector<std::string>* g_pLog = nullptr;

// Text is dropped while no test has its log installed, so a probe may be notified or destroyed
// outside a test body without writing into a dead vector.
void Log(const std::string& text)
{
    if (g_pLog)
        g_pLog->push_back(text);
}

// An instance that logs the tree notifications and the capture operations.
class SgProbe : public OvSgNode
{
    // The notification overrides that do not forward to OvSgNode replace its behaviour entirely,
    // so a test sees only the log entry. The two listener overrides do forward, because passing
    // the news on is what their test checks.
    OV_DECLARE_NODE_CLASS(SgProbe)

public:
    // Counts only when a test has set the pointer. The counter must outlive the node, since
    // destruction may come as late as the next flush.
    ~SgProbe() override
    {
        if (m_piDestroyed)
            ++*m_piDestroyed;
    }
    void OnRemovingFromTree() override { Log(std::string("Removing:") + GetNameOrDefault()); }
    void OnChildRemoving(OvNodeBase* pNode) override
    {
        Log(std::string("ChildRemoving:") + GetNameOrDefault() + "<" + pNode->GetNameOrDefault());
    }
    // Nothing is captured here. The log entry is the only sign that a command reached this call.
    int CaptureResetData() override
    {
        Log("CaptureResetData");
        return 1;
    }
    // The entry is written before forwarding, so a node's own line stands ahead of the line from
    // the listener it tells.
    void OnAttributesChanged(int iReason) override
    {
        Log(std::string("Changed:") + GetNameOrDefault() + ":" + std::to_string(iReason));
        OvSgNode::OnAttributesChanged(iReason);
    }
    void NotifyEditorListener() override
    {
        Log(std::string("Editor:") + GetNameOrDefault());
        OvSgNode::NotifyEditorListener();
    }

    // Not owned. Null means this probe's destruction is not counted.
    int* m_piDestroyed = nullptr;
};

// The parent argument links this record to OvSgNode's, which is how inherited attributes stay out
// of the probe's own table, as the last test checks.
OV_RTTI SgProbe::s_Rtti(OV_CLASS_KIND_NODE, "SgNodeTestProbe", &OvSgNode::s_Rtti, OvMakeClassId("OTP1"), 0, 240,
                        nullptr, &OvNewObject<SgProbe>);

class OvSgNodeTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite. The class records are static, so all tests
    // here share them.
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override { g_pLog = &m_Log; }
    void TearDown() override
    {
        // Every node is unlinked before any is released. The test's own reference keeps each one
        // valid during this pass, and without it the parent and sibling references would keep
        // whole trees alive after the release loop.
        for (OvSgNode* pNode : m_Held)
            pNode->RemoveFromTree(1, 0);
        for (OvNodeBase* pNode : m_Held)
            OvNodeBase::Release(pNode);
        for (OvNodeBase* pNode : m_HeldOther)
            OvNodeBase::Release(pNode);
        // Releasing the last reference only queues a node in the application object. Flushing here
        // destroys the queued nodes while m_App and the log still exist.
        m_App.FlushDeferred();
        // Cleared last, because nodes destroyed by the flush may still log, and m_Log dies with
        // the fixture right after this.
        g_pLog = nullptr;
    }

    // A node the test holds one reference on until TearDown.
    SgProbe* Make(const char* pcName)
    {
        SgProbe* pNode = new SgProbe;
        pNode->SetName(pcName);
        // A new node starts with a count of zero, so this makes it 1. That is the "1 +" at the
        // front of the reference counts expected in the tests.
        pNode->AddRef();
        m_Held.push_back(pNode);
        return pNode;
    }
    OvDefNode* MakeDef(const char* pcName)
    {
        OvDefNode* pDef = new OvDefNode;
        pDef->SetName(pcName);
        pDef->AddRef();
        // Kept apart from m_Held because teardown calls RemoveFromTree on everything in that list,
        // and a definition is not an OvSgNode.
        m_HeldOther.push_back(pDef);
        return pDef;
    }
    // The names along the sibling chain under a parent.
    static std::string Children(const OvSgNode* pParent)
    {
        // Names are joined without a separator and only the forward links are followed: children A
        // and B give "AB", no children give an empty string. The back links are left to
        // ExpectConsistent.
        std::string names;
        for (const OvSgNode* pChild = pParent->m_pFirstChild; pChild; pChild = pChild->m_pNextSibling)
            names += pChild->GetNameOrDefault();
        return names;
    }
    // Every link of a sibling chain agrees with its neighbours and its parent.
    static void ExpectConsistent(const OvSgNode* pParent)
    {
        // Starts as null because the first child must have no previous sibling. The checks are
        // EXPECT, so one bad link does not stop the walk from reporting the others.
        const OvSgNode* pPrev = nullptr;
        for (const OvSgNode* pChild = pParent->m_pFirstChild; pChild; pChild = pChild->m_pNextSibling)
        {
            EXPECT_EQ(pChild->m_pParent, pParent) << pChild->GetNameOrDefault();
            EXPECT_EQ(pChild->m_pPrevSibling, pPrev) << pChild->GetNameOrDefault();
            EXPECT_TRUE(pChild->IsLinked()) << pChild->GetNameOrDefault();
            pPrev = pChild;
        }
    }
    // Hands the message straight to the node, so its effects can be checked as soon as this
    // returns. The message lives on the stack and is gone after the call.
    static void SendCommand(OvNodeBase* pNode, uint16_t uiId)
    {
        OvMessage message;
        message.m_uiKind = OV_MSG_KIND_COMMAND;
        message.SetCommand(1, uiId);
        pNode->HandleMessage(&message);
    }

    // googletest builds a new fixture for each test, so run state, clock values and recorded
    // definitions never carry over from one test to the next.
    OvTestApplication m_App;
    std::vector<std::string> m_Log;
    std::vector<OvSgNode*> m_Held;
    std::vector<OvNodeBase*> m_HeldOther;
};
}  // namespace

TEST_F(OvSgNodeTest, NewInstanceHasItsConstructorValuesAndClassRecord)
{
    OvSgNode node;
    // The same value that CaptureResetFlags gives for Bnf_BaseDefault in the reset test, so a node
    // that never captured anything still resets to the defaults.
    EXPECT_EQ(node.m_uiResetBaseFlags, 0x40080381u);
    EXPECT_EQ(node.m_uiLinkFlags, 58u);
    EXPECT_FALSE(node.IsLinked());
    EXPECT_EQ(node.LocalTimeScale, 1.0f);
    EXPECT_EQ(node.LocalTime, 0.0f);
    EXPECT_EQ(node.m_uiSgFlags, 0u);
    EXPECT_TRUE(node.TimeStamp.IsEmpty());
    EXPECT_EQ(node.m_Lights.m_uiGrowStep, 1u);
    EXPECT_EQ(node.m_Projectors.m_uiCount, 0u);
    // Compared by address: a node without a matrix of its own hands out the one shared identity.
    // The write accessor returns null instead, so callers must check it and cannot change the
    // identity for everyone.
    EXPECT_EQ(node.GetLocalMatrix(), &OvMatrix44::Identity);
    EXPECT_EQ(node.GetLocalMatrixForWrite(), nullptr);
    EXPECT_EQ(node.GetTransformNode(), nullptr);

    // The class header keeps its defaults: an instance's CreateRuntimeData copies nothing.
    EXPECT_EQ(node.CreateRuntimeData(), 1);
    EXPECT_EQ(node.m_cClassId, OvMakeClassId("OVRT"));

    const OV_RTTI& record = OvSgNode::s_Rtti;
    EXPECT_STREQ(record.GetName(), "OvSgNode");
    EXPECT_EQ(record.GetClassId(), OvMakeClassId("OCSN"));
    EXPECT_EQ(record.GetParent(), &OvNodeBase::s_Rtti);
    EXPECT_EQ(record.GetHeader()->m_uiObjectSize, 240u);
    // The record holds the address of the static instance pointer, not its value, so GetManager
    // follows whatever that pointer currently holds.
    EXPECT_EQ(record.GetManagerSlot(), &OvSgManager::s_pInstance);
    EXPECT_EQ(node.GetManager(), OvSgManager::s_pInstance);
    EXPECT_TRUE(node.IsKindOf(&OvNodeBase::s_Rtti));
}

TEST_F(OvSgNodeTest, ChildrenLinkInOrderAndEveryLinkHoldsAReference)
{
    struct Case
    {
        bool bFirst;
        const char* pcOrder;
    };
    // Both passes add A, B, C in that order. Appending keeps it, while inserting each at the front
    // reverses it to "CBA".
    for (const Case& c : {Case{false, "ABC"}, Case{true, "CBA"}})
    {
        SCOPED_TRACE(c.bFirst ? "AddChildFirst" : "AddChild");
        SgProbe* pParent = Make("P");
        SgProbe* pA = Make("A");
        SgProbe* pB = Make("B");
        SgProbe* pC = Make("C");
        for (SgProbe* pChild : {pA, pB, pC})
        {
            if (c.bFirst)
                pParent->AddChildFirst(pChild);
            else
                pParent->AddChild(pChild);
        }
        EXPECT_EQ(Children(pParent), c.pcOrder);
        ExpectConsistent(pParent);
        // Test's reference, plus each child's parent link.
        EXPECT_EQ(pParent->GetRefCount(), 1 + 3);
        // The middle child is held by both neighbours; the ends by one neighbour
        // and, for the first, the parent.
        EXPECT_EQ(pB->GetRefCount(), 1 + 2);
        // Whichever child ended up first, its count is 3: the test, the parent's first-child link
        // and the next sibling's back link.
        EXPECT_EQ(pParent->m_pFirstChild->GetRefCount(), 1 + 2);

        // A recursive removal must give back every link reference. A count above 1 afterwards
        // would mean a link that leaked its reference.
        pParent->RemoveFromTree(1, 0);
        for (SgProbe* pNode : {pParent, pA, pB, pC})
            EXPECT_EQ(pNode->GetRefCount(), 1) << pNode->GetName();
    }
}

// The refused calls report nothing, so refusal is proved by the tree being unchanged. The second
// pass, with AddChildFirst, also relies on the first one having left R { A { B } } intact.
TEST_F(OvSgNodeTest, AChildThatIsPlacedAlreadyOrWouldCloseALoopIsRefused)
{
    SgProbe* pRoot = Make("R");
    SgProbe* pOther = Make("O");
    SgProbe* pA = Make("A");
    SgProbe* pB = Make("B");
    pRoot->AddChild(pA);
    pA->AddChild(pB);

    for (bool bFirst : {false, true})
    {
        auto add = [bFirst](OvSgNode* pParent, OvSgNode* pChild) {
            if (bFirst)
                pParent->AddChildFirst(pChild);
            else
                pParent->AddChild(pChild);
        };
        add(pOther, pA);    // placed under R already
        add(pB, pRoot);     // R is B's ancestor: a loop
        add(pA, pA);        // itself
        add(pA, nullptr);
        EXPECT_EQ(Children(pRoot), "A");
        EXPECT_EQ(Children(pA), "B");
        EXPECT_EQ(Children(pOther), "");
        // Had the loop been accepted, the root would now have B as its parent.
        EXPECT_EQ(pRoot->m_pParent, nullptr);
        EXPECT_EQ(pA->m_pParent, pRoot);
    }
}

TEST_F(OvSgNodeTest, InsertAfterLinksBehindTheNodeUnderItsParent)
{
    SgProbe* pParent = Make("P");
    SgProbe* pA = Make("A");
    SgProbe* pC = Make("C");
    SgProbe* pB = Make("B");
    SgProbe* pD = Make("D");
    pParent->AddChild(pA);
    pParent->AddChild(pC);
    // B takes its parent from A, not from an argument: "AC" becomes "ABC" here, and the next call
    // makes it "ABCD".
    pA->InsertAfter(pB);  // middle
    pC->InsertAfter(pD);  // end
    EXPECT_EQ(Children(pParent), "ABCD");
    ExpectConsistent(pParent);
    EXPECT_EQ(pD->m_pNextSibling, nullptr);
}

TEST_F(OvSgNodeTest, RemovingAChildRelinksItsNeighbours)
{
    struct Case
    {
        const char* pcRemoved;
        const char* pcLeft;
    };
    // The three cases cover the first child, where the parent's pointer must move on, the middle
    // one, where two neighbours are joined, and the last one.
    for (const Case& c : {Case{"A", "BC"}, Case{"B", "AC"}, Case{"C", "AB"}})
    {
        SCOPED_TRACE(c.pcRemoved);
        SgProbe* pParent = Make("P");
        SgProbe* pRemoved = nullptr;
        for (const char* pcName : {"A", "B", "C"})
        {
            SgProbe* pChild = Make(pcName);
            pParent->AddChild(pChild);
            if (std::string(pcName) == c.pcRemoved)
                pRemoved = pChild;
        }
        // The log outlives each pass of the loop. Without this, the second case would also find
        // the first case's "ChildRemoving" entry.
        m_Log.clear();
        EXPECT_EQ(pRemoved->RemoveFromTree(0, 0), 1);
        EXPECT_EQ(Children(pParent), c.pcLeft);
        ExpectConsistent(pParent);
        EXPECT_EQ(pRemoved->m_pParent, nullptr);
        EXPECT_EQ(pRemoved->m_pPrevSibling, nullptr);
        EXPECT_EQ(pRemoved->m_pNextSibling, nullptr);
        EXPECT_FALSE(pRemoved->IsLinked());
        EXPECT_EQ(pRemoved->GetRefCount(), 1);
        // With a notify value of 0 the node gets no "Removing" call, but its parent is still told.
        // Removing A logs "ChildRemoving:P<A" and nothing else.
        EXPECT_EQ(m_Log, std::vector<std::string>{"ChildRemoving:P<" + std::string(c.pcRemoved)});
    }
}

// The notification order must be the same for both modes, so it is checked once for each. What
// differs is whether the links below N survive.
TEST_F(OvSgNodeTest, RemovalTellsEveryDescendantAndUnlinksThemOnlyWhenRecursive)
{
    // P { N { A { A1 }, B } }; N is removed.
    for (int bRecursive : {0, 1})
    {
        SCOPED_TRACE(bRecursive);
        SgProbe* pP = Make("P");
        SgProbe* pN = Make("N");
        SgProbe* pA = Make("A");
        SgProbe* pA1 = Make("A1");
        SgProbe* pB = Make("B");
        pP->AddChild(pN);
        pN->AddChild(pA);
        pN->AddChild(pB);
        pA->AddChild(pA1);
        m_Log.clear();

        pN->RemoveFromTree(bRecursive, 1);

        std::vector<std::string> removing;
        for (const std::string& entry : m_Log)
        {
            // Searching backwards from position 0 matches only at the start of the entry. A plain
            // find would also accept "ChildRemoving:P<N", which holds "Removing:" from its sixth
            // character on. The prefix is 9 characters long, so "Removing:A1" leaves "A1".
            if (entry.rfind("Removing:", 0) == 0)
                removing.push_back(entry.substr(9));
        }
        // Depth first, node before children: A's whole subtree is told before its sibling B.
        EXPECT_EQ(removing, (std::vector<std::string>{"N", "A", "A1", "B"}));
        EXPECT_EQ(pN->m_pParent, nullptr);
        EXPECT_EQ(Children(pP), "");
        if (bRecursive)
        {
            // All three lose their parent and sibling links and are back to the test's single
            // reference, A1 included although it was two levels below N.
            for (SgProbe* pNode : {pA, pA1, pB})
            {
                EXPECT_EQ(pNode->m_pParent, nullptr) << pNode->GetName();
                EXPECT_EQ(pNode->m_pNextSibling, nullptr) << pNode->GetName();
                EXPECT_EQ(pNode->m_pPrevSibling, nullptr) << pNode->GetName();
                EXPECT_EQ(pNode->GetRefCount(), 1) << pNode->GetName();
            }
            EXPECT_EQ(pN->m_pFirstChild, nullptr);
        }
        else
        {
            // Without recursion the subtree leaves P as one piece, and the order and links inside
            // it stay as they were.
            EXPECT_EQ(Children(pN), "AB");
            EXPECT_EQ(Children(pA), "A1");
            ExpectConsistent(pN);
        }
    }
}

TEST_F(OvSgNodeTest, NotifyOtherThanOneTellsTheDescendantsButNotTheNode)
{
    SgProbe* pN = Make("N");
    SgProbe* pA = Make("A");
    pN->AddChild(pA);
    m_Log.clear();
    // N has no parent here, so no "ChildRemoving" entry can appear. The call is not recursive, so
    // A stays under N for the next one.
    pN->RemoveFromTree(0, 2);
    EXPECT_EQ(m_Log, std::vector<std::string>{"Removing:A"});
    m_Log.clear();
    // A is still N's child, so the empty log shows that 0 silences the descendants too, not that
    // there were none to tell.
    pN->RemoveFromTree(0, 0);
    EXPECT_TRUE(m_Log.empty());
}

TEST_F(OvSgNodeTest, ALinkedTreeKeepsItselfAliveUntilItIsTakenApart)
{
    int iDestroyed = 0;
    SgProbe* pRoot = new SgProbe;
    SgProbe* pChild = new SgProbe;
    pRoot->m_piDestroyed = &iDestroyed;
    pChild->m_piDestroyed = &iDestroyed;
    pRoot->AddRef();
    pRoot->AddChild(pChild);
    // This probe has no counter, which is why the end of the test expects 3 queued nodes but only
    // 2 counted destructions.
    pRoot->AddChild(new SgProbe);  // held by the tree alone

    // The root's count goes from 3 to 2: the test's reference is gone and the two parent links
    // remain.
    OvNodeBase::Release(pRoot);  // the children still hold the root
    m_App.FlushDeferred();
    EXPECT_EQ(iDestroyed, 0);
    EXPECT_TRUE(m_App.m_Deferred.empty());

    // The raw pointer is still valid only because the children hold the root. A fresh reference is
    // needed before taking the tree apart, since the removal drops those links.
    pRoot->AddRef();
    pRoot->RemoveFromTree(1, 0);
    OvNodeBase::Release(pRoot);
    // All three nodes have reached a count of zero but none is destroyed yet. That happens in the
    // flush below.
    EXPECT_EQ(m_App.m_Deferred.size(), 3u);
    m_App.FlushDeferred();
    EXPECT_EQ(iDestroyed, 2);
}

// One node fills all four hook slots to show that each slot counts its own reference: 1 + 4, then
// 1 + 3 once one slot is set to null.
TEST_F(OvSgNodeTest, HooksHoldReferencesUntilTheNodeGoes)
{
    SgProbe* pHook = Make("H");
    SgProbe* pNode = new SgProbe;
    pNode->AddRef();
    pNode->SetPreUpdateHook(pHook);
    pNode->SetPostUpdateHook(pHook);
    pNode->SetPreRenderHook(pHook);
    pNode->SetPostRenderHook(pHook);
    EXPECT_EQ(pHook->GetRefCount(), 1 + 4);
    pNode->SetPostRenderHook(nullptr);
    EXPECT_EQ(pHook->GetRefCount(), 1 + 3);
    OvNodeBase::Release(pNode);
    // The remaining three hook references are checked after this, because releasing the node only
    // queues it.
    m_App.FlushDeferred();
    EXPECT_EQ(pHook->GetRefCount(), 1);
}

TEST_F(OvSgNodeTest, SyncFromDefinitionTakesTheDefinitionsFlags)
{
    OvDefNode* pDef = MakeDef("Def");
    pDef->m_uiBaseFlags = Bnf_Enabled | Bnf_ActiveRender | Bnf_ActiveUpdate | Bnf_Serialise | Bnf_CreationFromFile;
    SgProbe* pNode = Make("N");

    pNode->m_uiBaseFlags = 0x46;
    pNode->m_uiExtFlags = 0x1Fu | Bnf_UpdateScope;
    pNode->SyncFromDefinition();  // no definition: nothing changes
    EXPECT_EQ(pNode->m_uiBaseFlags, 0x46u);
    EXPECT_EQ(pNode->m_uiExtFlags, 0x1Fu | Bnf_UpdateScope);

    pNode->SetDefinition(pDef);
    // One reference from the test and one taken by SetDefinition.
    EXPECT_EQ(pDef->GetRefCount(), 2);
    pNode->SyncFromDefinition();
    // 0x46 | 0x181 = 0x1C7: the node keeps the bits it had and gains those taken from the
    // definition. The reset flags get 0x181 alone, without the node's own bits.
    EXPECT_EQ(pNode->m_uiBaseFlags, 0x1C7u);
    EXPECT_EQ(pNode->m_uiResetBaseFlags, 0x181u);
    // Of the extended flags set before the sync, UpdateScope is kept. WorldChanged is set, and no
    // other bit is left.
    EXPECT_EQ(pNode->m_uiExtFlags, Bnf_UpdateScope | Bnf_WorldChanged);

    // The definition alone decides Enabled, ActiveRender and ActiveUpdate.
    pDef->m_uiBaseFlags = Bnf_Paused;
    // The node starts with all trigger bits set while the definition has none, so the sync has to
    // clear them as well as set Paused. Visible is not in the definition and yet stays with the
    // node.
    pNode->m_uiBaseFlags = Bnf_TriggerMask | Bnf_Visible;
    pNode->SyncFromDefinition();
    EXPECT_EQ(pNode->m_uiBaseFlags, Bnf_Paused | Bnf_Visible);
}

TEST_F(OvSgNodeTest, SyncButtonSyncsAndTellsTheAttributeListener)
{
    OvDefNode* pDef = MakeDef("Def");
    pDef->m_uiBaseFlags = Bnf_Enabled;
    SgProbe* pNode = Make("N");
    SgProbe* pListener = Make("L");
    pNode->SetDefinition(pDef);
    // One node serves as both listeners. The "Changed" and "Editor" prefixes in the log tell which
    // of the two pointers was used.
    pNode->m_pAttributeListener = pListener;
    pNode->m_pEditorListener = pListener;

    SendCommand(pNode, OV_CMD_SYNC_FROM_DEFINITION);
    EXPECT_EQ(pNode->m_uiBaseFlags & Bnf_TriggerMask, Bnf_Enabled);
    // The reason passed on is 0, and the listener gets the same one as the node itself.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"Changed:N:0", "Changed:L:0"}));

    m_Log.clear();
    pNode->NotifyEditorListener();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"Editor:N", "Editor:L"}));
}

// Flags, time and both lists are moved away from their reset state first, so a Reset that skipped
// one of them would be caught.
TEST_F(OvSgNodeTest, ResetReturnsToTheCapturedFlagsAndMarksAResetPending)
{
    SgProbe* pNode = Make("N");
    // ActiveDebugRender is set on purpose: the capture leaves it out, so the captured value is
    // still the constructor's.
    pNode->m_uiBaseFlags = Bnf_BaseDefault | Bnf_ActiveDebugRender;
    EXPECT_EQ(pNode->CaptureResetFlags(), 1);
    EXPECT_EQ(pNode->m_uiResetBaseFlags, 0x40080381u);

    pNode->m_uiBaseFlags = Bnf_Paused;
    pNode->LocalTime = 4.5f;
    pNode->m_Lights.Append(pNode);
    pNode->m_Projectors.Append(pNode);
    EXPECT_EQ(pNode->Reset(nullptr), 1);
    EXPECT_EQ(pNode->m_uiBaseFlags, 0x40080381u);
    EXPECT_EQ(pNode->LocalTime, 0.0f);
    EXPECT_EQ(pNode->m_Lights.m_uiCount, 0u);
    EXPECT_EQ(pNode->m_Projectors.m_uiCount, 0u);
    EXPECT_NE(pNode->m_Lights.m_ppItems, nullptr);  // storage kept for the next frame

    // The reset above gave back exactly the captured value, so it could not show an added bit.
    // With only Enabled captured, the ResetPending that Reset adds becomes visible.
    pNode->m_uiResetBaseFlags = Bnf_Enabled;
    pNode->Reset(nullptr);
    EXPECT_EQ(pNode->m_uiBaseFlags, Bnf_Enabled | Bnf_ResetPending);
}

TEST_F(OvSgNodeTest, CommandsCaptureStateAndRecordTheDefinition)
{
    OvDefNode* pDef = MakeDef("Def");
    SgProbe* pNode = Make("N");

    SendCommand(pNode, OV_CMD_GOTO_DEFINITION);  // no definition: nothing recorded
    EXPECT_TRUE(m_App.m_ChosenDefs.empty());
    pNode->SetDefinition(pDef);
    SendCommand(pNode, OV_CMD_GOTO_DEFINITION);
    EXPECT_EQ(m_App.m_ChosenDefs, std::vector<OvDefNode*>{pDef});

    pNode->m_uiBaseFlags = Bnf_Enabled | Bnf_ActiveDebugRender;
    SendCommand(pNode, OV_CMD_COMMIT_BASE_FLAGS);
    EXPECT_EQ(pNode->m_uiResetBaseFlags, Bnf_Enabled);
    // An empty log shows that committing the base flags captures the flags and never calls
    // CaptureResetData.
    EXPECT_TRUE(m_Log.empty());
    SendCommand(pNode, OV_CMD_COMMIT_TRANSFORM);
    EXPECT_EQ(m_Log, std::vector<std::string>{"CaptureResetData"});
    // Changing the flags to Visible lets the full-state commit show both halves of its work: new
    // reset flags and a second "CaptureResetData" entry.
    pNode->m_uiBaseFlags = Bnf_Visible;
    SendCommand(pNode, OV_CMD_COMMIT_FULL_STATE);
    EXPECT_EQ(pNode->m_uiResetBaseFlags, Bnf_Visible);
    EXPECT_EQ(m_Log.size(), 2u);

    // The node base's commands still follow.
    m_App.SetRunState(OV_RUN_STATE_RUNNING);
    SendCommand(pNode, OV_CMD_TRIGGER);
    // The flags held only Visible before this command, so the trigger bits must have come from it.
    EXPECT_EQ(pNode->m_uiBaseFlags & Bnf_TriggerMask, Bnf_TriggerMask);
}

TEST_F(OvSgNodeTest, ConnectCommandHasNoEffectInAnyRunState)
{
    // "Connect" means nothing to the node itself; outside run states 0 and 3 it is
    // dropped before the node base sees it. Either way the node is untouched.
    SgProbe* pNode = Make("N");
    // Steps through the run states by number, so it depends on RUNNING being the lowest and IDLE
    // the highest of the range to cover.
    for (int32_t iState = OV_RUN_STATE_RUNNING; iState <= OV_RUN_STATE_IDLE; ++iState)
    {
        m_App.SetRunState(iState);
        pNode->m_uiBaseFlags = Bnf_Visible;
        // Set to a value other than m_uiBaseFlags, so that a stray capture of the flags would show
        // up in any state.
        pNode->m_uiResetBaseFlags = 0;
        SendCommand(pNode, OV_CMD_CONNECT);
        EXPECT_EQ(pNode->m_uiBaseFlags, Bnf_Visible) << iState;
        EXPECT_EQ(pNode->m_uiResetBaseFlags, 0u) << iState;
    }
    EXPECT_TRUE(m_Log.empty());
}

TEST_F(OvSgNodeTest, NodeTimeFollowsTheTimeFrame)
{
    m_App.m_uiSeconds = 10;
    // Global time is the whole seconds plus the fraction, 10 + 0.25 = 10.25.
    m_App.m_fSecondFraction = 0.25f;
    SgProbe* pParent = Make("P");
    SgProbe* pChild = Make("C");
    SgProbe* pLone = Make("L");
    pParent->AddChild(pChild);
    pParent->LocalTime = 100.0f;  // parent in LOCAL: its time is 100
    pChild->LocalTime = 2.5f;
    pLone->LocalTime = 2.5f;

    struct Case
    {
        uint32_t uiFrame;
        float fWithParent;
        float fWithout;
    };
    // The full sum with a parent is 10.25 + 100 + 2.5 = 112.75. Without one the parent's part
    // counts as zero, which leaves 12.75. The frame field is three bits wide, so 6 and 7 can be
    // stored although no frame has those values, and both read as 0.
    const Case cases[] = {
        {OV_TIME_FRAME_LOCAL, 2.5f, 2.5f},
        {OV_TIME_FRAME_GLOBAL, 10.25f, 10.25f},
        {OV_TIME_FRAME_PARENT, 100.0f, 0.0f},
        {OV_TIME_FRAME_PARENT_PLUS_LOCAL, 102.5f, 2.5f},
        {OV_TIME_FRAME_GLOBAL_PLUS_LOCAL, 12.75f, 12.75f},
        {OV_TIME_FRAME_GLOBAL_PLUS_PARENT_PLUS_LOCAL, 112.75f, 12.75f},
        {6, 0.0f, 0.0f},
        {7, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        pChild->SetTimeFrame(c.uiFrame);
        pLone->SetTimeFrame(c.uiFrame);
        EXPECT_FLOAT_EQ(pChild->GetNodeTime(), c.fWithParent) << c.uiFrame;
        EXPECT_FLOAT_EQ(pLone->GetNodeTime(), c.fWithout) << c.uiFrame;
    }

    // The parent's own frame decides its part.
    pParent->SetTimeFrame(OV_TIME_FRAME_GLOBAL);
    // The parent now contributes the global 10.25 in place of its LocalTime of 100, so the child
    // reads 10.25 + 2.5 = 12.75.
    pChild->SetTimeFrame(OV_TIME_FRAME_PARENT_PLUS_LOCAL);
    EXPECT_FLOAT_EQ(pChild->GetNodeTime(), 12.75f);
}

TEST_F(OvSgNodeTest, FrameStepFollowsTheTimeFrame)
{
    m_App.m_fFrameTime = 0.02f;
    SgProbe* pParent = Make("P");
    SgProbe* pChild = Make("C");
    SgProbe* pLone = Make("L");
    pParent->AddChild(pChild);
    pParent->LocalTimeScale = 3.0f;  // parent in LOCAL: it steps by 0.06
    // Pausing both nodes makes their local step zero, so what is left in PARENT_PLUS_LOCAL is the
    // parent's 0.02 * 3 = 0.06, or nothing for the node without a parent.
    for (SgProbe* pNode : {pChild, pLone})
    {
        pNode->LocalTimeScale = 0.5f;
        pNode->m_uiBaseFlags |= Bnf_Paused;
    }

    struct Case
    {
        uint32_t uiFrame;
        float fWithParent;
        float fWithout;
    };
    const Case cases[] = {
        {OV_TIME_FRAME_LOCAL, 0.0f, 0.0f},  // paused
        {OV_TIME_FRAME_GLOBAL, 0.02f, 0.02f},
        {OV_TIME_FRAME_PARENT, 0.06f, 0.0f},
        {OV_TIME_FRAME_PARENT_PLUS_LOCAL, 0.06f, 0.0f},
        {OV_TIME_FRAME_GLOBAL_PLUS_LOCAL, 0.02f, 0.02f},
        {OV_TIME_FRAME_GLOBAL_PLUS_PARENT_PLUS_LOCAL, 0.02f, 0.02f},
        {6, 0.0f, 0.0f},
        {7, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        pChild->SetTimeFrame(c.uiFrame);
        pLone->SetTimeFrame(c.uiFrame);
        EXPECT_FLOAT_EQ(pChild->GetTimeFrameDeltaTime(), c.fWithParent) << c.uiFrame;
        EXPECT_FLOAT_EQ(pLone->GetTimeFrameDeltaTime(), c.fWithout) << c.uiFrame;
        // The LOCAL rule and the clock's step, whatever the frame.
        EXPECT_EQ(pLone->GetDeltaTime(), 0.0f);
        EXPECT_FLOAT_EQ(OvSgNode::GetClockDeltaTime(), 0.02f);
    }

    pLone->m_uiBaseFlags &= ~Bnf_Paused;
    // Only the pause had held this at zero: 0.02 * 0.5 = 0.01. The node's frame is still 7 from
    // the loop, which shows that GetDeltaTime ignores it.
    EXPECT_FLOAT_EQ(pLone->GetDeltaTime(), 0.01f);
    pLone->SetTimeFrame(OV_TIME_FRAME_LOCAL);
    EXPECT_FLOAT_EQ(pLone->GetTimeFrameDeltaTime(), 0.01f);
}

TEST_F(OvSgNodeTest, TimeStampIsTheClockDateOrTheTextAndSpreadsWhenRecursive)
{
    SgProbe* pRoot = Make("R");
    SgProbe* pA = Make("A");
    SgProbe* pA1 = Make("A1");
    SgProbe* pB = Make("B");
    SgProbe* pSibling = Make("S");
    pRoot->AddChild(pA);
    pRoot->AddChild(pB);
    pA->AddChild(pA1);
    pRoot->InsertAfter(pSibling);  // a sibling of the root is not a descendant

    // A null text asks for the clock's date, and 0 limits the stamp to this node, so A stays
    // empty.
    pRoot->SetTimeStamp(nullptr, 0);
    EXPECT_STREQ(pRoot->TimeStamp.GetCString(), "0:00:00_00:00:00_0.0000");
    EXPECT_TRUE(pA->TimeStamp.IsEmpty());

    // The values start with the fraction, second, minute, hour, month and year, and the day comes
    // last. The stamp reorders them to year, month, day, then the time, padding all but the year
    // to two digits and writing the fraction with four decimals.
    m_App.m_DateTime = OvDateTime{0.25f, 1, 5, 9, 3, 2024, 0, 7};
    pRoot->SetTimeStamp(nullptr, 1);
    for (SgProbe* pNode : {pRoot, pA, pA1, pB})
        EXPECT_STREQ(pNode->TimeStamp.GetCString(), "2024:03:07_09:05:01_0.2500") << pNode->GetName();
    EXPECT_TRUE(pSibling->TimeStamp.IsEmpty());

    // A given text is used as it is and replaces the older stamp in A's subtree only. B keeps the
    // date.
    pA->SetTimeStamp("Build 7", 1);
    EXPECT_STREQ(pA1->TimeStamp.GetCString(), "Build 7");
    EXPECT_STREQ(pB->TimeStamp.GetCString(), "2024:03:07_09:05:01_0.2500");
}

TEST_F(OvSgNodeTest, LeavingTheDefinitionTakesTheNodeOutOfItsInstanceArray)
{
    OvDefNode* pDef = MakeDef("Def");
    SgProbe* apNodes[3];
    // The loop variable is a reference to the pointer, so each new node is stored in the array
    // itself.
    for (SgProbe*& pNode : apNodes)
    {
        pNode = Make("I");
        pNode->SetDefinition(pDef);
        pDef->AddInstance(pNode);
    }
    // The three extra references come from SetDefinition. Being listed in the instance array adds
    // none to the definition.
    EXPECT_EQ(pDef->GetRefCount(), 1 + 3);

    apNodes[0]->DeleteRuntimeData();  // the last entry moves into the gap
    EXPECT_EQ(apNodes[0]->GetDefinition(), nullptr);
    ASSERT_EQ(pDef->GetInstanceCount(), 2u);
    // Removal does not keep the order: with entries 0, 1, 2, taking out 0 moves 2 into its place
    // and gives 2, 1. An index into this array is therefore not stable across removals.
    EXPECT_EQ(pDef->GetInstance(0), apNodes[2]);
    EXPECT_EQ(pDef->GetInstance(1), apNodes[1]);
    EXPECT_EQ(pDef->GetRefCount(), 1 + 2);

    apNodes[1]->DeleteRuntimeData();
    apNodes[2]->DeleteRuntimeData();
    EXPECT_EQ(pDef->GetInstanceCount(), 0u);
    EXPECT_EQ(pDef->m_Instances.m_uiCapacity, 0u);  // storage freed with the last entry
    EXPECT_EQ(pDef->m_Instances.m_ppItems, nullptr);
    EXPECT_EQ(pDef->GetRefCount(), 1);

    // A second call on the same node must be harmless, as its definition pointer is already null.
    apNodes[0]->DeleteRuntimeData();  // no definition: nothing
}

TEST_F(OvSgNodeTest, DestroyingAnInstanceLeavesNoPointerInItsDefinition)
{
    OvDefNode* pDef = MakeDef("Def");
    SgProbe* pNode = new SgProbe;
    pNode->SetDefinition(pDef);
    // The array does not hold a reference on the instance. If it did, the release below would not
    // bring the node to zero and the entry would still be there after the flush.
    pDef->AddInstance(pNode);
    pNode->AddRef();
    OvNodeBase::Release(pNode);
    // The node is destroyed here without an explicit DeleteRuntimeData, so destruction itself must
    // take it out of the array and give back its reference on the definition.
    m_App.FlushDeferred();
    EXPECT_EQ(pDef->GetInstanceCount(), 0u);
    EXPECT_EQ(pDef->GetRefCount(), 1);
}

TEST_F(OvSgNodeTest, AttributeTableListsTheButtonsGroupsAndTimeFields)
{
    const OvAttribute& root = OvSgNode::s_Rtti.m_RootAttribute;
    struct Expected
    {
        const char* pcName;
        uint32_t uiKind;
        int32_t iCount;
        int32_t iBit;
        uint32_t uiMask;
        int iMessageId;  // -1: no button
    };
    // Rows are compared by index, so they must stand in the order in which the attributes are
    // declared. Adding or moving an attribute means changing this table as well.
    const Expected expected[] = {
        {"Sync Data From Def", 0x10500u, -1, -1, 0xFFFFFFFFu, 23},
        {"Association", 0x900u, -1, -1, 0xFFFFFFFFu, -1},
        {"Connect", 0x50500u, -1, -1, 0xFFFFFFFFu, 20},
        {"Display Definition Node Properties", 0x900u, -1, -1, 0xFFFFFFFFu, -1},
        {"Goto Definition", 0x50500u, -1, -1, 0xFFFFFFFFu, 4},
        {"Commit Preview Modifications State", 0x900u, -1, -1, 0xFFFFFFFFu, -1},
        {"Commit Base Flags", 0x10500u, -1, -1, 0xFFFFFFFFu, 5},
        {"Commit Transform", 0x10500u, -1, -1, 0xFFFFFFFFu, 6},
        {"Commit Full State", 0x10500u, -1, -1, 0xFFFFFFFFu, 7},
        {"Time", 0x900u, -1, -1, 0xFFFFFFFFu, -1},
        {"LocalTime", 7u, 1, -1, 0xFFFFFFFFu, -1},
        {"LocalTimeScale", 7u, 1, -1, 0xFFFFFFFFu, -1},
        {"TimeFrame", 0x10705u, 3, 0, 7u, -1},
        {"TimeStamp", 0x4000Bu, 1, 1, 0xFFFFFFFFu, -1},
        {"m_uiSgFlags", 0x20005u, 1, -1, 0xFFFFFFFFu, -1},
    };
    // An ASSERT, because the loop below indexes the expected rows by the attribute count and would
    // run past the array if the table had grown.
    ASSERT_EQ(root.GetChildCount(), int32_t(std::size(expected)));
    for (int32_t i = 0; i < root.GetChildCount(); ++i)
    {
        const OvAttribute* pAttribute = root.GetChild(i);
        const Expected& e = expected[i];
        SCOPED_TRACE(e.pcName);
        EXPECT_TRUE(pAttribute->IsNamed(e.pcName));
        EXPECT_EQ(pAttribute->GetKind(), e.uiKind);
        EXPECT_EQ(pAttribute->m_iCount, e.iCount);
        // A bit index of -1 marks an attribute that is not tied to a bit. TimeFrame starts at bit
        // 0 with a count of 3, which gives its mask of 7.
        EXPECT_EQ(pAttribute->m_iBitIndex, e.iBit);
        EXPECT_EQ(pAttribute->m_uiMask, e.uiMask);
        if (e.iMessageId >= 0)
        {
            // The command number sits one bit up with the lowest bit set: 23 packs to 47, and 20
            // to 41.
            EXPECT_EQ(pAttribute->m_Action.GetPackedLow(), uint16_t((e.iMessageId << 1) | 1));
            EXPECT_EQ(pAttribute->m_Action.GetPackedHigh(), OV_MSG_KIND_COMMAND);
        }
    }

    const OvAttribute* pFrame = root.FindChild("TimeFrame");
    ASSERT_NE(pFrame, nullptr);
    const char* apcNames[] = {"LOCAL", "GLOBAL", "PARENT", "PARENT_PLUS_LOCAL", "GLOBAL_PLUS_LOCAL",
                              "GLOBAL_PLUS_PARENT_PLUS_LOCAL"};
    // Six names for a three-bit field leave 6 and 7 unnamed, the same two values for which the
    // time tests expect 0.
    ASSERT_EQ(pFrame->m_EnumNames.GetCount(), 6);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_STREQ(pFrame->m_EnumNames[i].GetCString(), apcNames[i]);

    // Bound to a node, the time fields reach that node's values.
    SgProbe node;
    node.LocalTime = 1.5f;
    OvAttribute* pLocalTime = root.FindChild("LocalTime");
    pLocalTime->BindToObject(static_cast<OvNodeBase*>(&node));
    // Comparing addresses shows that the attribute points at the node's own field, so it reads and
    // writes the live value, not a copy.
    EXPECT_EQ(pLocalTime->m_pValue, static_cast<void*>(&node.LocalTime));

    // A derived class that declares nothing gets none of them again.
    EXPECT_EQ(SgProbe::s_Rtti.m_RootAttribute.GetChildCount(), 0);
}
