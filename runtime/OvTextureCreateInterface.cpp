/*
 * Holds one process-wide interface pointer, null until the setter installs one; setting it
 * replaces the previous pointer without deleting it.
 */
#include "runtime/OvTextureCreateInterface.h"


#include "core/OvNodeBase.h"

namespace
{
OvTextureCreateInterface* g_pTextureCreate = nullptr;
}  // namespace

OvTextureCreateInterface* OvGetTextureCreateInterface()
{
    return g_pTextureCreate;
}

void OvSetTextureCreateInterface(OvTextureCreateInterface* pInterface)
{
    g_pTextureCreate = pInterface;
}
