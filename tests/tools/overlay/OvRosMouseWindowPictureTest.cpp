// The edit window end to end: the real window layer, prim, debug-draw and overlay
// managers draw a 64 x 64 picture of a scene seen by the default camera (at the
// origin, looking down +z); a fake keyboard and mouse in the input manager pick
// the Move tool, select a box entity with the middle button and drag its X
// handle; the back-buffer target is read back.
#include <gtest/gtest.h>

#include "platform/OvInputManager.h"
#include "platform/OvKeyboard.h"
#include "platform/OvMouse.h"
#include "render/OvSgEntityNode.h"
#include "tests/tools/overlay/OvROSPictureTestFixture.h"
#include "tools/overlay/OvROSManager.h"
#include "tools/overlay/OvRosMouseWindowNode.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
// An entity with a box of half size 1 around its position.
class BoxEntity : public OvSgEntityNode
{
public:
    int GetBoundingBox(OvBoundingBox& box) override
    {
        const OvVector3 at = GetWorldPosition();
        box = OvBoundingBox(at - OvVector3(1.0f, 1.0f, 1.0f), at + OvVector3(1.0f, 1.0f, 1.0f));
        return 1;
    }
};

// Something drawn over the grey clear in rows 23 to 28 (the Y arrow's shaft of a
// gizmo whose centre projects to row 32) within a column of the given one.
bool ShaftAt(const Frame& rFrame, int32_t iColumn)
{
    for (int32_t iY = 23; iY <= 28; ++iY)
        for (int32_t iX = iColumn - 1; iX <= iColumn + 1; ++iX)
            if (!NearRgb(rFrame.AtFromTop(iX, iY), kPictureClearGrey))
                return true;
    return false;
}
}  // namespace

class OvRosMouseWindowPictureTest : public OvROSPictureTest
{
protected:
    void SetUp() override
    {
        OvROSPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The grey clear of the picture set-up, against which the gizmo shows.
        m_pWindow->m_PackedClearColour = OvRGBA(162, 162, 162, 255);
        m_pWindow->ClearColour = OvfRGBA(162.0f / 255.0f, 162.0f / 255.0f, 162.0f / 255.0f, 1.0f);
        m_pEdit = dynamic_cast<OvRosMouseWindowNode*>(m_pOverlay->m_pEditWindow);
        ASSERT_NE(m_pEdit, nullptr);
        m_pEdit->m_bShowStats = 0;

        UseFakeInput();
        if (HasFatalFailure())
            return;

        m_pBox = new BoxEntity;
        m_pBox->AddRef();
        m_pBox->SetName("Crate");
        m_pBox->m_uiBaseFlags &= ~Bnf_ResetPending;
        m_pScene->AddChild(m_pBox);
        m_pBox->Translate = OvVector3(0.0f, 0.0f, 10.0f);
        m_pBox->ApplyManipulators();
        m_pOverlay->SetDebugMode(1);
    }

    void TearDown() override
    {
        if (m_pBox)
        {
            m_pBox->RemoveFromTree(1, 0);
            OvNodeBase::Release(m_pBox);
        }
        if (m_pApp)
            m_pApp->m_pSelectedNode = nullptr;
        OvROSPictureTest::TearDown();
    }

    // One frame with this input: keys pressed in it, the mouse at (x, y) with
    // these buttons held and pressed.
    void Step(float fX, float fY, uint32_t uiHeld, uint32_t uiPressed = 0, std::initializer_list<uint32_t> keys = {})
    {
        for (uint32_t i = 0; i < 256; ++i)
            m_Keyboard.m_auiPressed[i] = m_Keyboard.m_auiCurrent[i] = 0;
        for (uint32_t k : keys)
            m_Keyboard.m_auiPressed[k] = m_Keyboard.m_auiCurrent[k] = 1;
        m_Mouse.m_fX = fX;
        m_Mouse.m_fY = fY;
        m_Mouse.m_uiHeld = uiHeld;
        m_Mouse.m_uiPressed = uiPressed;
        m_pOverlay->Update();
        RunFrames(1);
    }

    // Where the gizmo's X tip of a node at p stands on the screen.
    OvVector3 ScreenOfXTip(const OvVector3& p)
    {
        OvSgCameraNode* pCamera = m_pCameras->GetDefaultCamera();
        m_pCameras->SetActiveCamera(pCamera);
        OvMatrix44 frame;
        frame.SetTranslation(p);
        float fRadius = 0.0f;
        const OvVector4 tip =
            OvDebugManager::Get()->GetGizmoAxisHandle(frame, m_pEdit->GizmoSize(), 1, 1, fRadius);
        return pCamera->WorldToScreen(OvVector3(tip.x, tip.y, tip.z));
    }

    // The picture's column of a world point's projection.
    int32_t PixelColumn(const OvVector3& p)
    {
        OvSgCameraNode* pCamera = m_pCameras->GetDefaultCamera();
        return int32_t(pCamera->WorldToScreen(p).x * kPictureSize / 1000.0f);
    }

    OvRosMouseWindowNode* m_pEdit = nullptr;
    BoxEntity* m_pBox = nullptr;
};

