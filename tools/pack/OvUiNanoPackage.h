#pragma once
// The nano puzzle's package ("MINIGAME_NANO") as the tests and the demo write
// it: a background held on "BG_LAB" or "BG_SKARN"; the rules card; two molecule
// rings, groups turning about their common centre, each holding twelve slot
// groups ("MOL_r01".."MOL_r12": "ANIMIN" fades a molecule in, "EXPLODE" out,
// "FLASHLOOP" pulses it) with the molecule image inside ("TMOL_…", textured by
// colour); the catalyst ring, a group turned by "POS01" (0 degrees) to "POS09"
// (360 degrees) with its eight slots and their images; the three meeting points
// ("FLASH", "TURNRED"); the three centre molecules ("OFF", "ON", "COMPLETE",
// "LOOP"); the two buttons ("BTN_OFF", "BTN_ON", "PRESS"); the ambient pieces
// ("LOOP_START" to "LOOP_END"). The texture table holds the seven molecule and
// catalyst colours; the pictures hold "bomb.tga" (a dark body in a red ring with
// a lit fuse), the four rules cards (each condition's colours with the
// comparison between them) and the tracks of the three rings, drawn still
// behind them; the buttons and the rules card are labelled. The molecule images
// turn about their centres.
//
// Thread: any. Errors: as OvUiScreenPackage.
#include <cstdint>

#include "tools/pack/OvUiScreenPackage.h"

// Frames of the labels the tests wait on or look for.
inline constexpr uint32_t OV_NANO_POSITION_FRAMES = 8;      // POS0n at (n - 1) x 8
inline constexpr uint32_t OV_NANO_ANIMIN_END = 10;
inline constexpr uint32_t OV_NANO_EXPLODE_START = 20;
inline constexpr uint32_t OV_NANO_EXPLODE_END = 40;
inline constexpr uint32_t OV_NANO_FLASH_START = 2;
inline constexpr uint32_t OV_NANO_TURNRED_START = 20;
inline constexpr uint32_t OV_NANO_COMPLETE_START = 10;
inline constexpr uint32_t OV_NANO_COMPLETE_END = 115;

// The side of the ring tracks' pictures, texels.
inline constexpr uint32_t OV_NANO_TRACK_TEXELS = 128;
// The side of the bomb's picture, texels.
inline constexpr uint32_t OV_NANO_BOMB_TEXELS = 32;

OvUiScreenDesc OvMakeNanoScreenDesc();
