// The arc cylinder: its rings along the fixed curve, the pinch, the colour
// through the render node's modifiers, the transform it draws under and the
// material it takes from its first child definition.
#include <gtest/gtest.h>

#include <cmath>

#include "OvCurveFxTestFixture.h"
#include "fx/world/OvSgSfxArcCylinderNode.h"
#include "render/gl/OvDefMaterialNode.h"

using namespace lightningtest;
using namespace curvetest;

// Builds arc cylinder nodes and compares the recorded strips with the rings they come from. Update
// lays 20 curve points and a ring of 8 vertices around each; m_Rows keeps them row by row, so ring
// i of row j is at j * 20 + i. Drawing joins neighbouring rows into 8 strips in the node's own
// space and leaves the placing to the transform. FrameStrips runs a frame and returns what was
// drawn, so definition and node are set up before it is called.
class OvSgSfxArcCylinderNodeTest : public OvCurveFxTest
{
protected:
    // The signed radius of ring i: the offset of its row-0 vertex along N2.
    static float RingRadius(const OvSgSfxArcCylinderNode* pTube, uint32_t i, const OvVector3& N2)
    {
        // Row 0 fills the first 20 entries, so i alone finds its vertex. The dot product keeps the
        // sign that a length would lose, which is how a mirrored ring shows.
        return (pTube->m_Rows[i] - pTube->m_Curve[i]).Dot(N2);
    }
};

