// A lightning bolt end to end: a project XML written by the test is loaded
// through the project manager, which makes two folder nodes and the bolt (its
// definition and instance through the effects manager's class records) in the
// picture's scene; the bolt finds its ends by name, strikes in the scene's
// update and draws its strip through the real prim manager while the window
// renders. The default camera looks down +z from the origin, so a bolt from
// (-2, 0, 8) to (2, 0, 8) crosses the middle of the 64 x 64 picture.
#include <gtest/gtest.h>

#include <string>

#include "OvFxProjectPictureFixture.h"
#include "fx/world/OvSgSfxLightningNode.h"

namespace
{
const Rgb kBlack{0, 0, 0};
const Rgb kGreen{0, 255, 0};

std::string EndEntries(const char* pcName, float fX)
{
    return std::string("<I-OFLM-OFLS><OvNodeName>") + pcName +
           "</OvNodeName><OvParent>OSCM-OSCN:PrimPictureScene</OvParent>"
           "<OvSgTransformNode><m_LocalToWorld>1 0 0 0 0 1 0 0 0 0 1 0 " +
           std::to_string(fX) + " 0 8 1</m_LocalToWorld></OvSgTransformNode>"
           "<OvDefNodeName>BoltEndDef</OvDefNodeName></I-OFLM-OFLS>";
}

std::string BoltProject()
{
    return "<OrvaneKilnProject>"
           "<D-OFLM-OFLD><OvNodeName>BoltEndDef</OvNodeName></D-OFLM-OFLD>" +
           EndEntries("BoltStart", -2.0f) + EndEntries("BoltEnd", 2.0f) +
           "<D-OVSX-OXLS><OvNodeName>BoltDef</OvNodeName><OvDefSfxLightningNode>"
           "<StrikeLength>0</StrikeLength><Jitter>0</Jitter><Drift>0</Drift><Thickness>1</Thickness>"
           "<StartColour>0 1 0 1</StartColour><EndColour>0 1 0 1</EndColour>"
           "</OvDefSfxLightningNode></D-OVSX-OXLS>"
           "<I-OVSX-OXLs><OvNodeName>Bolt</OvNodeName><OvParent>OSCM-OSCN:PrimPictureScene</OvParent>"
           "<OvSgSfxLightningNode><StartNode>BoltStart</StartNode><EndNode>BoltEnd</EndNode>"
           "</OvSgSfxLightningNode><OvDefNodeName>BoltDef</OvDefNodeName></I-OVSX-OXLs>"
           "</OrvaneKilnProject>";
}
}  // namespace

class OvLightningPictureTest : public OvFxProjectPictureTest
{
protected:
    void TearDown() override
    {
        RemoveNodes({"Bolt", "BoltStart", "BoltEnd"});
        OvFxProjectPictureTest::TearDown();
    }

    void LoadBolt()
    {
        LoadProject("bolt.zov", BoltProject());
        if (HasFatalFailure())
            return;
        OvSgNode* pFound = m_pSfx->FindSgNodeByName("Bolt");
        m_pBolt = dynamic_cast<OvSgSfxLightningNode*>(pFound);
        OvNodeBase::Release(pFound);   // the scene keeps it
        ASSERT_NE(m_pBolt, nullptr) << "the instance is made by its class record";
        EXPECT_EQ(m_pBolt->GetParent(), m_pScene);
        ASSERT_NE(m_pBolt->StartNode, nullptr);
        EXPECT_STREQ(m_pBolt->StartNode->GetName(), "BoltStart");
        ASSERT_NE(m_pBolt->EndNode, nullptr);
        OvDefSfxLightningNode* pDef = m_pBolt->GetLightningDefinition();
        ASSERT_NE(pDef, nullptr);
        EXPECT_EQ(pDef->Thickness, 1.0f);
        EXPECT_EQ(pDef->StartColour[0], 0.0f);
        // The debug material draws the vertex colours as they are.
        OvSetCountedLink(pDef->m_pMaterial, static_cast<OvDefMaterialNode*>(m_pMaterial));
    }

    OvSgSfxLightningNode* m_pBolt = nullptr;
};

TEST_F(OvLightningPictureTest, ALoadedBoltDrawsItsColourBetweenItsEndsAndHoldsStillWhilePaused)
{
    LoadBolt();
    if (HasFatalFailure())
        return;
    RunFrames(3);
    EXPECT_EQ(m_pBolt->m_bActive, 1u);
    ASSERT_EQ(m_pBolt->m_Strand.GetPointCount(), 28u);
    EXPECT_NEAR(m_pBolt->m_Strand.m_Points.front().x, -2.0f, 1e-4f);
    EXPECT_NEAR(m_pBolt->m_Strand.m_Points.back().x, 2.0f, 1e-4f);
    const Frame frame = ReadBackBufferTarget();
    // The midpoint of the projected ends, and a point well above the band.
    EXPECT_TRUE(NearRgb(frame.At(32, 32), kGreen)) << frame.At(32, 32);
    EXPECT_TRUE(NearRgb(frame.At(40, 30), kGreen)) << frame.At(40, 30);
    EXPECT_TRUE(NearRgb(frame.At(32, 2), kBlack)) << frame.At(32, 2);

    // Paused on a frame without a strike: no update runs and the picture stays.
    m_pClock->m_bPaused = 1;
    m_pClock->m_iStepFrames = 0;
    const float fTimer = m_pBolt->m_fStrikeTimer;
    RunFrames(2);
    EXPECT_EQ(m_pBolt->m_fStrikeTimer, fTimer);
    const Frame paused = ReadBackBufferTarget();
    for (int32_t iY = 0; iY < kPictureSize; iY += 4)
        for (int32_t iX = 0; iX < kPictureSize; iX += 4)
            EXPECT_TRUE(NearRgb(paused.At(iX, iY), frame.At(iX, iY))) << iX << ", " << iY;
}
