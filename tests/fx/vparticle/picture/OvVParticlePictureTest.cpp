// End to end under Xvfb: a V-particle system loaded from a project written
// here, with a standard style on the manager's default "FaceCam" material and
// particles written straight into its pool, runs through the real window
// manager's frames. Its batch entity is enabled by the end-of-frame hook and
// drawn through the display lists with the cached program pair of the
// material's key, which turns each particle into a camera-facing quad.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <utility>

#include "OvParticleTestSupport.h"
#include "OvPictureTestFixture.h"
#include "fx/vparticle/OvDefVParticleSystemNode.h"
#include "fx/vparticle/OvSgVParticleStyleStandard.h"
#include "fx/vparticle/OvSgVParticleSystemNode.h"
#include "fx/vparticle/OvVParticleEmitter.h"
#include "fx/vparticle/OvVParticleManager.h"
#include "fx/vparticle/OvVParticlePoolStandard.h"
#include "fx/vparticle/OvVParticlePoolFixedBuffer.h"
#include "fx/vparticle/OvVParticleStyleFixedBuffer.h"
#include "fx/vparticle/OvVParticleTypeContainerStandard.h"
#include "render/OvSgEntityNode.h"
#include "render/gl/OvGraphicsSettings.h"
#include "runtime/OvFileManager.h"
#include "tools/pack/OvPackVParticlePrograms.h"
#include "world/OvDefProjectNode.h"
#include "world/OvProjectManager.h"
#include "world/OvWorkspaceManager.h"

namespace
{
std::string Def(const char* pcClass, const char* pcName, const std::string& sections = "")
{
    return std::string("<D-OPVM-") + pcClass + "><OvNodeName>" + pcName + "</OvNodeName>" + sections +
           "</D-OPVM-" + pcClass + ">";
}

std::string Inst(const char* pcClass, const char* pcName, const char* pcDef, const std::string& parent)
{
    return std::string("<I-OPVM-") + pcClass + "><OvNodeName>" + pcName + "</OvNodeName><OvParent>" + parent +
           "</OvParent><OvDefNodeName>" + pcDef + "</OvDefNodeName></I-OPVM-" + pcClass + ">";
}
}  // namespace

class VParticlePictureTest : public OvPictureTest
{
protected:
    void SetUp() override
    {
        OvPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pParticles = OvVParticleManager::Get();
        m_pProjects = OvProjectManager::Get();
        m_pWorkspaces = OvWorkspaceManager::Get();
        m_pFiles = OvFileManager::Get();
        ASSERT_TRUE(m_pParticles && m_pProjects && m_pWorkspaces && m_pFiles);
        m_pLast = m_pThreads.get();
        m_pLast->m_pNextManager = m_pParticles;
        m_pParticles->m_pNextManager = m_pProjects;
        m_pProjects->m_pNextManager = m_pWorkspaces;
        m_pWorkspaces->m_pNextManager = m_pFiles;
        m_pFiles->m_pNextManager = nullptr;
        m_pApp->CacheManagerPointers();
    }
    // The level with the dot texture (orange, so the texturing shows), then the
    // manager's start-up, which builds the default materials on it.
    void Start()
    {
        // The cache holds the hand-written pair for the default material's key
        // and the 2D pair for the window copy.
        std::vector<OvShaderKey> keys;
        for (const OvSfxProgramPair& pair : OvVParticleFaceCamPrograms())
        {
            std::string error;
            ASSERT_TRUE(WriteShaderCacheFiles("Data/ShaderCache", pair.m_auiKey, OvGetShaderCacheQualityLevel(),
                                              OV_VPARTICLE_FACE_CAM_MASK, pair.m_pcVertex, pair.m_pcFragment, &error))
                << error;
        }
        WriteCachePrograms({m_pBlits->GetBlitMaterial()->m_Key});
        OvLevelImageBuilder level;
        level.m_Textures = {{OV_VPARTICLE_DOT_TEXTURE, 4, 4, false, OvRGBA(255, 128, 0, 255)}};
        LoadLevel(level, "VDots");
        m_pParticles->m_uiRandomIndex = OV_VPARTICLE_RANDOM_COUNT + 1;
        ASSERT_EQ(m_pParticles->Open(), 1);
        m_pParticles->m_uiManagerFlags |= OV_MANAGER_OPENED;
        m_pParticles->PostOpen();
        ASSERT_NE(m_pParticles->m_pDefaultParticleMaterial2D, nullptr);
        ASSERT_EQ(m_pParticles->m_pDefaultParticleMaterial2D->GetStageCount(), 1u);
    }
    // Writes the project text here and loads it through the project loader.
    void LoadProject(const char* pcFile, const std::string& text)
    {
        std::ofstream(pcFile) << text;
        m_pProject = m_pProjects->LoadProjectFile((m_Folder / pcFile).string().c_str(), 0, nullptr, nullptr, 0);
        m_pWorkspaces->FinishLoad();
        ASSERT_NE(m_pProject, nullptr);
    }
    // The picture position (x, then y from the top row, which the back-buffer
    // target holds first) of the point (x, y, 0) under the view-projection.
    static std::pair<float, float> Project(const OvMatrix44& vp, float x, float y)
    {
        float afClip[4];
        for (int j = 0; j < 4; ++j)
            afClip[j] = x * vp.m[0][j] + y * vp.m[1][j] + vp.m[3][j];
        return {(afClip[0] / afClip[3] + 1.0f) * 0.5f * float(kPictureSize),
                (1.0f - afClip[1] / afClip[3]) * 0.5f * float(kPictureSize)};
    }
    // The default camera 5 units down -z from the origin, looking along +z.
    OvSgCameraNode* CameraFacingTheOrigin(OvMatrix44& rPose)
    {
        OvSgCameraNode* pCamera = m_pCameras->GetDefaultCamera();
        rPose = OvMatrix44();
        rPose.m[3][2] = -5.0f;
        *pCamera->GetLocalMatrixForWrite() = rPose;
        pCamera->UpdateWorldMatricesTree(0);
        return pCamera;
    }
    void TearDown() override
    {
        if (m_pParticles)
        {
            m_pParticles->RemoveFrameHooks();
            fxtest::UnloadProject(m_pProject, m_pParticles, [this] { FlushDeferred(); });
            OvNodeBase::Release(m_pParticles->m_pDefaultParticleMaterial2D);
            OvNodeBase::Release(m_pParticles->m_pDefaultParticleMaterial3D);
            m_pParticles->m_pDefaultParticleMaterial2D = nullptr;
            m_pParticles->m_pDefaultParticleMaterial3D = nullptr;
            OvSetGlobalSpawnMulField(nullptr);
            m_pLast->m_pNextManager = nullptr;
        }
        OvPictureTest::TearDown();
    }

