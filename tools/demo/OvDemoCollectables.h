#pragma once
// The demo's collectable card: the card file "Data/Common/Collectables/
// Collectables.ECO" of ten cards (set 0), the collections screen's package and
// act 1's fact and card pop-up package, and a card box beside the player's
// start: its entity holds an item node named after card kDemoCardId (the
// project's, with its "Name") and a trigger volume watching the player's body
// (the image's). The volume's own event, on the player's crossing, sends
// "BASEIN" "TRIGGER" to the instant event under the item (the project's), which
// sends "ADVENTURE_GAME" "ADD_COLLECTABLE" from under the item: walking into the
// box records the card, shows its pop-up and hides the box. A second event of
// the volume calls the mini-game script's kDemoCardFoundFunction, which marks
// the objective's "find the card" step met.
//
// Thread: any. Errors: false with a message.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/demo/OvDemoEpisode.h"
#include "tools/pack/OvUiCollectionsPackages.h"

class OvImageWriter;

inline constexpr const char* kDemoCardFile = "Data/Common/Collectables/Collectables.ECO";
inline constexpr const char* kDemoCollectionsPackage = "Data/Common/VelaTool/Collections/Collections";
inline constexpr const char* kDemoFactsPackage = "Data/Episode_1/VelaTool/Facts/Facts";
inline constexpr const char* kDemoCardBoxName = "Demo_Card_Box";
inline constexpr const char* kDemoCardItemName = "Demo_Card_Item";
inline constexpr const char* kDemoCardVolumeName = "Demo_Card_Volume";
inline constexpr const char* kDemoCardVolumeEventName = "Demo_Card_Volume_Event";
inline constexpr const char* kDemoCardEventName = "Demo_Card_Event";
inline constexpr const char* kDemoCardFoundEventName = "Demo_Card_Found_Event";
inline constexpr const char* kDemoCardId = "Demo_Card_03";
inline constexpr float kDemoCardBoxHalf = 0.2f;
// Beside the player's start, on the floor, where "a" walks it (+x).
inline constexpr float kDemoCardBoxPosition[3] = {kDemoPlayerPosition[0] + 1.2f,
                                                  kDemoFloorHeight + kDemoCardBoxHalf, kDemoPlayerPosition[2]};
inline constexpr float kDemoCardVolumeRadius = 0.8f;
inline constexpr int32_t kDemoCardCount = 10;

// Card i (1-10): "Demo_Card_<ii>", its "DEMO_CARD_<ii>_TITLE" and "_DESC" strings, "demo_card_<ii>.tga".
std::vector<OvCardDesc> OvDemoCards();
// The cards' title and description strings (name, text) as the collections
// package holds them: what the card pop-up and the collections screen show.
std::vector<std::pair<std::string, std::string>> OvDemoCardStrings();
// The volume and its event under the box's entity chunk.
void OvDemoAddCardBox(OvImageWriter& rWriter, int32_t iBoxEntity);
// The project's item node under the box and its event.
std::string OvDemoCardEntries();
// The card file and the two packages under the root.
bool OvDemoWriteCollectables(const std::string& root, std::string& rError);
