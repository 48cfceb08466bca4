// The swoosh trail: sampling of the blade into the ring, the setters and
// PostReset, the pulse phase, and the triangle list Render submits.
#include <gtest/gtest.h>

#include "OvWorldFxTestFixture.h"
#include "fx/world/OvSgSfxSwoosh.h"
#include "game/foes/FoeEffects.h"
#include "render/gl/OvDefMaterialNodeBase.h"
#include "render/gl/OvTextureManager.h"

using namespace lightningtest;

class OvSgSfxSwooshTest : public OvWorldEffectTest
{
protected:
    // A swoosh of the definition at the origin, its blade along +z.
    OvSgSfxSwoosh* Swoosh(OvDefSfxSwoosh* pDef)
    {
        auto* pSwoosh = Instance<OvSgSfxSwoosh>(pDef, "Swoosh");
        if (pSwoosh)
            SetWorld(pSwoosh, OvVector3());
        return pSwoosh;
    }
    // The blade moved to x (sideways), then the late update through the window manager's list.
    void MoveTo(OvSgSfxSwoosh* pSwoosh, float fX)
    {
        SetWorld(pSwoosh, OvVector3(fX, 0.0f, 0.0f));
        pSwoosh->Update();
        m_pWindows->RunLateUpdates();
    }
    void Draw(OvSgSfxSwoosh* pSwoosh)
    {
        RunFrame([pSwoosh] { pSwoosh->Render(); });
    }
};

TEST_F(OvSgSfxSwooshTest, ABladeMovedOneUnitSidewaysStoresSixSamplesAndLeavesTheRestPending)
{
    auto* pDef = Definition<OvDefSfxSwoosh>();
    auto* pSwoosh = Swoosh(pDef);
    ASSERT_NE(pSwoosh, nullptr);
    EXPECT_EQ(pSwoosh->m_fWidth, 10.0f);
    MoveTo(pSwoosh, 0.0f);
    ASSERT_EQ(pSwoosh->m_uiSampleCount, 1u);
    EXPECT_EQ(pSwoosh->GetSample(0).m_bKey, 1u);
    EXPECT_TRUE(Near(pSwoosh->GetSample(0).m_vTip, OvVector3(0, 0, 10)));

    MoveTo(pSwoosh, 1.0f);
    EXPECT_EQ(pSwoosh->m_uiSampleCount, 7u);
    EXPECT_NEAR(pSwoosh->m_fPendingSweep, 0.0625f, 1e-5f);
    EXPECT_TRUE(Near(pSwoosh->GetSample(5).m_vBase, OvVector3(0.15625f, 0, 0))) << Text(pSwoosh->GetSample(5).m_vBase);
    EXPECT_TRUE(Near(pSwoosh->GetSample(0).m_vTip, OvVector3(0.9375f, 0, 10))) << Text(pSwoosh->GetSample(0).m_vTip);
    EXPECT_EQ(pSwoosh->GetSample(0).m_bKey, 0u);
    EXPECT_TRUE(Near(pSwoosh->m_vPendingBase, OvVector3(1, 0, 0)));

    // The same place again adds nothing.
    MoveTo(pSwoosh, 1.0f);
    EXPECT_EQ(pSwoosh->m_uiSampleCount, 7u);
}

TEST_F(OvSgSfxSwooshTest, ASwingBackStoresTheTurningEdgeAsAKeySampleOnce)
{
    auto* pSwoosh = Swoosh(Definition<OvDefSfxSwoosh>());
    MoveTo(pSwoosh, 0.0f);
    MoveTo(pSwoosh, 1.0f);
    MoveTo(pSwoosh, 0.95f);   // back towards the newest sample at 0.9375
    ASSERT_EQ(pSwoosh->m_uiSampleCount, 8u);
    EXPECT_EQ(pSwoosh->GetSample(0).m_bKey, 1u);
    EXPECT_TRUE(Near(pSwoosh->GetSample(0).m_vBase, OvVector3(1, 0, 0)));
    EXPECT_EQ(pSwoosh->m_fPendingSweep, 0.0f);
    MoveTo(pSwoosh, 0.9f);    // still swinging back from a key: nothing more
    EXPECT_EQ(pSwoosh->m_uiSampleCount, 8u);
}

