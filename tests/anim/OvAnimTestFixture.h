#pragma once
// What the animation tests that load images share: an application that finds
// classes through the managers, a folder for the images, loading through the real
// loader, and the drain of the managers afterwards.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "anim/OvAnimationManager.h"
#include "anim/OvDefAnimHeader.h"
#include "anim/OvDefAnimStreamNode.h"
#include "anim/OvDefAnimatorNode.h"
#include "core/OvSgManager.h"
#include "runtime/OvFileManager.h"
#include "tools/pack/OvPackAnim.h"

#include "OvTestImageLoad.h"

class OvAnimImageTest : public ::testing::Test
{
protected:
    OvAnimImageTest()
    {
        OvTestBuildAndNumberClasses();
        m_Folder = std::filesystem::temp_directory_path() / ("ovanim-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Folder);
    }
    ~OvAnimImageTest() override
    {
        for (OvNodeBase* pRoot : m_Roots)
            OvNodeBase::Release(pRoot);
        OvTestDrainManagers(m_App, {dynamic_cast<OvManagerBase*>(OvFileManager::s_pInstance), OvSgManager::Get(),
                                    OvAnimationManager::Get()});
        std::error_code ec;
        std::filesystem::remove_all(m_Folder, ec);
    }
    // Loads the image; the root, or null with the loader's message in m_Message.
    OvDefFileNode* Load(OvImageWriter& rWriter)
    {
        return OvTestLoadImageFile(rWriter, m_Folder, "anim" + std::to_string(m_iImage++), m_Roots, &m_Message);
    }
    template <class T>
    T* DefinitionOf(OvDefFileNode* pRoot, uint32_t uiHeader)
    {
        if (!pRoot || !pRoot->GetChunkHeader(uiHeader))
            return nullptr;
        return dynamic_cast<T*>(pRoot->GetChunkHeader(uiHeader)->m_pDefNode);
    }
    // A definition of a name already loaded would be reused: the default name
    // gets a number.
    OvDefAnimStreamNode* LoadStream(OvPackAnimStreamInput input)
    {
        if (input.m_Name == "Stream")
            input.m_Name += std::to_string(m_iImage);
        OvImageWriter writer;
        uint32_t uiHeader = 0;
        std::string error;
        EXPECT_TRUE(OvPackAddAnimStream(writer, input, &uiHeader, error)) << error;
        return DefinitionOf<OvDefAnimStreamNode>(Load(writer), uiHeader);
    }
    OvDefAnimatorNode* LoadRig(const OvPackRigInput& input)
    {
        OvImageWriter writer;
        uint32_t uiHeader = 0;
        std::string error;
        EXPECT_TRUE(OvPackAddRig(writer, input, &uiHeader, error)) << error;
        return DefinitionOf<OvDefAnimatorNode>(Load(writer), uiHeader);
    }

    OvTestImageApplication m_App;
    std::filesystem::path m_Folder;
    std::vector<OvNodeBase*> m_Roots;
    std::string m_Message;
    int m_iImage = 0;
};
