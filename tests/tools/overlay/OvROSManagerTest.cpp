// The overlay manager: debug mode and the title, enable, the F1 toggle, Init,
// the render pass, the debug render with its guide frames and messages, and the
// mouse dispatch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "logic/OvDebugShapeSink.h"
#include "platform/OvInputManager.h"
#include "platform/OvKeyboard.h"
#include "platform/OvMouse.h"
#include "render/OvEntityStandIns.h"
#include "render/OvSectionSubmitServices.h"
#include "render/OvSgRenderNode.h"
#include "render/debug/OvDebugManager.h"
#include "tests/tools/overlay/OvROSTestFixture.h"
#include "tools/overlay/OvRosSgWindowNode.h"
#include "tools/overlay/OvRosMouseWindowNode.h"
#include "tools/overlay/OvSgTweekerNode.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"
#include "world/OvSgSceneNode.h"
#include "core/OvSgTransformNode.h"

namespace
{
// An overlay window that counts what the manager asks of it.
class CountingWindow : public OvRosSgWindowNode
{
public:
    // The overrides do not call the base class, so the overlay's calls are counted without the
    // windows drawing or reacting. Scroll adds up the distances instead of counting calls, so a
    // test can check the amount passed on.
    void Update() override { ++m_iUpdates; }
    void Render() override { ++m_iRenders; }
    void OnMouseDown(OvMouse* pMouse) override { ++m_iDowns; }
    void OnMouseDrag(OvMouse* pMouse) override { ++m_iDrags; }
    void OnSecondaryClick(OvMouse* pMouse) override { ++m_iSecondary; }
    void Scroll(float fDelta) override { m_fScrolled += fDelta; }
    int m_iUpdates = 0;
    int m_iRenders = 0;
    int m_iDowns = 0;
    int m_iDrags = 0;
    int m_iSecondary = 0;
    float m_fScrolled = 0.0f;
};
}  // namespace

// Keeps the windows a test adds and takes them away again before the base fixture goes down, so
// tests need no cleanup of their own for them.
class OvROSManagerTest : public OvROSTest
{
protected:
    void TearDown() override
    {
        for (CountingWindow* pWindow : m_Windows)
        {
            // The window leaves the overlay's list before the test's reference is dropped, so the
            // overlay never lists a window that is already gone.
            m_pOverlay->RemoveSgNode(pWindow);
            OvNodeBase::Release(pWindow);
        }
        m_Windows.clear();
        OvROSTest::TearDown();
    }

    // A visible window listed among the overlay's instances (on top of the earlier ones).
    CountingWindow* AddWindow(float fX, float fY, float fW, float fH)
    {
        auto* pWindow = new CountingWindow;
        // This reference belongs to the fixture and is matched by the Release in TearDown.
        pWindow->AddRef();
        pWindow->SetViewport(fX, fY, fW, fH);
        pWindow->m_uiBaseFlags |= Bnf_ActiveRender;
        // Appending puts the window last among the instances, and the mouse tests rely on the last
        // one being on top. The order of the AddWindow calls is thus the stacking order.
        m_pOverlay->AppendSgNode(pWindow);
        m_Windows.push_back(pWindow);
        return pWindow;
    }

    std::vector<CountingWindow*> m_Windows;
};

TEST_F(OvROSManagerTest, DebugModeMovesTheTitleSuffix)
{
    m_pApp->SetName("Starwake");
    m_pOverlay->SetDebugMode(1);
    EXPECT_STREQ(m_pApp->m_AppName.GetCString(), "Starwake (OvROS Debug Mode)");
    EXPECT_EQ(m_pOverlay->IsDebugMode(), 1);
    // The same value leaves the title alone.
    m_pApp->SetName("Changed");
    // Debug mode is already 1, so the call must return without adding the suffix to the new title.
    m_pOverlay->SetDebugMode(1);
    EXPECT_STREQ(m_pApp->m_AppName.GetCString(), "Changed");
    // Off removes every occurrence, one already in the title included.
    m_pApp->SetName("A (OvROS Debug Mode)B (OvROS Debug Mode) (OvROS Debug Mode");
    m_pOverlay->SetDebugMode(0);
    // Two complete suffixes are cut out, which joins "A" and "B". The third lacks its closing
    // bracket, does not match and stays.
    EXPECT_STREQ(m_pApp->m_AppName.GetCString(), "AB (OvROS Debug Mode");
    EXPECT_STREQ(m_pApp->GetName(), "AB (OvROS Debug Mode");
}

TEST_F(OvROSManagerTest, DisablingLeavesDebugModeOff)
{
    m_pOverlay->SetDebugMode(1);
    m_pOverlay->SetEnabled(0);
    EXPECT_EQ(m_pOverlay->IsDebugMode(), 0);
    EXPECT_EQ(m_pOverlay->IsEnabled(), 0);
    m_pOverlay->SetEnabled(1);
    // Enabling does not bring back the debug mode that was on before disabling; it has to be
    // switched on anew.
    EXPECT_EQ(m_pOverlay->IsDebugMode(), 0);
    EXPECT_EQ(m_pOverlay->IsEnabled(), 1);
}

