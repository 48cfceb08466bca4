// The gamma correction's analysis, adaptation, ramp, cycle, keys and graphs
// through a recording window manager, keyboard and debug manager, and the
// motion blur's planned passes for its three types, all without OpenGL.
#include <cmath>
#include <set>
#include <string>

#include "OvSfxFrameEffectsTest.h"
#include "platform/OvInputDevice.h"
#include "render/debug/OvDebugManager.h"
#include "render/gl/OvWindowManager.h"
#include "render/post/OvSfxManager.h"
#include "render/post/OvSgGammaCorrection.h"
#include "render/post/OvSgMotionBlur.h"

namespace
{
// Answers IsHeld from a plain set, so a test presses keys by assigning m_Held and releases the
// previous ones by the same assignment. No input device is polled.
class FakeKeyboard : public OvInputDevice
{
public:
    void InitMappings() override {}
    void Update() override {}
    int IsHeld(uint32_t uiUsage) override { return m_Held.count(uiUsage) ? 1 : 0; }
    std::set<uint32_t> m_Held;
};

// The window manager the game runs, with the fixture's keyboard.
class KeyWindows : public OvWindowManager
{
public:
    // The pointer is borrowed from the fixture, which declares the keyboard before this manager
    // and so destroys it later.
    OvInputDevice* GetDebugKeyboard() const override { return m_pKeyboard; }
    OvInputDevice* m_pKeyboard = nullptr;
};

// Records the 2D calls the graphs make.
class GraphRecorder : public OvDebugManager
{
public:
    // One recorded call. FillRect fills m_Rect and leaves m_Points empty; the point-based calls do
    // the opposite. m_Colours holds four corner colours for FillRect and one per point otherwise.
    struct Call
    {
        std::string m_Name;
        std::vector<OvVector4> m_Points;
        std::vector<uint32_t> m_Colours;
        std::vector<float> m_Rect;
    };
    // Puts itself in place of the current debug manager for as long as it lives, and the
    // destructor puts the saved one back. A recorder is therefore a local of the test, gone before
    // TearDown runs.
    GraphRecorder()
    {
        m_uiExtFlags |= Bnf_Static;
        m_pSaved = s_pInstance;
        s_pInstance = this;
    }
    ~GraphRecorder() override { s_pInstance = m_pSaved; }
    void FillRectColours(const float* pfRect, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) override
    {
        m_Calls.push_back({"FillRect", {}, {c0, c1, c2, c3}, {pfRect[0], pfRect[1], pfRect[2], pfRect[3]}});
    }
    void DrawTriangles2D(const OvVector4* p, const uint32_t* c, uint32_t n) override { Add("Triangles", p, c, n); }
    void DrawLines2D(const OvVector4* p, const uint32_t* c, uint32_t n) override { Add("Lines", p, c, n); }
    void DrawLineStrip2D(const OvVector4* p, const uint32_t* c, uint32_t n, uint32_t) override
    {
        Add("LineStrip", p, c, n);
    }
    std::vector<Call> m_Calls;

private:
    // Copies the points and colours into the record, so they can still be compared after the
    // caller's arrays are gone.
    void Add(const char* pcName, const OvVector4* p, const uint32_t* c, uint32_t n)
    {
        m_Calls.push_back({pcName, std::vector<OvVector4>(p, p + n), std::vector<uint32_t>(c, c + n), {}});
    }
    OvNodeBase* m_pSaved = nullptr;
};
}  // namespace

// --- Gamma correction -------------------------------------------------------------------------

