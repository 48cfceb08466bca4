#pragma once
// OvDefTimelineNode: the definition of a timeline. It holds only the placement of
// its transform base; its events are its child definitions. An instance placed
// under an animation stream node runs on the stream's time.
//
// Ownership: reference counted; listed by the timeline manager.
// Thread: main thread. Errors: none.
#include "core/OvDefTransformNode.h"

class OvDefTimelineNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefTimelineNode)

public:
    OvDefTimelineNode();
    ~OvDefTimelineNode() override;

    // The icon and the "Add Event" sub-menu.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override { return 1; }
    void DebugRender() override {}
    void Render() override {}
    // A new OvSgTimelineNode with one reference for the caller. Under a parent of
    // the animation-stream class ('OASN') or a class derived from it, the instance
    // follows its parent's time (mode 2) and is never disabled by its end.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};
