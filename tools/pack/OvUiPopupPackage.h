#pragma once
// The overlay screen's package as the tests and the demo write it: the
// "POPUP" scene with the generic and tutorial pop-ups (frames, texts, buttons),
// the objective notice, the save icon, the full-screen fade, the letterbox
// bars, the title card, the cursor and the vehicle buttons, and the label texts
// in the string table.
//
// Frames: pop-up frames, the notice and the save icon fade in over
// "ANIMIN_START" (0, transparent) to "ANIMIN_END" (10). The fade is clear at
// "ANIM_END" (frame 0) and dark at "ANIM_START" (20); the bars are out at
// "ANIM_START" (0) and in at "ANIM_END" (20); so the scene starts clear. The
// title card runs "ANIM_START" (1) to "ANIM_END" (OV_POPUP_TITLE_END) from a
// transparent "KEYFRAME_0". Buttons: "OFF" 0, "ON" 5, "LOOP_START" 10,
// "LOOP_END" 20, "PRESS_START" 30, "PRESS_END" 40.
//
// Thread: any. Errors: as OvUiScreenPackage.
#include <cstdint>

#include "tools/pack/OvUiScreenPackage.h"

inline constexpr uint32_t OV_POPUP_ANIMIN_END = 10;
inline constexpr uint32_t OV_POPUP_FADE_DARK = 20, OV_POPUP_FADE_CLEAR = 0;
inline constexpr uint32_t OV_POPUP_BARS_IN = 20, OV_POPUP_BARS_OUT = 0;
inline constexpr uint32_t OV_POPUP_TITLE_END = 120;
inline constexpr uint32_t OV_POPUP_PRESS_END = 40;
// Letterbox bar height, layout pixels.
inline constexpr float OV_POPUP_BAR_HEIGHT = 90.0f;

OvUiScreenDesc OvMakePopupScreenDesc();
