// Definition nodes: instantiation (flags, names, manager, parent, children and
// the order of the steps), automatic names of definitions and instances, the
// definition tree, the instance array, the commands a definition handles itself
// and its attribute declarations.
#include "core/OvDefNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvTestApplication.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvManagerBase.h"
#include "core/OvResNode.h"
#include "core/OvMessage.h"
#include "core/OvSgManager.h"
#include "core/OvSgNode.h"

namespace
{
OvNodeBase* g_pDefTestManager = nullptr;
std::vector<std::string> g_Log;

class DefTestManager : public OvManagerBase
{
    OV_DECLARE_NODE_CLASS(DefTestManager)
};
OV_RTTI DefTestManager::s_Rtti(OV_CLASS_KIND_MANAGER, "DefTestManager", &OvManagerBase::s_Rtti,
                               OvMakeClassId("OqMB"), 0, 192, &g_pDefTestManager, &OvNewObject<DefTestManager>);

// An instance that notes, when its runtime data is made, how far its
// instantiation had got.
class DefTestSg : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(DefTestSg)

public:
    int CreateRuntimeData() override
    {
        const OvManagerBase* pManager = OvManagerBase::GetManagerOf(this);
        std::string entry = std::string("runtime ") + GetNameOrDefault();
        if (pManager && pManager->m_pSgNodes == this)
            entry += " listed";
        if (GetParent())
            entry += " parented";
        if (GetFirstChild())
            entry += " with-children";
        g_Log.push_back(entry);
        return OvSgNode::CreateRuntimeData();
    }
};
OV_RTTI DefTestSg::s_Rtti(OV_CLASS_KIND_NODE, "DefTestSg", &OvSgNode::s_Rtti, OvMakeClassId("OqSB"), 0, 240,
                          &g_pDefTestManager, &OvNewObject<DefTestSg>);

class DefTestDef : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(DefTestDef)

public:
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        DefTestSg* pInstance = new DefTestSg;
        pInstance->AddRef();
        Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
        return pInstance;
    }
};
OV_RTTI DefTestDef::s_Rtti(OV_CLASS_KIND_NODE, "DefTestDef", &OvDefNode::s_Rtti, OvMakeClassId("OqDB"), 0, 208,
                           &g_pDefTestManager, &OvNewObject<DefTestDef>);

void DrainManager(OvManagerBase* pManager, OvTestApplication& app)
{
    for (int iPass = 0; iPass < 8; ++iPass)
    {
        app.FlushDeferred();
        std::vector<OvNodeBase*> nodes;
        for (OvDefNode* pDef = pManager->m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
            nodes.push_back(pDef);
        for (OvSgNode* pNode = pManager->m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
            nodes.push_back(pNode);
        if (nodes.empty())
            return;
        // All are flushed, so none is really queued: a pending flag on a listed
        // node was set by the test. Hold every node before any link is broken.
        for (OvNodeBase* pNode : nodes)
        {
            pNode->AddRef();
            pNode->m_uiExtFlags &= ~Bnf_DeletePending;
        }
        for (OvNodeBase* pNode : nodes)
            pNode->RemoveFromTree(1, 0);
        for (OvNodeBase* pNode : nodes)
            OvNodeBase::Release(pNode);
    }
    ADD_FAILURE() << "nodes stayed listed";
}

void SendCommand(OvNodeBase* pNode, uint16_t uiFlag, uint16_t uiId)
{
    OvMessage message;
    message.SetCommand(uiFlag, uiId);
    message.m_uiKind = OV_MSG_KIND_COMMAND;
    pNode->HandleMessage(&message);
}

class OvDefNodeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }

    void SetUp() override
    {
        m_pManager = dynamic_cast<DefTestManager*>(g_pDefTestManager);
        ASSERT_NE(m_pManager, nullptr);
        g_Log.clear();
    }
    void TearDown() override
    {
        for (OvNodeBase* pNode : m_Held)
            OvNodeBase::Release(pNode);
        m_Held.clear();
        m_App.ClearNamedNodes();
        DrainManager(m_pManager, m_App);
        if (OvSgManager* pSg = OvSgManager::Get())
            DrainManager(pSg, m_App);
    }

    // A listed definition the test holds.
    DefTestDef* MakeDef(const char* pcName)
    {
        DefTestDef* pDef = new DefTestDef;
        pDef->SetName(pcName);
        Hold(pDef);
        m_pManager->AddDefNode(pDef);
        return pDef;
    }
    // A held instance of the definition (no name given).
    OvSgNode* Instance(OvDefNode* pDef, OvSgNode* pParent = nullptr, int bWithChildren = 0)
    {
        OvSgNode* pInstance = pDef->CreateInstance(0, nullptr, pParent, bWithChildren);
        if (pInstance)
            m_Held.push_back(pInstance);
        return pInstance;
    }
    void Hold(OvNodeBase* pNode)
    {
        pNode->AddRef();
        m_Held.push_back(pNode);
    }
    // A held node that the application's name search finds.
    void TakeName(const std::string& name)
    {
        OvNodeBase* pNode = new OvNodeBase;
        pNode->SetName(name.c_str());
        Hold(pNode);
        m_App.AddNamedNode(pNode);
    }

    OvTestApplication m_App;
    DefTestManager* m_pManager = nullptr;
    std::vector<OvNodeBase*> m_Held;
};
}  // namespace

