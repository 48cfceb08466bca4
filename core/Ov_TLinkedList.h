#pragma once
// Ov_TLinkedList_Item<T>: the two links an object carries to sit in one intrusive,
// doubly linked list of T, and Ov_TLinkedList<T>: that list's head, tail and count.
// The list owns nothing; its owner decides what a member holds (the audio
// manager's active list counts one reference per entry).
// Thread: the owner's lock guards every change. Errors: none.
#include <cstdint>

template <class T>
class Ov_TLinkedList_Item
{
public:
    T* m_pNextItem = nullptr;
    T* m_pPrevItem = nullptr;
};

template <class T>
struct Ov_TLinkedList
{
    T* m_pHead = nullptr;
    T* m_pTail = nullptr;
    uint32_t m_uiCount = 0;

    void PushFront(T* p)
    {
        Ov_TLinkedList_Item<T>* pItem = p;
        pItem->m_pPrevItem = nullptr;
        pItem->m_pNextItem = m_pHead;
        if (m_pHead)
            static_cast<Ov_TLinkedList_Item<T>*>(m_pHead)->m_pPrevItem = p;
        else
            m_pTail = p;
        m_pHead = p;
        ++m_uiCount;
    }
    void PushBack(T* p)
    {
        Ov_TLinkedList_Item<T>* pItem = p;
        pItem->m_pNextItem = nullptr;
        pItem->m_pPrevItem = m_pTail;
        if (m_pTail)
            static_cast<Ov_TLinkedList_Item<T>*>(m_pTail)->m_pNextItem = p;
        else
            m_pHead = p;
        m_pTail = p;
        ++m_uiCount;
    }
    void Unlink(T* p)
    {
        Ov_TLinkedList_Item<T>* pItem = p;
        if (pItem->m_pPrevItem)
            static_cast<Ov_TLinkedList_Item<T>*>(pItem->m_pPrevItem)->m_pNextItem = pItem->m_pNextItem;
        else
            m_pHead = pItem->m_pNextItem;
        if (pItem->m_pNextItem)
            static_cast<Ov_TLinkedList_Item<T>*>(pItem->m_pNextItem)->m_pPrevItem = pItem->m_pPrevItem;
        else
            m_pTail = pItem->m_pPrevItem;
        pItem->m_pNextItem = pItem->m_pPrevItem = nullptr;
        --m_uiCount;
    }
};
