// The shadow manager's settings, its caster list and its projected-shadow
// targets: the executor reads the live manager's fields (with a recording back
// end), and the targets are drawn with OpenGL under the picture fixture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OvPictureTestFixture.h"
#include "core/OvAttribute.h"
#include "core/OvFrameBufferIndex.h"
#include "render/OvDisplayList.h"
#include "render/OvRenderTestBackEnd.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvGLRenderBackEnd.h"
#include "render/gl/OvGraphicsSettings.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvSgWindowNode.h"
#include "render/gl/OvTextureManager.h"
#include "render/light/OvCascadeFit.h"
#include "render/light/OvShadowManager.h"
#include "render/light/OvShadowProjectorNodes.h"
#include "world/OvSgCameraNode.h"

namespace
{
// Runs the display list executor against a live shadow manager with no OpenGL window. Each test
// gets a fresh manager, so a changed setting does not reach the next test.
class ShadowSettingsTest : public OvDisplayListFixture
{
protected:
    void SetUp() override
    {
        OvDisplayListFixture::SetUp();
        m_pShadows = std::make_unique<OvShadowManager>();
    }
    void TearDown() override
    {
        // The manager goes before the base fixture is torn down, the reverse of SetUp, so it does
        // not outlive what it was created on top of.
        m_pShadows.reset();
        OvDisplayListFixture::TearDown();
    }
    // Runs one frame with at most one caster in the given queue. Queue 0 means that nothing is
    // submitted. The log is emptied first, so a filter afterwards sees the calls of this frame
    // only.
    void Frame(uint32_t uiQueue)
    {
        m_Log.m_Calls.clear();
        BeginPass(m_pWindow);
        if (uiQueue)
            Submit(uiQueue, NewNode("caster"));
        EndFrame();
        m_pWindow->ExecuteViews();
    }
    std::unique_ptr<OvShadowManager> m_pShadows;
};
}  // namespace

TEST_F(ShadowSettingsTest, DefaultsAndTheDeclaredAttributes)
{
    OvShadowManager& r = *m_pShadows;
    EXPECT_EQ(r.m_iPriority, -401);
    EXPECT_EQ(OvShadowManager::s_Rtti.GetClassId(), OvMakeClassId("OSHM"));
    EXPECT_EQ(r.m_uiMaxShadowCasters, 3u);
    EXPECT_EQ(r.m_uiShadowResolution, 512u);
    EXPECT_EQ(r.m_uiShadowSmoothingPasses, 4u);
    // 0x22 has bits 1 and 5 set. Bit 5 lets casters register, and the caster list test below
    // clears it by writing 0x02.
    EXPECT_EQ(r.m_uiCasterRegistration, 0x22u);
    EXPECT_EQ(r.m_uiShadowMapSize, 2048u);
    // Cascade i covers the distances from entry i to entry i + 1, so this 5 is both the end of
    // cascade 0 and the start of cascade 1.
    EXPECT_FLOAT_EQ(r.m_afSplitDistances[1], 5.0f);
    EXPECT_FLOAT_EQ(r.m_fShadowStrength, 0.3f);

    OvAttribute root;
    r.DeclareAttributes(&root, nullptr);
    // Attributes are found by these exact strings, some with a member prefix and some without, so
    // renaming a declared attribute fails here.
    const char* apcNames[] = {"m_uiShadowMapSmoothingPasses", "m_uiShadowMapCasterCount", "m_uiEnableShadowMapping",
                              "m_uiShadowSmoothingPasses", "m_uiMaxShadowCasters", "m_uiShadowResolution", "m_fLbf",
                              "m_fMinVar", "m_fSplitDistances0", "m_fSplitDistances3", "m_fShadowStrength",
                              "m_fShadowBias", "ShadowClipPlaneHeight", "UsePlsForShadowMapDirection",
                              "DefaultShadowMapDirection"};
    for (const char* pcName : apcNames)
        EXPECT_NE(root.FindChild(pcName), nullptr) << pcName;
    EXPECT_STREQ(OvShadowManager::s_Rtti.m_pcCategory, "Gfx");
}

