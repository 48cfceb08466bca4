// The manager and the game's application together: the application finds the
// manager by its class name, an episode started from the front end loads its
// act's workspace through the application, and the application's end of the
// load frees the manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
