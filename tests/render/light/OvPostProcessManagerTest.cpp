// The scratch-target pool: buckets, creation with a height or square, the
// retry on failure, the screen-copy flag, the range checks and the release.
// Creation is recorded rather than made in OpenGL.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/gl/OvResTexture.h"
#include "render/light/OvPostProcessManager.h"

namespace
{
// One creation attempt as the pool asked for it, kept whether the attempt succeeded or failed.
struct Made
{
    uint32_t m_uiWidth;
    uint32_t m_uiHeight;
    uint32_t m_uiFormat;
};

// Overrides only the two virtual steps, so the lookup, retry, naming and flagging under test stay
// those of the base class.
class RecordingPool : public OvPostProcessManager
{
public:
    std::vector<Made> m_Made;
    std::vector<OvDefRenderTargetTextureNode*> m_Cleared;
    int m_iFailures = 0;   // creations still to fail

protected:
    OvDefRenderTargetTextureNode* CreateTarget(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiFormat) override
    {
        // Recorded before the failure check, so m_Made counts failed attempts too, while m_Cleared
        // sees only targets that exist.
        m_Made.push_back({uiWidth, uiHeight, uiFormat});
        if (m_iFailures > 0)
        {
            --m_iFailures;
            return nullptr;
        }
        auto* pTarget = new OvDefRenderTargetTextureNode;
        // This reference passes to the pool with the returned pointer; the release test counts on
        // it being the pool's only one.
        pTarget->AddRef();
        auto* pResource = new OvResTexture;
        pResource->m_uiWidth = uint16_t(uiWidth);
        pResource->m_uiHeight = uint16_t(uiHeight);
        pResource->m_uiFormat = uiFormat;
        pTarget->SetAssociatedNode(pResource);
        return pTarget;
    }
    void ClearNewTarget(OvDefRenderTargetTextureNode* pTarget) override { m_Cleared.push_back(pTarget); }
};

uint32_t FormatOf(OvDefRenderTargetTextureNode* pTarget)
{
    return pTarget->GetResource()->m_uiFormat;
}
}  // namespace

TEST(PostProcessManager, RequestsShareTargetsByCategoryAndBucket)
{
    RecordingPool pool;
    // The bucket is the exponent of the width's highest set bit: 640 and 1000 both lie in 512 to
    // 1023, so both give 9.
    OvDefRenderTargetTextureNode* pA = pool.GetScreenMultipleRenderTarget(0, 640, 480, 0);
    ASSERT_NE(pA, nullptr);
    EXPECT_EQ(pool.GetScreenMultipleRenderTarget(0, 1000, 700, 0), pA) << "1000 falls in bucket 9 too";
    EXPECT_EQ(pA->GetResource()->m_uiHeight, 480u);
    EXPECT_EQ(FormatOf(pA) & ~OV_TF_SCREEN_COPY, 0x4000200Bu) << "format 0 with a height is the tiled format";
    EXPECT_STREQ(pA->GetName(), "OvScreenSizeTarget[0](640x480)");

    OvDefRenderTargetTextureNode* pB = pool.GetScreenMultipleRenderTarget(11, 256, 256, 0);
    // Height takes no part in the lookup: 256 by 128 lands in bucket 8 like the request before it
    // and gets the target that is 256 high.
    EXPECT_EQ(pool.GetScreenMultipleRenderTarget(11, 256, 128, 0), pB);
    EXPECT_EQ(pB->GetResource()->m_uiHeight, 256u);

    OvDefRenderTargetTextureNode* pC = pool.GetScreenMultipleRenderTarget(6, 800, 600, 1);
    EXPECT_EQ(FormatOf(pC), 0x40002001u);
    // 400 lies in 256 to 511, bucket 8, while 800 went to bucket 9, so the same category needs a
    // second target.
    OvDefRenderTargetTextureNode* pD = pool.GetScreenMultipleRenderTarget(6, 400, 300, 1);
    EXPECT_NE(pD, pC);
    EXPECT_EQ(pool.GetPoolEntry(6, 8), pD);
    EXPECT_EQ(pool.m_Made.size(), 4u);
    EXPECT_EQ(pool.m_Cleared.size(), 4u) << "each new target is cleared once";
    EXPECT_EQ(pA->m_uiSamplerFlags & 0x3C0u, 0u) << "both wrap fields cleared";
}