TEST_F(OvROSManagerTest, AnF1ReleaseTogglesDebugModeWhileEnabled)
{
    OvInputManager* pInput = OvInputManager::Get();
    ASSERT_NE(pInput, nullptr);
    OvBaseKeyboard keyboard;
    OvInputDevice* pSavedKeyboard = pInput->m_apKeyboards[0];
    const uint32_t uiSavedCount = pInput->m_uiKeyboardCount;
    // The overlay takes its keyboard from the input manager at Update, so the local one is put
    // into the first slot, and the slot and the count are saved for later.
    pInput->m_apKeyboards[0] = &keyboard;
    pInput->m_uiKeyboardCount = 1;

    m_pOverlay->Update();
    EXPECT_EQ(m_pOverlay->GetKeyboard(), &keyboard);
    EXPECT_EQ(m_pOverlay->IsDebugMode(), 0);
    // Nothing clears this entry between the calls, so each Update sees a fresh release: the first
    // turns debug mode on, the second turns it off.
    keyboard.m_auiReleased[OV_ROS_DEBUG_KEY] = 1;
    m_pOverlay->Update();
    EXPECT_EQ(m_pOverlay->IsDebugMode(), 1);
    m_pOverlay->Update();
    EXPECT_EQ(m_pOverlay->IsDebugMode(), 0);
    m_pOverlay->SetEnabled(0);
    // The release is still set, so an enabled overlay would go to 1 here. Staying at 0 shows that
    // the key is ignored while disabled.
    m_pOverlay->Update();
    EXPECT_EQ(m_pOverlay->IsDebugMode(), 0);

    pInput->m_apKeyboards[0] = pSavedKeyboard;
    pInput->m_uiKeyboardCount = uiSavedCount;
    // One more Update makes the overlay fetch the restored keyboard, so it does not keep the
    // address of the local one after the test returns.
    m_pOverlay->Update();
    EXPECT_NE(m_pOverlay->GetKeyboard(), &keyboard);
}

TEST_F(OvROSManagerTest, RenderPassDrawsNothingInDebugModeZero)
{
    CountingWindow* pShown = AddWindow(0, 0, 100, 100);
    CountingWindow* pUpdating = AddWindow(0, 0, 100, 100);
    // Hidden but active for updates. It shows that the pass decides about updating and rendering
    // by separate bits.
    pUpdating->m_uiBaseFlags = (pUpdating->m_uiBaseFlags | Bnf_ActiveUpdate) & ~Bnf_ActiveRender;
    m_pOverlay->Render();
    // A sum over both counters of both windows: a single call in debug mode 0 would make it
    // non-zero.
    EXPECT_EQ(pShown->m_iRenders + pShown->m_iUpdates + pUpdating->m_iRenders + pUpdating->m_iUpdates, 0);
    m_pOverlay->SetDebugMode(1);
    m_pOverlay->Render();
    EXPECT_EQ(pShown->m_iRenders, 1);
    EXPECT_EQ(pUpdating->m_iUpdates, 1);
    EXPECT_EQ(pUpdating->m_iRenders, 0);
}

