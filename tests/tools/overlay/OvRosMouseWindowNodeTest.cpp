// The edit window: keys, statistics, picking, selection, the edit state machine,
// the surface-probe snap, the gizmo frames and handles, and the three drags.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "physics/OvCollPackedMesh.h"
#include "physics/OvCollShapeMesh.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvPhysicsManager.h"
#include "physics/OvSgBodyNode.h"
#include "render/OvSgEntityNode.h"
#include "tests/tools/overlay/OvRosMouseWindowTestFixture.h"

namespace
{
constexpr uint32_t kMiddle = OV_ROS_MOUSE_MIDDLE;
constexpr uint32_t kPrimary = OV_ROS_MOUSE_PRIMARY;
constexpr uint32_t kShift = 0xE1;
constexpr uint32_t kCtrl = 0xE0;

bool RowIs(const OvMatrix44& m, int iRow, float x, float y, float z, float fTolerance = 1e-5f)
{
    return std::fabs(m.m[iRow][0] - x) < fTolerance && std::fabs(m.m[iRow][1] - y) < fTolerance &&
           std::fabs(m.m[iRow][2] - z) < fTolerance;
}
}  // namespace

// --- Keys and statistics --------------------------------------------------------------------------

TEST_F(OvRosMouseWindowTest, GizmoSizeStepsByHalfAndNeverBelowHalf)
{
    Keys({0x2D});
    Frame();
    EXPECT_FLOAT_EQ(m_pEdit->m_fGizmoSize, 0.5f);
    Keys({0x2D});
    Frame();
    EXPECT_FLOAT_EQ(m_pEdit->m_fGizmoSize, 0.5f);
    Keys({0x2E});
    Frame();
    EXPECT_FLOAT_EQ(m_pEdit->m_fGizmoSize, 1.0f);
}

TEST_F(OvRosMouseWindowTest, ToolKeysSetTheToolAndShowItsName)
{
    struct Case
    {
        uint32_t uiKey;
        uint32_t uiTool;
        const char* pcNotice;
    };
    const Case aCases[] = {{0x1A, OV_ROS_TOOL_MOVE, "Tool: Move"},  {0x08, OV_ROS_TOOL_ROTATE, "Tool: Rotate"},
                           {0x15, OV_ROS_TOOL_SCALE, "Tool: Scale"}, {0x17, OV_ROS_TOOL_SNAP, "Tool: Snap"},
                           {0x14, OV_ROS_TOOL_SELECT, "Tool: Select"}};
    for (const Case& c : aCases)
    {
        m_pEdit->m_eEditState = OV_ROS_EDIT_READY;
        Keys({c.uiKey});
        Frame();
        EXPECT_EQ(m_pEdit->m_eTool, c.uiTool) << c.pcNotice;
        EXPECT_STREQ(m_pOverlay->m_aMessages[4].m_Text.GetCString(), c.pcNotice);
        EXPECT_GT(m_pOverlay->m_aMessages[4].m_fRemaining, 0.0f);
    }
    // Q also drops a ready tool back to idle; the others leave the state.
    EXPECT_EQ(m_pEdit->m_eEditState, OV_ROS_EDIT_IDLE);
    // With Ctrl or Shift the tool keys do nothing; nor while a handle is grabbed.
    Keys({0x1A}, {kCtrl});
    Frame();
    m_pEdit->m_eDragAxis = 1;
    Keys({0x15});
    Frame();
    EXPECT_EQ(m_pEdit->m_eTool, OV_ROS_TOOL_SELECT);
}

TEST_F(OvRosMouseWindowTest, ShiftKeysSwitchTheGizmoSpace)
{
    Keys({0x1A}, {kShift});
    Frame();
    EXPECT_EQ(m_pEdit->m_eSpace, OV_ROS_SPACE_WORLD);
    EXPECT_EQ(m_pEdit->m_bObjectSpace, 0u);
    EXPECT_STREQ(m_pOverlay->m_aMessages[4].m_Text.GetCString(), "World Space");
    Keys({0x1A}, {kShift});
    Frame();
    EXPECT_EQ(m_pEdit->m_eSpace, OV_ROS_SPACE_OBJECT);
    EXPECT_EQ(m_pEdit->m_bObjectSpace, 1u);
    EXPECT_STREQ(m_pOverlay->m_aMessages[4].m_Text.GetCString(), "Object Space");
    Keys({0x06}, {kShift});
    Frame();
    EXPECT_EQ(m_pEdit->m_eSpace, OV_ROS_SPACE_CAMERA);
    EXPECT_EQ(m_pEdit->m_bObjectSpace, 0u);
    EXPECT_STREQ(m_pOverlay->m_aMessages[4].m_Text.GetCString(), "Camera Space");
    // From camera space the first Shift+W gives world space.
    Keys({0x1A}, {kShift});
    Frame();
    EXPECT_EQ(m_pEdit->m_eSpace, OV_ROS_SPACE_WORLD);
    Keys({0x0F}, {kShift});
    Frame();
    EXPECT_EQ(m_pEdit->m_eSpace, OV_ROS_SPACE_OBJECT);
    EXPECT_EQ(m_pEdit->m_bObjectSpace, 1u);
    // Shift+W did not pick the Move tool.
    EXPECT_EQ(m_pEdit->m_eTool, OV_ROS_TOOL_SELECT);
}

