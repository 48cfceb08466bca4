// The effects that hand their geometry to the prim manager: the screen flash's
// window quad, the heat haze's strip and the television effect's strip, band and
// noise, read back from the queued sections.
#include <cmath>
#include <string>

#include "OvSfxFrameEffectsTest.h"
#include "core/OvAttribute.h"
#include "core/OvCRand.h"
#include "core/OvDataTypeBase.h"
#include "render/post/OvSgSfxHeatHaze.h"
#include "render/post/OvSgSfxScreenFlash.h"
#include "render/post/OvSgSfxTV.h"

namespace
{
// One frame of an effect: Update, then Render, as the traversals run them.
template <class T>
void Frame(T* pEffect)
{
    pEffect->Update();
    pEffect->Render();
}

// Writes the attribute's value from its text form, as a loaded file does.
void WriteText(OvAttribute* pAttribute, const char* pcText)
{
    ASSERT_NE(pAttribute, nullptr);
    OvAttribute source;
    source.SetText(pcText);
    pAttribute->GetDataType()->ParseText(*pAttribute, source, pAttribute->m_pValue, nullptr);
}

uint32_t AlphaOf(uint32_t uiWord)
{
    return uiWord >> 24;
}
}  // namespace

// --- Screen flash ------------------------------------------------------------------------------

class OvScreenFlashTest : public OvSfxFrameEffectTest
{
protected:
    OvSgSfxScreenFlash* Flash(float fLength, float fAlpha, uint32_t uiFade = 0)
    {
        OvSgSfxScreenFlash* pFlash = Instance<OvDefSfxScreenFlash, OvSgSfxScreenFlash>(&m_pDef);
        m_pDef->FlashLength = fLength;
        m_pDef->Colour = OvfRGBA(1.0f, 0.0f, 0.0f, fAlpha);
        m_pDef->FadeStrategy = uiFade;
        return pFlash;
    }
    // The alpha bytes of the quads drawn over n frames (-1 for no quad).
    std::vector<int> Alphas(OvSgSfxScreenFlash* pFlash, int n)
    {
        std::vector<int> alphas;
        for (int i = 0; i < n; ++i)
        {
            m_pPrims->ResetBatches();
            Frame(pFlash);
            const std::vector<OvQueuedBatch> b = Batches();
            alphas.push_back(b.empty() ? -1 : int(AlphaOf(b[0].m_Colours[0])));
        }
        return alphas;
    }
    OvDefSfxScreenFlash* m_pDef = nullptr;
};

TEST_F(OvScreenFlashTest, TriggeredFlashIsOneWindowQuadInQueueSevenFadingLinearlyToNothing)
{
    OvSgSfxScreenFlash* pFlash = Flash(4.0f / 60.0f, 1.0f);
    pFlash->Trigger(nullptr);
    m_pPrims->ResetBatches();
    Frame(pFlash);
    const std::vector<OvQueuedBatch> b = Batches();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].m_uiListCode, 7u);
    EXPECT_EQ(b[0].m_uiVertices, 4u);
    EXPECT_EQ(b[0].m_uiPrimitives, 2u);
    EXPECT_EQ(b[0].m_pMaterial, m_pText);
    EXPECT_EQ(b[0].m_Colours[0], 0xFFFF0000u);
    // 1 - t at t = 1/4, 2/4, 3/4, then 4/4 (within rounding of 0), then spent.
    const std::vector<int> alphas = Alphas(pFlash, 5);
    EXPECT_EQ(alphas[0], 191);
    EXPECT_EQ(alphas[1], 127);
    EXPECT_EQ(alphas[2], 63);
    EXPECT_LE(alphas[3], 0);
    EXPECT_EQ(alphas[4], -1);
}

