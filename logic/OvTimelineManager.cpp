/*
 * Builds the class record of the timeline manager and fills in what the editor offers for it. The
 * menu entries name their node classes by class id alone, so this code needs no header of those
 * nodes.
 */
#include "logic/OvTimelineManager.h"

#include "core/OV_RTTI.h"
#include "core/OvMenu.h"

OvNodeBase* OvTimelineManager::s_pInstance = nullptr;

OV_RTTI OvTimelineManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvTimelineManager", &OvManagerBase::s_Rtti,
                                  OvMakeClassId("OTLM"), 0, 192, &OvTimelineManager::s_pInstance,
                                  &OvNewObject<OvTimelineManager>);

OvTimelineManager::OvTimelineManager()
{
    SetName("OvTimelineManager");
}

OvTimelineManager::~OvTimelineManager() = default;

void OvTimelineManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvClipperBoard.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvClipperBoard.bmp";
    s_Rtti.m_pcCategory = "Cinema";
    // Without a menu the call still fills in the class record above.
    if (pMenu)
    {
        AddMenuEntry(pMenu->GetRoot(), "Add TimeLine", 1, 1, 1, OvMakeClassId("OTLD"), 0);
        AddMenuEntry(pMenu->GetRoot(), "Event ( No Duration )", 1, 1, 1, OvMakeClassId("OEvD"), 0);
    }
}

int OvTimelineManager::Open()
{
    s_Rtti.m_iObjectCount = 30;
    return 1;
}
