// The event ring and the translation of SDL events into records.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CocoaGameTestSupport.h"
#include "platform/CocoaGame.h"
#include "platform/CocoaGamePlatform.h"
#include "platform/OvMouse.h"
#include "platform/OvMouseLook.h"

using namespace cocoagame_test;

namespace
{
// Opens a real window for each test and keeps its id, because events are accepted or refused by
// the window they name.
class CocoaGameEventTest : public DummyLayerTest
{
protected:
    void SetUp() override
    {
        DummyLayerTest::SetUp();
        OpenVideo(COCOAGAME_VIDEO_WINDOW);
        m_uiWindow = GameWindowId();
        // SDL uses 0 for no window, and several tests send 0 to mean exactly that. A fatal failure
        // here also keeps the test body from running.
        ASSERT_NE(m_uiWindow, 0u);
    }
    uint32_t m_uiWindow = 0;
};

struct TranslationCase
{
    const char* pcName;
    // A function and not a finished list: the table is built before any window exists, so the
    // events can be made only once the test knows the id.
    std::vector<SDL_Event> (*pfnEvents)(uint32_t uiWindow);
    std::vector<Record> expected;
};

// Found by gtest through argument lookup; without it a failing case would be printed as raw bytes.
void PrintTo(const TranslationCase& c, std::ostream* pOut)
{
    *pOut << c.pcName;
}

constexpr uint32_t SC_A = SDL_SCANCODE_A;

// A record is its kind, the modifier mask, then the payload. The kinds used here are 1 mask
// change, 2 key down, 3 key up, 4 character, 5 pointer move, 6 button down and 7 button up. A mask
// change carries the previous mask as payload. The events list the key before its text, yet the
// character record is expected before the key record, so the translation has to find the text
// before it finishes the key.
const TranslationCase s_aTranslations[] = {
    {"a: the character, then the key folded to a capital",
     [](uint32_t w) { return std::vector<SDL_Event>{Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, 0, w), Text("a", w)}; },
     {{4, 0, 0x61}, {2, 0, 0x41, SC_A}}},
    {"left Shift+a: the mask first, then character and key",
     [](uint32_t w) {
         // The Shift press itself gives only a mask record. The later records carry the new mask,
         // so the mask must be updated before they are made.
         return std::vector<SDL_Event>{Key(SDL_KEYDOWN, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, w),
                                       Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, w), Text("A", w)};
     },
     {{1, 0x01, 0}, {4, 0x01, 0x41}, {2, 0x01, 0x41, SC_A}}},
    {"right Shift+a",
     [](uint32_t w) {
         return std::vector<SDL_Event>{Key(SDL_KEYDOWN, SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, w),
                                       Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_RSHIFT, w), Text("A", w)};
     },
     {{1, 0x02, 0}, {4, 0x02, 0x41}, {2, 0x02, 0x41, SC_A}}},
    {"an arrow key gives only its key record",
     [](uint32_t w) { return std::vector<SDL_Event>{Key(SDL_KEYDOWN, SDLK_UP, SDL_SCANCODE_UP, 0, w)}; },
     {{2, 0, 0xF700, SDL_SCANCODE_UP}}},
    {"Caps Lock gives only the mask",
     [](uint32_t w) { return std::vector<SDL_Event>{Key(SDL_KEYDOWN, SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, KMOD_CAPS, w)}; },
     {{1, 0x100, 0}}},
    {"every modifier group, left and right",
     [](uint32_t w) {
         // Only right Control is pressed, but the flags name four modifiers, and all four are
         // expected. The mask therefore follows the event's modifier state and not the key that
         // caused it.
         return std::vector<SDL_Event>{
             Key(SDL_KEYDOWN, SDLK_RCTRL, SDL_SCANCODE_RCTRL, KMOD_LCTRL | KMOD_RCTRL | KMOD_LALT | KMOD_RGUI, w)};
     },
     {{1, 0x04 | 0x08 | 0x10 | 0x80, 0}}},
    {"a key up gives the key record",
     [](uint32_t w) { return std::vector<SDL_Event>{Key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A, 0, w)}; },
     {{3, 0, 0x41, SC_A}}},
    {"a key press in another window gives nothing",
     [](uint32_t w) { return std::vector<SDL_Event>{Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, 0, w + 7), Text("a", w + 7)}; },
     {}},
    {"a key press with no focused window gives nothing",
     [](uint32_t w) { return std::vector<SDL_Event>{Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, 0, 0)}; }, {}},
    {"control characters are not typed characters",
     [](uint32_t w) { return std::vector<SDL_Event>{Key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, 0, w), Text("\r", w)}; },
     {{2, 0, 13, SDL_SCANCODE_RETURN}}},
    {"a click: the move to it, then the button in base coordinates",
     [](uint32_t w) { return std::vector<SDL_Event>{Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20, w)}; },
     {{5, 0, 10, 460, 0, 0}, {6, 0, 10, 460, 0}}},
    {"right, middle and extra buttons, down and up",
     [](uint32_t w) {
         // At y = 480, the bottom of the window, the flipped coordinate is 0 and equals the
         // position set beforehand, so no move record appears. Right is 1 and middle is 2 in the
         // records, whereas SDL numbers middle 2 and right 3.
         return std::vector<SDL_Event>{Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 0, 480, w),
                                       Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 0, 480, w),
                                       Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 0, 480, w)};
     },
     {{6, 0, 0, 0, 1}, {7, 0, 0, 0, 2}, {6, 0, 0, 0, 3}}},
    {"a click in another window moves the pointer but is not the game's",
     [](uint32_t w) { return std::vector<SDL_Event>{Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5, 0)}; },
     {{5, 0, 5, 5, 0, 0}}},
};

