// End to end under Xvfb: views rendered into textures. A level image holds a
// mirror quad whose material shows a 64 x 64 texture, a red box between the
// camera and the mirror, a white wall behind the camera and a reflector chunk
// carrying a copy of the mirror quad; once the mirror has been drawn, the
// reflection renders the box and the wall into the texture. A second level holds a render-target entity facing a green box
// and a screen quad showing its texture, plus a render-target entity that only
// the first one's view could see.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "OvPictureTestFixture.h"
#include "render/OvReflectorNodes.h"
#include "render/OvRenderTargetNodes.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvResTexture.h"
#include "runtime/OvTextureCreateInterface.h"
#include "tools/pack/OvPackViewEntities.h"

namespace
{
constexpr uint32_t kReflectedAndTargeted = 0x18u;   // definition render bits 3 and 4
constexpr int32_t kTargetSize = 64;

// A quad of half size h centred on its entity, in the x-y plane.
OvLevelMesh CentredQuad(const std::string& name, float h, OvRGBA colour, int32_t iMaterial)
{
    const float afCorners[4][3] = {{-h, h, 0.0f}, {h, h, 0.0f}, {h, -h, 0.0f}, {-h, -h, 0.0f}};
    return OvLevelMesh::Quad(name, afCorners, colour, iMaterial);
}

void Place(OvLevelMesh& rMesh, float x, float y, float z)
{
    rMesh.m_afPosition[0] = x;
    rMesh.m_afPosition[1] = y;
    rMesh.m_afPosition[2] = z;
}
}  // namespace

class ViewPictureTest : public OvPictureTest
{
protected:
    void SetUp() override
    {
        OvPictureTest::SetUp();
        if (IsSkipped())
            return;
        m_pEntities = OvEntityManager::Get();
        ASSERT_NE(m_pEntities, nullptr);
        m_uiSavedEnable = m_pEntities->m_uiEnableReflectors;
        // The views ask the texture manager whether their texture is on screen.
        m_pSavedCreate = OvGetTextureCreateInterface();
        ASSERT_EQ(OvTextureManager::Get()->Open(), 1);
    }
    void TearDown() override
    {
        if (m_pEntities)
            m_pEntities->m_uiEnableReflectors = m_uiSavedEnable;
        OvSetTextureCreateInterface(m_pSavedCreate);
        OvPictureTest::TearDown();
    }

