/*
 * Tests one step of a round piece against the circular maze and works out where to put the piece
 * when the step is refused. Starwake_MoveBlocked drives the work: it tries the radial walls first
 * and returns on a hit there, so ring crossings are looked at only for a step that clears the
 * walls. Starwake_SweepTouches stands apart and tests a step against a second circle. Nothing here
 * keeps state between calls.
 */
#include "game/minigames/Starwake_MiniAssembleGeometry.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/OvMathUtil.h"
#include "core/OvUtil.h"

namespace
{
constexpr float kDegrees = 3.14159265358979f / 180.0f;
// A pulse this close (degrees) to a crossing in an open section blocks it.
constexpr float kPulseReach = 15.0f;

float Dot(OvVector2 a, OvVector2 b)
{
    return a.x * b.x + a.y * b.y;
}

float Distance(OvVector2 a, OvVector2 b)
{
    return Starwake_MazeLength(a - b);
}

bool Between(float f, float a, float b)
{
    return f >= std::min(a, b) && f <= std::max(a, b);
}

bool Crosses(OvVector2 a1, OvVector2 a2, OvVector2 b1, OvVector2 b2)
{
    return SegmentsIntersect2D(a1.x, a1.y, a2.x, a2.y, b1.x, b1.y, b2.x, b2.y) != 0;
}

// The walls of one ring: the first hit ends them. rLast is the point of the
// last test made.
bool RingWallsHit(const Starwake_MazeRing& ring, OvVector2 P, OvVector2 T, float r, OvVector2& rLast)
{
    for (int32_t i = 0; i < ring.m_iWallCount; ++i)
    {
        const Starwake_MazeElement& wall = ring.m_Walls[size_t(i)];
        if (!wall.m_bSolid)
            continue;
        const Starwake_MazeHit hit =
            Starwake_WallHit(P, T, STARWAKE_MAZE_CENTRE, r, wall.m_fHalfThickness, ring.m_fRadius, i, ring.m_iWallCount);
        rLast = hit.m_Point;
        if (hit.m_bHit)
            return true;
    }
    return false;
}
}  // namespace

OvVector2 Starwake_MazeUnit(OvVector2 v)
{
    const float fLength = Starwake_MazeLength(v);
    return fLength > 1e-7f ? v * (1.0f / fLength) : v;
}

