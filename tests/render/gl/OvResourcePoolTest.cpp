/*
 * Checks the ageing rule of the pool templates: an item handed out by Take stays in use through
 * two calls of Age and becomes free at the third, after which Take prefers it to a new one. The
 * tests play the frames by calling Age once for each, and compare the pool's counts with
 * g_iLiveObjects, which the constructors and destructors of both item types keep and the fixture
 * zeroes before each test. Plain objects go through Ov_TResourcePoolBasic; nodes go through
 * Ov_TResourcePool, which also gives them a flag, a reference and a reset call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/OvNodeBase.h"
#include "render/gl/Ov_TResourcePool.h"

namespace
{
int g_iLiveObjects = 0;

struct Counted
{
    Counted() { ++g_iLiveObjects; }
    virtual ~Counted() { --g_iLiveObjects; }
    int m_iValue = 0;
};

class CountedNode : public OvNodeBase
{
public:
    CountedNode() { ++g_iLiveObjects; }
    ~CountedNode() override { --g_iLiveObjects; }
    void OnPoolReset() { ++m_iResets; }
    int m_iResets = 0;
};

class ResourcePoolTest : public ::testing::Test
{
protected:
    void SetUp() override { g_iLiveObjects = 0; }
};
}  // namespace

TEST_F(ResourcePoolTest, AnItemComesBackOnlyFromTheThirdFrameOnAndFirst)
{
    Ov_TResourcePoolBasic<Counted> pool;
    auto* pFirst = pool.Take();
    std::vector<void*> handedOut;
    // Frames N + 1 and N + 2 must make new items: the first is still in use.
    for (int iFrame = 1; iFrame <= 2; ++iFrame)
    {
        pool.Age();
        auto* pItem = pool.Take();
        EXPECT_NE(pItem, pFirst) << "frame N + " << iFrame;
        handedOut.push_back(pItem);
    }
    EXPECT_EQ(pool.GetCreatedCount(), 3u);
    pool.Age();
    EXPECT_EQ(pool.Take(), pFirst);
    EXPECT_EQ(pool.GetCreatedCount(), 3u);
}

TEST_F(ResourcePoolTest, ThreeTakesInOneFrameAreInUseUntilTheThirdAgeing)
{
    Ov_TResourcePoolBasic<Counted> pool;
    for (int i = 0; i < 3; ++i)
        pool.Take();
    EXPECT_EQ(pool.GetCreatedCount(), 3u);
    // The third Age frees all three at once; the fourth finds nothing in use and must leave the
    // count at 0.
    const uint32_t auiInUseAfterAge[] = {3, 3, 0, 0};
    for (uint32_t uiExpected : auiInUseAfterAge)
    {
        pool.Age();
        EXPECT_EQ(pool.GetInUseCount(), uiExpected);
    }
    EXPECT_EQ(pool.GetCreatedCount(), 3u);
    // All three wait in the free list: three takes create nothing.
    for (int i = 0; i < 3; ++i)
        pool.Take();
    EXPECT_EQ(pool.GetCreatedCount(), 3u);
    EXPECT_EQ(g_iLiveObjects, 3);
}

TEST_F(ResourcePoolTest, DestroyingAPoolDestroysFreeAndInUseItems)
{
    {
        Ov_TResourcePoolBasic<Counted> pool;
        pool.Take();
        pool.Age();
        pool.Take();
        pool.Age();
        pool.Age();   // the first is free now, the second two frames old
        pool.Take();  // the first again, in use this frame
        pool.Take();  // a third one
        // Four takes make only three objects, because the third take reuses the first item.
        EXPECT_EQ(pool.GetCreatedCount(), 3u);
        EXPECT_EQ(g_iLiveObjects, 3);
    }
    EXPECT_EQ(g_iLiveObjects, 0);
}

TEST_F(ResourcePoolTest, RecycledItemsKeepTheirStateWithoutTheRecycleHook)
{
    Ov_TResourcePoolBasic<Counted> pool;
    auto* pItem = pool.Take();
    pItem->m_iValue = 42;
    for (int i = 0; i < 3; ++i)
        pool.Age();
    // The plain pool hands the object back as it was left, so a user must set each field it relies
    // on.
    ASSERT_EQ(pool.Take(), pItem);
    EXPECT_EQ(pItem->m_iValue, 42);
}

TEST_F(ResourcePoolTest, NodeItemsCarryThePoolFlagAndThePoolsReference)
{
    {
        Ov_TResourcePool<CountedNode> pool;
        auto* pItem = pool.Take();
        EXPECT_EQ(pItem->m_uiBaseFlags & OV_POOL_ITEM_FLAG, OV_POOL_ITEM_FLAG);
        EXPECT_EQ(pItem->GetRefCount(), 1);
        // The reset has already run once for a newly made item, before Take returned it.
        EXPECT_EQ(pItem->m_iResets, 1);

        // A user's reference and its release never hand the item back.
        pItem->AddRef();
        OvNodeBase::Release(pItem);
        EXPECT_EQ(pItem->GetRefCount(), 1);
        EXPECT_EQ(pool.GetInUseCount(), 1u);
        EXPECT_EQ(g_iLiveObjects, 1);

        // The recycle hook runs the pool reset on each recycled item.
        pool.m_uiRecycleHook = 1;
        pool.Age();
        pool.Age();
        pool.Age();
        // Checked before the next Take: the reset runs when the third Age recycles the item, not
        // when it is handed out again.
        EXPECT_EQ(pItem->m_iResets, 2);
        pool.Take();
    }
    EXPECT_EQ(g_iLiveObjects, 0);
}

TEST_F(ResourcePoolTest, DestroyAllEmptiesEveryListAndLeavesThePoolUsable)
{
    Ov_TResourcePool<CountedNode> pool;
    pool.Take();
    pool.Age();
    pool.Take();
    pool.DestroyAll();
    EXPECT_EQ(g_iLiveObjects, 0);
    EXPECT_EQ(pool.GetInUseCount(), 0u);
    EXPECT_EQ(pool.GetFreeHead(), nullptr);
    pool.Take();
    pool.Age();
    // The item made after DestroyAll ages by the usual rule, so one Age leaves it in use.
    EXPECT_EQ(pool.GetInUseCount(), 1u);
}
