// Node templates: the class records and declarations, source lookup and its
// cache, duplicate mode (the source's instance with base flags, matrix, name and
// tag overwritten and the template's children under it), normal mode, AttachNode,
// the template chunk header, and templates that reach themselves again.
#include "core/OvDefTemplateNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvTestApplication.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeChunk.h"
#include "core/OvDefTemplateHeader.h"
#include "core/OvDefTemplateHeaderRecord.h"
#include "core/OvDefTemplateTransformNode.h"
#include "core/OvMenu.h"
#include "core/OvMessage.h"
#include "core/OvSgManager.h"
#include "core/OvSgTemplateNode.h"
#include "core/OvSgTemplateTransformNode.h"
#include "core/OvTemplateManager.h"

namespace
{
// Each of the five class records below passes the address of this slot, and SetUp reads the
// manager back through it. It is null until the classes are built, so nothing may use it before
// SetUpTestSuite has run.
OvNodeBase* g_pTplTestManager = nullptr;

// The manager of the sources.
class TplTestManager : public OvManagerBase
{
    OV_DECLARE_NODE_CLASS(TplTestManager)
};
// The id given here is the one AttachNode is expected to copy into a template when this manager is
// attached, so the AttachNode test repeats it literally.
OV_RTTI TplTestManager::s_Rtti(OV_CLASS_KIND_MANAGER, "TplTestManager", &OvManagerBase::s_Rtti, OvMakeClassId("OqTM"),
                               0, 192, &g_pTplTestManager, &OvNewObject<TplTestManager>);

class TplSourceSg : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(TplSourceSg)
};
OV_RTTI TplSourceSg::s_Rtti(OV_CLASS_KIND_NODE, "TplSourceSg", &OvSgNode::s_Rtti, OvMakeClassId("OqTS"), 0, 240,
                            &g_pTplTestManager, &OvNewObject<TplSourceSg>);

// A plain source: makes TplSourceSg instances named as every definition names them.
class TplSourceDef : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(TplSourceDef)

public:
    // The instance goes back to the caller with one reference already taken, which the caller has
    // to release. The tests do that by passing the result to Keep. A template in duplicate mode
    // reaches this same method through its source, so the rule holds for the templates' results
    // too.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        TplSourceSg* pInstance = new TplSourceSg;
        pInstance->AddRef();
        Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
        return pInstance;
    }
};
OV_RTTI TplSourceDef::s_Rtti(OV_CLASS_KIND_NODE, "TplSourceDef", &OvDefNode::s_Rtti, OvMakeClassId("OqTD"), 0, 208,
                             &g_pTplTestManager, &OvNewObject<TplSourceDef>);

class TplSourceTransformSg : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(TplSourceTransformSg)
};
OV_RTTI TplSourceTransformSg::s_Rtti(OV_CLASS_KIND_NODE, "TplSourceTransformSg", &OvSgTransformNode::s_Rtti,
                                     OvMakeClassId("OqTx"), 0, 656, &g_pTplTestManager,
                                     &OvNewObject<TplSourceTransformSg>);

// A placed source.
class TplSourceTransformDef : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(TplSourceTransformDef)

public:
    // Works like the plain source, with the same reference handed to the caller, plus a second
    // step that sets up what a placed instance needs.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        TplSourceTransformSg* pInstance = new TplSourceTransformSg;
        pInstance->AddRef();
        Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
        // Runs after Instantiate, on an instance that is already set up from its definition. By
        // the time this method returns, the instance must carry the definition's matrix: the
        // transform test expects the source's x of 1 when the template does not overwrite it.
        InitInstance(pInstance, m_iAnimatorControlChannelIndex);
        return pInstance;
    }
};
OV_RTTI TplSourceTransformDef::s_Rtti(OV_CLASS_KIND_NODE, "TplSourceTransformDef", &OvDefTransformNode::s_Rtti,
                                      OvMakeClassId("OqTX"), 0, 304, &g_pTplTestManager,
                                      &OvNewObject<TplSourceTransformDef>);

// This is the id of the source definition class, not of the manager. A template finds its manager
// through a class that belongs to it, so the id of a listed class serves as well as the manager's
// own.
constexpr OvClassId kSourceClassId = OvMakeClassId("OqTD");
// No class record in these tests uses this id. A template carrying it gets no manager from it,
// which sends the plain template to the application's lookup by name and leaves the transform
// template without a source.
constexpr OvClassId kUnlistedClassId = OvMakeClassId("OqZQ");

// The translation lands in row 3 of the matrix, so the tests read x from m[3][0] and y from
// m[3][1].
OvMatrix44 Translation(float fX, float fY, float fZ)
{
    OvMatrix44 m;
    m.SetTranslation(OvVector3(fX, fY, fZ));
    return m;
}

