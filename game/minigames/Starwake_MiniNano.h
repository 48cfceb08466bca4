#pragma once
// Starwake_MiniNano: the molecule and catalyst puzzle (mini-game kind 2). Two
// rings of twelve molecule slots turn on their own; the player turns a ring of
// eight catalysts in 45-degree steps with two buttons. A molecule passing an
// active catalyst at one of the three meeting points takes the catalyst's
// colour; a volatile one explodes the board (the game fails and starts again
// with the same setup). The game is won when every rule condition on the
// molecule counts per colour holds.
//
// Scripts prepare a game through the setup rings, the catalysts and the
// condition list (or a preset) before the mini-game manager opens it. The setup
// and live rings exist from Init until Shutdown (run by Stop after a success or
// an abort), so a won game takes its setup with it; any preparation on a game
// without its arrays initialises it first.
//
// Ownership: owned by the mini-game manager; owns its rings, their molecules,
// the catalysts and the condition list. Thread: main thread. Errors: elements
// missing from the layout are skipped; the script methods reject indices
// outside the arrays with a script error (see Starwake_MiniNanoBindings.cpp).
#include <cstdint>
#include <memory>
#include <vector>

#include "game/minigames/OvAdventureGame_MiniGameBase.h"

struct lua_State;

struct NanoMolecule
{
    uint32_t m_uiActive = 0;     // slot occupied
    uint32_t m_uiVolatile = 0;
    uint32_t m_uiTouching = 0;   // within reach of a catalyst, so one pass acts once
    uint32_t m_uiColour = 0;     // 0..6
};

struct NanoCatalyst
{
    uint32_t m_uiActive = 0;
    uint32_t m_uiVolatile = 0;   // nothing sets it; a touch explodes when either side is volatile
    uint32_t m_uiColour = 0;
};

struct NanoMoleculeRing
{
    float m_fAngle = 0.0f;       // degrees, grows without wrapping
    float m_fSpeed = 0.0f;       // degrees per frame while running; may be negative
    float m_fRadius = 0.0f;      // layout units
    std::unique_ptr<NanoMolecule[]> m_pMolecules;
    float m_fCentreX = 0.0f, m_fCentreY = 0.0f;
    uint32_t m_uiActive = 0;
    uint32_t m_uiMoleculeCount = 0;
};

// Operators: 0 none (holds), 1 =, 2 !=, 3 >, 4 >=, 5 <, 6 <=; others hold like 0.
struct NanoRuleCondition
{
    uint32_t m_uiColourA = 0;
    uint32_t m_uiColourB = 0;
    uint32_t m_uiColourC = 0;
    uint32_t m_uiOperator1 = 0;  // count(A) against count(B)
    uint32_t m_uiOperator2 = 0;  // count(B) against count(C)
};

inline constexpr uint32_t NANO_CATALYST_COUNT = 8;
inline constexpr uint32_t NANO_RING_COUNT = 2;
inline constexpr uint32_t NANO_MOLECULE_COUNT = 12;
inline constexpr uint32_t NANO_COLOUR_COUNT = 7;

enum NanoPhase : int32_t
{
    NanoPhase_None = 0,
    NanoPhase_Arriving = 1,
    NanoPhase_Running = 2,
    NanoPhase_Exploding = 3,
};

enum NanoDifficulty : int32_t
{
    NanoDifficulty_Easy = 0,
    NanoDifficulty_Medium = 1,
    NanoDifficulty_Hard = 2,
    NanoDifficulty_Tutorial = 3,
};

// Sound-bank slots of the game.
inline constexpr int32_t NANO_SOUND_SUCCESS = 27;
inline constexpr int32_t NANO_SOUND_BACKGROUND_BEEP1 = 28;   // 28..30
inline constexpr int32_t NANO_SOUND_AMBIENCE = 31;
inline constexpr int32_t NANO_SOUND_BLIP1 = 32;              // 32..36
inline constexpr int32_t NANO_SOUND_TURN = 37;
inline constexpr int32_t NANO_SOUND_MEET = 38;

inline constexpr char NANO_LAYOUT_FOLDER[] = "/VelaTool/MiniGames/Nano/Nano";

// Fills the nano binding class's method table (the 21 script methods).
void RegisterMiniNanoMethods(lua_State* L);
// Does nothing; calling it links the script table's registrar into the program.
void OvLinkMiniNanoBindings();

class Starwake_MiniNano : public OvAdventureGame_MiniGameBase
{
public:
    Starwake_MiniNano();
    ~Starwake_MiniNano() override;

    // The base update, then the catalysts, rings, molecules and cursor drawn
    // from the live state while the arrays exist.
    void Update() override;
    // Layout, buttons, 8 catalysts of random colour, fresh setup and live rings.
    void Init() override;
    // Frees the rings and their molecules, then the base's.
    void Shutdown() override;
    void UpdateStarting() override;
    void UpdatePlaying() override;
    void UpdateFinishing() override;
    void UpdateResult() override;
    void Fail() override;
    void Succeed() override;
    void OnSelect(int32_t iIndex) override;
    void OnDeselect(int32_t iIndex) override;
    void OnActivate(int32_t iIndex) override;
    // A new attempt from the setup rings.
    void Start() override;
    void Stop() override;
    void HandleInput() override;

