// The fountain: its strips and controls, the arcs of the per-frame update and
// the mesh written into its own runtime entity's streams.
#include <gtest/gtest.h>

#include <cmath>

#include "OvWorldFxTestFixture.h"
#include "fx/world/OvSgSfxFountain.h"
#include "logic/OvDefRampContainers.h"
#include "render/OvDefRuntimeEntityNode.h"
#include "render/OvResEntity.h"

using namespace lightningtest;

// Checks the fountain from its random controls to the vertex data it uploads. Fountain makes an
// instance at the origin, which already has its strips and mesh entity; Update then moves the
// scroll, computes the arcs and fills the streams, and the tests read these back through Stream
// and Packet. The expected arcs are recomputed from each strip's own elevation and speed, so no
// test depends on particular random values. Reset drops strips and entity, and they have to be
// built again before an upload can follow.
class OvSgSfxFountainTest : public OvWorldEffectTest
{
protected:
    OvSgSfxFountain* Fountain(OvDefSfxFountain* pDef)
    {
        auto* pFountain = Instance<OvSgSfxFountain>(pDef, "Fountain");
        if (pFountain)
            SetWorld(pFountain, OvVector3());
        return pFountain;
    }
    template <class T>
    static const T* Stream(const OvResEntity* pResource, uint32_t uiKind)
    {
        // The cast is unchecked, so T must match the stream's layout: OvVector3 for positions,
        // 16-bit indices, 32-bit colours and two floats per vertex for texture coordinates.
        return reinterpret_cast<const T*>(pResource->m_aStreams[uiKind][0].data());
    }
    static const OvEntityPacket* Packet(OvResEntity* pResource)
    {
        const OvEntitySection* pSection = pResource->GetSection(0);
        return pSection ? pSection->m_pFirstPacket : nullptr;
    }
    void TearDown() override
    {
        // The entity instances hang below the fountains.
        for (OvNodeBase* pNode : m_Instances)
            if (auto* pFountain = dynamic_cast<OvSgSfxFountain*>(pNode))
                pFountain->ReleaseRuntimeData();
        // Comes last, since the loop above still needs the nodes listed in m_Instances.
        OvWorldEffectTest::TearDown();
    }
};