TEST_F(OvSgSfxSwooshTest, TheRingHoldsAHundredAndOverwritesTheOldest)
{
    auto* pSwoosh = Swoosh(Definition<OvDefSfxSwoosh>());
    MoveTo(pSwoosh, 0.0f);
    for (int i = 1; i <= 20; ++i)
        MoveTo(pSwoosh, float(i));
    EXPECT_EQ(pSwoosh->m_uiSampleCount, 100u);
    // 20 units at 0.15625 a sample: 128 stored after the first; the newest wrapped.
    EXPECT_EQ(pSwoosh->m_uiNewestSample, 128u % 100u);
    EXPECT_NEAR(pSwoosh->GetSample(0).m_vBase.x, 20.0f, 1e-3f);
    EXPECT_NEAR(pSwoosh->GetSample(99).m_vBase.x, 20.0f - 99 * 0.15625f, 1e-3f);
}

// Widths of 0 or below would loop for ever, "Quads" 0 would divide by zero,
// and a long jump stores no more than the ring holds.
TEST_F(OvSgSfxSwooshTest, DegenerateWidthsAndQuadsNeverLoopAndOneCallStoresAtMostTheRing)
{
    struct Case
    {
        float m_fWidth;
        uint32_t m_uiQuads;
        float m_fMove;
        uint16_t m_uiCount;
    };
    const Case aCases[] = {{0.0f, 64, 1.0f, 1}, {-10.0f, 64, 1.0f, 1}, {10.0f, 0, 6.0f, 2}, {10.0f, 64, 500.0f, 100}};
    for (const Case& c : aCases)
    {
        auto* pDef = Definition<OvDefSfxSwoosh>();
        pDef->Width = c.m_fWidth;
        pDef->Quads = c.m_uiQuads;
        auto* pSwoosh = Swoosh(pDef);
        MoveTo(pSwoosh, 0.0f);
        MoveTo(pSwoosh, c.m_fMove);
        EXPECT_EQ(pSwoosh->m_uiSampleCount, c.m_uiCount) << c.m_fWidth << " " << c.m_uiQuads;
    }
    // The editor raises "Quads" to 2.
    auto* pDef = Definition<OvDefSfxSwoosh>();
    pDef->Quads = 1;
    pDef->OnAttributesChanged(0);
    EXPECT_EQ(pDef->Quads, 2u);
}

TEST_F(OvSgSfxSwooshTest, SettersActAtTheNextLateUpdateAndRenderAndPostResetRestoresTheDefinition)
{
    auto* pDef = Definition<OvDefSfxSwoosh>();
    pDef->Flags = OV_SWOOSH_HARD_EDGE;
    auto* pSwoosh = Swoosh(pDef);
    MoveTo(pSwoosh, 0.0f);
    pSwoosh->SetLength(5.0f);
    EXPECT_EQ(pSwoosh->m_fWidth, 10.0f);
    MoveTo(pSwoosh, 1.0f);
    EXPECT_EQ(pSwoosh->m_fWidth, 5.0f);
    EXPECT_TRUE(Near(pSwoosh->m_vPendingTip, OvVector3(1, 0, 5)));

    // Length 0: no sampling, the width stays.
    pSwoosh->SetLength(0.0f);
    const uint16_t uiCount = pSwoosh->m_uiSampleCount;
    MoveTo(pSwoosh, 3.0f);
    EXPECT_EQ(pSwoosh->m_uiSampleCount, uiCount);
    EXPECT_EQ(pSwoosh->m_fWidth, 5.0f);

    const OvfRGBA red(1, 0, 0, 1);
    pSwoosh->SetStartColour(red);
    pSwoosh->SetEndColour(OvfRGBA(0, 1, 0, 1));
    pSwoosh->SetPulseStartColour(OvfRGBA(0, 0, 1, 1));
    Draw(pSwoosh);
    ASSERT_EQ(Strips().size(), 1u);
    EXPECT_EQ(Strips()[0].m_Colours[0], 0xFFFF0000u);

    pSwoosh->Reset(nullptr);
    EXPECT_EQ(pSwoosh->m_uiSampleCount, 0u);
    pSwoosh->PostReset();
    EXPECT_EQ(pSwoosh->Length, 10.0f);
    EXPECT_EQ(pSwoosh->m_fWidth, 10.0f);
    EXPECT_EQ(pSwoosh->Start_Colour, pDef->Start_Colour);
    EXPECT_EQ(pSwoosh->End_Colour, pDef->End_Colour);
    EXPECT_EQ(pSwoosh->Pulse_Start_Colour, pDef->Pulse_Colour);
}

