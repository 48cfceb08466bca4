#pragma once
// Starwake_SplashScreen: front-end screen 1, the first after start-up. It plays
// the splash in two halves; in the pause between them it loads the front-end
// workspace (the scene behind the menus), the game sound bank, the profiles and
// the shader cache, and at the lowest graphics quality switches the scene's
// mirror output off. It reads no input and always goes on to the profiles.
//
// Ownership: the menu manager owns it; the application holds the front-end
// workspace. Thread: main thread. Errors: a workspace load that yields nothing
// is tried again next frame; a missing mirror node is skipped.
#include <cstdint>

#include "game/frontend/OvAdventureGame_MenuBase.h"

inline constexpr char OV_SPLASH_LAYOUT_PATH[] = "Data/Common/VelaTool/SplashScreen/SplashScreen";
inline constexpr char OV_FRONT_END_WORKSPACE[] = "Data/Common/WorkSpace/Cutscene_FE_01.Rur";
inline constexpr char OV_MIRROR_OUTPUT_NODE[] = "OV_ENTITY_mirror_output:0";
// The splash frame past which the menu music starts.
inline constexpr uint32_t OV_SPLASH_MUSIC_FRAME = 212;

class Starwake_SplashScreen : public OvAdventureGame_MenuBase
{
public:
    Starwake_SplashScreen() : OvAdventureGame_MenuBase(1) {}
    void Init() override;
    void OnOpening() override;
    // The first half with the music cue, the loads in the pause, the second half.
    void OnActive() override;
    void OnClosing() override { m_iState = STATE_CLOSED; }
    void OnClosed() override;
    void OnQuitting() override;
    void Open() override;
    void Close() override;
    void HandleInput() override {}

    int32_t m_iUnused0 = 0;
    int32_t m_iUnused1 = 1;
    int32_t m_bFinished = 0;   // the second half has been started
};
