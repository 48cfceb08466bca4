// The keypad key drawn lit in the frame just drawn, read from the UI scene's
// render states; -1 when every key is at rest.
#pragma once

#include <cstdint>

#include "game/minigames/Starwake_MiniPanel.h"
#include "ui/KeyFrame.h"
#include "ui/SceneManager.h"

inline int32_t OvMiniPanelLitKey()
{
    int32_t iLit = -1;
    for (int32_t k = 0; k < OV_MINI_PANEL_KEYS; ++k)
    {
        const KeyFrame* pState = SceneManager::Get().EditObjectRenderState(StarwakePanelIds::BTN[k]);
        // Amber: the lit colour, as against the slate blue of a key at rest.
        if (pState && pState->m_ucRed > 0xC0 && pState->m_ucBlue < 0x90)
            iLit = k;
    }
    return iLit;
}
