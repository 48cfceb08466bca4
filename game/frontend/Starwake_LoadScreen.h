#pragma once
// Starwake_LoadScreen: front-end screen 5, shown while the adventure-game
// manager loads an act. It names the episode and shows its picture, plays the
// loading sound, and at its opening takes the front end's scene down (the
// application lets the workspace go, the scripts are collected, the default
// camera becomes the player view). It closes once its fade-in has ended and the
// adventure-game manager has finished applying saved data.
//
// Ownership: the menu manager. Thread: main thread. Errors: none; an episode
// outside 0..4 keeps the layout's own texts and picture.
#include <cstdint>

#include "game/frontend/OvAdventureGame_MenuBase.h"

inline constexpr char OV_LOADING_LAYOUT_PATH[] = "Data/Common/VelaTool/Loading/Loading";
inline constexpr char OV_DEFAULT_CAMERA_NODE[] = "OvDefaultCamera";

class Starwake_LoadScreen : public OvAdventureGame_MenuBase
{
public:
    Starwake_LoadScreen() : OvAdventureGame_MenuBase(5) {}
    // The base's, then the save icon's loop.
    void Update() override;
    void Init() override;
    void OnOpening() override;
    void OnActive() override;
    void OnClosing() override;
    void OnClosed() override;
    void Open() override;
    void Close() override;
    void HandleInput() override {}

    int32_t m_iEpisode = -1;   // data-folder number of the episode being loaded
};
