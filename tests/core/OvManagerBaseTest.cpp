// Manager base and plain node manager: list insertion and removal, the managed
// last-release path, the search table, moving definitions, binding loaded
// objects to their class, class registration; the spin lock and the frame
// buffer indices the managers' users rely on.
#include "core/OvManagerBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "OvTestApplication.h"
#include "core/OV_RTTI.h"
#include "core/OvDefNode.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvSgManager.h"
#include "core/OvSgNode.h"
#include "core/OvSpinLock.h"

namespace
{
// The class records below are given the address of this pointer, not its value, so redirecting it
// changes the manager that a node's last release goes to. One test relies on that and has to put
// the old pointer back.
OvNodeBase* g_pMgrTestManager = nullptr;

// Adds nothing to OvManagerBase except its own class record, so what the tests see on it is the
// behaviour of the base.
class MgrTestManager : public OvManagerBase
{
    OV_DECLARE_NODE_CLASS(MgrTestManager)
};
OV_RTTI MgrTestManager::s_Rtti(OV_CLASS_KIND_MANAGER, "MgrTestManager", &OvManagerBase::s_Rtti,
                               OvMakeClassId("OqMA"), 0, 192, &g_pMgrTestManager, &OvNewObject<MgrTestManager>);

// Definition that counts its Reset calls before passing them on to OvDefNode, which lets a test
// see whether the manager's Reset reached it.
class MgrTestDef : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(MgrTestDef)

public:
    int Reset(OvMessage* pMessage) override
    {
        ++m_iResets;
        return OvDefNode::Reset(pMessage);
    }
    int m_iResets = 0;
};
OV_RTTI MgrTestDef::s_Rtti(OV_CLASS_KIND_NODE, "MgrTestDef", &OvDefNode::s_Rtti, OvMakeClassId("OqDA"), 0, 208,
                           &g_pMgrTestManager, &OvNewObject<MgrTestDef>);

// The instance counterpart of MgrTestDef: it lands in the manager's other list and counts its
// resets in the same way.
class MgrTestSg : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(MgrTestSg)

public:
    int Reset(OvMessage* pMessage) override
    {
        ++m_iResets;
        return OvSgNode::Reset(pMessage);
    }
    int m_iResets = 0;
};
OV_RTTI MgrTestSg::s_Rtti(OV_CLASS_KIND_NODE, "MgrTestSg", &OvSgNode::s_Rtti, OvMakeClassId("OqSA"), 0, 240,
                          &g_pMgrTestManager, &OvNewObject<MgrTestSg>);

// Takes every node out of the manager's lists through the normal release path
// and destroys it; nodes that hold each other go over several flushes.
void DrainManager(OvManagerBase* pManager, OvTestApplication& app)
{
    // A node held by another listed node is only let go when its holder is destroyed, which
    // happens in the flush at the start of the next pass. Chains of holders therefore need several
    // passes; the limit of eight keeps a node that cannot be freed from looping for ever.
    for (int iPass = 0; iPass < 8; ++iPass)
    {
        // Flushing comes first so that nodes queued by the test or by the previous pass are
        // destroyed before the lists are read.
        app.FlushDeferred();
        // The nodes are copied out because the releases below unlink them, which would break a
        // walk along the list's own links.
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
            // With the flag left on, a node would look as if it were already waiting for deletion,
            // and its last release could not be relied on to queue it.
            pNode->m_uiExtFlags &= ~Bnf_DeletePending;
        }
        for (OvNodeBase* pNode : nodes)
            pNode->RemoveFromTree(1, 0);
        // Gives back the reference taken above. A node without another holder drops to 0 here and
        // leaves the list through its manager.
        for (OvNodeBase* pNode : nodes)
            OvNodeBase::Release(pNode);
    }
    // The lists are checked only at the start of a pass, so they must be empty when the eighth
    // pass begins; otherwise the test is marked as failed.
    ADD_FAILURE() << "nodes stayed listed";
}

// Returns the names in list order, so one comparison checks both which definitions are listed and
// where they stand. The walk takes no lock and needs the list to be at rest.
std::vector<std::string> DefNames(const OvManagerBase* pManager)
{
    std::vector<std::string> names;
    for (const OvDefNode* pDef = pManager->m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
        names.push_back(pDef->GetNameOrDefault());
    return names;
}

// The list's links agree in both directions.
bool DefListIsConsistent(const OvManagerBase* pManager)
{
    // Starts as null because the head must have no predecessor. An empty list counts as
    // consistent.
    const OvDefNode* pPrev = nullptr;
    for (const OvDefNode* pDef = pManager->m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
    {
        if (pDef->m_pPrevDef != pPrev || !(pDef->m_uiExtFlags & Bnf_Managed))
            return false;
        pPrev = pDef;
    }
    return true;
}

// The manager behind g_pMgrTestManager outlives a single test, so each test has to start with
// empty lists and leave them empty. Nodes made with AddDef and AddSg are owned through references:
// m_Held keeps what the test holds, and TearDown gives it back before draining the lists.
class OvManagerBaseTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }

    void SetUp() override
    {
        // The global is a plain OvNodeBase pointer. A null or an object of another class gives
        // null here, and the assertion below stops the test before the manager is used.
        m_pManager = dynamic_cast<MgrTestManager*>(g_pMgrTestManager);
        ASSERT_NE(m_pManager, nullptr);
        ASSERT_EQ(m_pManager->m_pDefNodes, nullptr);
        ASSERT_EQ(m_pManager->m_pSgNodes, nullptr);
    }
    void TearDown() override
    {
        // These references must go first: DrainManager gives back only the one it takes itself, so
        // a node still held here would stay above 0 and remain listed.
        for (OvNodeBase* pNode : m_Held)
            OvNodeBase::Release(pNode);
        m_Held.clear();
        DrainManager(m_pManager, m_App);
        // The plain node manager is shared between tests as well, but it may not exist, hence the
        // check.
        if (OvSgManager* pSg = OvSgManager::Get())
            DrainManager(pSg, m_App);
    }

    // A definition appended to the test manager; bHeld: the test holds a reference.
    MgrTestDef* AddDef(const char* pcName, bool bHeld = true, const char* pcTag = nullptr)
    {
        MgrTestDef* pDef = new MgrTestDef;
        pDef->SetName(pcName);
        pDef->SetTag(pcTag);
        // The reference is taken before the node is listed. Without bHeld the node stays listed
        // with a count of 0, which is the state the searches treat as gone.
        if (bHeld)
            Hold(pDef);
        m_pManager->AppendDefNode(pDef);
        return pDef;
    }
    // Same contract as AddDef, but the node goes into the instance list, whose searches follow
    // partly different rules.
    MgrTestSg* AddSg(const char* pcName, bool bHeld = true, const char* pcTag = nullptr)
    {
        MgrTestSg* pNode = new MgrTestSg;
        pNode->SetName(pcName);
        pNode->SetTag(pcTag);
        if (bHeld)
            Hold(pNode);
        m_pManager->AppendSgNode(pNode);
        return pNode;
    }
    // Each call adds one reference and one entry, so a node held twice appears twice in m_Held and
    // is released twice.
    void Hold(OvNodeBase* pNode)
    {
        pNode->AddRef();
        m_Held.push_back(pNode);
    }

    // Receives the nodes whose deletion is deferred. They stay readable until FlushDeferred, which
    // is why tests may still look at a node after its last release.
    OvTestApplication m_App;
    MgrTestManager* m_pManager = nullptr;
    // One entry for each reference the test owes, not for each node.
    std::vector<OvNodeBase*> m_Held;
};
}  // namespace