TEST(PostProcessManager, TheScreenCopyIsSquareAndFlaggedOnEveryCall)
{
    RecordingPool pool;
    OvDefRenderTargetTextureNode* pCopy = pool.GetScreenMultipleRenderTarget(7, 512, 0, 0);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_STREQ(pCopy->GetName(), "OvScreenSizeTarget[7](512x512)");
    EXPECT_EQ(pCopy->GetResource()->m_uiHeight, 512u);
    EXPECT_EQ(FormatOf(pCopy), 0x40002001u | OV_TF_SCREEN_COPY);
    // Cleared by hand, so that only the next request can have set it again.
    pCopy->GetResource()->m_uiFormat &= ~OV_TF_SCREEN_COPY;
    // 600 shares bucket 9 with 512, so this is a hit and creates nothing.
    EXPECT_EQ(pool.GetScreenMultipleRenderTarget(7, 600, 0, 0), pCopy);
    EXPECT_TRUE(FormatOf(pCopy) & OV_TF_SCREEN_COPY) << "a hit flags it again";
    EXPECT_EQ(OvGetPooledScreenTarget(7, 512, 0, 0), pCopy) << "the lower layers reach the live pool";
    // Same width, height and format in another category: the flag follows category 7, not the
    // shape of the request.
    OvDefRenderTargetTextureNode* pOther = pool.GetScreenMultipleRenderTarget(6, 512, 0, 0);
    EXPECT_FALSE(FormatOf(pOther) & OV_TF_SCREEN_COPY);
}

TEST(PostProcessManager, EveryPowerOfTwoLandsInTheBucketOfItsExponent)
{
    for (uint32_t e = 0; e <= 12; ++e)
    {
        EXPECT_EQ(OvScreenTargetBucket(1u << e), e);
        if (e > 1)
        {
            // One below a power of two has its highest bit one place lower: for e = 4, 15 gives
            // bucket 3. The guard above keeps out e = 0, where the width would be 0.
            EXPECT_EQ(OvScreenTargetBucket((1u << e) - 1), e - 1);
        }
    }
    EXPECT_EQ(OvScreenTargetBucket(3), 1u);
    EXPECT_EQ(OvScreenTargetBucket(1280), 10u);
    EXPECT_EQ(OvScreenTargetBucket(65535), 15u);

    RecordingPool pool;
    for (uint32_t e = 0; e <= 12; ++e)
    {
        OvDefRenderTargetTextureNode* pTarget = pool.GetScreenMultipleRenderTarget(2, 1u << e, 0, 0);
        ASSERT_NE(pTarget, nullptr);
        EXPECT_EQ(pTarget, pool.GetPoolEntry(2, e));
    }
    // One creation for each exponent from 0 to 12, as no two of these widths share a bucket.
    EXPECT_EQ(pool.m_Made.size(), 13u);
}

TEST(PostProcessManager, BadRequestsAnswerNullAndChangeNothing)
{
    RecordingPool pool;
    // The rows cover a width of 0 with and without a height, categories past 12, and a width or
    // height past 65535, the largest value a 16-bit size holds.
    const struct
    {
        uint32_t m_uiCategory, m_uiWidth, m_uiHeight;
    } cases[] = {{0, 0, 0}, {0, 0, 100}, {13, 64, 0}, {0xFFFFFFFFu, 64, 0}, {0, 65536, 0}, {0, 1u << 20, 0},
                 {0, 64, 65536}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.m_uiCategory << ", " << c.m_uiWidth << ", " << c.m_uiHeight);
        EXPECT_EQ(pool.GetScreenMultipleRenderTarget(c.m_uiCategory, c.m_uiWidth, c.m_uiHeight, 0), nullptr);
        // The query is given the same bad values and has to answer false for them as well.
        EXPECT_FALSE(pool.HasScreenTarget(c.m_uiCategory, c.m_uiWidth));
    }
    EXPECT_TRUE(pool.m_Made.empty());
    EXPECT_NE(pool.GetScreenMultipleRenderTarget(12, 65535, 65535, 0), nullptr) << "the largest request allowed";
}