TEST_F(OvRosMouseWindowPictureTest, MoveToolSelectsABoxDrawsItsGizmoAndDragsItAlongX)
{
    // W picks the Move tool; "=" four times makes the gizmo big enough to see.
    Step(0.0f, 1000.0f, 0, 0, {0x1A});
    for (int i = 0; i < 4; ++i)
    {
        Step(0.0f, 1000.0f, 0, 0, {0x2E});
        Step(0.0f, 1000.0f, 0);
    }
    ASSERT_EQ(m_pEdit->m_eTool, OV_ROS_TOOL_MOVE);
    ASSERT_FLOAT_EQ(m_pEdit->m_fGizmoSize, 3.0f);

    // A pointer in the upper half aims above the view axis: world +y shows upwards.
    Step(500.0f, 300.0f, 0);
    EXPECT_GT(m_pEdit->m_PickRayDirection.y, 0.1f);

    // A middle click on the box selects it.
    Step(500.0f, 500.0f, OV_ROS_MOUSE_MIDDLE, OV_ROS_MOUSE_MIDDLE);
    Step(500.0f, 500.0f, 0);
    EXPECT_EQ(m_pApp->GetSelectedNode(), m_pBox);
    EXPECT_EQ(m_pEdit->m_eEditState, OV_ROS_EDIT_READY);

    // The pointer away; the gizmo's Y arrow rises above the box's centre.
    Step(0.0f, 1000.0f, 0);
    Step(0.0f, 1000.0f, 0);
    Frame frame = ReadBackBufferTarget();
    const int32_t iCentre = PixelColumn(m_pBox->GetWorldPosition());
    ASSERT_EQ(iCentre, 32);
    EXPECT_TRUE(ShaftAt(frame, iCentre));
    EXPECT_FALSE(ShaftAt(frame, iCentre + 12));

    // Press on the X tip and drag 120 units to the right.
    const OvVector3 tip = ScreenOfXTip(m_pBox->GetWorldPosition());
    Step(tip.x, tip.y, OV_ROS_MOUSE_MIDDLE, OV_ROS_MOUSE_MIDDLE);
    ASSERT_EQ(m_pEdit->m_eEditState, OV_ROS_EDIT_DRAGGING);
    ASSERT_EQ(m_pEdit->m_eDragAxis, 1u);
    Step(tip.x + 120.0f, tip.y, OV_ROS_MOUSE_MIDDLE);
    Step(tip.x + 240.0f, tip.y, OV_ROS_MOUSE_MIDDLE);
    Step(tip.x + 240.0f, tip.y, 0);
    EXPECT_EQ(m_pEdit->m_eEditState, OV_ROS_EDIT_READY);
    // 240 of 500 half-screen units at depth 10 with a 60 degree field: about
    // 2.77 along x, to the screen's right, which is this camera's -x.
    EXPECT_NEAR(m_pBox->Translate.x, -240.0f / 500.0f * 10.0f * std::tan(30.0f * 3.14159265f / 180.0f), 0.01f);
    EXPECT_NEAR(m_pBox->Translate.y, 0.0f, 1e-4f);
    EXPECT_NEAR(m_pBox->Translate.z, 10.0f, 1e-4f);

    // The next frames draw the gizmo there.
    Step(0.0f, 1000.0f, 0);
    Step(0.0f, 1000.0f, 0);
    frame = ReadBackBufferTarget();
    const int32_t iMoved = PixelColumn(m_pBox->GetWorldPosition());
    EXPECT_GE(iMoved, iCentre + 14);
    EXPECT_TRUE(ShaftAt(frame, iMoved)) << iMoved;
    EXPECT_FALSE(ShaftAt(frame, iCentre));
}

// The gizmo's handles have a material without stages, drawn by a program that
// samples unit 0: once another window's pass has left nothing bound there, they
// read back black unless the material binds white in its place.
TEST_F(OvRosMouseWindowPictureTest, TheMoveGizmoDrawsInItsAxisColoursNotBlack)
{
    Step(0.0f, 1000.0f, 0, 0, {0x1A});
    for (int i = 0; i < 4; ++i)
    {
        Step(0.0f, 1000.0f, 0, 0, {0x2E});
        Step(0.0f, 1000.0f, 0);
    }
    // A middle click on the box selects it.
    Step(500.0f, 500.0f, OV_ROS_MOUSE_MIDDLE, OV_ROS_MOUSE_MIDDLE);
    Step(500.0f, 500.0f, 0);
    ASSERT_EQ(m_pApp->GetSelectedNode(), m_pBox);
    Step(0.0f, 1000.0f, 0);
    Step(0.0f, 1000.0f, 0);
    const Frame frame = ReadBackBufferTarget();
    // The Y arrow's shaft above the centre is green; nothing of it is black.
    int32_t iGreen = 0;
    int32_t iBlack = 0;
    for (int32_t iY = 20; iY <= 28; ++iY)
        for (int32_t iX = 31; iX <= 33; ++iX)
        {
            const Rgb c = frame.AtFromTop(iX, iY);
            if (c.g > 150 && c.r < 100 && c.b < 100)
                ++iGreen;
            if (c.r < 40 && c.g < 40 && c.b < 40)
                ++iBlack;
        }
    EXPECT_GT(iGreen, 0);
    EXPECT_EQ(iBlack, 0);
}