TEST_F(OvScreenFlashTest, LengthsAndFadeShapes)
{
    // Length 0: exactly the frame of the trigger at ColourAlpha.
    OvSgSfxScreenFlash* pZero = Flash(0.0f, 0.5f);
    pZero->Trigger(nullptr);
    EXPECT_EQ(Alphas(pZero, 3), (std::vector<int>{127, -1, -1}));
    // A negative length shows nothing.
    OvSgSfxScreenFlash* pNegative = Flash(-1.0f, 1.0f);
    pNegative->Trigger(nullptr);
    EXPECT_EQ(Alphas(pNegative, 2), (std::vector<int>{-1, -1}));
    // Sine: from 0 up to ColourAlpha at half the length, back to 0.
    OvSgSfxScreenFlash* pSine = Flash(4.0f / 60.0f, 1.0f, 1);
    pSine->Trigger(nullptr);
    const std::vector<int> sine = Alphas(pSine, 5);
    EXPECT_EQ(sine[0], -1);   // sin(0): nothing drawn
    EXPECT_EQ(sine[1], 180);
    EXPECT_EQ(sine[2], 255);
    EXPECT_EQ(sine[3], 180);
    EXPECT_LE(sine[4], 0);
}

TEST_F(OvScreenFlashTest, ColoursClampPerByteAndPausedFlashHoldsItsAlpha)
{
    OvSgSfxScreenFlash* pFlash = Flash(1.0f, 2.0f);
    m_pDef->Colour = OvfRGBA(1.5f, -0.5f, 0.5f, 2.0f);
    pFlash->Trigger(nullptr);
    m_pPrims->ResetBatches();
    Frame(pFlash);
    ASSERT_EQ(Batches().size(), 1u);
    EXPECT_EQ(Batches()[0].m_Colours[0], 0xFFFF007Fu);

    pFlash->m_uiBaseFlags |= Bnf_Paused;
    pFlash->Update();
    const float fHeld = pFlash->m_fAlpha;
    const float fElapsed = pFlash->m_fElapsed;
    for (int i = 0; i < 3; ++i)
        pFlash->Update();
    EXPECT_EQ(pFlash->m_fAlpha, fHeld);
    EXPECT_EQ(pFlash->m_fElapsed, fElapsed);
}

TEST_F(OvScreenFlashTest, ColourAlphaIsTheAlphaOfColour)
{
    Flash(1.0f, 1.0f);
    OvAttribute root;
    root.SetAsRoot("Def", MakeAttributeType(ATTR_TYPE_NONE), m_pDef, 1);
    m_pDef->DeclareAttributes(&root, nullptr);
    ASSERT_NE(root.FindChild("ColourAlpha"), nullptr);
    ASSERT_NE(root.FindChild("Colour"), nullptr);
    WriteText(root.FindChild("ColourAlpha"), "0.25");
    EXPECT_FLOAT_EQ(m_pDef->Colour.a, 0.25f);
    EXPECT_EQ(root.FindChild("Colour")->m_pValue, static_cast<void*>(&m_pDef->Colour));
    EXPECT_EQ(root.FindChild("ColourAlpha")->m_pValue, static_cast<void*>(&m_pDef->Colour.a));
}

TEST_F(OvScreenFlashTest, InstanceWithoutDefinitionDoesNothing)
{
    auto* pFlash = new OvSgSfxScreenFlash;
    pFlash->AddRef();
    m_Owned.push_back(pFlash);
    EXPECT_EQ(pFlash->Trigger(nullptr), 1);
    pFlash->m_fAlpha = 1.0f;
    m_pPrims->ResetBatches();
    Frame(pFlash);
    EXPECT_TRUE(Batches().empty());
}

// --- Heat haze ----------------------------------------------------------------------------------

class OvHeatHazeTest : public OvSfxFrameEffectTest
{
protected:
    OvSgSfxHeatHaze* Haze() { return Instance<OvDefSfxHeatHaze, OvSgSfxHeatHaze>(); }
    void FrameAtTimeZero(OvSgSfxHeatHaze* pHaze)
    {
        m_pClock->m_fFrameTime = 0.0f;
        m_pPrims->ResetBatches();
        Frame(pHaze);
        m_pClock->m_fFrameTime = 1.0f / 60.0f;
    }
};

