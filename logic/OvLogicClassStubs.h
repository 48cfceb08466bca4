#pragma once
// The timeline event kinds whose behaviour is not built yet, as stubs: each has its
// class record, the class-record accessors, an empty attribute declaration and a
// factory with constructor defaults, so that loaded data binds to them by class id
// and stored size and nodes report their managers. Each class moves to its own
// header and source file, with its behaviour, when its own work is built; this
// file then loses that class.
//
// Ownership: as every node. Thread: main thread. Errors: none.
#include "logic/OvDefTimeLineEventNode.h"
#include "logic/OvSgTimeLineEventNode.h"
#include "logic/OvTimelineManager.h"

// Stub of a node class.
#define OV_LOGIC_STUB_NODE(ClassName, ParentName)                                     \
    class ClassName : public ParentName                                               \
    {                                                                                 \
        OV_DECLARE_NODE_CLASS(ClassName)                                              \
                                                                                      \
    public:                                                                           \
        void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}         \
    };

// Stub: the timeline event kinds.
OV_LOGIC_STUB_NODE(OvDefTimeLineEvent_Audio, OvDefTimeLineEventNodeBase)
OV_LOGIC_STUB_NODE(OvSgTimeLineEvent_Audio, OvSgTimeLineEventNodeBase)
OV_LOGIC_STUB_NODE(OvDefTimeLineEvent_ActorDialog, OvDefTimeLineEventNodeBase)
OV_LOGIC_STUB_NODE(OvSgTimeLineEvent_ActorDialog, OvSgTimeLineEventNodeBase)
OV_LOGIC_STUB_NODE(OvDefTimeLineEvent_Animation, OvDefTimeLineEventNodeBase)
OV_LOGIC_STUB_NODE(OvSgTimeLineEvent_Animation, OvSgTimeLineEventNodeBase)
OV_LOGIC_STUB_NODE(OvDefTimeLineEvent_FullScreenFade, OvDefTimeLineEventNodeBase)
OV_LOGIC_STUB_NODE(OvSgTimeLineEvent_FullScreenFade, OvSgTimeLineEventNodeBase)
OV_LOGIC_STUB_NODE(OvDefTimeLineEvent_TimeSlide, OvDefTimeLineEventNodeBase)
OV_LOGIC_STUB_NODE(OvSgTimeLineEvent_TimeSlide, OvSgTimeLineEventNodeBase)
OV_LOGIC_STUB_NODE(OvDefTimeLineEvent_Move, OvDefTimeLineEventNodeBase)
OV_LOGIC_STUB_NODE(OvSgTimeLineEvent_Move, OvSgTimeLineEventNodeBase)
OV_LOGIC_STUB_NODE(OvDefTimeLineEvent_AnimationCutScene, OvDefTimeLineEventNode)
OV_LOGIC_STUB_NODE(OvSgTimeLineEvent_AnimationCutScene, OvSgTimeLineEventNode)
