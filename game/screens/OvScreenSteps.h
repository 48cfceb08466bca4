#pragma once
// The small steps the pause and collections screens share: their scene's
// labels, the modal list, the HUD, the subtitles and the frame time.
//
// Thread: main thread. Errors: none; a missing manager makes a step do nothing
// (the frame time reads 0).
#include <cstdint>

class SceneManager;

namespace OvScreenSteps
{
SceneManager& Scenes();
// Plays the element's labels from uiFrom to uiTo.
void Play(uint32_t uiElement, uint32_t uiFrom, uint32_t uiTo, int32_t iEase = 0, bool bChildren = true);
// Puts the element on one label.
void Jump(uint32_t uiElement, uint32_t uiLabel);
bool Done(uint32_t uiElement);
// Adds the screen to (or takes it off) the adventure game's modal list.
void SetModal(void* pScreen, bool bAdd);
void ShowHud(const void* pScreen, bool bShow);
void HideSubtitles(const void* pScreen, bool bHide);
// The clock's raw frame time in seconds: the screens animate while the game is paused.
float FrameTime();
}  // namespace OvScreenSteps
