// The spline lightning: its strike timing, colour ramp, curve, ribbon and the
// four targets it finds by name and holds while they live.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "OvLightningTestFixture.h"
#include "fx/world/OvWorldFx.h"

using namespace lightningtest;

// Checks a lightning arc whose curve runs between four target nodes looked up by name. The
// instance takes the names from its definition when it is made; Update then advances the timer,
// finds the targets and rebuilds the curve, and Render, run inside a frame, submits it as a
// ribbon. Reset sizes the curve, ramp and ribbon from NumSegments and lets go of the targets, so
// the tests call it after changing the segments.
class OvSgSfxSplineLightningNodeTest : public OvLightningTest
{
protected:
    // An arc over four placed targets.
    OvSgSfxSplineLightningNode* Arc(OvDefSfxSplineLightningNode* pDef, const char* pcPrefix = "Arc")
    {
        const OvVector3 aPoints[4] = {{-6, 0, 0}, {-2, 4, 0}, {2, 4, 0}, {6, 0, 0}};
        for (int i = 0; i < 4; ++i)
        {
            const std::string name = std::string(pcPrefix) + "Target" + std::to_string(i);
            // The search hands back a counted reference, which is released at once; arcs with the
            // same prefix share the four nodes.
            if (OvNodeBase* pExisting = m_pApp->FindNodeByName(name.c_str()))
                OvNodeBase::Release(pExisting);
            else
                Placed(name.c_str(), aPoints[i]);
            pDef->Target[i] = name.c_str();
        }
        return Instance<OvSgSfxSplineLightningNode>(pDef, "Arc");
    }
};

TEST_F(OvSgSfxSplineLightningNodeTest, DefaultsStrikeForASecondGoDarkAndRestart)
{
    auto* pDef = Definition<OvDefSfxSplineLightningNode>();
    auto* pArc = Arc(pDef);
    ASSERT_NE(pArc, nullptr);
    // Quarter-second steps: 0.25, 0.5 and 0.75 are lit, 1.0 reaches the length and is dark for
    // that one update, and the next starts a new strike.
    const float afExpected[6] = {1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f};
    for (float fExpected : afExpected)
    {
        pArc->Update();
        EXPECT_EQ(pArc->m_fIntensity, fExpected) << pArc->m_fStrikeTimer;
    }
    // Three fading flashes.
    auto* pFlashDef = Definition<OvDefSfxSplineLightningNode>();
    pFlashDef->StrikeFlashes = 3.0f;
    pFlashDef->StrikeFade = 1;
    auto* pFlash = Arc(pFlashDef);
    m_Clock.m_fFrameTime = 0.1f;
    // Nine steps of 0.1 keep the timer below the length of 1. At 0.1: cos(0.6 pi) = -0.309, so
    // (0.691 / 2) x 0.9 = 0.311.
    for (int i = 1; i < 10; ++i)
    {
        pFlash->Update();
        const float f = pFlash->m_fStrikeTimer;
        EXPECT_NEAR(pFlash->m_fIntensity, (std::cos(6.0f * 3.1415927f * f) + 1.0f) * 0.5f * (1.0f - f), 1e-5f) << f;
    }
    // Always on below zero.
    pDef->StrikeLength = -1.0f;
    for (int i = 0; i < 6; ++i)
    {
        pArc->Update();
        EXPECT_EQ(pArc->m_fIntensity, 1.0f);
    }
    // Frozen: nothing moves.
    m_Clock.m_bPaused = 1;
    m_Clock.m_iStepFrames = 0;
    const float fTimer = pFlash->m_fStrikeTimer;
    pFlash->Update();
    EXPECT_EQ(pFlash->m_fStrikeTimer, fTimer);
}

