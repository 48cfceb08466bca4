#pragma once
// Ov_TEventQueue<OvSgAnimStreamNode>: one stream queue of an animator. It orders the
// streams queued on it, starts each by its queue behaviour, fades it in and out by
// driving its weight, stops it and releases it. Items stand in queue order; idle
// items go to a free list (last in, first out) and are reused; only Purge deletes
// them.
//
// The played node (T inside the class) offers m_fStreamWeight, Trigger, Update,
// IsLinked, GetFirstChild and SetParent. The audio manager's music queue is the
// other specialization of the template (audio/Ov_TEventQueue.h).
//
// Ownership: the queue owns its items; each item holds a counted reference on its
// stream until it goes idle. Thread: the thread that updates the animator (the
// main thread); no locks. Errors: none.
#include <cstdint>

#include "anim/OvSgAnimStreamNode.h"
#include "core/OvNodeBase.h"
#include "core/Ov_TEventQueueFwd.h"

// Queue behaviours (the editor names "WAIT", "OUT", "OVER", "CROSS", "FLUSH").
enum : uint32_t
{
    OV_QUEUE_WAIT = 0,
    OV_QUEUE_OUT = 1,
    OV_QUEUE_OVER = 2,
    OV_QUEUE_CROSS = 3,
    OV_QUEUE_FLUSH = 4,
};

// Item states.
enum : uint32_t
{
    OV_ITEM_IDLE = 0,
    OV_ITEM_WAITING = 1,
    OV_ITEM_STARTING = 2,
    OV_ITEM_BLENDING_IN = 3,
    OV_ITEM_BLENDING_OUT = 4,
    OV_ITEM_PLAYING = 5,
    OV_ITEM_STOPPING = 6,
};

// The update traversal's mask for a queued stream's first child: Enabled | ActiveUpdate.
inline constexpr uint32_t OV_QUEUE_CHILD_UPDATE_MASK = 0x101u;

template <>
class Ov_TEventQueueItem<OvSgAnimStreamNode>
{
public:
    using T = OvSgAnimStreamNode;

    Ov_TEventQueueItem* m_pNext = nullptr;
    Ov_TEventQueueItem* m_pPrevious = nullptr;   // the item queued just before this one
    T* m_pStream = nullptr;                      // counted
    uint32_t m_uiState = OV_ITEM_WAITING;
    float m_fBlendIn = 0.0f;                     // seconds
    float m_fBlendOut = 0.0f;
    float m_fTimer = 0.0f;                       // time spent in the current blend
    float m_fElapsed = 0.0f;                     // since blending in began
    float m_fPlayLength = 0.0f;                  // > 0: ends at this elapsed time
    float m_fWeight = 0.0f;
    uint32_t m_uiBehaviour = OV_QUEUE_WAIT;
    uint32_t m_bOver = 0;                        // an OVER item with items before it still to stop

    // Writes the weight; an unlinked stream is updated here (and its first child's tree).
    void Apply()
    {
        m_pStream->m_fStreamWeight = m_fWeight;
        if (m_pStream->IsLinked())
            return;
        m_pStream->Update();
        if (auto* pChild = m_pStream->GetFirstChild())
            pChild->UpdateTree(OV_QUEUE_CHILD_UPDATE_MASK);
    }

