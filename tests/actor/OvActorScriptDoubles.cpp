/*
 * Defines the runtime type record of the test audio definition.
 */
#include "OvActorScriptDoubles.h"

OV_RTTI OvTestAudioDef::s_Rtti(OV_CLASS_KIND_NODE, "OvDefAudioNode", &OvDefNode::s_Rtti, OvMakeClassId("OAUD"), 0, 0,
                               nullptr, &OvNewObject<OvTestAudioDef>);
