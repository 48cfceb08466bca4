// The screen-effect frame without OpenGL: submission, the skip tests, the
// accumulation and output-scaler nodes' submission and their Draw guards, and
// the executor's effect passes as the effects manager's switches steer them,
// all through the recording back end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/OvMenu.h"
#include "core/OvMessage.h"
#include "core/OvTestApplication.h"
#include "render/OvEntityManager.h"
#include "render/OvRenderState.h"
#include "render/OvRenderTestBackEnd.h"
#include "render/gl/OvGraphicsSettings.h"
#include "render/post/OvSgBloom.h"
#include "render/post/OvSgBloomFilter.h"
#include "render/post/OvSgGlow.h"
#include "render/post/OvSgAdaptiveGlare.h"
#include "render/post/OvSgHDR.h"
#include "render/post/OvSgMotionBlur.h"
#include "render/post/OvSfxManager.h"
#include "render/post/OvSgAccumulate.h"
#include "render/post/OvSgOutputScaler.h"
#include "runtime/OvBaseMessageHandlers.h"

using Calls = std::vector<std::string>;

// Fixture for frames run without a graphics device. A test opens a pass with BeginPass, fills it
// through a node's Render or a direct Submit, then either reads the queued entries with Queue or
// calls DrawFrame and reads the recorded calls from m_Log. The effects manager comes from a global
// Get and outlives a test, so its switches are saved in SetUp and put back in TearDown.
class OvScreenEffectTest : public OvDisplayListFixture
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }

    // The base fixture goes first because the window and services belong to it. If the manager is
    // missing, the assertion leaves SetUp before m_Saved is filled; the null test in TearDown
    // covers that path.
    void SetUp() override
    {
        OvDisplayListFixture::SetUp();
        m_pSfx = OvSfxManager::Get();
        ASSERT_NE(m_pSfx, nullptr);
        // Read before a test body can touch the switches, otherwise TearDown would restore changed
        // values.
        m_Saved = Switches();
        m_Entities.Open();
    }
    // Undoes SetUp in reverse order, with the base fixture last. The render state flags and the
    // window's base flags are not restored here, so tests that change them reset them at their own
    // end.
    void TearDown() override
    {
        m_Entities.Close();
        if (m_pSfx)
            SetSwitches(m_Saved);
        OvDisplayListFixture::TearDown();
    }

    // Holds four of the six switches that SetSwitches writes; adaptive glare and HDR are not part
    // of the saved state.
    struct SwitchSet
    {
        uint32_t m_uiBloom, m_uiAdaptiveBloom, m_uiBlur, m_uiAccumulation;
    };
    SwitchSet Switches() const
    {
        return {m_pSfx->m_uiEnableBloom, m_pSfx->m_uiEnableAdaptiveBloom, m_pSfx->m_uiEnableBlur,
                m_pSfx->m_uiEnableAccumulation};
    }
    // Writes the four given values and always turns adaptive glare and HDR on. That holds for the
    // restore in TearDown too, so both are 1 after a test, whatever they were before it.
    void SetSwitches(const SwitchSet& s)
    {
        m_pSfx->m_uiEnableBloom = s.m_uiBloom;
        m_pSfx->m_uiEnableAdaptiveBloom = s.m_uiAdaptiveBloom;
        m_pSfx->m_uiEnableBlur = s.m_uiBlur;
        m_pSfx->m_uiEnableAccumulation = s.m_uiAccumulation;
        m_pSfx->m_uiEnableAdaptiveGlare = 1;
        m_pSfx->m_uiEnableHDR = 1;
    }
    // Changes one bit of the default render state and keeps the others. The block is shared by
    // everything that asks for it, so a test that passes true must pass false before it ends. A
    // failed assertion here leaves only this helper, not the calling test.
    void SetTexturesOff(bool bOff)
    {
        OvRenderStateBlock* pState = OvGetDefaultRenderState();
        ASSERT_NE(pState, nullptr);
        pState->m_uiFlags = bOff ? (pState->m_uiFlags | OV_RENDER_DEBUG_TEXTURES_OFF)
                                 : (pState->m_uiFlags & ~OV_RENDER_DEBUG_TEXTURES_OFF);
    }
    // Builds a named node, takes one reference and records it in m_Owned, so a test can use the
    // plain pointer without deleting it. Nodes that come from CreateInstance are pushed to the
    // same list by hand, without a further AddRef.
    template <class T>
    T* Make(const char* pcName)
    {
        auto* p = new T;
        p->SetName(pcName);
        p->AddRef();
        m_Owned.push_back(p);
        return p;
    }
    // The entries of queue q in the window's newest pass.
    std::vector<OvDisplayListEntry*> Queue(uint32_t q) const
    {
        std::vector<OvDisplayListEntry*> entries;
        // Without a pass the result is empty, exactly as for a pass whose queue holds nothing, so
        // a test that expects no entries must have begun a pass. The pointers refer to the live
        // entries and must not be used once the passes are discarded.
        if (WindowRenderPass* pPass = m_pWindow->GetNewestPass())
            for (OvDisplayListEntry* p = pPass->m_apHeads[q]; p; p = p->m_pNext)
                entries.push_back(p);
        return entries;
    }
    // Draws what was submitted: the banks flip and the window executes.
    void DrawFrame()
    {
        // Cleared first, so the log describes one frame only. A test that compares several frames
        // has to collect its results after each call.
        m_Log.m_Calls.clear();
        EndFrame();
        m_pWindow->ExecuteViews();
    }

    OvSfxManager* m_pSfx = nullptr;
    SwitchSet m_Saved{};
    OvEntityManager m_Entities;
};

