#pragma once
// The demo's nano puzzle: its package in the episode's mini-game folder and the
// script function a terminal runs, which takes the game from the mini-game
// manager, prepares it with "Easy" and opens it.
//
// Thread: any. Errors: false with a message.
#include <string>

inline constexpr const char* kDemoNanoPackage = "Data/Episode_1/VelaTool/MiniGames/Nano/Nano";
inline constexpr const char* kDemoNanoFunction = "StartNano";

// The script function that prepares and opens the game.
std::string OvDemoNanoScriptText();
// Its terminal in the room.
struct OvDemoTerminal;
OvDemoTerminal OvDemoNanoTerminal();
// Writes the nano package under the root.
bool OvDemoWriteNano(const std::string& root, std::string& rError);
