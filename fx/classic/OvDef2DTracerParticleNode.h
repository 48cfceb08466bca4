#pragma once
// OvDef2DTracerParticleNode ('OPPA'): the definition of the 2D tracer particle
// type, tracers whose ribbons lie flat in the XY plane (see
// OvParticleContainer2DTracer). It reads "TracerTaper" and "TracerUvMode" of
// the Tracer definition and adds nothing.
//
// Ownership: a counted definition listed by the particle manager.
// Thread: main thread. Errors: nothing is reported.
#include "fx/classic/OvDefTracerParticleNode.h"

class OvDef2DTracerParticleNode : public OvDefTracerParticleNode
{
    OV_DECLARE_NODE_CLASS(OvDef2DTracerParticleNode)

public:
    // The icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A 2D tracer instance attached to its emitter; one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};
