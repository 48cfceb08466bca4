#pragma once
// OvAdventureGame_Overlays: the topmost game screen, drawn from the package
// "Data/Common/VelaTool/Popup/Popup" (scene "POPUP"): the generic pop-up with
// one or two labelled buttons, the tutorial and end-of-episode pop-up, the
// objective notice, the save icon, the full-screen fade, the letterbox bars, the
// title card, the pointer cursor and the three vehicle buttons. The overlay
// manager (OvAdventureGame_OverlayManager) embeds it and offers its operations
// as services; other screens read its pop-up flags and pressed result.
//
// Ownership: embedded in the manager; the base owns the package job and the
// seven controls; the text generators are members, bound to their text
// elements while the package is loaded. The control callbacks hold their
// script nodes by counted references. Thread: main thread. Errors: element
// operations on elements the package lacks do nothing and count as finished;
// texts are cut to 1023 characters.
#include <cstdint>

#include "core/OvString.h"
#include "game/OvAdventureGamePause.h"
#include "game/hud/OvStringGenerator.h"
#include "script/OvScriptGameServices.h"
#include "ui/OvAdventureGame_VelaBase.h"

inline constexpr char OV_POPUP_LAYOUT_PATH[] = "Data/Common/VelaTool/Popup/Popup";
inline constexpr int32_t OV_OVERLAY_CONTROLS = 7;
inline constexpr int32_t OV_OVERLAY_LABELS = 6;
inline constexpr int32_t OV_OVERLAY_NONE = -1;
// "OK", "CANCEL", "YES", "NO", "NEXT", "BACK": the text ids of label indexes 0-5.
extern const char* const g_apcOverlayLabelNames[OV_OVERLAY_LABELS];
// The scene whose string table the notice and the mini-game cards fall back to:
// the pause screen's.
inline constexpr const char* OV_OVERLAY_PAUSE_SCENE = OV_PAUSE_SCENE;

// The seven controls of the screen, by index.
enum OvOverlayControl : int32_t
{
    OvOverlayControl_PopupButton1 = 0,
    OvOverlayControl_PopupButton2,
    OvOverlayControl_TutorialButton1,
    OvOverlayControl_TutorialButton2,
    OvOverlayControl_Vehicle1,
    OvOverlayControl_Vehicle2,
    OvOverlayControl_Vehicle3,
};

struct OvOverlayCallback
{
    OvScriptNodeRef m_Script;
    OvString m_Function;
};

class OvAdventureGame_Overlays : public OvAdventureGame_VelaBase
{
public:
    OvAdventureGame_Overlays();
    ~OvAdventureGame_Overlays() override;

    // HandleInput, the cursor, the pop-ups' closing, the loops, the title card's
    // end, the pending letterbox and fade, the HUD hide and the selection.
    void Update() override;
    // Flags cleared, selection and labels -1, layout path, scene and the controls.
    void Init() override;
    virtual void HandleInput();

    // --- Pop-ups ------------------------------------------------------------------------------
    void ShowPopup(uint32_t uiHeader, uint32_t uiDescription, uint32_t uiString, int32_t iLabel1, int32_t iLabel2);
    void ShowMessage(uint32_t uiHeader, uint32_t uiDescription, uint32_t uiString, int32_t iLabel);
    // Texts may be null (a single space); each is cut to 1023 characters.
    void ShowCardText(const char* pcHeader, const char* pcDescription, const char* pcString, int32_t iLabel);
    void ClosePopup(bool bInstant);
    void OpenTutorial(uint32_t uiTitle);
    void ShowTutorial1(uint32_t uiTitle, uint32_t uiHint1, uint32_t uiPicture1);
    void ShowTutorial2(uint32_t uiTitle, uint32_t uiHint1, uint32_t uiPicture1, uint32_t uiHint2,
                       uint32_t uiPicture2);
    void ShowTutorial3(uint32_t uiTitle, uint32_t uiHint1, uint32_t uiPicture1, uint32_t uiHint2,
                       uint32_t uiPicture2, uint32_t uiHint3, uint32_t uiPicture3);
    void CloseTutorial(bool bInstant);
    void ShowEpisodeComplete();

