// Projection painting end to end under Xvfb (the window manager's frame, the
// painting windows drawn by the main window): a unit quad whose material has
// one stage is painted with a centred soft brush from a camera looking
// straight at it; the 64 by 64 paint texture changes only inside the brush's
// footprint, as a CPU model of the projection predicts, and the quad drawn in
// the main window with the display material shows the paint. A camera behind
// the quad paints nothing while the facing falloff is on; a clear fills the
// texture, alpha included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "OvSfxPictureFixture.h"
#include "OvTestImageLoad.h"
#include "core/OvSgTransformNode.h"
#include "render/OvEntityManager.h"
#include "render/OvResEntity.h"
#include "render/OvSgRenderNode.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/post/OvSgProjectionPaintNode.h"
#include "tools/pack/OvPackLevelImage.h"

namespace
{
constexpr uint32_t kBrushSize = 16;
constexpr uint32_t kPaintSize = 64;
// Far enough that the projection's divide by depth stays close to the divide
// by w, so that the brush lies once on the quad.
constexpr float kCameraDistance = 8.0f;
// The brush at an eighth of the projection's size: a little more than the quad.
constexpr float kBrushScale = 8.0f;
constexpr float kBrushRadius = 3.0f;   // texels of the 16 where its alpha ends

// White, alpha falling from 1 at the middle to 0 at three texels out: the
// brush's repeats (textures wrap) fall outside the quad.
std::vector<OvRGBA> BrushPixels()
{
    std::vector<OvRGBA> pixels(kBrushSize * kBrushSize);
    for (uint32_t y = 0; y < kBrushSize; ++y)
    {
        for (uint32_t x = 0; x < kBrushSize; ++x)
        {
            const float dx = float(x) + 0.5f - 8.0f;
            const float dy = float(y) + 0.5f - 8.0f;
            const float fAlpha = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy) / kBrushRadius, 0.0f, 1.0f);
            pixels[y * kBrushSize + x] = OvRGBA(255, 255, 255, uint8_t(std::lround(fAlpha * 255.0f)));
        }
    }
    return pixels;
}

// The texture's texels, RGBA rows bottom up.
std::vector<uint8_t> ReadTexture(OvDefTextureNode* pTexture)
{
    std::vector<uint8_t> pixels;
    auto* pTarget = dynamic_cast<OvDefRenderTargetTextureNode*>(pTexture);
    if (!pTarget || !pTarget->m_uiFramebuffer)
        return pixels;
    pixels.resize(size_t(kPaintSize) * kPaintSize * 4);
    GLint iBound = 0;
    OvGL().GetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &iBound);
    OvGL().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, pTarget->m_uiFramebuffer);
    OvGL().PixelStorei(GL_PACK_ALIGNMENT, 1);
    OvGL().ReadPixels(0, 0, kPaintSize, kPaintSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    OvGL().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(iBound));
    return pixels;
}
}  // namespace

class OvProjectionPaintPictureTest : public OvSfxPictureFixture
{
protected:
    void SetUp() override
    {
        OvSfxPictureFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        OvSgProjectionPaintNode::ReleaseRing();
        WriteCachePrograms({m_pBlits->GetBlitMaterial()->m_Key, MakePictureKey(kPictureEntityKey)});
        LoadQuad();
        if (HasFatalFailure())
            return;
        // The main window shows a scene of its own through the default camera.
        m_pScene = m_pScenes->CreateScene();
        m_pScene->SetName("PaintScene");
        m_pScene->m_uiBaseFlags &= ~Bnf_ResetPending;
        OvSgWindowNodeBase* pMain = m_pWindows->GetDefaultWindow();
        ASSERT_NE(pMain, nullptr);
        pMain->ClearScenes();
        pMain->AddScene(m_pScene);
        OvSgCameraNode* pView = m_pCameras->GetDefaultCamera();
        pView->SetVertFov(60.0f);
        pView->SetHorizFov(60.0f);
        pView->SetNearZ(1.0f);
        pView->SetFarZ(100.0f);
        pMain->SetActiveCamera(pView);

        auto* pDef = new OvDefProjectionPaintNode;
        pDef->AddRef();
        m_Held.push_back(pDef);
        m_pNode = dynamic_cast<OvSgProjectionPaintNode*>(pDef->CreateInstance(0, "Painter", m_pScene, 0));
        ASSERT_NE(m_pNode, nullptr);
        m_pNode->m_uiBaseFlags &= ~Bnf_ResetPending;
        m_pDisplay = m_pNode->AddStagesFromMaterial(m_pQuad, m_pQuadMaterial, 0x1, kPaintSize, kPaintSize, 0);
        ASSERT_NE(m_pDisplay, nullptr);
        ASSERT_EQ(m_pNode->GetStageCount(), 1u);
        m_pStage = m_pNode->GetStage(0);
        m_Brush = BrushPixels();
        m_pStage->m_pBrushTexture =
            m_pTextures->CreateTexture("PP_Brush", kBrushSize, kBrushSize, 1, 1, m_Brush.data(), nullptr);
        ASSERT_NE(m_pStage->m_pBrushTexture, nullptr);
        OvSgCameraNode* pCamera = m_pStage->m_pCamera;
        ASSERT_NE(pCamera, nullptr);
        pCamera->SetVertFov(60.0f);
        pCamera->SetHorizFov(60.0f);
        pCamera->SetNearZ(1.0f);
        pCamera->SetFarZ(10.0f);
        m_pStage->m_afBrushScaleOffset[0] = kBrushScale;
        m_pStage->m_afBrushScaleOffset[1] = kBrushScale;
    }
    void TearDown() override
    {
        if (m_pNode)
        {
            m_pNode->RemoveFromTree(1, 0);
            m_pNode->DeleteRuntimeData();
            OvNodeBase::Release(m_pNode);
            m_pNode = nullptr;
        }
        if (m_pDisplay)
            OvNodeBase::Release(m_pDisplay);
        m_pDisplay = nullptr;
        OvSgProjectionPaintNode::ReleaseRing();
        OvSfxPictureFixture::TearDown();
    }

