#pragma once
// OvParticlePool<Record>: the pool mechanics every classic particle container
// shares, written once over its record type. The records live in one block that
// only grows (by the grow step, which then becomes capacity / 2 + 1); a pointer
// array addresses them, the first `count` entries being the live records, each
// record knowing its position there (its index). A record never moves in the
// block during its life: removal swaps two pointers.
//
// A pool holds at most 65,536 records, the reach of the 16-bit index; Allocate
// answers null beyond that.
//
// Ownership: the pool owns its block and pointer array; its system owns the pool.
// Records point at their owner without a reference; an owner that goes takes its
// records out through RemoveOwner.
// Thread: main thread. Errors: none reported; a full pool answers null.
#include <algorithm>
#include <cstdint>

#include "fx/OvParticleContainerBase.h"
#include "fx/OvSgBasicParticle.h"
#include "fx/OvSgParticleNodeBase.h"

inline constexpr uint32_t OV_PARTICLE_POOL_MAX_RECORDS = 65536;


// True while the frame clock stands still (paused and not running one single step).
bool OvParticleClockFrozen();

template <class Record>
class OvParticlePool : public OvParticleContainerBase
{
public:
    explicit OvParticlePool(uint32_t uiGrowStep = OV_PARTICLE_POOL_GROW_STEP) : m_uiGrowStep(uiGrowStep) {}
    OvParticlePool(const OvParticlePool&) = delete;
    OvParticlePool& operator=(const OvParticlePool&) = delete;
    ~OvParticlePool() override { FreeStorage(); }

    int Clear() override
    {
        FreeStorage();
        return 1;
    }
    void Release() override { FreeStorage(); }
    OvSgParticleBase* Allocate() override { return Take(); }
    OvSgParticleBase* AllocateParticle(uint32_t* puiIndex) override
    {
        Record* pRecord = Take();
        if (pRecord && puiIndex)
            *puiIndex = pRecord->GetIndex();
        return pRecord;
    }
    // Nothing for an index outside the live range.
    void FreeParticle(uint32_t uiIndex) override
    {
        if (uiIndex < m_uiCount)
            SwapOut(uiIndex);
    }
    uint32_t GetLiveCount() const override { return m_uiCount; }
    const OvSgStaticParticle* GetLiveParticle(uint32_t i) const override
    {
        return i < m_uiCount ? m_ppRecords[i] : nullptr;
    }
    void RemoveOwner(const OvSgNode* pOwner) override
    {
        // From the end, so what a swap brings in has been looked at already.
        for (uint32_t i = m_uiCount; i-- > 0;)
        {
            if (m_ppRecords[i]->m_pOwner == pOwner)
                SwapOut(i);
        }
    }

    Record* GetRecord(uint32_t i) const { return i < m_uiCount ? m_ppRecords[i] : nullptr; }
    uint32_t GetCapacity() const { return m_uiCapacity; }
    uint32_t GetGrowStep() const { return m_uiGrowStep; }
    const Record* GetBlock() const { return m_pBlock; }

    // The next free record with its index set, the pool grown when full; null
    // when the pool holds the most it can.
    Record* Take()
    {
        if (m_uiCount == m_uiCapacity && !Grow())
            return nullptr;
        Record* pRecord = m_ppRecords[m_uiCount];
        pRecord->SetIndex(m_uiCount);
        ++m_uiCount;
        return pRecord;
    }

    // A step of UpdateRecords that does nothing.
    struct NoStep
    {
        void operator()(Record&) const {}
    };

    // One frame of the living and dying updates over the live range (nothing
    // without a system or while the clock stands still). Every record first
    // meets `before`, whatever its state. A dead record meets `dead`, is
    // removed and its owner's live count lowered; the record swapped into its
    // place is first visited in the next frame.
    template <class Alive, class Dying, class Dead = NoStep, class Before = NoStep>
    void UpdateRecords(OvSgParticleSystemNode* pSystem, Alive&& alive, Dying&& dying, Dead&& dead = Dead{},
                       Before&& before = Before{})
    {
        if (!pSystem || OvParticleClockFrozen())
            return;
        for (uint32_t i = 0; i < m_uiCount; ++i)
        {
            Record& r = *m_ppRecords[i];
            before(r);
            switch (r.m_uiState)
            {
            case OV_PARTICLE_STATE_ALIVE: alive(r); break;
            case OV_PARTICLE_STATE_DYING: dying(r); break;
            case OV_PARTICLE_STATE_DEAD:
            {
                dead(r);
                SwapOut(r.GetIndex());
                if (auto* pOwner = static_cast<OvSgParticleNodeBase*>(r.m_pOwner))
                    --pOwner->m_iLiveCount;
                break;
            }
            default: break;
            }
        }
    }

    uint32_t m_uiCount = 0;
    uint32_t m_uiCapacity = 0;
    uint32_t m_uiGrowStep;
    Record* m_pBlock = nullptr;       // m_uiCapacity records, owned
    Record** m_ppRecords = nullptr;   // m_uiCapacity pointers into the block, owned

protected:
    void SwapOut(uint32_t uiIndex)
    {
        const uint32_t uiLast = m_uiCount - 1;
        std::swap(m_ppRecords[uiIndex], m_ppRecords[uiLast]);
        m_uiCount = uiLast;
        m_ppRecords[uiIndex]->SetIndex(uiIndex);
    }

private:
    bool Grow()
    {
        if (m_uiCapacity >= OV_PARTICLE_POOL_MAX_RECORDS)
            return false;
        const uint32_t uiCapacity =
            uint32_t(std::min<uint64_t>(uint64_t(m_uiCount) + m_uiGrowStep, OV_PARTICLE_POOL_MAX_RECORDS));
        if (uiCapacity <= m_uiCount)
            return false;
        auto* pBlock = new Record[uiCapacity];
        auto** ppRecords = new Record*[uiCapacity];
        m_uiGrowStep = uiCapacity / 2 + 1;
        // The pool is full: every block position is live and keeps its place.
        for (uint32_t k = 0; k < m_uiCount; ++k)
        {
            const auto uiPosition = uint32_t(m_ppRecords[k] - m_pBlock);
            pBlock[uiPosition] = *m_ppRecords[k];
            ppRecords[k] = &pBlock[uiPosition];
        }
        for (uint32_t k = m_uiCount; k < uiCapacity; ++k)
            ppRecords[k] = &pBlock[k];
        delete[] m_pBlock;
        delete[] m_ppRecords;
        m_pBlock = pBlock;
        m_ppRecords = ppRecords;
        m_uiCapacity = uiCapacity;
        return true;
    }

    void FreeStorage()
    {
        m_uiCount = 0;
        m_uiCapacity = 0;
        m_uiGrowStep = OV_PARTICLE_POOL_GROW_STEP;
        delete[] m_pBlock;
        delete[] m_ppRecords;
        m_pBlock = nullptr;
        m_ppRecords = nullptr;
    }
};
