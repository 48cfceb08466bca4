// The lightning bolt through its node operations: the strip it submits, the
// strike timing with a clock double, the strike distance, the ends on nodes and
// entity bones, the triggers, and the render rules (shadow maps, culling, the
// cached material).
#include <gtest/gtest.h>

#include <cmath>

#include "OvLightningTestFixture.h"
#include "anim/OvDefAnimatorHeader.h"
#include "anim/OvDefAnimatorNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OvTransformNeighbours.h"
#include "fx/world/OvWorldFx.h"
#include "game/foes/FoeEffects.h"

using namespace lightningtest;

// Runs lightning bolts through whole frames, or through single steps such as GenerateBolt, and
// checks the recorded strips, the timers and the reference counts. A bolt's settings sit in its
// definition, which the tests change directly, while the instance holds the timer, the flags and
// the strand. Trigger only raises a strike request; a following frame shapes the strand and
// submits it. Time comes from m_Clock, which steps 0.25 s a frame unless a test sets it. Strips()
// keeps growing from frame to frame, so tests clear it before they count afresh.
class OvSgSfxLightningNodeTest : public OvLightningTest
{
protected:
    // Each call makes a new definition, so settings changed for one bolt do not reach the next.
    // Thickness is measured to either side of the line: 0.5 gives a strip about 1 wide.
    OvDefSfxLightningNode* BoltDefinition()
    {
        auto* pDef = Definition<OvDefSfxLightningNode>();
        pDef->Thickness = 0.5f;
        return pDef;
    }
    // Strikes at once and draws one frame.
    void StrikeAndDraw(OvSgSfxLightningNode* pBolt)
    {
        pBolt->Trigger(nullptr);
        Frame(pBolt);
    }
};

TEST_F(OvSgSfxLightningNodeTest, StripHasTwoVerticesPerPointOnListThirtyOne)
{
    struct Case
    {
        uint32_t m_uiIterations;
        uint32_t m_uiPoints;
    };
    // The point counts are 3^Iterations + 1, as each iteration turns a segment into three: 3^0 + 1
    // = 2 and 3^3 + 1 = 28. Nine iterations give 730 = 3^6 + 1, so the count stops growing at six.
    for (const Case& c : {Case{0, 2}, Case{3, 28}, Case{9, 730}})
    {
        SCOPED_TRACE(c.m_uiIterations);
        Strips().clear();
        auto* pDef = BoltDefinition();
        pDef->Iterations = c.m_uiIterations;
        auto* pBolt = StraightBolt(pDef, OvVector3(-5, 0, 0), OvVector3(5, 0, 0));
        ASSERT_NE(pBolt, nullptr);
        StrikeAndDraw(pBolt);
        ASSERT_EQ(Strips().size(), 1u);
        const Strip& s = Strips()[0];
        const uint32_t n = c.m_uiPoints;
        EXPECT_EQ(s.m_uiKind, OV_PRIM_TRIANGLE_STRIP);
        EXPECT_EQ(s.m_uiList, 31u);
        EXPECT_EQ(s.m_uiVertices, 2 * n);
        EXPECT_EQ(s.m_uiIndices, 2 * n);
        EXPECT_EQ(s.m_uiCommittedVertices, 2 * n);
        // A strip of 2n vertices holds 2n - 2 triangles: 28 points give 56 vertices and 54
        // triangles, and the smallest bolt, with 2 points, gives 2.
        EXPECT_EQ(s.m_uiPrimitives, 2 * n - 2);
        for (uint32_t i = 0; i < n; ++i)
        {
            const float fV = float(i) / float(n - 1);
            // Four floats per point, a u, v pair for each of its two vertices: u tells the edges
            // apart and v runs along the bolt. With 28 points, point 9 has v = 9 / 27 = 1/3.
            EXPECT_EQ(s.m_Uvs[4 * i], 0.0f);
            EXPECT_NEAR(s.m_Uvs[4 * i + 1], fV, 1e-6f);
            EXPECT_EQ(s.m_Uvs[4 * i + 2], 1.0f);
            EXPECT_NEAR(s.m_Uvs[4 * i + 3], fV, 1e-6f);
            EXPECT_EQ(s.m_Indices[2 * i], uint16_t(s.m_uiFirstVertex + 2 * i));
            EXPECT_EQ(s.m_Indices[2 * i + 1], uint16_t(s.m_uiFirstVertex + 2 * i + 1));
        }
        // Straight, from end to end, each pair across the line.
        EXPECT_NEAR(s.m_Positions[0].x, -5.0f, 1e-4f);
        EXPECT_NEAR(s.m_Positions[2 * n - 1].x, 5.0f, 1e-4f);
        EXPECT_NEAR((s.m_Positions[0] - s.m_Positions[1]).Length(), 1.0f, 0.6f);
    }
}

