// Class records of the stand-in tweaker node.
#include "tools/overlay/OvRosStandInWindows.h"

#include "core/OV_RTTI.h"
#include "tools/overlay/OvROSManager.h"

// Defines the runtime class record of OvSgTweekerNode, linking it to its parent's record and
// supplying the name, id, size and creation function for the node.
#define OV_ROS_STAND_IN_RECORD(ClassName, Parent, Id)                                                       \
    OV_RTTI ClassName::s_Rtti(OV_CLASS_KIND_NODE, #ClassName, &Parent::s_Rtti, OvMakeClassId(Id), 0,         \
                              sizeof(ClassName), &OvROSManager::s_pInstance, &OvNewObject<ClassName>)

OV_ROS_STAND_IN_RECORD(OvSgTweekerNode, OvSgNode, "OTWK");
