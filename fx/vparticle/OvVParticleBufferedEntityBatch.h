#pragma once
// STAND-IN for the buffered entity batch, until the batch entities that draw
// the V-particles are built: it only counts the batches of 500 particles a
// container asked for, which is what the containers' growth rules decide.
//
// Ownership: embedded by value in a container. Thread: main thread. Errors: none.
#include <cstdint>

inline constexpr uint32_t OV_VPARTICLES_PER_BATCH = 500;

class OvVParticleBufferedEntityBatch
{
public:
    void AddBatch() { ++m_uiBatchCount; }
    uint32_t GetBatchCount() const { return m_uiBatchCount; }
    void Clear() { m_uiBatchCount = 0; }

    uint32_t m_uiBatchCount = 0;
};