TEST_F(OvHeatHazeTest, DefaultsDrawOneStripOfTwentyBandsInQueueTwentyFiveOverTheScreenCopy)
{
    OvSgSfxHeatHaze* pHaze = Haze();
    ASSERT_NE(pHaze->m_pMaterial, nullptr);
    EXPECT_STREQ(pHaze->m_pMaterial->GetName(), "HeatHaze");
    FrameAtTimeZero(pHaze);
    const std::vector<OvQueuedBatch> b = Batches();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].m_uiListCode, 25u);
    EXPECT_TRUE(b[0].m_bUnderList) << "under the composites the frame puts in the same list";
    EXPECT_FALSE(m_pPrims->IsUnderList()) << "the manager's rule is left as it was";
    EXPECT_EQ(b[0].m_uiKind, 4u);
    EXPECT_EQ(b[0].m_uiVertices, 42u);
    EXPECT_EQ(b[0].m_uiPrimitives, 40u);
    EXPECT_EQ(b[0].m_pMaterial, pHaze->m_pMaterial);
    EXPECT_EQ(pHaze->m_pMaterial->m_Stages.GetCount(), 1u);
    // The alpha channel is never written.
    EXPECT_EQ(pHaze->m_pMaterial->m_BasicState_m_uiState1 & (1u << 5), 0u);
    EXPECT_NE(pHaze->m_pMaterial->m_BasicState_m_uiState1 & (7u << 2), 0u);
    for (uint32_t i = 0; i <= 20; ++i)
    {
        const float fShift = 0.2f * std::sin(float(i) / 20.0f);
        EXPECT_FLOAT_EQ(b[0].m_Positions[2 * i].x, 0.0f);
        EXPECT_FLOAT_EQ(b[0].m_Positions[2 * i].y, 50.0f * float(i));
        EXPECT_FLOAT_EQ(b[0].m_Positions[2 * i + 1].x, 1000.0f);
        EXPECT_NEAR(b[0].m_Uvs[4 * i], fShift, 1e-6f) << i;
        EXPECT_NEAR(b[0].m_Uvs[4 * i + 2], fShift + 1.0f, 1e-6f) << i;
        EXPECT_NEAR(b[0].m_Uvs[4 * i + 1], float(i) / 20.0f, 1e-6f);
        EXPECT_EQ(b[0].m_Colours[2 * i], 0xFFFFFFFFu);
    }
    EXPECT_NEAR(b[0].m_Uvs[80], 0.168f, 0.0005f);
}

TEST_F(OvHeatHazeTest, ZeroMagnitudesRedrawTheCopyUnshiftedAndAFrozenClockKeepsTheShape)
{
    OvSgSfxHeatHaze* pHaze = Haze();
    pHaze->SetWaveA(1.0f, 0.0f, 0.3f, 2.0f);
    pHaze->SetWaveB(2.0f, 0.0f, 0.1f, 3.0f);
    float afA[4];
    pHaze->GetWaveA(&afA[0], &afA[1], &afA[2], &afA[3]);
    EXPECT_EQ(afA[3], 2.0f);
    m_pPrims->ResetBatches();
    Frame(pHaze);
    for (uint32_t i = 0; i <= 20; ++i)
        EXPECT_EQ(Batches()[0].m_Uvs[4 * i], 0.0f);

    pHaze->SetWaveA(1.0f, 0.1f, 0.0f, 1.0f);
    m_pPrims->ResetBatches();
    Frame(pHaze);
    const std::vector<float> before = Batches()[0].m_Uvs;
    const float fTime = pHaze->m_fWaveTime;
    Pause(true);
    m_pPrims->ResetBatches();
    Frame(pHaze);
    ASSERT_EQ(Batches().size(), 1u);
    EXPECT_EQ(Batches()[0].m_Uvs, before);
    EXPECT_EQ(pHaze->m_fWaveTime, fTime);
    Pause(false);
}

TEST_F(OvHeatHazeTest, BandCountZeroIsRefusedAndNoArraysMeansNothingDrawn)
{
    OvSgSfxHeatHaze* pHaze = Haze();
    EXPECT_FALSE(pHaze->SetBandCount(0));
    EXPECT_EQ(pHaze->m_uiBands, 20u);
    EXPECT_TRUE(pHaze->SetBandCount(1));
    m_pPrims->ResetBatches();
    Frame(pHaze);
    ASSERT_EQ(Batches().size(), 1u);
    EXPECT_EQ(Batches()[0].m_uiVertices, 4u);
    EXPECT_FLOAT_EQ(Batches()[0].m_Positions[2].y, 1000.0f);

    pHaze->DeleteRuntimeData();
    m_pPrims->ResetBatches();
    Frame(pHaze);
    EXPECT_TRUE(Batches().empty());
}

