// The follow-spline flight: starting and retriggering, where the control points
// come from, the flight's pace and end, the carried and end-spawned instances,
// the tracer strip and the orientation along the curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "OvCurveFxTestFixture.h"
#include "fx/world/OvSgFollowSplineNode.h"

using namespace lightningtest;
using namespace curvetest;

namespace
{
// Flies nodes along a cubic curve and checks their state frame by frame. Trigger starts a flight:
// it resolves the names, settles the control points and provides the carried instance; Update then
// advances m_fT, and the step that takes it past 1 ends the flight and deals with the carried and
// end-spawned instances. Flags and times sit on the one definition that a test's flights share, so
// a change there reaches flights already made. The spawn definitions find the fixture's node list
// through this pointer, which therefore has to be set for as long as they live.
OvManagerBase* g_pSpawnList = nullptr;

// A definition of plain transform instances, listed (and unlisted again) by the
// test's node list so that it is found by name.
class SpawnDef : public OvDefTransformNode
{
public:
    OvNodeBase* GetManager() const override { return g_pSpawnList; }
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        auto* pNode = new OvSgTransformNode;
        Instantiate(pNode, uiId, pcName, pParent, bWithChildren, 0);
        InitInstance(pNode, -1);
        // Takes the reference that goes out with the returned pointer.
        pNode->AddRef();
        ++m_iMade;
        return pNode;
    }
    // Counts the instances made, which is how the tests tell a reused instance from a new one.
    int m_iMade = 0;
};

// Three sides of a square: the chords AB, BC and CD are all 4 long, which keeps the speed factors
// easy to work out.
const OvVector3 kA(0, 0, 0), kB(0, 4, 0), kC(4, 4, 0), kD(4, 0, 0);
}  // namespace

class OvSgFollowSplineNodeTest : public OvCurveFxTest
{
protected:
    void SetUp() override
    {
        OvCurveFxTest::SetUp();
        g_pSpawnList = &m_Nodes;
        // The parent stands at the origin, so the local positions of its children can be compared
        // directly with points on the curve.
        m_pParent = Placed("FlightParent", OvVector3());
        m_pSpawn = ListedDef("SpawnThing");
        m_pEndSpawn = ListedDef("EndThing");
        m_pDef = Definition<OvDefFollowSplineNode>();
        m_pDef->SpawnDefUid = "SpawnThing";
        m_pDef->EndSpawnDefUid = "EndThing";
        // With the quarter-second frames of the fixture's clock a step is 0.25 / 2 = 0.125, which
        // floats hold exactly.
        m_pDef->FlightTime = 2.0f;
        for (int i = 0; i < 4; ++i)
        {
            const std::string name = std::string("FlightPoint") + char('A' + i);
            // The named nodes stand at x = 100 to 103, far from the authored curve, so a control
            // point shows by its value where it came from.
            m_apNamed[i] = Placed(name.c_str(), OvVector3(100.0f + float(i), 0.0f, 0.0f));
        }
    }
    // The base fixture is torn down first, while GetManager can still return the list; clearing
    // the pointer earlier would leave the spawn definitions without it.
    void TearDown() override
    {
        OvCurveFxTest::TearDown();
        g_pSpawnList = nullptr;
    }

    SpawnDef* ListedDef(const char* pcName)
    {
        auto* pDef = Definition<SpawnDef>();
        // The name is set before listing, so the definition enters the list under the name that
        // the flight's definition looks for.
        pDef->SetName(pcName);
        m_Nodes.AppendDefNode(pDef);
        return pDef;
    }
    // The flight under the parent, its curve A-D authored.
    OvSgFollowSplineNode* Flight()
    {
        OvSgNode* pNode = m_pDef->CreateInstance(0, "Flight", m_pParent, 1);
        // Stored before the cast, so the fixture has hold of the instance even if it turns out to
        // be of another class and null is returned.
        m_Instances.push_back(pNode);
        auto* pFlight = dynamic_cast<OvSgFollowSplineNode*>(pNode);
        if (pFlight)
        {
            // The points are set on the instance, not on the definition, so flights that share the
            // definition can follow different curves. They have to be in place before Trigger.
            pFlight->CPA = kA;
            pFlight->CPB = kB;
            pFlight->CPC = kC;
            pFlight->CPD = kD;
        }
        return pFlight;
    }
    // Naming the nodes has no effect on a flight under way, because the names are looked up when a
    // flight starts.
    void NameControlPoints()
    {
        for (int i = 0; i < 4; ++i)
            m_pDef->CPUid[i] = (std::string("FlightPoint") + char('A' + i)).c_str();
    }
    static OvVector3 LocalPosition(OvSgNode* pNode)
    {
        return pNode->GetTransformNode()->m_LocalToWorld.GetTranslation();
    }