TEST_F(OvSgSfxLightningNodeTest, StripColoursArePointColoursScaledByTheIntensity)
{
    auto* pDef = BoltDefinition();
    pDef->Iterations = 1;
    pDef->StrikeFlashes = 1.0f;   // half way through a strike the flash is dark...
    pDef->MirrorColours = 0;
    auto* pBolt = StraightBolt(pDef, OvVector3(-5, 0, 0), OvVector3(5, 0, 0));
    pBolt->Trigger(nullptr);
    // With no time passing, the strike starts at timer 0, where the cosine is 1; the next frame
    // then lands on 1/3.
    m_Clock.m_fFrameTime = 0.0f;
    Frame(pBolt);                  // strike; intensity 1
    m_Clock.m_fFrameTime = 1.0f / 3.0f;
    Strips().clear();
    Frame(pBolt);                  // (cos(2 pi / 3) + 1) / 2 = 0.25
    ASSERT_NEAR(pBolt->m_fIntensity, 0.25f, 1e-5f);
    ASSERT_EQ(Strips().size(), 1u);
    const Strip& s = Strips()[0];
    for (uint32_t i = 0; i < 4; ++i)
    {
        const uint32_t uiExpected = OvFxScaleColour(pBolt->m_Strand.m_Colours[i].GetWord(), 0.25f);
        EXPECT_EQ(s.m_Colours[2 * i], uiExpected) << i;
        EXPECT_EQ(s.m_Colours[2 * i + 1], uiExpected) << i;
    }
    // 31 in all four channels, alpha included: 127 x 0.25 = 31.75 with the fraction cut off.
    EXPECT_EQ(s.m_Colours[0], 0x1F1F1F1Fu);   // the halved first colour, a quarter of it
}

TEST_F(OvSgSfxLightningNodeTest, FlashesFollowTheCosineAndTheClockAndShapeStandStillWhenFrozen)
{
    auto* pDef = BoltDefinition();
    pDef->StrikeFlashes = 2.0f;
    auto* pBolt = StraightBolt(pDef, OvVector3(-5, 0, 0), OvVector3(5, 0, 0));
    pBolt->Trigger(nullptr);
    m_Clock.m_fFrameTime = 0.0f;
    Frame(pBolt);
    EXPECT_NEAR(pBolt->m_fIntensity, 1.0f, 1e-5f);
    m_Clock.m_fFrameTime = 0.25f;
    // Two flashes over the strike: at 0.25 the cosine is cos(pi) = -1, so (-1 + 1) / 2 = 0; at 0.5
    // it is cos(2 pi) = 1, so 1; at 0.75 it is cos(3 pi), dark again.
    const float afExpected[3] = {0.0f, 1.0f, 0.0f};
    for (float fExpected : afExpected)
    {
        Frame(pBolt);
        EXPECT_NEAR(pBolt->m_fIntensity, fExpected, 1e-5f) << pBolt->m_fStrikeTimer;
    }
    // Paused with a step count of 2 the timer stands; on the single-step frame (1) it runs.
    // The held bolt keeps its shape: its points do not flicker.
    m_Clock.m_bPaused = 1;
    m_Clock.m_iStepFrames = 2;
    // Jitter is set on the strand itself so that a frame that did flicker would move the points;
    // with none, the comparison below could not fail.
    pBolt->m_Strand.m_fJitter = 0.5f;
    const std::vector<OvVector3> shape = pBolt->m_Strand.m_Jittered;
    ASSERT_FALSE(shape.empty());
    const float fBefore = pBolt->m_fStrikeTimer;
    Frame(pBolt);
    EXPECT_EQ(pBolt->m_fStrikeTimer, fBefore);
    for (size_t i = 0; i < shape.size(); ++i)
        EXPECT_TRUE(pBolt->m_Strand.m_Jittered[i].x == shape[i].x && pBolt->m_Strand.m_Jittered[i].y == shape[i].y &&
                    pBolt->m_Strand.m_Jittered[i].z == shape[i].z)
            << i;
    m_Clock.m_iStepFrames = 1;
    pBolt->Update();
    EXPECT_NEAR(pBolt->m_fStrikeTimer, fBefore + 0.25f, 1e-6f);
}