    void DrawTwoFaceCamQuads(size_t uiPair);

    OvVParticleManager* m_pParticles = nullptr;
    OvProjectManager* m_pProjects = nullptr;
    OvWorkspaceManager* m_pWorkspaces = nullptr;
    OvFileManager* m_pFiles = nullptr;
    OvManagerBase* m_pLast = nullptr;
    OvDefProjectNode* m_pProject = nullptr;
};

namespace
{
// The graphics quality for one test: its normal-map switch and its cache level.
class ScopedQuality
{
public:
    ScopedQuality(OvWindowManagerBase& rWindows, int32_t iLevel)
        : m_rWindows(rWindows), m_iSaved(rWindows.GetCurrentGraphicsQuality())
    {
        m_rWindows.ApplyGraphicsQuality(iLevel);
    }
    ~ScopedQuality() { m_rWindows.ApplyGraphicsQuality(m_iSaved); }

private:
    OvWindowManagerBase& m_rWindows;
    int32_t m_iSaved;
};
}  // namespace

// Two particles written into a standard style's pool draw as camera-facing
// quads of the dot texture at their projected places, through the cached
// FaceCam pair of the given quality (0 low, 1 high).
void VParticlePictureTest::DrawTwoFaceCamQuads(size_t uiPair)
{
    Start();
    if (HasFatalFailure())
        return;
    // The emitter waits for a trigger: the test writes the particles itself.
    const std::string parent = "OPVM-OVPs:VDotsScene";
    const std::string text =
        "<OrvaneKilnProject>" + Def("OVPS", "VSystemDef") +
        Def("OVPE", "VEmitterDef", "<OvDefVParticleEmitterNode><WaitForTrigger>1</WaitForTrigger>"
                                   "</OvDefVParticleEmitterNode>") +
        Def("OVPD", "VStyleDef") + Inst("OVPs", "VSystem", "VSystemDef", parent) +
        Inst("OVPe", "VEmitter", "VEmitterDef", "OPVM-OVPs:VSystem") +
        Inst("OVPd", "VStyle", "VStyleDef", "OPVM-OVPe:VEmitter") + "</OrvaneKilnProject>";
    LoadProject("VParticles.ZOV", text);
    if (HasFatalFailure())
        return;
    auto* pStyle = dynamic_cast<OvSgVParticleStyleStandard*>(fxtest::FindListed(m_pParticles, "VStyle"));
    ASSERT_NE(pStyle, nullptr);

    OvMatrix44 pose;
    OvSgCameraNode* pCamera = CameraFacingTheOrigin(pose);
    RunFrames(1);
    auto* pContainer = dynamic_cast<OvVParticleTypeContainerStandard*>(pStyle->m_pTypeContainer);
    ASSERT_NE(pContainer, nullptr);
    EXPECT_EQ(pContainer->m_pMaterial, m_pParticles->m_pDefaultParticleMaterial2D);

    OvVParticlePoolStandard* pPool = pContainer->GetStandardPool(0);
    uint32_t uiFirst = 0;
    pContainer->AllocateParticles(0, 2, &uiFirst);
    const float afPlaces[2][2] = {{-1.2f, 0.8f}, {1.0f, -1.0f}};
    for (uint32_t i = 0; i < 2; ++i)
    {
        pPool->GetStream(OV_VSTREAM_POSITION)[i] = {afPlaces[i][0], afPlaces[i][1], 0.0f, 0.0f};
        pPool->GetStream(OV_VSTREAM_VELOCITY)[i] = {0.0f, 0.0f, 0.0f, 0.0f};
        pPool->GetStream(OV_VSTREAM_LIFE)[i] = {0.0f, 0.0f, 0.0f, 1000.0f};
        pPool->GetStream(OV_VSTREAM_SCALE)[i] = {0.5f, 0.5f, 0.5f, 0.0f};
        pPool->GetStream(OV_VSTREAM_BASE_SCALE)[i] = {0.5f, 0.5f, 0.5f, 0.0f};
        pPool->GetStream(OV_VSTREAM_COLOUR)[i] = {1.0f, 1.0f, 1.0f, 1.0f};
        pPool->GetStream(OV_VSTREAM_BASE_COLOUR)[i] = {1.0f, 1.0f, 1.0f, 1.0f};
        pPool->GetStream(OV_VSTREAM_TILE)[i] = {0.0f, 0.0f, 1.0f, 1.0f};
    }
    RunFrames(3);
    const Frame frame = ReadBackBufferTarget();
    DumpFrame(frame, "vparticles");
    ASSERT_FALSE(frame.Empty());

    // The material's key found its cached pair.
    bool bFaceCamKey = false;
    for (OvShader* pShader : HeldShaders())
        bFaceCamKey = bFaceCamKey || pShader->m_Key == MakePictureKey(OvVParticleFaceCamPrograms()[uiPair].m_auiKey);
    EXPECT_TRUE(bFaceCamKey);

    // Each centre where the camera's view-projection puts it (its x runs to the
    // left of the picture seen from -z); at 5 units with
    // 60 degree fields a unit is 32 / (5 tan 30) pixels, so each quad, 2 x
    // scale = 1 unit wide, is 11.1 pixels.
    const Rgb background = frame.At(2, 2);
    const float fPixelsPerUnit = 0.5f * float(kPictureSize) / (5.0f * std::tan(30.0f * 3.14159265f / 180.0f));
    const auto lit = [&](int32_t x, int32_t y) { return !NearRgb(frame.At(x, y), background); };
    const OvMatrix44& vp = pCamera->m_ViewProjection;
    for (const auto& place : afPlaces)
    {
        const auto [fX, fY] = Project(vp, place[0], place[1]);
        const int32_t iX = int32_t(fX), iY = int32_t(fY);
        ASSERT_TRUE(lit(iX, iY)) << place[0] << ", " << place[1] << ": " << frame.At(iX, iY) << " at " << fX << ", " << fY;
        // Textured by the orange dot texture times the white vertex colour, added.
        const Rgb c = frame.At(iX, iY);
        EXPECT_GT(c.r, background.r + 60) << c;
        EXPECT_GT(c.g, background.g + 30) << c;
        EXPECT_LE(c.b, background.b + 3) << c;
        // The lit run through the centre, across and up.
        int32_t iLeft = iX, iRight = iX, iLow = iY, iHigh = iY;
        while (iLeft > 0 && lit(iLeft - 1, iY))
            --iLeft;
        while (iRight < kPictureSize - 1 && lit(iRight + 1, iY))
            ++iRight;
        while (iLow > 0 && lit(iX, iLow - 1))
            --iLow;
        while (iHigh < kPictureSize - 1 && lit(iX, iHigh + 1))
            ++iHigh;
        const float fWidth = 2.0f * 0.5f * fPixelsPerUnit;
        EXPECT_NEAR(float(iRight - iLeft + 1), fWidth, 1.5f) << place[0];
        EXPECT_NEAR(float(iHigh - iLow + 1), fWidth, 1.5f) << place[0];
        EXPECT_NEAR(0.5f * float(iLeft + iRight + 1), fX, 1.0f) << place[0];
        EXPECT_NEAR(0.5f * float(iLow + iHigh + 1), fY, 1.0f) << place[1];
    }
}

