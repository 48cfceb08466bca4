#pragma once
// Ov_TEventQueue<OvSgAudioNode>: nodes played one after another with fades: the next
// waits for the current one (mode 0), fades it out first (1), starts at once and
// cuts the older ones off on reaching full level (2), or cross-fades with it (3);
// each item may fade in, play for a set time and fade out. It is the audio manager's
// music queue; the animator's stream queue is the other specialization (anim/).
//
// The queue drives its nodes through their Trigger, StopAndClearDelay and
// VolumeMul only, and updates a node that hangs in no scene tree itself.
//
// Ownership: each item holds a counted reference to its node; finished items are
// kept on a free list and reused, and only Flush (or destruction) deletes them.
// Thread: main thread. Errors: none; a null node is ignored, mode 4 stops all.
#include <cstdint>

#include "audio/OvSgAudioNode.h"
#include "core/Ov_TEventQueueFwd.h"
#include "core/Ov_TLinkedList.h"
#include "core/OvNodeBase.h"
#include "core/OvSgNode.h"

// Item states.
enum : uint32_t
{
    OV_QUEUE_FINISHED = 0,
    OV_QUEUE_WAITING = 1,
    OV_QUEUE_STARTING = 2,
    OV_QUEUE_FADING_IN = 3,
    OV_QUEUE_FADING_OUT = 4,
    OV_QUEUE_PLAYING = 5,
    OV_QUEUE_STOPPING = 6,
};

template <>
class Ov_TEventQueueItem<OvSgAudioNode> : public Ov_TLinkedList_Item<Ov_TEventQueueItem<OvSgAudioNode>>
{
public:
    using T = OvSgAudioNode;

    virtual ~Ov_TEventQueueItem() = default;

    // VolumeMul := fraction; a node outside any scene tree is updated here.
    virtual void Apply()
    {
        m_pNode->VolumeMul = m_fFraction;
        if (!m_pNode->IsLinked())
        {
            m_pNode->Update();
            if (OvSgNode* pChild = m_pNode->GetFirstChild())
                pChild->UpdateTree(OV_UPDATE_MASK);
        }
    }

    // One step of the item's state machine (dt in seconds).
    virtual void Update(float dt)
    {
        auto* pBefore = this->m_pPrevItem;
        if (m_bStopEarlier && pBefore && pBefore->m_uiState == OV_QUEUE_FINISHED)
            m_bStopEarlier = 0;
        switch (m_uiState)
        {
        case OV_QUEUE_WAITING:
            ApplyStartMode(pBefore);
            break;
        case OV_QUEUE_STARTING:
            m_pNode->Trigger(nullptr);
            m_uiState = m_fFadeIn > 0.0f ? OV_QUEUE_FADING_IN : OV_QUEUE_PLAYING;
            break;
        case OV_QUEUE_FADING_IN:
            m_fTotal += dt;
            m_fElapsed += dt;
            if (m_fElapsed >= m_fFadeIn)
            {
                m_fElapsed = m_fFadeIn;
                m_uiState = OV_QUEUE_PLAYING;
            }
            if (m_fFadeIn > 0.0f)
                m_fFraction = m_fElapsed / m_fFadeIn;
            Apply();
            break;
        case OV_QUEUE_FADING_OUT:
            m_fTotal += dt;
            m_fElapsed += dt;
            if (m_fElapsed >= m_fFadeOut)
            {
                m_fElapsed = m_fFadeOut;
                m_uiState = OV_QUEUE_STOPPING;
            }
            if (m_fFadeOut > 0.0f)
                m_fFraction = 1.0f - m_fElapsed / m_fFadeOut;
            Apply();
            break;
        case OV_QUEUE_PLAYING:
            m_fFraction = 1.0f;
            m_fElapsed = 0.0f;
            if (m_bStopEarlier)
            {
                for (auto* pOlder = pBefore; pOlder; pOlder = pOlder->m_pPrevItem)
                {
                    if (pOlder->m_uiState != OV_QUEUE_FINISHED)
                        pOlder->m_uiState = OV_QUEUE_STOPPING;
                }
                m_bStopEarlier = 0;
            }
            if (m_fDuration > 0.0f)
            {
                m_fTotal += dt;
                if (m_fTotal + m_fFadeOut >= m_fDuration)
                    m_uiState = m_fFadeOut > 0.0f ? OV_QUEUE_FADING_OUT : OV_QUEUE_STOPPING;
            }
            Apply();
            break;
        case OV_QUEUE_STOPPING:
            m_fFraction = 0.0f;
            m_pNode->StopAndClearDelay();
            m_uiState = OV_QUEUE_FINISHED;
            break;
        default:
            break;
        }
    }

    // Back to a fresh item (the node reference is the queue's to release).
    void ResetItem()
    {
        m_uiState = OV_QUEUE_WAITING;
        m_fFadeIn = m_fFadeOut = m_fElapsed = m_fTotal = m_fDuration = m_fFraction = 0.0f;
        m_uiMode = 0;
        m_bStopEarlier = 0;
    }

