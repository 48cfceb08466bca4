// The prim manager: the pools' frame lifetime, the batch key of reservations,
// the state operations, commits, the limits of a block, the flush into the
// display lists, the window quad and the 2D material.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "render/OvTestFrameServices.h"
#include "OvPrimManagerTestFixture.h"
#include "render/OvPrimBatcher.h"
#include "render/OvResEntity.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
using Sections = std::vector<OvPrimSectionData*>;

// Compares raw bytes, so pfA must point to as many floats as the matrix holds. The match is exact:
// there is no tolerance, and 0.0 and -0.0 count as different.
bool SameMatrix(const float* pfA, const OvMatrix44& b)
{
    return std::memcmp(pfA, &b.m[0][0], sizeof(b.m)) == 0;
}

// Writes the fourth row and leaves the rest as the default constructor sets it. Translations sit
// in that row because points multiply from the left, which is why a world matrix comes before the
// view-projection in products below.
OvMatrix44 Translation(float fX, float fY, float fZ)
{
    OvMatrix44 m;
    m.m[3][0] = fX;
    m.m[3][1] = fY;
    m.m[3][2] = fZ;
    return m;
}
}  // namespace

// --- Lifetime ------------------------------------------------------------------------------

TEST_F(OvPrimTest, AnObjectTakenInFrameNIsFreeAfterTheEndOfFrameNPlus2AndASteadySceneAllocatesNothing)
{
    // Held by reference, so the counters read below are the live ones after each frame end.
    const OvPrimPool& rSections = m_pPrims->GetPool(OV_PRIM_POOL_SECTION);
    const OvPrimPool& rBlocks = m_pPrims->GetPool(OV_PRIM_POOL_UV1);
    // The arguments after the material are kind, indices, vertices, primitives and, where given,
    // the list (3 by default). List 3 needs one section from the pool, whereas a first reservation
    // in another list takes two.
    Submit(m_pDebug, 3, 3, 3, 1);
    EXPECT_EQ(rSections.m_uiInUse, 1u);
    EXPECT_EQ(rBlocks.m_uiInUse, 1u);
    // Frame N ends, then N+1: still held for the frame that draws it.
    for (int iFrame = 0; iFrame < 2; ++iFrame)
    {
        // Frame ends are driven directly, without a flush, so nothing but the count of ends
        // decides when the pools take their objects back.
        m_pApp->EndFrameManagers();
        EXPECT_EQ(rSections.CountFree(), 0u) << iFrame;
        EXPECT_EQ(rBlocks.m_uiInUse, 1u) << iFrame;
    }
    m_pApp->EndFrameManagers();   // the end of frame N+2
    EXPECT_EQ(rSections.CountFree(), 1u);
    EXPECT_EQ(rSections.m_uiInUse, 0u);
    EXPECT_EQ(rBlocks.m_uiInUse, 0u);

    // Two materials on two lists, so each frame needs more than one section. RunFrame calls
    // ResetBatches before this runs, so the unflushed section from above is not carried into these
    // frames.
    auto scene = [this] {
        Submit(m_pDebug, 3, 6, 4, 2);
        Submit(m_pText, 1, 2, 2, 1, 10);
    };
    // Three frames fill the pools: what frame 1 takes comes back at the end of frame 3, so frame 4
    // can reuse it and three sets of objects circulate.
    for (int i = 0; i < 3; ++i)
        RunFrame(scene);
    // m_uiAllocated counts what a pool has created, in use or free. Unlike m_uiInUse it must stand
    // still once the scene is steady.
    uint32_t auiAllocated[OV_PRIM_POOL_COUNT];
    for (uint32_t p = 0; p < OV_PRIM_POOL_COUNT; ++p)
        auiAllocated[p] = m_pPrims->GetPool(p).m_uiAllocated;
    // Ten frames go several times round the three-frame cycle, so a pool that lost an object per
    // frame would show a higher count.
    for (int i = 0; i < 10; ++i)
        RunFrame(scene);
    for (uint32_t p = 0; p < OV_PRIM_POOL_COUNT; ++p)
        EXPECT_EQ(m_pPrims->GetPool(p).m_uiAllocated, auiAllocated[p]) << "pool " << p;
    // No operation takes from the first three pools.
    for (uint32_t p : {0u, 1u, 2u})
        EXPECT_EQ(m_pPrims->GetPool(p).m_uiAllocated, 0u);
}

// --- The batch key -------------------------------------------------------------------------

