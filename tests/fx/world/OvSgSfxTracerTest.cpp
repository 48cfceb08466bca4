// The ribbon and spline tracers: sampling, the post-reset fill, the width and
// alpha rules, the strip they emit, the spline's colour and length multipliers,
// the alpha view of the colour and the material.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OvCurveFxTestFixture.h"
#include "core/OvAttribute.h"
#include "core/OvDataTypeBase.h"
#include "fx/world/OvSgSfxTracer.h"
#include "render/gl/OvDefMaterialNode.h"

using namespace lightningtest;
using namespace curvetest;

// Drives tracer nodes frame by frame and compares the strips they submit with the positions they
// have sampled. A definition supplies the settings, Tracer makes an instance and fills its samples
// at the node, and MoveTo then places the node and runs a frame whose strips come back for
// inspection. A strip carries two vertices per point, so pair k is vertices 2k and 2k + 1, running
// from the node back along the trail. Settings that the fill consumes, such as the point count and
// the ribbon's colours, need a new Reset and PostResetUpdate before they show. Tests that call
// Render directly clear Strips() first, because index 0 would otherwise still be an earlier strip.
class OvSgSfxTracerTest : public OvCurveFxTest
{
protected:
    // A tracer placed at the origin, after the reset its first update follows.
    template <class TInstance, class TDef>
    TInstance* Tracer(TDef* pDef)
    {
        auto* pTracer = Instance<TInstance>(pDef, "Tracer");
        // A failed creation comes back as null, so a caller can stop with ASSERT_NE before
        // touching the tracer.
        if (!pTracer)
            return nullptr;
        // The order matters: PostResetUpdate fills the samples from the node's present place and
        // the definition's present settings, so a change to either before this pair of calls is
        // picked up.
        pTracer->Reset(nullptr);
        pTracer->PostResetUpdate();
        return pTracer;
    }
    // Moves the node to x and runs a frame; answers its strips.
    std::vector<Strip> MoveTo(OvSgTransformNode* pNode, float x)
    {
        // The node has to be placed before the frame runs, because the update inside it samples
        // the position that the render then draws.
        SetWorld(pNode, OvVector3(x, 0.0f, 0.0f));
        return FrameStrips(pNode);
    }
};

TEST_F(OvSgSfxTracerTest, AMovingRibbonCoversItsPositionAndTheFifteenNewestSamples)
{
    auto* pDef = Definition<OvDefSfxTracer>();
    auto* pTracer = Tracer<OvSgSfxTracer>(pDef);
    ASSERT_NE(pTracer, nullptr);
    // The definition is left at its defaults, so this also fixes the default of sixteen points, on
    // which the counts of 32 vertices and 30 triangles below depend.
    ASSERT_EQ(pTracer->m_Ring.size(), 16u);
    // Right after the fill every sample sits at the node: no length.
    Strips().clear();
    // Render is called without moving the node, so what is drawn is the result of the fill alone:
    // coincident pairs, yet still one submitted strip.
    RunFrame([pTracer] { pTracer->Render(); });
    ASSERT_EQ(Strips().size(), 1u);
    for (const OvVector3& rVertex : Strips()[0].m_Positions)
        EXPECT_TRUE(Near(rVertex, OvVector3())) << Text(rVertex);

    for (int n = 1; n <= 20; ++n)
    {
        const std::vector<Strip> strips = MoveTo(pTracer, float(n));
        ASSERT_EQ(strips.size(), 1u);
        const Strip& s = strips[0];
        EXPECT_EQ(s.m_uiVertices, 32u);
        // A strip of v vertices holds v - 2 triangles: 32 - 2 = 30.
        EXPECT_EQ(s.m_uiPrimitives, 30u);
        EXPECT_EQ(s.m_uiList, 3u);
        // Pair 0 comes from the node itself and not from the ring. After an update the newest
        // sample is at the same place, so pairs 0 and 1 coincide here.
        EXPECT_TRUE(Near(PairCentre(s, 0), OvVector3(float(n), 0.0f, 0.0f)));
        // With n = 3, pairs 1 to 4 lie at 3, 2, 1 and 0. From there on max keeps the expected x at
        // 0, where the fill put the samples that have not been overwritten yet.
        for (uint32_t k = 1; k < 16; ++k)
        {
            // Pair k is the (k - 1)-th newest sample, or the start before it was taken.
            const float x = std::max(float(n) - float(k - 1), 0.0f);
            EXPECT_TRUE(Near(PairCentre(s, k), OvVector3(x, 0.0f, 0.0f))) << n << " pair " << k;
        }
        // From the sixteenth move on the fill is fully overwritten and the ring holds n down to n
        // - 15. Pair 0 uses up one of the sixteen pairs, so the last one shows n - 14: at n = 16
        // that is 2, while the sample at 1 stays undrawn.
        if (n >= 16)
        {
            EXPECT_NEAR(PairCentre(s, 15).x, float(n - 14), 1e-4f) << "the oldest sample is never drawn";
        }
    }
}

