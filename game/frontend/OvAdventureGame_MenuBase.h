#pragma once
// OvAdventureGame_MenuBase: the base of every front-end screen and of the logo
// background. It adds to the UI screen base a state machine the menu manager
// drives once per frame through Update, the hovered control with its change
// notices, an idle time-out, the next-screen result the manager reads once the
// screen has closed, and whether the logo background should show behind it.
//
// Ownership: the menu manager owns every screen; a screen owns nothing beyond
// its screen base. Thread: main thread. Errors: none.
#include <cstdint>

#include "ui/OvAdventureGame_VelaBase.h"

class UI_Button;

// Seconds of scaled time without pointer mode or pad input before a screen goes inactive.
inline constexpr float OV_MENU_IDLE_SECONDS = 120.0f;
// The shared click delay, seconds.
inline constexpr float OV_MENU_CLICK_DELAY = 0.5f;
// The bar the front-end menus highlight a hovered list entry with, from the
// entry's place: this far left and right of it and up and down (layout pixels).
inline constexpr float OV_MENU_ROW_LEFT = 200.0f;
inline constexpr float OV_MENU_ROW_RIGHT = 220.0f;
inline constexpr float OV_MENU_ROW_HALF_HEIGHT = 15.0f;

class OvAdventureGame_MenuBase : public OvAdventureGame_VelaBase
{
public:
    enum State : int32_t
    {
        STATE_IDLE = 0,
        STATE_OPENING = 1,
        STATE_ACTIVE = 2,
        STATE_CLOSING = 3,
        STATE_CLOSED = 4,
        STATE_QUITTING = 5,
        STATE_INACTIVE = 6,
    };

    OvAdventureGame_MenuBase() : OvAdventureGame_MenuBase(0) {}
    explicit OvAdventureGame_MenuBase(int32_t iScreenId);
    ~OvAdventureGame_MenuBase() override;

    // The screen base's update, the state's handler, input while active, the
    // input delay on real time, then the selection change notices.
    void Update() override;

    virtual void OnIdle() {}
    // Next screen -1, frame mark 0, the overlays fade back in and drop the
    // letterbox. The state stays: derived screens move on once loaded.
    virtual void OnOpening();
    // The idle rule.
    virtual void OnActive();
    virtual void OnClosing() {}
    // Hides, unloads and stops the screen's own sounds.
    virtual void OnClosed();
    virtual void GoInactive() { m_iState = STATE_INACTIVE; }
    // Mouse activity or pad input wakes the screen.
    virtual void OnInactive();
    virtual void GoActive() { m_iState = STATE_ACTIVE; }
    virtual void OnQuitting() { Close(); }
    // Opening; the package load is asked for when it is not loaded yet.
    virtual void Open();
    virtual void Close();
    virtual void Quit() { m_iState = STATE_QUITTING; }
    virtual void OnSelect(int32_t iIndex) {}
    virtual void OnDeselect(int32_t iIndex) {}
    virtual void Activate(int32_t iIndex) {}
    // No screen gives this hook behaviour.
    virtual void BeforeInput() {}
    virtual void HandleInput() = 0;

    // --- Shared by the menus -------------------------------------------------------------
    // The enabled control whose bound holds the pointer (thousandths of the
    // window made layout pixels), the lowest priority winning (the highest with
    // bHighestWins) and the lowest index among equals; -1 for none.
    int32_t PickControlAtPointer(bool bHighestWins = false) const;
    // In pointer mode only: the picked control becomes the selection, and an
    // accept (on release) activates it and starts the click delay.
    void SelectAndActivateWithPointer(bool bHighestWins = false);
    // While the title element animates: the sound once in a frame that passes
    // any of the cue frames (m_uiLastFrame holds the last frame seen). True
    // while it animates.
    bool StepTitleCues(uint32_t uiTitleId, const uint32_t* puiCues, uint32_t uiCueCount, int32_t iSound);
    // Control i: a button on the element with a rectangle bound (half sizes) at
    // a layout point, priority 0, enabled.
    UI_Button* MakeRectButton(int32_t i, uint32_t uiElementId, float fHalfWidth, float fHalfHeight, float fX,
                              float fY);
    // Control i for a list entry placed at a layout point: a click anywhere on
    // the entry's highlight row takes it (at least fHalfHeight up and down, for
    // an entry of two lines), not only on its letters.
    UI_Button* MakeRowButton(int32_t i, uint32_t uiElementId, float fX, float fY,
                             float fHalfHeight = OV_MENU_ROW_HALF_HEIGHT);
    // Whether every listed element has finished animating.
    static bool AreAnimationsDone(const uint32_t* puiIds, uint32_t uiCount);
    // The intros play "ANIMIN_START" to "ANIMIN_END", not eased, the first
    // uiWithChildren of them with their children.
    static void PlayIntros(const uint32_t* puiIds, uint32_t uiCount, uint32_t uiWithChildren);
    // The intros snap to their "ANIMIN_START" frame and count as finished.
    static void SnapIntrosToStart(const uint32_t* puiIds, uint32_t uiCount);
    // True once the title has finished its intro. Before that, a click, accept
    // or back finishes the intros at once (they snap to "ANIMIN_END") and
    // answers true, so the input that came with it is taken, not lost.
    static bool IntrosLetInputThrough(uint32_t uiTitleId, const uint32_t* puiIntros, uint32_t uiCount);
    // A jump: the element plays from the label to itself.
    static void JumpToLabel(uint32_t uiId, uint32_t uiLabel);
    // The same jump, the element's children with it (a drop-down's list).
    static void JumpWithChildren(uint32_t uiId, uint32_t uiLabel);
    // An on/off option's value where the player sees it: the word "ON" or "OFF"
    // on its text element and its tick element at the label "ON" or "OFF".
    static void ShowOnOff(uint32_t uiText, uint32_t uiTick, int32_t bOn);
    // The highlight of a list of entries: with bOnEntry, its position and status
    // jump to the entry's label and the flash restarts "HILITELOOP_START" to
    // "HILITELOOP_END" whenever done (eased by iEase, with children by
    // bPropagate); otherwise the position rests hidden at uiRestLabel.
    static void KeepEntryHighlight(bool bOnEntry, uint32_t uiPos, uint32_t uiStatus, uint32_t uiHilite,
                                   uint32_t uiEntryLabel, uint32_t uiRestLabel, int32_t iEase, bool bPropagate);

    int32_t m_iSelection = -1;
    int32_t m_iPrevSelection = -1;
    uint32_t m_uiLastFrame = 0;       // frames of a watched animation, for derived screens
    float m_fInputDelay = 0.0f;       // seconds, real time
    float m_fIdleTime = 0.0f;         // seconds, scaled time
    int32_t m_iScreenId = 0;
    int32_t m_iState = STATE_IDLE;
    int32_t m_iNextScreen = 0;        // table index, 0 nothing follows, -1 stop the application
    int32_t m_bWantsBackground = 1;
};
