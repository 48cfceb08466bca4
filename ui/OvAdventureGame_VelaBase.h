#pragma once
// OvAdventureGame_VelaBase: the base of every game screen drawn from a UI
// package. It owns the package's load job (shared through the tool node), the id
// of the scene it shows, the sounds it started and its hit-testable controls; it
// runs the screen's lifecycle (Init, Start, Load, Update, Unload, Shutdown) and
// shows its scene only while the game runs and the screen does not keep it
// hidden. Beside it: the input tests every screen uses, the global pointer mode
// and modal-input count, and the shared list of menu sounds.
//
// Ownership: a screen owns its controls and holds one reference on each listed
// sound node and on its load job. The sound bank belongs to the adventure-game
// manager, which fills the bank slot. Thread: main thread. Errors: none; sound
// operations are inert without a loaded bank.
#include <cstdint>
#include <string>

#include "platform/OvPointerMode.h"

class OvAdventureGame_AudioManager;
class OvAdventureGame_VelaControl;
class OvSgAudioNode;
class VelaToolFileJob;

// A list of sound nodes holding one reference on each: grows 0, 4, then by half;
// removal moves the last entry into the gap.
class UiSoundList
{
public:
    UiSoundList() = default;
    ~UiSoundList() { Clear(); }
    UiSoundList(const UiSoundList&) = delete;
    UiSoundList& operator=(const UiSoundList&) = delete;

    void Add(OvSgAudioNode* pNode);
    void RemoveAt(uint32_t uiIndex);
    // Drops every reference and frees the array.
    void Clear();
    // Removes null and finished nodes.
    void Prune();
    // The bank's StopSound on the nodes of the slot's definition (the first only
    // unless bAll).
    void StopByIndex(int32_t iIndex, bool bAll) const;
    // The bank's StopSound on each node, then removed.
    void StopAll();

    uint32_t GetCount() const { return m_uiCount; }
    uint32_t GetCapacity() const { return m_uiCapacity; }
    OvSgAudioNode* Get(uint32_t i) const { return m_ppNodes[i]; }

private:
    uint32_t m_uiCount = 0;
    uint32_t m_uiCapacity = 0;
    OvSgAudioNode** m_ppNodes = nullptr;
};

// The game's sound bank, set by the adventure-game manager when it makes it.
OvAdventureGame_AudioManager* GetUiSoundBank();
void SetUiSoundBank(OvAdventureGame_AudioManager* pBank);

// Whether the front-end menu manager has a current screen: the manager, built
// above this folder, registers its query while it is open.
using UiMenuScreenOpenQuery = bool (*)();
void SetUiMenuScreenOpenQuery(UiMenuScreenOpenQuery pQuery);
// Whether a front-end menu is current: the query's answer, false without one.
bool IsUiMenuScreenOpen();

class OvAdventureGame_VelaBase
{
public:
    OvAdventureGame_VelaBase() = default;
    virtual ~OvAdventureGame_VelaBase();
    OvAdventureGame_VelaBase(const OvAdventureGame_VelaBase&) = delete;
    OvAdventureGame_VelaBase& operator=(const OvAdventureGame_VelaBase&) = delete;

    virtual void Update();
    virtual bool Load(bool bStart);
    virtual void Unload();
    virtual void Init() { m_bInitialised = 1; }
    virtual void Shutdown();

    // Requests the load; true once loaded.
    bool Start();
    // Starts reading the package without loading the screen, so that a later
    // Start finds it read (a package read links two updates after its request).
    void Prefetch();
    void PollLoad(bool bStart);
    // The base Shutdown, then the sounds' references go.
    void DestructBase();

    void ShowScene();
    void HideScene();
    // Puts the screen's scene on top of the stack of screens (when it has one):
    // a screen raises it as it opens, so what opens last is drawn last.
    void RaiseScene();
    // Destroys the controls and makes iCount empty slots.
    void AllocControls(int32_t iCount);
    // The enabled, bounded control under the first mouse's pointer (scaled into
    // the 1280 x 720 layout) with the lowest priority below 999, the lower index
    // on a tie; -1 when none.
    int32_t FindControlUnderPointer() const;
    void BeginModalInput();
    void EndModalInput();

    // Sounds of this screen, through the game's sound bank.
    OvSgAudioNode* PlaySound(int32_t iIndex, int32_t bAllowOverlap);
    void StopSound(OvSgAudioNode* pNode);
    void SetSoundVolume(OvSgAudioNode* pNode, float fVolume);
    void SetSoundPitch(OvSgAudioNode* pNode, float fPitch);
    void StopSoundByIndex(int32_t iIndex, bool bAll) { m_Sounds.StopByIndex(iIndex, bAll); }
    void StopAllSounds() { m_Sounds.StopAll(); }
    void PauseSounds();
    void ResumeSounds();

    int32_t m_bOpen = 0;
    int32_t m_bSceneShown = 0;
    int32_t m_bKeepHidden = 0;
    UiSoundList m_Sounds;
    VelaToolFileJob* m_pFileJob = nullptr;   // one reference, through the tool node
    int32_t m_bLoadPending = 0;
    int32_t m_bLoaded = 0;
    int32_t m_bModalInput = 0;
    int32_t m_bInitialised = 0;
    int32_t m_bSoundsPaused = 0;
    std::string m_sLayoutPath;                // without extension
    uint32_t m_uiSceneId = 0;                 // 0xFFFFFFFF: no scene to activate
    int32_t m_iControlCount = 0;
    OvAdventureGame_VelaControl** m_ppControls = nullptr;

private:
    void RecordLoad(bool bLoaded);
    void DestroyControls();
};

inline constexpr uint32_t UI_NO_SCENE = 0xFFFFFFFFu;

extern int32_t g_iModalInputCount;
extern UiSoundList g_MenuSounds;
extern float g_fLastPointerX, g_fLastPointerY;

OvSgAudioNode* PlayMenuSound(int32_t iIndex);
// Lets a screen's sound play on while the screens hold the game (the held game's
// own sounds pause). Null is ignored.
void KeepPlayingWhilePaused(OvSgAudioNode* pNode);
void StopMenuSoundByIndex(int32_t iIndex, bool bAll);
void StopAllMenuSounds();
void PruneMenuSounds();

// Input tests on the first pad, mouse and keyboard.
bool IsPadUp();
bool IsPadDown();
bool IsPadLeft();
bool IsPadRight();
bool IsAnyPadInput();
bool IsAcceptPressed(bool bHeld);
bool IsBackPressed();
bool IsMouseActive();
void UpdatePointerMode();
