#pragma once
// What the beacon and hack screens share of their surroundings: the episode
// folder, the UI's scene manager, this frame's time, the overlay's pointer
// cursor and the first mouse.
//
// Thread: main thread. Errors: none; without a clock the frame time is 0, and
// without an overlay manager the cursor stays as it is.
#include <cstdint>
#include <string>

class OvAdventureGame_MiniGameBase;
class OvInputDevice;
class SceneManager;

namespace minigame
{
SceneManager& Scenes();
// Seconds of this frame for the games: they run on while they hold the game
// clock, as every covering screen does (the clock's screen frame time).
float FrameTime();
// 1 the hand, otherwise the arrow.
void SetCursor(int32_t iMode);
// The first mouse of the input manager, or null.
OvInputDevice* FirstMouse();
// The current episode's data folder ("Data/Episode_1"); "" without the game manager.
std::string EpisodeFolder();
// The pointer in layout pixels (1280 x 720); (0, 0) without a mouse.
void PointerInLayout(float& rfX, float& rfY);
}  // namespace minigame