TEST_F(OvSgSfxFountainTest, DefaultsBuildSixArcsLandingAtLaunchHeightInAMeshOf192Vertices)
{
    auto* pDef = Definition<OvDefSfxFountain>();
    auto* pFountain = Fountain(pDef);
    ASSERT_NE(pFountain, nullptr);
    ASSERT_NE(pFountain->m_pEntityDef, nullptr);
    EXPECT_STREQ(pFountain->m_pEntityDef->GetName(), "OvSgSfxFountain::CreateEntity");
    EXPECT_EQ(pFountain->m_pEntityDef->m_uiRenderFlags & 0x21FFu, 0x20D9u);
    ASSERT_NE(pFountain->m_pEntityInstance, nullptr);
    EXPECT_EQ(pFountain->m_pEntityInstance->GetParent(), pFountain);
    ASSERT_EQ(pFountain->m_Strips.size(), 6u);
    ASSERT_EQ(pFountain->m_ElevationControls.size(), 6u);
    // Each strip takes one control exactly.
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_NEAR(pFountain->m_Strips[i].m_fElevation, 40.0f + 10.0f * pFountain->m_ElevationControls[i], 1e-4f);

    pFountain->Update();
    OvResEntity* pResource = pFountain->m_pResource;
    ASSERT_NE(pResource, nullptr);
    // Neighbouring strips share a band with vertices of its own: 6 bands x 2 sides x 16 points =
    // 192. Each band has 15 quads of 6 indices, so 6 x 15 x 6 = 540 indices and 180 triangles.
    EXPECT_EQ(pResource->GetVertexCount(), 192u);
    EXPECT_EQ(pResource->GetIndexCount(), 540u);
    EXPECT_EQ(pResource->GetSection(0)->m_uiSubmitFlags & 0x1FE0u, 0x3E0u);
    const OvEntityPacket* pPacket = Packet(pResource);
    ASSERT_NE(pPacket, nullptr);
    EXPECT_EQ(pPacket->m_uiPrimitiveCount, 180u);
    EXPECT_EQ(pPacket->m_uiVertexSpan, 191u);
    // Building the entity uploads nothing by itself; the one upload comes from Update.
    EXPECT_EQ(pResource->m_uiUploadCount, 1u);
    for (uint32_t i = 0; i < 6; ++i)
    {
        const OvSgSfxFountain::Strip& rStrip = pFountain->m_Strips[i];
        EXPECT_NEAR(rStrip.m_fAzimuth, 60.0f * float(i), 1e-4f);
        const float el = rStrip.m_fElevation * 0.017453292f;
        // The time until the arc is back at launch height under a gravity of 10. At speed 1 and 45
        // degrees it is about 0.141 s, and the distance d below is then 0.1.
        const float T = 2.0f * rStrip.m_fSpeed * std::sin(el) / 10.0f;
        const OvVector3& rLast = rStrip.m_Points.back();
        EXPECT_NEAR(rLast.y, 0.0f, 1e-5f) << i;
        const float d = rStrip.m_fSpeed * std::cos(el) * T;
        EXPECT_TRUE(Near(rLast, OvVector3(d * std::cos(rStrip.m_fAzimuth * 0.017453292f), 0.0f,
                                          d * std::sin(rStrip.m_fAzimuth * 0.017453292f)), 1e-5f))
            << i << Text(rLast);
        EXPECT_TRUE(Near(rStrip.m_Points.front(), OvVector3()));
        EXPECT_GT(rStrip.m_Normals[3].y, 0.0f) << "normals face up out of the sheet";
    }
    // Band 0: vertex 2j from strip 1, 2j + 1 from strip 0; indices of its first quad.
    const auto* pPositions = Stream<OvVector3>(pResource, OV_STREAMS_POSITION);
    EXPECT_TRUE(Near(pPositions[2 * 5], pFountain->m_Strips[1].m_Points[5]));
    EXPECT_TRUE(Near(pPositions[2 * 5 + 1], pFountain->m_Strips[0].m_Points[5]));
    // The last band closes the ring with strip 0.
    EXPECT_TRUE(Near(pPositions[5 * 32 + 2 * 7], pFountain->m_Strips[0].m_Points[7]));
    const auto* pIndices = Stream<uint16_t>(pResource, OV_STREAMS_INDEX);
    // Two triangles with the same winding, which share the edge from vertex 1 to vertex 2.
    EXPECT_EQ((std::vector<uint16_t>(pIndices, pIndices + 6)), (std::vector<uint16_t>{0, 1, 2, 1, 3, 2}));
    // The last quad of a band starts at 2 x 14 = 28 and its sixth index is the start + 2, giving
    // 190. The highest vertex, 191, is used earlier in the same quad.
    EXPECT_EQ(pIndices[539], 5 * 32 + 28 + 2);
    const auto* pUv = Stream<float>(pResource, OV_STREAMS_TEXCOORD);
    EXPECT_FLOAT_EQ(pUv[0], 0.2f);              // (k + 1) x du for band 0
    EXPECT_FLOAT_EQ(pUv[2 * 31 + 1], 1.0f);     // the last point: V = ScalerV
}

TEST_F(OvSgSfxFountainTest, TwelveStripsOverSixControlsTakeTheMeanBetweenAndCloseTheRing)
{
    auto* pDef = Definition<OvDefSfxFountain>();
    pDef->NumStrips = 12;
    pDef->VelMin = 1.0f;
    pDef->VelMax = 3.0f;
    auto* pFountain = Fountain(pDef);
    const auto& e = pFountain->m_ElevationControls;
    const auto& v = pFountain->m_SpeedControls;
    ASSERT_EQ(pFountain->m_Strips.size(), 12u);
    // With twice as many strips as controls, strip i sits at control i / 2, so the even ones hit a
    // control exactly and the odd ones lie halfway.
    for (uint32_t i = 0; i < 12; i += 2)
        EXPECT_NEAR(pFountain->m_Strips[i].m_fElevation, 40.0f + 10.0f * e[i / 2], 1e-4f);
    for (uint32_t i = 1; i < 12; i += 2)
    {
        // The modulo closes the ring: strip 11 lies between control 5 and control 0.
        const uint32_t a = i / 2, b = (i / 2 + 1) % 6;
        EXPECT_NEAR(pFountain->m_Strips[i].m_fElevation, 40.0f + 10.0f * 0.5f * (e[a] + e[b]), 1e-4f) << i;
        EXPECT_NEAR(pFountain->m_Strips[i].m_fSpeed, 1.0f + 2.0f * 0.5f * (v[a] + v[b]), 1e-4f) << i;
    }
}

