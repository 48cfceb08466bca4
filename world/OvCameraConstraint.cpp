/*
 * Keeps one replaceable factory pointer through which camera constraints are made; the setter
 * returns the old pointer, so a caller can restore it.
 */
#include "world/OvCameraConstraint.h"

namespace
{
OvCameraConstraintFactory g_pfnFactory = nullptr;
}  // namespace

OvCameraConstraintFactory OvSetCameraConstraintFactory(OvCameraConstraintFactory pfnFactory)
{
    OvCameraConstraintFactory pOld = g_pfnFactory;
    g_pfnFactory = pfnFactory;
    return pOld;
}

OvCameraConstraint* OvCreateCameraConstraint(int32_t iKind, uint32_t uiFlags)
{
    return g_pfnFactory ? g_pfnFactory(iKind, uiFlags) : nullptr;
}
