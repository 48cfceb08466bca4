// Class records: registration and the global list, building prototypes and
// singletons, the is-kind-of matrix, class sections and the release of class data.
#include "core/OV_RTTI.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "OvTestApplication.h"
#include "core/OvAttribute.h"
#include "core/OvClassMatrix.h"
#include "core/OvMenu.h"
#include "core/OvMessage.h"
#include "core/OvNodeBase.h"
#include "core/OvPtrArray.h"

namespace
{
// Shared by four records: building the manager's record stores the singleton here, and nodes of
// the three chained classes read it through their own records in GetManager.
OvNodeBase* g_pTestManagerSlot = nullptr;

// The last two arguments are the same for every attribute of these tests, so the attributes differ
// only in the kind and flag bits passed in.
OvAttributeType Type(uint32_t uiKind)
{
    return MakeAttributeType(uiKind, 0, 0x7FFFFFFFu);
}

// The test hierarchy: OvNodeBase <- TestBaseNode <- TestMidNode <- TestLeafNode.
class TestBaseNode : public OvNodeBase
{
    OV_DECLARE_NODE_CLASS(TestBaseNode)
public:
    // Gives each treatment of an attribute one example: plain values go into a full save, the
    // ATTR_STATE one also into a state save, the ATTR_NOT_SAVED one into neither, and the group
    // header has no value at all.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override
    {
        pRoot->AddAttribute("m_uiValue", Type(ATTR_TYPE_U32), &m_uiValue);
        pRoot->AddAttribute("Group", Type(ATTR_KIND_GROUP_HEADER), nullptr, -1);
        pRoot->AddAttribute("m_fSpeed", Type(ATTR_TYPE_F32), &m_fSpeed);
        pRoot->AddAttribute("m_uiState", Type(ATTR_STATE | ATTR_TYPE_U32), &m_uiState);
        pRoot->AddAttribute("m_uiHidden", Type(ATTR_NOT_SAVED | ATTR_TYPE_U32), &m_uiHidden);
        // The one entry besides the menu's root, which is why the menu test counts two.
        AddMenuEntry(pMenu->GetRoot(), "Add Test Node", 1, 1, 1, OvMakeClassId("TBAS"), 0);
    }
    uint32_t m_uiValue = 0x11;
    // Not zero, so the reading test can tell an attribute that was left alone from one that was
    // overwritten.
    float m_fSpeed = 1.5f;
    uint32_t m_uiState = 0;
    uint32_t m_uiHidden = 0;
};

class TestMidNode : public TestBaseNode
{
    OV_DECLARE_NODE_CLASS(TestMidNode)
public:
    // The empty body is needed. Without the override the class would inherit TestBaseNode's
    // declarations, and its record would list and save those attributes a second time.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
};

class TestLeafNode : public TestMidNode
{
    OV_DECLARE_NODE_CLASS(TestLeafNode)
public:
    // Declares its own member only and does not call the base version, because each record keeps
    // just its class's attributes and the chain of records supplies the rest.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override
    {
        pRoot->AddAttribute("m_uiLeafValue", Type(ATTR_TYPE_U32), &m_uiLeafValue);
    }
    uint32_t m_uiLeafValue = 0;
};

// Declares only a group header and a button.
class TestButtonsNode : public OvNodeBase
{
    OV_DECLARE_NODE_CLASS(TestButtonsNode)
public:
    // Neither attribute has a value to save, yet the class has declared something; that separates
    // it from TestMidNode, which declares nothing and gets no section.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override
    {
        pRoot->AddAttribute("Buttons", Type(ATTR_KIND_GROUP_HEADER), nullptr, -1);
        OvAttributeAction action;
        action.SetPackedCodes(19, 4);
        pRoot->AddAttribute("Trigger", Type(ATTR_KIND_BUTTON), nullptr, -1, -1, 0xFFFFFFFFu, &action);
    }
};

class TestManagerNode : public OvNodeBase
{
    // An ordinary node class in C++; only OV_CLASS_KIND_MANAGER in its record makes its one object
    // a singleton.
    OV_DECLARE_NODE_CLASS(TestManagerNode)
public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
};
}  // namespace

// The record names the slot of a manager but does not fill it; only a manager record does that.
OV_RTTI TestBaseNode::s_Rtti(OV_CLASS_KIND_NODE, "TestBaseNode", &OvNodeBase::s_Rtti, OvMakeClassId("TBAS"), 0, 128,
                             &g_pTestManagerSlot, &OvNewObject<TestBaseNode>);