TEST_F(OvSgSfxLightningNodeTest, NegativeLengthStaysLitAndNeverStrikesByItself)
{
    auto* pDef = BoltDefinition();
    pDef->StrikeLength = -1.0f;
    auto* pBolt = StraightBolt(pDef, OvVector3(-5, 0, 0), OvVector3(5, 0, 0));
    for (int i = 0; i < 20; ++i)
    {
        // Intensity stays 1 although nothing is drawn: what keeps the strip back is m_bActive,
        // which stays 0 until a strike has made a shape. A negative length also holds the timer at
        // 0, so running time cannot start a strike.
        Frame(pBolt);
        EXPECT_EQ(pBolt->m_fIntensity, 1.0f);
        EXPECT_EQ(pBolt->m_fStrikeTimer, 0.0f);
    }
    EXPECT_EQ(pBolt->m_bActive, 0u);
    EXPECT_TRUE(Strips().empty());
    StrikeAndDraw(pBolt);
    EXPECT_EQ(Strips().size(), 1u);
}

TEST_F(OvSgSfxLightningNodeTest, ZeroLengthWithRepeatReshapesEveryFrame)
{
    auto* pDef = BoltDefinition();
    pDef->StrikeLength = 0.0f;
    // The ends of the bolt are fixed, so only drift on the inner points can show that a strike
    // made a new shape; Points[1] is the first of these.
    pDef->Drift = 1.0f;
    auto* pBolt = StraightBolt(pDef, OvVector3(-5, 0, 0), OvVector3(5, 0, 0));
    Frame(pBolt);   // the delay (0) is over: a strike is requested and drawn
    std::vector<OvVector3> previous = pBolt->m_Strand.m_Points;
    for (int i = 0; i < 4; ++i)
    {
        Frame(pBolt);
        EXPECT_EQ(pBolt->m_fIntensity, 1.0f);
        EXPECT_FALSE(Near(pBolt->m_Strand.m_Points[1], previous[1])) << i;
        previous = pBolt->m_Strand.m_Points;
    }
    EXPECT_EQ(Strips().size(), 5u);
}

TEST_F(OvSgSfxLightningNodeTest, StrikeDistanceDecidesWhetherABoltShows)
{
    struct Case
    {
        // The limit, the largest random cut taken off it, and the bolt's length. The limit for one
        // strike lies between m_fDist - m_fRand and m_fDist, so 10 and 4 give 6 to 10, and a bolt
        // of 9 shows when the cut is under 1.
        float m_fDist, m_fRand, m_fLength;
        // For a chance of 1/4 the mean is 500 and the standard deviation sqrt(2000 x 0.25 x 0.75),
        // about 19.4. The bounds 430 and 570 lie about 3.6 deviations out, so chance alone will
        // rarely fail the test.
        int m_iMin, m_iMax;   // strikes shown out of 2000
    };
    const Case aCases[] = {
        {10.0f, 0.0f, 12.0f, 0, 0},
        {10.0f, 0.0f, 5.0f, 2000, 2000},
        {10.0f, 4.0f, 9.0f, 430, 570},   // a chance of (10 - 9) / 4
        {10.0f, 0.0f, 0.0f, 0, 0},       // a zero-length bolt
        {-1.0f, 0.0f, 0.0f, 2000, 2000}, // no limit: drawn however short
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(std::to_string(c.m_fDist) + " " + std::to_string(c.m_fRand) + " " + std::to_string(c.m_fLength));
        auto* pDef = BoltDefinition();
        pDef->StrikeDist = c.m_fDist;
        pDef->StrikeDistRand = c.m_fRand;
        auto* pBolt = StraightBolt(pDef, OvVector3(0, 0, 0), OvVector3(c.m_fLength, 0, 0));
        pBolt->UpdateStrike();
        int iShown = 0;
        for (int i = 0; i < 2000; ++i)
        {
            // Called directly, each GenerateBolt is one strike with its own draw, without waiting
            // for the timer. m_bActive is set afresh each time, so a strike that does not reach
            // also switches the last one off.
            pBolt->GenerateBolt();
            iShown += pBolt->m_bActive ? 1 : 0;
        }
        EXPECT_GE(iShown, c.m_iMin);
        EXPECT_LE(iShown, c.m_iMax);
    }
}