TEST_F(OvROSManagerTest, InitMakesTheWindowsCameraWindowAndScene)
{
    OvCameraManager* pCameras = OvCameraManager::Get();
    ASSERT_NE(pCameras, nullptr);
    auto* pDebugCamera = new OvSgCameraNode;
    // The camera is only named and listed with the camera manager, and that is enough for Init to
    // find it and give it to the windows.
    pDebugCamera->SetName("OvDebugCamera");
    pCameras->AppendSgNode(pDebugCamera);
    pDebugCamera->AddRef();
    m_pApp->SetName("Game");

    ASSERT_EQ(m_pOverlay->Init(), 1);

    struct Expected
    {
        OvRosSgWindowNode* pWindow;
        const char* pcTitle;
        float afRect[4];
        bool bVisible;
    };
    // The rows stand in the order in which Init makes the windows, since the loop compares them
    // with the instance list one by one. Rectangles are x, y, width and height, with 1000 for the
    // full screen.
    const Expected aExpected[] = {
        {m_pOverlay->m_pHistogramWindow, "OvROS: Stats Fps Histogram", {50, 50, 575, 300}, false},
        {m_pOverlay->m_pRawStatsWindow, "OvROS: RawStats", {0, 0, 1000, 1000}, false},
        {m_pOverlay->m_pStatsWindow, "OvROS: Stats Game", {440, 135, 550, 730}, false},
        {m_pOverlay->m_pTextureWindow, "OvROS: Textures", {100, 100, 550, 800}, false},
        {m_pOverlay->m_pOutputWindow, "OvROS: Output", {150, 150, 550, 800}, false},
        {m_pOverlay->m_pMenuWindow, "OvROS: Menu", {0, 0, 150, 200}, false},
        {m_pOverlay->m_pEditWindow, "OvROS: Mouse", {0, 0, 1000, 1000}, true},
    };
    OvSgNode* pListed = m_pOverlay->GetFirstSgNode();
    for (const Expected& e : aExpected)
    {
        ASSERT_NE(e.pWindow, nullptr) << e.pcTitle;
        SCOPED_TRACE(e.pcTitle);
        EXPECT_EQ(pListed, e.pWindow);   // the instances in Init's order
        // The guard lets a list that is too short fail the comparison in the next round instead of
        // crashing the test.
        pListed = pListed ? pListed->m_pNextInstance : nullptr;
        EXPECT_STREQ(e.pWindow->GetName(), e.pcTitle);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(e.pWindow->GetRect()[i], e.afRect[i]);
        EXPECT_EQ((e.pWindow->m_uiBaseFlags & Bnf_ActiveRender) != 0, e.bVisible);
        EXPECT_EQ(e.pWindow->GetFlags() & OV_WINDOW_ALLOW_ROS_DEBUG, 0u);
        EXPECT_EQ(e.pWindow->GetFlags() & 0x13u, 0u);   // no colour or depth clear, bit 4 clear
        EXPECT_EQ(e.pWindow->GetActiveCamera(), pDebugCamera);
        EXPECT_EQ(e.pWindow->m_PackedClearColour.GetWord(), 0u);
    }
    // After the last row the walk must have reached the end, so Init has listed no window besides
    // those in the table.
    EXPECT_EQ(pListed, nullptr);
    // The full-screen windows clear bits 0 to 4; the others keep bit 3 and take the mouse.
    EXPECT_EQ(m_pOverlay->m_pEditWindow->GetFlags() & 0x1Fu, 0u);
    EXPECT_EQ(m_pOverlay->m_pMenuWindow->GetFlags() & OV_ROS_WINDOW_TAKES_MOUSE, OV_ROS_WINDOW_TAKES_MOUSE);
    EXPECT_NE(m_pOverlay->m_uiBaseFlags & Bnf_ActiveDebugRender, 0u);

    OvSgCameraNode* pCamera = m_pOverlay->m_pCamera;
    ASSERT_NE(pCamera, nullptr);
    EXPECT_STREQ(pCamera->GetName(), "OvRosCamera");
    EXPECT_FLOAT_EQ(pCamera->HorizFov, 45.0f);
    EXPECT_FLOAT_EQ(pCamera->VertFov, 45.0f);
    EXPECT_FLOAT_EQ(pCamera->NearZ, 100.0f);
    EXPECT_FLOAT_EQ(pCamera->FarZ, 1500.0f);
    EXPECT_FLOAT_EQ(pCamera->GetLocalMatrix()->m[3][2], -900.0f);

    OvSgWindowNode* pWindow = m_pOverlay->m_pWindow;
    ASSERT_NE(pWindow, nullptr);
    EXPECT_STREQ(pWindow->GetName(), "OvROSWindow");
    EXPECT_EQ(pWindow->m_uiBaseFlags & Bnf_Enabled, 0u);
    EXPECT_NE(pWindow->m_uiBaseFlags & 0x8u, 0u);
    EXPECT_EQ(pWindow->m_PackedClearColour.GetWord(), 0x00A2A2A2u);
    // The float colour must match the packed word above: 0xA2 is 162, and the top byte 0 gives
    // alpha 0.
    EXPECT_FLOAT_EQ(pWindow->ClearColour.r, 162.0f / 255.0f);
    EXPECT_FLOAT_EQ(pWindow->ClearColour.a, 0.0f);
    EXPECT_EQ(pWindow->GetActiveCamera(), pCamera);
    EXPECT_EQ(pWindow->GetFlags() & (OV_WINDOW_ALLOW_ROS_DEBUG | OV_WINDOW_ALLOW_ROS_DEBUG_CAMERA | 1u), 0u);
    // Counting the entries, rather than stopping at the first, also catches a window that was
    // listed twice.
    uint32_t uiListed = 0;
    for (uint32_t i = 0; i < m_pWindows->GetRenderListCount(); ++i)
        uiListed += m_pWindows->GetRenderListWindow(i) == pWindow ? 1 : 0;
    EXPECT_EQ(uiListed, 1u);

    ASSERT_NE(m_pOverlay->m_pScene, nullptr);
    EXPECT_STREQ(m_pOverlay->m_pScene->GetName(), "OvROSScene");
    ASSERT_EQ(pWindow->GetSceneList().m_uiCount, 1u);
    EXPECT_EQ(pWindow->GetSceneList().Get(0), m_pOverlay->m_pScene);
    // The tweeker node is reached through the scene's tree, so it is drawn with the scene that the
    // overlay's own window shows.
    EXPECT_EQ(m_pOverlay->m_pScene->GetFirstChild(), m_pOverlay->m_pTweekerNode);
    EXPECT_NE(m_pOverlay->GetTweeker(), nullptr);

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(m_pOverlay->m_aMessages[i].m_fX, 800.0f);
        EXPECT_FLOAT_EQ(m_pOverlay->m_aMessages[i].m_fY, 32.0f);
        EXPECT_FLOAT_EQ(m_pOverlay->m_aMessages[i].m_fDisplayTime, 2.0f);
    }
    // The fifth message has its own place and alignment, apart from the first four, which share
    // one starting point.
    EXPECT_FLOAT_EQ(m_pOverlay->m_aMessages[4].m_fX, 500.0f);
    EXPECT_FLOAT_EQ(m_pOverlay->m_aMessages[4].m_fY, 100.0f);
    EXPECT_EQ(m_pOverlay->m_aMessages[4].m_uiAlignment, 4u);
    EXPECT_EQ(m_pOverlay->m_p2DMaterial, m_pText);

    // Deleting the data must clear the overlay's pointers and its instance list as well, so that
    // later calls find null and not a freed window.
    m_pOverlay->DeleteRuntimeData();
    EXPECT_EQ(m_pOverlay->m_pEditWindow, nullptr);
    EXPECT_EQ(m_pOverlay->m_pWindow, nullptr);
    EXPECT_EQ(m_pOverlay->GetFirstSgNode(), nullptr);
    // Without its windows the texture and node hooks do nothing.
    m_pOverlay->SelectTexture(nullptr);
    m_pOverlay->SetTextureAlphaBlend(1);
    m_pOverlay->NotifyNodeDestroyed(pDebugCamera);
    // The camera manager outlives the test, so the camera is taken off its list before the last
    // reference goes.
    pCameras->RemoveSgNode(pDebugCamera);
    OvNodeBase::Release(pDebugCamera);
}

