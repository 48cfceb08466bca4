#pragma once
// The item wheel's package and the acts' item tables as the tests and the demo
// write them. The package holds the "INVENTORY" scene (or "INVENTORY_KESRA"):
// the fader and the wheel fade in over "ANIMIN_START" (0, transparent) to
// "ANIMIN_END" (OV_INVENTORY_ANIMIN_END); the wheel's idle group loops
// "LOOP_START" (0) to "LOOP_END" (30); each slot highlight has "OFF" 0, "ON" 5,
// "LOOP_START" 10, "LOOP_END" 20, "PRESS_START" 30 and "PRESS_END" 40; four
// icon quads, the name and description texts, the string "NOITEMSELECTED" and
// the texture "inv_item_none.tga". An item table is an ".ECO" text of kind
// "Inventory".
//
// Thread: any. Errors: as OvUiScreenPackage.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pack/OvUiScreenPackage.h"

inline constexpr uint32_t OV_INVENTORY_ANIMIN_END = 10;
inline constexpr uint32_t OV_INVENTORY_PRESS_END = 40;

// One item of a table: its ID, its name and description strings and its icon.
struct OvInventoryItemDesc
{
    std::string m_Id;
    std::string m_Title;        // string name
    std::string m_Description;  // string name
    std::string m_Image;        // texture name
};

// bKesra: the companion's scene. Each item's strings (their own names as text)
// and icon (a solid texture) join the package.
OvUiScreenDesc OvMakeInventoryScreenDesc(bool bKesra, const std::vector<OvInventoryItemDesc>& items = {});
// The ".ECO" text of an item table (or, with kind "Collectables", the card file).
std::string OvMakeItemTableText(const std::vector<OvInventoryItemDesc>& items, const char* pcKind = "Inventory");