// Empties both node lists of a manager, so that one test's nodes are not found by name in the
// next. Dropping a node can free others or put work off until a flush, so it repeats: flush, copy
// the lists, detach every node, release. It returns once a pass finds both lists empty, and a
// manager that still lists nodes at the start of the eighth pass counts as a failure.
void DrainManager(OvManagerBase* pManager, OvTestApplication& app)
{
    for (int iPass = 0; iPass < 8; ++iPass)
    {
        app.FlushDeferred();
        // The nodes are copied out first because removing one changes the linked lists, and a walk
        // along m_pNextDef or m_pNextInstance would then lose its place.
        std::vector<OvNodeBase*> nodes;
        for (OvDefNode* pDef = pManager->m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
            nodes.push_back(pDef);
        for (OvSgNode* pNode = pManager->m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
            nodes.push_back(pNode);
        if (nodes.empty())
            return;
        // Every node gets a reference before the first one is detached. Detaching a parent can
        // drop its children, which may stand later in the same vector and would otherwise be
        // dangling pointers when their turn comes.
        for (OvNodeBase* pNode : nodes)
        {
            pNode->AddRef();
            pNode->m_uiExtFlags &= ~Bnf_DeletePending;
        }
        for (OvNodeBase* pNode : nodes)
            pNode->RemoveFromTree(1, 0);
        // The references are given back in a loop of their own, after the last removal, so no node
        // in the vector can die while another is still being detached.
        for (OvNodeBase* pNode : nodes)
            OvNodeBase::Release(pNode);
    }
    ADD_FAILURE() << "nodes stayed listed";
}

// Gives a null node or a null name a printable text, so a failed comparison shows "(none)" instead
// of building a std::string from a null pointer.
std::string NameOf(const OvNodeBase* pNode)
{
    return pNode && pNode->GetName() ? pNode->GetName() : "(none)";
}

class OvTemplateTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. The records, menus and attribute lists the
    // tests look at, and the two manager slots SetUp reads, depend on it.
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }

    void SetUp() override
    {
        // The slot is typed as the node base class, so the cast also checks that the object in it
        // really is the test's manager.
        m_pSources = dynamic_cast<TplTestManager*>(g_pTplTestManager);
        m_pTemplates = OvTemplateManager::Get();
        ASSERT_NE(m_pSources, nullptr);
        ASSERT_NE(m_pTemplates, nullptr);
    }
    // The order matters. The test's own references go first, then the application's named nodes,
    // so that the managers' lists can really empty. Templates are drained before sources because a
    // template keeps a reference to the source it has cached. m_App is a member and outlives this
    // call, so the flushes in DrainManager still work.
    void TearDown() override
    {
        for (OvNodeBase* pNode : m_Held)
            OvNodeBase::Release(pNode);
        m_Held.clear();
        m_App.ClearNamedNodes();
        DrainManager(m_pTemplates, m_App);
        DrainManager(m_pSources, m_App);
        // This manager is optional here: without one there is nothing to drain.
        if (OvSgManager* pSg = OvSgManager::Get())
            DrainManager(pSg, m_App);
    }

    // Adds a reference of the fixture's own and records it for TearDown. Use it for nodes the test
    // merely points at, such as a fresh definition. An instance from CreateInstance already
    // carries a reference, and passing it here would leave that one unreleased.
    template <class T>
    T* Hold(T* pNode)
    {
        if (pNode)
        {
            pNode->AddRef();
            m_Held.push_back(pNode);
        }
        return pNode;
    }
    // Keeps a reference a CreateInstance returned.
    OvSgNode* Keep(OvSgNode* pInstance)
    {
        // No AddRef here, unlike Hold: the reference that came with the instance is the one
        // TearDown releases. Null passes through unrecorded, so a test can wrap the call and still
        // assert on the result.
        if (pInstance)
            m_Held.push_back(pInstance);
        return pInstance;
    }
    // Creates a definition, holds it for the length of the test and lists it in the given manager,
    // where lookups by name can find it. The name is set before the definition is listed.
    template <class T>
    T* MakeDef(OvManagerBase* pManager, const char* pcName)
    {
        T* pDef = Hold(new T);
        pDef->SetName(pcName);
        pManager->AddDefNode(pDef);
        return pDef;
    }
    // Fills a template's fields directly, without a chunk header. The source name need not exist
    // yet, because the lookup happens in CreateInstance. Flags of 0 give normal mode.
    template <class T = OvDefTemplateNode>
    T* MakeTemplate(const char* pcName, uint32_t uiFlags, const char* pcSource, OvClassId cManagerId = kSourceClassId)
    {
        T* pTemplate = MakeDef<T>(m_pTemplates, pcName);
        pTemplate->m_bFlags = uiFlags;
        pTemplate->m_TemplateNodeName = pcSource;
        pTemplate->m_uiTemplateManagerTypeId = cManagerId;
        return pTemplate;
    }

    // Made anew for each test, as the fixture is, so counters such as m_iFindCalls and the lists
    // of registered and named nodes do not carry over.
    OvTestApplication m_App;
    TplTestManager* m_pSources = nullptr;
    OvTemplateManager* m_pTemplates = nullptr;
    // Each entry stands for exactly one reference that TearDown releases. A node may be entered
    // twice if two references are owned.
    std::vector<OvNodeBase*> m_Held;
};
}  // namespace

// Checks identity, parent, size, version and kind of the six template classes. Parent and slot are
// compared by address, so a record with equal contents but a different object would fail.
TEST_F(OvTemplateTest, ClassRecordsMatchTheTable)
{
    struct Row
    {
        const OV_RTTI* pRecord;
        const char* pcName;
        OvClassId cId;
        const OV_RTTI* pParent;
        uint32_t uiSize;
        int32_t iKind;
    };
    const Row rows[] = {
        {&OvTemplateManager::s_Rtti, "OvTemplateManager", OvMakeClassId("OTEM"), &OvManagerBase::s_Rtti, 192,
         OV_CLASS_KIND_MANAGER},
        {&OvDefTemplateHeader::s_Rtti, "OvDefTemplateHeader", OvMakeClassId("OTEH"), &OvChunkHeaderBase::s_Rtti, 120,
         OV_CLASS_KIND_HEADER},
        {&OvDefTemplateNode::s_Rtti, "OvDefTemplateNode", OvMakeClassId("OTED"), &OvDefNode::s_Rtti, 240,
         OV_CLASS_KIND_NODE},
        {&OvSgTemplateNode::s_Rtti, "OvSgTemplateNode", OvMakeClassId("OTES"), &OvSgNode::s_Rtti, 256,
         OV_CLASS_KIND_NODE},
        {&OvDefTemplateTransformNode::s_Rtti, "OvDefTemplateTransformNode", OvMakeClassId("OTET"),
         &OvDefTransformNode::s_Rtti, 320, OV_CLASS_KIND_NODE},
        {&OvSgTemplateTransformNode::s_Rtti, "OvSgTemplateTransformNode", OvMakeClassId("OTEt"),
         &OvSgTransformNode::s_Rtti, 672, OV_CLASS_KIND_NODE},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pcName);
        EXPECT_STREQ(row.pRecord->GetName(), row.pcName);
        EXPECT_EQ(row.pRecord->GetClassId(), row.cId);
        EXPECT_EQ(row.pRecord->GetParent(), row.pParent);
        EXPECT_EQ(row.pRecord->GetHeader()->m_uiObjectSize, row.uiSize);
        EXPECT_EQ(row.pRecord->GetHeader()->m_uiVersion, 0u);
        EXPECT_EQ(row.pRecord->GetKind(), row.iKind);
        // All six classes share the one slot, which ties definitions, instances and the header to
        // the same manager. The next check confirms that link from the other side, by finding the
        // class through the manager.
        EXPECT_EQ(row.pRecord->GetManagerSlot(), &OvTemplateManager::s_pInstance);
        EXPECT_NE(m_pTemplates->FindClassOfId(row.cId), nullptr) << "listed by the template manager";
    }
    EXPECT_STREQ(OvTemplateManager::s_pInstance->GetName(), "OvTemplateManager");

    // Presentation: the template icon; class flags 1, 0 except the transform
    // definition's second flag, which keeps its default.
    for (const OV_RTTI* pRecord : {&OvTemplateManager::s_Rtti, &OvDefTemplateNode::s_Rtti,
                                   &OvDefTemplateTransformNode::s_Rtti, &OvSgTemplateTransformNode::s_Rtti,
                                   &OvDefTemplateHeader::s_Rtti})
    {
        EXPECT_STREQ(pRecord->m_pcIcon, "Icons/OvTemplateNode.bmp") << pRecord->GetName();
        EXPECT_STREQ(pRecord->m_pcIcon2, "Icons/OvTemplateNode.bmp") << pRecord->GetName();
    }
    EXPECT_EQ(OvTemplateManager::s_Rtti.m_iClassFlagA, 1);
    EXPECT_EQ(OvTemplateManager::s_Rtti.m_iClassFlagB, 0);
    EXPECT_STREQ(OvTemplateManager::s_Rtti.m_pcCategory, "Core");
    EXPECT_EQ(OvDefTemplateNode::s_Rtti.m_iClassFlagA, 1);
    EXPECT_EQ(OvDefTemplateNode::s_Rtti.m_iClassFlagB, 0);
    EXPECT_EQ(OvDefTemplateTransformNode::s_Rtti.m_iClassFlagA, 1);
    EXPECT_EQ(OvDefTemplateTransformNode::s_Rtti.m_iClassFlagB, 1);
}