class TranslationTest : public CocoaGameEventTest, public ::testing::WithParamInterface<TranslationCase>
{
};

TEST_P(TranslationTest, GivesTheRecordsInOrder)
{
    // A known pointer position, so that a click at the origin is a move.
    Push(Motion(0, 480, 0, 0, m_uiWindow));
    // Discards the record of the preparing move, which would otherwise head every expected list.
    Drain();
    // All events are queued before the first is fetched, so a key press can be matched with the
    // text that follows it.
    for (const SDL_Event& event : GetParam().pfnEvents(m_uiWindow))
        Push(event);
    EXPECT_EQ(AsRecords(Drain()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Events, TranslationTest, ::testing::ValuesIn(s_aTranslations),
                         [](const ::testing::TestParamInfo<TranslationCase>& info) {
                             std::string name;
                             // gtest accepts only letters, digits and underscores in a parameter
                             // name, and the names must be unique, so two cases must not differ in
                             // punctuation alone. The cast is needed because isalnum is undefined
                             // for negative values.
                             for (const char* pc = info.param.pcName; *pc; ++pc)
                                 name += std::isalnum(static_cast<unsigned char>(*pc)) ? *pc : '_';
                             return name;
                         });

// The unmodified character of every named key: the desktop's code points.
TEST_F(CocoaGameEventTest, KeysGiveTheDesktopsKeyCharacters)
{
    // Keys that look alike may differ: Return gives 13 but the keypad's Enter gives 3. Letters are
    // folded to capitals, and keypad digits give the plain digit.
    const struct
    {
        SDL_Keycode iKey;
        uint32_t uiCharacter;
    } aKeys[] = {
        {SDLK_RETURN, 13},       {SDLK_ESCAPE, 27},        {SDLK_BACKSPACE, 0x7F},   {SDLK_TAB, 9},
        {SDLK_KP_ENTER, 3},      {SDLK_F1, 0xF704},        {SDLK_F12, 0xF70F},       {SDLK_UP, 0xF700},
        {SDLK_DOWN, 0xF701},     {SDLK_LEFT, 0xF702},      {SDLK_RIGHT, 0xF703},     {SDLK_INSERT, 0xF727},
        {SDLK_DELETE, 0xF728},   {SDLK_HOME, 0xF729},      {SDLK_END, 0xF72B},       {SDLK_PAGEUP, 0xF72C},
        {SDLK_PAGEDOWN, 0xF72D}, {SDLK_PRINTSCREEN, 0xF72E}, {SDLK_SCROLLLOCK, 0xF72F}, {SDLK_PAUSE, 0xF730},
        {SDLK_z, 'Z'},           {SDLK_1, '1'},            {SDLK_SPACE, ' '},        {SDLK_KP_5, '5'},
    };
    for (const auto& key : aKeys)
    {
        // Each key is sent with the same unrelated scancode. The character must therefore come
        // from the keycode, while the scancode is passed through untouched.
        Push(Key(SDL_KEYDOWN, key.iKey, SDL_SCANCODE_F24, 0, m_uiWindow));
        const std::vector<Record> records = AsRecords(Drain());
        // Fatal, because the next line reads the first record.
        ASSERT_EQ(records.size(), 1u) << SDL_GetKeyName(key.iKey);
        EXPECT_EQ(records[0], (Record{2, 0, key.uiCharacter, SDL_SCANCODE_F24})) << SDL_GetKeyName(key.iKey);
    }
}

TEST_F(CocoaGameEventTest, SmallMovesWithinAPointGiveNothing)
{
    // The position is flipped, 480 - 100 = 380, but the delta keeps SDL's sign: -3 stays -3.
    // Deltas travel as the bits of a float in the integer payload.
    Push(Motion(100, 100, 5, -3, m_uiWindow));
    EXPECT_EQ(AsRecords(Drain()), (std::vector<Record>{{5, 0, 100, 380, Bits(5.0f), Bits(-3.0f)}}));
    // Same point, no delta: nothing. A delta alone is a move; so is a new point.
    Push(Motion(100, 100, 0, 0, m_uiWindow));
    EXPECT_TRUE(Drain().empty());
    Push(Motion(100, 100, 1, 0, m_uiWindow));
    Push(Motion(101, 100, 0, 0, m_uiWindow));
    EXPECT_EQ(AsRecords(Drain()),
              (std::vector<Record>{{5, 0, 100, 380, Bits(1.0f), 0}, {5, 0, 101, 380, 0, 0}}));
    float fX = 0.0f;
    float fY = 0.0f;
    CocoaGame_GetMousePosition(&fX, &fY);
    EXPECT_EQ(fX, 101.0f);
    EXPECT_EQ(fY, 380.0f);
}

// Mouse look turns the camera by the pointer's motion. Held at the window's
// edge (SDL's relative mode clamps the position there), every further move
// still reaches the mouse as motion, frame after frame; and the pointer is
// held only while a frame asks for it, so a screen coming up gets it back.
TEST_F(CocoaGameEventTest, MotionAtTheWindowsEdgeKeepsTurningAndTheHoldLastsOnlyWhileAskedFor)
{
    OvMouse mouse;
    mouse.InitMappings();
    for (int iFrame = 0; iFrame < 3; ++iFrame)
    {
        // Both moves report the clamped x = 0 and differ only in their deltas. The frame must add
        // them up: -40 - 25 = -65 and 0 + 3 = 3.
        Push(Motion(0, 100, -40, 0, m_uiWindow));
        Push(Motion(0, 100, -25, 3, m_uiWindow));
        OvPlatformEvent event;
        while (CocoaGamePlatform::Get().GetNextEvent(&event))
            mouse.HandlePlatformEvent(&event);
        // Closes the frame's sum. The second frame must read -65 again and not -130, so motion may
        // not carry over from one update to the next.
        mouse.Update();
        EXPECT_FLOAT_EQ(mouse.m_fX, 0.0f);
        EXPECT_FLOAT_EQ(mouse.GetAnalog(3), -65.0f) << "frame " << iFrame;
        EXPECT_FLOAT_EQ(mouse.GetAnalog(4), 3.0f) << "frame " << iFrame;
    }

    // A request counts for one Update only. Two requested frames keep the hold, and the third
    // Update, with no request before it, releases it.
    OvRequestMouseLook();
    mouse.Update();
    EXPECT_EQ(CocoaGame_IsMouseLook(), 1);
    OvRequestMouseLook();
    mouse.Update();
    EXPECT_EQ(CocoaGame_IsMouseLook(), 1);
    mouse.Update();
    EXPECT_EQ(CocoaGame_IsMouseLook(), 0) << "a frame without the request keeps the pointer held";
}

TEST_F(CocoaGameEventTest, ScrollGivesDeltasAndPosition)
{
    SDL_Event wheel{};
    wheel.wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = m_uiWindow;
    wheel.wheel.preciseX = 0.5f;
    wheel.wheel.preciseY = -2.0f;
    wheel.wheel.mouseX = 30;
    // Measured from the top; the record below expects 480 - 80 = 400. The position is stored as
    // plain integers, the two deltas as float bits.
    wheel.wheel.mouseY = 80;
    EXPECT_EQ(CocoaGame_ProcessEvent(&wheel), 1);
    // No move record: the wheel updates the position without reporting it.
    EXPECT_EQ(AsRecords(Drain()), (std::vector<Record>{{8, 0, Bits(0.5f), Bits(-2.0f), 30, 400}}));
}

TEST_F(CocoaGameEventTest, AClickInAWindowIsAlsoTheWindowSystems)
{
    SDL_Event click = Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20, m_uiWindow);
    // The result 0 means the event is also left to the window system, not that it was ignored: the
    // records below are queued all the same.
    EXPECT_EQ(CocoaGame_ProcessEvent(&click), 0);
    const std::vector<Record> records = AsRecords(Drain());
    ASSERT_FALSE(records.empty());
    // The pointer's move to the click is recorded first, so the button is looked for at the end.
    EXPECT_EQ(records.back(), (Record{6, 0, 10, 460, 0}));
}

TEST_F(CocoaGameEventTest, InCapturedFullScreenEveryClickIsTheGamesAlone)
{
    // Reopening the video may replace the window, so the click below asks for the current id
    // instead of using the one saved in SetUp.
    OpenVideo(COCOAGAME_VIDEO_FULL_SCREEN);
    ASSERT_TRUE(CocoaGame_GetVideoTraits()->capturesDisplays);
    SDL_Event click = Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20, GameWindowId());
    EXPECT_EQ(CocoaGame_ProcessEvent(&click), 1);
    // Another window's click and key count too.
    SDL_Event elsewhere = Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20, 0);
    EXPECT_EQ(CocoaGame_ProcessEvent(&elsewhere), 1);
    // In a window the same kind of key press, with no focused window, gives nothing. Here it must
    // give its key record.
    SDL_Event key = Key(SDL_KEYDOWN, SDLK_b, SDL_SCANCODE_B, 0, 0);
    EXPECT_EQ(CocoaGame_ProcessEvent(&key), 1);
    std::vector<uint32_t> kinds;
    for (const CocoaGameEvent& record : Drain())
        kinds.push_back(record.kind);
    // Each click is a move followed by a button down, and the key comes last. The second click
    // also gives a move, although its event holds the same 10, 20.
    EXPECT_EQ(kinds, (std::vector<uint32_t>{5, 6, 5, 6, 2}));
}

