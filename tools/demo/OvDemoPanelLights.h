#pragma once
// The demo's keypad and lights terminals: the two games' packages in episode
// 1's mini-game folder, and the demo mini-game script's functions that set
// the games up and open them when the player walks into their terminals (the
// keypad with a sequence of three keys, the lights running at a walking pace
// round a window of three positions with a band of two on each side).
//
// Thread: any. Errors: false with a message.
#include <string>

inline constexpr const char* kDemoPanelPackage = "Data/Episode_1/VelaTool/MiniGames/Panel/Panel";
inline constexpr const char* kDemoLightsPackage = "Data/Episode_1/VelaTool/MiniGames/Lights/Lights";
inline constexpr const char* kDemoPanelFunction = "DemoOpenPanel";
inline constexpr const char* kDemoLightsFunction = "DemoOpenLights";
inline constexpr int kDemoPanelKeys = 3;
inline constexpr float kDemoLightsSpeed = 9.0f;   // ring positions per second

// Writes the two packages under the root.
bool OvDemoWritePanelLights(const std::string& root, std::string& rError);
