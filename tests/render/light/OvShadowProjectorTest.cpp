// Shadow projectors: the 240-byte chunk, the quad read from the mesh and the
// per-frame projection, view and texture matrix, checked against values worked
// out apart from the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "OvLightTestFixture.h"
#include "OvTestImageLoad.h"
#include "render/OvResEntity.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/light/OvShadowManager.h"
#include "render/light/OvShadowProjectorNodes.h"
#include "runtime/OvDefImage.h"
#include "tools/pack/OvPackShadows.h"
#include "world/OvSgCameraNode.h"

namespace
{
// Row vector times matrix, so a translation sits in row 3 and a product applies its left factor
// first. It is written out by hand so that expected values do not depend on the engine's own
// vector code.
OvVector4 Transform(const OvVector4& v, const OvMatrix44& m)
{
    OvVector4 r;
    r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0];
    r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1];
    r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2];
    r.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3];
    return r;
}

// Packs floats into the raw bytes a mesh stream holds; sizing the vector in bytes first gives the
// copy its full room.
std::vector<uint8_t> Floats(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * sizeof(float));
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}
}  // namespace

// Each test runs with its own shadow manager installed as the global instance, since projector
// definitions answer that instance from GetManager. The previous pointer is put back afterwards.
class ShadowProjectorTest : public OvLightTest
{
protected:
    void SetUp() override
    {
        OvLightTest::SetUp();
        m_pSavedShadows = OvShadowManager::s_pInstance;
        m_pShadows = std::make_unique<OvShadowManager>();
        OvShadowManager::s_pInstance = m_pShadows.get();
    }
    void TearDown() override
    {
        // The base teardown runs while the test's manager is still installed and alive. The global
        // pointer is restored before the manager is destroyed, so it never points at a deleted
        // object.
        OvLightTest::TearDown();
        OvShadowManager::s_pInstance = m_pSavedShadows;
        m_pShadows.reset();
    }
    // Both opening angles are full angles in degrees. The reference added here comes on top of the
    // registration with Keep.
    OvDefShadowProjectorNode* MakeDef(float fHoriz, float fVert, float fNear, float fFar)
    {
        auto* pDef = Keep(new OvDefShadowProjectorNode);
        pDef->AddRef();
        pDef->m_fHorizFov = fHoriz;
        pDef->m_fVertFov = fVert;
        pDef->m_fNear = fNear;
        pDef->m_fFar = fFar;
        return pDef;
    }
    OvSgShadowProjectorNode* Place(OvDefShadowProjectorNode* pDef, const OvVector3& at)
    {
        auto* p = Keep(dynamic_cast<OvSgShadowProjectorNode*>(pDef->CreateInstance(0, "Blob", nullptr, 0)));
        // World matrices exist once per frame buffer. Both get the same unrotated placement, so
        // the result does not depend on which one Render reads.
        for (uint32_t b = 0; b < 2; ++b)
        {
            p->GetWorldMatrix(b) = OvMatrix44::Identity;
            p->GetWorldMatrix(b).SetTranslation(at);
        }
        return p;
    }
    OvNodeBase* m_pSavedShadows = nullptr;
    std::unique_ptr<OvShadowManager> m_pShadows;
};