TEST_F(OvROSManagerTest, InitGoesOnWithoutMaterialsOrDebugCamera)
{
    // Init finds the text material by name, so renaming it makes the lookup fail while the
    // material itself still exists. The name is set back at the end.
    m_pText->SetName("Hidden");
    ASSERT_EQ(m_pOverlay->Init(), 1);
    EXPECT_EQ(m_pOverlay->m_p2DMaterial, nullptr);
    ASSERT_NE(m_pOverlay->m_pEditWindow, nullptr);
    EXPECT_EQ(m_pOverlay->m_pEditWindow->GetActiveCamera(), nullptr);
    // Text without a material draws nothing visible and does not fail.
    Text("No material");
    m_pText->SetName("Ov_Material_OvROS_Tex2D");
}

// --- Debug render ------------------------------------------------------------------------------

class OvROSDebugRenderTest : public OvROSManagerTest
{
protected:
    void SetUp() override
    {
        OvROSManagerTest::SetUp();
        // The debug draw is opened only if the fixtures below succeeded, since a fatal failure
        // there does not stop this function by itself.
        if (!HasFatalFailure())
            OpenDebugDraw();
    }
    // The strips of one colour (every vertex that colour).
    std::vector<const OvRecordedStrip*> StripsOf(uint32_t uiColour) const
    {
        std::vector<const OvRecordedStrip*> strips;
        // A strip without vertices is left out explicitly, because all_of is true for an empty
        // range and would match any colour. The pointers lead into the recorder's own list, so
        // they are valid only until it is cleared or grows.
        for (const OvRecordedStrip& rStrip : m_pRecorder->m_Strips)
            if (!rStrip.m_Colours.empty() &&
                std::all_of(rStrip.m_Colours.begin(), rStrip.m_Colours.end(),
                            [uiColour](uint32_t c) { return c == uiColour; }))
                strips.push_back(&rStrip);
        return strips;
    }
};

TEST_F(OvROSDebugRenderTest, GuideFramesAreDrawnInDebugModeZeroToo)
{
    struct Case
    {
        uint32_t uiMode;
        size_t uiGreen;
        size_t uiRed;
    };
    // The mode works as two bits: 1 draws the green frame as a single strip, 2 the red one as four
    // strips, and 3 draws both. Debug mode stays 0 throughout.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{2, 0, 4}, Case{3, 1, 4}})
    {
        m_pRecorder->m_Strips.clear();
        m_pOverlay->m_uiGuideMode = c.uiMode;
        m_pOverlay->DebugRender();
        const auto green = StripsOf(0x3F00FF00u);
        const auto red = StripsOf(0x3FFF0000u);
        EXPECT_EQ(green.size(), c.uiGreen) << c.uiMode;
        EXPECT_EQ(red.size(), c.uiRed) << c.uiMode;
        for (const OvRecordedStrip* pStrip : green)
        {
            // The limits start the wrong way round, so the first vertex replaces them whatever its
            // position is.
            float fMinX = 1e9f, fMaxX = -1e9f, fMinY = 1e9f, fMaxY = -1e9f;
            for (const OvVector3& p : pStrip->m_Positions)
            {
                fMinX = std::min(fMinX, p.x);
                fMaxX = std::max(fMaxX, p.x);
                fMinY = std::min(fMinY, p.y);
                fMaxY = std::max(fMaxY, p.y);
            }
            EXPECT_FLOAT_EQ(fMinX, 75.0f);
            // The frame keeps 75 units clear on each side of the 1000 unit screen, so it runs from
            // 75 to 925.
            EXPECT_FLOAT_EQ(fMaxX, 925.0f);
            EXPECT_FLOAT_EQ(fMinY, 75.0f);
            EXPECT_FLOAT_EQ(fMaxY, 925.0f);
            EXPECT_TRUE(pStrip->m_bScreen);
        }
    }
}