    T* m_pNode = nullptr;   // counted
    uint32_t m_uiState = OV_QUEUE_WAITING;
    float m_fFadeIn = 0.0f;
    float m_fFadeOut = 0.0f;
    float m_fElapsed = 0.0f;
    float m_fTotal = 0.0f;
    float m_fDuration = 0.0f;
    float m_fFraction = 0.0f;
    uint32_t m_uiMode = 0;
    uint32_t m_bStopEarlier = 0;

private:
    void ApplyStartMode(Ov_TEventQueueItem* pBefore)
    {
        switch (m_uiMode)
        {
        case 0:
            if (!pBefore || pBefore->m_uiState == OV_QUEUE_FINISHED)
                m_uiState = OV_QUEUE_STARTING;
            break;
        case 1:
            if (!pBefore)
            {
                m_uiState = OV_QUEUE_STARTING;
            }
            else if (pBefore->m_uiState == OV_QUEUE_PLAYING)
            {
                pBefore->m_uiState = OV_QUEUE_FADING_OUT;
                m_uiMode = 0;
            }
            break;
        case 2:
            m_uiState = OV_QUEUE_STARTING;
            if (pBefore)
                m_bStopEarlier = 1;
            break;
        case 3:
            if (!pBefore)
            {
                m_uiState = OV_QUEUE_STARTING;
            }
            else if (pBefore->m_uiState == OV_QUEUE_PLAYING)
            {
                pBefore->m_uiState = OV_QUEUE_FADING_OUT;
                if (m_fFadeIn > 0.0f)
                    pBefore->m_fFadeOut = m_fFadeIn;
                m_uiState = OV_QUEUE_STARTING;
            }
            break;
        default:
            break;
        }
    }
};

template <>
class Ov_TEventQueue<OvSgAudioNode>
{
public:
    using T = OvSgAudioNode;
    using Item = Ov_TEventQueueItem<T>;

    Ov_TEventQueue() = default;
    virtual ~Ov_TEventQueue() { Flush(); }
    Ov_TEventQueue(const Ov_TEventQueue&) = delete;
    Ov_TEventQueue& operator=(const Ov_TEventQueue&) = delete;

    virtual void Update(float fDelta)
    {
        m_fFrameDelta = fDelta;
        for (Item* pItem = m_Active.m_pHead; pItem; pItem = pItem->m_pNextItem)
            pItem->Update(fDelta);
        for (Item* pItem = m_Active.m_pHead; pItem;)
        {
            Item* pNext = pItem->m_pNextItem;
            if (pItem->m_uiState == OV_QUEUE_FINISHED)
            {
                m_Active.Unlink(pItem);
                Recycle(pItem);
            }
            pItem = pNext;
        }
        m_fFrameDelta = 0.0f;
    }

    // Mode 4 stops or fades out everything; otherwise the node is queued silent.
    virtual void Add(T* pNode, uint32_t uiMode, float fFadeIn, float fFadeOut, float fDuration)
    {
        if (uiMode == 4)
        {
            StopAll(fFadeOut > 0.0f ? 1 : 0, fFadeOut);
            return;
        }
        if (!pNode)
            return;
        Item* pItem = m_Free.m_pHead;
        if (pItem)
            m_Free.Unlink(pItem);
        else
            pItem = new Item;
        pNode->AddRef();
        OvNodeBase::Release(pItem->m_pNode);
        pItem->m_pNode = pNode;
        pItem->ResetItem();
        pItem->m_fFadeIn = fFadeIn;
        pItem->m_fFadeOut = fFadeOut;
        pItem->m_fDuration = fDuration;
        pItem->m_uiMode = uiMode;
        pNode->VolumeMul = 0.0f;
        m_Active.PushBack(pItem);
    }

    virtual void StopAll(uint32_t uiFlag, float fTime)
    {
        for (Item* pItem = m_Active.m_pHead; pItem; pItem = pItem->m_pNextItem)
        {
            if (pItem->m_uiState == OV_QUEUE_FINISHED)
                continue;
            const bool bWaiting = pItem->m_uiState == OV_QUEUE_WAITING;
            if (uiFlag && !bWaiting)
            {
                pItem->m_uiState = OV_QUEUE_FADING_OUT;
                if (fTime > 0.0f)
                {
                    pItem->m_fElapsed = 0.0f;
                    pItem->m_fFadeOut = fTime;
                }
            }
            else
            {
                if (!bWaiting && fTime > 0.0f)
                {
                    pItem->m_fElapsed = 0.0f;
                    pItem->m_fFadeOut = fTime;
                }
                pItem->m_uiState = OV_QUEUE_STOPPING;
            }
        }
    }

    // Every active item released to the free list without stopping its node.
    virtual void Clear()
    {
        while (Item* pItem = m_Active.m_pHead)
        {
            m_Active.Unlink(pItem);
            Recycle(pItem);
        }
    }

    // Every item of both lists released and deleted.
    virtual void Flush()
    {
        Clear();
        while (Item* pItem = m_Free.m_pHead)
        {
            m_Free.Unlink(pItem);
            delete pItem;
        }
        m_fFrameDelta = 0.0f;
    }

    virtual void Reserved() {}

    // The node of the item appended last, or null.
    T* GetLastNode() const { return m_Active.m_pTail ? m_Active.m_pTail->m_pNode : nullptr; }
    const Ov_TLinkedList<Item>& GetActive() const { return m_Active; }
    const Ov_TLinkedList<Item>& GetFree() const { return m_Free; }
    uint32_t GetCount() const { return m_Active.m_uiCount; }

private:
    // Releases the item's node (detached from its parent unless it is in a scene
    // tree) and pushes the reset item on the free list.
    void Recycle(Item* pItem)
    {
        if (T* pNode = pItem->m_pNode)
        {
            if (!pNode->IsLinked() && pNode->GetParent())
                pNode->SetParent(nullptr);
            pItem->m_pNode = nullptr;
            OvNodeBase::Release(pNode);
        }
        pItem->ResetItem();
        m_Free.PushFront(pItem);
    }

    Ov_TLinkedList<Item> m_Active;   // oldest at the head
    Ov_TLinkedList<Item> m_Free;     // a stack
    float m_fFrameDelta = 0.0f;
};
