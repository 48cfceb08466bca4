#pragma once
// Starwake_HelpScreen: front-end screen 11. It plays its title in, then brings
// in the overlay's tutorial pop-up and pages through the overlay manager's
// tutorial records (pages 0 to 6), each a header and one to three items of a
// picture and a text. The pop-up's back button goes a page back (from page 0
// it leaves for the main menu), its next button a page on (hidden on the last
// page); the back key leaves from any page. The buttons answer the pointer
// only.
//
// Ownership: the menu manager owns the screen; the pop-up's elements belong to
// the overlay's layout and the page records to the overlay manager, both only
// read here. Thread: main thread. Errors: none; a missing element or overlay
// manager leaves that part of the page empty.
#include <cstdint>

#include "game/frontend/OvAdventureGame_MenuBase.h"

inline constexpr int32_t OV_HELP_LAST_PAGE = 6;

class Starwake_HelpScreen : public OvAdventureGame_MenuBase
{
public:
    enum Control : int32_t
    {
        CONTROL_BACK = 0,
        CONTROL_NEXT = 1,
    };

    Starwake_HelpScreen();

    void Init() override;
    void OnOpening() override;
    // The title's sound cues; once the intros are done the pop-up comes in,
    // then the selected button loops its highlight and the idle rule runs.
    void OnActive() override;
    void OnClosing() override;
    void OnClosed() override;
    void OnQuitting() override;
    void Open() override;
    // Input ends, the pop-up goes out, the title plays back to its start.
    void Close() override;
    void OnSelect(int32_t iIndex) override;
    void OnDeselect(int32_t iIndex) override;
    void Activate(int32_t iIndex) override;
    void HandleInput() override;

    // Brings the tutorial pop-up in (on page 0) or out; nothing when it already is.
    void ShowPopup(bool bShown);
    // The buttons and the items of the current page.
    void ShowPage();

    int32_t m_iPage = 0;
    int32_t m_bPopupShown = 0;
};