TEST_F(ShadowSettingsTest, TheExecutorClampsTheLiveCasterCountAndSkipsIdleSlots)
{
    // 25 is above the limit of 10. The queue used below belongs to slot 9, the last one the
    // clamped count allows and one the default count of 3 would leave out.
    m_pShadows->m_uiMaxShadowCasters = 25;
    m_pShadows->m_uiShadowSmoothingPasses = 0;
    Frame(RenderList_ToProjShadowTex0 + 9);
    EXPECT_EQ(m_pShadows->m_uiMaxShadowCasters, 10u) << "the clamp is written back into the manager";
    // Ten slots are allowed, but only the one with a caster is started; the nine empty ones cost
    // nothing.
    EXPECT_EQ(m_Log.Filter({"startproj", "endproj", "smooth"}),
              (std::vector<std::string>{"startproj 9", "endproj 9"}))
        << "no smoothing at 0 passes";
    // Slot 9 is empty now but was filled in the frame before, so it is started once more to wipe
    // the old shadow from its target. After a second empty frame there is nothing left to wipe.
    Frame(0);
    EXPECT_EQ(m_Log.Filter({"startproj"}), (std::vector<std::string>{"startproj 9"})) << "cleared once after emptying";
    Frame(0);
    EXPECT_TRUE(m_Log.Filter({"startproj"}).empty()) << "empty this frame and the last";
}

TEST_F(ShadowSettingsTest, TheCasterListHoldsReferencesUntilThePostUpdate)
{
    OvTestDrawNode* pA = NewNode("a");
    OvTestDrawNode* pB = NewNode("b");
    m_pShadows->AddShadowCaster(pA);
    m_pShadows->AddShadowCaster(pB);
    EXPECT_EQ(m_pShadows->GetShadowCasterCount(), 2u);
    // The node starts with one reference and the manager adds its own. PostUpdate must give back
    // exactly one for each listed node, which is why both counts are 1 again below.
    EXPECT_EQ(pA->GetRefCount(), 2);
    m_pShadows->PostUpdate();
    EXPECT_EQ(m_pShadows->GetShadowCasterCount(), 0u);
    EXPECT_EQ(pA->GetRefCount(), 1);
    EXPECT_EQ(pB->GetRefCount(), 1);

    // This clears bit 5 and keeps bit 1. AddShadowCaster checks the bit itself, so a direct call
    // is refused as well.
    m_pShadows->m_uiCasterRegistration = 0x02u;
    m_pShadows->AddShadowCaster(pA);
    EXPECT_EQ(m_pShadows->GetShadowCasterCount(), 0u) << "registration bit 5 off";
}

namespace
{
// Gives each test a manager under the picture fixture, for work that needs a real OpenGL context.
// m_bOpen tells whether a window could be opened; the tests skip themselves when it is false.
class ProjectedShadowPictureTest : public OvPictureTest
{
protected:
    void SetUp() override
    {
        OvPictureTest::SetUp();
        m_pShadows = std::make_unique<OvShadowManager>();
    }
    void TearDown() override
    {
        m_pShadows.reset();
        OvPictureTest::TearDown();
    }
    std::unique_ptr<OvShadowManager> m_pShadows;
};
}  // namespace

