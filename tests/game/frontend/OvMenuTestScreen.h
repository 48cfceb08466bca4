#pragma once
// A front-end screen for driving the menu manager without any package: it opens
// at once and closes in its next input step towards the screen the test asked
// for, or towards the main menu on the back key. The manager tests put it in
// entry 11 (the help screen's).
#include <cstdint>

#include "game/frontend/OvAdventureGame_MenuBase.h"
#include "game/frontend/OvAdventureGame_MenuManager.h"

class MenuTestScreen : public OvAdventureGame_MenuBase
{
public:
    explicit MenuTestScreen(int32_t iScreenId) : OvAdventureGame_MenuBase(iScreenId) {}
    void OnOpening() override
    {
        OvAdventureGame_MenuBase::OnOpening();
        m_iNextScreen = 0;
        m_iState = STATE_ACTIVE;
    }
    void OnClosing() override { m_iState = STATE_CLOSED; }
    // Closes in the next input step, towards iNext.
    void RequestClose(int32_t iNext)
    {
        m_iRequestedNext = iNext;
        m_bCloseRequested = 1;
    }
    void HandleInput() override
    {
        if (!m_bCloseRequested && IsBackPressed())
            RequestClose(OV_MENU_MAIN);
        if (!m_bCloseRequested)
            return;
        m_bCloseRequested = 0;
        m_iNextScreen = m_iRequestedNext;
        Close();
    }

private:
    int32_t m_iRequestedNext = 0;
    int32_t m_bCloseRequested = 0;
};
