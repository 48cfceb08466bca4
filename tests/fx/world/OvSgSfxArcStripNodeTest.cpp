// The arc strip: its band through four named targets, the width and alpha
// patterns, the node's scale, the material lookup and what happens when a
// target or the material goes first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "OvCurveFxTestFixture.h"
#include "fx/world/OvSgSfxArcStripNode.h"
#include "render/gl/OvDefMaterialNode.h"

using namespace lightningtest;
using namespace curvetest;

namespace
{
const OvVector3 kPoints[4] = {{-6, 0, 0}, {-2, 4, 0}, {2, 4, 0}, {6, 0, 0}};
}

class OvSgSfxArcStripNodeTest : public OvCurveFxTest
{
protected:
    // A strip over the four placed targets "StripTarget0" .. 3.
    OvSgSfxArcStripNode* Strip(OvDefSfxArcStripNode* pDef, bool bPlace = true)
    {
        for (int i = 0; i < 4; ++i)
        {
            const std::string name = "StripTarget" + std::to_string(i);
            if (bPlace && !m_abPlaced[i])
            {
                m_apTargets[i] = Placed(name.c_str(), kPoints[i]);
                m_abPlaced[i] = true;
            }
            pDef->Target[i] = name.c_str();
        }
        return Instance<OvSgSfxArcStripNode>(pDef, "Strip");
    }
    OvSgTransformNode* m_apTargets[4] = {};
    bool m_abPlaced[4] = {};
};

TEST_F(OvSgSfxArcStripNodeTest, DefaultsDrawAnOpaqueWhiteBandOfHalfWidthOneThroughTheTargets)
{
    auto* pDef = Definition<OvDefSfxArcStripNode>();
    auto* pStrip = Strip(pDef);
    ASSERT_NE(pStrip, nullptr);
    EXPECT_EQ(pStrip->Target[2], OvString("StripTarget2"));
    const std::vector<lightningtest::Strip> strips = FrameStrips(pStrip);
    ASSERT_EQ(strips.size(), 1u);
    const lightningtest::Strip& s = strips[0];
    EXPECT_EQ(s.m_uiKind, OV_PRIM_TRIANGLE_STRIP);
    EXPECT_EQ(s.m_uiVertices, 40u);
    EXPECT_EQ(s.m_uiIndices, 40u);
    EXPECT_EQ(s.m_uiList, 3u);
    EXPECT_EQ(s.m_uiCommittedVertices, 40u);
    EXPECT_EQ(s.m_uiPrimitives, 38u);
    EXPECT_EQ(s.m_pMaterial, m_pLightningMaterial);
    for (uint32_t k = 0; k < 20; ++k)
    {
        const OvVector3 expected = OvFxBezier(kPoints[0], kPoints[1], kPoints[2], kPoints[3], float(k) / 19.0f);
        EXPECT_TRUE(Near(PairCentre(s, k), expected)) << k << " " << Text(PairCentre(s, k));
        EXPECT_NEAR(PairHalfWidth(s, k), 1.0f, 1e-4f) << k;
        for (uint32_t uiSide = 0; uiSide < 2; ++uiSide)
        {
            const uint32_t j = 2 * k + uiSide;
            EXPECT_EQ(s.m_Colours[j], 0xFFFFFFFFu);
            EXPECT_EQ(s.m_Uvs[2 * j], float(uiSide));
            EXPECT_NEAR(s.m_Uvs[2 * j + 1], float(k) / 39.0f, 1e-6f);
            EXPECT_EQ(s.m_Indices[j], uint16_t(s.m_uiFirstVertex + j));
        }
    }
    EXPECT_NEAR(s.m_Uvs.back(), 19.0f / 39.0f, 1e-6f);
}