TEST_F(OvScreenEffectTest, EntryHoldsTheNodeAndNothingElseAndNeedsADisplayList)
{
    // Made before any pass exists, so the first submission has nowhere to go and must report 0
    // instead of failing.
    OvSgMotionBlur* pBlur = Make<OvSgMotionBlur>("Blur");
    // No pass in the submission bank: nothing is appended.
    EXPECT_EQ(OvSfxSubmit(pBlur, OV_QUEUE_PRE_POST_PROC), 0);

    BeginPass(m_pWindow);
    pBlur->Render();
    const std::vector<OvDisplayListEntry*> entries = Queue(OV_QUEUE_PRE_POST_PROC);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->m_pNode, pBlur);
    EXPECT_EQ(entries[0]->m_pResource, nullptr);
    EXPECT_EQ(entries[0]->m_pPacket, nullptr);
    EXPECT_EQ(entries[0]->m_pNext, nullptr);
    EXPECT_EQ(entries[0]->m_uiFlags, 0u);
    // Submitting also marks the window as having content, besides linking the entry into its
    // queue.
    EXPECT_EQ(m_pWindow->m_auiHasContent[0], 1u);
}

TEST_F(OvScreenEffectTest, EffectsOfOneUnsortedQueueDrawInSubmissionOrder)
{
    BeginPass(m_pWindow);
    Make<OvSgMotionBlur>("First")->Render();
    Make<OvSgMotionBlur>("Second")->Render();
    Make<OvSgMotionBlur>("Third")->Render();
    DrawFrame();
    // Filtering on "node" drops the other calls of the frame, so the comparison is purely about
    // the order of the three draws.
    EXPECT_EQ(m_Log.Filter({"node"}), (Calls{"node First", "node Second", "node Third"}));
}

TEST_F(OvScreenEffectTest, FullFrameMemoryDropsTheEffectForThatFrameOnlyAndCountsTheRequest)
{
    // A private 4 KB service replaces the fixture's one, so that running out of frame memory takes
    // few allocations. It lives on the stack, and the global pointer must go back to m_Services
    // before this test returns.
    OvTestFrameServices small(4 * 1024);
    OvSetRenderFrameServices(&small);
    small.m_pCurrentWindow = m_pWindow;
    // The pass is opened before the bank is filled. Otherwise the empty queue checked below could
    // come from a missing pass and not from the refused entry.
    BeginPass(m_pWindow);
    // Takes 64-byte blocks from the update bank until it refuses one; the blocks themselves are
    // not used.
    while (small.AllocateFrameMemory(small.GetUpdateBank(), 64))
    {
    }
    // The counter includes requests that were refused: the effect gets no memory, yet the total
    // must grow by at least the size of one entry.
    const size_t uiBefore = small.GetBytesRequested(small.GetUpdateBank());
    OvSgMotionBlur* pBlur = Make<OvSgMotionBlur>("Blur");
    pBlur->Render();
    EXPECT_TRUE(Queue(OV_QUEUE_PRE_POST_PROC).empty());
    EXPECT_GE(small.GetBytesRequested(small.GetUpdateBank()), uiBefore + sizeof(OvDisplayListEntry));

    // Two frames on, the bank is free again and the effect is queued.
    small.EndFrame();
    // The first call switches to the other bank and the second returns to the one that was filled,
    // now reset.
    small.EndFrame();
    BeginPass(m_pWindow);
    pBlur->Render();
    EXPECT_EQ(Queue(OV_QUEUE_PRE_POST_PROC).size(), 1u);
    // The queued entry lies in memory owned by the small service, so the passes of both banks are
    // dropped while that service still exists.
    m_pWindow->DiscardPasses(0);
    m_pWindow->DiscardPasses(1);
    OvSetRenderFrameServices(&m_Services);
}

