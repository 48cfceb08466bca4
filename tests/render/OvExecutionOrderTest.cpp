#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvRenderTestBackEnd.h"
#include "core/OvNodeBase.h"
#include "core/OvSgNode.h"
#include "render/OvDisplayList.h"
#include "render/OvDisplayListStandIns.h"
#include "render/OvEntityManager.h"
#include "render/OvRenderState.h"
#include "render/OvWindowDisplayLists.h"

namespace
{
using Calls = std::vector<std::string>;

class OvExecutionOrderTest : public OvDisplayListFixture
{
protected:
    void SetUp() override
    {
        OvDisplayListFixture::SetUp();
        m_pGlowNode = NewNode("Glow");
        m_pGlowAdd = NewNode("Ov_Material_Glow_Add");
        m_pGlowSub = NewNode("Ov_Material_Glow_Sub");
        OvDisplayListEffectsStandIn& rFx = OvGetDisplayListEffectsStandIn();
        rFx.m_pGlowNode = m_pGlowNode;
        rFx.m_pGlowAddMaterial = m_pGlowAdd;
        rFx.m_pGlowSubMaterial = m_pGlowSub;
        // The published fields are pointers into m_Shadow, so a test changes a setting by
        // assigning to m_Shadow before a frame, with no need to publish again.
        OvSetShadowManagerFields(&m_ShadowFields);
    }
    void TearDown() override
    {
        // The pointers lead into this fixture, which is destroyed after the test, so they are
        // withdrawn before anything else is torn down.
        OvSetShadowManagerFields(nullptr);
        OvResetDisplayListEffectsStandIn();
        OvDisplayListFixture::TearDown();
    }
    // The shadow manager's settings, as a live manager publishes them.
    struct ShadowSettings
    {
        uint32_t m_uiMaxShadowCasters = 10;
        uint32_t m_uiShadowSmoothingPasses = 0;
        uint32_t m_uiShadowMapSmoothingPasses = 0;
        uint32_t m_uiEnableShadowMapping = 0;
    } m_Shadow;
    // The pointers work both ways: the window reads its settings through them and also writes the
    // clamped caster count back, which the caster count test relies on.
    OvShadowManagerFields m_ShadowFields{&m_Shadow.m_uiMaxShadowCasters, &m_Shadow.m_uiShadowSmoothingPasses,
                                         &m_Shadow.m_uiShadowMapSmoothingPasses, &m_Shadow.m_uiEnableShadowMapping};
    // One entry with packet and node "q<index>" in queue q.
    OvTestDrawNode* SubmitQ(uint32_t q)
    {
        OvTestDrawNode* pNode = NewNode(("q" + std::to_string(q)).c_str());
        Submit(q, pNode);
        return pNode;
    }
    // Submits through fnSubmit into a new pass, ends the frame and draws it.
    template <class F>
    void Frame(F fnSubmit)
    {
        // Clearing the log first makes the expectations after a call cover that one frame only.
        // Submitting has to happen between BeginPass and EndFrame, and nothing is drawn until
        // ExecuteViews.
        m_Log.m_Calls.clear();
        BeginPass(m_pWindow);
        fnSubmit();
        EndFrame();
        m_pWindow->ExecuteViews();
    }
    void EmptyFrame()
    {
        // A frame without entries still executes the views. That is when textures left over from
        // an earlier frame are cleared, so this is more than a pause between two checks.
        Frame([] {});
    }

