// End to end under Xvfb: a level image holding a white quad that accepts
// projections (render flag 0x80) and a slide mesh whose material carries a solid
// red texture; the image's projector chunk carries its own copy of the slide, and
// its instance stands in the scene aimed at the quad. The traversal stacks it, the
// section submission adds its pass to queue 4 and the pass draws the slide through
// the projector's texture matrix over the quad, which turns red at the centre.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "OvPictureTestFixture.h"
#include "render/OvEntityStandIns.h"
#include "render/OvResEntity.h"
#include "render/OvSgEntityNode.h"
#include "render/light/OvDefProjectorNode.h"
#include "render/light/OvProjectorManager.h"
#include "render/light/OvSgProjectorNode.h"

namespace
{
// The pass's programs: the texture coordinate is the vertex through the entity's
// world x projector texture matrix (environment 72-75), sampled projectively.
const char* const kProjectorVertex =
    "!!ARBvp1.0\n"
    "PARAM m[4] = { program.env[1..4] };\n"
    "PARAM t[4] = { program.env[72..75] };\n"
    "TEMP p;\n"
    "MUL p, vertex.position.x, m[0];\n"
    "MAD p, vertex.position.y, m[1], p;\n"
    "MAD p, vertex.position.z, m[2], p;\n"
    "MAD result.position, vertex.position.w, m[3], p;\n"
    "MUL p, vertex.position.x, t[0];\n"
    "MAD p, vertex.position.y, t[1], p;\n"
    "MAD p, vertex.position.z, t[2], p;\n"
    "MAD result.texcoord[0], vertex.position.w, t[3], p;\n"
    "MOV result.color, vertex.color;\n"
    "END\n";
const char* const kProjectorFragment =
    "!!ARBfp1.0\n"
    "TEMP c;\n"
    "TXP c, fragment.texcoord[0], texture[0], 2D;\n"
    "MUL result.color, fragment.color.primary, c;\n"
    "END\n";

bool IsProjectorKey(const OvShaderKey& key)
{
    return key.GetDefinitionIndex() == OV_PROJECTOR_EFFECT_CODE;
}
}  // namespace

class ProjectorPictureTest : public OvPictureTest
{
protected:
    void SetUp() override
    {
        OvPictureTest::SetUp();
        if (IsSkipped())
            return;
        m_pEntities = OvEntityManager::Get();
        ASSERT_NE(m_pEntities, nullptr);
        m_uiSavedEnable = m_pEntities->m_uiEnableProjector;
        if (!OvProjectorManager::Get())
        {
            m_pSavedProjectors = OvProjectorManager::s_pInstance;
            m_pOwnProjectors = std::make_unique<OvProjectorManager>();
            OvProjectorManager::s_pInstance = m_pOwnProjectors.get();
        }
        OvGetLightStacks() = OvLightStacks();
    }
    void TearDown() override
    {
        if (m_pEntities)
            m_pEntities->m_uiEnableProjector = m_uiSavedEnable;
        OvGetLightStacks() = OvLightStacks();
        OvPictureTest::TearDown();
        if (m_pOwnProjectors)
        {
            OvProjectorManager::s_pInstance = m_pSavedProjectors;
            m_pOwnProjectors.reset();
        }
    }

