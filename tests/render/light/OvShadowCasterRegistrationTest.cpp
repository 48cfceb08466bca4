// What entities reach of the live shadow manager: the entity update registers
// projected-shadow casters, which the manager keeps (with a reference) until its
// post-update; the shadow focus hands its world matrix and its sample's light
// direction to the manager; and the light manager's focus, handed on by the
// shadow manager, cuts casters high above it out of shadow maps.
#include <gtest/gtest.h>

#include <memory>

#include "OvLightTestFixture.h"
#include "render/OvEntityShadowServices.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/light/OvShadowManager.h"

namespace
{
OvTestSection UnitSection()
{
    OvTestSection section;
    section.m_Min = OvVector3(-1, -1, -1);
    section.m_Max = OvVector3(1, 1, 1);
    section.m_Materials = {nullptr};
    return section;
}

// Every point samples; the sample's direction points down, three units long.
int DownVolume(const OvVector3&, OvShLightingBlock& rBlock)
{
    rBlock.m_uiFlags = 1;
    rBlock.m_aSpare[1] = OvVector4(0.0f, -3.0f, 0.0f, 0.0f);
    return 1;
}
}  // namespace

using ShadowCasterRegistrationTest = OvLightTest;

TEST_F(ShadowCasterRegistrationTest, TheEntityUpdateFillsTheManagersCasterListWhileRegistrationIsOn)
{
    auto pShadows = std::make_unique<OvShadowManager>();
    OvDefEntityNode* pDef = MakeDefinition({UnitSection()});
    pDef->m_uiRenderFlags |= OV_DEF_PROJECTED_SHADOW_CAST;
    OvSgEntityNode* pCaster = MakeEntity(pDef);
    const int iRefs = pCaster->GetRefCount();
    pCaster->Update();
    EXPECT_EQ(pShadows->GetShadowCasterCount(), 1u);
    EXPECT_EQ(pCaster->GetRefCount(), iRefs + 1);
    pShadows->PostUpdate();
    EXPECT_EQ(pShadows->GetShadowCasterCount(), 0u);
    EXPECT_EQ(pCaster->GetRefCount(), iRefs);

    pShadows->m_uiCasterRegistration = 0x02u;
    pCaster->Update();
    EXPECT_EQ(pShadows->GetShadowCasterCount(), 0u) << "registration switched off";
}

TEST_F(ShadowCasterRegistrationTest, TheFocusEntityFeedsTheManagerAndTheLightManagersFocusCutsHighCasters)
{
    auto pShadows = std::make_unique<OvShadowManager>();
    // A map stands in for the one CreateRuntimeData makes with OpenGL.
    pShadows->m_pShadowMap = new OvDefRenderTargetTextureNode;
    pShadows->m_pShadowMap->AddRef();
    OvSetLightSampleVolumeSampler(&DownVolume);

    OvDefEntityNode* pDef = MakeDefinition({UnitSection()});
    pDef->m_uiRenderFlags |= OV_DEF_SHADOW_FOCUS;
    OvSgEntityNode* pFocus = MakeEntity(pDef, OvVector3(0, 2, 0));
    pFocus->m_uiBaseFlags |= Bnf_RuntimeLit;
    const uint32_t uiFrame = OvEntityClockFrame();
    m_pLights->SetFocus(pFocus, uiFrame, OvVector4(0.0f, 2.0f, 0.0f, 1.0f));

    pFocus->Update();
    EXPECT_EQ(pShadows->m_ProjectorSource.GetTranslation().y, 2.0f) << "the focus's world matrix";
    pFocus->Render();
    EXPECT_EQ(pShadows->m_CurrentShadowDirection.y, -1.0f) << "its sample's direction, normalised";
    EXPECT_EQ(pShadows->m_CurrentShadowDirection.w, 0.0f);

    // "ShadowClipPlaneHeight" 3 above the focus point's height 2, in the focus's frame only.
    const OvEntityShadowFocus focus = pShadows->GetShadowFocus();
    EXPECT_EQ(focus.m_pNode, pFocus);
    EXPECT_EQ(focus.m_fHeight, 2.0f);
    EXPECT_TRUE(OvShadowClipCutsCaster(5.5f, uiFrame));
    EXPECT_FALSE(OvShadowClipCutsCaster(5.0f, uiFrame));
    EXPECT_FALSE(OvShadowClipCutsCaster(5.5f, uiFrame + 1));
    pShadows->ShadowClipPlaneHeight = 0.0f;
    EXPECT_FALSE(OvShadowClipCutsCaster(50.0f, uiFrame)) << "clip height 0: nothing is cut";

    OvSetLightSampleVolumeSampler(&OvLightManager::SampleCurrentPlsVolumes);
    m_pLights->SetFocus(nullptr, 0, OvVector4());
    pShadows.reset();
    EXPECT_FALSE(OvShadowClipCutsCaster(50.0f, uiFrame)) << "no shadow manager, no cut";
}