    OvTestDrawNode* m_pGlowNode = nullptr;
    OvTestDrawNode* m_pGlowAdd = nullptr;
    OvTestDrawNode* m_pGlowSub = nullptr;
};

TEST_F(OvExecutionOrderTest, EveryQueueAndEffectInTheFixedOrder)
{
    // The screen copy is made only for the default window and with a screen target at hand, so
    // both are supplied here to have the copy show up in the full order.
    m_Services.m_pDefaultWindow = m_pWindow;
    m_Log.m_pScreenTarget = NewNode("ScreenCopy");
    Frame([&] {
        // Submitting in rising index order, which differs from the expected drawing order, proves
        // that the order comes from the window and not from the submissions.
        for (uint32_t q = 0; q < OV_DISPLAY_LIST_COUNT; ++q)
            SubmitQ(q);
    });
    Calls expected;
    // Queues 12 to 21 are the ten projected shadow textures, RenderList_ToProjShadowTex0 to
    // RenderList_ToProjShadowTex9. They come first, before the queues that follow in the main
    // pass.
    for (uint32_t q = 12; q <= 21; ++q)
        expected.push_back("node q" + std::to_string(q));
    // Together with q12 to q21 these names cover indices 0 to 34 once each. The three entries
    // without a queue number are the colour mask reset right after the sky queue q22, the Glow
    // node drawn before q33's own node, and the screen copy between q31 and q24.
    for (const char* pc : {"node q30", "node q22", "colourmask", "node q0", "node q32", "node q2", "node q3",
                           "node q23", "node q34", "node Glow", "node q33", "node q1", "node q4", "node q5", "node q11",
                           "node q31", "copyscreen ScreenCopy", "node q24", "node q28", "node q25", "node q26",
                           "node q27", "node q6", "node q7", "node q8", "node q9", "node q10", "node q29"})
        expected.push_back(pc);
    EXPECT_EQ(m_Log.Filter({"node", "colourmask", "copyscreen"}), expected);

    // Each queue's packet comes right before its node, except the glow packet,
    // which is drawn twice around the glow texture.
    const Calls effects = m_Log.Filter({"startproj 0", "endproj 0", "beginexecute", "beginpass", "begin ", "end ",
                                        "endexecute", "beginquery", "composite", "fill", "resettextures"});
    // Only the first projected texture is let through the filter, to stand for all ten. The fill
    // after the bloom texture belongs to the screen copy, and the single query to the one entry in
    // the occlusion queue.
    EXPECT_EQ(effects, (Calls{"beginexecute", "beginpass", "startproj 0", "endproj 0", "begin glow", "end glow",
                              "composite glow", "begin bloom", "end bloom", "fill 8 ffffffff", "begin accum",
                              "end accum", "beginquery", "resettextures", "endexecute"}));
    // The space after the number matters: without it the filter for q1 would also match the
    // packets of q10 to q19.
    for (uint32_t q = 0; q < OV_DISPLAY_LIST_COUNT; ++q)
        EXPECT_EQ(m_Log.Filter({"packet q" + std::to_string(q) + " "}).size(), q == RenderList_Glow ? 2u : 1u) << q;
    // The pass bits are up only while their queue is drawn, whereas the armed bits and the two
    // byte flags below outlast the frame.
    EXPECT_EQ(m_pWindow->m_uiFlags & (OV_WINDOW_BLOOM_PASS | OV_WINDOW_GLOW_PASS | OV_WINDOW_ACCUMULATE_PASS), 0u);
    EXPECT_NE(m_pWindow->m_uiFlags & OV_WINDOW_BLOOM_ARMED, 0u);
    EXPECT_NE(m_pWindow->m_uiFlags & OV_WINDOW_ACCUMULATE_ARMED, 0u);
    EXPECT_EQ(m_pWindow->m_bBloomSources, 1u);
    EXPECT_EQ(m_pWindow->m_bAccumulated, 1u);
}

TEST_F(OvExecutionOrderTest, ShadowCasterCountIsClampedToTenAndBoundsTheProjectedQueues)
{
    // The count set before the frame, the count found in the settings afterwards, and the number
    // of textures drawn. With 12 the window writes 10 back and draws all ten; with 3 it draws
    // textures 0 to 2 and leaves 3 to 9 alone.
    struct Case
    {
        uint32_t m_uiMax;
        uint32_t m_uiReadBack;
        uint32_t m_uiDrawn;
    };
    for (const Case& c : {Case{12, 10, 10}, Case{10, 10, 10}, Case{3, 3, 3}, Case{0, 0, 0}})
    {
        m_Shadow.m_uiMaxShadowCasters = c.m_uiMax;
        std::vector<OvTestDrawNode*> nodes;
        Frame([&] {
            for (uint32_t q = RenderList_ToProjShadowTex0; q <= RenderList_ToProjShadowTex9; ++q)
                nodes.push_back(SubmitQ(q));
        });
        EXPECT_EQ(m_Shadow.m_uiMaxShadowCasters, c.m_uiReadBack) << c.m_uiMax;
        for (uint32_t i = 0; i < 10; ++i)
            EXPECT_EQ(nodes[i]->m_iDraws, i < c.m_uiDrawn ? 1 : 0) << c.m_uiMax << " texture " << i;
        // Counting the starts as well shows that a texture beyond the limit is not even opened,
        // beyond its node not being drawn.
        EXPECT_EQ(m_Log.Filter({"startproj"}).size(), c.m_uiDrawn) << c.m_uiMax;
        // Clear the drawn-before flags for the next case.
        m_Shadow.m_uiMaxShadowCasters = 10;
        EmptyFrame();
    }
}

TEST_F(OvExecutionOrderTest, ProjectedShadowTextureIsClearedOnceAfterItsQueueEmpties)
{
    // The pass count is the last number of the smooth call, so 2 here gives "smooth ProjTex 2".
    m_Shadow.m_uiShadowSmoothingPasses = 2;
    m_Log.m_pShadowMap = NewNode("ProjTex");
    Frame([&] { SubmitQ(RenderList_ToProjShadowTex0 + 1); });
    EXPECT_EQ(m_Log.Filter({"startproj", "endproj", "node q", "smooth", "screentarget"}),
              (Calls{"startproj 1", "node q13", "endproj 1", "screentarget 4 64", "smooth ProjTex 2"}));
    // The texture still holds last frame's shadow, so one more start and end with no node between
    // them empties it, and it is smoothed again. The frame after that finds nothing to clear and
    // leaves the texture untouched.
    EmptyFrame();
    EXPECT_EQ(m_Log.Filter({"startproj", "endproj", "node q", "smooth", "screentarget"}),
              (Calls{"startproj 1", "endproj 1", "screentarget 4 64", "smooth ProjTex 2"}));
    EmptyFrame();
    EXPECT_TRUE(m_Log.Filter({"startproj", "endproj", "smooth"}).empty());
}

TEST_F(OvExecutionOrderTest, GlowDrawsPacketTwiceNodeOnceAndRestoresTheForcedMaterial)
{
    OvTestDrawNode* pKeep = NewNode("Keep");
    m_pWindow->SetForcedMaterial(pKeep);
    // Counted after the window has taken the material, so the check below notices if the glow pass
    // drops the window's hold on it or adds a second one.
    const int32_t iKeepRefs = pKeep->GetRefCount();
    uint32_t uiFlagsInDraw = 0;
    Frame([&] {
        OvTestDrawNode* pNode = SubmitQ(RenderList_Glow);
        // The glow bit is down again once the frame is over, so it has to be read from inside the
        // draw.
        pNode->m_Draw = [&](OvDisplayListEntry*) { uiFlagsInDraw = m_pWindow->m_uiFlags; };
    });
    // The packet is drawn into the glow texture with the add material, without its node. After the
    // Glow node it is drawn again with the sub material, this time followed by its own node, and
    // then the texture is composited.
    EXPECT_EQ(m_Log.Filter({"begin glow", "end glow", "packet", "node", "composite"}),
              (Calls{"begin glow", "packet q33 Ov_Material_Glow_Add", "end glow", "node Glow",
                     "packet q33 Ov_Material_Glow_Sub", "node q33", "composite glow"}));
    EXPECT_NE(uiFlagsInDraw & OV_WINDOW_GLOW_PASS, 0u);
    EXPECT_EQ(m_pWindow->m_uiFlags & OV_WINDOW_GLOW_PASS, 0u);
    EXPECT_EQ(m_pWindow->GetForcedMaterial(), pKeep);
    EXPECT_EQ(pKeep->GetRefCount(), iKeepRefs);
    // Both glow materials are forced onto the window for a while, and a count of 1 shows that no
    // hold on either stays behind.
    EXPECT_EQ(m_pGlowAdd->GetRefCount(), 1);
    EXPECT_EQ(m_pGlowSub->GetRefCount(), 1);

    // Without a forced material the other lists draw with their entries' own.
    m_pWindow->SetForcedMaterial(nullptr);
    Frame([&] {
        OvDisplayListEntry* pEntry = Submit(RenderList_Default_Opaque, NewNode("Own"));
        pEntry->m_pMaterial = pKeep;
    });
    // The last word of a packet line is the material it was drawn with: a forced one if the window
    // has one, else the entry's own, or none.
    EXPECT_EQ(m_Log.Filter({"packet"}), (Calls{"packet Own Keep"}));
}

TEST_F(OvExecutionOrderTest, BloomSwitchedOffEmptiesTheQueueUnreadAndClearsTheSourcesFlag)
{
    OvGetDisplayListEffectsStandIn().m_uiEnableBloom = 0;
    // Raised beforehand so that the frame has something to clear.
    m_pWindow->m_bBloomSources = 1;
    // A value the flag does not take here, so a bloom node that was never drawn cannot pass for
    // one that saw 0.
    uint32_t uiSourcesSeen = 99;
    Frame([&] {
        SubmitQ(RenderList_Bloom);
        OvTestDrawNode* pBloom = NewNode("OvSgBloom");
        pBloom->m_Draw = [&](OvDisplayListEntry*) { uiSourcesSeen = m_pWindow->m_bBloomSources; };
        // This node is drawn after the bloom queue, so it sees the flag as that step left it.
        // Submitted with false, it logs no packet line.
        Submit(RenderList_PreDOF, pBloom, false);
    });
    EXPECT_EQ(m_Log.Filter({"node", "packet", "begin bloom"}), (Calls{"node OvSgBloom"}));
    EXPECT_EQ(uiSourcesSeen, 0u);
    EXPECT_EQ(m_pWindow->m_bBloomSources, 0u);

    // Switched on: drawn into the bloom texture with the bloom pass bit, armed.
    OvGetDisplayListEffectsStandIn().m_uiEnableBloom = 1;
    uint32_t uiFlagsInDraw = 0;
    Frame([&] {
        SubmitQ(RenderList_Bloom)->m_Draw = [&](OvDisplayListEntry*) { uiFlagsInDraw = m_pWindow->m_uiFlags; };
    });
    EXPECT_EQ(m_Log.Filter({"begin bloom", "end bloom", "node"}), (Calls{"begin bloom", "node q1", "end bloom"}));
    // Both bits have to be up during the draw, so the masked value is compared with the whole mask
    // instead of with zero.
    EXPECT_EQ(uiFlagsInDraw & (OV_WINDOW_BLOOM_PASS | OV_WINDOW_BLOOM_ARMED), OV_WINDOW_BLOOM_PASS | OV_WINDOW_BLOOM_ARMED);
    EXPECT_EQ(m_pWindow->m_bBloomSources, 1u);
}

TEST_F(OvExecutionOrderTest, AccumulateTextureIsClearedOnceWhenItsListEmpties)
{
    Frame([&] { SubmitQ(RenderList_Accumulate); });
    EXPECT_EQ(m_Log.Filter({"begin accum", "end accum", "clear accum", "node"}),
              (Calls{"begin accum", "node q24", "end accum"}));
    EmptyFrame();
    EXPECT_EQ(m_Log.Filter({"accum"}).size(), 0u);
    EXPECT_EQ(m_Log.Filter({"clear accum"}), (Calls{"clear accum"}));
    EmptyFrame();
    EXPECT_TRUE(m_Log.Filter({"clear accum"}).empty());

    // Accumulation switched off: the list is not drawn, a drawn texture cleared once.
    Frame([&] { SubmitQ(RenderList_Accumulate); });
    OvGetDisplayListEffectsStandIn().m_uiAccumulation = 0;
    // The entry is submitted although accumulation is off. The texture was drawn in the frame
    // before, so this frame clears it once and skips the queue.
    Frame([&] { SubmitQ(RenderList_Accumulate); });
    EXPECT_EQ(m_Log.Filter({"begin accum", "clear accum", "node"}), (Calls{"clear accum"}));
}

TEST_F(OvExecutionOrderTest, OcclusionEntriesReportEachCountAndIndexToEveryListener)
{
    OvTestDrawNode* pListenerA = NewNode("ListenerA");
    OvTestDrawNode* pListenerB = NewNode("ListenerB");
    m_pWindow->AddOcclusionListener(pListenerA);
    m_pWindow->AddOcclusionListener(pListenerB);
    Frame([&] {
        for (int i = 0; i < 3; ++i)
            SubmitQ(RenderList_OcclusionQuery);
    });
    // Each pair is the count and the entry's index in the queue, so three entries give indices 0,
    // 1 and 2, and both listeners get the same three pairs.
    const std::vector<std::pair<int, int>> expected = {{1000000, 0}, {1000000, 1}, {1000000, 2}};
    EXPECT_EQ(pListenerA->m_Passes, expected);
    EXPECT_EQ(pListenerB->m_Passes, expected);
    EXPECT_EQ(m_pWindow->m_uiLastOcclusionResult, 1000000u);
    // Each entry opens a query of its own around its packet and node; the three are not gathered
    // under one query.
    EXPECT_EQ(m_Log.Filter({"beginquery", "packet", "node"}),
              (Calls{"beginquery", "packet q29 none", "node q29", "beginquery", "packet q29 none", "node q29",
                     "beginquery", "packet q29 none", "node q29"}));

    // The base window answers 0; the entity manager's default-state bit 1 skips
    // the nodes' Draw.
    m_pWindow->m_uiMaxValue = 0;
    OvEntityManager entityManager;
    // The default render state is fetched only after the manager has been opened.
    ASSERT_EQ(entityManager.Open(), 1);
    OvGetDefaultRenderState()->m_uiFlags |= 0x2;
    m_pWindow->RemoveOcclusionListener(pListenerB);
    pListenerA->m_Passes.clear();
    Frame([&] { SubmitQ(RenderList_OcclusionQuery); });
    EXPECT_EQ(pListenerA->m_Passes, (std::vector<std::pair<int, int>>{{0, 0}}));
    // With the bit set the packet is still drawn inside the query and its count still reported;
    // only the node's own draw falls away.
    EXPECT_EQ(m_Log.Filter({"packet", "node"}), (Calls{"packet q29 none"}));
    // Still the three pairs of the first frame: a removed listener hears nothing of the second.
    EXPECT_EQ(pListenerB->m_Passes.size(), 3u);
    entityManager.Close();
    EmptyFrame();
    EXPECT_EQ(m_pWindow->m_uiLastOcclusionResult, 0u);
}

TEST_F(OvExecutionOrderTest, PooledWindowHoldsNothingAfterItsPass)
{
    m_pWindow->m_uiBaseFlags |= OV_WINDOW_BASE_POOLED;
    OvTestDrawNode* pParent = NewNode("Parent");
    OvTestDrawNode* pCamera = NewNode("PoolCamera");
    // The camera carries the pooled bit too. The window then lets go of it once and takes it off
    // its parent, not merely out of its own field.
    pCamera->m_uiBaseFlags |= OV_WINDOW_BASE_POOLED;
    pParent->AddChild(pCamera);
    // Confirms the starting state, as the check for no parent at the end would otherwise prove
    // nothing.
    ASSERT_EQ(pCamera->GetParent(), pParent);
    OvTestDisplayWindow::SetField(m_pWindow->m_pActiveCamera, pCamera);
    OvTestDisplayWindow::SetField(m_pWindow->m_pRenderTarget, NewNode("Target"));
    OvTestDisplayWindow::SetField(m_pWindow->m_pOneFrame, NewNode("OneFrame"));
    m_pWindow->m_Scenes.push_back(pParent);
    OvTestDrawNode* pForced = NewNode("Forced");
    m_pWindow->SetForcedMaterial(pForced);
    Frame([&] { SubmitQ(RenderList_Default_Opaque); });
    EXPECT_EQ(m_pWindow->m_pActiveCamera, nullptr);
    EXPECT_EQ(m_pWindow->m_pRenderTarget, nullptr);
    EXPECT_EQ(m_pWindow->m_pOneFrame, nullptr);
    EXPECT_TRUE(m_pWindow->m_Scenes.empty());
    EXPECT_EQ(m_pWindow->GetForcedMaterial(), nullptr);
    EXPECT_EQ(m_pWindow->m_iPooledCameraReleases, 1);
    EXPECT_EQ(pCamera->GetParent(), nullptr);
    // Only the test's own hold is left, so the window gave up its reference and did not just null
    // the pointer.
    EXPECT_EQ(pForced->GetRefCount(), 1);
}

TEST_F(OvExecutionOrderTest, OffScreenWindowNeverDrawsGlowBloomAccumulateOrOverlayPackets)
{
    m_pWindow->m_uiBaseFlags |= OV_WINDOW_BASE_OFFSCREEN;
    // Smoothing and the screen copy get all they need here, so their absence from the log is due
    // to the off-screen bit alone.
    m_Shadow.m_uiShadowMapSmoothingPasses = 2;
    m_Shadow.m_uiEnableShadowMapping = 1;
    m_Log.m_pShadowMap = NewNode("ShadowMap");
    m_Services.m_pDefaultWindow = m_pWindow;
    m_Log.m_pScreenTarget = NewNode("ScreenCopy");
    std::vector<uint32_t> flagsSeen;
    Frame([&] {
        for (uint32_t q : {uint32_t(RenderList_Glow), uint32_t(RenderList_Bloom), uint32_t(RenderList_Accumulate)})
            SubmitQ(q)->m_Draw = [&](OvDisplayListEntry*) { flagsSeen.push_back(m_pWindow->m_uiFlags); };
        SubmitQ(RenderList_OvRosRender);
        SubmitQ(RenderList_Default_Opaque);
    });
    // The overlay queue q10 draws its node but not its packet, while the ordinary queue q0 draws
    // both. Glow, bloom and accumulate draw neither. The filter for "begin" also lets beginexecute
    // and beginpass through, which are expected.
    EXPECT_EQ(m_Log.Filter({"packet", "node", "begin", "end", "smooth", "copyscreen", "clear"}),
              (Calls{"beginexecute", "beginpass", "packet q0 none", "node q0", "node q10", "endexecute"}));
    EXPECT_TRUE(flagsSeen.empty());
    EXPECT_EQ(m_pWindow->m_uiFlags, 0u);
    EXPECT_EQ(m_pWindow->m_bBloomSources, 0u);
}

TEST_F(OvExecutionOrderTest, ShadowMapIsSmoothedThroughAHalfWidthTargetOnlyWhenSwitchedOn)
{
    m_Log.m_pShadowMap = NewNode("ShadowMap");
    struct Case
    {
        uint32_t m_uiPasses;
        uint32_t m_uiEnable;
        bool m_bSmooth;
    };
    // Smoothing needs a pass count above zero and shadow mapping switched on, so the second and
    // third cases each take away one of the two.
    for (const Case& c : {Case{2, 1, true}, Case{0, 1, false}, Case{2, 0, false}})
    {
        m_Shadow.m_uiShadowMapSmoothingPasses = c.m_uiPasses;
        m_Shadow.m_uiEnableShadowMapping = c.m_uiEnable;
        EmptyFrame();
        EXPECT_EQ(m_Log.Filter({"smooth", "screentarget"}),
                  c.m_bSmooth ? (Calls{"screentarget 8 512", "smooth ShadowMap 2"}) : Calls{})
            << c.m_uiPasses << " " << c.m_uiEnable;
        EXPECT_EQ(m_pWindow->m_uiFlags & OV_WINDOW_SHADOW_MAP, 0u);
    }
}

// Smoothing raises bit 14 for its own draw; a window that is a shadow-map window
// keeps the bit, and its polygon offset is switched off again at the end.
TEST_F(OvExecutionOrderTest, ShadowMapWindowKeepsItsBitAndItsOffsetStaysBalancedThroughSmoothing)
{
    m_Shadow.m_uiShadowMapSmoothingPasses = 1;
    m_Shadow.m_uiEnableShadowMapping = 1;
    m_Log.m_pShadowMap = NewNode("ShadowMap");
    // Set before the frame, so smoothing may not simply clear the bit when it is done but has to
    // restore what it found.
    m_pWindow->m_uiFlags = OV_WINDOW_SHADOW_MAP;
    // A second round shows that the first left neither a lost bit nor an offset still switched on.
    for (int i = 0; i < 2; ++i)
    {
        Frame([&] { SubmitQ(RenderList_ToShadowMap); });
        // The offset goes on before the smoothing and off after it, exactly once each; "poly"
        // matches both the switch and the values set with it.
        EXPECT_EQ(m_Log.Filter({"poly", "smooth"}),
                  (Calls{"polyoffset on", "polygon 4 4", "smooth ShadowMap 1", "polyoffset off", "polygon 0 0"}))
            << "frame " << i;
        EXPECT_EQ(m_pWindow->m_uiFlags, OV_WINDOW_SHADOW_MAP);
        EXPECT_EQ(m_Log.m_bPolygonOffsetFill, 0);
    }
}

TEST_F(OvExecutionOrderTest, ScreenCopyNeedsTheDefaultWindowAndARecentlyUsedPooledTarget)
{
    struct Case
    {
        bool m_bDefault;
        bool m_bPooled;
        int m_bUsed;
        Calls m_Expected;
    };
    // In the second row the target is fetched but was not used of late, so nothing is copied or
    // filled. Without a pooled target, or on a window that is not the default one, the target is
    // not even asked for.
    const std::vector<Case> cases = {
        {true, true, 1, {"screentarget 7 512", "copyscreen ScreenCopy", "fill 8 ffffffff"}},
        {true, true, 0, {"screentarget 7 512"}},
        {true, false, 1, {}},
        {false, true, 1, {}},
    };
    OvTestDrawNode* pTarget = NewNode("ScreenCopy");
    for (const Case& c : cases)
    {
        m_Services.m_pDefaultWindow = c.m_bDefault ? m_pWindow : nullptr;
        m_Log.m_pScreenTarget = c.m_bPooled ? pTarget : nullptr;
        m_Log.m_bScreenTargetUsed = c.m_bUsed;
        EmptyFrame();
        EXPECT_EQ(m_Log.Filter({"screentarget", "copyscreen", "fill"}), c.m_Expected)
            << c.m_bDefault << c.m_bPooled << c.m_bUsed;
    }
}

TEST_F(OvExecutionOrderTest, SkyResetsTheColourMaskOnlyWhenItDrewAndSubmittedNodesAreEmptied)
{
    EmptyFrame();
    EXPECT_TRUE(m_Log.Filter({"colourmask"}).empty());
    OvTestDrawNode* pSub = NewNode("SubWindow");
    Frame([&] {
        SubmitQ(RenderList_ToSky);
        m_pWindow->AppendSubmittedNode(pSub);
    });
    EXPECT_EQ(m_Log.Filter({"node", "colourmask"}), (Calls{"node q22", "colourmask"}));
    // Submitted nodes are held in two lists, and the sum is zero only if both have been emptied.
    EXPECT_EQ(m_pWindow->GetSubmittedNodeCount(0) + m_pWindow->GetSubmittedNodeCount(1), 0u);
    EXPECT_EQ(pSub->GetRefCount(), 1);
    EXPECT_EQ(m_Log.Filter({"resettextures"}).size(), 1u);
}
}  // namespace
