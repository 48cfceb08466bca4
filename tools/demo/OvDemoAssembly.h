#pragma once
// The demo's assembly maze: its package under episode 1's data folder, with
// maze 0 drawn over the maze picture as rows of small dots (its solid ring
// sections and its walls), so the maze the demo's script starts can be seen
// and solved with the mouse.
//
// Thread: any. Errors: false with a message.
#include <string>

inline constexpr const char* kDemoAssemblyPackage = "Data/Episode_1/VelaTool/MiniGames/Assembly/Assembly";

bool OvDemoWriteAssembly(const std::string& root, std::string& rError);
