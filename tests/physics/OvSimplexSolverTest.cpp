// The simplex solver of the convex ray cast: regions, removals and validity, checked
// against dense barycentric sampling.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "physics/OvSimplexSolver.h"

namespace
{
// The closest point to the origin among barycentric samples of the points, step 1/n.
float SampledMinDistance(const std::vector<OvVector3>& w, int n)
{
    float fBest = std::numeric_limits<float>::max();
    const int iCount = int(w.size());
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= (iCount > 1 ? n - i : 0); ++j)
            for (int k = 0; k <= (iCount > 2 ? n - i - j : 0); ++k)
            {
                // The remainder l makes the four weights sum to 1. With fewer than four points the
                // skips below keep only l = 0, since a leftover weight would describe a
                // scaled-down point that is not on the simplex.
                const int l = n - i - j - k;
                if (iCount == 1 && i != n)
                    continue;
                if (iCount == 2 && (k != 0 || i + j != n))
                    continue;
                if (iCount == 3 && i + j + k != n)
                    continue;
                const float a[4] = {float(i) / n, float(j) / n, float(k) / n, float(l) / n};
                OvVector3 p;
                for (int m = 0; m < iCount; ++m)
                    p += w[m] * a[m];
                fBest = std::fmin(fBest, p.Length());
            }
    return fBest;
}

// Fills the solver with w_i, tagging p_i = (i + 1, 0, 0) and q_i = p_i - w_i.
void Fill(OvSimplexSolver& s, const std::vector<OvVector3>& w)
{
    s.Reset();
    for (size_t i = 0; i < w.size(); ++i)
    {
        // With q = p - w, p - q gives w back, which lets a test compare the cached P and Q with
        // the cached V.
        const OvVector3 p(float(i + 1), 0, 0);
        s.AddVertex(w[i], p, p - w[i]);
    }
}

// Recovers which input vertex now sits in slot i: p.x = 3 means tag 2. This works only while the
// solver moves p together with w.
int Tag(const OvSimplexSolver& s, int i)
{
    return int(s.m_avP[i].x) - 1;
}
}  // namespace

