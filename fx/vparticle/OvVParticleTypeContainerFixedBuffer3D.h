#pragma once
// OvVParticleTypeContainerFixedBuffer3D: the container of the fixed-buffer 3D
// style's particles: ring pools with oriented quads
// (OvVParticlePoolFixedBuffer3D), whose three axis streams it hands to the
// emitters. The debug drawing stays the standard one. Its prototype registers
// the class in the container registry.
//
// Ownership, thread and errors: as OvVParticleTypeContainerStandard.
#include <cstdint>

#include "fx/vparticle/OvVParticlePoolStandard.h"
#include "fx/vparticle/OvVParticleTypeContainerStandard.h"

class OvVParticleTypeContainerFixedBuffer3D : public OvVParticleTypeContainerStandard
{
public:
    static int32_t s_iTypeIndex;

    OvVParticleTypeContainerFixedBuffer3D() { OvRegisterVParticleContainer(this, s_iTypeIndex); }
    OvVParticleTypeContainerBase* CreateNew() override { return new OvVParticleTypeContainerFixedBuffer3D; }
    OvVParticlePoolBase* CreatePool() override;
    OvVParticleRow* GetAxisStreamX(uint32_t uiPool) override { return GetPoolStream(uiPool, OV_VSTREAM_AXIS_1); }
    OvVParticleRow* GetAxisStreamY(uint32_t uiPool) override { return GetPoolStream(uiPool, OV_VSTREAM_AXIS_2); }
    OvVParticleRow* GetAxisStreamZ(uint32_t uiPool) override { return GetPoolStream(uiPool, OV_VSTREAM_AXIS_3); }
};
