#pragma once
// OvDefSfxPlacer ('OXPP') and OvSgSfxPlacer ('OXPp'): moves one named scene
// node, its target, to the local position of one of the placer's children
// chosen by the engine generator: after InitialDelay, then again after Delay
// plus up to 0.999 x DelayRandom seconds, and at once on Trigger. Only the
// translation of the target's local matrix is rewritten, copied unchanged from
// the chosen child's local matrix.
//
// Ownership: nodes of the sfx manager; the instance holds a counted reference
// to its target, found by name at CreateRuntimeData and at every Reset.
// Thread: main thread. Errors: none are reported; without a target or
// children a placement does nothing.
#include <cstdint>

#include "core/OvDefNode.h"
#include "core/OvSgNode.h"
#include "core/OvString.h"

class OvSgTransformNode;

class OvDefSfxPlacer : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefSfxPlacer)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgSfxPlacer : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvSgSfxPlacer)

public:
    ~OvSgSfxPlacer() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Finds the target and starts the timer at InitialDelay.
    int CreateRuntimeData() override;
    // Finds the target again and restarts the timer, then the scene node's reset.
    int Reset(OvMessage* pMessage) override;
    // Counts the timer down and places when it runs out (not while Delay < 0).
    void Update() override;
    // Places at once and enables and unpauses the placer; the timer is untouched.
    int Trigger(OvMessage* pMessage) override;

    // NodeToPlace looked up by name: a transform node of that name becomes the
    // target; an empty name drops it; anything else keeps the current one.
    void ResolveTarget();
    // The target's translation := a random child's local translation.
    void Place();

    OvString NodeToPlace;
    float m_fTimer = 0.0f;           // seconds to the next timed placement
    float InitialDelay = 0.0f;       // seconds
    float Delay = 0.0f;              // seconds; below 0 no timed placements
    float DelayRandom = 0.0f;        // seconds, scaled by [0, 0.999]
    OvSgTransformNode* m_pTarget = nullptr;   // counted
};
