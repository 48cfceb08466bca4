// The tweaker end to end: the real overlay (its window "OvROSWindow", scene and
// camera), prim and debug-draw managers draw the tweaker's panel into the
// picture, and a fake mouse press on its close button hides it again.
#include <gtest/gtest.h>

#include "platform/OvInputManager.h"
#include "platform/OvMouse.h"
#include "render/gl/OvSgWindowNode.h"
#include "tests/tools/overlay/OvROSPictureTestFixture.h"
#include "tools/overlay/OvRosTweeker.h"
#include "tools/overlay/OvSgTweekerNode.h"
#include "world/OvSgCameraNode.h"
#include "world/OvSgSceneNode.h"

class OvRosTweekerPictureTest : public OvROSPictureTest
{
protected:
    void SetUp() override
    {
        OvROSPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pInput = OvInputManager::Get();
        ASSERT_NE(m_pInput, nullptr);
        m_pSavedMouse = m_pInput->m_apMice[0];
        m_uiSavedMice = m_pInput->m_uiMouseCount;
        m_pInput->m_apMice[0] = &m_Mouse;
        m_pInput->m_uiMouseCount = 1;
        ASSERT_NE(m_pOverlay->m_pWindow, nullptr);
        ASSERT_NE(m_pOverlay->GetTweeker(), nullptr);
        // The game's window always has content, so it clears the picture every
        // frame: a glyph in its top-left corner, away from the panel. Its dark
        // blue tells the panel from the clear even where a texture of an earlier
        // test's context leaves the panel's shapes black.
        m_pWindow->m_PackedClearColour = OvRGBA(0, 0, 96, 255);
        m_pWindow->ClearColour = OvfRGBA(0.0f, 0.0f, 96.0f / 255.0f, 1.0f);
        m_pNode->m_Submit = [this] {
            const float afAt[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            m_pOverlay->DrawDebugText(0xFFFFFFFFu, afAt, 0, ".", -1);
        };
    }
    void TearDown() override
    {
        if (m_pInput)
        {
            m_pInput->m_apMice[0] = m_pSavedMouse;
            m_pInput->m_uiMouseCount = m_uiSavedMice;
        }
        OvRosPointer = OvVector4{};
        OvROSPictureTest::TearDown();
    }

    // Frames as the application runs them: the update phase and the scene
    // update, then the windows.
    void Frames(int iCount)
    {
        RunFrames(iCount);
    }
    // The screen point (and picture pixel) under which a point of the panels'
    // plane is drawn: the pointer's own projection turned round. It is affine
    // in x and y about the screen's middle.
    void PixelOf(float fX, float fY, int32_t& riX, int32_t& riY, OvVector3& rScreen)
    {
        OvSgCameraNode* pCamera = m_pOverlay->m_pCamera;
        const OvVector3 middle = OvRosPanelPointUnder(*pCamera, 500.0f, 500.0f);
        const OvVector3 corner = OvRosPanelPointUnder(*pCamera, 600.0f, 600.0f);
        rScreen = OvVector3(500.0f + 100.0f * (fX - middle.x) / (corner.x - middle.x),
                            500.0f + 100.0f * (fY - middle.y) / (corner.y - middle.y), OV_ROS_POINTER_DEPTH);
        riX = int32_t(rScreen.x * float(kPictureSize) / 1000.0f);
        riY = int32_t(rScreen.y * float(kPictureSize) / 1000.0f);
    }
    bool WindowShown() const { return (m_pOverlay->m_pWindow->m_uiBaseFlags & Bnf_Enabled) != 0; }

    OvMouse m_Mouse;
    OvInputManager* m_pInput = nullptr;
    OvInputDevice* m_pSavedMouse = nullptr;
    uint32_t m_uiSavedMice = 0;
};

TEST_F(OvRosTweekerPictureTest, ThePanelIsDrawnInTheOverlaySceneAndItsCloseButtonHidesIt)
{
    m_pOverlay->SetDebugMode(1);
    Frames(3);
    const Frame before = ReadBackBufferTarget();
    EXPECT_FALSE(WindowShown()) << "the overlay window starts off";

    // The overlay camera sees a few hundred units round the origin, narrower
    // than the start (-500, 20) was made for: the first frame brings the
    // panel's top in below the view's top-right corner.
    OvRosTweeker* pTweeker = m_pOverlay->GetTweeker();
    EXPECT_FLOAT_EQ(pTweeker->GetPosition().x, -500.0f);
    EXPECT_FLOAT_EQ(pTweeker->GetPosition().y, 20.0f);
    m_pOverlay->m_pWindow->m_uiBaseFlags |= Bnf_Enabled;
    Frames(3);
    const Frame shown = ReadBackBufferTarget();
    const OvVector4 at = pTweeker->GetPosition();
    EXPECT_GT(at.x, -500.0f);
    EXPECT_LT(at.y, 20.0f);
    int32_t iX = 0;
    int32_t iY = 0;
    OvVector3 screen;
    // The panel's background below its lines of text.
    PixelOf(at.x, at.y + 300.0f, iX, iY, screen);
    ASSERT_TRUE(iX >= 0 && iX < kPictureSize && iY >= 0 && iY < kPictureSize) << screen.x << ", " << screen.y;
    EXPECT_FALSE(NearRgb(shown.AtFromTop(iX, iY), before.AtFromTop(iX, iY)))
        << shown.AtFromTop(iX, iY) << " over " << before.AtFromTop(iX, iY);
    EXPECT_FALSE(NearRgb(shown.AtFromTop(iX, iY), kPictureClearGrey)) << shown.AtFromTop(iX, iY);

    // The pointer over the close button, then a press.
    PixelOf(at.x - 90.0f, at.y + 590.0f, iX, iY, screen);
    m_Mouse.m_fX = screen.x;
    m_Mouse.m_fY = screen.y;
    Frames(1);
    EXPECT_TRUE(WindowShown());
    // The pointer is the mouse's point in the panels' plane.
    EXPECT_NEAR(OvRosPointer.x, at.x - 90.0f, 0.5f);
    EXPECT_NEAR(OvRosPointer.y, at.y + 590.0f, 0.5f);
    EXPECT_FLOAT_EQ(OvRosPointer.z, -0.006f);
    m_Mouse.m_uiHeld = m_Mouse.m_uiPressed = OV_ROS_MOUSE_PRIMARY;
    Frames(1);
    EXPECT_FALSE(WindowShown());
    m_Mouse.m_uiHeld = m_Mouse.m_uiPressed = 0;
    Frames(3);
    const Frame hidden = ReadBackBufferTarget();
    PixelOf(at.x, at.y + 300.0f, iX, iY, screen);
    EXPECT_TRUE(NearRgb(hidden.AtFromTop(iX, iY), before.AtFromTop(iX, iY))) << hidden.AtFromTop(iX, iY);
}
