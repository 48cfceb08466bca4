#pragma once
// The keypad and lights puzzle screens' package descriptions, for the tests
// and the demo: every element the two games drive, with the labels they play.
//
// Keypad ("MINIGAME_POSPANEL"): nine square keys centred on the game's key
// places, each pressing over OV_PANEL_PRESS_FRAMES frames and flashing over
// OV_PANEL_FLASH_FRAMES; the code line's two texts start on "LOCKED".
// Lights ("MINIGAME_POSLIGHTS"): the three rings of lamps round the panel's
// centre (white squares the game colours), the button at its place and the
// animated parts with their loop, win and lose spans.
//
// Ownership: plain values. Thread: any. Errors: none.
#include <cstdint>

#include "tools/pack/OvUiScreenPackage.h"

inline constexpr uint32_t OV_PANEL_PRESS_FRAMES = 6;
inline constexpr uint32_t OV_PANEL_FLASH_FRAMES = 16;
// The lights' centre and ring radii, layout pixels.
inline constexpr float OV_LIGHTS_CENTRE_X = 640.0f, OV_LIGHTS_CENTRE_Y = 320.0f;
inline constexpr float OV_LIGHTS_RADII[3] = {130.0f, 175.0f, 220.0f};   // inner, middle, outer

OvUiScreenDesc OvMakePanelScreenDesc();
OvUiScreenDesc OvMakeLightsScreenDesc();
