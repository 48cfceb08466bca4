#include "game/frontend/Starwake_MenuStandIns.h"

#include "game/frontend/OvAdventureGame_MenuManager.h"

void Starwake_MenuStandIn::OnOpening()
{
    OvAdventureGame_MenuBase::OnOpening();
    m_iNextScreen = 0;
    m_iState = STATE_ACTIVE;
}

void Starwake_MenuStandIn::HandleInput()
{
    // The back key leaves towards the main menu, so the running game never
    // rests on a screen without a way out.
    if (!m_bCloseRequested && IsBackPressed())
        RequestClose(OV_MENU_MAIN);
    if (!m_bCloseRequested)
        return;
    m_bCloseRequested = 0;
    m_iNextScreen = m_iRequestedNext;
    Close();
}