TEST_F(OvSgSfxFountainTest, TooFewStripsOrPointsComputeOrBuildButUploadNothing)
{
    for (uint32_t uiStrips : {1u, 2u})
    {
        auto* pDef = Definition<OvDefSfxFountain>();
        pDef->NumStrips = uiStrips;
        auto* pFountain = Fountain(pDef);
        pFountain->Update();
        ASSERT_NE(pFountain->m_pResource, nullptr);
        // One or two strips enclose no ring, so the resource exists but its streams are not sent.
        EXPECT_EQ(pFountain->m_pResource->m_uiUploadCount, 0u) << uiStrips;
        EXPECT_NE(pFountain->m_Strips[0].m_Points[1].y, 0.0f) << "the arc is computed";
    }
    for (uint32_t uiPoints : {0u, 1u})
    {
        auto* pDef = Definition<OvDefSfxFountain>();
        pDef->NumPoints = uiPoints;
        auto* pFountain = Fountain(pDef);
        pFountain->Update();
        // A strip needs two points to form a quad, so with fewer not even the entity is created.
        EXPECT_EQ(pFountain->m_pEntityDef, nullptr) << uiPoints;
        EXPECT_EQ(pFountain->m_pEntityInstance, nullptr) << uiPoints;
    }
    // Past 65,534 vertices the strip count is cut to fit.
    auto* pDef = Definition<OvDefSfxFountain>();
    pDef->NumStrips = 3000;
    auto* pFountain = Fountain(pDef);
    // Indices are 16 bits wide. With 16 points a strip costs 32 vertices, so 3000 strips are cut
    // to 2047, which use 65504 vertices.
    EXPECT_EQ(pFountain->m_Strips.size(), 65534u / 32u);
    pFountain->Update();
    EXPECT_EQ(pFountain->m_pResource->GetVertexCount(), 2u * 16u * (65534u / 32u));
    EXPECT_EQ(pFountain->m_pResource->m_uiUploadCount, 1u);
}

TEST_F(OvSgSfxFountainTest, TheColourPacksSaturatedAndALateStartTimeRunsThePointsBackwards)
{
    auto* pDef = Definition<OvDefSfxFountain>();
    pDef->Col = OvfRGBA(1.5f, 0.5f, -0.2f, 1.0f);
    pDef->StartTime = 1.0f;   // well after the flight of about 0.15 s
    auto* pFountain = Fountain(pDef);
    pFountain->Update();
    const auto* pColours = Stream<uint32_t>(pFountain->m_pResource, OV_STREAMS_COLOUR);
    // Each channel is clamped to 0..1 and packed with alpha on top, then red, green and blue: 1.5
    // becomes FF, 0.5 becomes 127.5 and is cut to 7F, and -0.2 becomes 00.
    EXPECT_EQ(pColours[0], 0xFFFF7F00u);
    EXPECT_EQ(pColours[191], 0xFFFF7F00u);
    const OvSgSfxFountain::Strip& rStrip = pFountain->m_Strips[0];
    const float el = rStrip.m_fElevation * 0.017453292f;
    const float T = 2.0f * rStrip.m_fSpeed * std::sin(el) / 10.0f;
    // Point 0 at t = 1, the last at t = T: x shrinks along the strip.
    EXPECT_NEAR(rStrip.m_Points[0].x, rStrip.m_fSpeed * std::cos(el) * 1.0f, 1e-4f);
    EXPECT_NEAR(rStrip.m_Points.back().x, rStrip.m_fSpeed * std::cos(el) * T, 1e-4f);
    EXPECT_GT(rStrip.m_Points[0].x, rStrip.m_Points[1].x);
}

TEST_F(OvSgSfxFountainTest, ResetKeepsTheScrollAndDrawsNewControlsAndTheNextUpdateRebuilds)
{
    auto* pDef = Definition<OvDefSfxFountain>();
    pDef->SpeedU = 2.0f;
    pDef->SpeedV = 1.0f;
    auto* pFountain = Fountain(pDef);
    pFountain->Update();   // 0.25 s
    EXPECT_FLOAT_EQ(pFountain->m_fScrollU, 0.5f);
    // A copy, because Reset replaces the controls and the old values are compared further down.
    const std::vector<float> before = pFountain->m_ElevationControls;
    pFountain->Reset(nullptr);
    EXPECT_EQ(pFountain->m_pEntityDef, nullptr);
    EXPECT_EQ(pFountain->m_pEntityInstance, nullptr);
    EXPECT_TRUE(pFountain->m_Strips.empty());
    pFountain->Update();
    pFountain->PostResetUpdate();
    // Two updates of 0.25 s at speed 2 add up to 1. Had Reset cleared the scroll, this would be
    // 0.5.
    EXPECT_FLOAT_EQ(pFountain->m_fScrollU, 1.0f);
    EXPECT_FLOAT_EQ(pFountain->m_fScrollV, 0.5f);
    ASSERT_EQ(pFountain->m_ElevationControls.size(), 6u);
    EXPECT_NE(pFountain->m_ElevationControls, before);
    ASSERT_NE(pFountain->m_pEntityInstance, nullptr);
    pFountain->Update();
    // The count belongs to the newly built resource, so the upload made before the reset is not in
    // it.
    EXPECT_EQ(pFountain->m_pResource->m_uiUploadCount, 1u);
    // The scroll moves the texture coordinates.
    const auto* pUv = Stream<float>(pFountain->m_pResource, OV_STREAMS_TEXCOORD);
    // The third update brings the V scroll to 3 x 0.25 = 0.75, and it is subtracted from the
    // coordinate.
    EXPECT_FLOAT_EQ(pUv[1], -0.75f);   // V = 0 - V scroll
}

