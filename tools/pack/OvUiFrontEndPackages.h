#pragma once
// The packages of the front end's screens as the tests and the demo write
// them: the splash ("SPLASH"), the logo background ("LOGO"), the load screen
// ("LOADING") with the four episodes' header strings and pictures, the main
// menu ("MAIN_MENU"), the episode menu ("EPISODE_PROGRESS"), the options hub
// ("OPTIONS"), the audio options ("AUDIO") and the control options ("CONTROLS").
//
// Frames: the splash runs "ANIM_START" (0) to "ORVPAUSE" (OV_SPLASH_PAUSE_FRAME,
// past the music cue at 212) and on to "ANIM_END" (OV_SPLASH_END_FRAME). The
// logo and the load screen's fade, save animation and save icon run their
// "ANIMIN_START" (0) to "ANIMIN_END" (20) and "LOOP_START" (0) to "LOOP_END" (30).
// The menus' titles run "ANIMIN_START" (0) to "ANIMIN_END" (OV_MENU_TITLE_END,
// past the last intro sound cue); the main menu's last option intro runs on to
// OV_MAIN_MENU_LAST_INTRO_END, so the title is done before every intro is; the
// other intros end at OV_FRONT_END_ANIMIN_END. The audio bars' lights run from
// label "0" (frame 0) to "5" (frame 5), one frame a step of 0.2; the control
// options' sensitivity lights have the labels "0" .. "5" at frames 0 .. 5. A
// bar's lights grow from its left end with the level: none at "0", all at "5".
// An on/off drop-down shows its value in its box, as the word and as a tick
// ("<scene>\DD_TICK_OPT<nn>": lit at "ON", empty at "OFF"); its two lines drop
// over the box only while the list is open.
//
// Thread: any. Errors: as OvUiScreenPackage.
#include <cstdint>

#include "tools/pack/OvUiScreenPackage.h"

inline constexpr uint32_t OV_SPLASH_PAUSE_FRAME = 240, OV_SPLASH_END_FRAME = 300;
inline constexpr uint32_t OV_FRONT_END_ANIMIN_END = 20, OV_FRONT_END_LOOP_END = 30;
inline constexpr uint32_t OV_MENU_TITLE_END = 110, OV_MAIN_MENU_LAST_INTRO_END = 130;
// The front end's open lists hang below their head, which stays in view:
// line k's middle stands OV_FRONT_END_LIST_DROP + k x OV_FRONT_END_LIST_PITCH
// layout pixels below the head's middle, one pitch high. On the display
// screen each line has its plate and a panel OV_DISPLAY_LIST_PANEL high from
// the head's foot lies under the first line and reaches past the next row's box.
inline constexpr float OV_FRONT_END_LIST_DROP = 25.5f, OV_FRONT_END_LIST_PITCH = 24.0f;
inline constexpr float OV_DISPLAY_LIST_PANEL = 38.0f;

OvUiScreenDesc OvMakeSplashScreenDesc();
OvUiScreenDesc OvMakeLogoScreenDesc();
OvUiScreenDesc OvMakeLoadingScreenDesc();
OvUiScreenDesc OvMakeMainMenuScreenDesc();
OvUiScreenDesc OvMakeEpisodeMenuScreenDesc();
OvUiScreenDesc OvMakeOptionsScreenDesc();
OvUiScreenDesc OvMakeAudioScreenDesc();
OvUiScreenDesc OvMakeControlsScreenDesc();
OvUiScreenDesc OvMakeDisplayScreenDesc();
