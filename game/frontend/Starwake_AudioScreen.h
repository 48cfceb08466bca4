#pragma once
// Starwake_AudioScreen: front-end screen 9, the audio options reached from the
// options hub. Three volume bars (music, sound effects, voice) each take the
// six values 0, 0.2 .. 1 through a left and a right arrow or five steps, and a
// drop-down, whose list hangs below its box, switches subtitles on or off.
// Every change applies at once: the volumes to the audio manager's user
// volumes 1, 2 and 3, the subtitle choice to the narrative manager; the
// adventure-game manager copies both into the profile when it writes it. Back
// (entry or key) returns to the hub.
//
// Ownership: the menu manager. Thread: main thread. Errors: none; without an
// audio or narrative manager the screen keeps its own values only.
#include <cstdint>

#include "game/frontend/OvFrontEndScreen.h"

inline constexpr char OV_AUDIO_SCREEN_LAYOUT_PATH[] = "Data/Common/VelaTool/Audio/Audio";
inline constexpr int32_t OV_AUDIO_SCREEN_CONTROLS = 25;

class Starwake_AudioScreen : public OvFrontEndScreen
{
public:
    enum Control : int32_t
    {
        MUSIC_DOWN = 0,     // steps 1..5 follow
        MUSIC_UP = 6,
        EFFECTS_DOWN = 7,   // steps 8..12 follow
        EFFECTS_UP = 13,
        VOICE_DOWN = 14,    // steps 15..19 follow
        VOICE_UP = 20,
        DROPDOWN = 21,
        SUBTITLES_ON = 22,
        SUBTITLES_OFF = 23,
        BACK = 24,
    };

    void Init() override;
    // Reads the live volumes and subtitle mode; the drop-down starts closed.
    void Open() override;
    void Activate(int32_t iIndex) override;

    // A bar's lights at its value, and its arrows offered where they lead somewhere.
    void RefreshMusicBar() { RefreshBar(0); }
    void RefreshEffectsBar() { RefreshBar(1); }
    void RefreshVoiceBar() { RefreshBar(2); }
    // iState 0 opens the list; -1 is closed.
    void SetDropDown(int32_t iState);
    void CloseDropDown() override;

    // By bar: music, effects, voice; 0 to 1.
    float m_afVolumes[3] = {};
    int32_t m_iSubtitleMode = 1;   // 1 on, 0 off

protected:
    // The subtitle choice and the three bars.
    void ShowValues() override;
    uint32_t PositionHighlight(int32_t iIndex, bool& rbEntry) const override;

private:
    void RefreshBar(int32_t iBar);
};
