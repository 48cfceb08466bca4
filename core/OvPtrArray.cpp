#include "core/OvPtrArray.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool OvPtrArray::Append(void* pItem)
{
    if (m_uiCount >= m_uiCapacity)
    {
        // A stored array may carry a grow step of 0; growing by nothing would
        // write past the storage.
        const uint32_t uiStep = m_uiGrowStep != 0 ? m_uiGrowStep : 1u;
        if (m_uiCapacity > UINT32_MAX - uiStep)
        {
            std::fprintf(stderr, "OvPtrArray: cannot grow past %u items\n", m_uiCapacity);
            return false;
        }
        const uint32_t uiNewCapacity = m_uiCapacity + uiStep;
        void** ppNew = static_cast<void**>(std::malloc(size_t(uiNewCapacity) * sizeof(void*)));
        if (ppNew == nullptr)
        {
            std::fprintf(stderr, "OvPtrArray: out of memory growing to %u items\n", uiNewCapacity);
            return false;
        }
        if (m_uiCount != 0)
            std::memcpy(ppNew, m_ppItems, size_t(m_uiCount) * sizeof(void*));
        // Storage that is not ours (a loaded image) is left where it is; the new
        // storage is the array's own from now on.
        if (OwnsStorage())
            std::free(m_ppItems);
        m_uiFlags = uint16_t(m_uiFlags & ~OV_PTRARRAY_STORAGE_NOT_OWNED);
        m_ppItems = ppNew;
        m_uiCapacity = uiNewCapacity;
        m_uiGrowStep = NextGrowStep(uiNewCapacity);
    }
    m_ppItems[m_uiCount++] = pItem;
    return true;
}

bool OvPtrArray::RemoveAt(uint32_t i)
{
    if (i >= m_uiCount)
        return false;
    m_ppItems[i] = m_ppItems[m_uiCount - 1];
    --m_uiCount;
    return true;
}

void GrowArrayInit(OvPtrArray* pArray)
{
    *pArray = OvPtrArray{};
}

void GrowArrayInit(OvPtrArray* pArray, uint32_t* puiFollowingWord)
{
    GrowArrayInit(pArray);
    if (puiFollowingWord != nullptr)
        *puiFollowingWord = 0;
}

void GrowArrayFree(OvPtrArray* pArray)
{
    if (pArray->OwnsStorage())
        std::free(pArray->m_ppItems);
    pArray->m_ppItems = nullptr;
    pArray->m_uiCount = 0;
    pArray->m_uiCapacity = 0;
}

void GrowArrayEmpty(OvPtrArray* pArray)
{
    if (pArray->OwnsItems())
    {
        for (uint32_t i = 0; i < pArray->m_uiCount; ++i)
        {
            OvOwnedObject* pObject = static_cast<OvOwnedObject*>(pArray->m_ppItems[i]);
            pArray->m_ppItems[i] = nullptr;
            delete pObject;
        }
    }
    // Clearing the items pointer as well keeps a later growth from freeing the
    // released storage a second time.
    GrowArrayFree(pArray);
}