TEST_F(OvRosMouseWindowTest, StatisticsTextTimesFramesFromTheSecondOn)
{
    Frame();
    std::string text = StatsText();
    // The first timed frame only sets previous.
    EXPECT_NE(text.find("Cur:1.00\n"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("Fb Addr:0,0 pitch:0 W:0 H:0\n", 0), 0u) << text;
    EXPECT_NE(text.find("GP@60:0.00 %\n"), std::string::npos) << text;
    EXPECT_NE(text.find("p@60:0.00 %\n"), std::string::npos) << text;
    ASSERT_EQ(TextsOf(text).size(), 1u);
    EXPECT_EQ(TextsOf(text)[0].m_fX, OV_ROS_STATS_TEXT_AT[0]);
    EXPECT_EQ(TextsOf(text)[0].m_fY, OV_ROS_STATS_TEXT_AT[1]);
    EXPECT_EQ(TextsOf(text)[0].m_uiColour, 0xFFFFFFFFu);

    // Frames 10 ms apart: 100 per second, every one fast.
    m_pApp->m_uiPresentedFrameCount = 5;
    for (int i = 0; i < 5; ++i)
    {
        Forget();
        m_Time.m_iMicroseconds += 10000;
        Frame();
    }
    text = StatsText();
    EXPECT_NE(text.find("Cur:100.00\n"), std::string::npos) << text;
    EXPECT_NE(text.find("p@60:100.00 %\n"), std::string::npos) << text;
    EXPECT_NE(text.find("GP@60:0.00 %\n"), std::string::npos) << text;
    EXPECT_EQ(OvRosMouseWindowNode::GetFrameStats().m_uiTotalFrames, 5u);
    // One slow frame of 50 ms: the minimum drops to 20 per second.
    Forget();
    m_Time.m_iMicroseconds += 50000;
    Frame();
    text = StatsText();
    EXPECT_NE(text.find("(Min:20.00)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("(Max:100.00)\n"), std::string::npos) << text;
}

// A counted run fixes the game's clock at 1/60 s a frame (here: a game time
// that never moves); the text still gives the frames the machine draws a second.
TEST_F(OvRosMouseWindowTest, StatisticsTextTimesTheMachinesFramesWhateverTheGamesClock)
{
    struct Frozen
    {
        static OvTimeval Read(void*) { return OvTimeval{5, 0}; }
    };
    m_pClock->SetTimeSource(&Frozen::Read, nullptr);
    for (int i = 0; i < 4; ++i)
    {
        Forget();
        m_Time.m_iMicroseconds += 50000;
        Frame();
    }
    const std::string text = StatsText();
    EXPECT_NE(text.find("Cur:20.00\n"), std::string::npos) << text;
    EXPECT_NE(text.find("(Av:1.00(20.00))\n"), std::string::npos) << text;
    EXPECT_STREQ(OvRosMouseWindowNode::GetFrameStats().m_acText, text.c_str());
}

TEST_F(OvRosMouseWindowTest, ActiveRenderListLineOnlyWhileAListIsSingledOut)
{
    Frame();
    for (const OvRecordedText& rText : m_pTexts->m_Texts)
        EXPECT_EQ(rText.m_Text.find("Active Render List"), std::string::npos);
    Forget();
    OvSetDisplayListSelector(10);
    Frame();
    const auto lines = TextsOf("Active Render List:RenderList_OvRosRender");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].m_fX, 20.0f);
    EXPECT_EQ(lines[0].m_fY, 200.0f);
}

TEST_F(OvRosMouseWindowTest, CursorGlyphFollowsThePointer)
{
    m_Mouse.m_fX = 123.0f;
    m_Mouse.m_fY = 456.0f;
    Frame();
    const auto cursor = TextsOf("\xA0");
    ASSERT_EQ(cursor.size(), 1u);
    EXPECT_EQ(cursor[0].m_fX, 123.0f);
    EXPECT_EQ(cursor[0].m_fY, 456.0f);
}

// --- Picking ----------------------------------------------------------------------------------------

TEST_F(OvRosMouseWindowTest, PickRayGoesThroughThePointerAcrossTheViewport)
{
    m_Mouse.m_fX = 500.0f;
    m_Mouse.m_fY = 500.0f;
    Frame();
    EXPECT_NEAR(m_pEdit->m_PickRayDirection.x, 0.0f, 1e-5f);
    EXPECT_NEAR(m_pEdit->m_PickRayDirection.y, 0.0f, 1e-5f);
    EXPECT_NEAR(m_pEdit->m_PickRayDirection.z, 1.0f, 1e-5f);
    EXPECT_NEAR(m_pEdit->m_PickRayOrigin.x, 0.0f, 1e-4f);
}

TEST_F(OvRosMouseWindowTest, AClickInEmptySpaceEmptiesTheSelectionAndDrawsTheCross)
{
    OvTestBoxNode* pBox = AddBox("Box", OvVector3(0.0f, 0.0f, 0.0f));
    AimAt(OvVector3(0.0f, 0.0f, 0.0f));
    const float afPointer[2] = {300.0f, 400.0f};
    m_pEdit->PickEntity(afPointer, 0);
    ASSERT_EQ(m_pEdit->m_iSelected, 0);
    EXPECT_EQ(m_pApp->GetInspectedNode(), pBox);
    EXPECT_TRUE(m_pShapes->m_Lines2D.empty());

    AimAt(OvVector3(50.0f, 0.0f, 0.0f));
    m_pEdit->PickEntity(afPointer, 0);
    EXPECT_EQ(m_pEdit->m_Selection.m_uiCount, 0u);
    EXPECT_EQ(m_pEdit->m_iSelected, -1);
    EXPECT_EQ(m_pApp->GetInspectedNode(), nullptr);
    ASSERT_EQ(m_pShapes->m_Lines2D.size(), 2u);
    const OvRecordedShape& h = m_pShapes->m_Lines2D[0];
    const OvRecordedShape& v = m_pShapes->m_Lines2D[1];
    EXPECT_EQ(h.m_uiColour0, 0x80800000u);
    EXPECT_EQ(h.m_afAt[0], 296.0f);
    EXPECT_EQ(h.m_afAt[2], 304.0f);
    EXPECT_EQ(v.m_afAt[1], 396.0f);
    EXPECT_EQ(v.m_afAt[3], 404.0f);
}

TEST_F(OvRosMouseWindowTest, NearerCentreWinsAndArrowKeysCycleWithWrap)
{
    // Both on the ray towards (0.5, 0, 0): the far box's centre lies on it.
    OvTestBoxNode* pNear = AddBox("Near", OvVector3(0.0f, 0.0f, 0.0f), 2.0f);
    OvTestBoxNode* pFar = AddBox("Far", OvVector3(1.0f, 0.0f, 20.0f), 2.0f);
    OvTestBoxNode* pThird = AddBox("Third", OvVector3(0.0f, 0.6f, 10.0f), 2.0f);
    AimAt(OvVector3(1.0f, 0.0f, 20.0f));
    const float afPointer[2] = {500.0f, 500.0f};
    m_pEdit->PickEntity(afPointer, 0);
    ASSERT_EQ(m_pEdit->m_Selection.m_uiCount, 3u);
    EXPECT_EQ(m_pEdit->m_Selection.Get(0), pNear);
    EXPECT_EQ(m_pEdit->m_Selection.Get(1), pFar);
    EXPECT_EQ(m_pEdit->m_Selection.Get(2), pThird);
    EXPECT_EQ(m_pEdit->m_iSelected, 1);

    // Down steps on, wrapping at the end; Up steps back, wrapping below 0.
    const struct
    {
        uint32_t uiKey;
        int32_t iExpected;
    } aSteps[] = {{0x51, 2}, {0x51, 0}, {0x52, 2}, {0x52, 1}};
    for (const auto& step : aSteps)
    {
        Keys({step.uiKey});
        m_pEdit->PickEntity(afPointer, 0);
        EXPECT_EQ(m_pEdit->m_iSelected, step.iExpected);
        Keys({});
        m_pEdit->PickEntity(afPointer, 0);
    }
    // Held over the same nodes the cycled index stays.
    m_pEdit->PickEntity(afPointer, 0);
    m_pEdit->PickEntity(afPointer, 0);
    EXPECT_EQ(m_pEdit->m_iSelected, 1);
    // A press held into the next frame steps once: the latch holds the second.
    Keys({0x51});
    m_pEdit->PickEntity(afPointer, 0);
    EXPECT_EQ(m_pEdit->m_iSelected, 2);
}

TEST_F(OvRosMouseWindowTest, CtrlPicksOnlyEntitiesAndSkipsABoxAroundTheEye)
{
    class TestEntity : public OvTestBoxNodeOf<OvSgEntityNode>
    {
    };
    AddBox("Plain", OvVector3(0.0f, 0.0f, 0.0f));
    TestEntity* pEntity = AddBox<TestEntity>("Entity", OvVector3(0.0f, 0.0f, 5.0f));
    // A huge entity box around the camera.
    AddBox<TestEntity>("AroundEye", OvVector3(0.0f, 0.0f, -19.0f), 3.0f);
    AimAt(OvVector3(0.0f, 0.0f, 5.0f));
    const float afPointer[2] = {500.0f, 500.0f};
    m_pEdit->PickEntity(afPointer, 0);
    EXPECT_EQ(m_pEdit->m_Selection.m_uiCount, 3u);
    m_pEdit->PickEntity(afPointer, 1);
    ASSERT_EQ(m_pEdit->m_Selection.m_uiCount, 1u);
    EXPECT_EQ(m_pEdit->m_Selection.Get(0), pEntity);
}

TEST_F(OvRosMouseWindowTest, ABoxCrossedFarFromItsCentreIsNotPicked)
{
    // A ray along z from far away at x = 7.2 crosses a box of half size 10
    // centred on the z axis about 7.2 units from its centre: more than the
    // square root of 50; at x = 7 it is picked.
    AddBox("Big", OvVector3(0.0f, 0.0f, 0.0f), 10.0f);
    const float afPointer[2] = {500.0f, 500.0f};
    m_pEdit->m_PickRayOrigin = OvVector3(7.2f, 0.0f, -1000.0f);
    m_pEdit->m_PickRayDirection = OvVector3(0.0f, 0.0f, 1.0f);
    m_pEdit->PickEntity(afPointer, 0);
    EXPECT_EQ(m_pEdit->m_Selection.m_uiCount, 0u);
    m_pEdit->m_PickRayOrigin = OvVector3(7.0f, 0.0f, -1000.0f);
    m_pEdit->PickEntity(afPointer, 0);
    EXPECT_EQ(m_pEdit->m_Selection.m_uiCount, 1u);
    // Excluded from picking by base flag 0x8.
    m_Nodes[0]->m_uiBaseFlags |= 0x8u;
    m_pEdit->PickEntity(afPointer, 0);
    EXPECT_EQ(m_pEdit->m_Selection.m_uiCount, 0u);
}

// --- Selection to the application -----------------------------------------------------------------

TEST_F(OvRosMouseWindowTest, SelectToolInspectsWhileHeldAndSelectsOnRelease)
{
    OvTestBoxNode* pBox = AddBox("Box", OvVector3(0.0f, 0.0f, 0.0f));
    m_Mouse.m_fX = 500.0f;
    m_Mouse.m_fY = 500.0f;
    Buttons(kMiddle, kMiddle);
    Frame();
    EXPECT_EQ(m_pApp->GetInspectedNode(), pBox);
    EXPECT_EQ(m_pApp->GetSelectedNode(), nullptr);
    Buttons(kMiddle);
    Frame();
    EXPECT_EQ(m_pApp->GetInspectedNode(), pBox);
    Buttons(0);
    Frame();
    EXPECT_EQ(m_pApp->GetSelectedNode(), pBox);
    EXPECT_EQ(m_pApp->GetInspectedNode(), nullptr);
    // Marked as selected, and its editor listener told once.
    EXPECT_TRUE(pBox->m_uiBaseFlags & OV_ROS_FOCUSED);

    // Both buttons clear everything, the probe flag too.
    m_pOverlay->m_Probe.m_bDisplay = 1;
    m_pApp->SetInspectedNode(pBox);
    Buttons(kMiddle | kPrimary);
    Frame();
    EXPECT_EQ(m_pEdit->m_Selection.m_uiCount, 0u);
    EXPECT_EQ(m_pEdit->m_iSelected, -1);
    EXPECT_EQ(m_pApp->GetSelectedNode(), nullptr);
    EXPECT_EQ(m_pApp->GetInspectedNode(), nullptr);
    EXPECT_EQ(m_pOverlay->m_Probe.m_bDisplay, 0u);
}

TEST_F(OvRosMouseWindowTest, AnotherToolSelectsAtOnceAndModeOnePicksWithThePrimaryButton)
{
    OvTestBoxNode* pBox = AddBox("Box", OvVector3(0.0f, 0.0f, 0.0f));
    m_pEdit->m_eTool = OV_ROS_TOOL_MOVE;
    m_pOverlay->InputMode = OVROS_MODE_DEFAULT;
    m_Mouse.m_fX = 500.0f;
    m_Mouse.m_fY = 500.0f;
    Buttons(kMiddle, kMiddle);
    Frame();
    EXPECT_EQ(m_pEdit->m_Selection.m_uiCount, 0u);
    Buttons(kPrimary, kPrimary);
    Frame();
    EXPECT_EQ(m_pApp->GetSelectedNode(), pBox);
    EXPECT_EQ(m_pApp->GetInspectedNode(), nullptr);
    // Cleared (primary held, secondary pressed), then picked again: handed over again.
    Buttons(kPrimary, OV_ROS_MOUSE_SECONDARY);
    Frame();
    EXPECT_EQ(m_pApp->GetSelectedNode(), nullptr);
    Buttons(kPrimary, kPrimary);
    Frame();
    EXPECT_EQ(m_pApp->GetSelectedNode(), pBox);
    // Alt suspends mouse editing.
    Buttons(0);
    Keys({}, {0xE2});
    m_pEdit->DrawContents();
    EXPECT_EQ(m_pEdit->m_eEditState, OV_ROS_EDIT_IDLE);
}

// --- The edit state machine -------------------------------------------------------------------------

TEST_F(OvRosMouseWindowTest, EditStateTransitionsFollowTheTable)
{
    AddBox("Box", OvVector3(0.0f, 0.0f, 0.0f));
    AimAt(OvVector3(0.0f, 0.0f, 0.0f));
    const float afPointer[2] = {500.0f, 500.0f};
    m_pEdit->PickEntity(afPointer, 0);
    ASSERT_EQ(m_pEdit->m_iSelected, 0);

    // Idle with the Select tool stays idle.
    m_pEdit->UpdateEditState();
    EXPECT_EQ(m_pEdit->m_eEditState, OV_ROS_EDIT_IDLE);
    // Idle with another tool: ready.
    m_pEdit->m_eTool = OV_ROS_TOOL_MOVE;
    m_pEdit->UpdateEditState();
    EXPECT_EQ(m_pEdit->m_eEditState, OV_ROS_EDIT_READY);
    // Idle with a grabbed handle goes straight through to dragging.
    m_pEdit->m_eEditState = OV_ROS_EDIT_IDLE;
    m_pEdit->m_eDragAxis = 1;
    m_pEdit->UpdateEditState();
    EXPECT_EQ(m_pEdit->m_eEditState, OV_ROS_EDIT_DRAGGING);
    // Ready with a grabbed handle: dragging.
    m_pEdit->m_eEditState = OV_ROS_EDIT_READY;
    m_pEdit->UpdateEditState();
    EXPECT_EQ(m_pEdit->m_eEditState, OV_ROS_EDIT_DRAGGING);
    // Dragging, button up: ready, handle dropped.
    m_pEdit->UpdateEditState();
    EXPECT_EQ(m_pEdit->m_eEditState, OV_ROS_EDIT_READY);
    EXPECT_EQ(m_pEdit->m_eDragAxis, 0u);
    // Ready, a Rotate press away from the rings: idle.
    m_pEdit->m_eTool = OV_ROS_TOOL_ROTATE;
    m_pEdit->m_PickRayDirection = OvVector3(1.0f, 0.0f, 0.0f);
    m_pEdit->PickEntity(afPointer, 0);
    EXPECT_EQ(m_pEdit->m_eEditState, OV_ROS_EDIT_IDLE);
    // Ready without a selected node: idle.
    m_pEdit->m_eEditState = OV_ROS_EDIT_READY;
    m_pEdit->m_eTool = OV_ROS_TOOL_MOVE;
    m_pEdit->m_iSelected = -1;
    m_pEdit->PickEntity(afPointer, 0);
    EXPECT_EQ(m_pEdit->m_eEditState, OV_ROS_EDIT_IDLE);
}

TEST_F(OvRosMouseWindowTest, ReleasingThePickingButtonDuringADragEndsItInTheNextFrame)
{
    OvTestBoxNode* pBox = AddBox("Box", OvVector3(0.0f, 0.0f, 0.0f));
    m_pEdit->m_eTool = OV_ROS_TOOL_MOVE;
    m_Mouse.m_fX = 500.0f;
    m_Mouse.m_fY = 500.0f;
    Buttons(kMiddle, kMiddle);
    Frame();
    Buttons(0);
    Frame();
    ASSERT_EQ(m_pEdit->m_eEditState, OV_ROS_EDIT_READY);
    // Press on the centre cube: grabbed.
    Buttons(kMiddle, kMiddle);
    Frame();
    ASSERT_EQ(m_pEdit->m_eEditState, OV_ROS_EDIT_DRAGGING);
    const uint32_t uiGrabbed = m_pEdit->m_eDragAxis;
    EXPECT_NE(uiGrabbed, 0u);
    Buttons(kMiddle);
    Frame();
    EXPECT_EQ(m_pEdit->m_eDragAxis, uiGrabbed);
    Buttons(0);
    Frame();
    EXPECT_EQ(m_pEdit->m_eEditState, OV_ROS_EDIT_READY);
    EXPECT_EQ(m_pEdit->m_eDragAxis, 0u);
    // The mouse did not move: the box stayed.
    EXPECT_NEAR(pBox->Translate.x, 0.0f, 1e-4f);
    EXPECT_NEAR(pBox->Translate.y, 0.0f, 1e-4f);
}

// --- The surface-probe snap ---------------------------------------------------------------------

TEST_F(OvRosMouseWindowTest, SnapProbePointTakesTheNearestCornerMidpointOrCentre)
{
    OvROSProbeRecord& rProbe = m_pOverlay->m_Probe;
    rProbe.m_aCorners[0] = OvVector4(0.0f, 0.0f, 0.0f, 0.0f);
    rProbe.m_aCorners[1] = OvVector4(4.0f, 0.0f, 0.0f, 0.0f);
    rProbe.m_aCorners[2] = OvVector4(0.0f, 0.0f, 4.0f, 0.0f);
    const struct
    {
        OvVector4 hit;
        OvVector4 expected;
    } aCases[] = {
        {OvVector4(3.5f, 0.0f, 0.2f, 0.0f), OvVector4(4.0f, 0.0f, 0.0f, 0.0f)},   // corner B
        {OvVector4(2.1f, 0.0f, 2.2f, 0.0f), OvVector4(2.0f, 0.0f, 2.0f, 0.0f)},   // midpoint of B and C
        {OvVector4(1.3f, 0.0f, 1.4f, 0.0f), OvVector4(4.0f / 3.0f, 0.0f, 4.0f / 3.0f, 0.0f)},  // centre
        {OvVector4(4.0f, 0.0f, 0.0f, 0.0f), OvVector4(4.0f, 0.0f, 0.0f, 0.0f)},   // exactly on B
    };
    for (const auto& c : aCases)
    {
        rProbe.m_Hit = c.hit;
        m_pEdit->SnapProbePoint();
        EXPECT_NEAR(rProbe.m_Hit.x, c.expected.x, 1e-4f) << c.hit.x;
        EXPECT_NEAR(rProbe.m_Hit.z, c.expected.z, 1e-4f) << c.hit.x;
    }
    // A degenerate triangle whose C lies on B: the hit on B keeps B's entry
    // even though C is as near.
    rProbe.m_aCorners[2] = OvVector4(4.0f, 0.0f, 0.0f, 1.0f);
    rProbe.m_Hit = OvVector4(4.0f, 0.0f, 0.0f, 0.0f);
    m_pEdit->SnapProbePoint();
    EXPECT_EQ(rProbe.m_Hit.w, 0.0f);
}

// --- Gizmo frames and handles -----------------------------------------------------------------------

TEST_F(OvRosMouseWindowTest, NormaliseAxesScalesAxisRowsAndLeavesZeroRows)
{
    OvMatrix44 m;
    m.m[0][0] = 2.0f;
    m.m[1][1] = 0.0f;
    m.m[2][0] = 3.0f;
    m.m[2][1] = 4.0f;
    m.m[2][2] = 0.0f;
    m.m[3][0] = 7.0f;
    NormaliseAxes(m);
    EXPECT_TRUE(RowIs(m, 0, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(m.m[0][3], 0.0f);
    EXPECT_TRUE(RowIs(m, 1, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(RowIs(m, 2, 0.6f, 0.8f, 0.0f));
    EXPECT_TRUE(RowIs(m, 3, 7.0f, 0.0f, 0.0f));
}

TEST_F(OvRosMouseWindowTest, GizmoMatrixOfEachSpace)
{
    const OvMatrix44 none = m_pEdit->GetGizmoMatrix();
    EXPECT_EQ(std::memcmp(&none, &OvMatrix44::Identity, sizeof(OvMatrix44)), 0);
    OvTestBoxNode* pBox = AddBox("Box", OvVector3(1.0f, 2.0f, 3.0f));
    pBox->Rotation = OvVector3(0.0f, 90.0f, 0.0f);
    pBox->Scale = OvVector3(2.0f, 2.0f, 2.0f);
    pBox->ApplyManipulators();
    AimAt(OvVector3(1.0f, 2.0f, 3.0f));
    const float afPointer[2] = {500.0f, 500.0f};
    m_pEdit->PickEntity(afPointer, 0);
    ASSERT_EQ(m_pEdit->GetSelectedNode(), pBox);

    const OvMatrix44 object = m_pEdit->GetGizmoMatrix();
    EXPECT_EQ(std::memcmp(&object, &pBox->WorldMatrix(), sizeof(OvMatrix44)), 0);
    m_pEdit->m_eSpace = OV_ROS_SPACE_WORLD;
    const OvMatrix44 world = m_pEdit->GetGizmoMatrix();
    EXPECT_TRUE(RowIs(world, 0, 1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(RowIs(world, 2, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(RowIs(world, 3, 1.0f, 2.0f, 3.0f));
    m_pEdit->m_eSpace = OV_ROS_SPACE_CAMERA;
    const OvMatrix44 camera = m_pEdit->GetGizmoMatrix();
    EXPECT_TRUE(RowIs(camera, 0, m_pCamera->WorldMatrix().m[0][0], m_pCamera->WorldMatrix().m[0][1],
                      m_pCamera->WorldMatrix().m[0][2]));
    EXPECT_TRUE(RowIs(camera, 3, 1.0f, 2.0f, 3.0f));
}

// A node turned 90 degrees about y, selected with the Move tool.
class OvRosMouseWindowGizmoTest : public OvRosMouseWindowTest
{
protected:
    void SetUp() override
    {
        OvRosMouseWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pBox = AddBox("Box", OvVector3(0.0f, 0.0f, 0.0f), 0.5f);
        m_pBox->Rotation = OvVector3(0.0f, 90.0f, 0.0f);
        m_pBox->ApplyManipulators();
        AimAt(OvVector3(0.0f, 0.0f, 0.0f));
        const float afPointer[2] = {500.0f, 500.0f};
        m_pEdit->PickEntity(afPointer, 0);
        ASSERT_EQ(m_pEdit->GetSelectedNode(), m_pBox);
        m_pEdit->m_eTool = OV_ROS_TOOL_MOVE;
        m_pEdit->m_eEditState = OV_ROS_EDIT_READY;
    }
    // The tip of an axis handle of the frame, as the gizmo places it.
    OvVector3 Tip(const OvMatrix44& rFrame, uint32_t uiAxis)
    {
        float fRadius = 0.0f;
        const OvVector4 tip = m_pDraw->GetGizmoAxisHandle(rFrame, m_pEdit->GizmoSize(), uiAxis, 1, fRadius);
        return OvVector3(tip.x, tip.y, tip.z);
    }
    OvTestBoxNode* m_pBox = nullptr;
};

TEST_F(OvRosMouseWindowGizmoTest, WorldSpaceMoveHandlesAreDrawnAndTestedOnTheWorldAxes)
{
    m_pEdit->m_eSpace = OV_ROS_SPACE_WORLD;
    m_pEdit->m_bObjectSpace = 0;
    m_pEdit->m_eEditState = OV_ROS_EDIT_IDLE;
    m_pEdit->DrawSelection();
    auto arrows = m_pShapes->Of("Arrows");
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_TRUE(RowIs(arrows[0].m_Matrix, 0, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(arrows[0].m_Colour, std::optional<uint32_t>(0xFFFFFF00u));
    // The world X tip grabs axis 1 along world x.
    m_pEdit->m_eEditState = OV_ROS_EDIT_READY;
    AimAt(Tip(OvMatrix44::Identity, 1));
    m_pEdit->GrabHandle();
    EXPECT_EQ(m_pEdit->m_eDragAxis, 1u);
    EXPECT_EQ(m_pEdit->m_eEditState, OV_ROS_EDIT_DRAGGING);
    EXPECT_NEAR(m_pEdit->m_vDragAxisDir.x, 1.0f, 1e-5f);
}

TEST_F(OvRosMouseWindowGizmoTest, CameraSpaceMoveIsDrawnOnTheNodeAxesButTestedOnTheWorldAxes)
{
    m_pEdit->m_eSpace = OV_ROS_SPACE_CAMERA;
    m_pEdit->m_bObjectSpace = 0;
    m_pEdit->m_eEditState = OV_ROS_EDIT_IDLE;
    m_pEdit->DrawSelection();
    auto arrows = m_pShapes->Of("Arrows");
    ASSERT_EQ(arrows.size(), 1u);
    // The node's x axis points along z after the turn.
    EXPECT_TRUE(RowIs(arrows[0].m_Matrix, 0, 0.0f, 0.0f, 1.0f));
    // The small dark tripod shows the node's own axes.
    const auto tripods = m_pShapes->Of("ArrowsColours");
    ASSERT_FALSE(tripods.empty());
    EXPECT_EQ(tripods[0].m_Colour, std::optional<uint32_t>(0xFF602020u));
    EXPECT_TRUE(RowIs(tripods[0].m_Matrix, 0, 0.0f, 0.0f, 1.0f));
    m_pEdit->m_eEditState = OV_ROS_EDIT_READY;
    AimAt(Tip(OvMatrix44::Identity, 2));
    m_pEdit->GrabHandle();
    EXPECT_EQ(m_pEdit->m_eDragAxis, 2u);
    // In object space the same point grabs nothing but the node's own Y tip, which is the world Y.
    m_pEdit->m_eDragAxis = 0;
    m_pEdit->m_eEditState = OV_ROS_EDIT_READY;
    m_pEdit->m_eSpace = OV_ROS_SPACE_OBJECT;
    m_pEdit->m_bObjectSpace = 1;
    AimAt(Tip(OvMatrix44::Identity, 1));
    m_pEdit->GrabHandle();
    EXPECT_EQ(m_pEdit->m_eDragAxis, 0u);
}

TEST_F(OvRosMouseWindowGizmoTest, TheXTipWinsOverTheCentreCube)
{
    // Seen along its X axis, the ray crosses the centre cube and the X tip.
    m_pEdit->m_eSpace = OV_ROS_SPACE_WORLD;
    m_pEdit->m_bObjectSpace = 0;
    m_pBox->Translate = OvVector3(20.0f, 0.0f, -20.0f);
    m_pBox->ApplyManipulators();
    AimAt(OvVector3(20.0f, 0.0f, -20.0f));
    m_pEdit->GrabHandle();
    EXPECT_EQ(m_pEdit->m_eDragAxis, 1u);
    EXPECT_EQ(m_pEdit->m_eDragSpace, OV_ROS_SPACE_CAMERA);
    // Through the centre alone: the centre handle, free in the camera plane.
    m_pEdit->m_eEditState = OV_ROS_EDIT_READY;
    m_pBox->Translate = OvVector3(0.0f, 0.0f, 0.0f);
    m_pBox->ApplyManipulators();
    m_pEdit->m_PickRayOrigin = OvVector3(-20.0f, 20.0f, -20.0f);
    m_pEdit->m_PickRayDirection = OvVector3(1.0f, -1.0f, 1.0f) * (1.0f / std::sqrt(3.0f));
    m_pEdit->GrabHandle();
    EXPECT_EQ(m_pEdit->m_eDragAxis, OV_ROS_HANDLE_CENTRE);
}

TEST_F(OvRosMouseWindowGizmoTest, ASnapPlateCanBeGrabbedAndChangesNothing)
{
    m_pEdit->m_eTool = OV_ROS_TOOL_SNAP;
    const float afPointer[2] = {500.0f, 500.0f};
    m_pEdit->PickEntity(afPointer, 0);
    ASSERT_EQ(m_pEdit->m_eEditState, OV_ROS_EDIT_DRAGGING);
    AimAt(OvVector3(3.0f, 1.0f, 0.0f));
    m_pEdit->PickEntity(afPointer, 0);
    m_pEdit->PickEntity(afPointer, 0);
    EXPECT_EQ(m_pBox->m_iChanges, 0);
    EXPECT_NEAR(m_pBox->Translate.x, 0.0f, 1e-6f);
}

// --- Dragging -----------------------------------------------------------------------------------------

TEST_F(OvRosMouseWindowGizmoTest, CtrlMoveSnapsToTenthsTowardsZero)
{
    m_pEdit->m_eSpace = OV_ROS_SPACE_WORLD;
    m_pEdit->m_bObjectSpace = 0;
    m_pEdit->m_eDragAxis = 1;
    Keys({}, {kCtrl});
    for (const auto& c : {std::pair{1.27f, 1.2f}, std::pair{-1.27f, -1.2f}})
    {
        m_pEdit->ApplyMove(OvVector3(c.first, 0.0f, 0.0f));
        EXPECT_NEAR(m_pBox->Translate.x, c.second, 1e-5f) << c.first;
    }
    EXPECT_STREQ(m_pEdit->m_acLabel, "(-1.20,0.00,0.00)");
}

TEST_F(OvRosMouseWindowGizmoTest, AMoveBelowTheThresholdWritesNothing)
{
    m_pEdit->m_eSpace = OV_ROS_SPACE_WORLD;
    m_pEdit->m_eDragAxis = 1;
    m_pEdit->ApplyMove(OvVector3(0.000005f, 0.0f, 0.0f));
    EXPECT_EQ(m_pBox->m_iChanges, 0);
    EXPECT_EQ(m_pBox->Translate.x, 0.0f);
    m_pEdit->ApplyMove(OvVector3(0.5f, 0.0f, 0.0f));
    EXPECT_EQ(m_pBox->m_iChanges, 1);
    EXPECT_NEAR(m_pBox->GetWorldPosition().x, 0.5f, 1e-5f);
}

TEST_F(OvRosMouseWindowGizmoTest, TheScaleCentreHandleScalesByTheVerticalDrag)
{
    m_pEdit->m_eTool = OV_ROS_TOOL_SCALE;
    m_pEdit->m_eEditState = OV_ROS_EDIT_DRAGGING;
    m_pEdit->m_eDragAxis = OV_ROS_HANDLE_CENTRE;
    m_pEdit->m_vStartPos = OvVector3(0.0f, 0.0f, 0.0f);
    m_pEdit->m_vStartScale = OvVector3(1.0f, 1.0f, 1.0f);
    m_pEdit->m_vGrabOffset = OvVector3(0.0f, 2.0f, 0.0f);
    AimAt(OvVector3(0.0f, 12.0f, 0.0f));
    m_pEdit->m_DragStartRayDirection = m_pEdit->m_PickRayDirection;
    m_pEdit->DragScale();
    EXPECT_NEAR(m_pBox->Scale.x, 2.0f, 1e-4f);
    EXPECT_NEAR(m_pBox->Scale.y, 2.0f, 1e-4f);
    EXPECT_NEAR(m_pBox->Scale.z, 2.0f, 1e-4f);
    EXPECT_STREQ(m_pEdit->m_acLabel, "(2.00,2.00,2.00)");
}

TEST_F(OvRosMouseWindowGizmoTest, CtrlRotateSnapsToFifteenDegreesTowardsZero)
{
    m_pBox->Rotation = OvVector3();
    m_pBox->ApplyManipulators();
    m_pEdit->m_eTool = OV_ROS_TOOL_ROTATE;
    m_pEdit->m_eDragAxis = 1;
    m_pEdit->m_vStartRotation = OvVector3();
    m_pEdit->m_StartMatrix = m_pBox->WorldMatrix();
    m_pEdit->m_vStartRingAngles = OvVector4();
    Keys({}, {kCtrl});
    for (const auto& c : {std::pair{37.0f, 30}, std::pair{-37.0f, -30}})
    {
        m_pShapes->m_RingAngle = c.first;
        m_pEdit->DragRotate();
        const std::string label = m_pEdit->m_acLabel;
        EXPECT_EQ(label.substr(0, label.find(' ')), std::to_string(c.second)) << label;
        const float x = m_pBox->Rotation.x;
        EXPECT_NEAR(std::fmod(std::fabs(x), 15.0f), 0.0f, 1e-3f) << x;
        EXPECT_NEAR(std::fabs(x), 30.0f, 1e-3f) << x;
    }
    // Without Ctrl the full angle goes through.
    Keys({});
    m_pShapes->m_RingAngle = 37.0f;
    m_pEdit->DragRotate();
    EXPECT_NEAR(std::fabs(m_pBox->Rotation.x), 37.0f, 1e-2f);
}

TEST_F(OvRosMouseWindowTest, AMoveUnderATurnedAndScaledParentReachesTheWorldTarget)
{
    OvTestBoxNode* pParent = AddBox("Parent", OvVector3(3.0f, -1.0f, 2.0f));
    pParent->Rotation = OvVector3(20.0f, 35.0f, -10.0f);
    pParent->Scale = OvVector3(2.0f, 0.5f, 1.5f);
    pParent->ApplyManipulators();
    OvTestBoxNode* pChild = AddBox("Child", OvVector3(1.0f, 1.0f, 1.0f), 1.0f, pParent);
    pChild->ApplyManipulators();
    AimAt(pChild->GetWorldPosition());
    const float afPointer[2] = {500.0f, 500.0f};
    m_pEdit->PickEntity(afPointer, 0);
    m_pEdit->m_iSelected = int32_t(m_pEdit->m_Selection.m_uiCount) - 1;
    ASSERT_EQ(m_pEdit->GetSelectedNode(), pChild);
    m_pEdit->m_eSpace = OV_ROS_SPACE_WORLD;

    const OvVector3 target(-4.0f, 6.5f, 9.25f);
    m_pEdit->ApplyMove(target);
    const OvVector3 reached = pChild->GetWorldPosition();
    EXPECT_NEAR(reached.x, target.x, 1e-4f);
    EXPECT_NEAR(reached.y, target.y, 1e-4f);
    EXPECT_NEAR(reached.z, target.z, 1e-4f);

    // Against a direct inverse of the parent's world matrix (Gauss-Jordan).
    double a[4][8] = {};
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
            a[i][j] = pParent->WorldMatrix().m[i][j];
        a[i][4 + i] = 1.0;
    }
    for (int c = 0; c < 4; ++c)
    {
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c]))
                p = r;
        for (int k = 0; k < 8; ++k)
            std::swap(a[c][k], a[p][k]);
        const double d = a[c][c];
        for (int k = 0; k < 8; ++k)
            a[c][k] /= d;
        for (int r = 0; r < 4; ++r)
            if (r != c)
            {
                const double f = a[r][c];
                for (int k = 0; k < 8; ++k)
                    a[r][k] -= f * a[c][k];
            }
    }
    const double t[4] = {target.x, target.y, target.z, 1.0};
    for (int j = 0; j < 3; ++j)
    {
        double local = 0.0;
        for (int i = 0; i < 4; ++i)
            local += t[i] * a[i][4 + j];
        EXPECT_NEAR((&pChild->Translate.x)[j], local, 1e-4) << j;
    }
}

// --- The physics ray: picking and the surface probe -------------------------------------------------

// A collision-mesh body (two triangles in the plane z = 0 facing the camera,
// across x and y in -5..5) in a physics manager that the application caches,
// linked to an entity with a small box at the origin.
class OvRosMouseWindowPhysicsTest : public OvRosMouseWindowTest
{
protected:
    class TestEntity : public OvTestBoxNodeOf<OvSgEntityNode>
    {
    };
    void SetUp() override
    {
        OvRosMouseWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        OvCollisionCache::Install();
        m_pPhysics = std::make_unique<OvPhysicsManager>();
        m_pApp->m_apCachedManagers[OvCached_Physics] = m_pPhysics.get();
        OvPackCollMeshInput input;
        input.m_Name = "Wall";
        input.m_Triangles = {OvPackTri({-5, -5, 0}, {-5, 5, 0}, {5, -5, 0}),
                             OvPackTri({5, -5, 0}, {-5, 5, 0}, {5, 5, 0})};
        OvBuildPackedMesh(input, m_Mesh);
        if (HasFatalFailure())
            return;
        m_Body.SetShape(new OvCollShapeMesh(m_Mesh.m_pMesh.get()));
        m_Body.SetTransform(OvMatrix44{}, true);
        m_pEntity = AddBox<TestEntity>("Entity", OvVector3(0.0f, 0.0f, 0.0f), 0.5f);
        m_Body.SetLinkedNode(m_pEntity);
        m_pPhysics->GetWorld().AddObject(&m_Body);
    }
    void TearDown() override
    {
        if (m_pPhysics)
        {
            m_pPhysics->GetWorld().RemoveObject(&m_Body);
            m_Body.SetLinkedNode(nullptr);
            m_pApp->m_apCachedManagers[OvCached_Physics] = nullptr;
        }
        OvRosMouseWindowTest::TearDown();
    }
    std::unique_ptr<OvPhysicsManager> m_pPhysics;
    OvCollTestMesh m_Mesh;
    OvSgBodyNode m_Body;
    TestEntity* m_pEntity = nullptr;
};

TEST_F(OvRosMouseWindowPhysicsTest, AnEntityFoundByItsBoxAndThePhysicsRayIsListedTwice)
{
    AimAt(OvVector3(0.1f, 0.1f, 0.0f));
    const float afPointer[2] = {500.0f, 500.0f};
    m_pEdit->PickEntity(afPointer, 1);
    ASSERT_EQ(m_pEdit->m_Candidates.m_uiCount, 2u);
    EXPECT_EQ(m_pEdit->m_Candidates.Get(0), m_pEntity);
    EXPECT_EQ(m_pEdit->m_Candidates.Get(1), m_pEntity);
    // The box's index is the best one; the physics entry does not change it.
    EXPECT_EQ(m_pEdit->m_iSelected, 0);
    // Off the small box but on the wall: only the physics entry.
    AimAt(OvVector3(3.0f, 3.0f, 0.0f));
    m_pEdit->PickEntity(afPointer, 1);
    ASSERT_EQ(m_pEdit->m_Candidates.m_uiCount, 1u);
    EXPECT_EQ(m_pEdit->m_Candidates.Get(0), m_pEntity);
}

TEST_F(OvRosMouseWindowPhysicsTest, TheSurfaceProbeShowsTheRaisedTriangleAndCtrlSnapsTheHit)
{
    // A secondary click in mode 0 probes.
    m_Mouse.m_fX = 520.0f;
    m_Mouse.m_fY = 500.0f;
    Buttons(OV_ROS_MOUSE_SECONDARY, OV_ROS_MOUSE_SECONDARY);
    Frame();
    OvROSProbeRecord& rProbe = m_pOverlay->m_Probe;
    ASSERT_EQ(rProbe.m_bDisplay, 1u);
    const OvVector3 hit = m_pEdit->m_PickRayOrigin + m_pEdit->m_PickRayDirection *
                                                         (-m_pEdit->m_PickRayOrigin.z / m_pEdit->m_PickRayDirection.z);
    EXPECT_NEAR(rProbe.m_Hit.x, hit.x, 1e-3f);
    EXPECT_NEAR(rProbe.m_Hit.y, hit.y, 1e-3f);
    EXPECT_NEAR(rProbe.m_Hit.z, 0.0f, 1e-3f);
    // Every corner of the hit triangle, raised by 0.01 on y.
    for (const OvVector4& rCorner : rProbe.m_aCorners)
    {
        EXPECT_NEAR(std::fabs(rCorner.x), 5.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(rCorner.y - 0.01f), 5.0f, 1e-5f);
        EXPECT_EQ(rCorner.z, 0.0f);
    }
    // Nothing while the application is stopped; Ctrl snaps to the nearest point.
    rProbe.m_bDisplay = 0;
    m_pApp->m_iRunState = 0;
    Buttons(OV_ROS_MOUSE_SECONDARY, OV_ROS_MOUSE_SECONDARY);
    Frame();
    EXPECT_EQ(rProbe.m_bDisplay, 0u);
    m_pApp->m_iRunState = 1;
    m_Mouse.m_fX = 700.0f;
    m_Mouse.m_fY = 300.0f;
    Buttons(OV_ROS_MOUSE_SECONDARY, OV_ROS_MOUSE_SECONDARY);
    Keys({}, {kCtrl});
    m_pEdit->DrawContents();
    ASSERT_EQ(rProbe.m_bDisplay, 1u);
    bool bOnASnapPoint = false;
    const OvVector4& A = rProbe.m_aCorners[0];
    const OvVector4& B = rProbe.m_aCorners[1];
    const OvVector4& C = rProbe.m_aCorners[2];
    for (const OvVector4& p : {A, B, C, (A + B) * 0.5f, (B + C) * 0.5f, (C + A) * 0.5f, (A + B + C) * 0.333333f})
        bOnASnapPoint = bOnASnapPoint || (p.x == rProbe.m_Hit.x && p.y == rProbe.m_Hit.y && p.z == rProbe.m_Hit.z);
    EXPECT_TRUE(bOnASnapPoint) << rProbe.m_Hit.x << " " << rProbe.m_Hit.y;
}

TEST_F(OvRosMouseWindowGizmoTest, HomeResetsTheSelectedTransformAndShiftRResetsTheNode)
{
    // Home, held: the transform reset puts back the captured local matrix, marks
    // the node and hands it to the application, on every frame it is held.
    m_pBox->CaptureResetData();
    m_pEdit->m_eEditState = OV_ROS_EDIT_IDLE;
    m_pEdit->m_eTool = OV_ROS_TOOL_SELECT;
    m_pBox->GetLocalMatrixForWrite()->m[3][0] = 9.0f;
    m_pBox->m_uiBaseFlags &= ~OV_ROS_FOCUSED;
    Keys({}, {0x4A});
    m_pEdit->DrawContents();
    EXPECT_NEAR(m_pBox->GetLocalMatrix()->m[3][0], 0.0f, 1e-6f);
    EXPECT_TRUE(m_pBox->m_uiBaseFlags & OV_ROS_FOCUSED);
    EXPECT_EQ(m_pApp->GetSelectedNode(), m_pBox);
    // Not with Shift; and Shift+R, held, runs the node's own reset.
    m_pBox->GetLocalMatrixForWrite()->m[3][0] = 9.0f;
    Keys({}, {0x4A, kShift});
    m_pEdit->DrawContents();
    EXPECT_EQ(m_pBox->GetLocalMatrix()->m[3][0], 9.0f);
    Keys({}, {0x15, kShift});
    m_pEdit->DrawContents();
    EXPECT_NEAR(m_pBox->GetLocalMatrix()->m[3][0], 0.0f, 1e-6f);
    EXPECT_EQ(m_pEdit->m_eTool, OV_ROS_TOOL_SELECT);
}

// While the debug camera flies and nothing is selected, W and R fly it and
// leave the tool alone; once a node is selected they are the Move and Scale
// tools again (and the camera lets them go).
TEST_F(OvRosMouseWindowTest, WAndRFlyTheDebugCameraUntilSomethingIsSelected)
{
    const uint32_t uiSavedCameraFlags = m_pCameras->m_uiFlags;
    m_pOverlay->m_iDebugMode = 1;
    m_pCameras->SetDebugCameraOverride(1);
    for (uint32_t uiKey : {0x1Au, 0x15u})
    {
        Keys({uiKey});
        Frame();
        EXPECT_EQ(m_pEdit->m_eTool, OV_ROS_TOOL_SELECT) << uiKey;
    }
    OvTestBoxNode* pBox = AddBox("Box", OvVector3(0.0f, 0.0f, 0.0f));
    m_Mouse.m_fX = 500.0f;
    m_Mouse.m_fY = 500.0f;
    Buttons(kMiddle, kMiddle);
    Frame();
    Buttons(0);
    Frame();
    ASSERT_EQ(m_pApp->GetSelectedNode(), pBox);
    Keys({0x15});
    Frame();
    EXPECT_EQ(m_pEdit->m_eTool, OV_ROS_TOOL_SCALE);
    m_pCameras->m_uiFlags = uiSavedCameraFlags;
    m_pOverlay->m_iDebugMode = 0;
}