TEST_F(OvPrimTest, ReservationsJoinSectionsAndPacketsByTheBatchKey)
{
    OvDefMaterialNode* pOther = NamedMaterial("Other");
    // One row of the table: submit makes the reservations on emptied batches, then check receives
    // the queued sections in queue order.
    struct Case
    {
        const char* pcWhat;
        std::function<void()> submit;
        std::function<void(const Sections&)> check;
    };
    const Case cases[] = {
        {"two triangle lists share a packet",
         [&] {
             // The packet's counts add up: 1 + 2 primitives make 3, and 3 + 4 vertices put the
             // exclusive vertex end at 7. Lists can be joined because each primitive has its own
             // indices.
             Submit(m_pDebug, 3, 3, 3, 1);
             Submit(m_pDebug, 3, 6, 4, 2);
         },
         [&](const Sections& s) {
             // An ASSERT in a lambda leaves just that lambda. It guards the indexing below, and
             // the loop still goes on to the next case.
             ASSERT_EQ(s.size(), 1u);
             ASSERT_EQ(Packets(s[0]).size(), 1u);
             EXPECT_EQ(Packets(s[0])[0]->m_Record.m_uiPrimitiveCount, 3u);
             EXPECT_EQ(Packets(s[0])[0]->m_uiVertexEnd, 7u);
             EXPECT_EQ(s[0]->m_pBlock->m_uiVerticesUsed, 7u);
         }},
        {"line strips never join",
         [&] {
             // Same material, list and transform, so the kind alone keeps them apart. In one
             // packet, the last point of the first strip would be connected to the first point of
             // the second.
             Submit(m_pDebug, 2, 3, 3, 2);
             Submit(m_pDebug, 2, 3, 3, 2);
         },
         [&](const Sections& s) {
             ASSERT_EQ(s.size(), 1u);
             EXPECT_EQ(Packets(s[0]).size(), 2u);
         }},
        {"triangle strips never join",
         [&] {
             // As with line strips, running two triangle strips together would create triangles
             // from the end of one and the start of the other.
             Submit(m_pDebug, 4, 4, 4, 2);
             Submit(m_pDebug, 4, 4, 4, 2);
         },
         [&](const Sections& s) {
             ASSERT_EQ(s.size(), 1u);
             EXPECT_EQ(Packets(s[0]).size(), 2u);
         }},
        {"a list-code change shares the block",
         [&] {
             // A section carries one list code, so the change needs a new section, but the vertex
             // format is the same and the block still has room.
             Submit(m_pDebug, 3, 3, 3, 1, 3);
             Submit(m_pDebug, 3, 3, 3, 1, 10);
         },
         [&](const Sections& s) {
             ASSERT_EQ(s.size(), 2u);
             EXPECT_EQ(s[0]->GetListCode(), 3u);
             EXPECT_EQ(s[1]->GetListCode(), 10u);
             EXPECT_EQ(s[0]->m_pBlock, s[1]->m_pBlock);
             // The second packet continues where the first stopped: vertex 3 and index 3, since
             // both sections write into the same streams.
             EXPECT_EQ(Packets(s[1])[0]->m_Record.m_uiFirstVertex, Packets(s[0])[0]->m_uiVertexEnd);
             EXPECT_EQ(Packets(s[1])[0]->m_Record.m_uiFirstIndex, 3u);
         }},
        {"a material change opens a section in the one-UV format",
         [&] {
             Submit(m_pDebug, 3, 3, 3, 1);
             Submit(pOther, 3, 3, 3, 1);
         },
         [&](const Sections& s) {
             ASSERT_EQ(s.size(), 2u);
             EXPECT_EQ(Packets(s[1])[0]->GetMaterial(), pOther);
         }},
        {"a material change opens a packet in the 2-UV format",
         [&] {
             OvPrimHandle h;
             // The two-UV reservations are committed without being filled, because the check looks
             // at sections and packets and not at the stream contents.
             ASSERT_TRUE(m_pPrims->AddPrims2UV(m_pDebug, 3, 3, 3, &h, 3));
             m_pPrims->CommitPrims(h, 3, 1, -1);
             ASSERT_TRUE(m_pPrims->AddPrims2UV(pOther, 3, 3, 3, &h, 3));
             m_pPrims->CommitPrims(h, 3, 1, -1);
         },
         [&](const Sections& s) {
             // Here the material belongs to the packet and not to the section's key, so one
             // section holds both materials.
             ASSERT_EQ(s.size(), 1u);
             ASSERT_EQ(Packets(s[0]).size(), 2u);
             EXPECT_EQ(Packets(s[0])[1]->GetMaterial(), pOther);
         }},
        {"a reservation that does not fit takes a fresh block",
         [&] {
             Submit(m_pDebug, 3, 3, 3, 1);
             // The indices alone would come to 2998, but two more are counted as spare, and a
             // total of 3000 is already too much for a block in use.
             Submit(m_pDebug, 3, 2995, 3, 1);   // 2995 + 3 + 2 reaches 3000
         },
         [&](const Sections& s) {
             ASSERT_EQ(s.size(), 2u);
             EXPECT_NE(s[0]->m_pBlock, s[1]->m_pBlock);
             // A section refers to one block, so a new block also means a new section, and its
             // index count starts again at 0.
             EXPECT_EQ(Packets(s[1])[0]->m_Record.m_uiFirstIndex, 0u);
         }},
        {"vertices that do not fit take a fresh block",
         [&] {
             Submit(m_pDebug, 3, 3, 3, 1);
             // Vertices have no spare of two: 2997 + 3 is 3000 and does not fit. The indices come
             // to just 6, so the vertex limit is what decides.
             Submit(m_pDebug, 3, 3, 2997, 1);   // 2997 + 3 reaches 3000
         },
         [&](const Sections& s) {
             ASSERT_EQ(s.size(), 2u);
             EXPECT_NE(s[0]->m_pBlock, s[1]->m_pBlock);
         }},
        {"the first reservation of a frame in list 10 leaves the default section unqueued",
         [&] { Submit(m_pDebug, 1, 2, 2, 1, 10); },
         [&](const Sections& s) {
             ASSERT_EQ(s.size(), 1u);
             EXPECT_EQ(s[0]->GetListCode(), 10u);
             // Two sections were taken but one is queued: the default one received no packet. The
             // difference is used because sections from earlier cases are still held, as no frame
             // ends between cases.
             EXPECT_EQ(m_pPrims->GetPool(OV_PRIM_POOL_SECTION).m_uiInUse - m_uiSectionsBefore, 2u);
         }},
    };
    // The cases share one prim manager, so the batches are reset before each. The section count is
    // taken after the reset and before the submission, and kept in a fixture member that the check
    // lambdas can read.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcWhat);
        m_pPrims->ResetBatches();
        m_uiSectionsBefore = m_pPrims->GetPool(OV_PRIM_POOL_SECTION).m_uiInUse;
        c.submit();
        c.check(Queue());
    }
}

