/*
 * Tests a growable array of untyped pointers by reading and setting its fields directly: count,
 * capacity, grow step, flags and storage. Two independent flags matter throughout: one says that
 * the storage belongs to someone else, the other that the array destroys its items when emptied.
 * Where only positions count, the items are small integers cast to pointers and never
 * dereferenced; where destruction counts, they are LoggedObjects that report to a DestroyLog.
 * Storage gained through Append is given back with GrowArrayFree or GrowArrayEmpty before a test
 * ends.
 */
#include "core/OvPtrArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
void* ItemFor(uintptr_t uValue)
{
    return reinterpret_cast<void*>(uValue);
}

// Records the order in which owned objects are destroyed, and what the array
// held in the object's slot at that moment.
struct DestroyLog
{
    std::vector<int> order;
    std::vector<void*> slotAtDestruction;
};

// m_iId is both the logged number and the slot read in the destructor, so an object given an array
// must be appended as item m_iId of it.
class LoggedObject : public OvOwnedObject
{
public:
    LoggedObject(int iId, DestroyLog* pLog, const OvPtrArray* pArray) : m_iId(iId), m_pLog(pLog), m_pArray(pArray) {}
    ~LoggedObject() override
    {
        m_pLog->order.push_back(m_iId);
        // Reads the array in the middle of its emptying, which works only while the storage
        // outlives the objects. An object that is in no array passes null and skips this.
        if (m_pArray != nullptr)
            m_pLog->slotAtDestruction.push_back(m_pArray->m_ppItems[m_iId]);
    }

private:
    int m_iId;
    DestroyLog* m_pLog;
    const OvPtrArray* m_pArray;
};
}  // namespace

TEST(OvPtrArrayTest, NewArrayStateAndInitClearsFollowingWord)
{
    // Places a 32-bit word behind the array, whose address goes to GrowArrayInit as the second
    // argument.
    struct ArrayWithLength
    {
        OvPtrArray array;
        uint32_t uiTotalLength;
    } record;
    // Every field gets a value other than its initial one, so a field that GrowArrayInit left out
    // would show.
    record.array.m_uiCount = 7;
    record.array.m_uiCapacity = 9;
    record.array.m_uiGrowStep = 40;
    record.array.m_uiFlags = 3;
    record.array.m_uiReserved = 5;
    record.array.m_ppItems = reinterpret_cast<void**>(uintptr_t(0x1000));
    record.uiTotalLength = 1234;

    GrowArrayInit(&record.array, &record.uiTotalLength);

    const OvPtrArray fresh;
    for (const OvPtrArray* p : {static_cast<const OvPtrArray*>(&record.array), &fresh})
    {
        EXPECT_EQ(p->m_uiCount, 0u);
        EXPECT_EQ(p->m_uiCapacity, 0u);
        EXPECT_EQ(p->m_uiGrowStep, 1u);
        EXPECT_EQ(p->m_uiFlags, 0u);
        EXPECT_EQ(p->m_uiReserved, 0u);
        EXPECT_EQ(p->m_ppItems, nullptr);
    }
    EXPECT_EQ(record.uiTotalLength, 0u);
}

TEST(OvPtrArrayTest, AppendGrowsByHalfTheCapacityAndKeepsItems)
{
    OvPtrArray array;
    std::vector<uint32_t> capacities;
    for (uintptr_t i = 1; i <= 92; ++i)
    {
        // Append may or may not grow the storage; comparing the capacity before and after records
        // just the growths.
        const uint32_t uiBefore = array.m_uiCapacity;
        ASSERT_TRUE(array.Append(ItemFor(i)));
        if (array.m_uiCapacity != uiBefore)
            capacities.push_back(array.m_uiCapacity);
    }
    // Each step is half the capacity, rounded down, plus one: 4 grows by 3 to 7, 7 by 4 to 11, 61
    // by 31 to 92. The loop stops at 92 items, which fill the last capacity exactly.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 2, 4, 7, 11, 17, 26, 40, 61, 92}));
    ASSERT_EQ(array.GetCount(), 92u);
    for (uint32_t i = 0; i < 92; ++i)
        ASSERT_EQ(array.Get(i), ItemFor(i + 1)) << "item " << i;
    // An index equal to the count is out of range and answers null.
    EXPECT_EQ(array.Get(92), nullptr);
    GrowArrayFree(&array);
}

