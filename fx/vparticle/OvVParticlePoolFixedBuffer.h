#pragma once
// OvVParticlePoolFixedBuffer: the pool of the fixed-buffer style, a ring of 500
// rows made on the first allocation. New particles take the rows just below the
// ring cursor (wrapping to the top), overwriting the oldest; nothing is ever
// removed or moved. A particle whose life ends is hidden in place (an endless
// life, zero base scale and base alpha) and its row drawn as an empty quad
// until the ring reaches it again. All 500 rows count as live. Every frame the
// whole ring goes into one batch, newest first: from the cursor to the end,
// then from row 0; the quads face the camera as the standard ones do.
//
// Ownership, thread and errors: as OvVParticlePoolStandard. A request of a whole
// multiple of the ring size allocates nothing.
#include <cstdint>

#include "fx/vparticle/OvVParticlePoolStandard.h"

inline constexpr uint32_t OV_VPARTICLE_RING_SIZE = 500;

class OvVParticlePoolFixedBuffer : public OvVParticlePoolStandard
{
public:
    // Thirteen streams, the map the identity; the ring waits for the first allocation.
    void Init() override { InitStreams(OV_VSTREAM_ORIENTED_COUNT); }
    // Makes the ring (500 zeroed rows) when the pool has no rows; else nothing.
    void Clear() override;
    // n particles below the cursor (see the .cpp); stores the first index and
    // answers the last. 0 for n = 0 (*puiFirst left alone) or without a ring.
    uint32_t Allocate(uint32_t uiCount, uint32_t* puiFirst) override;
    // Rows are never removed.
    void Remove(uint32_t) override {}
    // Hides the particles whose life ends in this step, then the standard update.
    void Update(float fTimeStep) override;
    // With the cursor at 0 the standard build; otherwise the ring into the one
    // batch uiFirstBatch, newest first. Answers the batches used (0 or 1).
    uint32_t BuildGeometry(OvVParticleBufferedEntityBatch* pBatch, uint32_t uiFirstBatch,
                           int32_t iDisplayList) override;

    uint32_t GetCursor() const { return m_uiCursor; }

    // --- Fields, after the standard pool's ---------------------------------------------
    uint32_t m_uiCursor = 0;   // first row of the newest particles

protected:
    // Room for the ring's 500 rows, the count 500 and every stream's rows zeroed.
    void MakeRing();
    // The pre-pass of Update: every particle whose age passes its life in this
    // step gets the endless life, zero base scale and zero base alpha (and zero
    // alpha too when bColour).
    void HideExpired(float fTimeStep, bool bColour);
};
