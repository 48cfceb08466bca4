#pragma once
// The assembly maze's package as the tests and the demo write it: the
// "MINIGAME_VORKAN_AS" scene over a dark backdrop, the maze picture and its
// glow (animated "GLOW_START" 0 to "GLOW_END" 60), the three objects being
// assembled, the success light ("ON_START" 0, dark, to "ON_END" 20), three
// pieces (a group with its picture, 32 x 32), three sockets (48 x 48), the four
// pulse arcs (a group with its inner element and glow, keyed round its ring from
// "LOOP_START" at frame 0 to "LOOP_END" at frame 36, ten degrees a frame), and
// every maze, piece, socket and pulse texture as a small solid texture under
// its name.
//
// Thread: any. Errors: as OvUiScreenPackage.
#include <cstdint>

#include "tools/pack/OvUiScreenPackage.h"

inline constexpr uint32_t OV_ASSEMBLY_FINISH_END = 20;
inline constexpr uint32_t OV_ASSEMBLY_PULSE_END = 36;

OvUiScreenDesc OvMakeAssemblyScreenDesc();