TEST_F(OvPrimTest, AnotherFormatUnderTheSameListCodeOpensItsOwnSection)
{
    // Material, kind and list are the same in both reservations; just the number of UV sets
    // differs. A block's streams have one format, so the second needs its own block as well.
    Submit(m_pDebug, 3, 3, 3, 1);
    OvPrimHandle h;
    ASSERT_TRUE(m_pPrims->AddPrims2UV(m_pDebug, 3, 3, 3, &h, 3));
    m_pPrims->CommitPrims(h, 3, 1, -1);
    const Sections s = Queue();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_NE(s[0]->m_pBlock, s[1]->m_pBlock);
    EXPECT_EQ(s[1]->m_pBlock->GetUvSetCount(), 2u);
    EXPECT_EQ(h.m_pBlock, s[1]->m_pBlock);
}

// --- State ---------------------------------------------------------------------------------

TEST_F(OvPrimTest, StateChangesCloseTheSectionAndPacketsCarryACopyOfTheClip)
{
    // This section keeps the transform that was current when it was submitted; the later
    // SetTransform must not reach back into it.
    Submit(m_pDebug, 3, 3, 3, 1);
    m_pPrims->SetTransform(Translation(1, 2, 3));
    Submit(m_pDebug, 3, 3, 3, 1);
    Sections s = Queue();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0]->m_World.m[3][0], 0.0f);
    EXPECT_EQ(s[1]->m_World.m[3][1], 2.0f);

    // No clip set: clearing it keeps the section.
    m_pPrims->SetClipRect(nullptr);
    // Joins the section opened under the translation, so the queue stays at two.
    Submit(m_pDebug, 3, 3, 3, 1);
    EXPECT_EQ(Queue().size(), 2u);

    OvRECT rect{1.0f, 2.0f, 30.0f, 40.0f};
    m_pPrims->SetClipRect(&rect);
    Submit(m_pDebug, 3, 3, 3, 1);
    s = Queue();
    ASSERT_EQ(s.size(), 3u);
    const OvRECT* pClip = Packets(s[2])[0]->m_pClip;
    ASSERT_NE(pClip, nullptr);
    // The packet is drawn at the flush, when the caller's rectangle may be gone, so it must point
    // to a copy and not to the caller's variable.
    EXPECT_NE(pClip, &rect);
    EXPECT_EQ(std::memcmp(pClip, &rect, sizeof(rect)), 0);
    // With a clip set, clearing it does close the section.
    m_pPrims->SetClipRect(nullptr);
    Submit(m_pDebug, 3, 3, 3, 1);
    s = Queue();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(Packets(s[3])[0]->m_pClip, nullptr);
}

