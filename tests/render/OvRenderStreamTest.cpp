/*
 * Checks how a render stream gets its element size and enabled state from its constructor
 * arguments, and which streams a released stream override destroys.
 */
#include <gtest/gtest.h>

#include "core/OvTestApplication.h"
#include "render/OvRenderStream.h"
#include "render/OvResEntity.h"

namespace
{
// A stream that counts its destruction.
class CountedStream : public OvRenderStream
{
public:
    CountedStream(uint32_t uiKind, int* piDestroyed) : OvRenderStream(uiKind, nullptr, 0), m_piDestroyed(piDestroyed) {}
    ~CountedStream() override { ++*m_piDestroyed; }
    int* m_piDestroyed;
};
}  // namespace

TEST(RenderStream, ElementSizeFollowsTheKindAndOnlyModeOneStartsDisabled)
{
    const uint32_t auiSizes[] = {16, 16, 4, 8, 4, 16, 2};
    for (uint32_t uiKind = 0; uiKind < 7; ++uiKind)
    {
        OvRenderStream stream(uiKind, nullptr, 0);
        EXPECT_EQ(stream.m_uiElementSize, auiSizes[uiKind]) << uiKind;
        EXPECT_EQ(stream.GetKind(), uiKind);
    }
    for (uint32_t uiMode : {0u, 1u, 2u, 0xFFFFFFFFu})
        EXPECT_EQ(OvRenderStream(0, nullptr, uiMode).m_bEnabled, uiMode == 1 ? 0u : 1u) << uiMode;
}

TEST(RenderStream, AnOverrideDestroysOnlyTheStreamsOfBucketsThatOwnThem)
{
    OvTestApplication app;
    int iDestroyed = 0;
    auto* pOverride = new OvRenderStreamOverride;
    pOverride->AddRef();
    pOverride->m_aBuckets[2].m_uiFlags = OV_PTRARRAY_OWNS_ITEMS;
    // This stream lives on the stack, so it must land in a bucket without the owning flag. Its
    // kind 3 keeps it out of bucket 2, and its own destructor raises the counter only after the
    // last check. AddStream returns the running total over the buckets, hence 1, 2, 3.
    CountedStream kept(3, &iDestroyed);
    EXPECT_EQ(pOverride->AddStream(new CountedStream(2, &iDestroyed)), 1u);
    EXPECT_EQ(pOverride->AddStream(&kept), 2u);
    EXPECT_EQ(pOverride->AddStream(new CountedStream(2, &iDestroyed)), 3u);
    OvNodeBase::Release(pOverride);
    // Destruction can be deferred past the release, so the queue is flushed before the counter is
    // read.
    app.FlushDeferred();
    EXPECT_EQ(iDestroyed, 2) << "the owning bucket's two streams, not the other bucket's";
}
