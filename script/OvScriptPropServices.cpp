/*
 * Keeps the one prop-service registry, built with null slots on first call.
 */
#include "script/OvScriptPropServices.h"

OvScriptPropServices& OvGetScriptPropServices()
{
    static OvScriptPropServices s_Services;
    return s_Services;
}