    // Turns the catalyst ring by delta degrees and animates it the short way.
    void Turn(float fDelta);
    // One molecule met catalyst k: explosion or colour transfer.
    void Apply(uint32_t uiRing, uint32_t uiSlot, uint32_t uiCatalyst);
    // Every condition holds over the live rings' non-volatile molecules; false without conditions.
    bool CheckRules() const;
    // Whether the operator holds for (a, b).
    static bool Compare(uint32_t uiOperator, uint32_t a, uint32_t b);

    // Init unless the catalysts and setup rings exist.
    void EnsureInitialised();
    bool HasArrays() const { return m_pCatalysts && m_pSetupRings && m_pRings; }

    // --- Preparation (scripts and presets) -----------------------------------------------
    void ResetConditions();
    void AddCondition(const NanoRuleCondition& condition) { m_Conditions.push_back(condition); }
    // Presets by difficulty (0 Easy, 1 Medium, 2 Hard, 3 Tutorial).
    void ApplyPreset(int32_t iDifficulty);
    void Easy() { ApplyPreset(NanoDifficulty_Easy); }
    void Medium() { ApplyPreset(NanoDifficulty_Medium); }
    void Hard() { ApplyPreset(NanoDifficulty_Hard); }
    void Tutorial() { ApplyPreset(NanoDifficulty_Tutorial); }

    // --- Script methods (index checks raise a script error naming the method) ---------
    void ScriptAddSingleCondition(int32_t p, int32_t q, int32_t r);
    void ScriptAddDoubleCondition(int32_t p, int32_t q, int32_t r, int32_t s, int32_t t);
    void ScriptResetConditions() { ResetConditions(); }
    int32_t ScriptGetCatalystColour(lua_State* L, uint32_t uiCatalyst);
    void ScriptSetCatalystColour(lua_State* L, uint32_t uiCatalyst, uint32_t uiColour);
    int32_t ScriptGetCatalystActive(lua_State* L, uint32_t uiCatalyst);
    void ScriptSetCatalystActive(lua_State* L, uint32_t uiCatalyst, uint32_t uiFlag);
    int32_t ScriptGetTargetColour(lua_State* L, uint32_t uiTarget, uint32_t uiCell);
    void ScriptSetTargetColour(lua_State* L, uint32_t uiTarget, uint32_t uiCell, uint32_t uiColour);
    int32_t ScriptGetTargetActive(lua_State* L, uint32_t uiTarget, uint32_t uiCell);
    void ScriptSetTargetActive(lua_State* L, uint32_t uiTarget, uint32_t uiCell, uint32_t uiFlag);
    int32_t ScriptGetTargetVolatile(lua_State* L, uint32_t uiTarget, uint32_t uiCell);
    void ScriptSetTargetVolatile(lua_State* L, uint32_t uiTarget, uint32_t uiCell, uint32_t uiFlag);
    float ScriptGetTargetSpeed(lua_State* L, uint32_t uiTarget);
    void ScriptSetTargetSpeed(lua_State* L, uint32_t uiTarget, float fSpeed);
    int32_t ScriptGetEnvironment() { return m_iEnvironment; }
    void ScriptSetEnvironment(uint32_t uiEnvironment) { m_iEnvironment = int32_t(uiEnvironment); }

    // --- Fields ---------------------------------------------------------------------------
    float m_fCatalystAngle = 0.0f;        // degrees, kept in [0, 360]
    float m_fCatalystRadius = 0.0f;
    std::unique_ptr<NanoCatalyst[]> m_pCatalysts;
    float m_fCatalystCentreX = 0.0f, m_fCatalystCentreY = 0.0f;
    uint32_t m_bCatalystsEnabled = 1;
    uint32_t m_uiCatalystCount = 0;
    std::unique_ptr<NanoMoleculeRing[]> m_pRings;        // live rings of the running game
    std::unique_ptr<NanoMoleculeRing[]> m_pSetupRings;   // as scripts and presets prepare them
    std::vector<NanoRuleCondition> m_Conditions;
    int32_t m_iPhase = NanoPhase_None;
    int32_t m_iEnvironment = 0;           // 0 lab, 1 Skarn; others show no background
    int32_t m_iCentreMolecule = 0;        // 0..2
    int32_t m_iRulesPicture = 0;          // 0..3
    int32_t m_iDifficulty = NanoDifficulty_Easy;

private:
    // The meeting-point element of a catalyst slot position, 0 for none.
    static uint32_t MeetingPoint(uint32_t uiPosition);
    uint32_t CatalystPosition(uint32_t uiCatalyst) const;
    void CatalystStep();
    void UpdateDisplay();
    bool MoleculesAnimating() const;
    // The catalyst or ring slot the script names, or a script error.
    NanoCatalyst& ScriptCatalyst(lua_State* L, const char* pcMethod, uint32_t uiCatalyst);
    NanoMoleculeRing& ScriptRing(lua_State* L, const char* pcMethod, uint32_t uiTarget);
    NanoMolecule& ScriptCell(lua_State* L, const char* pcMethod, uint32_t uiTarget, uint32_t uiCell);
};
