#pragma once
// OvVParticleTypeContainerFixedBuffer: the container of the fixed-buffer
// style's particles, whose pools are 500-row rings (OvVParticlePoolFixedBuffer).
// Its prototype registers the class in the container registry.
//
// Ownership, thread and errors: as OvVParticleTypeContainerStandard.
#include <cstdint>

#include "fx/vparticle/OvVParticleTypeContainerStandard.h"

class OvVParticleTypeContainerFixedBuffer : public OvVParticleTypeContainerStandard
{
public:
    static int32_t s_iTypeIndex;

    OvVParticleTypeContainerFixedBuffer() { OvRegisterVParticleContainer(this, s_iTypeIndex); }
    OvVParticleTypeContainerBase* CreateNew() override { return new OvVParticleTypeContainerFixedBuffer; }
    OvVParticlePoolBase* CreatePool() override;
};