    // The loaded definition of that name.
    template <class T>
    T* FindDefinition(const char* pcName)
    {
        for (OvDefNode* pDef = m_pEntities->m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
            if (pDef->GetName() && std::string(pDef->GetName()) == pcName)
                return dynamic_cast<T*>(pDef);
        return nullptr;
    }

    // Loads the level, places the named meshes in the picture's scene and the
    // views below the node parentOf names (the scene when none); answers the views.
    std::vector<OvSgEntityNode*> Load(OvLevelImageBuilder& rLevel, const char* pcName,
                                      const std::vector<std::string>& placed,
                                      const std::function<OvSgNode*(const std::string&)>& parentOf = nullptr)
    {
        OvImageWriter writer;
        EXPECT_TRUE(rLevel.Build(writer)) << rLevel.GetError();
        std::string message;
        EXPECT_NE(OvTestLoadImageFile(writer, m_Folder, pcName, m_Roots, &message), nullptr) << message;
        MakeSceneAndWindow((std::string(pcName) + "Scene").c_str(), (std::string(pcName) + "Window").c_str());
        for (const std::string& name : placed)
            PlaceMesh(name, m_pScene);
        std::vector<OvSgEntityNode*> views;
        for (const OvLevelView& view : rLevel.m_Views)
        {
            auto* pDef = FindDefinition<OvDefEntityNode>(view.m_Name.c_str());
            EXPECT_NE(pDef, nullptr) << view.m_Name;
            if (!pDef)
                continue;
            EXPECT_NE(pDef->GetResource(), nullptr) << "the chunk's data block became its mesh";
            OvSgNode* pParent = parentOf ? parentOf(view.m_Name) : nullptr;
            auto* pView = dynamic_cast<OvSgEntityNode*>(
                pDef->CreateInstance(0, view.m_Name.c_str(), pParent ? pParent : m_pScene, 0));
            EXPECT_NE(pView, nullptr);
            if (!pView)
                continue;
            m_Instances.push_back(pView);
            views.push_back(pView);
        }
        WriteCachePrograms({MakePictureKey(kPictureEntityKey), m_pBlits->GetBlitMaterial()->m_Key});
        return views;
    }

    // The texel at the centre of a texture.
    static Rgb CentreTexel(OvNodeBase* pTexture) { return Texel(pTexture, kTargetSize / 2, kTargetSize / 2); }
    static Rgb Texel(OvNodeBase* pTexture, int32_t iX, int32_t iY)
    {
        auto* pDef = dynamic_cast<OvDefTextureNode*>(pTexture);
        OvResTexture* pResource = pDef ? pDef->GetResource() : nullptr;
        if (!pResource)
            return Rgb{-1, -1, -1};
        const std::vector<uint8_t> texels = OvGLTestContext::ReadTexture(pResource->GetName(), 0);
        if (texels.size() != size_t(kTargetSize) * kTargetSize * 4)
            return Rgb{-2, -2, -2};
        const size_t i = (size_t(iY) * kTargetSize + size_t(iX)) * 4;
        return Rgb{texels[i], texels[i + 1], texels[i + 2]};
    }

    // The centre texel of the mirror's texture after four frames (and one
    // near its left edge).
    Rgb DrawMirror(uint32_t uiEnable, Rgb* pEdge = nullptr)
    {
        m_pEntities->m_uiEnableReflectors = uiEnable;
        OvLevelImageBuilder level;
        level.m_Textures = {{"Rf_Tex_Mirror", kTargetSize, kTargetSize, false, OvRGBA(0, 0, 255, 255)},
                            {"Rf_Tex_White", 4, 4, false, OvRGBA(255, 255, 255, 255)}};
        level.m_Materials = {{"Rf_Mat_Mirror", 0, false, true}, {"Rf_Mat_Box", 1, false, true}};
        // The camera at the origin looks along +z: the mirror at depth 10, the
        // box at depth 5 covering the mirror's centre.
        level.m_Meshes.push_back(CentredQuad("Rf_Glass", 3.0f, OvRGBA(255, 255, 255, 255), 0));
        Place(level.m_Meshes.back(), 0.0f, 0.0f, 10.0f);
        level.m_Meshes.push_back(CentredQuad("Rf_Box", 0.5f, OvRGBA(255, 0, 0, 255), 1));
        Place(level.m_Meshes.back(), 0.0f, 0.0f, 5.0f);
        level.m_Meshes.back().m_uiRenderFlags |= kReflectedAndTargeted;
        // Behind the camera, seen only in the mirror: a white wall.
        level.m_Meshes.push_back(CentredQuad("Rf_Wall", 20.0f, OvRGBA(255, 255, 255, 255), 1));
        Place(level.m_Meshes.back(), 0.0f, 0.0f, -5.0f);
        level.m_Meshes.back().m_uiRenderFlags |= kReflectedAndTargeted;
        // The reflector's template: the mirror's size, facing the camera.
        level.m_Meshes.push_back(CentredQuad("Rf_Template", 3.0f, OvRGBA(128, 128, 128, 255), 0));
        level.m_Meshes.back().m_bNormals = true;
        level.m_Meshes.back().m_afNormal[2] = -1.0f;
        OvLevelView mirror;
        mirror.m_Name = "Rf_Mirror";
        mirror.m_iMesh = 3;
        mirror.m_afPosition[2] = 10.0f;
        mirror.m_uiWord = OvPackReflectorFlags(false, 2, 0);
        level.m_Views.push_back(mirror);

        const std::vector<OvSgEntityNode*> views = Load(level, "Rf", {"Rf_Glass", "Rf_Box", "Rf_Wall"});
        auto* pReflector = views.size() == 1 ? dynamic_cast<OvSgReflectorNode*>(views[0]) : nullptr;
        EXPECT_NE(pReflector, nullptr);
        if (!pReflector || !pReflector->m_pTexture)
            return Rgb{-1, -1, -1};
        EXPECT_FLOAT_EQ(pReflector->m_fWidth, 6.0f);
        RunFrames(4);
        DumpFrame(ReadBackBufferTarget(), uiEnable ? "mirror_on" : "mirror_off");
        if (pEdge)
            *pEdge = Texel(pReflector->m_pTexture, 4, kTargetSize / 2);
        return CentreTexel(pReflector->m_pTexture);
    }

    OvEntityManager* m_pEntities = nullptr;
    uint32_t m_uiSavedEnable = 0;
    OvTextureCreateInterface* m_pSavedCreate = nullptr;
};

TEST_F(ViewPictureTest, AMirrorShowsTheRedBoxInFrontOfIt)
{
    Rgb edge{};
    const Rgb centre = DrawMirror(1, &edge);
    EXPECT_TRUE(NearRgb(centre, Rgb{255, 0, 0})) << "texture centre " << centre;
    EXPECT_TRUE(NearRgb(edge, Rgb{255, 255, 255})) << "the wall behind the camera beside it " << edge;
}

TEST_F(ViewPictureTest, WithReflectorsOffTheMirrorTextureKeepsItsColour)
{
    const Rgb centre = DrawMirror(0);
    EXPECT_TRUE(NearRgb(centre, Rgb{0, 0, 255})) << "texture centre " << centre;
}

TEST_F(ViewPictureTest, ARenderTargetShowsTheGreenBoxItFacesAndOneSeenOnlyThroughItNeverRenders)
{
    OvLevelImageBuilder level;
    level.m_Textures = {{"Rt_Tex_Screen", kTargetSize, kTargetSize, false, OvRGBA(0, 0, 255, 255)},
                        {"Rt_Tex_White", 4, 4, false, OvRGBA(255, 255, 255, 255)},
                        {"Rt_Tex_Hidden", kTargetSize, kTargetSize, false, OvRGBA(255, 255, 0, 255)}};
    level.m_Materials = {{"Rt_Mat_Screen", 0, false, true}, {"Rt_Mat_Box", 1, false, true},
                         {"Rt_Mat_Hidden", 2, false, true}};
    // The main camera sees the screen quad at depth 10, whose texture the
    // first target draws into. That target stands at (20, 0, 0) looking along
    // +z at a green box; the second target's texture shows only on a quad
    // that the first target's view sees, beside the box, and the second target
    // itself is walked only inside that view.
    level.m_Meshes.push_back(CentredQuad("Rt_Screen", 3.0f, OvRGBA(255, 255, 255, 255), 0));
    Place(level.m_Meshes.back(), 0.0f, 0.0f, 10.0f);
    level.m_Meshes.push_back(CentredQuad("Rt_Box", 1.0f, OvRGBA(0, 255, 0, 255), 1));
    Place(level.m_Meshes.back(), 20.0f, 0.0f, 8.0f);
    level.m_Meshes.back().m_uiRenderFlags |= kReflectedAndTargeted;
    level.m_Meshes.push_back(CentredQuad("Rt_HiddenScreen", 1.0f, OvRGBA(255, 255, 255, 255), 2));
    Place(level.m_Meshes.back(), 22.5f, 0.0f, 8.0f);
    level.m_Meshes.back().m_uiRenderFlags |= kReflectedAndTargeted;
    for (int32_t iMaterial : {0, 2})
    {
        level.m_Meshes.push_back(CentredQuad(iMaterial ? "Rt_HiddenTemplate" : "Rt_Template", 1.0f,
                                             OvRGBA(128, 128, 128, 255), iMaterial));
        level.m_Meshes.back().m_bNormals = true;
    }
    OvLevelView target;
    target.m_Name = "Rt_Camera";
    target.m_eKind = OvLevelView::Kind::RenderTarget;
    target.m_iMesh = 3;
    target.m_afPosition[0] = 20.0f;
    target.m_uiWord = OvPackRenderTargetWord(2, 0);
    target.m_afAngles[0] = target.m_afAngles[1] = 60.0f;
    level.m_Views.push_back(target);
    target.m_Name = "Rt_HiddenCamera";
    target.m_iMesh = 4;
    target.m_afPosition[0] = 40.0f;
    level.m_Views.push_back(target);

    // The first target's window shows a scene of its own: the box, the hidden
    // screen and the hidden target, which the main window never walks.
    OvSgSceneNode* pOther = m_pScenes->CreateScene();
    ASSERT_NE(pOther, nullptr);
    pOther->SetName("RtOther");
    pOther->m_uiBaseFlags &= ~Bnf_ResetPending;
    m_Held.push_back(pOther);
    const std::vector<OvSgEntityNode*> views =
        Load(level, "Rt", {"Rt_Screen"}, [pOther](const std::string& name) -> OvSgNode* {
            return name == "Rt_HiddenCamera" ? pOther : nullptr;
        });
    PlaceMesh("Rt_Box", pOther);
    PlaceMesh("Rt_HiddenScreen", pOther);
    ASSERT_EQ(views.size(), 2u);
    auto* pTarget = dynamic_cast<OvSgRenderTargetNode*>(views[0]);
    auto* pHidden = dynamic_cast<OvSgRenderTargetNode*>(views[1]);
    ASSERT_NE(pTarget, nullptr);
    ASSERT_NE(pHidden, nullptr);
    ASSERT_NE(pTarget->m_pTexture, nullptr);
    ASSERT_NE(pHidden->m_pTexture, nullptr);
    auto* pWindow = dynamic_cast<OvSgWindowNodeBase*>(pTarget->GetWindow());
    ASSERT_NE(pWindow, nullptr);
    pWindow->AddScene(pOther);

    RunFrames(4);
    const Rgb centre = CentreTexel(pTarget->m_pTexture);
    SCOPED_TRACE(::testing::Message() << "texture centre " << centre);
    DumpFrame(ReadBackBufferTarget(), "render_target");
    EXPECT_TRUE(NearRgb(centre, Rgb{0, 255, 0}));
    EXPECT_EQ(pHidden->m_uiRenderPending, 1u) << "its texture is drawn only inside another target's view";
    EXPECT_TRUE(NearRgb(CentreTexel(pHidden->m_pTexture), Rgb{255, 255, 0})) << "its texture keeps its colour";
}