TEST_F(OvROSDebugRenderTest, MessagesStackAndFadeOnlyInDebugMode)
{

    // Init does not run in this test, so the position and display time that the messages need are
    // set by hand.
    for (OvROSMessage& rMessage : m_pOverlay->m_aMessages)
    {
        rMessage.m_fX = 800.0f;
        rMessage.m_fDisplayTime = 2.0f;
    }
    m_pOverlay->m_aMessages[1].Set("one");
    m_pOverlay->m_aMessages[1].m_uiColour = 0xFF112233u;
    m_pOverlay->DebugRender();
    EXPECT_TRUE(m_pRecorder->m_Strips.empty());   // debug mode 0

    m_pOverlay->SetDebugMode(1);
    m_pOverlay->DebugRender();
    // Messages without text take no line, so the second message gets the first line at 32 as long
    // as the first is empty.
    EXPECT_FLOAT_EQ(m_pOverlay->m_aMessages[1].m_fY, 32.0f);
    ASSERT_EQ(StripsOf(0xFF112233u).size(), 1u);
    EXPECT_FLOAT_EQ(StripsOf(0xFF112233u)[0]->m_Positions[0].y, 32.0f);

    m_pRecorder->m_Strips.clear();
    m_pOverlay->m_aMessages[0].Set("zero");
    m_pOverlay->m_aMessages[2].Set("two");
    m_pOverlay->m_aMessages[2].m_uiColour = 0x00445566u;
    // Half the time is left, so the alpha becomes half of 255, cut to 0x7F. It replaces the alpha
    // in the message's own colour, which is 0 here, and gives 0x7F445566.
    m_pOverlay->m_aMessages[2].m_fRemaining = 1.0f;   // half its display time
    m_pOverlay->DebugRender();
    // Each message with text moves the next one down by 16: the first stands at 32, so the others
    // follow at 48, 64 and 80. The last one has no text but still gets the place it would use.
    EXPECT_FLOAT_EQ(m_pOverlay->m_aMessages[1].m_fY, 48.0f);
    EXPECT_FLOAT_EQ(m_pOverlay->m_aMessages[2].m_fY, 64.0f);
    EXPECT_FLOAT_EQ(m_pOverlay->m_aMessages[3].m_fY, 80.0f);
    ASSERT_EQ(StripsOf(0x7F445566u).size(), 1u);
    EXPECT_FLOAT_EQ(StripsOf(0x7F445566u)[0]->m_Positions[0].y, 64.0f);
    // No time passes between the two renders, so the first message is still drawn at full alpha.
    EXPECT_EQ(StripsOf(0xFF112233u).size(), 1u);
}

// --- Mouse dispatch -------------------------------------------------------------------------------

class OvROSMouseTest : public OvROSManagerTest
{
protected:
    void SetUp() override
    {
        OvROSManagerTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pMouse = new OvMouse;
        // Passing the mouse directly leaves the input manager out of it, and the tests call
        // DispatchMouse themselves, so each call is one frame with exactly the state that Pointer
        // set.
        m_pOverlay->SetInputDevices(nullptr, m_pMouse);
    }
    void TearDown() override
    {
        delete m_pMouse;
        OvROSManagerTest::TearDown();
    }
    // Writes the whole state of the mouse for one frame. A pressed button is added to the held
    // ones, as it is down in the same frame, and the wheel is entry 2 of the analog values.
    void Pointer(float fX, float fY, uint32_t uiPressed, uint32_t uiHeld = 0, float fWheel = 0.0f)
    {
        m_pMouse->m_fX = fX;
        m_pMouse->m_fY = fY;
        m_pMouse->m_uiPressed = uiPressed;
        m_pMouse->m_uiHeld = uiHeld | uiPressed;
        m_pMouse->m_afAnalog[2] = fWheel;
    }
    OvMouse* m_pMouse = nullptr;
};

TEST_F(OvROSMouseTest, TheTopmostWindowUnderThePointerTakesThePress)
{
    CountingWindow* pBelow = AddWindow(0, 0, 500, 500);
    CountingWindow* pAbove = AddWindow(100, 100, 100, 100);
    Pointer(150, 150, OV_ROS_MOUSE_PRIMARY);
    m_pOverlay->DispatchMouse();
    // The point 150, 150 lies in both windows, so only the order decides. The upper window takes
    // the press and becomes the captured one, and the lower one is not asked.
    EXPECT_EQ(pAbove->m_iDowns, 1);
    EXPECT_EQ(pBelow->m_iDowns, 0);
    EXPECT_EQ(m_pOverlay->GetCapturedWindow(), pAbove);
    // Outside the top window the lower one takes it.
    Pointer(300, 300, OV_ROS_MOUSE_SECONDARY);
    m_pOverlay->DispatchMouse();
    EXPECT_EQ(pBelow->m_iSecondary, 1);
    EXPECT_EQ(m_pOverlay->GetCapturedWindow(), pBelow);
    // Hidden windows and windows without flag bit 3 take no part.
    pBelow->m_uiBaseFlags &= ~Bnf_ActiveRender;
    pAbove->SetFlags(0, OV_ROS_WINDOW_TAKES_MOUSE);
    Pointer(150, 150, OV_ROS_MOUSE_PRIMARY);
    m_pOverlay->DispatchMouse();
    // Still the one press from the start of the test: the upper window no longer takes the mouse
    // and the lower one is hidden, so this press reaches neither.
    EXPECT_EQ(pAbove->m_iDowns, 1);
    EXPECT_EQ(pBelow->m_iDowns, 0);
}