TEST_F(OvSgSfxTracerTest, SamplesFollowUpdatesNotTheClockAndStopWhileItIsPaused)
{
    auto* pDef = Definition<OvDefSfxTracer>();
    auto* pTracer = Tracer<OvSgSfxTracer>(pDef);
    // Very short, long and zero frame times must all give exactly one sample per update; the zero
    // entry shows that no elapsed time is needed.
    const float afFrameTimes[4] = {0.25f, 0.001f, 1.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
    {
        m_Clock.m_fFrameTime = afFrameTimes[i];
        const uint32_t uiBefore = pTracer->m_uiNewest;
        MoveTo(pTracer, float(i + 1));
        // The newest index runs downwards and wraps. Adding 15 modulo 16 is a step of minus one
        // that stays within unsigned range: 5 becomes 4, and 0 becomes 15.
        EXPECT_EQ(pTracer->m_uiNewest, (uiBefore + 15) % 16) << "one sample per update";
        EXPECT_TRUE(Near(pTracer->m_Ring[pTracer->m_uiNewest], OvVector3(float(i + 1), 0.0f, 0.0f)));
    }
    // Paused: the samples freeze while the node moves on; the strip still starts at it.
    m_Clock.m_bPaused = 1;
    m_Clock.m_iStepFrames = 0;
    // Copied by value, since a reference to the ring would follow any change and the comparison
    // below could not fail.
    const std::vector<OvVector3> frozen = pTracer->m_Ring;
    const std::vector<Strip> strips = MoveTo(pTracer, 9.0f);
    for (size_t i = 0; i < frozen.size(); ++i)
        EXPECT_TRUE(Near(pTracer->m_Ring[i], frozen[i])) << i;
    EXPECT_TRUE(Near(PairCentre(strips[0], 0), OvVector3(9.0f, 0.0f, 0.0f)));
    // The last sample before the pause was taken at x = 4, so the first segment now stretches from
    // 9 to 4 instead of having no length.
    EXPECT_TRUE(Near(PairCentre(strips[0], 1), OvVector3(4.0f, 0.0f, 0.0f)));
    // The single-step frame samples.
    m_Clock.m_iStepFrames = 1;
    // The paused flag is still set here; the step count alone lets this update take a sample.
    MoveTo(pTracer, 10.0f);
    EXPECT_TRUE(Near(pTracer->m_Ring[pTracer->m_uiNewest], OvVector3(10.0f, 0.0f, 0.0f)));

    // HistStep half a second: one sample, then none for the next twenty updates.
    m_Clock.m_bPaused = 0;
    auto* pSlowDef = Definition<OvDefSfxTracer>();
    pSlowDef->HistStep = 0.5f;
    auto* pSlow = Tracer<OvSgSfxTracer>(pSlowDef);
    MoveTo(pSlow, 1.0f);
    // Read after the first move, so the sample that move takes is not counted against the twenty
    // updates that follow.
    const uint32_t uiSampled = pSlow->m_uiNewest;
    for (int i = 0; i < 20; ++i)
        MoveTo(pSlow, float(i + 2));
    EXPECT_EQ(pSlow->m_uiNewest, uiSampled);
}

TEST_F(OvSgSfxTracerTest, WidthModesPinchTheEndsAndShapeTheInnerPairs)
{
    // Two points: one quad from the node to the older sample.
    const float afTwo[4][2] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
    for (uint32_t uiMode = 0; uiMode < 4; ++uiMode)
    {
        auto* pDef = Definition<OvDefSfxTracer>();
        pDef->NumPoints = 2;
        pDef->m_uiScaleMode = uiMode;
        auto* pTracer = Tracer<OvSgSfxTracer>(pDef);
        // Two moves replace both filled samples, leaving 2 and 1 in the ring. Pair 1 is expected
        // at 1, so a two-point ribbon passes over the newest sample, which would give a quad
        // without length; longer ribbons do draw it as pair 1.
        MoveTo(pTracer, 1.0f);
        const std::vector<Strip> strips = MoveTo(pTracer, 2.0f);
        ASSERT_EQ(strips.size(), 1u);
        EXPECT_EQ(strips[0].m_uiVertices, 4u);
        EXPECT_TRUE(Near(PairCentre(strips[0], 0), OvVector3(2.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(Near(PairCentre(strips[0], 1), OvVector3(1.0f, 0.0f, 0.0f)));
        EXPECT_NEAR(PairHalfWidth(strips[0], 0), afTwo[uiMode][0], 1e-4f) << uiMode;
        EXPECT_NEAR(PairHalfWidth(strips[0], 1), afTwo[uiMode][1], 1e-4f) << uiMode;
    }

    // Sixteen points: mode 2 swells from 0.0432 to 0.9891 and back, mode 1
    // runs 1, 1, 0.9333 ... 0.0667 (the last pair is not pinched).
    for (uint32_t uiMode : {1u, 2u})
    {
        auto* pDef = Definition<OvDefSfxTracer>();
        pDef->m_uiScaleMode = uiMode;
        auto* pTracer = Tracer<OvSgSfxTracer>(pDef);
        std::vector<Strip> strips;
        // Seventeen moves put the drawn samples at 17 down to 3, so no two of them coincide when
        // the widths are measured.
        for (int n = 1; n <= 17; ++n)
            strips = MoveTo(pTracer, float(n));
        const Strip& s = strips[0];
        // Pairs 0 and 1 share the head width; the shaping by step starts at pair 2.
        const float fHead = uiMode == 2 ? 0.0f : 1.0f;
        EXPECT_NEAR(PairHalfWidth(s, 0), fHead, 1e-4f);
        EXPECT_NEAR(PairHalfWidth(s, 1), fHead, 1e-4f);
        for (uint32_t j = 1; j <= 14; ++j)
        {
            // Step j belongs to pair j + 1. In mode 1, j = 1 gives 14/15 = 0.9333 and j = 14 gives
            // 1/15 = 0.0667. In mode 2 the cosine makes one full turn over fifteen steps, so the
            // peak falls between j = 7 and j = 8: both give 0.9891 and full width is never
            // reached.
            const float fExpected = uiMode == 1 ? 1.0f - float(j) / 15.0f
                                                : (1.0f - std::cos(6.2831853f * float(j) / 15.0f)) * 0.5f;
            EXPECT_NEAR(PairHalfWidth(s, j + 1), fExpected, 1e-4f) << uiMode << " step " << j;
        }
        if (uiMode == 2)
        {
            EXPECT_NEAR(PairHalfWidth(s, 2), 0.0432f, 1e-4f);
            EXPECT_NEAR(PairHalfWidth(s, 8), 0.9891f, 1e-4f);
            EXPECT_NEAR(PairHalfWidth(s, 15), 0.0432f, 1e-4f);
        }
        else
        {
            EXPECT_NEAR(PairHalfWidth(s, 2), 0.9333f, 1e-4f);
            EXPECT_NEAR(PairHalfWidth(s, 15), 0.0667f, 1e-4f);
        }
    }
}

TEST_F(OvSgSfxTracerTest, RibbonAlphasFadeFrom128WhateverColsAlphaAndModeZeroKeepsIt)
{
    auto* pFade = Definition<OvDefSfxTracer>();
    pFade->m_uiAlphaMode = 1;
    pFade->Col.a = 40;
    auto* pFaded = Tracer<OvSgSfxTracer>(pFade);
    // The strip is copied because the vector MoveTo returns is a temporary; a reference to its
    // element would dangle after this statement.
    const Strip faded = MoveTo(pFaded, 1.0f)[0];
    for (uint32_t k = 0; k < 16; ++k)
    {
        // The fade drops by 8 a pair from 128, so pair 1 has 120 and the last pair 8. Col.a is 40
        // and must not enter into it.
        EXPECT_EQ(Alpha(faded.m_Colours[2 * k]), uint8_t(128 - 8 * k)) << k;
        EXPECT_EQ(faded.m_Colours[2 * k + 1], faded.m_Colours[2 * k]);
    }
    auto* pRed = Definition<OvDefSfxTracer>();
    pRed->Col = OvRGBA(255, 0, 0, 255);
    const Strip red = MoveTo(Tracer<OvSgSfxTracer>(pRed), 1.0f)[0];
    // The packed colour has alpha in the top byte, then red, green and blue, so opaque red reads
    // 0xFFFF0000 on both edges of the ribbon.
    for (uint32_t uiColour : red.m_Colours)
        EXPECT_EQ(uiColour, 0xFFFF0000u);
    // The colours are set by the fill: a later change shows after a reset.
    pFade->m_uiAlphaMode = 0;
    // Vertex 2 is the first of pair 1. Its alpha is still the faded 120 although the mode is now
    // 0; after the reset below it becomes Col's own 40.
    EXPECT_EQ(Alpha(MoveTo(pFaded, 2.0f)[0].m_Colours[2]), 120);
    pFaded->Reset(nullptr);
    pFaded->PostResetUpdate();
    EXPECT_EQ(Alpha(MoveTo(pFaded, 3.0f)[0].m_Colours[2]), 40);
}

TEST_F(OvSgSfxTracerTest, PointCountsFromNoneToThePrimBlockLimit)
{
    auto* pDef = Definition<OvDefSfxTracer>();
    auto* pTracer = Tracer<OvSgSfxTracer>(pDef);
    for (int n = 1; n <= 6; ++n)
        MoveTo(pTracer, float(n));
    // A precondition for the first case: the index must lie beyond a ring of four, otherwise the
    // shrink would not show whether the reset brings it back into range.
    EXPECT_GT(pTracer->m_uiNewest, 4u);
    struct Case
    {
        uint32_t m_uiPoints, m_uiRing, m_uiVertices;   // 0: nothing drawn
    };
    // One point keeps a ring of one but has no segment to draw. 5000 is cut to 1498 points, which
    // at two vertices each makes 2996. The last case shows that the count comes down again after
    // the cut one.
    const Case aCases[] = {{4, 4, 8}, {1, 1, 0}, {0, 0, 0}, {5000, 1498, 2996}, {16, 16, 32}};
    for (const Case& c : aCases)
    {
        pDef->NumPoints = c.m_uiPoints;
        pTracer->Reset(nullptr);
        pTracer->PostResetUpdate();
        EXPECT_EQ(pTracer->m_Ring.size(), c.m_uiRing);
        // With no points the bound is raised to 1, so an empty ring requires the index to be
        // exactly 0.
        EXPECT_LT(pTracer->m_uiNewest, std::max(c.m_uiRing, 1u)) << "the newest index stays in the ring";
        const std::vector<Strip> strips = MoveTo(pTracer, 7.0f);
        EXPECT_EQ(strips.size(), c.m_uiVertices ? 1u : 0u) << c.m_uiPoints;
        if (!strips.empty())
        {
            EXPECT_EQ(strips[0].m_uiVertices, c.m_uiVertices);
        }
    }
}

TEST_F(OvSgSfxTracerTest, SplineTracerFollowsTheCurveThroughItsHistoryWithItsMultipliers)
{
    auto* pDef = Definition<OvDefSfxSplineTracer>();
    pDef->m_uiAlphaMode = 1;
    pDef->Col = OvRGBA(200, 128, 128, 200);
    auto* pTracer = Tracer<OvSgSfxSplineTracer>(pDef);
    ASSERT_NE(pTracer, nullptr);
    const OvVector3 aPath[4] = {{1, 0, 0}, {2, 1, 0}, {3, 1, 0}, {4, 0, 0}};
    std::vector<Strip> strips;
    for (const OvVector3& rPoint : aPath)
    {
        SetWorld(pTracer, rPoint);
        strips = FrameStrips(pTracer);
    }
    // Sampled in the update before the render: H0 is where the node is.
    EXPECT_TRUE(Near(pTracer->m_History[0], aPath[3]));
    // The history is ordered from newest to oldest, so after four frames entry 2 holds the second
    // point of the path.
    EXPECT_TRUE(Near(pTracer->m_History[2], aPath[1]));
    ASSERT_EQ(strips.size(), 1u);
    const Strip& s = strips[0];
    EXPECT_EQ(s.m_uiVertices, 32u);
    for (uint32_t k = 0; k < 16; ++k)
    {
        // The coordinates are stored as u, v per vertex, four floats a pair: u is 0 on one edge
        // and 1 on the other. The v along the trail is divided by 31, not 15, so it ends at 15/31,
        // just under one half.
        EXPECT_EQ(s.m_Uvs[4 * k], 0.0f);
        EXPECT_EQ(s.m_Uvs[4 * k + 2], 1.0f);
        EXPECT_NEAR(s.m_Uvs[4 * k + 1], float(k) / 31.0f, 1e-6f);
        // The spline fades from Col's own alpha, unlike the ribbon, and the fraction is cut off:
        // pair 1 is 187.5 and becomes 187, pair 15 is 12.5 and becomes 12.
        EXPECT_EQ(Alpha(s.m_Colours[2 * k]), uint8_t(200.0f * (1.0f - float(k) / 16.0f))) << k;
    }
    EXPECT_EQ(Alpha(s.m_Colours[2]), 187);
    EXPECT_EQ(Alpha(s.m_Colours[4]), 175);
    EXPECT_NEAR(s.m_Uvs.back(), 15.0f / 31.0f, 1e-6f);
    // At full length the curve ends exactly on the third history entry.
    EXPECT_TRUE(Near(PairCentre(s, 15), pTracer->m_History[2]));

    // Red 200 doubled keeps its low eight bits; half the length stops at 0.5.
    pTracer->ColourMul = OvVector4(2.0f, 1.0f, 1.0f, 1.0f);
    pTracer->LengthMultipler = 0.5f;
    Strips().clear();
    RunFrame([pTracer] { pTracer->Render(); });
    const Strip& half = Strips()[0];
    // 200 x 2 = 400, and 400 - 256 = 144: the product wraps instead of stopping at 255. Green has
    // a factor of 1 and stays 128.
    EXPECT_EQ((half.m_Colours[0] >> 16) & 0xFFu, 144u);
    EXPECT_EQ((half.m_Colours[0] >> 8) & 0xFFu, 128u);
    // A copy, because it is compared with m_Current again after the node has moved. The reference
    // half, in contrast, must not be read once Strips() is cleared below.
    const OvVector3 X = pTracer->m_Current;
    const OvVector3 expected = OvFxBezier(X, pTracer->m_History[0], pTracer->m_History[1], pTracer->m_History[2], 0.5f);
    EXPECT_TRUE(Near(PairCentre(half, 15), expected)) << Text(PairCentre(half, 15));
    EXPECT_EQ(pTracer->DrawnColour(OvRGBA(255, 0, 0, 0)).r, 254) << "255 x 2 = 510 keeps its low eight bits";
    pTracer->ColourMul.x = 1.5f;
    // 255 x 1.5 = 382.5 is cut to 382, and 382 - 256 = 126.
    EXPECT_EQ(pTracer->DrawnColour(OvRGBA(255, 0, 0, 0)).r, 126);

    // No alpha factor: nothing drawn, the position not taken.
    pTracer->ColourMul.w = 0.0f;
    // The node is moved far off so that a render which still took the position would leave a
    // visible difference in m_Current.
    SetWorld(pTracer, OvVector3(9.0f, 9.0f, 9.0f));
    Strips().clear();
    RunFrame([pTracer] { pTracer->Render(); });
    EXPECT_TRUE(Strips().empty());
    EXPECT_TRUE(Near(pTracer->m_Current, X));
}

TEST_F(OvSgSfxTracerTest, AttributesAndTheAlphaViewOfCol)
{
    auto* pDef = Definition<OvDefSfxSplineTracer>();
    EXPECT_EQ(pDef->Col.GetWord(), 0x80808080u);
    OvAttribute root;
    pDef->DeclareAttributes(&root, nullptr);
    std::vector<std::string> names;
    for (int32_t i = 0; i < root.GetChildCount(); ++i)
        names.push_back(root.GetChild(i)->m_Name.GetCString());
    // The whole list is compared, so adding, renaming or reordering an attribute fails here.
    EXPECT_EQ(names, (std::vector<std::string>{"NumPoints", "Col", "ColAlpha", "StrMaterialUid", "m_fThickness",
                                               "m_uiAlphaMode", "m_uiScaleMode", "HistStep", "UnitLength"}));
    OvAttribute* pAlpha = root.FindChild("ColAlpha");
    ASSERT_NE(pAlpha, nullptr);
    EXPECT_EQ(pAlpha->GetKind() & 0xFFFFFu, 0x10005u);
    for (const char* pcText : {"40000000", "ffffffff"})
    {
        OvAttribute source;
        source.SetText(pcText);
        pAlpha->GetDataType()->ParseText(*pAlpha, source, pAlpha->m_pValue, pDef);
    }
    // The second text sets all four bytes, yet the three colour bytes keep their default of 80;
    // parsing 40000000 afterwards shows that the alpha can go down again without zeroing them.
    EXPECT_EQ(pDef->Col.GetWord(), 0xFF808080u) << "only the alpha byte";
    OvAttribute source;
    source.SetText("40000000");
    pAlpha->GetDataType()->ParseText(*pAlpha, source, pAlpha->m_pValue, pDef);
    EXPECT_EQ(pDef->Col.GetWord(), 0x40808080u);
    EXPECT_EQ(pDef->m_fThickness, 1.0f);

    OvAttribute instanceRoot;
    OvSgSfxSplineTracer instance;
    instance.m_uiExtFlags |= Bnf_Static;
    instance.DeclareAttributes(&instanceRoot, nullptr);
    ASSERT_EQ(instanceRoot.GetChildCount(), 2);
    EXPECT_TRUE(instanceRoot.GetChild(1)->IsNamed("LengthMultipler"));
}

TEST_F(OvSgSfxTracerTest, MaterialsAreLinkedLookedUpAgainWhileMissingAndHeldWhileUsed)
{
    auto* pDef = Definition<OvDefSfxTracer>();
    pDef->StrMaterialUid = "TrailLater";
    auto* pTracer = Tracer<OvSgSfxTracer>(pDef);
    // No material has this name yet, so the ribbon is drawn with the fallback material instead of
    // being dropped.
    EXPECT_EQ(MoveTo(pTracer, 1.0f)[0].m_pMaterial, m_pLightningMaterial);
    OvDefMaterialNode* pLater = NamedMaterial("TrailLater");
    // No reset lies between the two frames: the name is looked up again while drawing goes on, so
    // a material that appears late is picked up.
    EXPECT_EQ(MoveTo(pTracer, 2.0f)[0].m_pMaterial, pLater);

    OvSgTransformNode notAMaterial;
    pDef->AttachNode(&notAMaterial);
    // Attaching a node of another type leaves the material name as it was.
    EXPECT_EQ(pDef->StrMaterialUid, OvString("TrailLater"));
    auto* pLinked = new OvDefMaterialNode;
    // The test takes its own reference, so that the release further down leaves the definition as
    // the remaining holder.
    pLinked->AddRef();
    pDef->AttachNode(pLinked);
    EXPECT_EQ(pDef->StrMaterialUid, OvString("NoName"));
    // The attached material now wins over the one found by name, again without a reset.
    EXPECT_EQ(MoveTo(pTracer, 3.0f)[0].m_pMaterial, pLinked);
    // Its other holder lets go first: the definition's reference keeps it.
    OvNodeBase::Release(pLinked);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(MoveTo(pTracer, 4.0f + float(i))[0].m_pMaterial, pLinked);
    pDef->DeleteRuntimeData();
    // Once the runtime data is gone the pointer must be null, because the definition no longer
    // keeps the material alive.
    EXPECT_EQ(pDef->m_pMaterial, nullptr);
}
