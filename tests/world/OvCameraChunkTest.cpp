/*
 * Checks how camera chunk headers become cameras, from packed bytes to nodes in the manager. A
 * definition header creates a definition node, which in turn creates camera instances; an instance
 * header creates no definition node but moves an existing cut-scene camera or adds a new camera.
 * The layout test packs both kinds of header and reads them back through the record functions of
 * their run-time types. Nodes are reference counted and listed by the manager, so the tests
 * release what they hold before the fixture ends.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "OvCameraTestFixture.h"
#include "world/OvDefCameraNode.h"

using CameraChunkTest = CameraTest;

// The low ten bits are read as two's complement and the rest is ignored. So 1023 is 1023 - 1024 =
// -1, 511 is the largest value, 512 wraps to -512, and 0xFFFFFC05 gives 5 because its low ten bits
// are 5.
TEST(CameraChunkWords, ChannelWordIsATenBitSignedNumber)
{
    struct Case
    {
        uint32_t uiWord;
        int32_t iChannel;
    };
    for (const Case& c : {Case{1023, -1}, Case{0x3FE, -2}, Case{5, 5}, Case{0xFFFFFC05u, 5}, Case{511, 511},
                          Case{512, -512}, Case{0, 0}})
        EXPECT_EQ(DecodeAttributeChannel(c.uiWord), c.iChannel) << c.uiWord;
}

// The node's aspect is height over width, the inverse of the header's ratio: 1 / 1.7777778 =
// 0.5625. A ratio of zero or below cannot be inverted usefully and gives 1.
TEST_F(CameraChunkTest, DefinitionHeaderCopiesLensRatioAndChannel)
{
    struct Case
    {
        uint32_t uiWord;
        float fRatio;
        int32_t iChannel;
        float fAspect;
    };
    for (const Case& c : {Case{1023, 0.0f, -1, 1.0f}, Case{0x3FE, -2.0f, -2, 1.0f}, Case{5, 1.7777778f, 5, 0.5625f}})
    {
        OvDefCameraHeader header;
        header.SetNameText("Lens");
        header.m_uiMask = c.uiWord;
        header.m_fWidthToHeight = c.fRatio;
        header.m_fVertFov = 40.0f;
        header.m_fNearZ = 0.5f;
        header.m_iAnimatorChannel = 3;
        header.m_Local.SetTranslation(OvVector3(1, 2, 3));
        auto* pDef = dynamic_cast<OvDefCameraNode*>(header.CreateDefNode());
        ASSERT_NE(pDef, nullptr);
        // The test's own reference, dropped by the Release at the end of the round.
        pDef->AddRef();
        EXPECT_EQ(pDef->m_iAttributeChannel, c.iChannel);
        EXPECT_NEAR(pDef->m_fAspect, c.fAspect, 1e-6f);
        EXPECT_FLOAT_EQ(pDef->VertFov, 40.0f);
        // The header's horizontal angle was not set, so 60 is its default; the vertical 40 does
        // not change it.
        EXPECT_FLOAT_EQ(pDef->HorizFov, 60.0f);
        EXPECT_FLOAT_EQ(pDef->NearZ, 0.5f);
        EXPECT_EQ(pDef->m_iAnimatorControlChannelIndex, 3);
        // The translation sits in row 3 of the matrix, so its z is m[3][2].
        EXPECT_FLOAT_EQ(pDef->m_LocalToWorld.m[3][2], 3.0f);
        EXPECT_STREQ(pDef->GetName(), "Lens");
        EXPECT_EQ(header.m_pDefNode, pDef);
        EXPECT_EQ(pDef->GetChunkHeader(), &header);
        EXPECT_EQ(m_pManager->GetFirstDefNode(), pDef);
        // The header lives on the stack and ends with this round, so the node must not keep
        // pointing at it.
        pDef->SetChunkHeader(nullptr);
        OvNodeBase::Release(pDef);
    }
}

// The scales pass unchanged from header to definition to instance, and the instance also holds
// their inverses: 1 / 4 = 0.25 and 1 / 0.5 = 2.
TEST_F(CameraChunkTest, InstanceFromDefinitionHasTheInverseOrthoScale)
{
    OvDefCameraHeader header;
    header.m_uiBaseFlags = Bnf_BaseDefault;   // instances take their flags from the definition
    header.m_fOrthoScaleX = 4.0f;
    header.m_fOrthoScaleY = 0.5f;
    header.m_uiPerspective = 0;
    header.m_fWidthToHeight = 2.0f;
    auto* pDef = dynamic_cast<OvDefCameraNode*>(header.CreateDefNode());
    ASSERT_NE(pDef, nullptr);
    pDef->AddRef();
    auto* pCamera = dynamic_cast<OvSgCameraNode*>(pDef->CreateInstance(0, "Ortho", nullptr, 0));
    ASSERT_NE(pCamera, nullptr);
    EXPECT_FLOAT_EQ(pDef->OrthoScaleX, 4.0f);
    EXPECT_FLOAT_EQ(pCamera->OrthoScaleX, 4.0f);
    EXPECT_FLOAT_EQ(pCamera->m_fInvOrthoScaleX, 0.25f);
    EXPECT_FLOAT_EQ(pCamera->m_fInvOrthoScaleY, 2.0f);
    EXPECT_EQ(pCamera->Perspective, 0u);
    EXPECT_FLOAT_EQ(pCamera->m_fAspect, 0.5f);
    EXPECT_NE(pCamera->m_uiExtFlags & 0x80u, 0u);
    pCamera->Update();
    // Twice the aspect times the inverse scale: 2 * 0.5 * 0.25 = 0.25.
    EXPECT_FLOAT_EQ(pCamera->m_Projection.m[0][0], 2.0f * 0.5f * 0.25f);
    // The vertical angle was left at 60 degrees, and tan(30) is 0.57735. The horizontal value is
    // that times the width to height ratio of 2, not the tangent of half a separate horizontal
    // angle.
    EXPECT_NEAR(pDef->GetTanHalfVertFov(), 0.57735026f, 1e-6f);
    EXPECT_NEAR(pDef->GetTanHalfHorizFov(), 0.57735026f * 2.0f, 1e-5f);
    pCamera->RemoveFromTree(1, 1);
    OvNodeBase::Release(pCamera);
    pDef->SetChunkHeader(nullptr);
    OvNodeBase::Release(pDef);
}

// The header's name picks the camera: "CutSceneCamera_2" reaches index 2 and leaves the others at
// the origin with 60 degrees. A name that matches no cut-scene camera makes a new one.
TEST_F(CameraChunkTest, InstanceChunkMovesOnlyTheNamedCamera)
{
    // Needed first, as the cut-scene cameras read below have to exist before a chunk can move
    // them.
    ASSERT_EQ(m_pManager->CreateRuntimeData(), 1);
    OvSgCameraHeader header;
    header.SetNameText("CutSceneCamera_2");
    header.m_Local.SetTranslation(OvVector3(7, 8, 9));
    header.m_fFov = 35.0f;
    header.m_fNearZ = 0.5f;
    header.m_fFarZ = 300.0f;

    // With the flag set the chunk has no effect, so camera 2 is still at x = 0; the same header is
    // applied again once the flag is cleared.
    m_pManager->m_uiFlags |= OV_CAMERA_FLAG_IGNORE_INSTANCE_CHUNKS;
    EXPECT_EQ(header.CreateDefNode(), nullptr);
    EXPECT_FLOAT_EQ(m_pManager->m_apCutSceneCameras[2]->WorldMatrix().m[3][0], 0.0f);

    m_pManager->m_uiFlags &= ~OV_CAMERA_FLAG_IGNORE_INSTANCE_CHUNKS;
    // Null is the expected result even when the chunk takes effect, so success shows only in the
    // camera's values.
    EXPECT_EQ(header.CreateDefNode(), nullptr);
    for (int i = 0; i < OV_CUTSCENE_CAMERA_COUNT; ++i)
    {
        OvSgCameraNode* pCamera = m_pManager->m_apCutSceneCameras[i];
        EXPECT_FLOAT_EQ(pCamera->WorldMatrix().m[3][0], i == 2 ? 7.0f : 0.0f) << i;
        EXPECT_FLOAT_EQ(pCamera->VertFov, i == 2 ? 35.0f : 60.0f) << i;
    }
    // An instance header has a single angle, which sets both the vertical and the horizontal one.
    EXPECT_FLOAT_EQ(m_pManager->m_apCutSceneCameras[2]->HorizFov, 35.0f);
    EXPECT_FLOAT_EQ(m_pManager->m_apCutSceneCameras[2]->FarZ, 300.0f);

    OvSgCameraHeader fresh;
    fresh.SetNameText("ChunkCamera");
    fresh.m_fFov = 20.0f;
    fresh.m_fNearZ = 2.0f;
    fresh.m_fFarZ = 90.0f;
    fresh.CreateDefNode();
    // The new camera is looked up through the manager, where it is first among the scene nodes.
    OvSgNode* pFound = m_pManager->GetFirstSgNode();
    ASSERT_NE(pFound, nullptr);
    EXPECT_STREQ(pFound->GetName(), "ChunkCamera");
    auto* pMade = dynamic_cast<OvSgCameraNode*>(pFound);
    ASSERT_NE(pMade, nullptr);
    EXPECT_FLOAT_EQ(pMade->VertFov, 20.0f);
    EXPECT_FLOAT_EQ(pMade->NearZ, 2.0f);
    EXPECT_FLOAT_EQ(pMade->FarZ, 90.0f);
    EXPECT_FLOAT_EQ(pMade->m_fAspect, 1.0f);
    pMade->AddRef();
    OvNodeBase::Release(pMade);   // the manager lets go of an unreferenced camera
    m_pManager->DeleteRuntimeData();
}

#include "runtime/OvDefImage.h"
#include "runtime/OvDefImageFormat.h"
#include "tools/pack/OvPackWorldHeaders.h"

// Packs each header from a record, reads it back and compares fields. Every field compared has a
// value other than zero, so one read from the wrong place is likely to show.
TEST(CameraChunkLayout, PackedHeadersAreReadBack)
{
    OvDefCameraHeaderRecord def{};
    def.m_Base.m_uiMask = 0x3FE;
    def.m_fVertFov = 45.0f;
    def.m_fWidthToHeight = 1.7777778f;
    def.m_uiTransformFlags = 6;
    def.m_afLocal[3][1] = 4.0f;
    def.m_iAnimatorChannel = 2;
    def.m_fOrthoScaleX = 4.0f;
    const OvPackHeader packedDef = OvPackDefCameraHeader("Lens", def);
    EXPECT_EQ(packedDef.m_cClassId, OvMakeClassId("OCEH"));
    EXPECT_EQ(packedDef.m_uiMask, 0x3FEu);
    // The packed part follows a base header of 104 bytes, so it must be 224 - 104 = 120 bytes
    // long.
    ASSERT_EQ(packedDef.m_Extra.size() + 104, 224u);
    // Zeros take the place of the base header so that the packed part starts at its right offset.
    // The mask is therefore checked on packedDef above and not after reading back.
    std::vector<uint8_t> bytes(104, 0);
    bytes.insert(bytes.end(), packedDef.m_Extra.begin(), packedDef.m_Extra.end());
    OvDefCameraHeader header;
    OvImageCheck check("camera.Epc");
    const OvImageBlockView view(bytes.data(), uint32_t(bytes.size()));
    // Runs each record function listed for the type on the same block, starting at offset 0, and
    // stops at the first that fails.
    for (OvImageRecordFunction pfn : OvGetImageRecordFunctions(&OvDefCameraHeader::s_Rtti))
        ASSERT_TRUE(pfn(&header, view, 0, check)) << check.GetMessage();
    EXPECT_FLOAT_EQ(header.m_fVertFov, 45.0f);
    EXPECT_FLOAT_EQ(header.m_fWidthToHeight, 1.7777778f);
    EXPECT_EQ(header.m_uiTransformFlags, 6u);
    EXPECT_FLOAT_EQ(header.m_Local.m[3][1], 4.0f);
    EXPECT_EQ(header.m_iAnimatorChannel, 2);
    EXPECT_FLOAT_EQ(header.m_fOrthoScaleX, 4.0f);

    OvSgCameraHeaderRecord sg{};
    sg.m_fFov = 33.0f;
    sg.m_fNearZ = 0.25f;
    sg.m_fFarZ = 77.0f;
    sg.m_afLocal[3][0] = -3.0f;
    const OvPackHeader packedSg = OvPackSgCameraHeader("CutSceneCamera_2", sg);
    // The same base of 104 bytes leaves 192 - 104 = 88 for the instance part.
    ASSERT_EQ(packedSg.m_Extra.size() + 104, 192u);
    std::vector<uint8_t> sgBytes(104, 0);
    sgBytes.insert(sgBytes.end(), packedSg.m_Extra.begin(), packedSg.m_Extra.end());
    OvSgCameraHeader sgHeader;
    const OvImageBlockView sgView(sgBytes.data(), uint32_t(sgBytes.size()));
    for (OvImageRecordFunction pfn : OvGetImageRecordFunctions(&OvSgCameraHeader::s_Rtti))
        ASSERT_TRUE(pfn(&sgHeader, sgView, 0, check)) << check.GetMessage();
    EXPECT_FLOAT_EQ(sgHeader.m_fFov, 33.0f);
    EXPECT_FLOAT_EQ(sgHeader.m_fNearZ, 0.25f);
    EXPECT_FLOAT_EQ(sgHeader.m_fFarZ, 77.0f);
    EXPECT_FLOAT_EQ(sgHeader.m_Local.m[3][0], -3.0f);

    // Cuts the block inside the instance part: 150 - 104 leaves 46 of its 88 bytes.
    sgBytes.resize(150);
    const OvImageBlockView shortView(sgBytes.data(), uint32_t(sgBytes.size()));
    // A fresh check, so that the message tested below can only come from the short block.
    OvImageCheck shortCheck("camera.Epc");
    for (OvImageRecordFunction pfn : OvGetImageRecordFunctions(&OvSgCameraHeader::s_Rtti))
        EXPECT_FALSE(pfn(nullptr, shortView, 0, shortCheck));
    EXPECT_NE(shortCheck.GetMessage().find("camera instance header at 0"), std::string::npos);
}
