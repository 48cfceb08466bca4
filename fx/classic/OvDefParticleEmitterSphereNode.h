#pragma once
// OvDefParticleEmitterSphereNode ('OPES'): the definition of a sphere emitter,
// which places new particles on a spherical shell between two radii, within a
// latitude band (units of pi from the +Y pole) and a longitude range (whole
// turns about Y from +Z), and launches them outwards or along a direction taken
// in the frame of the spawn point. Spawn timing and type choice are the generic
// emitter's.
//
// Ownership: a counted definition listed by the particle manager.
// Thread: main thread. Errors: nothing is reported; an instance made with no
// particle system above it is not handed to the caller.
#include "fx/classic/OvDefParticleEmitterNode.h"

class OvDefParticleEmitterSphereNode : public OvDefParticleEmitterNode
{
    OV_DECLARE_NODE_CLASS(OvDefParticleEmitterSphereNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The sphere instance with one reference, or null without a system above it.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    float RadiusInner = 0.0f;
    float RadiusOutter = 1.0f;
    uint32_t VelocityFromOrigin = 0;   // 0: straight out; 1: DirMin/DirMax in the spawn point's frame
    float LatMin = 0.0f;               // units of pi from the +Y pole
    float LatMax = 1.0f;
    float LonMin = 0.0f;               // whole turns about Y, 0 at +Z
    float LonMax = 1.0f;
    uint32_t SpiralMode = 0;           // longitude from the latitude's draw
};
