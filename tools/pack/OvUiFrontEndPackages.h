#pragma once
// The packages of the front end's first screens as the tests and the demo
// write them: the splash ("SPLASH"), the logo background ("LOGO") and the load
// screen ("LOADING") with the four episodes' header strings and pictures.
//
// Frames: the splash runs "ANIM_START" (0) to "ORVPAUSE" (OV_SPLASH_PAUSE_FRAME,
// past the music cue at 212) and on to "ANIM_END" (OV_SPLASH_END_FRAME). The
// logo and the load screen's fade, save animation and save icon run their
// "ANIMIN_START" (0) to "ANIMIN_END" (20) and "LOOP_START" (0) to "LOOP_END" (30).
//
// Thread: any. Errors: as OvUiScreenPackage.
#include <cstdint>

#include "tools/pack/OvUiScreenPackage.h"

inline constexpr uint32_t OV_SPLASH_PAUSE_FRAME = 240, OV_SPLASH_END_FRAME = 300;
inline constexpr uint32_t OV_FRONT_END_ANIMIN_END = 20, OV_FRONT_END_LOOP_END = 30;

OvUiScreenDesc OvMakeSplashScreenDesc();
OvUiScreenDesc OvMakeLogoScreenDesc();
OvUiScreenDesc OvMakeLoadingScreenDesc();