TEST_F(OvManagerBaseTest, NewManagerHasItsConstructionValues)
{
    MgrTestManager manager;
    EXPECT_EQ(manager.m_iPriority, -600);
    // The expected value has bit 0x40 clear; the mask spells that out.
    EXPECT_EQ(manager.m_uiBaseFlags, 0x40080381u & ~0x40u);
    EXPECT_EQ(manager.m_uiDefCount, 0u);
    EXPECT_EQ(manager.m_uiManagerFlags, 0u);
    EXPECT_EQ(manager.m_Classes.m_uiGrowStep, 1u);
    EXPECT_FALSE(manager.m_Lock.IsLocked());
    EXPECT_EQ(manager.CreateRuntimeData(), 1);
    EXPECT_EQ(manager.IsStateLoaded(), 1);

    // The lowest bit of the argument decides: 3 has it set and turns the state on, stored as 0x80
    // in the manager flags, while 2 has it clear and turns the state off.
    manager.SetRestoring(3);
    EXPECT_EQ(manager.IsRestoring(), 1);
    EXPECT_EQ(manager.m_uiManagerFlags, 0x80u);
    manager.SetRestoring(2);
    EXPECT_EQ(manager.IsRestoring(), 0);
}

TEST_F(OvManagerBaseTest, ShortNamesStartBehindTheLastSeparatorButNeverAtTheFirstCharacter)
{
    struct Case
    {
        const char* pcName;
        const char* pcShort;
    };
    // A separator at index 0 is not counted, so "/Door" stays whole, while one at the end leaves
    // an empty short name. In "a/b|c" the last separator wins, whichever kind it is.
    const Case cases[] = {
        {"Level|Door", "Door"}, {"Level\\Door", "Door"}, {"a/b|c", "c"}, {"/Door", "/Door"},
        {"Door/", ""},          {"|", "|"},              {"Door", "Door"}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(OvManagerBase::GetShortName(c.pcName), c.pcShort) << c.pcName;
}

TEST_F(OvManagerBaseTest, ContainsIgnoresCaseAndFindsNoEmptyText)
{
    // The empty search text needs its own rule, since a plain substring search such as strstr
    // would find it at the start of every text.
    EXPECT_TRUE(OvManagerBase::ContainsNoCase("Level|Door", "DOOR"));
    // The match begins at index 1, so a failed comparison at the first character must not end the
    // search.
    EXPECT_TRUE(OvManagerBase::ContainsNoCase("abab", "bab"));
    EXPECT_TRUE(OvManagerBase::ContainsNoCase("door", "door"));
    EXPECT_FALSE(OvManagerBase::ContainsNoCase("door", "doors"));
    EXPECT_FALSE(OvManagerBase::ContainsNoCase("door", ""));
    EXPECT_FALSE(OvManagerBase::ContainsNoCase("", ""));
    EXPECT_FALSE(OvManagerBase::ContainsNoCase("door", nullptr));
}

TEST_F(OvManagerBaseTest, SingleResultSearchesFollowTheirRulesForNamesAndGoneNodes)
{
    MgrTestDef* pNoName = AddDef(nullptr);
    MgrTestDef* pLevelDoor = AddDef("Level|Door", true, "Red");
    MgrTestDef* pSlashDoor = AddDef("/Door");
    MgrTestDef* pDoorSlash = AddDef("Door/", true, "red");
    MgrTestDef* pPendingCrate = AddDef("Crate");
    pPendingCrate->m_uiId = 7;
    // Only the flag is set; the node is not queued and keeps its place in front of the second
    // "Crate" with the same id. The searches thus meet the gone node first.
    pPendingCrate->m_uiExtFlags |= Bnf_DeletePending;
    MgrTestDef* pCrate = AddDef("Crate");
    pCrate->m_uiId = 7;
    // Listed but unreferenced: the name search has to pass it over, while the id search returns
    // it.
    MgrTestDef* pLamp = AddDef("Lamp", false);
    pLamp->m_uiId = 9;

    MgrTestSg* pSgDoor = AddSg("Level|Door");
    MgrTestSg* pSgPending = AddSg("Crate", true, "Box");
    pSgPending->m_uiId = 5;
    pSgPending->m_uiExtFlags |= Bnf_DeletePending;
    MgrTestSg* pSgCrate = AddSg("Crate", true, "Box");
    pSgCrate->m_uiId = 5;
    AddSg("Lamp", false);

    MgrTestManager* m = m_pManager;
    struct Case
    {
        const char* pcWhat;
        OvNodeBase* pFound;
        OvNodeBase* pExpected;
    };
    // The searches run while this table is filled, and each hit adds a reference. Definition
    // searches by name step over gone nodes and go on: "CRATE" passes pPendingCrate and finds
    // pCrate. Instance searches by name, id and tag stop at the first match, so "crate" meets
    // pSgPending and gives null although pSgCrate follows. Short names ignore case for definitions
    // but not for instances.
    const Case cases[] = {
        {"def by name NoName", m->FindDefNodeByName("NoName"), pNoName},
        {"def by short name NoName", m->FindDefNodeByShortName("noname"), pNoName},
        {"def by short name door", m->FindDefNodeByShortName("door"), pLevelDoor},
        {"def by short name /door", m->FindDefNodeByShortName("/door"), pSlashDoor},
        {"def by empty short name", m->FindDefNodeByShortName(""), pDoorSlash},
        {"def by null name", m->FindDefNodeByName(nullptr), nullptr},
        {"def by name skips delete pending", m->FindDefNodeByName("CRATE"), pCrate},
        {"def by name skips unreferenced", m->FindDefNodeByName("Lamp"), nullptr},
        {"def by partial name", m->FindDefNodeByPartialName("LEVEL", 0), pLevelDoor},
        {"def by empty partial name", m->FindDefNodeByPartialName("", 1), nullptr},
        {"def by id returns delete pending", m->FindDefNodeById(7), pPendingCrate},
        {"sg by short name door", m->FindSgNodeByShortName("door"), nullptr},
        {"sg by short name Door", m->FindSgNodeByShortName("Door"), pSgDoor},
        {"sg by name ends at delete pending", m->FindSgNodeByName("crate"), nullptr},
        {"sg by id ends at delete pending", m->FindSgNodeById(5), nullptr},
        {"sg by tag ends at delete pending", m->FindSgNodeByTag("BOX"), nullptr},
        {"sg by tag NoTag", m->FindSgNodeByTag("notag"), pSgDoor},
        {"sg by name ends at unreferenced", m->FindSgNodeByName("Lamp"), nullptr},
        {"sg by partial name skips delete pending", m->FindSgNodeByPartialName("rat", 0), pSgCrate},
        {"sg by null tag", m->FindSgNodeByTag(nullptr), nullptr},
        // Last: releasing this result puts the unreferenced definition back to 0.
        {"def by id returns unreferenced", m->FindDefNodeById(9), pLamp},
    };
    // The counts are checked for the whole table before the first release, so no result is given
    // back while another row still has to be examined.
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.pFound, c.pExpected) << c.pcWhat;
        if (c.pFound)
        {
            EXPECT_GE(c.pFound->GetRefCount(), 1) << c.pcWhat << ": the result is counted";
        }
    }
    // Pays back the reference of each hit, including nodes that several rows found. A null result
    // passes through Release without effect.
    for (const Case& c : cases)
        OvNodeBase::Release(c.pFound);
    // The found unreferenced definition went back to 0 and through its manager.
    EXPECT_TRUE(m_App.IsQueuedForDeletion(pLamp));
    // pLamp stood behind pCrate, so a null back link shows that removal cleared the node's own
    // links as well.
    EXPECT_EQ(pLamp->m_pPrevDef, nullptr);
    EXPECT_TRUE(DefListIsConsistent(m));
}