    OvSgTransformNode* m_pParent = nullptr;
    SpawnDef* m_pSpawn = nullptr;
    SpawnDef* m_pEndSpawn = nullptr;
    OvDefFollowSplineNode* m_pDef = nullptr;
    OvSgTransformNode* m_apNamed[4] = {};
};

TEST_F(OvSgFollowSplineNodeTest, AFlightEndsInTheFrameItsParameterPassesOneAndRetriggersOnlyAfterwards)
{
    m_pDef->m_uiFlags = OV_FS_SPAWN_INST;
    auto* pFlight = Flight();
    ASSERT_NE(pFlight, nullptr);
    // Both flags are put in the opposite state first, so the checks below show that Trigger itself
    // sets the one and clears the other.
    pFlight->m_uiBaseFlags &= ~Bnf_TriggerMask;
    pFlight->m_uiBaseFlags |= Bnf_Paused;
    EXPECT_EQ(pFlight->Trigger(nullptr), 1);
    EXPECT_EQ(pFlight->m_uiBaseFlags & Bnf_TriggerMask, Bnf_TriggerMask);
    EXPECT_EQ(pFlight->m_uiBaseFlags & Bnf_Paused, 0u);
    ASSERT_NE(pFlight->m_pCarried, nullptr);
    // The carried instance is a sibling of the flight node, not its child.
    EXPECT_EQ(m_pParent->GetFirstChild(), pFlight->m_pCarried) << "the carried instance is the parent's first child";
    EXPECT_EQ(m_pSpawn->m_iMade, 1);

    // FlightTime 2 at a quarter second: steps of 0.125.
    for (int i = 0; i < 3; ++i)
        pFlight->Update();
    EXPECT_FLOAT_EQ(pFlight->m_fT, 0.375f);
    pFlight->Trigger(nullptr);   // during the flight: no restart
    EXPECT_FLOAT_EQ(pFlight->m_fT, 0.375f);
    // Three steps and five more make 8 x 0.125 = 1 without rounding, so m_fT can be compared
    // exactly.
    for (int i = 0; i < 5; ++i)
        pFlight->Update();
    EXPECT_EQ(pFlight->m_fT, 1.0f);
    EXPECT_EQ(pFlight->m_bFlying, 1u) << "exactly 1 does not end the flight";
    // The ninth step would reach 1.125. That is past 1, so the flight ends, and the parameter is
    // held at 1 to leave the instance on D.
    pFlight->Update();
    EXPECT_EQ(pFlight->m_bFlying, 0u);
    EXPECT_EQ(pFlight->m_fT, 1.0f);
    EXPECT_TRUE(Near(LocalPosition(pFlight->m_pCarried), kD));

    pFlight->Trigger(nullptr);
    EXPECT_EQ(pFlight->m_fT, 0.0f);
    EXPECT_EQ(pFlight->m_bFlying, 1u);
    EXPECT_EQ(m_pSpawn->m_iMade, 1) << "the carried instance is reused";
    pFlight->Update();
    EXPECT_TRUE(Near(LocalPosition(pFlight->m_pCarried), OvFxBezier(kA, kB, kC, kD, 0.125f)));

    // Reset stops the flight; the carried instance keeps its place.
    pFlight->Reset(nullptr);
    EXPECT_EQ(pFlight->m_bFlying, 0u);
    EXPECT_EQ(pFlight->m_fT, 0.0f);
    EXPECT_NE(pFlight->m_pCarried, nullptr);

    // No flight time flies the whole curve in the first update.
    m_pDef->FlightTime = 0.0f;
    pFlight->Trigger(nullptr);
    pFlight->Update();
    EXPECT_EQ(pFlight->m_bFlying, 0u);
    EXPECT_TRUE(Near(LocalPosition(pFlight->m_pCarried), kD));
    // Dividing a zero frame time by -1 would never move the parameter forward, so a flight time
    // that is not positive has to end the flight whatever the frame time is.
    m_pDef->FlightTime = -1.0f;
    m_Clock.m_fFrameTime = 0.0f;
    pFlight->Trigger(nullptr);
    pFlight->Update();
    EXPECT_EQ(pFlight->m_bFlying, 0u);
}