    void Step(float dt)
    {
        Ov_TEventQueueItem* pBefore = m_pPrevious;
        if (m_bOver && pBefore && pBefore->m_uiState == OV_ITEM_IDLE)
            m_bOver = 0;
        switch (m_uiState)
        {
        case OV_ITEM_WAITING:
            StepWaiting(pBefore);
            break;
        case OV_ITEM_STARTING:
            m_pStream->Trigger(nullptr);
            m_uiState = m_fBlendIn > 0.0f ? OV_ITEM_BLENDING_IN : OV_ITEM_PLAYING;
            break;
        case OV_ITEM_BLENDING_IN:
            m_fElapsed += dt;
            m_fTimer += dt;
            if (m_fTimer >= m_fBlendIn)
            {
                m_fTimer = m_fBlendIn;
                m_uiState = OV_ITEM_PLAYING;
            }
            if (m_fBlendIn > 0.0f)
                m_fWeight = m_fTimer / m_fBlendIn;
            Apply();
            break;
        case OV_ITEM_BLENDING_OUT:
            m_fElapsed += dt;
            m_fTimer += dt;
            if (m_fTimer >= m_fBlendOut)
            {
                m_fTimer = m_fBlendOut;
                m_uiState = OV_ITEM_STOPPING;
            }
            if (m_fBlendOut > 0.0f)
                m_fWeight = 1.0f - m_fTimer / m_fBlendOut;
            Apply();
            break;
        case OV_ITEM_PLAYING:
            m_fWeight = 1.0f;
            m_fTimer = 0.0f;
            if (m_bOver)
            {
                for (Ov_TEventQueueItem* p = pBefore; p; p = p->m_pPrevious)
                {
                    if (p->m_uiState != OV_ITEM_IDLE)
                        p->m_uiState = OV_ITEM_STOPPING;
                }
                m_bOver = 0;
            }
            if (m_fPlayLength > 0.0f)
            {
                m_fElapsed += dt;
                if (m_fElapsed + m_fBlendOut >= m_fPlayLength)
                    m_uiState = m_fBlendOut > 0.0f ? OV_ITEM_BLENDING_OUT : OV_ITEM_STOPPING;
            }
            Apply();
            break;
        case OV_ITEM_STOPPING:
            // Animation streams have no end-of-play hook.
            m_fWeight = 0.0f;
            m_uiState = OV_ITEM_IDLE;
            break;
        default:
            break;
        }
    }

private:
    // The item before starts blending out from weight 1. Its timer starts again
    // at 0: an item that reached full weight in this very step still holds its
    // blend-in time there, and would otherwise drop out at once.
    static void BlendOut(Ov_TEventQueueItem* pItem)
    {
        pItem->m_uiState = OV_ITEM_BLENDING_OUT;
        pItem->m_fTimer = 0.0f;
    }

    void StepWaiting(Ov_TEventQueueItem* pBefore)
    {
        switch (m_uiBehaviour)
        {
        case OV_QUEUE_WAIT:
            // An item with nothing before it starts, as OUT and CROSS items do;
            // otherwise it waits for the item before it to go idle.
            if (!pBefore || pBefore->m_uiState == OV_ITEM_IDLE)
                m_uiState = OV_ITEM_STARTING;
            break;
        case OV_QUEUE_OUT:
            if (!pBefore)
            {
                m_uiState = OV_ITEM_STARTING;
            }
            else if (pBefore->m_uiState == OV_ITEM_PLAYING)
            {
                BlendOut(pBefore);
                m_uiBehaviour = OV_QUEUE_WAIT;
            }
            break;
        case OV_QUEUE_OVER:
            m_uiState = OV_ITEM_STARTING;
            m_bOver = pBefore ? 1u : 0u;
            break;
        case OV_QUEUE_CROSS:
            if (!pBefore)
            {
                m_uiState = OV_ITEM_STARTING;
            }
            else if (pBefore->m_uiState == OV_ITEM_PLAYING)
            {
                BlendOut(pBefore);
                if (m_fBlendIn > 0.0f)
                    pBefore->m_fBlendOut = m_fBlendIn;
                m_uiState = OV_ITEM_STARTING;
            }
            break;
        default:
            break;
        }
    }
};

template <>
class Ov_TEventQueue<OvSgAnimStreamNode>
{
public:
    using T = OvSgAnimStreamNode;
    using Item = Ov_TEventQueueItem<T>;

    Ov_TEventQueue() = default;
    Ov_TEventQueue(const Ov_TEventQueue&) = delete;
    Ov_TEventQueue& operator=(const Ov_TEventQueue&) = delete;
    virtual ~Ov_TEventQueue() { Purge(); }

    // Steps every active item head to tail, then moves the idle ones to the free list.
    virtual void Update(float dt)
    {
        m_fDeltaTime = dt;
        for (Item* p = m_pFirst; p; p = p->m_pNext)
            p->Step(dt);
        for (Item* p = m_pFirst; p;)
        {
            Item* pNext = p->m_pNext;
            if (p->m_uiState == OV_ITEM_IDLE)
                Free(p);
            p = pNext;
        }
    }