    void LoadQuad()
    {
        OvLevelImageBuilder level;
        level.m_Textures = {{"PP_Tex_White", 4, 4, false, OvRGBA(255, 255, 255, 255)}};
        level.m_Materials = {{"PP_Mat", 0, false, true}};
        const float h = 0.5f;
        const float afCorners[4][3] = {{-h, h, 0.0f}, {h, h, 0.0f}, {h, -h, 0.0f}, {-h, -h, 0.0f}};
        OvLevelMesh quad = OvLevelMesh::Quad("PP_Quad", afCorners, OvRGBA(255, 255, 255, 255), 0);
        quad.m_bNormals = true;
        level.m_Meshes = {quad};
        OvImageWriter writer;
        ASSERT_TRUE(level.Build(writer)) << level.GetError();
        std::string message;
        ASSERT_NE(OvTestLoadImageFile(writer, m_Folder, "PP", m_Roots, &message), nullptr) << message;
        OvEntityManager* pEntities = OvEntityManager::Get();
        ASSERT_NE(pEntities, nullptr);
        for (OvDefNode* pDef = pEntities->m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
            if (pDef->GetName() && std::string(pDef->GetName()) == "PP_Quad")
                m_pQuad = dynamic_cast<OvDefEntityNode*>(pDef);
        ASSERT_NE(m_pQuad, nullptr);
        auto* pResource = dynamic_cast<OvResEntity*>(m_pQuad->GetResource());
        ASSERT_NE(pResource, nullptr);
        ASSERT_NE(pResource->GetSection(0), nullptr);
        ASSERT_NE(pResource->GetSection(0)->m_pFirstPacket, nullptr);
        m_pQuadMaterial = dynamic_cast<OvDefMaterialNode*>(pResource->GetSection(0)->m_pFirstPacket->m_pMaterial);
        ASSERT_NE(m_pQuadMaterial, nullptr);
        ASSERT_EQ(m_pQuadMaterial->GetStageCount(), 1u);
    }

    // The stage camera on the z axis at fZ, looking at the origin.
    void PlaceCamera(float fZ)
    {
        OvSgCameraNode* pCamera = m_pStage->m_pCamera;
        OvMatrix44* pLocal = pCamera->GetLocalMatrixForWrite();
        ASSERT_NE(pLocal, nullptr);
        const float s = fZ > 0.0f ? -1.0f : 1.0f;
        *pLocal = OvMatrix44::Identity;
        pLocal->m[0][0] = s;
        pLocal->m[2][2] = s;
        pLocal->SetTranslation(OvVector3(0.0f, 0.0f, fZ));
        pCamera->m_uiBaseFlags |= Bnf_ActiveUpdate;
        pCamera->UpdateWorldMatrix();
    }

    // Clears to the colour, then paints once; frames are drawn a frame late.
    void ClearAndPaint(OvRGBA clear, bool bPaint)
    {
        m_pStage->m_ClearColour = clear;
        m_pNode->RequestStageClear(0);
        m_pStage->m_uiPaintPending = bPaint ? 1 : 0;
        RunFrames(3);
    }

    // Files program 9 under the key the projection material completed to at
    // its first draw.
    void WriteProjectionProgram()
    {
        const OvSfxProgramPair& pair = OvSfxProjectionPaintProgram();
        std::string error;
        ASSERT_TRUE(WriteShaderCacheFiles("Data/ShaderCache", m_pStage->m_pProjectionMaterial->m_Key.m_auiWords,
                                          OvGetShaderCacheQualityLevel(), 0, pair.m_pcVertex, pair.m_pcFragment,
                                          &error))
            << error;
        WriteCachePrograms({m_pBlits->GetBlitMaterial()->m_Key, MakePictureKey(kPictureEntityKey)});
        OvGetShaderManager().Clear();
        OvGetShaderManager().BuildShaderDefinitionTables();
    }

    // The alpha the program leaves at texel (i, j), rows bottom up, from the
    // camera's matrices: the texel's point on the quad through the projection,
    // the brush sampled bilinearly there, faded by the facing falloff.
    float ModelAlpha(uint32_t i, uint32_t j, bool bFalloff) const
    {
        const float u = (float(i) + 0.5f) / float(kPaintSize);
        const float v = 1.0f - (float(j) + 0.5f) / float(kPaintSize);
        const float afPos[3] = {u - 0.5f, 0.5f - v, 0.0f};
        const OvMatrix44& m = m_pStage->m_pCamera->m_ViewProjection;
        float afP[4];
        for (int c = 0; c < 4; ++c)
            afP[c] = afPos[0] * m.m[0][c] + afPos[1] * m.m[1][c] + afPos[2] * m.m[2][c] + m.m[3][c];
        const float x = afP[0] / afP[2];
        const float y = afP[1] / afP[2];
        const float bu = x * kBrushScale * 0.5f + 0.5f;
        const float bv = 0.5f - y * kBrushScale * 0.5f;
        // Bilinear, texel centres at (k + 0.5) / 16, wrapping.
        const float tx = bu * float(kBrushSize) - 0.5f;
        const float ty = bv * float(kBrushSize) - 0.5f;
        const int x0 = int(std::floor(tx));
        const int y0 = int(std::floor(ty));
        const float fx = tx - float(x0);
        const float fy = ty - float(y0);
        auto At = [this](int x, int y) {
            const int n = int(kBrushSize);
            return float(m_Brush[size_t(((y % n + n) % n) * n + (x % n + n) % n)].a) / 255.0f;
        };
        float fAlpha = (At(x0, y0) * (1 - fx) + At(x0 + 1, y0) * fx) * (1 - fy) +
                       (At(x0, y0 + 1) * (1 - fx) + At(x0 + 1, y0 + 1) * fx) * fy;
        // Facing: the quad's normal (0, 0, 1) through the same rows.
        const float afN[3] = {m.m[2][0], m.m[2][1], m.m[2][2]};
        const float fLength = std::sqrt(afN[0] * afN[0] + afN[1] * afN[1] + afN[2] * afN[2]);
        const float fFacing = std::clamp(-afN[2] / fLength * 4.0f, 0.0f, 1.0f);
        if (bFalloff)
            fAlpha *= fFacing;
        const float fFar = 1.0f / (m_pStage->m_pCamera->FarZ - m_pStage->m_pCamera->NearZ);
        fAlpha *= std::min(1.0f, (1.0f - std::clamp(afP[2], 0.0f, 1.0f) * fFar) * 20.0f);
        return fAlpha;
    }

    OvSgProjectionPaintNode* m_pNode = nullptr;
    OvProjectionPaintStage* m_pStage = nullptr;
    OvDefEntityNode* m_pQuad = nullptr;
    OvDefMaterialNode* m_pQuadMaterial = nullptr;
    OvDefMaterialNode* m_pDisplay = nullptr;
    std::vector<OvRGBA> m_Brush;
};

TEST_F(OvProjectionPaintPictureTest, ACentredBrushPaintsOnlyItsFootprintAsTheProjectionPredicts)
{
    PlaceCamera(kCameraDistance);
    ClearAndPaint(OvRGBA(0, 0, 0, 0), true);   // the program's key completes at this first draw
    WriteProjectionProgram();
    ClearAndPaint(OvRGBA(0, 0, 0, 0), true);

    const std::vector<uint8_t> texels = ReadTexture(m_pStage->m_pPaintTexture);
    ASSERT_EQ(texels.size(), size_t(kPaintSize) * kPaintSize * 4);
    uint32_t uiPainted = 0;
    int iWorst = 0;
    for (uint32_t j = 0; j < kPaintSize; ++j)
    {
        for (uint32_t i = 0; i < kPaintSize; ++i)
        {
            // Colour = brush x alpha over black; alpha added to 0.
            const int iExpected = int(std::lround(ModelAlpha(i, j, true) * 255.0f));
            const uint8_t* p = &texels[(size_t(j) * kPaintSize + i) * 4];
            for (int c = 0; c < 4; ++c)
                iWorst = std::max(iWorst, std::abs(int(p[c]) - iExpected));
            if (p[3] != 0)
                ++uiPainted;
        }
    }
    EXPECT_LE(iWorst, 2);
    EXPECT_GT(uiPainted, 50u) << "the brush left its mark";
    EXPECT_LT(uiPainted, kPaintSize * kPaintSize / 4) << "and only within its footprint";
    const uint8_t* pMiddle = &texels[(size_t(32) * kPaintSize + 32) * 4];
    EXPECT_GT(pMiddle[3], 150);

    // The quad in the main window, drawn with the display material, shows it.
    OvSgNode* pShown = m_pQuad->CreateInstance(0, "PP_Shown", m_pScene, 0);
    ASSERT_NE(pShown, nullptr);
    m_Instances.push_back(pShown);
    auto* pRender = dynamic_cast<OvSgRenderNode*>(pShown);
    ASSERT_NE(pRender, nullptr);
    pRender->m_pMaterialOverride = m_pDisplay;
    if (OvMatrix44* pLocal = pRender->GetLocalMatrixForWrite())
        pLocal->SetTranslation(OvVector3(0.0f, 0.0f, 1.5f));
    RunFrames(3);
    const Frame frame = ReadBackBufferTarget();
    DumpFrame(frame, "projection_paint_display");
    const Rgb middle = frame.At(32, 32);
    const Rgb edge = frame.At(32 + 14, 32);
    EXPECT_GT(middle.r, 100) << middle;
    EXPECT_LT(edge.r, 40) << "the quad's unpainted part is the cleared black " << edge;
    pRender->m_pMaterialOverride = nullptr;
}

TEST_F(OvProjectionPaintPictureTest, ACameraBehindTheQuadPaintsOnlyWithTheFalloffOff)
{
    PlaceCamera(kCameraDistance);
    ClearAndPaint(OvRGBA(0, 0, 0, 0), true);
    WriteProjectionProgram();

    PlaceCamera(-kCameraDistance);
    ClearAndPaint(OvRGBA(0, 0, 0, 0), true);
    std::vector<uint8_t> texels = ReadTexture(m_pStage->m_pPaintTexture);
    ASSERT_FALSE(texels.empty());
    EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](uint8_t c) { return c == 0; }))
        << "turned away, the quad takes no paint";

    m_pStage->m_uiFacingFalloff = 0;
    ClearAndPaint(OvRGBA(0, 0, 0, 0), true);
    texels = ReadTexture(m_pStage->m_pPaintTexture);
    int iWorst = 0;
    for (uint32_t j = 0; j < kPaintSize; ++j)
        for (uint32_t i = 0; i < kPaintSize; ++i)
            iWorst = std::max(iWorst, std::abs(int(texels[(size_t(j) * kPaintSize + i) * 4 + 3]) -
                                               int(std::lround(ModelAlpha(i, j, false) * 255.0f))));
    EXPECT_LE(iWorst, 2);
    EXPECT_GT(texels[(size_t(32) * kPaintSize + 32) * 4 + 3], 150) << "the back is painted";
}

TEST_F(OvProjectionPaintPictureTest, AClearFillsTheTextureWithTheClearColourAlphaIncluded)
{
    ClearAndPaint(OvRGBA(10, 200, 30, 77), false);
    const std::vector<uint8_t> texels = ReadTexture(m_pStage->m_pPaintTexture);
    ASSERT_EQ(texels.size(), size_t(kPaintSize) * kPaintSize * 4);
    for (size_t i = 0; i < texels.size(); i += 4)
    {
        ASSERT_EQ(texels[i], 10) << i / 4;
        ASSERT_EQ(texels[i + 1], 200) << i / 4;
        ASSERT_EQ(texels[i + 2], 30) << i / 4;
        ASSERT_EQ(texels[i + 3], 77) << i / 4;
    }
}
