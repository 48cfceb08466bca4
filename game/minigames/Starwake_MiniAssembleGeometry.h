#pragma once
// The assembly maze's collision tests: whether a piece may move from its
// position to a target without touching a radial wall, crossing a ring where it
// is solid or where the ring's pulse stands, or running into another piece.
// Free functions over the board so they can be tested alone; the game decides
// when to call them and what follows.
//
// Units: the maze's layout units (1280 x 720, y down), maze centre (640, 360);
// angles in degrees clockwise from straight up, so the point at angle a and
// distance d is (640 + d sin a, 360 - d cos a).
//
// Ownership: the board is owned by the game; these functions only read it.
// Thread: any. Errors: none; degenerate moves (no length) count as standing.
#include <cstdint>
#include <vector>

#include "core/OvVector2.h"

inline constexpr int32_t STARWAKE_MAZE_RINGS = 4;
inline constexpr OvVector2 STARWAKE_MAZE_CENTRE{640.0f, 360.0f};

// A ring section or a radial wall: solid (present) or open (absent).
struct Starwake_MazeElement
{
    float m_fHalfThickness = 1.0f;
    int32_t m_bSolid = 1;
};

// Ring 0 is the outermost; its walls stand in the band between it and ring 1.
struct Starwake_MazeRing
{
    int32_t m_iWallCount = 0;
    int32_t m_iSectionCount = 0;
    float m_fRadius = 0.0f;
    std::vector<Starwake_MazeElement> m_Walls;
    std::vector<Starwake_MazeElement> m_Sections;
};

// The electric pulse circling a ring, with the three elements that draw it.
struct Starwake_MazePulse
{
    int32_t m_bOn = 0;
    float m_fAngle = 0.0f;   // degrees
    float m_fSpeed = 0.0f;   // degrees per second
    uint32_t m_uiArc = 0;
    uint32_t m_uiInner = 0;
    uint32_t m_uiGlow = 0;
};

// The rings and their pulses, index = ring.
struct Starwake_MazeBoard
{
    Starwake_MazeRing m_aRings[STARWAKE_MAZE_RINGS];
    Starwake_MazePulse m_aPulses[STARWAKE_MAZE_RINGS];
};

enum Starwake_RingCrossingKind : int32_t
{
    Starwake_RingCrossing_None = 0,
    Starwake_RingCrossing_Outward = 1,
    Starwake_RingCrossing_Inward = 2,
};

struct Starwake_MazeHit
{
    bool m_bHit = false;
    OvVector2 m_Point;   // where the piece is to be put when hit
};

// v / |v| when |v| > 1e-7, else v unchanged.
OvVector2 Starwake_MazeUnit(OvVector2 v);
float Starwake_MazeLength(OvVector2 v);
// The angle of a point around the maze centre, 0 <= a < 360.
float Starwake_MazeAngleOf(OvVector2 point);

// Whether a piece at P of radius r may move to T: the walls of rings 0-2 by
// band, then the ring crossings in the move's direction (solid sections, or
// open ones with the ring's pulse within 15 degrees, no wrap at 0/360).
Starwake_MazeHit Starwake_MoveBlocked(const Starwake_MazeBoard& board, OvVector2 P, float r, OvVector2 T);
// Whether the move crosses the ring circle outward or inward, with the margin
// g = 0.75 r + h; a piece standing still within g of the ring counts as outward.
Starwake_RingCrossingKind Starwake_RingCrossing(OvVector2 P, OvVector2 T, OvVector2 C, float r, float h, float R);
// The sweep's diagonals against the edges of wall i of M, confirmed against
// the wall's centre line; the point is P when nothing is hit, else 1 + 0.75 r
// from the crossing on the side the piece came from.
Starwake_MazeHit Starwake_WallHit(OvVector2 P, OvVector2 T, OvVector2 C, float r, float h, float R, int32_t i,
                                  int32_t M);
// Where the path from P towards T meets the circle (Q, R), or near it.
OvVector2 Starwake_ContactPoint(OvVector2 P, OvVector2 T, OvVector2 Q, float R);
// The point 1 + d from Q on the line through T and Q, on P's side (the second
// candidate when both are as near).
OvVector2 Starwake_PushOut(OvVector2 P, OvVector2 T, OvVector2 Q, float d);
// Whether the sweep from P to T of a circle r1 comes within r1 + r2 of Q
// (the line distance inside the move's bounding box, bounds included, else
// the nearer end).
bool Starwake_SweepTouches(OvVector2 P, OvVector2 T, OvVector2 Q, float r1, float r2);
