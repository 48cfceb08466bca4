#pragma once
// The profile screen's package as the tests and the demo write it: the
// "PROFILES" scene with its three panels (the profile list, the name entry and
// the confirmation), each a group that fades in over "ANIMIN_START" (0) to
// "ANIMIN_END" (OV_PROFILE_MENU_ANIMIN_END); the four rows with their texts
// ("OFF" white, "ON" green for the current profile) and ID-link buttons; the
// round buttons ("OFF" 0, "ON" 5, "LOOP_START" 6, "LOOP_END" 36, "PRESS_START"
// 37, "PRESS_END" 45, "ANIMOUT_START" 46, "ANIMOUT_END" 56, dimmed); the
// highlight bars; the name box ("ANIM_START" 0 white, "ANIM_END"
// OV_PROFILE_MENU_BOX_END red, the taken mark) and the blinking cursor; and the
// confirmations' and labels' texts in the string table.
//
// Thread: any. Errors: as OvUiScreenPackage.
#include <cstdint>

#include "tools/pack/OvUiScreenPackage.h"

inline constexpr uint32_t OV_PROFILE_MENU_ANIMIN_END = 15;
inline constexpr uint32_t OV_PROFILE_MENU_BOX_END = 10;

OvUiScreenDesc OvMakeProfileMenuScreenDesc();