TEST_F(ProjectedShadowPictureTest, AStartedTargetIsMadeOnceAndClearedToWhite)
{
    if (!m_bOpen)
        GTEST_SKIP() << "no OpenGL window";
    m_pShadows->m_uiShadowResolution = 64;
    // 99 is a marker: reading 0 afterwards proves that the width is written even when the slot has
    // no texture yet.
    uint32_t uiWidth = 99;
    EXPECT_EQ(m_pShadows->GetProjectedShadowTexture(2, &uiWidth), nullptr);
    EXPECT_EQ(uiWidth, 0u);
    m_pShadows->EndProjectedShadows(2);   // nothing to end yet

    m_pShadows->StartProjectedShadows(2);
    auto* pTarget = dynamic_cast<OvDefRenderTargetTextureNode*>(m_pShadows->GetProjectedShadowTexture(2, &uiWidth));
    ASSERT_NE(pTarget, nullptr);
    EXPECT_EQ(uiWidth, 64u);
    uint8_t aucPixel[4] = {0, 0, 0, 0};
    // The pixel is read between start and end, while the slot's target is still the one being
    // drawn to. The buffer begins as zeros, so a read that fails cannot pass for white.
    OvGL().ReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, aucPixel);
    m_pShadows->EndProjectedShadows(2);
    EXPECT_EQ(aucPixel[0], 255);
    EXPECT_EQ(aucPixel[1], 255);
    EXPECT_EQ(aucPixel[2], 255);
    EXPECT_STREQ(pTarget->GetName(), "OvProjectedShadowTexture");
    // 0x3C0 covers bits 6 to 9, two fields of two bits, and with all four set each field holds 3.
    EXPECT_EQ(pTarget->m_uiSamplerFlags & 0x3C0u, 0x3C0u) << "both addressing fields 3";
    EXPECT_EQ(pTarget->GetResource()->m_uiFormat & 0xFFFFFu, OV_PROJECTED_SHADOW_FORMAT);
    // The border has the same 255 as the cleared texels, so a look-up that reads the border sees
    // the same as an empty part of the target.
    EXPECT_EQ(pTarget->m_BorderColour.r, 255);

    // A second start must reuse the texture. Getting the same pointer back shows that a slot does
    // not make a new one each frame.
    m_pShadows->StartProjectedShadows(2);
    m_pShadows->EndProjectedShadows(2);
    EXPECT_EQ(m_pShadows->GetProjectedShadowTexture(2, nullptr), pTarget) << "made once";
    m_pShadows->ReleaseTargets();
    EXPECT_EQ(m_pShadows->GetProjectedShadowTexture(2, nullptr), nullptr) << "slot 2 lies below the caster count 3";
}

TEST_F(ShadowSettingsTest, TheLiveManagerServesTheReceiversCascadeMatrices)
{
    // Constructing the manager is enough to install it as the shadow services; no other call has
    // been made at this point.
    EXPECT_EQ(OvGetEntityShadowServices(), m_pShadows.get());
    m_pShadows->m_uiShadowMapCasterCount = 2;
    OvNodeBase* pSavedTextures = OvTextureManager::s_pInstance;
    // Without a texture manager no shadow map can be made, which lets CreateRuntimeData run here
    // without OpenGL. The pointer is null only around that call and is put back at once.
    OvTextureManager::s_pInstance = nullptr;
    ASSERT_EQ(m_pShadows->CreateRuntimeData(), 1);
    OvTextureManager::s_pInstance = pSavedTextures;
    EXPECT_FALSE(m_pShadows->HasReceiverShadowMap()) << "no map made";

    m_pShadows->m_aCascadeTextureMatrices[1].SetTranslation(OvVector3(4.0f, 5.0f, 6.0f));
    // Entry 2 is filled although only two cascades exist, so a copy that ignored the cascade count
    // would return 9 here and not 0.
    m_pShadows->m_aCascadeTextureMatrices[2].SetTranslation(OvVector3(9.0f, 9.0f, 9.0f));
    OvMatrix44 aMatrices[3];
    // Three matrices are asked for and two cascades were made. The first two come from the manager
    // and the third is identity, so a receiver can ask for a fixed number.
    m_pShadows->GetReceiverMatrices(aMatrices, 3);
    EXPECT_EQ(aMatrices[1].GetTranslation().y, 5.0f);
    EXPECT_EQ(aMatrices[2].GetTranslation().x, 0.0f) << "past the cascades made: identity";
    m_pShadows->DeleteRuntimeData();

    m_pShadows.reset();
    EXPECT_EQ(OvGetEntityShadowServices(), nullptr) << "a dying manager uninstalls itself";
}