// The fountain makes its mesh again after a reset, so the mesh keeps no saved
// parent: a counted one (the fountain) would hold the fountain, out of its tree
// with its act gone, through its own mesh.
TEST_F(OvSgSfxFountainTest, TheMeshHoldsNoReferenceOnItsFountain)
{
    auto* pFountain = Fountain(Definition<OvDefSfxFountain>());
    ASSERT_NE(pFountain, nullptr);
    auto* pMesh = dynamic_cast<OvSgTransformNode*>(pFountain->m_pEntityInstance);
    ASSERT_NE(pMesh, nullptr);
    EXPECT_EQ(pMesh->GetSavedParent(), nullptr);
    // A reset of the mesh leaves it where it is.
    pMesh->Reset(nullptr);
    EXPECT_EQ(pMesh->GetParent(), pFountain);
}

TEST_F(OvSgSfxFountainTest, AColourNamedChildRampBecomesTheRampAndAnUnknownMaterialFallsBackToTheDefault)
{
    auto* pDef = Definition<OvDefSfxFountain>();
    // Only the middle name contains "colour", and its capitals show that case is ignored.
    for (const char* pcName : {"Other", "MyCOLOUR", "Hue"})
    {
        auto* pRamp = Definition<OvDefRampMultiPointVector4>();
        pRamp->SetName(pcName);
        pDef->AddChild(pRamp);
    }
    auto* pNotRamp = Definition<OvDefSfxFountain>();
    // The name fits but the class is no ramp, so Reset must pass it over even as the last child.
    pNotRamp->SetName("ColourFountain");
    pDef->AddChild(pNotRamp);
    EXPECT_EQ(pDef->Reset(nullptr), 1);
    ASSERT_NE(pDef->m_pColourRamp, nullptr);
    EXPECT_STREQ(pDef->m_pColourRamp->GetName(), "MyCOLOUR");
    pDef->PickColourRamp(pDef->GetFirstChildDef());   // "Other": ignored
    EXPECT_STREQ(pDef->m_pColourRamp->GetName(), "MyCOLOUR");

    pDef->StrMaterialUid.AssignCString("NoSuchMaterial");
    auto* pFountain = Fountain(pDef);
    // The unknown name is already cleared when the instance is made, before any Update.
    EXPECT_TRUE(pDef->StrMaterialUid.IsEmpty());
    pFountain->Update();
    EXPECT_EQ(Packet(pFountain->m_pResource)->m_pMaterial, m_pDefaultMaterial);

    // A named material is found, case ignored; a linked one wins.
    OvDefMaterialNode* pNamed = NamedMaterial("FountainMaterial");
    auto* pOther = Definition<OvDefSfxFountain>();
    pOther->StrMaterialUid.AssignCString("FOUNTAINMATERIAL");
    EXPECT_EQ(pOther->GetMaterial(), pNamed);
    OvDefMaterialNode* pLinked = NamedMaterial("Linked");
    pDef->AttachNode(pLinked);
    EXPECT_STREQ(pDef->StrMaterialUid.GetCString(), "Linked");
    // No Reset comes between, so Update itself has to put the newly linked material into the
    // existing packet.
    pFountain->Update();
    EXPECT_EQ(Packet(pFountain->m_pResource)->m_pMaterial, pLinked);
}

TEST_F(OvSgSfxFountainTest, NothingMovesWhileTheClockIsFrozen)
{
    auto* pFountain = Fountain(Definition<OvDefSfxFountain>());
    pFountain->Update();
    m_Clock.m_bPaused = 1;
    m_Clock.m_iStepFrames = 0;
    const std::vector<float> controls = pFountain->m_ElevationControls;
    pFountain->Update();
    EXPECT_EQ(pFountain->m_ElevationControls, controls);
    EXPECT_EQ(pFountain->m_pResource->m_uiUploadCount, 1u);
    // A paused clock with one step frame lets a single update through, which adds exactly one
    // upload.
    m_Clock.m_iStepFrames = 1;
    pFountain->Update();
    EXPECT_EQ(pFountain->m_pResource->m_uiUploadCount, 2u);
    m_Clock.m_bPaused = 0;
}
