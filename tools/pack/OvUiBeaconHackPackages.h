#pragma once
// The beacon ("MINIGAME_OSC") and hack ("MINIGAME_VORKAN_HACK") mini-game
// packages as the tests and the demo write them.
//
// Beacon: a dark scope panel; "OSC" with "ANIMIN_START" (0) and "ANIMIN_END"
// (OV_BEACON_PACKAGE_INTRO_END); the two knobs held between "00" (0) and "36"
// (36), brightening as they turn; the slider between "LEFT" (0) and "RIGHT"
// (10) over its 118.87-pixel track; the highlight frame with its three
// "HILITEnn_START"/"_END" pairs placed round the three controls; the countdown
// text and its flashing frame; the status lights, the danger lines and their
// glows; the signal meter's five bands "01" to "05"; the looping noise and
// static bars and the static overlay over the scope.
//
// Hack: the seven buttons' press glows ("PRESS_START" 0, "PRESS_END" 6) and
// glyphs, the highlight frame placed on each button ("POS01" to "POS08"), seven
// lane glyphs, the target glyph ("KEYFRAME_1" to "KEYFRAME_3"), the target area's
// "CORRECT" and "WRONG" flashes, ten pips (labels "01_START" to "10_END" at frames
// 0 to 19, a bar growing to the right) and the alarm / win light. The glyph
// textures "glyph_01.tga" to "glyph_11.tga" are solid colours.
//
// Thread: any. Errors: as OvUiScreenPackage.
#include <cstdint>

#include "tools/pack/OvUiScreenPackage.h"

inline constexpr uint32_t OV_BEACON_PACKAGE_INTRO_END = 10;
inline constexpr uint32_t OV_HACK_GLYPH_COLOURS[11] = {0xFFFF4040u, 0xFF40FF40u, 0xFF4040FFu, 0xFFFFFF40u,
                                                       0xFFFF40FFu, 0xFF40FFFFu, 0xFFFF8000u, 0xFF8000FFu,
                                                       0xFF00FF80u, 0xFFFFFFFFu, 0xFF808080u};

// The side of a glyph picture, texels.
inline constexpr uint32_t OV_HACK_GLYPH_SIZE = 32;

OvUiScreenDesc OvMakeBeaconScreenDesc();
OvUiScreenDesc OvMakeHackScreenDesc();
// Glyph picture iGlyph (0 to 10, "glyph_01.tga" ...): a disc of the glyph's
// colour with a white arrow pointing up, so its quarter turns can be matched,
// and one to three dark bars beside the shaft.
OvUiScreenPicture OvMakeHackGlyphPicture(int iGlyph);