// Every field gets a value of its own, so a member read from the wrong offset shows up as a
// mismatch.
TEST_F(ShadowProjectorTest, TheChunkFillsTheDefinitionAndAShortChunkIsRefused)
{
    OvDefShadowHeaderRecord record = OvPackDefaultShadowRecord();
    record.m_fHorizFov = 60.0f;
    record.m_fVertFov = 45.0f;
    record.m_fNear = 0.5f;
    record.m_fFar = 250.0f;
    record.m_iAnimatorChannel = 2;
    record.m_uiTransformFlags = 5;
    record.m_afLocalMatrix[13] = 7.0f;
    record.m_iLodIndex = 3;
    record.m_afLodDistances[2] = 40.0f;
    record.m_uiLodWord = 9;
    OvImageWriter writer;
    writer.AddHeader(OvPackShadowHeader("Blob", record));
    OvPackHeader shortHeader = OvPackShadowHeader("Short", record);
    // Cutting the payload to 100 bytes makes the second chunk shorter than the 240 bytes the
    // record needs.
    shortHeader.m_Extra.resize(100);
    writer.AddHeader(shortHeader);
    OvTestReadImage read(OvTestWriteImage(writer), "Levels/Blob.Epc", "Blob");
    ASSERT_NE(read.m_eState, OvImageReadState::NotFound);
    // The reader may refuse the whole image because of the short chunk. Then the message must name
    // the size, and there is no definition left to check.
    if (read.m_eState == OvImageReadState::Refused)
    {
        EXPECT_NE(read.m_Image.GetMessage().find("shorter than 240"), std::string::npos) << read.m_Image.GetMessage();
        return;
    }
    OvDefShadowHeader header;
    OvImageCheck check("Levels/Blob.Epc");
    for (OvImageRecordFunction pfn : OvGetImageRecordFunctions(header.GetRtti()))
        ASSERT_TRUE(pfn(&header, read.m_Image.GetRootBlock(), read.m_Image.GetChunk(0).m_uiOffset, check))
            << check.GetMessage();
    auto* pDef = dynamic_cast<OvDefShadowProjectorNode*>(header.CreateDefNode());
    ASSERT_NE(pDef, nullptr);
    Keep(pDef)->AddRef();
    // The header is a local of this test, while the definition is also held through Keep; clearing
    // the pointer keeps it from referring to a header that is gone.
    pDef->SetChunkHeader(nullptr);
    EXPECT_EQ(pDef->m_fHorizFov, 60.0f);
    EXPECT_EQ(pDef->m_fVertFov, 45.0f);
    EXPECT_EQ(pDef->m_fNear, 0.5f);
    EXPECT_EQ(pDef->m_fFar, 250.0f);
    EXPECT_EQ(pDef->m_iAnimatorControlChannelIndex, 2);
    EXPECT_EQ(pDef->m_uiOvDefTransformFlags, 5u);
    // Element 13 of the flat matrix is row 3, column 1 (3 x 4 + 1), the y translation.
    EXPECT_EQ(pDef->m_LocalToWorld.m[3][1], 7.0f);
    EXPECT_EQ(pDef->m_Lod.m_iIndex, 3);
    EXPECT_EQ(pDef->m_Lod.m_afDistances[2], 40.0f);
    EXPECT_EQ(pDef->m_Lod.m_uiWord, 9u);
    EXPECT_EQ(pDef->GetManager(), m_pShadows.get());

    OvDefShadowHeader shortRead;
    OvImageCheck shortCheck("Levels/Blob.Epc");
    bool bAll = true;
    // The call stands left of && so that every record function runs even after one has failed; the
    // other way round, the first failure would skip the rest.
    for (OvImageRecordFunction pfn : OvGetImageRecordFunctions(shortRead.GetRtti()))
        bAll = pfn(&shortRead, read.m_Image.GetRootBlock(), read.m_Image.GetChunk(1).m_uiOffset, shortCheck) && bAll;
    EXPECT_FALSE(bAll);
    EXPECT_NE(shortCheck.GetMessage().find("Levels/Blob.Epc"), std::string::npos) << shortCheck.GetMessage();
}