TEST_F(OvSgSfxSwooshTest, ThePulseLoopsInASecondEachWayAndStopsWithoutLoop)
{
    for (uint32_t uiLoop : {OV_SWOOSH_PULSE_LOOP, 0u})
    {
        auto* pDef = Definition<OvDefSfxSwoosh>();
        pDef->Flags = OV_SWOOSH_PULSE | uiLoop;
        auto* pSwoosh = Swoosh(pDef);
        for (int i = 0; i < 4; ++i)   // 0.25 s a frame
            pSwoosh->Update();
        EXPECT_EQ(pSwoosh->m_fPulsePhase, 1.0f);
        for (int i = 0; i < 2; ++i)
            pSwoosh->Update();
        EXPECT_EQ(pSwoosh->m_fPulsePhase, uiLoop ? 0.5f : 1.0f);
        for (int i = 0; i < 2; ++i)
            pSwoosh->Update();
        EXPECT_EQ(pSwoosh->m_fPulsePhase, uiLoop ? 0.0f : 1.0f);
        m_pWindows->RunLateUpdates();
    }
}

TEST_F(OvSgSfxSwooshTest, RenderDrawsOneTriangleListWithAPooledAdditiveMaterial)
{
    struct Case
    {
        uint32_t m_uiFlags;
        uint32_t m_uiIndices;
        uint32_t m_uiVertices;
        uint32_t m_uiTriangles;
    };
    // After moving 0 -> 1: 7 samples drawn, the newest six interpolated, a pending sweep.
    const Case aCases[] = {
        {OV_SWOOSH_HARD_EDGE, 6 * 7, 2 * 7 + 2, 2 * 7},
        {OV_SWOOSH_HARD_EDGE | OV_SWOOSH_PULSE, 12 * 7, 3 * 7 + 3, 4 * 7},
        // Soft: one fringe for the pending sweep (the key first sample is the oldest row).
        {0, 6 * 8, 2 * 8 + 2, 2 * 8},
    };
    for (const Case& c : aCases)
    {
        Strips().clear();
        auto* pDef = Definition<OvDefSfxSwoosh>();
        pDef->Flags = c.m_uiFlags;
        pDef->Start_Colour = OvfRGBA(1.0f, 0.0f, 0.0f, 0.5f);
        pDef->End_Colour = OvfRGBA(0.0f, 0.0f, 1.0f, 0.5f);
        auto* pSwoosh = Swoosh(pDef);
        MoveTo(pSwoosh, 0.0f);
        MoveTo(pSwoosh, 1.0f);
        Draw(pSwoosh);
        ASSERT_EQ(Strips().size(), 1u) << c.m_uiFlags;
        const Strip& s = Strips()[0];
        EXPECT_EQ(s.m_uiKind, OV_PRIM_TRIANGLE_LIST);
        EXPECT_EQ(s.m_uiList, OV_SWOOSH_LIST);
        EXPECT_EQ(s.m_uiIndices, c.m_uiIndices) << c.m_uiFlags;
        EXPECT_EQ(s.m_uiVertices, c.m_uiVertices) << c.m_uiFlags;
        EXPECT_EQ(s.m_uiPrimitives, c.m_uiTriangles) << c.m_uiFlags;
        for (uint16_t uiIndex : s.m_Indices)
            EXPECT_LT(uint32_t(uiIndex - s.m_uiFirstVertex), c.m_uiVertices);
        // Row 0: both edge vertices in the start colour, full alpha of it.
        const uint32_t uiRow = (c.m_uiFlags & OV_SWOOSH_PULSE) ? 3 : 2;
        EXPECT_EQ(s.m_Colours[0], 0x7FFF0000u);
        EXPECT_EQ(s.m_Colours[uiRow - 1], 0x7FFF0000u);
        // Row 1's tip takes the end colour, fading.
        EXPECT_EQ(s.m_Colours[2 * uiRow - 1] & 0x00FFFFFFu, 0x000000FFu);
        EXPECT_EQ(s.m_Uvs[0], 0.96875f);
        EXPECT_EQ(s.m_Uvs[1], 0.53125f);

        auto* pMaterial = dynamic_cast<OvDefMaterialNode*>(s.m_pMaterial);
        ASSERT_NE(pMaterial, nullptr);
        EXPECT_NE(pMaterial, m_pMaterials->GetDefaultMaterial());
        EXPECT_EQ(pMaterial->GetStateBits(0, 2), 0u);
        EXPECT_TRUE(pMaterial->m_BasicState_m_uiState & OV_MS_ALPHA_BLEND);
        EXPECT_FALSE(pMaterial->m_BasicState_m_uiState & OV_MS_DEPTH_WRITE);
        EXPECT_EQ(pMaterial->GetStateBits(OV_MS_BLEND_FUNC_SHIFT, 5), 3u);
        EXPECT_EQ(pMaterial->GetStateBits(OV_MS_FILL_SHIFT, 2), 2u);
        ASSERT_EQ(pMaterial->GetStageCount(), 1u);
        OvTextureManager* pTextures = OvTextureManager::Get();
        EXPECT_EQ(pMaterial->GetStageTexture(0), pTextures ? pTextures->GetNullWhite() : nullptr);

        pSwoosh->m_uiBaseFlags |= Bnf_ActiveDebugRender;
        Draw(pSwoosh);
        auto* pWire = dynamic_cast<OvDefMaterialNode*>(Strips().back().m_pMaterial);
        ASSERT_NE(pWire, nullptr);
        EXPECT_EQ(pWire->GetStateBits(OV_MS_FILL_SHIFT, 2), 1u);
    }
}

