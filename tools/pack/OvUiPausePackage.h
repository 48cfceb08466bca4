#pragma once
// The pause screen's package ("PAUSED") as the tests and the demo write it.
//
// The background, a panel over the left of the screen, fades in over
// "ANIMIN_START" (0) to "ANIMIN_END" (OV_PAUSE_BACKGROUND_END) and on to black
// at "FULLFADE" (OV_PAUSE_BACKGROUND_FADE); the flashes, the title and the four
// entry markers play "ANIMIN_START" (OV_PAUSE_FLASH_START) to "ANIMIN_END"
// (OV_PAUSE_FLASH_END), a range that holds every flash cue; the objectives
// group, its title and five lines ("OPEN" 0 white, "CLOSED" 5 grey) with their
// ticks ("OFF" 0 clear, "ON" 5 green); the highlight with its "HILITE" and
// "HILITELOOP" labels and the highlight places "OPT01" to "OPT04"; the quit
// logo ("ANIMOUT_START" 0 to "ANIMOUT_END" 10). The string table holds the
// entries' texts, the quit confirmation's and the strings given.
//
// Thread: any. Errors: as OvUiScreenPackage.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/pack/OvUiScreenPackage.h"

inline constexpr uint32_t OV_PAUSE_BACKGROUND_END = 10;
inline constexpr uint32_t OV_PAUSE_BACKGROUND_FADE = 20;
inline constexpr uint32_t OV_PAUSE_FLASH_START = 40;
inline constexpr uint32_t OV_PAUSE_FLASH_END = 100;
// The background panel's colour and its right edge (layout pixels).
inline constexpr uint32_t OV_PAUSE_BACKGROUND_COLOUR = 0xF0102048u;
inline constexpr float OV_PAUSE_BACKGROUND_WIDTH = 660.0f;

// Strings: name and text pairs (objective titles, mini-game texts).
OvUiScreenDesc OvMakePauseScreenDesc(const std::vector<std::pair<std::string, std::string>>& strings = {});
