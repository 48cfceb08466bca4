/*
 * Hands FindOrCreatePool a bare ring pool of oriented quads to set up.
 */
#include "fx/vparticle/OvVParticleTypeContainerFixedBuffer3D.h"

#include "fx/vparticle/OvVParticlePoolFixedBuffer3D.h"

OvVParticlePoolBase* OvVParticleTypeContainerFixedBuffer3D::CreatePool()
{
    return new OvVParticlePoolFixedBuffer3D;
}
