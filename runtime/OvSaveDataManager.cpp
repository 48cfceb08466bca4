/*
 * Registers the concrete save-data manager through a static class record that carries its factory
 * and instance slot, so the class system can build it and Get can find it.
 */
#include "runtime/OvSaveDataManager.h"

#include "core/OV_RTTI.h"

OvNodeBase* OvSaveDataManager::s_pInstance = nullptr;

namespace
{
OvDummyBaseClass* NewSaveDataManager()
{
    return new OvSaveDataManager;
}
}  // namespace

OV_RTTI OvSaveDataManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvSaveDataManager", &OvSaveDataManagerBase::s_Rtti,
                                  OvMakeClassId("OSDM"), 0, 240, &OvSaveDataManager::s_pInstance,
                                  &NewSaveDataManager);

OvSaveDataManager* OvSaveDataManager::Get()
{
    // The cast gives null for an empty slot and for an object of another class.
    return dynamic_cast<OvSaveDataManager*>(s_pInstance);
}

OvSaveDataManager::OvSaveDataManager()
{
    SetName("OvSaveDataManager");
}

OvSaveDataManager::~OvSaveDataManager() = default;

void OvSaveDataManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcCategory = "Core";
}
