#pragma once
// OvSgDeathTriggerParticleNode ('OPPg'): an instance of the death-trigger
// particle type. Its particles are Basic ones; each time one is removed as
// dead, its pool (OvParticleContainerDeathTrigger) takes every named target
// ("TriggerNode1" .. "TriggerNode5", scene-graph transform nodes found by their
// exact name) and, in slot order, moves it to the particle (with
// "PlaceTriggerNode" 1), triggers it and (with "UpdateTriggerNode") updates it
// once.
//
// Ownership: as OvSgBasicParticleNode; each resolved target is held by a
// counted reference until the slot is resolved again or the instance goes.
// Thread: main thread. Errors: a name that finds no transform node leaves its
// slot without effect, silently; it is looked up again on the next use.
#include <cstdint>

#include "core/OvString.h"
#include "fx/OvSgBasicParticleNode.h"

class OvSgTransformNode;

inline constexpr uint32_t OV_DEATH_TRIGGER_SLOTS = 5;

class OvSgDeathTriggerParticleNode : public OvSgBasicParticleNode
{
    OV_DECLARE_NODE_CLASS(OvSgDeathTriggerParticleNode)

public:
    static int32_t s_iPoolIndex;

    // Releases the five cached targets.
    ~OvSgDeathTriggerParticleNode() override;

    // Icon, "PlaceTriggerNode", "UpdateTriggerNode", "TriggerNode1" .. "TriggerNode5".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The targets resolved afresh, then the transform node's.
    int CreateRuntimeData() override;
    // The targets resolved afresh, then the particle-node reset. Returns 1.
    int Reset(OvMessage* pMessage) override;
    // One record of this type's pool, filled as a Basic particle.
    void SpawnParticle(OvSgParticleEmitterNode* pEmitter) override;

    // The target of slot uiSlot (0 to 4) with one reference for the caller: the
    // cached one, else the transform node the application finds by the slot's
    // exact name (then cached); null when there is none.
    OvSgTransformNode* GetTriggerNode(uint32_t uiSlot);
    // Places, triggers and updates every target for a dead particle at rPosition.
    void FireTriggers(const OvVector3& rPosition);

    // --- Fields, in order ---------------------------------------------------------------
    OvString TriggerNode[OV_DEATH_TRIGGER_SLOTS];                       // target names
    OvSgTransformNode* m_apTriggerNodes[OV_DEATH_TRIGGER_SLOTS] = {};   // counted cache
    uint32_t PlaceTriggerNode = 1;    // 1: move the target to the particle first
    uint32_t UpdateTriggerNode = 0;   // non-zero: update the target once after triggering

private:
    void ResolveTriggerNodes();
    void ReleaseTriggerNodes();
};
