#pragma once
// The subtitle and dialogue-choice packages and the speech-id table as the tests
// and the demo write them.
//
// Subtitles: the "SUBS_TXT" scene, a panel group "SUBS_TXT\TEXTSTRING" that
// fades in over "ANIM_START" (0, transparent) to "ANIM_END"
// (OV_SUBS_ANIM_END) at the place (0, 0), holding a dark backing quad and the
// text "SUBS_TXT\STRING" (string "NULL", a space) low in the picture.
// Dialogue: the "DIALOGUE" scene, per button k (1-4) an animation group
// "DIALOGUE\BTN0k_ANIM" ("ANIMIN_START" 0 transparent, "ANIMIN_END"
// OV_DIALOGUE_ANIMIN_END) holding the button group "DIALOGUE\BTN0k_BTN" ("OFF"
// 0, "ON" 5, "LOOP_START" 10, "LOOP_END" 20, "PRESS_START" 30, "PRESS_END" 40)
// with its quad at the button's rectangle and its text
// "DIALOGUE\TXTSTRING_BTN0k"; the strings given join the package.
// Speech ids: an XML text whose children, named by the id's digits, hold
// "speaker::subtitle".
//
// Thread: any. Errors: as OvUiScreenPackage.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/pack/OvUiScreenPackage.h"

inline constexpr uint32_t OV_SUBS_ANIM_END = 10;
inline constexpr uint32_t OV_DIALOGUE_ANIMIN_END = 10;
inline constexpr uint32_t OV_DIALOGUE_PRESS_END = 40;
// The subtitle text's top left, layout pixels.
inline constexpr float OV_SUBS_TEXT_X = 250.0f;
inline constexpr float OV_SUBS_TEXT_Y = 640.0f;

OvUiScreenDesc OvMakeNarrativeScreenDesc();
// strings: name, text pairs the buttons may show.
OvUiScreenDesc OvMakeDialogueScreenDesc(const std::vector<std::pair<std::string, std::string>>& strings = {});
// entries: speech id, "speaker::subtitle".
std::string OvMakeSpeechIdTableText(const std::vector<std::pair<uint32_t, std::string>>& entries);
