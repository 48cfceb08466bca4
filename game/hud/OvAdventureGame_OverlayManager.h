#pragma once
// OvAdventureGame_OverlayManager ('OOVE'): the manager singleton behind
// everything laid over the game and the front end. It embeds the overlay screen
// and the fact and card screen, keeps the save icon's and the objective
// notice's timers, the seven tutorial topics, the title callback and the
// "Force_Letterbox" attribute, and offers fades, letterbox, pop-ups and
// messages, tutorials, titles, the episode-complete pop-up, the mini-game
// cards, the save icon, the objective notice, facts and cards, the cursor,
// pointer mode and the vehicle buttons. It opens last among the game managers
// (priority 10002) and installs itself as the script services' overlay while
// open, so the fade and letterbox script functions reach it.
//
// Ownership: the class record owns the singleton (g_pOverlayManagerSlot). The
// title callback holds its script node by a counted reference. Thread: main
// thread. Errors: requests that cannot show now are kept (fade, letterbox) or
// dropped (see each service); a missing or refused package is reported once on
// stderr and leaves the overlay unloaded.
#include <cstdint>
#include <string>

#include "core/OvManagerBase.h"
#include "core/OvString.h"
#include "game/OvAdventureGameOverlay.h"
#include "game/hud/OvAdventureGame_FactOverlays.h"
#include "game/hud/OvAdventureGame_Overlays.h"
#include "game/hud/OvRoomShownGate.h"
#include "script/OvScriptGameServices.h"

inline constexpr char OV_OVERLAY_MANAGER_NAME[] = "OvAdventureGame_OverlayManager";
inline constexpr int32_t OV_TUTORIAL_TOPICS = 8;   // seven topics and an empty record

struct OvTutorialTopic
{
    OvString m_Name;   // upper case
    uint32_t m_uiTitle = 0;
    uint32_t m_auiHints[3] = {};
    uint32_t m_auiPictures[3] = {};
    int32_t m_iPages = 0;
};

// The neighbours the manager reads: the collections screen's shown flag (the
// collectables manager's), the pause screen's (the pause manager's) and the
// mini-game manager's current game name.
class OvOverlayNeighbours
{
public:
    virtual ~OvOverlayNeighbours() = default;
    virtual bool IsCollectionsShown();
    virtual bool IsPauseShown();
    virtual std::string GetMiniGameName();
};

class OvAdventureGame_OverlayManager : public OvManagerBase, public OvAdventureGameOverlay, public OvScriptOverlay
{
    OV_DECLARE_NODE_CLASS(OvAdventureGame_OverlayManager)

public:
    // The singleton, or null.
    static OvAdventureGame_OverlayManager* Get();

    OvAdventureGame_OverlayManager();
    ~OvAdventureGame_OverlayManager() override;

    // Icon, group and "Force_Letterbox".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Sets ActiveDebugRender; 1.
    int CreateRuntimeData() override;
    void DeleteRuntimeData() override {}
    // Act end: bars and fade out animated, icon and notice down, callbacks
    // emptied, cursor arrow, title card down, the generic pop-up closed at once
    // (an open tutorial stays), the fact screen closed. 1.
    int Reset(OvMessage* pMessage) override;
    void DebugRender() override {}
    // The ten steps; the first frame waits for the package.
    void Update() override;
    // Joins the application's update list and installs the script overlay. 1.
    int Open() override;
    // Takes the script overlay out.
    void Close() override;

    // --- Services -----------------------------------------------------------------------------
    void Fade(bool bOn) override;
    void CutFade(bool bOn) { m_Overlays.CutFade(bOn); }
    void SetLetterBox(bool bOn) override;
    void CutLetterBox(bool bOn) override { m_Overlays.CutLetterBox(bOn); }
    void ShowTitles();
    // A null script node clears the callback.
    void SetCallback(OvNodeBase* pScript, const char* pcFunction);
    // Indexes above 6 are ignored.
    void SetHudCallback(uint32_t uiIndex, OvNodeBase* pScript, const char* pcFunction);
    void ShowTutorial(const char* pcTopic);
    void TutorialsOff();
    void ShowPopup(uint32_t uiHeader, uint32_t uiDescription, uint32_t uiString, int32_t iLabel1, int32_t iLabel2);
    void ShowMessage(uint32_t uiHeader, uint32_t uiDescription, uint32_t uiString, int32_t iLabel);
    void ShowObjectiveNotice(uint32_t uiText);
    void ResetObjectiveText() { m_Overlays.SetObjectiveText(0); }
    void ShowSaveIcon(bool bShow) override;
    // Kind 0 intro, 1 success, 2 fail, of the current mini-game.
    void ShowMiniGameCard(int32_t iKind);
    void ShowEpisodeComplete() override { m_Overlays.ShowEpisodeComplete(); }
    void EnterPointerMode() override;
    void LeavePointerMode() override;
    void SetCursorMode(int32_t iMode) { m_Overlays.SetCursorMode(iMode); }
    void ShowVehicleButtons(bool bShow, bool bInstant) override { m_Overlays.ShowVehicleButtons(bShow, bInstant); }
    void ShowCard(uint32_t uiTitle, uint32_t uiDescription, uint32_t uiPicture);
    void ShowFact(const char* pcTitle, const char* pcDescription);
    void ShutdownFacts() override;