TEST_F(OvDefNodeTest, InstancesAreNumberedAfterTheirDefinitionUntilTheNameIsFree)
{
    DefTestDef* pDoor = MakeDef("Door");
    EXPECT_STREQ(Instance(pDoor)->GetName(), "Door:0");
    EXPECT_STREQ(Instance(pDoor)->GetName(), "Door:1");
    EXPECT_STREQ(Instance(pDoor)->GetName(), "Door:2");
    EXPECT_EQ(pDoor->m_uiLastInstanceNumber, 3u);

    EXPECT_STREQ(Instance(MakeDef(nullptr))->GetName(), "NoName:0");

    DefTestDef* pGate = MakeDef("Gate");
    TakeName("Gate:1");
    TakeName("Gate:10");
    EXPECT_STREQ(Instance(pGate)->GetName(), "Gate:0");
    EXPECT_STREQ(Instance(pGate)->GetName(), "Gate:100");

    // A given name is kept, taken or not.
    OvSgNode* pNamed = pGate->CreateInstance(0, "Gate:1", nullptr, 0);
    m_Held.push_back(pNamed);
    EXPECT_STREQ(pNamed->GetName(), "Gate:1");
}

TEST_F(OvDefNodeTest, LongInstanceNamesGrowPastAnyFixedBufferAndTheSearchEnds)
{
    // "<1021 x>:0" is 1023 characters; the clashes push the name past 1024.
    const std::string base(1021, 'x');
    DefTestDef* pDef = MakeDef(base.c_str());
    TakeName(base + ":0");
    TakeName(base + ":00");
    TakeName(base + ":000");
    OvSgNode* pInstance = Instance(pDef);
    EXPECT_EQ(std::string(pInstance->GetName()), base + ":0000");
}