TEST(OvSimplexSolver, SegmentAndTriangleRegionsKeepTheSupportingVertices)
{
    struct Case
    {
        const char* pcName;
        std::vector<OvVector3> w;
        std::vector<int> kept;  // tags in index order after the removal
    };
    // Triangle a (0,0,1), b (1,0,1), c (0,1,1), shifted so the origin sits in each region.
    auto Tri = [](float x, float y) {
        // The triangle lies in z = 1, and (x, y) is where the origin projects in its own
        // coordinates. Tri(0.5, -0.5) projects below edge ab, so the closest point is (0, 0.5, 1)
        // and c drops out.
        return std::vector<OvVector3>{OvVector3(-x, -y, 1), OvVector3(1 - x, -y, 1), OvVector3(-x, 1 - y, 1)};
    };
    // The order in kept matters, because the last vertex fills the slot of a removed one. In
    // region bc, (0.8, 0.8) projects onto x + y = 1 at (0.5, 0.5), a gets no weight, and c takes
    // slot 0: {2, 1}.
    const Case aCases[] = {
        {"single", {OvVector3(1, 2, 3)}, {0}},
        {"origin beyond w1", {OvVector3(3, 0.5f, 0), OvVector3(1, 0.5f, 0)}, {1}},
        {"origin behind w0", {OvVector3(1, 0.5f, 0), OvVector3(3, 0.5f, 0)}, {0}},
        {"segment inside", {OvVector3(-1, 1, 0), OvVector3(2, 1, 0)}, {0, 1}},
        {"region a", Tri(-0.5f, -0.5f), {0}},
        {"region b", Tri(1.5f, -0.2f), {1}},
        {"region c", Tri(-0.2f, 1.5f), {2}},
        {"region ab", Tri(0.5f, -0.5f), {0, 1}},
        {"region ac", Tri(-0.5f, 0.5f), {0, 2}},
        {"region bc", Tri(0.8f, 0.8f), {2, 1}},  // a removed, c moved into index 0
        {"inside", Tri(0.2f, 0.3f), {0, 1, 2}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        OvSimplexSolver s;
        Fill(s, c.w);
        const float fReference = SampledMinDistance(c.w, 400);
        EXPECT_EQ(s.ComputeClosest(), 1);
        // Fatal, because the loop below indexes kept by the solver's count.
        ASSERT_EQ(s.m_iCount, int(c.kept.size()));
        for (int i = 0; i < s.m_iCount; ++i)
            EXPECT_EQ(Tag(s, i), c.kept[i]) << i;
        EXPECT_NEAR(s.m_vCachedV.Length(), fReference, 5e-3f);
        const OvVector3 d = s.m_vCachedV - (s.m_vCachedP - s.m_vCachedQ);
        EXPECT_EQ(d.LengthSquared(), 0.0f);
    }
    OvSimplexSolver s;
    Fill(s, {OvVector3(3, 0.5f, 0), OvVector3(1, 0.5f, 0)});
    s.ComputeClosest();
    EXPECT_EQ(s.m_vCachedV.x, 1.0f);  // exactly w1
    EXPECT_EQ(s.m_vCachedV.y, 0.5f);
}

TEST(OvSimplexSolver, TetrahedronInsideFlatAndEmpty)
{
    OvSimplexSolver s;
    // The origin is strictly inside: weights of 2/9 on each base vertex and 1/3 on the apex sum to
    // zero.
    const std::vector<OvVector3> around = {OvVector3(1, 0, -0.5f), OvVector3(-0.5f, 0.9f, -0.5f),
                                           OvVector3(-0.5f, -0.9f, -0.5f), OvVector3(0, 0, 1)};
    Fill(s, around);
    EXPECT_EQ(s.ComputeClosest(), 1);
    EXPECT_EQ(s.m_vCachedV.LengthSquared(), 0.0f);
    EXPECT_EQ(s.m_iCount, 4);

    // Fourth vertex in the plane of the others: sd^2 < 1e-8.
    Fill(s, {OvVector3(1, 0, 1), OvVector3(0, 1, 1), OvVector3(-1, -1, 1), OvVector3(0.2f, 0.2f, 1.00001f)});
    // The three base points span an unnormalised normal of (0, 0, 3), so a height of 1e-5 gives sd
    // = 3e-5 and sd^2 = 9e-10.
    EXPECT_EQ(s.ComputeClosest(), 0);

    s.Reset();
    EXPECT_EQ(s.ComputeClosest(), 0);
    // V is zero here just as it is for an enclosed origin, so a caller needs the return value to
    // tell the two apart.
    EXPECT_EQ(s.m_vCachedV.LengthSquared(), 0.0f);

    // The plane is z = 1 and the last point, at z = 2, marks the inner side. The origin lies
    // opposite and is outside; (0, 0, 3) shares the side and is not.
    EXPECT_EQ(OvSimplexSolver::PointOutsidePlane(OvVector3(), OvVector3(1, 0, 1), OvVector3(0, 1, 1),
                                                 OvVector3(-1, -1, 1), OvVector3(0, 0, 2)),
              1);
    EXPECT_EQ(OvSimplexSolver::PointOutsidePlane(OvVector3(0, 0, 3), OvVector3(1, 0, 1), OvVector3(0, 1, 1),
                                                 OvVector3(-1, -1, 1), OvVector3(0, 0, 2)),
              0);
}

// Written as d1 <= 0 && d2 <= 0, the same step would be false for NaN and fall through to the
// later regions, so the form of the comparison is part of the behaviour.
TEST(OvSimplexSolver, NaNFollowsTheComparisonsAsWritten)
{
    // d1 and d2 are NaN: neither is > 0, so step 1 answers a.
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    OvSimplexClosestResult r;
    OvSimplexSolver::ClosestOnTriangle(OvVector3(fNaN, 0, 0), OvVector3(1, 2, 3), OvVector3(4, 5, 6),
                                       OvVector3(7, 8, 10), r);
    EXPECT_EQ(r.m_vClosest.x, 1.0f);
    EXPECT_EQ(r.m_vClosest.z, 3.0f);
    EXPECT_EQ(r.m_afWeights[0], 1.0f);
    EXPECT_TRUE(r.m_abUsed[0]);
    EXPECT_FALSE(r.m_abUsed[1]);
    EXPECT_FALSE(r.m_abUsed[2]);
}

TEST(OvSimplexSolver, RandomSimplicesMatchDenseSampling)
{
    std::mt19937 rng(26);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    for (int iCount = 2; iCount <= 4; ++iCount)
    {
        // The sample count of a tetrahedron grows with the cube of the steps: 48 already give
        // 20825 samples.
        const int iSteps = iCount == 4 ? 48 : 300;
        for (int iTrial = 0; iTrial < 40; ++iTrial)
        {
            std::vector<OvVector3> w;
            for (int i = 0; i < iCount; ++i)
                w.push_back(OvVector3(u(rng), u(rng), u(rng)));
            OvSimplexSolver s;
            Fill(s, w);
            if (!s.ComputeClosest())
            {
                ADD_FAILURE() << "count " << iCount << " trial " << iTrial;
                continue;
            }
            const float fReference = SampledMinDistance(w, iSteps);
            const float fGot = s.m_vCachedV.Length();
            // Never farther than a sample, and within the sampling step of the best one.
            EXPECT_LE(fGot, fReference + 1e-4f) << iCount << " " << iTrial;
            // Coordinates stay within 2 of zero, so no edge is longer than 4 * sqrt(3), about
            // 6.93, and neighbouring samples are less than 8 / iSteps apart.
            EXPECT_GE(fGot, fReference - 8.0f / iSteps) << iCount << " " << iTrial;
            // The kept vertices alone still give the same point.
            OvSimplexSolver again;
            // The kept vertices are the first m_iCount slots without gaps. Dropping one that
            // carried weight would move the point found from this copy.
            std::vector<OvVector3> kept(s.m_avW, s.m_avW + s.m_iCount);
            Fill(again, kept);
            again.ComputeClosest();
            EXPECT_NEAR(again.m_vCachedV.Length(), fGot, 1e-4f);
        }
    }
}
