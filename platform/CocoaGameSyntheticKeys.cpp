/*
 * Turns a character or a pointer action into SDL events addressed to the game window and pushes
 * them on SDL's queue. They come back through CocoaGame_ProcessEvent like real input, so the
 * window must exist first. Both functions answer 1 only when SDL accepted every event they pushed.
 */
#include "platform/CocoaGameSyntheticKeys.h"

#include <SDL.h>

#include "platform/CocoaGameContextBackend.h"

int CocoaGame_PushKeyEvent(uint32_t uiCharacter, int bDown)
{
    SDL_Window* pWindow = CocoaGame_GetSDLWindow();
    if (!pWindow)
        return 0;
    SDL_Keycode iKey = SDLK_UNKNOWN;
    // These SDL key codes equal their ASCII characters. Capitals are not accepted: "A" ends as
    // SDLK_UNKNOWN and gives 0.
    if ((uiCharacter >= 'a' && uiCharacter <= 'z') || (uiCharacter >= '0' && uiCharacter <= '9') ||
        uiCharacter == ' ' || uiCharacter == '-')
        iKey = SDL_Keycode(uiCharacter);
    else if (uiCharacter == '\r' || uiCharacter == '\n')
        iKey = SDLK_RETURN;
    else if (uiCharacter == '\b')
        iKey = SDLK_BACKSPACE;
    else if (uiCharacter == 0x1B)
        iKey = SDLK_ESCAPE;
    else if (uiCharacter >= COCOAGAME_KEY_F1 && uiCharacter < COCOAGAME_KEY_F1 + 12)
        iKey = SDL_Keycode(SDLK_F1 + int(uiCharacter - COCOAGAME_KEY_F1));
    if (iKey == SDLK_UNKNOWN)
        return 0;
    // Zeroing leaves keysym.mod at 0, so FollowModifiers sees a key without modifiers.
    SDL_Event event{};
    event.key.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SDL_GetWindowID(pWindow);
    event.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = iKey;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(iKey);
    // The key goes first: ProcessKeyDown looks for its text as the next event in the queue.
    if (SDL_PushEvent(&event) != 1)
        return 0;
    // A printable key's press also types its character, as SDL's text input does.
    if (!bDown || uiCharacter < ' ' || uiCharacter > '~')
        return 1;
    SDL_Event text{};
    text.text.type = SDL_TEXTINPUT;
    text.text.windowID = event.key.windowID;
    // The zeroed rest of the buffer ends the string.
    text.text.text[0] = char(uiCharacter);
    return SDL_PushEvent(&text) == 1 ? 1 : 0;
}

int CocoaGame_PushPointerEvent(int32_t iX, int32_t iY, int32_t iButton)
{
    SDL_Window* pWindow = CocoaGame_GetSDLWindow();
    if (!pWindow)
        return 0;
    // The relative motion stays 0, so UpdateMousePosition reports a move only when the
    // whole-number position changes.
    SDL_Event event{};
    if (iButton < 0)
    {
        event.motion.type = SDL_MOUSEMOTION;
        event.motion.windowID = SDL_GetWindowID(pWindow);
        event.motion.x = iX;
        event.motion.y = iY;
    }
    else
    {
        event.button.type = iButton ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = SDL_GetWindowID(pWindow);
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = iButton ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = iX;
        event.button.y = iY;
    }
    return SDL_PushEvent(&event) == 1 ? 1 : 0;
}
