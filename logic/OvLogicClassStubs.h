#pragma once
// The classes of the logic subsystem (timelines and their events, instant events,
// trigger volumes, ramps and attribute setters, splines) as stubs: each has its
// class record, the class-record accessors, an empty attribute declaration and a
// factory with constructor defaults, so that loaded data binds to them by class id
// and stored size and nodes report their managers. Each class moves to its own
// header and source file, with its behaviour, when its own work is built; this
// file then loses that class.
//
// Ownership: as every node and manager (managers are static singletons kept in
// their s_pInstance slot). Thread: main thread. Errors: none.
#include "core/OvDefNode.h"
#include "core/OvDefTransformNode.h"
#include "core/OvManagerBase.h"
#include "core/OvSgNode.h"
#include "core/OvSgTransformNode.h"
#include "logic/OvDefTimeLineEventNode.h"
#include "logic/OvSgTimeLineEventNode.h"
#include "logic/OvTimelineManager.h"

// Stub of a manager class.
#define OV_LOGIC_STUB_MANAGER(ClassName)                                              \
    class ClassName : public OvManagerBase                                            \
    {                                                                                 \
        OV_DECLARE_NODE_CLASS(ClassName)                                              \
                                                                                      \
    public:                                                                           \
        static OvNodeBase* s_pInstance;                                               \
        ClassName() { SetName(#ClassName); }                                          \
        void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}         \
    };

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
OV_LOGIC_STUB_NODE(OvDefTimeLineEvent_CameraCut, OvDefTimeLineEventNodeBase)
OV_LOGIC_STUB_NODE(OvSgTimeLineEvent_CameraCut, OvSgTimeLineEventNodeBase)
OV_LOGIC_STUB_NODE(OvDefTimeLineEvent_CameraCutStatic, OvDefTimeLineEvent_CameraCut)
OV_LOGIC_STUB_NODE(OvSgTimeLineEvent_CameraCutStatic, OvSgTimeLineEvent_CameraCut)
OV_LOGIC_STUB_NODE(OvDefTimeLineEvent_FollowPath, OvDefTimeLineEventNodeBase)
OV_LOGIC_STUB_NODE(OvSgTimeLineEvent_FollowPath, OvSgTimeLineEventNodeBase)
OV_LOGIC_STUB_NODE(OvDefTimeLineEvent_CameraShake, OvDefTimeLineEventNodeBase)
OV_LOGIC_STUB_NODE(OvSgTimeLineEvent_CameraShake, OvSgTimeLineEventNodeBase)

// Stub: the splines.
OV_LOGIC_STUB_MANAGER(OvSplineManager)
OV_LOGIC_STUB_NODE(OvDefSplineElementNode, OvDefTransformNode)
OV_LOGIC_STUB_NODE(OvDefSplineNode, OvDefTransformNode)
OV_LOGIC_STUB_NODE(OvSgSplineNode, OvSgTransformNode)
OV_LOGIC_STUB_NODE(OvSgSplineElementNode, OvSgTransformNode)
