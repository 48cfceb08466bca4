// Editor menus: numbering in creation order, the message words of entries,
// freeing trees exactly once and registration rules.
#include "core/OvMenu.h"

#include <gtest/gtest.h>

#include "core/OvClassId.h"
#include "core/OvMessage.h"

TEST(OvMenuTest, EntriesAreNumberedInCreationOrderFromTheRoot)
{
    OvMenu menu;
    // The root took id 0 when the menu was built, so this entry gets 1. After the label come flag,
    // kind, message id, parameter and user data.
    OvMenuEntry* pSub = AddMenuEntry(menu.GetRoot(), "World Fx", 0, 0, 0, 0, 0);
    OvMenuEntry* pFirst = AddMenuEntry(pSub, "Add Lightning Node", 1, 1, 1, OvMakeClassId("OLNG"), 7);
    OvMenuEntry* pSecond = AddMenuEntry(pSub, "Add File to Project...", 0, 7, 22, 0, 0);

    EXPECT_EQ(menu.GetRoot()->m_iId, 0);
    EXPECT_EQ(pSub->m_iId, 1);
    EXPECT_EQ(pFirst->m_iId, 2);
    EXPECT_EQ(pSecond->m_iId, 3);
    ASSERT_EQ(menu.GetEntryCount(), 4);
    // The id doubles as the index for GetEntry, whatever the depth of the entry in the tree.
    EXPECT_EQ(menu.GetEntry(3), pSecond);
    EXPECT_EQ(pFirst->m_pParent, pSub);
    EXPECT_EQ(pFirst->m_pMenu, &menu);
    ASSERT_EQ(pSub->GetChildCount(), 2);
    EXPECT_EQ(pSub->GetChild(0), pFirst);
    EXPECT_STREQ(pFirst->m_Label.GetCString(), "Add Lightning Node");
    EXPECT_EQ(pFirst->m_uiUserData, 7u);

    // Item: flag 1, id 1, kind 1 gives command word 3; a submenu carries zeros.
    EXPECT_EQ(pFirst->m_pMessage->m_uiCommand, 3);
    EXPECT_EQ(pFirst->m_pMessage->m_uiKind, 1);
    EXPECT_EQ(pFirst->m_pMessage->m_uiParam, OvMakeClassId("OLNG"));
    EXPECT_EQ(pFirst->m_pMessage->m_pTarget, nullptr);
    EXPECT_EQ(pFirst->m_pMessage->m_pHandler, nullptr);
    EXPECT_EQ(pSub->m_pMessage->m_uiCommand, 0);
    EXPECT_EQ(pSub->m_pMessage->m_uiKind, 0);
    // The id is read back out of the command word, here 22 * 2 + 0 = 44.
    EXPECT_EQ(pSecond->m_pMessage->GetId(), 22);
    EXPECT_EQ(pSecond->m_pMessage->m_uiKind, 7);
}

// The 16-bit command word is (flag & 1) + 2 * (id % 32768): bit 0 holds the flag, and the 15 bits
// above it hold the id.
TEST(OvMenuTest, CommandWordKeepsFlagBitAndIdModulo32768)
{
    struct Case
    {
        uint32_t uiFlag;
        uint32_t uiId;
        uint16_t uiCommand;
    };
    // Id 32769 wraps to 1, so with the flag set the word is 3. Flag 3 keeps only its low bit, and
    // 70000 wraps to 4464, giving 1 + 8928 = 8929.
    const Case aCases[] = {
        {0, 0, 0}, {1, 0, 1}, {1, 1, 3}, {0, 32767, 0xFFFE}, {1, 32767, 0xFFFF},
        {0, 32768, 0}, {1, 32769, 3}, {3, 70000, uint16_t(1 + 2 * (70000 % 32768))},
    };
    OvMenu menu;
    for (const Case& c : aCases)
    {
        OvMenuEntry* pEntry = AddMenuEntry(menu.GetRoot(), "x", c.uiFlag, 4, c.uiId, 0, 0);
        EXPECT_EQ(pEntry->m_pMessage->m_uiCommand, c.uiCommand) << c.uiFlag << " " << c.uiId;
        EXPECT_EQ(pEntry->m_pMessage->GetId(), c.uiId % 32768);
    }
}

TEST(OvMenuTest, ClearFreesEveryNestedEntryOnce)
{
    // The live count is shared by the whole class, so the test measures differences from this
    // starting value.
    const int32_t iBefore = OvMenuEntry::GetLiveCount();
    {
        OvMenu menu;
        OvMenuEntry* pA = AddMenuEntry(menu.GetRoot(), "A", 0, 0, 0, 0, 0);
        OvMenuEntry* pB = AddMenuEntry(pA, "B", 0, 0, 0, 0, 0);
        AddMenuEntry(pB, "C", 1, 1, 1, 0, 0);
        AddMenuEntry(pB, "D", 1, 1, 1, 0, 0);
        AddMenuEntry(menu.GetRoot(), "E", 0, 0, 0, 0, 0);
        // Five added entries plus the menu's own root.
        EXPECT_EQ(OvMenuEntry::GetLiveCount() - iBefore, 6);

        menu.GetRoot()->Clear();
        EXPECT_EQ(OvMenuEntry::GetLiveCount() - iBefore, 1);  // the root is held by value
        EXPECT_EQ(menu.GetRoot()->GetChildCount(), 0);
        // Clear gives back the child array's storage as well as the children.
        EXPECT_EQ(menu.GetRoot()->m_Children.m_uiCapacity, 0u);
        EXPECT_EQ(menu.GetEntry(1), nullptr);  // the index no longer points at freed entries
        // Runs on an already cleared menu, and the menu then goes out of scope. The final count
        // would fall below iBefore if an entry were counted out twice.
        menu.Destroy();
    }
    EXPECT_EQ(OvMenuEntry::GetLiveCount(), iBefore);
}

TEST(OvMenuTest, RegisterKeepsTheFirstMenuAndId)
{
    OvMenu menu;
    OvMenu other;
    OvMenuEntry entry;
    // A null menu is ignored and the entry keeps its unnumbered id, so it can still be registered
    // later.
    entry.Register(nullptr);
    EXPECT_EQ(entry.m_iId, -1);
    entry.Register(&menu);
    // Id 0 belongs to the menu's root, so the first entry registered by hand gets 1.
    EXPECT_EQ(entry.m_iId, 1);
    entry.Register(&menu);
    // Neither repeat changes anything: menu still holds two entries and other holds just its root.
    entry.Register(&other);
    EXPECT_EQ(entry.m_iId, 1);
    EXPECT_EQ(entry.m_pMenu, &menu);
    EXPECT_EQ(menu.GetEntryCount(), 2);
    EXPECT_EQ(other.GetEntryCount(), 1);

    // Under a parent without a menu an entry stays unnumbered.
    OvMenuEntry loose;
    OvMenuEntry* pChild = AddMenuEntry(&loose, "Loose", 0, 0, 0, 0, 0);
    EXPECT_EQ(pChild->m_iId, -1);
    // A null parent creates no entry.
    EXPECT_EQ(AddMenuEntry(nullptr, "None", 0, 0, 0, 0, 0), nullptr);
}
