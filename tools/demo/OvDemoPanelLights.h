#pragma once
// The demo's keypad and lights terminals: the two games' packages in episode
// 1's mini-game folder, and the terminals whose script functions set the games
// up and open them when the player walks in (the keypad with a sequence of
// three keys, the lights running at a walking pace round a win window of three
// positions with a band of two on each side).
//
// Thread: any. Errors: false with a message.
#include <string>

#include "tools/demo/OvDemoMiniGames.h"

inline constexpr const char* kDemoPanelPackage = "Data/Episode_1/VelaTool/MiniGames/Panel/Panel";
inline constexpr const char* kDemoLightsPackage = "Data/Episode_1/VelaTool/MiniGames/Lights/Lights";
inline constexpr const char* kDemoPanelTerminal = "Demo_Terminal_Panel";
inline constexpr const char* kDemoLightsTerminal = "Demo_Terminal_Lights";
inline constexpr int kDemoPanelKeys = 3;
inline constexpr unsigned kDemoLightsWinSize = 3, kDemoLightsSafeSize = 4;
inline constexpr float kDemoLightsSpeed = 9.0f;   // ring positions per second

// Writes the two packages under the root.
bool OvDemoWritePanelLights(const std::string& root, std::string& rError);
// The two terminals, for the demo's list.
OvDemoTerminal OvDemoPanelTerminal();
OvDemoTerminal OvDemoLightsTerminal();
