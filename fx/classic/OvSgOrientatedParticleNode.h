#pragma once
// OvSgOrientatedParticleNode ('OPPo'): an instance of the Orientated particle
// type below an emitter. It spawns into the Orientated pool of the emitter's
// system: the record starts unturned, gets an instance of the type's spawn
// definition when there is one, is launched by the emitter (which turns it to
// the emitter's rotation in emitter space), filled as a Basic record and given
// its start rotation and angular velocity.
//
// Ownership: as OvSgBasicParticleNode. Thread: main thread.
// Errors: nothing is reported; a refused spawn does nothing.
#include <cstdint>

#include "fx/OvSgBasicParticleNode.h"

struct OvSgOrientatedParticle;

class OvSgOrientatedParticleNode : public OvSgBasicParticleNode
{
    OV_DECLARE_NODE_CLASS(OvSgOrientatedParticleNode)

public:
    // The type's pool position in every system; -1 until its prototype is entered.
    static int32_t s_iPoolIndex;

    // The icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The Basic type's marker while Enabled.
    void DebugRender() override { DrawDebugMarker(); }
    void SpawnParticle(OvSgParticleEmitterNode* pEmitter) override;
    // The start rotation composed onto the record's orientation and the angular
    // velocity, from three draws; a carried instance is placed at the record.
    virtual void InitOrientatedParticle(OvSgOrientatedParticle* pParticle);
};
