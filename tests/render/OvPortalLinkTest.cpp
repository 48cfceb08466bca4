/*
 * Checks how doorways between areas are paired, what geometry a doorway derives from its four
 * corners, and how the camera's current area follows it through them. The linking tests build
 * areas from corner quads and names, run the manager's linking and read owners, partners and
 * reference counts back from the portals. The crossing tests write last frame's and this frame's
 * position into the two world matrix buffers, because a crossing is found from the movement
 * between them, then call the tracking once per simulated frame. A tilted arrival starts a blend,
 * whose state the manager keeps between calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/OvPortalTestFixture.h"
#include "render/OvSgAreaNode.h"

namespace
{
// A small quaternion of our own (x, y, z, w) for the blend's known answers.
struct Quat
{
    double x, y, z, w;
};

// From the rotation rows of a row-vector matrix (v' = v R).
Quat QuatOfRows(const OvVector3& r0, const OvVector3& r1, const OvVector3& r2)
{
    const double m[3][3] = {{r0.x, r0.y, r0.z}, {r1.x, r1.y, r1.z}, {r2.x, r2.y, r2.z}};
    // Work on the column-vector matrix M = R^T.
    auto M = [&](int i, int j) { return m[j][i]; };
    Quat q;
    // In each branch s is four times the component that gets 0.25 * s, and the branch is picked so
    // that this component is not close to zero, since the other three are divided by s. The level
    // rows (0,0,1), (0,1,0), (-1,0,0) have trace 1, so s = 2.83, w = 0.707 and y = (-1 - 1) / 2.83
    // = -0.707.
    const double t = M(0, 0) + M(1, 1) + M(2, 2);
    if (t > 0)
    {
        const double s = std::sqrt(t + 1.0) * 2;
        q = {(M(2, 1) - M(1, 2)) / s, (M(0, 2) - M(2, 0)) / s, (M(1, 0) - M(0, 1)) / s, 0.25 * s};
    }
    else if (M(0, 0) > M(1, 1) && M(0, 0) > M(2, 2))
    {
        const double s = std::sqrt(1.0 + M(0, 0) - M(1, 1) - M(2, 2)) * 2;
        q = {0.25 * s, (M(0, 1) + M(1, 0)) / s, (M(0, 2) + M(2, 0)) / s, (M(2, 1) - M(1, 2)) / s};
    }
    else if (M(1, 1) > M(2, 2))
    {
        const double s = std::sqrt(1.0 + M(1, 1) - M(0, 0) - M(2, 2)) * 2;
        q = {(M(0, 1) + M(1, 0)) / s, 0.25 * s, (M(1, 2) + M(2, 1)) / s, (M(0, 2) - M(2, 0)) / s};
    }
    else
    {
        // The rolled arrival (0,-1,0), (0,0,1), (-1,0,0) has a zero diagonal and ends here with s
        // = 2, giving (-0.5, 0.5, 0.5, -0.5). Rounding that lifts the trace just above 0 takes the
        // first branch instead and yields the same rotation with all signs reversed, so callers
        // must not rely on the sign.
        const double s = std::sqrt(1.0 + M(2, 2) - M(0, 0) - M(1, 1)) * 2;
        q = {(M(0, 2) + M(2, 0)) / s, (M(1, 2) + M(2, 1)) / s, 0.25 * s, (M(1, 0) - M(0, 1)) / s};
    }
    return q;
}

// The rotation rows of a unit quaternion (row-vector form).
void RowsOfQuat(const Quat& q, OvVector3 (&aRows)[3])
{
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    // M is the column-vector form, and its columns are copied out as rows, which undoes the
    // transposition in QuatOfRows. The formula holds for unit length only and nothing here
    // normalises, so a blended quaternion has to be divided by its length first.
    const double M[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    for (int r = 0; r < 3; ++r)
        aRows[r] = OvVector3(float(M[0][r]), float(M[1][r]), float(M[2][r]));
}

// Compares the components one by one and goes on after a failure. The default tolerance leaves
// room for positions near x = 100, where neighbouring floats lie about 0.000008 apart.
void ExpectRow(const OvVector3& got, const OvVector3& want, float fTolerance = 1e-4f)
{
    EXPECT_NEAR(got.x, want.x, fTolerance);
    EXPECT_NEAR(got.y, want.y, fTolerance);
    EXPECT_NEAR(got.z, want.z, fTolerance);
}

// The blend's start and target rows have four components; dropping w lets them be compared with
// the three-component rows of a matrix.
OvVector3 Row(const OvVector4& v)
{
    return OvVector3(v.x, v.y, v.z);
}
}  // namespace

class PortalLinkTest : public OvPortalTest
{
protected:
    // Makes the area and links it, as its run-time data would.
    OvLoggingArea* MakeLinkedArea(const char* pcName, const std::vector<OvAreaPortalRecord>& doors,
                                  const std::vector<const char*>& names, float fBoxX)
    {
        // The names are in place when this returns, and linking has to come after that because
        // pairing reads them. Since each area is linked as soon as it is made, the first of a pair
        // finds no partner yet; the second area's call sets up both sides.
        OvLoggingArea* pArea =
            MakePortalArea(pcName, doors, {fBoxX, -10, -10}, {fBoxX + 10, 10, 10}, names);
        OvPortalManager::LinkAreaPortals(pArea);
        return pArea;
    }
};

// --- Linking and geometry -----------------------------------------------------------------

TEST_F(PortalLinkTest, PortalsPairByPlaceOrByNameButNeverByAnEmptyOrNoName)
{
    // Places are compared through the sum of the four corners, so moving one corner by 0.031 moves
    // the sum by the same amount. This value and the next one enclose the limit from below and
    // above; a changed limit needs both adjusted.
    OvAreaPortalRecord nudged = DoorRecord(0, false);
    nudged.m_afCorners[0][0] += 0.031f;   // corner sums 0.000961 apart (squared): the same place
    OvAreaPortalRecord moved = DoorRecord(0, false);
    moved.m_afCorners[0][0] += 0.032f;    // 0.001024 apart: another place
    struct Case
    {
        const char* m_pcWhat;
        OvAreaPortalRecord m_Near;
        const char* m_pcNearName;
        OvAreaPortalRecord m_Far;
        const char* m_pcFarName;
        bool m_bLinked;
    };
    // The two "Gate" pairs follow one another on purpose to the test's result: nothing in the loop
    // removes the earlier pair, and the later near door is still expected to stay single, so a
    // door that already has a partner must not be offered again. NoName at one place links because
    // the place still counts when the name does not.
    const Case cases[] = {
        {"same place", DoorRecord(0, true), nullptr, DoorRecord(0, false), nullptr, true},
        {"same place, close enough", DoorRecord(0, true), nullptr, nudged, nullptr, true},
        {"corner sums apart by the limit", DoorRecord(0, true), nullptr, moved, nullptr, false},
        {"equal names far apart", DoorRecord(0, true), "Gate", DoorRecord(100, true), "Gate", true},
        {"other names far apart", DoorRecord(0, true), "Gate", DoorRecord(100, true), "Hatch", false},
        {"NoName far apart", DoorRecord(0, true), "NoName", DoorRecord(100, true), "NoName", false},
        {"NoName at the same place", DoorRecord(0, true), "NoName", DoorRecord(0, false), "NoName", true},
        {"unnamed far apart", DoorRecord(0, true), "", DoorRecord(100, true), nullptr, false},
    };
    int iCase = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        ++iCase;
        const std::string near = "Near" + std::to_string(iCase);
        const std::string far = "Far" + std::to_string(iCase);
        // Each case lies 1000 units further along, apart from the others; a door
        // that never links comes first in the far area, far from both.
        const float fShift = 1000.0f * float(iCase);
        // Takes the record by value, so the table keeps its unshifted corners. The shift costs
        // precision: near 2000 and 3000, where the nudged and the moved door land, neighbouring
        // floats lie about 0.00012 and 0.00024 apart. Moving those cases further down the table
        // would eat into the small margin between 0.031 and 0.032.
        auto Shifted = [fShift](OvAreaPortalRecord record) {
            for (auto& corner : record.m_afCorners)
                corner[0] += fShift;
            return record;
        };
        // When this area links, its counterpart does not exist yet, so the links checked below on
        // the near side can only come from the far area's call.
        OvLoggingArea* pNear = MakeLinkedArea(near.c_str(), {Shifted(c.m_Near)}, {c.m_pcNearName}, -10);
        // The unmatched door takes slot 0 and pushes the matching one to slot 1. A partner index
        // that was merely left at 0 would therefore fail the check on the near door.
        OvLoggingArea* pFar = MakeLinkedArea(far.c_str(), {Shifted(DoorRecord(-500, true)), Shifted(c.m_Far)},
                                             {nullptr, c.m_pcFarName}, 0);
        const OvAreaPortal* pNearDoor = Portal(pNear, 0);
        const OvAreaPortal* pFarDoor = Portal(pFar, 1);
        EXPECT_EQ(pNearDoor->m_pOwnerArea, pNear);
        EXPECT_EQ(pFarDoor->m_pOwnerArea, pFar);
        EXPECT_EQ(Portal(pFar, 0)->m_uiLinked, 0u);
        // Ownership and pairing are separate: a door without a partner still has its owner, as
        // checked above, but no linked area and no mark.
        if (!c.m_bLinked)
        {
            EXPECT_EQ(pNearDoor->m_uiLinked, 0u);
            EXPECT_EQ(pNearDoor->m_pLinkedArea, nullptr);
            EXPECT_EQ(pFarDoor->m_pLinkedArea, nullptr);
            continue;
        }
        EXPECT_EQ(pNearDoor->m_uiLinked, 1u);
        EXPECT_EQ(pNearDoor->m_pLinkedArea, pFar);
        EXPECT_EQ(pNearDoor->m_iPartnerIndex, 1);
        EXPECT_EQ(pFarDoor->m_uiLinked, 1u);
        EXPECT_EQ(pFarDoor->m_pLinkedArea, pNear);
        EXPECT_EQ(pFarDoor->m_iPartnerIndex, 0);
        EXPECT_NE(pNear->m_uiBaseFlags & OV_AREA_HAS_PORTALS, 0u);
        EXPECT_NE(pFar->m_uiBaseFlags & OV_AREA_HAS_PORTALS, 0u);
    }
}

TEST_F(PortalLinkTest, AnAreaListedBeforeItLinksKeepsItsOwnPortals)
{
    // Both areas are listed before either links, as when one image makes them.
    OvLoggingArea* pA = MakePortalArea("A", {DoorRecord(0, true)}, {-10, -10, -10}, {0, 10, 10});
    OvLoggingArea* pB = MakePortalArea("B", {DoorRecord(0, false)}, {0, -10, -10}, {10, 10, 10});
    // The two doors share one place, so this call already meets B's door while looking for a
    // partner. It may not claim that door for A; B's own call below sets its owner and completes
    // the pair in both directions.
    OvPortalManager::LinkAreaPortals(pA);
    EXPECT_EQ(Portal(pB, 0)->m_pOwnerArea, nullptr) << "B's door waits for B";
    OvPortalManager::LinkAreaPortals(pB);
    EXPECT_EQ(Portal(pA, 0)->m_pOwnerArea, pA);
    EXPECT_EQ(Portal(pB, 0)->m_pOwnerArea, pB);
    EXPECT_EQ(Portal(pA, 0)->m_pLinkedArea, pB);
    EXPECT_EQ(Portal(pB, 0)->m_pLinkedArea, pA);
}

TEST_F(PortalLinkTest, DetachingAndDestroyingReleaseTheLinks)
{
    OvLoggingArea* pA = MakeLinkedArea("A", {DoorRecord(0, true)}, {}, -10);
    OvLoggingArea* pB = MakeLinkedArea("B", {DoorRecord(0, false)}, {}, 0);
    ASSERT_EQ(Portal(pA, 0)->m_pLinkedArea, pB);
    // The counts are read after linking and compared as differences, because others hold
    // references to the areas too. A's door holds one on A as its owner and one on B as its
    // partner, and detaching gives up both. B's door holds a further one on A, which stays.
    const int32_t iA = pA->GetRefCount();
    const int32_t iB = pB->GetRefCount();
    OvPortalManager::DetachArea(pA);
    EXPECT_EQ(Portal(pA, 0)->m_pLinkedArea, nullptr);
    EXPECT_EQ(Portal(pA, 0)->m_pOwnerArea, nullptr);
    EXPECT_EQ(pA->GetRefCount(), iA - 1) << "the owner reference";
    EXPECT_EQ(pB->GetRefCount(), iB - 1) << "the linked-area reference";
    EXPECT_EQ(Portal(pA, 0)->m_uiLinked, 1u) << "the mark and partner index stay";
    EXPECT_EQ(Portal(pA, 0)->m_iPartnerIndex, 0);
    EXPECT_EQ(Portal(pB, 0)->m_pLinkedArea, pA) << "the other side keeps its link until it goes";

    // When B's definition goes, A's door forgets it.
    OvPortalManager::LinkPortal(Portal(pA, 0), 0, pA);   // owner again
    // The detach left the door marked as linked but without an area, so the link is put back by
    // hand. Both doors then hold each other again, and destroying B's portals has something to
    // clear on either side. The count is read after this, so the renewed owner reference does not
    // enter the difference.
    Portal(pA, 0)->SetLinkedArea(pB);
    const int32_t iBefore = pA->GetRefCount();
    pB->GetAreaDefinition()->DestroyPortals();
    EXPECT_EQ(Portal(pA, 0)->m_pLinkedArea, nullptr);
    EXPECT_EQ(pA->GetRefCount(), iBefore - 1) << "B's door released its link to A";
}

TEST(PortalGeometryTest, AUnitSquareGivesItsCentreRadiusPlaneAndFrame)
{
    OvAreaPortal portal;
    const OvVector3 corners[4] = {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}};
    for (int c = 0; c < 4; ++c)
        portal.m_aCorners[c] = corners[c];
    // Cleared first so that the 4 expected below has to come from the build itself.
    portal.m_uiVertexCount = 0;
    portal.BuildFromCorners();
    EXPECT_EQ(portal.m_uiVertexCount, 4u);
    ExpectRow(portal.m_Centre, OvVector3(0.5f, 0.5f, 2.0f), 1e-6f);
    // Every corner lies sqrt(0.5) out; the first sets 0.75 of that and the others
    // (further than it) set the same again.
    EXPECT_NEAR(portal.m_fRadius, 0.75f * std::sqrt(0.5f), 1e-6f);
    // The plane is stored so that normal times point plus w is 0 on it: for a corner at z = 2 that
    // is 2 - 2 = 0.
    EXPECT_NEAR(portal.m_Plane.x, 0.0f, 1e-6f);
    EXPECT_NEAR(portal.m_Plane.y, 0.0f, 1e-6f);
    EXPECT_NEAR(portal.m_Plane.z, 1.0f, 1e-6f);
    EXPECT_NEAR(portal.m_Plane.w, -2.0f, 1e-6f);
    // Row 0 runs from corner 0 to corner 1, row 1 from corner 2 down to corner 1, and row 2 is the
    // normal. Row 0 cross row 1 gives (0, 0, -1), the opposite of row 2, so the frame contains a
    // reflection and must not be treated as a pure rotation.
    ExpectRow(portal.m_Frame.GetRow(0), OvVector3(1, 0, 0), 1e-6f);
    ExpectRow(portal.m_Frame.GetRow(1), OvVector3(0, -1, 0), 1e-6f);
    ExpectRow(portal.m_Frame.GetRow(2), OvVector3(0, 0, 1), 1e-6f);
    ExpectRow(portal.m_Frame.GetRow(3), OvVector3(0.5f, 0.5f, 2.0f), 1e-6f);
    EXPECT_EQ(portal.m_Frame.m[3][3], 1.0f);
    EXPECT_EQ(portal.m_Frame.m[0][3], 0.0f);
}

// --- Camera tracking ----------------------------------------------------------------------

class PortalTrackingTest : public OvPortalTest
{
protected:
    // Area A (x < 0) whose door "Gate" at x = 0 is paired by name with B's door at
    // x = 100, B lying on that door's -x side.
    void MakeNamedPair(const OvAreaPortalRecord& farDoor)
    {
        // The doors lie 100 units apart, so their place cannot pair them and the shared name has
        // to.
        m_pA = MakePortalArea("A", {DoorRecord(0, true)}, {-10, -10, -10}, {0, 10, 10}, {"Gate"});
        m_pB = MakePortalArea("B", {farDoor}, {90, -10, -10}, {100, 10, 10}, {"Gate"});
        OvPortalManager::LinkAreaPortals(m_pA);
        OvPortalManager::LinkAreaPortals(m_pB);
        ASSERT_EQ(Portal(m_pA, 0)->m_pLinkedArea, m_pB);
    }

    // The camera looking along +x moved from x0 last frame to x1 this frame.
    void StepCamera(float fX0, float fX1, OvSgAreaNode* pArea)
    {
        // Placing the camera writes x0 into both world matrices, so it must come first. Only the
        // current buffer and the local matrix are then moved to x1, which leaves x0 in the other
        // buffer as last frame's position.
        PlaceActiveCamera({fX0, 0, 0}, {1, 0, 0}, pArea);
        m_pCamera->GetWorldMatrix(FrameBufferIndex.load()).SetTranslation(OvVector3(fX1, 0, 0));
        m_pCamera->GetLocalMatrixForWrite()->SetTranslation(OvVector3(fX1, 0, 0));
    }

    // Next frame: the previous matrix becomes this frame's.
    void NextFrame(float fSeconds)
    {
        // Without this copy the old movement would still be there and the tracking could see the
        // same step again. With both buffers equal the camera stands still, and just the blend
        // advances by the given time.
        m_pCamera->GetWorldMatrix(OtherFrameBufferIndex.load()) = m_pCamera->GetWorldMatrix(FrameBufferIndex.load());
        m_App.m_fFrameTime = fSeconds;
        m_pPortals->TrackCameraArea(m_pCamera);
    }

    OvLoggingArea* m_pA = nullptr;
    OvLoggingArea* m_pB = nullptr;
};

TEST_F(PortalTrackingTest, CrossingANamedPairArrivesAtThePartnerTurnedHalfAboutItsVerticalAxis)
{
    MakeNamedPair(DoorRecord(100, true));
    // The camera ends 0.1 beyond A's door. The partner's normal points along -x into B, so it
    // comes out 0.1 on that side, at 100 - 0.1 = 99.9, and its view direction +x becomes -x.
    StepCamera(-0.5f, 0.1f, m_pA);
    m_pPortals->TrackCameraArea(m_pCamera);

    EXPECT_EQ(m_pCamera->GetCurrentArea(), m_pB);
    const OvMatrix44& world = m_pCamera->GetWorldMatrix(FrameBufferIndex.load());
    ExpectRow(world.GetRow(3), OvVector3(99.9f, 0, 0));
    ExpectRow(world.GetRow(0), OvVector3(0, 0, 1));
    ExpectRow(world.GetRow(1), OvVector3(0, 1, 0));
    ExpectRow(world.GetRow(2), OvVector3(-1, 0, 0));
    ExpectRow(m_pCamera->GetLocalMatrixForWrite()->GetRow(3), OvVector3(99.9f, 0, 0));
    EXPECT_NE(m_pCamera->m_uiExtFlags & OV_CAMERA_EXT_MATRIX_SET, 0u);
    EXPECT_EQ(m_pPortals->m_fBlendDuration, 0.0f) << "upright already: no blend";
}

TEST_F(PortalTrackingTest, ARolledArrivalIsStraightenedOverAThirdOfASecondWithAnEasedNlerp)
{
    // B's door lies turned a quarter about its normal: the camera arrives rolled.
    OvAreaPortalRecord turned = DoorRecord(100, true);
    // Maps (y, z) to (-z, y) around the door's centre, which keeps centre and normal but makes the
    // edge from corner 0 to corner 1 run along -y instead of +z. The camera's side axis follows
    // that edge, hence the arrival row (0, -1, 0).
    for (auto& corner : turned.m_afCorners)
    {
        const float y = corner[1];
        corner[1] = -corner[2];
        corner[2] = y;
    }
    MakeNamedPair(turned);
    StepCamera(-0.5f, 0.1f, m_pA);
    m_pPortals->TrackCameraArea(m_pCamera);
    ASSERT_EQ(m_pCamera->GetCurrentArea(), m_pB);

    // A copy, not a reference: the following frames overwrite this matrix, and the blend's
    // expected values need the rows as they were on arrival.
    const OvMatrix44 arrival = m_pCamera->GetWorldMatrix(FrameBufferIndex.load());
    ExpectRow(arrival.GetRow(0), OvVector3(0, -1, 0));
    ASSERT_NEAR(m_pPortals->m_fBlendDuration, 0.3f, 1e-7f);
    EXPECT_EQ(m_pPortals->m_fBlendElapsed, 0.0f);
    for (int r = 0; r < 3; ++r)
        ExpectRow(Row(m_pPortals->m_aBlendStart[r]), arrival.GetRow(r));
    // The target keeps the view direction and stands the camera upright.
    const OvVector3 aTarget[3] = {Row(m_pPortals->m_aBlendTarget[0]), Row(m_pPortals->m_aBlendTarget[1]),
                                  Row(m_pPortals->m_aBlendTarget[2])};
    ExpectRow(aTarget[0], OvVector3(0, 0, 1));
    ExpectRow(aTarget[1], OvVector3(0, 1, 0));
    ExpectRow(aTarget[2], OvVector3(-1, 0, 0));

    NextFrame(0.15f);
    // Half of the 0.3 seconds has passed, so the eased weight is sin(45 degrees) = 0.707 and not
    // 0.5.
    const double f = std::sin(0.15 / 0.3 * 1.5707963267948966);
    Quat q0 = QuatOfRows(arrival.GetRow(0), arrival.GetRow(1), arrival.GetRow(2));
    Quat q1 = QuatOfRows(aTarget[0], aTarget[1], aTarget[2]);
    // A quaternion and its negative are the same turn, and blending towards the wrong one would go
    // the long way round. The arrival's sign can depend on rounding, so the target is flipped
    // whenever the dot product is negative.
    if (q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w < 0)
        q1 = {-q1.x, -q1.y, -q1.z, -q1.w};
    Quat q = {q0.x + (q1.x - q0.x) * f, q0.y + (q1.y - q0.y) * f, q0.z + (q1.z - q0.z) * f,
              q0.w + (q1.w - q0.w) * f};
    const double l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    q = {q.x / l, q.y / l, q.z / l, q.w / l};
    OvVector3 aWant[3];
    RowsOfQuat(q, aWant);
    const OvMatrix44& halfway = m_pCamera->GetWorldMatrix(FrameBufferIndex.load());
    for (int r = 0; r < 3; ++r)
    {
        SCOPED_TRACE(r);
        ExpectRow(halfway.GetRow(r), aWant[r], 2e-4f);
        ExpectRow(m_pCamera->GetLocalMatrixForWrite()->GetRow(r), aWant[r], 2e-4f);
    }
    ExpectRow(halfway.GetRow(3), OvVector3(99.9f, 0, 0));   // the blend turns the camera in place
    EXPECT_NEAR(m_pPortals->m_fBlendElapsed, 0.15f, 1e-6f);

    // 0.15 + 0.2 = 0.35 seconds exceeds the duration: the camera must land on the target rows
    // without overshooting, and both timers return to 0, which marks the blend as over.
    NextFrame(0.2f);
    const OvMatrix44& done = m_pCamera->GetWorldMatrix(FrameBufferIndex.load());
    for (int r = 0; r < 3; ++r)
        ExpectRow(done.GetRow(r), aTarget[r], 2e-4f);
    EXPECT_EQ(m_pPortals->m_fBlendElapsed, 0.0f);
    EXPECT_EQ(m_pPortals->m_fBlendDuration, 0.0f);
}

TEST_F(PortalTrackingTest, ACameraThatStaysOnOneSideKeepsItsArea)
{
    MakeNamedPair(DoorRecord(100, true));
    StepCamera(-3.0f, -1.0f, m_pA);   // reaches -0.8: still in front of the door
    m_pPortals->TrackCameraArea(m_pCamera);
    EXPECT_EQ(m_pCamera->GetCurrentArea(), m_pA);
    ExpectRow(m_pCamera->GetWorldMatrix(FrameBufferIndex.load()).GetRow(3), OvVector3(-1, 0, 0));
}

TEST_F(PortalTrackingTest, ACameraOutsideItsAreaTakesTheNearestOrTheLaterContainingArea)
{
    // The area manager lists the newest first: X, Y, Z.
    OvLoggingArea* pZ = MakePortalArea("Z", {}, {-1, -1, -1}, {3, 2, 2});
    OvLoggingArea* pY = MakePortalArea("Y", {}, {10, 0, 0}, {11, 1, 1});
    OvLoggingArea* pX = MakePortalArea("X", {}, {0, 0, 0}, {1, 1, 1});

    struct Case
    {
        const char* m_pcWhat;
        OvVector3 m_At;
        OvSgAreaNode* m_pStart;
        OvSgAreaNode* m_pWant;
    };
    // The centres lie at x = 1 for Z, 10.5 for Y and 0.5 for X. From x = 4 the distances are 3,
    // 6.5 and 3.5, so Z wins; from x = 8 they are 7, 2.5 and 7.5, so Y does. The last row stands
    // in both X and Z, yet keeps X because the camera started there and has not left it.
    const Case cases[] = {
        {"outside every area: the nearest centre", {4, 0.5f, 0.5f}, nullptr, pZ},
        {"nearer Y", {8, 0.5f, 0.5f}, nullptr, pY},
        {"inside X and Z: the later in the list", {0.5f, 0.5f, 0.5f}, nullptr, pZ},
        {"left its area's bounds", {10.5f, 0.5f, 0.5f}, pX, pY},
        {"inside its area", {0.5f, 0.5f, 0.5f}, pX, pX},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        // Both matrix buffers get the same position, so there is no movement and the result
        // depends on the bounds and the starting area alone.
        PlaceActiveCamera(c.m_At, {0, 0, 1}, c.m_pStart);
        m_pPortals->TrackCameraArea(m_pCamera);
        EXPECT_EQ(m_pCamera->GetCurrentArea(), c.m_pWant);
    }
    EXPECT_NE(pX->m_uiBaseFlags & 0x600u, 0u) << "an area without portals is shown by the search";

    m_pCamera->m_uiBaseFlags |= OV_CAMERA_BASE_NO_AREA_TRACKING;
    // The same spot found Z in the first case, so an area that stays null here is due to the flag;
    // placing the camera adds flags but clears none.
    PlaceActiveCamera({4, 0.5f, 0.5f}, {0, 0, 1}, nullptr);
    m_pPortals->TrackCameraArea(m_pCamera);
    EXPECT_EQ(m_pCamera->GetCurrentArea(), nullptr) << "a camera that opts out is never tracked";
}

TEST_F(PortalTrackingTest, ALevelBlendStartsOnlyForARolledCameraAndAimsAtOrthonormalRows)
{
    // The side axis rises by exactly 0.001 over its unit length, which is the largest tilt that
    // starts no blend.
    OvMatrix44 level;
    level.SetRow(0, OvVector3(0.9999995f, 0.001f, 0.0f));
    level.SetRow(1, OvVector3(-0.001f, 0.9999995f, 0.0f));
    level.SetRow(2, OvVector3(0, 0, 1));
    m_pPortals->BeginLevelBlend(level);
    EXPECT_EQ(m_pPortals->m_fBlendDuration, 0.0f) << "a roll of at most 0.001 is left alone";

    OvMatrix44 rolled;
    const OvVector3 z = OvVector3(0.3f, -0.2f, 0.9f) * (1.0f / std::sqrt(0.94f));
    OvVector3 x(0.6f, 0.8f, 0.0f);
    // Removing the part along z makes x perpendicular to the view direction, and after
    // normalising, z cross x completes a true rotation. Its side axis still rises by about 0.8,
    // far above the limit.
    x = x - z * x.Dot(z);
    x.Normalise();
    rolled.SetRow(0, x);
    rolled.SetRow(1, z.Cross(x));
    rolled.SetRow(2, z);
    m_pPortals->BeginLevelBlend(rolled);
    EXPECT_NEAR(m_pPortals->m_fBlendDuration, 0.3f, 1e-7f);
    const OvVector3 aRows[3] = {Row(m_pPortals->m_aBlendTarget[0]), Row(m_pPortals->m_aBlendTarget[1]),
                                Row(m_pPortals->m_aBlendTarget[2])};
    for (int r = 0; r < 3; ++r)
    {
        EXPECT_NEAR(aRows[r].Length(), 1.0f, 1e-5f);
        for (int k = r + 1; k < 3; ++k)
            EXPECT_NEAR(aRows[r].Dot(aRows[k]), 0.0f, 1e-5f);
    }
    EXPECT_NEAR(aRows[0].y, 0.0f, 1e-5f) << "the side axis is level";
    ExpectRow(aRows[2], z, 1e-5f);
}
