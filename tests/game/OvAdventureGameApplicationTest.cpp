// The manager and the game's application together: the application finds the
// manager by its class name, an episode started from the front end loads its
// act's workspace through the application, and the application's end of the
// load frees the manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/OvAdventureGameEngine.h"
#include "game/OvAdventureGameManager.h"
#include "runtime/OvFileManager.h"
#include "runtime/Starwake_OvApp.h"

namespace
{
// A file manager that records the workspaces asked for and loads none.
class RecordingFiles : public OvFileManager
{
public:
    OvNodeBase* RequestFileLoad(const char* pcName, uint32_t, OvNodeBase**, OvNodeBase**, OvNodeBase**) override
    {
        m_Requests.push_back(pcName);
        return nullptr;
    }
    std::vector<std::string> m_Requests;
};
}  // namespace

TEST(AdventureGameApplicationTest, AStartedEpisodeLoadsItsActThroughTheApplication)
{
    Starwake_OvApp app;
    RecordingFiles files;
    files.m_uiExtFlags |= Bnf_Static;
    app.m_apCachedManagers[OvCached_File] = &files;
    OvAdventureGameManager manager;
    manager.m_uiExtFlags |= Bnf_Static;
    app.m_pFirstManager = &manager;
    app.m_iReleasedEpisodes = 3;

    manager.StartEpisode(1, 0);
    for (int i = 0; i < 9; ++i)
        manager.Update();
    EXPECT_TRUE(files.m_Requests.empty());
    manager.Update();
    EXPECT_EQ(files.m_Requests, std::vector<std::string>{"Data/Episode_2/Workspace/Episode2_Act1.rur"});
    EXPECT_EQ(manager.m_iEpisode, 2);
    EXPECT_EQ(manager.m_iAct, 1);
    EXPECT_EQ(manager.m_iActLoadState, 1);
    EXPECT_TRUE(manager.IsBusy());

    // No request was made, so the load counts as finished at the next frame.
    app.Update();
    EXPECT_FALSE(manager.IsBusy());
    EXPECT_EQ(manager.m_iReleasedEpisodes, 3);
    EXPECT_TRUE(manager.IsEpisodeReleased(3));

    app.m_pFirstManager = nullptr;
    app.m_apCachedManagers[OvCached_File] = nullptr;
}

// The main menu asks about episodes that are not installed: a normal answer,
// without the open's "COULD NOT OPEN" line; the name's letter case is fixed as
// the loader fixes it (workspaces are named ".Rur", written ".rur").
TEST(AdventureGameApplicationTest, CheckingAFileForReadingClosesWhatItOpenedAndSaysNothingOfAMissingOne)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("ov_can_open_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(path) << "x";
    Starwake_OvApp app;
    OvFileManager files;
    files.m_uiExtFlags |= Bnf_Static;
    app.m_apCachedManagers[OvCached_File] = &files;
    OvAdventureGameEngine engine;

    const auto OpenDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    const auto before = OpenDescriptors();
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(engine.CanOpenForReading(path.c_str()));
    EXPECT_EQ(OpenDescriptors(), before);
    std::string upper = path.string();
    upper.replace(upper.size() - 4, 4, ".TXT");
    EXPECT_TRUE(engine.CanOpenForReading(upper.c_str()));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(engine.CanOpenForReading((path.string() + ".missing").c_str()));
    EXPECT_FALSE(engine.CanOpenForReading("Data/Episode_2/Workspace/Episode2_Act1.Rur"));
    const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "");

    app.m_apCachedManagers[OvCached_File] = nullptr;
    std::filesystem::remove(path);
}