TEST_F(OvROSMouseTest, AScrollAloneDoesNotTakeThePress)
{
    CountingWindow* pBelow = AddWindow(0, 0, 500, 500);
    CountingWindow* pAbove = AddWindow(100, 100, 100, 100);
    Pointer(150, 150, 0, 0, 16.0f);
    m_pOverlay->DispatchMouse();
    // A wheel movement does not end the search through the windows, so both under the pointer get
    // the full 16, and neither is captured.
    EXPECT_FLOAT_EQ(pAbove->m_fScrolled, 16.0f);
    EXPECT_FLOAT_EQ(pBelow->m_fScrolled, 16.0f);
    EXPECT_EQ(m_pOverlay->GetCapturedWindow(), nullptr);
    // Scrolled and pressed in one frame: the top window scrolls and the press
    // goes to it; the one below gets neither.
    pAbove->m_uiBaseFlags &= ~Bnf_ActiveRender;
    Pointer(150, 150, OV_ROS_MOUSE_PRIMARY, 0, 0.0f);
    m_pOverlay->DispatchMouse();
    // With the upper window hidden, the press goes on to the lower one, although that window had
    // taken a scroll before.
    EXPECT_EQ(pBelow->m_iDowns, 1);
}

TEST_F(OvROSMouseTest, APrimaryPressOutsideClearsFocusEvenWhenAnotherTakesIt)
{
    CountingWindow* pLeft = AddWindow(0, 0, 100, 100);
    CountingWindow* pRight = AddWindow(200, 0, 100, 100);
    Pointer(50, 50, OV_ROS_MOUSE_PRIMARY);
    m_pOverlay->DispatchMouse();
    EXPECT_NE(pLeft->m_uiBaseFlags & OV_ROS_FOCUSED, 0u);
    EXPECT_EQ(pRight->m_uiBaseFlags & OV_ROS_FOCUSED, 0u);
    // The press lands in the right window and outside the left one. The left must lose its focus
    // in the same call, even though the right one has already taken the press.
    Pointer(250, 50, OV_ROS_MOUSE_PRIMARY);
    m_pOverlay->DispatchMouse();
    EXPECT_EQ(pLeft->m_uiBaseFlags & OV_ROS_FOCUSED, 0u);
    EXPECT_NE(pRight->m_uiBaseFlags & OV_ROS_FOCUSED, 0u);
    // A secondary press changes no focus.
    Pointer(50, 50, OV_ROS_MOUSE_SECONDARY);
    m_pOverlay->DispatchMouse();
    // The secondary press was inside the left window, yet the focus stays with the right one.
    EXPECT_NE(pRight->m_uiBaseFlags & OV_ROS_FOCUSED, 0u);
}

TEST_F(OvROSMouseTest, DragsGoToTheCapturedWindowWhileThePrimaryButtonIsHeld)
{
    CountingWindow* pWindow = AddWindow(0, 0, 100, 100);
    Pointer(50, 50, OV_ROS_MOUSE_PRIMARY);
    m_pOverlay->DispatchMouse();
    // The frame of the press is not a drag yet, even though the button already counts as held.
    EXPECT_EQ(pWindow->m_iDrags, 0);
    // The pointer is now far outside the window, but the button is still held, so the drag follows
    // the captured window and not the position.
    Pointer(600, 600, 0, OV_ROS_MOUSE_PRIMARY);
    m_pOverlay->DispatchMouse();
    m_pOverlay->DispatchMouse();
    EXPECT_EQ(pWindow->m_iDrags, 2);
    Pointer(600, 600, 0, 0);
    // With the button up there is no further drag, and the count stays at 2.
    m_pOverlay->DispatchMouse();
    EXPECT_EQ(pWindow->m_iDrags, 2);
    // Without a mouse nothing happens.
    m_pOverlay->SetInputDevices(nullptr, nullptr);
    m_pOverlay->DispatchMouse();
}

// --- What the lower layers reach through the overlay -------------------------------------------

