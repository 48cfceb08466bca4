/*
 * Checks at what moment the process-wide memory manager comes into being and what a manager passes
 * on to its allocator. The two functions in the unnamed namespace run inside the death tests,
 * where their return value becomes the exit code of the child. The remaining tests either take the
 * shared manager through Get or build one of their own over a local allocator, so a question can
 * be put to the manager and to the allocator behind it.
 */
#include "runtime/OvMemoryManager.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvMemoryFile.h"
#include "runtime/MacSystemAllocator.h"
#include "runtime/OvAllocator.h"
#include "runtime/OvMemoryConfig.h"
#include "runtime/OvTlsfAllocator.h"

namespace
{
// Creation is once per process: these checks run in a fresh child process, which
// exits with the number of the first check that failed (0 when all held).
int FirstRealReallocationCreatesTheManager()
{
    // GetExisting has to answer null here. With a manager already present, the later checks could
    // not show which call created it.
    if (OvMemoryManagerBase::GetExisting() || OvMemoryManagerBase::GetCreationCount() != 0)
        return 1;
    OvMemoryManagerBase::WriteReport(0, 0);   // nothing to report into yet

    // Neither a fresh allocation nor a release needs the manager.
    char* p = static_cast<char*>(OvRealloc(nullptr, 16));
    if (!p)
        return 2;
    std::memset(p, 'x', 16);
    // Size 0 turns the call into a release, so the result must be null and p is dead afterwards.
    // Up to here each call had a null block or a zero size, and neither may bring a manager into
    // being.
    if (OvRealloc(p, 0) != nullptr || OvMemoryManagerBase::GetExisting())
        return 3;

    // This is the first resize of a live block to a non-zero size. The 8 copied bytes include the
    // terminator, so strcmp can tell whether the content moved along to the 4096-byte block.
    char* q = static_cast<char*>(OvMalloc(8, 128));
    std::memcpy(q, "abcdefg", 8);
    q = static_cast<char*>(OvRealloc(q, 4096));
    if (!q || std::strcmp(q, "abcdefg") != 0)
        return 4;
    OvMemoryManagerBase* pManager = OvMemoryManagerBase::GetExisting();
    // The count is read before Get runs, so the 1 is owed to the reallocation alone. Get must then
    // answer the same object.
    if (!pManager || OvMemoryManagerBase::GetCreationCount() != 1 || OvMemoryManagerBase::Get() != pManager)
        return 5;
    OvMemoryManagerBase::WriteReport(0, pManager->GetNextSerial());
    OvFree(q);
    return 0;
}

int RacingThreadsCreateOneManager()
{
    constexpr int kThreads = 8;
    std::atomic<int> iReady{0};
    std::atomic<bool> bGo{false};
    std::array<OvMemoryManagerBase*, kThreads> seen{};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        threads.emplace_back([&, i] {
            // Taken from the C heap directly, so that OvRealloc below gets a live block and is the
            // thread's first call of an entry point.
            void* p = std::malloc(8);
            iReady.fetch_add(1);
            // Spinning lets the threads leave within a short time of each other once bGo is set.
            // The ready count keeps the gate shut until the last thread has arrived.
            while (!bGo.load())
            {
            }
            p = OvRealloc(p, 64);
            seen[i] = OvMemoryManagerBase::GetExisting();
            OvFree(p);
        });
    }
    while (iReady.load() < kThreads)
    {
    }
    bGo.store(true);
    // The joins order each thread's write to its own slot before the reads below, so the plain
    // array needs no lock.
    for (std::thread& t : threads)
        t.join();

    if (OvMemoryManagerBase::GetCreationCount() != 1)
        return 1;
    for (OvMemoryManagerBase* pSeen : seen)
    {
        if (!pSeen || pSeen != seen[0])
            return 2;
    }
    // One reference, taken by the constructor that ran once.
    if (seen[0]->GetRefCount() != 1)
        return 3;
    return 0;
}
}  // namespace

TEST(OvMemoryManagerDeathTest, OnlyARealReallocationCreatesTheManager)
{
    // The threadsafe style starts the test program anew for the child instead of only forking, so
    // a manager made by an earlier test is not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(FirstRealReallocationCreatesTheManager()), testing::ExitedWithCode(0), "");
}

TEST(OvMemoryManagerDeathTest, ThreadsRacingToTheFirstReallocationCreateOneManager)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(RacingThreadsCreateOneManager()), testing::ExitedWithCode(0), "");
}