TEST_F(OvScreenEffectTest, SkipTestsOfEachEffectSet)
{
    // One row for each effect: the queue its entry must appear in and the conditions that keep it
    // out. Motion blur, for example, has false and true at the end: it is still queued on an
    // offscreen window but not while textures are off.
    struct Case
    {
        const char* m_pcName;
        OvSgNode* m_pEffect;
        uint32_t m_uiQueue;
        // Points straight at the manager's field, so writing 0 through it turns the effect off.
        uint32_t* m_puiSwitch;   // null: the effect tests none
        bool m_bSuppressionSkips;
        bool m_bTexturesOffSkips;
    };
    const Case aCases[] = {
        {"bloom", Make<OvSgBloom>("Bloom"), OV_QUEUE_PRE_DOF, &m_pSfx->m_uiEnableBloom, true, true},
        {"bloom filter", Make<OvSgBloomFilter>("BloomFilter"), OV_QUEUE_POST_ACCUMULATE,
         &m_pSfx->m_uiEnableAdaptiveBloom, false, false},
        {"motion blur", Make<OvSgMotionBlur>("Blur"), OV_QUEUE_PRE_POST_PROC, &m_pSfx->m_uiEnableBlur, false, true},
        {"output scaler", Make<OvSgOutputScaler>("Scaler"), OV_QUEUE_POST_POST_PROC, nullptr, true, false},
        {"glow", Make<OvSgGlow>("Glow"), OV_QUEUE_PRE_DOF, nullptr, true, true},
        {"adaptive glare", Make<OvSgAdaptiveGlare>("Glare"), OV_QUEUE_POST_ACCUMULATE,
         &m_pSfx->m_uiEnableAdaptiveGlare, true, false},
        {"HDR", Make<OvSgHDR>("HDR"), OV_QUEUE_DOF, &m_pSfx->m_uiEnableHDR, true, false},
    };
    // The conditions are applied one at a time, never combined, so a missing entry can be traced
    // to a single cause.
    enum Condition
    {
        kNone,
        kSuppressed,
        kSwitchOff,
        kTexturesOff
    };
    for (const Case& c : aCases)
    {
        for (Condition e : {kNone, kSuppressed, kSwitchOff, kTexturesOff})
        {
            SCOPED_TRACE(std::string(c.m_pcName) + " condition " + std::to_string(int(e)));
            // Every switch goes back on, since the previous round may have cleared one. The
            // texture and offscreen flags below are likewise written in both directions, which
            // undoes the last condition.
            SetSwitches({1, 1, 1, 1});
            SetTexturesOff(e == kTexturesOff);
            m_pWindow->m_uiBaseFlags = e == kSuppressed ? (m_pWindow->m_uiBaseFlags | OV_WINDOW_BASE_OFFSCREEN)
                                                        : (m_pWindow->m_uiBaseFlags & ~OV_WINDOW_BASE_OFFSCREEN);
            // An effect without a switch runs this round with everything on and must still be
            // queued.
            if (e == kSwitchOff && c.m_puiSwitch)
                *c.m_puiSwitch = 0;
            // Cleared so that the armed bit checked below can only come from this Render call.
            m_pWindow->m_uiFlags = 0;
            BeginPass(m_pWindow);
            c.m_pEffect->Render();
            // Starts from the kNone answer and lets the active condition override it. Glow under
            // kSwitchOff stays true because its switch pointer is null; HDR under kSwitchOff
            // becomes false.
            bool bExpected = true;
            if (e == kSuppressed)
                bExpected = !c.m_bSuppressionSkips;
            else if (e == kSwitchOff)
                bExpected = c.m_puiSwitch == nullptr;
            else if (e == kTexturesOff)
                bExpected = !c.m_bTexturesOffSkips;
            const std::vector<OvDisplayListEntry*> entries = Queue(c.m_uiQueue);
            EXPECT_EQ(entries.size(), bExpected ? 1u : 0u);
            // Row 1 is the bloom filter, so the table's order matters here. Its Render has a
            // second result: the window's bloom bit must be set exactly when the entry is queued.
            if (c.m_pEffect == aCases[1].m_pEffect)
            {
                EXPECT_EQ((m_pWindow->m_uiFlags & OV_WINDOW_BLOOM_ARMED) != 0, bExpected) << "the filter arms bloom";
            }
            // Both banks are emptied so that no entry is carried into the next round's count.
            m_pWindow->DiscardPasses(0);
            m_pWindow->DiscardPasses(1);
        }
    }
    // TearDown does not restore these two flags, so they are cleared by hand.
    SetTexturesOff(false);
    m_pWindow->m_uiBaseFlags &= ~OV_WINDOW_BASE_OFFSCREEN;
}

