// An arc cylinder and a ribbon tracer end to end: a project XML written by the
// test is loaded through the project manager, which makes both definitions and
// instances in the picture's scene through the effects manager's class records;
// the cylinder draws in the scene's render traversal and the tracer, moved
// between frames, samples in the update and draws its band through the real
// prim manager. The default camera looks down +z from the origin at 60 degrees,
// so at z = 8 a unit is about 7 pixels of the 64 x 64 picture.
#include <gtest/gtest.h>

#include <string>

#include "OvFxProjectPictureTest.h"
#include "fx/world/OvSgSfxArcCylinderNode.h"
#include "fx/world/OvSgSfxTracer.h"

namespace
{
const Rgb kBlack{0, 0, 0};
const Rgb kCyan{0, 255, 255};
const Rgb kMagenta{255, 0, 255};
constexpr float kTracerY = -3.0f;

std::string CurveProject()
{
    // A 3-unit tube (a 15-unit curve scaled by 0.2) standing on the picture's
    // middle, its radius 4 x 0.2; a tracer below it.
    return "<OrvaneKilnProject>"
           "<D-OVSX-OXSC><OvNodeName>TubeDef</OvNodeName><OvDefSfxArcCylinderNode>"
           "<Colour>0 1 1 1</Colour><Radius>4</Radius><Pinch>0</Pinch>"
           "</OvDefSfxArcCylinderNode></D-OVSX-OXSC>"
           "<I-OVSX-OXSc><OvNodeName>Tube</OvNodeName><OvParent>OSCM-OSCN:PrimPictureScene</OvParent>"
           "<OvSgTransformNode><m_LocalToWorld>0.2 0 0 0 0 0.2 0 0 0 0 0.2 0 0 -1.5 8 1</m_LocalToWorld>"
           "</OvSgTransformNode><OvDefNodeName>TubeDef</OvDefNodeName></I-OVSX-OXSc>"
           "<D-OVSX-OXTR><OvNodeName>TrailDef</OvNodeName><OvDefSfxTracer>"
           "<Col>ffff00ff</Col><m_fThickness>0.4</m_fThickness>"
           "<StrMaterialUid>Ov_Material_Debug_3D</StrMaterialUid></OvDefSfxTracer></D-OVSX-OXTR>"
           "<I-OVSX-OXTr><OvNodeName>Trail</OvNodeName><OvParent>OSCM-OSCN:PrimPictureScene</OvParent>"
           "<OvSgTransformNode><m_LocalToWorld>1 0 0 0 0 1 0 0 0 0 1 0 -3 -3 8 1</m_LocalToWorld>"
           "</OvSgTransformNode><OvDefNodeName>TrailDef</OvDefNodeName></I-OVSX-OXTr>"
           "</OrvaneKilnProject>";
}
}  // namespace

class OvCurveFxPictureTest : public OvFxProjectPictureTest
{
protected:
    void TearDown() override
    {
        if (m_pTubeDef && m_pMaterialChild)
            m_pMaterialChild->RemoveFromTree(0, 0);
        OvFxProjectPictureTest::TearDown();
    }

    template <class T>
    T* Found(const char* pcName)
    {
        OvSgNode* pFound = m_pSfx->FindSgNodeByName(pcName);
        OvNodeBase::Release(pFound);   // the scene keeps it
        return dynamic_cast<T*>(pFound);
    }

    OvDefSfxArcCylinderNode* m_pTubeDef = nullptr;
    OvDefNode* m_pMaterialChild = nullptr;
};

TEST_F(OvCurveFxPictureTest, ALoadedTubeShowsItsColourAndAMovingTracerLeavesABandBehindIt)
{
    LoadProject(CurveProject(), {"Tube", "Trail", "TubeDef", "TrailDef"});
    if (HasFatalFailure())
        return;
    auto* pTube = Found<OvSgSfxArcCylinderNode>("Tube");
    auto* pTrail = Found<OvSgSfxTracer>("Trail");
    ASSERT_NE(pTube, nullptr) << "the instances are made by their class records";
    ASSERT_NE(pTrail, nullptr);
    EXPECT_EQ(pTube->GetParent(), m_pScene);
    m_pTubeDef = pTube->GetCylinderDefinition();
    ASSERT_NE(m_pTubeDef, nullptr);
    EXPECT_EQ(m_pTubeDef->Radius, 4.0f);
    // The debug material, as the tube's material child, draws the vertex colours as they are.
    m_pMaterialChild = dynamic_cast<OvDefNode*>(m_pMaterial);
    ASSERT_NE(m_pMaterialChild, nullptr);
    m_pTubeDef->AddChild(m_pMaterialChild);
    EXPECT_EQ(static_cast<OvNodeBase*>(m_pTubeDef->GetMaterial()), m_pMaterial);

    // The tracer's node crosses the picture from left to right below the tube.
    for (int i = 0; i <= 8; ++i)
    {
        pTrail->GetLocalMatrixForWrite()->SetTranslation(OvVector3(-3.0f + 0.5f * float(i), kTracerY, 8.0f));
        RunFrames(1);
    }
    RunFrames(2);
    const Frame frame = ReadBackBufferTarget();
    // The tube's projected middle, and well to either side of it.
    EXPECT_TRUE(NearRgb(frame.At(32, 32), kCyan)) << frame.At(32, 32);
    EXPECT_TRUE(NearRgb(frame.At(32, 27), kCyan)) << frame.At(32, 27);
    EXPECT_TRUE(NearRgb(frame.At(12, 32), kBlack)) << frame.At(12, 32);
    EXPECT_TRUE(NearRgb(frame.At(52, 32), kBlack)) << frame.At(52, 32);

    // The band runs behind the node (now at x = 1) back along its path to
    // x = -3, and nothing lies ahead of it. The read-back picture shows world +x
    // to the left and +y downwards.
    auto Column = [](float x) { return int32_t(32.0f - 7.0f * x); };
    const int32_t iRow = int32_t(32.0f + 7.0f * kTracerY);
    int32_t iBand = 0;
    for (int32_t iX = 0; iX < kPictureSize; ++iX)
        iBand += NearRgb(frame.At(iX, iRow), kMagenta) ? 1 : 0;
    EXPECT_GE(iBand, 24) << "a band about 4 units long";
    for (float x : {-2.5f, -1.0f, 0.5f})
        EXPECT_TRUE(NearRgb(frame.At(Column(x), iRow), kMagenta)) << x << ": " << frame.At(Column(x), iRow);
    EXPECT_TRUE(NearRgb(frame.At(Column(2.5f), iRow), kBlack)) << frame.At(Column(2.5f), iRow);
    EXPECT_TRUE(NearRgb(frame.At(Column(-1.0f), iRow - 10), kBlack)) << "a band, not a smear";
}