    // FLUSH stops everything (blending out over fBlendOut when it is above 0);
    // otherwise a stream is queued at the tail, waiting, with weight 0.
    virtual void Add(T* pStream, uint32_t uiBehaviour, float fBlendIn, float fBlendOut, float fPlayLength)
    {
        if (uiBehaviour == OV_QUEUE_FLUSH)
        {
            StopAll(fBlendOut > 0.0f, fBlendOut);
            return;
        }
        if (!pStream)
            return;
        Item* pItem = m_pFreeFirst;
        if (pItem)
        {
            m_pFreeFirst = pItem->m_pNext;
            --m_uiFreeCount;
        }
        else
        {
            pItem = new Item;
        }
        pStream->AddRef();
        OvNodeBase::Release(pItem->m_pStream);
        *pItem = Item{};
        pItem->m_pStream = pStream;
        pItem->m_fBlendIn = fBlendIn;
        pItem->m_fBlendOut = fBlendOut;
        pItem->m_fPlayLength = fPlayLength;
        pItem->m_uiBehaviour = uiBehaviour;
        pStream->m_fStreamWeight = 0.0f;
        pItem->m_pPrevious = m_pLast;
        if (m_pLast)
            m_pLast->m_pNext = pItem;
        else
            m_pFirst = pItem;
        m_pLast = pItem;
        ++m_uiCount;
    }

    virtual void StopAll(bool bBlendOut, float fTime)
    {
        for (Item* p = m_pFirst; p; p = p->m_pNext)
        {
            if (p->m_uiState == OV_ITEM_IDLE)
                continue;
            const bool bWaiting = p->m_uiState == OV_ITEM_WAITING;
            if (bWaiting || !bBlendOut)
            {
                p->m_uiState = OV_ITEM_STOPPING;
                if (!bWaiting && fTime > 0.0f)
                {
                    p->m_fTimer = 0.0f;
                    p->m_fBlendOut = fTime;
                }
                continue;
            }
            p->m_uiState = OV_ITEM_BLENDING_OUT;
            if (fTime > 0.0f)
            {
                p->m_fTimer = 0.0f;
                p->m_fBlendOut = fTime;
            }
        }
    }

    // Every active item back to the free list, whatever its state.
    virtual void Clear()
    {
        while (m_pFirst)
            Free(m_pFirst);
    }

    // Deletes every item of both lists; the streams are detached and released.
    virtual void Purge()
    {
        while (m_pFirst)
        {
            Item* p = m_pFirst;
            Unlink(p);
            ReleaseStream(p);
            delete p;
        }
        while (m_pFreeFirst)
        {
            Item* p = m_pFreeFirst;
            m_pFreeFirst = p->m_pNext;
            ReleaseStream(p);
            delete p;
        }
        m_uiFreeCount = 0;
    }

    Item* GetFirst() const { return m_pFirst; }
    Item* GetFirstFree() const { return m_pFreeFirst; }
    uint32_t GetCount() const { return m_uiCount; }
    uint32_t GetFreeCount() const { return m_uiFreeCount; }
    float GetDeltaTime() const { return m_fDeltaTime; }

private:
    void Unlink(Item* p)
    {
        (p->m_pPrevious ? p->m_pPrevious->m_pNext : m_pFirst) = p->m_pNext;
        (p->m_pNext ? p->m_pNext->m_pPrevious : m_pLast) = p->m_pPrevious;
        p->m_pNext = p->m_pPrevious = nullptr;
        --m_uiCount;
    }
    static void ReleaseStream(Item* p)
    {
        T* pStream = p->m_pStream;
        p->m_pStream = nullptr;
        if (!pStream)
            return;
        if (!pStream->IsLinked())
            pStream->SetParent(nullptr);
        OvNodeBase::Release(pStream);
    }
    // To the front of the free list, its stream released and its times cleared.
    void Free(Item* p)
    {
        Unlink(p);
        ReleaseStream(p);
        *p = Item{};
        p->m_pNext = m_pFreeFirst;
        m_pFreeFirst = p;
        ++m_uiFreeCount;
    }

    Item* m_pFirst = nullptr;
    Item* m_pLast = nullptr;
    uint32_t m_uiCount = 0;
    Item* m_pFreeFirst = nullptr;
    uint32_t m_uiFreeCount = 0;
    float m_fDeltaTime = 0.0f;
};