TEST_F(ShadowProjectorTest, TheQuadComesFromTheMeshWhoseColoursTurnWhite)
{
    auto* pTexture = Keep(new OvDefTextureNode);
    pTexture->AddRef();
    auto* pMaterial = Keep(new OvDefMaterialNode);
    pMaterial->AddRef();
    pMaterial->AddStage();
    pMaterial->SetStageTexture(0, pTexture);
    struct Case
    {
        std::vector<uint8_t> m_Positions;
        float m_fWidth;
        float m_fHeight;
    };
    // Four floats per vertex. Width is the distance from vertex 0 to 2, height from 1 to 2: (0,0),
    // (0,4), (3,4) give sqrt(9 + 16) = 5 and 3. In the second case the 1e-8 gap must come out as
    // exactly 0, and the height is 4.
    const Case cases[] = {
        {Floats({0, 0, 0, 1, 0, 4, 0, 1, 3, 4, 0, 1}), 5.0f, 3.0f},
        {Floats({0, 0, 0, 1, 0, 4, 0, 1, 1e-8f, 0, 0, 1}), 0.0f, 4.0f},   // vertices 0 and 2 coincide
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_fWidth);
        OvDefShadowProjectorNode* pDef = MakeDef(90, 90, 0.01f, 1000);
        auto* pMesh = new OvResEntity;
        pMesh->m_aStreams[OV_STREAMS_POSITION].push_back(c.m_Positions);
        // A second position stream with its own values: the entry checked below must hold 0.75,
        // the third float here, which no vertex position contains.
        pMesh->m_aStreams[OV_STREAMS_POSITION].push_back(Floats({0.25f, 0.5f, 0.75f, 1.0f, 9.0f}));
        // Seven colours of four bytes, one more than the six that are whitened, so that a write
        // past entry 5 is noticed.
        pMesh->m_aStreams[OV_STREAMS_COLOUR].push_back(std::vector<uint8_t>(7 * 4, 0x11));
        pMesh->SetSections({OvEntitySection::MakeInitial()});
        pMesh->AddPacket(0, pMaterial);
        pDef->SetAssociatedNode(pMesh);
        // Taken before Place, because creating the instance is what reads the quad, whitens the
        // colours and uploads the mesh again.
        const uint32_t uiUploads = pMesh->m_uiUploadCount;
        OvSgShadowProjectorNode* p = Place(pDef, OvVector3());
        EXPECT_FLOAT_EQ(p->m_fQuadWidth, c.m_fWidth);
        EXPECT_FLOAT_EQ(p->m_fQuadHeight, c.m_fHeight);
        float afEntry[4];
        std::memcpy(afEntry, p->m_auiFirstStreamEntry, sizeof(afEntry));
        EXPECT_EQ(afEntry[2], 0.75f);
        const std::vector<uint8_t>& rColours = pMesh->m_aStreams[OV_STREAMS_COLOUR][0];
        EXPECT_EQ(std::vector<uint8_t>(rColours.begin(), rColours.begin() + 24), std::vector<uint8_t>(24, 0xFF));
        EXPECT_EQ(rColours[24], 0x11) << "only entries 0-5 turn white";
        EXPECT_GT(pMesh->m_uiUploadCount, uiUploads);
        EXPECT_EQ(p->m_pMaterial, pMaterial);
        EXPECT_EQ(p->m_pTexture, pTexture);
    }
}

