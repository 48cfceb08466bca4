#include "logic/OvLogicClassStubs.h"

#include "core/OV_RTTI.h"

// Stub records: registration order follows the source files of the finished classes.
OV_RTTI OvDefTimeLineEvent_Audio::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTimeLineEvent_Audio", &OvDefTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE17"), 0, 224,
    &OvTimelineManager::s_pInstance, &OvNewObject<OvDefTimeLineEvent_Audio>);
OV_RTTI OvSgTimeLineEvent_Audio::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTimeLineEvent_Audio", &OvSgTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE18"), 0, 320,
    &OvTimelineManager::s_pInstance, &OvNewObject<OvSgTimeLineEvent_Audio>);
OV_RTTI OvDefTimeLineEvent_ActorDialog::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTimeLineEvent_ActorDialog", &OvDefTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE09"), 0, 224,
    &OvTimelineManager::s_pInstance, &OvNewObject<OvDefTimeLineEvent_ActorDialog>);
OV_RTTI OvSgTimeLineEvent_ActorDialog::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTimeLineEvent_ActorDialog", &OvSgTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE10"), 0, 288,
    &OvTimelineManager::s_pInstance, &OvNewObject<OvSgTimeLineEvent_ActorDialog>);
OV_RTTI OvDefTimeLineEvent_Animation::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTimeLineEvent_Animation", &OvDefTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE11"), 0, 224,
    &OvTimelineManager::s_pInstance, &OvNewObject<OvDefTimeLineEvent_Animation>);
OV_RTTI OvSgTimeLineEvent_Animation::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTimeLineEvent_Animation", &OvSgTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE12"), 0, 304,
    &OvTimelineManager::s_pInstance, &OvNewObject<OvSgTimeLineEvent_Animation>);
OV_RTTI OvDefTimeLineEvent_FullScreenFade::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTimeLineEvent_FullScreenFade", &OvDefTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE13"), 0, 224,
    &OvTimelineManager::s_pInstance, &OvNewObject<OvDefTimeLineEvent_FullScreenFade>);
OV_RTTI OvSgTimeLineEvent_FullScreenFade::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTimeLineEvent_FullScreenFade", &OvSgTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE14"), 0, 352,
    &OvTimelineManager::s_pInstance, &OvNewObject<OvSgTimeLineEvent_FullScreenFade>);
OV_RTTI OvDefTimeLineEvent_TimeSlide::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTimeLineEvent_TimeSlide", &OvDefTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE15"), 0, 224,
    &OvTimelineManager::s_pInstance, &OvNewObject<OvDefTimeLineEvent_TimeSlide>);
OV_RTTI OvSgTimeLineEvent_TimeSlide::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTimeLineEvent_TimeSlide", &OvSgTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE16"), 0, 272,
    &OvTimelineManager::s_pInstance, &OvNewObject<OvSgTimeLineEvent_TimeSlide>);
OV_RTTI OvDefTimeLineEvent_Move::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTimeLineEvent_Move", &OvDefTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE19"), 0, 224,
    &OvTimelineManager::s_pInstance, &OvNewObject<OvDefTimeLineEvent_Move>);
OV_RTTI OvSgTimeLineEvent_Move::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTimeLineEvent_Move", &OvSgTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE20"), 0, 256,
    &OvTimelineManager::s_pInstance, &OvNewObject<OvSgTimeLineEvent_Move>);
OV_RTTI OvDefTimeLineEvent_AnimationCutScene::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTimeLineEvent_AnimationCutScene", &OvDefTimeLineEventNode::s_Rtti, OvMakeClassId("OE21"), 0, 288,
    &OvTimelineManager::s_pInstance, &OvNewObject<OvDefTimeLineEvent_AnimationCutScene>);
OV_RTTI OvSgTimeLineEvent_AnimationCutScene::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTimeLineEvent_AnimationCutScene", &OvSgTimeLineEventNode::s_Rtti, OvMakeClassId("OE22"), 0, 320,
    &OvTimelineManager::s_pInstance, &OvNewObject<OvSgTimeLineEvent_AnimationCutScene>);
