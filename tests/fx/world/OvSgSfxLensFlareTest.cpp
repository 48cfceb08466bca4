// The lens flare under a real light: the source placement and the ray test in
// Update, and the strip Render projects into the 1000 x 1000 screen. The test
// camera sits at (0, 0, -10) looking down +z with an identity view-projection,
// so a source (x, y, z) lands at (500 + 500 x / z, 500 - 500 y / z).
#include <gtest/gtest.h>

#include <memory>

#include "OvWorldFxTestFixture.h"
#include "fx/world/OvSgSfxLensFlare.h"
#include "fx/world/OvSgSfxPlacer.h"
#include "physics/OvCollShapeBox.h"
#include "physics/OvCollisionObject.h"
#include "physics/OvPhysicsManager.h"
#include "render/gl/OvDefMaterialNodeBase.h"
#include "render/light/OvDefLightNode.h"
#include "render/light/OvSgLightNode.h"

using namespace lightningtest;

class OvSgSfxLensFlareTest : public OvWorldEffectTest
{
protected:
    void SetUp() override
    {
        OvWorldEffectTest::SetUp();
        m_pLightDef = Definition<OvDefLightNode>();
    }
    void TearDown() override
    {
        if (m_pPhysics)
        {
            if (m_pBox)
                m_pPhysics->GetWorld().RemoveObject(m_pBox.get());
            m_pPhysics.reset();
        }
        for (OvSgLightNode* pLight : m_Lights)
        {
            pLight->RemoveFromTree(1, 0);
            OvNodeBase::Release(pLight);
        }
        OvWorldEffectTest::TearDown();
    }

    // A flare definition with the elements given (and one child of another class).
    OvDefSfxLensFlare* FlareDefinition(uint32_t uiElements)
    {
        auto* pDef = Definition<OvDefSfxLensFlare>();
        for (uint32_t i = 0; i < uiElements; ++i)
        {
            auto* pElement = Definition<OvDefSfxFlare>();
            pElement->Position = -1.0f + float(i);
            pDef->AddChild(pElement);
        }
        pDef->AddChild(Definition<OvDefSfxPlacer>());
        return pDef;
    }
    OvSgLightNode* Light(const OvVector3& position, uint32_t uiType = 2)
    {
        auto* pLight = new OvSgLightNode;
        pLight->AddRef();
        m_Lights.push_back(pLight);
        m_pLightDef->m_uiLightFlags = uiType;
        pLight->SetDefinition(m_pLightDef);
        SetWorld(pLight, position);
        return pLight;
    }
    OvSgSfxLensFlare* Flare(OvDefSfxLensFlare* pDef, OvSgNode* pParent)
    {
        auto* pFlare = static_cast<OvSgSfxLensFlare*>(pDef->CreateInstance(0, "Flare", pParent, 1));
        OvNodeBase::Release(pFlare);   // the light holds it
        return pFlare;
    }
    // Update, then Render in a frame.
    void Draw(OvSgSfxLensFlare* pFlare)
    {
        pFlare->Update();
        RunFrame([pFlare] { pFlare->Render(); });
    }
    // A physics manager whose world holds one box of half size 1 at the point.
    void Occluder(const OvVector3& centre)
    {
        m_pPhysics = std::make_unique<OvPhysicsManager>();
        m_pApp->m_apCachedManagers[OvCached_Physics] = m_pPhysics.get();
        m_pBox = std::make_unique<OvCollisionObject>();
        m_pBox->SetShape(new OvCollShapeBox(OvVector3(1.0f, 1.0f, 1.0f)));
        OvMatrix44 at;
        at.SetRow(3, centre);
        m_pBox->SetTransform(at, true);
        m_pPhysics->GetWorld().AddObject(m_pBox.get());
    }

    OvDefLightNode* m_pLightDef = nullptr;
    std::vector<OvSgLightNode*> m_Lights;
    std::unique_ptr<OvPhysicsManager> m_pPhysics;
    std::unique_ptr<OvCollisionObject> m_pBox;
};

TEST_F(OvSgSfxLensFlareTest, ThreeElementsMakeOneStripOfSixteenVerticesAndOtherChildrenAreNoElements)
{
    auto* pDef = FlareDefinition(3);
    EXPECT_EQ(pDef->CountElements(), 3u);
    auto* pFlare = Flare(pDef, Light(OvVector3(5, 0, 10)));
    Draw(pFlare);
    ASSERT_EQ(Strips().size(), 1u);
    const Strip& s = Strips()[0];
    EXPECT_EQ(s.m_uiKind, OV_PRIM_TRIANGLE_STRIP);
    EXPECT_EQ(s.m_uiList, OV_LENS_FLARE_LIST);
    EXPECT_EQ(s.m_uiVertices, 16u);
    EXPECT_EQ(s.m_uiIndices, 16u);
    EXPECT_EQ(s.m_uiPrimitives, 14u);
    for (uint32_t k = 0; k < 16; ++k)
        EXPECT_EQ(s.m_Indices[k], s.m_uiFirstVertex + k);
    // Degenerate joins: the last corner of a quad and the first of the next repeat.
    EXPECT_TRUE(Near(s.m_Positions[3], s.m_Positions[4]));
    EXPECT_TRUE(Near(s.m_Positions[5], s.m_Positions[6]));

    Strips().clear();
    Draw(Flare(FlareDefinition(0), Light(OvVector3(5, 0, 10))));
    EXPECT_TRUE(Strips().empty());
}

