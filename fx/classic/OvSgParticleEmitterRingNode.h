#pragma once
// OvSgParticleEmitterRingNode ('OPEr'): a ring emitter in the scene. It replaces
// only the generic launch and the debug drawing; "RadiusMul" scales the ring
// per instance.
//
// Ownership and thread: as the generic emitter. Errors: none reported.
#include "fx/classic/OvSgParticleEmitterNode.h"

class OvSgParticleEmitterRingNode : public OvSgParticleEmitterNode
{
    OV_DECLARE_NODE_CLASS(OvSgParticleEmitterRingNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // While Enabled: the spoked ring and the marker.
    void DebugRender() override;
    // A point of the arc, launched in the ring's frame at that point.
    void InitParticleMotion(OvSgBasicParticle* pParticle) override;

    float RadiusMul = 1.0f;
};