    // --- OvAdventureGameOverlay ---------------------------------------------------------------
    bool IsPopupShown() const override { return m_bPopupFromService != 0; }
    void ResetOverlay() override { Reset(nullptr); }
    uint32_t GetTutorialsOn() const override { return m_bTutorialsOn; }
    void SetTutorialsOn(uint32_t bOn) override { m_bTutorialsOn = bOn; }
    uint32_t GetTutorialsOnManualControl() const override { return m_bTutorialsOnManualControl; }
    void SetTutorialsOnManualControl(uint32_t bOn) override { m_bTutorialsOnManualControl = bOn; }

    // --- OvScriptOverlay ------------------------------------------------------------------------
    void SetLetterBox(uint32_t uiValue) override { SetLetterBox(uiValue != 0); }
    void CutLetterBox(int32_t bOn) override { CutLetterBox(bOn != 0); }
    void Fade(int32_t bOut) override { Fade(bOut != 0); }
    void CutFade(int32_t bOn) override { CutFade(bOn != 0); }

    // Null restores the stand-in defaults.
    void SetNeighbours(OvOverlayNeighbours* pNeighbours);
    bool IsPackageRefused() const { return m_bPackageRefused; }
    // The fact and card pop-up is open or closing.
    bool IsFactOpen() const { return m_Facts.IsPopupOpen(); }
    OvOverlayNeighbours& Neighbours() const { return *m_pNeighbours; }
    // Something covers the room now: a menu screen (the load screen over an
    // act starting), the overlay's fade (shown or asked for) or a title. Without an overlay manager only the menu screens count.
    static bool IsRoomCovered();
    // The room has been seen since the act started (OvRoomShownGate).
    bool IsRoomShown() const { return m_RoomGate.IsOpen(); }
    // An in-game screen may not open now: the hidden UI, the overlay's generic
    // or tutorial pop-up, the fact and card pop-up, the player's death or the
    // act end (from when it is asked for).
    static bool IsInGameScreenRefused();

    OvAdventureGame_Overlays m_Overlays;
    OvAdventureGame_FactOverlays m_Facts{this};
    int32_t m_bSaveIconShowing = 0;
    int32_t m_bSaveIconHideAsked = 0;
    float m_fSaveIconTime = 0.0f;          // seconds since the icon was last shown
    int32_t m_bObjectiveTiming = 0;
    float m_fObjectiveTime = 0.0f;         // seconds up, outside collections and pause
    // The notice's text asked for under a menu screen (the load screen over a
    // resumed act) or before the act's room was seen: it shows once the room
    // has been (0: none).
    uint32_t m_uiHeldObjectiveText = 0;
    OvRoomShownGate m_RoomGate;
    int32_t m_bPopupFromService = 0;
    int32_t m_bTitleCallbackPending = 0;
    uint32_t m_bTutorialsOn = 1;
    uint32_t m_bTutorialsOnManualControl = 0;
    OvScriptNodeRef m_TitleScript;
    OvString m_TitleFunction;
    uint32_t Force_Letterbox = 0;
    OvTutorialTopic m_aTopics[OV_TUTORIAL_TOPICS];

private:
    void BuildTopics();
    void StepScreens();
    bool WaitStep();
    void RefusePackage();
    void LetterBoxOut();
    void FadeIn();

    OvOverlayNeighbours m_DefaultNeighbours;
    OvOverlayNeighbours* m_pNeighbours = &m_DefaultNeighbours;
    bool m_bPackageRefused = false;
    bool m_bJoinedUpdateList = false;
};