TEST_F(OvSgSfxLensFlareTest, ElementsLieOnTheLineThroughTheCentreAndTheOriginFlareOnTheLight)
{
    auto* pDef = FlareDefinition(3);   // Positions -1, 0, 1
    auto* pFlare = Flare(pDef, Light(OvVector3(5, 0, 10)));
    Draw(pFlare);
    ASSERT_EQ(Strips().size(), 1u);
    const Strip& s = Strips()[0];
    auto Centre = [&s](uint32_t uiFirst) { return (s.m_Positions[uiFirst] + s.m_Positions[uiFirst + 3]) * 0.5f; };
    EXPECT_TRUE(Near(Centre(0), OvVector3(750, 500, 0))) << Text(Centre(0));   // origin flare: the light
    EXPECT_TRUE(Near(Centre(6), OvVector3(500, 500, 0))) << Text(Centre(6));   // position 0: the centre
    EXPECT_TRUE(Near(Centre(12), OvVector3(250, 500, 0))) << Text(Centre(12)); // position 1: the mirror

    // Without the origin flare, position -1 lands on the light too.
    Strips().clear();
    pDef->OriginFlare = 0;
    auto* pFirst = dynamic_cast<OvDefSfxFlare*>(pDef->GetFirstChildDef());
    pFirst->Position = -1.0f;
    Draw(pFlare);
    EXPECT_TRUE(Near(Centre(0), OvVector3(750, 500, 0))) << Text(Centre(0));
}

TEST_F(OvSgSfxLensFlareTest, ALightBehindTheCameraOrFadedOutDrawsNothingAndANegativeAlphaRateNeverFades)
{
    auto* pDef = FlareDefinition(3);
    Draw(Flare(pDef, Light(OvVector3(0, 0, -20))));
    EXPECT_TRUE(Strips().empty());

    // Off axis: 1 - dot is about 0.03, so a rate of 50 fades it out entirely.
    auto* pFlare = Flare(pDef, Light(OvVector3(5, 0, 10)));
    pDef->AngleAlphaMultiplier = 50.0f;
    Draw(pFlare);
    EXPECT_TRUE(Strips().empty());
    pDef->AngleAlphaMultiplier = -1.0f;
    Draw(pFlare);
    ASSERT_EQ(Strips().size(), 1u);
    EXPECT_EQ(Strips()[0].m_Colours[0] >> 24, 255u);
}

TEST_F(OvSgSfxLensFlareTest, ALightAtTheCentreShrinksTurningElementsAndKeepsJustifiedOnes)
{
    auto* pDef = FlareDefinition(2);
    pDef->OriginFlare = 0;
    auto* pJustified = dynamic_cast<OvDefSfxFlare*>(pDef->GetFirstChildDef()->GetNextSiblingDef());
    pJustified->ScreenJustify = 1;
    pJustified->Scale = 10.0f;
    Draw(Flare(pDef, Light(OvVector3(0, 0, 10))));
    ASSERT_EQ(Strips().size(), 1u);
    const Strip& s = Strips()[0];
    for (uint32_t k = 0; k < 4; ++k)
        EXPECT_TRUE(Near(s.m_Positions[k], OvVector3(500, 500, 0))) << k << Text(s.m_Positions[k]);
    EXPECT_TRUE(Near(s.m_Positions[6], OvVector3(510, 510, 0))) << Text(s.m_Positions[6]);
    EXPECT_TRUE(Near(s.m_Positions[9], OvVector3(490, 490, 0))) << Text(s.m_Positions[9]);
}

TEST_F(OvSgSfxLensFlareTest, TheLightColourIsLimitedToLengthOneWhileIntensityScalesBySize)
{
    auto* pDef = FlareDefinition(2);
    pDef->OriginFlare = 0;
    auto* pElement = dynamic_cast<OvDefSfxFlare*>(pDef->GetFirstChildDef());
    pElement->ScreenJustify = 1;
    pElement->IntensityScale = 1;
    pElement->Scale = 10.0f;
    OvSgLightNode* pLight = Light(OvVector3(0, 0, 10));
    pLight->m_Colour = OvVector4(2.0f, 2.0f, 2.0f, 1.0f);
    Draw(Flare(pDef, pLight));
    ASSERT_EQ(Strips().size(), 1u);
    const Strip& s = Strips()[0];
    EXPECT_EQ(s.m_Colours[0], 0xFF939393u);   // 0.577 x 255 = 147 in each channel
    EXPECT_NEAR(s.m_Positions[0].x - s.m_Positions[1].x, 40.0f, 1e-3f);   // half size 10 x 2
}