class OvGammaCorrectionTest : public OvSfxFrameEffectTest
{
protected:
    void SetUp() override
    {
        OvSfxFrameEffectTest::SetUp();
        m_pSavedWindows = OvWindowManagerBase::s_pInstance;
        m_pKeyWindows = std::make_unique<KeyWindows>();
        m_pKeyWindows->m_uiExtFlags |= Bnf_Static;
        m_pKeyWindows->m_pKeyboard = &m_Keyboard;
        m_pKeyWindows->m_uiWindowed = 0;
        OvWindowManagerBase::s_pInstance = m_pKeyWindows.get();
        OvSetRenderFrameServices(&m_Services);   // the fixture's frame, not the new manager's
        // The step is static and outlives the instance. Without this reset a test that stops in
        // mid-cycle would make the next one start at step 1 or 2.
        OvSgGammaCorrection::CycleStep() = 0;
        m_pSfx = OvSfxManager::Get();
        ASSERT_NE(m_pSfx, nullptr);
        m_pGamma = Instance<OvDefGammaCorrection, OvSgGammaCorrection>();
        ASSERT_NE(m_pGamma, nullptr);
        // With this flag set Update leaves the ramp alone, so a ramp reaching the window manager
        // comes from BuildGammaRamp or the draw cycle. The windowed-mode test clears it to see the
        // other branch.
        m_pGamma->m_uiBaseFlags |= Bnf_ActiveRender;
    }
    void TearDown() override
    {
        // A test may have turned the switch off, so it is turned back on here for whatever uses
        // the manager next.
        m_pSfx->m_uiEnableAdaptiveGamma = 1;
        OvSgGammaCorrection::CycleStep() = 0;
        m_Log.m_pScratchTarget = nullptr;
        // The manager is destroyed first and the saved pointer written afterwards, so nothing its
        // destructor does to s_pInstance can remain.
        m_pKeyWindows.reset();
        OvWindowManagerBase::s_pInstance = m_pSavedWindows;
        OvSetRenderFrameServices(&m_Services);
        OvSfxFrameEffectTest::TearDown();
    }
    // The table for red. The first ramp test compares the other two channels with it; the
    // remaining tests read this one only.
    const uint16_t* Recorded() const { return m_pKeyWindows->GetGammaRamp(0); }
    // A picture of 64 rows of 256 bytes, which is 64 pixels of four bytes each. This is why the
    // callers pass 256 as the pitch.
    static std::vector<uint8_t> Uniform(uint8_t uiValue)
    {
        return std::vector<uint8_t>(64 * 256, uiValue);
    }

    FakeKeyboard m_Keyboard;
    std::unique_ptr<KeyWindows> m_pKeyWindows;
    OvNodeBase* m_pSavedWindows = nullptr;
    OvSfxManager* m_pSfx = nullptr;
    OvSgGammaCorrection* m_pGamma = nullptr;
};

// The expected entries follow (255 * v^1.4 + 0.5) * 255, truncated, with v = i / 255. For i = 128,
// v^1.4 is about 0.3810, giving 97.658 * 255 = 24902. For i = 255 it is 255.5 * 255 = 65152.
TEST_F(OvGammaCorrectionTest, RampFromTheMidPointHasExponentOnePointFourAndReachesTheWindowManager)
{
    EXPECT_EQ(m_pGamma->GetDefinition()->GetRtti(), &OvDefGammaCorrection::s_Rtti);
    m_pGamma->BuildGammaRamp();
    ASSERT_EQ(m_pKeyWindows->GetGammaRampCount(), 1u);
    EXPECT_EQ(Recorded()[128], 24902);
    EXPECT_EQ(Recorded()[0], 127);   // v = 0 still rounds half a step up
    EXPECT_EQ(Recorded()[255], 65152);
    for (uint32_t c = 1; c < 3; ++c)
        for (uint32_t i = 0; i < 256; ++i)
            ASSERT_EQ(m_pKeyWindows->GetGammaRamp(c)[i], Recorded()[i]);
}

TEST_F(OvGammaCorrectionTest, BlackPictureLiftsWhiteToTheRangeAndAdaptationWalksDownToTheLowestWhite)
{
    const std::vector<uint8_t> black = Uniform(0);
    m_pGamma->AnalysePixels(black.data(), 256);
    EXPECT_EQ(m_pGamma->m_fMeasuredBlack, 0.0f);
    EXPECT_EQ(m_pGamma->m_fMeasuredMean, 0.0f);
    // An all-black picture has no spread, so the measured white is lifted to 0.2 above black.
    // Holding KEY_J turns this off, as the next test shows.
    EXPECT_FLOAT_EQ(m_pGamma->m_fMeasuredWhite, 0.2f);
    EXPECT_FLOAT_EQ(m_pGamma->m_afHistogram[0], 1.0f);
    m_pGamma->Adapt();
    EXPECT_FLOAT_EQ(m_pGamma->m_fWhite, 0.995f);
    EXPECT_EQ(m_pGamma->m_fBlack, 0.0f);
    // One call has taken white to 0.995. At 0.005 a call the remaining way to 0.4 takes 119 calls,
    // so 200 show that it stops there and does not follow the measured 0.2.
    for (int i = 0; i < 200; ++i)
        m_pGamma->Adapt();
    EXPECT_FLOAT_EQ(m_pGamma->m_fWhite, 0.4f);
    EXPECT_LE(m_pGamma->m_fMid, m_pGamma->m_fWhite);
}

