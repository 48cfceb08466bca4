#pragma once
// Synthetic key presses and pointer clicks for runs without a person at the
// keyboard (the program's "-Type" and "-Click" switches): each becomes an SDL
// event for the game window on SDL's own queue, so it reaches the game exactly
// as a typed key or a moved and clicked mouse does.
//
// Ownership: none. Thread: main thread. Errors: 0 when the layer has no window,
// the character has no key, or SDL's queue refuses the event.
#include <cstdint>

// The function keys F1 to F12: this code and the eleven after it (the code
// points the desktop gives them).
inline constexpr uint32_t COCOAGAME_KEY_F1 = 0xF704;

// A key down or up for an unmodified character: "a".."z", "0".."9", space, "-",
// and "\r" or "\n" for Return, "\b" for Backspace, "\033" for Escape, or a
// function key (COCOAGAME_KEY_F1 on). A printable key's press is followed by
// its text event, as SDL's text input sends one. Safe from any thread (SDL's
// queue is).
int CocoaGame_PushKeyEvent(uint32_t uiCharacter, int bDown);

// The pointer moved to a window pixel (from the top left), or the left button
// pressed (iButton 1) or released (iButton 0) there; -1 moves without a button.
int CocoaGame_PushPointerEvent(int32_t iX, int32_t iY, int32_t iButton);
