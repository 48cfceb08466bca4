#pragma once
// OvAdventureGame_NarrativeDisplay: the subtitle screen. One text element
// ("SUBS_TXT\STRING") inside a panel ("SUBS_TXT\TEXTSTRING") that plays
// "ANIM_START" to "ANIM_END" coming in and back going out. It draws the
// narrative manager's current line in the line's colour; the manager decides
// which line is current, runs the update and hides the scene for other screens.
//
// Ownership: embedded in the narrative manager; the current line points into
// the manager's ring, which outlives it. Thread: main thread. Errors: none;
// before the package has loaded every element operation does nothing.
#include <cstdint>

#include "game/hud/OvStringGenerator.h"
#include "ui/OvAdventureGame_VelaBase.h"

struct OvSubtitleLine;

class OvAdventureGame_NarrativeDisplay : public OvAdventureGame_VelaBase
{
public:
    OvAdventureGame_NarrativeDisplay() = default;
    ~OvAdventureGame_NarrativeDisplay() override;

    // Base update, then the current line's shown text and colour.
    void Update() override;
    // From episode 1 on: the episode's "/VelaTool/Narrative/Narrative", scene "SUBS_TXT".
    void Init() override;
    // Forgets the layout path and unloads.
    void Shutdown() override;
    void EnsureInit()
    {
        if (!m_bInitialised)
            Init();
    }

    // In: the panel shows and plays in (once), together with its text: while
    // the current line has nothing to show yet (or the package has not loaded),
    // the update that gives it its text brings the panel in. Out: the text
    // empties, a panel that came in plays out and the current line is dropped.
    void ShowSubtitleBox(bool bShow);
    // Stores (x, y) (units of the scene's size) in the panel's "ANIM_START" and
    // "ANIM_END" keys; a shown panel re-seeks to its end place.
    void SetSubtitlesPosition(float fX, float fY);

    OvSubtitleLine* m_pCurrentLine = nullptr;
    OvStringGenerator m_Text;
    bool m_bBoxShown = false;
    bool m_bPanelIn = false;   // the panel's in-animation has been played

private:
    void BringPanelIn();
};

// The element and label ids the screen and its tests use.
extern const uint32_t OV_SUBS_SCENE_ID;      // "SUBS_TXT"
extern const uint32_t OV_SUBS_STRING_ID;     // "SUBS_TXT\STRING"
extern const uint32_t OV_SUBS_PANEL_ID;      // "SUBS_TXT\TEXTSTRING"
