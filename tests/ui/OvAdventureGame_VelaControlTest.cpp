// Hit shapes, the control's hit-test mapping under the UI scale, and the button's
// label playback.
#include <gtest/gtest.h>

#include "UiSceneTestSupport.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/OvVelaToolManager.h"

using namespace uitest;

namespace
{
// The tool manager whose layout view gives the UI scale, for the scope.
class ScopedToolManager
{
public:
    ScopedToolManager(uint32_t uiWidth, uint32_t uiHeight) : m_pSaved(OvVelaToolManager::s_pInstance)
    {
        m_Manager.m_uiExtFlags |= Bnf_Static;
        m_Manager.m_LayoutView.StartWithTargetSize(uiWidth, uiHeight);
        OvVelaToolManager::s_pInstance = &m_Manager;
    }
    ~ScopedToolManager() { OvVelaToolManager::s_pInstance = m_pSaved; }
    OvVelaToolManager m_Manager;
    OvNodeBase* m_pSaved;
};

TEST(OvAdventureGame_VelaControlTest, RectangleAndCircleEdgesHitAndNoBoundNeverHits)
{
    OvAdventureGame_VelaControl control(5);
    EXPECT_FALSE(control.HitTest(0.0f, 0.0f));
    control.m_fPosX = 100.0f;
    control.m_fPosY = 50.0f;
    control.SetRectBound(20.0f, 10.0f);
    EXPECT_TRUE(control.HitTest(120.0f, 60.0f));
    EXPECT_TRUE(control.HitTest(80.0f, 40.0f));
    EXPECT_FALSE(control.HitTest(120.5f, 60.0f));
    EXPECT_FALSE(control.HitTest(100.0f, 60.5f));
    control.SetCircleBound(5.0f);
    EXPECT_TRUE(control.HitTest(103.0f, 54.0f));   // 3-4-5: on the rim
    EXPECT_FALSE(control.HitTest(103.1f, 54.0f));
    EXPECT_EQ(control.m_pBound->GetSize(), 5.0f);
}

TEST(OvAdventureGame_VelaControlTest, TheMappingUndoesTheUiScale)
{
    OvAdventureGame_VelaControl control;
    control.m_fPosX = 300.0f;
    // A thin rectangle at x' = 0 tells where a pointer x maps to.
    control.SetRectBound(0.01f, 1.0f);
    {
        ScopedToolManager manager(1920, 1080);
        EXPECT_TRUE(control.HitTest(300.0f, 0.0f));
    }
    ScopedToolManager manager(1024, 768);
    EXPECT_FLOAT_EQ(manager.m_Manager.m_LayoutView.m_fUiScale, 4.0f / 3.0f);
    control.m_fPosX = 640.0f;
    EXPECT_TRUE(control.HitTest(640.0f, 0.0f));
    control.m_fPosX = 1120.0f;
    EXPECT_TRUE(control.HitTest(1280.0f, 0.0f));
    EXPECT_FALSE(control.HitTest(1279.0f, 0.0f));
}

TEST(OvAdventureGame_VelaControlTest, PolygonsFollowTheEvenOddRule)
{
    // A U shape: the notch between x = 10 and 20 above y = 10 is outside.
    const float afPoints[] = {0, 0, 30, 0, 30, 30, 20, 30, 20, 10, 10, 10, 10, 30, 0, 30};
    OvAdventureGame_VelaControl control;
    control.SetPolygonBound(afPoints, 8);
    struct Case
    {
        float m_fX, m_fY;
        bool m_bInside;
    };
    const Case aCases[] = {{5, 5, true},   {15, 5, true},   {25, 25, true}, {5, 25, true},
                           {15, 20, false}, {35, 5, false}, {-2, 5, false}, {15, 35, false}};
    for (const Case& c : aCases)
        EXPECT_EQ(control.HitTest(c.m_fX, c.m_fY), c.m_bInside) << c.m_fX << ", " << c.m_fY;
    EXPECT_EQ(control.m_pBound->GetSize(), 30.0f);
    control.m_pBound->SetSize(12.0f);
    EXPECT_EQ(control.m_pBound->m_fSize, 0.0f);
    // Replacing the polygon frees it and its points (checked by the sanitizer).
    control.SetRectBound(1.0f, 1.0f);
    EXPECT_TRUE(control.HitTest(0.0f, 0.0f));

    OvAdventureGame_VelaControl empty;
    empty.SetPolygonBound(afPoints, 0);
    EXPECT_FALSE(empty.HitTest(5.0f, 5.0f));
    EXPECT_EQ(empty.m_pBound->GetSize(), 0.0f);
}

TEST(OvAdventureGame_VelaControlTest, ControlsAreDeletedThroughTheBase)
{
    OvAdventureGame_VelaControl* pControl = UI_Button::ConstructUnbound();
    pControl->SetCircleBound(3.0f);
    EXPECT_EQ(pControl->m_uiElementId, 0u);
    EXPECT_EQ(pControl->m_bEnabled, 1);
    delete pControl;
}

using UI_ButtonTest = UiSceneTest;

TEST_F(UI_ButtonTest, HooksPlayBetweenTheirLabels)
{
    OvUiKey a = Key(0, "A"), b = Key(4, "B"), c = Key(8, "C");
    a.m_fX = 0.0f;
    b.m_fX = 0.4f;
    c.m_fX = 0.8f;
    OvUiObject group = Object(10, "GROP", "T");
    group.m_Children = {11};
    Load({Track("T", {a, b, c}), Track("U", {Key(0)})}, {group, Object(11, "GORD", "T"), Object(12, "GORD", "U")},
         {Scene(1, {10, 12})});
    ASSERT_TRUE(m_Scenes.ActivateScene(1, true, 0));
    UI_Button button(10);
    button.m_uiLabelA = OvUiId("A");
    button.m_uiLabelB = OvUiId("B");
    button.m_uiLabelC = OvUiId("C");

    button.PlayFull();
    EXPECT_TRUE(Find(11)->m_bPlaying);   // propagated to the child
    Ticks(10);
    EXPECT_NEAR(Find(10)->m_State.m_fX, 0.8f, 1e-6f);
    button.PlayIn();
    Ticks(2);
    EXPECT_NEAR(Find(10)->m_State.m_fX, 0.2f, 1e-6f);   // linear
    Ticks(4);
    EXPECT_NEAR(Find(10)->m_State.m_fX, 0.4f, 1e-6f);
    for (int i = 0; i < 5; ++i)
    {
        button.Hold();
        Ticks(1);
        EXPECT_NEAR(Find(10)->m_State.m_fX, 0.4f, 1e-6f);
    }
    button.PlayOut();
    Ticks(10);
    EXPECT_NEAR(Find(10)->m_State.m_fX, 0.8f, 1e-6f);

    // Missing labels reset the element to its first key.
    UI_Button other(12);
    Find(12)->m_State.m_fX = 0.5f;
    other.PlayIn();
    EXPECT_EQ(Find(12)->m_State.m_fX, 0.0f);
}
}  // namespace