OV_RTTI TestMidNode::s_Rtti(OV_CLASS_KIND_NODE, "TestMidNode", &TestBaseNode::s_Rtti, OvMakeClassId("TMID"), 0, 128,
                            &g_pTestManagerSlot, &OvNewObject<TestMidNode>);
// The 2 and the 132 come back in m_uiVersion and m_uiObjectSize of nodes made from this record.
// The size is stated by hand, not taken from sizeof.
OV_RTTI TestLeafNode::s_Rtti(OV_CLASS_KIND_NODE, "TestLeafNode", &TestMidNode::s_Rtti, OvMakeClassId("TLEF"), 2, 132,
                             &g_pTestManagerSlot, &OvNewObject<TestLeafNode>);
// The null slot leaves nodes of this class without a manager.
OV_RTTI TestButtonsNode::s_Rtti(OV_CLASS_KIND_NODE, "TestButtonsNode", &OvNodeBase::s_Rtti, OvMakeClassId("TBTN"), 0,
                                96, nullptr, &OvNewObject<TestButtonsNode>);
OV_RTTI TestManagerNode::s_Rtti(OV_CLASS_KIND_MANAGER, "TestManagerNode", &OvNodeBase::s_Rtti,
                                OvMakeClassId("TMGR"), 0, 192, &g_pTestManagerSlot, &OvNewObject<TestManagerNode>);
// An abstract class: no factory.
static OV_RTTI g_AbstractRecord(OV_CLASS_KIND_NODE, "TestAbstractNode", &OvNodeBase::s_Rtti, OvMakeClassId("TABS"), 0,
                                96, nullptr, nullptr);

namespace
{
// The records are built once for the suite and their prototypes live on between tests, so a test
// must not change them. The application object is new for each test, so its lists of written, read
// and deferred items start empty.
class OvRttiTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    OvTestApplication m_App;
};

// Lists direct children only, in tree order, so one comparison covers presence, absence and order.
std::vector<std::string> ChildNames(const OvAttribute* pAttribute)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < pAttribute->GetChildCount(); ++i)
        names.emplace_back(pAttribute->GetChild(i)->m_Name.GetCString());
    return names;
}

// Makes an attribute that has a name and perhaps text but no bound value, as input for reading. A
// null text gives a bare section to hang further attributes on.
OvAttribute* AddText(OvAttribute* pParent, const char* pcName, const char* pcText)
{
    OvAttribute* pChild = pParent->AddAttribute(pcName, OvAttributeType(), nullptr, -1);
    if (pcText)
        pChild->SetText(pcText);
    return pChild;
}

// Objects made by the local records' factories, counted so that tests see each
// one deleted exactly once.
int g_iCountedMade = 0;
// Neither counter is ever reset, so a test takes both values at its start and compares
// differences.
int g_iCountedDestroyed = 0;

class CountedNode : public OvNodeBase
{
public:
    CountedNode() { ++g_iCountedMade; }
    ~CountedNode() override { ++g_iCountedDestroyed; }
    // One attribute and one menu entry, so that a release can be checked for leaving neither
    // behind.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override
    {
        pRoot->AddAttribute("m_uiValue", Type(ATTR_TYPE_U32), &m_uiValue);
        AddMenuEntry(pMenu->GetRoot(), "Add Counted", 1, 1, 1, OvMakeClassId("CNTD"), 0);
    }
    uint32_t m_uiValue = 0;
};

// Does the same job as OvNewObject for the records that the sharing tests build by hand.
OvDummyBaseClass* MakeCounted()
{
    return new CountedNode;
}

// Stands as the factory of the second record in the sharing tests. A call fails the test but
// returns, so the remaining checks still run.
OvDummyBaseClass* MustNotBeCalled()
{
    ADD_FAILURE() << "a shared record must use the first record's factory";
    return nullptr;
}
}  // namespace