TEST_F(OvDefNodeTest, DefinitionsMadeByClassAreNamedAfterItWithTheManagersNumber)
{
    const uint32_t uiFirst = m_pManager->m_uiDefCount;
    const std::string base = "DefTestDef" + std::to_string(uiFirst);
    OvNodeBase* pFirst = CreateNodeOfClass(DefTestDef::s_Rtti.GetHeader(), 1);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(std::string(pFirst->GetName()), base);
    EXPECT_EQ(m_pManager->m_pDefNodes, pFirst);  // in front of the list
    EXPECT_EQ(pFirst->m_cClassId, OvMakeClassId("OqDB"));
    EXPECT_EQ(pFirst->GetRefCount(), 0);

    TakeName("DefTestDef" + std::to_string(uiFirst + 1));
    OvNodeBase* pSecond = CreateNodeOfClass(DefTestDef::s_Rtti.GetHeader(), 0);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(std::string(pSecond->GetName()), "DefTestDef" + std::to_string(uiFirst + 1) + "0");
    EXPECT_EQ(pSecond->m_cClassId, OV_DEFAULT_CLASS_ID);  // no runtime data asked for
    EXPECT_EQ(m_pManager->m_uiDefCount, uiFirst + 2);

    // A clash chain longer than any fixed buffer still ends at the first free name.
    const std::string third = "DefTestDef" + std::to_string(uiFirst + 2);
    for (int i = 0; i <= 300; ++i)
        TakeName(third + std::string(size_t(i), '0'));
    OvNodeBase* pThird = CreateNodeOfClass(DefTestDef::s_Rtti.GetHeader(), 1);
    ASSERT_NE(pThird, nullptr);
    EXPECT_EQ(std::string(pThird->GetName()), third + std::string(301, '0'));

    // Instances are listed, not named; plain nodes are neither.
    OvNodeBase* pInstance = CreateNodeOfClass(DefTestSg::s_Rtti.GetHeader(), 1);
    EXPECT_EQ(m_pManager->m_pSgNodes, pInstance);
    EXPECT_EQ(pInstance->GetName(), nullptr);
    EXPECT_EQ(CreateNodeOfClass(nullptr, 1), nullptr);
}

TEST_F(OvDefNodeTest, InstantiateTakesFlagsFromTheDefinitionButKeepsTheInstancesOwnState)
{
    DefTestDef* pDef = MakeDef("Lamp");
    pDef->m_uiBaseFlags = 0x80800000u | 0x10000000u | Bnf_Enabled | Bnf_ActiveUpdate;
    pDef->m_uiExtFlags = (pDef->m_uiExtFlags & ~0x1Fu) | 0x5u | Bnf_AsyncOutOfService;
    pDef->SetTag("Light");

    DefTestSg* pInstance = new DefTestSg;
    Hold(pInstance);
    pInstance->m_uiBaseFlags = 0x80000000u | Bnf_BaseDefault;  // own CreationFromFile
    pInstance->m_uiExtFlags = Bnf_ExtDefault | Bnf_DisableUpdate;
    pDef->Instantiate(pInstance, 42, nullptr, nullptr, 0, 1);

    // Bits 31 and 23 never come from the definition; 0x181 only from it.
    EXPECT_EQ(pInstance->m_uiBaseFlags, (0xC0080381u & ~0x181u) | 0x10000101u);
    EXPECT_EQ(pInstance->m_uiResetBaseFlags, 0x10000101u);
    EXPECT_EQ(pInstance->m_uiExtFlags & 0x1Fu, 0x5u);
    EXPECT_TRUE(pInstance->m_uiExtFlags & Bnf_WorldChanged);
    EXPECT_TRUE(pInstance->m_uiExtFlags & Bnf_AsyncOutOfService);
    EXPECT_TRUE(pInstance->m_uiExtFlags & Bnf_DisableUpdate);
    EXPECT_TRUE(pInstance->m_uiExtFlags & Bnf_Managed);  // listed by its manager
    EXPECT_EQ(pInstance->m_uiId, 42u);
    EXPECT_STREQ(pInstance->GetTag(), "Light");
    EXPECT_EQ(pInstance->GetDefinition(), pDef);
    EXPECT_EQ(pDef->GetInstanceCount(), 1u);

    // The definition's own place in its manager's list is not the instance's:
    // an instance kept out of the list is not flagged managed, so its last
    // release still reaches deferred deletion.
    ASSERT_TRUE(pDef->m_uiExtFlags & Bnf_Managed);
    DefTestSg* pLoose = new DefTestSg;
    pDef->Instantiate(pLoose, 0, "Loose", nullptr, 0, 0);
    EXPECT_FALSE(pLoose->m_uiExtFlags & Bnf_Managed);
    pLoose->AddRef();
    OvNodeBase::Release(pLoose);
    EXPECT_TRUE(m_App.IsQueuedForDeletion(pLoose));

    pDef->Instantiate(nullptr, 0, nullptr, nullptr, 1, 1);  // nothing to do
    EXPECT_EQ(pDef->GetInstanceCount(), 2u);
}