float Starwake_MazeLength(OvVector2 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

float Starwake_MazeAngleOf(OvVector2 point)
{
    const OvVector2 d = point - STARWAKE_MAZE_CENTRE;
    // Taking x first and negating y puts zero at the top and turns clockwise: (740, 360) has d =
    // (100, 0) and gives 90.
    float fAngle = std::atan2(d.x, -d.y) / kDegrees;
    if (fAngle < 0.0f)
        fAngle += 360.0f;
    // Adding 360 to a tiny negative angle can round to exactly 360, which would break the upper
    // bound.
    return fAngle >= 360.0f ? 0.0f : fAngle;
}

Starwake_MazeHit Starwake_MoveBlocked(const Starwake_MazeBoard& board, OvVector2 P, float r, OvVector2 T)
{
    const OvVector2 C = STARWAKE_MAZE_CENTRE;
    const OvVector2 m = Starwake_MazeUnit(T - P);
    const OvVector2 A = P + m * r;
    const OvVector2 B = T - m * r;

    bool bWallHit = false;
    OvVector2 last = P;
    for (int32_t iRing = 0; iRing < STARWAKE_MAZE_RINGS - 1; ++iRing)
    {
        const float R = board.m_aRings[iRing].m_fRadius;
        const float fInner = board.m_aRings[iRing + 1].m_fRadius;
        const float dA = Distance(A, C), dB = Distance(B, C);
        // Starwake_WallHit takes each wall as running from the centre out to R, so this band check
        // keeps a piece near the middle from hitting the outer rings' walls.
        if ((dA >= fInner && dA < R) || (dB >= fInner && dB < R))
            bWallHit |= RingWallsHit(board.m_aRings[iRing], P, T, r, last);
    }
    if (bWallHit)
        return {true, last};

    const bool bInward = Distance(T, C) < Distance(P, C);
    const Starwake_RingCrossingKind wanted = bInward ? Starwake_RingCrossing_Inward : Starwake_RingCrossing_Outward;
    for (int32_t k = 0; k < STARWAKE_MAZE_RINGS; ++k)
    {
        // Rings are taken in the order the piece meets them, outermost first when moving inward,
        // so the returned point belongs to the first obstacle.
        const int32_t iRing = bInward ? k : STARWAKE_MAZE_RINGS - 1 - k;
        const Starwake_MazeRing& ring = board.m_aRings[iRing];
        if (ring.m_iSectionCount <= 0)
            continue;
        const float R = ring.m_fRadius;
        if (Starwake_RingCrossing(P, T, C, r, ring.m_Sections[0].m_fHalfThickness, R) != wanted)
            continue;
        const OvVector2 X = Starwake_ContactPoint(P, T, C, R);
        const float fSpan = 360.0f / float(ring.m_iSectionCount);
        // Half a section's arc plus the radius less 2: with 12 sections, R = 200 and r = 20 this
        // is 52.4 + 18 = 70.4. A piece near a joint therefore meets both neighbours, and one solid
        // neighbour is enough to stop it.
        const float fReach = r - 2.0f + 0.5f * R * (2.0f * 3.14159265358979f / float(ring.m_iSectionCount));
        const Starwake_MazePulse& pulse = board.m_aPulses[iRing];
        for (int32_t i = 0; i < ring.m_iSectionCount; ++i)
        {
            const float a = (float(i) + 0.5f) * fSpan * kDegrees;
            const OvVector2 S{C.x + R * std::sin(a), C.y - R * std::cos(a)};
            if (!(Distance(X, S) < fReach))
                continue;
            if (ring.m_Sections[size_t(i)].m_bSolid)
                return {true, Starwake_PushOut(P, T, X, r)};
            if (pulse.m_bOn && std::fabs(Starwake_MazeAngleOf(X) - pulse.m_fAngle) <= kPulseReach)
                return {true, Starwake_PushOut(P, T, X, r)};
        }
    }
    return {false, P};
}

Starwake_RingCrossingKind Starwake_RingCrossing(OvVector2 P, OvVector2 T, OvVector2 C, float r, float h, float R)
{
    // With r = 20 and h = 1 the margin is 16, so a step from 190 to 195 already counts as crossing
    // a ring at 200 outward.
    const float g = 0.75f * r + h;
    const float dP = Distance(P, C), dT = Distance(T, C);
    if (dP - g < R && R <= dT + g && dP <= dT)
        return Starwake_RingCrossing_Outward;
    if (R < dP + g && R >= dT - g && dP > dT)
        return Starwake_RingCrossing_Inward;
    return Starwake_RingCrossing_None;
}

OvVector2 Starwake_ContactPoint(OvVector2 P, OvVector2 T, OvVector2 Q, float R)
{
    const OvVector2 u = Starwake_MazeUnit(Q - P);
    const OvVector2 m = Starwake_MazeUnit(T - P);
    // Rounding can push the cosine just past 1, where acos gives NaN; the clamp prevents that.
    const float phi = std::acos(std::clamp(Dot(m, u), -1.0f, 1.0f));
    const OvVector2 B0 = Q - u * R;
    const float fRest = 90.0f * kDegrees - phi;
    // The circle is replaced by its tangent at B0, the ring point on the line from P to Q. v is
    // how far along the tangent the path meets it, (distance - R) * tan(phi): 40 outside the ring
    // at 45 degrees gives 40.
    const float v = fRest != 0.0f ? (Distance(Q, P) - R) * std::sin(phi) / std::sin(fRest) : 1.0f;
    if (!IsValidFloat(std::bit_cast<uint32_t>(v)))
        return B0;
    const OvVector2 B1{B0.x + v * u.y, B0.y - v * u.x};
    const OvVector2 B2{B0.x - v * u.y, B0.y + v * u.x};
    // phi has no sign, so it cannot tell on which side of B0 the path passes; the shortest way
    // P-X-T decides.
    auto s = [&](OvVector2 X) { return Distance(X, T) + Distance(X, P); };
    if (s(B1) >= s(B2))
        return s(B2) < s(B0) ? B2 : B0;
    return s(B1) < s(B0) ? B1 : B0;
}

OvVector2 Starwake_PushOut(OvVector2 P, OvVector2 T, OvVector2 Q, float d)
{
    const OvVector2 n = Starwake_MazeUnit(Q - T);
    const OvVector2 first = Q - n * (1.0f + d);
    const OvVector2 second = Q + n * (1.0f + d);
    return Distance(first, P) < Distance(second, P) ? first : second;
}

bool Starwake_SweepTouches(OvVector2 P, OvVector2 T, OvVector2 Q, float r1, float r2)
{
    float fDistance;
    const OvVector2 d = T - P;
    const float fLength = Starwake_MazeLength(d);
    // From (0, 0) to (10, 10) with Q at (6, 4) the line distance is |10 * 4 - 10 * 6| / 14.14 =
    // 1.41.
    if (Between(Q.x, P.x, T.x) && Between(Q.y, P.y, T.y) && fLength > 1e-7f)
        fDistance = std::fabs(d.x * (Q.y - P.y) - d.y * (Q.x - P.x)) / fLength;
    else
        fDistance = std::min(Distance(Q, T), Distance(Q, P));
    return fDistance < r1 + r2;
}

Starwake_MazeHit Starwake_WallHit(OvVector2 P, OvVector2 T, OvVector2 C, float r, float h, float R, int32_t i,
                                  int32_t M)
{
    OvVector2 m = Starwake_MazeUnit(T - P);
    const float a = float(i) * 360.0f / float(M) * kDegrees;
    // w points along the wall and n across it: wall 3 of 12 stands at 90 degrees, so w = (1, 0)
    // and n = (0, -1).
    const OvVector2 w{std::sin(a), -std::cos(a)};
    const OvVector2 n{-std::cos(a), -std::sin(a)};
    // Turning m to the normal's side keeps m + n from cancelling out, even for a move straight at
    // the wall. A standing piece has m = 0 and so b = n.
    if (Dot(m, n) < 0.0f)
        m = m * -1.0f;
    const OvVector2 b = Starwake_MazeUnit(m + n);
    const float s = 0.75f * r;

    const OvVector2 D[2][2] = {{P - b * s, T + b * s}, {P + b * s, T - b * s}};
    const OvVector2 E[2][2] = {{C + n * h, C + w * R + n * h}, {C - n * h, C + w * R - n * h}};
    const OvVector2* pDiagonal = nullptr;
    for (int32_t k = 0; k < 4 && !pDiagonal; ++k)
        if (Crosses(D[k / 2][0], D[k / 2][1], E[k % 2][0], E[k % 2][1]))
            pDiagonal = D[k / 2];
    if (!pDiagonal)
        return {false, P};

    // The crossing diagonal against the centre line C .. C + R w.
    const OvVector2 d1 = pDiagonal[1] - pDiagonal[0];
    const OvVector2 d2 = w * R;
    const float fDenominator = d1.x * d2.y - d1.y * d2.x;
    if (fDenominator == 0.0f)
        return {false, P};
    const OvVector2 e = C - pDiagonal[0];
    const float t = (e.x * d2.y - e.y * d2.x) / fDenominator;   // along the diagonal
    const float u = (e.x * d1.y - e.y * d1.x) / fDenominator;   // along the centre line
    // Either range is enough: a sweep that ends inside the wall's thickness crosses an edge but
    // stops short of the centre line.
    if (!((t >= 0.0f && t <= 1.0f) || (u >= 0.0f && u <= 1.0f)))
        return {false, P};
    const OvVector2 I = pDiagonal[0] + d1 * t;
    // On the side the piece came from.
    const OvVector2 ahead = I + b * (1.0f + s);
    const OvVector2 behind = I - b * (1.0f + s);
    return {true, Distance(behind, P) <= Distance(ahead, P) ? behind : ahead};
}