TEST_F(OvROSManagerTest, OpeningInstallsTheOverlayForTheLowerLayers)
{
    ASSERT_EQ(m_pOverlay->Open(), 1);
    // The renderer's selections are the overlay's fields.
    EXPECT_EQ(OvGetEntityDebugView(), -2);
    EXPECT_EQ(OvGetEntityDebugFilter(), -1);
    // The values are written straight into the overlay's fields after Open, so the getters must
    // read them live and not return a copy made when it opened.
    m_pOverlay->m_iEntityDebugView = 3;
    m_pOverlay->m_iDebugFilter = 5;
    m_pOverlay->m_iFrameDebugRequest = 1;
    EXPECT_EQ(OvGetEntityDebugView(), 3);
    EXPECT_EQ(OvGetEntityDebugFilter(), 5);
    // The section submit services take the filter by another way and must come to the same field.
    EXPECT_EQ(OvGetSectionSubmitServices().GetLevelFilter(), 5);
    EXPECT_EQ(OvGetFrameDebugRequest(), 1);
    // The window manager's end of frame clears the request.
    m_pWindows->GetNeighbours().OverlayClearFrameWord();
    EXPECT_EQ(m_pOverlay->m_iFrameDebugRequest, 0);
    // Logic's ray-hit flag is the probe record's display flag.
    OvOverlayRayHitValid() = 1;
    EXPECT_EQ(m_pOverlay->m_Probe.m_bDisplay, 1u);
    // The render scene's text is drawn by the overlay.
    OvDrawDebugScreenText(0xFF0000FFu, 10.0f, 20.0f, "Hi");
    ASSERT_EQ(m_pRecorder->m_Strips.size(), 1u);
    // Two characters with four vertices each make one strip of 8.
    EXPECT_EQ(m_pRecorder->m_Strips[0].m_uiVertices, 8u);
    EXPECT_FLOAT_EQ(m_pRecorder->m_Strips[0].m_Positions[0].x, 10.0f);
    EXPECT_EQ(m_pRecorder->m_Strips[0].m_Colours[0], 0xFF0000FFu);

    m_pOverlay->Close();
    EXPECT_EQ(OvGetEntityDebugView(), OvGetEntityOverlayStandIn().m_iEntityBoxMode);
    EXPECT_EQ(OvGetEntityDebugFilter(), -1);
    EXPECT_EQ(OvOverlayRayHitValid(), 0u);
    // The recorder still holds the strip from the first text, which would hide whether the text
    // after Close was drawn.
    m_pRecorder->m_Strips.clear();
    OvDrawDebugScreenText(0xFF0000FFu, 10.0f, 20.0f, "Hi");
    EXPECT_TRUE(m_pRecorder->m_Strips.empty());
    m_pApp->m_UpdateList.Empty();
    m_pApp->m_EndFrameList.Empty();
}

TEST_F(OvROSManagerTest, TheDebugRenderPassDrawsNodeTextInTheOverlayTargetOnlyInDebugMode)
{
    // The target window shows a scene holding a transform node ahead of the
    // camera whose debug render prints its class, name and position; the
    // overlay is the application's cached overlay and joins the render list.
    ASSERT_EQ(m_pOverlay->Open(), 1);
    m_pApp->m_apCachedManagers[OvCached_ROS] = m_pOverlay;
    m_pWindows->SetOverlayTarget(m_pScreenWindow);
    m_pWindows->DefaultTargetWidth = 4000;   // small glyphs: the lines fit the screen
    m_pWindows->DefaultTargetHeight = 4000;
    auto* pScene = new OvSgSceneNode;
    pScene->AddRef();
    // The scene and the node below both have the reset mark taken off, so they enter the render
    // pass as nodes that are already set up.
    pScene->m_uiBaseFlags &= ~Bnf_ResetPending;
    m_pScreenWindow->AddScene(pScene);
    auto* pNode = new OvSgTransformNode;
    pNode->SetName("Probe");
    pNode->m_uiBaseFlags = (pNode->m_uiBaseFlags & ~Bnf_ResetPending) | Bnf_ActiveDebugRender;
    // Both world matrices are filled, so the node is at depth 50 whichever of them the pass reads.
    // That lies between the camera's near plane at 1 and its far plane at 100.
    pNode->GetWorldMatrix(0).m[3][2] = 50.0f;
    pNode->GetWorldMatrix(1).m[3][2] = 50.0f;
    pScene->AddChild(pNode);
    OvCameraManager* pCameras = OvCameraManager::Get();
    auto* pCamera = new OvSgCameraNode;
    pCamera->AddRef();
    pCamera->NearZ = 1.0f;
    pCamera->FarZ = 100.0f;
    pCameras->SetActiveCamera(pCamera);

    // Debug mode 0: the window's render hooks run, nothing is drawn.
    m_pApp->RenderManagers();
    EXPECT_TRUE(m_pRecorder->m_Strips.empty());
    // The node still asks for debug rendering, so the empty recorder above comes from debug mode 0
    // and not from a node that lost its bit.
    EXPECT_NE(pNode->m_uiBaseFlags & Bnf_ActiveDebugRender, 0u);
    m_pOverlay->SetDebugMode(1);
    m_pApp->RenderManagers();
    ASSERT_FALSE(m_pRecorder->m_Strips.empty());
    EXPECT_EQ(m_pRecorder->m_Strips[0].m_Colours[0], OV_TRANSFORM_DEBUG_TEXT_COLOUR);
    // Another window's render draws nothing.
    m_pRecorder->m_Strips.clear();
    auto* pOther = new OvSgWindowNode;
    pOther->AddRef();
    // Debug mode is still on and the scene unchanged. Only the current window differs from the
    // overlay's target, so that alone must keep the text away.
    m_pWindows->SetCurrentWindow(pOther);
    m_pApp->RenderManagers();
    EXPECT_TRUE(m_pRecorder->m_Strips.empty());
    m_pWindows->SetCurrentWindow(m_pScreenWindow);

    // The camera manager must let go of the camera before the test drops its own reference to it.
    pCameras->SetActiveCamera(nullptr);
    OvNodeBase::Release(pCamera);
    OvNodeBase::Release(pOther);
    // The scene leaves the window and the node leaves the scene before the scene is released, so
    // nothing still shown points at them.
    m_pScreenWindow->RemoveScene(pScene);
    pNode->RemoveFromTree(1, 0);
    OvNodeBase::Release(pScene);
    m_pWindows->SetOverlayTarget(nullptr);
    m_pApp->m_apCachedManagers[OvCached_ROS] = nullptr;
    m_pOverlay->Close();
    m_pApp->m_UpdateList.Empty();
    m_pApp->m_EndFrameList.Empty();
    m_pApp->m_RenderList.Empty();
}