    // Draws the quad with projectors on or off; answers the centre pixel.
    Rgb Draw(uint32_t uiEnableProjector)
    {
        m_pEntities->m_uiEnableProjector = uiEnableProjector;
        OvLevelImageBuilder level;
        level.m_Textures = {{"Pj_Tex_White", 4, 4, false, OvRGBA(255, 255, 255, 255)},
                            {"Pj_Tex_Red", 4, 4, false, OvRGBA(255, 0, 0, 255)}};
        level.m_Materials = {{"Pj_Mat_Quad", 0, false, true}, {"Pj_Mat_Slide", 1, false, true}};
        const float h = 2.0f;
        const float afCorners[4][3] = {{h, h, 0.0f}, {-h, h, 0.0f}, {-h, -h, 0.0f}, {h, -h, 0.0f}};
        level.m_Meshes.push_back(OvLevelMesh::Quad("Pj_Quad", afCorners, OvRGBA(255, 255, 255, 255), 0));
        level.m_Meshes.back().m_afPosition[2] = 10.0f;
        level.m_Meshes.back().m_uiRenderFlags |= 0x80u;
        const float s = 0.5f;
        const float afSlide[4][3] = {{s, s, 0.0f}, {-s, s, 0.0f}, {-s, -s, 0.0f}, {s, -s, 0.0f}};
        OvLevelMesh slide = OvLevelMesh::Quad("Pj_Slide", afSlide, OvRGBA(255, 255, 255, 255), 1);
        level.m_Meshes.push_back(slide);
        // At the camera, looking along +z at the quad's centre, carrying the
        // slide's mesh: its material and red texture.
        level.m_Projectors.push_back({"Pj_Lamp", 1});
        OvImageWriter writer;
        EXPECT_TRUE(level.Build(writer)) << level.GetError();
        std::string message;
        OvDefFileNode* pRoot = OvTestLoadImageFile(writer, m_Folder, "Pj", m_Roots, &message);
        EXPECT_NE(pRoot, nullptr) << message;
        MakeSceneAndWindow("PjScene", "PjWindow");
        PlaceMesh("Pj_Quad", m_pScene);

        OvDefProjectorNode* pDef = nullptr;
        for (OvDefNode* p = OvProjectorManager::Get()->GetFirstDefNode(); p; p = p->m_pNextDef)
            if (p->GetName() && std::string(p->GetName()) == "Pj_Lamp")
                pDef = dynamic_cast<OvDefProjectorNode*>(p);
        EXPECT_NE(pDef, nullptr) << "the projector chunk made a definition";
        if (!pDef)
            return Rgb{-1, -1, -1};
        EXPECT_NE(pDef->GetAssociatedNode(), nullptr) << "the chunk's data block became its resource";
        m_pProjector = dynamic_cast<OvSgProjectorNode*>(pDef->CreateInstance(0, "Pj|Lamp", m_pScene, 0));
        EXPECT_NE(m_pProjector, nullptr);
        if (!m_pProjector)
            return Rgb{-1, -1, -1};
        m_Instances.push_back(m_pProjector);
        m_pProjector->m_uiBaseFlags |= Bnf_ActiveRender;
        EXPECT_NE(m_pProjector->GetTexture(), nullptr);

        WriteCachePrograms({MakePictureKey(kPictureEntityKey), m_pBlits->GetBlitMaterial()->m_Key});
        RunFrames(2);
        // The pass's key is known once it was bound: its programs come from the
        // cache from then on.
        bool bPassShader = false;
        for (OvShader* pShader : HeldShaders())
        {
            if (!IsProjectorKey(pShader->m_Key))
                continue;
            bPassShader = true;
            std::string error;
            EXPECT_TRUE(WriteShaderCacheFiles("Data/ShaderCache", pShader->m_Key.m_auiWords,
                                              OvGetShaderCacheQualityLevel(), 0, kProjectorVertex,
                                              kProjectorFragment, &error))
                << error;
        }
        m_bPassShaderMade = bPassShader;
        if (bPassShader)
        {
            LoadShaderCache();
            for (OvShader* pShader : HeldShaders())
                if (IsProjectorKey(pShader->m_Key))
                    pShader->Load(nullptr, nullptr, 0);
            OvGetGLMaterialState().m_pBoundShader = nullptr;
        }
        RunFrames(3);
        const Frame frame = ReadBackBufferTarget();
        DumpFrame(frame, uiEnableProjector ? "projector_on" : "projector_off");
        return frame.At(kPictureSize / 2, kPictureSize / 2);
    }

    OvEntityManager* m_pEntities = nullptr;
    uint32_t m_uiSavedEnable = 0;
    std::unique_ptr<OvProjectorManager> m_pOwnProjectors;
    OvNodeBase* m_pSavedProjectors = nullptr;
    OvSgProjectorNode* m_pProjector = nullptr;
    bool m_bPassShaderMade = false;
};

TEST_F(ProjectorPictureTest, ARedSlideReddensTheQuadThroughTheProjectorPass)
{
    const Rgb lit = Draw(1);
    SCOPED_TRACE(::testing::Message() << "centre " << lit);
    EXPECT_TRUE(m_bPassShaderMade) << "the pass was bound with the projector shader";
    EXPECT_GT(lit.r, 200);
    EXPECT_LT(lit.g, 60);
    EXPECT_LT(lit.b, 60);
}

TEST_F(ProjectorPictureTest, WithProjectorsOffTheQuadKeepsItsColour)
{
    const Rgb plain = Draw(0);
    SCOPED_TRACE(::testing::Message() << "centre " << plain);
    EXPECT_FALSE(m_bPassShaderMade) << "no pass was drawn";
    EXPECT_GT(plain.r, 200);
    EXPECT_GT(plain.g, 200);
    EXPECT_GT(plain.b, 200);
}
