#pragma once
// Starwake_MiniHack: the glyph-matching hack game (kind 5). Seven glyph buttons
// in two rows; glyphs stream along seven lanes towards a target area, and before
// one arrives the player must have selected the button showing the same glyph
// and turned it to the same quarter turn. An unmatched arrival costs a life; the
// game is won when the whole sequence has arrived, and a lost game starts again
// by itself after its fail card.
//
// The screen is the "MINIGAME_VORKAN_HACK" scene of the episode's
// "/VelaTool/MiniGames/Hacking/Hacking" package. Pointer (hover and click) and
// pad (directions and accept) both drive it.
//
// Ownership: one instance, owned by the mini-game manager, reused for every
// game; it owns its sequence. Thread: main thread. Errors: none; a layout
// element that is missing is skipped.
#include <cstdint>
#include <vector>

#include "game/minigames/OvAdventureGame_MiniGameBase.h"

inline constexpr int32_t OV_HACK_KIND = 5;
inline constexpr int32_t OV_HACK_BUTTONS = 7;
inline constexpr int32_t OV_HACK_LANES = 7;
inline constexpr uint32_t OV_HACK_GLYPHS = 11;

// Game sound-bank slots.
inline constexpr int32_t OV_HACK_SOUND_SIGNAL_UP = 24;
inline constexpr int32_t OV_HACK_SOUND_START = 57;
inline constexpr int32_t OV_HACK_SOUND_LOSE = 58;
inline constexpr int32_t OV_HACK_SOUND_MATCH = 59;
inline constexpr int32_t OV_HACK_SOUND_NO_MATCH = 60;
inline constexpr int32_t OV_HACK_SOUND_ROTATE = 61;
inline constexpr int32_t OV_HACK_SOUND_SELECT = 62;
inline constexpr int32_t OV_HACK_SOUND_STREAM = 63;
inline constexpr int32_t OV_HACK_SOUND_SUCCESS = 64;

// The screen's ids, hashed once at start-up in this order.
struct Starwake_MiniHackIds
{
    uint32_t m_uiScene;                    // "MINIGAME_VORKAN_HACK"
    uint32_t m_uiHilitePos;                // "\BTNHILITE_POS"
    uint32_t m_auiPosLabels[8];            // "POS01" .. "POS08"
    uint32_t m_auiGlyphTextures[11];       // "glyph_01.tga" .. "glyph_11.tga"
    uint32_t m_auiGlyphs[11];              // "\GLYPH01" .. "\GLYPH11"
    uint32_t m_auiButtonGlyphs[7];         // "\BTNGLYPH01" .. "\BTNGLYPH07"
    uint32_t m_uiCompletePips;             // "\COMPLETEPIPS"
    uint32_t m_auiPipLabels[20];           // "01_START", "01_END" .. "10_START", "10_END"
    uint32_t m_uiTargetGlyph, m_uiKeyFrame1, m_uiKeyFrame3;
    uint32_t m_uiTargetArea, m_uiWrongStart, m_uiWrongEnd, m_uiCorrectStart, m_uiCorrectEnd;
    uint32_t m_uiLight, m_uiAlarmStart, m_uiLoopStart, m_uiLoopEnd, m_uiWinStart, m_uiWinEnd;
};
const Starwake_MiniHackIds& GetMiniHackIds();

// The press glows of the seven buttons and their labels, hashed by the screen's initialisation.
struct Starwake_MiniHackButtonIds
{
    uint32_t m_auiPressGlows[7];           // "\PRESSGLOW_BTN01" .. "\PRESSGLOW_BTN07"
    uint32_t m_uiPressStart, m_uiPressEnd;
};
const Starwake_MiniHackButtonIds& GetMiniHackButtonIds();

struct Starwake_HackButton
{
    uint32_t m_uiGlyph = 0;      // 0..10
    uint32_t m_uiRotation = 0;   // quarter turns, 0..3
};