TEST_F(OvSgSfxSplineLightningNodeTest, RampRunsStartEndStartAndSegmentsAreClamped)
{
    auto* pDef = Definition<OvDefSfxSplineLightningNode>();
    const float afRed[4] = {1, 0, 0, 1}, afBlue[4] = {0, 0, 1, 1};
    std::copy(afRed, afRed + 4, pDef->StartColour);
    std::copy(afBlue, afBlue + 4, pDef->EndColour);
    auto* pArc = Arc(pDef);
    // 64 segments have 65 points; the ramp reaches the end colour at the middle one, 32, and each
    // point has two ribbon vertices. Colour words hold alpha in the top byte, then red, green and
    // blue.
    ASSERT_EQ(pArc->m_Ramp.size(), 65u);
    EXPECT_EQ(pArc->m_Ramp[0].GetWord(), 0xFFFF0000u);
    EXPECT_EQ(pArc->m_Ramp[32].GetWord(), 0xFF0000FFu);
    EXPECT_EQ(pArc->m_Ramp[64].GetWord(), 0xFFFF0000u);
    EXPECT_EQ(pArc->m_Ribbon.size(), 130u);

    struct Case
    {
        uint32_t m_uiSegments;
        size_t m_uiPoints;
    };
    // Segments are held to 1..1498: 0 becomes 1 and gives 2 points, while 1499 and 70000 become
    // 1498 and give 1499 points, so 2998 vertices and 2996 triangles.
    for (const Case& c : {Case{0, 2}, Case{1, 2}, Case{1498, 1499}, Case{1499, 1499}, Case{70000, 1499}})
    {
        SCOPED_TRACE(c.m_uiSegments);
        pDef->NumSegments = c.m_uiSegments;
        pArc->Reset(nullptr);
        EXPECT_EQ(pArc->m_Curve.size(), c.m_uiPoints);
        EXPECT_EQ(pArc->m_Ribbon.size(), 2 * c.m_uiPoints);
        EXPECT_EQ(pArc->m_Ramp.size(), c.m_uiPoints);
        pArc->Update();
        Strips().clear();
        RunFrame([pArc] { pArc->Render(); });
        ASSERT_EQ(Strips().size(), 1u);
        EXPECT_EQ(Strips()[0].m_uiVertices, 2 * c.m_uiPoints);
        EXPECT_EQ(Strips()[0].m_uiPrimitives, 2 * c.m_uiPoints - 2);
        EXPECT_EQ(Strips()[0].m_uiList, 3u);
    }
}

TEST_F(OvSgSfxSplineLightningNodeTest, WithoutJitterTheCurveLiesOnTheBezier)
{
    auto* pDef = Definition<OvDefSfxSplineLightningNode>();
    pDef->Jitter = 0.0f;
    pDef->NumSegments = 8;
    auto* pArc = Arc(pDef);
    pArc->Update();
    const OvVector3* P = pArc->m_Control;
    EXPECT_TRUE(Near(P[0], OvVector3(-6, 0, 0)));
    EXPECT_TRUE(Near(P[3], OvVector3(6, 0, 0)));
    // Eight segments put point i at i / 8, so point 4 below is the middle, t = 0.5.
    for (size_t i = 0; i < 9; ++i)
        EXPECT_TRUE(Near(pArc->m_Curve[i], OvFxBezier(P[0], P[1], P[2], P[3], float(i) / 8.0f))) << i;
    // With jitter the ends stay put and the middle moves by at most Drift.
    pDef->Jitter = 1.0f;
    pArc->Update();
    EXPECT_TRUE(Near(pArc->m_Curve[0], P[0]));
    EXPECT_TRUE(Near(pArc->m_Curve[8], P[3], 1e-3f));
    EXPECT_LE((pArc->m_Curve[4] - OvFxBezier(P[0], P[1], P[2], P[3], 0.5f)).Length(), pDef->Drift + 1e-4f);
}