TEST_F(OvTemplateTest, ManagerAndDefinitionsOfferTheTwoMenuEntries)
{
    for (const OV_RTTI* pRecord :
         {&OvTemplateManager::s_Rtti, &OvDefTemplateNode::s_Rtti, &OvDefTemplateTransformNode::s_Rtti})
    {
        SCOPED_TRACE(pRecord->GetName());
        // A fatal assertion, since the next line goes through the pointer. The child count below
        // is fatal for the same reason: the loop indexes two entries.
        ASSERT_NE(pRecord->m_pMenu, nullptr);
        OvMenuEntry* pRoot = pRecord->m_pMenu->GetRoot();
        ASSERT_EQ(pRoot->GetChildCount(), 2);
        const char* apcLabels[] = {"Add Template Node", "Add Template Transform Node"};
        // Paired by index with the labels above: entry 0 carries the class id of the plain
        // definition, entry 1 that of the transform definition.
        const OvClassId acParams[] = {OvMakeClassId("OTED"), OvMakeClassId("OTET")};
        for (int i = 0; i < 2; ++i)
        {
            const OvMenuEntry* pEntry = pRoot->GetChild(i);
            EXPECT_STREQ(pEntry->m_Label.GetCString(), apcLabels[i]);
            ASSERT_NE(pEntry->m_pMessage, nullptr);
            // Flag, id and kind are the same for both entries. The parameter alone tells the
            // receiver which class was chosen.
            EXPECT_EQ(pEntry->m_pMessage->GetFlag(), 1);
            EXPECT_EQ(pEntry->m_pMessage->GetId(), 1);
            EXPECT_EQ(pEntry->m_pMessage->m_uiKind, 1);
            EXPECT_EQ(pEntry->m_pMessage->m_uiParam, acParams[i]);
        }
    }
}

TEST_F(OvTemplateTest, BothDefinitionsDeclareTheirAttributesOverTheirOwnFields)
{
    struct Expected
    {
        const char* pcName;
        uint32_t uiKind;
        // The bit inside the flag word that the attribute stands for, or -1 for an attribute that
        // covers its whole field.
        int32_t iBit;
    };
    // The order counts, since children are compared by index. The four boolean entries and the
    // final m_bFlags all describe the same word, the booleans as single bits of it.
    const std::vector<Expected> plain = {
        {"m_uiTemplateManagerTypeId", 0x40005u, -1}, {"m_TemplateNodeName", 11u, -1},
        {"m_bDuplicateMode", 0x10405u, 0},           {"m_bDuplicateModeBaseFlagsOverWrite", 0x10405u, 1},
        {"m_bDuplicateModeNameOverWrite", 0x10405u, 2}, {"m_bDuplicateModeTagOverWrite", 0x10405u, 3},
        {"m_bFlags", 0x20005u, -1},
    };
    // The transform overwrite takes bit 3 here and moves the tag overwrite to bit 4. A flag word
    // of 9 (bits 0 and 3) therefore means duplicate with tag in the plain template, but duplicate
    // with matrix in this one.
    const std::vector<Expected> transform = {
        {"m_uiTemplateManagerTypeId", 0x40005u, -1}, {"m_TemplateNodeName", 11u, -1},
        {"m_bDuplicateMode", 0x10405u, 0},           {"m_bDuplicateModeBaseFlagsOverWrite", 0x10405u, 1},
        {"m_bDuplicateModeNameOverWrite", 0x10405u, 2}, {"m_bDuplicateModeTransformOverWrite", 0x10405u, 3},
        {"m_bDuplicateModeTagOverWrite", 0x10405u, 4},  {"m_bFlags", 0x20005u, -1},
    };

    OvDefTemplateNode plainObject;
    OvDefTemplateTransformNode transformObject;
    struct Class
    {
        OvAttribute* pRoot;
        const std::vector<Expected>* pExpected;
        OvNodeBase* pObject;
        OvTemplateBase* pTemplate;
        // Passed separately because the flag word is a member of each definition class, while the
        // manager id and source name are reached through the shared OvTemplateBase.
        uint32_t* puiFlags;
    };
    const Class classes[] = {
        {&OvDefTemplateNode::s_Rtti.m_RootAttribute, &plain, &plainObject, &plainObject, &plainObject.m_bFlags},
        {&OvDefTemplateTransformNode::s_Rtti.m_RootAttribute, &transform, &transformObject, &transformObject,
         &transformObject.m_bFlags},
    };
    for (const Class& c : classes)
    {
        ASSERT_EQ(c.pRoot->GetChildCount(), int32_t(c.pExpected->size()));
        for (int32_t i = 0; i < c.pRoot->GetChildCount(); ++i)
        {
            const OvAttribute* pAttr = c.pRoot->GetChild(i);
            const Expected& e = (*c.pExpected)[size_t(i)];
            SCOPED_TRACE(e.pcName);
            EXPECT_STREQ(pAttr->m_Name.GetCString(), e.pcName);
            EXPECT_EQ(pAttr->GetKind(), e.uiKind);
            EXPECT_EQ(pAttr->m_iBitIndex, e.iBit);
            // The offsets, taken on the prototype, reach the fields of any object
            // of the class through the mix-in.
            void* pField = reinterpret_cast<char*>(static_cast<OvDummyBaseClass*>(c.pObject)) + pAttr->m_iOffset;
            // Child 0 and child 1 have a field each. From index 2 on, every attribute must resolve
            // to the flag word, whatever its bit, so children 2 to 6 of the plain class and 2 to 7
            // of the transform class share one address.
            void* pWanted = i == 0   ? static_cast<void*>(&c.pTemplate->m_uiTemplateManagerTypeId)
                            : i == 1 ? static_cast<void*>(&c.pTemplate->m_TemplateNodeName)
                                     : static_cast<void*>(c.puiFlags);
            EXPECT_EQ(pField, pWanted);
        }
    }
    // The instance classes declare no attributes of their own; the settings live on the
    // definitions.
    EXPECT_EQ(OvSgTemplateNode::s_Rtti.m_RootAttribute.GetChildCount(), 0);
    EXPECT_EQ(OvSgTemplateTransformNode::s_Rtti.m_RootAttribute.GetChildCount(), 0);
}