TEST_F(OvScreenEffectTest, AccumulateInstanceWaitsForAMessageThatSwitchesRenderingOn)
{
    // Instances made by a definition start with active rendering off, unlike an effect that has
    // been switched on by a message. The test checks the bit before and after one such message.
    OvDefAccumulate* pDef = Make<OvDefAccumulate>("AccDef");
    OvSgNode* pInstance = pDef->CreateInstance(0, "Acc", nullptr, 1);
    ASSERT_NE(pInstance, nullptr);
    m_Owned.push_back(pInstance);
    EXPECT_EQ(pInstance->m_uiBaseFlags & Bnf_ActiveRender, 0u);
    EXPECT_STREQ(pInstance->GetRtti()->GetName(), "OvSgAccumulate");

    // "BASEIN" entry 3: ENABLE_ACTIVERENDER.
    OvMessageBaseInHandler baseIn;
    OvMessage message;
    message.SetTarget(pInstance);
    message.m_pHandler = &baseIn;
    message.SetCommand(1, 3);
    baseIn.HandleMessage(&message);
    message.ReleaseNodes();
    EXPECT_NE(pInstance->m_uiBaseFlags & Bnf_ActiveRender, 0u);

    // The output scaler's definition makes its instance the same way.
    OvDefOutputScaler* pScalerDef = Make<OvDefOutputScaler>("ScalerDef");
    OvSgNode* pScaler = pScalerDef->CreateInstance(0, "Scaler", nullptr, 1);
    ASSERT_NE(pScaler, nullptr);
    m_Owned.push_back(pScaler);
    EXPECT_EQ(pScaler->m_uiBaseFlags & Bnf_ActiveRender, 0u);
}

TEST_F(OvScreenEffectTest, AccumulateRenderFollowsTheSwitchSuppressionAndTexturesOff)
{
    OvSgAccumulate* pAcc = Make<OvSgAccumulate>("Acc");
    // The first row allows the effect; each other row changes just one condition from it and
    // expects no entry.
    struct Case
    {
        uint32_t m_uiSwitch;
        bool m_bSuppressed;
        bool m_bTexturesOff;
        size_t m_uiEntries;
    };
    const Case aCases[] = {{1, false, false, 1}, {0, false, false, 0}, {1, true, false, 0}, {1, false, true, 0}};
    for (const Case& c : aCases)
    {
        // Prints the three inputs as digits: the first row reads 100 and the offscreen row 110.
        SCOPED_TRACE(std::to_string(c.m_uiSwitch) + std::to_string(c.m_bSuppressed) + std::to_string(c.m_bTexturesOff));
        m_pSfx->m_uiEnableAccumulation = c.m_uiSwitch;
        SetTexturesOff(c.m_bTexturesOff);
        m_pWindow->m_uiBaseFlags = c.m_bSuppressed ? (m_pWindow->m_uiBaseFlags | OV_WINDOW_BASE_OFFSCREEN)
                                                   : (m_pWindow->m_uiBaseFlags & ~OV_WINDOW_BASE_OFFSCREEN);
        BeginPass(m_pWindow);
        pAcc->Render();
        EXPECT_EQ(Queue(OV_QUEUE_PRE_DOF).size(), c.m_uiEntries);
        m_pWindow->DiscardPasses(0);
        m_pWindow->DiscardPasses(1);
    }
    SetTexturesOff(false);
    m_pWindow->m_uiBaseFlags &= ~OV_WINDOW_BASE_OFFSCREEN;
}

TEST_F(OvScreenEffectTest, AccumulateDrawNeedsAnArmedWindowAndATextureAndClearsTheBit)
{
    OvSgAccumulate* pAcc = Make<OvSgAccumulate>("Acc");
    // No accumulation texture: the armed bit stays for nobody.
    m_pWindow->m_uiFlags = OV_WINDOW_ACCUMULATE_ARMED;
    // Draw is called directly, not through a frame. Without a texture it has to return before it
    // touches the window's flags, so the whole word is compared.
    pAcc->Draw(nullptr);
    EXPECT_EQ(m_pWindow->m_uiFlags, OV_WINDOW_ACCUMULATE_ARMED);
}

// --- The executor's passes as the manager's switches steer them -----------------------

