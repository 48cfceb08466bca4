#pragma once
// OvAdventureGame_PauseMenu: the in-game pause screen ("PAUSED" in
// "<episode folder>/VelaTool/Objectives/Pause"), embedded in the pause manager.
// While it is up the game clock is held (modal list), the HUD and subtitles are
// hidden, the playing sounds are paused and the overlay is kept hidden. It shows
// a title, four entries (resume, collections, quit to the main menu, exit the
// game; the last two ask "YES" or "NO" through the overlay pop-up) and the
// objectives panel: the newest ACTIVE objective of the list the manager gives it
// with up to five sub-objective lines, or the running mini-game's texts.
// Opening and closing are animated in steps (a click or a close during the
// opening ends it at once: the entries read from its first frame); quitting to
// the main menu fades out, ends the act, loads the front end's workspace and
// opens the main menu.
//
// Ownership: embedded in the manager; the objective list is borrowed. Thread:
// main thread. Errors: refused requests answer 0 and change nothing; strings or
// elements the package lacks leave their lines hidden.
#include <cstdint>
#include <string>

#include "game/screens/OvObjectives.h"
#include "ui/OvAdventureGame_VelaBase.h"

class OvNodeBase;

inline constexpr char OV_PAUSE_LAYOUT_SUBPATH[] = "/VelaTool/Objectives/Pause";
inline constexpr char OV_FRONT_END_WORKSPACE_PATH[] = "Data/Common/WorkSpace/Cutscene_FE_01.Rur";
inline constexpr char OV_MIRROR_OUTPUT_NODE[] = "OV_ENTITY_mirror_output:0";
inline constexpr int32_t OV_PAUSE_ENTRIES = 4;
inline constexpr int32_t OV_PAUSE_LINES = 5;
// The flash cues the opening and closing sound at (the first five of the collections screen's).
inline constexpr int32_t OV_PAUSE_FLASH_CUES = 5;
inline constexpr int32_t OV_PAUSE_SOUND_HIGHLIGHT = 6;
inline constexpr int32_t OV_PAUSE_SOUND_FLASH = 7;
inline constexpr int32_t OV_PAUSE_SOUND_SELECT = 8;
// The confirmation pop-up's "YES" label.
inline constexpr int32_t OV_PAUSE_ANSWER_YES = 2;

enum OvPauseEntry : int32_t
{
    OvPauseEntry_Resume = 0,
    OvPauseEntry_Collections,
    OvPauseEntry_QuitToMenu,
    OvPauseEntry_Exit,
};

// What the screen reaches beyond the screen base. The defaults reach the real
// managers; tests replace single answers.
class OvPauseNeighbours
{
public:
    virtual ~OvPauseNeighbours() = default;
    // The audio manager's pause of every playing node, or resume of every paused one.
    virtual void PauseGameSounds(bool bPause);
    // The mini-game manager's running flag and game name.
    virtual bool IsMiniGameRunning();
    virtual std::string GetMiniGameName();
    // The collectables manager's OpenCollections (open, from the pause screen).
    virtual void OpenCollections();
    // The application's front-end workspace: held (checked without keeping a
    // reference), loaded through the file manager (flags 3) and handed over.
    virtual bool HoldsFrontEndWorkspace();
    virtual void LoadFrontEndWorkspace();
    // The window manager's graphics quality in force (3 without one).
    virtual int32_t GetGraphicsQuality();
    // Clears the Enabled flag of "OV_ENTITY_mirror_output:0".
    virtual void DisableMirrorOutput();
    // The adventure-game manager's EndAct(false), its act end in progress, its
    // ResetGameManagers; the menu manager's main menu (screen 3).
    virtual void EndAct();
    virtual bool IsActEnding();
    virtual void ResetGameManagers();
    virtual void OpenMainMenu();
    // The application's quit request (run state 1).
    virtual void RequestQuit();
};

// The pause guard of the manager: the application runs (no quit asked), no
// overlay or tutorial pop-up, no fact pop-up, no death or act end, and (when
// bCollections) the collections screen is not shown.
bool OvPauseGuardHolds(bool bCollections);

class OvAdventureGame_PauseMenu : public OvAdventureGame_VelaBase
{
public:
    OvAdventureGame_PauseMenu() = default;
    ~OvAdventureGame_PauseMenu() override;

    // Base update, the transition, input, the highlight and the confirmations.
    void Update() override;
    // Nothing before episode 1; else the fields, the layout path and the four entries.
    void Init() override;
    // The objective notice's text let go, the layout path emptied, the base Shutdown.
    void Shutdown() override;
    virtual void HandleInput();
    virtual void OnHighlight(int32_t iEntry);
    virtual void OnSelect(int32_t iEntry);

    // 1 when accepted; 0 when already in that state or a transition runs.
    int32_t SetOpen(bool bOpen);
    // A screen that is up (or on its way) goes down now: the lists, the overlay
    // flags and the paused sounds given back, no transition left running.
    void CloseAtOnce();
    // 1 when the update may go on.
    int32_t UpdateTransition();
    void RefreshObjectivesPanel();
    // The fields Init and the manager's Reset set.
    void ResetState();
    bool IsShown() const { return m_bSceneShown != 0; }
    void SetNeighbours(OvPauseNeighbours* pNeighbours);

    int32_t m_iSelection = -1;
    int32_t m_iPreviousSelection = -1;
    int32_t m_bClosing = 0;
    int32_t m_bBusy = 0;
    int32_t m_bQuitToMenu = 0;
    int32_t m_bGoToCollections = 0;
    int32_t m_bAnimateBackground = 1;
    int32_t m_iPendingQuestion = 0;   // 1 quit to the main menu asked, 2 exit asked
    int32_t m_iStep = 0;
    uint32_t m_uiLastFlashFrame = 0;
    float m_fRepeatTimer = 0.0f;
    float m_fHoldTimer = 0.0f;
    ObjectiveList* m_pObjectives = nullptr;

private:
    int32_t UpdateOpening();
    // The rest of the opening at once: everything at its opened frame, input taken.
    void FinishOpening();
    int32_t UpdateClosing();
    int32_t UpdateQuitting();
    void PlayEntryAnimations(bool bIn);
    // The entries' words and the objectives panel's lines hidden (a closing's
    // entries have played out); an opening shows them again.
    void HideEntryTexts();
    void FlashCue(bool bOpening);
    void SetOverlayFlags(bool bOn);
    // The end of a closing: lists given back, the scene hidden.
    void Release();
    void SelectWithPad();

    OvPauseNeighbours m_DefaultNeighbours;
    OvPauseNeighbours* m_pNeighbours = &m_DefaultNeighbours;
};
