// End to end under Xvfb: a level image holding a white plane that receives
// shadows, a box above it that casts into shadow maps, and a sun light straight
// overhead. At graphics quality 3 the shadow manager fits its cascades to the
// player view, its cascade windows draw the box's depth into the shared map, and
// the plane's receiving program compares against the map on stage 7 through the
// cascade matrices in vertex registers 30, 34 and 38 and the strength in
// fragment register 24: the plane darkens under the box. With shadow mapping
// switched off the same pixel is as bright as the rest of the plane.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "OvPictureTestFixture.h"
#include "core/OvFrameBufferIndex.h"
#include "render/OvDefRenderNode.h"
#include "render/OvResEntity.h"
#include "render/gl/OvGraphicsSettings.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvResTexture.h"
#include "render/light/OvDefLightNode.h"
#include "render/light/OvLightManager.h"
#include "render/light/OvLightRecords.h"
#include "render/light/OvSgLightNode.h"
#include "render/light/OvShadowManager.h"
#include "tools/pack/OvPackLights.h"

namespace
{
// The receiver: the position as the picture programs place it; the vertex's
// coordinates in cascades 0, 1 and 2 (world x cascade texture matrix, registers
// 30, 34, 38) in texture coordinates 7, 6 and 5; its view depth (clip w) in 4.
const char* const kReceiverVertex =
    "!!ARBvp1.0\n"
    "PARAM m[4] = { program.env[1..4] };\n"
    "PARAM c0[4] = { program.env[30..33] };\n"
    "PARAM c1[4] = { program.env[34..37] };\n"
    "PARAM c2[4] = { program.env[38..41] };\n"
    "TEMP p;\n"
    "MUL p, vertex.position.x, m[0];\n"
    "MAD p, vertex.position.y, m[1], p;\n"
    "MAD p, vertex.position.z, m[2], p;\n"
    "MAD p, vertex.position.w, m[3], p;\n"
    "MOV result.position, p;\n"
    "MOV result.texcoord[4], p.w;\n"
    "MUL p, vertex.position.x, c0[0];\n"
    "MAD p, vertex.position.y, c0[1], p;\n"
    "MAD p, vertex.position.z, c0[2], p;\n"
    "MAD result.texcoord[7], vertex.position.w, c0[3], p;\n"
    "MUL p, vertex.position.x, c1[0];\n"
    "MAD p, vertex.position.y, c1[1], p;\n"
    "MAD p, vertex.position.z, c1[2], p;\n"
    "MAD result.texcoord[6], vertex.position.w, c1[3], p;\n"
    "MUL p, vertex.position.x, c2[0];\n"
    "MAD p, vertex.position.y, c2[1], p;\n"
    "MAD p, vertex.position.z, c2[2], p;\n"
    "MAD result.texcoord[5], vertex.position.w, c2[3], p;\n"
    "MOV result.color, vertex.color;\n"
    "MOV result.texcoord[0], vertex.texcoord[0];\n"
    "END\n";

// The lowest cascade whose quadrant holds the point wins. The cascade windows
// draw with OpenGL's y, the atlas matrices hand out the engine's: v is mirrored
// about the quadrant's centre (0.25 or 0.75). The map's depth below the point's
// shadows it; points beyond split 3 stay lit; the colour is scaled by
// 1 - strength x (1 - light).
const char* const kReceiverFragment =
    "!!ARBfp1.0\n"
    "PARAM mul = program.env[29];\n"
    "PARAM add = program.env[30];\n"
    "PARAM data = program.env[24];\n"
    "PARAM q0 = { 0.25, 0.25, 0.0, 0.0 };\n"
    "PARAM q1 = { 0.75, 0.25, 0.0, 0.0 };\n"
    "PARAM q2 = { 0.25, 0.75, 0.0, 0.0 };\n"
    "PARAM k = { 0.25, 0.5, 1.0, 0.0 };\n"
    "TEMP c, d, t, l, s;\n"
    "TEX c, fragment.texcoord[0], texture[0], 2D;\n"
    "MUL c, fragment.color.primary, c;\n"
    "SUB d, fragment.texcoord[5], q2;\n"
    "ABS d, d;\n"
    "MAX d.x, d.x, d.y;\n"
    "SLT t.x, d.x, k.x;\n"
    "MUL l, fragment.texcoord[5], t.x;\n"
    "SUB d, fragment.texcoord[6], q1;\n"
    "ABS d, d;\n"
    "MAX d.x, d.x, d.y;\n"
    "SLT t.x, d.x, k.x;\n"
    "LRP l, t.x, fragment.texcoord[6], l;\n"
    "SUB d, fragment.texcoord[7], q0;\n"
    "ABS d, d;\n"
    "MAX d.x, d.x, d.y;\n"
    "SLT t.x, d.x, k.x;\n"
    "LRP l, t.x, fragment.texcoord[7], l;\n"
    "SGE t.y, l.y, k.y;\n"
    "ADD t.y, t.y, k.y;\n"
    "SUB l.y, t.y, l.y;\n"
    "TEX s, l, texture[7], 2D;\n"
    "SLT s.x, s.x, l.z;\n"
    "SUB s.x, k.z, s.x;\n"
    "SLT t.z, data.z, fragment.texcoord[4].x;\n"
    "MAX s.x, s.x, t.z;\n"
    "SUB s.x, k.z, s.x;\n"
    "MAD s.x, -data.w, s.x, k.z;\n"
    "MUL c.xyz, c, s.x;\n"
    "MAD result.color, c, mul, add;\n"
    "END\n";

constexpr uint32_t kReceiveKeyBit = 1u << 18;   // key word 5

// Pixels of the plane (rows from the bottom): under the box, and beside it.
constexpr int32_t kShadowX = kPictureSize / 2;
constexpr int32_t kLitX = 12;
constexpr int32_t kPlaneRow = 19;
}  // namespace

