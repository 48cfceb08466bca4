#pragma once
// OvSgParticleEmitterSphereNode ('OPEs'): a sphere emitter in the scene. It
// replaces only the generic launch (InitParticleMotion) and the debug drawing;
// the instance's radius factors and latitude and longitude offsets let scripts
// and ramps reshape the shell per instance.
//
// Ownership and thread: as the generic emitter. Errors: none reported.
#include "fx/classic/OvSgParticleEmitterNode.h"

class OvSgParticleEmitterSphereNode : public OvSgParticleEmitterNode
{
    OV_DECLARE_NODE_CLASS(OvSgParticleEmitterSphereNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // While Enabled: the inner and outer shells and the marker.
    void DebugRender() override;
    // A point of the shell, launched outwards or along the spawn point's frame.
    void InitParticleMotion(OvSgBasicParticle* pParticle) override;

    float RadiusMulA = 1.0f;     // on RadiusInner
    float RadiusMulB = 1.0f;     // on RadiusOutter
    float LatMinOffset = 0.0f;
    float LatMaxOffset = 0.0f;
    float LonMinOffset = 0.0f;
    float LonMaxOffset = 0.0f;
};