// A square button's face drawn 105 across about (344, 475), as the pop-ups draw
// theirs: its rectangle takes every point of the face, at the UI scales of a
// 16:9 and a 4:3 window, where the face is stretched about x = 640; the circle
// of the same numbers leaves the corners dead.
TEST(OvAdventureGame_VelaControlTest, ARectangleTakesTheWholeSquareFaceAndACircleOnlyItsDisc)
{
    constexpr float kX = 344.0f, kY = 475.0f, kHalf = 52.5f;
    struct Case
    {
        const char* m_pcWhere;
        float m_fDx, m_fDy;   // layout units from the centre
        bool m_bInRect, m_bInCircle;
    };
    const float kIn = kHalf - 3.0f, kOut = kHalf + 0.5f;
    const Case aCases[] = {
        {"centre", 0.0f, 0.0f, true, true},
        {"3 in from the top left corner", -kIn, -kIn, true, false},
        {"3 in from the top right corner", kIn, -kIn, true, false},
        {"3 in from the bottom left corner", -kIn, kIn, true, false},
        {"3 in from the bottom right corner", kIn, kIn, true, false},
        {"the left edge's middle", -kHalf, 0.0f, true, true},
        {"the bottom edge's middle", 0.0f, kHalf, true, true},
        {"the corner itself", kHalf, kHalf, true, false},
        {"just left of the face", -kOut, 0.0f, false, false},
        {"just below the face", 0.0f, kOut, false, false},
        {"just past the corner", kOut, -kOut, false, false},
    };
    for (const auto& size : {std::make_pair(1280u, 720u), std::make_pair(800u, 600u)})
    {
        ScopedToolManager manager(size.first, size.second);
        const float fScale = manager.m_Manager.m_LayoutView.m_fUiScale;
        OvAdventureGame_VelaControl square, round;
        for (OvAdventureGame_VelaControl* p : {&square, &round})
        {
            p->m_fPosX = kX;
            p->m_fPosY = kY;
        }
        square.SetRectBound(kHalf, kHalf);
        round.SetCircleBound(kHalf);
        for (const Case& c : aCases)
        {
            // Where the drawn point lies in layout pixels of the window.
            const float fX = 640.0f + (kX + c.m_fDx - 640.0f) * fScale, fY = kY + c.m_fDy;
            EXPECT_EQ(square.HitTest(fX, fY), c.m_bInRect) << c.m_pcWhere << " at " << size.first << " x " << size.second;
            EXPECT_EQ(round.HitTest(fX, fY), c.m_bInCircle) << c.m_pcWhere << " at " << size.first << " x " << size.second;
        }
    }
}
