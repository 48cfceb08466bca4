// The branched lightning: the branch table's size and layout, where branches
// sprout and point, their colours, and the rebuild when the settings grow.
#include <gtest/gtest.h>

#include <cmath>

#include "OvLightningTestFixture.h"
#include "fx/world/OvWorldFx.h"

using namespace lightningtest;

// Checks the branched bolt against geometry worked out by hand. Branched gives each node a
// straight course of nine units, so lengths, directions and branch origins can be predicted. Some
// tests queue rand() values with SetScript and then call GenerateBolt, which draws for the main
// strand first and then for the branches in table order, so one value too many or too few shifts
// all that follow. Others change the definition and check the table, the rebuild count or the
// strips drawn.
class OvSgSfxBranchedLightningNodeTest : public OvLightningTest
{
protected:
    // A branched bolt from (0, 0, 0) to (9, 0, 0) without drift or jitter.
    OvSgSfxBranchedLightningNode* Branched(OvDefSfxBranchedLightningNode* pDef)
    {
        auto* pBolt = Instance<OvSgSfxBranchedLightningNode>(pDef, "Branched");
        if (pBolt)
        {
            pBolt->NodeSpace = 0;
            pBolt->EndPoint = OvVector3(9, 0, 0);
        }
        return pBolt;
    }
    // Where on the strand's un-jittered points the position t lies.
    static OvVector3 Along(const OvSfxLightningStrand& rStrand, float t)
    {
        const size_t n = rStrand.m_Points.size();
        const float tc = std::clamp(t, 0.0f, 1.0f);
        // Points lie 1 / n apart in t, so the last one is reached at (n - 1) / n and holds up to
        // 1. With 10 points, t = 0.45 gives 4.5, halfway between points 4 and 5.
        const size_t i = size_t(std::floor(tc * float(n)));
        if (i >= n - 1)
            return rStrand.m_Points[n - 1];
        const float f = tc * float(n) - float(i);
        return rStrand.m_Points[i] * (1.0f - f) + rStrand.m_Points[i + 1] * f;
    }
};

TEST(OvBranchTableTest, TotalsAreHeldToTheLimit)
{
    struct Case
    {
        uint32_t m_uiB, m_uiL;
        uint32_t m_uiTotal, m_uiUsedB, m_uiUsedL;
    };
    // A table holds B + B^2 + ... up to level L: 3 and 3 give 3 + 9 + 27 = 39. Past 1000 whole
    // levels are dropped: 3 and 10 stop after five levels at 363, since 729 more would not fit. A
    // first level that is too wide is itself cut to 1000. The last row guards against 32-bit
    // overflow.
    const Case aCases[] = {
        {3, 3, 39, 3, 3},     {2, 4, 30, 2, 4},        {0, 3, 0, 0, 3},          {3, 0, 0, 3, 0},
        {3, 10, 363, 3, 5},   {1, 5000, 1000, 1, 1000}, {1000, 1, 1000, 1000, 1}, {50, 3, 50, 50, 1},
        {5000, 7, 1000, 1000, 1}, {0xFFFFFFFFu, 0xFFFFFFFFu, 1000, 1000, 1},
    };
    for (const Case& c : aCases)
    {
        // The call changes its arguments in place, so the case's own values are copied first.
        uint32_t B = c.m_uiB, L = c.m_uiL;
        EXPECT_EQ(OvClampBranchTable(B, L), c.m_uiTotal) << c.m_uiB << " " << c.m_uiL;
        EXPECT_EQ(B, c.m_uiUsedB);
        EXPECT_EQ(L, c.m_uiUsedL);
    }
}

