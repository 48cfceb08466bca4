/*
 * Checks how scene objects are sized, built, listed for drawing and destroyed. A scene's objects
 * are built in an arena whose size is worked out from the roots and their children, so the tests
 * hold that size against the room really used, with missing, unknown, shared and cyclic entries
 * among them. Later tests show, hide and play objects and read the draw lists, where membership
 * follows both visibility and alpha.
 */
#include <gtest/gtest.h>

#include "UiSceneTestSupport.h"

using namespace uitest;

namespace
{
using ObjectManagerTest = UiSceneTest;

OvUiObject Group(uint32_t uiId, std::vector<uint32_t> children, const char* pcTrack = "T")
{
    OvUiObject group = Object(uiId, "GROP", pcTrack);
    group.m_Children = std::move(children);
    return group;
}

OvUiKey Faded(uint32_t uiFrame, uint8_t ucAlpha, const char* pcLabel)
{
    OvUiKey key = Key(uiFrame, pcLabel);
    key.m_aucColour[3] = ucAlpha;
    return key;
}
}  // namespace

TEST_F(ObjectManagerTest, ArenasFitExactlyAndMissingOrUnknownEntriesBuildNothing)
{
    OvUiObject unknown = Object(30, "ZZZZ", "T");
    Load({Track("T", {Key(0)}), Track("Q", {Key(0)}, 56)},
         {Group(1, {2, 5, 99}), Group(2, {3, 4}), Object(3, "GORD", "Q"), Object(4, "HELP", "T"),
          Object(5, "GNRC", "Q"), unknown, Object(31, "MSGB", "T"), Object(32, "PART", "T"), Object(33, "SCIS", "T"),
          Object(34, "TEXT", "T"), Object(35, "TXTR", "T")},
         {Scene(1, {1, 98, 30}), Scene(2, {31, 32, 33, 34, 35})});
    ObjectManager& objects = ObjectManager::Get();
    UiPackage* pPackage = m_Packages[0];
    // Id 98 has no entry in the package and 30 has a type that is not known. Both take no room,
    // and neither stops the rest of the scene from being built.
    EXPECT_EQ(objects.GetObjectSize(98, pPackage), 0u);
    EXPECT_EQ(objects.GetObjectSize(30, pPackage), 0u);
    EXPECT_EQ(objects.GetObjectSize(3, pPackage), UiStorageSizeOf<CGouraudObject>());
    EXPECT_EQ(objects.GetObjectSize(2, pPackage),
              CGroupObject::StorageFor(2) + UiStorageSizeOf<CGouraudObject>() + UiStorageSizeOf<CMarkerObject>());

    for (uint32_t uiScene : {1u, 2u})
    {
        ASSERT_TRUE(m_Scenes.ActivateScene(uiScene, false, 0));
        const CSceneEntry* pScene = m_Scenes.FindScene(uiScene);
        EXPECT_EQ(m_Scenes.GetLastArenaUse(), pScene->m_uiArenaSize) << uiScene;
    }
    EXPECT_EQ(Find(98), nullptr);
    EXPECT_EQ(Find(30), nullptr);
    EXPECT_EQ(m_Scenes.FindScene(1)->m_Roots[1].m_pObject, nullptr);
    EXPECT_EQ(static_cast<CGroupObject*>(Find(1))->GetChild(2), nullptr);
    EXPECT_EQ(ObjectManager::Get().FindTextObject(34), Find(34));
    EXPECT_EQ(ObjectManager::Get().FindTextureObject(35), Find(35));

    // Without an open arena nothing is built.
    objects.CreateObject(3, pPackage);
    EXPECT_EQ(objects.GetCursor(), nullptr);

    // Destroying a group takes its subtree along: 4 goes because it is a child of 2, which is a
    // child of 1.
    objects.DestroyObject(1);
    EXPECT_EQ(Find(1), nullptr);
    EXPECT_EQ(Find(4), nullptr);
    objects.DestroyObject(1);   // nothing the second time
    m_Scenes.DeactivateScene(1);
}

TEST_F(ObjectManagerTest, DuplicateIdsAndCyclicGroupsBuildEachObjectOnce)
{
    // 3 is both a child of group 1 and a root; group 10 and 11 name each other.
    Load({Track("T", {Key(0)}), Track("Q", {Key(0)}, 56)},
         {Group(1, {3}), Object(3, "GORD", "Q"), Group(10, {11}), Group(11, {10, 3})},
         {Scene(1, {1, 3, 10})});
    // The way back from 11 to 10 adds no object to the size, yet 11 still keeps a slot for it,
    // hence StorageFor(2).
    EXPECT_EQ(ObjectManager::Get().GetObjectSize(10, m_Packages[0]),
              CGroupObject::StorageFor(1) + CGroupObject::StorageFor(2) + UiStorageSizeOf<CGouraudObject>());
    ASSERT_TRUE(m_Scenes.ActivateScene(1, false, 0));
    CObjectEntry* pShared = Find(3);
    ASSERT_NE(pShared, nullptr);
    EXPECT_EQ(m_Scenes.FindScene(1)->m_Roots[1].m_pObject, pShared);
    EXPECT_EQ(pShared->m_pParent, Find(1));   // the first group keeps it
    m_Scenes.ShowScene(1, true);
    EXPECT_TRUE(pShared->m_bInDrawList);
    auto* pInner = static_cast<CGroupObject*>(Find(11));
    ASSERT_NE(pInner, nullptr);
    EXPECT_EQ(pInner->GetChild(0), nullptr);   // cut: it leads back to its ancestor
    EXPECT_EQ(pInner->m_pParent, Find(10));
    // Just an upper bound is checked here. Object 3 is reached through group 1, as a root and
    // through group 11, but is built once, so the size may count it more often than it uses room.
    EXPECT_LE(m_Scenes.GetLastArenaUse(), m_Scenes.FindScene(1)->m_uiArenaSize);
    m_Scenes.DeactivateScene(1);
    EXPECT_EQ(ObjectManager::Get().GetRoot(), nullptr);
}