TEST_F(OvRttiTest, RegisteringPushesTheNewestRecordInFront)
{
    // Made with new so that the test itself decides when each record goes and in which order.
    OV_RTTI* pA = new OV_RTTI(OV_CLASS_KIND_NODE, "ListA", nullptr, OvMakeClassId("LSTA"), 0, 96, nullptr, nullptr);
    OV_RTTI* pB = new OV_RTTI(OV_CLASS_KIND_NODE, "ListB", nullptr, OvMakeClassId("LSTB"), 0, 96, nullptr, nullptr);
    EXPECT_EQ(OV_RTTI::GetFirstClass(), pB);
    EXPECT_EQ(OV_RTTI::GetNextClass(pB), pA);
    // The index stays -1 until the classes are numbered; creating a record only links it into the
    // list.
    EXPECT_EQ(pB->GetClassIndex(), -1);
    EXPECT_EQ(pB->IsAttributeTreeBuilt(), 0);
    EXPECT_EQ(pB->m_EditorColour, OvRGBA(245, 245, 208, 0));
    EXPECT_EQ(pB->m_iClassFlagA, 1);
    EXPECT_EQ(pB->m_iClassFlagB, 1);
    EXPECT_EQ(pB->GetHeader()->m_pOpTable, nullptr);

    // Appending moves a record to the end; the head stays.
    EXPECT_EQ(OV_RTTI::AppendClass(pB), pA);
    // The list ran B, A and the older records; it now starts with A, and this walk must end at B.
    OV_RTTI* pLast = pA;
    while (OV_RTTI::GetNextClass(pLast))
        pLast = OV_RTTI::GetNextClass(pLast);
    EXPECT_EQ(pLast, pB);

    // A record that goes away leaves the list intact.
    delete pB;
    // B was the last record and A the first when they were deleted, so unlinking is covered at
    // both ends of the list.
    delete pA;
    // Only the addresses are compared; neither deleted record is read.
    for (OV_RTTI* p = OV_RTTI::GetFirstClass(); p; p = OV_RTTI::GetNextClass(p))
        ASSERT_TRUE(p != pA && p != pB);
}

TEST_F(OvRttiTest, MatrixOfThreeChainedRecordsSetsExactlyTheKindOfBits)
{
    OV_RTTI r0(OV_CLASS_KIND_NODE, "Chain0", nullptr, OvMakeClassId("CHN0"), 0, 96, nullptr, nullptr);
    OV_RTTI r1(OV_CLASS_KIND_NODE, "Chain1", &r0, OvMakeClassId("CHN1"), 0, 96, nullptr, nullptr);
    OV_RTTI r2(OV_CLASS_KIND_NODE, "Chain2", &r1, OvMakeClassId("CHN2"), 0, 96, nullptr, nullptr);
    OV_RTTI* apRecords[] = {&r0, &r1, &r2};
    // Filled with a pattern so that bits which should be 0 have to be cleared, not merely left
    // alone, and so that a write past the second byte would show.
    uint8_t aBits[3] = {0xAA, 0xAA, 0x5C};
    // The bit for "record c is a kind of record p" is p * 3 + c. Record 2 of record 1 is bit 5,
    // and record 2 of itself is bit 8, the lowest bit of the second byte. Bit 3, record 0 of
    // record 1, stays clear, as a parent is no kind of its child.
    OvClassMatrix::BuildMatrix(apRecords, 3, aBits);
    // Bits 0, 1, 2 (all are kinds of record 0), 4, 5 (records 1 and 2 of record 1) and 8.
    EXPECT_EQ(aBits[0], 0x37);
    EXPECT_EQ(aBits[1], 0x01);
    EXPECT_EQ(aBits[2], 0x5C);  // 9 bits take 2 bytes; the third is not touched
}

TEST_F(OvRttiTest, KindOfFollowsParentsAndIsNotSymmetric)
{
    EXPECT_EQ(OV_RTTI::IsKindOf(&TestLeafNode::s_Rtti, &TestMidNode::s_Rtti), 1);
    EXPECT_EQ(OV_RTTI::IsKindOf(&TestLeafNode::s_Rtti, &TestBaseNode::s_Rtti), 1);
    EXPECT_EQ(OV_RTTI::IsKindOf(&TestLeafNode::s_Rtti, &OvNodeBase::s_Rtti), 1);
    // The same pairs turned round give 0: a parent is not a kind of its child.
    EXPECT_EQ(OV_RTTI::IsKindOf(&TestMidNode::s_Rtti, &TestLeafNode::s_Rtti), 0);
    EXPECT_EQ(OV_RTTI::IsKindOf(&OvNodeBase::s_Rtti, &TestBaseNode::s_Rtti), 0);
    EXPECT_EQ(OV_RTTI::IsKindOf(&TestButtonsNode::s_Rtti, &TestBaseNode::s_Rtti), 0);
    EXPECT_EQ(OV_RTTI::IsKindOf(&g_AbstractRecord, &OvNodeBase::s_Rtti), 1);  // numbered without a prototype
    EXPECT_EQ(OV_RTTI::IsExactly(&TestLeafNode::s_Rtti, &TestLeafNode::s_Rtti), 1);
    // IsExactly takes no account of parents, so a leaf is not exactly its own parent class.
    EXPECT_EQ(OV_RTTI::IsExactly(&TestLeafNode::s_Rtti, &TestMidNode::s_Rtti), 0);

    // An object answers through the record of its class, so the results match those for the
    // records above.
    TestLeafNode leaf;
    EXPECT_TRUE(leaf.IsKindOf(&TestBaseNode::s_Rtti));
    EXPECT_FALSE(leaf.IsKindOf(&TestButtonsNode::s_Rtti));

    // An unnumbered record is never a kind of anything.
    OV_RTTI late(OV_CLASS_KIND_NODE, "Late", &OvNodeBase::s_Rtti, OvMakeClassId("LATE"), 0, 96, nullptr, nullptr);
    // The parent is set correctly, but the suite numbered the classes before this record existed,
    // so its index is still -1 and it has no place in the matrix.
    EXPECT_EQ(OV_RTTI::IsKindOf(&late, &OvNodeBase::s_Rtti), 0);
}

