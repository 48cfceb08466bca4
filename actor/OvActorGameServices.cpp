/*
 * Keeps an optional services pointer beside a built-in default object, so callers get a usable
 * reference even with nothing installed.
 */
#include "actor/OvActorGameServices.h"

namespace
{
OvActorGameServices g_Neutral;
OvActorGameServices* g_pServices = nullptr;
}  // namespace

OvActorGameServices* OvSetActorGameServices(OvActorGameServices* pServices)
{
    OvActorGameServices* pPrevious = g_pServices;
    g_pServices = pServices;
    return pPrevious;
}

OvActorGameServices& OvGetActorGameServices()
{
    return g_pServices ? *g_pServices : g_Neutral;
}
