#pragma once
// The real mouse for screen tests without a platform window: its update skips
// the platform's cursor call. Tests feed it the platform's pointer events.
#include "platform/OvMouse.h"

class OvTestMouse : public OvMouse
{
public:
    void Update() override
    {
        const float afValues[5] = {m_fX, m_fDX, m_fY, m_fDY, m_fWheel};
        ApplyRawState(m_uiButtons, afValues);
        m_fDX = m_fDY = m_fWheel = 0.0f;
    }
};
