/*
 * Checks how linked lists of draw entries are sorted and how a window queues and draws them.
 * Submitted entries go to the newest pass of the bank being written, and EndFrame swaps the banks,
 * so ExecuteViews draws them one frame later. The window tests therefore begin a pass, submit, end
 * the frame and execute, then compare the log of draw calls. The current window, the list selector
 * and the frame memory are shared through services or globals, so the order of these calls
 * matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "render/OvTestFrameServices.h"
#include "OvRenderTestBackEnd.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvNodeBase.h"
#include "render/OvDisplayList.h"
#include "render/OvDisplayListStandIns.h"
#include "render/OvRenderFrameServices.h"
#include "render/OvWindowDisplayLists.h"

namespace
{
using Calls = std::vector<std::string>;

// --- Sorting ------------------------------------------------------------------------

// Links entries[i] in order with the given keys; m_aucIndices[0] holds i.
OvDisplayListEntry* LinkKeys(std::vector<OvDisplayListEntry>& entries, const std::vector<float>& keys)
{
    // The vector gets its final size before the links are made; growing it later could move the
    // entries and leave the links dangling.
    entries.assign(keys.size(), OvDisplayListEntry{});
    for (size_t i = 0; i < keys.size(); ++i)
    {
        entries[i].m_fSortKey = keys[i];
        // A byte can number at most 256 entries; the longest list here has 255.
        entries[i].m_aucIndices[0] = uint8_t(i);
        entries[i].m_pNext = i + 1 < keys.size() ? &entries[i + 1] : nullptr;
    }
    return keys.empty() ? nullptr : &entries[0];
}

// The walk stops at the first null link, so entries lost by a sort show up as a result that is too
// short.
std::vector<int> Order(const OvDisplayListEntry* pHead)
{
    std::vector<int> out;
    for (; pHead; pHead = pHead->m_pNext)
        out.push_back(pHead->m_aucIndices[0]);
    return out;
}

// Mode 1 sorts descending and mode 2 ascending; other modes leave the list as it is. m_Expected
// holds the original positions, not the keys.
struct SortCase
{
    const char* m_pcName;
    std::vector<float> m_Keys;
    uint32_t m_uiMode;
    std::vector<int> m_Expected;
};

TEST(OvDisplayListSort, OrdersByModeKeepingTiesAndNaNsInSubmissionOrder)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Keys 5 1 5 come out as 1, 0, 2 ascending and 0, 2, 1 descending; both times entry 0 stays
    // ahead of its equal, entry 2. A comparison with NaN is false both ways, so NaN counts as a
    // tie and stays put. Equal infinities must tie as well, which subtracting the keys would not
    // show, as inf - inf is NaN.
    const std::vector<SortCase> cases = {
        {"ascending 5 1 5", {5, 1, 5}, 2, {1, 0, 2}},
        {"descending 5 1 5", {5, 1, 5}, 1, {0, 2, 1}},
        {"mode 0 keeps order", {5, 1, 5}, 0, {0, 1, 2}},
        {"unknown mode keeps order", {3, 2, 1}, 7, {0, 1, 2}},
        {"one entry", {4}, 2, {0}},
        {"NaN first ascending", {nan, 1}, 2, {0, 1}},
        {"NaN last ascending", {1, nan}, 2, {0, 1}},
        {"NaN first descending", {nan, 1}, 1, {0, 1}},
        {"all NaN", {nan, nan, nan, nan, nan}, 2, {0, 1, 2, 3, 4}},
        {"equal infinities tie", {inf, inf, -inf}, 2, {2, 0, 1}},
        {"all equal descending", {2, 2, 2, 2}, 1, {0, 1, 2, 3}},
    };
    for (const SortCase& c : cases)
    {
        std::vector<OvDisplayListEntry> entries;
        OvDisplayListEntry* pTail = nullptr;
        OvDisplayListEntry* pHead = OvSortDisplayListEntries(LinkKeys(entries, c.m_Keys), c.m_uiMode, &pTail);
        EXPECT_EQ(Order(pHead), c.m_Expected) << c.m_pcName;
        ASSERT_NE(pTail, nullptr) << c.m_pcName;
        EXPECT_EQ(pTail->m_pNext, nullptr) << c.m_pcName;
        // The reported tail has to be the entry that is last after sorting, since appends continue
        // from there.
        EXPECT_EQ(pTail->m_aucIndices[0], c.m_Expected.back()) << c.m_pcName;
    }
    OvDisplayListEntry dummy{};
    // The pointer starts out non-null, so the check shows that an empty list clears it and does
    // not leave it untouched.
    OvDisplayListEntry* pTail = &dummy;
    EXPECT_EQ(OvSortDisplayListEntries(nullptr, 2, &pTail), nullptr);
    EXPECT_EQ(pTail, nullptr);
}

TEST(OvDisplayListSort, AgreesWithStableSortOnRandomKeys)
{
    // The fixed seed repeats the same keys from run to run, so a failure can be reproduced.
    std::mt19937 rng(29);
    for (size_t uiCount : {2u, 3u, 7u, 16u, 17u, 100u, 255u})
        for (uint32_t uiMode : {1u, 2u})
        {
            std::vector<float> keys(uiCount);
            // With ten possible keys, a list of more than ten entries is certain to hold equal
            // ones, and those show whether the sort is stable.
            std::uniform_int_distribution<int> dist(0, 9);   // many ties
            for (float& f : keys)
                f = float(dist(rng));
            std::vector<int> expected(uiCount);
            for (size_t i = 0; i < uiCount; ++i)
                expected[i] = int(i);
            // Indices are sorted by their keys with a strict comparison, so equal keys keep their
            // original order.
            std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
                return uiMode == 2 ? keys[size_t(a)] < keys[size_t(b)] : keys[size_t(a)] > keys[size_t(b)];
            });
            std::vector<OvDisplayListEntry> entries;
            // The tail is optional: null is passed here.
            EXPECT_EQ(Order(OvSortDisplayListEntries(LinkKeys(entries, keys), uiMode, nullptr)), expected)
                << uiCount << " entries, mode " << uiMode;
        }
}

TEST(OvDisplayListSort, QueueTailFollowsTheSortSoLaterAppendsLandAtTheEnd)
{
    WindowRenderPass pass{};
    std::vector<OvDisplayListEntry> entries;
    // Sorted, the keys 3, 1, 2, 0 give the positions 3, 1, 2, 0; the expected list below names
    // entries and matches the keys by coincidence.
    LinkKeys(entries, {3, 1, 2, 0});
    // The loop runs over the vector and not along the links, because appending changes the links.
    for (OvDisplayListEntry& e : entries)
        pass.AppendToQueue(RenderList_Default_Opaque, &e);
    OvSortDisplayList(pass, RenderList_Default_Opaque, OV_DISPLAY_LIST_SORT_ASCENDING);
    OvDisplayListEntry extra{};
    extra.m_aucIndices[0] = 9;
    // Before the sort the tail was entry 3, which is now the head. Appending behind that old tail
    // would cut off entries 1, 2 and 0.
    pass.AppendToQueue(RenderList_Default_Opaque, &extra);
    EXPECT_EQ(Order(pass.m_apHeads[RenderList_Default_Opaque]), (std::vector<int>{3, 1, 2, 0, 9}));
}

TEST(OvDisplayListNames, ThirtyFiveQueuesInOrderWithDefaultSortModes)
{
    EXPECT_STREQ(OvGetDisplayListName(0), "RenderList_Default_Opaque");
    EXPECT_STREQ(OvGetDisplayListName(10), "RenderList_OvRosRender");
    EXPECT_STREQ(OvGetDisplayListName(12), "RenderList_ToProjShadowTex0");
    EXPECT_STREQ(OvGetDisplayListName(21), "RenderList_ToProjShadowTex9");
    EXPECT_STREQ(OvGetDisplayListName(31), "RenderList_Post_Projector");
    EXPECT_STREQ(OvGetDisplayListName(34), "RenderList_PostAlpha");
    // 34 is the last list; one past it gives null, not a read beyond the table.
    EXPECT_EQ(OvGetDisplayListName(35), nullptr);
    for (uint32_t q = 0; q < OV_DISPLAY_LIST_COUNT; ++q)
    {
        const std::string name = OvGetDisplayListName(q);
        EXPECT_EQ(name.rfind("RenderList_", 0), 0u) << q;
        // Lists 0 and 23 default to ascending and 1, 3 and 34 to descending; the other thirty keep
        // submission order.
        const uint8_t expected = (q == 0 || q == 23) ? 2 : (q == 1 || q == 3 || q == 34) ? 1 : 0;
        EXPECT_EQ(g_aucDefaultDisplayListSortModes[q], expected) << name;
    }
}

// --- Windows, banks and drawing -----------------------------------------------------------

using OvDisplayListWindowTest = OvDisplayListFixture;

TEST_F(OvDisplayListWindowTest, EntrySubmittedInFrameNIsDrawnInFrameNPlusOne)
{
    BeginPass(m_pWindow);
    Submit(RenderList_Default_Opaque, NewNode("A"));
    EXPECT_EQ(m_pWindow->m_auiHasContent[0], 1u);

    m_pWindow->ExecuteViews();   // frame N draws bank R, which is empty
    EXPECT_TRUE(Draws().empty());
    // The execution is bracketed even with nothing to draw, but no pass is begun.
    EXPECT_EQ(m_Log.Filter({"beginexecute", "beginpass", "endexecute"}), (Calls{"beginexecute", "endexecute"}));

    // The swap makes the bank just written the one that the next ExecuteViews draws.
    EndFrame();
    m_Log.m_Calls.clear();
    m_pWindow->ExecuteViews();   // frame N + 1
    // An entry with both a packet and a node draws the packet first.
    EXPECT_EQ(Draws(), (Calls{"packet A none", "node A"}));
    // Drawing empties the bank: its passes and content marks are gone, so executing does not leave
    // them for a second draw.
    EXPECT_EQ(m_pWindow->m_aPassLists[0].m_uiCount, 0u);
    EXPECT_EQ(m_pWindow->m_auiHasContent[0], 0u);
    EXPECT_EQ(m_pWindow->m_pExecutingPass, nullptr);
    EXPECT_EQ(m_Services.GetExecutingWindow(), nullptr);
    // Still one reference, so execution leaves no hold on the window behind.
    EXPECT_EQ(m_pWindow->GetRefCount(), 1);
}

TEST_F(OvDisplayListWindowTest, SortModesOfTheManagersTableDecideTheDrawOrder)
{
    BeginPass(m_pWindow);
    OvTestDrawNode* a = NewNode("A");
    OvTestDrawNode* b = NewNode("B");
    OvTestDrawNode* c = NewNode("C");
    // The same three nodes go into three lists with keys 5, 1, 5, so differences in the drawn
    // order come from the sort modes alone.
    for (uint32_t q : {uint32_t(RenderList_Default_Opaque), uint32_t(RenderList_Bloom), uint32_t(RenderList_Projector)})
    {
        // Without packets the log holds just the node lines, which keeps the expected order short.
        Submit(q, a, false, 5.0f);
        Submit(q, b, false, 1.0f);
        Submit(q, c, false, 5.0f);
    }
    EndFrame();
    m_pWindow->ExecuteViews();
    // Opaque ascending, bloom descending (drawn after opaque), projector as submitted.
    EXPECT_EQ(Draws(), (Calls{"node B", "node A", "node C", "node A", "node C", "node B", "node A", "node B", "node C"}));
}

TEST_F(OvDisplayListWindowTest, NodeOnlyAndPacketOnlyEntriesDrawOnlyWhatTheyHave)
{
    BeginPass(m_pWindow);
    Submit(RenderList_Default_Opaque, NewNode("NodeOnly"), false);
    Submit(RenderList_Default_Opaque, nullptr, true);
    EndFrame();
    m_pWindow->ExecuteViews();
    // An entry without a node is logged with a question mark for its name.
    EXPECT_EQ(Draws(), (Calls{"node NodeOnly", "packet ? none"}));
}

TEST_F(OvDisplayListWindowTest, DebugSelectorDrawsOnlyItsQueuesPacketsButEveryNode)
{
    struct Case
    {
        int32_t m_iSelector;
        uint32_t m_uiBaseFlags;
        Calls m_Expected;
    };
    // Selector -1 lets the packets of all lists through. Selecting the alpha list, which is empty
    // here, drops A's packet, yet its node is still drawn.
    const std::vector<Case> cases = {
        {-1, 0, {"packet A none", "node A", "packet O none", "node O"}},
        {RenderList_Default_Alpha, 0, {"node A", "packet O none", "node O"}},
        {RenderList_Default_Opaque, 0, {"packet A none", "node A", "packet O none", "node O"}},
        // Queue 10 ignores the selector: it draws its packets exactly in windows
        // that are not off-screen.
        {RenderList_Default_Opaque, OV_WINDOW_BASE_OFFSCREEN, {"packet A none", "node A", "node O"}},
        {-1, OV_WINDOW_BASE_OFFSCREEN, {"packet A none", "node A", "node O"}},
    };
    for (const Case& c : cases)
    {
        m_Log.m_Calls.clear();
        // The off-screen bit is cleared before the case's flags are added, because the previous
        // case may have left it set.
        m_pWindow->m_uiBaseFlags = (m_pWindow->m_uiBaseFlags & ~OV_WINDOW_BASE_OFFSCREEN) | c.m_uiBaseFlags;
        BeginPass(m_pWindow);
        Submit(RenderList_Default_Opaque, NewNode("A"));
        Submit(RenderList_OvRosRender, NewNode("O"));
        EndFrame();
        // The selector applies while drawing, so it is set after submission. It is global and goes
        // back to -1 at once, so that it cannot affect later draws.
        OvSetDisplayListSelector(c.m_iSelector);
        m_pWindow->ExecuteViews();
        OvSetDisplayListSelector(-1);
        // Off-screen or not, the queue-10 node draws after queue 0.
        Calls got = Draws();
        EXPECT_EQ(got, c.m_Expected) << "selector " << c.m_iSelector << " flags " << c.m_uiBaseFlags;
    }
}

TEST_F(OvDisplayListWindowTest, TwoPassesAreDrawnInTheOrderBegunEachWithAllItsLists)
{
    BeginPass(m_pWindow);
    // Alpha is submitted before opaque but drawn after it: within a pass the list order decides,
    // not the order of submission. P1Alpha still precedes P2Opaque, because a pass is finished
    // before the next one begins.
    Submit(RenderList_Default_Alpha, NewNode("P1Alpha"), false);
    Submit(RenderList_Default_Opaque, NewNode("P1Opaque"), false);
    BeginPass(m_pWindow);
    Submit(RenderList_Default_Opaque, NewNode("P2Opaque"), false);
    EXPECT_EQ(m_pWindow->m_aPassLists[0].m_uiCount, 2u);
    EndFrame();
    m_pWindow->ExecuteViews();
    EXPECT_EQ(m_Log.Filter({"node", "beginpass"}),
              (Calls{"beginpass", "node P1Opaque", "node P1Alpha", "beginpass", "node P2Opaque"}));
}

TEST_F(OvDisplayListWindowTest, ShadowMapWindowDrawsWithPolygonOffsetAndResetsIt)
{
    m_pWindow->m_uiFlags |= OV_WINDOW_SHADOW_MAP;
    BeginPass(m_pWindow);
    Submit(RenderList_ToShadowMap, NewNode("Caster"));
    // The second pass shows that the offset is switched on once for the whole execution and not
    // again for each pass.
    BeginPass(m_pWindow);
    Submit(RenderList_ToShadowMap, NewNode("Caster2"));
    EndFrame();
    m_pWindow->ExecuteViews();
    // The reset comes after endexecute and also returns both offset values to 0, so nothing drawn
    // later inherits them.
    EXPECT_EQ(m_Log.Filter({"poly", "packet", "beginexecute", "endexecute"}),
              (Calls{"beginexecute", "polyoffset on", "polygon 4 4", "packet Caster none", "packet Caster2 none",
                     "endexecute", "polyoffset off", "polygon 0 0"}));
    EXPECT_EQ(m_Log.m_bPolygonOffsetFill, 0);

    // An ordinary window never touches the offset.
    m_Log.m_Calls.clear();
    m_pWindow->m_uiFlags &= ~OV_WINDOW_SHADOW_MAP;
    BeginPass(m_pWindow);
    Submit(RenderList_ToShadowMap, NewNode("Caster3"));
    EndFrame();
    m_pWindow->ExecuteViews();
    EXPECT_TRUE(m_Log.Filter({"poly"}).empty());
}

TEST_F(OvDisplayListWindowTest, ExecutionClearsBloomArmedAndMarksTheWindowBeingDrawn)
{
    // The extra bit 0x1 shows that execution clears the bloom bit alone and leaves the rest of the
    // flags.
    m_pWindow->m_uiFlags = OV_WINDOW_BLOOM_ARMED | 0x1u;
    OvTestDrawNode* pProbe = NewNode("Probe");
    OvWindowDisplayLists* pSeen = nullptr;
    // The executing window is set only during the drawing, so it has to be read from inside a
    // node's draw.
    pProbe->m_Draw = [&](OvDisplayListEntry*) { pSeen = m_Services.GetExecutingWindow(); };
    BeginPass(m_pWindow);
    Submit(RenderList_Default_Opaque, pProbe, false);
    EndFrame();
    m_pWindow->ExecuteViews();
    EXPECT_EQ(pSeen, m_pWindow);
    EXPECT_EQ(m_pWindow->m_uiFlags, 0x1u);
    EXPECT_EQ(m_Services.GetExecutingWindow(), nullptr);
}

TEST_F(OvDisplayListWindowTest, RefusedOrPasslessSubmissionsAreDrawnNowhereSilently)
{
    // No pass begun in bank W: allocated, flagged, appended nowhere.
    OvDisplayListEntry* pEntry = Submit(RenderList_Default_Opaque, NewNode("NoPass"));
    // The entry itself is handed out without a pass; it is the append that fails, and submitting
    // it again reports this with 0. The list is marked as having content all the same.
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(OvSubmitDisplayListEntry(RenderList_Default_Opaque, pEntry), 0);
    EXPECT_EQ(m_pWindow->m_auiHasContent[0], 1u);
    EXPECT_EQ(m_pWindow->GetNewestPass(), nullptr);

    // A full allocator refuses entries; what was taken before still draws.
    BeginPass(m_pWindow);
    OvTestDrawNode* pKept = NewNode("Kept");
    OvTestDrawNode* pLost = NewNode("Lost");
    int iRefused = 0;
    int iAccepted = 0;
    // 2000 requests are more than the frame memory holds, so some must be refused. The first entry
    // gets its own node, and the rest share another.
    for (int i = 0; i < 2000; ++i)
        if (Submit(RenderList_Default_Opaque, i == 0 ? pKept : pLost, false))
            ++iAccepted;
        else
            ++iRefused;
    EXPECT_GT(iRefused, 0);
    EXPECT_EQ(m_pWindow->AppendEntry(OV_DISPLAY_LIST_COUNT, OvAllocateDisplayListEntry()), 0);
    EndFrame();
    m_pWindow->ExecuteViews();
    EXPECT_EQ(pKept->m_iDraws, 1);
    // The first accepted entry belongs to the kept node, so the shared node is drawn once for each
    // of the others.
    EXPECT_EQ(pLost->m_iDraws, iAccepted - 1);
    EXPECT_TRUE(m_Log.Filter({"node NoPass"}).empty());
    // The drawn bank's memory comes back at its reset.
    EndFrame();
    EndFrame();
    EXPECT_NE(OvAllocateDisplayListEntry(), nullptr);
}

TEST_F(OvDisplayListWindowTest, FrameMemoryIsSixteenByteAlignedAndZeroFilledAfterReset)
{
    void* p1 = m_Services.AllocateFrameMemory(0, 3);
    auto* p2 = static_cast<unsigned char*>(m_Services.AllocateFrameMemory(0, 40));
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p1) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p2) % 16, 0u);
    // Three bytes are followed by 13 of padding up to the 16-byte boundary, and then 40 more, so
    // the counter reads 56. The padding is charged when the next block is taken, not after the
    // last one.
    EXPECT_EQ(m_Services.GetBytesRequested(0), 3u + 13u + 40u);
    // This byte lies at offset 16 + 39 = 55 of the bank, inside the 64 bytes taken after the
    // reset, so the zero check would find it if the reset did not clear it.
    p2[39] = 0xAB;
    m_Services.ResetBank(0);
    auto* p3 = static_cast<unsigned char*>(m_Services.AllocateFrameMemory(0, 64));
    // After a reset the bank is handed out again from its start.
    ASSERT_EQ(p3, p1);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(p3[i], 0) << i;
    // Link records run out instead of overrunning.
    OvTestFrameServices small(4096, 2);
    EXPECT_NE(small.AllocateLinkRecord(0), nullptr);
    EXPECT_NE(small.AllocateLinkRecord(0), nullptr);
    EXPECT_EQ(small.AllocateLinkRecord(0), nullptr);
    EXPECT_NE(small.AllocateLinkRecord(1), nullptr);
}

// Entries borrow their node, material and resource until bank R is drawn; the
// window holds them so that a release in between cannot free them first.
TEST_F(OvDisplayListWindowTest, SubmittedObjectsOutliveTheirLastOwnerUntilTheBankIsDrawn)
{
    // The destructors report through these flags, which lets the test ask about the nodes without
    // touching freed memory.
    bool bNodeGone = false;
    bool bMaterialGone = false;
    auto* pNode = new OvTestDrawNode("Doomed");
    auto* pMaterial = new OvTestDrawNode("DoomedMaterial");
    pNode->m_pbDestroyed = &bNodeGone;
    pMaterial->m_pbDestroyed = &bMaterialGone;
    pNode->AddRef();
    pMaterial->AddRef();
    BeginPass(m_pWindow);
    // The entry is filled by hand because it needs a material as well as a node and a packet.
    OvDisplayListEntry* pEntry = OvAllocateDisplayListEntry();
    ASSERT_NE(pEntry, nullptr);
    pEntry->m_pNode = pNode;
    pEntry->m_pMaterial = pMaterial;
    pEntry->m_pPacket = &m_iPacket;
    // Appending is what takes the holds, so it has to come before the test releases its own
    // references.
    ASSERT_EQ(m_pWindow->AppendEntry(RenderList_Default_Opaque, pEntry), 1);
    OvNodeBase::Release(pNode);
    OvNodeBase::Release(pMaterial);
    EXPECT_FALSE(bNodeGone);
    EXPECT_FALSE(bMaterialGone);
    EndFrame();
    m_pWindow->ExecuteViews();
    EXPECT_EQ(Draws(), (Calls{"packet Doomed DoomedMaterial", "node Doomed"}));
    // The window's holds were the last ones, and drawing ended them.
    EXPECT_TRUE(bNodeGone);
    EXPECT_TRUE(bMaterialGone);
}

TEST_F(OvDisplayListWindowTest, AnUncountedNodeIsNeverDestroyedByTheWindowsHold)
{
    bool bGone = false;
    // The count starts at 0, goes to 1 while the entry waits and returns to 0 after drawing.
    // Dropping the hold must not destroy the node as an ordinary last release would, so the test
    // deletes it itself.
    auto* pNode = new OvTestDrawNode("Uncounted");   // nobody counts it
    pNode->m_pbDestroyed = &bGone;
    BeginPass(m_pWindow);
    Submit(RenderList_Default_Opaque, pNode);
    EXPECT_EQ(pNode->GetRefCount(), 1);
    EndFrame();
    m_pWindow->ExecuteViews();
    EXPECT_EQ(pNode->m_iDraws, 1);
    EXPECT_FALSE(bGone);
    EXPECT_EQ(pNode->GetRefCount(), 0);
    delete pNode;
}

TEST_F(OvDisplayListWindowTest, DiscardedPassesAndADestroyedWindowLetGoOfTheirHolds)
{
    OvTestDrawNode* pNode = NewNode("Held");
    BeginPass(m_pWindow);
    Submit(RenderList_Default_Opaque, pNode);
    m_pWindow->AppendSubmittedNode(pNode);
    // One reference is the test's, one belongs to the queued entry and one to the list of
    // submitted nodes. Discarding the bank gives back the last two.
    EXPECT_EQ(pNode->GetRefCount(), 3);
    EXPECT_EQ(m_pWindow->GetSubmittedNodeCount(0), 1u);
    EXPECT_EQ(m_pWindow->GetSubmittedNode(0, 0), pNode);
    // An index past the end gives null.
    EXPECT_EQ(m_pWindow->GetSubmittedNode(0, 1), nullptr);
    m_pWindow->DiscardPasses(0);
    EXPECT_EQ(m_pWindow->GetNewestPass(), nullptr);
    EXPECT_EQ(pNode->GetRefCount(), 1);
    EXPECT_EQ(m_pWindow->GetSubmittedNodeCount(0), 0u);

    OvTestDisplayWindow* pOther = new OvTestDisplayWindow("Other", &m_Log);
    pOther->AddRef();
    m_Services.m_pCurrentWindow = pOther;
    BeginPass(pOther);
    Submit(RenderList_Default_Opaque, pNode);
    pOther->SetForcedMaterial(pNode);
    pOther->AppendSubmittedNode(pNode);
    // The second window holds the node three times: for the entry, as the forced material and as a
    // submitted node. With the test's own reference that makes 4.
    EXPECT_EQ(pNode->GetRefCount(), 4);
    // The services must stop pointing to the second window before its last reference goes.
    m_Services.m_pCurrentWindow = m_pWindow;
    OvNodeBase::Release(pOther);
    EXPECT_EQ(pNode->GetRefCount(), 1);
}

TEST_F(OvDisplayListWindowTest, RenderJobPresentsAndTheFrameHookIsForwardedWhenAttached)
{
    m_Services.RunRenderJob();
    // With no display lists to draw, the job still resets the textures and logs nothing else.
    EXPECT_EQ(m_Log.m_Calls, (Calls{"resettextures"}));
    m_Services.ForwardFrameHook();   // nothing attached: nothing happens
    struct Hook : OvFrameHook
    {
        int m_iCalls = 0;
        void OnFrameHook() override { ++m_iCalls; }
    } hook;
    m_Services.SetFrameHook(&hook);
    m_Services.ForwardFrameHook();
    EXPECT_EQ(hook.m_iCalls, 1);
    // The hook is a local, so it is detached before it goes out of scope.
    m_Services.SetFrameHook(nullptr);
}
}  // namespace
