/*
 * Gives timeline events their common Start and Duration attributes, bound straight to the object's
 * members, and registers the class with the timeline manager.
 */
#include "logic/OvDefTimeLineEventNodeBase.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "logic/OvTimelineManager.h"

OV_RTTI OvDefTimeLineEventNodeBase::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTimeLineEventNodeBase", &OvDefNode::s_Rtti,
                                           OvMakeClassId("OEVB"), 0, 224, &OvTimelineManager::s_pInstance,
                                           &OvNewObject<OvDefTimeLineEventNodeBase>);

OvDefTimeLineEventNodeBase::OvDefTimeLineEventNodeBase() = default;

OvDefTimeLineEventNodeBase::~OvDefTimeLineEventNodeBase() = default;

void OvDefTimeLineEventNodeBase::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvTimeLineEventNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvTimeLineEventNode.bmp";
    // The heading stores no value, hence the null address; the two floats after it are bound to
    // this object's own fields, in seconds.
    pRoot->AddAttribute("Event Time", MakeAttributeType(ATTR_KIND_GROUP_HEADER), nullptr, -1);
    pRoot->AddAttribute("Start", MakeAttributeType(ATTR_TYPE_F32), &m_fStart);
    pRoot->AddAttribute("Duration", MakeAttributeType(ATTR_TYPE_F32), &m_fDuration);
}