// --- Commit ----------------------------------------------------------------------------------

TEST_F(OvPrimTest, AnAbandonedReservationIsHandedOutAgainAndMinusOneAdvancesByTheReservedCount)
{
    OvPrimHandle first;
    ASSERT_TRUE(m_pPrims->AddPrims(m_pDebug, 3, 6, 4, &first, 3));
    // Committing 0 primitives abandons the reservation: the block's used counts do not move, even
    // though a vertex count of 4 is passed.
    m_pPrims->CommitPrims(first, 4, 0, -1);
    OvPrimHandle second;
    ASSERT_TRUE(m_pPrims->AddPrims(m_pDebug, 3, 6, 4, &second, 3));
    EXPECT_EQ(second.m_uiFirstVertex, first.m_uiFirstVertex);
    EXPECT_EQ(second.m_uiFirstIndex, first.m_uiFirstIndex);
    // One of the six reserved indices is written. The -1 in the commit still advances the index
    // count by the reserved 6, so the next reservation would start after all of them.
    second.GetIndices()[0] = second.m_uiFirstVertex;   // fewer written than reserved
    m_pPrims->CommitPrims(second, 4, 1, -1);
    EXPECT_EQ(second.m_pBlock->m_uiIndicesUsed, 6u);
    EXPECT_EQ(second.m_pBlock->m_uiVerticesUsed, 4u);
}

// --- Limits ----------------------------------------------------------------------------------

TEST_F(OvPrimTest, AnEmptyBlockTakesWhatItsStreamsHoldAndALargerReservationIsRefused)
{
    // 500 quads of a strip: 2998 indices and vertices written wholly inside the block.
    OvPrimHandle handle = Submit(m_pDebug, 4, 2998, 2998, 2996);
    // A strip of 2998 indices has 2998 - 2 = 2996 primitives. With the spare two this reaches
    // 3000, which a block already in use would refuse; an empty one takes it.
    ASSERT_TRUE(handle.IsValid());
    EXPECT_EQ(handle.m_uiFirstVertex, 0u);
    EXPECT_EQ(handle.m_pBlock->m_uiVerticesUsed, 2998u);

    // Drops the full block, so the refusals below are decided by the request's size and not by
    // what is already used. The counters are read after this to give a stable baseline.
    m_pPrims->ResetBatches();
    uint32_t auiAllocated[OV_PRIM_POOL_COUNT];
    uint32_t auiInUse[OV_PRIM_POOL_COUNT];
    for (uint32_t p = 0; p < OV_PRIM_POOL_COUNT; ++p)
    {
        auiAllocated[p] = m_pPrims->GetPool(p).m_uiAllocated;
        auiInUse[p] = m_pPrims->GetPool(p).m_uiInUse;
    }
    // Each pair is indices, then vertices, with one of them a single step above 3000. AddPrims is
    // called directly because Submit expects success.
    for (const auto& counts : {std::pair<uint32_t, uint32_t>{3001, 3}, {3, 3001}})
    {
        OvPrimHandle refused;
        // A value other than zero, so the check below proves that a refusal clears the caller's
        // handle instead of leaving it untouched.
        refused.m_uiFirstVertex = 7;
        EXPECT_FALSE(m_pPrims->AddPrims(m_pDebug, 3, counts.first, counts.second, &refused, 3));
        EXPECT_FALSE(refused.IsValid());
        EXPECT_EQ(refused.m_pEntity, nullptr);
        EXPECT_EQ(refused.m_uiFirstVertex, 0u);
        EXPECT_EQ(refused.m_uiReservedIndexCount, 0u);
    }
    EXPECT_TRUE(Queue().empty());
    // A refusal must be decided before anything is taken from a pool, so neither count may change.
    for (uint32_t p = 0; p < OV_PRIM_POOL_COUNT; ++p)
    {
        EXPECT_EQ(m_pPrims->GetPool(p).m_uiAllocated, auiAllocated[p]) << p;
        EXPECT_EQ(m_pPrims->GetPool(p).m_uiInUse, auiInUse[p]) << p;
    }
}

// --- Flush -----------------------------------------------------------------------------------