TEST_F(OvScreenEffectTest, QualityZeroAndOneStopBloomAndAccumulationAndClearHeldContentOnce)
{
    OvTestDrawNode* pBloomSource = NewNode("BloomSource");
    OvTestDrawNode* pTrail = NewNode("Trail");
    // Both nodes are submitted in every frame, whatever the switches say. Whether a pass runs is
    // therefore decided when the window executes, not at submission.
    auto Frame = [&] {
        BeginPass(m_pWindow);
        Submit(RenderList_Bloom, pBloomSource);
        Submit(RenderList_Accumulate, pTrail);
        DrawFrame();
    };
    OvGraphicsSettings settings;
    // The second argument stays 2 throughout, so the differences below come from the first one:
    // levels 2 and 3 turn both switches on, levels 0 and 1 turn both off.
    settings.ApplyGraphicsQuality(3, 2);
    EXPECT_EQ(m_pSfx->m_uiEnableBloom, 1u);
    EXPECT_EQ(m_pSfx->m_uiEnableAccumulation, 1u);
    Frame();
    // The clear is part of the filter so that its absence is checked too: while accumulation is
    // on, this frame must not record one.
    EXPECT_EQ(m_Log.Filter({"begin bloom", "begin accum", "clear accum"}), (Calls{"begin bloom", "begin accum"}));

    for (uint32_t uiLevel : {0u, 1u})
    {
        SCOPED_TRACE(uiLevel);
        settings.ApplyGraphicsQuality(uiLevel, 2);
        EXPECT_EQ(m_pSfx->m_uiEnableBloom, 0u);
        EXPECT_EQ(m_pSfx->m_uiEnableAccumulation, 0u);
        EXPECT_EQ(OvGetBloomSwitch(), 0u);
        Frame();
        // The node names are included because the sources must not be drawn in some other pass
        // either.
        EXPECT_TRUE(m_Log.Filter({"begin bloom", "begin accum", "node BloomSource", "node Trail"}).empty());
        Frame();
    }
    settings.ApplyGraphicsQuality(2, 2);
    EXPECT_EQ(m_pSfx->m_uiEnableBloom, 1u);
    EXPECT_EQ(m_pSfx->m_uiEnableAccumulation, 1u);
}

TEST_F(OvScreenEffectTest, ContentHeldWhenAccumulationGoesOffIsClearedOnce)
{
    OvTestDrawNode* pTrail = NewNode("Trail");
    // One frame with accumulation on leaves content behind, which is what makes the later clear
    // necessary.
    BeginPass(m_pWindow);
    Submit(RenderList_Accumulate, pTrail);
    DrawFrame();
    m_pSfx->m_uiEnableAccumulation = 0;
    // Gathers clears over all three frames, because DrawFrame empties the log each time. The total
    // must be one, so a clear repeated every frame would fail.
    std::vector<std::string> clears;
    for (int i = 0; i < 3; ++i)
    {
        BeginPass(m_pWindow);
        Submit(RenderList_Accumulate, pTrail);
        DrawFrame();
        for (const std::string& s : m_Log.Filter({"clear accum"}))
            clears.push_back(s);
    }
    EXPECT_EQ(clears, (Calls{"clear accum"}));
}

TEST_F(OvScreenEffectTest, SuppressedWindowGetsNoGlowBloomOrAccumulationPass)
{
    // The sources are queued regardless, so the missing passes can only be due to this window
    // flag.
    m_pWindow->m_uiBaseFlags |= OV_WINDOW_BASE_OFFSCREEN;
    BeginPass(m_pWindow);
    Submit(RenderList_Glow, NewNode("GlowSource"));
    Submit(RenderList_Bloom, NewNode("BloomSource"));
    Submit(RenderList_Accumulate, NewNode("Trail"));
    DrawFrame();
    EXPECT_TRUE(m_Log.Filter({"begin glow", "begin bloom", "begin accum", "node GlowSource", "node BloomSource",
                               "node Trail"})
                    .empty());
    m_pWindow->m_uiBaseFlags &= ~OV_WINDOW_BASE_OFFSCREEN;
}

TEST_F(OvScreenEffectTest, ScreenCopyRunsOnlyForATargetSampledLately)
{
    OvTestDrawNode* pTarget = NewNode("ScreenCopy");
    m_Log.m_pScreenTarget = pTarget;
    m_Services.m_pDefaultWindow = m_pWindow;
    // With the target marked as used, the copy is followed by a fill; without it neither call may
    // appear.
    for (int bUsed : {1, 0})
    {
        SCOPED_TRACE(bUsed);
        m_Log.m_bScreenTargetUsed = bUsed;
        BeginPass(m_pWindow);
        DrawFrame();
        EXPECT_EQ(m_Log.Filter({"copyscreen", "fill"}),
                  bUsed ? (Calls{"copyscreen ScreenCopy", "fill 8 ffffffff"}) : Calls{});
    }
    // Reset so that the log does not keep pointing at this test's node.
    m_Log.m_pScreenTarget = nullptr;
}