TEST_F(OvDefNodeTest, AnInstanceIsListedParentedAndGivenItsChildrenBeforeItsRuntimeData)
{
    DefTestDef* pDoor = MakeDef("Door");
    DefTestDef* pHandle = MakeDef("Handle");
    DefTestDef* pHinge = MakeDef("Hinge");
    pDoor->AddChild(pHandle);
    pDoor->AddChild(pHinge);
    DefTestSg* pRoom = new DefTestSg;
    pRoom->SetName("Room");
    Hold(pRoom);

    g_Log.clear();
    OvSgNode* pInstance = Instance(pDoor, pRoom, 1);
    ASSERT_NE(pInstance, nullptr);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"runtime Handle:0 listed parented",
                                               "runtime Hinge:0 listed parented",
                                               "runtime Door:0 parented with-children"}));
    EXPECT_EQ(pInstance->GetParent(), pRoom);
    ASSERT_NE(pInstance->GetFirstChild(), nullptr);
    OvSgNode* pHandleInstance = pInstance->GetFirstChild();
    EXPECT_STREQ(pHandleInstance->GetName(), "Handle:0");
    ASSERT_NE(pHandleInstance->GetNextSibling(), nullptr);
    EXPECT_STREQ(pHandleInstance->GetNextSibling()->GetName(), "Hinge:0");
    // The instance went in front of the list, then each child in front of it.
    OvSgNode* pHingeInstance = pHandleInstance->GetNextSibling();
    EXPECT_EQ(m_pManager->m_pSgNodes, pHingeInstance);
    EXPECT_EQ(pHingeInstance->m_pNextInstance, pHandleInstance);
    EXPECT_EQ(pHandleInstance->m_pNextInstance, pInstance);
    // The child instances are held by their tree links alone.
    EXPECT_EQ(pHandleInstance->GetDefinition(), pHandle);
    EXPECT_EQ(pHandle->GetInstanceCount(), 1u);
    EXPECT_EQ(pInstance->GetRefCount(), 4);  // the test, its parent's child link, its children's parent links
}

TEST_F(OvDefNodeTest, DefinitionTreeLinksAreCountedAndRemovalRelinksTheNeighbours)
{
    DefTestDef* pRoot = MakeDef("Root");
    DefTestDef* pA = MakeDef("A");
    DefTestDef* pB = MakeDef("B");
    DefTestDef* pC = MakeDef("C");
    pRoot->AddChild(pA);
    pRoot->AddChild(pB);
    pRoot->AddChild(pC);
    EXPECT_EQ(pB->GetRefCount(), 3);  // the test and both neighbours' sibling links
    EXPECT_EQ(pA->GetPrevSiblingDef(), nullptr);
    EXPECT_EQ(pC->GetPrevSiblingDef(), pB);

    // A child that has a parent is left where it is.
    DefTestDef* pOther = MakeDef("Other");
    pOther->AddChild(pB);
    EXPECT_EQ(pOther->GetFirstChildDef(), nullptr);
    EXPECT_EQ(pB->GetParentDef(), pRoot);

    pB->RemoveFromTree(0, 0);
    EXPECT_EQ(pA->GetNextSiblingDef(), pC);
    EXPECT_EQ(pC->GetPrevSiblingDef(), pA);
    EXPECT_EQ(pB->GetParentDef(), nullptr);
    EXPECT_EQ(pB->GetRefCount(), 1);

    pA->RemoveFromTree(0, 0);
    EXPECT_EQ(pRoot->GetFirstChildDef(), pC);
    EXPECT_EQ(pC->GetPrevSiblingDef(), nullptr);
    EXPECT_EQ(pA->GetRefCount(), 1);

    // Recursive removal takes the whole subtree apart.
    pC->AddChild(pA);
    pRoot->RemoveFromTree(1, 0);
    EXPECT_EQ(pRoot->GetFirstChildDef(), nullptr);
    EXPECT_EQ(pC->GetParentDef(), nullptr);
    EXPECT_EQ(pC->GetFirstChildDef(), nullptr);
    EXPECT_EQ(pA->GetParentDef(), nullptr);
    for (OvDefNode* pDef : {pRoot, pA, pC})
        EXPECT_EQ(pDef->GetRefCount(), 1) << pDef->GetName();
}

