#pragma once
// Starwake_DisplayScreen: front-end screen 8, the display options reached from
// the options hub. A scrolling list of four lines offers the window manager's
// display modes ("W x H"), a second list the four graphics-quality levels, and
// a defaults entry restores the default quality. An open list hangs below its
// head, which keeps showing the value chosen. Every choice is written to the
// settings file at once (the application's SaveSettings, which replaces the
// file whole) but takes effect at the next start, so leaving after a change,
// by the back entry or the back key, shows the restart notice; a list opened
// and closed, or a size or quality chosen again as it was, changes nothing
// and asks for nothing. The brightness and contrast bars (levels 0..5, 3 the
// unchanged picture) are moved by their arrows and steps and handed to the
// window manager, which draws them over the whole window from the next frame
// on, so they ask for no restart; they hold for the run and are not saved. Two
// more drop-downs of the layout are shown held at "OFF"; they have no hit
// areas.
//
// Ownership: the menu manager. The mode list is copied from the window manager
// at every Open, so a later rebuild of its list never leaves the screen reading
// a stale record. Thread: main thread. Errors: none; without a window manager
// the list is empty and the quality stays as read.
#include <cstdint>
#include <vector>

#include "core/OvString.h"
#include "game/frontend/OvFrontEndScreen.h"
#include "game/hud/OvStringGenerator.h"
#include "render/gl/OvPictureLevels.h"

class OvWindowManagerBase;

inline constexpr char OV_DISPLAY_SCREEN_LAYOUT_PATH[] = "Data/Common/VelaTool/Display/Display";
inline constexpr int32_t OV_DISPLAY_SCREEN_CONTROLS = 44;
// Lines of the resolution list shown at once.
inline constexpr int32_t OV_DISPLAY_LIST_LINES = 4;
// The brightness and contrast bars' level at start, of 0..5.
inline constexpr int32_t OV_DISPLAY_BAR_START = OV_PICTURE_LEVEL_NEUTRAL;

class Starwake_DisplayScreen : public OvFrontEndScreen
{
public:
    enum Control : int32_t
    {
        RESOLUTION_LIST = 0,
        SCROLL_UP = 1,     // the list's first line goes one mode back
        SCROLL_DOWN = 2,   // and one mode on
        RESOLUTION_LINE = 3,   // lines 3..6
        BAR2_LEFT = 7,     // brightness: steps 8..12, right arrow 13
        BAR3_LEFT = 14,    // contrast: steps 15..19, right arrow 20
        QUALITY_LIST = 21,
        QUALITY_LINE = 24,   // lines 24..27: "LOW" .. "VERY_HIGH"
        CHOICE5_LIST = 28,   // arrows 29, 30, lines 31..34; no hit areas
        CHOICE6_LIST = 35,   // arrows 36, 37, lines 38..41; no hit areas
        DEFAULTS = 42,
        BACK = 43,
    };

    Starwake_DisplayScreen();
    ~Starwake_DisplayScreen() override;

    void Init() override;
    // Reads the modes and the settings again; every list starts closed and
    // scrolled to the top.
    void Open() override;
    // The screen's; the lists' highlights hide too.
    void Close() override;
    void Activate(int32_t iIndex) override;
    // Back, by key or entry: any list closes, and after a change the restart
    // notice comes up.
    void Leave() override;

    // The window manager's modes, its current mode (0 when outside the list)
    // its pending quality and its picture levels; the first inoperable drop-down
    // back to "OFF".
    void LoadDisplaySettings();
    // The selected mode, both bars and the three shown choices.
    void RefreshLabels();
    // The four lines from the first visible mode, and the scroll controls
    // offered where they lead somewhere.
    void RefreshResolutionList();
    // 0 resolutions, 1 quality, 2 and 3 the inoperable lists.
    void SetDropDown(int32_t iList);
    void CloseDropDown() override;
    void RefreshBar2() { RefreshBar(0); }
    void RefreshBar3() { RefreshBar(1); }

    struct Mode
    {
        uint32_t m_uiWidth = 0, m_uiHeight = 0;
        OvString m_Label;   // "W x H"
    };
    std::vector<Mode> m_Modes;
    int32_t m_iSelectedResolution = 0;   // into m_Modes
    // Brightness and contrast, 0..5, read from the window manager at Open.
    int32_t m_aiBars[2] = {OV_DISPLAY_BAR_START, OV_DISPLAY_BAR_START};
    int32_t m_iGraphicsQuality = 0;      // 0..3
    int32_t m_aiChoices[2] = {};         // drop-downs 2 and 3, 0..4
    int32_t m_iFirstVisible = 0;         // the mode shown in the first line
    // 1 once a size or quality is chosen that differs from the one the game
    // runs at: only then does leaving ask for a restart.
    int32_t m_bChangesMade = 0;
    int32_t m_iRunningResolution = 0;    // the size and quality the game runs at
    int32_t m_iRunningQuality = 0;

protected:
    // The labels.
    void ShowValues() override;
    // Defaults and back are the entries.
    uint32_t PositionHighlight(int32_t iIndex, bool& rbEntry) const override;

private:
    void RefreshBar(int32_t iBar);
    // The selected mode's label, live in the shown-choice text.
    void ShowSelectedResolution();
    void SaveSettings();
    // m_bChangesMade from what is chosen now against what runs.
    void NoteChanges();

    OvStringGenerator m_SelectedText;
    OvStringGenerator m_aLineTexts[OV_DISPLAY_LIST_LINES];
};
