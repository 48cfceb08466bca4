// Each actor's four slots, their save form, and the inventory manager's item
// table and its control of the active wheel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvInventoryTestFixture.h"
#include "core/OvStringIdHash.h"
#include "core/OvXmlDocument.h"
#include "game/OvTypedAttributes.h"
#include "script/OvLuaScriptManager.h"

using Names = std::vector<std::string>;

// One actor runs through every row. A row fills the slots by name, does one add or remove through
// the actor, and compares the slots, where "-" stands for an empty one. Held items stay packed at
// the front: taking MAP out of KEY, MAP, GEM moves GEM from slot 2 to slot 1. With two KEYs held,
// only the first goes.
TEST_F(InventoryTest, SlotOperationsKeepHeldItemsInTheFirstSlots)
{
    struct Case
    {
        const char* m_pcWhat;
        Names m_Before;
        const char* m_pcOperation;   // "add", "remove"
        const char* m_pcItem;
        Names m_After;
        // For an add, whether the call returned nonzero; for a remove, its return value, which is
        // false in each remove row, also where an item did leave the slots. It can't be read as
        // "something was removed".
        bool m_bResult;
    };
    const std::vector<Case> cases = {
        {"add to empty", {}, "add", "KEY", {"KEY", "-", "-", "-"}, true},
        {"a fifth add", {"KEY", "MAP", "GEM", "COIN"}, "add", "ROPE", {"KEY", "MAP", "GEM", "COIN"}, false},
        {"an ID not in the table", {"KEY"}, "add", "LAMP", {"KEY", "-", "-", "-"}, false},
        {"one item twice", {"KEY"}, "add", "KEY", {"KEY", "KEY", "-", "-"}, true},
        {"remove slot 1 of three", {"KEY", "MAP", "GEM"}, "remove", "MAP", {"KEY", "GEM", "-", "-"}, false},
        {"remove the first of two equal", {"KEY", "MAP", "KEY"}, "remove", "KEY", {"MAP", "KEY", "-", "-"}, false},
        {"remove an item not held", {"KEY", "MAP"}, "remove", "GEM", {"KEY", "MAP", "-", "-"}, false},
    };
    OvSgActorNode* pActor = MakeCarrier("guard", nullptr);
    OvAdventureGame_Inventory& rInventory = *Inv(pActor);
    for (const Case& c : cases)
    {
        // The actor is shared by the rows, so the slots are emptied before the next row's items go
        // in; leftovers would shift its items or use up the four slots.
        rInventory.Clear();
        for (const std::string& id : c.m_Before)
            ASSERT_TRUE(rInventory.AddItemByName(id.c_str())) << c.m_pcWhat;
        OvSgInventoryItemNode* pItem = Item(c.m_pcItem);
        const bool bResult = std::string(c.m_pcOperation) == "add" ? pActor->AddInventoryItem(pItem) != 0
                                                                   : pActor->RemoveInventoryItem(pItem);
        EXPECT_EQ(bResult, c.m_bResult) << c.m_pcWhat;
        EXPECT_EQ(Slots(rInventory), c.m_After) << c.m_pcWhat;
    }
    rInventory.Clear();
    EXPECT_TRUE(rInventory.IsEmpty());
}

TEST_F(InventoryTest, AFailedAddIsReportedWithTheItemsNameAndNode)
{
    OvSgActorNode* pActor = MakeCarrier("guard", nullptr);
    OvLuaScriptManager* pScripts = OvLuaScriptManager::Get();
    ASSERT_NE(pScripts, nullptr);
    EXPECT_EQ(pActor->AddInventoryItem(Item("LAMP")), 0);
    std::string lines;
    // The first three message lines are joined with "|" between them, so the text may stand in any
    // of the three but has to be whole within one.
    for (int i = 0; i < 3; ++i)
        lines += std::string(pScripts->GetMessageLine(i).GetCString()) + "|";
    EXPECT_NE(lines.find("Unable to add inventory item \"LAMP\" (item_LAMP); have you added the item with the item "
                         "editor?"),
              std::string::npos)
        << lines;
}

// Item is called again for the question, so a comparison of node pointers would fail here; the
// match goes by Name. The slot itself keeps the title, description and image of the item's row as
// string hashes.
TEST_F(InventoryTest, HasItemMatchesByNameAndRowsKeepTheirFields)
{
    OvSgActorNode* pActor = MakeCarrier("guard", nullptr);
    ASSERT_TRUE(pActor->AddInventoryItem(Item("GEM")));
    EXPECT_TRUE(pActor->IsInventoryItem(Item("GEM"))) << "another node of the same Name";
    EXPECT_FALSE(pActor->IsInventoryItem(Item("KEY")));
    const OvInventoryItemData& rSlot = Inv(pActor)->m_aSlots[0];
    EXPECT_EQ(rSlot.TitleHash, StringIdHash("GEM_NAME"));
    EXPECT_EQ(rSlot.DescriptionHash, StringIdHash("GEM_DESC"));
    EXPECT_EQ(rSlot.ImageHash, StringIdHash("gem.tga"));
}