TEST_F(OvDefNodeTest, SynchroniseInstancesFillsChildDefinitionsThatHaveNoInstancesOnce)
{
    DefTestDef* pDoor = MakeDef("Door");
    OvSgNode* pFirst = Instance(pDoor);
    OvSgNode* pSecond = Instance(pDoor);
    DefTestDef* pHandle = MakeDef("Handle");
    pDoor->AddChild(pHandle);

    SendCommand(pDoor, 1, OV_CMD_SYNCHRONISE_INSTANCES);
    ASSERT_EQ(pHandle->GetInstanceCount(), 2u);
    EXPECT_EQ(pHandle->GetInstance(0)->GetParent(), pFirst);
    EXPECT_EQ(pHandle->GetInstance(1)->GetParent(), pSecond);

    SendCommand(pDoor, 1, OV_CMD_SYNCHRONISE_INSTANCES);
    EXPECT_EQ(pHandle->GetInstanceCount(), 2u);
    EXPECT_EQ(pFirst->GetFirstChild()->GetNextSibling(), nullptr);
}

TEST_F(OvDefNodeTest, FlaggedCommandsStopAtTheDefinition)
{
    DefTestDef* pDef = MakeDef("Switch");
    pDef->m_uiBaseFlags = 0;
    SendCommand(pDef, 1, OV_CMD_TRIGGER);
    EXPECT_EQ(pDef->m_uiBaseFlags, 0u);
    // Without the flag bit the node base handles the command.
    SendCommand(pDef, 0, OV_CMD_TRIGGER);
    EXPECT_EQ(pDef->m_uiBaseFlags, Bnf_TriggerMask);
}

TEST_F(OvDefNodeTest, PreviewAttachesANewInstanceToTheSceneRootAndLetsItGo)
{
    DefTestDef* pDef = MakeDef("Crate");
    SendCommand(pDef, 1, OV_CMD_PREVIEW);
    ASSERT_EQ(m_App.m_Attached.size(), 1u);
    OvSgNode* pInstance = m_App.m_Attached[0];
    EXPECT_STREQ(pInstance->GetName(), "Crate:0");
    // Nothing attached it (no scene root here), so its release sent it away.
    EXPECT_TRUE(m_App.IsQueuedForDeletion(pInstance));
}

TEST_F(OvDefNodeTest, RemovingAnInstanceMovesTheLastIntoItsPlace)
{
    OvDefNode def;
    DefTestSg a, b, c;
    def.AddInstance(&a);
    def.AddInstance(&b);
    def.AddInstance(&c);
    def.RemoveInstance(&a);
    ASSERT_EQ(def.GetInstanceCount(), 2u);
    EXPECT_EQ(def.GetInstance(0), &c);
    EXPECT_EQ(def.GetInstance(1), &b);
    def.RemoveInstance(&a);  // not listed
    EXPECT_EQ(def.GetInstanceCount(), 2u);
    EXPECT_EQ(def.GetInstanceList()->m_ppItems[2], nullptr);
    def.RemoveInstance(&b);
    def.RemoveInstance(&c);
    EXPECT_EQ(def.GetInstanceCount(), 0u);
}

