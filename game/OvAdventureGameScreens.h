#pragma once
// What the adventure-game manager asks of the game's screen managers (HUD,
// in-game screens and front-end menus), of the talking enemy's speech
// controller and of the light manager's danger lights. Those subsystems
// register their implementations into the manager (SetScreens,
// SetSpeechControllerFactory, SetDangerLights).
//
// The HUD manager's reset goes to it through OvAdventureGameHud, the overlay
// manager's services through OvAdventureGameOverlay, the inventory manager's
// reset through OvAdventureGameInventory, the narrative and dialogue-choice
// managers' through OvAdventureGameNarrative and OvAdventureGameDecision.
// The front end's services go to the menu manager's OvMenuScreenInterface
// (runtime/OvGameNeighbours.h).
// The pause manager's reset, shutdown and shown flag through OvAdventureGamePause,
// the mini-game manager's reset through OvAdventureGameMiniGames.
// Stand-in: until the in-game screen, enemy and lighting issues land, the
// other defaults below stand in: they do nothing and answer "free", "closed"
// or "none".
//
// Ownership: the manager owns its speech controller; screens and lights are
// borrowed and must outlive their registration. Thread: main thread.
// Errors: none.
#include <cstdint>
#include <memory>
#include <vector>

class OvNodeBase;

// The screen managers ResetGameManagers resets, in its order.
enum OvGameScreenManager : int32_t
{
    OvGameScreen_MiniGame = 0,
    OvGameScreen_Collectables,
    OvGameScreen_Decision,
    OvGameScreen_Hud,
    OvGameScreen_Inventory,
    OvGameScreen_Narrative,
    OvGameScreen_Objectives,
    OvGameScreen_Overlay,
    OvGameScreen_Pause,
    OvGameScreen_Count
};

class OvAdventureGameScreens
{
public:
    virtual ~OvAdventureGameScreens() = default;
    // Each screen manager's Reset (the HUD's through OvAdventureGameHud).
    virtual void ResetScreenManager(OvGameScreenManager eWhich);
    // Decision: ShutdownUi; overlay: ShutdownFacts; narrative: ShutdownDisplay;
    // pause: ShutdownMenu.
    virtual void ShutdownDecision();
    virtual void ShutdownFacts();
    virtual void ShutdownSubtitles();
    virtual void ShutdownPauseMenu();
    // Menu manager.
    virtual void OpenLoadScreen(int32_t iEpisode);
    virtual void SwitchMenuScreen(int32_t iScreen);
    virtual bool IsMenuScreenOpen();
    // Overlay manager. The end-of-act busy word has no source: always free.
    virtual uint32_t GetEndActBusy() { return 0; }
    virtual bool IsPopupShown();
    virtual void ShowEpisodeComplete();
    virtual void Fade(int32_t bOut);
    virtual void SetLetterBox(uint32_t uiOn);
    virtual void CutLetterBox(int32_t bOn);
    // Pause manager.
    virtual bool IsPauseShown();
    // Mini-game manager: the running game has its result and is still ending
    // (its result panel to come or up).
    virtual bool IsMiniGameShowingResult();
    // Narrative manager.
    virtual void FinishAllLines();
};

// The talking enemy's speech controller: reset, and its step while episode 2 runs.
class OvAdventureGameSpeechController
{
public:
    virtual ~OvAdventureGameSpeechController() = default;
    virtual void Reset() {}
    virtual void Update() {}
};
using OvSpeechControllerFactory = std::unique_ptr<OvAdventureGameSpeechController> (*)();

// The light manager's lights as the danger lights see them.
struct OvDangerLight
{
    OvNodeBase* m_pNode = nullptr;     // its Enabled flag switches it
    uint32_t m_uiDefinitionFlags = 0;  // the definition's light-flags word
};
class OvAdventureGameLights
{
public:
    virtual ~OvAdventureGameLights() = default;
    // Every light instance of the light manager (OvSgLightNode), in list order.
    virtual void ListLights(std::vector<OvDangerLight>& rOut);
};

// The Umbrel death light (OvSgUmbrelDeathLightNode, whose record names the
// adventure-game manager): its current level, 0 while dark.
class OvDeathLightLevel
{
public:
    virtual ~OvDeathLightLevel() = default;
    virtual uint32_t GetCurrentLevel() const = 0;
};
inline constexpr char OV_DEATH_LIGHT_CLASS[] = "OvSgUmbrelDeathLightNode";