TEST_F(CocoaGameEventTest, AltEscapeQuitsOnlyWhileTheSwitchIsOn)
{
    // Brings the mask to left Alt beforehand. Otherwise the Escape below would add a mask record,
    // and the empty drain could not show that the key itself is swallowed.
    Push(Key(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT, m_uiWindow));
    ASSERT_EQ(AsRecords(Drain()), (std::vector<Record>{{1, 0x10, 0}}));

    ASSERT_EQ(CocoaGame_GetQuitOnEscape(), 1);
    Push(Key(SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_LALT, m_uiWindow));
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(CocoaGame_IsQuitRequested(), 1);
    // The request stays set until it is cleared, and the last check of this test needs it to be 0.
    CocoaGame_SetQuitRequested(0);

    // Escape without Alt is an ordinary key even with the switch on.
    Push(Key(SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, m_uiWindow));
    // No release of Alt was sent. The mask change from 0x10 to 0 comes from the Escape event's own
    // modifier state, and it precedes the key.
    EXPECT_EQ(AsRecords(Drain()), (std::vector<Record>{{1, 0, 0x10}, {2, 0, 27, SDL_SCANCODE_ESCAPE}}));

    // As the shell sets it: off.
    CocoaGame_SetQuitOnEscape(0);
    Push(Key(SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_RALT, m_uiWindow));
    EXPECT_EQ(AsRecords(Drain()), (std::vector<Record>{{1, 0x20, 0}, {2, 0x20, 27, SDL_SCANCODE_ESCAPE}}));
    EXPECT_EQ(CocoaGame_IsQuitRequested(), 0);
}

