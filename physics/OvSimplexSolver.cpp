/*
 * Finds the point nearest the origin on a simplex of one to four vertices. After Reset, vertices
 * go in through AddVertex, and ComputeClosest picks the point, segment, triangle or tetrahedron
 * test by their count. The weights found on the w points are applied to the paired p and q points,
 * and the difference of the two blends becomes the cached v. Vertices that do not support the
 * answer are then dropped, which frees slots for the next AddVertex.
 */
#include "physics/OvSimplexSolver.h"

void OvSimplexSolver::Reset()
{
    m_vCachedV = OvVector3();
    m_iCount = 0;
}

void OvSimplexSolver::AddVertex(const OvVector3& w, const OvVector3& p, const OvVector3& q)
{
    if (m_iCount < 0 || m_iCount >= 4)
        return;
    m_avW[m_iCount] = w;
    m_avP[m_iCount] = p;
    m_avQ[m_iCount] = q;
    ++m_iCount;
}

void OvSimplexSolver::RemoveVertex(int32_t iIndex)
{
    // Fills the hole with the last vertex, so the order of the others can change. iIndex must be
    // below m_iCount.
    --m_iCount;
    m_avW[iIndex] = m_avW[m_iCount];
    m_avP[iIndex] = m_avP[m_iCount];
    m_avQ[iIndex] = m_avQ[m_iCount];
}

void OvSimplexSolver::RemoveUnused(const bool abUsed[4])
{
    // Runs from the top down because RemoveVertex moves the last vertex into the hole, and that
    // one has already been judged. With four vertices and slots 0 and 2 used, slot 3 goes first,
    // then slot 2 moves into slot 1, leaving a count of 2.
    for (int32_t i = 3; i >= 1; --i)
    {
        if (i < m_iCount && !abUsed[i])
            RemoveVertex(i);
    }
    if (m_iCount > 0 && !abUsed[0])
        RemoveVertex(0);
}

bool OvSimplexSolver::WeightsValid(const float afWeights[4], int32_t iCount) const
{
    for (int32_t i = 0; i < iCount; ++i)
    {
        if (afWeights[i] < 0.0f)
            return false;
    }
    return true;
}

int OvSimplexSolver::ClosestOnSegment()
{
    const OvVector3 d = m_avW[1] - m_avW[0];
    // Left undivided so that both ends are settled by comparison; two equal vertices give t = 0
    // and do not reach the division. For w0 = (-1, 0, 0) and w1 = (3, 0, 0), t is 4 and fDD is 16,
    // giving 0.25.
    float t = -m_avW[0].Dot(d);
    bool abUsed[4] = {false, false, false, false};
    const float fDD = d.Dot(d);
    if (t <= 0.0f)
    {
        t = 0.0f;
        abUsed[0] = true;
    }
    else if (t >= fDD)
    {
        t = 1.0f;
        abUsed[1] = true;
    }
    else
    {
        t = t / fDD;
        abUsed[0] = abUsed[1] = true;
    }
    m_vCachedP = m_avP[0] + (m_avP[1] - m_avP[0]) * t;
    m_vCachedQ = m_avQ[0] + (m_avQ[1] - m_avQ[0]) * t;
    m_vCachedV = m_vCachedP - m_vCachedQ;
    const float afWeights[4] = {1.0f - t, t, 0.0f, 0.0f};
    // The blends above use the original slots, so vertices may move only after them.
    RemoveUnused(abUsed);
    return WeightsValid(afWeights, 2) ? 1 : 0;
}