TEST_F(OvGammaCorrectionTest, DeveloperKeysHoldTheRampAndSkipTheRangeLimits)
{
    // With KEY_H held the ramp is the straight line i * 255, ending at 65025. White is set to 0.6
    // so that a ramp built from the adapted values would differ.
    m_Keyboard.m_Held = {OvSgGammaCorrection::KEY_H};
    m_pGamma->m_fWhite = 0.6f;
    m_pGamma->BuildGammaRamp();
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(Recorded()[i], i * 255u) << i;

    m_Keyboard.m_Held = {OvSgGammaCorrection::KEY_J};
    const std::vector<uint8_t> black = Uniform(0);
    m_pGamma->AnalysePixels(black.data(), 256);
    EXPECT_EQ(m_pGamma->m_fMeasuredWhite, 0.0f);
    EXPECT_EQ(m_pGamma->m_fMeasuredBlack, 0.0f);
}

// With black equal to white there is no slope between them, so the ramp becomes a step. 0.4 * 255
// = 102: entries up to 101 get the lowest value, 0.5 * 255 = 127, and entry 102 already gets the
// highest, 65152.
TEST_F(OvGammaCorrectionTest, EqualBlackAndWhiteMakeAStepAt102)
{
    m_pGamma->m_fBlack = m_pGamma->m_fWhite = m_pGamma->m_fMid = 0.4f;
    m_pGamma->BuildGammaRamp();
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(Recorded()[i], i <= 101 ? 127 : 65152) << i;
}

TEST_F(OvGammaCorrectionTest, WindowedModeQueuesNothingWhileUpdateKeepsTheUnchangedRamp)
{
    m_pGamma->Render();
    EXPECT_EQ(Entries(8).size(), 1u);
    // Drops the entry queued by the first Render and opens a new pass, so the check for an empty
    // list below sees the windowed Render alone.
    m_pWindow->DiscardPasses(0);
    m_pWindow->DiscardPasses(1);
    BeginPass(m_pWindow);

    m_pKeyWindows->m_uiWindowed = 1;
    m_pGamma->Render();
    EXPECT_TRUE(Entries(8).empty());
    EXPECT_EQ(OvSgGammaCorrection::CycleStep(), 0u);
    // ActiveRender set: Update leaves the ramp to the cycle.
    m_pGamma->Update();
    EXPECT_EQ(m_pKeyWindows->GetGammaRampCount(), 0u);
    m_pGamma->m_uiBaseFlags &= ~Bnf_ActiveRender;
    // A white of 0.5 would bend the ramp if Update used it. The expected 200 * 255 shows that
    // Update sends the straight line instead.
    m_pGamma->m_fWhite = 0.5f;
    m_pGamma->Update();
    ASSERT_EQ(m_pKeyWindows->GetGammaRampCount(), 1u);
    EXPECT_EQ(Recorded()[200], 200u * 255u);
    // The switch off: nothing at all.
    m_pSfx->m_uiEnableAdaptiveGamma = 0;
    m_pGamma->Update();
    EXPECT_EQ(m_pKeyWindows->GetGammaRampCount(), 1u);
}

