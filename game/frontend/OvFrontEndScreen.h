#pragma once
// OvFrontEndScreen: what the front end's option screens and entry menus share
// over the menu base. A screen names in its Init its layout and scene (the
// scene's name gives the entry highlight's elements), its intro elements (the
// first is its title, whose intro ticks a sound at cue frames), the highlight
// hidden as it closes, the screen back leads to and whether leaving writes the
// profile; from these this class opens the screen (scene shown, intros played,
// the screen's values shown), closes it (intros snapped back to their start),
// leaves it by back, and flashes the hovered control's highlight, which the
// screen places.
//
// Ownership: the menu manager, as every screen. The intro and cue lists are the
// screen's static tables and outlive it. Thread: main thread. Errors: none;
// before Init there are no intros and every intro counts as done.
#include <cstddef>
#include <cstdint>

#include "game/frontend/OvAdventureGame_MenuBase.h"

class UI_Button;

// The front end's drop-down lists hang below their head, which stays in view
// with the value in force: line k's middle stands OV_MENU_LIST_DROP + k x
// OV_MENU_LIST_PITCH layout pixels below the head's middle, where the layout
// draws it. A list laid over its own head read as the head showing its first
// line ("ON" over an inversion that was off).
inline constexpr float OV_MENU_LIST_DROP = 25.5f;
inline constexpr float OV_MENU_LIST_PITCH = 24.0f;
constexpr float OvMenuListLineY(float fHeadY, int32_t iLine)
{
    return fHeadY + OV_MENU_LIST_DROP + OV_MENU_LIST_PITCH * float(iLine);
}

// The first intros a screen names after its scene: the title
// "<scene>\SCREENTITLE", the flashes "<scene>\ANIM_FLASHES", then
// "<scene>\ANIM_OPTnn" for iOptions options, nn counting from 01.
// puiIntros holds iOptions + 2.
void OvNameIntros(const char* pcScene, int32_t iOptions, uint32_t* puiIntros);
// An entry menu's elements: its intros (an option an entry), the entries
// "<scene>\<pcEntry>nn" and their labels "OPTnn".
void OvNameEntryMenu(const char* pcScene, const char* pcEntry, int32_t iEntries, uint32_t* puiIntros,
                     uint32_t* puiEntries, uint32_t* puiEntryLabels);

class OvFrontEndScreen : public OvAdventureGame_MenuBase
{
public:
    // Indices into the screen's sound list.
    static constexpr int32_t SOUND_HOVER = 6;
    static constexpr int32_t SOUND_TITLE = 7;
    static constexpr int32_t SOUND_SELECT = 8;

    using OvAdventureGame_MenuBase::OvAdventureGame_MenuBase;

    // The base's; once loaded the scene shows, nothing follows yet, the intros
    // play, the screen's values show (ShowValues) and the screen is active.
    void OnOpening() override;
    // Closed once every intro is back at its start.
    void OnClosing() override;
    // The base's, and modal input ends.
    void OnClosed() override;
    // Closes towards no screen: the application stops.
    void OnQuitting() override;
    // The base's; nothing hovered; modal input begins.
    void Open() override;
    // The base's; modal input ends, the intros snap to their start and count
    // as finished, the closing highlight hides, and with m_bSavesProfile the
    // profile is written.
    void Close() override;
    // In range: the hover sound, then the highlight flashes in.
    void OnSelect(int32_t iIndex) override;
    // In range: the highlight flashes out.
    void OnDeselect(int32_t iIndex) override;
    // Nothing while the intro runs; once active the hovered control's highlight
    // keeps flashing, then the base's idle rule.
    void OnActive() override;
    // With m_bInputWaitsForTitle nothing passes before the title's intro is
    // done (a click or back finishes the intros at once); back closes an open
    // list, else leaves; a click on nothing closes an open list; the pointer
    // selects and activates.
    void HandleInput() override;
    // The open list closed with nothing chosen; nothing when none is open.
    virtual void CloseDropDown() {}

    int32_t m_iDropDown = -1;   // the screen's open list, -1 none

    // Whether every intro has finished animating.
    bool IntrosDone() const;

protected:
    // The base's Init; the screen's layout and scene, iControls empty control
    // slots, where back leads, and the entry highlight the scene names
    // "<scene>\HILITE" with its "_POS" and "_STATUS" elements.
    void InitScreen(const char* pcLayoutPath, const char* pcScene, int32_t iControls, int32_t iBackScreen);
    // The intros (the title first), how many of them play with their children,
    // and the title's cue frames.
    template <size_t N, size_t C>
    void SetIntros(const uint32_t (&auiIntros)[N], uint32_t uiWithChildren, const uint32_t (&auiCues)[C])
    {
        m_puiIntros = auiIntros;
        m_uiIntroCount = uint32_t(N);
        m_uiIntrosWithChildren = uiWithChildren;
        m_puiTitleCues = auiCues;
        m_uiTitleCueCount = uint32_t(C);
    }
    // As the screen opens, after its intros started: its values onto its elements.
    virtual void ShowValues() {}
    // The hovered control's highlight shown and placed; returns the element
    // that flashes, 0 for none. rbEntry marks an entry (back, defaults), whose
    // flash loops "HILITELOOP_START" to "HILITELOOP_END" rather than
    // "LOOP_START" to "LOOP_END".
    virtual uint32_t PositionHighlight(int32_t iIndex, bool& rbEntry) const;
    // The entry highlight's position shown at uiLabel (its status too with
    // bStatus); returns the highlight, an entry's.
    uint32_t PlaceEntryHighlight(uint32_t uiLabel, bool bStatus, bool& rbEntry) const;
    // The placed highlight flashes in with bIn, out otherwise.
    void PlaceHighlight(int32_t iIndex, bool bIn);
    // The hovered control's highlight stays placed and its loop restarts
    // whenever its flash has finished.
    void KeepHighlightFlashing();
    // False while the title's intro runs (ticking its cue sounds), then
    // whether every intro is done.
    bool IntroOver();
    // In range: the select sound and the control's press animation; false out of range.
    bool PressControl(int32_t iIndex);
    // Closes towards the back screen; back and the back entry both come here.
    virtual void Leave();
    // A rectangle button that plays "PRESS_START" to "PRESS_END" when pressed.
    UI_Button* MakePressButton(int32_t i, uint32_t uiElementId, float fHalfWidth, float fHalfHeight, float fX,
                               float fY);
    // The same press labels on a button made otherwise (a row button).
    static UI_Button* MakePressButton(UI_Button* pButton);

    uint32_t m_uiHighlight = 0;
    uint32_t m_uiHighlightPos = 0;
    uint32_t m_uiHighlightStatus = 0;
    uint32_t m_uiClosingHighlight = 0;     // hidden as the screen closes; 0 none
    int32_t m_iBackScreen = 0;             // where back leads
    bool m_bSavesProfile = false;          // the choices made here are written with the profile on Close
    bool m_bInputWaitsForTitle = false;
    bool m_bHighestWins = false;           // the pointer's pick among overlapping controls
    bool m_bHighlightWithChildren = false; // the flashes play with the element's children

private:
    const uint32_t* m_puiIntros = nullptr;
    uint32_t m_uiIntroCount = 0;
    uint32_t m_uiIntrosWithChildren = 0;
    const uint32_t* m_puiTitleCues = nullptr;
    uint32_t m_uiTitleCueCount = 0;
};