TEST_F(OvRttiTest, EveryRecordResolvesAndTheMatrixEqualsTheParentWalk)
{
    // Other tests create and drop records of their own, so the classes are numbered again to bring
    // the matrix in line with the present list.
    OvClassMatrix::NumberClasses(nullptr);
    std::vector<OV_RTTI*> records;
    for (OV_RTTI* p = OV_RTTI::GetFirstClass(); p; p = OV_RTTI::GetNextClass(p))
        records.push_back(p);
    ASSERT_EQ(int32_t(records.size()), OvClassMatrix::GetClassCount());
    const std::set<OV_RTTI*> listed(records.begin(), records.end());
    std::set<OvClassId> ids;
    for (OV_RTTI* pRecord : records)
    {
        SCOPED_TRACE(pRecord->GetName() ? pRecord->GetName() : "(released)");
        if (pRecord->GetParent())
        {
            // A parent outside the list would have no index, and no child could be found to be a
            // kind of it.
            EXPECT_TRUE(listed.count(pRecord->GetParent()));
        }
        EXPECT_NE(pRecord->GetClassId(), OV_DEFAULT_CLASS_ID);
        // A shared record carries the same id as the record it shares with, so only the others
        // must have an id of their own.
        if (!pRecord->m_bShared)
        {
            EXPECT_TRUE(ids.insert(pRecord->GetClassId()).second) << "duplicate class id";
        }
        EXPECT_EQ(pRecord->IsAttributeTreeBuilt(), 1);
    }
    for (OV_RTTI* pRecord : records)
    {
        for (OV_RTTI* pOther : records)
        {
            // The walk compares ids and not record addresses, because two records with one id
            // count as the same class. It looks at every ancestor and the record itself, and any
            // hit makes the expected answer 1.
            int iWalk = 0;
            for (const OV_RTTI* p = pRecord; p; p = p->GetParent())
                iWalk |= p->GetClassId() == pOther->GetClassId();
            ASSERT_EQ(OV_RTTI::IsKindOf(pRecord, pOther), iWalk) << pRecord->GetName() << " / " << pOther->GetName();
        }
    }
}

TEST_F(OvRttiTest, RecordWhoseParentSharesAnotherRecordsIdIsAKindOfBoth)
{
    {
        // The inner block ends the life of these records before the numbering that follows it, so
        // the matrix left for other tests does not include them.
        OV_RTTI first(OV_CLASS_KIND_NODE, "SameA", nullptr, OvMakeClassId("SAME"), 0, 96, nullptr, nullptr);
        OV_RTTI second(OV_CLASS_KIND_NODE, "SameB", nullptr, OvMakeClassId("SAME"), 0, 96, nullptr, nullptr);
        OV_RTTI child(OV_CLASS_KIND_NODE, "SameChild", &second, OvMakeClassId("SAMC"), 0, 96, nullptr, nullptr);
        // Without this the three new records would still have index -1 and every answer would be
        // 0.
        OvClassMatrix::NumberClasses(nullptr);
        EXPECT_EQ(OV_RTTI::IsKindOf(&child, &second), 1);
        // The parent is second, but first has the same id, so child counts as a kind of both.
        EXPECT_EQ(OV_RTTI::IsKindOf(&child, &first), 1);
        EXPECT_EQ(OV_RTTI::IsKindOf(&first, &second), 1);  // ids decide, not records
        // The id of child appears nowhere in the chain of first, so equal ids do not make the
        // relation symmetric.
        EXPECT_EQ(OV_RTTI::IsKindOf(&first, &child), 0);
    }
    OvClassMatrix::NumberClasses(nullptr);
}

