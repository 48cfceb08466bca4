// The entity update registers projected-shadow casters with the live shadow
// manager, which keeps them (with a reference) until its post-update.
#include <gtest/gtest.h>

#include <memory>

#include "render/OvEntityTestFixture.h"
#include "render/light/OvShadowManager.h"

using ShadowCasterRegistrationTest = OvEntityTest;

TEST_F(ShadowCasterRegistrationTest, TheEntityUpdateFillsTheManagersCasterListWhileRegistrationIsOn)
{
    auto pShadows = std::make_unique<OvShadowManager>();
    OvTestSection section;
    section.m_Min = OvVector3(-1, -1, -1);
    section.m_Max = OvVector3(1, 1, 1);
    section.m_Materials = {nullptr};
    OvDefEntityNode* pDef = MakeDefinition({section});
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
    EXPECT_TRUE(OvGetEntityLightingStandIn().m_ProjectedCasters.empty());
}