TEST_F(OvSgSfxBranchedLightningNodeTest, TablesBeyondTheLimitAreClampedAndWrittenBack)
{
    auto* pDef = Definition<OvDefSfxBranchedLightningNode>();
    // The second level would add 40 x 40 = 1600 branches, so just the first level of 40 is kept.
    pDef->BranchesPerBeam = 40;
    pDef->BranchLevels = 9;
    auto* pBolt = Branched(pDef);
    EXPECT_EQ(pDef->NumBranchNodes, 40u);
    EXPECT_EQ(pBolt->m_Branches.size(), 40u);
    pBolt->GenerateBolt();
    // Growth is judged by the clamped size; comparing the raw 40 and 9 would rebuild on every
    // strike.
    EXPECT_EQ(pBolt->m_uiRebuilds, 0u);
    // Iterations 0 makes no branches.
    auto* pPlainDef = Definition<OvDefSfxBranchedLightningNode>();
    pPlainDef->Iterations = 0;
    EXPECT_TRUE(Branched(pPlainDef)->m_Branches.empty());
}

TEST_F(OvSgSfxBranchedLightningNodeTest, DefaultsGiveThirtyNineBranchesSpacedAlongTheBolt)
{
    auto* pDef = Definition<OvDefSfxBranchedLightningNode>();
    auto* pBolt = Branched(pDef);
    ASSERT_NE(pBolt, nullptr);
    ASSERT_EQ(pBolt->m_Branches.size(), 39u);
    EXPECT_EQ(pDef->NumBranchNodes, 39u);
    const uint32_t auiPoints[39] = {10, 10, 10, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
                                    4,  4,  4,  4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    for (uint32_t j = 0; j < 39; ++j)
        EXPECT_EQ(pBolt->m_Branches[j].GetPointCount(), auiPoints[j]) << j;
    EXPECT_NEAR(pBolt->m_Branches[0].m_fHalfWidth, 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(pBolt->m_Branches[3].m_fHalfWidth, 1.0f / 9.0f, 1e-6f);

    // The three first-level lags: rand() % 100 of 0, 99 and 50.
    const int aiLag[3] = {0, 99, 50};
    std::vector<int> script(BoltDraws(3), 0);
    for (int k = 0; k < 3; ++k)
    {
        script.insert(script.end(), {aiLag[k], 150, 100, 100});   // lag, then V drawn z, y, x: +z
        // Zeros for the branch's own strand keep the next branch's lag at its place in the script.
        script.resize(script.size() + StrandDraws(2), 0);
    }
    SetScript(script);
    pBolt->GenerateBolt();
    const OvVector3 mainStart = pBolt->m_Strand.m_Points.front();
    const OvVector3 mainEnd = pBolt->m_Strand.m_Points.back();
    ASSERT_TRUE(Near(mainEnd, OvVector3(9, 0, 0)));
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        // Each branch owns a third of the bolt, and its lag moves it from 0.05 before the middle
        // of that third to 0.049 after. The three positions are 0.1167, 0.45 + 0.099 = 0.549 and
        // 0.7833 + 0.05 = 0.8333.
        const float t = 0.5f / 3.0f - 0.05f + float(k) / 3.0f + float(aiLag[k]) * 0.001f;
        const OvSfxLightningStrand& rBranch = pBolt->m_Branches[size_t(k)];
        EXPECT_TRUE(Near(rBranch.m_Points.front(), Along(pBolt->m_Strand, t))) << Text(rBranch.m_Points.front());
        const float fLength = (rBranch.m_Points.back() - rBranch.m_Points.front()).Length();
        EXPECT_NEAR(fLength, 0.33f * (mainEnd - mainStart).Length(), 1e-4f);
        // D x V + 0.25 D with D = +x and V = +z: (0, -1, 0.25) normalised.
        const OvVector3 direction = OvFxNormalise(rBranch.m_Points.back() - rBranch.m_Points.front());
        // (1, 0, 0) x (0, 0, 1) is (0, -1, 0), and a quarter of D adds 0.25 in x. V counts at unit
        // length, although the draw of 150 gives it a z of 0.5.
        EXPECT_TRUE(Near(direction, OvFxNormalise(OvVector3(0.25f, -1.0f, 0.0f)))) << Text(direction);
    }
    EXPECT_NEAR(0.5f / 3.0f - 0.05f, 0.1167f, 1e-4f);
}

TEST_F(OvSgSfxBranchedLightningNodeTest, DeeperLevelsHangFromTheirParentsInTableOrder)
{
    auto* pDef = Definition<OvDefSfxBranchedLightningNode>();
    pDef->BranchesPerBeam = 2;
    pDef->BranchLevels = 4;
    auto* pBolt = Branched(pDef);
    ASSERT_EQ(pBolt->m_Branches.size(), 30u);
    EXPECT_EQ(pDef->NumBranchNodes, 30u);
    pBolt->GenerateBolt();
    // Level 3 starts at 2 + 4 + 8 = 14; branch k lies on strand 6 + k / 2, which is straight.
    for (uint32_t k = 0; k < 16; ++k)
    {
        const OvSfxLightningStrand& rParent = pBolt->m_Branches[6 + k / 2];
        const OvVector3 origin = pBolt->m_Branches[14 + k].m_Points.front();
        const OvVector3 a = rParent.m_Points.front(), b = rParent.m_Points.back();
        const OvVector3 along = b - a;
        // Projects the origin onto the parent: 0 is its start and 1 its end. The last check then
        // bounds the distance sideways from the line.
        const float f = (origin - a).Dot(along) / along.LengthSquared();
        EXPECT_GE(f, -1e-4f) << k;
        EXPECT_LE(f, 1.0f + 1e-4f) << k;
        EXPECT_LT((a + along * f - origin).Length(), 1e-3f) << k;
    }
}

TEST_F(OvSgSfxBranchedLightningNodeTest, FadeBranchesEndsOrdinaryBranchesTransparentButNotGroundStrikes)
{
    auto* pDef = Definition<OvDefSfxBranchedLightningNode>();
    pDef->BranchLevels = 1;
    pDef->FadeBranches = 1;
    pDef->BranchOrientToParent = 1;
    pDef->MinBranchGroundStrikeDist = 0.5f;
    pDef->Iterations = 1;
    auto* pBolt = Branched(pDef);
    std::vector<int> script(BoltDraws(1), 0);
    // Branch 0 at 0.117 (too early), branch 1 at 0.45 (too early), branch 2 at
    // 0.783: the ground-strike draw 3 % 3 is 0.
    for (int k = 0; k < 3; ++k)
    {
        script.insert(script.end(), {0, 150, 100, 100});
        // Only a branch beyond MinBranchGroundStrikeDist, here 0.5, draws for a ground strike; a
        // value queued for the earlier two would be read as part of their strands.
        if (k == 2)
            script.push_back(3);
        script.resize(script.size() + StrandDraws(1), 0);
    }
    SetScript(script);
    pBolt->GenerateBolt();
    ASSERT_EQ(pBolt->m_Branches.size(), 3u);
    for (int k = 0; k < 3; ++k)
    {
        const OvSfxLightningStrand& rBranch = pBolt->m_Branches[size_t(k)];
        const uint32_t n = rBranch.GetPointCount();
        const OvRGBA base = pBolt->m_Strand.SampleColour(0.5f / 3.0f - 0.05f + float(k) / 3.0f);
        // u = (n - 1) / n of the way to the tip at the last point.
        const float fTipAlpha = k == 2 ? 1.0f : 0.0f;
        const float fU = float(n - 1) / float(n);
        // With 4 points the last sits at u = 0.75, so an opaque base leaves a faded branch at
        // about 0.25 there, while the ground strike stays at 1.
        const float fExpected = base.a * 0.003921569f * (1.0f - fU) + fTipAlpha * fU;
        EXPECT_EQ(rBranch.m_Colours[n - 1].a, OvFxColourByte(fExpected)) << k;
    }
    // The ground strike runs to the bolt's end, the others stay short.
    EXPECT_LT((pBolt->m_Branches[2].m_Points.back() - OvVector3(9, 0, 0)).Length(), 0.33f * 9.0f + 1e-3f);
}

TEST_F(OvSgSfxBranchedLightningNodeTest, ZeroOrientMultiplierPointsAlongDCrossVMinusV)
{
    auto* pDef = Definition<OvDefSfxBranchedLightningNode>();
    pDef->BranchLevels = 1;
    pDef->BranchesPerBeam = 1;
    pDef->BranchOrientToParentMultiplier = 0.0f;
    auto* pBolt = Branched(pDef);
    std::vector<int> script(BoltDraws(3), 0);
    // The lag, then V drawn z, y, x: (0, 0.5, 0.5) normalised.
    script.insert(script.end(), {0, 150, 150, 100});
    SetScript(script);
    pBolt->GenerateBolt();
    const OvVector3 V = OvFxNormalise(OvVector3(0, 0.5f, 0.5f));
    // D x V is (0, -0.707, 0.707), and taking V away leaves (0, -1.414, 0), which is straight
    // down. The rule for other multipliers would give D x V alone at zero, so the two cannot be
    // confused.
    const OvVector3 expected = OvFxNormalise(OvVector3(1, 0, 0).Cross(V) - V);
    const OvSfxLightningStrand& rBranch = pBolt->m_Branches[0];
    const OvVector3 direction = OvFxNormalise(rBranch.m_Points.back() - rBranch.m_Points.front());
    EXPECT_TRUE(Near(direction, expected)) << Text(direction) << " " << Text(expected);
}

TEST_F(OvSgSfxBranchedLightningNodeTest, GrowingLevelsRebuildsOnceAndStrikesAgain)
{
    auto* pDef = Definition<OvDefSfxBranchedLightningNode>();
    auto* pBolt = Branched(pDef);
    pBolt->Trigger(nullptr);
    Frame(pBolt);
    ASSERT_EQ(pBolt->m_Branches.size(), 39u);
    // A fourth level adds 81 branches to the 39, which makes 120.
    pDef->BranchLevels = 4;
    pBolt->Trigger(nullptr);
    Frame(pBolt);
    EXPECT_EQ(pBolt->m_uiRebuilds, 1u);
    EXPECT_EQ(pBolt->m_Branches.size(), 120u);
    EXPECT_EQ(pDef->NumBranchNodes, 120u);
    // The bolt must still be striking after the rebuild, because the next frame is expected to
    // draw without another Trigger.
    EXPECT_EQ(pBolt->m_bActive, 1u);
    // The reset darkened this frame; the next draws the main bolt on 31 and every branch on 3.
    Strips().clear();
    Frame(pBolt);
    EXPECT_EQ(pBolt->m_uiRebuilds, 1u);
    ASSERT_EQ(Strips().size(), 121u);
    EXPECT_EQ(Strips()[0].m_uiList, 31u);
    for (size_t i = 1; i < Strips().size(); ++i)
        EXPECT_EQ(Strips()[i].m_uiList, 3u);
    // Lowering the settings keeps the table.
    pDef->BranchLevels = 2;
    // Two levels need only 3 + 9 = 12 entries, which the table of 120 already holds.
    pBolt->GenerateBolt();
    EXPECT_EQ(pBolt->m_uiRebuilds, 1u);
    EXPECT_EQ(pBolt->m_Branches.size(), 120u);
    // A shadow map shows neither bolt nor branches.
    m_pWindow->SetFlags(OV_WINDOW_SHADOW_MAP, OV_WINDOW_SHADOW_MAP);
    Strips().clear();
    Frame(pBolt);
    EXPECT_TRUE(Strips().empty());
    m_pWindow->SetFlags(0, OV_WINDOW_SHADOW_MAP);
}