TEST_F(OvDefNodeTest, AnAssociatedResourceLinksBackToItsDefinitionUntilReplaced)
{
    DefTestDef* pDef = MakeDef("Mesh");
    OvResNode* pFirst = new OvResNode;
    OvResNode* pSecond = new OvResNode;
    Hold(pFirst);
    Hold(pSecond);

    pDef->SetAssociatedNode(pFirst);
    EXPECT_EQ(pFirst->GetDefinition(), pDef);
    pDef->SetAssociatedNode(pFirst);
    EXPECT_EQ(pFirst->GetDefinition(), pDef);

    pDef->SetAssociatedNode(pSecond);
    EXPECT_EQ(pFirst->GetDefinition(), nullptr);
    EXPECT_EQ(pSecond->GetDefinition(), pDef);
    EXPECT_EQ(pFirst->GetRefCount(), 1);

    pDef->SetAssociatedNode(nullptr);
    EXPECT_EQ(pSecond->GetDefinition(), nullptr);
}

TEST_F(OvDefNodeTest, DeletingRuntimeDataDetachesTheAssociatedNodeAndEveryInstance)
{
    DefTestDef* pDef = MakeDef("Tree");
    OvNodeBase* pResource = new OvNodeBase;
    Hold(pResource);
    pDef->SetAssociatedNode(pResource);
    EXPECT_EQ(pResource->GetRefCount(), 2);
    pDef->SetAssociatedNode(pResource);  // the same node again changes nothing
    EXPECT_EQ(pResource->GetRefCount(), 2);

    DefTestSg* pParent = new DefTestSg;
    Hold(pParent);
    OvSgNode* pInstance = Instance(pDef, pParent);
    ASSERT_EQ(pInstance->GetParent(), pParent);

    pDef->DeleteRuntimeData();
    EXPECT_EQ(pDef->GetAssociatedNode(), nullptr);
    EXPECT_EQ(pResource->GetRefCount(), 1);
    EXPECT_EQ(pInstance->GetParent(), nullptr);
    EXPECT_EQ(pParent->GetFirstChild(), nullptr);
    EXPECT_EQ(pDef->GetInstanceCount(), 0u);
    EXPECT_EQ(pDef->GetInstanceList()->m_uiCapacity, 0u);
    EXPECT_EQ(pDef->GetName(), nullptr);
}

TEST_F(OvDefNodeTest, TheDefinitionClassDeclaresItsCountAndTheSynchroniseButton)
{
    const OvAttribute& root = OvDefNode::s_Rtti.m_RootAttribute;
    ASSERT_EQ(root.GetChildCount(), 3);
    const OvAttribute* pCount = root.GetChild(0);
    EXPECT_TRUE(pCount->IsNamed("m_uiInstanceCount"));
    EXPECT_EQ(pCount->GetKind(), 0x50005u);
    EXPECT_TRUE(root.GetChild(1)->IsNamed("Des<->Instance Synchronise"));
    EXPECT_EQ(root.GetChild(1)->GetKind(), 0x900u);
    const OvAttribute* pButton = root.GetChild(2);
    EXPECT_TRUE(pButton->IsNamed("Synchronise Instances"));
    EXPECT_EQ(pButton->GetKind(), 0x10500u);
    EXPECT_EQ(pButton->m_Action.GetPackedLow(), (18u << 1) | 1u);
    EXPECT_EQ(pButton->m_Action.GetPackedHigh(), 4u);

    // The count attribute reads the instance array of the object it is bound to.
    OvDefNode def;
    DefTestSg a;
    def.AddInstance(&a);
    OvAttribute* pBound = const_cast<OvAttribute*>(pCount);
    pBound->BindToObject(static_cast<OvDummyBaseClass*>(&def));
    EXPECT_EQ(*static_cast<uint32_t*>(pBound->m_pValue), 1u);
    pBound->BindToObject(OvDefNode::s_Rtti.m_pPrototype);

    // A derived class that declares nothing does not repeat them.
    EXPECT_EQ(DefTestDef::s_Rtti.m_RootAttribute.GetChildCount(), 0);
    // The record's stored size is the image record's.
    EXPECT_EQ(OvDefNode::s_Rtti.GetHeader()->m_uiObjectSize, 208u);
    EXPECT_EQ(OvDefNode::s_Rtti.GetHeader()->m_cClassId, OvMakeClassId("OBDN"));
}