TEST_F(OvROSManagerTest, BackgroundColoursSetTheMainClearColourAndTintTheGrid)
{
    // A gadget manager holding the editor grid, found when the overlay opens.
    OvManagerBase gadgets;
    gadgets.m_uiExtFlags |= Bnf_Static;
    gadgets.SetName("OvGadgetManager");
    OvManagerBase* pSavedFirst = m_pApp->m_pFirstManager;
    // The list is replaced by the local manager alone, so the overlay's search for the grid by
    // manager name ends here. The old head is put back at the end.
    m_pApp->m_pFirstManager = &gadgets;
    auto* pGrid = new OvSgRenderNode;
    pGrid->AddRef();
    pGrid->SetName("GadTools_Grid:0");
    gadgets.AppendSgNode(pGrid);
    // The grid must already be listed at this point, because the overlay picks it up while
    // opening.
    ASSERT_EQ(m_pOverlay->Open(), 1);
    OvSgWindowNodeBase* pSavedDefault = m_pWindows->m_pDefaultWindow;
    m_pWindows->m_pDefaultWindow = m_pScreenWindow;

    const float afMul[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    const float afAdd[4] = {0.1f, 0.2f, 0.3f, 0.0f};
    // The word holds alpha, red, green and blue from the top byte down: 0x80 is 128, 0xFF is 255
    // and 0x40 is 64. The float colour is expected to be these values divided by 255.
    m_pOverlay->SetBackgroundColours(0x80FF4000u, afMul, afAdd);
    EXPECT_EQ(m_pScreenWindow->m_PackedClearColour.GetWord(), 0x80FF4000u);
    EXPECT_FLOAT_EQ(m_pScreenWindow->ClearColour.r, 1.0f);
    EXPECT_FLOAT_EQ(m_pScreenWindow->ClearColour.g, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(m_pScreenWindow->ClearColour.a, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(pGrid->m_State.m_Colours.ColourMul.y, 0.25f);
    EXPECT_FLOAT_EQ(pGrid->m_State.m_Colours.ColourAdd.z, 0.3f);

    m_pWindows->m_pDefaultWindow = pSavedDefault;
    // The overlay closes while the grid and the local manager still exist, and only then are they
    // taken apart.
    m_pOverlay->Close();
    gadgets.RemoveSgNode(pGrid);
    OvNodeBase::Release(pGrid);
    m_pApp->m_pFirstManager = pSavedFirst;
    m_pApp->m_UpdateList.Empty();
    m_pApp->m_EndFrameList.Empty();
}

TEST_F(OvROSDebugRenderTest, TheProbeTriangleShowsOnlyInDebugModeWhileItsFlagIsSet)
{
    OvROSProbeRecord& rProbe = m_pOverlay->m_Probe;
    // The corners lie in one plane at depth 10 and differ in x and y, so the edges can be told
    // apart by their end points.
    rProbe.m_aCorners[0] = OvVector4{0.0f, 0.0f, 10.0f, 0.0f};
    rProbe.m_aCorners[1] = OvVector4{1.0f, 0.0f, 10.0f, 0.0f};
    rProbe.m_aCorners[2] = OvVector4{0.0f, 1.0f, 10.0f, 0.0f};
    rProbe.m_Hit = OvVector4{0.25f, 0.25f, 10.0f, 0.0f};
    rProbe.m_bDisplay = 1;
    // Debug mode and the display flag are tried one at a time: first the flag without the mode,
    // then the mode without the flag. Both times nothing may be drawn.
    m_pOverlay->DebugRender();
    EXPECT_TRUE(m_pRecorder->m_Strips.empty());
    m_pOverlay->SetDebugMode(1);
    rProbe.m_bDisplay = 0;
    m_pOverlay->DebugRender();
    EXPECT_TRUE(m_pRecorder->m_Strips.empty());
    rProbe.m_bDisplay = 1;
    m_pOverlay->DebugRender();
    const auto red = StripsOf(0xFFFF0000u);
    // The count must be right before the strips are indexed: one red strip for each edge.
    ASSERT_EQ(red.size(), 3u);
    // Corner 0 to 1, 1 to 2, 2 to 0.
    EXPECT_FLOAT_EQ(red[0]->m_Positions[1].x, 1.0f);
    // The second edge ends at corner 2, whose y is 1, and the third comes back to corner 0, whose
    // x is 0.
    EXPECT_FLOAT_EQ(red[1]->m_Positions[1].y, 1.0f);
    EXPECT_FLOAT_EQ(red[2]->m_Positions[1].x, 0.0f);
    EXPECT_FALSE(StripsOf(0xFF00FF00u).empty());   // the cross at the hit point
}
