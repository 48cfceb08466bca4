/*
 * Exercises the two banks of per-frame memory behind m_pManager: a byte arena and a run of link
 * records in each. A test fills one bank, checks that the other is unaffected, and then resets it
 * either directly or by running frames, which reset the banks in turn. Memory must come back at
 * the same address and zeroed, and a refused arena request blocks its bank until that reset. The
 * last test covers the pools of temporary windows, cameras and rectangles, whose items are handed
 * out again after three frames whatever their users release.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "render/gl/OvWindowTestFixture.h"

class FrameMemoryTest : public FrameTest
{
};

TEST_F(FrameMemoryTest, AllocationsAreSixteenByteAlignedAndZeroFilled)
{
    // Sizes 1, 3 and 17 end off a 16-byte boundary, so the block after each shows whether the
    // arena rounds up; 17 bytes must take 32.
    const size_t auiSizes[] = {1, 3, 16, 17, 100};
    for (size_t uiSize : auiSizes)
    {
        auto* p = static_cast<unsigned char*>(m_pManager->AllocateFrameMemory(0, uiSize));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << uiSize;
        for (size_t i = 0; i < uiSize; ++i)
            EXPECT_EQ(p[i], 0) << uiSize;
        // Dirties the whole block, so a later block that overlapped it would fail its own zero
        // check.
        std::memset(p, 0xAB, uiSize);
    }
    // The other bank is untouched.
    EXPECT_EQ(m_pManager->GetArena(1).m_uiBytesUsed, 0u);
}

TEST_F(FrameMemoryTest, CapacityIsTheArenaLessItsGuardAndAFailureLastsUntilTheReset)
{
    const FrameMemoryArena& rArena = m_pManager->GetArena(0);
    // With the size checked below, the capacity is 4235264 - 128 = 4235136 bytes.
    EXPECT_EQ(rArena.m_uiCapacity, OV_FRAME_ARENA_BYTES - 128);
    EXPECT_EQ(OV_FRAME_ARENA_BYTES, 4235264u);

    // A request that reaches the capacity does not fit; one 16 bytes short does.
    EXPECT_EQ(m_pManager->AllocateFrameMemory(0, rArena.m_uiCapacity), nullptr);
    // The refusal above has already closed bank 0, so without this reset the next request would
    // fail too.
    m_pManager->ResetFrameMemory(0);
    auto* pBig = static_cast<unsigned char*>(m_pManager->AllocateFrameMemory(0, rArena.m_uiCapacity - 16));
    ASSERT_NE(pBig, nullptr);
    pBig[0] = 0x5A;
    // The block is capacity - 16 bytes long, so its last byte has index capacity - 17.
    pBig[rArena.m_uiCapacity - 17] = 0x5A;

    EXPECT_EQ(m_pManager->AllocateFrameMemory(0, 64), nullptr);
    EXPECT_EQ(m_pManager->AllocateFrameMemory(0, 1), nullptr);   // smaller, still refused this frame
    EXPECT_NE(m_pManager->AllocateFrameMemory(1, 64), nullptr);  // the other bank has room

    m_pManager->ResetFrameMemory(0);
    auto* pAgain = static_cast<unsigned char*>(m_pManager->AllocateFrameMemory(0, rArena.m_uiCapacity - 16));
    // Getting the same address back makes the two zero checks meaningful: they read the very bytes
    // marked 0x5A.
    ASSERT_EQ(pAgain, pBig);
    EXPECT_EQ(pAgain[0], 0);
    EXPECT_EQ(pAgain[rArena.m_uiCapacity - 17], 0);
}

TEST_F(FrameMemoryTest, LinkRecordsStopAtTheBoundAndComeBackAfterTheReset)
{
    FrameLinkRecord* pFirst = m_pManager->AllocateLinkRecord(1);
    ASSERT_NE(pFirst, nullptr);
    // A non-zero field shows later whether the reused record was cleared.
    pFirst->m_uiRegisterCount = 7;
    // Starts at 1 because pFirst already took a record, so the loop ends exactly at the bound.
    for (uint32_t i = 1; i < OV_FRAME_LINK_RECORDS; ++i)
        ASSERT_NE(m_pManager->AllocateLinkRecord(1), nullptr) << i;
    EXPECT_EQ(m_pManager->GetLinkRecordCount(1), OV_FRAME_LINK_RECORDS);
    EXPECT_EQ(m_pManager->AllocateLinkRecord(1), nullptr);
    EXPECT_EQ(m_pManager->AllocateLinkRecord(1), nullptr);
    EXPECT_EQ(m_pManager->GetLinkRecordCount(1), OV_FRAME_LINK_RECORDS);
    EXPECT_NE(m_pManager->AllocateLinkRecord(0), nullptr);

    m_pManager->ResetFrameMemory(1);
    FrameLinkRecord* pAgain = m_pManager->AllocateLinkRecord(1);
    ASSERT_EQ(pAgain, pFirst);
    EXPECT_EQ(pAgain->m_uiRegisterCount, 0u);
}

TEST_F(FrameMemoryTest, TheEndOfFrameResetsTheBankWhoseJobsRan)
{
    // Frame 1 writes bank 0; its end resets bank 1 (the render bank), not bank 0.
    ASSERT_NE(m_pManager->AllocateFrameMemory(0, 32), nullptr);
    // Bank 1 needs contents before the frame runs, or its zero counts afterwards would prove
    // nothing.
    ASSERT_NE(m_pManager->AllocateFrameMemory(1, 32), nullptr);
    ASSERT_NE(m_pManager->AllocateLinkRecord(1), nullptr);
    RunFrames(1);
    EXPECT_GT(m_pManager->GetArena(0).m_uiBytesUsed, 0u);
    EXPECT_EQ(m_pManager->GetArena(1).m_uiBytesUsed, 0u);
    EXPECT_EQ(m_pManager->GetLinkRecordCount(1), 0u);
    // The banks have swapped roles, so this second frame's end clears bank 0.
    RunFrames(1);
    EXPECT_EQ(m_pManager->GetArena(0).m_uiBytesUsed, 0u);
}

TEST_F(FrameMemoryTest, AWindowBeginsNoPassWhenFrameMemoryIsFull)
{
    frametest::RecordingWindow* pWindow = AddWindow("A");
    // Exhaust the bank frame 1 writes.
    m_pManager->AllocateFrameMemory(0, m_pManager->GetArena(0).m_uiCapacity);
    // The refused full-capacity request is enough: it makes bank 0 turn down even small requests
    // for this frame.
    RunFrames(1);
    EXPECT_EQ(Filtered("render A").size(), 1u);
    EXPECT_EQ(pWindow->m_aPassLists[0].m_uiCount, 0u);
    EXPECT_EQ(pWindow->GetNewestPass(), nullptr);
}

// --- Pools of the manager -----------------------------------------------------------------

TEST_F(FrameMemoryTest, TemporaryWindowsAndCamerasLiveThreeFramesAndReleasesNeverReturnThem)
{
    OvSgWindowNodeBase* pWindow = m_pManager->AcquireTempWindow();
    ASSERT_NE(pWindow, nullptr);
    EXPECT_EQ(pWindow->m_uiBaseFlags & OV_POOL_ITEM_FLAG, OV_POOL_ITEM_FLAG);
    EXPECT_EQ(pWindow->GetSceneList().m_uiCount, 0u);
    EXPECT_EQ(pWindow->GetRenderTarget(), nullptr);
    EXPECT_STREQ(pWindow->GetActiveCamera()->GetName(), "OvDefaultCamera");

    // The release clears the pointer it is given, so a second pointer is used and pWindow stays
    // available for comparison.
    OvSgWindowNodeBase* pUser = pWindow;
    pUser->AddRef();
    m_pManager->ReleaseWindowRef(&pUser);
    EXPECT_EQ(pUser, nullptr);
    EXPECT_EQ(pWindow->GetRefCount(), 1);   // the pool's

    OvSgCameraNode* pCamera = m_pManager->AcquireTempCamera();
    OvSgCameraNode* pCameraUser = pCamera;
    pCameraUser->AddRef();
    m_pManager->ReleaseCameraRef(&pCameraUser);
    EXPECT_EQ(pCameraUser, nullptr);
    EXPECT_EQ(pCamera->GetRefCount(), 1);

    OvRECT* pRect = m_pManager->AllocateRect();
    // Two frames on, the first items are still held back; the third frame makes them the first
    // ones handed out.
    RunFrames(2);
    EXPECT_NE(m_pManager->AcquireTempWindow(), pWindow);
    EXPECT_NE(m_pManager->AllocateRect(), pRect);
    RunFrames(1);
    EXPECT_EQ(m_pManager->AcquireTempWindow(), pWindow);
    EXPECT_EQ(m_pManager->AcquireTempCamera(), pCamera);
    EXPECT_EQ(m_pManager->AllocateRect(), pRect);
}