TEST_F(OvTemplateTest, NameOverwriteKeepsOnlyTheLastCharacterOfTheSourceName)
{
    TplSourceDef* pDoor = MakeDef<TplSourceDef>(m_pSources, "Door");
    OvDefTemplateNode* pTemplate =
        MakeTemplate("Crate_A", OV_TEMPLATE_DUPLICATE_MODE | OV_TEMPLATE_NAME_OVERWRITE, "Door");

    std::vector<std::string> names;
    // Fourteen rounds take the source's counter past one digit, from Door:0 to Door:13. The
    // template name, a colon and the final character are joined, so Door:12 becomes Crate_A:2, the
    // same name Door:2 gave.
    for (int i = 0; i < 14; ++i)
    {
        OvSgNode* pInstance = Keep(pTemplate->CreateInstance(0, nullptr, nullptr, 0));
        ASSERT_NE(pInstance, nullptr);
        EXPECT_EQ(pInstance->GetDefinition(), pDoor) << "the source's instance";
        names.push_back(NameOf(pInstance));
    }
    EXPECT_EQ(names[2], "Crate_A:2");    // Door:2
    EXPECT_EQ(names[12], "Crate_A:2");   // Door:12, no uniqueness check
    EXPECT_EQ(names[13], "Crate_A:3");   // Door:13
    EXPECT_EQ(pDoor->GetInstanceCount(), 14u);
    EXPECT_EQ(pTemplate->GetInstanceCount(), 0u) << "duplicates are not the template's own";
    // Both the fourth and the fourteenth instance bear this name, so the test asks for some match
    // and not for a particular node. The search returns a reference, which is dropped right after
    // the check.
    OvSgNode* pFound = m_pSources->FindSgNodeByName("Crate_A:3");
    EXPECT_NE(pFound, nullptr) << "listed by the source's manager under the new name";
    OvNodeBase::Release(pFound);
}

TEST_F(OvTemplateTest, WithoutNameOverwriteTheSourceNameStays)
{
    MakeDef<TplSourceDef>(m_pSources, "Door");
    OvDefTemplateNode* pTemplate = MakeTemplate("Crate_A", OV_TEMPLATE_DUPLICATE_MODE, "Door");
    OvSgNode* pLast = nullptr;
    for (int i = 0; i < 5; ++i)
        pLast = Keep(pTemplate->CreateInstance(0, nullptr, nullptr, 0));
    // The source numbers its instances from 0, so the fifth one ends in 4, and the template's own
    // name does not appear.
    EXPECT_EQ(NameOf(pLast), "Door:4");
}

TEST_F(OvTemplateTest, ComposedNameFitsATemplateNameOfAnyLength)
{
    MakeDef<TplSourceDef>(m_pSources, "Door");
    // Long enough to overrun a small fixed buffer. The full result has 302 characters, the 300 of
    // the name and the two of ":0", and must arrive uncut.
    const std::string longName(300, 'x');
    OvDefTemplateNode* pTemplate =
        MakeTemplate(longName.c_str(), OV_TEMPLATE_DUPLICATE_MODE | OV_TEMPLATE_NAME_OVERWRITE, "Door");
    OvSgNode* pInstance = Keep(pTemplate->CreateInstance(0, nullptr, nullptr, 0));
    ASSERT_NE(pInstance, nullptr);
    EXPECT_EQ(NameOf(pInstance), longName + ":0");
}

