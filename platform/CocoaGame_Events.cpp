// The event ring and the translation of SDL's events into event records.
#include <SDL.h>

#include <cmath>
#include <cstring>
#include <ctime>

#include "platform/CocoaGame.h"
#include "platform/CocoaGameState.h"
#include "platform/CocoaGameSyntheticKeys.h"
#include "platform/OvHid.h"

namespace
{
// The desktop's function-key code points, which the keyboard device reads.
constexpr uint32_t KEY_UP_ARROW = 0xF700;
constexpr uint32_t KEY_DOWN_ARROW = 0xF701;
constexpr uint32_t KEY_LEFT_ARROW = 0xF702;
constexpr uint32_t KEY_RIGHT_ARROW = 0xF703;
constexpr uint32_t KEY_F1 = COCOAGAME_KEY_F1;
constexpr uint32_t KEY_F13 = 0xF710;
constexpr uint32_t KEY_INSERT = 0xF727;
constexpr uint32_t KEY_FORWARD_DELETE = 0xF728;
constexpr uint32_t KEY_HOME = 0xF729;
constexpr uint32_t KEY_END = 0xF72B;
constexpr uint32_t KEY_PAGE_UP = 0xF72C;
constexpr uint32_t KEY_PAGE_DOWN = 0xF72D;
constexpr uint32_t KEY_PRINT_SCREEN = 0xF72E;
constexpr uint32_t KEY_SCROLL_LOCK = 0xF72F;
constexpr uint32_t KEY_PAUSE = 0xF730;
constexpr uint32_t KEY_MENU = 0xF735;
constexpr uint32_t KEY_HELP = 0xF746;
constexpr uint32_t FUNCTION_KEY_FIRST = 0xF700;
constexpr uint32_t FUNCTION_KEY_LAST = 0xF8FF;
constexpr uint32_t KEY_ESCAPE = 0x1B;

// A move smaller than this in both deltas, within the same point, is no move.
constexpr float MOVE_THRESHOLD = 0.01f;

uint32_t FloatBits(float fValue)
{
    uint32_t uiBits = 0;
    std::memcpy(&uiBits, &fValue, sizeof(uiBits));
    return uiBits;
}

// The mask from SDL's modifier state.
uint32_t MaskOf(uint32_t uiSdlModifiers)
{
    uint32_t uiMask = 0;
    if (uiSdlModifiers & KMOD_LSHIFT)
        uiMask |= COCOAGAME_MODIFIER_LEFT_SHIFT;
    if (uiSdlModifiers & KMOD_RSHIFT)
        uiMask |= COCOAGAME_MODIFIER_RIGHT_SHIFT;
    if (uiSdlModifiers & KMOD_LCTRL)
        uiMask |= COCOAGAME_MODIFIER_LEFT_CONTROL;
    if (uiSdlModifiers & KMOD_RCTRL)
        uiMask |= COCOAGAME_MODIFIER_RIGHT_CONTROL;
    if (uiSdlModifiers & KMOD_LALT)
        uiMask |= COCOAGAME_MODIFIER_LEFT_OPTION;
    if (uiSdlModifiers & KMOD_RALT)
        uiMask |= COCOAGAME_MODIFIER_RIGHT_OPTION;
    if (uiSdlModifiers & KMOD_LGUI)
        uiMask |= COCOAGAME_MODIFIER_LEFT_COMMAND;
    if (uiSdlModifiers & KMOD_RGUI)
        uiMask |= COCOAGAME_MODIFIER_RIGHT_COMMAND;
    if (uiSdlModifiers & KMOD_CAPS)
        uiMask |= COCOAGAME_MODIFIER_CAPS_LOCK;
    return uiMask;
}

// The key's character ignoring modifiers, "a"-"z" folded to capitals; 0 when the
// key has none (modifier and lock keys, keys the desktop never names).
uint32_t KeyCharacterOf(SDL_Keycode iKey)
{
    switch (iKey)
    {
    case SDLK_BACKSPACE: return 0x7F;
    case SDLK_DELETE: return KEY_FORWARD_DELETE;
    case SDLK_KP_ENTER: return 0x03;
    case SDLK_UP: return KEY_UP_ARROW;
    case SDLK_DOWN: return KEY_DOWN_ARROW;
    case SDLK_LEFT: return KEY_LEFT_ARROW;
    case SDLK_RIGHT: return KEY_RIGHT_ARROW;
    case SDLK_INSERT: return KEY_INSERT;
    case SDLK_HOME: return KEY_HOME;
    case SDLK_END: return KEY_END;
    case SDLK_PAGEUP: return KEY_PAGE_UP;
    case SDLK_PAGEDOWN: return KEY_PAGE_DOWN;
    case SDLK_PRINTSCREEN: return KEY_PRINT_SCREEN;
    case SDLK_SCROLLLOCK: return KEY_SCROLL_LOCK;
    case SDLK_PAUSE: return KEY_PAUSE;
    case SDLK_APPLICATION:
    case SDLK_MENU: return KEY_MENU;
    case SDLK_HELP: return KEY_HELP;
    case SDLK_KP_DIVIDE: return '/';
    case SDLK_KP_MULTIPLY: return '*';
    case SDLK_KP_MINUS: return '-';
    case SDLK_KP_PLUS: return '+';
    case SDLK_KP_PERIOD: return '.';
    case SDLK_KP_EQUALS: return '=';
    case SDLK_KP_0: return '0';
    default: break;
    }
    if (iKey >= SDLK_F1 && iKey <= SDLK_F12)
        return KEY_F1 + uint32_t(iKey - SDLK_F1);
    if (iKey >= SDLK_F13 && iKey <= SDLK_F24)
        return KEY_F13 + uint32_t(iKey - SDLK_F13);
    if (iKey >= SDLK_KP_1 && iKey <= SDLK_KP_9)
        return '1' + uint32_t(iKey - SDLK_KP_1);
    // Keys without a character of their own are scancodes with SDL's mark.
    if (iKey <= 0 || (iKey & SDLK_SCANCODE_MASK))
        return 0;
    uint32_t uiCharacter = uint32_t(iKey);
    // One UTF-16 unit: a character beyond the basic plane gives its first unit.
    if (uiCharacter > 0xFFFF)
        uiCharacter = 0xD800 + ((uiCharacter - 0x10000) >> 10);
    if (uiCharacter >= 'a' && uiCharacter <= 'z')
        uiCharacter -= 0x20;
    return uiCharacter;
}

// The first UTF-16 unit of a UTF-8 text and the number of units; 0 units for an
// empty or malformed text.
uint32_t FirstUtf16Unit(const char* pcText, int32_t* piUnits)
{
    *piUnits = 0;
    uint32_t uiFirst = 0;
    const auto* pc = reinterpret_cast<const unsigned char*>(pcText);
    while (*pc)
    {
        uint32_t uiCode = 0;
        int iExtra = 0;
        if (*pc < 0x80)
            uiCode = *pc;
        else if ((*pc & 0xE0) == 0xC0)
            uiCode = *pc & 0x1F, iExtra = 1;
        else if ((*pc & 0xF0) == 0xE0)
            uiCode = *pc & 0x0F, iExtra = 2;
        else if ((*pc & 0xF8) == 0xF0)
            uiCode = *pc & 0x07, iExtra = 3;
        else
            break;
        ++pc;
        for (int i = 0; i < iExtra; ++i, ++pc)
        {
            if ((*pc & 0xC0) != 0x80)
                return *piUnits ? uiFirst : 0;
            uiCode = (uiCode << 6) | (*pc & 0x3F);
        }
        const int32_t iUnits = uiCode > 0xFFFF ? 2 : 1;
        if (*piUnits == 0)
            uiFirst = uiCode > 0xFFFF ? 0xD800 + ((uiCode - 0x10000) >> 10) : uiCode;
        *piUnits += iUnits;
    }
    return uiFirst;
}

void Queue(uint32_t uiKind, uint32_t uiModifiers, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0)
{
    CocoaGameEvent event;
    event.kind = uiKind;
    event.modifiers = uiModifiers;
    event.payload[0] = a;
    event.payload[1] = b;
    event.payload[2] = c;
    event.payload[3] = d;
    CocoaGame_QueueEvent(&event);
}

uint32_t GameWindowId()
{
    return g_CocoaGame.window ? SDL_GetWindowID(g_CocoaGame.window) : 0;
}

// The event belongs to the game: its window is the game window, or the displays
// are captured and every window's events count.
bool IsGameEvent(uint32_t uiWindowId)
{
    if (CocoaGame_GetVideoTraits()->capturesDisplays)
        return true;
    return uiWindowId != 0 && uiWindowId == GameWindowId();
}

// Step 2: a changed mask is recorded, and kept even when the ring drops the record.
void FollowModifiers(uint32_t uiSdlModifiers)
{
    CocoaGameState& s = g_CocoaGame;
    const uint32_t uiMask = MaskOf(uiSdlModifiers);
    if (uiMask == s.modifiers)
        return;
    Queue(COCOAGAME_EVENT_MODIFIERS_CHANGED, uiMask, s.modifiers);
    s.modifiers = uiMask;
}

// Step 4: an event location (in the event's window, y down) into the game
// window's base coordinates (origin bottom left, y up); kind 5 when reporting.
void UpdateMousePosition(uint32_t uiWindowId, int32_t iX, int32_t iY, float fDx, float fDy, bool bReport)
{
    CocoaGameState& s = g_CocoaGame;
    const float fPreviousX = s.mouseX;
    const float fPreviousY = s.mouseY;
    float fX = float(iX);
    float fY = float(iY);
    SDL_Window* pEventWindow = uiWindowId ? SDL_GetWindowFromID(uiWindowId) : nullptr;
    if (pEventWindow && s.window)
    {
        if (pEventWindow != s.window)
        {
            // Through screen coordinates into the game window's.
            int iEventX = 0;
            int iEventY = 0;
            int iGameX = 0;
            int iGameY = 0;
            SDL_GetWindowPosition(pEventWindow, &iEventX, &iEventY);
            SDL_GetWindowPosition(s.window, &iGameX, &iGameY);
            fX += float(iEventX - iGameX);
            fY += float(iEventY - iGameY);
        }
        int32_t iWidth = 0;
        int32_t iHeight = 0;
        CocoaGame_GetViewSize(&iWidth, &iHeight);
        fY = float(iHeight) - fY;
    }
    s.mouseX = fX;
    s.mouseY = fY;
    if (!bReport)
        return;
    const int32_t iNewX = int32_t(fX);
    const int32_t iNewY = int32_t(fY);
    if (iNewX == int32_t(fPreviousX) && iNewY == int32_t(fPreviousY) && std::fabs(fDx) <= MOVE_THRESHOLD &&
        std::fabs(fDy) <= MOVE_THRESHOLD)
        return;
    Queue(COCOAGAME_EVENT_MOUSE_MOVE, s.modifiers, uint32_t(iNewX), uint32_t(iNewY), FloatBits(fDx), FloatBits(fDy));
}

int32_t ButtonNumberOf(uint8_t uiSdlButton)
{
    switch (uiSdlButton)
    {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return int32_t(uiSdlButton) - 1;
    }
}

// Step 5: the typed character, unless it is a control or function-key code.
void QueueCharacter(const char* pcText)
{
    int32_t iUnits = 0;
    const uint32_t uiFirst = FirstUtf16Unit(pcText, &iUnits);
    if (iUnits == 0)
        return;
    if (uiFirst < 0x20 || uiFirst == 0x7F || (uiFirst >= FUNCTION_KEY_FIRST && uiFirst <= FUNCTION_KEY_LAST))
        return;
    if (iUnits > 1)
        CocoaGame_Log("%s: multi-character input extra characters ignored.\n", "CocoaGame_QueueCharEvent");
    Queue(COCOAGAME_EVENT_CHARACTER, g_CocoaGame.modifiers, uiFirst);
}

// Step 6.
void QueueKey(uint32_t uiKind, const SDL_Keysym& key)
{
    const uint32_t uiCharacter = KeyCharacterOf(key.sym);
    if (uiCharacter == 0)
        return;
    Queue(uiKind, g_CocoaGame.modifiers, uiCharacter, uint32_t(key.scancode) & 0xFFFFu);
}

int ProcessKeyDown(const SDL_KeyboardEvent& key)
{
    if (!IsGameEvent(key.windowID))
        return 0;
    // SDL delivers the typed text after its key; it is taken here so that the
    // character record comes first.
    SDL_Event text;
    const bool bText = SDL_PeepEvents(&text, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
                       text.type == SDL_TEXTINPUT &&
                       SDL_PeepEvents(&text, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1;
    CocoaGameState& s = g_CocoaGame;
    if (s.bQuitOnEscape && KeyCharacterOf(key.keysym.sym) == KEY_ESCAPE &&
        (s.modifiers & (COCOAGAME_MODIFIER_LEFT_OPTION | COCOAGAME_MODIFIER_RIGHT_OPTION)))
    {
        s.quitRequested = 1;
        return 1;
    }
    if (bText)
        QueueCharacter(text.text.text);
    QueueKey(COCOAGAME_EVENT_KEY_DOWN, key.keysym);
    return 1;
}

int ProcessWindowEvent(const SDL_WindowEvent& window)
{
    if (window.windowID == 0 || window.windowID != GameWindowId())
        return 0;
    switch (window.event)
    {
    case SDL_WINDOWEVENT_CLOSE:
        CocoaGame_WindowShouldClose();
        return 1;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        CocoaGame_ApplicationDidBecomeActive();
        CocoaGame_WindowDidBecomeKey();
        return 1;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        CocoaGame_WindowDidResignKey();
        CocoaGame_ApplicationDidResignActive();
        CocoaGame_ApplicationWillResignActive();
        return 1;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        CocoaGame_ViewFrameDidChange(window.data1, window.data2);
        return 1;
    default:
        return 0;
    }
}
}  // namespace

void CocoaGame_QueueEvent(const CocoaGameEvent* pEvent)
{
    CocoaGameState& s = g_CocoaGame;
    const uint32_t uiNext = (s.writeIndex + 1) % COCOAGAME_EVENT_RING_SIZE;
    if (uiNext == s.readIndex)
    {
        CocoaGame_SystemLog("%s: queue full.", "CocoaGame_QueueEvent");
        return;
    }
    s.ring[s.writeIndex] = *pEvent;
    s.writeIndex = uiNext;
}

int CocoaGame_GetNextEvent(CocoaGameEvent* pEvent)
{
    CocoaGameState& s = g_CocoaGame;
    if (s.readIndex == s.writeIndex)
    {
        COCOAGAME_REQUIRE(s.isInitialised, "isInitialised");
        // One SDL event at a time, and only while the ring is empty; an event that
        // gives no record (most window events) does not end the drain, so one
        // drain takes every pending event.
        // SDL has no second handler: an event the layer does not consume is done.
        SDL_Event event;
        while (s.readIndex == s.writeIndex && SDL_PollEvent(&event))
            CocoaGame_ProcessEvent(&event);
        if (s.readIndex == s.writeIndex)
            return 0;
    }
    *pEvent = s.ring[s.readIndex];
    s.readIndex = (s.readIndex + 1) % COCOAGAME_EVENT_RING_SIZE;
    return 1;
}

int CocoaGame_ProcessEvent(const SDL_Event* pEvent)
{
    CocoaGameState& s = g_CocoaGame;
    COCOAGAME_REQUIRE(s.isInitialised, "isInitialised");
    switch (pEvent->type)
    {
    case SDL_KEYDOWN:
        FollowModifiers(pEvent->key.keysym.mod);
        return ProcessKeyDown(pEvent->key);
    case SDL_KEYUP:
        FollowModifiers(pEvent->key.keysym.mod);
        if (!IsGameEvent(pEvent->key.windowID))
            return 0;
        QueueKey(COCOAGAME_EVENT_KEY_UP, pEvent->key.keysym);
        return 0;
    case SDL_TEXTINPUT:
        // Text without a key of its own (an input method): a character record.
        if (!IsGameEvent(pEvent->text.windowID))
            return 0;
        QueueCharacter(pEvent->text.text);
        return 1;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        const SDL_MouseButtonEvent& button = pEvent->button;
        FollowModifiers(SDL_GetModState());
        UpdateMousePosition(button.windowID, button.x, button.y, 0.0f, 0.0f, true);
        if (!IsGameEvent(button.windowID))
            return 0;
        const bool bDown = pEvent->type == SDL_MOUSEBUTTONDOWN;
        Queue(bDown ? COCOAGAME_EVENT_MOUSE_DOWN : COCOAGAME_EVENT_MOUSE_UP, s.modifiers, uint32_t(int32_t(s.mouseX)),
              uint32_t(int32_t(s.mouseY)), uint32_t(ButtonNumberOf(button.button)));
        // In a window the click also belongs to the window system (it may raise
        // the window); with the displays captured it is the game's alone.
        return bDown ? CocoaGame_GetVideoTraits()->capturesDisplays : 0;
    }
    case SDL_MOUSEMOTION:
    {
        const SDL_MouseMotionEvent& motion = pEvent->motion;
        FollowModifiers(SDL_GetModState());
        UpdateMousePosition(motion.windowID, motion.x, motion.y, float(motion.xrel), float(motion.yrel), true);
        return 0;
    }
    case SDL_MOUSEWHEEL:
    {
        const SDL_MouseWheelEvent& wheel = pEvent->wheel;
        FollowModifiers(SDL_GetModState());
        UpdateMousePosition(wheel.windowID, wheel.mouseX, wheel.mouseY, 0.0f, 0.0f, false);
        if (!IsGameEvent(wheel.windowID))
            return 0;
        const float fSign = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        Queue(COCOAGAME_EVENT_SCROLL, s.modifiers, FloatBits(wheel.preciseX * fSign), FloatBits(wheel.preciseY * fSign),
              uint32_t(int32_t(s.mouseX)), uint32_t(int32_t(s.mouseY)));
        return 1;
    }
    case SDL_WINDOWEVENT:
        return ProcessWindowEvent(pEvent->window);
    case SDL_DISPLAYEVENT:
        CocoaGame_ApplicationDidChangeScreenParameters();
        return 0;
    case SDL_QUIT:
        // A termination signal or the last window's close: as the close button.
        CocoaGame_WindowShouldClose();
        return 1;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
        // Pads come and go here, on the main thread, never inside a pad's update.
        return hid_ProcessSdlEvent(pEvent);
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_JOYBUTTONDOWN:
        // A pad button tapped between two frames still reads as down once.
        return hid_ProcessSdlEvent(pEvent);
    default:
        return 0;
    }
}

int CocoaGame_IsQuitRequested()
{
    COCOAGAME_REQUIRE(g_CocoaGame.isInitialised, "isInitialised");
    return g_CocoaGame.quitRequested;
}

void CocoaGame_SetQuitRequested(int bRequested)
{
    g_CocoaGame.quitRequested = bRequested ? 1 : 0;
}

void CocoaGame_SetQuitOnEscape(int bEnable)
{
    g_CocoaGame.bQuitOnEscape = bEnable ? 1 : 0;
}

int CocoaGame_GetQuitOnEscape()
{
    return g_CocoaGame.bQuitOnEscape;
}

void CocoaGame_WaitForEvents(double dSeconds)
{
    // Runs on whichever thread waits for a lock, and SDL's event calls belong to
    // the main thread: the wait is a plain sleep, never more than a second.
    if (!(dSeconds > 0.0))
        return;
    if (dSeconds > 1.0)
        dSeconds = 1.0;
    timespec wait{};
    wait.tv_sec = time_t(dSeconds);
    wait.tv_nsec = long((dSeconds - double(wait.tv_sec)) * 1e9);
    nanosleep(&wait, nullptr);
}

void CocoaGame_GetMousePosition(float* pfX, float* pfY)
{
    *pfX = g_CocoaGame.mouseX;
    *pfY = g_CocoaGame.mouseY;
}
