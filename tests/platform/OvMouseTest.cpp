#include <gtest/gtest.h>

#include <cstring>

#include "platform/CocoaGame.h"
#include "platform/CocoaGameState.h"
#include "platform/OvMouse.h"
#include "runtime/OvApp.h"

namespace
{
uint32_t Bits(float f)
{
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

class OvMouseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedMode = CocoaGame_GetVideoConfig()->mode;
        CocoaGame_GetVideoConfig()->mode = CocoaGameVideoMode{1280, 720, 32};
        m_Mouse.InitMappings();
    }
    void TearDown() override
    {
        CocoaGame_GetVideoConfig()->mode = m_SavedMode;
        OvMouse::SetVirtualScreenSize(0.0f, 0.0f);
    }
    void Send(int32_t iKind, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        OvPlatformEvent event;
        event.m_iKind = iKind;
        event.m_auiData[1] = a;
        event.m_auiData[2] = b;
        event.m_auiData[3] = c;
        event.m_auiData[4] = d;
        m_Mouse.HandlePlatformEvent(&event);
    }
    void Move(int32_t x, int32_t y, float dx, float dy)
    {
        Send(OV_PLATFORM_EVENT_MOUSE_MOVE, uint32_t(x), uint32_t(y), Bits(dx), Bits(dy));
    }
    void Button(bool bDown, uint32_t uiButton)
    {
        Send(bDown ? OV_PLATFORM_EVENT_MOUSE_DOWN : OV_PLATFORM_EVENT_MOUSE_UP, 0, 0, uiButton, 0);
    }

    CocoaGameVideoMode m_SavedMode;
    OvMouse m_Mouse;
};

TEST_F(OvMouseTest, MotionSumsOverOneFrameAndWheelToo)
{
    Move(10, 10, 3.0f, 1.0f);
    Move(12, 11, 4.0f, -2.0f);
    Send(OV_PLATFORM_EVENT_SCROLL, Bits(0.0f), Bits(1.5f), 0, 0);
    m_Mouse.Update();
    EXPECT_EQ(m_Mouse.GetAnalog(3), 7.0f);
    EXPECT_EQ(m_Mouse.GetAnalog(4), -1.0f);
    EXPECT_EQ(m_Mouse.GetAnalog(2), 1.5f);
    EXPECT_EQ(m_Mouse.GetAnalog(0), 12.0f);
    m_Mouse.Update();
    EXPECT_EQ(m_Mouse.GetAnalog(3), 0.0f);
    EXPECT_EQ(m_Mouse.GetAnalog(2), 0.0f);
    EXPECT_EQ(m_Mouse.GetAnalog(0), 12.0f);
}

TEST_F(OvMouseTest, PositionMeasuresFromTopAndScalesToTheWindowManager)
{
    Move(0, 0, 0.0f, 0.0f);
    m_Mouse.Update();
    EXPECT_EQ(m_Mouse.GetAnalog(1), 720.0f);
    OvMouse::SetVirtualScreenSize(640.0f, 360.0f);
    Move(640, 180, 0.0f, 0.0f);
    m_Mouse.Update();
    EXPECT_EQ(m_Mouse.GetAnalog(0), 320.0f);
    EXPECT_EQ(m_Mouse.GetAnalog(1), 270.0f);
}

TEST_F(OvMouseTest, TheVirtualScreenGivesTheSameUnitsInEveryWindowSizeAndSetPositionTakesARequest)
{
    // The window manager's 1000 x 1000 screen: a layout point lands alike in
    // both window sizes (events count y from the bottom).
    OvMouse::SetVirtualScreenSize(1000.0f, 1000.0f);
    for (const CocoaGameVideoMode& mode : {CocoaGameVideoMode{1280, 720, 32}, CocoaGameVideoMode{1920, 1080, 32}})
    {
        CocoaGame_GetVideoConfig()->mode = mode;
        const float fScale = float(mode.width) / 1280.0f;
        Move(int32_t(344.0f * fScale), mode.height - int32_t(475.0f * fScale), 0.0f, 0.0f);
        float fX = 0.0f, fY = 0.0f;
        m_Mouse.GetPosition(&fX, &fY);
        EXPECT_NEAR(fX, 268.75f, 0.5f) << mode.width;   // within a pixel
        EXPECT_NEAR(fY, 659.72f, 0.5f) << mode.width;
    }
    m_Mouse.SetPosition(10.0f, 20.0f);
    float fX = 0.0f, fY = 0.0f;
    m_Mouse.GetPosition(&fX, &fY);
    EXPECT_EQ(fX, 10.0f);
    EXPECT_EQ(fY, 20.0f);
}

