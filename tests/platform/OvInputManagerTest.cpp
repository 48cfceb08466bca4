/*
 * Runs the input manager with a synthetic HID backend and checks which devices it makes, where it
 * files them and what it draws for debugging. Open creates a keyboard and a mouse, adds a device
 * for each pad the backend lists, and joins the application's update list; Close undoes this.
 * Devices sit in one common list and also in a table of eight for their kind, where a shared null
 * device fills the free slots checked here. Pads must be in the backend before Open is called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvHidTestBackend.h"
#include "platform/OvGamepad.h"
#include "platform/OvInputDevice.h"
#include "platform/OvInputManager.h"
#include "platform/OvKeyboard.h"
#include "platform/OvMouse.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManagerBase.h"

using namespace hid_test;

namespace
{
// The first base lets the overlay sit in the application's table of cached managers, and the
// second receives the text lines.
class RecordingOverlay : public OvManagerBase, public OvDebugTextSink
{
public:
    float DrawDebugText(uint32_t uiColour, const float afPosition[4], int32_t iBackground, const char* pcText,
                        int32_t iMaxChars) override
    {
        EXPECT_EQ(uiColour, 0xFFFFFFFFu);
        // The text is copied into a string, so a recorded line does not depend on the caller's
        // buffer.
        m_Lines.push_back({afPosition[0], afPosition[1], pcText});
        return 0.0f;
    }
    struct Line
    {
        float x, y;
        std::string text;
    };
    std::vector<Line> m_Lines;
};

class OvInputManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pManager = std::make_unique<OvInputManager>();
        m_pManager->m_uiExtFlags |= Bnf_Static;   // the update list's reference must never destroy it here
    }
    void TearDown() override
    {
        m_pManager->Close();
        // The list still refers to the manager, so it is emptied before the fixture's members are
        // destroyed.
        m_App.m_UpdateList.Empty();
        // The key table is shared by all keyboards, so a key sent down in one test would still be
        // down in the next.
        OvKeyboard::ClearKeyTable();
    }

    // Members are destroyed in reverse order: first the manager, then the backend, then the
    // application, so the manager goes while the other two still exist.
    OvApp m_App;
    TestBackend m_Backend;
    std::unique_ptr<OvInputManager> m_pManager;
};

TEST_F(OvInputManagerTest, OpenMakesDevicesOnceAndCloseDestroysThem)
{
    EXPECT_EQ(m_pManager->m_iPriority, -990);
    ASSERT_EQ(m_pManager->Open(), 1);
    ASSERT_EQ(m_App.m_UpdateList.GetCount(), 1u);
    EXPECT_EQ(m_App.m_UpdateList.Get(0), m_pManager.get());
    ASSERT_EQ(m_pManager->GetDeviceCount(), 2u);
    EXPECT_EQ(m_pManager->GetDevice(0)->m_uiKind, uint32_t(OV_INPUT_KEYBOARD));
    EXPECT_EQ(m_pManager->GetDevice(1)->m_uiKind, uint32_t(OV_INPUT_MOUSE));
    EXPECT_EQ(m_pManager->GetDevice(1)->m_uiIndex, 1u);
    EXPECT_EQ(m_App.GetKeyboard(), dynamic_cast<OvPlatformEventSink*>(m_pManager->GetDevice(0)));
    EXPECT_EQ(m_App.GetMouse(), dynamic_cast<OvPlatformEventSink*>(m_pManager->GetDevice(1)));
    // No pad: the table holds the null device and GetGamepad answers null.
    OvInputDevice* pNull = m_pManager->m_apGamepads[0];
    ASSERT_NE(pNull, nullptr);
    EXPECT_EQ(pNull->m_uiKind, uint32_t(OV_INPUT_NULL));
    // The null device can be queried like a real one: nothing is held, each button is up and the
    // axes rest at 0. A reader of the table therefore needs no null check, while GetGamepad
    // reports the missing pad as null.
    EXPECT_EQ(pNull->IsHeld(~0u), 0);
    EXPECT_EQ(pNull->IsUp(1), 1);
    EXPECT_EQ(pNull->GetAnalog(0), 0.0f);
    EXPECT_EQ(m_pManager->GetGamepad(0), nullptr);
    EXPECT_EQ(m_pManager->m_apWheels[7], pNull);
    EXPECT_EQ(m_pManager->m_apKeyboards[1], pNull);

    // Key records reach the keyboard through the application's pump sink.
    OvPlatformEvent event;
    event.m_iKind = OV_PLATFORM_EVENT_KEY_DOWN;
    event.m_auiData[1] = 'q';
    m_App.GetKeyboard()->HandlePlatformEvent(&event);
    // The record waits in the key table until the update reads it. 'q' is usage 20: 'a' is 4 and
    // 'q' comes 16 letters later.
    m_pManager->Update();
    EXPECT_EQ(m_pManager->m_apKeyboards[0]->IsHeld(20), 1);

    // TearDown closes the manager again, so Close must bear a second call.
    m_pManager->Close();
    EXPECT_EQ(m_pManager->GetDeviceCount(), 0u);
    EXPECT_EQ(m_App.GetKeyboard(), nullptr);
    EXPECT_EQ(m_App.GetMouse(), nullptr);
}

TEST_F(OvInputManagerTest, OpenAddsEachPadAndGetGamepadAnswersIt)
{
    // Usage page 1 with usage 5 is a game pad in the HID usage tables. The pad is accepted here
    // even with no elements.
    m_Backend.m_Devices.push_back(Device("pad", 1, 5, {}));
    ASSERT_EQ(m_pManager->Open(), 1);
    ASSERT_EQ(m_pManager->GetDeviceCount(), 3u);
    OvInputDevice* pPad = m_pManager->GetGamepad(0);
    ASSERT_NE(pPad, nullptr);
    EXPECT_EQ(pPad, m_pManager->m_apGamepads[0]);
    // m_uiIndex is the place in the common list, after the keyboard at 0 and the mouse at 1, and
    // not the slot in the pad table, which is 0.
    EXPECT_EQ(pPad->m_uiIndex, 2u);
    EXPECT_EQ(pPad->m_uiProcessorCount, 4u);
}

TEST_F(OvInputManagerTest, NinthDeviceOfAKindIsCountedNotStored)
{
    ASSERT_EQ(m_pManager->Open(), 1);
    OvInputDevice* apBefore[8];
    for (uint32_t i = 0; i < 8; ++i)
        apBefore[i] = m_pManager->m_apKeyboards[i];
    // Open has already filled slot 0, so these seven take the table to its limit of eight.
    for (int i = 0; i < 7; ++i)
        m_pManager->AddDevice(new OvBaseKeyboard);
    auto* pNinth = new OvBaseKeyboard;
    m_pManager->AddDevice(pNinth);
    // The count goes on to 9 while the table holds 8, so it must not be used as a bound for the
    // table.
    EXPECT_EQ(m_pManager->m_uiKeyboardCount, 9u);
    EXPECT_EQ(m_pManager->m_apKeyboards[0], apBefore[0]);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_NE(m_pManager->m_apKeyboards[i], pNinth);
    // The device missing from the table is still in the common list.
    EXPECT_EQ(m_pManager->GetDevice(m_pManager->GetDeviceCount() - 1), pNinth);
}

TEST_F(OvInputManagerTest, DebugRenderDrawsTheLinesAtTheirPositions)
{
    RecordingOverlay overlay;
    m_App.m_apCachedManagers[OvCached_ROS] = &overlay;
    m_Backend.m_Devices.push_back(Device("pad", 1, 5, {}));
    ASSERT_EQ(m_pManager->Open(), 1);
    m_pManager->DebugRender();
    // The slot points at a local object, so it is emptied before the overlay goes out of scope.
    m_App.m_apCachedManagers[OvCached_ROS] = nullptr;
    const std::vector<RecordingOverlay::Line> expected = {
        {35, 25, "OvInputManagerBase:: Temp Debug"},
        {35, 45, "Device[0]: Type:Keyboard "},
        {535, 45, "Device[1]: Type:Mouse"},
        {535, 60, "Buttons Pressed Raw: 0 Orvane:0"},
        {535, 75, "AnalogChannel[0][LAX] Val: 0.00 "},
        {535, 90, "AnalogChannel[1][RAX] Val: 0.00 "},
        {535, 105, "AnalogChannel[2][LAY] Val: 0.00 "},
        {535, 120, "AnalogChannel[3][RAY] Val: 0.00 "},
        {535, 135, "AnalogChannel[4][LAZ] Val: 0.00 "},
        {35, 378, "Device[2]: Type:Gamepad"},
        {35, 393, "Button Total: 10"},
        {35, 408, "Buttons Pressed Raw: 0 Orvane:0"},
        {35, 423, "Analog Total: 4"},
        {35, 438, "AnalogChannel[0][LAX] Val: 0.00 "},
        {35, 453, "AnalogChannel[1][LAY] Val: 0.00 "},
        {35, 468, "AnalogChannel[2][RAX] Val: 0.00 "},
        {35, 483, "AnalogChannel[3][RAY] Val: 0.00 "},
    };
    // Fatal on a mismatch, as the loop would otherwise index past the shorter list.
    ASSERT_EQ(overlay.m_Lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(overlay.m_Lines[i].text, expected[i].text) << i;
        EXPECT_EQ(overlay.m_Lines[i].x, expected[i].x) << i;
        EXPECT_EQ(overlay.m_Lines[i].y, expected[i].y) << i;
    }
}
}  // namespace
