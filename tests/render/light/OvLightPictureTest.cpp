// End to end under Xvfb: a level image holding a runtime-lit white quad and a red
// point light chunk, loaded through the real loader; the light's instance updates
// in the scene, the traversal pushes it, the entity renderer chooses it and the
// material binding hands its record to the program, which colours the quad with
// the light's colour register.
#include <gtest/gtest.h>

#include "OvPictureTestFixture.h"
#include "render/OvEntityStandIns.h"
#include "render/OvSgEntityNode.h"
#include "render/light/OvDefLightNode.h"
#include "render/light/OvLightManager.h"
#include "render/light/OvLightRecords.h"
#include "render/light/OvSgLightNode.h"
#include "tools/pack/OvPackLights.h"

namespace
{
// The quad's colour is the first light's colour register (vertex environment 10).
const char* const kLitVertex =
    "!!ARBvp1.0\n"
    "PARAM m[4] = { program.env[1..4] };\n"
    "PARAM light = program.env[10];\n"
    "TEMP p;\n"
    "MUL p, vertex.position.x, m[0];\n"
    "MAD p, vertex.position.y, m[1], p;\n"
    "MAD p, vertex.position.z, m[2], p;\n"
    "MAD result.position, vertex.position.w, m[3], p;\n"
    "MUL result.color.xyz, vertex.color, light;\n"
    "MOV result.color.w, vertex.color.w;\n"
    "MOV result.texcoord[0], vertex.texcoord[0];\n"
    "END\n";

constexpr float kLightRadius = 40.0f;
}  // namespace

class LightPictureTest : public OvPictureTest
{
protected:
    void SetUp() override
    {
        OvPictureTest::SetUp();
        if (IsSkipped())
            return;
        m_pLights = OvLightManager::Get();
        ASSERT_NE(m_pLights, nullptr);
        OvGetLightStacks() = OvLightStacks();
        OvGetLightListBases() = OvLightListBases();
    }
    void TearDown() override
    {
        OvGetLightStacks() = OvLightStacks();
        OvPictureTest::TearDown();
    }