TEST_F(OvTemplateTest, BaseFlagsOverwriteGivesTheTemplateFlagsAndTheirReset)
{
    MakeDef<TplSourceDef>(m_pSources, "Door");
    OvDefTemplateNode* pTemplate =
        MakeTemplate("Quiet", OV_TEMPLATE_DUPLICATE_MODE | OV_TEMPLATE_BASE_FLAGS_OVERWRITE, "Door");
    // Differs from the default in both directions, with rendering and the pending reset taken out
    // and debug rendering put in. An overwrite that merely added bits, or merely cleared them,
    // would not match.
    const uint32_t uiFlags = (Bnf_BaseDefault & ~Bnf_ActiveRender & ~Bnf_ResetPending) | Bnf_ActiveDebugRender;
    // FromFile is set on the template just for the call, to show that it is not copied. It has to
    // be cleared again afterwards, because the bit also decides who owns the template's name.
    pTemplate->m_uiBaseFlags = uiFlags | Bnf_FromFile;
    OvSgNode* pInstance = Keep(pTemplate->CreateInstance(0, nullptr, nullptr, 0));
    pTemplate->m_uiBaseFlags = uiFlags;  // the template owns its name again
    ASSERT_NE(pInstance, nullptr);

    EXPECT_EQ(pInstance->m_uiBaseFlags, uiFlags) << "whole, but FromFile stays the instance's own";
    EXPECT_NE(pInstance->m_uiBaseFlags & OV_RENDER_MASK, OV_RENDER_MASK) << "does not render";
    // Switches rendering on after creation, so that Reset has something to undo. If Reset restored
    // the source's flags instead of the template's, ActiveRender would still be set afterwards.
    pInstance->m_uiBaseFlags |= Bnf_ActiveRender;
    pInstance->Reset(nullptr);
    // ResetPending is masked out on the left because it is not part of this comparison. Debug
    // rendering is missing from the expected value: it was present after creation but does not
    // come back with the reset.
    EXPECT_EQ(pInstance->m_uiBaseFlags & ~Bnf_ResetPending, uiFlags & ~Bnf_ActiveDebugRender);
    EXPECT_EQ(pInstance->m_uiBaseFlags & Bnf_ActiveRender, 0u);
}

TEST_F(OvTemplateTest, TagOverwriteUsesEachTemplateKindsOwnBit)
{
    TplSourceDef* pDoor = MakeDef<TplSourceDef>(m_pSources, "Door");
    // Gives the source a tag of its own, so the cases without an overwrite have a definite value
    // to fall back to.
    pDoor->SetTag("DoorTag");
    struct Case
    {
        bool bTransform;
        uint32_t uiFlags;
        const char* pcTemplateTag;
        const char* pcExpected;
    };
    const Case cases[] = {
        {false, OV_TEMPLATE_TAG_OVERWRITE, "Crates", "Crates"},
        {false, 0, "Crates", "DoorTag"},
        {false, OV_TEMPLATE_TAG_OVERWRITE, nullptr, "DoorTag"},  // a template without a tag gives none
        {true, OV_TEMPLATE_TRANSFORM_TAG_OVERWRITE, "Crates", "Crates"},
        {true, OV_TEMPLATE_TRANSFORM_OVERWRITE, "Crates", "DoorTag"},  // bit 3 is not the tag here
    };
    // Every case builds a new template named "T" on the same source. The repeated name does no
    // harm, because the templates are used through their pointers and the lookup is for "Door".
    for (const Case& c : cases)
    {
        const uint32_t uiFlags = OV_TEMPLATE_DUPLICATE_MODE | c.uiFlags;
        OvDefNode* pTemplate = nullptr;
        if (c.bTransform)
            pTemplate = MakeTemplate<OvDefTemplateTransformNode>("T", uiFlags, "Door");
        else
            pTemplate = MakeTemplate("T", uiFlags, "Door");
        // Null is one of the cases: the overwrite bit is set but there is no tag to write, so the
        // instance goes on reporting DoorTag.
        pTemplate->SetTag(c.pcTemplateTag);
        OvSgNode* pInstance = Keep(pTemplate->CreateInstance(0, nullptr, nullptr, 0));
        ASSERT_NE(pInstance, nullptr);
        EXPECT_STREQ(pInstance->GetTagOrDefault(), c.pcExpected) << c.bTransform << " " << std::hex << c.uiFlags;
    }
}

TEST_F(OvTemplateTest, TransformOverwriteWritesTheLocalMatrixAndCapturesIt)
{
    TplSourceTransformDef* pSource = MakeDef<TplSourceTransformDef>(m_pSources, "Lamp");
    pSource->m_LocalToWorld = Translation(1.0f, 2.0f, 3.0f);
    struct Case
    {
        uint32_t uiFlags;
        float fExpectedX;
    };
    // With the bit set, the template's x of 5 replaces the source's 1. Without it, the template's
    // matrix is ignored although it is filled in.
    const Case cases[] = {{OV_TEMPLATE_TRANSFORM_OVERWRITE, 5.0f}, {0, 1.0f}};
    for (const Case& c : cases)
    {
        OvDefTemplateTransformNode* pTemplate = MakeTemplate<OvDefTemplateTransformNode>(
            "Moved", OV_TEMPLATE_DUPLICATE_MODE | c.uiFlags, "Lamp", OvMakeClassId("OqTX"));
        pTemplate->m_LocalToWorld = Translation(5.0f, 6.0f, 7.0f);
        // Keep records the instance before the cast, so its reference is released in TearDown even
        // if the cast yields null.
        OvSgTransformNode* pInstance =
            dynamic_cast<OvSgTransformNode*>(Keep(pTemplate->CreateInstance(0, nullptr, nullptr, 0)));
        ASSERT_NE(pInstance, nullptr);
        EXPECT_EQ(pInstance->GetDefinition(), pSource);
        EXPECT_EQ(pInstance->m_LocalToWorld.m[3][0], c.fExpectedX);
        EXPECT_EQ(pInstance->m_SavedLocalToWorld.m[3][0], c.fExpectedX) << "captured for Reset";
    }

    // A source whose instances have no local matrix: the instance is made, its
    // transform left alone.
    MakeDef<TplSourceDef>(m_pSources, "Door");
    OvDefTemplateTransformNode* pTemplate = MakeTemplate<OvDefTemplateTransformNode>(
        "Flat", OV_TEMPLATE_DUPLICATE_MODE | OV_TEMPLATE_TRANSFORM_OVERWRITE, "Door");
    pTemplate->m_LocalToWorld = Translation(5.0f, 6.0f, 7.0f);
    OvSgNode* pFlat = Keep(pTemplate->CreateInstance(0, nullptr, nullptr, 0));
    ASSERT_NE(pFlat, nullptr);
    EXPECT_EQ(pFlat->GetLocalMatrix()->m[3][0], 0.0f);
}

