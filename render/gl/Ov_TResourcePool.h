#pragma once
// Ov_TResourcePoolItem, Ov_TResourcePoolBasic and Ov_TResourcePool: pools of
// pre-created objects that are needed for one frame at a time (temporary windows,
// cameras, rectangles, pooled materials). Take hands out an item; the owner's
// end-of-frame Age recycles the items handed out two end-of-frame steps earlier,
// so an item taken in frame N stays untouched until frame N + 3, long enough for
// the render side, one frame behind, to have finished with it. There is no call
// that returns a single item.
//
// Ownership: the pool owns every item it ever created (free or in use) and
// destroys them all when it is destroyed or DestroyAll runs. Ov_TResourcePool is
// the form for reference-counted nodes: each item carries base flag 0x10 and one
// reference held by the pool; users may add and drop their own references, which
// never hands an item back. Item addresses are stable for the pool's life.
// Thread: main thread only (Take on the update side, Age in the end-of-frame
// step); no lock.
// Errors: none; allocation failure of the item's new is not handled.
#include <cstdint>

#include "core/OvNodeBase.h"

// Base flag of a node that belongs to a pool.
inline constexpr uint32_t OV_POOL_ITEM_FLAG = 0x10u;

// The pooled class with the link of the pool's lists.
template <class T>
class Ov_TResourcePoolItem : public T
{
public:
    Ov_TResourcePoolItem() : T() {}
    Ov_TResourcePoolItem* next = nullptr;
};

template <class T>
class Ov_TResourcePoolBasic
{
public:
    using Item = Ov_TResourcePoolItem<T>;

    // Generations: 0 this frame, 1 last frame, 2 two frames ago.
    static constexpr int GENERATIONS = 3;

    Ov_TResourcePoolBasic() = default;
    Ov_TResourcePoolBasic(const Ov_TResourcePoolBasic&) = delete;
    Ov_TResourcePoolBasic& operator=(const Ov_TResourcePoolBasic&) = delete;
    // Destroys every item, in use or free. A derived pool empties itself in its
    // own destructor so that its DestroyItem is the one that runs.
    virtual ~Ov_TResourcePoolBasic() { DestroyAllWith(&DeleteItem); }

    // Called on a new item, and on each recycled item while the recycle-hook
    // flag is set. Nothing here.
    virtual void OnCreate(Item* pItem) {}
    virtual void DestroyItem(Item* pItem) { DeleteItem(pItem); }
    virtual Item* CreateItem()
    {
        Item* pItem = new Item;
        pItem->next = nullptr;
        OnCreate(pItem);
        return pItem;
    }

    // Hands out an item: the head of the free list (the most recently recycled),
    // else a new one.
    Item* Take()
    {
        Item* pItem = m_pFree;
        if (pItem)
        {
            m_pFree = pItem->next;
        }
        else
        {
            pItem = CreateItem();
            ++m_uiCreated;
        }
        ++m_uiInUse;
        ++m_auiCount[0];
        if (!m_apHead[0])
            m_apTail[0] = pItem;
        pItem->next = m_apHead[0];
        m_apHead[0] = pItem;
        return pItem;
    }

    // The owner's end-of-frame step: the oldest generation goes in front of the
    // free list, the others move one generation on.
    void Age()
    {
        if (m_uiRecycleHook)
        {
            for (Item* pItem = m_apHead[2]; pItem; pItem = pItem->next)
                OnCreate(pItem);
        }
        if (m_apHead[2])
        {
            m_uiInUse -= m_auiCount[2];
            m_apTail[2]->next = m_pFree;
            m_pFree = m_apHead[2];
        }
        for (int i = GENERATIONS - 1; i > 0; --i)
        {
            m_apHead[i] = m_apHead[i - 1];
            m_apTail[i] = m_apTail[i - 1];
            m_auiCount[i] = m_auiCount[i - 1];
        }
        m_apHead[0] = m_apTail[0] = nullptr;
        m_auiCount[0] = 0;
    }

    // Destroys every item of the free list and of the three generations with
    // DestroyItem and leaves the pool empty (the counts restart from 0).
    void DestroyAll()
    {
        DestroyLists([this](Item* pItem) { DestroyItem(pItem); });
    }

    uint32_t GetCreatedCount() const { return m_uiCreated; }
    uint32_t GetInUseCount() const { return m_uiInUse; }
    uint32_t GetGenerationCount(int i) const { return (i >= 0 && i < GENERATIONS) ? m_auiCount[i] : 0; }
    Item* GetFreeHead() const { return m_pFree; }

    // --- Fields, in the engine's order -----------------------------------------
    uint32_t m_uiRecycleHook = 0;            // non-zero: OnCreate on each recycled item
    Item* m_pFree = nullptr;                 // items ready to be handed out
    uint32_t m_uiCreated = 0;                // items ever created
    uint32_t m_uiInUse = 0;                  // handed out and not yet recycled
    Item* m_apHead[GENERATIONS] = {};
    Item* m_apTail[GENERATIONS] = {};
    uint32_t m_auiCount[GENERATIONS] = {};

protected:
    static void DeleteItem(Item* pItem) { delete pItem; }
    void DestroyAllWith(void (*pfnDestroy)(Item*))
    {
        DestroyLists([pfnDestroy](Item* pItem) { pfnDestroy(pItem); });
    }

private:
    template <class F>
    void DestroyLists(F&& destroy)
    {
        Item** aLists[GENERATIONS + 1] = {&m_pFree, &m_apHead[0], &m_apHead[1], &m_apHead[2]};
        for (Item** ppHead : aLists)
        {
            while (Item* pItem = *ppHead)
            {
                *ppHead = pItem->next;
                pItem->next = nullptr;
                destroy(pItem);
            }
        }
        for (int i = 0; i < GENERATIONS; ++i)
        {
            m_apTail[i] = nullptr;
            m_auiCount[i] = 0;
        }
        m_uiInUse = 0;
    }
};

// The pool of reference-counted node classes. The item class's pool-reset
// operation (OnPoolReset, when the class has one) runs on every new item and on
// OnCreate.
template <class T>
class Ov_TResourcePool : public Ov_TResourcePoolBasic<T>
{
public:
    using Item = typename Ov_TResourcePoolBasic<T>::Item;

    ~Ov_TResourcePool() override { this->DestroyAllWith(&ReleaseItem); }

    void OnCreate(Item* pItem) override { PoolReset(pItem); }
    // Drops the pool's reference; the node goes when it was the last.
    void DestroyItem(Item* pItem) override { ReleaseItem(pItem); }
    Item* CreateItem() override
    {
        Item* pItem = new Item;
        pItem->next = nullptr;
        pItem->m_uiBaseFlags |= OV_POOL_ITEM_FLAG;
        pItem->AddRef();
        PoolReset(pItem);
        return pItem;
    }

private:
    static void ReleaseItem(Item* pItem) { OvNodeBase::Release(pItem); }
    static void PoolReset(Item* pItem)
    {
        if constexpr (requires { pItem->OnPoolReset(); })
            pItem->OnPoolReset();
    }
};
