#pragma once
// OvAdventureGame_MenuManager ('MENU'): the manager singleton of the front end.
// It owns the table of front-end screens (indexes 1 to 9 and 11; 0 and 10 are
// empty, 10 being the collections screen the collectables manager opens) and
// the logo background, runs the current screen once per frame, and when that
// screen has closed opens the one it names, starts the chosen episode, asks for
// the collections screen, or stops the application. While a screen is current
// it keeps the HUD and the subtitle box out of the way and answers "a menu is
// current" to the screens of the in-game layer.
//
// Ownership: the class record owns the singleton (g_pMenuManagerSlot); the
// manager owns its screens and the background; the current screen is one of
// them. The neighbours object is borrowed. Thread: main thread. Errors: none;
// an index without a screen is never opened.
#include <cstdint>
#include <memory>

#include "core/OvManagerBase.h"
#include "runtime/OvGameNeighbours.h"

class OvAdventureGame_MenuBase;
class OvAdventureGameHud;
class OvAdventureGame_VelaBase;
class OvNodeBase;
class OvSgCameraNode;
class Starwake_MenuBG;

inline constexpr char OV_MENU_MANAGER_CLASS[] = "OvAdventureGame_MenuManager";
inline constexpr int32_t OV_MENU_SCREEN_COUNT = 12;

// Screen indexes of the table.
enum : int32_t
{
    OV_MENU_SPLASH = 1,
    OV_MENU_PROFILES = 2,
    OV_MENU_MAIN = 3,
    OV_MENU_EPISODES = 4,
    OV_MENU_LOADING = 5,
    OV_MENU_OPTIONS = 6,
    OV_MENU_CONTROLS = 7,
    OV_MENU_DISPLAY = 8,
    OV_MENU_AUDIO = 9,
    OV_MENU_COLLECTIONS = 10,
    OV_MENU_HELP = 11,
};

extern OvNodeBase* g_pMenuManagerSlot;

// What the front end asks of the rest of the game. The defaults reach the real
// managers; tests replace single answers.
class OvMenuNeighbours
{
public:
    virtual ~OvMenuNeighbours() = default;
    // The collectables manager's OpenCollections (nothing without one).
    virtual void OpenCollections(bool bOpen, int32_t iMode);
    // The narrative manager's ShowSubtitleBox (nothing without one).
    virtual void ShowSubtitleBox(bool bShow);
    // The narrative manager's subtitle hide list (nothing without one).
    virtual void HideSubtitles(const void* pScreen, bool bHide);
    // The shared menu sound list of the screen base.
    virtual void PlayMenuSound(int32_t iIndex);
    virtual void StopAllMenuSounds();
    // A sound of the screen's own list, overlap allowed.
    virtual void PlayScreenSound(OvAdventureGame_VelaBase& rScreen, int32_t iIndex);
    // The adventure-game manager's profile load.
    virtual void LoadProfiles();
    // The window manager's graphics quality in force, 0 to 3 (3 without one).
    virtual int32_t GetGraphicsQuality();
    // The material manager's shader-cache load.
    virtual void LoadShaderCache();
    // The default window's clear colour, byte and float forms, to transparent black.
    virtual void ClearToBlack();
    // A camera node becomes the player view of every window that follows it.
    virtual void QueuePlayerViewCamera(OvSgCameraNode* pCamera);
};

class OvAdventureGame_MenuManager : public OvManagerBase, public OvMenuScreenInterface
{
    OV_DECLARE_NODE_CLASS(OvAdventureGame_MenuManager)

public:
    // The singleton, or null.
    static OvAdventureGame_MenuManager* Get();

    // Builds screens 1 to 9 and 11 in index order, then the background.
    OvAdventureGame_MenuManager();
    ~OvAdventureGame_MenuManager() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Sets ActiveDebugRender; 1.
    int CreateRuntimeData() override;
    void DeleteRuntimeData() override {}
    void DebugRender() override {}
    void Update() override;
    // Joins the application's update list and answers the menu query. 1.
    int Open() override;
    // Withdraws the menu query.
    void Close() override;

    // Makes screen iIndex current and opens it; indexes without a screen are ignored.
    void OpenScreen(int32_t iIndex);
    OvAdventureGame_MenuBase* GetCurrentScreen() const { return m_pCurrent; }
    OvAdventureGame_MenuBase* GetScreen(int32_t iIndex) const;
    // Puts another screen in a filled entry (it keeps the entry's background
    // wish); for tools and tests that drive the manager with screens of their own.
    void SetScreen(int32_t iIndex, std::unique_ptr<OvAdventureGame_MenuBase> pScreen);
    // The load screen for a data-folder episode (-1: the adventure-game
    // manager's current one); nothing while the load screen is current.
    void OpenLoadScreen(int32_t iEpisode);
    Starwake_MenuBG& GetBackground() { return *m_pBackground; }

    void SetFEAnimation(int32_t iValue) { m_iFEAnimation = iValue; }
    int32_t GetFEAnimation() const { return m_iFEAnimation; }

    // Null restores the defaults.
    void SetNeighbours(OvMenuNeighbours* pNeighbours);
    OvMenuNeighbours& Neighbours() { return *m_pNeighbours; }

    // --- OvMenuScreenInterface --------------------------------------------------------
    void SwitchToScreen(int32_t iIndex) override { OpenScreen(iIndex); }
    void OpenLoadScreenFor(int32_t iEpisode) override { OpenLoadScreen(iEpisode); }
    bool IsScreenCurrent() const override { return m_pCurrent != nullptr; }

    int32_t m_bWantsBackground = 0;
    int32_t m_iFEAnimation = 0;

private:
    void ReadClosedScreen();
    // The current screen read once it has closed, or else updated (and the
    // background it wants noted once it closes).
    void StepCurrent(OvAdventureGameHud* pHud);
    // The current screen is closing or closed and may hand over in this frame.
    bool CanHandOverAtOnce() const;
    // Screens passed in one frame at most: main menu, episode menu, load screen.
    static constexpr int32_t kSameFrameHandOvers = 4;
    void StepBackground();
    void StopApplication();

    std::unique_ptr<OvAdventureGame_MenuBase> m_apScreens[OV_MENU_SCREEN_COUNT];
    std::unique_ptr<Starwake_MenuBG> m_pBackground;
    OvAdventureGame_MenuBase* m_pCurrent = nullptr;
    OvMenuNeighbours m_DefaultNeighbours;
    OvMenuNeighbours* m_pNeighbours = &m_DefaultNeighbours;
    bool m_bJoinedUpdateList = false;
    // The load screen stands in the subtitle hide list.
    bool m_bSubtitlesHidden = false;
};
