/*
 * Names the manager, fills in its class record's icons and category, and builds the editor menu
 * for ramps and setters. The menu has three headings, and the entries below them carry the class
 * id of the node to create.
 */
#include "logic/OvRampManager.h"

#include "core/OV_RTTI.h"
#include "core/OvMenu.h"

// Null is a constant initialiser, so it is in place before any class record is constructed and
// cannot wipe out an instance made earlier.
OvNodeBase* OvRampManager::s_pInstance = nullptr;

OV_RTTI OvRampManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvRampManager", &OvManagerBase::s_Rtti, OvMakeClassId("ORRM"),
                              0, 192, &OvRampManager::s_pInstance, &OvNewObject<OvRampManager>);

OvRampManager::OvRampManager()
{
    SetName("OvRampManager");
}

OvRampManager::~OvRampManager() = default;

void OvRampManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvRampNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvRampNode.bmp";
    s_Rtti.m_pcCategory = "Core";
    // The record is filled in by now, so a call without a menu still sets the icons and category.
    if (!pMenu)
        return;
    OvMenuEntry* pFixed = AddMenuEntry(pMenu->GetRoot(), "Fixed Function Ramps", 0, 0, 0, 0, 0);
    AddMenuEntry(pFixed, "Add Linear Ramp", 1, 1, 1, OvMakeClassId("ORLL"), 0);
    // No class has this id: the entry creates nothing.
    AddMenuEntry(pFixed, "Add Logarithmic Ramp", 1, 1, 1, OvMakeClassId("ORLG"), 0);
    AddMenuEntry(pFixed, "Add Sin-Wave Ramp", 1, 1, 1, OvMakeClassId("ORSW"), 0);
    // Ids are case-sensitive: ORRN is the random definition, while ORRn belongs to its instance
    // class.
    AddMenuEntry(pFixed, "Add Random Ramp", 1, 1, 1, OvMakeClassId("ORRN"), 0);
    OvMenuEntry* pUser = AddMenuEntry(pMenu->GetRoot(), "User Set Function Ramps", 0, 0, 0, 0, 0);
    AddMenuEntry(pUser, "Add MultiPoint Ramp", 1, 1, 1, OvMakeClassId("ORML"), 0);
    AddMenuEntry(pUser, "Add MultiPoint Bezier1D Ramp", 1, 1, 1, OvMakeClassId("ORBO"), 0);
    AddMenuEntry(pUser, "Add MultiPoint Bezier2D Ramp", 1, 1, 1, OvMakeClassId("ORBT"), 0);
    OvMenuEntry* pOther = AddMenuEntry(pMenu->GetRoot(), "Other Value Setting Nodes", 0, 0, 0, 0, 0);
    AddMenuEntry(pOther, "Add SetAttrNode ", 1, 1, 1, OvMakeClassId("ORSA"), 0);
}
