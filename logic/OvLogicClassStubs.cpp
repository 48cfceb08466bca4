/*
 * Registers class records for camera and path events of the timeline and for the spline classes,
 * and defines the spline manager's instance pointer. Each record links a class to its base, its
 * four-letter id, the manager it belongs to and a function that creates an object. Event records
 * point to the timeline manager, spline records to the spline manager. Objects in one source file
 * are constructed from top to bottom, so the order of the records matters.
 */
#include "logic/OvLogicClassStubs.h"

#include "core/OV_RTTI.h"

// This pointer is null from constant initialisation, before any record below is constructed. The
// spline records take its address rather than its value, so they can exist before there is a
// manager.
OvNodeBase* OvSplineManager::s_pInstance = nullptr;

// Stub records: registration order follows the source files of the finished classes.
OV_RTTI OvDefTimeLineEvent_CameraCut::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTimeLineEvent_CameraCut", &OvDefTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE01"), 0, 224,
    &OvTimelineManager::s_pInstance, &OvNewObject<OvDefTimeLineEvent_CameraCut>);
// The definition and instance sides of an event are separate classes with ids of their own, here
// 'OE01' and 'OE02', each deriving from its own side's event base.
OV_RTTI OvSgTimeLineEvent_CameraCut::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTimeLineEvent_CameraCut", &OvSgTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE02"), 0, 272,
    &OvTimelineManager::s_pInstance, &OvNewObject<OvSgTimeLineEvent_CameraCut>);
// The static cut derives from the ordinary cut, so a walk up the bases from 'OE31' meets 'OE01'
// before the event base 'OEVB'. Its parent record stands earlier in this file and is therefore
// constructed first.
OV_RTTI OvDefTimeLineEvent_CameraCutStatic::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTimeLineEvent_CameraCutStatic", &OvDefTimeLineEvent_CameraCut::s_Rtti, OvMakeClassId("OE31"), 0, 224,
    &OvTimelineManager::s_pInstance, &OvNewObject<OvDefTimeLineEvent_CameraCutStatic>);
OV_RTTI OvSgTimeLineEvent_CameraCutStatic::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTimeLineEvent_CameraCutStatic", &OvSgTimeLineEvent_CameraCut::s_Rtti, OvMakeClassId("OE32"), 0, 304,
    &OvTimelineManager::s_pInstance, &OvNewObject<OvSgTimeLineEvent_CameraCutStatic>);
OV_RTTI OvDefTimeLineEvent_FollowPath::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTimeLineEvent_FollowPath", &OvDefTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE04"), 0, 224,
    &OvTimelineManager::s_pInstance, &OvNewObject<OvDefTimeLineEvent_FollowPath>);
OV_RTTI OvSgTimeLineEvent_FollowPath::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTimeLineEvent_FollowPath", &OvSgTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE05"), 0, 320,
    &OvTimelineManager::s_pInstance, &OvNewObject<OvSgTimeLineEvent_FollowPath>);
OV_RTTI OvDefTimeLineEvent_CameraShake::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTimeLineEvent_CameraShake", &OvDefTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE06"), 0, 224,
    &OvTimelineManager::s_pInstance, &OvNewObject<OvDefTimeLineEvent_CameraShake>);
OV_RTTI OvSgTimeLineEvent_CameraShake::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTimeLineEvent_CameraShake", &OvSgTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE07"), 0, 304,
    &OvTimelineManager::s_pInstance, &OvNewObject<OvSgTimeLineEvent_CameraShake>);
// The manager's own record refers to the same instance pointer as the spline node records that
// follow.
OV_RTTI OvSplineManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvSplineManager", &OvManagerBase::s_Rtti, OvMakeClassId("OSNM"), 0, 208,
    &OvSplineManager::s_pInstance, &OvNewObject<OvSplineManager>);
// The spline ids differ only in their last letter: 'OSNE' and 'OSNT' are the element's definition
// and instance, 'OSND' and 'OSNS' the spline's.
OV_RTTI OvDefSplineElementNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefSplineElementNode", &OvDefTransformNode::s_Rtti, OvMakeClassId("OSNE"), 0, 304,
    &OvSplineManager::s_pInstance, &OvNewObject<OvDefSplineElementNode>);
OV_RTTI OvDefSplineNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefSplineNode", &OvDefTransformNode::s_Rtti, OvMakeClassId("OSND"), 0, 304,
    &OvSplineManager::s_pInstance, &OvNewObject<OvDefSplineNode>);
OV_RTTI OvSgSplineNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgSplineNode", &OvSgTransformNode::s_Rtti, OvMakeClassId("OSNS"), 0, 1328,
    &OvSplineManager::s_pInstance, &OvNewObject<OvSgSplineNode>);
OV_RTTI OvSgSplineElementNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgSplineElementNode", &OvSgTransformNode::s_Rtti, OvMakeClassId("OSNT"), 0, 688,
    &OvSplineManager::s_pInstance, &OvNewObject<OvSgSplineElementNode>);
