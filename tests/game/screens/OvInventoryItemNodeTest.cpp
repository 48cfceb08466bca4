// The inventory item nodes: their class records and "Name", instances made
// through the application's node factory, and the item name the actor's
// failed add reports.
#include <gtest/gtest.h>

#include <string>

#include "OvInteractableTestFixture.h"
#include "actor/OvSgActorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvMemoryFile.h"
#include "core/OvTestApplication.h"
#include "core/OvXmlDocument.h"
#include "game/OvAdventureGameManager.h"
#include "game/screens/OvDefInventoryItemNode.h"
#include "game/screens/OvSgInventoryItemNode.h"
#include "platform/OvPlayerInputOptions.h"
#include "runtime/OvApp.h"

namespace
{
// An application whose node factory makes nothing.
class EmptyFactoryApp : public OvApp
{
public:
    // Returns null whatever class is asked for, so CreateInstance() meets a failed factory
    // although both item classes are registered.
    OvNodeBase* CreateNodeByClassName(const OvString& className, int bWithRuntimeData) override { return nullptr; }
};

// The adventure-game manager as the item classes' owner, in an application of type A.
template <class A>
class ItemWorld
{
public:
    ItemWorld()
    {
        m_Game.m_uiExtFlags |= Bnf_Static;
        // The old slot is kept before it is overwritten; the destructor puts it back so that later
        // tests do not find a pointer to a destroyed manager.
        m_pSavedSlot = g_pAdventureGameManagerSlot;
        g_pAdventureGameManagerSlot = &m_Game;
        m_Game.AddClass(&OvDefInventoryItemNode::s_Rtti);
        m_Game.AddClass(&OvSgInventoryItemNode::s_Rtti);
        m_Def.m_uiExtFlags |= Bnf_Static;
        // The definition's name becomes the front part of its instances' names, as in "key_def:"
        // followed by a suffix.
        m_Def.SetName("key_def");
        m_App.m_pFirstManager = &m_Game;
    }
    ~ItemWorld()
    {
        m_App.FlushAllDeferredDeletions();   // released instances go before their definition
        // m_App is destroyed after m_Game, so it must stop pointing at the manager before the
        // members go.
        m_App.m_pFirstManager = nullptr;
        g_pAdventureGameManagerSlot = m_pSavedSlot;
    }

    // The order of declaration matters. Members are destroyed in reverse, so m_Def and m_Game go
    // before m_App, and the destructor's body has to finish the deferred deletions while all three
    // still exist.
    A m_App;
    OvAdventureGameManager m_Game;
    OvDefInventoryItemNode m_Def;
    OvNodeBase* m_pSavedSlot = nullptr;
};

class InventoryItemRecordsTest : public ::testing::Test
{
protected:
    // Runs once, before the suite's first test, so that the class records are built and numbered
    // by the time parents and ids are compared.
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
};
}  // namespace

TEST_F(InventoryItemRecordsTest, RecordsResolveWithTheirIdsParentsIconAndName)
{
    struct Row
    {
        OV_RTTI* pRecord;
        const char* pcParent;
        OvClassId cId;
        // The attribute names expected directly below the record's root, in order; an empty list
        // means the class adds none there.
        std::vector<std::string> attributes;
    };
    const Row rows[] = {{&OvDefInventoryItemNode::s_Rtti, "OvDefNode", OvMakeClassId("OIID"), {}},
                        {&OvSgInventoryItemNode::s_Rtti, "OvSgNode", OvMakeClassId("OIIS"), {"Name"}}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pRecord->GetName());
        // A fatal check, because the next line goes through the parent pointer.
        ASSERT_NE(row.pRecord->GetParent(), nullptr);
        EXPECT_STREQ(row.pRecord->GetParent()->GetName(), row.pcParent);
        EXPECT_EQ(row.pRecord->GetClassId(), row.cId);
        EXPECT_EQ(row.pRecord->GetManagerSlot(), &g_pAdventureGameManagerSlot);
        EXPECT_STREQ(row.pRecord->m_pcIcon, "Icons/OvInventoryItem.bmp");
        EXPECT_EQ(OV_RTTI::IsKindOf(row.pRecord, row.pRecord->GetParent()), 1);
        // The whole list is compared, so an extra, missing or reordered attribute fails as well as
        // a renamed one.
        std::vector<std::string> names;
        for (int32_t i = 0; i < row.pRecord->m_RootAttribute.GetChildCount(); ++i)
            names.push_back(row.pRecord->m_RootAttribute.GetChild(i)->m_Name.GetCString());
        EXPECT_EQ(names, row.attributes);
    }
}