struct Starwake_HackLane
{
    uint32_t m_uiGlyph = 0;
    uint32_t m_uiElementId = 0;  // the lane's glyph element
    uint32_t m_uiRotation = 0;
    float m_fProgress = 0.0f;    // 0 at the start of the lane, 1 at the target
    float m_fSpeed = 0.005f;     // progress per second
    uint32_t m_bActive = 0;
    // The glyph stands at the target, drawn there this frame; it is judged in
    // the next, so the player sees it arrive before it counts.
    uint32_t m_bAtTarget = 0;
};

class Starwake_MiniHack : public OvAdventureGame_MiniGameBase
{
public:
    Starwake_MiniHack() = default;
    ~Starwake_MiniHack() override = default;

    // The base update, then the lanes' glyph positions and the pips. Only a
    // glyph in flight shows: an empty lane, and every lane once the game is
    // over, draws nothing.
    void Update() override;
    // Layout path and scene, the seven button controls, the lanes' elements.
    void Init() override;
    // Waits for the layout, puts the button glyphs up, then play.
    void UpdateStarting() override;
    void UpdatePlaying() override;
    // The pips fill after a win, drain after a loss, then the result.
    void UpdateFinishing() override;
    // The card; a failure starts a new game, a success or an abort stops.
    void UpdateResult() override;
    void Fail() override;
    void Succeed() override;
    // The highlight frame over button i; -1 hides it.
    void OnSelect(int32_t iIndex) override;
    // A press of button i: selects it, or turns it when it is the selected one.
    void OnActivate(int32_t iIndex) override;
    // A new game: lanes, buttons, sequence and lives reset, modal input.
    void Start() override;
    void Stop() override;
    void HandleInput() override;

    // Script accessors.
    int32_t GetNumLives() { return m_iLives; }
    void SetNumLives(int32_t i) { m_iLives = i; }
    int32_t GetNumGlyphs() { return m_iSequenceLength; }
    void SetNumGlyphs(int32_t i) { m_iSequenceLength = i; }
    float GetMinDelay() { return m_fLastInterval; }
    void SetMinDelay(float f) { m_fLastInterval = f; }
    float GetMaxDelay() { return m_fFirstInterval; }
    void SetMaxDelay(float f) { m_fFirstInterval = f; }
    float GetGlyphSpeed() { return m_fGlyphSpeed; }
    void SetGlyphSpeed(float f) { m_fGlyphSpeed = f; }

    Starwake_HackButton m_aButtons[OV_HACK_BUTTONS];
    Starwake_HackLane m_aLanes[OV_HACK_LANES];
    int32_t m_iLives = 1;
    int32_t m_iSpawned = 0;             // entries sent so far
    int32_t m_iSelected = -1;           // selected button, -1 none
    int32_t m_iSequenceLength = 4;      // glyphs per game (script)
    float m_fGlyphSpeed = 0.125f;       // lane progress per second
    float m_fSpawnTimer = 0.0f;         // seconds to the next glyph
    float m_fSpawnInterval = 0.0f;      // seconds
    float m_fFirstInterval = 8.0f;      // seconds
    float m_fLastInterval = 2.0f;       // seconds
    float m_fProgress = 0.0f;           // percent
    float m_fShownProgress = 0.0f;      // percent at the previous pip update
    int32_t m_iPipLabel = 0;            // 0..19
    std::vector<uint32_t> m_Sequence;   // button index of each entry, built at Start

private:
    // Fail and Succeed: the sound, the light's segment, the lanes back to their start, the outro.
    void End(int32_t iResult, int32_t iSound, uint32_t uiLightFrom, uint32_t uiLightTo);
    void Judge(Starwake_HackLane& rLane);
    // Sends entry n down lane n mod 7; false when every built entry is out.
    void Spawn();
    void UpdateProgress();
    void UpdatePips();
    void BuildSequence();
    void SetElementRotation(uint32_t uiElement, uint32_t uiQuarterTurns);
    void PlayOnce(uint32_t uiObject, uint32_t uiFrom, uint32_t uiTo);
    bool IsDone(uint32_t uiObject) const;
    void HandlePad();
};