TEST_F(OvSgSfxLightningNodeTest, NodeSpaceMovesOnlyTheNodelessEndAndNodesCarryTheirEnds)
{
    auto* pDef = BoltDefinition();
    pDef->Iterations = 0;
    auto* pBolt = Instance<OvSgSfxLightningNode>(pDef, "Bolt");
    SetWorld(pBolt, OvVector3(100, 0, 0));
    auto* pStart = Placed("BoltStart", OvVector3(0, 5, 0));
    pBolt->StartNode = pStart;
    // The link is assigned by hand, so the reference the bolt is to hold must be added by hand
    // too.
    pStart->AddRef();
    pBolt->StartPoint = OvVector3(1, 0, 0);   // an offset in the start node's space
    pBolt->EndPoint = OvVector3(0, 0, 2);     // in the bolt's own space
    pBolt->NodeSpace = 1;
    pBolt->UpdateStrike();
    pBolt->GenerateBolt();
    // Start: (1, 0, 0) moved by the node's (0, 5, 0), with nothing of the bolt's 100. End: (0, 0,
    // 2) moved by the bolt's (100, 0, 0).
    EXPECT_TRUE(Near(pBolt->m_Strand.m_Points[0], OvVector3(1, 5, 0))) << Text(pBolt->m_Strand.m_Points[0]);
    EXPECT_TRUE(Near(pBolt->m_Strand.m_Points[1], OvVector3(100, 0, 2))) << Text(pBolt->m_Strand.m_Points[1]);
    // Random offsets: r1, r2, r3 for the start's x, y, z and r3, r2, r1 for the end's.
    pDef->StartPointRandMax = OvVector3(1, 1, 1);
    pDef->EndPointRandMin = OvVector3(-1, -1, -1);
    // Scripted values count in thousandths: 100, 200, 300 give r1 = 0.1, r2 = 0.2, r3 = 0.3. The
    // delay is drawn first and takes the 0; an added or removed draw would shift all that follow.
    SetScript({0 /* delay */, 100, 200, 300});
    pBolt->GenerateBolt();
    EXPECT_TRUE(Near(pBolt->m_Strand.m_Points[0], OvVector3(1.1f, 5.2f, 0.3f))) << Text(pBolt->m_Strand.m_Points[0]);
    // The end's offsets run from -1 to 0: x = 100 - 1 + r3 = 99.3, y = -1 + r2 = -0.8, z = 2 - 1 +
    // r1 = 1.1.
    EXPECT_TRUE(Near(pBolt->m_Strand.m_Points[1], OvVector3(99.0f + 0.3f, -0.8f, 1.1f)))
        << Text(pBolt->m_Strand.m_Points[1]);
}

