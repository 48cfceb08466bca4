#pragma once
// Starwake_OptionMenu: front-end screen 6, the options hub. Five entries lead
// to the control, display and audio options (screens 7, 8, 9), to the profile
// screen (2, told it was opened from here so it offers deletion and back) and
// back to the main menu (3). The title's intro ticks a sound at fixed frames,
// and input waits until the title has finished.
//
// Ownership: the menu manager. Thread: main thread. Errors: none; a missing
// element is skipped.
#include <cstdint>

#include "game/frontend/OvFrontEndScreen.h"

inline constexpr char OV_OPTION_MENU_LAYOUT_PATH[] = "Data/Common/VelaTool/Options/Options";
inline constexpr int32_t OV_OPTION_MENU_CONTROLS = 5;

class Starwake_OptionMenu : public OvFrontEndScreen
{
public:
    enum Entry : int32_t
    {
        ENTRY_CONTROLS = 0,
        ENTRY_DISPLAY = 1,
        ENTRY_AUDIO = 2,
        ENTRY_PROFILES = 3,
        ENTRY_BACK = 4,
    };

    Starwake_OptionMenu() : OvFrontEndScreen(6) {}

    // The highlight follows the hovered entry once every intro is done, else it
    // rests hidden at "KEYFRAME_0"; then the base's.
    void Update() override;
    void Init() override;
    void OnActive() override;
    // The entry left plays its loop out.
    void OnDeselect(int32_t iIndex) override;
    void Activate(int32_t iIndex) override;

    int32_t m_iUnused = 0;

protected:
    // At the hovered entry.
    uint32_t PositionHighlight(int32_t iIndex, bool& rbEntry) const override;
};
