// The Refraction type on the screen: a two-stage material whose stage 1 holds a
// synthetic screen copy (four quadrants of distinct colours) draws through a
// program pair that shows stage 1 at UV set 1. Each particle, pulled to its
// centre (scale z 1), shows the texel at its own projected position, under the
// type's mapping of the projection into the screen copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fx/OvSgBasicParticle.h"
#include "fx/classic/OvDefRefractionParticleNode.h"
#include "fx/classic/OvParticleContainerRefraction.h"
#include "fx/classic/OvSgRefractionParticleNode.h"
#include "render/debug/OvDebugPictureTestFixture.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvPostProcessManagerBase.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvTextureManager.h"
#include "tools/pack/OvPackShaderCache.h"

namespace
{
const char* const kScreenVertex =
    "!!ARBvp1.0\n"
    "PARAM m[4] = { program.env[1..4] };\n"
    "TEMP p;\n"
    "MUL p, vertex.position.x, m[0];\n"
    "MAD p, vertex.position.y, m[1], p;\n"
    "MAD p, vertex.position.z, m[2], p;\n"
    "MAD result.position, vertex.position.w, m[3], p;\n"
    "MOV result.color, vertex.color;\n"
    "MOV result.texcoord[0], vertex.texcoord[0];\n"
    "MOV result.texcoord[1], vertex.texcoord[1];\n"
    "END\n";
const char* const kScreenFragment =
    "!!ARBfp1.0\n"
    "TEMP c;\n"
    "TEX c, fragment.texcoord[1], texture[1], 2D;\n"
    "MOV result.color, c;\n"
    "END\n";

// The screen copy's quadrants, [upper or lower half of the image][left or right]:
// an image's rows are stored top first, the top at V = 1. Each colour reads the
// same whichever way the red and blue bytes are stored.
const Rgb kQuadrants[2][2] = {{{0, 0, 0}, {0, 255, 0}}, {{255, 0, 255}, {255, 255, 255}}};
constexpr uint32_t kScreenSize = 8;   // texels a side: filtering stays inside a quadrant
}  // namespace

class OvRefractionPictureTest : public PrimPictureTest
{
protected:
    void TearDown() override
    {
        // The pair written for this material's key leaves the cache: other
        // materials complete to the same key.
        std::error_code error;
        for (const std::filesystem::path& path : m_Written)
            std::filesystem::remove(path, error);
        m_Pool.Clear();
        OvNodeBase::Release(m_pInstance);
        if (m_pDef)
            m_pDef->ReleaseMaterial();
        OvNodeBase::Release(m_pDef);
        OvNodeBase::Release(m_pMaterialNode);
        OvNodeBase::Release(m_pScreen);
        PrimPictureTest::TearDown();
        // "Null White" was made in this test's context: the next test makes its own.
        if (OvTextureManager* pTextures = OvTextureManager::Get())
            pTextures->DeleteRuntimeData();
    }

    OvParticleContainerRefraction m_Pool;
    OvDefRefractionParticleNode* m_pDef = nullptr;
    OvSgNode* m_pInstance = nullptr;
    OvDefMaterialNode* m_pMaterialNode = nullptr;
    OvDefTextureNode* m_pScreen = nullptr;
    std::vector<std::filesystem::path> m_Written;
};

namespace
{
std::set<std::filesystem::path> CacheFiles()
{
    std::set<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("Data/ShaderCache", error))
        files.insert(entry.path());
    return files;
}
}  // namespace