TEST_F(OvSgSfxLightningNodeTest, BoneEndsClampTheIndexIntoTheDefinition)
{
    // An entity (section-bounds ext flag) at (0, 10, 0) with a real animator child of two channels.
    auto* pEntity = Placed("Entity", OvVector3(0, 10, 0));
    pEntity->m_uiExtFlags |= Bnf_SectionBounds;
    auto* pAnimatorDef = Definition<OvDefAnimatorNode>();
    OvAnimatorRig rig;
    rig.m_uiChannelCount = 2;
    rig.m_BindMatrices.assign(2, OvMatrix44::Identity);
    rig.m_Links = {OvAnimatorLink{0, -1}, OvAnimatorLink{0, 0}};
    rig.m_Names = {"Root", "Hand"};
    rig.m_HasName = {1, 1};
    pAnimatorDef->SetRig(rig);
    auto* pAnimator = static_cast<OvSgAnimatorNode*>(pAnimatorDef->CreateInstance(0, "Rig", nullptr, 1));
    m_Instances.push_back(pAnimator);
    pEntity->AddChild(pAnimator);
    OvMatrix44 hand;
    hand.m[3][0] = 3.0f;
    // Every bank gets the same pose, so the result does not depend on which one the bolt reads.
    for (std::vector<OvMatrix44>& bank : pAnimator->m_aModelMatrices)
        bank.assign(2, OvMatrix44::Identity), bank[1] = hand;

    auto* pDef = BoltDefinition();
    pDef->Iterations = 0;
    // Beyond the last channel: 7 is clamped to 2 - 1 = 1, the hand. The clamped index is written
    // back to the definition, so it holds for every bolt that shares it.
    pDef->StartEntityBone = 7;
    auto* pBolt = StraightBolt(pDef, OvVector3(0, 0, 1), OvVector3(5, 0, 0));
    pBolt->StartNode = pEntity;
    pEntity->AddRef();
    pBolt->UpdateStrike();
    pBolt->GenerateBolt();
    EXPECT_EQ(pDef->StartEntityBone, 1);
    // The hand's matrix, then the entity's: (0, 0, 1) + (3, 10, 0).
    EXPECT_TRUE(Near(pBolt->m_Strand.m_Points[0], OvVector3(3, 10, 1))) << Text(pBolt->m_Strand.m_Points[0]);

    // An animator without channels: the index becomes -1 and this strike uses
    // StartPoint itself; the next uses the entity's own matrix.
    auto* pEmptyDef = Definition<OvDefAnimatorNode>();
    auto* pEmpty = static_cast<OvSgAnimatorNode*>(pEmptyDef->CreateInstance(0, "EmptyRig", nullptr, 1));
    m_Instances.push_back(pEmpty);
    auto* pOther = Placed("OtherEntity", OvVector3(0, 20, 0));
    pOther->m_uiExtFlags |= Bnf_SectionBounds;
    pOther->AddChild(pEmpty);
    OvSetCountedLink(pBolt->StartNode, static_cast<OvNodeBase*>(pOther));
    // Set again because the first strike left 1 here. With no channels the last index is 0 - 1 =
    // -1, which on the next strike means no bone.
    pDef->StartEntityBone = 0;
    pBolt->GenerateBolt();
    EXPECT_EQ(pDef->StartEntityBone, -1);
    EXPECT_TRUE(Near(pBolt->m_Strand.m_Points[0], OvVector3(0, 0, 1))) << Text(pBolt->m_Strand.m_Points[0]);
    pBolt->GenerateBolt();
    EXPECT_TRUE(Near(pBolt->m_Strand.m_Points[0], OvVector3(0, 20, 1))) << Text(pBolt->m_Strand.m_Points[0]);
}

TEST_F(OvSgSfxLightningNodeTest, TriggerRepeatDelayDecidesWhichStrikesTriggerTheNode)
{
    // Below 0 only the first strike triggers the node; at 0 every strike does. With strikes of 0.5
    // s and frames of 0.25 s, 12 frames hold 6 strikes, hence 1 and 6.
    for (float fDelay : {-1.0f, 0.0f})
    {
        SCOPED_TRACE(fDelay);
        auto* pDef = BoltDefinition();
        pDef->TriggerRepeatDelay = fDelay;
        pDef->StrikeLength = 0.5f;
        auto* pBolt = StraightBolt(pDef, OvVector3(-5, 0, 0), OvVector3(5, 0, 0));
        auto* pCounter = Placed<TriggerCounter>(fDelay < 0 ? "OnceCounter" : "EveryCounter", OvVector3());
        pBolt->NodeToTrigger = pCounter;
        pCounter->AddRef();
        pBolt->Trigger(nullptr);
        for (int i = 0; i < 12; ++i)   // a strike every other frame
            Frame(pBolt);
        EXPECT_EQ(pCounter->m_iTriggers, fDelay < 0 ? 1 : 6);
        // The reference added above is the bolt's to give back: the test does not release it, and
        // DeleteRuntimeData clears the link.
        pBolt->DeleteRuntimeData();
        EXPECT_EQ(pBolt->NodeToTrigger, nullptr);
    }
}