TEST_F(ShadowSettingsTest, WithoutATextureManagerTheCascadesAreMadeAndShadowMappingGoesOff)
{
    m_pShadows->m_uiShadowMapCasterCount = 2;
    OvNodeBase* pSavedTextures = OvTextureManager::s_pInstance;
    OvTextureManager::s_pInstance = nullptr;
    // The call still returns 1: a missing map does not count as a failure, and shadow mapping is
    // switched off in the settings instead.
    EXPECT_EQ(m_pShadows->CreateRuntimeData(), 1);
    OvTextureManager::s_pInstance = pSavedTextures;
    EXPECT_EQ(m_pShadows->m_pShadowMap, nullptr);
    EXPECT_EQ(m_pShadows->m_uiEnableShadowMapping, 0u);
    // A count of 2 fills entries 0 and 1 and leaves entry 2 null, so code that walks the cascades
    // has to stop at the count or test for null.
    EXPECT_NE(m_pShadows->m_apCascadeWindows[1], nullptr);
    EXPECT_EQ(m_pShadows->m_apCascadeWindows[2], nullptr) << "only the cascade count is made";
    m_pShadows->DeleteRuntimeData();
    EXPECT_EQ(m_pShadows->m_apCascadeWindows[0], nullptr);
    EXPECT_TRUE(m_pShadows->m_ProjectorNodes.empty());
}

TEST_F(ProjectedShadowPictureTest, CreateRuntimeDataMakesTheCascadesTheDepthMapAndTheProjectorNodes)
{
    if (!m_bOpen)
        GTEST_SKIP() << "no OpenGL window";
    ASSERT_EQ(m_pShadows->CreateRuntimeData(), 1);
    // One row for each cascade, in the order GetViewport returns the values. The cascades take
    // three cells of a two by two layout inside one shared map, and the cell at 500, 0 stays free.
    const float afViewports[3][4] = {{0, 500, 500, 500}, {500, 500, 500, 500}, {0, 0, 500, 500}};
    for (uint32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        OvSgWindowNode* pWindow = m_pShadows->m_apCascadeWindows[i];
        OvSgCameraNode* pCamera = m_pShadows->m_apCascadeCameras[i];
        ASSERT_NE(pWindow, nullptr);
        ASSERT_NE(pCamera, nullptr);
        EXPECT_EQ(std::string(pWindow->GetName()), "Shadow Window Cascade[" + std::to_string(i) + "]");
        EXPECT_EQ(std::string(pCamera->GetName()), "Shadow Camera Cascade[" + std::to_string(i) + "]");
        // The three windows draw into the same map, so a clear by cascade 1 or 2 could wipe depth
        // that an earlier cascade has already drawn.
        EXPECT_EQ(pWindow->m_uiFlags & 0x7u, i == 0 ? 0x7u : 0u) << "only cascade 0 clears";
        // The mask picks bits 4, 7, 8, 9, 10 and 14. Of these only 10 and 14 may be set, so a pass
        // that is switched on by mistake through one of the other four fails here.
        EXPECT_EQ(pWindow->m_uiFlags & 0x4790u, 0x4400u) << "normal render and shadow-map pass only";
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(pWindow->GetViewport()[k], afViewports[i][k]);
        EXPECT_EQ(pWindow->GetAspectMode(), 0u);
        EXPECT_EQ(pWindow->Active_Camera, pCamera);
        EXPECT_EQ(pWindow->GetRenderTarget(), m_pShadows->m_pShadowMap);
        EXPECT_EQ(pWindow->m_fClearDepth, 1.0f);
        EXPECT_NE(pWindow->m_uiBaseFlags & OV_WINDOW_BASE_OFFSCREEN, 0u);
        EXPECT_NE(pCamera->m_uiBaseFlags & OV_WINDOW_BASE_OFFSCREEN, 0u);
        EXPECT_EQ(pCamera->Perspective, 0u);
        // These sizes and the near and far values are only starting values. UpdateCascades
        // replaces them with a fitted size, a near of 0.01 and a far of 100.
        EXPECT_EQ(pCamera->OrthoScaleX, 800.0f);
        EXPECT_EQ(pCamera->OrthoScaleY, 800.0f);
        EXPECT_EQ(pCamera->NearZ, 50.0f);
        EXPECT_EQ(pCamera->FarZ, 400.0f);
    }
    OvDefRenderTargetTextureNode* pMap = m_pShadows->m_pShadowMap;
    ASSERT_NE(pMap, nullptr);
    EXPECT_STREQ(pMap->GetName(), "ShadowMap_Cascaded_0");
    ASSERT_NE(pMap->GetResource(), nullptr);
    EXPECT_EQ(pMap->GetResource()->m_uiWidth, 2048u);
    // 0x15 sets bits 0, 2 and 4, so the addressing bits 6 to 9 are all 0 here, unlike those of the
    // projected shadow targets.
    EXPECT_EQ(pMap->m_uiSamplerFlags & 0x3FFu, 0x15u);
    EXPECT_EQ(m_pShadows->m_uiEnableShadowMapping, 1u);
    OvGLRenderBackEnd backEnd;
    uint32_t uiWidth = 0;
    uint32_t uiFormat = 0;
    EXPECT_EQ(backEnd.GetShadowMap(&uiWidth, &uiFormat), pMap) << "the back end hands the live map to the smoothing";
    EXPECT_EQ(uiWidth, 2048u);
    EXPECT_EQ(uiFormat, pMap->GetResource()->m_uiFormat);

    // Ten nodes match the upper limit of the caster count. They are made although the count is
    // still at its default of 3, so raising it later needs no new nodes.
    ASSERT_EQ(m_pShadows->m_ProjectorNodes.size(), 10u);
    for (OvSgShadowProjectorNode* pNode : m_pShadows->m_ProjectorNodes)
    {
        EXPECT_EQ(pNode->m_fQuadWidth, 1.0f);
        EXPECT_EQ(pNode->m_fQuadHeight, 1.0f);
        EXPECT_EQ(pNode->WorldMatrix().GetTranslation().y, 10.0f);
    }
    m_pShadows->DeleteRuntimeData();
    EXPECT_EQ(m_pShadows->m_pShadowMap, nullptr);
    EXPECT_EQ(m_pShadows->m_apCascadeCameras[0], nullptr);
    EXPECT_TRUE(m_pShadows->m_ProjectorNodes.empty());
}

