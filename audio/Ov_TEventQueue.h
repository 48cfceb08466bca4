#pragma once
// Ov_TEventQueue<T>: the music queue of the audio manager: nodes queued with a
// start mode, fades and a play length, started in turn.
//
// Stand-in: it starts each queued node at the next Update, at full level, and
// stops or forgets what it holds; the audio instance issue replaces it with the
// queue's items, their start modes and fades.
//
// Ownership: holds one reference on every node it keeps. Thread: main thread.
// Errors: none; a null node is ignored except by mode 4.
#include <cstdint>
#include <vector>

#include "core/OvNodeBase.h"

template <class T>
class Ov_TEventQueue
{
public:
    struct Item
    {
        T* m_pNode = nullptr;
        uint32_t m_uiMode = 0;
        float m_fFadeIn = 0.0f;
        float m_fFadeOut = 0.0f;
        float m_fDuration = 0.0f;
        bool m_bStarted = false;
    };

    Ov_TEventQueue() = default;
    ~Ov_TEventQueue() { Flush(); }
    Ov_TEventQueue(const Ov_TEventQueue&) = delete;
    Ov_TEventQueue& operator=(const Ov_TEventQueue&) = delete;

    // Mode 4 stops everything queued; any other mode appends the node.
    void Add(T* pNode, uint32_t uiMode, float fFadeIn, float fFadeOut, float fDuration)
    {
        if (uiMode == 4)
        {
            StopAll(1, fFadeOut);
            return;
        }
        if (!pNode)
            return;
        pNode->AddRef();
        m_Items.push_back(Item{pNode, uiMode, fFadeIn, fFadeOut, fDuration, false});
    }
    // Starts the nodes that wait.
    void Update(float fDelta)
    {
        for (Item& rItem : m_Items)
        {
            if (!rItem.m_bStarted)
            {
                rItem.m_bStarted = true;
                rItem.m_pNode->Trigger(nullptr);
            }
        }
    }
    // Stops every node and forgets them.
    void StopAll(uint32_t uiFlag, float fTime)
    {
        std::vector<Item> items;
        items.swap(m_Items);
        for (Item& rItem : items)
        {
            rItem.m_pNode->Stop();
            OvNodeBase::Release(rItem.m_pNode);
        }
    }
    // Forgets every node without stopping it.
    void Flush()
    {
        std::vector<Item> items;
        items.swap(m_Items);
        for (Item& rItem : items)
            OvNodeBase::Release(rItem.m_pNode);
    }
    // The node queued last, or null.
    T* GetLastNode() const { return m_Items.empty() ? nullptr : m_Items.back().m_pNode; }
    uint32_t GetCount() const { return uint32_t(m_Items.size()); }

private:
    std::vector<Item> m_Items;
};
