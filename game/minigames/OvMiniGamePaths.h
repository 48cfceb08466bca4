#pragma once
// Where a puzzle game's layout package lives: the current episode's data folder
// (episode 1 while no episode is current, so the front end and tests find the
// first episode's packages) followed by the game's own sub-path.
//
// Thread: main thread. Errors: none.
#include <string>

// pcSubPath: "/VelaTool/MiniGames/Panel/Panel" and the like.
std::string OvMiniGameLayoutPath(const char* pcSubPath);