TEST_F(ProjectedShadowPictureTest, UpdateCascadesFitsAndSubmitsTheSoundCascadesIntoTheCurrentWindow)
{
    if (!m_bOpen)
        GTEST_SKIP() << "no OpenGL window";
    MakeSceneAndWindow("scene", "main");
    // UpdateCascades works from the active camera's matrices and the current window's scenes, so
    // the camera, its two matrices and the window must be in place before the first call.
    OvSgCameraNode* pActive = m_pCameras->GetDefaultCamera();
    m_pCameras->SetActiveCamera(pActive);
    pActive->BuildProjectionMatrix();
    pActive->BuildViewMatrix();
    m_pWindows->SetCurrentWindow(m_pWindow);
    ASSERT_EQ(m_pShadows->CreateRuntimeData(), 1);

    // A cascade whose slice starts at 0 is never fitted, so none is submitted.
    m_pShadows->m_afSplitDistances[0] = 0.0f;
    m_pShadows->UpdateCascades();
    // One cascade without a fit holds back all of them: cascade 1 has its camera, yet the
    // submitted count stays 0.
    EXPECT_EQ(m_pShadows->GetSubmittedCascades(), 0u);
    EXPECT_EQ(m_pShadows->m_apFittedCascades[0], nullptr);
    EXPECT_NE(m_pShadows->m_apFittedCascades[1], nullptr);

    // Slice 0 now runs from 0.01 to 5, so all three cascades can be fitted.
    m_pShadows->m_afSplitDistances[0] = 0.01f;
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    ASSERT_NE(pMaterials, nullptr);
    // The built-in materials may exist already. The flag remembers whether this test made them, so
    // that it deletes only its own.
    const bool bMadeBuiltIns = !pMaterials->GetBuiltIn(OV_MATERIAL_TO_SHADOW_MAP);
    if (bMadeBuiltIns)
        pMaterials->CreateBuiltInMaterials();
    m_pShadows->UpdateCascades();
    EXPECT_EQ(m_pShadows->GetSubmittedCascades(), 3u);
    // Splits 1 to 3 and the strength, in register 24 of both caster materials, for this bank.
    for (OvBuiltInMaterial eWhich : {OV_MATERIAL_TO_SHADOW_MAP, OV_MATERIAL_PARTICLE_TO_SHADOW_MAP})
    {
        const OvDefMaterialNode* pCaster = pMaterials->GetBuiltIn(eWhich);
        ASSERT_NE(pCaster, nullptr);
        ASSERT_EQ(pCaster->m_FragmentUserData.size(), 1u);
        const OvMaterialUserData& rData = pCaster->m_FragmentUserData[0];
        EXPECT_EQ(rData.m_uiRegister, 24u);
        // The values are stored once for each frame buffer bank, and the lowest bit of
        // FrameBufferIndex picks the bank of the current frame.
        const OvVector4& v = rData.m_aValues[FrameBufferIndex.load() & 1u];
        // 5, 20 and 60 are the far ends of the three slices, 0.01 to 5, 5 to 20 and 20 to 60. The
        // fourth value is the shadow strength.
        EXPECT_EQ(std::vector<float>({v.x, v.y, v.z, v.w}), std::vector<float>({5.0f, 20.0f, 60.0f, 0.3f}));
    }
    if (bMadeBuiltIns)
        pMaterials->DeleteMaterials();
    EXPECT_EQ(m_pShadows->m_fCascadeNear, 1.0f) << "the active camera's near";
    for (uint32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        OvSgCameraNode* pCamera = m_pShadows->m_apFittedCascades[i];
        ASSERT_EQ(pCamera, m_pShadows->m_apCascadeCameras[i]);
        // The fit is worked out again from the same camera and slice, for example 5 to 20 for
        // cascade 1. The test therefore checks which inputs the manager passes and where it stores
        // the results, not the fitting itself.
        const OvCascadeFitResult fit =
            OvFitCascadeVolume(pActive->m_View, pActive->m_Projection, m_pShadows->m_afSplitDistances[i],
                               m_pShadows->m_afSplitDistances[i + 1], OvVector4(5.0f, 10.0f, 5.0f, 0.0f), nullptr);
        EXPECT_EQ(pCamera->OrthoScaleX, fit.m_fOrthoSize);
        EXPECT_EQ(pCamera->NearZ, 0.01f);
        EXPECT_EQ(pCamera->FarZ, 100.0f);
        EXPECT_EQ(pCamera->WorldMatrix().GetTranslation().x, fit.m_Eye.x);
        // The product leads from the world through the cascade's view and projection into its part
        // of the shared map. Leaving out the last factor would make each cascade look up the whole
        // map. Only the x value of each row is compared.
        const OvMatrix44 expected = pCamera->m_View * pCamera->m_Projection * OvCascadeAtlasMatrix(i);
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(m_pShadows->m_aCascadeTextureMatrices[i].GetRow(r).x, expected.GetRow(r).x);
        OvSgWindowNode* pWindow = m_pShadows->m_apCascadeWindows[i];
        // The addresses are compared: the cascade window uses the main window's own scene list and
        // not a copy, so both draw the same scenes.
        EXPECT_EQ(&pWindow->GetSceneList(), &m_pWindow->GetSceneList());
        EXPECT_NE(pWindow->m_uiBaseFlags & OV_WINDOW_BASE_OFFSCREEN, 0u);
    }
    // Submissions are counted separately for each bank. The three cascades went into this one, so
    // the other must report itself as inactive.
    const uint32_t uiBank = FrameBufferIndex.load() & 1u;
    OvShadowMapState state = m_pShadows->GetShadowMapState(uiBank);
    EXPECT_TRUE(state.m_bEnabled && state.m_bActive);
    EXPECT_EQ(state.m_pShadowMap, m_pShadows->m_pShadowMap);
    EXPECT_FALSE(m_pShadows->GetShadowMapState(uiBank ^ 1u).m_bActive) << "the other bank submitted nothing";
    // Each drawn cascade window takes one off the count, here from 3 to 2.
    m_pShadows->OnCascadeWindowDrawn();
    EXPECT_EQ(m_pShadows->GetSubmittedCascades(), 2u);

    // A current window that is itself auxiliary skips the update; so does the switch.
    m_pWindow->m_uiBaseFlags |= OV_WINDOW_BASE_OFFSCREEN;
    // The count was 2 before this call, so 0 shows that a skipped update still resets it and
    // leaves no old submissions behind.
    m_pShadows->UpdateCascades();
    EXPECT_EQ(m_pShadows->GetSubmittedCascades(), 0u);
    // The window is made a normal one again, so that the next skip can only come from the switch.
    m_pWindow->m_uiBaseFlags &= ~OV_WINDOW_BASE_OFFSCREEN;
    m_pShadows->m_uiEnableShadowMapping = 0;
    m_pShadows->UpdateCascades();
    EXPECT_EQ(m_pShadows->GetSubmittedCascades(), 0u);
    m_pWindows->SetCurrentWindow(nullptr);
    m_pShadows->DeleteRuntimeData();
}

