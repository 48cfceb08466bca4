#pragma once
// Starwake_EpisodeMenu: front-end screen 4, the act choice of the episode the
// main menu picked. It offers continue (when a save game exists), the acts the
// current profile has reached (the default profile's record of the run with no
// profile made; a restart asks before it overwrites the saved progress) and
// back. An episode never played, or whose first act has no save, starts act 1
// at once without showing the list. Choosing an act tells the
// front-end script to play "EnterHalcyx", waits for it, and closes towards the
// load screen; the menu manager then starts the episode at that act.
//
// Ownership: the menu manager. Thread: main thread. Errors: none; progress
// values outside 0..4 offer no act.
#include <cstdint>

#include "game/frontend/OvFrontEndScreen.h"

inline constexpr char OV_EPISODE_MENU_LAYOUT_PATH[] = "Data/Common/VelaTool/EpisodeMenu/EpisodeMenu";
inline constexpr int32_t OV_EPISODE_MENU_CONTROLS = 5;

class Starwake_EpisodeMenu : public OvFrontEndScreen
{
public:
    enum Entry : int32_t
    {
        ENTRY_CONTINUE = 0,
        ENTRY_ACT1 = 1,
        ENTRY_ACT2 = 2,
        ENTRY_ACT3 = 3,
        ENTRY_BACK = 4,
    };

    Starwake_EpisodeMenu() : OvFrontEndScreen(4) {}
    // The highlight and the entries' availability, then the base's.
    void Update() override;
    void Init() override;
    void OnActive() override;
    // Closed once the intros are done and the "EnterHalcyx" animation a chosen act waits for has run.
    void OnClosing() override;
    // Offers the entries by the profile's progress and the save game; may start act 1 at once.
    void Open() override;
    // The highlight moves on with the next entry: nothing flashes out.
    void OnDeselect(int32_t) override {}
    void Activate(int32_t iIndex) override;

    // "EnterHalcyx", then closes towards the load screen with the act (0..2, 3 continue).
    void StartAct(int32_t iAct);

    int32_t m_iPosition = 0;      // menu position 1..4 of the episode, written by the menu manager
    int32_t m_iProgress = 0;      // the profile's reached act, 0 when act 1 has no save
    int32_t m_iAct = 0;           // 0..2 acts 1..3, 3 continue
    int32_t m_bConfirmPending = 0;

protected:
    // The episode's title in the header.
    void ShowValues() override;
    // At the hovered entry.
    uint32_t PositionHighlight(int32_t iIndex, bool& rbEntry) const override;
};
