/*
 * Plugs ring pools into the standard container by overriding its pool factory.
 */
#include "fx/vparticle/OvVParticleTypeContainerFixedBuffer.h"

#include "fx/vparticle/OvVParticlePoolFixedBuffer.h"

OvVParticlePoolBase* OvVParticleTypeContainerFixedBuffer::CreatePool()
{
    return new OvVParticlePoolFixedBuffer;
}
