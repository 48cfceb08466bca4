#include "game/frontend/Starwake_MenuStandIns.h"

void Starwake_MenuStandIn::OnOpening()
{
    OvAdventureGame_MenuBase::OnOpening();
    m_iNextScreen = 0;
    m_iState = STATE_ACTIVE;
}

void Starwake_MenuStandIn::HandleInput()
{
    if (!m_bCloseRequested)
        return;
    m_bCloseRequested = 0;
    m_iNextScreen = m_iRequestedNext;
    Close();
}