TEST(OvPtrArrayTest, GrowStepIsCappedAtSixteenBits)
{
    struct Case
    {
        uint32_t uiCapacity;
        uint16_t uiStep;
    };
    // Uncapped, capacity 131,070 would give 65,536, which truncates to a step of 0.
    const Case cases[] = {{0, 1},          {1, 1},          {2, 2},          {131067, 65534},
                          {131068, 65535}, {131070, 0xFFFF}, {262142, 0xFFFF}, {UINT32_MAX, 0xFFFF}};
    for (const Case& c : cases)
        EXPECT_EQ(OvPtrArray::NextGrowStep(c.uiCapacity), c.uiStep) << "capacity " << c.uiCapacity;

    OvPtrArray array;
    uint32_t uiLastStepBelow = 0;
    // Keeps the step in force before each append, so at the end it holds the one that carried the
    // capacity past the limit: 92,168 grows by 46,085 to 138,253. Half of that plus one is 69,127,
    // which the cap cuts to 65,535.
    while (array.m_uiCapacity < 131070)
    {
        uiLastStepBelow = array.m_uiGrowStep;
        ASSERT_TRUE(array.Append(nullptr));
    }
    EXPECT_LT(uiLastStepBelow, 0xFFFFu);
    EXPECT_EQ(array.m_uiGrowStep, 0xFFFF);
    const uint32_t uiCapacity = array.m_uiCapacity;
    // One item more than fits forces exactly one further growth, by the capped step.
    while (array.m_uiCount < uiCapacity + 1)
        ASSERT_TRUE(array.Append(nullptr));
    EXPECT_EQ(array.m_uiCapacity, uiCapacity + 0xFFFF);
    EXPECT_EQ(array.m_uiGrowStep, 0xFFFF);
    GrowArrayFree(&array);
}

TEST(OvPtrArrayTest, StorageNotOwnedIsNeverFreed)
{
    // Storage that belongs to a loaded image: the array neither frees it when
    // freed nor when it grows out of it (the sanitizer would report either).
    void* apImage[3] = {ItemFor(11), ItemFor(22), ItemFor(33)};

    // The fields are set by hand, as no Append could produce an array over foreign storage.
    OvPtrArray freed;
    freed.m_uiCount = 3;
    freed.m_uiCapacity = 3;
    freed.m_uiFlags = OV_PTRARRAY_STORAGE_NOT_OWNED;
    freed.m_ppItems = apImage;
    GrowArrayFree(&freed);
    EXPECT_EQ(freed.m_uiCount, 0u);
    EXPECT_EQ(freed.m_uiCapacity, 0u);
    EXPECT_EQ(freed.m_ppItems, nullptr);
    EXPECT_EQ(apImage[1], ItemFor(22));

    OvPtrArray grown;
    grown.m_uiCount = 3;
    grown.m_uiCapacity = 3;
    grown.m_uiGrowStep = 0;  // as a stored array may carry it
    grown.m_uiFlags = OV_PTRARRAY_STORAGE_NOT_OWNED | OV_PTRARRAY_OWNS_ITEMS;
    grown.m_ppItems = apImage;
    ASSERT_TRUE(grown.Append(ItemFor(44)));
    // Growing must copy the three items to new storage even though the step is 0; a capacity of 3
    // + 0 would leave no room for the fourth.
    EXPECT_NE(grown.m_ppItems, apImage);
    EXPECT_EQ(grown.m_uiCount, 4u);
    EXPECT_GE(grown.m_uiCapacity, 4u);
    EXPECT_EQ(grown.Get(0), ItemFor(11));
    EXPECT_EQ(grown.Get(3), ItemFor(44));
    // The new storage is the array's own; the ownership of items is unchanged.
    EXPECT_TRUE(grown.OwnsStorage());
    EXPECT_TRUE(grown.OwnsItems());
    EXPECT_EQ(apImage[2], ItemFor(33));
    // The items are not real objects and the array is marked as owning them, so only GrowArrayFree
    // will do here; GrowArrayEmpty would try to destroy them.
    GrowArrayFree(&grown);  // the leak checker confirms the new storage goes
}