TEST_F(CocoaGameEventTest, TheRingHolds63AndDropsTheNextWhileTheMaskFollows)
{
    CocoaGameEvent record;
    record.kind = COCOAGAME_EVENT_KEY_DOWN;
    // One slot of the ring stays free, so a ring of 64 takes 63 records. Each is numbered to show
    // later which ones survived.
    for (uint32_t i = 0; i < COCOAGAME_EVENT_RING_SIZE - 1; ++i)
    {
        record.payload[0] = i;
        CocoaGame_QueueEvent(&record);
    }
    // The 64th record: a Shift press, whose mask record cannot be queued.
    testing::internal::CaptureStderr();
    SDL_Event shift = Key(SDL_KEYDOWN, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, m_uiWindow);
    // The press is handled although its record is lost: the stored mask still becomes left Shift.
    CocoaGame_ProcessEvent(&shift);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CocoaGame_QueueEvent: queue full.\n");

    CocoaGameEvent taken;
    ASSERT_EQ(CocoaGame_GetNextEvent(&taken), 1);
    EXPECT_EQ(taken.payload[0], 0u);
    // One slot is free again; the mask is already Shift, so no second mask record.
    SDL_Event a = Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, m_uiWindow);
    // Needs exactly one slot. Had the mask not followed the lost record, a new mask record would
    // take that slot and the key would be dropped.
    CocoaGame_ProcessEvent(&a);
    std::vector<CocoaGameEvent> rest = Drain();
    // Records 1 to 62 are left from the filling and the key is the last, which makes 63 again.
    ASSERT_EQ(rest.size(), 63u);
    EXPECT_EQ(rest[61].payload[0], 62u);
    EXPECT_EQ(AsRecords({rest[62]}), (std::vector<Record>{{2, 0x01, 0x41, SC_A}}));
}