int OvSimplexSolver::ComputeClosest()
{
    switch (m_iCount)
    {
    case 1:
        m_vCachedP = m_avP[0];
        m_vCachedQ = m_avQ[0];
        m_vCachedV = m_vCachedP - m_vCachedQ;
        return 1;
    case 2:
        return ClosestOnSegment();
    case 3:
    {
        OvSimplexClosestResult r;
        ClosestOnTriangle(OvVector3(), m_avW[0], m_avW[1], m_avW[2], r);
        const float* f = r.m_afWeights;
        m_vCachedP = m_avP[0] * f[0] + m_avP[1] * f[1] + m_avP[2] * f[2];
        m_vCachedQ = m_avQ[0] * f[0] + m_avQ[1] * f[1] + m_avQ[2] * f[2];
        m_vCachedV = m_vCachedP - m_vCachedQ;
        RemoveUnused(r.m_abUsed);
        return WeightsValid(f, 3) ? 1 : 0;
    }
    case 4:
    {
        OvSimplexClosestResult r;
        if (!ClosestOnTetrahedron(OvVector3(), m_avW[0], m_avW[1], m_avW[2], m_avW[3], r))
        {
            // False has two meanings: a flat tetrahedron is invalid, while an origin inside it
            // gives v = 0 and keeps all four vertices.
            if (r.m_bDegenerate)
                return 0;
            m_vCachedV = OvVector3();
            return 1;
        }
        const float* f = r.m_afWeights;
        m_vCachedP = m_avP[0] * f[0] + m_avP[1] * f[1] + m_avP[2] * f[2] + m_avP[3] * f[3];
        m_vCachedQ = m_avQ[0] * f[0] + m_avQ[1] * f[1] + m_avQ[2] * f[2] + m_avQ[3] * f[3];
        m_vCachedV = m_vCachedP - m_vCachedQ;
        RemoveUnused(r.m_abUsed);
        return WeightsValid(f, 4) ? 1 : 0;
    }
    default:
        return 0;
    }
}

