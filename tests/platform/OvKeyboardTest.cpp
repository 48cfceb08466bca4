/*
 * Sends hand-made platform records to the keyboard and checks what its queries answer after each
 * Update. Records go into a static key table that all keyboards share; Update turns what has
 * arrived into that keyboard's own frame state, and the queries read that state. A test therefore
 * sends first, then updates, then asks. Keys are named by HID usage, with 'a' as 4, and the
 * fixture empties the shared table before and after each test so that no key leaks into the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/OvKeyboard.h"
#include "runtime/OvApp.h"

namespace
{
OvPlatformEvent KeyEvent(int32_t iKind, uint32_t uiCharacter)
{
    OvPlatformEvent event;
    event.m_iKind = iKind;
    // Slot 1 carries the character. Later tests also fill slot 0 with the modifier mask and slot 2
    // with a scancode.
    event.m_auiData[1] = uiCharacter;
    return event;
}

class OvKeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override { OvKeyboard::ClearKeyTable(); }
    void TearDown() override { OvKeyboard::ClearKeyTable(); }
    void Send(int32_t iKind, uint32_t uiCharacter)
    {
        const OvPlatformEvent event = KeyEvent(iKind, uiCharacter);
        m_Keyboard.HandlePlatformEvent(&event);
    }
    void Down(uint32_t c) { Send(OV_PLATFORM_EVENT_KEY_DOWN, c); }
    void Up(uint32_t c) { Send(OV_PLATFORM_EVENT_KEY_UP, c); }

    OvKeyboard m_Keyboard;
};

TEST_F(OvKeyboardTest, CharactersMapToUsages)
{
    // Both characters of a key give one usage: '1' and '!' are 30. The function keys run upward
    // from 0xF704 at 58, so 0xF70F is 58 + 11 = 69, whereas the arrows run downward, from 0xF700
    // at 82 to 0xF703 at 79.
    const struct
    {
        uint32_t uiCharacter;
        uint32_t uiUsage;
    } cases[] = {{'a', 4},     {'A', 4},     {'z', 29},    {'1', 30},    {'!', 30},     {')', 39},  {'0', 39},
                 {10, 40},     {13, 40},     {27, 41},     {127, 42},    {25, 43},      {' ', 44},  {'~', 50},
                 {'"', 52},    {'?', 56},    {0xF704, 58}, {0xF70F, 69}, {0xF730, 72},  {0xF72D, 78},
                 {0xF703, 79}, {0xF702, 80}, {0xF701, 81}, {0xF700, 82}, {3, 88},       {'\\', 100}, {'|', 100}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(OvKeyboard::UsageForCharacter(c.uiCharacter), c.uiUsage) << c.uiCharacter;
        Down(c.uiCharacter);
        m_Keyboard.Update();
        EXPECT_EQ(m_Keyboard.IsHeld(c.uiUsage), 1) << c.uiCharacter;
        // The key must go up before the next row, since neighbouring rows such as 'a' and 'A'
        // share a usage and a key left down would satisfy the next check by itself.
        Up(c.uiCharacter);
        m_Keyboard.Update();
        EXPECT_EQ(m_Keyboard.IsHeld(c.uiUsage), 0) << c.uiCharacter;
    }
    // An unlisted character changes nothing.
    Down(0xE9);
    // This is one past 0xF70F, the last function key in the table above.
    Down(0xF710);
    m_Keyboard.Update();
    for (uint32_t u = 0; u < 256; ++u)
        EXPECT_EQ(m_Keyboard.m_auiCurrent[u], 0u) << u;
}

TEST_F(OvKeyboardTest, PressedAndReleasedLastOneFrame)
{
    // A single down record holds the key through three updates; it takes an up record to end it.
    Down('w');
    const int aiHeld[] = {1, 1, 1, 0, 0};
    const int aiPressed[] = {1, 0, 0, 0, 0};
    const int aiKeyReleased[] = {0, 0, 0, 1, 0};
    for (int i = 0; i < 5; ++i)
    {
        // The release arrives as a capital letter and still ends the hold begun by 'w', because
        // both characters lead to usage 26.
        if (i == 3)
            Up('W');
        m_Keyboard.Update();
        EXPECT_EQ(m_Keyboard.IsHeld(26), aiHeld[i]) << i;
        EXPECT_EQ(m_Keyboard.IsUp(26), 1 - aiHeld[i]) << i;
        EXPECT_EQ(m_Keyboard.WasPressed(26), aiPressed[i]) << i;
        // The analog value follows the press and not the hold: it is 1 for one frame and then 0,
        // although the key stays down.
        EXPECT_EQ(m_Keyboard.GetAnalog(26), aiPressed[i] ? 1.0f : 0.0f) << i;
        // The argument 282 is answered as usage 26, 256 less.
        EXPECT_EQ(m_Keyboard.WasKeyReleased(26 + 256), aiKeyReleased[i]) << i;
        // The argument here is not the key's usage, yet the release of key 26 is reported. To ask
        // about one particular key, use WasKeyReleased.
        EXPECT_EQ(m_Keyboard.WasReleased(1), aiKeyReleased[i]) << i;
        EXPECT_EQ(m_Keyboard.WasPressed(44), 0);
    }
}

TEST_F(OvKeyboardTest, ActivationClearsNoKeysAndModifierRecordsCarryNone)
{
    Down('a');
    // Losing and regaining activation leaves the key down, so it is still held after the update.
    Send(OV_PLATFORM_EVENT_DEACTIVATED, 0);
    Send(OV_PLATFORM_EVENT_ACTIVATED, 0);
    Send(OV_PLATFORM_EVENT_MODIFIERS, 0);
    m_Keyboard.Update();
    EXPECT_EQ(m_Keyboard.IsHeld(4), 1);
    // Usages 224 to 231 are the eight modifier keys, 0xE0 to 0xE7.
    for (uint32_t u = 224; u < 232; ++u)
        EXPECT_EQ(m_Keyboard.m_auiCurrent[u], 0u);
}

// What the frames after the records see of key "s" (usage 22): a tap shorter
// than a frame counts once, a repeat is no new press, a release and press
// within one frame of a held key is both.
TEST_F(OvKeyboardTest, TapsShorterThanAFrameCountOnceAndRepeatsAreNoNewPress)
{
    struct Case
    {
        const char* m_pcName;
        const char* m_pcRecords;   // per frame, separated by '|': 'd' down, 'u' up
        const char* m_pcHeld;      // per frame after each update: '1' held
        const char* m_pcPressed;
        const char* m_pcReleased;
        const char* m_pcDowns;     // down records counted per frame
    };
    // In "d|ud|u||" the second frame gets a release and a press: the key stays held and reads both
    // pressed and released. In "du|||" the press shows in the first frame and the release is put
    // off to the second, so a tap is never lost.
    const Case aCases[] = {
        {"a tap within one frame", "du|||", "1000", "1000", "0100", "1000"},
        {"two taps within one frame", "dudu|||", "1000", "1000", "0100", "2000"},
        {"a held key and its system repeats", "d|dd|d|u|", "11100", "10000", "00010", "12100"},
        {"held, let go and pressed again within a frame", "d|ud|u||", "1100", "1100", "0110", "1100"},
        {"pressed and let go in the next frame", "d|u||", "100", "100", "010", "100"},
    };
    for (const Case& c : aCases)
    {
        OvKeyboard::ClearKeyTable();
        // The first update may still report a release left over from the case before; the second
        // leaves no edge for the new case to pick up.
        m_Keyboard.Update();
        m_Keyboard.Update();
        std::string records = c.m_pcRecords;
        size_t uiFrame = 0;
        size_t uiStart = 0;
        // The length of the held string sets the number of frames, so the other three result
        // strings must be as long.
        while (uiFrame < std::strlen(c.m_pcHeld))
        {
            const size_t uiEnd = records.find('|', uiStart);
            const std::string step = records.substr(uiStart, uiEnd == std::string::npos ? std::string::npos : uiEnd - uiStart);
            // All records of a step are sent before the single update, so their order within the
            // frame counts: "ud" is a release followed by a press.
            for (char r : step)
                r == 'd' ? Down('s') : Up('s');
            m_Keyboard.Update();
            EXPECT_EQ(m_Keyboard.IsHeld(22), c.m_pcHeld[uiFrame] - '0') << c.m_pcName << " frame " << uiFrame;
            EXPECT_EQ(m_Keyboard.WasPressed(22), c.m_pcPressed[uiFrame] - '0') << c.m_pcName << " frame " << uiFrame;
            EXPECT_EQ(m_Keyboard.WasKeyReleased(22), c.m_pcReleased[uiFrame] - '0') << c.m_pcName << " frame " << uiFrame;
            // Repeats are counted here although they are no new press: "dd" on a held key gives 2
            // with WasPressed at 0.
            EXPECT_EQ(m_Keyboard.GetKeyDownCount(22), uint32_t(c.m_pcDowns[uiFrame] - '0'))
                << c.m_pcName << " frame " << uiFrame;
            ++uiFrame;
            // After the last step the start moves to the end of the string, where substr gives an
            // empty step instead of throwing.
            uiStart = uiEnd == std::string::npos ? records.size() : uiEnd + 1;
        }
    }
}

TEST_F(OvKeyboardTest, TypedCharactersReachTheNextFrameInOrderOnce)
{
    // Text comes through its own kind of record, apart from the keys. 0xE9 belongs to no key in
    // the mapping test but still arrives as text.
    for (uint32_t c : {uint32_t('a'), uint32_t('B'), uint32_t('_'), 0xE9u})
        Send(OV_PLATFORM_EVENT_CHARACTER, c);
    m_Keyboard.Update();
    EXPECT_EQ(m_Keyboard.GetTypedCharacters(), (std::vector<uint32_t>{'a', 'B', '_', 0xE9}));
    // An update without new characters empties the list, so text not read within its frame is
    // gone.
    m_Keyboard.Update();
    EXPECT_TRUE(m_Keyboard.GetTypedCharacters().empty());
    // A stalled game keeps a bounded list.
    for (int i = 0; i < 5000; ++i)
        Send(OV_PLATFORM_EVENT_CHARACTER, 'x');
    m_Keyboard.Update();
    // Five thousand characters arrive without an update in between, and 1024 of them are kept.
    EXPECT_EQ(m_Keyboard.GetTypedCharacters().size(), 1024u);
}

TEST_F(OvKeyboardTest, EveryKeyboardReadsATapAndTheTextOnce)
{
    // A second keyboard (the input manager's and the application's may be two) sees the same.
    OvKeyboard second;
    Send(OV_PLATFORM_EVENT_CHARACTER, 'q');
    Down('q');
    Up('q');
    // This update must not use up the records, or the second keyboard would see neither the tap
    // nor the text.
    m_Keyboard.Update();
    second.Update();
    for (OvKeyboard* pKeyboard : {&m_Keyboard, &second})
    {
        EXPECT_EQ(pKeyboard->WasPressed(20), 1);
        EXPECT_EQ(pKeyboard->GetTypedCharacters(), std::vector<uint32_t>{'q'});
    }
    // Each keyboard moves through the frames by its own updates; only the second one advances
    // here.
    second.Update();
    EXPECT_EQ(second.WasPressed(20), 0);
    EXPECT_TRUE(second.GetTypedCharacters().empty());
}

TEST_F(OvKeyboardTest, ShutGateAnswersOnlyIsUp)
{
    // The application has to exist before the keyboard that registers with it. The fixture's
    // keyboard was built earlier, so this test makes its own.
    OvApp app;
    OvKeyboard keyboard;   // registers with the application
    EXPECT_EQ(app.GetKeyboard(), static_cast<OvPlatformEventSink*>(&keyboard));
    const OvPlatformEvent event = KeyEvent(OV_PLATFORM_EVENT_KEY_DOWN, 'q');
    keyboard.HandlePlatformEvent(&event);
    keyboard.Update();
    app.m_uiAppFlags &= ~OV_APP_INPUT;
    EXPECT_EQ(keyboard.IsHeld(20), 0);
    EXPECT_EQ(keyboard.WasPressed(20), 0);
    EXPECT_EQ(keyboard.GetAnalog(20), 0.0f);
    // A held key reads as up while the gate is shut. The device in OvInputDeviceTest.cpp differs:
    // there IsUp still answers 0 for a held button.
    EXPECT_EQ(keyboard.IsUp(20), 1);
    app.m_uiAppFlags |= OV_APP_INPUT;
    EXPECT_EQ(keyboard.IsHeld(20), 1);
}
}  // namespace

// A scancode in a record takes precedence over the character, and the modifier keys are read from
// the mask without any key record of their own.
TEST_F(OvKeyboardTest, ScancodesTellKeypadKeysApartAndTheModifierMaskHoldsTheModifierKeys)
{
    // Keypad 0 types '0' but reports its own scancode (usage 0x62).
    OvPlatformEvent event = KeyEvent(OV_PLATFORM_EVENT_KEY_DOWN, '0');
    event.m_auiData[2] = 0x62;
    event.m_auiData[0] = 0x04 | 0x20;   // left control, right option
    m_Keyboard.HandlePlatformEvent(&event);
    m_Keyboard.Update();
    EXPECT_TRUE(m_Keyboard.IsHeld(0x62));
    // Usage 39 is what the character '0' alone would have given.
    EXPECT_FALSE(m_Keyboard.IsHeld(39));
    // The mask 0x04 | 0x20 sets exactly two of these: 0x04 is usage 0xE0 and 0x20 is usage 0xE6.
    const struct
    {
        uint32_t uiUsage;
        bool bHeld;
    } modifiers[] = {{0xE0, true}, {0xE1, false}, {0xE2, false}, {0xE4, false}, {0xE5, false}, {0xE6, true}};
    for (const auto& rCase : modifiers)
        EXPECT_EQ(m_Keyboard.IsHeld(rCase.uiUsage) != 0, rCase.bHeld) << rCase.uiUsage;

    // A change of modifiers alone (right control down, the others up).
    OvPlatformEvent change;
    change.m_iKind = OV_PLATFORM_EVENT_MODIFIERS;
    // The mask states all modifiers at once. Going from 0x24 to 0x08 therefore presses 0xE4 and
    // also releases 0xE0 and 0xE6, with no record naming those two.
    change.m_auiData[0] = 0x08;
    m_Keyboard.HandlePlatformEvent(&change);
    m_Keyboard.Update();
    EXPECT_TRUE(m_Keyboard.WasPressed(0xE4));
    EXPECT_TRUE(m_Keyboard.WasKeyReleased(0xE0));
    EXPECT_TRUE(m_Keyboard.IsHeld(0x62)) << "the keypad key stays down";
}

// Shift and a letter tapped between two frames, as a quick Shift+t gives them:
// the first frame reads both held, the next the letter's release still under
// Shift, so the combination is not read as a plain letter. A letter let go
// after Shift is up goes up unshifted.
TEST_F(OvKeyboardTest, ALetterTappedUnderShiftWithinAFrameIsReadWithShiftUntilItsRelease)
{
    // Hides the fixture's Send of the same name, which has no parameter for the modifier mask.
    auto Send = [this](int32_t iKind, uint32_t uiCharacter, uint32_t uiMask) {
        OvPlatformEvent event = KeyEvent(iKind, uiCharacter);
        event.m_auiData[0] = uiMask;
        m_Keyboard.HandlePlatformEvent(&event);
    };
    // Mask bit 0x01 is the left Shift key, usage 0xE1. 't' is the 20th letter, so its usage is 4 +
    // 19 = 0x17.
    constexpr uint32_t kShiftMask = 0x01, kShift = 0xE1, kT = 0x17;
    Send(OV_PLATFORM_EVENT_MODIFIERS, 0, kShiftMask);
    Send(OV_PLATFORM_EVENT_KEY_DOWN, 't', kShiftMask);
    Send(OV_PLATFORM_EVENT_KEY_UP, 't', kShiftMask);
    Send(OV_PLATFORM_EVENT_MODIFIERS, 0, 0);
    // All four records are in before this update, yet it shows only the two presses. The releases
    // are spread over the next two updates, the letter first and Shift after it.
    m_Keyboard.Update();
    EXPECT_TRUE(m_Keyboard.IsHeld(kShift));
    EXPECT_TRUE(m_Keyboard.WasPressed(kT));
    m_Keyboard.Update();
    EXPECT_TRUE(m_Keyboard.WasKeyReleased(kT));
    EXPECT_TRUE(m_Keyboard.IsHeld(kShift)) << "t went up under Shift";
    m_Keyboard.Update();
    EXPECT_FALSE(m_Keyboard.IsHeld(kShift));
    EXPECT_TRUE(m_Keyboard.WasKeyReleased(kShift));

    // Shift let go first: t's release comes unshifted.
    Send(OV_PLATFORM_EVENT_MODIFIERS, 0, kShiftMask);
    Send(OV_PLATFORM_EVENT_KEY_DOWN, 't', kShiftMask);
    Send(OV_PLATFORM_EVENT_MODIFIERS, 0, 0);
    Send(OV_PLATFORM_EVENT_KEY_UP, 't', 0);
    // The first update presents the press and the second the release, so the checks come after
    // both. Shift went up before the letter this time, so it is no longer held when the letter's
    // release is read.
    m_Keyboard.Update();
    m_Keyboard.Update();
    EXPECT_TRUE(m_Keyboard.WasKeyReleased(kT));
    EXPECT_FALSE(m_Keyboard.IsHeld(kShift));
}
