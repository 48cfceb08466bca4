#pragma once
// The demo's assembly maze: its package under episode 1's data folder, with
// maze 0 drawn over the maze picture ("MAZE0_LINES", the picture
// "assembly_maze0_lines.tga", a texel a layout pixel from OV_DEMO_MAZE_LEFT,
// OV_DEMO_MAZE_TOP): its solid ring sections and its walls as solid lines of
// two colours, its open sections as rows of green dots, so the maze the demo's
// script starts and its way out can be read and solved with the mouse.
//
// Thread: any. Errors: false with a message.
#include <cstdint>
#include <string>

inline constexpr const char* kDemoAssemblyPackage = "Data/Episode_1/VelaTool/MiniGames/Assembly/Assembly";

inline constexpr float OV_DEMO_MAZE_LEFT = 384.0f, OV_DEMO_MAZE_TOP = 104.0f;
inline constexpr uint32_t OV_DEMO_MAZE_SOLID = 0xFFB8D0F0u, OV_DEMO_MAZE_WALL = 0xFFF0D8B0u,
                          OV_DEMO_MAZE_OPEN = 0xFF40E060u;

struct OvUiScreenDesc;
// The package as written: the assembly screen with the maze's lines and the tray.
OvUiScreenDesc OvDemoAssemblyScreenDesc();
bool OvDemoWriteAssembly(const std::string& root, std::string& rError);
