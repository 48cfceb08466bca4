#pragma once
// OvStringArray: a growable list of OvString slots, used for enumeration names,
// argument lists and split results. Slots may hold the null string.
//
// Ownership: the array holds one reference on every non-null string in its slots
// and releases them when slots are dropped or the array is cleared. Slot
// addresses change whenever the array grows.
// Threads: one thread at a time.
// Errors: an index or count out of range is a programmer error and fails an
// assertion.

#include <cstdint>

#include "core/OvString.h"

class OvStringArray
{
public:
    OvStringArray() { Init(0, 0); }
    OvStringArray(int32_t iInitialCount, int32_t iGrowStep) { Init(iInitialCount, iGrowStep); }
    OvStringArray(const OvStringArray& other) { Init(0, other.m_iGrowStep); Assign(other); }
    OvStringArray(OvStringArray&& other) noexcept;
    ~OvStringArray() { Clear(); }

    OvStringArray& operator=(const OvStringArray& other) { Assign(other); return *this; }
    OvStringArray& operator=(OvStringArray&& other) noexcept;

    // Releases the contents; grow step max(step, 8); then SetCount(initial count).
    void Init(int32_t iInitialCount, int32_t iGrowStep);
    // Sets the number of slots in use. New slots hold the null string; dropped
    // slots are released. A step other than -1 becomes the grow step first; a grow
    // step of 0 grows by count / 8, clamped to 4..1024.
    void SetCount(int32_t n, int32_t iGrowStep = -1);
    // Appends a slot sharing the string; returns the slot's index.
    int32_t Add(const OvString& string);
    void Assign(const OvStringArray& other);
    void Clear();
    void RemoveAll() { Clear(); }

    int32_t GetCount() const { return m_iCount; }
    int32_t GetCapacity() const { return m_iCapacity; }
    int32_t GetGrowStep() const { return m_iGrowStep; }

    OvString& operator[](int32_t i);
    const OvString& operator[](int32_t i) const;
    OvString* begin() { return m_pItems; }
    OvString* end() { return m_pItems + m_iCount; }
    const OvString* begin() const { return m_pItems; }
    const OvString* end() const { return m_pItems + m_iCount; }

private:
    int32_t m_iCapacity = 0;        // slots allocated
    int32_t m_iGrowStep = 0;        // slots added when full; 0 chooses from the count
    int32_t m_iCount = 0;           // slots in use
    OvString* m_pItems = nullptr;   // the slots, or null
};