TEST_F(OvMouseTest, ButtonsMapAndDeactivationReleasesThem)
{
    Button(true, 0);
    Button(true, 1);
    Button(true, 2);
    m_Mouse.Update();
    EXPECT_EQ(m_Mouse.m_uiHeld, 32u | 16u | 64u);
    Button(false, 1);
    Button(true, 3);   // no engine bit
    m_Mouse.Update();
    EXPECT_EQ(m_Mouse.m_uiRawMask, 1u | 4u | 8u);
    EXPECT_EQ(m_Mouse.m_uiHeld, 32u | 64u);
    EXPECT_EQ(m_Mouse.WasReleased(16), 1);
    Send(OV_PLATFORM_EVENT_DEACTIVATED, 0, 0, 0, 0);
    m_Mouse.Update();
    EXPECT_EQ(m_Mouse.m_uiHeld, 0u);
    EXPECT_EQ(m_Mouse.WasReleased(32 | 64), 1);
    EXPECT_EQ(m_Mouse.m_uiReleased, 32u | 64u);
    Button(true, 32 + 1);   // wraps onto bit 1
    m_Mouse.Update();
    EXPECT_EQ(m_Mouse.m_uiHeld, 16u);
}

// Held through a clear (a screen taking over input), the button is held but
// not pressed again; let go and pressed within one frame, it is a new press.
TEST_F(OvMouseTest, AButtonHeldThroughAClearIsPressedOnlyWhenPressedAnew)
{
    Button(true, 0);
    m_Mouse.Update();
    m_Mouse.ClearState();
    for (int i = 0; i < 2; ++i)
    {
        m_Mouse.Update();
        EXPECT_EQ(m_Mouse.IsHeld(32), 1) << "frame " << i;
        EXPECT_EQ(m_Mouse.WasPressed(32), 0) << "frame " << i;
    }
    m_Mouse.ClearState();
    Button(false, 0);
    Button(true, 0);
    m_Mouse.Update();
    EXPECT_EQ(m_Mouse.WasPressed(32), 1);
}

TEST_F(OvMouseTest, AClickShorterThanAFrameIsOneClick)
{
    // Pressed and released between two frames: held and pressed in the next, released in the one after.
    Button(true, 0);
    Button(false, 0);
    m_Mouse.Update();
    EXPECT_EQ(m_Mouse.WasPressed(32), 1);
    EXPECT_EQ(m_Mouse.IsHeld(32), 1);
    EXPECT_EQ(m_Mouse.WasReleased(32), 0);
    m_Mouse.Update();
    EXPECT_EQ(m_Mouse.WasPressed(32), 0);
    EXPECT_EQ(m_Mouse.WasReleased(32), 1);
    m_Mouse.Update();
    EXPECT_EQ(m_Mouse.m_uiPressed | m_Mouse.m_uiReleased | m_Mouse.m_uiHeld, 0u);
    // Held, then let go and pressed again within one frame: released and pressed at once.
    Button(true, 0);
    m_Mouse.Update();
    Button(false, 0);
    Button(true, 0);
    m_Mouse.Update();
    EXPECT_EQ(m_Mouse.WasPressed(32), 1);
    EXPECT_EQ(m_Mouse.WasReleased(32), 1);
    EXPECT_EQ(m_Mouse.IsHeld(32), 1);
    // A down while held (no up between) is no new press.
    Button(true, 0);
    m_Mouse.Update();
    EXPECT_EQ(m_Mouse.WasPressed(32), 0);
}

// A game may ask the pointer to follow a dragged piece without the system
// pointer moving; a press with no motion since is where the system pointer is.
TEST_F(OvMouseTest, APressIsWhereItsRecordSaysWhateverAMoveRequestSaidBefore)
{
    Move(100, 620, 0.0f, 0.0f);
    m_Mouse.SetPosition(500.0f, 300.0f);
    Send(OV_PLATFORM_EVENT_MOUSE_DOWN, 100, 620, 0, 0);
    m_Mouse.Update();
    float fX = 0.0f, fY = 0.0f;
    m_Mouse.GetPosition(&fX, &fY);
    EXPECT_FLOAT_EQ(fX, 100.0f);
    EXPECT_FLOAT_EQ(fY, 100.0f);
    EXPECT_EQ(m_Mouse.WasPressed(32), 1);
    EXPECT_EQ(m_Mouse.GetAnalog(3), 0.0f) << "a press is no motion";
}

TEST_F(OvMouseTest, PositionAnswersWithTheGateShutAndUpdateHidesTheCursor)
{
    OvApp app;
    OvMouse mouse;
    EXPECT_EQ(app.GetMouse(), static_cast<OvPlatformEventSink*>(&mouse));
    mouse.InitMappings();
    OvPlatformEvent event;
    event.m_iKind = OV_PLATFORM_EVENT_MOUSE_MOVE;
    event.m_auiData[1] = 100;
    event.m_auiData[2] = 620;
    mouse.HandlePlatformEvent(&event);
    CocoaGame_SetCursorVisible(1);
    mouse.Update();
    EXPECT_EQ(g_CocoaGame.bCursorVisible, 0);   // the request; shown only while a window is up
    CocoaGame_SetCursorVisible(1);
    app.m_uiAppFlags &= ~OV_APP_INPUT;
    float fX = 0.0f;
    float fY = 0.0f;
    mouse.GetPosition(&fX, &fY);
    EXPECT_EQ(fX, 100.0f);
    EXPECT_FLOAT_EQ(fY, 100.0f);
    EXPECT_EQ(mouse.GetAnalog(0), 0.0f);
}
}  // namespace
