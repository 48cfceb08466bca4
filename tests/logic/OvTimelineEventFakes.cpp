/*
 * Defines the run-time type records of the three test node classes, each linked to its parent's
 * record and carrying a factory that creates the test class.
 */
#include "OvTimelineEventFakes.h"

#include "core/OV_RTTI.h"
#include "core/OvDefNodeRecord.h"
#include "core/OvSgManager.h"
#include "core/OvSgTransformNodeRecord.h"

// The names are those of the audio and actor classes the events test for.
OV_RTTI TestAudioDefinition::s_Rtti(OV_CLASS_KIND_NODE, "OvDefAudioNode", &OvDefNode::s_Rtti, OvMakeClassId("OAUD"), 0,
                                    OV_DEF_NODE_STORED_SIZE, &OvSgManager::s_pInstance,
                                    &OvNewObject<TestAudioDefinition>);
OV_RTTI TestAudioNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgAudioNode", &OvSgTransformNode::s_Rtti, OvMakeClassId("OAUS"),
                              0, OV_SG_TRANSFORM_NODE_STORED_SIZE, &OvSgManager::s_pInstance,
                              &OvNewObject<TestAudioNode>);
// The record follows the transform-node parent only; the second base, OvTimelineActor, has no part
// in it.
OV_RTTI TestActorNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgActorNode", &OvSgTransformNode::s_Rtti, OvMakeClassId("OARS"),
                              0, OV_SG_TRANSFORM_NODE_STORED_SIZE, &OvSgManager::s_pInstance,
                              &OvNewObject<TestActorNode>);
