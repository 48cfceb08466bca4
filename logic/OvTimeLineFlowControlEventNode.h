#pragma once
// OvDefTimeLineFlowControlEventNode and OvSgTimeLineFlowControlEventNode: the
// flow-control timeline event, which makes its interval a loop region. When its
// parent's (the timeline's) time leaves the region after having been strictly
// inside it, the event rewinds the parent's local time to Start, LoopCount times
// (-1, or any negative count, loops for ever); then the timeline runs on. It
// replaces the base firing rule; its start and end stay empty.
//
// Ownership: reference counted; listed by the timeline manager.
// Thread: main thread. Errors: nothing is reported; without a definition or a
// parent the update does nothing.
#include <cstdint>

#include "logic/OvDefTimeLineEventNodeBase.h"
#include "logic/OvSgTimeLineEventNodeBase.h"

// Bit of the flags word: the loop count goes back to 0 once the loops are used up.
inline constexpr uint32_t OV_FLOW_AUTO_LOOP_COUNT_RESET = 0x2u;

class OvDefTimeLineFlowControlEventNode : public OvDefTimeLineEventNodeBase
{
    OV_DECLARE_NODE_CLASS(OvDefTimeLineFlowControlEventNode)

public:
    OvDefTimeLineFlowControlEventNode();
    ~OvDefTimeLineFlowControlEventNode() override;

    // "Flow Control": "AutoLoopCountReset" (not saved), "LoopCount", "m_uiFlags".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override { return 1; }
    // A new OvSgTimeLineFlowControlEventNode with one reference for the caller:
    // Start and Duration, then flags and loop count from this definition.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    uint32_t m_uiFlags = OV_FLOW_AUTO_LOOP_COUNT_RESET;
    int32_t m_iLoopCount = 0;
};

class OvSgTimeLineFlowControlEventNode : public OvSgTimeLineEventNodeBase
{
    OV_DECLARE_NODE_CLASS(OvSgTimeLineFlowControlEventNode)

public:
    OvSgTimeLineFlowControlEventNode();
    ~OvSgTimeLineFlowControlEventNode() override;

    // "Current State": "CurrentCount" (not saved); "Flow Control Override":
    // "AutoLoopCountReset", "LoopCount", "m_uiFlags".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override { return 1; }
    // The count goes to 0, then the event base's reset. Returns 1.
    int Reset(OvMessage* pMessage) override;
    // The loop rule (see the .cpp).
    void Update() override;

    uint32_t m_uiFlags = OV_FLOW_AUTO_LOOP_COUNT_RESET;
    int32_t m_iLoopCount = 0;
    uint32_t m_uiCurrentCount = 0;   // loops done
};
