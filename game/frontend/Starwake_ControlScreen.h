#pragma once
// Starwake_ControlScreen: front-end screen 7, the control options reached from
// the options hub. It shows the keyboard and mouse layout as seven fixed
// descriptions and offers inverted vertical and horizontal mouse axes and
// tutorials (drop-downs, on or off, whose open lists hang below their box,
// which keeps the value in force) and the mouse sensitivity (a bar of 0..5).
// Every change is written at once into the live options: the mouse settings
// into the adventure-game manager, the tutorial switch into the overlay
// manager (with its manual-control flag, so scripts no longer switch it off).
// Back (entry or key) returns to the hub.
//
// Ownership: the menu manager. Thread: main thread. Errors: none; without a
// game or overlay manager the screen keeps its own values only.
#include <cstdint>

#include "game/frontend/OvFrontEndScreen.h"

inline constexpr char OV_CONTROL_SCREEN_LAYOUT_PATH[] = "Data/Common/VelaTool/Controls/Controls";
inline constexpr int32_t OV_CONTROL_SCREEN_CONTROLS = 17;

class Starwake_ControlScreen : public OvFrontEndScreen
{
public:
    enum Control : int32_t
    {
        INVERT_Y_LIST = 0,
        INVERT_Y_ON = 1,
        INVERT_Y_OFF = 2,
        INVERT_X_LIST = 3,
        INVERT_X_ON = 4,
        INVERT_X_OFF = 5,
        SENSITIVITY_DOWN = 6,   // steps 7..11 follow
        SENSITIVITY_UP = 12,
        TUTORIALS_LIST = 13,
        TUTORIALS_ON = 14,
        TUTORIALS_OFF = 15,
        BACK = 16,
    };

    void Init() override;
    // Copies the live options; every list starts closed.
    void Open() override;
    void Activate(int32_t iIndex) override;

    // The three shown choices, then the bar.
    void RefreshLabels();
    // The bar's lights at the value, and its arrows offered where they lead somewhere.
    void RefreshSensitivityBar();
    // 0 invert Y, 1 invert X (its list covers the bar's arrows), 2 tutorials.
    void SetDropDown(int32_t iList);
    void CloseDropDown() override;

    int32_t m_bInvertX = 0;
    int32_t m_bInvertY = 0;
    int32_t m_bTutorials = 1;
    int32_t m_iSensitivity = 0;   // 0..5

protected:
    // The seven descriptions, then the labels.
    void ShowValues() override;
    uint32_t PositionHighlight(int32_t iIndex, bool& rbEntry) const override;

private:
    void SetBarArrows();
};