TEST_F(OvRttiTest, NumberingFillsTheClassTableInListOrder)
{
    OvPtrArray table;
    GrowArrayInit(&table);
    const int32_t iCount = OvClassMatrix::NumberClasses(&table);
    ASSERT_EQ(table.GetCount(), uint32_t(iCount));
    // The table is given exactly the room it needs, with none of the slack that growing by Append
    // would leave.
    EXPECT_EQ(table.m_uiCapacity, uint32_t(iCount));
    // One bit for each pair of classes, rounded up to whole bytes: 3 classes need 9 bits, and (9 +
    // 7) / 8 gives 2.
    EXPECT_EQ(OvClassMatrix::GetByteCount(), uint32_t((iCount * iCount + 7) / 8));
    int32_t i = 0;
    // Table position, list position and class index must be the same number, since the index is
    // what selects a record's bits in the matrix.
    for (OV_RTTI* p = OV_RTTI::GetFirstClass(); p; p = OV_RTTI::GetNextClass(p), ++i)
    {
        EXPECT_EQ(table.Get(uint32_t(i)), p);
        EXPECT_EQ(p->GetClassIndex(), i);
    }
    // Gives back only the table's storage; the records in it are not the table's to destroy.
    GrowArrayFree(&table);
}

TEST_F(OvRttiTest, KindOfByNameIsAnExactCaseSensitiveWalk)
{
    struct Case
    {
        const char* pcName;
        int iExpected;
    };
    // "TestBase" is only the beginning of a name in the chain, and "TestButtonsNode" is a class
    // beside it that shares the OvNodeBase parent. Empty and null names match nothing.
    const Case aCases[] = {
        {"TestLeafNode", 1}, {"TestMidNode", 1}, {"TestBaseNode", 1}, {"OvNodeBase", 1},
        {"testbasenode", 0}, {"TestBase", 0},    {"TestButtonsNode", 0}, {"", 0},
        {nullptr, 0},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(OV_RTTI::IsKindOfByName(&TestLeafNode::s_Rtti, c.pcName), c.iExpected)
            << (c.pcName ? c.pcName : "(null)");
}

TEST_F(OvRttiTest, ManagerRecordMakesANamedStaticSingletonInItsSlot)
{
    // Nothing is built here: the numbering at the start of the suite has already made the
    // singleton.
    OV_RTTI& record = TestManagerNode::s_Rtti;
    OvNodeBase* pSingleton = record.m_pSingleton;
    ASSERT_NE(pSingleton, nullptr);
    EXPECT_EQ(g_pTestManagerSlot, pSingleton);
    // A manager class has no separate prototype; the one object serves as both.
    EXPECT_EQ(record.m_pPrototype, pSingleton);
    EXPECT_STREQ(pSingleton->GetName(), "TestManagerNode");
    // The mask holds two bits, and comparing with the whole mask demands that both are set.
    EXPECT_EQ(pSingleton->m_uiExtFlags & 0x60000000u, 0x60000000u);
    EXPECT_EQ(pSingleton->GetRefCount(), 1);

    // Nodes of classes whose slot it is find it as their manager.
    TestLeafNode leaf;
    // TestLeafNode's record holds the address of the slot that the manager's record filled, so the
    // node finds the singleton with no link of its own.
    EXPECT_EQ(leaf.GetManager(), pSingleton);
    TestButtonsNode unmanaged;
    EXPECT_EQ(unmanaged.GetManager(), nullptr);
}

TEST_F(OvRttiTest, NodeRecordMakesAStaticPrototypeWithItsOwnAttributesOnly)
{
    const OV_RTTI& base = TestBaseNode::s_Rtti;
    ASSERT_NE(base.m_pPrototype, nullptr);
    OvNodeBase* pPrototype = base.m_pPrototype->GetThis();
    ASSERT_NE(pPrototype, nullptr);
    EXPECT_TRUE(pPrototype->IsStatic());
    EXPECT_EQ(pPrototype->GetRtti(), &base);
    // The prototype doubles as the op table of the header, which is what CreateNodeOfClass is
    // given below.
    EXPECT_EQ(base.GetHeader()->m_pOpTable, base.m_pPrototype);
    // Only manager records have a singleton, although this record refers to a manager's slot.
    EXPECT_EQ(base.m_pSingleton, nullptr);

    EXPECT_TRUE(base.m_RootAttribute.IsNamed("TestBaseNode"));
    // The root attribute stands for the whole prototype, so it points at the object itself and not
    // at one of its members.
    EXPECT_EQ(base.m_RootAttribute.m_pValue, static_cast<void*>(base.m_pPrototype));
    EXPECT_EQ(base.m_RootAttribute.m_iCount, -1);
    EXPECT_EQ(ChildNames(&base.m_RootAttribute),
              (std::vector<std::string>{"m_uiValue", "Group", "m_fSpeed", "m_uiState", "m_uiHidden"}));
    // Inherited attributes stay in the parent's record, so a class that declares nothing has no
    // children here, and the leaf has just its own one.
    EXPECT_EQ(ChildNames(&TestMidNode::s_Rtti.m_RootAttribute), std::vector<std::string>{});
    EXPECT_EQ(ChildNames(&TestLeafNode::s_Rtti.m_RootAttribute), std::vector<std::string>{"m_uiLeafValue"});

    // The menu is the class's, with the root as entry 0.
    ASSERT_NE(base.m_pMenu, nullptr);
    ASSERT_EQ(base.m_pMenu->GetEntryCount(), 2);
    // Entry 1 is the first after the root; its message carries the class id given to AddMenuEntry.
    EXPECT_EQ(base.m_pMenu->GetEntry(1)->m_pMessage->m_uiParam, OvMakeClassId("TBAS"));

    // A class without a factory is only marked built.
    EXPECT_EQ(g_AbstractRecord.IsAttributeTreeBuilt(), 1);
    // Marked as built, so that it is not taken for unfinished, but with no object there is nothing
    // to declare attributes or a menu.
    EXPECT_EQ(g_AbstractRecord.m_pPrototype, nullptr);
    EXPECT_EQ(g_AbstractRecord.m_pMenu, nullptr);
    EXPECT_EQ(g_AbstractRecord.m_RootAttribute.GetChildCount(), 0);

    // The header makes nodes of the class.
    OvNodeBase* pNode = CreateNodeOfClass(TestLeafNode::s_Rtti.GetHeader(), 1);
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pNode->GetRtti(), &TestLeafNode::s_Rtti);
    EXPECT_EQ(pNode->m_cClassId, OvMakeClassId("TLEF"));
    EXPECT_EQ(pNode->m_uiVersion, 2u);
    EXPECT_EQ(pNode->m_uiObjectSize, 132u);
    // The node was never put into a tree or given to another holder, so the test deletes it.
    delete pNode;
}