TEST_F(OvPrimTest, EachSectionBecomesAnEntryOfItsQueueWithItsOwnMatrices)
{
    // These flags make the flush add copies of the entry to queues 1 and 33. The second material
    // is left without them, so each of those queues ends up with one entry.
    m_pDebug->m_BasicState_m_uiState1 |= OV_MS1_BLOOM | OV_MS1_GLOW;
    OvDefMaterialNode* pPlain = NamedMaterial("Plain");
    m_pPrims->SetTransform(Translation(5, 0, 0));
    Submit(m_pDebug, 3, 3, 3, 1, 3);
    m_pPrims->SetTransform(Translation(0, 7, 0));
    Submit(pPlain, 3, 3, 3, 1, 10);
    // Collected before the flush empties the queue. The pointers stay usable afterwards because
    // the pools take sections back at frame ends, not at the flush.
    const Sections sections = Queue();
    ASSERT_EQ(sections.size(), 2u);
    OvResEntity* pResource = sections[0]->m_pBlock->GetResource();
    // The flush's own uploads are measured as a difference from this count.
    const uint32_t uiUploads = pResource->m_uiUploadCount;
    m_pPrims->CloseBatchesAndFlush();

    EXPECT_EQ(m_pPrims->GetQueueHead(), nullptr);
    // One section's block is shared by both sections: sent once.
    EXPECT_EQ(pResource->m_uiUploadCount, uiUploads + 1);
    const auto inThree = Entries(3);
    const auto inTen = Entries(10);
    ASSERT_EQ(inThree.size(), 1u);
    ASSERT_EQ(inTen.size(), 1u);
    EXPECT_EQ(Entries(1).size(), 1u);    // bloom copy
    EXPECT_EQ(Entries(33).size(), 1u);   // glow copy
    EXPECT_EQ(Entries(24).size(), 0u);
    // The entry points into the section itself, so the section has to outlive the flush until the
    // frame has been drawn; the pools' delayed release provides that.
    EXPECT_EQ(inThree[0]->m_pPacket, &sections[0]->m_Header);
    EXPECT_EQ(inThree[0]->m_pResource, pResource);

    // No camera: the view-projection is the identity, so registers 1-4 and 5-8
    // both hold the section's world.
    const OvMatrix44* apWorlds[2] = {&sections[0]->m_World, &sections[1]->m_World};
    const OvDisplayListEntry* apEntries[2] = {inThree[0], inTen[0]};
    for (int i = 0; i < 2; ++i)
    {
        // Eight registers of four floats hold two matrices: the first 16 floats are world times
        // view-projection, and the 16 from offset 16 are the world alone.
        const FrameLinkRecord* pBlock = apEntries[i]->m_VertexConstants.m_pHead;
        ASSERT_NE(pBlock, nullptr);
        EXPECT_EQ(pBlock->m_uiFirstRegister, 1u);
        EXPECT_EQ(pBlock->m_uiRegisterCount, 8u);
        EXPECT_TRUE(SameMatrix(pBlock->m_pfData, *apWorlds[i]));
        EXPECT_TRUE(SameMatrix(pBlock->m_pfData + 16, *apWorlds[i]));
        const FrameLinkRecord* pColour = apEntries[i]->m_Constants.m_pHead;
        ASSERT_NE(pColour, nullptr);
        EXPECT_EQ(pColour->m_uiFirstRegister, 3u);
        EXPECT_EQ(std::vector<float>(pColour->m_pfData, pColour->m_pfData + 4),
                  (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
    }
    // The shared instance state holds the last section's.
    const OvRenderInstanceState& rShared = m_pPrims->GetInstanceState(m_Services.GetUpdateBank());
    ASSERT_NE(rShared.m_Vertex.m_pHead, nullptr);
    EXPECT_EQ(rShared.m_Vertex.m_pHead->m_uiRegisterCount, 8u);
    EXPECT_TRUE(SameMatrix(rShared.m_Vertex.m_pHead->m_pfData + 16, sections[1]->m_World));
    // Both sections write this one shared record, so after the flush it holds just the second
    // section's matrices. That is why each entry also carries its own copy in m_VertexConstants.
    EXPECT_EQ(inTen[0]->m_pRecordVertex, &rShared.m_Vertex);
}

TEST_F(OvPrimTest, ResetBatchesForgetsTheQueueAndAnExhaustedAllocatorStopsTheFlush)
{
    Submit(m_pDebug, 3, 3, 3, 1);
    m_pPrims->ResetBatches();
    m_pPrims->CloseBatchesAndFlush();
    EXPECT_TRUE(Entries(3).empty());

    // Room for the pass only: the flush stops at the first entry, keeping the queue.
    OvTestFrameServices tiny(sizeof(WindowRenderPass) + 64);
    tiny.m_pCurrentWindow = m_pWindow;
    // The small allocator is installed for the whole process, so the fixture's services must be
    // put back before this local object goes out of scope.
    OvSetRenderFrameServices(&tiny);
    ASSERT_NE(m_pWindow->BeginRenderPass(7, 0, 1.0f, 0, 0), nullptr);
    Submit(m_pDebug, 3, 3, 3, 1, 3);
    Submit(m_pDebug, 3, 3, 3, 1, 10);
    // Two sections are queued, and the head must still be the first one afterwards: the section
    // whose entry could not be allocated is not dropped.
    OvPrimSectionData* pFirst = m_pPrims->GetQueueHead();
    m_pPrims->CloseBatchesAndFlush();
    EXPECT_EQ(m_pPrims->GetQueueHead(), pFirst);
    EXPECT_TRUE(Entries(3).empty());
    // The pass was begun with the small services, so it is discarded while they still exist and
    // before the fixture's are restored.
    m_pWindow->DiscardPasses(tiny.GetUpdateBank());
    OvSetRenderFrameServices(&m_Services);
}

// --- The window quad and the 2D material -------------------------------------------------------

TEST_F(OvPrimTest, TheWindowQuadCoversTheVirtualScreenWithTheTextMaterialsFlatUv)
{
    const uint32_t uiGreen = 0xFF00FF00u;
    m_pPrims->DrawWindowQuad(&uiGreen, nullptr, 10);
    const Sections s = Queue();
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(Packets(s[0]).size(), 1u);
    const OvPrimPacket* pPacket = Packets(s[0])[0];
    EXPECT_EQ(pPacket->GetMaterial(), m_pText);
    EXPECT_EQ(pPacket->m_Record.m_uiPrimitiveCount, 2u);
    OvResEntity* pResource = s[0]->m_pBlock->GetResource();
    // The streams are read from the start because the quad is the first thing in its block: its
    // vertices are 0 to 3.
    const auto* pPositions = reinterpret_cast<const OvVector3*>(pResource->m_aStreams[OV_STREAMS_POSITION][0].data());
    const auto* pfUvs = reinterpret_cast<const float*>(pResource->m_aStreams[OV_STREAMS_TEXCOORD][0].data());
    const auto* puiColours = reinterpret_cast<const uint32_t*>(pResource->m_aStreams[OV_STREAMS_COLOUR][0].data());
    // The corners run around the rectangle from the top left with y downwards, over a virtual
    // screen of 1000 x 1000.
    const float afCorners[4][2] = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(pPositions[i].x, afCorners[i][0]) << i;
        EXPECT_EQ(pPositions[i].y, afCorners[i][1]) << i;
        // All four corners share one texture coordinate, so the texture is constant over the quad
        // and the vertex colour decides the result.
        EXPECT_EQ(pfUvs[2 * i], OV_PRIM_FLAT_U);
        EXPECT_EQ(pfUvs[2 * i + 1], OV_PRIM_FLAT_V);
        EXPECT_EQ(puiColours[i], uiGreen);
    }
}

TEST_F(OvPrimTest, TheWindowQuadIsMappedOntoTheWindowWhateverTheTransformAndCamera)
{
    OvCameraManager cameras;
    OvNodeBase* pSavedCameras = OvCameraManager::s_pInstance;
    // The global camera manager is replaced by a local one for this test; both it and the camera
    // are detached again at the end, before they go out of scope.
    OvCameraManager::s_pInstance = &cameras;
    OvSgCameraNode camera;
    // The camera lives on the stack, so the test keeps a reference of its own; a matched AddRef
    // and Release elsewhere then cannot bring the count to zero.
    camera.AddRef();
    // Arbitrary values that make the view-projection differ from the identity, so a quad that went
    // through the camera would be noticed.
    camera.m_ViewProjection.m[0][0] = 3.0f;
    camera.m_ViewProjection.m[3][2] = 7.0f;
    cameras.SetActiveCamera(&camera);

    const OvMatrix44 placement = Translation(5, 6, 7);
    m_pPrims->SetTransform(placement);
    const uint32_t uiGreen = 0xFF00FF00u;
    m_pPrims->DrawWindowQuad(&uiGreen, nullptr, 10);
    // What follows goes through the transform and the camera again.
    Submit(m_pDebug, OV_PRIM_TRIANGLE_LIST, 3, 3, 1, 3);
    const Sections s = Queue();
    ASSERT_EQ(s.size(), 2u);
    // The screen flag belongs to the section, so the quad and the triangle cannot share one.
    EXPECT_TRUE(s[0]->m_bScreen);
    EXPECT_FALSE(s[1]->m_bScreen);
    // DrawWindowQuad must leave the manager as it found it: screen space is off again and the
    // caller's transform is unchanged.
    EXPECT_FALSE(m_pPrims->IsScreenSpace());
    EXPECT_TRUE(SameMatrix(&m_pPrims->GetTransform()->m[0][0], placement));
    m_pPrims->CloseBatchesAndFlush();

    const auto quad = Entries(10);
    const auto triangle = Entries(3);
    ASSERT_EQ(quad.size(), 1u);
    ASSERT_EQ(triangle.size(), 1u);
    // (0, 0) to (1000, 1000), y down, onto clip space -1..1 as the camera's
    // projections give it (the top at clip y -1; the draw turns every 3D clip
    // matrix to OpenGL's y).
    const OvMatrix44 screen = OvPrimManager::ScreenMapping(1000.0f, 1000.0f);
    // The mapping is 2 * x / 1000 - 1, and the same for y: 0 gives -1 and 1000 gives 1.
    EXPECT_EQ(TransformPoint(OvVector3(0, 0, 0), screen).x, -1.0f);
    EXPECT_EQ(TransformPoint(OvVector3(0, 0, 0), screen).y, -1.0f);
    EXPECT_EQ(TransformPoint(OvVector3(1000, 1000, 0), screen).x, 1.0f);
    EXPECT_EQ(TransformPoint(OvVector3(1000, 1000, 0), screen).y, 1.0f);
    // The quad's first matrix is the screen mapping alone, with neither the placement nor the
    // camera in it; the triangle's is their product, world first.
    EXPECT_TRUE(SameMatrix(quad[0]->m_VertexConstants.m_pHead->m_pfData, screen));
    EXPECT_TRUE(SameMatrix(triangle[0]->m_VertexConstants.m_pHead->m_pfData, placement * camera.m_ViewProjection));

    cameras.SetActiveCamera(nullptr);
    OvCameraManager::s_pInstance = pSavedCameras;
}

TEST_F(OvPrimTest, The2DMaterialResetsToItsStateWordsAndEachIndexedCallTakesItsOwnMaterial)
{
    uint32_t* puiState = m_pPrims->GetTex2DState();
    ASSERT_NE(puiState, nullptr);
    // The state words and the stage list are altered first, so that the reset has something to
    // undo.
    puiState[0] = 0;
    puiState[1] = 0;
    OvDefMaterialNode* p2D = m_pPrims->GetTex2DMaterial();
    p2D->AddStage();
    m_pPrims->ResetTex2DMaterial();
    EXPECT_EQ(puiState[0], OV_PRIM_TEX2D_STATE);
    EXPECT_EQ(puiState[1], OV_PRIM_TEX2D_STATE1);
    EXPECT_EQ(p2D->GetStageCount(), 0u);
    OvNodeBase::Release(p2D);

    const OvVector3 aPositions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const uint32_t auiColours[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    const uint16_t auiIndices[3] = {0, 1, 2};
    ASSERT_TRUE(m_pPrims->AddIndexedPrimsTex2D(3, aPositions, auiColours, auiIndices, 3, 3, 1, 10));
    // Changes the manager's 2D state between two otherwise equal calls. The first call's packet
    // must not see it.
    puiState[0] |= OV_MS_ALPHA_BLEND;
    ASSERT_TRUE(m_pPrims->AddIndexedPrimsTex2D(3, aPositions, auiColours, auiIndices, 3, 3, 1, 10));
    // Reset before the checks: if the packets pointed at the manager's own material, both would
    // now show the default state and the blend flag would be lost.
    m_pPrims->ResetTex2DMaterial();
    const Sections s = Queue();
    ASSERT_EQ(s.size(), 2u);
    auto* pA = dynamic_cast<OvDefMaterialNode*>(Packets(s[0])[0]->GetMaterial());
    auto* pB = dynamic_cast<OvDefMaterialNode*>(Packets(s[1])[0]->GetMaterial());
    ASSERT_NE(pA, nullptr);
    ASSERT_NE(pB, nullptr);
    EXPECT_NE(pA, pB);
    EXPECT_EQ(pA->m_BasicState_m_uiState, OV_PRIM_TEX2D_STATE);
    EXPECT_EQ(pB->m_BasicState_m_uiState, OV_PRIM_TEX2D_STATE | OV_MS_ALPHA_BLEND);
    // The second call's indices are absolute in the block.
    const auto* puiOut =
        reinterpret_cast<const uint16_t*>(s[1]->m_pBlock->GetResource()->m_aStreams[OV_STREAMS_INDEX][0].data());
    // The first call used vertices 0 to 2 and indices 0 to 2, so the second call's local 0, 1, 2
    // are stored from index 3 on as 3, 4, 5.
    EXPECT_EQ(puiOut[3], 3u);
    EXPECT_EQ(puiOut[5], 5u);
}

// --- Installation ------------------------------------------------------------------------------

TEST_F(OvPrimTest, OpeningInstallsTheWindowHooksAndThePortalBatcher)
{
    EXPECT_NE(OvGetPrimBatchHooks(), nullptr);
    OvPrimBatcher* pBatcher = OvGetPrimBatcher();
    OvPrimVertex* pVertices = nullptr;
    uint16_t* puiIndices = nullptr;
    // Starts at 99 so that the 0 expected below shows the call really wrote the base vertex.
    uint32_t uiBase = 99;
    // The batcher finds the material by name and takes the vertex count before the index count,
    // the reverse of the manager's AddPrims.
    ASSERT_EQ(pBatcher->AddPrims("Ov_Material_Debug_3D", 3, 4, 6, &pVertices, &puiIndices, &uiBase, 30), 1);
    EXPECT_EQ(uiBase, 0u);
    for (int i = 0; i < 4; ++i)
    {
        pVertices[i].m_afPosition[0] = float(i);
        pVertices[i].m_Colour = OvRGBA(255, 0, 0, 255);
    }
    for (int i = 0; i < 6; ++i)
        puiIndices[i] = uint16_t(i % 4);
    // Must follow the writes: the caller fills whole OvPrimVertex records, while the block keeps
    // positions, colours and UVs in separate streams, where the colour is read back below.
    pBatcher->Commit(4, 2, -1);
    const Sections s = Queue();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0]->GetListCode(), 30u);
    EXPECT_EQ(Packets(s[0])[0]->GetMaterial(), m_pDebug);
    EXPECT_EQ(s[0]->m_pBlock->m_uiIndicesUsed, 6u);
    const auto* puiColours =
        reinterpret_cast<const uint32_t*>(s[0]->m_pBlock->GetResource()->m_aStreams[OV_STREAMS_COLOUR][0].data());
    // Opaque red given as separate channels is stored as one word with alpha in the top byte, then
    // red, green and blue.
    EXPECT_EQ(puiColours[3], 0xFFFF0000u);

    // The fixture's tear-down calls DeleteRuntimeData and Close again after this, so a second
    // Close has to be harmless.
    m_pPrims->Close();
    EXPECT_EQ(OvGetPrimBatchHooks(), nullptr);
    EXPECT_NE(OvGetPrimBatcher(), pBatcher);
}

