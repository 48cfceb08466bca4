#pragma once
// The beacon ("MINIGAME_OSC") and hack ("MINIGAME_VORKAN_HACK") mini-game
// packages as the tests and the demo write them.
//
// Beacon: a dark scope panel; "OSC" with "ANIMIN_START" (0) and "ANIMIN_END"
// (OV_BEACON_PACKAGE_INTRO_END); the two knobs held between "00" (0) and "36"
// (36), a face with a mark that goes once round as the value runs from 0 to 1,
// brightening as it turns; the slider between "LEFT" (0) and "RIGHT"
// (10) over its 118.87-pixel track; the highlight frame with its three
// "HILITEnn_START"/"_END" pairs placed round the three controls; the countdown
// text and its flashing frame; the status lights, the danger lines and their
// glows; the signal meter's five bands "01" to "05"; the looping noise and
// static bars and the static overlay over the scope.
//
// Hack: a dark veil over the room and an opaque panel; the seven buttons'
// press glows ("PRESS_START" 0, "PRESS_END" 6) and glyphs (50 pixels), the
// highlight frame placed on each button ("POS01" to "POS08"), seven lane glyphs
// (30 pixels, a lane every 33), the target glyph ("KEYFRAME_1" to "KEYFRAME_3"),
// the target area's "CORRECT" and "WRONG" flashes, ten pips (labels "01_START"
// to "10_END" at frames 0 to 19, a bar growing to the right) and the alarm / win
// light. The glyph textures "glyph_01.tga" to "glyph_11.tga" are the pictures
// of OvMakeHackGlyphPicture.
//
// Thread: any. Errors: as OvUiScreenPackage.
#include <cstdint>

#include "tools/pack/OvUiScreenPackage.h"

inline constexpr uint32_t OV_BEACON_PACKAGE_INTRO_END = 10;
// Eleven colours far apart (no two greens, no two blues): red, green, blue,
// yellow, magenta, cyan, orange, white, brown, pink, grey.
inline constexpr uint32_t OV_HACK_GLYPH_COLOURS[11] = {0xFFFF3030u, 0xFF30C030u, 0xFF3060FFu, 0xFFFFE030u,
                                                       0xFFFF30FFu, 0xFF30E0E0u, 0xFFFF8C00u, 0xFFFFFFFFu,
                                                       0xFF8B5A2Bu, 0xFFFFA0C8u, 0xFF808080u};

// The side of a glyph picture, texels.
inline constexpr uint32_t OV_HACK_GLYPH_SIZE = 32;

// The side of the beacon's knob picture, texels.
inline constexpr uint32_t OV_BEACON_KNOB_SIZE = 64;

OvUiScreenDesc OvMakeBeaconScreenDesc();
// The knobs' picture ("beacon_knob.tga"): a grey face in a dark rim with a
// bright mark pointing up from its middle, so its turn can be seen.
OvUiScreenPicture OvMakeBeaconKnobPicture();
OvUiScreenDesc OvMakeHackScreenDesc();
// Glyph picture iGlyph (0 to 10, "glyph_01.tga" ...): a disc of the glyph's
// colour with a white arrow pointing up, so its quarter turns can be matched,
// and one to three dark bars beside the shaft.
OvUiScreenPicture OvMakeHackGlyphPicture(int iGlyph);