class ShadowPictureTest : public OvPictureTest
{
protected:
    void SetUp() override
    {
        OvPictureTest::SetUp();
        if (IsSkipped())
            return;
        m_SavedSwitches = OvGetGraphicsQualitySwitches();
        m_iSavedTextureSizeLevel = OvTextureSizeLevel();
        m_pWindows->ApplyGraphicsQuality(3);
        OvGetLightStacks() = OvLightStacks();
        m_pMaterials = OvMaterialManager::Get();
        ASSERT_NE(m_pMaterials, nullptr);
        if (!m_pMaterials->GetBuiltIn(OV_MATERIAL_TO_SHADOW_MAP))
        {
            m_pMaterials->CreateBuiltInMaterials();
            m_bMadeBuiltIns = true;
        }
        m_pShadows = std::make_unique<OvShadowManager>();
    }
    void TearDown() override
    {
        if (m_pShadows)
        {
            m_pShadows->Close();
            m_pShadows->DeleteRuntimeData();
        }
        OvGetLightStacks() = OvLightStacks();
        OvPictureTest::TearDown();
        m_pShadows.reset();
        if (m_bMadeBuiltIns)
            m_pMaterials->DeleteMaterials();
        if (m_pMaterials)
        {
            OvGetGraphicsQualitySwitches() = m_SavedSwitches;
            OvTextureSizeLevel() = m_iSavedTextureSizeLevel;
        }
    }

