/*
 * Holds one process-wide factory pointer, null until installed; a swap hands back the old one and
 * destroys nothing.
 */
#include "actor/OvActorScreens.h"

namespace
{
OvActorScreenFactory* s_pScreenFactory = nullptr;
}  // namespace

OvActorScreenFactory* OvSetActorScreenFactory(OvActorScreenFactory* pFactory)
{
    OvActorScreenFactory* pOld = s_pScreenFactory;
    s_pScreenFactory = pFactory;
    return pOld;
}

OvActorScreenFactory* OvGetActorScreenFactory()
{
    return s_pScreenFactory;
}
