// The assembly maze's collision tests against values computed independently in
// double precision by tools/reference/assembly_geometry.py.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "game/minigames/Starwake_MiniAssembleGeometry.h"

namespace
{
// Ring 0 is the outermost and ring 3 the innermost. The three tables share the ring index, and
// MakeBoard fills its rings from them.
constexpr float kRadius[4] = {247.0f, 180.0f, 114.0f, 50.0f};
constexpr int32_t kSections[4] = {16, 16, 8, 4};
constexpr int32_t kWalls[4] = {16, 8, 4, 1};

// "Solid": every section solid, every wall present, no pulse. "PulseA": every
// section open, no walls of rings 0-2, ring 1's pulse on at angle A.
Starwake_MazeBoard MakeBoard(const std::string& name)
{
    Starwake_MazeBoard board;
    // Any name but "Solid" means an open board, and the digits after the five letters of "Pulse"
    // are the angle: "Pulse355" gives 355. A name without a number there makes std::stof throw.
    const bool bOpen = name != "Solid";
    for (int32_t r = 0; r < 4; ++r)
    {
        Starwake_MazeRing& ring = board.m_aRings[r];
        ring.m_fRadius = kRadius[r];
        ring.m_iSectionCount = kSections[r];
        ring.m_iWallCount = kWalls[r];
        ring.m_Sections.assign(size_t(kSections[r]), Starwake_MazeElement{1.0f, bOpen ? 0 : 1});
        // Ring 3 keeps its one wall on the open boards too.
        ring.m_Walls.assign(size_t(kWalls[r]), Starwake_MazeElement{1.0f, bOpen && r < 3 ? 0 : 1});
    }
    if (bOpen)
    {
        board.m_aPulses[1].m_bOn = 1;
        board.m_aPulses[1].m_fAngle = std::stof(name.substr(5));
    }
    return board;
}

void ExpectNear(OvVector2 actual, OvVector2 expected)
{
    // The expected values are written to four decimals, and floats between 512 and 1024 lie about
    // 0.00006 apart, so 0.002 leaves room for rounding without hiding a real difference.
    EXPECT_NEAR(actual.x, expected.x, 2e-3f);
    EXPECT_NEAR(actual.y, expected.y, 2e-3f);
}
}  // namespace