    // Draws the plane and the box under the sun with shadow mapping on or off;
    // answers the plane's pixel under the box and its pixel beside it.
    std::pair<Rgb, Rgb> Draw(uint32_t uiEnableShadowMapping)
    {
        OvLevelImageBuilder level;
        level.m_Textures = {{"Sh_Tex_White", 4, 4, false, OvRGBA(255, 255, 255, 255)}};
        level.m_Materials = {{"Sh_Mat", 0, false, true}};
        const float afPlane[4][3] = {{-6.0f, -2.0f, 16.0f}, {6.0f, -2.0f, 16.0f}, {6.0f, -2.0f, 4.0f},
                                     {-6.0f, -2.0f, 4.0f}};
        level.m_Meshes.push_back(OvLevelMesh::Quad("Sh_Plane", afPlane, OvRGBA(255, 255, 255, 255), 0));
        level.m_Meshes.back().m_uiRenderFlags |= OV_DRNF_ALLOW_SHADOW_RECEIVE;
        // The box's underside and top are enough to cast; the caster material
        // culls back faces, so each is wound both ways.
        OvLevelMesh box;
        box.m_Name = "Sh_Box";
        box.m_iMaterial = 0;
        for (float y : {-1.0f, 1.0f})
        {
            const float afFace[4][3] = {{-1.0f, y, 10.0f}, {1.0f, y, 10.0f}, {1.0f, y, 8.0f}, {-1.0f, y, 8.0f}};
            const OvLevelMesh face = OvLevelMesh::Quad("", afFace, OvRGBA(200, 60, 40, 255), 0);
            const uint16_t uiFirst = uint16_t(box.m_Vertices.size());
            box.m_Vertices.insert(box.m_Vertices.end(), face.m_Vertices.begin(), face.m_Vertices.end());
            for (uint16_t uiIndex : face.m_Indices)
                box.m_Indices.push_back(uint16_t(uiFirst + uiIndex));
            for (auto it = face.m_Indices.rbegin(); it != face.m_Indices.rend(); ++it)
                box.m_Indices.push_back(uint16_t(uiFirst + *it));
        }
        box.m_uiRenderFlags |= OV_DRNF_ALLOW_SHADOW_CAST;
        box.m_uiSectionFlags = OV_SECTION_SHADOW_CASTER;
        level.m_Meshes.push_back(box);
        OvImageWriter writer;
        EXPECT_TRUE(level.Build(writer)) << level.GetError();
        // Straight overhead: the light's third row points up at it.
        OvDefLightHeaderRecord sun =
            OvPackLightRecordAt(LightType_Directional | OV_LIGHT_ALLOW_RUNTIME_ENTITY | OV_LIGHT_IS_SUN, 0, 50, 0);
        const float afRows[12] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0};
        std::copy(afRows, afRows + 12, sun.m_afLocalMatrix);
        writer.AddHeader(OvPackLightHeader("Sh_Sun", sun));
        std::string message;
        OvDefFileNode* pRoot = OvTestLoadImageFile(writer, m_Folder, "Sh", m_Roots, &message);
        EXPECT_NE(pRoot, nullptr) << message;
        MakeSceneAndWindow("ShScene", "ShWindow");
        m_pWindow->SetFlags(OV_WINDOW_PLAYER_VIEW, OV_WINDOW_PLAYER_VIEW);
        PlaceMesh("Sh_Plane", m_pScene);
        PlaceMesh("Sh_Box", m_pScene);
        OvLightManager* pLights = OvLightManager::Get();
        OvSgNode* pSun = nullptr;
        for (OvDefNode* pDef = pLights ? pLights->m_pDefNodes : nullptr; pDef; pDef = pDef->m_pNextDef)
            if (pDef->GetName() && std::string(pDef->GetName()) == "Sh_Sun")
                pSun = pDef->CreateInstance(0, "Sh_Sun", m_pScene, 0);
        EXPECT_NE(pSun, nullptr) << "the light chunk made a definition listed by the light manager";
        if (pSun)
            m_Instances.push_back(pSun);

        EXPECT_EQ(m_pShadows->CreateRuntimeData(), 1);
        m_pShadows->InstallFrameHooks();
        EXPECT_EQ(m_pShadows->m_uiEnableShadowMapping, 1u) << "quality 3 switches shadow mapping on";
        m_pShadows->m_uiEnableShadowMapping = uiEnableShadowMapping;
        m_pShadows->m_fShadowStrength = 1.0f;