TEST_F(OvSgSfxArcStripNodeTest, WidthAndAlphaModesShapeTheBand)
{
    struct Case
    {
        uint32_t m_uiScale, m_uiAlpha;
        uint8_t m_ucColAlpha;
        float m_afWidth[3];      // half widths of pairs 0, 9 and 19
        uint8_t m_aucAlpha[3];   // alphas of points 0, 9 and 19
    };
    const Case aCases[] = {
        {2, 0, 255, {0.0f, 0.99316f, 0.0f}, {255, 255, 255}},     // pinched at both ends, widest in the middle
        {1, 1, 255, {1.0f, 1.0f - 9.0f / 19.0f, 0.0f}, {127, 67, 0}},
        {3, 3, 255, {0.0f, 9.0f / 19.0f, 1.0f}, {0, 60, 127}},
        {0, 2, 90, {1.0f, 1.0f, 1.0f}, {0, 126, 0}},              // whatever Col's alpha is
        {9, 7, 77, {1.0f, 1.0f, 1.0f}, {77, 77, 77}},             // unlisted modes: constant, Col's alpha
    };
    for (const Case& c : aCases)
    {
        auto* pDef = Definition<OvDefSfxArcStripNode>();
        pDef->m_uiScaleMode = c.m_uiScale;
        pDef->m_uiAlphaMode = c.m_uiAlpha;
        pDef->Col.a = c.m_ucColAlpha;
        auto* pStrip = Strip(pDef);
        const std::vector<lightningtest::Strip> strips = FrameStrips(pStrip);
        ASSERT_EQ(strips.size(), 1u);
        const uint32_t auiPairs[3] = {0, 9, 19};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(PairHalfWidth(strips[0], auiPairs[i]), c.m_afWidth[i], 1e-4f)
                << c.m_uiScale << " pair " << auiPairs[i];
            EXPECT_EQ(Alpha(strips[0].m_Colours[2 * auiPairs[i]]), c.m_aucAlpha[i])
                << c.m_uiAlpha << " point " << auiPairs[i];
        }
    }
    // Alpha mode 2 runs 0, 3, 13, ... 126 and back.
    auto* pDef = Definition<OvDefSfxArcStripNode>();
    pDef->m_uiAlphaMode = 2;
    const std::vector<lightningtest::Strip> strips = FrameStrips(Strip(pDef));
    const uint8_t aucHalf[10] = {0, 3, 13, 28, 48, 69, 89, 106, 119, 126};
    for (uint32_t k = 0; k < 10; ++k)
    {
        EXPECT_EQ(Alpha(strips[0].m_Colours[2 * k]), aucHalf[k]) << k;
        EXPECT_EQ(Alpha(strips[0].m_Colours[2 * (19 - k)]), aucHalf[k]) << k;
        EXPECT_EQ(strips[0].m_Colours[2 * k] & 0xFFFFFFu, 0xFFFFFFu);
    }
}

TEST_F(OvSgSfxArcStripNodeTest, TheWorldScaleStretchesTheSidesAndTheLocalPositionShiftsTheBand)
{
    auto* pDef = Definition<OvDefSfxArcStripNode>();
    auto* pPlain = Strip(pDef);
    const lightningtest::Strip plain = FrameStrips(pPlain)[0];
    auto* pScaled = Strip(pDef);
    OvMatrix44 m;
    m.m[0][0] = 2.0f;
    SetWorldMatrix(pScaled, m);
    const lightningtest::Strip scaled = FrameStrips(pScaled)[0];
    for (uint32_t k = 0; k < 20; ++k)
    {
        const OvVector3 a = plain.m_Positions[2 * k] - PairCentre(plain, k);
        const OvVector3 b = scaled.m_Positions[2 * k] - PairCentre(scaled, k);
        EXPECT_NEAR(b.x, 2.0f * a.x, 1e-4f) << k;
        EXPECT_NEAR(b.y, a.y, 1e-4f) << k;
    }

    // Without targets every control point stays at the origin: the band is a
    // point at the node's local position.
    auto* pLonely = Definition<OvDefSfxArcStripNode>();
    pLonely->Target[0] = "NoSuchNode";
    auto* pNowhere = Instance<OvSgSfxArcStripNode>(pLonely, "Nowhere");
    OvMatrix44 shifted;
    shifted.SetTranslation(OvVector3(1.0f, 2.0f, 3.0f));
    SetWorldMatrix(pNowhere, shifted);
    const lightningtest::Strip point = FrameStrips(pNowhere)[0];
    for (const OvVector3& rVertex : point.m_Positions)
        EXPECT_TRUE(Near(rVertex, OvVector3(1.0f, 2.0f, 3.0f))) << Text(rVertex);
}

