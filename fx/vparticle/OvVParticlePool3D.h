#pragma once
// OvVParticlePool3D: the pool of the 3D style. Its particles carry three axis
// streams besides the standard ten (written by the emitter when it spawns), and
// each quad lies in the plane of the first two axes, turned and scaled by the
// standard corner terms, with the third axis as its normal; the camera plays no
// part. Update and allocation are the standard ones.
//
// Ownership, thread and errors: as OvVParticlePoolStandard.
#include <cstdint>

#include "fx/vparticle/OvVParticlePoolStandard.h"

class OvVParticlePool3D : public OvVParticlePoolStandard
{
public:
    // Thirteen streams, the map the identity.
    void Init() override { InitStreams(OV_VSTREAM_ORIENTED_COUNT); }
    // The live particles' oriented quads into batches uiFirstBatch onwards, 500
    // a batch; answers the number of batches filled.
    uint32_t BuildGeometry(OvVParticleBufferedEntityBatch* pBatch, uint32_t uiFirstBatch,
                           int32_t iDisplayList) override
    {
        return BuildBatches(pBatch, uiFirstBatch, iDisplayList, OvVQuadKind::Axes);
    }
};
