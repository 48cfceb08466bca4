/*
 * Provides a timeline event kind that has no action of its own: the code registers the definition
 * and instance classes, creates instances and resets them, and leaves the rest to the event base
 * classes.
 */
#include "logic/OvTimeLineEvent_Attribute.h"

#include "core/OV_RTTI.h"
#include "logic/OvTimelineManager.h"

OV_RTTI OvDefTimeLineEvent_Attribute::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTimeLineEvent_Attribute",
                                             &OvDefTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE0a"), 0, 224,
                                             &OvTimelineManager::s_pInstance,
                                             &OvNewObject<OvDefTimeLineEvent_Attribute>);
OV_RTTI OvSgTimeLineEvent_Attribute::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTimeLineEvent_Attribute",
                                            &OvSgTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE03"), 0, 272,
                                            &OvTimelineManager::s_pInstance,
                                            &OvNewObject<OvSgTimeLineEvent_Attribute>);

OvSgNode* OvDefTimeLineEvent_Attribute::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                       int bWithChildren)
{
    auto* pInstance = new OvSgTimeLineEvent_Attribute;
    // This is the caller's reference; it is taken before the instance is filled in from the
    // definition.
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    pInstance->InitFromDefinition();
    return pInstance;
}

OvSgTimeLineEvent_Attribute::~OvSgTimeLineEvent_Attribute()
{
    // Linking to null gives back the counted reference.
    OvSetCountedLink(m_pTarget, static_cast<OvNodeBase*>(nullptr));
}

int OvSgTimeLineEvent_Attribute::Reset(OvMessage* pMessage)
{
    // The event is ended and marked inactive first, so the base class's reset starts from an event
    // that is no longer running.
    OnEnd();
    m_uiIsActive = 0;
    return OvSgTimeLineEventNodeBase::Reset(pMessage);
}