TEST_F(OvManagerBaseTest, CollectingSearchesKeepListOrderAndLeaveGoneNodesOut)
{
    MgrTestDef* pNoName = AddDef(nullptr);
    MgrTestDef* pLevelDoor = AddDef("Level|Door", true, "Red");
    MgrTestDef* pSlashDoor = AddDef("/Door");
    MgrTestDef* pDoorSlash = AddDef("Door/", true, "red");
    // The two definitions added here are untagged and would match "notag" if gone nodes were not
    // left out: one is marked as pending, the other has no reference.
    AddDef("Gone", true)->m_uiExtFlags |= Bnf_DeletePending;
    AddDef("Loose", false);
    AddSg("Level|Door", true, "Box");
    MgrTestSg* pBox = AddSg("Crate", true, "box");
    AddSg("Crate", true, "Box")->m_uiExtFlags |= Bnf_DeletePending;
    AddSg("Lamp", false, "Box");

    OvPtrArray array;
    GrowArrayInit(&array);
    auto contents = [&array]() {
        std::vector<void*> items;
        for (uint32_t i = 0; i < array.GetCount(); ++i)
            items.push_back(array.Get(i));
        return items;
    };

    // The return value is the number of hits. Each search replaces the former contents of the
    // array, so the lists compared below do not pile up.
    EXPECT_EQ(m_pManager->CollectDefNodesByTag("RED", &array), 2);
    EXPECT_EQ(contents(), (std::vector<void*>{pLevelDoor, pDoorSlash}));
    EXPECT_EQ(m_pManager->CollectDefNodesByTag("notag", &array), 2);
    EXPECT_EQ(contents(), (std::vector<void*>{pNoName, pSlashDoor}));
    EXPECT_EQ(m_pManager->CollectDefNodesByPartialName("door", &array), 3);
    EXPECT_EQ(contents(), (std::vector<void*>{pLevelDoor, pSlashDoor, pDoorSlash}));
    // pDoorSlash drops out here because the short name of "Door/" is empty. "Loose" contains "oo"
    // but is unreferenced.
    EXPECT_EQ(m_pManager->CollectDefNodesByPartialShortName("OO", &array), 2);
    EXPECT_EQ(contents(), (std::vector<void*>{pLevelDoor, pSlashDoor}));

    // A null text leaves the array as it was; an empty one empties it.
    EXPECT_EQ(m_pManager->CollectDefNodesByPartialName(nullptr, &array), 0);
    EXPECT_EQ(array.GetCount(), 2u);
    EXPECT_EQ(m_pManager->CollectDefNodesByPartialName("", &array), 0);
    EXPECT_EQ(array.GetCount(), 0u);
    // The empty text also gives up the storage, not just the contents; the class collector further
    // down behaves differently.
    EXPECT_EQ(array.m_uiCapacity, 0u);

    EXPECT_EQ(m_pManager->CollectSgNodesByTag("BOX", &array), 2);
    EXPECT_EQ(array.Get(1), pBox);

    // The class collector keeps the storage it finds.
    EXPECT_EQ(m_pManager->CollectSgNodesOfClass(&OvSgNode::s_Rtti, &array), 2);
    // Taken after a search with two hits. MgrTestSg nodes are found under their base class
    // OvSgNode; asking for OvDefNode finds none, yet the capacity must stay the same.
    const uint32_t uiCapacity = array.m_uiCapacity;
    EXPECT_EQ(m_pManager->CollectSgNodesOfClass(&OvDefNode::s_Rtti, &array), 0);
    EXPECT_EQ(array.m_uiCapacity, uiCapacity);
    GrowArrayFree(&array);
}

