#pragma once
// The demo's beacon and hack mini-games: their two UI packages in the episode's
// mini-game folder, and the terminals' script functions (the beacon with a wave
// the script draws with "GenerateNewWave", the hack with four glyphs).
//
// Thread: any. Errors: false with a message.
#include <string>

inline constexpr const char* kDemoBeaconPackage = "Data/Episode_1/VelaTool/MiniGames/Beacon/Beacon";
inline constexpr const char* kDemoHackPackage = "Data/Episode_1/VelaTool/MiniGames/Hacking/Hacking";
inline constexpr int kDemoHackGlyphs = 4;

// The terminals' functions, "StartBeacon" and "StartHack".
std::string OvDemoBeaconScriptText();
std::string OvDemoHackScriptText();
// Writes the two packages under the root.
bool OvDemoWriteBeaconHackPackages(const std::string& root, std::string& rError);