TEST_F(CocoaGameEventTest, FetchesSdlEventsOnlyWhileTheRingIsEmpty)
{
    // Events that give no record do not end a drain.
    Push(WindowEvent(SDL_WINDOWEVENT_EXPOSED, m_uiWindow));
    // Neither window event gives a record. The fetch has to go on to the key behind them rather
    // than report an empty queue.
    Push(WindowEvent(SDL_WINDOWEVENT_MOVED, m_uiWindow));
    Push(Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, 0, m_uiWindow));
    Push(Key(SDL_KEYDOWN, SDLK_b, SDL_SCANCODE_B, 0, m_uiWindow));
    CocoaGameEvent record;
    ASSERT_EQ(CocoaGame_GetNextEvent(&record), 1);
    EXPECT_EQ(record.payload[0], uint32_t('A'));
    // Peeking with a null buffer counts without removing. The second key is still in SDL's queue,
    // so one fetch translates only until the ring holds a record.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 1);
    ASSERT_EQ(CocoaGame_GetNextEvent(&record), 1);
    EXPECT_EQ(record.payload[0], uint32_t('B'));
}

TEST_F(CocoaGameEventTest, ClosingTheWindowRequestsQuitAndLeavesItOpen)
{
    Push(WindowEvent(SDL_WINDOWEVENT_CLOSE, m_uiWindow));
    // Quitting is reported through the flag alone; a loop that only reads records would not notice
    // it.
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(CocoaGame_IsQuitRequested(), 1);
    EXPECT_EQ(GameWindowId(), m_uiWindow);
    // Closing is only a request, so the same window must remain and stay visible until the program
    // acts on it.
    EXPECT_TRUE(SDL_GetWindowFlags(CocoaGame_GetSDLWindow()) & SDL_WINDOW_SHOWN);
    // Cleared so that the check at the end can succeed only through the SDL quit event.
    CocoaGame_SetQuitRequested(0);
    // A termination signal arrives as SDL's quit event: the same request.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    Drain();
    EXPECT_EQ(CocoaGame_IsQuitRequested(), 1);
}