TEST_F(OvSgSfxArcCylinderNodeTest, DefaultsDrawEightStripsOfASpindleFifteenUnitsTall)
{
    auto* pDef = Definition<OvDefSfxArcCylinderNode>();
    auto* pTube = Instance<OvSgSfxArcCylinderNode>(pDef, "Tube");
    ASSERT_NE(pTube, nullptr);
    const std::vector<Strip> strips = FrameStrips(pTube);
    ASSERT_EQ(strips.size(), 8u);
    uint32_t uiVertices = 0;
    for (uint32_t j = 0; j < 8; ++j)
    {
        const Strip& s = strips[j];
        EXPECT_EQ(s.m_uiKind, OV_PRIM_TRIANGLE_STRIP);
        EXPECT_EQ(s.m_uiList, 3u);
        EXPECT_EQ(s.m_uiPrimitives, 38u);
        uiVertices += s.m_uiVertices;
        for (uint32_t k = 0; k < 20; ++k)
        {
            EXPECT_TRUE(Near(s.m_Positions[2 * k], pTube->m_Rows[j * 20 + k]));
            // The modulo closes the tube: the far side of strip 7 is row 0 again.
            EXPECT_TRUE(Near(s.m_Positions[2 * k + 1], pTube->m_Rows[((j + 1) % 8) * 20 + k]));
            EXPECT_FLOAT_EQ(s.m_Uvs[4 * k], 0.125f * float(j));
            // At the seam u goes on to 1 instead of back to 0, so the texture does not run
            // backwards across the last strip.
            EXPECT_FLOAT_EQ(s.m_Uvs[4 * k + 2], 0.125f * float(j + 1));
            // v is the vertex index over the last index, so the final pair has 38 / 39 and not 1.
            EXPECT_NEAR(s.m_Uvs[4 * k + 1], float(2 * k) / 39.0f, 1e-6f);
            EXPECT_EQ(s.m_Colours[2 * k], 0xFFFFFFFFu);
        }
    }
    EXPECT_EQ(uiVertices, 320u);
    // An unrotated node: N1 = (0, 0, -1), N2 = (-1, 0, 0).
    const OvVector3 N2(-1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(Near(pTube->m_Curve[0], OvVector3()));
    EXPECT_TRUE(Near(pTube->m_Curve[19], OvVector3(0.0f, 15.0f, 0.0f)));
    EXPECT_NEAR(RingRadius(pTube, 0, N2), 1.0f, 1e-5f);
    EXPECT_NEAR(RingRadius(pTube, 19, N2), 1.0f, 1e-5f);
    // 1 - sin(9 pi / 19) = 0.0034. With 20 rings none falls exactly in the middle, so rings 9 and
    // 10 share the narrowest radius and the tube does not quite close.
    EXPECT_NEAR(RingRadius(pTube, 9, N2), 0.0034f, 1e-4f);
    EXPECT_NEAR(RingRadius(pTube, 10, N2), 0.0034f, 1e-4f);
    // Row 2 lies along N1 and the diagonal rows at 0.708 r on both axes.
    EXPECT_TRUE(Near(pTube->m_Rows[2 * 20] - pTube->m_Curve[0], OvVector3(0.0f, 0.0f, -1.0f)));
    EXPECT_TRUE(Near(pTube->m_Rows[1 * 20] - pTube->m_Curve[0], OvVector3(-0.708f, 0.0f, -0.708f)));
}

TEST_F(OvSgSfxArcCylinderNodeTest, PinchNarrowsWidensOrMirrorsTheMiddleRings)
{
    struct Case
    {
        float m_fPinch;
        float m_fMiddle;   // signed radius of ring 9
    };
    const float fSin = std::sin(3.1415927f * 9.0f / 19.0f);
    // Ring i has radius 1 - pinch x sin(pi i / 19), and the sine is about 0.9966 for ring 9. A
    // pinch of 2 gives about -0.993, a ring turned through the axis to the other side.
    const Case aCases[] = {{0.0f, 1.0f}, {-1.0f, 1.0f + fSin}, {2.0f, 1.0f - 2.0f * fSin}, {0.5f, 1.0f - 0.5f * fSin}};
    const OvVector3 N2(-1.0f, 0.0f, 0.0f);
    for (const Case& c : aCases)
    {
        auto* pDef = Definition<OvDefSfxArcCylinderNode>();
        pDef->Pinch = c.m_fPinch;
        pDef->Radius = 1.0f;
        auto* pTube = Instance<OvSgSfxArcCylinderNode>(pDef, "Tube");
        pTube->Update();
        EXPECT_NEAR(RingRadius(pTube, 9, N2), c.m_fMiddle, 1e-4f) << c.m_fPinch;
        EXPECT_NEAR(RingRadius(pTube, 0, N2), 1.0f, 1e-4f) << c.m_fPinch;
        // The pinch is part of the loop condition, so the body runs just for the unpinched case,
        // where the tube is a plain cylinder.
        for (uint32_t i = 0; i < 20 && c.m_fPinch == 0.0f; ++i)
            EXPECT_NEAR(RingRadius(pTube, i, N2), 1.0f, 1e-4f) << i;
    }
    // A node whose x axis lies along the curve: the rings collapse, quietly.
    auto* pDef = Definition<OvDefSfxArcCylinderNode>();
    auto* pTube = Instance<OvSgSfxArcCylinderNode>(pDef, "Tube");
    OvMatrix44 m;
    // The ring axes are derived from the node's x axis and the curve's direction; with the two
    // parallel the cross product is zero and no offset remains.
    m.SetRow(0, OvVector3(0.0f, 1.0f, 0.0f));
    m.SetRow(1, OvVector3(-1.0f, 0.0f, 0.0f));
    SetWorldMatrix(pTube, m);
    ASSERT_EQ(FrameStrips(pTube).size(), 8u);
    // Ring 3 would otherwise have a radius of about 0.52, so its collapse cannot come from the
    // pinch.
    for (uint32_t j = 0; j < 8; ++j)
        EXPECT_TRUE(Near(pTube->m_Rows[j * 20 + 3], pTube->m_Curve[3])) << j;
}

TEST_F(OvSgSfxArcCylinderNodeTest, TheColourModifiersTintTheTubeAndItDrawsUnderTheNodesMatrix)
{
    auto* pDef = Definition<OvDefSfxArcCylinderNode>();
    auto* pTube = Instance<OvSgSfxArcCylinderNode>(pDef, "Tube");
    pTube->m_State.m_Colours.ColourMul = OvVector4(0.5f, 0.5f, 0.5f, 1.0f);
    OvMatrix44 placed;
    // The x scale shows that the full matrix is passed on, not just the position.
    placed.m[0][0] = 0.2f;
    placed.SetTranslation(OvVector3(3.0f, -1.0f, 4.0f));
    SetWorldMatrix(pTube, placed);
    const std::vector<Strip> strips = FrameStrips(pTube);
    ASSERT_EQ(strips.size(), 8u);
    EXPECT_EQ(strips[0].m_Colours[0], 0xFF7F7F7Fu);
    ASSERT_EQ(m_pTransformRecorder->m_Transforms.size(), 8u);
    for (const OvMatrix44& rTransform : m_pTransformRecorder->m_Transforms)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(rTransform.m[r][c], placed.m[r][c]);
    // The transform is back to identity after drawing, so what is drawn next does not inherit the
    // tube's placing.
    const OvMatrix44 identity;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m_pPrims->GetTransform()->m[r][c], identity.m[r][c]);

    // Channels saturate: an added colour past 1 and a negative one.
    pTube->m_State.m_Colours.ColourAdd = OvVector4(1.0f, -2.0f, 0.0f, 0.0f);
    // Multiplied first, then added: red 0.5 + 1 is cut to FF, green 0.5 - 2 to 00, and blue stays
    // at 7F.
    EXPECT_EQ(pTube->ColourWord(), 0xFFFF007Fu);
}

TEST_F(OvSgSfxArcCylinderNodeTest, OnlyAMaterialChildIsDrawnWithOtherwiseTheDefaultMaterial)
{
    auto* pDef = Definition<OvDefSfxArcCylinderNode>();
    auto* pTube = Instance<OvSgSfxArcCylinderNode>(pDef, "Tube");
    OvDefMaterialNode* pDefault = m_pMaterials->GetDefaultMaterial();
    EXPECT_EQ(FrameStrips(pTube)[0].m_pMaterial, pDefault);

    // A child of another class is not a material: the default is drawn with.
    auto* pOther = Definition<OvDefSfxArcCylinderNode>();
    // The child goes on the definition after the instance was made, so the material has to be
    // looked up at drawing and not at creation.
    pDef->AddChild(pOther);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(FrameStrips(pTube)[0].m_pMaterial, pDefault);
    // Taken out again so that the material added next is the first child.
    pOther->RemoveFromTree(0, 0);

    OvDefMaterialNode* pChild = NamedMaterial("TubeMaterial");
    pDef->AddChild(pChild);
    EXPECT_EQ(FrameStrips(pTube)[0].m_pMaterial, pChild);
    pChild->RemoveFromTree(0, 0);
}
