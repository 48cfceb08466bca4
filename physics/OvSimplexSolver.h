#pragma once
// OvSimplexSolver: the closest point to the origin of a simplex of up to four
// vertices w = p - q, for the convex ray cast. Voronoi-region tests for the segment,
// triangle and tetrahedron, no iteration; vertices that do not support the answer
// are dropped.
//
// Ownership: a plain value, usually on the caller's stack. Thread: any (no shared
// state). Errors: ComputeClosest answers 0 for an invalid result (count 0 or above
// 4, a negative weight, a flat tetrahedron).
#include <cstdint>

#include "core/OvVector3.h"

// The answer of one closest-point test.
struct OvSimplexClosestResult
{
    OvVector3 m_vClosest;
    float m_afWeights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_abUsed[4] = {false, false, false, false};
    bool m_bDegenerate = false;
};

class OvSimplexSolver
{
public:
    ~OvSimplexSolver() {}

    // cached v = 0, count = 0.
    void Reset();
    // Writes w, p and q at index count and counts the vertex (at most four).
    void AddVertex(const OvVector3& w, const OvVector3& p, const OvVector3& q);
    // 1 when valid; updates cached v, p and q and removes unused vertices.
    int ComputeClosest();

    // Closest point of triangle (a, b, c) to x.
    static void ClosestOnTriangle(const OvVector3& x, const OvVector3& a, const OvVector3& b, const OvVector3& c,
                                  OvSimplexClosestResult& rOut);
    // 1: x and d on opposite sides of face abc; 0: same side; -1: degenerate.
    static int PointOutsidePlane(const OvVector3& x, const OvVector3& a, const OvVector3& b, const OvVector3& c,
                                 const OvVector3& d);
    // False when x is inside (rOut then holds x with all four used; degenerate flagged).
    static bool ClosestOnTetrahedron(const OvVector3& x, const OvVector3& a, const OvVector3& b, const OvVector3& c,
                                     const OvVector3& d, OvSimplexClosestResult& rOut);

    OvVector3 m_avW[4];
    OvVector3 m_avP[4];
    OvVector3 m_avQ[4];
    OvVector3 m_vCachedV;
    OvVector3 m_vCachedP;
    OvVector3 m_vCachedQ;
    int32_t m_iCount = 0;

private:
    int ClosestOnSegment();
    void RemoveVertex(int32_t iIndex);
    void RemoveUnused(const bool abUsed[4]);
    bool WeightsValid(const float afWeights[4], int32_t iCount) const;
};
