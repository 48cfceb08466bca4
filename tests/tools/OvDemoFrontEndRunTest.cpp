// The demo episode as the front end meets it: the generated episode counts as
// installed, and the front end's workspace loads the room with its mirror output.
#include "OvDemoEpisodeRunTest.h"

namespace fs = std::filesystem;

// The generated episode counts as installed (its act workspaces are ".rur",
// which the check finds however it spells the extension).
TEST_F(OvDemoEpisodeRunTest, TheGeneratedEpisodeCountsAsInstalled)
{
    std::string error;
    ASSERT_TRUE(OvWriteDemoEpisode(m_Folder.string(), &error)) << error;
    EXPECT_TRUE(m_pAdventure->IsEpisodeInstalled(1));
    EXPECT_FALSE(m_pAdventure->IsEpisodeInstalled(2));
    fs::remove(m_Folder / "Data/Episode_1/Workspace/Episode1_Act3.rur");
    EXPECT_FALSE(m_pAdventure->IsEpisodeInstalled(1));
}

// The front-end workspace loads by name at once and holds the room and the
// reflection output node the splash switches off at the lowest quality.
TEST_F(OvDemoEpisodeRunTest, TheFrontEndWorkspaceLoadsTheRoomWithItsMirrorOutput)
{
    std::string error;
    ASSERT_TRUE(OvWriteDemoEpisode(m_Folder.string(), &error)) << error;
    LoadShaderCache();
    auto* pFiles = dynamic_cast<OvFileManager*>(OvFileManager::s_pInstance);
    ASSERT_NE(pFiles, nullptr);
    OvNodeBase* pRoot = pFiles->RequestFileLoad("Data/Common/WorkSpace/Cutscene_FE_01.Rur", 10, nullptr, nullptr, nullptr);
    ASSERT_NE(pRoot, nullptr);
    OvSgNode* pMirror = InstanceOf("OV_ENTITY_mirror_output", pRoot);
    ASSERT_NE(pMirror, nullptr);
    EXPECT_STREQ(pMirror->GetNameOrDefault(), "OV_ENTITY_mirror_output:0");
    EXPECT_NE(InstanceOf("Demo_Floor", pRoot), nullptr);
    OvNodeBase::Release(pRoot);
}