TEST_F(OvRttiTest, SharedNodeRecordBuildsFromTheFirstFactoryAndDeletesOnlyItsOwnPrototype)
{
    // The values at the start; everything below is judged by the difference.
    const int iMade = g_iCountedMade;
    const int iDestroyed = g_iCountedDestroyed;
    const int32_t iEntries = OvMenuEntry::GetLiveCount();
    {
        OV_RTTI first(OV_CLASS_KIND_NODE, "TestShared", nullptr, OvMakeClassId("TSHR"), 0, 96, nullptr, &MakeCounted);
        OV_RTTI second(OV_CLASS_KIND_NODE, "TestShared", nullptr, OvMakeClassId("TSHR"), 0, 96, nullptr,
                       &MustNotBeCalled);
        first.BuildClassAttributes(nullptr);
        // first must be built before this call, as second makes its prototype with the factory of
        // first.
        second.BuildClassAttributes(&first);
        second.m_bShared = 1;
        // One object for each record: node classes share the factory, not the prototype.
        EXPECT_EQ(g_iCountedMade - iMade, 2);
        ASSERT_NE(second.m_pPrototype, nullptr);
        EXPECT_NE(second.m_pPrototype, first.m_pPrototype);
        EXPECT_TRUE(second.m_pPrototype->GetThis()->IsStatic());
        EXPECT_EQ(second.m_RootAttribute.GetChildCount(), 1);

        // The sharing record is released before the one it depends on.
        second.ReleaseClassData();
        first.ReleaseClassData();
        // Both prototypes are gone, each deleted once: a double deletion would give more than 2, a
        // forgotten one less.
        EXPECT_EQ(g_iCountedDestroyed - iDestroyed, 2);
        EXPECT_EQ(first.m_pPrototype, nullptr);
        EXPECT_EQ(first.m_pMenu, nullptr);
        // Even the name is dropped, so code that walks the records has to expect a null name after
        // a release.
        EXPECT_EQ(first.GetName(), nullptr);
        EXPECT_EQ(first.m_RootAttribute.GetChildCount(), 0);
        EXPECT_EQ(first.GetHeader()->m_pOpTable, nullptr);
    }
    // Counted after the records themselves have gone, so it covers the menu entries of both.
    EXPECT_EQ(OvMenuEntry::GetLiveCount(), iEntries);
    // The prototypes were deleted at once and not left for the application to delete later.
    EXPECT_TRUE(m_App.m_Deferred.empty());
}

