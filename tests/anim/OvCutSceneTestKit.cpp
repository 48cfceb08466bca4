#include "OvCutSceneTestKit.h"

// All three records below take this slot's address; while it is null, Get() answers null.
OvNodeBase* TestNarrativeManager::s_pInstance = nullptr;
OV_RTTI TestNarrativeManager::s_Rtti(OV_CLASS_KIND_MANAGER, "TestNarrativeManager", &OvManagerBase::s_Rtti,
                                     OV_NARRATIVE_MANAGER_CLASS_ID, 0, 192, &TestNarrativeManager::s_pInstance,
                                     &OvNewObject<TestNarrativeManager>);
OV_RTTI TestAudioDef::s_Rtti(OV_CLASS_KIND_NODE, "OvDefAudioNode", &OvDefNode::s_Rtti, OvMakeClassId("OAUD"), 0,
                             OV_DEF_NODE_STORED_SIZE, &TestNarrativeManager::s_pInstance, &OvNewObject<TestAudioDef>);
OV_RTTI TestActor::s_Rtti(OV_CLASS_KIND_NODE, "OvSgActorNode", &OvSgTransformNode::s_Rtti, OV_ACTOR_CLASS_ID, 0,
                          OV_SG_TRANSFORM_NODE_STORED_SIZE, &TestNarrativeManager::s_pInstance,
                          &OvNewObject<TestActor>);
