/*
 * Registers the timeline definition, offers the event kinds in its menu and builds timeline
 * instances. CreateInstance sets up the new node first and then looks at the parent's class to
 * decide whose time it follows.
 */
#include "logic/OvDefTimelineNode.h"

#include "core/OV_RTTI.h"
#include "core/OvMenu.h"
#include "logic/OvSgTimelineNode.h"
#include "logic/OvTimelineManager.h"

OV_RTTI OvDefTimelineNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTimelineNode", &OvDefTransformNode::s_Rtti,
                                  OvMakeClassId("OTLD"), 0, 304, &OvTimelineManager::s_pInstance,
                                  &OvNewObject<OvDefTimelineNode>);

OvDefTimelineNode::OvDefTimelineNode() = default;

OvDefTimelineNode::~OvDefTimelineNode() = default;

void OvDefTimelineNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvClipperBoard.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvClipperBoard.bmp";
    if (pMenu)
    {
        OvMenuEntry* pSub = AddMenuEntry(pMenu->GetRoot(), "Add Event", 0, 0, 0, 0, 0);
        // Class ids are case-sensitive: 'OEVD' here and 'OEvD' two entries below are different
        // event classes.
        AddMenuEntry(pSub, "TimeLine Event ( Has Duration)", 1, 1, 1, OvMakeClassId("OEVD"), 0);
        AddMenuEntry(pSub, "TimeLine Flow Control Event ( Has Duration)", 1, 1, 1, OvMakeClassId("OEFD"), 0);
        AddMenuEntry(pSub, "Event ( No Duration )", 1, 1, 1, OvMakeClassId("OEvD"), 0);
    }
}

OvSgNode* OvDefTimelineNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    OvSgTimelineNode* pInstance = new OvSgTimelineNode;
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pInstance, m_iAnimatorControlChannelIndex);
    // The stream class lives in a later folder: it is known here by its id alone.
    for (const OV_RTTI* pRecord = pParent ? pParent->GetRtti() : nullptr; pRecord; pRecord = pRecord->GetParent())
    {
        // The walk starts at the parent's own class and climbs through its bases, so a class
        // derived from 'OASN' matches as well. With a null parent or no match, the time frame and
        // end setting stay as the setup above left them.
        if (pRecord->GetClassId() == OvMakeClassId("OASN"))
        {
            // These two values are set after Instantiate and InitInstance, so nothing in this
            // method overwrites them.
            pInstance->SetTimeFrame(OV_TIME_FRAME_PARENT);
            pInstance->m_uiDisableAtEnd = 0;
            break;
        }
    }
    return pInstance;
}
