#pragma once
// The help screen's package description ("HELP"), for the tests and the demo:
// its title, whose intro runs over OV_HELP_TITLE_FRAMES frames so that it passes
// the screen's sound cues, the flashes and the highlight. The pages themselves
// are the overlay's tutorial pop-up, in the Popup package.
//
// Ownership: plain values. Thread: any. Errors: none.
#include <cstdint>

#include "tools/pack/OvUiScreenPackage.h"

inline constexpr uint32_t OV_HELP_TITLE_FRAMES = 72;

OvUiScreenDesc OvMakeHelpScreenDesc();