TEST_F(OvSgSfxLightningNodeTest, ShadowMapsWaitCullingHidesOutsideBoltsAndTheMaterialIsFoundOnce)
{
    OvDefMaterialNode* pLightning = NamedMaterial("ov_sfxdefaultmaterial_LIGHTNING");
    auto* pDef = BoltDefinition();
    auto* pBolt = StraightBolt(pDef, OvVector3(-5, 0, 0), OvVector3(5, 0, 0));
    pBolt->Trigger(nullptr);
    m_pWindow->SetFlags(OV_WINDOW_SHADOW_MAP, OV_WINDOW_SHADOW_MAP);
    Frame(pBolt);
    EXPECT_TRUE(Strips().empty());
    // The shadow pass leaves the request standing. If it used the request up, this strike would be
    // lost to the main view.
    EXPECT_EQ(pBolt->m_bStrikeRequest, 1u);
    m_pWindow->SetFlags(0, OV_WINDOW_SHADOW_MAP);
    Frame(pBolt);
    ASSERT_EQ(Strips().size(), 1u);
    EXPECT_EQ(pBolt->m_bStrikeRequest, 0u);
    EXPECT_EQ(Strips()[0].m_pMaterial, pLightning);
    EXPECT_EQ(pDef->m_pMaterial, pLightning);

    // The box lies on the inner side of x >= -100 but wholly outside y >= 50.
    OvPlaneSet& rPlanes = m_pCamera->m_Planes;
    rPlanes.AddPlane(1, 0, 0, 100);
    // For a bolt at y = 0 the plane gives 0 - 50 = -50, below zero for the whole box; being
    // outside one plane is enough to be culled.
    rPlanes.AddPlane(0, 1, 0, -50);
    Strips().clear();
    Frame(pBolt);
    EXPECT_TRUE(Strips().empty());
    m_pCameras->m_uiFlags |= OV_CAMERA_FLAG_CULLING_OFF;
    // The material stays the cached one once the name has gone to another.
    pLightning->SetName("Renamed");
    // A fresh search by name would now find this node, so getting the old one shows that the
    // definition's pointer is used.
    OvDefMaterialNode* pOther = NamedMaterial(OV_FX_LIGHTNING_MATERIAL);
    Frame(pBolt);
    ASSERT_EQ(Strips().size(), 1u);
    EXPECT_EQ(Strips()[0].m_pMaterial, pLightning);
    EXPECT_NE(Strips()[0].m_pMaterial, pOther);
}

TEST_F(OvSgSfxLightningNodeTest, ANamedOrLinkedMaterialComesBeforeTheDefaultLightningMaterial)
{
    NamedMaterial(OV_FX_LIGHTNING_MATERIAL);
    OvDefMaterialNode* pGlow = NamedMaterial("Bolt_Glow");
    auto* pDef = BoltDefinition();
    // The case differs from the node's name: the search ignores it.
    pDef->StrMaterialUid = "BOLT_GLOW";
    EXPECT_EQ(pDef->GetMaterial(), pGlow);
    // Linking a material replaces the cached one and names it; other nodes are ignored.
    auto* pLinkedDef = BoltDefinition();
    OvDefMaterialNode* pLinked = NamedMaterial("Bolt_Linked");
    pLinkedDef->AttachNode(m_pCamera);
    EXPECT_TRUE(pLinkedDef->StrMaterialUid.IsEmpty());
    pLinkedDef->AttachNode(pLinked);
    EXPECT_STREQ(pLinkedDef->StrMaterialUid.GetCString(), "Bolt_Linked");
    EXPECT_EQ(pLinkedDef->GetMaterial(), pLinked);
    // A name that finds nothing falls back to the default lightning material.
    auto* pMissingDef = BoltDefinition();
    pMissingDef->StrMaterialUid = "NoSuchMaterial";
    ASSERT_NE(pMissingDef->GetMaterial(), nullptr);
    EXPECT_STREQ(pMissingDef->GetMaterial()->GetName(), OV_FX_LIGHTNING_MATERIAL);
}

TEST_F(OvSgSfxLightningNodeTest, ResetClearsTheStrandAndTheNextUpdatePreparesItAgain)
{
    auto* pDef = BoltDefinition();
    auto* pBolt = StraightBolt(pDef, OvVector3(-5, 0, 0), OvVector3(5, 0, 0));
    StrikeAndDraw(pBolt);
    EXPECT_EQ(pBolt->m_Strand.GetPointCount(), 28u);
    // Changed before the reset so that 4 points instead of 28 prove a new build: 3^1 + 1 = 4.
    pDef->Iterations = 1;
    pBolt->Reset(nullptr);
    EXPECT_EQ(pBolt->m_bPrepared, 0u);
    EXPECT_EQ(pBolt->m_bActive, 0u);
    EXPECT_FALSE(pBolt->m_Strand.IsBuilt());
    pBolt->Update();
    EXPECT_EQ(pBolt->m_Strand.GetPointCount(), 4u);
}