namespace
{
// Atomic because a yield function runs on whichever thread happens to wait for a lock.
std::atomic<int> g_iSpinWaits{0};
// Stands in for the normal yield function while a test runs. A thread stuck on a lock it holds
// itself never gets back to an assertion, so ending the process is the way to turn the hang into a
// visible failure.
void AbortAfterLongWait()
{
    // A search that re-entered the manager's lock would wait here for ever.
    if (++g_iSpinWaits > 200000)
    {
        std::fputs("manager lock re-entered\n", stderr);
        std::abort();
    }
}
}  // namespace

TEST_F(OvManagerBaseTest, SearchesNeverReleaseANodeWhileHoldingTheLock)
{
    g_iSpinWaits = 0;
    // The function is a global setting, so the previous one is kept and put back at the end of the
    // test.
    const OvSpinYieldFunction pPrevious = OvSetSpinYieldFunction(&AbortAfterLongWait);
    // Unreferenced nodes in front of the match: a walk that referenced and
    // released them would send them to RemoveNode under the lock.
    MgrTestDef* pLoose = AddDef("Level|Loose", false);
    AddDef("Level|Other", false);
    MgrTestDef* pMatch = AddDef("Level|Door");
    AddSg("Level|Loose", false);
    MgrTestSg* pSgMatch = AddSg("Level|Door");

    // Each of the four searches has to walk past at least one unreferenced node before it reaches
    // its match.
    OvDefNode* pByShort = m_pManager->FindDefNodeByShortName("door");
    OvDefNode* pByPartial = m_pManager->FindDefNodeByPartialName("door", 0);
    OvSgNode* pSgByShort = m_pManager->FindSgNodeByShortName("Door");
    OvSgNode* pSgByPartial = m_pManager->FindSgNodeByPartialName("door", 0);
    EXPECT_EQ(pByShort, pMatch);
    EXPECT_EQ(pByPartial, pMatch);
    EXPECT_EQ(pSgByShort, pSgMatch);
    EXPECT_EQ(pSgByPartial, pSgMatch);
    // One reference from AddDef and one from each of the two definition searches.
    EXPECT_EQ(pMatch->GetRefCount(), 3);
    // The examined nodes were not touched.
    EXPECT_EQ(pLoose->GetRefCount(), 0);
    EXPECT_FALSE(pLoose->IsDeletePending());
    EXPECT_EQ(DefNames(m_pManager), (std::vector<std::string>{"Level|Loose", "Level|Other", "Level|Door"}));

    // Releasing a counted result whose only holder was the search goes back
    // through the manager, after the lock was let go.
    OvDefNode* pFoundLoose = m_pManager->FindDefNodeById(OV_DEFAULT_CLASS_ID);
    // The definitions here still have the default id, and the id search does not skip unreferenced
    // nodes, so the first one in the list is the result.
    ASSERT_EQ(pFoundLoose, pLoose);
    OvNodeBase::Release(pFoundLoose);
    EXPECT_TRUE(m_App.IsQueuedForDeletion(pLoose));
    EXPECT_EQ(DefNames(m_pManager), (std::vector<std::string>{"Level|Other", "Level|Door"}));
    // Nobody else uses the lock in this test, so a single wait would already mean that a search or
    // release met a lock held by its own thread.
    EXPECT_EQ(g_iSpinWaits.load(), 0);

    // The casts give the list one element type, which the loop needs because definitions and
    // instances are mixed.
    for (OvNodeBase* pNode : {static_cast<OvNodeBase*>(pByShort), static_cast<OvNodeBase*>(pByPartial),
                              static_cast<OvNodeBase*>(pSgByShort), static_cast<OvNodeBase*>(pSgByPartial)})
        OvNodeBase::Release(pNode);
    OvSetSpinYieldFunction(pPrevious);
}

