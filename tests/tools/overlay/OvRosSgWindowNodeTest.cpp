// The overlay window base: the frame and title, close box, move and resize with
// the mouse, scroll, screen-to-window conversion and the prepared strings.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/OvMouse.h"
#include "render/debug/OvDebugManager.h"
#include "tests/tools/overlay/OvROSTestFixture.h"
#include "tools/overlay/OvRosSgWindowNode.h"

// Drives one overlay window directly through its drawing and mouse handlers, then checks its
// fields and the strips the recorder caught. SetUp places the window at screen (100, 100), 200
// wide and 300 high; a test moves the mouse with At and then passes it to a handler. The mouse and
// the window rectangle are in screen units, while the contents are laid out on a local square of
// 1000 by 1000 stretched over that rectangle, so one screen unit is 5 local units across and about
// 3.33 down. A drag needs a press before it, which sets the drag flags and the grab offset.
class OvRosWindowTest : public OvROSTest
{
protected:
    void SetUp() override
    {
        OvROSTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // asked for here. TearDown still runs afterwards, with the window and the mouse null.
        if (HasFatalFailure())
            return;
        m_pWindow = new OvRosSgWindowNode;
        m_pWindow->AddRef();
        m_pWindow->SetRect(100.0f, 100.0f, 200.0f, 300.0f);
        m_pMouse = new OvMouse;
    }
    void TearDown() override
    {
        delete m_pMouse;
        OvNodeBase::Release(m_pWindow);
        OvROSTest::TearDown();
    }
    // Takes screen units, not window-local ones. It only writes the position: the window notices
    // nothing until a handler is called with the mouse.
    void At(float fX, float fY)
    {
        m_pMouse->m_fX = fX;
        m_pMouse->m_fY = fY;
    }
    void ExpectRect(float fX, float fY, float fW, float fH)
    {
        EXPECT_FLOAT_EQ(m_pWindow->GetRect()[0], fX);
        EXPECT_FLOAT_EQ(m_pWindow->GetRect()[1], fY);
        EXPECT_FLOAT_EQ(m_pWindow->GetRect()[2], fW);
        EXPECT_FLOAT_EQ(m_pWindow->GetRect()[3], fH);
    }
    OvRosSgWindowNode* m_pWindow = nullptr;
    OvMouse* m_pMouse = nullptr;
};

TEST_F(OvRosWindowTest, PreparedStringsAndDefaults)
{
    EXPECT_EQ(m_pWindow->m_acHeaderBar[0], ' ');
    // The cast matters where plain char is signed: 0x81 would otherwise compare as a negative
    // number.
    EXPECT_EQ(uint8_t(m_pWindow->m_acHeaderBar[119]), 0x81);
    EXPECT_EQ(m_pWindow->m_acHeaderBar[120], 0);
    EXPECT_EQ(std::strlen(m_pWindow->m_acBar), 120u);
    const uint8_t aucMeterA[20] = {0xA9, 0xA9, 0xA9, 0xA9, 0xA9, 0xA9, 0xA9, 0xA9, 0xA9, 0xA9,
                                   0xAB, 0xAA, 0xAB, 0xAA, 0xAB, 0xAA, 0xAB, 0xAA, 0xAB, 0xAA};
    EXPECT_EQ(std::memcmp(m_pWindow->m_acMeterA, aucMeterA, 20), 0);
    EXPECT_EQ(m_pWindow->m_acMeterA[20], 0);
    EXPECT_EQ(uint8_t(m_pWindow->m_acMeterB[11]), 0xAD);
    EXPECT_EQ(m_pWindow->m_bResizable, 1);
    EXPECT_EQ(m_pWindow->IsOverlayWindow(), 1);
}

TEST_F(OvRosWindowTest, BeforeTheFirstFrameTheCloseBoxCoversNoPointOfTheWindow)
{
    // Hiding shows as this flag being cleared, so it must be set before the presses.
    m_pWindow->m_uiBaseFlags |= Bnf_ActiveRender;
    for (float f : {0.0f, 1.0f})
    {
        // The window's own corner maps to local (0, 0).
        At(100.0f + f, 100.0f + f);
        m_pWindow->OnMouseDown(m_pMouse);
        EXPECT_NE(m_pWindow->m_uiBaseFlags & Bnf_ActiveRender, 0u);
    }
    // The initial box ends left of x = -0.5, while local coordinates inside the window start at 0.
    EXPECT_TRUE(OvRosRectContains(m_pWindow->m_CloseBox, -2.0f, -1.0f));
    EXPECT_FALSE(OvRosRectContains(m_pWindow->m_CloseBox, -0.5f, -1.0f));
}

