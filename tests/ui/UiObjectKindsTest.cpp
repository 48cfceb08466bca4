#include <gtest/gtest.h>

#include <cmath>

#include "UiSceneTestSupport.h"

using namespace uitest;

namespace
{
using UiObjectKindsTest = UiSceneTest;

OvUiKey Posed(uint32_t uiFrame, const char* pcLabel, float fX, float fY, float fRotation = 0.0f)
{
    OvUiKey key = Key(uiFrame, pcLabel);
    key.m_fX = fX;
    key.m_fY = fY;
    key.m_fRotation = fRotation;
    return key;
}
}  // namespace

TEST_F(UiObjectKindsTest, GroupsCarryVisibilityPlaybackTransformAndColourToTheirChildren)
{
    OvUiObject root = Object(1, "GROP", "Turn");
    root.m_Children = {2, 5};
    OvUiObject inner = Object(2, "GROP", "Half");
    inner.m_Children = {3, 4};
    OvUiObject quad = Object(5, "GNRC", "Box");
    OvUiTrack box = Track("Box", {Key(0)}, 56);
    box.m_fWidth = 0.1f;
    box.m_fHeight = 0.2f;
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 4; ++i)
            box.m_Keys[0].m_aucCorners[c][i] = uint8_t(10 * c + 100);
    OvUiKey half = Key(0, "A");
    half.m_aucColour[0] = 255;
    OvUiKey halfEnd = half;
    halfEnd.m_uiFrame = 10;
    halfEnd.m_uiLabel = OvUiId("B");
    OvUiKey turn = Posed(0, "A", 0.5f, 0.5f, 1.5707964f);
    turn.m_aucColour[0] = 128;
    Load({Track("Turn", {turn, Posed(10, "B", 0.5f, 0.5f, 1.5707964f)}), Track("Half", {half, halfEnd}),
          Track("Walk", {Posed(0, "A", 0, 0), Posed(10, "B", 0.1f, 0)}, 56), box},
         {root, inner, Object(3, "GORD", "Walk"), Object(4, "GORD", "Walk"), quad}, {Scene(1, {1})});
    ASSERT_TRUE(m_Scenes.ActivateScene(1, false, 0));

    // Hiding the root through the scene hides the subtree and empties the draw list.
    m_Scenes.ShowScene(1, true);
    EXPECT_EQ(DrawList(0).size(), 3u);
    m_Scenes.ShowScene(1, false);
    for (uint32_t id : {1u, 2u, 3u, 4u, 5u})
        EXPECT_FALSE(Find(id)->m_bVisible) << id;
    EXPECT_TRUE(DrawList(0).empty());
    m_Scenes.ShowScene(1, true);
    EXPECT_EQ(DrawList(0).size(), 3u);

    // A quarter turn about pivot (0, 0) at (0.5, 0.5) in 1280 x 720: translation (640, 360).
    auto* pRoot = static_cast<CGroupObject*>(Find(1));
    EXPECT_NEAR(pRoot->m_fTransform[12], 640.0f, 1e-3f);
    EXPECT_NEAR(pRoot->m_fTransform[13], 360.0f, 1e-3f);
    float fX = 0, fY = 0;
    pRoot->GetPosition(fX, fY);
    EXPECT_NEAR(fX, 640.0f, 1e-3f);
    // Colour: 128 x 255 / 255 for the child group.
    EXPECT_NEAR(static_cast<CGroupObject*>(Find(2))->m_fColour[0], 128.0f, 1e-3f);

    // The callback quad turns with the group: (w W, 0) goes to (0, w W) about (640, 360).
    auto* pQuad = static_cast<CCallbackObject*>(Find(5));
    EXPECT_TRUE(pQuad->Draw());
    const float* v1 = pQuad->m_Quad[1].m_afValues;
    EXPECT_NEAR(v1[0], 640.0f, 1e-2f);
    EXPECT_NEAR(v1[1], 360.0f + 0.1f * 1280.0f, 1e-2f);
    EXPECT_EQ(v1[2], 1.0f);
    EXPECT_EQ(v1[3], 1.0f);
    EXPECT_NEAR(pQuad->m_Quad[0].m_afValues[5], 100.0f * 128.0f / 255.0f, 1e-2f);   // corner 0 times the parent's red
    EXPECT_NEAR(pQuad->m_Quad[1].m_afValues[6], 120.0f, 1e-3f);                     // vertex 2 takes corner 2

    // Propagate true plays the children on the group's frames; false moves only the group.
    ASSERT_TRUE(m_Scenes.PlayObjectLabels(2, OvUiId("A"), OvUiId("B"), 0, false));
    EXPECT_FALSE(Find(3)->m_bPlaying);
    Find(2)->Stop();
    Find(2)->PlayFrames(0, 0, 10, 0, 1, true);
    EXPECT_TRUE(Find(3)->m_bPlaying);
    Ticks(5);
    EXPECT_EQ(Find(3)->m_uiFrame, 5u);
    EXPECT_NEAR(Find(4)->m_State.m_fX, 0.05f, 1e-6f);
}