TEST_F(OvManagerBaseTest, AddingLinksInFrontAndAppendingAnswersTheFormerLastNode)
{
    OvSgNode* pFirst = new MgrTestSg;
    pFirst->SetName("A");
    EXPECT_EQ(m_pManager->AppendSgNode(pFirst), nullptr);  // empty list: no former last node
    EXPECT_EQ(m_pManager->m_pSgNodes, pFirst);
    EXPECT_TRUE(pFirst->m_uiExtFlags & Bnf_Managed);
    OvSgNode* pSecond = new MgrTestSg;
    // The two calls answer differently: appending returns the node that was last before, adding in
    // front returns the new node itself. The order after the next step is pFront, pFirst, pSecond.
    EXPECT_EQ(m_pManager->AppendSgNode(pSecond), pFirst);
    OvSgNode* pFront = new MgrTestSg;
    EXPECT_EQ(m_pManager->AddSgNode(pFront), pFront);
    EXPECT_EQ(m_pManager->m_pSgNodes, pFront);
    EXPECT_EQ(pFront->m_pNextInstance, pFirst);
    EXPECT_EQ(pFirst->m_pPrevInstance, pFront);
    EXPECT_EQ(pSecond->m_pPrevInstance, pFirst);

    OvDefNode* pDef = new MgrTestDef;
    EXPECT_EQ(m_pManager->AddNode(pDef), pDef);
    EXPECT_EQ(m_pManager->m_pDefNodes, pDef);
    OvDefNode* pDef2 = new MgrTestDef;
    EXPECT_EQ(m_pManager->AppendNode(pDef2), pDef);
    // A node that is neither a definition nor an instance is not listed.
    OvNodeBase plain;
    // This node lives on the stack, so a manager that listed it would be left pointing at a dead
    // object.
    EXPECT_EQ(m_pManager->AddNode(&plain), nullptr);
    EXPECT_EQ(m_pManager->AppendNode(&plain), nullptr);
    EXPECT_FALSE(plain.m_uiExtFlags & Bnf_Managed);
}