TEST_F(OvGammaCorrectionTest, CycleWithoutReadBackKeepsTheAdaptedValuesAndSuppressionHoldsTheStep)
{
    // The pool answers a texture that holds no pixels to read.
    auto* pTarget = new OvDefTextureNode;
    pTarget->AddRef();
    m_Owned.push_back(pTarget);
    m_Log.m_pScratchTarget = pTarget;
    // The measured white of 0.9 differs from the adapted 0.7, so an adaptation step taken in spite
    // of the failed read-back would show in the exact comparisons below.
    m_pGamma->m_fBlack = 0.1f;
    m_pGamma->m_fWhite = 0.7f;
    m_pGamma->m_fMid = 0.3f;
    m_pGamma->m_fMeasuredWhite = 0.9f;

    // Drawing into an offscreen window must not advance the cycle; the step is still 0 afterwards.
    m_pWindow->m_uiBaseFlags |= OV_WINDOW_BASE_OFFSCREEN;
    m_pGamma->Draw(nullptr);
    EXPECT_EQ(OvSgGammaCorrection::CycleStep(), 0u);
    m_pWindow->m_uiBaseFlags &= ~OV_WINDOW_BASE_OFFSCREEN;

    // A full cycle is three draws, with steps 0, 1, 2 and back to 0. The ramp is handed over in
    // the third draw only, hence the count of 0 before it and 1 after it.
    m_pGamma->Draw(nullptr);
    EXPECT_EQ(OvSgGammaCorrection::CycleStep(), 1u);
    m_pGamma->Draw(nullptr);
    EXPECT_EQ(OvSgGammaCorrection::CycleStep(), 2u);
    EXPECT_EQ(m_pGamma->m_fBlack, 0.1f);
    EXPECT_EQ(m_pGamma->m_fWhite, 0.7f);
    EXPECT_EQ(m_pGamma->m_fMid, 0.3f);
    EXPECT_EQ(m_pKeyWindows->GetGammaRampCount(), 0u);
    m_pGamma->Draw(nullptr);
    EXPECT_EQ(OvSgGammaCorrection::CycleStep(), 0u);
    EXPECT_EQ(m_pKeyWindows->GetGammaRampCount(), 1u);
}

TEST_F(OvGammaCorrectionTest, DebugRenderDrawsTheHistogramAndRampGraphsInTheirBoxes)
{
    GraphRecorder graphs;
    const std::vector<uint8_t> mid = Uniform(128);
    // KEY_J keeps the measured values free of the range limits. Black, white and mean then all
    // stay at 128/255 and the three markers share one position.
    m_Keyboard.m_Held = {OvSgGammaCorrection::KEY_J};
    m_pGamma->AnalysePixels(mid.data(), 256);
    m_pGamma->BuildGammaRamp();
    m_pGamma->DebugRender();
    const std::vector<GraphRecorder::Call>& c = graphs.m_Calls;
    // The nine calls are the histogram's box, three markers and its lines, then the ramp's box and
    // three strips. The indices below depend on this order.
    ASSERT_EQ(c.size(), 9u);
    EXPECT_EQ(c[0].m_Name, "FillRect");
    EXPECT_EQ(c[0].m_Rect, (std::vector<float>{48.0f, 175.0f, 100.0f, 80.0f}));
    EXPECT_EQ(c[0].m_Colours[0], 0x10808080u);
    // Markers: black (green), white (red), mean (blue), each at 128/255.
    const float v = 128.0f * 0.003921569f;
    EXPECT_EQ(c[1].m_Name, "Triangles");
    EXPECT_EQ(c[1].m_Colours[0], 0x80008000u);
    EXPECT_EQ(c[2].m_Colours[0], 0x80800000u);
    EXPECT_EQ(c[3].m_Colours[0], 0x80000080u);
    // The graph keeps a margin of 5% of the box on each side. With v = 0.50196 the tip is at 48 +
    // 5 + 45.18 = 98.18, and its base line is at 255 - 0.05 * 80 = 251.
    EXPECT_NEAR(c[3].m_Points[0].x, 48.0f + (0.05f + 0.9f * v) * 100.0f, 1e-3f);
    EXPECT_NEAR(c[3].m_Points[0].y, 251.0f, 1e-4f);
    EXPECT_NEAR(c[3].m_Points[2].x, 48.0f + 0.9f * v * 100.0f, 1e-3f);
    // The histogram: 256 lines, bin 128 full height, the others flat.
    EXPECT_EQ(c[4].m_Name, "Lines");
    ASSERT_EQ(c[4].m_Points.size(), 512u);
    // Each bin owns two points, 2 * i and 2 * i + 1, so bin 128 ends at point 257 and bin 1 at
    // point 3. A full bin reaches 95% of the height: 255 - 76 = 179.
    EXPECT_NEAR(c[4].m_Points[257].y, 255.0f - 0.95f * 80.0f, 1e-3f);
    EXPECT_NEAR(c[4].m_Points[3].y, 251.0f, 1e-4f);
    EXPECT_NEAR(c[4].m_Points[256].x, 48.0f + (0.05f + 0.0035294f * 128.0f) * 100.0f, 1e-3f);
    // The ramp graph: its box, then red, green and blue strips of 256 points.
    EXPECT_EQ(c[5].m_Rect, (std::vector<float>{48.0f, 310.0f, 100.0f, 80.0f}));
    const uint32_t auiColours[3] = {0x80800000u, 0x80008000u, 0x80000080u};
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(c[6 + k].m_Name, "LineStrip");
        ASSERT_EQ(c[6 + k].m_Points.size(), 256u);
        EXPECT_EQ(c[6 + k].m_Colours[0], auiColours[k]);
        EXPECT_NEAR(c[6 + k].m_Points[255].x, 148.0f, 1e-3f);
        // The high byte of the 16-bit entry is scaled to the box height and measured up from the
        // bottom, 310 + 80 = 390. An entry of 24902 has the high byte 97 and lands at about 359.6.
        EXPECT_NEAR(c[6 + k].m_Points[128].y,
                    390.0f - float(OvSgGammaCorrection::Ramp()[k][128] >> 8) * 80.0f / 255.0f, 1e-3f);
    }
}

