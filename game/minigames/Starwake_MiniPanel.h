#pragma once
// Starwake_MiniPanel: the keypad puzzle (kind 6). A 3 x 3 keypad flashes a
// random sequence of keys, each with its own tone; the player presses the same
// keys in order. Each press adds the key's digit (1 to 9) to a code line shown
// on the panel. One wrong key loses the game for good; repeating the set number
// of sequences wins it. Keys pressed while the sequence is still being flashed
// count.
//
// Ownership: the mini-game manager owns the one instance; the code line is
// attached to the panel's two text elements while the layout is loaded.
// Thread: main thread. Errors: none; missing elements are skipped by the
// scene manager.
#include <cstdint>
#include <vector>

#include "game/hud/OvStringGenerator.h"
#include "game/minigames/OvAdventureGame_MiniGameBase.h"

inline constexpr char OV_MINI_PANEL_LAYOUT[] = "/VelaTool/MiniGames/Panel/Panel";
inline constexpr int32_t OV_MINI_PANEL_KEYS = 9;
// Sound-bank slots: key k's tone is the first plus k.
inline constexpr int32_t OV_MINI_PANEL_SOUND_TONE = 67;
inline constexpr int32_t OV_MINI_PANEL_SOUND_ACCESS = 65;
inline constexpr int32_t OV_MINI_PANEL_SOUND_DENIED = 66;
inline constexpr int32_t OV_MINI_PANEL_SOUND_UNLOCK = 76;
// How long a flashed key stays lit, and the dark pause before the next flash:
// at least this long on the screens' clock and at least this many frames, so
// that every flash is seen at a few frames a second.
inline constexpr float OV_MINI_PANEL_LIT_SECONDS = 0.5f;
inline constexpr int32_t OV_MINI_PANEL_LIT_FRAMES = 2;
inline constexpr float OV_MINI_PANEL_DARK_SECONDS = 0.25f;
inline constexpr int32_t OV_MINI_PANEL_DARK_FRAMES = 1;

// The panel screen's ids, hashed once at start-up, in the screen's own order.
namespace StarwakePanelIds
{
extern const uint32_t SCENE;                       // "MINIGAME_POSPANEL"
extern const uint32_t BTN[OV_MINI_PANEL_KEYS];     // "MINIGAME_POSPANEL\BTN01" .. "\BTN09"
extern const uint32_t STRING_ANIM, STRING, STRING_ADD;
extern const uint32_t OPEN, LOCKED;
extern const uint32_t FLASH_START, FLASH_END, FLASH_PAUSE;
extern const uint32_t PRESS_START, PRESS_END, PAD_PRESS_START, PAD_PRESS_END;
extern const uint32_t LOOP_START, LOOP_END, ANIMOUT_START, ANIMOUT_END;
// The layout position of key k (layout pixels) and half the side of its square face.
struct KeyPlace
{
    float m_fX, m_fY;
};
extern const KeyPlace KEY_PLACES[OV_MINI_PANEL_KEYS];
inline constexpr float KEY_HALF_SIDE = 40.0f;
}  // namespace StarwakePanelIds

class Starwake_MiniPanel : public OvAdventureGame_MiniGameBase
{
public:
    enum Mode : int32_t
    {
        MODE_SHOWING = 0,
        MODE_WAITING = 1,
    };

    // The base's, then the cursor: a hand over a highlighted key while the
    // player's keys are awaited; no highlight and the arrow while showing.
    void Update() override;
    void Init() override;
    void UpdateStarting() override;
    void UpdatePlaying() override;
    void UpdateFinishing() override;
    void UpdateResult() override;
    void Fail() override;
    void Succeed() override;
    void OnSelect(int32_t iKey) override;
    void OnDeselect(int32_t iKey) override;
    void OnActivate(int32_t iKey) override;
    void Start() override;
    void Stop() override;
    void HandleInput() override;

    // A new sequence of m_iSequenceLength random keys, nothing shown or entered yet.
    void Generate();

    // Script fields.
    int32_t GetSequenceLength() { return m_iSequenceLength; }
    void SetSequenceLength(int32_t iLength) { m_iSequenceLength = iLength; }
    int32_t GetNumSequences() { return m_iNumSequences; }
    void SetNumSequences(int32_t iCount) { m_iNumSequences = iCount; }

    int32_t m_iMode = MODE_SHOWING;
    int32_t m_iKeyCount = OV_MINI_PANEL_KEYS;
    int32_t m_iEntered = 0;           // correct keys of the current sequence
    int32_t m_iSequenceLength = 5;
    int32_t m_iSequencesLeft = 1;
    int32_t m_iNumSequences = 1;
    int32_t m_iShown = 0;             // keys of the current sequence flashed so far
    // The flash being shown: its key lit and held (-1 when none is lit), and
    // how long the present step (lit, or the dark pause after it) has lasted.
    int32_t m_iLitKey = -1;
    float m_fFlashSeconds = 0.0f;
    int32_t m_iFlashFrames = 0;
    std::vector<int32_t> m_Sequence;  // keys 0 to 8
    OvStringGenerator m_CodeLine;     // digits of the current sequence, at most 1023

private:
    void AttachCodeLine();
    void ShowStringOnBoth(uint32_t uiStringId);
    static bool AnyKeyAnimating();
    // One frame of the demonstration: each key lights, is held lit, goes out
    // and stays dark a moment before the next; true once every key has been shown.
    bool ShowSequence();
    bool HeldLongEnough(float fSeconds, int32_t iFrames);
};