TEST_F(OvPrimTest, SectionsUnderTheListGoAtItsHeadBeforeWhatWasSubmittedToIt)
{
    // An entry a node submitted to queue 25 during the frame, as a composite does
    // (it outlives the test: the tear-down still finds it linked).
    static OvDisplayListEntry composite;
    // A static keeps its links from an earlier run in the same process, so it is cleared before
    // being appended.
    composite = OvDisplayListEntry{};
    ASSERT_EQ(m_pWindow->AppendEntry(25, &composite), 1);
    OvDefMaterialNode* pPlain = NamedMaterial("Plain");
    Submit(pPlain, 3, 3, 3, 1, 25);
    m_pPrims->SetUnderList(true);
    Submit(m_pDebug, 3, 3, 3, 1, 25);
    m_pPrims->SetUnderList(false);
    // Goes to another queue with the rule switched off again, to show that the rule does not stick
    // to later sections.
    Submit(m_pDebug, 3, 3, 3, 1, 26);
    const Sections sections = Queue();
    ASSERT_EQ(sections.size(), 3u) << "switching the rule opens a section";
    EXPECT_FALSE(sections[0]->m_bUnderList);
    EXPECT_TRUE(sections[1]->m_bUnderList);
    m_pPrims->CloseBatchesAndFlush();

    const auto inPreDof = Entries(25);
    // The flush meets sections[0] first and appends it after the composite, then puts sections[1]
    // at the head, which gives the order checked here.
    ASSERT_EQ(inPreDof.size(), 3u);
    EXPECT_EQ(inPreDof[0]->m_pPacket, &sections[1]->m_Header) << "under the list: first";
    EXPECT_EQ(inPreDof[1], &composite);
    EXPECT_EQ(inPreDof[2]->m_pPacket, &sections[0]->m_Header) << "the others after, in flush order";
    const auto inDof = Entries(26);
    ASSERT_EQ(inDof.size(), 1u);
    EXPECT_EQ(inDof[0]->m_pPacket, &sections[2]->m_Header);
    WindowRenderPass* pPass = m_pWindow->GetNewestPass();
    ASSERT_NE(pPass, nullptr);
    // Inserting at the head must leave the tail alone, because a later append links its entry
    // behind the tail.
    EXPECT_EQ(pPass->m_apTails[25], inPreDof[2]) << "the tail stays the last entry";
}