TEST_F(OvSgSfxSwooshTest, OverrideStartFansFromTheNodeAndShadowMapsGetNothing)
{
    auto* pDef = Definition<OvDefSfxSwoosh>();
    pDef->Flags = OV_SWOOSH_HARD_EDGE | OV_SWOOSH_OVERRIDE_START;
    auto* pSwoosh = Swoosh(pDef);
    MoveTo(pSwoosh, 0.0f);
    MoveTo(pSwoosh, 1.0f);
    // The node moves on without a late update: every row starts at it.
    SetWorld(pSwoosh, OvVector3(4.0f, 0.0f, 0.0f));
    m_pWindow->SetFlags(OV_WINDOW_SHADOW_MAP, OV_WINDOW_SHADOW_MAP);
    Draw(pSwoosh);
    EXPECT_TRUE(Strips().empty());
    m_pWindow->SetFlags(0, OV_WINDOW_SHADOW_MAP);
    Draw(pSwoosh);
    ASSERT_EQ(Strips().size(), 1u);
    const Strip& s = Strips()[0];
    for (uint32_t v = 0; v < s.m_uiVertices; v += 2)
        EXPECT_TRUE(Near(s.m_Positions[v], OvVector3(4, 0, 0))) << v << " " << Text(s.m_Positions[v]);
    EXPECT_TRUE(Near(s.m_Positions[3], OvVector3(0.9375f, 0, 10))) << Text(s.m_Positions[3]);
}

// The foes' look sweep finds swooshes through the driver this library registers:
// a swoosh counts and takes the length and the three colours, another node does not.
TEST_F(OvSgSfxSwooshTest, TheFoeSweepDrivesARealSwooshThroughTheRegisteredDriver)
{
    FoeSwooshDriver* pDriver = FoeGetSwooshDriver();
    ASSERT_NE(pDriver, nullptr) << "the swoosh registers itself with the foe code";
    auto* pDef = Definition<OvDefSfxSwoosh>();
    auto* pSwoosh = Swoosh(pDef);
    ASSERT_NE(pSwoosh, nullptr);
    OvSgNode plain;
    EXPECT_TRUE(pDriver->IsSwoosh(pSwoosh));
    EXPECT_FALSE(pDriver->IsSwoosh(&plain));
    pDriver->SetLength(pSwoosh, 4.5f);
    pDriver->SetStartColour(pSwoosh, OvVector4(1.0f, 0.0f, 0.0f, 0.25f));
    pDriver->SetEndColour(pSwoosh, OvVector4(0.0f, 1.0f, 0.0f, 0.5f));
    pDriver->SetPulseStartColour(pSwoosh, OvVector4(0.0f, 0.0f, 1.0f, 0.75f));
    EXPECT_EQ(pSwoosh->Length, 4.5f);
    EXPECT_EQ(pSwoosh->Start_Colour.r, 1.0f);
    EXPECT_EQ(pSwoosh->Start_Colour.a, 0.25f);
    EXPECT_EQ(pSwoosh->End_Colour.g, 1.0f);
    EXPECT_EQ(pSwoosh->End_Colour.a, 0.5f);
    EXPECT_EQ(pSwoosh->Pulse_Start_Colour.b, 1.0f);
    EXPECT_EQ(pSwoosh->Pulse_Start_Colour.a, 0.75f);
    pDriver->SetLength(&plain, 1.0f);   // another node is left alone
}
