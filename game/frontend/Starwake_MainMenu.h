#pragma once
// Starwake_MainMenu: front-end screen 3, between the profile choice and the
// episode menu. It offers the four episodes (playable when installed,
// downloadable when released, else coming soon), the options hub, the help
// screen and quit. While it is up the front-end scene's "Startup_Script" is
// told to play "ExitHalcyx" whenever it is idle; quitting tells it to play
// "EnterHalcyx" and waits for that animation before the game stops. A
// confirmed download quits with a request for the episode's page.
//
// Ownership: the menu manager. Thread: main thread. Errors: none; a missing
// script node is skipped, and the episode states are read at each opening.
#include <array>
#include <cstdint>

#include "game/frontend/OvAdventureGame_MenuBase.h"

inline constexpr char OV_MAIN_MENU_LAYOUT_PATH[] = "Data/Common/VelaTool/MainMenu/MainMenu";
inline constexpr int32_t OV_MAIN_MENU_CONTROLS = 7;

class Starwake_MainMenu : public OvAdventureGame_MenuBase
{
public:
    enum EpisodeState : int32_t
    {
        EPISODE_CHECKING = 0,
        EPISODE_UNAVAILABLE = 1,
        EPISODE_DOWNLOAD = 2,
        EPISODE_AVAILABLE = 4,
    };
    enum Prompt : int32_t
    {
        PROMPT_NONE = 0,
        PROMPT_QUIT = 1,
        PROMPT_DOWNLOAD = 2,
    };

    Starwake_MainMenu() : OvAdventureGame_MenuBase(3) {}

    // The episode options' state animations and enabling and the highlight,
    // then the base's.
    void Update() override;
    void Init() override;
    void OnOpening() override;
    void OnActive() override;
    void OnClosing() override;
    void OnClosed() override;
    void OnQuitting() override;
    void Open() override;
    // The intros snap to their start and count as finished.
    void Close() override;
    // "EnterHalcyx" on the front-end script, then the base's.
    void Quit() override;
    void OnSelect(int32_t iIndex) override;
    void Activate(int32_t iIndex) override;
    void HandleInput() override;

    std::array<int32_t, 4> m_aiEpisodeStates{};   // by episode option 0..3
    int32_t m_iPrompt = PROMPT_NONE;
    int32_t m_iChosenEpisode = 0;                 // menu position 1..4 of a chosen installed episode
    int32_t m_iPendingDownload = 0;               // option 0..3 whose page was asked for

private:
    void ComputeEpisodeStates();
    void AskToQuit();
};
