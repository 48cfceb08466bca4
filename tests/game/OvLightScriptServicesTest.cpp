// The scripts' volume switch reaches the current light manager.
#include <gtest/gtest.h>

#include "render/light/OvDefPlsVolumeNode.h"
#include "render/light/OvLightManager.h"
#include "runtime/OvDefFileNode.h"
#include "script/OvScriptPropServices.h"

TEST(LightScriptServicesTest, TheVolumeSwitchOfTheScriptsGoesToTheCurrentLightManager)
{
    OvScriptLights* pLights = OvGetScriptPropServices().m_pLights;
    ASSERT_NE(pLights, nullptr);
    // The current manager is swapped for a local one. The checks after this point are EXPECTs,
    // which do not return early, so the restore at the end is reached and the static pointer does
    // not outlast the local.
    OvNodeBase* pSaved = OvLightManager::s_pInstance;
    OvLightManager manager;
    manager.m_uiExtFlags |= Bnf_Static;
    OvLightManager::s_pInstance = &manager;

    auto* pFile = new OvDefFileNode;
    pFile->AddRef();
    auto* pVolume = new OvDefPlsVolumeNode;
    pVolume->AddRef();
    pVolume->AddRef();   // one handed to the file
    pFile->m_Definitions.Append(static_cast<void*>(pVolume));
    pVolume->m_uiBaseFlags |= Bnf_Enabled;
    pLights->SetPlsVolumesEnabled(pFile, 0);
    EXPECT_EQ(pVolume->m_uiBaseFlags & Bnf_Enabled, 0u);
    pLights->SetPlsVolumesEnabled(pFile, 1);
    EXPECT_EQ(pVolume->m_uiBaseFlags & Bnf_Enabled, Bnf_Enabled);
    // The volume itself is passed in place of its file. It was enabled just before, so a switch
    // that wrongly took effect would show as a cleared flag.
    pLights->SetPlsVolumesEnabled(pVolume, 0);
    EXPECT_EQ(pVolume->m_uiBaseFlags & Bnf_Enabled, Bnf_Enabled) << "not a definition file";

    // The test's own reference keeps the volume alive past the release of the file.
    OvNodeBase::Release(pFile);
    OvNodeBase::Release(pVolume);
    OvLightManager::s_pInstance = pSaved;
}