// --- Motion blur ----------------------------------------------------------------------------------

class OvMotionBlurTest : public OvSfxFrameEffectTest
{
protected:
    void SetUp() override
    {
        OvSfxFrameEffectTest::SetUp();
        m_pTarget = new OvDefTextureNode;
        m_pTarget->AddRef();
        m_Owned.push_back(m_pTarget);
        m_Log.m_pScratchTarget = m_pTarget;
        OvSgMotionBlur::JitterToggle() = 0;
        m_pBlur = Instance<OvDefMotionBlur, OvSgMotionBlur>();
        ASSERT_NE(m_pBlur, nullptr);
    }
    void TearDown() override
    {
        m_Log.m_pScratchTarget = nullptr;
        OvSfxFrameEffectTest::TearDown();
    }
    // Plans one frame of 1000 x 500 pixels that lasts 0.25. A call is not a plain query: it moves
    // on the history, the jitter side and the shake's time, so the number and order of calls
    // matter in these tests.
    std::vector<OvMotionBlurOp> Plan() { return m_pBlur->Plan(1000, 500, 0.25f); }
    static std::vector<int> Kinds(const std::vector<OvMotionBlurOp>& ops)
    {
        std::vector<int> kinds;
        for (const OvMotionBlurOp& op : ops)
            kinds.push_back(int(op.m_eKind));
        return kinds;
    }
    static constexpr int C = OvMotionBlurOp::COPY_SCREEN;
    static constexpr int B = OvMotionBlurOp::BLIT;
    static constexpr int Q = OvMotionBlurOp::COMPOSITE;

    OvDefTextureNode* m_pTarget = nullptr;
    OvSgMotionBlur* m_pBlur = nullptr;
};

TEST_F(OvMotionBlurTest, FeedbackBlendsTheHistoryAtTheFactorAndKeepsTheResult)
{
    m_pBlur->BlurFactor = 0.5f;
    std::vector<OvMotionBlurOp> ops = Plan();
    EXPECT_EQ(Kinds(ops), (std::vector<int>{C, Q, C}));   // a fresh history first
    // The factor becomes the alpha in the top byte, truncated: 0.5 * 255 = 127.5 gives 0x7F.
    EXPECT_EQ(ops[1].m_uiColour, 0x7FFFFFFFu);
    EXPECT_EQ(ops[1].m_pSource, m_pTarget);
    EXPECT_EQ(ops[2].m_pTarget, m_pTarget);
    EXPECT_EQ(Kinds(Plan()), (std::vector<int>{Q, C}));

    // A factor of 1.0 or one below 0.01 plans nothing. The history is stale after such frames, so
    // the next active plan starts with a screen copy again.
    m_pBlur->BlurFactor = 1.0f;
    EXPECT_TRUE(Plan().empty());
    m_pBlur->BlurFactor = 0.009f;
    EXPECT_TRUE(Plan().empty());
    m_pBlur->BlurFactor = 0.5f;
    EXPECT_EQ(Kinds(Plan()), (std::vector<int>{C, Q, C}));
}