TEST_F(UiObjectKindsTest, EachKindDrawsOrNotAsItShould)
{
    OvUiKey clear = Key(0);
    clear.m_aucColour[3] = 0;
    OvUiObject faded = Object(1, "GROP", "Clear");
    faded.m_Children = {2};
    OvUiObject hidden = Object(3, "GROP", "Solid");
    hidden.m_Children = {4};
    OvUiObject linked = Object(7, "GORD", "Q");
    linked.m_uiLinked = 6;
    Load({Track("Clear", {clear}), Track("Solid", {Key(0)}), Track("Q", {Key(0)}, 56),
          Track("P", {Key(0, "A"), Key(5, "B")}, 100)},
         {faded, Object(2, "GORD", "Q"), hidden, Object(4, "MSGB", "Solid"), Object(5, "SCIS", "Solid"),
          Object(6, "GORD", "Q"), linked, Object(8, "HELP", "Solid"), Object(9, "PART", "P")},
         {Scene(1, {1, 3, 5, 6, 7, 8, 9})});
    ASSERT_TRUE(m_Scenes.ActivateScene(1, false, 0));
    m_Scenes.ShowScene(1, true);

    EXPECT_FALSE(Find(2)->Draw());   // its group's alpha is 0
    m_Scenes.HideObject(3, false);
    EXPECT_TRUE(Find(4)->Draw());    // a message box does not test its parent's visibility
    EXPECT_TRUE(Find(5)->m_bInDrawList);
    EXPECT_FALSE(Find(5)->Draw());
    EXPECT_FALSE(Find(8)->m_bInDrawList);
    EXPECT_TRUE(Find(8)->Draw());
    EXPECT_TRUE(Find(6)->Draw());
    EXPECT_EQ(m_Sink.m_Batches.size(), 1u);
    EXPECT_EQ(m_Sink.m_Batches[0].m_pObject, Find(6));

    // The emitter stays in the update list and never advances.
    CObjectEntry* pEmitter = Find(9);
    EXPECT_TRUE(pEmitter->m_bInUpdateList);
    ASSERT_TRUE(m_Scenes.PlayObjectLabels(9, OvUiId("A"), OvUiId("B"), 0, false));
    Ticks(10);
    EXPECT_EQ(pEmitter->m_uiFrame, 0u);
    EXPECT_TRUE(pEmitter->m_bInUpdateList);
    EXPECT_TRUE(pEmitter->Draw());

    // A linked quad copies its link's dirty flag when its own is clear.
    CObjectEntry* pLinked = Find(7);
    EXPECT_EQ(pLinked->m_pLinked, Find(6));
    pLinked->m_bDirty = false;
    Find(6)->m_bDirty = true;
    pLinked->Update();
    EXPECT_TRUE(pLinked->m_bDirty);
    pLinked->m_bDirty = false;
    Find(6)->m_bDirty = false;
    pLinked->Update();
    EXPECT_FALSE(pLinked->m_bDirty);
}