TEST(OvPtrArrayTest, EmptyingAnOwningArrayDestroysObjectsInItemOrder)
{
    DestroyLog log;
    OvPtrArray array;
    array.m_uiFlags = OV_PTRARRAY_OWNS_ITEMS;
    // Object i lands in slot i, as its destructor expects.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(array.Append(new LoggedObject(i, &log, &array)));

    GrowArrayEmpty(&array);
    EXPECT_EQ(log.order, (std::vector<int>{0, 1, 2, 3, 4}));
    // Each slot is already null when its object's destructor runs, so code called from there
    // cannot find the dying object in the array.
    EXPECT_EQ(log.slotAtDestruction, std::vector<void*>(5, nullptr));
    EXPECT_EQ(array.m_uiCount, 0u);
    EXPECT_EQ(array.m_uiCapacity, 0u);
    EXPECT_EQ(array.m_ppItems, nullptr);

    // Reusable afterwards: the released storage is not freed a second time.
    ASSERT_TRUE(array.Append(new LoggedObject(0, &log, &array)));
    // The sixth log entry shows that emptying clears the storage but keeps the ownership flag.
    GrowArrayEmpty(&array);
    EXPECT_EQ(log.order.size(), 6u);
}

TEST(OvPtrArrayTest, FreeingOrEmptyingWithoutOwnershipLeavesObjectsAlone)
{
    DestroyLog log;
    // A local object, so deleting it would be an error in itself. It is declared after the log
    // because its destructor writes there and must run first.
    LoggedObject kept(0, &log, nullptr);  // not in any array when it goes
    for (void (*pfnRelease)(OvPtrArray*) : {GrowArrayFree, GrowArrayEmpty})
    {
        OvPtrArray array;
        ASSERT_TRUE(array.Append(&kept));
        pfnRelease(&array);
        EXPECT_EQ(array.m_ppItems, nullptr);
    }
    EXPECT_TRUE(log.order.empty());

    OvPtrArray owning;
    owning.m_uiFlags = OV_PTRARRAY_OWNS_ITEMS;
    ASSERT_TRUE(owning.Append(&kept));
    GrowArrayFree(&owning);  // freeing never touches the objects, owned or not
    EXPECT_TRUE(log.order.empty());
}

TEST(OvPtrArrayTest, RemoveAtMovesTheLastItemIntoPlace)
{
    OvPtrArray array;
    for (uintptr_t i = 1; i <= 4; ++i)
        ASSERT_TRUE(array.Append(ItemFor(i)));

    // 1 2 3 4 becomes 1 4 3: nothing is shifted, so the order of items is not kept.
    EXPECT_TRUE(array.RemoveAt(1));
    ASSERT_EQ(array.GetCount(), 3u);
    EXPECT_EQ(array.Get(0), ItemFor(1));
    EXPECT_EQ(array.Get(1), ItemFor(4));
    EXPECT_EQ(array.Get(2), ItemFor(3));

    EXPECT_TRUE(array.RemoveAt(2));  // the last one
    EXPECT_EQ(array.GetCount(), 2u);
    // With two items left, index 2 is past the end; the call reports failure and changes nothing.
    EXPECT_FALSE(array.RemoveAt(2));
    EXPECT_EQ(array.GetCount(), 2u);
    GrowArrayFree(&array);
}