TEST_F(OvMotionBlurTest, SidewaysJitterAlternatesStartingNegative)
{
    m_pBlur->BlurFactor = 0.5f;
    m_pBlur->InteraxialDisplacementX = 4.0f;
    const float hx = 0.5f;   // 1000 units over 1000 pixels, halved
    // Index 1 because the first plan begins with the copy that makes the history; later plans
    // begin with the composite. The shift is -4, +4, -4 with half a pixel taken off: -4.5, 3.5,
    // -4.5.
    EXPECT_FLOAT_EQ(Plan()[1].m_DestRect.x, -4.0f - hx);
    EXPECT_FLOAT_EQ(Plan()[0].m_DestRect.x, 4.0f - hx);
    EXPECT_FLOAT_EQ(Plan()[0].m_DestRect.x, -4.0f - hx);
    EXPECT_FLOAT_EQ(Plan()[0].m_DestRect.y, -1.0f);   // hy: 1000 units over 500 pixels, halved
}

TEST_F(OvMotionBlurTest, ExpansionInsetsGrowAndOnlyTheInnerPassesCopyBack)
{
    m_pBlur->BlurType = 1;
    EXPECT_TRUE(Plan().empty());   // factor 0
    m_pBlur->ExpansionBlurFactor = 0.5f;
    const std::vector<OvMotionBlurOp> ops = Plan();
    // A copy, a first blit, five passes with a copy back after all but the last, then the
    // composite: 1 + 1 + 5 + 4 + 1 = 12.
    EXPECT_EQ(Kinds(ops), (std::vector<int>{C, B, B, B, B, B, B, B, B, B, B, Q}));
    EXPECT_STREQ(m_pTarget->GetName(), "Motion Blur, source 2");
    const float afInsets[5][2] = {{5.5f, 6.0f}, {9.1f, 10.2f}, {12.7f, 14.4f}, {16.3f, 18.6f}, {19.9f, 22.8f}};
    for (int i = 0; i < 5; ++i)
    {
        // Pass i is at 2 + 2 * i, with the copy back after it. The insets grow by 3.6 across and
        // 4.2 down: pass 2 has 5.5 + 7.2 = 12.7 and 6 + 8.4 = 14.4.
        const OvMotionBlurOp& pass = ops[2 + 2 * i];
        ASSERT_TRUE(pass.m_bSourceRect);
        EXPECT_NEAR(pass.m_SourceRect.x, afInsets[i][0], 1e-4f) << i;
        EXPECT_NEAR(pass.m_SourceRect.y, afInsets[i][1], 1e-4f) << i;
        EXPECT_NEAR(pass.m_SourceRect.w, 1000.0f - 2.0f * afInsets[i][0], 1e-3f);
        EXPECT_EQ(pass.m_uiColour, 0x80FFFFFFu);
    }
    EXPECT_EQ(ops[11].m_uiColour, 0x7FFFFFFFu);
    m_pBlur->ExpansionBlurCount = 0;
    EXPECT_EQ(Kinds(Plan()), (std::vector<int>{C, B, Q}));
}

TEST_F(OvMotionBlurTest, ShakeDecaysOverItsLengthAndStops)
{
    m_pBlur->BlurType = 2;
    m_pBlur->Radius = 10.0f;
    m_pBlur->ExpansionBlurFactor = 1.0f;
    EXPECT_TRUE(Plan().empty());   // not triggered
    m_pBlur->Trigger(nullptr);
    // This first plan is at t = 0; each later one adds 0.25. The second pass, ops[4], shows the
    // decay: 2.0, 1.5, 1.0.
    std::vector<OvMotionBlurOp> ops = Plan();
    ASSERT_EQ(Kinds(ops), (std::vector<int>{C, B, B, B, B, B, B, B, B, B, B, Q}));
    auto Offset = [](const OvMotionBlurOp& op) { return std::hypot(op.m_DestRect.x, op.m_DestRect.y); };
    EXPECT_NEAR(Offset(ops[2]), 10.0f, 1e-4f);
    EXPECT_NEAR(Offset(ops[4]), 2.0f, 1e-4f);
    EXPECT_EQ(ops[11].m_uiColour, 0xFFFFFFFFu);
    // t = 0.25, 0.5, 0.75: r = 1.5, 1.0, 0.5.
    ops = Plan();
    EXPECT_NEAR(Offset(ops[4]), 1.5f, 1e-4f);
    EXPECT_EQ(ops[11].m_uiColour, 0xFFFFFFFFu);
    ops = Plan();
    EXPECT_NEAR(Offset(ops[4]), 1.0f, 1e-4f);
    ops = Plan();
    // Only the alpha is compared. It was still 255 at t = 0.25 and is down to half at t = 0.75.
    EXPECT_EQ(ops[11].m_uiColour >> 24, 127u);
    EXPECT_FALSE(Plan().empty());   // t = 1: r = 0 at the end of the frame
    EXPECT_TRUE(Plan().empty());    // past the length: stopped
    EXPECT_EQ(m_pBlur->m_fShakeRadius, 0.0f);
}

