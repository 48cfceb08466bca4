// A fountain and a swoosh end to end: a project XML written by the test is
// loaded through the project manager, which makes both (definitions and
// instances through the effects manager's class records) in the picture's
// scene. The fountain builds its own runtime entity and uploads its mesh in the
// scene update; the swoosh samples its blade in the late update of the real
// window-manager frame and draws through the prim manager. The default camera
// looks down +z from the origin over the 64 x 64 picture.
#include <gtest/gtest.h>

#include <string>

#include "OvDefTreeUnlink.h"
#include "OvFxProjectPictureTest.h"
#include "fx/world/OvSgSfxFountain.h"
#include "fx/world/OvSgSfxLensFlare.h"
#include "render/light/OvSgLightNode.h"
#include "fx/world/OvSgSfxSwoosh.h"
#include "render/OvResEntity.h"

namespace
{
const Rgb kBlack{0, 0, 0};
const Rgb kGreen{0, 255, 0};

// A dome of twelve arcs of sixteen points (unsigned words are hexadecimal) in green, one metre below the eye and six ahead; the
// arcs peak about 1.35 up and land 3.1 out at launch height.
std::string FountainEntries()
{
    return "<D-OVSX-OXFT><OvNodeName>FountainDef</OvNodeName><OvDefSfxFountain>"
           "<NumStrips>0c</NumStrips><NumPoints>10</NumPoints><GroundRelaitve>1</GroundRelaitve>"
           "<VelMin>6</VelMin><VelMax>6</VelMax><ElevMin>60</ElevMin><ElevMax>60</ElevMax>"
           "<Col>0 1 0 1</Col><StrMaterialUid>Ov_Material_Debug_3D</StrMaterialUid>"
           "</OvDefSfxFountain></D-OVSX-OXFT>"
           "<I-OVSX-OXFt><OvNodeName>PictureFountain</OvNodeName><OvParent>OSCM-OSCN:PrimPictureScene</OvParent>"
           "<OvSgTransformNode><m_LocalToWorld>1 0 0 0 0 1 0 0 0 0 1 0 0 -1 6 1</m_LocalToWorld></OvSgTransformNode>"
           "<OvDefNodeName>FountainDef</OvDefNodeName></I-OVSX-OXFt>";
}

// A blade one unit long pointing up (the node's Z axis is world +y), in red.
std::string SwooshEntries()
{
    return "<D-OVSX-OXSW><OvNodeName>SwooshDef</OvNodeName><OvDefSfxSwoosh>"
           "<Flags>1</Flags><Length>1</Length><Width>10</Width>"
           "<Start_Colour>1 0 0 1</Start_Colour><End_Colour>1 0 0 1</End_Colour>"
           "</OvDefSfxSwoosh></D-OVSX-OXSW>"
           "<I-OVSX-OXSw><OvNodeName>PictureSwoosh</OvNodeName><OvParent>OSCM-OSCN:PrimPictureScene</OvParent>"
           "<OvSgTransformNode><m_LocalToWorld>1 0 0 0 0 0 -1 0 0 1 0 0 -1 -0.5 5 1</m_LocalToWorld>"
           "</OvSgTransformNode><OvDefNodeName>SwooshDef</OvDefNodeName></I-OVSX-OXSw>";
}
}  // namespace

class OvWorldFxPictureTest : public OvFxProjectPictureTest
{
protected:
    template <class T>
    T* Load(const std::string& entries, const char* pcName)
    {
        LoadProject("<OrvaneKilnProject>" + entries + "</OrvaneKilnProject>", {pcName});
        OvSgNode* pFound = m_pSfx->FindSgNodeByName(pcName);
        OvNodeBase::Release(pFound);   // the scene keeps it
        EXPECT_NE(dynamic_cast<T*>(pFound), nullptr) << pcName;
        return dynamic_cast<T*>(pFound);
    }
};