TEST(OvMemoryManagerTest, TheManagerUsesTheSystemAllocatorAndKeepsNoStatistics)
{
    // An assertion, because the report text and the zero answers below hold for the system
    // allocator kind.
    ASSERT_EQ(OV_MEMORY_CONFIG.m_uiAllocatorKind, OV_MEMORY_KIND_SYSTEM);
    EXPECT_EQ(OV_MEMORY_CONFIG.m_uiWindowBufferSize, 8470528u);
    OvMemoryManagerBase* pManager = OvMemoryManagerBase::Get();
    ASSERT_NE(pManager, nullptr);
    EXPECT_EQ(pManager->m_iPriority, -1000);
    EXPECT_GE(pManager->GetRefCount(), 1);
    EXPECT_EQ(pManager->GetRtti(), &OvManagerBase::s_Rtti);

    OvMemoryFile file;
    pManager->Report(&file, 0, 0);
    EXPECT_EQ(file.Text(), "Memory manager report not available.\n");
    file.Clear();
    pManager->Dump(&file);
    EXPECT_EQ(file.Text(), "");
    pManager->Report(nullptr, 0, 0);

    OvAllocatorStats stats{};
    // A marker: GetStats answers 0 and must leave the structure as it was, so 77 has to survive.
    stats.m_uiAllocations = 77;
    EXPECT_EQ(pManager->GetStats(stats), 0);
    EXPECT_EQ(stats.m_uiAllocations, 77u);
    EXPECT_EQ(pManager->GetNextSerial(), 0u);
    EXPECT_EQ(pManager->GetFragmentation(), 0.0f);
    EXPECT_EQ(pManager->CountAllocations(0, 0), 0u);

    int iContext = 0;
    pManager->SetContext(&iContext);
    EXPECT_EQ(pManager->GetContext(), &iContext);
    // The context is the address of a local, so it is taken out of the shared manager before the
    // function ends.
    pManager->SetContext(nullptr);
}

TEST(OvMemoryManagerTest, OpenNamesTheManagerAndCloseClearsTheName)
{
    MacSystemAllocator allocator(1);
    OvMemoryManager manager(&allocator);
    EXPECT_EQ(manager.Open(), 1);
    EXPECT_STREQ(manager.GetName(), "OvMemoryManager");
    manager.Close();
    EXPECT_EQ(manager.GetName(), nullptr);
}

TEST(OvMemoryManagerTest, ForwardingOperationsReachTheAllocator)
{
    alignas(16) static std::array<uint8_t, 16 * 1024> pool;
    OvTlsfAllocator tlsf;
    ASSERT_TRUE(tlsf.SetPool(pool.data(), pool.size(), nullptr, 0));
    OvMemoryManager manager(&tlsf);
    // Made on the allocator itself, so the manager can know of them only by forwarding. After two
    // allocations the next serial is 3, and of the sizes 100 and 10 one is counted for the
    // argument 100.
    tlsf.Alloc(4, 100, 0, nullptr);
    tlsf.Alloc(4, 10, 0, nullptr);

    EXPECT_EQ(manager.GetNextSerial(), 3u);
    EXPECT_EQ(manager.CountAllocations(100, 0), 1u);
    EXPECT_EQ(manager.GetFragmentation(), tlsf.GetFragmentation());
    OvMemoryFile file;
    manager.Report(&file, 0, 0);
    EXPECT_NE(file.Text().find("OvTlsfAllocator::Report(). Starting Allocation Report."), std::string::npos);
    // Statistics are given only when the configuration chose this allocator.
    OvAllocatorStats stats{};
    EXPECT_EQ(manager.GetStats(stats), 0);
}

TEST(OvMemoryManagerTest, EntryPointsAndTheSystemAllocatorUseTheCHeap)
{
    MacSystemAllocator allocator(1);
    EXPECT_EQ(allocator.m_uiFlags, 1u);
    char* p = static_cast<char*>(allocator.AllocTop(0x1234, 8, 7, nullptr));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "1234567", 8);
    p = static_cast<char*>(allocator.Realloc(0, p, 1000, 0, nullptr));
    EXPECT_STREQ(p, "1234567");
    allocator.Free(0, p);
    EXPECT_EQ(allocator.GetNextSerial(), 0u);
    OvAllocatorStats stats{};
    EXPECT_EQ(allocator.GetStats(stats), 0);

    OvMemoryManager* pManager = static_cast<OvMemoryManager*>(OvMemoryManagerBase::Get());
    void* q = pManager->Alloc(5, 64, 128);
    q = pManager->Realloc(5, q, 128, 128);
    ASSERT_NE(q, nullptr);
    pManager->Free(5, q);
    // Releasing null must be accepted by the manager as well as by OvFree below.
    pManager->Free(5, nullptr);
    OvFree(OvMallocBlock(32));
    OvFree(nullptr);
}