TEST(PostProcessManager, AFailedCreationRetriesSquareThenAnswersNullUntilTheNextRequest)
{
    RecordingPool pool;
    // One failure uses up the 320 by 200 attempt; the second attempt, 320 by 320, succeeds.
    pool.m_iFailures = 1;
    OvDefRenderTargetTextureNode* pSquare = pool.GetScreenMultipleRenderTarget(1, 320, 200, 0);
    ASSERT_NE(pSquare, nullptr);
    ASSERT_EQ(pool.m_Made.size(), 2u);
    EXPECT_EQ(pool.m_Made[1].m_uiHeight, 320u);
    EXPECT_EQ(pool.m_Made[1].m_uiFormat, 0x4000200Bu) << "the retry keeps the format the height request chose";
    EXPECT_STREQ(pSquare->GetName(), "OvScreenSizeTarget[1](320x320)");

    // Two failures use up both the 64 by 32 attempt and its square retry, so the request has
    // nothing left to try.
    pool.m_iFailures = 2;
    EXPECT_EQ(pool.GetScreenMultipleRenderTarget(4, 64, 32, 0), nullptr);
    EXPECT_FALSE(pool.HasScreenTarget(4, 64));
    EXPECT_NE(pool.GetScreenMultipleRenderTarget(4, 64, 32, 0), nullptr) << "the next request tries again";
    // Two attempts for category 1, two failed ones for category 4 and the one that succeeded make
    // five; only two of them gave a target to clear.
    EXPECT_EQ(pool.m_Made.size(), 5u);
    EXPECT_EQ(pool.m_Cleared.size(), 2u);
}

TEST(PostProcessManager, ReleaseEmptiesThePoolAndRequestsCreateAgain)
{
    RecordingPool pool;
    OvDefRenderTargetTextureNode* pFirst = pool.GetScreenMultipleRenderTarget(5, 64, 0, 0);
    pFirst->AddRef();   // outlive the pool's reference to see it dropped
    EXPECT_EQ(pFirst->GetRefCount(), 2);
    EXPECT_EQ(pool.ReleaseScreenTargets(), 1);
    EXPECT_EQ(pFirst->GetRefCount(), 1);
    EXPECT_FALSE(pool.HasScreenTarget(5, 64));
    pool.GetScreenMultipleRenderTarget(5, 64, 0, 0);
    EXPECT_EQ(pool.m_Made.size(), 2u);
    OvNodeBase::Release(pFirst);

    // Width 16 is 2 to the power 4, hence entry 4 of category 3 below.
    pool.GetScreenMultipleRenderTarget(3, 16, 0, 0);
    pool.Close();
    EXPECT_EQ(pool.GetPoolEntry(3, 4), nullptr) << "closing empties the pool";
}

TEST(PostProcessManager, TheStartUpRequestMakesTheScreenCopy)
{
    RecordingPool pool;
    // No request is made here by the test itself: the one creation recorded comes from PostOpen.
    pool.PostOpen();
    ASSERT_EQ(pool.m_Made.size(), 1u);
    EXPECT_EQ(pool.m_Made[0].m_uiWidth, 512u);
    EXPECT_EQ(pool.m_Made[0].m_uiHeight, 512u);
    EXPECT_TRUE(pool.HasScreenTarget(7, 512));
    EXPECT_EQ(OvPostProcessManager::s_Rtti.GetClassId(), OvMakeClassId("OPTM"));
}