TEST_F(OvSgSfxLensFlareTest, DirLightInfMovesOnlyADirectionalLightsSource)
{
    auto* pDef = FlareDefinition(1);
    OvSgLightNode* pLight = Light(OvVector3(1, 2, 3), 2);
    auto* pFlare = Flare(pDef, pLight);
    pFlare->Update();
    EXPECT_TRUE(Near(pFlare->m_vSourcePos, OvVector3(1, 2, 3)));
    m_pLightDef->m_uiLightFlags = 1;   // "LightType_Directional"
    pFlare->Update();
    EXPECT_TRUE(Near(pFlare->m_vSourcePos, OvVector3(1, 2, 123))) << Text(pFlare->m_vSourcePos);
    pDef->DirLightInf = 0;
    pFlare->Update();
    EXPECT_TRUE(Near(pFlare->m_vSourcePos, OvVector3(1, 2, 3)));
    // Without the occlusion test the source still follows the light.
    pFlare->bOcclude = 0;
    SetWorld(pLight, OvVector3(4, 5, 6));
    pFlare->Update();
    EXPECT_TRUE(Near(pFlare->m_vSourcePos, OvVector3(4, 5, 6))) << Text(pFlare->m_vSourcePos);
    EXPECT_EQ(pFlare->m_bVisible, 1u);
}

TEST_F(OvSgSfxLensFlareTest, ABodyOnTheSegmentHidesTheFlareUnlessOcclusionIsOff)
{
    auto* pDef = FlareDefinition(3);
    auto* pFlare = Flare(pDef, Light(OvVector3(0, 0, 10)));
    Occluder(OvVector3(0, 0, 0));
    Draw(pFlare);
    EXPECT_EQ(pFlare->m_bVisible, 0u);
    EXPECT_TRUE(Strips().empty());
    pFlare->bOcclude = 0;
    Draw(pFlare);
    EXPECT_EQ(pFlare->m_bVisible, 1u);
    EXPECT_EQ(Strips().size(), 1u);

    // Against one body: the box beside the segment does not hide it.
    pFlare->bOcclude = 1;
    OvMatrix44 beside;
    beside.SetRow(3, OvVector3(5, 0, 0));
    m_pBox->SetTransform(beside, true);
    pFlare->SetOccluderBody(m_pBox.get());
    pFlare->Update();
    EXPECT_EQ(pFlare->m_bVisible, 1u);
    m_pBox->SetTransform(OvMatrix44(), true);
    pFlare->Update();
    EXPECT_EQ(pFlare->m_bVisible, 0u);
}

TEST_F(OvSgSfxLensFlareTest, WithoutALightParentOrInAnAuxiliaryWindowNothingIsDrawn)
{
    auto* pDef = FlareDefinition(3);
    auto* pPlain = Placed("PlainParent", OvVector3(0, 0, 10));
    Draw(Flare(pDef, pPlain));
    EXPECT_TRUE(Strips().empty());
    m_pWindow->m_uiBaseFlags |= OV_WINDOW_BASE_OFFSCREEN;
    Draw(Flare(pDef, Light(OvVector3(0, 0, 10))));
    m_pWindow->m_uiBaseFlags &= ~OV_WINDOW_BASE_OFFSCREEN;
    EXPECT_TRUE(Strips().empty());
}

// The flare draws without depth test, from a copy: the default material it
// falls back to keeps its depth state for everybody else.
TEST_F(OvSgSfxLensFlareTest, AnUnknownMaterialDrawsACopyOfTheDefaultWithoutDepthAndLeavesTheDefaultAlone)
{
    OvDefMaterialNode* pDefault = m_pMaterials->GetDefaultMaterial();
    ASSERT_NE(pDefault, nullptr);
    pDefault->m_BasicState_m_uiState |= OV_MS_DEPTH | OV_MS_DEPTH_WRITE;
    const uint32_t uiState = pDefault->m_BasicState_m_uiState;
    auto* pDef = FlareDefinition(3);
    pDef->MaterialUid.AssignCString("NoSuchMaterial");
    Draw(Flare(pDef, Light(OvVector3(0, 0, 10))));
    ASSERT_EQ(Strips().size(), 1u);
    auto* pDrawn = dynamic_cast<OvDefMaterialNode*>(Strips()[0].m_pMaterial);
    ASSERT_NE(pDrawn, nullptr);
    EXPECT_NE(pDrawn, pDefault);
    EXPECT_EQ(pDrawn->m_BasicState_m_uiState & (OV_MS_DEPTH | OV_MS_DEPTH_WRITE), 0u);
    EXPECT_EQ(pDefault->m_BasicState_m_uiState, uiState);
    EXPECT_EQ(pDef->m_pMaterial, nullptr) << "looked up again next frame";

    // A named material is found (case ignored) and cached.
    OvDefMaterialNode* pNamed = NamedMaterial("FlareMaterial");
    pDef->MaterialUid.AssignCString("flarematerial");
    EXPECT_EQ(pDef->GetMaterial(), pNamed);
    EXPECT_EQ(pDef->m_pMaterial, pNamed);
}
