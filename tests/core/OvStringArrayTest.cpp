/*
 * Checks how a string array sizes its storage and how its slots share string blocks. Capacity is
 * followed through SetCount and Add for fixed and automatic grow steps, while the reference count
 * of one shared string shows which slots hold it after growing, shrinking, copying and clearing.
 * The last test adds an element taken from the array's own storage.
 */
#include "core/OvStringArray.h"

#include <gtest/gtest.h>

TEST(OvStringArray, InitGrowStepAndFirstGrowth)
{
    OvStringArray array(0, 2);
    // A requested step of 2 is raised to 8, while the 20 given further down is kept.
    EXPECT_EQ(array.GetGrowStep(), 8);
    EXPECT_EQ(array.GetCapacity(), 0);
    EXPECT_EQ(array.GetCount(), 0);

    array.SetCount(3);
    EXPECT_EQ(array.GetCapacity(), 3);
    ASSERT_EQ(array.GetCount(), 3);
    for (const OvString& s : array)
        EXPECT_TRUE(s.IsNull());

    // The array is full at 3, so this add grows it by the step: 3 + 8 = 11 slots.
    EXPECT_EQ(array.Add(OvString("fourth")), 3);
    EXPECT_EQ(array.GetCapacity(), 11);
    EXPECT_EQ(array.GetCount(), 4);
    EXPECT_STREQ(array[3].GetCString(), "fourth");

    const OvStringArray sized(5, 20);
    EXPECT_EQ(sized.GetCount(), 5);
    EXPECT_EQ(sized.GetGrowStep(), 20);
}

TEST(OvStringArray, GrowStepZeroGrowsByAnEighthOfTheCount)
{
    struct Case { int32_t iCount; int32_t iExpectedCapacity; };
    const Case cases[] = {
        {3, 3 + 4},           // at least 4
        {80, 80 + 10},
        {20000, 20000 + 1024},  // at most 1024
    };
    for (const Case& c : cases)
    {
        OvStringArray array;
        array.SetCount(c.iCount, 0);
        // Sizing an empty array reserves exactly the count, so the next Add has to grow.
        EXPECT_EQ(array.GetCapacity(), c.iCount);
        array.Add(OvString("x"));
        EXPECT_EQ(array.GetCapacity(), c.iExpectedCapacity) << c.iCount;
    }

    OvStringArray jump;
    jump.SetCount(2);
    jump.SetCount(50);   // more than capacity + step: exactly what was asked
    EXPECT_EQ(jump.GetCapacity(), 50);
}

TEST(OvStringArray, SlotsHoldOneReferenceEach)
{
    const OvString text("held");
    {
        OvStringArray array(0, 8);
        for (int i = 0; i < 9; ++i)   // the ninth add grows and moves every slot
            array.Add(text);
        // Nine slots plus the local string; a move that copied references without releasing the
        // old ones would give more.
        EXPECT_EQ(text.GetRefCount(), 10);

        array.SetCount(4);   // dropped slots are released
        EXPECT_EQ(text.GetRefCount(), 5);
        array.SetCount(6);   // slots that come back are null
        EXPECT_TRUE(array[4].IsNull());
        EXPECT_TRUE(array[5].IsNull());

        OvStringArray copy;
        copy.Assign(array);
        // The copy shares the four held blocks and two null slots, so the count goes from 5 to 9.
        EXPECT_EQ(copy.GetCount(), 6);
        EXPECT_EQ(copy[0].GetChars(), text.GetChars());
        EXPECT_EQ(text.GetRefCount(), 9);

        copy.RemoveAll();
        EXPECT_EQ(copy.GetCount(), 0);
        EXPECT_EQ(copy.GetCapacity(), 0);
        EXPECT_EQ(text.GetRefCount(), 5);

        array.SetCount(0);
        EXPECT_EQ(array.GetCapacity(), 0);
        EXPECT_EQ(text.GetRefCount(), 1);
        array.Add(text);
    }
    EXPECT_EQ(text.GetRefCount(), 1);   // the destructor released the rest
}

TEST(OvStringArray, AddingItsOwnSlotWhileGrowing)
{
    OvStringArray array(0, 8);
    array.SetCount(8);
    array[0] = "first";
    array.Add(array[0]);   // the slot moves while growing
    EXPECT_STREQ(array[8].GetCString(), "first");
    EXPECT_EQ(array[0].GetRefCount(), 2);
}