TEST_F(ShadowProjectorTest, RenderBuildsTheProjectionWithFarFixedAt500)
{
    const float fNear = 0.5f;
    // The two projectors differ only in their far distance, 10 against 5000, so any use of it
    // would make the matrices differ.
    OvSgShadowProjectorNode* pA = Place(MakeDef(60, 45, fNear, 10), OvVector3(1, 2, 3));
    OvSgShadowProjectorNode* pB = Place(MakeDef(60, 45, fNear, 5000), OvVector3(1, 2, 3));
    pA->Render();
    pB->Render();
    const OvMatrix44& p = pA->m_Projection;
    EXPECT_NEAR(p.m[0][0], 1.0f / std::tan(30.0 * M_PI / 180.0), 1e-5);
    EXPECT_NEAR(p.m[1][1], -1.0f / std::tan(22.5 * M_PI / 180.0), 1e-5);
    // With near 0.5 this is about 1.002 and the offset in row 3 about -1.001. Since w is the view
    // depth, depth 0.5 lands on -1 and depth 500 on +1 after the division.
    EXPECT_NEAR(p.m[2][2], (500.0 + fNear) / (500.0 - fNear), 1e-6);
    EXPECT_EQ(p.m[2][3], 1.0f);
    EXPECT_NEAR(p.m[3][2], -1000.0 * fNear / (500.0 - fNear), 1e-6);
    EXPECT_EQ(p.m[0][1], 0.0f);
    EXPECT_EQ(p.m[3][3], 0.0f);
    EXPECT_EQ(std::memcmp(&pA->m_Projection, &pB->m_Projection, sizeof(OvMatrix44)), 0) << "the far distance never matters";

    // The eye maps to the origin and a point ahead along world row 2 to depth d.
    const OvVector4 eye = Transform(OvVector4(1, 2, 3, 1), pA->m_ViewCopy);
    EXPECT_NEAR(eye.x, 0.0f, 1e-5);
    EXPECT_NEAR(eye.y, 0.0f, 1e-5);
    EXPECT_NEAR(eye.z, 0.0f, 1e-5);
    // The placement has no rotation, so ahead is world +z: 13 - 3 = 10.
    const OvVector4 ahead = Transform(OvVector4(1, 2, 13, 1), pA->m_ViewCopy);
    EXPECT_NEAR(ahead.z, 10.0f, 1e-4);

    // The camera takes the matrices; its world matrix is the view's inverse.
    OvSgCameraNode* pCamera = pA->GetCamera();
    ASSERT_NE(pCamera, nullptr);
    EXPECT_NEAR(pCamera->HorizFov, 60.0f, 1e-4);
    EXPECT_NEAR(pCamera->VertFov, 45.0f, 1e-4);
    EXPECT_EQ(pCamera->NearZ, fNear);
    EXPECT_EQ(std::memcmp(&pCamera->m_Projection, &p, sizeof(OvMatrix44)), 0);
    const OvMatrix44 back = pCamera->WorldMatrix() * pA->m_ViewCopy;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(back.m[r][k], r == k ? 1.0f : 0.0f, 1e-5) << r << k;
    // View first, then projection, as row vectors require. The bytes can be compared because the
    // same product is formed from the same inputs.
    const OvMatrix44 vp = pA->m_ViewCopy * p;
    EXPECT_EQ(std::memcmp(&pA->m_ViewProjection, &vp, sizeof(OvMatrix44)), 0);
}

TEST_F(ShadowProjectorTest, TheTextureBiasAndTheDefaultsWithoutADefinition)
{
    // The half offset is scaled by z, not w, so dividing by depth gives 0.5 x/z + 0.5, and v is
    // mirrored. Here x = 1 + 3 = 4 and y = 3 - 2 = 1; over depth 6 that is 0.667 and 0.167.
    const OvVector4 v = Transform(OvVector4(2, 4, 6, 1), OvShadowTextureBias());
    EXPECT_EQ(v.x, 0.5f * 2 + 0.5f * 6);
    EXPECT_EQ(v.y, 0.5f * 6 - 0.5f * 4);
    EXPECT_EQ(v.z, 6.0f);
    EXPECT_EQ(v.w, 1.0f);

    // Without a definition the angle depends on the mode: 90 degrees in mode 0, where 1/tan(45) is
    // 1, and 22 in mode 1, where 1/tan(11) is about 5.14.
    auto* pLoose = Keep(new OvSgShadowProjectorNode);
    pLoose->AddRef();
    pLoose->Render();
    EXPECT_NEAR(pLoose->m_Projection.m[0][0], 1.0f, 1e-6) << "90 degrees";
    pLoose->m_iMode = 1;
    pLoose->Render();
    EXPECT_NEAR(pLoose->m_Projection.m[0][0], 1.0 / std::tan(11.0 * M_PI / 180.0), 1e-4) << "22 degrees";

    // A zero angle has no finite scale, as 1/tan(0) would divide by zero; Render must leave the
    // earlier projection untouched, byte for byte.
    OvSgShadowProjectorNode* pFlat = Place(MakeDef(0, 45, 0.5f, 10), OvVector3());
    const OvMatrix44 before = pFlat->m_Projection;
    pFlat->Render();
    EXPECT_EQ(std::memcmp(&before, &pFlat->m_Projection, sizeof(OvMatrix44)), 0) << "an angle of 0 keeps it";
}