TEST_F(OvHeatHazeTest, ColourAWritesOnlyTheAlphaByteClampedTo255)
{
    OvSgSfxHeatHaze* pHaze = Haze();
    OvAttribute root;
    root.SetAsRoot("Haze", MakeAttributeType(ATTR_TYPE_NONE), pHaze, 1);
    pHaze->DeclareAttributes(&root, nullptr);
    pHaze->Colour = OvRGBA(10, 20, 30, 255);
    const float fMagA = pHaze->MagA;
    // The attribute has a word of its own: nothing it takes reaches past the colour.
    ASSERT_NE(root.FindChild("ColourA"), nullptr);
    EXPECT_EQ(root.FindChild("ColourA")->m_pValue, static_cast<void*>(&pHaze->ColourA));
    struct Case
    {
        uint32_t m_uiWritten;
        uint8_t m_uiAlpha;
    };
    for (const Case& c : {Case{64, 64}, Case{1000, 255}, Case{0xFFFFFFFFu, 255}, Case{0, 0}})
    {
        pHaze->ColourA = c.m_uiWritten;
        m_pPrims->ResetBatches();
        Frame(pHaze);
        EXPECT_EQ(Batches()[0].m_Colours[0], OvRGBA(10, 20, 30, c.m_uiAlpha).GetWord()) << c.m_uiWritten;
    }
    EXPECT_EQ(pHaze->MagA, fMagA);
    // The colour written whole carries its own alpha, which "ColourA" then reads.
    pHaze->Colour = OvRGBA(1, 2, 3, 99);
    EXPECT_EQ(pHaze->GetStripColour(), OvRGBA(1, 2, 3, 99));
    EXPECT_EQ(pHaze->ColourA, 99u);
}

// --- Television effect ------------------------------------------------------------------------

namespace
{
int g_iNextDraw = 0;
std::vector<int> g_Draws;
int ScriptedRand()
{
    const int i = g_iNextDraw++;
    return g_Draws.empty() ? 0 : g_Draws[size_t(i) % g_Draws.size()];
}
}  // namespace

class OvTelevisionTest : public OvSfxFrameEffectTest
{
protected:
    void SetUp() override
    {
        OvSfxFrameEffectTest::SetUp();
        g_iNextDraw = 0;
        g_Draws = {80, 30, 10, 70, 20, 40, 60, 25, 75};
        OvSetCRandSource(&ScriptedRand);
    }
    void TearDown() override
    {
        OvSetCRandSource(nullptr);
        OvSfxFrameEffectTest::TearDown();
    }
    OvSgSfxTV* TV(const char* pcTrack)
    {
        OvDefSfxTV* pDef = nullptr;
        OvSgSfxTV* pTV = Instance<OvDefSfxTV, OvSgSfxTV>(&pDef);
        pDef->UidTrackMat = pcTrack;
        return pTV;
    }
};

TEST_F(OvTelevisionTest, WithoutTrackMaterialOneStripOfTenRowsWithRowsOneTwoAndEightJittered)
{
    OvSgSfxTV* pTV = TV("");
    ASSERT_NE(pTV->m_pTVMaterial, nullptr);
    EXPECT_EQ(std::string(pTV->m_pTVMaterial->GetName()), std::string(pTV->GetName()) + "_TV_Material");
    m_pPrims->ResetBatches();
    Frame(pTV);
    const std::vector<OvQueuedBatch> b = Batches();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].m_uiListCode, 7u);
    EXPECT_EQ(b[0].m_uiVertices, 20u);
    EXPECT_EQ(b[0].m_uiPrimitives, 18u);
    const float d1 = (0.80f - 0.5f) * 0.015f;
    const float d8 = (0.30f - 0.5f) * 0.01f;
    for (uint32_t k = 0; k < 10; ++k)
    {
        const float fShift = k == 1 ? d1 : k == 2 ? 0.66f * d1 : k == 8 ? d8 : 0.0f;
        EXPECT_FLOAT_EQ(b[0].m_Positions[2 * k].y, 100.0f * float(k));
        EXPECT_FLOAT_EQ(b[0].m_Positions[2 * k + 1].x, 1000.0f);
        EXPECT_NEAR(b[0].m_Uvs[4 * k], fShift, 1e-6f) << k;
        EXPECT_NEAR(b[0].m_Uvs[4 * k + 2], 1.0f + fShift, 1e-6f) << k;
        EXPECT_NEAR(b[0].m_Uvs[4 * k + 1], 0.1f * float(k), 1e-6f);
        EXPECT_EQ(b[0].m_Colours[2 * k], 0x80808080u);
    }
    EXPECT_EQ(g_iNextDraw, 2);
}