// Episode and act choose the file. Episode 2, act 3 reads Episode2_Act3.ECO under Data/Episode_2,
// while episode 0 reads from Data/Prototype instead of a numbered folder. Each load replaces the
// table whole, and a load that fails leaves it empty, so no rows of an earlier act stay behind.
TEST_F(InventoryTest, TheItemTableIsTheCurrentActsFileAndLookupsFindTheFirstRow)
{
    WriteItemTable("Data/Episode_2/VelaTool/Inventory/Episode2_Act3.ECO",
                   {{"KEY", "FIRST", "D", "a.tga"}, {"KEY", "SECOND", "D", "b.tga"}});
    WriteItemTable("Data/Prototype/VelaTool/Inventory/Episode0_Act2.ECO", {{"PROTO", "P", "D", "p.tga"}});
    m_pGame->m_iEpisode = 2;
    m_pGame->m_iAct = 3;
    // The application's act load reaches the manager by its name.
    ASSERT_STREQ(m_pInventory->GetName(), OV_INVENTORY_MANAGER_NAME);
    WithFiles([this] { dynamic_cast<OvItemTableInterface*>(m_pInventory.get())->LoadItemTable(); });
    ASSERT_EQ(m_pInventory->GetItemTable().size(), 2u) << "two rows with one ID";
    EXPECT_EQ(m_pInventory->FindItem("KEY")->TitleHash, StringIdHash("FIRST"));
    EXPECT_EQ(m_pInventory->GetItemTable()[0].m_bHeld, 0);

    m_pGame->m_iEpisode = 0;
    m_pGame->m_iAct = 2;
    EXPECT_TRUE(ReadTable());
    EXPECT_NE(m_pInventory->FindItem("PROTO"), nullptr);
    EXPECT_EQ(m_pInventory->FindItem("KEY"), nullptr) << "nothing of the last table";

    m_pGame->m_iAct = 1;
    EXPECT_FALSE(ReadTable()) << "no file";
    EXPECT_TRUE(m_pInventory->GetItemTable().empty());
    WriteItemTable("Data/Prototype/VelaTool/Inventory/Episode0_Act1.ECO", {});
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before ReadTable opens it. It replaces the table just written, and its Type is Collectables
    // where an item table has Inventory, which is why the file is refused.
    std::ofstream("Data/Prototype/VelaTool/Inventory/Episode0_Act1.ECO")
        << "<Editor>CollectablesEditor<Type>Collectables</Type><Collectables><Collectable><ID>X</ID>"
           "</Collectable></Collectables></Editor>";
    EXPECT_FALSE(ReadTable()) << "a card file";
    EXPECT_TRUE(m_pInventory->GetItemTable().empty());
}

// Names are compared exactly as written and by position, so renaming or reordering a declaration
// fails here even when the default stays the same.
TEST_F(InventoryTest, TheManagersAttributesAreDeclaredInOrderWithTheirDefaults)
{
    OvAttribute root;
    m_pInventory->DeclareAttributes(&root, nullptr);
    ASSERT_EQ(root.GetChildCount(), 4);
    EXPECT_TRUE(root.GetChild(0)->IsNamed("ForceInventryOn"));
    EXPECT_TRUE(root.GetChild(1)->IsNamed("m_fCurrRadius_L0"));
    EXPECT_TRUE(root.GetChild(2)->IsNamed("m_fItemOutterRadius_L0"));
    EXPECT_TRUE(root.GetChild(3)->IsNamed("m_fItemInnerRadius_L0"));
    EXPECT_EQ(m_pInventory->m_fCurrRadius_L0, 240.0f);
    EXPECT_EQ(m_pInventory->m_fItemOutterRadius_L0, 50.0f);
    EXPECT_EQ(m_pInventory->m_fItemInnerRadius_L0, 40.0f);
    EXPECT_EQ(m_pInventory->m_iPriority, 200);
}

// --- Save form ---------------------------------------------------------------------------------------

namespace
{
// Adds a child that is only a container: type NONE, no value pointer and an offset of -1, so it
// holds nothing but its own children.
OvAttribute* Group(OvAttribute* pParent, const char* pcName)
{
    OvAttribute* pGroup = pParent->AddAttribute(pcName, MakeAttributeType(ATTR_TYPE_NONE), nullptr, -1);
    pGroup->m_pValue = nullptr;
    pGroup->m_iOffset = -1;
    return pGroup;
}

// An "Inventory" group: "ActorName", then an "InventoryItem" per ID ("" adds a
// child without "ItemTxt", "*" a child of another name).
void FillGroup(OvAttribute* pGroup, const char* pcActor, const Names& items)
{
    ::WriteAttributes(pGroup, {{"ActorName", "s", &pcActor}});
    for (const std::string& id : items)
    {
        OvAttribute* pItem = Group(pGroup, id == "*" ? "Other" : "InventoryItem");
        OvString text = id.c_str();
        if (!id.empty() && id != "*")
            ::WriteAttributes(pItem, {{"ItemTxt", "OvS", &text}});
    }
}
}  // namespace

