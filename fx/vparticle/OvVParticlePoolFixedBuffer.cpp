#include "fx/vparticle/OvVParticlePoolFixedBuffer.h"

#include <cstring>

#include "fx/vparticle/OvVParticleBufferedEntityBatch.h"

namespace
{
// The life a hidden particle gets: far longer than any game lasts, so the
// standard update never removes it.
constexpr float HIDDEN_LIFE = 3.14e10f;
}  // namespace

void OvVParticlePoolFixedBuffer::MakeRing()
{
    if (m_uiCapacity < OV_VPARTICLE_RING_SIZE)
        Grow(OV_VPARTICLE_RING_SIZE - m_uiCapacity);
    m_uiCount = OV_VPARTICLE_RING_SIZE;
    for (uint32_t k = 0; k < m_uiStreamCount; ++k)
        if (m_apStreams[k])
            std::memset(m_apStreams[k], 0, size_t(OV_VPARTICLE_RING_SIZE) * sizeof(OvVParticleRow));
}

void OvVParticlePoolFixedBuffer::Clear()
{
    if (m_uiCount == 0)
        MakeRing();
}

// New particles fill the ring downwards: with r = n mod N, when r passes the
// cursor they take the top r rows, else the r rows just below the cursor; the
// cursor moves to the first of them.
uint32_t OvVParticlePoolFixedBuffer::Allocate(uint32_t uiCount, uint32_t* puiFirst)
{
    if (uiCount == 0)
        return 0;
    if (m_uiCount == 0)
        Clear();
    const uint32_t N = m_uiCount;
    if (N == 0)
        return 0;
    const uint32_t r = uiCount % N;
    const uint32_t c = m_uiCursor;
    if (r > c)
    {
        m_uiCursor = N - r;
        if (puiFirst)
            *puiFirst = N - r;
        return N - 1;
    }
    m_uiCursor = (c - r) % N;
    if (puiFirst)
        *puiFirst = m_uiCursor;
    return c - 1;
}

void OvVParticlePoolFixedBuffer::HideExpired(float fTimeStep, bool bColour)
{
    if (!(fTimeStep > 0.0f) || m_uiCount == 0)
        return;
    OvVParticleRow* pLife = GetStream(OV_VSTREAM_LIFE);
    OvVParticleRow* pBaseScale = GetStream(OV_VSTREAM_BASE_SCALE);
    OvVParticleRow* pBaseColour = GetStream(OV_VSTREAM_BASE_COLOUR);
    OvVParticleRow* pColour = GetStream(OV_VSTREAM_COLOUR);
    if (!pLife || !pBaseScale || !pBaseColour || !pColour)
        return;
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        if (!(pLife[i].w > 0.0f) || !(pLife[i].x + fTimeStep > pLife[i].w))
            continue;
        pLife[i] = {0.0f, 0.0f, 1.0f, HIDDEN_LIFE};
        pBaseScale[i] = {0.0f, 0.0f, 0.0f, 0.0f};
        pBaseColour[i].w = 0.0f;
        if (bColour)
            pColour[i].w = 0.0f;
    }
}

void OvVParticlePoolFixedBuffer::Update(float fTimeStep)
{
    HideExpired(fTimeStep, false);
    OvVParticlePoolStandard::Update(fTimeStep);
}

uint32_t OvVParticlePoolFixedBuffer::BuildGeometry(OvVParticleBufferedEntityBatch* pBatch, uint32_t uiFirstBatch,
                                                   int32_t iDisplayList)
{
    if (m_uiCursor == 0)
        return OvVParticlePoolStandard::BuildGeometry(pBatch, uiFirstBatch, iDisplayList);
    if (m_uiCount == 0 || !pBatch || !pBatch->GetDefinition(uiFirstBatch))
        return 0;
    WriteBatch(pBatch, uiFirstBatch, m_uiCursor, m_uiCount, iDisplayList, OvVQuadKind::FaceCam);
    return 1;
}
