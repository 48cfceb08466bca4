#pragma once
// Synthetic key presses for runs without a person at the keyboard (the
// program's "-Type" switch): each becomes an SDL key event for the game window
// on SDL's own queue, so it reaches the game exactly as a typed key does.
//
// Ownership: none. Thread: main thread. Errors: 0 when the layer has no window,
// the character has no key, or SDL's queue refuses the event.
#include <cstdint>

// A key down or up for an unmodified character: "a".."z", "0".."9", space, "-",
// and "\r" or "\n" for Return, "\b" for Backspace, "\033" for Escape.
int CocoaGame_PushKeyEvent(uint32_t uiCharacter, int bDown);
