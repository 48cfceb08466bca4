#pragma once
// OvROSScreenSpaceScope: the prim manager draws on the virtual screen of the
// current window for the length of a scope (the overlay's local units span the
// window's viewport whatever its camera), and goes back to what it did before.
// Nothing without a prim manager. Main thread only.
#include "render/debug/OvPrimManager.h"

class OvROSScreenSpaceScope
{
public:
    OvROSScreenSpaceScope() : m_pPrims(OvPrimManager::Get())
    {
        if (m_pPrims)
        {
            m_bWas = m_pPrims->IsScreenSpace();
            m_pPrims->SetScreenSpace(true);
        }
    }
    ~OvROSScreenSpaceScope()
    {
        if (m_pPrims)
            m_pPrims->SetScreenSpace(m_bWas);
    }
    OvROSScreenSpaceScope(const OvROSScreenSpaceScope&) = delete;
    OvROSScreenSpaceScope& operator=(const OvROSScreenSpaceScope&) = delete;

private:
    OvPrimManager* m_pPrims;
    bool m_bWas = false;
};