TEST(AssemblyGeometryTest, MovesAreBlockedWhereTheReferenceSays)
{
    struct Case
    {
        const char* m_pcBoard;
        OvVector2 m_Start, m_Target;
        bool m_bBlocked;
        OvVector2 m_Point;
        const char* m_pcWhat;
    };
    // Angles run clockwise from straight up around (640, 360). The first case goes from 150 to 210
    // units out at 24 degrees, across ring 1 at 180, and its hit point lies 163 out, 17 short of
    // the ring. The fourth rests at 185 and gets a point 197 out, 17 beyond it. For a move that is
    // not blocked, the expected point is the start.
    const Case cases[] = {
        {"Pulse10", {701.0105f, 222.9682f}, {725.4147f, 168.1555f}, true, {706.2981f, 211.0921f},
         "ring 1 crossed at 24 degrees, its pulse at 10"},
        {"Pulse10", {705.7557f, 225.1809f}, {732.0579f, 171.2533f}, false, {705.7557f, 225.1809f}, "at 26 degrees"},
        {"Pulse355", {653.0734f, 210.5708f}, {658.3027f, 150.7991f}, false, {653.0734f, 210.5708f},
         "the pulse at 355 does not block a crossing at 5"},
        {"Pulse10", {715.2463f, 190.9941f}, {715.2463f, 190.9941f}, true, {720.1271f, 180.0315f},
         "at rest across an open section of ring 1 at 24: the pulse is within 15"},
        {"Pulse10", {721.0987f, 193.7231f}, {721.0987f, 193.7231f}, false, {721.0987f, 193.7231f},
         "at rest at 26: not yet"},
        {"Solid", {665.5263f, 215.2333f}, {724.3157f, 239.5846f}, false, {665.5263f, 215.2333f},
         "along ring 1's band between its walls: no ring is crossed"},
        {"Solid", {713.5000f, 232.6943f}, {767.3057f, 286.5000f}, true, {731.2105f, 250.4047f},
         "along ring 1's band across its wall at 45"},
        {"Solid", {849.7641f, 396.9871f}, {803.1675f, 496.9138f}, true, {835.5482f, 426.9310f},
         "along ring 0's band across its wall at 112.5"},
        {"Solid", {701.0105f, 222.9682f}, {725.4147f, 168.1555f}, true, {701.0105f, 222.9682f},
         "out of ring 1 into ring 0's wall: the point of the last wall test made"},
        {"Solid", {561.3354f, 576.1293f}, {585.2768f, 510.3508f}, true, {561.3354f, 576.1293f},
         "inward through ring 0's band"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        // Each case gets a fresh board, and the piece has a radius of 16, as in the built-in
        // mazes.
        const Starwake_MazeHit hit = Starwake_MoveBlocked(MakeBoard(c.m_pcBoard), c.m_Start, 16.0f, c.m_Target);
        EXPECT_EQ(hit.m_bHit, c.m_bBlocked);
        ExpectNear(hit.m_Point, c.m_Point);
    }
}

TEST(AssemblyGeometryTest, RingCrossingsContactPointsPushOutAndSweeps)
{
    const OvVector2 C = STARWAKE_MAZE_CENTRE;
    struct Crossing
    {
        float m_fFrom, m_fTo;   // distances from the centre, straight up
        Starwake_RingCrossingKind m_Kind;
    };
    // Ring 1 (180) with a piece of radius 16: g = 13.
    const Crossing crossings[] = {{170.0f, 170.0f, Starwake_RingCrossing_Outward},
                                  {192.0f, 192.0f, Starwake_RingCrossing_Outward},
                                  {194.0f, 194.0f, Starwake_RingCrossing_None},
                                  {160.0f, 200.0f, Starwake_RingCrossing_Outward},
                                  {200.0f, 160.0f, Starwake_RingCrossing_Inward}};
    for (const Crossing& c : crossings)
        EXPECT_EQ(Starwake_RingCrossing(OvVector2(640.0f, 360.0f - c.m_fFrom), OvVector2(640.0f, 360.0f - c.m_fTo), C,
                                        16.0f, 1.0f, 180.0f),
                  c.m_Kind)
            << c.m_fFrom << " to " << c.m_fTo;

    // The contact is taken on the tangent at the circle's point nearest the start, not on the
    // circle. From (640, 100) that tangent is y = 180, reached after 80 of the 200 units down, so
    // x is 640 + 0.4 * 60 = 664.
    ExpectNear(Starwake_ContactPoint({640.0f, 100.0f}, {700.0f, 300.0f}, C, 180.0f), {664.0f, 180.0f});
    ExpectNear(Starwake_ContactPoint({500.0f, 500.0f}, {520.0f, 400.0f}, C, 180.0f), {504.2403f, 478.7987f});
    // A target that is not a number yields no usable crossing; the result is then the circle's
    // point nearest the start, (640, 180).
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    ExpectNear(Starwake_ContactPoint({640.0f, 100.0f}, {fNaN, fNaN}, C, 180.0f), {640.0f, 180.0f});

    // The piece is put at the given distance plus 1 from the other's centre, on the side away from
    // the target: the target lies to the right, so the result is 33 to the left.
    ExpectNear(Starwake_PushOut({0.0f, 5.0f}, {10.0f, 0.0f}, {0.0f, 0.0f}, 32.0f), {-33.0f, 0.0f});

    // Two pieces of radius 16: a path 31.9 from the other's centre touches it,
    // 32.1 does not; the held piece is put 33 from that centre.
    const OvVector2 P{500.0f, 500.0f}, T{600.0f, 600.0f};
    EXPECT_TRUE(Starwake_SweepTouches(P, T, {572.5567f, 527.4433f}, 16.0f, 16.0f));
    EXPECT_FALSE(Starwake_SweepTouches(P, T, {572.6981f, 527.3019f}, 16.0f, 16.0f));
    const OvVector2 put = Starwake_PushOut(P, T, {572.5567f, 527.4433f}, 32.0f);
    ExpectNear(put, {560.8822f, 496.5774f});
    EXPECT_NEAR(Starwake_MazeLength(put - OvVector2(572.5567f, 527.4433f)), 33.0f, 1e-3f);
    // The other piece's centre lies on the edge x = 100 of the path's box and 28.3 from the path,
    // within the joint radius of 32.
    EXPECT_TRUE(Starwake_SweepTouches({0.0f, 0.0f}, {100.0f, 100.0f}, {100.0f, 60.0f}, 16.0f, 16.0f))
        << "the bounding box includes its edges";
}