TEST_F(VParticlePictureTest, FaceCamParticlesDrawAsCameraFacingQuadsAtTheirProjectedPlaces)
{
    DrawTwoFaceCamQuads(1);
}

// At a low quality normal maps are off, so the batch's vertex layout leaves its
// second four-float stream out and the UV sets move down a unit: the low
// quality pair reads them there.
TEST_F(VParticlePictureTest, FaceCamParticlesDrawAtALowQualityWithoutNormalMaps)
{
    const ScopedQuality quality(*m_pWindows, 1);
    ASSERT_EQ(OvGetShaderCacheQualityLevel(), 1u);
    DrawTwoFaceCamQuads(0);
}

// A fixed-buffer style spawned by a loaded emitter: the real frame runs the
// system's late pass (the ring fills and its box takes the particles in) and
// draws the ring through its one batch entity. With the camera turned away the
// box leaves the view and a CullRender system submits nothing.
TEST_F(VParticlePictureTest, AFixedBufferSystemDrawsItsRingAndIsCulledOutOfView)
{
    Start();
    if (HasFatalFailure())
        return;
    const std::string parent = "OPVM-OVPs:VDotsScene";
    const std::string text =
        "<OrvaneKilnProject>" + Def("OVPS", "VSystemDef") +
        Def("OVPE", "VEmitterDef", "<OvDefVParticleEmitterNode><SpawnRate>30</SpawnRate></OvDefVParticleEmitterNode>") +
        Def("OVPF", "VStyleDef",
            "<OvDefVParticleStyleBase><LifeMin>100</LifeMin><LifeMax>100</LifeMax></OvDefVParticleStyleBase>"
            "<OvDefVParticleStyleStandard><ScaleMin>0.5 0.5 0.5 0</ScaleMin><ScaleMax>0.5 0.5 0.5 0</ScaleMax>"
            "</OvDefVParticleStyleStandard>") +
        Inst("OVPs", "VSystem", "VSystemDef", parent) + Inst("OVPe", "VEmitter", "VEmitterDef", "OPVM-OVPs:VSystem") +
        Inst("OVPf", "VStyle", "VStyleDef", "OPVM-OVPe:VEmitter") + "</OrvaneKilnProject>";
    LoadProject("VRing.ZOV", text);
    if (HasFatalFailure())
        return;
    auto* pStyle = dynamic_cast<OvSgVParticleStyleFixedBuffer*>(fxtest::FindListed(m_pParticles, "VStyle"));
    auto* pSystem = dynamic_cast<OvSgVParticleSystemNode*>(fxtest::FindListed(m_pParticles, "VSystem"));
    ASSERT_TRUE(pStyle && pSystem);
    EXPECT_EQ(pSystem->CullRender, 1u);

    OvMatrix44 pose;
    OvSgCameraNode* pCamera = CameraFacingTheOrigin(pose);
    RunFrames(10);
    auto* pContainer = dynamic_cast<OvVParticleTypeContainerStandard*>(pStyle->m_pTypeContainer);
    ASSERT_NE(pContainer, nullptr);
    auto* pRing = dynamic_cast<OvVParticlePoolFixedBuffer*>(pContainer->GetPool(0));
    ASSERT_NE(pRing, nullptr);
    EXPECT_EQ(pRing->GetCount(), 500u);
    EXPECT_GT(pRing->GetCursor(), 0u) << "spawned from the top down";
    EXPECT_LT(pRing->GetCursor(), 500u);
    EXPECT_LT(pSystem->m_PublishedMin.x, -0.4f) << "the box takes in the quads";
    EXPECT_GT(pSystem->m_PublishedMax.x, 0.4f);

    const Frame frame = ReadBackBufferTarget();
    DumpFrame(frame, "vparticle-ring");
    ASSERT_FALSE(frame.Empty());
    const Rgb background = frame.At(2, 2);
    const auto [fX, fY] = Project(pCamera->m_ViewProjection, 0.0f, 0.0f);
    const int32_t iX = int32_t(fX), iY = int32_t(fY);
    EXPECT_FALSE(NearRgb(frame.At(iX, iY), background)) << frame.At(iX, iY) << " at the emitter";
    OvSgEntityNode* pBatch = pContainer->m_aBatches[0].GetInstance(0);
    ASSERT_NE(pBatch, nullptr);
    EXPECT_TRUE(pBatch->m_uiBaseFlags & Bnf_ActiveRender);

    // Turned half round, the camera looks away from the system: culled.
    pose.m[0][0] = -1.0f;
    pose.m[2][2] = -1.0f;
    *pCamera->GetLocalMatrixForWrite() = pose;
    pCamera->UpdateWorldMatricesTree(0);
    RunFrames(2);
    EXPECT_FALSE(pBatch->m_uiBaseFlags & Bnf_ActiveRender) << "culled";
    // Without CullRender the same system is submitted anyway.
    pSystem->CullRender = 0;
    RunFrames(2);
    EXPECT_TRUE(pBatch->m_uiBaseFlags & Bnf_ActiveRender);
}