TEST_F(OvSgFollowSplineNodeTest, WithoutTheTracerTheAuthoredPointsAreFlownWithoutOffsets)
{
    NameControlPoints();
    for (float& rRadius : m_pDef->CPRandRadius)
        rRadius = 5.0f;
    auto* pFlight = Flight();
    Placed<OvSgTransformNode>("Child", OvVector3(50, 0, 0));
    pFlight->Trigger(nullptr);
    // No draws at all shows that the radii of 5 are not even evaluated without the tracer flag.
    EXPECT_EQ(Script().m_uiDraws, 0u);
    EXPECT_TRUE(Near(pFlight->CPA, kA));
    EXPECT_TRUE(Near(pFlight->CPD, kD));
    EXPECT_NE(m_pDef->m_apControlNodes[0], nullptr) << "the names are still resolved";
}

TEST_F(OvSgFollowSplineNodeTest, WithTheTracerChildrenAndNamedNodesGiveThePointsEachWithItsOffset)
{
    m_pDef->m_uiFlags = OV_FS_TRACER;
    m_pDef->CPUid[0] = "FlightPointA";
    m_pDef->CPRandRadius[0] = 1.0f;
    auto* pFlight = Flight();
    // Children: a transform node, a plain scene node, two transform nodes.
    OvSgNode* apChildren[4] = {new OvSgTransformNode, new OvSgNode, new OvSgTransformNode, new OvSgTransformNode};
    // AddChildFirst puts a node in front of the others, so adding them from last to first leaves
    // them in index order. The child's index decides which control point it supplies.
    for (int i = 3; i >= 0; --i)
    {
        // A reference of the test's own, given back at the end; these nodes are not made through
        // the fixture.
        apChildren[i]->AddRef();
        if (auto* pTransform = dynamic_cast<OvSgTransformNode*>(apChildren[i]))
            SetWorld(pTransform, OvVector3(10.0f * float(i + 1), 0.0f, 0.0f));
        pFlight->AddChildFirst(apChildren[i]);
    }
    // The child's offset (r mod 2000 = 0 gives -0.1: not centred), then the named node's.
    SetScript({0, 0, 0, 1100, 600, 3999});
    // An offset is radius x ((r mod 2000) x 0.001 - 0.1), drawn x, y, z. For the named node 1100,
    // 600 and 3999 give 1.0, 0.5 and 1.899. The child's point is worked out first, using up the
    // three zeros, and is then replaced by the named node's.
    pFlight->Trigger(nullptr);
    EXPECT_TRUE(Near(pFlight->CPA, OvVector3(101.0f, 0.5f, 1.899f))) << Text(pFlight->CPA);
    // The plain node still takes up the second place: B keeps its authored value and the next
    // child goes to C instead of moving up.
    EXPECT_TRUE(Near(pFlight->CPB, kB)) << "a scene node gives no point B";
    EXPECT_TRUE(Near(pFlight->CPC, OvVector3(30, 0, 0)));
    EXPECT_TRUE(Near(pFlight->CPD, OvVector3(40, 0, 0)));
    // Three each for child A, named node A, C and D; B has no source and draws nothing.
    EXPECT_EQ(Script().m_uiDraws, 12u) << "three draws per offset, radius 0 included";
    // At the start the whole tracer is gathered on the first control point.
    for (const OvVector3& rPoint : pFlight->m_aTracer)
        EXPECT_TRUE(Near(rPoint, pFlight->CPA));

    // Ignoring the named nodes: the child's point with its own offset.
    pFlight->Reset(nullptr);
    // The reset above is needed because Trigger does nothing while a flight is under way.
    pFlight->IgnoreDefControlPoints = 1;
    // 2000 mod 2000 is 0, so all three axes move by -0.1 and the child's x = 10 becomes 9.9.
    SetScript({0, 0, 2000});
    pFlight->Trigger(nullptr);
    EXPECT_TRUE(Near(pFlight->CPA, OvVector3(9.9f, -0.1f, -0.1f))) << Text(pFlight->CPA);
    for (OvSgNode* pChild : apChildren)
    {
        pChild->RemoveFromTree(1, 0);
        OvNodeBase::Release(pChild);
    }
}