// Items are written in slot order, MAP before KEY as they were added, and the group starts with
// the actor's name, the only thing in it that says whose items they are.
TEST_F(InventoryTest, ACheckpointWritesEachHeldSlotInOrderAfterTheActorsName)
{
    OvSgActorNode* pActor = MakeCarrier("hero", nullptr);
    MakeCarrier("idle", nullptr);
    ASSERT_TRUE(pActor->AddInventoryItem(Item("MAP")));
    ASSERT_TRUE(pActor->AddInventoryItem(Item("KEY")));
    OvXmlDocument document;
    m_pGame->SaveManagerState(&document);
    OvAttribute* pGame = document.GetRoot().FindChild("AdventureGameManager");
    ASSERT_NE(pGame, nullptr);
    std::vector<OvAttribute*> groups;
    for (int32_t i = 0; i < pGame->GetChildCount(); ++i)
        if (pGame->GetChild(i)->IsNamed("Inventory"))
            groups.push_back(pGame->GetChild(i));
    ASSERT_EQ(groups.size(), 1u) << "the empty inventory writes no group";
    OvAttribute* pGroup = groups[0];
    ASSERT_EQ(pGroup->GetChildCount(), 3);
    EXPECT_TRUE(pGroup->GetChild(0)->IsNamed("ActorName"));
    EXPECT_STREQ(pGroup->GetChild(0)->m_Text.GetCString(), "hero");
    Names saved;
    for (int32_t i = 1; i < 3; ++i)
    {
        EXPECT_TRUE(pGroup->GetChild(i)->IsNamed("InventoryItem"));
        OvString id;
        ASSERT_TRUE(::ReadAttributes(pGroup->GetChild(i), {{"ItemTxt", "OvS", &id}}));
        saved.push_back(id.GetCString());
    }
    EXPECT_EQ(saved, (Names{"MAP", "KEY"}));

    // Emptying the slots first makes the load the only source of what is found afterwards.
    pActor->m_Inventory->Clear();
    m_pGame->LoadManagerState(&document);
    EXPECT_EQ(Slots(*Inv(pActor)), (Names{"MAP", "KEY", "-", "-"})) << "restored by the manager";
}

// The child count, with ActorName included, decides first: 1 to 5 children replace what is held,
// while 0 or 6 leave the slots alone. Then the children are taken in turn. An unknown ID or a
// child of another name is passed over, but an InventoryItem without ItemTxt ends the reading, so
// COIN after it is not loaded.
TEST_F(InventoryTest, LoadingAGroupTakesOneToFiveChildrenAndStopsAtAChildWithoutItsText)
{
    struct Case
    {
        const char* m_pcWhat;
        Names m_Children;   // after "ActorName"
        Names m_After;
    };
    const std::vector<Case> cases = {
        {"five children", {"GEM", "COIN", "ROPE", "KEY"}, {"GEM", "COIN", "ROPE", "KEY"}},
        {"six children", {"GEM", "COIN", "KEY", "MAP", "ROPE"}, {"KEY", "MAP", "-", "-"}},
        {"only ActorName", {}, {"-", "-", "-", "-"}},
        {"items missing from the table", {"LAMP", "GEM"}, {"GEM", "-", "-", "-"}},
        {"a child without ItemTxt", {"GEM", "", "COIN"}, {"GEM", "-", "-", "-"}},
        {"a child of another name", {"*", "COIN"}, {"COIN", "-", "-", "-"}},
    };
    OvSgActorNode* pActor = MakeCarrier("hero", nullptr);
    for (const Case& c : cases)
    {
        // KEY and MAP are held before each load, which makes a refused group, with both still
        // there, look different from one that cleared the slots and loaded nothing.
        pActor->m_Inventory->Clear();
        pActor->AddInventoryItem(Item("KEY"));
        pActor->AddInventoryItem(Item("MAP"));
        OvAttribute root;
        OvAttribute* pGroup = Group(&root, "Inventory");
        FillGroup(pGroup, "hero", c.m_Children);
        Inv(pActor)->LoadItems(pGroup);
        EXPECT_EQ(Slots(*Inv(pActor)), c.m_After) << c.m_pcWhat;
    }
    // This check starts from what the last row left, COIN alone; a row added at the end of the
    // table changes the expected slots.
    OvAttribute root;
    Inv(pActor)->LoadItems(Group(&root, "Inventory"));
    EXPECT_EQ(Slots(*Inv(pActor)), (Names{"COIN", "-", "-", "-"})) << "no children: unchanged";
}