TEST_F(InventoryItemRecordsTest, NameSurvivesTheAttributeXml)
{
    OvSgInventoryItemNode item;
    item.m_uiExtFlags |= Bnf_Static;
    EXPECT_TRUE(item.GetItemName().IsEmpty());
    item.Name = "KEYCARD_RED";
    OvAttribute tree;
    tree.SetName("Node");
    // The name travels from the item to an attribute tree, to XML text, to a parsed document and
    // into a second node, so a loss at any of these steps shows in the last check.
    item.WriteAttributes(&tree, 0);
    OvMemoryFile file;
    ASSERT_EQ(OvAttribute::WriteXml(&tree, &file), 1);
    // Reading uses a new file made from the written text, not the file object that was just
    // written to.
    OvMemoryFile readBack(file.Text());
    OvXmlDocument document;
    ASSERT_EQ(document.Load(&readBack), 1);
    OvSgInventoryItemNode copy;
    copy.m_uiExtFlags |= Bnf_Static;
    copy.ReadAttributes(&document.GetRoot());
    EXPECT_STREQ(copy.GetItemName().GetCString(), "KEYCARD_RED");
}

TEST_F(InventoryItemRecordsTest, CreateInstanceAttachesAFactoryNodeWithAUniqueName)
{
    ItemWorld<OvApp> world;
    OvSgNode* pFirst = world.m_Def.CreateInstance(0, nullptr, nullptr, 0);
    OvSgNode* pSecond = world.m_Def.CreateInstance(0, nullptr, nullptr, 0);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_NE(dynamic_cast<OvSgInventoryItemNode*>(pFirst), nullptr);
    EXPECT_EQ(pFirst->GetDefinition(), &world.m_Def);
    EXPECT_EQ(world.m_Def.GetInstanceCount(), 2u);
    // The names are copied into strings here, so the comparisons below do not depend on the nodes'
    // own storage.
    const std::string first = pFirst->GetNameOrDefault(), second = pSecond->GetNameOrDefault();
    // rfind() with position 0 can match at the very start only, which makes this a "starts with"
    // test; the next check asks for something after the colon.
    EXPECT_EQ(first.rfind("key_def:", 0), 0u) << first;
    EXPECT_GT(first.size(), std::string("key_def:").size());
    EXPECT_NE(first, second);
    OvSgNode* pListed = world.m_Game.FindSgNodeByName(first.c_str());
    EXPECT_EQ(pListed, pFirst) << "listed by its manager";
    // The lookup's result is released separately from the release pFirst gets in the loop below.
    OvNodeBase::Release(pListed);
    for (OvSgNode* p : {pFirst, pSecond})
    {
        // The node leaves the manager's list and the tree before the test lets go of it. The
        // world's destructor then flushes the deletions while the definition still exists.
        world.m_Game.RemoveSgNode(p);
        p->RemoveFromTree(1, 0);
        OvNodeBase::Release(p);
    }
}

TEST_F(InventoryItemRecordsTest, AFactoryThatMakesNothingGivesNullAndAttachesNothing)
{
    ItemWorld<EmptyFactoryApp> world;
    EXPECT_EQ(world.m_Def.CreateInstance(0, nullptr, nullptr, 0), nullptr);
    // A failed creation must not leave the definition counting an instance that was never made.
    EXPECT_EQ(world.m_Def.GetInstanceCount(), 0u);
}

namespace
{
class InventoryItemActorTest : public InteractableFixture
{
};
}  // namespace

TEST_F(InventoryItemActorTest, ItemsWithOneNameGiveOneItemNameAndAFailedAddPrintsIt)
{
    // The two nodes differ in node name but share one item name, so the checks can tell which of
    // the two is reported.
    OvSgInventoryItemNode* pOne = MakeNode<OvSgInventoryItemNode>("medkit_a", m_pRoot);
    OvSgInventoryItemNode* pTwo = MakeNode<OvSgInventoryItemNode>("medkit_b", m_pRoot);
    pOne->Name = "MEDKIT";
    pTwo->Name = "MEDKIT";
    EXPECT_STREQ(m_pGame->GetInventoryItemName(pOne), m_pGame->GetInventoryItemName(pTwo));
    EXPECT_STREQ(m_pGame->GetInventoryItemName(pTwo), "MEDKIT");
    EXPECT_STREQ(m_pGame->GetInventoryItemName(m_pRoot), "") << "not an item";

    OvSgActorNode* pActor = MakeGameActor("rovan", OvVector3());
    EXPECT_EQ(pActor->AddInventoryItem(pTwo), 0) << "no inventory yet";
    // The printed lines are joined into one string, so the message is found even if it was printed
    // in several pieces.
    const std::string lines = [&] {
        std::string text;
        for (const std::string& line : Lines())
            text += line;
        return text;
    }();
    // The item's Name stands in quotes and the node's own name in brackets, here MEDKIT and
    // medkit_b.
    EXPECT_NE(lines.find("Unable to add inventory item \"MEDKIT\" (medkit_b); have you added the item with the item "
                         "editor?"),
              std::string::npos)
        << lines;
}