TEST_F(OvSgFollowSplineNodeTest, SpeedCompensationScalesTheStepByTheChords)
{
    m_pDef->m_uiFlags = OV_FS_SPEED_COMPENSATION;
    auto* pFlight = Flight();
    pFlight->Trigger(nullptr);
    pFlight->Update();
    // F(0) = |D - C| = 4.
    EXPECT_FLOAT_EQ(pFlight->m_fT, 0.125f * 4.0f);
    // The weights 0.25, 0.25 and 0.5 add up to 1 and the chords are equal, so the factor is 4 here
    // as well.
    EXPECT_FLOAT_EQ(pFlight->SpeedFactor(0.5f), 0.25f * 4.0f + 0.25f * 4.0f + 0.5f * 4.0f);

    auto* pStill = Flight();
    // With all four points in one place the chords are 0 and so is the step: the parameter stays
    // at 0 and the flight goes on without end.
    pStill->CPB = pStill->CPC = pStill->CPD = pStill->CPA;
    pStill->Trigger(nullptr);
    for (int i = 0; i < 20; ++i)
        pStill->Update();
    EXPECT_EQ(pStill->m_fT, 0.0f);
    EXPECT_EQ(pStill->m_bFlying, 1u);

    // A paused node and a frozen clock hold the flight.
    pFlight->m_uiBaseFlags |= Bnf_Paused;
    pFlight->Update();
    EXPECT_FLOAT_EQ(pFlight->m_fT, 0.5f);
    pFlight->m_uiBaseFlags &= ~Bnf_Paused;
    m_Clock.m_bPaused = 1;
    m_Clock.m_iStepFrames = 0;
    pFlight->Update();
    EXPECT_FLOAT_EQ(pFlight->m_fT, 0.5f);
}

TEST_F(OvSgFollowSplineNodeTest, TheCarriedInstanceIsDisabledOrRemovedAtTheEnd)
{
    m_pDef->m_uiFlags = OV_FS_SPAWN_INST | OV_FS_DISABLE_SPAWNED_AT_END;
    // One frame is now a whole flight: the first update reaches exactly 1 and the second ends it,
    // hence the pairs of updates below.
    m_pDef->FlightTime = 0.25f;
    auto* pFlight = Flight();
    pFlight->Trigger(nullptr);
    OvSgNode* pCarried = pFlight->m_pCarried;
    ASSERT_NE(pCarried, nullptr);
    pFlight->Update();
    pFlight->Update();
    EXPECT_EQ(pFlight->m_bFlying, 0u);
    EXPECT_EQ(pCarried->m_uiBaseFlags & Bnf_Enabled, 0u);
    EXPECT_TRUE(Near(LocalPosition(pCarried), kD));
    pFlight->Trigger(nullptr);
    EXPECT_EQ(pCarried->m_uiBaseFlags & Bnf_Enabled, Bnf_Enabled) << "the next start enables it again";

    // The flight started above is still under way. The flags are read from the definition when it
    // ends, so the new cleanup flag applies to it.
    m_pDef->m_uiFlags = OV_FS_SPAWN_INST | OV_FS_CLEANUP_SPAWNED_AT_END;
    // Keeps the instance alive after the flight lets go of it, so that its parent can still be
    // read.
    pCarried->AddRef();
    pFlight->Update();
    pFlight->Update();
    EXPECT_EQ(pFlight->m_pCarried, nullptr);
    EXPECT_EQ(pCarried->GetParent(), nullptr) << "taken out of the scene";
    OvNodeBase::Release(pCarried);
    pFlight->Trigger(nullptr);
    ASSERT_NE(pFlight->m_pCarried, nullptr);
    // The first instance served two flights; the second was made because cleanup had removed the
    // first.
    EXPECT_EQ(m_pSpawn->m_iMade, 2) << "the next flight makes a new one";
}