TEST_F(OvManagerBaseTest, RemovingRefusesReferencedNodesAndIgnoresUnlistedOnes)
{
    MgrTestSg* pHeld = AddSg("Held");
    // Second reference beside the one AddSg took. The refused removal answers this count of 2 and
    // leaves both the link and the flag in place.
    Hold(pHeld);
    EXPECT_EQ(m_pManager->RemoveSgNode(pHeld), 2);
    EXPECT_EQ(m_pManager->m_pSgNodes, pHeld);
    EXPECT_TRUE(pHeld->m_uiExtFlags & Bnf_Managed);

    MgrTestDef* pA = AddDef("A");
    MgrTestDef* pB = AddDef("B");
    MgrTestDef outside;
    outside.SetName("Outside");
    // An unlisted node also answers 0, so the return value alone does not tell whether something
    // was removed; the list and the pending flag have to show it.
    EXPECT_EQ(m_pManager->RemoveDefNode(&outside), 0);
    EXPECT_EQ(DefNames(m_pManager), (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(outside.IsDeletePending());

    // An unreferenced listed node is unlinked, unflagged and deferred.
    MgrTestDef* pLoose = AddDef("Loose", false);
    EXPECT_EQ(m_pManager->RemoveNode(pLoose), 0);
    EXPECT_EQ(DefNames(m_pManager), (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(pLoose->m_uiExtFlags & Bnf_Managed);
    EXPECT_EQ(pLoose->m_pPrevDef, nullptr);
    EXPECT_TRUE(m_App.IsQueuedForDeletion(pLoose));
    // pLoose was linked behind pB, so its removal must make pB the end of the list again.
    EXPECT_EQ(pB->m_pNextDef, nullptr);
    EXPECT_EQ(pA->m_pNextDef, pB);
}

TEST_F(OvManagerBaseTest, TheLastReleaseOfAManagedNodeGoesToItsManager)
{
    MgrTestDef* pFirst = AddDef("First", false);
    MgrTestDef* pDef = new MgrTestDef;
    pDef->SetName("Middle");
    m_pManager->AppendDefNode(pDef);
    AddDef("Last", false);
    // The count goes from 0 to 1 and back. It is the drop to 0 that triggers the removal, not the
    // fact that the node was unreferenced while listed.
    pDef->AddRef();
    OvNodeBase::Release(pDef);
    EXPECT_TRUE(m_App.IsQueuedForDeletion(pDef));
    EXPECT_FALSE(pDef->m_uiExtFlags & Bnf_Managed);
    EXPECT_EQ(DefNames(m_pManager), (std::vector<std::string>{"First", "Last"}));
    EXPECT_TRUE(DefListIsConsistent(m_pManager));

    // The head hands the head on.
    pFirst->AddRef();
    OvNodeBase::Release(pFirst);
    EXPECT_EQ(DefNames(m_pManager), (std::vector<std::string>{"Last"}));
    // Destroying the queued nodes must not touch the list a second time: they were unlinked on
    // release, and "Last" stays as it is.
    m_App.FlushDeferred();
    EXPECT_EQ(DefNames(m_pManager), (std::vector<std::string>{"Last"}));
}

TEST_F(OvManagerBaseTest, MovingPutsADefinitionFirstLastOrBehindAnother)
{
    MgrTestDef* pA = AddDef("A");
    MgrTestDef* pB = AddDef("B");
    MgrTestDef* pC = AddDef("C");

    // The first argument chooses the place: null means the front, the manager itself means the
    // end, and a definition means directly behind it. From A, B, C this gives C, A, B, and the
    // next call restores A, B, C.
    m_pManager->MoveDefNode(nullptr, pC);
    EXPECT_EQ(DefNames(m_pManager), (std::vector<std::string>{"C", "A", "B"}));
    m_pManager->MoveDefNode(m_pManager, pC);
    EXPECT_EQ(DefNames(m_pManager), (std::vector<std::string>{"A", "B", "C"}));
    m_pManager->MoveDefNode(pA, pC);
    EXPECT_EQ(DefNames(m_pManager), (std::vector<std::string>{"A", "C", "B"}));
    // Moves the former head behind the last node, so both the head and the end of the list change:
    // A, C, B becomes C, B, A.
    m_pManager->MoveDefNode(pB, pA);
    EXPECT_EQ(DefNames(m_pManager), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_TRUE(DefListIsConsistent(m_pManager));

    // Behind itself: nothing moves.
    m_pManager->MoveDefNode(pB, pB);
    EXPECT_EQ(DefNames(m_pManager), (std::vector<std::string>{"C", "B", "A"}));

    // Behind a node that is neither a manager nor a definition: it stays out.
    MgrTestSg other;
    // The definition is taken out although no new place can be found for it. A caller passing such
    // a node therefore ends up with an unlisted definition.
    m_pManager->MoveDefNode(&other, pB);
    EXPECT_EQ(DefNames(m_pManager), (std::vector<std::string>{"C", "A"}));
    EXPECT_FALSE(pB->m_uiExtFlags & Bnf_Managed);
    EXPECT_TRUE(DefListIsConsistent(m_pManager));
    m_pManager->MoveDefNode(nullptr, pB);  // back in, so the fixture finds it
    // The moves above include the one behind itself and the one without a usable place; on those
    // paths too the lock has to be let go.
    EXPECT_FALSE(m_pManager->m_Lock.IsLocked());
}

TEST_F(OvManagerBaseTest, ResetReachesEveryListedNodeExceptThoseTheManagerMayNotReset)
{
    MgrTestDef* pDef = AddDef("D");
    MgrTestDef* pKept = AddDef("K");
    // The flag exempts a node from the manager's Reset only; it stays listed like the others, and
    // resetting it directly would still work.
    pKept->m_uiExtFlags |= Bnf_NoManagerReset;
    MgrTestSg* pNode = AddSg("S");
    EXPECT_EQ(m_pManager->Reset(nullptr), 1);
    EXPECT_EQ(pDef->m_iResets, 1);
    EXPECT_EQ(pKept->m_iResets, 0);
    EXPECT_EQ(pNode->m_iResets, 1);
    EXPECT_EQ(m_pManager->ValidateNodes(), 1);
}

TEST_F(OvManagerBaseTest, CreateNodeNamesTheNodeAndHandsBackACountedReference)
{
    OvNodeBase* pDef = m_pManager->CreateNode("Door", &MgrTestDef::s_Rtti);
    ASSERT_NE(pDef, nullptr);
    // Entered without Hold because CreateNode has already counted the reference for the caller.
    // Hold would add a second one that TearDown does not pay back.
    m_Held.push_back(pDef);
    EXPECT_STREQ(pDef->GetName(), "Door");
    EXPECT_EQ(pDef->GetRefCount(), 1);
    EXPECT_EQ(m_pManager->m_pDefNodes, pDef);
    EXPECT_EQ(pDef->m_cClassId, OvMakeClassId("OqDA"));  // runtime data ran

    // A missing name is allowed and stays null, whereas a missing class record gives no node at
    // all.
    OvNodeBase* pSg = m_pManager->CreateNode(nullptr, &MgrTestSg::s_Rtti);
    ASSERT_NE(pSg, nullptr);
    m_Held.push_back(pSg);
    EXPECT_EQ(pSg->GetName(), nullptr);
    EXPECT_EQ(m_pManager->m_pSgNodes, pSg);
    EXPECT_EQ(m_pManager->CreateNode("x", nullptr), nullptr);
}

TEST_F(OvManagerBaseTest, DeleteRuntimeDataForgetsClassesAndListHeads)
{
    MgrTestManager manager;
    OV_RTTI* pRecord = &MgrTestDef::s_Rtti;
    // Added twice on purpose: the count of 1 below shows that a record already listed is not
    // entered again.
    manager.AddClass(pRecord);
    manager.AddClass(pRecord);
    EXPECT_EQ(manager.m_Classes.GetCount(), 1u);
    // Both the manager and this definition are stack objects, and the definition is destroyed
    // first. The manager must have dropped its list head by then.
    MgrTestDef def;
    manager.AddDefNode(&def);
    manager.DeleteRuntimeData();
    EXPECT_EQ(manager.m_Classes.GetCount(), 0u);
    EXPECT_EQ(manager.m_pDefNodes, nullptr);
    def.m_uiExtFlags &= ~Bnf_Managed;

    // Close clears the base manager's name; the plain node manager keeps its own.
    manager.SetName("Named");
    manager.Close();
    EXPECT_EQ(manager.GetName(), nullptr);
}

TEST_F(OvManagerBaseTest, NodesReleasedAfterDeleteRuntimeDataAreFreedNotLeaked)
{
    // One node alone in its list (no links left to show it was listed) and two
    // linked ones, of both kinds.
    MgrTestManager manager;
    manager.m_uiExtFlags |= Bnf_Static;
    // Redirects the last release of both test classes to this local manager. The pointer must be
    // restored before the function ends, or the following tests would use a destroyed manager.
    g_pMgrTestManager = &manager;   // where the nodes' last release goes
    auto* pAlone = new MgrTestSg;
    auto* pFirst = new MgrTestDef;
    auto* pSecond = new MgrTestDef;
    // These references keep the nodes alive across DeleteRuntimeData, so that their last release
    // comes only after the manager has forgotten them.
    for (OvNodeBase* pNode : {static_cast<OvNodeBase*>(pAlone), static_cast<OvNodeBase*>(pFirst),
                              static_cast<OvNodeBase*>(pSecond)})
        pNode->AddRef();
    manager.AppendSgNode(pAlone);
    manager.AppendDefNode(pFirst);
    manager.AppendDefNode(pSecond);

    manager.DeleteRuntimeData();
    for (OvNodeBase* pNode : {static_cast<OvNodeBase*>(pAlone), static_cast<OvNodeBase*>(pFirst),
                              static_cast<OvNodeBase*>(pSecond)})
        EXPECT_FALSE(pNode->m_uiExtFlags & Bnf_Managed);
    // The two definitions must also lose their links to each other, since each will be released
    // and destroyed on its own.
    EXPECT_EQ(pFirst->m_pNextDef, nullptr);
    EXPECT_EQ(pSecond->m_pPrevDef, nullptr);

    OvNodeBase::Release(pAlone);
    // The second node goes before the first, against their former list order, so a leftover link
    // between them would show.
    OvNodeBase::Release(pSecond);
    OvNodeBase::Release(pFirst);
    EXPECT_TRUE(m_App.IsQueuedForDeletion(pAlone)) << "the lone node was never freed";
    EXPECT_TRUE(m_App.IsQueuedForDeletion(pFirst));
    EXPECT_TRUE(m_App.IsQueuedForDeletion(pSecond));
    // Destroys the nodes while the local manager still exists and is still the one their classes
    // name.
    m_App.FlushDeferred();
    g_pMgrTestManager = m_pManager;
}

TEST_F(OvManagerBaseTest, ClassRecordsJoinTheirManagerOnce)
{
    const OvPtrArray& classes = m_pManager->GetClasses();
    int iDefs = 0;
    // Counts the matches instead of stopping at the first, so a record listed twice would be
    // noticed.
    for (uint32_t i = 0; i < classes.GetCount(); ++i)
        iDefs += classes.Get(i) == &MgrTestDef::s_Rtti ? 1 : 0;
    EXPECT_EQ(iDefs, 1);
    EXPECT_EQ(m_pManager->FindClassOfId(OvMakeClassId("OqSA")), &MgrTestSg::s_Rtti);
    // The manager's own class record names the same manager pointer, so it is listed beside the
    // node classes it serves.
    EXPECT_EQ(m_pManager->FindClassOfId(OvMakeClassId("OqMA")), &MgrTestManager::s_Rtti);

    // Numbering again does not list a record twice.
    OvTestBuildAndNumberClasses();
    EXPECT_EQ(m_pManager->GetClasses().GetCount(), classes.GetCount());

    // The plain node manager lists the plain classes.
    OvSgManager* pSgManager = OvSgManager::Get();
    ASSERT_NE(pSgManager, nullptr);
    EXPECT_EQ(pSgManager->FindClassOfId(OvMakeClassId("OBDN")), &OvDefNode::s_Rtti);
    EXPECT_EQ(pSgManager->FindClassOfId(OvMakeClassId("OCSN")), &OvSgNode::s_Rtti);
    EXPECT_NE(pSgManager->FindClassOfId(OvMakeClassId("OCHB")), nullptr);
    EXPECT_EQ(pSgManager->FindClassOfId(OV_DEFAULT_CLASS_ID), nullptr);
}

TEST_F(OvManagerBaseTest, BindingALoadedObjectTakesTheFirstRecordOfItsIdAndChecksItsSize)
{
    // All three records share one id and differ in size, 120 for this one and 200 for the others.
    // One rival sits in the same manager and one in the next, so both kinds of search order are
    // covered.
    OV_RTTI first(OV_CLASS_KIND_NODE, "MgrTestBindFirst", nullptr, OvMakeClassId("OqB1"), 0, 120, nullptr, nullptr);
    OV_RTTI shadow(OV_CLASS_KIND_NODE, "MgrTestBindShadow", nullptr, OvMakeClassId("OqB1"), 0, 200, nullptr,
                   nullptr);
    OV_RTTI later(OV_CLASS_KIND_NODE, "MgrTestBindLater", nullptr, OvMakeClassId("OqB1"), 0, 200, nullptr,
                  nullptr);
    MgrTestManager one;
    MgrTestManager two;
    one.AddClass(&first);
    one.AddClass(&shadow);
    two.AddClass(&later);
    // The managers are searched in this order, and within a manager its records in the order they
    // were added.
    m_App.m_Managers = {&one, &two};

    EXPECT_EQ(BindLoadedObjectClass(OvMakeClassId("OqB1"), 120), &first);
    // The first record decides: a size that only later records have fails.
    EXPECT_EQ(BindLoadedObjectClass(OvMakeClassId("OqB1"), 200), nullptr);
    EXPECT_EQ(BindLoadedObjectClass(OvMakeClassId("OqB2"), 120), nullptr);
    // The two managers are local, so the application must let go of their addresses before they
    // are destroyed.
    m_App.m_Managers.clear();
}

TEST_F(OvManagerBaseTest, PlainNodeManagerPutsEveryNodeInFrontAndKeepsItsName)
{
    OvSgManager* pSgManager = OvSgManager::Get();
    ASSERT_NE(pSgManager, nullptr);
    EXPECT_STREQ(pSgManager->GetName(), "OvSgManager");
    EXPECT_EQ(pSgManager->m_iPriority, -600);
    EXPECT_EQ(pSgManager->Open(), 1);

    OvSgManager local;
    std::vector<OvDefNode*> defs;
    for (const char* pcName : {"A", "B", "C"})
    {
        OvDefNode* pDef = new OvDefNode;
        pDef->SetName(pcName);
        // Unlike the base manager, which returns the former last node, this one answers the
        // appended node itself, because it really inserts in front. Appending A, B, C therefore
        // lists C, B, A.
        EXPECT_EQ(local.AppendDefNode(pDef), pDef);
        defs.push_back(pDef);
    }
    EXPECT_EQ(DefNames(&local), (std::vector<std::string>{"C", "B", "A"}));
    OvSgNode* pNode = new OvSgNode;
    OvSgNode* pNode2 = new OvSgNode;
    EXPECT_EQ(local.AppendSgNode(pNode), pNode);
    EXPECT_EQ(local.AppendNode(pNode2), pNode2);
    EXPECT_EQ(local.m_pSgNodes, pNode2);

    // Moving behind the manager follows its insertion order: in front.
    local.MoveDefNode(&local, defs[0]);
    // The base manager would have put A last for the same call.
    EXPECT_EQ(DefNames(&local), (std::vector<std::string>{"A", "C", "B"}));

    // The local manager is named by hand, so the check after Close compares against a known text.
    local.SetName("OvSgManager");
    local.Close();
    EXPECT_STREQ(local.GetName(), "OvSgManager");

    // The test took no references to these nodes, so no release would queue them and they are
    // deleted directly.
    for (OvDefNode* pDef : defs)
        delete pDef;
    delete pNode;
    delete pNode2;
}

TEST(OvSpinLockTest, TakesAndReleasesTheWordAndIsNotTakenTwice)
{
    OvSpinLock lock;
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_TRUE(lock.TryLock());
    EXPECT_TRUE(lock.IsLocked());
    // TryLock is used because Lock on the same thread would wait for ever.
    EXPECT_FALSE(lock.TryLock());  // not re-entrant
    lock.Unlock();
    EXPECT_FALSE(lock.IsLocked());
    {
        OvSpinLockGuard guard(lock);
        EXPECT_TRUE(lock.IsLocked());
    }
    EXPECT_FALSE(lock.IsLocked());
}

namespace
{
std::atomic<int> g_iYields{0};
// Counts the wait and then hands over to OvSpinYieldSleep, so a waiting thread does not just spin
// through the counter.
void CountYield()
{
    ++g_iYields;
    OvSpinYieldSleep();
}
}  // namespace

TEST(OvSpinLockTest, ThreadsThatContendBackOffThroughTheYieldFunction)
{
    g_iYields = 0;
    const OvSpinYieldFunction pPrevious = OvSetSpinYieldFunction(&CountYield);
    OvSpinLock lock;
    // Taken before the waiter starts, so that its first attempt is certain to meet a held lock.
    lock.Lock();
    std::atomic<bool> bDone{false};
    std::thread waiter([&] {
        lock.Lock();
        bDone = true;
        lock.Unlock();
    });
    // The first yield proves that the waiter has tried the lock and failed. Only then does the
    // check that bDone is still false say something; earlier it might merely mean that the thread
    // had not started.
    while (g_iYields.load() == 0)
        std::this_thread::yield();
    EXPECT_FALSE(bDone.load());
    lock.Unlock();
    waiter.join();
    EXPECT_TRUE(bDone.load());

    // Many threads, one counter: every increment is kept.
    int iCounter = 0;
    // The counter is a plain int, so only the lock keeps increments apart. Four threads with 2000
    // rounds each must give exactly 8000; a lost update would make it less.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
            {
                OvSpinLockGuard guard(lock);
                ++iCounter;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(iCounter, 8000);
    // The setter returns the function it replaces, here CountYield. That is also how the call with
    // null, which follows, can be checked against pPrevious.
    EXPECT_EQ(OvSetSpinYieldFunction(pPrevious), &CountYield);
    // Null puts the default back.
    EXPECT_EQ(OvSetSpinYieldFunction(nullptr), pPrevious);
    OvSetSpinYieldFunction(pPrevious);
}

TEST(OvFrameBufferIndexTest, FlipsBetweenZeroAndOne)
{
    // The indices are global and other tests flip them, so the test starts from a known state.
    // After each step the two values must be 0 and 1 in one order or the other.
    OvResetFrameBufferIndex();
    EXPECT_EQ(FrameBufferIndex.load(), 0u);
    EXPECT_EQ(OtherFrameBufferIndex.load(), 1u);
    OvFlipFrameBufferIndex();
    EXPECT_EQ(FrameBufferIndex.load(), 1u);
    EXPECT_EQ(OtherFrameBufferIndex.load(), 0u);
    OvFlipFrameBufferIndex();
    EXPECT_EQ(FrameBufferIndex.load(), 0u);
    EXPECT_EQ(OtherFrameBufferIndex.load(), 1u);
}

TEST_F(OvManagerBaseTest, ListsStayWholeUnderConcurrentAddsAndMoves)
{
    constexpr int kPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([this] {
            // Each thread moves only the nodes it created. Their neighbours in the list may belong
            // to other threads, though, so one move can rewrite links of foreign nodes, and the
            // manager's lock has to cover the whole change.
            std::vector<MgrTestDef*> mine;
            for (int i = 0; i < kPerThread; ++i)
            {
                MgrTestDef* pDef = new MgrTestDef;
                // Odd rounds insert in front and even ones at the end, so the threads compete for
                // both ends of the list.
                if (i % 2)
                    m_pManager->AddDefNode(pDef);
                else
                    m_pManager->AppendDefNode(pDef);
                mine.push_back(pDef);
            }
            // Each move unlinks and relinks under the lock while the others add.
            for (size_t i = 0; i < mine.size(); ++i)
                m_pManager->MoveDefNode(i % 2 ? nullptr : static_cast<OvNodeBase*>(m_pManager), mine[i]);
        });
    }
    // The walk below takes no lock and is valid only once the threads have finished.
    for (std::thread& thread : threads)
        thread.join();
    int iListed = 0;
    for (OvDefNode* pDef = m_pManager->m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
        ++iListed;
    // Four threads with 200 definitions each make 800. A lost link would give fewer, while a wrong
    // back link is caught by the consistency check that follows.
    EXPECT_EQ(iListed, 4 * kPerThread);
    EXPECT_TRUE(DefListIsConsistent(m_pManager));
    EXPECT_FALSE(m_pManager->m_Lock.IsLocked());
}