TEST_F(OvWorldFxPictureTest, ALoadedFountainDrawsItsSheetThroughItsOwnEntity)
{
    auto* pFountain = Load<OvSgSfxFountain>(FountainEntries(), "PictureFountain");
    if (!pFountain)
        return;
    EXPECT_EQ(pFountain->GetParent(), m_pScene);
    // The load resets the scene; the first update traversal rebuilds the strips.
    RunFrames(3);
    ASSERT_NE(pFountain->m_pEntityInstance, nullptr);
    EXPECT_EQ(pFountain->m_pEntityInstance->GetParent(), pFountain);
    ASSERT_NE(pFountain->m_pResource, nullptr);
    EXPECT_GE(pFountain->m_pResource->m_uiUploadCount, 2u);
    const Frame frame = ReadBackBufferTarget();
    // The centre lies inside the dome; the arcs to either side (the first arc
    // is one of them, 1.56 out at its peak) carry the colour too.
    EXPECT_TRUE(NearRgb(frame.At(32, 32), kGreen)) << frame.At(32, 32);
    EXPECT_TRUE(NearRgb(frame.At(44, 32), kGreen)) << frame.At(44, 32);
    EXPECT_TRUE(NearRgb(frame.At(20, 32), kGreen)) << frame.At(20, 32);
    EXPECT_TRUE(NearRgb(frame.At(2, 2), kBlack)) << frame.At(2, 2);
    EXPECT_TRUE(NearRgb(frame.At(61, 61), kBlack)) << frame.At(61, 61);
}

TEST_F(OvWorldFxPictureTest, ASwooshMovedSidewaysLeavesAFadingTrail)
{
    auto* pSwoosh = Load<OvSgSfxSwoosh>(SwooshEntries(), "PictureSwoosh");
    if (!pSwoosh)
        return;
    EXPECT_EQ(pSwoosh->Length, 1.0f);
    for (int i = 0; i <= 10; ++i)
    {
        pSwoosh->GetLocalMatrixForWrite()->SetTranslation(OvVector3(-1.0f + 0.2f * float(i), -0.5f, 5.0f));
        RunFrames(1);
    }
    RunFrames(1);
    EXPECT_GT(pSwoosh->m_uiSampleCount, 10u) << "sampled by the frame's late updates";
    const Frame frame = ReadBackBufferTarget();
    // Across the middle of the trail: red, brighter towards the newest end.
    const Rgb middle = frame.At(32, 32);
    EXPECT_GT(middle.r, 100) << middle;
    EXPECT_LT(middle.g, 40) << middle;
    EXPECT_TRUE(NearRgb(frame.At(32, 4), kBlack)) << frame.At(32, 4);
    EXPECT_TRUE(NearRgb(frame.At(32, 60), kBlack)) << frame.At(32, 60);
}

// A flare of one screen-justified white element under a light straight ahead:
// drawn on the virtual screen over the picture, at the light's place.
TEST_F(OvWorldFxPictureTest, AFlareDrawsItsElementOnTheScreenAtTheLight)
{
    auto* pDef = new OvDefSfxLensFlare;
    pDef->AddRef();
    pDef->MaterialUid.AssignCString("Ov_Material_Debug_3D");
    auto* pElement = new OvDefSfxFlare;
    pElement->AddRef();
    pElement->ScreenJustify = 1;
    pElement->Scale = 100.0f;
    pDef->AddChild(pElement);
    auto* pLight = new OvSgLightNode;
    pLight->AddRef();
    pLight->m_Colour = OvVector4(0.0f, 1.0f, 0.0f, 1.0f);
    OvMatrix44 at;
    at.SetRow(3, OvVector3(0.0f, 0.0f, 8.0f));
    *pLight->GetLocalMatrixForWrite() = at;
    pLight->m_uiBaseFlags &= ~Bnf_ResetPending;
    m_pScene->AddChild(pLight);
    OvSgNode* pFlare = pDef->CreateInstance(0, "PictureFlare", pLight, 1);
    static_cast<OvSgSfxLensFlare*>(pFlare)->bOcclude = 0;
    RunFrames(5);
    const Frame frame = ReadBackBufferTarget();
    DumpFrame(frame, "flare");
    EXPECT_TRUE(NearRgb(frame.At(32, 32), kGreen)) << frame.At(32, 32);
    EXPECT_TRUE(NearRgb(frame.At(2, 2), kBlack)) << frame.At(2, 2);
    pFlare->RemoveFromTree(1, 0);
    OvNodeBase::Release(pFlare);
    pLight->RemoveFromTree(1, 0);
    OvNodeBase::Release(pLight);
    OvUnlinkDefChildren(pDef);
    OvNodeBase::Release(pElement);
    OvNodeBase::Release(pDef);
}