TEST_F(OvRefractionPictureTest, EachParticleShowsTheScreenCopyAtItsProjectedPosition)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    OvTextureManager* pTextures = OvTextureManager::Get();
    ASSERT_NE(pTextures, nullptr);
    std::vector<uint8_t> texels;
    for (uint32_t y = 0; y < kScreenSize; ++y)
        for (uint32_t x = 0; x < kScreenSize; ++x)
        {
            const Rgb& c = kQuadrants[y < kScreenSize / 2 ? 0 : 1][x < kScreenSize / 2 ? 0 : 1];
            texels.insert(texels.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255});
        }
    m_pScreen = pTextures->CreateTexture("SyntheticScreenCopy", kScreenSize, kScreenSize, 1, 1, texels.data(), nullptr);
    ASSERT_NE(m_pScreen, nullptr);
    ASSERT_NE(m_pScreen->GetResource(), nullptr);
    m_pScreen->GetResource()->m_uiFormat |= OV_TF_SCREEN_COPY;

    m_pMaterialNode = new OvDefMaterialNode;
    m_pMaterialNode->AddRef();
    m_pMaterialNode->SetName("RefractionPictureMaterial");
    m_pMaterialNode->AddStage();
    m_pMaterialNode->AddStage();
    m_pMaterialNode->SetStageTexture(0, pTextures->GetNullWhite());
    m_pMaterialNode->SetStageTexture(1, m_pScreen);
    m_pMaterialNode->CreateRuntimeData();

    m_pDef = new OvDefRefractionParticleNode;
    m_pDef->AddRef();
    m_pDef->SetName("RefractionPictureDef");
    m_pDef->AssignMaterial(m_pMaterialNode);
    m_pInstance = m_pDef->CreateInstance(0, "RefractionPicture", nullptr, 0);
    ASSERT_NE(m_pInstance, nullptr);
    // One particle in each quarter of the view, ten metres ahead.
    const OvVector3 aPlaces[4] = {OvVector3(-2.9f, 2.9f, 10), OvVector3(2.9f, 2.9f, 10), OvVector3(-2.9f, -2.9f, 10),
                                  OvVector3(2.9f, -2.9f, 10)};
    for (const OvVector3& at : aPlaces)
    {
        auto* p = static_cast<OvSgBasicParticle*>(m_Pool.Allocate());
        p->m_uiState = OV_PARTICLE_STATE_ALIVE;
        p->m_pOwner = m_pInstance;
        p->m_Position = at;
        p->m_Scale = OvVector3(0.8f, 0.8f, 1.0f);
        p->m_uiColour = 0xFFFFFFFFu;
        p->SetDrawn(true);
    }
    m_pNode->m_Submit = [this] { m_Pool.BuildGeometry(); };

    // The first frames ask for the material's key; its program pair goes into
    // the cache, and the next frames draw with it.
    RunFrames(2);
    const std::set<std::filesystem::path> before = CacheFiles();
    std::string error;
    const bool bWritten = WriteShaderCacheFiles("Data/ShaderCache", m_pMaterialNode->m_Key.m_auiWords,
                                      OvGetShaderCacheQualityLevel(), 0, kScreenVertex, kScreenFragment, &error);
    for (const std::filesystem::path& path : CacheFiles())
        if (!before.count(path))
            m_Written.push_back(path);
    ASSERT_TRUE(bWritten) << error;
    // The stand-in shaders made for the misses go, and the pointers to them.
    OvGetShaderManager().Clear();
    m_pMaterialNode->m_pCachedShader = nullptr;
    m_pBlits->GetBlitMaterial()->m_pCachedShader = nullptr;
    LoadShaderCache();
    m_pMaterialNode->m_bReportedNoShader = false;
    RunFrames(3);
    const Frame frame = ReadBackBufferTarget();

    OvSgCameraNode* pCamera = m_pCameras->GetDefaultCamera();
    for (const OvVector3& at : aPlaces)
    {
        SCOPED_TRACE(at.x);
        SCOPED_TRACE(at.y);
        // The type's mapping: (x'/z' + 1) / 2, V turned over.
        const OvVector3 q = TransformPoint(at, pCamera->m_ViewProjection);
        const float u = (q.x / q.z + 1.0f) * 0.5f;
        const float v = 1.0f - (q.y / q.z + 1.0f) * 0.5f;
        ASSERT_TRUE(u > 0.05f && u < 0.95f && std::abs(u - 0.5f) > 0.1f) << u;
        ASSERT_TRUE(v > 0.05f && v < 0.95f && std::abs(v - 0.5f) > 0.1f) << v;
        const Rgb expected = kQuadrants[v >= 0.5f ? 0 : 1][u < 0.5f ? 0 : 1];
        const OvVector3 s = pCamera->WorldToScreen(at);
        const int32_t iX = int32_t(s.x * kPictureSize / OV_VIRTUAL_SCREEN_SIZE);
        const int32_t iY = int32_t(s.y * kPictureSize / OV_VIRTUAL_SCREEN_SIZE);
        ASSERT_TRUE(iX >= 0 && iX < kPictureSize && iY >= 0 && iY < kPictureSize) << iX << ", " << iY;
        const Rgb got = frame.At(iX, iY);
        EXPECT_TRUE(NearRgb(got, expected)) << got << " against " << expected;
    }
}
