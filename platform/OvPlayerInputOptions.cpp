/*
 * Options come through one replaceable function pointer, called anew on every read and never
 * cached.
 */
#include "platform/OvPlayerInputOptions.h"

OvNodeBase* g_pAdventureGameManagerSlot = nullptr;

namespace
{
OvPlayerInputOptionsQuery g_pfnQuery = nullptr;
}  // namespace

OvPlayerInputOptionsQuery OvSetPlayerInputOptionsQuery(OvPlayerInputOptionsQuery pfnQuery)
{
    OvPlayerInputOptionsQuery pfnPrevious = g_pfnQuery;
    g_pfnQuery = pfnQuery;
    // Handing back the old query lets a caller reinstall it later.
    return pfnPrevious;
}

OvPlayerInputOptions OvGetPlayerInputOptions()
{
    return g_pfnQuery ? g_pfnQuery() : OvPlayerInputOptions();
}
