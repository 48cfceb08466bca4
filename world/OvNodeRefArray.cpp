/*
 * Keeps an array of node pointers and holds a reference for each non-null one. Append takes the
 * reference, while Remove, Clear and the destructor give it back. Both release paths first bring
 * the array into its new state, because a release may destroy a node and run code that looks at
 * the array again.
 */
#include "world/OvNodeRefArray.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/OvNodeBase.h"

OvNodeRefArray::~OvNodeRefArray()
{
    Clear();
}

uint32_t OvNodeRefArray::GetCount() const
{
    // atomic_ref needs a non-const object; the load itself changes nothing.
    return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(m_uiCount)).load();
}

uint32_t OvNodeRefArray::Append(OvNodeBase* pNode)
{
    const uint32_t uiCount = GetCount();
    if (uiCount >= m_uiCapacity)
    {
        // Capacity runs 0, 4, 6, 9, 13 and so on.
        const uint32_t uiNew = m_uiCapacity == 0 ? 4u : m_uiCapacity + m_uiCapacity / 2;
        auto** ppItems = static_cast<OvNodeBase**>(std::malloc(sizeof(OvNodeBase*) * uiNew));
        if (m_ppItems && uiCount)
            std::memcpy(ppItems, m_ppItems, sizeof(OvNodeBase*) * uiCount);
        std::free(m_ppItems);
        m_ppItems = ppItems;
        m_uiCapacity = uiNew;
    }
    m_ppItems[uiCount] = pNode;
    if (pNode)
        pNode->AddRef();
    // The count goes up once the slot is filled, so a reader does not count an unwritten entry.
    std::atomic_ref<uint32_t>(m_uiCount).fetch_add(1);
    return uiCount;
}

int32_t OvNodeRefArray::Find(const OvNodeBase* pNode) const
{
    const uint32_t uiCount = GetCount();
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        if (m_ppItems[i] == pNode)
            return int32_t(i);
    }
    return -1;
}

int OvNodeRefArray::Remove(OvNodeBase* pNode)
{
    const int32_t iIndex = Find(pNode);
    if (iIndex < 0)
        return 0;
    const uint32_t uiLast = GetCount() - 1;
    // Order is not kept: removing A from A, B, C leaves C, B. If a node was appended twice, one
    // call takes out the first entry and its one reference.
    m_ppItems[iIndex] = m_ppItems[uiLast];
    std::atomic_ref<uint32_t>(m_uiCount).fetch_sub(1);
    OvNodeBase::Release(pNode);
    return 1;
}

void OvNodeRefArray::Clear()
{
    OvNodeBase** ppItems = m_ppItems;
    const uint32_t uiCount = GetCount();
    m_ppItems = nullptr;
    m_uiCapacity = 0;
    std::atomic_ref<uint32_t>(m_uiCount).store(0);
    for (uint32_t i = 0; i < uiCount; ++i)
        OvNodeBase::Release(ppItems[i]);
    std::free(ppItems);
}
