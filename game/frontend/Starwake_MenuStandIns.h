#pragma once
// Stand-in for the front-end screen of later work: the help screen (11). It has
// its id and its background wish, opens at once without a package, and closes
// in its input step with the next screen its caller asked for (RequestClose)
// or, on the back key, towards the main menu that leads to it.
//
// Ownership: the menu manager owns them. Thread: main thread. Errors: none.
#include <cstdint>

#include "game/frontend/OvAdventureGame_MenuBase.h"

// Stand-in: replaced by the help screen's own class.
class Starwake_MenuStandIn : public OvAdventureGame_MenuBase
{
public:
    explicit Starwake_MenuStandIn(int32_t iScreenId) : OvAdventureGame_MenuBase(iScreenId) {}
    void OnOpening() override;
    void OnClosing() override { m_iState = STATE_CLOSED; }
    // Closes in the next input step, towards iNext.
    void RequestClose(int32_t iNext)
    {
        m_iRequestedNext = iNext;
        m_bCloseRequested = 1;
    }
    void HandleInput() override;

private:
    int32_t m_iRequestedNext = 0;
    int32_t m_bCloseRequested = 0;
};
