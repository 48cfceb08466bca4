#pragma once
// OvVParticleTypeContainer3D: the container of the 3D style's particles: 3D
// pools, whose three axis streams it hands to the emitters, and a debug drawing
// of those axes. Its prototype registers the class in the container registry.
//
// Ownership, thread and errors: as OvVParticleTypeContainerStandard.
#include <cstdint>

#include "fx/vparticle/OvVParticlePoolStandard.h"
#include "fx/vparticle/OvVParticleTypeContainerStandard.h"

class OvVParticleTypeContainer3D : public OvVParticleTypeContainerStandard
{
public:
    static int32_t s_iTypeIndex;

    OvVParticleTypeContainer3D() { OvRegisterVParticleContainer(this, s_iTypeIndex); }
    OvVParticleTypeContainerBase* CreateNew() override { return new OvVParticleTypeContainer3D; }
    OvVParticlePoolBase* CreatePool() override;
    // Streams 10, 11 and 12 of the pool; null for a pool that does not exist.
    OvVParticleRow* GetAxisStreamX(uint32_t uiPool) override { return GetPoolStream(uiPool, OV_VSTREAM_AXIS_1); }
    OvVParticleRow* GetAxisStreamY(uint32_t uiPool) override { return GetPoolStream(uiPool, OV_VSTREAM_AXIS_2); }
    OvVParticleRow* GetAxisStreamZ(uint32_t uiPool) override { return GetPoolStream(uiPool, OV_VSTREAM_AXIS_3); }
    // Up to 200 particles of each pool: three lines from the particle to the
    // ends of its axes, shading from its colour (opaque) to red, green and blue;
    // under the system's world matrix when it simulates in its own space.
    void DebugDraw() override;
};
