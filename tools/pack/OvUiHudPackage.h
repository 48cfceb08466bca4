#pragma once
// The HUD screen's package as the tests and the demo write it: the eleven
// elements of the HUD scene as groups, solid quads and texts, their labels,
// and the interaction verbs in the string table.
//
// Layout (layout pixels): the prompt group bottom centre, the blue and green
// prompts each a quad of their colour with the verb beside it on a dark
// translucent plate, fading in over
// "ANIMIN_START" (frame 0, transparent) to "ANIMIN_END" (frame 10); the
// stealth icon top right, its colour loops green, yellow and red. The prompt
// group's "VESSIXPOS" lies 100 pixels above "NORMALPOS".
//
// Thread: any. Errors: as OvUiScreenPackage.
#include <cstdint>
#include <string>

#include "tools/pack/OvUiScreenPackage.h"

inline constexpr uint32_t OV_HUD_BLUE_COLOUR = 0xFF2060E0u;
inline constexpr uint32_t OV_HUD_GREEN_COLOUR = 0xFF20C040u;
// The blue prompt's quad: left, top, width, height (layout pixels).
inline constexpr float OV_HUD_PROMPT_RECT[4] = {560.0f, 560.0f, 160.0f, 60.0f};
// The plate under the verb: from the quad's right edge, as tall as the quad.
inline constexpr float OV_HUD_PROMPT_BACKING_WIDTH = 180.0f;
inline constexpr uint32_t OV_HUD_PROMPT_BACKING_COLOUR = 0xA0000000u;
// The stealth icon: a square in the top-right corner of the 4:3 part of the layout.
inline constexpr float OV_HUD_STEALTH_ICON_RECT[4] = {1000.0f, 40.0f, 100.0f, 100.0f};

// Frames of the stealth icon's colour labels, in timeline order.
inline constexpr uint32_t OV_HUD_GREEN_LOOP_START = 0, OV_HUD_GREEN_LOOP_END = 20;
inline constexpr uint32_t OV_HUD_YELLOW_LOOP_START = 30, OV_HUD_YELLOW_LOOP_END = 50;
inline constexpr uint32_t OV_HUD_RED_LOOP_START = 60, OV_HUD_RED_LOOP_END = 80;
inline constexpr uint32_t OV_HUD_ANIMIN_END = 10;
inline constexpr uint32_t OV_HUD_NORMALPOS = 0, OV_HUD_VESSIXPOS = 10;

OvUiScreenDesc OvMakeHudScreenDesc();
