#pragma once
// OvTimelineManager: the manager singleton of the timeline classes, of every
// timeline event class and of the instant event nodes; their definitions and
// instances are in its two lists. It drives nothing per frame: timelines are
// updated by the scene's update traversal like any other node.
//
// Ownership: made by its class record before main and kept in s_pInstance.
// Thread: main thread. Errors: none.
#include "core/OvManagerBase.h"

class OvTimelineManager : public OvManagerBase
{
    OV_DECLARE_NODE_CLASS(OvTimelineManager)

public:
    static OvNodeBase* s_pInstance;

    OvTimelineManager();
    ~OvTimelineManager() override;

    // The icon, the category "Cinema" and the entries "Add TimeLine" and
    // "Event ( No Duration )".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void Update() override {}
    void Render() override {}
    // Stores 30 into the class record's object-count word; returns 1.
    int Open() override;
};
