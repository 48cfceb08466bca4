#pragma once
// Starwake_MiniLights: the ring-of-lights timing puzzle (kind 7). One lit light
// runs round an inner ring of 36 and one round an outer ring of 36, mirrored
// about a random target, leaving fading trails; a middle ring of 72 shows the
// target zone (green), a tolerance band (yellow) and the rest (red). One button
// stops the lights: inside the win window the game is won, inside the band it
// restarts at once without a card or a script callback (result 3), anywhere
// else it is lost.
//
// Ownership: the mini-game manager owns the one instance. Thread: main thread.
// Errors: none; missing elements are skipped by the scene manager.
#include <cstdint>

#include "game/minigames/OvAdventureGame_MiniGameBase.h"

inline constexpr char OV_MINI_LIGHTS_LAYOUT[] = "/VelaTool/MiniGames/Lights/Lights";
inline constexpr int32_t OV_MINI_LIGHTS_RING = 36;          // inner and outer positions
inline constexpr int32_t OV_MINI_LIGHTS_MIDDLE = 72;        // middle positions, two per ring position
// A press in the tolerance band: no card, no callback, a new round at once.
inline constexpr int32_t OV_MINI_LIGHTS_RESULT_NEAR_MISS = 3;

// The lights screen's ids, hashed once at start-up, in the screen's own order.
namespace StarwakeLightsIds
{
extern const uint32_t SCENE;   // "MINIGAME_POSLIGHTS"
extern const uint32_t PRESS_START, PRESS_END, OFF, ON, MAINBTN;
extern const uint32_t CENTRERING01_ANIM, CENTRERING02_ANIM, CORNERAREA, CENTRERINGCROSS, MIDDLERINGS_COLOUR;
extern const uint32_t LOOP_START, LOOP_END, WIN_START, WIN_END, LOSE_START, LOSE_END;
extern const uint32_t LIGHTSPANEL;
extern const uint32_t KEYFRAME_0, KEYFRAME_1;

enum Ring : int32_t
{
    RING_INNER = 0,
    RING_MIDDLE = 1,
    RING_OUTER = 2,
};
// The element name of light uiNumber (from 1) of a ring into pcName
// ("MINIGAME_POSLIGHTS\IN05", "MINIGAME_POSLIGHTS\MID12").
void FormatLightName(char* pcName, uint32_t uiSize, Ring eRing, uint32_t uiNumber);
// Its id.
uint32_t LightId(Ring eRing, uint32_t uiNumber);
}  // namespace StarwakeLightsIds

// One light of a ring.
struct LightsLamp
{
    uint8_t m_ucBlue = 255, m_ucGreen = 255, m_ucRed = 255, m_ucAlpha = 255;
    float m_fBrightness = 1.0f;   // 0 to 1, multiplies the alpha
    float m_fFadeRate = 0.75f;    // brightness lost per second
    float m_fResting = 0.25f;     // the fade stops here
    float m_fLit = 1.0f;          // brightness while the running light is on it
    uint32_t m_uiElementId = 0;
};

class Starwake_MiniLights : public OvAdventureGame_MiniGameBase
{
public:
    // The base's, then (once loaded) the lamps drawn, the running lights moved
    // with their trails, the cursor and the ambient loops.
    void Update() override;
    void Init() override;
    void UpdateStarting() override;
    void UpdateFinishing() override;
    void UpdateResult() override;
    void Fail() override;
    void Succeed() override;
    void OnActivate(int32_t iIndex) override;
    // A new target and start position, the rings coloured, the windows set.
    void Start() override;
    void Stop() override;
    // The position as a developer read-out.
    void Render() override;
    void HandleInput() override;

    // Where the lights stand decides the round.
    void EvaluateRingPosition();
    // Whether ring position n lies in [iFirst, iLast], or for a window across 0
    // (first above last) at or after the first or at or before the last.
    static bool InWindow(int32_t n, const int32_t aiWindow[2]);
    // The lit inner position: target minus the position's whole part, wrapped into 0 to 35.
    int32_t GetInnerPosition() const;
    int32_t GetOuterPosition() const;

    // Script fields.
    uint32_t GetWinSize() { return m_uiWinSize; }
    void SetWinSize(uint32_t uiSize) { m_uiWinSize = uiSize; }
    uint32_t GetSafeSize() { return m_uiSafeSize; }
    void SetSafeSize(uint32_t uiSize) { m_uiSafeSize = uiSize; }
    float GetSpeed() { return m_fSpeed; }
    void SetSpeed(float fSpeed) { m_fSpeed = fSpeed; }

    LightsLamp m_aInner[OV_MINI_LIGHTS_RING];
    LightsLamp m_aMiddle[OV_MINI_LIGHTS_MIDDLE];
    LightsLamp m_aOuter[OV_MINI_LIGHTS_RING];
    int32_t m_iTarget = 0;            // middle positions, even, 0 to 70
    uint32_t m_uiWinSize = 1;         // ring positions
    uint32_t m_uiSafeSize = 1;        // ring positions beyond the win window
    int32_t m_iMissKind = 0;          // 1 in the band, 2 outside
    int32_t m_aiWinWindow[2] = {};    // first and last ring position
    int32_t m_aiSafeWindow[2] = {};
    float m_fPosition = 0.0f;         // ring positions from the target
    float m_fSpeed = 0.0f;            // ring positions per second
    float m_fCurrentSpeed = 0.0f;     // 0 once the button is pressed

private:
    void ColourMiddleRing();
    void SetWindows();
};