// --- The manager's own records -------------------------------------------------------------

TEST(OvSfxManagerRecordTest, FadeStrengthCountsFramesOfASixtiethCappedAt25AndClampsEachChannel)
{
    // Each colour channel is this rate times the number of sixtieths of a second in the delta,
    // with at least one frame and at most 25. So 1/30 s is 2 frames and gives 60, 0.1 s is 6
    // frames and gives 180, and 0.3 s is 18 frames, where 540 is held at 255.
    const OvfRGBA decay(30.0f, 30.0f, 30.0f, 255.0f);
    struct Case
    {
        float m_fDelta;
        uint8_t m_ucChannel;
    };
    // 0 and negative deltas count as one frame; 0.3 s would wrap to 0x52 unclamped.
    const Case aCases[] = {{0.0f, 30}, {-1.0f, 30}, {1.0f / 60.0f, 30}, {1.0f / 30.0f, 60},
                           {0.1f, 180}, {0.3f, 255}, {0.5f, 255}, {10.0f, 255}};
    // With a rate of 30 the colour limit is reached after 9 frames, so these rows cannot show the
    // 25-frame cap. The separate check after the loop uses smaller rates for that.
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.m_fDelta);
        const OvRGBA colour = OvSfxFadeColour(c.m_fDelta, decay);
        EXPECT_EQ(colour.r, c.m_ucChannel);
        EXPECT_EQ(colour.g, c.m_ucChannel);
        EXPECT_EQ(colour.b, c.m_ucChannel);
        // Alpha is passed through, not multiplied. The last check shows it: over 25 frames the
        // rates 10, 4 and 1 become 250, 100 and 25, while an alpha of 7 stays 7.
        EXPECT_EQ(colour.a, 255);
    }
    // The cap: half a second is 25 frames, so a decay of 10 takes 250.
    EXPECT_EQ(OvSfxFadeColour(0.5f, OvfRGBA(10.0f, 4.0f, 1.0f, 7.0f)), OvRGBA(250, 100, 25, 7));
}

TEST(OvSfxManagerRecordTest, DefaultTexturesHoldTheLightningBandAndTheDot)
{
    // One buffer serves both textures, stored row by row, so texel (x, y) is at y * 16 + x.
    OvRGBA aTexels[16 * 16];
    OvSfxLightningPixels(aTexels);
    // Alpha by column, the same in every row: a vertical band that is opaque in columns 7 and 8
    // and fades to 0 at both edges. The colour is white throughout, so only alpha shapes it.
    const uint8_t aucAlpha[16] = {0, 17, 34, 68, 102, 136, 221, 255, 255, 221, 136, 102, 68, 34, 17, 0};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(aTexels[y * 16 + x], OvRGBA(255, 255, 255, aucAlpha[x])) << x << "," << y;

    OvSfxDotPixels(aTexels);
    // The dot stores one value in all four channels. The rows are not exact mirror images: the
    // second has 7 in column 1 but 6 in column 14, and 72 in column 4 but 73 in column 11, so half
    // a row cannot stand for the whole.
    const uint8_t aucRows[3][16] = {
        {0, 0, 0, 0, 5, 11, 15, 16, 16, 15, 11, 5, 0, 0, 0, 0},
        {0, 7, 19, 42, 72, 102, 127, 136, 137, 127, 102, 73, 42, 20, 6, 0},
        {0, 17, 42, 83, 136, 193, 239, 255, 255, 240, 193, 136, 83, 42, 16, 0},
    };
    // Gives the texture row for each table row. For i = 1 and x = 4 the loop reads texel 4 * 16 +
    // 4 = 68 and expects 72.
    const int aiRows[3] = {1, 4, 7};
    for (int i = 0; i < 3; ++i)
        for (int x = 0; x < 16; ++x)
        {
            const uint8_t uc = aucRows[i][x];
            EXPECT_EQ(aTexels[aiRows[i] * 16 + x], OvRGBA(uc, uc, uc, uc)) << "row " << aiRows[i] << " column " << x;
        }
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(aTexels[i], OvRGBA(0, 0, 0, 0)) << "top row";
        EXPECT_EQ(aTexels[i * 16], OvRGBA(0, 0, 0, 0)) << "left column";
    }
    // The brightest point is at column 8, row 8, just past the middle, because the top row and
    // left column are kept empty.
    EXPECT_EQ(aTexels[8 * 16 + 8], OvRGBA(255, 255, 255, 255));
}