TEST_F(OvSgSfxSplineLightningNodeTest, RibbonFacesTheCameraAndIsSubmittedDarkAtIntensityZero)
{
    auto* pDef = Definition<OvDefSfxSplineLightningNode>();
    pDef->NumSegments = 1;
    pDef->Thickness = 0.5f;
    auto* pArc = Arc(pDef);
    pArc->Update();
    RunFrame([pArc] { pArc->Render(); });
    ASSERT_EQ(Strips().size(), 1u);
    const Strip& s = Strips()[0];
    EXPECT_EQ(s.m_uiVertices, 4u);
    EXPECT_EQ(s.m_uiPrimitives, 2u);
    EXPECT_EQ(s.m_Colours[0], 0xFFFFFFFFu);
    // Each end pair straddles its point across the view, T x sin(angle) from it.
    for (int e = 0; e < 2; ++e)
    {
        const OvVector3 p = pArc->m_Curve[size_t(e)];
        const OvVector3 side = s.m_Positions[2 * e] - p;
        EXPECT_TRUE(Near(s.m_Positions[2 * e + 1] - p, -side));
        // The sine is at most 1, so Thickness bounds the half width. The side must also be at
        // right angles to the line from (-6, 0, 0) to (6, 0, 0).
        EXPECT_LE(side.Length(), 0.5f + 1e-5f);
        EXPECT_NEAR(side.Dot(OvVector3(12, 0, 0)), 0.0f, 1e-3f);
    }
    // Two floats per vertex: 2 is the u of vertex 1, and 7 is the v of vertex 3, at the far end.
    EXPECT_EQ(s.m_Uvs[2], 1.0f);
    EXPECT_EQ(s.m_Uvs[7], 1.0f);

    pDef->StrikeLength = 0.1f;
    pDef->StrikeDelay = 10.0f;
    pArc->Reset(nullptr);
    // One step of 0.25 s is past the strike of 0.1 s and far from the end of the 10 s delay. The
    // ribbon is still submitted, with every colour word 0.
    pArc->Update();   // past the strike, in the pause
    ASSERT_EQ(pArc->m_fIntensity, 0.0f);
    Strips().clear();
    RunFrame([pArc] { pArc->Render(); });
    ASSERT_EQ(Strips().size(), 1u);
    for (uint32_t uiColour : Strips()[0].m_Colours)
        EXPECT_EQ(uiColour, 0u);
}

TEST_F(OvSgSfxSplineLightningNodeTest, TargetsAreFoundWhenTheyAppearAndLetGoWhenTheyGo)
{
    auto* pDef = Definition<OvDefSfxSplineLightningNode>();
    pDef->Target[0] = "LateTarget";
    auto* pArc = Instance<OvSgSfxSplineLightningNode>(pDef, "Arc");
    EXPECT_STREQ(pArc->Target[0].GetCString(), "LateTarget");
    pArc->Update();
    EXPECT_EQ(pArc->m_apTargets[0], nullptr);
    // Until its node exists, a target leaves its control point at the origin, and the search is
    // repeated on a later update.
    EXPECT_TRUE(Near(pArc->m_Control[0], OvVector3()));
    auto* pLate = Placed("LateTarget", OvVector3(1, 2, 3));
    pArc->Update();
    ASSERT_EQ(pArc->m_apTargets[0], pLate);
    EXPECT_TRUE(Near(pArc->m_Control[0], OvVector3(1, 2, 3)));
    const int32_t iHeld = pLate->GetRefCount();
    EXPECT_GE(iHeld, 2);

    // The target is deleted (queued for deletion, as a level change or a script
    // leaves it): the arc lets go of it and finds the new node of that name.
    pLate->SetName("DeletedTarget");
    pLate->m_uiExtFlags |= Bnf_DeletePending;
    auto* pNew = Placed("LateTarget", OvVector3(7, 8, 9));
    pArc->Update();
    EXPECT_EQ(pArc->m_apTargets[0], pNew);
    EXPECT_TRUE(Near(pArc->m_Control[0], OvVector3(7, 8, 9)));
    EXPECT_EQ(pLate->GetRefCount(), iHeld - 1);
    pLate->m_uiExtFlags &= ~Bnf_DeletePending;

    // Reset forgets the targets; the next update finds them again.
    pArc->Reset(nullptr);
    EXPECT_EQ(pArc->m_apTargets[0], nullptr);
    pArc->Update();
    EXPECT_EQ(pArc->m_apTargets[0], pNew);
    pArc->DeleteRuntimeData();
    EXPECT_EQ(pArc->m_apTargets[0], nullptr);
}
