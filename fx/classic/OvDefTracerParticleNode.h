#pragma once
// OvDefTracerParticleNode ('OPPT'): the definition of the Tracer particle type,
// particles drawn as camera-facing ribbons through their last five positions
// (see OvParticleContainerTracer). On top of the Basic definition it holds the
// ribbon's taper, its V layout and the time between two history samples; the
// 2D tracer definition derives from it.
//
// Ownership: a counted definition listed by the particle manager.
// Thread: main thread. Errors: nothing is reported.
#include "fx/OvDefBasicParticleNode.h"

class OvDefTracerParticleNode : public OvDefBasicParticleNode
{
    OV_DECLARE_NODE_CLASS(OvDefTracerParticleNode)

public:
    // Icon, "TracerTaper", "ReverseTracerUvs", "TracerUvMode", "HistStepLength".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A Tracer instance attached to its emitter; one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    // --- Fields, in order -------------------------------------------------------------
    uint32_t TracerTaper = 0;         // narrows the ribbon to 3/8 towards the tail
    uint32_t TracerUvMode = 0;        // 0 stretched middle row; any other value stepped
    uint32_t ReverseTracerUvs = 0;    // kept with the definition; nothing reads it
    float HistStepLength = 0.01f;     // seconds between two history samples at least
};