TEST_F(OvMotionBlurTest, ShakeWithoutLengthNeverEndsUntilReset)
{
    m_pBlur->BlurType = 2;
    m_pBlur->Radius = 10.0f;
    // A length of zero switches the decay off: the fifth pass, ops[10], keeps its offset of 10 in
    // ten plans, and only Reset ends the shake.
    m_pBlur->BlurShakeLength = 0.0f;
    m_pBlur->Trigger(nullptr);
    for (int i = 0; i < 10; ++i)
    {
        const std::vector<OvMotionBlurOp> ops = Plan();
        ASSERT_FALSE(ops.empty());
        // The composite is shifted by half a pixel only, (-0.5, -1); the shake moves the passes
        // before it.
        EXPECT_NEAR(std::hypot(ops.back().m_DestRect.x, ops.back().m_DestRect.y), std::hypot(-0.5f, -1.0f), 1e-4f);
        EXPECT_NEAR(std::hypot(ops[10].m_DestRect.x, ops[10].m_DestRect.y), 10.0f, 1e-4f);
    }
    m_pBlur->Reset(nullptr);
    EXPECT_TRUE(Plan().empty());
}

TEST_F(OvMotionBlurTest, OtherTypesQueueButDrawNothingAndLargeSettingsStayInside)
{
    m_pBlur->BlurType = 3;
    m_pBlur->BlurFactor = 0.5f;
    m_pBlur->Render();
    EXPECT_EQ(Entries(7).size(), 1u);
    EXPECT_TRUE(Plan().empty());

    // Twenty passes of a shake use the eight shake entries only; a start level of
    // 40 shifts the size by 8 at most.
    m_pBlur->BlurType = 2;
    m_pBlur->Radius = 10.0f;
    m_pBlur->ExpansionBlurCount = 20;
    m_pBlur->ExpansionStartLevel = 40;
    m_pBlur->Trigger(nullptr);
    m_Log.m_Calls.clear();
    const std::vector<OvMotionBlurOp> ops = Plan();
    // Eight passes instead of twenty: 2 + 16 - 1 + 1 = 18. The expansion type below has no such
    // cap and plans all twenty, 42 operations.
    EXPECT_EQ(ops.size(), 2u + 8u * 2u - 1u + 1u);
    // The last number is the size after the limited shift: 1000 >> 8 = 3.
    EXPECT_EQ(m_Log.m_Calls.front(), "screentarget 0 3");
    m_pBlur->BlurType = 1;
    m_pBlur->ExpansionBlurFactor = 0.5f;
    EXPECT_EQ(m_pBlur->Plan(1000, 500, 0.25f).size(), 2u + 20u * 2u - 1u + 1u);
    m_pBlur->BlurType = 0;
    m_pBlur->StartLevel = 40;
    m_Log.m_Calls.clear();
    Plan();
    EXPECT_EQ(m_Log.m_Calls.front(), "screentarget 2 3");
}

TEST_F(OvMotionBlurTest, RenderFollowsTheSwitchAndLooksTheMaskUpByName)
{
    auto* pMask = new OvDefTextureNode;
    pMask->AddRef();
    pMask->SetName("BlurMask");
    m_Owned.push_back(pMask);
    m_pBlur->blurMaskUidStr = "BlurMask";
    OvSfxManager* pSfx = OvSfxManager::Get();
    pSfx->m_uiEnableBlur = 0;
    m_pBlur->Render();
    EXPECT_TRUE(Entries(7).empty());
    // The switch is read at each Render. TearDown does not restore it, so this line also leaves it
    // on for later tests.
    pSfx->m_uiEnableBlur = 1;
    m_pBlur->Render();
    EXPECT_EQ(Entries(7).size(), 1u);
    // Not listed by the texture manager: no mask, and the type-1 plan has no mask pass.
    EXPECT_EQ(m_pBlur->GetMaskTexture(), nullptr);
    m_pBlur->BlurType = 1;
    m_pBlur->ExpansionBlurFactor = 0.5f;
    for (const OvMotionBlurOp& op : Plan())
        EXPECT_NE(op.m_eKind, OvMotionBlurOp::MASK);
}