TEST_F(CocoaGameEventTest, FocusLostAndGainedGiveDeactivationAndActivation)
{
    CocoaGame_SetCursorVisible(0);
    EXPECT_EQ(CocoaGame_IsCursorHidden(), 1);
    // The layer's own state and SDL's are checked side by side, since the two must not drift
    // apart.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);

    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, m_uiWindow));
    EXPECT_EQ(AsRecords(Drain()), (std::vector<Record>{{9, 0}}));
    EXPECT_EQ(CocoaGame_IsActive(), 0);
    // Away from the game the cursor shows; a request while away waits.
    EXPECT_EQ(CocoaGame_IsCursorHidden(), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    // While the game is inactive the wish to hide is kept but not carried out: the cursor still
    // shows on the next line and is hidden only once focus returns.
    CocoaGame_SetCursorVisible(0);
    EXPECT_EQ(CocoaGame_IsCursorHidden(), 0);

    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, m_uiWindow));
    EXPECT_EQ(AsRecords(Drain()), (std::vector<Record>{{10, 0}}));
    EXPECT_EQ(CocoaGame_IsActive(), 1);
    EXPECT_EQ(CocoaGame_IsCursorHidden(), 1);
}

TEST_F(CocoaGameEventTest, ThePlatformAdapterHandsRecordsToTheRuntime)
{
    CocoaGameEvent record;
    record.kind = COCOAGAME_EVENT_SCROLL;
    // An unusual mask with two bits set, so that a mask lost or mixed up with the payload would be
    // noticed.
    record.modifiers = 0x101;
    record.payload[0] = 1;
    record.payload[1] = 2;
    record.payload[2] = 3;
    record.payload[3] = 4;
    CocoaGame_QueueEvent(&record);
    OvPlatformEvent event;
    ASSERT_EQ(CocoaGamePlatform::Get().GetNextEvent(&event), 1);
    EXPECT_EQ(event.m_iKind, OV_PLATFORM_EVENT_SCROLL);
    // The adapter flattens the record: the modifiers go into the first data word and the four
    // payload words follow in order.
    EXPECT_EQ((std::vector<uint32_t>(event.m_auiData, event.m_auiData + 5)), (std::vector<uint32_t>{0x101, 1, 2, 3, 4}));
    EXPECT_EQ(CocoaGamePlatform::Get().GetNextEvent(&event), 0);
}

// A plain TEST without the fixture, because here the layer must not have been started.
TEST(CocoaGameEvents, CallsOnALayerThatIsNotRunningAreProgrammerErrors)
{
    // The death checks mean something only if this holds. With a layer left running by another
    // test, the calls would simply return.
    ASSERT_EQ(CocoaGame_IsInitialised(), 0);
    // The call dies in a child process, so the test itself goes on to the next check; the text is
    // matched against what the child wrote to stderr.
    EXPECT_DEATH(CocoaGame_IsQuitRequested(), "failed assertion `isInitialised'");
    CocoaGameEvent record;
    EXPECT_DEATH(CocoaGame_GetNextEvent(&record), "failed assertion `isInitialised'");
    // The adapter's stop of a layer that is not running is no error.
    CocoaGamePlatform::Get().Shutdown();
}
}  // namespace
