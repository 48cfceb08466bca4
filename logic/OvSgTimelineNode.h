#pragma once
// OvSgTimelineNode: a timeline instance. It only keeps a clock: each frame its
// events (children, updated before it) compare its time with their intervals,
// then the timeline advances its time, holds at a pause point, or runs its end
// step. The length comes from its events' intervals (ComputeLength, run by
// PostReset); 0 means no end.
//
// Ownership: reference counted; listed by the timeline manager; holds no
// references of its own. Thread: main thread. Errors: nothing is reported.
#include <cstdint>

#include "core/OvSgTransformNode.h"
#include "script/OvScriptPropServices.h"

class OvSgTimelineNode : public OvSgTransformNode, public OvScriptTimelineOps
{
    OV_DECLARE_NODE_CLASS(OvSgTimelineNode)

public:
    OvSgTimelineNode();
    ~OvSgTimelineNode() override;

    // "SaveOnEnd", the heading "TimeLineEndBehavior" and "DisableAtEnd"; the icon.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override { return 1; }
    // Length and pause-at time 0, then the transform node's reset. Returns 1.
    int Reset(OvMessage* pMessage) override;
    // The transform node's linking, then ComputeLength.
    void PostReset() override;
    void DebugRender() override {}
    void Render() override {}
    // One frame of the clock (see the .cpp).
    void Update() override;

    // The larger of the stored length and the latest end among the events that are
    // children or grandchildren; the length never shrinks here.
    void ComputeLength();
    // Holds the time at fTime once it gets there (0: no pause point).
    void PauseAt(float fTime) override { m_fPauseAt = fTime; }
    void ClearPause() override { m_fPauseAt = 0.0f; }
    float GetLength() const { return m_fLength; }
    float GetPauseAt() const { return m_fPauseAt; }

    uint32_t m_uiSaveOnEnd = 0;       // bit 0: ask the application to save at the end
    float m_fLength = 0.0f;           // seconds; 0: no end
    float m_fPauseAt = 0.0f;          // seconds; 0: no pause point
    uint32_t m_uiDisableAtEnd = 1;    // bit 0: clear Enabled at the end, else play again from 0
};
