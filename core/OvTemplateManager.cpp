/*
 * Sets up the template manager's class record, its singleton slot and its menu entries. The record
 * is given the slot's address and the factory that CreateNew also uses; DeclareAttributes later
 * fills in the record's icons, flags and category.
 */
#include "core/OvTemplateManager.h"

#include "core/OV_RTTI.h"
#include "core/OvMenu.h"
#include "core/OvTemplateBase.h"

OvNodeBase* OvTemplateManager::s_pInstance = nullptr;

namespace
{
OvDummyBaseClass* NewTemplateManager()
{
    OvTemplateManager* pManager = new OvTemplateManager;
    pManager->SetName("OvTemplateManager");
    return pManager;
}
}  // namespace

OV_RTTI OvTemplateManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvTemplateManager", &OvManagerBase::s_Rtti,
                                  OvMakeClassId("OTEM"), 0, 192, &OvTemplateManager::s_pInstance,
                                  &NewTemplateManager);

OvTemplateManager* OvTemplateManager::Get()
{
    // The cast of a null slot yields null, so callers must expect null until the slot is filled.
    return dynamic_cast<OvTemplateManager*>(s_pInstance);
}

OvTemplateManager::OvTemplateManager() = default;

OvTemplateManager::~OvTemplateManager() = default;

void OvTemplateManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // These write to the static record, shared by the whole class, not to this object; pRoot is
    // left untouched.
    s_Rtti.m_pcIcon = OV_TEMPLATE_ICON;
    s_Rtti.m_pcIcon2 = OV_TEMPLATE_ICON;
    s_Rtti.m_iClassFlagA = 1;
    s_Rtti.m_iClassFlagB = 0;
    AddTemplateMenuEntries(pMenu);
    s_Rtti.m_pcCategory = "Core";
}

OvNodeBase* OvTemplateManager::CreateNew()
{
    // Makes another named manager on each call and does not itself store it in s_pInstance.
    return NewTemplateManager()->GetThis();
}

void OvTemplateManager::AddTemplateMenuEntries(OvMenu* pMenu)
{
    // Without a menu only the entries are skipped; DeclareAttributes still completes the record.
    if (!pMenu)
        return;
    AddMenuEntry(pMenu->GetRoot(), "Add Template Node", 1, 1, 1, OvMakeClassId("OTED"), 0);
    AddMenuEntry(pMenu->GetRoot(), "Add Template Transform Node", 1, 1, 1, OvMakeClassId("OTET"), 0);
}
