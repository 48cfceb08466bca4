// The demo's collectable card over the generated data: the card file holds
// the ten cards of set 0 with the demo's card among them, and the act's
// project places the item node, named after that card, under the card box
// with the event that sends "ADD_COLLECTABLE" under the item.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/OvAttribute.h"
#include "core/OvMemoryFile.h"
#include "core/OvXmlDocument.h"
#include "tools/demo/OvDemoCollectables.h"
#include "tools/demo/OvDemoEpisode.h"

namespace fs = std::filesystem;

namespace
{
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

TEST(OvDemoCollectablesTest, TheCardFileAndTheProjectPlaceTheDemoCard)
{
    const fs::path root = fs::temp_directory_path() / ("ovdemo-cards-" + std::to_string(getpid()));
    std::string error;
    ASSERT_TRUE(OvWriteDemoEpisode(root.string(), &error)) << error;
    const std::string cards = ReadText(root / kDemoCardFile);
    const std::string project = ReadText(root / "Data/Episode_1/Workspace/Episode1_Act1.zov");
    fs::remove_all(root);

    OvMemoryFile file(cards);
    OvXmlDocument document;
    ASSERT_EQ(document.Load(&file), 1);
    OvAttribute& rRoot = document.GetRoot();
    EXPECT_STREQ(rRoot.m_Text.GetCString(), "CollectablesEditor");
    ASSERT_NE(OvAttribute::FindByName(&rRoot, "Type"), nullptr);
    EXPECT_STREQ(OvAttribute::FindByName(&rRoot, "Type")->m_Text.GetCString(), "Collectables");
    OvAttribute* pList = OvAttribute::FindByName(&rRoot, "Collectables");
    ASSERT_NE(pList, nullptr);
    std::vector<std::string> ids;
    for (int32_t i = 0; i < pList->GetChildCount(); ++i)
        ids.push_back(OvAttribute::FindByName(pList->GetChild(i), "ID")->m_Text.GetCString());
    ASSERT_EQ(ids.size(), 10u);
    EXPECT_EQ(ids[2], kDemoCardId) << "the demo's card is place 2 of set 0";

    const std::string item = std::string("<I-OAGM-OCIS><OvNodeName>") + kDemoCardItemName +
                             "</OvNodeName><OvParent>OETM-OSEN:" + kDemoCardBoxName + ":0</OvParent>";
    EXPECT_NE(project.find(item), std::string::npos) << project;
    EXPECT_NE(project.find(std::string("<Name>") + kDemoCardId + "</Name>"), std::string::npos);
    EXPECT_NE(project.find(std::string("<OvParent>OAGM-OCIS:") + kDemoCardItemName + "</OvParent>"),
              std::string::npos);
    EXPECT_NE(project.find("<MessageId>ADVENTURE_GAME</MessageId><MessageParams>ADD_COLLECTABLE</MessageParams>"),
              std::string::npos);
}