TEST_F(OvTelevisionTest, TrackMaterialAddsTheBandAndTheNoiseInQueueEightInThatOrder)
{
    OvDefMaterialNode* pTrack = NamedMaterial("Track");
    OvSgSfxTV* pTV = TV("Track");
    m_pPrims->ResetBatches();
    Frame(pTV);
    const std::vector<OvQueuedBatch> b = Batches();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].m_uiListCode, 7u);
    EXPECT_EQ(b[1].m_uiListCode, 8u);
    EXPECT_EQ(b[2].m_uiListCode, 8u);
    EXPECT_EQ(b[1].m_pMaterial, pTrack);
    EXPECT_EQ(b[1].m_uiVertices, 6u);
    EXPECT_EQ(b[1].m_uiPrimitives, 4u);
    EXPECT_EQ(b[2].m_uiVertices, 4u);
    EXPECT_EQ(b[2].m_uiPrimitives, 2u);
    // Draws after the two jitters: s = 10, t = 70, uL = 20, vT = 40, uR = 60; a = 25, b = 75.
    const float s = (10 * 0.0066f + 0.34f) * 12.0f;
    const float t = (0.70f - 0.5f) * 4.0f;
    EXPECT_NEAR(b[1].m_Positions[0].y, 100.0f - s + t, 1e-4f);
    EXPECT_NEAR(b[1].m_Positions[2].y, 100.0f + t, 1e-4f);
    EXPECT_NEAR(b[1].m_Positions[4].y, 100.0f + s + t, 1e-4f);
    EXPECT_EQ(b[1].m_Colours[0], 0x00808080u);
    EXPECT_EQ(b[1].m_Colours[3], 0x80808080u);
    EXPECT_NEAR(b[1].m_Uvs[0], 0.2f, 1e-6f);
    EXPECT_NEAR(b[1].m_Uvs[1], 0.4f, 1e-6f);
    EXPECT_NEAR(b[1].m_Uvs[2], 60 * 0.008f + 0.2f + 0.2f, 1e-6f);
    EXPECT_NEAR(b[1].m_Uvs[9], 0.6f, 1e-6f);
    EXPECT_NEAR(b[2].m_Uvs[0], 0.25f, 1e-6f);
    EXPECT_NEAR(b[2].m_Uvs[1], 0.75f, 1e-6f);
    EXPECT_NEAR(b[2].m_Uvs[6], 3.25f, 1e-6f);
    EXPECT_FLOAT_EQ(b[2].m_Positions[3].x, 1000.0f);
    EXPECT_FLOAT_EQ(b[2].m_Positions[3].y, 1000.0f);
    EXPECT_EQ(b[2].m_Colours[0], 0x20404040u);
    EXPECT_EQ(g_iNextDraw, 9);
}

TEST_F(OvTelevisionTest, FrozenClockKeepsTheJitterButTheBandMovesEveryFrame)
{
    NamedMaterial("Track");
    OvSgSfxTV* pTV = TV("Track");
    m_pPrims->ResetBatches();
    Frame(pTV);
    const std::vector<OvQueuedBatch> first = Batches();
    Pause(true);
    m_pPrims->ResetBatches();
    Frame(pTV);
    const std::vector<OvQueuedBatch> second = Batches();
    Pause(false);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0].m_Uvs, first[0].m_Uvs);
    EXPECT_EQ(g_iNextDraw, 9 + 7);
    EXPECT_NE(second[1].m_Positions[0].y, first[1].m_Positions[0].y);
}

TEST_F(OvTelevisionTest, InstanceWithoutDefinitionOrMaterialDoesNothing)
{
    auto* pTV = new OvSgSfxTV;
    pTV->AddRef();
    m_Owned.push_back(pTV);
    m_pPrims->ResetBatches();
    Frame(pTV);
    EXPECT_TRUE(Batches().empty());
    EXPECT_EQ(g_iNextDraw, 0);
}
