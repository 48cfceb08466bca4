#pragma once
// OvDefVParticleStyleStandard ('OVPD'): the standard style's definition. Its
// attributes, reset and spawning are still to come; today it makes standard
// style instances.
//
// Ownership: a counted definition listed by the V-particle manager.
// Thread: main thread. Errors: nothing is reported.
#include "fx/vparticle/OvDefVParticleStyleBase.h"

class OvDefVParticleStyleStandard : public OvDefVParticleStyleBase
{
    OV_DECLARE_NODE_CLASS(OvDefVParticleStyleStandard)

public:
    // A standard style instance below pParent, one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};