    // Draws the lit quad with the light's intensity multiplier; answers the
    // centre pixel and keeps the entity.
    Rgb Draw(float fMultiplier)
    {
        OvLevelImageBuilder level;
        level.m_Textures = {{"Lit_Tex_White", 4, 4, false, OvRGBA(255, 255, 255, 255)}};
        level.m_Materials = {{"Lit_Mat", 0, false, true}};
        const float h = 2.0f;
        const float afCorners[4][3] = {{h, h, 0.0f}, {-h, h, 0.0f}, {-h, -h, 0.0f}, {h, -h, 0.0f}};
        level.m_Meshes.push_back(OvLevelMesh::Quad("Lit_Quad", afCorners, OvRGBA(255, 255, 255, 255), 0));
        level.m_Meshes.back().m_afPosition[2] = 10.0f;
        OvImageWriter writer;
        EXPECT_TRUE(level.Build(writer)) << level.GetError();
        OvDefLightHeaderRecord light = OvPackLightRecordAt(
            LightType_Point | OV_LIGHT_ALLOW_RUNTIME_ENTITY | OV_LIGHT_ALLOW_RUNTIME_AREA, 0.0f, 0.0f, 4.0f);
        light.m_afColour[0] = 1.0f;
        light.m_afColour[1] = 0.0f;
        light.m_afColour[2] = 0.0f;
        light.m_fRadius = kLightRadius;
        writer.AddHeader(OvPackLightHeader("Lit_RedLamp", light));
        std::string message;
        OvDefFileNode* pRoot = OvTestLoadImageFile(writer, m_Folder, "Lit", m_Roots, &message);
        EXPECT_NE(pRoot, nullptr) << message;
        MakeSceneAndWindow("LitScene", "LitWindow");

        // The quad's definition is lit at run time; the light stands in the scene.
        for (OvDefNode* pDef = OvEntityManager::Get()->m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
            if (pDef->GetName() && std::string(pDef->GetName()) == "Lit_Quad")
                pDef->m_uiBaseFlags |= Bnf_RuntimeLit;
        PlaceMesh("Lit_Quad", m_pScene);
        m_pEntity = dynamic_cast<OvSgEntityNode*>(m_Instances.back());
        EXPECT_NE(m_pEntity, nullptr);
        if (m_pEntity)
            m_pEntity->m_uiBaseFlags |= Bnf_RuntimeLit;
        OvDefLightNode* pLightDef = nullptr;
        for (OvDefNode* pDef = m_pLights->m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
            if (pDef->GetName() && std::string(pDef->GetName()) == "Lit_RedLamp")
                pLightDef = dynamic_cast<OvDefLightNode*>(pDef);
        EXPECT_NE(pLightDef, nullptr) << "the light chunk made a definition listed by the light manager";
        if (!pLightDef)
            return Rgb{-1, -1, -1};
        m_pLamp = dynamic_cast<OvSgLightNode*>(pLightDef->CreateInstance(0, "Lit_RedLamp", m_pScene, 0));
        m_Instances.push_back(m_pLamp);
        m_pLamp->m_fIntensityMultiplier = fMultiplier;

        // The picture's entity key draws with the lit program pair.
        std::string error;
        EXPECT_TRUE(WriteShaderCacheFiles("Data/ShaderCache", kPictureEntityKey, OvGetShaderCacheQualityLevel(), 0,
                                          kLitVertex, kPictureFragment3D, &error))
            << error;
        const OvShaderKey blit = m_pBlits->GetBlitMaterial()->m_Key;
        EXPECT_TRUE(WriteShaderCacheFiles("Data/ShaderCache", blit.m_auiWords, OvGetShaderCacheQualityLevel(), 0,
                                          kTest2DVertexProgram, kTest2DFragmentProgram, &error))
            << error;
        LoadShaderCache();
        RunFrames(3);
        const Frame frame = ReadBackBufferTarget();
        DumpFrame(frame, fMultiplier == 0.0f ? "light_off" : "light_on");
        return frame.At(kPictureSize / 2, kPictureSize / 2);
    }

    OvLightManager* m_pLights = nullptr;
    OvSgEntityNode* m_pEntity = nullptr;
    OvSgLightNode* m_pLamp = nullptr;
};

TEST_F(LightPictureTest, ARedPointLightReddensTheRuntimeLitQuad)
{
    const Rgb lit = Draw(1.0f);
    SCOPED_TRACE(::testing::Message() << "centre " << lit);
    EXPECT_GT(lit.r, 200);
    EXPECT_LT(lit.g, 40);
    EXPECT_LT(lit.b, 40);
    // The packet's records are the hand-computed light record: red, then the
    // position with the inverse radius.
    ASSERT_NE(m_pEntity, nullptr);
    const std::vector<float> expected = {1, 0, 0, 0, 0, 0, 4, 1.0f / kLightRadius};
    bool bFoundVertex = false;
    bool bFoundPixel = false;
    for (uint32_t b = 0; b < 2; ++b)
    {
        for (const FrameLinkRecord* p = m_pEntity->m_aListB[b].m_pHead; p; p = p->m_pNext)
            if (p->m_uiFirstRegister == 10 && p->m_uiRegisterCount >= 2)
                bFoundVertex = bFoundVertex || std::vector<float>(p->m_pfData, p->m_pfData + 8) == expected;
        for (const FrameLinkRecord* p = m_pEntity->m_aConstantSets[b].m_ListA.m_pHead; p; p = p->m_pNext)
            if (p->m_uiFirstRegister == 4 && p->m_uiRegisterCount >= 2)
                bFoundPixel = bFoundPixel || std::vector<float>(p->m_pfData, p->m_pfData + 8) == expected;
    }
    EXPECT_TRUE(bFoundVertex);
    EXPECT_TRUE(bFoundPixel);
}

TEST_F(LightPictureTest, WithTheIntensityMultiplierAtZeroTheQuadStaysDark)
{
    const Rgb dark = Draw(0.0f);
    SCOPED_TRACE(::testing::Message() << "centre " << dark);
    EXPECT_LT(dark.r, 60);
}
