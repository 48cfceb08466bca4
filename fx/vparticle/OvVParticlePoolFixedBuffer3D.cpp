/*
 * Runs a ring that exists from Init on, so a frame only hides expired rows, updates them in place
 * and writes the ring from its cursor.
 */
#include "fx/vparticle/OvVParticlePoolFixedBuffer3D.h"

#include "fx/vparticle/OvVParticleBufferedEntityBatch.h"

void OvVParticlePoolFixedBuffer3D::Init()
{
    InitStreams(OV_VSTREAM_ORIENTED_COUNT);
    // MakeRing zeroes only the streams already counted, so InitStreams has to come first.
    if (m_uiCount <= OV_VPARTICLE_RING_SIZE)
        MakeRing();
}

void OvVParticlePoolFixedBuffer3D::Update(float fTimeStep)
{
    HideExpired(fTimeStep, true);
    OvVParticlePoolStandard::Update(fTimeStep);
}

uint32_t OvVParticlePoolFixedBuffer3D::BuildGeometry(OvVParticleBufferedEntityBatch* pBatch, uint32_t uiFirstBatch,
                                                     int32_t iDisplayList)
{
    // 500 rows at 500 a batch need 1.
    const uint32_t uiNeeded = (m_uiCount + OV_VPARTICLES_PER_BATCH - 1) / OV_VPARTICLES_PER_BATCH;
    if (m_uiCount == 0 || !pBatch || pBatch->GetBatchCount() < uiNeeded || !pBatch->GetDefinition(uiFirstBatch))
        return 0;
    WriteBatch(pBatch, uiFirstBatch, m_uiCursor, m_uiCount, iDisplayList, OvVQuadKind::AxesCornerNormals);
    return uiNeeded;
}