TEST_F(OvSgSfxArcStripNodeTest, AMissingMaterialDrawsWithTheLightningMaterialAndIsLookedUpAgain)
{
    auto* pDef = Definition<OvDefSfxArcStripNode>();
    pDef->StrMaterialUid = "Demo_Later";
    auto* pStrip = Strip(pDef);
    EXPECT_EQ(FrameStrips(pStrip)[0].m_pMaterial, m_pLightningMaterial);
    EXPECT_EQ(pDef->m_pMaterial, nullptr);
    OvDefMaterialNode* pLater = NamedMaterial("demo_later");   // case ignored
    EXPECT_EQ(FrameStrips(pStrip)[0].m_pMaterial, pLater);
    EXPECT_EQ(pDef->m_pMaterial, pLater);

    // Linking: another node changes nothing, a material is taken with its name.
    OvSgTransformNode notAMaterial;
    pDef->AttachNode(&notAMaterial);
    pDef->AttachNode(nullptr);
    EXPECT_EQ(pDef->m_pMaterial, pLater);
    EXPECT_EQ(pDef->StrMaterialUid, OvString("Demo_Later"));
    OvDefMaterialNode* pLinked = NamedMaterial("Linked");
    pDef->AttachNode(pLinked);
    EXPECT_EQ(pDef->StrMaterialUid, OvString("Linked"));
    EXPECT_EQ(FrameStrips(pStrip)[0].m_pMaterial, pLinked);
}

TEST_F(OvSgSfxArcStripNodeTest, ATargetDestroyedFirstIsLookedUpAgainAndNeverReadAfterItIsFreed)
{
    auto* pDef = Definition<OvDefSfxArcStripNode>();
    auto* pStrip = Strip(pDef);
    FrameStrips(pStrip);
    ASSERT_NE(pStrip->m_apTargets[3], nullptr);
    // The level lets go of the last target: once the strip drops it, it is freed.
    OvSgTransformNode* pGone = m_apTargets[3];
    m_Listed.erase(std::find(m_Listed.begin(), m_Listed.end(), pGone));
    OvNodeBase::Release(pGone);
    for (int i = 0; i < 3; ++i)
    {
        const std::vector<lightningtest::Strip> strips = FrameStrips(pStrip);
        ASSERT_EQ(strips.size(), 1u);
        EXPECT_EQ(pStrip->m_apTargets[3], nullptr);
        EXPECT_TRUE(Near(PairCentre(strips[0], 19), kPoints[3]));   // the point stays where it was
    }
    // Looked up again: a node named in its place is found.
    Placed("StripTarget3b", OvVector3(8.0f, 0.0f, 0.0f));
    pStrip->Target[3] = "StripTarget3b";
    const OvVector3 end = PairCentre(FrameStrips(pStrip)[0], 19);
    EXPECT_TRUE(Near(end, OvVector3(8.0f, 0.0f, 0.0f))) << Text(end);

    // Reset forgets the targets; the next update finds them again.
    pStrip->Reset(nullptr);
    EXPECT_EQ(pStrip->m_apTargets[0], nullptr);
    pStrip->Update();
    EXPECT_NE(pStrip->m_apTargets[0], nullptr);
    pStrip->DeleteRuntimeData();
    EXPECT_EQ(pStrip->m_apTargets[0], nullptr);
    pStrip->Update();
    pStrip->Render();   // no arrays: nothing, safely
}

TEST_F(OvSgSfxArcStripNodeTest, AMaterialUnloadedFirstStaysValidWhileTheDefinitionHoldsIt)
{
    auto* pDef = Definition<OvDefSfxArcStripNode>();
    auto* pMaterial = new OvDefMaterialNode;
    pMaterial->AddRef();
    pMaterial->SetName("Unloaded");
    m_pMaterials->AppendDefNode(pMaterial);
    pDef->StrMaterialUid = "Unloaded";
    auto* pStrip = Strip(pDef);
    EXPECT_EQ(FrameStrips(pStrip)[0].m_pMaterial, pMaterial);
    // The material manager unloads it and its last other holder lets go.
    m_pMaterials->RemoveDefNode(pMaterial);
    OvNodeBase::Release(pMaterial);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(FrameStrips(pStrip)[0].m_pMaterial, pMaterial);
    pDef->DeleteRuntimeData();   // the definition lets go too
    EXPECT_EQ(pDef->m_pMaterial, nullptr);
}
