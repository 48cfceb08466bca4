#pragma once
// OvVParticlePoolFixedBuffer3D: the pool of the fixed-buffer 3D style: the ring
// of the fixed-buffer pool, made when the streams are set up and kept for good
// (a clear or a reserve leaves it), with the oriented quads of the 3D pool and a
// normal at each corner between the two corner axes and the third axis. An
// expiring particle's colour alpha is zeroed too.
//
// Ownership, thread and errors: as OvVParticlePoolFixedBuffer.
#include <cstdint>

#include "fx/vparticle/OvVParticlePoolFixedBuffer.h"

class OvVParticlePoolFixedBuffer3D : public OvVParticlePoolFixedBuffer
{
public:
    // Thirteen streams and the ring of 500 zeroed rows.
    void Init() override;
    // The ring stays as it is.
    void Clear() override {}
    // The ring keeps its rows: a reserve that emptied it would leave the
    // allocation without a ring to wrap in.
    void Reserve(uint32_t) override {}
    void Update(float fTimeStep) override;
    // The ring into the one batch uiFirstBatch, newest first; 0 when the pool is
    // empty or the container lacks the batches the ring needs.
    uint32_t BuildGeometry(OvVParticleBufferedEntityBatch* pBatch, uint32_t uiFirstBatch,
                           int32_t iDisplayList) override;
};