    // --- Notice, save icon, letterbox, fade, titles, cursor, vehicle buttons -------------------
    // uiText 0: no id ("NEW_OBJECTIVE" unless a text id 0 exists).
    void SetObjectiveText(uint32_t uiText);
    // While the notice is up with "NEW_OBJECTIVE" standing in for a text that no
    // loaded package held, puts the text in once one does.
    void RetryObjectiveText();
    void ShowObjectiveNotice(uint32_t uiText);
    // Plays the notice out if it is up.
    void DropObjectiveNotice();
    void ShowSaveIcon(bool bShow);
    void ShowLetterBox();
    void CutLetterBox(bool bOn);
    void CutFade(bool bOn);
    void ShowTitles();
    void HideTitle();
    void SetCursorMode(int32_t iMode);
    void ShowVehicleButtons(bool bShow, bool bInstant);
    void OnControlPressed(int32_t iIndex);

    bool IsPopupOpen() const { return m_bPopupOpen != 0; }
    bool IsTutorialOpen() const { return m_bTutorialOpen != 0; }
    int32_t GetPressedResult() const { return m_iPressedResult; }

    int32_t m_bSaveIconShown = 0;
    int32_t m_bObjectiveShown = 0;
    uint32_t m_uiPendingObjectiveText = 0;  // the notice's text not found yet (0: none)
    int32_t m_bPopupOpen = 0;
    int32_t m_bPopupCloseRequested = 0;
    int32_t m_bTutorialCloseRequested = 0;
    // A pop-up or the tutorial opened since the last update's end: the press
    // that opened it is no answer to it.
    int32_t m_bJustOpened = 0;
    int32_t m_bLetterBoxShown = 0;
    int32_t m_bLetterBoxRequested = 0;
    uint32_t m_uiLetterBoxOverride = 0;
    int32_t m_bFadeShown = 0;
    int32_t m_bFadeRequested = 0;
    int32_t m_bTitleShown = 0;
    int32_t m_bHideOverlays = 0;
    int32_t m_bTutorialOpen = 0;
    int32_t m_bVehicleMode = 0;
    int32_t m_bPointerDriven = 0;
    int32_t m_iSelected = OV_OVERLAY_NONE;
    int32_t m_iPrevSelected = OV_OVERLAY_NONE;
    int32_t m_iPressedResult = OV_OVERLAY_NONE;
    int32_t m_iButton1Label = OV_OVERLAY_NONE;
    int32_t m_iButton2Label = OV_OVERLAY_NONE;
    int32_t m_iCursorMode = 0;
    OvStringGenerator m_HeaderText;
    OvStringGenerator m_DescriptionText;
    OvStringGenerator m_StringText;
    OvOverlayCallback m_aCallbacks[OV_OVERLAY_CONTROLS];

private:
    void ResetState();
    void OpenPopupFrame(uint32_t uiHeader, uint32_t uiDescription, uint32_t uiString);
    void ShowPopupFrame();
    // A pop-up's frame closed at once: its closed pose, then hidden.
    void PutAway(uint32_t uiFrame);
    void SetButton2Label(int32_t iLabel);
    void SetPanel(int32_t iPanel, uint32_t uiHint, uint32_t uiPicture);
    void SetControlEnabled(int32_t iIndex, bool bEnabled);
    bool IsControlEnabled(int32_t iIndex) const;
    bool IsControlDone(int32_t iIndex) const;
    void SelectWithPointer();
    void SelectWithPad();
    void PlaceCursor();
    void StepClosing();
    // Plays a closing frame out once its press has played, and marks it closed.
    void FinishClose(uint32_t uiFrame, int32_t& rbOpen, int32_t& rbCloseRequested, bool bReleaseModal);
    void UpdateVehicleButtons();
    bool ClockFrozen() const;
    // The fade and the bars cut away, each still requested: the update cuts them
    // back in once nothing stands in front of the room.
    void PutCoverAside();
};
