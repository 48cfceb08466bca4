#pragma once
// Starwake_MiniBeacon: the oscilloscope tuning game (kind 1). Two sine traces,
// the target drifting at its own phase speed and the player's, shaped by the left
// knob (amplitude), the right knob (frequency) and the slider (phase speed). When
// both values are within their allowances and the phases run in step the signal
// locks; a lock held 5 s, or an exact match, wins. Turning the amplitude past the
// danger amplitude, or letting the optional countdown run out, fails the game,
// which then starts again with the same target.
//
// The screen is the "MINIGAME_OSC" scene of the episode's
// "/VelaTool/MiniGames/Beacon/Beacon" package; the traces are drawn as 14 line
// strips of 200 points through the prim manager. Three continuous sounds follow
// the signals ("STATIC", "WAVE", "TARGET_WAVE").
//
// Ownership: one instance, owned by the mini-game manager, reused for every game;
// the trace storage lives inside the object and nothing is allocated per frame.
// The held continuous sounds are counted references. Thread: main thread.
// Errors: none; a missing layout element is skipped.
#include <cstdint>

#include "game/hud/OvStringGenerator.h"
#include "game/minigames/OvAdventureGame_MiniGameBase.h"
#include "script/OvScriptGameServices.h"

class OvSgAudioNode;

inline constexpr int32_t OV_BEACON_KIND = 1;
inline constexpr uint32_t OV_BEACON_LINES = 7;     // parallel strips per trace
inline constexpr uint32_t OV_BEACON_POINTS = 200;  // points per strip
inline constexpr float OV_BEACON_LOCK_SECONDS = 5.0f;
inline constexpr float OV_BEACON_LOCK_STEP = 0.0001f;   // pull toward the target per locked frame
inline constexpr float OV_BEACON_PAD_STEP = 0.005f;     // value change per held pad frame
// The highest danger amplitude a drawn wave gets: the knob's end (1) lies past
// it. The target then keeps a step below the warning band.
inline constexpr float OV_BEACON_MAX_DANGER = 0.9f;
inline constexpr float OV_BEACON_TARGET_GAP = 0.001f;
inline constexpr float OV_BEACON_SLIDER_PIXELS = 1280.0f * 0.11887f;   // layout pixels of the slider's range

// Highlightable items.
inline constexpr int32_t OV_BEACON_LEFT_KNOB = 0;
inline constexpr int32_t OV_BEACON_SLIDER = 1;
inline constexpr int32_t OV_BEACON_RIGHT_KNOB = 2;

// Game sound-bank slots.
inline constexpr int32_t OV_BEACON_SOUND_STATIC = 19;
inline constexpr int32_t OV_BEACON_SOUND_WAVE = 20;
inline constexpr int32_t OV_BEACON_SOUND_TARGET_WAVE = 21;
inline constexpr int32_t OV_BEACON_SOUND_WARNING = 22;
inline constexpr int32_t OV_BEACON_SOUND_SIGNAL_DW = 23;
inline constexpr int32_t OV_BEACON_SOUND_SIGNAL_UP = 24;
inline constexpr int32_t OV_BEACON_SOUND_SIGNAL_FOUND = 25;
inline constexpr int32_t OV_BEACON_SOUND_CLICK = 26;

// The screen's element, label and scene ids, hashed once at start-up in this order.
struct Starwake_MiniBeaconIds
{
    uint32_t m_uiScene;                                  // "MINIGAME_OSC"
    uint32_t m_uiDial00, m_uiDial36;                     // "00", "36"
    uint32_t m_uiLeft, m_uiRight;                        // "LEFT", "RIGHT"
    uint32_t m_uiOsc, m_uiAnimInStart, m_uiAnimInEnd;    // "\OSC", "ANIMIN_START", "ANIMIN_END"
    uint32_t m_uiHilight;                                // "\HILIGHT"
    uint32_t m_auiHiliteLabels[6];                       // "HILITE01_START" .. "HILITE03_END"
    uint32_t m_uiTimerString;                            // "\TIMER_STRING"
    uint32_t m_uiTimer, m_uiFlashStart, m_uiFlashEnd;    // "\TIMER", "FLASH_START", "FLASH_END"
    uint32_t m_uiStatusLights, m_uiRedFlashStart, m_uiRedFlashEnd, m_uiNone;
    uint32_t m_uiDangerBtmGlow, m_uiDangerBtm, m_uiDangerTopGlow, m_uiDangerTop;
    uint32_t m_uiDangerFlashStart, m_uiDangerFlashEnd, m_uiOff;   // "FLASH_START", "FLASH_END", "OFF"
    uint32_t m_uiSignalStrength;                         // "\SIGNAL_STRENGTH"
    uint32_t m_auiSignalBands[5];                        // "01" .. "05"
    uint32_t m_uiNoise, m_uiStaticBar, m_uiStatic;       // "\NOISE", "\STATICBAR", "\STATIC"
    uint32_t m_uiLoopStart, m_uiLoopEnd;                 // "LOOP_START", "LOOP_END"
};
const Starwake_MiniBeaconIds& GetMiniBeaconIds();

