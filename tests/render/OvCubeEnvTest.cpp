/*
 * Checks a node that renders its surroundings into the six faces of a cube texture. A definition,
 * built from a header or a packed chunk, supplies the mode, rate and resource; its instance finds
 * the cube texture through the resource's material and owns a window and a camera for each face.
 * Update and Render then decide whether the face windows are submitted to the current window, and
 * the tests count those submissions. The current window, the active camera and the material stage
 * access are shared state, which the tests set before rendering and put back afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/OvTestTextureCreate.h"
#include "core/OvMemoryFile.h"
#include "render/OvAreaTestFixture.h"
#include "render/OvBlitManager.h"
#include "render/OvDefCubeEnvNode.h"
#include "render/OvSgCubeEnvNode.h"
#include "runtime/OvDefImage.h"
#include "runtime/OvTextureCreateInterface.h"
#include "tools/pack/OvPackAreaHeaders.h"
#include "world/OvSgCameraNode.h"

namespace
{
// Records the overlay's world text.
class TextApplication : public OvTestApplication
{
public:
    // A new call overwrites the previous one, so a test has to read the fields before the next
    // text is drawn.
    void DrawWorldText(uint32_t uiColour, const OvVector3& position, const char* pcText, float fScale) override
    {
        m_uiColour = uiColour;
        m_Position = position;
        m_Text = pcText;
        m_fScale = fScale;
    }
    uint32_t m_uiColour = 0;
    OvVector3 m_Position;
    std::string m_Text;
    float m_fScale = 0.0f;
};
}  // namespace

// The helpers build on one another: MakeCubeDefinition makes the definition, MakeCube an instance
// of it, and RunFrames drives that instance and reports when it rendered.
class CubeEnvTest : public OvAreaTest
{
protected:
    void SetUp() override
    {
        // The base goes first, since the application and the window helper used below are
        // inherited from it.
        OvAreaTest::SetUp();
        m_CubeMaterial.m_uiExtFlags |= Bnf_Static;
        m_CubeTexture.m_uiExtFlags |= Bnf_Static;
        m_CubeTexture.SetName("CubeTexture");
        // This has to be in place before a cube is made, because the cube already has its texture
        // when MakeCube returns.
        OvSetMaterialStageAccess(&m_Stages);
        m_pCurrent = UseStandInWindow();
        // At a sixtieth of a second per frame, 15 frames make a quarter of a second, which the
        // rate test counts on.
        m_App.m_fFrameTime = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        // The registered pointer leads to a member of this fixture, so it is withdrawn while that
        // member still exists.
        OvSetMaterialStageAccess(nullptr);
        OvAreaTest::TearDown();
    }

    // A registered cube map definition with a resource whose second section's
    // second packet carries the cube material.
    OvDefCubeEnvNode* MakeCubeDefinition(uint32_t uiModeWord, bool bResource = true)
    {
        OvDefCubeEnvHeader header;
        header.SetNameText("Mirror");
        header.m_uiBaseFlags = Bnf_BaseDefault;   // instances take Enabled and the render bits from it
        // The low three bits hold the update mode and the rate starts at bit 3, so 3 | (4 << 3),
        // which is 35, means mode 3 at rate 4.
        header.m_uiModeWord = uiModeWord;
        auto* pDef = static_cast<OvDefCubeEnvNode*>(header.CreateDefNode());
        // The header is a local and ends with this function, so the definition must not go on
        // pointing to it.
        pDef->SetChunkHeader(nullptr);
        pDef->AddRef();
        Keep(pDef);
        if (bResource)
        {
            auto* pResource = new OvResEntity;
            // The search for the cube material has to pass an empty first section and a null
            // packet before it reaches packet 1 of section 1. The last section holds a different
            // material, for which the stage access gives no texture.
            FillSections(*pResource, {{OvVector3(), OvVector3(1, 1, 1), 1, -1, 0, {}},
                                      {OvVector3(), OvVector3(1, 1, 1), -1, -1, 0, {nullptr, &m_CubeMaterial}},
                                      {OvVector3(), OvVector3(1, 1, 1), -1, -1, 0, {&m_Stone}}});
            pDef->SetAssociatedNode(pResource);
        }
        return pDef;
    }

    OvSgCubeEnvNode* MakeCube(OvDefCubeEnvNode* pDef)
    {
        auto* pCube = dynamic_cast<OvSgCubeEnvNode*>(pDef->CreateInstance(0, nullptr, nullptr, 0));
        m_Areas.push_back(pCube);
        // The pending reset is dropped so that the renders counted later come from the
        // construction or from a Reset that the test calls itself.
        pCube->m_uiBaseFlags &= ~Bnf_ResetPending;
        return pCube;
    }

    // Update then Render for n frames; the frames in which the faces were submitted.
    std::vector<int> RunFrames(OvSgCubeEnvNode* pCube, int iFrames)
    {
        std::vector<int> rendered;
        for (int i = 0; i < iFrames; ++i)
        {
            // The window's list is not emptied between frames, so the difference counts, not the
            // total. Two rendering frames take it from 0 to 6 and then to 12, and both are
            // reported.
            const uint32_t uiBefore = m_pCurrent->GetSubmittedNodeCount(0);
            pCube->Update();
            pCube->Render();
            const uint32_t uiAfter = m_pCurrent->GetSubmittedNodeCount(0);
            if (uiAfter != uiBefore)
            {
                // The faces go in together: a frame submits all six or none.
                EXPECT_EQ(uiAfter - uiBefore, OV_CUBE_FACE_COUNT);
                rendered.push_back(i);
            }
        }
        return rendered;
    }

    OvTestTextureCreate m_Textures;
    OvNodeBase m_CubeMaterial;
    OvNodeBase m_CubeTexture;
    // The cube material's stage 0 holds the cube texture.
    class CubeStages : public OvMaterialStageAccess
    {
    public:
        // The fixture is still under construction when it passes itself in, so the pointer is
        // merely stored here and followed later.
        explicit CubeStages(CubeEnvTest* pTest) : m_pTest(pTest) {}
        OvNodeBase* GetStageTexture(OvNodeBase* pMaterial, uint32_t uiStage) const override
        {
            // Any other material, and any stage but 0, has no texture.
            return pMaterial == &m_pTest->m_CubeMaterial && uiStage == 0 ? &m_pTest->m_CubeTexture : nullptr;
        }
        CubeEnvTest* m_pTest;
    } m_Stages{this};
    // The window that receives the face windows; RunFrames reads its submitted nodes.
    OvBuiltInAreaWindow* m_pCurrent = nullptr;
};

TEST_F(CubeEnvTest, APackedChunkGivesADefinitionWithTheChunksFields)
{
    OvDefCubeEnvHeaderRecord record = OvPackDefaultCubeEnvHeaderRecord();
    record.m_uiTransformFlags = OV_DTF_INHERIT_TRANSFORM;
    record.m_iAnimatorChannel = 2;
    // Element 12 of the flat matrix is row 3, column 0 (12 = 3 * 4 + 0), the x translation, and is
    // read back as m[3][0] below.
    record.m_afLocalMatrix[12] = 7.0f;
    record.m_afCameraValues[3] = 500.0f;
    record.m_iLodIndex = 1;
    // The flat fog array maps onto named fields: element 1 comes back as FogFar and element 7 as
    // the alpha of FogColour.
    record.m_afFog[1] = 30.0f;
    record.m_afFog[7] = 0.5f;
    record.m_uiModeWord = 3u | (4u << 3);
    record.m_Scatter.m_fRaylieghHeight = 6.0f;
    record.m_Scatter.m_afMieScatter[1] = 2.0f;
    OvImageWriter writer;
    writer.AddHeader(OvPackCubeEnvHeader("Mirror", record));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.Write(bytes)) << writer.GetError();
    // The string serves as a byte container; building it from iterators keeps zero bytes, at which
    // a C string would end.
    OvMemoryFile file(std::string(bytes.begin(), bytes.end()));
    OvDefImage image(nullptr);
    image.SetQuiet(true);
    ASSERT_EQ(image.ReadFrom(&file, "Levels/Mirror.Epc", "Mirror"), OvImageReadState::Ready) << image.GetMessage();

    OvDefCubeEnvHeader header;
    OvImageCheck check("Levels/Mirror.Epc");
    // The functions all fill the same header, so each has to succeed before a definition is made
    // from it.
    for (OvImageRecordFunction pfn : OvGetImageRecordFunctions(&OvDefCubeEnvHeader::s_Rtti))
        ASSERT_TRUE(pfn(&header, image.GetRootBlock(), image.GetChunk(0).m_uiOffset, check));
    // The name comes from the image's chunk entry, not from the record, and has to be set before
    // CreateDefNode for the definition to carry it.
    header.SetNameText(image.GetChunk(0).m_pcName);
    auto* pDef = dynamic_cast<OvDefCubeEnvNode*>(header.CreateDefNode());
    ASSERT_NE(pDef, nullptr);
    Keep(pDef)->AddRef();
    pDef->SetChunkHeader(nullptr);
    EXPECT_STREQ(pDef->GetName(), "Mirror");
    // Nothing here adds the definition to the entity system by hand; creating it from the header
    // is enough.
    EXPECT_EQ(m_pEntities->GetFirstDefNode(), pDef);
    EXPECT_EQ(pDef->m_uiOvDefTransformFlags, OV_DTF_INHERIT_TRANSFORM);
    EXPECT_EQ(pDef->m_iAnimatorControlChannelIndex, 2);
    EXPECT_FLOAT_EQ(pDef->m_LocalToWorld.m[3][0], 7.0f);
    // The test left this camera value alone, so 90 is what the default record packs.
    EXPECT_FLOAT_EQ(pDef->m_afCameraValues[0], 90.0f);
    EXPECT_FLOAT_EQ(pDef->m_afCameraValues[3], 500.0f);
    EXPECT_EQ(pDef->m_Lod.m_iIndex, 1);
    EXPECT_FLOAT_EQ(pDef->m_Fog.FogFar, 30.0f);
    EXPECT_FLOAT_EQ(pDef->m_Fog.FogColour.a, 0.5f);
    EXPECT_EQ(pDef->GetUpdateMode(), 3u);
    EXPECT_EQ(pDef->GetRate(), 4u);
    EXPECT_NE(pDef->m_uiExtFlags & OV_CUBE_ENV_DEF_EXT, 0u);

    OvSgCubeEnvNode* pCube = MakeCube(pDef);
    // The current and the next mode both start from the definition.
    EXPECT_EQ(pCube->m_uiUpdateMode, 3u);
    EXPECT_EQ(pCube->m_uiNextMode, 3u);
    EXPECT_FLOAT_EQ(pCube->m_State.m_Scatter.RaylieghHeight, 6.0f);
    EXPECT_FLOAT_EQ(pCube->m_State.m_Scatter.MieScatter.y, 2.0f);
    EXPECT_NE(pCube->m_uiExtFlags & Bnf_CustomRenderVisit, 0u);
}

TEST_F(CubeEnvTest, SixFaceWindowsAndCamerasAreSetUpForCubeRendering)
{
    OvSgCubeEnvNode* pCube = MakeCube(MakeCubeDefinition(2));
    EXPECT_EQ(pCube->m_pCubeTexture, &m_CubeTexture) << "stage 0 of the first section material found";
    for (uint32_t i = 0; i < OV_CUBE_FACE_COUNT; ++i)
    {
        auto* pWindow = dynamic_cast<OvBuiltInAreaWindow*>(pCube->GetFaceWindow(i));
        OvSgCameraNode* pCamera = pCube->GetFaceCamera(i);
        ASSERT_NE(pWindow, nullptr);
        ASSERT_NE(pCamera, nullptr);
        EXPECT_STREQ(pWindow->GetName(), "OvSgCubeEnvNode");
        EXPECT_STREQ(pCamera->GetName(), "OvSgCubeEnvNode");
        EXPECT_EQ(pWindow->m_iFaceIndex, int32_t(i));
        // Comparing with the whole mask demands both bits; a test against zero would pass with one
        // of them.
        EXPECT_EQ(pWindow->m_uiBaseFlags & 0x20100u, 0x20100u);
        EXPECT_EQ(pCamera->m_uiBaseFlags & 0x20100u, 0x20100u);
        // 0x80 | 0x200 is 0x280, so both flags must be set, while the next check wants five others
        // clear.
        EXPECT_EQ(pWindow->m_uiFlags & (0x80u | 0x200u), 0x280u) << "ReflectorRender and CubeEnvRender";
        EXPECT_EQ(pWindow->m_uiFlags & (0x100u | 0x400u | 0x10u | 0x20u | 0x1u), 0u);
        EXPECT_EQ(pWindow->m_pActiveCamera, pCamera);
        // The camera is assigned as the active one, but it does not become the current one through
        // setup alone.
        EXPECT_EQ(pWindow->m_pCurrentCamera, nullptr);
        EXPECT_EQ(pWindow->m_pOwner, pCube);
        // Six square views of 90 degrees along the axes meet at their edges and cover every
        // direction without a gap.
        EXPECT_FLOAT_EQ(pCamera->VertFov, 90.0f);
        EXPECT_FLOAT_EQ(pCamera->HorizFov, 90.0f);
        EXPECT_FLOAT_EQ(pCamera->NearZ, 0.01f);
        EXPECT_EQ(pCamera->GetCurrentArea(), nullptr);
    }
}

TEST_F(CubeEnvTest, WithoutADefinitionOrResourceThereIsNoCubeTexture)
{
    OvSgCubeEnvNode* pCube = MakeCube(MakeCubeDefinition(2, false));
    EXPECT_EQ(pCube->m_pCubeTexture, nullptr);
    EXPECT_EQ(pCube->CreateRuntimeData(), 0);
    // This cube has no definition at all, whereas the one above has a definition without a
    // resource. Both fail with 0.
    auto* pLoose = Keep(new OvSgCubeEnvNode);
    pLoose->AddRef();
    EXPECT_EQ(pLoose->CreateRuntimeData(), 0);
    EXPECT_NE(pLoose->GetFaceWindow(5), nullptr) << "the faces exist all the same";
    // Mode 2 renders whenever the texture is in use, so with use reported, the missing texture is
    // what keeps the faces from being submitted.
    m_Textures.m_bUsedRecently = 1;
    EXPECT_TRUE(RunFrames(pCube, 3).empty());
    pLoose->DeleteRuntimeData();
    EXPECT_EQ(pLoose->GetFaceWindow(0), nullptr);
}

TEST_F(CubeEnvTest, TheUpdateModeDecidesInWhichFramesTheFacesRender)
{
    // m_bUsed is what the texture interface reports about recent use, and m_Frames lists the
    // frames, counted from 0, in which the faces are expected.
    struct Case
    {
        const char* m_pcName;
        uint32_t m_uiModeWord;
        int m_bUsed;
        std::vector<int> m_Frames;
    };
    // Use matters differently by mode: mode 1 renders its one time even when the texture is
    // unused, while mode 2 renders in all ten frames or in none, depending on use.
    const Case cases[] = {
        {"mode 0 never", 0, 1, {}},
        {"mode 1 once, even unused", 1, 0, {0}},
        {"mode 1 once", 1, 1, {0}},
        {"mode 2 every used frame", 2, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"mode 2 waits for use", 2, 0, {}},
        {"mode 4 once per reset", 4, 1, {0}},
        {"mode 5 only the construction request", 5, 1, {0}},
    };
    for (const Case& c : cases)
    {
        m_Textures.m_bUsedRecently = c.m_bUsed;
        OvSgCubeEnvNode* pCube = MakeCube(MakeCubeDefinition(c.m_uiModeWord));
        EXPECT_EQ(RunFrames(pCube, 10), c.m_Frames) << c.m_pcName;
        pCube->Reset(nullptr);
        pCube->m_uiBaseFlags &= ~Bnf_ResetPending;
        const std::vector<int> again = RunFrames(pCube, 3);
        // The expectation follows from the first run. No frames before means none now, several
        // means all three, and exactly one means one more: mode 2 goes from ten to three, mode 4
        // from one to one.
        EXPECT_EQ(again.size(), c.m_Frames.empty() ? 0u : c.m_Frames.size() > 1 ? 3u : 1u)
            << c.m_pcName << ": after a reset";
    }
}

TEST_F(CubeEnvTest, ModeThreeRendersAtItsRate)
{
    m_Textures.m_bUsedRecently = 1;
    // Rate 4 means four renders a second, one in 15 frames. 120 frames are two seconds, which
    // gives 8 renders.
    OvSgCubeEnvNode* pCube = MakeCube(MakeCubeDefinition(3u | (4u << 3)));
    const std::vector<int> frames = RunFrames(pCube, 120);
    ASSERT_EQ(frames.size(), 8u) << "about every 0.25 s over two seconds";
    // Frame times are summed as floats, so the quarter second may be reached one frame early or
    // late.
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_NEAR(frames[i] - frames[i - 1], 15, 1);

    // A rate of 0 gives no interval to wait for, so only the first request renders, although 30
    // frames last half a second.
    OvSgCubeEnvNode* pStill = MakeCube(MakeCubeDefinition(3u));
    EXPECT_EQ(RunFrames(pStill, 30).size(), 1u) << "a rate of 0 renders once";
}

TEST_F(CubeEnvTest, FacesAimFromThePositionWithTheActiveCamerasFarPlane)
{
    m_Textures.m_bUsedRecently = 1;
    auto* pActive = Keep(new OvSgCameraNode);
    pActive->AddRef();
    pActive->FarZ = 345.0f;
    m_pCameras->SetActiveCamera(pActive);
    OvSgCubeEnvNode* pCube = MakeCube(MakeCubeDefinition(2));
    // The position has to be set before Render, which aims the face cameras from it.
    pCube->WorldMatrix().SetTranslation(OvVector3(3, 4, 5));
    m_pCurrent->m_uiClearColour = 0x11223344u;
    m_pCurrent->m_afClearColour[2] = 0.5f;
    // No Update comes first: a newly made cube already carries a render request.
    pCube->Render();
    for (uint32_t i = 0; i < OV_CUBE_FACE_COUNT; ++i)
    {
        OvSgCameraNode* pCamera = pCube->GetFaceCamera(i);
        const OvMatrix44& m = pCamera->m_LocalToWorld;
        const OvCubeFace& face = kOvCubeFaces[i];
        // A few elements of each axis row are compared with the face table, enough to tell the
        // directions apart.
        EXPECT_EQ(m.GetRow(0).x, face.m_X.x) << i;
        EXPECT_EQ(m.GetRow(1).z, face.m_Y.z) << i;
        EXPECT_EQ(m.GetRow(2).x, face.m_Z.x) << i;
        EXPECT_EQ(m.GetRow(2).y, face.m_Z.y) << i;
        EXPECT_FLOAT_EQ(m.m[3][0], 3.0f);
        EXPECT_FLOAT_EQ(m.m[3][2], 5.0f);
        EXPECT_FLOAT_EQ(m.m[3][3], 1.0f);
        EXPECT_FLOAT_EQ(pCamera->FarZ, 345.0f);
        EXPECT_FLOAT_EQ(pCamera->WorldMatrix().m[3][1], 4.0f) << "the world matrix is updated";
        auto* pWindow = dynamic_cast<OvBuiltInAreaWindow*>(pCube->GetFaceWindow(i));
        // The six windows share one target texture; the face index set at construction says which
        // side a window draws.
        EXPECT_EQ(pWindow->m_pRenderTarget, &m_CubeTexture);
        EXPECT_EQ(pWindow->m_uiClearColour, 0x11223344u);
        EXPECT_FLOAT_EQ(pWindow->m_afClearColour[2], 0.5f);
        EXPECT_EQ(pWindow->m_pSceneRoots, &m_pCurrent->m_OwnScenes) << "without an own scene: the window's";
        // Faces are submitted in index order.
        EXPECT_EQ(m_pCurrent->GetSubmittedNode(0, i), pWindow);
    }
    // The active camera belongs to this test, so the manager lets go of it before teardown.
    m_pCameras->SetActiveCamera(nullptr);
}

TEST_F(CubeEnvTest, AnOwnSceneIsAllTheFacesRender)
{
    m_Textures.m_bUsedRecently = 1;
    OvSgCubeEnvNode* pCube = MakeCube(MakeCubeDefinition(2));
    // The scene's slot is returned by address. The first call creates the scene and enters it in
    // the render list; the second returns the same slot and leaves the count at 1.
    OvNodeBase** ppScene = pCube->GetOwnScene();
    ASSERT_NE(*ppScene, nullptr);
    EXPECT_EQ(pCube->GetOwnScene(), ppScene) << "made once";
    EXPECT_EQ(pCube->m_OwnRenderList.GetCount(), 1u);
    pCube->Render();
    auto* pWindow = dynamic_cast<OvBuiltInAreaWindow*>(pCube->GetFaceWindow(3));
    ASSERT_NE(pWindow->m_pSceneRoots, nullptr);
    // The cube's list replaces the current window's scenes and is not added to them.
    EXPECT_EQ(pWindow->m_pSceneRoots, &pCube->m_OwnRenderList);
    EXPECT_EQ(pWindow->m_pSceneRoots->Get(0), *ppScene);
}

TEST_F(CubeEnvTest, ACubeMapIsNotRenderedInsideAFaceWindow)
{
    m_Textures.m_bUsedRecently = 1;
    OvSgCubeEnvNode* pCube = MakeCube(MakeCubeDefinition(2));
    OvSgCubeEnvNode* pOther = MakeCube(MakeCubeDefinition(2));
    auto* pFace = dynamic_cast<OvBuiltInAreaWindow*>(pOther->GetFaceWindow(0));
    // With a pass begun, the face window could take submissions, so the zero below shows that the
    // cube held back.
    pFace->BeginRenderPass(7, 0, 1.0f, 0, 0);
    m_Services.m_pCurrentWindow = pFace;
    pCube->Render();
    EXPECT_EQ(pFace->GetSubmittedNodeCount(0), 0u);
    EXPECT_EQ(pCube->m_bRenderRequest, 1u) << "the request waits for a real window";
    m_Services.m_pCurrentWindow = m_pCurrent;
}

// The visit starts at the cube, not at the root, so the sibling area appears in the log only
// because the cube's own visit goes on to it.
TEST_F(CubeEnvTest, TheTraversalRendersTheCubeAndWalksChildrenAndSiblings)
{
    m_Textures.m_bUsedRecently = 1;
    OvSgNode* pRoot = Keep(new OvSgNode);
    pRoot->AddRef();
    OvSgCubeEnvNode* pCube = MakeCube(MakeCubeDefinition(2));
    pRoot->AddChild(pCube);
    OvLoggingArea* pSibling = MakeArea("Next", MakeAreaDefinition("Next", 0), pRoot);
    pSibling->m_uiBaseFlags &= ~OV_AREA_HAS_PORTALS;
    m_pPortalSystem->m_bBuiltIn = false;
    OvSgNode::VisitSceneNode(pCube, OV_RENDER_MASK);
    EXPECT_EQ(m_pCurrent->GetSubmittedNodeCount(0), OV_CUBE_FACE_COUNT);
    EXPECT_EQ(m_Log, std::vector<std::string>{"render Next"});
    // Out of service, the cube is passed over: the count stays at 6 and does not rise to 12.
    pCube->m_uiExtFlags |= Bnf_AsyncOutOfService;
    OvSgNode::VisitSceneNode(pCube, OV_RENDER_MASK);
    EXPECT_EQ(m_pCurrent->GetSubmittedNodeCount(0), OV_CUBE_FACE_COUNT);
}

TEST_F(CubeEnvTest, DebugRenderLabelsTheCubeWithItsShortNameAndPosition)
{
    // Neither a texture nor a rendering mode is needed for the label.
    OvSgCubeEnvNode* pCube = MakeCube(MakeCubeDefinition(0, false));
    pCube->SetName("Level|Mirrors/Pool");
    pCube->WorldMatrix().SetTranslation(OvVector3(3, 4.5f, -5));
    {
        // DebugRender is not handed the recorder; constructing one is what makes the text arrive
        // there, until the block ends.
        TextApplication text;
        pCube->DebugRender();
        // The label keeps the part of the name after the last separator and prints the position
        // with two decimals. A null name is shown as NoName.
        EXPECT_EQ(text.m_Text, "(Pool), 3.00, 4.50, -5.00");
        EXPECT_EQ(text.m_uiColour, 0x80FFC0C0u);
        EXPECT_FLOAT_EQ(text.m_Position.y, 4.5f);
        EXPECT_FLOAT_EQ(text.m_fScale, 1.0f);
        pCube->SetName(nullptr);
        pCube->DebugRender();
        EXPECT_EQ(text.m_Text, "(NoName), 3.00, 4.50, -5.00");
    }
}
