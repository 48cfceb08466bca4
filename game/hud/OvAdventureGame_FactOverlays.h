#pragma once
// OvAdventureGame_FactOverlays: the small pop-up ("COLLECTS" in the episode's
// "/VelaTool/Facts/Facts") that shows a fact (a title and a text from a level
// script) or a card the player has just collected (its title, description and
// picture, borrowed from the collections screen's package). While it is up it
// holds the game clock (the modal list) and hides the HUD; one button, or the
// back input, closes it. A blocking screen (pause, collections, a front-end
// menu) hides it at once and it stays closed.
//
// Ownership: embedded in the overlay manager, which initialises, loads, updates
// and shuts it down; it asks the manager whether it is blocked. Thread: main
// thread. Errors: none; before episode 1 it never initialises and its
// operations change only its flags.
#include <cstdint>

#include "ui/OvAdventureGame_VelaBase.h"

class OvAdventureGame_OverlayManager;

inline constexpr char OV_FACTS_SCENE[] = "COLLECTS";
inline constexpr char OV_FACTS_LAYOUT[] = "/VelaTool/Facts/Facts";
// The buttons' faces: 105 x 40 layout units about their centres.
inline constexpr float OV_FACTS_BUTTON_HALF_WIDTH = 52.5f, OV_FACTS_BUTTON_HALF_HEIGHT = 20.0f;
inline constexpr int32_t OV_FACT_KIND_FACT = 0;
inline constexpr int32_t OV_FACT_KIND_CARD = 1;

class OvAdventureGame_FactOverlays : public OvAdventureGame_VelaBase
{
public:
    explicit OvAdventureGame_FactOverlays(OvAdventureGame_OverlayManager* pOwner = nullptr) : m_pOwner(pOwner) {}
    ~OvAdventureGame_FactOverlays() override;

    // The base update and input, then the blocking rule, the close and the loops.
    void Update() override;
    // Only from episode 1 on: the layout of the episode and the two buttons.
    void Init() override;
    // Closed at once, the layout forgotten, then the base Shutdown.
    void Shutdown() override;
    virtual void HandleInput();

    // Title and text ids of the package's string table.
    void ShowFact(uint32_t uiTitle, uint32_t uiDescription);
    // Text ids and a picture texture id of the collections package.
    void ShowCard(uint32_t uiTitle, uint32_t uiDescription, uint32_t uiPicture);
    // Initialises when it is not; ends its input and, if open, hides at once.
    void Close();
    // Open or closing.
    bool IsPopupOpen() const { return m_bPopupOpen != 0 || m_bClosing != 0; }

    int32_t m_bPopupOpen = 0;
    int32_t m_bCloseRequested = 0;
    int32_t m_bClosing = 0;
    int32_t m_iKind = OV_FACT_KIND_FACT;
    int32_t m_iSelected = -1;
    int32_t m_iPrevSelected = -1;

private:
    void Open(int32_t iKind);
    void ShowPanel();
    bool IsBlocked() const;
    void RequestClose();
    // Gives back the modal list and the HUD once.
    void ReleaseHolds();
    void SetSelection(int32_t iSelected);

    OvAdventureGame_OverlayManager* m_pOwner;
    int32_t m_bHolding = 0;   // on the modal list and hiding the HUD
};