// The three controls' element ids, hashed by the screen's own initialisation.
struct Starwake_MiniBeaconControlIds
{
    uint32_t m_auiControls[3];   // "MINIGAME_OSC\LEFT_KNOB", "\SLIDER", "\RIGHT_KNOB"
};
const Starwake_MiniBeaconControlIds& GetMiniBeaconControlIds();

// One trace point: x, y in the 1000-unit screen space, z the trace (0 player,
// 1 target), w unused. 16 bytes, the prim manager's position layout.
struct Starwake_BeaconPoint
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

class Starwake_MiniBeacon : public OvAdventureGame_MiniGameBase
{
public:
    Starwake_MiniBeacon() = default;
    ~Starwake_MiniBeacon() override;

    // The base update, then the pointer cursor: HAND while an item is
    // highlighted in play, ARROW otherwise.
    void Update() override;
    // Layout path and scene, the player trace's x positions, the three controls.
    void Init() override;
    // Waits for the layout, sets up the display, then play.
    void UpdateStarting() override;
    void UpdatePlaying() override;
    void UpdateFinishing() override { m_iState = OvMiniGameState_Result; }
    // Waits for the scope's animation, then the card; a failure starts again,
    // a success or an abort stops.
    void UpdateResult() override;
    void Fail() override;
    void Succeed() override;
    // The highlight frame: -1 hides it, any other item shows it and plays its segment.
    void OnSelect(int32_t iIndex) override;
    // Knobs and slider at rest, the target trace placed, modal input; the
    // target values stay as the script left them.
    void Start() override;
    void Stop() override;
    // The scope's screen face and the traces over it, when visible.
    void Render() override;
    void HandleInput() override;

    // A new random target: amplitude, frequency, danger, countdown and phase
    // shift from five draws of the games' random source; the danger mark at
    // most OV_BEACON_MAX_DANGER, within the amplitude knob's reach.
    void GenerateNewWave();
    // The scope's screen as an opaque quad through the prim manager (list code
    // 9, before the traces): nothing of the room shows behind them.
    void DrawScreenFace();
    // One line strip of n points through the prim manager (list code 9).
    void DrawTraceStrip(const Starwake_BeaconPoint* pPoints, uint32_t uiColour, uint32_t uiCount);
    // n points of one colour, indexed in order, as primitives of that kind
    // with the 2D material's flat UV (list code 9).
    void DrawFlat(const Starwake_BeaconPoint* pPoints, uint32_t uiColour, uint32_t uiCount, uint32_t uiKind,
                  uint32_t uiPrimitives);

    // Script accessors (the fields below).
    float GetTargetFrequency() { return m_fTargetFrequency; }
    void SetTargetFrequency(float f) { m_fTargetFrequency = f; }
    float GetTargetAmplitude() { return m_fTargetAmplitude; }
    void SetTargetAmplitude(float f) { m_fTargetAmplitude = f; }
    float GetTargetPhaseShift() { return m_fTargetPhaseShift; }
    void SetTargetPhaseShift(float f) { m_fTargetPhaseShift = f; }
    float GetFrequencyAllowance() { return m_fFrequencyAllowance; }
    void SetFrequencyAllowance(float f) { m_fFrequencyAllowance = f; }
    float GetAmplitudeAllowance() { return m_fAmplitudeAllowance; }
    void SetAmplitudeAllowance(float f) { m_fAmplitudeAllowance = f; }
    float GetDangerAmplitude() { return m_fDangerAmplitude; }
    void SetDangerAmplitude(float f) { m_fDangerAmplitude = f; }
    float GetWarningAllowance() { return m_fWarningAllowance; }
    void SetWarningAllowance(float f) { m_fWarningAllowance = f; }
    float GetPhaseAllowance() { return m_fPhaseAllowance; }
    void SetPhaseAllowance(float f) { m_fPhaseAllowance = f; }
    uint32_t GetTimerActive() { return uint32_t(m_bTimerActive); }
    void SetTimerActive(uint32_t ui) { m_bTimerActive = int32_t(ui); }
    int32_t GetMaxTimer() { return m_iMaxTimer; }
    void SetMaxTimer(int32_t i) { m_iMaxTimer = i; }
    int32_t GetWarningTimer() { return m_iWarningTimer; }
    void SetWarningTimer(int32_t i) { m_iWarningTimer = i; }

