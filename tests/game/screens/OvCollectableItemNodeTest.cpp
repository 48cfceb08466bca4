// The collectable item nodes: their class records, instances made through the
// application's node factory, and the script search that finds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvTestApplication.h"
#include "game/OvAdventureGameManager.h"
#include "game/screens/OvDefCollectableItemNode.h"
#include "game/screens/OvSgCollectableItemNode.h"
#include "platform/OvPlayerInputOptions.h"
#include "runtime/OvApp.h"
#include "script/OvLuaNodeMethods.h"

namespace
{
// Builds and numbers the class records once for the whole suite, before its first test, since the
// tests look classes up by record, id and name.
class CollectableItemTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
};
}  // namespace

TEST_F(CollectableItemTest, RecordsResolveWithTheirIdsParentsIconAndName)
{
    struct Row
    {
        OV_RTTI* pRecord;
        const char* pcParent;
        OvClassId cId;
        std::vector<std::string> attributes;
    };
    const Row rows[] = {{&OvDefCollectableItemNode::s_Rtti, "OvDefNode", OvMakeClassId("OCID"), {}},
                        {&OvSgCollectableItemNode::s_Rtti, "OvSgNode", OvMakeClassId("OCIS"), {"Name"}}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pRecord->GetName());
        ASSERT_NE(row.pRecord->GetParent(), nullptr);
        EXPECT_STREQ(row.pRecord->GetParent()->GetName(), row.pcParent);
        EXPECT_EQ(row.pRecord->GetClassId(), row.cId);
        int32_t iSameId = 0;
        for (OV_RTTI* pOther = OV_RTTI::GetFirstClass(); pOther; pOther = OV_RTTI::GetNextClass(pOther))
            iSameId += pOther->GetClassId() == row.cId ? 1 : 0;
        EXPECT_EQ(iSameId, 1) << "the id is unique";
        // The address of the slot is compared, not the manager in it, so the check holds with no
        // manager set.
        EXPECT_EQ(row.pRecord->GetManagerSlot(), &g_pAdventureGameManagerSlot);
        EXPECT_STREQ(row.pRecord->m_pcIcon, "Icons/OvCollectableItem.bmp");
        std::vector<std::string> names;
        for (int32_t i = 0; i < row.pRecord->m_RootAttribute.GetChildCount(); ++i)
            names.push_back(row.pRecord->m_RootAttribute.GetChild(i)->m_Name.GetCString());
        EXPECT_EQ(names, row.attributes);
    }
}

TEST_F(CollectableItemTest, CreateInstanceMakesAFactoryNodeTheSiblingSearchFinds)
{
    OvApp app;
    OvAdventureGameManager game;
    // Game, definition and box live on the stack and carry Bnf_Static; the sibling is made with
    // new and counted instead. The game is put in the global slot and told of both classes before
    // CreateInstance is called.
    game.m_uiExtFlags |= Bnf_Static;
    OvNodeBase* pSavedSlot = g_pAdventureGameManagerSlot;
    g_pAdventureGameManagerSlot = &game;
    game.AddClass(&OvDefCollectableItemNode::s_Rtti);
    game.AddClass(&OvSgCollectableItemNode::s_Rtti);
    app.m_pFirstManager = &game;
    OvDefCollectableItemNode def;
    def.m_uiExtFlags |= Bnf_Static;
    def.SetName("card_def");
    OvSgNode box;
    box.m_uiExtFlags |= Bnf_Static;
    auto* pSibling = new OvSgNode;
    pSibling->AddRef();
    box.AddChild(pSibling);

    OvSgNode* pItem = def.CreateInstance(0, nullptr, &box, 0);
    ASSERT_NE(dynamic_cast<OvSgCollectableItemNode*>(pItem), nullptr);
    EXPECT_EQ(pItem->GetDefinition(), &def);
    EXPECT_EQ(std::string(pItem->GetNameOrDefault()).rfind("card_def:", 0), 0u);
    // The search starts from the sibling and goes by class name, so it proves that the new item
    // was placed where a script on a neighbouring node can reach it.
    EXPECT_EQ(LuaFindRelativeOfClass(pSibling, "OvSgCollectableItemNode"), pItem);

    // The item leaves the manager and the tree before its reference is given back, and deferred
    // deletions are flushed while app and game are still joined. The global slot is restored at
    // the end, or it would keep the address of a game that no longer exists.
    game.RemoveSgNode(pItem);
    pItem->RemoveFromTree(1, 0);
    OvNodeBase::Release(pItem);
    pSibling->RemoveFromTree(1, 0);
    OvNodeBase::Release(pSibling);
    app.FlushAllDeferredDeletions();
    app.m_pFirstManager = nullptr;
    g_pAdventureGameManagerSlot = pSavedSlot;
}