TEST_F(OvRosWindowTest, FrameDrawsNineGlyphsTheCloseBoxAndTheTitle)
{
    OpenDebugDraw();

    m_pWindow->DrawFrame(1);
    // Nine quads of the frame, then the title "NoName" in one strip of six glyphs.
    ASSERT_EQ(m_pRecorder->m_Strips.size(), 10u);
    // Glyph codes in drawing order: the index here is also the strip's index, from the left edge
    // to the grip.
    const float afCodes[9] = {0x93, 0x94, 0x91, 0x81, 0x80, 0x82, 0x83, 0x90, 0x95};
    for (int i = 0; i < 9; ++i)
    {
        const OvRecordedStrip& rStrip = m_pRecorder->m_Strips[i];
        EXPECT_FLOAT_EQ(rStrip.m_Uvs[0], m_pOverlay->m_afCellU[int(afCodes[i])] + 0.001f) << i;
        EXPECT_FLOAT_EQ(rStrip.m_Uvs[1], m_pOverlay->m_afCellV[int(afCodes[i])] + 0.001f) << i;
        // Half alpha is the unfocused look; the focused pass below expects full alpha.
        EXPECT_EQ(rStrip.m_Colours[0], 0x80FFFFFFu);
        EXPECT_TRUE(rStrip.m_bScreen);
    }
    // The left edge spans (0, gh) to (gw, H - gh); the grip the bottom-right cell.
    EXPECT_FLOAT_EQ(m_pRecorder->m_Strips[0].m_Positions[0].y, 16.0f);
    EXPECT_FLOAT_EQ(m_pRecorder->m_Strips[0].m_Positions[2].y, 984.0f);
    EXPECT_FLOAT_EQ(m_pRecorder->m_Strips[8].m_Positions[0].x, 984.0f);
    // DrawFrame places the box in the top right cell, 1000 - 16 = 984. These values are exact in
    // floating point, so comparing bytes works.
    const float afClose[4] = {984.0f, 0.0f, 16.0f, 16.0f};
    EXPECT_EQ(std::memcmp(m_pWindow->m_CloseBox, afClose, sizeof(afClose)), 0);
    EXPECT_EQ(m_pRecorder->m_Strips[9].m_uiVertices, 4u * 6u);
    EXPECT_FLOAT_EQ(m_pRecorder->m_Strips[9].m_Positions[0].x, 16.0f);
    // 'N' first.
    EXPECT_FLOAT_EQ(m_pRecorder->m_Strips[9].m_Uvs[0], m_pOverlay->m_afCellU['N'] + 0.001f);

    // Focused: opaque; a named window prints its name.
    m_pRecorder->m_Strips.clear();
    m_pWindow->m_uiBaseFlags |= OV_ROS_FOCUSED;
    m_pWindow->SetName("Hi");
    m_pWindow->DrawContents();
    ASSERT_EQ(m_pRecorder->m_Strips.size(), 11u);   // background, nine pieces, the title
    // The background comes first, so the frame and title are painted over it.
    EXPECT_EQ(m_pRecorder->m_Strips[0].m_Colours[0], 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(m_pRecorder->m_Strips[0].m_Uvs[0], m_pOverlay->m_afCellU[0xAA] + 0.001f);
    EXPECT_EQ(m_pRecorder->m_Strips[10].m_uiVertices, 8u);

}

TEST_F(OvRosWindowTest, AClickOnTheCloseBoxEdgeHidesTheWindow)
{
    m_pWindow->m_uiBaseFlags |= Bnf_ActiveRender;
    // Set by hand because no frame has been drawn to place the box. Since 984 + 16 = 1000, the
    // click below hits only if the edges count as inside.
    const float afClose[4] = {984.0f, 0.0f, 16.0f, 16.0f};
    std::memcpy(m_pWindow->m_CloseBox, afClose, sizeof(afClose));
    // Local (1000, 0): the box's right and top edges.
    At(300.0f, 100.0f);
    m_pWindow->OnMouseDown(m_pMouse);
    EXPECT_EQ(m_pWindow->m_uiBaseFlags & Bnf_ActiveRender, 0u);
    // The drag state is still worked out: near the right edge and at the top.
    EXPECT_EQ(m_pWindow->m_uiDragFlags, OV_ROS_DRAG_WIDTH);
}

// In the top right corner, resizing the width wins over moving; the same point moves a window that
// can't be resized. The cases share one window, so each press must replace the flags of the one
// before: (200, 200) expects 0 right after a corner press set both.
TEST_F(OvRosWindowTest, PressBandsChooseMoveOrResize)
{
    struct Case
    {
        float fX, fY;
        int32_t bResizable;
        uint32_t uiFlags;
    };
    // The window spans x 100..300, y 100..400.
    for (const Case& c : {Case{295, 105, 1, OV_ROS_DRAG_WIDTH}, Case{295, 105, 0, OV_ROS_DRAG_MOVE},
                          Case{200, 105, 1, OV_ROS_DRAG_MOVE}, Case{200, 395, 1, OV_ROS_DRAG_HEIGHT},
                          Case{295, 395, 1, OV_ROS_DRAG_WIDTH | OV_ROS_DRAG_HEIGHT}, Case{200, 200, 1, 0},
                          Case{295, 395, 0, 0}})
    {
        m_pWindow->m_bResizable = c.bResizable;
        At(c.fX, c.fY);
        m_pWindow->OnMouseDown(m_pMouse);
        EXPECT_EQ(m_pWindow->m_uiDragFlags, c.uiFlags) << c.fX << ", " << c.fY << ", " << c.bResizable;
    }
    m_pWindow->OnMouseUp(m_pMouse);
    EXPECT_EQ(m_pWindow->m_uiDragFlags, 0u);
}

TEST_F(OvRosWindowTest, ResizeStopsAtTheMinimum)
{
    At(295, 395);
    m_pWindow->OnMouseDown(m_pMouse);
    At(395, 495);
    m_pWindow->OnMouseDrag(m_pMouse);
    ExpectRect(100, 100, 300, 400);
    At(105, 110);
    // The pointer asks for a width of 200 + (105 - 295) = 10 and a height of 300 + (110 - 395) =
    // 15; both are held at 64.
    m_pWindow->OnMouseDrag(m_pMouse);
    ExpectRect(100, 100, 64, 64);
}

TEST_F(OvRosWindowTest, MovingPastTheEdgesPinsAndRebasesTheGrab)
{
    At(150, 105);
    // The grab is the window's position minus the pointer's, here (-50, -5), and a drag adds it to
    // the new pointer position.
    m_pWindow->OnMouseDown(m_pMouse);
    At(100, 55);
    m_pWindow->OnMouseDrag(m_pMouse);
    ExpectRect(50, 50, 200, 300);
    // Past the left and top edges: pinned at 0, the grab follows the pointer.
    At(20, 0);
    m_pWindow->OnMouseDrag(m_pMouse);
    ExpectRect(0, 0, 200, 300);
    EXPECT_FLOAT_EQ(m_pWindow->m_fGrabX, -20.0f);
    EXPECT_FLOAT_EQ(m_pWindow->m_fGrabY, 0.0f);
    // Back to the right the window moves at once.
    At(30, 10);
    // With the grab rebased to -20, x is 30 - 20 = 10. The old grab of -50 would give -20 and
    // leave the window stuck at the edge.
    m_pWindow->OnMouseDrag(m_pMouse);
    ExpectRect(10, 10, 200, 300);
    // Past the right and bottom edges.
    At(2000, 2000);
    // The limit is the screen size less the window size: 1000 - 200 = 800 and 1000 - 300 = 700.
    // The grab becomes 800 - 2000 = -1200.
    m_pWindow->OnMouseDrag(m_pMouse);
    ExpectRect(800, 700, 200, 300);
    EXPECT_FLOAT_EQ(m_pWindow->m_fGrabX, -1200.0f);
}

TEST_F(OvRosWindowTest, ScrollAppliesUpwardStepsOnlyBelowZero)
{
    struct Case
    {
        float fStart, fDelta, fEnd;
    };
    // The starting offset decides, not the result: from -8 a step of 16 is applied whole and ends
    // at 8, while from 0 it is dropped.
    for (const Case& c : {Case{0, 16, 0}, Case{-8, 16, 8}, Case{0, -16, -16}, Case{-32, 16, -16}, Case{5, -1, 4}})
    {
        m_pWindow->m_fScrollOffset = c.fStart;
        m_pWindow->Scroll(c.fDelta);
        EXPECT_FLOAT_EQ(m_pWindow->m_fScrollOffset, c.fEnd) << c.fStart << " " << c.fDelta;
    }
}

TEST_F(OvRosWindowTest, ScreenToWindowScalesToTheScreen)
{
    const float afScreen[2] = {150.0f, 400.0f};
    float afLocal[2];
    // (150 - 100) / 200 * 1000 = 250, and (400 - 100) / 300 * 1000 = 1000, the bottom edge.
    m_pWindow->ScreenToWindow(afScreen, afLocal);
    EXPECT_FLOAT_EQ(afLocal[0], 250.0f);
    EXPECT_FLOAT_EQ(afLocal[1], 1000.0f);
}

TEST_F(OvRosWindowTest, ChildElementsGetEventsInsideTheirRectangles)
{
    struct Element : OvRosWindowElement
    {
        // The counter is a local of the test, while the window keeps the element until TearDown,
        // so the element must not touch it when destroyed.
        explicit Element(int* piHits) : m_piHits(piHits) {}
        void OnMouseDown(const float* pfLocal) override { ++*m_piHits; }
        void Update() override { ++*m_piHits; }
        int* m_piHits;
    };
    int iInside = 0;
    int iOutside = 0;
    auto* pInside = new Element(&iInside);
    pInside->m_afRect[0] = 200.0f;
    pInside->m_afRect[1] = 400.0f;
    pInside->m_afRect[2] = 100.0f;
    pInside->m_afRect[3] = 100.0f;
    auto* pOutside = new Element(&iOutside);
    m_pWindow->m_ChildElements.Append(static_cast<void*>(pInside));
    m_pWindow->m_ChildElements.Append(static_cast<void*>(pOutside));
    // The factors turn local units back into screen units: 200 / 1000 and 300 / 1000, giving (150,
    // 235).
    At(100.0f + 250.0f * 0.2f, 100.0f + 450.0f * 0.3f);   // local (250, 450)
    m_pWindow->OnMouseDown(m_pMouse);
    EXPECT_EQ(iInside, 1);
    EXPECT_EQ(iOutside, 0);
    // Unlike a press, an update reaches both elements, whatever their rectangles.
    m_pWindow->Update();
    EXPECT_EQ(iInside, 2);
    EXPECT_EQ(iOutside, 1);
    // The window deletes its elements (the sanitizer would report a leak).
}

TEST_F(OvRosWindowTest, StatusLineDrawsTheHeaderBarToTheScreenWidthThenItsText)
{
    m_pWindow->DrawStatusLine("ok");
    ASSERT_EQ(m_pRecorder->m_Strips.size(), 2u);
    // W / gw + 1.5 = 64 characters of the bar: its leading space and 63 glyphs.
    const OvRecordedStrip& rBar = m_pRecorder->m_Strips[0];
    EXPECT_EQ(rBar.m_uiVertices, 4u * 63u);
    EXPECT_EQ(rBar.m_Colours[0], 0xFFB0B0B0u);
    // The leading space yields no quad, so the first glyph lies one 16-unit cell after a start at
    // -8. The 63 glyphs end at 8 + 63 * 16 = 1016, past the right edge.
    EXPECT_FLOAT_EQ(rBar.m_Positions[0].x, 8.0f);
    EXPECT_FLOAT_EQ(rBar.m_Positions[0].y, 1000.0f - 16.0f - 3.0f);
    const OvRecordedStrip& rText = m_pRecorder->m_Strips[1];
    EXPECT_EQ(rText.m_uiVertices, 8u);
    EXPECT_EQ(rText.m_Colours[0], 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(rText.m_Positions[0].x, 16.0f);
}