TEST_F(ObjectManagerTest, DrawListsOrderByPriorityDepthAndIdAndFollowVisibility)
{
    OvUiObject hidden = Group(50, {51});
    // Objects 9, 3 and 5 share priority 7 and come out by id, not in scene order. Priority 300
    // comes before 7 in the first list, while 301 already belongs to the second.
    Load({Track("Q", {Key(0)}, 56), Track("T", {Key(0)}),
          Track("Fade", {Faded(0, 255, "A"), Faded(3, 0, "B"), Faded(6, 128, "C")}, 56)},
         {Object(9, "GORD", "Q", 7), Object(3, "GORD", "Q", 7), Object(5, "GORD", "Q", 7), Object(20, "GORD", "Q", 300),
          Object(21, "GORD", "Q", 301), hidden, Object(51, "GORD", "Q"), Object(60, "GORD", "Fade"),
          Object(61, "GORD", "Fade")},
         {Scene(1, {9, 3, 5, 20, 21, 50, 60, 61})});
    ASSERT_TRUE(m_Scenes.ActivateScene(1, false, 0));
    EXPECT_TRUE(DrawList(0).empty());   // activated hidden
    m_Scenes.ShowScene(1, true);
    EXPECT_EQ(DrawList(0), (std::vector<uint32_t>{20, 3, 5, 9, 51, 60, 61}));
    EXPECT_EQ(DrawList(1), (std::vector<uint32_t>{21}));

    // Show(true) under a hidden parent leaves a hidden object hidden and out.
    m_Scenes.HideObject(50, false);
    m_Scenes.HideObject(51, false);
    CObjectEntry* pChild = Find(51);
    EXPECT_FALSE(pChild->m_bVisible);
    EXPECT_FALSE(pChild->m_bInDrawList);
    // True is returned because the object exists, not because it became visible. The second
    // argument makes the call respect the hidden parent; with false below, the child is shown
    // although group 50 stays hidden.
    EXPECT_TRUE(m_Scenes.ShowObject(51, true));
    EXPECT_FALSE(pChild->m_bVisible);
    EXPECT_FALSE(pChild->m_bInDrawList);
    EXPECT_TRUE(m_Scenes.ShowObject(51, false));
    EXPECT_TRUE(pChild->m_bVisible);
    EXPECT_TRUE(pChild->m_bInDrawList);
    EXPECT_FALSE(m_Scenes.ShowObject(999, false));

    // A pass ending at alpha 0 leaves both lists in its last tick; one ending above 0 stays drawn.
    ASSERT_TRUE(m_Scenes.PlayObjectLabels(60, OvUiId("A"), OvUiId("B"), 0, false));
    // This pass also crosses alpha 0, at frame 3, but ends at 128 on frame 6, and it is the alpha
    // at the end that decides whether the object stays listed.
    ASSERT_TRUE(m_Scenes.PlayObjectLabels(61, OvUiId("A"), OvUiId("C"), 0, false));
    Ticks(3);
    EXPECT_FALSE(g_abUiDrawDirty[0] || g_abUiDrawDirty[1]);   // equal key depths
    CObjectEntry* pGone = Find(60);
    EXPECT_FALSE(pGone->m_bInDrawList);
    EXPECT_FALSE(pGone->m_bInUpdateList);
    Ticks(3);
    EXPECT_TRUE(Find(61)->m_bInDrawList);
    EXPECT_FALSE(Find(61)->m_bInUpdateList);

    // EditRenderState puts it back, dirty.
    pGone->m_bDirty = false;
    KeyFrame* pState = m_Scenes.EditObjectRenderState(60);
    ASSERT_EQ(pState, &pGone->m_State);
    EXPECT_TRUE(pGone->m_bInDrawList);
    EXPECT_TRUE(pGone->m_bDirty);
    EXPECT_EQ(m_Scenes.EditObjectRenderState(999), nullptr);
}

TEST_F(ObjectManagerTest, AnEntryWithoutATrackNeverDrawsAndCannotPlay)
{
    // The track name matches nothing in the package. The object is still built and can be found,
    // but its alpha is 0 and play and seek are refused.
    Load({}, {Object(1, "GORD", "Missing")}, {Scene(1, {1})});
    ASSERT_TRUE(m_Scenes.ActivateScene(1, true, 0));
    m_Scenes.ShowScene(1, true);
    CObjectEntry* p = Find(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_State.m_ucAlpha, 0);
    EXPECT_EQ(p->m_usDrawSwitch, 0);
    EXPECT_FALSE(p->Draw());
    EXPECT_FALSE(m_Scenes.PlayObjectLabels(1, 0, 0, 0, false));
    EXPECT_FALSE(m_Scenes.SeekObjectBetweenLabels(1, 0, 0, 0.5f));
}