TEST_F(OvRttiTest, SharedManagerRecordTakesTheFirstSingletonAndNeverDeletesIt)
{
    const int iMade = g_iCountedMade;
    const int iDestroyed = g_iCountedDestroyed;
    // Each record has its own slot, so the test can see that the sharing one fills and clears its
    // own without touching the other.
    OvNodeBase* pFirstSlot = nullptr;
    OvNodeBase* pSecondSlot = nullptr;
    {
        OV_RTTI first(OV_CLASS_KIND_MANAGER, "TestSharedManager", nullptr, OvMakeClassId("TSHM"), 0, 192, &pFirstSlot,
                      &MakeCounted);
        OV_RTTI second(OV_CLASS_KIND_MANAGER, "TestSharedManager", nullptr, OvMakeClassId("TSHM"), 0, 192,
                       &pSecondSlot, &MustNotBeCalled);
        first.BuildClassAttributes(nullptr);
        second.BuildClassAttributes(&first);
        second.m_bShared = 1;
        // Unlike a node class, a shared manager makes no second object.
        EXPECT_EQ(g_iCountedMade - iMade, 1);
        ASSERT_NE(pFirstSlot, nullptr);
        EXPECT_EQ(pSecondSlot, pFirstSlot);
        EXPECT_EQ(second.m_pPrototype, pFirstSlot);
        // The sharing record reaches the object through its slot and m_pPrototype, but leaves
        // m_pSingleton null, as the object belongs to first.
        EXPECT_EQ(second.m_pSingleton, nullptr);
        // Sharing takes no reference of its own, so the count remains that of the first record
        // alone.
        EXPECT_EQ(pFirstSlot->GetRefCount(), 1);

        second.ReleaseClassData();
        // Releasing the sharing record clears only its own slot. The object has to survive,
        // because first still points to it.
        EXPECT_EQ(g_iCountedDestroyed - iDestroyed, 0);
        EXPECT_EQ(pSecondSlot, nullptr);
        first.ReleaseClassData();
        // The owner's release deletes the object, and only now.
        EXPECT_EQ(g_iCountedDestroyed - iDestroyed, 1);
        EXPECT_EQ(pFirstSlot, nullptr);
    }
    EXPECT_TRUE(m_App.m_Deferred.empty());
}

TEST_F(OvRttiTest, WritingStartsWithTheNodeBaseSectionAndKeepsSavedAttributes)
{
    TestLeafNode leaf;
    OvAttribute tree;
    // The second argument selects the kind of save: 0 writes all saved attributes, 1 only those
    // marked as state.
    leaf.WriteAttributes(&tree, 0);
    // TestMidNode declares nothing, so it has no section.
    ASSERT_EQ(ChildNames(&tree), (std::vector<std::string>{"OvNodeBase", "TestBaseNode", "TestLeafNode"}));
    EXPECT_EQ(ChildNames(tree.GetChild(0)), (std::vector<std::string>{"m_uiBaseFlags", "m_uiExtFlags", "m_pcTag"}));
    // "Group" is missing because a header has no value, m_uiHidden because it is marked as not
    // saved.
    EXPECT_EQ(ChildNames(tree.GetChild(1)), (std::vector<std::string>{"m_uiValue", "m_fSpeed", "m_uiState"}));
    EXPECT_EQ(ChildNames(tree.GetChild(2)), std::vector<std::string>{"m_uiLeafValue"});
    // The copies are bound to the object written.
    EXPECT_EQ(tree.GetChild(0)->GetChild(0)->m_pValue, static_cast<void*>(&leaf.m_uiBaseFlags));
    // Child 1 is m_fSpeed, since the group header declared between the two was not copied. In the
    // class's record the same attribute points into the prototype, so binding the copies to leaf
    // is what makes them write this object's values.
    EXPECT_EQ(tree.GetChild(1)->GetChild(1)->m_pValue, static_cast<void*>(&leaf.m_fSpeed));
    EXPECT_EQ(tree.GetChild(2)->GetChild(0)->m_pValue, static_cast<void*>(&leaf.m_uiLeafValue));
    // Every class of the chain is reported, with or without a section.
    EXPECT_EQ(m_App.m_Written, (std::vector<const OV_RTTI*>{&OvNodeBase::s_Rtti, &TestBaseNode::s_Rtti,
                                                            &TestMidNode::s_Rtti, &TestLeafNode::s_Rtti}));

    OvAttribute state;
    leaf.WriteAttributes(&state, 1);
    // TestLeafNode has no state attribute but still gets its section, left empty. Whether a
    // section appears depends on the class declaring anything, not on what the chosen kind of save
    // lets through.
    ASSERT_EQ(ChildNames(&state), (std::vector<std::string>{"OvNodeBase", "TestBaseNode", "TestLeafNode"}));
    EXPECT_EQ(ChildNames(state.GetChild(0)), std::vector<std::string>{"m_uiBaseFlags"});
    EXPECT_EQ(ChildNames(state.GetChild(1)), std::vector<std::string>{"m_uiState"});
    EXPECT_EQ(ChildNames(state.GetChild(2)), std::vector<std::string>{});
}