TEST_F(OvSgFollowSplineNodeTest, TheEndSpawnStandsOnDAndIsRemovedOnlyAfterAPositiveWait)
{
    m_pDef->m_uiFlags = OV_FS_END_SPAWN_INST | OV_FS_END_SPAWN_CLEANUP;
    m_pDef->FlightTime = 0.25f;
    // A wait of 0 or less means that the end spawn stays, not that it is removed at once.
    for (float fWait : {0.0f, -1.0f, 0.5f})
    {
        m_pDef->EndSpawnCleanupWait = fWait;
        auto* pFlight = Flight();
        pFlight->Trigger(nullptr);
        pFlight->Update();
        pFlight->Update();
        OvSgNode* pSpawned = pFlight->m_pEndSpawned;
        ASSERT_NE(pSpawned, nullptr);
        EXPECT_EQ(pSpawned->GetParent(), m_pParent);
        EXPECT_TRUE(Near(LocalPosition(pSpawned), kD));
        // The world matrix is checked as well as the local one: it is already up to date in the
        // frame that spawned the instance.
        EXPECT_TRUE(Near(pSpawned->GetTransformNode()->WorldMatrix().GetTranslation(), kD));
        pFlight->Update();   // 0.25 left
        pFlight->Update();   // 0: removed when the wait was positive
        pFlight->Update();
        EXPECT_EQ(pFlight->m_pEndSpawned == nullptr, fWait > 0.0f) << fWait;
    }
}

TEST_F(OvSgFollowSplineNodeTest, TheTracerIsDrawnDuringTheFlightOnlyNotInTheFrameItEnds)
{
    m_pDef->m_uiFlags = OV_FS_TRACER;
    m_pDef->TracerLength = 0.5f;
    auto* pFlight = Flight();
    pFlight->Trigger(nullptr);
    // The tracer points take the curve points from the authored values once the flight moves.
    EXPECT_TRUE(FrameStrips(pFlight).size() == 1u);
    std::vector<Strip> strips;
    // With the frame above this makes four steps, which brings the flight to t = 0.5.
    for (int i = 0; i < 3; ++i)
        strips = FrameStrips(pFlight);
    ASSERT_EQ(strips.size(), 1u);
    const Strip& s = strips[0];
    EXPECT_EQ(s.m_uiVertices, 12u);
    EXPECT_EQ(s.m_uiPrimitives, 10u);
    EXPECT_EQ(s.m_uiList, 3u);
    for (uint32_t j = 0; j < 12; ++j)
    {
        EXPECT_EQ(s.m_Colours[j], 0x80808080u);
        EXPECT_EQ(s.m_Uvs[2 * j], float(j & 1u));
    }
    // Six pairs cover five tracer points. The v of the leading pair is 0; pair k + 1 belongs to
    // tracer point k and runs from 0.5 to 1 in steps of 0.125.
    const float afV[6] = {0.0f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f};
    for (uint32_t p = 0; p < 6; ++p)
        EXPECT_EQ(s.m_Uvs[4 * p + 1], afV[p]);
    // Tracer points run back from t = 0.5 in steps of 0.125.
    for (uint32_t k = 0; k < 5; ++k)
        EXPECT_TRUE(Near(pFlight->m_aTracer[k], OvFxBezier(kA, kB, kC, kD, 0.5f - 0.125f * float(k))));
    for (uint32_t k = 1; k < 5; ++k)
    {
        EXPECT_TRUE(Near(PairCentre(s, k + 1), pFlight->m_aTracer[k]));
        EXPECT_NEAR(PairHalfWidth(s, k + 1), 1.0f, 1e-4f) << k;
    }
    // An auxiliary (off-screen) window gets nothing.
    m_pWindow->m_uiBaseFlags |= OV_WINDOW_BASE_OFFSCREEN;
    EXPECT_TRUE(FrameStrips(pFlight).empty());
    m_pWindow->m_uiBaseFlags &= ~OV_WINDOW_BASE_OFFSCREEN;
    // The off-screen frame drew nothing but still advanced the flight, to 0.625. These three bring
    // it to exactly 1, where it is still flying and drawn; the next one ends it.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(FrameStrips(pFlight).size(), 1u);
    EXPECT_EQ(pFlight->m_bFlying, 1u);
    EXPECT_TRUE(FrameStrips(pFlight).empty()) << "the frame the flight ends";
    EXPECT_TRUE(FrameStrips(pFlight).empty());
}