        // The programs of every key drawn so far; the receiving key gets the
        // receiver pair. Keys are known once their materials were bound.
        RunFrames(2);
        const OvShaderKey blit = m_pBlits->GetBlitMaterial()->m_Key;
        for (OvShader* pShader : HeldShaders())
        {
            const OvShaderKey& key = pShader->m_Key;
            const bool bReceiver = (key.m_auiWords[5] & kReceiveKeyBit) != 0;
            m_bReceiverKey = m_bReceiverKey || bReceiver;
            std::string error;
            EXPECT_TRUE(WriteShaderCacheFiles("Data/ShaderCache", key.m_auiWords, OvGetShaderCacheQualityLevel(), 0,
                                              key == blit ? kTest2DVertexProgram
                                                          : (bReceiver ? kReceiverVertex : kPictureVertex3D),
                                              key == blit ? kTest2DFragmentProgram
                                                          : (bReceiver ? kReceiverFragment : kPictureFragment3D),
                                              &error))
                << error;
        }
        LoadShaderCache();
        for (OvShader* pShader : HeldShaders())
            pShader->Load(nullptr, nullptr, 0);
        OvGetGLMaterialState().m_pBoundShader = nullptr;
        RunFrames(3);
        EXPECT_TRUE(pSun && pLights->SunLight == pSun) << "the fit takes the sun's axes";
        const Frame frame = ReadBackBufferTarget();
        // The bank the next frame's jobs draw, and the bank whose jobs just ran.
        m_uiWaiting = m_pShadows->m_auiSubmittedCascades[OtherFrameBufferIndex.load() & 1u];
        m_uiDrawn = m_pShadows->m_auiSubmittedCascades[FrameBufferIndex.load() & 1u];
        DumpFrame(frame, uiEnableShadowMapping ? "shadow_on" : "shadow_off");
        return {frame.At(kShadowX, kPlaneRow), frame.At(kLitX, kPlaneRow)};
    }

    OvMaterialManager* m_pMaterials = nullptr;
    bool m_bMadeBuiltIns = false;
    std::unique_ptr<OvShadowManager> m_pShadows;
    OvGraphicsQualitySwitches m_SavedSwitches;
    int32_t m_iSavedTextureSizeLevel = 0;
    bool m_bReceiverKey = false;
    uint32_t m_uiWaiting = 0;   // submitted cascades of the bank still to be drawn
    uint32_t m_uiDrawn = 0;     // and of the bank drawn last
};

TEST_F(ShadowPictureTest, ThePlaneUnderTheBoxIsDarkerThanThePlaneBesideIt)
{
    const auto [shadowed, lit] = Draw(1);
    SCOPED_TRACE(::testing::Message() << "under the box " << shadowed << ", beside it " << lit);
    EXPECT_TRUE(m_bReceiverKey) << "the plane was bound with the receiving variant";
    EXPECT_EQ(m_uiWaiting, 3u) << "one per submitted cascade window";
    EXPECT_EQ(m_uiDrawn, 0u) << "each drawn cascade window lowered it again";
    EXPECT_GT(lit.r, 200);
    EXPECT_LT(shadowed.r, lit.r - 100);
    EXPECT_LT(shadowed.g, lit.g - 100);
}

TEST_F(ShadowPictureTest, WithShadowMappingOffThePlaneIsEvenlyLit)
{
    const auto [under, beside] = Draw(0);
    SCOPED_TRACE(::testing::Message() << "under the box " << under << ", beside it " << beside);
    EXPECT_FALSE(m_bReceiverKey) << "no receiving variant without submitted cascades";
    EXPECT_EQ(m_uiWaiting, 0u) << "nothing submitted";
    EXPECT_GT(beside.r, 200);
    EXPECT_TRUE(NearRgb(under, beside));
}