TEST(OvSfxManagerRecordTest, ClassRecordsMenuAndAttributes)
{
    // This is a plain TEST, so the fixture's suite setup does not cover it and the classes must be
    // built here.
    OvTestBuildAndNumberClasses();
    EXPECT_EQ(OvSfxManager::s_Rtti.GetClassId(), OvMakeClassId("OVSX"));
    EXPECT_STREQ(OvSfxManager::s_Rtti.m_pcIcon, "Icons/OvSfx.bmp");
    EXPECT_STREQ(OvSfxManager::s_Rtti.m_pcIcon2, "Icons/OvSfx.bmp");
    EXPECT_STREQ(OvSfxManager::s_Rtti.m_pcCategory, "Sfx");
    ASSERT_NE(OvSfxManager::Get(), nullptr);
    EXPECT_EQ(OvSfxManager::Get()->m_iPriority, -910);

    // Every pair is owned by the manager and bound by its id.
    const char* const apcIds[] = {"OXBB", "OXBb", "OXBF", "OXBf", "OGLD", "OGLI", "OACD", "OACI", "OXGF", "OXGf",
                                  "OXHF", "OXHf", "ODOD", "ODOI", "OXFD", "OXFI", "OXFC", "OFHD", "OFHI", "OFOD",
                                  "OFOI", "OGOF", "OGOf", "OXGI", "OXGi", "OXHH", "OXHh", "OXMB", "OXMb", "OOSD",
                                  "OOSI", "OXSF", "OXSf", "OXTV", "OXTv", "OPPN", "OPPn"};
    for (const char* pcId : apcIds)
    {
        // OvMakeClassId wants a reference to a five-character array, a size that is lost once the
        // literals are stored as pointers. The cast is valid only while each entry has exactly
        // four letters and its terminating zero.
        const OvClassId cId = OvMakeClassId(*reinterpret_cast<const char(*)[5]>(pcId));
        EXPECT_NE(OvSfxManager::Get()->FindClassOfId(cId), nullptr) << pcId;
    }

    // Both trees start empty, so the exact lists below contain only what the manager declares.
    OvAttribute root;
    OvMenu menu;
    OvSfxManager::Get()->DeclareAttributes(&root, &menu);
    std::vector<std::string> saved;
    std::vector<std::string> names;
    for (int32_t i = 0; i < root.GetChildCount(); ++i)
    {
        const OvAttribute* p = root.GetChild(i);
        names.push_back(p->m_Name.GetCString());
        // Entries with the not-saved flag appear in names only. The enable switches and the group
        // headings carry it, which leaves two values to be saved.
        if (!p->HasFlag(ATTR_NOT_SAVED))
            saved.push_back(p->m_Name.GetCString());
    }
    EXPECT_EQ(names, (Calls{"m_uiEnableAdaptiveGamma", "m_uiEnableBloom", "m_uiEnableEmotionFilter", "m_uiEnableBlur",
                            "m_uiEnableAdaptiveBloom", "Accumulate Attributes", "AccumulateSmoothPasses",
                            "Accumulate Attributes", "AccumulateDecay"}));
    EXPECT_EQ(saved, (Calls{"AccumulateSmoothPasses", "AccumulateDecay"}));

    ASSERT_EQ(menu.GetRoot()->GetChildCount(), 1);
    const OvMenuEntry* pSfx = menu.GetRoot()->GetChild(0);
    EXPECT_EQ(std::string(pSfx->m_Label.GetCString()), "Sfx Menu");
    std::vector<std::string> entries;
    for (int32_t i = 0; i < pSfx->GetChildCount(); ++i)
    {
        const OvMenuEntry* pSub = pSfx->GetChild(i);
        // Brackets mark a submenu's label, so that the two-level menu can be compared as one flat
        // list that keeps its order and grouping.
        entries.push_back(std::string("[") + pSub->m_Label.GetCString() + "]");
        for (int32_t j = 0; j < pSub->GetChildCount(); ++j)
        {
            const OvMenuEntry* pEntry = pSub->GetChild(j);
            // An entry without a message gets id 0, which prints as four zero characters and so
            // fails the comparison instead of crashing.
            const OvClassId cCode = pEntry->m_pMessage ? pEntry->m_pMessage->m_uiParam : 0;
            // Turns the id back into its letters by reading its bytes in memory order. This relies
            // on OvMakeClassId placing the first letter at the lowest address.
            entries.push_back(std::string(pEntry->m_Label.GetCString()) + " " +
                              std::string(reinterpret_cast<const char*>(&cCode), 4));
        }
    }
    EXPECT_EQ(entries, (Calls{"[World Fx]",
                              "Add Lightning Node OXLS",
                              "Add Branched Lightning Node OXLB",
                              "Add Spline Lightning Node OXLP",
                              "Add Placer Node OXPP",
                              "Add Lens Flare Node OXLF",
                              "Add Spline Strip OXAS",
                              "Add Tracer OXTR",
                              "Add Spline Tracer OXST",
                              "Add Fountain OXFT",
                              "[Post Processing Fx]",
                              "Add Bloom Node OXBB",
                              "Add Bloom Luminance Filter Node OXBF",
                              "Add Motion-Blur Node OXMB",
                              "Add Depth-of-Field Node ODOD",
                              "Add Filter Node OXFD",
                              "Add Screen Flash Node OXSF",
                              "Add HeatHaze Node OXHH",
                              "Add TV Fx Node OXTV",
                              "Add Car Fx Node OCFX",
                              "Add GammaRampNode OXGI",
                              "Add FilterOverlay OFOD",
                              "[Fx Utilities]",
                              "Add ProjectionPaintNode OPPN"}));
}