TEST_F(OvRttiTest, ClassWithOnlyAGroupHeaderAndButtonsStillGetsAnEmptySection)
{
    TestButtonsNode node;
    OvAttribute tree;
    // Called on the record and not on the node, so only this class is written and no OvNodeBase
    // section comes first.
    TestButtonsNode::s_Rtti.WriteClassAttributes(&node, &tree, 0);
    ASSERT_EQ(ChildNames(&tree), std::vector<std::string>{"TestButtonsNode"});
    // The header and the button were passed over, but the section itself remains.
    EXPECT_EQ(tree.GetChild(0)->GetChildCount(), 0);
}

TEST_F(OvRttiTest, ReadingMatchesNamesExactlyAndReadsEverySectionInTreeOrder)
{
    TestLeafNode leaf;
    // Cleared so that the flags expected below can come only from the text.
    leaf.m_uiBaseFlags = 0;
    OvAttribute tree;
    OvAttribute* pNodeBase = AddText(&tree, "OvNodeBase", nullptr);
    // Integer texts are hexadecimal: "00000181" is read as 0x181, and "000000ff" further down as
    // 0xFF.
    AddText(pNodeBase, "m_uiBaseFlags", "00000181");
    OvAttribute* pFirst = AddText(&tree, "TestBaseNode", nullptr);
    AddText(pFirst, "m_uiValue", "0000002a");
    AddText(pFirst, "m_fspeed", "9.0");      // case differs: not this attribute
    AddText(pFirst, "Unknown", "00000001");  // no such attribute
    AddText(pFirst, "Group", "00000001");    // group headers carry no value
    AddText(pFirst, "m_uiState", "00000003");
    OvAttribute* pLower = AddText(&tree, "testbasenode", nullptr);
    // The section name differs in case, so nothing in it is read; a match that ignored case would
    // set m_uiHidden to 5.
    AddText(pLower, "m_uiHidden", "00000005");
    OvAttribute* pSecond = AddText(&tree, "TestBaseNode", nullptr);
    // The first section gave 0x2a, which this one replaces with 7.
    AddText(pSecond, "m_uiValue", "00000007");
    OvAttribute* pLeaf = AddText(&tree, "TestLeafNode", nullptr);
    AddText(pLeaf, "m_uiLeafValue", "000000ff");

    leaf.ReadAttributes(&tree);
    EXPECT_EQ(leaf.m_uiBaseFlags, 0x181u);
    EXPECT_EQ(leaf.m_uiValue, 7u);  // the later section of the same class wins
    // Comes from the first TestBaseNode section. The second does not mention it, so it shows that
    // both are read and that a later section replaces only what it names.
    EXPECT_EQ(leaf.m_uiState, 3u);
    // Still the constructor's value, as "m_fspeed" matched nothing.
    EXPECT_FLOAT_EQ(leaf.m_fSpeed, 1.5f);
    EXPECT_EQ(leaf.m_uiHidden, 0u);
    EXPECT_EQ(leaf.m_uiLeafValue, 0xFFu);
    // TestMidNode is reported although the tree has no section for it, and each class appears once
    // even though TestBaseNode has two sections. The order runs from the base class down.
    EXPECT_EQ(m_App.m_Read, (std::vector<const OV_RTTI*>{&OvNodeBase::s_Rtti, &TestBaseNode::s_Rtti,
                                                         &TestMidNode::s_Rtti, &TestLeafNode::s_Rtti}));
}