    // The countdown text of whole seconds: "HH:MM:SS".
    static void FormatTime(int32_t iSeconds, char* pcOut, uint32_t uiSize);
    // The meter band of an error: 5 (best, error at most 0.2) down to 1.
    static int32_t SignalBand(float fError);

    float m_fPlayerFrequency = 0.0f;    // right knob, 0..1
    float m_fPlayerAmplitude = 0.0f;    // left knob, 0..1
    float m_fPlayerPhase = 0.0f;        // radians, -pi..pi
    float m_fTargetPhase = 0.0f;        // radians, -pi..pi
    float m_fTargetFrequency = 0.0f;
    float m_fTargetAmplitude = 0.0f;
    float m_fSignalError = 1.0f;        // amplitude plus frequency error, 0..1
    float m_fDangerAmplitude = 2.0f;
    float m_fAmplitudeAllowance = 0.1f;
    float m_fFrequencyAllowance = 0.1f;
    float m_fWarningAllowance = 0.1f;
    float m_fPhaseAllowance = 0.08f;
    float m_fGrabAngle = 0.0f;          // degrees, where the dragged knob was last seen
    float m_fPreviousError = 1.0f;
    float m_fPhaseSpeed = 0.0f;         // slider, -0.5..0.5, radians per frame
    float m_fTargetPhaseShift = 0.0f;   // radians per frame
    float m_fTimeLeft = 0.0f;           // seconds
    float m_fLockTime = 0.0f;           // seconds
    int32_t m_iMaxTimer = 0;            // seconds
    int32_t m_iWarningTimer = 0;        // seconds
    int32_t m_bFrequencyMatched = 0;
    int32_t m_bAmplitudeMatched = 0;
    int32_t m_bDanger = 0;
    int32_t m_bTimerActive = 0;
    int32_t m_bTracesVisible = 0;
    int32_t m_bLocked = 0;

    Starwake_BeaconPoint m_aPlayerTrace[OV_BEACON_LINES][OV_BEACON_POINTS];
    Starwake_BeaconPoint m_aTargetTrace[OV_BEACON_LINES][OV_BEACON_POINTS];
    OvStringGenerator m_TimerText;
    OvScriptNodeRef m_WaveSound;         // "WAVE" while it plays
    OvScriptNodeRef m_TargetWaveSound;   // "TARGET_WAVE"
    OvScriptNodeRef m_StaticSound;       // "STATIC"

private:
    void SetUpDisplay();
    void ShowKnobsAndSlider();
    void UpdateCountdownText();
    void SampleTraces();
    void UpdateLock(float fFrameTime);
    void ShowDanger();
    void UpdateSignalAndSounds();
    void RefreshHighlight();
    void StopGameSounds();
    // Keeps a continuous sound playing (restarted once it stopped), with its volume and pitch.
    void KeepPlaying(OvScriptNodeRef& rHeld, int32_t iSlot, float fVolume, float fPitch);
    // A knob's value after a change, with the detent click.
    void ChangeKnob(float& rfValue, float fNew);
    void PlaySegment(uint32_t uiObject, uint32_t uiFrom, uint32_t uiTo);
    void PlayWhenDone(uint32_t uiObject, uint32_t uiFrom, uint32_t uiTo);
    bool IsDone(uint32_t uiObject) const;
    float KnobAngle(int32_t iControl, float fX, float fY) const;
    void HandlePointer();
    void HandlePad();
};
