#pragma once
// The collections screen's package ("COLLECTIONS"), the fact and card pop-up's
// package ("COLLECTS") and the card file as the tests and the demo write them.
//
// The collections scene: the background fades in over "INGAME_ANIMIN_START"
// (0) to "INGAME_ANIMIN_END" (OV_COLLECTIONS_BACKGROUND_END); the opening
// elements play "ANIMIN_START" (OV_COLLECTIONS_FLASH_START) to "ANIMIN_END"
// (OV_COLLECTIONS_FLASH_END), a range that holds every flash cue; the five tabs
// and the back button hold "UNSELECTED" 0 and "SELECTED" 5; the focus frame has
// its "HILITE" and "HILITELOOP" labels and the focus places one label per
// control; "CARD_MOVE" runs "ANIM_START" 0 to "ANIM_END" 8 and "CARD_SWAP"
// "01_ANIM_START" 0 to "01_SWAP" 8; eight card places with reflections and NEW
// markers; the set names and each card's strings and picture, and
// "card_back.tga".
//
// The pop-up scene: the frame group "COLLECT_POPUP" ("ANIMIN_START" 0 to
// "ANIMIN_END" OV_FACTS_POPUP_END) holding a backdrop, the fact and card
// panels and two buttons with "OFF", "ON", "LOOP_START", "LOOP_END",
// "PRESS_START" and "PRESS_END"; the string "EMPTY" and the fact strings given.
//
// Lower priorities draw over higher ones: the backgrounds stand behind.
//
// Thread: any. Errors: as OvUiScreenPackage.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/pack/OvUiInventoryPackage.h"
#include "tools/pack/OvUiScreenPackage.h"

inline constexpr uint32_t OV_COLLECTIONS_BACKGROUND_END = 10;
inline constexpr uint32_t OV_COLLECTIONS_FLASH_START = 40;
inline constexpr uint32_t OV_COLLECTIONS_FLASH_END = 110;
inline constexpr uint32_t OV_FACTS_POPUP_END = 10;

// A card of the card file: its identifier, its title and description strings
// and its picture, the shape of an item of an item table.
using OvCardDesc = OvInventoryItemDesc;

// The card strings (their names as text) and pictures (solid textures) join
// the package.
OvUiScreenDesc OvMakeCollectionsScreenDesc(const std::vector<OvCardDesc>& cards = {});
// Facts: string name and text pairs the pop-up may show.
OvUiScreenDesc OvMakeFactsScreenDesc(const std::vector<std::pair<std::string, std::string>>& facts = {});
// The ".ECO" text of the card file.
std::string OvMakeCardFileText(const std::vector<OvCardDesc>& cards);
