/*
 * Checks projectors from their packed chunk to the passes they add to the display lists, without
 * drawing anything. Most tests build a projector by hand, put it on the light stacks and submit an
 * entity section, then read the entries that land in the projector queue. Others look at the
 * matrices UpdateFrustum derives, at what creating an instance does to the mesh, at registration
 * with the scene, and at reading a chunk back from an image. The order matters throughout: world
 * matrices are set before UpdateFrustum, and the stack is filled before a section is submitted.
 * The projector manager and the enable switch are shared state, which the fixture sets for each
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "OvLightTestFixture.h"
#include "OvTestImageLoad.h"
#include "render/OvResEntity.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvWindowManagerBase.h"
#include "render/light/OvDefProjectorNode.h"
#include "render/light/OvProjectorManager.h"
#include "render/light/OvSgProjectorNode.h"
#include "runtime/OvDefImage.h"
#include "tools/pack/OvPackProjectors.h"
#include "world/OvSceneGraphManager.h"
#include "world/OvSgSceneNode.h"

namespace
{
// The projection of the defaults, computed apart from the engine: a symmetric
// frustum, depth mapped to [-1, 1] with w = z.
OvVector4 ProjectReference(const OvVector3& viewPoint, float fHalfTanH, float fHalfTanV, float n, float f)
{
    // The depth term runs from -1 to 1 after the division by w: z = n gives -n over n, and z = f
    // gives f over f. The minus on y turns the view's downward y back up.
    return OvVector4(viewPoint.x / fHalfTanH, -viewPoint.y / fHalfTanV,
                     viewPoint.z * (f + n) / (f - n) - 2.0f * n * f / (f - n), viewPoint.z);
}

OvVector4 Transform(const OvVector4& v, const OvMatrix44& m)
{
    // The vector is a row on the left of the matrix, so translation sits in row 3 and a product A
    // * B applies A first.
    OvVector4 r;
    r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0];
    r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1];
    r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2];
    r.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3];
    return r;
}

// The floats of register uiRegister in a list, or empty.
std::vector<float> Register(const OvShaderConstantList& list, uint32_t uiRegister, uint32_t uiCount)
{
    // A record matches only if it holds the whole range asked for; a range split over two records
    // comes back empty.
    for (const FrameLinkRecord* p = list.m_pHead; p; p = p->m_pNext)
        if (uiRegister >= p->m_uiFirstRegister && uiRegister + uiCount <= p->m_uiFirstRegister + p->m_uiRegisterCount)
        {
            // A register is four floats: with a record starting at 72, register 74 begins at float
            // 8.
            const float* pf = p->m_pfData + 4 * (uiRegister - p->m_uiFirstRegister);
            return std::vector<float>(pf, pf + 4 * uiCount);
        }
    return {};
}
}  // namespace

// Gives each test its own projector manager, two textures to tell projectors apart and one
// material whose state the passes are expected to build on.
class ProjectorTest : public OvLightTest
{
protected:
    void SetUp() override
    {
        OvLightTest::SetUp();
        // The manager in place is kept aside and put back in TearDown, so tests running later find
        // it again.
        m_pSavedProjectors = OvProjectorManager::s_pInstance;
        m_pProjectors = std::make_unique<OvProjectorManager>();
        OvProjectorManager::s_pInstance = m_pProjectors.get();
        // UpdateFrustum leaves the matrices alone while this is 0, so it has to be set before any
        // projector is made.
        m_pEntities->m_uiEnableProjector = 1;
        m_pTexture = Keep(new OvDefTextureNode);
        m_pTexture->AddRef();
        m_pTexture2 = Keep(new OvDefTextureNode);
        m_pTexture2->AddRef();
        m_pMaterial = Keep(new OvDefMaterialNode);
        m_pMaterial->AddRef();
        // Recognisable starting values: a pass has to keep these bits and add its own to them.
        m_pMaterial->m_BasicState_m_uiState = 0x20u;
        m_pMaterial->m_BasicState_m_uiState1 = 0x7u;
    }
    void TearDown() override
    {
        // The base tears down while this fixture's manager is still installed. The saved pointer
        // goes back before the reset, so s_pInstance never points at a freed manager.
        OvLightTest::TearDown();
        OvProjectorManager::s_pInstance = m_pSavedProjectors;
        m_pProjectors.reset();
    }

    // A projector at the position looking along +z (y up), with a material and texture.
    OvSgProjectorNode* MakeProjector(const char* pcName, const OvVector3& at, OvDefTextureNode* pTexture = nullptr)
    {
        // The projector is made through its definition, since UpdateFrustum takes the field of
        // view and the near and far distances from there.
        auto* pDef = Keep(new OvDefProjectorNode);
        pDef->AddRef();
        auto* pProjector = Keep(dynamic_cast<OvSgProjectorNode*>(pDef->CreateInstance(0, pcName, nullptr, 0)));
        // Both copies of the world matrix are written, so the result doesn't depend on which of
        // them is current.
        for (uint32_t b = 0; b < 2; ++b)
        {
            pProjector->GetWorldMatrix(b) = OvMatrix44::Identity;
            pProjector->GetWorldMatrix(b).SetTranslation(at);
        }
        // The projector holds a reference of its own to the material, and below to the texture,
        // beside the fixture's; assigning the raw pointers adds none.
        m_pMaterial->AddRef();
        pProjector->m_pMaterial = m_pMaterial;
        OvDefTextureNode* pTex = pTexture ? pTexture : m_pTexture;
        pTex->AddRef();
        pProjector->m_pTexture = pTex;
        // Runs last because it derives the camera and texture matrices from the world matrix set
        // above. With projectors off it builds nothing, which one test uses to get an unbuilt
        // projector.
        pProjector->UpdateFrustum();
        return pProjector;
    }
    // Puts the projector straight on the stack in place of a scene traversal, so its distance and
    // registration play no part. No reference is taken.
    void Stack(OvSgProjectorNode* pProjector)
    {
        OvLightStacks& r = OvGetLightStacks();
        r.m_apProjectors[r.m_uiProjectorCount++] = pProjector;
    }
    // An entity accepting projections whose one section's box is given; submitted.
    OvSgEntityNode* Submit(const OvVector3& boxMin, const OvVector3& boxMax, uint8_t uiClass = 0,
                           uint32_t uiDefFlags = 0x80u)
    {
        // The same box serves as the section's and the whole entity's, so a test that moves it
        // moves both.
        OvDefEntityNode* pDef = MakeDefinition({{boxMin, boxMax, -1, -1, uiClass, {&m_Stone}, 0}}, boxMin, boxMax);
        // The flags are added to the definition's own; passing 0 makes an entity that refuses
        // projections.
        pDef->m_uiRenderFlags |= uiDefFlags;
        OvSgEntityNode* pEntity = MakeEntity(pDef);
        pEntity->m_uiRenderFlags |= OV_RNF_WINDOW_SHARE;   // the entry itself goes to its queue
        OvResEntityBase* pResource = pDef->GetResource();
        // The passes are added during this call, so the stack, the window flags and the cull level
        // must be set up beforehand.
        SubmitEntitySection(pResource->GetSection(0), pResource, pEntity);
        return pEntity;
    }

    std::unique_ptr<OvProjectorManager> m_pProjectors;
    OvNodeBase* m_pSavedProjectors = nullptr;
    OvDefTextureNode* m_pTexture = nullptr;
    OvDefTextureNode* m_pTexture2 = nullptr;
    OvDefMaterialNode* m_pMaterial = nullptr;
};

TEST_F(ProjectorTest, TwoStackedProjectorsGiveTwoPassesWithTheirOwnConstants)
{
    // The two stand one unit apart in x and carry different textures, so constants or materials
    // mixed up between the passes would show.
    OvSgProjectorNode* pA = MakeProjector("A", OvVector3(0, 0, -5));
    OvSgProjectorNode* pB = MakeProjector("B", OvVector3(1, 0, -5), m_pTexture2);
    Stack(pA);
    Stack(pB);
    OvSgEntityNode* pEntity = Submit(OvVector3(-1, -1, -1), OvVector3(1, 1, 1));
    const std::vector<OvDisplayListEntry*> passes = Queue(OV_PROJECTOR_QUEUE);
    ASSERT_EQ(passes.size(), 2u);
    const std::vector<OvDisplayListEntry*> original = Queue(0);
    ASSERT_EQ(original.size(), 1u);
    const OvSgProjectorNode* apProjectors[] = {pA, pB};
    const OvDefTextureNode* apTextures[] = {m_pTexture, m_pTexture2};
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        // Each pass brings a material of its own, carrying its projector's texture; the two
        // projectors share one source material.
        auto* pMaterial = dynamic_cast<OvDefMaterialNode*>(passes[i]->m_pMaterial);
        ASSERT_NE(pMaterial, nullptr);
        EXPECT_EQ(pMaterial->GetStageTexture(0), apTextures[i]);
        // The source state 0x20 stays and 0x8 and 0x10 are added, 0x38 in all, while the second
        // state word is passed on unchanged.
        EXPECT_EQ(pMaterial->m_BasicState_m_uiState, 0x20u | 0x8u | 0x10u);
        EXPECT_EQ(pMaterial->m_BasicState_m_uiState1, 0x7u);
        // The shader's definition index sits in bits 1 to 6 of the first key word, hence the shift
        // by one and the six-bit mask.
        EXPECT_EQ((pMaterial->m_Key.m_auiWords[0] >> 1) & 0x3Fu, 6u);
        EXPECT_EQ(pMaterial->m_uiKeyModifiers & 0x60u, 0x60u);
        EXPECT_EQ(apTextures[i]->m_uiSamplerFlags & 0x3C0u, 0x3C0u);
        // World first, then texture matrix: vertices are rows on the left, so they go from entity
        // space to world space and on to texture space.
        const OvMatrix44 expected = pEntity->WorldMatrix() * apProjectors[i]->m_TextureMatrix;
        EXPECT_EQ(Register(passes[i]->m_VertexConstants, 72, 4),
                  std::vector<float>(&expected.m[0][0], &expected.m[0][0] + 16));
        // This register is the same for both projectors; only the four from 72 on differ between
        // them.
        EXPECT_EQ(Register(passes[i]->m_VertexConstants, 43, 1), (std::vector<float>{0, 0, 1, 0}));
        // A pass draws the section's geometry again from the same packet rather than from a copy.
        EXPECT_EQ(passes[i]->m_pPacket, original[0]->m_pPacket);
    }
    EXPECT_NE(Register(passes[0]->m_VertexConstants, 72, 4), Register(passes[1]->m_VertexConstants, 72, 4));
    EXPECT_TRUE(Register(original[0]->m_VertexConstants, 72, 4).empty()) << "the entry itself is unchanged";
    EXPECT_TRUE(Register(original[0]->m_VertexConstants, 43, 1).empty());
    // The section was submitted without a material, and the pass's material must not find its way
    // back into the original entry.
    EXPECT_EQ(original[0]->m_pMaterial, nullptr);
}

TEST_F(ProjectorTest, SectionsOutsideTheProjectorCameraOrOutOfReachGetNoPass)
{
    // One section box seen from a projector at the origin looking along +z, with the number of
    // passes it should get.
    struct Case
    {
        const char* m_pcName;
        OvVector3 m_Min, m_Max;
        uint8_t m_uiClass;
        int32_t m_iCullLevel;
        size_t m_uiPasses;
    };
    // With a field of view of 90 degrees the view is as wide to each side as it is deep: at z = 6
    // it ends at x = 6, so a box starting at x = 40 is out. The class 1 rows then vary distance
    // and level alone, with boxes straight ahead.
    const Case cases[] = {
        {"in front", OvVector3(-1, -1, 4), OvVector3(1, 1, 6), 0, -1, 1},
        {"behind the near plane", OvVector3(-1, -1, -8), OvVector3(1, 1, -6), 0, -1, 0},
        {"off to the side", OvVector3(40, -1, 4), OvVector3(42, 1, 6), 0, -1, 0},
        {"class 1 beyond the table at level 0", OvVector3(-1, -1, 14), OvVector3(1, 1, 16), 1, 0, 0},
        {"class 1 within the table", OvVector3(-1, -1, 4), OvVector3(1, 1, 6), 1, 0, 1},
        {"class 1 at detail level -1", OvVector3(-1, -1, 14), OvVector3(1, 1, 16), 1, -1, 1},
    };
    // The table holds squared distances, 100 for 10 units: a box from z = 14 to 16 lies beyond it,
    // one from 4 to 6 within.
    m_Services.m_CullTable = {0, 0, 0, 100.0f};   // level 0, class 1: 10 units
    Stack(MakeProjector("P", OvVector3(0, 0, 0)));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcName);
        m_Services.m_iCullLevel = c.m_iCullLevel;
        // The queue keeps the passes of earlier cases, so each case compares its size before and
        // after.
        const size_t uiBefore = Queue(OV_PROJECTOR_QUEUE).size();
        Submit(c.m_Min, c.m_Max, c.m_uiClass);
        EXPECT_EQ(Queue(OV_PROJECTOR_QUEUE).size() - uiBefore, c.m_uiPasses);
    }
}

TEST_F(ProjectorTest, NothingIsAddedForAuxiliaryViewsRefusingEntitiesInactiveProjectorsOrAnEmptyStack)
{
    // Runs before anything is stacked. Each later step changes one condition and puts it back, so
    // an empty queue can be laid to that condition alone.
    Submit(OvVector3(-1, -1, 4), OvVector3(1, 1, 6));
    EXPECT_TRUE(Queue(OV_PROJECTOR_QUEUE).empty()) << "empty stack";

    OvSgProjectorNode* pProjector = MakeProjector("P", OvVector3());
    Stack(pProjector);
    // The box is the one that gets a pass when all conditions hold, so only the missing flag can
    // keep it out.
    Submit(OvVector3(-1, -1, 4), OvVector3(1, 1, 6), 0, 0u);
    EXPECT_TRUE(Queue(OV_PROJECTOR_QUEUE).empty()) << "definition without render flag 0x80";

    pProjector->m_uiBaseFlags &= ~Bnf_ActiveRender;
    Submit(OvVector3(-1, -1, 4), OvVector3(1, 1, 6));
    EXPECT_TRUE(Queue(OV_PROJECTOR_QUEUE).empty()) << "inactive projector";
    pProjector->m_uiBaseFlags |= Bnf_ActiveRender;

    m_pWindow->m_uiBaseFlags |= OV_WINDOW_AUXILIARY_VIEW;
    Submit(OvVector3(-1, -1, 4), OvVector3(1, 1, 6));
    EXPECT_TRUE(Queue(OV_PROJECTOR_QUEUE).empty()) << "auxiliary view";
    m_pWindow->m_uiBaseFlags &= ~OV_WINDOW_AUXILIARY_VIEW;

    OvSgProjectorNode* pBare = MakeProjector("Bare", OvVector3());
    // Gives back the reference MakeProjector took before the pointer is cleared.
    OvNodeBase::Release(pBare->m_pMaterial);
    pBare->m_pMaterial = nullptr;
    // Emptied first, as the complete projector still on the stack would otherwise add a pass of
    // its own.
    OvGetLightStacks().m_uiProjectorCount = 0;
    Stack(pBare);
    Submit(OvVector3(-1, -1, 4), OvVector3(1, 1, 6));
    EXPECT_TRUE(Queue(OV_PROJECTOR_QUEUE).empty()) << "a projector whose mesh gave no material";

    // Projectors off since it was made: its texture matrix was never built.
    m_pEntities->m_uiEnableProjector = 0;
    // Made while projectors are off, so the UpdateFrustum call inside MakeProjector builds no
    // matrix.
    OvSgProjectorNode* pUnbuilt = MakeProjector("Unbuilt", OvVector3());
    m_pEntities->m_uiEnableProjector = 1;
    OvGetLightStacks().m_uiProjectorCount = 0;
    Stack(pUnbuilt);
    Submit(OvVector3(-1, -1, 4), OvVector3(1, 1, 6));
    EXPECT_TRUE(Queue(OV_PROJECTOR_QUEUE).empty()) << "a projector without a texture matrix";
    // Now that projectors are on, this call builds the matrix. The queue has stayed empty up to
    // here, so the single pass below is this projector's.
    pUnbuilt->UpdateFrustum();
    Submit(OvVector3(-1, -1, 4), OvVector3(1, 1, 6));
    EXPECT_EQ(Queue(OV_PROJECTOR_QUEUE).size(), 1u) << "once built, it projects";
}

TEST_F(ProjectorTest, UpdateFrustumBuildsTheProjectionAndTextureMatrix)
{
    OvSgProjectorNode* pProjector = MakeProjector("P", OvVector3(2, 3, 4));
    // A reference into the camera, so the checks after each later UpdateFrustum see the new
    // projection through it.
    const OvMatrix44& P = pProjector->GetCamera()->m_Projection;
    // The default field of view of 90 degrees has a half-angle tangent of 1. Near 0.01 and far
    // 1000 give 1000.01 / 999.99 for depth scale and -2 x 0.01 x 1000 / 999.99 for its offset.
    EXPECT_FLOAT_EQ(P.m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(P.m[1][1], -1.0f);
    EXPECT_FLOAT_EQ(P.m[2][2], 1000.01f / 999.99f);
    EXPECT_FLOAT_EQ(P.m[3][2], -20.0f / 999.99f);
    EXPECT_EQ(P.m[2][3], 1.0f);
    EXPECT_EQ(P.m[3][3], 0.0f);
    // A point on the axis maps to the texture's centre; one off the axis as the
    // reference projection says.
    const OvMatrix44& T = pProjector->m_TextureMatrix;
    // Five units straight ahead of the projector at (2, 3, 4); dividing by w brings the point to
    // 0.5, 0.5.
    const OvVector4 onAxis = Transform(OvVector4(2, 3, 9, 1), T);
    EXPECT_NEAR(onAxis.x / onAxis.w, 0.5f, 1e-5f);
    EXPECT_NEAR(onAxis.y / onAxis.w, 0.5f, 1e-5f);
    // Relative to the projector the point is (1, 2, 4), or (1, -2, 4) with view y running down.
    // The projection turns y again, so clip x is 1, y is 2 and w is 4.
    const OvVector4 clip = Transform(OvVector4(3, 5, 8, 1), pProjector->GetCamera()->m_ViewProjection);
    // The view's up is the negated y row: view y runs down the world's.
    const OvVector4 expected = ProjectReference(OvVector3(1, -2, 4), 1.0f, 1.0f, 0.01f, 1000.0f);
    EXPECT_NEAR(clip.x, expected.x, 1e-4f);
    EXPECT_NEAR(clip.y, expected.y, 1e-4f);
    EXPECT_NEAR(clip.z, expected.z, 1e-3f);
    EXPECT_NEAR(clip.w, expected.w, 1e-4f);

    // A viewport crop multiplies by the crop matrix.
    pProjector->GetCamera()->bEnableViewPort = 1;
    // A crop of half the width starting at a quarter is centred: the x scale doubles from 1 to 2
    // and no sideways offset appears.
    pProjector->GetCamera()->ViewPort = OvVector4(0.25f, 0.0f, 0.5f, 1.0f);
    pProjector->UpdateFrustum();
    EXPECT_FLOAT_EQ(P.m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(P.m[2][0], 0.0f);
    EXPECT_FLOAT_EQ(P.m[3][0], 0.0f) << "(1 - 0.5 - 0.5) x 2 over w 0";

    // Without a definition: 90, 90, 0.01 and 10; a field of view of 0 keeps the identity.
    auto* pLoose = Keep(new OvSgProjectorNode);
    pLoose->AddRef();
    // Called by hand because the node didn't come from a definition's CreateInstance; its camera
    // has to exist before UpdateFrustum writes to it.
    ASSERT_EQ(pLoose->CreateRuntimeData(), 1);
    pLoose->UpdateFrustum();
    EXPECT_FLOAT_EQ(pLoose->GetCamera()->m_Projection.m[3][2], -0.2f / 9.99f);
    EXPECT_EQ(pLoose->GetCamera()->FarZ, 10.0f);
    auto* pFlat = dynamic_cast<OvDefProjectorNode*>(pProjector->GetDefinition());
    pFlat->m_fHorizFov = 0.0f;
    // The crop is switched off too, so that the matrix checked below is the bare projection.
    pProjector->GetCamera()->bEnableViewPort = 0;
    pProjector->UpdateFrustum();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(P.m[r][c], r == c ? 1.0f : 0.0f);

    // Projectors off: cameras and texture matrices stay as they are.
    const OvMatrix44 frozen = pProjector->m_TextureMatrix;
    m_pEntities->m_uiEnableProjector = 0;
    // The field of view is valid again and the projector moves 50 units, so a rebuild would be
    // bound to change the matrix.
    pFlat->m_fHorizFov = 90.0f;
    pProjector->GetWorldMatrix(0).SetTranslation(OvVector3(50, 0, 0));
    pProjector->GetWorldMatrix(1).SetTranslation(OvVector3(50, 0, 0));
    pProjector->UpdateFrustum();
    EXPECT_EQ(std::memcmp(&frozen, &pProjector->m_TextureMatrix, sizeof(frozen)), 0);
}

TEST_F(ProjectorTest, InitNamesTheCameraAndWhitensTheMesh)
{
    struct Case
    {
        const char* m_pcName;
        const char* m_pcCamera;
    };
    // The camera is named after the last part of the instance name, whether that part is set off
    // by a bar, a slash or a backslash.
    for (const Case& c : {Case{"a|b|Lamp", "OvSgCamera_Lamp"}, Case{"Lamp", "OvSgCamera_Lamp"},
                          Case{"x/y\\Slide", "OvSgCamera_Slide"}})
    {
        SCOPED_TRACE(c.m_pcName);
        EXPECT_STREQ(MakeProjector(c.m_pcName, OvVector3())->GetCamera()->GetName(), c.m_pcCamera);
    }
    auto* pLoose = Keep(new OvSgProjectorNode);
    pLoose->AddRef();
    pLoose->CreateRuntimeData();
    EXPECT_STREQ(pLoose->GetCamera()->GetName(), "OvSgCamera_NoName");

    // The mesh's colours become opaque white; its first material and texture are taken.
    auto* pDef = Keep(new OvDefProjectorNode);
    pDef->AddRef();
    auto* pMesh = new OvResEntity;
    // Two colours of four bytes each, none of them 0xFF, so every byte has to change.
    pMesh->m_aStreams[OV_STREAMS_COLOUR].push_back(std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
    pDef->SetAssociatedNode(pMesh);
    // The stage has to exist before its texture can be set; the material from SetUp may have none.
    if (m_pMaterial->GetStageCount() == 0)
        m_pMaterial->AddStage();
    m_pMaterial->SetStageTexture(0, m_pTexture);
    pMesh->SetSections({OvEntitySection::MakeInitial()});
    pMesh->AddPacket(0, m_pMaterial);
    auto* pProjector = Keep(dynamic_cast<OvSgProjectorNode*>(pDef->CreateInstance(0, "Slide", nullptr, 0)));
    // The colours are overwritten in the mesh itself as the instance is created, not in a copy
    // held by the projector.
    EXPECT_EQ(pMesh->m_aStreams[OV_STREAMS_COLOUR][0], std::vector<uint8_t>(8, 0xFF));
    EXPECT_EQ(pProjector->GetMaterial(), m_pMaterial);
    EXPECT_EQ(pProjector->GetTexture(), m_pTexture);
}

TEST_F(ProjectorTest, RegistrationCountsOnceInTheFirstFrameAndFollowsDistanceAndActiveRender)
{
    OvSceneGraphManager* pScenes = OvSceneGraphManager::Get();
    ASSERT_NE(pScenes, nullptr);
    // Registration goes to the scene named here, so the test puts in its own and restores this one
    // at the end.
    OvSgSceneNode* pSavedScene = pScenes->m_pUpdatingScene;
    auto* pScene = Keep(new OvSgSceneNode);
    pScene->AddRef();
    OvSgCameraNode* pDefault = m_pCameras->CreateCamera();
    m_pCameras->m_pDefaultCamera = pDefault;
    m_pProjectors->SetMaxDistance(1000.0f);
    // Counts entries rather than asking for presence, so a projector added twice in one frame
    // gives 2.
    auto count = [pScene](OvNodeBase* p) {
        uint32_t n = 0;
        for (uint32_t i = 0; i < pScene->m_Projectors.m_uiCount; ++i)
            n += pScene->m_Projectors.Get(i) == static_cast<void*>(p) ? 1u : 0u;
        return n;
    };
    OvSgProjectorNode* pProjector = MakeProjector("P", OvVector3(999, 0, 0));
    // Distance is taken from the projector's camera, not from its own world matrix: the later
    // steps move the camera alone. 999 is just inside the maximum of 1000.
    pProjector->GetCamera()->GetWorldMatrix(0).SetTranslation(OvVector3(999, 0, 0));
    pProjector->GetCamera()->GetWorldMatrix(1).SetTranslation(OvVector3(999, 0, 0));
    pScenes->m_pUpdatingScene = pScene;
    // The scene's frame: children (the projector registers), then its clients.
    auto frame = [&] {
        // The list of projectors is emptied for each frame, while the scene's clients stay
        // registered from one frame to the next.
        pScene->m_Projectors.m_uiCount = 0;
        // The projector must run first: its Update registers it, and the scene's Update then lists
        // its clients, which is why the very first frame already counts it.
        pProjector->Update();
        pScene->Update();
    };
    frame();
    EXPECT_EQ(count(pProjector), 1u) << "the registering frame counts it once";
    EXPECT_TRUE(pScene->GetClients().Contains(pProjector));
    EXPECT_EQ(pProjector->GetScene(), pScene);
    frame();
    EXPECT_EQ(count(pProjector), 1u);
    EXPECT_EQ(pScene->GetClients().GetCount(), 1u) << "registered once";

    // At exactly the max distance it is left out.
    pProjector->GetCamera()->GetWorldMatrix(0).SetTranslation(OvVector3(1000, 0, 0));
    pProjector->GetCamera()->GetWorldMatrix(1).SetTranslation(OvVector3(1000, 0, 0));
    frame();
    EXPECT_EQ(count(pProjector), 0u);

    // ActiveRender clear: left out.
    pProjector->GetCamera()->GetWorldMatrix(0).SetTranslation(OvVector3(10, 0, 0));
    pProjector->GetCamera()->GetWorldMatrix(1).SetTranslation(OvVector3(10, 0, 0));
    pProjector->m_uiBaseFlags &= ~Bnf_ActiveRender;
    frame();
    EXPECT_EQ(count(pProjector), 0u);

    // Leaving the tree unregisters it and clears ActiveRender; it registers again
    // only once ActiveRender is set and its Update runs.
    pProjector->m_uiBaseFlags |= Bnf_ActiveRender;
    pProjector->OnRemovingFromTree();
    EXPECT_FALSE(pScene->GetClients().Contains(pProjector));
    EXPECT_EQ(pProjector->GetScene(), nullptr);
    EXPECT_EQ(pProjector->m_uiBaseFlags & Bnf_ActiveRender, 0u);
    // With the flag clear, Update does not register the projector, so the scene has no client to
    // list.
    frame();
    EXPECT_EQ(count(pProjector), 0u);
    pProjector->m_uiBaseFlags |= Bnf_ActiveRender;
    frame();
    EXPECT_EQ(count(pProjector), 1u);
    EXPECT_TRUE(pScene->GetClients().Contains(pProjector));

    // The scene gives up its runtime data while it is still the updating one; the manager's camera
    // pointer is cleared before the camera is released, so it isn't left dangling.
    pScene->DeleteRuntimeData();
    pScenes->m_pUpdatingScene = pSavedScene;
    m_pCameras->m_pDefaultCamera = nullptr;
    OvNodeBase::Release(pDefault);
}

TEST_F(ProjectorTest, TheChunkFillsTheDefinitionAndAShortChunkIsRefused)
{
    OvDefProjectorHeaderRecord record = OvPackDefaultProjectorRecord();
    record.m_fHorizFov = 60.0f;
    record.m_fVertFov = 45.0f;
    record.m_fNear = 0.5f;
    record.m_fFar = 250.0f;
    record.m_iAnimatorChannel = 2;
    // Element 13 of the flat matrix is row 3, column 1 (3 x 4 + 1), the y translation read back
    // below.
    record.m_afLocalMatrix[13] = 7.0f;
    record.m_fFogNear = 3.0f;
    record.m_fFogFar = 30.0f;
    record.m_Scatter.m_fMieHeight = 12.0f;
    // The fourth component of both scatter vectors is set to 9 and must come back as 0: only the
    // first three are carried over.
    record.m_Scatter.m_afRaylieghScatter[3] = 9.0f;
    record.m_Scatter.m_afMieScatter[1] = 0.25f;
    record.m_Scatter.m_afMieScatter[3] = 9.0f;
    record.m_Scatter.m_afMieScatterParams[2] = 0.75f;
    OvImageWriter writer;
    writer.AddHeader(OvPackProjectorHeader("Slide", record));
    OvPackHeader shortHeader = OvPackProjectorHeader("Short", record);
    // Cut to 100 bytes, fewer than the 336 a projector record needs.
    shortHeader.m_Extra.resize(100);
    writer.AddHeader(shortHeader);
    OvTestReadImage read(OvTestWriteImage(writer), "Levels/Slide.Epc", "Slide");
    ASSERT_NE(read.m_eState, OvImageReadState::NotFound);
    // An image holding a short chunk may be refused as a whole. Then the message has to give the
    // reason, and there are no chunks left to read by hand.
    if (read.m_eState == OvImageReadState::Refused)
    {
        EXPECT_NE(read.m_Image.GetMessage().find("shorter than 336"), std::string::npos) << read.m_Image.GetMessage();
        return;
    }
    OvDefProjectorHeader header;
    OvImageCheck check("Levels/Slide.Epc");
    // The record functions registered for the header's class are run on chunk 0, the whole one,
    // and each must accept it.
    for (OvImageRecordFunction pfn : OvGetImageRecordFunctions(header.GetRtti()))
        ASSERT_TRUE(pfn(&header, read.m_Image.GetRootBlock(), read.m_Image.GetChunk(0).m_uiOffset, check))
            << check.GetMessage();
    auto* pDef = dynamic_cast<OvDefProjectorNode*>(header.CreateDefNode());
    ASSERT_NE(pDef, nullptr);
    Keep(pDef)->AddRef();
    // The header is a local of this test, so the definition lets go of it before it goes out of
    // scope.
    pDef->SetChunkHeader(nullptr);
    EXPECT_EQ(pDef->m_fHorizFov, 60.0f);
    EXPECT_EQ(pDef->m_fVertFov, 45.0f);
    EXPECT_EQ(pDef->m_fNear, 0.5f);
    EXPECT_EQ(pDef->m_fFar, 250.0f);
    EXPECT_EQ(pDef->m_iAnimatorControlChannelIndex, 2);
    EXPECT_EQ(pDef->m_LocalToWorld.m[3][1], 7.0f);
    EXPECT_EQ(pDef->m_Fog.FogNear, 3.0f);
    EXPECT_EQ(pDef->m_Fog.FogFar, 30.0f);
    EXPECT_EQ(pDef->m_Scatter.MieHeight, 12.0f);
    EXPECT_EQ(pDef->m_Scatter.RaylieghScatter.w, 0.0f);
    EXPECT_EQ(pDef->m_Scatter.MieScatter.y, 0.25f);
    EXPECT_EQ(pDef->m_Scatter.MieScatter.w, 0.0f);
    EXPECT_EQ(pDef->m_Scatter.MieScatterParams.z, 0.75f);
    EXPECT_EQ(pDef->m_Lod.m_iIndex, -1);
    EXPECT_EQ(pDef->m_uiExtFlags & OV_PROJECTOR_DEF_EXT_FLAG, OV_PROJECTOR_DEF_EXT_FLAG);

    OvDefProjectorHeader shortRead;
    OvImageCheck shortCheck("Levels/Slide.Epc");
    bool bAll = true;
    // The call stands before the && so that all functions run even after one has refused; with
    // bAll first, a refusal would skip the rest.
    for (OvImageRecordFunction pfn : OvGetImageRecordFunctions(shortRead.GetRtti()))
        bAll = pfn(&shortRead, read.m_Image.GetRootBlock(), read.m_Image.GetChunk(1).m_uiOffset, shortCheck) && bAll;
    EXPECT_FALSE(bAll);
    // The message has to lead to the place: it names the file and the offset of the refused chunk.
    EXPECT_NE(shortCheck.GetMessage().find("Levels/Slide.Epc"), std::string::npos) << shortCheck.GetMessage();
    EXPECT_NE(shortCheck.GetMessage().find(std::to_string(read.m_Image.GetChunk(1).m_uiOffset)), std::string::npos);
}

TEST_F(ProjectorTest, TheWindowManagersFrustumHookRunsUpdateFrustum)
{
    OvSgProjectorNode* pProjector = MakeProjector("P", OvVector3());
    // Moved after MakeProjector built the matrices at the origin, so they are out of date until
    // the hook runs.
    pProjector->GetWorldMatrix(0).SetTranslation(OvVector3(0, 0, 5));
    pProjector->GetWorldMatrix(1).SetTranslation(OvVector3(0, 0, 5));
    const OvMatrix44 before = pProjector->m_TextureMatrix;
    OvFrameNeighbourHooks hooks;
    hooks.ProjectorUpdateFrustum(pProjector);
    EXPECT_NE(std::memcmp(&before, &pProjector->m_TextureMatrix, sizeof(before)), 0);
    // The camera has taken over the projector's new position, not just the texture matrix.
    EXPECT_EQ(pProjector->GetCamera()->WorldMatrix().GetTranslation().z, 5.0f);
}
