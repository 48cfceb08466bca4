/*
 * Checks how game pads are found, mapped to engine bits and sticks, and treated once unplugged.
 * The first fixture describes HID devices with Pad(), lets OvGamepad::Enumerate turn them into
 * pads of the manager, and changes elements by cookie through the backend; a change shows on a pad
 * after the manager's next Update. The second fixture attaches a virtual SDL joystick and goes
 * through OvInputManager::Open and the CocoaGame event loop. There SDL_JoystickUpdate, the event
 * drain and Update each have their own part, and the order in which a test calls them is what it
 * checks.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "OvHidTestBackend.h"
#include "platform/CocoaGame.h"
#include "platform/OvGamepad.h"
#include "platform/OvInputManager.h"

using namespace hid_test;

namespace
{
// Cookies: 1.. axes, 10.. buttons, 40.. D-pad.
HidProperty Pad(const char* pcProduct, std::vector<long> axes, int iButtons, long lPage = 1, long lUsage = 5)
{
    std::vector<HidProperty> inputs;
    // The cookie follows from the usage, not from the place in the list: 0x30 (X) gives 1 and 0x35
    // (Rz) gives 6, also on a pad that lacks the axes between. Raw values run from 0 to 255.
    for (long lUsageOfAxis : axes)
        inputs.push_back(Element(kHidElementInputMisc, 1, lUsageOfAxis, lUsageOfAxis - 0x2F, 0, 255));
    // Button 1 gets cookie 11 and button 16 gets 26. More than 29 buttons would run into the
    // D-pad's cookies at 40.
    for (int b = 1; b <= iButtons; ++b)
        inputs.push_back(Element(kHidElementInputButton, 9, b, 10 + b));
    // The four D-pad directions, usages 0x90 to 0x93, as cookies 40 to 43. Each pad has them,
    // whatever axes it was given.
    for (long d = 0x90; d <= 0x93; ++d)
        inputs.push_back(Element(kHidElementInputMisc, 1, d, 40 + (d - 0x90)));
    return Device(pcProduct, lPage, lUsage, {Collection(std::move(inputs))});
}

class OvGamepadTest : public ::testing::Test
{
protected:
    // Destroys the pads while m_Backend is still there; members are destroyed after TearDown.
    void TearDown() override { m_Manager.DestroyDevices(); }
    // The cast is unchecked and relies on the manager's game pads having been made by
    // OvGamepad::Enumerate. A null result stays null.
    OvGamepad* Pad0() { return static_cast<OvGamepad*>(m_Manager.GetGamepad(0)); }

    // Declared before the manager, so it is destroyed after it.
    TestBackend m_Backend;
    OvInputManagerBase m_Manager;
};

TEST_F(OvGamepadTest, OnlyPageOneDevicesOtherThanMiceAndKeyboardsBecomePads)
{
    // The first three must be passed over: usage 2 is a mouse, usage 6 a keyboard, and 0xFF00 is a
    // vendor's page. Usage 4, a joystick, and usage 5, a game pad, are taken. Pads are numbered by
    // acceptance, so the fourth device becomes pad 0.
    m_Backend.m_Devices.push_back(Pad("mouse", {0x30}, 1, 1, 2));
    m_Backend.m_Devices.push_back(Pad("keyboard", {}, 1, 1, 6));
    m_Backend.m_Devices.push_back(Pad("vendor", {}, 1, 0xFF00, 1));
    m_Backend.m_Devices.push_back(Pad("stick", {0x30, 0x31}, 2, 1, 4));
    m_Backend.m_Devices.push_back(Pad("PLAYSTATION(R)3 Controller", {0x30, 0x31}, 16));
    EXPECT_EQ(OvGamepad::Enumerate(&m_Manager), 2u);
    EXPECT_EQ(m_Manager.m_uiGamepadCount, 2u);
    ASSERT_NE(Pad0(), nullptr);   // enumeration makes the pads active
    EXPECT_EQ(Pad0()->m_uiLayout, uint32_t(OvGamepad::kLayoutGeneric));
    EXPECT_EQ(static_cast<OvGamepad*>(m_Manager.GetGamepad(1))->m_uiLayout, uint32_t(OvGamepad::kLayoutConsole));
}

TEST_F(OvGamepadTest, ButtonsMapToEngineBitsInBothLayouts)
{
    m_Backend.m_Devices.push_back(Pad("generic", {0x30, 0x31}, 14));
    m_Backend.m_Devices.push_back(Pad("PLAYSTATION(R)3 Controller", {0x30, 0x31}, 16));
    OvGamepad::Enumerate(&m_Manager);
    OvInputDevice* pGeneric = m_Manager.GetGamepad(0);
    OvInputDevice* pConsole = m_Manager.GetGamepad(1);
    ASSERT_NE(pConsole, nullptr);
    // Each row gives a device, its button number and the engine bits expected while that button is
    // down. The same engine bit sits on different buttons: 32 is button 1 on the generic pad and
    // button 15 on the console one. A 0 marks a button that maps to nothing.
    const struct
    {
        size_t uiDevice;
        int iButton;
        uint32_t uiEngine;
    } cases[] = {{0, 1, 32}, {0, 2, 128}, {0, 3, 16}, {0, 4, 64}, {0, 11, 1}, {0, 12, 8}, {0, 13, 2}, {0, 14, 4},
                 {0, 7, 2048}, {0, 8, 1024}, {0, 5, 0}, {1, 15, 32}, {1, 14, 128}, {1, 16, 16}, {1, 13, 64},
                 {1, 8, 1024}, {1, 2, 0}};
    for (const auto& c : cases)
    {
        m_Backend.SetValue(c.uiDevice, 10 + c.iButton, 1);
        m_Manager.Update();
        OvInputDevice* pPad = c.uiDevice ? pConsole : pGeneric;
        // Compares the whole mask, so a stray second bit fails as well.
        EXPECT_EQ(pPad->m_uiHeld, c.uiEngine) << c.uiDevice << " button " << c.iButton;
        // Released and updated again, so that the next row starts with nothing held.
        m_Backend.SetValue(c.uiDevice, 10 + c.iButton, 0);
        m_Manager.Update();
    }
    // Console table: usages past it give raw bit 31, which maps to nothing.
    EXPECT_EQ(OvGamepad::RawBitOfButton(OvGamepad::kLayoutConsole, 33), 31u);
    EXPECT_EQ(OvGamepad::RawBitOfButton(OvGamepad::kLayoutConsole, 1000), 31u);
    // A negative usage gets the same answer, not an entry from before the table.
    EXPECT_EQ(OvGamepad::RawBitOfButton(OvGamepad::kLayoutConsole, -1), 31u);
    // The D-pad elements set raw bits 4 to 7, which map to no engine bit.
    m_Backend.SetValue(0, 40, 1);
    m_Manager.Update();
    // Cookie 40 is the first D-pad direction, raw bit 4, and 1 << 4 is 16.
    EXPECT_EQ(pGeneric->m_uiRawMask, 16u);
    EXPECT_EQ(pGeneric->m_uiHeld, 0u);
}

TEST_F(OvGamepadTest, SticksAreNormalisedDeadZonedAndTakeTheRightAxes)
{
    // Three sets of axes: X, Y, Z and Rz; all six; and X alone. The right stick's x comes from Z
    // on the first and from Rx on the second, which is why both are tried.
    m_Backend.m_Devices.push_back(Pad("four", {0x30, 0x31, 0x32, 0x35}, 2));
    m_Backend.m_Devices.push_back(Pad("six", {0x30, 0x31, 0x32, 0x33, 0x34, 0x35}, 2));
    m_Backend.m_Devices.push_back(Pad("no y", {0x30}, 2));
    OvGamepad::Enumerate(&m_Manager);
    for (size_t d = 0; d < 2; ++d)
        for (uint32_t c = 1; c <= 6; ++c)
            m_Backend.SetValue(d, c, 127);   // 127/255: just below centre, inside the dead zone
    m_Backend.SetValue(0, 3, 255);   // Z fully right on the four-axis pad
    m_Backend.SetValue(1, 3, 255);   // Z on the six-axis pad is not the right stick
    m_Backend.SetValue(1, 4, 255);   // Rx fully right
    m_Backend.SetValue(0, 2, 0);     // left stick fully up
    m_Backend.SetValue(2, 1, 127);   // the pad without Y: x at rest
    m_Manager.Update();
    OvInputDevice* pFour = m_Manager.GetGamepad(0);
    OvInputDevice* pSix = m_Manager.GetGamepad(1);
    OvInputDevice* pNoY = m_Manager.GetGamepad(2);
    EXPECT_NEAR(pFour->GetAnalog(3), 1.0f, 1e-5f);
    // The raw Y value is 0, yet the stick reads +1: the vertical axis is turned round so that up
    // is positive.
    EXPECT_NEAR(pFour->GetAnalog(1), 1.0f, 1e-5f);
    // 127/255 is about 0.498, or -0.004 on the scale from -1 to 1. The wide tolerance leaves room
    // for that, since the same stick is fully up. The six-axis pad, with both of its left axes
    // near centre, has to read 0 within 1e-5.
    EXPECT_NEAR(pFour->GetAnalog(0), 0.0f, 0.005f);   // x one step off centre
    EXPECT_NEAR(pSix->GetAnalog(3), 1.0f, 1e-5f);
    EXPECT_NEAR(pSix->GetAnalog(0), 0.0f, 1e-5f);
    EXPECT_NEAR(pSix->GetAnalog(1), 0.0f, 1e-5f);
    // Indexes from 32 on give the element's own 0 to 1 value before centring, so Z at 255 reads 1.
    EXPECT_FLOAT_EQ(pSix->GetAnalog(32 + 2), 1.0f);
    // A missing element keeps 0.5 and reads 0.
    EXPECT_FLOAT_EQ(pNoY->GetAnalog(32 + 1), 0.5f);
    EXPECT_EQ(pNoY->GetAnalog(1), 0.0f);
    EXPECT_EQ(pNoY->GetAnalog(4), 0.0f);
}

TEST_F(OvGamepadTest, UnpluggedPadKeepsItsState)
{
    m_Backend.m_Devices.push_back(Pad("pad", {0x30, 0x31}, 2));
    OvGamepad::Enumerate(&m_Manager);
    // Cookie 11 is button 1, engine bit 32 in the generic layout.
    m_Backend.SetValue(0, 11, 1);
    m_Manager.Update();
    OvInputDevice* pPad = m_Manager.GetGamepad(0);
    EXPECT_EQ(pPad->WasPressed(32), 1);
    // The removal prints a line to stdout; capturing it keeps it out of the test output.
    testing::internal::CaptureStdout();
    hid_ServiceTerminated(0x1000);
    testing::internal::GetCapturedStdout();
    // On a live pad a second update would end the pressed state. Two updates that change nothing
    // show that the pad is no longer read and its last state is frozen, until ClearDeviceStates
    // wipes it.
    m_Manager.Update();
    m_Manager.Update();
    EXPECT_EQ(pPad->IsHeld(32), 1);
    EXPECT_EQ(pPad->WasPressed(32), 1);
    m_Manager.ClearDeviceStates();
    EXPECT_EQ(pPad->IsHeld(32), 0);
}

// SDL end to end: a virtual joystick through the SDL backend and the event drain.
class OvGamepadSdlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be set before CocoaGame_Init starts SDL's video.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        CocoaGame_SetLogging(nullptr);
        ASSERT_EQ(CocoaGame_Init(), 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        // Six axes, four buttons and one hat. Attached here, before a test calls Open, because a
        // device that arrives later gets no pad.
        m_iDevice = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 4, 1);
        ASSERT_GE(m_iDevice, 0) << SDL_GetError();
        m_pManager = std::make_unique<OvInputManager>();
        m_pManager->m_uiExtFlags |= Bnf_Static;
    }
    // The manager and the device list let go of the joystick before it is detached, and the
    // removal events are drained while SDL is still running.
    void TearDown() override
    {
        m_pManager->Close();
        hid_ReleaseDeviceList();
        // Counts down because detaching a joystick moves the ones after it to lower indexes.
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i))
                SDL_JoystickDetachVirtual(i);
        Drain();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        if (CocoaGame_IsInitialised())
            CocoaGame_Shutdown();
    }
    // The events themselves are thrown away. The call matters for what happens inside it:
    // joysticks being added and removed is handled during the drain.
    void Drain()
    {
        CocoaGameEvent event;
        while (CocoaGame_GetNextEvent(&event))
        {
        }
    }

    int m_iDevice = -1;
    std::unique_ptr<OvInputManager> m_pManager;
};

TEST_F(OvGamepadSdlTest, AButtonTappedBetweenTwoFramesReadsAsOnePress)
{
    ASSERT_EQ(m_pManager->Open(), 1);
    OvInputDevice* pPad = m_pManager->m_apGamepads[0];
    ASSERT_NE(pPad, nullptr);
    Drain();
    // SDL finds a joystick by instance id only once it has been opened, so a non-null result also
    // shows that Open() opened it.
    SDL_Joystick* pJoystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(m_iDevice));
    ASSERT_NE(pJoystick, nullptr);
    // Down and up again before the frame reads the pad; the event drain sees both.
    SDL_JoystickSetVirtualButton(pJoystick, 0, 1);
    // A virtual button takes effect at the next SDL_JoystickUpdate. Without this call the release
    // below would overwrite the press, and no event would be sent for either.
    SDL_JoystickUpdate();
    SDL_JoystickSetVirtualButton(pJoystick, 0, 0);
    SDL_JoystickUpdate();
    Drain();
    m_pManager->Update();
    // The tap is spread over frames: the first update reports the press, the second the release,
    // the third neither.
    EXPECT_EQ(pPad->WasPressed(32), 1);
    m_pManager->Update();
    EXPECT_EQ(pPad->WasReleased(32), 1);
    EXPECT_EQ(pPad->IsHeld(32), 0);
    m_pManager->Update();
    EXPECT_EQ(pPad->WasPressed(32) + pPad->WasReleased(32), 0);
}

TEST_F(OvGamepadSdlTest, VirtualJoystickBecomesFirstPadAndItsRemovalStopsUpdates)
{
    ASSERT_EQ(m_pManager->Open(), 1);
    OvInputDevice* pPad = m_pManager->m_apGamepads[0];
    ASSERT_EQ(pPad, m_pManager->GetGamepad(0));
    ASSERT_NE(pPad, nullptr);
    auto* pGamepad = static_cast<OvGamepad*>(pPad);
    EXPECT_EQ(pGamepad->m_uiLayout, uint32_t(OvGamepad::kLayoutGeneric));
    Drain();   // the added events of devices already listed add nothing
    EXPECT_EQ(hid_CountListedDevices(), 1u);

    SDL_Joystick* pJoystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(m_iDevice));
    ASSERT_NE(pJoystick, nullptr);
    SDL_JoystickSetVirtualButton(pJoystick, 0, 1);
    // 32767 is the top of SDL's axis range and must come out as about 1.
    SDL_JoystickSetVirtualAxis(pJoystick, 0, 32767);
    SDL_JoystickUpdate();
    m_pManager->Update();
    EXPECT_EQ(pPad->IsHeld(32), 1);
    EXPECT_NEAR(pPad->GetAnalog(0), 1.0f, 1e-3f);

    // A pad plugged in after Open gets a record and no device.
    ASSERT_GE(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 4, 1), 0);
    Drain();
    // The list grows to two during the drain, while the manager's count stays at the one pad it
    // made in Open().
    EXPECT_EQ(hid_CountListedDevices(), 2u);
    EXPECT_EQ(m_pManager->m_uiGamepadCount, 1u);

    // Detach: the removal runs in the event drain, not in the pad's update.
    const int iFirst = SDL_JoystickGetDeviceInstanceID(m_iDevice) >= 0 ? m_iDevice : -1;
    ASSERT_GE(iFirst, 0);
    SDL_JoystickDetachVirtual(iFirst);
    // Run between the detach and the drain on purpose: the device must still be listed after it.
    m_pManager->Update();
    EXPECT_TRUE(hid_IsListedDevice(pGamepad->m_pHidDevice));
    testing::internal::CaptureStdout();
    Drain();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("removed."), std::string::npos);
    EXPECT_FALSE(hid_IsListedDevice(pGamepad->m_pHidDevice));
    m_pManager->Update();
    // As with the unplugged HID pad, the button that was down at the time stays held.
    EXPECT_EQ(pPad->IsHeld(32), 1);
    EXPECT_EQ(hid_CountListedDevices(), 1u);
}
}  // namespace
