/*
 * Numbers the class records and precomputes which class is a kind of which, so that a test is a
 * single bit lookup. NumberClasses collects the global record list, gives out indices, registers
 * and tabulates the records, then has BuildMatrix fill the bits. The bits and the class count are
 * file-wide state, set together and cleared together by Free.
 */
#include "core/OvClassMatrix.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvPtrArray.h"

namespace
{
uint8_t* g_pBits = nullptr;
int32_t g_iClassCount = 0;

uint32_t ByteCount(int32_t iCount)
{
    // Multiplied in 64 bits and rounded up to whole bytes: 3 classes need 9 bits, (9 + 7) / 8 = 2
    // bytes.
    const uint64_t uiBits = uint64_t(iCount) * uint64_t(iCount);
    return uint32_t((uiBits + 7) / 8);
}

// Grows the table's storage to exactly uiCapacity entries, keeping its items.
// The pointer array allocates its storage with malloc, so the same heap is used.
void ReserveExactly(OvPtrArray* pTable, uint32_t uiCapacity)
{
    if (pTable->m_uiCapacity >= uiCapacity)
        return;
    void** ppItems = static_cast<void**>(std::malloc(size_t(uiCapacity) * sizeof(void*)));
    if (!ppItems)
        return;
    if (pTable->m_uiCount)
        std::memcpy(ppItems, pTable->m_ppItems, size_t(pTable->m_uiCount) * sizeof(void*));
    // Ownership is asked before the flag below changes: a borrowed block must not be freed, while
    // the new block has to count as owned from here on.
    if (pTable->OwnsStorage())
        std::free(pTable->m_ppItems);
    pTable->m_ppItems = ppItems;
    pTable->m_uiCapacity = uiCapacity;
    pTable->m_uiFlags &= uint16_t(~OV_PTRARRAY_STORAGE_NOT_OWNED);
}
}  // namespace

void OvClassMatrix::BuildMatrix(OV_RTTI* const* ppRecords, int32_t iCount, uint8_t* pBits)
{
    if (!ppRecords || !pBits || iCount <= 0)
        return;
    std::memset(pBits, 0, ByteCount(iCount));
    for (int32_t j = 0; j < iCount; ++j)
    {
        // Starts at the record itself, so each class is a kind of itself.
        for (const OV_RTTI* pRecord = ppRecords[j]; pRecord; pRecord = pRecord->m_pParent)
        {
            const OvClassId cId = pRecord->GetClassId();
            for (int32_t i = 0; i < iCount; ++i)
            {
                // The scan does not stop at the first match, as records sharing an id each get the
                // bit.
                if (ppRecords[i]->GetClassId() != cId)
                    continue;
                // With 3 classes and record 2 derived from record 0, this gives bit 0 * 3 + 2 = 2,
                // value 4 in byte 0.
                const uint64_t uiBit = uint64_t(i) * uint64_t(iCount) + uint64_t(j);
                pBits[uiBit / 8] |= uint8_t(1u << (uiBit % 8));
            }
        }
    }
}

int32_t OvClassMatrix::NumberClasses(OvPtrArray* pClassTable)
{
    Free();
    std::vector<OV_RTTI*> records;
    for (OV_RTTI* pRecord = OV_RTTI::GetFirstClass(); pRecord; pRecord = OV_RTTI::GetNextClass(pRecord))
        records.push_back(pRecord);
    const int32_t iCount = int32_t(records.size());

    if (pClassTable)
        ReserveExactly(pClassTable, uint32_t(iCount));
    for (int32_t i = 0; i < iCount; ++i)
    {
        OV_RTTI* pRecord = records[size_t(i)];
        // Read before Append, so the index is the table position the record is about to take.
        pRecord->SetClassIndex(pClassTable ? int32_t(pClassTable->GetCount()) : i);
        if (!pRecord->m_bShared)
            pRecord->RegisterWithManager();
        if (pClassTable)
            pClassTable->Append(pRecord);
    }

    if (iCount > 0)
    {
        // Index order is list order unless a caller's table already held entries.
        std::vector<OV_RTTI*> byIndex(size_t(iCount), nullptr);
        bool bDense = true;
        for (OV_RTTI* pRecord : records)
        {
            const int32_t iIndex = pRecord->GetClassIndex();
            // The matrix needs the indices 0 to iCount - 1, each used once. Three records added to
            // a table already holding two get 2, 3 and 4; index 3 fails here and no matrix is
            // built.
            if (iIndex < 0 || iIndex >= iCount || byIndex[size_t(iIndex)])
            {
                bDense = false;
                break;
            }
            byIndex[size_t(iIndex)] = pRecord;
        }
        if (bDense)
        {
            g_pBits = static_cast<uint8_t*>(std::calloc(ByteCount(iCount), 1));
            if (g_pBits)
            {
                BuildMatrix(byIndex.data(), iCount, g_pBits);
                // Set only once the bits exist, so a failed allocation leaves the count at 0.
                g_iClassCount = iCount;
            }
        }
    }
    return iCount;
}

void OvClassMatrix::Free()
{
    std::free(g_pBits);
    g_pBits = nullptr;
    g_iClassCount = 0;
}

int32_t OvClassMatrix::GetClassCount()
{
    return g_iClassCount;
}

const uint8_t* OvClassMatrix::GetBits()
{
    return g_pBits;
}

uint32_t OvClassMatrix::GetByteCount()
{
    return g_pBits ? ByteCount(g_iClassCount) : 0;
}

int OvClassMatrix::TestBit(uint64_t uiBit)
{
    // Also refuses the padding bits of the last byte: with 3 classes, bits 9 to 15.
    if (!g_pBits || uiBit >= uint64_t(g_iClassCount) * uint64_t(g_iClassCount))
        return 0;
    return (g_pBits[uiBit / 8] >> (uiBit % 8)) & 1;
}