TEST_F(ProjectedShadowPictureTest, TheManagerTakesTheShadowFrameHooksOverAndCloseHandsThemBack)
{
    if (!m_bOpen)
        GTEST_SKIP() << "no OpenGL window";
    OvFrameNeighbourHooks* pBefore = &m_pWindows->GetNeighbours();
    m_pShadows->InstallFrameHooks();
    OvFrameNeighbourHooks& rHooks = m_pWindows->GetNeighbours();
    EXPECT_NE(&rHooks, pBefore);
    // No cascade is drawn in this test, so the count is written by hand. Bank 1 goes from 2 to 1,
    // while bank 0 already stands at 0 and has to stay there, since an unsigned count taken below
    // 0 would wrap to a huge number.
    m_pShadows->m_auiSubmittedCascades[1] = 2;
    rHooks.ShadowWindowDrawn(1);
    EXPECT_EQ(m_pShadows->m_auiSubmittedCascades[1], 1u);
    rHooks.ShadowWindowDrawn(0);
    EXPECT_EQ(m_pShadows->m_auiSubmittedCascades[0], 0u) << "never below 0";
    rHooks.ShadowUpdateCascades();   // no cascades made: only the counter is reset
    EXPECT_EQ(m_pShadows->GetSubmittedCascades(), 0u);
    // TearDown destroys the manager, so its hooks must be gone by then, or the window manager
    // would go on calling into it.
    m_pShadows->Close();
    EXPECT_EQ(&m_pWindows->GetNeighbours(), pBefore);
}

TEST_F(ShadowSettingsTest, TheQualityLevelSwitchesTheLiveManagersShadowMapping)
{
    // Applying a quality level also changes switches shared by the whole process, so a copy is
    // taken here and written back through the returned reference at the end.
    const OvGraphicsQualitySwitches saved = OvGetGraphicsQualitySwitches();
    const uint32_t auiExpected[4] = {0, 0, 1, 1};
    // The levels run 3, 0, 1, 2, 3, so shadow mapping has to go off and come back on within one
    // manager's life. Levels 0 and 1 switch it off, 2 and 3 switch it on.
    for (uint32_t q : {3u, 0u, 1u, 2u, 3u})
    {
        OvGraphicsSettings settings;
        settings.ApplyGraphicsQuality(q, 2);
        EXPECT_EQ(m_pShadows->m_uiEnableShadowMapping, auiExpected[q]) << "quality " << q;
    }
    OvGetGraphicsQualitySwitches() = saved;
}
