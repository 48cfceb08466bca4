#pragma once
// OvParticleContainerDeathTrigger: the pool of death-trigger records a particle
// system owns. Records age, move and draw as Basic ones; before a dead record is
// removed its owner places, triggers and updates its targets, so every trigger
// of a particle fires before its record goes. Several deaths in one update fire
// in record order. It draws nothing in the debug view.
//
// Ownership: owned by its system (see OvParticlePool). Thread: main thread.
// Errors: none reported.
#include "fx/OvParticleContainerBasic.h"

class OvParticleContainerDeathTrigger : public OvParticleContainerBasic
{
public:
    using OvParticleContainerBasic::OvParticleContainerBasic;

    void UpdateAll(OvSgParticleSystemNode* pSystem) override;
    void BuildGeometry() override;
    void DebugDraw() override {}
    OvParticleContainerBase* Create(int32_t iSizeHint, uint32_t uiGrowStep) override
    {
        return new OvParticleContainerDeathTrigger(uiGrowStep);
    }
};