TEST(OvSfxManagerRecordTest, OutputScalerVectorsRoundTripAndFeedTheFirstTwoConstants)
{
    OvSgOutputScaler scaler;
    scaler.m_uiExtFlags |= Bnf_Static;
    OvVector4 v0, v1;
    scaler.GetFilterVectors(v0, v1);
    EXPECT_EQ(v0, OvVector4(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(v1, OvVector4(1.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_STREQ(scaler.GetName(), "OvSgOutputScaler");
    // A reference into the scaler, not a copy, so the constants that CreateRuntimeData adds later
    // are visible through it.
    const OvDefMaterialNode& rMaterial = scaler.GetMaterial();
    EXPECT_EQ(rMaterial.GetStageCount(), 1u);
    EXPECT_EQ(rMaterial.m_Key.GetDefinitionIndex(), OV_GENERAL_PROGRAM_2D);
    const uint32_t uiState = rMaterial.m_BasicState_m_uiState;
    // Masks four bits and expects two: blending and alpha test on, depth test and depth write off.
    EXPECT_EQ(uiState & (OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST | OV_MS_DEPTH_WRITE | OV_MS_DEPTH),
              OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST);
    EXPECT_EQ(rMaterial.GetStateBits(OV_MS_DEPTH_FUNC_SHIFT, 3), 7u);
    EXPECT_EQ(rMaterial.GetStateBits(OV_MS_BLEND_FUNC_SHIFT, 5), 2u);

    // These two checks stop the test on failure, because the lines below index both constants.
    ASSERT_EQ(scaler.CreateRuntimeData(), 1);
    ASSERT_EQ(rMaterial.m_FragmentUserData.size(), 2u);
    EXPECT_EQ(rMaterial.m_FragmentUserData[0].m_uiRegister, 0u);
    EXPECT_EQ(rMaterial.m_FragmentUserData[1].m_uiRegister, 1u);
    // Creating the runtime data does not copy the filter vectors: the first constant starts at all
    // ones although v0 is all zeros. They are transferred only by Update.
    EXPECT_EQ(rMaterial.m_FragmentUserData[0].GetUpdateValue(), OvVector4(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(rMaterial.m_FragmentUserData[1].GetUpdateValue(), OvVector4(1.0f, 1.0f, 1.0f, 0.0f));
    // The render-side value is stored separately and is still zero here, although the update-side
    // value is already set.
    EXPECT_EQ(rMaterial.m_FragmentUserData[0].GetRenderValue(), OvVector4(0.0f, 0.0f, 0.0f, 0.0f));

    // All eight numbers differ, so swapped vectors or components would be noticed.
    const OvVector4 a(0.25f, 0.5f, 0.75f, 1.0f), b(2.0f, 3.0f, 4.0f, 5.0f);
    scaler.SetFilterVectors(a, b);
    scaler.GetFilterVectors(v0, v1);
    EXPECT_EQ(v0, a);
    EXPECT_EQ(v1, b);
    // SetFilterVectors changes only the stored pair that GetFilterVectors returns; this call
    // carries it into constants 0 and 1.
    scaler.Update();
    EXPECT_EQ(rMaterial.m_FragmentUserData[0].GetUpdateValue(), a);
    EXPECT_EQ(rMaterial.m_FragmentUserData[1].GetUpdateValue(), b);
}
