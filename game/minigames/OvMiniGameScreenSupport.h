#pragma once
// What the puzzle screens share beyond their base: where a game's layout
// package lives (the current episode's data folder, episode 1 while no episode
// is current, followed by the game's own sub-path), the overlay's pointer
// shape, and playing an element once between two labels.
//
// Thread: main thread. Errors: none; without an overlay manager the cursor is
// left alone, and missing elements are skipped by the scene manager.
#include <cstdint>
#include <string>

// pcSubPath: "/VelaTool/MiniGames/Panel/Panel" and the like.
std::string OvMiniGameLayoutPath(const char* pcSubPath);
// The overlay's cursor: the hand, or the arrow.
void OvMiniGameSetCursor(bool bHand);
// The element plays from one label to the other once, not eased, with its children.
void OvMiniGamePlayOnce(uint32_t uiId, uint32_t uiFrom, uint32_t uiTo);