TEST_F(OvTemplateTest, UnknownManagerIdFindsByNameOnlyForThePlainTemplate)
{
    // Door is never added to the application's named nodes, so the lookup by name must be allowed
    // to search the managers' lists for the plain template to succeed.
    m_App.m_bFindInManagers = true;
    TplSourceDef* pDoor = MakeDef<TplSourceDef>(m_pSources, "Door");
    OvDefTemplateNode* pPlain = MakeTemplate("P", OV_TEMPLATE_DUPLICATE_MODE, "Door", kUnlistedClassId);
    OvDefTemplateTransformNode* pTransform =
        MakeTemplate<OvDefTemplateTransformNode>("T", OV_TEMPLATE_DUPLICATE_MODE, "Door", kUnlistedClassId);
    OvDefTemplateTransformNode* pZero =
        MakeTemplate<OvDefTemplateTransformNode>("Z", OV_TEMPLATE_DUPLICATE_MODE, "Door", 0);

    // The id leads to no manager, so this result can only come from the search by name.
    OvSgNode* pInstance = Keep(pPlain->CreateInstance(0, nullptr, nullptr, 0));
    ASSERT_NE(pInstance, nullptr);
    EXPECT_EQ(pInstance->GetDefinition(), pDoor);
    // Same unlisted id and same source name as the plain template, but no search by name follows.
    // Nothing is cached either, which the next line checks.
    EXPECT_EQ(pTransform->CreateInstance(0, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(pTransform->m_pTemplateSource, nullptr);
    EXPECT_EQ(pZero->CreateInstance(0, nullptr, nullptr, 0), nullptr) << "type id 0 never works";
    // Counts the plain template's instance alone: neither failed call may leave an instance of the
    // source behind.
    EXPECT_EQ(pDoor->GetInstanceCount(), 1u);
}

TEST_F(OvTemplateTest, ChildDefinitionsAreInstantiatedEvenWithoutWithChildren)
{
    TplSourceDef* pDoor = MakeDef<TplSourceDef>(m_pSources, "Door");
    pDoor->AddChild(MakeDef<TplSourceDef>(m_pSources, "Hinge"));
    OvDefTemplateNode* pTemplate = MakeTemplate("Crate_A", OV_TEMPLATE_DUPLICATE_MODE, "Door");
    pTemplate->AddChild(MakeDef<TplSourceDef>(m_pSources, "Lamp"));
    pTemplate->AddChild(MakeDef<TplSourceDef>(m_pSources, "Sign"));

    OvSgNode* pInstance = Keep(pTemplate->CreateInstance(0, nullptr, nullptr, 0));
    ASSERT_NE(pInstance, nullptr);
    std::vector<std::string> children;
    for (OvSgNode* pChild = pInstance->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
        children.push_back(NameOf(pChild));
    // The source's own child (Hinge) follows withChildren; the template's do not.
    EXPECT_EQ(children, (std::vector<std::string>{"Lamp:0", "Sign:0"}));
    // The returned references were dropped: the last child is held by its
    // sibling link alone.
    OvSgNode* pSign = pInstance->GetFirstChild()->GetNextSibling();
    EXPECT_EQ(pSign->GetRefCount(), 1);
}

TEST_F(OvTemplateTest, NormalModeMakesTemplateInstancesOfItsOwn)
{
    // No definition named Door exists in this test. Normal mode does not need the source, so the
    // instances must still be made.
    OvDefTemplateNode* pTemplate = MakeTemplate("Template", 0, "Door");
    OvSgNode* pFirst = Keep(pTemplate->CreateInstance(0, nullptr, nullptr, 0));
    OvSgNode* pSecond = Keep(pTemplate->CreateInstance(0, nullptr, nullptr, 0));
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(pFirst->GetRtti(), &OvSgTemplateNode::s_Rtti);
    EXPECT_EQ(NameOf(pFirst), "Template:0");
    EXPECT_EQ(NameOf(pSecond), "Template:1");
    EXPECT_EQ(pTemplate->GetInstanceCount(), 2u);
    EXPECT_EQ(pTemplate->GetInstance(0), pFirst);
    bool bListed = false;
    for (OvSgNode* pNode = m_pTemplates->m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
        bListed = bListed || pNode == pFirst;
    EXPECT_TRUE(bListed) << "listed by the template manager";
    // The instance class shares OvTemplateBase with the definitions, and so has a source pointer
    // as well. In normal mode it stays null.
    EXPECT_EQ(dynamic_cast<OvTemplateBase*>(pFirst)->m_pTemplateSource, nullptr);

    OvDefTemplateTransformNode* pPlaced = MakeTemplate<OvDefTemplateTransformNode>("Placed", 0, "Door");
    pPlaced->m_LocalToWorld = Translation(4.0f, 5.0f, 6.0f);
    // A value other than the ones around it, so that the check below shows it was copied from the
    // definition together with the matrix.
    pPlaced->m_iAnimatorControlChannelIndex = 3;
    OvSgTransformNode* pPlacedInstance =
        dynamic_cast<OvSgTransformNode*>(Keep(pPlaced->CreateInstance(0, nullptr, nullptr, 0)));
    ASSERT_NE(pPlacedInstance, nullptr);
    EXPECT_EQ(pPlacedInstance->GetRtti(), &OvSgTemplateTransformNode::s_Rtti);
    EXPECT_EQ(NameOf(pPlacedInstance), "Placed:0");
    EXPECT_EQ(pPlacedInstance->m_LocalToWorld.m[3][1], 5.0f);
    EXPECT_EQ(pPlacedInstance->m_iAnimatorControlChannelIndex, 3);
    EXPECT_EQ(pPlaced->GetInstance(0), pPlacedInstance);
}

TEST_F(OvTemplateTest, SourceIsCachedOnceFoundAndLookedUpAgainUntilThen)
{
    OvDefTemplateNode* pTemplate = MakeTemplate("Crate_A", OV_TEMPLATE_DUPLICATE_MODE, "Door");
    // A failed lookup is not remembered. The source pointer stays null, and the same template
    // succeeds once Door has been added below.
    EXPECT_EQ(pTemplate->CreateInstance(0, nullptr, nullptr, 0), nullptr) << "no source yet";
    EXPECT_EQ(pTemplate->m_pTemplateSource, nullptr);

    TplSourceDef* pDoor = MakeDef<TplSourceDef>(m_pSources, "Door");
    ASSERT_NE(Keep(pTemplate->CreateInstance(0, nullptr, nullptr, 0)), nullptr);
    EXPECT_EQ(pTemplate->m_pTemplateSource, pDoor);

    // A rename and a newer definition of that name do not change the source.
    pDoor->SetName("Gate");
    // Now a lookup for "Door" would find this definition and no longer the first, which is called
    // Gate. The instance still comes from the first, which shows that the cached pointer is used
    // and not the name.
    TplSourceDef* pNewDoor = MakeDef<TplSourceDef>(m_pSources, "Door");
    OvSgNode* pInstance = Keep(pTemplate->CreateInstance(0, nullptr, nullptr, 0));
    ASSERT_NE(pInstance, nullptr);
    EXPECT_EQ(pInstance->GetDefinition(), pDoor);
    EXPECT_EQ(pNewDoor->GetInstanceCount(), 0u);
}

TEST_F(OvTemplateTest, SourceThatIsNoDefinitionGivesNullEveryTime)
{
    TplSourceDef* pDoor = MakeDef<TplSourceDef>(m_pSources, "Door");
    // Given an explicit name instead of a numbered one, so that this instance and the definition
    // below are both called Thing.
    OvSgNode* pThing = Keep(pDoor->CreateInstance(0, "Thing", nullptr, 0));
    // The instance is registered before the definition of the same name, so the search meets it
    // first. With the two in the other order a usable source would be found and the test would
    // show nothing.
    m_App.AddNamedNode(pThing);
    OvDefNode* pThingDef = MakeDef<TplSourceDef>(m_pSources, "Thing");
    m_App.AddNamedNode(pThingDef);

    // The unlisted manager id makes the template ask the application, where both nodes named Thing
    // are registered.
    OvDefTemplateNode* pTemplate = MakeTemplate("Crate_A", OV_TEMPLATE_DUPLICATE_MODE, "Thing", kUnlistedClassId);
    EXPECT_EQ(pTemplate->CreateInstance(0, nullptr, nullptr, 0), nullptr);
    // The node is cached although it cannot make instances. That is why the second call fails
    // without a further search, and why the definition named Thing is never tried.
    EXPECT_EQ(pTemplate->m_pTemplateSource, pThing);
    const int iFindCalls = m_App.m_iFindCalls;
    EXPECT_EQ(pTemplate->CreateInstance(0, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(m_App.m_iFindCalls, iFindCalls) << "the cached node is not looked up again";
    EXPECT_EQ(pThingDef->GetInstanceCount(), 0u);
}

TEST_F(OvTemplateTest, AttachNodeTakesTheClassIdOfAManagerOnly)
{
    OvDefTemplateNode* pPlain = MakeTemplate("P", 0, "Door", kUnlistedClassId);
    OvDefTemplateTransformNode* pTransform =
        MakeTemplate<OvDefTemplateTransformNode>("T", 0, "Door", kUnlistedClassId);
    TplSourceDef* pDoor = MakeDef<TplSourceDef>(m_pSources, "Door");
    for (OvDefNode* pTemplate : {static_cast<OvDefNode*>(pPlain), static_cast<OvDefNode*>(pTransform)})
    {
        // The manager id sits in the mix-in, which is unrelated to OvDefNode by type, so it takes
        // a dynamic_cast across the object to reach it.
        OvTemplateBase* pBase = dynamic_cast<OvTemplateBase*>(pTemplate);
        // A definition and a null pointer must both leave the id as it was, although the
        // definition belongs to the very manager attached next.
        pTemplate->AttachNode(pDoor);
        pTemplate->AttachNode(nullptr);
        EXPECT_EQ(pBase->m_uiTemplateManagerTypeId, kUnlistedClassId);
        pTemplate->AttachNode(m_pSources);
        EXPECT_EQ(pBase->m_uiTemplateManagerTypeId, OvMakeClassId("OqTM"));
    }
    // The manager's own id chooses that manager.
    pPlain->m_bFlags = OV_TEMPLATE_DUPLICATE_MODE;
    // Elsewhere the templates name this manager through the id of TplSourceDef. Here the id is the
    // manager's own, left by AttachNode, and leads to the same Door.
    OvSgNode* pInstance = Keep(pPlain->CreateInstance(0, nullptr, nullptr, 0));
    ASSERT_NE(pInstance, nullptr);
    EXPECT_EQ(pInstance->GetDefinition(), pDoor);
}

TEST_F(OvTemplateTest, HeaderBuildsATemplateDefinitionLastInTheManagersList)
{
    // Makes the order in the list visible: if the header put its definition at the front, this one
    // would be last and the check further down would fail.
    MakeTemplate("Earlier", 0, "Door");
    OvDefTemplateHeader header;
    EXPECT_EQ(header.m_cClassId, OvMakeClassId("OTEH"));
    EXPECT_EQ(header.m_uiObjectSize, 120u);
    // The loader's words of a stored header.
    OvDefTemplateHeaderRecord record{};
    // The four values are chosen to be told apart from zero, which the rest of the record holds.
    // Three of them are compared after the read.
    record.m_Header.m_iParentIndex = -1;
    record.m_Header.m_uiMask = 1023;
    record.m_uiTemplateManagerTypeId = OvMakeClassId("OqZQ");
    record.m_uiReserved = 9;
    header.ReadStoredWords(record);
    EXPECT_EQ(header.m_uiTemplateManagerTypeId, OvMakeClassId("OqZQ"));
    EXPECT_EQ(header.m_uiReserved, 9u);
    EXPECT_EQ(header.m_uiMask, 1023u);
    // Names the plain source class, yet the result must be an OvDefTemplateNode, since this header
    // always builds the one kind.
    header.m_cDefClassId = OvMakeClassId("OqTD");  // not consulted
    header.SetNameText("CrateTemplate");
    header.SetTagText("Crates");
    header.m_uiBaseFlags = Bnf_BaseDefault & ~Bnf_ActiveUpdate;
    header.m_uiExtFlags = 0x3u;
    // Replaces the id read from the record with one that leads to the source manager, which the
    // CreateInstance call at the end needs.
    header.m_uiTemplateManagerTypeId = kSourceClassId;
    header.SetTemplateNodeNameText("Crate");
    uint32_t uiFlags = OV_TEMPLATE_DUPLICATE_MODE | OV_TEMPLATE_NAME_OVERWRITE;
    // The flag word has no field in the header and travels as an attribute chunk, matched by the
    // attribute's name. Without it the definition would stay without duplicate mode and the last
    // name check would fail.
    header.m_pAttributeChunks = OvCreateAttributeChunk("m_bFlags", ATTR_TYPE_U32, &uiFlags, sizeof uiFlags);

    OvDefNode* pBuilt = header.CreateDefNode();
    OvDefTemplateNode* pDef = dynamic_cast<OvDefTemplateNode*>(pBuilt);
    ASSERT_NE(pDef, nullptr);
    // Held before the checks that follow, so the definition stays alive until TearDown whatever
    // they find.
    Hold(pDef);
    EXPECT_EQ(pDef->m_cClassId, OvMakeClassId("OTED"));
    EXPECT_EQ(NameOf(pDef), "CrateTemplate");
    EXPECT_STREQ(pDef->GetTag(), "Crates");
    EXPECT_EQ(pDef->m_uiBaseFlags, header.m_uiBaseFlags);
    // Managed is masked out because it is not one of the header's flags; the definition has it
    // from being listed in a manager.
    EXPECT_EQ(pDef->m_uiExtFlags & ~Bnf_Managed, 0x3u);
    EXPECT_STREQ(pDef->m_TemplateNodeName.GetCString(), "Crate");
    EXPECT_EQ(pDef->m_uiTemplateManagerTypeId, kSourceClassId);
    EXPECT_EQ(pDef->m_bFlags, uiFlags) << "attribute values arrive through the chunks";
    EXPECT_EQ(header.m_pDefNode, pDef);
    EXPECT_EQ(pDef->GetChunkHeader(), &header);
    EXPECT_EQ(m_App.m_RegisteredDefs, (std::vector<OvDefNode*>{pDef}));

    OvDefNode* pLast = m_pTemplates->m_pDefNodes;
    while (pLast && pLast->m_pNextDef)
        pLast = pLast->m_pNextDef;
    EXPECT_EQ(pLast, pDef);

    // Its instances are named from the template name, as any template's.
    MakeDef<TplSourceDef>(m_pSources, "Crate");
    OvSgNode* pInstance = Keep(pDef->CreateInstance(0, nullptr, nullptr, 0));
    ASSERT_NE(pInstance, nullptr);
    EXPECT_EQ(NameOf(pInstance), "CrateTemplate:0");
    // The header is a local and is gone before TearDown releases the definition, so the definition
    // must not go on pointing to it. Its registration with the application is undone for the same
    // reason: to leave no link to it behind.
    pDef->SetChunkHeader(nullptr);
    m_App.UnregisterDefNode(pDef);
}

TEST_F(OvTemplateTest, TemplatesThatReachThemselvesGiveNoInstance)
{
    // The id of a template class makes the lookup search the template manager, so templates can be
    // sources of templates.
    const OvClassId cTemplates = OvMakeClassId("OTED");
    MakeDef<TplSourceDef>(m_pSources, "Door");

    // Named after itself.
    OvDefTemplateNode* pSelf = MakeTemplate("Loop", OV_TEMPLATE_DUPLICATE_MODE, "Loop", cTemplates);
    EXPECT_EQ(pSelf->CreateInstance(0, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(pSelf->m_pTemplateSource, nullptr) << "a template never holds itself";

    // Two templates naming each other.
    OvDefTemplateNode* pA = MakeTemplate("TplA", OV_TEMPLATE_DUPLICATE_MODE, "TplB", cTemplates);
    OvDefTemplateNode* pB = MakeTemplate("TplB", OV_TEMPLATE_DUPLICATE_MODE, "TplA", cTemplates);
    // TplA finds and caches TplB, whose call finds and caches TplA and asks it for an instance
    // while it is still busy with the first request. That inner call gives null, and the null
    // passes back through both.
    EXPECT_EQ(pA->CreateInstance(0, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(pB->CreateInstance(0, nullptr, nullptr, 0), nullptr);
    // Each of the two now holds a reference to the other, a cycle that releasing the test's own
    // references would not free. The pointer is cleared before the release, so the template cannot
    // drop the same reference a second time.
    for (OvDefTemplateNode* pTemplate : {pA, pB})
    {
        OvNodeBase* pSource = pTemplate->m_pTemplateSource;
        pTemplate->m_pTemplateSource = nullptr;
        OvNodeBase::Release(pSource);
    }

    // A child template whose source is its parent template: the parent's
    // instance is made, the child gives none.
    OvDefTemplateNode* pParent = MakeTemplate("Outer", OV_TEMPLATE_DUPLICATE_MODE, "Door");
    pParent->AddChild(MakeTemplate("Inner", OV_TEMPLATE_DUPLICATE_MODE, "Outer", cTemplates));
    OvSgNode* pInstance = Keep(pParent->CreateInstance(0, nullptr, nullptr, 0));
    ASSERT_NE(pInstance, nullptr);
    // Outer gets its instance from Door and then asks its child Inner, whose source is Outer
    // itself, still busy. The child's null is skipped and does not spoil the parent's result.
    EXPECT_EQ(pInstance->GetFirstChild(), nullptr);
    // Once the parent is free again it works as a source.
    OvDefTemplateNode* pUser = MakeTemplate("User", OV_TEMPLATE_DUPLICATE_MODE, "Outer", cTemplates);
    // A chain of two templates, User to Outer to Door, works as long as it does not come back to
    // one in progress. It also shows that the earlier call left no busy mark on Outer.
    EXPECT_NE(Keep(pUser->CreateInstance(0, nullptr, nullptr, 0)), nullptr);
}
