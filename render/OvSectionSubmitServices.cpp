/*
 * Gives the fallback answers for services the entity section submit asks for, and picks the object
 * that answers. The choice is made afresh at each lookup, so installing or clearing a pointer
 * takes effect on the next call.
 */
#include "render/OvSectionSubmitServices.h"

#include "render/OvDisplayListStandIns.h"
#include "render/OvEntityStandIns.h"

namespace
{
const OvSectionSubmitServices* s_pInstalled = nullptr;
}  // namespace

uint32_t OvSectionSubmitServices::GetShaderCodeState(const OvNodeBase*) const
{
    return 0;
}

int OvSectionSubmitServices::AttachScreenTarget(OvNodeBase*) const
{
    return 0;
}

OvNodeBase* OvSectionSubmitServices::MakeDepthOnlyClone(OvNodeBase*) const
{
    return nullptr;
}

int32_t OvSectionSubmitServices::GetLevelFilter() const
{
    return OvGetEntityDebugFilter();
}

uint32_t OvSectionSubmitServices::GetBloomSwitch() const
{
    // The effects manager's "m_uiEnableBloom", as the display-list executor reads it.
    return OvGetBloomSwitch();
}

void OvSectionSubmitServices::ShadowEntityHook(OvDisplayListEntry* pEntry) const
{
    EntityDebugHookNoOp(nullptr, pEntry);
}

const OvSectionSubmitServices& OvGetSectionSubmitServices()
{
    static const OvSectionSubmitServices s_Default;
    // An explicit installation wins over the material accessor. The dynamic_cast crosses from one
    // interface to the other, so it succeeds only when the accessor's object derives from both.
    if (s_pInstalled)
        return *s_pInstalled;
    if (auto* pFromMaterials = dynamic_cast<const OvSectionSubmitServices*>(&OvGetEntityMaterialAccess()))
        return *pFromMaterials;
    return s_Default;
}

void OvSetSectionSubmitServices(const OvSectionSubmitServices* pServices)
{
    s_pInstalled = pServices;
}

void EntityDebugHookNoOp(OvNodeBase*, OvDisplayListEntry*)
{
}