TEST_F(OvLightningTest, WindowAndClockTestsReadTheBuiltFlags)
{
    EXPECT_FALSE(OvFxDrawingShadowMap());
    EXPECT_FALSE(OvFxDrawingAuxiliary());
    // The first argument is the value and the second the mask, so 0 with the same mask clears the
    // flag.
    m_pWindow->SetFlags(OV_WINDOW_SHADOW_MAP, OV_WINDOW_SHADOW_MAP);
    EXPECT_TRUE(OvFxDrawingShadowMap());
    m_pWindow->SetFlags(0, OV_WINDOW_SHADOW_MAP);
    m_pWindow->m_uiBaseFlags |= OV_WINDOW_BASE_OFFSCREEN;
    EXPECT_TRUE(OvFxDrawingAuxiliary());
    m_pWindow->m_uiBaseFlags &= ~OV_WINDOW_BASE_OFFSCREEN;

    struct Case
    {
        int32_t m_bPaused, m_iStepFrames;
        bool m_bFrozen;
    };
    // Frozen means paused with a step count other than 1: the frame with 1 is the one that lets
    // time through.
    for (const Case& c : {Case{0, 0, false}, Case{1, 0, true}, Case{1, 1, false}, Case{1, 2, true}})
    {
        m_Clock.m_bPaused = c.m_bPaused;
        m_Clock.m_iStepFrames = c.m_iStepFrames;
        EXPECT_EQ(OvFxClockFrozen(), c.m_bFrozen) << c.m_bPaused << " " << c.m_iStepFrames;
    }
    // The last case left the clock frozen, yet the delta is still a full frame: it takes no
    // account of the pause, so code that advances a timer must ask OvFxClockFrozen as well.
    EXPECT_EQ(OvFxFrameDelta(), 0.25f);
    // The engine generator's float lies in [0, 1).
    for (int i = 0; i < 100; ++i)
    {
        const float u = OvFxEngineUnitFloat();
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f);
    }
}

// The touch-killing foes drive their arcs through the driver this library
// registers: only a bolt counts, its ends are held by the bolt, and the end
// joint goes to the definition every instance shares.
TEST_F(OvSgSfxLightningNodeTest, TheFoeArcsDriveARealBoltThroughTheRegisteredDriver)
{
    FoeLightningDriver* pDriver = FoeGetLightningDriver();
    ASSERT_NE(pDriver, nullptr) << "the bolt registers itself with the foe code";
    auto* pDef = BoltDefinition();
    auto* pBolt = StraightBolt(pDef, OvVector3(), OvVector3(1, 0, 0));
    ASSERT_NE(pBolt, nullptr);
    OvSgTransformNode plain;
    EXPECT_TRUE(pDriver->IsLightning(pBolt));
    EXPECT_FALSE(pDriver->IsLightning(&plain));

    auto* pStart = Placed<OvSgTransformNode>("Start", OvVector3());
    auto* pEnd = Placed<OvSgTransformNode>("End", OvVector3(2, 0, 0));
    const int32_t iStartRefs = pStart->GetRefCount(), iEndRefs = pEnd->GetRefCount();
    pDriver->SetStartNode(pBolt, pStart);
    pDriver->SetEndNode(pBolt, pEnd);
    EXPECT_EQ(pBolt->StartNode, pStart);
    EXPECT_EQ(pBolt->EndNode, pEnd);
    EXPECT_EQ(pStart->GetRefCount(), iStartRefs + 1);
    // The old end node is let go, and pStart is now held twice, once for each end; clearing both
    // below brings it back to its first count.
    pDriver->SetEndNode(pBolt, pStart);
    EXPECT_EQ(pEnd->GetRefCount(), iEndRefs);
    pDriver->SetEndNode(pBolt, nullptr);
    pDriver->SetStartNode(pBolt, nullptr);
    EXPECT_EQ(pStart->GetRefCount(), iStartRefs);

    pDriver->SetEndEntityBone(pBolt, 9);
    EXPECT_EQ(pDef->EndEntityBone, 9);
    pDriver->SetEndEntityBone(&plain, 4);   // another node is left alone
    EXPECT_EQ(pDef->EndEntityBone, 9);
}
