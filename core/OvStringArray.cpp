/*
 * Manages a heap array of string slots whose count, capacity and storage change together. Init,
 * Add and Assign go through SetCount, which allocates, grows or shrinks; Clear frees the storage.
 * Slots between the count and the capacity hold the null string, so raising the count within the
 * capacity needs no clearing.
 */
#include "core/OvStringArray.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#define OV_STRING_ARRAY_ASSERT(expr) \
    ((expr) ? (void)0 : OvStringArrayAssertFailed(__FILE__, __LINE__, #expr))

namespace
{
[[noreturn]] void OvStringArrayAssertFailed(const char* pcFile, unsigned uiLine, const char* pcExpr)
{
    std::fprintf(stderr, "%s:%u: failed assertion `%s'\n", pcFile, uiLine, pcExpr);
    std::abort();
}

// Init never sets a smaller step, so a step of 0 has to come from SetCount's second argument.
constexpr int32_t kMinGrowStep = 8;
} // namespace

OvStringArray::OvStringArray(OvStringArray&& other) noexcept
    : m_iCapacity(other.m_iCapacity), m_iGrowStep(other.m_iGrowStep), m_iCount(other.m_iCount),
      m_pItems(other.m_pItems)
{
    other.m_iCapacity = 0;
    other.m_iCount = 0;
    other.m_pItems = nullptr;
}

// The grow step is copied and other is left empty but usable. The self check keeps Clear from
// freeing the slots about to be taken.
OvStringArray& OvStringArray::operator=(OvStringArray&& other) noexcept
{
    if (this != &other)
    {
        Clear();
        m_iCapacity = std::exchange(other.m_iCapacity, 0);
        m_iGrowStep = other.m_iGrowStep;
        m_iCount = std::exchange(other.m_iCount, 0);
        m_pItems = std::exchange(other.m_pItems, nullptr);
    }
    return *this;
}

void OvStringArray::Init(int32_t iInitialCount, int32_t iGrowStep)
{
    Clear();
    m_iGrowStep = iGrowStep > kMinGrowStep ? iGrowStep : kMinGrowStep;
    if (iInitialCount > 0)
        SetCount(iInitialCount);
}

void OvStringArray::SetCount(int32_t n, int32_t iGrowStep)
{
    OV_STRING_ARRAY_ASSERT(n >= 0);
    if (iGrowStep != -1)
        m_iGrowStep = iGrowStep;

    if (n == 0)
    {
        Clear();
        return;
    }

    if (!m_pItems)
    {
        // The first allocation is exact: with a step of 8, adding one string at a time gives
        // capacities 1, 9, 17.
        m_pItems = new OvString[n];
        m_iCapacity = n;
        m_iCount = n;
        return;
    }

    if (m_iCapacity < n)
    {
        int32_t iStep = m_iGrowStep;
        if (iStep == 0)
        {
            // A count of 100 gives a step of 12, 16 is raised to 4 and 10000 is cut to 1024.
            iStep = m_iCount / 8;
            if (iStep < 4) iStep = 4;
            if (iStep > 1024) iStep = 1024;
        }
        // Added in 64 bits so the sum cannot wrap before the range check.
        int64_t iNewCapacity = int64_t(m_iCapacity) + iStep;
        if (iNewCapacity < n)
            iNewCapacity = n;
        OV_STRING_ARRAY_ASSERT(iNewCapacity <= INT32_MAX);

        // Strings move over without touching their counts; the new slots past
        // the old count start out null.
        OvString* pNew = new OvString[size_t(iNewCapacity)];
        for (int32_t i = 0; i < m_iCount; ++i)
            pNew[i] = std::move(m_pItems[i]);
        delete[] m_pItems;
        m_pItems = pNew;
        m_iCapacity = int32_t(iNewCapacity);
        m_iCount = n;
        return;
    }

    // Releasing dropped slots now keeps those beyond the count null for later growth.
    for (int32_t i = n; i < m_iCount; ++i)
        m_pItems[i].Release();
    m_iCount = n;
}

int32_t OvStringArray::Add(const OvString& string)
{
    // The string may live in one of our slots, which growing moves.
    OvString copy(string);
    const int32_t iIndex = m_iCount;
    SetCount(m_iCount + 1);
    m_pItems[iIndex] = std::move(copy);
    return iIndex;
}

void OvStringArray::Assign(const OvStringArray& other)
{
    if (this == &other)
        return;
    // Takes over the count but keeps this array's own grow step.
    SetCount(other.m_iCount);
    for (int32_t i = 0; i < other.m_iCount; ++i)
        m_pItems[i].Assign(other.m_pItems[i]);
}

void OvStringArray::Clear()
{
    // Destroying the slots drops their references; the grow step survives.
    delete[] m_pItems;
    m_pItems = nullptr;
    m_iCapacity = 0;
    m_iCount = 0;
}

OvString& OvStringArray::operator[](int32_t i)
{
    OV_STRING_ARRAY_ASSERT(i >= 0 && i < m_iCount);
    return m_pItems[i];
}

const OvString& OvStringArray::operator[](int32_t i) const
{
    OV_STRING_ARRAY_ASSERT(i >= 0 && i < m_iCount);
    return m_pItems[i];
}
