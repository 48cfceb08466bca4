#pragma once
// OvPtrArray: the engine's small growable array of pointer-sized items, used by
// manager lists, instance arrays, queues and most other lists. It is also a
// stored record: definition images hold it in this 24-byte form, so its fields
// and offsets never change.
//
// Ownership: the array frees its item storage unless OV_PTRARRAY_STORAGE_NOT_OWNED
// is set (the storage lies in a loaded image or belongs to someone else). It
// destroys the objects its items point at only when OV_PTRARRAY_OWNS_ITEMS is
// set, and only when emptied with GrowArrayEmpty. There is no destructor: the
// record is copied and loaded as plain bytes, so its owner empties or frees it
// exactly once. A copy shares the storage of the original.
// Pointer stability: item addresses change whenever the array grows.
// Thread: no lock; users guard shared arrays with their own locks.
// Errors: a growth that cannot be allocated prints a message, leaves the array
// unchanged and answers false; an index past the count reads as null.
#include <cstddef>
#include <cstdint>
#include <type_traits>

// The items of an owning array point at objects of this type and are destroyed
// through its virtual (deleting) destructor. OvDummyBaseClass, the root of every
// object with a class record, derives from it, so the array needs no node header.
class OvOwnedObject
{
public:
    virtual ~OvOwnedObject() = default;
};

enum : uint16_t
{
    OV_PTRARRAY_OWNS_ITEMS = 0x1,          // emptying destroys the objects the items point at
    OV_PTRARRAY_STORAGE_NOT_OWNED = 0x2,   // item storage is never freed by the array
};

struct OvPtrArray
{
    uint32_t m_uiCount = 0;        // items in use
    uint32_t m_uiCapacity = 0;     // items allocated
    uint16_t m_uiGrowStep = 1;     // items added at the next growth
    uint16_t m_uiFlags = 0;        // OV_PTRARRAY_* bits
    uint32_t m_uiReserved = 0;     // 0
    void** m_ppItems = nullptr;    // item storage; an eight-byte slot in stored images

    // Appends at the end, growing by the grow step when full. False (array
    // unchanged) when the storage cannot grow.
    bool Append(void* pItem);
    // Owning arrays hold pointers to the owned-object base; this overload makes
    // sure the stored pointer is that base even when a derived pointer is passed.
    bool Append(OvOwnedObject* pObject) { return Append(static_cast<void*>(pObject)); }
    bool Append(std::nullptr_t) { return Append(static_cast<void*>(nullptr)); }

    // Moves the last item into place i and shortens the array; order is not kept.
    // False when i is past the count.
    bool RemoveAt(uint32_t i);

    void* Get(uint32_t i) const { return i < m_uiCount ? m_ppItems[i] : nullptr; }
    uint32_t GetCount() const { return m_uiCount; }
    bool OwnsItems() const { return (m_uiFlags & OV_PTRARRAY_OWNS_ITEMS) != 0; }
    bool OwnsStorage() const { return (m_uiFlags & OV_PTRARRAY_STORAGE_NOT_OWNED) == 0; }

    // The grow step that follows a growth to uiCapacity: about half the capacity,
    // capped by the 16-bit field.
    static constexpr uint16_t NextGrowStep(uint32_t uiCapacity)
    {
        const uint32_t uiStep = uiCapacity / 2 + 1;
        return uiStep >= 0x10000 ? uint16_t(0xFFFF) : uint16_t(uiStep);
    }
};

static_assert(std::is_standard_layout_v<OvPtrArray>);
static_assert(std::is_trivially_copyable_v<OvPtrArray>);
static_assert(sizeof(void*) == 8, "the engine is built for 64-bit targets");
static_assert(sizeof(OvPtrArray) == 24);
static_assert(offsetof(OvPtrArray, m_uiCount) == 0);
static_assert(offsetof(OvPtrArray, m_uiCapacity) == 4);
static_assert(offsetof(OvPtrArray, m_uiGrowStep) == 8);
static_assert(offsetof(OvPtrArray, m_uiFlags) == 10);
static_assert(offsetof(OvPtrArray, m_uiReserved) == 12);
static_assert(offsetof(OvPtrArray, m_ppItems) == 16);

// The new-array state: count 0, capacity 0, grow step 1, flags 0, no storage.
void GrowArrayInit(OvPtrArray* pArray);
// The same, and clears the 32-bit word its user keeps directly after the array
// (the total length of a point list, for one).
void GrowArrayInit(OvPtrArray* pArray, uint32_t* puiFollowingWord);
// Frees the storage unless it is not the array's, then clears items, count and
// capacity. The objects the items point at are left alone.
void GrowArrayFree(OvPtrArray* pArray);
// Empties the array: when it owns its items, destroys each object in item order
// and nulls its item first; then as GrowArrayFree.
void GrowArrayEmpty(OvPtrArray* pArray);