TEST_F(OvSgFollowSplineNodeTest, TheCarriedInstanceTurnsAlongTheCurveOnlyWithAllFourNamedNodes)
{
    m_pDef->m_uiFlags = OV_FS_SPAWN_INST | OV_FS_ORIENT_SPAWN_ON_CURVE;
    m_pDef->CPUid[0] = "FlightPointA";
    auto* pFlight = Flight();
    pFlight->Trigger(nullptr);
    pFlight->Update();
    const OvMatrix44& rPartial = pFlight->m_pCarried->GetTransformNode()->m_LocalToWorld;
    // The reference looks into the live matrix, so it is read before the flight moves on.
    EXPECT_TRUE(Near(rPartial.GetRow(2), OvVector3(0, 0, 1))) << "not turned without all four";
    EXPECT_TRUE(Near(rPartial.GetTranslation(), OvFxBezier(kA, kB, kC, kD, 0.125f)));

    // The names are resolved at the start of a flight.
    NameControlPoints();
    pFlight->Reset(nullptr);
    pFlight->Trigger(nullptr);
    pFlight->Update();
    pFlight->Update();
    const OvMatrix44& rLocal = pFlight->m_pCarried->GetTransformNode()->m_LocalToWorld;
    const OvVector3 P = OvFxBezier(kA, kB, kC, kD, 0.25f);
    // The direction is the chord from the curve point 0.01 earlier in t, not the derivative.
    const OvVector3 dir = OvFxNormalise(P - OvFxBezier(kA, kB, kC, kD, 0.24f));
    EXPECT_TRUE(Near(rLocal.GetRow(2), dir)) << Text(rLocal.GetRow(2));
    EXPECT_TRUE(Near(rLocal.GetTranslation(), P));
    // The side is the plain cross product, not brought to length 1: dir is about (0.6, 0.8, 0)
    // here, so side is about (0, 0, -0.6).
    const OvVector3 side = OvVector3(0, 1, 0).Cross(dir);
    EXPECT_TRUE(Near(rLocal.GetRow(0), side));
    EXPECT_TRUE(Near(rLocal.GetRow(1), dir.Cross(side)));
    EXPECT_EQ(rLocal.m[3][3], 1.0f);
}

TEST_F(OvSgFollowSplineNodeTest, DeletingTheRuntimeDataTakesTheSpawnedInstancesOutOfTheScene)
{
    m_pDef->m_uiFlags = OV_FS_SPAWN_INST | OV_FS_END_SPAWN_INST;
    m_pDef->FlightTime = 0.25f;
    auto* pFlight = Flight();
    pFlight->Trigger(nullptr);
    pFlight->Update();
    pFlight->Update();
    // The second flight leaves the end spawn of the first in place, so both instances exist when
    // the runtime data is deleted.
    pFlight->Trigger(nullptr);
    OvSgNode* pCarried = pFlight->m_pCarried;
    OvSgNode* pSpawned = pFlight->m_pEndSpawned;
    ASSERT_TRUE(pCarried && pSpawned);
    // References of the test's own, without which the parents could not be read once the flight
    // has released the two.
    pCarried->AddRef();
    pSpawned->AddRef();
    pFlight->DeleteRuntimeData();
    EXPECT_EQ(pFlight->m_pCarried, nullptr);
    EXPECT_EQ(pCarried->GetParent(), nullptr);
    EXPECT_EQ(pSpawned->GetParent(), nullptr);
    OvNodeBase::Release(pCarried);
    OvNodeBase::Release(pSpawned);

    // The definition forgets its names and what they found.
    m_pDef->DeleteRuntimeData();
    EXPECT_TRUE(m_pDef->SpawnDefUid.IsEmpty());
    EXPECT_EQ(m_pDef->m_pSpawnDef, nullptr);
    EXPECT_EQ(m_pDef->m_pEndSpawnDef, nullptr);
}
