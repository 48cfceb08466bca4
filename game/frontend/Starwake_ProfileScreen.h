#pragma once
// Starwake_ProfileScreen: front-end screen 2, the first interactive screen after
// the splash. It lists the adventure-game manager's profiles four rows at a
// time, lets the player highlight one and continue with it, type the name of a
// new one (mode 1, the name entry), quit after a confirmation, and, when the
// options hub opened it, delete a profile or go back to the hub. An ID-link
// button beside each listed row hands the highlighted profile's id to the
// application as an exit request and quits. Opening tells the front-end
// scene's "Startup_Script" to play "ExitHalcyx"; quitting tells it to play
// "EnterHalcyx" and waits for it.
//
// Ownership: the menu manager. The screen owns its generators, which the text
// elements only point at. Thread: main thread. Errors: none; a refused profile
// name creates nothing, and texts too long for a generator are cut.
#include <cstdint>
#include <string>
#include <vector>

#include "game/frontend/OvAdventureGame_MenuBase.h"
#include "game/hud/OvStringGenerator.h"

class OvBaseKeyboard;

inline constexpr char OV_PROFILE_MENU_LAYOUT_PATH[] = "Data/Common/VelaTool/ProfileMenu/ProfileMenu";
inline constexpr int32_t OV_PROFILE_MENU_CONTROLS = 19;
inline constexpr int32_t OV_PROFILE_ROWS = 4;
inline constexpr uint32_t OV_PROFILE_NAME_MAX = 15;
inline constexpr char OV_PROFILE_PLACEHOLDER[] = "PLAYER NAME";

class Starwake_ProfileScreen : public OvAdventureGame_MenuBase
{
public:
    enum Mode : int32_t
    {
        MODE_SELECT = 0,
        MODE_NAME = 1,
        MODE_QUIT = 2,
        MODE_DELETE = 3,
        MODE_ID_LINK = 4,
    };
    enum Control : int32_t
    {
        CONTROL_HELP = 0,
        CONTROL_ROW1 = 1,          // rows 1, 3, 5, 7; their ID links 2, 4, 6, 8
        CONTROL_SCROLL_UP = 9,
        CONTROL_SCROLL_DOWN = 10,
        CONTROL_SELECT = 11,
        CONTROL_CREATE = 12,
        CONTROL_DELETE = 13,
        CONTROL_BACK = 14,
        CONTROL_NAME_OK = 15,
        CONTROL_NAME_BACK = 16,
        CONTROL_YES = 17,
        CONTROL_NO = 18,
    };
    // The panels by their flag pairs.
    enum Panel : int32_t
    {
        PANEL_SELECT = 0,
        PANEL_NAME = 1,
        PANEL_CONFIRM = 2,
    };

    Starwake_ProfileScreen() : OvAdventureGame_MenuBase(2) {}
    ~Starwake_ProfileScreen() override;

    void Update() override;
    void Init() override;
    void OnOpening() override;
    void OnActive() override;
    void OnClosing() override;
    void OnClosed() override;
    void OnQuitting() override;
    void Open() override;
    void Close() override;
    void Quit() override;
    void OnSelect(int32_t iIndex) override;
    void OnDeselect(int32_t iIndex) override;
    void Activate(int32_t iIndex) override;
    void HandleInput() override;

    void ShowSelectPanel();
    void HideSelectPanel();
    void ShowConfirmPanel();
    void CancelToSelect();
    void RefreshRows();
    void ReloadProfileList();
    void ShowQuitConfirm();
    void ShowDeleteConfirm();
    void ShowIdLinkConfirm();
    void DeleteHighlightedProfile();
    uint32_t GetProfileIdHash(int32_t iProfile) const;

    // --- The name entry ------------------------------------------------------------------
    void StartNameEntry();
    void ShowEntryPanel();
    void HideEntryPanel();
    // The key went down this frame, or (without bIgnoreRepeat) the system's key
    // repeat sent it again; the lock keys whenever they are down.
    bool IsKeyTyped(uint32_t uiKey, bool bIgnoreRepeat);
    void ProcessNameKeys();
    void StepNameEntry();
    // Adds the profile to the list and the manager; false (nothing added) for a
    // name already listed or one the manager refuses.
    bool CreateProfile(const std::string& name);

    // The keyboard the name entry reads: the input manager's first, unless a
    // test sets its own.
    OvBaseKeyboard* GetKeyboard() const;
    void SetKeyboard(OvBaseKeyboard* pKeyboard) { m_pKeyboard = pKeyboard; }

    int32_t m_iFirstRow = 0;
    int32_t m_iHighlighted = -1;
    int32_t m_iMode = MODE_SELECT;
    int32_t m_bOpenedFromOptions = 0;   // set by the options hub, cleared by the splash
    int32_t m_abPanelShown[3] = {};
    int32_t m_abPanelAnimating[3] = {};
    int32_t m_bDuplicate = 0;
    int32_t m_bPlaceholder = 0;
    int32_t m_bEnterRequested = 0;
    int32_t m_bMusicAsked = 0;          // the menu music was asked for in this opening
    std::string m_TypedName;
    // The "Name" of each of the manager's profiles in its order; a profile
    // without one is listed as null.
    std::vector<std::string> m_Names;
    std::vector<bool> m_NameMissing;
    // 0 the typed name, 1 the confirmation question, 2..5 rows 1..4.
    OvStringGenerator m_aGenerators[6];

private:
    void StepPanelFlags();
    void UpdateSelect();
    void SetLamp(uint32_t uiLampId, int32_t iControl);
    void SetSelectLamps();
    void SetEntryLamps();
    void StartPanel(int32_t iPanel, bool bIn);
    void HideConfirmForPanel();
    void SetConfirmTexts(const char* pcDescription);
    void Create();
    void Back();
    bool AnyPanelAnimating() const;

    OvBaseKeyboard* m_pKeyboard = nullptr;   // borrowed, tests only
};