void OvSimplexSolver::ClosestOnTriangle(const OvVector3& x, const OvVector3& a, const OvVector3& b,
                                        const OvVector3& c, OvSimplexClosestResult& rOut)
{
    rOut = OvSimplexClosestResult{};
    const OvVector3 e1 = b - a;
    const OvVector3 e2 = c - a;
    const OvVector3 ax = x - a;
    const float d1 = e1.Dot(ax);
    const float d2 = e2.Dot(ax);
    // The first region that matches returns, so each later test relies on the earlier ones having
    // failed. A triangle shrunk to one point has d1 = d2 = 0 and ends here.
    if (!(d1 > 0.0f) && !(d2 > 0.0f))
    {
        rOut.m_vClosest = a;
        rOut.m_afWeights[0] = 1.0f;
        rOut.m_abUsed[0] = true;
        return;
    }
    const OvVector3 bx = x - b;
    const float d3 = e1.Dot(bx);
    const float d4 = e2.Dot(bx);
    if (d3 >= 0.0f && d3 >= d4)
    {
        rOut.m_vClosest = b;
        rOut.m_afWeights[1] = 1.0f;
        rOut.m_abUsed[1] = true;
        return;
    }
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
    {
        // d1 - d3 is the squared length of e1. With x at the origin, a = (-1, 1, 0), b = (3, 1, 0)
        // and c = (0, 5, 0), d1 = 4 and d3 = -12 give t = 0.25 and the point (0, 1, 0).
        const float t = d1 / (d1 - d3);
        rOut.m_vClosest = a + e1 * t;
        rOut.m_afWeights[0] = 1.0f - t;
        rOut.m_afWeights[1] = t;
        rOut.m_abUsed[0] = rOut.m_abUsed[1] = true;
        return;
    }
    const OvVector3 cx = x - c;
    const float d5 = e1.Dot(cx);
    const float d6 = e2.Dot(cx);
    if (d6 >= 0.0f && d6 >= d5)
    {
        rOut.m_vClosest = c;
        rOut.m_afWeights[2] = 1.0f;
        rOut.m_abUsed[2] = true;
        return;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
    {
        const float t = d2 / (d2 - d6);
        rOut.m_vClosest = a + e2 * t;
        rOut.m_afWeights[0] = 1.0f - t;
        rOut.m_afWeights[2] = t;
        rOut.m_abUsed[0] = rOut.m_abUsed[2] = true;
        return;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f)
    {
        const float t = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        rOut.m_vClosest = b + (c - b) * t;
        rOut.m_afWeights[1] = 1.0f - t;
        rOut.m_afWeights[2] = t;
        rOut.m_abUsed[1] = rOut.m_abUsed[2] = true;
        return;
    }
    // va, vb and vc are proportional to the areas facing a, b and c, so dividing by their sum
    // gives weights that add up to 1: 128, 64 and 64 become 0.5, 0.25 and 0.25.
    const float s = 1.0f / (va + vb + vc);
    const float v = vb * s;
    const float w = vc * s;
    rOut.m_vClosest = a + e1 * v + e2 * w;
    rOut.m_afWeights[0] = 1.0f - v - w;
    rOut.m_afWeights[1] = v;
    rOut.m_afWeights[2] = w;
    rOut.m_abUsed[0] = rOut.m_abUsed[1] = rOut.m_abUsed[2] = true;
}

int OvSimplexSolver::PointOutsidePlane(const OvVector3& x, const OvVector3& a, const OvVector3& b,
                                       const OvVector3& c, const OvVector3& d)
{
    // The product of the two signed distances cancels the direction of n, so the winding of abc
    // does not matter. An x on the plane counts as not outside.
    const OvVector3 n = (b - a).Cross(c - a);
    const float sx = (x - a).Dot(n);
    const float sd = (d - a).Dot(n);
    if (sd * sd < 1e-8f)
        return -1;
    return sx * sd < 0.0f ? 1 : 0;
}

bool OvSimplexSolver::ClosestOnTetrahedron(const OvVector3& x, const OvVector3& a, const OvVector3& b,
                                           const OvVector3& c, const OvVector3& d, OvSimplexClosestResult& rOut)
{
    rOut = OvSimplexClosestResult{};
    rOut.m_vClosest = x;
    for (bool& rb : rOut.m_abUsed)
        rb = true;

    const int aiSide[4] = {PointOutsidePlane(x, a, b, c, d), PointOutsidePlane(x, a, c, d, b),
                           PointOutsidePlane(x, a, d, b, c), PointOutsidePlane(x, b, d, c, a)};
    bool bAnyOutside = false;
    for (int iSide : aiSide)
    {
        if (iSide < 0)
        {
            rOut.m_bDegenerate = true;
            return false;
        }
        bAnyOutside = bAnyOutside || iSide == 1;
    }
    if (!bAnyOutside)
        return false;

    // Face corners, and where each triangle weight (u, v, w) lands among a, b, c, d.
    const OvVector3* apFace[4][3] = {{&a, &b, &c}, {&a, &c, &d}, {&a, &d, &b}, {&b, &d, &c}};
    const int aiSlot[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}};
    float fBest = 3.4028235e38f;
    for (int iFace = 0; iFace < 4; ++iFace)
    {
        if (aiSide[iFace] != 1)
            continue;
        OvSimplexClosestResult tri;
        ClosestOnTriangle(x, *apFace[iFace][0], *apFace[iFace][1], *apFace[iFace][2], tri);
        const OvVector3 diff = tri.m_vClosest - x;
        const float fDistSq = diff.Dot(diff);
        if (fDistSq < fBest)
        {
            fBest = fDistSq;
            rOut.m_vClosest = tri.m_vClosest;
            // Wipes the all-used default or an earlier, farther face, since this face writes only
            // three of the four slots.
            for (int i = 0; i < 4; ++i)
            {
                rOut.m_afWeights[i] = 0.0f;
                rOut.m_abUsed[i] = false;
            }
            for (int k = 0; k < 3; ++k)
            {
                rOut.m_afWeights[aiSlot[iFace][k]] = tri.m_afWeights[k];
                rOut.m_abUsed[aiSlot[iFace][k]] = tri.m_abUsed[k];
            }
        }
    }
    return true;
}
